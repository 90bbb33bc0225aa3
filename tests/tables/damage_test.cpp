// Damaged and foreign files: every problem is an EDBEngineError that names the file and
// says what is wrong; a pack that is aborted leaves the table as it was.

#include <dirent.h>

#include "support.h"

using namespace tables_test;

namespace {

// Overwrites bytes in place by reading the whole file and writing it back. The length stays the
// same unless the patch reaches past the end; the gap is then filled with zero bytes, so the
// offset is valid for replace.
void Poke(const std::string& path, size_t offset, const std::string& bytes) {
    std::string data = ReadFile(path);
    if (data.size() < offset + bytes.size()) data.resize(offset + bytes.size(), '\0');
    data.replace(offset, bytes.size(), bytes);
    WriteFile(path, data);
}

// Encodes v as four bytes, lowest first, whatever the host's byte order: 1000 becomes E8 03 00 00.
std::string U32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// Lists a directory without the names that start with a dot. A directory that cannot be opened
// gives an empty list.
std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        ::closedir(d);
    }
    // readdir promises no order, so sorting is what lets two listings be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

// Builds a small table with memo and index files for each test. GoogleTest creates a new fixture
// object per test, so a test may damage its files without affecting the others.
class DamageTest : public ::testing::Test {
protected:
    // PEOPLE.DBF: NAME C(10), QTY N(5), NOTES M; three records; a tag on NAME.
    void SetUp() override {
        FPath = FDir / "people.dbf";
        dbase::TDbfTable t;
        t.Create(FPath, {Field("NAME", 'C', 10), Field("QTY", 'N', 5), Field("NOTES", 'M')}, {Index("BYNAME", "NAME")}, {});
        t.Open(FPath, Exclusive());
        Rec r(t.Fields());
        for (int i = 0; i < 3; ++i) {
            std::string memo = "memo " + std::to_string(i);
            // One slot per field, in field order; only NOTES, the third, has a blob. The three
            // memos land in blocks 1 to 3, so record 2 holds "memo 1" in block 2.
            std::vector<const std::string*> blobs = {nullptr, nullptr, &memo};
            t.AppendRecord(r.Str("NAME", "n" + std::to_string(i)).Num("QTY", i).Data(), r.Slots(), blobs);
        }
    }

    // Tries to open the table with a temporary object and returns the error text, passing the
    // error code out through code when it is given.
    std::string OpenError(DBIResult* code = nullptr, TEngineOpenOptions o = Exclusive()) {
        dbase::TDbfTable t;
        return EngineError([&] { t.Open(FPath, o); }, code);
    }

    TempDir FDir;
    std::string FPath;
    // The file header, three field descriptors of 32 bytes each, and the byte that ends the
    // descriptor list.
    static constexpr size_t kHeader = 32 + 3 * 32 + 1;  // 129
    // The deletion flag byte, then the widths of NAME, QTY and the 10-character memo block number.
    static constexpr size_t kRecord = 1 + 10 + 5 + 10;  // 26
};

