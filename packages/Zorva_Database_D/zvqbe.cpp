// TZVQBE: the component, its labels, and what happens after OK (the filter expression,
// the route, the undo). The dialog's rows are built in zvqbe_rows.cpp, the record test is
// in zvqbe_match.cpp.

#include "zvqbe.h"

#include <cmath>

#include "design/registration.h"
#include "dialogparts.h"
#include "fd_form.h"
#include "rtl/sysutils.h"
#include "ui/core/cursors.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/edit.h"

using namespace vcl;

namespace zorva {

// ---- operator captions ----

namespace {
// The stored codes in the order the operator combo boxes list them.
constexpr const char* kOperatorCodes[TZVQBEOperators::Count] = {"=", "<>", "<", "<=", ">", ">=", "SW", "C", "DNC"};
} // namespace

// Position is not range-checked and must lie from 0 to Count - 1.
const char* TZVQBEOperators::Code(int position) { return kOperatorCodes[position]; }

// The captions must stand in the same order as kOperatorCodes: position 6 is FStartsWith here and
// "SW" there. Reordering one table alone would attach captions to the wrong operators.
const std::string& TZVQBEOperators::Caption(int position) const {
    const std::string* captions[Count] = {&FEquals,      &FDoesNotEqual,          &FLessThan,
                                          &FLessThanOrEqualTo, &FGreaterThan, &FGreaterThanOrEqualTo,
                                          &FStartsWith,  &FContains,              &FDoesNotContain};
    return *captions[position];
}

// A source of another class, or null, fails the cast and is left to the inherited Assign, which in
// the VCL raises a conversion error.
void TZVQBEOperators::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TZVQBEOperators*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    dialogparts::AssignTexts(*this, *other);
}

// Each caption is written to the form file only when its Stored function agrees.
void TZVQBEOperators::Publish(TPublisher<TZVQBEOperators>& p) {
    using C = TZVQBEOperators;
    p.Property("Contains", &C::Contains, &C::SetContains).Stored(&C::IsContainsStored);
    p.Property("DoesNotContain", &C::DoesNotContain, &C::SetDoesNotContain).Stored(&C::IsDoesNotContainStored);
    p.Property("DoesNotEqual", &C::DoesNotEqual, &C::SetDoesNotEqual).Stored(&C::IsDoesNotEqualStored);
    p.Property("Equals", &C::Equals, &C::SetEquals).Stored(&C::IsEqualsStored);
    p.Property("GreaterThan", &C::GreaterThan, &C::SetGreaterThan).Stored(&C::IsGreaterThanStored);
    p.Property("GreaterThanOrEqualTo", &C::GreaterThanOrEqualTo, &C::SetGreaterThanOrEqualTo).Stored(&C::IsGreaterThanOrEqualToStored);
    p.Property("LessThan", &C::LessThan, &C::SetLessThan).Stored(&C::IsLessThanStored);
    p.Property("LessThanOrEqualTo", &C::LessThanOrEqualTo, &C::SetLessThanOrEqualTo).Stored(&C::IsLessThanOrEqualToStored);
    p.Property("StartsWith", &C::StartsWith, &C::SetStartsWith).Stored(&C::IsStartsWithStored);
}

// ---- labels ----

TZVQBELabels::TZVQBELabels() : FOperators(std::make_unique<TZVQBEOperators>()) {}
TZVQBELabels::~TZVQBELabels() = default;

void TZVQBELabels::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TZVQBELabels*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    dialogparts::AssignTexts(*this, *other);
}

