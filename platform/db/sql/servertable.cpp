/*
 * Turns a table name given by a caller into a full description of that table, read from the
 * PostgreSQL or SQLite catalog. The name is split into parts and looked up, then columns and
 * usable indexes are read with dialect-specific queries into one common structure. Column types
 * are settled only after the indexes are known, because an indexed text column must become a
 * bounded string rather than a memo. The row locator is chosen last, since it depends on the
 * primary key and on the settled types. Raw typings travel beside the columns in a parallel vector
 * until then. A bad name, a missing table or a table without a locator raises an error.
 */
#include "db/sql/servertable.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "db/core/dberrors.h"
#include "db/sql/columntypes.h"
#include "db/sql/sqlconsts.h"
#include "db/sql/sqlvalues.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {

// PostgreSQL's index option bits (pg_index.indoption).
constexpr int kIndexOptionDesc = 1;
constexpr int kIndexOptionNullsFirst = 2;

// Quoted is kept because a quoted part must match the PostgreSQL catalog exactly, while an
// unquoted one may also match in lower case.
struct TNamePart {
    std::string Text;
    bool Quoted = false;
};

// "a", "s.a", "\"S\".\"A b\"": the parts, unquoted.
std::vector<TNamePart> SplitTableName(const std::string& name) {
    std::vector<TNamePart> parts;
    size_t i = 0;
    // Every malformed name ends here. The lambda has no return statement of its own and relies on
    // DatabaseError raising; its return type only lets the parser write "return bad()".
    auto bad = [&]() -> std::vector<TNamePart> { DatabaseError(Format(sqlconsts::SInvalidTableName, {name})); };
    std::string trimmed = Trim(name);
    // The test is <= so that an empty name still enters the loop once, yields an empty part and is
    // refused below.
    while (i <= trimmed.size()) {
        TNamePart part;
        if (i < trimmed.size() && trimmed[i] == '"') {
            part.Quoted = true;
            ++i;
            for (;;) {
                if (i >= trimmed.size()) return bad();
                // A doubled quote inside quotes is one literal quote, so "a""b" gives a"b. A
                // single quote ends the part, and running out of text before it is an error. Dots
                // and spaces in between belong to the name.
                if (trimmed[i] == '"') {
                    if (i + 1 < trimmed.size() && trimmed[i + 1] == '"') {
                        part.Text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part.Text += trimmed[i++];
            }
        } else {
            // An unquoted part runs to the next dot and loses the blanks around it, so s . a gives
            // s and a. A quote in the middle of it is refused.
            while (i < trimmed.size() && trimmed[i] != '.') {
                if (trimmed[i] == '"') return bad();
                part.Text += trimmed[i++];
            }
            part.Text = Trim(part.Text);
        }
        // A NUL character is refused along with an empty part, whether quoted or not.
        if (part.Text.empty() || part.Text.find('\0') != std::string::npos) return bad();
        parts.push_back(std::move(part));
        if (i >= trimmed.size()) break;
        // Only a dot may follow a part, so text right after a closing quote is an error. The check
        // after the dot refuses a name that ends in one.
        if (trimmed[i] != '.') return bad();
        ++i;
        if (i >= trimmed.size()) return bad();
    }
    // At most a schema and a table are accepted; a.b.c is refused.
    if (parts.empty() || parts.size() > 2) return bad();
    return parts;
}

// The spellings a part may have in the catalog, most literal first.
std::vector<std::string> Spellings(const TNamePart& part) {
    // MyTable gives MyTable, then mytable; "MyTable" in quotes gives only itself. Trying the
    // literal spelling first lets a mixed-case table be found without quotes, although PostgreSQL
    // itself would fold the name to lower case.
    std::vector<std::string> out{part.Text};
    if (!part.Quoted && LowerCase(part.Text) != part.Text) out.push_back(LowerCase(part.Text));
    return out;
}

// Wraps a string as a non-null parameter, so that names reach the catalog queries as values and
// are never spliced into the SQL.
TSqlBindValue Text(const std::string& s) {
    TSqlBindValue v;
    v.Type = ftString;
    v.Null = false;
    v.Bytes = s;
    return v;
}

// Runs a catalog query; parameters are given in the order the text names them.
void ForRows(TSqlConnection& c, const std::string& sql, const std::vector<TSqlBindValue>& values,
             const std::function<void(TSqlResult&)>& row) {
    // The statement owns the result that r refers to, so it has to outlive the loop. Callbacks run
    // once per row and cannot stop the loop; those that want only the first row ignore the later
    // ones.
    std::unique_ptr<TSqlStatement> st = c.Prepare(sql);
    TSqlResult& r = st->Open(values);
    while (r.Next()) row(r);
    st->CloseResult();
}

bool AsBool(TSqlResult& r, int column) {
    // SQLite reports its flags as integers, where nonzero is true. Other values are parsed from
    // their text, starting from false.
    if (r.Kind(column) == TSqlValueKind::Integer) return r.AsInt64(column) != 0;
    bool b = false;
    sqlvalues::ParseBool(r.AsText(column), b);
    return b;
}

// "1 3 -2" (an int2vector as text).
std::vector<int> Numbers(std::string_view text) {
    std::vector<int> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        Integer n;
        // A piece that is not a number, such as the empty one between two blanks, is dropped. An
        // empty text gives an empty list.
        if (TryStrToInt(text.substr(i, end - i), n)) out.push_back(n);
        i = end + 1;
    }
    return out;
}

// A column as read from the catalog, before its type is settled.
struct TRawColumn {
    TColumnTyping Typing;
    Integer DeclaredChars = 0;  // text: the declared length in characters, 0 for none
};

// Kind holds the catalog's own word: a relkind letter such as r for PostgreSQL, table or view for
// SQLite. Oid is filled only for PostgreSQL and WithoutRowId only for SQLite.
struct TFound {
    std::string Schema, Name, Kind, Oid;
    bool WithoutRowId = false;
};

// ---- PostgreSQL ----

std::optional<TFound> FindPg(TSqlConnection& c, const std::vector<TNamePart>& parts) {
    // The text ends in AND so that each lookup can add its own schema condition. The accepted
    // kinds are ordinary and partitioned tables, views, materialized views and foreign tables;
    // indexes and sequences share pg_class and must be kept out.
    const std::string base =
        "SELECT c.oid::text, n.nspname, c.relname, c.relkind FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relname = :name AND c.relkind IN ('r', 'p', 'v', 'm', 'f') AND ";
    std::optional<TFound> found;
    auto take = [&](TSqlResult& r) {
        if (found) return;
        found = TFound{std::string(r.AsText(1)), std::string(r.AsText(2)), std::string(r.AsText(3)),
                       std::string(r.AsText(0))};
    };
    const TNamePart& table = parts.back();
    if (parts.size() == 1) {
        for (const std::string& name : Spellings(table)) {
            // A bare name is resolved through the connection's search_path: a table hidden by one
            // of the same name in an earlier schema is not visible and does not match.
            ForRows(c, base + "pg_catalog.pg_table_is_visible(c.oid)", {Text(name)}, take);
            if (found) return found;
        }
        return found;
    }
    // The schema's spelling varies slowest: S.T is tried as S.T, S.t, s.T and s.t, and the first
    // hit wins. Values are passed in the order the text names them, name before schema.
    for (const std::string& schema : Spellings(parts[0]))
        for (const std::string& name : Spellings(table)) {
            ForRows(c, base + "n.nspname = :schema", {Text(name), Text(schema)}, take);
            if (found) return found;
        }
    return found;
}

void ReadPgColumns(TSqlConnection& c, const TFound& t, TServerTableInfo& info, std::vector<TRawColumn>& raw) {
    // For a column of a domain type, the query gives the base type and the domain's own modifier,
    // so the column is typed like its base. typbasetype is 0 for other types, which NULLIF and
    // COALESCE turn into the column's own type. Dropped columns stay in pg_attribute and are
    // filtered out.
    ForRows(c,
            "SELECT a.attname, COALESCE(NULLIF(ty.typbasetype, 0), a.atttypid)::int8, "
            "CASE WHEN ty.typbasetype <> 0 THEN ty.typtypmod ELSE a.atttypmod END, a.attnotnull, a.atthasdef, "
            "a.attidentity, a.attgenerated, pg_catalog.quote_ident(bn.nspname) || '.' || pg_catalog.quote_ident(bt.typname), "
            "COALESCE(pg_catalog.pg_get_expr(d.adbin, d.adrelid), '') "
            "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_type ty ON ty.oid = a.atttypid "
            "JOIN pg_catalog.pg_type bt ON bt.oid = COALESCE(NULLIF(ty.typbasetype, 0), a.atttypid) "
            "JOIN pg_catalog.pg_namespace bn ON bn.oid = bt.typnamespace "
            "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
            "WHERE a.attrelid = CAST(:oid AS pg_catalog.oid) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
            {Text(t.Oid)}, [&](TSqlResult& r) {
                TServerColumn col;
                col.Name = r.AsText(0);
                auto oid = static_cast<Cardinal>(r.AsInt64(1));
                auto mod = static_cast<Integer>(r.AsInt64(2));
                col.NotNull = AsBool(r, 3);
                std::string identity(r.AsText(5)), generated(r.AsText(6)), defaultExpr(r.AsText(8));
                // An identity column has no entry as a default, yet the server fills it, so it
                // counts as having one.
                col.HasDefault = AsBool(r, 4) || !identity.empty();
                // Identity "a" is GENERATED ALWAYS, which refuses ordinary written values. The BY
                // DEFAULT kind accepts them and stays writable.
                col.ReadOnly = identity == "a" || !generated.empty();
                col.CastType = r.AsText(7);
                TRawColumn rc;
                rc.Typing = PgColumnTyping(oid, mod);
                if (rc.Typing.SizeFromValues) rc.DeclaredChars = rc.Typing.DisplayWidth;
                // A serial column is recognised by a default that starts with nextval(. Only
                // columns typed ftInteger become ftAutoInc; a sequence on another type keeps that
                // type.
                bool sequence = !identity.empty() || defaultExpr.rfind("nextval(", 0) == 0;
                if (sequence && generated.empty() && rc.Typing.DataType == ftInteger) rc.Typing.DataType = ftAutoInc;
                // Both vectors grow together, so raw[i] describes info.Columns[i]. SettleTypes
                // depends on that.
                info.Columns.push_back(std::move(col));
                raw.push_back(rc);
            });
}

void ReadPgIndexes(TSqlConnection& c, const TFound& t, TServerTableInfo& info) {
    // Only indexes that give a complete order over plain columns are taken: B-tree, valid, not
    // partial and without expressions. A partial index would miss rows, and other access methods
    // keep no order.
    ForRows(c,
            "SELECT i.relname, x.indisprimary, x.indisunique, x.indkey::text, x.indoption::text, x.indnkeyatts "
            "FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid "
            "JOIN pg_catalog.pg_am m ON m.oid = i.relam "
            "WHERE x.indrelid = CAST(:oid AS pg_catalog.oid) AND m.amname = 'btree' AND x.indpred IS NULL "
            "AND x.indexprs IS NULL AND x.indisvalid ORDER BY x.indisprimary DESC, i.relname",
            {Text(t.Oid)}, [&](TSqlResult& r) {
                TServerIndex ix;
                ix.Name = r.AsText(0);
                ix.Primary = AsBool(r, 1);
                ix.Unique = AsBool(r, 2) || ix.Primary;
                std::vector<int> keys = Numbers(r.AsText(3)), options = Numbers(r.AsText(4));
                auto keyCount = static_cast<size_t>(r.AsInt64(5));
                // indkey also lists INCLUDE columns, which take no part in the order. For a key on
                // column 1 that includes column 2, indkey is "1 2" and indnkeyatts is 1, so only
                // the 1 is kept.
                keys.resize(std::min(keys.size(), keyCount));
                for (size_t k = 0; k < keys.size(); ++k) {
                    // 0 stands for an expression; attribute numbers become columns later.
                    if (keys[k] <= 0) return;
                    // This is still the attribute number less one, not a position in info.Columns.
                    // ReadServerTable adds the one back when it maps the number.
                    ix.Columns.push_back(keys[k] - 1);
                    // The two bits are independent: 0 is ascending with NULLs last, 1 is
                    // descending with NULLs last, and 3 is descending with NULLs first,
                    // PostgreSQL's default for DESC. The three vectors of an index must keep equal
                    // lengths.
                    int option = k < options.size() ? options[k] : 0;
                    ix.Descending.push_back((option & kIndexOptionDesc) != 0);
                    ix.NullsFirst.push_back((option & kIndexOptionNullsFirst) != 0);
                }
                if (!ix.Columns.empty()) info.Indexes.push_back(std::move(ix));
            });
}

// attnum values of the live columns, to map index keys onto Columns.
std::vector<int> PgColumnNumbers(TSqlConnection& c, const TFound& t) {
    // Filter and order must match those of ReadPgColumns, because the place of a number in this
    // list is taken as the index of its column.
    std::vector<int> numbers;
    ForRows(c,
            "SELECT a.attnum FROM pg_catalog.pg_attribute a WHERE a.attrelid = CAST(:oid AS pg_catalog.oid) "
            "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
            {Text(t.Oid)}, [&](TSqlResult& r) { numbers.push_back(static_cast<int>(r.AsInt64(0))); });
    return numbers;
}

// ---- SQLite ----

std::optional<TFound> FindSqlite(TSqlConnection& c, const std::vector<TNamePart>& parts) {
    // NOCASE makes the match ignore ASCII case, so the quoted flag and the alternative spellings
    // play no part here. The type filter leaves out virtual and shadow tables.
    std::string sql = "SELECT schema, name, type, wr FROM pragma_table_list WHERE name = :name COLLATE NOCASE "
                      "AND type IN ('table', 'view')";
    std::vector<TSqlBindValue> values{Text(parts.back().Text)};
    if (parts.size() == 2) {
        sql = "SELECT schema, name, type, wr FROM pragma_table_list WHERE name = :name COLLATE NOCASE "
              "AND schema = :schema COLLATE NOCASE AND type IN ('table', 'view')";
        values.push_back(Text(parts[0].Text));
    }
    // SQLite looks for a bare name in temp, then main, then the attached databases.
    sql += " ORDER BY CASE schema WHEN 'temp' THEN 0 WHEN 'main' THEN 1 ELSE 2 END";
    std::optional<TFound> found;
    ForRows(c, sql, values, [&](TSqlResult& r) {
        // The rows come in search order, so keeping the first one makes a temp table win over one
        // of the same name in main.
        if (found) return;
        TFound f;
        f.Schema = r.AsText(0);
        f.Name = r.AsText(1);
        f.Kind = r.AsText(2);
        f.WithoutRowId = AsBool(r, 3);
        found = f;
    });
    return found;
}

void ReadSqliteColumns(TSqlConnection& c, const TFound& t, TServerTableInfo& info, std::vector<TRawColumn>& raw,
                       std::vector<std::pair<int, int>>& keyColumns) {
    ForRows(c,
            "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(:table, :schema) "
            "WHERE hidden <> 1 ORDER BY cid",
            {Text(t.Name), Text(t.Schema)}, [&](TSqlResult& r) {
                TServerColumn col;
                col.Name = r.AsText(0);
                std::string decl(r.AsText(1));
                col.NotNull = AsBool(r, 2);
                col.HasDefault = r.Kind(3) != TSqlValueKind::Null;
                Int64 pk = r.AsInt64(4), hidden = r.AsInt64(5);
                // SQLite marks generated columns with 2 (virtual) or 3 (stored), and neither can
                // be written. The value 1, a hidden column of a virtual table, is already excluded
                // by the query.
                col.ReadOnly = hidden >= 2;
                TRawColumn rc;
                rc.Typing = SqliteColumnTyping(decl);
                if (rc.Typing.DataType == ftUnknown) rc.Typing.SizeFromValues = true;
                // The declared length comes from Size here, while the PostgreSQL reader takes it
                // from DisplayWidth.
                rc.DeclaredChars = rc.Typing.SizeFromValues ? rc.Typing.Size : 0;
                // pk is the column's place in the primary key, from 1, and 0 outside it. The place
                // goes first in the pair so that plain sorting gives key order; the size of
                // info.Columns is the index this column is about to get.
                if (pk > 0) keyColumns.emplace_back(static_cast<int>(pk), static_cast<int>(info.Columns.size()));
                // An INTEGER PRIMARY KEY is the rowid: SQLite numbers new rows when it is left out.
                if (pk == 1 && SameText(Trim(decl), "INTEGER")) col.HasDefault = true;
                info.Columns.push_back(std::move(col));
                raw.push_back(rc);
            });
}

void ReadSqliteIndexes(TSqlConnection& c, const TFound& t, TServerTableInfo& info) {
    struct TListed {
        std::string Name;
        bool Unique, Primary, Partial;
    };
    // The list is read to its end before the indexes are examined, so the outer query is closed
    // when the inner ones run.
    std::vector<TListed> listed;
    ForRows(c, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(:table, :schema)",
            {Text(t.Name), Text(t.Schema)}, [&](TSqlResult& r) {
                listed.push_back({std::string(r.AsText(0)), AsBool(r, 1), r.AsText(2) == "pk", AsBool(r, 3)});
            });
    for (const TListed& l : listed) {
        if (l.Partial) continue;
        TServerIndex ix;
        ix.Name = l.Name;
        ix.Primary = l.Primary;
        ix.Unique = l.Unique || l.Primary;
        bool plain = true;
        // key = 1 leaves out the columns SQLite appends to an index to find the table row, such as
        // the rowid.
        ForRows(c, "SELECT name, \"desc\" FROM pragma_index_xinfo(:index, :schema) WHERE key = 1 ORDER BY seqno",
                {Text(l.Name), Text(t.Schema)}, [&](TSqlResult& r) {
                    // The name is NULL for an expression or the rowid. Such an index cannot be
                    // described by columns, so the whole index is dropped, not just this key.
                    int column = r.Kind(0) == TSqlValueKind::Null ? -1 : info.ColumnIndex(std::string(r.AsText(0)));
                    if (column < 0) {
                        plain = false;
                        return;
                    }
                    ix.Columns.push_back(column);
                    ix.Descending.push_back(AsBool(r, 1));
                    // SQLite puts NULLs first in ascending order and last in descending order.
                    ix.NullsFirst.push_back(!ix.Descending.back());
                });
        if (plain && !ix.Columns.empty()) info.Indexes.push_back(std::move(ix));
    }
    // Puts the primary key first and the others by name, as the PostgreSQL query does in its ORDER
    // BY.
    std::stable_sort(info.Indexes.begin(), info.Indexes.end(), [](const TServerIndex& a, const TServerIndex& b) {
        if (a.Primary != b.Primary) return a.Primary;
        return CompareText(a.Name, b.Name) < 0;
    });
}

// ---- types ----

void SettleTypes(TServerTableInfo& info, const std::vector<TRawColumn>& raw) {
    // Marks the columns used by any index that was kept; a column found only in skipped indexes
    // counts as not indexed.
    std::vector<bool> indexed(info.Columns.size(), false);
    for (const TServerIndex& ix : info.Indexes)
        for (int c : ix.Columns) indexed[static_cast<size_t>(c)] = true;
    for (size_t i = 0; i < info.Columns.size(); ++i) {
        TServerColumn& col = info.Columns[i];
        const TColumnTyping& t = raw[i].Typing;
        col.DataType = t.DataType;
        col.Size = t.Size;
        col.Precision = t.Precision;
        col.DataSize = IsStringType(t.DataType) ? t.Size : 0;
        // When the type sets no usable size, a short declared length is used as it stands.
        // Otherwise an indexed column becomes a string cut to kIndexedTextSize, so that it can
        // still serve as a key, and a column without an index becomes a memo with no inline bytes.
        // A string with a declared length of 20, within the limit, gets Size 20 and DataSize 80.
        if (t.SizeFromValues) {
            Integer chars = raw[i].DeclaredChars;
            if (chars > 0 && chars <= kIndexedTextSize) {
                if (col.DataType == ftUnknown) col.DataType = ftString;
                col.Size = chars;
            } else if (indexed[i]) {
                col.DataType = ftString;
                col.Size = kIndexedTextSize;
            } else {
                col.DataType = ftMemo;
                col.Size = 0;
            }
            // Four bytes hold any character of UTF-8.
            col.DataSize = IsStringType(col.DataType) ? 4 * col.Size : 0;
        }
        if (col.DataType == ftBCD) col.Size = t.Size;
        // A NOT NULL column needs a value from the user only when the server will not supply one.
        col.Required = col.NotNull && !col.HasDefault && !col.ReadOnly;
    }
}

void ChooseLocator(TServerTableInfo& info, const TFound& t) {
    // A primary key of one integer column is preferred, because its value identifies the row by
    // itself and fits the locator. PrimaryIndex and the column types must be set before this runs.
    const TServerIndex* pk = info.PrimaryKey();
    if (pk && pk->Columns.size() == 1) {
        const TServerColumn& col = info.Columns[static_cast<size_t>(pk->Columns[0])];
        if (IsIntegerType(col.DataType)) {
            info.Locator = rlKeyColumn;
            info.LocatorColumn = pk->Columns[0];
            info.LocatorSQL = QuoteIdentifier(col.Name);
            return;
        }
    }
    // Views and WITHOUT ROWID tables have no rowid. A real column named rowid hides that alias, so
    // _rowid_ and then oid are tried; if all three are taken, the error at the end is raised.
    if (info.Dialect == sdSQLite && t.Kind == "table" && !t.WithoutRowId) {
        // Any of the rowid's names that no column has taken.
        for (const char* alias : {"rowid", "_rowid_", "oid"})
            if (info.ColumnIndex(alias) < 0) {
                info.Locator = rlRowId;
                info.LocatorSQL = alias;
                return;
            }
    }
    // Only ordinary tables and materialized views qualify: a ctid can repeat across the partitions
    // of a partitioned table, and a view has none. PostgreSQL gives a row a new ctid when it is
    // updated, so this locator is less lasting than a key.
    if (info.Dialect == sdPostgreSQL && (t.Kind == "r" || t.Kind == "m")) {
        info.Locator = rlTid;
        info.LocatorSQL = "ctid";
        return;
    }
    DatabaseError(Format(sqlconsts::SNoRowLocator, {info.DisplayName}));
}

std::optional<TFound> Find(TSqlConnection& c, const std::string& tableName) {
    std::vector<TNamePart> parts = SplitTableName(tableName);
    return c.Dialect() == sdPostgreSQL ? FindPg(c, parts) : FindSqlite(c, parts);
}

} // namespace

