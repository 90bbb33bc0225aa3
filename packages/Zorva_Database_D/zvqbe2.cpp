// TZVQBE2: the component itself, its labels and operator captions, the auto-advancing
// combo box and the registration. The dialog is in zvqbe2_dialog.cpp, the expression and
// its application in zvqbe2_filter.cpp, saved filters in zvqbe2_saved.cpp.

#include "zvqbe2.h"

#include "design/registration.h"
#include "dialogparts.h"
#include "ui/core/windows.h"
#include "ui/dialogs/msgdlg.h"
#include "zvqbe2_detail.h"

namespace zorva {

using namespace vcl;

// ---- operator captions and labels ----

TZVQBE2Operators::TZVQBE2Operators() = default;

// A source of another class goes to the base class, which decides what to do with it; only another
// TZVQBE2Operators has its captions copied here.
void TZVQBE2Operators::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TZVQBE2Operators*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    dialogparts::AssignTexts(*this, *other);
}

// The array below lists the members in the order of TZVQBE2::OperatorCodes, so one position picks
// both code and caption: 8 is "SW" and FStartsWith. It holds pointers, so the reference returned
// is to the member itself and shows later changes by the setters.
const std::string& TZVQBE2Operators::Caption(int position) const {
    const std::string* byPosition[] = {&FEquals,   &FDoesNotEqual, &FLessThan,   &FLessThanOrEqualTo,
                                       &FGreaterThan, &FGreaterThanOrEqualTo, &FIsNull, &FIsNotNull,
                                       &FStartsWith, &FContains, &FDoesNotContain};
    // There are 11 entries, so -1 or 11 falls back to position 0, the caption for "=".
    if (position < 0 || position >= static_cast<int>(std::size(byPosition))) position = 0;
    return *byPosition[position];
}

// The order of these entries has no bearing on operator positions, which Caption alone fixes.
void TZVQBE2Operators::Publish(TPublisher<TZVQBE2Operators>& p) {
    using C = TZVQBE2Operators;
    p.Property("Contains", &C::Contains, &C::SetContains);
    p.Property("DoesNotContain", &C::DoesNotContain, &C::SetDoesNotContain);
    p.Property("DoesNotEqual", &C::DoesNotEqual, &C::SetDoesNotEqual);
    p.Property("Equals", &C::Equals, &C::SetEquals);
    p.Property("GreaterThan", &C::GreaterThan, &C::SetGreaterThan);
    p.Property("GreaterThanOrEqualTo", &C::GreaterThanOrEqualTo, &C::SetGreaterThanOrEqualTo);
    p.Property("IsNull", &C::IsNull, &C::SetIsNull);
    p.Property("IsNotNull", &C::IsNotNull, &C::SetIsNotNull);
    p.Property("LessThan", &C::LessThan, &C::SetLessThan);
    p.Property("LessThanOrEqualTo", &C::LessThanOrEqualTo, &C::SetLessThanOrEqualTo);
    p.Property("StartsWith", &C::StartsWith, &C::SetStartsWith);
}

// Created here because Publish and the dialog reach the captions through Operators(), and
// SetOperators dereferences the pointer without a test.
TZVQBE2Labels::TZVQBE2Labels() : FOperators(std::make_unique<TZVQBE2Operators>()) {}

TZVQBE2Labels::~TZVQBE2Labels() = default;

void TZVQBE2Labels::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TZVQBE2Labels*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    dialogparts::AssignTexts(*this, *other);
}

