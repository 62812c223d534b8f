#pragma once

#include "platform/worker/PictureWorkerError.h"
#include "platform/worker/PictureWorkerLimits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class PictureWorker;
class WorkQueue;
class WorkerDocument;

// A set of picture workers, owned by whoever makes it (the application
// makes one for the program, a test one of its own): started on first
// need, as many at once as there are requests, up to
// Settings::maximumWorkers; then kept warm. Each worker serves one request
// at a time and keeps its own copy of the documents it has opened (the PDF
// library's documents are not shared between threads), so a request goes
// to an idle worker that has its document open where there is one. A
// worker that fails is dropped; the next request starts a fresh one. Idle
// workers beyond the first end after Settings::idleLifetime. Its threads
// (starting workers ahead, ending idle ones) come from a WorkQueue of its
// own; when it goes, its workers are killed and its threads joined. The
// documents opened in its workers keep it alive.
//
// Requests wait their turn for a worker and for memory: the user's first,
// then those made in the background (through a view, background(); read in
// one place, acquire()), each kind in the order it came. Background requests
// leave one worker and a share of the memory (Settings::userReserve) to the
// user's, and take none while one of the user's waits. A request that has
// waited Settings::waitDeadline is refused (PictureWorkerError::Cause::busy).
// The first worker says what of its confinement the system refused, and
// the next one that finds it otherwise says so again.
//
// Background requests also run at the lowest priority (PictureWorker::
// runInBackground): another program's picture takes only the processor
// time the user's and everything else leave.
class PictureWorkerPool : public std::enable_shared_from_this<PictureWorkerPool> {
public:
    struct Settings {
        unsigned maximumWorkers = PictureWorkerLimits::maximumWorkers();
        // The memory (address space) all the workers may add at once for
        // their requests: a request is granted what it may add from it,
        // and waits while too little is left. One asking for more than all
        // of it gets all of it; what its worker cannot do within it is
        // refused as too large.
        std::uint64_t memoryBudget = PictureWorkerLimits::memoryBudget();
        // Every request's deadline is at most this; zero keeps the
        // deadlines of PictureWorkerLimits.
        std::chrono::milliseconds deadline{0};
        // What of the budget requests made in the background leave to the
        // user's while others are under way.
        std::uint64_t userReserve = PictureWorkerLimits::userReserve(memoryBudget);
        std::chrono::milliseconds idleLifetime = PictureWorkerLimits::idleLifetime;
        // The longest a request waits for a worker and its memory.
        std::chrono::milliseconds waitDeadline = PictureWorkerLimits::waitDeadline;
        // The workers act on the test markers in documents
        // (PictureWorkerTestFaults) and answer the sandbox probe.
        bool testFaults = false;
        // With testFaults, the steps of the workers' confinement the system
        // is to refuse (PictureWorkerTestFaults::Step by name, with commas
        // between).
        QByteArray refusedSteps;

        // The program's: the defaults, with the test variables of
        // PictureWorkerLimits (deadlineVariable, testFaultsVariable) applied.
        static Settings fromEnvironment();
    };

    static std::shared_ptr<PictureWorkerPool> make(const Settings& settings);
    // A view of this pool whose requests are made in the background: the
    // same workers, memory and turns; it keeps the pool alive, and so do
    // the documents it makes, whose requests are in the background too.
    std::shared_ptr<PictureWorkerPool> background();
    // The pool whose requests are the user's: this one, or the one a view
    // looks at.
    PictureWorkerPool& user() { return m_of ? *m_of : *this; }
    bool isBackground() const { return m_of != nullptr; }
    // Kills the workers, busy or idle, and joins the pool's threads.
    ~PictureWorkerPool();
    PictureWorkerPool(const PictureWorkerPool&) = delete;
    PictureWorkerPool& operator=(const PictureWorkerPool&) = delete;

    const Settings& settings() const { return m_settings; }
    // A request's deadline under the settings.
    std::chrono::milliseconds deadline(PictureWorkerLimits::Request request) const;

    // The bytes as this pool's workers get them, under a number no other
    // document of the pool takes; nothing when there is no memory for them.
    std::shared_ptr<const WorkerDocument> document(QByteArrayView bytes);

    // A worker held for one request, given back when it goes; empty when no
    // worker can be started.
    class Lease {
    public:
        Lease() = default;
        ~Lease();
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;

        explicit operator bool() const { return m_worker != nullptr; }
        // Why there is no worker: none could be started (unavailable), or
        // the request waited past its deadline (busy).
        PictureWorkerError::Cause failure() const { return m_failure; }
        PictureWorker& operator*() const { return *m_worker; }
        PictureWorker* operator->() const { return m_worker.get(); }
        // The address space the request was granted, for the worker to
        // hold itself to.
        std::uint64_t memory() const { return m_memory; }

