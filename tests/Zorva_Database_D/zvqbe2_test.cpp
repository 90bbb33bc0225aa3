// TZVQBE2 through its dialog: the expression the rows make and its application, the
// parenthesis count, values checked before they are written unquoted, the row controls and
// their rules, and hand editing.

#include "db/tables/xbfiltertable.h"
#include "fd_form.h"
#include "ui/stdctrls/memo.h"
#include "ui/stdctrls/panel.h"
#include "zvqbe2_fixture.h"

namespace qbe2test {
namespace {

using Names = std::vector<std::string>;

// Each case runs the dialog once, compares the expression character by character, spaces included,
// and then checks which records it selects. The second check shows that the text is not just well
// formed but means what the rows say.
TEST_F(TQbe2Test, RowsMakeTheExpressionWithTheirJoinersAndParentheses) {
    struct Case {
        const char* What;
        // A row without a value is dropped together with its joiner. In the last case Price goes,
        // so the Qty row becomes the last one and its " AND " is cut, leaving "(Qty<=3) ".
        std::vector<TRowEntry> Rows;
        // The box puts one "(" before the first term. With the joiner ") OR" it gives "(",
        // "(Qty<5) ", ") OR" and "(Name='Sm*') ", and since that joiner closes it again, nothing
        // is added at the end.
        bool LeadingParenthesis;
        std::string Expression;
        // Names are listed in the dataset's order with repeats; an empty string stands for the
        // record whose name is null.
        Names Selected;
    };
    // Open parentheses are balanced at the end. In the third case " OR (" opens one and the last
    // row has no joiner, so a ")" is added, and the result equals the second case, where the user
    // chose ")". A joiner such as " OR " on the last row is dropped, as it would have nothing to
    // join.
    const Case cases[] = {
        {"two rows joined by AND",
         {{"Name", "equals", "Smith", " AND "}, {"Qty", "greater than", "5", ""}},
         false,
         "(Name='Smith')  AND (Qty>5) ",
         {"Smith"}},
        {"the closing joiner of the last row stays",
         {{"Name", "equals", "Smith", " OR ("}, {"Qty", "greater than", "8", " AND "}, {"Price", "less than", "4", ")"}},
         false,
         "(Name='Smith')  OR ((Qty>8)  AND (Price<4) )",
         {"Smith", "Smith", "Jones"}},
        {"a missing closing parenthesis is added",
         {{"Name", "equals", "Smith", " OR ("}, {"Qty", "greater than", "8", " AND "}, {"Price", "less than", "4", ""}},
         false,
         "(Name='Smith')  OR ((Qty>8)  AND (Price<4) )",
         {"Smith", "Smith", "Jones"}},
        {"the leading parenthesis opens before the first row",
         {{"Qty", "less than", "5", ") OR"}, {"Name", "starts with", "Sm", ""}},
         true,
         "((Qty<5) ) OR(Name='Sm*') ",
         {"Smith", "Smith", "Smythe", "O'Hara", ""}},
        {"the joiner of the last row is cut off",
         {{"Name", "does not equal", "Smith", " AND "}, {"Qty", "greater than or equal to", "8", " OR "}},
         false,
         "(Name<>'Smith')  AND (Qty>=8) ",
         {"Jones", "Smythe"}},
        {"null tests need no value",
         {{"Name", "is null", "", " OR "}, {"Born", "is not null", "", ""}},
         false,
         " (Name=NULL )  OR  (Born<>NULL ) ",
         {"Smith", "Smith", "Jones", "Goldsmith", "Smythe", "O'Hara", ""}},
        {"quotes in a value are doubled; dates are quoted",
         {{"Name", "equals", "O'Hara", " OR "}, {"Born", "equals", "2/3/1990", ""}},
         false,
         "(Name='O''Hara')  OR (Born='2/3/1990') ",
         {"Smith", "Jones", "O'Hara"}},
        {"rows without a value are left out",
         {{"Name", "equals", "", " AND "}, {"Qty", "less than or equal to", "3", " AND "}, {"Price", "greater than", "", ""}},
         false,
         "(Qty<=3) ",
         {"Smith", "O'Hara"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OnDialogRows(c.Rows, c.LeadingParenthesis);
        Qbe->Execute();
        EXPECT_EQ(People->Filter(), c.Expression);
        EXPECT_TRUE(People->Filtered());
        EXPECT_EQ(Column(*People), c.Selected);
        // A hook left over here would answer the clearing dialog below instead of this case's
        // form, so the test stops.
        ASSERT_EQ(tk::PendingModalHooks(), 0);
        // The next dialog starts from the conditions just applied: clear them.
        OnDialog([](TForm& f) {
            tk::Click(tk::FindControl(f, "btnClear"));
            tk::Click(tk::FindControl(f, "btnOK"));
        });
        Qbe->Execute();
        // Clearing and pressing OK does more than empty the rows: it drops the stored conditions
        // and switches the dataset's filter off.
        EXPECT_EQ(Qbe->ConditionCount(), 0);
        EXPECT_FALSE(People->Filtered());
    }
}

TEST_F(TQbe2Test, TheStoredConditionsAreTheRowsThatSaySomething) {
    // The middle row has no value, so it vanishes along with its " AND ". The first row's " OR ("
    // then leads straight to the null test, and its open parenthesis is closed at the end.
    OnDialogRows({{"Name", "equals", "Smith", " OR ("}, {"Qty", "", "", " AND "}, {"Born", "is null", "", ""}});
    Qbe->Execute();
    EXPECT_EQ(People->Filter(), "(Name='Smith')  OR ( (Born=NULL ) )");
    EXPECT_EQ(Column(*People), (Names{"Smith", "Smith", ""}));
    EXPECT_EQ(Qbe->ConditionCount(), 2);
    EXPECT_EQ(LinesOf(Qbe->ConditionFields()), (Names{"Name", "Born"}));
    // The null test stores an empty value and "NULL" as its operator. The empty entry keeps the
    // lists equally long, so index 1 is Born in all four of them.
    EXPECT_EQ(LinesOf(Qbe->ConditionValues()), (Names{"Smith", ""}));
    EXPECT_EQ(LinesOf(Qbe->ConditionOperators()), (Names{"=", "NULL"}));
    EXPECT_EQ(LinesOf(Qbe->ConditionJoiners()), (Names{" OR (", ""}));

    // The next dialog shows them again.
    OnDialog([](TForm& f) {
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "fcb0")), "Name");
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "bcbfcb0")), " OR (");
        EXPECT_EQ(Find<TCustomEdit>(f, "edtfcb0")->Text(), "Smith");
        // Born was typed into the third row but returns as the second: rows are built from the
        // stored conditions and numbered afresh, without a gap for the dropped one.
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "fcb1")), "Born");
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "ocbfcb1")), "is null");
        // A null test takes no value, so its edit is disabled here too, when the row is rebuilt
        // from stored conditions.
        EXPECT_FALSE(Find<TCustomEdit>(f, "edtfcb1")->Enabled());
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "bcbfcb1")), "");
        EXPECT_EQ(f.FindComponent("fcb2"), nullptr);
        EXPECT_NE(f.FindComponent("btnDelete0"), nullptr) << "every row but the last has a minus button";
        EXPECT_EQ(f.FindComponent("btnDelete1"), nullptr);
        EXPECT_EQ(Find<TLabel>(f, "lblfcb1")->Caption(), "2");
        tk::Click(tk::FindControl(f, "btnCancel"));
    });
    Qbe->Execute();
    EXPECT_EQ(Qbe->ConditionCount(), 2) << "Cancel keeps them";
}

