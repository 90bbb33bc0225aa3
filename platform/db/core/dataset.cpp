/*
 * Keeps a sliding window of records from a descendant's cursor and builds browsing, editing,
 * filtering and searching on it. FBuffers holds the window and one spare buffer; FRecordCount,
 * FActiveRecord and FCurrentRecord say how many are filled, which one the fields show and which
 * one the cursor stands on. Records come in through GetFilteredRecord, and changes go out through
 * the descendant's Internal methods. FState decides which buffer a field reads or writes, and
 * DataEvent reports changes to the data sources. Fields must be bound before buffers are
 * allocated, since binding fixes the buffer size.
 */
#include "db/core/dataset.h"

#include <algorithm>
#include <cstring>

#include "db/core/datasource.h"
#include "db/core/dbconsts.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {
// The record information after the values: the descendant's bookmark and its flag.
struct RecInfo {
    Int64 Bookmark;
    std::uint8_t Flag;
};

// Restores the dataset state when a temporary state ends, whatever happens.
class TempState {
public:
    // Writes the state directly instead of through SetState, so links hear nothing of the
    // temporary state and FModified is left alone.
    TempState(TDataSetState& state, TDataSetState temp) : FState(state), FSaved(state) { FState = temp; }
    ~TempState() { FState = FSaved; }
    TempState(const TempState&) = delete;
    TempState& operator=(const TempState&) = delete;

private:
    TDataSetState& FState;
    TDataSetState FSaved;
};
} // namespace

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner), FFields(this), FFieldDefs(std::make_unique<TFieldDefs>(this)),
      FIndexDefs(std::make_unique<TIndexDefs>(this)) {}

TDataSet::~TDataSet() {
    // Descendants close in their own destructor while their cursor still exists; here only
    // the base's part is left.
    FState = dsInactive;
    while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
    // Works on a copy, since freeing a field can take it out of FFields. Fields made by the
    // dataset are freed here; the others belong to someone else and only lose their pointer to it.
    for (TField* f : std::vector<TField*>(FFields.begin(), FFields.end())) {
        if (FDefaultFields) f->Free();
        else f->FDataSet = nullptr;
    }
    FFields.Clear();
}

void TDataSet::Publish(TPublisher<TDataSet>& p) {
    p.Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false);
    p.Property("Filter", &TDataSet::Filter, &TDataSet::SetFilter);
    p.Property("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered).Default(false);
    p.Property("FilterOptions", &TDataSet::FilterOptions, &TDataSet::SetFilterOptions);
    p.Property("BeforeOpen", &TDataSet::BeforeOpen, &TDataSet::SetBeforeOpen);
    p.Property("AfterOpen", &TDataSet::AfterOpen, &TDataSet::SetAfterOpen);
    p.Property("BeforeClose", &TDataSet::BeforeClose, &TDataSet::SetBeforeClose);
    p.Property("AfterClose", &TDataSet::AfterClose, &TDataSet::SetAfterClose);
    p.Property("BeforeInsert", &TDataSet::BeforeInsert, &TDataSet::SetBeforeInsert);
    p.Property("AfterInsert", &TDataSet::AfterInsert, &TDataSet::SetAfterInsert);
    p.Property("BeforeEdit", &TDataSet::BeforeEdit, &TDataSet::SetBeforeEdit);
    p.Property("AfterEdit", &TDataSet::AfterEdit, &TDataSet::SetAfterEdit);
    p.Property("BeforePost", &TDataSet::BeforePost, &TDataSet::SetBeforePost);
    p.Property("AfterPost", &TDataSet::AfterPost, &TDataSet::SetAfterPost);
    p.Property("BeforeCancel", &TDataSet::BeforeCancel, &TDataSet::SetBeforeCancel);
    p.Property("AfterCancel", &TDataSet::AfterCancel, &TDataSet::SetAfterCancel);
    p.Property("BeforeDelete", &TDataSet::BeforeDelete, &TDataSet::SetBeforeDelete);
    p.Property("AfterDelete", &TDataSet::AfterDelete, &TDataSet::SetAfterDelete);
    p.Property("BeforeScroll", &TDataSet::BeforeScroll, &TDataSet::SetBeforeScroll);
    p.Property("AfterScroll", &TDataSet::AfterScroll, &TDataSet::SetAfterScroll);
    p.Property("BeforeRefresh", &TDataSet::BeforeRefresh, &TDataSet::SetBeforeRefresh);
    p.Property("AfterRefresh", &TDataSet::AfterRefresh, &TDataSet::SetAfterRefresh);
    p.Property("OnCalcFields", &TDataSet::OnCalcFields, &TDataSet::SetOnCalcFields);
    p.Property("OnDeleteError", &TDataSet::OnDeleteError, &TDataSet::SetOnDeleteError);
    p.Property("OnEditError", &TDataSet::OnEditError, &TDataSet::SetOnEditError);
    p.Property("OnFilterRecord", &TDataSet::OnFilterRecord, &TDataSet::SetOnFilterRecord);
    p.Property("OnNewRecord", &TDataSet::OnNewRecord, &TDataSet::SetOnNewRecord);
    p.Property("OnPostError", &TDataSet::OnPostError, &TDataSet::SetOnPostError);
}

// Does not return: callers such as EditBuffer and BindFields go on as if the failed condition
// cannot hold after the call.
void TDataSet::Error(const std::string& message) const {
    if (!Name().empty()) throw EDatabaseError(Name() + ": " + message);
    throw EDatabaseError(message);
}

void TDataSet::CheckActive() const {
    if (FState == dsInactive) Error(dbconsts::SDataSetClosed);
}

void TDataSet::CheckInactive() const {
    if (FState != dsInactive) Error(dbconsts::SDataSetOpen);
}

// ---- opening and closing ----

void TDataSet::SetActive(bool active) {
    // While a form loads, the fields, events and links may not be there yet, so the wish is noted
    // and Loaded carries it out.
    if (IsLoading()) {
        FStreamedActive = active;
        return;
    }
    if (active == Active()) return;
    if (active) {
        FBeforeOpen(this);
        try {
            OpenCursor();
        } catch (...) {
            SetState(dsInactive);
            throw;
        }
        SetState(dsBrowse);
        // FillFirst rather than First, so opening fires no BeforeScroll; AfterScroll follows below
        // when there is a record to show.
        FillFirst();
        FAfterOpen(this);
        if (!IsEmpty()) FAfterScroll(this);
    } else {
        if (!IsDestroying()) FBeforeClose(this);
        // The state changes before the cursor closes, so links can let go of the fields before
        // CloseCursor frees them.
        SetState(dsInactive);
        CloseCursor();
        if (!IsDestroying()) FAfterClose(this);
    }
}

