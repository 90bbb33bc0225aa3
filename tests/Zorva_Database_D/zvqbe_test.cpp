// TZVQBE through its dialog: the growing rows, the operators, the expression and the
// record test, the undo of a filter that fails or finds nothing, and the dialog's parts.

#include "zvqbe_fixture.h"

#include "design/registration.h"
#include "graphics/bitmap.h"
#include "rtl/resources.h"
#include "ui/core/screen.h"
#include "ui/stdctrls/edit.h"

namespace qbetest {
namespace {

using zorva::TZVQBEComboBox;
using zorva::TZVQBEOptions;

// ---- the rows ----

TEST_F(QBETest, RowsAreNumberedByTheLowestFreeNumberAndStoredInThatOrder) {
    // The steps run inside the modal dialog that Execute opens, so the checks on rows sit in the
    // lambda, while the checks on stored conditions have to wait until Run returns.
    Run([&](TForm& dialog) {
        FillRows(dialog, {{"Name", "equals", "Jones"}, {"City", "equals", "Rome"}, {"Qty", "greater than", "10"}});
        // Rows stand 23 pixels apart and the first one starts at 23, so the third row is at 3 * 23
        // = 69.
        EXPECT_EQ(tk::FindControl(dialog, "fcb2")->Top(), 69);
        // The second row goes: its number comes free, the third row moves up.
        ClickButton(dialog, "btnDelete1");
        // The names of a row's controls all derive from its number. They must be gone before the
        // Insert below can reuse number 1, because names are unique within an owner.
        EXPECT_EQ(dialog.FindComponent("fcb1"), nullptr);
        EXPECT_EQ(dialog.FindComponent("ocbfcb1"), nullptr);
        EXPECT_EQ(dialog.FindComponent("edtfcb1"), nullptr);
        EXPECT_EQ(dialog.FindComponent("btnDelete1"), nullptr);
        // The remaining row moves from 69 to 46 but keeps its name: a number identifies a row and
        // says nothing about its place on the screen.
        EXPECT_EQ(tk::FindControl(dialog, "fcb2")->Top(), 46);
        EXPECT_EQ(tk::FindControl(dialog, "btnContinue")->Top(), 46);
        // The Insert key adds a row as the plus button does.
        tk::PressKey(VK_INSERT);
        auto* added = Find<TComboBox>(dialog, "fcb1");
        // The new row takes the freed number 1 and yet stands last, below fcb2. From here on the
        // order of numbers and the order on screen differ.
        EXPECT_EQ(added->Top(), 69);
        EXPECT_TRUE(added->Focused());
        // Row 2 had no minus button while it was the last row. It gets one now that another row
        // follows it.
        EXPECT_EQ(tk::FindControl(dialog, "btnDelete2")->Top(), 46);
        EXPECT_EQ(tk::FindControl(dialog, "btnContinue")->Top(), 69);
        FillRow(dialog, "fcb1", {"City", "equals", "Paris"});
        ClickButton(dialog, "OKButton");
    });
    // Storing goes by number, not by place: Paris was typed into the bottom row but comes second
    // because that row is number 1.
    EXPECT_EQ(Conditions(), (std::vector<std::string>{"Name = Jones", "City = Paris", "Qty > 10"}));
    EXPECT_EQ(QBE->ConditionCount(), 3);
    EXPECT_EQ(Customers->Filter(), "Name='Jones' or City='Paris' or Qty>10");
    EXPECT_TRUE(Customers->Filtered());
    // AllValues is off, so one matching row is enough: Jones passes by name, Smart and Adams by
    // Paris (and by quantities of 12 and 20). The names come in the order the records were
    // appended.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Smart", "Jones", "Adams"}));
}

TEST_F(QBETest, StoredConditionsComeBackAsRowsWithMinusButtonsOnAllButTheLast) {
    // Smith meets the three conditions together (prefix Sm, quantity 5, no x in London). The
    // filter therefore finds a record, and the conditions are not undone as those of an empty
    // result can be.
    Apply({{"Name", "starts with", "Sm"}, {"Qty", "less than", "10"}, {"City", "does not contain", "x"}}, true);
    ASSERT_EQ(QBE->ConditionCount(), 3);
    Run([&](TForm& dialog) {
        const char* names[] = {"fcb0", "fcb1", "fcb2"};
        const TRowInput rows[] = {{"Name", "starts with", "Sm"}, {"Qty", "less than", "10"},
                                  {"City", "does not contain", "x"}};
        for (int i = 0; i < 3; ++i) {
            std::string fcb = names[i];
            EXPECT_EQ(Chosen(Find<TComboBox>(dialog, fcb)), rows[i].Field);
            EXPECT_EQ(Chosen(Find<TComboBox>(dialog, "ocb" + fcb)), rows[i].Operator);
            EXPECT_EQ(Find<TEdit>(dialog, "edt" + fcb)->Text(), rows[i].Value);
            // The stored rows are rebuilt from the top: 23, 46 and 69 for i = 0, 1 and 2.
            EXPECT_EQ(tk::FindControl(dialog, fcb)->Top(), 23 * (i + 1));
        }
        EXPECT_EQ(tk::FindControl(dialog, "btnDelete0")->Top(), 23);
        EXPECT_EQ(tk::FindControl(dialog, "btnDelete1")->Top(), 46);
        EXPECT_EQ(dialog.FindComponent("btnDelete2"), nullptr);
        EXPECT_EQ(tk::FindControl(dialog, "btnContinue")->Top(), 69);
        EXPECT_TRUE(Find<TComboBox>(dialog, "fcb2")->Focused()) << "the last stored row has the focus";
        EXPECT_TRUE(Find<TCheckBox>(dialog, "AllValues")->Checked());
        // The plus button stays last in the tab order as rows are added.
        ClickButton(dialog, "btnContinue");
        // The tab order belongs to the parent, so the list is read from there and its last entry
        // compared with the plus button.
        auto* plus = dynamic_cast<TWinControl*>(tk::FindControl(dialog, "btnContinue"));
        std::vector<TWinControl*> order;
        plus->Parent()->GetTabOrderList(order);
        EXPECT_EQ(order.back(), plus);
        ClickButton(dialog, "CancelButton");
    });
    EXPECT_EQ(QBE->ConditionCount(), 3) << "Cancel forgets the row added";
}

TEST_F(QBETest, RowsKeepTheirPlacesWhileTheBoxScrolls) {
    Run([&](TForm& dialog) {
        auto* box = Find<TScrollBox>(dialog, "TheScrollBox");
        // Top is measured from the visible edge of the scroll box and shrinks as the box scrolls.
        // Adding the scroll position gives the place within the whole content: at position 100 a
        // row with Top 176 is at 276.
        auto contentTop = [&](const std::string& name) {
            return tk::FindControl(dialog, name)->Top() + box->VertScrollBar()->Position();
        };
        // The dialog opens with one row, so eleven clicks make twelve, fcb0 to fcb11.
        for (int i = 1; i < 12; ++i) ClickButton(dialog, "btnContinue");
        ASSERT_GT(box->VertScrollBar()->Position(), 0) << "the new rows are scrolled into view";
        auto* last = tk::FindControl(dialog, "fcb11");
        // Together the two checks demand that the whole height of the newest row is visible, not
        // just a part of it.
        EXPECT_GE(last->Top(), 0);
        EXPECT_LE(last->Top() + last->Height(), box->ClientHeight());
        for (int i = 0; i < 12; ++i) EXPECT_EQ(contentTop("fcb" + std::to_string(i)), 23 * (i + 1)) << i;

        // Scrolled back to the top, a row is deleted and two are added at the end (with
        // the Insert key: the plus button is out of sight).
        box->VertScrollBar()->SetPosition(0);
        // Eleven rows remain, numbered 1 to 11. The first Insert therefore takes the free number 0
        // and the second takes 12, the next one after the highest.
        ClickButton(dialog, "btnDelete0");
        tk::PressKey(VK_INSERT);
        tk::PressKey(VK_INSERT);
        // Row 0 is now the twelfth from the top, at 276, although it has the lowest number. A
        // place worked out from the number, or from Top without the scroll position, would fail
        // here.
        EXPECT_EQ(contentTop("fcb0"), 23 * 12);
        EXPECT_EQ(contentTop("fcb12"), 23 * 13);
        EXPECT_EQ(contentTop("btnContinue"), 23 * 13);
        // The rows that were below the deleted one have moved up by one place, so row i is at 23 *
        // i instead of 23 * (i + 1).
        for (int i = 1; i < 12; ++i) EXPECT_EQ(contentTop("fcb" + std::to_string(i)), 23 * i) << i;
        ClickButton(dialog, "CancelButton");
    });
}

TEST_F(QBETest, RowsAreLaidOutFromTheWidestFieldCaptionAndTheScreen) {
    const std::string label = "Customer's family name as registered";
    Customers->FieldByName("Name")->SetDisplayLabel(label);
    // Text width depends on the font in use, so the expected column width is measured with the
    // font of a plain form instead of being written as a constant. The one-pixel bitmap only
    // supplies a canvas to measure on.
    TForm probe(nullptr);
    TBitmap scratch;
    scratch.SetSize(1, 1);
    scratch.Canvas()->Font()->Assign(probe.Font());
    const Integer labelWidth = scratch.Canvas()->TextWidth(label);
    // The long caption has to need more than the minimum column of 111. Otherwise the first two
    // cases would expect the same layout and the second would prove nothing.
    ASSERT_GT(labelWidth + 25, 111);

    struct Case {
        const char* What;
        bool UseDisplayLabels;
        Integer ScreenWidth;
        Integer FieldWidth;
    };
    // In the third case the dialog may be at most 500 wide. It is 450 wide with a field column of
    // 111, which leaves 50 more for the column: 500 - 450 + 111 = 161.
    const Case cases[] = {
        {"short names keep the narrowest column", false, 1024, 111},
        {"the widest caption and a margin of 25", true, 1024, labelWidth + 25},
        {"a narrow screen limits the dialog to its width", true, 500, 500 - 450 + 111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        tk::Headless().SetScreenSize({c.ScreenWidth, 768});
        QBE->SetUseDisplayLabels(c.UseDisplayLabels);
        // Whatever the field column has beyond 111 widens the dialog and shifts the controls to
        // its right by the same amount. With a column of 161, extra is 50, so the operator box
        // starts at 168, the value at 285 and the plus button at 435.
        const Integer extra = c.FieldWidth - 111;
        Run([&](TForm& dialog) {
            EXPECT_EQ(dialog.Width(), extra + 450);
            EXPECT_EQ(tk::FindControl(dialog, "fcb0")->BoundsRect().Left, 4);
            EXPECT_EQ(tk::FindControl(dialog, "fcb0")->Width(), c.FieldWidth);
            EXPECT_EQ(tk::FindControl(dialog, "ocbfcb0")->Left(), extra + 118);
            EXPECT_EQ(tk::FindControl(dialog, "ocbfcb0")->Width(), 116);
            EXPECT_EQ(tk::FindControl(dialog, "edtfcb0")->Left(), extra + 235);
            EXPECT_EQ(tk::FindControl(dialog, "edtfcb0")->Width(), 150);
            EXPECT_EQ(tk::FindControl(dialog, "btnContinue")->Left(), extra + 385);
            EXPECT_EQ(tk::FindControl(dialog, "btnContinue")->Width(), 21);
            EXPECT_EQ(Items(Find<TComboBox>(dialog, "fcb0"))[0], c.UseDisplayLabels ? label : "Name");
            ClickButton(dialog, "CancelButton");
        });
    }
    // With display labels the condition still names the field.
    Apply({{label, "equals", "Jones"}});
    EXPECT_EQ(Conditions(), (std::vector<std::string>{"Name = Jones"}));
    EXPECT_EQ(Customers->Filter(), "Name='Jones'");
}

// ---- the operators ----

TEST_F(QBETest, StringOperatorsAreOfferedForStringFieldsOnlyAndGoWhenTheFieldChanges) {
    // One caption is changed to show that the dialog offers the captions from DialogLabels. The
    // expected lists below must then use the new word.
    QBE->DialogLabels()->Operators()->SetContains("includes");
    const std::vector<std::string> general = {"equals",    "does not equal", "less than",
                                              "less than or equal to", "greater than", "greater than or equal to"};
    std::vector<std::string> all = general;
    for (const char* s : {"starts with", "includes", "does not contain"}) all.push_back(s);
    Run([&](TForm& dialog) {
        auto* field = Find<TComboBox>(dialog, "fcb0");
        auto* op = Find<TComboBox>(dialog, "ocbfcb0");
        EXPECT_EQ(Chosen(field), "Name") << "an empty row starts at the first field";
        EXPECT_EQ(Items(op), all);
        // The drop-down is long enough to show the nine operators without scrolling.
        EXPECT_EQ(op->DropDownCount(), 9);
        Choose(op, "includes");
        Choose(field, "Qty");
        // Qty is an integer field, so the list is rebuilt with the six general operators, and the
        // "includes" chosen just before has no item left to stay on.
        EXPECT_EQ(Items(op), general);
        EXPECT_EQ(Chosen(op), "equals") << "the string operator went with the others";
        Choose(op, "less than");
        Choose(field, "Price");
        EXPECT_EQ(Chosen(op), "less than") << "a general operator stays";
        Choose(field, "City");
        // The list grows back to nine for a string field, and the rebuild must carry the choice
        // over by its operator.
        EXPECT_EQ(Items(op), all);
        EXPECT_EQ(Chosen(op), "less than");
        Choose(field, "Qty");
        SetValue(dialog, "edtfcb0", "4");
        ClickButton(dialog, "OKButton");
    });
    // What is stored is the operator's code, here <, and not the caption the user chose.
    // Relabelled operators therefore leave the conditions unchanged.
    EXPECT_EQ(Conditions(), (std::vector<std::string>{"Qty < 4"}));
    EXPECT_EQ(Customers->Filter(), "Qty<4");
}

// ---- the expression and the record test ----

TEST_F(QBETest, RowsBecomeAnExpressionOrTheRecordTestWhenARowContainsOrDoesNotContain) {
    // The dates are written with the same conversion the program's locale settings control, so the
    // typed value and the expected filter text agree whatever the date format is.
    const std::string jan15 = DateToStr(EncodeDate(2000, 1, 15));
    const std::string jan3 = DateToStr(EncodeDate(2000, 1, 3));
    struct Case {
        const char* What;
        std::vector<TRowInput> Rows;
        bool AllValues, CaseSensitive;
        std::string Filter;  // "" for the record test
        std::vector<std::string> Shown;
    };
    // A "contains" row selects the record test even when its value is empty, and several cases use
    // {"City", "contains", ""} for just that. The empty row itself imposes no condition: in the
    // last case, joined by or, it would let the five records through if it counted, yet only
    // Goldsmith and Jones are expected.
    const Case cases[] = {
        {"starts with is the dataset's prefix match", {{"Name", "starts with", "Sm"}}, false, false, "Name='Sm*'",
         {"Smith", "Smart"}},
        {"equals with a star is a prefix match too", {{"Name", "equals", "Sm*"}}, false, false, "Name='Sm*'",
         {"Smith", "Smart"}},
        {"case is ignored unless asked", {{"Name", "starts with", "sm"}}, false, false, "Name='sm*'",
         {"Smith", "Smart"}},
        {"rows joined by or", {{"Name", "starts with", "Sm"}, {"Qty", "greater than", "15"}}, false, false,
         "Name='Sm*' or Qty>15", {"Smith", "Smart", "Adams"}},
        {"rows joined by and, empty values left out",
         {{"City", "equals", "London"}, {"Name", "equals", ""}, {"Qty", "greater than or equal to", "7"}}, true,
         false, "City='London' and Qty>=7", {"Goldsmith"}},
        {"dates and booleans", {{"Joined", "equals", jan3}, {"Active", "does not equal", "true"}}, false, false,
         "Joined='" + jan3 + "' or Active<>true", {"Smith", "Smart", "Jones"}},
        {"record test: starts with is the prefix exactly", {{"Name", "starts with", "sm"}, {"City", "contains", ""}},
         true, false, "", {"Smith", "Smart"}},
        {"record test: equals is the whole text", {{"Name", "equals", "smith"}, {"City", "contains", ""}}, true,
         false, "", {"Smith"}},
        {"record test: contains", {{"Name", "contains", "smith"}}, false, false, "", {"Smith", "Goldsmith"}},
        {"record test: contains with case", {{"Name", "contains", "smith"}}, false, true, "", {"Goldsmith"}},
        {"record test: does not contain", {{"City", "does not contain", "o"}}, false, false, "", {"Smart", "Adams"}},
        {"record test: orderings put the field left",
         {{"Name", "greater than or equal to", "s"}, {"Qty", "less than", "20"}, {"City", "contains", ""}}, true,
         false, "", {"Smith", "Smart"}},
        {"record test: numbers, dates and booleans",
         {{"Price", "greater than", "3"}, {"Joined", "less than", jan15}, {"Active", "equals", "FALSE"},
          {"City", "contains", ""}},
         true, false, "", {"Smart"}},
        {"record test: any row may pass",
         {{"Qty", "equals", "3"}, {"Name", "starts with", "Go"}, {"City", "contains", ""}}, false, false, "",
         {"Goldsmith", "Jones"}},
    };
    // The cases share one dataset and one component, so each starts from the filter and options
    // the case before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Run([&](TForm& dialog) {
            // Execute brings back the rows of the previous case. FillRows expects a single row
            // numbered 0 and adds the others itself, so the old ones have to go first.
            ClickButton(dialog, "ClearButton");
            FillRows(dialog, c.Rows);
            SetChecked(dialog, "AllValues", c.AllValues);
            SetChecked(dialog, "CaseSensitive", c.CaseSensitive);
            ClickButton(dialog, "OKButton");
        });
        EXPECT_EQ(Customers->Filter(), c.Filter);
        // The two ways of filtering exclude each other here: an expression leaves no handler, and
        // the record test leaves the expression empty. This holds because the dataset has no
        // handler of its own in this test.
        EXPECT_EQ(Customers->OnFilterRecord().Assigned(), c.Filter.empty());
        // The dataset's option has the opposite sense to the check box: ticking CaseSensitive must
        // remove foCaseInsensitive.
        EXPECT_EQ(Customers->FilterOptions().Contains(foCaseInsensitive), !c.CaseSensitive);
        // With foNoPartialCompare set, the star in 'Sm*' would be an ordinary character and
        // "starts with" would stop matching prefixes.
        EXPECT_FALSE(Customers->FilterOptions().Contains(foNoPartialCompare));
        // The check boxes are written back to Options on OK, so the next Execute starts with them.
        EXPECT_EQ(QBE->Options().Contains(zorva::qbeAllValuesRequired), c.AllValues);
        EXPECT_EQ(QBE->Options().Contains(zorva::qbeCaseSensitive), c.CaseSensitive);
        std::vector<std::string> expected = c.Shown;
        std::vector<std::string> shown = Shown();
        // Both lists are sorted so that the table may name the expected records in any order.
        std::sort(expected.begin(), expected.end());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(QBETest, TheDatasetsOwnRecordTestIsPutAsideByTheRecordTestAndBackByTheExpression) {
    int asked = 0;
    // The handler accepts each record it is asked about, so it never changes the result. The
    // counter alone tells whether the dataset still calls it.
    Customers->SetOnFilterRecord([&](TDataSet*, bool& accept) {
        ++asked;
        accept = true;
    });
    // A copy is kept for comparison, because the checks below must recognise this very handler and
    // not merely find one assigned.
    const TFilterRecordEvent own = Customers->OnFilterRecord();
    QBE->SetDataSet(Customers);  // the handler it keeps is the one the dataset has now

    Apply({{"Name", "contains", "smith"}});
    EXPECT_FALSE(Customers->OnFilterRecord() == own);
    // Filtering in Apply may already have called the handler, so the count starts afresh for the
    // listing below.
    asked = 0;
    EXPECT_EQ(Shown().size(), 2u);
    EXPECT_EQ(asked, 0);
    // Linked again now, it still knows the dataset's own handler.
    QBE->SetDataSet(Customers);
    QBE->ClearFilter();
    // Had the second link taken the component's record test for the dataset's own handler,
    // ClearFilter would put that back and the records would stay filtered.
    EXPECT_TRUE(Customers->OnFilterRecord() == own);
    Apply({{"Name", "contains", "smith"}});

    Apply({{"Name", "starts with", "Sm"}});
    // Moving from the record test to an expression restores the own handler, which then works
    // alongside the expression: the expression leaves two records and the count shows that the
    // handler is asked as well.
    EXPECT_TRUE(Customers->OnFilterRecord() == own);
    EXPECT_EQ(Shown().size(), 2u);
    EXPECT_GT(asked, 0);

    QBE->ClearFilter();
    EXPECT_FALSE(Customers->Filtered());
    EXPECT_EQ(Customers->Filter(), "");
    EXPECT_TRUE(Customers->OnFilterRecord() == own);
}

TEST_F(QBETest, AValueWrittenUnquotedMustBeAValueOfItsFieldsType) {
    // This filter is the known state that the refused values below must leave untouched.
    Apply({{"Name", "equals", "Smith"}});
    ASSERT_EQ(Customers->Filter(), "Name='Smith'");
    struct Case {
        TRowInput Row;
        std::string Message;
    };
    // Each value starts like a proper one and goes on with filter syntax. Put into the expression
    // without quotes, the first would read Qty=5 or Name='x' and turn one condition into two, so
    // the whole text must convert to the field's type.
    const Case cases[] = {
        {{"Qty", "equals", "5 or Name='x'"}, "'5 or Name='x'' is not a valid integer value"},
        {{"Price", "less than", "1 or 1=1"}, "'1 or 1=1' is not a valid floating point value"},
        {{"Active", "equals", "TRUE or Qty>0"}, "'TRUE or Qty>0' is not a valid boolean value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row.Value);
        // The exception leaves Execute and reaches the caller. A good City row comes first to show
        // that conditions are stored together or not at all: Paris must not remain when the second
        // row is refused.
        EXPECT_EQ(RaisedMessage([&] { Apply({{"City", "equals", "Paris"}, c.Row}); }), c.Message);
        EXPECT_EQ(Customers->Filter(), "Name='Smith'");
        EXPECT_TRUE(Customers->Filtered());
        EXPECT_EQ(Conditions(), (std::vector<std::string>{"Name = Smith"}));
        EXPECT_EQ(QBE->ConditionCount(), 1);
    }
    // Quoted values keep their quotes doubled.
    Apply({{"Name", "does not equal", "O'Hara"}});
    // The apostrophe in O'Hara would otherwise end the quoted text early.
    EXPECT_EQ(Customers->Filter(), "Name<>'O''Hara'");
    // No record has that name, so "does not equal" lets the five through.
    EXPECT_EQ(Shown().size(), 5u);
}

// ---- when the filter fails or finds nothing ----

class QBEEventsTest : public QBETest {
protected:
    // The handlers count their calls and check their arguments, so the tests can tell a filter
    // that was applied from one that found nothing.
    QBEEventsTest() {
        QBE->SetOnFilter([this](TDataSet* ds) {
            EXPECT_EQ(ds, Customers);
            ++Filtered;
        });
        // The component passes reset as true, which means undoing the filter is the default. The
        // handler overwrites it with the answer the test has chosen.
        QBE->SetOnNoRecords([this](TDataSet* ds, bool& reset) {
            EXPECT_EQ(ds, Customers);
            EXPECT_TRUE(reset);
            ++NoRecords;
            reset = ResetFilter;
        });
    }
    // This counts OnFilter events and is not the dataset's Filtered property.
    int Filtered = 0;
    int NoRecords = 0;
    // True keeps the component's default; a test sets it to false to keep a filter without
    // records.
    bool ResetFilter = true;
};

TEST_F(QBEEventsTest, AnExpressionTheDatasetRejectsIsReportedAndThePreviousFilterComesBack) {
    // The first filter is case-sensitive and the rejected one is not, so the test can see whether
    // the options are restored along with the expression.
    Apply({{"Name", "equals", "Smith"}}, false, true);
    ASSERT_EQ(Filtered, 1);
    // Run would start Execute at once. Here the answer to the message box has to be arranged first
    // as well, because Execute does not return before both windows are closed.
    tk::WhenModal([&](TForm& dialog) {
        Choose(Find<TComboBox>(dialog, "fcb0"), "Joined");
        // A bad number raises an exception out of Execute, but this text in a date field ends in
        // the message box checked below.
        SetValue(dialog, "edtfcb0", "no date");
        SetChecked(dialog, "CaseSensitive", false);
        ClickButton(dialog, "OKButton");
    });
    Answer("OK");
    QBE->Execute();
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Error", "Invalid filter syntax", {"OK"}}}));
    EXPECT_EQ(Customers->Filter(), "Name='Smith'");
    EXPECT_TRUE(Customers->Filtered());
    // Empty options mean case-sensitive matching. The rejected attempt asked for
    // foCaseInsensitive, so its absence shows that the dataset's options were rolled back too.
    EXPECT_TRUE(Customers->FilterOptions().Empty());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Smith"}));
    EXPECT_EQ(Conditions(), (std::vector<std::string>{"Name = Smith"}));
    EXPECT_TRUE(QBE->Options().Contains(zorva::qbeCaseSensitive));
    // The count of 1 comes from the first Apply; the rejected filter raised no event.
    EXPECT_EQ(Filtered, 1);
    EXPECT_EQ(NoRecords, 0) << "a rejected expression is no empty result";
}

TEST_F(QBEEventsTest, AFilterThatFindsNothingIsUndoneUnlessOnNoRecordsKeepsIt) {
    Apply({{"City", "equals", "Rome"}});
    // AllValues is switched on only for this attempt, to make its undoing visible in the check of
    // the options.
    Apply({{"Name", "equals", "Nobody"}}, true);
    // OnFilter comes for the filter that finds nothing as well, so the two Apply calls give two
    // events, and OnNoRecords comes in addition.
    EXPECT_EQ(Filtered, 2);
    EXPECT_EQ(NoRecords, 1);
    EXPECT_EQ(Customers->Filter(), "City='Rome'");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Jones"}));
    EXPECT_EQ(Conditions(), (std::vector<std::string>{"City = Rome"}));
    EXPECT_FALSE(QBE->Options().Contains(zorva::qbeAllValuesRequired)) << "the options come back too";

    // The record test is undone the same way.
    Apply({{"Name", "contains", "zz"}});
    EXPECT_EQ(NoRecords, 2);
    // The record test had left the expression empty, so undoing it means restoring the text as
    // well as removing the handler.
    EXPECT_EQ(Customers->Filter(), "City='Rome'");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Jones"}));

    // With reset answered as false, the dataset stays filtered with no record to show, and the new
    // conditions replace those for Rome.
    ResetFilter = false;
    Apply({{"Name", "equals", "Nobody"}});
    EXPECT_EQ(NoRecords, 3);
    EXPECT_EQ(Customers->Filter(), "Name='Nobody'");
    EXPECT_EQ(Customers->RecordCount(), 0);
    EXPECT_EQ(Conditions(), (std::vector<std::string>{"Name = Nobody"}));
}

TEST_F(QBEEventsTest, OKWithEveryValueEmptySwitchesTheFilterOffAndTheNextExecuteShowsOneEmptyRow) {
    Apply({{"Name", "equals", "Smith"}, {"City", "equals", "London"}});
    ASSERT_TRUE(Customers->Filtered());
    Run([&](TForm& dialog) {
        // Both rows stay in the dialog and only their values are emptied. Rows without a value
        // give no condition, so nothing is left to filter by.
        SetValue(dialog, "edtfcb0", "");
        SetValue(dialog, "edtfcb1", "");
        ClickButton(dialog, "OKButton");
    });
    EXPECT_FALSE(Customers->Filtered());
    EXPECT_EQ(Customers->RecordCount(), 5);
    EXPECT_EQ(QBE->ConditionCount(), 0);
    EXPECT_EQ(Conditions(), std::vector<std::string>{});
    EXPECT_EQ(Filtered, 1) << "no event for a filter switched off";
    EXPECT_EQ(NoRecords, 0);
    // The two emptied rows were not remembered. The dialog starts with a single fresh row, which
    // has no minus button because it is also the last.
    Run([&](TForm& dialog) {
        EXPECT_EQ(Chosen(Find<TComboBox>(dialog, "fcb0")), "Name");
        EXPECT_EQ(Chosen(Find<TComboBox>(dialog, "ocbfcb0")), "equals");
        EXPECT_EQ(Find<TEdit>(dialog, "edtfcb0")->Text(), "");
        EXPECT_EQ(dialog.FindComponent("fcb1"), nullptr);
        EXPECT_EQ(dialog.FindComponent("btnDelete0"), nullptr);
        ClickButton(dialog, "CancelButton");
    });
    EXPECT_EQ(QBE->ConditionCount(), 0);
}

TEST_F(QBEEventsTest, CancelLeavesTheConditionsAndTheFilterAsTheyWere) {
    Apply({{"Name", "starts with", "Sm"}, {"Qty", "less than", "10"}}, true);
    Run([&](TForm& dialog) {
        ClickButton(dialog, "btnContinue");
        FillRow(dialog, "fcb2", {"City", "equals", "Rome"});
        ClickButton(dialog, "btnDelete0");
        // Deleting row 0 does not renumber the others, so the Qty row is still reached as edtfcb1.
        SetValue(dialog, "edtfcb1", "99");
        ClickButton(dialog, "CancelButton");
    });
    // The stored code SW and the text typed by the user are kept as they are; the star appears
    // only in the expression built from them.
    EXPECT_EQ(Conditions(), (std::vector<std::string>{"Name SW Sm", "Qty < 10"}));
    EXPECT_EQ(QBE->ConditionCount(), 2);
    EXPECT_EQ(Customers->Filter(), "Name='Sm*' and Qty<10");
    EXPECT_EQ(Filtered, 1);
}

TEST_F(QBEEventsTest, ClearLeavesOneEmptyRowAndUnfiltersTheDatasetAtOnce) {
    // The "contains" row makes this a record test, so Clear has a handler to remove and not just
    // an expression. Smith passes the three conditions, which keeps the filter in force until
    // then.
    Apply({{"Name", "starts with", "Sm"}, {"Qty", "less than", "10"}, {"City", "contains", "o"}}, true);
    ASSERT_TRUE(Customers->Filtered());
    Run([&](TForm& dialog) {
        ClickButton(dialog, "ClearButton");
        // These checks run while the dialog is still open, which shows that Clear acts on the
        // dataset without waiting for OK.
        EXPECT_FALSE(Customers->Filtered());
        EXPECT_EQ(Customers->Filter(), "");
        EXPECT_FALSE(Customers->OnFilterRecord().Assigned());
        auto* box = Find<TScrollBox>(dialog, "TheScrollBox");
        EXPECT_EQ(box->ControlCount(), 4) << "field, operator, value and the plus button";
        EXPECT_EQ(Find<TEdit>(dialog, "edtfcb0")->Text(), "");
        EXPECT_EQ(tk::FindControl(dialog, "fcb0")->Top(), 23);
        EXPECT_EQ(tk::FindControl(dialog, "btnContinue")->Top(), 23);
        ClickButton(dialog, "CancelButton");
    });
    // Cancel drops changes to the rows but does not bring back a filter that Clear has removed.
    EXPECT_FALSE(Customers->Filtered());
}

// ---- the dialog ----

TEST_F(QBETest, WithAutoAdvanceAListClosingMovesTheFocusOnBeforeItsCloseUpEvent) {
    QBE->SetOptions(TZVQBEOptions{zorva::qbeAutoAdvance});
    Run([&](TForm& dialog) {
        auto* field = dynamic_cast<TZVQBEComboBox*>(tk::FindControl(dialog, "fcb0"));
        ASSERT_NE(field, nullptr);
        auto* op = dynamic_cast<TZVQBEComboBox*>(tk::FindControl(dialog, "ocbfcb0"));
        ASSERT_NE(op, nullptr);
        bool movedBeforeCloseUp = false;
        // The event records where the focus is at the moment it fires. Checking only after Choose
        // could not tell whether the focus moved before or after the event.
        field->OnCloseUp = [&](TObject*) { movedBeforeCloseUp = op->Focused(); };
        Choose(field, "Qty");
        EXPECT_TRUE(op->Focused());
        EXPECT_TRUE(movedBeforeCloseUp);
        Choose(op, "less than");
        EXPECT_TRUE(Find<TEdit>(dialog, "edtfcb0")->Focused());
        // Escape closes the list without a choice, and the focus still moves on.
        tk::Click(field);
        tk::PressKey(VK_ESCAPE);
        EXPECT_TRUE(op->Focused());
        ClickButton(dialog, "CancelButton");
    });
    // Options are read when the dialog is built, so a second run is needed to see the plain
    // behaviour.
    QBE->SetOptions({});
    Run([&](TForm& dialog) {
        auto* field = tk::FindControl(dialog, "fcb0");
        // The exact class is compared because a dynamic_cast to TComboBox would accept a
        // descendant too.
        EXPECT_EQ(field->ClassType(), TComboBox::StaticClass());
        Choose(dynamic_cast<TComboBox*>(field), "Qty");
        EXPECT_TRUE(dynamic_cast<TWinControl*>(field)->Focused());
        ClickButton(dialog, "CancelButton");
    });
}

TEST_F(QBETest, TheDialogShowsTheLabelsAndTheButtonsWithTheirPictures) {
    QBE->DialogLabels()->SetTitle("Search customers");
    QBE->DialogLabels()->SetOKButton("Go");
    // An empty glyph counts as width 0, so one number tells both whether a picture is there and
    // how wide it is.
    auto glyphWidth = [](TControl* c) {
        TBitmap* glyph = dynamic_cast<TBitBtn*>(c)->Glyph();
        return glyph->Empty() ? 0 : glyph->Width();
    };
    Run([&](TForm& dialog) {
        EXPECT_EQ(dialog.Caption(), "Search customers");
        EXPECT_EQ(dialog.BorderStyle(), bsSingle);
        EXPECT_EQ(dialog.BorderIcons(), TBorderIcons{biSystemMenu});
        EXPECT_EQ(tk::FindControl(dialog, "BottomPanel")->Height(), 69);
        EXPECT_EQ(Find<TScrollBox>(dialog, "TheScrollBox")->VertScrollBar()->Increment(), 23);
        auto* all = Find<TCheckBox>(dialog, "AllValues");
        EXPECT_EQ(all->Caption(), "&All Values Required");
        EXPECT_EQ(all->Left(), 10);
        EXPECT_EQ(all->Top(), 11);
        auto* cs = Find<TCheckBox>(dialog, "CaseSensitive");
        EXPECT_EQ(cs->Caption(), "Case S&ensitive");
        EXPECT_EQ(cs->Left(), dialog.ClientWidth() / 2);
        struct Button {
            const char* Name;
            const char* Caption;
            Integer Left;
            Integer GlyphWidth;
        };
        // A GlyphWidth of 0 in this table does not mean that there is no picture: the button shows
        // the one of its kind, whose size is not fixed here. The buttons stand 87 apart: 10, 97,
        // 184, 271, 358.
        for (const Button& b : {Button{"OKButton", "Go", 10, 0}, Button{"CancelButton", "Cancel", 97, 0},
                                Button{"ClearButton", "&Clear", 184, 16}, Button{"LoadButton", "&Load", 271, 16},
                                Button{"SaveButton", "&Save", 358, 16}}) {
            SCOPED_TRACE(b.Name);
            TControl* button = tk::FindControl(dialog, b.Name);
            EXPECT_EQ(button->Caption(), b.Caption);
            EXPECT_EQ(button->Left(), b.Left);
            EXPECT_EQ(button->Top(), 34);
            if (b.GlyphWidth) {
                EXPECT_EQ(glyphWidth(button), b.GlyphWidth);
            } else {
                EXPECT_GT(glyphWidth(button), 0) << "the kind's picture";
            }
        }
        // A button with a ModalResult closes a modal form with that result, so Save ends the
        // dialog in the same way as OK.
        EXPECT_EQ(dynamic_cast<TBitBtn*>(tk::FindControl(dialog, "SaveButton"))->ModalResult(), mrOk);
        EXPECT_FALSE(tk::FindControl(dialog, "LoadButton")->Enabled()) << "no file to load from";
        auto* plus = dynamic_cast<TBitBtn*>(tk::FindControl(dialog, "btnContinue"));
        EXPECT_EQ(plus->Caption(), "");
        EXPECT_EQ(plus->Glyph()->Width(), 13);
        // The only row is also the last and has no minus button, so a second row is needed before
        // btnDelete0 exists.
        ClickButton(dialog, "btnContinue");
        auto* minus = dynamic_cast<TSpeedButton*>(tk::FindControl(dialog, "btnDelete0"));
        ASSERT_NE(minus, nullptr);
        EXPECT_EQ(minus->Glyph()->Width(), 13);
        EXPECT_EQ(minus->Width(), 21);
        ClickButton(dialog, "CancelButton");
    });

    QBE->SetUseGlyphs(false);
    QBE->SetFilterFileName(Scratch.File("filters.db"));
    Run([&](TForm& dialog) {
        for (const char* name : {"OKButton", "CancelButton", "ClearButton", "LoadButton", "SaveButton"})
            EXPECT_EQ(glyphWidth(tk::FindControl(dialog, name)), 0) << name;
        // A file name alone enables Load, without the option that lets the user select a file.
        EXPECT_TRUE(tk::FindControl(dialog, "LoadButton")->Enabled());
        ClickButton(dialog, "CancelButton");
    });
    // The name is removed again so that the option alone accounts for the enabled button in the
    // next run.
    QBE->SetFilterFileName("");
    QBE->SetOptions(TZVQBEOptions{zorva::qbeCanSelectFile});
    Run([&](TForm& dialog) {
        EXPECT_TRUE(tk::FindControl(dialog, "LoadButton")->Enabled());
        ClickButton(dialog, "CancelButton");
    });
}

TEST_F(QBETest, WithoutADataSetExecuteShowsNothing) {
    QBE->SetDataSet(nullptr);
    // Execute is called directly and not through Run, whose queued steps would wait for a dialog
    // that never opens.
    QBE->Execute();
    EXPECT_EQ(tk::PendingModalHooks(), 0);
    EXPECT_EQ(Screen().FormCount(), 1) << "only the main form";
}

// ---- the component ----

TEST_F(QBETest, FieldsAreCheckedAgainstTheDataSetAndClearedWhenItGoes) {
    TStringList list;
    for (const char* f : {"City", "Notes"}) list.Add(f);
    QBE->SetFields(&list);
    // One unsuitable field refuses the whole list: City is valid, but the six names from the
    // fixture stay as they were.
    EXPECT_EQ(QBE->Fields()->CommaText(), "Name,City,Qty,Price,Joined,Active") << "a memo is refused silently";
    list.Delete(1);
    list.Add("Joined");
    QBE->SetFields(&list);
    EXPECT_EQ(QBE->Fields()->CommaText(), "City,Joined");

    // While designing, linking fills the offered fields and a refusal says why.
    QBE->SetDesigning(true);
    QBE->SetDataSet(nullptr);
    QBE->SetDataSet(Customers);
    // The component is unlinked first so that linking counts as a change. The offered fields are
    // then taken from the dataset, without the memo.
    EXPECT_EQ(QBE->Fields()->CommaText(), "Name,City,Qty,Price,Joined,Active");
    list.Add("Notes");
    Answer("OK");
    QBE->SetFields(&list);
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Error", "Field \"Notes\" is missing or of invalid type", {"OK"}}}));
    // The list of City, Joined and Notes is refused as a whole again, so the six filled in by
    // linking remain.
    EXPECT_EQ(QBE->Fields()->Count(), 6);

    // The component outlives the dataset and must drop its pointer to it. The fixture's Customers
    // still holds the old address afterwards and must not be used again in this test.
    Customers->Free();
    EXPECT_EQ(QBE->DataSet(), nullptr);
    EXPECT_EQ(QBE->Fields()->Count(), 0);
}

