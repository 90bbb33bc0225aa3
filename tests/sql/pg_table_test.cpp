// TTable on tables of a PostgreSQL server, against a server the test starts for itself
// (skipped, with the reason, only when no server can start here).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <numeric>

#include "db/sql/aliases.h"
#include "db/sql/credentials.h"
#include "db/sql/sqlerrors.h"
#include "pgserver.h"
#include "tablecompare.h"

using namespace vcl;
using sqltest::kPassword;
using sqltest::TPgServer;

namespace {

// The index names are unquoted, so the server folds them to lower case and the tests look for
// "bycityname" and "byname". Only id and name refuse NULL, which lets tests insert rows with just
// those two.
const char* const kPartsSchema =
    "CREATE TABLE parts(id integer PRIMARY KEY, name varchar(20) NOT NULL, city varchar(16), qty smallint, "
    "price numeric(10,2), weight double precision, born date, seen timestamp, alarm time, vip boolean, note text, "
    "photo bytea); "
    "CREATE INDEX ByName ON parts(name); CREATE INDEX ByCityName ON parts(city, name)";

// One server serves the whole suite, while each test gets new database components on it. Tables
// use "PG" by default and checking queries use "PG2", so what a query reads back has really
// reached the server and is visible to a second connection.
class PgTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Server = new TPgServer; }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    // The server check comes first because Connect needs the socket folder and port. A skip here
    // returns from SetUp, and the test body is then not run.
    void SetUp() override {
        if (!Server->Started()) GTEST_SKIP() << Server->Reason();
        Connect(Db, "PG");
        Connect(Other, "PG2");
        // The server outlives each test, so the public schema is rebuilt to start empty. CASCADE
        // also takes the tables, indexes, domains and enumerations an earlier test left in it.
        Db.Execute("DROP SCHEMA IF EXISTS public CASCADE; CREATE SCHEMA public");
    }
    static void Connect(TDatabase& db, const std::string& name) {
        db.SetDatabaseName(name);
        db.SetDriverName("POSTGRESQL");
        db.Params()->Add("SERVER=" + Server->SocketDir());
        db.Params()->Add("PORT=" + Server->Port());
        db.Params()->Add("DATABASE NAME=postgres");
        db.Params()->Add("USER NAME=zorva");
        // The password is not among the parameters; the login handler supplies it when the
        // connection asks.
        db.SetOnLogin([](TDatabase*, TStrings& login) { login.SetValue("PASSWORD", kPassword); });
    }
    // The table is created without an owner, so the returned pointer alone decides how long it
    // lives. It finds its connection through the database name, which must match one given to
    // Connect or an alias.
    static std::unique_ptr<TTable> ServerTable(const std::string& name, const std::string& database = "PG") {
        auto t = std::make_unique<TTable>(nullptr);
        t->SetDatabaseName(database);
        t->SetTableName(name);
        return t;
    }
    // The default is the second connection, so uncommitted changes made through Db do not show in
    // the result.
    static std::unique_ptr<TQuery> Query(const std::string& sql, const std::string& database = "PG2") {
        auto q = std::make_unique<TQuery>(nullptr);
        q->SetDatabaseName(database);
        q->SQL()->SetText(sql);
        return q;
    }
    static std::vector<std::string> QueryRecords(const std::string& sql) {
        auto q = Query(sql);
        q->Open();
        return sqltest::Records(*q);
    }
    // The values of the first column of `sql`'s rows, as text.
    static std::vector<std::string> Column(const std::string& sql, const std::string& database = "PG2") {
        auto q = Query(sql, database);
        q->Open();
        std::vector<std::string> out;
        for (; !q->Eof(); q->Next()) out.push_back(sqltest::ValueText(q->Fields()[0]));
        return out;
    }
    // Static because the suite's set-up and tear-down are static and every test shares it; it is
    // null outside the suite's run.
    static TPgServer* Server;
    // Members are destroyed in reverse order, so both databases go before Scratch does.
    tabletest::TScratch Scratch;
    TDatabase Db{nullptr};
    TDatabase Other{nullptr};
};
TPgServer* PgTableTest::Server = nullptr;

std::string Raised(const std::function<void()>& body) { return tabletest::Raised(body).Message; }

} // namespace

