/*
 * Reads and edits one table, either local files through an engine cursor or a server table through
 * FServer, which most operations test for first. InternalOpen sets up the handle, the definitions
 * and the order; EnsureSlots later maps dataset fields to engine fields, once the fields exist.
 * GetRecord steps FCursor, keeps it within the range and stores the record number as the bookmark,
 * which editing, deleting and blob reading use to find the record again. FSeqNo (-1 when unknown)
 * and FAtEnd describe where FCursor stands, so code that moves it must keep them in step.
 */
#include "db/tables/table.h"

#include <algorithm>
#include <cstring>

#include "db/core/dbconsts.h"
#include "db/sql/sqlconsts.h"
#include "db/tables/detail/dbiobjects.h"
#include "db/tables/detail/fieldmap.h"
#include "db/tables/detail/serverlink.h"
#include "db/tables/session.h"
#include "db/tables/tableconsts.h"
#include "rtl/files.h"
#include "rtl/sysutils.h"

namespace vcl {

// What the engine API asks the table about its cursor.
class TTable::TCursorLink : public TDbiCursorOwner {
public:
    explicit TCursorLink(TTable& table) : FTable(table) {}
    void FillCursorProps(CURProps& props) const override {
        props.iRecBufSize = static_cast<std::uint16_t>(FTable.RecordBufferSize());
        props.bIndexed = FTable.FIndexCursor != nullptr;
        // Without an index order there is no key, and its size is reported as 0.
        props.iKeySize = FTable.FIndexCursor ? static_cast<std::uint16_t>(FTable.FIndexCursor->Index().KeyLength) : 0;
    }
    // Counts and order come from the table before the rebuild, so both are renewed before the
    // dataset moves. Outside dsBrowse, First is not called and the dataset only hears that the
    // cursor has moved.
    void TableRebuilt() override {
        FTable.ResetCounts();
        FTable.SelectOrder();
        if (FTable.State() == dsBrowse) FTable.First();
        else FTable.CursorPosChanged();
    }

private:
    TTable& FTable;
};

// The link outlives every cursor handle: InternalOpen stores its bare pointer in the handle's
// Owner.
TTable::TTable(TComponent* owner) : TDBDataSet(owner), FLink(std::make_unique<TCursorLink>(*this)) {}

// Closes while the TTable part still exists, since a base destructor could no longer reach its
// overrides. InternalClose may therefore run on a table already closed and has to cope with empty
// members.
TTable::~TTable() {
    if (Active()) Close();
    InternalClose();
}

void TTable::Publish(TPublisher<TTable>& p) {
    p.Property("DefaultIndex", &TTable::DefaultIndex, &TTable::SetDefaultIndex).Default(true);
    p.Property("Exclusive", &TTable::Exclusive, &TTable::SetExclusive).Default(false);
    p.Property("IndexFieldNames", &TTable::IndexFieldNames, &TTable::SetIndexFieldNames);
    p.Property("IndexName", &TTable::IndexName, &TTable::SetIndexName);
    p.Property("ReadOnly", &TTable::ReadOnly, &TTable::SetReadOnly).Default(false);
    p.Property("TableLevel", &TTable::TableLevel, &TTable::SetTableLevel).Default(0);
    p.Property("TableName", &TTable::TableName, &TTable::SetTableName);
    p.Property("TableType", &TTable::TableType, &TTable::SetTableType).Default(ttDefault);
}

// ---- properties ----

void TTable::SetTableName(const std::string& name) {
    // Setting the same name returns before CheckInactive, so it is allowed on an open table.
    if (name == FTableName) return;
    CheckInactive();
    FTableName = name;
    // The definitions describe the former table; clearing the flags has them read again.
    FieldDefs().SetUpdated(false);
    IndexDefs().SetUpdated(false);
}

void TTable::SetTableType(TTableType type) {
    CheckInactive();
    FTableType = type;
}

void TTable::SetExclusive(bool on) {
    CheckInactive();
    FExclusive = on;
}

void TTable::SetReadOnly(bool on) {
    CheckInactive();
    FReadOnly = on;
}

void TTable::SetTableLevel(Integer level) {
    CheckInactive();
    FTableLevel = level;
}

void TTable::SetDefaultIndex(bool on) {
    CheckInactive();
    FDefaultIndex = on;
}

TTableLocation TTable::LocateFiles(bool existing) const {
    return LocateTable(Directory(), FTableName, FTableType, existing, DefaultDriver());
}

bool TTable::Exists() const {
    if (IsServerDatabase()) {
        // An open server cursor already proves that the table exists, so no query is needed.
        if (FServer) return true;
        try {
            TDatabase* db = vcl::OpenDatabase(DatabaseName());
            bool exists = false;
            try {
                exists = ServerTableExists(db->Connection(), FTableName);
            } catch (...) {
                // The connection is given back on both paths; otherwise a failed query would leave
                // the database in use.
                vcl::CloseDatabase(db);
                throw;
            }
            vcl::CloseDatabase(db);
            return exists;
        } catch (const EDatabaseError&) {
            // A database error, such as a name that can't be resolved, counts as "does not exist";
            // other exceptions pass through.
            return false;
        }
    }
    try {
        TTableLocation location = LocateFiles(true);
        return FileExists(location.Path);
    } catch (const EDatabaseError&) {
        return false;
    }
}

// The static empty vector lets callers keep a reference when there is no engine handle, which is
// also the case for server tables.
const std::vector<TEngineFieldDesc>& TTable::EngineFields() const {
    static const std::vector<TEngineFieldDesc> none;
    return FHandle ? FHandle->Table->Fields() : none;
}

std::size_t TTable::BufferMemory() const {
    if (!FHandle && !FServer) return 0;
    // With 10 buffers of 100 bytes this counts 11 * 100 = 1100 bytes, and 1200 while editing.
    // Vectors count by capacity, the memory they really hold.
    auto record = static_cast<std::size_t>(RecordBufferSize());
    // The window with its spare, the dataset's search buffer, and while editing the old values.
    std::size_t bytes = (static_cast<std::size_t>(BufferCount()) + 1) * record;
    if (State() == dsEdit) bytes += record;
    for (const TKeyBuffer& k : FKeys) bytes += k.Data.capacity();
    bytes += FKeySave.Data.capacity() + FCompareA.capacity() + FCompareB.capacity();
    bytes += (FEngineSlots.capacity() + FUpdateSlots.capacity()) * sizeof(TFieldSlot);
    if (FServer) bytes += FServer->Cursor().MemoryUsage() + FServer->Slots.capacity() * sizeof(TFieldSlot);
    return bytes;
}

TEngineStats TTable::EngineStats() const { return FHandle ? FHandle->Table->Stats() : TEngineStats{}; }

// ---- opening ----

void TTable::InternalOpen() {
    if (IsServerDatabase()) {
        OpenServer();
        return;
    }
    OpenDatabase();
    try {
        // Stays local until the engine table is open. InternalClose, called on failure, uses
        // FHandle->Table and so must not meet a handle without one.
        auto handle = std::make_unique<DBICursor>();
        handle->Database = DBHandle();
        handle->TableName = FTableName;
        handle->Location = LocateFiles(true);
        handle->Table = dbi::OpenTable(handle->Location, FReadOnly ? dbiREADONLY : dbiREADWRITE,
                                       FExclusive ? dbiOPENEXCL : dbiOPENSHARED, handle->Protected);
        handle->Owner = FLink.get();
        FHandle = std::move(handle);
        dbi::RegisterHandle(FHandle.get(), objCURSOR);
        FillDefs();
        // FillDefs marks only the index definitions as updated, so the field definitions are
        // marked here.
        FieldDefs().SetUpdated(true);
        SelectOrder();
        // The dataset's fields may not exist yet; the first navigation builds the slots through
        // EnsureSlots.
        FSlotsReady = false;
        ResetCounts();
    } catch (...) {
        InternalClose();
        throw;
    }
}

// Undoes InternalOpen from any stage, so it also serves as its error path. Cursors go before the
// table they read, and the database is released last.
void TTable::InternalClose() {
    SetKeyBuffer(nullptr);
    // FIndexCursor doesn't own anything: it is the index view of FCursor and would dangle after
    // the reset below.
    FIndexCursor = nullptr;
    FCursor.reset();
    FServer.reset();
    if (FHandle) {
        dbi::UnregisterHandle(FHandle.get());
        FHandle->Table->Close();
        FHandle.reset();
    }
    FIndexFields.clear();
    FEngineSlots.clear();
    FUpdateSlots.clear();
    FSlotsReady = false;
    FLockedRecord = 0;
    for (TKeyBuffer& k : FKeys) k = TKeyBuffer();
    FRange = TRange();
    FRanged = false;
    CloseDatabase();
}

// Needs FHandle with an open table, even if only for a moment, as in InternalInitFieldDefs.
void TTable::FillDefs() {
    const TEngineTable& table = *FHandle->Table;
    FieldDefs().BeginUpdate();
    FieldDefs().Clear();
    for (const TEngineFieldDesc& f : table.Fields()) dbi::DefineField(FieldDefs(), f);
    FieldDefs().EndUpdate();
    std::vector<TEngineIndexDesc> indexes = table.Indexes();
    // Puts the primary index first and leaves the others in the engine's order.
    std::stable_partition(indexes.begin(), indexes.end(), [](const TEngineIndexDesc& ix) { return ix.Primary; });
    IndexDefs().BeginUpdate();
    IndexDefs().Clear();
    for (const TEngineIndexDesc& ix : indexes) dbi::DefineIndex(IndexDefs(), ix, FHandle->Location.Driver);
    IndexDefs().EndUpdate();
    IndexDefs().SetUpdated(true);
}

void TTable::InternalInitFieldDefs() {
    if (FHandle) {
        FillDefs();
        return;
    }
    if (FServer) {
        FillServerDefs(FServer->Cursor().Info());
        return;
    }
    if (IsServerDatabase()) {
        DescribeServer();
        return;
    }
    // Closed: read the structure from the files without keeping them open.
    OpenDatabase();
    try {
        auto handle = std::make_unique<DBICursor>();
        handle->Location = LocateFiles(true);
        handle->Table = dbi::OpenTable(handle->Location, dbiREADONLY, dbiOPENSHARED, handle->Protected);
        // FillDefs reads FHandle, so the temporary handle is placed there and removed again; left
        // in place, it would make the closed table look open to methods that test FHandle.
        FHandle = std::move(handle);
        FillDefs();
        FHandle->Table->Close();
        FHandle.reset();
    } catch (...) {
        FHandle.reset();
        CloseDatabase();
        throw;
    }
    CloseDatabase();
}

std::int32_t TTable::FieldDataSize(const TFieldDef* def) const {
    if (FServer) {
        const auto& columns = FServer->Cursor().Info().Columns;
        // Field numbers start at 1. A number of 0 becomes -1 and wraps to a huge index, which the
        // size test below turns away.
        auto index = static_cast<std::size_t>(def->FieldNo() - 1);
        if (index < columns.size() && SameText(columns[index].Name, def->Name()) && IsStringType(def->DataType()))
            return columns[index].DataSize;
        return def->Size();
    }
    const auto& fields = EngineFields();
    auto index = static_cast<std::size_t>(def->FieldNo() - 1);
    // The name is compared as well, because definitions may be changed and no longer match the
    // engine's field at that number; then the definition's own size counts.
    if (index < fields.size() && SameText(fields[index].Name, def->Name())) return fields[index].Size;
    return def->Size();
}

// Builds the maps that say where each engine field lies in the record buffer. Every path that
// reads or moves through records needs them, hence the calls at the start of the navigation and
// editing methods.
void TTable::EnsureSlots() {
    if (FSlotsReady) return;
    if (FServer) MapServerSlots();
    const auto& fields = EngineFields();
    FEngineSlots.assign(fields.size(), TFieldSlot());
    for (TField* f : Fields()) {
        // Calculated and lookup fields have no engine field; engine fields without a dataset field
        // keep an empty slot.
        if (f->FieldKind() != fkData || f->SlotIndex() < 0) continue;
        auto index = static_cast<std::size_t>(f->FieldNo() - 1);
        if (index >= fields.size()) continue;
        TFieldSlot slot = Layout().Slot(f->SlotIndex());
        TFieldSlot wanted;
        wanted.DataType = fields[index].DataType;
        wanted.DataSize = TRecordLayout::DataSizeOf(fields[index].DataType, fields[index].Size);
        // The engine works directly in the record buffer, so the widths must agree. Types of equal
        // width pass, and the slot then takes the engine's type.
        if (slot.DataSize != wanted.DataSize)
            Error(Format(tableconsts::SFieldTypeMismatch, {f->FieldName(), TypeInfo<TFieldType>()->EnumName(slot.DataType),
                                                            TypeInfo<TFieldType>()->EnumName(wanted.DataType), FTableName}));
        slot.DataType = fields[index].DataType;
        FEngineSlots[index] = slot;
    }
    // Updates use a second map in which read-only fields are marked ftUnknown; inserting and
    // reading go through FEngineSlots, which keeps their types.
    FUpdateSlots = FEngineSlots;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].ReadOnly) FUpdateSlots[i].DataType = ftUnknown;
    for (TKeyBuffer& k : FKeys) ClearKeyBuffer(k);
    FCompareA.assign(static_cast<std::size_t>(RecordBufferSize()), 0);
    FCompareB.assign(static_cast<std::size_t>(RecordBufferSize()), 0);
    // Set before OrderChanged, so that a call of EnsureSlots from there would return at once.
    FSlotsReady = true;
    // The index fields are known only now that the fields exist.
    OrderChanged();
}

