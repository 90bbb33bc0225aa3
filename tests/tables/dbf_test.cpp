// dBASE tables: writing, reading back across a reopen, deleting and packing.

#include "support.h"

using namespace tables_test;

namespace {

// Tests index this list by position: blobs[5] is NOTES and partial[0] is NAME, and blob vectors
// have one entry per field.
std::vector<TEngineFieldDesc> PeopleFields() {
    return {Field("NAME", 'C', 12), Field("PRICE", 'N', 9, 2), Field("RATIO", 'F', 12, 4), Field("ACTIVE", 'L'),
            Field("BORN", 'D'),     Field("NOTES", 'M'),       Field("QTY", 'N', 5)};
}

// Serves as input for Fill and as expectation for ExpectPerson. Null is coded in the values: an
// empty Name or Notes, a negative Active, a zero Y.
struct Person {
    std::string Name;
    double Price;
    double Ratio;
    int Active;  // -1 null
    int Y, M, D; // Y == 0: null
    std::string Notes;
    double Qty;
};

// Clearing first keeps the previous person's values out of the reused Rec. NOTES is null here even
// when p.Notes has text, because memo text travels in the blobs vector the caller hands to
// AppendRecord or UpdateRecord.
void Fill(Rec& r, const Person& p) {
    r.Clear();
    if (p.Name.empty()) r.Null("NAME");
    else r.Str("NAME", p.Name);
    r.Num("PRICE", p.Price).Num("RATIO", p.Ratio).Num("QTY", p.Qty);
    if (p.Active < 0) r.Null("ACTIVE");
    else r.Bool("ACTIVE", p.Active != 0);
    if (p.Y) r.Date("BORN", p.Y, p.M, p.D);
    else r.Null("BORN");
    r.Null("NOTES");
}

// The deletion flag that ReadRecord returns is ignored, so the check also serves deleted records.
// Memo text is fetched through ReadBlob, while its null state comes from the record.
void ExpectPerson(TEngineTable& t, std::int32_t recNo, const Person& p) {
    Rec r(t.Fields());
    t.ReadRecord(recNo, r.Data(), r.Slots());
    SCOPED_TRACE("record " + std::to_string(recNo));
    EXPECT_EQ(r.GetStr("NAME"), p.Name);
    EXPECT_EQ(r.IsNull("NAME"), p.Name.empty());
    EXPECT_DOUBLE_EQ(r.GetNum("PRICE"), p.Price);
    EXPECT_DOUBLE_EQ(r.GetNum("RATIO"), p.Ratio);
    EXPECT_DOUBLE_EQ(r.GetNum("QTY"), p.Qty);
    if (p.Active < 0) EXPECT_TRUE(r.IsNull("ACTIVE"));
    else EXPECT_EQ(r.GetBool("ACTIVE"), p.Active != 0);
    char born[16];
    std::snprintf(born, sizeof born, "%04d-%02d-%02d", p.Y, p.M, p.D);
    EXPECT_EQ(r.GetDate("BORN"), p.Y ? std::string(born) : "null");
    EXPECT_EQ(t.ReadBlob(recNo, r.Index("NOTES")), p.Notes);
    EXPECT_EQ(r.IsNull("NOTES"), p.Notes.empty());
}

// FormatSettings() refers to shared settings, so the fixture sets the defaults for each test and
// puts the saved copy back; otherwise results would depend on the test that ran before.
class DbfTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSaved = FormatSettings();
        FormatSettings() = TFormatSettings::Default();
    }
    void TearDown() override { FormatSettings() = FSaved; }
    TempDir FDir;
    TFormatSettings FSaved;
};