void TZVQBELabels::Publish(TPublisher<TZVQBELabels>& p) {
    using C = TZVQBELabels;
    p.Property("AllValuesRequired", &C::AllValuesRequired, &C::SetAllValuesRequired).Stored(&C::IsAllValuesRequiredStored);
    p.Property("CancelButton", &C::CancelButton, &C::SetCancelButton).Stored(&C::IsCancelButtonStored);
    p.Property("CaseSensitive", &C::CaseSensitive, &C::SetCaseSensitive).Stored(&C::IsCaseSensitiveStored);
    p.Property("ClearButton", &C::ClearButton, &C::SetClearButton).Stored(&C::IsClearButtonStored);
    p.Property("ClearFilterWarning", &C::ClearFilterWarning, &C::SetClearFilterWarning).Stored(&C::IsClearFilterWarningStored);
    p.Property("ConfirmDeleteFilter", &C::ConfirmDeleteFilter, &C::SetConfirmDeleteFilter).Stored(&C::IsConfirmDeleteFilterStored);
    p.Property("DeleteFilterButtonCaption", &C::DeleteFilterButtonCaption, &C::SetDeleteFilterButtonCaption).Stored(&C::IsDeleteFilterButtonCaptionStored);
    p.Property("FilterSaved", &C::FilterSaved, &C::SetFilterSaved).Stored(&C::IsFilterSavedStored);
    p.Property("InvalidFilterFile", &C::InvalidFilterFile, &C::SetInvalidFilterFile).Stored(&C::IsInvalidFilterFileStored);
    p.Property("InvalidFilterSyntax", &C::InvalidFilterSyntax, &C::SetInvalidFilterSyntax).Stored(&C::IsInvalidFilterSyntaxStored);
    p.Property("LoadButton", &C::LoadButton, &C::SetLoadButton).Stored(&C::IsLoadButtonStored);
    p.Property("LoadFilterTitle", &C::LoadFilterTitle, &C::SetLoadFilterTitle).Stored(&C::IsLoadFilterTitleStored);
    p.Property("NoSavedFilters", &C::NoSavedFilters, &C::SetNoSavedFilters).Stored(&C::IsNoSavedFiltersStored);
    p.Property("OKButton", &C::OKButton, &C::SetOKButton).Stored(&C::IsOKButtonStored);
    p.Property("OpenFilterTitle", &C::OpenFilterTitle, &C::SetOpenFilterTitle).Stored(&C::IsOpenFilterTitleStored);
    // Published without a Stored function of its own, because the captions inside it each decide
    // that for themselves.
    p.Property("Operators", &C::Operators, &C::SetOperators);
    p.Property("SaveButton", &C::SaveButton, &C::SetSaveButton).Stored(&C::IsSaveButtonStored);
    p.Property("SaveFilterPrompt", &C::SaveFilterPrompt, &C::SetSaveFilterPrompt).Stored(&C::IsSaveFilterPromptStored);
    p.Property("SaveFilterTitle", &C::SaveFilterTitle, &C::SetSaveFilterTitle).Stored(&C::IsSaveFilterTitleStored);
    p.Property("Title", &C::Title, &C::SetTitle).Stored(&C::IsTitleStored);
}

// ---- the row combo box ----

void TZVQBEComboBox::Dispatch(TMessage& message) {
    // The closing of the drop-down reaches the control as a reflected CN_COMMAND with the
    // notification code in the high word. WM_NEXTDLGCTL with two zeros moves the focus to the next
    // control in tab order. It is sent, not posted, so the focus has moved before the inherited
    // handling runs; every message still goes on to that handling.
    if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == CBN_CLOSEUP) {
        if (auto* form = dynamic_cast<TCustomForm*>(Owner())) SendMessage(form->Handle(), WM_NEXTDLGCTL, 0, 0);
    }
    TComboBox::Dispatch(message);
}

// ---- the component ----

TZVQBE::TZVQBE(TComponent* owner)
    : TComponent(owner),
      FDialogLabels(std::make_unique<TZVQBELabels>()),
      FFields(std::make_unique<TStringList>()),
      FConditionFields(std::make_unique<TStringList>()),
      FConditionValues(std::make_unique<TStringList>()),
      FConditionOperators(std::make_unique<TStringList>()),
      FOperatorCodes(std::make_unique<TStringList>()) {
    // Same order as the table, because RowCode uses an operator combo's item index directly as an
    // index into this list.
    for (const char* code : kOperatorCodes) FOperatorCodes->Add(code);
}

TZVQBE::~TZVQBE() = default;

