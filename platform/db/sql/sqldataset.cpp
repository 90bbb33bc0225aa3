/*
 * Runs a statement through its descendant and serves the rows as a read-only dataset backed by a
 * growing row cache. Opening samples the first rows, settles a type for each column, makes the
 * field definitions and replays the sample into FRows; later rows go from the engine straight into
 * FRows when navigation asks for them. GetRecord then decodes cached rows into record buffers,
 * after Prime has mapped columns to slots. FCursor is a row number in the cache, with -1 before
 * the first row and the row count after the last. FResult is set only while the engine may still
 * have rows to give.
 */
#include "db/sql/sqldataset.h"

#include <cmath>
#include <cstring>

#include "db/core/dbconsts.h"
#include "db/sql/database.h"
#include "db/sql/sqlconsts.h"
#include "db/sql/sqlrecord.h"
#include "db/sql/sqlvalues.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {
// Decides how a column is cached. StoreValue must put, and DecodeRow must read, the same kind for
// a type, so a type moved to another group here has to move in both of them too. Dates, times and
// BCD values are cached as integers, date-times as doubles.
TRowStoreKind StoreKindOf(TFieldType t) {
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftBoolean:
    case ftBCD:
    case ftDate:
    case ftTime: return rkInteger;
    case ftFloat:
    case ftCurrency:
    case ftDateTime: return rkDouble;
    default: return rkBytes;
    }
}

// Copies text into a string slot, cut at a UTF-8 character boundary to the slot's size.
void PutTextCut(std::uint8_t* rec, const TFieldSlot& s, std::string_view text) {
    // With a Size of 4 and the five bytes of "abcé", n starts at 4, where text[4] is the second
    // byte of "é"; it steps back to 3, a character's first byte, and "abc" is stored.
    size_t n = std::min(text.size(), static_cast<size_t>(s.Size));
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(rec + s.Offset, text.data(), n);
    // Text that fills the slot puts this terminator at Offset + Size, so the slot needs one byte
    // more than its Size.
    rec[s.Offset + static_cast<std::int32_t>(n)] = 0;
}

} // namespace

// The rows read to settle the field types, replayed into the row store once fields exist.
class TSQLDataSet::TSampledRows : public TSqlValues {
public:
    // Owns copies of the text and bytes, because the views a result hands out are not kept past
    // the move to its next row.
    struct TValue {
        TSqlValueKind Kind = TSqlValueKind::Null;
        Int64 Int = 0;
        double Float = 0;
        std::string Text;
        std::string Bytes;
    };
    std::vector<std::vector<TValue>> Rows;
    // The row the accessors below answer for; LayOutRows steps it through Rows while storing.
    size_t Current = 0;

    const TValue& At(int column) const { return Rows[Current][static_cast<size_t>(column)]; }
    TSqlValueKind Kind(int column) const override { return At(column).Kind; }
    Int64 AsInt64(int column) const override { return At(column).Int; }
    double AsDouble(int column) const override { return At(column).Float; }
    std::string_view AsText(int column) const override { return At(column).Text; }
    std::string_view AsBytes(int column) const override { return At(column).Bytes; }
};

TSQLDataSet::TSQLDataSet(TComponent* owner) : TDataSet(owner) {}

TSQLDataSet::~TSQLDataSet() {
    // Descendants close (and release their statement) in their own destructor.
    ReleaseDatabase();
}

// Giving the same name again is accepted even while open; a different one needs a closed dataset.
void TSQLDataSet::SetDatabaseName(const std::string& name) {
    if (name == FDatabaseName) return;
    CheckInactive();
    FDatabaseName = name;
}

// ---- the database ----

TDatabase* TSQLDataSet::AcquireDatabase() {
    // Repeated calls reuse the first connection, so one OpenDatabase and one AddClient are matched
    // by the single RemoveClient and CloseDatabase in ReleaseDatabase.
    if (!FDatabase) {
        TDatabase* db = OpenDatabase(FDatabaseName);
        db->AddClient(&FClient);
        FDatabase = db;
    }
    return FDatabase;
}

void TSQLDataSet::ReleaseDatabase() {
    TDatabase* db = FDatabase;
    if (!db) return;
    // Forgotten before the calls below, so that a nested call finds nothing left to release.
    FDatabase = nullptr;
    // While DatabaseClosing runs, the database has already dropped this client, and it must be
    // neither unregistered nor closed from here.
    if (FDetaching) return;
    db->RemoveClient(&FClient);
    CloseDatabase(db);
}

