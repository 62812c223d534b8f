#include "imaging/print/ImageSplittable_px.h"

#include "imaging/print/ImageSplitter_px.h"
#include "imaging/print/SplittingConnection.h"
#include "model/errors/ConnectionError.h"
#include "platform/Progress.h"
#include "platform/WorkQueue.h"

#include <chrono>
#include <thread>

namespace quenta {

namespace {

// A splitting may wait for picture workers drawing the page. Qt's global
// pool is where the main thread's own image scaling and conversion wait for
// their parts, so the splittings run here instead, never there.
struct SequenceSplittingQueueDescription {
    static platform::WorkQueue::Options options() {
        return {.name = QStringLiteral("sequence splitting"), .maxThreadCount = 4};
    }
};
using SequenceSplittingQueue = platform::SharedWorkQueue<SequenceSplittingQueueDescription>;

} // namespace

ImageSplittable_px::~ImageSplittable_px() = default;

QList<XYBitmapInfo_px>
ImageSplittable_px::generateBitmaps_px(const ambrel::PrintTask& task,
                                       const std::shared_ptr<platform::Progress>& progress,
                                       bool isDebugMode) {
    return ImageSplitter_px::generateBitmaps_px(SplittingConnection::deviceDescriptor(this), task,
                                                progress, isDebugMode);
}

QList<QRectF> ImageSplittable_px::sequenceAreas(const QList<XYBitmapInfo_px>& records,
                                                ambrel::Dpi dpi) {
    QList<QRectF> areas;
    areas.reserve(records.size());
    for (const XYBitmapInfo_px& record : records) {
        const ambrel::Rect_px r = record.sourceRect_px();
        areas.append(QRectF(dpi.mm(r.origin.x), dpi.mm(r.origin.y), dpi.mm(r.size.width),
                            dpi.mm(r.size.height)));
    }
    return areas;
}

void ImageSplittable_px::getSplittedSequenceAreas_mm(const ambrel::PrintTask& task,
                                                     bool isRapidlyRepeated,
                                                     std::shared_ptr<platform::Progress> progress,
                                                     SequenceAreasHandler handler) {
    const ambrel::Dpi dpi = SplittingConnection::deviceDescriptor(this).dpi();
    SequenceSplittingQueue::run([this, task, isRapidlyRepeated, progress, handler, dpi] {
        if (isRapidlyRepeated) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (progress && progress->isCancelled()) {
                handler(std::nullopt);
                return;
            }
        }
        QList<XYBitmapInfo_px> records;
        try {
            records = generateBitmaps_px(task, progress, false);
        } catch (const ambrel::ConnectionError& error) {
            if (error.errorCase() == ambrel::ConnectionError::Case::userCancelled) {
                handler(std::nullopt);
            } else {
                handler(QList<QRectF>());
            }
            return;
        } catch (const platform::Error&) {
            handler(QList<QRectF>());
            return;
        }
        handler(sequenceAreas(records, dpi));
    });
}

} // namespace quenta
