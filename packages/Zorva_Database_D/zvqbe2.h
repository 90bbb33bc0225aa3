#pragma once
// TZVQBE2: a query-by-example dialog whose numbered condition rows each choose how they
// join the next one (AND, OR and parentheses), so the user can build (A and B) or C. It
// offers null tests, always filters by expression, writes either the classic filter
// dialect or the xBase dialect of the Advantage-style tables (UsingAdvantageTables), and
// lets the user edit the finished expression by hand before it is applied (qboManualEdit).
// Conditions and hand-edited expressions can be saved to and loaded from a table.
//
// The dialog is built at run time by Execute. Controls of row n (field combo "fcb" + n, n
// the lowest free number) are "lblfcb<n>", "ocbfcb<n>", "edtfcb<n>", "bcbfcb<n>" and the
// minus button "btnDelete<row>"; the plus button is "btnContinue"; the bottom panel holds
// "CaseSensitive", "LeadingParenthesis" and the buttons "btnOK", "btnCancel", "btnClear",
// "btnLoadFilter" and "btnSaveFilter".

#include <memory>
#include <string>
#include <vector>

#include "db/core/dataset.h"
#include "rtl/strings.h"
#include "savedfilters.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/combobox.h"

namespace vcl {
class TBitBtn;
class TScrollBox;
} // namespace vcl

namespace zorva {

namespace zvqbe2 {
// Fired after the filter has been switched on.
using TFilterEvent = vcl::TEvent<void(vcl::TDataSet* DataSet)>;
// Fired when the filtered dataset has no records; ResetFilter arrives true, and left true
// the previous filter comes back.
using TNoRecordsEvent = vcl::TEvent<void(vcl::TDataSet* DataSet, bool& ResetFilter)>;

// The grid of the saved-filter list: the package's TDBGrid whose scroll bars can be set.
using TTavoDBGrid = zorva::TTavoDBGrid;

// The saved-filter table of TZVQBE2: DESC (string 50), FIELDS and VALUES (string 254),
// OPERATORS (string 100), CASESENSE (boolean), BOOLEANOPS (string 100), LPAREN (boolean),
// MANUALEDIT (memo); sizes checked where not 0; a Paradox table for ".db", a dBASE table
// for ".dbf".
savedfilters::TFilterLayout FilterLayout();

// Puts TZVQBE2 on the palette page "Zorva: Database".
void Register();
} // namespace zvqbe2

VCL_ENUM(TZVQBE2Option, qboAutoAdvance, qboCanSelectFile, qboCaseSensitive, qboManualEdit, qboWarnOnLoad)
using TZVQBE2Options = vcl::TSet<TZVQBE2Option>;

// The captions of the operators in the rows' operator combo boxes.
class TZVQBE2Operators : public vcl::TPersistent {
    VCL_CLASS(TZVQBE2Operators, vcl::TPersistent)
public:
    TZVQBE2Operators();
    void Assign(vcl::TPersistent* source) override;
    // The caption of the operator at `position` of the code list (0 "=" ... 10 "N$").
    const std::string& Caption(int position) const;

#define ZV_QBE2_TEXT(Name)                                                  \
    const std::string& Name() const { return F##Name; }                    \
    void Set##Name(const std::string& value) { F##Name = value; }
    ZV_QBE2_TEXT(Contains) ZV_QBE2_TEXT(DoesNotContain) ZV_QBE2_TEXT(DoesNotEqual) ZV_QBE2_TEXT(Equals)
    ZV_QBE2_TEXT(GreaterThan) ZV_QBE2_TEXT(GreaterThanOrEqualTo) ZV_QBE2_TEXT(IsNull) ZV_QBE2_TEXT(IsNotNull)
    ZV_QBE2_TEXT(LessThan) ZV_QBE2_TEXT(LessThanOrEqualTo) ZV_QBE2_TEXT(StartsWith)

    static void Publish(vcl::TPublisher<TZVQBE2Operators>& p);

private:
    std::string FContains = "contains";
    std::string FDoesNotContain = "does not contain";
    std::string FDoesNotEqual = "does not equal";
    std::string FEquals = "equals";
    std::string FGreaterThan = "greater than";
    std::string FGreaterThanOrEqualTo = "greater than or equal to";
    std::string FIsNull = "is null";
    std::string FIsNotNull = "is not null";
    std::string FLessThan = "less than";
    std::string FLessThanOrEqualTo = "less than or equal to";
    std::string FStartsWith = "starts with";
};

// Every caption, title and message the dialog shows, for translation without code.
class TZVQBE2Labels : public vcl::TPersistent {
    VCL_CLASS(TZVQBE2Labels, vcl::TPersistent)
public:
    TZVQBE2Labels();
    ~TZVQBE2Labels() override;
    void Assign(vcl::TPersistent* source) override;

