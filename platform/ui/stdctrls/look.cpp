/*
 * Paints the classic three-dimensional look of controls: check and radio marks, arrows, scroll bar
 * parts, tabs, frames, progress bars and disabled text and pictures. Free functions take a canvas,
 * a rectangle and state flags and keep nothing between calls, so the caller supplies the full
 * state each time. Shapes are built from edges, solid fills and single pixels, and later fills
 * deliberately cover parts of earlier ones, which makes the drawing order part of the result.
 * DrawArrowButton builds on DrawArrow, and DrawPageFrame opens its top edge to fit the columns
 * that DrawTab paints.
 */
#include "ui/stdctrls/look.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "graphics/drawtext.h"
#include "graphics/edges.h"

namespace vcl::theme {

namespace {

// Right and bottom edges are exclusive, so a rectangle one unit wide and high covers exactly one
// pixel.
void Pixel(TCanvas& c, Integer x, Integer y, TColor color) { c.FillSolidRect({x, y, x + 1, y + 1}, color); }

// The classic check mark, 7 x 7, one row per string.
constexpr const char* kCheckMark[7] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};

} // namespace

// One flat grey shared by the unpressed scroll track and the ground of checked tool buttons.
TColor DitherColor() { return RGB(0xE0, 0xE0, 0xE0); }

