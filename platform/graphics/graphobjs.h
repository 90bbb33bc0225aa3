#pragma once
// The drawing tools of a canvas: TFont, TPen and TBrush. Each reports changes through
// OnChange; a canvas reads them when it draws.

#include <memory>
#include <string>

#include "graphics/colors.h"
#include "rtl/persistent.h"

typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _cairo_surface cairo_surface_t;

namespace vcl {

class TBitmap;
namespace detail {
struct TFontResource;
}

class TGraphicsObject : public TPersistent {
    VCL_CLASS(TGraphicsObject, TPersistent)
public:
    // Called after every change of the object's value.
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
};

VCL_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSet<TFontStyle>;
VCL_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
using TFontName = std::string;
using TFontCharset = Byte;

constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset MAC_CHARSET = 77;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;
constexpr TFontCharset HANGEUL_CHARSET = 129;
constexpr TFontCharset JOHAB_CHARSET = 130;
constexpr TFontCharset GB2312_CHARSET = 134;
constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
constexpr TFontCharset GREEK_CHARSET = 161;
constexpr TFontCharset TURKISH_CHARSET = 162;
constexpr TFontCharset VIETNAMESE_CHARSET = 163;
constexpr TFontCharset HEBREW_CHARSET = 177;
constexpr TFontCharset ARABIC_CHARSET = 178;
constexpr TFontCharset BALTIC_CHARSET = 186;
constexpr TFontCharset RUSSIAN_CHARSET = 204;
constexpr TFontCharset THAI_CHARSET = 222;
constexpr TFontCharset EASTEUROPE_CHARSET = 238;
constexpr TFontCharset OEM_CHARSET = 255;

// Type information of Charset properties: names such as DEFAULT_CHARSET.
const TTypeInfo* CharsetTypeInfo();

// A font: "MS Sans Serif" 8 pt (Height -11) in clWindowText unless changed. Height < 0 is
// the character (em) height in pixels, Height > 0 the cell height (ascent + descent);
// Size is in points at PixelsPerInch. Text is UTF-8 whatever the Charset says; the Charset
// is kept for the form files.
class TFont : public TGraphicsObject {
    VCL_CLASS(TFont, TGraphicsObject)
public:
    TFont();
    ~TFont() override;

    // Copies name, size, style, colour, pitch and charset from another TFont.
    void Assign(TPersistent* source) override;

    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    Integer Height() const { return FHeight; }
    void SetHeight(Integer value);
    const TFontName& Name() const { return FName; }
    void SetName(const TFontName& value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch value);
    // -MulDiv(Height, 72, PixelsPerInch); negative when Height is a cell height.
    Integer Size() const;
    // Sets Height to -MulDiv(value, PixelsPerInch, 72).
    void SetSize(Integer value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles value);

    // The resolution Size converts at (96 unless a printer canvas says otherwise).
    Integer PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(Integer value) { FPixelsPerInch = value; }

    // The Pango description of this font (owned by the font; valid until it changes).
    PangoFontDescription* Handle() const;

    static void Publish(TPublisher<TFont>& p) {
        p.Property("Charset", &TFont::Charset, &TFont::SetCharset).Type(CharsetTypeInfo()).NoDefault();
        p.Property("Color", &TFont::Color, &TFont::SetColor).Type(ColorTypeInfo()).NoDefault();
        p.Property("Height", &TFont::Height, &TFont::SetHeight).NoDefault();
        p.Property("Name", &TFont::Name, &TFont::SetName);
        p.Property("Pitch", &TFont::Pitch, &TFont::SetPitch).Default(fpDefault);
        p.Property("Size", &TFont::Size, &TFont::SetSize).Stored(false);
        p.Property("Style", &TFont::Style, &TFont::SetStyle).NoDefault();
    }

    // The shared metrics and text measurement cache of this font (internal).
    const std::shared_ptr<detail::TFontResource>& Resource() const;

protected:
    void Changed() override;

private:
    TFontCharset FCharset = DEFAULT_CHARSET;
    TColor FColor = clWindowText;
    Integer FHeight = -11;
    TFontName FName = "MS Sans Serif";
    TFontPitch FPitch = fpDefault;
    TFontStyles FStyle;
    Integer FPixelsPerInch = 96;
    mutable std::shared_ptr<detail::TFontResource> FResource;
};

VCL_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
// The classic binary raster operations of the pen, combining the pen colour with the pixels.
VCL_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
         pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)

// A pen: 1 pixel, solid, black, pmCopy unless changed. Dashed styles apply to 1-pixel pens;
// wider dashed pens draw solid. psInsideFrame keeps wide outlines of shapes inside their
// bounding rectangle.
class TPen : public TGraphicsObject {
    VCL_CLASS(TPen, TGraphicsObject)
public:
    void Assign(TPersistent* source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle value);
    Integer Width() const { return FWidth; }
    // Widths below 1 become 1.
    void SetWidth(Integer value);

    static void Publish(TPublisher<TPen>& p) {
        p.Property("Color", &TPen::Color, &TPen::SetColor).Type(ColorTypeInfo()).Default(clBlack);
        p.Property("Mode", &TPen::Mode, &TPen::SetMode).Default(pmCopy);
        p.Property("Style", &TPen::Style, &TPen::SetStyle).Default(psSolid);
        p.Property("Width", &TPen::Width, &TPen::SetWidth).Default(1);
    }

private:
    TColor FColor = clBlack;
    TPenMode FMode = pmCopy;
    TPenStyle FStyle = psSolid;
    Integer FWidth = 1;
};

VCL_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross)

// A brush: solid white unless changed. Hatched styles draw their lines in Color and leave
// the gaps alone. A Bitmap, when set, is the pattern instead of Color and Style.
class TBrush : public TGraphicsObject {
    VCL_CLASS(TBrush, TGraphicsObject)
public:
    TBrush();
    ~TBrush() override;
    void Assign(TPersistent* source) override;

    TColor Color() const { return FColor; }
    // Setting a colour turns bsClear into bsSolid, as the classic brush does.
    void SetColor(TColor value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle value);
    // The pattern bitmap, not owned. Its pixels are copied when it is set: later drawing on
    // the bitmap does not change the brush, and freeing it leaves the brush working.
    TBitmap* Bitmap() const { return FBitmap; }
    void SetBitmap(TBitmap* value);
    // The copied pattern, or null without a bitmap.
    cairo_surface_t* PatternSurface() const { return FPattern; }

    static void Publish(TPublisher<TBrush>& p) {
        p.Property("Color", &TBrush::Color, &TBrush::SetColor).Type(ColorTypeInfo()).Default(clWhite);
        p.Property("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid);
    }

private:
    void SetPattern(cairo_surface_t* pattern);

    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    TBitmap* FBitmap = nullptr;
    cairo_surface_t* FPattern = nullptr;
};

} // namespace vcl
