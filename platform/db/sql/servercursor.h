#pragma once
// TServerCursor: the rows of one server table (servertable.h) in an order and within a
// range, read a page at a time, and written back by primary key. TTable stands on it when
// its database is a SQL database.
//
// Paging is by keys: a page is the next (or previous) kPageRows rows after the order's
// values of the row it continues from, so no page costs more than its rows whatever the
// table's size, and the cursor never holds more than kWindowRows rows. Every order ends
// with the primary key (or, without one, the row locator), so each row has one place in
// it. The order's values are kept as the server gave them and go back into statements
// unchanged (PostgreSQL casts them to the column's type), so no value is rounded on the way.
//
// What the cursor read stays as read until Refresh, or until the cursor moves past it:
// changes made by others show in rows not read yet and after a Refresh.
//
// Statements name tables and columns as quoted identifiers and carry every value as a
// parameter. Server errors raise ESQLError with the server's message and the statement.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/sql/servertable.h"

namespace vcl {

struct TServerOrderColumn {
    int Column = -1;         // into the table's columns
    bool Descending = false;
    bool NullsFirst = false;  // where NULLs come in this column's order
};

VCL_ENUM(TServerSeek,
         ssExact,    // the first row whose key equals the values
         ssNearest,  // the first row whose key is not before the values
         ssAfter)    // the first row whose key comes after the values

class TServerCursor {
public:
    static constexpr int kPageRows = 64;
    static constexpr int kWindowRows = 3 * kPageRows;

    // Starts before the first row, in the order of the primary key (or the row locator).
    TServerCursor(TSqlConnection& connection, TServerTableInfo info);
    ~TServerCursor();

    const TServerTableInfo& Info() const { return FInfo; }
    // The layout of the rows the cursor gives: one slot per column, in column order, of the
    // column's DataType and DataSize. Blob slots hold only whether the value is NULL: their
    // bytes come from ReadBlob.
    const TRecordLayout& RowLayout() const { return FLayout; }

    // ---- order and range ----
    // Orders by `columns` (none: by the primary key alone); starts before the first row.
    void SetOrder(std::vector<TServerOrderColumn> columns);
    // How the engine orders a column when nothing else is said (ascending; PostgreSQL puts
    // NULLs last, SQLite first).
    TServerOrderColumn DefaultOrder(int column) const;
    // The columns SetOrder was given.
    const std::vector<TServerOrderColumn>& KeyColumns() const { return FKeyColumns; }

    // Values of the first Values.size() key columns (Null for NULL), typed as the columns'
    // fields; with Exclusive the rows equal to them are outside the range.
    struct TBound {
        std::vector<TSqlBindValue> Values;
        bool Exclusive = false;
    };
    // Restricts the rows to those between the bounds (none: no limit on that side); starts
    // before the first row.
    void SetRange(std::optional<TBound> start, std::optional<TBound> end);

    // ---- moving ----
    void First();
    void Last();
    // The next / previous row (valid until the cursor changes), or null at the end / start,
    // where the cursor then is.
    const std::uint8_t* Next();
    const std::uint8_t* Prior();
    // The current row; null when the cursor is before the first or after the last row.
    const std::uint8_t* Current() const;
    bool AfterLast() const { return FPos >= static_cast<long>(FRows.size()); }
    // The locator of the current row (see servertable.h); 0 when there is none.
    Int64 Locator() const;
    // Positions on the row of `locator` when it is in the range. Otherwise positions where
    // that row was (on the row that follows it, when the cursor knew the row) or before the
    // first row, and returns false.
    bool Goto(Int64 locator);
    // Positions on the first row `mode` asks for. When there is none, ssExact leaves the
    // cursor as it was and the others put it after the last row; both return false.
    bool Seek(const std::vector<TSqlBindValue>& key, TServerSeek mode);
    // Forgets the rows read and the counts; the cursor stays where it was.
    void Refresh();

