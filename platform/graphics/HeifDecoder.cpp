#include "platform/graphics/HeifDecoder.h"

#include "platform/worker/PictureWorkerClient.h"

namespace platform {

bool HeifDecoder::hasFileTypeBox(const QByteArray& data) {
    return data.size() >= 12 && QByteArrayView(data).sliced(4, 4) == "ftyp";
}

bool HeifDecoder::canDecode(PictureWorkerPool& workers, const QByteArray& data) {
    return hasFileTypeBox(data) && PictureWorkerClient::isSupportedHeif(workers, data);
}

std::optional<DecodedImage> HeifDecoder::decodePrimaryImage(PictureWorkerPool& workers,
                                                            const QByteArray& data,
                                                            PictureRefusal* why) {
    if (why) {
        *why = PictureRefusal::noPicture;
    }
    if (data.isEmpty()) {
        return std::nullopt;
    }
    return PictureWorkerClient::decodeHeif(workers, data, why);
}

} // namespace platform
