/*
 * Draws a captioned frame around child controls and builds on it a group that keeps one radio
 * button per string of its item list. Changes to the strings come back through ItemsChanged, which
 * makes the button vector match and lays the buttons out again. A selection made by the user or by
 * code ends in ButtonClick, where the sender's position in the vector becomes the item index.
 * While the component loads, index and strings are only stored; Loaded then reconciles them and
 * creates the buttons.
 */
#include "ui/stdctrls/groupbox.h"

#include <algorithm>

#include "graphics/drawtext.h"
#include "graphics/fonts.h"
#include "ui/controls/publish.h"
#include "ui/stdctrls/look.h"
#include "ui/stdctrls/textutil.h"

namespace vcl {

// ---- TCustomGroupBox ----

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                                  csReplicatable};
    SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    // With a text height of 13 and Ctl3D on, a rect of 0, 0, 185, 105 becomes 2, 15, 183, 103: the
    // caption comes off the top, then two pixels off every side.
    rect.Top += GetTextMetrics(*Font()).tmHeight;
    InflateRect(rect, -1, -1);
    if (Ctl3D()) InflateRect(rect, -1, -1);
}

void TCustomGroupBox::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->FillSolidRect(r, Color());
    c->Font()->Assign(Font());
    Integer h = GetTextMetrics(*Font()).tmHeight;
    // The frame's top edge runs through the middle of the caption: a height of 13 puts it 5 pixels
    // down. The gap spans the two rows of that edge, one pixel wider than the text on both sides,
    // so the line does not cross the letters.
    TRect frame{r.Left, r.Top + h / 2 - 1, r.Right, r.Bottom};
    TRect gap;
    TRect text;
    if (!Caption().empty()) {
        TSize extent = TextExtentOf(*Font(), StripHotkey(Caption()));
        text = Bounds(r.Left + 8, r.Top, extent.cx, h);
        gap = {text.Left - 1, frame.Top, text.Right + 1, frame.Top + 2};
    }
    theme::DrawGroupFrame(*c, frame, Color(), gap);
    if (text.IsEmpty()) return;
    // A clear brush keeps the text from painting a background box; the solid style is put back
    // afterwards because the canvas is shared with later drawing.
    c->Brush()->SetStyle(bsClear);
    Cardinal flags = DT_LEFT | DT_SINGLELINE;
    if (Enabled()) DrawText(*c, Caption(), text, flags);
    else theme::DrawDisabledText(*c, Caption(), text, flags);
    c->Brush()->SetStyle(bsSolid);
}

void TCustomGroupBox::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_DIALOGCHAR: {
        TWMChar key(m);
        // The caption's accelerator moves the focus to a control inside the box. Result 1 marks
        // the key as handled; without a match the message goes on to the base class.
        if (IsAccel(key.CharCode(), Caption()) && CanFocus()) {
            SelectNext(nullptr, true, true);
            m.Result = 1;
            return;
        }
        break;
    }
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
        // The base class handles the change first. Realign is needed because AdjustClientRect
        // depends on the font's height.
        TCustomControl::Dispatch(m);
        Realign();
        Invalidate();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TGroupBox::Publish(TPublisher<TGroupBox>& p) {
    PublishControlProperties(p, {"Align", "Anchors", "BiDiMode", "Caption", "Color", "Ctl3D", "DragCursor",
                                 "DragMode", "Enabled", "Font", "ParentBiDiMode", "ParentColor", "ParentCtl3D",
                                 "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint", "TabOrder", "TabStop",
                                 "Visible", "OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver",
                                 "OnEndDrag", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp",
                                 "OnStartDrag"});
}

// ---- TGroupButton ----

TGroupButton::TGroupButton(TComponent* owner) : TRadioButton(owner) {}

void TGroupButton::KeyDown(Word& key, TShiftState shift) {
    TRadioButton::KeyDown(key, shift);
    // The key is passed by reference, so the group sees what the button's own handler left of it,
    // and the caller sees what the group left.
    if (auto* group = dynamic_cast<TCustomRadioGroup*>(Parent())) group->KeyDown(key, shift);
}

void TGroupButton::KeyPress(char32_t& key) {
    TRadioButton::KeyPress(key);
    auto* group = dynamic_cast<TCustomRadioGroup*>(Parent());
    if (!group) return;
    group->KeyPress(key);
    // The group's handler has seen the key by now. Clearing it stops backspace and space from
    // going further when the selection may not change.
    if ((key == U'\b' || key == U' ') && !group->CanModify()) key = 0;
}

// ---- TCustomRadioGroup ----

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner)
    : TCustomGroupBox(owner), FItems(std::make_unique<TStringList>()) {
    // This replaces the set from the base constructor, so csAcceptsControls, csCaptureMouse,
    // csClickEvents and csReplicatable no longer apply.
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    FItems->SetOnChange(TNotifyEvent(this, &TCustomRadioGroup::ItemsChanged));
}

TCustomRadioGroup::~TCustomRadioGroup() {
    FItems->SetOnChange(nullptr);
    std::vector<TGroupButton*> buttons;
    // Notification erases from FButtons, so the loop walks a separate vector that a removal during
    // Free cannot change.
    buttons.swap(FButtons);
    for (TGroupButton* b : buttons) b->Free();
}

