/*
 * Lets SQLite query the engine's table files as read-only virtual tables, using an engine index
 * where the WHERE clause allows it. RegisterTableModule must run on a connection before
 * AttachFolderTable, which finds the file and issues CREATE VIRTUAL TABLE; SQLite then calls
 * Connect, which opens it and declares its columns. For a query BestIndex chooses a plan, Filter
 * starts a cursor on it, and Next, Eof and Column hand out the rows. SQLite tests the constraints
 * again on the rows it gets, so a plan may yield too many rows but must not miss one. All cursors
 * of a table share the TEngineTable its TTableVTab owns.
 */
#include "db/sql/tablemodule.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "db/engine/engine.h"
#include "db/sql/sqlvalues.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {

// Used both to register the module and in the CREATE VIRTUAL TABLE text, which must agree.
const char* const kModuleName = "zorva_table";

// Plans xBestIndex hands to xFilter: idxNum holds the index number + 1 in its low 16 bits
// (0 for a scan in physical order) and what the arguments are in the bits above.
enum TBoundFlag : int { bfEqual = 1, bfLowerGE = 2, bfLowerGT = 4, bfUpperLE = 8, bfUpperLT = 16 };

// An embedded double quote is doubled, so a field named a"b becomes "a""b" and cannot end the
// identifier early.
std::string QuoteIdentifier(const std::string& s) {
    std::string quoted(1, '"');
    quoted += StringReplace(s, "\"", "\"\"", {rfReplaceAll});
    quoted += '"';
    return quoted;
}

// SQLite derives a column's affinity from this text. VARCHAR gives text affinity, the names
// containing INT give integer affinity, and DATE gives numeric affinity, which leaves a text like
// '2024-01-02' as text, the form PutKeyValue expects. Sizes are raised to at least 1 so that no
// VARCHAR(0) is declared.
std::string DeclaredType(const TEngineFieldDesc& f) {
    switch (f.DataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return "VARCHAR(" + std::to_string(std::max(f.Size, 1)) + ")";
    case ftGuid: return "GUID";
    case ftSmallint: return "SMALLINT";
    case ftInteger:
    case ftWord:
    case ftAutoInc: return "INT";
    case ftLargeint: return "BIGINT";
    case ftBoolean: return "BOOLEAN";
    case ftFloat: return "DOUBLE";
    case ftCurrency: return "MONEY";
    case ftBCD: return "DECIMAL(" + std::to_string(std::max(f.Width, 1)) + "," + std::to_string(f.Decimals) + ")";
    case ftDate: return "DATE";
    case ftTime: return "TIME";
    case ftDateTime: return "DATETIME";
    case ftMemo:
    case ftFmtMemo: return "MEMO";
    default: return "BLOB";
    }
}

bool IsTextMemo(TFieldType t) { return t == ftMemo || t == ftFmtMemo; }

// Derives from SQLite's own struct so that the pointer SQLite passes back can be cast to it.
// Fields and Slots run in parallel, and SQLite's column number indexes both.
struct TTableVTab : sqlite3_vtab {
    std::unique_ptr<TEngineTable> Table;
    std::vector<TEngineFieldDesc> Fields;
    std::vector<TFieldSlot> Slots;
    std::int32_t RecordSize = 0;
    struct TUsableIndex {
        std::string Name;
        int Column = -1;          // the index's first field
        bool EqualOnly = false;   // case-insensitive keys: ranges would not match SQLite's order
    };
    std::vector<TUsableIndex> Indexes;
};

// Created empty by Open and given its position by Filter, which SQLite may call many times on one
// cursor, for example for the inner table of a join.
struct TTableCursor : sqlite3_vtab_cursor {
    std::unique_ptr<TEngineCursor> Cursor;
    // Does not own anything: it points at the object in Cursor, is null during a table scan, and
    // has to be reset whenever Cursor is replaced.
    TEngineIndexCursor* Index = nullptr;  // Cursor, when it walks an index
    // Set only together with Index, because Advance compares keys through Index without testing
    // it.
    std::optional<TEngineKey> Stop;       // the key range ends here
    bool StopInclusive = true;
    // The current record's values, decoded one column at a time as SQLite asks for them:
    // a row the WHERE clause rejects early costs only the columns it looked at.
    std::vector<std::uint8_t> Record;
    std::vector<std::uint32_t> DecodedRow;  // per column: the Row its slot was decoded for
    std::uint32_t Row = 0;                  // changes with every record the cursor reaches
    std::int32_t RecNo = 0;
    bool AtEnd = true;
};

