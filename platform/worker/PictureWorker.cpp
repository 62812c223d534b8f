#include "platform/worker/PictureWorker.h"

#include "platform/Log.h"
#include "platform/ModuleLoader.h"
#include "platform/ProcessStamp.h"
#include "platform/worker/PictureWorkerLimits.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// How long a worker whose socket closed may take to end by itself.
constexpr std::chrono::milliseconds endGrace{1000};

// Whether the process, or one it started, is stopped (by a stop signal or a
// debugger), as the system tells its state.
bool isStopped(pid_t pid) {
    if (const auto state = ProcessStamp::stateOf(pid); state == 'T' || state == 't') {
        return true;
    }
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (children.open(QIODevice::ReadOnly)) {
        for (const QByteArray& child : children.readAll().simplified().split(' ')) {
            if (!child.isEmpty() && isStopped(pid_t(child.toInt()))) {
                return true;
            }
        }
    }
    return false;
}

// The worker's environment: only what the libraries read (the locale, the
// font configuration and where the user's fonts and profiles lie, the
// dynamic loader's and the sanitizers' settings), never the session's bus,
// display or other secrets of the program's.
QList<QByteArray> workerEnvironment() {
    static const QByteArrayView kept[] = {"HOME",
                                          "LANG",
                                          "LANGUAGE",
                                          "LC_ALL",
                                          "FONTCONFIG_FILE",
                                          "FONTCONFIG_PATH",
                                          "FONTCONFIG_SYSROOT",
                                          "XDG_DATA_HOME",
                                          "XDG_CONFIG_HOME",
                                          "XDG_CACHE_HOME",
                                          "LD_LIBRARY_PATH",
                                          "LD_PRELOAD",
                                          "ASAN_OPTIONS",
                                          "UBSAN_OPTIONS",
                                          "LSAN_OPTIONS"};
    QList<QByteArray> variables;
    for (char** variable = environ; *variable; ++variable) {
        const QByteArrayView entry(*variable);
        const qsizetype equals = entry.indexOf('=');
        if (equals <= 0) {
            continue;
        }
        const QByteArrayView name = entry.first(equals);
        if (name.startsWith("LC_") ||
            std::find(std::begin(kept), std::end(kept), name) != std::end(kept)) {
            variables.append(entry.toByteArray());
        }
    }
    return variables;
}

// How much less than its grant a request may be held to by a limit that
// cannot be raised: an eighth of it, at most 64 MiB.
[[maybe_unused]] std::uint64_t shortfall(std::uint64_t growth) {
    return std::min<std::uint64_t>(growth / 8, std::uint64_t(64) << 20);
}

// Bytes of address space the process holds (what its limit counts), from
// /proc; 0 when it is gone.
[[maybe_unused]] std::uint64_t addressSpaceOf(pid_t pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    bool read = false;
    const std::uint64_t pages = statm.read(64).split(' ').value(0).toULongLong(&read);
    return read ? pages * std::uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

QString signalName(int signal) {
    const char* name = sigabbrev_np(signal);
    return name ? QStringLiteral("SIG") + QString::fromLatin1(name) : QString::number(signal);
}

} // namespace

PictureWorker::PictureWorker(pid_t pid, WorkerChannel channel, int messages, const Options& options)
    : m_processId(pid), m_handle(new int(int(syscall(SYS_pidfd_open, pid, 0))),
                                 [](const int* fd) {
                                     if (*fd >= 0) {
                                         ::close(*fd);
                                     }
                                     delete fd;
                                 }),
      m_pid(pid), m_channel(std::move(channel)), m_lastUsed(std::chrono::steady_clock::now()),
      m_options(options), m_messages(messages) {}

// The C library's declarations of the process descriptors' calls are
// not usable from C++ here: the calls are made directly.
PictureWorker::Killer PictureWorker::killer() const {
    return [handle = m_handle] {
        if (*handle >= 0) {
            syscall(SYS_pidfd_send_signal, *handle, SIGKILL, nullptr, 0);
        }
    };
}

PictureWorker::~PictureWorker() {
    if (m_pid > 0) {
        end(true);
    }
    if (m_messages >= 0) {
        ::close(m_messages);
    }
    if (m_drawingHandle >= 0) {
        ::close(m_drawingHandle);
    }
}

