// TTable: the order of the records, search keys and ranges.

#include <algorithm>

#include "db/core/dbconsts.h"
#include "db/tables/detail/dbiobjects.h"
#include "db/tables/detail/fieldmap.h"
#include "db/tables/detail/serverlink.h"
#include "db/tables/table.h"
#include "db/tables/tableconsts.h"
#include "db/xbase/xbexpr.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {
// Paradox names its primary index with an empty string, so "" and "<primary>" (in any letter case)
// must lead to the same index.
bool IsPrimaryName(const std::string& name) { return name.empty() || SameText(name, "<primary>"); }
} // namespace

// ---- order ----

std::optional<std::string> TTable::OrderIndexName() const {
    std::vector<TEngineIndexDesc> indexes = FHandle->Table->Indexes();
    // Field names win over IndexName. The match compares definition names but returns the engine's
    // own name, since OpenIndex looks the index up by that.
    if (!FIndexFieldNames.empty()) {
        TIndexDef* def = IndexDefs().GetIndexForFields(FIndexFieldNames, false);
        if (!def) def = IndexDefs().GetIndexForFields(FIndexFieldNames, true);
        if (!def) Error(Format(tableconsts::SNoIndexForFields, {FIndexFieldNames}));
        for (const TEngineIndexDesc& ix : indexes)
            if (SameText(dbi::IndexDefName(ix, FHandle->Location.Driver), def->Name())) return ix.Name;
    }
    // With DefaultIndex off, "" falls through to the natural order below, while an explicit
    // "<primary>" still selects the primary index.
    bool primary = IsPrimaryName(FIndexName) && FHandle->Location.Driver == szPARADOX;
    if (primary && (FDefaultIndex || !FIndexName.empty())) {
        for (const TEngineIndexDesc& ix : indexes)
            if (ix.Primary) return ix.Name;
        // An unkeyed table has no primary index: natural order.
        return std::nullopt;
    }
    if (FIndexName.empty()) return std::nullopt;
    // A Paradox primary index is passed over here, so asking for it by its engine name ends in
    // SIndexNotFound.
    for (const TEngineIndexDesc& ix : indexes)
        if (SameText(ix.Name, FIndexName) && !(ix.Primary && FHandle->Location.Driver == szPARADOX)) return ix.Name;
    Error(Format(tableconsts::SIndexNotFound, {FIndexName}));
}

// Resolves the name before touching the cursor, so an unknown index raises while the old cursor is
// still whole. An applied range goes with the old order, because its keys were built for that
// order's fields.
void TTable::SelectOrder() {
    if (FServer) {
        SelectServerOrder();
        return;
    }
    std::optional<std::string> name = OrderIndexName();
    // FIndexCursor only points into the object FCursor owns, so it is cleared before that object
    // is destroyed.
    FIndexCursor = nullptr;
    FCursor.reset();
    DropRange();
    if (name) {
        auto c = FHandle->Table->OpenIndex(*name);
        FIndexCursor = c.get();
        FCursor = std::move(c);
    } else {
        FCursor = FHandle->Table->OpenCursor();
    }
    FAtEnd = false;
    FSeqNo = 0;
    // Before the slots are ready the index fields can't be resolved, so this step is skipped then.
    if (FSlotsReady) OrderChanged();
}

// Rebuilds FIndexFields in key order. A name without a matching field keeps its place as a null
// entry, so that position i still means key field i; AssignKey and KeyFields test for it.
void TTable::OrderChanged() {
    FIndexFields.clear();
    if (FServer) {
        const TServerTableInfo& info = FServer->Cursor().Info();
        for (const TServerOrderColumn& c : FServer->Cursor().KeyColumns())
            FIndexFields.push_back(FindField(info.Columns[static_cast<std::size_t>(c.Column)].Name));
        return;
    }
    if (!FIndexCursor) return;
    const TEngineIndexDesc& ix = FIndexCursor->Index();
    std::vector<std::string> names;
    if (!ix.IsExpression) {
        names = SplitFieldNames(ix.Fields);
    } else {
        // The fields an expression key reads are the ones its search values go to.
        std::vector<TFieldSlot> slots;
        // Slots come one per engine field in the same order, which lets the loop below pair slot i
        // with engine field i.
        LayoutEngineRecord(EngineFields(), slots);
        std::vector<TXBaseField> fields;
        for (std::size_t i = 0; i < slots.size(); ++i) fields.push_back({EngineFields()[i].Name, slots[i], EngineFields()[i].Width});
        try {
            TXBaseExpression e(ix.Expression, fields, {}, "Index");
            for (int used : e.FieldsUsed()) names.push_back(fields[static_cast<std::size_t>(used)].Name);
        } catch (const EDatabaseError&) {
            // An expression that can't be parsed still orders the records but has no index fields,
            // so AssignKey then refuses any value with STooManyKeyValues.
            names.clear();
        }
    }
    for (const std::string& n : names) FIndexFields.push_back(FindField(n));
}

