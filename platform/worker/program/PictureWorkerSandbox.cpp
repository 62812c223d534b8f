#include "platform/worker/program/PictureWorkerSandbox.h"

#include "platform/worker/PictureWorkerLimits.h"
#include "platform/worker/PictureWorkerProtocol.h"
#include "platform/worker/program/PictureWorkerConfinement.h"
#include "platform/worker/program/PictureWorkerFileLayer.h"
#include "platform/worker/program/PictureWorkerFilter.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <malloc.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace platform {

namespace {

constexpr rlim_t mebibyte = rlim_t(1) << 20;

bool fail(const char* what) {
    std::fprintf(stderr, "lunvik-picture-worker: cannot confine itself: %s: %s\n", what,
                 std::strerror(errno));
    return false;
}

// Lowers both limits to `ceiling` where they are higher.
bool capHard(int resource, rlim_t ceiling) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0) {
        return false;
    }
    limit.rlim_max = std::min(limit.rlim_max, ceiling);
    limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
    return setrlimit(resource, &limit) == 0;
}

bool setSoft(int resource, rlim_t value) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0) {
        return false;
    }
    limit.rlim_cur = std::min(value, limit.rlim_max);
    return setrlimit(resource, &limit) == 0;
}

// A worker keeps no capability (one run by root, and the root of its user
// namespace), so that it cannot raise its hard limits or pass the
// permissions of files.
bool dropCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

void PictureWorkerSandbox::closeOtherFiles(int keep) {
    for (int fd = STDERR_FILENO + 1; fd < keep; ++fd) {
        ::close(fd);
    }
    close_range(unsigned(keep) + 1, ~0u, 0);
}

bool PictureWorkerSandbox::enter(int channelFd, const std::vector<PictureWorkerRoot::Shown>& paths,
                                 PictureWorkerConfinement& confinement) {
    // Its threads share two heaps rather than reserving one each.
    mallopt(M_ARENA_MAX, 2);
    if (!capHard(RLIMIT_CORE, 0) || prctl(PR_SET_DUMPABLE, 0) != 0) {
        return fail("core dumps");
    }
    if (!setSoft(RLIMIT_STACK, 8 * mebibyte)) {
        return fail("stack");
    }
#ifndef LUNVIK_SANITIZED_BUILD
    // The sanitizers reserve terabytes of address space of their own.
    if (!capHard(RLIMIT_AS, PictureWorkerLimits::addressSpaceCeiling())) {
        return fail("address space");
    }
#endif
    if (!capHard(RLIMIT_CPU, PictureWorkerLimits::processorSecondsCeiling) ||
        !capHard(RLIMIT_NOFILE, 256) || !capHard(RLIMIT_MEMLOCK, 0)) {
        return fail("limits");
    }
    if (!dropCapabilities()) {
        return fail("capabilities");
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return fail("new privileges");
    }
    // While the process has one thread: the layer holds the threads
    // started after it.
    if (const int error = PictureWorkerFileLayer::enter(
            paths, (confinement.layers() & PictureWorkerProtocol::ownRoot) != 0)) {
        confinement.refused("a file layer (Landlock)", error);
    } else {
        confinement.add(PictureWorkerProtocol::fileLayer);
    }
    if (!PictureWorkerFilter::install()) {
        errno = EINVAL;
        return fail("system call filter");
    }
    // A worker whose program has gone ends, even in the middle of a
    // drawing: the program is no longer there to kill it.
    std::thread([channelFd] {
        pollfd watched{channelFd, 0, 0};
        while (poll(&watched, 1, -1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }).detach();
    return true;
}

double PictureWorkerSandbox::processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace platform
