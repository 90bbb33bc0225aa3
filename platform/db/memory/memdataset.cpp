/*
 * Keeps a dataset's records in chunked fixed-size rows and serves them to the base dataset through
 * a separate list of row ids, FOrder. A record's id is its bookmark and stays the same when
 * sorting moves it, while FCursor is a position in FOrder. Posting copies the edit buffer into a
 * row, stores edited blobs in FBlobs and places the id by insert position or by sort key.
 * FPositions maps ids back to positions and is rebuilt on demand, so code that shifts entries of
 * FOrder must call OrderChanged. Freed rows and blob entries go on free lists and are reused
 * before new ones are made.
 */
#include "db/memory/memdataset.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "db/core/dbconsts.h"
#include "rtl/sysutils.h"

namespace vcl {

// Entry 0 of FBlobs is a placeholder, so that a reference of 0 in a row can mean "no blob"; real
// references start at 1.
TMemoryDataSet::TMemoryDataSet(TComponent* owner) : TDataSet(owner) { FBlobs.emplace_back(); }

// Closes here because a virtual call made from the base destructor would no longer reach this
// class's InternalClose.
TMemoryDataSet::~TMemoryDataSet() {
    if (Active()) Close();
}

void TMemoryDataSet::CreateDataSet() {
    CheckInactive();
    if (FieldDefs().Count() == 0 && Fields().Count() == 0) Error("Cannot create a dataset without field definitions");
    if (FieldDefs().Count() == 0) {
        // Persistent fields define the data.
        for (TField* f : Fields())
            if (f->FieldKind() == fkData) FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    }
    FieldDefs().SetUpdated(true);
    Open();
}

void TMemoryDataSet::InternalOpen() {
    if (FieldDefs().Count() == 0) Error("Cannot open a memory dataset without field definitions; use CreateDataSet");
    FOpen = true;
}

void TMemoryDataSet::InternalClose() {
    FOpen = false;
    // Row ids index FChunks and blob references index FBlobs, so the rows, order, free lists and
    // blobs have to be dropped together.
    FChunks.clear();
    FRowCount = 0;
    FFreeRows.clear();
    FOrder.clear();
    FPositions.clear();
    FPositionsValid = false;
    FBlobs.assign(1, std::string());
    FFreeBlobs.clear();
    FSortKeys.clear();
    FCursor = -1;
    FNextAutoInc = 1;
    // Zero makes the next AllocateRow take the size from the layout again, since the fields may
    // differ at the next opening.
    FRowSize = 0;
}

std::size_t TMemoryDataSet::MemoryUsage() const {
    std::size_t bytes = FChunks.size() * static_cast<std::size_t>(kRowsPerChunk) * FRowSize;
    bytes += FOrder.capacity() * sizeof(std::uint32_t) + FPositions.capacity() * sizeof(std::uint32_t);
    bytes += FFreeRows.capacity() * sizeof(std::uint32_t);
    // A string with a capacity of 15 or less is counted as the string object alone, on the basis
    // that its text sits inside the object.
    for (const auto& b : FBlobs) bytes += sizeof(std::string) + (b.capacity() > 15 ? b.capacity() : 0);
    return bytes;
}

// Row ids start again from 0 afterwards. The sort keys, the row size and the next auto-increment
// value are kept, unlike in InternalClose.
void TMemoryDataSet::EmptyDataSet() {
    CheckActive();
    CheckBrowseMode();
    FChunks.clear();
    FRowCount = 0;
    FFreeRows.clear();
    FOrder.clear();
    FBlobs.assign(1, std::string());
    FFreeBlobs.clear();
    OrderChanged();
    // The window still holds records that are gone: refill it rather than find them again.
    First();
}

// With 4096 rows per chunk, id 5000 is row 904 of chunk 1. Chunks are not moved when FChunks
// grows, so a row pointer stays good across AllocateRow.
std::uint8_t* TMemoryDataSet::Row(std::uint32_t id) {
    return FChunks[id / kRowsPerChunk].get() + static_cast<std::size_t>(id % kRowsPerChunk) * FRowSize;
}

const std::uint8_t* TMemoryDataSet::Row(std::uint32_t id) const {
    return FChunks[id / kRowsPerChunk].get() + static_cast<std::size_t>(id % kRowsPerChunk) * FRowSize;
}

// Returns an id that is not yet in FOrder. A reused row still holds its former bytes, so the
// caller must overwrite the whole row.
std::uint32_t TMemoryDataSet::AllocateRow() {
    if (FRowSize == 0) FRowSize = static_cast<std::uint32_t>(Layout().RecordSize());
    if (!FFreeRows.empty()) {
        std::uint32_t id = FFreeRows.back();
        FFreeRows.pop_back();
        return id;
    }
    // True when the existing chunks are full: at FRowCount 0 for the first chunk, at 4096 for the
    // second.
    if (FRowCount % kRowsPerChunk == 0)
        FChunks.push_back(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(kRowsPerChunk) * FRowSize));
    return FRowCount++;
}

