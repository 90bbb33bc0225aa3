#pragma once
// Image file codecs over byte buffers: BMP (and the DIBs inside icons), PNG through
// cairo, ICO. Decoders check every offset and length and raise EInvalidGraphic with the
// reason; they return new surfaces the caller owns.

#include <cstddef>
#include <cstdint>
#include <string>

#include <cairo.h>

namespace vcl {
class TStream;
}

namespace vcl::detail {

struct TDecodedImage {
    cairo_surface_t* Surface = nullptr;  // ARGB32 when the image has alpha, else RGB24
    int BitCount = 24;                   // bits per pixel in the file
};

bool IsBMP(const std::uint8_t* data, std::size_t size);
bool IsPNG(const std::uint8_t* data, std::size_t size);
bool IsICO(const std::uint8_t* data, std::size_t size);

// A whole .bmp file.
TDecodedImage DecodeBMP(const std::uint8_t* data, std::size_t size);
// A .bmp file of `surface` with 24 or 32 bits per pixel (32 keeps the alpha channel).
std::string EncodeBMP(cairo_surface_t* surface, int bitCount);

TDecodedImage DecodePNG(const std::uint8_t* data, std::size_t size);
std::string EncodePNG(cairo_surface_t* surface);

// The entry of an .ico file closest to 32 x 32, with the most colours.
TDecodedImage DecodeICO(const std::uint8_t* data, std::size_t size);
// An .ico file with one 32-bit image of `surface` and its mask.
std::string EncodeICO(cairo_surface_t* surface);

// Reads exactly one BMP, PNG or ICO image from the stream's position (leaving the stream
// after it) and returns its bytes: empty at the end of the stream; raises EInvalidGraphic
// "<what> image is not valid: ..." for anything else.
std::string ReadImageBytes(TStream& stream, const char* what);

} // namespace vcl::detail
