// TControl: the message path and the handlers of the messages every control knows.

#include <algorithm>

#include "ui/controls/control.h"
#include "ui/controls/detail/controls_internal.h"
#include "ui/controls/detail/fire.h"
#include "ui/controls/wincontrol.h"
#include "ui/core/application.h"
#include "ui/core/paint.h"
#include "ui/core/windows.h"
#include "ui/forms/form.h"

namespace vcl {

// Delivers the message at once and hands back its result. FWindowProc comes first when it is set,
// so a replaced window procedure sees messages sent from code too. The result stays 0 unless a
// handler sets it.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage m{msg, wParam, lParam, 0};
    if (FWindowProc) FWindowProc(m);
    else WndProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& m) {
    // The rewrite below relies on each double-click message lying equally far above its own
    // button's press: WM_RBUTTONDBLCLK 0x206 less 2 is WM_RBUTTONDOWN 0x204. It comes before the
    // switch so that the switch and Dispatch both see the plain press.
    if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST) {
        // Without csDoubleClicks the second press of a double click is a plain press.
        if (!FControlStyle.Contains(csDoubleClicks) &&
            (m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK))
            m.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
        switch (m.Msg) {
        case WM_MOUSEMOVE: Application().HintMouseMessage(this, m); break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A press that starts an automatic drag ends here. It never reaches Dispatch, so it
            // sets neither csLButtonDown nor csClicked and fires no OnMouseDown.
            if (FDragMode == dmAutomatic && !IsDesigning()) {
                BeginDrag(false);
                return;
            }
            // Remembers the press until the button goes up; WM_CANCELMODE reads this to decide
            // whether a release has to be simulated.
            FControlState.Include(csLButtonDown);
            break;
        case WM_LBUTTONUP: FControlState.Exclude(csLButtonDown); break;
        default: break;
        }
    }
    Dispatch(m);
}

void TControl::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_LBUTTONDOWN: WMMouseButton(m, mbLeft, true, false); return;
    case WM_LBUTTONDBLCLK: WMMouseButton(m, mbLeft, true, true); return;
    case WM_LBUTTONUP: WMMouseButton(m, mbLeft, false, false); return;
    case WM_RBUTTONDOWN: WMMouseButton(m, mbRight, true, false); return;
    case WM_RBUTTONDBLCLK: WMMouseButton(m, mbRight, true, true); return;
    case WM_RBUTTONUP: WMMouseButton(m, mbRight, false, false); return;
    case WM_MBUTTONDOWN: WMMouseButton(m, mbMiddle, true, false); return;
    case WM_MBUTTONDBLCLK: WMMouseButton(m, mbMiddle, true, true); return;
    case WM_MBUTTONUP: WMMouseButton(m, mbMiddle, false, false); return;
    case WM_MOUSEMOVE: WMMouseMove(m); return;
    case WM_MOUSEWHEEL: {
        TWMMouseWheel w(m);
        // An unhandled wheel turn falls through to DefaultHandler; a handled one stops here with
        // result 1.
        if (DoMouseWheel(KeysToShiftState(w.Keys()), w.WheelDelta(), {w.XPos(), w.YPos()})) {
            m.Result = 1;
            return;
        }
        break;
    }
    case WM_CONTEXTMENU: WMContextMenu(m); return;
    case WM_CANCELMODE:
        if (MouseCapture()) {
            SetMouseCapture(false);
            // The simulated release lies at (-1, -1), outside a client area that starts at (0, 0).
            // WMMouseButton therefore clears csClicked and calls MouseUp, but not Click.
            if (FControlState.Contains(csLButtonDown)) Perform(WM_LBUTTONUP, 0, PointToLParam({-1, -1}));
        } else {
            FControlState.Exclude(csLButtonDown);
        }
        break;
    case CM_MOUSEENTER: CMMouseEnter(m); return;
    case CM_MOUSELEAVE: CMMouseLeave(m); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(m); return;
    case CM_VISIBLECHANGED: CMVisibleChanged(m); return;
    case CM_FONTCHANGED: CMFontChanged(m); return;
    case CM_COLORCHANGED: CMColorChanged(m); return;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(m); return;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(m); return;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(m); return;
    case CM_PARENTBIDIMODECHANGED:
        // A control that does not follow its parent stops the change here. One that does takes the
        // value and announces it, and a windowed control then tells its own children, so the
        // change runs down the tree.
        if (FParentBiDiMode && FParent) {
            FBiDiMode = FParent->BiDiMode();
            Perform(CM_BIDIMODECHANGED);
        }
        return;
    case CM_HITTEST: CMHitTest(m); return;
    case CM_DRAG: CMDrag(m); return;
    default: break;
    }
    DefaultHandler(m);
}

