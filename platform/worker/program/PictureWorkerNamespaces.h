#pragma once

#include "platform/worker/program/PictureWorkerRoot.h"

#include <vector>

namespace platform {

class PictureWorkerConfinement;

// Shuts a picture worker into namespaces of its own before it draws: user,
// process, mount, IPC, network and host name. It then sees only itself
// among processes, no network and no other process's IPC, and of the files
// only what PictureWorkerRoot shows.
//
// The process the program started never enters a namespace itself: it
// makes a process in new ones (clone), which maps its identity and becomes
// their init, which only reaps; the worker is that one's child, which makes
// its root. The outer process waits, and passes the worker's end, by exit
// or by signal, up to the program as its own, so the program tells a crash
// from a kill as before; killing the outer process ends all three. Each step
// is decided before the worker goes on: where one is refused, the worker is
// the process that is left whole (without a root of its own, the init's
// child in the host's file system; without namespaces, the outer process
// itself), and its other layers hold.
class PictureWorkerNamespaces {
public:
    // Returns in the worker, having told `confinement` what is in force and
    // what was refused. The process must have one thread; `channelFd` is
    // the worker's alone.
    static void enter(int channelFd, const std::vector<PictureWorkerRoot::Shown>& paths,
                      PictureWorkerConfinement& confinement);
};

} // namespace platform
