#include "core/document/application/ImageImport.h"

#include "core/document/application/DocumentActions.h"
#include "core/document/application/DocumentWindowPresenter.h"
#include "core/document/job/Framework.h"
#include "core/document/job/KestromText.h"
#include "core/document/job/PictureLoadPolicy.h"
#include "core/document/job/PrintDocument.h"
#include "core/document/package/FileContents.h"
#include "model/pictures/OriginalImageError.h"
#include "platform/DroppedFile.h"
#include "platform/LocalFileUrl.h"
#include "platform/MainThread.h"
#include "platform/TemporaryDirectory.h"
#include "platform/graphics/FileType.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>

using namespace ambrel;
using platform::FileType;

namespace kestrom {

struct ImageImport::Request {
    enum class Kind { file, droppedFile, data };
    Kind kind = Kind::file;
    QUrl url;
    QByteArray data;
    QString extension;
    // The document's picture bytes when the request was made.
    QByteArray currentData;
    // The size a large JPEG is first decoded to; empty to decode it whole.
    QSize quickDecodeBound;
    // The document's picture workers, and where its loads run (the policy
    // joins its lanes' work as it goes, so the work does not hold it).
    std::shared_ptr<platform::PictureWorkerPool> workers;
    PictureLoadPolicy* policy = nullptr;
    ImageImport::Completion done;
    // Keeps the document from counting as untouched while the picture is
    // read.
    std::shared_ptr<const void> incoming;
    Requester requester;
};

// What an import brings: whether the picture changes, and to which.
struct ImageImport::Outcome {
    bool changes = false;
    OriginalImage::Pointer image;
    // The document's picture that the image replaced, should it have to
    // come back; main thread only.
    std::shared_ptr<OriginalImage::Pointer> replaced = std::make_shared<OriginalImage::Pointer>();
};

namespace {

// Picture data types with the extension a saved file gets.
struct DataType {
    QString identifier;
    QString extension;
};

const QList<DataType>& readingOrder() {
    static const QList<DataType> order{
        {FileType::pdf, QStringLiteral("pdf")},        {FileType::png, QStringLiteral("png")},
        {FileType::tiff, QStringLiteral("tif")},       {FileType::jpeg, QStringLiteral("jpeg")},
        {FileType::gif, QStringLiteral("gif")},        {FileType::bmp, QStringLiteral("bmp")},
        {FileType::heic, QStringLiteral("heic")},      {FileType::heif, QStringLiteral("heif")},
        {FileType::illustrator, QStringLiteral("ai")},
    };
    return order;
}

QStringList acceptanceOrder() {
    return {FileType::png, FileType::pdf,  FileType::tiff, FileType::jpeg,       FileType::gif,
            FileType::bmp, FileType::heic, FileType::heif, FileType::illustrator};
}

QStringList mimeTypes(const QString& identifier) {
    const auto type = FileType::withIdentifier(identifier);
    return type ? type->mimeTypes() : QStringList();
}

QByteArray dataOfType(const QMimeData& pasteboard, const QString& identifier) {
    for (const QString& mime : mimeTypes(identifier)) {
        if (pasteboard.hasFormat(mime)) {
            const QByteArray data = pasteboard.data(mime);
            if (!data.isEmpty()) {
                return data;
            }
        }
    }
    return {};
}

// The local file the data names, when its first location is one.
std::optional<QUrl> fileURL(const QMimeData& pasteboard) {
    if (!pasteboard.hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = pasteboard.urls();
    if (urls.isEmpty()) {
        return std::nullopt;
    }
    return platform::LocalFileUrl::of(urls.first());
}

bool isPictureType(const QString& identifier) {
    for (const QString& accepted : OriginalImage::imageFileTypes()) {
        if (FileType::conforms(identifier, accepted)) {
            return true;
        }
    }
    return false;
}

QString savedDataFileName(const QString& extension) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return QStringLiteral("Dropped_%1%2%3_%4%5%6.%7")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second())
        .arg(extension);
}

// A new file in the drop folder; its name is never one already there.
std::shared_ptr<const platform::DroppedFile> writeIntoDropFolder(const QString& name,
                                                                 const QByteArray& data) {
    return platform::DroppedFile::write(ImageImport::dropFolder(), name, data);
}

// The picture of the bytes: first decoded to the bound when that is quicker.
// Bytes that make none throw the error for the reason, naming `name`.
OriginalImage::Pointer picture(platform::PictureWorkerPool* workers, const QByteArray& data,
                               const QUrl& url, const QSize& bound, const QString& name) {
    if (!bound.isEmpty()) {
        platform::PictureRefusal why = platform::PictureRefusal::noPicture;
        if (auto image = OriginalImage::fromDataDecodingBehind(data, url, bound, &why)) {
            return image;
        }
        // A picture refused for its size or the memory is not decoded again.
        if (why != platform::PictureRefusal::noPicture) {
            throw OriginalImageError::refusal(why, name);
        }
    }
    return OriginalImage::fromDataOrThrow(workers, data, url, name);
}

// The bytes a request brings, read or saved into the drop folder; nothing
// when they change nothing.
struct Bytes {
    QByteArray data;
    QUrl url;
    // The file saved for data without one; it goes with the last picture
    // made from it, or with these bytes when none is.
    std::shared_ptr<const platform::DroppedFile> saved;
};

// The first part of every road: reading or saving. Any thread.
std::optional<Bytes> read(const ImageImport::Request& request) {
    using Kind = ImageImport::Request::Kind;
    if (request.kind == Kind::data) {
        auto saved = writeIntoDropFolder(savedDataFileName(request.extension), request.data);
        if (!request.currentData.isNull() && request.data == request.currentData) {
            return std::nullopt; // no picture comes from it: the file goes
        }
        const QUrl url = saved->url();
        return Bytes{request.data, url, std::move(saved)};
    }
    // A dropped file is loaded where it lies; one that is gone is ignored.
    const QString path = request.url.toLocalFile();
    if (request.kind == Kind::droppedFile && !QFileInfo::exists(path)) {
        return std::nullopt;
    }
    const QByteArray data = FileContents::read(path, FileContents::maximumPictureFileSize);
    if (!request.currentData.isNull() && data == request.currentData) {
        return std::nullopt;
    }
    return Bytes{data, request.url, {}};
}

// The second part: decoding, by the workers as the requester's requests
// go to them. Any thread.
ImageImport::Outcome decode(const ImageImport::Request& request, const Bytes& bytes,
                            platform::PictureWorkerPool* workers) {
    return {true, OriginalImage::holding(picture(workers, bytes.data, bytes.url,
                                                 request.quickDecodeBound, bytes.url.fileName()),
                                         bytes.saved)};
}

ImageImport::Outcome prepare(const ImageImport::Request& request) {
    const auto bytes = read(request);
    return bytes ? decode(request, *bytes, request.workers.get()) : ImageImport::Outcome{};
}

QByteArray currentData(const PrintDocument& document) {
    return document.originalImage() ? document.originalImage()->data() : QByteArray();
}

} // namespace

