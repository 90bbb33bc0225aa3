// Production .mdx indexes: order, seeks, maintenance across writes and packs, unique and
// primary tags, the cost of a seek.

#include <algorithm>
#include <cmath>
#include <map>

#include "db/engine/dbase/mdxkey.h"
#include "support.h"

using namespace tables_test;

namespace {

// Mixed case makes the tags differ: by plain bytes "anderson" comes after "Wilson", under
// UPPER(NAME) it comes first. RandomRow picks with % 16 and % 8, so the lengths of both lists are
// tied to those numbers.
const char* kNames[] = {"Smith", "jones", "Brown", "miller", "Davis", "Garcia", "Wilson", "anderson",
                        "Taylor", "Thomas", "Moore", "martin", "Lee", "Clark", "Lewis", "Walker"};
const char* kCities[] = {"Berlin", "Paris", "Rome", "Madrid", "Oslo", "Vienna", "Prague", "Lisbon"};

struct Row {
    std::string Name, City;
    double Qty = 0;
    std::int32_t Born = 0;
    double Code = 0;
    bool Deleted = false;
};

class MdxTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSaved = FormatSettings();
        FormatSettings() = TFormatSettings::Default();
        FPath = FDir / "people.dbf";
    }
    void TearDown() override { FormatSettings() = FSaved; }

    static std::vector<TEngineFieldDesc> Fields() {
        return {Field("NAME", 'C', 10), Field("QTY", 'N', 6), Field("BORN", 'D'), Field("CITY", 'C', 8),
                Field("CODE", 'N', 7)};
    }

    // The order of the tags counts: tests read t.Indexes() by position, and the layout test relies
    // on the tag numbers. A new name here also needs an entry in Expected, since a name missing
    // there would be compared with an empty list.
    static std::vector<TEngineIndexDesc> Tags() {
        TEngineIndexDesc qty = Index("BYQTY", "QTY");
        qty.Descending = true;
        TEngineIndexDesc city = Index("CITIES", "CITY");
        city.Unique = true;
        TEngineIndexDesc code = Index("PK", "CODE");
        code.Primary = true;
        return {Index("BYNAME", "NAME"), qty, Index("BYBORN", "BORN"), Index("NAMEBORN", "UPPER(NAME)+DTOS(BORN)", true),
                city, code};
    }

    // A fixed seed and a fresh fixture object per test give each test the same starting point on
    // every run.
    std::uint32_t FSeed = 12345;
    std::uint32_t Random() {
        // Unsigned overflow wraps, which this generator depends on. The lowest eight bits are
        // dropped because they repeat in short cycles.
        FSeed = FSeed * 1103515245u + 12345u;
        return (FSeed >> 8) & 0xFFFFFF;
    }

    Row RandomRow(int code) {
        Row r;
        // Sixteen names times seven digits give 112 different values, so a few hundred records
        // hold many equal keys and test the order among them.
        r.Name = kNames[Random() % 16] + std::to_string(Random() % 7);
        r.City = kCities[Random() % 8];
        // The cast to int comes before the subtraction; in unsigned arithmetic 0 - 50 would wrap
        // to a huge number. The range is -50 to 500.
        r.Qty = static_cast<double>(static_cast<int>(Random() % 551) - 50);
        r.Born = static_cast<std::int32_t>(EncodeDate(1950, 1, 1)) + static_cast<std::int32_t>(Random() % 25000);
        r.Code = code;
        return r;
    }

    void Put(Rec& rec, const Row& r) {
        rec.Clear();
        rec.Str("NAME", r.Name).Str("CITY", r.City).Num("QTY", r.Qty).Num("CODE", r.Code);
        record::Put<std::int32_t>(rec.Data(), rec.Slot("BORN"), r.Born);
    }

    // The table's rows as the test knows them, read back through the engine.
    std::vector<Row> Rows(TEngineTable& t) {
        std::vector<Row> rows;
        Rec rec(t.Fields());
        for (int i = 1; i <= t.PhysicalRecordCount(); ++i) {
            Row r;
            r.Deleted = t.ReadRecord(i, rec.Data(), rec.Slots());
            r.Name = rec.GetStr("NAME");
            r.City = rec.GetStr("CITY");
            r.Qty = rec.GetNum("QTY");
            r.Born = rec.GetInt("BORN");
            r.Code = rec.GetNum("CODE");
            rows.push_back(r);
        }
        return rows;
    }

    // Character keys have the full width of the field, filled with blanks, so the expected order
    // must compare names in that form.
    static std::string Pad(std::string s, size_t n) {
        s.resize(n, ' ');
        return s;
    }
    static std::string Upper(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return s;
    }

    // The record numbers each tag should list, in order, computed from the rows alone.
    std::map<std::string, std::vector<int>> Expected(const std::vector<Row>& rows, bool showDeleted) {
        std::vector<int> all;
        for (size_t i = 0; i < rows.size(); ++i)
            if (showDeleted || !rows[i].Deleted) all.push_back(static_cast<int>(i) + 1);
        auto sorted = [&](auto less) {
            std::vector<int> v = all;
            // The stable sort keeps record order among equal keys, which is the order the tags
            // must show, the descending one too. Record numbers start at 1, hence a - 1.
            std::stable_sort(v.begin(), v.end(), [&](int a, int b) { return less(rows[a - 1], rows[b - 1]); });
            return v;
        };
        std::map<std::string, std::vector<int>> out;
        out["BYNAME"] = sorted([](const Row& a, const Row& b) { return Pad(a.Name, 10) < Pad(b.Name, 10); });
        out["BYQTY"] = sorted([](const Row& a, const Row& b) { return a.Qty > b.Qty; });
        out["BYBORN"] = sorted([](const Row& a, const Row& b) { return a.Born < b.Born; });
        // DTOS writes a date as yyyymmdd, which sorts like the day number, and the name part has a
        // fixed width, so comparing the pair equals comparing the joined text.
        out["NAMEBORN"] = sorted([](const Row& a, const Row& b) {
            return std::make_pair(Upper(Pad(a.Name, 10)), a.Born) < std::make_pair(Upper(Pad(b.Name, 10)), b.Born);
        });
        out["PK"] = sorted([](const Row& a, const Row& b) { return a.Code < b.Code; });
        // A unique tag holds the first record of each city, deleted or not.
        std::map<std::string, int> first;
        // Going from the last row to the first, the earliest record of a city is written last and
        // stays. Testing i-- > 0 ends the loop before a wrapped index could be used.
        for (size_t i = rows.size(); i-- > 0;) first[Pad(rows[i].City, 8)] = static_cast<int>(i) + 1;
        // A city whose first record is deleted drops out of the list when deleted records are
        // hidden, even if a later live record has the same city.
        std::vector<int> cities;
        for (auto& [city, rec] : first)
            if (showDeleted || !rows[static_cast<size_t>(rec - 1)].Deleted) cities.push_back(rec);
        out["CITIES"] = cities;
        return out;
    }

    static std::vector<int> Walk(TEngineTable& t, const std::string& tag, bool showDeleted) {
        auto c = t.OpenIndex(tag, showDeleted);
        std::vector<int> v;
        while (c->Next()) v.push_back(c->RecNo());
        std::vector<int> back;
        while (c->Prior()) back.insert(back.begin(), c->RecNo());
        EXPECT_EQ(v, back) << "walking " << tag << " backwards";
        return v;
    }

    // The rows are read by record number, not through an index, so the expected order is
    // independent of what is being tested. Both views, with and without deleted records, are
    // checked for each tag the table has.
    void ExpectIndexesMatch(TEngineTable& t, const char* when) {
        SCOPED_TRACE(when);
        std::vector<Row> rows = Rows(t);
        for (bool showDeleted : {false, true}) {
            auto want = Expected(rows, showDeleted);
            for (const TEngineIndexDesc& d : t.Indexes())
                EXPECT_EQ(Walk(t, d.Name, showDeleted), want[d.Name]) << d.Name << " showDeleted=" << showDeleted;
        }
    }

    // Codes run from firstCode upwards because the primary tag PK refuses repeats. In an empty
    // table, starting at 1, the code therefore equals the record number.
    void Populate(TEngineTable& t, int count, int firstCode = 1) {
        Rec rec(t.Fields());
        for (int i = 0; i < count; ++i) {
            Put(rec, RandomRow(firstCode + i));
            t.AppendRecord(rec.Data(), rec.Slots());
        }
    }

    TempDir FDir;
    std::string FPath;
    TFormatSettings FSaved;
};