void TTable::SetIndexName(const std::string& name) {
    if (name == FIndexName && FIndexFieldNames.empty()) return;
    if (!Active()) {
        FIndexName = name;
        FIndexFieldNames.clear();
        return;
    }
    CheckBrowseMode();
    std::string oldName = FIndexName, oldFields = FIndexFieldNames;
    // Taken before the order changes: the bookmark stands for the record, not its position, so it
    // can find the same record in the new order.
    TBookmark keep = GetBookmark();
    FIndexName = name;
    FIndexFieldNames.clear();
    try {
        SelectOrder();
    } catch (...) {
        // SelectOrder may have failed after releasing the old cursor, so restoring the names is
        // not enough: the old order is selected again and the buffers resynced before the error
        // goes on.
        FIndexName = oldName;
        FIndexFieldNames = oldFields;
        SelectOrder();
        Resync();
        throw;
    }
    if (keep && BookmarkValid(keep)) GotoBookmark(keep);
    else First();
}

void TTable::SetIndexFieldNames(const std::string& names) {
    if (names == FIndexFieldNames && (names.empty() || FIndexName.empty())) return;
    if (!Active()) {
        FIndexFieldNames = names;
        // Together with SetIndexName this keeps at most one of the two properties non-empty.
        if (!names.empty()) FIndexName.clear();
        return;
    }
    CheckBrowseMode();
    std::string oldName = FIndexName, oldFields = FIndexFieldNames;
    TBookmark keep = GetBookmark();
    FIndexFieldNames = names;
    if (!names.empty()) FIndexName.clear();
    try {
        SelectOrder();
    } catch (...) {
        FIndexName = oldName;
        FIndexFieldNames = oldFields;
        SelectOrder();
        Resync();
        throw;
    }
    if (keep && BookmarkValid(keep)) GotoBookmark(keep);
    else First();
}

void TTable::CheckIndex() const {
    CheckActive();
    if (FServer ? FServer->Cursor().KeyColumns().empty() : !FIndexCursor) Error(tableconsts::SNoIndex);
}

// ---- keys ----

void TTable::ClearKeyBuffer(TKeyBuffer& key) {
    // A key buffer has the layout of a record buffer, so fields can write to it. The null flags
    // must be set explicitly, because KeyFields takes a non-null field as one the caller has set.
    key.Data.assign(static_cast<std::size_t>(RecordBufferSize()), 0);
    for (int i = 0; i < Layout().Count(); ++i) record::SetNull(key.Data.data(), Layout().Slot(i), true);
    key.Exclusive = false;
    key.FieldCount = 0;
}

void TTable::BeginKeyEdit(TKeyIndex index, bool clear) {
    CheckBrowseMode();
    CheckIndex();
    EnsureSlots();
    // Saved before any clearing, so that EndKeyEdit can put the previous key back on cancel. There
    // is one save slot, for the one key being edited.
    FKeySave = FKeys[index];
    if (clear) ClearKeyBuffer(FKeys[index]);
    FKeyIndex = index;
    // Hands out a pointer into the key's storage, so clearing, which may reallocate it, has to
    // come first.
    SetKeyBuffer(FKeys[index].Data.data());
    SetState(dsSetKey);
    DataEvent(deDataSetChange, 0);
}

// A committed key needs no copying, as the fields wrote straight into it. The pointer is detached
// first because restoring the saved key can replace the storage.
void TTable::EndKeyEdit(bool commit) {
    SetKeyBuffer(nullptr);
    if (!commit) FKeys[FKeyIndex] = FKeySave;
}

