/*
 * Draws bevelled borders around the inside of a rectangle. DrawEdge picks a colour pair for the
 * outer and the inner line, draws one ring, shrinks a working copy of the rectangle and draws the
 * next ring inside it. Frame3D draws its nested rings with the canvas's pen instead and works on
 * the caller's rectangle directly.
 */
#include "graphics/edges.h"

namespace vcl {

namespace {

struct TLineColors {
    TColor TopLeft;
    TColor BottomRight;
};

// Draws one ring of lines on the flagged sides of `r`.
void EdgeLine(TCanvas& canvas, const TRect& r, Cardinal flags, TLineColors colors) {
    if (r.IsEmpty()) return;
    if (flags & BF_TOP) canvas.FillSolidRect({r.Left, r.Top, r.Right, r.Top + 1}, colors.TopLeft);
    if (flags & BF_LEFT) canvas.FillSolidRect({r.Left, r.Top, r.Left + 1, r.Bottom}, colors.TopLeft);
    if (flags & BF_BOTTOM) canvas.FillSolidRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, colors.BottomRight);
    if (flags & BF_RIGHT) canvas.FillSolidRect({r.Right - 1, r.Top, r.Right, r.Bottom}, colors.BottomRight);
}

// Moves only the flagged sides, so the next ring runs right up to an open side: {0, 0, 10, 10}
// with BF_TOPLEFT becomes {1, 1, 10, 10}.
void Shrink(TRect& r, Cardinal flags) {
    if (flags & BF_LEFT) ++r.Left;
    if (flags & BF_TOP) ++r.Top;
    if (flags & BF_RIGHT) --r.Right;
    if (flags & BF_BOTTOM) --r.Bottom;
}

} // namespace

bool DrawEdge(TCanvas& canvas, TRect& rect, Cardinal edge, Cardinal flags) {
    const Cardinal outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    TLineColors outerColors{}, innerColors{};
    if (flags & BF_MONO) {
        outerColors = {clWindowFrame, clWindowFrame};
        innerColors = {clWindow, clWindow};
    } else if (flags & BF_FLAT) {
        outerColors = {clBtnShadow, clBtnShadow};
        innerColors = {clBtnFace, clBtnFace};
    } else {
        // Both bits of one line set (raised and sunken) mean the raised colours.
        outerColors = (outer & BDR_RAISEDOUTER) ? TLineColors{cl3DLight, cl3DDkShadow} : TLineColors{clBtnShadow, clBtnHighlight};
        innerColors = (inner & BDR_RAISEDINNER) ? TLineColors{clBtnHighlight, clBtnShadow} : TLineColors{cl3DDkShadow, cl3DLight};
        // For a raised edge this puts clBtnHighlight on the outer top-left line and cl3DLight on
        // the inner one.
        if (flags & BF_SOFT) std::swap(outerColors.TopLeft, innerColors.TopLeft);
    }

    // The caller's rectangle stays untouched unless BF_ADJUST copies this one back.
    TRect r = rect;
    if (outer) {
        EdgeLine(canvas, r, flags, outerColors);
        Shrink(r, flags);
    }
    if (inner) {
        EdgeLine(canvas, r, flags, innerColors);
        Shrink(r, flags);
    }
    if ((flags & BF_MIDDLE) && !r.IsEmpty()) canvas.FillSolidRect(r, (flags & BF_MONO) ? clWindow : clBtnFace);
    if (flags & BF_ADJUST) rect = r;
    return outer || inner;
}

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, Integer width) {
    canvas.Pen()->SetWidth(1);
    // The corners below are pixel positions, so Right and Bottom become inclusive for the loop and
    // are moved back after it. A width of 0 or less leaves the rectangle unchanged.
    --rect.Bottom;
    --rect.Right;
    while (width-- > 0) {
        canvas.Pen()->SetColor(topColor);
        canvas.Polyline({{rect.Left, rect.Bottom}, {rect.Left, rect.Top}, {rect.Right, rect.Top}});
        canvas.Pen()->SetColor(bottomColor);
        canvas.Polyline({{rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left - 1, rect.Bottom}});
        InflateRect(rect, -1, -1);
    }
    ++rect.Bottom;
    ++rect.Right;
}

} // namespace vcl
