#pragma once

#include "platform/worker/program/PictureWorkerRoot.h"

#include <vector>

namespace platform {

// The file layer of a picture worker's confinement (Landlock, Linux 5.13
// and later, no privilege needed): once in force, the worker can open only
// what PictureWorkerRoot shows, for reading, a few devices that hold
// nothing, and /proc (its own process namespace's, or where it shares the
// system's, only its own entries); and it can reach into no process outside
// it (no /proc/<pid>/mem, no tracing). Under the namespaces it is a
// second wall; where they are refused it holds alone.
class PictureWorkerFileLayer {
public:
    // Puts the layer in force for this thread and those it starts later;
    // the process must have one thread and no new privileges. 0, or the
    // error number of the step that failed (ENOSYS or EOPNOTSUPP where the
    // kernel has no Landlock).
    static int enter(const std::vector<PictureWorkerRoot::Shown>& paths, bool procOfItsOwn);
};

} // namespace platform