void TDataSet::Loaded() {
    inherited::Loaded();
    if (FStreamedActive) SetActive(true);
}

void TDataSet::OpenCursor() {
    // Quietly: links must first see the dataset open, with its fields made (dsBrowse).
    FState = dsOpening;
    InternalOpen();
    if (!FieldDefs().Updated()) {
        InternalInitFieldDefs();
        FieldDefs().SetUpdated(true);
    }
    // The order matters: BindFields needs the fields, PrepareFilter needs the slots that
    // BindFields lays out, and AllocateBuffers needs the buffer size computed there.
    CreateFields();
    BindFields();
    PrepareFilter();
    // Window of one record plus the spare; data links ask for more.
    AllocateBuffers(1);
    UpdateBufferCount();
    InvalidateCount();
}

void TDataSet::CloseCursor() {
    ClearBuffers();
    FBuffers.clear();
    FTempBuffer.clear();
    FOldBuffer.clear();
    FEditBlobs.clear();
    FFilterExpr.reset();
    InternalClose();
    // Only fields the dataset made itself go; fields that existed before opening stay and lose
    // their slot, to be bound again at the next open.
    if (FDefaultFields) DestroyFields();
    for (TField* f : FFields) f->FSlotIndex = -1;
    FieldDefs().SetUpdated(false);
    InvalidateCount();
}

void TDataSet::InitFieldDefs() {
    if (IsCursorOpen()) return;
    InternalInitFieldDefs();
    FieldDefs().SetUpdated(true);
}

void TDataSet::CreateFields() {
    // Having no fields at this point means that the dataset makes its own, one for each definition
    // not marked faHiddenCol, and frees them again on closing.
    FDefaultFields = FFields.Count() == 0;
    if (!FDefaultFields) return;
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        TFieldDef* def = FieldDefs().Items(i);
        if (def->Attributes().Contains(faHiddenCol)) continue;
        if (TField* f = def->CreateField(this, this)) (void)f;
    }
}

void TDataSet::DestroyFields() {
    std::vector<TField*> list(FFields.begin(), FFields.end());
    // The list is emptied and FDataSet cleared before each Free, so Notification finds nothing to
    // remove for a field that is going away.
    FFields.Clear();
    for (TField* f : list) {
        f->FDataSet = nullptr;
        f->Free();
    }
}

// Gives each field a slot in a fresh layout. Data fields must match a definition by name and have
// the same type or the same default field class; other kinds, such as calculated ones, get a slot
// with field number 0.
void TDataSet::BindFields() {
    FLayout.Clear();
    for (TField* f : FFields) {
        Integer fieldNo = 0;
        if (f->FieldKind() == fkData) {
            int i = FieldDefs().IndexOf(f->FieldName());
            if (i < 0) Error(Format(dbconsts::SFieldNotFound, {f->FieldName()}));
            TFieldDef* def = FieldDefs().Items(i);
            if (DefaultFieldClass(def->DataType()) != DefaultFieldClass(f->DataType()) && f->DataType() != def->DataType())
                Error(Format(dbconsts::SFieldTypeMismatch,
                             {f->FieldName(), TypeInfo<TFieldType>()->EnumName(f->DataType()),
                              TypeInfo<TFieldType>()->EnumName(def->DataType())}));
            fieldNo = def->FieldNo();
            // For text and byte fields the definition decides the size, whatever the field had
            // before.
            if (IsStringType(f->DataType()) || f->DataType() == ftBytes || f->DataType() == ftVarBytes)
                f->FSize = def->Size();
        }
        std::int32_t dataSize = f->Size();
        // The index relies on field numbers counting from 1 in the order of the definitions.
        if (fieldNo > 0 && (IsStringType(f->DataType()) || f->DataType() == ftBytes || f->DataType() == ftVarBytes))
            dataSize = FieldDataSize(FieldDefs().Items(fieldNo - 1));
        f->Bind(FLayout.Add(f->DataType(), dataSize), fieldNo);
    }
    // Rounds up to a multiple of 8 for the record information: a record of 13 bytes gives (13 + 7)
    // & ~7 = 16, one of 16 stays 16.
    FInfoOffset = (FLayout.RecordSize() + 7) & ~7;
    FBufferSize = FInfoOffset + static_cast<std::int32_t>(sizeof(RecInfo));
}

// ---- buffers ----

Int64 TDataSet::GetBookmarkData(const std::uint8_t* buffer) const {
    RecInfo info;
    std::memcpy(&info, buffer + FInfoOffset, sizeof info);
    return info.Bookmark;
}

void TDataSet::SetBookmarkData(std::uint8_t* buffer, Int64 bookmark) const {
    // Writes the bookmark alone, so the flag next to it keeps its value.
    std::memcpy(buffer + FInfoOffset + offsetof(RecInfo, Bookmark), &bookmark, sizeof bookmark);
}

TBookmarkFlag TDataSet::GetBookmarkFlag(const std::uint8_t* buffer) const {
    return static_cast<TBookmarkFlag>(buffer[FInfoOffset + offsetof(RecInfo, Flag)]);
}

void TDataSet::SetBookmarkFlag(std::uint8_t* buffer, TBookmarkFlag flag) const {
    buffer[FInfoOffset + offsetof(RecInfo, Flag)] = static_cast<std::uint8_t>(flag);
}

void TDataSet::AllocateBuffers(int count) {
    count = std::max(count, 1);
    // A smaller window drops the records before the active one first: the current record stays.
    if (int drop = std::min(FActiveRecord - (count - 1), FRecordCount); drop > 0) {
        std::rotate(FBuffers.begin(), FBuffers.begin() + drop, FBuffers.begin() + FRecordCount);
        FRecordCount -= drop;
        FActiveRecord -= drop;
        FCurrentRecord = FCurrentRecord >= drop ? FCurrentRecord - drop : -1;
    }
    // One spare buffer past the window takes the record being fetched.
    FBuffers.resize(static_cast<size_t>(count) + 1);
    for (auto& b : FBuffers) b.resize(static_cast<size_t>(FBufferSize));
    FTempBuffer.assign(static_cast<size_t>(FBufferSize), 0);
    if (FRecordCount > count) FRecordCount = count;
    if (FActiveRecord >= count) FActiveRecord = count - 1;
}