TEST_F(DbfTest, ValuesSurviveAppendUpdateDeleteReopenAndPack) {
    std::string path = FDir / "people.dbf";
    dbase::TDbfTable t;
    t.Create(path, PeopleFields(), {}, {});
    t.Open(path, Exclusive());
    ASSERT_EQ(t.Fields().size(), 7u);
    EXPECT_EQ(t.Fields()[0].DataType, ftString);
    EXPECT_EQ(t.Fields()[1].DataType, ftFloat);
    EXPECT_EQ(t.Fields()[5].DataType, ftMemo);
    EXPECT_EQ(t.TableLevel(), 4);

    // 1500 characters cannot fit in one 512-byte stretch of the memo file, and the line feeds at
    // 0, 97, 194 and on to 1455 check that control characters survive.
    std::string longNote(1500, 'x');
    for (size_t i = 0; i < longNote.size(); i += 97) longNote[i] = '\n';
    // The rows probe limits. 123456.78 fills the nine places of PRICE and 99999 the five of QTY;
    // 29 February 2024 is a leap day; 30 December 1899 is day zero of the TDateTime calendar and
    // must still differ from a null date. The third row has nulls wherever Person can express
    // them.
    std::vector<Person> people = {
        {"Smith", 12.5, 0.1234, 1, 1970, 1, 31, "first note", 3},
        {"Müller é", -0.25, 1234567.5, 0, 2024, 2, 29, longNote, 0},
        {"", 0, 0, -1, 0, 0, 0, "", 99999},
        {"Jones", 123456.78, -2.5, 1, 1899, 12, 30, "to be deleted", 1},
    };
    Rec r(t.Fields());
    for (const Person& p : people) {
        Fill(r, p);
        std::string notes = p.Notes;
        std::vector<const std::string*> blobs(7, nullptr);
        // The vector holds pointers, so the text must outlive the AppendRecord call. A nullptr
        // entry means no memo, which reads back as null.
        if (!notes.empty()) blobs[5] = &notes;
        t.AppendRecord(r.Data(), r.Slots(), blobs);
    }
    EXPECT_EQ(t.PhysicalRecordCount(), 4);

    // Update: new memo, changed price; the name slot left out keeps its value.
    people[0].Price = 13.75;
    people[0].Notes = "second note, longer than the first one";
    Fill(r, people[0]);
    // The slots are copied so that marking NAME as ftUnknown affects this one update and not r
    // itself. The Str call below still writes "ignored" into the buffer; if the update took NAME
    // after all, the reopened table would show that word in place of Smith.
    std::vector<TFieldSlot> partial(r.Slots().begin(), r.Slots().end());
    partial[0].DataType = ftUnknown;
    r.Str("NAME", "ignored");
    std::vector<const std::string*> blobs(7, nullptr);
    blobs[5] = &people[0].Notes;
    t.UpdateRecord(1, r.Data(), partial, blobs);
    t.DeleteRecord(4);
    t.Close();

    t.Open(path, Exclusive());
    ASSERT_EQ(t.PhysicalRecordCount(), 4);
    for (int i = 0; i < 4; ++i) ExpectPerson(t, i + 1, people[static_cast<size_t>(i)]);
    EXPECT_FALSE(t.IsDeleted(1));
    EXPECT_TRUE(t.IsDeleted(4));

    // Undelete and delete again, then pack.
    t.UndeleteRecord(4);
    EXPECT_FALSE(t.IsDeleted(4));
    // Record 4 is live again, which leaves record 2 as the one Pack removes. Records 3 and 4 move
    // down to 2 and 3 and their memos have to follow, so people[3] is expected at 3 afterwards.
    t.DeleteRecord(2);
    ASSERT_TRUE(t.Pack());
    EXPECT_EQ(t.PhysicalRecordCount(), 3);
    t.Close();
    t.Open(path, ReadOnlyOpen());
    ASSERT_EQ(t.PhysicalRecordCount(), 3);
    ExpectPerson(t, 1, people[0]);
    ExpectPerson(t, 2, people[2]);
    ExpectPerson(t, 3, people[3]);
}