TEST_F(MdxTest, EveryTagListsTheRecordsInItsOrder) {
    dbase::TDbfTable t;
    t.Create(FPath, Fields(), Tags(), {});
    t.Open(FPath, Exclusive());
    Populate(t, 600);
    ExpectIndexesMatch(t, "after appends");
    t.Close();
    t.Open(FPath, Shared());
    ExpectIndexesMatch(t, "reopened shared");

    std::vector<TEngineIndexDesc> idx = t.Indexes();
    ASSERT_EQ(idx.size(), 6u);
    EXPECT_EQ(idx[0].Name, "BYNAME");
    EXPECT_EQ(idx[0].Fields, "NAME");
    EXPECT_FALSE(idx[0].IsExpression);
    EXPECT_TRUE(idx[1].Descending);
    EXPECT_EQ(idx[3].Expression, "UPPER(NAME)+DTOS(BORN)");
    EXPECT_TRUE(idx[3].IsExpression);
    EXPECT_EQ(idx[3].KeyLength, 18);
    EXPECT_TRUE(idx[4].Unique);
    EXPECT_TRUE(idx[5].Primary);
}

TEST_F(MdxTest, WritesKeepEveryTagInOrder) {
    dbase::TDbfTable t;
    t.Create(FPath, Fields(), Tags(), {});
    t.Open(FPath, Exclusive());
    Populate(t, 400);
    Rec rec(t.Fields());
    std::vector<Row> rows = Rows(t);
    for (int i = 0; i < 300; ++i) {
        int r = static_cast<int>(Random() % 400) + 1;
        // The record keeps its own code, so the primary tag has no reason to refuse the update,
        // while the other keys may move. Reading rows once before the loop is enough because the
        // codes do not change.
        Row row = RandomRow(static_cast<int>(rows[static_cast<size_t>(r - 1)].Code));
        Put(rec, row);
        t.UpdateRecord(r, rec.Data(), rec.Slots());
    }
    ExpectIndexesMatch(t, "after updates");
    for (int i = 0; i < 120; ++i) t.DeleteRecord(static_cast<int>(Random() % 400) + 1);
    for (int i = 0; i < 20; ++i) {
        int r = static_cast<int>(Random() % 400) + 1;
        if (t.IsDeleted(r)) t.UndeleteRecord(r);
    }
    ExpectIndexesMatch(t, "after deletes");
    // Pack renumbers the records, so entries left from before would point to wrong ones; the tags
    // have to match the new numbers.
    ASSERT_TRUE(t.Pack());
    ExpectIndexesMatch(t, "after pack");
    // Starting at 1000 keeps clear of the codes 1 to 400 already in the table.
    Populate(t, 50, 1000);
    t.Close();
    t.Open(FPath, Exclusive());
    ExpectIndexesMatch(t, "after appends to the packed table, reopened");
}

