/*
 * Browses and edits a server table without loading it whole, by keeping a window of consecutive
 * rows in FRows and reading further pages with queries that start past the window's first or last
 * row. RebuildOrder fixes the sort order those queries use, with the primary key or the row
 * locator to break ties. Next and Prior move FPos and fetch at the edges, unless FAtStart or
 * FAtEnd says that nothing lies beyond. Insert and Update make the stored row a new one-row
 * window. FCount and FFirstRecNo cache counts, with -1 for unknown.
 */
#include "db/sql/servercursor.h"

#include <algorithm>

#include "db/core/dberrors.h"
#include "db/sql/sqlconsts.h"
#include "db/sql/sqlrecord.h"
#include "db/sql/sqlvalues.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {
// PostgreSQL's ctid "(block,offset)" as one number: offsets fit 16 bits, blocks 32.
constexpr int kTidOffsetBits = 16;

// Packs a text such as "(12,3)" into 12 << 16 | 3 = 786435. The shortest form accepted has five
// characters, as in "(0,0)". On failure the caller's value is left untouched.
bool ParseTid(std::string_view text, Int64& value) {
    if (text.size() < 5 || text.front() != '(' || text.back() != ')') return false;
    size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    Int64 block = 0, offset = 0;
    if (!sqlvalues::ParseInt64(text.substr(1, comma - 1), block) ||
        !sqlvalues::ParseInt64(text.substr(comma + 1, text.size() - comma - 2), offset))
        return false;
    value = (block << kTidOffsetBits) | offset;
    return true;
}

// Undoes ParseTid: 786435 >> 16 gives 12 and the low 16 bits give 3, so the text is "(12,3)"
// again.
std::string FormatTid(Int64 value) {
    return "(" + std::to_string(value >> kTidOffsetBits) + "," +
           std::to_string(value & ((Int64{1} << kTidOffsetBits) - 1)) + ")";
}
} // namespace

// A statement being written: its text, and the values of its :pN parameters.
class TServerCursor::TText {
public:
    std::string Sql;
    std::vector<TSqlBindValue> Values;

    TText& operator+=(const std::string& s) {
        Sql += s;
        return *this;
    }
    // A placeholder for `value`, cast to `type` when one is given.
    void Value(const TSqlBindValue& value, const std::string& type) {
        // The value is stored before the name is made, so the number is its position counted from
        // 1: the third value becomes :p3.
        Values.push_back(value);
        std::string name = ":p" + std::to_string(Values.size());
        Sql += type.empty() ? name : "CAST(" + name + " AS " + type + ")";
    }
    // " WHERE " for the first condition, " AND " for the others.
    void Condition() {
        Sql += FWhere ? " AND " : " WHERE ";
        FWhere = true;
    }
    // The values in the order the prepared statement numbers its parameters.
    std::vector<TSqlBindValue> Bound(const TSqlStatement& statement) const {
        // Drops the leading letter of each name and uses the rest as an index, so p3 takes
        // Values[2]. The text may therefore hold no parameters but those that Value wrote.
        std::vector<TSqlBindValue> out;
        for (const std::string& name : statement.ParamNames()) {
            Int64 n = 0;
            sqlvalues::ParseInt64(std::string_view(name).substr(1), n);
            out.push_back(Values.at(static_cast<size_t>(n - 1)));
        }
        return out;
    }

private:
    bool FWhere = false;
};

TServerCursor::TServerCursor(TSqlConnection& connection, TServerTableInfo info)
    : FConnection(connection), FInfo(std::move(info)) {
    // Slot c of the layout belongs to column c of FInfo; MakeRow, Insert and Update rely on the
    // two sharing their numbering.
    for (const TServerColumn& c : FInfo.Columns) FLayout.Add(c.DataType, c.DataSize);
    RebuildOrder();
}

TServerCursor::~TServerCursor() = default;

// ---- order and range ----

TServerOrderColumn TServerCursor::DefaultOrder(int column) const {
    TServerOrderColumn c;
    c.Column = column;
    // Ascending order puts NULL first in SQLite and last in PostgreSQL, so the default matches
    // what each engine does unasked.
    c.NullsFirst = FInfo.Dialect == sdSQLite;
    return c;
}

void TServerCursor::SetOrder(std::vector<TServerOrderColumn> columns) {
    FKeyColumns = std::move(columns);
    // The bounds hold values for the leading order columns, so they mean nothing under another
    // order.
    FStart.reset();
    FEnd.reset();
    RebuildOrder();
    First();
}

void TServerCursor::SetRange(std::optional<TBound> start, std::optional<TBound> end) {
    FStart = std::move(start);
    FEnd = std::move(end);
    // The cached count covers only the rows inside the old range.
    FCount = -1;
    First();
}

