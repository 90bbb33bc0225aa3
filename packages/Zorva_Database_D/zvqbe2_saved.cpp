// TZVQBE2: saved filters (loading, saving and the list's handlers) and the run-time
// choice of the offered fields.

#include "fd_form.h"
#include "rtl/sysutils.h"
#include "ui/dialogs/inputdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/stdctrls/checkbox.h"
#include "zvqbe2.h"
#include "zvqbe2_detail.h"

namespace zorva {

using namespace vcl;
using namespace zorva::savedfilters;

namespace zvqbe2 {
// Describes the table of saved filters. Loading and saving both use this one layout, so a changed
// column affects files already written. The numbers are column widths, with 0 for types that take
// none.
TFilterLayout FilterLayout() {
    return {{{"DESC", ftString, 50},
             {"FIELDS", ftString, 254},
             {"VALUES", ftString, 254},
             {"OPERATORS", ftString, 100},
             {"CASESENSE", ftBoolean, 0},
             {"BOOLEANOPS", ftString, 100},
             {"LPAREN", ftBoolean, 0},
             {"MANUALEDIT", ftMemo, 0}},
            TFilterTableType::ByExtension,
            TFilterSizeCheck::NonZero};
}
} // namespace zvqbe2

// Replaces the conditions in the open dialog with a saved filter the user picks. Every early
// return comes before the first list is touched, so giving up leaves the conditions as they were.
void TZVQBE2::LoadFilter(TObject*) {
    // There is something to lose if a filter was loaded before or the running dialog was opened
    // with conditions.
    const bool conditionsInEffect = FFilterLoaded || (FUndoFields && FUndoFields->Count() > 0);
    if (FOptions.Contains(qboWarnOnLoad) && conditionsInEffect &&
        MessageDlg(FDialogLabels->ClearFilterWarning(), mtWarning, mbOKCancel, 0) != mrOk) {
        RepaintOwner();
        return;
    }
    // The user is asked if free choice is allowed or no name is set; otherwise the set file is
    // used again.
    if (FOptions.Contains(qboCanSelectFile) || FFilterFileName.empty())
        ChooseFilterFile(FFilterFileName, {FDialogLabels->OpenFilterTitle(), LoadFileOptions()});
    if (FFilterFileName.empty()) return;

    // Must outlive the list and the field reads below, which work on a reference to its table.
    TSavedFilterTable saved(FFilterFileName, zvqbe2::FilterLayout());
    switch (saved.OpenForLoad()) {
    case orMissing:
    case orEmpty:
        MessageDlg(FDialogLabels->NoSavedFilters(), mtError, {mbOK}, 0);
        return;
    case orInvalid:
        MessageDlg(FDialogLabels->InvalidFilterFile(), mtError, {mbOK}, 0);
        RepaintOwner();
        return;
    case orReady:
        break;
    }

    TFilterListLook look;
    look.Caption = FDialogLabels->LoadFilterTitle();
    look.Width = 250;
    look.Height = 250;
    look.OKLeft = 5;
    look.OKCaption = FDialogLabels->OKButton();
    look.CancelLeft = 85;
    look.CancelCaption = FDialogLabels->CancelButton();
    look.HasDeleteButton = true;
    look.DeleteLeft = 165;
    look.DeleteCaption = FDialogLabels->DeleteFilterButtonCaption();
    look.UseGlyphs = FUseGlyphs;
    look.OnGridDblClick = TNotifyEvent(this, &TZVQBE2::GridDblClick);
    look.OnGridKeyDown = TKeyEvent(this, &TZVQBE2::GridKeyDown);
    look.OnDeleteButtonClick = TNotifyEvent(this, &TZVQBE2::DeleteFilterButtonClick);
    look.ConfirmDelete = FDialogLabels->ConfirmDeleteFilter();
    TTable& table = saved.Table();
    // The values below come from the table's current record, so nothing may move the table after
    // the list closes.
    if (!ShowFilterList(table, look)) return;

    DecodeList(table.FieldByName("FIELDS")->AsString(), *FConditionFields);
    DecodeList(table.FieldByName("VALUES")->AsString(), *FConditionValues);
    DecodeList(table.FieldByName("OPERATORS")->AsString(), *FConditionOperators);
    DecodeList(table.FieldByName("BOOLEANOPS")->AsString(), *FConditionJoiners);
    // The rows read the lists by position: short ones are padded with empty entries.
    const int count = FConditionFields->Count();
    // With three fields and two values, one empty value is added. A list longer than the fields is
    // not shortened.
    for (TStringList* list : {FConditionValues.get(), FConditionOperators.get(), FConditionJoiners.get()})
        while (list->Count() < count) list->Add("");
    // Assigned even when empty, so that a manual filter from an earlier load does not override the
    // rows of this one.
    FManualFilter = Trim(table.FieldByName("MANUALEDIT")->AsString());
    const bool caseSensitive = table.FieldByName("CASESENSE")->AsBoolean();
    if (caseSensitive) FOptions.Include(qboCaseSensitive);
    else FOptions.Exclude(qboCaseSensitive);
    // The boxes must follow the record: after the dialog closes, Execute takes case sensitivity
    // from its box and BuildExpression reads the leading parenthesis from the other.
    if (auto* box = dynamic_cast<TCheckBox*>(DialogComponent("CaseSensitive"))) box->SetChecked(caseSensitive);
    if (auto* box = dynamic_cast<TCheckBox*>(DialogComponent("LeadingParenthesis")))
        box->SetChecked(table.FieldByName("LPAREN")->AsBoolean());
    FFilterLoaded = true;
    RebuildRows();
    // A manual filter needs no rows, so the condition dialog is closed as if OK had been pressed
    // and Execute goes on with the text.
    if (!FManualFilter.empty()) FDialogForm->SetModalResult(mrOk);
}

// Appends the current conditions as a new row of the filter file. ApplyFilter calls it once the
// filter has proved to match records. Nothing is written until the file, its layout and the
// description have all been accepted.
void TZVQBE2::SaveFilter() {
    const TFilterLayout layout = zvqbe2::FilterLayout();
    TFilterRow row{{"FIELDS", EncodeList(*FConditionFields)},
                   {"VALUES", EncodeList(*FConditionValues)},
                   {"OPERATORS", EncodeList(*FConditionOperators)},
                   {"CASESENSE", FOptions.Contains(qboCaseSensitive)},
                   {"BOOLEANOPS", EncodeList(*FConditionJoiners)},
                   {"LPAREN", FUseLeadingParenthesis},
                   {"MANUALEDIT", FManualFilter}};
    // A list cut off by its column would load back as other conditions.
    if (!CheckRowFits(layout, row)) return;
    // Declining the choice of a file ends the save, even if a name was set before.
    if (FOptions.Contains(qboCanSelectFile) || FFilterFileName.empty()) {
        if (!ChooseFilterFile(FFilterFileName, {FDialogLabels->SaveFilterTitle(), SaveFileOptions(false), true}))
            return;
    }
    if (FFilterFileName.empty()) return;

    TSavedFilterTable saved(FFilterFileName, layout);
    // A new file gets the layout; an existing one with another layout is refused and not
    // overwritten.
    if (!saved.Exists()) {
        saved.Create();
    } else if (!saved.LayoutValid()) {
        MessageDlg(FDialogLabels->InvalidFilterFile(), mtError, {mbOK}, 0);
        return;
    }
    std::string description = "<new filter>";
    // Cancel and an empty description both abandon the save. The proposed text is accepted as it
    // stands if the user just confirms it.
    if (!InputQuery(FDialogLabels->SaveFilterTitle(), FDialogLabels->SaveFilterPrompt(), description) ||
        description.empty())
        return;
    row.push_back({"DESC", description});
    // Repeated because the row now includes DESC, whose column is 50 wide; the first check spared
    // the user the questions when the conditions alone did not fit.
    if (!CheckRowFits(layout, row)) return;
    saved.AppendRow(row);
    MessageDlg(FDialogLabels->FilterSaved(), mtInformation, {mbOK}, 0);
    RepaintOwner();
}

void TZVQBE2::GridDblClick(TObject* Sender) { ListGridDblClick(Sender); }

void TZVQBE2::GridKeyDown(TObject* Sender, Word& Key, TShiftState) {
    // Key is passed on by reference, so the shared handler can change it for the grid. The
    // confirmation text goes along because this handler has no access to the look built in
    // LoadFilter.
    ListGridKeyDown(Sender, Key, FDialogLabels->ConfirmDeleteFilter());
}

void TZVQBE2::DeleteFilterButtonClick(TObject* Sender) { ListDeleteButtonClick(Sender); }

// Lets the user choose at run time which fields are offered. The dialog works on a copy of the
// list, and FFields is replaced only on OK.
void TZVQBE2::SelectFields() {
    auto* dialog = new TZVFieldSelectionDialog(nullptr);
    auto release = zvqbe2::detail::MakeScopeGuard([&] { dialog->Release(); });
    // The design-time editor sets no such restriction; here memo and blob fields, among others,
    // are not in the allowed set.
    dialog->AllowedFieldTypes = {ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat,
                                 ftCurrency, ftDate, ftTime, ftDateTime};
    dialog->ListBox->Items()->Assign(FFields.get());
    dialog->SetDataSet(FDataSet);
    if (dialog->ShowModal() == mrOk) FFields->Assign(dialog->ListBox->Items());
}

} // namespace zorva
