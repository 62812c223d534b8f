#include "platform/worker/PictureWorkerClient.h"

#include "platform/Log.h"
#include "platform/pictures/ImageLimits.h"
#include "platform/worker/PictureWorker.h"
#include "platform/worker/PictureWorkerLimits.h"
#include "platform/worker/PictureWorkerPool.h"
#include "platform/worker/SharedMapping.h"
#include "platform/worker/WorkerDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

using Protocol = PictureWorkerProtocol;
using Limits = PictureWorkerLimits;
using Cause = PictureWorkerError::Cause;

std::optional<QRectF> rect(const Protocol::Box& box) {
    const QRectF r(box.x, box.y, box.width, box.height);
    constexpr double far = 1e9;
    if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.width) ||
        !std::isfinite(box.height) || std::abs(box.x) > far || std::abs(box.y) > far ||
        std::abs(box.width) > far || std::abs(box.height) > far) {
        return std::nullopt;
    }
    return r.normalized();
}

// Opens the document in the worker unless it has it open already: the
// worker's failure, if any; `status` is the worker's answer.
std::optional<Cause> open(const PictureWorkerPool::Lease& worker, const WorkerDocument& document,
                          bool trial, Protocol::Answer& answer) {
    Protocol::Open request{
        {Protocol::Kind::open, 0}, document.id(), document.memory().size(), trial ? 1u : 0u};
    const int fd = document.memory().fd();
    const auto failure = worker->exchange(request.header, sizeof(request), {&fd, 1}, answer,
                                          document.pool().deadline(Limits::Request::open));
    if (!failure && answer.status == Protocol::Status::ok) {
        worker->documents().insert(document.id());
    }
    return failure;
}

void refuse(PictureRefusal* why, PictureRefusal refusal) {
    if (why) {
        *why = refusal;
    }
}

// A worker that failed: its picture is refused as too large when the
// memory granted to it ran out, as interrupted when it was killed or
// stopped from outside, else as one that cannot be drawn.
PictureRefusal refusalOf(Cause cause) {
    switch (cause) {
    case Cause::tooLarge:
        return PictureRefusal::tooLarge;
    case Cause::busy:
        return PictureRefusal::busy;
    case Cause::killed:
    case Cause::stopped:
        return PictureRefusal::interrupted;
    default:
        return PictureRefusal::cannotBeDrawn;
    }
}

PictureRefusal refusalOf(Protocol::Status status) {
    switch (status) {
    case Protocol::Status::tooLarge:
        return PictureRefusal::tooLarge;
    case Protocol::Status::outOfMemory:
        return PictureRefusal::outOfMemory;
    default:
        return PictureRefusal::noPicture;
    }
}

// One request on a HEIC document, of the worker leased for it, which stays
// held for what follows; nothing, and why, when there is no worker, it
// fails or the document is refused.
std::optional<PictureWorkerPool::Lease> askOfHeif(PictureWorkerPool::Lease worker,
                                                  PictureWorkerPool& pool,
                                                  const WorkerDocument& document,
                                                  Protocol::Kind kind, Limits::Request deadline,
                                                  Protocol::Answer& answer, PictureRefusal* why) {
    if (!worker) {
        refuse(why, refusalOf(worker.failure()));
        return std::nullopt;
    }
    Protocol::HeifProbe request{{kind, 0}, document.memory().size()};
    const int fd = document.memory().fd();
    if (const auto failure = worker->exchange(request.header, sizeof(request), {&fd, 1}, answer,
                                              pool.deadline(deadline))) {
        refuse(why, refusalOf(*failure));
        return std::nullopt;
    }
    if (answer.status != Protocol::Status::ok) {
        refuse(why, refusalOf(answer.status));
        return std::nullopt;
    }
    return std::optional<PictureWorkerPool::Lease>(std::move(worker));
}

} // namespace

std::optional<PictureWorkerClient::Page>
PictureWorkerClient::openPage(const WorkerDocument& document, PictureRefusal* why) {
    refuse(why, PictureRefusal::noPicture);
    // A page is drawn next, by the canvas and the print, in pieces side by
    // side: the workers for them start meanwhile.
    document.pool().prestart();
    auto worker = document.pool().acquire(
        document.id(), Limits::addressSpaceGrowthForOpen(document.memory().size()));
    if (!worker) {
        // The document is not to blame: it is refused as when drawn, or as
        // one that waited too long.
        refuse(why, refusalOf(worker.failure()));
        return std::nullopt;
    }
    Protocol::Answer answer{};
    if (const auto failure = open(worker, document, true, answer)) {
        refuse(why, refusalOf(*failure));
        return std::nullopt;
    }
    if (answer.status != Protocol::Status::ok) {
        refuse(why, refusalOf(answer.status));
        return std::nullopt;
    }
    const auto crop = rect(answer.cropBox);
    const auto trim = rect(answer.trimBox);
    if (!crop || !trim || answer.rotation % 90 != 0 || answer.rotation < 0 ||
        answer.rotation >= 360) {
        return std::nullopt;
    }
    return Page{*crop, *trim, answer.rotation};
}

