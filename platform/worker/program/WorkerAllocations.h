#pragma once

namespace platform {

// Whether an allocation failed in the worker: the memory its request was
// granted ran out. The libraries take many such failures in their stride
// (the drawing is then incomplete) and abort or crash on others; either
// way the picture is too large for the memory pictures may take, so a
// request during which an allocation failed is answered as too large, and
// a worker that aborts or crashes after one ends with
// PictureWorkerProtocol::outOfMemoryExitStatus rather than its signal (and
// one that does after its filter refused a call, with refusedCallExitStatus).
// The first failure of a request is said on the worker's messages.
// Sanitized builds leave allocation to the sanitizers and watch nothing.
class WorkerAllocations {
public:
    // Installs the handlers of the signals a failed allocation ends in.
    static void watch();
    // A request begins: earlier failures no longer count.
    static void reset();
    static bool failed();
};

} // namespace platform
