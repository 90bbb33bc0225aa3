/*
 * Keeps a combo box and one dataset field in step through FDataLink. The field's value comes in
 * through DataChange and SetComboText, and goes out when the link calls UpdateData, which reads
 * ComboText. Editing keys and list choices first ask FDataLink.Edit() and are swallowed or taken
 * back when it refuses; an accepted change is marked with Modified. FSettingText tells the
 * control's own updates from the user's, so showing a record does not mark it as changed.
 */
#include "db/controls/dbcombobox.h"

#include "ui/controls/publish.h"
#include "ui/core/metrics.h"

namespace vcl {

TDBComboBox::TDBComboBox(TComponent* owner) : TCustomComboBox(owner) {
    FDataLink.SetControl(this);
    FDataLink.SetOnDataChange([this](TObject*) { DataChange(); });
    FDataLink.SetOnUpdateData([this](TObject*) { UpdateData(); });
}

TDBComboBox::~TDBComboBox() { FDataLink.SetDataSource(nullptr); }

// Raises FSettingText around the update, so Change and Select treat what it triggers as the
// control's own work. TDone lowers the flag on every way out, an exception included.
void TDBComboBox::SetComboText(const std::string& text) {
    FSettingText = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FSettingText};
    if (HasEditField()) {
        SetText(text);
    } else {
        // Empty text clears the selection without a search. With the items Red and Blue, "Blue"
        // selects index 1 and an unlisted "Green" selects nothing, after which ComboText returns
        // an empty string.
        int index = text.empty() ? -1 : Items()->IndexOf(text);
        SetItemIndex(index);
    }
}

std::string TDBComboBox::ComboText() const {
    if (HasEditField()) return Text();
    Integer index = ItemIndex();
    return index >= 0 ? Items()->Strings(index) : std::string();
}

void TDBComboBox::DataChange() {
    // A refresh while the list is open would move the selection under the user, so it is skipped.
    if (DroppedDown()) return;
    TField* field = FDataLink.Field();
    SetComboText(field ? field->Text() : (IsDesigning() ? Name() : std::string()));
}

// The link must have a field when this runs: the pointer is used without a test.
void TDBComboBox::UpdateData() { FDataLink.Field()->SetText(ComboText()); }

void TDBComboBox::Change() {
    if (!FSettingText) FDataLink.Modified();
    TCustomComboBox::Change();
}

void TDBComboBox::Select() {
    // A selection made by SetComboText is no user choice, so it neither starts an edit nor marks
    // the record.
    if (FSettingText) {
        TCustomComboBox::Select();
        return;
    }
    // The list already moved; a record that cannot be edited takes the choice back. Going
    // into edit mode shows the record's value again, so the choice is put back after it.
    std::string chosen = ComboText();
    if (!FDataLink.Edit()) {
        MessageBeep(0);
        DataChange();
        return;
    }
    // This runs with FSettingText raised, so Change does not mark the link; Modified has to be
    // called by hand.
    SetComboText(chosen);
    FDataLink.Modified();
    TCustomComboBox::Select();
}

void TDBComboBox::KeyDown(Word& key, TShiftState shift) {
    TCustomComboBox::KeyDown(key, shift);
    if ((key == VK_DELETE || key == VK_BACK) && HasEditField() && !FDataLink.Edit()) key = 0;
    // With the list open, Escape is left to the list. A key already zeroed above does not get
    // here.
    if (key == VK_ESCAPE && FDataLink.IsModified() && !DroppedDown()) {
        FDataLink.Reset();
        if (HasEditField()) SelectAll();
        key = 0;
    }
}

void TDBComboBox::KeyPress(char32_t& key) {
    TCustomComboBox::KeyPress(key);
    if (key == 27) {
        key = 0;
        return;
    }
    if ((key >= 32 || key == 8) && HasEditField() && !FDataLink.Edit()) {
        MessageBeep(0);
        key = 0;
    }
}

void TDBComboBox::Dispatch(TMessage& m) {
    // Once the message is consumed here, neither the exit handling nor the base sees it.
    if (HandleEditingMessage(FDataLink, m, !DroppedDown())) return;
    switch (m.Msg) {
    case CM_EXIT:
        try {
            // A refused value throws before the base gets CM_EXIT; the focus is taken back and the
            // error goes on to the caller.
            FDataLink.UpdateRecord();
        } catch (...) {
            if (HasEditField()) SelectAll();
            if (CanFocus()) SetFocus();
            throw;
        }
        break;
    default: break;
    }
    TCustomComboBox::Dispatch(m);
}

void TDBComboBox::Publish(TPublisher<TDBComboBox>& p) {
    p.Property("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle).Default(csDropDown);
    PublishControlProperties(p, {"Anchors"});
    p.Property("CharCase", &TCustomComboBox::CharCase, &TCustomComboBox::SetCharCase).Default(ecNormal);
    PublishControlProperties(p, {"Color", "Ctl3D"});
    p.Property("DataField", &TDBComboBox::DataField, &TDBComboBox::SetDataField);
    p.Property("DataSource", &TDBComboBox::DataSource, &TDBComboBox::SetDataSource);
    PublishControlProperties(p, {"DragCursor", "DragMode"});
    p.Property("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount).Default(8);
    PublishControlProperties(p, {"Enabled", "Font"});
    p.Property("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight).Default(16);
    p.Property("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems);
    p.Property("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength).Default(0);
    PublishControlProperties(p, {"ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint", "PopupMenu"});
    p.Property("ReadOnly", &TDBComboBox::ReadOnly, &TDBComboBox::SetReadOnly).Default(false);
    PublishControlProperties(p, {"ShowHint"});
    p.Property("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted).Default(false);
    PublishControlProperties(p, {"TabOrder", "TabStop", "Visible"});
    p.Property("OnChange", &TCustomComboBox::GetOnChange, &TCustomComboBox::SetOnChange);
    PublishControlProperties(p, {"OnClick", "OnDblClick", "OnDragDrop", "OnDragOver"});
    p.Property("OnDrawItem", &TCustomComboBox::GetOnDrawItem, &TCustomComboBox::SetOnDrawItem);
    p.Property("OnDropDown", &TCustomComboBox::GetOnDropDown, &TCustomComboBox::SetOnDropDown);
    PublishControlProperties(p, {"OnEndDrag", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"});
    p.Property("OnMeasureItem", &TCustomComboBox::GetOnMeasureItem, &TCustomComboBox::SetOnMeasureItem);
    PublishControlProperties(p, {"OnStartDrag"});
}

} // namespace vcl
