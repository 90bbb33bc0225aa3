// TDatabase: drivers and parameters, transactions, the session's database list and
// aliases, closing with datasets open, and where passwords may come from.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "db/sql/aliases.h"
#include "db/sql/credentials.h"
#include "db/sql/sqlerrors.h"
#include "sqlfixtures.h"

using namespace vcl;
using sqltest::TTempFolder;

namespace {
// Gives each test a shop database of its own in a new folder. The tests rely on its rows: 8
// customers and 90 items.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { Path = sqltest::MakeShopDatabase(Folder); }
    // The alias list outlives a test. An alias left behind would make the next test that adds SHOP
    // in this process fail as a duplicate.
    void TearDown() override { SqlAliases().Clear(); }

    // Sets the driver and the path only. The caller opens the database, and names it first if
    // queries are to find it.
    void UseFile(TDatabase& db) {
        db.SetDriverName("SQLITE");
        db.Params()->Add("PATH=" + Path);
    }
    // Counts with a connection of its own, so it sees only what is committed.
    Int64 CommittedCount(const std::string& table) {
        TQuery q(nullptr);
        // The path is neither the name of a TDatabase nor an alias, so the query gets a temporary
        // database on the same file, which goes away again with the query.
        q.SetDatabaseName(Path);
        q.SQL()->SetText("SELECT count(*) FROM " + table);
        q.Open();
        return q.Fields()[0]->AsLargeInt();
    }
    TTempFolder Folder;
    std::string Path;
};
} // namespace

TEST_F(DatabaseTest, TransactionsCommitAndRollBack) {
    TDatabase db(nullptr);
    UseFile(db);
    db.Open();
    EXPECT_FALSE(db.InTransaction());

    db.StartTransaction();
    EXPECT_TRUE(db.InTransaction());
    // Execute returns the number of rows changed, here all 90 items.
    EXPECT_EQ(db.Execute("DELETE FROM items"), 90);
    EXPECT_EQ(CommittedCount("items"), 90) << "another connection saw uncommitted work";
    db.Rollback();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(CommittedCount("items"), 90);

    db.StartTransaction();
    // Half of the 90 items have a qty above 3, so 45 stay after the commit.
    db.Execute("DELETE FROM items WHERE qty > 3");
    db.Commit();
    EXPECT_EQ(CommittedCount("items"), 45);

    // A transaction left open when the database closes is rolled back.
    db.StartTransaction();
    // This delete is never committed. The count of 45 after Close proves that it was rolled back
    // and not written.
    db.Execute("DELETE FROM items");
    db.Close();
    EXPECT_EQ(CommittedCount("items"), 45);
}

