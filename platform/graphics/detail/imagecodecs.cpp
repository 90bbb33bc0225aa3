// BMP, PNG and ICO codecs.
//
// BMP file layout (little endian):
//   OFFSET SIZE MEANING
//   0      2    "BM"
//   2      4    file size
//   6      4    reserved
//   10     4    offset of the pixel data
//   14     4    info header size: 12 (core), 40 (info), 52/56, 108 (v4), 124 (v5)
//   core:  18 width u16, 20 height u16, 22 planes, 24 bits per pixel; palette of 3-byte BGR
//   info:  18 width i32, 22 height i32 (negative: top-down), 26 planes u16, 28 bits u16,
//          30 compression u32 (0 RGB, 1 RLE8, 2 RLE4, 3 bit fields), 34 image size,
//          38/42 pixels per metre, 46 colours used, 50 colours important; from 54 (in
//          headers of 52 bytes and more) red, green, blue and alpha masks; palette of 4-byte
//          BGRx. Rows are padded to 4 bytes and stored bottom-up unless the height is negative.
//
// ICO layout: 0 reserved u16 = 0, 2 type u16 = 1, 4 count u16, then per image 16 bytes:
// width u8 (0 = 256), height u8, colours u8, reserved u8, planes u16, bits u16, size u32,
// offset u32. Each image is a PNG file or a DIB (info header, palette, colour bits, then a
// 1-bit AND mask, with the header's height counting both).

#include "graphics/detail/imagecodecs.h"

#include <algorithm>
#include <vector>

#include "graphics/detail/raster.h"
#include "graphics/graphic.h"

