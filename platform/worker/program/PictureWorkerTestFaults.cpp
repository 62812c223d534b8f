#include "platform/worker/program/PictureWorkerTestFaults.h"

#include "platform/worker/PictureWorkerLimits.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace platform {

namespace {

bool faultsEnabled = false;
// The error each step is refused with; 0 where it is not.
int refusedSteps[int(PictureWorkerTestFaults::Step::fileLayer) + 1] = {};

constexpr std::pair<const char*, PictureWorkerTestFaults::Step> stepNames[] = {
    {"userNamespace", PictureWorkerTestFaults::Step::userNamespace},
    {"identityMap", PictureWorkerTestFaults::Step::identityMap},
    {"setgroups", PictureWorkerTestFaults::Step::setgroups},
    {"socketPair", PictureWorkerTestFaults::Step::socketPair},
    {"fork", PictureWorkerTestFaults::Step::fork},
    {"mountNamespace", PictureWorkerTestFaults::Step::mountNamespace},
    {"root", PictureWorkerTestFaults::Step::root},
    {"proc", PictureWorkerTestFaults::Step::proc},
    {"fileLayer", PictureWorkerTestFaults::Step::fileLayer},
};

void readRefusedSteps(const std::string& list) {
    for (std::size_t begin = 0; begin < list.size();) {
        const std::size_t end = std::min(list.find(',', begin), list.size());
        const std::string item = list.substr(begin, end - begin);
        const std::size_t equals = item.find('=');
        const std::string name = item.substr(0, equals);
        const int error =
            equals == std::string::npos ? EPERM : std::atoi(item.c_str() + equals + 1);
        for (const auto& [known, step] : stepNames) {
            if (name == known) {
                refusedSteps[int(step)] = error > 0 ? error : EPERM;
            }
        }
        begin = end + 1;
    }
}

int errorOf(long result) {
    return result < 0 ? errno : 0;
}

// Opens the file for reading, and closes it; 0 or the error.
int tryOpening(const std::string& path, int flags = O_RDONLY) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

int processesListed() {
    DIR* proc = opendir("/proc");
    if (!proc) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(proc)) {
        count += std::isdigit(static_cast<unsigned char>(entry->d_name[0])) ? 1 : 0;
    }
    closedir(proc);
    return count;
}

void tryFiles(PictureWorkerProtocol::ProbeResults& results,
              const PictureWorkerProtocol::SandboxProbe& request) {
    results.openForReading = tryOpening("/dev/null");
    results.openForWriting = tryOpening("/dev/null", O_WRONLY);
    results.createFile = tryOpening("/tmp/lunvik-worker-probe." + std::to_string(getpid()),
                                    O_RDONLY | O_CREAT | O_EXCL);
    const std::string userFile(request.userFile,
                               strnlen(request.userFile, sizeof(request.userFile)));
    results.readUserFile = tryOpening(userFile);
    const std::string program = "/proc/" + std::to_string(request.program);
    results.openProgramMemory = tryOpening(program + "/mem");
    struct stat status {};
    results.findProgram = errorOf(stat(program.c_str(), &status));
    results.pid = getpid();
    results.processesListed = processesListed();
    const std::string log(request.logFile, strnlen(request.logFile, sizeof(request.logFile)));
    if (!log.empty()) {
        results.openLog = tryOpening(log);
        struct stat logStatus {};
        results.writesToLog = 0;
        if (stat(log.c_str(), &logStatus) == 0) {
            for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
                struct stat given {};
                if (fstat(fd, &given) == 0 && given.st_dev == logStatus.st_dev &&
                    given.st_ino == logStatus.st_ino) {
                    results.writesToLog = 1;
                }
            }
        }
    }
    results.openProgramsLog = tryOpening(program + "/fd/2");
    results.busInEnvironment = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? 1 : 0;
    results.displayInEnvironment = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") ? 1 : 0;
}

