/*
 * Draws a captioned, bevelled container and insets the area its children align in. The bevel and
 * border setters store a value and go through Changed, which lays the children out again and
 * repaints. AdjustClientRect and Paint both work from the bevel and border fields, so a change to
 * the geometry in one has to be matched in the other. The border style works differently: it lives
 * in the window's style bits, which CreateParams sets when the window is made.
 */
#include "ui/stdctrls/panel.h"

#include <algorithm>

#include "graphics/drawtext.h"
#include "ui/controls/publish.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/look.h"

namespace vcl {

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    // The whole set is assigned, not added to, so a flag from the base constructor survives only
    // if it is listed here.
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                  csDoubleClicks, csReplicatable};
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

void TCustomPanel::Changed() {
    Realign();
    Invalidate();
}

// The caption takes no room from the children, so a repaint is enough and no realign is needed.
void TCustomPanel::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
    if (FBevelInner == value) return;
    FBevelInner = value;
    Changed();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
    if (FBevelOuter == value) return;
    FBevelOuter = value;
    Changed();
}

void TCustomPanel::SetBevelWidth(TBevelWidth value) {
    // Clamping comes before the comparison, so setting 0 on a panel whose width is already 1
    // counts as no change.
    value = std::max<TBevelWidth>(1, value);
    if (FBevelWidth == value) return;
    FBevelWidth = value;
    Changed();
}

void TCustomPanel::SetBorderWidth(TBorderWidth value) {
    value = std::max<TBorderWidth>(0, value);
    if (FBorderWidth == value) return;
    FBorderWidth = value;
    Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    // The edge is a window style read in CreateParams, so the window has to be made again before
    // the new value shows.
    RecreateWnd();
    Changed();
}

void TCustomPanel::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    if (FBorderStyle == bsSingle) {
        if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
        else params.Style |= WS_BORDER;
    }
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    InflateRect(rect, -FBorderWidth, -FBorderWidth);
    // A bevel set to bvNone takes no room, whatever FBevelWidth says. With both bevels on, a width
    // of 2 and a border of 4, children are inset by 4 + 2 + 2 = 8 pixels on each side.
    Integer bevel = (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
    InflateRect(rect, -bevel, -bevel);
}

void TCustomPanel::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->FillSolidRect(r, Color());
    if (FBevelOuter != bvNone) theme::DrawBevel(*c, r, FBevelOuter, FBevelWidth);
    InflateRect(r, -FBorderWidth, -FBorderWidth);
    if (FBevelInner != bvNone) theme::DrawBevel(*c, r, FBevelInner, FBevelWidth);
    c->Font()->Assign(Font());
    // A clear brush lets the caption draw over the panel's colour without a background box; the
    // solid style is put back at the end for later drawing.
    c->Brush()->SetStyle(bsClear);
    Cardinal flags = DT_VCENTER | DT_SINGLELINE |
                     (FAlignment == taLeftJustify ? DT_LEFT : FAlignment == taRightJustify ? DT_RIGHT : DT_CENTER);
    if (Enabled()) DrawText(*c, Caption(), r, flags);
    else theme::DrawDisabledText(*c, Caption(), r, flags);
    c->Brush()->SetStyle(bsSolid);
}

void TCustomPanel::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
        // The base class handles the message first, then the repaint is asked for, since Paint
        // draws the caption and picks its enabled or disabled look.
        TCustomControl::Dispatch(m);
        Invalidate();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

// The defaults given here repeat the initial values of the fields in panel.h, so change both
// together.
void TPanel::Publish(TPublisher<TPanel>& p) {
    PublishControlProperties(p, {"Align"});
    p.Property("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment).Default(taCenter);
    PublishControlProperties(p, {"Anchors"});
    p.Property("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner).Default(bvNone);
    p.Property("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter).Default(bvRaised);
    p.Property("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth).Default(1);
    PublishControlProperties(p, {"BiDiMode"});
    p.Property("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth).Default(0);
    p.Property("BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle).Default(bsNone);
    PublishControlProperties(p, {"Caption", "Color", "Ctl3D", "DragCursor", "DragMode", "Enabled"});
    p.Property("FullRepaint", &TCustomPanel::FullRepaint, &TCustomPanel::SetFullRepaint).Default(true);
    PublishControlProperties(p, {"Font", "ParentBiDiMode", "ParentColor", "ParentCtl3D", "ParentFont",
                                 "ParentShowHint", "PopupMenu", "ShowHint", "TabOrder", "TabStop", "Visible",
                                 "OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag",
                                 "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize",
                                 "OnStartDrag"});
}

} // namespace vcl
