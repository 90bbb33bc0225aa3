// Dragging controls: BeginDrag, the drag over targets, the drop, EndDrag.
//
// While a drag runs, a hidden window of its own holds the mouse capture, so every mouse
// message and (through the application's key routing) every key goes to the drag.

#include <cstdlib>
#include <memory>

#include "ui/controls/control.h"
#include "ui/controls/detail/controls_internal.h"
#include "ui/controls/detail/fire.h"
#include "ui/controls/wincontrol.h"
#include "ui/core/metrics.h"
#include "ui/core/mouse.h"
#include "ui/core/windows.h"

namespace vcl {

// Runs a drag from a source control to a drop target, one at a time, through the single
// TDragManager. TControl::BeginDrag leads to Begin, which asks the source for an object to carry
// and gives the mouse capture to a hidden window. That window's messages drive Move, which finds
// the control under the mouse and sends it CM_DRAG, and Done, which settles drop or cancel and
// passes to Finish. TControl::CMDrag turns those messages into DragOver and DragDrop calls, whose
// answer travels back as the message result. Control and object pointers are raw, so Forget has to
// drop a control that goes away.
TCursor TDragObject::GetDragCursor(bool accepted, Integer, Integer) { return accepted ? crDrag : crNoDrop; }

// Finish calls this last, after the drop and the source's DoEndDrag. An object that Begin created
// itself is deleted right afterwards.
void TDragObject::Finished(TObject*, Integer, Integer, bool) {}

TCursor TDragControlObject::GetDragCursor(bool accepted, Integer x, Integer y) {
    if (accepted && FControl) return FControl->DragCursor();
    return TDragObject::GetDragCursor(accepted, x, y);
}

class TDragManager {
public:
    static TDragManager& Get() {
        static TDragManager manager;
        return manager;
    }

    void Begin(TControl* control, bool immediate, Integer threshold);
    void Move(TPoint screen);
    void Done(bool drop);
    bool Active() const { return FControl != nullptr; }
    TControl* Control() const { return FControl; }
    void Forget(TControl* control);
    // The session ends: no drag survives it, and the capture window goes with it.
    void Shutdown() {
        if (FControl) Forget(FControl);
        FWindow.reset();
    }

private:
    class TCaptureWindow : public TWinControl {
    public:
        TCaptureWindow() : TWinControl(nullptr) {}
        void WndProc(TMessage& m) override;

    protected:
        void CreateParams(TCreateParams& params) override {
            TWinControl::CreateParams(params);
            // The window has no frame and sits at (0, 0), so its client coordinates equal screen
            // coordinates. WndProc relies on this when it hands the position from WM_MOUSEMOVE to
            // Move unconverted. WS_EX_NOACTIVATE keeps the window from taking activation from the
            // form being dragged on.
            params.Style = WS_POPUP;
            params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
            params.X = params.Y = params.Width = params.Height = 0;
            params.WndParent = nullptr;
        }
    };

    TObject* Source() const {
        if (auto* c = dynamic_cast<TDragControlObject*>(FObject)) return c->Control();
        return FObject;
    }
    LRESULT SendDrag(TControl* target, TDragMessage message, TPoint screen);
    void Finish(TControl* target, TPoint screen, bool accepted);

