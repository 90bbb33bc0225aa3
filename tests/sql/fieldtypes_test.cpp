// The field types result columns get: from SQLite's declared types and sampled values.

#include <gtest/gtest.h>

#include "db/core/fields.h"
#include "db/sql/columntypes.h"
#include "rtl/datetime.h"
#include "sqlfixtures.h"

using namespace vcl;
using sqltest::TTempFolder;

namespace {
// Runs queries by the name TYPES against an empty SQLite file. Members are destroyed in reverse
// order, so Db, declared last, goes before the folder that holds its file.
class FieldTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Db.SetDriverName("SQLITE");
        Db.Params()->Add("PATH=" + Folder.Path() + "/types.db");
        Db.SetDatabaseName("TYPES");
    }
    // Returns an open query owned by the caller. Being a local of the test, it is freed before Db.
    std::unique_ptr<TQuery> Open(const std::string& sql) {
        auto q = std::make_unique<TQuery>(nullptr);
        q->SetDatabaseName("TYPES");
        q->SQL()->SetText(sql);
        q->Open();
        return q;
    }
    sqltest::UsFormats Us;
    TTempFolder Folder;
    TDatabase Db{nullptr};
};
} // namespace

TEST_F(FieldTypesTest, DeclaredTypesGiveTheirFieldTypes) {
    Db.Execute(R"(CREATE TABLE t(
        i INTEGER, bi BIGINT, si SMALLINT, b BOOLEAN, d DATE, tm TIME, dt DATETIME, ts TIMESTAMP,
        m MONEY, dec DECIMAL(10,2), wide NUMERIC(20,6), r REAL, dbl DOUBLE PRECISION, memo CLOB,
        g GUID, vc VARCHAR(30), nv NVARCHAR(12), tx TEXT, bl BLOB, any_thing, odd WHATEVER);
        INSERT INTO t VALUES (1, 2, 3, 1, '2024-01-02', '10:11:12', '2024-01-02 10:11:12', '2024-01-02 10:11:12',
          1.5, 12.34, 1.000001, 2.5, 3.5, 'long text', '{8C3E3C84-13B6-4A4D-9A4A-3C9C3A0B0D11}', 'abc', 'ab', 'xyz',
          x'00ff', 7, 'odd'))");
    auto q = Open("SELECT * FROM t");
    struct Expect {
        const char* Name;
        TFieldType Type;
        Integer Size;
    };
    // Size 0 means the size is not checked. DECIMAL(10,2) becomes a BCD field with the scale 2 as
    // its size, while NUMERIC(20,6) becomes a float. The column any_thing has no declared type, so
    // its value 7 decides. An unknown declared type with a text value ends as a string, as wide as
    // TEXT.
    const Expect expected[] = {
        {"i", ftInteger, 0},   {"bi", ftLargeint, 0},  {"si", ftSmallint, 0},  {"b", ftBoolean, 0},
        {"d", ftDate, 0},      {"tm", ftTime, 0},      {"dt", ftDateTime, 0},  {"ts", ftDateTime, 0},
        {"m", ftCurrency, 0},  {"dec", ftBCD, 2},      {"wide", ftFloat, 0},   {"r", ftFloat, 0},
        {"dbl", ftFloat, 0},   {"memo", ftMemo, 0},    {"g", ftGuid, 38},      {"vc", ftString, 30},
        {"nv", ftString, 12},  {"tx", ftString, 255},  {"bl", ftBlob, 0},      {"any_thing", ftLargeint, 0},
        {"odd", ftString, 255},
    };
    ASSERT_EQ(q->FieldCount(), static_cast<int>(std::size(expected)));
    for (const Expect& e : expected) {
        TFieldDef* d = q->FieldDefs().Find(e.Name);
        EXPECT_EQ(d->DataType(), e.Type) << e.Name << " is " << TypeInfo<TFieldType>()->EnumName(d->DataType());
        if (e.Size) {
            EXPECT_EQ(d->Size(), e.Size) << e.Name;
        }
        EXPECT_EQ(q->FieldByName(e.Name)->ClassType(), DefaultFieldClass(e.Type)) << e.Name;
    }
    EXPECT_EQ(q->FieldByName("i")->AsInteger(), 1);
    EXPECT_TRUE(q->FieldByName("b")->AsBoolean());
    EXPECT_EQ(q->FieldByName("d")->AsDateTime(), EncodeDate(2024, 1, 2));
    EXPECT_EQ(q->FieldByName("tm")->AsString(), "10:11:12 AM");
    EXPECT_DOUBLE_EQ(q->FieldByName("dt")->AsDateTime(), EncodeDate(2024, 1, 2) + EncodeTime(10, 11, 12, 0));
    // Raw counts ten-thousandths: 12.34 * 10000 = 123400.
    EXPECT_EQ(q->FieldByName("dec")->AsCurrency().Raw, 123400);
    EXPECT_EQ(q->FieldByName("memo")->AsString(), "long text");
    // The length is given because the first byte is zero, which would end the string otherwise.
    EXPECT_EQ(q->FieldByName("bl")->AsString(), std::string("\x00\xff", 2));
    EXPECT_EQ(q->FieldByName("tx")->DisplayWidth(), 3) << "open text shows as wide as its values";
    // A declared length keeps its width of 30 even though the value has only 3 characters.
    EXPECT_EQ(q->FieldByName("vc")->DisplayWidth(), 30);
}

