// TZVQBE2: building the dialog form and its condition rows, and the rows' handlers.

#include <algorithm>

#include "graphics/bitmap.h"
#include "rtl/resources.h"
#include "ui/core/keys.h"
#include "ui/core/screen.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/measure.h"
#include "ui/stdctrls/panel.h"
#include "ui/stdctrls/scrollbox.h"
#include "zvqbe2.h"
#include "zvqbe2_detail.h"

namespace zorva {

using namespace vcl;
using zvqbe2::detail::TUpdateLock;

namespace {

// The distance between the tops of two rows, also used as the scroll step and to size the form.
constexpr Integer kRowHeight = 23;
constexpr Integer kBaseWidth = 520;      // the form's width with the narrowest field column
// The fixed left positions in the rows are laid out for this width; FExtraWidth shifts them when
// the column is wider.
constexpr Integer kMinFieldColumn = 111;
// A list of exactly this many items is how FieldComboBoxChange recognises that the string
// operators are absent.
constexpr int kGeneralOperators = 8;     // "=" to "NOTNULL"; then "SW", "$", "N$"
// Row tags count up from 0, so -1 can never match one in DeleteButtonClick.
constexpr Integer kNoRow = -1;           // the tag of controls that belong to no row

// The width of `text` in `font`, as a canvas's TextWidth gives it, without a window.
Integer TextWidth(const TFont& font, const std::string& text) {
    // DT_NOPREFIX counts an "&" as a visible character, so a caption with an accelerator measures
    // slightly wider than it is drawn.
    return MeasureDrawText(font, text, TRect{0, 0, 0, 0}, DT_SINGLELINE | DT_NOPREFIX).Width();
}

void SetResourceGlyph(TBitBtn* button, const char* name) {
    TBitmap glyph;
    glyph.LoadFromResourceName(HInstance(), name);
    button->SetGlyph(&glyph);
}

// "fcb3" for every control of the row whose field combo is "fcb3".
std::string FieldComboNameOf(const TComponent* control) {
    const std::string& name = control->Name();
    // Cuts off the three-letter prefix, so "ocbfcb3" gives "fcb3". It is not meant for the field
    // combo itself, whose name has no prefix. A name of three letters or fewer gives an empty
    // string.
    return name.size() > 3 ? name.substr(3) : std::string{};
}

} // namespace

// ---- finding things on the dialog ----

TComponent* TZVQBE2::DialogComponent(const std::string& name) const {
    // Gives null without a dialog or for an unknown name, so callers test the result.
    return FDialogForm ? FDialogForm->FindComponent(name) : nullptr;
}

TBitBtn* TZVQBE2::SaveButton() const { return dynamic_cast<TBitBtn*>(DialogComponent("btnSaveFilter")); }

// Counts the field combos, one per row. The other controls of a row carry "fcb" only after their
// prefix, so a test at the start of the name passes them over.
int TZVQBE2::RowCount() const {
    int rows = 0;
    for (int i = 0; FScrollBox && i < FScrollBox->ControlCount(); ++i)
        if (FScrollBox->Controls(i)->Name().rfind("fcb", 0) == 0) ++rows;
    return rows;
}

// Goes by the index and not the text shown, because the combo may display labels. This needs the
// combo items to stay in the order of FFields. No selection gives an empty name.
std::string TZVQBE2::RowField(TComboBox* fieldCombo) const {
    int index = fieldCombo ? fieldCombo->ItemIndex() : -1;
    if (index < 0 || index >= FFields->Count()) return {};
    return FFields->Strings(index);
}

TFieldType TZVQBE2::FieldType(const std::string& field) const {
    if (!FDataSet || field.empty()) return ftUnknown;
    // Field objects come first; the definitions serve a closed dataset that has none. An unknown
    // field ends as ftUnknown and is offered the eight general operators.
    if (TField* f = FDataSet->FindField(field)) return f->DataType();
    int def = FDataSet->FieldDefs().IndexOf(field);
    return def >= 0 ? FDataSet->FieldDefs()[def]->DataType() : ftUnknown;
}

std::string TZVQBE2::FieldCaption(const std::string& field) const {
    if (FUseDisplayLabels && FDataSet)
        if (TField* f = FDataSet->FindField(field)) return f->DisplayLabel();
    return field;
}

// ---- the form ----

void TZVQBE2::MeasureFieldColumn() {
    Integer widest = 0;
    {
        // The dialog does not exist yet at this point, so a temporary form supplies the default
        // font to measure with.
        std::unique_ptr<TForm, savedfilters::TFreeObject> plain(new TForm(nullptr));
        for (int i = 0; i < FFields->Count(); ++i)
            widest = std::max(widest, TextWidth(*plain->Font(), FieldCaption(FFields->Strings(i))));
    }
    // A widest caption of 150 gives a column of 175, an extra width of 64 and a form 584 wide; one
    // of 80 gives 105, which is raised to 111.
    FFieldColumnWidth = std::max(widest + 25, kMinFieldColumn);
    Integer screenWidth = Screen().Width();
    // Keeps the form no wider than the screen: at 640 pixels the column is cut to 231, which makes
    // the extra width 120 and the form 640.
    if (screenWidth < FFieldColumnWidth - kMinFieldColumn + kBaseWidth)
        FFieldColumnWidth = screenWidth - kBaseWidth + kMinFieldColumn;
    FExtraWidth = FFieldColumnWidth - kMinFieldColumn;
}

void TZVQBE2::BuildDialog() {
    MeasureFieldColumn();
    // The component's own Tag serves as the row counter: each control of a row copies it, and
    // CreateDeleteButton moves it on.
    SetTag(0);
    // CreateNewCondition adds the row height before it places a row, so the first row stands at
    // 23.
    FNextRowTop = 0;
    FLastScrollPos = 0;
    FSaveRequested = false;
    FFilterLoaded = false;
    FManualFilter.clear();

    // The form has no owner, so it must be freed explicitly. The controls are owned by the form
    // and go with it.
    FDialogForm = new TForm(nullptr);
    TForm* form = FDialogForm;
    form->SetCaption(FDialogLabels->Title());
    form->SetPosition(poScreenCenter);
    form->SetBorderIcons({biSystemMenu});
    form->SetBorderStyle(bsSingle);
    form->SetWidth(FExtraWidth + kBaseWidth);
    // The 69 is the height of the bottom panel, and nine row heights make the rest, 276 in all.
    // More rows are reached by scrolling.
    form->SetClientHeight(69 + 9 * kRowHeight);
    // Lets DialogKeyDown see a key before the focused combo or edit does.
    form->SetKeyPreview(true);
    form->OnKeyDown = TKeyEvent(this, &TZVQBE2::DialogKeyDown);

    auto* bottom = new TPanel(form);
    bottom->SetName("BottomPanel");
    bottom->SetParent(form);
    bottom->SetCaption("");
    bottom->SetHeight(69);
    bottom->SetAlign(alBottom);
    bottom->SetBevelInner(bvLowered);
    bottom->SetBevelOuter(bvNone);
    auto* client = new TPanel(form);
    client->SetParent(form);
    client->SetCaption("");
    client->SetAlign(alClient);
    client->SetBevelInner(bvLowered);
    client->SetBevelOuter(bvNone);
    FScrollBox = new TScrollBox(form);
    FScrollBox->SetName("TheScrollBox");
    FScrollBox->SetParent(client);
    FScrollBox->SetAlign(alClient);
    FScrollBox->VertScrollBar()->SetIncrement(kRowHeight);

    // Has to be read before CreateStoredRows, which sets FConditionCount to 1 when nothing is
    // stored. The Save button below depends on the difference.
    FStartConditionCount = FConditionCount;
    CreateStoredRows();

    auto makeCheck = [&](const char* name, const std::string& caption, bool checked) {
        auto* box = new TCheckBox(form);
        box->SetName(name);
        box->SetParent(bottom);
        box->SetCaption(caption);
        box->SetChecked(checked);
        // The width follows the caption, with 17 pixels added for the box, so translated texts get
        // the room they need.
        box->SetBounds(0, 11, TextWidth(*form->Font(), caption) + 17, box->Height());
        return box;
    };
    makeCheck("CaseSensitive", FDialogLabels->CaseSensitive(), FOptions.Contains(qboCaseSensitive))->SetLeft(53);
    auto* paren = makeCheck("LeadingParenthesis", FDialogLabels->LeadingParenthesis(), FUseLeadingParenthesis);
    // Fixes the right edge at 478; a longer caption grows to the left. A box 120 wide starts at
    // 358.
    paren->SetLeft(478 - paren->Width());

    auto makeButton = [&](const char* name, Integer left, const std::string& caption) {
        auto* button = new TBitBtn(form);
        button->SetName(name);
        button->SetParent(bottom);
        button->SetLeft(left);
        button->SetTop(34);
        button->SetCaption(caption);
        return button;
    };
    TBitBtn* ok = makeButton("btnOK", 53, "");
    // Setting the kind also sets a standard caption, so the caption from the labels must follow
    // it.
    ok->SetKind(bkOK);
    ok->SetCaption(FDialogLabels->OKButton());
    TBitBtn* cancel = makeButton("btnCancel", 140, "");
    cancel->SetKind(bkCancel);
    cancel->SetCaption(FDialogLabels->CancelButton());
    TBitBtn* clear = makeButton("btnClear", 227, FDialogLabels->ClearButton());
    SetResourceGlyph(clear, "BTNCLEARVALUES2");
    clear->OnClick = TNotifyEvent(this, &TZVQBE2::ClearValues2);
    TBitBtn* load = makeButton("btnLoadFilter", 314, FDialogLabels->LoadButton());
    SetResourceGlyph(load, "BTNLOADFILTER2");
    load->OnClick = TNotifyEvent(this, &TZVQBE2::LoadFilter);
    // Without a file name, and without the right to choose one, there is nothing to load from.
    load->SetEnabled(FOptions.Contains(qboCanSelectFile) || !FFilterFileName.empty());
    TBitBtn* save = makeButton("btnSaveFilter", 401, FDialogLabels->SaveButton());
    SetResourceGlyph(save, "BTNSAVEFILTER2");
    // Save closes the dialog just as OK does; the flag set by SetSaveFilter is what tells the two
    // apart afterwards.
    save->SetModalResult(mrOk);
    save->OnClick = TNotifyEvent(this, &TZVQBE2::SetSaveFilter);
    // With no stored condition Save waits until the row handlers find something worth saving.
    save->SetEnabled(FStartConditionCount > 0);
    // Comes after SetKind and the resource glyphs, which would otherwise put the pictures back.
    // The plus and minus buttons keep theirs, having no caption.
    if (!FUseGlyphs)
        for (TBitBtn* b : {ok, cancel, clear, load, save}) b->SetGlyph(nullptr);
}

void TZVQBE2::CreateStoredRows() {
    if (FConditionCount > 0) {
        for (int i = 0; i < FConditionCount; ++i) {
            CreateNewCondition(i);
            // Each row but the last gets a minus button, and creating it also advances the tag.
            // Three conditions thus get tags 0, 1 and 2, with the plus button left on the third
            // row.
            if (i < FConditionCount - 1) CreateDeleteButton();
        }
    } else {
        // An index of -1 asks for a blank row.
        CreateNewCondition(-1);
        FConditionCount = 1;
    }
}


void TZVQBE2::CreateNewCondition(int index) {
    TUpdateLock lock(FDialogForm);
    // An index of -1, or one beyond the end of a shorter list, yields an empty text, which the
    // creating methods take as "nothing stored".
    auto stored = [&](const TStringList& list) {
        return index >= 0 && index < list.Count() ? list.Strings(index) : std::string{};
    };
    const std::string field = stored(*FConditionFields), value = stored(*FConditionValues);
    const std::string code = stored(*FConditionOperators), joiner = stored(*FConditionJoiners);

    // Children of a scroll box move when it scrolls; the next row goes below the last one
    // where it is now.
    Integer position = FScrollBox->VertScrollBar()->Position();
    if (position != 0) {
        // With the last row created at 184 and the box then scrolled by 46, that row now stands at
        // 138 and the next goes to 184 + 23 - 46 = 161. FLastScrollPos remembers the 46, so a
        // further row at the same position is moved by 23 only.
        FNextRowTop += kRowHeight - position + FLastScrollPos;
        FLastScrollPos = position;
    } else {
        FNextRowTop += kRowHeight;
    }
    const Integer top = FNextRowTop;

    // Takes the lowest free number, so names stay unique after deletions: with "fcb1" deleted from
    // three rows, the next row is "fcb1" again although it stands last. The number in a name is
    // therefore no row position.
    int number = 0;
    while (FDialogForm->FindComponent("fcb" + std::to_string(number))) ++number;
    const std::string comboName = "fcb" + std::to_string(number);
    // Precedes the field combo because the label's number is RowCount() + 1, and the combo would
    // already be counted.
    CreateLabel(comboName, top);
    TComboBox* fieldCombo = CreateFieldComboBox(field, top);
    // The controls that follow build their names from this one, so it must be set before they are
    // created.
    fieldCombo->SetName(comboName);
    // The edit control looks up this combo to decide whether it is enabled, so the operator comes
    // before it.
    CreateOperatorComboBox(fieldCombo, code, top);
    CreateEditControl(fieldCombo, value, top);
    CreateBooleanOperatorComboBox(fieldCombo, joiner, top);
    CreateContinueButton(top);
    // While stored rows are being created only the last one takes the focus; a blank row takes it
    // at once.
    if (index < 0 || index == FConditionCount - 1) FDialogForm->SetActiveControl(fieldCombo);
}

TComboBox* TZVQBE2::CreateCombo(const std::string& name, Integer left, Integer top, Integer width) {
    TComboBox* combo = FOptions.Contains(qboAutoAdvance) ? new TZVQBE2ComboBox(FDialogForm) : new TComboBox(FDialogForm);
    if (!name.empty()) combo->SetName(name);
    combo->SetParent(FScrollBox);
    combo->SetStyle(csDropDownList);
    combo->SetBounds(left, top, width, combo->Height());
    // Marks the control as part of the current row, which is how DeleteButtonClick finds it.
    combo->SetTag(Tag());
    return combo;
}

void TZVQBE2::CreateLabel(const std::string& fieldComboName, Integer top) {
    auto* label = new TLabel(FDialogForm);
    label->SetName("lbl" + fieldComboName);
    label->SetParent(FScrollBox);
    label->SetCaption(std::to_string(RowCount() + 1));
    label->SetLeft(2);
    label->SetTop(top + 3);
    label->SetTag(Tag());
}

TComboBox* TZVQBE2::CreateFieldComboBox(const std::string& field, Integer top) {
    TComboBox* combo = CreateCombo("", 17, top, FFieldColumnWidth);
    for (int i = 0; i < FFields->Count(); ++i) combo->Items()->Add(FieldCaption(FFields->Strings(i)));
    int selected = 0;
    if (!field.empty()) {
        // When labels are shown the items do not hold field names, so the name is sought in
        // FFields, whose order is the same. A field no longer offered gives -1 and leaves the
        // combo unselected; a blank row starts on the first field.
        selected = FUseDisplayLabels ? FFields->IndexOf(field) : combo->Items()->IndexOf(field);
    }
    combo->SetItemIndex(selected);
    combo->OnChange = TNotifyEvent(this, &TZVQBE2::FieldComboBoxChange);
    return combo;
}

void TZVQBE2::FillOperators(TComboBox* combo, TFieldType type) {
    const TZVQBE2Operators& captions = *FDialogLabels->Operators();
    int count = kGeneralOperators;
    // A string field gets "starts with" as ninth operator, and the two "contains" operators only
    // with Advantage tables. Item positions equal those in OperatorCodes.
    if (type == ftString) count = FUsingAdvantageTables ? 11 : 9;
    combo->Items()->Clear();
    for (int i = 0; i < count; ++i) combo->Items()->Add(captions.Caption(i));
}

void TZVQBE2::CreateOperatorComboBox(TComboBox* fieldCombo, const std::string& code, Integer top) {
    // Columns are one pixel apart: the field combo ends at 17 + 111 = 128, this one runs from 129
    // to 245, the edit follows at 246, the joiner at 397 and the button at 468, each moved by
    // FExtraWidth.
    TComboBox* combo = CreateCombo("ocb" + fieldCombo->Name(), FExtraWidth + 129, top, 116);
    combo->SetDropDownCount(11);
    FillOperators(combo, FieldType(RowField(fieldCombo)));
    const auto& codes = OperatorCodes();
    int position = 0;
    if (!code.empty()) position = static_cast<int>(std::find(codes.begin(), codes.end(), code) - codes.begin());
    // An unknown code is found at position 11, past the end of any list, and selects nothing. The
    // same happens to "$", position 9, when the field offers only nine operators.
    combo->SetItemIndex(position < combo->Items()->Count() ? position : -1);
    combo->OnChange = TNotifyEvent(this, &TZVQBE2::OperatorComboBoxChange);
}

void TZVQBE2::CreateEditControl(TComboBox* fieldCombo, const std::string& value, Integer top) {
    auto* edit = new TEdit(FDialogForm);
    edit->SetName("edt" + fieldCombo->Name());
    edit->SetParent(FScrollBox);
    edit->SetBounds(FExtraWidth + 246, top, 150, edit->Height());
    edit->SetText(value);
    edit->SetTag(Tag());
    // A stored null test has nothing to type, as when it is chosen.
    if (auto* ocb = dynamic_cast<TComboBox*>(DialogComponent("ocb" + fieldCombo->Name()))) {
        int position = ocb->ItemIndex();
        edit->SetEnabled(position != 6 && position != 7);
    }
    // Attached after the text is set, so filling in a stored value does not run EditChange.
    edit->OnChange = TNotifyEvent(this, &TZVQBE2::EditChange);
}

void TZVQBE2::CreateBooleanOperatorComboBox(TComboBox* fieldCombo, const std::string& joiner, Integer top) {
    TComboBox* combo = CreateCombo("bcb" + fieldCombo->Name(), FExtraWidth + 397, top, 70);
    const auto& joiners = BooleanOperators();
    for (const std::string& j : joiners) combo->Items()->Add(j);
    auto found = std::find(joiners.begin(), joiners.end(), joiner);
    // An empty or unknown joiner shows no choice, the normal state of a new row.
    combo->SetItemIndex(joiner.empty() || found == joiners.end() ? -1 : static_cast<int>(found - joiners.begin()));
    combo->OnChange = TNotifyEvent(this, &TZVQBE2::BooleanComboBoxChange);
}

void TZVQBE2::CreateDeleteButton() {
    // The plus button still stands on the row the minus button is for.
    auto* plus = dynamic_cast<TControl*>(DialogComponent("btnContinue"));
    // The row's own position is taken from the plus button, so this must run before
    // CreateContinueButton moves it.
    const Integer top = plus ? plus->Top() : FNextRowTop;
    auto* button = new TSpeedButton(FDialogForm);
    button->SetName("btnDelete" + std::to_string(Tag()));
    button->SetParent(FScrollBox);
    button->SetBounds(FExtraWidth + 468, top, 21, 21);
    button->SetTag(Tag());
    TBitmap glyph;
    glyph.LoadFromResourceName(HInstance(), "BTNMINUSSIGN2");
    button->SetGlyph(&glyph);
    button->OnClick = TNotifyEvent(this, &TZVQBE2::DeleteButtonClick);
    // The next row gets a new tag. Deleting a row does not turn the counter back, so no two rows
    // on the dialog share one.
    SetTag(Tag() + 1);
}

void TZVQBE2::CreateContinueButton(Integer top) {
    // There is a single plus button, created with the first row and afterwards only moved to the
    // newest one.
    auto* button = dynamic_cast<TBitBtn*>(DialogComponent("btnContinue"));
    if (!button) {
        button = new TBitBtn(FDialogForm);
        button->SetName("btnContinue");
        button->SetParent(FScrollBox);
        button->SetCaption("");
        button->SetTag(kNoRow);
        SetResourceGlyph(button, "BTNPLUSSIGN2");
        button->OnClick = TNotifyEvent(this, &TZVQBE2::ContinueButtonClick);
    }
    button->SetBounds(FExtraWidth + 468, top, 21, 21);
    // Puts the button behind the controls of the new row in the tab order.
    button->SetTabOrder(static_cast<TTabOrder>(FScrollBox->ControlCount()));
    // Another row can follow only once this one says how it joins the next.
    button->SetEnabled(false);
}

// Frees every control of the scroll box, the plus button included, and creates the rows again from
// the condition lists. Names and tags start over from 0, which works because the old controls are
// gone first.
void TZVQBE2::RebuildRows() {
    TUpdateLock lock(FDialogForm);
    while (FScrollBox->ControlCount() > 0) FScrollBox->Controls(FScrollBox->ControlCount() - 1)->Free();
    SetTag(0);
    FNextRowTop = 0;
    FLastScrollPos = 0;
    FConditionCount = FConditionFields->Count();
    FStartConditionCount = FConditionCount;
    CreateStoredRows();
}

// ---- the rows' handlers ----

void TZVQBE2::ContinueButtonClick(TObject*) {
    // Must come first: it gives the present last row its minus button under the current tag and
    // advances the tag for the row created next.
    CreateDeleteButton();
    CreateNewCondition(-1);
    ++FConditionCount;
}

void TZVQBE2::DeleteButtonClick(TObject* Sender) {
    auto* button = dynamic_cast<TSpeedButton*>(Sender);
    if (!button) return;
    TUpdateLock lock(FDialogForm);
    const Integer row = button->Tag();
    // Read before the button is freed, since the rows below are found by it.
    const Integer top = button->Top();
    // The controls are collected before any is freed, because freeing one shortens the list being
    // walked. Five belong to a row besides the button: label, field combo, operator combo, edit
    // and joiner combo.
    std::vector<TControl*> doomed;
    for (int i = 0; i < FScrollBox->ControlCount() && doomed.size() < 5; ++i) {
        TControl* c = FScrollBox->Controls(i);
        if (c != button && c->Tag() == row) doomed.push_back(c);
    }
    for (TControl* c : doomed) c->Free();
    button->Free();
    for (int i = 0; i < FScrollBox->ControlCount(); ++i) {
        TControl* c = FScrollBox->Controls(i);
        // Closes the gap. With rows at 23, 46 and 69, deleting the second moves the third and the
        // plus button to 46, and its label changes from 3 to 2.
        if (c->Top() > top) {
            c->SetTop(c->Top() - kRowHeight);
            if (auto* label = dynamic_cast<TLabel*>(c)) label->SetCaption(std::to_string(std::stoi(label->Caption()) - 1));
        }
    }
    // The next new row then follows directly below the last one.
    FNextRowTop -= kRowHeight;
}

void TZVQBE2::FieldComboBoxChange(TObject* Sender) {
    auto* fieldCombo = dynamic_cast<TComboBox*>(Sender);
    if (!fieldCombo) return;
    auto* ocb = dynamic_cast<TComboBox*>(DialogComponent("ocb" + fieldCombo->Name()));
    if (!ocb) return;
    TStrings* items = ocb->Items();
    const TZVQBE2Operators& captions = *FDialogLabels->Operators();
    // Only the end of the list is changed, so the eight general operators keep their positions. A
    // list that already has all 11 items stays as it is.
    if (FieldType(RowField(fieldCombo)) == ftString) {
        if (items->Count() == kGeneralOperators) items->Add(captions.StartsWith());
        if (FUsingAdvantageTables && items->Count() <= 10) {
            items->Add(captions.Contains());
            items->Add(captions.DoesNotContain());
        }
    } else if (items->Count() > kGeneralOperators) {
        // Nine items lose one and are back to eight; eleven lose this one and then the two below.
        items->Delete(items->Count() - 1);
        if (items->Count() > kGeneralOperators) {
            items->Delete(items->Count() - 1);
            items->Delete(items->Count() - 1);
        }
    }
}

void TZVQBE2::OperatorComboBoxChange(TObject* Sender) {
    auto* ocb = dynamic_cast<TComboBox*>(Sender);
    if (!ocb) return;
    auto* edit = dynamic_cast<TCustomEdit*>(DialogComponent("edt" + FieldComboNameOf(ocb)));
    if (!edit) return;
    int position = ocb->ItemIndex();
    edit->SetEnabled(position != 6 && position != 7);
    // In a single row a null test is complete without a value, so Save becomes available; with
    // several rows it is always enabled.
    if (TBitBtn* save = SaveButton()) save->SetEnabled(RowCount() <= 1 ? !edit->Enabled() : true);
}

void TZVQBE2::EditChange(TObject* Sender) {
    auto* edit = dynamic_cast<TCustomEdit*>(Sender);
    if (!edit) return;
    // A single row without a value is not worth saving; with two or more rows the text no longer
    // matters.
    if (TBitBtn* save = SaveButton()) save->SetEnabled(RowCount() < 2 ? !edit->Text().empty() : true);
}

void TZVQBE2::BooleanComboBoxChange(TObject* Sender) {
    // The plus button stands on the last row, so an equal Top identifies that row's joiner.
    auto* plus = dynamic_cast<TBitBtn*>(DialogComponent("btnContinue"));
    auto* joiner = dynamic_cast<TControl*>(Sender);
    // Only the last row's joiner lets another row follow.
    if (plus && joiner && joiner->Top() == plus->Top()) plus->SetEnabled(true);
}

void TZVQBE2::DialogKeyDown(TObject*, Word& Key, TShiftState) {
    if (Key != VK_INSERT) return;
    auto* plus = dynamic_cast<TBitBtn*>(DialogComponent("btnContinue"));
    if (plus && plus->Enabled()) {
        // The key is used up only when a row is added, so the focused control does not act on it
        // as well. While the plus button is disabled, Insert passes through.
        Key = 0;
        ContinueButtonClick(plus);
    }
}

void TZVQBE2::ClearValues2(TObject*) {
    if (RowCount() > 0) {
        TUpdateLock lock(FDialogForm);
        TControl* plus = dynamic_cast<TControl*>(DialogComponent("btnContinue"));
        // Runs backwards because each Free shortens the list. The plus button is spared, and
        // CreateNewCondition moves it to the blank row.
        for (int i = FScrollBox->ControlCount() - 1; i >= 0; --i) {
            TControl* c = FScrollBox->Controls(i);
            if (c != plus) c->Free();
        }
        FNextRowTop = 0;
        FLastScrollPos = 0;
        CreateNewCondition(-1);
    }
    FConditionCount = 1;
    // Acts on the dataset at once, without waiting for OK.
    ClearFilter();
}

void TZVQBE2::SetSaveFilter(TObject*) { FSaveRequested = true; }

} // namespace zorva