void TTable::SetKey() { BeginKeyEdit(kiLookup, true); }
void TTable::EditKey() { BeginKeyEdit(kiLookup, false); }

bool TTable::KeyExclusive() const { return FKeys[FKeyIndex].Exclusive; }

void TTable::SetKeyExclusive(bool on) {
    if (State() != dsSetKey) Error(dbconsts::SNotEditing);
    FKeys[FKeyIndex].Exclusive = on;
}

int TTable::KeyFieldCount() const { return FKeys[FKeyIndex].FieldCount; }

void TTable::SetKeyFieldCount(int count) {
    if (State() != dsSetKey) Error(dbconsts::SNotEditing);
    FKeys[FKeyIndex].FieldCount = std::max(count, 0);
}

// Returns how many leading fields form the key. For index A;B;C with no count given, A alone set
// gives 1, and A and C set give 3 with B as null. With a count of 2 and only A set the result is
// 2. If nothing within the count is set, it is 0, meaning no key.
int TTable::KeyFields(const TKeyBuffer& key) const {
    int count = static_cast<int>(FIndexFields.size());
    if (key.FieldCount > 0) count = std::min(key.FieldCount, count);
    if (key.Data.empty()) return 0;
    // The last field set ends the key, unless a count was given: then nulls inside count too.
    for (int i = count; i > 0; --i) {
        TField* f = FIndexFields[static_cast<std::size_t>(i - 1)];
        if (f && !record::IsNull(key.Data.data(), Layout().Slot(f->SlotIndex())))
            return key.FieldCount > 0 ? count : i;
    }
    return 0;
}

TEngineKey TTable::MakeKey(const TKeyBuffer& key) const {
    int count = KeyFields(key);
    if (count == 0) return {};
    // The engine gets 0 for a key over all the fields and a number only for a partial one: of
    // three fields, 2 stays 2 but 3 becomes 0.
    if (count == static_cast<int>(FIndexFields.size())) count = 0;
    return FIndexCursor->MakeKey(key.Data.data(), FEngineSlots, count, false);
}

// Writes through the fields into the key buffer, so it must run between BeginKeyEdit and the end
// of key editing.
void TTable::AssignKey(const std::vector<Variant>& values) {
    if (values.size() > FIndexFields.size())
        Error(Format(tableconsts::STooManyKeyValues,
                     {static_cast<Integer>(values.size()), static_cast<Integer>(FIndexFields.size())}));
    for (std::size_t i = 0; i < values.size(); ++i) {
        TField* f = FIndexFields[i];
        if (!f && FServer) {
            const TServerTableInfo& info = FServer->Cursor().Info();
            Error(Format(dbconsts::SFieldNotFound, {info.Columns[static_cast<std::size_t>(FServer->Cursor().KeyColumns()[i].Column)].Name}));
        }
        if (!f) Error(Format(dbconsts::SFieldNotFound, {FIndexCursor->Index().Fields}));
        if (values[i].IsNull()) f->Clear();
        else f->SetAsVariant(values[i]);
    }
    // Recording the count makes a trailing null part of the key: {5, Null} on A;B searches for A =
    // 5 with B null, while {5} searches on A alone.
    FKeys[FKeyIndex].FieldCount = static_cast<int>(values.size());
}

// Assumes a miss first: the position is unknown and the cursor counts as at the end until a record
// within the range is found. A hit outside the range is also a miss, but the index cursor stays
// there, which GotoNearest relies on.
bool TTable::SeekAndGo(const TEngineKey& key, TEngineSeekMode mode) {
    CursorPosChanged();
    FSeqNo = -1;
    FAtEnd = true;
    if (!FIndexCursor->Seek(key, mode)) return false;
    if (BeforeRange(*FIndexCursor) || AfterRange(*FIndexCursor)) return false;
    FAtEnd = false;
    // The cursor is on the record already: GotoBookmark need not look for it again.
    FCursorOnBookmark = true;
    try {
        GotoBookmark(TBookmark(FIndexCursor->RecNo()));
    } catch (...) {
        // The flag must be cleared on both paths; left on, a later GotoBookmark would trust a
        // position that no longer applies.
        FCursorOnBookmark = false;
        throw;
    }
    FCursorOnBookmark = false;
    return true;
}

