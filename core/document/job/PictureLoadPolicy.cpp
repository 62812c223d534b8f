#include "core/document/job/PictureLoadPolicy.h"

#include "core/document/job/KestromText.h"
#include "model/pictures/OriginalImage.h"
#include "platform/FairWorkQueue.h"
#include "platform/WorkQueue.h"
#include "platform/worker/PictureWorkerPool.h"

namespace kestrom {

namespace {

std::unique_ptr<platform::WorkQueue> queue(const char* name, int threads) {
    return std::make_unique<platform::WorkQueue>(
        platform::WorkQueue::Options{.name = QLatin1String(name), .maxThreadCount = threads});
}

QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / 1e6, 'f', bytes < 10'000'000 ? 1 : 0);
}

int slot(PictureLoadPolicy::Lane lane) {
    return lane == PictureLoadPolicy::Lane::worker ? 1 : 0;
}

} // namespace

struct PictureLoadPolicy::Lanes {
    Lanes(int threads, platform::WorkQueue* userPackages)
        : userRasterQueue(queue("user's raster pictures", threads)),
          userWorkerQueue(queue("user's worker pictures", threads)),
          otherRasterQueue(queue("other programs' raster pictures", threads)),
          otherWorkerQueue(queue("other programs' worker pictures", threads)),
          otherPackagesQueue(queue("other programs' packages", threads)),
          ownUserPackagesQueue(userPackages ? nullptr : queue("user's packages", threads)),
          userRaster(*userRasterQueue), userWorker(*userWorkerQueue),
          otherRaster(*otherRasterQueue), otherWorker(*otherWorkerQueue),
          userPackages(userPackages ? *userPackages : *ownUserPackagesQueue),
          otherPackages(*otherPackagesQueue) {}

    // The queues before the lanes that run on them: they go after them.
    std::unique_ptr<platform::WorkQueue> userRasterQueue, userWorkerQueue, otherRasterQueue,
        otherWorkerQueue, otherPackagesQueue, ownUserPackagesQueue;
    platform::FairWorkQueue userRaster, userWorker, otherRaster, otherWorker, userPackages,
        otherPackages;
};

PictureLoadPolicy::PictureLoadPolicy(const Options& options)
    : m_threadsPerLane(std::max(1, options.threadsPerLane)),
      m_lanes(std::make_unique<Lanes>(m_threadsPerLane, options.userPackages)) {}

PictureLoadPolicy::~PictureLoadPolicy() {
    waitForDone();
}

PictureLoadPolicy::Lane PictureLoadPolicy::laneOf(const QByteArray& data) {
    return ambrel::OriginalImage::mayNeedWorker(data) ? Lane::worker : Lane::raster;
}

platform::FairWorkQueue& PictureLoadPolicy::laneOf(bool user, Lane lane) {
    switch (lane) {
    case Lane::raster:
        return user ? m_lanes->userRaster : m_lanes->otherRaster;
    case Lane::worker:
        return user ? m_lanes->userWorker : m_lanes->otherWorker;
    case Lane::package:
        break;
    }
    return user ? m_lanes->userPackages : m_lanes->otherPackages;
}

void PictureLoadPolicy::run(const Requester& requester, Lane lane,
                            std::shared_ptr<platform::PictureWorkerPool> workers, Work work) {
    if (workers && !requester.isUser()) {
        workers = workers->background();
    }
    laneOf(requester.isUser(), lane)
        .run(requester.busName(),
             [workers = std::move(workers), work = std::move(work)] { work(workers); });
}

void PictureLoadPolicy::waitForDone() {
    // The raster lanes first: their work may hand on to a worker lane.
    for (const bool user : {true, false}) {
        laneOf(user, Lane::raster).waitForDone();
    }
    for (const bool user : {true, false}) {
        laneOf(user, Lane::worker).waitForDone();
        laneOf(user, Lane::package).waitForDone();
    }
}

void PictureLoadPolicy::Load::end() {
    const auto counts = m_counts.lock();
    m_counts.reset();
    if (!counts) {
        return;
    }
    counts->bytes -= m_bytes;
    --counts->inLane[slot(m_lane)];
    // A program with nothing under way is not remembered.
    if (--counts->perProgram[m_program] <= 0) {
        counts->perProgram.remove(m_program);
    }
}

std::shared_ptr<PictureLoadPolicy::Load>
PictureLoadPolicy::take(const Requester& requester, qint64 bytes, Lane lane, Refusal* refusal) {
    const QString& program = requester.busName();
    Refusal why = Refusal::none;
    if (requester.isUser()) {
        why = Refusal::none;
    } else if (m_counts->perProgram.value(program) >= loadsPerProgram) {
        why = Refusal::programBusy;
    } else if (bytes > bytesInAll) {
        why = Refusal::tooLarge;
    } else if (m_counts->bytes + bytes > bytesInAll) {
        why = Refusal::bytesBusy;
    } else if (lane == Lane::worker && m_counts->inLane[slot(lane)] >= laneCapacity()) {
        why = Refusal::laneBusy;
    }
    if (refusal) {
        *refusal = why;
    }
    if (why != Refusal::none) {
        return nullptr;
    }
    if (requester.isUser()) {
        return std::shared_ptr<Load>(new Load({}, program, 0, lane));
    }
    ++m_counts->perProgram[program];
    m_counts->bytes += bytes;
    ++m_counts->inLane[slot(lane)];
    return std::shared_ptr<Load>(new Load(m_counts, program, bytes, lane));
}

int PictureLoadPolicy::underWay(const Requester& requester) const {
    return m_counts->perProgram.value(requester.busName());
}

int PictureLoadPolicy::underWayIn(Lane lane) const {
    return m_counts->inLane[slot(lane)];
}

QString PictureLoadPolicy::refusalText(Refusal refusal, qint64 bytes) const {
    switch (refusal) {
    case Refusal::none:
        return {};
    case Refusal::programBusy:
        return KestromText::text("Scripting_TooManyLoads").arg(loadsPerProgram);
    case Refusal::tooLarge:
        return KestromText::text("Scripting_CallTooLarge")
            .arg(megabytes(bytes), megabytes(bytesInAll));
    case Refusal::bytesBusy:
        return KestromText::text("Scripting_TooManyBytes")
            .arg(megabytes(m_counts->bytes), megabytes(bytes), megabytes(bytesInAll));
    case Refusal::laneBusy:
        return KestromText::text("Scripting_LaneBusy").arg(laneCapacity());
    }
    return {};
}

} // namespace kestrom
