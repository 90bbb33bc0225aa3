// TQuery on SQLite: parameters, SQL changes, statements without rows, lazy fetching,
// read-only results, errors, and the dataset behaviour it inherits.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "db/core/datasource.h"
#include "db/core/dbconsts.h"
#include "db/sql/sqlerrors.h"
#include "rtl/filer.h"
#include "rtl/datetime.h"
#include "sqlfixtures.h"

using namespace vcl;
using sqltest::TTempFolder;

namespace {
// Folder and Path are members, so each test gets a new shop database and may change it freely.
// Queries name the file itself as their database, so most tests need no TDatabase. Several tests
// count on the data as made: 8 customers and 40 orders.
class QueryTest : public ::testing::Test {
protected:
    void SetUp() override { Path = sqltest::MakeShopDatabase(Folder); }

    std::unique_ptr<TQuery> Query(const std::string& sql) {
        auto q = std::make_unique<TQuery>(nullptr);
        q->SetDatabaseName(Path);
        q->SQL()->SetText(sql);
        return q;
    }
    // The first column of every row, as text.
    static std::vector<std::string> Column(TDataSet& ds) {
        // Goes back to the first row and leaves the dataset at Eof, so a caller that needs its
        // position must move again.
        std::vector<std::string> out;
        for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.Fields()[0]->AsString());
        return out;
    }
    Int64 Scalar(const std::string& sql) {
        // Uses a query of its own, so it reads what the file holds now and not the rows another
        // query has cached.
        auto q = Query(sql);
        q->Open();
        return q->Fields()[0]->AsLargeInt();
    }

    sqltest::UsFormats Us;
    TTempFolder Folder;
    std::string Path;
};

using Strings = std::vector<std::string>;
} // namespace

// ---- parameters ----

TEST_F(QueryTest, ParametersBindByTheirTypeAndStayData) {
    // Type and Quoted are what SQLite's typeof() and quote() say of the bound value, so they show
    // what reached the engine, not what TParam holds.
    struct Case {
        const char* What;
        std::function<void(TParam*)> Set;
        const char* Type;
        const char* Quoted;
    };
    TDateTime day = EncodeDate(2024, 2, 29);
    TDateTime clock = EncodeTime(13, 45, 30, 250);
    // Currency counts ten-thousandths: raw 123400 is 12.34 and raw -5 is -0.0005. The date case
    // adds 0.75 of a day, 18:00, which must be dropped, while 0.5 in the datetime case must come
    // out as 12:00:00.
    const Case cases[] = {
        {"integer", [](TParam* p) { p->SetAsInteger(42); }, "integer", "42"},
        {"smallint", [](TParam* p) { p->SetAsSmallInt(-7); }, "integer", "-7"},
        {"largeint", [](TParam* p) { p->SetAsLargeInt(Int64{1} << 40); }, "integer", "1099511627776"},
        {"float", [](TParam* p) { p->SetAsFloat(2.5); }, "real", "2.5"},
        {"currency", [](TParam* p) { p->SetAsCurrency(Currency::FromRaw(123400)); }, "real", "12.34"},
        {"bcd", [](TParam* p) { p->SetAsBCD(Currency::FromRaw(-5)); }, "real", "-0.0005"},
        {"boolean", [](TParam* p) { p->SetAsBoolean(true); }, "integer", "1"},
        {"string", [](TParam* p) { p->SetAsString("O'Brien'); DROP TABLE customers; --"); }, "text",
         "'O''Brien''); DROP TABLE customers; --'"},
        {"date", [day](TParam* p) { p->SetAsDate(day + 0.75); }, "text", "'2024-02-29'"},
        {"time", [clock](TParam* p) { p->SetAsTime(clock); }, "text", "'13:45:30.250'"},
        {"datetime", [day](TParam* p) { p->SetAsDateTime(day + 0.5); }, "text", "'2024-02-29 12:00:00'"},
        {"memo", [](TParam* p) { p->SetAsMemo("line 1\nline 2"); }, "text", "'line 1\nline 2'"},
        {"blob", [](TParam* p) { p->SetAsBlob(std::string("\x00\x01\xff", 3)); }, "blob", "X'0001FF'"},
        {"null", [](TParam* p) { p->Clear(); }, "null", "NULL"},
        {"variant", [](TParam* p) { p->SetValue(Variant(3.75)); }, "real", "3.75"},
    };
    auto q = Query("SELECT typeof(:p), quote(:p)");
    ASSERT_EQ(q->ParamCount(), 1);
    for (const Case& c : cases) {
        TParam* p = q->ParamByName("p");
        // The same parameter serves all the cases, so its type is reset: the value set next, above
        // all the plain variant, must not be bound by the type of the case before.
        p->SetDataType(ftUnknown);
        c.Set(p);
        q->Open();
        EXPECT_EQ(q->Fields()[0]->AsString(), c.Type) << c.What;
        EXPECT_EQ(q->Fields()[1]->AsString(), c.Quoted) << c.What;
        q->Close();
    }
    // The string case holds a DROP TABLE; all 8 customers are still there.
    EXPECT_EQ(Scalar("SELECT count(*) FROM customers"), 8);
}