void TSQLDataSet::DatabaseClosing() {
    // Set before Close, since closing can lead a descendant to ReleaseDatabase, which must then
    // only forget the pointer.
    FDetaching = true;
    try {
        Close();
        if (FCursorOpen) InternalClose();
        DatabaseGone();
    } catch (...) {
        // The pointer is dropped on failure too: the database is going away whether or not this
        // dataset closed without error.
        FDatabase = nullptr;
        FDetaching = false;
        throw;
    }
    FDatabase = nullptr;
    FDetaching = false;
}

// ---- opening ----

void TSQLDataSet::SampleAndType(TSqlResult& result) {
    const auto& columns = result.Columns();
    const int n = static_cast<int>(columns.size());
    auto sample = std::make_unique<TSampledRows>();
    std::vector<TColumnSample> stats(static_cast<size_t>(n));
    FResultDone = false;
    // A result of exactly 64 rows leaves the loop with FResultDone still false, because the end
    // shows only when Next fails; the first FetchRow afterwards finds it.
    while (static_cast<int>(sample->Rows.size()) < kSampleRows) {
        if (!result.Next()) {
            FResultDone = true;
            break;
        }
        auto& row = sample->Rows.emplace_back(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            auto& v = row[static_cast<size_t>(c)];
            auto& st = stats[static_cast<size_t>(c)];
            v.Kind = result.Kind(c);
            // Raw values first: reading a SQLite value as text converts it in place.
            switch (v.Kind) {
            // Skips the text reading below as well, so NULLs add nothing to the column's
            // statistics.
            case TSqlValueKind::Null: continue;
            case TSqlValueKind::Integer:
                v.Int = result.AsInt64(c);
                // Kept as a double too, so that a column settled as floating point can replay its
                // integers.
                v.Float = static_cast<double>(v.Int);
                // The first integer seeds both bounds: 5 then 9 gives 5 to 5, then 5 to 9. Without
                // the seed, the fields' starting values would count as data.
                if (st.Integers++ == 0) st.MinInt = st.MaxInt = v.Int;
                st.MinInt = std::min(st.MinInt, v.Int);
                st.MaxInt = std::max(st.MaxInt, v.Int);
                break;
            case TSqlValueKind::Float:
                v.Float = result.AsDouble(c);
                ++st.Floats;
                break;
            case TSqlValueKind::Text: ++st.Texts; break;
            case TSqlValueKind::Blob:
                v.Bytes = result.AsBytes(c);
                ++st.Blobs;
                break;
            }
            // Taken for numbers and blobs as well, since the column may yet be settled as text.
            v.Text = result.AsText(c);
            if (v.Kind == TSqlValueKind::Text) v.Bytes = result.AsBytes(c);
            st.LongestText = std::max(st.LongestText, static_cast<Integer>(v.Text.size()));
            Integer chars = 0;
            // Counts the bytes that start a UTF-8 character, so "é" adds 1 here but 2 to
            // LongestText.
            for (unsigned char ch : v.Text) chars += (ch & 0xC0) != 0x80;
            st.WidestText = std::max(st.WidestText, chars);
        }
    }
    FColumnNames.clear();
    FTypings.clear();
    for (int c = 0; c < n; ++c) {
        const TSqlColumnDesc& d = columns[static_cast<size_t>(c)];
        // A nonzero type OID marks a PostgreSQL column; otherwise the declared SQLite type is the
        // starting point, which the sample then settles.
        TColumnTyping typing = d.TypeOid != 0 ? PgColumnTyping(d.TypeOid, d.TypeMod) : SqliteColumnTyping(d.DeclType);
        FTypings.push_back(SettleColumnTyping(typing, stats[static_cast<size_t>(c)]));
        FColumnNames.push_back(d.Name);
    }
    FSample = std::move(sample);
}

void TSQLDataSet::InternalOpen() {
    if (FCursorOpen) InternalClose();
    try {
        AcquireDatabase();
        FResult = &ExecuteForResult();
        SampleAndType(*FResult);
        // A short result is finished already, so the engine's cursor is let go at once. FResult is
        // cleared first, which keeps InternalClose from releasing it a second time.
        if (FResultDone) {
            FResult = nullptr;
            ReleaseResult();
        }
        // Must come before InternalInitFieldDefs, which would otherwise take the dataset for
        // closed and run the statement again.
        FCursorOpen = true;
        // Definitions that are up to date and match the column count are kept; the rows are then
        // stored by their types, not by the new typings.
        if (!FieldDefs().Updated() || FieldDefs().Count() != static_cast<int>(FTypings.size())) {
            InternalInitFieldDefs();
            FieldDefs().SetUpdated(true);
        }
        // Stored now, so that a value that does not read as its type fails the open.
        LayOutRows();
    } catch (...) {
        // Works after a failure at any step above: it releases the result only if FResult was set,
        // and clears the rest regardless.
        InternalClose();
        throw;
    }
    FCursor = -1;
    FPrimed = false;
}

