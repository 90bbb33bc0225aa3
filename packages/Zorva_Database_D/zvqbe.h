#pragma once
// TZVQBE: a query-by-example dialog over a dataset. The end user builds a growing list of
// condition rows (a field, an operator, a value); the rows are joined by AND or by OR and
// applied either as a filter expression for the dataset's own parser or, when a row asks
// for "contains" or "does not contain", through the component's record test. Conditions
// can be saved to and loaded from a saved-filter table.
//
//   auto* qbe = new zorva::TZVQBE(this);
//   qbe->SetDataSet(Customers);
//   qbe->Fields()->Add("Name");
//   qbe->Execute();              // the dialog; on OK the dataset is filtered

#include <memory>
#include <optional>
#include <string>

#include "db/core/dataset.h"
#include "rtl/classes.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/combobox.h"

#include "savedfilters.h"

namespace vcl {
class TCheckBox;
class TScrollBox;
} // namespace vcl

namespace zorva {

// qbeAllValuesRequired: rows are joined by AND (else OR). qbeAutoAdvance: the row combo
// boxes move the focus on when their list closes. qbeCanSelectFile: loading and saving ask
// for the saved-filter table every time. qbeCaseSensitive: string comparisons respect
// case. qbeWarnOnLoad: loading over conditions in effect asks first.
VCL_ENUM(TZVQBEOption, qbeAllValuesRequired, qbeAutoAdvance, qbeCanSelectFile, qbeCaseSensitive, qbeWarnOnLoad)
using TZVQBEOptions = vcl::TSet<TZVQBEOption>;

namespace zvqbe {

// Fired after the filter has been switched on.
using TFilterEvent = vcl::TEvent<void(vcl::TDataSet* DataSet)>;
// Fired when the filtered dataset has no records; ResetFilter arrives true, and left true
// the previous filter and conditions come back.
using TNoRecordsEvent = vcl::TEvent<void(vcl::TDataSet* DataSet, bool& ResetFilter)>;

// The grid of the saved-filter list: the package's TDBGrid whose scroll bars can be set.
using TTavoDBGrid = zorva::TTavoDBGrid;

// The saved-filter table of TZVQBE: DESC (string 50), FIELDS and VALUES (string 255),
// OPERATORS (string 100), CASESENSE and ALLVALUES (boolean), sizes checked exactly; a
// Paradox table for ".db", a dBASE table for ".dbf".
savedfilters::TFilterLayout FilterLayout();

// Puts TZVQBE on the palette page "Zorva: Database".
void Register();

} // namespace zvqbe

// The captions of the operator combo boxes, one per operator code.
class TZVQBEOperators : public vcl::TPersistent {
    VCL_CLASS(TZVQBEOperators, vcl::TPersistent)
public:
    TZVQBEOperators() = default;

    // The operators in the order the combo boxes list them, with their stored codes.
    static constexpr int Count = 9;
    // Operators 0 to 5 apply to every field; 6 to 8 to string fields only.
    static constexpr int GeneralCount = 6;
    static const char* Code(int position);
    // The caption of the operator at `position` (0 .. Count - 1).
    const std::string& Caption(int position) const;

// A caption with its default; only a changed caption is stored.
#define ZVQBE_TEXT(Name, Text)                                              \
    const std::string& Name() const { return F##Name; }                    \
    void Set##Name(const std::string& value) { F##Name = value; }          \
    bool Is##Name##Stored() const { return F##Name != Default##Name; }     \
    static constexpr const char* Default##Name = Text;
    ZVQBE_TEXT(Contains, "contains")
    ZVQBE_TEXT(DoesNotContain, "does not contain")
    ZVQBE_TEXT(DoesNotEqual, "does not equal")
    ZVQBE_TEXT(Equals, "equals")
    ZVQBE_TEXT(GreaterThan, "greater than")
    ZVQBE_TEXT(GreaterThanOrEqualTo, "greater than or equal to")
    ZVQBE_TEXT(LessThan, "less than")
    ZVQBE_TEXT(LessThanOrEqualTo, "less than or equal to")
    ZVQBE_TEXT(StartsWith, "starts with")

    void Assign(vcl::TPersistent* source) override;
    static void Publish(vcl::TPublisher<TZVQBEOperators>& p);

private:
    std::string FContains = DefaultContains;
    std::string FDoesNotContain = DefaultDoesNotContain;
    std::string FDoesNotEqual = DefaultDoesNotEqual;
    std::string FEquals = DefaultEquals;
    std::string FGreaterThan = DefaultGreaterThan;
    std::string FGreaterThanOrEqualTo = DefaultGreaterThanOrEqualTo;
    std::string FLessThan = DefaultLessThan;
    std::string FLessThanOrEqualTo = DefaultLessThanOrEqualTo;
    std::string FStartsWith = DefaultStartsWith;
};

// Every caption, title and message the dialog shows, so that an application can
// translate them.
class TZVQBELabels : public vcl::TPersistent {
    VCL_CLASS(TZVQBELabels, vcl::TPersistent)
public:
    TZVQBELabels();
    ~TZVQBELabels() override;

