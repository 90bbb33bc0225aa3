/*
 * Keeps a position inside a range and has the theme draw how much of it is filled. Position
 * changes, whether set, stepped or forced by a new limit, go through SetPosition, which clamps
 * them and asks for a repaint. While a description is being read the clamping is off, since the
 * values arrive singly; Loaded clamps once at the end.
 */
#include "ui/stdctrls/progressbar.h"

#include <algorithm>

#include "ui/controls/publish.h"
#include "ui/stdctrls/look.h"

namespace vcl {

TProgressBar::TProgressBar(TComponent* owner) : TCustomControl(owner) {
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 150, 16);
}

void TProgressBar::SetMin(Integer value) {
    if (value == FMin) return;
    FMin = value;
    // A narrower range can leave the position outside it, so the position is set again to itself
    // to be clamped.
    if (!IsLoading()) SetPosition(FPosition);
    Invalidate();
}

void TProgressBar::SetMax(Integer value) {
    if (value == FMax) return;
    FMax = value;
    if (!IsLoading()) SetPosition(FPosition);
    Invalidate();
}

void TProgressBar::SetPosition(Integer value) {
    // Min may be larger than Max, and std::clamp needs its lower bound first, hence the min and
    // max.
    if (!IsLoading()) value = std::clamp(value, std::min(FMin, FMax), std::max(FMin, FMax));
    if (value == FPosition) return;
    FPosition = value;
    Invalidate();
}

void TProgressBar::Loaded() {
    TCustomControl::Loaded();
    FPosition = std::clamp(FPosition, std::min(FMin, FMax), std::max(FMin, FMax));
}

void TProgressBar::StepIt() {
    Integer next = FPosition + FStep;
    // With range 0 to 100 and step 10, 95 goes to 105 and wraps to 5, while 90 stops at exactly
    // 100 and wraps on the next step. The divisor is at least 1, so equal limits do not divide by
    // zero.
    if (next > FMax) next = FMin + (next - FMax) % std::max<Integer>(1, FMax - FMin);
    else if (next < FMin) next = FMax - (FMin - next) % std::max<Integer>(1, FMax - FMin);
    SetPosition(next);
}

void TProgressBar::StepBy(Integer delta) { SetPosition(FPosition + delta); }

void TProgressBar::SetOrientation(TProgressBarOrientation value) {
    if (value == FOrientation) return;
    FOrientation = value;
    if (!IsLoading()) SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TProgressBar::SetSmooth(bool value) {
    if (value == FSmooth) return;
    FSmooth = value;
    Invalidate();
}

void TProgressBar::Paint() {
    double range = static_cast<double>(FMax) - FMin;
    // An empty or reversed range draws as empty.
    double fraction = range > 0 ? (FPosition - FMin) / range : 0.0;
    theme::DrawProgressBar(*Canvas(), ClientRect(), fraction, FSmooth, FOrientation == pbVertical);
}

void TProgressBar::Publish(TPublisher<TProgressBar>& p) {
    PublishControlProperties(p, {"Align", "Anchors", "BiDiMode", "DragCursor", "DragMode", "Enabled"});
    p.Property("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100);
    p.Property("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0);
    p.Property("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation).Default(pbHorizontal);
    PublishControlProperties(p, {"ParentBiDiMode", "ParentShowHint", "PopupMenu"});
    p.Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0);
    p.Property("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth).Default(false);
    p.Property("Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop", "Visible", "OnContextPopup", "OnDragDrop",
                                 "OnDragOver", "OnEndDrag", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove",
                                 "OnMouseUp", "OnStartDrag"});
}

} // namespace vcl