ImageImport::ImageImport(PrintDocument& document,
                         std::shared_ptr<DocumentWindowPresenter> presenter)
    : m_document(document), m_presenter(std::move(presenter)), m_alive(std::make_shared<int>(0)) {}

ImageImport::~ImageImport() = default;

QString ImageImport::dropFolder() {
    return platform::TemporaryDirectory::pathForApplicationTemporaryDirectory(
        QStringLiteral("drop"));
}

QStringList ImageImport::draggedTypes() {
    QStringList types{QStringLiteral("text/uri-list")};
    for (const QString& identifier : acceptanceOrder()) {
        types += mimeTypes(identifier);
    }
    return types;
}

bool ImageImport::acceptsImagePasteboard(const QMimeData* pasteboard) {
    // The types are asked for once before anything else: on X11 every
    // question goes to the program holding the clipboard, and one that does
    // not answer costs the clipboard's timeout, seconds, for each.
    if (!pasteboard || pasteboard->formats().isEmpty()) {
        return false;
    }
    if (const auto url = fileURL(*pasteboard)) {
        const auto type = FileType::withFilenameExtension(QFileInfo(url->path()).suffix());
        return type && !QFileInfo(url->path()).suffix().isEmpty() &&
               isPictureType(type->identifier());
    }
    for (const QString& identifier : acceptanceOrder()) {
        if (!dataOfType(*pasteboard, identifier).isEmpty()) {
            return true;
        }
    }
    return false;
}