TEST_F(MdxTest, SeeksFindKeysThroughEachTag) {
    dbase::TDbfTable t;
    t.Create(FPath, Fields(), Tags(), {});
    t.Open(FPath, Exclusive());
    Populate(t, 500);
    std::vector<Row> rows = Rows(t);
    Rec key(t.Fields());

    // Exact: the first record (in record order among equal keys) with that name.
    auto byName = t.OpenIndex("byname");
    key.Clear();
    key.Str("NAME", rows[99].Name);
    ASSERT_TRUE(byName->Seek(byName->MakeKey(key.Data(), key.Slots()), skExact));
    int first = 0;
    for (size_t i = 0; i < rows.size() && !first; ++i)
        if (rows[i].Name == rows[99].Name) first = static_cast<int>(i) + 1;
    EXPECT_EQ(byName->RecNo(), first);
    // A key that is not there: exact fails, nearest lands on the next name.
    key.Str("NAME", "Smith45");
    EXPECT_FALSE(byName->Seek(byName->MakeKey(key.Data(), key.Slots()), skExact));
    EXPECT_EQ(byName->RecNo(), 0);
    // Names end in a digit from 0 to 6, and "Smith45" sorts between "Smith4" and "Smith5". The
    // failed exact seek before this left RecNo at 0.
    ASSERT_TRUE(byName->Seek(byName->MakeKey(key.Data(), key.Slots()), skNearest));
    EXPECT_EQ(rows[static_cast<size_t>(byName->RecNo() - 1)].Name, "Smith5");
    // Partial: the first name starting with "Tay".
    key.Str("NAME", "Tay");
    ASSERT_TRUE(byName->Seek(byName->MakeKey(key.Data(), key.Slots(), 0, true), skPartial));
    EXPECT_EQ(rows[static_cast<size_t>(byName->RecNo() - 1)].Name, "Taylor0");
    key.Str("NAME", "Zz");
    // Later names do exist, for "Zz" sorts before "anderson" by bytes, yet a partial seek must
    // fail when nothing starts with the text.
    EXPECT_FALSE(byName->Seek(byName->MakeKey(key.Data(), key.Slots(), 0, true), skPartial));
    // After: past every "Taylor0".
    key.Str("NAME", "Taylor0");
    ASSERT_TRUE(byName->Seek(byName->MakeKey(key.Data(), key.Slots()), skAfter));
    EXPECT_EQ(rows[static_cast<size_t>(byName->RecNo() - 1)].Name, "Taylor1");

    // Descending numbers: nearest to 100 is the largest quantity not above it.
    auto byQty = t.OpenIndex("BYQTY");
    key.Num("QTY", 100.4);  // stored as the field stores it: 100
    // QTY has no decimals, so the key is built from 100. In a descending tag the nearest entry is
    // the first at or after the key in tag order, that is the largest quantity of 100 or less.
    ASSERT_TRUE(byQty->Seek(byQty->MakeKey(key.Data(), key.Slots()), skNearest));
    double best = -1e9;
    for (const Row& r : rows)
        if (r.Qty <= 100) best = std::max(best, r.Qty);
    EXPECT_EQ(rows[static_cast<size_t>(byQty->RecNo() - 1)].Qty, best);
    // Quantities end at -50, so in descending order nothing follows -1000 and even a nearest seek
    // fails.
    key.Num("QTY", -1000);
    EXPECT_FALSE(byQty->Seek(byQty->MakeKey(key.Data(), key.Slots()), skNearest));

    // Dates.
    auto byBorn = t.OpenIndex("BYBORN");
    record::Put<std::int32_t>(key.Data(), key.Slot("BORN"), rows[7].Born);
    record::SetNull(key.Data(), key.Slot("BORN"), false);
    ASSERT_TRUE(byBorn->Seek(byBorn->MakeKey(key.Data(), key.Slots()), skExact));
    EXPECT_EQ(rows[static_cast<size_t>(byBorn->RecNo() - 1)].Born, rows[7].Born);

    // The expression tag with both its fields, and with the first field only.
    auto nb = t.OpenIndex("NAMEBORN");
    key.Str("NAME", Upper(rows[42].Name));
    record::Put<std::int32_t>(key.Data(), key.Slot("BORN"), rows[42].Born);
    ASSERT_TRUE(nb->Seek(nb->MakeKey(key.Data(), key.Slots()), skExact));
    EXPECT_EQ(rows[static_cast<size_t>(nb->RecNo() - 1)].Born, rows[42].Born);
    EXPECT_EQ(Upper(rows[static_cast<size_t>(nb->RecNo() - 1)].Name), Upper(rows[42].Name));
    // The last argument limits the key to the first field, 10 of the 18 bytes. An exact seek then
    // matches on those bytes alone and lands on the first such entry, which has the earliest birth
    // date. CompareKeys likewise returns 0 although the entry's key is longer.
    TEngineKey nameOnly = nb->MakeKey(key.Data(), key.Slots(), 1);
    EXPECT_EQ(nameOnly.Length, 10);
    ASSERT_TRUE(nb->Seek(nameOnly, skExact));
    std::int32_t earliest = INT32_MAX;
    for (const Row& r : rows)
        if (Upper(r.Name) == Upper(rows[42].Name)) earliest = std::min(earliest, r.Born);
    EXPECT_EQ(rows[static_cast<size_t>(nb->RecNo() - 1)].Born, earliest);
    EXPECT_EQ(nb->Key().Bytes.substr(0, 10), Pad(Upper(rows[42].Name), 10));
    EXPECT_EQ(nb->CompareKeys(nb->Key(), nameOnly), 0);

    // GotoRecord puts the cursor on a record's own entry.
    ASSERT_TRUE(nb->GotoRecord(300));
    EXPECT_EQ(nb->RecNo(), 300);
    EXPECT_TRUE(nb->Next());
}