// Compares without regard to case and returns the first match, or -1. The rowid alias test and the
// SQLite index reader rely on the -1.
int TServerTableInfo::ColumnIndex(const std::string& name) const {
    for (size_t i = 0; i < Columns.size(); ++i)
        if (SameText(Columns[i].Name, name)) return static_cast<int>(i);
    return -1;
}

// Quotes inside the name are doubled, so a"b becomes "a""b" and cannot end the identifier early.
std::string QuoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char ch : name) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + '"';
}

// A malformed name raises an error here as well; false means only that a well-formed name matched
// nothing.
bool ServerTableExists(TSqlConnection& connection, const std::string& tableName) {
    return Find(connection, tableName).has_value();
}

TServerTableInfo ReadServerTable(TSqlConnection& c, const std::string& tableName) {
    std::optional<TFound> found = Find(c, tableName);
    if (!found) DatabaseError(Format(sqlconsts::STableNotFound, {tableName}));
    TServerTableInfo info;
    info.Dialect = c.Dialect();
    info.Schema = found->Schema;
    info.Name = found->Name;
    // Built from the catalog's spelling, not the caller's, since a quoted name is matched exactly
    // by PostgreSQL.
    info.QualifiedName = QuoteIdentifier(info.Schema) + "." + QuoteIdentifier(info.Name);
    info.DisplayName = info.Schema + "." + info.Name;
    std::vector<TRawColumn> raw;
    if (info.Dialect == sdPostgreSQL) {
        ReadPgColumns(c, *found, info, raw);
        ReadPgIndexes(c, *found, info);
        // Index keys count every column ever added; map them to the live ones.
        std::vector<int> numbers = PgColumnNumbers(c, *found);
        std::vector<TServerIndex> kept;
        for (TServerIndex& ix : info.Indexes) {
            bool ok = true;
            for (int& column : ix.Columns) {
                // With attributes 1, 2 and 3 of which 2 was dropped, numbers is {1, 3}. A key on
                // attribute 3 arrives as 2, is looked up as 3 and becomes column 1. An index with
                // a key that has no live column is left out.
                auto at = std::find(numbers.begin(), numbers.end(), column + 1);
                if (at == numbers.end()) ok = false;
                else column = static_cast<int>(at - numbers.begin());
            }
            if (ok) kept.push_back(std::move(ix));
        }
        info.Indexes = std::move(kept);
    } else {
        std::vector<std::pair<int, int>> keyColumns;
        ReadSqliteColumns(c, *found, info, raw, keyColumns);
        ReadSqliteIndexes(c, *found, info);
        bool hasPk = std::any_of(info.Indexes.begin(), info.Indexes.end(), [](const TServerIndex& ix) { return ix.Primary; });
        if (!hasPk && !keyColumns.empty()) {
            // A rowid primary key has no index of its own.
            std::sort(keyColumns.begin(), keyColumns.end());
            // Stands in for the missing index, in key order, ascending and with NULLs first as
            // SQLite sorts them. It has no name, and it goes to the front to keep the primary key
            // first.
            TServerIndex ix;
            ix.Primary = ix.Unique = true;
            for (const auto& [position, column] : keyColumns) {
                ix.Columns.push_back(column);
                ix.Descending.push_back(false);
                ix.NullsFirst.push_back(true);
            }
            info.Indexes.insert(info.Indexes.begin(), std::move(ix));
        }
    }
    // Done once the list is final, because dropping or inserting an index shifts the positions.
    for (size_t i = 0; i < info.Indexes.size(); ++i)
        if (info.Indexes[i].Primary) {
            info.PrimaryIndex = static_cast<int>(i);
            break;
        }
    // The order matters: types depend on which columns are indexed, and the locator depends on the
    // settled type of the key column.
    SettleTypes(info, raw);
    ChooseLocator(info, *found);
    return info;
}

} // namespace vcl