std::unique_ptr<PictureWorker> PictureWorker::start(const Options& options) {
    const QByteArray program =
        QFile::encodeName(QDir(ModuleLoader::folder()).filePath(QString::fromLatin1(programName)));
    auto pair = WorkerChannel::pair();
    int messages[2] = {-1, -1};
    if (!pair || pipe2(messages, O_CLOEXEC) != 0) {
        Log::line(QStringLiteral("cannot make the socket pair of a picture worker: ") +
                  QString::fromLocal8Bit(std::strerror(errno)));
        if (pair) {
            ::close(pair->second);
        }
        return nullptr;
    }
    // The worker never waits on its messages: what the pipe cannot take is
    // lost. The program reads them without waiting either.
    fcntl(messages[1], F_SETFL, O_NONBLOCK);
    fcntl(messages[0], F_SETFL, O_NONBLOCK);
    const int theirs = pair->second;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, messages[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, messages[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, theirs, Protocol::channelFd);
    // Whatever this thread blocks or the program ignores, the worker starts
    // with the signals of its faults in force.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGXCPU, SIGTERM,
                             SIGINT, SIGHUP, SIGCHLD}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(programName), nullptr};
    QList<QByteArray> variables = workerEnvironment();
    if (options.testFaults) {
        variables.append(QByteArray(PictureWorkerLimits::testFaultsVariable) + "=1");
        if (!options.refusedSteps.isEmpty()) {
            variables.append(QByteArray(PictureWorkerLimits::refusedStepsVariable) + '=' +
                             options.refusedSteps);
        }
    }
    std::vector<char*> environment;
    for (QByteArray& variable : variables) {
        environment.push_back(variable.data());
    }
    environment.push_back(nullptr);
    pid_t pid = -1;
    const int failure =
        posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(theirs);
    ::close(messages[1]);
    if (failure != 0) {
        ::close(messages[0]);
        Log::line(QStringLiteral("cannot start the picture worker ") + QFile::decodeName(program) +
                  QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(failure)));
        return nullptr;
    }
    return std::unique_ptr<PictureWorker>(
        new PictureWorker(pid, std::move(pair->first), messages[0], options));
}

std::optional<PictureWorkerError::Cause>
PictureWorker::awaitReady(std::chrono::milliseconds patience) {
    if (m_drawing > 0) {
        return std::nullopt;
    }
    if (m_pid <= 0) {
        return PictureWorkerError::Cause::crashed;
    }
    Protocol::Hello hello{};
    std::size_t received = 0;
    std::vector<int> unexpected;
    pid_t sender = 0;
    const auto result = m_channel.receive(&hello, sizeof(hello), received, unexpected,
                                          std::chrono::steady_clock::now() + patience, &sender);
    for (const int fd : unexpected) {
        ::close(fd);
    }
    if (result != WorkerChannel::Result::received || received != sizeof(hello) ||
        hello.header.kind != Protocol::Kind::hello || sender <= 0 || !unexpected.empty()) {
        if (result == WorkerChannel::Result::timedOut) {
            const bool stopped = isStopped(m_pid);
            Log::line(QStringLiteral("the picture worker %1 %2 ready within %3 ms; it is killed")
                          .arg(m_pid)
                          .arg(stopped ? QStringLiteral("was stopped from outside and not")
                                       : QStringLiteral("was not"))
                          .arg(patience.count()));
            end(true);
            return stopped ? PictureWorkerError::Cause::stopped
                           : PictureWorkerError::Cause::missedDeadline;
        }
        return end(result != WorkerChannel::Result::closed);
    }
    m_drawing = sender;
    m_drawingHandle = int(syscall(SYS_pidfd_open, sender, 0));
    readMessages();
    if (m_options.confinementTold) {
        const QByteArray account(hello.account,
                                 qsizetype(strnlen(hello.account, sizeof(hello.account))));
        m_options.confinementTold(QString::fromUtf8(account));
    }
    return std::nullopt;
}