    ZV_QBE2_TEXT(CancelButton) ZV_QBE2_TEXT(CaseSensitive) ZV_QBE2_TEXT(ClearButton)
    ZV_QBE2_TEXT(ClearFilterWarning) ZV_QBE2_TEXT(ConfirmDeleteFilter) ZV_QBE2_TEXT(ConfirmEditFilter)
    ZV_QBE2_TEXT(DeleteFilterButtonCaption) ZV_QBE2_TEXT(EditFilterTitle) ZV_QBE2_TEXT(FilterSaved)
    ZV_QBE2_TEXT(InvalidFilterFile) ZV_QBE2_TEXT(InvalidFilterSyntax) ZV_QBE2_TEXT(LeadingParenthesis)
    ZV_QBE2_TEXT(LoadButton) ZV_QBE2_TEXT(LoadFilterTitle) ZV_QBE2_TEXT(NoSavedFilters) ZV_QBE2_TEXT(OKButton)
    ZV_QBE2_TEXT(OpenFilterTitle) ZV_QBE2_TEXT(ResaveEditedFilter) ZV_QBE2_TEXT(SaveButton)
    ZV_QBE2_TEXT(SaveFilterPrompt) ZV_QBE2_TEXT(SaveFilterTitle) ZV_QBE2_TEXT(Title)
#undef ZV_QBE2_TEXT
    // The operator captions; setting copies.
    TZVQBE2Operators* Operators() const { return FOperators.get(); }
    void SetOperators(TZVQBE2Operators* value) { FOperators->Assign(value); }

    static void Publish(vcl::TPublisher<TZVQBE2Labels>& p);

private:
    std::string FCancelButton = "Cancel";
    std::string FCaseSensitive = "Case S&ensitive Comparisons";
    std::string FClearButton = "&Clear";
    std::string FClearFilterWarning = "Current filter conditions will be cleared!\rDo you wish to continue?";
    std::string FConfirmDeleteFilter = "Are you sure you want to delete";
    std::string FConfirmEditFilter = "Do you want to manually edit the filter?";
    std::string FDeleteFilterButtonCaption = "&Delete";
    std::string FEditFilterTitle = "Edit filter";
    std::string FFilterSaved = "Filter saved!";
    std::string FInvalidFilterFile = "Invalid filter file format";
    std::string FInvalidFilterSyntax = "Invalid filter syntax";
    std::string FLeadingParenthesis = "Use Leading &Parenthesis";
    std::string FLoadButton = "&Load";
    std::string FLoadFilterTitle = "Load Filter";
    std::string FNoSavedFilters = "No saved filters available for selection";
    std::string FOKButton = "OK";
    std::string FOpenFilterTitle = "Open Filter File";
    std::string FResaveEditedFilter = "Would you like to re-save this edited filter?";
    std::string FSaveButton = "&Save";
    std::string FSaveFilterPrompt = "Enter a description for this filter";
    std::string FSaveFilterTitle = "Save Filter";
    std::string FTitle = "Filter Condition";
    std::unique_ptr<TZVQBE2Operators> FOperators;
};

// The combo box of the rows with qboAutoAdvance: when its list closes the focus moves on.
class TZVQBE2ComboBox : public vcl::TComboBox {
    VCL_CLASS(TZVQBE2ComboBox, vcl::TComboBox)
public:
    explicit TZVQBE2ComboBox(vcl::TComponent* owner) : vcl::TComboBox(owner) {}
    // On the close-up notification, sends WM_NEXTDLGCTL (0, 0) to the owner form first.
    void Dispatch(vcl::TMessage& message) override;
};

class TZVQBE2 : public vcl::TComponent {
    VCL_CLASS(TZVQBE2, vcl::TComponent)
public:
    explicit TZVQBE2(vcl::TComponent* owner);
    ~TZVQBE2() override;