// FKeyItems lists the distinct values each row must carry for sorting and for finding it again, as
// column indexes with -1 for the locator. FOrder and FPrimaryItems hold positions in that list,
// and the Keys of a row follow it. Rows and the anchor read under the old list have their keys in
// other places, so they must go.
void TServerCursor::RebuildOrder() {
    FOrder.clear();
    FKeyItems.clear();
    FPrimaryItems.clear();
    FRows.clear();
    FAnchor.reset();
    auto keyOf = [&](int column) {
        auto at = std::find(FKeyItems.begin(), FKeyItems.end(), column);
        if (at != FKeyItems.end()) return static_cast<int>(at - FKeyItems.begin());
        FKeyItems.push_back(column);
        return static_cast<int>(FKeyItems.size() - 1);
    };
    auto notNull = [&](int column) {
        return column < 0 || FInfo.Columns[static_cast<size_t>(column)].NotNull || column == FInfo.LocatorColumn;
    };
    for (const TServerOrderColumn& c : FKeyColumns) FOrder.push_back({keyOf(c.Column), c.Descending, c.NullsFirst, notNull(c.Column)});
    bool unique = false;
    if (const TServerIndex* pk = FInfo.PrimaryKey()) {
        unique = true;
        for (size_t i = 0; i < pk->Columns.size(); ++i) {
            int column = pk->Columns[i];
            // A key column that is already in the order keeps the direction given there, as a
            // second mention could not change the sort. It still goes into FPrimaryItems, which
            // identifies rows.
            bool ordered = std::any_of(FKeyColumns.begin(), FKeyColumns.end(),
                                       [&](const TServerOrderColumn& k) { return k.Column == column; });
            // SQLite lets key columns of tables with a rowid hold NULL, repeatedly.
            bool keyNotNull = notNull(column) || FInfo.Dialect == sdPostgreSQL;
            unique = unique && keyNotNull;
            if (!ordered) FOrder.push_back({keyOf(column), pk->Descending[i], pk->NullsFirst[i], keyNotNull});
            FPrimaryItems.push_back(keyOf(column));
        }
    }
    // Ordering by a name with the primary key id gives (name, id), which no two rows share. Where
    // the key is missing or may hold NULL, the locator comes last instead; with ties left, paging
    // past a row would also skip its equals.
    if (!unique && FInfo.Locator != rlKeyColumn) FOrder.push_back({keyOf(-1), false, true, true});
    FPos = -1;
    FAtStart = true;
    FAtEnd = false;
    FFirstRecNo = -1;
}

// ---- statement parts ----

std::string TServerCursor::SelectList() const {
    // Fixes the result positions that MakeRow reads: column c stands at index c, and a separate
    // locator follows the last column. A blob that is part of the order or primary key is read in
    // full, because its value is bound in later comparisons.
    std::string list;
    for (size_t c = 0; c < FInfo.Columns.size(); ++c) {
        const TServerColumn& col = FInfo.Columns[c];
        if (!list.empty()) list += ", ";
        std::string name = QuoteIdentifier(col.Name);
        bool key = std::find(FKeyItems.begin(), FKeyItems.end(), static_cast<int>(c)) != FKeyItems.end();
        // Blob bytes come when asked for; rows only say whether there are any.
        if (IsBlobType(col.DataType) && !key) list += "CASE WHEN " + name + " IS NULL THEN NULL ELSE 1 END";
        else list += name;
    }
    if (FInfo.Locator != rlKeyColumn) list += ", " + FInfo.LocatorSQL;
    return list;
}

std::string TServerCursor::ItemSQL(int key) const {
    int column = FKeyItems[static_cast<size_t>(key)];
    return column < 0 ? FInfo.LocatorSQL : QuoteIdentifier(FInfo.Columns[static_cast<size_t>(column)].Name);
}

std::string TServerCursor::ItemCast(int key) const {
    // An empty cast makes TText::Value write a bare placeholder, which is what SQLite gets;
    // PostgreSQL placeholders name their type.
    if (FInfo.Dialect != sdPostgreSQL) return {};
    int column = FKeyItems[static_cast<size_t>(key)];
    if (column < 0) return FInfo.Locator == rlTid ? "tid" : "bigint";
    return FInfo.Columns[static_cast<size_t>(column)].CastType;
}

// Start and end are places in the sort order, not low and high values: with a descending NOT NULL
// column, an inclusive start of 90 asks for values <= 90.
void TServerCursor::AddRange(TText& t) const {
    if (FStart) {
        t.Condition();
        AddBeyond(t, FStart->Values.size(), FStart->Values, true, !FStart->Exclusive);
    }
    if (FEnd) {
        t.Condition();
        AddBeyond(t, FEnd->Values.size(), FEnd->Values, false, !FEnd->Exclusive);
    }
}