TEST_F(FieldTypesTest, ExpressionsAreTypedByTheirValues) {
    // Result columns made by an expression have no declared type, so the value alone decides. NULL
    // tells nothing and gives a string field. In the mixed column the first branch is taken, so
    // its value is an integer.
    auto q = Open("SELECT count(*) AS n, 1.5 * 2 AS f, 'a' || 'bc' AS s, x'01' AS b, NULL AS nada, "
                  "CASE WHEN 1 THEN 1 ELSE 'x' END AS mixed");
    EXPECT_EQ(q->FieldByName("n")->DataType(), ftLargeint);
    EXPECT_EQ(q->FieldByName("f")->DataType(), ftFloat);
    EXPECT_EQ(q->FieldByName("s")->DataType(), ftString);
    EXPECT_EQ(q->FieldByName("b")->DataType(), ftBlob);
    EXPECT_EQ(q->FieldByName("nada")->DataType(), ftString);
    EXPECT_TRUE(q->FieldByName("nada")->IsNull());
    EXPECT_EQ(q->FieldByName("mixed")->DataType(), ftLargeint);
}

TEST_F(FieldTypesTest, IntegerColumnsWidenToWhatTheSampleHolds) {
    // SQLite stores values that do not fit the declared type. 40000 is above the 32767 of a
    // SMALLINT, and 5000000000 above the 2147483647 of an INTEGER; 2.5 and 'seven' are no integers
    // at all. The second row fits everywhere, so a single odd value is enough to widen a column.
    Db.Execute("CREATE TABLE t(small SMALLINT, n INTEGER, r INTEGER, s INTEGER);"
               "INSERT INTO t VALUES (40000, 5000000000, 2.5, 'seven'), (1, 1, 1, 1)");
    auto q = Open("SELECT * FROM t");
    EXPECT_EQ(q->FieldByName("small")->DataType(), ftInteger);
    EXPECT_EQ(q->FieldByName("n")->DataType(), ftLargeint);
    EXPECT_EQ(q->FieldByName("n")->AsLargeInt(), 5000000000);
    EXPECT_EQ(q->FieldByName("r")->DataType(), ftFloat);
    EXPECT_EQ(q->FieldByName("s")->DataType(), ftString);
    EXPECT_EQ(q->FieldByName("s")->AsString(), "seven");
}

TEST_F(FieldTypesTest, AValueBeyondTheSampledTypeIsReportedNotWrapped) {
    // Rows 1 to 100 hold their own number, except row 90, which holds 5000000000. It comes late
    // enough that the sample misses it and the field stays an ftInteger, as the ASSERT below makes
    // sure.
    Db.Execute("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER);"
               "WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < 100) "
               "INSERT INTO t SELECT x, CASE WHEN x = 90 THEN 5000000000 ELSE x END FROM k");
    auto q = Open("SELECT n FROM t ORDER BY id");
    ASSERT_EQ(q->FieldByName("n")->DataType(), ftInteger);
    // From row 1, 88 steps lead to row 89, the last one before the large value.
    q->MoveBy(88);
    EXPECT_EQ(q->FieldByName("n")->AsInteger(), 89);
    try {
        q->Next();
        FAIL() << "read " << q->FieldByName("n")->AsString();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Value 5000000000 of field 'n' is out of the range of its type Integer");
    }
    // The failed Next must leave the query on row 89 with its value still readable.
    EXPECT_EQ(q->FieldByName("n")->AsInteger(), 89);
}

