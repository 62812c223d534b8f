// The picture worker: reads and draws untrusted documents (PDF and
// Illustrator pages, HEIC pictures) for the program, confined, on one end
// of a socket pair the program gives it as descriptor 3; its standard
// output and error are a pipe the program reads into its log. It loads the
// picture decoders' module beside it, enters namespaces of its own (while
// it has one thread), prepares the decoders in what it sees, then confines
// itself before it reads a request; it ends when the program closes its end.

#include "platform/pictures/PictureCodecs.h"
#include "platform/worker/PictureWorkerProtocol.h"
#include "platform/worker/WorkerChannel.h"
#include "platform/worker/program/PictureWorkerConfinement.h"
#include "platform/worker/program/PictureWorkerNamespaces.h"
#include "platform/worker/program/PictureWorkerRoot.h"
#include "platform/worker/program/PictureWorkerSandbox.h"
#include "platform/worker/program/PictureWorkerServer.h"
#include "platform/worker/program/PictureWorkerTestFaults.h"
#include "platform/worker/program/WorkerAllocations.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int channelFd = platform::PictureWorkerProtocol::channelFd;

} // namespace

#ifdef LUNVIK_SANITIZED_BUILD
// A fault of the libraries ends the worker by its signal, as in a user's
// build, where the program tells it from the worker's own end; the
// sanitizers still report the faults of the worker's own code.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}
#endif

int main() {
    if (fcntl(channelFd, F_GETFD) < 0) {
        std::fprintf(stderr, "lunvik-picture-worker: the program starts it; it is not for use "
                             "on its own\n");
        return 2;
    }
    fcntl(channelFd, F_SETFD, FD_CLOEXEC);
    platform::PictureWorkerSandbox::closeOtherFiles(channelFd);
    platform::PictureWorkerTestFaults::readSetting();
    // Loaded first, so that what is shown of its libraries is their files.
    const platform::PictureCodecs* codecs = platform::PictureCodecs::loadUnprepared();
    if (!codecs) {
        _exit(3);
    }
    const std::vector<platform::PictureWorkerRoot::Shown> shown =
        platform::PictureWorkerRoot::shownPaths();
    platform::PictureWorkerRoot::forgetUnshownFontConfiguration(shown);
    platform::PictureWorkerConfinement confinement;
    platform::PictureWorkerNamespaces::enter(channelFd, shown, confinement);
    codecs->prepare();
    platform::WorkerAllocations::watch();
    if (!platform::PictureWorkerSandbox::enter(channelFd, shown, confinement)) {
        _exit(4);
    }
    platform::PictureWorkerServer(*codecs, platform::WorkerChannel(channelFd))
        .serve(confinement.layers(), confinement.account());
    // Nothing is left to tidy: the process's end frees everything, and no
    // exit handler runs under the filter.
    _exit(0);
}
