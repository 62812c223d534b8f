#pragma once

// The picture workers of a benchmark program: one pool with the program's
// settings, made on first use and kept until the program ends.

#include "platform/worker/PictureWorkerPool.h"

#include <memory>

namespace bench {

inline const std::shared_ptr<platform::PictureWorkerPool>& pictureWorkers() {
    static auto* pool =
        new std::shared_ptr<platform::PictureWorkerPool>(platform::PictureWorkerPool::make(
            platform::PictureWorkerPool::Settings::fromEnvironment()));
    return *pool;
}

} // namespace bench