TEST_F(TQbe2Test, TooManyClosedParenthesesRaiseAndApplyNothing) {
    // A filter is put in effect first, so that the checks in the loop can tell "left as it was"
    // from "cleared".
    People->SetFilter("Qty>1");
    People->SetFiltered(true);
    struct Case {
        const char* What;
        std::vector<TRowEntry> Rows;
    };
    // The count takes the expression as plain text. "(Name='a)')" has one opening and two closing
    // parentheses, even though one of them stands inside quotes. In the second case
    // "(Name='Smith') ) OR(Qty>5) " has two opening and three closing. Unlike a missing ")", a
    // surplus one cannot be repaired by adding something at the end.
    const Case cases[] = {
        {"a value with a closing parenthesis", {{"Name", "equals", "a)", ""}}},
        {"a closing joiner too many", {{"Name", "equals", "Smith", ") OR"}, {"Qty", "greater than", "5", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OnDialogRows(c.Rows);
        // RaisedMessage gives the exception's class and text in one string, so both are checked
        // here.
        EXPECT_EQ(RaisedMessage([&] { Qbe->Execute(); }),
                  "EDatabaseError: Invalid filter syntax: Too many closed parentheses");
        EXPECT_EQ(People->Filter(), "Qty>1");
        EXPECT_TRUE(People->Filtered());
        EXPECT_EQ(Qbe->ConditionCount(), 0) << "the conditions stay as they were";
        EXPECT_EQ(Qbe->ConditionFields().Count(), 0);
    }
    // Pending messages are handled before the forms are counted, so a dialog whose release is
    // still queued is not mistaken for one left open.
    tk::ProcessMessages();
    EXPECT_EQ(Screen().FormCount(), 1) << "the dialog is gone";
}

// Numbers go into the expression without quotes, so their text would become part of the filter's
// syntax. "5 or Name='x'" would then add a second condition instead of being a value; the
// conversion to the field's type stops it before the filter is touched.
TEST_F(TQbe2Test, AValueWrittenWithoutQuotesMustBeANumberOfItsField) {
    People->SetFilter("Qty>1");
    People->SetFiltered(true);
    struct Case {
        TRowEntry Row;
        std::string Raised;
    };
    // The type of the field decides the check: "1.5" is refused for the integer Qty, though Price
    // would take such a value. "Qty" is refused as a value because a bare word would read as a
    // field name, and "NAN" because it is no number to compare with.
    const Case cases[] = {
        {{"Qty", "greater than", "5 or Name='x'", ""}, "EConvertError: '5 or Name='x'' is not a valid integer value"},
        {{"Qty", "equals", "1.5", ""}, "EConvertError: '1.5' is not a valid integer value"},
        {{"Price", "less than", "Qty", ""}, "EConvertError: 'Qty' is not a valid floating point value"},
        {{"Price", "less than", "NAN", ""}, "EConvertError: 'NAN' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row.Value);
        OnDialogRows({c.Row});
        EXPECT_EQ(RaisedMessage([&] { Qbe->Execute(); }), c.Raised);
        EXPECT_EQ(People->Filter(), "Qty>1");
        EXPECT_TRUE(People->Filtered());
        EXPECT_EQ(Qbe->ConditionCount(), 0);
    }
    // A field the dataset lacks is named by the dataset's own error.
    Qbe->Fields()->Add("Ghost");
    OnDialogRows({{"Ghost", "equals", "5", ""}});
    std::string raised = RaisedMessage([&] { Qbe->Execute(); });
    // Only the start and one part of the message are compared, which leaves the rest of the
    // dataset's wording open.
    EXPECT_EQ(raised.rfind("EDatabaseError: ", 0), 0u) << raised;
    EXPECT_NE(raised.find("Field 'Ghost' not found"), std::string::npos) << raised;
    EXPECT_EQ(People->Filter(), "Qty>1");

    // A valid value goes through after the failures, which shows that they left the component
    // usable and that the decimal form is written as typed.
    OnDialogRows({{"Price", "greater than", "4.5", ""}});
    Qbe->Execute();
    EXPECT_EQ(People->Filter(), "(Price>4.5) ");
    EXPECT_EQ(Column(*People), (Names{"Smythe", "O'Hara"}));
}


// The xBase dialect, applied to an Advantage-style table over a real dBASE file.
class TQbe2AdvantageTest : public TQbe2Test {
protected:
    // The base set-up runs first, because Owner, Scratch, People and Qbe are used here. The new
    // table must be defined, created and opened before the records of People are copied into it,
    // so both datasets hold the same people and the results can be compared with the other tests.
    // Price is left out.
    void SetUp() override {
        TQbe2Test::SetUp();
        Table = new TXBaseFilterTable(Owner);
        Table->SetDatabaseName(Scratch.Path());
        Table->SetTableName("people.dbf");
        Table->FieldDefs().Add("NAME", ftString, 20);
        Table->FieldDefs().Add("QTY", ftInteger);
        Table->FieldDefs().Add("BORN", ftDate);
        Table->CreateTable();
        Table->Open();
        People->First();
        while (!People->Eof()) {
            // The values are matched by position, so they have to follow the order in which the
            // fields were defined: NAME, QTY, BORN.
            Table->AppendRecord({People->FieldByName("Name")->Value(), People->FieldByName("Qty")->Value(),
                                 People->FieldByName("Born")->Value()});
            People->Next();
        }
        Qbe->SetDataSet(Table);
        // The list still names the fields of People, including Price, which this table lacks. It
        // is refilled with the upper-case names that will appear in the expressions.
        Qbe->Fields()->Clear();
        for (const char* f : {"NAME", "QTY", "BORN"}) Qbe->Fields()->Add(f);
        Qbe->SetUsingAdvantageTables(true);
    }
    // Owner holds the table; this is just a reference for the tests, valid once SetUp has run.
    TXBaseFilterTable* Table = nullptr;
};

TEST_F(TQbe2AdvantageTest, TheTermsAreTheXBaseDialectAndTheTableSelectsByThem) {
    struct Case {
        const char* What;
        std::vector<TRowEntry> Rows;
        // Without it the value is converted to upper case and the field wrapped in UPPER, so
        // "smith" becomes 'SMITH' and finds "Smith". With it both stay as they are, so 'sm'$NAME
        // finds Goldsmith but neither Smith nor Smythe.
        bool CaseSensitive;
        std::string Expression;
        Names Selected;
    };
    // In this dialect "==" compares the whole trimmed text while a single "=" matches its
    // beginning, so 'SM' also finds Smythe. "$" asks whether the left text occurs in the right
    // one, hence the value comes first. Dates go through CTOD, and null tests use EMPTY. Joiners
    // and closing parentheses follow the same rules as in the classic dialect.
    const Case cases[] = {
        {"equals ignores case and the padding",
         {{"NAME", "equals", "smith", ""}}, false, "( TRIM(UPPER(NAME))=='SMITH') ", {"Smith", "Smith"}},
        {"starts with", {{"NAME", "starts with", "sm", ""}}, false, "( TRIM(UPPER(NAME))='SM') ",
         {"Smith", "Smith", "Smythe"}},
        {"case-sensitive equals", {{"NAME", "equals", "Smith", ""}}, true, "( TRIM(NAME)=='Smith') ", {"Smith", "Smith"}},
        {"contains", {{"NAME", "contains", "mit", ""}}, false, "('MIT'$ UPPER(NAME)) ",
         {"Smith", "Smith", "Goldsmith"}},
        {"case-sensitive contains", {{"NAME", "contains", "sm", ""}}, true, "('sm'$NAME) ", {"Goldsmith"}},
        {"does not contain", {{"NAME", "does not contain", "MIT", ""}}, false, "( NOT ('MIT'$ UPPER(NAME))) ",
         {"Jones", "Smythe", "O'Hara", ""}},
        {"joined by AND", {{"NAME", "equals", "smith", " AND "}, {"QTY", "greater than", "5", ""}}, false,
         "( TRIM(UPPER(NAME))=='SMITH')  AND (QTY>5) ", {"Smith"}},
        {"OR with parentheses", {{"QTY", "equals", "9", " OR ("}, {"NAME", "starts with", "o", " AND "},
                                 {"QTY", "less than", "3", ""}}, false,
         "(QTY==9)  OR (( TRIM(UPPER(NAME))='O')  AND (QTY<3) )", {"Jones", "O'Hara"}},
        {"a date with CTOD", {{"BORN", "equals", "2/3/1990", ""}}, false, "(BORN== CTOD('2/3/1990')) ",
         {"Smith", "Jones"}},
        {"a date range", {{"BORN", "greater than or equal to", "1/1/1990", " AND "},
                          {"BORN", "less than", "1/1/2000", ""}}, false,
         "(BORN>= CTOD('1/1/1990'))  AND (BORN< CTOD('1/1/2000')) ", {"Smith", "Jones", "O'Hara"}},
        {"null tests", {{"NAME", "is null", "", " OR "}, {"QTY", "equals", "9", ""}}, false,
         " ( EMPTY(NAME) )  OR (QTY==9) ", {"Jones", ""}},
        {"not null", {{"NAME", "is not null", "", " AND "}, {"QTY", "less than", "4", ""}}, false,
         " ( ! EMPTY(NAME) )  AND (QTY<4) ", {"Smith", "O'Hara"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OnDialogRows(c.Rows, false, c.CaseSensitive);
        Qbe->Execute();
        EXPECT_EQ(Table->Filter(), c.Expression);
        EXPECT_TRUE(Table->Filtered());
        // The field is named because this table's is called NAME. The rows come back in the order
        // they were copied in.
        EXPECT_EQ(Column(*Table, "NAME"), c.Selected);
        OnDialog([](TForm& f) {
            tk::Click(tk::FindControl(f, "btnClear"));
            tk::Click(tk::FindControl(f, "btnOK"));
        });
        Qbe->Execute();
        ASSERT_EQ(tk::PendingModalHooks(), 0);
    }
}

// The layout is checked twice, with short names and with a label wider than the field list's
// normal width. The second pass shows which controls move along with the list and which keep their
// places.
TEST_F(TQbe2Test, TheDialogLaysOutItsRowsAndButtons) {
    struct Case {
        const char* What;
        bool LongLabel;
    };
    for (const Case& c : {Case{"short names", false}, Case{"a long display label", true}}) {
        SCOPED_TRACE(c.What);
        Qbe->SetUseDisplayLabels(c.LongLabel);
        // In the first pass the label is set to an empty text and labels are not used, so the list
        // shows the plain field name.
        People->FieldByName("Born")->SetDisplayLabel(c.LongLabel ? "Date of birth as written in the register" : "");
        OnDialog([&](TForm& f) {
            EXPECT_EQ(f.Caption(), "Filter Condition");
            EXPECT_EQ(f.BorderStyle(), bsSingle);
            EXPECT_EQ(f.BorderIcons(), TBorderIcons{biSystemMenu});
            auto* fcb = Find<TComboBox>(f, "fcb0");
            // The field list is at least 111 wide and grows with its longest entry. What it gains
            // is passed on to the form's width and to the position of each control to its right.
            const Integer extra = fcb->Width() - 111;
            if (c.LongLabel) EXPECT_GT(extra, 0);
            else EXPECT_EQ(extra, 0);
            EXPECT_EQ(f.Width(), extra + 520);
            EXPECT_EQ(fcb->Left(), 17);
            EXPECT_EQ(fcb->Top(), 23);
            EXPECT_EQ(ChosenText(fcb), "Name");
            EXPECT_EQ(fcb->Items()->Count(), 4);
            EXPECT_EQ(fcb->Items()->Strings(3), c.LongLabel ? "Date of birth as written in the register" : "Born");
            auto* label = Find<TLabel>(f, "lblfcb0");
            EXPECT_EQ(label->Caption(), "1");
            EXPECT_EQ(label->Left(), 2);
            EXPECT_EQ(label->Top(), 26);
            auto* ocb = Find<TComboBox>(f, "ocbfcb0");
            // Each control starts one pixel after the one before it ends: 17 + 111 + 1 = 129 for
            // the operators, 129 + 116 + 1 = 246 for the value, 246 + 150 + 1 = 397 for the joiner
            // and 397 + 70 + 1 = 468 for the plus button. The extra width is added to each.
            EXPECT_EQ(ocb->BoundsRect(), Bounds(extra + 129, 23, 116, ocb->Height()));
            EXPECT_EQ(ocb->DropDownCount(), 11);
            EXPECT_EQ(ChosenText(ocb), "equals");
            EXPECT_EQ(Find<TCustomEdit>(f, "edtfcb0")->Left(), extra + 246);
            EXPECT_EQ(Find<TCustomEdit>(f, "edtfcb0")->Width(), 150);
            auto* bcb = Find<TComboBox>(f, "bcbfcb0");
            EXPECT_EQ(bcb->Left(), extra + 397);
            EXPECT_EQ(bcb->Width(), 70);
            // No joiner is chosen at first, which is also why the plus button below starts
            // disabled.
            EXPECT_EQ(bcb->ItemIndex(), -1);
            // These texts go into the expression exactly as they stand, so their spaces matter: ")
            // OR" has none at its end, and the next term follows it directly.
            EXPECT_EQ(LinesOf(*bcb->Items()), (Names{" AND ", " OR ", " AND (", " OR (", ") AND", ") OR", ") AND (",
                                                     ") OR (", ")"}));
            auto* plus = tk::FindControl(f, "btnContinue");
            EXPECT_EQ(plus->BoundsRect(), Bounds(extra + 468, 23, 21, 21));
            EXPECT_FALSE(plus->Enabled());
            EXPECT_EQ(Find<TPanel>(f, "BottomPanel")->Height(), 69);
            auto* cs = Find<TCheckBox>(f, "CaseSensitive");
            EXPECT_EQ(cs->Caption(), "Case S&ensitive Comparisons");
            // The controls of the bottom panel do not shift with the extra width; the same numbers
            // hold in both passes.
            EXPECT_EQ(cs->Left(), 53);
            EXPECT_EQ(cs->Top(), 11);
            auto* paren = Find<TCheckBox>(f, "LeadingParenthesis");
            EXPECT_EQ(paren->Caption(), "Use Leading &Parenthesis");
            // The right edge is checked, not the left one, so the width of the box itself is left
            // open.
            EXPECT_EQ(paren->Left() + paren->Width(), 478);
            // The five buttons stand 87 pixels apart in one line.
            const std::pair<const char*, Integer> buttons[] = {
                {"btnOK", 53}, {"btnCancel", 140}, {"btnClear", 227}, {"btnLoadFilter", 314}, {"btnSaveFilter", 401}};
            for (auto [name, left] : buttons) {
                EXPECT_EQ(tk::FindControl(f, name)->Left(), left) << name;
                EXPECT_EQ(tk::FindControl(f, name)->Top(), 34) << name;
            }
            EXPECT_EQ(Find<TBitBtn>(f, "btnClear")->Caption(), "&Clear");
            EXPECT_EQ(Find<TBitBtn>(f, "btnClear")->Glyph()->Width(), 16);
            EXPECT_FALSE(tk::FindControl(f, "btnLoadFilter")->Enabled()) << "no file and no choosing";
            EXPECT_EQ(f.ActiveControl(), fcb);
            tk::Click(tk::FindControl(f, "btnCancel"));
        });
        Qbe->Execute();
    }
}

TEST_F(TQbe2Test, OperatorsFollowTheFieldTypeAndTheDialect) {
    // Each list extends the one before it, so the common operators keep their positions whatever
    // the field type or dialect.
    const Names general{"equals", "does not equal", "less than", "less than or equal to", "greater than",
                        "greater than or equal to", "is null", "is not null"};
    Names strings = general;
    strings.push_back("starts with");
    Names advantage = strings;
    advantage.push_back("contains");
    advantage.push_back("does not contain");
    for (bool xbase : {false, true}) {
        SCOPED_TRACE(xbase ? "Advantage" : "classic");
        // People is no xBase table, but this does no harm here: the dialog is cancelled each time,
        // so no expression in that dialect is ever applied to it.
        Qbe->SetUsingAdvantageTables(xbase);
        OnDialog([&](TForm& f) {
            auto* ocb = Find<TComboBox>(f, "ocbfcb0");
            EXPECT_EQ(LinesOf(*ocb->Items()), xbase ? advantage : strings);
            // The operator list of the row is refilled in place when the field changes, so the
            // pointer taken above stays good. Going back to Name at the end shows that the text
            // operators return.
            Choose(Find<TComboBox>(f, "fcb0"), "Qty");
            EXPECT_EQ(LinesOf(*ocb->Items()), general);
            Choose(Find<TComboBox>(f, "fcb0"), "Born");
            EXPECT_EQ(LinesOf(*ocb->Items()), general);
            Choose(Find<TComboBox>(f, "fcb0"), "Name");
            EXPECT_EQ(LinesOf(*ocb->Items()), xbase ? advantage : strings);
            tk::Click(tk::FindControl(f, "btnCancel"));
        });
        Qbe->Execute();
    }
    // Translated captions show in the lists.
    Qbe->DialogLabels()->Operators()->SetIsNull("ist leer");
    OnDialog([](TForm& f) {
        // Index 6 is "is null" in both dialects, so it does not matter that the loop leaves the
        // Advantage setting on.
        EXPECT_EQ(Find<TComboBox>(f, "ocbfcb0")->Items()->Strings(6), "ist leer");
        tk::Click(tk::FindControl(f, "btnCancel"));
    });
    Qbe->Execute();
}

TEST_F(TQbe2Test, ThePlusButtonWaitsForTheLastRowsJoiner) {
    OnDialog([](TForm& f) {
        auto* plus = tk::FindControl(f, "btnContinue");
        // Describes each row present as "name@top:label", for example "fcb1@46:2". It goes by the
        // number in the name and not by the place on screen, so a row that has moved shows as a
        // changed top and label. Numbers without a row are skipped.
        auto rows = [&] {
            Names shown;
            for (int n = 0; n < 4; ++n)
                if (auto* fcb = dynamic_cast<TControl*>(f.FindComponent("fcb" + std::to_string(n))))
                    shown.push_back("fcb" + std::to_string(n) + "@" + std::to_string(fcb->Top()) + ":" +
                                    Find<TLabel>(f, "lblfcb" + std::to_string(n))->Caption());
            return shown;
        };
        tk::PressKey(VK_INSERT);
        EXPECT_EQ(rows(), (Names{"fcb0@23:1"})) << "Insert waits as the button does";
        Choose(Find<TComboBox>(f, "bcbfcb0"), " OR ");
        EXPECT_TRUE(plus->Enabled());
        tk::PressKey(VK_INSERT);
        // Rows stand 23 pixels apart, at 23, 46 and 69. The plus button moves down with the last
        // one, and the row above it gets a minus button.
        EXPECT_EQ(rows(), (Names{"fcb0@23:1", "fcb1@46:2"}));
        EXPECT_FALSE(plus->Enabled()) << "the new last row has no joiner yet";
        EXPECT_EQ(plus->Top(), 46);
        EXPECT_EQ(tk::FindControl(f, "btnDelete0")->Top(), 23);
        Choose(Find<TComboBox>(f, "bcbfcb0"), " AND ");
        EXPECT_FALSE(plus->Enabled()) << "an earlier row's joiner does not count";
        Choose(Find<TComboBox>(f, "bcbfcb1"), " OR ");
        tk::Click(plus);
        EXPECT_EQ(rows(), (Names{"fcb0@23:1", "fcb1@46:2", "fcb2@69:3"}));
        // Deleting the middle row moves the last one up and renumbers it.
        tk::Click(tk::FindControl(f, "btnDelete1"));
        // The third row moves from 69 to 46 and its label changes from 3 to 2, but its controls
        // keep the number 2 in their names. From here on, names and places no longer agree.
        EXPECT_EQ(rows(), (Names{"fcb0@23:1", "fcb2@46:2"}));
        EXPECT_EQ(f.FindComponent("ocbfcb1"), nullptr);
        EXPECT_EQ(f.FindComponent("bcbfcb1"), nullptr);
        EXPECT_EQ(plus->Top(), 46);
        // The next row takes the freed number and stands last.
        FillRow(f, 2, {"Qty", "greater than", "8", " OR "});
        tk::Click(plus);
        EXPECT_EQ(rows(), (Names{"fcb0@23:1", "fcb1@69:3", "fcb2@46:2"}));
        // The empty joiner leaves the row's earlier choice alone, so the " AND " chosen above is
        // still there when the expression is made.
        FillRow(f, 0, {"Name", "equals", "Smith", ""});
        FillRow(f, 1, {"Name", "equals", "Jones", " OR "});
        tk::Click(tk::FindControl(f, "btnOK"));
    });
    Qbe->Execute();
    // Conditions are stored by field combo number, not by place.
    EXPECT_EQ(People->Filter(), "(Name='Smith')  AND (Name='Jones')  OR (Qty>8) ");
    EXPECT_EQ(LinesOf(Qbe->ConditionValues()), (Names{"Smith", "Jones", "8"}));
    EXPECT_EQ(LinesOf(Qbe->ConditionJoiners()), (Names{" AND ", " OR ", ""}));
    EXPECT_EQ(Column(*People), (Names{"Jones"}));
}

// Follows the Save button through one dialog: with a single row it depends on that row having a
// value or a null test, and with two it stays on. The dialog ends by saving a null test, whose
// record is then read back from the table.
TEST_F(TQbe2Test, TheSaveButtonFollowsTheRowsAndTheirValues) {
    Qbe->SetFilterFileName(Scratch.File("nulls.db"));
    OnDialog([](TForm& f) {
        auto* save = Find<TBitBtn>(f, "btnSaveFilter");
        auto* edit = Find<TCustomEdit>(f, "edtfcb0");
        EXPECT_FALSE(save->Enabled()) << "nothing stored when the dialog opened";
        EXPECT_TRUE(tk::FindControl(f, "btnLoadFilter")->Enabled()) << "a file is named";
        Choose(Find<TComboBox>(f, "ocbfcb0"), "is not null");
        EXPECT_FALSE(edit->Enabled());
        EXPECT_TRUE(save->Enabled()) << "a null test needs no value";
        // Returning to an operator that needs a value enables the edit again, and since the edit
        // is still empty, Save goes off.
        Choose(Find<TComboBox>(f, "ocbfcb0"), "equals");
        EXPECT_TRUE(edit->Enabled());
        EXPECT_FALSE(save->Enabled());
        // Keys go to the control with the focus, so the edit is clicked before typing. The single
        // character and the backspace show that the button follows each change of the text and not
        // just the leaving of the edit.
        tk::Click(edit);
        tk::TypeText("x");
        EXPECT_TRUE(save->Enabled());
        tk::PressKey(VK_BACK);
        EXPECT_FALSE(save->Enabled());
        // With two rows Save stays on.
        Choose(Find<TComboBox>(f, "bcbfcb0"), " AND ");
        tk::Click(tk::FindControl(f, "btnContinue"));
        // The second row's value is typed and deleted again, which would turn Save off if there
        // were just one row.
        tk::Click(Find<TCustomEdit>(f, "edtfcb1"));
        tk::TypeText("y");
        tk::PressKey(VK_BACK);
        EXPECT_TRUE(save->Enabled());
        // Back to one row with a null test, and save it.
        tk::Click(tk::FindControl(f, "btnClear"));
        // Clearing leaves one row without a value, so the null test has to be chosen anew before
        // there is something to save.
        Choose(Find<TComboBox>(f, "ocbfcb0"), "is null");
        EXPECT_TRUE(save->Enabled());
        tk::Click(save);
    });
    // Queued after the dialog's hook, since the description is asked for once Save has closed the
    // dialog. The form is checked here in full, including the description it proposes.
    tk::WhenModal([](TForm& f) {
        EXPECT_EQ(f.Caption(), "Save Filter");
        EXPECT_EQ(Find<TLabel>(f, "Prompt")->Caption(), "Enter a description for this filter");
        EXPECT_EQ(Find<TCustomEdit>(f, "Value")->Text(), "<new filter>");
        Find<TCustomEdit>(f, "Value")->SelectAll();
        tk::TypeText("No name");
        tk::Click(tk::FindControl(f, "OK"));
    });
    Answer("OK");
    Qbe->Execute();
    EXPECT_EQ(People->Filter(), " (Name=NULL ) ");
    EXPECT_EQ(Column(*People), (Names{""}));
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Information", "Filter saved!", {"OK"}}}));

    // The table is read directly instead of through a second dialog, and it is opened only after
    // Execute has finished with the file.
    TTable saved(nullptr);
    saved.SetDatabaseName(Scratch.Path());
    saved.SetTableName("nulls.db");
    saved.Open();
    ASSERT_EQ(saved.RecordCount(), 1);
    EXPECT_EQ(saved.FieldByName("DESC")->AsString(), "No name");
    EXPECT_EQ(saved.FieldByName("OPERATORS")->AsString(), "NULL\r\n");
    // The null test has no value but still gets its line, so the line numbers of the lists stay in
    // step.
    EXPECT_EQ(saved.FieldByName("VALUES")->AsString(), "\r\n");

    // A dialog opened with stored conditions can save them at once.
    OnDialog([](TForm& f) {
        // Unlike a dialog opened without conditions, this one has a row with content from the
        // start, so the button is on without any input.
        EXPECT_TRUE(tk::FindControl(f, "btnSaveFilter")->Enabled());
        tk::Click(tk::FindControl(f, "btnCancel"));
    });
    Qbe->Execute();
}

TEST_F(TQbe2Test, AutoAdvanceMovesOnWhenAListCloses) {
    for (bool advance : {false, true}) {
        SCOPED_TRACE(advance ? "qboAutoAdvance" : "without");
        Qbe->SetOptions(advance ? TZVQBE2Options{qboAutoAdvance} : TZVQBE2Options{});
        OnDialog([&](TForm& f) {
            auto* fcb = Find<TComboBox>(f, "fcb0");
            // The three lists are of the advancing class only when the option is set; otherwise
            // they are plain combo boxes. The option is read when the dialog is built.
            EXPECT_EQ(dynamic_cast<TZVQBE2ComboBox*>(fcb) != nullptr, advance);
            EXPECT_EQ(dynamic_cast<TZVQBE2ComboBox*>(Find<TComboBox>(f, "ocbfcb0")) != nullptr, advance);
            EXPECT_EQ(dynamic_cast<TZVQBE2ComboBox*>(Find<TComboBox>(f, "bcbfcb0")) != nullptr, advance);
            Choose(fcb, "Qty");
            // With the option the focus goes from the field to its operators, and from there to
            // the value. Without it the focus stays on the list just used, which the same lines
            // check.
            EXPECT_EQ(f.ActiveControl(), advance ? tk::FindControl(f, "ocbfcb0") : fcb);
            Choose(Find<TComboBox>(f, "ocbfcb0"), "less than");
            EXPECT_EQ(f.ActiveControl(), tk::FindControl(f, advance ? "edtfcb0" : "ocbfcb0"));
            // A list closed without a choice moves on too.
            tk::Click(Find<TComboBox>(f, "bcbfcb0"));
            tk::PressKey(VK_ESCAPE);
            if (advance) {
                EXPECT_NE(f.ActiveControl(), tk::FindControl(f, "bcbfcb0"));
            }
            tk::Click(tk::FindControl(f, "btnCancel"));
        });
        Qbe->Execute();
    }
}

TEST_F(TQbe2Test, TheExpressionCanBeEditedByHandBeforeItApplies) {
    Qbe->SetOptions({qboManualEdit});
    struct Case {
        const char* What;
        std::string Confirm;      // the answer to "edit by hand?"
        std::string Edited;       // typed over the memo, "" for Cancel
        std::string Filter;
        Names Selected;
    };
    // The first case also shows that the text is trimmed: the blanks at both ends and the line
    // break are gone when it becomes the filter, while the spaces inside stay. Refusing and
    // cancelling both end with the expression made from the row.
    const Case cases[] = {
        {"edited", "Yes", "  Qty > 8 \r\n", "Qty > 8", {"Jones"}},
        {"not wanted", "No", "", "(Qty>6) ", {"Smith", "Jones", "Smythe"}},
        {"cancelled", "Yes", "", "(Qty>6) ", {"Smith", "Jones", "Smythe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Messages.clear();
        OnDialogRows({{"Qty", "greater than", "6", ""}});
        // Answer is not used here because the form itself is checked as well. The hook therefore
        // records the message on its own, with an empty list of buttons.
        tk::WhenModal([this, c](TForm& f) {
            Messages.push_back({f.Caption(), Find<TLabel>(f, "Message")->Caption(), {}});
            // No is the default button, so pressing Enter keeps the expression as the rows made
            // it.
            EXPECT_TRUE(Find<TButton>(f, "No")->Default());
            tk::Click(tk::FindControl(f, c.Confirm));
        });
        // The memo opens only after Yes. For the other case a hook queued here would stay unused
        // and catch the clearing dialog instead.
        if (c.Confirm == "Yes")
            tk::WhenModal([c](TForm& f) {
                EXPECT_EQ(f.Caption(), "Edit Filter");
                EXPECT_EQ(f.Width(), 325);
                EXPECT_EQ(f.Height(), 250);
                auto* memo = Find<TCustomMemo>(f, "FilterMemo");
                // The memo starts with the expression exactly as it would be applied, including
                // the trailing space.
                EXPECT_EQ(memo->Text(), "(Qty>6) ");
                EXPECT_EQ(memo->Height(), f.ClientHeight() - 50);
                EXPECT_EQ(tk::FindControl(f, "btnOK")->Left(), 75);
                auto* cancel = tk::FindControl(f, "btnCancel");
                // The buttons are placed symmetrically: OK starts 75 from the left edge and Cancel
                // ends 75 from the right one. The memo above leaves 50 pixels of height for them.
                EXPECT_EQ(cancel->Left() + cancel->Width(), f.ClientWidth() - 75);
                if (c.Edited.empty()) {
                    tk::Click(cancel);
                    return;
                }
                memo->SetText(c.Edited);
                tk::Click(tk::FindControl(f, "btnOK"));
            });
        Qbe->Execute();
        EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Edit filter", "Do you want to manually edit the filter?", {}}}));
        EXPECT_EQ(People->Filter(), c.Filter);
        EXPECT_EQ(Column(*People), c.Selected);
        EXPECT_EQ(tk::PendingModalHooks(), 0);
        // With no conditions left there is no expression to edit, so the question is not asked,
        // although the option is still set; no answer is queued for it.
        OnDialog([](TForm& f) {
            tk::Click(tk::FindControl(f, "btnClear"));
            tk::Click(tk::FindControl(f, "btnOK"));
        });
        Qbe->Execute();
    }
}

TEST_F(TQbe2Test, AFilterTheDatasetRejectsIsReportedAndUndone) {
    People->SetFilter("Qty>1");
    People->SetFiltered(true);
    Qbe->SetOptions({qboManualEdit});
    OnDialogRows({{"Qty", "greater than", "6", ""}});
    Answer("Yes");
    tk::WhenModal([](TForm& f) {
        // Hand editing is the way to get wrong syntax to the dataset here, since the row's own
        // value would be checked first.
        Find<TCustomMemo>(f, "FilterMemo")->SetText("Qty >> 6");
        tk::Click(tk::FindControl(f, "btnOK"));
    });
    // This is for the error box. With the editing question it makes the two messages counted
    // below.
    Answer("OK");
    int noRecords = 0;
    Qbe->SetOnNoRecords([&](TDataSet*, bool&) { ++noRecords; });
    Qbe->Execute();
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[1], (TSeenMessage{"Error", "Invalid filter syntax", {"OK"}}));
    EXPECT_EQ(noRecords, 0) << "a rejected filter is no empty result";
    // The earlier filter and its active state are both back, and the row's condition is not stored
    // either, so the component and the dataset still agree.
    EXPECT_EQ(People->Filter(), "Qty>1");
    EXPECT_TRUE(People->Filtered());
    EXPECT_EQ(Qbe->ConditionCount(), 0);
}

TEST_F(TQbe2Test, AnEmptyResultIsUndoneUnlessTheHandlerKeepsIt) {
    // This first filter finds records. It is the state the later empty result must be able to
    // return to, so it is applied before the event handlers are set and does not appear in the
    // events.
    OnDialogRows({{"Qty", "greater than", "6", ""}});
    Qbe->Execute();
    ASSERT_EQ(People->Filter(), "(Qty>6) ");
    std::vector<std::string> events;
    Qbe->SetOnFilter([&](TDataSet* ds) { events.push_back("filter " + ds->Filter()); });
    Qbe->SetOnNoRecords([&](TDataSet*, bool& reset) {
        events.push_back("none");
        // Each round adds two entries. In the first the count is 2 at this point, so the filter is
        // reset; in the second it is 4, so the empty result is kept.
        reset = events.size() < 3;
    });
    for (int round = 0; round < 2; ++round) {
        OnDialog([](TForm& f) {
            FillRow(f, 0, {"Qty", "greater than", "99", ""});
            // The first round is undone along with its case setting, so the box starts off again
            // in the second, and the same click turns it on in both.
            tk::Click(tk::FindControl(f, "CaseSensitive"));
            tk::Click(tk::FindControl(f, "btnOK"));
        });
        Qbe->Execute();
        if (round == 0) {
            EXPECT_EQ(People->Filter(), "(Qty>6) ") << "put back";
            // The options go back together with the text. The same holds for the stored value and
            // for qboCaseSensitive, so the next dialog opens in the state that really applies.
            EXPECT_EQ(People->FilterOptions(), TFilterOptions{foCaseInsensitive});
            EXPECT_EQ(LinesOf(Qbe->ConditionValues()), (Names{"6"}));
            EXPECT_FALSE(Qbe->Options().Contains(qboCaseSensitive));
        } else {
            EXPECT_EQ(People->Filter(), "(Qty>99) ") << "kept by the handler";
            EXPECT_EQ(People->FilterOptions(), TFilterOptions{});
            EXPECT_EQ(People->RecordCount(), 0);
            EXPECT_TRUE(Qbe->Options().Contains(qboCaseSensitive));
        }
    }
    // OnFilter comes first and already sees the new expression; OnNoRecords follows. Putting the
    // old filter back in the first round raises no further OnFilter.
    EXPECT_EQ(events, (Names{"filter (Qty>99) ", "none", "filter (Qty>99) ", "none"}));
}

TEST_F(TQbe2Test, TheDatasetLinkTakesTheRecordHandlerAndChecksFields) {
    auto* other = new TMemoryDataSet(Owner);
    other->FieldDefs().Add("Name", ftString, 10);
    other->FieldDefs().Add("Notes", ftMemo);
    other->CreateDataSet();
    other->AppendRecord({"x", Variant()});
    // The handler rejects each record. Were it still attached after linking, the count below would
    // be 0 and not 1 once filtering is on.
    other->SetOnFilterRecord([](TDataSet*, bool& accept) { accept = false; });
    Qbe->SetDataSet(other);
    EXPECT_FALSE(other->OnFilterRecord().Assigned()) << "the dialog filters by expression only";
    other->SetFiltered(true);
    EXPECT_EQ(other->RecordCount(), 1);

    // Fields are checked against the dataset, opened for the check with its controls
    // disabled.
    other->Close();
    std::vector<bool> disabledWhenOpened;
    // Records whether the controls were disabled at the moment the dataset opened. That could not
    // be seen after SetFields returns, since they are enabled again by then.
    other->SetAfterOpen([&](TDataSet* ds) { disabledWhenOpened.push_back(ds->ControlsDisabled()); });
    TStringList names;
    names.Add("Name");
    Qbe->SetFields(&names);
    EXPECT_EQ(LinesOf(*Qbe->Fields()), (Names{"Name"}));
    EXPECT_EQ(disabledWhenOpened, (std::vector<bool>{true}));
    // The check leaves no trace: a dataset that was closed before it is closed after it.
    EXPECT_FALSE(other->Active()) << "closed again";
    EXPECT_FALSE(other->ControlsDisabled());
    names.Add("Notes");
    // The list is taken as a whole or not at all. Name would be valid by itself, but with Notes
    // beside it the old list stays.
    Qbe->SetFields(&names);
    EXPECT_EQ(LinesOf(*Qbe->Fields()), (Names{"Name"})) << "a memo is refused, silently at run time";
    // While designing, the same refusal also opens a message box, so an answer has to be queued
    // before each call that is expected to fail.
    Qbe->SetDesigning(true);
    Answer("OK");
    Qbe->SetFields(&names);
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Error", "Field \"Notes\" is missing or of invalid type", {"OK"}}}));
    // The memo is replaced with a field that does not exist, to show that both reasons for a
    // refusal lead to the same wording.
    names.Delete(1);
    names.Add("Missing");
    Answer("OK");
    Qbe->SetFields(&names);
    EXPECT_EQ(Messages.back().Text, "Field \"Missing\" is missing or of invalid type");
    EXPECT_EQ(LinesOf(*Qbe->Fields()), (Names{"Name"}));

    // While designing, linking a dataset offers its fields of the types the dialog knows.
    Qbe->SetDataSet(People);
    EXPECT_EQ(LinesOf(*Qbe->Fields()), (Names{"Name", "Qty", "Price", "Born"}));
    // Freeing the dataset must reach the component, which would otherwise keep a pointer to a dead
    // object. The test's own pointer is cleared for the same reason.
    People->Free();
    People = nullptr;
    EXPECT_EQ(Qbe->DataSet(), nullptr);
    EXPECT_EQ(Qbe->Fields()->Count(), 0);
    // With no dialog expected, no hook is queued before the call.
    Qbe->Execute();  // no dataset: nothing happens
    EXPECT_EQ(tk::PendingModalHooks(), 0);
}

TEST_F(TQbe2Test, SelectFieldsOffersTheFieldsOfTheDialogsTypes) {
    TStringList one;
    one.Add("Qty");
    Qbe->SetFields(&one);
    // Cancel goes first because it leaves the list as it was; OK adds to it, and the second round
    // would not start from Qty alone if the order were reversed.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        tk::WhenModal([confirm](TForm& f) {
            // The cast to a reference throws if another kind of form appears, so its members can
            // be used without a null check.
            auto& dialog = dynamic_cast<TZVFieldSelectionDialog&>(f);
            EXPECT_EQ(LinesOf(*dialog.ListBox->Items()), (Names{"Qty"}));
            dialog.ListBox->SetItemIndex(0);
            // The insert button opens a second form of the same class from within the first, so
            // its hook is queued before that button is clicked. It offers the fields not yet
            // chosen, and confirming it adds all three after Qty.
            tk::WhenModal([](TForm& insert) {
                auto& copy = dynamic_cast<TZVFieldSelectionDialog&>(insert);
                EXPECT_EQ(LinesOf(*copy.ListBox->Items()), (Names{"Name", "Price", "Born"})) << "no memo";
                tk::Click(copy.BitBtn1);
            });
            tk::Click(dialog.InsertButton);
            // The second form has been confirmed in both rounds. Cancel in the first one still
            // discards what it added.
            tk::Click(confirm ? dialog.BitBtn1 : dialog.BitBtn2);
        });
        Qbe->SelectFields();
        EXPECT_EQ(LinesOf(*Qbe->Fields()), confirm ? (Names{"Qty", "Name", "Price", "Born"}) : (Names{"Qty"}));
    }
}

