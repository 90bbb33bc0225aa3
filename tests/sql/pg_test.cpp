// TQuery and TDatabase on PostgreSQL, against a server the test starts for itself in a
// temporary folder (skipped, with the reason, only when no server can start here).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "db/core/fields.h"
#include "db/sql/credentials.h"
#include "db/sql/sqlerrors.h"
#include "rtl/datetime.h"
#include "pgserver.h"
#include "sqlfixtures.h"

using namespace vcl;
using sqltest::TTempFolder;

namespace {
using sqltest::kPassword;
using sqltest::TPgServer;

// One server serves the whole suite, while each test gets a fresh fixture and so its own Db. The
// cluster outlives a test, so tables made by one are still there for the next and need different
// names, as people and t have.
class PgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Server = new TPgServer; }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test reaches a server that
        // isn't there.
        if (!Server->Started()) GTEST_SKIP() << Server->Reason();
        Db.SetDatabaseName("PG");
        Db.SetDriverName("POSTGRESQL");
        // SERVER is a folder, not a host name: the connection goes through the Unix socket in it.
        // PORT is still needed, because PostgreSQL puts the port number in the socket's file name.
        Db.Params()->Add("SERVER=" + Server->SocketDir());
        Db.Params()->Add("PORT=" + Server->Port());
        Db.Params()->Add("DATABASE NAME=postgres");
        Db.Params()->Add("USER NAME=zorva");
        Db.SetOnLogin([](TDatabase*, TStrings& login) { login.SetValue("PASSWORD", kPassword); });
    }
    // The query has no owner component, so the unique_ptr alone frees it. It finds Db by the name
    // "PG" that SetUp gave it, and it is returned closed, so parameters can be set before Open.
    std::unique_ptr<TQuery> Query(const std::string& sql) {
        auto q = std::make_unique<TQuery>(nullptr);
        q->SetDatabaseName("PG");
        q->SQL()->SetText(sql);
        return q;
    }
    static TPgServer* Server;
    sqltest::UsFormats Us;
    TDatabase Db{nullptr};
};
TPgServer* PgTest::Server = nullptr;
} // namespace

