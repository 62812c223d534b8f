#include "core/scripting/ScriptedPictureKind.h"

#include "core/scripting/DocumentScripting.h"
#include "model/pictures/OriginalImage.h"
#include "platform/Error.h"
#include "platform/graphics/FileType.h"

#include <QFileInfo>
#include <QUrl>

namespace kestrom {

bool ScriptedPictureKind::isPictureMimeType(const QString& mimeType) {
    const auto type = platform::FileType::withMimeType(mimeType);
    if (!type) {
        return false;
    }
    for (const QString& accepted : ambrel::OriginalImage::imageFileTypes()) {
        if (platform::FileType::conforms(type->identifier(), accepted)) {
            return true;
        }
    }
    return false;
}

PictureLoadPolicy::Lane ScriptedPictureKind::laneOfFile(const QVariantMap& arguments) {
    QUrl url;
    try {
        url = DocumentScripting::fileArgument(arguments);
    } catch (const platform::Error&) {
        return PictureLoadPolicy::Lane::raster;
    }
    const auto type =
        platform::FileType::withFilenameExtension(QFileInfo(url.toLocalFile()).suffix());
    if (type) {
        for (const QString& read : {platform::FileType::pdf, platform::FileType::illustrator,
                                    platform::FileType::heic, platform::FileType::heif}) {
            if (platform::FileType::conforms(type->identifier(), read)) {
                return PictureLoadPolicy::Lane::worker;
            }
        }
    }
    return PictureLoadPolicy::Lane::raster;
}

} // namespace kestrom
