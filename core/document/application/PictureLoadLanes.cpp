#include "core/document/application/PictureLoadLanes.h"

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
    if (user) {
        return kind == Lane::raster ? userRaster : userWorker;
    }
    return kind == Lane::raster ? otherRaster : otherWorker;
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
    }
}

} // namespace kestrom
