/*
 * Checks how filter expressions, filter options and the OnFilterRecord handler decide which People
 * records a dataset shows. A table of expressions drives one parameterized test that compares the
 * visible IDs and the record count; separate tests cover error messages, a handler combined with
 * an expression, and bookmarks. The expected IDs depend on the fixture's values, so changing a row
 * there can alter many cases here.
 */
#include <gtest/gtest.h>

#include "db/core/dberrors.h"
#include "fixtures.h"

using namespace vcl;
using dbtest::Ids;

namespace {
struct FilterCase {
    const char* Expression;
    TFilterOptions Options;
    // IDs in dataset order; the comparison is sensitive to order as well as content.
    std::vector<int> Expected;
};

class FilterExpressions : public ::testing::TestWithParam<FilterCase> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FilterCase; failures then show the expression instead of raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.Expression; }
} // namespace

TEST_P(FilterExpressions, SelectTheExpectedRecords) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    const FilterCase& c = GetParam();
    ds->SetFilterOptions(c.Options);
    ds->SetFilter(c.Expression);
    ds->SetFiltered(true);
    EXPECT_EQ(Ids(*ds), c.Expected) << c.Expression;
    EXPECT_EQ(ds->RecordCount(), static_cast<int>(c.Expected.size())) << c.Expression;
}

// With no options, text compares case-sensitively and a trailing * matches any ending: 'Sm*' finds
// Smith but not smithers.
const TFilterOptions none{};
// Ignoring case, 'Sm*' also finds smithers, record 5.
const TFilterOptions ci{foCaseInsensitive};
// Here * is an ordinary character, so 'Sm*' matches no name.
const TFilterOptions exact{foNoPartialCompare};

// Some cases pin down precedence and typing. If "not" covered the whole "and" expression, record 4
// with its price of 99.99 would be selected too. Quoted numbers compare as numbers: as text, "10"
// would not exceed "5" and record 1 would be lost. Record 6 has a null ACTIVE, so neither = TRUE
// nor <> TRUE selects it. Test names use the index because expressions contain characters that
// GoogleTest names may not have; inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Classic, FilterExpressions,
    ::testing::Values(
        FilterCase{"NAME = 'Smith'", none, {1}},
        FilterCase{"NAME = 'smith'", none, {}},
        FilterCase{"NAME = 'smith'", ci, {1}},
        FilterCase{"NAME = 'Sm*'", none, {1}},
        FilterCase{"NAME = 'Sm*'", ci, {1, 5}},
        FilterCase{"NAME = 'Sm*'", exact, {}},
        FilterCase{"NAME <> 'Sm*'", none, {2, 3, 4, 5, 6}},
        FilterCase{"NAME >= 'M'", none, {1, 4, 5}},
        FilterCase{"NAME >= 'M'", ci, {1, 4, 5}},
        FilterCase{"QTY > 5", none, {1, 3, 5}},
        FilterCase{"QTY > '5'", none, {1, 3, 5}},
        FilterCase{"(QTY > '10' or QTY > '5')", none, {1, 3, 5}},
        FilterCase{"NAME = 'Sm*' and QTY > 5", ci, {1, 5}},
        FilterCase{"not (QTY > 5) and PRICE < 50", none, {2, 6}},
        FilterCase{"((QTY >= 3) and ((PRICE > 1) or (NAME = 'Kim')))", none, {1, 2, 3, 5, 6}},
        FilterCase{"PRICE = 99.99", none, {4}},
        FilterCase{"ACTIVE = TRUE", none, {1, 3, 5}},
        FilterCase{"(ACTIVE <> TRUE)", none, {2, 4}},
        FilterCase{"ACTIVE = FALSE", none, {2, 4}},
        FilterCase{"ACTIVE = NULL", none, {6}},
        FilterCase{"ACTIVE <> NULL", none, {1, 2, 3, 4, 5}},
        FilterCase{"ACTIVE is null or QTY = 0", none, {4, 6}},
        FilterCase{"BORN < '1/1/1980'", none, {1, 5}},
        FilterCase{"(BORN = '2/29/2000')", none, {4}},
        FilterCase{"QTY < ID", none, {4, 6}},
        FilterCase{"NAME = 'O''Hara'", none, {}},
        FilterCase{"[NAME] = 'Kim' or \"NAME\" = 'Adams'", none, {3, 6}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return "case" + std::to_string(info.index); });