    TControl* FControl = nullptr;
    TDragObject* FObject = nullptr;
    // True when OnStartDrag supplied no object and Begin made a TDragControlObject. Only then do
    // Finish and Forget delete the object; one from the handler stays with whoever made it.
    bool FOwnsObject = false;
    bool FDragging = false;       // past the threshold
    TPoint FStart;
    Integer FThreshold = 0;
    TControl* FTarget = nullptr;
    // The target's latest answer to dmDragEnter or dmDragMove, reset when the target changes. Done
    // drops only when it is true.
    bool FAccepted = false;
    std::unique_ptr<TCaptureWindow> FWindow;
};

void TDragManager::TCaptureWindow::WndProc(TMessage& m) {
    TDragManager& d = Get();
    switch (m.Msg) {
    case WM_MOUSEMOVE: d.Move(LParamToPoint(m.LParam)); return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: d.Done(true); return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
        // Only Escape acts, cancelling the drag. Other keys get the same result 1 and do not reach
        // TWinControl::WndProc.
        if (m.WParam == VK_ESCAPE) d.Done(false);
        m.Result = 1;
        return;
    case CN_KEYUP:
    case CN_CHAR:
        m.Result = 1;
        return;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // Finish clears FControl before it releases the capture, so the WM_CAPTURECHANGED this
        // causes finds no active drag and does not end it a second time.
        if (d.Active() && GetCapture() != Handle()) d.Done(false);
        return;
    default: TWinControl::WndProc(m);
    }
}

void TDragManager::Begin(TControl* control, bool immediate, Integer threshold) {
    if (FControl) return;
    // Set before OnStartDrag fires, so a BeginDrag called from inside that handler returns at
    // once.
    FControl = control;
    FTarget = nullptr;
    FAccepted = false;
    FDragging = false;
    TDragObject* object = nullptr;
    // The OnStartDrag handler may free the control, and the code below would then use a dead
    // pointer.
    TControl::TAliveGuard alive(*control);
    control->DoStartDrag(object);
    if (!alive.Alive()) {
        FControl = nullptr;
        return;
    }
    FOwnsObject = object == nullptr;
    FObject = object ? object : new TDragControlObject(control);
    FThreshold = threshold < 0 ? Mouse().DragThreshold() : threshold;
    GetCursorPos(FStart);
    if (!FWindow) FWindow = std::make_unique<TCaptureWindow>();
    FWindow->HandleNeeded();
    SetCapture(FWindow->Handle());
    if (immediate) {
        FDragging = true;
        Move(FStart);
    }
}

LRESULT TDragManager::SendDrag(TControl* target, TDragMessage message, TPoint screen) {
    if (!target) return 0;
    TDragRec rec;
    rec.Pos = screen;
    rec.Source = FObject;
    rec.Target = target;
    return target->Perform(CM_DRAG, message, reinterpret_cast<LPARAM>(&rec));
}

void TDragManager::Move(TPoint screen) {
    if (!FControl) return;
    if (!FDragging) {
        // Reaching the threshold on one axis is enough. With a threshold of 5 and a start at (100,
        // 100), (104, 103) still waits while (105, 100) starts the drag. A threshold of 0 starts
        // it on the first move.
        if (std::abs(screen.X - FStart.X) < FThreshold && std::abs(screen.Y - FStart.Y) < FThreshold) return;
        FDragging = true;
    }
    TControl* target = FindDragTarget(screen, false);
    if (target != FTarget) {
        if (FTarget) SendDrag(FTarget, dmDragLeave, screen);
        FTarget = target;
        FAccepted = false;
        // Handlers run inside SendDrag and may end the drag, which clears FControl; hence the
        // check after each message.
        if (!FControl) return;
        if (FTarget) FAccepted = SendDrag(FTarget, dmDragEnter, screen) != 0;
        if (!FControl) return;
    }
    // A newly entered target gets dmDragEnter and then dmDragMove for the same point, and the
    // second answer is the one that counts.
    if (FTarget) FAccepted = SendDrag(FTarget, dmDragMove, screen) != 0;
    if (!FControl || !FObject) return;
    // Stored before GetDragCursor is called, so an override can read DragPos and DragTarget for
    // the current point.
    FObject->FDragPos = screen;
    FObject->FDragTarget = FTarget;
    TPoint local = FTarget ? FTarget->ScreenToClient(screen) : screen;
    SetCursor(FObject->GetDragCursor(FAccepted, local.X, local.Y));
}

void TDragManager::Done(bool drop) {
    if (!FControl) return;
    TPoint screen;
    GetCursorPos(screen);
    // Before the threshold is passed there is no target: releasing the button then drops nothing,
    // but the source still gets DoEndDrag.
    TControl* target = FDragging ? FTarget : nullptr;
    // The target is tested as well because Forget clears FTarget and leaves FAccepted as it was.
    // An accepting target receives dmDragDrop in place of dmDragLeave.
    bool accepted = FDragging && drop && FAccepted && target;
    if (target && !accepted) SendDrag(target, dmDragLeave, screen);
    if (FObject) FObject->FCancelling = !drop;
    Finish(accepted ? target : nullptr, screen, accepted);
}

void TDragManager::Finish(TControl* target, TPoint screen, bool accepted) {
    // The state is copied and cleared before any handler runs, so the drop and end handlers
    // already see the drag as over and may begin another.
    TControl* source = FControl;
    TDragObject* object = FObject;
    bool owns = FOwnsObject;
    FControl = nullptr;
    FObject = nullptr;
    FTarget = nullptr;
    FDragging = false;
    if (FWindow && GetCapture() == FWindow->Handle()) ReleaseCapture();
    SetCursor(crArrow);
    // The drop handler may free the source, in which case DoEndDrag is skipped.
    TControl::TAliveGuard sourceAlive(*source);
    TPoint local = target ? target->ScreenToClient(screen) : TPoint{0, 0};
    if (accepted && target) {
        TDragRec rec;
        rec.Pos = screen;
        rec.Source = object;
        rec.Target = target;
        target->Perform(CM_DRAG, dmDragDrop, reinterpret_cast<LPARAM>(&rec));
    }
    if (sourceAlive.Alive()) source->DoEndDrag(target, local.X, local.Y);
    if (object) object->Finished(target, local.X, local.Y, accepted);
    if (owns) delete object;
}

void TDragManager::Forget(TControl* control) {
    // Losing the target does not end the drag; the next Move looks for a new one.
    if (FTarget == control) FTarget = nullptr;
    if (FControl == control) {
        if (FWindow && GetCapture() == FWindow->Handle()) ReleaseCapture();
        if (FOwnsObject) delete FObject;
        FObject = nullptr;
        FControl = nullptr;
        FDragging = false;
    }
    // When the branch above ran, FObject is null and the cast yields null, so nothing is deleted
    // twice.
    if (auto* c = dynamic_cast<TDragControlObject*>(FObject); c && c->Control() == control) {
        if (FOwnsObject) delete FObject;
        FObject = nullptr;
        FControl = nullptr;
    }
}

// ---- TControl ----

void TControl::BeginDrag(bool immediate, Integer threshold) {
    if (IsDesigning()) return;
    // Gives up the control's own capture before Begin moves the capture to the drag's window.
    if (detail::GetCaptureControl() == this) detail::SetCaptureControl(nullptr);
    TDragManager::Get().Begin(this, immediate, threshold);
}

void TControl::EndDrag(bool drop) {
    if (TDragManager::Get().Control() == this) TDragManager::Get().Done(drop);
}

// Already true inside OnStartDrag and while the mouse is still within the threshold.
bool TControl::Dragging() const { return TDragManager::Get().Control() == this; }

void TControl::DragDrop(TObject* source, Integer x, Integer y) { detail::Fire(OnDragDrop, this, source, x, y); }

void TControl::DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept) {
    // A control without a handler refuses. With one, accept starts as true, so a handler that
    // leaves it alone accepts and must set false to refuse.
    accept = OnDragOver.Assigned();
    if (accept) detail::Fire(OnDragOver, this, source, x, y, state, accept);
}