TEST_F(MdxTest, PrimaryTagsRejectRepeatedKeysAndUniqueTagsKeepTheFirstRecord) {
    dbase::TDbfTable t;
    t.Create(FPath, Fields(), Tags(), {});
    t.Open(FPath, Exclusive());
    Populate(t, 10);
    Rec rec(t.Fields());
    // Populate gave record 3 the code 3, so this row collides with it.
    Row r = RandomRow(3);
    Put(rec, r);
    DBIResult code = 0;
    EXPECT_EQ(EngineError([&] { t.AppendRecord(rec.Data(), rec.Slots()); }, &code),
              "Key violation in table '" + FPath + "': index PK already holds this key for record 3");
    EXPECT_EQ(code, DBIERR_KEYVIOL);
    EXPECT_EQ(t.PhysicalRecordCount(), 10);
    EXPECT_NE(EngineError([&] { t.UpdateRecord(5, rec.Data(), rec.Slots()); }), "no error");
    // Once record 3 is deleted its key is free; undeleting it would repeat the key.
    t.DeleteRecord(3);
    EXPECT_EQ(t.AppendRecord(rec.Data(), rec.Slots()), 11);
    EXPECT_EQ(EngineError([&] { t.UndeleteRecord(3); }, &code),
              "Key violation in table '" + FPath + "': index PK already holds this key for record 11");
    // A refused undelete must leave the record deleted, or two live records would share a primary
    // key.
    EXPECT_TRUE(t.IsDeleted(3));

    // Unique: moving the first record of a city away shows the next one of that city.
    std::vector<Row> rows = Rows(t);
    std::string city = rows[0].City;
    int next = 0;
    // Finds the record that should take over once record 1 has left the city. If there is none,
    // next stays 0 and the seek below must fail, which the comparison of found with next != 0
    // covers.
    for (size_t i = 1; i < rows.size() && !next; ++i)
        if (rows[i].City == city && !rows[i].Deleted) next = static_cast<int>(i) + 1;
    Row moved = rows[0];
    moved.City = "Zagreb";
    Put(rec, moved);
    t.UpdateRecord(1, rec.Data(), rec.Slots());
    auto cities = t.OpenIndex("CITIES");
    Rec key(t.Fields());
    key.Str("CITY", city);
    bool found = cities->Seek(cities->MakeKey(key.Data(), key.Slots()), skExact);
    EXPECT_EQ(found, next != 0);
    if (next) {
        EXPECT_EQ(cities->RecNo(), next);
    }
    ExpectIndexesMatch(t, "after moving a unique key");
}

