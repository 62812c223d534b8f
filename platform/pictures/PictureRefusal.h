#pragma once

namespace platform {

// Why bytes did not become a picture.
enum class PictureRefusal {
    // No decoder takes them, or they are damaged.
    noPicture,
    // The picture declares more pixels, or would take more memory, than the
    // system decodes or draws (ImageLimits).
    tooLarge,
    // The memory for its pixels could not be had.
    outOfMemory,
    // The worker process that read or drew it crashed, was killed by its
    // limits or missed its deadline (PictureWorkerClient).
    cannotBeDrawn,
    // A JPEG of more scans than the decoder decodes (JpegDecoder), whatever
    // its pixels.
    tooManyScans,
    // The worker process that read or drew it was killed or stopped from
    // outside the program: the picture is not to blame.
    interrupted,
    // It waited for a worker process or for memory longer than a picture
    // may, while other pictures took them: the picture is not to blame.
    busy,
};

} // namespace platform
