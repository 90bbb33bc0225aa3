/*
 * Holds a picture in one cairo image surface. Changes of size, of contents, or between alpha and
 * no alpha build a complete new surface and pass it to Replace, which drops the old one, records
 * the format and reports the change. The canvas draws through a context on the current surface, so
 * Replace detaches it and the next use makes a new context. FPixelFormat and the surface's real
 * format must agree about alpha, which each caller of Replace sees to. Loading picks the decoder
 * from the data, while saving to a file picks the encoder from the name.
 */
#include "graphics/bitmap.h"

#include <cairo.h>

#include <algorithm>

#include "graphics/detail/imagecodecs.h"
#include "graphics/detail/raster.h"

namespace vcl {

// The canvas of a bitmap: makes a context on the bitmap's current surface when asked.
class TBitmap::TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}

protected:
    void CreateHandle() override {
        cairo_t* cr = cairo_create(FBitmap.FSurface);
        SetHandle(cr);
        // Drops only the reference cairo_create gave; the context lives on as long as the canvas
        // holds its own.
        cairo_destroy(cr);
    }

private:
    TBitmap& FBitmap;
};

namespace {

bool IsAlphaFormat(TPixelFormat format) { return format == pf32bit; }

cairo_surface_t* NewSurface(TPixelFormat format, Integer width, Integer height) {
    // Cairo answers a negative size with an error surface, so negative sizes become 0. The caller
    // owns the result.
    return cairo_image_surface_create(IsAlphaFormat(format) ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                      std::max(width, 0), std::max(height, 0));
}

// Copies the pixels into a surface of the other format: alpha is dropped (colours kept
// as they are, not composed on anything) or added as opaque.
cairo_surface_t* Convert(cairo_surface_t* src, TPixelFormat format) {
    // Leaves `src` to the caller: SetPixelFormat has Replace drop it, LoadFromStream destroys it
    // itself.
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_t* dst = NewSurface(format, w, h);
    detail::TPixels in(src), out(dst);
    // Cairo requires a flush before pixels are accessed directly and a mark_dirty after they are
    // written.
    cairo_surface_flush(src);
    cairo_surface_flush(dst);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.SetRgb(x, y, in.Rgb(x, y));
    cairo_surface_mark_dirty(dst);
    return dst;
}

TPixelFormat FormatOfBits(int bits) {
    switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: return pf16bit;
    case 32: return pf32bit;
    // Depths not listed, such as 24, become pf24bit.
    default: return pf24bit;
    }
}

std::string LowerExtension(const std::string& fileName) {
    // Searching for the slash as well keeps a dot in a folder name from counting: "a.b/photo" has
    // no extension, "a.b/photo.PNG" gives ".png" with its dot.
    auto dot = fileName.find_last_of("./");
    if (dot == std::string::npos || fileName[dot] != '.') return {};
    std::string ext = fileName.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

} // namespace

TBitmap::TBitmap() : FSurface(NewSurface(pfDevice, 0, 0)) {}

TBitmap::~TBitmap() {
    // The canvas refers to this bitmap and may hold a context on the surface, so it goes first.
    FCanvas.reset();
    cairo_surface_destroy(FSurface);
}

TCanvas* TBitmap::Canvas() {
    if (!FCanvas) {
        FCanvas = std::make_unique<TBitmapCanvas>(*this);
        // Drawing on the canvas reaches the bitmap's own change notification through this handler.
        FCanvas->OnChange = TNotifyEvent(this, &TBitmap::CanvasChanged);
    }
    return FCanvas.get();
}

void TBitmap::CanvasChanged(TObject*) { Changed(); }

void TBitmap::Replace(cairo_surface_t* surface, TPixelFormat format) {
    // The canvas keeps its tools and clip; it reattaches to the new surface on next use.
    if (FCanvas) FCanvas->SetHandle(nullptr);
    // Takes over the caller's reference to `surface`, so callers must not destroy it afterwards.
    cairo_surface_destroy(FSurface);
    FSurface = surface;
    FPixelFormat = format;
    Changed();
}