bool ImageImport::acceptsImageDragOperation(const DraggingInfo& info) const {
    if (m_presenter && m_presenter->isShowingSheet()) {
        return false;
    }
    if (info.hasDraggingSource) {
        return false;
    }
    return acceptsImagePasteboard(info.pasteboard);
}

bool ImageImport::performImageDragOperation(const DraggingInfo& info) {
    setImageWithPasteboard(info.pasteboard);
    return true;
}

bool ImageImport::setImageWithServicePasteboard(const QMimeData* pasteboard) {
    if (m_presenter && m_presenter->isShowingSheet()) {
        return false;
    }
    if (!acceptsImagePasteboard(pasteboard)) {
        return false;
    }
    setImageWithPasteboard(pasteboard);
    return true;
}

void ImageImport::setImageWithPasteboard(const QMimeData* pasteboard, Completion done,
                                         const Requester& requester) {
    if (!pasteboard) {
        if (done) {
            done(nullptr);
        }
        return;
    }
    Request request;
    if (const auto url = fileURL(*pasteboard)) {
        // Dropping the picture's own file again changes nothing.
        if (m_document.originalImage() && m_document.originalImage()->fileURL() == *url) {
            if (done) {
                done(nullptr);
            }
            return;
        }
        request.kind = Request::Kind::droppedFile;
        request.url = *url;
    } else {
        for (const DataType& type : readingOrder()) {
            request.data = dataOfType(*pasteboard, type.identifier);
            if (!request.data.isEmpty()) {
                request.kind = Request::Kind::data;
                request.extension = type.extension;
                break;
            }
        }
        if (request.data.isEmpty()) {
            if (done) {
                done(nullptr);
            }
            return;
        }
    }
    request.done = std::move(done);
    request.requester = requester;
    start(std::move(request));
}

void ImageImport::start(Request request) {
    request.currentData = currentData(m_document);
    request.incoming = m_document.incomingPictureToken();
    request.workers = m_document.pictureWorkers();
    request.policy = m_document.loadPolicy().get();
    if (m_quickDecodeBound) {
        request.quickDecodeBound = m_quickDecodeBound();
    }
    const quint64 ticket = ++m_lastTicket;
    // Until the picture is in, an undo would take back the step before it.
    if (m_pending++ == 0 && m_document.undoManager()) {
        m_undoHold = m_document.undoManager()->hold();
    }
    std::weak_ptr<int> alive = m_alive;
    const auto shared = std::make_shared<const Request>(std::move(request));
    // Read in the raster lane; bytes a worker may have to read are decoded
    // in the worker lane, so that they hold up no raster picture.
    PictureLoadPolicy* policy = shared->policy;
    policy->run(
        shared->requester, PictureLoadPolicy::Lane::raster, shared->workers,
        [this, alive, ticket, shared,
         policy](const std::shared_ptr<platform::PictureWorkerPool>& workers) {
            std::optional<Bytes> bytes;
            // A document closed meanwhile makes the read and the decode
            // pointless: they are not begun.
            if (!alive.expired()) {
                try {
                    bytes = read(*shared);
                } catch (const platform::Error& e) {
                    finish(alive, ticket, shared, nullptr, e.clone());
                    return;
                }
            }
            if (!bytes) {
                finish(alive, ticket, shared, std::make_shared<Outcome>(), nullptr);
                return;
            }
            const bool mayNeedWorker = OriginalImage::mayNeedWorker(bytes->data);
            const auto decodeAndFinish =
                [this, alive, ticket, shared, bytes = std::move(*bytes)](
                    const std::shared_ptr<platform::PictureWorkerPool>& workers) {
                    // Closed while waiting for the worker lane: nothing is decoded,
                    // and data saved for it goes again with the bytes.
                    if (alive.expired()) {
                        finish(alive, ticket, shared, std::make_shared<Outcome>(), nullptr);
                        return;
                    }
                    try {
                        finish(alive, ticket, shared,
                               std::make_shared<Outcome>(decode(*shared, bytes, workers.get())),
                               nullptr);
                    } catch (const platform::Error& e) {
                        finish(alive, ticket, shared, nullptr, e.clone());
                    }
                };
            if (mayNeedWorker) {
                policy->run(shared->requester, PictureLoadPolicy::Lane::worker, shared->workers,
                            decodeAndFinish);
            } else {
                decodeAndFinish(workers);
            }
        });
}