TEST_F(PgTableTest, AServerTableGivesWhatTheSameLocalTableGives) {
    // The local table is the reference: the server table gets its rows through AppendParts and is
    // then compared with it step by step.
    sqltest::MakeLocalParts("parts.db");
    Db.Execute(kPartsSchema);
    auto parts = ServerTable("parts");
    parts->Open();
    sqltest::AppendParts(*parts);

    // The primary key's index comes first and the others follow by name, so bycityname stands
    // before byname although it was created later.
    ASSERT_EQ(parts->IndexDefs().Count(), 3);
    EXPECT_EQ(parts->IndexDefs()[0]->Name(), "parts_pkey");
    EXPECT_EQ(parts->IndexDefs()[0]->Fields(), "id");
    EXPECT_EQ(parts->IndexDefs()[0]->Options(), TIndexOptions({ixPrimary, ixUnique}));
    EXPECT_EQ(parts->IndexDefs()[1]->Name(), "bycityname");
    EXPECT_EQ(parts->IndexDefs()[1]->Fields(), "city;name");
    EXPECT_EQ(parts->IndexDefs()[1]->Options(), TIndexOptions());
    EXPECT_EQ(parts->IndexDefs()[2]->Fields(), "name");

    // The callback builds a query for a given order, so the rows expected in each order come from
    // the server itself over the other connection.
    sqltest::ExpectSameAsLocal(*parts, "parts.db", [](const std::string& orderBy) {
        return Query("SELECT * FROM parts ORDER BY " + orderBy);
    });

    // IndexFieldNames picks the index by its fields, or orders by fields no index has.
    parts->SetIndexFieldNames("city");
    // "city" is the leading field of bycityname, so that index is chosen and both its fields
    // count. Rows equal in city and name are then ordered by id.
    EXPECT_EQ(parts->IndexFieldCount(), 2);
    EXPECT_EQ(sqltest::Records(*parts), QueryRecords("SELECT * FROM parts ORDER BY city, name, id"));
    parts->SetIndexFieldNames("qty");
    // No index starts with qty, so the table is ordered by that field alone; the id that settles
    // ties is not counted as an index field.
    EXPECT_EQ(parts->IndexFieldCount(), 1);
    EXPECT_EQ(sqltest::Records(*parts), QueryRecords("SELECT * FROM parts ORDER BY qty, id"));
    // The key is looked up in the current order, so 5 is a qty here and not an id.
    EXPECT_TRUE(parts->FindKey({5}));
    EXPECT_EQ(parts->FieldByName("name")->AsString(), "Zeller");
    // A bytea column is refused as an order, with the same kind of message an unknown index name
    // gets.
    EXPECT_EQ(Raised([&] { parts->SetIndexFieldNames("photo"); }), "No index for fields 'photo'");
    EXPECT_EQ(Raised([&] { parts->SetIndexName("nosuch"); }), "Index 'nosuch' not found");
}

