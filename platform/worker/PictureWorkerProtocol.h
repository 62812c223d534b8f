#pragma once

#include "platform/pictures/PageRenderRequest.h"

#include <algorithm>
#include <cstdint>

namespace platform {

// The messages between the program and its picture workers (the program
// lunvik-picture-worker), one request and its answer at a time. Both sides
// come from the same build, so a message is its struct's bytes; the
// program checks every answer as it would outside bytes, since the worker
// runs the libraries that read untrusted documents.
//
// A document's bytes travel once, as a sealed shared memory file with the
// `open` request that first names the document to a worker; pixels come
// back in shared memory the program gives with the request. The memory a
// request may take is not in it: the program sets the worker's limits
// before it sends the request.
struct PictureWorkerProtocol {
    // The descriptor the worker finds its end of the socket pair on.
    static constexpr int channelFd = 3;
    // The status a worker ends with when the memory its request was granted
    // ran out and the library could not go on: the picture is too large for
    // the memory pictures may take.
    static constexpr int outOfMemoryExitStatus = 86;
    // The status a worker ends with when it could not go on after its
    // system-call filter refused a call; its messages name the call.
    static constexpr int refusedCallExitStatus = 87;
    // What a worker writes on its messages when an allocation failed, and
    // when its filter refused a call (the call's name follows).
    static constexpr const char* outOfMemoryMessage =
        "lunvik-picture-worker: an allocation failed: the request ran out of its memory";
    static constexpr const char* refusedCallMessage =
        "lunvik-picture-worker: its system-call filter refused ";

    enum class Kind : std::uint32_t {
        // + the document's memory: loads it and its first page.
        open = 1,
        // Forgets a document; not answered.
        close,
        // + memory for the pixels: draws a part of the first page.
        render,
        // + the document's memory: whether libheif reads the bytes.
        heifProbe,
        // + the document's memory: decodes the primary image, answers its
        // layout, then waits for heifPixels.
        heifDecode,
        // + memory for the pixels the last heifDecode answered.
        heifPixels,
        // Tries what the worker's confinement forbids and tells what
        // happened; answered only where the worker's test faults are on.
        sandboxProbe,
        answer,
        // The worker's first message, once it is confined: what of its
        // confinement is in force. The kernel adds who sent it.
        hello,
        // + the document's memory: the sides the primary image declares.
        heifSize,
    };

    enum class Status : std::uint32_t {
        ok,
        // Not a document (or picture) the library reads, a document that
        // needs a password, or one without pages.
        noPicture,
        tooLarge,
        outOfMemory,
        // The library drew nothing.
        failed,
        // A request the worker does not take (a document it was never given,
        // pixels that do not fit their memory).
        refused,
    };

    struct Header {
        Kind kind;
        std::uint32_t sequence;
    };

    struct Box {
        double x, y, width, height;
    };

    struct Open {
        Header header;
        std::uint64_t document;
        std::uint64_t bytes;
        // Draws the page small once, so that a document the library cannot
        // draw is told apart when it is opened.
        std::uint32_t drawsTrial;
    };

    struct Close {
        Header header;
        std::uint64_t document;
    };

    struct Render {
        Header header;
        std::uint64_t document;
        PageRenderRequest page;
        std::uint64_t bufferBytes;
    };

    struct HeifProbe {
        Header header;
        std::uint64_t bytes;
    };

    struct HeifPixels {
        Header header;
        std::uint64_t bufferBytes;
    };

    // What of its confinement a worker has.
    enum Layer : std::uint32_t {
        // User, process, IPC, network and host name namespaces.
        namespaces = 1,
        // An empty root of its own in a mount namespace (PictureWorkerRoot).
        ownRoot = 2,
        // The file layer (Landlock): only what drawing takes can be opened.
        fileLayer = 4,
    };

    struct Hello {
        Header header;
        std::uint32_t layers;
        // What could not be set up, in words; empty when nothing failed.
        char account[480];
    };

    // What an attacker who has taken over the worker would aim at: the
    // program's process, a file of the user's and the program's log.
    struct SandboxProbe {
        Header header;
        std::int32_t program;
        char userFile[256];
        char logFile[256];
    };

    // What the sandbox probe tried: 0 where the call succeeded, else its
    // error number; and what the worker sees of the processes.
    struct ProbeResults {
        std::int32_t openForReading, openForWriting, createFile, openSocket, connectSocket, execute,
            startProcess, mapBeyondLimit;
        // A signal to the program, by kill and through a pipe's owner,
        // signal and asynchronous mode; a lease; the descriptor flag the
        // libraries set.
        std::int32_t signalProgram, pipeOwner, pipeOwnerOfThread, pipeSignal, pipeAsync, fileLease,
            pipeNonBlocking;
        std::int32_t readUserFile, openProgramMemory, findProgram;
        // The program's log, by its name and through the program's
        // descriptor; the address space raised above the grant; whether
        // the session's bus or display is in its environment, and whether
        // its descriptors 1 and 2 are the log.
        std::int32_t openLog, openProgramsLog, raiseAddressSpace, busInEnvironment,
            displayInEnvironment, writesToLog;
        // Its own process number, and how many processes /proc lists.
        std::int32_t pid, processesListed;
        std::uint64_t addressSpaceLimit, cpuLimit;
    };

    struct Answer {
        Header header;
        Status status;
        std::int32_t rotation;
        Box cropBox, trimBox;
        // The pixels: their size, row length and QImage format.
        std::int32_t width, height;
        std::int64_t bytesPerLine;
        std::uint32_t format;
        // The processor time the worker has taken so far.
        double cpuSeconds;
        ProbeResults probe;
    };

    // The largest request, for the worker's buffer.
    static constexpr unsigned long maximumRequestSize =
        std::max({sizeof(Open), sizeof(Render), sizeof(SandboxProbe), sizeof(HeifProbe)});
};

} // namespace platform
