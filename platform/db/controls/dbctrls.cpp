/*
 * Binds an edit, a label, a check box and a memo to one dataset field each, through a
 * TFieldDataLink member whose callbacks call back into the control. DataChange brings the field's
 * value into the control, and UpdateData writes the control's value to the field when the link
 * asks for it. User input must first get FDataLink.Edit() to succeed and is then marked with
 * Modified; leaving the control calls UpdateRecord, and a refused value keeps the focus there. The
 * edit and the memo raise FSettingText while they load text, and the check box disables clicks, so
 * a load is not taken for user input.
 */
#include "db/controls/dbctrls.h"

#include "ui/controls/publish.h"
#include "ui/core/metrics.h"

namespace vcl {

namespace {

// A null field counts as no string field, so callers need no test of their own.
bool IsStringField(const TField* field) {
    return field && (field->DataType() == ftString || field->DataType() == ftFixedChar ||
                     field->DataType() == ftWideString);
}

// Keys that change an edit's text without a character: they need the record in edit mode.
bool ChangesText(Word key, TShiftState shift) {
    // Shift+Insert pastes, so it changes the text as Delete does; Insert alone does not.
    return key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift));
}

// Characters that go into the text (Backspace, Ctrl+V and Ctrl+X included).
bool IsEditingChar(char32_t key) { return key >= 32 || key == 8 || key == 22 || key == 24; }

// Writes the control's pending value; when the field refuses it, the focus stays (or comes
// back) here with the text selected and the field's error goes on.
void UpdateOnExit(TFieldDataLink& link, TCustomEdit& edit) {
    try {
        link.UpdateRecord();
    } catch (...) {
        // The text is selected before the focus moves, and the exception is rethrown so the
        // caller's exit handling stops as well.
        edit.SelectAll();
        if (edit.CanFocus()) edit.SetFocus();
        throw;
    }
}

} // namespace

// ---- TDBEdit ----

TDBEdit::TDBEdit(TComponent* owner) : TCustomEdit(owner) {
    // The callbacks capture this, which holds because the link is a member and cannot outlive the
    // control.
    FDataLink.SetControl(this);
    FDataLink.SetOnDataChange([this](TObject*) { DataChange(); });
    FDataLink.SetOnEditingChange([this](TObject*) { EditingChange(); });
    FDataLink.SetOnUpdateData([this](TObject*) { UpdateData(); });
    // Sets the starting state: outside the designer the box is read-only until the link reports
    // editing.
    UpdateEditReadOnly();
}

// Detaches while the members and the base still exist, so a callback set off by the detaching
// finds a whole control.
TDBEdit::~TDBEdit() { FDataLink.SetDataSource(nullptr); }

void TDBEdit::SetDataSource(TDataSource* source) {
    FDataLink.SetDataSource(source);
}

// This is the user's setting and lives in the link. The box's own flag is worked out from it and
// the editing state.
void TDBEdit::SetReadOnly(bool value) {
    FDataLink.SetReadOnly(value);
    UpdateEditReadOnly();
}

// The base setter must be named in full: plain SetReadOnly would call this method again without
// end. In the designer an unbound edit stays writable, as there is no record to protect.
void TDBEdit::UpdateEditReadOnly() {
    // Typing starts the edit itself (KeyPress); the box takes text only while editing.
    TCustomEdit::SetReadOnly(!FDataLink.Editing() && !(IsDesigning() && !FDataLink.Field()));
}

void TDBEdit::DataChange() {
    TField* field = FDataLink.Field();
    // Keeps Change from marking the record as modified while its own value is loaded. TDone resets
    // the flag even when a call below throws.
    FSettingText = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FSettingText};
    if (field) {
        // A MaxLength of 0 counts as not set and is filled from the size of a string field; for a
        // field of size 20 the box takes 20 characters. A limit that is already set is left alone,
        // and other field types set none.
        if (IsStringField(field) && MaxLength() == 0) SetMaxLength(field->Size());
        // Text() is the form that UpdateData hands back to SetText, so it is shown while the user
        // can edit here. Otherwise the display form is shown.
        SetText(FFocused && FDataLink.CanModify() ? field->Text() : field->DisplayText());
    } else {
        SetText(IsDesigning() ? Name() : std::string());
    }
}