TGroupButton* TCustomRadioGroup::Buttons(int index) const {
    if (index < 0 || index >= ButtonCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FButtons[static_cast<size_t>(index)];
}

void TCustomRadioGroup::ItemsChanged(TObject*) {
    if (IsLoading()) return;
    // The index follows the position, not the text: index 4 with three strings left becomes 2, and
    // an emptied list gives -1.
    if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
    UpdateButtons();
}

void TCustomRadioGroup::UpdateButtons() {
    // SetChecked below can raise clicks; the flag makes ButtonClick ignore them, so a rebuild
    // neither changes FItemIndex nor fires the group's click.
    FUpdating = true;
    // Existing buttons are reused by position, and only the difference in number is created here
    // or freed from the end below.
    while (ButtonCount() < FItems->Count()) {
        auto* b = new TGroupButton(this);
        b->SetParent(this);
        b->OnClick = TNotifyEvent(this, &TCustomRadioGroup::ButtonClick);
        FButtons.push_back(b);
    }
    while (ButtonCount() > FItems->Count()) {
        TGroupButton* b = FButtons.back();
        FButtons.pop_back();
        b->Free();
    }
    for (int i = 0; i < ButtonCount(); ++i) {
        TGroupButton* b = FButtons[static_cast<size_t>(i)];
        b->SetCaption(FItems->Strings(i));
        b->SetEnabled(Enabled());
        b->SetChecked(i == FItemIndex);
    }
    FUpdating = false;
    ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
    if (FButtons.empty()) return;
    int count = ButtonCount();
    // Rounded up, so 7 buttons in 3 columns stand as 3, 3 and 1. FColumns is at least 1 and the
    // vector is not empty here, so neither division meets a zero.
    int perColumn = (count + FColumns - 1) / FColumns;
    Integer textHeight = GetTextMetrics(*Font()).tmHeight;
    Integer width = (Width() - 10) / FColumns;
    Integer room = Height() - textHeight - 5;
    Integer height = std::max<Integer>(1, room / perColumn);
    // Half of the pixels that do not divide evenly go above the first row. With height 105, text
    // height 13 and 4 rows, room is 87, a row is 21 and the remainder 3 moves top from 14 to 15.
    Integer top = textHeight + 1 + (room % perColumn) / 2;
    for (int i = 0; i < count; ++i)
        FButtons[static_cast<size_t>(i)]->SetBounds((i / perColumn) * width + 8, (i % perColumn) * height + top, width,
                                                    height);
}

void TCustomRadioGroup::SetItemIndex(Integer value) {
    // The strings may not have arrived yet, so the value is kept unclamped until Loaded checks it
    // against the item count.
    if (IsLoading()) {
        FItemIndex = value;
        return;
    }
    value = std::clamp<Integer>(value, -1, ButtonCount() - 1);
    if (value == FItemIndex) return;
    if (FItemIndex >= 0) FButtons[static_cast<size_t>(FItemIndex)]->SetChecked(false);
    // Stored before the new button is checked, so a handler run by that click already reads the
    // new index. A value of -1 leaves no button to check.
    FItemIndex = value;
    // Checking the button clicks it, and its click is the group's.
    if (value >= 0) FButtons[static_cast<size_t>(value)]->SetChecked(true);
}

void TCustomRadioGroup::SetColumns(Integer value) {
    // The lower limit also protects the divisions in ArrangeButtons.
    value = std::clamp<Integer>(value, 1, 16);
    if (FColumns == value) return;
    FColumns = value;
    ArrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::ButtonClick(TObject* sender) {
    if (FUpdating) return;
    auto it = std::find(FButtons.begin(), FButtons.end(), sender);
    if (it == FButtons.end()) return;
    FItemIndex = static_cast<Integer>(it - FButtons.begin());
    Click();
}

void TCustomRadioGroup::Notification(TComponent* component, TOperation operation) {
    TCustomGroupBox::Notification(component, operation);
    // The buttons are owned by the group, which frees them before its own destructor runs.
    if (operation == opRemove) FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), component), FButtons.end());
}

void TCustomRadioGroup::Loaded() {
    TCustomGroupBox::Loaded();
    if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
    UpdateButtons();
}

void TCustomRadioGroup::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_SIZE:
        // The base class goes first in these cases, so the layout and the enabled state are taken
        // from the group after it has processed the message.
        TCustomGroupBox::Dispatch(m);
        ArrangeButtons();
        return;
    case CM_ENABLEDCHANGED:
        TCustomGroupBox::Dispatch(m);
        for (TGroupButton* b : FButtons) b->SetEnabled(Enabled());
        return;
    case CM_FONTCHANGED:
        TCustomGroupBox::Dispatch(m);
        ArrangeButtons();
        return;
    default: break;
    }
    TCustomGroupBox::Dispatch(m);
}

void TRadioGroup::Publish(TPublisher<TRadioGroup>& p) {
    PublishControlProperties(p, {"Align", "Anchors", "BiDiMode", "Caption", "Color"});
    // The defaults here and for ItemIndex repeat the initial values of FColumns and FItemIndex;
    // change them together.
    p.Property("Columns", &TCustomRadioGroup::Columns, &TCustomRadioGroup::SetColumns).Default(1);
    PublishControlProperties(p, {"Ctl3D", "DragCursor", "DragMode", "Enabled", "Font"});
    p.Property("ItemIndex", &TCustomRadioGroup::ItemIndex, &TCustomRadioGroup::SetItemIndex).Default(-1);
    p.Property("Items", &TCustomRadioGroup::Items, &TCustomRadioGroup::SetItems);
    PublishControlProperties(p, {"ParentBiDiMode", "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint",
                                 "PopupMenu", "ShowHint", "TabOrder", "TabStop", "Visible", "OnClick",
                                 "OnContextPopup", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                                 "OnStartDrag"});
}

} // namespace vcl