TEST_F(DatabaseTest, TransactionCallsOutOfOrderAreRefused) {
    TDatabase db(nullptr);
    UseFile(db);
    struct Case {
        void (TDatabase::*Call)();
        const char* Message;
    };
    // StartTransaction does not connect by itself; on a closed database it raises.
    try {
        db.StartTransaction();
        // FAIL returns from the test at once. The loop below uses ADD_FAILURE, so that a missing
        // exception in one case does not hide the next case.
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Cannot perform this operation on a closed database");
    }
    db.Open();
    for (const Case& c : {Case{&TDatabase::Commit, "No transaction is active"},
                          Case{&TDatabase::Rollback, "No transaction is active"}}) {
        try {
            (db.*c.Call)();
            ADD_FAILURE();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    db.StartTransaction();
    try {
        // The refused second start must leave the first transaction running, as the Rollback below
        // still needs it.
        db.StartTransaction();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "A transaction is already active");
    }
    // One begun in SQL counts too.
    db.Rollback();
    // InTransaction therefore cannot rest on StartTransaction having been called, and Commit must
    // accept a transaction it did not see begin.
    db.Execute("BEGIN");
    EXPECT_TRUE(db.InTransaction());
    db.Commit();
}

TEST_F(DatabaseTest, QueriesOfATransactionSeeItsWork) {
    TDatabase db(nullptr);
    UseFile(db);
    // The query finds this database by its name and so works on the same connection. That is why
    // it sees the insert before the commit: 8 customers and the new one make 9.
    db.SetDatabaseName("SHOP");
    TQuery q(nullptr);
    q.SetDatabaseName("SHOP");
    q.SQL()->SetText("SELECT count(*) FROM customers");
    db.Open();
    db.StartTransaction();
    db.Execute("INSERT INTO customers(id, name) VALUES (100, 'New')");
    q.Open();
    EXPECT_EQ(q.Fields()[0]->AsInteger(), 9);
    EXPECT_EQ(q.Database(), &db);
    q.Close();
    db.Rollback();
    // Opening again runs the count afresh; after the rollback it is back to 8.
    q.Open();
    EXPECT_EQ(q.Fields()[0]->AsInteger(), 8);
}

TEST_F(DatabaseTest, ClosingOrFreeingTheDatabaseClosesItsQueries) {
    // Held by a pointer so that the test can free the database while its queries still exist.
    auto db = std::make_unique<TDatabase>(nullptr);
    UseFile(*db);
    db->SetDatabaseName("SHOP");
    TQuery open(nullptr), prepared(nullptr);
    for (TQuery* q : {&open, &prepared}) {
        q->SetDatabaseName("SHOP");
        q->SQL()->SetText("SELECT * FROM orders");
    }
    open.Open();
    prepared.Prepare();
    // A query that is only prepared counts as well, since it also depends on the connection.
    EXPECT_EQ(db->DataSetCount(), 2);
    db->Close();
    EXPECT_FALSE(open.Active());
    EXPECT_FALSE(prepared.Prepared());
    EXPECT_EQ(open.Database(), nullptr);
    EXPECT_EQ(db->DataSetCount(), 0);

    // Close cut the queries off but kept the database and its name, so opening by that name finds
    // it again and connects it.
    open.Open();
    prepared.Prepare();
    EXPECT_TRUE(db->Connected()) << "opening a query connects its database";
    // Freeing must do for the queries what Close did, or they would keep a pointer to a database
    // that is gone.
    db.reset();
    EXPECT_FALSE(open.Active());
    EXPECT_EQ(open.Database(), nullptr);
    EXPECT_FALSE(prepared.Prepared());
    // The name now means nothing: no database, alias or file is called SHOP.
    EXPECT_THROW(open.Open(), EDatabaseError);
}

TEST_F(DatabaseTest, NamesResolveToDatabasesThenAliasesThenFiles) {
    TStringList params;
    params.Add("PATH=" + Path);
    SqlAliases().Add("ShopAlias", "SQLITE", params);

    TDatabase named(nullptr);
    named.SetDatabaseName("Named");
    // The alias was added as ShopAlias: names of aliases and databases are found without regard to
    // case. DriverName stays empty because the driver comes from the alias.
    named.SetAliasName("SHOPALIAS");
    EXPECT_EQ(named.DriverName(), "");
    EXPECT_EQ(FindDatabase("named"), &named);

    // One name of each kind. NAMED finds the existing TDatabase; the alias and the path each give
    // a temporary one that lives as long as the query. The elements are spelled as std::string so
    // that the list has a single type.
    for (std::string name : {std::string("NAMED"), std::string("shopalias"), Path}) {
        TQuery q(nullptr);
        q.SetDatabaseName(name);
        q.SQL()->SetText("SELECT count(*) FROM customers");
        q.Open();
        EXPECT_EQ(q.Fields()[0]->AsInteger(), 8) << name;
        EXPECT_EQ(q.Database() == &named, name == "NAMED") << name;
        EXPECT_EQ(q.Database()->Temporary(), name != "NAMED") << name;
    }
    EXPECT_EQ(FindDatabase("shopalias"), nullptr) << "temporary databases go with their last query";

    TDatabase other(nullptr);
    try {
        // Differs from the existing name in case only and is still a duplicate. The message quotes
        // the name as it was given here.
        other.SetDatabaseName("named");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Duplicate database name 'named'");
    }
    try {
        SqlAliases().Add("SHOPALIAS", "SQLITE", params);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Alias 'SHOPALIAS' already exists");
    }
}

TEST_F(DatabaseTest, TwoQueriesOnOneAliasShareOneTemporaryDatabase) {
    TStringList params;
    params.Add("PATH=" + Path);
    SqlAliases().Add("SHOP", "SQLITE", params);
    TQuery a(nullptr), b(nullptr);
    for (TQuery* q : {&a, &b}) {
        q->SetDatabaseName("SHOP");
        q->SQL()->SetText("SELECT id FROM orders");
        q->Open();
    }
    // Opening the first query makes the temporary database; the second finds it under the same
    // name instead of connecting again.
    EXPECT_EQ(a.Database(), b.Database());
    EXPECT_EQ(a.Database()->DataSetCount(), 2);
    a.Close();
    // The database must outlast the first Close, as b still uses it, and go with the second.
    ASSERT_NE(FindDatabase("SHOP"), nullptr);
    b.Close();
    EXPECT_EQ(FindDatabase("SHOP"), nullptr);
}

TEST_F(DatabaseTest, AliasParametersGiveWayToTheDatabasesOwn) {
    TStringList params;
    params.Add("PATH=" + Folder.Path() + "/elsewhere.db");
    params.Add("CREATE=FALSE");
    SqlAliases().Add("SHOP", "SQLITE", params);
    TDatabase db(nullptr);
    db.SetAliasName("SHOP");
    // The path of the alias leads to no file, and CREATE=FALSE turns that into an error instead of
    // a new empty database.
    EXPECT_THROW(db.Open(), ESQLError);
    // The database's own PATH now replaces that of the alias. CREATE=FALSE still comes from the
    // alias but does no harm, because this file exists.
    db.Params()->Add("PATH=" + Path);
    db.Open();
    EXPECT_EQ(db.Execute("UPDATE customers SET vip = 1 WHERE vip = 0"), 4);
}

TEST_F(DatabaseTest, ConnectionSettingsAreChecked) {
    struct Case {
        const char* Driver;
        std::vector<std::string> Params;
        const char* Message;
    };
    // Each row stops at one missing or refused setting. In the last one the password is refused
    // even though the database name is given, and the message names the parameter without its
    // value.
    const Case cases[] = {
        {"", {}, "Database 'X' names no driver and no alias"},
        {"ORACLE", {}, "Unknown database driver 'ORACLE'"},
        {"SQLITE", {}, "Database 'X' needs the parameter PATH"},
        {"POSTGRESQL", {"SERVER=localhost"}, "Database 'X' needs the parameter DATABASE NAME"},
        {"POSTGRESQL", {"DATABASE NAME=x", "PASSWORD=hunter2"},
         "Database 'X': a PASSWORD in Params is not accepted; give it in OnLogin or in the credentials file"},
    };
    for (const Case& c : cases) {
        TDatabase db(nullptr);
        // The messages quote this name, so that a user with several databases can tell which one
        // is meant.
        db.SetDatabaseName("X");
        db.SetDriverName(c.Driver);
        for (const std::string& p : c.Params) db.Params()->Add(p);
        try {
            db.Open();
            ADD_FAILURE() << c.Message;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_FALSE(db.Connected());
    }
    TDatabase db(nullptr);
    db.SetDriverName("SQLITE");
    db.Params()->Add("PATH=" + Folder.Path() + "/none.db");
    db.Params()->Add("CREATE=FALSE");
    try {
        db.Open();
        FAIL();
    } catch (const ESQLError& e) {
        EXPECT_EQ(e.Message(), "Cannot open SQLite database '" + Folder.Path() + "/none.db': unable to open database file");
    }
}

TEST_F(DatabaseTest, ReadOnlyDatabasesRefuseChanges) {
    TDatabase db(nullptr);
    UseFile(db);
    db.Params()->Add("READ ONLY=TRUE");
    try {
        // Execute connects the database itself; there is no Open before it. READ ONLY must
        // therefore take effect in that connection too.
        db.Execute("DELETE FROM items");
        FAIL();
    } catch (const ESQLError& e) {
        // EngineMessage is the plain text from SQLite, and Statement the SQL that failed.
        EXPECT_EQ(e.EngineMessage(), "attempt to write a readonly database");
        EXPECT_EQ(e.Statement(), "DELETE FROM items");
    }
    EXPECT_EQ(CommittedCount("items"), 90);
}

TEST_F(DatabaseTest, ExecuteBindsParameters) {
    TDatabase db(nullptr);
    UseFile(db);
    TParams params;
    params.CreateParam(ftString, "city", ptInput)->SetAsString("Oslo");
    params.CreateParam(ftInteger, "id", ptInput)->SetAsInteger(3);
    // One value serves both places where :city stands. The 4 rows are customer 3 and those already
    // in Oslo; rows that match are counted even if their city stays the same.
    EXPECT_EQ(db.Execute("UPDATE customers SET city = :city WHERE id = :id OR city IS :city", &params), 4);
    try {
        // A parameter without a value raises; it is not taken as NULL, which would wipe every city
        // here.
        db.Execute("UPDATE customers SET city = :town");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "No value for parameter 'town'");
    }
}

// ---- the credentials file ----

namespace {
// Points XDG_CONFIG_HOME at a folder of the test, so that the credentials file of the user running
// it is neither read nor changed.
class CredentialsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = getenv("XDG_CONFIG_HOME");
        // Copied because setenv may make the pointer from getenv invalid. HadOld tells an unset
        // variable from an empty one for TearDown.
        if (old) Saved = old;
        HadOld = old != nullptr;
        setenv("XDG_CONFIG_HOME", Folder.Path().c_str(), 1);
        std::filesystem::create_directories(Folder.Path() + "/zorva");
    }
    void TearDown() override {
        if (HadOld) setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    void Write(const std::string& text, mode_t mode) {
        std::string path = CredentialsFileName();
        {
            std::ofstream out(path, std::ios::trunc);
            out << text;
        }
        // The mode is set explicitly because the umask shapes that of a new file, and writing over
        // an existing one keeps its old mode.
        chmod(path.c_str(), mode);
    }
    TTempFolder Folder;
    std::string Saved;
    bool HadOld = false;
};
} // namespace