// ---- navigation ----

bool TTable::BeforeRange(const TEngineIndexCursor& c) const {
    if (!FRanged || !FRange.HasStart) return false;
    int r = c.CompareKeys(c.Key(), FRange.Start);
    return FRange.StartExclusive ? r <= 0 : r < 0;
}

// The mirror of BeforeRange: a key equal to the end is past it only when the end is exclusive.
bool TTable::AfterRange(const TEngineIndexCursor& c) const {
    if (!FRanged || !FRange.HasEnd) return false;
    int r = c.CompareKeys(c.Key(), FRange.End);
    return FRange.EndExclusive ? r >= 0 : r > 0;
}

// For keys 5, 10, 15, 25 and the range 10 to 20, stepping from before 5 skips 5, gives 10 and 15,
// and stops at 25. The cursor then stands on 25, from where StepPrior gives 15.
bool TTable::StepNext(TEngineCursor& c) const {
    // A range exists only over an index order, so the cast holds whenever FRanged is set.
    auto* ic = FRanged ? static_cast<TEngineIndexCursor*>(&c) : nullptr;
    for (;;) {
        if (!c.Next()) return false;
        if (!ic) return true;
        if (AfterRange(*ic)) return false;
        if (!BeforeRange(*ic)) return true;
    }
}

