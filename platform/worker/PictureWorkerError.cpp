#include "platform/worker/PictureWorkerError.h"

#include "platform/PlatformText.h"

namespace platform {

const QString PictureWorkerError::domain = QStringLiteral("Platform.PictureWorkerError");

namespace {

QString description(PictureWorkerError::Cause cause) {
    switch (cause) {
    case PictureWorkerError::Cause::killed:
    case PictureWorkerError::Cause::stopped:
        return PlatformText::text(QStringLiteral("PictureWorker_drawingInterrupted"));
    case PictureWorkerError::Cause::tooLarge:
        return PlatformText::text(QStringLiteral("PictureWorker_pictureTooLarge"));
    case PictureWorkerError::Cause::busy:
        return PlatformText::text(QStringLiteral("PictureWorker_busy"));
    case PictureWorkerError::Cause::refusedCall:
        return PlatformText::text(QStringLiteral("PictureWorker_callRefused"));
    default:
        return PlatformText::text(QStringLiteral("PictureWorker_pictureNotDrawn"));
    }
}

} // namespace

PictureWorkerError::PictureWorkerError(Cause cause)
    : Error(domain, qint64(cause), UserInfo{description(cause), {}, {}, {}}), m_cause(cause) {}

std::shared_ptr<const Error> PictureWorkerError::clone() const {
    return std::make_shared<PictureWorkerError>(*this);
}

void PictureWorkerError::raise() const {
    throw *this;
}

} // namespace platform
