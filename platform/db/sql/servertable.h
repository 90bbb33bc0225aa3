#pragma once
// What a table of a SQL database is, read from the database's catalog: its columns with
// their field types, its primary key and its indexes, and how a row is found again. TTable
// opens server tables through this and servercursor.h.
//
// Table names: "name" or "schema.name"; a part in double quotes is taken as written
// ("My ""big"" table"), a bare part as written or else in lower case (PostgreSQL folds
// bare names so); SQLite compares names without regard to ASCII case. A bare name is
// looked for where the database would look (PostgreSQL's search path; SQLite's temp, then
// main, then attached databases). Names go into statements only as quoted identifiers.
//
// Field types (columntypes.h for the type names): text of a declared length n is ftString
// (ftFixedChar for char(n)) of Size n, holding up to 4n bytes of UTF-8; text without a
// length is ftMemo, unless an index orders by it: then ftString of kIndexedTextSize
// characters, longer values being cut when read. PostgreSQL integers whose default is a
// sequence, and identity columns, are ftAutoInc (int4) or ftLargeint (int8). Columns the
// server computes (generated columns, identity columns GENERATED ALWAYS) are never written.
//
// Indexes: the primary key first, then the unique and other indexes in name order; only
// ordered indexes on plain columns of every row count (PostgreSQL btree indexes without a
// predicate or expressions; SQLite indexes without a WHERE clause or expressions). SQLite's
// INTEGER PRIMARY KEY has no index of its own and is listed with the empty name.
//
// A row is found again by its single integer primary key column when it has one, else by
// SQLite's rowid or PostgreSQL's ctid (which a later UPDATE of the row by anyone changes);
// a table with none of these (views, partitioned tables and WITHOUT ROWID tables without
// such a key) cannot be opened as a table.

#include <string>
#include <vector>

#include "db/core/fieldtypes.h"
#include "db/sql/driver.h"

namespace vcl {

// Characters of an indexed text column that has no declared length.
inline constexpr Integer kIndexedTextSize = 2048;

struct TServerColumn {
    std::string Name;
    TFieldType DataType = ftUnknown;
    Integer Size = 0;           // as field definitions give it: characters of text, scale of BCD
    Integer Precision = 0;      // digits of BCD
    Integer DataSize = 0;       // the record slot's declared size: bytes of text, else Size
    bool NotNull = false;
    bool HasDefault = false;    // the server fills it when an insert leaves it out
    bool ReadOnly = false;      // the server computes it: never written
    bool Required = false;      // NOT NULL, and nothing fills it when an insert leaves it out
    std::string CastType;       // PostgreSQL: the column's base type by its catalog name (no length to cut values to)
};

struct TServerIndex {
    std::string Name;
    std::vector<int> Columns;         // into TServerTableInfo::Columns
    std::vector<bool> Descending;     // per column
    std::vector<bool> NullsFirst;     // per column: where NULLs come in the index's order
    bool Primary = false;
    bool Unique = false;
};

VCL_ENUM(TRowLocator, rlNone, rlKeyColumn, rlRowId, rlTid)

struct TServerTableInfo {
    TSQLDialect Dialect = sdSQLite;
    std::string Schema;          // as the catalog spells it
    std::string Name;
    std::string QualifiedName;   // quoted, for statements
    std::string DisplayName;     // schema.name, for messages
    std::vector<TServerColumn> Columns;
    std::vector<TServerIndex> Indexes;  // the primary key first
    int PrimaryIndex = -1;              // into Indexes; -1 when the table has no primary key
    TRowLocator Locator = rlNone;
    int LocatorColumn = -1;             // rlKeyColumn: the key's column
    std::string LocatorSQL;             // the expression that gives the locator

    const TServerIndex* PrimaryKey() const { return PrimaryIndex >= 0 ? &Indexes[static_cast<size_t>(PrimaryIndex)] : nullptr; }
    int ColumnIndex(const std::string& name) const;  // case-insensitive; -1 when none
};

// `name` as a quoted identifier: "na""me".
std::string QuoteIdentifier(const std::string& name);

// Reads the description of `tableName`. Raises EDatabaseError for a malformed name,
// "Table 'X' does not exist" when the database has no such table, and when the table
// cannot be opened as a table (no row locator); ESQLError when the catalog cannot be read.
TServerTableInfo ReadServerTable(TSqlConnection& connection, const std::string& tableName);

// Whether the database has a table (or view) of that name.
bool ServerTableExists(TSqlConnection& connection, const std::string& tableName);

} // namespace vcl