TTableVTab& VTab(sqlite3_vtab* v) { return *static_cast<TTableVTab*>(v); }
TTableCursor& Cur(sqlite3_vtab_cursor* c) { return *static_cast<TTableCursor*>(c); }

// Runs `body`, turning any exception into SQLite's error for the table.
template <typename F>
int Guard(sqlite3_vtab* vtab, F&& body) {
    // An exception must not travel through SQLite's C frames. SQLite frees zErrMsg itself, so the
    // text has to come from sqlite3_mprintf, and a message from an earlier failure is released
    // first.
    try {
        return body();
    } catch (const std::exception& e) {
        sqlite3_free(vtab->zErrMsg);
        vtab->zErrMsg = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
}

// SQLite passes module arguments as they stand in the statement, quotes included: 'it''s.dbf'
// becomes it's.dbf. Text without quotes is returned unchanged.
std::string Dequote(std::string s) {
    if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'')
        return StringReplace(s.substr(1, s.size() - 2), "''", "'", {rfReplaceAll});
    return s;
}

// A folder as the file system names it: links and dots resolved, no trailing slash.
std::string CanonicalFolder(const std::string& folder) {
    // weakly_canonical also takes a path whose last parts do not exist. An empty folder, as a bare
    // file name has, means the current directory; on an error the name is compared as given.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(folder.empty() ? "." : folder, ec);
    std::string name = ec ? folder : p.string();
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return name;
}

// Serves as both xCreate and xConnect. Until the release at the end the unique_ptr owns the table,
// so every failing return closes it again.
int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    // The first three arguments are the module, database and table names; the path is the fourth.
    // SQLite also lets a module whose xCreate equals xConnect be queried by its own name, and this
    // refuses that use, as it brings no path.
    if (argc < 4) {
        *err = sqlite3_mprintf("%s needs the path of a table file", kModuleName);
        return SQLITE_ERROR;
    }
    auto vtab = std::make_unique<TTableVTab>();
    try {
        std::string path = Dequote(argv[3]);
        // SQL names tables of the connection's folder only, whatever path a statement gives.
        const auto& folder = *static_cast<const std::string*>(aux);
        const std::filesystem::path file(path);
        const std::string name = file.filename().string();
        // The folder in `aux` went through CanonicalFolder at registration, so both sides are
        // compared in the same form, with links and dots resolved.
        if (name.empty() || name == "." || name == ".." || CanonicalFolder(file.parent_path().string()) != folder) {
            *err = sqlite3_mprintf("Table file '%s' is not in the folder of this database", path.c_str());
            return SQLITE_ERROR;
        }
        // Keeps the table out of views and triggers: only statements run directly on the
        // connection may use it. The call is valid only while xCreate or xConnect is running.
        sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
        vtab->Table = NewEngineTable(ExtractFileExt(path));
        TEngineOpenOptions options;
        options.OpenMode = dbiREADONLY;
        options.ShareMode = dbiOPENSHARED;
        vtab->Table->Open(path, options);
        vtab->Fields = vtab->Table->Fields();
        vtab->RecordSize = LayoutEngineRecord(vtab->Fields, vtab->Slots);
        std::string ddl = "CREATE TABLE x(";
        // Columns are declared in the order of Fields, which is what makes SQLite's column number
        // an index into Fields and Slots.
        for (size_t i = 0; i < vtab->Fields.size(); ++i) {
            if (i) ddl += ", ";
            ddl += QuoteIdentifier(vtab->Fields[i].Name) + " " + DeclaredType(vtab->Fields[i]);
        }
        ddl += ")";
        for (const TEngineIndexDesc& ix : vtab->Table->Indexes()) {
            // SQLite can drop surplus rows but cannot bring back missing ones, so an index with a
            // condition is passed over. A descending one does not fit Filter, which walks from the
            // lower bound up to the stop key.
            if (ix.IsExpression || ix.Fields.empty() || !Trim(ix.Condition).empty() || ix.Unique || ix.Descending) continue;
            // Only the leading field can narrow a search: "City;Name" is used for constraints on
            // City. Without a semicolon the whole text is the field.
            std::string first = Trim(ix.Fields.substr(0, ix.Fields.find(';')));
            for (size_t i = 0; i < vtab->Fields.size(); ++i)
                if (SameText(vtab->Fields[i].Name, first) && !IsBlobType(vtab->Fields[i].DataType))
                    vtab->Indexes.push_back({ix.Name, static_cast<int>(i), ix.CaseInsensitive});
        }
        if (sqlite3_declare_vtab(db, ddl.c_str()) != SQLITE_OK) {
            *err = sqlite3_mprintf("%s", sqlite3_errmsg(db));
            return SQLITE_ERROR;
        }
    } catch (const std::exception& e) {
        *err = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
    *out = vtab.release();
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* v) {
    // Deleted through the derived type, which releases the engine table too. As xDestroy this also
    // serves DROP TABLE, which therefore leaves the table file in place.
    delete &VTab(v);
    return SQLITE_OK;
}

int BestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
    TTableVTab& t = VTab(v);
    // Costs here only rank the plans against each other; they are not measurements.
    constexpr double kScanCost = 1e6;
    info->idxNum = 0;
    info->estimatedCost = kScanCost;
    double best = kScanCost;
    for (size_t ix = 0; ix < t.Indexes.size(); ++ix) {
        const auto& index = t.Indexes[ix];
        int eq = -1, lower = -1, upper = -1;
        int lowerFlag = 0, upperFlag = 0;
        for (int i = 0; i < info->nConstraint; ++i) {
            const auto& c = info->aConstraint[i];
            // SQLite marks a constraint unusable when its other side is not yet known in the join
            // order being tried.
            if (!c.usable || c.iColumn != index.Column) continue;
            switch (c.op) {
            // When two constraints bound the same side, as in x > 1 AND x >= 5, the later one is
            // used and the other is left to SQLite's own test.
            case SQLITE_INDEX_CONSTRAINT_EQ: eq = i; break;
            case SQLITE_INDEX_CONSTRAINT_GT: lower = i, lowerFlag = bfLowerGT; break;
            case SQLITE_INDEX_CONSTRAINT_GE: lower = i, lowerFlag = bfLowerGE; break;
            case SQLITE_INDEX_CONSTRAINT_LT: upper = i, upperFlag = bfUpperLT; break;
            case SQLITE_INDEX_CONSTRAINT_LE: upper = i, upperFlag = bfUpperLE; break;
            default: break;
            }
        }
        // Equality remains on offer: the index may also return rows that differ in case, and
        // SQLite filters those out.
        if (index.EqualOnly) lower = upper = -1;
        // Equality costs 10, a range closed on both sides 1000, and one open on a side 5000. With
        // no constraint the cost equals the scan's, and the test below skips the index; on a tie
        // the earlier index stays.
        double cost = eq >= 0 ? 10 : (lower >= 0 && upper >= 0 ? 1000 : (lower >= 0 || upper >= 0 ? 5000 : kScanCost));
        if (cost >= best) continue;
        best = cost;
        // An index tried earlier may have claimed other constraints. Left in place, their numbers
        // would send Filter arguments that the new flags do not describe.
        for (int i = 0; i < info->nConstraint; ++i) info->aConstraintUsage[i].argvIndex = 0;
        int flags = 0, arg = 0;
        if (eq >= 0) {
            flags = bfEqual;
            info->aConstraintUsage[eq].argvIndex = ++arg;
        } else {
            // The lower bound is numbered before the upper one, and Filter reads its arguments in
            // that same order.
            if (lower >= 0) {
                flags |= lowerFlag;
                info->aConstraintUsage[lower].argvIndex = ++arg;
            }
            if (upper >= 0) {
                flags |= upperFlag;
                info->aConstraintUsage[upper].argvIndex = ++arg;
            }
        }
        // For the second index (ix = 1) with >= and <, the flags are 2 | 16 = 18 and idxNum is 2 |
        // (18 << 16) = 1179650. Filter splits it back into index 1 and flags 18.
        info->idxNum = static_cast<int>(ix + 1) | (flags << 16);
        info->estimatedCost = cost;
        info->estimatedRows = eq >= 0 ? 10 : 1000;
        // Frees the name left by a costlier index from an earlier pass before it is replaced.
        if (info->needToFreeIdxStr) sqlite3_free(info->idxStr);
        info->idxStr = sqlite3_mprintf("%s", index.Name.c_str());
        info->needToFreeIdxStr = 1;
    }
    return SQLITE_OK;
}