void TControl::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    case WM_GETTEXT:
        // LParam is a std::string pointer here, not a character buffer with a size in WParam. With
        // a null pointer the caller still gets the length.
        if (auto* out = reinterpret_cast<std::string*>(m.LParam)) *out = FText;
        m.Result = static_cast<LRESULT>(FText.size());
        break;
    case WM_GETTEXTLENGTH: m.Result = static_cast<LRESULT>(FText.size()); break;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(m.LParam);
        // A null pointer clears the text.
        FText = text ? text : "";
        m.Result = 1;
        break;
    }
    default: break;
    }
}

// ---- mouse ----

void TControl::SendCancelMode() {
    // The focused control of the form closes what it has open (a drop-down list, say).
    TCustomForm* form = ParentForm();
    // The control being pressed does not cancel itself. It goes along as LParam, so that the
    // receiver can tell where the press happened.
    if (form && form->ActiveControl() && form->ActiveControl() != this)
        form->ActiveControl()->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
}

// Handles all nine button messages. A press cancels open things, runs the default processing,
// takes the capture and ends in MouseDown. A release gives the capture back, then calls Click and
// last MouseUp, so OnClick comes before OnMouseUp.
void TControl::WMMouseButton(TMessage& m, TMouseButton button, bool down, bool dbl) {
    TWMMouse mouse(m);
    // Event handlers can free this control. The guard is asked after SendCancelMode,
    // DefaultHandler, DblClick and Click, before any member is touched again.
    TAliveGuard alive(*this);
    Integer x = mouse.XPos(), y = mouse.YPos();
    TShiftState shift = KeysToShiftState(mouse.Keys());
    if (down) {
        SendCancelMode();
        if (!alive.Alive()) return;
        DefaultHandler(m);
        if (!alive.Alive()) return;
        if (button == mbLeft && FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
        // Arms the click that the release completes. The second press of a double click does not
        // arm it, so press, release, double press, release gives one Click and one DblClick.
        if (button == mbLeft && !dbl && FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
        if (dbl && button == mbLeft && FControlStyle.Contains(csClickEvents)) {
            DblClick();
            if (!alive.Alive()) return;
        }
        if (dbl) shift.Include(ssDouble);
        if (!FControlStyle.Contains(csNoStdEvents)) MouseDown(button, shift, x, y);
        return;
    }
    DefaultHandler(m);
    if (!alive.Alive()) return;
    if (button == mbLeft) {
        // The capture goes before Click runs, so a handler that opens a window does not start with
        // the mouse still held here.
        if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
        if (FControlState.Contains(csClicked)) {
            FControlState.Exclude(csClicked);
            // Releasing outside the client area drops the click. The flag is already cleared, so
            // messages handled inside Click cannot fire it a second time.
            if (ClientRect().Contains({x, y})) {
                Click();
                if (!alive.Alive()) return;
            }
        }
    }
    if (!FControlStyle.Contains(csNoStdEvents)) MouseUp(button, shift, x, y);
}

void TControl::WMMouseMove(TMessage& m) {
    TWMMouse mouse(m);
    TAliveGuard alive(*this);
    DefaultHandler(m);
    // The default processing may have freed the control, so its style is read only after this
    // test.
    if (!alive.Alive()) return;
    if (!FControlStyle.Contains(csNoStdEvents)) MouseMove(KeysToShiftState(mouse.Keys()), mouse.XPos(), mouse.YPos());
}

void TControl::Click() { detail::Fire(OnClick, this); }
void TControl::DblClick() { detail::Fire(OnDblClick, this); }

void TControl::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    detail::Fire(OnMouseDown, this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, Integer x, Integer y) { detail::Fire(OnMouseMove, this, shift, x, y); }

void TControl::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    detail::Fire(OnMouseUp, this, button, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
    // Stays false, and the wheel message goes on to the default processing, unless the handler
    // sets it through the reference.
    bool handled = false;
    detail::Fire(OnMouseWheel, this, shift, wheelDelta, mousePos, handled);
    return handled;
}

void TControl::DoContextPopup(TPoint mousePos, bool& handled) { detail::Fire(OnContextPopup, this, mousePos, handled); }

void TControl::WMContextMenu(TMessage& m) {
    // A nonzero result means that someone has already dealt with the menu, such as a child asked
    // by TWinControl::WMContextMenu.
    if (m.Result != 0) return;
    TPoint pt = LParamToPoint(m.LParam);
    // Position (-1, -1) marks a menu asked for by keyboard. There is no pointer position to test
    // then, so the client area's corner stands in for it.
    bool keyboard = pt.X == -1 && pt.Y == -1;
    TPoint local = keyboard ? TPoint{0, 0} : ScreenToClient(pt);
    if (!keyboard && !ClientRect().Contains(local)) {
        DefaultHandler(m);
        return;
    }
    bool handled = false;
    TAliveGuard alive(*this);
    DoContextPopup(local, handled);
    if (!alive.Alive()) return;
    // The handler's answer comes first: when it has handled the request, the control's own popup
    // menu is not shown.
    m.Result = handled ? 1 : 0;
    if (handled) return;
    if (TComponent* menu = GetPopupMenu()) {
        if (keyboard) pt = ClientToScreen({0, 0});
        if (detail::ShowPopupMenu(menu, this, pt)) m.Result = 1;
    }
    // Neither the event nor a menu took the request, so the default processing gets it.
    if (m.Result == 0) DefaultHandler(m);
}

bool TControl::MouseCapture() const { return detail::GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool value) {
    // Compares with the real holder of the capture, so passing false from a control that does not
    // have it leaves another control's capture alone.
    if (MouseCapture() == value) return;
    detail::SetCaptureControl(value ? this : nullptr);
}

// ---- CM_ handlers ----

void TControl::CMMouseEnter(TMessage&) {
    // Set before the event, so that the handler already finds the new state.
    FMouseInside = true;
    detail::Fire(OnMouseEnter, this);
}

void TControl::CMMouseLeave(TMessage&) {
    FMouseInside = false;
    detail::Fire(OnMouseLeave, this);
}

// Marks the control's rectangle in its parent's window. It does not ask whether the control is
// visible, so it also serves one that was just hidden or is about to leave its parent.
void TControl::InvalidateArea() {
    if (!FParent || !FParent->HandleAllocated()) return;
    TRect r = BoundsRect();
    InvalidateRect(FParent->Handle(), &r, true);
}

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::CMVisibleChanged(TMessage&) { InvalidateArea(); }
void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }
void TControl::CMParentFontChanged(TMessage&) { ParentFontChanged(); }
void TControl::CMParentColorChanged(TMessage&) { ParentColorChanged(); }

void TControl::CMParentShowHintChanged(TMessage&) {
    // Nothing is sent when the value already agrees, which ends the walk down the tree at that
    // control.
    if (FParentShowHint && FParent && FShowHint != FParent->ShowHint()) {
        FShowHint = FParent->ShowHint();
        Perform(CM_SHOWHINTCHANGED);
    }
}

// ControlAtPos takes any nonzero result as a hit. A descendant that answers 0 lets the pointer
// through to what lies behind it.
void TControl::CMHitTest(TMessage& m) { m.Result = HTCLIENT; }

} // namespace vcl
