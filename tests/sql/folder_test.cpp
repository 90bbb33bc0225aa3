// TQuery over a folder of dBASE tables: SQLite reads them as virtual tables, by file name
// with or without extension, through their indexes where a constraint allows. Every query
// gives the rows the same statement gives on the same data held in SQLite tables.

#include <gtest/gtest.h>

#include <cstring>

#include "db/core/fields.h"
#include "db/engine/engine.h"
#include "db/sql/sqlerrors.h"
#include "rtl/datetime.h"
#include "sqlfixtures.h"

using namespace vcl;
using sqltest::TTempFolder;

namespace {
// Checks SQL over a folder of dBASE tables against SQLite itself. Before the first test the suite
// writes each row twice, through the engine into customer.dbf and orders.dbf and through bound
// parameters into reference.sqlite in the same folder. The first test runs a list of statements on
// both and compares the rows as text; the others look at table names, query plans, field types and
// error messages. The folder is shared by the whole suite, so a test that needs a file of its own
// makes it in a second temporary folder.
TEngineFieldDesc Field(const char* name, char type, int width = 0, int decimals = 0) {
    TEngineFieldDesc d;
    d.Name = name;
    d.NativeType = type;
    d.Width = width;
    d.Decimals = decimals;
    return d;
}

// A case-insensitive index finds equal keys whatever their case, but its order differs from
// SQLite's byte order. BYCITY is made so to exercise that difference.
TEngineIndexDesc Index(const char* name, const char* fields, bool caseInsensitive = false) {
    TEngineIndexDesc d;
    d.Name = name;
    d.Fields = fields;
    d.CaseInsensitive = caseInsensitive;
    return d;
}

// One customer in a form both writers can read. The sentinels keep a blank apart from a real
// value: Credit 0 is stored as zero, while Y 0 or Vip -1 leaves the field null. With a null Notes
// no memo is written.
struct TCustomer {
    int Id;
    const char* Name;
    const char* City;  // null: blank
    int Y, M, D;       // Y 0: blank
    double Credit;
    int Vip;           // -1: blank
    const char* Notes;
};

// The rows are picked for their edges: two Smiths for duplicate keys, "Oslo" beside "oslo" for
// case, a leap day, a quote in a name, and letters outside ASCII. Ids must run from 1 in array
// order, because the last row is later deleted by its record number, 10, which has to be the
// record with Id 10.
const TCustomer kCustomers[] = {
    {1, "Smith", "Oslo", 1970, 1, 2, 1200.50, 1, "first customer"},
    {2, "Goldsmith", "Bergen", 1985, 6, 30, 80.25, 0, nullptr},
    {3, "Adams", nullptr, 1990, 12, 24, 0, 0, "no city"},
    {4, "Miller", "oslo", 2000, 2, 29, 99999.99, 1, nullptr},
    {5, "Ødegård", "Trondheim", 1969, 7, 20, 15.10, -1, "åpen"},
    {6, "Kim", "Bergen", 0, 0, 0, 42, 0, nullptr},
    {7, "O'Brien", "Oslo", 1979, 11, 5, 310.00, 1, "it's a note"},
    {8, "Nakamura", "Trondheim", 1988, 3, 14, 42.42, 0, nullptr},
    {9, "Smith", "Bergen", 1975, 5, 5, 5.5, 1, nullptr},
    {10, "Deleted", "Oslo", 1960, 1, 1, 1, 1, "gone"},
};

// The tables are built once for the suite and not once for each test, so a test must leave them as
// it found them. Rows and Plan run a statement through TQuery, the same way an application would.
class FolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder must exist first, since MakeTables takes its path from this pointer.
        Folder = new TTempFolder;
        MakeTables();
    }
    static void TearDownTestSuite() {
        delete Folder;
        Folder = nullptr;
    }

    // Fills both stores in the same loops, so a change to a value reaches both. The dBASE side
    // goes through the engine interface with raw record buffers, which keeps SQL out of the making
    // of the data it is tested on.
    static void MakeTables() {
        const std::string dir = Folder->Path();
        TDatabase ref(nullptr);
        ref.SetDriverName("SQLITE");
        ref.Params()->Add("PATH=" + dir + "/reference.sqlite");
        ref.Execute("CREATE TABLE customer(ID INTEGER, NAME TEXT, CITY TEXT, BORN DATE, CREDIT REAL, VIP BOOLEAN, "
                    "NOTES TEXT); CREATE TABLE orders(ORDNO INTEGER, CUSTID INTEGER, AMOUNT REAL, PLACED DATE)");

        auto customers = NewEngineTable("DBASE");
        // CREDIT and NOTES get no index, so constraints on them have to be met by a scan. BYCITY
        // is the only case-insensitive index.
        customers->Create(dir + "/customer.dbf",
                          {Field("ID", 'N', 5), Field("NAME", 'C', 20), Field("CITY", 'C', 15), Field("BORN", 'D'),
                           Field("CREDIT", 'N', 10, 2), Field("VIP", 'L'), Field("NOTES", 'M')},
                          {Index("BYID", "ID"), Index("BYNAME", "NAME"), Index("BYCITY", "CITY", true),
                           Index("BYBORN", "BORN")},
                          {});
        customers->Open(dir + "/customer.dbf", {});
        std::vector<TFieldSlot> slots;
        // The layout call fills slots and gives the buffer size, so slots is valid from here on.
        // Slots follow the order of the field list above: 0 is ID, 6 is NOTES.
        std::vector<std::uint8_t> rec(static_cast<size_t>(LayoutEngineRecord(customers->Fields(), slots)));
        TParams p;
        for (const char* n : {"id", "name", "city", "born", "credit", "vip", "notes"}) p.CreateParam(ftUnknown, n, ptInput);
        for (const TCustomer& c : kCustomers) {
            std::fill(rec.begin(), rec.end(), 0);
            // Every field starts out null and only those with a value are switched on below. The
            // buffer is reused, so without this a blank city would show the city of the row
            // before.
            for (const TFieldSlot& s : slots) record::SetNull(rec.data(), s, true);
            // Put takes its type from the argument, so the caller's cast decides what is stored:
            // double for a number, a 32-bit day count for a date, one byte for a logical. The null
            // flag is separate from the value and has to be cleared as well.
            auto put = [&](int i, auto v) {
                record::Put(rec.data(), slots[static_cast<size_t>(i)], v);
                record::SetNull(rec.data(), slots[static_cast<size_t>(i)], false);
            };
            put(0, static_cast<double>(c.Id));
            record::PutText(rec.data(), slots[1], c.Name);
            record::SetNull(rec.data(), slots[1], false);
            if (c.City) {
                record::PutText(rec.data(), slots[2], c.City);
                record::SetNull(rec.data(), slots[2], false);
            }
            if (c.Y) put(3, static_cast<std::int32_t>(EncodeDate(Word(c.Y), Word(c.M), Word(c.D))));
            put(4, c.Credit);
            if (c.Vip >= 0) put(5, static_cast<std::uint8_t>(c.Vip));
            std::string notes = c.Notes ? c.Notes : "";
            // One pointer for each of the seven fields, null where there is no memo text. The
            // string lives outside the if, so the pointer is still good when AppendRecord reads
            // it.
            std::vector<const std::string*> blobs(7, nullptr);
            if (c.Notes) blobs[6] = &notes;
            customers->AppendRecord(rec.data(), slots, blobs);
            // Row 10 goes into the dBASE table but not into the reference. If a query let the
            // deleted record through, its rows would differ from the expected ones.
            if (c.Id == 10) continue;
            p.ParamByName("id")->SetAsInteger(c.Id);
            p.ParamByName("name")->SetAsString(c.Name);
            // The parameters are reused from row to row, so a blank must be cleared explicitly or
            // the previous row's value would be inserted again.
            c.City ? p.ParamByName("city")->SetAsString(c.City) : p.ParamByName("city")->Clear();
            c.Y ? p.ParamByName("born")->SetAsDate(EncodeDate(Word(c.Y), Word(c.M), Word(c.D)))
                : p.ParamByName("born")->Clear();
            p.ParamByName("credit")->SetAsFloat(c.Credit);
            c.Vip >= 0 ? p.ParamByName("vip")->SetAsBoolean(c.Vip == 1) : p.ParamByName("vip")->Clear();
            c.Notes ? p.ParamByName("notes")->SetAsString(c.Notes) : p.ParamByName("notes")->Clear();
            ref.Execute("INSERT INTO customer VALUES (:id, :name, :city, :born, :credit, :vip, :notes)", &p);
        }
        // Deletes by record number, which equals the Id because the rows were appended in order.
        // Nine records remain visible.
        customers->DeleteRecord(10);
        customers->Close();

        auto orders = NewEngineTable("DBASE");
        orders->Create(dir + "/orders.dbf",
                       {Field("ORDNO", 'N', 6), Field("CUSTID", 'N', 5), Field("AMOUNT", 'N', 8, 2), Field("PLACED", 'D')},
                       {Index("BYCUST", "CUSTID")}, {});
        orders->Open(dir + "/orders.dbf", {});
        // Lays out the second table into the same slots and resizes the buffer to it. The customer
        // slots are gone after this line.
        rec.assign(static_cast<size_t>(LayoutEngineRecord(orders->Fields(), slots)), 0);
        TParams o;
        for (const char* n : {"no", "cust", "amount", "placed"}) o.CreateParam(ftUnknown, n, ptInput);
        for (int i = 1; i <= 60; ++i) {
            // Since 5 and 9 share no factor, nine orders in a row reach nine different customers:
            // order 1 goes to 6, order 2 to 2, order 9 to 1. Sixty orders make six full rounds and
            // six more, so customers 2, 3, 4, 6, 7 and 8 have seven orders and 1, 5 and 9 have
            // six.
            int cust = 1 + (i * 5) % 9;
            // Quarters are exact both in binary and in two decimals, so the dBASE text and the
            // SQLite REAL hold the same number. Order 1 gives 37 / 4 = 9.25; order 60 gives 2220 %
            // 500 = 220, so 55.
            double amount = ((i * 37) % 500) / 4.0;
            // The day stays within 1 to 28 and is therefore valid in every month. Order 1 is
            // placed on 2 February, order 12 on 13 January.
            TDateTime placed = EncodeDate(2024, Word(1 + i % 12), Word(1 + i % 28));
            for (const TFieldSlot& s : slots) record::SetNull(rec.data(), s, false);
            // The type is spelled out because i and cust are ints, and Put would otherwise store
            // them as such in a slot that holds a double.
            record::Put<double>(rec.data(), slots[0], i);
            record::Put<double>(rec.data(), slots[1], cust);
            record::Put<double>(rec.data(), slots[2], amount);
            record::Put<std::int32_t>(rec.data(), slots[3], static_cast<std::int32_t>(placed));
            orders->AppendRecord(rec.data(), slots);
            o.ParamByName("no")->SetAsInteger(i);
            o.ParamByName("cust")->SetAsInteger(cust);
            o.ParamByName("amount")->SetAsFloat(amount);
            o.ParamByName("placed")->SetAsDate(placed);
            ref.Execute("INSERT INTO orders VALUES (:no, :cust, :amount, :placed)", &o);
        }
        orders->Close();
        // Not a table: the folder lists it, no engine reads it.
        std::FILE* f = std::fopen((dir + "/readme.txt").c_str(), "w");
        std::fputs("not a table", f);
        std::fclose(f);
    }

    // Opens the statement on a folder or on an SQLite file, whichever the name gives, and returns
    // each field as text in result order. Null becomes "<null>", which keeps it apart from an
    // empty string.
    static std::vector<std::vector<std::string>> Rows(const std::string& database, const std::string& sql) {
        TQuery q(nullptr);
        q.SetDatabaseName(database);
        q.SQL()->SetText(sql);
        q.Open();
        std::vector<std::vector<std::string>> rows;
        for (; !q.Eof(); q.Next()) {
            std::vector<std::string> row;
            for (int c = 0; c < q.FieldCount(); ++c) {
                TField* f = q.Fields()[c];
                row.push_back(f->IsNull() ? "<null>" : f->AsString());
            }
            rows.push_back(row);
        }
        return rows;
    }
    // SQLite puts the readable part of a plan step in the last column. For a virtual table it ends
    // in "VIRTUAL TABLE INDEX n:text", where number and text are what the table's module chose for
    // the scan.
    static std::string Plan(const std::string& sql) {
        std::string plan;
        for (const auto& row : Rows(Folder->Path(), "EXPLAIN QUERY PLAN " + sql)) plan += row.back() + "\n";
        return plan;
    }

    sqltest::UsFormats Us;
    // Static because the suite set-up and tear-down run without a fixture object.
    static TTempFolder* Folder;
};
TTempFolder* FolderTest::Folder = nullptr;
} // namespace