// The range test relies on the order in which TFieldType is declared: in the VCL it runs from
// string over the small, normal and word integers, boolean and float to currency. Inserting or
// moving enum values would change what is offered.
bool TZVQBE::IsOfferedType(TFieldType type) {
    return (type >= ftString && type <= ftCurrency) || type == ftDate || type == ftTime || type == ftDateTime;
}

// Links the dataset, keeps the record handler it had so that ClearFilter can put it back, and at
// design time refills Fields with the offered fields.
void TZVQBE::SetDataSet(TDataSet* value) {
    TDataSet* old = FDataSet;
    // Without a link the old dataset need not report its destruction any more. Setting the same
    // dataset again skips this and keeps the registration.
    if (old && old != value) old->RemoveFreeNotification(this);
    FDataSet = value;
    if (FDataSet) {
        FDataSet->FreeNotification(this);
        // Linked again while the record test is installed, the dataset's own handler is
        // still the one kept before.
        const TFilterRecordEvent current = FDataSet->OnFilterRecord();
        // Keeping FilterRecord itself as the saved handler would make ClearFilter reinstall the
        // record test instead of removing it.
        if (!(current == TFilterRecordEvent(this, &TZVQBE::FilterRecord))) FSavedFilterRecord = current;
        else if (FDataSet != old) FSavedFilterRecord = nullptr;
    }
    // At run time a new link leaves Fields alone, and during loading the list comes from the form
    // file, which a refill would overwrite.
    if (!IsDesigning() || IsLoading()) return;
    FFields->Clear();
    if (!FDataSet) return;
    FDataSet->FieldDefs().Update();
    // A dataset that already has field objects, persistent ones included, can be listed without
    // opening it. Whether it was opened here is remembered, so that both the normal path and the
    // exception path close it again and leave one that was already open untouched.
    const bool opened = FDataSet->FieldCount() == 0 && !FDataSet->Active();
    if (opened) FDataSet->Open();
    try {
        for (TField* field : FDataSet->Fields())
            if (IsOfferedType(field->DataType())) FFields->Add(field->FieldName());
    } catch (...) {
        if (opened) FDataSet->Close();
        throw;
    }
    if (opened) FDataSet->Close();
}

// Checks the names against the dataset before taking them over. Without a dataset there is nothing
// to check against, and while loading the names are taken as they are streamed.
void TZVQBE::SetFields(TStringList* value) {
    if (!FDataSet || IsLoading()) {
        FFields->Assign(value);
        return;
    }
    const bool opened = !FDataSet->Active();
    if (opened) FDataSet->Open();
    std::string refused;
    bool valid = true;
    try {
        const TFieldDefs& defs = FDataSet->FieldDefs();
        // Stops at the first name that is missing or not of an offered type; that name appears in
        // the message.
        for (int i = 0; value && i < value->Count() && valid; ++i) {
            int index = defs.IndexOf(value->Strings(i));
            if (index < 0 || !IsOfferedType(defs.Items(index)->DataType())) {
                refused = value->Strings(i);
                valid = false;
            }
        }
    } catch (...) {
        if (opened) FDataSet->Close();
        throw;
    }
    if (opened) FDataSet->Close();
    // The list is taken whole or not at all: one refused name leaves the former Fields in place.
    // The message appears at design time only.
    if (valid) FFields->Assign(value);
    else if (IsDesigning())
        MessageDlg("Field \"" + refused + "\" is missing or of invalid type", mtError, {mbOK}, 0);
}

void TZVQBE::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FDataSet) {
        FDataSet = nullptr;
        FFields->Clear();
        // The kept handler belonged to the dataset that is going away, so it must not be carried
        // over to the next one linked.
        FSavedFilterRecord = nullptr;
    }
}

