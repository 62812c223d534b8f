#include "platform/worker/program/PictureWorkerNamespaces.h"

#include "platform/worker/PictureWorkerProtocol.h"
#include "platform/worker/program/PictureWorkerConfinement.h"
#include "platform/worker/program/PictureWorkerTestFaults.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

namespace {

using Protocol = PictureWorkerProtocol;
using Step = PictureWorkerTestFaults::Step;

// What the processes in the namespaces tell the outer one over their link.
struct Report {
    enum Kind : int {
        // The worker goes on inside; `ownRoot` tells whether with a root of
        // its own, else `error` and `step` tell what refused it.
        ready,
        // Nothing inside goes on: the outer process is the worker.
        failed,
        // How the worker inside ended: `status` as waitpid gives it.
        ended,
    };
    Kind kind = failed;
    int ownRoot = 0;
    int error = 0;
    int status = 0;
    char step[96] = {};
};

void describe(Report& report, const char* step, int error) {
    report.error = error;
    std::memcpy(report.step, step, std::min(std::strlen(step), sizeof(report.step) - 1));
}

bool writeFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    const int error = errno;
    close(fd);
    errno = error;
    return written;
}

// The outer process's user and group become root of the new user
// namespace, with no other identity to take and no supplementary groups to
// drop. The step that failed, or nothing.
const char* mapIdentity(uid_t user, gid_t group) {
    if (PictureWorkerTestFaults::refuses(Step::setgroups) ||
        !writeFile("/proc/self/setgroups", "deny")) {
        return "its groups in its user namespace (setgroups)";
    }
    if (PictureWorkerTestFaults::refuses(Step::identityMap) ||
        !writeFile("/proc/self/uid_map", "0 " + std::to_string(user) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(group) + " 1")) {
        return "an identity in its user namespace";
    }
    return nullptr;
}

bool receive(int link, Report& report) {
    ssize_t got = -1;
    do {
        got = read(link, &report, sizeof(report));
    } while (got < 0 && errno == EINTR);
    return got == ssize_t(sizeof(report));
}

void send(int link, const Report& report) {
    while (write(link, &report, sizeof(report)) < 0 && errno == EINTR) {
    }
}

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return 0;
        }
    }
    return status;
}

// Ends this process as the worker ended: with its exit status, or by its
// signal (without a core dump), which the program reads as the worker's.
[[noreturn]] void endAs(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigaction(signal, &plain, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        raise(signal);
        _exit(128 + signal);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// The init of the worker's process namespace: reaps until the worker has
// ended, then tells the outer process how. The namespace ends with it,
// whatever is left in it; and it ends with the outer process.
[[noreturn]] void reap(int link, pid_t worker) {
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended == worker) {
            Report report;
            report.kind = Report::ended;
            report.status = status;
            send(link, report);
            _exit(0);
        }
        if (ended < 0 && errno == ECHILD) {
            _exit(1);
        }
    }
}

// In the init: makes the worker, with a root of its own if it can be had,
// else in the init's file system. Returns in the worker, with what it was
// told of its root.
Report startWorker(int link, int channelFd, const std::vector<PictureWorkerRoot::Shown>& paths) {
    Report report;
    report.kind = Report::ready;
    int told[2] = {-1, -1};
    const bool canTell = pipe2(told, O_CLOEXEC) == 0;
    pid_t worker = canTell ? fork() : -1;
    if (worker == 0) {
        close(told[0]);
        const char* step = "";
        if (PictureWorkerRoot::enter(paths, &step)) {
            close(told[1]);
            report.ownRoot = 1;
            send(link, report);
            close(link);
            return report;
        }
        // Half made, the root is of no use: the init makes another worker.
        Report refused;
        describe(refused, (std::string("a file system of its own: ") + step).c_str(), errno);
        while (write(told[1], &refused, sizeof(refused)) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    if (worker > 0) {
        close(told[1]);
        Report refused;
        const bool rootRefused = receive(told[0], refused);
        close(told[0]);
        if (!rootRefused) {
            close(channelFd);
            reap(link, worker);
        }
        waitFor(worker);
        describe(report, refused.step, refused.error);
        worker = fork();
        if (worker == 0) {
            send(link, report);
            close(link);
            return report;
        }
        if (worker > 0) {
            close(channelFd);
            reap(link, worker);
        }
    }
    Report failed;
    describe(failed, "a process in its namespaces", errno);
    send(link, failed);
    _exit(0);
}

} // namespace

void PictureWorkerNamespaces::enter(int channelFd,
                                    const std::vector<PictureWorkerRoot::Shown>& paths,
                                    PictureWorkerConfinement& confinement) {
    const uid_t user = geteuid();
    const gid_t group = getegid();
    int link[2] = {-1, -1};
    if (PictureWorkerTestFaults::refuses(Step::socketPair) ||
        socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, link) != 0) {
        confinement.refused("namespaces of its own: a link to them", errno);
        return;
    }
    // The new process is in the namespaces from its start, so that no
    // process that goes on is left where it cannot start a thread (one that
    // unshared its process namespace).
    const long flags =
        CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWIPC | CLONE_NEWNET | CLONE_NEWUTS | SIGCHLD;
    const pid_t init = PictureWorkerTestFaults::refuses(Step::userNamespace)
                           ? -1
                           : pid_t(syscall(SYS_clone, flags, nullptr, nullptr, nullptr, 0));
    if (init < 0) {
        confinement.refused("namespaces of its own", errno);
        close(link[0]);
        close(link[1]);
        return;
    }
    if (init == 0) {
        close(link[0]);
        // Killed with the outer process, even one killed before this was set.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        pollfd outer{link[1], 0, 0};
        if (poll(&outer, 1, 0) != 0) {
            _exit(1);
        }
        if (const char* step = mapIdentity(user, group)) {
            Report failed;
            describe(failed, step, errno);
            send(link[1], failed);
            _exit(0);
        }
        // Neither the init nor the worker is to be read or traced by others
        // of the user's processes (once its own maps are written: /proc
        // keeps those of a process that is not to the user's alone).
        prctl(PR_SET_DUMPABLE, 0);
        if (PictureWorkerTestFaults::refuses(Step::fork)) {
            Report failed;
            describe(failed, "a process in its namespaces", errno);
            send(link[1], failed);
            _exit(0);
        }
        const Report made = startWorker(link[1], channelFd, paths);
        // The worker, in its namespaces.
        confinement.add(Protocol::namespaces);
        if (made.ownRoot) {
            confinement.add(Protocol::ownRoot);
        } else {
            confinement.refused(made.step, made.error);
        }
        return;
    }

    close(link[1]);
    Report report;
    if (!receive(link[0], report)) {
        describe(report, "namespaces of its own: their first process", EIO);
        report.kind = Report::failed;
    }
    if (report.kind == Report::ready) {
        // Only the worker inside holds the program's socket now.
        close(channelFd);
        Report end;
        const int status =
            receive(link[0], end) && end.kind == Report::ended ? end.status : waitFor(init);
        waitFor(init);
        endAs(status);
    }
    // No worker inside: this process is the worker, in none of them.
    waitFor(init);
    close(link[0]);
    confinement.refused(report.step, report.error);
}

} // namespace platform
