// Damaged, foreign and protected files: every one is refused with an error that names the
// file and what is wrong with it.

#include <gtest/gtest.h>

#include <fstream>

#include "db/engine/paradox/pxfamily.h"
#include "paradox_fixtures.h"

using namespace vcl::paradox;

namespace {

// Reads the whole file unchanged by newline translation. A file that can't be opened gives an
// empty vector, not an error, so callers that index into the result need the file to exist.
std::vector<char> Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. Truncation matters when the new bytes are fewer than the old: without
// it the old tail would stay, and cases that shorten the file would test nothing.
void Save(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Stores the low 16 bits of v with the low byte first, as the file's own numbers are kept: 0xF000
// becomes 00 F0. There is no bounds check, so at + 1 must lie inside the vector.
void Poke16(std::vector<char>& b, std::size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// A keyed table of 40 records of 200 bytes (two blocks and more), with a memo of each size
// class and a secondary index.
std::string Sample(const pxtest::TempDir& dir) {
    // A record takes 4 + 200 + 20 = 224 bytes, so 18 fit in a 4096-byte block after its 6-byte
    // head, and 40 records fill three blocks (18 + 18 + 4). The block numbers and sizes expected
    // below depend on these figures.
    const std::string path = dir.File("dmg.db");
    TPxTable::Create(path, {{"Id", 'I'}, {"Pad", 'A', 200}, {"Notes", 'M', 10}}, 1);
    TPxTable t;
    t.Open(path, pxtest::Exclusive());
    // The index exists before the first insert, so the inserts have to maintain it. Pad is field
    // 2, and a later test finds this index as companion X02.
    t.AddIndex({"", {"Pad"}, false});
    for (int i = 0; i < 40; ++i) pxtest::Insert(t, {i, "pad" + std::to_string(i), std::string(i == 0 ? 5000 : 100, 'n')});
    return path;
}

// Block n starts at headerSize + (n - 1) * blockSize, so block 2 starts at 2048 + 4096 = 6144.
// Both values must match what TPxTable::Create chooses for Sample, or the pokes land in the wrong
// place.
constexpr std::size_t headerSize = 0x800;
constexpr std::size_t blockSize = 4096;

} // namespace

TEST(ParadoxDamage, DamagedTableFilesAreRefusedWithTheFileAndTheProblem) {
    // The damage functions are lambdas without captures, so they convert to plain function
    // pointers. They edit the bytes in place and may also resize the vector.
    struct Case {
        const char* Name;
        void (*Damage)(std::vector<char>&);
        const char* Problem;
    };
    // Offsets below headerSize hit the header; the others hit the head of a block, which holds the
    // next block at +0, the previous block at +2 and the offset of the last record at +4. That
    // last offset has to be a multiple of the record size, so 5 is impossible with 224-byte
    // records. The header size 0xF000 is 61440, far beyond the 2048 + 3 * 4096 = 14336 bytes of
    // the file.
    const Case cases[] = {
        {"truncated header", [](std::vector<char>& b) { b.resize(0x40); }, "the file is shorter than a table header"},
        {"header size past the end", [](std::vector<char>& b) { Poke16(b, 2, 0xF000); },
         "header size 61440 does not fit the file"},
        {"missing blocks", [](std::vector<char>& b) { b.resize(headerSize + blockSize); },
         "the header counts 3 blocks but the file holds only 1"},
        {"unknown field type", [](std::vector<char>& b) { b[0x78] = 0x33; },
         "field 1 has type 0x33 and size 4, which the format does not allow"},
        {"record size disagrees", [](std::vector<char>& b) { Poke16(b, 0, 300); },
         "the fields take 224 bytes but the record size is 300"},
        {"block code zero", [](std::vector<char>& b) { b[5] = 0; }, "block size code 0 at header offset 0x05"},
        {"chain beyond the file", [](std::vector<char>& b) { Poke16(b, headerSize, 77); },
         "the block chain leads to block 77 beyond the 3 blocks of the file"},
        {"chain loops", [](std::vector<char>& b) { Poke16(b, headerSize + blockSize, 1); },
         "the block chain returns to block 1"},
        {"broken back link", [](std::vector<char>& b) { Poke16(b, headerSize + blockSize + 2, 3); },
         "block 2 links back to block 3 instead of block 1"},
        {"impossible record count", [](std::vector<char>& b) { Poke16(b, headerSize + 4, 5); },
         "block 1 claims an impossible record count (last record at 5)"},
        {"too many fields", [](std::vector<char>& b) { Poke16(b, 0x21, 900); }, "field count 900 at header offset 0x21"},
    };
    // Each case builds its own table in a new directory, so one kind of damage can't hide or
    // trigger the error of another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        pxtest::TempDir dir;
        const std::string path = Sample(dir);
        auto bytes = Load(path);
        c.Damage(bytes);
        Save(path, bytes);
        TPxTable t;
        auto raised = pxtest::Raised([&] { t.Open(path, pxtest::ReadOnly()); });
        EXPECT_EQ(raised.Message, std::string("Damaged file: ") + c.Problem + ". File: " + path);
        EXPECT_EQ(raised.Code, vcl::DBIERR_FILECORRUPT);
        // A refused open must leave the object closed, not half set up.
        EXPECT_FALSE(t.Active());
    }
}

// Blob damage is found late: the table opens normally, and only fetching the value raises. The
// error names the blob file even when the damaged pointer is in the table file.
TEST(ParadoxDamage, DamagedBlobPointersAndBlobBlocksNameTheBlobFile) {
    pxtest::TempDir dir;
    const std::string path = Sample(dir);
    const std::string mb = PxFindCompanion(path, "MB");
    struct Case {
        const char* Name;
        bool InTable; // damage the record's pointer rather than the blob file
        void (*Damage)(std::vector<char>&);
        const char* Problem;
    };
    // Record 0 holds a 5000-byte memo in a block of its own at 4096; its blob pointer
    // follows the 10-byte leader at offset 214 of the record.
    const Case cases[] = {
        {"pointer past the end", true, [](std::vector<char>& b) { b[headerSize + 6 + 214 + 3] = 0x40; },
         "the blob of field Notes points to offset 1073745920, outside the blob file"},
        {"wrong block type", false, [](std::vector<char>& b) { b[4096] = 3; },
         "the blob of field Notes points to a block of type 3 at offset 4096"},
        {"length disagrees", false, [](std::vector<char>& b) { Poke16(b, 4096 + 3, 4000); },
         "the blob of field Notes at offset 4096 holds 4000 bytes, the record says 5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string target = c.InTable ? path : mb;
        // All cases share one table, so the intact bytes are kept and written back at the end of
        // the round.
        auto saved = Load(target);
        auto bytes = saved;
        c.Damage(bytes);
        Save(target, bytes);
        TPxTable t;
        // Open stands outside Raised on purpose: an exception here would fail the test, since this
        // damage must not stop the table from opening.
        t.Open(path, pxtest::ReadOnly());
        auto raised = pxtest::Raised([&] { t.Get(t.Read(0, 0), 2); });
        EXPECT_EQ(raised.Message, std::string("Damaged file: ") + c.Problem + ". File: " + mb);
        EXPECT_EQ(raised.Code, vcl::DBIERR_MEMOCORRUPT);
        t.Close();
        Save(target, saved);
    }
    // With the blob file gone the table still opens, and the error comes only when a value that
    // lives there is asked for.
    std::filesystem::remove(mb);
    TPxTable t;
    t.Open(path, pxtest::ReadOnly());
    auto raised = pxtest::Raised([&] { t.Get(t.Read(0, 0), 2); });
    EXPECT_EQ(raised.Message, "The blob file of the table is missing. File: " + dir.File("dmg.mb"));
    EXPECT_EQ(raised.Code, vcl::DBIERR_BLOBFILEMISSING);
    // Values kept in the record's leader need no blob file.
    EXPECT_EQ(pxtest::Text(t.Get(t.Read(0, 0), 1)), "pad0");
}

// Unlike blob damage, a bad secondary index already stops the open. The table file is intact here,
// so the message has to carry the index path and the code is the one for indexes.
TEST(ParadoxDamage, ADamagedSecondaryIndexNamesItsFileOnAReadOnlyOpen) {
    pxtest::TempDir dir;
    const std::string path = Sample(dir);
    const std::string x = PxFindCompanion(path, "X02");
    auto bytes = Load(x);
    // Field descriptions start at 0x78 with two bytes each, type then size. 0x78 + 2 is therefore
    // the type of field 2, whose size of 4 stays as it was.
    bytes[0x78 + 2] = 0x06; // the key copy becomes a Number of 4 bytes
    Save(x, bytes);
    TPxTable t;
    auto raised = pxtest::Raised([&] { t.Open(path, pxtest::ReadOnly()); });
    EXPECT_EQ(raised.Message, "Damaged file: field 2 has type 0x06 and size 4, which the format does not allow. File: " + x);
    EXPECT_EQ(raised.Code, vcl::DBIERR_INDEXCORRUPT);
}

TEST(ParadoxDamage, AFileOfAnotherKindIsNotATable) {
    pxtest::TempDir dir;
    const std::string path = Sample(dir);
    TPxTable t;
    const std::string px = PxFindCompanion(path, "PX");
    auto raised = pxtest::Raised([&] { t.Open(px, pxtest::ReadOnly()); });
    // An index header has no field names: read as a table, its field list is garbage.
    EXPECT_EQ(raised.Message, "Damaged file: field 1 has type 0x00 and size 0, which the format does not allow. File: " + px);
    const std::string text = dir.File("notes.db");
    // The header size is read from bytes 2 and 3. Both are 'x' (0x78), giving 0x7878 = 30840, more
    // than the 5000 bytes of the file.
    Save(text, std::vector<char>(5000, 'x'));
    raised = pxtest::Raised([&] { t.Open(text, pxtest::ReadOnly()); });
    EXPECT_EQ(raised.Message, "Damaged file: header size 30840 does not fit the file. File: " + text);
    raised = pxtest::Raised([&] { t.Open(dir.File("none.db")); });
    EXPECT_EQ(raised.Message, "Cannot open the file: No such file or directory. File: " + dir.File("none.db"));
    EXPECT_EQ(raised.Code, vcl::DBIERR_NOSUCHTABLE);
}

TEST(ParadoxDamage, AProtectedTableDoesNotOpenWithoutItsPassword) {
    pxtest::TempDir dir;
    const std::string path = Sample(dir);
    auto bytes = Load(path);
    // The checksum of a master password, where version 4 and later keep it.
    bytes[0x5C] = 0x12;
    // Any nonzero checksum marks the table as protected; the records themselves are left as they
    // were.
    bytes[0x5D] = 0x34;
    Save(path, bytes);
    TPxTable t;
    auto raised = pxtest::Raised([&] { t.Open(path); });
    EXPECT_EQ(raised.Message, "Table is password protected. File: " + path);
    EXPECT_EQ(raised.Code, vcl::DBIERR_INVALIDPASSWORD);
    // Supplying a password changes the error but not the outcome: the code is now "not supported"
    // and the table stays closed.
    TPxOpenOptions withPassword;
    withPassword.Passwords = {"secret"};
    raised = pxtest::Raised([&] { t.Open(path, withPassword); });
    EXPECT_EQ(raised.Code, vcl::DBIERR_NOTSUPPORTED);
    EXPECT_FALSE(t.Active());
}