// State 0 is unchecked and 2 is the greyed mark; another value draws the normal mark. Only the top
// left corner of the box is used, since the size is fixed by CheckBoxSize.
void DrawCheckBox(TCanvas& c, const TRect& box, int state, bool enabled, bool pressed) {
    TRect r{box.Left, box.Top, box.Left + CheckBoxSize, box.Top + CheckBoxSize};
    // BF_ADJUST shrinks r to the inside of the edge; the fill and the mark's position below depend
    // on that.
    DrawEdge(c, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    bool face = pressed || !enabled || state == 2;
    c.FillSolidRect(r, face ? clBtnFace : clWindow);
    if (state == 0) return;
    TColor mark = !enabled || state == 2 ? clBtnShadow : clWindowText;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (kCheckMark[y][x] == '#') Pixel(c, r.Left + 1 + x, r.Top + 1 + y, mark);
}

void DrawRadioButton(TCanvas& c, const TRect& box, bool checked, bool enabled, bool pressed) {
    // Rings by distance from the centre: the outer one shadow over highlight, the inner
    // one dark shadow over light, as the sunken edge of a check box.
    const double centre = (RadioButtonSize - 1) / 2.0;
    for (Integer y = 0; y < RadioButtonSize; ++y)
        for (Integer x = 0; x < RadioButtonSize; ++x) {
            double dx = x - centre, dy = y - centre;
            double d = std::sqrt(dx * dx + dy * dy);
            // Pixels exactly on the anti-diagonal are split by side: its lower left half counts as
            // upper left, the rest as lower right, so both ring colours meet at the diagonal.
            bool upperLeft = dx + dy < 0 || (dx + dy == 0 && dx < 0);
            TColor color;
            // Pixels outside the circle are left untouched, so the background shows through at the
            // corners.
            if (d > 6.0) continue;
            if (d > 5.0) color = upperLeft ? clBtnShadow : clBtnHighlight;
            else if (d > 4.0) color = upperLeft ? cl3DDkShadow : cl3DLight;
            else color = (pressed || !enabled) ? clBtnFace : clWindow;
            // With the centre on a pixel, 1.9 takes in the diagonal neighbours (distance 1.41) but
            // not pixels two away, giving a 3 x 3 dot.
            if (checked && d <= 1.9) color = enabled ? clWindowText : clBtnShadow;
            Pixel(c, box.Left + x, box.Top + y, color);
        }
}

// The triangle is size rows deep and 2 * size - 1 wide at its base, centred on the rectangle; a
// size of 0 or less draws nothing.
void DrawArrow(TCanvas& c, const TRect& rect, TArrowDirection direction, TColor color, Integer size) {
    Integer cx = rect.Left + rect.Width() / 2, cy = rect.Top + rect.Height() / 2;
    for (Integer i = 0; i < size; ++i) {
        Integer half = size - 1 - i;  // the row nearest the base is the widest
        switch (direction) {
        case TArrowDirection::Down: {
            // For size 4 the rows run from cy - 2 to cy + 1 with widths 7, 5, 3 and 1.
            Integer y = cy - size / 2 + i;
            c.FillSolidRect({cx - half, y, cx + half + 1, y + 1}, color);
            break;
        }
        case TArrowDirection::Up: {
            // The offset runs backwards to put the widest row at the bottom: for size 4, i = 0
            // lands on cy + 1 and the tip on cy - 2.
            Integer y = cy - size / 2 + (size - 1 - i);
            c.FillSolidRect({cx - half, y, cx + half + 1, y + 1}, color);
            break;
        }
        case TArrowDirection::Right: {
            Integer x = cx - size / 2 + i;
            c.FillSolidRect({x, cy - half, x + 1, cy + half + 1}, color);
            break;
        }
        case TArrowDirection::Left: {
            Integer x = cx - size / 2 + (size - 1 - i);
            c.FillSolidRect({x, cy - half, x + 1, cy + half + 1}, color);
            break;
        }
        }
    }
}

void DrawArrowButton(TCanvas& c, const TRect& rect, TArrowDirection direction, bool pressed, bool enabled,
                     Integer arrowSize) {
    if (rect.IsEmpty()) return;
    TRect r = rect;
    if (pressed) {
        c.Brush()->SetColor(clBtnShadow);
        c.FrameRect(r);
        InflateRect(r, -1, -1);
        c.FillSolidRect(r, clBtnFace);
        OffsetRect(r, 1, 1);
    } else {
        DrawEdge(c, r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    }
    // A pressed button's arrow moves one pixel right and down.
    TRect a = pressed ? TRect{rect.Left + 1, rect.Top + 1, rect.Right + 1, rect.Bottom + 1} : rect;
    if (enabled) {
        DrawArrow(c, a, direction, clBtnText, arrowSize);
    } else {
        // The highlight copy goes first, one pixel lower right, so the shadow arrow covers all but
        // its rim and looks engraved.
        DrawArrow(c, {a.Left + 1, a.Top + 1, a.Right + 1, a.Bottom + 1}, direction, clBtnHighlight, arrowSize);
        DrawArrow(c, a, direction, clBtnShadow, arrowSize);
    }
}

void DrawScrollTrack(TCanvas& c, const TRect& rect, bool pressed) {
    if (rect.IsEmpty()) return;
    c.FillSolidRect(rect, pressed ? clBtnShadow : DitherColor());
}

void DrawScrollThumb(TCanvas& c, const TRect& rect) {
    if (rect.IsEmpty()) return;
    TRect r = rect;
    DrawEdge(c, r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

void DrawGroupFrame(TCanvas& c, const TRect& rect, TColor background, const TRect& captionGap) {
    // Two frames one pixel apart make an etched line. The shadow frame is drawn second and wins
    // where they cross; the caption gap is cleared last because it must erase both.
    TRect outer{rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1};
    TRect inner{rect.Left + 1, rect.Top + 1, rect.Right, rect.Bottom};
    c.Brush()->SetColor(clBtnHighlight);
    c.FrameRect(inner);
    c.Brush()->SetColor(clBtnShadow);
    c.FrameRect(outer);
    if (!captionGap.IsEmpty()) c.FillSolidRect(captionGap, background);
}

void DrawTab(TCanvas& c, const TRect& rect) {
    TRect r = rect;
    // The fill reaches r.Bottom and no bottom line is drawn, which leaves the tab open towards its
    // page.
    c.FillSolidRect({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom}, clBtnFace);
    // Left and top in the highlight colour with the corner cut off, right in the shadows.
    c.FillSolidRect({r.Left, r.Top + 2, r.Left + 1, r.Bottom}, clBtnHighlight);
    Pixel(c, r.Left + 1, r.Top + 1, clBtnHighlight);
    c.FillSolidRect({r.Left + 2, r.Top, r.Right - 2, r.Top + 1}, clBtnHighlight);
    c.FillSolidRect({r.Right - 2, r.Top + 1, r.Right - 1, r.Bottom}, clBtnShadow);
    c.FillSolidRect({r.Right - 1, r.Top + 2, r.Right, r.Bottom}, cl3DDkShadow);
    // Overwrites the top pixel of the shadow column just drawn, so it has to come after it.
    Pixel(c, r.Right - 2, r.Top + 1, cl3DDkShadow);
}

// Only the left and right of selectedTab matter. For a tab from 10 to 60, columns 11 to 57 of the
// two-pixel top edge are cleared, keeping the tab's highlight at 10 and its shadows at 58 and 59.
void DrawPageFrame(TCanvas& c, const TRect& rect, const TRect& selectedTab) {
    TRect r = rect;
    DrawEdge(c, r, EDGE_RAISED, BF_RECT);
    if (!selectedTab.IsEmpty())
        c.FillSolidRect({selectedTab.Left + 1, rect.Top, selectedTab.Right - 2, rect.Top + 2}, clBtnFace);
}

void DrawToolButtonFrame(TCanvas& c, const TRect& rect, bool flat, bool hot, bool down, bool checked) {
    TRect r = rect;
    // A checked button loses its grey ground while hot and not held down. The fill comes before
    // the frame, which would otherwise be covered.
    if (checked && !(hot && !down)) c.FillSolidRect(rect, DitherColor());
    if (flat) {
        if (down || checked) DrawEdge(c, r, BDR_SUNKENOUTER, BF_RECT);
        else if (hot) DrawEdge(c, r, BDR_RAISEDINNER, BF_RECT);
        return;
    }
    if (down || checked) DrawEdge(c, r, EDGE_SUNKEN, BF_RECT);
    else DrawEdge(c, r, EDGE_RAISED, BF_RECT);
}

// Bevel 1 is sunken and 2 raised; other values draw nothing.
void DrawStatusPanelFrame(TCanvas& c, const TRect& rect, int bevel) {
    TRect r = rect;
    if (bevel == 1) DrawEdge(c, r, BDR_SUNKENOUTER, BF_RECT);
    else if (bevel == 2) DrawEdge(c, r, BDR_RAISEDINNER, BF_RECT);
}

void DrawSizeGrip(TCanvas& c, const TRect& rect) {
    // Three groups of anti-diagonal lines in the corner's 12 x 12 pixels: one highlight
    // line and two shadow lines each. The line at offset o runs from (right - o, bottom - 1)
    // to (right - 1, bottom - o).
    auto line = [&](Integer o, TColor color) {
        for (Integer i = 0; i < o; ++i) Pixel(c, rect.Right - o + i, rect.Bottom - 1 - i, color);
    };
    // Each group uses offsets o, o - 1 and o - 2, so 9, 5 and 1 stay unpainted and separate the
    // groups.
    for (Integer o : {12, 8, 4}) {
        line(o, clBtnHighlight);
        line(o - 1, clBtnShadow);
        line(o - 2, clBtnShadow);
    }
}

void DrawProgressBar(TCanvas& c, const TRect& rect, double fraction, bool smooth, bool vertical) {
    TRect r = rect;
    DrawEdge(c, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    c.FillSolidRect(r, clBtnFace);
    InflateRect(r, -1, -1);
    if (r.IsEmpty()) return;
    // Keeps the filled length between 0 and the bar's length for out-of-range fractions.
    fraction = std::clamp(fraction, 0.0, 1.0);
    Integer length = vertical ? r.Height() : r.Width();
    Integer filled = static_cast<Integer>(std::lround(fraction * length));
    if (smooth) {
        if (vertical) c.FillSolidRect({r.Left, r.Bottom - filled, r.Right, r.Bottom}, clHighlight);
        else c.FillSolidRect({r.Left, r.Top, r.Left + filled, r.Bottom}, clHighlight);
        return;
    }
    // Blocks two thirds of the bar's thickness long with two-pixel gaps; a block shows
    // as soon as any of it is reached.
    Integer thickness = vertical ? r.Width() : r.Height();
    Integer block = std::max<Integer>(2, thickness * 2 / 3);
    // With thickness 12, blocks are 8 long and start every 10 pixels; 25 filled pixels show blocks
    // at 0, 10 and 20, the last reaching 28. The end is cut at the bar's length.
    for (Integer start = 0; start < filled; start += block + 2) {
        Integer end = std::min(start + block, length);
        if (vertical) c.FillSolidRect({r.Left, r.Bottom - end, r.Right, r.Bottom - start}, clHighlight);
        else c.FillSolidRect({r.Left + start, r.Top, r.Left + end, r.Bottom}, clHighlight);
    }
}

void DrawDisabledText(TCanvas& c, std::string_view text, const TRect& rect, Cardinal flags) {
    TBrushStyle saved = c.Brush()->Style();
    TColor color = c.Font()->Color();
    // A clear brush keeps the second text from painting a background over the highlight copy.
    c.Brush()->SetStyle(bsClear);
    TRect r = rect;
    OffsetRect(r, 1, 1);
    c.Font()->SetColor(clBtnHighlight);
    DrawText(c, text, r, flags);
    // Starts again from the unshifted rectangle for the shadow copy.
    r = rect;
    c.Font()->SetColor(clBtnShadow);
    DrawText(c, text, r, flags);
    c.Font()->SetColor(color);
    c.Brush()->SetStyle(saved);
}

// Reduces the picture to a silhouette, drawn in highlight one pixel lower right and then in
// shadow, so it touches one column and one row beyond the picture's size.
void DrawDisabledBitmap(TCanvas& c, Integer x, Integer y, TBitmap& picture, TColor transparent) {
    cairo_surface_t* s = picture.Handle();
    if (!s || picture.Empty()) return;
    // Cairo requires a flush of pending drawing before the pixel memory is read directly.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    Integer w = picture.Width(), h = picture.Height();
    // ColorToRGB turns a system colour into plain RGB, so it can equal the values built from
    // pixels; clNone switches the key off.
    TColor key = transparent == clNone ? clNone : ColorToRGB(transparent);
    // Tells whether a pixel belongs to the shape: inside the picture, at least half opaque when
    // there is alpha, not the key colour, and with weighted brightness below 0xC0. Grey 0x80
    // counts, while grey 0xC0 itself does not.
    auto dark = [&](Integer px, Integer py) {
        if (px < 0 || py < 0 || px >= w || py >= h) return false;
        std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(data + py * stride + px * 4);
        if (alpha && (v >> 24) < 0x80) return false;
        std::uint8_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        if (key != clNone && RGB(r, g, b) == key) return false;
        // Pixels darker than the light greys make the shape.
        return (r * 30 + g * 59 + b * 11) / 100 < 0xC0;
    };
    for (Integer py = 0; py < h; ++py)
        for (Integer px = 0; px < w; ++px)
            if (dark(px, py)) Pixel(c, x + px + 1, y + py + 1, clBtnHighlight);
    for (Integer py = 0; py < h; ++py)
        for (Integer px = 0; px < w; ++px)
            if (dark(px, py)) Pixel(c, x + px, y + py, clBtnShadow);
}

} // namespace vcl::theme
