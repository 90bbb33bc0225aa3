#pragma once
// TDataSet: the cursor over records that every data component talks to.
//
// Records live in buffers of one layout (see fieldtypes.h). The dataset keeps a window of
// BufferCount buffers around the current record, as many as its data links need, so a grid
// can show a page of records; ActiveRecord is the current one in that window. Descendants
// move their own cursor and fill buffers (GetRecord), and store what Post writes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/core/dberrors.h"
#include "db/core/defs.h"
#include "db/core/fields.h"
#include "db/filter/filterexpr.h"
#include "rtl/component.h"

namespace vcl {

class TDataSource;
class TDataLink;

VCL_ENUM(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
         dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening)
VCL_ENUM(TDataEvent, deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord,
         deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl, deParentScroll,
         deConnectChange, deReconcileError, deDisabledStateChange)
VCL_ENUM(TGetMode, gmCurrent, gmNext, gmPrior)
VCL_ENUM(TGetResult, grOK, grBOF, grEOF, grError)
VCL_ENUM(TDataAction, daFail, daAbort, daRetry)
VCL_ENUM(TBookmarkFlag, bfCurrent, bfBOF, bfEOF, bfInserted)
VCL_ENUM(TLocateOption, loCaseInsensitive, loPartialKey)
using TLocateOptions = TSet<TLocateOption>;

// A position of a record that survives scrolling, filtering and other records' edits.
using TBookmark = std::optional<Int64>;

using TDataSetNotifyEvent = TEvent<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = TEvent<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = TEvent<void(TDataSet* DataSet, bool& Accept)>;

// A parsed Filter text: whether a record buffer passes.
class TRecordFilter {
public:
    virtual ~TRecordFilter() = default;
    virtual bool Evaluate(const std::uint8_t* record) const = 0;
};

// Descendants call Close() in their own destructor, while their cursor still exists.
class TDataSet : public TComponent {
    VCL_CLASS(TDataSet, TComponent)
public:
    explicit TDataSet(TComponent* owner);
    ~TDataSet() override;

    // ---- opening and state ----
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }
    bool Modified() const { return FModified; }
    bool CanModify() const { return !FReadOnlyDataSet && GetCanModify(); }
    bool IsEmpty() const;
    bool DefaultFields() const { return FDefaultFields; }

    // ---- navigation ----
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves up to `distance` accepted records and returns how many it moved.
    int MoveBy(int distance);
    bool Eof() const { return FEOF; }
    bool Bof() const { return FBOF; }
    // Number of the current record among the accepted ones (1-based), or -1 when unknown.
    virtual Integer RecNo() const;
    virtual void SetRecNo(Integer recNo);
    // Records the filter accepts.
    virtual Integer RecordCount() const;
    void Refresh();

    // ---- bookmarks ----
    TBookmark Bookmark() const { return GetBookmark(); }
    void SetBookmark(const TBookmark& b) { GotoBookmark(b); }
    TBookmark GetBookmark() const;
    // Raises EDatabaseError "Invalid bookmark" when `b` names no record.
    void GotoBookmark(const TBookmark& b);
    void FreeBookmark(TBookmark& b) { b.reset(); }
    virtual bool BookmarkValid(const TBookmark& b) const;
    // < 0, 0, > 0 in the dataset's order; empty bookmarks first.
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

    // ---- editing ----
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit (or cancels an unmodified insert); raises when inactive.
    void CheckBrowseMode();
    void AppendRecord(const std::vector<Variant>& values);
    void InsertRecord(const std::vector<Variant>& values);
    // Copies values into the current record, in field order; Null clears.
    void SetFields(const std::vector<Variant>& values);
    Variant FieldValues(const std::string& fieldNames) const;
    void SetFieldValues(const std::string& fieldNames, const Variant& value);
    void ClearFields();

