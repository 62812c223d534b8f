#include "core/document/job/UndoPicture.h"

#include "core/document/job/PictureLoadPolicy.h"
#include "model/pictures/OriginalImageError.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

namespace kestrom {

UndoPicture::UndoPicture(const ambrel::OriginalImage::Pointer& picture) {
    if (picture && !picture->data().isEmpty()) {
        m_data = picture->data();
        m_fileURL = picture->fileURL();
        m_droppedFile = picture->droppedFile();
    } else {
        m_whole = picture;
    }
}

UndoPicture::~UndoPicture() = default;

void UndoPicture::prepare(PictureLoadPolicy& policy,
                          std::shared_ptr<platform::PictureWorkerPool> workers,
                          platform::UndoManager::PreparationDone done) const {
    if (m_data.isEmpty() || *m_opened) {
        done(nullptr);
        return;
    }
    // The user undoes it: it waits behind the user's loads of its kind only.
    policy.run(
        Requester(), PictureLoadPolicy::laneOf(m_data), std::move(workers),
        [data = m_data, url = m_fileURL, file = m_droppedFile, opened = m_opened,
         done = std::move(done)](const std::shared_ptr<platform::PictureWorkerPool>& workers) {
            auto why = platform::PictureRefusal::noPicture;
            auto picture = ambrel::OriginalImage::holding(
                ambrel::OriginalImage::fromData(workers.get(), data, url, &why), file);
            platform::MainThread::post([picture = std::move(picture), why, url, opened, done] {
                if (!picture) {
                    done(ambrel::OriginalImageError::refusal(why, url.fileName()).clone());
                    return;
                }
                // Kept only while the step still waits for it.
                *opened = picture;
                if (!done(nullptr)) {
                    opened->reset();
                }
            });
        });
}

std::optional<ambrel::OriginalImage::Pointer> UndoPicture::restore() const {
    if (m_data.isEmpty()) {
        return m_whole;
    }
    if (!*m_opened) {
        platform::Log::line(QStringLiteral("The picture of an undo step was not opened again: ") +
                            m_fileURL.toString());
        return std::nullopt;
    }
    return std::exchange(*m_opened, nullptr);
}

qint64 UndoPicture::cost() const {
    if (!m_whole) {
        return m_data.size();
    }
    const auto& pixels = m_whole->cgImage();
    return m_whole->data().size() + (pixels ? qint64(pixels->sizeInBytes()) : 0);
}

} // namespace kestrom
