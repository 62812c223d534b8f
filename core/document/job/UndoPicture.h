#pragma once

#include "model/pictures/OriginalImage.h"
#include "platform/UndoManager.h"

#include <QByteArray>
#include <QUrl>

#include <memory>
#include <optional>

namespace kestrom {

class PictureLoadPolicy;

// A picture an undo step brings back. A picture decoded from file bytes is
// kept as those bytes and decoded again when it comes back: the decoded
// pixels of a large picture cost many times its file, and a step may never
// be undone. The decode, or a vector page's opening in a picture worker,
// takes as long as the bytes make it, so it runs on a worker before the
// step is undone (prepare). A picture without bytes is kept as it is.
// The file this process wrote for the picture is held with its bytes, so
// that it stays while the step can bring the picture back.
class UndoPicture {
public:
    explicit UndoPicture(const ambrel::OriginalImage::Pointer& picture);
    ~UndoPicture();
    UndoPicture(const UndoPicture&) = delete;
    UndoPicture& operator=(const UndoPicture&) = delete;

    // Opens the bytes again in the user's lane of the policy and tells
    // `done` on the main thread: with the picture's own error when they no
    // longer make a picture. At once when there is nothing to open or it is
    // open already. PDF and HEIC bytes are read by the workers given.
    void prepare(PictureLoadPolicy& policy, std::shared_ptr<platform::PictureWorkerPool> workers,
                 platform::UndoManager::PreparationDone done) const;
    // The picture again (an empty pointer when there was none); the same
    // picture when it was kept whole. Nothing, reported, when it was not
    // prepared.
    std::optional<ambrel::OriginalImage::Pointer> restore() const;
    // The bytes this keeps alive.
    qint64 cost() const;

private:
    ambrel::OriginalImage::Pointer m_whole;
    QByteArray m_data;
    QUrl m_fileURL;
    std::shared_ptr<const platform::DroppedFile> m_droppedFile;
    // The picture prepare() opened, until restore() takes it.
    std::shared_ptr<ambrel::OriginalImage::Pointer> m_opened =
        std::make_shared<ambrel::OriginalImage::Pointer>();
};

} // namespace kestrom
