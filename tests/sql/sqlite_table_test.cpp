// TTable on tables of a SQLite database file, named through a SQL alias.

#include <gtest/gtest.h>

#include "db/sql/aliases.h"
#include "db/sql/sqlerrors.h"
#include "tablecompare.h"

using namespace vcl;

namespace {

// The columns stand in the order of kPartFields, and their declared types must give what
// ExpectPartTypes lists: VARCHAR(20) becomes ftString of size 20, NUMERIC(10,2) becomes ftBCD of
// size 2 and precision 10. The index names must equal those MakeLocalParts uses, because
// ExpectSameAsLocal passes one name to both tables.
const char* const kPartsSchema =
    "CREATE TABLE parts(id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, city VARCHAR(16), qty SMALLINT, "
    "price NUMERIC(10,2), weight REAL, born DATE, seen DATETIME, alarm TIME, vip BOOLEAN, note TEXT, photo BLOB); "
    "CREATE INDEX ByName ON parts(name); CREATE INDEX ByCityName ON parts(city, name);";

// Gives every test an empty scratch folder and the alias SHOPLITE for a file in it. Execute and
// Table go through the alias, while Query and Column name the file itself, so what they read has
// really reached the database and not just the table's own buffers.
class SqliteTableTest : public ::testing::Test {
protected:
    // Registers the alias without creating a table; each test makes the ones it needs.
    void SetUp() override {
        Path = Scratch.File("shop.sqlite");
        TStringList params;
        params.Add("PATH=" + Path);
        SqlAliases().Add("SHOPLITE", "SQLITE", params);
    }
    // The alias list outlives the fixture, so the entry has to go before the next test adds the
    // same name for another folder.
    void TearDown() override { SqlAliases().Delete("SHOPLITE"); }
    // The text may hold several statements separated by semicolons; rows are not returned.
    void Execute(const std::string& sql) {
        TQuery q(nullptr);
        q.SetDatabaseName("SHOPLITE");
        q.SQL()->SetText(sql);
        q.ExecSQL();
    }
    // The table comes back closed, so a test can still add persistent fields or choose an index
    // before Open.
    static std::unique_ptr<TTable> Table(const std::string& name) {
        auto t = std::make_unique<TTable>(nullptr);
        t->SetDatabaseName("SHOPLITE");
        t->SetTableName(name);
        return t;
    }
    // A query on a connection of its own, through the file's path.
    std::unique_ptr<TQuery> Query(const std::string& sql) const {
        // Returned closed as well: the caller picks Open for a SELECT or ExecSQL for an UPDATE.
        auto q = std::make_unique<TQuery>(nullptr);
        q->SetDatabaseName(Path);
        q->SQL()->SetText(sql);
        return q;
    }
    // Reads the first column of every row as text, with NULL as "NULL". Tests that need more
    // columns join them in SQL, for example shop || '/' || item.
    std::vector<std::string> Column(const std::string& sql) const {
        auto q = Query(sql);
        q->Open();
        std::vector<std::string> out;
        for (; !q->Eof(); q->Next()) out.push_back(sqltest::ValueText(q->Fields()[0]));
        return out;
    }
    tabletest::TScratch Scratch;
    std::string Path;
};

// Keeps just the message of what the body raised, which is enough for the comparisons below.
std::string Raised(const std::function<void()>& body) { return tabletest::Raised(body).Message; }

} // namespace

TEST_F(SqliteTableTest, AServerTableGivesWhatTheSameLocalTableGives) {
    sqltest::MakeLocalParts("parts.db");
    {
        // The block ends this connection before the table opens, so the table has to find the
        // schema in the file.
        TDatabase db(nullptr);
        db.SetDriverName("SQLITE");
        db.Params()->Add("PATH=" + Path);
        db.Execute(kPartsSchema);
    }
    auto parts = Table("parts");
    parts->Open();
    // Rows go in through the table under test, and out of key order (30, 10, 50, ...), so the
    // later order checks do not pass by insertion order.
    sqltest::AppendParts(*parts);

    // The INTEGER PRIMARY KEY is the rowid: its index has no name of its own.
    ASSERT_EQ(parts->IndexDefs().Count(), 3);
    EXPECT_EQ(parts->IndexDefs()[0]->Name(), "");
    EXPECT_EQ(parts->IndexDefs()[0]->Options(), TIndexOptions({ixPrimary, ixUnique}));
    // ByCityName precedes ByName although the schema creates it second.
    EXPECT_EQ(parts->IndexDefs()[1]->Name(), "ByCityName");
    EXPECT_EQ(parts->IndexDefs()[2]->Name(), "ByName");

    // The callback supplies a third source for the comparison: the same rows sorted by SQLite
    // itself.
    sqltest::ExpectSameAsLocal(*parts, "parts.db", [this](const std::string& orderBy) {
        return Query("SELECT * FROM parts ORDER BY " + orderBy);
    });
}