TEST_F(DamageTest, DamagedTableHeadersAreReportedWithTheFile) {
    struct Case {
        std::function<void(const std::string&)> Damage;
        DBIResult Code;
        // The first '%' stands for the table's path, which is known only at run time.
        std::string Want;
    };
    std::string good = ReadFile(FPath);
    // Descriptor n, counted from 0, starts at 32 + 32 * n, with its type at byte 11 and its length
    // at byte 16. So 32 + 32 + 11 = 75 is the type of QTY and 32 + 64 + 16 = 112 the length of
    // NOTES. Patches containing a zero byte pass an explicit size, because a plain literal would
    // stop at the zero.
    std::vector<Case> cases = {
        {[](const std::string& p) { WriteFile(p, ReadFile(p).substr(0, 20)); }, DBIERR_HEADERCORRUPT,
         "Corrupt table header in '%': the file has 20 bytes, fewer than a header"},
        {[](const std::string& p) { Poke(p, 0, "B"); }, DBIERR_HEADERCORRUPT, "'%' is not a dBASE table (version byte 0x42)"},
        {[](const std::string& p) { WriteFile(p, ReadFile(p).substr(0, 96)); }, DBIERR_HEADERCORRUPT,
         "Corrupt table header in '%': header length 129 is past the end of the file (96 bytes)"},
        {[](const std::string& p) { Poke(p, 8, std::string("\x50\x00", 2)); }, DBIERR_HEADERCORRUPT,
         "Corrupt table header in '%': field descriptor 2 runs past the header length 80"},
        {[](const std::string& p) { Poke(p, 10, std::string("\x1F\x00", 2)); }, DBIERR_HEADERCORRUPT,
         "Corrupt table header in '%': record length 31 does not match the fields (26 bytes)"},
        {[](const std::string& p) { Poke(p, 4, U32(1000)); }, DBIERR_FILECORRUPT,
         "Corrupt table '%': the header counts 1000 records but the file holds only 3"},
        {[](const std::string& p) { Poke(p, 32 + 32 + 11, "Z"); }, DBIERR_HEADERCORRUPT,
         "Corrupt table header in '%': field QTY has unknown type 'Z'"},
        {[](const std::string& p) { Poke(p, 32 + 32 + 11, "D"); }, DBIERR_HEADERCORRUPT,
         "Corrupt table header in '%': field QTY has type 'D' with length 5 (must be 8)"},
        {[](const std::string& p) { Poke(p, 32 + 64 + 16, "\xF0"); }, DBIERR_HEADERCORRUPT,
         "Corrupt table header in '%': field NOTES has type 'M' with length 240 (must be 10)"},
        {[](const std::string& p) { Poke(p, 32, std::string(11, '\0')); }, DBIERR_HEADERCORRUPT,
         "Corrupt table header in '%': field 1 has no name"},
        {[](const std::string& p) { Poke(p, 15, "\x01"); }, DBIERR_NOTSUPPORTED, "Table '%' is encrypted, which is not supported"},
        {[](const std::string& p) { Poke(p, 0, "\x02"); }, DBIERR_NOTSUPPORTED,
         "'%' is a dBASE II / FoxBASE table, which is not supported"},
    };
    for (const Case& c : cases) {
        // Starting from the good bytes keeps each case to a single kind of damage.
        WriteFile(FPath, good);
        c.Damage(FPath);
        DBIResult code = 0;
        std::string want = c.Want;
        want.replace(want.find('%'), 1, FPath);
        EXPECT_EQ(OpenError(&code), want);
        EXPECT_EQ(code, c.Code) << want;
    }
}

TEST_F(DamageTest, DamagedMemosAreReportedWithTheBlockFieldAndRecord) {
    std::string memo = FDir / "people.dbt";
    std::string good = ReadFile(FPath), goodMemo = ReadFile(memo);
    struct Case {
        std::function<void()> Damage;
        std::string Want;
    };
    // 129 + 26 skips the header and record 1; 1 + 10 + 5 more skips the flag, NAME and QTY, which
    // gives offset 171.
    size_t memoField = kHeader + kRecord + 1 + 10 + 5;  // record 2's NOTES
    // Memo blocks are 512 bytes, so block 2 starts at 1024 and its length field at 1028. The
    // stored length includes an 8-byte block header, which is why 1048576 is reported as 1048568.
    // An empty Want means the read must succeed, as for a block number of all zeros.
    std::vector<Case> cases = {
        {[&] { Poke(FPath, memoField, "     99999"); },
         "Corrupt memo file '" + memo + "': block 99999 is past the end of the file (4 blocks) (field NOTES, record 2)"},
        {[&] { Poke(memo, 2 * 512, std::string(2, '\0')); }, "Corrupt memo file '" + memo + "': block 2 does not start a memo (field NOTES, record 2)"},
        {[&] { Poke(memo, 2 * 512 + 4, U32(1u << 20)); },
         "Corrupt memo file '" + memo + "': block 2 has length 1048568, past the end of the file (field NOTES, record 2)"},
        {[&] { Poke(FPath, memoField, "         0"); Poke(FPath, memoField, "0000000000"); }, ""},
    };
    for (const Case& c : cases) {
        WriteFile(FPath, good);
        WriteFile(memo, goodMemo);
        c.Damage();
        dbase::TDbfTable t;
        // The open succeeds despite the damage; a bad memo shows only when it is read.
        t.Open(FPath, ReadOnlyOpen());
        DBIResult code = 0;
        // Records count from 1 and fields from 0, so this is NOTES of record 2.
        std::string got = EngineError([&] { t.ReadBlob(2, 2); }, &code);
        if (c.Want.empty()) {
            EXPECT_EQ(got, "no error");
            continue;
        }
        EXPECT_EQ(got, c.Want);
        EXPECT_EQ(code, DBIERR_MEMOCORRUPT);
        EXPECT_EQ(t.ReadBlob(1, 2), "memo 0");  // the others still read
    }
    // The last case left a changed block number in the table; restoring it leaves the missing memo
    // file as the only problem.
    WriteFile(FPath, good);
    ::unlink(memo.c_str());
    DBIResult code = 0;
    EXPECT_EQ(OpenError(&code), "Cannot open file '" + memo + "': No such file or directory");
    EXPECT_EQ(code, DBIERR_BLOBFILEMISSING);
}

