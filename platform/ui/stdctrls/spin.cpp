/*
 * Provides a two-part spin button and an integer edit field with such a button inside it.
 * TSpinTracker knows the halves and times the repeats; TSpinButton feeds it mouse and timer
 * messages and raises a click event for the first press and each repeat that is due. TSpinEdit
 * wires those events to its own UpClick and DownClick, which the arrow keys use as well. The
 * edit's number lives only in its text: Value parses it and SetValue writes it back within the
 * limits.
 */
#include "ui/stdctrls/spin.h"

#include <algorithm>

#include "rtl/sysutils.h"
#include "ui/controls/publish.h"
#include "ui/core/metrics.h"
#include "ui/core/queue.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/look.h"

namespace vcl {

// ---- TSpinTracker ----

TSpinTracker::TPart TSpinTracker::HitTest(const TRect& client, bool vertical, TPoint p) {
    // Inside the client area there is no gap: what is not Up is Down, the middle line included.
    if (!client.Contains(p)) return None;
    if (PartRect(client, vertical, Up).Contains(p)) return Up;
    return Down;
}

TRect TSpinTracker::PartRect(const TRect& client, bool vertical, TPart part) {
    // The Up half is on top, or on the right in a horizontal button. An odd size gives the extra
    // pixel to the second half: a height of 25 splits into 12 for Up and 13 for Down.
    if (vertical) {
        Integer middle = client.Top + client.Height() / 2;
        return part == Up ? TRect{client.Left, client.Top, client.Right, middle}
                          : TRect{client.Left, middle, client.Right, client.Bottom};
    }
    Integer middle = client.Left + client.Width() / 2;
    return part == Up ? TRect{middle, client.Top, client.Right, client.Bottom}
                      : TRect{client.Left, client.Top, middle, client.Bottom};
}

void TSpinTracker::Press(TPart part, HWND timerWindow, UINT timerId) {
    // Ends an earlier press first, so its timer is killed while its window and id are still known.
    Release();
    FPart = part;
    FInside = part != None;
    FRepeating = false;
    FTimerWindow = timerWindow;
    FTimerId = timerId;
    if (part != None && timerWindow) SetTimer(timerWindow, timerId, InitialDelay);
}

// Tells the caller whether this tick should count as a click. The first tick replaces the initial
// delay with the shorter repeat interval by setting the same timer id again. While the pointer is
// outside, ticks go on but return false, so repeating resumes when it comes back.
bool TSpinTracker::Timer() {
    if (FPart == None) return false;
    if (!FRepeating && FTimerWindow) {
        FRepeating = true;
        SetTimer(FTimerWindow, FTimerId, RepeatInterval);
    }
    return FInside;
}

// Can be called when nothing is pressed; the timer is killed only if a window was recorded.
void TSpinTracker::Release() {
    if (FTimerWindow) KillTimer(FTimerWindow, FTimerId);
    FTimerWindow = nullptr;
    FPart = None;
    FInside = false;
    FRepeating = false;
}

void PaintSpinButtons(TCanvas& c, const TRect& client, bool vertical, TSpinTracker::TPart pressed, bool enabled) {
    using theme::TArrowDirection;
    TRect up = TSpinTracker::PartRect(client, vertical, TSpinTracker::Up);
    TRect down = TSpinTracker::PartRect(client, vertical, TSpinTracker::Down);
    // The arrow takes a third of the button, kept within 2 .. 4: a button 12 high gets 4, one 5
    // high gets 2.
    Integer arrow = std::clamp<Integer>((vertical ? up.Height() : up.Width()) / 3, 2, 4);
    theme::DrawArrowButton(c, up, vertical ? TArrowDirection::Up : TArrowDirection::Right, pressed == TSpinTracker::Up,
                           enabled, arrow);
    theme::DrawArrowButton(c, down, vertical ? TArrowDirection::Down : TArrowDirection::Left,
                           pressed == TSpinTracker::Down, enabled, arrow);
}

// ---- TSpinButton ----

TSpinButton::TSpinButton(TComponent* owner) : TCustomControl(owner) {
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 20, 25);
}

// The free notification makes the other control report its end to Notification, which clears the
// pointer. Moving to a new control withdraws the request from the old one.
void TSpinButton::SetFocusControl(TWinControl* value) {
    if (FFocusControl == value) return;
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = value;
    if (value) value->FreeNotification(this);
}

void TSpinButton::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == FFocusControl) FFocusControl = nullptr;
}

void TSpinButton::UpClick() { OnUpClick(this); }
void TSpinButton::DownClick() { OnDownClick(this); }

void TSpinButton::Fire(TSpinTracker::TPart part) {
    if (part == TSpinTracker::Up) UpClick();
    else if (part == TSpinTracker::Down) DownClick();
}

