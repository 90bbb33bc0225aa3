// The Paradox driver through the engine interface that TTable stands on.

#include <gtest/gtest.h>

#include "db/engine/engine.h"
#include "db/engine/paradox/pxengine.h"
#include "paradox_fixtures.h"

using namespace vcl;

namespace {

// The tests address fields by position, 0 for Id up to 6 for Seq, so reordering this list breaks
// their slot numbers and the blob position in Fill.
std::vector<TEngineFieldDesc> Fields() {
    auto f = [](const char* name, TFieldType type, std::int32_t width = 0, std::int32_t decimals = 0) {
        TEngineFieldDesc d;
        d.Name = name;
        d.DataType = type;
        d.Width = width;
        d.Decimals = decimals;
        return d;
    };
    return {f("Id", ftInteger), f("Last", ftString, 15), f("City", ftString, 15), f("Price", ftBCD, 0, 2),
            f("Born", ftDate),  f("Notes", ftMemo, 10),  f("Seq", ftAutoInc)};
}

// The primary index has no name, which is why OpenIndex("") reaches it. ByName ignores case, and
// the seek tests depend on that.
std::vector<TEngineIndexDesc> Indexes() {
    TEngineIndexDesc primary;
    primary.Fields = "Id";
    primary.Primary = true;
    TEngineIndexDesc byCity;
    byCity.Name = "City";
    byCity.Fields = "City";
    TEngineIndexDesc byName;
    byName.Name = "ByName";
    byName.Fields = "Last;City";
    byName.CaseInsensitive = true;
    return {primary, byCity, byName};
}

// A record buffer laid out as the engine expects. LayoutEngineRecord fills Slots and returns the
// byte count, so the two belong together and a buffer fits only the field list it was built from.
// Text and Put also clear the null flag, because storing a value alone would not mark the field as
// set.
struct TBuffer {
    std::vector<TFieldSlot> Slots;
    std::vector<std::uint8_t> Bytes;
    explicit TBuffer(const std::vector<TEngineFieldDesc>& fields) {
        Bytes.assign(static_cast<std::size_t>(LayoutEngineRecord(fields, Slots)), 0);
    }
    const TFieldSlot& S(int i) const { return Slots[static_cast<std::size_t>(i)]; }
    void Text(int i, const std::string& v) { record::PutText(Bytes.data(), S(i), v); record::SetNull(Bytes.data(), S(i), false); }
    template <typename T>
    void Put(int i, T v) { record::Put<T>(Bytes.data(), S(i), v); record::SetNull(Bytes.data(), S(i), false); }
};

std::string Path(const pxtest::TempDir& dir) { return dir.File("engine.db"); }

// The rows go in out of key order (30, 10, 20, 40), so record numbers, which follow the key,
// differ from the Seq values, which follow insertion.
void Fill(const std::string& path) {
    auto t = NewEngineTable("PARADOX");
    t->Create(path, Fields(), Indexes(), {});
    t->Open(path, {});
    struct Row { int id; const char* last; const char* city; std::int64_t price; int born; const char* notes; };
    // Prices are in ten-thousandths: 12345 is 1.2345 and 999999 is 99.9999. The field keeps two
    // decimals, so reading back shows the rounding.
    const Row rows[] = {{30, "smith", "Oslo", 12345, 100, "first"},   {10, "Adams", "Bergen", -50, 200, nullptr},
                        {20, "SMITH", "Aarhus", 0, 300, "third note that is long"}, {40, "Brown", "Oslo", 999999, 400, ""}};
    for (const Row& r : rows) {
        TBuffer b(t->Fields());
        b.Put<std::int32_t>(0, r.id);
        b.Text(1, r.last);
        b.Text(2, r.city);
        b.Put<std::int64_t>(3, r.price);
        b.Put<std::int32_t>(4, r.born);
        // A missing note and an empty one both arrive as an empty string. Record 1, whose note is
        // nullptr, is later expected to read as null.
        std::string notes = r.notes ? r.notes : "";
        // One entry per field, null for those that are not blobs. Notes is field 5, and the string
        // it points to must live until AppendRecord returns.
        std::vector<const std::string*> blobs(7, nullptr);
        blobs[5] = &notes;
        t->AppendRecord(b.Bytes.data(), b.Slots, blobs);
    }
}

} // namespace

// The spellings differ in case from those used elsewhere in the tests, so the lookup must ignore
// case for names and extensions alike.
TEST(ParadoxEngine, TheDriverIsRegisteredByNameAndExtension) {
    EXPECT_NE(dynamic_cast<paradox::TParadoxTable*>(NewEngineTable("paradox").get()), nullptr);
    EXPECT_NE(dynamic_cast<paradox::TParadoxTable*>(NewEngineTable(".DB").get()), nullptr);
}