TEST_F(DbfTest, NaturalCursorSkipsDeletedRecordsUnlessAsked) {
    std::string path = FDir / "cur.dbf";
    dbase::TDbfTable t;
    t.Create(path, {Field("N", 'N', 4)}, {}, {});
    t.Open(path, Exclusive());
    Rec r(t.Fields());
    for (int i = 1; i <= 5; ++i) t.AppendRecord(r.Num("N", i).Data(), r.Slots());
    t.DeleteRecord(2);
    t.DeleteRecord(5);
    // Running Next to the end and then Prior back checks that the cursor can turn round past the
    // last record. Inserting at the front puts the backward walk in ascending order for the
    // comparison. Once Prior fails, RecNo is 0.
    auto walk = [&](bool showDeleted) {
        std::vector<int> seen;
        auto c = t.OpenCursor(showDeleted);
        while (c->Next()) seen.push_back(c->RecNo());
        std::vector<int> back;
        while (c->Prior()) back.insert(back.begin(), c->RecNo());
        EXPECT_EQ(seen, back);
        EXPECT_EQ(c->RecNo(), 0);
        return seen;
    };
    EXPECT_EQ(walk(false), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(walk(true), (std::vector<int>{1, 2, 3, 4, 5}));
    auto c = t.OpenCursor();
    EXPECT_FALSE(c->GotoRecord(2));
    EXPECT_TRUE(c->GotoRecord(3));
    EXPECT_TRUE(c->Next());
    EXPECT_EQ(c->RecNo(), 4);
}

TEST_F(DbfTest, ValuesThatDoNotFitAreRejectedWithTheFieldAndFile) {
    std::string path = FDir / "fit.dbf";
    dbase::TDbfTable t;
    t.Create(path, {Field("AMOUNT", 'N', 5, 2), Field("CODE", 'C', 3)}, {}, {});
    t.Open(path, Exclusive());
    Rec r(t.Fields());
    DBIResult code = 0;
    // With two decimals the value would be written as 1234.50, seven characters for a width of
    // five. Numbers that do not fit are refused, whereas text is cut, as the end of this test
    // shows.
    std::string msg = EngineError([&] { t.AppendRecord(r.Num("AMOUNT", 1234.5).Null("CODE").Data(), r.Slots()); }, &code);
    EXPECT_EQ(code, DBIERR_MAXVALERR);
    EXPECT_EQ(msg, "Field AMOUNT of table '" + path + "': the value 1234.5 does not fit N(5,2)");
    msg = EngineError([&] { t.AppendRecord(r.Num("AMOUNT", 1).Str("CODE", "ł").Data(), r.Slots()); });
    EXPECT_EQ(msg, "Field CODE of table '" + path + "': the character 'ł' has no place in code page 1252");
    // Text longer than the field is cut to its width.
    t.AppendRecord(r.Num("AMOUNT", 99.99).Str("CODE", "ABCDEF").Data(), r.Slots());
    Rec back(t.Fields());
    t.ReadRecord(1, back.Data(), back.Slots());
    EXPECT_EQ(back.GetStr("CODE"), "ABC");
    // Neither refused append may leave a record behind, so the accepted one is number 1 and the
    // count is 1.
    EXPECT_EQ(t.PhysicalRecordCount(), 1);
}

TEST_F(DbfTest, CreateChecksNamesTypesAndExistingTables) {
    dbase::TDbfTable t;
    std::string path = FDir / "bad.dbf";
    struct Case {
        std::vector<TEngineFieldDesc> Fields;
        std::string Want;
    };
    TEngineFieldDesc dt;
    dt.Name = "WHEN";
    dt.DataType = ftDateTime;
    std::vector<Case> cases = {
        {{Field("1ABC", 'C', 5)}, "'1ABC' is not a dBASE field name"},
        {{Field("NAME", 'C', 300)}, "field NAME needs a width of 1 to 254 characters, not 300"},
        {{Field("N", 'N', 5, 4)}, "field N cannot have 4 decimals in a width of 5"},
        {{Field("A", 'C', 5), Field("a", 'C', 5)}, "field A appears twice"},
        {{dt}, "field WHEN has type ftDateTime, which dBASE III and IV tables cannot hold"},
        {{Field("X", 'T', 8)}, "field X has type 'T', which this engine does not write"},
    };
    for (const Case& c : cases) {
        std::string msg = EngineError([&] { t.Create(path, c.Fields, {}, {}); });
        EXPECT_NE(msg.find(c.Want), std::string::npos) << msg;
        // The checks have to come before the file is created: a leftover file would make the next
        // case fail with "already exists" and not with its own message.
        EXPECT_FALSE(FileExists(path));
    }
    t.Create(path, {Field("A", 'C', 5)}, {}, {});
    DBIResult code = 0;
    EXPECT_EQ(EngineError([&] { t.Create(path, {Field("A", 'C', 5)}, {}, {}); }, &code),
              "Table '" + path + "' already exists");
    EXPECT_EQ(code, DBIERR_TABLEEXISTS);
    TEngineCreateOptions over;
    over.Overwrite = true;
    t.Create(path, {Field("B", 'N', 3)}, {}, over);
    t.Open(path, Exclusive());
    EXPECT_EQ(t.Fields()[0].Name, "B");
}

TEST_F(DbfTest, TextIsStoredInTheTablesCodePage) {
    std::string path = FDir / "cp.dbf";
    dbase::TDbfTable t;
    TEngineCreateOptions o;
    o.CodePage = 850;
    t.Create(path, {Field("NAME", 'C', 6)}, {}, o);
    t.Open(path, Exclusive());
    EXPECT_EQ(t.Fields()[0].Size, 18);  // six characters of up to three UTF-8 bytes
    Rec r(t.Fields());
    t.AppendRecord(r.Str("NAME", "Größe").Data(), r.Slots());
    t.Close();
    std::string bytes = ReadFile(path);
    EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x02);                 // language driver of code page 850
    // The record starts after 32 bytes of header, one 32-byte field descriptor and the terminator;
    // one more byte skips the deletion flag, giving offset 66. Five characters take five bytes
    // plus one blank. The literal is split before the e because the hex escape would swallow it as
    // another digit.
    EXPECT_EQ(bytes.substr(32 + 32 + 1 + 1, 6), "Gr\x94\xE1" "e ");  // ö and ß in code page 850
    t.Open(path, ReadOnlyOpen());
    Rec back(t.Fields());
    t.ReadRecord(1, back.Data(), back.Slots());
    EXPECT_EQ(back.GetStr("NAME"), "Größe");
}