void TSpinButton::Paint() {
    PaintSpinButtons(*Canvas(), ClientRect(), true, FTracker.Pressed(), IsEnabledInTree());
}

void TSpinButton::Dispatch(TMessage& m) {
    // Only the button's own timer is consumed here; other timers go on to the inherited dispatch.
    if (m.Msg == WM_TIMER && m.WParam == kTimerId) {
        TSpinTracker::TPart part = FTracker.Part();
        if (FTracker.Timer()) Fire(part);
        return;
    }
    // The arrows are drawn differently when disabled, so a change needs a repaint.
    if (m.Msg == CM_ENABLEDCHANGED) Invalidate();
    TCustomControl::Dispatch(m);
}

void TSpinButton::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
    // Both messages press the button, so the second of two quick clicks steps as well.
    case WM_LBUTTONDBLCLK: {
        // The focus moves before the click event is raised, so the control that loses it can
        // finish its input first. The button takes the focus itself only when the focus control
        // does not qualify and its own TabStop is set.
        if (FFocusControl && FFocusControl->TabStop() && FFocusControl->CanFocus() && !FFocusControl->Focused())
            FFocusControl->SetFocus();
        else if (TabStop() && CanFocus() && !Focused())
            SetFocus();
        TSpinTracker::TPart part = TSpinTracker::HitTest(ClientRect(), true, LParamToPoint(m.LParam));
        // The press is recorded and its timer armed before Fire, so the state is complete when the
        // event handler runs.
        FTracker.Press(part, Handle(), kTimerId);
        Invalidate();
        Fire(part);
        return;
    }
    case WM_MOUSEMOVE:
        if (FTracker.Part() != TSpinTracker::None) {
            TSpinTracker::TPart part = FTracker.Part();
            bool inside = TSpinTracker::PartRect(ClientRect(), true, part).Contains(LParamToPoint(m.LParam));
            // Repaints only when the pointer crosses the edge of the held half, not on every move.
            // Leaving it does not end the press; the button can be entered again.
            if (inside != (FTracker.Pressed() == part)) {
                FTracker.SetInside(inside);
                Invalidate();
            }
        }
        return;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        if (FTracker.Part() != TSpinTracker::None) {
            FTracker.Release();
            Invalidate();
        }
        // The release ends here, while WM_CANCELMODE goes on to the inherited handler.
        if (m.Msg == WM_LBUTTONUP) return;
        break;
    default: break;
    }
    TCustomControl::DefaultHandler(m);
}

void TSpinButton::Publish(TPublisher<TSpinButton>& p) {
    // Names are published alphabetically, properties before events, so the shared ones come in
    // groups around the button's own. A new property belongs at its place in that order.
    PublishControlProperties(p, {"Align", "Anchors", "Ctl3D", "DragCursor", "DragMode", "Enabled"});
    p.Property("FocusControl", &TSpinButton::FocusControl, &TSpinButton::SetFocusControl);
    PublishControlProperties(p, {"ParentCtl3D", "ParentShowHint", "PopupMenu", "ShowHint", "TabOrder", "TabStop",
                                 "Visible"});
    p.Property("OnDownClick", &TSpinButton::GetOnDownClick, &TSpinButton::SetOnDownClick);
    PublishControlProperties(p, {"OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit", "OnStartDrag"});
    p.Property("OnUpClick", &TSpinButton::GetOnUpClick, &TSpinButton::SetOnUpClick);
}

// ---- TSpinEdit ----

TSpinEdit::TSpinEdit(TComponent* owner) : TCustomEdit(owner) {
    FButton = new TSpinButton(this);
    // Tab stops at the edit only, and a click on the button gives the focus to the edit through
    // FocusControl.
    FButton->SetTabStop(false);
    FButton->SetFocusControl(this);
    FButton->OnUpClick = TNotifyEvent(this, &TSpinEdit::UpClick);
    FButton->OnDownClick = TNotifyEvent(this, &TSpinEdit::DownClick);
    FButton->SetParent(this);
    SetText("0");
    PlaceButton();
}

void TSpinEdit::PlaceButton() {
    if (!FButton) return;
    // The button fills the right edge of the client area. In an edit narrower than 15 it starts at
    // 0 and is cut off on the right. TextRect uses the same 15, so the two must change together.
    Integer w = 15;
    FButton->SetBounds(std::max<Integer>(0, ClientWidth() - w), 0, w, ClientHeight());
}

TRect TSpinEdit::TextRect() {
    TRect r = TCustomEdit::TextRect();
    // Keeps the text clear of the button with a 2 pixel gap: in a client width of 100 the text
    // ends at 83 and the button starts at 85. The right edge never passes the left one in a narrow
    // edit.
    r.Right = std::max(r.Left, ClientWidth() - 15 - 2);
    return r;
}