// The rows whose first `count` order values come after (forward) or before `values`, or
// equal them with `inclusive`. NULL has its place in each column's order.
void TServerCursor::AddBeyond(TText& t, size_t count, const std::vector<TSqlBindValue>& values, bool forward,
                              bool inclusive) const {
    // Without values to compare, all rows tie: an inclusive bound takes them all, an exclusive one
    // none.
    if (count == 0) {
        t += inclusive ? "TRUE" : "FALSE";
        return;
    }
    auto item = [&](size_t i) { return ItemSQL(FOrder[i].Key); };
    auto value = [&](size_t i) { t.Value(values[i], ItemCast(FOrder[i].Key)); };
    // A single comparison works only if the columns all run the same way and no NULL can occur, as
    // a NULL could make it unknown and lose the row. Going forward past (5, 7) with a and b
    // ascending gives (a, b) > (:p1, :p2).
    bool simple = true;
    for (size_t i = 0; i < count; ++i)
        simple = simple && FOrder[i].NotNull && !values[i].Null && FOrder[i].Descending == FOrder[0].Descending;
    if (simple) {
        // A row value comparison, which both engines answer from an index.
        std::string op = forward != FOrder[0].Descending ? ">" : "<";
        if (inclusive) op += "=";
        if (count == 1) {
            t += item(0) + " " + op + " ";
            value(0);
            return;
        }
        t += "(";
        for (size_t i = 0; i < count; ++i) t += (i ? ", " : "") + item(i);
        t += ") " + op + " (";
        for (size_t i = 0; i < count; ++i) {
            if (i) t += ", ";
            value(i);
        }
        t += ")";
        return;
    }
    // In SQL "= NULL" is never true, so a NULL value has to be matched with IS NULL.
    auto equal = [&](size_t i) {
        if (values[i].Null) {
            t += item(i) + " IS NULL";
        } else {
            t += item(i) + " = ";
            value(i);
        }
    };
    // One column past the value in this direction, NULLs where the column's order puts them.
    auto step = [&](size_t i) {
        const TOrderItem& o = FOrder[i];
        bool nullsAhead = forward ? !o.NullsFirst : o.NullsFirst;
        // If NULLs lie ahead, a NULL already has the last place in this column and nothing comes
        // after it; otherwise all the non-NULL values do.
        if (values[i].Null) {
            t += nullsAhead ? "FALSE" : item(i) + " IS NOT NULL";
            return;
        }
        std::string op = forward != o.Descending ? " > " : " < ";
        // NULLs satisfy neither > nor <, so a nullable column has to ask for them separately.
        bool orNull = nullsAhead && !o.NotNull;
        t += (orNull ? "(" : "") + item(i) + op;
        value(i);
        if (orNull) t += " OR " + item(i) + " IS NULL)";
    };
    // The general form has one case for each column that may be the first to differ. Take a NOT
    // NULL and b nullable with NULLs last, both ascending: going forward past (5, 7) gives (a >=
    // :p1 AND ((a > :p2) OR (a = :p3 AND (b > :p4 OR b IS NULL)))). Each mention of a value gets a
    // placeholder of its own.
    t += "(";
    bool bounded = FOrder[0].NotNull && !values[0].Null;
    if (bounded) {
        // A bound on the first column, so that an index can start there.
        t += item(0) + (forward != FOrder[0].Descending ? " >= " : " <= ");
        value(0);
        t += " AND (";
    }
    for (size_t i = 0; i < count; ++i) {
        if (i) t += " OR ";
        t += "(";
        for (size_t j = 0; j < i; ++j) {
            equal(j);
            t += " AND ";
        }
        step(i);
        t += ")";
    }
    // Equality in all the given columns is a case of its own. With fewer values than order
    // columns, it takes in the rows that share those leading values.
    if (inclusive) {
        t += " OR (";
        for (size_t j = 0; j < count; ++j) {
            if (j) t += " AND ";
            equal(j);
        }
        t += ")";
    }
    if (bounded) t += ")";
    t += ")";
}

// Pairs values[i] with FOrder[i], so the values must come in sort order, not in table order.
void TServerCursor::AddEqual(TText& t, size_t count, const std::vector<TSqlBindValue>& values) const {
    if (count == 0) {
        t += "TRUE";
        return;
    }
    t += "(";
    for (size_t i = 0; i < count; ++i) {
        if (i) t += " AND ";
        std::string item = ItemSQL(FOrder[i].Key);
        if (values[i].Null) {
            t += item + " IS NULL";
        } else {
            t += item + " = ";
            t.Value(values[i], ItemCast(FOrder[i].Key));
        }
    }
    t += ")";
}