bool TTable::StepPrior(TEngineCursor& c) const {
    auto* ic = FRanged ? static_cast<TEngineIndexCursor*>(&c) : nullptr;
    for (;;) {
        if (!c.Prior()) return false;
        if (!ic) return true;
        if (BeforeRange(*ic)) return false;
        if (!AfterRange(*ic)) return true;
    }
}

void TTable::MoveToStart(TEngineCursor& c) const {
    if (!FRanged || !FRange.HasStart) {
        // First stands before the first record, not on it, so the next StepNext delivers that
        // record.
        c.First();
        return;
    }
    // On the entry before the first one of the range, which Next leaves for the range.
    auto& ic = static_cast<TEngineIndexCursor&>(c);
    // For keys 5, 10, 15 and a start of 10, Seek lands on 10 and Prior goes back to 5, so StepNext
    // gives 10. With an exclusive start it lands on 15 and goes back to 10, and StepNext gives 15.
    if (ic.Seek(FRange.Start, FRange.StartExclusive ? skAfter : skNearest)) ic.Prior();
}

void TTable::InternalFirst() {
    EnsureSlots();
    if (FServer) {
        FServer->Cursor().First();
        return;
    }
    MoveToStart(*FCursor);
    FAtEnd = false;
    // Place 0 is before the first record; the first gmNext makes it 1.
    FSeqNo = 0;
}