TEST_F(DamageTest, DamagedIndexesAreReportedWithTheFileAndPage) {
    std::string mdx = FDir / "people.mdx";
    std::string good = ReadFile(mdx);
    // The tag header is at page 4, the root leaf at page 6.
    struct Case {
        size_t Offset;
        std::string Bytes;
        // True when Open itself must fail, false when the damage shows only while the index is
        // used.
        bool AtOpen;
        std::string Want;
    };
    // Pages are 512 bytes: 4 * 512 falls in the tag header and 6 * 512 in the root leaf. Offset
    // 544 is byte 32 of page 1, where the tag's header page number is kept.
    std::vector<Case> cases = {
        {32, U32(400), true, "the header counts 400 pages but the file has 8"},
        {544, U32(900), true, "the header of tag BYNAME is at page 900, outside the file"},
        {4 * 512 + 12, std::string("\x00\x02", 2), true, "tag BYNAME: key length 512"},
        {4 * 512, U32(3), true, "tag BYNAME: root page 3 is outside the file"},
        {6 * 512, U32(4000000000u), false, "tag BYNAME: node page 6 holds 4000000000 keys, more than 63"},
        {6 * 512 + 8, U32(999), false, "tag BYNAME points to record 999, which does not exist"},
    };
    for (const Case& c : cases) {
        WriteFile(mdx, good);
        Poke(mdx, c.Offset, c.Bytes);
        dbase::TDbfTable t;
        DBIResult code = 0;
        // Open, OpenIndex and the full walk share one lambda, so an error is caught at whichever
        // stage it appears.
        std::string got = EngineError([&] {
            t.Open(FPath, ReadOnlyOpen());
            auto cur = t.OpenIndex("BYNAME");
            while (cur->Next()) {
            }
        }, &code);
        EXPECT_EQ(code, DBIERR_INDEXCORRUPT) << got;
        EXPECT_EQ(got, "Corrupt index file '" + mdx + "': " + c.Want);
        // A failed open must leave the table inactive, while an index error found later must not
        // close it.
        EXPECT_EQ(t.Active(), !c.AtOpen);
    }
    // The production flag promises an index: without it only a read-only open works.
    ::unlink(mdx.c_str());
    DBIResult code = 0;
    EXPECT_EQ(OpenError(&code), "The production index '" + mdx + "' of table '" + FPath + "' is missing");
    EXPECT_EQ(code, DBIERR_NOSUCHINDEX);
    dbase::TDbfTable t;
    t.Open(FPath, ReadOnlyOpen());
    // The read-only open tolerates the missing index, and the error comes when the index is asked
    // for.
    EXPECT_EQ(EngineError([&] { t.OpenIndex("BYNAME"); }),
              "Table '" + FPath + "': the production index '" + mdx + "' is missing");
}