void TZVQBE2Labels::Publish(TPublisher<TZVQBE2Labels>& p) {
    using C = TZVQBE2Labels;
    p.Property("CancelButton", &C::CancelButton, &C::SetCancelButton);
    p.Property("CaseSensitive", &C::CaseSensitive, &C::SetCaseSensitive);
    p.Property("ClearButton", &C::ClearButton, &C::SetClearButton);
    p.Property("ClearFilterWarning", &C::ClearFilterWarning, &C::SetClearFilterWarning);
    p.Property("ConfirmDeleteFilter", &C::ConfirmDeleteFilter, &C::SetConfirmDeleteFilter);
    p.Property("ConfirmEditFilter", &C::ConfirmEditFilter, &C::SetConfirmEditFilter);
    p.Property("DeleteFilterButtonCaption", &C::DeleteFilterButtonCaption, &C::SetDeleteFilterButtonCaption);
    p.Property("EditFilterTitle", &C::EditFilterTitle, &C::SetEditFilterTitle);
    p.Property("FilterSaved", &C::FilterSaved, &C::SetFilterSaved);
    p.Property("InvalidFilterFile", &C::InvalidFilterFile, &C::SetInvalidFilterFile);
    p.Property("InvalidFilterSyntax", &C::InvalidFilterSyntax, &C::SetInvalidFilterSyntax);
    p.Property("LeadingParenthesis", &C::LeadingParenthesis, &C::SetLeadingParenthesis);
    p.Property("LoadButton", &C::LoadButton, &C::SetLoadButton);
    p.Property("LoadFilterTitle", &C::LoadFilterTitle, &C::SetLoadFilterTitle);
    p.Property("NoSavedFilters", &C::NoSavedFilters, &C::SetNoSavedFilters);
    p.Property("OKButton", &C::OKButton, &C::SetOKButton);
    p.Property("OpenFilterTitle", &C::OpenFilterTitle, &C::SetOpenFilterTitle);
    // This one is an object, not a text: the setter copies into the owned TZVQBE2Operators, so
    // pointers handed out earlier stay valid.
    p.Property("Operators", &C::Operators, &C::SetOperators);
    p.Property("ResaveEditedFilter", &C::ResaveEditedFilter, &C::SetResaveEditedFilter);
    p.Property("SaveButton", &C::SaveButton, &C::SetSaveButton);
    p.Property("SaveFilterPrompt", &C::SaveFilterPrompt, &C::SetSaveFilterPrompt);
    p.Property("SaveFilterTitle", &C::SaveFilterTitle, &C::SetSaveFilterTitle);
    p.Property("Title", &C::Title, &C::SetTitle);
}

// ---- the combo box of qboAutoAdvance ----

void TZVQBE2ComboBox::Dispatch(TMessage& message) {
    // The notification code is in the high word of WParam; other messages go straight to the base
    // class.
    if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == CBN_CLOSEUP) {
        // WM_NEXTDLGCTL with two zeros asks for the next tab stop. CreateCombo passes the dialog
        // form as owner, which is why the cast finds a form; with another kind of owner the focus
        // stays.
        if (auto* form = dynamic_cast<TCustomForm*>(Owner())) SendMessage(form->Handle(), WM_NEXTDLGCTL, 0, 0);
    }
    TComboBox::Dispatch(message);
}

// ---- the component ----

const std::vector<std::string>& TZVQBE2::OperatorCodes() {
    // The index in this list is the shared key of the operators: Caption, the items of the
    // operator combo boxes and the tests for positions 6 and 7 (the null tests) rely on it. The
    // first eight suit every field type, the last three only strings, so a new code cannot simply
    // be inserted in the middle.
    static const std::vector<std::string> codes{"=", "<>", "<", "<=", ">", ">=", "NULL", "NOTNULL", "SW", "$", "N$"};
    return codes;
}

const std::vector<std::string>& TZVQBE2::BooleanOperators() {
    // These texts are both the items of the joiner combo box and the values by which a stored
    // joiner is found again. The comparison is exact, so changing a blank would leave older stored
    // joiners unselected.
    static const std::vector<std::string> joiners{" AND ",  " OR ",   " AND (", " OR (", ") AND",
                                                  ") OR",   ") AND (", ") OR (", ")"};
    return joiners;
}

// The condition lists start empty and FConditionCount at 0, which makes the first dialog open with
// one blank row.
TZVQBE2::TZVQBE2(TComponent* owner)
    : TComponent(owner), FDialogLabels(std::make_unique<TZVQBE2Labels>()), FFields(std::make_unique<TStringList>()),
      FConditionFields(std::make_unique<TStringList>()), FConditionValues(std::make_unique<TStringList>()),
      FConditionOperators(std::make_unique<TStringList>()), FConditionJoiners(std::make_unique<TStringList>()) {}

TZVQBE2::~TZVQBE2() = default;

