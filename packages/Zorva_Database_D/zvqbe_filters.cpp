// TZVQBE: loading and saving the conditions as saved filters.

#include "zvqbe.h"

#include "ui/dialogs/inputdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/stdctrls/checkbox.h"

using namespace vcl;

namespace zorva {

using namespace savedfilters;

namespace zvqbe {

// The columns of one saved filter, shared by LoadFilter and SaveFilter, which address them by
// these names. The numbers are the widths of the string columns: 255 for the encoded field and
// value lists, 100 for the operators.
TFilterLayout FilterLayout() {
    return {{{"DESC", ftString, 50},
             {"FIELDS", ftString, 255},
             {"VALUES", ftString, 255},
             {"OPERATORS", ftString, 100},
             {"CASESENSE", ftBoolean, 0},
             {"ALLVALUES", ftBoolean, 0}},
            TFilterTableType::ByExtension,
            TFilterSizeCheck::Exact};
}

} // namespace zvqbe

// Replaces the conditions in the open dialog with those of a saved filter. Each return before the
// decoding leaves the condition lists, the options and the rows as they were.
void TZVQBE::LoadFilter(TObject* Sender) {
    (void)Sender;
    // The warning depends on the number of conditions the dialog opened with, which BuildDialog
    // records, not on rows added since.
    if (FOptions.Contains(qbeWarnOnLoad) && FStartConditionCount > 0 &&
        MessageDlg(FDialogLabels->ClearFilterWarning(), mtWarning, mbOKCancel, 0) != mrOk) {
        RepaintOwner();
        return;
    }
    if (FOptions.Contains(qbeCanSelectFile) || FFilterFileName.empty())
        ChooseFilterFile(FFilterFileName, {FDialogLabels->OpenFilterTitle(), LoadFileOptions(), false});
    if (FFilterFileName.empty()) return;

    TSavedFilterTable table(FFilterFileName, zvqbe::FilterLayout());
    switch (table.OpenForLoad()) {
    case orReady: break;
    case orMissing:
    case orEmpty: MessageDlg(FDialogLabels->NoSavedFilters(), mtError, {mbOK}, 0); return;
    case orInvalid:
        MessageDlg(FDialogLabels->InvalidFilterFile(), mtError, {mbOK}, 0);
        RepaintOwner();
        return;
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
    look.OnGridDblClick = TNotifyEvent(this, &TZVQBE::GridDblClick);
    look.OnGridKeyDown = TKeyEvent(this, &TZVQBE::GridKeyDown);
    look.OnDeleteButtonClick = TNotifyEvent(this, &TZVQBE::DeleteFilterButtonClick);
    look.ConfirmDelete = FDialogLabels->ConfirmDeleteFilter();
    if (!ShowFilterList(table.Table(), look)) return;

    TTable& row = table.Table();
    // The fields are read from the table's current record, so the list must have left the table on
    // the chosen row.
    DecodeList(row.FieldByName("FIELDS")->AsString(), *FConditionFields);
    DecodeList(row.FieldByName("VALUES")->AsString(), *FConditionValues);
    DecodeList(row.FieldByName("OPERATORS")->AsString(), *FConditionOperators);
    const bool caseSensitive = row.FieldByName("CASESENSE")->AsBoolean();
    const bool allValues = row.FieldByName("ALLVALUES")->AsBoolean();
    FOptions = {};
    if (caseSensitive) FOptions.Include(qbeCaseSensitive);
    if (allValues) FOptions.Include(qbeAllValuesRequired);
    // The boxes were made when the dialog was built, so they are set here to show the loaded
    // values.
    CheckBox("CaseSensitive")->SetChecked(caseSensitive);
    CheckBox("AllValues")->SetChecked(allValues);
    // Must come last, because the new rows are filled from the three lists decoded above.
    RebuildRows();
}

// Appends the current conditions as one new row. The row is checked twice: first with the lists
// alone, before the user is asked for a file or a name, and again with the description, whose
// column holds 50 characters. A cancelled prompt or an empty description ends the method with no
// row added.
void TZVQBE::SaveFilter() {
    const TFilterLayout layout = zvqbe::FilterLayout();
    TFilterRow row = {{"FIELDS", EncodeList(*FConditionFields)},
                      {"VALUES", EncodeList(*FConditionValues)},
                      {"OPERATORS", EncodeList(*FConditionOperators)},
                      {"CASESENSE", FOptions.Contains(qbeCaseSensitive)},
                      {"ALLVALUES", FOptions.Contains(qbeAllValuesRequired)}};
    // A list cut off by its column would load back as other conditions.
    if (!CheckRowFits(layout, row)) return;

    if (FOptions.Contains(qbeCanSelectFile) || FFilterFileName.empty()) {
        if (!ChooseFilterFile(FFilterFileName, {FDialogLabels->SaveFilterTitle(), SaveFileOptions(false), true}))
            return;
    }
    if (FFilterFileName.empty()) return;

    TSavedFilterTable table(FFilterFileName, layout);
    if (!table.Exists()) table.Create();
    std::string description;
    if (!InputQuery(FDialogLabels->SaveFilterTitle(), FDialogLabels->SaveFilterPrompt(), description) ||
        description.empty())
        return;
    // DESC goes in front so that the values stand in the order of the layout's columns.
    row.insert(row.begin(), TFilterValue{"DESC", description});
    if (CheckRowFits(layout, row)) {
        // An Exception raised while appending becomes a message here, and the repaint below still
        // follows.
        try {
            table.AppendRow(row);
            MessageDlg(FDialogLabels->FilterSaved(), mtInformation, {mbOK}, 0);
        } catch (const Exception&) {
            MessageDlg(FDialogLabels->InvalidFilterFile(), mtError, {mbOK}, 0);
        }
    }
    RepaintOwner();
}

void TZVQBE::GridDblClick(TObject* Sender) { ListGridDblClick(Sender); }

void TZVQBE::GridKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
    (void)Shift;
    ListGridKeyDown(Sender, Key, FDialogLabels->ConfirmDeleteFilter());
}

void TZVQBE::DeleteFilterButtonClick(TObject* Sender) { ListDeleteButtonClick(Sender); }

} // namespace zorva