    // ---- properties ----
    vcl::TDataSet* DataSet() const { return FDataSet; }
    // Keeps the dataset's OnFilterRecord handler and removes it from the dataset; while
    // designing (not loading) Fields becomes the dataset's offered fields.
    void SetDataSet(vcl::TDataSet* value);
    TZVQBE2Labels* DialogLabels() const { return FDialogLabels.get(); }
    void SetDialogLabels(TZVQBE2Labels* value) { FDialogLabels->Assign(value); }
    // The offered fields, in the order of the field combo boxes.
    vcl::TStringList* Fields() const { return FFields.get(); }
    // Takes the list when every entry names a field of an offered type of the linked
    // dataset (any list without a dataset). A refused list leaves Fields unchanged and is
    // explained in a message box while designing.
    void SetFields(vcl::TStringList* value);
    const std::string& FilterFileName() const { return FFilterFileName; }
    void SetFilterFileName(const std::string& value) { FFilterFileName = value; }
    const zvqbe2::TFilterEvent& OnFilter() const { return FOnFilter; }
    void SetOnFilter(const zvqbe2::TFilterEvent& value) { FOnFilter = value; }
    const zvqbe2::TNoRecordsEvent& OnNoRecords() const { return FOnNoRecords; }
    void SetOnNoRecords(const zvqbe2::TNoRecordsEvent& value) { FOnNoRecords = value; }
    TZVQBE2Options Options() const { return FOptions; }
    void SetOptions(TZVQBE2Options value) { FOptions = value; }
    bool UseDisplayLabels() const { return FUseDisplayLabels; }
    void SetUseDisplayLabels(bool value) { FUseDisplayLabels = value; }
    bool UseGlyphs() const { return FUseGlyphs; }
    void SetUseGlyphs(bool value) { FUseGlyphs = value; }
    // Writes the xBase dialect of the Advantage-style tables instead of the classic one.
    bool UsingAdvantageTables() const { return FUsingAdvantageTables; }
    void SetUsingAdvantageTables(bool value) { FUsingAdvantageTables = value; }

    // ---- what the application calls ----
    // Shows the dialog with the stored conditions; OK filters the dataset by the
    // expression the rows make. Does nothing without a dataset. Raises EDatabaseError
    // "<InvalidFilterSyntax>: Too many closed parentheses" for unbalanced rows, and the
    // conversion error of a value that is not a number of its non-string field.
    virtual void Execute();
    // Lets the end user choose and order Fields in the field selection dialog.
    void SelectFields();
    // Switches the dataset's filter off and empties it.
    void ClearFilter();
    // Shows the expression in the "Edit Filter" form; on OK with a changed text the
    // expression becomes that text without surrounding blanks and the result is true.
    bool ManualEdit(std::string& expression);

    // ---- saved filters ----
    // The Load button: asks which saved filter of the table FilterFileName to load (the
    // file first when qboCanSelectFile is set or no file is named) and rebuilds the rows
    // from it; a filter edited by hand closes the dialog at once as OK does.
    void LoadFilter(vcl::TObject* Sender);
    // Appends the conditions, the case box, the leading parenthesis and the hand-edited
    // expression as a row of FilterFileName under a description the user types. Lists too
    // long for their column are refused with a message and nothing is written; a table of
    // another layout is refused with DialogLabels.InvalidFilterFile.
    void SaveFilter();
    // The saved-filter list's grid and Delete button.
    void GridDblClick(vcl::TObject* Sender);
    void GridKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
    void DeleteFilterButtonClick(vcl::TObject* Sender);

    // The stored conditions: one entry per condition (field, value, operator code, joiner).
    const vcl::TStringList& ConditionFields() const { return *FConditionFields; }
    const vcl::TStringList& ConditionValues() const { return *FConditionValues; }
    const vcl::TStringList& ConditionOperators() const { return *FConditionOperators; }
    const vcl::TStringList& ConditionJoiners() const { return *FConditionJoiners; }
    int ConditionCount() const { return FConditionCount; }