    private:
        friend class PictureWorkerPool;
        Lease(PictureWorkerPool* pool, std::unique_ptr<PictureWorker> worker, std::uint64_t memory);
        explicit Lease(PictureWorkerError::Cause failure);

        PictureWorkerPool* m_pool = nullptr;
        std::unique_ptr<PictureWorker> m_worker;
        std::uint64_t m_memory = 0;
        PictureWorkerError::Cause m_failure = PictureWorkerError::Cause::unavailable;
    };

    // A worker for a request that may add `memory` bytes of address space
    // (PictureWorkerLimits' growths; none for the small ones, which add at
    // most PictureWorkerLimits::addressSpaceGrowthForSmall of `smallDocument`
    // bytes), held to it. Waits its turn, while every worker is busy and no
    // more may start, and while the budget has too little left; for a
    // request made through a background view, also while it would take the
    // last worker or the user's share of memory, or one of the user's
    // waits. Empty past the wait's deadline.
    Lease acquire(std::uint64_t document = 0, std::uint64_t memory = 0,
                  std::uint64_t smallDocument = 0);
    // Starts workers in the background until there are as many as may be,
    // so that the drawings a page is first given side by side (the
    // canvas's, the print's) do not each wait for a worker to start.
    void prestart();
    // A document is gone: the workers that opened it forget it.
    void forget(std::uint64_t document);

    // The workers' processes, idle or busy, for tests and measurements.
    std::vector<pid_t> processes() const;
    // Ends the idle workers.
    void endIdleWorkers();
    // Ends every worker, the busy ones killed: their requests fail at once
    // (PictureWorkerError::Cause::killed).
    void endAll();
    // What the last worker ready said of its confinement; empty when
    // everything was in force.
    QString confinement() const;

private:
    explicit PictureWorkerPool(const Settings& settings);
    // A background view of the pool.
    explicit PictureWorkerPool(std::shared_ptr<PictureWorkerPool> of);
    Lease request(bool background, std::uint64_t document, std::uint64_t memory,
                  std::uint64_t smallDocument);
    std::unique_ptr<PictureWorker> startWorker();
    // Logs what a worker said of its confinement, when it differs from
    // what the pool's workers said before.
    void tellConfinement(const QString& account);
    // A waiting request.
    struct Waiter {
        std::uint64_t ticket;
        std::uint64_t memory;
        bool background;
    };
    // Whether the waiting request may be given a worker now: its turn, its
    // memory and a worker for it.
    bool mayGrant(const Waiter& waiter) const;
    // Makes a worker it was given ready and holds it to the request's
    // memory; nothing, and why, when it cannot be.
    // A request made in the background runs in a worker sent there.
    std::unique_ptr<PictureWorker> prepare(std::unique_ptr<PictureWorker> worker,
                                           std::uint64_t growth, bool background,
                                           PictureWorkerError::Cause& why);
    void giveBack(std::unique_ptr<PictureWorker> worker, std::uint64_t memory);
    // Sends a worker the documents it is to forget.
    void sendForgotten(PictureWorker& worker);
    // Moves the idle workers that are gone into `gone`, waited for.
    void dropGone(std::vector<std::unique_ptr<PictureWorker>>& gone);
    void reapIdle();
    // Whether a request of this level may have a worker now.
    bool mayServe(bool background) const;
    // Takes an idle worker for the document that has room for the growth,
    // at the request's priority where there is one, or a place to start
    // one; nullptr for the place.
    std::unique_ptr<PictureWorker> takeWorker(std::uint64_t document, std::uint64_t growth,
                                              bool background);

    const Settings m_settings;
    // The pool a view looks at; a view's own state below stays unused.
    const std::shared_ptr<PictureWorkerPool> m_of;
    mutable std::mutex m_lock;
    std::condition_variable m_freed;
    // Wakes the reaper when the pool goes.
    std::condition_variable m_stopping;
    std::vector<std::unique_ptr<PictureWorker>> m_idle;
    // A request's worker, from when it is granted; its process is known
    // once the worker is ready.
    struct Busy {
        std::uint64_t ticket = 0;
        pid_t pid = 0;
        std::function<void()> kill;
        bool background = false;
    };
    std::vector<Busy> m_busy;
    std::vector<Waiter> m_waiting;
    std::uint64_t m_lastTicket = 0;
    unsigned m_starting = 0;
    // The memory granted to the requests under way.
    std::uint64_t m_granted = 0;
    std::vector<std::uint64_t> m_forgotten;
    std::uint64_t m_lastDocument = 0;
    bool m_prestarting = false;
    bool m_stopped = false;
    // Counts the ends of the idle workers: a worker started in the
    // background before one is not kept.
    std::uint64_t m_generation = 0;
    mutable std::mutex m_confinementLock;
    QString m_confinement;
    bool m_confinementTold = false;
    // Last, so that its threads are joined before anything they use goes.
    std::unique_ptr<WorkQueue> m_queue;
};

} // namespace platform
