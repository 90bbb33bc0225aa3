// Paradox tables written and read back through the engine's own reader.

#include <gtest/gtest.h>

#include <cmath>

#include "db/engine/paradox/pxerror.h"
#include "paradox_fixtures.h"

using namespace vcl::paradox;
using pxtest::Int;
using pxtest::Text;

namespace {

// ID, NAME, PRICE, COST, BORN, QTY, CODE, ACTIVE, NOTES, START, STAMP, SERIAL
std::vector<TPxFieldDef> PeopleFields() {
    // The order matters: Fill and the tests address the fields by position. Serial, at position
    // 11, is left unset by Fill so that the engine numbers it.
    return {{"ID", 'I'},      {"Name", 'A', 30}, {"Price", 'N'},  {"Cost", '$'},   {"Born", 'D'},  {"Qty", 'S'},
            {"Code", 'A', 5}, {"Active", 'L'},   {"Notes", 'M', 12}, {"Start", 'T'}, {"Stamp", '@'}, {"Serial", '+'}};
}

struct TPerson {
    std::int32_t Id;
    std::string Name;
    double Price;
    double Cost;
    std::int32_t Born; // TDateTime days
    std::int32_t Qty;
    std::string Code;
    bool Active;
    std::string Notes;
    std::int32_t Start; // ms
    double Stamp;       // TDateTime
};

std::vector<TPerson> People() {
    // A letter is put in at every seventh place, so that pieces of the note stored in the wrong
    // order or place would show in the comparison.
    std::string longNote(5000, 'x');
    for (std::size_t i = 0; i < longNote.size(); i += 7) longNote[i] = static_cast<char>('a' + i % 26);
    // The records are deliberately out of Id order and hold values at the edges: 86399999 is the
    // last millisecond of a day, "12345" fills the five characters of Code, and "Twelve bytes" is
    // exactly as long as the size given for Notes.
    return {
        {30, "Zoë Müller", 12.5, 1999.99, 25569, -5, "Z1", true, "short", 0, 25569.5},
        {10, "Adams", -0.001, 0, -36522, 32767, "A", false, "Twelve bytes", 86399999, -36522.25},
        {20, "Brown", 1e300, -42.42, 2958465, -32767, "", true, longNote, 3600000, 45000.999},
        {5, "Ann", 0, 0.01, -693593, 0, "12345", false, std::string(300, 'm'), 1, 2958465.5},
    };
}

void Fill(TPxTable& t, const std::vector<TPerson>& people) {
    for (const TPerson& p : people) {
        TPxRecord r = t.NewRecord();
        t.Set(r, 0, p.Id);
        t.Set(r, 1, p.Name);
        t.Set(r, 2, p.Price);
        t.Set(r, 3, p.Cost);
        t.Set(r, 4, p.Born);
        t.Set(r, 5, p.Qty);
        // An empty Code is stored as a blank field, and the test expects a blank back and not an
        // empty string.
        t.Set(r, 6, p.Code.empty() ? TPxValue{} : TPxValue{p.Code});
        t.Set(r, 7, p.Active);
        t.Set(r, 8, p.Notes);
        t.Set(r, 9, p.Start);
        t.Set(r, 10, p.Stamp);
        t.Insert(r);
    }
}

} // namespace

TEST(ParadoxTable, EveryFieldTypeSurvivesAReopenAndRecordsComeBackInKeyOrder) {
    pxtest::TempDir dir;
    const std::string path = dir.File("people.db");
    TPxTable::Create(path, PeopleFields(), 1);
    auto people = People();
    {
        TPxTable t;
        t.Open(path);
        Fill(t, people);
    }
    // Brings the expected people into key order, 5, 10, 20, 30, so that index i matches position i
    // in the table.
    std::sort(people.begin(), people.end(), [](const TPerson& a, const TPerson& b) { return a.Id < b.Id; });
    TPxTable t;
    t.Open(path, pxtest::ReadOnly());
    ASSERT_EQ(t.RecordCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const TPerson& p = people[static_cast<std::size_t>(i)];
        SCOPED_TRACE(p.Name);
        TPxRecord r = t.Read(0, i);
        EXPECT_EQ(Int(t.Get(r, 0)), p.Id);
        EXPECT_EQ(Text(t.Get(r, 1)), p.Name);
        EXPECT_EQ(std::get<double>(t.Get(r, 2)), p.Price);
        EXPECT_EQ(std::get<double>(t.Get(r, 3)), p.Cost);
        EXPECT_EQ(Int(t.Get(r, 4)), p.Born);
        EXPECT_EQ(Int(t.Get(r, 5)), p.Qty);
        if (p.Code.empty())
            EXPECT_TRUE(std::holds_alternative<std::monostate>(t.Get(r, 6)));
        else
            EXPECT_EQ(Text(t.Get(r, 6)), p.Code);
        EXPECT_EQ(std::get<bool>(t.Get(r, 7)), p.Active);
        EXPECT_EQ(Text(t.Get(r, 8)), p.Notes);
        EXPECT_EQ(Int(t.Get(r, 9)), p.Start);
        // The other numbers must come back exactly, while a timestamp may differ by 1e-8 days, a
        // little under a millisecond.
        EXPECT_NEAR(std::get<double>(t.Get(r, 10)), p.Stamp, 1e-8);
    }
    // The autoincrement numbers follow the order of insertion, not of the key.
    std::vector<int> serials;
    for (int i = 0; i < 4; ++i) serials.push_back(Int(t.Get(t.Read(0, i), 11)));
    // In key order the ids 5, 10, 20 and 30 were inserted fourth, second, third and first.
    EXPECT_EQ(serials, (std::vector<int>{4, 2, 3, 1}));
    EXPECT_EQ(t.AutoIncValue(), 4u);
}
