#pragma once

namespace platform {

// Shuts a picture worker into namespaces of its own before it loads any
// library: user, process, mount, IPC, network and host name. It then sees
// only itself among processes, no network and no other process's IPC, and
// of the files only what PictureWorkerRoot shows.
//
// The process the program started stays outside the process namespace and
// waits: the first process inside is its init, which only reaps, and the
// worker is that one's child. Its end, by exit or by signal, is passed up
// to the program as its own, so the program tells a crash from a kill as
// before; killing the outer process ends all three.
class PictureWorkerNamespaces {
public:
    // Returns in the worker. Where the kernel refuses a step, the worker is
    // this process, confined by its filter and limits alone, and one line
    // on standard error tells what could not be set up (unless `quiet`: the
    // program has been told by an earlier worker). The process must have one
    // thread; `channelFd` is the worker's alone.
    static void enter(int channelFd, bool quiet);
};

} // namespace platform