namespace vcl::detail {

namespace {

// Converts between BMP, PNG and ICO bytes and cairo image surfaces, and cuts the bytes of one
// image out of a stream. BMP files and DIB icon images share one path: ReadDibHeader checks the
// header and fills a TDib, then DecodeDibBits turns the stored rows into a surface. PNG data goes
// through cairo's stream functions instead, also when it sits inside an icon. The BMP and ICO
// encoders both start from SurfacePixels and write their rows bottom-up. Malformed input is
// reported as EInvalidGraphic, mostly through the range checks of TReader.
constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
constexpr std::int64_t kMaxSide = 32767;              // cairo's limit
// Bounds the product as well as the sides: 32767 x 32767 passes the side limit but is about 2^30
// pixels. At 2^28 pixels each 4-byte-per-pixel buffer takes 1 GiB.
constexpr std::int64_t kMaxPixels = 1LL << 28;
// 96 dots per inch / 0.0254 m per inch = 3779.5, rounded up.
constexpr std::int32_t kPixelsPerMetre96Dpi = 3780;

// Being noreturn, it can end a switch default or an else branch, and the code after it may rely on
// the check having passed. The text reads like "Bitmap image is not valid: no BM signature".
[[noreturn]] void Invalid(const char* what, const std::string& reason) {
    throw EInvalidGraphic(std::string(what) + " image is not valid: " + reason);
}

// Little-endian reads from a byte range it does not own, so the buffer must outlive the reader.
// Offsets count from the start of that range, and `part` names the piece being read for the error
// message.
class TReader {
public:
    TReader(const std::uint8_t* data, std::size_t size, const char* what) : FData(data), FSize(size), FWhat(what) {}
    std::size_t Size() const { return FSize; }
    // Unchecked access: callers first establish the range with Need or with a bound of their own.
    const std::uint8_t* Data() const { return FData; }
    void Need(std::size_t offset, std::size_t count, const char* part) const {
        // Compares against the remaining bytes instead of adding first, so a huge count cannot
        // wrap around and pass. With 100 bytes, offset 98 and count 4, only 2 bytes remain and the
        // call raises "ends at byte 102 of 100".
        if (offset > FSize || count > FSize - offset)
            Invalid(FWhat, std::string(part) + " ends at byte " + std::to_string(offset + count) + " of " +
                               std::to_string(FSize));
    }
    std::uint8_t U8(std::size_t o, const char* part) const {
        Need(o, 1, part);
        return FData[o];
    }
    std::uint16_t U16(std::size_t o, const char* part) const {
        Need(o, 2, part);
        return static_cast<std::uint16_t>(FData[o] | (FData[o + 1] << 8));
    }
    std::uint32_t U32(std::size_t o, const char* part) const {
        Need(o, 4, part);
        // The bytes are widened to unsigned before shifting, because a byte promoted to int would
        // reach the sign bit at << 24.
        return static_cast<std::uint32_t>(FData[o]) | (static_cast<std::uint32_t>(FData[o + 1]) << 8) |
               (static_cast<std::uint32_t>(FData[o + 2]) << 16) | (static_cast<std::uint32_t>(FData[o + 3]) << 24);
    }
    // Same four bytes seen as signed; the header's height needs this, as a negative value marks a
    // top-down image.
    std::int32_t I32(std::size_t o, const char* part) const { return static_cast<std::int32_t>(U32(o, part)); }
    const char* What() const { return FWhat; }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    const char* FWhat;
};

// Appends the low 16 bits, low byte first; higher bits of `v` are dropped.
void Put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Extracts one colour channel selected by a bit mask and scales it to 0..255. Shift is the
// position of the lowest mask bit and Max the largest value the channel can hold.
struct TMaskChannel {
    std::uint32_t Mask = 0;
    int Shift = 0;
    std::uint32_t Max = 0;
    explicit TMaskChannel(std::uint32_t mask) : Mask(mask) {
        // A zero mask has no set bit for the loop below to stop at. Max stays 0, which makes Get
        // return 0 for a missing channel.
        if (!mask) return;
        while (!((mask >> Shift) & 1)) ++Shift;
        Max = mask >> Shift;
    }
    // For the mask 0x7C00, Shift is 10 and Max is 31, so a stored 31 becomes 255 and a stored 16
    // becomes 16 * 255 / 31 = 131.
    std::uint32_t Get(std::uint32_t v) const { return Max ? ((v & Mask) >> Shift) * 255 / Max : 0; }
};

// The checked header of a BMP or icon image, as ReadDibHeader leaves it for DecodeDibBits. Width
// and Height are positive and within the limits above; the sign of the stored height survives only
// in TopDown.
struct TDib {
    std::int32_t Width = 0;
    std::int32_t Height = 0;  // rows of the colour bitmap
    bool TopDown = false;
    int BitCount = 0;
    std::uint32_t Compression = BI_RGB;
    std::uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    std::vector<std::uint32_t> Palette;     // 0x00RRGGBB
    std::size_t BitsOffset = 0;             // where the colour bits start, from the header
};

// Reads the info header and palette at `at`; `icon` halves the height (colour + mask).
// `bitsAt`, when known, bounds the palette: writers of short palettes rely on it.
TDib ReadDibHeader(const TReader& r, std::size_t at, bool icon, std::size_t bitsAt = 0) {
    // The checks run before the palette is read and before the caller allocates pixels, so nothing
    // is sized from an unchecked field.
    TDib dib;
    std::uint32_t headerSize = r.U32(at, "the info header");
    std::size_t paletteEntry = 4;
    // The core header has unsigned 16-bit sides, so it cannot be top-down. It has no compression
    // field either, and Compression keeps its BI_RGB default.
    if (headerSize == 12) {
        dib.Width = r.U16(at + 4, "the info header");
        dib.Height = r.U16(at + 6, "the info header");
        dib.BitCount = r.U16(at + 10, "the info header");
        paletteEntry = 3;
    } else if (headerSize >= 40) {
        // Covers the full declared length, so `pos` below cannot start past the data.
        r.Need(at, headerSize, "the info header");
        dib.Width = r.I32(at + 4, "the info header");
        dib.Height = r.I32(at + 8, "the info header");
        dib.BitCount = r.U16(at + 14, "the info header");
        dib.Compression = r.U32(at + 16, "the info header");
    } else {
        Invalid(r.What(), "unknown info header size " + std::to_string(headerSize));
    }
    if (dib.Height < 0) {
        dib.TopDown = true;
        // INT32_MIN has no positive counterpart, and negating it would overflow. INT32_MAX stands
        // in for it and is then refused by the size check, even after being halved for an icon.
        dib.Height = dib.Height == INT32_MIN ? INT32_MAX : -dib.Height;
    }
    // Comes after the sign is removed and before the limits are tested, so these apply to the
    // colour rows alone: a 32 x 32 icon stores 64 and continues with 32.
    if (icon) dib.Height /= 2;
    if (dib.Width <= 0 || dib.Height <= 0 || dib.Width > kMaxSide || dib.Height > kMaxSide ||
        static_cast<std::int64_t>(dib.Width) * dib.Height > kMaxPixels)
        Invalid(r.What(), "unsupported size " + std::to_string(dib.Width) + " x " + std::to_string(dib.Height));
    switch (dib.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: Invalid(r.What(), "unsupported bit count " + std::to_string(dib.BitCount));
    }
    const bool fields = dib.Compression == BI_BITFIELDS || dib.Compression == BI_ALPHABITFIELDS;
    // RLE8 and RLE4 are tied to 8 and 4 bits, and bit fields to 16 or 32. DecodeDibBits relies on
    // these pairs and does not test them again.
    if (!(dib.Compression == BI_RGB || (dib.Compression == BI_RLE8 && dib.BitCount == 8) ||
          (dib.Compression == BI_RLE4 && dib.BitCount == 4) || (fields && (dib.BitCount == 16 || dib.BitCount == 32))))
        Invalid(r.What(), "unsupported compression " + std::to_string(dib.Compression) + " with " +
                              std::to_string(dib.BitCount) + " bits per pixel");
    if (dib.TopDown && (dib.Compression == BI_RLE8 || dib.Compression == BI_RLE4))
        Invalid(r.What(), "a compressed image cannot be stored top-down");

    std::size_t pos = at + headerSize;
    // Defaults for images without explicit masks: 5 bits per channel at 16 bits, one byte per
    // channel at 32. Bit fields overwrite them below.
    if (dib.BitCount == 16) {
        dib.Masks[0] = 0x7C00, dib.Masks[1] = 0x03E0, dib.Masks[2] = 0x001F;
    } else if (dib.BitCount == 32) {
        dib.Masks[0] = 0xFF0000, dib.Masks[1] = 0xFF00, dib.Masks[2] = 0xFF, dib.Masks[3] = 0xFF000000;
    }
    if (fields) {
        // Short headers keep the masks after the header, longer ones inside it.
        int count = dib.Compression == BI_ALPHABITFIELDS ? 4 : 3;
        // With a 40-byte header the masks lie between header and palette; longer headers have them
        // at offset 40.
        std::size_t masksAt = headerSize == 40 ? pos : at + 40;
        for (int i = 0; i < count; ++i) dib.Masks[i] = r.U32(masksAt + 4 * static_cast<std::size_t>(i), "the colour masks");
        // With only three masks given, the default alpha mask must not survive: it is taken from
        // headers long enough to hold one, and otherwise cleared, which makes the image opaque.
        if (count == 3) dib.Masks[3] = headerSize >= 56 ? r.U32(at + 52, "the colour masks") : 0;
        // Steps over the 12 or 16 mask bytes so that the palette is read from the right place.
        if (headerSize == 40) pos += 4 * static_cast<std::size_t>(count);
    }
    std::uint32_t colours = headerSize >= 40 ? r.U32(at + 32, "the info header") : 0;
    if (dib.BitCount <= 8) {
        std::uint32_t max = 1u << dib.BitCount;
        // Zero means a full palette, for instance 256 entries at 8 bits. A larger count than the
        // bit depth can address is cut to that maximum.
        if (colours == 0 || colours > max) colours = max;
    } else if (colours > 256) {
        // Images above 8 bits may still carry a palette that has to be skipped to reach the
        // pixels, so its size is limited too.
        Invalid(r.What(), "palette of " + std::to_string(colours) + " colours");
    }
    // Keeps the palette from running into the pixel data. An 8-bit image with a 40-byte header has
    // its palette at 54; if the pixels start at 118, (118 - 54) / 4 = 16 entries are read instead
    // of 256.
    if (bitsAt > pos && (bitsAt - pos) / paletteEntry < colours)
        colours = static_cast<std::uint32_t>((bitsAt - pos) / paletteEntry);
    r.Need(pos, colours * paletteEntry, "the palette");
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::uint8_t* e = r.Data() + pos + i * paletteEntry;
        // Entries are stored blue, green, red; the fourth byte of the longer form is ignored.
        dib.Palette.push_back((static_cast<std::uint32_t>(e[2]) << 16) | (e[1] << 8) | e[0]);
    }
    // Counted from the start of the reader's data, since `pos` began at `at`: a BMP with a 40-byte
    // header and neither masks nor palette gives 14 + 40 = 54.
    dib.BitsOffset = pos + colours * paletteEntry;
    return dib;
}

// Rounds a row up to whole 32-bit units. Five pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes for 15 bytes of colour. The 64-bit width keeps the product from overflowing.
std::size_t RowStride(std::int64_t width, int bits) { return static_cast<std::size_t>((width * bits + 31) / 32 * 4); }

std::uint32_t PaletteColor(const TDib& dib, std::uint32_t index) {
    // An index past the palette draws black, as the classic decoders do.
    return index < dib.Palette.size() ? dib.Palette[index] : 0;
}

// cairo's ARGB32 format holds colours already multiplied by alpha. Adding 127 rounds to the
// nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
std::uint32_t Premultiply(std::uint32_t rgb, std::uint32_t a) {
    if (a == 255) return 0xFF000000u | rgb;
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((rgb >> 16) & 0xFF) << 16) | (mul((rgb >> 8) & 0xFF) << 8) | mul(rgb & 0xFF);
}

