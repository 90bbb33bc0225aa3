// TZVQBE2 through its dialog: the expression the rows make and its application, the
// parenthesis count, values checked before they are written unquoted, the row controls and
// their rules, and hand editing.

#include "zvqbe2_fixture.h"

namespace qbe2test {
namespace {

using Names = std::vector<std::string>;

TEST_F(TQbe2Test, RowsMakeTheExpressionWithTheirJoinersAndParentheses) {
    struct Case {
        const char* What;
        std::vector<TRowEntry> Rows;
        bool LeadingParenthesis;
        std::string Expression;
        Names Selected;
    };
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
        ASSERT_EQ(tk::PendingModalHooks(), 0);
        // The next dialog starts from the conditions just applied: clear them.
        OnDialog([](TForm& f) {
            tk::Click(tk::FindControl(f, "btnClear"));
            tk::Click(tk::FindControl(f, "btnOK"));
        });
        Qbe->Execute();
        EXPECT_EQ(Qbe->ConditionCount(), 0);
        EXPECT_FALSE(People->Filtered());
    }
}

TEST_F(TQbe2Test, TheStoredConditionsAreTheRowsThatSaySomething) {
    OnDialogRows({{"Name", "equals", "Smith", " OR ("}, {"Qty", "", "", " AND "}, {"Born", "is null", "", ""}});
    Qbe->Execute();
    EXPECT_EQ(People->Filter(), "(Name='Smith')  OR ( (Born=NULL ) )");
    EXPECT_EQ(Column(*People), (Names{"Smith", "Smith", ""}));
    EXPECT_EQ(Qbe->ConditionCount(), 2);
    EXPECT_EQ(LinesOf(Qbe->ConditionFields()), (Names{"Name", "Born"}));
    EXPECT_EQ(LinesOf(Qbe->ConditionValues()), (Names{"Smith", ""}));
    EXPECT_EQ(LinesOf(Qbe->ConditionOperators()), (Names{"=", "NULL"}));
    EXPECT_EQ(LinesOf(Qbe->ConditionJoiners()), (Names{" OR (", ""}));

    // The next dialog shows them again.
    OnDialog([](TForm& f) {
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "fcb0")), "Name");
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "bcbfcb0")), " OR (");
        EXPECT_EQ(Find<TCustomEdit>(f, "edtfcb0")->Text(), "Smith");
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "fcb1")), "Born");
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "ocbfcb1")), "is null");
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
    People->SetFilter("Qty>1");
    People->SetFiltered(true);
    struct Case {
        const char* What;
        std::vector<TRowEntry> Rows;
    };
    const Case cases[] = {
        {"a value with a closing parenthesis", {{"Name", "equals", "a)", ""}}},
        {"a closing joiner too many", {{"Name", "equals", "Smith", ") OR"}, {"Qty", "greater than", "5", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OnDialogRows(c.Rows);
        EXPECT_EQ(RaisedMessage([&] { Qbe->Execute(); }),
                  "EDatabaseError: Invalid filter syntax: Too many closed parentheses");
        EXPECT_EQ(People->Filter(), "Qty>1");
        EXPECT_TRUE(People->Filtered());
        EXPECT_EQ(Qbe->ConditionCount(), 0) << "the conditions stay as they were";
        EXPECT_EQ(Qbe->ConditionFields().Count(), 0);
    }
    tk::ProcessMessages();
    EXPECT_EQ(Screen().FormCount(), 1) << "the dialog is gone";
}

TEST_F(TQbe2Test, AValueWrittenWithoutQuotesMustBeANumberOfItsField) {
    People->SetFilter("Qty>1");
    People->SetFiltered(true);
    struct Case {
        TRowEntry Row;
        std::string Raised;
    };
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
    OnDialogRows({{"Price", "greater than", "4.5", ""}});
    Qbe->Execute();
    EXPECT_EQ(People->Filter(), "(Price>4.5) ");
    EXPECT_EQ(Column(*People), (Names{"Smythe", "O'Hara"}));
}

} // namespace
} // namespace qbe2test