void TBitmap::SetHandle(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        throw EInvalidGraphicOperation("A bitmap needs an image surface");
    cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) {
        // The extra reference is taken before Replace drops the old one, so passing the bitmap's
        // own Handle works. The pixels are shared, not copied: later drawing shows in the caller's
        // surface too.
        Replace(cairo_surface_reference(surface), format == CAIRO_FORMAT_ARGB32 ? pf32bit : pf24bit);
        return;
    }
    // Other formats (A8, RGB16 ...) are converted by painting.
    cairo_surface_t* copy = NewSurface(pf32bit, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    // A new ARGB32 surface starts fully transparent, so painting over it gives just the source's
    // pixels.
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    Replace(copy, pf32bit);
}

bool TBitmap::HasAlpha() const { return cairo_image_surface_get_format(FSurface) == CAIRO_FORMAT_ARGB32; }

bool TBitmap::Empty() const { return Width() == 0 || Height() == 0; }
Integer TBitmap::Width() const { return cairo_image_surface_get_width(FSurface); }
Integer TBitmap::Height() const { return cairo_image_surface_get_height(FSurface); }
void TBitmap::SetWidth(Integer value) { SetSize(value, Height()); }
void TBitmap::SetHeight(Integer value) { SetSize(Width(), value); }

void TBitmap::SetSize(Integer width, Integer height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // An unchanged size reports no change and leaves the canvas attached.
    if (width == Width() && height == Height()) return;
    cairo_surface_t* surface = NewSurface(FPixelFormat, width, height);
    cairo_t* cr = cairo_create(surface);
    // SOURCE overwrites colour and alpha instead of blending them with what is there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (!IsAlphaFormat(FPixelFormat)) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    cairo_set_source_surface(cr, FSurface, 0, 0);
    // Fills only the old area, as FSurface still has the old size here. Growing 10 x 10 to 20 x 10
    // copies columns 0 to 9 and leaves 10 to 19 white; painting everything with SOURCE would
    // overwrite them with the emptiness beyond the old picture.
    cairo_rectangle(cr, 0, 0, Width(), Height());
    cairo_fill(cr);
    cairo_destroy(cr);
    Replace(surface, FPixelFormat);
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
    if (value == FPixelFormat) return;
    // Only gaining or losing alpha rebuilds the pixels. Going from pf24bit to pf8bit just changes
    // the remembered format and reduces no colours.
    if (IsAlphaFormat(value) != HasAlpha()) Replace(Convert(FSurface, value), value);
    else {
        FPixelFormat = value;
        Changed();
    }
}

TColor TBitmap::TransparentColor() const {
    if (FTransparentMode == tmFixed) return FTransparentColor;
    if (Empty()) return clDefault;
    detail::TPixels px(FSurface);
    cairo_surface_flush(FSurface);
    // Rows count from the top, so the lower-left pixel of a 16 x 16 bitmap is (0, 15).
    return detail::PixelToColor(px.Rgb(0, Height() - 1));
}

void TBitmap::SetTransparentColor(TColor value) {
    FTransparentColor = value;
    // Setting clDefault is the way back to tmAuto.
    FTransparentMode = value == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
    if (value == FTransparentMode) return;
    if (value == tmAuto) SetTransparentColor(clDefault);
    else SetTransparentColor(TransparentColor());
}

void TBitmap::Assign(TPersistent* source) {
    if (!source) {
        Replace(NewSurface(pfDevice, 0, 0), pfDevice);
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(source)) {
        if (b == this) return;
        // Makes a real copy, so later drawing on one bitmap does not show in the other.
        cairo_surface_t* copy = NewSurface(b->FPixelFormat, b->Width(), b->Height());
        cairo_t* cr = cairo_create(copy);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, b->FSurface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        // The settings go first, so that they are in place when Replace reports the change.
        FTransparentColor = b->FTransparentColor;
        FTransparentMode = b->FTransparentMode;
        if (b->Transparent() != Transparent()) SetTransparent(b->Transparent());
        Replace(copy, b->FPixelFormat);
        return;
    }
    inherited::Assign(source);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
    if (Empty()) return;
    TRect all{0, 0, Width(), Height()};
    if (!Transparent()) {
        canvas.DrawSurface(rect, FSurface, all, true);
        return;
    }
    // Only the 24 colour bits are compared, so alpha plays no part in the match.
    const std::uint32_t key = detail::ColorToPixel(ColorToRGB(TransparentColor())) & 0xFFFFFFu;
    cairo_surface_t* masked = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width(), Height());
    detail::TPixels in(FSurface), out(masked);
    cairo_surface_flush(FSurface);
    cairo_surface_flush(masked);
    for (int y = 0; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x) {
            std::uint32_t v = in.At(x, y);
            // The top byte of an RGB24 pixel is unused but is alpha in the masked copy, so it must
            // be set: red 0x00FF0000 becomes 0xFFFF0000. Without this the pixel could vanish.
            if (!in.HasAlpha) v |= 0xFF000000u;
            // Matching pixels become fully transparent wherever they lie, not just around the
            // edge. The bitmap's own surface is not touched.
            out.At(x, y) = in.Rgb(x, y) == key ? 0u : v;
        }
    cairo_surface_mark_dirty(masked);
    canvas.DrawSurface(rect, masked, all, true);
    cairo_surface_destroy(masked);
}