void TControl::DoStartDrag(TDragObject*& dragObject) { detail::Fire(OnStartDrag, this, dragObject); }

void TControl::DoEndDrag(TObject* target, Integer x, Integer y) { detail::Fire(OnEndDrag, this, target, x, y); }

void TControl::CMDrag(TMessage& m) {
    auto* rec = reinterpret_cast<TDragRec*>(m.LParam);
    if (!rec) return;
    TObject* source = rec->Source;
    // Events see the dragged control itself as the source when the default wrapper carries it; any
    // other drag object is passed as it is.
    if (auto* c = dynamic_cast<TDragControlObject*>(rec->Source)) source = c->Control();
    TPoint p = ScreenToClient(rec->Pos);
    switch (static_cast<TDragMessage>(m.WParam)) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
        TDragState state = m.WParam == dmDragEnter ? dsDragEnter : m.WParam == dmDragLeave ? dsDragLeave : dsDragMove;
        bool accept = false;
        DragOver(source, p.X, p.Y, state, accept);
        m.Result = accept ? 1 : 0;
        break;
    }
    case dmDragDrop: DragDrop(source, p.X, p.Y); break;
    case dmFindTarget: m.Result = reinterpret_cast<LRESULT>(this); break;
    default: break;
    }
}

// Windows finds the window under the point, then ControlAtPos looks for a child control inside it.
// If no child is there, the window's own control is the target; a window without a control gives
// null.
TControl* FindDragTarget(TPoint screenPos, bool allowDisabled) {
    HWND window = WindowFromPoint(screenPos);
    TWinControl* control = FindControl(window);
    if (!control) return nullptr;
    if (TControl* child = control->ControlAtPos(control->ScreenToClient(screenPos), allowDisabled)) return child;
    return control;
}

namespace detail {
bool IsDragging() { return TDragManager::Get().Active(); }
TControl* DragControl() { return TDragManager::Get().Control(); }
// Done returns at once when no drag is running, so this needs no check beforehand.
void CancelDrag() { TDragManager::Get().Done(false); }
void ForgetDragControl(TControl* control) { TDragManager::Get().Forget(control); }
void ShutdownDrag() { TDragManager::Get().Shutdown(); }
} // namespace detail

} // namespace vcl
