/*
 * Builds input files for the graphics tests and turns their results into values that are easy to
 * compare. MakeBmp takes a TBmpLayout and writes the info header, masks and palette first, because
 * the file header in front needs their total size. Picture gives readable letters for opaque test
 * colours, while Argb gives exact numbers including alpha. The functions are inline so that
 * several test files can include them.
 */
#pragma once
// Test helpers: BMP files written byte by byte, pixel pictures of graphics, temp files.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "graphics/bitmap.h"

namespace vcl::test {

// Low byte first: 0x1234 becomes 34 12. Bits above the sixteenth are dropped.
inline void Le16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Le32(std::string& s, std::uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

// MakeBmp writes these values without checking that they agree, so a layout can also describe a
// damaged file. Row order and row padding are up to whoever fills Pixels.
struct TBmpLayout {
    TBmpLayout(int headerSize, std::int32_t width, std::int32_t height, int bits, std::uint32_t compression,
             std::vector<std::uint32_t> palette, std::string pixels, std::vector<std::uint32_t> masks = {})
        : HeaderSize(headerSize), Width(width), Height(height), Bits(bits), Compression(compression),
          Palette(std::move(palette)), Pixels(std::move(pixels)), Masks(std::move(masks)) {}
    int HeaderSize;  // 12, 40, 108 or 124
    std::int32_t Width;
    std::int32_t Height;
    int Bits;
    std::uint32_t Compression;
    std::vector<std::uint32_t> Palette;  // 0x00RRGGBB
    std::string Pixels;                  // the pixel data exactly as stored
    std::vector<std::uint32_t> Masks;    // red, green, blue (, alpha)
};

// A BMP file as the format describes it, independent of the library's encoder.
inline std::string MakeBmp(const TBmpLayout& s) {
    std::string info;
    // This oldest header has 16-bit dimensions and no room for compression or masks, so those
    // fields of the layout are ignored.
    if (s.HeaderSize == 12) {
        Le32(info, 12);
        Le16(info, static_cast<std::uint32_t>(s.Width));
        Le16(info, static_cast<std::uint32_t>(s.Height));
        Le16(info, 1);
        Le16(info, static_cast<std::uint32_t>(s.Bits));
    } else {
        Le32(info, static_cast<std::uint32_t>(s.HeaderSize));
        Le32(info, static_cast<std::uint32_t>(s.Width));
        // A negative height, which marks rows stored from the top down, becomes its two's
        // complement: -2 is written as 0xFFFFFFFE.
        Le32(info, static_cast<std::uint32_t>(s.Height));
        Le16(info, 1);
        Le16(info, static_cast<std::uint32_t>(s.Bits));
        Le32(info, s.Compression);
        Le32(info, static_cast<std::uint32_t>(s.Pixels.size()));
        Le32(info, 2835);
        Le32(info, 2835);
        Le32(info, static_cast<std::uint32_t>(s.Palette.size()));
        Le32(info, 0);
        if (s.HeaderSize > 40) {
            // Longer headers hold the four masks inside themselves. Missing masks are written as
            // zero, and the rest is filled with zeros up to HeaderSize.
            for (size_t i = 0; i < 4; ++i) Le32(info, i < s.Masks.size() ? s.Masks[i] : 0);
            info.resize(static_cast<size_t>(s.HeaderSize), '\0');
        } else {
            // After a 40 byte header the masks are extra data. Three of them move the pixels to 14
            // + 40 + 12 = 66, plus any palette.
            for (std::uint32_t m : s.Masks) Le32(info, m);
        }
    }
    // Colours are stored blue, green, red, with a fourth zero byte except after the 12 byte
    // header.
    for (std::uint32_t c : s.Palette) {
        info += static_cast<char>(c & 0xFF);
        info += static_cast<char>((c >> 8) & 0xFF);
        info += static_cast<char>((c >> 16) & 0xFF);
        if (s.HeaderSize != 12) info += '\0';
    }
    std::string file = "BM";
    Le32(file, static_cast<std::uint32_t>(14 + info.size() + s.Pixels.size()));
    Le32(file, 0);
    Le32(file, static_cast<std::uint32_t>(14 + info.size()));
    return file + info + s.Pixels;
}

// Takes int so that values up to 255 need no cast, and keeps zero bytes, which a plain C string
// would cut off at.
inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// Rows of letters for the pixels of a bitmap: r g b w k for red, lime, blue, white and
// black, '?' for other colours.
inline std::string Picture(TBitmap& bitmap) {
    const std::map<TColor, char> letters = {{clRed, 'r'}, {clLime, 'g'}, {clBlue, 'b'}, {clWhite, 'w'}, {clBlack, 'k'}};
    std::string out;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            auto it = letters.find(bitmap.Canvas()->Pixels(x, y));
            out += it == letters.end() ? '?' : it->second;
        }
        out += '\n';
    }
    return out;
}

// Every pixel of an image surface with its alpha (0xAARRGGBB, unpremultiplied).
inline std::vector<std::uint32_t> Argb(cairo_surface_t* surface) {
    // Cairo may hold back drawing; flushing completes it before the memory is read directly.
    cairo_surface_flush(surface);
    const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    // Rows can be longer than w * 4 bytes, so rows are found by stride. The surface must have
    // 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
            // Without an alpha channel the top byte has no meaning, so the pixel counts as opaque.
            std::uint32_t a = alpha ? v >> 24 : 255;
            // Undoes the premultiplication with rounding: c = 64 at a = 128 gives (16320 + 64) /
            // 128 = 128. Alpha 0 gives 0 and avoids the division.
            auto un = [a](std::uint32_t c) { return a == 0 ? 0 : (c * 255 + a / 2) / a; };
            out.push_back((a << 24) | (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF));
        }
    return out;
}

// A path in the test's temporary folder.
inline std::string TempFile(const std::string& name) {
    // Gives a name only. The file is neither created nor removed here, and equal names give the
    // same path.
    return (std::filesystem::path(::testing::TempDir()) / ("zorva_graphics_" + name)).string();
}

} // namespace vcl::test