// Decodes the colour bits of `dib` found at `bits`; for icons the AND mask follows them.
TDecodedImage DecodeDibBits(const TReader& r, const TDib& dib, std::size_t bits, bool icon) {
    // Pixels are collected top-down in `rgb`, with opacity kept apart in `alpha`. An empty `alpha`
    // means that the image is opaque; this decides both the use of the icon mask and the surface
    // format at the end.
    const int w = dib.Width, h = dib.Height;
    std::vector<std::uint32_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    std::vector<std::uint8_t> alpha;
    // Maps a stored row to a picture row: in a bottom-up image of height 10, row 0 is y = 9.
    auto at = [&](int x, int row) -> std::uint32_t& {
        int y = dib.TopDown ? row : h - 1 - row;
        return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    };
    std::size_t end = bits;

    if (dib.Compression == BI_RLE8 || dib.Compression == BI_RLE4) {
        const bool four = dib.Compression == BI_RLE4;
        int x = 0, row = 0;
        std::size_t p = bits;
        // Pixels outside the picture are dropped, but x still advances. A run does not wrap to the
        // next row; only an end-of-line or delta code changes `row`. Pixels that no code reaches
        // keep the initial 0, black.
        auto plot = [&](std::uint32_t index) {
            if (x < w && row < h) at(x, row) = PaletteColor(dib, index);
            ++x;
        };
        // Files often end without the end-of-bitmap mark: the data simply stops.
        while (p + 1 < r.Size() && row < h) {
            // Each code is a pair of bytes. A nonzero first byte repeats the second; a zero makes
            // the second an escape: 0 ends the line, 1 ends the bitmap, 2 moves the position, and
            // 3 or more announces that many literal pixels.
            std::uint8_t count = r.Data()[p], value = r.Data()[p + 1];
            p += 2;
            if (count > 0) {
                // In RLE4 the two nibbles alternate, high one first: count 3 with value 0x1A plots
                // 1, 10, 1.
                for (int i = 0; i < count; ++i) plot(four ? ((i % 2) ? value & 0x0F : value >> 4) : value);
            } else if (value == 0) {
                x = 0;
                ++row;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                // A delta moves right and on to later stored rows, which is upwards in the
                // picture. The skipped pixels are left as they are.
                x += r.U8(p, "the compressed pixel data");
                row += r.U8(p + 1, "the compressed pixel data");
                p += 2;
            } else {
                // Counts pixels, not bytes: 5 RLE4 pixels take 3 bytes, and `p` then advances by 4
                // because of the padding.
                std::size_t bytes = four ? (value + 1u) / 2 : value;
                r.Need(p, bytes, "the compressed pixel data");
                for (int i = 0; i < value; ++i) {
                    std::uint8_t b = r.Data()[p + static_cast<std::size_t>(four ? i / 2 : i)];
                    plot(four ? ((i % 2) ? b & 0x0F : b >> 4) : b);
                }
                p += (bytes + 1) & ~std::size_t{1};  // absolute runs are padded to 16 bits
            }
        }
    } else {
        const std::size_t stride = RowStride(w, dib.BitCount);
        // One check for all rows; the loops below then index the data without further tests.
        r.Need(bits, stride * static_cast<std::size_t>(h), "the pixel data");
        end = bits + stride * static_cast<std::size_t>(h);
        TMaskChannel red(dib.Masks[0]), green(dib.Masks[1]), blue(dib.Masks[2]), alphaCh(dib.Masks[3]);
        bool anyAlpha = false;
        // Alpha is collected only for 32-bit images with an alpha mask. Otherwise the vector stays
        // empty and the pixel loop skips the alpha step.
        if (dib.BitCount == 32 && dib.Masks[3]) alpha.assign(rgb.size(), 0);
        for (int row = 0; row < h; ++row) {
            const std::uint8_t* line = r.Data() + bits + static_cast<std::size_t>(row) * stride;
            for (int x = 0; x < w; ++x) {
                std::uint32_t c = 0;
                switch (dib.BitCount) {
                // The leftmost pixel is in the highest bit: x = 10 is bit 5 of byte 1. At 4 bits
                // per pixel, even x values use the high nibble.
                case 1: c = PaletteColor(dib, (line[x >> 3] >> (7 - (x & 7))) & 1); break;
                case 4: c = PaletteColor(dib, (line[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F); break;
                case 8: c = PaletteColor(dib, line[x]); break;
                case 24: c = (static_cast<std::uint32_t>(line[3 * x + 2]) << 16) | (line[3 * x + 1] << 8) | line[3 * x]; break;
                default: {
                    // Only 16 and 32 bits get here, as ReadDibHeader refuses other depths. The
                    // whole pixel is assembled first because a mask may cross byte boundaries.
                    std::uint32_t v = dib.BitCount == 16
                                          ? static_cast<std::uint32_t>(line[2 * x] | (line[2 * x + 1] << 8))
                                          : static_cast<std::uint32_t>(line[4 * x]) | (line[4 * x + 1] << 8) |
                                                (line[4 * x + 2] << 16) | (static_cast<std::uint32_t>(line[4 * x + 3]) << 24);
                    c = (red.Get(v) << 16) | (green.Get(v) << 8) | blue.Get(v);
                    if (!alpha.empty()) {
                        auto a = static_cast<std::uint8_t>(alphaCh.Get(v));
                        int y = dib.TopDown ? row : h - 1 - row;
                        alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = a;
                        anyAlpha = anyAlpha || a != 0;
                    }
                }
                }
                at(x, row) = c;
            }
        }
        // 32-bit files that leave the fourth byte zero mean an opaque picture.
        if (!anyAlpha) alpha.clear();
    }

    // The AND mask counts only when the colour data gave no usable alpha; a 32-bit icon with real
    // alpha ignores it. Set bits become transparent and the rest opaque, with rows in the same
    // order as the colour rows.
    if (icon && alpha.empty()) {
        const std::size_t stride = RowStride(w, 1);
        r.Need(end, stride * static_cast<std::size_t>(h), "the icon mask");
        alpha.assign(rgb.size(), 255);
        for (int row = 0; row < h; ++row) {
            const std::uint8_t* line = r.Data() + end + static_cast<std::size_t>(row) * stride;
            int y = dib.TopDown ? row : h - 1 - row;
            for (int x = 0; x < w; ++x)
                if ((line[x >> 3] >> (7 - (x & 7))) & 1)
                    alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = 0;
        }
    }

    TDecodedImage image;
    image.BitCount = dib.BitCount;
    // RGB24 for opaque pictures and ARGB32 as soon as there is alpha, which is why only the latter
    // case premultiplies below.
    image.Surface = cairo_image_surface_create(alpha.empty() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
    TPixels px(image.Surface);
    // cairo requires a flush before its pixel memory is touched directly, and mark_dirty
    // afterwards so that it notices the new contents.
    cairo_surface_flush(image.Surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            px.At(x, y) = alpha.empty() ? 0xFF000000u | rgb[i] : Premultiply(rgb[i], alpha[i]);
        }
    cairo_surface_mark_dirty(image.Surface);
    return image;
}

// Read position for cairo's PNG callback. Pos never exceeds Size, so the subtraction in
// ReadPngBytes cannot wrap.
struct TPngRead {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Pos = 0;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* out, unsigned int length) {
    auto* s = static_cast<TPngRead*>(closure);
    // cairo expects exactly `length` bytes, so a short remainder is an error, not a partial read.
    if (length > s->Size - s->Pos) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(s->Data + s->Pos, length, out);
    s->Pos += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WritePngBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Unpremultiplied 0xAARRGGBB of every pixel, top-down.
std::vector<std::uint32_t> SurfacePixels(cairo_surface_t* surface, int& w, int& h) {
    // TPixels gives direct access to image surfaces only; others are refused before width and
    // height are set. The BMP and ICO encoders need plain colours because those formats store them
    // without premultiplication.
    TPixels px(surface);
    if (!px.Valid()) throw EInvalidGraphic("Only image surfaces can be saved");
    cairo_surface_flush(surface);
    w = px.Width;
    h = px.Height;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                (static_cast<std::uint32_t>(px.Alpha(x, y)) << 24) | px.Rgb(x, y);
    return out;
}

// Writes the 40-byte info header, with no palette. The positive height declares bottom-up rows, so
// callers must write the last row first; an icon passes twice its height to count the mask.
void PutBitmapInfoHeader(std::string& s, int w, int h, int bits, std::uint32_t imageSize) {
    Put32(s, 40);
    Put32(s, static_cast<std::uint32_t>(w));
    Put32(s, static_cast<std::uint32_t>(h));
    Put16(s, 1);
    Put16(s, static_cast<std::uint32_t>(bits));
    Put32(s, BI_RGB);
    Put32(s, imageSize);
    Put32(s, kPixelsPerMetre96Dpi);
    Put32(s, kPixelsPerMetre96Dpi);
    Put32(s, 0);
    Put32(s, 0);
}

} // namespace

bool IsBMP(const std::uint8_t* d, std::size_t n) { return n >= 2 && d[0] == 'B' && d[1] == 'M'; }
bool IsPNG(const std::uint8_t* d, std::size_t n) {
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return n >= 8 && std::equal(sig, sig + 8, d);
}
// Type 2, used by cursor files, is accepted besides type 1. Four bytes are enough for this test;
// the image count is read later with its own check.
bool IsICO(const std::uint8_t* d, std::size_t n) { return n >= 4 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0; }

TDecodedImage DecodeBMP(const std::uint8_t* data, std::size_t size) {
    TReader r(data, size, "Bitmap");
    if (!IsBMP(data, size)) Invalid("Bitmap", "no BM signature");
    std::uint32_t bitsAt = r.U32(10, "the file header");
    // The info header follows the 14-byte file header. A data offset of 0 leaves the palette
    // unbounded.
    TDib dib = ReadDibHeader(r, 14, false, bitsAt);
    // Some writers leave the data offset 0: the bits then follow the palette.
    std::size_t bits = bitsAt ? bitsAt : dib.BitsOffset;
    return DecodeDibBits(r, dib, bits, false);
}

std::string EncodeBMP(cairo_surface_t* surface, int bitCount) {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px = SurfacePixels(surface, w, h);
    // Any depth other than 32 is written as 24 bits, which drops the alpha.
    const int bits = bitCount == 32 ? 32 : 24;
    const std::size_t stride = RowStride(w, bits);
    const auto imageSize = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(h));
    std::string s;
    // 54 bytes is the 14-byte file header plus the 40-byte info header; with no palette, it is
    // also the pixel offset written below.
    s.reserve(54 + imageSize);
    s += "BM";
    Put32(s, 54 + imageSize);
    Put32(s, 0);
    Put32(s, 54);
    PutBitmapInfoHeader(s, w, h, bits, imageSize);
    for (int y = h - 1; y >= 0; --y) {
        std::size_t start = s.size();
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            s += static_cast<char>(v & 0xFF);
            s += static_cast<char>((v >> 8) & 0xFF);
            s += static_cast<char>((v >> 16) & 0xFF);
            if (bits == 32) s += static_cast<char>(v >> 24);
        }
        // Pads to the stride: 5 pixels of 24 bits write 15 bytes and get one zero byte. Rows of 32
        // bits need none.
        s.append(stride - (s.size() - start), '\0');
    }
    return s;
}

TDecodedImage DecodePNG(const std::uint8_t* data, std::size_t size) {
    if (!IsPNG(data, size)) Invalid("PNG", "no PNG signature");
    TPngRead state{data, size};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPngBytes, &state);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // The text is copied before the failed surface is released, and the release comes before
        // Invalid raises, as nothing after it would run.
        std::string reason = cairo_status_to_string(cairo_surface_status(s));
        cairo_surface_destroy(s);
        Invalid("PNG", reason);
    }
    TDecodedImage image;
    cairo_format_t format = cairo_image_surface_get_format(s);
    // Brings any other format cairo may choose, such as an alpha-only one, to ARGB32. The SOURCE
    // operator copies colour and alpha as they are instead of blending them.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        cairo_surface_t* converted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                                cairo_image_surface_get_height(s));
        cairo_t* cr = cairo_create(converted);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        s = converted;
        format = CAIRO_FORMAT_ARGB32;
    }
    image.Surface = s;
    image.BitCount = format == CAIRO_FORMAT_ARGB32 ? 32 : 24;
    return image;
}