TEST_F(DbfTest, WritesFollowTheHeaderLayout) {
    std::string path = FDir / "LAYOUT.DBF";
    dbase::TDbfTable t;
    t.Create(path, {Field("NAME", 'C', 4), Field("N", 'N', 5, 1), Field("M", 'M')}, {}, {});
    EXPECT_TRUE(FileExists(FDir / "LAYOUT.DBT"));
    t.Open(path, Exclusive());
    Rec r(t.Fields());
    std::string memo = "memo";
    std::vector<const std::string*> blobs = {nullptr, nullptr, &memo};
    t.AppendRecord(r.Str("NAME", "ab").Num("N", -2.25).Data(), r.Slots(), blobs);
    t.DeleteRecord(1);
    t.Close();
    std::string b = ReadFile(path);
    const int header = 32 + 3 * 32 + 1;
    // A record is 1 byte of deletion flag, 4 of NAME, 5 of N and 10 of memo block number, 20 in
    // all; with the end mark the file has 129 + 20 + 1 = 150 bytes.
    ASSERT_EQ(b.size(), static_cast<size_t>(header + 20 + 1));
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x8B);
    EXPECT_EQ(b[4], 1);                                   // one record
    EXPECT_EQ(static_cast<unsigned char>(b[8]), header);  // header length
    EXPECT_EQ(b[10], 20);                                 // record length
    EXPECT_EQ(b[header - 1], 0x0D);
    // -2.25 has to be rounded to one decimal, and the half goes away from zero to -2.3. The memo
    // field holds block number 1 as text, right-aligned in ten places.
    EXPECT_EQ(b.substr(header, 20), "*ab   -2.3         1");
    EXPECT_EQ(b.back(), 0x1A);
    std::string dbt = ReadFile(FDir / "LAYOUT.DBT");
    // Block 1 starts at 512. Its length, 0x0C, counts the eight header bytes as well as the four
    // of "memo". The explicit 8 is needed because the literal contains NULs.
    EXPECT_EQ(dbt.substr(512, 8), std::string("\xFF\xFF\x08\x00\x0C\x00\x00\x00", 8));
    EXPECT_EQ(dbt.substr(520, 4), "memo");
}