// Makes the window as large as the most demanding link asks, and at least one record. It does
// nothing before the cursor is open; OpenCursor calls it once the fields are bound.
void TDataSet::UpdateBufferCount() {
    if (!IsCursorOpen()) return;
    int wanted = 1;
    for (TDataSource* ds : FDataSources)
        for (TDataLink* link : ds->DataLinks()) wanted = std::max(wanted, link->BufferCount());
    int current = static_cast<int>(FBuffers.size()) - 1;
    if (wanted == current) return;
    bool browsing = FState == dsBrowse;
    AllocateBuffers(wanted);
    // New room is filled in browse mode only, because fetching moves the cursor, which must stay
    // put while a record is being edited.
    if (browsing && wanted > current && FRecordCount > 0) {
        // Fill the new room after the current records.
        GetNextRecords();
    }
    DataEvent(deLayoutChange, 0);
}

// Resets the counters but keeps the memory, so a buffer's contents can still be used afterwards.
// BOF and EOF both true stand for an empty dataset, and callers correct them once a record has
// been fetched.
void TDataSet::ClearBuffers() {
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
    FBOF = true;
    FEOF = true;
}

// Declares the record just fetched into FBuffers[0] to be the whole window, with the cursor
// standing on it; callers then grow the window in both directions.
void TDataSet::ActivateBuffers() {
    FRecordCount = 1;
    FActiveRecord = 0;
    FCurrentRecord = 0;
    FBOF = false;
    FEOF = false;
}

// Changes only which buffer the fields read. The cursor stays where it is until UpdateCursorPos
// brings it along, and an index outside the filled window is ignored.
void TDataSet::SetActiveRecord(int index) {
    if (index >= 0 && index < std::max(FRecordCount, 1)) FActiveRecord = index;
}

// The buffer that field reads go to. In the filter and calculation states it is the record under
// test instead of the window's; null means that there is no record to read.
const std::uint8_t* TDataSet::ActiveBuffer() const {
    switch (FState) {
    case dsFilter:
    case dsCalcFields:
    case dsInternalCalc:
        return FFilterBuffer;
    case dsOldValue:
        return FOldBuffer.empty() ? nullptr : FOldBuffer.data();
    case dsInactive:
    case dsOpening:
        return nullptr;
    default:
        if (FState == dsSetKey && FKeyBuffer) return FKeyBuffer;
        if (FRecordCount == 0 && FState != dsInsert) return nullptr;
        return FBuffers[static_cast<size_t>(FActiveRecord)].data();
    }
}

std::uint8_t* TDataSet::EditBuffer() {
    // Calculated fields are written while their event runs, outside any edit. The filter state is
    // missing here on purpose of the checks below: writing a field while filtering raises.
    if (FState == dsCalcFields || FState == dsInternalCalc) return const_cast<std::uint8_t*>(FFilterBuffer);
    if (FState == dsSetKey && FKeyBuffer) return FKeyBuffer;
    if (FState != dsEdit && FState != dsInsert) Error(dbconsts::SNotEditing);
    return FBuffers[static_cast<size_t>(FActiveRecord)].data();
}

void TDataSet::UpdateCursorPos() {
    if (FRecordCount > 0 && FCurrentRecord != FActiveRecord) {
        const std::uint8_t* b = FBuffers[static_cast<size_t>(FActiveRecord)].data();
        // A new record that has not been posted has no place in the cursor, so there is nothing to
        // go to.
        if (GetBookmarkFlag(b) == bfCurrent) InternalGotoBookmark(GetBookmarkData(b));
        FCurrentRecord = FActiveRecord;
    }
}

void TDataSet::InternalInitRecord(std::uint8_t* buffer) {
    // Covers the values alone; the bookmark and flag behind them are set by BeginInsertAppend.
    std::memset(buffer, 0, static_cast<size_t>(FLayout.RecordSize()));
    for (int i = 0; i < FLayout.Count(); ++i) record::SetNull(buffer, FLayout.Slot(i), true);
}

// ---- filtering ----

void TDataSet::PrepareFilter() {
    FFilterExpr.reset();
    if (!FFiltered || FFilterText.empty() || FLayout.Count() == 0) return;
    std::vector<TFilterField> fields;
    for (TField* f : FFields)
        if (f->SlotIndex() >= 0) fields.push_back({f->FieldName(), FLayout.Slot(f->SlotIndex())});
    FFilterExpr = CreateFilter(FFilterText, fields, FFilterOptions);
}

namespace {
class TClassicFilter : public TRecordFilter {
public:
    TClassicFilter(const std::string& text, const std::vector<TFilterField>& fields, TFilterOptions options)
        : FExpression(text, fields, options) {}
    bool Evaluate(const std::uint8_t* record) const override { return FExpression.Evaluate(record); }

private:
    TFilterExpression FExpression;
};
} // namespace

std::unique_ptr<TRecordFilter> TDataSet::CreateFilter(const std::string& text, const std::vector<TFilterField>& fields,
                                                      TFilterOptions options) {
    return std::make_unique<TClassicFilter>(text, fields, options);
}

// A record must pass both the expression and the event. The event is asked only about records the
// expression let through, and the dsFilter state makes the fields it reads come from this record.
bool TDataSet::RecordAccepted(std::uint8_t* record) {
    TempState temp(FState, dsFilter);
    FFilterBuffer = record;
    bool accept = !FFilterExpr || FFilterExpr->Evaluate(record);
    if (accept && FOnFilterRecord) FOnFilterRecord(this, accept);
    return accept;
}

void TDataSet::CalculateFields(std::uint8_t* buffer) {
    if (!FOnCalcFields) return;
    bool any = std::any_of(FFields.begin(), FFields.end(), [](TField* f) { return f->Calculated(); });
    if (!any) return;
    // Buffers are reused, so values left by another record are cleared before the event sets new
    // ones.
    for (TField* f : FFields)
        if (f->Calculated()) record::SetNull(buffer, FLayout.Slot(f->SlotIndex()), true);
    TempState temp(FState, dsCalcFields);
    FFilterBuffer = buffer;
    FOnCalcFields(this);
}

