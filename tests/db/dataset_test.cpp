/*
 * Checks a dataset's events, editing, navigation, field conversion, sorting and notification of
 * linked controls. The tests start from the fixture's six People records, IDs 1 to 6, and the
 * expected ID lists and counts follow from those rows, so a changed fixture means working them out
 * again. Typical flow is to place the cursor, write through a field, post or cancel, then compare
 * State, RecordCount or the ID sequence. Several handlers are lambdas that capture test locals by
 * reference, so those locals must outlive the calls the dataset makes to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/core/datasource.h"
#include "db/core/dberrors.h"
#include "fixtures.h"

using namespace vcl;
using dbtest::Ids;

namespace {
// Records every dataset event by name, with the state it saw.
struct EventLog {
    // Entries have the form "name:state", for example "AfterOpen:dsBrowse", in the order the
    // events fired.
    std::vector<std::string> Events;
    // The handlers keep a pointer to this log, so it must stay alive and at the same address while
    // the dataset can still fire events.
    void Attach(TDataSet& ds) {
        auto log = [this](const char* name) {
            return TDataSetNotifyEvent([this, name](TDataSet* d) {
                Events.push_back(std::string(name) + ":" + TypeInfo<TDataSetState>()->EnumName(d->State()));
            });
        };
        ds.SetBeforeOpen(log("BeforeOpen"));
        ds.SetAfterOpen(log("AfterOpen"));
        ds.SetBeforeClose(log("BeforeClose"));
        ds.SetAfterClose(log("AfterClose"));
        ds.SetBeforeInsert(log("BeforeInsert"));
        ds.SetAfterInsert(log("AfterInsert"));
        ds.SetBeforeEdit(log("BeforeEdit"));
        ds.SetAfterEdit(log("AfterEdit"));
        ds.SetBeforePost(log("BeforePost"));
        ds.SetAfterPost(log("AfterPost"));
        ds.SetBeforeCancel(log("BeforeCancel"));
        ds.SetAfterCancel(log("AfterCancel"));
        ds.SetBeforeDelete(log("BeforeDelete"));
        ds.SetAfterDelete(log("AfterDelete"));
        ds.SetBeforeScroll(log("BeforeScroll"));
        ds.SetAfterScroll(log("AfterScroll"));
        ds.SetOnNewRecord(log("OnNewRecord"));
    }
    // Returns the entries and leaves the log empty, so each check sees just the events since the
    // previous one.
    std::vector<std::string> Take() { return std::exchange(Events, {}); }
};
using Strings = std::vector<std::string>;
} // namespace

TEST(DataSetEvents, FireInTheClassicOrderWithTheirStates) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    // Closing before the log is attached keeps the fixture's own close out of the first expected
    // list.
    ds->Close();
    EventLog log;
    log.Attach(*ds);
    // Creates the dataset without rows, so the record appended below is the only one and deleting
    // it leaves the dataset empty.
    ds->CreateDataSet();
    EXPECT_EQ(log.Take(), (Strings{"BeforeOpen:dsInactive", "AfterOpen:dsBrowse"}));
    ds->Append();
    EXPECT_EQ(log.Take(), (Strings{"BeforeInsert:dsBrowse", "BeforeScroll:dsBrowse", "OnNewRecord:dsInsert",
                                   "AfterInsert:dsInsert", "AfterScroll:dsInsert"}));
    // ID is a required field; without a value the Post would fail instead of reaching AfterPost.
    ds->FieldByName("ID")->SetAsInteger(1);
    ds->Post();
    EXPECT_EQ(log.Take(), (Strings{"BeforePost:dsInsert", "AfterPost:dsBrowse"}));
    ds->Edit();
    EXPECT_EQ(log.Take(), (Strings{"BeforeEdit:dsBrowse", "AfterEdit:dsEdit"}));
    ds->FieldByName("NAME")->SetAsString("x");
    ds->Cancel();
    EXPECT_EQ(log.Take(), (Strings{"BeforeCancel:dsEdit", "AfterCancel:dsBrowse"}));
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "");
    ds->Delete();
    EXPECT_EQ(log.Take(), (Strings{"BeforeDelete:dsBrowse", "BeforeScroll:dsBrowse", "AfterDelete:dsBrowse",
                                   "AfterScroll:dsBrowse"}));
    EXPECT_TRUE(ds->IsEmpty());
    ds->Close();
    EXPECT_EQ(log.Take(), (Strings{"BeforeClose:dsBrowse", "AfterClose:dsInactive"}));
}

TEST(DataSetEditing, WritingAFieldInBrowseModeStartsAnEditAndPostKeepsIt) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    ds->Next();
    // No Edit call comes first: the write itself takes the dataset from dsBrowse to dsEdit.
    ds->FieldByName("QTY")->SetAsInteger(42);
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_TRUE(ds->Modified());
    ds->Post();
    EXPECT_EQ(ds->State(), dsBrowse);
    // Moving away and locating ID 2 again reads the value back from the stored record, and the
    // count of 6 shows that the post replaced a record rather than adding one.
    ds->First();
    ASSERT_TRUE(ds->Locate("ID", Variant(2), {}));
    EXPECT_EQ(ds->FieldByName("QTY")->AsInteger(), 42);
    EXPECT_EQ(ds->RecordCount(), 6);
}

TEST(DataSetEditing, InsertGoesBeforeTheCurrentRecordAndAppendAtTheEnd) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    ASSERT_TRUE(ds->Locate("ID", Variant(3), {}));
    // With the cursor on ID 3, the new record lands between 2 and 3 and becomes current. The later
    // append ignores the cursor and goes after 6.
    ds->InsertRecord({Variant(7), Variant("Inserted")});
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 7);
    ds->AppendRecord({Variant(8), Variant("Appended")});
    EXPECT_EQ(Ids(*ds), (std::vector<int>{1, 2, 7, 3, 4, 5, 6, 8}));
    ds->Last();
    EXPECT_EQ(ds->RecNo(), 8);
}

TEST(DataSetEditing, OnPostErrorRetryRunsThePostAgain) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    int attempts = 0;
    // The first Post fails because ID is empty. The handler fills in 99 and answers daRetry, so
    // the same Post call runs again and succeeds: one attempt counted, and seven records.
    ds->SetOnPostError([&](TDataSet* d, EDatabaseError& e, TDataAction& action) {
        ++attempts;
        EXPECT_EQ(e.Message(), "Field 'ID' must have a value");
        d->FieldByName("ID")->SetAsInteger(99);
        action = daRetry;
    });
    ds->Append();
    ds->FieldByName("NAME")->SetAsString("NoId");
    ds->Post();
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 99);
    EXPECT_EQ(ds->RecordCount(), 7);
}

TEST(DataSetEditing, OnPostErrorAbortAndFailKeepTheRecordInEditing) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    TDataAction answer = daAbort;
    // Captures answer by reference, so changing the variable between the two Post calls changes
    // the reply without installing a new handler.
    ds->SetOnPostError([&](TDataSet*, EDatabaseError&, TDataAction& action) { action = answer; });
    ds->Append();
    // daAbort surfaces as EAbort, while daFail below lets the database error itself reach the
    // caller. The record stays pending after the abort until Cancel drops it, which brings the
    // count back to 6.
    EXPECT_THROW(ds->Post(), EAbort);
    EXPECT_EQ(ds->State(), dsInsert);
    answer = daFail;
    EXPECT_THROW(ds->Post(), EDatabaseError);
    ds->Cancel();
    EXPECT_EQ(ds->RecordCount(), 6);
}

TEST(DataSetNavigation, MovesAndReportsEndsAndRecordNumbers) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(ds->MoveBy(3), 3);
    EXPECT_EQ(ds->RecNo(), 4);
    // MoveBy returns the distance really moved: from record 4 only two records remain, so asking
    // for 10 gives 2, sets Eof and leaves the cursor on the last record.
    EXPECT_EQ(ds->MoveBy(10), 2);
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
    ds->Prior();
    EXPECT_FALSE(ds->Eof());
    // Record numbers start at 1, so 2 selects the second record.
    ds->SetRecNo(2);
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Goldsmith");
    ds->Last();
    ds->Next();
    EXPECT_TRUE(ds->Eof());
}

TEST(DataSetFields, ReportBadValuesWithTheValueAndTheField) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    struct Case {
        const char* Field;
        const char* Text;
        const char* Message;
    };
    const Case cases[] = {
        {"QTY", "abc", "'abc' is not a valid integer value for field 'QTY'"},
        {"PRICE", "1,2,3x", "'1,2,3x' is not a valid floating point value for field 'PRICE'"},
        {"ACTIVE", "maybe", "'maybe' is not a valid boolean value for field 'ACTIVE'"},
        {"BORN", "32/13/2000", "'32/13/2000' is not a valid date and time for field 'BORN'"},
    };
    for (const Case& c : cases) {
        try {
            ds->FieldByName(c.Field)->SetAsString(c.Text);
            // Reached only when the bad text was accepted; the loop then goes on, so one run
            // reports each failing case.
            ADD_FAILURE() << c.Text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // Drops any edit the refused writes may have opened, before the unrelated check of an unknown
    // field name.
    ds->Cancel();
    try {
        ds->FieldByName("NOPE");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'NOPE' not found");
    }
}

TEST(DataSetControls, DisableControlsTellsLinksOnceAtTheEnd) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    TDataSource source(nullptr);
    source.SetDataSet(ds.get());
    int changes = 0;
    source.SetOnDataChange([&](TObject*, TField*) { ++changes; });
    ds->DisableControls();
    // Disabling nests: two calls need two EnableControls calls. The first enable still leaves the
    // controls disabled, and the second sends a single change for both Next calls.
    ds->DisableControls();
    ds->Next();
    ds->Next();
    ds->EnableControls();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(ds->ControlsDisabled());
    ds->EnableControls();
    EXPECT_EQ(changes, 1);
    ds->Next();
    EXPECT_EQ(changes, 2);
}

TEST(DataSetEditing, EmptyDataSetLeavesAnEmptyDataSetThatTakesNewRecords) {
    auto ds = dbtest::People();
    // Starts from the last record, so the cursor stands on a row that emptying removes.
    ds->Last();
    ds->EmptyDataSet();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Eof() && ds->Bof());
    EXPECT_EQ(ds->RecordCount(), 0);
    ds->AppendRecord({7, "Nakamura"});
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Nakamura");
}

TEST(DataSetOrder, IndexFieldNamesSortsAndKeepsNewRecordsInPlace) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    ds->SetIndexFieldNames("QTY");
    // Ascending by QTY: record 4 holds 0 and comes first, record 1 holds 10 and comes last.
    EXPECT_EQ(Ids(*ds), (std::vector<int>{4, 2, 6, 5, 3, 1}));
    // Despite the append, the sort key decides the place: QTY 6 goes after record 5 and before
    // record 3, not at the end.
    ds->AppendRecord({Variant(9), Variant("Mid"), Variant(6)});
    EXPECT_EQ(Ids(*ds), (std::vector<int>{4, 2, 6, 5, 9, 3, 1}));
    ASSERT_TRUE(ds->Locate("ID", Variant(4), {}));
    ds->Edit();
    // Raising QTY from 0 to 100 moves record 4 from first to last place once it is posted.
    ds->FieldByName("QTY")->SetAsInteger(100);
    ds->Post();
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 4) << "the cursor follows the moved record";
    EXPECT_EQ(Ids(*ds), (std::vector<int>{2, 6, 5, 9, 3, 1, 4}));
}

TEST(DataSetFields, OnValidateRefusesAValueAndKeepsThePreviousOne) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    TField* qty = ds->FieldByName("QTY");
    // During validation the field already reads as the proposed value, so the handler sees -4.
    // Throwing discards it: the field reads 10 again and the record does not count as modified.
    qty->SetOnValidate([](TField* f) {
        if (f->AsInteger() < 0) throw EDatabaseError("Quantity cannot be negative");
    });
    ds->Edit();
    EXPECT_THROW(qty->SetAsInteger(-4), EDatabaseError);
    EXPECT_EQ(qty->AsInteger(), 10);
    EXPECT_FALSE(ds->Modified());
    qty->SetAsInteger(4);
    ds->Post();
    EXPECT_EQ(qty->AsInteger(), 4);
}

TEST(DataSetControls, LinksBecomeActiveOnlyOnceTheFieldsExist) {
    dbtest::UsFormats us;
    auto ds = dbtest::People();
    ds->Close();
    struct TProbe : TDataLink {
        std::vector<bool> FieldSeen;
        // Active is tested first, so DataSet is not dereferenced while the link is inactive. A
        // notification sent before the fields were built would record false.
        void ActiveChanged() override { FieldSeen.push_back(Active() && DataSet()->FindField("NAME") != nullptr); }
    } probe;
    TDataSource source(nullptr);
    source.SetDataSet(ds.get());
    probe.SetDataSource(&source);
    ds->CreateDataSet();
    // Exactly one entry is expected: attaching to the closed dataset adds none, and opening
    // notifies the link once, with NAME already found.
    EXPECT_EQ(probe.FieldSeen, (std::vector<bool>{true}));
    // The source is declared after the probe and so destroyed before it; detaching here happens
    // while both still exist.
    probe.SetDataSource(nullptr);
}
