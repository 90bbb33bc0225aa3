// Filters on tables: the classic dialect through the dataset, the xBase dialect through
// TXBaseFilterTable, and OnFilterRecord with both.

#include "db/tables/xbfiltertable.h"
#include "ttable_fixtures.h"

using namespace vcl;
using tabletest::Column;
using tabletest::Raised;

namespace {

using Names = std::vector<std::string>;

// Members are built before SetUp runs, so the session already points at the scratch folder when
// CreatePeople writes the table there.
class TableFilters : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { tabletest::CreatePeople(GetParam()); }
    tabletest::TScratch Scratch;
};

} // namespace

TEST_P(TableFilters, TheClassicDialectFiltersATable) {
    auto t = tabletest::Table(GetParam());
    // The name order makes the expected lists the same for both drivers, whatever order they store
    // records in.
    t->SetIndexName("ByName");
    t->Open();
    struct Case {
        const char* filter;
        Names names;
    };
    // In the second case Brown and Miller match by city and Clark by his QTY of 9. In the third,
    // Adler's QTY of 2 would pass, but his city is Zurich.
    const Case cases[] = {
        {"NAME = 'Ad*'", {"Adams", "Adler"}},
        {"CITY = 'Bern' or QTY > 8", {"Brown", "Clark", "Miller"}},
        {"not (CITY = 'Zurich') and QTY < 5", {"Brown", "Miller"}},
    };
    // Filtering is already on inside the loop, so each SetFilter has to take effect on the open
    // table at once.
    t->SetFiltered(true);
    for (const Case& c : cases) {
        t->SetFilter(c.filter);
        EXPECT_EQ(Column(*t, "NAME"), c.names) << c.filter;
        EXPECT_EQ(t->RecordCount(), static_cast<Integer>(c.names.size())) << c.filter;
    }
    t->SetFilterOptions({foCaseInsensitive});
    t->SetFilter("CITY = 'zurich'");
    EXPECT_EQ(Column(*t, "NAME"), (Names{"Adams", "Adler"}));
    // A record must pass both the filter text and the callback: the text leaves Adams with 7 and
    // Adler with 2, and only 7 is above 5.
    t->SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->FieldByName("QTY")->AsInteger() > 5; });
    EXPECT_EQ(Column(*t, "NAME"), (Names{"Adams"}));
    // The xBase syntax is an error in this dialect, and the failed assignment leaves the earlier
    // filter in place.
    auto raised = Raised([&] { t->SetFilter("TRIM(NAME) == 'Adams'"); });
    EXPECT_EQ(raised.ClassName, "EDatabaseError");
    EXPECT_NE(raised.Message.find("TRIM(NAME) == 'Adams'"), std::string::npos) << raised.Message;
    EXPECT_EQ(t->Filter(), "CITY = 'zurich'");
}

TEST_P(TableFilters, AnXBaseFilterTableReadsTheXBaseDialect) {
    TXBaseFilterTable t(nullptr);
    t.SetTableName(GetParam());
    t.SetIndexName("ByName");
    t.Open();
    struct Case {
        const char* filter;
        Names names;
    };
    // In the fourth case $ looks for a substring: "Zurich" contains 'ri', and of the two people
    // there only Adams has a QTY above 3.
    const Case cases[] = {
        {"TRIM(UPPER(NAME)) == 'ADAMS'", {"Adams"}},
        {"NAME == 'Adams'", {}},                                // padded to the field's width
        {"NAME = 'Ad'", {"Adams", "Adler"}},                    // = is "starts with"
        {"'ri' $ CITY .AND. QTY > 3", {"Adams"}},
        {"CITY = 'Bern' .OR. .NOT. QTY < 9", {"Brown", "Clark", "Miller"}},
        {"CITY = 'Bern' or QTY > 8 AND NOT NAME = 'Clark'", {"Brown", "Miller"}},  // the words too
    };
    t.SetFiltered(true);
    for (const Case& c : cases) {
        t.SetFilter(c.filter);
        EXPECT_EQ(Column(t, "NAME"), c.names) << c.filter;
    }
    // RECNO() is the record number, whatever the order.
    t.SetFilter("RECNO() <= 2");
    // The expected pair depends on the driver, so it is read from the table with no index name
    // set. Both lists end up in name order: this one through the index, the other by sorting.
    Names firstTwo = Column(t, "NAME");
    t.SetFiltered(false);
    t.SetIndexName("");
    t.First();
    Names physical{t.FieldByName("NAME")->AsString()};
    t.Next();
    physical.push_back(t.FieldByName("NAME")->AsString());
    std::sort(physical.begin(), physical.end());
    EXPECT_EQ(firstTwo, physical);

    t.SetIndexName("ByName");
    t.SetFiltered(true);
    // QTY >= 4 leaves Adams, Clark and Miller, and the callback then drops Adams for his city.
    t.SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->FieldByName("CITY")->AsString() != "Zurich"; });
    t.SetFilter("QTY >= 4");
    EXPECT_EQ(Column(t, "NAME"), (Names{"Clark", "Miller"}));
    auto raised = Raised([&] { t.SetFilter("NAME = 'Ad*' and CITY IS NULL"); });
    EXPECT_EQ(raised.ClassName, "EDatabaseError");
    // rfind with start 0 tests for a prefix, leaving the position itself open.
    EXPECT_EQ(raised.Message.rfind("Filter expression 'NAME = 'Ad*' and CITY IS NULL' is invalid at position", 0), 0u)
        << raised.Message;
    EXPECT_EQ(Raised([&] { t.SetFilter("QTY + 1"); }).Message,
              "Filter expression 'QTY + 1' is invalid at position 1: the expression is not a logical condition but numeric");
    EXPECT_EQ(t.Filter(), "QTY >= 4");
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, TableFilters, ::testing::Values("people.db", "people.dbf"),
                         [](const auto& info) { return std::string(info.param).substr(7); });