TEST_F(FolderTest, QueriesGiveTheRowsOfTheSameDataInSqlite) {
    // The literals sit on the borders. ID <= 2.5 must give 1 and 2, ID = 4.5 nothing, and ID = '3'
    // the row with the number 3. CITY = 'Oslo' must leave out Miller of "oslo", although the
    // case-insensitive index finds him too. BORN < '1975-05-05' excludes the Smith born that day
    // and the blank date. Rows are compared in order, so a new query should have an ORDER BY that
    // settles visible ties.
    const char* const queries[] = {
        "SELECT * FROM customer ORDER BY ID",
        "SELECT NAME, CITY FROM customer WHERE NAME = 'Smith' ORDER BY ID",
        "SELECT ID, NAME FROM customer WHERE ID BETWEEN 3 AND 6 ORDER BY ID",
        "SELECT ID FROM customer WHERE ID > 2 AND ID < 7 ORDER BY ID DESC",
        "SELECT ID FROM customer WHERE ID >= 8",
        "SELECT ID FROM customer WHERE ID <= 2.5 ORDER BY ID",
        "SELECT ID FROM customer WHERE ID = 4.5",
        "SELECT ID FROM customer WHERE ID = '3'",
        "SELECT NAME FROM customer WHERE CITY = 'Oslo' ORDER BY NAME",
        "SELECT NAME FROM customer WHERE CITY = 'oslo' ORDER BY NAME",
        "SELECT NAME, BORN FROM customer WHERE BORN >= '1980-01-01' ORDER BY BORN",
        "SELECT NAME FROM customer WHERE BORN < '1975-05-05' ORDER BY NAME",
        "SELECT NAME FROM customer WHERE NAME >= 'M' AND NAME < 'P' ORDER BY NAME",
        "SELECT NAME FROM customer WHERE NAME > 'O' ORDER BY NAME",
        "SELECT NAME FROM customer WHERE NAME >= 'Ø' ORDER BY NAME",
        "SELECT NAME FROM customer WHERE NAME = NULL",
        "SELECT NAME FROM customer WHERE NAME LIKE 's%' ORDER BY ID",
        "SELECT NAME FROM customer WHERE NAME LIKE '%mi%' ORDER BY ID",
        "SELECT c.NAME, o.ORDNO, o.AMOUNT FROM customer c JOIN orders o ON o.CUSTID = c.ID "
        "WHERE o.AMOUNT > 50 ORDER BY o.AMOUNT DESC, o.ORDNO",
        "SELECT CITY, count(*) AS n, sum(CREDIT) AS total FROM customer GROUP BY CITY ORDER BY CITY",
        "SELECT NAME, NOTES, VIP FROM customer WHERE NOTES IS NOT NULL ORDER BY ID",
        "SELECT o.PLACED, count(*) FROM orders o WHERE o.CUSTID IN (1, 3, 5) GROUP BY o.PLACED ORDER BY 1",
        // Rows where the WHERE clause stops at its first column and rows that need more.
        "SELECT ID, CITY, NAME FROM customer WHERE CREDIT > 100 OR CITY = 'Bergen' ORDER BY ID",
        "SELECT c.ID, (SELECT count(*) FROM orders o WHERE o.CUSTID = c.ID AND o.AMOUNT > c.CREDIT / 100) "
        "FROM customer c ORDER BY c.ID",
    };
    const std::string reference = Folder->Path() + "/reference.sqlite";
    for (const char* sql : queries) {
        auto expected = Rows(reference, sql);
        auto mine = Rows(Folder->Path(), sql);
        // The vectors are compared whole, so order, row count and column count matter as well as
        // values.
        EXPECT_EQ(mine, expected) << sql;
    }
    // Two empty results would also compare equal. This shows that the reference really holds rows.
    EXPECT_FALSE(Rows(reference, queries[0]).empty());
}