TEST_F(PgTableTest, EditsInsertsAndDeletesReachOtherConnections) {
    Db.Execute(kPartsSchema);
    auto parts = ServerTable("parts");
    parts->Open();
    sqltest::AppendParts(*parts);

    ASSERT_TRUE(parts->FindKey({30}));
    parts->Edit();
    // The value holds a quote of each kind, a semicolon and a comment start; pasted into a
    // statement, it would end the literal early. It must come back unchanged.
    const std::string evil = "O'B\"; DELETE --";
    parts->FieldByName("name")->SetAsString(evil);
    parts->FieldByName("note")->SetAsString("changed");
    // Clear stores NULL, which the query further down tells apart from an empty value.
    parts->FieldByName("photo")->Clear();
    parts->FieldByName("price")->Clear();
    parts->Post();
    EXPECT_EQ(parts->FieldByName("id")->AsInteger(), 30);

    parts->Insert();
    parts->FieldByName("id")->SetAsInteger(15);
    parts->FieldByName("name")->SetAsString("New");
    // The length is given because the first byte is zero; the hex text 000102 later proves that
    // all three bytes arrived.
    parts->FieldByName("photo")->SetAsString(std::string("\0\1\2", 3));
    parts->Post();
    EXPECT_EQ(parts->FieldByName("id")->AsInteger(), 15);
    // Id 15 sorts between 10 and 20, so the record before it must be 10 even though it was
    // inserted while standing on 30.
    parts->Prior();
    EXPECT_EQ(parts->FieldByName("id")->AsInteger(), 10) << "the new record takes its place in the order";

    ASSERT_TRUE(parts->FindKey({20}));
    parts->Delete();
    EXPECT_EQ(parts->FieldByName("id")->AsInteger(), 30) << "the next record takes the deleted one's place";

    // Of the ids 10 to 70 in steps of ten, 20 is gone and 15 has come in.
    EXPECT_EQ(Column("SELECT id FROM parts ORDER BY id"), (std::vector<std::string>{"10", "15", "30", "40", "50", "60", "70"}));
    // Joining text with NULL gives NULL in SQL, so COALESCE puts a dash for an empty column; the
    // photo test joins in as the word true.
    EXPECT_EQ(Column("SELECT name || '/' || COALESCE(note, '-') || '/' || (photo IS NULL) || '/' || COALESCE(price::text, '-') "
                     "FROM parts WHERE id = 30"),
              std::vector<std::string>{evil + "/changed/true/-"});
    EXPECT_EQ(Column("SELECT encode(photo, 'hex') FROM parts WHERE id = 15"), std::vector<std::string>{"000102"});

    // Rows read stay as read until Refresh; keys are looked for anew.
    ASSERT_TRUE(parts->FindKey({50}));
    // The change is made behind the table's back. Stepping away and returning still shows the old
    // 1, and only Refresh brings 99, with the position kept on the same key.
    Other.Execute("UPDATE parts SET qty = 99 WHERE id = 50");
    parts->Next();
    parts->Prior();
    EXPECT_EQ(parts->FieldByName("qty")->AsInteger(), 1);
    parts->Refresh();
    EXPECT_EQ(parts->FieldByName("id")->AsInteger(), 50);
    EXPECT_EQ(parts->FieldByName("qty")->AsInteger(), 99);

    // Edit reads the row anew; one deleted by another connection cannot be edited.
    Other.Execute("UPDATE parts SET qty = 98 WHERE id = 50");
    // The table last read 99, so seeing 98 here shows that Edit fetched the row again and does not
    // start from the stale copy.
    parts->Edit();
    EXPECT_EQ(parts->FieldByName("qty")->AsInteger(), 98);
    parts->Cancel();
    // The table still shows row 50, but Edit finds no row with that key, raises and leaves the
    // table browsing.
    Other.Execute("DELETE FROM parts WHERE id = 50");
    EXPECT_EQ(Raised([&] { parts->Edit(); }), "Record/Key deleted: table 'public.parts' has no row with that key any more");
    EXPECT_EQ(parts->State(), dsBrowse);
    parts->Refresh();
    EXPECT_EQ(parts->FieldByName("id")->AsInteger(), 60) << "the row that followed the deleted one";

    // Changes inside a transaction reach others at the commit only.
    Db.StartTransaction();
    // The current row is 60, whose qty is 3. While the transaction is open the other connection
    // must go on reading 3, not the posted 1000.
    parts->Edit();
    parts->FieldByName("qty")->SetAsInteger(1000);
    parts->Post();
    EXPECT_EQ(Column("SELECT qty FROM parts WHERE id = 60"), std::vector<std::string>{"3"});
    Db.Rollback();
    // The rollback undoes the row on the server, and the refresh makes the table read it from
    // there.
    parts->Refresh();
    EXPECT_EQ(parts->FieldByName("qty")->AsInteger(), 3);

    // A second table on the other connection sees the first one's posts when it reads them.
    auto mirror = ServerTable("parts", "PG2");
    // Six rows are left: the seven appended, plus 15, less 20 and 50. The mirror keeps counting
    // six after the post of 80 until its own Refresh.
    mirror->Open();
    EXPECT_EQ(mirror->RecordCount(), 6);
    parts->Append();
    parts->FieldByName("id")->SetAsInteger(80);
    parts->FieldByName("name")->SetAsString("Last");
    parts->Post();
    EXPECT_EQ(mirror->RecordCount(), 6);
    mirror->Refresh();
    EXPECT_EQ(mirror->RecordCount(), 7);
    mirror->Last();
    EXPECT_EQ(mirror->FieldByName("name")->AsString(), "Last");
}