TEST_F(TQbe2Test, WithoutGlyphsTheButtonsShowTheirCaptionsOnly) {
    Qbe->SetUseGlyphs(false);
    Qbe->SetOptions({qboManualEdit});
    OnDialog([](TForm& f) {
        for (const char* name : {"btnOK", "btnCancel", "btnClear", "btnLoadFilter", "btnSaveFilter"})
            EXPECT_TRUE(Find<TBitBtn>(f, name)->Glyph()->Empty()) << name;
        // The setting is for the buttons that have captions; without its picture a row button
        // would be blank.
        EXPECT_FALSE(Find<TBitBtn>(f, "btnContinue")->Glyph()->Empty()) << "the row buttons keep theirs";
        EXPECT_EQ(Find<TBitBtn>(f, "btnOK")->Caption(), "OK");
        FillRow(f, 0, {"Qty", "greater than", "5", ""});
        tk::Click(tk::FindControl(f, "btnOK"));
    });
    Answer("Yes");
    // The form for hand editing follows the same setting. Cancelling it keeps the expression of
    // the row, which the last check relies on.
    tk::WhenModal([](TForm& f) {
        EXPECT_TRUE(Find<TBitBtn>(f, "btnOK")->Glyph()->Empty());
        EXPECT_TRUE(Find<TBitBtn>(f, "btnCancel")->Glyph()->Empty());
        tk::Click(tk::FindControl(f, "btnCancel"));
    });
    Qbe->Execute();
    EXPECT_EQ(People->Filter(), "(Qty>5) ");
}

