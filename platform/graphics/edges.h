#pragma once
// The classic 3D look: DrawEdge bevels and Frame3D.

#include "graphics/canvas.h"

namespace vcl {

// Edge kinds: an outer and an inner line, each raised or sunken.
constexpr Cardinal BDR_RAISEDOUTER = 0x0001;
constexpr Cardinal BDR_SUNKENOUTER = 0x0002;
constexpr Cardinal BDR_RAISEDINNER = 0x0004;
constexpr Cardinal BDR_SUNKENINNER = 0x0008;
constexpr Cardinal BDR_OUTER = BDR_RAISEDOUTER | BDR_SUNKENOUTER;
constexpr Cardinal BDR_INNER = BDR_RAISEDINNER | BDR_SUNKENINNER;
constexpr Cardinal BDR_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr Cardinal BDR_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr Cardinal EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr Cardinal EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr Cardinal EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr Cardinal EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;

// Which sides, and how.
constexpr Cardinal BF_LEFT = 0x0001;
constexpr Cardinal BF_TOP = 0x0002;
constexpr Cardinal BF_RIGHT = 0x0004;
constexpr Cardinal BF_BOTTOM = 0x0008;
constexpr Cardinal BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr Cardinal BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr Cardinal BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr Cardinal BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr Cardinal BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr Cardinal BF_MIDDLE = 0x0800;  // fill the inside with clBtnFace
constexpr Cardinal BF_SOFT = 0x1000;    // swap the top-left colours of the two lines
constexpr Cardinal BF_ADJUST = 0x2000;  // shrink the rectangle to the inside
constexpr Cardinal BF_FLAT = 0x4000;    // a flat border: clBtnShadow, then clBtnFace
constexpr Cardinal BF_MONO = 0x8000;    // a one-colour border: clWindowFrame, then clWindow

// Draws the edge lines on the sides in `flags` just inside `rect`: each line is one pixel;
// the top and left lines are drawn first, the bottom and right ones over their ends.
// Raised: outer cl3DLight / cl3DDkShadow, inner clBtnHighlight / clBtnShadow (top-left /
// bottom-right); sunken: outer clBtnShadow / clBtnHighlight, inner cl3DDkShadow / cl3DLight.
// With BF_ADJUST the rectangle shrinks by the width drawn on each flagged side. The canvas's
// pen and brush are left alone. Returns false for an edge with no lines.
bool DrawEdge(TCanvas& canvas, TRect& rect, Cardinal edge, Cardinal flags);
inline bool DrawEdge(TCanvas& canvas, TRect&& rect, Cardinal edge, Cardinal flags) {
    return DrawEdge(canvas, rect, edge, flags);
}

// `width` nested frames with topColor on the top and left and bottomColor on the bottom and
// right, drawn with the canvas's pen (left 1 pixel wide, in bottomColor); `rect` shrinks
// by `width` on each side.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, Integer width);

} // namespace vcl