TEST_F(PgTableTest, ServerErrorsCarryTheMessageAndTheStatement) {
    Db.Execute(kPartsSchema);
    Db.Execute("INSERT INTO parts(id, name) VALUES (1, 'One')");
    auto parts = ServerTable("parts");
    parts->Open();
    parts->Append();
    parts->FieldByName("id")->SetAsInteger(1);
    parts->FieldByName("name")->SetAsString("Again, 'quoted'");
    try {
        parts->Post();
        FAIL() << "a repeated key was posted";
    } catch (const ESQLError& e) {
        // The server's wording is looked for inside the message, so any text around it does not
        // matter. The constraint is named by PostgreSQL after the table.
        EXPECT_NE(e.EngineMessage().find("duplicate key value violates unique constraint \"parts_pkey\""), std::string::npos)
            << e.EngineMessage();
        // A result of 0 from rfind with start 0 means the statement begins with this text. Only
        // the two fields that were set are listed, each name quoted.
        EXPECT_EQ(e.Statement().rfind("INSERT INTO \"public\".\"parts\" (\"id\", \"name\") VALUES (", 0), 0) << e.Statement();
        EXPECT_EQ(e.Statement().find("quoted"), std::string::npos) << "values travel apart from the text";
        EXPECT_EQ(e.ErrorCode(), "23505");
    }
    // A failed Post keeps the record in insert state, so the entered values are not lost. Cancel
    // drops them before the table moves on.
    EXPECT_EQ(parts->State(), dsInsert);
    parts->Cancel();

    parts->First();
    parts->Edit();
    // The column is declared NOT NULL, so clearing it must make Post fail with the field named.
    parts->FieldByName("name")->Clear();
    EXPECT_EQ(Raised([&] { parts->Post(); }), "Field 'name' must have a value");
    parts->Cancel();

    auto missing = ServerTable("nosuch");
    // Opening a missing table raises an error, while Exists answers the same question with false.
    EXPECT_EQ(Raised([&] { missing->Open(); }), "Table 'nosuch' does not exist");
    EXPECT_FALSE(missing->Exists());
    EXPECT_TRUE(parts->Exists());
    EXPECT_EQ(Raised([&] { parts->AddIndex("x", "name", {}); }),
              "AddIndex is not available for table 'parts' of SQL database 'PG': change its structure with SQL "
              "(TDatabase::Execute)");
}

TEST_F(PgTableTest, TableNamesAreIdentifiersNeverText) {
    Db.Execute(kPartsSchema);
    Db.Execute("INSERT INTO parts(id, name) VALUES (1, 'One')");
    // Inside a quoted identifier a doubled quote stands for one, so the table is really called Odd
    // "name". The column a;b holds the character that separates fields in index definitions.
    Db.Execute("CREATE SCHEMA \"My Schema\"; CREATE TABLE \"My Schema\".\"Odd \"\"name\"\"\"(\"Key\" int PRIMARY KEY, "
               "\"a;b\" varchar(5), \"Big\" bigint)");

    // Unquoted parts are folded to lower case as PostgreSQL does, so all four spellings reach the
    // same table with its one row.
    for (const char* name : {"PARTS", "public.parts", "\"public\".Parts", "parts"}) {
        auto t = ServerTable(name);
        t->Open();
        EXPECT_EQ(t->RecordCount(), 1) << name;
    }
    // These have the form of a name but match no table. The first is taken whole, blanks and
    // semicolon included, and the second means parts followed by one quote character.
    for (const char* name : {"parts; DROP TABLE parts", "\"parts\"\"\"", "\"parts; --\""}) {
        auto t = ServerTable(name);
        EXPECT_EQ(Raised([&] { t->Open(); }), std::string("Table '") + name + "' does not exist");
    }
    // These cannot be split into a schema and a table: too many parts, an unclosed quote, an empty
    // part, or a quote in the middle of an unquoted name. They get a different message from the
    // unknown names.
    for (const char* name : {"a.b.c", "\"open", "s.", ".t", "\"\"", "parts\" WHERE 1=1 --"}) {
        auto t = ServerTable(name);
        EXPECT_EQ(Raised([&] { t->Open(); }), std::string("Invalid table name '") + name + "'");
    }
    // The row is still there, so no part of the names above was run as SQL.
    EXPECT_EQ(Column("SELECT count(*) FROM parts"), std::vector<std::string>{"1"});

    auto odd = ServerTable("\"My Schema\".\"Odd \"\"name\"\"\"");
    odd->Open();
    ASSERT_EQ(odd->FieldCount(), 3);
    EXPECT_EQ(odd->Fields()[1]->FieldName(), "a;b");
    EXPECT_EQ(odd->FieldByName("Big")->DataType(), ftLargeint);
    // Values go to the fields in column order. 1 shifted left by 40 is 1099511627776, which needs
    // more than 32 bits and so shows that the bigint is not cut short.
    odd->AppendRecord({7, "x'y", Int64{1} << 40});
    EXPECT_EQ(Column("SELECT \"Key\" || \"a;b\" || \"Big\" FROM \"My Schema\".\"Odd \"\"name\"\"\""),
              std::vector<std::string>{"7x'y1099511627776"});
    EXPECT_TRUE(odd->FindKey({7}));
    EXPECT_EQ(odd->FieldByName("a;b")->AsString(), "x'y");
}

