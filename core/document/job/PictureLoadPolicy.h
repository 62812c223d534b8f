#pragma once

#include "core/document/job/Requester.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class FairWorkQueue;
class PictureWorkerPool;
class WorkQueue;
} // namespace platform

namespace kestrom {

// Who may load a picture, where it runs and how urgent it is: one for the
// application, made beside its picture workers and handed to its documents
// as they are (a test makes its own).
//
// Loads run in lanes, so that no load waits behind one that is slow for a
// reason of its own. The user's loads never share a lane with those other
// programs asked for over the bus; and in each, raster pictures the program
// decodes itself never wait behind documents a picture worker reads (PDF,
// Illustrator and HEIC pages), whose opening may take as long as its
// deadline. Other programs take turns in their lanes, and are handed the
// workers' background view (PictureWorkerPool::background). A package's
// read has a lane of its own too: the user's may share a queue with their
// saves (Options::userPackages).
//
// Other programs' loads are bounded (take): each program has a few under
// way at most, the bytes their calls bring are bounded across programs, and
// a lane takes no more of their loads than it answers within its bound.
// Each load of a picture worker's lane ends within the open deadline D; a
// lane of n threads with at most n running and n waiting starts a load it
// takes within one turn (every running load ends within D), so every load
// taken is answered within D plus one turn: twice the open deadline. A load
// beyond that is refused at once as busy. Raster pictures, decoded here
// within their size limits, stall on nothing: their lane takes them in
// turns.
//
// Going, it waits for the work of its lanes; work that runs meanwhile may
// still hand on to another lane. take() and the loads' ends are for the
// main thread; run() for any thread.
class PictureLoadPolicy {
public:
    enum class Lane { raster, worker, package };

    struct Options {
        int threadsPerLane = 2;
        // The queue of the user's package reads; a lane of its own when none.
        platform::WorkQueue* userPackages = nullptr;
    };

    PictureLoadPolicy() : PictureLoadPolicy(Options{}) {}
    explicit PictureLoadPolicy(const Options& options);
    ~PictureLoadPolicy();
    PictureLoadPolicy(const PictureLoadPolicy&) = delete;
    PictureLoadPolicy& operator=(const PictureLoadPolicy&) = delete;

    // The work is handed the workers as its requester's requests go to
    // them: the pool for the user, its background view for other programs.
    using Work = std::function<void(const std::shared_ptr<platform::PictureWorkerPool>& workers)>;
    void run(const Requester& requester, Lane lane,
             std::shared_ptr<platform::PictureWorkerPool> workers, Work work);
    // The lane a picture's bytes load in: a picture worker's when they may
    // be a document one reads.
    static Lane laneOf(const QByteArray& data);
    // Waits until every load started has returned, a raster lane's work
    // that moved on to a worker lane included.
    void waitForDone();

    static constexpr int loadsPerProgram = 4;
    // Bytes of all calls of loads under way together; one call alone may
    // bring as many.
    static constexpr qint64 bytesInAll = 256'000'000;
    // Loads of other programs the worker lane takes at once: those it
    // answers within its bound.
    int laneCapacity() const { return 2 * m_threadsPerLane; }

    // Why a load was not taken.
    enum class Refusal {
        none,
        // The program has as many loads under way as it may.
        programBusy,
        // The call alone brings more bytes than all loads may hold.
        tooLarge,
        // With the bytes of the loads under way it would pass the bound.
        bytesBusy,
        // The worker lane has as many loads as it answers within its bound.
        laneBusy,
    };

    // One load of another program, counted until it ends or goes.
    class Load {
    public:
        ~Load() { end(); }
        Load(const Load&) = delete;
        Load& operator=(const Load&) = delete;
        void end();

    private:
        friend class PictureLoadPolicy;
        struct Counts {
            QHash<QString, int> perProgram;
            qint64 bytes = 0;
            int inLane[2] = {0, 0};
        };
        Load(std::weak_ptr<Counts> counts, QString program, qint64 bytes, Lane lane)
            : m_counts(std::move(counts)), m_program(std::move(program)), m_bytes(bytes),
              m_lane(lane) {}
        std::weak_ptr<Counts> m_counts;
        QString m_program;
        qint64 m_bytes;
        Lane m_lane;
    };

    // A load for the program whose call brings the bytes, to run in the
    // lane (raster or worker); nothing, and why in `refusal`, when it is
    // beyond a bound. The user's loads are never bounded.
    std::shared_ptr<Load> take(const Requester& requester, qint64 bytes, Lane lane,
                               Refusal* refusal = nullptr);
    int underWay(const Requester& requester) const;
    // The bytes the calls of the loads under way bring.
    qint64 bytesUnderWay() const { return m_counts->bytes; }
    // Other programs' loads taken for the lane and not ended.
    int underWayIn(Lane lane) const;

    // What the caller hears of a refusal of a call that brings the bytes.
    QString refusalText(Refusal refusal, qint64 bytes) const;

private:
    platform::FairWorkQueue& laneOf(bool user, Lane lane);

    const int m_threadsPerLane;
    std::shared_ptr<Load::Counts> m_counts = std::make_shared<Load::Counts>();
    // Lanes last, so that their work is joined before anything it uses goes.
    struct Lanes;
    std::unique_ptr<Lanes> m_lanes;
};

} // namespace kestrom