// Finds `row` again: by its primary key, or by its locator when there is none.
void TServerCursor::AddRowKey(TText& t, const TRow& row) const {
    if (FPrimaryItems.empty()) {
        AddLocator(t, row.Locator);
        return;
    }
    t += "(";
    for (size_t i = 0; i < FPrimaryItems.size(); ++i) {
        int key = FPrimaryItems[i];
        if (i) t += " AND ";
        // These are the key values as last read, so Update can find the row even while it assigns
        // new ones to the key columns.
        const TSqlBindValue& v = row.Keys[static_cast<size_t>(key)];
        if (v.Null) {
            t += ItemSQL(key) + " IS NULL";
        } else {
            t += ItemSQL(key) + " = ";
            t.Value(v, ItemCast(key));
        }
    }
    t += ")";
}

void TServerCursor::AddLocator(TText& t, Int64 locator) const {
    TSqlBindValue v;
    v.Null = false;
    std::string cast;
    // A tid is bound as text and converted by the CAST in the statement; other locators are bound
    // as 64-bit integers.
    if (FInfo.Locator == rlTid) {
        v.Type = ftString;
        v.Bytes = FormatTid(locator);
        cast = "tid";
    } else {
        v.Type = ftLargeint;
        v.Int = locator;
        if (FInfo.Dialect == sdPostgreSQL) cast = FInfo.Columns[static_cast<size_t>(FInfo.LocatorColumn)].CastType;
    }
    t += FInfo.LocatorSQL + " = ";
    t.Value(v, cast);
}

void TServerCursor::AddOrderBy(TText& t, bool forward) const {
    t += " ORDER BY ";
    for (size_t i = 0; i < FOrder.size(); ++i) {
        const TOrderItem& o = FOrder[i];
        // Going backward flips both the direction and the place of NULLs, which gives the exact
        // reverse of the forward order. FetchBackward depends on that.
        bool descending = forward ? o.Descending : !o.Descending;
        bool nullsFirst = forward ? o.NullsFirst : !o.NullsFirst;
        if (i) t += ", ";
        t += ItemSQL(o.Key);
        if (descending) t += " DESC";
        if (o.NotNull) continue;
        // Said only where it differs from the engine's own habit, which indexes follow.
        bool engineNullsFirst = FInfo.Dialect == sdSQLite ? !descending : descending;
        // In SQLite, ascending with NULLs first needs no clause, while descending with NULLs first
        // gets one. PostgreSQL has the clause written for each nullable item.
        if (FInfo.Dialect == sdPostgreSQL || nullsFirst != engineNullsFirst) t += nullsFirst ? " NULLS FIRST" : " NULLS LAST";
    }
}

std::vector<TSqlBindValue> TServerCursor::OrderValues(const TRow& row) const {
    std::vector<TSqlBindValue> values;
    for (const TOrderItem& o : FOrder) values.push_back(row.Keys[static_cast<size_t>(o.Key)]);
    return values;
}

// ---- running statements ----

TServerCursor::TRow TServerCursor::MakeRow(const TSqlResult& r) const {
    TRow row;
    row.Data.assign(static_cast<size_t>(FLayout.RecordSize()), 0);
    const int n = static_cast<int>(FInfo.Columns.size());
    for (int c = 0; c < n; ++c) sqlrecord::ReadValue(r, c, FLayout.Slot(c), row.Data.data(), FInfo.Columns[static_cast<size_t>(c)].Name);
    switch (FInfo.Locator) {
    case rlKeyColumn: row.Locator = r.AsInt64(FInfo.LocatorColumn); break;
    case rlRowId: row.Locator = r.AsInt64(n); break;
    case rlTid:
        if (!ParseTid(r.AsText(n), row.Locator))
            DatabaseError("Unexpected row identity '" + std::string(r.AsText(n)) + "' in table '" + FInfo.DisplayName + "'");
        break;
    case rlNone: break;
    }
    // Keys follow the order of FKeyItems, where -1 stands for the locator at index n, one past the
    // table's columns.
    for (int column : FKeyItems) row.Keys.push_back(sqlrecord::RawValue(r, column < 0 ? n : column));
    return row;
}

// Reads the result to its end and copies the rows out, so that no result stays open between calls.
// If a row cannot be converted, the result is closed before the error travels on.
std::vector<TServerCursor::TRow> TServerCursor::Fetch(const TText& t) {
    std::unique_ptr<TSqlStatement> st = FConnection.Prepare(t.Sql);
    TSqlResult& r = st->Open(t.Bound(*st));
    std::vector<TRow> rows;
    try {
        while (r.Next()) rows.push_back(MakeRow(r));
    } catch (...) {
        st->CloseResult();
        throw;
    }
    st->CloseResult();
    return rows;
}