std::string EncodePNG(cairo_surface_t* surface) {
    std::string out;
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, WritePngBytes, &out);
    if (status != CAIRO_STATUS_SUCCESS)
        throw EInvalidGraphic(std::string("Cannot write the PNG image: ") + cairo_status_to_string(status));
    return out;
}

TDecodedImage DecodeICO(const std::uint8_t* data, std::size_t size) {
    TReader r(data, size, "Icon");
    if (!IsICO(data, size)) Invalid("Icon", "no icon directory");
    std::uint16_t count = r.U16(4, "the icon directory");
    if (count == 0) Invalid("Icon", "no images in the icon directory");
    // Checks the whole directory at once, which covers the direct reads of width and height in the
    // loop.
    r.Need(6, 16u * count, "the icon directory");
    int best = -1;
    long bestScore = -1;
    for (int i = 0; i < count; ++i) {
        std::size_t e = 6 + 16 * static_cast<std::size_t>(i);
        int w = data[e] ? data[e] : 256, h = data[e + 1] ? data[e + 1] : 256;
        int bits = r.U16(e + 6, "the icon directory");
        // Prefer the classic 32 x 32 size, then the largest; more colours break ties.
        long score = (w == 32 && h == 32 ? 1L << 24 : static_cast<long>(w) * h * 64) + bits;
        // Strictly greater, so the first of equal entries wins, and since scores are never
        // negative the first entry always replaces -1. A 48 x 48 image at 32 bits scores 2304 * 64
        // + 32 = 147488, and 256 x 256 about 4.2 million, both below the 2^24 of a 32 x 32 image.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    std::size_t e = 6 + 16 * static_cast<std::size_t>(best);
    std::uint32_t bytes = r.U32(e + 8, "the icon directory");
    std::uint32_t offset = r.U32(e + 12, "the icon directory");
    r.Need(offset, bytes, "the icon image");
    if (IsPNG(data + offset, bytes)) return DecodePNG(data + offset, bytes);
    // A reader over this one image makes offsets relative to its header and keeps a damaged image
    // from reading into its neighbours.
    TReader sub(data + offset, bytes, "Icon");
    TDib dib = ReadDibHeader(sub, 0, true);
    return DecodeDibBits(sub, dib, dib.BitsOffset, true);
}

std::string EncodeICO(cairo_surface_t* surface) {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px = SurfacePixels(surface, w, h);
    const std::size_t maskStride = RowStride(w, 1);
    // Four bytes per pixel plus the mask: 16 x 16 gives 1024 + 4 * 16 = 1088, as each 16-bit mask
    // row is padded to 4 bytes.
    const auto imageSize = static_cast<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4 +
                                                      maskStride * static_cast<std::size_t>(h));
    std::string s;
    Put16(s, 0);
    Put16(s, 1);
    Put16(s, 1);
    // A side of 256 does not fit the byte and is stored as 0. The info header below carries the
    // real size.
    s += static_cast<char>(w >= 256 ? 0 : w);
    s += static_cast<char>(h >= 256 ? 0 : h);
    s += '\0';
    s += '\0';
    Put16(s, 1);
    Put16(s, 32);
    Put32(s, 40 + imageSize);
    // The single image follows the 6-byte header and its 16-byte directory entry.
    Put32(s, 22);
    PutBitmapInfoHeader(s, w, 2 * h, 32, imageSize);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            s += static_cast<char>(v & 0xFF);
            s += static_cast<char>((v >> 8) & 0xFF);
            s += static_cast<char>((v >> 16) & 0xFF);
            s += static_cast<char>(v >> 24);
        }
    // Only fully transparent pixels are set in the mask; partial alpha lives in the colour data.
    // When every alpha is 0, DecodeDibBits falls back to this mask, and the picture stays
    // transparent. Pixel x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
    for (int y = h - 1; y >= 0; --y) {
        std::string row(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if ((px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] >> 24) == 0)
                row[static_cast<std::size_t>(x >> 3)] = static_cast<char>(row[static_cast<std::size_t>(x >> 3)] | (0x80 >> (x & 7)));
        s += row;
    }
    return s;
}

