#include "platform/pictures/PictureCodecs.h"

#include "platform/ModuleLoader.h"

namespace platform {

QString PictureCodecs::moduleFileName() {
    return QStringLiteral("liblunvik-picture-codecs.so");
}

const PictureCodecs* PictureCodecs::loadUnprepared() {
    const auto entry = reinterpret_cast<LunvikPictureCodecsEntry>(
        ModuleLoader::entry(moduleFileName(), entryName));
    return entry ? entry() : nullptr;
}

const PictureCodecs* PictureCodecs::load() {
    const PictureCodecs* codecs = loadUnprepared();
    if (codecs) {
        codecs->prepare();
    }
    return codecs;
}

} // namespace platform
