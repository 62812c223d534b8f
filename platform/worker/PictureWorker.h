#pragma once

#include "platform/worker/PictureWorkerError.h"
#include "platform/worker/PictureWorkerProtocol.h"
#include "platform/worker/WorkerChannel.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>

namespace platform {

// One picture worker process, seen from the program: the worker program
// started beside this library with one end of a socket pair, a pipe for its
// messages, the few variables the libraries read, and what it holds. Used
// by one thread at a time (the pool hands it out).
//
// The worker's limits are the program's to set: each request's memory is
// the hard limit of the worker's address space (what it holds and the
// growth granted), its processor time is bounded from what it has taken,
// and its priority follows whose request it serves; the worker's filter
// lets it change none of them. Its messages are read into the program's
// log, a bounded number of lines of each worker.
class PictureWorker {
public:
    using Protocol = PictureWorkerProtocol;

    // The worker program's file name; it lies in ModuleLoader::folder().
    static constexpr const char* programName = "lunvik-picture-worker";

    struct Options {
        // The worker acts on the test markers in documents.
        bool testFaults = false;
        // The steps of its confinement the tests have the system refuse
        // (PictureWorkerLimits::refusedStepsVariable).
        QByteArray refusedSteps;
        // Told, once the worker is ready, what it could not set up of its
        // confinement, in words (empty when nothing failed).
        std::function<void(const QString& account)> confinementTold;
    };

    // A new worker; nothing, with a line on standard error, when the
    // program cannot be started.
    static std::unique_ptr<PictureWorker> start(const Options& options);
    // Kills the worker if it still runs, and waits for its end.
    ~PictureWorker();
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    // Its process, which it keeps after it ended.
    pid_t pid() const { return m_processId; }
    // The process that draws: the one started, or the one in its
    // namespaces; 0 until the worker is ready.
    pid_t drawingProcess() const { return m_drawing; }
    bool isRunning() const { return m_pid > 0; }
    // Kills the process from any thread, however long after it ended: the
    // handle names this process, never one that takes its number later.
    using Killer = std::function<void()>;
    Killer killer() const;

    // Waits, for at most `patience`, until the worker has confined itself
    // and said so; why not where it ended or did not (it is ended then).
    std::optional<PictureWorkerError::Cause> awaitReady(std::chrono::milliseconds patience);
    // Sets the worker's address space to what it holds now and `growth`
    // more, as its hard limit, for the request about to be made; where that
    // is a little more than its limit already (its heap grew), the limit
    // stays, short of the grant by at most an eighth of it.
    enum class Hold {
        held,
        // More than its limit now, which only privileged programs raise:
        // another worker must take the request.
        cannotRaise,
        // The worker is gone.
        failed,
    };
    Hold holdTo(std::uint64_t growth);
    // Whether the worker can be held to `growth` more than it holds now
    // without a raised limit (one not yet held to any can).
    bool hasRoomFor(std::uint64_t growth) const;
    // Runs the drawing process's threads, and those they start later, at a
    // lower priority (in the background), or as they were started. False where that cannot be done:
    // a priority lowered is raised again only with privilege, so another worker must take the
    // request.
    bool runInBackground(bool background);
    // The nice value of a worker in the background (or its own, if higher).
    static constexpr int backgroundNice = 10;
    bool runsInBackground() const { return m_background; }

    // Sends the request (the descriptors go with it) and waits for its
    // answer until the deadline; the worker's processor time is bounded to
    // the deadline's on the threads the request may run. Any failure ends the worker: one that
    // misses the deadline is killed. The answer is checked to answer this
    // request; nothing else of it is.
    std::optional<PictureWorkerError::Cause> exchange(Protocol::Header& request, std::size_t size,
                                                      std::span<const int> fds,
                                                      Protocol::Answer& answer,
                                                      std::chrono::milliseconds deadline);
    // A request without an answer; false when it could not be sent.
    bool post(Protocol::Header& request, std::size_t size);
    // Whether an idle worker is still there: one killed from outside while
    // it waited has closed its end. One that is not is ended.
    bool stillThere();

    // The documents it has opened, by their numbers.
    std::set<std::uint64_t>& documents() { return m_documents; }
    double processorSeconds() const { return m_processorSeconds; }
    std::chrono::steady_clock::time_point lastUsed() const { return m_lastUsed; }

private:
    PictureWorker(pid_t pid, WorkerChannel channel, int messages, const Options& options);
    // Kills the worker and waits for its end; why it ended.
    PictureWorkerError::Cause end(bool kill);
    // Reads what the worker wrote on its pipe into the log, within bounds.
    void readMessages();
    void limitProcessorTime(Protocol::Kind kind, std::chrono::milliseconds deadline);

    pid_t m_processId = -1;
    // A descriptor of the process (pidfd), for killing it from elsewhere.
    std::shared_ptr<const int> m_handle;
    // The process while it runs.
    pid_t m_pid = -1;
    WorkerChannel m_channel;
    std::uint32_t m_sequence = 0;
    std::set<std::uint64_t> m_documents;
    double m_processorSeconds = 0;
    std::chrono::steady_clock::time_point m_lastUsed;
    Options m_options;
    // The read end of the worker's messages, and what of them was read.
    int m_messages = -1;
    QByteArray m_partialLine;
    int m_linesLogged = 0;
    std::size_t m_bytesRead = 0;
    // What its messages said of the request under way.
    bool m_ranOutOfMemory = false;
    QString m_refusedCall;
    pid_t m_drawing = 0;
    // A descriptor of the drawing process, so that a number the system
    // gives another process once it ended is never limited.
    int m_drawingHandle = -1;
    // Its address-space limit as last set; 0 before.
    std::uint64_t m_addressSpaceLimit = 0;
    bool m_background = false;
    // The nice value of the drawing process as it was started, read when it
    // is first sent to the background.
    std::optional<int> m_startNice;
};

} // namespace platform
