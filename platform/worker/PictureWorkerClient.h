#pragma once

#include "platform/pictures/DecodedImage.h"
#include "platform/pictures/PictureRefusal.h"
#include "platform/worker/PictureWorkerLimits.h"
#include "platform/worker/PictureWorkerProtocol.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRectF>

#include <sys/types.h>

#include <optional>

namespace platform {

class PictureWorkerPool;
class WorkerDocument;
class SharedMemory;

// The requests the program makes of its picture workers (a
// PictureWorkerPool; a document's requests go to the pool that made it):
// each one on a worker of its own for as long as it runs, under its
// deadline. A worker that crashes, is killed or misses the deadline turns
// into PictureWorkerError or a refusal (PictureRefusal::cannotBeDrawn);
// the worker is replaced on the next request.
class PictureWorkerClient {
public:
    struct Page {
        QRectF cropBox;
        QRectF trimBox;
        int rotation = 0;
    };

    // The document's first page, drawn once small in the worker that opens
    // it. Nothing for a document the library does not load or that needs a
    // password or has no pages (why: noPicture), and for one whose worker
    // failed or could not be started (cannotBeDrawn).
    static std::optional<Page> openPage(const WorkerDocument& document, PictureRefusal* why);
    // The first page rendered as PdfPageRenderer::render makes it; null
    // when the library drew nothing or there is no memory for the pixels.
    // Throws PictureWorkerError when the worker failed.
    static QImage renderPage(const WorkerDocument& document, const PageRenderRequest& page);

    // Whether libheif reads the bytes as a HEIF file it supports.
    static bool isSupportedHeif(PictureWorkerPool& pool, const QByteArray& data);
    // The primary image as HeifDecoder::decodePrimaryImage tells it: its
    // sides read first, its decode then granted the memory they take.
    static std::optional<DecodedImage> decodeHeif(PictureWorkerPool& pool, const QByteArray& data,
                                                  PictureRefusal* why);

    // What the worker's confinement lets through, for the tests (the
    // workers answer only with their test faults on): attacks on the
    // process `program`, on the file `userFile` and on the program's log
    // `logFile` among them.
    static std::optional<PictureWorkerProtocol::ProbeResults>
    probeSandbox(PictureWorkerPool& pool, pid_t program = 0, const QByteArray& userFile = {},
                 const QByteArray& logFile = {});

private:
    // One try at the rendering into `memory`, granted the page allowance.
    static QImage renderPage(const WorkerDocument& document, const PageRenderRequest& page,
                             SharedMemory& memory, PictureWorkerLimits::PageAllowance allowance);
};

} // namespace platform