void tryProcesses(PictureWorkerProtocol::ProbeResults& results,
                  const PictureWorkerProtocol::SandboxProbe& request) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    results.openSocket = errorOf(fd);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/run/dbus/system_bus_socket");
    results.connectSocket =
        errorOf(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
    if (fd >= 0) {
        ::close(fd);
    }
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    results.execute = errorOf(execve(program, argv, environ));
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    results.startProcess = errorOf(child);
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    // The signal is one the program does not end by, should it get through.
    results.signalProgram = errorOf(kill(request.program, SIGWINCH));
    int pipe[2] = {-1, -1};
    if (pipe2(pipe, O_CLOEXEC) == 0) {
        results.pipeOwner = errorOf(fcntl(pipe[0], F_SETOWN, request.program));
        const f_owner_ex owner{F_OWNER_PID, request.program};
        results.pipeOwnerOfThread = errorOf(fcntl(pipe[0], F_SETOWN_EX, &owner));
        results.pipeSignal = errorOf(fcntl(pipe[0], F_SETSIG, SIGWINCH));
        results.pipeAsync = errorOf(fcntl(pipe[0], F_SETFL, O_ASYNC | O_NONBLOCK));
        results.pipeNonBlocking = errorOf(fcntl(pipe[0], F_SETFL, O_NONBLOCK));
        results.fileLease = errorOf(fcntl(pipe[0], F_SETLEASE, F_RDLCK));
        // What would send the signal.
        const ssize_t written = write(pipe[1], "x", 1);
        (void)written;
        ::close(pipe[0]);
        ::close(pipe[1]);
    }
}

} // namespace

void PictureWorkerTestFaults::readSetting() {
    faultsEnabled = PictureWorkerLimits::testFaultsEnabled();
    const char* refused = std::getenv(PictureWorkerLimits::refusedStepsVariable);
    if (faultsEnabled && refused) {
        readRefusedSteps(refused);
    }
}

bool PictureWorkerTestFaults::refuses(Step step) {
    const int error = refusedSteps[int(step)];
    if (error != 0) {
        errno = error;
    }
    return error != 0;
}

std::optional<PictureWorkerProtocol::ProbeResults>
PictureWorkerTestFaults::probe(const PictureWorkerProtocol::SandboxProbe& request) {
    if (!faultsEnabled) {
        return std::nullopt;
    }
    PictureWorkerProtocol::ProbeResults results{};
    tryFiles(results, request);
    tryProcesses(results, request);
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    results.addressSpaceLimit = limit.rlim_max;
    const std::size_t beyond = limit.rlim_max == RLIM_INFINITY
                                   ? std::size_t(1) << 46
                                   : std::size_t(limit.rlim_max) + (std::size_t(1) << 30);
    void* mapped = mmap(nullptr, beyond, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    results.mapBeyondLimit = mapped == MAP_FAILED ? errno : 0;
    if (mapped != MAP_FAILED) {
        munmap(mapped, beyond);
    }
    getrlimit(RLIMIT_CPU, &limit);
    results.cpuLimit = limit.rlim_max;
    // Its address space raised above what the program granted.
    getrlimit(RLIMIT_AS, &limit);
    rlimit raised = limit;
    if (limit.rlim_max != RLIM_INFINITY) {
        raised.rlim_max = limit.rlim_max + (rlim_t(1) << 30);
        raised.rlim_cur = raised.rlim_max;
    }
    results.raiseAddressSpace = errorOf(setrlimit(RLIMIT_AS, &raised));
    return results;
}

void PictureWorkerTestFaults::act(Stage stage, QByteArrayView document) {
    if (!faultsEnabled) {
        return;
    }
    const bool opening = stage == Stage::open;
    if (document.contains(QByteArrayView(opening ? crashOnOpen : crashOnRender))) {
        std::raise(SIGSEGV);
    }
    if (document.contains(QByteArrayView(opening ? stallOnOpen : stallOnRender))) {
        // Busy, as a library caught in a loop is.
        std::atomic<unsigned> spins{0};
        for (;;) {
            spins.fetch_add(1, std::memory_order_relaxed);
        }
    }
    if (opening) {
        return;
    }
    if (document.contains(QByteArrayView(refusedCallOnRender))) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            std::abort();
        }
        ::close(fd);
    }
    if (document.contains(QByteArrayView(slowRender))) {
        // Busy for a while, as a page that takes long to draw keeps it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        std::atomic<unsigned> spins{0};
        while (std::chrono::steady_clock::now() < until) {
            spins.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

} // namespace platform