PictureWorker::Hold PictureWorker::holdTo(std::uint64_t growth) {
    if (m_pid <= 0 || m_drawing <= 0) {
        return Hold::failed;
    }
#ifdef LUNVIK_SANITIZED_BUILD
    // The sanitizers reserve terabytes of address space of their own.
    (void)growth;
    return Hold::held;
#else
    pollfd ended{m_drawingHandle, POLLIN, 0};
    const std::uint64_t inUse = addressSpaceOf(m_drawing);
    if (m_drawingHandle < 0 || poll(&ended, 1, 0) != 0 || inUse == 0) {
        return Hold::failed;
    }
    rlimit current{};
    // A worker whose heap grew a little since its last request keeps its
    // limit, a little short of this grant, rather than making way for a
    // fresh one where the limit cannot be raised; never more than granted.
    std::uint64_t limit = inUse + growth;
    if (m_addressSpaceLimit > 0 && limit > m_addressSpaceLimit &&
        limit - m_addressSpaceLimit <= shortfall(growth)) {
        limit = m_addressSpaceLimit;
    }
    const rlimit wanted{rlim_t(limit), rlim_t(limit)};
    if (prlimit(m_drawing, RLIMIT_AS, nullptr, &current) != 0) {
        return Hold::failed;
    }
    if (prlimit(m_drawing, RLIMIT_AS, &wanted, nullptr) == 0) {
        m_addressSpaceLimit = limit;
        return Hold::held;
    }
    return errno == EPERM && wanted.rlim_max > current.rlim_max ? Hold::cannotRaise : Hold::failed;
#endif
}

bool PictureWorker::hasRoomFor(std::uint64_t growth) const {
#ifdef LUNVIK_SANITIZED_BUILD
    (void)growth;
    return true;
#else
    return m_addressSpaceLimit == 0 || m_drawing <= 0 ||
           addressSpaceOf(m_drawing) + growth <= m_addressSpaceLimit + shortfall(growth);
#endif
}

bool PictureWorker::runInBackground(bool background) {
    if (background == m_background) {
        return true;
    }
    if (m_pid <= 0 || m_drawing <= 0) {
        return false;
    }
    if (!m_startNice) {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, id_t(m_drawing));
        if (errno != 0) {
            return false;
        }
        m_startNice = nice;
    }
    // A lower weight rather than the idle policy: the user's drawings take
    // about nine tenths of a processor they share with it, while on a
    // machine busy with other programs the background's still advance and
    // meet their deadlines rather than waiting for an idle processor.
    const int nice = background ? std::max(*m_startNice, backgroundNice) : *m_startNice;
    // One sent there in part, where a thread refused, is brought back whole
    // before it serves the user.
    m_background = m_background || background;
    // Each thread has its own nice value, and one started takes its
    // creator's: the threads are set until a pass finds none left to set,
    // which the second does, the worker being idle and starting none. The
    // threads' numbers are the drawing process's while it is there (it is
    // checked through its descriptor): an idle worker ends none of its
    // threads.
    for (int pass = 0; pass < 4; ++pass) {
        pollfd ended{m_drawingHandle, POLLIN, 0};
        if (m_drawingHandle < 0 || poll(&ended, 1, 0) != 0) {
            return false;
        }
        const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(m_drawing))
                                        .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (threads.isEmpty()) {
            return false;
        }
        bool changed = false;
        for (const QString& thread : threads) {
            const auto id = id_t(thread.toInt());
            errno = 0;
            const int current = getpriority(PRIO_PROCESS, id);
            if (errno != 0 || current == nice) {
                continue;
            }
            if (setpriority(PRIO_PROCESS, id, nice) != 0) {
                if (errno == ESRCH) {
                    continue;
                }
                return false;
            }
            changed = true;
        }
        if (!changed) {
            break;
        }
    }
    m_background = background;
    return true;
}

void PictureWorker::limitProcessorTime(Protocol::Kind kind, std::chrono::milliseconds deadline) {
    if (m_drawing <= 0) {
        return;
    }
    const auto taken = ProcessStamp::processorSecondsOf(m_drawing);
    if (!taken) {
        return;
    }
    // libheif decodes on every processor; the PDF library on one.
    const bool decoding = kind == Protocol::Kind::heifDecode || kind == Protocol::Kind::heifPixels;
    const rlim_t threads = decoding ? std::max(1u, std::thread::hardware_concurrency()) : 1;
    const auto seconds = rlim_t(std::chrono::ceil<std::chrono::seconds>(deadline).count());
    rlimit limit{};
    if (prlimit(m_drawing, RLIMIT_CPU, nullptr, &limit) == 0) {
        limit.rlim_cur = std::min(limit.rlim_max, rlim_t(*taken) + 2 + seconds * threads);
        prlimit(m_drawing, RLIMIT_CPU, &limit, nullptr);
    }
}