TEST_F(MdxTest, ConditionTagsHoldOnlyTheRecordsTheyAccept) {
    dbase::TDbfTable t;
    TEngineIndexDesc big = Index("BIG", "QTY");
    big.Condition = "QTY > 200 .AND. .NOT. DELETED()";
    t.Create(FPath, Fields(), {big}, {});
    t.Open(FPath, Exclusive());
    Populate(t, 200);
    std::vector<Row> rows = Rows(t);
    std::vector<int> want;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Qty > 200) want.push_back(static_cast<int>(i) + 1);
    std::stable_sort(want.begin(), want.end(), [&](int a, int b) { return rows[a - 1].Qty < rows[b - 1].Qty; });
    EXPECT_EQ(Walk(t, "BIG", false), want);
    EXPECT_EQ(t.Indexes()[0].Condition, "QTY > 200 .AND. .NOT. DELETED()");
}

TEST_F(MdxTest, AddingAndDeletingIndexesRewritesTheIndexFile) {
    dbase::TDbfTable t;
    t.Create(FPath, Fields(), {}, {});
    t.Open(FPath, Exclusive());
    Populate(t, 300);
    EXPECT_FALSE(FileExists(FDir / "people.mdx"));
    for (const TEngineIndexDesc& d : Tags()) ASSERT_TRUE(t.AddIndex(d));
    EXPECT_TRUE(FileExists(FDir / "people.mdx"));
    // Header byte 28 of the table tells that an index file goes with it; it returns to 0 when the
    // last tag is deleted and the file with it.
    EXPECT_EQ(ReadFile(FPath)[28], 1);
    ExpectIndexesMatch(t, "after AddIndex");
    DBIResult code = 0;
    EXPECT_EQ(EngineError([&] { t.AddIndex(Index("byname", "CITY")); }, &code),
              "Table '" + FPath + "' already has an index BYNAME");
    EXPECT_EQ(code, DBIERR_INDEXEXISTS);
    EXPECT_NE(EngineError([&] { t.AddIndex(Index("BAD", "UPPER(QTY)", true)); }, &code).find(
                  "argument 1 of UPPER() must be character, not numeric"),
              std::string::npos);
    EXPECT_EQ(code, DBIERR_INVALIDINDEXEXPR);
    // A primary index over repeated keys is refused and leaves the index file as it was.
    std::string before = ReadFile(FDir / "people.mdx");
    // 300 records share eight cities, so repeated keys are certain.
    TEngineIndexDesc dup = Index("DUP", "CITY");
    dup.Primary = true;
    EXPECT_NE(EngineError([&] { t.AddIndex(dup); }, &code).find("Key violation in index tag DUP"), std::string::npos);
    // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
    EXPECT_TRUE(ReadFile(FDir / "people.mdx") == before);
    // An aborted AddIndex changes nothing either.
    int calls = 0;
    EXPECT_FALSE(t.AddIndex(Index("LATE", "CITY"), [&](const CBPROGRESSDesc&) { return ++calls > 3 ? cbrABORT : cbrCONTINUE; }));
    EXPECT_TRUE(ReadFile(FDir / "people.mdx") == before);

    for (const char* name : {"BYQTY", "PK", "NAMEBORN", "BYBORN", "CITIES"}) t.DeleteIndex(name);
    ASSERT_EQ(t.Indexes().size(), 1u);
    ExpectIndexesMatch(t, "after DeleteIndex");
    t.DeleteIndex("BYNAME");
    EXPECT_FALSE(FileExists(FDir / "people.mdx"));
    EXPECT_EQ(ReadFile(FPath)[28], 0);
    EXPECT_EQ(EngineError([&] { t.OpenIndex("BYNAME"); }, &code), "Table '" + FPath + "' has no index");
}

