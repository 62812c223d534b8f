#pragma once

#include "platform/worker/PictureWorkerPool.h"

#include <chrono>
#include <memory>

// The run's picture workers, for the pictures they read (PDF, HEIC); never
// destroyed, they end with the run. A page the library draws for ever costs
// its worker the deadline: unless the environment says otherwise, a short
// one keeps a run going through many such inputs.
inline const std::shared_ptr<platform::PictureWorkerPool>& fuzzPictureWorkers() {
    static auto* pool = new std::shared_ptr<platform::PictureWorkerPool>([] {
        auto settings = platform::PictureWorkerPool::Settings::fromEnvironment();
        if (settings.deadline.count() == 0) {
            settings.deadline = std::chrono::milliseconds(2000);
        }
        return platform::PictureWorkerPool::make(settings);
    }());
    return *pool;
}
