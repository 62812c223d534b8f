#include "platform/worker/program/PictureWorkerNamespaces.h"

#include "platform/worker/program/PictureWorkerRoot.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

namespace {

// What the init tells the outer process over their socket: whether the
// root is made, then how the worker ended.
enum Message : int { rootFailed = 0, rootMade = 1 };

void sayNotConfined(bool quiet, const char* what, int error) {
    if (!quiet) {
        std::fprintf(stderr,
                     "lunvik-picture-worker: cannot set up %s (%s); it is confined by its "
                     "system-call filter and limits only\n",
                     what, std::strerror(error));
    }
}

bool writeFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return written;
}

// The process's own user and group become root of the new user namespace,
// with no other identity to take and no supplementary groups to drop.
bool mapIdentity(uid_t user, gid_t group) {
    return writeFile("/proc/self/setgroups", "deny") &&
           writeFile("/proc/self/uid_map", "0 " + std::to_string(user) + " 1") &&
           writeFile("/proc/self/gid_map", "0 " + std::to_string(group) + " 1");
}

bool receive(int link, int& value) {
    ssize_t got = -1;
    do {
        got = read(link, &value, sizeof(value));
    } while (got < 0 && errno == EINTR);
    return got == ssize_t(sizeof(value));
}

void send(int link, int value) {
    while (write(link, &value, sizeof(value)) < 0 && errno == EINTR) {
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
            send(link, status);
            _exit(0);
        }
        if (ended < 0 && errno == ECHILD) {
            _exit(1);
        }
    }
}

} // namespace

void PictureWorkerNamespaces::enter(int channelFd, bool quiet) {
    const std::vector<PictureWorkerRoot::Shown> paths = PictureWorkerRoot::shownPaths();
    const uid_t user = geteuid();
    const gid_t group = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWIPC | CLONE_NEWNET | CLONE_NEWUTS) != 0) {
        sayNotConfined(quiet, "namespaces of its own", errno);
        return;
    }
    if (!mapIdentity(user, group)) {
        sayNotConfined(quiet, "an identity in its user namespace", errno);
        return;
    }
    int link[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, link) != 0) {
        sayNotConfined(quiet, "a process namespace of its own", errno);
        return;
    }
    prctl(PR_SET_DUMPABLE, 0);
    const pid_t init = fork();
    if (init < 0) {
        sayNotConfined(quiet, "a process namespace of its own", errno);
        close(link[0]);
        close(link[1]);
        return;
    }
    if (init > 0) {
        close(link[1]);
        int message = rootFailed;
        if (receive(link[0], message) && message == rootMade) {
            // Only the worker inside holds the program's socket now.
            close(channelFd);
            int status = 0;
            if (!receive(link[0], status)) {
                status = waitFor(init);
            } else {
                waitFor(init);
            }
            endAs(status);
        }
        // No root of its own: this process is the worker, in the namespaces
        // it has, seeing the user's files.
        waitFor(init);
        close(link[0]);
        return;
    }

    close(link[0]);
    // Killed with the outer process, even one killed before this was set.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    pollfd outer{link[1], 0, 0};
    if (poll(&outer, 1, 0) != 0) {
        _exit(1);
    }
    const char* step = "";
    if (!PictureWorkerRoot::enter(paths, &step)) {
        const int error = errno;
        sayNotConfined(quiet, (std::string("a file system of its own: ") + step).c_str(), error);
        send(link[1], rootFailed);
        _exit(0);
    }
    const pid_t worker = fork();
    if (worker < 0) {
        sayNotConfined(quiet, "a process in its namespaces", errno);
        send(link[1], rootFailed);
        _exit(0);
    }
    if (worker == 0) {
        close(link[1]);
        return;
    }
    send(link[1], rootMade);
    close(channelFd);
    reap(link[1], worker);
}

} // namespace platform