void TBitmap::LoadFromStream(TStream& stream) {
    std::string bytes = detail::ReadImageBytes(stream, "Bitmap");
    auto* d = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // No data means an empty bitmap, not an error, which matches what WriteData stores for one.
    if (bytes.empty()) {
        Replace(NewSurface(pfDevice, 0, 0), pfDevice);
        return;
    }
    detail::TDecodedImage image;
    if (detail::IsBMP(d, bytes.size())) image = detail::DecodeBMP(d, bytes.size());
    else if (detail::IsPNG(d, bytes.size())) image = detail::DecodePNG(d, bytes.size());
    else throw EInvalidGraphic("Bitmap image is not valid: not a BMP or PNG file");
    TPixelFormat format = FormatOfBits(image.BitCount);
    bool alpha = cairo_image_surface_get_format(image.Surface) == CAIRO_FORMAT_ARGB32;
    // Real alpha in the decoded surface overrides the file's bit count. A 32-bit image decoded
    // without alpha is converted to an opaque ARGB32 surface, so that pf32bit stays true of the
    // surface.
    if (alpha) format = pf32bit;
    else if (format == pf32bit) {
        cairo_surface_t* converted = Convert(image.Surface, pf32bit);
        cairo_surface_destroy(image.Surface);
        image.Surface = converted;
    }
    // Comes last, so a decoder that throws leaves the old picture in place.
    Replace(image.Surface, format);
}

void TBitmap::SaveToStream(TStream& stream) {
    if (Empty()) return;
    std::string bytes = detail::EncodeBMP(FSurface, FPixelFormat == pf32bit ? 32 : 24);
    stream.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TBitmap::SaveToPNGStream(TStream& stream) {
    // PNG has no images of zero size, so this raises where SaveToStream writes nothing.
    if (Empty()) throw EInvalidGraphicOperation("Cannot save an empty bitmap as PNG");
    std::string bytes = detail::EncodePNG(FSurface);
    stream.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TBitmap::SaveToFile(const std::string& fileName) {
    if (LowerExtension(fileName) != ".png") {
        inherited::SaveToFile(fileName);
        return;
    }
    TFileStream stream(fileName, fmCreate);
    SaveToPNGStream(stream);
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const std::string& name) {
    TResourceStream stream(instance, name, RT_BITMAP);
    LoadFromStream(stream);
}

void TBitmap::ReadData(TStream& stream) {
    std::uint8_t b[4];
    stream.ReadBuffer(b, 4);
    // Lowest byte first: 36 04 00 00 in hex is 0x436, or 1078. The top byte is made unsigned
    // before the shift because 0x80 or more would overflow an int; such lengths come out negative
    // and are refused below.
    auto size = static_cast<Integer>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
    if (size < 0) throw EInvalidGraphic("Bitmap image is not valid: data size " + std::to_string(size));
    // A separate stream keeps the loader from reading on into whatever follows the picture.
    TMemoryStream data;
    if (size > 0) data.CopyFrom(stream, size);
    // Copying leaves the position at the end, so it is set back for reading.
    data.SetPosition(0);
    LoadFromStream(data);
}

void TBitmap::WriteData(TStream& stream) {
    // The length precedes the data but is known only after encoding, so the picture is written to
    // memory first. An empty bitmap gives four zero bytes and nothing more.
    TMemoryStream data;
    SaveToStream(data);
    auto size = static_cast<std::uint32_t>(data.Size());
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                               static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
    stream.WriteBuffer(b, 4);
    if (size > 0) stream.WriteBuffer(data.Memory(), size);
}

} // namespace vcl
