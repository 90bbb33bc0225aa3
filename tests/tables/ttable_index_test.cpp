// TTable orders, keys and ranges: a Paradox table with a primary key and two secondary
// indexes, and a dBASE table with field and expression tags.

#include "ttable_fixtures.h"

using namespace vcl;
using tabletest::Column;
using tabletest::Raised;

namespace {

// Scratch is declared before Table and so destroyed after it: the table closes before its folder
// goes. Tests get the table closed, so they can set properties before opening it.
class ParadoxIndexes : public ::testing::Test {
protected:
    void SetUp() override {
        tabletest::CreatePeople("people.db");
        Table = tabletest::Table("people.db");
    }
    tabletest::TScratch Scratch;
    std::unique_ptr<TTable> Table;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(ParadoxIndexes, IndexDefsListThePrimaryFirstWithoutANameAndTheirOptions) {
    // Reads the index list from the files; the table is still closed.
    Table->IndexDefs().Update();
    ASSERT_EQ(Table->IndexDefs().Count(), 3);
    TIndexDef* primary = Table->IndexDefs()[0];
    EXPECT_EQ(primary->Name(), "");
    EXPECT_EQ(primary->Fields(), "ID");
    EXPECT_EQ(primary->Options(), (TIndexOptions{ixPrimary, ixUnique}));
    EXPECT_EQ(Table->IndexDefs()[1]->Name(), "ByName");
    EXPECT_EQ(Table->IndexDefs()[1]->Fields(), "NAME");
    EXPECT_EQ(Table->IndexDefs()[1]->Options(), TIndexOptions{});
    EXPECT_EQ(Table->IndexDefs()[2]->Fields(), "CITY;NAME");
    TStringList names;
    // The primary index has no name and is left out here, though it counts among the IndexDefs.
    Table->GetIndexNames(names);
    EXPECT_EQ(names.CommaText(), "ByName,ByCityName");
}

TEST_F(ParadoxIndexes, SwitchingTheIndexChangesTheOrderAndKeepsTheRecord) {
    Table->Open();
    EXPECT_EQ(Column(*Table, "ID"), (Names{"10", "20", "30", "40", "50"}));
    ASSERT_TRUE(Table->Locate("ID", 30, {}));
    Table->SetIndexName("ByName");
    EXPECT_EQ(Table->FieldByName("ID")->AsInteger(), 30);
    // RecNo is the position in the current order. By name, Miller with ID 30 comes after Adams,
    // Adler, Brown and Clark, so he is fifth.
    EXPECT_EQ(Table->RecNo(), 5);
    EXPECT_EQ(Column(*Table, "NAME"), (Names{"Adams", "Adler", "Brown", "Clark", "Miller"}));
    // CITY is the leading field of ByCityName, so that index is used and names order the people
    // within a city: Brown (50) comes before Miller (30) in Bern. Setting the field names also
    // empties IndexName.
    Table->SetIndexFieldNames("CITY");
    EXPECT_EQ(Table->IndexName(), "");
    EXPECT_EQ(Column(*Table, "ID"), (Names{"20", "50", "30", "10", "40"}));
    Table->SetIndexName("<primary>");
    EXPECT_EQ(Column(*Table, "ID"), (Names{"10", "20", "30", "40", "50"}));
    // A failed switch leaves the order as it was, which the next line checks.
    EXPECT_EQ(Raised([&] { Table->SetIndexName("Nope"); }).Message, "Index 'Nope' not found");
    EXPECT_EQ(Column(*Table, "ID"), (Names{"10", "20", "30", "40", "50"}));
    // QTY is in no index, so there is nothing to order by.
    EXPECT_EQ(Raised([&] { Table->SetIndexFieldNames("QTY"); }).Message, "No index for fields 'QTY'");
}

TEST_F(ParadoxIndexes, FindKeyFindsOnEveryIndex) {
    Table->Open();
    struct Case {
        const char* index;
        std::vector<Variant> key;
        bool found;
        int id;  // the record then current
    };
    // The cases run in sequence on one table and cannot be reordered freely: after a miss the
    // expected ID is that of the record found before, such as 40 after the search for 35.
    const Case cases[] = {
        {"", {40}, true, 40},
        {"", {35}, false, 40},               // not found: the record stays
        {"ByName", {"Brown"}, true, 50},
        {"ByName", {"Bro"}, false, 50},      // FindKey matches whole values
        {"ByCityName", {"Zurich", "Adler"}, true, 40},
        {"ByCityName", {"Bern"}, true, 50},  // leading fields only: the first Bern
        {"ByCityName", {"Zurich", "Nobody"}, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " " + c.key[0].AsString());
        Table->SetIndexName(c.index);
        EXPECT_EQ(Table->FindKey(c.key), c.found);
        EXPECT_EQ(Table->FieldByName("ID")->AsInteger(), c.id);
        // The search state is left again whether or not the key was found.
        EXPECT_EQ(Table->State(), dsBrowse);
    }
    Table->SetIndexName("ByName");
    // Goes to the first key not below the value: "Bz" lies between Brown and Clark. For "Zz" there
    // is no such key, and the cursor ends on the last record.
    Table->FindNearest({"Bz"});
    EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Clark");
    Table->FindNearest({"Zz"});
    EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Miller");
    EXPECT_EQ(Raised([&] { Table->FindKey({"a", "b"}); }).Message, "2 values given for an index of 1 fields");
    EXPECT_EQ(Table->State(), dsBrowse);
}

TEST_F(ParadoxIndexes, KeysAreEditedInTheirOwnBufferAndCancelRestoresTheRecordShown) {
    Table->Open();
    Table->SetIndexName("ByName");
    Table->First();
    // While the state is dsSetKey, the fields show the key buffer and not the record, and SetKey
    // starts with that buffer empty.
    Table->SetKey();
    EXPECT_EQ(Table->State(), dsSetKey);
    EXPECT_TRUE(Table->FieldByName("NAME")->IsNull());
    Table->FieldByName("NAME")->SetAsString("Clark");
    Table->Cancel();
    EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Adams");
    // EditKey keeps the values of the last key, where SetKey would clear them. Here there are none
    // to keep.
    Table->EditKey();
    EXPECT_TRUE(Table->FieldByName("NAME")->IsNull());  // the cancelled key was dropped
    Table->FieldByName("NAME")->SetAsString("Clark");
    EXPECT_TRUE(Table->GotoKey());
    EXPECT_EQ(Table->FieldByName("ID")->AsInteger(), 20);
    // The key used by GotoKey is still there, so "Clark" can be used again for the next search.
    Table->EditKey();
    EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Clark");
    // An exclusive key skips records equal to it, so the nearest one after Clark is Miller.
    Table->SetKeyExclusive(true);
    Table->GotoNearest();
    EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Miller");
}

TEST_F(ParadoxIndexes, RangesLimitTheRecordsUntilCancelled) {
    Table->Open();
    Table->SetIndexName("ByCityName");
    // Only the leading field is given, so the range takes in both Bern records whatever their
    // names.
    Table->SetRange({"Bern"}, {"Bern"});
    EXPECT_EQ(Column(*Table, "NAME"), (Names{"Brown", "Miller"}));
    EXPECT_EQ(Table->RecordCount(), 2);
    Table->Last();
    EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Miller");
    // Within a range the record numbers count from its start, so Miller is 2 here and not 3.
    EXPECT_EQ(Table->RecNo(), 2);
    EXPECT_FALSE(Table->FindKey({"Zurich"}));  // outside the range
    EXPECT_TRUE(Table->FindKey({"Bern", "Miller"}));

    // The end key has both fields, so it stops after Zurich;Adams and leaves out Zurich;Adler.
    Table->SetRange({"Bern"}, {"Zurich", "Adams"});
    EXPECT_EQ(Column(*Table, "NAME"), (Names{"Brown", "Miller", "Adams"}));
    // Only the start is set anew; the end stays Zurich;Adams. An exclusive start of just "Bern"
    // skips both Bern records, which leaves Adams.
    Table->SetRangeStart();
    Table->FieldByName("CITY")->SetAsString("Bern");
    Table->SetKeyExclusive(true);
    Table->ApplyRange();
    EXPECT_EQ(Column(*Table, "NAME"), (Names{"Adams"}));
    // EditRangeEnd keeps the old end values, so both fields have to be cleared. An empty end sets
    // no upper limit, and Adler joins Adams, while the exclusive start still holds.
    Table->EditRangeEnd();
    Table->FieldByName("CITY")->Clear();
    Table->FieldByName("NAME")->Clear();
    Table->ApplyRange();
    EXPECT_EQ(Column(*Table, "NAME"), (Names{"Adams", "Adler"}));

    Table->SetRange({"Bern"}, {"Bern"});
    Table->Last();
    // The cursor stays on Miller when the other records come back.
    Table->CancelRange();
    EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Miller");
    EXPECT_EQ(Table->RecordCount(), 5);
    EXPECT_EQ(Column(*Table, "NAME"), (Names{"Clark", "Brown", "Miller", "Adams", "Adler"}));

    Table->SetIndexName("");
    // The limits need not exist as keys: between 25 and 45 lie 30 and 40.
    Table->SetRange({25}, {45});
    EXPECT_EQ(Column(*Table, "ID"), (Names{"30", "40"}));
    Table->SetIndexName("ByName");  // a new index drops the range
    EXPECT_EQ(Table->RecordCount(), 5);
}

TEST_F(ParadoxIndexes, KeysNeedAnIndex) {
    // Opens the table without its primary index. The records still come in ID order, but the
    // cursor counts as not indexed, so keys and ranges are refused.
    Table->SetDefaultIndex(false);
    Table->Open();
    EXPECT_EQ(Column(*Table, "ID"), (Names{"10", "20", "30", "40", "50"}));
    CURProps props;
    Check(DbiGetCursorProps(Table->Handle(), props));
    EXPECT_FALSE(props.bIndexed);
    EXPECT_EQ(Raised([&] { Table->SetKey(); }).Message, "No index currently active");
    EXPECT_EQ(Raised([&] { Table->SetRange({1}, {2}); }).Message, "No index currently active");
}

TEST_F(ParadoxIndexes, AKeyChangeMovesTheRecordAndAPostedDuplicateIsRefused) {
    Table->Open();
    ASSERT_TRUE(Table->FindKey({20}));
    Table->Edit();
    // Changing the key from 20 to 60 moves Clark to the end of the primary order. The cursor
    // follows him, which makes his RecNo 5.
    Table->FieldByName("ID")->SetAsInteger(60);
    Table->Post();
    EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Clark");
    EXPECT_EQ(Table->RecNo(), 5);
    EXPECT_EQ(Column(*Table, "ID"), (Names{"10", "30", "40", "50", "60"}));
    Table->Append();
    Table->FieldByName("ID")->SetAsInteger(30);
    auto raised = Raised([&] { Table->Post(); });
    EXPECT_EQ(raised.Code, DBIERR_KEYVIOL);
    // A refused Post leaves the new record in editing, so Cancel is needed to drop it.
    EXPECT_EQ(Table->State(), dsInsert);
    Table->Cancel();
    EXPECT_EQ(Table->RecordCount(), 5);
}

TEST(DBaseIndexes, FieldAndExpressionTagsOrderSearchAndRange) {
    tabletest::TScratch scratch;
    auto t = tabletest::Table("items.dbf");
    t->FieldDefs().Add("CODE", ftString, 6);
    t->FieldDefs().Add("NAME", ftString, 12);
    t->FieldDefs().Add("QTY", ftInteger);
    t->CreateTable();
    t->Open();
    const char* names[] = {"pear", "Apple", "fig", "apple", "Kiwi"};
    // Gives C5 pear 0, C4 Apple 10, C3 fig 20, C2 apple 30 and C1 Kiwi 40, so code order is the
    // reverse of the order of entry.
    for (int i = 0; i < 5; ++i) t->AppendRecord({"C" + std::to_string(5 - i), names[i], i * 10});
    t->Close();
    // The tags are added with the table set to exclusive use. The property is changed while the
    // table is closed, both here and before the reopening.
    t->SetExclusive(true);
    t->AddIndex("CODE", "CODE", {});
    t->AddIndex("UNAME", "UPPER(NAME)", {ixExpression});
    t->AddIndex("QTYNAME", "STR(QTY,3)+NAME", {ixExpression});
    t->SetExclusive(false);
    t->Open();
    ASSERT_EQ(t->IndexDefs().Count(), 3);
    EXPECT_EQ(t->IndexDefs()[0]->Fields(), "CODE");
    // A key that upper-cases a field list is a case-insensitive field index.
    EXPECT_EQ(t->IndexDefs()[1]->Fields(), "NAME");
    EXPECT_EQ(t->IndexDefs()[1]->Options(), TIndexOptions{ixCaseInsensitive});
    EXPECT_EQ(t->IndexDefs()[2]->Options(), TIndexOptions{ixExpression});
    EXPECT_EQ(t->IndexDefs()[2]->Expression(), "STR(QTY,3)+NAME");

    t->SetIndexName("CODE");
    EXPECT_EQ(Column(*t, "NAME"), (Names{"Kiwi", "apple", "fig", "Apple", "pear"}));
    EXPECT_TRUE(t->FindKey({"C3"}));
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "fig");
    t->SetRange({"C2"}, {"C4"});
    EXPECT_EQ(Column(*t, "CODE"), (Names{"C2", "C3", "C4"}));
    t->CancelRange();