// Drops the cached rows and the slot map but keeps the database, which is released separately.
// FTypings and FColumnNames stay until the next sample replaces them. ResultClosed comes last and
// is called even when the result ended earlier.
void TSQLDataSet::InternalClose() {
    FCursorOpen = false;
    FPrimed = false;
    FSample.reset();
    FRows.Clear();
    FColumnSlots.clear();
    FColumnTypes.clear();
    FCursor = -1;
    if (FResult) {
        FResult = nullptr;
        ReleaseResult();
    }
    FResultDone = false;
    ResultClosed();
}

void TSQLDataSet::InternalInitFieldDefs() {
    if (!FCursorOpen) {
        // Described from a run of the statement: the types need the first rows.
        try {
            AcquireDatabase();
            TSqlResult& result = ExecuteForResult();
            SampleAndType(result);
        } catch (...) {
            FSample.reset();
            ReleaseResult();
            ResultClosed();
            throw;
        }
        // The sampled rows served only for typing; opening later runs the statement afresh.
        FSample.reset();
        ReleaseResult();
        ResultClosed();
    }
    FieldDefs().BeginUpdate();
    try {
        FieldDefs().Clear();
        for (size_t c = 0; c < FTypings.size(); ++c) {
            // An unnamed third column becomes COLUMN3.
            std::string name = FColumnNames[c].empty() ? "COLUMN" + std::to_string(c + 1) : FColumnNames[c];
            // Joins often give two columns one name; the later ones get a number.
            if (FieldDefs().IndexOf(name) >= 0) {
                // Three columns named ID become ID, ID_1 and ID_2: the third finds ID and ID_1
                // taken and stops at k = 2.
                int k = 1;
                while (FieldDefs().IndexOf(name + "_" + std::to_string(k)) >= 0) ++k;
                name += '_';
                name += std::to_string(k);
            }
            const TColumnTyping& t = FTypings[c];
            TFieldDef* def = FieldDefs().Add(name, t.DataType, t.Size);
            def->SetPrecision(t.Precision);
        }
    } catch (...) {
        // Both ways out call EndUpdate, which keeps it paired with BeginUpdate.
        FieldDefs().EndUpdate();
        throw;
    }
    FieldDefs().EndUpdate();
}

// Sets up the row store by the field definitions and stores the sampled rows.
void TSQLDataSet::LayOutRows() {
    const int n = FieldDefs().Count();
    FColumnTypes.assign(static_cast<size_t>(n), ftUnknown);
    std::vector<TRowStoreKind> kinds(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
        // Read from the definitions rather than FTypings, because the definitions may have been
        // kept from before this open.
        FColumnTypes[static_cast<size_t>(c)] = FieldDefs().Items(c)->DataType();
        kinds[static_cast<size_t>(c)] = StoreKindOf(FColumnTypes[static_cast<size_t>(c)]);
    }
    FRows.Reset(std::move(kinds));
    if (FSample) {
        // Moved into a local, so the sample is freed on return and also when a value fails to
        // convert.
        std::unique_ptr<TSampledRows> sample = std::move(FSample);
        for (sample->Current = 0; sample->Current < sample->Rows.size(); ++sample->Current) StoreRow(*sample);
    }
}

// Fields exist now: maps the columns to their record slots.
void TSQLDataSet::Prime() {
    // Done once per open, and put off until navigation because the record slots do not exist while
    // InternalOpen runs.
    if (FPrimed) return;
    const int n = FRows.ColumnCount();
    // Columns that no field claims stay at -1, and DecodeRow passes over them.
    FColumnSlots.assign(static_cast<size_t>(n), -1);
    for (TField* f : Fields()) {
        // FieldNo counts from 1, so column 0 belongs to field number 1; calculated and other
        // non-data fields have no column here.
        if (f->FieldKind() != fkData || f->SlotIndex() < 0 || f->FieldNo() < 1 || f->FieldNo() > n) continue;
        FColumnSlots[static_cast<size_t>(f->FieldNo() - 1)] = f->SlotIndex();
        // Fields made here show text as wide as the sample was; persistent ones keep theirs.
        size_t c = static_cast<size_t>(f->FieldNo() - 1);
        if (DefaultFields() && c < FTypings.size() && FTypings[c].DisplayWidth > 0 && !f->HasDisplayWidth())
            f->SetDisplayWidth(FTypings[c].DisplayWidth);
    }
    FPrimed = true;
}

