#pragma once

#include <QImage>

#include <cstdint>
#include <type_traits>

namespace platform {

// How the edges of a page's shapes and glyphs are rendered: smoothed
// (antialiased), or sharp, each pixel taking the colour at its centre,
// which is about twice as quick.
enum class PageEdges : std::uint32_t { smoothed, sharp };

// How a page is rendered, whatever part of it: at the resolutions (dots
// per inch along the page's own axes), one gray byte per pixel or
// premultiplied 32-bit colour, with its edges smoothed or sharp. Each
// setting changes the pixels, so a kept rendering is found by the settings
// whole: one added here tells renderings apart at once. Plain data: it
// crosses the worker's socket inside PageRenderRequest.
struct PageRenderSettings {
    double xResolution = 72;
    double yResolution = 72;
    bool gray = false;
    PageEdges edges = PageEdges::smoothed;

    int bytesPerPixel() const { return gray ? 1 : 4; }
    QImage::Format imageFormat() const {
        return gray ? QImage::Format_Grayscale8 : QImage::Format_ARGB32_Premultiplied;
    }
    bool operator==(const PageRenderSettings&) const = default;
};

static_assert(std::is_trivially_copyable_v<PageRenderSettings>);

} // namespace platform