TEST_F(FolderTest, TablesAreFoundByFileNameWithOrWithoutExtension) {
    // A name with an extension needs the quotes, because SQL reads a bare customer.dbf as table
    // dbf in schema customer.
    for (const char* from : {"customer", "CUSTOMER", "Customer", "\"customer.dbf\"", "\"CUSTOMER.DBF\"", "main.customer"}) {
        auto rows = Rows(Folder->Path(), std::string("SELECT count(*) FROM ") + from);
        ASSERT_EQ(rows.size(), 1u) << from;
        EXPECT_EQ(rows[0][0], "9") << from << ": deleted records are left out";
    }
    TQuery q(nullptr);
    q.SetDatabaseName(Folder->Path());
    // Two of these do have a file in the folder, readme.txt and reference.sqlite, but neither is a
    // table file, so they must fail just like a name with no file.
    for (const char* missing : {"nosuch", "readme", "\"readme.txt\"", "reference"}) {
        q.SQL()->SetText(std::string("SELECT * FROM ") + missing);
        try {
            q.Open();
            // Records the failure and goes on, so the remaining names are still tried.
            ADD_FAILURE() << missing;
        } catch (const ESQLError& e) {
            // rfind from position 0 tests for a prefix; the name that follows is left open.
            EXPECT_EQ(e.EngineMessage().rfind("no such table: ", 0), 0u) << e.EngineMessage();
            EXPECT_EQ(e.Statement(), std::string("SELECT * FROM ") + missing);
        }
    }
}