TEST_F(QueryTest, TextThatLooksLikeSqlFindsNothingAndChangesNothing) {
    auto q = Query("SELECT count(*) FROM customers WHERE name = :name");
    // Each of these would change the meaning of the statement if it were pasted in: an added
    // condition, a second statement, a comment, a quoted identifier. Bound as data they are just
    // names no customer has.
    for (const char* evil : {"x' OR '1'='1", "'; DROP TABLE customers; --", "Smith' --", "\"Smith\""}) {
        q->ParamByName("name")->SetAsString(evil);
        q->Open();
        EXPECT_EQ(q->Fields()[0]->AsInteger(), 0) << evil;
        q->Close();
    }
    // A real name with a quote in it must be found, so the zeros above don't come from quotes
    // being mangled.
    q->ParamByName("name")->SetAsString("O'Brien");
    q->Open();
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 1);
    EXPECT_EQ(Scalar("SELECT count(*) FROM customers"), 8);
}

TEST_F(QueryTest, OneNameUsedTwiceIsOneParameterAndQuotedColonsAreText) {
    // Only :id counts, and :ID is the same name in another case. The colons in the literals and in
    // both comments are text. The line break ends the "--" comment, so the ORDER BY after it is
    // still part of the statement.
    auto q = Query("SELECT id, ':skip' AS lit, '::' AS cast FROM orders /* :no */ WHERE id = :id OR customer_id = :ID "
                   "-- :none\nORDER BY id");
    ASSERT_EQ(q->ParamCount(), 1);
    q->ParamByName("id")->SetAsInteger(3);
    q->Open();
    EXPECT_EQ(q->FieldByName("lit")->AsString(), ":skip");
    Strings ids = Column(*q);
    // Order 3 itself, and the orders of customer 3.
    EXPECT_NE(std::find(ids.begin(), ids.end(), "3"), ids.end());
    // Order 3 counts once by its id. The subquery leaves it out, so the sum holds whether or not
    // it belongs to customer 3.
    EXPECT_EQ(static_cast<Int64>(ids.size()),
              1 + Scalar("SELECT count(*) FROM orders WHERE customer_id = 3 AND id <> 3"));
}

TEST_F(QueryTest, AParameterWithoutAValueOrAPositionalPlaceholderIsRefused) {
    auto q = Query("SELECT * FROM customers WHERE id = :id");
    try {
        q->Open();
        FAIL() << "opened without a value";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "No value for parameter 'id'");
    }
    // A refused Open leaves the query closed, so its text can be changed and opened again.
    EXPECT_FALSE(q->Active());
    q->SQL()->SetText("SELECT * FROM customers WHERE id = ?");
    try {
        q->Open();
        FAIL() << "opened with a '?'";
    } catch (const ESQLError& e) {
        EXPECT_EQ(e.EngineMessage(), "Parameters are written :name; the statement has a '?' placeholder");
    }
    try {
        // An unknown name throws instead of giving null, which is why the tests can chain a setter
        // to the call without a check.
        q->ParamByName("nope");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Parameter 'nope' not found");
    }
}

// ---- SQL text, preparing, statements without rows ----