TEST_F(PgTableTest, ATableWithoutPrimaryKeyIsReadOnlyAndSaysWhy) {
    // The series numbers the messages m1 to m150, so the first and last rows read can be
    // recognised.
    Db.Execute("CREATE TABLE log(at timestamp, msg text); "
               "INSERT INTO log SELECT timestamp '2024-01-01' + g * interval '1 hour', 'm' || g "
               "FROM generate_series(1, 150) AS g");
    auto log = ServerTable("log");
    log->Open();
    EXPECT_FALSE(log->CanModify());
    EXPECT_EQ(log->IndexDefs().Count(), 0);
    EXPECT_EQ(log->RecordCount(), 150);
    std::vector<std::string> seen;
    // Without a key the table can still be read from end to end, and the count shows that no row
    // is skipped or repeated.
    for (log->First(); !log->Eof(); log->Next()) seen.push_back(log->FieldByName("msg")->AsString());
    ASSERT_EQ(seen.size(), 150u);
    EXPECT_EQ(seen.front(), "m1");
    EXPECT_EQ(seen.back(), "m150");
    const std::string why = "Table 'public.log' has no primary key: its rows cannot be changed";
    EXPECT_EQ(Raised([&] { log->Edit(); }), why);
    EXPECT_EQ(Raised([&] { log->Append(); }), why);
    EXPECT_EQ(Raised([&] { log->Delete(); }), why);
    // FindKey fails for another reason than the edits: without any index there is no key order to
    // search.
    EXPECT_EQ(Raised([&] { log->FindKey({1}); }), "No index currently active");
    EXPECT_EQ(Column("SELECT count(*) FROM log"), std::vector<std::string>{"150"});
    EXPECT_EQ(log->State(), dsBrowse);
}