bool TTable::GotoKey() {
    CheckBrowseMode();
    CheckIndex();
    if (FServer) return ServerSeek(FKeys[kiLookup], ssExact);
    return SeekAndGo(MakeKey(FKeys[kiLookup]), skExact);
}

void TTable::GotoNearest() {
    CheckBrowseMode();
    CheckIndex();
    const TKeyBuffer& key = FKeys[kiLookup];
    if (FServer) {
        if (!ServerSeek(key, key.Exclusive ? ssAfter : ssNearest)) Last();
        return;
    }
    if (SeekAndGo(MakeKey(key), key.Exclusive ? skAfter : skNearest)) return;
    // With keys 7, 12, 18, 30 and a range of 10 to 20, searching 5 lands on 7, before the range,
    // so First goes to 12. Searching 25 lands on 30, so Last goes to 18.
    if (FIndexCursor->RecNo() != 0 && BeforeRange(*FIndexCursor)) First();
    else Last();
}

bool TTable::FindKey(const std::vector<Variant>& keyValues) {
    SetKey();
    try {
        AssignKey(keyValues);
    } catch (...) {
        // Cancelling gives back the search key that was there before the call.
        Cancel();
        throw;
    }
    return GotoKey();
}

void TTable::FindNearest(const std::vector<Variant>& keyValues) {
    SetKey();
    try {
        AssignKey(keyValues);
    } catch (...) {
        Cancel();
        throw;
    }
    GotoNearest();
}

// ---- ranges ----

void TTable::SetRangeStart() { BeginKeyEdit(kiRangeStart, true); }
void TTable::SetRangeEnd() { BeginKeyEdit(kiRangeEnd, true); }
void TTable::EditRangeStart() { BeginKeyEdit(kiRangeStart, false); }
void TTable::EditRangeEnd() { BeginKeyEdit(kiRangeEnd, false); }

// Turns the applied key buffers into engine keys. A side with no field set stays open, so
// SetRange({5}, {}) has a start and no end.
void TTable::BuildRange() {
    FRange = TRange();
    if (FServer) {
        BuildServerRange();
        return;
    }
    const TKeyBuffer& start = FKeys[kiCurRangeStart];
    const TKeyBuffer& end = FKeys[kiCurRangeEnd];
    FRange.HasStart = KeyFields(start) > 0;
    FRange.HasEnd = KeyFields(end) > 0;
    if (FRange.HasStart) FRange.Start = MakeKey(start);
    if (FRange.HasEnd) FRange.End = MakeKey(end);
    FRange.StartExclusive = start.Exclusive;
    FRange.EndExclusive = end.Exclusive;
    FRanged = FRange.HasStart || FRange.HasEnd;
}

void TTable::DropRange() {
    FRange = TRange();
    FRanged = false;
    if (FServer) FServer->Cursor().SetRange(std::nullopt, std::nullopt);
    // Only the applied keys are cleared; those edited through SetRangeStart and SetRangeEnd
    // survive, so ApplyRange can use them again.
    if (FSlotsReady) {
        ClearKeyBuffer(FKeys[kiCurRangeStart]);
        ClearKeyBuffer(FKeys[kiCurRangeEnd]);
    }
}

void TTable::ApplyRange() {
    CheckBrowseMode();
    CheckIndex();
    // Copying keeps later edits of the range keys from affecting the applied range until the next
    // ApplyRange.
    FKeys[kiCurRangeStart] = FKeys[kiRangeStart];
    FKeys[kiCurRangeEnd] = FKeys[kiRangeEnd];
    BuildRange();
    First();
}

void TTable::CancelRange() {
    CheckBrowseMode();
    if (!FRanged) return;
    TBookmark keep = GetBookmark();
    DropRange();
    if (keep && BookmarkValid(keep)) GotoBookmark(keep);
    else First();
}

void TTable::SetRange(const std::vector<Variant>& startValues, const std::vector<Variant>& endValues) {
    SetRangeStart();
    try {
        AssignKey(startValues);
        // Starting the end key finishes editing the start key, so a bad end value cancels just the
        // end key. The applied range is untouched until ApplyRange.
        SetRangeEnd();
        AssignKey(endValues);
    } catch (...) {
        Cancel();
        throw;
    }
    ApplyRange();
}

} // namespace vcl
