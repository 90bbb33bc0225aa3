/*
 * Paints window frames, captions, scroll bars, bevels and button faces in the classic raised and
 * sunken look, using system colours almost throughout. DrawWindowFrame is the main path: it works
 * from the outer edge inwards, shrinking one rectangle as border, caption and inner edge are
 * drawn, and calls the caption and scroll bar routines on the way. Several helpers take their
 * rectangle by reference and hand back what is left inside for the caller to fill. No state is
 * kept between calls except what stays set on the canvas, such as the brush colour.
 */
#include "ui/theme.h"

#include <algorithm>

#include "graphics/drawtext.h"
#include "ui/core/messages.h"
#include "ui/core/metrics.h"
#include "ui/core/windows.h"

namespace vcl::theme {

namespace {

// The glyphs of the caption buttons, drawn in `color` inside `r` offset by (dx, dy).
void Glyph(TCanvas& c, const TRect& r, LRESULT kind, bool restore, TColor color, Integer dx, Integer dy) {
    // All the shapes except the question mark are placed relative to this centre, so they keep
    // their size whatever the size of the button.
    Integer cx = r.Left + r.Width() / 2 + dx, cy = r.Top + r.Height() / 2 + dy;
    switch (kind) {
    case HTCLOSE: {
        // Two crossing strokes two pixels wide, 8 x 7.
        for (Integer i = 0; i < 7; ++i) {
            // One stroke runs from the left and the other from the right; they cross at i = 3,
            // where x and x2 are both cx - 1.
            Integer x = cx - 4 + i, y = cy - 4 + i;
            c.FillSolidRect({x, y, x + 2, y + 1}, color);
            Integer x2 = cx + 2 - i;
            c.FillSolidRect({x2, y, x2 + 2, y + 1}, color);
        }
        break;
    }
    case HTMINBUTTON: c.FillSolidRect({cx - 4, cy + 2, cx + 2, cy + 4}, color); break;
    case HTMAXBUTTON:
        if (restore) {
            // The rear window of the restore picture gets just its top and right edges, so none of
            // its lines touches the front window.
            TRect back{cx - 2, cy - 5, cx + 4, cy + 0};
            c.FillSolidRect({back.Left, back.Top, back.Right, back.Top + 2}, color);
            c.FillSolidRect({back.Right - 1, back.Top, back.Right, back.Bottom}, color);
            TRect front{cx - 4, cy - 2, cx + 2, cy + 3};
            c.FillSolidRect({front.Left, front.Top, front.Right, front.Top + 2}, color);
            c.FillSolidRect({front.Left, front.Top, front.Left + 1, front.Bottom}, color);
            c.FillSolidRect({front.Right - 1, front.Top, front.Right, front.Bottom}, color);
            c.FillSolidRect({front.Left, front.Bottom - 1, front.Right, front.Bottom}, color);
        } else {
            // A 9 x 9 outline whose top edge is two pixels thick, like a small window with a title
            // bar.
            TRect box{cx - 5, cy - 5, cx + 4, cy + 4};
            c.FillSolidRect({box.Left, box.Top, box.Right, box.Top + 2}, color);
            c.FillSolidRect({box.Left, box.Top, box.Left + 1, box.Bottom}, color);
            c.FillSolidRect({box.Right - 1, box.Top, box.Right, box.Bottom}, color);
            c.FillSolidRect({box.Left, box.Bottom - 1, box.Right, box.Bottom}, color);
        }
        break;
    case HTHELP: {
        TFont saved;
        // The canvas font is shared with the caller, so it is copied here and put back after the
        // question mark is drawn.
        saved.Assign(c.Font());
        c.Font()->SetName("MS Sans Serif");
        c.Font()->SetStyle(TFontStyles{fsBold});
        c.Font()->SetHeight(-11);
        c.Font()->SetColor(color);
        c.Brush()->SetStyle(bsClear);
        TRect t{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
        DrawText(c, "?", t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        c.Font()->Assign(&saved);
        break;
    }
    default: break;
    }
}

} // namespace

TColor FaceColor() { return clBtnFace; }
TColor CaptionColor(bool active) { return active ? clActiveCaption : clInactiveCaption; }
TColor CaptionTextColor(bool active) { return active ? clCaptionText : clInactiveCaptionText; }

void DrawCaptionButton(TCanvas& c, const TRect& rect, LRESULT kind, bool pressed, bool enabled, bool restore) {
    TRect r = rect;
    // BF_ADJUST shrinks r, which is why a copy is passed; the glyph below is centred on the full
    // rectangle.
    DrawEdge(c, r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    Integer shift = pressed ? 1 : 0;
    if (enabled) {
        Glyph(c, rect, kind, restore, clBtnText, shift, shift);
    } else {
        // Disabled glyphs are embossed: a highlight copy below and to the right.
        Glyph(c, rect, kind, restore, clBtnHighlight, 1, 1);
        // Drawn second so that it covers the highlight copy where the two overlap. The pressed
        // shift does not apply to disabled glyphs.
        Glyph(c, rect, kind, restore, clBtnShadow, 0, 0);
    }
}

void DrawCaptionBar(TCanvas& c, const TRect& bar, const std::string& text, bool active, bool small, HICON icon) {
    c.FillSolidRect(bar, CaptionColor(active));
    TRect textRect = bar;
    textRect.Left += 2;
    // Small captions leave the icon out even when one is given. With an icon the text starts 20
    // pixels from the left of the bar: a gap of 2, the picture's 16 and another 2.
    if (icon && !small) {
        TIcon picture;
        picture.SetHandle(icon);
        Integer size = 16;
        Integer top = bar.Top + (bar.Height() - size) / 2;
        c.StretchDraw({bar.Left + 2, top, bar.Left + 2 + size, top + size}, &picture);
        textRect.Left = bar.Left + 2 + size + 2;
    }
    TFont saved;
    saved.Assign(c.Font());
    c.Font()->SetName("MS Sans Serif");
    // A negative height asks for the height of the characters themselves, without the internal
    // leading.
    c.Font()->SetHeight(small ? -9 : -11);
    c.Font()->SetStyle(TFontStyles{fsBold});
    c.Font()->SetColor(CaptionTextColor(active));
    // A clear brush lets the text go onto the caption colour without a background box of its own;
    // the brush is made solid again at the end.
    c.Brush()->SetStyle(bsClear);
    DrawText(c, text, textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    c.Font()->Assign(&saved);
    c.Brush()->SetStyle(bsSolid);
}

// Works in window coordinates, with the top left corner of the frame at 0, 0. Child windows get no
// caption here and at most a one pixel border, while the inner edge and the scroll bars apply to
// both kinds. The order matters, because r always holds what is left inside the parts already
// drawn.
void DrawWindowFrame(TCanvas& c, const TFramePaintInfo& info) {
    TRect r{0, 0, info.Size.cx, info.Size.cy};
    bool child = (info.Style & WS_CHILD) != 0;
    if (!child) {
        Integer border = BorderWidth(info.Style, info.ExStyle);
        if (border >= 2) {
            DrawEdge(c, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
            // The raised edge has used two pixels, so the loop starts at 2 and adds one ring for
            // each remaining pixel. A border of 4 gets two rings, at i = 2 and i = 3.
            for (Integer i = 2; i < border; ++i) {
                c.Brush()->SetColor(info.Active ? clActiveBorder : clInactiveBorder);
                c.FrameRect(r);
                InflateRect(r, -1, -1);
            }
        } else if (border == 1) {
            c.Brush()->SetColor(clWindowFrame);
            c.FrameRect(r);
            InflateRect(r, -1, -1);
        }
        Integer caption = CaptionHeight(info.Style, info.ExStyle);
        if (caption > 0) {
            TCaptionLayout layout = GetCaptionLayout(info.Style, info.ExStyle, info.Size);
            // The line between the caption and the client area.
            c.FillSolidRect({r.Left, layout.Caption.Bottom, r.Right, r.Top + caption}, FaceColor());
            bool small = (info.ExStyle & WS_EX_TOOLWINDOW) != 0;
            // Fills the full width first, since DrawCaptionBar below ends at the text's right edge
            // and would leave the strip behind the buttons unpainted.
            c.FillSolidRect(layout.Caption, CaptionColor(info.Active));
            // The icon and the title stop where the buttons begin.
            DrawCaptionBar(c, {layout.Caption.Left, layout.Caption.Top, layout.Text.Right, layout.Caption.Bottom},
                           info.Caption, info.Active, small, layout.Icon.IsEmpty() ? nullptr : info.Icon);
            // An empty rectangle from the layout means that the button is not there. A window with
            // WS_MAXIMIZE set shows the restore picture on its maximize button.
            auto button = [&](const TRect& rect, LRESULT kind, bool enabled) {
                if (!rect.IsEmpty())
                    DrawCaptionButton(c, rect, kind, info.PressedButton == kind, enabled,
                                      kind == HTMAXBUTTON && (info.Style & WS_MAXIMIZE));
            };
            // The button is drawn disabled when the layout gives it room but the window lacks the
            // style for it.
            button(layout.Minimize, HTMINBUTTON, (info.Style & WS_MINIMIZEBOX) != 0);
            button(layout.Maximize, HTMAXBUTTON, (info.Style & WS_MAXIMIZEBOX) != 0);
            button(layout.Help, HTHELP, true);
            button(layout.Close, HTCLOSE, true);
            // The inner edge drawn further down must start below the caption.
            r.Top += caption;
        }
    } else {
        if (info.Style & WS_BORDER) {
            c.Brush()->SetColor(clWindowFrame);
            c.FrameRect(r);
            InflateRect(r, -1, -1);
        }
    }
    // The client edge wins when both styles are set.
    if (info.ExStyle & WS_EX_CLIENTEDGE) DrawEdge(c, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    else if (info.ExStyle & WS_EX_STATICEDGE) DrawEdge(c, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    // Scroll bar areas between the edges and the client area.
    if (info.Style & WS_VSCROLL)
        DrawScrollBar(c, {info.Client.Right, info.Client.Top, info.Client.Right + 16, info.Client.Bottom}, true);
    // The bar lies outside the client rectangle, in the 16 pixels directly below it.
    if (info.Style & WS_HSCROLL)
        DrawScrollBar(c, {info.Client.Left, info.Client.Bottom, info.Client.Right, info.Client.Bottom + 16}, false);
    // With both bars present, neither covers the square where they would meet, so it is filled
    // with the face colour.
    if ((info.Style & WS_VSCROLL) && (info.Style & WS_HSCROLL))
        c.FillSolidRect({info.Client.Right, info.Client.Bottom, info.Client.Right + 16, info.Client.Bottom + 16},
                        FaceColor());
}

// Draws the track and the two arrow buttons, but no thumb.
void DrawScrollBar(TCanvas& c, const TRect& rect, bool vertical) {
    if (rect.IsEmpty()) return;
    // The track is the classic dither of face and highlight, shown here as its average.
    c.FillSolidRect(rect, RGB(0xE0, 0xE0, 0xE0));
    // Half the length is the limit, so the arrows of a short bar never overlap: a vertical bar 20
    // high gets two of 10.
    Integer size = vertical ? std::min<Integer>(16, rect.Height() / 2) : std::min<Integer>(16, rect.Width() / 2);
    TRect first = vertical ? TRect{rect.Left, rect.Top, rect.Right, rect.Top + size}
                           : TRect{rect.Left, rect.Top, rect.Left + size, rect.Bottom};
    TRect last = vertical ? TRect{rect.Left, rect.Bottom - size, rect.Right, rect.Bottom}
                          : TRect{rect.Right - size, rect.Top, rect.Right, rect.Bottom};
    for (int i = 0; i < 2; ++i) {
        TRect b = i == 0 ? first : last;
        TRect inner = b;
        DrawEdge(c, inner, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
        Integer cx = b.Left + b.Width() / 2, cy = b.Top + b.Height() / 2;
        // A small solid triangle pointing away from the track's middle.
        for (Integer k = 0; k < 4; ++k) {
            if (vertical) {
                // Row k is 2k + 1 pixels wide, so the four rows measure 1, 3, 5 and 7. The first
                // arrow grows downwards from a tip at cy - 2, the last one upwards from a tip at
                // cy + 1. The horizontal case does the same with columns.
                Integer y = i == 0 ? cy - 2 + k : cy + 1 - k;
                c.FillSolidRect({cx - k, y, cx + k + 1, y + 1}, clBtnText);
            } else {
                Integer x = i == 0 ? cx - 2 + k : cx + 1 - k;
                c.FillSolidRect({x, cy - k, x + 1, cy + k + 1}, clBtnText);
            }
        }
    }
}

// On return rect is the area inside the bevel; it is unchanged for bvNone or a width of zero or
// less.
void DrawBevel(TCanvas& c, TRect& rect, TBevelCut cut, Integer width) {
    if (cut == bvNone || width <= 0) return;
    TColor top = clBtnHighlight, bottom = clBtnShadow;
    if (cut == bvLowered) std::swap(top, bottom);
    // Both sides take the face colour, so the bevel uses up its room but does not show on a face
    // coloured background.
    if (cut == bvSpace) top = bottom = FaceColor();
    Frame3D(c, rect, top, bottom, width);
}

void DrawClientEdge(TCanvas& c, TRect& rect) { DrawEdge(c, rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST); }

// On return rect is where the caller draws the content. The outline of a default or focused button
// costs one pixel on each side. For a pressed default button of 0, 0, 75, 25 the outline leaves 1,
// 1, 74, 24 and the shadow frame 2, 2, 73, 23; the shift then gives 3, 3, 74, 24.
void DrawButtonFace(TCanvas& c, TRect& rect, const TButtonFaceState& state) {
    TRect r = rect;
    if (state.Default || state.Focused) {
        c.Brush()->SetColor(clWindowFrame);
        c.FrameRect(r);
        InflateRect(r, -1, -1);
    }
    if (state.Pressed) {
        c.Brush()->SetColor(clBtnShadow);
        c.FrameRect(r);
        InflateRect(r, -1, -1);
        c.FillSolidRect(r, FaceColor());
        // Done after the fill, so the face stays in place and only the content moves down and to
        // the right.
        OffsetRect(r, 1, 1);
    } else {
        DrawEdge(c, r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    }
    rect = r;
}

void DrawFocusRect(TCanvas& c, const TRect& rect) { c.DrawFocusRect(rect); }

void DrawHintFrame(TCanvas& c, const TRect& rect) {
    c.Brush()->SetColor(clWindowFrame);
    c.FrameRect(rect);
}

} // namespace vcl::theme