// Expects a statement that yields a single number; no row at all counts as 0.
Int64 TServerCursor::Count(const TText& t) {
    std::unique_ptr<TSqlStatement> st = FConnection.Prepare(t.Sql);
    TSqlResult& r = st->Open(t.Bound(*st));
    Int64 n = r.Next() ? r.AsInt64(0) : 0;
    st->CloseResult();
    return n;
}

std::optional<TServerCursor::TRow> TServerCursor::FetchByLocator(Int64 locator, bool inRange) {
    TText t;
    t += "SELECT " + SelectList() + " FROM " + FInfo.QualifiedName;
    t.Condition();
    AddLocator(t, locator);
    // The locator alone identifies the row; the range conditions make the answer empty when the
    // row exists but lies outside the range.
    if (inRange) AddRange(t);
    std::vector<TRow> rows = Fetch(t);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

// The pointer leads into FRows, so it must not be kept across a call that changes the window.
const TServerCursor::TRow* TServerCursor::FindRow(Int64 locator) const {
    for (const TRow& row : FRows)
        if (row.Locator == locator) return &row;
    return nullptr;
}

// ---- the window of rows ----

void TServerCursor::Reset(std::vector<TRow> rows, bool atStart, bool atEnd) {
    FRows.clear();
    for (TRow& r : rows) FRows.push_back(std::move(r));
    // Callers pass at least one row, and the first becomes the current one.
    FPos = 0;
    FAtStart = atStart;
    FAtEnd = atEnd;
    FFirstRecNo = atStart ? 1 : -1;
}

// Continues after the last row held by comparing order values, not by counting rows, so insertions
// and deletions before that point do not shift the page. An empty window reads from the start of
// the range.
int TServerCursor::FetchForward() {
    TText t;
    t += "SELECT " + SelectList() + " FROM " + FInfo.QualifiedName;
    AddRange(t);
    bool fromStart = FRows.empty();
    if (!fromStart) {
        t.Condition();
        AddBeyond(t, FOrder.size(), OrderValues(FRows.back()), true, false);
    }
    AddOrderBy(t, true);
    t += " LIMIT " + std::to_string(kPageRows);
    std::vector<TRow> rows = Fetch(t);
    if (fromStart) {
        FAtStart = true;
        FFirstRecNo = 1;
    }
    // A short page proves that the end was reached. A full one does not, even if it held the last
    // row; the next call then reads nothing and settles it.
    if (static_cast<int>(rows.size()) < kPageRows) FAtEnd = true;
    for (TRow& r : rows) FRows.push_back(std::move(r));
    // Rows leave at the far side to bound the window, and each one shifts FPos and the first row's
    // number: dropping 3 rows turns a first number of 1 into 4.
    while (static_cast<int>(FRows.size()) > kWindowRows) {
        FRows.pop_front();
        --FPos;
        FAtStart = false;
        if (FFirstRecNo >= 0) ++FFirstRecNo;
    }
    return static_cast<int>(rows.size());
}

int TServerCursor::FetchBackward() {
    TText t;
    t += "SELECT " + SelectList() + " FROM " + FInfo.QualifiedName;
    AddRange(t);
    bool fromEnd = FRows.empty();
    if (!fromEnd) {
        t.Condition();
        AddBeyond(t, FOrder.size(), OrderValues(FRows.front()), false, false);
    }
    AddOrderBy(t, false);
    t += " LIMIT " + std::to_string(kPageRows);
    std::vector<TRow> rows = Fetch(t);
    const int n = static_cast<int>(rows.size());
    if (fromEnd) {
        FAtEnd = true;
        FFirstRecNo = -1;
    } else if (FFirstRecNo >= 0) {
        FFirstRecNo -= n;
    }
    // The page arrives nearest row first, so pushing each to the front restores the forward order:
    // 9, 8, 7 read before 10 become 7, 8, 9, 10.
    for (TRow& r : rows) FRows.push_front(std::move(r));
    // Positions count from the front of the window, so the current row moves up by n. After Last,
    // FPos goes from 0 to n, just behind the last row, and Prior steps back onto it.
    FPos += n;
    if (n < kPageRows) {
        FAtStart = true;
        FFirstRecNo = 1;
    }
    while (static_cast<int>(FRows.size()) > kWindowRows) {
        FRows.pop_back();
        FAtEnd = false;
    }
    return n;
}

// Reads nothing: the window is left empty with FPos before the first row, and the following Next
// loads the first page.
void TServerCursor::First() {
    FRows.clear();
    FPos = -1;
    FAtStart = true;
    FAtEnd = false;
    FFirstRecNo = -1;
}

// Also reads nothing. FAtEnd makes a following Next return null without a query, while the cleared
// FAtStart makes Prior read the final page.
void TServerCursor::Last() {
    FRows.clear();
    FPos = 0;
    FAtStart = false;
    FAtEnd = true;
    FFirstRecNo = -1;
}

// Past the end FPos rests at the window's size, so that Prior then returns the last row. The
// pointer leads into the cursor's own row buffer and must not be used after the window changes.
const std::uint8_t* TServerCursor::Next() {
    auto size = [&] { return static_cast<long>(FRows.size()); };
    if (FPos + 1 >= size() && !FAtEnd) FetchForward();
    if (FPos + 1 < size()) return FRows[static_cast<size_t>(++FPos)].Data.data();
    FPos = size();
    return nullptr;
}

const std::uint8_t* TServerCursor::Prior() {
    if (FPos > static_cast<long>(FRows.size())) FPos = static_cast<long>(FRows.size());
    if (FPos <= 0 && !FAtStart) FetchBackward();
    if (FPos > 0) return FRows[static_cast<size_t>(--FPos)].Data.data();
    // Resting at -1 lets the following Next return the first row.
    FPos = -1;
    return nullptr;
}

const std::uint8_t* TServerCursor::Current() const {
    if (FPos < 0 || FPos >= static_cast<long>(FRows.size())) return nullptr;
    return FRows[static_cast<size_t>(FPos)].Data.data();
}

Int64 TServerCursor::Locator() const {
    return Current() ? FRows[static_cast<size_t>(FPos)].Locator : 0;
}

// Tries the window, then the database, and at last the row saved by Refresh. False means that the
// row itself was not found; the position is then either where it used to be or before the first
// row.
bool TServerCursor::Goto(Int64 locator) {
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].Locator == locator) {
            FPos = static_cast<long>(i);
            return true;
        }
    if (std::optional<TRow> row = FetchByLocator(locator, true)) {
        std::vector<TRow> rows;
        rows.push_back(std::move(*row));
        Reset(std::move(rows), false, false);
        return true;
    }
    if (FAnchor && FAnchor->Locator == locator) {
        // Gone: the rows after it in the order take its place.
        std::vector<TRow> rows;
        rows.push_back(*FAnchor);
        Reset(std::move(rows), false, false);
        // The saved row serves only as a starting point: what follows its order values is read,
        // then it is erased and its successor takes its position. If nothing follows, the window
        // is empty and the position is behind the last row.
        FetchForward();
        FRows.erase(FRows.begin() + FPos);
        return false;
    }
    First();
    return false;
}

