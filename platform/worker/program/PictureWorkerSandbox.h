#pragma once

#include "platform/worker/program/PictureWorkerRoot.h"

#include <vector>

namespace platform {

class PictureWorkerConfinement;

// How a picture worker confines itself before it reads any document: the
// kernel's limits on its memory, processor time, stack and files, no core
// dumps, no capabilities, no new privileges, the file layer
// (PictureWorkerFileLayer) and the system-call filter (PictureWorkerFilter);
// and a watch that ends it the moment the program's end of its socket goes,
// whatever it is drawing. From then on only the program changes its limits
// (each request's memory and processor time), which the filter does not let
// the worker do.
class PictureWorkerSandbox {
public:
    // Closes every inherited descriptor but the standard ones and `keep`.
    static void closeOtherFiles(int keep);
    // False, with a line on standard error, when a part that must hold
    // could not be put in place: the worker must not serve then. The file
    // layer may be refused; `confinement` tells whether it holds.
    static bool enter(int channelFd, const std::vector<PictureWorkerRoot::Shown>& paths,
                      PictureWorkerConfinement& confinement);

    // The processor time this process has taken.
    static double processorSeconds();
};

} // namespace platform