TEST_F(PgTest, ThePasswordComesFromOnLoginOrThePrivateCredentialsFile) {
    std::string login;
    // Captures locals by reference, which works because it runs inside the Open below and is
    // replaced before the test ends.
    Db.SetOnLogin([&](TDatabase* db, TStrings& params) {
        login = params.Values("USER NAME");
        EXPECT_EQ(db, &Db);
        params.SetValue("PASSWORD", kPassword);
    });
    Db.Open();
    EXPECT_EQ(login, "zorva");
    // The password is checked only when a connection is made, so the next handler needs a closed
    // Db to have an effect.
    Db.Close();

    Db.SetOnLogin([](TDatabase*, TStrings& params) { params.SetValue("PASSWORD", "wrong-password-42"); });
    try {
        Db.Open();
        FAIL();
    } catch (const ESQLError& e) {
        EXPECT_NE(e.Message().find("password authentication failed for user \"zorva\""), std::string::npos) << e.Message();
        EXPECT_EQ(e.Message().find("wrong-password-42"), std::string::npos) << "the message shows the password";
    }

    // Without a login handler the user's credentials file gives it, when private.
    TTempFolder config;
    // The value is copied before setenv, which may invalidate the pointer getenv gave. Afterwards
    // old is only compared with null, to tell an unset variable from an empty one.
    const char* old = getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    // An ofstream makes a file but not its folder, so the folder must exist first.
    std::filesystem::create_directories(config.Path() + "/zorva");
    {
        // The block closes the stream, so the text is in the file before Open reads it. The
        // section is the server, port and database, the key is the user: folder /tmp/x and port
        // 5433 give [/tmp/x:5433/postgres].
        std::ofstream out(CredentialsFileName());
        out << "[" << Server->SocketDir() << ":" << Server->Port() << "/postgres]\nzorva=" << kPassword << "\n";
    }
    // A new file's mode depends on the umask, so 0600 is set explicitly.
    chmod(CredentialsFileName().c_str(), 0600);
    // The handler with the wrong password is still set. With the prompt off it must not be asked,
    // or the Open below would fail.
    Db.SetLoginPrompt(false);
    Db.Open();
    EXPECT_TRUE(Db.Connected());
    Db.Close();
    // Same file and same password, but now readable by group and others: the mode alone must make
    // Open fail, and the message must not show what the file holds.
    chmod(CredentialsFileName().c_str(), 0644);
    try {
        Db.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("must be mode 0600"), std::string::npos) << e.Message();
        EXPECT_EQ(e.Message().find(kPassword), std::string::npos);
    }
    // The environment belongs to the whole process, so later tests would otherwise look in this
    // temporary folder.
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PgTest, ParametersOfEachTypeGoInAndComeBack) {
    Db.Execute("CREATE TABLE people(id serial PRIMARY KEY, name varchar(50) NOT NULL, born date, credit numeric(10,2), "
               "vip boolean, weight float8, photo bytea, note text, seen timestamp, alarm time, visits int8)");
    auto ins = Query("INSERT INTO people(name, born, credit, vip, weight, photo, note, seen, alarm, visits) "
                     "VALUES (:name, :born, :credit, :vip, :weight, :photo, :note, :seen, :alarm, :visits)");
    // The length is given because the first byte is zero: without it the string would end there
    // and be empty. The eight bytes are four binary ones, a space and "png".
    const std::string photo("\x00\x01\xfe\xff png", 8);
    // Pasted into the statement, this would end the literal and drop the table. It also carries
    // double quotes and non-ASCII letters, to be compared byte for byte below.
    const std::string evil = "Robert'); DROP TABLE people; -- \"ünïcode\"";
    ins->ParamByName("name")->SetAsString(evil);
    ins->ParamByName("born")->SetAsDate(EncodeDate(1988, 3, 14));
    // Raw counts ten-thousandths, so 12345600 is 1234.56, which numeric(10,2) holds without
    // rounding.
    ins->ParamByName("credit")->SetAsBCD(Currency::FromRaw(12345600));
    ins->ParamByName("vip")->SetAsBoolean(true);
    // 72.125 is exact in binary, so the value read back can be compared without a tolerance.
    ins->ParamByName("weight")->SetAsFloat(72.125);
    ins->ParamByName("photo")->SetAsBlob(photo);
    ins->ParamByName("note")->SetAsMemo("line 1\nline 2");
    ins->ParamByName("seen")->SetAsDateTime(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 500));
    ins->ParamByName("alarm")->SetAsTime(EncodeTime(6, 30, 0, 0));
    // 2 to the power 40 doesn't fit in 32 bits, so a narrowing on the way in or out would show.
    ins->ParamByName("visits")->SetAsLargeInt(Int64{1} << 40);
    ins->ExecSQL();
    EXPECT_EQ(ins->RowsAffected(), 1);
    // Runs the same query object again with every value but the name cleared to NULL. The name
    // must keep a value, as its column is NOT NULL.
    ins->ParamByName("name")->SetAsString("Empty");
    for (const char* n : {"born", "credit", "vip", "weight", "photo", "note", "seen", "alarm", "visits"})
        ins->ParamByName(n)->Clear();
    ins->ExecSQL();

    // The parameter :not is spelled like the SQL keyword before it, and must still be taken as a
    // name.
    auto q = Query("SELECT * FROM people WHERE id >= :first AND name <> :not ORDER BY id");
    q->ParamByName("first")->SetAsInteger(1);
    q->ParamByName("not")->SetAsString("nobody");
    q->Open();
    struct Expect {
        const char* Name;
        TFieldType Type;
    };
    for (Expect e : {Expect{"id", ftInteger}, Expect{"name", ftString}, Expect{"born", ftDate}, Expect{"credit", ftBCD},
                     Expect{"vip", ftBoolean}, Expect{"weight", ftFloat}, Expect{"photo", ftBlob},
                     Expect{"note", ftString}, Expect{"seen", ftDateTime}, Expect{"alarm", ftTime},
                     Expect{"visits", ftLargeint}})
        EXPECT_EQ(q->FieldDefs().Find(e.Name)->DataType(), e.Type) << e.Name;
    // Size counts bytes, at four for a UTF-8 character: 50 * 4 = 200. DisplayWidth below counts
    // characters and stays 50.
    EXPECT_EQ(q->FieldDefs().Find("name")->Size(), 200) << "50 characters of UTF-8";
    EXPECT_EQ(q->FieldByName("name")->DisplayWidth(), 50);
    EXPECT_EQ(q->FieldByName("name")->AsString(), evil);
    EXPECT_EQ(q->FieldByName("born")->AsDateTime(), EncodeDate(1988, 3, 14));
    EXPECT_EQ(q->FieldByName("credit")->AsCurrency().Raw, 12345600);
    EXPECT_TRUE(q->FieldByName("vip")->AsBoolean());
    EXPECT_DOUBLE_EQ(q->FieldByName("weight")->AsFloat(), 72.125);
    EXPECT_EQ(q->FieldByName("photo")->AsString(), photo);
    EXPECT_EQ(q->FieldByName("note")->AsString(), "line 1\nline 2");
    // Times are fractions of a day, so 1e-9 is about 0.09 ms: enough for floating-point rounding,
    // yet a lost millisecond (about 1.2e-8) would fail.
    EXPECT_NEAR(q->FieldByName("seen")->AsDateTime(), EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 500), 1e-9);
    EXPECT_NEAR(q->FieldByName("alarm")->AsDateTime(), EncodeTime(6, 30, 0, 0), 1e-9);
    EXPECT_EQ(q->FieldByName("visits")->AsLargeInt(), Int64{1} << 40);
    q->Next();
    EXPECT_EQ(q->FieldByName("name")->AsString(), "Empty");
    for (const char* n : {"born", "credit", "vip", "weight", "photo", "note", "seen", "alarm", "visits"})
        EXPECT_TRUE(q->FieldByName(n)->IsNull()) << n;
    q->Close();

    // Both rows are there, so the DROP TABLE inside the first name was stored and not run.
    auto count = Query("SELECT count(*) FROM people");
    count->Open();
    EXPECT_EQ(count->Fields()[0]->AsInteger(), 2);
}