int Open(sqlite3_vtab* v, sqlite3_vtab_cursor** out) {
    auto cur = std::make_unique<TTableCursor>();
    cur->Record.assign(static_cast<size_t>(VTab(v).RecordSize), 0);
    // Zero means never decoded, because Reached raises Row to at least 1 before a column is asked
    // for.
    cur->DecodedRow.assign(VTab(v).Slots.size(), 0);
    *out = cur.release();
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* c) {
    delete &Cur(c);
    return SQLITE_OK;
}

// Puts an SQL value into the key field's slot of `rec`; false when the value cannot stand
// for a key of that field (then the table is scanned instead).
bool PutKeyValue(const TFieldSlot& s, sqlite3_value* value, bool forRange, std::uint8_t* rec) {
    int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL || type == SQLITE_BLOB) return false;
    record::SetNull(rec, s, false);
    auto text = [&] {
        const auto* p = sqlite3_value_text(value);
        // The text is fetched before its length, as sqlite3_value_text may convert the value and
        // the byte count must belong to the UTF-8 result.
        return std::string(p ? reinterpret_cast<const char*>(p) : "", static_cast<size_t>(sqlite3_value_bytes(value)));
    };
    switch (s.DataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString: {
        if (type != SQLITE_TEXT) return false;
        std::string v = text();
        // Text longer than the field does not fit the slot, so the search falls back to a scan.
        if (static_cast<Integer>(v.size()) > s.Size) return false;
        // Index keys order text by the file's code page, which agrees with SQLite's byte
        // order for ASCII only.
        if (forRange)
            for (unsigned char ch : v)
                if (ch >= 0x80) return false;
        record::PutText(rec, s, v);
        return true;
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        // A value such as 5.5 has no integer key; the scan lets SQLite compare it as a number.
        if (type != SQLITE_INTEGER) return false;
        Int64 v = sqlite3_value_int64(value);
        if (s.DataType == ftLargeint) record::Put<std::int64_t>(rec, s, v);
        else if (s.DataType == ftSmallint) record::Put<std::int16_t>(rec, s, static_cast<std::int16_t>(v));
        else if (s.DataType == ftWord) record::Put<std::uint16_t>(rec, s, static_cast<std::uint16_t>(v));
        else record::Put<std::int32_t>(rec, s, static_cast<std::int32_t>(v));
        // The casts above wrap, turning 70000 into 4464 for a 16-bit field. Refusing the value
        // here makes the caller discard the record, so the wrapped key is never searched for.
        if (s.DataType == ftSmallint && (v < INT16_MIN || v > INT16_MAX)) return false;
        if (s.DataType == ftWord && (v < 0 || v > UINT16_MAX)) return false;
        if ((s.DataType == ftInteger || s.DataType == ftAutoInc) && (v < INT32_MIN || v > INT32_MAX)) return false;
        return true;
    }
    case ftFloat:
    case ftCurrency:
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
        record::Put<double>(rec, s, sqlite3_value_double(value));
        return true;
    case ftBoolean:
        if (type != SQLITE_INTEGER) return false;
        record::Put<std::uint8_t>(rec, s, sqlite3_value_int64(value) != 0);
        return true;
    case ftDate: {
        TDateTime d;
        // The key holds whole days, so a text with a time of day, such as '2024-01-02 12:00',
        // cannot stand for one.
        if (type != SQLITE_TEXT || !sqlvalues::ParseDate(text(), d) || d != std::floor(d)) return false;
        record::Put<std::int32_t>(rec, s, static_cast<std::int32_t>(d));
        return true;
    }
    default: return false;
    }
}