    ZVQBE_TEXT(AllValuesRequired, "&All Values Required")
    ZVQBE_TEXT(CancelButton, "Cancel")
    ZVQBE_TEXT(CaseSensitive, "Case S&ensitive")
    ZVQBE_TEXT(ClearButton, "&Clear")
    ZVQBE_TEXT(ClearFilterWarning, "Current filter conditions will be cleared!\rDo you wish to continue?")
    ZVQBE_TEXT(ConfirmDeleteFilter, "Are you sure you want to delete")
    ZVQBE_TEXT(DeleteFilterButtonCaption, "&Delete")
    ZVQBE_TEXT(FilterSaved, "Filter saved!")
    ZVQBE_TEXT(InvalidFilterFile, "Invalid filter file format")
    ZVQBE_TEXT(InvalidFilterSyntax, "Invalid filter syntax")
    ZVQBE_TEXT(LoadButton, "&Load")
    ZVQBE_TEXT(LoadFilterTitle, "Load Filter")
    ZVQBE_TEXT(NoSavedFilters, "No saved filters available for selection")
    ZVQBE_TEXT(OKButton, "OK")
    ZVQBE_TEXT(OpenFilterTitle, "Open Filter File")
    ZVQBE_TEXT(SaveButton, "&Save")
    ZVQBE_TEXT(SaveFilterPrompt, "Enter a description for this filter")
    ZVQBE_TEXT(SaveFilterTitle, "Save Filter")
    ZVQBE_TEXT(Title, "Filter Condition")
#undef ZVQBE_TEXT

    // The operator captions (owned; the setter copies).
    TZVQBEOperators* Operators() const { return FOperators.get(); }
    void SetOperators(TZVQBEOperators* value) { FOperators->Assign(value); }

    void Assign(vcl::TPersistent* source) override;
    static void Publish(vcl::TPublisher<TZVQBELabels>& p);

private:
    std::unique_ptr<TZVQBEOperators> FOperators;
    std::string FAllValuesRequired = DefaultAllValuesRequired;
    std::string FCancelButton = DefaultCancelButton;
    std::string FCaseSensitive = DefaultCaseSensitive;
    std::string FClearButton = DefaultClearButton;
    std::string FClearFilterWarning = DefaultClearFilterWarning;
    std::string FConfirmDeleteFilter = DefaultConfirmDeleteFilter;
    std::string FDeleteFilterButtonCaption = DefaultDeleteFilterButtonCaption;
    std::string FFilterSaved = DefaultFilterSaved;
    std::string FInvalidFilterFile = DefaultInvalidFilterFile;
    std::string FInvalidFilterSyntax = DefaultInvalidFilterSyntax;
    std::string FLoadButton = DefaultLoadButton;
    std::string FLoadFilterTitle = DefaultLoadFilterTitle;
    std::string FNoSavedFilters = DefaultNoSavedFilters;
    std::string FOKButton = DefaultOKButton;
    std::string FOpenFilterTitle = DefaultOpenFilterTitle;
    std::string FSaveButton = DefaultSaveButton;
    std::string FSaveFilterPrompt = DefaultSaveFilterPrompt;
    std::string FSaveFilterTitle = DefaultSaveFilterTitle;
    std::string FTitle = DefaultTitle;
};

// A combo box of a condition row that, when its list closes, first moves the focus of its
// owner form to the next control.
class TZVQBEComboBox : public vcl::TComboBox {
    VCL_CLASS(TZVQBEComboBox, vcl::TComboBox)
public:
    explicit TZVQBEComboBox(vcl::TComponent* owner) : vcl::TComboBox(owner) {}
    void Dispatch(vcl::TMessage& message) override;
};

class TZVQBE : public vcl::TComponent {
    VCL_CLASS(TZVQBE, vcl::TComponent)
public:
    explicit TZVQBE(vcl::TComponent* owner);
    ~TZVQBE() override;