void TTable::InternalLast() {
    EnsureSlots();
    if (FServer) {
        FServer->Cursor().Last();
        return;
    }
    FAtEnd = true;
    // Counting from the end would need the total, so the place is unknown until GetRecNoUnfiltered
    // works it out.
    FSeqNo = -1;
    if (FRanged && FRange.HasEnd) {
        // On the first entry past the range (or the end), which Prior leaves for the range.
        FIndexCursor->Seek(FRange.End, FRange.EndExclusive ? skNearest : skAfter);
        return;
    }
    FCursor->Last();
}

TGetResult TTable::GetRecord(std::uint8_t* buffer, TGetMode mode) {
    if (FServer) return GetServerRecord(buffer, mode);
    switch (mode) {
    case gmNext:
        if (!StepNext(*FCursor)) {
            FAtEnd = true;
            FSeqNo = -1;
            return grEOF;
        }
        // An unknown place (-1) stays unknown; otherwise it follows the cursor by one.
        if (FSeqNo >= 0) ++FSeqNo;
        break;
    case gmPrior:
        if (!StepPrior(*FCursor)) {
            FAtEnd = false;
            FSeqNo = 0;
            return grBOF;
        }
        if (FSeqNo > 0) --FSeqNo;
        else FSeqNo = -1;
        break;
    case gmCurrent:
        // Record number 0 means the cursor is on no record, and FAtEnd tells at which end it
        // stands.
        if (FCursor->RecNo() == 0) return FAtEnd ? grEOF : grBOF;
        // gmCurrent doesn't go through StepNext or StepPrior, so it has to test the range itself.
        if (FRanged && BeforeRange(*FIndexCursor)) return grBOF;
        if (FRanged && AfterRange(*FIndexCursor)) return grEOF;
        break;
    }
    std::int32_t recNo = FCursor->RecNo();
    FHandle->Table->ReadRecord(recNo, buffer, FEngineSlots);
    SetBookmarkData(buffer, recNo);
    return grOK;
}

