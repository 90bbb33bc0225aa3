// TTable over a table of a SQL database: the table's side of db/sql/servercursor.h.

#include <algorithm>
#include <cstring>

#include "db/core/dbconsts.h"
#include "db/sql/sqlconsts.h"
#include "db/sql/sqlrecord.h"
#include "db/tables/detail/serverlink.h"
#include "db/tables/session.h"
#include "db/tables/table.h"
#include "db/tables/tableconsts.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {
bool IsServerDriver(const std::string& driver) { return driver == "SQLITE" || driver == "POSTGRESQL"; }
// An empty name and "<primary>" in any case both ask for the primary key.
bool IsPrimaryName(const std::string& name) { return name.empty() || SameText(name, "<primary>"); }

std::vector<TServerOrderColumn> IndexOrder(const TServerIndex& ix) {
    std::vector<TServerOrderColumn> columns;
    for (size_t i = 0; i < ix.Columns.size(); ++i) columns.push_back({ix.Columns[i], ix.Descending[i], ix.NullsFirst[i]});
    return columns;
}
} // namespace

// ---- the link ----

TTable::TServerLink::TServerLink(TTable& table, TDatabase* database, TServerTableInfo info)
    : FTable(table), FDatabase(database), FCursor(database->Connection(), std::move(info)) {
    // Comes last, once the cursor exists. If building the link throws, its destructor does not run
    // and OpenServer closes the database; once built, the link has that duty.
    FDatabase->AddClient(this);
}

TTable::TServerLink::~TServerLink() {
    // Set by DatabaseClosing: the database is already going down by itself, so it is neither told
    // to drop this client nor closed again.
    if (FDetached) return;
    FDatabase->RemoveClient(this);
    vcl::CloseDatabase(FDatabase);
}

void TTable::TServerLink::DatabaseClosing() {
    // Must precede Close, since that destroys this object and the destructor reads the flag. For
    // the same reason the table is reached through a local reference afterwards, not through the
    // member.
    FDetached = true;
    TTable& table = FTable;
    // Closing the table frees this link.
    try {
        table.Close();
    } catch (...) {
        if (table.FServer) table.InternalClose();
        throw;
    }
    if (table.FServer) table.InternalClose();
}

// Moves a cursor row into a dataset record column by column, as the two have layouts of their own.
// Slots[c] is column c's place in the record; ftUnknown marks a column that no field shows.
void TTable::TServerLink::ToRecord(const std::uint8_t* row, std::uint8_t* record) const {
    const TRecordLayout& rows = FCursor.RowLayout();
    for (size_t c = 0; c < Slots.size(); ++c) {
        const TFieldSlot& s = Slots[c];
        if (s.DataType == ftUnknown) continue;
        const TFieldSlot& r = rows.Slot(static_cast<int>(c));
        bool null = record::IsNull(row, r);
        // Written for null and non-null alike, since the buffer may still carry a previous
        // record's flags. A null leaves the old data bytes behind, so the flag has to be checked
        // before the data is used.
        record::SetNull(record, s, null);
        // The row's size serves for both sides; MapServerSlots refuses fields whose sizes differ,
        // which keeps the copy inside the slot.
        if (!null) std::memcpy(record + s.Offset, row + r.Offset, static_cast<size_t>(r.DataSize));
    }
}

// The reverse of ToRecord. Columns without a field are not touched, so ServerPost fills the row
// with nulls or the current values beforehand.
void TTable::TServerLink::FromRecord(const std::uint8_t* record, std::uint8_t* row) const {
    const TRecordLayout& rows = FCursor.RowLayout();
    for (size_t c = 0; c < Slots.size(); ++c) {
        const TFieldSlot& s = Slots[c];
        if (s.DataType == ftUnknown) continue;
        const TFieldSlot& r = rows.Slot(static_cast<int>(c));
        bool null = record::IsNull(record, s);
        record::SetNull(row, r, null);
        if (!null) std::memcpy(row + r.Offset, record + s.Offset, static_cast<size_t>(r.DataSize));
    }
}

// ---- opening ----

bool TTable::IsServerDatabase() const {
    const std::string& name = DatabaseName();
    if (Trim(name).empty()) return false;
    if (FindDatabase(name)) return IsServerDriver(DatabaseDriverName(name));
    // The session's folder aliases come before the SQL aliases, as in its database list.
    if (name.find('/') == std::string::npos && Session().IsAlias(name)) return false;
    return IsServerDriver(DatabaseDriverName(name));
}

