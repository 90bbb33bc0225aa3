/*
 * Draws a box or a dot with a caption and turns button notifications and accelerator keys into
 * state changes. Both controls run the same path: Dispatch picks out the click or the key, and a
 * setter compares, stores, repaints and then calls Click. A state assigned from code takes that
 * path too, so it reaches OnClick like a user's click unless clicks are disabled or the control is
 * loading. Painting reads the stored state and shares two detail helpers, one for the geometry and
 * one for the caption and its focus rectangle.
 */
#include "ui/stdctrls/checkbox.h"

#include <algorithm>

#include "graphics/drawtext.h"
#include "ui/controls/publish.h"
#include "ui/core/queue.h"
#include "ui/stdctrls/look.h"
#include "ui/stdctrls/measure.h"
#include "ui/stdctrls/textutil.h"

namespace vcl {

// ---- shared layout ----

void detail::CheckLayout(const TRect& client, Integer boxSize, TAlignment alignment, TRect& box, TRect& caption) {
    // Centres the box vertically: a 13-pixel box in a client 17 high starts at (17 - 13) / 2 = 2
    // below the top.
    Integer top = client.Top + (client.Height() - boxSize) / 2;
    if (alignment == taLeftJustify) {
        box = {client.Right - boxSize, top, client.Right, top + boxSize};
        // Leaves a gap of 4 pixels beside the box: in a client 97 wide with a 13-pixel box, the
        // box covers 84 to 97 and the caption ends at 80.
        caption = {client.Left, client.Top, box.Left - 4, client.Bottom};
    } else {
        box = {client.Left, top, client.Left + boxSize, top + boxSize};
        caption = {box.Right + 4, client.Top, client.Right, client.Bottom};
    }
}

void detail::PaintCheckCaption(TCanvas& c, TControl& control, const TRect& caption, bool focused) {
    c.Font()->Assign(control.Font());
    // A clear brush keeps the text from painting its own background over what is already there. It
    // is set back to solid below, as later drawing on the same canvas expects.
    c.Brush()->SetStyle(bsClear);
    Cardinal flags = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    if (control.Enabled()) DrawText(c, control.Caption(), TRect(caption), flags);
    else theme::DrawDisabledText(c, control.Caption(), caption, flags);
    c.Brush()->SetStyle(bsSolid);
    if (focused && !control.Caption().empty()) {
        // The focus rectangle hugs the text, not the whole caption area, so the text is measured
        // from an empty rectangle and centred by hand to match DT_VCENTER. Text 50 wide at left 17
        // gives a rectangle from 16 to 68, cut at the caption's right edge.
        TRect text = MeasureDrawText(*control.Font(), control.Caption(), {0, 0, 0, 0}, DT_SINGLELINE);
        Integer top = caption.Top + (caption.Height() - text.Height()) / 2;
        TRect focus{caption.Left - 1, top - 1, std::min(caption.Right, caption.Left + text.Width() + 1), top + text.Height() + 1};
        theme::DrawFocusRect(c, focus);
    }
}

// ---- TCustomCheckBox ----

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 97, 17); }

void TCustomCheckBox::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

// The new state is stored before Click runs, so an OnClick handler reads the new value. Setting
// the present state again does nothing, which also ends a handler that assigns the same value
// back.
void TCustomCheckBox::SetState(TCheckBoxState value) {
    if (FState == value) return;
    FState = value;
    Invalidate();
    if (!ClicksDisabled() && !IsLoading()) Click();
}

void TCustomCheckBox::Toggle() {
    switch (FState) {
    case cbUnchecked: SetState(cbChecked); break;
    // AllowGrayed matters just for this step. A box that is already grayed still moves on to
    // unchecked when AllowGrayed is off.
    case cbChecked: SetState(FAllowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
    }
}

void TCustomCheckBox::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        if (HIWORD(m.WParam) == BN_CLICKED) Toggle();
        return;
    case CM_DIALOGCHAR: {
        TWMChar key(m);
        if (IsAccel(key.CharCode(), Caption()) && CanFocus()) {
            SetFocus();
            // SetFocus runs other controls' exit code, which may move the focus elsewhere; the box
            // then keeps its state. The key counts as handled either way.
            if (Focused()) Toggle();
            m.Result = 1;
            return;
        }
        break;
    }
    default: break;
    }
    TButtonControl::Dispatch(m);
}

