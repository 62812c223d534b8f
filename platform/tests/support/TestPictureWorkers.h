#pragma once

// Picture workers for tests: each test program has a pool of its own, made
// on first use, and a test that wants other settings (its workers' test
// faults, shorter deadlines) makes one for itself.

#include "platform/worker/PictureWorkerPool.h"

#include <memory>

namespace testworkers {

// The test program's pool, with the program's default settings.
const std::shared_ptr<platform::PictureWorkerPool>& shared();
inline platform::PictureWorkerPool& pool() {
    return *shared();
}

// A pool of its own: its workers play the faults the test markers in
// documents ask for when `faults`; `deadline` milliseconds for every
// request (0 keeps the deadlines).
std::shared_ptr<platform::PictureWorkerPool> make(bool faults, int deadline = 0);

} // namespace testworkers