    // ---- fields ----
    TFields& Fields() { return FFields; }
    const TFields& Fields() const { return FFields; }
    int FieldCount() const { return FFields.Count(); }
    TField* FieldByName(const std::string& name) const { return FFields.FieldByName(name); }
    TField* FindField(const std::string& name) const { return FFields.FindField(name); }
    TFieldDefs& FieldDefs() { return *FFieldDefs; }
    const TFieldDefs& FieldDefs() const { return *FFieldDefs; }
    void SetFieldDefs(TFieldDefs* defs) { FFieldDefs->Assign(defs); }
    // Fields named in "A;B;C".
    std::vector<TField*> GetFieldList(const std::string& fieldNames) const;
    void GetFieldNames(std::vector<std::string>& names) const;
    // Index definitions of the data (descendants that have indexes fill them).
    TIndexDefs& IndexDefs() { return *FIndexDefs; }
    const TIndexDefs& IndexDefs() const { return *FIndexDefs; }
    // Reads FieldDefs from the data without opening (descendants), or from the open cursor.
    void InitFieldDefs();

    // ---- filtering and searching ----
    const std::string& Filter() const { return FFilterText; }
    void SetFilter(const std::string& text);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool on);
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(TFilterOptions options);
    bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options);
    Variant Lookup(const std::string& keyFields, const Variant& keyValues, const std::string& resultFields);
    // Whether `record` passes the filter text and OnFilterRecord.
    bool RecordAccepted(std::uint8_t* record);

    // ---- data links ----
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    void UpdateRecord();
    void CursorPosChanged() { FCurrentRecord = -1; }
    void Resync();

    // ---- events ----
#define VCL_DATASET_EVENT(Name)                                              \
    TDataSetNotifyEvent Name() const { return F##Name; }                     \
    void Set##Name(TDataSetNotifyEvent e) { F##Name = std::move(e); }
    VCL_DATASET_EVENT(BeforeOpen) VCL_DATASET_EVENT(AfterOpen) VCL_DATASET_EVENT(BeforeClose)
    VCL_DATASET_EVENT(AfterClose) VCL_DATASET_EVENT(BeforeInsert) VCL_DATASET_EVENT(AfterInsert)
    VCL_DATASET_EVENT(BeforeEdit) VCL_DATASET_EVENT(AfterEdit) VCL_DATASET_EVENT(BeforePost)
    VCL_DATASET_EVENT(AfterPost) VCL_DATASET_EVENT(BeforeCancel) VCL_DATASET_EVENT(AfterCancel)
    VCL_DATASET_EVENT(BeforeDelete) VCL_DATASET_EVENT(AfterDelete) VCL_DATASET_EVENT(BeforeScroll)
    VCL_DATASET_EVENT(AfterScroll) VCL_DATASET_EVENT(BeforeRefresh) VCL_DATASET_EVENT(AfterRefresh)
    VCL_DATASET_EVENT(OnNewRecord) VCL_DATASET_EVENT(OnCalcFields)
#undef VCL_DATASET_EVENT
    TDataSetErrorEvent OnPostError() const { return FOnPostError; }
    void SetOnPostError(TDataSetErrorEvent e) { FOnPostError = std::move(e); }
    TDataSetErrorEvent OnEditError() const { return FOnEditError; }
    void SetOnEditError(TDataSetErrorEvent e) { FOnEditError = std::move(e); }
    TDataSetErrorEvent OnDeleteError() const { return FOnDeleteError; }
    void SetOnDeleteError(TDataSetErrorEvent e) { FOnDeleteError = std::move(e); }
    TFilterRecordEvent OnFilterRecord() const { return FOnFilterRecord; }
    void SetOnFilterRecord(TFilterRecordEvent e);

    // ---- for fields, data links and descendants' collaborators ----
    const TRecordLayout& Layout() const { return FLayout; }
    // The buffer fields read in the current state (the filter candidate in dsFilter, the
    // record being calculated in dsCalcFields, ...); null when there is none.
    const std::uint8_t* ActiveBuffer() const;
    std::uint8_t* EditBuffer();
    // Called by a field after it changed the edited record.
    void FieldChanged(TField* field);
    // Blob bytes of `field` in the record fields read now (edited value during an edit).
    std::string GetBlobData(const TField* field) const;
    void SetBlobData(TField* field, std::string bytes);
    // Pending blob of the record being posted, or null when the field was not changed.
    const std::string* EditedBlob(const TField* field) const;
    int BufferCount() const { return static_cast<int>(FBuffers.size()); }
    int ActiveRecord() const { return FActiveRecord; }
    int BufferedRecordCount() const { return FRecordCount; }
    // Makes buffer `index` of the window the one fields read (data links use it to read rows).
    void SetActiveRecord(int index);
    void DataEvent(TDataEvent event, std::intptr_t info);
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);
    // Recomputes the window size from the data links.
    void UpdateBufferCount();

    static void Publish(TPublisher<TDataSet>& p);