// The id must already be out of FOrder. FRowCount does not drop, because it counts ids handed out
// and sizes the table in PositionOf.
void TMemoryDataSet::FreeRow(std::uint32_t id) {
    std::uint8_t* row = Row(id);
    for (TField* f : Fields()) {
        if (!f->IsBlob() || f->SlotIndex() < 0) continue;
        auto ref = record::Get<std::int64_t>(row, Layout().Slot(f->SlotIndex()));
        if (ref > 0) {
            // Clearing alone would keep the string's capacity, so shrink_to_fit asks for the
            // memory back while the entry waits for reuse.
            FBlobs[static_cast<std::size_t>(ref)].clear();
            FBlobs[static_cast<std::size_t>(ref)].shrink_to_fit();
            FFreeBlobs.push_back(static_cast<std::size_t>(ref));
        }
    }
    FFreeRows.push_back(id);
}

// FCursor runs from -1 (before the first record) to n (after the last). Stepping stops at those
// two ends, so after grEOF a gmPrior returns record n-1, and after grBOF a gmNext returns record
// 0.
TGetResult TMemoryDataSet::GetRecord(std::uint8_t* buffer, TGetMode mode) {
    auto n = static_cast<Int64>(FOrder.size());
    switch (mode) {
    case gmNext:
        if (FCursor < n) ++FCursor;
        if (FCursor >= n) return grEOF;
        break;
    case gmPrior:
        if (FCursor >= 0) --FCursor;
        if (FCursor < 0) return grBOF;
        break;
    case gmCurrent:
        if (FCursor < 0) return grBOF;
        if (FCursor >= n) return grEOF;
        break;
    }
    std::uint32_t id = FOrder[static_cast<std::size_t>(FCursor)];
    std::memcpy(buffer, Row(id), FRowSize);
    // The row id travels with the buffer; InternalPost and GetRecNoUnfiltered use it to find the
    // record again, wherever the cursor is by then.
    SetBookmarkData(buffer, id);
    return grOK;
}

// Rebuilds the table in one pass over FOrder when it is stale, then answers by lookup. Freed ids
// keep the UINT32_MAX mark and give -1. With FOrder 2, 0 and row 1 freed, the table reads 1,
// UINT32_MAX, 0.
Int64 TMemoryDataSet::PositionOf(std::uint32_t id) const {
    if (!FPositionsValid) {
        FPositions.assign(FRowCount, UINT32_MAX);
        for (std::size_t i = 0; i < FOrder.size(); ++i) FPositions[FOrder[i]] = static_cast<std::uint32_t>(i);
        FPositionsValid = true;
    }
    if (id >= FPositions.size() || FPositions[id] == UINT32_MAX) return -1;
    return FPositions[id];
}

void TMemoryDataSet::InternalGotoBookmark(Int64 bookmark) {
    auto id = static_cast<std::uint32_t>(bookmark);
    // Appends keep the order equal to the row ids: no position table needed then.
    if (id < FOrder.size() && FOrder[id] == id) {
        FCursor = id;
        return;
    }
    Int64 pos = PositionOf(id);
    if (pos < 0) Error(dbconsts::SInvalidBookmark);
    FCursor = pos;
}