TEST_F(MdxTest, PagesReadBySeekGrowWithTheLogarithmOfTheRecordCount) {
    std::map<int, std::int64_t> reads;
    for (int n : {50, 2000, 80000}) {
        std::string path = FDir / ("log" + std::to_string(n) + ".dbf");
        dbase::TDbfTable t;
        t.Create(path, {Field("CODE", 'N', 9), Field("NAME", 'C', 20)}, {}, {});
        t.Open(path, Exclusive());
        Rec rec(t.Fields());
        // 7919 has no factor in common with 50, 2000 or 80000, so the codes are 0 to n - 1, each
        // once and out of order. The probes below are reduced modulo n as well and therefore hit
        // an existing code.
        for (int i = 0; i < n; ++i) t.AppendRecord(rec.Num("CODE", (i * 7919) % n).Str("NAME", "n" + std::to_string(i)).Data(), rec.Slots());
        ASSERT_TRUE(t.AddIndex(Index("BYCODE", "CODE")));
        auto c = t.OpenIndex("BYCODE");
        std::int64_t worst = 0;
        for (int probe = 0; probe < 20; ++probe) {
            rec.Num("CODE", (probe * 104729) % n);
            TEngineKey key = c->MakeKey(rec.Data(), rec.Slots());
            std::int64_t before = t.Stats().IndexPageReads;
            ASSERT_TRUE(c->Seek(key, skExact));
            worst = std::max(worst, t.Stats().IndexPageReads - before);
        }
        reads[n] = worst;
        // Keys of 12 bytes: 63 per node, so each level multiplies the reach by about 63.
        int levels = static_cast<int>(std::ceil(std::log(static_cast<double>(n)) / std::log(63.0)));
        // The levels come to 1, 2 and 3 for 50, 2000 and 80000 records, so 2, 3 and 4 page reads
        // are allowed.
        EXPECT_LE(worst, levels + 1) << n << " records";
    }
    EXPECT_LT(reads[50], reads[80000]);
    EXPECT_LE(reads[80000] - reads[2000], 1);
}