TEST_F(CredentialsTest, APrivateFileGivesThePasswordOfItsServerDatabaseAndUser) {
    EXPECT_EQ(CredentialsFileName(), Folder.Path() + "/zorva/db-credentials");
    std::string password;
    // A missing file means "no password stored", not an error.
    EXPECT_FALSE(FindStoredPassword("db1", "", "sales", "alice", password)) << "no file yet";
    // Sections read [host:port/database], with a line user=password for each user. A line starting
    // with ';' is a comment, and blanks around the name and the password are not part of them.
    Write("; passwords\n[db1:5432/sales]\nalice = s3cret \nbob=other\n[localhost:6000/sales]\nalice=local\n", 0600);
    struct Case {
        const char* Host;
        const char* Port;
        const char* User;
        bool Found;
        const char* Password;
    };
    // An empty port stands for 5432 and an empty host for localhost, so the fourth row finds
    // [localhost:6000/sales]. A different port, host or user finds nothing.
    const Case cases[] = {
        {"db1", "", "alice", true, "s3cret"},      {"db1", "5432", "bob", true, "other"},
        {"db1", "5433", "alice", false, ""},       {"", "6000", "alice", true, "local"},
        {"db2", "", "alice", false, ""},           {"db1", "", "carol", false, ""},
    };
    for (const Case& c : cases) {
        // Without this, a password from an earlier case would remain and the rows that expect none
        // would fail.
        password.clear();
        EXPECT_EQ(FindStoredPassword(c.Host, c.Port, "sales", c.User, password), c.Found) << c.Host << c.Port << c.User;
        EXPECT_EQ(password, c.Password);
    }
}