TEST(TQbe2Screen, TheFieldColumnStopsAtTheScreensWidth) {
    // This test makes its own session with a screen 600 wide instead of using the fixture. It is
    // declared first and so destroyed last, after the dialog and the dataset.
    tk::TTestSession session({600, 480});
    // The dataset is declared before the dialog component. Locals are destroyed in reverse order,
    // so the component goes while the dataset it is linked to still exists.
    std::unique_ptr<TMemoryDataSet, savedfilters::TFreeObject> data(new TMemoryDataSet(nullptr));
    data->FieldDefs().Add("Remark", ftString, 20);
    data->CreateDataSet();
    // Forty wide letters ask for far more room than the screen has, so the limit must take effect.
    data->FieldByName("Remark")->SetDisplayLabel(std::string(40, 'W'));
    std::unique_ptr<TZVQBE2, savedfilters::TFreeObject> qbe(new TZVQBE2(nullptr));
    qbe->SetDataSet(data.get());
    qbe->Fields()->Add("Remark");
    qbe->SetUseDisplayLabels(true);
    tk::WhenModal([](TForm& f) {
        EXPECT_EQ(f.Width(), 600);
        // A form 520 wide leaves 600 - 520 = 80 pixels to spare, so the field list grows from 111
        // to 191 and the operators start at 209 instead of 129. The rest of the label does not fit
        // and widens nothing.
        EXPECT_EQ(Find<TComboBox>(f, "fcb0")->Width(), 600 - 520 + 111);
        EXPECT_EQ(Find<TComboBox>(f, "ocbfcb0")->Left(), 600 - 520 + 129);
        tk::Click(tk::FindControl(f, "btnCancel"));
    });
    qbe->Execute();
}
} // namespace
} // namespace qbe2test