protected:
    // ---- what descendants implement ----
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool IsCursorOpen() const = 0;
    // Fills FieldDefs from the data (clearing what was there), or keeps definitions the
    // user gave when the data is made from them.
    virtual void InternalInitFieldDefs() = 0;
    // Positions the cursor before the first / after the last record.
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    // Moves the cursor as `mode` says and fills `buffer` with that record's values and
    // bookmark (SetBookmarkData). Filtering is the base class's work.
    virtual TGetResult GetRecord(std::uint8_t* buffer, TGetMode mode) = 0;
    virtual void InternalGotoBookmark(Int64 bookmark) = 0;
    virtual void InternalInitRecord(std::uint8_t* buffer);
    // Stores the edited buffer (EditBuffer) as a new record (dsInsert) or over the current one.
    virtual void InternalPost() = 0;
    virtual void InternalDelete() = 0;
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalCancel() {}
    virtual void InternalRefresh() {}
    virtual void InternalHandleException() {}
    // Unfiltered record count, -1 when unknown; unfiltered record number of the cursor.
    virtual Integer GetRecordCount() const { return -1; }
    virtual Integer GetRecNoUnfiltered() const { return -1; }
    virtual bool GetCanModify() const { return true; }
    // Why Edit, Insert and Append are refused when CanModify is false; the default says the
    // dataset is read-only.
    virtual std::string ReadOnlyMessage() const;
    virtual std::string ReadBlob(const TField* field, const std::uint8_t* buffer) const;
    virtual bool IsSequenced() const { return false; }
    // Called after the filter text, options or handler changed while open.
    virtual void FilterChanged();
    // Parses the Filter text against the fields that have a slot; the default reads the
    // classic dialect (TFilterExpression). Raises EDatabaseError for a text it rejects.
    virtual std::unique_ptr<TRecordFilter> CreateFilter(const std::string& text, const std::vector<TFilterField>& fields,
                                                        TFilterOptions options);
    // Bytes the record buffer keeps for the value of a text or bytes field of `def`; the
    // default is its Size. Descendants whose sizes count characters give the UTF-8 bytes.
    virtual std::int32_t FieldDataSize(const TFieldDef* def) const { return def->Size(); }
    // Ends dsSetKey: Post keeps the key the fields wrote (commit), Cancel asks for the one
    // before; the state is dsBrowse afterwards.
    virtual void EndKeyEdit(bool commit) { (void)commit; }

    // ---- helpers for descendants ----
    Int64 GetBookmarkData(const std::uint8_t* buffer) const;
    void SetBookmarkData(std::uint8_t* buffer, Int64 bookmark) const;
    TBookmarkFlag GetBookmarkFlag(const std::uint8_t* buffer) const;
    void SetBookmarkFlag(std::uint8_t* buffer, TBookmarkFlag flag) const;
    std::int32_t RecordBufferSize() const { return FBufferSize; }
    void SetState(TDataSetState state);
    // Creates the default fields from FieldDefs (when there are no persistent ones) and
    // binds every field to the record layout.
    void CreateFields();
    void BindFields();
    void DestroyFields();
    void SetReadOnlyDataSet(bool on) { FReadOnlyDataSet = on; }
    // The buffer fields read and write in dsSetKey (a key buffer of the descendant's).
    void SetKeyBuffer(std::uint8_t* buffer) { FKeyBuffer = buffer; }
    [[noreturn]] void Error(const std::string& message) const;
    void CheckActive() const;
    void CheckInactive() const;
    bool HasFilter() const { return FFiltered && (FFilterExpr || FOnFilterRecord); }
    // Calls OnCalcFields for `buffer` in dsCalcFields.
    void CalculateFields(std::uint8_t* buffer);

    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;