// The way records are fetched for the window, counting and searching alike. Calculated fields are
// filled before the filter is asked, so the filter can use them.
TGetResult TDataSet::GetFilteredRecord(std::uint8_t* buffer, TGetMode mode) {
    bool filtering = HasFilter();
    for (;;) {
        TGetResult r = GetRecord(buffer, mode);
        if (r != grOK) return r;
        SetBookmarkFlag(buffer, bfCurrent);
        CalculateFields(buffer);
        if (!filtering || RecordAccepted(buffer)) return grOK;
        // A current record that the filter rejects gives way to the next one.
        if (mode == gmCurrent) mode = gmNext;
    }
}

void TDataSet::FilterChanged() {
    InvalidateCount();
    if (Active()) {
        CheckBrowseMode();
        First();
    }
}

// Sets one of the filter settings; when `inForce` says the change matters now, a filter the
// new setting makes invalid is refused and the old setting stays.
template <typename T>
void TDataSet::ChangeFilterSetting(T& setting, T value, bool inForce) {
    if (setting == value) return;
    T old = setting;
    setting = value;
    // A closed dataset just keeps the setting; opening it runs PrepareFilter.
    if (!Active() || !inForce) return;
    try {
        PrepareFilter();
    } catch (...) {
        setting = old;
        PrepareFilter();
        throw;
    }
    FilterChanged();
}

void TDataSet::SetFilter(const std::string& text) { ChangeFilterSetting(FFilterText, text, FFiltered); }
void TDataSet::SetFiltered(bool on) { ChangeFilterSetting(FFiltered, on, true); }
void TDataSet::SetFilterOptions(TFilterOptions options) { ChangeFilterSetting(FFilterOptions, options, FFiltered); }

void TDataSet::SetOnFilterRecord(TFilterRecordEvent e) {
    FOnFilterRecord = std::move(e);
    if (Active() && FFiltered) FilterChanged();
}

// ---- navigation ----

bool TDataSet::GetNextRecord() {
    int window = BufferCount() - 1;
    if (FRecordCount > 0) {
        // The cursor must sit on the last buffered record before it moves on.
        if (FCurrentRecord != FRecordCount - 1) {
            const std::uint8_t* last = FBuffers[static_cast<size_t>(FRecordCount - 1)].data();
            InternalGotoBookmark(GetBookmarkData(last));
            FCurrentRecord = FRecordCount - 1;
        }
    }
    std::uint8_t* target = FBuffers[static_cast<size_t>(FRecordCount)].data();
    if (GetFilteredRecord(target, gmNext) != grOK) {
        // The failed fetch has moved the cursor off the window's records, so its remembered place
        // no longer holds.
        CursorPosChanged();
        return false;
    }
    if (FRecordCount < window) {
        ++FRecordCount;
    } else {
        // Full: the first record leaves the window.
        if (window == 1) std::swap(FBuffers[0], FBuffers[1]);
        else std::rotate(FBuffers.begin(), FBuffers.begin() + 1, FBuffers.begin() + window + 1);
        // Follows the active record to its new index. If that record was the one dropped, the
        // index stays 0 and the caller picks the new active record.
        if (FActiveRecord > 0) --FActiveRecord;
        ScrollLinks(1);
    }
    FCurrentRecord = FRecordCount - 1;
    return true;
}

// The mirror of GetNextRecord: the record is read into a buffer behind the window and then rotated
// to the front, which pushes the last record into the spare when the window is full.
bool TDataSet::GetPriorRecord() {
    int window = BufferCount() - 1;
    if (FRecordCount > 0 && FCurrentRecord != 0) {
        const std::uint8_t* first = FBuffers[0].data();
        InternalGotoBookmark(GetBookmarkData(first));
        FCurrentRecord = 0;
    }
    int slot = FRecordCount < window ? FRecordCount : window;
    std::uint8_t* target = FBuffers[static_cast<size_t>(slot)].data();
    if (GetFilteredRecord(target, gmPrior) != grOK) {
        CursorPosChanged();
        return false;
    }
    std::rotate(FBuffers.begin(), FBuffers.begin() + slot, FBuffers.begin() + slot + 1);
    if (FRecordCount < window) ++FRecordCount;
    // The active record has moved one place down, except when the window holds only the record
    // just fetched.
    if (FRecordCount > 1) ++FActiveRecord;
    ScrollLinks(-1);
    FCurrentRecord = 0;
    return true;
}

void TDataSet::GetNextRecords() {
    int window = BufferCount() - 1;
    while (FRecordCount < window && GetNextRecord()) {}
}

void TDataSet::GetPriorRecords() {
    int window = BufferCount() - 1;
    while (FRecordCount < window && GetPriorRecord()) {}
}

void TDataSet::ScrollLinks(int distance) {
    for (TDataSource* ds : FDataSources)
        for (TDataLink* link : ds->DataLinks()) link->WindowScrolled(distance);
}

void TDataSet::First() {
    CheckBrowseMode();
    FBeforeScroll(this);
    FillFirst();
    FAfterScroll(this);
}

// Fills the window from the start without scroll events, for First, opening and Resync.
// InternalFirst has to leave the cursor before the first record, since gmNext is expected to
// deliver that one.
void TDataSet::FillFirst() {
    ClearBuffers();
    InternalFirst();
    if (GetNextRecord()) {
        FActiveRecord = 0;
        GetNextRecords();
        // EOF turns false even with a single record: it becomes true when a move past the last
        // record is tried, or by Last.
        FEOF = false;
    }
    FBOF = true;
    FActiveRecord = 0;
    DataEvent(deDataSetChange, 0);
}

void TDataSet::Last() {
    CheckBrowseMode();
    FBeforeScroll(this);
    ClearBuffers();
    // Has to leave the cursor after the last record, because the gmPrior fetch that follows is
    // expected to return the last one.
    InternalLast();
    if (GetPriorRecord()) {
        GetPriorRecords();
        FBOF = false;
    }
    FEOF = true;
    FActiveRecord = std::max(FRecordCount - 1, 0);
    DataEvent(deDataSetChange, 0);
    FAfterScroll(this);
}

