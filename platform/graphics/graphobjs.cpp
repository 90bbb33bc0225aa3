/*
 * Holds the values of the drawing tools and reports their changes. A setter that sees a new value
 * stores it and calls Changed, which fires OnChange; Assign copies the whole value and notifies
 * once. A font also caches a shared resource, dropped on change and fetched again when Resource or
 * Handle is next called. A brush keeps its pattern as a reference-counted cairo surface, which
 * assigned brushes share. A table translates charset values to names and back.
 */
#include "graphics/graphobjs.h"

#include <cairo.h>

#include "graphics/bitmap.h"
#include "graphics/detail/fontsystem.h"
#include "graphics/gtypes.h"

namespace vcl {

namespace {

struct CharsetIdent {
    TFontCharset Value;
    const char* Name;
};

constexpr CharsetIdent kCharsets[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"},
    {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {MAC_CHARSET, "MAC_CHARSET"},
    {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
    {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
    {JOHAB_CHARSET, "JOHAB_CHARSET"},
    {GB2312_CHARSET, "GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, "GREEK_CHARSET"},
    {TURKISH_CHARSET, "TURKISH_CHARSET"},
    {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, "HEBREW_CHARSET"},
    {ARABIC_CHARSET, "ARABIC_CHARSET"},
    {BALTIC_CHARSET, "BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
    {THAI_CHARSET, "THAI_CHARSET"},
    {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
    {OEM_CHARSET, "OEM_CHARSET"},
};

// Folds only A to Z, so the result does not depend on the locale. The length check comes first
// because the loop indexes both strings by the size of `a`.
bool SameIdent(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace

// The static is built on the first call and shared afterwards, so callers may keep the pointer.
const TTypeInfo* CharsetTypeInfo() {
    static const TTypeInfo info = [] {
        TTypeInfo t;
        t.Kind = TTypeKind::tkInteger;
        t.Name = "TFontCharset";
        t.IntToIdent = [](Int64 value, std::string& ident) {
            for (const auto& c : kCharsets)
                if (c.Value == value) {
                    ident = c.Name;
                    return true;
                }
            // A value without a name, such as 5, reports false and leaves `ident` untouched.
            return false;
        };
        t.IdentToInt = [](std::string_view ident, Int64& value) {
            for (const auto& c : kCharsets)
                if (SameIdent(ident, c.Name)) {
                    value = c.Value;
                    return true;
                }
            return false;
        };
        return t;
    }();
    return &info;
}

void TGraphicsObject::Changed() { OnChange(this); }

// TFont

TFont::TFont() = default;
TFont::~TFont() = default;

void TFont::Changed() {
    // Must come before the notification: a listener that measures or draws at once would otherwise
    // get the resource of the old values.
    FResource.reset();
    inherited::Changed();
}

// PixelsPerInch stays that of the target. Height -11 at 96 dpi is 8 points, so a 600 dpi target
// gets -MulDiv(8, 600, 72) = -67. Positive cell heights are copied unscaled.
void TFont::Assign(TPersistent* source) {
    if (auto* f = dynamic_cast<TFont*>(source)) {
        if (f == this) return;
        FCharset = f->FCharset;
        FColor = f->FColor;
        FHeight = f->FHeight;
        FName = f->FName;
        FPitch = f->FPitch;
        FStyle = f->FStyle;
        // Keep the size in points when the resolutions differ (screen font to printer font).
        if (FPixelsPerInch != f->FPixelsPerInch && f->FHeight < 0) FHeight = -MulDiv(f->Size(), FPixelsPerInch, 72);
        Changed();
        return;
    }
    inherited::Assign(source);
}

void TFont::SetCharset(TFontCharset value) {
    if (value == FCharset) return;
    FCharset = value;
    Changed();
}

void TFont::SetColor(TColor value) {
    if (value == FColor) return;
    FColor = value;
    Changed();
}

void TFont::SetHeight(Integer value) {
    if (value == FHeight) return;
    FHeight = value;
    Changed();
}

void TFont::SetName(const TFontName& value) {
    // An empty name is ignored, so the font keeps the one it has.
    if (value.empty() || value == FName) return;
    FName = value;
    Changed();
}

void TFont::SetPitch(TFontPitch value) {
    if (value == FPitch) return;
    FPitch = value;
    Changed();
}

// Height -11 at 96 dpi gives 8.25, rounded to 8. Rounding means that setting Size to the value
// just read can alter Height.
Integer TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(Integer value) { SetHeight(-MulDiv(value, FPixelsPerInch, 72)); }

void TFont::SetStyle(TFontStyles value) {
    if (value == FStyle) return;
    FStyle = value;
    Changed();
}

const std::shared_ptr<detail::TFontResource>& TFont::Resource() const {
    // Fetched on first use, so several property changes in a row cost one lookup. The member is
    // mutable because this happens in a const method.
    if (!FResource) FResource = detail::FontResourceFor(*this);
    return FResource;
}

PangoFontDescription* TFont::Handle() const { return Resource()->Description; }

// TPen

void TPen::Assign(TPersistent* source) {
    if (auto* p = dynamic_cast<TPen*>(source)) {
        if (p == this) return;
        FColor = p->FColor;
        FMode = p->FMode;
        FStyle = p->FStyle;
        FWidth = p->FWidth;
        Changed();
        return;
    }
    inherited::Assign(source);
}

void TPen::SetColor(TColor value) {
    if (value == FColor) return;
    FColor = value;
    Changed();
}

void TPen::SetMode(TPenMode value) {
    if (value == FMode) return;
    FMode = value;
    Changed();
}

void TPen::SetStyle(TPenStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    Changed();
}

void TPen::SetWidth(Integer value) {
    // Clamped before the comparison, so setting 0 on a 1-pixel pen counts as no change and fires
    // nothing.
    if (value < 1) value = 1;
    if (value == FWidth) return;
    FWidth = value;
    Changed();
}

// TBrush

TBrush::TBrush() = default;

TBrush::~TBrush() { SetPattern(nullptr); }

void TBrush::Assign(TPersistent* source) {
    if (auto* b = dynamic_cast<TBrush*>(source)) {
        if (b == this) return;
        FColor = b->FColor;
        FStyle = b->FStyle;
        FBitmap = b->FBitmap;
        // Both brushes use one surface, each with its own reference, so either can go first.
        // Sharing works because SetBitmap replaces the surface instead of drawing on it.
        SetPattern(b->FPattern ? cairo_surface_reference(b->FPattern) : nullptr);
        Changed();
        return;
    }
    inherited::Assign(source);
}

void TBrush::SetColor(TColor value) {
    // A clear brush goes on even with an equal colour, since it still has to become solid.
    if (value == FColor && FStyle != bsClear) return;
    FColor = value;
    if (FStyle == bsClear) FStyle = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    Changed();
}

// Takes over the caller's reference and releases the previous one; null just releases. Passing the
// current pattern without an extra reference would leave a dangling pointer.
void TBrush::SetPattern(cairo_surface_t* pattern) {
    if (FPattern) cairo_surface_destroy(FPattern);
    FPattern = pattern;
}

void TBrush::SetBitmap(TBitmap* value) {
    // There is no test for an equal pointer, so setting the same bitmap again refreshes the copied
    // pixels.
    FBitmap = value;
    cairo_surface_t* copy = nullptr;
    if (value && !value->Empty()) {
        cairo_surface_t* src = value->Handle();
        copy = cairo_image_surface_create(cairo_image_surface_get_format(src), value->Width(), value->Height());
        cairo_t* cr = cairo_create(copy);
        // SOURCE replaces the destination pixels, alpha included, instead of blending over them,
        // which makes an exact copy.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    // A null or empty bitmap arrives here with no copy, which removes the old pattern.
    SetPattern(copy);
    Changed();
}

} // namespace vcl