bool TServerCursor::Seek(const std::vector<TSqlBindValue>& key, TServerSeek mode) {
    // FOrder begins with the columns of FKeyColumns, so key[i] belongs to FOrder[i]; surplus key
    // values are ignored.
    size_t count = std::min(key.size(), FKeyColumns.size());
    TText t;
    t += "SELECT " + SelectList() + " FROM " + FInfo.QualifiedName;
    AddRange(t);
    t.Condition();
    if (mode == ssExact) AddEqual(t, count, key);
    else AddBeyond(t, count, key, true, mode == ssNearest);
    AddOrderBy(t, true);
    t += " LIMIT " + std::to_string(kPageRows);
    std::vector<TRow> rows = Fetch(t);
    if (rows.empty()) {
        // For the inexact modes, no match means that the place sought is behind the last row. A
        // failed exact search leaves the position as it was.
        if (mode != ssExact) Last();
        return false;
    }
    // The rows that match an exact key are not all the rows that follow it.
    bool atEnd = mode != ssExact && static_cast<int>(rows.size()) < kPageRows;
    Reset(std::move(rows), false, atEnd);
    return true;
}

void TServerCursor::Refresh() {
    // The copy outlives the cleared window, so a later Goto with its locator can find the spot
    // even if the row has been deleted meanwhile.
    if (Current()) FAnchor = std::make_unique<TRow>(FRows[static_cast<size_t>(FPos)]);
    First();
    FCount = -1;
}

// ---- positions ----

Int64 TServerCursor::RecordCount() {
    // Counted once, then kept until a new range, a refresh or a write through this cursor sets it
    // back to -1.
    if (FCount < 0) {
        TText t;
        t += "SELECT count(*) FROM " + FInfo.QualifiedName;
        AddRange(t);
        FCount = Count(t);
    }
    return FCount;
}

Int64 TServerCursor::RecNo(Int64 locator) {
    auto before = [&](const TRow& row) {
        TText t;
        t += "SELECT count(*) FROM " + FInfo.QualifiedName;
        AddRange(t);
        t.Condition();
        AddBeyond(t, FOrder.size(), OrderValues(row), false, false);
        return Count(t);
    };
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].Locator == locator) {
            // Only the front row has to be counted, and the others add their index: with 40 rows
            // before the front it is number 41, and the row at index 2 is number 43.
            if (FFirstRecNo < 0) FFirstRecNo = FAtStart ? 1 : before(FRows.front()) + 1;
            return FFirstRecNo + static_cast<Int64>(i);
        }
    std::optional<TRow> row = FetchByLocator(locator, true);
    // A row that is gone or outside the range has no number and gives -1.
    return row ? before(*row) + 1 : -1;
}