// Returns the records really moved, negative for backwards: MoveBy(5) with three records left
// gives 3 and sets EOF. Moves inside the window change only the active index; at its edge a record
// is fetched and the window slides.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    int moved = 0;
    if ((distance > 0 && !FEOF) || (distance < 0 && !FBOF)) {
        FBeforeScroll(this);
        FBOF = false;
        FEOF = false;
        int oldActive = FActiveRecord;
        while (distance > 0) {
            if (FActiveRecord < FRecordCount - 1) {
                ++FActiveRecord;
            } else if (GetNextRecord()) {
                FActiveRecord = FRecordCount - 1;
            } else {
                FEOF = true;
                break;
            }
            --distance;
            ++moved;
        }
        while (distance < 0) {
            if (FActiveRecord > 0) {
                --FActiveRecord;
            } else if (GetPriorRecord()) {
                FActiveRecord = 0;
            } else {
                FBOF = true;
                break;
            }
            ++distance;
            --moved;
        }
        if (FRecordCount == 0) FBOF = FEOF = true;
        // Reports the change of row within the window, not the distance moved. With a full window
        // of three and row 1 active, moving 3 ends on row 2 and reports 1; ScrollLinks has already
        // told the sliding.
        DataEvent(deDataSetScroll, FActiveRecord - oldActive);
        FAfterScroll(this);
    }
    return moved;
}

// Reads the window again round the active record, trying to keep that record on the same row. If
// it is gone or filtered out, a following record takes its place, then a preceding one, and
// failing both the window is empty.
void TDataSet::Resync() {
    if (FRecordCount == 0 && FState != dsInsert) {
        FillFirst();
        return;
    }
    int oldActive = FActiveRecord;
    std::uint8_t* active = FBuffers[static_cast<size_t>(FActiveRecord)].data();
    // The flag and bookmark are read before the counters are reset and the buffers exchanged.
    bool positioned = GetBookmarkFlag(active) == bfCurrent;
    if (positioned) InternalGotoBookmark(GetBookmarkData(active));
    ClearBuffers();
    std::swap(FBuffers[0], FBuffers[static_cast<size_t>(oldActive)]);
    TGetResult r = positioned ? GetFilteredRecord(FBuffers[0].data(), gmCurrent) : grEOF;
    if (r != grOK) r = GetFilteredRecord(FBuffers[0].data(), gmNext);
    if (r != grOK) r = GetFilteredRecord(FBuffers[0].data(), gmPrior);
    if (r != grOK) {
        ClearBuffers();
        InternalFirst();
        DataEvent(deDataSetChange, 0);
        return;
    }
    ActivateBuffers();
    // A record that was on row 2 gets up to two records before it; with only one available it
    // moves up to row 1.
    for (int i = 0; i < oldActive; ++i)
        if (!GetPriorRecord()) break;
    GetNextRecords();
    DataEvent(deDataSetChange, 0);
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    FBeforeRefresh(this);
    // The descendant should refresh with its cursor on the record the user sees, which may differ
    // after moves inside the window.
    UpdateCursorPos();
    InternalRefresh();
    InvalidateCount();
    Resync();
    FAfterRefresh(this);
}

bool TDataSet::IsEmpty() const { return !Active() || (FRecordCount == 0 && FState != dsInsert); }

Integer TDataSet::RecordCount() const {
    CheckActive();
    if (!HasFilter()) return GetRecordCount();
    // Counting reads every record through the filter, so the result is kept until InvalidateCount,
    // which posting, deleting, refreshing and filter changes call.
    if (FCachedCount) return *FCachedCount;
    // Count by walking the cursor with the temp buffer; the window is left as it is.
    auto* self = const_cast<TDataSet*>(this);
    self->InternalFirst();
    Integer count = 0;
    while (self->GetFilteredRecord(self->FTempBuffer.data(), gmNext) == grOK) ++count;
    // The walk has left the cursor at the end, so the next fetch must position it again from the
    // window's bookmarks.
    self->CursorPosChanged();
    FCachedCount = count;
    return count;
}

// Numbers start at 1, and -1 means no record or a new one. With a filter the position is found by
// counting accepted records from the first, so it costs a walk through the data.
Integer TDataSet::RecNo() const {
    if (!Active() || FRecordCount == 0 || FState == dsInsert) return -1;
    if (!HasFilter()) return GetRecNoUnfiltered();
    auto* self = const_cast<TDataSet*>(this);
    Int64 target = GetBookmarkData(FBuffers[static_cast<size_t>(FActiveRecord)].data());
    self->InternalFirst();
    Integer n = 0;
    while (self->GetFilteredRecord(self->FTempBuffer.data(), gmNext) == grOK) {
        ++n;
        if (GetBookmarkData(FTempBuffer.data()) == target) break;
    }
    self->CursorPosChanged();
    return n;
}

void TDataSet::SetRecNo(Integer recNo) {
    CheckBrowseMode();
    Integer current = RecNo();
    if (current < 0) {
        First();
        current = 1;
    }
    // From record 3, asking for 7 moves by 4. MoveBy stops at either end, so a number out of range
    // lands on the first or last record.
    MoveBy(recNo - current);
}

// ---- bookmarks ----

TBookmark TDataSet::GetBookmark() const {
    if (!Active() || FRecordCount == 0 || FState == dsInsert) return std::nullopt;
    const std::uint8_t* b = FBuffers[static_cast<size_t>(FActiveRecord)].data();
    // A record being inserted has no bookmark yet, so there is none to give.
    if (GetBookmarkFlag(b) != bfCurrent) return std::nullopt;
    return GetBookmarkData(b);
}

bool TDataSet::BookmarkValid(const TBookmark& b) const { return b.has_value(); }

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    // No bookmark sorts before any bookmark, and two missing ones are equal.
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

void TDataSet::GotoBookmark(const TBookmark& b) {
    CheckBrowseMode();
    if (!b || !BookmarkValid(b)) Error(dbconsts::SInvalidBookmark);
    FBeforeScroll(this);
    // Called before the window is cleared, so a bookmark the descendant refuses by raising leaves
    // the window as it was.
    InternalGotoBookmark(*b);
    ClearBuffers();
    if (GetFilteredRecord(FBuffers[0].data(), gmCurrent) == grOK ||
        GetFilteredRecord(FBuffers[0].data(), gmPrior) == grOK) {
        ActivateBuffers();
        // Keep the record near the middle of the window, as a grid shows it.
        int before = (BufferCount() - 1) / 2;
        for (int i = 0; i < before; ++i)
            if (!GetPriorRecord()) break;
        GetNextRecords();
    }
    DataEvent(deDataSetChange, 0);
    FAfterScroll(this);
}