// Number and text fields as other writers leave them in the file: padded with blanks or
// NULs, signed, with or without decimals, wider than a double holds exactly, or damaged.
TEST_F(DbfTest, FieldBytesOfOtherWritersReadAsTheyMean) {
    // What the file holds decides, not the declared decimals: both ways read alike.
    for (int decimals : {4, 0}) {
        SCOPED_TRACE(std::to_string(decimals) + " decimals declared");
        std::string path = FDir / ("BYTES" + std::to_string(decimals) + ".DBF");
        {
            dbase::TDbfTable t;
            t.Create(path, {Field("N", 'N', 18, decimals), Field("C", 'C', 18)}, {}, {});
            t.Open(path, Exclusive());
            Rec r(t.Fields());
            t.AppendRecord(r.Num("N", 1).Str("C", "x").Data(), r.Slots());
        }
        struct Case {
            std::string Bytes;  // the 18 bytes of the field, as stored
            bool Null;
            double Number;      // of N, or the text C reads as (in Text)
            std::string Text;
        };
        // Reading stops at the first character that cannot continue a number, so "1 2" gives 1;
        // with no digit before that point, as in "- 5" or a field of asterisks, the field is null.
        const std::vector<Case> numbers = {
            {"                42", false, 42, ""},
            {"               -42", false, -42, ""},
            {"          12345678", false, 12345678, ""},
            {"         -12345678", false, -12345678, ""},
            {"        1234567890", false, 1234567890, ""},
            {"      1234567.8912", false, 1234567.8912, ""},
            {"           -0.0005", false, -0.0005, ""},
            {"              .25", false, 0.25, ""},
            {"12              ", false, 12, ""},
            {std::string("7.5") + std::string(15, '\0'), false, 7.5, ""},
            {"  9007199254740993", false, 9007199254740992, ""},   // past 2^53: rounded as strtod does
            {"        1.5e3     ", false, 1500, ""},
            {"              1 2", false, 1, ""},
            {"                 -", true, 0, ""},
            {"              - 5", true, 0, ""},
            {"        **********", true, 0, ""},
            {"                  ", true, 0, ""},
            {std::string(18, '\0'), true, 0, ""},
        };
        const std::vector<Case> texts = {
            {"Smith             ", false, 0, "Smith"},
            {"  leading and in  ", false, 0, "  leading and in"},
            {std::string("nul") + std::string(15, '\0'), false, 0, "nul"},
            {"exactly eighteen!!", false, 0, "exactly eighteen!!"},
            {std::string("caf\xE9") + std::string(14, ' '), false, 0, "caf\xC3\xA9"},
            {"                  ", true, 0, ""},
        };
        std::string original = ReadFile(path);
        const size_t record = 32 + 2 * 32 + 1;
        // Both lists run side by side and the shorter one repeats its last entry, so at i = 10 the
        // numbers still advance while C stays blank. The record starts at 97, N at 98 after the
        // deletion flag, and C at 116.
        for (size_t i = 0; i < std::max(numbers.size(), texts.size()); ++i) {
            const Case& n = numbers[std::min(i, numbers.size() - 1)];
            const Case& c = texts[std::min(i, texts.size() - 1)];
            std::string bytes = original;
            bytes.replace(record + 1, 18, n.Bytes.substr(0, 18) + std::string(18 - std::min<size_t>(18, n.Bytes.size()), ' '));
            bytes.replace(record + 19, 18, c.Bytes);
            WriteFile(path, bytes);
            dbase::TDbfTable t;
            t.Open(path, Shared());
            Rec r(t.Fields());
            t.ReadRecord(1, r.Data(), r.Slots());
            SCOPED_TRACE("N [" + n.Bytes + "], C [" + c.Bytes + "]");
            EXPECT_EQ(r.IsNull("N"), n.Null);
            if (!n.Null) {
                // Compared exactly, not with a tolerance: parsing must give the very double the
                // literal gives.
                EXPECT_EQ(r.GetNum("N"), n.Number);
            }
            EXPECT_EQ(r.IsNull("C"), c.Null);
            EXPECT_EQ(r.GetStr("C"), c.Text);
        }
    }
}

TEST_F(DbfTest, DriverRegistryMakesDbaseTables) {
    auto t = NewEngineTable(".DBF");
    std::string path = FDir / "reg.dbf";
    t->Create(path, {Field("A", 'L')}, {}, {});
    // The table is found without its extension, just as the driver above is found by a name with a
    // dot and in capitals.
    EXPECT_TRUE(t->TableExists(FDir / "reg"));
    t->DeleteTable(path);
    EXPECT_FALSE(t->TableExists(path));
    DBIResult code = 0;
    EXPECT_EQ(EngineError([&] { NewEngineTable("NOPE"); }, &code), "No table driver is registered for 'NOPE'");
    EXPECT_EQ(code, DBIERR_NOTSUPPORTED);
}

} // namespace