TEST_F(FolderTest, ConstraintsOnIndexedFieldsUseTheIndex) {
    // A statement and the index its plan has to name. Only the plan is looked at here; the rows
    // are the matter of the first test.
    struct Case {
        const char* Sql;
        const char* Index;  // "" for none
    };
    const Case cases[] = {
        {"SELECT * FROM customer WHERE NAME = 'Smith'", "BYNAME"},
        {"SELECT * FROM customer WHERE ID BETWEEN 3 AND 6", "BYID"},
        {"SELECT * FROM customer WHERE ID > 3", "BYID"},
        {"SELECT * FROM customer WHERE BORN < '1980-01-01'", "BYBORN"},
        {"SELECT * FROM customer WHERE CITY = 'Oslo'", "BYCITY"},
        // Case-insensitive keys are not in SQLite's order: no ranges on them.
        {"SELECT * FROM customer WHERE CITY > 'Oslo'", ""},
        // SQLite turns a prefix LIKE into a range wide enough for both cases.
        {"SELECT * FROM customer WHERE NAME LIKE 's%'", "BYNAME"},
        {"SELECT * FROM customer WHERE NAME LIKE '%mi%'", ""},
        {"SELECT * FROM customer WHERE CREDIT > 100", ""},
        {"SELECT * FROM customer c JOIN orders o ON o.CUSTID = c.ID", "BYCUST"},
    };
    for (const Case& c : cases) {
        std::string plan = Plan(c.Sql);
        if (*c.Index) {
            // The colon ties the name to the text after the index number, so a column or table
            // name elsewhere in the plan cannot match.
            EXPECT_NE(plan.find(std::string(":") + c.Index), std::string::npos) << c.Sql << "\n" << plan;
        } else {
            // Number 0 stands for a scan without an index. The second check relies on the index
            // names of both tables starting with BY; an index named otherwise would slip past it.
            EXPECT_NE(plan.find("VIRTUAL TABLE INDEX 0:"), std::string::npos) << c.Sql << "\n" << plan;
            EXPECT_EQ(plan.find(":BY"), std::string::npos) << c.Sql << "\n" << plan;
        }
    }
}