void TCustomCheckBox::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->FillSolidRect(r, Color());
    TRect box, caption;
    detail::CheckLayout(r, theme::CheckBoxSize, FAlignment, box, caption);
    // The state is passed as its number, so the drawing code depends on the order of
    // TCheckBoxState.
    theme::DrawCheckBox(*c, box, static_cast<int>(FState), Enabled(), Pressed());
    detail::PaintCheckCaption(*c, *this, caption, Focused());
}

void TCheckBox::Publish(TPublisher<TCheckBox>& p) {
    p.Property("Alignment", &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment).Default(taRightJustify);
    p.Property("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed).Default(false);
    PublishControlProperties(p, {"Anchors", "BiDiMode", "Caption"});
    // Checked can't tell grayed from unchecked, so it is not stored; State below carries the full
    // value.
    p.Property("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked).Stored(false);
    PublishControlProperties(p, {"Color", "Ctl3D", "DragCursor", "DragMode", "Enabled", "Font", "ParentBiDiMode",
                                 "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint"});
    p.Property("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState).Default(cbUnchecked);
    PublishControlProperties(p, {"TabOrder", "TabStop", "Visible", "OnClick", "OnContextPopup", "OnDragDrop",
                                 "OnDragOver", "OnEndDrag", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp",
                                 "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
    // Only the checked button of a group is reached with Tab.
    SetTabStop(false);
}

void TRadioButton::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

// Unchecking stops after the repaint, so the calls made on the siblings below neither recurse
// further nor click. Each button takes its tab stop along with its dot, which moves the group's
// tab stop to the newly checked one.
void TRadioButton::SetChecked(bool value) {
    if (FChecked == value) return;
    FChecked = value;
    SetTabStop(value);
    Invalidate();
    if (!value) return;
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i)); sibling && sibling != this)
                sibling->SetChecked(false);
    // Only checking clicks: the button that loses its dot stays quiet.
    if (!ClicksDisabled() && !IsLoading()) Click();
}

void TRadioButton::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        // Clicking a button that is already checked returns early in SetChecked, so it raises no
        // second OnClick.
        if (HIWORD(m.WParam) == BN_CLICKED) SetChecked(true);
        else if (HIWORD(m.WParam) == BN_DOUBLECLICKED) DblClick();
        return;
    case CM_DIALOGCHAR: {
        TWMChar key(m);
        if (IsAccel(key.CharCode(), Caption()) && CanFocus()) {
            SetFocus();
            if (Focused()) SetChecked(true);
            m.Result = 1;
            return;
        }
        break;
    }
    case WM_SETFOCUS: {
        // The base class handles the focus change first, so OnClick runs with the focus already in
        // place. A negative GetKeyState means the key is down; arriving with Tab or the mouse
        // leaves the loop without checking.
        TButtonControl::Dispatch(m);
        // Arriving with an arrow key checks the button, as moving in a radio group does.
        for (int key : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT})
            if (GetKeyState(key) < 0) {
                SetChecked(true);
                break;
            }
        return;
    }
    default: break;
    }
    TButtonControl::Dispatch(m);
}

void TRadioButton::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->FillSolidRect(r, Color());
    TRect box, caption;
    detail::CheckLayout(r, theme::RadioButtonSize, FAlignment, box, caption);
    theme::DrawRadioButton(*c, box, FChecked, Enabled(), Pressed());
    detail::PaintCheckCaption(*c, *this, caption, Focused());
}

void TRadioButton::Publish(TPublisher<TRadioButton>& p) {
    p.Property("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment).Default(taRightJustify);
    PublishControlProperties(p, {"Anchors", "BiDiMode", "Caption"});
    p.Property("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
    PublishControlProperties(p, {"Color", "Ctl3D", "DragCursor", "DragMode", "Enabled", "Font", "ParentBiDiMode",
                                 "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint",
                                 "TabOrder", "TabStop", "Visible", "OnClick", "OnContextPopup", "OnDblClick",
                                 "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit", "OnKeyDown",
                                 "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

} // namespace vcl
