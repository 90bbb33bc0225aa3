// Key order, the primary tree and secondary indexes of Paradox tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include <sys/stat.h>

#include "db/engine/paradox/pxfamily.h"
#include "db/engine/paradox/pxindexfile.h"
#include "paradox_fixtures.h"

using namespace vcl::paradox;
using pxtest::Int;
using pxtest::Text;

namespace {

// Long keys and records make few entries fit a block, so that a thousand records need a
// tree of three levels.
std::string KeyText(int n) {
    // The zero padding to seven digits makes text order equal number order, so K0000005 sorts
    // before K0000010. With the 200 dots a key is 208 characters long, which still fits the 255
    // character key field.
    char buf[32];
    std::snprintf(buf, sizeof buf, "K%07d", n);
    return std::string(buf) + std::string(200, '.');
}

// Walks the positions 0 to EntryCount - 1 of one index and collects a single field, so the result
// is the order that index gives the records. Index 0 is the primary key. Text turns a value that
// isn't a string into "<not text>", so the field passed here must be a text field.
std::vector<std::string> TableOrder(TPxTable& t, int index, int field) {
    std::vector<std::string> out;
    const std::int64_t n = t.EntryCount(index);
    for (std::int64_t i = 0; i < n; ++i) out.push_back(Text(t.Get(t.Read(index, i), field)));
    return out;
}

} // namespace

// The map `expected` is a model of the table: each insert, delete and key change is made in both,
// and the two are compared after a reopen. A step added to one side only makes the final
// comparison fail.
TEST(ParadoxIndex, RandomInsertsDeletesAndKeyChangesKeepKeyOrderAndAThreeLevelTree) {
    pxtest::TempDir dir;
    const std::string path = dir.File("big.db");
    TPxTable::Create(path, {{"Key", 'A', 255}, {"N", 'I'}, {"Pad1", 'A', 255}, {"Pad2", 'A', 255}, {"Pad3", 'A', 200}}, 1);
    std::mt19937 rng(7);
    std::map<std::string, int> expected;
    {
        TPxTable t;
        t.Open(path, pxtest::Exclusive());
        std::vector<int> numbers(1200);
        // The numbers 0 to 1199 go in shuffled, so blocks split all over the table and not just at
        // its end. The fixed seed repeats the same order on each run with a given standard
        // library.
        for (int i = 0; i < 1200; ++i) numbers[static_cast<std::size_t>(i)] = i;
        std::shuffle(numbers.begin(), numbers.end(), rng);
        for (int n : numbers) {
            pxtest::Insert(t, {KeyText(n), n});
            expected[KeyText(n)] = n;
        }
        // Delete every third key, then move some keys to new values.
        for (int n = 0; n < 1200; n += 3) {
            // A position is looked up again for each key because a delete shifts the records
            // behind it. The loop removes 0, 3, 6 up to 1197, which is 400 of the 1200 records.
            std::int64_t pos = t.Find(0, {KeyText(n)}, true);
            ASSERT_GE(pos, 0) << n;
            t.Delete(t.Read(0, pos));
            expected.erase(KeyText(n));
        }
        // Moves 1, 4, 7 up to 598 behind all the other keys, for example 1 to 10001. Those 200
        // records keep their N value, and the total stays at 800.
        for (int n = 1; n < 600; n += 3) {
            TPxRecord r = t.Read(0, t.Find(0, {KeyText(n)}, true));
            t.Set(r, 0, KeyText(n + 10000));
            t.Update(r);
            expected.erase(KeyText(n));
            expected[KeyText(n + 10000)] = n;
        }
        // Key 2 is neither a multiple of three nor one of the moved keys, so it is still in the
        // table and a second insert of it must be refused with the table's path in the message.
        auto raised = pxtest::Raised([&] { pxtest::Insert(t, {KeyText(2), 0}); });
        EXPECT_EQ(raised.Message, "Key violation. File: " + path);
        EXPECT_EQ(raised.Code, vcl::DBIERR_KEYVIOL);
    }
    // A std::map iterates in ascending key order, so `keys` is the primary order the table has to
    // show.
    std::vector<std::string> keys;
    for (const auto& [k, v] : expected) keys.push_back(k);

    TPxTable t;
    t.Open(path, pxtest::ReadOnly());
    EXPECT_EQ(TableOrder(t, 0, 0), keys);
    ASSERT_EQ(t.RecordCount(), static_cast<std::int64_t>(keys.size()));

    // The tree on disk describes every block of the table and has grown to three levels.
    TPxDataFile db;
    // The table file and its PX tree are opened directly, below TPxTable, so that the tree can be
    // compared with the blocks as they stand on disk.
    db.Open(path, false, false);
    TPxIndexFile px;
    px.Open(PxFindCompanion(path, "PX"), db, 1);
    EXPECT_TRUE(px.Matches(db));
    EXPECT_EQ(px.Header().IndexLevels, 3);

    // Seeks through the tree: exact hits, misses, and the nearest following key.
    for (int n : {2, 5, 1199, 10001, 10598}) {
        std::int64_t pos = t.Find(0, {KeyText(n)}, true);
        ASSERT_GE(pos, 0) << n;
        EXPECT_EQ(Text(t.Get(t.Read(0, pos), 0)), KeyText(n));
    }
    // 3 was deleted, so an exact search gives -1, while the inexact one gives the position of the
    // next larger key.
    EXPECT_EQ(t.Find(0, {KeyText(3)}, true), -1);
    std::int64_t near = t.Find(0, {KeyText(3)}, false);
    EXPECT_EQ(Text(t.Get(t.Read(0, near), 0)), KeyText(5)); // 4 moved to 10004
    // Z sorts behind every key that starts with K. With no following key, the inexact search
    // returns the record count, one past the last position.
    EXPECT_EQ(t.Find(0, {std::string("Z")}, false), t.RecordCount());
}