void TZVQBE::SelectFields() {
    auto* dialog = new TZVFieldSelectionDialog(nullptr);
    try {
        // The permitted types come from IsOfferedType, so the dialog and SetFields follow one
        // rule.
        for (int t = ftUnknown; t <= ftGuid; ++t)
            if (IsOfferedType(static_cast<TFieldType>(t))) dialog->AllowedFieldTypes.Include(static_cast<TFieldType>(t));
        // The dialog works on a copy, so Cancel leaves FFields as it was.
        dialog->ListBox->Items()->Assign(FFields.get());
        dialog->SetDataSet(FDataSet);
        if (dialog->ShowModal() == mrOk) FFields->Assign(dialog->ListBox->Items());
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
}

// Filtering is switched off first, so that the text and the handler are replaced on an unfiltered
// dataset. The stored conditions and the options are kept.
void TZVQBE::ClearFilter() {
    if (!FDataSet) return;
    FDataSet->SetFiltered(false);
    FDataSet->SetFilter("");
    FDataSet->SetOnFilterRecord(FSavedFilterRecord);
}

void TZVQBE::Publish(TPublisher<TZVQBE>& p) {
    p.Property("DataSet", &TZVQBE::DataSet, &TZVQBE::SetDataSet);
    p.Property("DialogLabels", &TZVQBE::DialogLabels, &TZVQBE::SetDialogLabels);
    p.Property("Fields", &TZVQBE::Fields, &TZVQBE::SetFields);
    p.Property("FilterFileName", &TZVQBE::FilterFileName, &TZVQBE::SetFilterFileName);
    p.Property("OnFilter", &TZVQBE::OnFilter, &TZVQBE::SetOnFilter);
    p.Property("OnNoRecords", &TZVQBE::OnNoRecords, &TZVQBE::SetOnNoRecords);
    // The declared defaults must equal the values a new component starts with: a property at its
    // default is not written to the form file, so a mismatch would change it on loading.
    p.Property("Options", &TZVQBE::Options, &TZVQBE::SetOptions).Default(TZVQBEOptions{qbeWarnOnLoad});
    p.Property("UseDisplayLabels", &TZVQBE::UseDisplayLabels, &TZVQBE::SetUseDisplayLabels).Default(false);
    p.Property("UseGlyphs", &TZVQBE::UseGlyphs, &TZVQBE::SetUseGlyphs).Default(true);
}

// ---- Execute ----

struct TZVQBE::TUndoState {
    // Copies of the conditions and options from before the dialog. The matching number of
    // conditions is not held here but in FStartConditionCount, so the two must be restored
    // together.
    TStringList Fields, Values, Operators;
    TZVQBEOptions Options;
};

namespace {

// Field names that are not plain identifiers go in brackets, so that the expression
// still names the field.
std::string FilterFieldName(const std::string& name) {
    // Quantity stays as it is, while Order No becomes [Order No].
    return IsValidIdent(name) ? name : "[" + name + "]";
}

// A value written unquoted must be a value of the field's type: then typed text can never
// add terms to the filter. The conversions raise EConvertError naming the value.
void CheckUnquotedValue(TFieldType type, const std::string& value) {
    switch (type) {
    // The conversion is called for its exception alone and its result is dropped. For an integer
    // field "5" passes, whereas "5 or 1=1" raises and no term is built.
    case ftSmallint: case ftInteger: case ftWord: StrToInt(value); break;
    case ftAutoInc: case ftLargeint: StrToInt64(value); break;
    case ftFloat:
        // INF and NAN convert, but the expression would read them as field names.
        if (!std::isfinite(static_cast<double>(StrToFloat(value))))
            throw EConvertError("'" + value + "' is not a valid floating point value");
        break;
    case ftCurrency: case ftBCD: StrToCurr(value); break;
    case ftBoolean:
        if (!SameText(value, "TRUE") && !SameText(value, "FALSE"))
            throw EConvertError("'" + value + "' is not a valid boolean value");
        break;
    default: break;
    }
}

// Must stay in step with CheckUnquotedValue: a type added here alone would fall into its default
// case and be written without a check.
bool IsUnquotedType(TFieldType type) {
    return IsIntegerType(type) || type == ftFloat || type == ftCurrency || type == ftBCD || type == ftBoolean;
}

// One term of the filter expression: the field, the operator and the value.
std::string FilterTerm(const std::string& name, TFieldType type, const std::string& code, const std::string& value) {
    const std::string field = FilterFieldName(name);
    if (IsUnquotedType(type)) {
        CheckUnquotedValue(type, value);
        // Field Qty with code ">=" and value "5" gives Qty>=5.
        return field + code + value;
    }
    // Strings, dates and times are quoted; "starts with" is the dataset's partial match.
    if (code == "SW") return field + "=" + QuotedStr(value + "*");
    // QuotedStr doubles quotes inside the value, so it stays one literal: City, "=" and O'Hare
    // give City='O''Hare'. The partial match above turns Name and "Sm" into Name='Sm*'.
    return field + code + QuotedStr(value);
}

// These two operators have no term in the filter expression; a row that uses one moves filtering
// to the OnFilterRecord handler.
bool IsRecordTestCode(const std::string& code) { return code == "C" || code == "DNC"; }

// Puts the screen cursor back whatever happens.
class TCursorRestorer {
public:
    // Remembers the cursor at construction, so it must be created before anything changes it.
    TCursorRestorer() : FCursor(Screen().Cursor()) {}
    ~TCursorRestorer() { Screen().SetCursor(FCursor); }
    TCursorRestorer(const TCursorRestorer&) = delete;
    TCursorRestorer& operator=(const TCursorRestorer&) = delete;

private:
    TCursor FCursor;
};

} // namespace

// Runs one round of the dialog: builds it, shows it, then either applies its rows or restores what
// a load inside it changed. Without a dataset it does nothing.
void TZVQBE::Execute() {
    if (!FDataSet) return;
    MeasureFieldColumn();
    SetTag(0);
    FNextRowTop = 0;
    FLastScrollPos = 0;
    FSaveRequested = false;
    // Declared before the form's releaser and therefore destroyed after it: the form is freed
    // first, then the cursor goes back, also when an exception leaves this method.
    TCursorRestorer cursor;
    struct TFormReleaser {
        // A reference to the member, so that releasing the form also resets FDialogForm and no
        // pointer to a freed form remains.
        TForm*& Form;
        ~TFormReleaser() {
            if (Form) Form->Free();
            Form = nullptr;
        }
    } releaser{FDialogForm};

    BuildDialog();
    // Taken before the form is shown, because a load inside the dialog overwrites these lists and
    // options.
    TUndoState undo;
    undo.Fields.Assign(FConditionFields.get());
    undo.Values.Assign(FConditionValues.get());
    undo.Operators.Assign(FConditionOperators.get());
    undo.Options = FOptions;
    if (FDialogForm->ShowModal() == mrOk) {
        ApplyRows(undo);
    } else {
        // A load in the cancelled dialog changed the conditions and the options; the
        // record test, if it is installed, reads both, so both go back.
        FOptions = undo.Options;
        FConditionCount = FStartConditionCount;
        FConditionFields->Assign(&undo.Fields);
        FConditionValues->Assign(&undo.Values);
        FConditionOperators->Assign(&undo.Operators);
        UpdateOwner();
    }
}

// What the rows say, read in the order of their numbers.
struct TZVQBE::TRowsRead {
    TStringList Fields, Values, Codes;
    std::string Expression;
    bool RecordTest = false;  // a row asks for "contains" or "does not contain"
    int Missing = 0;          // numbers without a row (deleted rows leave gaps)
};

// Collects the rows into the given structure and leaves the component unchanged, so an exception
// from FilterTerm loses nothing that is stored. The controls are found by name: row 2 has the
// field combo fcb2, the operator combo ocbfcb2 and the edit edtfcb2.
void TZVQBE::ReadRows(const std::string& joiner, TRowsRead& rows) const {
    // FConditionCount is the range of row numbers here, gaps included; ApplyRows subtracts the
    // gaps afterwards. Four numbers with one row deleted give Missing = 1 and leave three
    // conditions.
    for (int i = 0; i < FConditionCount; ++i) {
        auto* fieldCombo = dynamic_cast<TComboBox*>(FDialogForm->FindComponent("fcb" + IntToStr(i)));
        const std::string field = fieldCombo ? RowField(fieldCombo) : std::string();
        if (field.empty()) {
            // A row without a field is no condition either.
            ++rows.Missing;
            continue;
        }
        const std::string code = RowCode(fieldCombo);
        auto* edit = dynamic_cast<TCustomEdit*>(FDialogForm->FindComponent("edt" + fieldCombo->Name()));
        const std::string value = edit ? edit->Text() : std::string();
        // The three lists grow together, so one index addresses the same condition in each of
        // them.
        rows.Fields.Add(field);
        rows.Codes.Add(code);
        rows.Values.Add(value);
        if (IsRecordTestCode(code)) {
            rows.RecordTest = true;
            continue;
        }
        // A row without a value stays among the stored conditions but adds no term. This test
        // follows the one for the record test, so a "contains" row requests that test even with an
        // empty value.
        if (value.empty()) continue;
        // The joiner goes between terms only, so skipped rows leave no stray operator: City='Rome'
        // and Qty>=5.
        if (!rows.Expression.empty()) rows.Expression += joiner;
        rows.Expression += FilterTerm(field, FieldTypeOf(field), code, value);
    }
}

// Turns the rows into stored conditions and then filters by one of two routes: the expression
// alone, or the FilterRecord handler as soon as one row needs it. A refused expression or an empty
// result leads to the undo at the end, unless OnNoRecords declines it.
void TZVQBE::ApplyRows(TUndoState& undo) {
    Screen().SetCursor(crHourGlass);
    RepaintOwner();

    // The conditions and the expression are built aside first, so that a refused value
    // leaves the stored conditions as they were.
    const bool allRequired = CheckBox("AllValues")->Checked();
    const std::string joiner = allRequired ? " and " : " or ";
    TRowsRead rows;
    try {
        ReadRows(joiner, rows);
    } catch (...) {
        // The exception leaves Execute without passing its Cancel branch, so the count that
        // followed the dialog's rows is put back here.
        FConditionCount = FStartConditionCount;
        throw;
    }
    const std::string& expression = rows.Expression;
    const bool recordTest = rows.RecordTest;

    if (allRequired) FOptions.Include(qbeAllValuesRequired);
    else FOptions.Exclude(qbeAllValuesRequired);
    // Stored before the filter is switched on, because the record test reads these lists while the
    // dataset is being filtered.
    FConditionFields->Assign(&rows.Fields);
    FConditionValues->Assign(&rows.Values);
    FConditionOperators->Assign(&rows.Codes);
    FConditionCount -= rows.Missing;

    // No row yields a condition: the filter is switched off and the method ends without calling
    // OnFilter or OnNoRecords.
    if (expression.empty() && !recordTest) {
        FConditionCount = 0;
        FConditionFields->Clear();
        FConditionValues->Clear();
        FConditionOperators->Clear();
        FDataSet->SetFiltered(false);
        return;
    }

    // Read before anything is changed on the dataset, for the undo at the end.
    const bool oldFiltered = FDataSet->Filtered();
    const std::string oldFilter = FDataSet->Filter();
    const TFilterOptions oldFilterOptions = FDataSet->FilterOptions();
    const bool caseSensitive = CheckBox("CaseSensitive")->Checked();
    TFilterOptions newOptions;
    if (!caseSensitive) newOptions.Include(foCaseInsensitive);
    if (caseSensitive) FOptions.Include(qbeCaseSensitive);
    else FOptions.Exclude(qbeCaseSensitive);
    FDataSet->SetFiltered(false);

    TFilterRecordEvent oldFilterRecord;
    bool failed = false;
    if (recordTest) {
        oldFilterRecord = FDataSet->OnFilterRecord();
        if (oldFilterRecord) {
            // Switch the old handler out while the dataset is filtered, so that the change
            // reaches everything that follows the dataset.
            FDataSet->DisableControls();
            try {
                FDataSet->SetFiltered(true);
                FDataSet->SetFilter("");
                FDataSet->SetOnFilterRecord(nullptr);
                FDataSet->SetFiltered(false);
            } catch (...) {
                FDataSet->EnableControls();
                throw;
            }
            FDataSet->EnableControls();
        }
        FDataSet->SetOnFilterRecord(TFilterRecordEvent(this, &TZVQBE::FilterRecord));
        // The expression is not used on this route, even if some rows produced terms; those rows
        // remain in the stored conditions.
        FDataSet->SetFilter("");
        FDataSet->SetFilterOptions(newOptions);
        FDataSet->SetFiltered(true);
    } else {
        // Puts the dataset's own handler back, so that a record test left by an earlier run does
        // not filter alongside the expression.
        FDataSet->SetOnFilterRecord(FSavedFilterRecord);
        FDataSet->SetFilter(expression);
        try {
            // The dataset reads the expression when the filter goes on.
            FDataSet->SetFilterOptions(newOptions);
            FDataSet->SetFiltered(true);
        } catch (const EDatabaseError&) {
            // A refused expression skips OnFilter, the saving and OnNoRecords and goes straight to
            // the undo, since resetFilter stays true. Exceptions of other classes propagate.
            failed = true;
            MessageDlg(FDialogLabels->InvalidFilterSyntax(), mtError, {mbOK}, 0);
            UpdateOwner();
        }
    }
    // Called before the records are counted, so a change the handler makes to the dataset affects
    // the outcome below.
    if (!failed) FOnFilter(FDataSet);

    if (!failed && FDataSet->RecordCount() > 0) {
        // A requested save waits until the filter has found records, so one that fails or matches
        // nothing is not stored.
        if (FSaveRequested) SaveFilter();
        return;
    }
    bool resetFilter = true;
    // The handler may set resetFilter to false, which keeps the new conditions and the empty
    // result.
    if (!failed) FOnNoRecords(FDataSet, resetFilter);
    if (!resetFilter) return;
    // The conditions are restored ahead of the dataset's properties, because a record test that is
    // put back reads them as soon as the dataset filters.
    FOptions = undo.Options;
    FConditionCount = FStartConditionCount;
    FConditionFields->Assign(&undo.Fields);
    FConditionValues->Assign(&undo.Values);
    FConditionOperators->Assign(&undo.Operators);
    if (oldFilterRecord) FDataSet->SetOnFilterRecord(oldFilterRecord);
    FDataSet->SetFilterOptions(oldFilterOptions);
    FDataSet->SetFilter(oldFilter);
    FDataSet->SetFiltered(oldFiltered);
}

// With display labels the combo shows captions, so the field name is taken from FFields at the
// same index; the items must therefore be in the order of FFields. No selection gives an empty
// name, which ReadRows counts as a missing row.
std::string TZVQBE::RowField(TComboBox* fieldCombo) const {
    const int index = fieldCombo->ItemIndex();
    if (index < 0) return {};
    if (FUseDisplayLabels) return index < FFields->Count() ? FFields->Strings(index) : std::string();
    return fieldCombo->Items()->Strings(index);
}

std::string TZVQBE::RowCode(TComboBox* fieldCombo) const {
    auto* operatorCombo = dynamic_cast<TComboBox*>(FDialogForm->FindComponent("ocb" + fieldCombo->Name()));
    const int index = operatorCombo ? operatorCombo->ItemIndex() : -1;
    // A missing combo or one without a selection falls back to position 0, the code "=".
    return FOperatorCodes->Strings(index >= 0 && index < FOperatorCodes->Count() ? index : 0);
}

// Field objects may not exist while the dataset is closed, so the field definitions are the second
// source. In the VCL, Find raises for a name it does not know.
TFieldType TZVQBE::FieldTypeOf(const std::string& name) const {
    if (TField* field = FDataSet->FindField(name)) return field->DataType();
    return FDataSet->FieldDefs().Find(name)->DataType();
}

std::string TZVQBE::FieldCaption(const std::string& name) const {
    if (!FUseDisplayLabels || !FDataSet) return name;
    TField* field = FDataSet->FindField(name);
    // A field that has no field object at the moment is shown by its name.
    return field ? field->DisplayLabel() : name;
}

void TZVQBE::RepaintOwner() {
    // Repaint redraws the whole form at once, so the area the dialog covered is not left blank
    // while the filter runs. UpdateOwner, by contrast, paints only what is already marked invalid.
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) form->Repaint();
}

void TZVQBE::UpdateOwner() {
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) form->Update();
}

namespace zvqbe {

void Register() { RegisterComponents("Zorva: Database", {TZVQBE::StaticClass()}); }

} // namespace zvqbe

} // namespace zorva