void TTable::OpenServer() {
    if (Trim(FTableName).empty()) Error(tableconsts::SNoTableName);
    TDatabase* db = vcl::OpenDatabase(DatabaseName());
    try {
        TServerTableInfo info = ReadServerTable(db->Connection(), FTableName);
        // From here on the link closes the database. That is why a failure in the next block calls
        // InternalClose, while one in this block closes db directly.
        FServer = std::make_unique<TServerLink>(*this, db, std::move(info));
    } catch (...) {
        vcl::CloseDatabase(db);
        throw;
    }
    try {
        FillServerDefs(FServer->Cursor().Info());
        FieldDefs().SetUpdated(true);
        // Slots have to be worked out anew for this table. SelectServerOrder also sees the flag
        // and leaves the key buffers alone.
        FSlotsReady = false;
        SelectServerOrder();
    } catch (...) {
        InternalClose();
        throw;
    }
}

// Fills the definitions without opening the table: the connection is held just long enough to read
// the description and is given back on failure too.
void TTable::DescribeServer() {
    if (Trim(FTableName).empty()) Error(tableconsts::SNoTableName);
    TDatabase* db = vcl::OpenDatabase(DatabaseName());
    try {
        FillServerDefs(ReadServerTable(db->Connection(), FTableName));
    } catch (...) {
        vcl::CloseDatabase(db);
        throw;
    }
    vcl::CloseDatabase(db);
}

void TTable::FillServerDefs(const TServerTableInfo& info) {
    FieldDefs().BeginUpdate();
    try {
        FieldDefs().Clear();
        for (const TServerColumn& c : info.Columns) {
            TFieldDef* def = FieldDefs().Add(c.Name, c.DataType, IsBlobType(c.DataType) ? 0 : c.Size, c.Required);
            def->SetPrecision(c.Precision);
            if (c.ReadOnly) {
                TFieldAttributes attributes = def->Attributes();
                attributes.Include(faReadonly);
                def->SetAttributes(attributes);
            }
        }
    } catch (...) {
        FieldDefs().EndUpdate();
        throw;
    }
    FieldDefs().EndUpdate();
    IndexDefs().BeginUpdate();
    IndexDefs().Clear();
    for (const TServerIndex& ix : info.Indexes) {
        std::string fields, descending;
        for (size_t i = 0; i < ix.Columns.size(); ++i) {
            // ix.Columns holds positions in info.Columns. For an index on Name ascending and Day
            // descending, fields becomes "Name;Day" and descending becomes "Day".
            const std::string& name = info.Columns[static_cast<size_t>(ix.Columns[i])].Name;
            fields += (i ? ";" : "") + name;
            if (ix.Descending[i]) descending += (descending.empty() ? "" : ";") + name;
        }
        TIndexOptions options;
        if (ix.Primary) options.Include(ixPrimary);
        if (ix.Unique) options.Include(ixUnique);
        // A wholly descending index is told by ixDescending alone; the list of descending fields
        // is set only for a mixed one.
        bool allDescending = std::all_of(ix.Descending.begin(), ix.Descending.end(), [](bool d) { return d; });
        if (allDescending) options.Include(ixDescending);
        TIndexDef* def = IndexDefs().Add(ix.Name, fields, options);
        if (!allDescending && !descending.empty()) def->SetDescFields(descending);
    }
    IndexDefs().EndUpdate();
    IndexDefs().SetUpdated(true);
}

// Links each server column to the record slot of the field that shows it, for ToRecord and
// FromRecord. Starting from blank slots drops the mapping of an earlier layout.
void TTable::MapServerSlots() {
    const TServerCursor& cursor = FServer->Cursor();
    const TServerTableInfo& info = cursor.Info();
    FServer->Slots.assign(info.Columns.size(), TFieldSlot());
    for (TField* f : Fields()) {
        if (f->FieldKind() != fkData || f->SlotIndex() < 0) continue;
        // FieldNo counts from 1, so field 1 is column 0. A FieldNo of 0 wraps to a huge index,
        // which the next test throws out.
        auto index = static_cast<std::size_t>(f->FieldNo() - 1);
        if (index >= info.Columns.size()) continue;
        TFieldSlot slot = Layout().Slot(f->SlotIndex());
        const TFieldSlot& row = cursor.RowLayout().Slot(static_cast<int>(index));
        if (slot.DataSize != row.DataSize)
            Error(Format(tableconsts::SFieldTypeMismatch, {f->FieldName(), TypeInfo<TFieldType>()->EnumName(slot.DataType),
                                                            TypeInfo<TFieldType>()->EnumName(row.DataType), FTableName}));
        slot.DataType = row.DataType;
        FServer->Slots[index] = slot;
    }
}