TEST(ParadoxEngine, RecordsTravelInRecordBuffersAndComeBackInKeyOrder) {
    pxtest::TempDir dir;
    Fill(Path(dir));
    auto t = NewEngineTable(".db");
    t->Open(Path(dir), {dbiREADONLY, dbiOPENSHARED, {}});
    ASSERT_EQ(t->PhysicalRecordCount(), 4);
    EXPECT_EQ(t->TableLevel(), 7);
    EXPECT_EQ(t->Fields()[3].NativeType, '#');
    EXPECT_TRUE(t->Fields()[6].ReadOnly);
    auto indexes = t->Indexes();
    ASSERT_EQ(indexes.size(), 3u);
    EXPECT_TRUE(indexes[0].Primary);
    EXPECT_EQ(indexes[2].Fields, "Last;City");

    TBuffer b(t->Fields());
    std::vector<int> ids, seqs;
    for (int rec = 1; rec <= 4; ++rec) {
        EXPECT_FALSE(t->ReadRecord(rec, b.Bytes.data(), b.Slots));
        ids.push_back(record::Get<std::int32_t>(b.Bytes.data(), b.S(0)));
        seqs.push_back(record::Get<std::int32_t>(b.Bytes.data(), b.S(6)));
    }
    EXPECT_EQ(ids, (std::vector<int>{10, 20, 30, 40}));
    // Inserting 30, 10, 20, 40 gave them Seq 1, 2, 3, 4. Read in key order 10, 20, 30, 40, that
    // makes 2, 3, 1, 4.
    EXPECT_EQ(seqs, (std::vector<int>{2, 3, 1, 4}));
    t->ReadRecord(2, b.Bytes.data(), b.Slots);
    EXPECT_STREQ(record::Text(b.Bytes.data(), b.S(1)), "SMITH");
    EXPECT_EQ(record::Get<std::int64_t>(b.Bytes.data(), b.S(3)), 0);
    // At 23 characters this note is longer than the 10-byte leader, so it can't come from the
    // record alone.
    EXPECT_EQ(t->ReadBlob(2, 5), "third note that is long");
    t->ReadRecord(1, b.Bytes.data(), b.Slots);
    EXPECT_EQ(record::Get<std::int64_t>(b.Bytes.data(), b.S(3)), -100); // -0.005 rounds away from zero
    EXPECT_TRUE(record::IsNull(b.Bytes.data(), b.S(5)));
    t->ReadRecord(4, b.Bytes.data(), b.Slots);
    EXPECT_EQ(record::Get<std::int64_t>(b.Bytes.data(), b.S(3)), 1000000); // 99.9999 rounds to 100.00
    auto raised = pxtest::Raised([&] { t->ReadRecord(5, b.Bytes.data(), b.Slots); });
    EXPECT_EQ(raised.Code, DBIERR_RECNOTFOUND);
    EXPECT_EQ(raised.Message, "Record 5 does not exist. File: " + Path(dir));
}

