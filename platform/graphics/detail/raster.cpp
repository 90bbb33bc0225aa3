/*
 * Gives direct access to the 32-bit pixels of a cairo image surface and undoes premultiplied alpha
 * on reading.
 */
#include "graphics/detail/raster.h"

namespace vcl::detail {

TPixels::TPixels(cairo_surface_t* surface) : Surface(surface) {
    // Any early return leaves Data null, so check Valid() before calling At, Rgb or Alpha.
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return;
    cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
    Data = cairo_image_surface_get_data(surface);
    Width = cairo_image_surface_get_width(surface);
    Height = cairo_image_surface_get_height(surface);
    Stride = cairo_image_surface_get_stride(surface);
    HasAlpha = format == CAIRO_FORMAT_ARGB32;
}

std::uint32_t TPixels::Rgb(int x, int y) {
    std::uint32_t v = At(x, y);
    if (!HasAlpha) return v & 0xFFFFFFu;
    std::uint32_t a = v >> 24;
    if (a == 255) return v & 0xFFFFFFu;
    if (a == 0) return 0;
    // Adding a / 2 rounds to nearest: with a = 128, a stored 64 gives (16320 + 64) / 128 = 128.
    auto un = [a](std::uint32_t c) { return (c * 255 + a / 2) / a; };
    return (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF);
}

std::uint8_t TPixels::Alpha(int x, int y) {
    if (!HasAlpha) return 255;
    return static_cast<std::uint8_t>(At(x, y) >> 24);
}

} // namespace vcl::detail
