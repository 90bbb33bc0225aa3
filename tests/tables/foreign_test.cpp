// Tables of other xBase dialects, built byte by byte: Visual FoxPro, dBASE level 7 and
// FoxPro 2 with their memo files. They are read; writing them is refused.

#include "support.h"

using namespace tables_test;

namespace {

// Builds file images in chained calls. U16, U32 and U64 write the low byte first and the BE forms
// the high byte first, whatever the host's own order. Text pads with NULs to a fixed width and
// cuts what is longer; PadTo takes the total size wanted, not a number of bytes to add.
class Bytes {
public:
    Bytes& U8(unsigned v) { FData += static_cast<char>(v); return *this; }
    Bytes& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    Bytes& U32(std::uint32_t v) { for (int i = 0; i < 4; ++i) U8((v >> (8 * i)) & 0xFF); return *this; }
    Bytes& U32BE(std::uint32_t v) { for (int i = 3; i >= 0; --i) U8((v >> (8 * i)) & 0xFF); return *this; }
    Bytes& U64(std::uint64_t v) { for (int i = 0; i < 8; ++i) U8(static_cast<unsigned>((v >> (8 * i)) & 0xFF)); return *this; }
    Bytes& U64BE(std::uint64_t v) { for (int i = 7; i >= 0; --i) U8(static_cast<unsigned>((v >> (8 * i)) & 0xFF)); return *this; }
    Bytes& Text(const std::string& s, size_t width) {
        std::string t = s;
        t.resize(width, '\0');
        FData += t;
        return *this;
    }
    Bytes& Raw(const std::string& s) { FData += s; return *this; }
    Bytes& Zeros(size_t n) { FData.append(n, '\0'); return *this; }
    Bytes& PadTo(size_t n) { FData.resize(n, '\0'); return *this; }
    size_t Size() const { return FData.size(); }
    const std::string& Str() const { return FData; }

private:
    std::string FData;
};

// memcpy takes the bit pattern without breaking the aliasing rules, as a cast pointer would.
std::uint64_t Bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

// Offset counts from the start of the record, where byte 0 is the deletion flag, so the first
// field is at 1 and each next one at the previous offset plus its length.
struct Vfp {
    const char* Name;
    char Type;
    unsigned Offset, Length, Flags;
};

class ForeignTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSaved = FormatSettings();
        FormatSettings() = TFormatSettings::Default();
    }
    void TearDown() override { FormatSettings() = FSaved; }
    TempDir FDir;
    TFormatSettings FSaved;
};

