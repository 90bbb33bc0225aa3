// TZVQBE: the dialog form and its condition rows.
//
// Each row is a field combo box "fcb<n>" (n the lowest number free on the form), an
// operator combo box "ocb" + that name and an edit "edt" + that name, all tagged with the
// row's number; every row but the last has a minus button "btnDelete<row>", the last one
// the plus button "btnContinue". Row numbers come from the component's Tag, which each
// minus button advances.

#include "zvqbe.h"

#include <algorithm>
#include <vector>

#include "graphics/bitmap.h"
#include "rtl/resources.h"
#include "rtl/sysutils.h"
#include "ui/core/keys.h"
#include "ui/core/paint.h"
#include "ui/core/screen.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/panel.h"
#include "ui/stdctrls/scrollbox.h"

using namespace vcl;

namespace zorva {

namespace {

constexpr Integer kRowHeight = 23;
constexpr Integer kMinFieldColumnWidth = 111;
constexpr Integer kBaseFormWidth = 450;
constexpr Integer kBottomPanelHeight = 69;
// The scroll box shows eight rows before it scrolls.
constexpr Integer kDialogClientHeight = kBottomPanelHeight + 9 * kRowHeight;

// Holds back the painting of the dialog while rows come and go. Only one window can be
// locked at a time, so a nested lock leaves the outer one in charge.
class TUpdateLock {
public:
    explicit TUpdateLock(TWinControl* control) {
        // Reading Handle would create the window, so a dialog that has none yet is left unlocked;
        // there is nothing on screen to hold back.
        if (control && control->HandleAllocated()) FLocked = LockWindowUpdate(control->Handle());
    }
    ~TUpdateLock() {
        if (FLocked) LockWindowUpdate(nullptr);
    }
    // A copy would release the lock a second time, perhaps while another holder still needs it.
    TUpdateLock(const TUpdateLock&) = delete;
    TUpdateLock& operator=(const TUpdateLock&) = delete;

private:
    bool FLocked = false;
};

void LoadGlyph(TBitBtn* button, const char* name) {
    TBitmap glyph;
    glyph.LoadFromResourceName(HInstance(), name);
    button->SetGlyph(&glyph);
}

// The row's field, operator and value controls (the first three windowed children tagged
// with the row's number).
bool IsRowControl(TControl* control, Integer row) {
    // The plus button is windowed too and keeps the number of the row it was created with, so only
    // its name tells it from that row's own controls.
    return control->Tag() == row && dynamic_cast<TWinControl*>(control) && control->Name() != "btnContinue";
}

// The width of `text` as the form's canvas measures it. A form's canvas draws only once
// its window shows, so the text is measured on a scratch bitmap in the form's font.
Integer TextWidthOn(TForm* form, const std::string& text) {
    TBitmap scratch;
    scratch.SetSize(1, 1);
    scratch.Canvas()->Font()->Assign(form->Font());
    return scratch.Canvas()->TextWidth(text);
}

} // namespace

// Sets the width of the field column from the widest caption, and FExtraWidth, by which the form
// grows and the other columns shift right. A widest caption of 150 gives a column of 175, an extra
// of 64 and a form 514 wide. On a screen of 480 the column is cut to 141, the extra to 30, and the
// form is exactly 480.
void TZVQBE::MeasureFieldColumn() {
    Integer widest = 0;
    // The form is never shown; it only supplies the font in which the captions are measured.
    TForm* probe = new TForm(nullptr);
    try {
        for (int i = 0; i < FFields->Count(); ++i)
            widest = std::max(widest, TextWidthOn(probe, FieldCaption(FFields->Strings(i))));
    } catch (...) {
        probe->Free();
        throw;
    }
    probe->Free();
    FFieldColumnWidth = std::max(widest + 25, kMinFieldColumnWidth);
    const Integer screenWidth = Screen().Width();
    if (screenWidth < FFieldColumnWidth - kMinFieldColumnWidth + kBaseFormWidth)
        FFieldColumnWidth = screenWidth - kBaseFormWidth + kMinFieldColumnWidth;
    FExtraWidth = FFieldColumnWidth - kMinFieldColumnWidth;
}

// Creates the form, its two panels and the scroll box, then the rows and the buttons. FExtraWidth
// must be set by then, as MeasureFieldColumn does. FDialogForm is assigned at once because the row
// methods find the scroll box and one another's controls by name through it.
void TZVQBE::BuildDialog() {
    auto* form = new TForm(nullptr);
    FDialogForm = form;
    form->SetCaption(FDialogLabels->Title());
    form->SetPosition(poScreenCenter);
    form->SetBorderIcons({biSystemMenu});
    form->SetBorderStyle(bsSingle);
    form->SetWidth(FExtraWidth + kBaseFormWidth);
    form->SetClientHeight(kDialogClientHeight);
    // With the preview on, the form sees Insert before the focused control does, so DialogKeyDown
    // works from within any row.
    form->SetKeyPreview(true);
    form->OnKeyDown = TKeyEvent(this, &TZVQBE::DialogKeyDown);

    auto* bottom = new TPanel(form);
    bottom->SetName("BottomPanel");
    bottom->SetParent(form);
    bottom->SetCaption("");
    bottom->SetHeight(kBottomPanelHeight);
    bottom->SetAlign(alBottom);
    auto* client = new TPanel(form);
    client->SetParent(form);
    client->SetCaption("");
    client->SetAlign(alClient);
    auto* box = new TScrollBox(form);
    box->SetName("TheScrollBox");
    box->SetParent(client);
    box->SetAlign(alClient);
    box->VertScrollBar()->SetIncrement(kRowHeight);

    FStartConditionCount = FConditionCount;
    if (FConditionCount > 0) {
        CreateStoredRows();
    } else {
        // With nothing stored the dialog still gets one blank row, and the count becomes 1 to
        // match it.
        CreateNewCondition(-1);
        FConditionCount = 1;
    }
    BuildBottomPanel();
}

void TZVQBE::BuildBottomPanel() {
    TForm* form = FDialogForm;
    auto* bottom = dynamic_cast<TPanel*>(form->FindComponent("BottomPanel"));

    auto addCheckBox = [&](const char* name, const std::string& caption, bool checked, Integer left) {
        auto* box = new TCheckBox(form);
        box->SetName(name);
        box->SetParent(bottom);
        box->SetCaption(caption);
        box->SetChecked(checked);
        box->SetBounds(left, 11, TextWidthOn(form, caption) + 17, box->Height());
    };
    addCheckBox("AllValues", FDialogLabels->AllValuesRequired(), FOptions.Contains(qbeAllValuesRequired), 10);
    addCheckBox("CaseSensitive", FDialogLabels->CaseSensitive(), FOptions.Contains(qbeCaseSensitive),
                form->ClientWidth() / 2);

    auto addButton = [&](const char* name, const std::string& caption, Integer left) {
        auto* button = new TBitBtn(form);
        button->SetName(name);
        button->SetParent(bottom);
        button->SetLeft(left);
        button->SetTop(34);
        button->SetCaption(caption);
        return button;
    };
    TBitBtn* ok = addButton("OKButton", FDialogLabels->OKButton(), 10);
    ok->SetKind(bkOK);
    // Setting Kind also puts in that kind's standard caption, so the dialog's own label is
    // assigned again after it. The cancel button needs the same.
    ok->SetCaption(FDialogLabels->OKButton());
    TBitBtn* cancel = addButton("CancelButton", FDialogLabels->CancelButton(), 97);
    cancel->SetKind(bkCancel);
    cancel->SetCaption(FDialogLabels->CancelButton());
    TBitBtn* clear = addButton("ClearButton", FDialogLabels->ClearButton(), 184);
    clear->OnClick = TNotifyEvent(this, &TZVQBE::ClearValues2);
    TBitBtn* load = addButton("LoadButton", FDialogLabels->LoadButton(), 271);
    load->OnClick = TNotifyEvent(this, &TZVQBE::LoadFilter);
    // Without a file name and without leave to choose one, LoadFilter would have nothing to open.
    load->SetEnabled(FOptions.Contains(qbeCanSelectFile) || !FFilterFileName.empty());
    TBitBtn* save = addButton("SaveButton", FDialogLabels->SaveButton(), 358);
    // Saving closes the dialog as OK does. The click handler merely sets FSaveRequested, so
    // nothing is written while the dialog is still up.
    save->SetModalResult(mrOk);
    save->OnClick = TNotifyEvent(this, &TZVQBE::SetSaveFilter);
    if (FUseGlyphs) {
        LoadGlyph(clear, "BTNCLEARVALUES");
        LoadGlyph(load, "BTNLOADFILTER");
        LoadGlyph(save, "BTNSAVEFILTER");
    } else {
        // Clears the pictures that Kind gave to the OK and cancel buttons as well.
        for (TBitBtn* button : {ok, cancel, clear, load, save}) button->SetGlyph(nullptr);
    }
}

TScrollBox* TZVQBE::ScrollBox() const {
    return dynamic_cast<TScrollBox*>(FDialogForm->FindComponent("TheScrollBox"));
}

TCheckBox* TZVQBE::CheckBox(const char* name) const {
    return dynamic_cast<TCheckBox*>(FDialogForm->FindComponent(name));
}

// Makes one row for each stored condition. The minus button follows its row at once, because it
// takes the row's number from Tag and then advances Tag for the next row. Three conditions thus
// give two minus buttons, and the last row keeps the plus button.
void TZVQBE::CreateStoredRows() {
    for (int i = 0; i < FConditionCount; ++i) {
        CreateNewCondition(i);
        if (i < FConditionCount - 1) CreateDeleteButton(FNextRowTop);
    }
}

// Throws away all rows and makes them anew from the condition lists, as LoadFilter needs. The plus
// button goes too, since it lives in the scroll box, and the first new row creates it again. Both
// position fields return to 0 together with the scroll bar, or the first row would be placed by
// the old offset.
void TZVQBE::RebuildRows() {
    TUpdateLock lock(FDialogForm);
    TScrollBox* box = ScrollBox();
    while (box->ControlCount() > 0) box->Controls(box->ControlCount() - 1)->Free();
    box->VertScrollBar()->SetPosition(0);
    FNextRowTop = 0;
    FLastScrollPos = 0;
    FConditionCount = FConditionFields->Count();
    if (FConditionCount > 0) {
        CreateStoredRows();
    } else {
        CreateNewCondition(-1);
        FConditionCount = 1;
    }
}

// Adds a row below the last one, filled from the stored condition at `index`, or blank for -1. The
// three controls share the current Tag, and the names of the operator box and the edit derive from
// the field box, which must therefore come first.
void TZVQBE::CreateNewCondition(int index) {
    TUpdateLock lock(FDialogForm);
    auto stored = [index](const TStringList* list) {
        // An index past the end of a shorter list gives an empty text instead of an error, so
        // lists of unequal length still produce complete rows.
        return index >= 0 && index < list->Count() ? list->Strings(index) : std::string();
    };
    const std::string field = stored(FConditionFields.get());
    const std::string code = stored(FConditionOperators.get());
    const std::string value = stored(FConditionValues.get());

    // Tops are client coordinates of the scroll box, which move with its position: the
    // new row goes one row below where the last one stands now.
    TScrollBox* box = ScrollBox();
    const Integer position = box->VertScrollBar()->Position();
    // If the last row was placed at 161 with the box unscrolled and the position is now 46, that
    // row stands at 115 and the new one goes to 161 + 23 - 46 + 0 = 138. After a reset to 0 the
    // first row lands at 23.
    FNextRowTop += kRowHeight - position + FLastScrollPos;
    FLastScrollPos = position;

    TComboBox* fieldCombo = CreateFieldComboBox(field);
    CreateOperatorComboBox(fieldCombo, code);
    CreateEditControl(fieldCombo, value);
    // There is a single plus button, which moves down to each new row.
    if (auto* plus = dynamic_cast<TBitBtn*>(FDialogForm->FindComponent("btnContinue"))) {
        plus->SetTop(FNextRowTop);
        plus->SetTabOrder(-1);
    } else {
        CreateContinueButton();
    }
    // While stored rows are being made, only the last one takes the focus and is scrolled into
    // view.
    if (index < 0 || index == FConditionCount - 1) {
        FDialogForm->SetActiveControl(fieldCombo);
        box->ScrollInView(fieldCombo);
    }
}

TComboBox* TZVQBE::NewRowComboBox() {
    TComboBox* combo = FOptions.Contains(qbeAutoAdvance) ? new TZVQBEComboBox(FDialogForm) : new TComboBox(FDialogForm);
    combo->SetParent(ScrollBox());
    combo->SetStyle(csDropDownList);
    combo->SetTag(Tag());
    return combo;
}

// Creates the field box under the lowest free number, so the number of a deleted row is used
// again: with fcb0 and fcb2 present the new box is fcb1.
TComboBox* TZVQBE::CreateFieldComboBox(const std::string& field) {
    int number = 0;
    while (FDialogForm->FindComponent("fcb" + IntToStr(number))) ++number;
    TComboBox* combo = NewRowComboBox();
    combo->SetName("fcb" + IntToStr(number));
    combo->SetBounds(4, FNextRowTop, FFieldColumnWidth, combo->Height());
    for (int i = 0; i < FFields->Count(); ++i) combo->Items()->Add(FieldCaption(FFields->Strings(i)));
    int selected = 0;
    // The items are added in the order of FFields, so when they show display labels, the position
    // of the field's name in FFields is also its position in the box.
    if (!field.empty()) selected = FUseDisplayLabels ? FFields->IndexOf(field) : combo->Items()->IndexOf(field);
    // A stored field that is not in the list leaves the box with no choice, and so does an empty
    // list, where position 0 does not exist.
    combo->SetItemIndex(selected < combo->Items()->Count() ? selected : -1);
    combo->OnChange = TNotifyEvent(this, &TZVQBE::FieldComboboxChange);
    return combo;
}

// Adds only the captions still missing, starting at the present item count. It can therefore fill
// a new box or extend a general list with the string operators, and a choice already made keeps
// its position.
void TZVQBE::FillOperators(TComboBox* operatorCombo, bool stringField) {
    const TZVQBEOperators* captions = FDialogLabels->Operators();
    const int count = stringField ? TZVQBEOperators::Count : TZVQBEOperators::GeneralCount;
    for (int i = operatorCombo->Items()->Count(); i < count; ++i) operatorCombo->Items()->Add(captions->Caption(i));
}

// The captions must stand in the same order as FOperatorCodes, since the position of the stored
// code there is used directly as the item index.
void TZVQBE::CreateOperatorComboBox(TComboBox* fieldCombo, const std::string& code) {
    TComboBox* combo = NewRowComboBox();
    combo->SetName("ocb" + fieldCombo->Name());
    combo->SetBounds(FExtraWidth + 118, FNextRowTop, 116, combo->Height());
    combo->SetDropDownCount(TZVQBEOperators::Count);
    const std::string field = RowField(fieldCombo);
    FillOperators(combo, !field.empty() && FieldTypeOf(field) == ftString);
    // A stored operator this field does not offer (its type changed) falls back to "equals".
    int selected = code.empty() ? 0 : FOperatorCodes->IndexOf(code);
    combo->SetItemIndex(selected >= 0 && selected < combo->Items()->Count() ? selected : 0);
}

void TZVQBE::CreateEditControl(TComboBox* fieldCombo, const std::string& value) {
    auto* edit = new TEdit(FDialogForm);
    edit->SetParent(ScrollBox());
    edit->SetName("edt" + fieldCombo->Name());
    edit->SetTag(Tag());
    edit->SetBounds(FExtraWidth + 235, FNextRowTop, 150, edit->Height());
    edit->SetText(value);
}

// Gives the current last row its minus button. Name and tag use the row's number, by which
// DeleteButtonClick finds the row's controls.
void TZVQBE::CreateDeleteButton(Integer top) {
    auto* button = new TSpeedButton(FDialogForm);
    button->SetParent(ScrollBox());
    button->SetName("btnDelete" + IntToStr(Tag()));
    button->SetTag(Tag());
    button->SetBounds(FExtraWidth + 385, top, 21, 21);
    TBitmap glyph;
    glyph.LoadFromResourceName(HInstance(), "BTNMINUSSIGN");
    button->SetGlyph(&glyph);
    button->OnClick = TNotifyEvent(this, &TZVQBE::DeleteButtonClick);
    // Advanced only after the button has its number, so that the row created next gets a new one.
    SetTag(Tag() + 1);
}

void TZVQBE::CreateContinueButton() {
    auto* button = new TBitBtn(FDialogForm);
    button->SetParent(ScrollBox());
    button->SetName("btnContinue");
    button->SetTag(Tag());
    button->SetCaption("");
    button->SetBounds(FExtraWidth + 385, FNextRowTop, 21, 21);
    LoadGlyph(button, "BTNPLUSSIGN");
    button->OnClick = TNotifyEvent(this, &TZVQBE::ContinueButtonClick);
}

// Turns the last row into an ordinary one and adds a blank row under it. The minus button must
// come first: it takes the place where the plus button stands now and the number of the present
// last row, and both change with the new row.
void TZVQBE::ContinueButtonClick(TObject* Sender) {
    (void)Sender;
    auto* plus = dynamic_cast<TControl*>(FDialogForm->FindComponent("btnContinue"));
    CreateDeleteButton(plus->Top());
    CreateNewCondition(-1);
    ++FConditionCount;
}

// Removes the row of the clicked minus button and closes the gap. With rows at 23, 46 and 69,
// deleting the middle one moves the last row and the plus button from 69 to 46, and FNextRowTop
// falls by the same 23.
void TZVQBE::DeleteButtonClick(TObject* Sender) {
    auto* button = dynamic_cast<TControl*>(Sender);
    if (!button) return;
    TUpdateLock lock(FDialogForm);
    // Number and position are copied now, as the button is freed before they are used.
    const Integer row = button->Tag();
    const Integer top = button->Top();
    TScrollBox* box = ScrollBox();
    button->Free();
    // The controls are collected first and freed afterwards, because freeing one shortens the list
    // that the loop walks by index.
    std::vector<TControl*> rowControls;
    for (int i = 0; i < box->ControlCount() && rowControls.size() < 3; ++i)
        if (IsRowControl(box->Controls(i), row)) rowControls.push_back(box->Controls(i));
    for (TControl* control : rowControls) control->Free();
    for (int i = 0; i < box->ControlCount(); ++i) {
        TControl* control = box->Controls(i);
        if (control->Top() > top) control->SetTop(control->Top() - kRowHeight);
    }
    // The count stays: Execute skips the numbers no row has any more.
    FNextRowTop -= kRowHeight;
}

// Fits the operator list to the type of the newly chosen field. It acts only when the list has the
// wrong length for that type, so a change from one string field to another leaves the operator as
// it was.
void TZVQBE::FieldComboboxChange(TObject* Sender) {
    auto* fieldCombo = dynamic_cast<TComboBox*>(Sender);
    if (!fieldCombo) return;
    auto* operatorCombo = dynamic_cast<TComboBox*>(FDialogForm->FindComponent("ocb" + fieldCombo->Name()));
    if (!operatorCombo) return;
    const std::string field = RowField(fieldCombo);
    const bool stringField = !field.empty() && FieldTypeOf(field) == ftString;
    TStrings* items = operatorCombo->Items();
    if (stringField && items->Count() == TZVQBEOperators::GeneralCount) {
        FillOperators(operatorCombo, true);
    } else if (!stringField && items->Count() > TZVQBEOperators::GeneralCount) {
        // Read before the deletions, which can alter the box's own ItemIndex.
        const int selected = operatorCombo->ItemIndex();
        for (int i = 0; i < TZVQBEOperators::Count - TZVQBEOperators::GeneralCount; ++i) items->Delete(items->Count() - 1);
        // A string operator that went with them leaves "equals" chosen, never nothing.
        if (selected < 0 || selected >= items->Count()) operatorCombo->SetItemIndex(0);
    }
}

void TZVQBE::DialogKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    if (Key != VK_INSERT) return;
    // The key is used up here, so the focused control does not act on it as well.
    Key = 0;
    ContinueButtonClick(FDialogForm->FindComponent("btnContinue"));
}

