/*
 * Scrolls a container by moving its children rather than by shifting what is drawn. Two
 * TControlScrollBar objects hold range and position, and FBars shows them on the window frame.
 * Scroll messages and the wheel end in SetPosition, which moves the children through ScrollBy.
 * Resizing, aligning and range changes end in UpdateScrollBars, which measures the children, shows
 * or hides the bars and pulls back a position that has become too large. A child's coordinate plus
 * the position is its place in the content, and both paths keep that sum unchanged.
 */
#include "ui/stdctrls/scrollbox.h"

#include <algorithm>

#include "ui/controls/publish.h"
#include "ui/core/windows.h"

namespace vcl {

// ---- TControlScrollBar ----

TControlScrollBar::TControlScrollBar(TScrollingWinControl* control, bool vertical) : FControl(control), FVertical(vertical) {}

TPersistent* TControlScrollBar::GetOwner() const { return FControl; }

Integer TControlScrollBar::ClientSize() const { return FVertical ? FControl->ClientHeight() : FControl->ClientWidth(); }

Integer TControlScrollBar::MaxPosition() const { return std::max<Integer>(0, FRange - ClientSize()); }

bool TControlScrollBar::IsScrollBarVisible() const { return FVisible && FRange > ClientSize(); }

bool TControlScrollBar::IsRangeStored() const { return !FControl->AutoScroll(); }

void TControlScrollBar::SetPosition(Integer value) {
    // While loading just the number is kept, as CalcAutoRange counts the children's coordinates as
    // already scrolled by it; Loaded later cuts it to the limit.
    if (FControl->IsLoading()) {
        FPosition = value;
        return;
    }
    value = std::clamp<Integer>(value, 0, MaxPosition());
    if (value == FPosition) return;
    // The children move against the position: going from 0 to 30 gives -30, up or to the left.
    Integer delta = FPosition - value;
    FPosition = value;
    FControl->ScrollBy(FVertical ? 0 : delta, FVertical ? delta : 0);
    FControl->FBars.SetPos(FVertical, value);
}

void TControlScrollBar::SetMargin(Integer value) {
    FMargin = std::max<Integer>(0, value);
    if (!FControl->IsLoading()) FControl->UpdateScrollBars();
}

void TControlScrollBar::SetRange(Integer value) {
    // With AutoScroll the update measures the children and replaces this value.
    FRange = std::max<Integer>(0, value);
    if (!FControl->IsLoading()) FControl->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool value) {
    FVisible = value;
    if (!FControl->IsLoading()) FControl->UpdateScrollBars();
}

void TControlScrollBar::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TControlScrollBar*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    FIncrement = other->FIncrement;
    FMargin = other->FMargin;
    FTracking = other->FTracking;
    FVisible = other->FVisible;
    // The update in SetRange uses the margin and visibility copied above, and SetPosition clamps
    // to the new range, so this order matters.
    SetRange(other->FRange);
    SetPosition(other->FPosition);
}

void TControlScrollBar::ScrollMessage(TMessage& m) {
    TWMScroll scroll(m);
    // A page is nine tenths of the client size, 180 of 200, so part of the old view stays. In a
    // tiny area the increment wins: 8 against 4 for a size of 5.
    Integer page = std::max<Integer>(FIncrement, ClientSize() * 9 / 10);
    Integer pos = FPosition;
    switch (scroll.ScrollCode()) {
    case SB_LINEUP: pos -= FIncrement; break;
    case SB_LINEDOWN: pos += FIncrement; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
        if (!FTracking) return;
        pos = FControl->FBars.TrackPos(FVertical);
        break;
    case SB_THUMBPOSITION: pos = FControl->FBars.TrackPos(FVertical); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = MaxPosition(); break;
    default: return;
    }
    SetPosition(pos);
}