void TTable::InternalGotoBookmark(Int64 bookmark) {
    EnsureSlots();
    if (FServer) {
        // A row gone meanwhile leaves the cursor on the row that followed it.
        FServer->Cursor().Goto(bookmark);
        return;
    }
    auto recNo = static_cast<std::int32_t>(bookmark);
    FSeqNo = -1;
    FAtEnd = false;
    // The flag spares one repositioning when the cursor already stands on the record, and is used
    // up here.
    if (FCursorOnBookmark && FCursor->RecNo() == recNo) {
        FCursorOnBookmark = false;
        return;
    }
    if (FCursor->GotoRecord(recNo)) return;
    TEngineTable& table = *FHandle->Table;
    // Separates a record that is gone, which is an error, from one the current order merely leaves
    // out.
    if (recNo < 1 || recNo > table.PhysicalRecordCount() || table.IsDeleted(recNo))
        DBIError(DBIERR_RECNOTFOUND, Format(tableconsts::SRecordDeleted, {recNo, FHandle->Location.Path}));
    // The record exists but this order leaves it out (an index condition): start over.
    MoveToStart(*FCursor);
}

bool TTable::BookmarkValid(const TBookmark& b) const {
    if (b && FServer) return FServer->Cursor().Exists(*b);
    if (!b || !FHandle) return false;
    TEngineTable& table = *FHandle->Table;
    // The bounds are tested on the 64-bit value before it is narrowed, so a large bookmark can't
    // be cut down to a valid record number.
    return *b >= 1 && *b <= table.PhysicalRecordCount() && !table.IsDeleted(static_cast<std::int32_t>(*b));
}