// Takes the dialog back to a single blank row and then clears the filter. The plus button is kept
// and moved by CreateNewCondition, which for -1 reads nothing from the stored lists.
void TZVQBE::ClearValues2(TObject* Sender) {
    (void)Sender;
    TScrollBox* box = ScrollBox();
    if (!FDialogForm->FindComponent("btnContinue")) return;
    {
        TUpdateLock lock(FDialogForm);
        // Each number in use is below FConditionCount: a new row takes the lowest free number, and
        // deleting a row does not lower the count. Gaps left by deleted rows are simply not found.
        for (int i = 0; i < FConditionCount; ++i) {
            const std::string name = "fcb" + IntToStr(i);
            for (const std::string& control : {"edt" + name, "ocb" + name, name})
                if (TComponent* c = FDialogForm->FindComponent(control)) c->Free();
        }
        // Runs backwards because each Free shortens the list.
        for (int i = box->ControlCount() - 1; i >= 0; --i)
            if (box->Controls(i)->Name().find("btnDelete") != std::string::npos) box->Controls(i)->Free();
        box->VertScrollBar()->SetPosition(0);
        FNextRowTop = 0;
        FLastScrollPos = 0;
        CreateNewCondition(-1);
        FConditionCount = 1;
    }
    ClearFilter();
}

void TZVQBE::SetSaveFilter(TObject* Sender) {
    (void)Sender;
    FSaveRequested = true;
}

} // namespace zorva
