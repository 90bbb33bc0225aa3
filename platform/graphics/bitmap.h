#pragma once
// TBitmap: a picture in memory with a canvas to draw on, read from and written to BMP
// and PNG files.

#include <memory>
#include <string>

#include "graphics/canvas.h"
#include "graphics/graphic.h"
#include "rtl/resources.h"

namespace vcl {

VCL_ENUM(TPixelFormat, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom)
VCL_ENUM(TTransparentMode, tmAuto, tmFixed)

// The pixels live in a cairo image surface: ARGB32 for pf32bit (with alpha), RGB24 for
// every other format (the format is remembered for what the file said and for saving).
// A new bitmap is empty (0 x 0); growing it keeps the old pixels and fills the new ones
// white (transparent black for pf32bit). Drawing a pf32bit bitmap composes it by its alpha.
class TBitmap : public TGraphic {
    VCL_CLASS(TBitmap, TGraphic)
public:
    TBitmap();
    ~TBitmap() override;

    // Copies another bitmap's pixels and settings; an icon is drawn into a pf32bit
    // bitmap of its size; null empties the bitmap.
    void Assign(TPersistent* source) override;

    // The canvas drawing on the pixels (drawing marks the bitmap changed).
    TCanvas* Canvas();
    // The surface holding the pixels; never null (0 x 0 when empty). After drawing on it
    // directly (not through Canvas), call SetModified(true) so that OnChange fires.
    cairo_surface_t* Handle() const { return FSurface; }
    // Adopts a reference to an image `surface` (the caller keeps its own).
    void SetHandle(cairo_surface_t* surface);

    bool Empty() const override;
    Integer Width() const override;
    Integer Height() const override;
    void SetWidth(Integer value) override;
    void SetHeight(Integer value) override;
    void SetSize(Integer width, Integer height) override;

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    // Switching to or from pf32bit converts the pixels (alpha becomes opaque or is added).
    void SetPixelFormat(TPixelFormat value);

    // With Transparent, pixels of TransparentColor are not drawn. In tmAuto the colour is
    // the lower-left pixel's; setting a colour switches to tmFixed.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor value);
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode value);

    // BMP (1, 4, 8, 16, 24, 32 bits; uncompressed, RLE8, RLE4, bit fields) or PNG, told
    // apart by their contents; anything else raises EInvalidGraphic.
    void LoadFromStream(TStream& stream) override;
    // Writes BMP: 32 bits for pf32bit, else 24.
    void SaveToStream(TStream& stream) override;
    // Writes PNG.
    void SaveToPNGStream(TStream& stream);
    // Files ending in .png are written as PNG, others as BMP.
    void SaveToFile(const std::string& fileName) override;
    // The BITMAP resource `name` of the module; raises EResNotFound "Resource name not found".
    void LoadFromResourceName(HINSTANCE instance, const std::string& name);

    // Form data: the BMP file's length (4 bytes) followed by the file.
    void ReadData(TStream& stream) override;
    void WriteData(TStream& stream) override;

protected:
    void Draw(TCanvas& canvas, const TRect& rect) override;

private:
    class TBitmapCanvas;
    void Replace(cairo_surface_t* surface, TPixelFormat format);
    void CanvasChanged(TObject* sender);
    bool HasAlpha() const;

    cairo_surface_t* FSurface = nullptr;
    TPixelFormat FPixelFormat = pfDevice;
    TColor FTransparentColor = clDefault;
    TTransparentMode FTransparentMode = tmAuto;
    std::unique_ptr<TCanvas> FCanvas;
};

} // namespace vcl