int TTable::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    if (a && b && FServer) return FServer->Cursor().Compare(*a, *b);
    if (!a || !b || !FIndexCursor) return TDataSet::CompareBookmarks(a, b);
    if (*a == *b) return 0;
    TEngineTable& table = *FHandle->Table;
    // Uses the scratch buffers that EnsureSlots sizes, so the cursor and the active buffer stay
    // untouched.
    table.ReadRecord(static_cast<std::int32_t>(*a), FCompareA.data(), FEngineSlots);
    table.ReadRecord(static_cast<std::int32_t>(*b), FCompareB.data(), FEngineSlots);
    TEngineKey ka = FIndexCursor->MakeKey(FCompareA.data(), FEngineSlots);
    TEngineKey kb = FIndexCursor->MakeKey(FCompareB.data(), FEngineSlots);
    int r = FIndexCursor->CompareKeys(ka, kb);
    if (r != 0) return r < 0 ? -1 : 1;
    // Equal keys are ordered by record number, so two different bookmarks never compare as equal.
    return *a < *b ? -1 : 1;
}

// Opens a second cursor in the same order, so that counting doesn't move FCursor.
std::unique_ptr<TEngineCursor> TTable::NewOrderCursor() const {
    if (FIndexCursor) return FHandle->Table->OpenIndex(FIndexCursor->Index().Name);
    return FHandle->Table->OpenCursor();
}

Integer TTable::GetRecordCount() const {
    if (FServer) return static_cast<Integer>(FServer->Cursor().RecordCount());
    if (!FHandle) return -1;
    TEngineTable& table = *FHandle->Table;
    // The physical count is of use only when the order holds every record. A range, an index
    // condition or a unique index that isn't primary can leave some out, and then the records are
    // counted by walking.
    bool whole = !FRanged && (!FIndexCursor || (FIndexCursor->Index().Condition.empty() &&
                                               (!FIndexCursor->Index().Unique || FIndexCursor->Index().Primary)));
    if (!whole) {
        auto c = NewOrderCursor();
        MoveToStart(*c);
        Integer n = 0;
        while (StepNext(*c)) ++n;
        return n;
    }
    std::int32_t physical = table.PhysicalRecordCount();
    if (FHandle->Location.Driver != szDBASE) return physical;
    // dBASE keeps deleted records until a pack: count them once, then only new ones.
    if (FDeletedScanned > physical) ResetCounts();
    // After a scan of 100 records with 3 deleted the result is 97; when 5 are appended, only 101
    // to 105 are looked at.
    for (std::int32_t r = FDeletedScanned + 1; r <= physical; ++r)
        if (table.IsDeleted(r)) ++FDeletedCount;
    FDeletedScanned = physical;
    return physical - FDeletedCount;
}

void TTable::ResetCounts() const {
    FDeletedCount = 0;
    FDeletedScanned = 0;
}