void TDBEdit::EditingChange() { UpdateEditReadOnly(); }

// Needs a bound field; the pointer is not tested.
void TDBEdit::UpdateData() { FDataLink.Field()->SetText(Text()); }

void TDBEdit::Change() {
    // Changes made by DataChange arrive here too, and the flag filters them out.
    if (!FSettingText) FDataLink.Modified();
    TCustomEdit::Change();
}

void TDBEdit::KeyDown(Word& key, TShiftState shift) {
    // The base goes first and may change or clear the key, so the tests below see what it left.
    TCustomEdit::KeyDown(key, shift);
    // A zeroed key is not acted on further, so a record that cannot be edited keeps its text.
    if (ChangesText(key, shift) && !FDataLink.Edit()) key = 0;
    // Escape is consumed when there is a change to drop; otherwise the key is passed on unchanged.
    if (key == VK_ESCAPE && FDataLink.IsModified()) {
        FDataLink.Reset();
        SelectAll();
        key = 0;
    }
}

void TDBEdit::KeyPress(char32_t& key) {
    TCustomEdit::KeyPress(key);
    if (key == 27) {
        key = 0;  // Escape was handled as a key
        return;
    }
    // Edit() has to succeed before the character goes in, because the box is read-only until
    // EditingChange unlocks it. Ctrl+C is character 3 and no editing character, so copying works
    // without starting an edit.
    if (IsEditingChar(key) && !FDataLink.Edit()) {
        MessageBeep(0);
        key = 0;
    }
}

void TDBEdit::Dispatch(TMessage& m) {
    if (HandleEditingMessage(FDataLink, m)) return;
    switch (m.Msg) {
    case CM_ENTER:
        // Coming back after a refused value keeps the user's text.
        if (!FFocused && !FDataLink.IsModified() && FDataLink.CanModify()) {
            // Must be set before DataChange, which reads it to choose the editable text over the
            // display text.
            FFocused = true;
            DataChange();
        }
        FFocused = true;
        break;
    case CM_EXIT:
        // If this throws, FFocused stays true and the base never gets CM_EXIT. When the focus
        // comes back, CM_ENTER then does not reload the field over the refused text.
        UpdateOnExit(FDataLink, *this);
        // Cleared before DataChange so that the display form comes back.
        FFocused = false;
        DataChange();
        break;
    default: break;
    }
    TCustomEdit::Dispatch(m);
}