TEST_F(QueryTest, ChangingTheSqlClosesUnpreparesAndKeepsValuesOfNamesThatStay) {
    auto q = Query("SELECT id FROM customers WHERE city = :city AND id > :min ORDER BY id");
    q->ParamByName("city")->SetAsString("Oslo");
    q->ParamByName("min")->SetAsInteger(0);
    q->Prepare();
    q->Open();
    EXPECT_EQ(Column(*q), (Strings{"1", "4", "7"}));
    ASSERT_NE(q->Database(), nullptr);

    // The new text drops :min and keeps :city. The change closes the query, ends its preparation
    // and lets go of the database at once, before the next Open.
    q->SQL()->SetText("SELECT id FROM customers WHERE city = :city ORDER BY id DESC");
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(q->Prepared());
    EXPECT_EQ(q->Database(), nullptr);
    ASSERT_EQ(q->ParamCount(), 1);
    // The value was set for the old text and is kept by name, so Open works without setting it
    // again.
    EXPECT_EQ(q->ParamByName("city")->AsString(), "Oslo");
    q->Open();
    EXPECT_EQ(Column(*q), (Strings{"7", "4", "1"}));

    // Adding a line is a change too.
    q->SQL()->Add("LIMIT 1");
    EXPECT_FALSE(q->Active());
    q->Open();
    EXPECT_EQ(Column(*q), (Strings{"7"}));
}

TEST_F(QueryTest, RewritingOrderByAndReopeningGivesTheNewOrder) {
    auto q = Query("SELECT name FROM customers ORDER BY name");
    q->Open();
    Strings byName = Column(*q);
    q->SQL()->SetText("SELECT name FROM customers ORDER BY born DESC, id");
    q->Open();
    Strings byBirth = Column(*q);
    // Ødegård comes last because SQLite compares bytes by default, and the first UTF-8 byte of Ø
    // is above all ASCII letters.
    EXPECT_EQ(byName, (Strings{"Adams", "Goldsmith", "Kim", "Miller", "Nakamura", "O'Brien", "Smith", "Ødegård"}));
    // NULL dates sort last when descending.
    EXPECT_EQ(byBirth, (Strings{"Miller", "Adams", "Nakamura", "Goldsmith", "O'Brien", "Smith", "Ødegård", "Kim"}));
}

TEST_F(QueryTest, PreparedQueryRunsAgainWithNewValuesAndUnprepareLetsTheFileGo) {
    auto q = Query("SELECT count(*) FROM orders WHERE customer_id = :c");
    q->Prepare();
    EXPECT_TRUE(q->Prepared());
    // Kept to check that every run uses the same database object. No TDatabase was made for this
    // file, so Prepare had to bring a temporary one.
    TDatabase* db = q->Database();
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->Temporary());
    EXPECT_EQ(FindDatabase(Path), db);
    Int64 total = 0;
    // Close ends the result but not the preparation, so only the value changes from one run to the
    // next. The customers 1 to 8 together have all 40 orders.
    for (int c = 1; c <= 8; ++c) {
        q->ParamByName("c")->SetAsInteger(c);
        q->Open();
        total += q->Fields()[0]->AsLargeInt();
        q->Close();
        EXPECT_TRUE(q->Prepared());
        EXPECT_EQ(q->Database(), db);
    }
    EXPECT_EQ(total, 40);
    q->Unprepare();
    EXPECT_EQ(q->Database(), nullptr);
    EXPECT_EQ(FindDatabase(Path), nullptr) << "the temporary database outlived its last user";
}

TEST_F(QueryTest, ExecSqlReportsRowsAffected) {
    auto q = Query("UPDATE orders SET note = :note WHERE amount > :limit");
    // -1 means that nothing has been run yet, which differs from a statement that changed 0 rows.
    EXPECT_EQ(q->RowsAffected(), -1);
    q->ParamByName("note")->SetAsString("big");
    q->ParamByName("limit")->SetAsFloat(100);
    q->ExecSQL();
    Int64 expected = Scalar("SELECT count(*) FROM orders WHERE amount > 100");
    // Guards the checks below: with no order above 100 they would compare 0 with 0.
    ASSERT_GT(expected, 0);
    EXPECT_EQ(q->RowsAffected(), expected);
    EXPECT_EQ(Scalar("SELECT count(*) FROM orders WHERE note = 'big'"), expected);

    q->SQL()->SetText("DELETE FROM items WHERE qty = 1");
    // Counted before the delete, as there is nothing left to count after it.
    Int64 ones = Scalar("SELECT count(*) FROM items WHERE qty = 1");
    q->ExecSQL();
    EXPECT_EQ(q->RowsAffected(), ones);
    // The first insert adds 3 rows and the second 3 more, which makes 6; CREATE TABLE adds none.
    // The table then holds 1, 2, 3, 10, 20 and 30, with the sum 66.
    q->SQL()->SetText("CREATE TABLE t(x); INSERT INTO t VALUES (1), (2), (3); INSERT INTO t SELECT x * 10 FROM t");
    q->ExecSQL();
    EXPECT_EQ(q->RowsAffected(), 6) << "the rows of every statement of the text";
    EXPECT_EQ(Scalar("SELECT sum(x) FROM t"), 66);
}