bool TMemoryDataSet::BookmarkValid(const TBookmark& b) const {
    // FRowCount includes freed rows, so passing this range check does not prove that the record
    // exists; the order has to be consulted as well.
    if (!b || *b < 0 || *b >= FRowCount) return false;
    auto id = static_cast<std::uint32_t>(*b);
    if (id < FOrder.size() && FOrder[id] == id) return true;
    return PositionOf(id) >= 0;
}

int TMemoryDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    if (!a || !b) return TDataSet::CompareBookmarks(a, b);
    Int64 pa = PositionOf(static_cast<std::uint32_t>(*a)), pb = PositionOf(static_cast<std::uint32_t>(*b));
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

Integer TMemoryDataSet::GetRecNoUnfiltered() const {
    // The number of the record the fields read; the cursor runs ahead to fill the window.
    const std::uint8_t* active = ActiveBuffer();
    if (!active || GetBookmarkFlag(active) != bfCurrent) return -1;
    auto id = static_cast<std::uint32_t>(GetBookmarkData(active));
    // Record numbers count from 1, so position 0 is reported as 1.
    if (id < FOrder.size() && FOrder[id] == id) return static_cast<Integer>(id + 1);
    Int64 pos = PositionOf(id);
    return pos < 0 ? -1 : static_cast<Integer>(pos + 1);
}

void TMemoryDataSet::InternalInsert() {
    // The base placed the cursor on the record the new one goes before (or past the end).
    FInsertPosition = std::clamp<Int64>(FCursor, 0, static_cast<Int64>(FOrder.size()));
}

// Gives the blob slots of a freshly copied row their references. These come from oldRow, not from
// the edit buffer, and a null oldRow means a new record without blobs. The caller must therefore
// save the old row before overwriting it.
void TMemoryDataSet::StoreBlobs(std::uint8_t* row, const std::uint8_t* oldRow) {
    for (TField* f : Fields()) {
        if (!f->IsBlob() || f->SlotIndex() < 0) continue;
        const TFieldSlot& slot = Layout().Slot(f->SlotIndex());
        std::int64_t ref = oldRow ? record::Get<std::int64_t>(oldRow, slot) : 0;
        const std::string* edited = EditedBlob(f);
        // A blob that was not edited keeps its old reference, or 0 in a new record, and its text
        // is not copied.
        if (!edited) {
            record::Put<std::int64_t>(row, slot, ref);
            continue;
        }
        // An edited blob that already has an entry is overwritten in place. Otherwise it takes a
        // freed entry or a new one: with only the placeholder present, size() is 1 and the new
        // reference is 1.
        if (ref <= 0) {
            if (!FFreeBlobs.empty()) {
                ref = static_cast<std::int64_t>(FFreeBlobs.back());
                FFreeBlobs.pop_back();
            } else {
                ref = static_cast<std::int64_t>(FBlobs.size());
                FBlobs.emplace_back();
            }
        }
        FBlobs[static_cast<std::size_t>(ref)] = *edited;
        record::Put<std::int64_t>(row, slot, ref);
        // Empty text makes the field null, but the reference stays in the row, so a later edit or
        // FreeRow can still use the entry.
        record::SetNull(row, slot, edited->empty());
    }
}

std::string TMemoryDataSet::ReadBlob(const TField* field, const std::uint8_t* buffer) const {
    auto ref = record::Get<std::int64_t>(buffer, Layout().Slot(field->SlotIndex()));
    if (ref <= 0 || static_cast<std::size_t>(ref) >= FBlobs.size()) return {};
    return FBlobs[static_cast<std::size_t>(ref)];
}