// ---- editing ----

void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& onError) {
    for (;;) {
        try {
            UpdateCursorPos();
            (this->*operation)();
            return;
        } catch (EDatabaseError& e) {
            TDataAction action = daFail;
            if (onError) onError(this, e, action);
            if (action == daFail) throw;
            if (action == daAbort) Abort();
        }
    }
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    if (FState == dsEdit || FState == dsInsert) {
        // Controls hand over pending values first, since these decide whether the record counts as
        // modified. A changed record is posted, and an untouched one, even a new one, is
        // cancelled.
        UpdateRecord();
        if (FModified) Post();
        else Cancel();
    } else if (FState == dsSetKey) {
        Post();
    }
}

void TDataSet::BeginInsertAppend(bool append) {
    CheckBrowseMode();
    if (!CanModify()) Error(ReadOnlyMessage());
    FBeforeInsert(this);
    FBeforeScroll(this);
    int window = BufferCount() - 1;
    if (!append) {
        if (FRecordCount == 0) {
            FActiveRecord = 0;
            FRecordCount = 1;
        } else {
            UpdateCursorPos();
            // Insert before the active record; when the window is full the last one drops out.
            int last = FRecordCount < window ? FRecordCount : window;
            // With a full window of three and row 1 active, the spare in buffer 3 moves to row 1
            // for the new record, and the records of rows 1 and 2 move to 2 and 3, so the last one
            // becomes the spare.
            std::rotate(FBuffers.begin() + FActiveRecord, FBuffers.begin() + last, FBuffers.begin() + last + 1);
            if (FRecordCount < window) ++FRecordCount;
        }
        FInsertedAtEnd = false;
    } else {
        ClearBuffers();
        InternalLast();
        // Stops one short of the window, leaving the last row for the new record: a window of ten
        // shows nine old records and the new one below.
        while (FRecordCount < window - 1 && GetPriorRecord()) {}
        FActiveRecord = FRecordCount;
        ++FRecordCount;
        FInsertedAtEnd = true;
    }
    std::uint8_t* buffer = FBuffers[static_cast<size_t>(FActiveRecord)].data();
    InternalInsert();
    InternalInitRecord(buffer);
    SetBookmarkData(buffer, 0);
    // Neither flag is bfCurrent, so the bookmark 0 set above is not used for positioning.
    SetBookmarkFlag(buffer, append ? bfEOF : bfInserted);
    FCurrentRecord = -1;
    FBOF = FEOF = false;
    FEditBlobs.assign(static_cast<size_t>(FLayout.Count()), std::nullopt);
    FOldBuffer.clear();
    // The state changes only when the buffer is ready, because links may read the new record at
    // once and OnNewRecord needs to write to it.
    SetState(dsInsert);
    try {
        FOnNewRecord(this);
    } catch (...) {
        Cancel();
        throw;
    }
    // Values set by OnNewRecord do not count as changes, so leaving a new record the user has not
    // touched cancels it.
    FModified = false;
    DataEvent(deDataSetChange, 0);
    FAfterInsert(this);
    FAfterScroll(this);
}

void TDataSet::Insert() { BeginInsertAppend(false); }
void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::DoInternalEdit() { InternalEdit(); }

void TDataSet::Edit() {
    if (FState == dsEdit || FState == dsInsert) return;
    CheckActive();
    if (FRecordCount == 0) {
        // With no record to edit, editing starts a new one.
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!CanModify()) Error(ReadOnlyMessage());
    FBeforeEdit(this);
    CheckOperation(&TDataSet::DoInternalEdit, FOnEditError);
    // Keeps the whole buffer, bookmark and flag included, for Cancel to put back and for reading
    // old values in the dsOldValue state.
    FOldBuffer = FBuffers[static_cast<size_t>(FActiveRecord)];
    FEditBlobs.assign(static_cast<size_t>(FLayout.Count()), std::nullopt);
    SetState(dsEdit);
    FModified = false;
    DataEvent(deRecordChange, 0);
    FAfterEdit(this);
}

void TDataSet::DoInternalPost() {
    // Checked inside the guarded step, so an EDatabaseError for a missing value also goes through
    // OnPostError.
    for (TField* f : FFields)
        if (f->FieldKind() == fkData) f->CheckRequired();
    InternalPost();
}

void TDataSet::Post() {
    UpdateRecord();
    if (FState == dsEdit || FState == dsInsert) {
        DataEvent(deCheckBrowseMode, 0);
        FBeforePost(this);
        // If this raises, nothing below runs: the dataset stays in its edit state with buffers and
        // blobs kept, so the user can correct the record and post again.
        CheckOperation(&TDataSet::DoInternalPost, FOnPostError);
        std::uint8_t* buffer = FBuffers[static_cast<size_t>(FActiveRecord)].data();
        // Resync now goes to the bookmark in this buffer. For a new record that was 0, so
        // InternalPost has to have stored the real one.
        SetBookmarkFlag(buffer, bfCurrent);
        FEditBlobs.clear();
        FOldBuffer.clear();
        InvalidateCount();
        SetState(dsBrowse);
        Resync();
        FAfterPost(this);
    } else if (FState == dsSetKey) {
        EndKeyEdit(true);
        SetState(dsBrowse);
        DataEvent(deDataSetChange, 0);
    }
}

void TDataSet::Cancel() {
    if (FState == dsEdit || FState == dsInsert) {
        DataEvent(deCheckBrowseMode, 0);
        FBeforeCancel(this);
        bool inserting = FState == dsInsert;
        if (inserting) {
            // Take the new buffer out of the window.
            int last = FRecordCount - 1;
            // Moves the new record's buffer behind the last filled one, closing the gap; dropping
            // the count then leaves it outside the window.
            std::rotate(FBuffers.begin() + FActiveRecord, FBuffers.begin() + FActiveRecord + 1,
                        FBuffers.begin() + last + 1);
            --FRecordCount;
            if (FActiveRecord >= FRecordCount) FActiveRecord = std::max(FRecordCount - 1, 0);
        } else {
            InternalCancel();
            FBuffers[static_cast<size_t>(FActiveRecord)] = FOldBuffer;
        }
        FEditBlobs.clear();
        FOldBuffer.clear();
        SetState(dsBrowse);
        // An appended record had cleared the window to show the end, so the end is shown again as
        // Last does, but without scroll events.
        if (inserting && FInsertedAtEnd) {
            ClearBuffers();
            InternalLast();
            if (GetPriorRecord()) {
                GetPriorRecords();
                FBOF = false;
            }
            FEOF = true;
            FActiveRecord = std::max(FRecordCount - 1, 0);
            DataEvent(deDataSetChange, 0);
        } else {
            Resync();
        }
        FModified = false;
        FAfterCancel(this);
    } else if (FState == dsSetKey) {
        EndKeyEdit(false);
        SetState(dsBrowse);
        DataEvent(deDataSetChange, 0);
    }
}

