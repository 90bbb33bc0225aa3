// SQL over a folder of dBASE and Paradox tables, and batch moves out of it: the same
// statements on the same data loaded into native SQLite tables, run by the sqlite3
// command-line tool, give the same rows; a query's result copied into a new Paradox table
// keeps its fields and records.

#include <gtest/gtest.h>

#include "db/tables/batchmove.h"
#include "db/tables/table.h"
#include "rtl/datetime.h"
#include "tooltest.h"

using namespace vcl;
using sqltest::TTempFolder;

namespace {

// Compares SQL over a mixed folder, a dBASE customer table and a Paradox orders table, with what
// the sqlite3 command-line tool prints for the same data. The suite fills both tables through
// TTable and native.sqlite through parameters, once for all tests. One test walks each query
// result beside the tool's rows; the other copies a query result into a new Paradox table with
// TBatchMove and checks fields, records and a further query on the copy. The second test needs no
// tool and runs without it.
struct TCustomer {
    int Id;
    const char* Name;
    const char* City;  // null: blank
    int Y, M, D;       // Y 0: blank
    double Credit;
    int Vip;           // -1: blank
    const char* Notes; // null: none
};

// No two names are alike, so an ORDER BY NAME alone fixes the order of the rows.
const TCustomer kCustomers[] = {
    {1, "Smith", "Oslo", 1970, 1, 2, 1200.50, 1, "first customer"},
    {2, "Goldsmith", "Bergen", 1985, 6, 30, 80.25, 0, nullptr},
    {3, "Adams", nullptr, 1990, 12, 24, 0, 0, "no city"},
    {4, "Miller", "Oslo", 2000, 2, 29, 99999.99, 1, nullptr},
    {5, "Ødegård", "Trondheim", 1969, 7, 20, 15.10, -1, "åpen"},
    {6, "Kim", "Bergen", 0, 0, 0, 42, 0, nullptr},
    {7, "O'Brien", "Oslo", 1979, 11, 5, 310.00, 1, "it's a note"},
    {8, "Nakamura", "Trondheim", 1988, 3, 14, 42.42, 0, nullptr},
};

// customer.dbf (dBASE) and orders.db (Paradox, keyed on ORDNO) in one folder, and the same
// rows in native.sqlite.
class FolderToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Folder = new TTempFolder;
        MakeTables(Folder->Path());
    }
    static void TearDownTestSuite() {
        delete Folder;
        Folder = nullptr;
    }

    // Writes each row to the folder table and to native.sqlite in the same pass. Unlike a raw
    // engine record, a TTable takes Variants, so one set of values serves both sides.
    static void MakeTables(const std::string& dir) {
        TDatabase native(nullptr);
        native.SetDriverName("SQLITE");
        native.Params()->Add("PATH=" + dir + "/native.sqlite");
        native.Execute("CREATE TABLE customer(ID INTEGER, NAME TEXT, CITY TEXT, BORN DATE, CREDIT REAL, VIP BOOLEAN, "
                       "NOTES TEXT); CREATE TABLE orders(ORDNO INTEGER, CUSTID INTEGER, AMOUNT REAL, PLACED DATE)");

        TTable customers(nullptr);
        customers.SetDatabaseName(dir);
        customers.SetTableName("customer.dbf");
        customers.FieldDefs().Add("ID", ftInteger);
        customers.FieldDefs().Add("NAME", ftString, 20);
        customers.FieldDefs().Add("CITY", ftString, 15);
        customers.FieldDefs().Add("BORN", ftDate);
        // For a BCD field the size is the number of decimals and the precision the total of
        // digits: ten digits, two of them after the point.
        customers.FieldDefs().Add("CREDIT", ftBCD, 2)->SetPrecision(10);
        customers.FieldDefs().Add("VIP", ftBoolean);
        customers.FieldDefs().Add("NOTES", ftMemo);
        customers.CreateTable();
        customers.Open();
        TParams p;
        for (const char* n : {"id", "name", "city", "born", "credit", "vip", "notes"}) p.CreateParam(ftUnknown, n, ptInput);
        for (const TCustomer& c : kCustomers) {
            Variant city = c.City ? Variant(c.City) : Variant::Null();
            Variant born = c.Y ? Variant::FromDateTime(EncodeDate(Word(c.Y), Word(c.M), Word(c.D))) : Variant::Null();
            Variant vip = c.Vip >= 0 ? Variant(c.Vip == 1) : Variant::Null();
            Variant notes = c.Notes ? Variant(c.Notes) : Variant::Null();
            customers.AppendRecord({c.Id, c.Name, city, born, c.Credit, vip, notes});
            std::vector<Variant> values = {c.Id, c.Name, city, born, c.Credit, vip, notes};
            // Values are matched to parameters by position, so the list above must keep the order
            // in which the names were created. A null Variant also replaces what the previous row
            // left there.
            for (int i = 0; i < p.Count(); ++i) p.Items(i)->SetValue(values[static_cast<size_t>(i)]);
            // Has to come after the loop, whose SetValue would overwrite it.
            if (c.Y) p.ParamByName("born")->SetAsDate(born.AsDateTime());  // a date, not a timestamp
            native.Execute("INSERT INTO customer VALUES (:id, :name, :city, :born, :credit, :vip, :notes)", &p);
        }
        customers.Close();

        TTable orders(nullptr);
        orders.SetDatabaseName(dir);
        orders.SetTableName("orders.db");
        // The key field is added first because a Paradox primary key is made of the leading fields
        // of the record.
        orders.FieldDefs().Add("ORDNO", ftInteger, 0, true);
        orders.FieldDefs().Add("CUSTID", ftInteger);
        orders.FieldDefs().Add("AMOUNT", ftFloat);
        orders.FieldDefs().Add("PLACED", ftDate);
        orders.IndexDefs().Add("", "ORDNO", {ixPrimary, ixUnique});
        orders.CreateTable();
        orders.Open();
        TParams o;
        for (const char* n : {"no", "cust", "amount", "placed"}) o.CreateParam(ftUnknown, n, ptInput);
        for (int i = 1; i <= 60; ++i) {
            // Orders 7, 16, 25, 34, 43 and 52 go to number 9, which leaves 54 for the joins.
            // Customers 2, 3, 4, 6, 7 and 8 have seven orders each, 1 and 5 have six.
            int cust = 1 + (i * 5) % 9;  // 9 is no customer: the joins leave those orders out
            // Multiples of a quarter are exact in binary, so sums do not depend on the order in
            // which rows are added.
            double amount = ((i * 37) % 500) / 4.0;
            TDateTime placed = EncodeDate(2024, Word(1 + i % 12), Word(1 + i % 28));
            orders.AppendRecord({i, cust, amount, Variant::FromDateTime(placed)});
            o.ParamByName("no")->SetAsInteger(i);
            o.ParamByName("cust")->SetAsInteger(cust);
            o.ParamByName("amount")->SetAsFloat(amount);
            o.ParamByName("placed")->SetAsDate(placed);
            native.Execute("INSERT INTO orders VALUES (:no, :cust, :amount, :placed)", &o);
        }
        orders.Close();
    }

    sqltest::UsFormats Us;
    static TTempFolder* Folder;
};
TTempFolder* FolderToolTest::Folder = nullptr;

} // namespace