TEST(QBEComponent, PublishesItsPropertiesInOrderWithTheirDefaults) {
    // The starting index lets the caller skip the properties that precede the class's own in the
    // list.
    auto names = [](TClass c, std::size_t from) {
        std::vector<std::string> list;
        const auto& props = c->Properties();
        for (std::size_t i = from; i < props.size(); ++i) list.push_back(props[i]->Name);
        return list;
    };
    // The component's first two properties are the inherited ones, so its own start at index 2.
    // The labels and operators are checked from index 0, as nothing precedes theirs.
    EXPECT_EQ(names(TZVQBE::StaticClass(), 2),
              (std::vector<std::string>{"DataSet", "DialogLabels", "Fields", "FilterFileName", "OnFilter",
                                        "OnNoRecords", "Options", "UseDisplayLabels", "UseGlyphs"}));
    EXPECT_EQ(names(zorva::TZVQBELabels::StaticClass(), 0),
              (std::vector<std::string>{"AllValuesRequired", "CancelButton", "CaseSensitive", "ClearButton",
                                        "ClearFilterWarning", "ConfirmDeleteFilter", "DeleteFilterButtonCaption",
                                        "FilterSaved", "InvalidFilterFile", "InvalidFilterSyntax", "LoadButton",
                                        "LoadFilterTitle", "NoSavedFilters", "OKButton", "OpenFilterTitle",
                                        "Operators", "SaveButton", "SaveFilterPrompt", "SaveFilterTitle", "Title"}));
    EXPECT_EQ(names(zorva::TZVQBEOperators::StaticClass(), 0),
              (std::vector<std::string>{"Contains", "DoesNotContain", "DoesNotEqual", "Equals", "GreaterThan",
                                        "GreaterThanOrEqualTo", "LessThan", "LessThanOrEqualTo", "StartsWith"}));

    TZVQBE qbe(nullptr);
    // A set keeps one bit for each ordinal, so the fifth option is bit 4 and the value 16.
    // Equality also proves that no other option is on by default.
    EXPECT_EQ(qbe.Options().Bits(), 1u << 4) << "qbeWarnOnLoad is the fifth option";
    EXPECT_TRUE(qbe.UseGlyphs());
    // A property at its default is not written to the form file, so the declared defaults must
    // agree with what the constructor sets.
    for (const char* prop : {"Options", "UseGlyphs", "UseDisplayLabels"})
        EXPECT_FALSE(TZVQBE::StaticClass()->FindProperty(prop)->IsStored(&qbe)) << prop;
    EXPECT_EQ(qbe.DialogLabels()->ClearFilterWarning(),
              "Current filter conditions will be cleared!\rDo you wish to continue?");
    const zorva::TZVQBEOperators* ops = qbe.DialogLabels()->Operators();
    std::vector<std::string> captions, codes;
    // A caption and its code share an index: 6 gives "starts with" and SW. Changing the order of
    // one list without the other would store the wrong operator.
    for (int i = 0; i < zorva::TZVQBEOperators::Count; ++i) {
        captions.push_back(ops->Caption(i));
        codes.push_back(zorva::TZVQBEOperators::Code(i));
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"equals", "does not equal", "less than", "less than or equal to",
                                                  "greater than", "greater than or equal to", "starts with",
                                                  "contains", "does not contain"}));
    EXPECT_EQ(codes, (std::vector<std::string>{"=", "<>", "<", "<=", ">", ">=", "SW", "C", "DNC"}));

    // The labels are copied, not taken.
    zorva::TZVQBELabels other;
    other.SetTitle("Suche");
    other.Operators()->SetEquals("gleich");
    // The source is a local object, so keeping a pointer to it would leave the component with
    // labels that vanish. The nested operators have to be copied as well.
    qbe.SetDialogLabels(&other);
    EXPECT_EQ(qbe.DialogLabels()->Title(), "Suche");
    EXPECT_EQ(qbe.DialogLabels()->Operators()->Equals(), "gleich");
    EXPECT_NE(qbe.DialogLabels(), &other);
}

