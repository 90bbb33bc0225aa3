/*
 * Gives graphic controls and self-painting windowed controls a canvas. For a paint message PaintOn
 * lends the message's context to the canvas, runs Paint and takes the context back. Outside
 * painting, CreateHandle takes a context from the window and enters the canvas in a shared list,
 * and FreeHandle or FreeControlCanvases returns it. A context lent by PaintOn is not entered
 * there, since it is not the canvas's to release.
 */
#include "ui/controls/graphiccontrol.h"

#include <algorithm>
#include <vector>

#include "ui/core/paint.h"

namespace vcl {

namespace {
std::vector<TControlCanvas*>& OpenCanvases() {
    static std::vector<TControlCanvas*> list;
    return list;
}
} // namespace

void detail::FreeControlCanvases() {
    // Copied: releasing takes a canvas out of the list.
    std::vector<TControlCanvas*> open = OpenCanvases();
    for (TControlCanvas* c : open) c->FreeHandle();
}

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* control) {
    if (FControl == control) return;
    // The old context carries the old control's origin and clipping, so it cannot serve the new
    // one.
    FreeHandle();
    FControl = control;
}

void TControlCanvas::CreateHandle() {
    if (!FControl || FDeviceContext) return;
    if (auto* w = dynamic_cast<TWinControl*>(FControl)) {
        if (!w->HandleAllocated()) return;
        FWindow = w->Handle();
        FDeviceContext = GetDC(FWindow);
    } else {
        TWinControl* parent = FControl->Parent();
        if (!parent || !parent->HandleAllocated()) return;
        FWindow = parent->Handle();
        FDeviceContext = GetDC(FWindow);
        if (FDeviceContext) {
            // Lets drawing start at (0, 0) and keeps it off the neighbours: with Left 10 and Width
            // 50 it reaches the parent's pixels 10 to 59. The origin moves first because the clip
            // rectangle is given in the moved coordinates.
            MoveWindowOrg(FDeviceContext, FControl->Left(), FControl->Top());
            IntersectClipRect(FDeviceContext, 0, 0, FControl->Width(), FControl->Height());
        }
    }
    if (!FDeviceContext) return;
    SetHandle(FDeviceContext);
    OpenCanvases().push_back(this);
}

void TControlCanvas::FreeHandle() {
    if (!FDeviceContext) return;
    SetHandle(nullptr);
    ReleaseDC(FWindow, FDeviceContext);
    FDeviceContext = nullptr;
    FWindow = nullptr;
    auto& list = OpenCanvases();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

namespace {
// Paints through `canvas` on the context of a WM_PAINT.
template <typename F>
void PaintOn(TControlCanvas& canvas, HDC dc, F&& paint) {
    // A context taken earlier has to go first; freeing it during Paint would set the handle to
    // null under the painting.
    canvas.FreeHandle();
    canvas.Lock();
    canvas.SetHandle(dc);
    try {
        paint();
    } catch (...) {
        canvas.SetHandle(nullptr);
        canvas.Unlock();
        throw;
    }
    canvas.SetHandle(nullptr);
    canvas.Unlock();
}
} // namespace

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Dispatch(TMessage& m) {
    if (m.Msg == WM_PAINT) {
        // Without a context in WParam the message is dropped, as there is nothing to paint on.
        if (HDC dc = reinterpret_cast<HDC>(m.WParam)) PaintOn(*FCanvas, dc, [this] { Paint(); });
        return;
    }
    TControl::Dispatch(m);
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC dc) { PaintOn(*FCanvas, dc, [this] { Paint(); }); }

} // namespace vcl