// The cursor reached a record (or the end): no column of it is decoded yet.
void Reached(TTableCursor& cur) {
    cur.RecNo = cur.AtEnd ? 0 : cur.Cursor->RecNo();
    // Changing Row makes all the marks in DecodedRow stale at once, without touching them for each
    // record.
    if (++cur.Row == 0) {  // wrapped: forget every column explicitly
        std::fill(cur.DecodedRow.begin(), cur.DecodedRow.end(), 0);
        cur.Row = 1;
    }
}

void Advance(TTableCursor& cur) {
    if (!cur.Cursor->Next()) {
        cur.AtEnd = true;
    } else if (cur.Stop) {
        // With x < 20 and keys 10 and 20, reaching 20 compares equal, and as the stop is not
        // inclusive the walk ends there. Keys are in ascending order, so nothing beyond can match.
        int cmp = cur.Index->CompareKeys(cur.Index->Key(), *cur.Stop);
        if (cmp > 0 || (cmp == 0 && !cur.StopInclusive)) cur.AtEnd = true;
    }
    Reached(cur);
}

int Filter(sqlite3_vtab_cursor* c, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
    TTableCursor& cur = Cur(c);
    TTableVTab& t = VTab(c->pVtab);
    return Guard(c->pVtab, [&] {
        // A cursor may be filtered again, so everything left from the previous run is cleared,
        // including the pointer into the old Cursor.
        cur.Cursor.reset();
        cur.Index = nullptr;
        cur.Stop.reset();
        cur.AtEnd = false;
        cur.RecNo = 0;
        int index = (idxNum & 0xFFFF) - 1;
        int flags = idxNum >> 16;
        if (index >= 0 && idxStr) {
            const TFieldSlot& slot = t.Slots[static_cast<size_t>(t.Indexes[static_cast<size_t>(index)].Column)];
            // Builds a key from a blank record: all fields are set to null, then the indexed one
            // is filled. It returns false when the argument cannot serve as a key, which leads to
            // the scan at the end. Any plan without bfEqual counts as a range, with its stricter
            // rule for text.
            auto keyOf = [&](int arg, std::optional<TEngineKey>& key, const TEngineIndexCursor& ic) {
                if (arg >= argc) return false;
                std::vector<std::uint8_t> rec(static_cast<size_t>(t.RecordSize), 0);
                for (const TFieldSlot& s : t.Slots) record::SetNull(rec.data(), s, true);
                if (!PutKeyValue(slot, argv[arg], !(flags & bfEqual), rec.data())) return false;
                key = ic.MakeKey(rec.data(), t.Slots, 1, false);
                return true;
            };
            // Cursor stays null on this path; that holds because Eof then reports the end and no
            // row is read.
            if (std::any_of(argv, argv + argc, [](sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; })) {
                // Nothing compares with NULL.
                cur.AtEnd = true;
                return SQLITE_OK;
            }
            std::unique_ptr<TEngineIndexCursor> ic = t.Table->OpenIndex(idxStr);
            std::optional<TEngineKey> first, last;
            int arg = 0;
            bool usable = true;
            // Equality is a range whose two ends are the same key, so duplicates of the key are
            // all walked.
            if (flags & bfEqual) {
                usable = keyOf(arg++, first, *ic);
                last = first;
            } else {
                if (flags & (bfLowerGE | bfLowerGT)) usable = keyOf(arg++, first, *ic);
                if (usable && (flags & (bfUpperLE | bfUpperLT))) usable = keyOf(arg++, last, *ic);
            }
            if (usable) {
                // Taken before the move; the object stays where it is and Cursor becomes its
                // owner.
                cur.Index = ic.get();
                cur.Cursor = std::move(ic);
                cur.Stop = last;
                cur.StopInclusive = !(flags & bfUpperLT);
                if (first) {
                    // For x > 5 the seek has to pass over all keys equal to 5. Equality also uses
                    // skNearest, so the key reached may differ from the one sought, and the
                    // comparison with Stop below then ends the walk.
                    TEngineSeekMode mode = (flags & bfLowerGT) ? skAfter : skNearest;
                    if (!cur.Index->Seek(*first, mode)) {
                        cur.AtEnd = true;
                    } else if (cur.Stop) {
                        // Seek already stands on a record, so its key is tested here; Advance
                        // would move on and lose that first row.
                        int cmp = cur.Index->CompareKeys(cur.Index->Key(), *cur.Stop);
                        if (cmp > 0 || (cmp == 0 && !cur.StopInclusive)) cur.AtEnd = true;
                    }
                    Reached(cur);
                    return SQLITE_OK;
                }
                // With only an upper bound there is no key to seek. Advance calls Next to reach
                // the first record and tests it against Stop.
                cur.Cursor->First();
                Advance(cur);
                return SQLITE_OK;
            }
        }
        // Reached without an index plan, and also when an argument could not become a key. Index
        // and Stop are still empty then, so Advance runs to the last record and SQLite does all
        // the filtering.
        cur.Cursor = t.Table->OpenCursor(false);
        cur.Cursor->First();
        Advance(cur);
        return SQLITE_OK;
    });
}