TEST(QBEComponent, RegisterPutsItOnThePaletteWithItsBitmapAndThePicturesAreThere) {
    // The module is found from the address of a function inside it, so the test looks in the
    // package that really contains the component and its pictures.
    const HMODULE package = ModuleFromAddress(reinterpret_cast<const void*>(&zorva::zvqbe::Register));
    ASSERT_NE(package, 0u);
    {
        // Registrations made while this object lives are credited to the package. The inner block
        // ends that before the checks, and UnRegisterModule relies on the credit to find what to
        // remove.
        TRegisteringModule credit(package);
        zorva::zvqbe::Register();
    }
    const std::vector<TClass> page = GetPaletteClasses("Zorva: Database");
    EXPECT_NE(std::find(page.begin(), page.end(), TZVQBE::StaticClass()), page.end());
    EXPECT_EQ(GetClass("TZVQBE"), TZVQBE::StaticClass());
    ASSERT_NE(FindPaletteBitmap(TZVQBE::StaticClass()), nullptr);
    struct Picture {
        const char* Name;
        Integer Size;
    };
    // The palette picture is 24 pixels square, those of the dialog's buttons 16, and the plus and
    // minus signs of the rows 13, which matches the glyph widths seen in the dialog.
    for (const Picture& p : {Picture{"TZVQBE", 24}, Picture{"BTNCLEARVALUES", 16}, Picture{"BTNLOADFILTER", 16},
                             Picture{"BTNSAVEFILTER", 16}, Picture{"BTNMINUSSIGN", 13}, Picture{"BTNPLUSSIGN", 13}}) {
        TBitmap bitmap;
        bitmap.LoadFromResourceName(package, p.Name);
        EXPECT_EQ(bitmap.Width(), p.Size) << p.Name;
        EXPECT_EQ(bitmap.Height(), p.Size) << p.Name;
    }
    // Removing the registration leaves the class registry clear of this component, and the failed
    // lookup below proves that the class was credited to this package.
    UnRegisterModule(package);
    EXPECT_EQ(GetClass("TZVQBE"), nullptr);
}

} // namespace
} // namespace qbetest
