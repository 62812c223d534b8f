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
// by a descriptor's owner and signal), no tracing, no change of its own
// limits beyond the hard ones. The worker's namespaces (PictureWorkerNamespaces)
// narrow what the allowed calls reach.
class PictureWorkerFilter {
public:
    // Loads the filter into this process (all its threads, and whatever
    // they start); false when it could not be made or loaded. The process
    // must have no new privileges first.
    static bool install();
};

} // namespace platform