Integer TTable::GetRecNoUnfiltered() const {
    const std::uint8_t* active = ActiveBuffer();
    if (active && FServer) return static_cast<Integer>(FServer->Cursor().RecNo(GetBookmarkData(active)));
    if (!active || !FHandle) return -1;
    Int64 target = GetBookmarkData(active);
    // Paradox numbers records by their place in key order.
    if (FHandle->Location.Driver == szPARADOX && !FRanged && (!FIndexCursor || FIndexCursor->Index().Primary))
        return static_cast<Integer>(target);
    // FSeqNo describes FCursor, so it answers only when that cursor stands on the active record.
    if (FCursor->RecNo() == target && FSeqNo > 0) return static_cast<Integer>(FSeqNo);
    auto c = NewOrderCursor();
    MoveToStart(*c);
    Integer n = 0;
    while (StepNext(*c)) {
        ++n;
        if (c->RecNo() == target) {
            // Keeps the result of the walk, so that later single steps only add or subtract one.
            if (FCursor->RecNo() == target) FSeqNo = n;
            return n;
        }
    }
    // The record is not part of the current order or range.
    return -1;
}

void TTable::InternalRefresh() {
    // Records already scanned may have been deleted by others since, so the count starts over.
    ResetCounts();
    if (FServer) FServer->Cursor().Refresh();
}

// ---- editing ----

bool TTable::GetCanModify() const {
    // A server table can be changed only if it has a primary key; ReadOnlyMessage names that
    // reason when it applies.
    if (FServer) return !FReadOnly && FServer->Cursor().Info().PrimaryKey();
    return FHandle && !FReadOnly && !FHandle->Table->ReadOnly();
}

std::string TTable::ReadOnlyMessage() const {
    if (FServer && !FReadOnly && !FServer->Cursor().Info().PrimaryKey())
        return Format(sqlconsts::SNoPrimaryKey, {FServer->Cursor().Info().DisplayName});
    return TDBDataSet::ReadOnlyMessage();
}

void TTable::InternalEdit() {
    if (FServer) {
        ServerEdit();
        return;
    }
    EnsureSlots();
    auto* buffer = const_cast<std::uint8_t*>(ActiveBuffer());
    auto recNo = static_cast<std::int32_t>(GetBookmarkData(buffer));
    TEngineTable& table = *FHandle->Table;
    // When the table is exclusive or the record is already locked, FLockedRecord stays 0, so
    // InternalCancel won't release a lock that wasn't taken here.
    if (!table.Exclusive() && !table.IsRecordLocked(recNo)) {
        table.LockRecord(recNo);
        FLockedRecord = recNo;
    }
    // Edit what the file holds now, not what was read when the record scrolled in.
    try {
        if (table.ReadRecord(recNo, buffer, FEngineSlots))
            DBIError(DBIERR_RECNOTFOUND, Format(tableconsts::SRecordDeleted, {recNo, FHandle->Location.Path}));
    } catch (...) {
        // Releases the lock just taken, since the edit never starts.
        InternalCancel();
        throw;
    }
    // Calculated values in the buffer came from the older field values.
    CalculateFields(buffer);
}

// Also called by InternalPost and InternalDelete to release the lock. The number is cleared before
// unlocking, so a failing unlock is not tried a second time.
void TTable::InternalCancel() {
    if (FLockedRecord && FHandle) {
        std::int32_t recNo = FLockedRecord;
        FLockedRecord = 0;
        FHandle->Table->UnlockRecord(recNo);
    }
}