TEST_F(DamageTest, AnAbortedPackLeavesEveryFileAsItWas) {
    dbase::TDbfTable t;
    t.Open(FPath, Exclusive());
    Rec r(t.Fields());
    // Adds 397 records to the three from SetUp, 400 in all.
    for (int i = 3; i < 400; ++i) t.AppendRecord(r.Str("NAME", "n" + std::to_string(i)).Num("QTY", i % 100).Data(), r.Slots());
    // Marks records 1, 4, 7 and so on up to 400, which is 134 records, so 266 remain after a full
    // pack.
    for (int i = 1; i <= 400; i += 3) t.DeleteRecord(i);
    // Must come before the snapshots, so that the files hold all the changes when they are read.
    t.Flush();
    std::vector<std::string> names = Files(FDir.Path());
    std::string dbf = ReadFile(FPath), dbt = ReadFile(FDir / "people.dbt"), mdx = ReadFile(FDir / "people.mdx");
    // Stops the pack early, midway and late, using the same open table each time.
    for (int stopAt : {1, 50, 80}) {
        std::vector<int> seen;
        bool packed = t.Pack([&](const CBPROGRESSDesc& p) {
            seen.push_back(p.iPercentDone);
            return p.iPercentDone >= stopAt ? cbrABORT : cbrCONTINUE;
        });
        EXPECT_FALSE(packed);
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binary files.
        EXPECT_TRUE(ReadFile(FPath) == dbf) << "stopped at " << stopAt;
        EXPECT_TRUE(ReadFile(FDir / "people.dbt") == dbt);
        EXPECT_TRUE(ReadFile(FDir / "people.mdx") == mdx);
        EXPECT_EQ(Files(FDir.Path()), names);  // no temporary file left behind
        EXPECT_EQ(t.PhysicalRecordCount(), 400);
    }
    // After three aborted attempts the same table must still pack to the end.
    std::vector<int> seen;
    EXPECT_TRUE(t.Pack([&](const CBPROGRESSDesc& p) {
        seen.push_back(p.iPercentDone);
        return cbrCONTINUE;
    }));
    // Progress may repeat a value but must not go backwards.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(t.PhysicalRecordCount(), 266);
    EXPECT_EQ(Files(FDir.Path()), names);
}

TEST_F(DamageTest, AnUnfinishedIndexIsRebuiltByTheNextExclusiveOpen) {
    std::string mdx = FDir / "people.mdx";
    std::string good = ReadFile(mdx);
    // As if a writer died after adding a record but before its index entry.
    {
        dbase::TDbfTable t;
        t.Open(FPath, Exclusive());
        Rec r(t.Fields());
        t.AppendRecord(r.Str("NAME", "a first").Num("QTY", 1).Data(), r.Slots());
    }
    // The table now has four records while this saved index knows three. The block above ends
    // first, so the writer is gone before its index is replaced.
    WriteFile(mdx, good);
    // Byte 14 of the table header marks unfinished work.
    Poke(FPath, 14, "\x01");
    {
        dbase::TDbfTable t;
        t.Open(FPath, ReadOnlyOpen());
        // A read-only open does not rebuild the index, so using it is refused.
        EXPECT_NE(EngineError([&] { t.OpenIndex("BYNAME"); }).find("was left unfinished and must be rebuilt"),
                  std::string::npos);
    }
    dbase::TDbfTable t;
    t.Open(FPath, Exclusive());
    auto c = t.OpenIndex("BYNAME");
    ASSERT_TRUE(c->Next());
    // "a first" sorts before "n0", so record 4 comes first only if the index was rebuilt from the
    // table.
    EXPECT_EQ(c->RecNo(), 4);
    // The mark must be cleared on disk while the table is still open.
    EXPECT_EQ(ReadFile(FPath)[14], 0);
}

} // namespace