    // Shows the dialog with the stored conditions (one empty row when there are none) and,
    // on OK, filters the dataset by the rows; nothing happens without a dataset, and Cancel
    // leaves the conditions as they were. A value typed for a numeric or boolean field that
    // is not such a value raises EConvertError naming it, and the filter and conditions stay
    // as they were. The dialog numbers its rows with the component's Tag (0 at the start).
    virtual void Execute();
    // Lets the end user choose and order the offered fields in the field selection dialog
    // (only fields of the offered types can be inserted); on OK Fields takes the list. The
    // stored conditions stay as they are.
    void SelectFields();
    // Removes the filter from the dataset: Filtered off, Filter empty, and the dataset's own
    // OnFilterRecord handler (the one it had when it was linked) back.
    void ClearFilter();
    // The record test the dataset calls in the record-test route: whether the dataset's
    // current record meets the stored conditions (the DataSet argument is not used).
    void FilterRecord(vcl::TDataSet* DataSet, bool& Accept);

    // ---- the stored conditions, one entry per condition ----
    int ConditionCount() const { return FConditionCount; }
    const vcl::TStringList* ConditionFields() const { return FConditionFields.get(); }
    const vcl::TStringList* ConditionValues() const { return FConditionValues.get(); }
    const vcl::TStringList* ConditionOperators() const { return FConditionOperators.get(); }
    // The offered field types: string to currency, date, time and date-time.
    static bool IsOfferedType(vcl::TFieldType type);

    // ---- published properties ----
    vcl::TDataSet* DataSet() const { return FDataSet; }
    // Keeps the dataset's OnFilterRecord handler for ClearFilter (not this component's record
    // test, when it is linked again); while designing (not loading) Fields becomes the
    // dataset's fields of the offered types.
    void SetDataSet(vcl::TDataSet* value);
    TZVQBELabels* DialogLabels() const { return FDialogLabels.get(); }
    void SetDialogLabels(TZVQBELabels* value) { FDialogLabels->Assign(value); }
    // The fields the field combo boxes offer.
    vcl::TStringList* Fields() const { return FFields.get(); }
    // Takes a copy when every name is a field of the dataset of an offered type (checked
    // with the dataset opened for the moment when it is closed); otherwise Fields stays and,
    // while designing, a message box names the first field refused. Without a dataset the
    // list is taken as it is.
    void SetFields(vcl::TStringList* value);
    const std::string& FilterFileName() const { return FFilterFileName; }
    void SetFilterFileName(const std::string& value) { FFilterFileName = value; }
    const zvqbe::TFilterEvent& OnFilter() const { return FOnFilter; }
    void SetOnFilter(const zvqbe::TFilterEvent& e) { FOnFilter = e; }
    const zvqbe::TNoRecordsEvent& OnNoRecords() const { return FOnNoRecords; }
    void SetOnNoRecords(const zvqbe::TNoRecordsEvent& e) { FOnNoRecords = e; }
    TZVQBEOptions Options() const { return FOptions; }
    void SetOptions(TZVQBEOptions value) { FOptions = value; }
    // The field combo boxes list each field's DisplayLabel instead of its name.
    bool UseDisplayLabels() const { return FUseDisplayLabels; }
    void SetUseDisplayLabels(bool value) { FUseDisplayLabels = value; }
    // The five buttons of the dialog show their pictures.
    bool UseGlyphs() const { return FUseGlyphs; }
    void SetUseGlyphs(bool value) { FUseGlyphs = value; }