// Gives -1 when a comes before b in the sort order and 1 when it comes after. Unless both are in
// the window, the database counts the rows that have locator a and lie before b, which is 1 or 0.
// The range plays no part.
int TServerCursor::Compare(Int64 a, Int64 b) {
    if (a == b) return 0;
    long ia = -1, ib = -1;
    for (size_t i = 0; i < FRows.size(); ++i) {
        if (FRows[i].Locator == a) ia = static_cast<long>(i);
        if (FRows[i].Locator == b) ib = static_cast<long>(i);
    }
    if (ia >= 0 && ib >= 0) return ia < ib ? -1 : 1;
    std::optional<TRow> rowB;
    if (ib >= 0) rowB = FRows[static_cast<size_t>(ib)];
    else rowB = FetchByLocator(b, false);
    // Without row b there are no order values to compare with, so the locator numbers decide.
    if (!rowB) return a < b ? -1 : 1;
    TText t;
    t += "SELECT count(*) FROM " + FInfo.QualifiedName;
    t.Condition();
    AddLocator(t, a);
    t.Condition();
    AddBeyond(t, FOrder.size(), OrderValues(*rowB), false, false);
    return Count(t) > 0 ? -1 : 1;
}

// Ignores the range, unlike Goto, and takes a row held in the window as present without a query.
bool TServerCursor::Exists(Int64 locator) {
    if (FindRow(locator)) return true;
    TText t;
    t += "SELECT count(*) FROM " + FInfo.QualifiedName;
    t.Condition();
    AddLocator(t, locator);
    return Count(t) > 0;
}

// ---- rows ----

std::string TServerCursor::ReadBlob(Int64 locator, int column) {
    const TServerColumn& col = FInfo.Columns[static_cast<size_t>(column)];
    TText t;
    t += "SELECT " + QuoteIdentifier(col.Name) + " FROM " + FInfo.QualifiedName;
    t.Condition();
    // The primary key is preferred because it still finds a row that was updated elsewhere,
    // whereas PostgreSQL gives an updated row a new ctid.
    if (const TRow* row = FindRow(locator)) AddRowKey(t, *row);
    else AddLocator(t, locator);
    std::unique_ptr<TSqlStatement> st = FConnection.Prepare(t.Sql);
    TSqlResult& r = st->Open(t.Bound(*st));
    std::string bytes;
    // NULL, an empty value and a vanished row all come back as an empty string.
    if (r.Next() && r.Kind(0) != TSqlValueKind::Null) {
        bool text = col.DataType == ftMemo || col.DataType == ftFmtMemo || col.DataType == ftOraClob;
        bytes = text ? std::string(r.AsText(0)) : std::string(r.AsBytes(0));
    }
    st->CloseResult();
    return bytes;
}

bool TServerCursor::Reread() {
    if (!Current()) return false;
    TText t;
    t += "SELECT " + SelectList() + " FROM " + FInfo.QualifiedName;
    t.Condition();
    AddRowKey(t, FRows[static_cast<size_t>(FPos)]);
    std::vector<TRow> rows = Fetch(t);
    // The old copy stays in the window when the row is no longer found.
    if (rows.empty()) return false;
    FRows[static_cast<size_t>(FPos)] = std::move(rows.front());
    return true;
}

void TServerCursor::CheckKey() const {
    if (!FInfo.PrimaryKey()) DatabaseError(Format(sqlconsts::SNoPrimaryKey, {FInfo.DisplayName}));
}

