#pragma once

namespace platform {

// The system calls a picture worker may make once it is confined, as a
// seccomp filter (libseccomp): what reading documents, drawing them and
// answering over its inherited socket take, and nothing else: memory,
// threads (never a process), signals at itself, time and identity, its own
// limits, files opened for reading, descriptors' flags and copies, and
// reading and writing on the descriptors it holds. Every other call fails
// with EPERM: no new socket and no connection (so no network and no other
// local service), no process started and no program run, no file opened
// for writing or created, no signal to another process (not by kill, nor
// by a descriptor's owner and signal), no tracing, no change of its
// limits (the program sets them). The worker's namespaces
// (PictureWorkerNamespaces) and its file layer narrow what the allowed calls
// reach.
//
// A refused call fails as refused, and the worker notes it: it says which
// on its messages, and a worker that cannot go on after one (a library that
// aborts over it) ends with PictureWorkerProtocol::refusedCallExitStatus, so
// that the program tells that end from a crash and names the call.
class PictureWorkerFilter {
public:
    // Loads the filter into this process (all its threads, and whatever
    // they start); false when it could not be made or loaded. The process
    // must have no new privileges first.
    static bool install();
    // A request begins: earlier refusals no longer count.
    static void reset();
    // Whether a call was refused during this request.
    static bool refusedCall();
};

} // namespace platform