void TDataSet::DoInternalDelete() { InternalDelete(); }

void TDataSet::Delete() {
    CheckActive();
    // A new record is not stored yet, so deleting it means dropping it.
    if (FState == dsInsert || FState == dsSetKey) {
        Cancel();
        return;
    }
    if (FRecordCount == 0) Error(dbconsts::SDataSetEmpty);
    DataEvent(deCheckBrowseMode, 0);
    FBeforeDelete(this);
    FBeforeScroll(this);
    CheckOperation(&TDataSet::DoInternalDelete, FOnDeleteError);
    InvalidateCount();
    SetState(dsBrowse);
    // The descendant left its cursor on the record after the deleted one.
    int oldActive = FActiveRecord;
    ClearBuffers();
    // If the deleted record was the last, there is none after it and the one before becomes
    // current: deleting the third of three shows the second. With neither, the window stays empty.
    TGetResult r = GetFilteredRecord(FBuffers[0].data(), gmCurrent);
    if (r != grOK) r = GetFilteredRecord(FBuffers[0].data(), gmPrior);
    if (r == grOK) {
        ActivateBuffers();
        for (int i = 0; i < oldActive; ++i)
            if (!GetPriorRecord()) break;
        GetNextRecords();
    }
    DataEvent(deDataSetChange, 0);
    FAfterDelete(this);
    FAfterScroll(this);
}

void TDataSet::UpdateRecord() {
    if (FState != dsEdit && FState != dsInsert && FState != dsSetKey) return;
    // A request to the links to write their pending values into the fields; DataEvent lets it
    // through even while controls are disabled.
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::FieldChanged(TField* field) {
    if (FState == dsEdit || FState == dsInsert) FModified = true;
    // Values set during filtering or calculation belong to no edit, so they cause neither events
    // nor a modified record.
    if (FState != dsCalcFields && FState != dsFilter && FState != dsInternalCalc) {
        DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
        if (field) field->FOnChange(field);
    }
}

// Values go to the fields in order. Null clears a field, an empty Variant leaves it as it is, and
// values beyond the last field are ignored.
void TDataSet::SetFields(const std::vector<Variant>& values) {
    for (size_t i = 0; i < values.size() && static_cast<int>(i) < FFields.Count(); ++i) {
        TField* f = FFields[static_cast<int>(i)];
        if (values[i].IsNull()) f->Clear();
        else if (!values[i].IsEmpty()) f->SetAsVariant(values[i]);
    }
}

void TDataSet::AppendRecord(const std::vector<Variant>& values) {
    Append();
    SetFields(values);
    Post();
}

void TDataSet::InsertRecord(const std::vector<Variant>& values) {
    Insert();
    SetFields(values);
    Post();
}

void TDataSet::ClearFields() {
    if (FState != dsEdit && FState != dsInsert) Error(dbconsts::SNotEditing);
    for (TField* f : FFields)
        if (!f->Calculated()) f->Clear();
}

std::vector<TField*> TDataSet::GetFieldList(const std::string& fieldNames) const {
    std::vector<TField*> list;
    for (const std::string& name : SplitFieldNames(fieldNames)) list.push_back(FieldByName(name));
    return list;
}

void TDataSet::GetFieldNames(std::vector<std::string>& names) const {
    names.clear();
    // Without fields, as before a first opening, the names come from the definitions.
    if (FFields.Count() > 0) {
        for (TField* f : FFields) names.push_back(f->FieldName());
    } else {
        for (int i = 0; i < FieldDefs().Count(); ++i) names.push_back(FieldDefs().Items(i)->Name());
    }
}

Variant TDataSet::FieldValues(const std::string& fieldNames) const {
    auto list = GetFieldList(fieldNames);
    // One name gives the plain value and several give an array in the order of the names;
    // SetFieldValues reads its argument the same way.
    if (list.size() == 1) return list[0]->AsVariant();
    std::vector<Variant> values;
    for (TField* f : list) values.push_back(f->AsVariant());
    return VarArrayOf(std::move(values));
}

void TDataSet::SetFieldValues(const std::string& fieldNames, const Variant& value) {
    auto list = GetFieldList(fieldNames);
    if (list.size() == 1) {
        list[0]->SetAsVariant(value);
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) list[i]->SetAsVariant(value[static_cast<int>(i)]);
}

// ---- searching ----

namespace {
bool KeyMatches(const TField* f, const Variant& key, TLocateOptions options) {
    // A null key looks for null fields, and a null field matches no other key.
    if (key.IsNullOrEmpty()) return f->IsNull();
    if (f->IsNull()) return false;
    if (IsStringType(f->DataType()) || f->DataType() == ftMemo) {
        std::string value = f->AsString();
        std::string wanted = key.AsString();
        // Cuts the value to the key's length: for the key "Smi", "Smith" is compared as "Smi" and
        // matches.
        if (options.Contains(loPartialKey)) value = value.substr(0, wanted.size());
        return options.Contains(loCaseInsensitive) ? SameText(value, wanted) : value == wanted;
    }
    switch (f->DataType()) {
    case ftBoolean: return f->AsBoolean() == key.AsBoolean();
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime: return f->AsFloat() == key.AsFloat();
    default:
        if (IsIntegerType(f->DataType())) return f->AsLargeInt() == key.AsInt64();
        return f->AsString() == key.AsString();
    }
}
} // namespace

// Walks from the first record, through the filter, until all key fields match. Success moves there
// with GotoBookmark and its scroll events; failure leaves the current record and window unchanged.
bool TDataSet::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
    CheckBrowseMode();
    auto fields = GetFieldList(keyFields);
    auto keyAt = [&](size_t i) -> const Variant& {
        return fields.size() == 1 && !keyValues.IsArray() ? keyValues : keyValues[static_cast<int>(i)];
    };
    // Search with the temp buffer as the record fields read, so the window stays put.
    InternalFirst();
    for (;;) {
        if (GetFilteredRecord(FTempBuffer.data(), gmNext) != grOK) {
            CursorPosChanged();
            return false;
        }
        bool match;
        {
            // The temporary state ends with this block, because GotoBookmark below has to run in
            // the browse state.
            TempState temp(FState, dsFilter);
            FFilterBuffer = FTempBuffer.data();
            match = true;
            for (size_t i = 0; i < fields.size() && match; ++i) match = KeyMatches(fields[i], keyAt(i), options);
        }
        if (match) {
            Int64 found = GetBookmarkData(FTempBuffer.data());
            CursorPosChanged();
            GotoBookmark(TBookmark(found));
            return true;
        }
    }
}