TEST_F(PgTest, LargeResultsComeInBatchesAndCastsStayCasts) {
    // In :count::int the first colon starts a parameter and the double colon is a cast, and
    // g::text has no parameter at all. The count is sent as the text "5000" and the server casts
    // it.
    auto q = Query("SELECT g AS n, :prefix || g::text AS label FROM generate_series(1, :count::int) AS g ORDER BY g");
    q->ParamByName("prefix")->SetAsString("row ");
    q->ParamByName("count")->SetAsString("5000");
    q->Open();
    EXPECT_LE(q->FetchedRowCount(), TSQLDataSet::kSampleRows);
    EXPECT_EQ(q->FieldByName("label")->AsString(), "row 1");
    // Open stands on row 1, so 999 steps on is row 1000, still short of the end of the result.
    q->MoveBy(999);
    EXPECT_EQ(q->FieldByName("n")->AsInteger(), 1000);
    EXPECT_FALSE(q->AllRowsFetched());
    q->Last();
    EXPECT_EQ(q->FetchedRowCount(), 5000);
    EXPECT_EQ(q->FieldByName("label")->AsString(), "row 5000");
    Int64 sum = 0;
    // Reads all rows again from the first. A row lost or repeated at a batch border would most
    // likely change the sum, which is 12502500 for 1 to 5000.
    for (q->First(); !q->Eof(); q->Next()) sum += q->FieldByName("n")->AsInteger();
    EXPECT_EQ(sum, Int64{5000} * 5001 / 2);

    // A query left open across a commit keeps reading.
    q->Close();
    Db.Open();
    Db.StartTransaction();
    // Opened inside the transaction, so the Commit comes while rows are still to be read. An
    // ordinary PostgreSQL cursor ends with its transaction, yet Last must still reach row 5000.
    q->Open();
    Db.Commit();
    q->Last();
    EXPECT_EQ(q->RecordCount(), 5000);
}

TEST_F(PgTest, TransactionsAndServerErrors) {
    Db.Execute("CREATE TABLE t(x int PRIMARY KEY)");
    Db.StartTransaction();
    EXPECT_TRUE(Db.InTransaction());
    Db.Execute("INSERT INTO t VALUES (1), (2)");
    Db.Rollback();
    Db.StartTransaction();
    Db.Execute("INSERT INTO t VALUES (3)");
    Db.Commit();
    auto q = Query("SELECT x FROM t");
    q->Open();
    // Only the 3 is left: rows 1 and 2 went with the rollback.
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 3);
    q->Close();

    auto bad = Query("SELECT * FROM nosuch WHERE x = :x");
    bad->ParamByName("x")->SetAsInteger(1);
    try {
        bad->Open();
        FAIL();
    } catch (const ESQLError& e) {
        EXPECT_EQ(e.EngineMessage(), "relation \"nosuch\" does not exist");
        // The statement is reported as it was written, with :x, not in a form rewritten for the
        // server.
        EXPECT_EQ(e.Statement(), "SELECT * FROM nosuch WHERE x = :x");
        // 42P01 is PostgreSQL's SQLSTATE for an undefined table, so callers can test the code
        // rather than the message text.
        EXPECT_EQ(e.ErrorCode(), "42P01");
    }

    // A failed statement spoils the transaction; Commit says so instead of pretending.
    Db.StartTransaction();
    // The 3 was committed above, so this breaks the primary key.
    EXPECT_THROW(Db.Execute("INSERT INTO t VALUES (3)"), ESQLError);
    try {
        Db.Commit();
        FAIL();
    } catch (const ESQLError& e) {
        EXPECT_EQ(e.EngineMessage(), "The transaction was rolled back because a statement in it failed");
    }
    // The transaction is over although Commit threw, so no Rollback is needed before going on.
    EXPECT_FALSE(Db.InTransaction());

    // RETURNING makes the update give rows, so it is run with Open. The one row left goes from 3
    // to 13, which also shows that the connection still works after the failed commit.
    auto upd = Query("UPDATE t SET x = x + :d RETURNING x");
    upd->ParamByName("d")->SetAsInteger(10);
    upd->Open();
    EXPECT_EQ(upd->Fields()[0]->AsInteger(), 13);
}