    static void Publish(vcl::TPublisher<TZVQBE>& p);

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    // What Execute keeps to undo a filter that leaves no records.
    struct TUndoState;

    // ---- building the dialog (zvqbe_rows.cpp) ----
    void MeasureFieldColumn();
    void BuildDialog();
    void BuildBottomPanel();
    void CreateNewCondition(int index);
    vcl::TComboBox* CreateFieldComboBox(const std::string& field);
    void CreateOperatorComboBox(vcl::TComboBox* fieldCombo, const std::string& code);
    void CreateEditControl(vcl::TComboBox* fieldCombo, const std::string& value);
    void CreateDeleteButton(vcl::Integer top);
    void CreateContinueButton();
    void CreateStoredRows();
    void RebuildRows();
    vcl::TComboBox* NewRowComboBox();
    void FillOperators(vcl::TComboBox* operatorCombo, bool stringField);
    vcl::TScrollBox* ScrollBox() const;
    vcl::TCheckBox* CheckBox(const char* name) const;
    // ---- the dialog's handlers ----
    void ContinueButtonClick(vcl::TObject* Sender);
    void DeleteButtonClick(vcl::TObject* Sender);
    void FieldComboboxChange(vcl::TObject* Sender);
    void DialogKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
    void ClearValues2(vcl::TObject* Sender);
    void SetSaveFilter(vcl::TObject* Sender);

    // ---- saved filters (zvqbe_filters.cpp) ----
    // The Load button: asks before replacing conditions in effect (qbeWarnOnLoad), lets the
    // user pick a saved filter and rebuilds the rows from it.
    void LoadFilter(vcl::TObject* Sender);
    // After a filter that leaves records, when the dialog was left with Save: appends the
    // conditions under a description the user gives.
    void SaveFilter();
    void GridDblClick(vcl::TObject* Sender);
    void GridKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
    void DeleteFilterButtonClick(vcl::TObject* Sender);

    // ---- applying the rows (zvqbe.cpp) ----
    void ApplyRows(TUndoState& undo);
    struct TRowsRead;
    void ReadRows(const std::string& joiner, TRowsRead& rows) const;
    // The row's field name, or empty when its combo box has nothing chosen.
    std::string RowField(vcl::TComboBox* fieldCombo) const;
    std::string RowCode(vcl::TComboBox* fieldCombo) const;
    // The type of a field of the dataset (raises the dataset's error for an unknown one).
    vcl::TFieldType FieldTypeOf(const std::string& name) const;
    std::string FieldCaption(const std::string& name) const;
    void RepaintOwner();
    void UpdateOwner();

    // ---- the record test (zvqbe_match.cpp) ----
    // Whether the current record meets condition `index`; empty when the condition is
    // skipped (no value, or an operator that does not apply to the field's type).
    std::optional<bool> Matches(int index) const;

    vcl::TDataSet* FDataSet = nullptr;
    std::unique_ptr<TZVQBELabels> FDialogLabels;
    std::unique_ptr<vcl::TStringList> FFields;
    std::unique_ptr<vcl::TStringList> FConditionFields;
    std::unique_ptr<vcl::TStringList> FConditionValues;
    std::unique_ptr<vcl::TStringList> FConditionOperators;
    std::unique_ptr<vcl::TStringList> FOperatorCodes;
    std::string FFilterFileName;
    zvqbe::TFilterEvent FOnFilter;
    zvqbe::TNoRecordsEvent FOnNoRecords;
    TZVQBEOptions FOptions{qbeWarnOnLoad};
    bool FUseDisplayLabels = false;
    bool FUseGlyphs = true;
    int FConditionCount = 0;
    int FStartConditionCount = 0;       // FConditionCount when Execute began
    vcl::TFilterRecordEvent FSavedFilterRecord;
    vcl::TForm* FDialogForm = nullptr;  // only while Execute runs
    bool FSaveRequested = false;
    vcl::Integer FFieldColumnWidth = 111;
    vcl::Integer FExtraWidth = 0;
    vcl::Integer FNextRowTop = 0;
    vcl::Integer FLastScrollPos = 0;
};

} // namespace zorva
