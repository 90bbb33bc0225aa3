#pragma once
// TZVFilterDialog: restricts a dataset by example. Execute shows one row per offered field
// (label, operator, value), three option boxes and OK, Cancel, Clear, Load and Save; on OK
// the entries become either a filter expression in the dataset's Filter or, with partial
// values included, the component's own record test installed as OnFilterRecord. Saved
// filters are rows of a Paradox table (savedfilters.h).

#include <memory>
#include <string>

#include "db/core/dataset.h"
#include "rtl/strings.h"
#include "savedfilters.h"
#include "ui/forms/form.h"

namespace zorva {

VCL_ENUM(TZVFltDlgOption, fdAllValuesRequired, fdCanSelectFile, fdCaseSensitive, fdIncludePartialValues)
using TZVFltDlgOptions = vcl::TSet<TZVFltDlgOption>;

// Fired after the filter has been switched on.
using TFilterEvent = vcl::TEvent<void(vcl::TDataSet* DataSet)>;
// Fired when the filtered dataset has no records; leaving ResetFilter true puts the previous
// filter back.
using TNoRecordsEvent = vcl::TEvent<void(vcl::TDataSet* DataSet, bool& ResetFilter)>;

// Every caption and message the filter dialog shows, with English defaults.
class TZVFltDlgLabels : public vcl::TPersistent {
    VCL_CLASS(TZVFltDlgLabels, vcl::TPersistent)
public:
    TZVFltDlgLabels() = default;
    void Assign(vcl::TPersistent* source) override;

#define ZV_FLTDLG_LABEL(Name, Text)                                            \
    const std::string& Name() const { return F##Name; }                        \
    void Set##Name(const std::string& value) { F##Name = value; }              \
    bool Is##Name##Stored() const { return F##Name != Text; }                  \
    static constexpr const char* Default##Name = Text;
    ZV_FLTDLG_LABEL(AllValuesRequired, "&All Values Required")
    ZV_FLTDLG_LABEL(CancelButton, "Cancel")
    ZV_FLTDLG_LABEL(CaseSensitive, "Case S&ensitive")
    ZV_FLTDLG_LABEL(ClearButton, "&Clear")
    ZV_FLTDLG_LABEL(ConfirmDeleteFilter, "Are you sure you want to delete")
    ZV_FLTDLG_LABEL(FilterSaved, "Filter saved!")
    ZV_FLTDLG_LABEL(IncludePartialValues, "Include &Partial Values")
    ZV_FLTDLG_LABEL(InvalidFilterFile, "Invalid filter file format")
    ZV_FLTDLG_LABEL(LoadButton, "&Load")
    ZV_FLTDLG_LABEL(NoSavedFilters, "No saved filters available for selection")
    ZV_FLTDLG_LABEL(OKButton, "OK")
    ZV_FLTDLG_LABEL(OpenFilterTitle, "Open Filter File")
    ZV_FLTDLG_LABEL(SaveButton, "&Save")
    ZV_FLTDLG_LABEL(SaveFilterPrompt, "Enter a description for this filter")
    ZV_FLTDLG_LABEL(SaveFilterTitle, "Save Filter")
    ZV_FLTDLG_LABEL(Title, "Filter Condition")
#undef ZV_FLTDLG_LABEL

    static void Publish(vcl::TPublisher<TZVFltDlgLabels>& p);

private:
    std::string FAllValuesRequired = DefaultAllValuesRequired;
    std::string FCancelButton = DefaultCancelButton;
    std::string FCaseSensitive = DefaultCaseSensitive;
    std::string FClearButton = DefaultClearButton;
    std::string FConfirmDeleteFilter = DefaultConfirmDeleteFilter;
    std::string FFilterSaved = DefaultFilterSaved;
    std::string FIncludePartialValues = DefaultIncludePartialValues;
    std::string FInvalidFilterFile = DefaultInvalidFilterFile;
    std::string FLoadButton = DefaultLoadButton;
    std::string FNoSavedFilters = DefaultNoSavedFilters;
    std::string FOKButton = DefaultOKButton;
    std::string FOpenFilterTitle = DefaultOpenFilterTitle;
    std::string FSaveButton = DefaultSaveButton;
    std::string FSaveFilterPrompt = DefaultSaveFilterPrompt;
    std::string FSaveFilterTitle = DefaultSaveFilterTitle;
    std::string FTitle = DefaultTitle;
};

class TZVFilterDialog : public vcl::TComponent {
    VCL_CLASS(TZVFilterDialog, vcl::TComponent)
public:
    explicit TZVFilterDialog(vcl::TComponent* owner);
    ~TZVFilterDialog() override;

    // Shows the dialog (nothing without DataSet) and on OK filters DataSet by the entries;
    // Save saves them when the filter leaves records. Errors of the filter (a value that is
    // no number of its field, a field the dataset lacks, an expression it rejects) leave
    // Execute after the dialog has gone and the cursor is back.
    virtual void Execute();
    // Lets the end user choose the offered fields in the field selection dialog (only
    // fields of the offered types can be inserted); on OK Fields takes the list and the
    // criteria start empty, one entry per field.
    void SelectFields();
    // Empties every criterion (the lists keep their length).
    void ClearValues();
    // Switches the dataset's filter off, empties Filter and gives back the OnFilterRecord
    // handler it had when it was linked.
    void ClearFilter();
    // The record test installed as the dataset's OnFilterRecord: tests the current record
    // of DataSet (the argument is not used) against the criteria.
    void FilterRecord(vcl::TDataSet* DataSet, bool& Accept);
    // The Load button: chooses a saved filter and puts it into the dialog.
    void LoadFilter(vcl::TObject* Sender);
    // Saves the criteria under a description the user gives; `newOptions` are the filter
    // options just applied (they tell the case and partial boxes).
    void SaveFilter(vcl::TFilterOptions newOptions);
    // Handlers of the saved-filter list's grid.
    void GridDblClick(vcl::TObject* Sender);
    void GridKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);

