#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// What bounds a picture worker: each request's deadline (the program kills
// a worker that misses it), the address space and processor time the
// kernel grants it, and how many workers there are.
//
// The deadlines leave room for the largest real work on a slow machine: an
// A4 page at 600 dpi, each band of a large canvas's print, a HEIC picture
// of 100 MB; a document that takes longer costs a refusal, not the program.
class PictureWorkerLimits {
public:
    enum class Request {
        // Loading a document and drawing its page once, small.
        open,
        // Drawing a part of a page at a resolution.
        render,
        // Decoding a HEIC picture's primary image.
        decode,
        // Anything small: telling a HEIC file, the test probe.
        probe,
    };

    // Tests of the whole program shorten every deadline to this many
    // milliseconds (PictureWorkerPool::Settings::fromEnvironment); a value
    // that would lengthen one is ignored.
    static constexpr const char* deadlineVariable = "LUNVIK_TEST_PICTURE_DEADLINE_MS";
    // Set to 1, the workers act on the test markers in documents (a crash,
    // a stall, a slow drawing) and answer the sandbox probe. A user never
    // sets it; the pool sets it for its workers as its settings say.
    static constexpr const char* testFaultsVariable = "LUNVIK_TEST_PICTURE_WORKER_FAULTS";
    // With the test faults on, the steps of the workers' confinement the
    // system is to refuse (PictureWorkerTestFaults::Step, by name).
    static constexpr const char* refusedStepsVariable = "LUNVIK_TEST_PICTURE_WORKER_REFUSE";
    // In a worker: whether it was started with its test faults on.
    static bool testFaultsEnabled();

    // The longest a request may take; a pool's settings may shorten it.
    static std::chrono::milliseconds deadline(Request request);

    // The address space a request may add to what the worker holds
    // already, for drawing pixels of this many bytes from a document of this
    // many: what the library builds of the page (its content, the images
    // inside it), the document's mapping when the request opens it, and
    // three copies of the pixels (the library's bitmap, its copy of it, the
    // shared memory).
    // A request is first granted a page of the size an ordinary page
    // takes, so that the pieces of a page drawn side by side all run at
    // once; one that runs out of it is asked again with the whole page.
    enum class PageAllowance { ordinary, whole };
    static std::uint64_t addressSpaceGrowthForRender(std::uint64_t pixelBytes,
                                                     std::uint64_t documentBytes,
                                                     PageAllowance page = PageAllowance::whole);
    // The address space opening a document of this many bytes may add:
    // its mapping and a small drawing of its page.
    static std::uint64_t addressSpaceGrowthForOpen(std::uint64_t documentBytes);
    // The address space decoding a HEIC picture of these declared sides
    // from a file of this many bytes may add: the file's mapping, the
    // decoder's planes (up to 16 bits a sample, the chroma whole), its
    // 8-bit colour, the copy in shared memory, and the decoder's own.
    static std::uint64_t addressSpaceGrowthForDecode(std::uint64_t documentBytes,
                                                     std::uint64_t width, std::uint64_t height,
                                                     bool alpha);
    // The address space a small request may add (telling a HEIC file,
    // reading its sides, the test probe), beside its document's mapping.
    static std::uint64_t addressSpaceGrowthForSmall(std::uint64_t documentBytes);
    // The most address space a worker is ever granted: its libraries and a
    // decode of the largest picture the limits admit, with its planes and
    // its copy.
    static std::uint64_t addressSpaceCeiling();
    // The memory all the workers of a pool may add at once for their
    // requests, whatever their number: a decode as large as ImageLimits
    // admits and the page the library builds around it. A request is
    // granted its growth from it, no more than all of it.
    static std::uint64_t memoryBudget();
    // What of the budget requests made in the background leave to the
    // user's while any other request is under way: the opening of a page
    // of a large document, or a third of the budget where that is less.
    static std::uint64_t userReserve(std::uint64_t budget);
    // The longest a request waits for a worker and for its memory; it is
    // then refused (PictureWorkerError::Cause::busy).
    static constexpr std::chrono::seconds waitDeadline{30};
    // The side in pixels of the small drawing of a page made when it is
    // opened.
    static constexpr double trialSide = 256;
    // Processor seconds a request may take: its deadline on each of the
    // threads it may run.
    static std::uint64_t processorSecondsFor(Request request, unsigned threads);
    // Processor seconds a worker may take in its whole life; past the half
    // of it, it is replaced once it is idle.
    static constexpr std::uint64_t processorSecondsCeiling = 7200;

    // Workers drawing at once: one for each compute thread, at least two.
    static unsigned maximumWorkers();
    // An idle worker beyond the first ends after this long.
    static constexpr std::chrono::seconds idleLifetime{60};
};

} // namespace platform