TEST_F(FieldTypesTest, LaterTextBeyondTheFieldSizeIsCutAtACharacterBoundary) {
    // 300 two-byte characters, after 80 short values.
    std::string longValue;
    for (int i = 0; i < 300; ++i) longValue += "\xC3\xA9";
    Db.Execute("CREATE TABLE t(id INTEGER PRIMARY KEY, s TEXT);"
               "WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < 80) "
               "INSERT INTO t SELECT x, 'v' || x FROM k");
    TParams params;
    // Added as row 81, behind the short values, so that the size of the field is settled without
    // it.
    params.CreateParam(ftString, "s", ptInput)->SetAsString(longValue);
    Db.Execute("INSERT INTO t VALUES (81, :s)", &params);
    auto q = Open("SELECT s FROM t ORDER BY id");
    TField* s = q->FieldByName("s");
    ASSERT_EQ(s->Size(), kOpenTextSize);
    q->Last();
    std::string shown = s->AsString();
    // The field takes 255 bytes and the value has 600. The cut falls after 127 whole characters,
    // 127 * 2 = 254 bytes.
    EXPECT_EQ(shown.size(), 254u) << "255 bytes would split a character";
    EXPECT_EQ(shown, longValue.substr(0, 254));
}

TEST_F(FieldTypesTest, ValuesThatDoNotReadAsTheirTypeNameTheValueAndFailTheOpen) {
    // SQLite accepts such text in DATE and BOOLEAN columns, so the error can only come up when the
    // values are read.
    Db.Execute("CREATE TABLE t(d DATE, b BOOLEAN); INSERT INTO t VALUES ('yesterday', 'maybe')");
    struct Case {
        const char* Sql;
        const char* Message;
    };
    const Case cases[] = {
        {"SELECT d FROM t", "'yesterday' is not a valid date value for field 'd'"},
        {"SELECT b FROM t", "'maybe' is not a valid boolean value for field 'b'"},
    };
    for (const Case& c : cases) {
        TQuery q(nullptr);
        q.SetDatabaseName("TYPES");
        q.SQL()->SetText(c.Sql);
        try {
            q.Open();
            ADD_FAILURE() << c.Sql;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        // A failed Open must leave nothing half open: the query is inactive and has let go of its
        // database.
        EXPECT_FALSE(q.Active());
        EXPECT_EQ(q.Database(), nullptr);
    }
}

TEST_F(FieldTypesTest, DatesStoredAsNumbersFollowSqlitesConventions) {
    // The integer is read as seconds since 1970: 86400 * 365 is one year of 365 days, which gives
    // 1 January 1971. The real is a Julian day, which begins at noon: 2460310.5 is midnight on 1
    // January 2024, so 2460311.25 is 0.75 days later, 18:00. The text has a time, but a DATE
    // column keeps the day only.
    Db.Execute("CREATE TABLE t(unix DATETIME, julian DATETIME, text DATE);"
               "INSERT INTO t VALUES (86400 * 365, 2460311.25, '2024-01-02T03:04:05.5Z')");
    auto q = Open("SELECT * FROM t");
    EXPECT_DOUBLE_EQ(q->FieldByName("unix")->AsDateTime(), EncodeDate(1971, 1, 1));
    EXPECT_NEAR(q->FieldByName("julian")->AsDateTime(), EncodeDate(2024, 1, 1) + 0.75, 1e-9);
    EXPECT_EQ(q->FieldByName("text")->AsDateTime(), EncodeDate(2024, 1, 2));
}

TEST_F(FieldTypesTest, PersistentFieldsBindToTheirColumnsAndDuplicateNamesGetANumber) {
    Db.Execute("CREATE TABLE a(id INTEGER, name TEXT); CREATE TABLE b(id INTEGER, a_id INTEGER);"
               "INSERT INTO a VALUES (1, 'one'); INSERT INTO b VALUES (10, 1)");
    TQuery q(nullptr);
    q.SetDatabaseName("TYPES");
    q.SQL()->SetText("SELECT a.id, b.id, a.name FROM a JOIN b ON b.a_id = a.id");
    // Fields made before Open are tied to their columns by field name. The query is their owner,
    // so the test does not delete them.
    auto* name = new TStringField(&q);
    name->SetFieldName("name");
    name->SetDataSet(&q);
    auto* second = new TIntegerField(&q);
    // The result has two columns called id. The second one, b.id, is reached as id_1 and holds 10.
    second->SetFieldName("id_1");
    second->SetDataSet(&q);
    q.Open();
    // With fields of its own the query makes no others, so a.id gets a definition below but no
    // field.
    ASSERT_EQ(q.FieldCount(), 2);
    EXPECT_EQ(name->AsString(), "one");
    EXPECT_EQ(second->AsInteger(), 10);
    EXPECT_EQ(q.FieldDefs().Items(0)->Name(), "id");
    EXPECT_EQ(q.FieldDefs().Items(1)->Name(), "id_1");
}

TEST_F(FieldTypesTest, FieldDefsCanBeReadWithoutOpening) {
    Db.Execute("CREATE TABLE t(a INTEGER, b VARCHAR(5)); INSERT INTO t VALUES (1, 'x')");
    TQuery q(nullptr);
    q.SetDatabaseName("TYPES");
    q.SQL()->SetText("SELECT a, b FROM t");
    // Reads the columns without leaving the query open. It also gives the database back
    // afterwards, and a normal Open still works.
    q.FieldDefs().Update();
    EXPECT_FALSE(q.Active());
    ASSERT_EQ(q.FieldDefs().Count(), 2);
    EXPECT_EQ(q.FieldDefs().Items(1)->DataType(), ftString);
    EXPECT_EQ(q.FieldDefs().Items(1)->Size(), 5);
    EXPECT_EQ(q.Database(), nullptr);
    q.Open();
    EXPECT_EQ(q.FieldByName("b")->AsString(), "x");
}

TEST(ColumnTyping, PostgreSqlTypesByOid) {
    struct Case {
        Cardinal Oid;
        Integer Mod;
        TFieldType Type;
        Integer Size;
    };
    // For 1043 (varchar) and 1042 (char) the modifier is the length plus 4: 44 means 40
    // characters, and the size leaves 4 bytes for each, 160. For 1700 (numeric) it packs the
    // precision above the scale, again plus 4; precision 10 fits a BCD, while 30 or no modifier
    // (-1) gives a float. A varchar of 3000 is too long for a string field and becomes a memo.
    const Case cases[] = {
        {16, -1, ftBoolean, 0},      {17, -1, ftBlob, 0},          {20, -1, ftLargeint, 0},
        {21, -1, ftSmallint, 0},     {23, -1, ftInteger, 0},       {700, -1, ftFloat, 0},
        {701, -1, ftFloat, 0},       {790, -1, ftCurrency, 0},     {1082, -1, ftDate, 0},
        {1083, -1, ftTime, 0},       {1114, -1, ftDateTime, 0},    {1184, -1, ftDateTime, 0},
        {1043, 44, ftString, 160},   {1042, 14, ftFixedChar, 40},  {25, -1, ftString, kOpenTextSize},
        {1700, ((10 << 16) | 2) + 4, ftBCD, 2},                    {1700, -1, ftFloat, 0},
        {1700, ((30 << 16) | 2) + 4, ftFloat, 0},                  {2950, -1, ftGuid, 38},
        {3802, -1, ftMemo, 0},       {1043, 4 + 3000, ftMemo, 0},
    };
    for (const Case& c : cases) {
        // The second argument is empty, so only the OID and the modifier can decide the type.
        TColumnTyping t = SettleColumnTyping(PgColumnTyping(c.Oid, c.Mod), {});
        EXPECT_EQ(t.DataType, c.Type) << c.Oid;
        // A size of 0 in the table means that it is not checked.
        if (c.Size) {
            EXPECT_EQ(t.Size, c.Size) << c.Oid;
        }
    }
}