TEST_F(FolderToolTest, QueriesOverTheFolderGiveTheRowsTheToolGivesOnNativeTables) {
    // Without the tool there is nothing to compare with, so the test is skipped rather than
    // failed.
    if (!sqltest::HaveSqliteTool()) GTEST_SKIP() << "the sqlite3 command-line tool is missing (scripts/install-deps.sh installs it)";
    // Each ORDER BY leaves no ties, because rows are compared by position and the two sides may
    // scan in different orders. The second query gives Kim, who has no birth date, then Miller,
    // O'Brien and Smith of Oslo. The last keeps the six customers with seven orders.
    const char* const queries[] = {
        "SELECT ORDNO, AMOUNT, PLACED FROM orders WHERE AMOUNT > 90 AND PLACED >= '2024-06-01' ORDER BY AMOUNT DESC, ORDNO",
        "SELECT NAME, CITY, BORN, CREDIT, VIP, NOTES FROM customer WHERE CITY = 'Oslo' OR BORN IS NULL ORDER BY NAME",
        "SELECT c.NAME, o.ORDNO, o.AMOUNT, o.PLACED FROM customer c JOIN orders o ON o.CUSTID = c.ID "
        "WHERE o.AMOUNT BETWEEN 20 AND 80 ORDER BY c.NAME, o.ORDNO",
        "SELECT c.CITY, count(*) AS n, sum(o.AMOUNT) AS total, max(o.PLACED) AS latest FROM customer c "
        "JOIN orders o ON o.CUSTID = c.ID WHERE o.AMOUNT >= 10 GROUP BY c.CITY ORDER BY total DESC, c.CITY",
        "SELECT c.ID, c.NAME, count(o.ORDNO) AS orders, round(avg(o.AMOUNT), 2) AS average FROM customer c "
        "LEFT JOIN orders o ON o.CUSTID = c.ID GROUP BY c.ID, c.NAME HAVING count(o.ORDNO) > 6 ORDER BY orders DESC, c.ID",
    };
    const std::string native = Folder->Path() + "/native.sqlite";
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        auto expected = sqltest::ToolRows(native, sql);
        // If the tool printed nothing, a folder query without rows would pass; stopping here
        // prevents that.
        ASSERT_FALSE(expected.empty());
        TQuery q(nullptr);
        q.SetDatabaseName(Folder->Path());
        q.SQL()->SetText(sql);
        q.Open();
        size_t row = 0;
        for (; !q.Eof(); q.Next(), ++row) {
            // Must come before expected[row] is used, and stops the test when the folder gives a
            // row too many.
            ASSERT_LT(row, expected.size()) << "more rows than the tool gives";
            ASSERT_EQ(static_cast<size_t>(q.FieldCount()), expected[row].size());
            for (int c = 0; c < q.FieldCount(); ++c)
                EXPECT_TRUE(sqltest::SameValue(q.Fields()[c], expected[row][static_cast<size_t>(c)])) << "row " << row;
        }
        // Catches the opposite case, a folder query that ends too early.
        EXPECT_EQ(row, expected.size());
    }
}

