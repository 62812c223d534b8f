#include "platform/pictures/PictureCodecs.h"

#include "platform/ModuleLoader.h"

namespace platform {

QString PictureCodecs::moduleFileName() {
    return QStringLiteral("liblunvik-picture-codecs.so");
}

const PictureCodecs* PictureCodecs::load() {
    const auto entry = reinterpret_cast<LunvikPictureCodecsEntry>(
        ModuleLoader::entry(moduleFileName(), entryName));
    const PictureCodecs* codecs = entry ? entry() : nullptr;
    if (codecs) {
        codecs->prepare();
    }
    return codecs;
}

} // namespace platform
