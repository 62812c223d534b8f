#pragma once

#include "platform/pictures/DecodedImage.h"
#include "platform/pictures/PictureRefusal.h"

#include <QByteArray>

#include <optional>

namespace platform {

// HEIC pictures through libheif, which reads and decodes them in a picture
// worker (PictureWorkerClient), never in the program. libheif applies the
// container's rotation and mirroring while decoding, so the result is upright
// and its orientation value is 1.
class PictureWorkerPool;

class HeifDecoder {
public:
    // Asks a worker, for bytes that have a file type box.
    static bool canDecode(PictureWorkerPool& workers, const QByteArray& data);
    // Whether the bytes begin with a file type box, as every HEIF file
    // does; other bytes are told apart without asking a worker.
    static bool hasFileTypeBox(const QByteArray& data);
    // The primary image in 8-bit RGB, or RGBA when it has an alpha channel.
    // `why` as ImageDecoder::decode tells it, and cannotBeDrawn when its
    // worker failed on it.
    static std::optional<DecodedImage> decodePrimaryImage(PictureWorkerPool& workers,
                                                          const QByteArray& data,
                                                          PictureRefusal* why = nullptr);
};

} // namespace platform