TEST_F(FolderToolTest, ACopyOfAQueryResultHasItsFieldsAndRecords) {
    TTempFolder out;
    TQuery q(nullptr);
    q.SetDatabaseName(Folder->Path());
    // The columns mix plain fields with expressions, which have no declared type or width in any
    // table. Leaving out customer 2 makes seven groups of the eight customers.
    q.SQL()->SetText(
        "SELECT c.ID, c.NAME, upper(c.NAME) AS SHOUT, c.BORN, c.CREDIT, c.VIP, c.NOTES, count(o.ORDNO) AS ORDERS, "
        "sum(o.AMOUNT) AS TOTAL FROM customer c LEFT JOIN orders o ON o.CUSTID = c.ID WHERE c.ID <> 2 "
        "GROUP BY c.ID ORDER BY c.NAME");
    TTable result(nullptr);
    result.SetDatabaseName(out.Path());
    result.SetTableName("result.db");
    TBatchMove move(nullptr);
    move.SetSource(&q);
    move.SetDestination(&result);
    // The destination table has not been created at this point; the copy makes it from the fields
    // of the source.
    move.SetMode(batCopy);
    move.Execute();
    EXPECT_FALSE(q.Active()) << "a source opened for the move is closed again";
    EXPECT_EQ(move.MovedCount(), 7);

    // The move left the query closed, so it is run again to have its rows beside those of the
    // copy.
    q.Open();
    result.Open();
    // The type a column has in the query and the type it has after the copy.
    struct Expected {
        const char* Name;
        TFieldType Query, Table;
    };
    // In the order of the SELECT list, since the loop below goes by position. Only ORDERS changes
    // its type: count() is a 64-bit integer in the query and a float in the Paradox table.
    const Expected fields[] = {
        {"ID", ftFloat, ftFloat},          {"NAME", ftString, ftString},      {"SHOUT", ftString, ftString},
        {"BORN", ftDate, ftDate},          {"CREDIT", ftFloat, ftFloat},      {"VIP", ftBoolean, ftBoolean},
        {"NOTES", ftMemo, ftMemo},         {"ORDERS", ftLargeint, ftFloat},   {"TOTAL", ftFloat, ftFloat},
    };
    // Stops on a wrong count, because the loop uses the table's field number as an index into the
    // array.
    ASSERT_EQ(result.FieldCount(), static_cast<int>(std::size(fields)));
    for (int i = 0; i < result.FieldCount(); ++i) {
        const Expected& e = fields[i];
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(q.Fields()[i]->FieldName(), e.Name);
        EXPECT_EQ(q.Fields()[i]->DataType(), e.Query);
        EXPECT_EQ(result.Fields()[i]->FieldName(), e.Name);
        EXPECT_EQ(result.Fields()[i]->DataType(), e.Table);
        if (e.Table == ftString) {
            // A Paradox alpha field holds at most 255 characters, so a wider query field is cut to
            // that: 20 stays 20, 300 would become 255.
            EXPECT_EQ(result.Fields()[i]->Size(), std::min(255, q.Fields()[i]->Size()));
        }
    }
    int rows = 0;
    // Both sides advance together, so the copy must hold the records in the order the query gave
    // them.
    for (q.First(), result.First(); !q.Eof(); q.Next(), result.Next(), ++rows) {
        ASSERT_FALSE(result.Eof());
        // Text is compared because ORDERS differs in type: a count of 7 reads "7" from the integer
        // and from the float.
        for (int i = 0; i < q.FieldCount(); ++i)
            EXPECT_EQ(result.Fields()[i]->AsString(), q.Fields()[i]->AsString()) << q.Fields()[i]->FieldName() << " of row " << rows;
    }
    // With the query at its end, the copy must be too, or it has records beyond those of the
    // source.
    EXPECT_TRUE(result.Eof());
    EXPECT_EQ(rows, 7);
    result.Close();

    // The copy is a table SQL reads like the others.
    TQuery check(nullptr);
    check.SetDatabaseName(out.Path());
    // More than six orders leaves Adams, Kim, Miller, Nakamura and O'Brien. Smith and Ødegård have
    // six each and drop out, so the first row by name is Adams.
    check.SQL()->SetText("SELECT NAME, ORDERS FROM result WHERE ORDERS > 6 ORDER BY NAME");
    check.Open();
    EXPECT_EQ(check.FieldByName("NAME")->AsString(), "Adams");
}