TEST(ParadoxEngine, IndexCursorsWalkAndSeekInTheirOrder) {
    pxtest::TempDir dir;
    Fill(Path(dir));
    auto t = NewEngineTable("PARADOX");
    t->Open(Path(dir), {});
    auto byName = t->OpenIndex("byname");
    // Index names match without regard to case. A new cursor stands before the first key, so the
    // first Next lands on it.
    std::vector<int> order;
    while (byName->Next()) order.push_back(byName->RecNo());
    EXPECT_EQ(order, (std::vector<int>{1, 4, 2, 3})); // Adams, Brown, SMITH Aarhus, smith Oslo

    TBuffer key(t->Fields());
    key.Text(1, "SMI");
    struct Case { TEngineSeekMode Mode; bool Partial; bool Found; int RecNo; };
    // The key holds only "SMI" in its first field. The partial seek stops at the first name
    // starting with it, SMITH in record 2. Exact finds no such full name. Nearest takes the first
    // key not below it, again record 2. After, with a partial key, skips every name with that
    // prefix, and none follows. A failed seek leaves RecNo at 0.
    for (Case c : {Case{skPartial, true, true, 2}, Case{skExact, false, false, 0}, Case{skNearest, false, true, 2},
                   Case{skAfter, true, false, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        EXPECT_EQ(byName->Seek(byName->MakeKey(key.Bytes.data(), key.Slots, 1, c.Partial), c.Mode), c.Found);
        EXPECT_EQ(byName->RecNo(), c.RecNo);
    }
    key.Text(1, "smith");
    key.Text(2, "OSLO");
    // With both fields given, "smith" and "OSLO" match the stored "smith" and "Oslo" only because
    // the index ignores case. The key built from the buffer also has to compare equal to the
    // cursor's own.
    ASSERT_TRUE(byName->Seek(byName->MakeKey(key.Bytes.data(), key.Slots), skExact));
    EXPECT_EQ(byName->RecNo(), 3);
    EXPECT_EQ(byName->CompareKeys(byName->Key(), byName->MakeKey(key.Bytes.data(), key.Slots)), 0);

    auto primary = t->OpenIndex("");
    key.Put<std::int32_t>(0, 25);
    // There is no Id 25, so nearest moves on to 30, which is record 3 in key order.
    ASSERT_TRUE(primary->Seek(primary->MakeKey(key.Bytes.data(), key.Slots), skNearest));
    EXPECT_EQ(primary->RecNo(), 3);
    EXPECT_TRUE(primary->GotoRecord(1));
    // Stepping back from the first record fails and leaves the cursor on no record, shown by RecNo
    // 0.
    EXPECT_FALSE(primary->Prior());
    EXPECT_EQ(primary->RecNo(), 0);
    auto city = t->OpenIndex("City");
    // Equal cities follow the primary key: Oslo 30 (record 3), then Oslo 40 (record 4).
    EXPECT_TRUE(city->GotoRecord(3));
    EXPECT_TRUE(city->Next());
    EXPECT_EQ(city->RecNo(), 4);
    EXPECT_FALSE(city->Next());
    EXPECT_EQ(pxtest::Raised([&] { t->OpenIndex("Nope"); }).Code, DBIERR_NOSUCHINDEX);
}

// Two opens in one process act as two users: locks belong to the table object, not to the process.
TEST(ParadoxEngine, UpdatesMoveRecordsAndLocksHoldAgainstOtherOpens) {
    pxtest::TempDir dir;
    Fill(Path(dir));
    auto a = NewEngineTable("PARADOX");
    auto b = NewEngineTable("PARADOX");
    a->Open(Path(dir), {});
    b->Open(Path(dir), {});
    a->LockRecord(1);
    EXPECT_TRUE(a->IsRecordLocked(1));
    // The answer covers only locks this object holds, so b says false although a has the record
    // locked. That b can't have it shows only when b tries to lock or update.
    EXPECT_FALSE(b->IsRecordLocked(1));
    TBuffer buf(b->Fields());
    b->ReadRecord(1, buf.Bytes.data(), buf.Slots);
    EXPECT_EQ(pxtest::Raised([&] { b->LockRecord(1); }).Code, DBIERR_RECLOCKED);
    auto raised = pxtest::Raised([&] { b->UpdateRecord(1, buf.Bytes.data(), buf.Slots); });
    EXPECT_EQ(raised.Code, DBIERR_RECLOCKED);
    EXPECT_EQ(raised.Message, "Record locked by another user. File: " + Path(dir));
    // The lock follows the record when its key changes.
    buf.Put<std::int32_t>(0, 50);
    // Changing Id 10 to 50 moves the record behind 40, from number 1 to number 4. The unlock below
    // therefore has to use the new number.
    a->UpdateRecord(1, buf.Bytes.data(), buf.Slots);
    EXPECT_TRUE(a->IsRecordLocked(4));
    a->UnlockRecord(4);
    b->DeleteRecord(4);
    // a sees the deletion made through b without being reopened.
    EXPECT_EQ(a->PhysicalRecordCount(), 3);
    EXPECT_EQ(pxtest::Raised([&] { a->UndeleteRecord(1); }).Code, DBIERR_NOTSUPPORTED);
    EXPECT_EQ(pxtest::Raised([&] { a->Pack(); }).Code, DBIERR_NEEDEXCLACCESS);
    // Pack needs exclusive access, so both shared opens have to end before a can open the table
    // exclusively.
    b->Close();
    a->Close();
    a->Open(Path(dir), {dbiREADWRITE, dbiOPENEXCL, {}});
    int calls = 0;
    // Returning cbrABORT makes Pack return false instead of raising. The count checked at the end
    // shows the callback was not called again after that.
    EXPECT_FALSE(a->Pack([&](const CBPROGRESSDesc&) { ++calls; return cbrABORT; }));
    EXPECT_TRUE(a->Pack());
    a->Empty();
    EXPECT_EQ(a->PhysicalRecordCount(), 0);
    EXPECT_EQ(calls, 1);
}

TEST(ParadoxEngine, CreateRefusesWhatAParadoxTableCannotHold) {
    pxtest::TempDir dir;
    auto t = NewEngineTable("PARADOX");
    t->Create(Path(dir), Fields(), Indexes(), {});
    EXPECT_EQ(pxtest::Raised([&] { t->Create(Path(dir), Fields(), {}, {}); }).Message,
              "Table already exists. File: " + Path(dir));
    // Overwrite gets the later calls past the "already exists" error, so each one fails for its
    // own reason. The password is added last because the same options object is reused.
    TEngineCreateOptions overwrite;
    overwrite.Overwrite = true;
    auto fields = Fields();
    fields[1].DataType = ftLargeint;
    EXPECT_EQ(pxtest::Raised([&] { t->Create(Path(dir), fields, {}, overwrite); }).Code, DBIERR_INVALIDFLDTYPE);
    auto indexes = Indexes();
    // Last is the second field, while the key has to start at the first.
    indexes[0].Fields = "Last";
    EXPECT_EQ(pxtest::Raised([&] { t->Create(Path(dir), Fields(), indexes, overwrite); }).Message,
              "The primary key of a Paradox table must be its first fields. File: " + Path(dir));
    overwrite.Password = "secret";
    EXPECT_EQ(pxtest::Raised([&] { t->Create(Path(dir), Fields(), {}, overwrite); }).Code, DBIERR_NOTSUPPORTED);
}