    // ---- the dialog's handlers ----
    void ContinueButtonClick(vcl::TObject* Sender);
    void DeleteButtonClick(vcl::TObject* Sender);
    void FieldComboBoxChange(vcl::TObject* Sender);
    void OperatorComboBoxChange(vcl::TObject* Sender);
    void EditChange(vcl::TObject* Sender);
    void BooleanComboBoxChange(vcl::TObject* Sender);
    void DialogKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
    void ClearValues2(vcl::TObject* Sender);
    void SetSaveFilter(vcl::TObject* Sender);

    static void Publish(vcl::TPublisher<TZVQBE2>& p);

    // The operator codes in position order and the joiners in their order.
    static const std::vector<std::string>& OperatorCodes();
    static const std::vector<std::string>& BooleanOperators();

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    // ---- building the dialog ----
    void BuildDialog();
    void MeasureFieldColumn();
    void CreateStoredRows();
    void CreateNewCondition(int index);
    vcl::TComboBox* CreateCombo(const std::string& name, vcl::Integer left, vcl::Integer top, vcl::Integer width);
    void CreateLabel(const std::string& fieldComboName, vcl::Integer top);
    vcl::TComboBox* CreateFieldComboBox(const std::string& field, vcl::Integer top);
    void CreateOperatorComboBox(vcl::TComboBox* fieldCombo, const std::string& code, vcl::Integer top);
    void CreateEditControl(vcl::TComboBox* fieldCombo, const std::string& value, vcl::Integer top);
    void CreateBooleanOperatorComboBox(vcl::TComboBox* fieldCombo, const std::string& joiner, vcl::Integer top);
    void CreateDeleteButton();
    void CreateContinueButton(vcl::Integer top);
    void FillOperators(vcl::TComboBox* combo, vcl::TFieldType type);
    void RebuildRows();
    // ---- reading the rows ----
    std::string RowField(vcl::TComboBox* fieldCombo) const;
    vcl::TFieldType FieldType(const std::string& field) const;
    std::string FieldCaption(const std::string& field) const;
    int RowCount() const;
    vcl::TComponent* DialogComponent(const std::string& name) const;
    vcl::TBitBtn* SaveButton() const;
    // ---- after OK ----
    std::string BuildExpression();
    std::string Term(const std::string& field, const std::string& code, const std::string& value) const;
    void ApplyFilter(const std::string& expression, vcl::TFilterOptions options);
    void Undo();
    void RepaintOwner();

    vcl::TDataSet* FDataSet = nullptr;
    std::unique_ptr<TZVQBE2Labels> FDialogLabels;
    std::unique_ptr<vcl::TStringList> FFields;
    std::string FFilterFileName;
    zvqbe2::TFilterEvent FOnFilter;
    zvqbe2::TNoRecordsEvent FOnNoRecords;
    TZVQBE2Options FOptions{qboWarnOnLoad};
    bool FUseDisplayLabels = false;
    bool FUseGlyphs = true;
    bool FUsingAdvantageTables = false;

    std::unique_ptr<vcl::TStringList> FConditionFields;
    std::unique_ptr<vcl::TStringList> FConditionValues;
    std::unique_ptr<vcl::TStringList> FConditionOperators;
    std::unique_ptr<vcl::TStringList> FConditionJoiners;
    int FConditionCount = 0;
    int FStartConditionCount = 0;
    bool FUseLeadingParenthesis = false;
    std::string FManualFilter;
    vcl::TFilterRecordEvent FSavedFilterRecord;

    // Valid while Execute runs.
    vcl::TForm* FDialogForm = nullptr;
    vcl::TScrollBox* FScrollBox = nullptr;
    bool FSaveRequested = false;
    bool FFilterLoaded = false;
    vcl::Integer FFieldColumnWidth = 111;
    vcl::Integer FExtraWidth = 0;
    vcl::Integer FNextRowTop = 0;
    vcl::Integer FLastScrollPos = 0;
    // The undo copies of one Execute.
    std::unique_ptr<vcl::TStringList> FUndoFields, FUndoValues, FUndoOperators, FUndoJoiners;
    TZVQBE2Options FUndoOptions;
};

} // namespace zorva