void PictureWorker::readMessages() {
    // A worker's say is bounded: so many lines of so many characters in the
    // log, and no more read than a worker that floods its pipe is worth.
    constexpr int mostLines = 24;
    constexpr qsizetype longestLine = 300;
    constexpr std::size_t mostBytes = std::size_t(1) << 18;
    char buffer[4096];
    while (m_messages >= 0 && m_bytesRead < mostBytes) {
        const ssize_t got = read(m_messages, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        m_bytesRead += std::size_t(got);
        m_partialLine.append(buffer, got);
        qsizetype end = -1;
        while ((end = m_partialLine.indexOf('\n')) >= 0 || m_partialLine.size() > longestLine) {
            QByteArray line =
                m_partialLine.left(end >= 0 ? std::min(end, longestLine) : longestLine);
            m_partialLine.remove(0, end >= 0 ? end + 1 : longestLine);
            for (char& c : line) {
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    c = '?';
                }
            }
            if (line.startsWith(Protocol::outOfMemoryMessage)) {
                m_ranOutOfMemory = true;
            }
            if (line.startsWith(Protocol::refusedCallMessage)) {
                m_refusedCall = QString::fromUtf8(
                    line.mid(qsizetype(std::strlen(Protocol::refusedCallMessage))));
            }
            if (m_linesLogged < mostLines) {
                Log::line(QStringLiteral("the picture worker %1 says: %2")
                              .arg(m_processId)
                              .arg(QString::fromUtf8(line)));
            } else if (m_linesLogged == mostLines) {
                Log::line(QStringLiteral("the picture worker %1 says more; the rest is not logged")
                              .arg(m_processId));
            }
            ++m_linesLogged;
        }
    }
}

std::optional<PictureWorkerError::Cause>
PictureWorker::exchange(Protocol::Header& request, std::size_t size, std::span<const int> fds,
                        Protocol::Answer& answer, std::chrono::milliseconds deadline) {
    if (m_pid <= 0) {
        return PictureWorkerError::Cause::crashed;
    }
    if (const auto failure = awaitReady(deadline)) {
        return failure;
    }
    m_lastUsed = std::chrono::steady_clock::now();
    // What it said of earlier requests is read before this one's begins.
    readMessages();
    m_ranOutOfMemory = false;
    m_refusedCall.clear();
    limitProcessorTime(request.kind, deadline);
    request.sequence = ++m_sequence;
    if (!m_channel.send(&request, size, fds)) {
        return end(true);
    }
    const auto until = std::chrono::steady_clock::now() + deadline;
    std::size_t received = 0;
    std::vector<int> unexpected;
    const auto result = m_channel.receive(&answer, sizeof(answer), received, unexpected, until);
    for (const int fd : unexpected) {
        ::close(fd);
    }
    m_lastUsed = std::chrono::steady_clock::now();
    switch (result) {
    case WorkerChannel::Result::received:
        break;
    case WorkerChannel::Result::timedOut: {
        // One stopped from outside did not miss it for its picture's sake.
        const bool stopped = isStopped(m_pid);
        Log::line(QStringLiteral("the picture worker %1 %2 its deadline of %3 ms; it is killed")
                      .arg(m_pid)
                      .arg(stopped ? QStringLiteral("was stopped from outside past")
                                   : QStringLiteral("missed"))
                      .arg(deadline.count()));
        end(true);
        // One that ran out of its memory meanwhile is refused as too large,
        // whichever came first.
        if (m_ranOutOfMemory) {
            return PictureWorkerError::Cause::tooLarge;
        }
        return stopped ? PictureWorkerError::Cause::stopped
                       : PictureWorkerError::Cause::missedDeadline;
    }
    case WorkerChannel::Result::closed:
    case WorkerChannel::Result::failed:
        return end(false);
    }
    if (received != sizeof(answer) || !unexpected.empty() ||
        answer.header.kind != Protocol::Kind::answer || answer.header.sequence != m_sequence) {
        Log::line(QStringLiteral("the picture worker %1 answered what it was not asked; it is "
                                 "killed")
                      .arg(m_pid));
        end(true);
        return PictureWorkerError::Cause::brokeProtocol;
    }
    if (answer.cpuSeconds >= 0 && answer.cpuSeconds < 1e9) {
        m_processorSeconds = answer.cpuSeconds;
    }
    readMessages();
    return std::nullopt;
}

