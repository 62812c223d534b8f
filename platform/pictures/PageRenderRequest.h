#pragma once

#include "platform/pictures/PageRenderSettings.h"

#include <cstdint>
#include <type_traits>

namespace platform {

// One rendering of a document's first page, as the drawing code asks for
// it, the program sends it to a picture worker and the PDF library makes
// it: the pixels (x, y, width, height) of the crop box rendered with the
// settings, turned back by `quarterTurnsBack` clockwise quarter turns.
// Plain data: it crosses the worker's socket as its bytes.
struct PageRenderRequest {
    PageRenderSettings settings;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t quarterTurnsBack = 0;

    // The bytes of the pixels, packed; 0 for a rectangle of no pixels.
    std::uint64_t pixelBytes() const {
        if (width < 1 || height < 1) {
            return 0;
        }
        return std::uint64_t(width) * std::uint64_t(height) *
               std::uint64_t(settings.bytesPerPixel());
    }
};

static_assert(std::is_trivially_copyable_v<PageRenderRequest>);

} // namespace platform