void TMemoryDataSet::InternalPost() {
    std::uint8_t* buffer = EditBuffer();
    // The counter is handled in two passes: null fields are filled first, then FNextAutoInc is
    // raised past the values present. With the counter at 5, a null field gets 5 and the next is
    // 6; a supplied 9 makes the next 10.
    if (State() == dsInsert) {
        for (TField* f : Fields())
            if (f->DataType() == ftAutoInc && f->IsNull()) {
                record::Put<std::int32_t>(buffer, Layout().Slot(f->SlotIndex()), static_cast<std::int32_t>(FNextAutoInc));
                record::SetNull(buffer, Layout().Slot(f->SlotIndex()), false);
            }
        for (TField* f : Fields())
            if (f->DataType() == ftAutoInc && !f->IsNull()) FNextAutoInc = std::max<Int64>(FNextAutoInc, f->AsInteger() + 1);
        std::uint32_t id = AllocateRow();
        std::uint8_t* row = Row(id);
        std::memcpy(row, buffer, FRowSize);
        StoreBlobs(row, nullptr);
        // Must run before the id goes into FOrder, because the binary search expects the list
        // without the new row.
        std::size_t pos = FSortKeys.empty() ? static_cast<std::size_t>(FInsertPosition) : SortedPosition(row);
        FOrder.insert(FOrder.begin() + static_cast<std::ptrdiff_t>(pos), id);
        // Appending a row whose id equals its position moves no other record, so a valid table
        // just gains one entry instead of being rebuilt. Example: id 3 at position 3 makes the
        // size 4, and both tests hold. A reused id 1 put at the end of that list fails the second
        // test.
        if (!(pos + 1 == FOrder.size() && id + 1 == FOrder.size())) OrderChanged();
        else if (FPositionsValid) FPositions.resize(FRowCount, UINT32_MAX), FPositions[id] = static_cast<std::uint32_t>(pos);
        FCursor = static_cast<Int64>(pos);
        SetBookmarkData(buffer, id);
    } else {
        auto id = static_cast<std::uint32_t>(GetBookmarkData(buffer));
        std::uint8_t* row = Row(id);
        // The copy serves twice: StoreBlobs takes the old references from it, and CompareRows
        // tells from it whether the sort key changed.
        std::vector<std::uint8_t> old(row, row + FRowSize);
        std::memcpy(row, buffer, FRowSize);
        StoreBlobs(row, old.data());
        if (!FSortKeys.empty() && CompareRows(old.data(), row) != 0) {
            // The key changed: move the record to its place in the order.
            Int64 from = PositionOf(id);
            // The id is taken out before the search, since at its old place its changed key could
            // break the sorted order that SortedPosition relies on.
            FOrder.erase(FOrder.begin() + from);
            std::size_t pos = SortedPosition(row);
            FOrder.insert(FOrder.begin() + static_cast<std::ptrdiff_t>(pos), id);
            OrderChanged();
            FCursor = static_cast<Int64>(pos);
        }
    }
}

// FCursor must stand on a record. With order 0, 1, 2 and the cursor at 1, the order becomes 0, 2
// and the cursor points at id 2. Later positions shift down by one, hence OrderChanged.
void TMemoryDataSet::InternalDelete() {
    auto id = FOrder[static_cast<std::size_t>(FCursor)];
    FOrder.erase(FOrder.begin() + FCursor);
    FreeRow(id);
    OrderChanged();
    // The cursor now stands on the record after the deleted one.
}

// ---- ordering ----

void TMemoryDataSet::SetIndexFieldNames(const std::string& names) {
    if (names == FIndexFieldNames && FIndexName.empty()) return;
    FIndexFieldNames = names;
    FIndexName.clear();
    if (Active()) {
        CheckBrowseMode();
        Sort();
        First();
    }
}

void TMemoryDataSet::SetIndexName(const std::string& name) {
    if (name == FIndexName && FIndexFieldNames.empty()) return;
    // Checked before anything is assigned, so an unknown name leaves the present index in force.
    if (!name.empty() && IndexDefs().IndexOf(name) < 0) Error(Format(dbconsts::SIndexNotFound, {name}));
    FIndexName = name;
    FIndexFieldNames.clear();
    if (Active()) {
        CheckBrowseMode();
        Sort();
        First();
    }
}