TEST(MdxKeys, NumericKeysAreBcdThatOrdersLikeTheNumbers) {
    using dbase::NumericKey;
    // The first byte is 0x34 plus the decimal exponent: three digits ahead of the point give 0x37,
    // while 0.05 gives 0x33. The second is four times the count of digits plus 1, so five digits
    // give 0x15, with 0x80 added for a negative number. The digits follow, two to a byte. The
    // explicit 12 keeps the NULs in the expected string.
    std::string k = NumericKey(123.45);
    EXPECT_EQ(k, std::string("\x37\x15\x12\x34\x50\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(NumericKey(-0.05), std::string("\x33\x85\x50\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(NumericKey(0), std::string("\x34\x01\0\0\0\0\0\0\0\0\0\0", 12));
    // Whole numbers: the digits without trailing zeros, the exponent their count.
    EXPECT_EQ(NumericKey(1200), std::string("\x38\x09\x12\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(NumericKey(-7), std::string("\x35\x85\x70\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(NumericKey(999999999999999), std::string("\x43\x3D\x99\x99\x99\x99\x99\x99\x99\x90\0\0", 12));
    EXPECT_EQ(NumericKey(1e15), std::string("\x44\x05\x10\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_DOUBLE_EQ(dbase::NumericKeyValue(reinterpret_cast<const std::uint8_t*>(k.data())), 123.45);
    std::vector<double> values = {-1e15, -999999999999999, -1e9, -1200, -123.45, -7, -1, -0.5, -0.05, 0, 0.001, 0.5, 1,
                                  9.99, 10, 11, 100, 123.45, 123.5, 1200, 1e12, 999999999999999, 1e15};
    // The values ascend without repeats, so the positions alone tell the result wanted for each
    // pair. 999999999999999 and 1e15 are neighbours whose digits alone would sort the wrong way;
    // the exponent has to decide first.
    for (size_t i = 0; i < values.size(); ++i)
        for (size_t j = 0; j < values.size(); ++j) {
            std::string a = NumericKey(values[i]), b = NumericKey(values[j]);
            int c = dbase::CompareKeys('N', reinterpret_cast<const std::uint8_t*>(a.data()),
                                       reinterpret_cast<const std::uint8_t*>(b.data()), 12);
            EXPECT_EQ(c, (i < j) ? -1 : (i > j) ? 1 : 0) << values[i] << " vs " << values[j];
        }
    // A date key is a double holding the Julian day, not the engine's own day number.
    std::string d = dbase::DateKey(static_cast<std::int32_t>(EncodeDate(2000, 1, 1)));
    double jd;
    std::memcpy(&jd, d.data(), 8);
    EXPECT_EQ(jd, 2451545.0);
}

TEST_F(MdxTest, IndexFileHasTheDbaseLayout) {
    dbase::TDbfTable t;
    t.Create(FPath, Fields(), Tags(), {});
    std::string m = ReadFile(FDir / "people.mdx");
    ASSERT_GE(m.size(), 2048u);
    EXPECT_EQ(m[0], 2);
    EXPECT_EQ(m.substr(4, 7), std::string("PEOPLE\0", 7));
    EXPECT_EQ(m[20], 2);                                  // pages per block
    EXPECT_EQ(static_cast<unsigned char>(m[23]), 0x04);  // 1024-byte blocks
    EXPECT_EQ(m[24], 1);
    EXPECT_EQ(m[25], 48);
    EXPECT_EQ(m[26], 32);
    EXPECT_EQ(m[28], 6);
    EXPECT_EQ(m[31], 0x1B);
    // Tag entries take 32 bytes each and are numbered from 1, entry n lying at 512 + 32 * n, so
    // BYNAME is at 544 and BYQTY at 576.
    EXPECT_EQ(m.substr(544 + 4, 7), std::string("BYNAME\0", 7));
    EXPECT_EQ(m[544 + 20], 'C');
    EXPECT_EQ(m[544 + 32 + 20], 'N');
    // Tag names form a binary search tree: BYQTY (2) right of BYNAME (1), BYBORN (3) left.
    EXPECT_EQ(m[544 + 17], 2);
    EXPECT_EQ(m[544 + 16], 3);
    std::uint32_t header = static_cast<unsigned char>(m[544]) | (static_cast<unsigned char>(m[545]) << 8);
    std::string tag = m.substr(header * 512, 1024);
    EXPECT_EQ(tag[9], 'C');
    EXPECT_EQ(tag[12], 10);    // key length
    EXPECT_EQ(tag[18], 16);    // item length
    // An item is a 4-byte record number and the 10-byte key, rounded up from 14 to 16. With 12
    // bytes of the 1024-byte block set aside, 1012 / 16 leaves room for 63 items.
    EXPECT_EQ(tag[14], (1024 - 12) / 16);
    EXPECT_EQ(tag.substr(24, 5), std::string("NAME\0", 5));
    std::string dbf = ReadFile(FPath);
    EXPECT_EQ(dbf[28], 1);
    // The last byte of a 32-byte field descriptor marks a field with its own tag; CITY is the
    // fourth field, hence 3 * 32 on the next line.
    EXPECT_EQ(dbf[32 + 31], 1);           // NAME has a tag of its own
    EXPECT_EQ(dbf[32 + 3 * 32 + 31], 1);  // so has CITY
}

} // namespace