TEST_F(ForeignTest, VisualFoxProTablesReadWithNullsVarcharsAndMemos) {
    const Vfp fields[] = {{"ID", 'I', 1, 4, 0},     {"PRICE", 'Y', 5, 8, 0},  {"WHEN", 'T', 13, 8, 0},
                          {"RATE", 'B', 21, 8, 0},  {"NAME", 'C', 29, 6, 2},  {"NICK", 'V', 35, 6, 0},
                          {"NOTES", 'M', 41, 4, 0}, {"_NullFlags", '0', 45, 1, 5}};
    // The 263 bytes after the terminator belong to the header, giving 32 + 256 + 1 + 263 = 552. A
    // field count worked out from that length alone would be 16 and not 8, so the reader has to
    // stop at the 0x0D mark.
    const unsigned n = 8, recLen = 46, headerLen = 32 + n * 32 + 1 + 263;
    Bytes b;
    b.U8(0x30).U8(124).U8(1).U8(2).U32(2).U16(headerLen).U16(recLen).Zeros(16).U8(0x02).U8(0x03).Zeros(2);
    for (const Vfp& f : fields) b.Text(f.Name, 11).U8(static_cast<unsigned>(f.Type)).U32(f.Offset).U8(f.Length).U8(0).U8(f.Flags).Zeros(13);
    b.U8(0x0D).Zeros(263);
    // Record 1: every value set; NICK holds two characters, its length in the last byte.
    const std::uint32_t jd = 2458851;  // 2020-01-02
    // PRICE is a whole number of ten-thousandths: 123456 reads as 12.3456. WHEN is a Julian day
    // and the milliseconds since midnight, here 47655500 for 13:14:15.5. In the last byte bit 0
    // marks NAME as null and bit 1 says that NICK is shorter than its field; 0x02 sets the second
    // alone.
    b.U8(' ').U32(static_cast<std::uint32_t>(-5)).U64(123456).U32(jd).U32(13 * 3600000 + 14 * 60000 + 15500)
        .U64(Bits(2.5)).Raw("abc   ").Raw(std::string("hi\0\0\0\x02", 6)).U32(8).U8(0x02);
    // Record 2: NAME null, NICK full, no memo, no date.
    b.U8(' ').U32(7).U64(0).U32(0).U32(0).U64(Bits(-1)).Raw("zzzzzz").Raw("sixchr").U32(0).U8(0x01);
    std::string path = FDir / "vfp.dbf";
    WriteFile(path, b.Str());
    Bytes memo;
    // With 64-byte blocks, block 8 begins at 512. It holds type 1, the length 5 and the text; the
    // next free block is 9, at 576, where the file ends.
    memo.U32BE(9).Zeros(2).U8(0).U8(64).PadTo(512).U32BE(1).U32BE(5).Raw("hello").PadTo(512 + 64);
    WriteFile(FDir / "vfp.fpt", memo.Str());

    dbase::TDbfTable t;
    t.Open(path, Shared());
    EXPECT_EQ(t.TableLevel(), 30);
    ASSERT_EQ(t.Fields().size(), 7u);  // _NullFlags is hidden
    const std::pair<const char*, TFieldType> types[] = {{"ID", ftInteger}, {"PRICE", ftCurrency}, {"WHEN", ftDateTime},
                                                        {"RATE", ftFloat}, {"NAME", ftString},    {"NICK", ftString},
                                                        {"NOTES", ftMemo}};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(t.Fields()[i].Name, types[i].first);
        EXPECT_EQ(t.Fields()[i].DataType, types[i].second) << types[i].first;
    }
    Rec r(t.Fields());
    t.ReadRecord(1, r.Data(), r.Slots());
    EXPECT_EQ(r.GetInt("ID"), -5);
    EXPECT_DOUBLE_EQ(r.GetNum("PRICE"), 12.3456);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", r.GetNum("WHEN")), "2020-01-02 13:14:15.500");
    EXPECT_DOUBLE_EQ(r.GetNum("RATE"), 2.5);
    EXPECT_EQ(r.GetStr("NAME"), "abc");
    EXPECT_EQ(r.GetStr("NICK"), "hi");
    EXPECT_EQ(t.ReadBlob(1, 6), "hello");
    t.ReadRecord(2, r.Data(), r.Slots());
    EXPECT_TRUE(r.IsNull("NAME"));
    EXPECT_FALSE(r.IsNull("NICK"));
    EXPECT_EQ(r.GetStr("NICK"), "sixchr");
    EXPECT_TRUE(r.IsNull("WHEN"));
    EXPECT_TRUE(r.IsNull("NOTES"));
    EXPECT_DOUBLE_EQ(r.GetNum("RATE"), -1);

    DBIResult code = 0;
    EXPECT_EQ(EngineError([&] { t.AppendRecord(r.Data(), r.Slots()); }, &code),
              "Table '" + path + "' cannot be changed: writing Visual FoxPro tables is not supported");
    EXPECT_EQ(code, DBIERR_TABLEREADONLY);
}