TEST_F(FolderTest, FieldsAreTypedAsTheEngineTypesThem) {
    TQuery q(nullptr);
    q.SetDatabaseName(Folder->Path());
    // Row 5 has a blank logical, a memo and letters outside ASCII, so one record covers the types
    // and the values.
    q.SQL()->SetText("SELECT * FROM customer WHERE ID = 5");
    q.Open();
    // ID is numeric with no decimals and still comes out as a float, not as an integer.
    EXPECT_EQ(q.FieldDefs().Find("ID")->DataType(), ftFloat);
    EXPECT_EQ(q.FieldDefs().Find("NAME")->DataType(), ftString);
    EXPECT_GE(q.FieldDefs().Find("NAME")->Size(), 20);
    EXPECT_EQ(q.FieldDefs().Find("BORN")->DataType(), ftDate);
    EXPECT_EQ(q.FieldDefs().Find("VIP")->DataType(), ftBoolean);
    EXPECT_EQ(q.FieldDefs().Find("NOTES")->DataType(), ftMemo);
    EXPECT_EQ(q.FieldByName("NAME")->AsString(), "Ødegård");
    EXPECT_EQ(q.FieldByName("BORN")->AsDateTime(), EncodeDate(1969, 7, 20));
    EXPECT_EQ(q.FieldByName("NOTES")->AsString(), "åpen");
    EXPECT_TRUE(q.FieldByName("VIP")->IsNull());
    // 15.10 has no exact binary form, so the comparison allows for the last bits.
    EXPECT_DOUBLE_EQ(q.FieldByName("CREDIT")->AsFloat(), 15.10);
}