TEST_F(QueryTest, OpenNeedsAStatementThatGivesRowsAndExecSqlAClosedQuery) {
    auto q = Query("UPDATE orders SET note = NULL");
    try {
        q->Open();
        FAIL();
    } catch (const ESQLError& e) {
        EXPECT_EQ(e.EngineMessage(), "The statement returned no result set: UPDATE orders SET note = NULL");
    }
    // 13 orders had no note to begin with. Had the update taken effect, all 40 would be without
    // one.
    EXPECT_EQ(Scalar("SELECT count(*) FROM orders WHERE note IS NULL"), 13) << "Open ran the update";
    q->SQL()->SetText("SELECT 1");
    q->Open();
    try {
        // ExecSQL doesn't close an open query by itself; it refuses and leaves that to the caller.
        q->ExecSQL();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), dbconsts::SDataSetOpen);
    }
}

// ---- errors ----

TEST_F(QueryTest, EngineErrorsCarryTheMessageAndTheStatement) {
    struct Case {
        const char* Sql;
        const char* Engine;
    };
    // The last case negates the smallest 64-bit integer, which has no positive counterpart. The
    // statement compiles, so the error comes only when the first row is asked for, and it must be
    // reported from Open like the others.
    const Case cases[] = {
        {"SELECT * FROM nosuch", "no such table: nosuch"},
        {"SELECT nocolumn FROM customers", "no such column: nocolumn"},
        {"SELEKT 1", "near \"SELEKT\": syntax error"},
        // Fails while stepping, not while compiling.
        {"SELECT abs(-9223372036854775807 - 1)", "integer overflow"},
    };
    for (const Case& c : cases) {
        auto q = Query(c.Sql);
        try {
            q->Open();
            ADD_FAILURE() << c.Sql << " opened";
        } catch (const ESQLError& e) {
            EXPECT_EQ(e.EngineMessage(), c.Engine);
            EXPECT_EQ(e.Statement(), c.Sql);
            // The message is the engine's text, a line break and the statement; EngineMessage()
            // and Statement() give the two parts separately.
            EXPECT_EQ(e.Message(), std::string(c.Engine) + "\nStatement: " + c.Sql);
            EXPECT_STREQ(e.ClassName(), "ESQLError");
        }
        EXPECT_FALSE(q->Active());
    }
    // Customer 1 exists already. The code expected below is SQLite's extended one, which tells a
    // primary key from other constraints, where the plain SQLITE_CONSTRAINT would not.
    auto q = Query("INSERT INTO customers(id, name) VALUES (1, 'again')");
    try {
        q->ExecSQL();
        FAIL();
    } catch (const ESQLError& e) {
        EXPECT_EQ(e.EngineMessage(), "UNIQUE constraint failed: customers.id");
        EXPECT_EQ(e.ErrorCode(), std::to_string(SQLITE_CONSTRAINT_PRIMARYKEY));
    }
}

TEST_F(QueryTest, UnknownDatabaseNamesAreReported) {
    TQuery q(nullptr);
    // The folder exists and only the file is missing. SQLite can create a missing file when it
    // opens one, so the check at the end makes sure that a mistyped name leaves no empty database
    // behind.
    q.SetDatabaseName(Folder.Path() + "/missing.db");
    q.SQL()->SetText("SELECT 1");
    try {
        q.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Database '" + Folder.Path() +
                                   "/missing.db' not found: no TDatabase, alias, folder or SQLite database file has that name");
    }
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "/missing.db")) << "a query made a database file";
}

// ---- results are read-only ----

