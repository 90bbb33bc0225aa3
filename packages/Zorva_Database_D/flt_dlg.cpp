/*
 * Lets the user enter one criterion per field and turns the entries into a filter on a dataset.
 * Three lists, the field names, values and operators, belong together by position and outlive the
 * form, which is built from them and read back into them. Execute builds the form, makes an
 * expression from its controls and hands it to ApplyFilter, which sets either that expression or,
 * for partial values, a record test that reads the lists. A filter that finds nothing can be
 * rolled back; one that finds records can be saved to a table and later loaded into an open form.
 */
#include "flt_dlg.h"

#include <functional>

#include "design/registration.h"
#include "dialogparts.h"
#include "fd_form.h"
#include "rtl/datetime.h"
#include "rtl/resources.h"
#include "rtl/sysutils.h"
#include "ui/calendar/datetimepicker.h"
#include "ui/core/cursors.h"
#include "ui/core/paint.h"
#include "ui/core/screen.h"
#include "ui/dialogs/inputdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/combobox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/measure.h"
#include "ui/stdctrls/panel.h"
#include "ui/stdctrls/scrollbox.h"

namespace zorva {

using namespace vcl;
namespace sf = savedfilters;
using dialogparts::LoadGlyph;
using dialogparts::TextWidth;
using dialogparts::TUpdateLock;

namespace {

constexpr Integer kBooleanTag = 9999;   // marks the boolean criteria's check boxes
constexpr Integer kFirstRowTop = 10;
constexpr Integer kRowStep = 23;
constexpr Integer kBottomPanelHeight = 69;
constexpr Integer kScreenMargin = 150;  // the screen height the dialog leaves free
constexpr Integer kFormExtra = 46;      // frame and the space below the last row
constexpr Integer kCheckBoxExtra = 17;  // the box in front of a check box's caption
// The operator box of field QTY is named CB_QTY, which is how the expression and the capture find
// it again.
constexpr const char* kOperatorPrefix = "CB_";

// The order is a contract with Compare, which gets an index into this list: moving a symbol
// changes what it does.
const char* const kOperatorSymbols[] = {"=", "<>", "<", "<=", ">", ">="};

// Restores the screen cursor on every way out.
class TCursorRestorer {
public:
    TCursorRestorer() : FCursor(Screen().Cursor()) {}
    ~TCursorRestorer() { Screen().SetCursor(FCursor); }
    TCursorRestorer(const TCursorRestorer&) = delete;
    TCursorRestorer& operator=(const TCursorRestorer&) = delete;

private:
    TCursor FCursor;
};

// The target is emptied first, so the two must be different lists. Only the strings are copied.
void CopyList(const TStrings& from, TStrings& to) {
    to.Clear();
    for (int i = 0; i < from.Count(); ++i) to.Add(from.Strings(i));
}

std::string SelectedText(const TComboBox* combo) {
    if (!combo || combo->ItemIndex() < 0) return {};
    return combo->Items()->Strings(combo->ItemIndex());
}

// The upper case the record test compares with: ASCII letters only.
std::string AsciiUpper(std::string s) {
    // Bytes outside a to z stay as they are, so accented letters still differ by case.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Position 0 is equality; 1 to 5 compare the field (left) with the value (right).
template <typename T>
bool Compare(int position, const T& field, const T& value) {
    // Position 0 and numbers outside the list both fall to equality.
    switch (position) {
    case 1: return field != value;
    case 2: return field < value;
    case 3: return field <= value;
    case 4: return field > value;
    case 5: return field >= value;
    default: return field == value;
    }
}

// Typed text written unquoted must be a number of the field's type, so that it can never
// add terms of its own to the expression; the conversion's error names the value.
void CheckUnquotedValue(TFieldType type, const std::string& text) {
    // "12" passes, while "12 or 1" raises in StrToInt. Strings are quoted by the caller, and
    // dates, times and booleans have controls of their own, so they need no check here.
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord: StrToInt(text); break;
    case ftFloat: StrToFloat(text); break;
    case ftCurrency: StrToCurr(text); break;
    default: break;
    }
}

// The form must be the owner: ClearValues2 finds the controls to clear through the owner of the
// button that was clicked.
TBitBtn* MakeDialogButton(TForm* form, TWinControl* parent, Integer left, const std::string& caption) {
    auto* button = new TBitBtn(form);
    button->SetParent(parent);
    button->SetBounds(left, 34, button->Width(), button->Height());
    button->SetCaption(caption);
    return button;
}




} // namespace

// ---- TZVFltDlgLabels ----

void TZVFltDlgLabels::Assign(TPersistent* source) {
    // Only another labels object is copied text by text; other sources go to the inherited Assign.
    auto* from = dynamic_cast<TZVFltDlgLabels*>(source);
    if (!from) {
        inherited::Assign(source);
        return;
    }
    dialogparts::AssignTexts(*this, *from);
}

void TZVFltDlgLabels::Publish(TPublisher<TZVFltDlgLabels>& p) {
// Pairs each label with its getter, its setter and the test that decides whether it is stored. The
// three methods must follow the naming scheme, and AssignTexts copies only what is published here.
#define ZV_PUBLISH_LABEL(Name)                                                                  \
    p.Property(#Name, &TZVFltDlgLabels::Name, &TZVFltDlgLabels::Set##Name)                      \
        .Stored(&TZVFltDlgLabels::Is##Name##Stored);
    ZV_PUBLISH_LABEL(AllValuesRequired)
    ZV_PUBLISH_LABEL(CancelButton)
    ZV_PUBLISH_LABEL(CaseSensitive)
    ZV_PUBLISH_LABEL(ClearButton)
    ZV_PUBLISH_LABEL(ConfirmDeleteFilter)
    ZV_PUBLISH_LABEL(FilterSaved)
    ZV_PUBLISH_LABEL(IncludePartialValues)
    ZV_PUBLISH_LABEL(InvalidFilterFile)
    ZV_PUBLISH_LABEL(LoadButton)
    ZV_PUBLISH_LABEL(NoSavedFilters)
    ZV_PUBLISH_LABEL(OKButton)
    ZV_PUBLISH_LABEL(OpenFilterTitle)
    ZV_PUBLISH_LABEL(SaveButton)
    ZV_PUBLISH_LABEL(SaveFilterPrompt)
    ZV_PUBLISH_LABEL(SaveFilterTitle)
    ZV_PUBLISH_LABEL(Title)
#undef ZV_PUBLISH_LABEL
}

// ---- TZVFilterDialog: life and properties ----

TZVFilterDialog::TZVFilterDialog(TComponent* owner) : TComponent(owner) {
    // Added in the order of the symbols, so that an index in this list is the position Compare
    // expects.
    for (const char* symbol : kOperatorSymbols) FOperatorSymbols->Add(symbol);
}

// The dataset may live on, and its record test must not call into a destroyed dialog.
TZVFilterDialog::~TZVFilterDialog() { ReleaseDataSet(); }

// The one description of the saved filter table, used by both LoadFilter and SaveFilter. The
// column names must match those the two use, and the widths limit how long an encoded list may be.
const sf::TFilterLayout& TZVFilterDialog::SavedFilterLayout() {
    static const sf::TFilterLayout layout{{{"DESC", ftString, 50},
                                           {"FIELDS", ftString, 255},
                                           {"VALUES", ftString, 255},
                                           {"OPERATORS", ftString, 100},
                                           {"CASESENSE", ftBoolean, 0},
                                           {"PARTIALVAL", ftBoolean, 0},
                                           {"ALLVALUES", ftBoolean, 0}},
                                          sf::TFilterTableType::AlwaysParadox,
                                          sf::TFilterSizeCheck::Exact};
    return layout;
}

// The types the dialog has a control and a record test for. A new type needs a case in TestField,
// a control and an entry in the set SelectFields passes on.
bool TZVFilterDialog::IsOfferedType(TFieldType type) {
    switch (type) {
    case ftString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime: return true;
    default: return false;
    }
}

// Our record test must not stay behind on a dataset we no longer know.
void TZVFilterDialog::ReleaseDataSet() {
    if (!FDataSet) return;
    // Only our own test is replaced by the saved handler; one that the program has set in the
    // meantime stays.
    if (FDataSet->OnFilterRecord() == TFilterRecordEvent(this, &TZVFilterDialog::FilterRecord))
        FDataSet->SetOnFilterRecord(FSavedFilterRecord);
    FDataSet->RemoveFreeNotification(this);
}

void TZVFilterDialog::SetDataSet(TDataSet* value) {
    if (value != FDataSet) {
        // Detaching needs the old pointer, so it comes before the assignment.
        ReleaseDataSet();
        FDataSet = value;
        if (FDataSet) FDataSet->FreeNotification(this);
    }
    // Linking again after a record-test run must not take our own test for the dataset's.
    if (FDataSet && FDataSet->OnFilterRecord() != TFilterRecordEvent(this, &TZVFilterDialog::FilterRecord))
        FSavedFilterRecord = FDataSet->OnFilterRecord();
    // Only a change made at design time refills the list. While a form is loading, the field names
    // stored with it must survive the linking of the dataset.
    if (IsDesigning() && !IsLoading()) {
        FFields->Clear();
        FCriteriaValues->Clear();
        FCriteriaOperators->Clear();
        if (FDataSet) {
            FDataSet->FieldDefs().Update();
            bool opened = false;
            // A closed dataset without persistent fields has none to list until it opens; it is
            // closed again below.
            if (FDataSet->FieldCount() == 0 && !FDataSet->Active()) {
                FDataSet->Open();
                opened = true;
            }
            for (int i = 0; i < FDataSet->FieldCount(); ++i) {
                TField* field = FDataSet->Fields().Fields(i);
                if (IsOfferedType(field->DataType())) FFields->Add(field->FieldName());
            }
            if (opened) FDataSet->Close();
        }
    }
    for (int i = 0; i < FFields->Count(); ++i) {
        FCriteriaValues->Add("");
        FCriteriaOperators->Add("");
    }
}

// Takes over the new names as a whole or not at all: the first name that is missing or of another
// type ends the check, and the old names stay along with their criteria.
void TZVFilterDialog::SetFields(TStrings* value) {
    if (!FDataSet) {
        // Nothing to check against: names a dataset lacks are reported when they are used.
        if (value) FFields->Assign(value);
        else FFields->Clear();
        ResetCriteria();
        return;
    }
    bool opened = false;
    if (!FDataSet->Active()) {
        FDataSet->Open();
        opened = true;
    }
    std::string invalid;
    bool valid = true;
    // A null list skips the loop and counts as valid, which empties the field list below.
    for (int i = 0; value && i < value->Count(); ++i) {
        const std::string name = value->Strings(i);
        int index = FDataSet->FieldDefs().IndexOf(name);
        if (index < 0 || !IsOfferedType(FDataSet->FieldDefs().Items(index)->DataType())) {
            invalid = name;
            valid = false;
            break;
        }
    }
    if (valid) {
        if (value) FFields->Assign(value);
        else FFields->Clear();
        ResetCriteria();
    } else if (IsDesigning()) {
        MessageDlg("Field \"" + invalid + "\" is missing or of invalid type", mtError, {mbOK}, 0);
    }
    if (opened) FDataSet->Close();
}

// Values and operators belong to fields by position, so a new field list makes the old entries
// meaningless.
void TZVFilterDialog::ResetCriteria() {
    FCriteriaValues->Clear();
    FCriteriaOperators->Clear();
    PadCriteria();
}

// Both criteria lists hold at least one entry per offered field.
void TZVFilterDialog::PadCriteria() {
    while (FCriteriaValues->Count() < FFields->Count()) FCriteriaValues->Add("");
    while (FCriteriaOperators->Count() < FFields->Count()) FCriteriaOperators->Add("");
}

void TZVFilterDialog::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    if (operation == opRemove && component == FDataSet) {
        // The dataset is being destroyed, so it is only forgotten here and none of its properties
        // are touched. The saved handler goes too, as it must not be handed to the next dataset.
        FDataSet = nullptr;
        FFields->Clear();
        FSavedFilterRecord = nullptr;
    }
}

void TZVFilterDialog::ClearValues() {
    // The entries are blanked and not removed, so that the lists keep one entry per field.
    for (int i = 0; i < FCriteriaValues->Count(); ++i) FCriteriaValues->SetStrings(i, "");
    for (int i = 0; i < FCriteriaOperators->Count(); ++i) FCriteriaOperators->SetStrings(i, "");
}

void TZVFilterDialog::ClearFilter() {
    if (!FDataSet) return;
    // Filtering goes off first, so the text and the handler change on an unfiltered dataset.
    FDataSet->SetFiltered(false);
    FDataSet->SetFilter("");
    FDataSet->SetOnFilterRecord(FSavedFilterRecord);
}

void TZVFilterDialog::Publish(TPublisher<TZVFilterDialog>& p) {
    p.Property("DataSet", &TZVFilterDialog::DataSet, &TZVFilterDialog::SetDataSet);
    p.Property("DialogLabels", &TZVFilterDialog::DialogLabels, &TZVFilterDialog::SetDialogLabels);
    p.Property("Fields", &TZVFilterDialog::Fields, &TZVFilterDialog::SetFields);
    p.Property("FilterFileName", &TZVFilterDialog::FilterFileName, &TZVFilterDialog::SetFilterFileName);
    p.Property("OnFilter", &TZVFilterDialog::OnFilter, &TZVFilterDialog::SetOnFilter);
    p.Property("OnNoRecords", &TZVFilterDialog::OnNoRecords, &TZVFilterDialog::SetOnNoRecords);
    p.Property("Options", &TZVFilterDialog::Options, &TZVFilterDialog::SetOptions);
    p.Property("UseDisplayLabels", &TZVFilterDialog::UseDisplayLabels, &TZVFilterDialog::SetUseDisplayLabels);
}

// Edits a copy of the field list in the selection dialog and takes it over on OK; any other result
// leaves fields and criteria untouched.
void TZVFilterDialog::SelectFields() {
    std::unique_ptr<TZVFieldSelectionDialog, sf::TFreeObject> dialog(new TZVFieldSelectionDialog(nullptr));
    // Must name the types IsOfferedType accepts, or the dialog would offer fields that are refused
    // elsewhere.
    dialog->AllowedFieldTypes = {ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
                                 ftDate,   ftTime};
    dialog->ListBox->Items()->Assign(FFields.get());
    dialog->SetDataSet(FDataSet);
    if (dialog->ShowModal() != mrOk) return;
    FFields->Assign(dialog->ListBox->Items());
    // Even a mere change of order needs this: the value at index 0 would otherwise pass to
    // whichever field is first now.
    ResetCriteria();
}

// ---- the dialog ----

void TZVFilterDialog::Execute() {
    if (!FDataSet) return;
    // Cleared for each run, so that a Save from an earlier run does not trigger another one.
    FSaveRequested = false;
    TCursorRestorer cursor;
    std::unique_ptr<TForm, sf::TFreeObject> form(new TForm(nullptr));
    // The building and reading methods, as well as the button handlers, reach the form through
    // this member.
    FDialogForm = form.get();
    // Declared after the form's owner and therefore destroyed before it: the member is null again
    // by the time the form is freed.
    struct TFormGone {
        TForm*& Form;
        ~TFormGone() { Form = nullptr; }
    } formGone{FDialogForm};

    form->SetCaption(FDialogLabels->Title());
    form->SetPosition(poScreenCenter);
    form->SetBorderIcons({biSystemMenu});
    form->SetBorderStyle(bsSingle);
    form->SetWidth(420);

    auto* bottom = new TPanel(form.get());
    bottom->SetName("BottomPanel");
    bottom->SetParent(form.get());
    bottom->SetCaption("");
    bottom->SetHeight(kBottomPanelHeight);
    bottom->SetAlign(alBottom);
    auto* client = new TPanel(form.get());
    client->SetParent(form.get());
    client->SetCaption("");
    client->SetAlign(alClient);
    auto* scrollBox = new TScrollBox(form.get());
    // ScrollBox looks the box up by this name.
    scrollBox->SetName("TheScrollBox");
    scrollBox->SetParent(client);
    scrollBox->SetAlign(alClient);

    // The rows are parented to the scroll box, so it must already exist with its name set.
    BuildFieldControls();

    struct TBox {
        const char* Name;
        const std::string& Caption;
        TZVFltDlgOption Option;
        Integer Left;
    };
    for (const TBox& b : {TBox{"AllValues", FDialogLabels->AllValuesRequired(), fdAllValuesRequired, 10},
                          TBox{"CaseSensitive", FDialogLabels->CaseSensitive(), fdCaseSensitive, 160},
                          TBox{"PartialCompare", FDialogLabels->IncludePartialValues(), fdIncludePartialValues, 280}}) {
        auto* box = new TCheckBox(form.get());
        // BuildExpression, ApplyFilter and LoadFilter find the three option boxes by these names.
        box->SetName(b.Name);
        box->SetParent(bottom);
        box->SetCaption(b.Caption);
        // The width follows the caption, as the labels can be replaced by longer texts.
        box->SetBounds(b.Left, 11, TextWidth(*form->Font(), b.Caption) + kCheckBoxExtra, box->Height());
        box->SetChecked(FOptions.Contains(b.Option));
    }

    TBitBtn* ok = MakeDialogButton(form.get(), bottom, 10, "");
    ok->SetKind(bkOK);
    // Set after the kind, which brings a caption of its own that would otherwise replace the
    // label.
    ok->SetCaption(FDialogLabels->OKButton());
    TBitBtn* cancel = MakeDialogButton(form.get(), bottom, 89, "");
    cancel->SetKind(bkCancel);
    cancel->SetCaption(FDialogLabels->CancelButton());
    TBitBtn* clear = MakeDialogButton(form.get(), bottom, 168, FDialogLabels->ClearButton());
    LoadGlyph(clear, "CLEARVALUES");
    clear->OnClick = TNotifyEvent(this, &TZVFilterDialog::ClearValues2);
    TBitBtn* load = MakeDialogButton(form.get(), bottom, 247, FDialogLabels->LoadButton());
    LoadGlyph(load, "LOADFILTER");
    load->OnClick = TNotifyEvent(this, &TZVFilterDialog::LoadFilter);
    TBitBtn* save = MakeDialogButton(form.get(), bottom, 326, FDialogLabels->SaveButton());
    LoadGlyph(save, "SAVEFILTER");
    // Save closes the dialog as OK does and differs only in the flag its handler sets. Clear and
    // Load are given no modal result here.
    save->SetModalResult(mrOk);
    save->OnClick = TNotifyEvent(this, &TZVFilterDialog::SetSaveFilter);

    // Taken before the dialog is shown, because Clear and Load change the lists while it is open.
    // ApplyFilter puts these copies back when no record matches.
    TStringList valuesBefore, operatorsBefore;
    CopyList(*FCriteriaValues, valuesBefore);
    CopyList(*FCriteriaOperators, operatorsBefore);
    const TZVFltDlgOptions optionsBefore = FOptions;

    if (form->ShowModal() != mrOk) return;
    Screen().SetCursor(crHourGlass);
    // The owner need not be a form; when it is, it is redrawn before the filter starts to work.
    if (auto* ownerForm = dynamic_cast<TCustomForm*>(Owner())) ownerForm->Repaint();
    // Built before anything changes: a value that is no number of its field stops here.
    const std::string expression = BuildExpression();
    // The expression took its joining word from the box itself. The option is set for the record
    // test and for the next time the dialog opens.
    auto* allValues = dynamic_cast<TCheckBox*>(form->FindComponent("AllValues"));
    if (allValues->Checked()) FOptions.Include(fdAllValuesRequired);
    else FOptions.Exclude(fdAllValuesRequired);
    // The form is closed but still exists, and ApplyFilter goes on reading its controls.
    ApplyFilter(expression, valuesBefore, operatorsBefore, optionsBefore);
}

// Null outside Execute, when there is no form.
TWinControl* TZVFilterDialog::ScrollBox() const {
    return FDialogForm ? dynamic_cast<TWinControl*>(FDialogForm->FindComponent("TheScrollBox")) : nullptr;
}

std::string TZVFilterDialog::CaptionOf(const std::string& fieldName) const {
    return FUseDisplayLabels ? FDataSet->FieldByName(fieldName)->DisplayLabel() : fieldName;
}

// Lays out one row per field, at tops 10, 33, 56 and so on. It runs when the dialog is built and
// again after a saved filter is loaded, by which time the old rows must be gone. An entry missing
// from a criteria list counts as empty.
void TZVFilterDialog::BuildFieldControls() {
    Integer top = kFirstRowTop;
    for (int i = 0; i < FFields->Count(); ++i) {
        const std::string name = FFields->Strings(i);
        const std::string value = i < FCriteriaValues->Count() ? FCriteriaValues->Strings(i) : std::string();
        const std::string op = i < FCriteriaOperators->Count() ? FCriteriaOperators->Strings(i) : std::string();
        // A name the dataset does not have raises here, which is where names accepted without a
        // dataset are found out.
        TFieldType type = FDataSet->FieldByName(name)->DataType();
        // A check box carries its own caption and has just two answers, so this row gets neither
        // label nor operator.
        if (type == ftBoolean) {
            BuildCheckBox(name, value, FDialogForm, top);
        } else if (type == ftDate || type == ftTime) {
            BuildOperatorComboBox(name, op, FDialogForm, top);
            BuildDateTimePicker(name, value, FDialogForm, top);
            BuildLabel(name, FDialogForm, top + 2);
        } else {
            BuildOperatorComboBox(name, op, FDialogForm, top);
            BuildEditControl(name, value, FDialogForm, top);
            BuildLabel(name, FDialogForm, top + 2);
        }
        top += kRowStep;
    }
    // Five fields end at 10 + 5 * 23 = 125, which gives a height of 69 + 125 + 46 = 240. On a
    // screen 768 high, thirty fields end at 700, beyond the limit of 618, so the form gets 618 and
    // the rows scroll.
    Integer screenHeight = Screen().Height();
    if (screenHeight - kScreenMargin < top) FDialogForm->SetHeight(screenHeight - kScreenMargin);
    else FDialogForm->SetHeight(kBottomPanelHeight + top + kFormExtra);
}

void TZVFilterDialog::BuildOperatorComboBox(const std::string& fieldName, const std::string& stored, TForm* form,
                                            Integer top) {
    auto* combo = new TComboBox(form);
    combo->SetName(kOperatorPrefix + fieldName);
    combo->SetParent(ScrollBox());
    combo->SetStyle(csDropDownList);
    combo->SetBounds(125, top, 40, combo->Height());
    combo->Items()->Assign(FOperatorSymbols.get());
    // No stored operator selects "=". An operator not in the list gives -1, which leaves nothing
    // selected.
    combo->SetItemIndex(stored.empty() ? 0 : FOperatorSymbols->IndexOf(stored));
}

void TZVFilterDialog::BuildLabel(const std::string& fieldName, TForm* form, Integer top) {
    // Left without a name, as the field's name belongs to the entry control.
    auto* label = new TLabel(form);
    label->SetParent(ScrollBox());
    label->SetLeft(14);
    label->SetTop(top);
    label->SetCaption(CaptionOf(fieldName));
}

void TZVFilterDialog::BuildEditControl(const std::string& fieldName, const std::string& stored, TForm* form,
                                       Integer top) {
    auto* edit = new TEdit(form);
    // The name is more than a label: BuildExpression writes it into the filter as the field's
    // name, and CaptureCriteria looks the control up by it.
    edit->SetName(fieldName);
    edit->SetParent(ScrollBox());
    edit->SetLeft(170);
    edit->SetTop(top);
    edit->SetText(stored);
}

void TZVFilterDialog::BuildDateTimePicker(const std::string& fieldName, const std::string& stored, TForm* form,
                                          Integer top) {
    auto* picker = new TDateTimePicker(form);
    picker->SetName(fieldName);
    picker->SetParent(ScrollBox());
    bool time = FDataSet->FieldByName(fieldName)->DataType() == ftTime;
    picker->SetKind(time ? dtkTime : dtkDate);
    // The picker always holds some date or time, so its check mark tells whether the field has a
    // criterion at all.
    picker->SetShowCheckbox(true);
    picker->SetBounds(170, top, 110, picker->Height());
    if (stored.empty()) {
        picker->SetChecked(false);
    } else {
        picker->SetChecked(true);
        // Reads back what CaptureCriteria wrote with TimeToStr or DateToStr; text in another
        // format raises an error.
        if (time) picker->SetTime(StrToTime(stored));
        else picker->SetDate(StrToDate(stored));
    }
}

void TZVFilterDialog::BuildCheckBox(const std::string& fieldName, const std::string& stored, TForm* form,
                                    Integer top) {
    auto* box = new TCheckBox(form);
    box->SetName(fieldName);
    box->SetParent(ScrollBox());
    box->SetCaption(CaptionOf(fieldName));
    box->SetBounds(170, top, 110, box->Height());
    // The third state, grayed, stands for no criterion, so that "false" can be asked for as well
    // as "true".
    box->SetAllowGrayed(true);
    // Sets the box apart from the three option boxes, which are of the same class and belong to
    // the same form.
    box->SetTag(kBooleanTag);
    if (stored.empty()) box->SetState(cbGrayed);
    else box->SetChecked(stored == "TRUE");
}

// Clears the controls, then the stored criteria, and takes the filter off the dataset at once,
// without waiting for OK. The option boxes lack the tag and keep their state.
void TZVFilterDialog::ClearValues2(TObject* Sender) {
    auto* button = dynamic_cast<TComponent*>(Sender);
    TComponent* form = button ? button->Owner() : nullptr;
    for (int i = 0; form && i < form->ComponentCount(); ++i) {
        TComponent* c = form->Components(i);
        if (auto* edit = dynamic_cast<TCustomEdit*>(c)) {
            edit->SetText("");
        } else if (auto* picker = dynamic_cast<TDateTimePicker*>(c)) {
            picker->SetChecked(false);
        } else if (auto* box = dynamic_cast<TCheckBox*>(c)) {
            if (box->Tag() == kBooleanTag) {
                box->SetChecked(false);
                box->SetState(cbGrayed);
            }
        } else if (auto* combo = dynamic_cast<TCustomComboBox*>(c)) {
            // Index 0 is "=", the operator a new row starts with.
            combo->SetItemIndex(0);
        }
    }
    ClearValues();
    ClearFilter();
}

// Only notes the wish. The saving happens at the end of ApplyFilter, once the filter has proved to
// find records.
void TZVFilterDialog::SetSaveFilter(TObject*) { FSaveRequested = true; }

// ---- from the entries to the filter ----

std::string TZVFilterDialog::BuildExpression() const {
    // Walks the form's components and adds a term for each filled entry. NAME with "ab" and QTY
    // with ">" and 5 give NAME='ab' and QTY>5 when all values are required, and the same terms
    // joined by "or" otherwise. No entries give an empty expression.
    auto* allValues = dynamic_cast<TCheckBox*>(FDialogForm->FindComponent("AllValues"));
    const std::string joiner = allValues && allValues->Checked() ? " and " : " or ";
    std::string expression;
    auto addTerm = [&](const std::string& term) {
        if (!expression.empty()) expression += joiner;
        expression += term;
    };
    auto operatorOf = [&](const std::string& name) {
        return SelectedText(dynamic_cast<TComboBox*>(FDialogForm->FindComponent(kOperatorPrefix + name)));
    };
    for (int i = 0; i < FDialogForm->ComponentCount(); ++i) {
        TComponent* c = FDialogForm->Components(i);
        const std::string name = c->Name();
        if (auto* edit = dynamic_cast<TEdit*>(c)) {
            const std::string text = edit->Text();
            if (text.empty()) continue;
            const std::string op = operatorOf(name);
            // Without a semicolon the entry is one value, quoted for strings and checked as a
            // number for the numeric types.
            if (text.find(';') == std::string::npos) {
                TFieldType type = FDataSet->FieldByName(name)->DataType();
                if (type == ftString) {
                    addTerm(name + op + QuotedStr(text));
                } else {
                    CheckUnquotedValue(type, text);
                    addTerm(name + op + text);
                }
            } else {
                // Semicolons separate alternatives: "red;blue" becomes (NAME='red' or
                // NAME='blue'). The parentheses keep the inner "or" together when the terms are
                // joined by "and". A semicolon at the end adds a comparison with the empty string.
                std::string term = "(";
                std::size_t start = 0;
                for (bool first = true;; first = false) {
                    std::size_t end = text.find(';', start);
                    if (!first) term += " or ";
                    term += name + op + QuotedStr(text.substr(start, end == std::string::npos ? end : end - start));
                    if (end == std::string::npos) break;
                    start = end + 1;
                }
                addTerm(term + ")");
            }
        } else if (auto* picker = dynamic_cast<TDateTimePicker*>(c)) {
            // An unchecked picker still shows a date, which must not become a criterion.
            if (!picker->Checked()) continue;
            std::string value = picker->Kind() == dtkTime ? TimeToStr(picker->Time()) : DateToStr(picker->Date());
            addTerm("(" + name + operatorOf(name) + "'" + value + "')");
        } else if (auto* box = dynamic_cast<TCheckBox*>(c)) {
            // Skips the option boxes, which carry no tag, and the fields left undecided.
            if (box->Tag() != kBooleanTag || box->State() == cbGrayed) continue;
            addTerm("(" + name + (box->Checked() ? "=" : "<>") + "TRUE)");
        }
    }
    return expression;
}

// The reverse of BuildFieldControls: stores what the controls hold under each field's index, in
// the text form the builders read back. It needs the form to exist.
void TZVFilterDialog::CaptureCriteria() {
    // The writes below go by index, so each field must have an entry first.
    PadCriteria();
    for (int i = 0; i < FFields->Count(); ++i) {
        const std::string name = FFields->Strings(i);
        TFieldType type = FDataSet->FieldByName(name)->DataType();
        TComponent* control = FDialogForm->FindComponent(name);
        std::string value;
        if (type == ftBoolean) {
            // A grayed box leaves the value empty, which means no criterion everywhere the lists
            // are read.
            if (auto* box = dynamic_cast<TCheckBox*>(control); box && box->State() != cbGrayed)
                value = box->Checked() ? "TRUE" : "FALSE";
        } else if (type == ftDate || type == ftTime) {
            if (auto* picker = dynamic_cast<TDateTimePicker*>(control); picker && picker->Checked())
                value = type == ftTime ? TimeToStr(picker->Time()) : DateToStr(picker->Date());
        } else if (auto* edit = dynamic_cast<TCustomEdit*>(control)) {
            value = edit->Text();
        }
        FCriteriaValues->SetStrings(i, value);
        std::string op;
        // An operator is kept only together with a value; a boolean has none, as its value already
        // says which answer is wanted.
        if (type != ftBoolean && !value.empty())
            op = SelectedText(dynamic_cast<TComboBox*>(FDialogForm->FindComponent(kOperatorPrefix + name)));
        FCriteriaOperators->SetStrings(i, op);
    }
}

// Switches the dataset to the new filter and, if it finds nothing, back to the state noted here.
// With partial values the work is done by FilterRecord and the expression goes unused; without
// them the dataset evaluates the expression.
void TZVFilterDialog::ApplyFilter(const std::string& expression, const TStringList& valuesBefore,
                                  const TStringList& operatorsBefore, TZVFltDlgOptions optionsBefore) {
    TDataSet* ds = FDataSet;
    const bool filteredBefore = ds->Filtered();
    const std::string filterBefore = ds->Filter();
    const TFilterOptions filterOptionsBefore = ds->FilterOptions();

    auto checked = [&](const char* name) {
        auto* box = dynamic_cast<TCheckBox*>(FDialogForm->FindComponent(name));
        return box && box->Checked();
    };
    const bool caseSensitive = checked("CaseSensitive");
    const bool partial = checked("PartialCompare");
    TFilterOptions newOptions;
    // The dataset's options are phrased the other way round: an unticked box includes the option,
    // a ticked one leaves it out.
    if (!caseSensitive) newOptions.Include(foCaseInsensitive);
    if (!partial) newOptions.Include(foNoPartialCompare);
    // Kept so that the boxes come up the same way next time.
    if (caseSensitive) FOptions.Include(fdCaseSensitive);
    else FOptions.Exclude(fdCaseSensitive);
    if (partial) FOptions.Include(fdIncludePartialValues);
    else FOptions.Exclude(fdIncludePartialValues);

    // Must run before filtering goes on, as FilterRecord takes its values from the lists and not
    // from the form.
    CaptureCriteria();
    ds->SetFiltered(false);
    TFilterRecordEvent oldFilterRecord;
    if (partial) {
        oldFilterRecord = ds->OnFilterRecord();
        if (oldFilterRecord) {
            // The previous handler is taken out with the controls disabled, so that attached
            // controls do not show the states in between.
            ds->DisableControls();
            ds->SetFiltered(true);
            ds->SetFilter("");
            ds->SetOnFilterRecord(nullptr);
            ds->SetFiltered(false);
            ds->EnableControls();
        }
        ds->SetOnFilterRecord(TFilterRecordEvent(this, &TZVFilterDialog::FilterRecord));
        // A dataset applies its filter text along with the handler, so an old text left here would
        // hide further records.
        ds->SetFilter("");
    } else {
        // An earlier partial run may have left our record test in place; the dataset's own handler
        // takes its place and works along with the expression.
        ds->SetOnFilterRecord(FSavedFilterRecord);
        ds->SetFilter(expression);
    }
    // Set before filtering goes on, because FilterRecord reads the case option from the dataset
    // for each record.
    ds->SetFilterOptions(newOptions);
    ds->SetFiltered(true);
    FOnFilter(ds);

    if (ds->RecordCount() == 0) {
        // The handler can set this to false to keep the filter although it shows no records.
        bool resetFilter = true;
        FOnNoRecords(ds, resetFilter);
        if (resetFilter) {
            // Options and criteria return to their state from before the dialog, in step with the
            // filter properties restored below.
            FOptions = optionsBefore;
            CopyList(valuesBefore, *FCriteriaValues);
            CopyList(operatorsBefore, *FCriteriaOperators);
            PadCriteria();
            if (oldFilterRecord) ds->SetOnFilterRecord(oldFilterRecord);
            ds->SetFilterOptions(filterOptionsBefore);
            ds->SetFilter(filterBefore);
            // Comes last, so that filtering resumes only with the old text and options in place.
            ds->SetFiltered(filteredBefore);
        }
    } else if (FSaveRequested) {
        SaveFilter(newOptions);
    }
}

// ---- the record test ----

int TZVFilterDialog::OperatorPosition(const std::string& op) const {
    // An empty or unknown operator counts as equality, the choice a new row starts with.
    int position = FOperatorSymbols->IndexOf(op);
    return position < 0 ? 0 : position;
}

// Tests one field against one criterion. FilterRecord passes only values that are not empty, which
// the number and date conversions depend on.
bool TZVFilterDialog::TestField(TField* field, const std::string& value, const std::string& op,
                                bool caseSensitive) const {
    const int position = OperatorPosition(op);
    switch (field->DataType()) {
    case ftString: {
        std::string text = field->AsString();
        std::string wanted = value;
        if (!caseSensitive) {
            text = AsciiUpper(std::move(text));
            wanted = AsciiUpper(std::move(wanted));
        }
        // Equality on a string means "contains" here: the value "an" accepts "Hannah". The other
        // operators compare the whole text.
        if (position == 0) return text.find(wanted) != std::string::npos;
        // std::string compares bytes as unsigned characters: the ordinal order.
        return Compare(position, text.compare(wanted), 0);
    }
    case ftSmallint:
    case ftInteger:
    // Widened to one 64-bit type, so that fields of all three integer types go through the same
    // comparison.
    case ftWord: return Compare<Int64>(position, field->AsInteger(), StrToInt(value));
    case ftFloat:
        // The value is read as the field keeps numbers, so that 1.1 equals a stored 1.1.
        return Compare<double>(position, field->AsFloat(), static_cast<double>(StrToFloat(value)));
    // The raw values are compared as integers, with no rounding through floating point.
    case ftCurrency: return Compare<Int64>(position, field->AsCurrency().Raw, StrToCurr(value).Raw);
    case ftDate:
        // Equality goes by text, so the stored value must be written just as the field writes its
        // own. The ordered operators compare real dates.
        if (position == 0) return field->AsString() == value;
        return Compare<TDateTime>(position, field->AsDateTime(), StrToDate(value));
    case ftTime:
        if (position == 0) return field->AsString() == value;
        return Compare<TDateTime>(position, field->AsDateTime(), StrToTime(value));
    case ftBoolean:
        // A null field counts as not true: it fails "TRUE" and passes the other value.
        if (value == "TRUE") return !field->IsNull() && field->AsBoolean();
        return field->IsNull() || !field->AsBoolean();
    default: return false;
    }
}

void TZVFilterDialog::FilterRecord(TDataSet*, bool& Accept) {
    if (!FDataSet) return;
    const bool caseSensitive = !FDataSet->FilterOptions().Contains(foCaseInsensitive);
    const bool all = FOptions.Contains(fdAllValuesRequired);
    // Starts from the result that holds until a criterion decides otherwise: true when all must
    // match, false when one is enough. With no criteria it stays that way.
    Accept = all;
    for (int i = 0; i < FFields->Count(); ++i) {
        const std::string value = i < FCriteriaValues->Count() ? FCriteriaValues->Strings(i) : std::string();
        if (value.empty()) continue;
        TField* field = FDataSet->FieldByName(FFields->Strings(i));
        if (!IsOfferedType(field->DataType())) continue;
        const std::string op = i < FCriteriaOperators->Count() ? FCriteriaOperators->Strings(i) : std::string();
        Accept = TestField(field, value, op, caseSensitive);
        // The first result that differs from the start settles the record. When one match is
        // enough, a failed NAME goes on to QTY, and a match there ends the loop with true; when
        // all must match, the failed NAME already ends it.
        if (Accept != all) break;
    }
}

// ---- saved filters ----

void TZVFilterDialog::GridDblClick(TObject* Sender) { sf::ListGridDblClick(Sender); }

void TZVFilterDialog::GridKeyDown(TObject* Sender, Word& Key, TShiftState) {
    sf::ListGridKeyDown(Sender, Key, FDialogLabels->ConfirmDeleteFilter());
}

void TZVFilterDialog::LoadFilter(TObject*) {
    // The user is asked for a file when the options allow it or no name is set yet. A name still
    // empty afterwards means there is nothing to load.
    if (FOptions.Contains(fdCanSelectFile) || FFilterFileName.empty())
        sf::ChooseFilterFile(FFilterFileName, {FDialogLabels->OpenFilterTitle(), sf::LoadFileOptions(), false});
    if (FFilterFileName.empty()) return;
    // Opened against the layout SaveFilter writes, so that a table of another structure is
    // reported as invalid and not read.
    sf::TSavedFilterTable table(FFilterFileName, SavedFilterLayout());
    switch (table.OpenForLoad()) {
    case sf::orMissing: return;
    case sf::orEmpty: MessageDlg(FDialogLabels->NoSavedFilters(), mtError, {mbOK}, 0); return;
    case sf::orInvalid: MessageDlg(FDialogLabels->InvalidFilterFile(), mtError, {mbOK}, 0); return;
    case sf::orReady: break;
    }
    sf::TFilterListLook look;
    look.OnGridDblClick = TNotifyEvent(this, &TZVFilterDialog::GridDblClick);
    look.OnGridKeyDown = TKeyEvent(this, &TZVFilterDialog::GridKeyDown);
    if (!sf::ShowFilterList(table.Table(), look)) return;

    TTable& t = table.Table();
    // The lists are replaced as a set, from the table's current record, since their entries match
    // by position.
    sf::DecodeList(t.FieldByName("FIELDS")->AsString(), *FFields);
    sf::DecodeList(t.FieldByName("VALUES")->AsString(), *FCriteriaValues);
    sf::DecodeList(t.FieldByName("OPERATORS")->AsString(), *FCriteriaOperators);
    // A saved list can be shorter than the field list, and the later code counts on one entry per
    // field.
    PadCriteria();
    // Copied into variables because the table is closed before the check boxes are updated.
    const bool caseSensitive = t.FieldByName("CASESENSE")->AsBoolean();
    const bool partial = t.FieldByName("PARTIALVAL")->AsBoolean();
    const bool all = t.FieldByName("ALLVALUES")->AsBoolean();
    FOptions = {};
    if (caseSensitive) FOptions.Include(fdCaseSensitive);
    if (partial) FOptions.Include(fdIncludePartialValues);
    if (all) FOptions.Include(fdAllValuesRequired);
    t.Close();
    // Without an open dialog, the criteria and options are all there is to update.
    if (!FDialogForm) return;
    for (auto [name, state] : {std::pair{"AllValues", all}, std::pair{"CaseSensitive", caseSensitive},
                               std::pair{"PartialCompare", partial}})
        if (auto* box = dynamic_cast<TCheckBox*>(FDialogForm->FindComponent(name))) box->SetChecked(state);
    // Holds the painting while the rows are freed and rebuilt; the lock ends with the method, also
    // on an exception.
    TUpdateLock lock(FDialogForm);
    TWinControl* scrollBox = ScrollBox();
    // Stops the box from aligning its contents after each removal. The old rows must be freed
    // before the new ones are built, because both use the field names as component names, and
    // these must be unique within the form.
    scrollBox->DisableAlign();
    while (scrollBox->ControlCount() > 0) scrollBox->Controls(scrollBox->ControlCount() - 1)->Free();
    BuildFieldControls();
    scrollBox->EnableAlign();
}

// Called after CaptureCriteria, so the lists hold what the user entered for the filter now in
// force.
void TZVFilterDialog::SaveFilter(TFilterOptions newOptions) {
    const sf::TFilterLayout& layout = SavedFilterLayout();
    sf::TFilterRow row{{"FIELDS", sf::EncodeList(*FFields)},
                       {"VALUES", sf::EncodeList(*FCriteriaValues)},
                       {"OPERATORS", sf::EncodeList(*FCriteriaOperators)}};
    // Checked before the user is asked for a file or a description, so that no answers are wasted
    // on a filter too long for its columns.
    if (!sf::CheckRowFits(layout, row)) return;
    if (FOptions.Contains(fdCanSelectFile) || FFilterFileName.empty())
        sf::ChooseFilterFile(FFilterFileName, {FDialogLabels->SaveFilterTitle(), sf::SaveFileOptions(true), true});
    if (FFilterFileName.empty()) return;
    sf::TSavedFilterTable table(FFilterFileName, layout);
    // The first save to a new file name creates the table.
    if (!table.Exists()) table.Create();
    std::string description;
    if (!InputQuery(FDialogLabels->SaveFilterTitle(), FDialogLabels->SaveFilterPrompt(), description) ||
        description.empty())
        return;
    row.push_back({"DESC", description});
    // Turned back from the dataset's negative options: without foCaseInsensitive the filter was
    // case sensitive, and true is stored. LoadFilter reads the columns in this positive sense.
    row.push_back({"CASESENSE", !newOptions.Contains(foCaseInsensitive)});
    row.push_back({"PARTIALVAL", !newOptions.Contains(foNoPartialCompare)});
    row.push_back({"ALLVALUES", FOptions.Contains(fdAllValuesRequired)});
    table.AppendRow(row);
    MessageDlg(FDialogLabels->FilterSaved(), mtInformation, {mbOK}, 0);
}

namespace flt_dlg {

void Register() { RegisterComponents("Zorva: Database", {TZVFilterDialog::StaticClass()}); }

} // namespace flt_dlg

} // namespace zorva