int Next(sqlite3_vtab_cursor* c) {
    return Guard(c->pVtab, [&] {
        Advance(Cur(c));
        return SQLITE_OK;
    });
}

int Eof(sqlite3_vtab_cursor* c) { return Cur(c).AtEnd ? 1 : 0; }

int Column(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int column) {
    TTableCursor& cur = Cur(c);
    TTableVTab& t = VTab(c->pVtab);
    return Guard(c->pVtab, [&] {
        const std::int32_t recNo = cur.RecNo;
        const auto c = static_cast<size_t>(column);
        const TFieldSlot& s = t.Slots[c];
        // A column used both in the WHERE clause and in the result is decoded once for a record
        // and read from the buffer after that.
        if (cur.DecodedRow[c] != cur.Row) {
            t.Table->ReadField(recNo, column, cur.Record.data(), s);
            cur.DecodedRow[c] = cur.Row;
        }
        const std::uint8_t* rec = cur.Record.data();
        if (record::IsNull(rec, s)) {
            sqlite3_result_null(ctx);
            return SQLITE_OK;
        }
        auto text = [&](const std::string& v) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the string is
            // gone or the record buffer overwritten before SQLite is done with them.
            sqlite3_result_text64(ctx, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        };
        switch (s.DataType) {
        case ftSmallint: sqlite3_result_int64(ctx, record::Get<std::int16_t>(rec, s)); break;
        case ftWord: sqlite3_result_int64(ctx, record::Get<std::uint16_t>(rec, s)); break;
        case ftInteger:
        case ftAutoInc: sqlite3_result_int64(ctx, record::Get<std::int32_t>(rec, s)); break;
        case ftLargeint: sqlite3_result_int64(ctx, record::Get<std::int64_t>(rec, s)); break;
        case ftBoolean: sqlite3_result_int(ctx, record::Get<std::uint8_t>(rec, s) ? 1 : 0); break;
        case ftFloat:
        case ftCurrency: sqlite3_result_double(ctx, record::Get<double>(rec, s)); break;
        case ftBCD: sqlite3_result_double(ctx, static_cast<double>(record::Get<std::int64_t>(rec, s)) / Currency::Scale); break;
        case ftDate: text(sqlvalues::FormatDate(record::Get<std::int32_t>(rec, s))); break;
        // The slot holds milliseconds since midnight, and TDateTime wants a fraction of a day:
        // 45000000 / 86400000 is about 0.5208, written as 12:30:00.
        case ftTime: text(sqlvalues::FormatTime(record::Get<std::int32_t>(rec, s) / static_cast<double>(MSecsPerDay))); break;
        case ftDateTime: text(sqlvalues::FormatDateTime(record::Get<double>(rec, s))); break;
        case ftBytes: sqlite3_result_blob64(ctx, rec + s.Offset, static_cast<sqlite3_uint64>(s.Size), SQLITE_TRANSIENT); break;
        case ftVarBytes:
            // The first two bytes of the slot hold the length and the data follows them.
            sqlite3_result_blob64(ctx, rec + s.Offset + 2, record::Get<std::uint16_t>(rec, s), SQLITE_TRANSIENT);
            break;
        default:
            if (IsStringType(s.DataType)) {
                sqlite3_result_text(ctx, record::Text(rec, s), -1, SQLITE_TRANSIENT);
            } else {
                // The contents are fetched by record number only when the column is asked for, so
                // a query that leaves a memo out does not pay for reading it.
                std::string bytes = t.Table->ReadBlob(recNo, column);
                if (IsTextMemo(s.DataType)) text(bytes);
                else sqlite3_result_blob64(ctx, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
            }
            break;
        }
        return SQLITE_OK;
    });
}

// The record number identifies a row the same way whether an index walk or a scan reached it.
int Rowid(sqlite3_vtab_cursor* c, sqlite3_int64* rowid) {
    *rowid = Cur(c).RecNo;
    return SQLITE_OK;
}

// Methods not set here stay null. Without xUpdate SQLite refuses INSERT, UPDATE and DELETE on
// these tables.
const sqlite3_module kModule = [] {
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = Connect;
    m.xConnect = Connect;
    m.xBestIndex = BestIndex;
    m.xDisconnect = Disconnect;
    m.xDestroy = Disconnect;
    m.xOpen = Open;
    m.xClose = Close;
    m.xFilter = Filter;
    m.xNext = Next;
    m.xEof = Eof;
    m.xColumn = Column;
    m.xRowid = Rowid;
    return m;
}();

// Whether an engine driver reads files with the extension of `file`.
bool IsTableFile(const std::string& file) {
    std::string ext = ExtractFileExt(file);
    if (ext.empty()) return false;
    try {
        // Creating a table object and dropping it at once is the test; no file is opened. Only the
        // engine's own error means no, and other exceptions go on to the caller.
        NewEngineTable(ext);
        return true;
    } catch (const EDBEngineError&) {
        return false;
    }
}

// The table file `name` stands for in `folder`, or "".
std::string FindTableFile(const std::string& folder, const std::string& name) {
    std::error_code ec;
    std::string exact = IncludeTrailingPathDelimiter(folder) + name;
    if (name.find('/') != std::string::npos) return {};
    // The order of preference is the exact name, then the same file name in another case, then a
    // match without the extension. The last has to wait until the whole folder is read, as a
    // better match may still come.
    if (std::filesystem::is_regular_file(exact, ec) && IsTableFile(exact)) return exact;
    std::string byStem;
    // A folder that cannot be opened gives an empty iteration here, so the result is "" and not an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        std::string file = entry.path().filename().string();
        if (!IsTableFile(file)) continue;
        if (SameText(file, name)) return entry.path().string();
        std::string stem = file.substr(0, file.size() - ExtractFileExt(file).size());
        // Directory order is unspecified, so among several matches the smallest file name wins: of
        // a.db and a.dbf, if both can be read, a.db is taken.
        if (SameText(stem, name) && (byStem.empty() || file < ExtractFileName(byStem))) byStem = entry.path().string();
    }
    return byStem;
}

} // namespace

void RegisterTableModule(sqlite3* db, const std::string& folder) {
    // Resolved once here; Connect compares the folder of each table with this string, so it must
    // live as long as the module.
    auto* aux = new std::string(CanonicalFolder(folder));
    // SQLite frees `aux` with the module, also when the registration fails.
    sqlite3_create_module_v2(db, kModuleName, &kModule, aux, [](void* p) { delete static_cast<std::string*>(p); });
}

// False means that the folder has no such table, while a file that is found but cannot be opened
// raises EDatabaseError. The path is built from `folder`, so Connect accepts it only if the module
// was registered for that same folder.
bool AttachFolderTable(sqlite3* db, const std::string& folder, const std::string& name) {
    std::string path = FindTableFile(folder, name);
    if (path.empty()) return false;
    std::string ddl = "CREATE VIRTUAL TABLE main." + QuoteIdentifier(name) + " USING " + kModuleName + "('" +
                      StringReplace(path, "'", "''", {rfReplaceAll}) + "')";
    char* err = nullptr;
    if (sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // Copied into a string first, because the buffer from SQLite has to be freed before the
        // throw leaves the function.
        std::string message = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw EDatabaseError(message);
    }
    return true;
}

} // namespace vcl