Integer TSpinEdit::CheckValue(Integer value) const {
    // Equal limits mean no limit at all, as with 0 and 0. Limits given in the wrong order still
    // work: with a minimum of 10 and a maximum of 0, the value 15 becomes 10.
    if (FMaxValue != FMinValue) value = std::clamp(value, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
    return value;
}

// Text that is no number, such as an empty field or "12-3", counts as the minimum. Typed numbers
// are not limited here, so the result can lie outside the range until the edit is left.
Integer TSpinEdit::Value() const { return StrToIntDef(Text(), FMinValue); }

void TSpinEdit::SetValue(Integer value) { SetText(IntToStr(CheckValue(value))); }

void TSpinEdit::SetMinValue(Integer value) {
    FMinValue = value;
    // While loading, the other limit may not have been read yet, and limiting the value against
    // half a range could change it. Otherwise the text is brought into the new range at once.
    if (!IsLoading()) SetValue(Value());
}

void TSpinEdit::SetMaxValue(Integer value) {
    FMaxValue = value;
    if (!IsLoading()) SetValue(Value());
}

void TSpinEdit::UpClick(TObject*) {
    if (ReadOnly()) MessageBeep(MB_OK);
    else SetValue(Value() + FIncrement);
}

void TSpinEdit::DownClick(TObject*) {
    if (ReadOnly()) MessageBeep(MB_OK);
    else SetValue(Value() - FIncrement);
}

bool TSpinEdit::IsValidChar(char32_t key) const {
    // Control characters such as Backspace pass, but Enter is refused. With the editor disabled
    // they are the only ones accepted, while stepping by button and arrow keys still works.
    bool control = key < 32 && key != U'\r';
    if (!FEditorEnabled) return control;
    // Signs are accepted at any place in the text; DoExit later replaces text that does not parse.
    return control || (key >= U'0' && key <= U'9') || key == U'+' || key == U'-';
}

void TSpinEdit::KeyDown(Word& key, TShiftState shift) {
    // The key is not cleared after the step, so the inherited handler sees it too.
    if (key == VK_UP) UpClick(this);
    else if (key == VK_DOWN) DownClick(this);
    TCustomEdit::KeyDown(key, shift);
}

void TSpinEdit::KeyPress(char32_t& key) {
    if (!IsValidChar(key)) {
        // Zero tells the caller, through the reference, that the character was dropped, and it
        // also skips the inherited handler below.
        key = 0;
        MessageBeep(MB_OK);
    }
    if (key != 0) TCustomEdit::KeyPress(key);
}

void TSpinEdit::DoExit() {
    TCustomEdit::DoExit();
    // Rewrites the text when the number is out of range or not in its plain form: "007" becomes
    // "7". Text that is already right is left alone, so leaving the edit does not set it again.
    if (CheckValue(Value()) != Value() || Text() != IntToStr(Value())) SetValue(Value());
}

void TSpinEdit::SetBounds(Integer left, Integer top, Integer width, Integer height) {
    TCustomEdit::SetBounds(left, top, width, height);
    // Must follow the inherited call, because the button's place depends on the new client size.
    PlaceButton();
}

void TSpinEdit::Dispatch(TMessage& m) {
    TCustomEdit::Dispatch(m);
    // The edit handles the message first, so the button is placed by the size that results. A font
    // change is included because it can alter the height of the edit.
    if (m.Msg == WM_SIZE || m.Msg == CM_FONTCHANGED) PlaceButton();
}

void TSpinEdit::Publish(TPublisher<TSpinEdit>& p) {
    // Follows the same alphabetical order as TSpinButton, with the edit's own entries placed
    // between the shared groups.
    PublishControlProperties(p, {"Anchors"});
    p.Property("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect).Default(true);
    p.Property("AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize).Default(true);
    PublishControlProperties(p, {"Color", "Ctl3D", "DragCursor", "DragMode"});
    p.Property("EditorEnabled", &TSpinEdit::EditorEnabled, &TSpinEdit::SetEditorEnabled).Default(true);
    PublishControlProperties(p, {"Enabled", "Font"});
    p.Property("Increment", &TSpinEdit::Increment, &TSpinEdit::SetIncrement).Default(1);
    p.Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
    p.Property("MaxValue", &TSpinEdit::MaxValue, &TSpinEdit::SetMaxValue).Default(0);
    p.Property("MinValue", &TSpinEdit::MinValue, &TSpinEdit::SetMinValue).Default(0);
    PublishControlProperties(p, {"ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint", "PopupMenu"});
    p.Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop"});
    p.Property("Value", &TSpinEdit::Value, &TSpinEdit::SetValue).Default(0);
    PublishControlProperties(p, {"Visible"});
    p.Property("OnChange", &TCustomEdit::GetOnChange, &TCustomEdit::SetOnChange);
    PublishControlProperties(p, {"OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter",
                                 "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove",
                                 "OnMouseUp", "OnStartDrag"});
}

} // namespace vcl