TEST(ParadoxIndex, SecondaryIndexesFollowEveryChangeAndFindTheirKeys) {
    pxtest::TempDir dir;
    const std::string path = dir.File("PEOPLE.DB");
    TPxTable::Create(path, {{"Id", 'I'}, {"Last", 'A', 20}, {"First", 'A', 20}, {"City", 'A', 20}, {"Age", 'S'}}, 1);
    {
        TPxTable t;
        t.Open(path, pxtest::Exclusive());
        // An index without a name goes by the name of its field, which is how IndexByName finds it
        // as "Age" further down.
        t.AddIndex({"", {"Age"}, false});
        t.AddIndex({"ByName", {"Last", "First"}, true});
        // The name alone decides: a second ByName is refused even though it covers another field.
        EXPECT_EQ(pxtest::Raised([&] { t.AddIndex({"ByName", {"City"}, false}); }).Message,
                  "Index ByName already exists. File: " + path);
    }
    // Upper-case companions, as the .DB's extension is.
    EXPECT_FALSE(PxFindCompanion(path, "X05").empty());
    EXPECT_EQ(PxFindCompanion(path, "X05"), dir.File("PEOPLE.X05"));
    EXPECT_EQ(PxFindCompanion(path, "YG0"), dir.File("PEOPLE.YG0"));
    {
        TPxTable t;
        t.Open(path); // shared: changes keep the indexes up to date without a rebuild
        struct Row { int id; const char* last; const char* first; int age; };
        for (Row r : std::initializer_list<Row>{{1, "smith", "Ann", 40}, {2, "Adams", "Bob", 25}, {3, "SMITH", "al", 33},
                                                {4, "Brown", "Cy", 25}, {5, "Smith", "Bea", 61}, {6, "Adamson", "Di", 19}})
            pxtest::Insert(t, {r.id, std::string(r.last), std::string(r.first), std::string("Town"), r.age});
        // Record 4 changes its Age from 25 to 70 and record 6 disappears, so the secondary indexes
        // must drop old entries as well as add new ones.
        TPxRecord r = t.Read(0, t.Find(0, {4}, true));
        t.Set(r, 4, 70);
        t.Update(r);
        t.Delete(t.Read(0, t.Find(0, {6}, true)));
    }
    TPxTable t;
    t.Open(path, pxtest::ReadOnly());
    // The count includes the primary index at position 0, which is why the two named indexes must
    // come out greater than 0.
    ASSERT_EQ(t.IndexCount(), 3);
    const int byAge = t.IndexByName("Age");
    // The lookup by name ignores case: "byname" finds ByName.
    const int byName = t.IndexByName("byname");
    ASSERT_GT(byAge, 0);
    ASSERT_GT(byName, 0);
    EXPECT_TRUE(t.Index(byName).CaseInsensitive);
    EXPECT_FALSE(t.Index(byAge).CaseInsensitive);

    std::vector<int> ages;
    // Goes through the Age index by position. The ages left are 40, 25, 33, 70 and 61, so a
    // leftover entry for 19 or for the second 25 would show here.
    for (std::int64_t i = 0; i < t.EntryCount(byAge); ++i) ages.push_back(Int(t.Get(t.Read(byAge, i), 4)));
    EXPECT_EQ(ages, (std::vector<int>{25, 33, 40, 61, 70}));
    // Case-insensitive on Last then First; equal names fall back to the primary key.
    EXPECT_EQ(TableOrder(t, byName, 2), (std::vector<std::string>{"Bob", "Cy", "al", "Ann", "Bea"}));

    std::int64_t pos = t.Find(byName, {std::string("SMITH"), std::string("bea")}, true);
    ASSERT_GE(pos, 0);
    EXPECT_EQ(Int(t.Get(t.Read(byName, pos), 0)), 5);
    // A key may give just the leading fields of an index. Three records match "smith", and the
    // search stops at the first of them in index order, the one named "al".
    pos = t.Find(byName, {std::string("smith")}, true);
    ASSERT_GE(pos, 0);
    EXPECT_EQ(Text(t.Get(t.Read(byName, pos), 2)), "al");
    EXPECT_EQ(t.Find(byName, {std::string("Adamson")}, true), -1);
    EXPECT_EQ(t.Find(byAge, {70}, true), 4);
    EXPECT_EQ(t.Find(byAge, {26}, true), -1);
    // No one is 26 years old. The next larger age is 33, at position 1 behind 25.
    EXPECT_EQ(t.Find(byAge, {26}, false), 1);

    // A partial key: every Last that starts with "ada", in index order.
    TPxKey prefix = t.MakeKey(byName, {std::string("ada")}, true);
    // Exact gives the first entry that matches the partial key and After the position behind the
    // last one. Only Adams is left, since Adamson was deleted, so the range runs from 0 to 1.
    pos = t.Seek(byName, prefix, TPxSeek::Exact);
    ASSERT_EQ(pos, 0);
    EXPECT_EQ(t.Seek(byName, prefix, TPxSeek::After), 1);
}

