#include "platform/tests/support/TestPictureWorkers.h"

namespace testworkers {

const std::shared_ptr<platform::PictureWorkerPool>& shared() {
    // Never destroyed: drawings may still run on its workers while the test
    // program ends, and the workers end with it.
    static auto* pool = new std::shared_ptr<platform::PictureWorkerPool>(
        platform::PictureWorkerPool::make(platform::PictureWorkerPool::Settings{}));
    return *pool;
}

std::shared_ptr<platform::PictureWorkerPool> make(bool faults, int deadline) {
    platform::PictureWorkerPool::Settings settings;
    settings.testFaults = faults;
    settings.deadline = std::chrono::milliseconds(deadline);
    return platform::PictureWorkerPool::make(settings);
}

} // namespace testworkers