// ---- fetching and storing ----

bool TSQLDataSet::FetchRow() {
    // After the end or a close, this answers false without touching the engine, so callers may
    // loop on it freely.
    if (FResultDone || !FResult) return false;
    if (!FResult->Next()) {
        FResultDone = true;
        FResult = nullptr;
        // The engine's cursor (and SQLite's read lock) goes as soon as the last row is in.
        ReleaseResult();
        return false;
    }
    StoreRow(*FResult);
    return true;
}

void TSQLDataSet::FetchAll() {
    CheckActive();
    Prime();
    // Only the cache grows; FCursor and the current record stay where they are.
    while (FetchRow()) {}
}

void TSQLDataSet::StoreRow(const TSqlValues& values) {
    try {
        for (int c = 0; c < FRows.ColumnCount(); ++c) StoreValue(values, c);
    } catch (...) {
        // Columns are put one by one, so a failure midway leaves a partial row that has to be
        // dropped before the error goes on.
        FRows.CancelRow();
        throw;
    }
    FRows.EndRow();
}

// Puts exactly one value per call, NULL included; a path without a put would shift the later
// columns of the row.
void TSQLDataSet::StoreValue(const TSqlValues& v, int c) {
    TSqlValueKind kind = v.Kind(c);
    if (kind == TSqlValueKind::Null) {
        FRows.PutNull();
        return;
    }
    TFieldType type = FColumnTypes[static_cast<size_t>(c)];
    const std::string prefix = Name().empty() ? std::string() : Name() + ": ";
    // The two lambdas only build the exceptions, adding the dataset and field names, which the
    // reader does not have.
    sqlrecord::TValueReader read(
        v, c, type,
        [&](std::string_view value, const char* what) {
            return EDatabaseError(prefix + Format(sqlconsts::SInvalidColumnValue,
                                                  {std::string(value), what, FieldDefs().Items(c)->Name()}));
        },
        [&](Int64 value, const char* typeName) {
            return EDatabaseError(prefix + Format(sqlconsts::SValueOutOfRange,
                                                  {IntToStr(value), FieldDefs().Items(c)->Name(), typeName}));
        });
    switch (type) {
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint: FRows.PutInteger(read.Whole()); return;
    case ftBoolean: FRows.PutInteger(read.Boolean() ? 1 : 0); return;
    case ftBCD: FRows.PutInteger(read.Decimal()); return;
    case ftDate: FRows.PutInteger(read.Date()); return;
    case ftTime: FRows.PutInteger(read.Time()); return;
    case ftDateTime: FRows.PutDouble(read.DateTime()); return;
    case ftFloat:
    case ftCurrency: FRows.PutDouble(read.Float()); return;
    default:
        // Memo types are character data and go in as text, like strings; the other blob types keep
        // their raw bytes.
        if (IsBlobType(type) && !(type == ftMemo || type == ftFmtMemo || type == ftOraClob)) FRows.PutBytes(v.AsBytes(c));
        else FRows.PutBytes(v.AsText(c));
        return;
    }
}

void TSQLDataSet::DecodeRow(Int64 row, std::uint8_t* buffer) {
    // The reader moves forward only, so each column must be read or skipped exactly once, even
    // when no slot wants it.
    TRowStore::TReader r(FRows, row);
    const int n = FRows.ColumnCount();
    for (int c = 0; c < n; ++c) {
        int slotIndex = FColumnSlots[static_cast<size_t>(c)];
        if (slotIndex < 0) {
            r.Skip();
            continue;
        }
        const TFieldSlot& s = Layout().Slot(slotIndex);
        if (r.IsNull()) {
            record::SetNull(buffer, s, true);
            r.Skip();
            continue;
        }
        record::SetNull(buffer, s, false);
        switch (FRows.Kind(c)) {
        case rkInteger: {
            Int64 v = r.Integer();
            switch (s.DataType) {
            case ftSmallint: record::Put<std::int16_t>(buffer, s, static_cast<std::int16_t>(v)); break;
            case ftWord: record::Put<std::uint16_t>(buffer, s, static_cast<std::uint16_t>(v)); break;
            case ftBoolean: record::Put<std::uint8_t>(buffer, s, static_cast<std::uint8_t>(v != 0)); break;
            case ftLargeint:
            case ftBCD: record::Put<std::int64_t>(buffer, s, v); break;
            // Integers, auto-increment values, dates and times all occupy 32-bit slots.
            default: record::Put<std::int32_t>(buffer, s, static_cast<std::int32_t>(v)); break;
            }
            break;
        }
        case rkDouble: record::Put<double>(buffer, s, r.Double()); break;
        case rkBytes:
            if (IsStringType(s.DataType)) {
                PutTextCut(buffer, s, r.Bytes());
            } else {
                // Blobs stay in the row store; the record holds the row they are in.
                r.Skip();
                // Stored from 1, so that a zeroed slot names no row: ReadBlob turns 0 into -1 and
                // returns an empty string.
                record::Put<std::int64_t>(buffer, s, row + 1);
            }
            break;
        }
    }
}