TEST_F(QueryTest, ResultsAreReadOnly) {
    auto q = Query("SELECT * FROM customers ORDER BY id");
    q->Open();
    EXPECT_FALSE(q->CanModify());
    // Pointers to the base class methods, so the same check runs for all four ways to start a
    // change. Each must throw and leave the dataset in dsBrowse.
    for (auto attempt : {&TDataSet::Edit, &TDataSet::Insert, &TDataSet::Append, &TDataSet::Delete}) {
        try {
            (q.get()->*attempt)();
            ADD_FAILURE() << "a read-only result changed state";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), "Cannot modify a read-only dataset");
        }
        EXPECT_EQ(q->State(), dsBrowse);
    }
    // Once the query has a name, the message starts with it.
    q->SetName("Customers");
    try {
        q->Edit();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Customers: Cannot modify a read-only dataset");
    }
    // Writing to a field directly is refused too, with no Edit before it, and the value stays as
    // it was.
    EXPECT_THROW(q->FieldByName("name")->SetAsString("x"), EDatabaseError);
    EXPECT_EQ(q->FieldByName("name")->AsString(), "Smith");
    EXPECT_EQ(Scalar("SELECT count(*) FROM customers"), 8);
}

// ---- fetching as reached ----

TEST_F(QueryTest, ALargeResultOpensWithoutFetchingAllAndLastFetchesTheRest) {
    TDatabase db(nullptr);
    db.SetDriverName("SQLITE");
    db.Params()->Add("PATH=" + Path);
    // Two statements in one call. The recursive part counts from 1 to 200000, so the id of a row
    // is also its position, which the checks below rely on.
    db.Execute("CREATE TABLE big(id INTEGER PRIMARY KEY, label TEXT);"
               "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200000) "
               "INSERT INTO big SELECT x, 'row ' || x FROM n");
    // The big table is written over this connection, which is closed before the query opens the
    // file by its path.
    db.Close();

    auto q = Query("SELECT id, label FROM big ORDER BY id");
    q->Open();
    EXPECT_LE(q->FetchedRowCount(), TSQLDataSet::kSampleRows);
    EXPECT_FALSE(q->AllRowsFetched());
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 1);
    // From row 1, 99 steps on is row 100. At most one row more may have been fetched, so a move
    // must not read on to the end.
    q->MoveBy(99);
    EXPECT_EQ(q->FieldByName("label")->AsString(), "row 100");
    EXPECT_LE(q->FetchedRowCount(), 101);

    q->Last();
    EXPECT_TRUE(q->AllRowsFetched());
    EXPECT_EQ(q->FetchedRowCount(), 200000);
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 200000);
    EXPECT_EQ(q->RecNo(), 200000);
    EXPECT_EQ(q->RecordCount(), 200000);
    q->Prior();
    EXPECT_EQ(q->FieldByName("label")->AsString(), "row 199999");
    q->First();
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 1);
    // Going back to the first row neither fetches again nor drops rows: the cache still holds them
    // all.
    EXPECT_EQ(q->FetchedRowCount(), 200000);
    // Cached compactly: about the values' own bytes (id 3, label 11, null flags 1) plus an
    // 8-byte locator per row.
    EXPECT_LT(q->CacheMemoryUsage(), std::size_t{200000} * 28);
}

TEST_F(QueryTest, RecordCountFetchesEveryRowAndNavigationStaysPut) {
    auto q = Query("SELECT id FROM orders ORDER BY id");
    q->Open();
    q->MoveBy(4);
    // The total can be known only by fetching the rest, and that must not move the position: four
    // steps from row 1 is row 5 before and after.
    EXPECT_EQ(q->RecordCount(), 40);
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 5);
    EXPECT_EQ(q->RecNo(), 5);
}

TEST_F(QueryTest, ShortResultsReleaseTheEngineEarly) {
    auto q = Query("SELECT id FROM customers ORDER BY id");
    q->Open();
    // Eight rows fit in what Open fetches, so the end is reached without any navigation.
    EXPECT_TRUE(q->AllRowsFetched());
    // The statement has ended, so the file is not locked for writers.
    TDatabase db(nullptr);
    db.SetDriverName("SQLITE");
    db.Params()->Add("PATH=" + Path);
    // With no waiting time a lock held by the query would fail the update at once, instead of only
    // slowing it down.
    db.Params()->Add("BUSY TIMEOUT=0");
    EXPECT_EQ(db.Execute("UPDATE customers SET city = 'Oslo' WHERE id = 3"), 1);
    // The row comes from the query's own cache, so it can still be read after another connection
    // has written to the file.
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 1);
}

// ---- what the base class does on top ----