TEST_F(FolderTest, TheTablesCannotBeChangedThroughSql) {
    TDatabase db(nullptr);
    db.SetDriverName("STANDARD");
    db.Params()->Add("PATH=" + Folder->Path());
    // Naming the database after the folder lets a query with that DatabaseName use this connection
    // rather than one of its own. The check on q.Database() below confirms it.
    db.SetDatabaseName(Folder->Path());
    try {
        db.Execute("UPDATE customer SET NAME = 'x'");
        FAIL();
    } catch (const ESQLError& e) {
        // This is SQLite's own message for a virtual table that takes no writes.
        EXPECT_EQ(e.EngineMessage(), "table customer may not be modified");
    }
    // Scratch tables of the connection itself work as in any SQLite database.
    db.Execute("CREATE TABLE picked AS SELECT ID FROM customer WHERE VIP");
    TQuery q(nullptr);
    q.SetDatabaseName(Folder->Path());
    q.SQL()->SetText("SELECT count(*) FROM customer");
    q.Open();
    EXPECT_EQ(q.Database(), &db);
    EXPECT_EQ(q.Fields()[0]->AsInteger(), 9);
}

TEST_F(FolderTest, SqlReachesTheTableFilesOfItsFolderOnly) {
    // A table file outside the folder, which a statement names by its path.
    TTempFolder elsewhere;
    auto t = NewEngineTable("DBASE");
    // The file really exists, so the first path below is refused for where it lies and not because
    // nothing is there.
    t->Create(elsewhere.Path() + "/secret.dbf", {Field("PIN", 'N', 4)}, {}, {});
    TDatabase db(nullptr);
    db.SetDriverName("STANDARD");
    db.Params()->Add("PATH=" + Folder->Path());
    db.SetDatabaseName(Folder->Path());
    // The second and third paths begin with the folder's own path and leave it again through "..".
    // Comparing the start of the text would accept them, so the path has to be resolved first. In
    // the third, sub/.. cancels out and the other .. steps above the folder.
    const std::vector<std::string> paths = {elsewhere.Path() + "/secret.dbf", Folder->Path() + "/../secret.dbf",
                                            Folder->Path() + "/sub/../../" + "secret.dbf"};
    for (const std::string& path : paths) {
        try {
            db.Execute("CREATE VIRTUAL TABLE peek USING zorva_table('" + path + "')");
            ADD_FAILURE() << path;
        } catch (const ESQLError& e) {
            // The message repeats the path as the statement wrote it, not in its resolved form.
            EXPECT_EQ(e.EngineMessage(), "Table file '" + path + "' is not in the folder of this database");
        }
    }
    // The folder's own files still can be named so, by any spelling of the folder.
    db.Execute("CREATE VIRTUAL TABLE mine USING zorva_table('" + Folder->Path() + "/./orders.dbf')");
    TQuery q(nullptr);
    q.SetDatabaseName(Folder->Path());
    q.SQL()->SetText("SELECT count(*) FROM mine");
    q.Open();
    // The table mine was created through db, so the query must run on that same connection to find
    // it.
    EXPECT_EQ(q.Database(), &db);
    EXPECT_EQ(q.Fields()[0]->AsInteger(), 60);
}

TEST_F(FolderTest, ADamagedTableFileIsReportedWithTheEnginesMessage) {
    TTempFolder other;
    std::FILE* f = std::fopen((other.Path() + "/broken.dbf").c_str(), "w");
    // These 26 characters are fewer than the 32 bytes of a dBASE file header, so the file cannot
    // be read as a table even though its extension says it is one.
    std::fputs("this is not a dBASE header", f);
    std::fclose(f);
    TQuery q(nullptr);
    q.SetDatabaseName(other.Path());
    q.SQL()->SetText("SELECT * FROM broken");
    try {
        q.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        // The engine's message must come first and name the full path; more text may follow it.
        EXPECT_EQ(e.Message().rfind("Corrupt table header in '" + other.Path() + "/broken.dbf'", 0), 0u) << e.Message();
    }
    EXPECT_FALSE(q.Active());
}

TEST_F(FolderTest, AFolderThatDoesNotExistIsReported) {
    TDatabase db(nullptr);
    db.SetDriverName("STANDARD");
    db.Params()->Add("PATH=" + Folder->Path() + "/none");
    try {
        // The missing folder has to show when the connection opens, before any statement is run.
        db.Open();
        FAIL();
    } catch (const ESQLError& e) {
        EXPECT_EQ(e.Message(), "Cannot open folder database '" + Folder->Path() + "/none': no such folder");
    }
}