TEST_F(CredentialsTest, AFileOthersCanReadIsRefusedWithoutShowingItsContent) {
    Write("[db1:5432/sales]\nalice=s3cret\n", 0644);
    std::string password;
    try {
        FindStoredPassword("db1", "", "sales", "alice", password);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Credentials file '" + CredentialsFileName() +
                                   "' is not private to its owner (mode 0644); it must be mode 0600");
    }
    // The refusal comes before the result is set, so a caller that catches the error holds no
    // password.
    EXPECT_EQ(password, "");
    // Read access for the group alone is refused as well. Mode 0400 passes: what counts is that
    // nobody but the owner has access, not that the mode is exactly 0600.
    chmod(CredentialsFileName().c_str(), 0640);
    EXPECT_THROW(FindStoredPassword("db1", "", "sales", "alice", password), EDatabaseError);
    chmod(CredentialsFileName().c_str(), 0400);
    EXPECT_TRUE(FindStoredPassword("db1", "", "sales", "alice", password));
}

TEST_F(CredentialsTest, ALinkInsteadOfTheFileIsRefused) {
    std::string target = Folder.Path() + "/elsewhere";
    {
        std::ofstream out(target);
        out << "[db1:5432/sales]\nalice=s3cret\n";
    }
    // The target has the right mode and content, so it is the link itself that must cause the
    // refusal. The check has to look at the link and not follow it.
    chmod(target.c_str(), 0600);
    std::filesystem::create_symlink(target, CredentialsFileName());
    std::string password;
    try {
        FindStoredPassword("db1", "", "sales", "alice", password);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Credentials file '" + CredentialsFileName() + "' is not a regular file");
    }
}