// Positions count from 1, and an unexpected end is reported one past the last character: "(QTY >
// 5" has 8 characters, so position 9.
TEST(FilterExpressionErrors, NameTheExpressionThePositionAndTheReason) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    struct Bad {
        const char* Expression;
        const char* Message;
    };
    const Bad cases[] = {
        {"NAME = ", "Filter expression 'NAME = ' is invalid at position 8: expected a field name or a value but found the end of the expression"},
        {"NAMES = 'x'", "Filter expression 'NAMES = 'x'' is invalid at position 1: field 'NAMES' not found"},
        {"QTY > 'abc'", "Filter expression 'QTY > 'abc'' is invalid at position 7: 'abc' is not a valid value for field 'QTY'"},
        {"(QTY > 5", "Filter expression '(QTY > 5' is invalid at position 9: expected ')' for the '(' at position 1 but found the end of the expression"},
        {"NAME = 'open", "Filter expression 'NAME = 'open' is invalid at position 8: the string is not terminated"},
        {"QTY > NULL", "Filter expression 'QTY > NULL' is invalid at position 7: NULL can only be compared with = or <>"},
        {"ACTIVE = 3", "Filter expression 'ACTIVE = 3' is invalid at position 10: field 'ACTIVE' is boolean; expected TRUE or FALSE"},
        {"QTY > 5 QTY", "Filter expression 'QTY > 5 QTY' is invalid at position 9: unexpected 'QTY'"},
    };
    // Filtering is on before the expressions are set, so a bad one is rejected by SetFilter
    // itself.
    ds->SetFiltered(true);
    for (const Bad& c : cases) {
        try {
            ds->SetFilter(c.Expression);
            ADD_FAILURE() << "accepted: " << c.Expression;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        // A rejected filter leaves the previous one in force.
        EXPECT_EQ(ds->Filter(), "");
        EXPECT_EQ(ds->RecordCount(), 6);
    }
}

TEST(FilterRecordEvent, CombinesWithTheExpressionAndCountsOnlyAcceptedRecords) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    ds->SetFilter("QTY >= 5");
    // A record must pass both tests. Record 5, with QTY 6, satisfies the expression but is turned
    // down here for its price.
    ds->SetOnFilterRecord([](TDataSet* d, bool& accept) { accept = d->FieldByName("PRICE")->AsFloat() < 5; });
    ds->SetFiltered(true);
    EXPECT_EQ(Ids(*ds), (std::vector<int>{1, 3, 6}));
    EXPECT_EQ(ds->RecordCount(), 3);
    // Locate searches the filtered view, so it finds Kim but not a record the filter hides.
    EXPECT_TRUE(ds->Locate("NAME", Variant("Kim"), {}));
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
    EXPECT_FALSE(ds->Locate("NAME", Variant("Goldsmith"), {})) << "Goldsmith is filtered out";
}

TEST(FilterRecordEvent, BookmarksSurviveSwitchingTheFilter) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    ASSERT_TRUE(ds->Locate("ID", Variant(5), {}));
    // The bookmark identifies the record, not its position: record 5 is third among the filtered
    // 1, 3 and 5, yet fifth once the filter is off, and the same mark reaches it both times.
    TBookmark mark = ds->GetBookmark();
    ds->SetFilter("QTY > 5");
    ds->SetFiltered(true);
    ds->GotoBookmark(mark);
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 5);
    ds->SetFiltered(false);
    ds->GotoBookmark(mark);
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "smithers");
    EXPECT_EQ(ds->RecNo(), 5);
}