// Searches as Locate does, with exact matching, but reads the result straight from the temp buffer
// and does not move the current record. Null is returned when nothing matches.
Variant TDataSet::Lookup(const std::string& keyFields, const Variant& keyValues, const std::string& resultFields) {
    CheckBrowseMode();
    auto fields = GetFieldList(keyFields);
    auto results = GetFieldList(resultFields);
    InternalFirst();
    while (GetFilteredRecord(FTempBuffer.data(), gmNext) == grOK) {
        // Lasts until the result has been read, so the result fields also take their values from
        // the record found.
        TempState temp(FState, dsFilter);
        FFilterBuffer = FTempBuffer.data();
        bool match = true;
        for (size_t i = 0; i < fields.size() && match; ++i) {
            const Variant& key = fields.size() == 1 && !keyValues.IsArray() ? keyValues : keyValues[static_cast<int>(i)];
            match = KeyMatches(fields[i], key, {});
        }
        if (match) {
            Variant result;
            if (results.size() == 1) {
                result = results[0]->AsVariant();
            } else {
                std::vector<Variant> values;
                for (TField* f : results) values.push_back(f->AsVariant());
                result = VarArrayOf(std::move(values));
            }
            CursorPosChanged();
            return result;
        }
    }
    CursorPosChanged();
    return Variant::Null();
}

// ---- blobs ----

std::string TDataSet::ReadBlob(const TField*, const std::uint8_t*) const { return {}; }

std::string TDataSet::ReadOnlyMessage() const { return dbconsts::SDataSetReadOnly; }

// Bytes set during this edit come first. Otherwise the stored blob is read, except for a null
// field or a new record, which has none stored.
std::string TDataSet::GetBlobData(const TField* field) const {
    if ((FState == dsEdit || FState == dsInsert) && field->SlotIndex() >= 0 &&
        static_cast<size_t>(field->SlotIndex()) < FEditBlobs.size()) {
        const auto& edited = FEditBlobs[static_cast<size_t>(field->SlotIndex())];
        if (edited) return *edited;
    }
    const std::uint8_t* buffer = ActiveBuffer();
    if (!buffer || record::IsNull(buffer, FLayout.Slot(field->SlotIndex()))) return {};
    if (FState == dsInsert) return {};
    return ReadBlob(field, buffer);
}

void TDataSet::SetBlobData(TField* field, std::string bytes) {
    std::uint8_t* buffer = EditBuffer();
    const TFieldSlot& slot = FLayout.Slot(field->SlotIndex());
    // The record itself only notes whether the blob is null; the bytes wait in FEditBlobs until
    // the record is posted or cancelled. Empty bytes count as null.
    record::SetNull(buffer, slot, bytes.empty());
    FEditBlobs[static_cast<size_t>(field->SlotIndex())] = std::move(bytes);
    FieldChanged(field);
}

const std::string* TDataSet::EditedBlob(const TField* field) const {
    if (field->SlotIndex() < 0 || static_cast<size_t>(field->SlotIndex()) >= FEditBlobs.size()) return nullptr;
    const auto& edited = FEditBlobs[static_cast<size_t>(field->SlotIndex())];
    // Null means that the blob was not touched, while a pointer to an empty string means that it
    // was cleared.
    return edited ? &*edited : nullptr;
}

// ---- data links ----

void TDataSet::SetState(TDataSetState state) {
    if (state == FState) return;
    FState = state;
    // A new state starts unmodified, so code that sets values before changing the state would lose
    // the mark.
    FModified = false;
    DataEvent(deUpdateState, 0);
}

void TDataSet::DisableControls() {
    // Calls nest: the outermost one remembers the state, and the matching EnableControls compares
    // with it.
    if (FDisableCount == 0) {
        FSavedState = FState;
        FDisabledEventPending = false;
    }
    ++FDisableCount;
}

void TDataSet::EnableControls() {
    if (FDisableCount == 0) return;
    // The count is 0 before the events are sent, so DataEvent lets them through. However many
    // changes were held back, links get one deDataSetChange.
    if (--FDisableCount == 0) {
        bool stateChanged = FSavedState != FState;
        if (stateChanged) DataEvent(deUpdateState, 0);
        if (FState != dsInactive && (FDisabledEventPending || stateChanged)) DataEvent(deDataSetChange, 0);
        FDisabledEventPending = false;
    }
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
    if (FDisableCount > 0) {
        // Links hear one change when controls are enabled again; edits of state still matter
        // to them (deUpdateRecord, deCheckBrowseMode are requests, not notifications).
        if (event != deUpdateRecord && event != deCheckBrowseMode) {
            FDisabledEventPending = true;
            return;
        }
    }
    if (FDataSources.empty()) return;
    // A handler may attach or detach sources during the loop, so it runs over a copy and skips
    // those no longer in the list.
    std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* ds : sources)
        if (std::find(FDataSources.begin(), FDataSources.end(), ds) != FDataSources.end()) ds->DataEvent(event, info);
}

void TDataSet::AddDataSource(TDataSource* source) {
    if (std::find(FDataSources.begin(), FDataSources.end(), source) == FDataSources.end())
        FDataSources.push_back(source);
    UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
    FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), source), FDataSources.end());
    // A leaving source may have been the one that asked for the largest window, so the size is
    // worked out again.
    if (!IsDestroying()) UpdateBufferCount();
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    if (operation == opRemove) {
        // A field freed from outside is taken off the list here, so the dataset keeps no pointer
        // to it.
        if (auto* f = dynamic_cast<TField*>(component); f && f->FDataSet == this) {
            FFields.Remove(f);
            f->FDataSet = nullptr;
        }
    }
}

} // namespace vcl
