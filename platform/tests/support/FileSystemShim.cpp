// Preloaded into a process under test (LD_PRELOAD), it plays what a test
// cannot mount: a file system that cannot exchange two names, as vfat, FUSE
// and some network file systems refuse it, and a kill at a chosen call.
//
//   LUNVIK_SHIM_NO_EXCHANGE=1       renameat2 with RENAME_EXCHANGE fails with EINVAL
//   LUNVIK_SHIM_ARM=<text>          calls are counted from the first folder made
//                                   whose name holds the text (from the start without)
//   LUNVIK_SHIM_KILL_AT=<call>:<n>  the process kills itself just before its nth
//                                   counted call: "sync" (fsync, fdatasync) or
//                                   "rename" (a rename that is carried out)

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> armed{false};
std::atomic<int> counted{0};

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void armOn(const char* path) {
    const char* text = std::getenv("LUNVIK_SHIM_ARM");
    if (text && path && std::strstr(path, text)) {
        armed = true;
    }
}

// Kills the process when this call of the kind is the chosen one.
void count(const char* kind) {
    const char* at = std::getenv("LUNVIK_SHIM_KILL_AT");
    if (!at) {
        return;
    }
    const char* colon = std::strchr(at, ':');
    if (!colon || std::strncmp(at, kind, size_t(colon - at)) != 0 ||
        std::strlen(kind) != size_t(colon - at)) {
        return;
    }
    if (std::getenv("LUNVIK_SHIM_ARM") && !armed) {
        return;
    }
    if (++counted == std::atoi(colon + 1)) {
        std::fprintf(stderr, "killed before %s %d\n", kind, counted.load());
        ::kill(::getpid(), SIGKILL);
    }
}

} // namespace

extern "C" {

int mkdir(const char* path, mode_t mode) {
    static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
    const int made = real(path, mode);
    if (made == 0) {
        armOn(path);
    }
    return made;
}

int mkdirat(int folder, const char* path, mode_t mode) {
    static const auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
    const int made = real(folder, path, mode);
    if (made == 0) {
        armOn(path);
    }
    return made;
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    count("sync");
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    count("sync");
    return real(fd);
}

int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    count("rename");
    return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    count("rename");
    return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    static const auto real =
        next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if ((flags & RENAME_EXCHANGE) && std::getenv("LUNVIK_SHIM_NO_EXCHANGE")) {
        errno = EINVAL;
        return -1;
    }
    count("rename");
    return real(fromFolder, from, toFolder, to, flags);
}

} // extern "C"
