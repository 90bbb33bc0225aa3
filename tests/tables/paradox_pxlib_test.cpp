// Tables checked against an independent Paradox reader and writer (the system's pxlib,
// through the pxinterop helper): what the engine writes, it reads; what it writes, the
// engine reads and changes.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>

#include "db/engine/paradox/pxfamily.h"
#include "paradox_fixtures.h"

using namespace vcl::paradox;
using pxtest::Int;
using pxtest::Text;

namespace {

#ifdef ZORVA_PXINTEROP
const char* Helper() { return ZORVA_PXINTEROP; }
#else
const char* Helper() { return nullptr; }
#endif

#define REQUIRE_PXLIB()                                                                           \
    if (!Helper()) GTEST_SKIP() << "pxlib is not installed (pkg-config pxlib): no independent reader"

// Runs the helper and returns its output lines; the exit status must be 0.
std::vector<std::string> RunHelper(const std::string& args) {
    std::string command = std::string(Helper()) + " " + args + " 2>/dev/null";
    std::vector<std::string> lines;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return lines;
    std::string current;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) current.append(buf.data(), n);
    int status = ::pclose(p);
    EXPECT_EQ(status, 0) << command;
    std::istringstream in(current);
    // The library prints its warnings among the output.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("PXLib:", 0) != 0) lines.push_back(line);
    return lines;
}

// pxlib 0.6.8 overruns a buffer on blob files whose size is a whole number of 4 KB blocks,
// as every complete blob file is: it reads a copy one byte longer.
std::string BlobFileForPxlib(const std::string& mb) {
    const std::string copy = mb + ".pxlib";
    std::filesystem::copy_file(mb, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(copy, std::filesystem::file_size(copy) + 1);
    return copy;
}

} // namespace

TEST(ParadoxPxlib, AnIndependentReaderSeesEveryValueTheEngineWrote) {
    REQUIRE_PXLIB();
    pxtest::TempDir dir;
    const std::string path = dir.File("ours.db");
    TPxTable::Create(path, {{"Id", 'I'},   {"Name", 'A', 12}, {"Amount", 'N'}, {"Price", '$'}, {"Born", 'D'},
                            {"Small", 'S'}, {"Flag", 'L'},    {"Notes", 'M', 10}, {"At", 'T'}, {"Stamp", '@'},
                            {"Serial", '+'}, {"Exact", '#', 2}, {"Raw", 'Y', 4}},
                     1);
    {
        TPxTable t;
        t.Open(path);
        // 1970-01-02 is TDateTime 25570, Paradox day 719164.
        pxtest::Insert(t, {2, std::string("Müller"), 2.5, 10.25, 25570, -7, true, std::string(3000, 'q'), 3600000,
                           25570.5, {}, std::string("-12.34"), std::string("ab\x01\x02", 4)});
        pxtest::Insert(t, {1, std::string("Adams"), -1e10, 0.0, -693593, 32767, false, std::string("short"), 0,
                           {}, {}, std::string("0.50"), {}});
    }
    auto lines = RunHelper("read " + path + " " + BlobFileForPxlib(PxFindCompanion(path, "MB")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "records=2 fields=13 version=70 type=0 keys=1 codepage=1252");
    // Type letters as the helper prints them: code + '@' (A = alpha, ...), size, decimals.
    EXPECT_EQ(lines[1], "D4/0|A12/0|F8/0|E8/0|B4/0|C2/0|I1/0|L20/0|T4/0|U8/0|V4/0|W17/2|X4/0");
    // Text comes back in the table's code page (1252): ü is one byte, 0xFC.
    // The library reports a blank timestamp (eight zero bytes) as 0.
    EXPECT_EQ(lines[2],
              "Id=1|Name=Adams|Amount=-10000000000|Price=0|Born=1|Small=32767|Flag=0|Notes=short|At=0|Stamp=0|"
              "Serial=2|Exact=0.50|Raw=NULL");
    EXPECT_EQ(lines[3], "Id=2|Name=M\xFCller|Amount=2.5|Price=10.25|Born=719164|Small=-7|Flag=1|Notes=" +
                            std::string(3000, 'q') + "|At=3600000|Stamp=62135812800000|Serial=1|Exact=-12.34|Raw=ab\x01\x02");
}

TEST(ParadoxPxlib, TheEngineReadsAndChangesATableAnIndependentWriterMade) {
    REQUIRE_PXLIB();
    pxtest::TempDir dir;
    const std::string path = dir.File("theirs.db");
    const std::string mb = dir.File("theirs.mb");
    RunHelper("write " + path + " " + mb);
    {
        TPxTable t;
        t.Open(path, pxtest::ReadOnly());
        ASSERT_EQ(t.RecordCount(), 3);
        ASSERT_EQ(t.Fields().size(), 10u);
        EXPECT_EQ(t.KeyFieldCount(), 1);
        TPxRecord r = t.Read(0, 0);
        EXPECT_EQ(Int(t.Get(r, 0)), 1);
        EXPECT_EQ(Text(t.Get(r, 1)), "Smith");
        EXPECT_EQ(std::get<double>(t.Get(r, 2)), 2.5);
        EXPECT_EQ(std::get<double>(t.Get(r, 3)), 10.25);
        EXPECT_EQ(Int(t.Get(r, 4)), 25570); // 1970-01-02
        EXPECT_EQ(Int(t.Get(r, 5)), 7);
        EXPECT_EQ(std::get<bool>(t.Get(r, 6)), true);
        EXPECT_EQ(Text(t.Get(r, 7)), "short note");
        EXPECT_EQ(Int(t.Get(r, 8)), 3600000);
        EXPECT_DOUBLE_EQ(std::get<double>(t.Get(r, 9)), 25570 + 1.0 / 24);
        r = t.Read(0, 1);
        EXPECT_EQ(Text(t.Get(r, 1)), "Goldsmith");
        EXPECT_EQ(std::get<double>(t.Get(r, 2)), -1e10);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(t.Get(r, 7)));
        r = t.Read(0, 2);
        EXPECT_EQ(Int(t.Get(r, 5)), 32000);
        EXPECT_EQ(Text(t.Get(r, 7)), std::string(3000, 'q'));
        EXPECT_EQ(t.Find(0, {7}, true), 2);
    }
    {
        TPxTable t;
        t.Open(path);
        pxtest::Insert(t, {4, std::string("Brown"), 1.0, 2.0, 0, 1, false, std::string(2500, 'b'), 1, 1.5});
        TPxRecord r = t.Read(0, 0);
        t.Set(r, 1, std::string("Smythe"));
        t.Update(r);
    }
    auto lines = RunHelper("read " + path + " " + BlobFileForPxlib(mb));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].substr(0, 18), "records=4 fields=1");
    EXPECT_EQ(lines[2].substr(0, 19), "Id=1|Name=Smythe|Am");
    EXPECT_EQ(lines[4], "Id=4|Name=Brown|Amount=1|Price=2|Born=693594|Small=1|Flag=0|Notes=" + std::string(2500, 'b') +
                            "|At=1|Stamp=59926651200000");
    EXPECT_EQ(lines[5].substr(0, 15), "Id=7|Name=Adams");
}