TEST(ParadoxIndex, InsertsInsideABlockAdjustTheTreesInPlaceInsteadOfReplacingThem) {
    pxtest::TempDir dir;
    const std::string path = dir.File("ORDERS.DB");
    TPxTable::Create(path, {{"Id", 'I'}, {"Name", 'A', 20}, {"Qty", 'I'}}, 1);
    // The inode number tells the two ways of writing apart: a file changed in place keeps its
    // number, while a new file put under the same name gets another. A file that can't be read by
    // stat gives 0.
    auto inode = [](const std::string& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    int replacedPx = 0, replacedY = 0;
    {
        TPxTable t;
        t.Open(path, pxtest::Exclusive());
        t.AddIndex({"ByName", {"Name"}, true});
    }
    {
        // Shared: others read the trees, so every change keeps them up to date.
        TPxTable t;
        t.Open(path);
        const std::string px = PxFindCompanion(path, "PX"), y = PxFindCompanion(path, "YG0");
        // In key order (appends), then into the middle of the existing blocks.
        std::vector<int> ids;
        // The first 600 ids are 10, 20 up to 6000. The next 200 are 35, 65 up to 6005; they end in
        // 5, so they fall between existing keys and never repeat one.
        for (int i = 1; i <= 600; ++i) ids.push_back(i * 10);
        for (int i = 1; i <= 200; ++i) ids.push_back(i * 30 + 5);
        for (int id : ids) {
            auto pxBefore = inode(px), yBefore = inode(y);
            char name[16];
            // Multiplying by 7 modulo 10007 scatters the names, so that rising ids don't simply
            // append to the ByName index. All ids are below the prime 10007, so no two records
            // share a name.
            std::snprintf(name, sizeof name, "n%05d", (id * 7) % 10007);
            pxtest::Insert(t, {id, std::string(name), 0});
            // The comparison counts as 0 or 1, so each sum is the number of inserts that swapped
            // the file for a new one.
            replacedPx += inode(px) != pxBefore;
            replacedY += inode(y) != yBefore;
        }
        // Only inserts that add a block replace a tree.
        EXPECT_GT(replacedPx, 0);
        EXPECT_LT(replacedPx, 100);
        EXPECT_LT(replacedY, 100);
        // Changes outside the keys leave both trees alone; deletes mostly adjust them.
        auto pxBefore = inode(px), yBefore = inode(y);
        // Changes only Qty, which neither index covers, in the 100 records 20, 40 up to 2000. The
        // value id / 20 is 1 for the first and 100 for the last, and is checked again after the
        // reopen.
        for (int id = 20; id <= 2000; id += 20) {
            TPxRecord r = t.Read(0, t.Find(0, {id}, true));
            t.Set(r, 2, id / 20);
            t.Update(r);
        }
        EXPECT_EQ(inode(px), pxBefore);
        EXPECT_EQ(inode(y), yBefore);
        int replacedByDeletes = 0;
        // Deletes 2010, 2030 up to 3990, again 100 records, which leaves 700 of the 800.
        for (int id = 2010; id <= 4000; id += 20) {
            pxBefore = inode(px);
            t.Delete(t.Read(0, t.Find(0, {id}, true)));
            replacedByDeletes += inode(px) != pxBefore;
        }
        EXPECT_LT(replacedByDeletes, 50);
    }

    TPxDataFile db;
    db.Open(path, false, false);
    TPxIndexFile pxTree;
    pxTree.Open(PxFindCompanion(path, "PX"), db, 1);
    EXPECT_TRUE(pxTree.Matches(db));
    TPxDataFile x;
    // A secondary index is itself a sorted table in XG0 with its own tree in YG0. The tree is
    // therefore checked against that file, with the key field count from its header, and not
    // against ORDERS.DB.
    x.Open(PxFindCompanion(path, "XG0"), false, true);
    TPxIndexFile yTree;
    yTree.Open(PxFindCompanion(path, "YG0"), x, x.Header().KeyFields);
    EXPECT_TRUE(yTree.Matches(x));

    TPxTable t;
    t.Open(path, pxtest::ReadOnly());
    EXPECT_EQ(t.RecordCount(), 700);
    for (int id : {10, 1000, 3005, 3020, 6000, 6005}) {
        std::int64_t pos = t.Find(0, {id}, true);
        ASSERT_GE(pos, 0) << id;
        EXPECT_EQ(Int(t.Get(t.Read(0, pos), 0)), id);
        // Only multiples of 20 up to 2000 were given a new Qty: 1000 must hold 50, while 10, 3005
        // and 3020 keep the 0 they were inserted with.
        EXPECT_EQ(Int(t.Get(t.Read(0, pos), 2)), id % 20 == 0 && id <= 2000 ? id / 20 : 0);
    }
    EXPECT_EQ(t.Find(0, {3010}, true), -1);
    const int byName = t.IndexByName("ByName");
    std::vector<std::string> names = TableOrder(t, byName, 1);
    EXPECT_EQ(names.size(), 700u);
    // The names have five padded digits behind the same small letter, so plain string order agrees
    // with the case-insensitive order of the index.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(ParadoxIndex, AnExclusiveOpenBuildsItsTreesOnceAtFlushAndClose) {
    pxtest::TempDir dir, crash;
    const std::string path = dir.File("ORDERS.DB");
    TPxTable::Create(path, {{"Id", 'I'}, {"Name", 'A', 20}}, 1);
    auto bytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Reads the table file anew on each call, so it shows what has reached the disk and not what
    // the open table holds in memory.
    auto flagSet = [&] { return bytes(path)[0x4F] != 0; };
    // Gives a distinct name for each id used here, since the ids stay below the prime 10007. Id 1,
    // for example, becomes "n7919".
    auto name = [](int id) { return "n" + std::to_string((id * 7919) % 10007); };
    {
        TPxTable t;
        t.Open(path, pxtest::Exclusive());
        t.AddIndex({"ByName", {"Name"}, true});
    }
    const std::string px = PxFindCompanion(path, "PX"), y = PxFindCompanion(path, "YG0");
    std::mt19937 rng(3);
    std::vector<int> ids(1500);
    // The ids are 1, 4, 7 up to 4498. After the shuffle their order is the order of insertion, so
    // the first n entries of `ids` are the records present after n inserts; `check` relies on
    // this.
    for (int i = 0; i < 1500; ++i) ids[static_cast<std::size_t>(i)] = i * 3 + 1;
    std::shuffle(ids.begin(), ids.end(), rng);
    {
        TPxTable t;
        t.Open(path, pxtest::Exclusive());
        // Taken after the open and before the first insert, so any write to the trees during the
        // inserts would show as a difference.
        const std::string pxBefore = bytes(px), yBefore = bytes(y);
        for (std::size_t i = 0; i < 1000; ++i) pxtest::Insert(t, {ids[i], name(ids[i])});
        // The trees wait; the flag says so, and searches go through the data blocks meanwhile.
        EXPECT_EQ(bytes(px), pxBefore);
        EXPECT_EQ(bytes(y), yBefore);
        EXPECT_TRUE(flagSet());
        for (std::size_t i = 0; i < 1000; i += 97) {
            EXPECT_EQ(Int(t.Get(t.Read(0, t.Find(0, {ids[i]}, true)), 0)), ids[i]);
            EXPECT_GE(t.Find(1, {name(ids[i])}, true), 0);
        }
        // A crash now: the files as they are.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            std::filesystem::copy_file(entry.path(), crash.File(entry.path().filename().string()));
        // The copy above has to come before this flush, or it would hold finished trees. The flush
        // clears the flag, and the 500 inserts after it set it again until the end of the block
        // closes the table.
        t.Flush();
        EXPECT_FALSE(flagSet());
        for (std::size_t i = 1000; i < 1500; ++i) pxtest::Insert(t, {ids[i], name(ids[i])});
        EXPECT_TRUE(flagSet());
    }
    EXPECT_FALSE(flagSet());
    // Compares both trees with the files they describe before it opens the table itself. That open
    // is read-only and serves to look up every seventh id and name through the indexes.
    auto check = [&](const std::string& table, std::size_t records) {
        TPxDataFile db;
        db.Open(table, false, false);
        TPxIndexFile pxTree;
        pxTree.Open(PxFindCompanion(table, "PX"), db, 1);
        EXPECT_TRUE(pxTree.Matches(db));
        TPxDataFile x;
        x.Open(PxFindCompanion(table, "XG0"), false, true);
        TPxIndexFile yTree;
        yTree.Open(PxFindCompanion(table, "YG0"), x, x.Header().KeyFields);
        EXPECT_TRUE(yTree.Matches(x));
        TPxTable t;
        t.Open(table, pxtest::ReadOnly());
        EXPECT_EQ(t.RecordCount(), static_cast<std::int64_t>(records));
        for (std::size_t i = 0; i < records; i += 7) {
            EXPECT_EQ(Int(t.Get(t.Read(0, t.Find(0, {ids[i]}, true)), 0)), ids[i]);
            EXPECT_GE(t.Find(1, {name(ids[i])}, true), 0);
        }
    };
    {
        SCOPED_TRACE("closed");
        check(path, 1500);
    }
    {
        // A writable open rebuilds what the crash left behind.
        SCOPED_TRACE("after the crash");
        const std::string copy = crash.File("ORDERS.DB");
        TPxTable t;
        t.Open(copy);
        // Closed before the check, so that `check` reads finished files. The copy was made after
        // 1000 inserts, hence the smaller count.
        t.Close();
        check(copy, 1000);
    }
}

TEST(ParadoxIndex, AStaleOrMissingIndexIsRebuiltFromTheTableOnAWritableOpen) {
    pxtest::TempDir dir;
    const std::string path = dir.File("t.db");
    TPxTable::Create(path, {{"Id", 'I'}, {"Name", 'A', 10}}, 1);
    {
        TPxTable t;
        t.Open(path, pxtest::Exclusive());
        t.AddIndex({"", {"Name"}, false});
        // The names run backwards from z to a and start again after 26 records. Only Id 25 gets
        // "a", so the first entry of the rebuilt Name index is known.
        for (int i = 0; i < 50; ++i) pxtest::Insert(t, {i, std::string(1, static_cast<char>('z' - i % 26))});
    }
    std::filesystem::remove(PxFindCompanion(path, "PX"));
    std::filesystem::remove(PxFindCompanion(path, "Y02"));
    {
        TPxTable t;
        t.Open(path);
        // The ids run from 0 without gaps, so the key 42 is also position 42.
        EXPECT_EQ(t.Find(0, {42}, true), 42);
        EXPECT_EQ(Text(t.Get(t.Read(1, 0), 1)), "a");
    }
    EXPECT_FALSE(PxFindCompanion(path, "PX").empty());
    EXPECT_FALSE(PxFindCompanion(path, "Y02").empty());
}

TEST(ParadoxIndex, PackKeepsRecordsAndIndexesAndDropsEmptyBlocks) {
    pxtest::TempDir dir;
    const std::string path = dir.File("p.db");
    TPxTable::Create(path, {{"Id", 'I'}, {"Pad", 'A', 200}}, 1);
    TPxTable t;
    t.Open(path, pxtest::Exclusive());
    t.AddIndex({"", {"Pad"}, false});
    // Pad counts down while Id counts up, from p1000 for Id 0 to p601 for Id 399, so the two
    // indexes order the records in opposite directions.
    for (int i = 0; i < 400; ++i) pxtest::Insert(t, {i, std::string("p") + std::to_string(1000 - i)});
    for (int i = 0; i < 400; i += 2) t.Delete(t.Read(0, t.Find(0, {i}, true)));
    const auto before = std::filesystem::file_size(path);
    t.Pack();
    EXPECT_LT(std::filesystem::file_size(path), before);
    ASSERT_EQ(t.RecordCount(), 200);
    // Only odd ids are left after the deletes, so position 0 holds 1 and position 199 holds 399.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(Int(t.Get(t.Read(0, i), 0)), 2 * i + 1);
    EXPECT_EQ(Int(t.Get(t.Read(1, 0), 0)), 399);
    t.Close();
    // A second table object reads the packed files from disk. Only odd numbers remain in Pad, so
    // p601, p603, p605, p607 and p609 come before p611.
    TPxTable again;
    again.Open(path, pxtest::ReadOnly());
    EXPECT_EQ(again.Find(1, {std::string("p611")}, true), 5); // after p601 .. p609
}