void ImageImport::finish(const std::weak_ptr<int>& alive, quint64 ticket,
                         const std::shared_ptr<const Request>& request,
                         std::shared_ptr<Outcome> outcome,
                         std::shared_ptr<const platform::Error> error) {
    {
        // The token goes with the outcome: the document stays taken until
        // the picture is in.
        platform::MainThread::post([this, alive, ticket, outcome, error, done = request->done,
                                    incoming = request->incoming] {
            // The caller hears of the end on every way out.
            struct Finish {
                const Completion& done;
                const std::shared_ptr<const platform::Error>& error;
                ~Finish() {
                    if (done) {
                        done(error);
                    }
                }
            } finish{done, error};
            if (!alive.lock()) {
                return; // the document is gone
            }
            if (--m_pending == 0) {
                m_undoHold.reset();
            }
            if (error) {
                if (m_presenter) {
                    m_presenter->presentError(*error);
                }
                return;
            }
            // A picture of a later import is not replaced by an earlier one
            // that took longer.
            if (!outcome->changes || ticket < m_lastAppliedTicket) {
                return;
            }
            m_lastAppliedTicket = ticket;
            *outcome->replaced = m_document.originalImage();
            applyOriginalImage(m_document, outcome->image, *outcome->replaced);
        });
        // A picture shown from a smaller decode gets its whole pixels here,
        // while the canvas already shows it.
        if (outcome && outcome->image && !outcome->image->decodeFully()) {
            platform::MainThread::post([this, alive, outcome] {
                if (alive.lock()) {
                    fullDecodeFailed(outcome->image, *outcome->replaced);
                }
            });
        }
    }
}

void ImageImport::fullDecodeFailed(const OriginalImage::Pointer& image,
                                   const OriginalImage::Pointer& replaced) {
    // As when the picture had not decoded at all: the document does not keep
    // a picture that cannot be printed. The one it replaced comes back in a
    // step of its own.
    if (m_document.originalImage() != image) {
        return;
    }
    applyOriginalImage(m_document, replaced, image);
    if (m_presenter) {
        m_presenter->presentError(
            OriginalImageError::refusal(image->fullDecodeRefusal(), image->fileName()));
    }
}

void ImageImport::setImageWithDroppedFileURL(const QUrl& url) {
    const auto local = platform::LocalFileUrl::of(url);
    if (!local || !QFileInfo::exists(local->toLocalFile())) {
        return;
    }
    setImageByLoadingContentsOf(*local);
}

void ImageImport::setImageWithUnsavedData(const QByteArray& data, const QString& extension) {
    Request request;
    request.kind = Request::Kind::data;
    request.data = data;
    request.extension = extension;
    loadNow(std::move(request));
}