TEST_F(PgTableTest, LargeTablesAreReadAPageAtATime) {
    // Every seventh row has a NULL grp, and the descending indexes put NULLs first, the server's
    // default for DESC. Labels and groups repeat often, so only the id makes a row's place
    // definite.
    Db.Execute("CREATE TABLE big(id int8 PRIMARY KEY, grp int, label varchar(12), memo text, bucket int NOT NULL); "
               "CREATE INDEX big_grp ON big(grp DESC, label); CREATE INDEX big_mixed ON big(bucket, grp DESC); "
               "INSERT INTO big SELECT g, CASE WHEN g % 7 = 0 THEN NULL ELSE g % 13 END, 'l' || (g % 100), "
               "repeat('m', g % 50), g % 10 FROM generate_series(1, 5000) AS g");
    auto big = ServerTable("big");
    big->Open();
    EXPECT_EQ(big->FieldByName("memo")->DataType(), ftMemo);
    EXPECT_EQ(big->RecordCount(), 5000);

    // The whole table forwards, then backwards, in bounded memory.
    std::size_t early = 0, most = 0;
    // The sum of the ids goes with the row count, because a row read twice and another missed
    // would leave the count right.
    Int64 sum = 0, n = 0;
    for (big->First(); !big->Eof(); big->Next(), ++n) {
        sum += big->FieldByName("id")->AsLargeInt();
        // The sample is taken after two windows of rows. If the buffer kept every row, the largest
        // size seen over the whole walk would pass this one.
        if (n == 2 * TServerCursor::kWindowRows) early = big->BufferMemory();
        most = std::max(most, big->BufferMemory());
    }
    EXPECT_EQ(n, 5000);
    EXPECT_EQ(sum, Int64{5000} * 5001 / 2);
    EXPECT_LE(most, early) << "memory grows with the rows read";
    EXPECT_LT(most, std::size_t{256} * 1024);

    // Orders of nullable and descending columns, forwards and backwards across the pages.
    std::vector<std::string> expected;
    // Each order ends in id, because the index columns alone leave ties and the comparison needs
    // one fixed sequence.
    for (auto [index, orderBy] : {std::pair{"big_mixed", "bucket, grp DESC, id"}, std::pair{"big_grp", "grp DESC, label, id"}}) {
        SCOPED_TRACE(index);
        big->SetIndexName(index);
        // This list is declared outside the loop on purpose: after the last pass it holds the
        // big_grp order, which the position checks below rely on while that index stays selected.
        expected = Column(std::string("SELECT id FROM big ORDER BY ") + orderBy);
        std::vector<std::string> forwards, backwards;
        for (big->First(); !big->Eof(); big->Next()) forwards.push_back(big->FieldByName("id")->AsString());
        // Each id goes in at the front, so a walk from the last row to the first yields a list in
        // forward order.
        for (big->Last(); !big->Bof(); big->Prior()) backwards.insert(backwards.begin(), big->FieldByName("id")->AsString());
        EXPECT_EQ(forwards, expected);
        EXPECT_EQ(backwards, expected);
    }

    // Positions far into the order, and back to a bookmark.
    big->First();
    // Moving 2999 rows from the first lands on element 2999 of the list, which is record 3000
    // because RecNo counts from one.
    big->MoveBy(2999);
    EXPECT_EQ(big->FieldByName("id")->AsString(), expected[2999]);
    EXPECT_EQ(big->RecNo(), 3000);
    TBookmark mark = big->GetBookmark();
    big->Last();
    EXPECT_EQ(big->RecNo(), 5000);
    big->GotoBookmark(mark);
    EXPECT_EQ(big->FieldByName("id")->AsString(), expected[2999]);
    // 2999 less 2000 is 999, counted from the row the bookmark restored.
    big->MoveBy(-2000);
    EXPECT_EQ(big->FieldByName("id")->AsString(), expected[999]);
    big->SetRecNo(4321);
    EXPECT_EQ(big->FieldByName("id")->AsString(), expected[4320]);

    // Keys and ranges on a descending index with NULLs (first, as the index keeps them).
    big->FindNearest({5});
    // In a descending order the nearest row is the first with grp of 5 or less. The NULL rows
    // stand before it and are not chosen, just as the WHERE leaves them out.
    EXPECT_EQ(big->FieldByName("id")->AsString(), Column("SELECT id FROM big WHERE grp <= 5 ORDER BY grp DESC, label, id LIMIT 1")[0]);
    // The bounds follow the index's direction, so the range starts at the larger value, 5, and
    // ends at 3.
    big->SetRange({5}, {3});
    std::vector<std::string> ranged;
    for (big->First(); !big->Eof(); big->Next()) ranged.push_back(big->FieldByName("id")->AsString());
    EXPECT_EQ(ranged, Column("SELECT id FROM big WHERE grp BETWEEN 3 AND 5 ORDER BY grp DESC, label, id"));
    // While a range is set the record count covers the range only; cancelling it brings back all
    // 5000.
    EXPECT_EQ(big->RecordCount(), static_cast<Integer>(ranged.size()));
    big->CancelRange();
    EXPECT_EQ(big->RecordCount(), 5000);
    // A NULL in the key must match rows whose grp is NULL, which an SQL equality would never do.
    // Ids 14, 714 and others share this key, and the lowest id comes first.
    EXPECT_TRUE(big->FindKey({Variant::Null(), "l14"}));
    EXPECT_EQ(big->FieldByName("id")->AsString(), "14");
    big->First();
    EXPECT_TRUE(big->FieldByName("grp")->IsNull());
}