    // ---- properties ----
    vcl::TDataSet* DataSet() const { return FDataSet; }
    // While designing, also fills Fields with the dataset's fields of the offered types.
    void SetDataSet(vcl::TDataSet* value);
    TZVFltDlgLabels* DialogLabels() const { return FDialogLabels.get(); }
    void SetDialogLabels(TZVFltDlgLabels* value) { FDialogLabels->Assign(value); }
    // The offered fields in display order. Setting checks every name against the dataset
    // (a field of an offered type); a refused list changes nothing and is explained in a
    // message box while designing.
    vcl::TStringList* Fields() const { return FFields.get(); }
    void SetFields(vcl::TStrings* value);
    const std::string& FilterFileName() const { return FFilterFileName; }
    void SetFilterFileName(const std::string& value) { FFilterFileName = value; }
    const TFilterEvent& OnFilter() const { return FOnFilter; }
    void SetOnFilter(const TFilterEvent& value) { FOnFilter = value; }
    const TNoRecordsEvent& OnNoRecords() const { return FOnNoRecords; }
    void SetOnNoRecords(const TNoRecordsEvent& value) { FOnNoRecords = value; }
    TZVFltDlgOptions Options() const { return FOptions; }
    void SetOptions(TZVFltDlgOptions value) { FOptions = value; }
    bool UseDisplayLabels() const { return FUseDisplayLabels; }
    void SetUseDisplayLabels(bool value) { FUseDisplayLabels = value; }

    // The criteria, entry i for Fields entry i: the value text and the operator symbol.
    const vcl::TStrings& CriteriaValues() const { return *FCriteriaValues; }
    const vcl::TStrings& CriteriaOperators() const { return *FCriteriaOperators; }
    // The table layout of this dialog's saved filters.
    static const savedfilters::TFilterLayout& SavedFilterLayout();
    // Whether the dialog offers fields of this type.
    static bool IsOfferedType(vcl::TFieldType type);

    static void Publish(vcl::TPublisher<TZVFilterDialog>& p);

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    // ---- the dialog form ----
    void BuildFieldControls();
    void BuildOperatorComboBox(const std::string& fieldName, const std::string& stored, vcl::TForm* form,
                               vcl::Integer top);
    void BuildLabel(const std::string& fieldName, vcl::TForm* form, vcl::Integer top);
    void BuildEditControl(const std::string& fieldName, const std::string& stored, vcl::TForm* form,
                          vcl::Integer top);
    void BuildDateTimePicker(const std::string& fieldName, const std::string& stored, vcl::TForm* form,
                             vcl::Integer top);
    void BuildCheckBox(const std::string& fieldName, const std::string& stored, vcl::TForm* form, vcl::Integer top);
    std::string CaptionOf(const std::string& fieldName) const;
    vcl::TWinControl* ScrollBox() const;
    void ClearValues2(vcl::TObject* Sender);
    void SetSaveFilter(vcl::TObject* Sender);

    // ---- applying ----
    std::string BuildExpression() const;
    void CaptureCriteria();
    void ApplyFilter(const std::string& expression, const vcl::TStringList& valuesBefore,
                     const vcl::TStringList& operatorsBefore, TZVFltDlgOptions optionsBefore);
    bool TestField(vcl::TField* field, const std::string& value, const std::string& op, bool caseSensitive) const;
    int OperatorPosition(const std::string& op) const;
    void ResetCriteria();
    void PadCriteria();
    void ReleaseDataSet();

    vcl::TDataSet* FDataSet = nullptr;
    std::unique_ptr<TZVFltDlgLabels> FDialogLabels = std::make_unique<TZVFltDlgLabels>();
    std::unique_ptr<vcl::TStringList> FFields = std::make_unique<vcl::TStringList>();
    std::unique_ptr<vcl::TStringList> FCriteriaValues = std::make_unique<vcl::TStringList>();
    std::unique_ptr<vcl::TStringList> FCriteriaOperators = std::make_unique<vcl::TStringList>();
    std::unique_ptr<vcl::TStringList> FOperatorSymbols = std::make_unique<vcl::TStringList>();
    std::string FFilterFileName;
    TFilterEvent FOnFilter;
    TNoRecordsEvent FOnNoRecords;
    TZVFltDlgOptions FOptions;
    bool FUseDisplayLabels = false;
    vcl::TFilterRecordEvent FSavedFilterRecord;
    vcl::TForm* FDialogForm = nullptr;  // only while Execute runs
    bool FSaveRequested = false;
};

namespace flt_dlg {
// Puts TZVFilterDialog on the palette page "Zorva: Database".
void Register();
} // namespace flt_dlg

} // namespace zorva