QImage PictureWorkerClient::renderPage(const WorkerDocument& document,
                                       const PageRenderRequest& page) {
    const std::uint64_t bytes = page.pixelBytes();
    if (bytes == 0) {
        return {};
    }
    auto memory = SharedMemory::create("lunvik-pixels", bytes);
    if (!memory) {
        return {};
    }
    // An ordinary page first, so that the pieces of a page drawn side by
    // side share the budget; one that runs out of it gets the whole page.
    try {
        return renderPage(document, page, *memory, Limits::PageAllowance::ordinary);
    } catch (const PictureWorkerError& error) {
        if (error.cause() != Cause::tooLarge) {
            throw;
        }
    }
    return renderPage(document, page, *memory, Limits::PageAllowance::whole);
}

QImage PictureWorkerClient::renderPage(const WorkerDocument& document,
                                       const PageRenderRequest& page, SharedMemory& memory,
                                       Limits::PageAllowance allowance) {
    const qint64 depth = page.settings.bytesPerPixel();
    const std::uint64_t bytes = page.pixelBytes();
    // Enough for opening the document too, where the worker has not. A
    // page is drawn for a window or a print of a document that is open,
    // the user's: whoever asked for the document, its drawings are theirs.
    auto worker = document.pool().user().acquire(
        document.id(),
        Limits::addressSpaceGrowthForRender(bytes, document.memory().size(), allowance));
    if (!worker) {
        throw PictureWorkerError(worker.failure());
    }
    Protocol::Answer answer{};
    if (worker->documents().count(document.id()) == 0) {
        if (const auto failure = open(worker, document, false, answer)) {
            throw PictureWorkerError(*failure);
        }
        if (answer.status == Protocol::Status::tooLarge) {
            throw PictureWorkerError(Cause::tooLarge);
        }
        if (answer.status != Protocol::Status::ok) {
            Log::line(QStringLiteral("the picture worker %1 could not open a document it opened "
                                     "before")
                          .arg(worker->pid()));
            return {};
        }
    }
    Protocol::Render request{{Protocol::Kind::render, 0}, document.id(), page, bytes};
    const int fd = memory.fd();
    if (const auto failure = worker->exchange(request.header, sizeof(request), {&fd, 1}, answer,
                                              document.pool().deadline(Limits::Request::render))) {
        throw PictureWorkerError(*failure);
    }
    if (answer.status == Protocol::Status::tooLarge) {
        throw PictureWorkerError(Cause::tooLarge);
    }
    if (answer.status != Protocol::Status::ok) {
        return {};
    }
    const auto format = page.settings.imageFormat();
    // The library may turn the rectangle it was asked for; its pixels are
    // packed rows that fit the memory given.
    if (answer.format != std::uint32_t(format) || answer.width < 1 || answer.height < 1 ||
        answer.bytesPerLine != qint64(answer.width) * depth ||
        std::uint64_t(answer.bytesPerLine) * std::uint64_t(answer.height) > bytes) {
        Log::line(QStringLiteral("the picture worker %1 answered pixels of another layout")
                      .arg(worker->pid()));
        return {};
    }
    auto mapping = SharedMapping::map(memory, false);
    if (!mapping) {
        return {};
    }
    return SharedMapping::intoImage(std::move(*mapping), answer.width, answer.height,
                                    qsizetype(answer.bytesPerLine), format);
}

bool PictureWorkerClient::isSupportedHeif(PictureWorkerPool& pool, const QByteArray& data) {
    // libheif tells a file from its first boxes.
    const auto document = pool.document(
        QByteArrayView(data).first(std::min<qsizetype>(data.size(), qsizetype(1) << 20)));
    if (!document) {
        return false;
    }
    auto worker = pool.acquire(0, 0, document->memory().size());
    if (!worker) {
        return false;
    }
    Protocol::HeifProbe request{{Protocol::Kind::heifProbe, 0}, document->memory().size()};
    const int fd = document->memory().fd();
    Protocol::Answer answer{};
    return !worker->exchange(request.header, sizeof(request), {&fd, 1}, answer,
                             pool.deadline(Limits::Request::probe)) &&
           answer.status == Protocol::Status::ok;
}