private:
    friend class TField;
    friend class TFields;
    friend class TDataLink;

    void OpenCursor();
    void FillFirst();
    void CloseCursor();
    void PrepareFilter();
    template <typename T>
    void ChangeFilterSetting(T& setting, T value, bool inForce);
    TGetResult GetFilteredRecord(std::uint8_t* buffer, TGetMode mode);
    void AllocateBuffers(int count);
    void ClearBuffers();
    void ActivateBuffers();
    bool GetNextRecord();
    bool GetPriorRecord();
    void GetNextRecords();
    void GetPriorRecords();
    void UpdateCursorPos();
    void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& onError);
    void BeginInsertAppend(bool append);
    void DoInternalPost();
    void DoInternalDelete();
    void DoInternalEdit();
    void ScrollLinks(int distance);
    void InvalidateCount() { FCachedCount.reset(); }

    TFields FFields;
    std::unique_ptr<TFieldDefs> FFieldDefs;
    std::unique_ptr<TIndexDefs> FIndexDefs;
    TRecordLayout FLayout;
    std::int32_t FBufferSize = 0;
    std::int32_t FInfoOffset = 0;
    std::vector<std::vector<std::uint8_t>> FBuffers;   // the window
    std::vector<std::uint8_t> FTempBuffer;              // filter candidates, counts, searches
    std::vector<std::uint8_t> FEditBuffer;              // the record being edited or inserted
    std::vector<std::uint8_t> FOldBuffer;               // its values before the edit
    std::vector<std::optional<std::string>> FEditBlobs; // blobs changed during the edit
    const std::uint8_t* FFilterBuffer = nullptr;        // the candidate in dsFilter / dsCalcFields
    int FRecordCount = 0;
    int FActiveRecord = 0;
    int FCurrentRecord = -1;
    bool FBOF = true;
    bool FEOF = true;
    bool FModified = false;
    bool FDefaultFields = false;
    bool FReadOnlyDataSet = false;
    bool FStreamedActive = false;
    bool FInsertedAtEnd = false;
    TDataSetState FState = dsInactive;
    TDataSetState FSavedState = dsInactive;
    int FDisableCount = 0;
    TDataEvent FDisabledEvent = deDataSetChange;
    bool FDisabledEventPending = false;
    std::vector<TDataSource*> FDataSources;
    std::string FFilterText;
    bool FFiltered = false;
    TFilterOptions FFilterOptions;
    std::unique_ptr<TRecordFilter> FFilterExpr;
    std::uint8_t* FKeyBuffer = nullptr;                 // what fields use in dsSetKey
    mutable std::optional<Integer> FCachedCount;

    TDataSetNotifyEvent FBeforeOpen, FAfterOpen, FBeforeClose, FAfterClose, FBeforeInsert, FAfterInsert,
        FBeforeEdit, FAfterEdit, FBeforePost, FAfterPost, FBeforeCancel, FAfterCancel, FBeforeDelete,
        FAfterDelete, FBeforeScroll, FAfterScroll, FBeforeRefresh, FAfterRefresh, FOnNewRecord, FOnCalcFields;
    TDataSetErrorEvent FOnPostError, FOnEditError, FOnDeleteError;
    TFilterRecordEvent FOnFilterRecord;
};

} // namespace vcl