void TDBEdit::Publish(TPublisher<TDBEdit>& p) {
    PublishControlProperties(p, {"Anchors"});
    p.Property("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect).Default(true);
    p.Property("AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize).Default(true);
    p.Property("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle);
    p.Property("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase).Default(ecNormal);
    PublishControlProperties(p, {"Color", "Ctl3D"});
    p.Property("DataField", &TDBEdit::DataField, &TDBEdit::SetDataField);
    p.Property("DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource);
    PublishControlProperties(p, {"DragCursor", "DragMode", "Enabled", "Font"});
    p.Property("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection).Default(true);
    p.Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
    PublishControlProperties(p, {"ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint"});
    p.Property("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar).Default('\0');
    PublishControlProperties(p, {"PopupMenu"});
    // Publishes the link's setting, not the box's flag, which switches with every edit.
    p.Property("ReadOnly", &TDBEdit::ReadOnly, &TDBEdit::SetReadOnly).Default(false);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop", "Visible"});
    p.Property("OnChange", &TCustomEdit::GetOnChange, &TCustomEdit::SetOnChange);
    PublishControlProperties(p, {"OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter",
                                 "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove",
                                 "OnMouseUp", "OnStartDrag"});
}

// ---- TDBText ----

TDBText::TDBText(TComponent* owner) : TCustomLabel(owner) {
    // Agrees with the default that Publish declares for AutoSize; change the two together.
    SetAutoSize(false);
    // Field data may contain an ampersand: "R&D" must appear as written and not as an underlined
    // D.
    SetShowAccelChar(false);
    FDataLink.SetControl(this);
    // There is no update callback, since a label never writes to the field.
    FDataLink.SetOnDataChange([this](TObject*) { DataChange(); });
}

TDBText::~TDBText() { FDataLink.SetDataSource(nullptr); }

void TDBText::SetDataSource(TDataSource* source) {
    FDataLink.SetDataSource(source);
}

void TDBText::DataChange() {
    TField* field = FDataLink.Field();
    // An unbound label shows its name in the designer, where it would otherwise be invisible, and
    // nothing at run time.
    SetCaption(field ? field->DisplayText() : (IsDesigning() ? Name() : std::string()));
}

void TDBText::Publish(TPublisher<TDBText>& p) {
    PublishControlProperties(p, {"Align"});
    p.Property("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment).Default(taLeftJustify);
    PublishControlProperties(p, {"Anchors"});
    p.Property("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(false);
    PublishControlProperties(p, {"Color"});
    p.Property("DataField", &TDBText::DataField, &TDBText::SetDataField);
    p.Property("DataSource", &TDBText::DataSource, &TDBText::SetDataSource);
    PublishControlProperties(p, {"DragCursor", "DragMode", "Enabled", "Font", "ParentColor", "ParentFont",
                                 "ParentShowHint", "PopupMenu", "ShowHint"});
    p.Property("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent).Default(false);
    p.Property("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(tlTop);
    PublishControlProperties(p, {"Visible"});
    p.Property("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(false);
    PublishControlProperties(p, {"OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnMouseDown",
                                 "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

// ---- TDBCheckBox ----

namespace {

// The items of a ";"-separated list, trimmed of nothing: the texts are taken as written.
std::vector<std::string> ValueItems(const std::string& list) {
    // The loop runs while start <= size, so an empty list gives one empty item and the result is
    // never empty. "Yes;Y" has size 5: it yields "Yes" from 0 to 3, then "Y" from 4 to 5, and
    // stops at start 6. A trailing semicolon adds an empty item.
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Compares byte by byte without regard to case: "yes" equals "YES", while "Y" and "Yes" differ in
// length and fail at once. The casts are needed because tolower is undefined for negative char
// values.
bool SameTextAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An empty list holds one empty item, so it matches an empty value.
bool ValueMatch(const std::string& list, const std::string& value) {
    for (const std::string& item : ValueItems(list))
        if (SameTextAscii(item, value)) return true;
    return false;
}

} // namespace

TDBCheckBox::TDBCheckBox(TComponent* owner) : TCustomCheckBox(owner) {
    SetState(cbUnchecked);
    FDataLink.SetControl(this);
    FDataLink.SetOnDataChange([this](TObject*) { DataChange(); });
    FDataLink.SetOnUpdateData([this](TObject*) { UpdateData(); });
}

TDBCheckBox::~TDBCheckBox() { FDataLink.SetDataSource(nullptr); }

void TDBCheckBox::SetDataSource(TDataSource* source) {
    FDataLink.SetDataSource(source);
}

void TDBCheckBox::SetValueChecked(const std::string& value) {
    FValueChecked = value;
    // The same record may now map to another state, so the box is worked out again.
    DataChange();
}

void TDBCheckBox::SetValueUnchecked(const std::string& value) {
    FValueUnchecked = value;
    DataChange();
}

// A boolean field ignores the value lists. For other types the checked list is tried first, so a
// text in both lists counts as checked. With "Yes;Y" as the checked list, "y" gives checked; a
// text found in neither list gives grayed.
TCheckBoxState TDBCheckBox::FieldState() const {
    TField* field = FDataLink.Field();
    if (!field || field->IsNull()) return cbGrayed;
    if (field->DataType() == ftBoolean) return field->AsBoolean() ? cbChecked : cbUnchecked;
    std::string text = field->Text();
    if (ValueMatch(FValueChecked, text)) return cbChecked;
    if (ValueMatch(FValueUnchecked, text)) return cbUnchecked;
    return cbGrayed;
}

void TDBCheckBox::DataChange() {
    // The state follows the record; only the user's toggles are clicks.
    bool disabled = ClicksDisabled();
    // The former setting is saved and put back, so a caller that had already disabled clicks keeps
    // them disabled.
    SetClicksDisabled(true);
    // FieldState would return grayed for a missing field. The separate test shows an unbound box
    // as unchecked and leaves grayed to null or unmatched values.
    SetState(FDataLink.Field() ? FieldState() : cbUnchecked);
    SetClicksDisabled(disabled);
}

void TDBCheckBox::UpdateData() {
    TField* field = FDataLink.Field();
    // Grayed stands for null, the reverse of what FieldState reads.
    if (State() == cbGrayed) {
        field->Clear();
    } else if (field->DataType() == ftBoolean) {
        field->SetAsBoolean(Checked());
    } else {
        std::vector<std::string> items = ValueItems(Checked() ? FValueChecked : FValueUnchecked);
        // Several texts are accepted on reading but the first one is written: "Yes;Y" stores
        // "Yes". front() needs no test because ValueItems returns at least one item.
        field->SetText(items.front());
    }
}

void TDBCheckBox::Toggle() {
    // Edit mode comes before the toggle, since entering it can load the record's value again and
    // would undo a state set earlier. On refusal the box stays as it was.
    if (!FDataLink.Edit()) return;
    TCustomCheckBox::Toggle();
    FDataLink.Modified();
}

void TDBCheckBox::KeyPress(char32_t& key) {
    TCustomCheckBox::KeyPress(key);
    if (key == 27) {
        FDataLink.Reset();
        key = 0;
    } else if (key == ' ' && !FDataLink.Edit()) {
        // This is just the signal; Toggle asks Edit() itself and holds the state back.
        MessageBeep(0);
    }
}

void TDBCheckBox::Dispatch(TMessage& m) {
    // A refused value brings the focus back, and the exception leaves before the base handles the
    // exit.
    if (m.Msg == CM_EXIT) {
        try {
            FDataLink.UpdateRecord();
        } catch (...) {
            if (CanFocus()) SetFocus();
            throw;
        }
    }
    TCustomCheckBox::Dispatch(m);
}

void TDBCheckBox::Publish(TPublisher<TDBCheckBox>& p) {
    p.Property("Alignment", &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment).Default(taRightJustify);
    p.Property("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed).Default(false);
    PublishControlProperties(p, {"Anchors", "Caption", "Color", "Ctl3D"});
    p.Property("DataField", &TDBCheckBox::DataField, &TDBCheckBox::SetDataField);
    p.Property("DataSource", &TDBCheckBox::DataSource, &TDBCheckBox::SetDataSource);
    PublishControlProperties(p, {"DragCursor", "DragMode", "Enabled", "Font", "ParentColor", "ParentCtl3D",
                                 "ParentFont", "ParentShowHint", "PopupMenu"});
    p.Property("ReadOnly", &TDBCheckBox::ReadOnly, &TDBCheckBox::SetReadOnly).Default(false);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop"});
    // Both value lists use a Stored test where other properties here declare a Default.
    p.Property("ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::SetValueChecked)
        .Stored(&TDBCheckBox::IsValueCheckedStored);
    p.Property("ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::SetValueUnchecked)
        .Stored(&TDBCheckBox::IsValueUncheckedStored);
    PublishControlProperties(p, {"Visible", "OnClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                                 "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp",
                                 "OnStartDrag"});
}

// ---- TDBMemo ----

TDBMemo::TDBMemo(TComponent* owner) : TCustomMemo(owner) {
    FDataLink.SetControl(this);
    FDataLink.SetOnDataChange([this](TObject*) { DataChange(); });
    FDataLink.SetOnEditingChange([this](TObject*) { UpdateEditReadOnly(); });
    FDataLink.SetOnUpdateData([this](TObject*) { UpdateData(); });
    UpdateEditReadOnly();
}

TDBMemo::~TDBMemo() { FDataLink.SetDataSource(nullptr); }

void TDBMemo::SetDataSource(TDataSource* source) {
    FDataLink.SetDataSource(source);
}

void TDBMemo::SetReadOnly(bool value) {
    FDataLink.SetReadOnly(value);
    UpdateEditReadOnly();
}

// Unlike TDBEdit, there is no exception for an unbound control in the designer.
void TDBMemo::UpdateEditReadOnly() { TCustomEdit::SetReadOnly(!FDataLink.Editing()); }

void TDBMemo::DataChange() {
    TField* field = FDataLink.Field();
    FSettingText = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FSettingText};
    if (!field) SetText(IsDesigning() ? Name() : std::string());
    else if (field->IsBlob()) SetText(field->AsString());
    else SetText(FFocused && FDataLink.CanModify() ? field->Text() : field->DisplayText());
}

void TDBMemo::UpdateData() {
    TField* field = FDataLink.Field();
    // Mirrors DataChange: what was read with AsString goes back through SetAsString. A field must
    // be bound.
    if (field->IsBlob()) field->SetAsString(Text());
    else field->SetText(Text());
}

void TDBMemo::Change() {
    if (!FSettingText) FDataLink.Modified();
    TCustomMemo::Change();
}

void TDBMemo::KeyDown(Word& key, TShiftState shift) {
    TCustomMemo::KeyDown(key, shift);
    if (ChangesText(key, shift) && !FDataLink.Edit()) key = 0;
    if (key == VK_ESCAPE && FDataLink.IsModified()) {
        // Drops the change like TDBEdit but does not select the whole text afterwards.
        FDataLink.Reset();
        key = 0;
    }
}

void TDBMemo::KeyPress(char32_t& key) {
    TCustomMemo::KeyPress(key);
    if (key == 27) {
        key = 0;
        return;
    }
    // Enter is 13, below the range IsEditingChar accepts, yet it adds a line in a memo and so
    // needs edit mode too.
    if ((IsEditingChar(key) || key == 13) && !FDataLink.Edit()) {
        MessageBeep(0);
        key = 0;
    }
}

void TDBMemo::Dispatch(TMessage& m) {
    if (HandleEditingMessage(FDataLink, m)) return;
    switch (m.Msg) {
    case CM_ENTER:
        // Blobs are left out because their text does not depend on the focus, and a reload would
        // change nothing. CanModify() is tested before Field() is used, and the order relies on it
        // being false without a field.
        if (!FFocused && !FDataLink.IsModified() && FDataLink.CanModify() && !FDataLink.Field()->IsBlob()) {
            FFocused = true;
            DataChange();
        }
        FFocused = true;
        break;
    case CM_EXIT:
        UpdateOnExit(FDataLink, *this);
        FFocused = false;
        // The field may be gone by now, so it is tested first. A non-blob field returns to its
        // display form.
        if (FDataLink.Field() && !FDataLink.Field()->IsBlob()) DataChange();
        break;
    default: break;
    }
    TCustomMemo::Dispatch(m);
}

void TDBMemo::Publish(TPublisher<TDBMemo>& p) {
    PublishControlProperties(p, {"Align"});
    p.Property("Alignment", &TCustomMemo::Alignment, &TCustomMemo::SetAlignment).Default(taLeftJustify);
    PublishControlProperties(p, {"Anchors"});
    p.Property("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle);
    PublishControlProperties(p, {"Color", "Ctl3D"});
    p.Property("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField);
    p.Property("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource);
    PublishControlProperties(p, {"DragCursor", "DragMode", "Enabled", "Font"});
    p.Property("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection).Default(true);
    p.Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
    PublishControlProperties(p, {"ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint", "PopupMenu"});
    // As in TDBEdit, this is the link's setting and not the changing flag of the box.
    p.Property("ReadOnly", &TDBMemo::ReadOnly, &TDBMemo::SetReadOnly).Default(false);
    p.Property("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars).Default(ssNone);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop", "Visible"});
    p.Property("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns).Default(true);
    p.Property("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs).Default(false);
    p.Property("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).Default(true);
    p.Property("OnChange", &TCustomEdit::GetOnChange, &TCustomEdit::SetOnChange);
    PublishControlProperties(p, {"OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter",
                                 "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove",
                                 "OnMouseUp", "OnStartDrag"});
}

} // namespace vcl