std::string ReadImageBytes(TStream& stream, const char* what) {
    std::string bytes;
    // Reads in pieces, so that a corrupt length cannot reserve more than the stream holds.
    auto readMore = [&](std::size_t count) {
        constexpr std::size_t kPiece = 1 << 16;
        while (count > 0) {
            std::size_t want = std::min(count, kPiece), old = bytes.size();
            bytes.resize(old + want);
            // A negative result counts as nothing read. A short read trims the buffer to what
            // arrived and returns false, so `bytes` holds only data from the stream.
            Int64 got = std::max<Int64>(stream.Read(bytes.data() + old, static_cast<Int64>(want)), 0);
            bytes.resize(old + static_cast<std::size_t>(got));
            if (static_cast<std::size_t>(got) < want) return false;
            count -= want;
        }
        return true;
    };
    // Eight bytes are enough to tell the formats apart and are exactly the PNG signature. An empty
    // stream gives an empty result instead of an error.
    readMore(8);
    if (bytes.empty()) return bytes;
    auto* d = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (IsBMP(d, bytes.size())) {
        if (!readMore(6)) return bytes;
        // Growing the string may move its buffer, so the pointer is taken again before use.
        d = reinterpret_cast<const std::uint8_t*>(bytes.data());
        std::uint32_t fileSize = TReader(d, bytes.size(), what).U32(2, "the file header");
        // The 14 header bytes are already in. A usable size field stops the read at the end of the
        // image and leaves later data in the stream; otherwise the rest of the stream is taken. A
        // file shorter than it claims is returned as far as it goes.
        if (fileSize > 14) readMore(fileSize - 14);
        else bytes += stream.ReadAll();
        return bytes;
    }
    if (IsPNG(d, bytes.size())) {
        // Chunks: length (big endian), type, data, CRC; the image ends after IEND.
        while (readMore(8)) {
            const auto* c = reinterpret_cast<const std::uint8_t*>(bytes.data() + bytes.size() - 8);
            // Length and type are taken out before the next readMore, which may move the buffer
            // `c` points into. The extra 4 bytes read after the data are the CRC.
            std::uint32_t length = (static_cast<std::uint32_t>(c[0]) << 24) | (c[1] << 16) | (c[2] << 8) | c[3];
            bool last = c[4] == 'I' && c[5] == 'E' && c[6] == 'N' && c[7] == 'D';
            if (!readMore(static_cast<std::size_t>(length) + 4) || last) break;
        }
        return bytes;
    }
    if (IsICO(d, bytes.size())) {
        TReader head(d, bytes.size(), what);
        std::uint16_t count = head.U16(4, "the icon directory");
        // With the 8 bytes already read this goes 2 bytes past the directory, which ends at 6 + 16
        // * count. A directory cut short is reported by the checked reads below.
        readMore(16u * count);
        d = reinterpret_cast<const std::uint8_t*>(bytes.data());
        TReader dir(d, bytes.size(), what);
        std::size_t end = bytes.size();
        for (int i = 0; i < count; ++i) {
            std::size_t e = 6 + 16 * static_cast<std::size_t>(i);
            // Size plus offset is where this image ends. The largest end is kept because the
            // images need not be stored in directory order.
            std::size_t imageEnd = static_cast<std::size_t>(dir.U32(e + 8, "the icon directory")) + dir.U32(e + 12, "the icon directory");
            end = std::max(end, imageEnd);
        }
        if (end > bytes.size()) readMore(end - bytes.size());
        return bytes;
    }
    Invalid(what, "not a BMP, PNG or icon file");
}

} // namespace vcl::detail