bool PictureWorker::post(Protocol::Header& request, std::size_t size) {
    if (m_pid <= 0 || m_drawing <= 0) {
        return false;
    }
    request.sequence = ++m_sequence;
    if (!m_channel.send(&request, size)) {
        end(true);
        return false;
    }
    return true;
}

bool PictureWorker::stillThere() {
    if (m_pid <= 0) {
        return false;
    }
    // Its socket may outlive it for a moment: the worker inside its
    // namespaces ends a little after the process the program started.
    pollfd watched[] = {{m_channel.fd(), 0, 0}, {*m_handle, POLLIN, 0}};
    if (poll(watched, *m_handle >= 0 ? 2 : 1, 0) > 0) {
        end(false);
        return false;
    }
    return true;
}

PictureWorkerError::Cause PictureWorker::end(bool kill) {
    const pid_t pid = std::exchange(m_pid, -1);
    // A worker that closed its end is given a moment to end by itself: the
    // process the program started passes on the end of the one inside its
    // namespaces a little after that one's socket closed. One that still
    // runs is killed, which changes nothing for one that has already ended.
    if (!kill && *m_handle >= 0) {
        pollfd ended{*m_handle, POLLIN, 0};
        while (poll(&ended, 1, int(endGrace.count())) < 0 && errno == EINTR) {
        }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    pid_t waited = -1;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    m_channel = WorkerChannel(-1);
    // All it wrote is there now: its end may be told by it.
    readMessages();
    if (waited != pid) {
        return PictureWorkerError::Cause::crashed;
    }
    if (m_ranOutOfMemory && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && kill)) {
        Log::line(
            QStringLiteral("the picture worker %1 ran out of the memory it was granted").arg(pid));
        return PictureWorkerError::Cause::tooLarge;
    }
    // A worker that ends by its own fault right after it said its filter
    // refused a call ends over that call, also where it could not turn the
    // fault into its exit status (a sanitized build keeps its own handlers).
    const bool faultAfterRefusal =
        WIFSIGNALED(status) && !m_refusedCall.isEmpty() &&
        (WTERMSIG(status) == SIGABRT || WTERMSIG(status) == SIGSEGV || WTERMSIG(status) == SIGBUS);
    if ((WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) || faultAfterRefusal ||
        (WIFEXITED(status) && WEXITSTATUS(status) == Protocol::refusedCallExitStatus)) {
        Log::line(QStringLiteral("the picture worker %1 ended after its system-call filter "
                                 "refused %2")
                      .arg(pid)
                      .arg(m_refusedCall.isEmpty() ? QStringLiteral("a call") : m_refusedCall));
        return PictureWorkerError::Cause::refusedCall;
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // Signals that only come from outside: the system short of memory,
        // a person. The worker's own faults and limits end it otherwise.
        if (signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP ||
            signal == SIGQUIT) {
            if (!kill) {
                Log::line(QStringLiteral("the picture worker %1 was killed (%2)")
                              .arg(pid)
                              .arg(signalName(signal)));
            }
            return PictureWorkerError::Cause::killed;
        }
        Log::line(
            QStringLiteral("the picture worker %1 ended with %2").arg(pid).arg(signalName(signal)));
        return PictureWorkerError::Cause::crashed;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == Protocol::outOfMemoryExitStatus) {
        Log::line(
            QStringLiteral("the picture worker %1 ran out of the memory it was granted").arg(pid));
        return PictureWorkerError::Cause::tooLarge;
    }
    if (!kill) {
        Log::line(QStringLiteral("the picture worker %1 ended with status %2")
                      .arg(pid)
                      .arg(WEXITSTATUS(status)));
    }
    return PictureWorkerError::Cause::crashed;
}

} // namespace platform