void TControlScrollBar::Publish(TPublisher<TControlScrollBar>& p) {
    p.Property("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement).Default(8);
    p.Property("Margin", &TControlScrollBar::Margin, &TControlScrollBar::SetMargin).Default(0);
    p.Property("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition).Default(0);
    p.Property("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange)
        .Default(0)
        .Stored(&TControlScrollBar::IsRangeStored);
    p.Property("Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking).Default(false);
    p.Property("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible).Default(true);
}

// ---- TScrollingWinControl ----

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TCustomControl(owner), FHorz(std::make_unique<TControlScrollBar>(this, false)),
      FVert(std::make_unique<TControlScrollBar>(this, true)) {
    FControlStyle.Include(csAcceptsControls);
}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool value) {
    if (FAutoScroll == value) return;
    FAutoScroll = value;
    if (!value) {
        // With both ranges at 0 the update hides the bars and scrolls the children back to
        // position 0.
        FHorz->FRange = 0;
        FVert->FRange = 0;
    }
    UpdateScrollBars();
}

void TScrollingWinControl::CalcAutoRange() {
    for (TControlScrollBar* bar : {FHorz.get(), FVert.get()}) {
        Integer extent = 0;
        for (int i = 0; i < ControlCount(); ++i) {
            TControl* c = Controls(i);
            if (!c->Visible() && !c->IsDesigning()) continue;
            // Aligned children and those that follow the far side take no part.
            if (c->Align() != alNone) continue;
            if (bar->IsVertical() ? c->Anchors().Contains(akBottom) : c->Anchors().Contains(akRight)) continue;
            Integer far = bar->IsVertical() ? c->Top() + c->Height() : c->Left() + c->Width();
            // Adding the position undoes the current scrolling: a child with Top 20 and Height 100
            // in a view scrolled by 30 reaches 150, wherever the view stands.
            extent = std::max(extent, far + bar->Position());
        }
        bar->FRange = extent > 0 ? extent + bar->Margin() : 0;
    }
}

void TScrollingWinControl::UpdateScrollBars() {
    // Showing a bar can resize the client area and lead back here through WM_SIZE, so FUpdating
    // stops the nested call. Loaded makes up for the calls skipped while loading.
    if (FUpdating || IsLoading() || IsDestroying()) return;
    FUpdating = true;
    if (FAutoScroll) CalcAutoRange();
    // A bar that shows takes room from the other direction: decide twice.
    for (int round = 0; round < 2; ++round) {
        // Take content of 180 by 100 in a client area of 185 by 41. The first round shows just the
        // vertical bar; if that takes 16 pixels, the second finds 180 wider than 169 and shows the
        // horizontal one too.
        FBars.SetVisible(false, FHorz->IsScrollBarVisible());
        FBars.SetVisible(true, FVert->IsScrollBarVisible());
    }
    for (TControlScrollBar* bar : {FHorz.get(), FVert.get()}) {
        if (bar->Position() > bar->MaxPosition()) {
            // The client area grew or the content shrank: from 115 with a new limit of 80 the
            // children move back by 35.
            Integer delta = bar->Position() - bar->MaxPosition();
            bar->FPosition = bar->MaxPosition();
            ScrollBy(bar->IsVertical() ? 0 : delta, bar->IsVertical() ? delta : 0);
        }
        // With range 300 and client size 185 the maximum is 299 and the page 185, so the bar's
        // last position, 299 - 185 + 1, is 115, the same as MaxPosition.
        FBars.SetValues(bar->IsVertical(), {0, std::max<Integer>(0, bar->Range() - 1), std::max<Integer>(1, bar->ClientSize()),
                                            bar->Position()});
    }
    FUpdating = false;
}

void TScrollingWinControl::ScrollBy(Integer dx, Integer dy) {
    if (dx == 0 && dy == 0) return;
    // Stores no position itself; SetPosition and UpdateScrollBars do that before they call.
    // Aligned children stay where they are.
    DisableAlign();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->Align() != alNone) continue;
        c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    }
    // Drops the alignment the moves asked for, as shifting the children leaves the content's
    // extent the same.
    FControlState.Exclude(csAlignmentNeeded);
    EnableAlign();
    Invalidate();
}

void TScrollingWinControl::ScrollInView(TControl* control) {
    if (!control || control->Parent() != this) return;
    TRect r = control->BoundsRect();
    // Past the far side the step is limited by Left. In a client width of 185 a child from 150 to
    // 250 needs 65, while one from 100 to 400 moves by 100, not 215, so its left edge stays in
    // view.
    if (r.Left < 0) FHorz->SetPosition(FHorz->Position() + r.Left);
    else if (r.Right > ClientWidth()) FHorz->SetPosition(FHorz->Position() + std::min(r.Right - ClientWidth(), r.Left));
    r = control->BoundsRect();
    if (r.Top < 0) FVert->SetPosition(FVert->Position() + r.Top);
    else if (r.Bottom > ClientHeight()) FVert->SetPosition(FVert->Position() + std::min(r.Bottom - ClientHeight(), r.Top));
}

void TScrollingWinControl::ShowControl(TControl* control) {
    ScrollInView(control);
    TCustomControl::ShowControl(control);
}

void TScrollingWinControl::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.Style |= FBars.Styles();
}

void TScrollingWinControl::AlignControls(TControl* control, TRect& rect) {
    // The children must be in their new places before the update measures them.
    TCustomControl::AlignControls(control, rect);
    UpdateScrollBars();
}

void TScrollingWinControl::Loaded() {
    TCustomControl::Loaded();
    UpdateScrollBars();
}

void TScrollingWinControl::Dispatch(TMessage& m) {
    if (FBars.HandleMessage(m)) return;
    switch (m.Msg) {
    case WM_HSCROLL: FHorz->ScrollMessage(m); return;
    case WM_VSCROLL: FVert->ScrollMessage(m); return;
    case WM_SIZE:
        TCustomControl::Dispatch(m);
        UpdateScrollBars();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TScrollingWinControl::DefaultHandler(TMessage& m) {
    if (m.Msg == WM_MOUSEWHEEL && FVert->IsScrollBarVisible()) {
        TWMMouseWheel wheel(m);
        // One notch, 120, with an increment of 8 moves 24 pixels. Multiplying before dividing
        // keeps part of a notch: 30 moves 6.
        FVert->SetPosition(FVert->Position() - wheel.WheelDelta() * 3 * FVert->Increment() / WHEEL_DELTA);
        m.Result = 1;
        return;
    }
    TCustomControl::DefaultHandler(m);
}

// ---- TScrollBox ----

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
    FControlStyle.Include(csCaptureMouse);
    FControlStyle.Include(csClickEvents);
    FControlStyle.Include(csDoubleClicks);
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    // The border is a window style chosen in CreateParams, so the window has to be made anew.
    RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    if (FBorderStyle == bsSingle) {
        if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
        else params.Style |= WS_BORDER;
    }
}

void TScrollBox::Paint() { Canvas()->FillSolidRect(ClientRect(), Color()); }

void TScrollBox::Publish(TPublisher<TScrollBox>& p) {
    PublishControlProperties(p, {"Align", "Anchors"});
    // It stands ahead of the bars because setting it to false clears their ranges, which would
    // lose a Range set earlier.
    p.Property("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll).Default(true);
    PublishControlProperties(p, {"BiDiMode"});
    p.Property("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle).Default(bsSingle);
    PublishControlProperties(p, {"Color", "Ctl3D", "DragCursor", "DragMode", "Enabled", "Font"});
    p.Property("HorzScrollBar", &TScrollingWinControl::HorzScrollBar, &TScrollingWinControl::SetHorzScrollBar);
    PublishControlProperties(p, {"ParentBiDiMode", "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint",
                                 "PopupMenu", "ShowHint", "TabOrder", "TabStop"});
    p.Property("VertScrollBar", &TScrollingWinControl::VertScrollBar, &TScrollingWinControl::SetVertScrollBar);
    PublishControlProperties(p, {"Visible", "OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver",
                                 "OnEndDrag", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp",
                                 "OnMouseWheel", "OnResize", "OnStartDrag"});
}

} // namespace vcl
