#include "platform/worker/program/WorkerAllocations.h"

#include "platform/worker/PictureWorkerProtocol.h"
#include "platform/worker/program/PictureWorkerFilter.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace {

std::atomic<bool> allocationFailed{false};

#ifndef LUNVIK_SANITIZED_BUILD
// Notes the failure, and says it once a request on the worker's messages,
// so that the program tells a picture too large for its memory from one
// that takes too long even when the worker does not answer.
void noteFailure() {
    if (!allocationFailed.exchange(true, std::memory_order_relaxed)) {
        const char* message = platform::PictureWorkerProtocol::outOfMemoryMessage;
        std::size_t length = 0;
        while (message[length]) {
            ++length;
        }
        const ssize_t written = write(STDERR_FILENO, message, length);
        const ssize_t ended = write(STDERR_FILENO, "\n", 1);
        (void)written;
        (void)ended;
    }
}
#endif

} // namespace

#ifndef LUNVIK_SANITIZED_BUILD

// The C library's own allocator, which these wrap: every allocation of the
// worker and its libraries (operator new too) comes through here.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);

void* malloc(std::size_t size) {
    void* p = __libc_malloc(size);
    if (!p && size != 0) {
        noteFailure();
    }
    return p;
}

void* calloc(std::size_t count, std::size_t size) {
    void* p = __libc_calloc(count, size);
    if (!p && count != 0 && size != 0) {
        noteFailure();
    }
    return p;
}

void* realloc(void* pointer, std::size_t size) {
    void* p = __libc_realloc(pointer, size);
    if (!p && size != 0) {
        noteFailure();
    }
    return p;
}
}

#endif

namespace platform {

namespace {

// Runs once: the kernel restores the signal's default as it enters, so a
// fault that no failed allocation explains ends the worker by its signal,
// raised again.
void onFault(int signal) {
    if (allocationFailed.load(std::memory_order_relaxed)) {
        _exit(PictureWorkerProtocol::outOfMemoryExitStatus);
    }
    if (PictureWorkerFilter::refusedCall()) {
        _exit(PictureWorkerProtocol::refusedCallExitStatus);
    }
    raise(signal);
}

} // namespace

void WorkerAllocations::watch() {
#ifndef LUNVIK_SANITIZED_BUILD
    struct sigaction action {};
    action.sa_handler = onFault;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS}) {
        sigaction(signal, &action, nullptr);
    }
#endif
}

void WorkerAllocations::reset() {
    allocationFailed.store(false, std::memory_order_relaxed);
}

bool WorkerAllocations::failed() {
    return allocationFailed.load(std::memory_order_relaxed);
}

} // namespace platform