TEST_F(PgTableTest, AnAliasOrADatabaseComponentNamesTheServer) {
    Db.Execute(kPartsSchema);
    Db.Execute("INSERT INTO parts(id, name, note) VALUES (1, 'One', 'first'), (2, 'Two', NULL)");

    // Closing the database closes its tables.
    auto parts = ServerTable("parts");
    parts->Open();
    // An open table is listed by the database it uses, and closing the database empties that list.
    EXPECT_EQ(Db.DataSetCount(), 1);
    EXPECT_EQ(Db.DataSets(0), parts.get());
    Db.Close();
    EXPECT_FALSE(parts->Active());
    EXPECT_EQ(Db.DataSetCount(), 0);
    // Db is not reopened by hand: opening the table is enough to bring the connection back.
    parts->Open();
    EXPECT_EQ(parts->FieldByName("note")->AsString(), "first");
    parts->Close();

    // An alias reaches the server through a temporary database; its password comes from
    // the private credentials file.
    sqltest::TTempFolder config;
    // The old value is copied into a string because the pointer from getenv may not survive the
    // setenv that follows.
    const char* old = getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    std::filesystem::create_directories(config.Path() + "/zorva");
    {
        // The inner block closes the stream, so the file is complete before a login reads it. The
        // section names the server, port and database; the line in it pairs the user with the
        // password.
        std::ofstream out(CredentialsFileName());
        out << "[" << Server->SocketDir() << ":" << Server->Port() << "/postgres]\nzorva=" << kPassword << "\n";
    }
    // The file holds a password, so only its owner may read or write it.
    chmod(CredentialsFileName().c_str(), 0600);
    // These are the settings Connect uses, with no login handler this time, so the password has to
    // come from the file.
    TStringList params;
    params.Add("SERVER=" + Server->SocketDir());
    params.Add("PORT=" + Server->Port());
    params.Add("DATABASE NAME=postgres");
    params.Add("USER NAME=zorva");
    SqlAliases().Add("PGSHOP", "POSTGRESQL", params);
    auto viaAlias = ServerTable("parts", "PGSHOP");
    viaAlias->Open();
    viaAlias->Last();
    EXPECT_EQ(viaAlias->FieldByName("name")->AsString(), "Two");
    viaAlias->Edit();
    viaAlias->FieldByName("note")->SetAsString("second");
    viaAlias->Post();
    viaAlias->Close();
    SqlAliases().Delete("PGSHOP");
    // A variable that was not set before is removed again, since an empty value would not be the
    // same as none.
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Column("SELECT note FROM parts WHERE id = 2"), std::vector<std::string>{"second"});

    // Field definitions without opening, and the index names.
    auto closed = ServerTable("parts");
    // Update fetches the definitions while the table stays closed; the schema has twelve columns.
    closed->FieldDefs().Update();
    EXPECT_EQ(closed->FieldDefs().Count(), 12);
    TStringList names;
    closed->GetIndexNames(names);
    ASSERT_EQ(names.Count(), 3);
    EXPECT_EQ(names.Strings(0), "parts_pkey");
    EXPECT_EQ(names.Strings(1), "bycityname");
    EXPECT_EQ(names.Strings(2), "byname");
}

