#pragma once
// Pixel access to cairo image surfaces and the classic bitwise raster operations.

#include <cstdint>

#include <cairo.h>

namespace vcl::detail {

// The pixels of an ARGB32 or RGB24 image surface; Data is null for other surfaces.
// Call cairo_surface_flush before reading and MarkDirty after writing.
struct TPixels {
    explicit TPixels(cairo_surface_t* surface);
    bool Valid() const { return Data != nullptr; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
    std::uint32_t& At(int x, int y) { return reinterpret_cast<std::uint32_t*>(Data + y * Stride)[x]; }
    // 0x00RRGGBB with premultiplication undone; transparent pixels read as black.
    std::uint32_t Rgb(int x, int y);
    std::uint8_t Alpha(int x, int y);
    // Stores an opaque colour.
    void SetRgb(int x, int y, std::uint32_t rgb) { At(x, y) = 0xFF000000u | (rgb & 0xFFFFFFu); }

    cairo_surface_t* Surface = nullptr;
    unsigned char* Data = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    bool HasAlpha = false;
};

// TColor (0x00BBGGRR) <-> pixel order 0x00RRGGBB.
constexpr std::uint32_t ColorToPixel(std::int32_t c) {
    auto u = static_cast<std::uint32_t>(c);
    return ((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF);
}
constexpr std::int32_t PixelToColor(std::uint32_t p) {
    return static_cast<std::int32_t>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
}

// A ternary raster operation: bit i of `code` is the result for pattern bit (i >> 2),
// source bit ((i >> 1) & 1) and destination bit (i & 1), applied to every bit of the values.
constexpr std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t result = 0;
    for (int i = 0; i < 8; ++i)
        if ((code >> i) & 1) result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return result;
}

} // namespace vcl::detail
