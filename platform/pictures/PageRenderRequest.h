#pragma once

#include <QRect>

#include <cstdint>
#include <type_traits>

namespace platform {

// How the edges of a page's shapes and glyphs are rendered: smoothed
// (antialiased), or sharp, each pixel taking the colour at its centre,
// which is about twice as quick.
enum class PageEdges : std::uint32_t { smoothed, sharp };

// One rendering of a document's first page, as the drawing code asks for
// it, the program sends it to a picture worker and the PDF library makes
// it: the pixels (x, y, width, height) of the crop box rendered at the
// resolutions (dots per inch along the page's own axes), turned back by
// `quarterTurnsBack` clockwise quarter turns, one gray byte per pixel or
// premultiplied 32-bit colour. Plain data: it crosses the worker's socket
// as its bytes.
struct PageRenderRequest {
    double xResolution = 72;
    double yResolution = 72;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool gray = false;
    PageEdges edges = PageEdges::smoothed;
    std::int32_t quarterTurnsBack = 0;

    QRect pixels() const { return {x, y, width, height}; }
    int bytesPerPixel() const { return gray ? 1 : 4; }
    // The bytes of the pixels, packed; 0 for a rectangle of no pixels.
    std::uint64_t pixelBytes() const {
        if (width < 1 || height < 1) {
            return 0;
        }
        return std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(bytesPerPixel());
    }
};

static_assert(std::is_trivially_copyable_v<PageRenderRequest>);

} // namespace platform