void TServerCursor::Insert(const std::uint8_t* row, const std::vector<const std::string*>& blobs) {
    CheckKey();
    // NULL fields and missing or empty blobs are left out of the statement, so the database fills
    // in the defaults of those columns.
    std::vector<std::pair<size_t, TSqlBindValue>> values;
    for (size_t c = 0; c < FInfo.Columns.size(); ++c) {
        const TServerColumn& col = FInfo.Columns[c];
        if (col.ReadOnly) continue;
        if (IsBlobType(col.DataType)) {
            if (c >= blobs.size() || !blobs[c] || blobs[c]->empty()) continue;
            TSqlBindValue v;
            v.Type = col.DataType;
            v.Null = false;
            v.Bytes = *blobs[c];
            values.emplace_back(c, std::move(v));
        } else if (!record::IsNull(row, FLayout.Slot(static_cast<int>(c)))) {
            values.emplace_back(c, sqlrecord::BindValue(row, FLayout.Slot(static_cast<int>(c))));
        }
    }
    TText t;
    t += "INSERT INTO " + FInfo.QualifiedName;
    if (values.empty()) {
        t += " DEFAULT VALUES";
    } else {
        t += " (";
        for (size_t i = 0; i < values.size(); ++i) t += (i ? ", " : "") + QuoteIdentifier(FInfo.Columns[values[i].first].Name);
        t += ") VALUES (";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) t += ", ";
            t.Value(values[i].second, FInfo.Dialect == sdPostgreSQL ? FInfo.Columns[values[i].first].CastType : "");
        }
        t += ")";
    }
    // Brings back the row as stored, with its locator and any defaults or generated keys, which
    // the caller's buffer does not have.
    t += " RETURNING " + SelectList();
    std::vector<TRow> rows = Fetch(t);
    FCount = -1;
    if (rows.empty()) {
        First();
        return;
    }
    Int64 locator = rows.front().Locator;
    // The neighbours of the new row are not known, so both flags are false and Next and Prior will
    // read them.
    Reset(std::move(rows), false, false);
    // A row outside the range is written but not shown.
    if ((FStart || FEnd) && !FetchByLocator(locator, true)) First();
}

void TServerCursor::Update(const std::uint8_t* row, const std::vector<bool>& changed,
                           const std::vector<const std::string*>& blobs) {
    CheckKey();
    if (!Current()) DatabaseError(Format(sqlconsts::SRowGone, {FInfo.DisplayName}));
    TText t;
    t += "UPDATE " + FInfo.QualifiedName + " SET ";
    bool any = false;
    for (size_t c = 0; c < FInfo.Columns.size(); ++c) {
        const TServerColumn& col = FInfo.Columns[c];
        if (col.ReadOnly || c >= changed.size() || !changed[c]) continue;
        TSqlBindValue v;
        if (IsBlobType(col.DataType)) {
            v.Type = col.DataType;
            // A changed blob without bytes is written as NULL.
            v.Null = c >= blobs.size() || !blobs[c] || blobs[c]->empty();
            if (!v.Null) v.Bytes = *blobs[c];
        } else {
            v = sqlrecord::BindValue(row, FLayout.Slot(static_cast<int>(c)));
        }
        t += (any ? ", " : "") + QuoteIdentifier(col.Name) + " = ";
        t.Value(v, FInfo.Dialect == sdPostgreSQL ? col.CastType : "");
        any = true;
    }
    // With no column to assign, the SET list would be empty and the statement invalid.
    if (!any) return;
    t.Condition();
    AddRowKey(t, FRows[static_cast<size_t>(FPos)]);
    t += " RETURNING " + SelectList();
    std::vector<TRow> rows = Fetch(t);
    if (rows.empty()) DatabaseError(Format(sqlconsts::SRowGone, {FInfo.DisplayName}));
    FCount = -1;
    // Taken from the returned row, since the update may have changed the locator.
    Int64 locator = rows.front().Locator;
    // New values can move the row in the sort order, so the old neighbours are dropped with the
    // window.
    Reset(std::move(rows), false, false);
    if ((FStart || FEnd) && !FetchByLocator(locator, true)) First();
}

void TServerCursor::Delete() {
    CheckKey();
    if (!Current()) DatabaseError(Format(sqlconsts::SRowGone, {FInfo.DisplayName}));
    TText t;
    t += "DELETE FROM " + FInfo.QualifiedName;
    t.Condition();
    AddRowKey(t, FRows[static_cast<size_t>(FPos)]);
    std::unique_ptr<TSqlStatement> st = FConnection.Prepare(t.Sql);
    if (st->Execute(t.Bound(*st)) == 0) DatabaseError(Format(sqlconsts::SRowGone, {FInfo.DisplayName}));
    // The fetch below has to come before the erase: it continues from the last row held, and a
    // window emptied by the erase would make it read from the start of the range. It may also trim
    // the front and lower FPos, so the erase uses the updated position.
    FCount = -1;
    // The row that follows takes the deleted one's place; it may have to be read first.
    if (FPos + 1 >= static_cast<long>(FRows.size()) && !FAtEnd) FetchForward();
    FRows.erase(FRows.begin() + FPos);
}

std::size_t TServerCursor::MemoryUsage() const {
    // Adds up capacities rather than sizes, as that is what the buffers really occupy.
    std::size_t bytes = 0;
    for (const TRow& row : FRows) {
        bytes += sizeof row + row.Data.capacity() + row.Keys.capacity() * sizeof(TSqlBindValue);
        for (const TSqlBindValue& v : row.Keys) bytes += v.Bytes.capacity();
    }
    return bytes;
}

} // namespace vcl
