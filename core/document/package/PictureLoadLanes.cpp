#include "core/document/package/PictureLoadLanes.h"

#include "core/document/package/DocumentWorkQueue.h"
#include "platform/FairWorkQueue.h"
#include "platform/worker/PictureRequestPriority.h"

namespace kestrom {

namespace {

platform::FairWorkQueue& lane(const char* name) {
    // Never destroyed: work still running at exit must not find it gone.
    return *new platform::FairWorkQueue(
        platform::WorkQueue::named({.name = QLatin1String(name), .maxThreadCount = 2}));
}

platform::FairWorkQueue& laneOf(bool user, PictureLoadLanes::Lane kind) {
    using Lane = PictureLoadLanes::Lane;
    static platform::FairWorkQueue& userRaster = lane("user's raster pictures");
    static platform::FairWorkQueue& userWorker = lane("user's worker pictures");
    static platform::FairWorkQueue& otherRaster = lane("other programs' raster pictures");
    static platform::FairWorkQueue& otherWorker = lane("other programs' worker pictures");
    static platform::FairWorkQueue& userPackages =
        *new platform::FairWorkQueue(DocumentWorkQueue::shared());
    static platform::FairWorkQueue& otherPackages = lane("other programs' packages");
    switch (kind) {
    case Lane::raster:
        return user ? userRaster : otherRaster;
    case Lane::worker:
        return user ? userWorker : otherWorker;
    case Lane::package:
        break;
    }
    return user ? userPackages : otherPackages;
}

} // namespace

void PictureLoadLanes::run(const QString& program, Lane lane, std::function<void()> work) {
    if (program.isEmpty()) {
        laneOf(true, lane).run(program, std::move(work));
        return;
    }
    laneOf(false, lane).run(program, [work = std::move(work)] {
        const platform::PictureRequestPriority::Scope background(
            platform::PictureRequestPriority::Level::background);
        work();
    });
}

void PictureLoadLanes::waitForDone() {
    // The raster lanes first: their work may hand on to a worker lane.
    for (const bool user : {true, false}) {
        laneOf(user, Lane::raster).waitForDone();
    }
    for (const bool user : {true, false}) {
        laneOf(user, Lane::worker).waitForDone();
        laneOf(user, Lane::package).waitForDone();
    }
}

} // namespace kestrom