std::optional<DecodedImage> PictureWorkerClient::decodeHeif(PictureWorkerPool& pool,
                                                            const QByteArray& data,
                                                            PictureRefusal* why) {
    refuse(why, PictureRefusal::noPicture);
    const auto document = pool.document(data);
    if (!document) {
        refuse(why, PictureRefusal::outOfMemory);
        return std::nullopt;
    }
    // Its memory is granted from the sides it declares, read first by a
    // worker on its own; a picture larger than its sides needs is refused
    // as too large, by the limit its worker is held to.
    Protocol::Answer answer{};
    if (!askOfHeif(pool.acquire(0, 0, document->memory().size()), pool, *document,
                   Protocol::Kind::heifSize, Limits::Request::probe, answer, why)) {
        return std::nullopt;
    }
    // The worker that read the sides is let go: the decode's may need more.
    const bool alpha = answer.format == std::uint32_t(QImage::Format_RGBA8888);
    if (!ImageLimits::admitsDecode(answer.width, answer.height, alpha ? 32 : 24)) {
        refuse(why, PictureRefusal::tooLarge);
        return std::nullopt;
    }
    const std::uint64_t granted =
        Limits::addressSpaceGrowthForDecode(document->memory().size(), std::uint64_t(answer.width),
                                            std::uint64_t(answer.height), alpha);
    auto decoding = askOfHeif(pool.acquire(0, granted), pool, *document, Protocol::Kind::heifDecode,
                              Limits::Request::decode, answer, why);
    if (!decoding) {
        return std::nullopt;
    }
    PictureWorkerPool::Lease& worker = *decoding;
    const auto format = QImage::Format(answer.format);
    const qint64 depth = format == QImage::Format_RGB888     ? 3
                         : format == QImage::Format_RGBA8888 ? 4
                                                             : 0;
    if (depth == 0 || !ImageLimits::admits(answer.width, answer.height) ||
        answer.bytesPerLine < answer.width * depth ||
        answer.bytesPerLine > answer.width * depth + 64) {
        return std::nullopt;
    }
    const std::uint64_t bytes = std::uint64_t(answer.bytesPerLine) * std::uint64_t(answer.height);
    auto memory = SharedMemory::create("lunvik-pixels", bytes);
    Protocol::HeifPixels pixels{{Protocol::Kind::heifPixels, 0}, memory ? bytes : 0};
    const int pixelFd = memory ? memory->fd() : -1;
    const int width = answer.width;
    const int height = answer.height;
    const qint64 bytesPerLine = answer.bytesPerLine;
    if (const auto failure =
            worker->exchange(pixels.header, sizeof(pixels),
                             memory ? std::span<const int>(&pixelFd, 1) : std::span<const int>(),
                             answer, pool.deadline(Limits::Request::decode))) {
        refuse(why, refusalOf(*failure));
        return std::nullopt;
    }
    if (!memory) {
        refuse(why, PictureRefusal::outOfMemory);
        return std::nullopt;
    }
    if (answer.status != Protocol::Status::ok) {
        return std::nullopt;
    }
    auto mapping = SharedMapping::map(*memory, false);
    if (!mapping) {
        refuse(why, PictureRefusal::outOfMemory);
        return std::nullopt;
    }
    DecodedImage decoded;
    decoded.image = SharedMapping::intoImage(std::move(*mapping), width, height,
                                             qsizetype(bytesPerLine), format);
    if (decoded.image.isNull()) {
        return std::nullopt;
    }
    return decoded;
}

std::optional<PictureWorkerProtocol::ProbeResults>
PictureWorkerClient::probeSandbox(PictureWorkerPool& pool, pid_t program,
                                  const QByteArray& userFile, const QByteArray& logFile) {
    auto worker = pool.acquire();
    if (!worker) {
        return std::nullopt;
    }
    Protocol::SandboxProbe request{{Protocol::Kind::sandboxProbe, 0}, program, {}, {}};
    std::memcpy(request.userFile, userFile.constData(),
                std::min(std::size_t(userFile.size()), sizeof(request.userFile) - 1));
    std::memcpy(request.logFile, logFile.constData(),
                std::min(std::size_t(logFile.size()), sizeof(request.logFile) - 1));
    Protocol::Answer answer{};
    if (worker->exchange(request.header, sizeof(request), {}, answer,
                         pool.deadline(Limits::Request::probe)) ||
        answer.status != Protocol::Status::ok) {
        return std::nullopt;
    }
    return answer.probe;
}

} // namespace platform