TEST_F(SqliteTableTest, EditsReachOtherConnectionsAndKeysNeedNotBeIntegers) {
    // A key of two text columns leaves no integer to address rows by, so finding, editing and
    // deleting must work with shop and item together.
    Execute("CREATE TABLE stock(shop TEXT NOT NULL, item TEXT NOT NULL, qty INT, PRIMARY KEY(shop, item)); "
            "INSERT INTO stock VALUES ('Bern', 'nails', 10), ('Bern', 'bolts', 4), ('Aarau', 'nails', 7)");
    auto stock = Table("stock");
    stock->Open();
    EXPECT_EQ(stock->FieldByName("shop")->DataType(), ftString);
    EXPECT_EQ(stock->FieldByName("shop")->Size(), kIndexedTextSize) << "indexed text without a length";
    EXPECT_EQ(stock->IndexDefs()[0]->Fields(), "shop;item");
    // Rows come in key order: Aarau is first although it was inserted last.
    EXPECT_EQ(sqltest::Records(*stock, {"shop", "item"}),
              (std::vector<std::string>{"shop=Aarau|item=nails|", "shop=Bern|item=bolts|", "shop=Bern|item=nails|"}));

    ASSERT_TRUE(stock->FindKey({"Bern", "nails"}));
    stock->Edit();
    stock->FieldByName("qty")->SetAsInteger(11);
    // This changes part of the primary key. The row must still be found by its old key, and the
    // table must stay on it afterwards; Bern/screws sorts third, as Bern/nails did.
    stock->FieldByName("item")->SetAsString("screws");
    stock->Post();
    EXPECT_EQ(stock->FieldByName("item")->AsString(), "screws");
    EXPECT_EQ(stock->RecNo(), 3);
    stock->InsertRecord({"Aarau", "bolts", 1});
    ASSERT_TRUE(stock->FindKey({"Aarau", "nails"}));
    stock->Delete();
    EXPECT_EQ(Column("SELECT shop || '/' || item || '/' || qty FROM stock ORDER BY shop, item"),
              (std::vector<std::string>{"Aarau/bolts/1", "Bern/bolts/4", "Bern/screws/11"}));

    // Another connection's change shows after Refresh.
    auto other = Query("UPDATE stock SET qty = 40 WHERE item = 'bolts' AND shop = 'Bern'");
    other->ExecSQL();
    ASSERT_TRUE(stock->FindKey({"Bern", "bolts"}));
    EXPECT_EQ(stock->FieldByName("qty")->AsInteger(), 40);
    other = Query("UPDATE stock SET qty = 41 WHERE item = 'bolts' AND shop = 'Bern'");
    other->ExecSQL();
    // The current record keeps the value already fetched, so 41 stays unseen until Refresh.
    EXPECT_EQ(stock->FieldByName("qty")->AsInteger(), 40);
    stock->Refresh();
    EXPECT_EQ(stock->FieldByName("qty")->AsInteger(), 41);

    // A repeated key is the engine's error, with the statement.
    stock->Append();
    // qty is left unset, which is why the expected INSERT names two columns and two parameters.
    stock->FieldByName("shop")->SetAsString("Bern");
    stock->FieldByName("item")->SetAsString("bolts");
    try {
        stock->Post();
        FAIL() << "a repeated key was posted";
    } catch (const ESQLError& e) {
        EXPECT_EQ(e.EngineMessage(), "UNIQUE constraint failed: stock.shop, stock.item");
        // rfind with position 0 tests for a prefix, so the list after RETURNING is left open.
        EXPECT_EQ(e.Statement().rfind("INSERT INTO \"main\".\"stock\" (\"shop\", \"item\") VALUES (:p1, :p2) RETURNING", 0), 0)
            << e.Statement();
    }
    stock->Cancel();
}