// ---- order, keys and ranges ----

void TTable::SelectServerOrder() {
    const TServerTableInfo& info = FServer->Cursor().Info();
    std::vector<TServerOrderColumn> columns;
    auto byName = [&](const std::string& name) -> const TServerIndex* {
        for (const TServerIndex& ix : info.Indexes)
            if (SameText(ix.Name, name) || (ix.Primary && IsPrimaryName(name))) return &ix;
        return nullptr;
    };
    if (!FIndexFieldNames.empty()) {
        // An index found with false wins; true is tried only after that. If neither lookup leads
        // to a server index, the order is built from the named fields.
        TIndexDef* def = IndexDefs().GetIndexForFields(FIndexFieldNames, false);
        if (!def) def = IndexDefs().GetIndexForFields(FIndexFieldNames, true);
        if (const TServerIndex* ix = def ? byName(def->Name()) : nullptr) {
            columns = IndexOrder(*ix);
        } else {
            // The server orders by any fields, index or not.
            for (const std::string& name : SplitFieldNames(FIndexFieldNames)) {
                int c = info.ColumnIndex(name);
                if (c < 0 || IsBlobType(info.Columns[static_cast<size_t>(c)].DataType))
                    Error(Format(tableconsts::SNoIndexForFields, {FIndexFieldNames}));
                columns.push_back(FServer->Cursor().DefaultOrder(c));
            }
        }
    } else if (IsPrimaryName(FIndexName)) {
        // An empty FIndexName uses the primary key only if FDefaultIndex is set, while "<primary>"
        // asks for it outright. Otherwise columns stays empty.
        if (const TServerIndex* pk = info.PrimaryKey(); pk && (FDefaultIndex || !FIndexName.empty())) columns = IndexOrder(*pk);
    } else {
        const TServerIndex* ix = byName(FIndexName);
        if (!ix) Error(Format(tableconsts::SIndexNotFound, {FIndexName}));
        columns = IndexOrder(*ix);
    }
    FServer->Cursor().SetOrder(std::move(columns));
    // Range bounds are values for the old order's columns, so they cannot outlive it.
    FRange = TRange();
    FRanged = false;
    if (FSlotsReady) {
        ClearKeyBuffer(FKeys[kiCurRangeStart]);
        ClearKeyBuffer(FKeys[kiCurRangeEnd]);
        OrderChanged();
    }
}

// Gives the values of the leading index fields that KeyFields counts as filled, in index order:
// with 2 filled of 3, the result has 2 entries.
std::vector<TSqlBindValue> TTable::ServerKey(const TKeyBuffer& key) const {
    std::vector<TSqlBindValue> values;
    int count = KeyFields(key);
    for (int i = 0; i < count; ++i) {
        TField* f = FIndexFields[static_cast<std::size_t>(i)];
        if (!f) {
            // An order column with no field takes a default value, so that later values still line
            // up with their columns.
            values.emplace_back();
            continue;
        }
        values.push_back(sqlrecord::BindValue(key.Data.data(), Layout().Slot(f->SlotIndex())));
    }
    return values;
}

// The cursor does the searching; its locator then serves as a bookmark that brings the dataset to
// the same row. On a miss no bookmark is followed and the caller gets false.
bool TTable::ServerSeek(const TKeyBuffer& key, TServerSeek mode) {
    CursorPosChanged();
    if (!FServer->Cursor().Seek(ServerKey(key), mode)) return false;
    GotoBookmark(TBookmark(FServer->Cursor().Locator()));
    return true;
}

// An end without key values is left open: in ascending order, a start of 10 and no end gives the
// rows from 10 on, or those after 10 when Exclusive is set. With both ends empty, no range
// remains.
void TTable::BuildServerRange() {
    std::optional<TServerCursor::TBound> start, end;
    const TKeyBuffer& s = FKeys[kiCurRangeStart];
    const TKeyBuffer& e = FKeys[kiCurRangeEnd];
    if (KeyFields(s) > 0) start = TServerCursor::TBound{ServerKey(s), s.Exclusive};
    if (KeyFields(e) > 0) end = TServerCursor::TBound{ServerKey(e), e.Exclusive};
    FRanged = start || end;
    FServer->Cursor().SetRange(std::move(start), std::move(end));
}

// ---- records ----