void TZVQBE2::SetDataSet(TDataSet* value) {
    // Setting the same dataset again must skip this block: its handler has already been removed,
    // so a second pass would replace the kept one with an empty one.
    if (value != FDataSet) {
        if (FDataSet) FDataSet->RemoveFreeNotification(this);
        FDataSet = value;
        if (value) {
            // Asks the dataset to report its destruction to Notification, even when it has another
            // owner.
            value->FreeNotification(this);
            // The dialog filters by expression only; a handler of the dataset's own would
            // keep rejecting records behind its back.
            FSavedFilterRecord = value->OnFilterRecord();
            value->SetOnFilterRecord({});
        }
    }
    // At run time, and while a form is being loaded, Fields is left alone, so the list chosen
    // earlier is not replaced by the full one.
    if (!IsDesigning() || IsLoading()) return;
    FFields->Clear();
    if (!value) return;
    value->FieldDefs().Update();
    bool opened = false;
    // A closed dataset without field objects has to be opened for the loop below to find any.
    if (value->FieldCount() == 0 && !value->Active()) {
        value->Open();
        opened = true;
    }
    // Closes only what was opened here, and does so also when the loop throws. It is set up after
    // Open, so a failed Open leaves nothing to close.
    auto closeAgain = zvqbe2::detail::MakeScopeGuard([&] {
        if (opened) value->Close();
    });
    for (int i = 0; i < value->FieldCount(); ++i) {
        TField* field = value->Fields()[i];
        if (zvqbe2::detail::IsOfferedType(field->DataType())) FFields->Add(field->FieldName());
    }
}

void TZVQBE2::SetFields(TStringList* value) {
    // Assigning the component's own list would change nothing, so it ends here.
    if (value == FFields.get()) return;
    // Stands in for a null list, which therefore empties Fields. It is declared at function level
    // because value points to it until the end.
    TStringList none;
    if (!value) value = &none;
    if (!FDataSet) {
        FFields->Assign(value);
        return;
    }
    FDataSet->DisableControls();
    // Guards run in reverse order, so the dataset is closed again first and its controls are
    // enabled last, without showing the temporary opening.
    auto enable = zvqbe2::detail::MakeScopeGuard([&] { FDataSet->EnableControls(); });
    bool opened = false;
    if (!FDataSet->Active()) {
        FDataSet->Open();
        opened = true;
    }
    auto closeAgain = zvqbe2::detail::MakeScopeGuard([&] {
        if (opened) FDataSet->Close();
    });
    for (int i = 0; i < value->Count(); ++i) {
        const std::string name = value->Strings(i);
        int def = FDataSet->FieldDefs().IndexOf(name);
        // The test for a missing name comes first, since -1 must not be used as an index.
        if (def < 0 || !zvqbe2::detail::IsOfferedType(FDataSet->FieldDefs()[def]->DataType())) {
            if (IsDesigning())
                MessageDlg("Field \"" + name + "\" is missing or of invalid type", mtError, {mbOK}, 0);
            // One bad entry refuses the whole list. Nothing has been copied yet, so Fields keeps
            // its former content.
            return;
        }
    }
    FFields->Assign(value);
}

void TZVQBE2::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // The dataset is being destroyed, so the pointer is dropped without calling it. The field
    // names and the kept handler belonged to it and go too.
    if (operation == opRemove && component == FDataSet) {
        FDataSet = nullptr;
        FFields->Clear();
        FSavedFilterRecord = {};
    }
}

void TZVQBE2::ClearFilter() {
    if (!FDataSet) return;
    // The filter is switched off before its text is emptied, so the change of text does not act on
    // an active filter. The stored conditions are not touched.
    FDataSet->SetFiltered(false);
    FDataSet->SetFilter("");
}

void TZVQBE2::Publish(TPublisher<TZVQBE2>& p) {
    using C = TZVQBE2;
    p.Property("DataSet", &C::DataSet, &C::SetDataSet);
    p.Property("DialogLabels", &C::DialogLabels, &C::SetDialogLabels);
    p.Property("Fields", &C::Fields, &C::SetFields);
    p.Property("FilterFileName", &C::FilterFileName, &C::SetFilterFileName);
    p.Property("OnFilter", &C::OnFilter, &C::SetOnFilter);
    p.Property("OnNoRecords", &C::OnNoRecords, &C::SetOnNoRecords);
    // The defaults given here have to agree with the member initialisers in the header, because a
    // property equal to its default is not written to the form file.
    p.Property("Options", &C::Options, &C::SetOptions).Default(TZVQBE2Options{qboWarnOnLoad});
    p.Property("UseDisplayLabels", &C::UseDisplayLabels, &C::SetUseDisplayLabels).Default(false);
    p.Property("UseGlyphs", &C::UseGlyphs, &C::SetUseGlyphs).Default(true);
    p.Property("UsingAdvantageTables", &C::UsingAdvantageTables, &C::SetUsingAdvantageTables).Default(false);
}

namespace zvqbe2 {
void Register() { RegisterComponents("Zorva: Database", {TZVQBE2::StaticClass()}); }
} // namespace zvqbe2

} // namespace zorva