std::string TSQLDataSet::ReadBlob(const TField* field, const std::uint8_t* buffer) const {
    const TFieldSlot& s = Layout().Slot(field->SlotIndex());
    Int64 row = record::Get<std::int64_t>(buffer, s) - 1;
    int column = field->FieldNo() - 1;
    if (row < 0 || row >= FRows.Count() || column < 0 || column >= FRows.ColumnCount()) return {};
    // Starts at the row's first column and skips forward, so a blob further to the right costs
    // more steps.
    TRowStore::TReader r(FRows, row);
    while (r.Column() < column) r.Skip();
    if (r.IsNull()) return {};
    return std::string(r.Bytes());
}

// ---- navigation ----

void TSQLDataSet::InternalFirst() {
    Prime();
    FCursor = -1;
}

void TSQLDataSet::InternalLast() {
    Prime();
    while (FetchRow()) {}
    // One past the last row, so that the following gmPrior lands on the last one.
    FCursor = FRows.Count();
}

TGetResult TSQLDataSet::GetRecord(std::uint8_t* buffer, TGetMode mode) {
    Prime();
    switch (mode) {
    case gmNext:
        // Fetches at most one row. With 64 rows cached and FCursor at 63, FetchRow adds the next
        // row and the cursor moves to 64.
        if (FCursor + 1 < FRows.Count() || FetchRow()) {
            ++FCursor;
        } else {
            FCursor = FRows.Count();
            return grEOF;
        }
        break;
    case gmPrior:
        if (FCursor > FRows.Count()) FCursor = FRows.Count();
        // Stepping back from row 0 leaves the cursor at -1, from where gmNext gives row 0 again.
        if (FCursor <= 0) {
            FCursor = -1;
            return grBOF;
        }
        --FCursor;
        break;
    case gmCurrent:
        if (FCursor < 0) return grBOF;
        if (FCursor >= FRows.Count()) return grEOF;
        break;
    }
    DecodeRow(FCursor, buffer);
    // The bookmark is the row's number, which holds while the dataset is open because rows are
    // only appended.
    SetBookmarkData(buffer, FCursor);
    return grOK;
}

void TSQLDataSet::InternalGotoBookmark(Int64 bookmark) {
    Prime();
    // Only rows already in the cache can be reached; a larger number raises an error and does not
    // fetch.
    if (bookmark < 0 || bookmark >= FRows.Count()) Error(dbconsts::SInvalidBookmark);
    FCursor = bookmark;
}

bool TSQLDataSet::BookmarkValid(const TBookmark& b) const { return b && *b >= 0 && *b < FRows.Count(); }

Integer TSQLDataSet::GetRecordCount() const {
    // The count is known once every row is in, as for any forward-only result.
    auto* self = const_cast<TSQLDataSet*>(this);
    // The cast lets a const call fill the cache. The cursor does not move, but the first call on a
    // large result reads all of it.
    self->Prime();
    while (self->FetchRow()) {}
    return static_cast<Integer>(FRows.Count());
}

Integer TSQLDataSet::GetRecNoUnfiltered() const {
    // Counts from 1, so cursor 0 is record 1; before the first row and after the last the answer
    // is -1.
    return FCursor >= 0 && FCursor < FRows.Count() ? static_cast<Integer>(FCursor + 1) : -1;
}

// GetCanModify already answers false; these two raise an error for any call that still gets here.
void TSQLDataSet::InternalPost() { Error(dbconsts::SDataSetReadOnly); }
void TSQLDataSet::InternalDelete() { Error(dbconsts::SDataSetReadOnly); }

} // namespace vcl
