/*
 * Turns mouse, key and focus messages into a pressed look and a click, and lets a push button
 * answer Enter, Escape or its accelerator. TButtonControl::DefaultHandler tracks two independent
 * holds, FMouseTracking and FSpaceDown, and on release sends CN_COMMAND to the control itself;
 * TButton::Dispatch turns that into Click. CM_DIALOGKEY and CM_DIALOGCHAR call Click directly,
 * without the pressed look. Which button counts as active depends on the form's ActiveControl, so
 * a focus change also repaints the default buttons.
 */
#include "ui/stdctrls/button.h"

#include <functional>

#include "graphics/drawtext.h"
#include "ui/controls/publish.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/look.h"
#include "ui/stdctrls/textutil.h"
#include "ui/theme.h"

namespace vcl {

// ---- TButtonControl ----

TButtonControl::TButtonControl(TComponent* owner) : TCustomControl(owner) {
    // Clicks come from BN_CLICKED, not from the mouse handling of TControl.
    FControlStyle = TControlStyle{csCaptureMouse, csSetCaption, csDoubleClicks};
    SetTabStop(true);
}

void TButtonControl::SetPressed(bool value) {
    if (FPressed == value) return;
    FPressed = value;
    Invalidate();
}

// The click comes back through the virtual Dispatch, so a derived class decides there what it
// does; this class makes no Click call of its own.
void TButtonControl::NotifyClicked() { Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), 0); }

void TButtonControl::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        TCustomControl::Dispatch(m);
        Invalidate();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TButtonControl::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    case WM_GETDLGCODE: m.Result = DialogCode(); return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (CanFocus() && !Focused()) SetFocus();
        FMouseTracking = true;
        SetPressed(true);
        return;
    case WM_MOUSEMOVE:
        // Mouse capture (csCaptureMouse) keeps the moves coming while the pointer is outside, so
        // the press can lift and return until the release.
        if (FMouseTracking) SetPressed(ClientRect().Contains(LParamToPoint(m.LParam)));
        return;
    case WM_LBUTTONUP: {
        if (!FMouseTracking) return;
        FMouseTracking = false;
        bool click = ClientRect().Contains(LParamToPoint(m.LParam));
        // The flags and the look are settled before NotifyClicked, as a click handler may run for
        // long or open a modal form. With Space still held the button stays pressed.
        SetPressed(FSpaceDown);
        if (click) NotifyClicked();
        return;
    }
    case WM_CANCELMODE:
        FMouseTracking = false;
        FSpaceDown = false;
        SetPressed(false);
        break;
    case WM_KEYDOWN:
        // Bit 30 of LParam is set when the key was already down, so auto-repeat starts no press.
        // After WM_CANCELMODE or a lost focus a Space still held cannot press the button again
        // until it is released.
        if (m.WParam == VK_SPACE && !(m.LParam & (1 << 30))) {
            FSpaceDown = true;
            SetPressed(true);
            return;
        }
        break;
    case WM_KEYUP:
        // Space clicks only if its press began here; one pressed in another control and released
        // after the focus moved does nothing.
        if (m.WParam == VK_SPACE && FSpaceDown) {
            FSpaceDown = false;
            SetPressed(FMouseTracking);
            NotifyClicked();
            return;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (m.Msg == WM_KILLFOCUS) {
            FSpaceDown = false;
            // Losing the focus drops a Space press without a click, while a mouse hold that shows
            // pressed now goes on.
            SetPressed(FMouseTracking && FPressed);
        }
        Invalidate();
        break;
    default: break;
    }
    TCustomControl::DefaultHandler(m);
}

// ---- TButton ----

TButton::TButton(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 75, 25); }

void TButton::SetDefault(bool value) {
    if (FDefault == value) return;
    FDefault = value;
    Invalidate();
}

bool TButton::Active() const {
    TCustomForm* form = GetParentForm(const_cast<TButton*>(this));
    TWinControl* focused = form ? form->ActiveControl() : nullptr;
    // A focused TButton takes the active role from the default one. Other TButtonControl
    // descendants fail this cast and leave it with the default button.
    if (auto* button = dynamic_cast<TButton*>(focused)) return button == this;
    return FDefault;
}

void TButton::Click() {
    // Set before OnClick, so a handler can still change the form's result, for example back to
    // mrNone to keep a modal form open.
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

LRESULT TButton::DialogCode() { return DLGC_BUTTON | (Active() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON); }

void TButton::UpdateDefaultButtons() {
    TCustomForm* form = GetParentForm(this);
    if (!form) return;
    // Recursive, because default buttons may sit inside nested containers. The button that gained
    // or lost the focus is repainted by DefaultHandler instead.
    std::function<void(TWinControl*)> walk = [&](TWinControl* parent) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* c = parent->Controls(i);
            if (auto* b = dynamic_cast<TButton*>(c); b && b->Default()) b->Invalidate();
            if (auto* w = dynamic_cast<TWinControl*>(c)) walk(w);
        }
    };
    walk(form);
}

void TButton::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        if (HIWORD(m.WParam) == BN_CLICKED) Click();
        return;
    case CM_DIALOGKEY: {
        TWMKey key(m);
        bool mine = (key.CharCode() == VK_RETURN && Active()) || (key.CharCode() == VK_ESCAPE && FCancel);
        // With Shift, Ctrl or Alt held, or when the button cannot take the focus, the key goes on
        // to the inherited dispatch.
        if (mine && KeyDataToShiftState(key.KeyData()).Bits() == 0 && CanFocus()) {
            Click();
            m.Result = 1;
            return;
        }
        break;
    }
    case CM_DIALOGCHAR: {
        TWMChar key(m);
        if (IsAccel(key.CharCode(), Caption()) && CanFocus()) {
            Click();
            m.Result = 1;
            return;
        }
        break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TButtonControl::Dispatch(m);
        UpdateDefaultButtons();
        return;
    default: break;
    }
    TButtonControl::Dispatch(m);
}

void TButton::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->FillSolidRect(r, clBtnFace);
    TButtonFaceState state;
    state.Pressed = Pressed();
    state.Default = Active();
    state.Focused = Focused();
    state.Enabled = Enabled();
    theme::DrawButtonFace(*c, r, state);
    c->Font()->Assign(Font());
    // A clear brush keeps the text from painting a background box over the face just drawn.
    c->Brush()->SetStyle(bsClear);
    Cardinal flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (Enabled()) {
        c->Font()->SetColor(clBtnText);
        DrawText(*c, Caption(), r, flags);
    } else {
        theme::DrawDisabledText(*c, Caption(), r, flags);
    }
    c->Brush()->SetStyle(bsSolid);
    if (Focused()) {
        TRect focus = r;
        InflateRect(focus, -1, -1);
        theme::DrawFocusRect(*c, focus);
    }
}

void TButton::Publish(TPublisher<TButton>& p) {
    PublishControlProperties(p, {"Anchors", "BiDiMode"});
    p.Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
    PublishControlProperties(p, {"Caption"});
    p.Property("Default", &TButton::Default, &TButton::SetDefault).Default(false);
    PublishControlProperties(p, {"DragCursor", "DragMode", "Enabled", "Font"});
    p.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(mrNone);
    PublishControlProperties(p, {"ParentBiDiMode", "ParentShowHint", "ParentFont", "PopupMenu", "ShowHint", "TabOrder",
                                 "TabStop", "Visible", "OnClick", "OnContextPopup", "OnDragDrop", "OnDragOver",
                                 "OnEndDrag", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown",
                                 "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

} // namespace vcl