TEST_F(QueryTest, BookmarksFiltersAndLocateWorkOnTheCachedRows) {
    auto q = Query("SELECT id, name, city, credit FROM customers ORDER BY id");
    q->Open();
    q->MoveBy(3);
    TBookmark mark = q->GetBookmark();
    // Moves away first, so that it is the bookmark that brings back the fourth row, Miller.
    q->Last();
    q->GotoBookmark(mark);
    EXPECT_EQ(q->FieldByName("name")->AsString(), "Miller");

    // Customers 1, 4 and 7 live in Oslo, and the credit condition leaves out 7. RecordCount then
    // counts only rows that pass the filter.
    q->SetFilter("city = 'Oslo' and credit > 500");
    q->SetFiltered(true);
    EXPECT_EQ(Column(*q), (Strings{"1", "4"}));
    EXPECT_EQ(q->RecordCount(), 2);
    // Switched off so that the searches below can reach customers outside Oslo.
    q->SetFiltered(false);

    // Ø and ø are not ASCII, so they stay different even with loCaseInsensitive. The exact
    // spelling in the next check finds the row.
    EXPECT_TRUE(q->Locate("name", Variant("ødegård"), {loCaseInsensitive}) == false)
        << "case folding is ASCII only";
    EXPECT_TRUE(q->Locate("name", Variant("Ødegård"), {}));
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 5);
    // Two fields are matched with one value each. "bergen" matches whatever its case, and "k"
    // needs to match only the start of the name.
    EXPECT_TRUE(q->Locate("city;name", VarArrayOf({Variant("bergen"), Variant("k")}), {loCaseInsensitive, loPartialKey}));
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 6);
    EXPECT_EQ(q->Lookup("id", Variant(7), "name").AsString(), "O'Brien");
}

TEST_F(QueryTest, AGridSizedLinkSeesAWindowOfRowsInOrder) {
    auto q = Query("SELECT id FROM orders ORDER BY id DESC");
    TDataSource source(nullptr);
    source.SetDataSet(q.get());
    TDataLink link;
    // The link asks for ten rows, as a grid with ten visible lines would, so it must hold a window
    // of the 40 orders and not all of them.
    link.SetBufferCount(10);
    link.SetDataSource(&source);
    q->Open();
    EXPECT_EQ(link.RecordCount(), 10);
    q->MoveBy(15);
    std::vector<int> shown;
    // SetActiveRecord makes field reads come from that row of the window, so the active row is
    // saved and put back after the loop. Otherwise the check below would read the last row shown.
    int active = link.ActiveRecord();
    for (int row = 0; row < link.RecordCount(); ++row) {
        link.SetActiveRecord(row);
        shown.push_back(q->FieldByName("id")->AsInteger());
    }
    link.SetActiveRecord(active);
    // The ids run down from 40, so 15 steps on is 25.
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 25);
    ASSERT_EQ(shown.size(), 10u);
    // Each row shown must be one id below the row before it, so the window has no gap, no repeat
    // and no row out of place.
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 1] - 1);
    link.SetDataSource(nullptr);
}

TEST_F(QueryTest, AQueryComesBackFromAFormDescriptionWithItsParameters) {
    TQuery q(nullptr);
    q.SetName("Query1");
    q.SetDatabaseName(Path);
    q.SQL()->SetText("SELECT name FROM customers WHERE city = :city AND id > :min ORDER BY id");
    // Only the types are set, not the values. The text must carry them, because the copy is asked
    // for them before it gets any value.
    q.ParamByName("city")->SetDataType(ftString);
    q.ParamByName("min")->SetDataType(ftInteger);
    std::string text = ComponentToString(&q);

    TQuery copy(nullptr);
    ReadComponentFromString(text, &copy);
    EXPECT_EQ(copy.DatabaseName(), Path);
    ASSERT_EQ(copy.ParamCount(), 2) << text;
    EXPECT_EQ(copy.ParamByName("city")->DataType(), ftString) << text;
    EXPECT_EQ(copy.ParamByName("min")->DataType(), ftInteger);
    copy.ParamByName("city")->SetAsString("Oslo");
    copy.ParamByName("min")->SetAsInteger(1);
    copy.Open();
    // Of the Oslo customers 1, 4 and 7, the condition id > 1 leaves 4 and 7, in that order.
    EXPECT_EQ(Column(copy), (Strings{"Miller", "O'Brien"}));
}