// Turns the index fields into slots with flags, so comparing rows needs no field lookups.
// FIndexName takes precedence over FIndexFieldNames.
void TMemoryDataSet::BuildSortKeys() {
    FSortKeys.clear();
    std::string names = FIndexFieldNames;
    std::vector<std::string> desc, caseIns;
    bool allDesc = false, allCaseIns = false;
    if (!FIndexName.empty()) {
        TIndexDef* def = IndexDefs().Find(FIndexName);
        names = def->Fields();
        desc = SplitFieldNames(def->DescFields());
        caseIns = SplitFieldNames(def->CaseInsFields());
        // The option covers all fields of the index only when no fields are listed. For fields A;B
        // with B in DescFields, A ascends and B descends even if ixDescending is set.
        allDesc = def->Options().Contains(ixDescending) && desc.empty();
        allCaseIns = def->Options().Contains(ixCaseInsensitive) && caseIns.empty();
    }
    auto listed = [](const std::vector<std::string>& list, const std::string& n) {
        return std::any_of(list.begin(), list.end(), [&](const std::string& x) { return SameText(x, n); });
    };
    for (const std::string& n : SplitFieldNames(names)) {
        TField* f = FieldByName(n);
        if (f->IsBlob()) Error("Field '" + f->FieldName() + "' cannot be used in an index");
        FSortKeys.push_back({Layout().Slot(f->SlotIndex()), allDesc || listed(desc, n), allCaseIns || listed(caseIns, n)});
    }
}

namespace {
// Nulls equal each other and sort before values. Values are read with the type their slot stores,
// and types not listed here that are not strings compare as raw bytes.
int CompareSlot(const std::uint8_t* a, const std::uint8_t* b, const TFieldSlot& s, bool caseInsensitive) {
    bool na = record::IsNull(a, s), nb = record::IsNull(b, s);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (s.DataType) {
    case ftSmallint: return cmp(record::Get<std::int16_t>(a, s), record::Get<std::int16_t>(b, s));
    case ftWord: return cmp(record::Get<std::uint16_t>(a, s), record::Get<std::uint16_t>(b, s));
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: return cmp(record::Get<std::int32_t>(a, s), record::Get<std::int32_t>(b, s));
    case ftLargeint:
    case ftBCD: return cmp(record::Get<std::int64_t>(a, s), record::Get<std::int64_t>(b, s));
    case ftBoolean: return cmp(record::Get<std::uint8_t>(a, s), record::Get<std::uint8_t>(b, s));
    case ftFloat:
    case ftCurrency:
    case ftDateTime: return cmp(record::Get<double>(a, s), record::Get<double>(b, s));
    default:
        if (IsStringType(s.DataType)) {
            int r = caseInsensitive ? CompareText(record::Text(a, s), record::Text(b, s))
                                    : std::strcmp(record::Text(a, s), record::Text(b, s));
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        return std::memcmp(a + s.Offset, b + s.Offset, static_cast<std::size_t>(s.DataSize));
    }
}
} // namespace

int TMemoryDataSet::CompareRows(const std::uint8_t* a, const std::uint8_t* b) const {
    for (const SortKey& k : FSortKeys) {
        int r = CompareSlot(a, b, k.Slot, k.CaseInsensitive);
        // The sign is turned for nulls too, so they come last under a descending key.
        if (r != 0) return k.Descending ? -r : r;
    }
    return 0;
}

// Binary search, valid only while FOrder is sorted by FSortKeys. For keys 1, 3, 3, 5 a new 3 gets
// position 3.
std::size_t TMemoryDataSet::SortedPosition(const std::uint8_t* row) const {
    // After equal keys, so records with the same key keep their insertion order.
    auto it = std::upper_bound(FOrder.begin(), FOrder.end(), row, [this](const std::uint8_t* r, std::uint32_t id) {
        return CompareRows(r, Row(id)) < 0;
    });
    return static_cast<std::size_t>(it - FOrder.begin());
}

void TMemoryDataSet::Sort() {
    BuildSortKeys();
    if (FSortKeys.empty()) {
        // Insertion order is row order for rows that were never reused.
        std::sort(FOrder.begin(), FOrder.end());
    } else {
        // Works from the order in force, so rows with equal keys keep the sequence they had under
        // the previous index.
        std::stable_sort(FOrder.begin(), FOrder.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return CompareRows(Row(a), Row(b)) < 0; });
    }
    OrderChanged();
}

} // namespace vcl