TEST_F(SqliteTableTest, TablesWithoutAWayBackToTheirRowsAreRefused) {
    // The objects differ in how a row can be addressed. log has a rowid but no key, so it opens
    // read-only; pairs has neither rowid nor single integer key, and names is a view, so both are
    // refused; codes lacks a rowid, but its integer key suffices for editing.
    Execute("CREATE TABLE log(at DATETIME, msg TEXT); INSERT INTO log VALUES ('2024-01-01 10:00:00', 'a'), (NULL, 'b'); "
            "CREATE TABLE pairs(a TEXT, b TEXT, PRIMARY KEY(a, b)) WITHOUT ROWID; "
            "CREATE TABLE codes(code INTEGER PRIMARY KEY, label TEXT) WITHOUT ROWID; "
            "INSERT INTO codes VALUES (2, 'two'), (1, 'one'); "
            "CREATE VIEW names AS SELECT msg FROM log");

    auto log = Table("log");
    log->Open();
    EXPECT_EQ(sqltest::Records(*log, {"msg"}), (std::vector<std::string>{"msg=a|", "msg=b|"}));
    EXPECT_FALSE(log->CanModify());
    EXPECT_EQ(Raised([&] { log->Edit(); }), "Table 'main.log' has no primary key: its rows cannot be changed");

    for (const char* name : {"pairs", "names"}) {
        auto t = Table(name);
        EXPECT_EQ(Raised([&] { t->Open(); }), std::string("Table 'main.") + name +
                                                  "' cannot be opened as a table: it has no single integer primary key "
                                                  "and its rows have no row identity");
    }

    auto codes = Table("codes");
    codes->Open();
    EXPECT_EQ(sqltest::Records(*codes, {"label"}), (std::vector<std::string>{"label=one|", "label=two|"}));
    // Rows follow the key, so the last one is code 2.
    codes->Last();
    codes->Edit();
    codes->FieldByName("label")->SetAsString("deux");
    codes->Post();
    EXPECT_EQ(Column("SELECT label FROM codes WHERE code = 2"), std::vector<std::string>{"deux"});

    // A folder of local tables stays a folder: the same name opens the local table.
    sqltest::MakeLocalParts("parts.db");
    auto local = tabletest::Table("parts.db");
    local->SetDatabaseName(Scratch.Path());
    local->Open();
    EXPECT_NE(local->Handle(), nullptr);
    EXPECT_EQ(local->RecordCount(), static_cast<Integer>(sqltest::kParts.size()));
}

TEST_F(SqliteTableTest, PersistentFieldsNeedNotHoldTheKeysThatOrderTheRows) {
    Execute("CREATE TABLE people(id INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(16)); "
            "CREATE INDEX ByCity ON people(city); "
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 300) "
            "INSERT INTO people SELECT x, 'p' || x, CASE WHEN x % 11 = 0 THEN NULL ELSE 'c' || (x % 9) END FROM n");
    auto people = Table("people");
    // A field created before Open replaces the automatic ones, so id never becomes a field of this
    // table. The table owns the field.
    auto* city = new TStringField(people.get());
    city->SetFieldName("city");
    city->SetDataSet(people.get());
    people->SetIndexName("ByCity");
    people->Open();
    ASSERT_EQ(people->FieldCount(), 1);

    // Rows of one city follow the hidden key; NULLs come first, as SQLite orders them.
    std::vector<std::string> expected = Column("SELECT COALESCE(city, 'NULL') || '/' || id FROM people ORDER BY city, id");
    std::vector<std::string> forwards, backwards;
    // Runs beside the table to supply the ids that it does not expose.
    auto ids = Query("SELECT id FROM people ORDER BY city, id");
    ids->Open();
    for (people->First(); !people->Eof(); people->Next(), ids->Next())
        forwards.push_back(sqltest::ValueText(city) + "/" + ids->Fields()[0]->AsString());
    EXPECT_EQ(forwards, expected);
    for (people->Last(); !people->Bof(); people->Prior()) backwards.insert(backwards.begin(), sqltest::ValueText(city));
    ASSERT_EQ(backwards.size(), expected.size());
    // Compares up to and including the slash, so "c4/" has to match the start of "c4/13" and a
    // shorter city cannot pass as a prefix.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(backwards[i] + "/", expected[i].substr(0, backwards[i].size() + 1));

    ASSERT_TRUE(people->FindKey({"c4"}));
    // City c4 belongs to ids 4, 13, 22 and so on (x % 9 = 4), so the second match is 13. The
    // update must reach that row alone, although the city is not unique and the key is hidden.
    people->Next();
    people->Edit();
    city->SetAsString("zug");
    people->Post();
    EXPECT_EQ(Column("SELECT id FROM people WHERE city = 'zug'"), std::vector<std::string>{"13"});
    // "zug" sorts after c0 to c8, so the edited row has moved to the end of the index.
    people->Last();
    EXPECT_EQ(city->AsString(), "zug");
}
