// Blob fields: values in the leader, in small-blob blocks and in blocks of their own.

#include <gtest/gtest.h>

#include "db/engine/paradox/pxfamily.h"
#include "paradox_fixtures.h"

using namespace vcl::paradox;
using pxtest::Text;

namespace {

std::string Pattern(std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed) * 7) & 0xFF);
    return s;
}

} // namespace

TEST(ParadoxBlob, EverySizeClassRoundTripsAndChangedBlobsFreeTheirSpace) {
    pxtest::TempDir dir;
    const std::string path = dir.File("b.db");
    TPxTable::Create(path, {{"Id", 'I'}, {"Memo", 'M', 20}, {"Bin", 'B', 0}, {"Pic", 'G', 5}}, 1);
    // Sizes around the leader (20), the 16-byte chunks, the 2 KB limit of small blobs, and
    // several 4 KB units.
    const std::vector<std::size_t> sizes = {1, 20, 21, 33, 2047, 2048, 4087, 4088, 20000};
    {
        TPxTable t;
        t.Open(path);
        for (std::size_t i = 0; i < sizes.size(); ++i)
            pxtest::Insert(t, {static_cast<int>(i), std::string(sizes[i], 'm'), Pattern(sizes[i], 1),
                               Pattern(sizes[i], 2)});
    }
    {
        TPxTable t;
        t.Open(path, pxtest::ReadOnly());
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            SCOPED_TRACE(sizes[i]);
            TPxRecord r = t.Read(0, static_cast<std::int64_t>(i));
            EXPECT_EQ(Text(t.Get(r, 1)), std::string(sizes[i], 'm'));
            EXPECT_EQ(Text(t.Get(r, 2)), Pattern(sizes[i], 1));
            EXPECT_EQ(Text(t.Get(r, 3)), Pattern(sizes[i], 2));
        }
    }
    const std::string mb = PxFindCompanion(path, "MB");
    // Rewriting the blobs again and again reuses the space the old values leave.
    TPxTable t;
    t.Open(path);
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            TPxRecord r = t.Read(0, static_cast<std::int64_t>(i));
            t.Set(r, 1, std::string(sizes[i], static_cast<char>('a' + round)));
            t.Set(r, 2, Pattern(sizes[i], 10 + round));
            t.Update(r);
        }
    }
    const auto grown = std::filesystem::file_size(mb);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        TPxRecord r = t.Read(0, static_cast<std::int64_t>(i));
        t.Set(r, 1, std::string(sizes[i], 'z'));
        t.Set(r, 2, Pattern(sizes[i], 99));
        t.Update(r);
    }
    EXPECT_EQ(std::filesystem::file_size(mb), grown);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        TPxRecord r = t.Read(0, static_cast<std::int64_t>(i));
        EXPECT_EQ(Text(t.Get(r, 1)), std::string(sizes[i], 'z'));
        EXPECT_EQ(Text(t.Get(r, 2)), Pattern(sizes[i], 99));
        EXPECT_EQ(Text(t.Get(r, 3)), Pattern(sizes[i], 2)); // not set again: kept
    }
    // Blanking a blob and deleting records leave no value behind.
    TPxRecord r = t.Read(0, 0);
    t.Set(r, 1, TPxValue{});
    t.Update(r);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.Get(t.Read(0, 0), 1)));
    while (t.RecordCount() > 0) t.Delete(t.Read(0, 0));
    pxtest::Insert(t, {1, std::string(5000, 'n'), {}, {}});
    EXPECT_EQ(std::filesystem::file_size(mb), grown);
}

TEST(ParadoxBlob, MemoTextIsStoredInTheTableCodePage) {
    pxtest::TempDir dir;
    const std::string path = dir.File("cp.db");
    TPxTable::Create(path, {{"Id", 'I'}, {"Memo", 'M', 1}, {"Name", 'A', 3}}, 1, 850);
    TPxTable t;
    t.Open(path);
    EXPECT_EQ(t.CodePage(), 850);
    pxtest::Insert(t, {1, std::string("Grüße, ½ € ☃"), std::string("äöüß")});
    TPxRecord r = t.Read(0, 0);
    // Code page 850 has no euro sign or snowman; the alpha field keeps three characters.
    EXPECT_EQ(Text(t.Get(r, 1)), "Grüße, ½ ? ?");
    EXPECT_EQ(Text(t.Get(r, 2)), "äöü");
    EXPECT_EQ(static_cast<unsigned char>(r.Data[4 + 11]), 0x84); // ä in code page 850
}