TEST_F(PgTableTest, FieldTypesComeFromTheCatalog) {
    // The columns cover types that do not map plainly to a field type, and three kinds of value
    // the server makes itself: a sequence, an identity and a computed column.
    Db.Execute("CREATE DOMAIN qty_t AS smallint CHECK (VALUE >= 0); CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy'); "
               "CREATE TABLE kinds(code char(5) PRIMARY KEY, n serial, big bigint GENERATED ALWAYS AS IDENTITY, "
               "twice int GENERATED ALWAYS AS (n * 2) STORED, q qty_t, cash money, id uuid, doc jsonb, at timestamptz, "
               "ratio numeric, exact numeric(18,4), span interval, feel mood, tag text, note text, "
               "day date NOT NULL DEFAULT current_date, flag boolean NOT NULL); "
               "CREATE UNIQUE INDEX kinds_tag ON kinds(tag)");
    auto kinds = ServerTable("kinds");
    kinds->Open();
    struct TExpected {
        const char* Name;
        TFieldType Type;
        Integer Size;
        bool ReadOnly, Required;
    };
    // ReadOnly marks the columns the server always generates. Required means NOT NULL with nothing
    // to fill it, so day with its default and n with its sequence are not required, while flag is.
    // The columns tag and note are both text, but tag has an index and becomes a sized string
    // instead of a memo.
    const TExpected expected[] = {
        {"code", ftFixedChar, 5, false, true},   {"n", ftAutoInc, 0, false, false},
        {"big", ftLargeint, 0, true, false},     {"twice", ftInteger, 0, true, false},
        {"q", ftSmallint, 0, false, false},      {"cash", ftCurrency, 0, false, false},
        {"id", ftGuid, 38, false, false},        {"doc", ftMemo, 0, false, false},
        {"at", ftDateTime, 0, false, false},     {"ratio", ftFloat, 0, false, false},
        {"exact", ftBCD, 4, false, false},       {"span", ftMemo, 0, false, false},
        {"feel", ftMemo, 0, false, false},       {"tag", ftString, kIndexedTextSize, false, false},
        {"note", ftMemo, 0, false, false},       {"day", ftDate, 0, false, false},
        {"flag", ftBoolean, 0, false, true},
    };
    ASSERT_EQ(kinds->FieldDefs().Count(), static_cast<int>(std::size(expected)));
    for (const TExpected& e : expected) {
        const TFieldDef* def = kinds->FieldDefs().Find(e.Name);
        EXPECT_EQ(def->DataType(), e.Type) << e.Name;
        EXPECT_EQ(def->Size(), e.Size) << e.Name;
        EXPECT_EQ(def->Attributes().Contains(faReadonly), e.ReadOnly) << e.Name;
        EXPECT_EQ(def->Required(), e.Required) << e.Name;
    }
    // The unique index follows the primary key's and has no ixPrimary.
    EXPECT_EQ(kinds->IndexDefs()[1]->Options(), TIndexOptions({ixUnique}));

    // The server fills what an insert leaves out, and the record shows it.
    kinds->Append();
    // The fields n, big, twice and day are left alone, and Post must bring their values back: n is
    // 1 from its new sequence, so twice is 2.
    kinds->FieldByName("code")->SetAsString("ab");
    kinds->FieldByName("q")->SetAsInteger(3);
    kinds->FieldByName("cash")->SetAsFloat(1234.5);
    kinds->FieldByName("id")->SetAsString("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
    kinds->FieldByName("doc")->SetAsString("{\"a\": [1, 2]}");
    // Eighteen digits are more than a double holds exactly, so the value is set and compared as
    // text.
    kinds->FieldByName("exact")->SetAsString("12345678901234.5678");
    kinds->FieldByName("span")->SetAsString("1 day 02:00:00");
    kinds->FieldByName("feel")->SetAsString("happy");
    kinds->FieldByName("tag")->SetAsString("t1");
    kinds->FieldByName("flag")->SetAsBoolean(true);
    kinds->Post();
    EXPECT_EQ(kinds->FieldByName("n")->AsInteger(), 1);
    EXPECT_EQ(kinds->FieldByName("big")->AsLargeInt(), 1);
    EXPECT_EQ(kinds->FieldByName("twice")->AsInteger(), 2);
    EXPECT_FALSE(kinds->FieldByName("day")->IsNull());
    EXPECT_EQ(kinds->FieldByName("code")->AsString(), "ab") << "without the blanks that pad it";
    EXPECT_DOUBLE_EQ(kinds->FieldByName("cash")->AsFloat(), 1234.5);
    EXPECT_EQ(kinds->FieldByName("exact")->AsString(), "12345678901234.5678");
    EXPECT_EQ(kinds->FieldByName("doc")->AsString(), "{\"a\": [1, 2]}");
    EXPECT_EQ(kinds->FieldByName("span")->AsString(), "1 day 02:00:00");

    // A padded key is found and written back by its value; a refused value is the server's word.
    kinds->AppendRecord({"abcde", Variant(), Variant(), Variant(), 1, Variant(), Variant(), Variant(), Variant(), Variant(),
                         Variant(), Variant(), Variant(), "t2", Variant(), Variant(), false});
    // The char(5) column pads this key with three blanks, yet the unpadded text must find the row,
    // and the Post after the edit must update that same row.
    ASSERT_TRUE(kinds->FindKey({"ab"}));
    kinds->Edit();
    kinds->FieldByName("feel")->SetAsString("sad");
    kinds->Post();
    // The cast to text is needed because the dash is not a value of the enumeration. The second
    // row got 2 for n from the sequence, as its value was left empty in AppendRecord.
    EXPECT_EQ(Column("SELECT COALESCE(feel::text, '-') || '/' || code || '/' || n FROM kinds ORDER BY code"),
              (std::vector<std::string>{"sad/ab/1", "-/abcde/2"}));
    ASSERT_TRUE(kinds->FindKey({"abcde"}));
    kinds->Edit();
    // The enumeration is an ordinary memo field here, so any text can be set and only the server
    // refuses it, at Post.
    kinds->FieldByName("feel")->SetAsString("angry");
    try {
        kinds->Post();
        FAIL() << "the server took a value outside the enumeration";
    } catch (const ESQLError& e) {
        EXPECT_EQ(e.EngineMessage(), "invalid input value for enum mood: \"angry\"");
        EXPECT_EQ(e.ErrorCode(), "22P02");
    }
    // The refused Post leaves the edit open, so it is cancelled before the next one starts.
    kinds->Cancel();
    kinds->Edit();
    // -1 fits a smallint and passes as a field value; it is the domain's check that rejects it.
    kinds->FieldByName("q")->SetAsInteger(-1);
    EXPECT_NE(Raised([&] { kinds->Post(); }).find("violates check constraint \"qty_t_check\""), std::string::npos);
    kinds->Cancel();
}