TEST_F(ForeignTest, DbaseLevel7TablesReadTheirBinaryTypes) {
    struct Field7 {
        const char* Name;
        char Type;
        unsigned Length;
    };
    const Field7 fields[] = {{"COUNT", 'I', 4}, {"SERIAL", '+', 4}, {"STAMP", '@', 8}, {"AMOUNT", 'O', 8},
                             {"LONGER_NAME_OF_FIELD", 'C', 5}};
    const unsigned n = 5, recLen = 1 + 4 + 4 + 8 + 8 + 5, headerLen = 68 + n * 48 + 1;
    Bytes b;
    b.U8(0x04).U8(124).U8(1).U8(2).U32(2).U16(headerLen).U16(recLen).Zeros(17).U8(0x57).Zeros(2).Text("DBWINUS0", 32).Zeros(4);
    for (const Field7& f : fields) b.Text(f.Name, 32).U8(static_cast<unsigned>(f.Type)).U8(f.Length).U8(0).Zeros(13);
    b.U8(0x0D);
    // Level 7 integers are big-endian with the sign bit flipped; doubles sortable the same way.
    b.U8(' ').U32BE(static_cast<std::uint32_t>(-7) ^ 0x80000000u).U32BE(3u ^ 0x80000000u).U32(2451545).U32(3600000)
        .U64BE(~Bits(-1.5)).Raw("xy   ");
    b.U8('*').U32BE(100u ^ 0x80000000u).U32BE(4u ^ 0x80000000u).U32(0).U32(0).U64BE(Bits(2.0) | (1ull << 63)).Raw("abcde");
    std::string path = FDir / "seven.dbf";
    WriteFile(path, b.Str());

    dbase::TDbfTable t;
    t.Open(path, ReadOnlyOpen());
    EXPECT_EQ(t.TableLevel(), 7);
    ASSERT_EQ(t.Fields().size(), 5u);
    EXPECT_EQ(t.Fields()[1].DataType, ftAutoInc);
    EXPECT_TRUE(t.Fields()[1].ReadOnly);
    EXPECT_EQ(t.Fields()[4].Name, "LONGER_NAME_OF_FIELD");
    Rec r(t.Fields());
    // ReadRecord returns the deletion flag: false for this record, true for the second, whose flag
    // byte is an asterisk and whose values can still be read.
    EXPECT_FALSE(t.ReadRecord(1, r.Data(), r.Slots()));
    EXPECT_EQ(r.GetInt("COUNT"), -7);
    EXPECT_EQ(r.GetInt("SERIAL"), 3);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", r.GetNum("STAMP")), "2000-01-01 01:00");
    EXPECT_DOUBLE_EQ(r.GetNum("AMOUNT"), -1.5);
    EXPECT_EQ(r.GetStr("LONGER_NAME_OF_FIELD"), "xy");
    EXPECT_TRUE(t.ReadRecord(2, r.Data(), r.Slots()));
    EXPECT_EQ(r.GetInt("COUNT"), 100);
    EXPECT_DOUBLE_EQ(r.GetNum("AMOUNT"), 2.0);
    EXPECT_TRUE(r.IsNull("STAMP"));
}

TEST_F(ForeignTest, FoxPro2TablesReadTheirFptMemos) {
    const unsigned headerLen = 32 + 2 * 32 + 1, recLen = 1 + 4 + 10;
    Bytes b;
    b.U8(0xF5).U8(99).U8(12).U8(31).U32(1).U16(headerLen).U16(recLen).Zeros(16).U8(0).U8(0x01).Zeros(2);
    b.Text("CODE", 11).U8('C').U32(1).U8(4).U8(0).Zeros(14);
    b.Text("TEXT", 11).U8('M').U32(5).U8(10).U8(0).Zeros(14);
    b.U8(0x0D);
    // In this dialect the record holds the memo block number as ten characters of text, while the
    // Visual FoxPro records above hold it as a four-byte binary number.
    b.U8(' ').Raw("AB12").Raw("         1").U8(0x1A);
    std::string path = FDir / "FOX.DBF";
    WriteFile(path, b.Str());
    Bytes memo;
    // Block 1 begins at 512, and its length of 6 covers G, r, two code page 437 letters, 0x1A and
    // the exclamation mark. A reader that stopped at 0x1A would lose the end of the text.
    memo.U32BE(2).Zeros(2).U16(0x0002).PadTo(512).U32BE(1).U32BE(6).Raw("Gr\x81\xE1\x1A!").PadTo(1024);  // code page 437
    // Block size 512 is stored big-endian at 6-7: 0x0200.
    std::string m = memo.Str();
    m[6] = 0x02;
    m[7] = 0x00;
    WriteFile(FDir / "FOX.FPT", m);

    dbase::TDbfTable t;
    t.Open(path, ReadOnlyOpen());
    EXPECT_EQ(t.TableLevel(), 25);
    Rec r(t.Fields());
    t.ReadRecord(1, r.Data(), r.Slots());
    EXPECT_EQ(r.GetStr("CODE"), "AB12");
    EXPECT_EQ(t.ReadBlob(1, 1), "Grüß\x1A!");  // FoxPro memos have a length, not an end mark
}

} // namespace
