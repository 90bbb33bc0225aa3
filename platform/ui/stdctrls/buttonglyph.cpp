// TButtonGlyph and the standard pictures of TBitBtn's kinds.

#include <algorithm>

#include "graphics/drawtext.h"
#include "rtl/filer.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/look.h"
#include "ui/stdctrls/measure.h"

namespace vcl {

// ---- TGlyphBitmap ----

void TGlyphBitmap::DefineProperties(TFiler& filer) {
    TBitmap::DefineProperties(filer);
    // The two lambdas read and write the bytes; the last argument keeps an empty picture from
    // being written.
    filer.DefineBinaryProperty(
        "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, !Empty());
}

// ---- TButtonGlyph ----

TButtonGlyph::TButtonGlyph() : FGlyph(std::make_unique<TGlyphBitmap>()) {
    // The lambda looks up OnChange at call time, so the owner can set it after construction. It
    // also holds this, so a TButtonGlyph must stay at its address: after a move the bitmap would
    // still call the old object.
    FGlyph->OnChange = [this](TObject* sender) { OnChange(sender); };
}

void TButtonGlyph::SetGlyph(TBitmap* value) {
    if (value) FGlyph->Assign(value);
    else FGlyph->Assign(nullptr);
    // A strip of square pictures tells how many it holds.
    if (value && !value->Empty() && value->Height() > 0 && value->Width() % value->Height() == 0) {
        // 32 x 16 gives 2 images and 16 x 16 gives 1. 80 x 16 would give 5, so the earlier count
        // stays, as it does when the width is no multiple of the height; the caller can then use
        // SetNumGlyphs.
        Integer count = value->Width() / value->Height();
        if (count >= 1 && count <= 4) FNumGlyphs = count;
    }
    // Comes after the count is updated, so a listener that reads NumGlyphs or GlyphSize here gets
    // values that fit the new picture.
    OnChange(nullptr);
}

TSize TButtonGlyph::GlyphSize() const {
    if (FGlyph->Empty()) return {};
    // FNumGlyphs is kept within 1 to 4, so the division is defined. A remainder is dropped: 50
    // pixels with 4 images give cells of 12.
    return {FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
}

// Centres both parts across the layout direction, then resolves the -1 values along it. For a 75 x
// 25 client, an 18 x 18 picture, a 24 x 13 caption, blGlyphLeft, margin -1 and spacing 4, the
// total is 46 and the margin (75 - 46 + 1) / 2 = 15. The picture goes to (15, 4) and the caption
// to (37, 6), both then moved by the client's corner. A client too small for both gives a negative
// margin, so the parts overhang its edges.
void TButtonGlyph::CalcLayout(TCanvas& canvas, const TRect& client, const std::string& caption, TButtonLayout layout,
                              Integer margin, Integer spacing, TPoint& glyphPos, TRect& textRect) const {
    TSize clientSize{client.Width(), client.Height()};
    TSize glyph = GlyphSize();
    TSize text{};
    if (!caption.empty()) {
        TRect r = MeasureDrawText(*canvas.Font(), caption, {0, 0, clientSize.cx, 0}, DT_SINGLELINE);
        text = {r.Width(), r.Height()};
    }
    bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    TPoint textPos;
    if (horizontal) {
        glyphPos.Y = (clientSize.cy - glyph.cy + 1) / 2;
        textPos.Y = (clientSize.cy - text.cy + 1) / 2;
    } else {
        glyphPos.X = (clientSize.cx - glyph.cx + 1) / 2;
        textPos.X = (clientSize.cx - text.cx + 1) / 2;
    }
    // Without a caption or a picture the spacing means nothing.
    if (text.cx == 0 || glyph.cx == 0) spacing = 0;
    // A spacing of -1 has already become 0 if the caption or the picture is absent, so a lone
    // picture takes the second branch and is centred, not set at a third of the room.
    if (margin == -1) {
        if (spacing == -1) {
            // The free room is split in three: before, between and after. With the sizes above,
            // (75 - 42) / 3 = 11 for both margin and spacing.
            TSize total{glyph.cx + text.cx, glyph.cy + text.cy};
            margin = horizontal ? (clientSize.cx - total.cx) / 3 : (clientSize.cy - total.cy) / 3;
            spacing = margin;
        } else {
            TSize total{glyph.cx + spacing + text.cx, glyph.cy + spacing + text.cy};
            margin = horizontal ? (clientSize.cx - total.cx + 1) / 2 : (clientSize.cy - total.cy + 1) / 2;
        }
    } else if (spacing == -1) {
        // The room past the picture, less the caption, is halved, which centres the caption there.
        // With margin 5, 75 - 23 = 52 is left and the spacing is (52 - 24) / 2 = 14.
        TSize total{clientSize.cx - (margin + glyph.cx), clientSize.cy - (margin + glyph.cy)};
        spacing = horizontal ? (total.cx - text.cx) / 2 : (total.cy - text.cy) / 2;
    }
    switch (layout) {
    case blGlyphLeft:
        glyphPos.X = margin;
        textPos.X = glyphPos.X + glyph.cx + spacing;
        break;
    case blGlyphRight:
        glyphPos.X = clientSize.cx - margin - glyph.cx;
        textPos.X = glyphPos.X - spacing - text.cx;
        break;
    case blGlyphTop:
        glyphPos.Y = margin;
        textPos.Y = glyphPos.Y + glyph.cy + spacing;
        break;
    case blGlyphBottom:
        glyphPos.Y = clientSize.cy - margin - glyph.cy;
        textPos.Y = glyphPos.Y - spacing - text.cy;
        break;
    }
    glyphPos = {glyphPos.X + client.Left, glyphPos.Y + client.Top};
    textRect = Bounds(textPos.X + client.Left, textPos.Y + client.Top, text.cx, text.cy);
}

void TButtonGlyph::DrawGlyph(TCanvas& canvas, TPoint pos, TButtonState state) const {
    TSize size = GlyphSize();
    if (size.cx == 0) return;
    int index = 0;
    switch (state) {
    // A strip too short for the state falls back to the up image, except that a missing disabled
    // image gives -1, which asks for embossing below.
    case bsDisabled: index = FNumGlyphs > 1 ? 1 : -1; break;
    case bsDown: index = FNumGlyphs > 2 ? 2 : 0; break;
    case bsExclusive: index = FNumGlyphs > 3 ? 3 : 0; break;
    case bsUp: break;
    }
    // Taken from the strip's lower-left pixel, so it belongs to the first image but applies to the
    // others as well.
    TColor transparent = FGlyph->Canvas()->Pixels(0, FGlyph->Height() - 1);
    TBitmap cell;
    cell.SetSize(size.cx, size.cy);
    // Copies one image out of the strip. Image 3 of a strip with 16-pixel cells starts at x = 48,
    // and -1 is raised to 0 to fetch the up image.
    cell.Canvas()->DrawSurface({0, 0, size.cx, size.cy}, FGlyph->Handle(),
                               Bounds(std::max(index, 0) * size.cx, 0, size.cx, size.cy), false);
    if (index < 0) {
        // No disabled picture of its own: the up picture, embossed.
        theme::DrawDisabledBitmap(canvas, pos.X, pos.Y, cell, transparent);
        return;
    }
    cell.SetTransparentColor(transparent);
    cell.SetTransparent(true);
    canvas.Draw(pos.X, pos.Y, &cell);
}

void TButtonGlyph::Draw(TCanvas& canvas, const TRect& client, TPoint offset, const std::string& caption,
                        TButtonLayout layout, Integer margin, Integer spacing, TButtonState state) const {
    TPoint glyphPos;
    TRect textRect;
    CalcLayout(canvas, client, caption, layout, margin, spacing, glyphPos, textRect);
    DrawGlyph(canvas, {glyphPos.X + offset.X, glyphPos.Y + offset.Y}, state);
    if (caption.empty()) return;
    OffsetRect(textRect, offset.X, offset.Y);
    // The caption is drawn without a background box; the brush goes back to solid afterwards, as
    // later fills on this canvas may rely on it.
    canvas.Brush()->SetStyle(bsClear);
    Cardinal flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (state == bsDisabled) theme::DrawDisabledText(canvas, caption, textRect, flags);
    else DrawText(canvas, caption, textRect, flags);
    canvas.Brush()->SetStyle(bsSolid);
}

// ---- the standard pictures ----

namespace {

constexpr Integer kGlyph = 18;
// The classic glyphs keep their transparent pixels olive.
constexpr TColor kBackground = clOlive;

// Strokes one tick, moved by dx and dy. The pen width returns to 1 but the colour stays, so the
// next shape must set its own.
void Check(TCanvas& c, Integer dx, Integer dy, TColor color) {
    c.Pen()->SetColor(color);
    c.Pen()->SetWidth(3);
    c.Polyline({{3 + dx, 9 + dy}, {7 + dx, 13 + dy}, {15 + dx, 4 + dy}, {15 + dx, 4 + dy}});
    c.Pen()->SetWidth(1);
}

// Paints a picture given as text, one pixel for each '#'. Other characters leave the canvas as it
// was, and rows may differ in length.
void Pixels(TCanvas& c, Integer x0, Integer y0, std::initializer_list<const char*> rows, TColor color) {
    Integer y = y0;
    for (const char* row : rows) {
        for (Integer x = 0; row[x]; ++x)
            if (row[x] == '#') c.FillSolidRect({x0 + x, y, x0 + x + 1, y + 1}, color);
        ++y;
    }
}

// Draws over a kGlyph square already filled with kBackground. Pixels left in that colour become
// transparent, and the lower-left one must be among them because DrawGlyph reads the transparent
// colour there.
void DrawKind(TCanvas& c, TBitBtnKind kind) {
    c.Brush()->SetStyle(bsSolid);
    switch (kind) {
    case bkOK:
    case bkYes:
        Check(c, 1, 1, clBlack);
        Check(c, 0, 0, clGreen);
        break;
    case bkAll:
        Check(c, -2, 1, clGreen);
        Check(c, 2, 1, clLime);
        break;
    case bkCancel:
        // The maroon cross lies one pixel right and down of the red one and is drawn first, so it
        // shows as a shadow.
        c.Pen()->SetColor(clMaroon);
        c.Pen()->SetWidth(3);
        c.MoveTo(5, 5);
        c.LineTo(14, 14);
        c.MoveTo(13, 5);
        c.LineTo(4, 14);
        c.Pen()->SetColor(clRed);
        c.MoveTo(4, 4);
        c.LineTo(13, 13);
        c.MoveTo(12, 4);
        c.LineTo(3, 13);
        c.Pen()->SetWidth(1);
        break;
    case bkHelp:
        Pixels(c, 5, 2,
               {"..#####..", ".##...##.", ".##...##.", "......##.", ".....##..", "....##...", "...##....", "...##....",
                "...##....", ".........", "...##....", "...##...."},
               clNavy);
        break;
    case bkNo:
        c.Pen()->SetColor(clRed);
        c.Pen()->SetWidth(2);
        // Without the clear brush the ellipse would be filled and only its outline is wanted.
        c.Brush()->SetStyle(bsClear);
        c.Ellipse(2, 2, 16, 16);
        c.MoveTo(5, 5);
        c.LineTo(13, 13);
        c.Pen()->SetWidth(1);
        c.Brush()->SetStyle(bsSolid);
        break;
    case bkAbort:
        c.Pen()->SetColor(clMaroon);
        c.Brush()->SetColor(clRed);
        c.Ellipse(2, 2, 16, 16);
        c.Pen()->SetColor(clWhite);
        c.Pen()->SetWidth(2);
        c.MoveTo(6, 6);
        c.LineTo(12, 12);
        c.MoveTo(11, 6);
        c.LineTo(5, 12);
        c.Pen()->SetWidth(1);
        break;
    case bkClose:
        // An open door: the frame, the leaf swung towards the viewer, its knob.
        c.Pen()->SetColor(clBlack);
        c.Brush()->SetColor(clGray);
        c.Rectangle(5, 2, 14, 17);
        c.Brush()->SetColor(clYellow);
        c.Polygon({{5, 2}, {10, 4}, {10, 17}, {5, 16}});
        c.FillSolidRect({8, 10, 9, 11}, clBlack);
        break;
    case bkRetry:
        c.Pen()->SetColor(clGreen);
        c.Pen()->SetWidth(2);
        c.Brush()->SetStyle(bsClear);
        c.Ellipse(3, 3, 15, 15);
        c.Brush()->SetStyle(bsSolid);
        c.Pen()->SetWidth(1);
        // Wipes part of the ring back to the transparent colour, leaving a gap for the arrowhead
        // drawn next.
        c.FillSolidRect({10, 2, 16, 8}, kBackground);
        c.Brush()->SetColor(clGreen);
        c.Pen()->SetColor(clGreen);
        c.Polygon({{9, 1}, {14, 4}, {9, 7}});
        break;
    case bkIgnore:
        c.FillSolidRect({8, 9, 10, 17}, clBlack);
        c.Pen()->SetColor(clGreen);
        c.Pen()->SetWidth(2);
        c.Polyline({{2, 13}, {4, 7}, {9, 4}, {13, 6}, {15, 10}, {15, 10}});
        c.Pen()->SetWidth(1);
        c.Brush()->SetColor(clGreen);
        c.Polygon({{12, 10}, {17, 10}, {15, 14}});
        break;
    case bkCustom: break;
    }
}

} // namespace

std::unique_ptr<TBitmap> MakeKindGlyph(TBitBtnKind kind) {
    auto glyph = std::make_unique<TBitmap>();
    // An empty bitmap, not null, so callers can use the result without a test.
    if (kind == bkCustom) return glyph;
    TBitmap up;
    up.SetSize(kGlyph, kGlyph);
    up.Canvas()->FillSolidRect({0, 0, kGlyph, kGlyph}, kBackground);
    DrawKind(*up.Canvas(), kind);
    // Two cells, up on the left and disabled on the right: 36 x 18, from which
    // TButtonGlyph::SetGlyph derives a count of 2.
    glyph->SetSize(2 * kGlyph, kGlyph);
    TCanvas* c = glyph->Canvas();
    c->FillSolidRect({0, 0, 2 * kGlyph, kGlyph}, kBackground);
    c->Draw(0, 0, &up);
    // The embossed copy leaves the rest of its cell in kBackground, so both cells share one
    // transparent colour.
    theme::DrawDisabledBitmap(*c, kGlyph, 0, up, kBackground);
    return glyph;
}

} // namespace vcl