void ImageImport::setImageByLoadingContentsOf(const std::optional<QUrl>& url) {
    const auto& current = m_document.originalImage();
    if (!url || url->isEmpty()) {
        if (current) {
            m_lastAppliedTicket = ++m_lastTicket;
            applyOriginalImage(m_document, nullptr, current);
        }
        return;
    }
    if (current && current->fileURL() == *url) {
        return;
    }
    Request request;
    request.url = *url;
    loadNow(std::move(request));
}

void ImageImport::loadNow(Request request) {
    request.currentData = currentData(m_document);
    request.workers = m_document.pictureWorkers();
    const Outcome outcome = prepare(request);
    if (outcome.changes) {
        // Imports started before this one no longer replace its picture.
        m_lastAppliedTicket = ++m_lastTicket;
        applyOriginalImage(m_document, outcome.image, m_document.originalImage());
    }
}

std::optional<QString> ImageImport::openPanelStartLocation(const QUrl& url) {
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    QStringList temporary{QDir::tempPath()};
    try {
        temporary.append(platform::TemporaryDirectory::privateRoot());
    } catch (const platform::Error&) {
    }
    for (const QString& folder : temporary) {
        // Within the folder, not merely named like it ("/tmp" holds no
        // "/tmp2").
        const QString within = folder.endsWith(u'/') ? folder : folder + u'/';
        if (!folder.isEmpty() && (path == folder || path.startsWith(within))) {
            return std::nullopt;
        }
    }
    for (int level = 0; level < 10; ++level) {
        if (path.isEmpty()) {
            break;
        }
        if (QFileInfo::exists(path)) {
            return path;
        }
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash < 0) {
            break;
        }
        path = slash == 0 && path.size() > 1 ? QStringLiteral("/") : path.left(slash);
    }
    return std::nullopt;
}

void ImageImport::presentImageOpenPanel(const std::optional<QUrl>& startingAt) {
    if (!m_presenter || !m_presenter->hasWindowForSheets()) {
        return;
    }
    DocumentWindowPresenter::OpenPanel panel;
    if (startingAt) {
        panel.startLocation = openPanelStartLocation(*startingAt);
    }
    panel.prompt = KestromText::text(QStringLiteral("ImageOpenPanel_ChooseButtonTitle"));
    panel.allowedFileTypes = OriginalImage::imageFileTypes();
    for (const QString& identifier : panel.allowedFileTypes) {
        if (const auto type = FileType::withIdentifier(identifier)) {
            panel.allowedFilenameExtensions += type->filenameExtensions();
        }
    }
    std::weak_ptr<int> alive = m_alive;
    m_presenter->beginOpenPanel(panel, [this, alive](std::optional<QUrl> chosen) {
        if (!chosen || !alive.lock()) {
            return;
        }
        const auto& current = m_document.originalImage();
        if (current && current->fileURL() == *chosen) {
            return;
        }
        Request request;
        request.url = *chosen;
        start(std::move(request));
    });
}

void ImageImport::applyOriginalImage(PrintDocument& document, OriginalImage::Pointer image,
                                     OriginalImage::Pointer previous) {
    using Name = UndoActionName;
    const UndoActionName name = !previous && image   ? Name::addingImage
                                : previous && !image ? Name::deletingImage
                                                     : Name::changingImage;
    document.performUndoGroup(name, [&] {
        document.setOriginalImage(std::move(image));
        document.resetBlackConversionProperties({BlackConversionType::threshold});
        const auto& picture = document.originalImage();
        if (picture) {
            if (picture->isSameSize(previous.get())) {
                return;
            }
            document.setImageOrientation(ImageRotation::none);
            document.setFlipsImageHorizontal(false);
            if (!picture->isVector()) {
                document.setImageOffset_mm({0, 0});
            }
            DocumentActions::resizeImageScaleToFitOrActualSizeIfTooLarge(document);
        } else {
            document.setImageOrientation(ImageRotation::none);
            document.setFlipsImageHorizontal(false);
            document.setImageOffset_mm({0, 0});
            document.setImageSize_px({0, 0});
        }
    });
}

} // namespace kestrom
