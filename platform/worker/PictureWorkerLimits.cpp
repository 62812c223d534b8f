#include "platform/worker/PictureWorkerLimits.h"

#include "platform/compute/ThreadPool.h"
#include "platform/pictures/ImageLimits.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>

namespace platform {

namespace {

constexpr std::uint64_t gibibyte = std::uint64_t(1) << 30;
// The libraries, their heaps and threads' stacks, and the documents a
// worker keeps open.
constexpr std::uint64_t libraryAddressSpace = 3 * gibibyte / 2;
// What the library may build of one page while it draws it: its content,
// the images inside it decoded, its fonts, its patterns and shadings.
constexpr std::uint64_t pageAddressSpace = gibibyte;
// What the library builds of an ordinary page: its content and a few
// images, a small share of the whole allowance.
constexpr std::uint64_t ordinaryPageAddressSpace = gibibyte / 8;
// What a decoder builds beside its pixels: its parse of the file, its
// threads' stacks and buffers.
constexpr std::uint64_t decoderAddressSpace = gibibyte / 8;

} // namespace

bool PictureWorkerLimits::testFaultsEnabled() {
    return qgetenv(testFaultsVariable) == "1";
}

std::chrono::milliseconds PictureWorkerLimits::deadline(Request request) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    milliseconds limit = seconds(60);
    switch (request) {
    case Request::open:
        limit = seconds(20);
        break;
    case Request::render:
    case Request::decode:
        limit = seconds(60);
        break;
    case Request::probe:
        limit = seconds(10);
        break;
    }
    return limit;
}

std::uint64_t PictureWorkerLimits::addressSpaceGrowthForRender(std::uint64_t pixelBytes,
                                                               std::uint64_t documentBytes,
                                                               PageAllowance page) {
    const std::uint64_t ceiling = addressSpaceCeiling();
    const std::uint64_t pixels = std::min(pixelBytes, ceiling / 3);
    const std::uint64_t built =
        page == PageAllowance::whole ? pageAddressSpace : ordinaryPageAddressSpace;
    return std::min(ceiling, built + std::min(documentBytes, ceiling) + 3 * pixels);
}

std::uint64_t PictureWorkerLimits::addressSpaceGrowthForOpen(std::uint64_t documentBytes) {
    return addressSpaceGrowthForRender(std::uint64_t(trialSide * trialSide), documentBytes);
}

std::uint64_t PictureWorkerLimits::addressSpaceGrowthForDecode(std::uint64_t documentBytes,
                                                               std::uint64_t width,
                                                               std::uint64_t height, bool alpha) {
    const std::uint64_t pixels = std::min<std::uint64_t>(
        width * std::min<std::uint64_t>(height, std::uint64_t(ImageLimits::maximumPixelCount)),
        std::uint64_t(ImageLimits::maximumPixelCount));
    // Planes of 16-bit samples, three of them (four with alpha) at full
    // size, then the interleaved colour and its copy.
    const std::uint64_t planes = pixels * 2 * (alpha ? 4 : 3);
    const std::uint64_t colour = pixels * (alpha ? 4 : 3);
    return std::min(addressSpaceCeiling(),
                    std::min(documentBytes, gibibyte) + planes + 2 * colour + decoderAddressSpace);
}

std::uint64_t PictureWorkerLimits::addressSpaceGrowthForSmall(std::uint64_t documentBytes) {
    return std::min(documentBytes, gibibyte) + decoderAddressSpace;
}

std::uint64_t PictureWorkerLimits::userReserve(std::uint64_t budget) {
    return std::min(budget / 3, pageAddressSpace + gibibyte / 4);
}

std::uint64_t PictureWorkerLimits::memoryBudget() {
    return std::uint64_t(ImageLimits::maximumDecodeBytes) + pageAddressSpace;
}

std::uint64_t PictureWorkerLimits::addressSpaceCeiling() {
    // A HEIC picture at the pixel cap: its planes as decoded (12 bits a
    // pixel), its 8-bit colour (24) and the copy in shared memory (24), with
    // its file of up to a gibibyte.
    return libraryAddressSpace + gibibyte + std::uint64_t(ImageLimits::maximumPixelCount) * 60 / 8;
}

std::uint64_t PictureWorkerLimits::processorSecondsFor(Request request, unsigned threads) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(deadline(request)).count();
    return std::uint64_t(seconds) * std::max(1u, threads) + 2;
}

unsigned PictureWorkerLimits::maximumWorkers() {
    return std::max(2u, compute::ThreadPool::defaultWorkerCount() + 1);
}

} // namespace platform