void TTable::InternalPost() {
    if (FServer) {
        ServerPost();
        return;
    }
    EnsureSlots();
    std::uint8_t* buffer = EditBuffer();
    TEngineTable& table = *FHandle->Table;
    // One entry per engine field; those that are not blobs stay null.
    std::vector<const std::string*> blobs(FEngineSlots.size(), nullptr);
    for (TField* f : Fields()) {
        auto index = static_cast<std::size_t>(f->FieldNo() - 1);
        if (f->IsBlob() && f->FieldKind() == fkData && index < blobs.size()) blobs[index] = EditedBlob(f);
    }
    std::int32_t recNo;
    if (State() == dsInsert) {
        recNo = table.AppendRecord(buffer, FEngineSlots, blobs);
        SetBookmarkData(buffer, recNo);
    } else {
        recNo = static_cast<std::int32_t>(GetBookmarkData(buffer));
        // The lock goes first: Paradox names locks by key, which the update may change.
        InternalCancel();
        // The update may move the record, so its number is looked up again before it becomes the
        // bookmark.
        table.UpdateRecord(recNo, buffer, FUpdateSlots, blobs);
        recNo = RecordAfterUpdate(recNo, buffer);
        SetBookmarkData(buffer, recNo);
    }
    FSeqNo = -1;
    FAtEnd = false;
    // An index condition may leave out the posted record; the cursor then goes to the start of the
    // order.
    if (!FCursor->GotoRecord(recNo)) MoveToStart(*FCursor);
}

std::int32_t TTable::RecordAfterUpdate(std::int32_t recNo, const std::uint8_t* buffer) {
    // Paradox numbers records by their place in key order: a changed key moves the record.
    if (FHandle->Location.Driver != szPARADOX) return recNo;
    TEngineTable& table = *FHandle->Table;
    std::vector<TEngineIndexDesc> indexes = table.Indexes();
    // Without a primary index there is no key order to move the record, so its number holds.
    if (std::none_of(indexes.begin(), indexes.end(), [](const TEngineIndexDesc& ix) { return ix.Primary; }))
        return recNo;
    // The empty name opens the primary index. If a new key moves record 3 to place 7, the exact
    // search returns 7.
    auto primary = table.OpenIndex("");
    if (primary->Seek(primary->MakeKey(buffer, FEngineSlots), skExact)) return primary->RecNo();
    return recNo;
}

void TTable::InternalDelete() {
    if (FServer) {
        ServerDelete();
        return;
    }
    TEngineTable& table = *FHandle->Table;
    auto recNo = static_cast<std::int32_t>(GetBookmarkData(ActiveBuffer()));
    // The record that follows takes the deleted one's place under the cursor.
    std::int32_t next = FCursor->GotoRecord(recNo) && FCursor->Next() ? FCursor->RecNo() : 0;
    // Only a lock this table took on this very record is released.
    if (FLockedRecord == recNo) InternalCancel();
    table.DeleteRecord(recNo);
    // Engines without soft deletes give the numbers after the deleted record to the ones before.
    bool renumbered = !(recNo <= table.PhysicalRecordCount() && table.IsDeleted(recNo));
    // Deleting 5 with 6 next: after renumbering, the former 6 is 5. In another order the next
    // record may be 3, which keeps its number.
    if (renumbered && next > recNo) --next;
    // If the scan has passed this record, the count must take it in now; a record further on is
    // found by the next scan.
    if (FDeletedScanned >= recNo) ++FDeletedCount;
    FSeqNo = -1;
    if (next && FCursor->GotoRecord(next)) {
        FAtEnd = false;
    } else {
        // No record follows, or it can't be reached, so the cursor goes to the end and a current
        // read can report grEOF.
        FCursor->Last();
        FAtEnd = true;
    }
}

std::string TTable::ReadBlob(const TField* field, const std::uint8_t* buffer) const {
    if (FServer) return ReadServerBlob(field, buffer);
    // A field without an engine column has no number of 1 or more, and so no blob to read.
    if (!FHandle || field->FieldNo() < 1) return {};
    auto recNo = static_cast<std::int32_t>(GetBookmarkData(buffer));
    if (recNo < 1) return {};
    // The engine counts fields from 0, the dataset from 1.
    return FHandle->Table->ReadBlob(recNo, field->FieldNo() - 1);
}

void TTable::FlushBuffers() {
    CheckActive();
    // Settles a pending edit first, so that it is part of what gets flushed.
    CheckBrowseMode();
    // A server makes each statement durable as its transaction commits.
    if (FServer) return;
    FHandle->Table->Flush();
}

} // namespace vcl