    t->SetIndexName("UNAME");
    // Apple and apple have the same upper-case key, and they come in the order they were added.
    EXPECT_EQ(Column(*t, "NAME"), (Names{"Apple", "apple", "fig", "Kiwi", "pear"}));
    // The search value is upper-cased like the key, so "kiwi" finds Kiwi.
    EXPECT_TRUE(t->FindKey({"kiwi"}));
    EXPECT_EQ(t->FieldByName("QTY")->AsInteger(), 40);
    // No index name is given, and the upper-casing tag serves as the index on NAME: the QTY values
    // follow the same order as the names above.
    t->SetIndexFieldNames("NAME");
    EXPECT_EQ(t->IndexName(), "");
    EXPECT_EQ(Column(*t, "QTY"), (Names{"10", "30", "20", "40", "0"}));

    // Search values of an expression key go to the fields it reads, in order.
    t->SetIndexName("QTYNAME");
    // The key text of C2 is " 30apple". STR pads QTY to three places, so text order agrees with
    // number order: "  0pear" sorts before " 10Apple".
    ASSERT_EQ(t->IndexFieldCount(), 2);
    EXPECT_EQ(t->IndexFields(0)->FieldName(), "QTY");
    EXPECT_EQ(t->IndexFields(1)->FieldName(), "NAME");
    EXPECT_EQ(Column(*t, "NAME"), (Names{"pear", "Apple", "fig", "apple", "Kiwi"}));
    EXPECT_TRUE(t->FindKey({30, "apple"}));
    EXPECT_EQ(t->FieldByName("CODE")->AsString(), "C2");
    // This expression does not upper-case NAME, so case counts: the record with QTY 30 is "apple",
    // and "Apple" has QTY 10.
    EXPECT_FALSE(t->FindKey({30, "Apple"}));
}