    // ---- positions ----
    // Rows in the range (counted by the server, then kept until something changes).
    Int64 RecordCount();
    // The place (from 1) of the row of `locator` in order and range; -1 when it is not there.
    Int64 RecNo(Int64 locator);
    // < 0, 0, > 0 as row `a` comes before, is, or comes after row `b` in the order.
    int Compare(Int64 a, Int64 b);
    // Whether a row of that locator exists (range or not).
    bool Exists(Int64 locator);

    // ---- rows ----
    // The bytes (text for memo columns) of blob column `column` of the row of `locator`.
    std::string ReadBlob(Int64 locator, int column);
    // Reads the current row again from the server; false when it is gone.
    bool Reread();
    // Writes a new row: the columns that are not read-only and hold a value (blob columns:
    // those with bytes in `blobs`); the server fills the others. The cursor is on the new
    // row afterwards. `row` is in RowLayout; `blobs` has one entry per column (null: none).
    void Insert(const std::uint8_t* row, const std::vector<const std::string*>& blobs);
    // Writes the columns `changed` marks (blob columns from `blobs`, empty bytes for NULL)
    // over the current row, found by its primary key; the cursor is on it afterwards.
    // Raises EDatabaseError when the row is gone or the table has no primary key.
    void Update(const std::uint8_t* row, const std::vector<bool>& changed, const std::vector<const std::string*>& blobs);
    // Deletes the current row by its primary key; the cursor is on the row that followed
    // it (or after the last). Raises as Update does.
    void Delete();

    // Bytes the rows read take.
    std::size_t MemoryUsage() const;
    // Rows held now (never more than kWindowRows).
    int RowsHeld() const { return static_cast<int>(FRows.size()); }

private:
    struct TRow {
        std::vector<std::uint8_t> Data;   // in FLayout
        std::vector<TSqlBindValue> Keys;  // per FKeyItems, as the server gave them
        Int64 Locator = 0;
    };
    struct TOrderItem {
        int Key = 0;  // into FKeyItems
        bool Descending = false;
        bool NullsFirst = false;
        bool NotNull = false;
    };
    class TText;

    void RebuildOrder();
    std::string SelectList() const;
    std::string ItemSQL(int key) const;
    std::string ItemCast(int key) const;
    void AddRange(TText& t) const;
    void AddBeyond(TText& t, size_t count, const std::vector<TSqlBindValue>& values, bool forward, bool inclusive) const;
    void AddEqual(TText& t, size_t count, const std::vector<TSqlBindValue>& values) const;
    void AddRowKey(TText& t, const TRow& row) const;
    void AddLocator(TText& t, Int64 locator) const;
    void AddOrderBy(TText& t, bool forward) const;
    std::vector<TRow> Fetch(const TText& t);
    Int64 Count(const TText& t);
    TRow MakeRow(const TSqlResult& result) const;
    const TRow* FindRow(Int64 locator) const;
    std::optional<TRow> FetchByLocator(Int64 locator, bool inRange);
    int FetchForward();
    int FetchBackward();
    void Reset(std::vector<TRow> rows, bool atStart, bool atEnd);
    void CheckKey() const;
    std::vector<TSqlBindValue> OrderValues(const TRow& row) const;

    TSqlConnection& FConnection;
    TServerTableInfo FInfo;
    TRecordLayout FLayout;
    std::vector<int> FKeyItems;           // column, or -1 for the row locator: the values rows keep
    std::vector<TOrderItem> FOrder;        // the key columns, then the primary key (or the locator)
    std::vector<int> FPrimaryItems;        // into FKeyItems
    std::vector<TServerOrderColumn> FKeyColumns;
    std::optional<TBound> FStart, FEnd;
    std::deque<TRow> FRows;               // consecutive rows of the order
    long FPos = -1;                       // into FRows; -1 before them, size after them
    bool FAtStart = true;                 // nothing in the range comes before FRows
    bool FAtEnd = false;                  // nothing in the range comes after FRows
    Int64 FFirstRecNo = -1;               // place of FRows.front(), -1 unknown
    Int64 FCount = -1;                    // rows in the range, -1 unknown
    std::unique_ptr<TRow> FAnchor;        // the row the cursor was on before Refresh
};

} // namespace vcl