TGetResult TTable::GetServerRecord(std::uint8_t* buffer, TGetMode mode) {
    EnsureSlots();
    TServerCursor& cursor = FServer->Cursor();
    const std::uint8_t* row = nullptr;
    switch (mode) {
    case gmNext:
        if (!(row = cursor.Next())) return grEOF;
        break;
    case gmPrior:
        if (!(row = cursor.Prior())) return grBOF;
        break;
    case gmCurrent:
        if (!(row = cursor.Current())) return cursor.AfterLast() ? grEOF : grBOF;
        break;
    }
    FServer->ToRecord(row, buffer);
    // The locator travels with the record; edit, post and delete compare it with the cursor's to
    // make sure both mean the same row.
    SetBookmarkData(buffer, cursor.Locator());
    return grOK;
}

void TTable::ServerEdit() {
    EnsureSlots();
    auto* buffer = const_cast<std::uint8_t*>(ActiveBuffer());
    TServerCursor& cursor = FServer->Cursor();
    // Edit what the server holds now, not what was read when the row scrolled in.
    if (cursor.Locator() != GetBookmarkData(buffer) || !cursor.Reread())
        Error(Format(sqlconsts::SRowGone, {cursor.Info().DisplayName}));
    FServer->ToRecord(cursor.Current(), buffer);
    SetBookmarkData(buffer, cursor.Locator());
    CalculateFields(buffer);
}

void TTable::ServerPost() {
    EnsureSlots();
    std::uint8_t* buffer = EditBuffer();
    TServerCursor& cursor = FServer->Cursor();
    const auto& columns = cursor.Info().Columns;
    std::vector<const std::string*> blobs(columns.size(), nullptr);
    for (TField* f : Fields()) {
        auto index = static_cast<std::size_t>(f->FieldNo() - 1);
        if (f->IsBlob() && f->FieldKind() == fkData && index < blobs.size()) blobs[index] = EditedBlob(f);
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(cursor.RowLayout().RecordSize()), 0);
    if (State() == dsInsert) {
        // Every column starts as null, and FromRecord then fills those that have a field, so a
        // column no field shows goes to Insert as null.
        for (int c = 0; c < cursor.RowLayout().Count(); ++c) record::SetNull(row.data(), cursor.RowLayout().Slot(c), true);
        FServer->FromRecord(buffer, row.data());
        cursor.Insert(row.data(), blobs);
    } else {
        if (cursor.Locator() != GetBookmarkData(buffer) || !cursor.Current())
            Error(Format(sqlconsts::SRowGone, {cursor.Info().DisplayName}));
        // Starting from the current row keeps the values of columns that no field shows.
        std::memcpy(row.data(), cursor.Current(), row.size());
        FServer->FromRecord(buffer, row.data());
        std::vector<bool> changed(columns.size(), false);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (FServer->Slots[c].DataType == ftUnknown) continue;
            const TFieldSlot& slot = cursor.RowLayout().Slot(static_cast<int>(c));
            // A plain column counts as changed by comparison, not by having been assigned: Qty
            // going from 5 to 7 is marked, 5 set to 5 again is not. A blob counts once EditedBlob
            // has given content for it.
            changed[c] = IsBlobType(slot.DataType) ? blobs[c] != nullptr
                                                    : !sqlrecord::SameValue(cursor.Current(), row.data(), slot);
        }
        cursor.Update(row.data(), changed, blobs);
    }
    // An inserted row has a locator only after the write, and the record needs it to be found
    // again.
    SetBookmarkData(buffer, cursor.Locator());
}

void TTable::ServerDelete() {
    if (!CanModify()) Error(ReadOnlyMessage());
    TServerCursor& cursor = FServer->Cursor();
    // Delete acts on the cursor's row, so that must be the row the dataset shows as active.
    if (cursor.Locator() != GetBookmarkData(ActiveBuffer()))
        Error(Format(sqlconsts::SRowGone, {cursor.Info().DisplayName}));
    cursor.Delete();
}

std::string TTable::ReadServerBlob(const TField* field, const std::uint8_t* buffer) const {
    // A record whose flag is not bfCurrent, such as one being inserted, or a field without a
    // column number gives an empty blob without asking the server.
    if (field->FieldNo() < 1 || GetBookmarkFlag(buffer) != bfCurrent) return {};
    return FServer->Cursor().ReadBlob(GetBookmarkData(buffer), field->FieldNo() - 1);
}

void TTable::ServerStructureError(const char* operation) const {
    Error(Format(tableconsts::SServerStructure, {std::string(operation), FTableName, DatabaseName()}));
}

} // namespace vcl
