// xBase expressions: values and errors as tables of cases over one record.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "db/engine/engine.h"
#include "db/xbase/xbexpr.h"
#include "rtl/datetime.h"

using namespace vcl;

namespace {

// Builds one record in memory with no table behind it. Eval compiles an expression against it and
// returns the value as text, and ErrorOf returns the message of a failed compilation, so a test
// can be a list of text pairs.
class XBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The format settings are shared by the whole program, and date expressions depend on
        // them. They are saved here, set to known defaults and put back in TearDown.
        FSaved = FormatSettings();
        FormatSettings() = TFormatSettings::Default();
        // The order matters: the positions in this list are the indexes used for slots below and
        // the field numbers that FieldsUsed returns.
        std::vector<TEngineFieldDesc> descs = {
            {"NAME", ftString, 10, 10},  {"QTY", ftFloat, 0, 5},   {"BORN", ftDate},   {"ACTIVE", ftBoolean},
            {"NOTES", ftMemo},          {"CITY", ftString, 12, 8}, {"EMPTYD", ftDate}, {"COUNT", ftInteger},
        };
        std::vector<TFieldSlot> slots;
        // The layout call fills slots and returns the record length, so it has to run before the
        // fields and values that use the slots.
        FRecord.assign(static_cast<size_t>(LayoutEngineRecord(descs, slots)), 0);
        for (size_t i = 0; i < descs.size(); ++i) FFields.push_back({descs[i].Name, slots[i], descs[i].Width});
        auto text = [&](int f, const char* v) {
            // The slot size bounds the copy, so a text that is too long would be cut and still end
            // in a zero byte.
            std::snprintf(reinterpret_cast<char*>(&FRecord[static_cast<size_t>(slots[f].Offset)]),
                          static_cast<size_t>(slots[f].DataSize), "%s", v);
        };
        text(0, "Smith");
        record::Put<double>(FRecord.data(), slots[1], 7);
        record::Put<std::int32_t>(FRecord.data(), slots[2], static_cast<std::int32_t>(EncodeDate(1990, 3, 4)));
        FRecord[static_cast<size_t>(slots[3].Offset)] = 1;
        // The ü takes two bytes in UTF-8, so this value tells counting characters from counting
        // bytes: LEN gives 8, the field's width, and AT finds the r at 3.
        text(5, "Zürich");
        // A null date is what the expressions see as a blank date.
        record::SetNull(FRecord.data(), slots[6], true);
        // Chosen so that COUNT + 3 is zero, which the division test relies on.
        record::Put<std::int32_t>(FRecord.data(), slots[7], -3);
    }
    void TearDown() override { FormatSettings() = FSaved; }

    // The value as text: 'chars', a number, a date as YYYYMMDD (or "blank"), .T. / .F.
    std::string Eval(const std::string& text, TXBaseOptions options = {}) {
        TXBaseExpression e(text, FFields, options);
        TXBaseContext c;
        c.Record = FRecord.data();
        // Fixed values for RECNO() and DELETED(), which depend on the context and not on the
        // record's bytes.
        c.RecNo = 42;
        c.Deleted = true;
        // The result type is known once the expression is compiled, and it decides which Evaluate
        // method may be called.
        switch (e.ResultType()) {
        case xtCharacter: return "'" + e.EvaluateText(c) + "'";
        case xtNumeric: {
            char buf[64];
            // Ten significant digits print 15 as "15" and hide binary rounding noise in values
            // such as 3.14.
            std::snprintf(buf, sizeof buf, "%.10g", e.EvaluateNumber(c));
            return buf;
        }
        case xtDate: {
            std::int32_t d = e.EvaluateDate(c);
            // Tested before DecodeDate, because the blank marker is not a calendar date.
            if (d == XBaseBlankDate) return "blank";
            Word y, m, dd;
            DecodeDate(d, y, m, dd);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04u%02u%02u", unsigned(y), unsigned(m), unsigned(dd));
            return buf;
        }
        case xtLogical: return e.EvaluateLogical(c) ? ".T." : ".F.";
        }
        return "?";
    }

    // Compiles without evaluating, so it reports faults found in the text and not those that need
    // a record. The last constructor argument supplies the word that starts the message.
    std::string ErrorOf(const std::string& text) {
        try {
            TXBaseExpression e(text, FFields, {}, "Index");
        } catch (const EDatabaseError& e) {
            return e.Message();
        }
        // Matches none of the expected messages, so a case that compiles by mistake fails visibly.
        return "no error";
    }

    std::vector<TXBaseField> FFields;
    // Contexts hold a plain pointer into this buffer, so it must not be resized while one is in
    // use.
    std::vector<std::uint8_t> FRecord;
    TFormatSettings FSaved;
};

TEST_F(XBaseTest, ValuesOfExpressionsOverARecord) {
    struct Case {
        const char* Expr;
        const char* Want;
    };
    // Some results follow xBase rules that differ from C++. NAME-'|' moves the trailing blanks
    // behind the joined text. -7 % 3 is 2, as the remainder takes the sign of the divisor, and -2
    // ^ 2 is -4, as the power binds tighter than the minus. STR fills the width with asterisks
    // when a number does not fit. MIN passes over a blank date although a blank compares as less
    // than BORN.
    const Case cases[] = {
        // fields read as padded xBase values
        {"NAME", "'Smith     '"},
        {"name+'|'", "'Smith     |'"},
        {"TRIM(NAME)+'|'", "'Smith|'"},
        {"NAME-'|'", "'Smith|     '"},
        {"CITY", "'Zürich  '"},
        {"LEN(CITY)", "8"},
        {"QTY * 2 + 1", "15"},
        {"COUNT", "-3"},
        {"BORN", "19900304"},
        {"ACTIVE", ".T."},
        {"EMPTYD", "blank"},
        {"t->NAME = 'Sm'", ".T."},
        // string functions
        {"UPPER(NAME)", "'SMITH     '"},
        {"LOWER('AbC')", "'abc'"},
        {"RTRIM('  a  ')+'|'", "'  a|'"},
        {"LTRIM('  a  ')+'|'", "'a  |'"},
        {"ALLTRIM('  a  ')+'|'", "'a|'"},
        {"SUBSTR('abcdef', 2, 3)", "'bcd'"},
        {"SUBSTR('abcdef', 4)", "'def'"},
        {"SUBSTR(CITY, 2, 3)", "'üri'"},
        {"SUBS('abcdef', 5)", "'ef'"},
        {"LEFT('abcdef', 2)", "'ab'"},
        {"RIGHT('abcdef', 2)", "'ef'"},
        {"RIGHT('ab', 5)", "'ab'"},
        {"SPACE(3)+'|'", "'   |'"},
        {"REPLICATE('ab', 3)", "'ababab'"},
        {"AT('c', 'abcabc')", "3"},
        {"AT('x', 'abc')", "0"},
        {"AT('r', CITY)", "3"},
        {"STR(QTY)", "'         7'"},
        {"STR(3.14159, 6, 2)", "'  3.14'"},
        {"STR(-2.5, 5, 1)", "' -2.5'"},
        {"STR(123456, 3)", "'***'"},
        {"VAL(' 12.5abc')", "12.5"},
        {"VAL('-3')", "-3"},
        {"VAL('x')", "0"},
        {"IIF(QTY > 5, 'big', 'small')", "'big'"},
        {"IIF(.F., 1, 2)", "2"},
        // dates
        {"DTOS(BORN)", "'19900304'"},
        {"DTOS(EMPTYD)+'|'", "'        |'"},
        {"DTOC(BORN)", "'03/04/1990'"},
        {"DTOC(EMPTYD)", "'  /  /    '"},
        {"CTOD('01/02/2020')", "20200102"},
        {"CTOD('13/45/2020')", "blank"},
        {"CTOD('')", "blank"},
        {"{02/29/2024}", "20240229"},
        {"{^2021-12-31}", "20211231"},
        {"BORN + 30", "19900403"},
        {"BORN - 4", "19900228"},
        {"CTOD('03/14/1990') - BORN", "10"},
        {"YEAR(BORN)", "1990"},
        {"MONTH(BORN)", "3"},
        {"DAY(BORN)", "4"},
        {"YEAR(EMPTYD)", "0"},
        {"MAX(BORN, EMPTYD)", "19900304"},
        {"MIN(BORN, EMPTYD)", "19900304"},
        // numbers
        {"7 % 3", "1"},
        {"-7 % 3", "2"},
        {"2 ^ 10", "1024"},
        {"2 ** 3 * 2", "16"},
        {"-2 ^ 2", "-4"},
        {"(1 + 2) * 3", "9"},
        {"ABS(-2.5)", "2.5"},
        {"INT(-2.7)", "-2"},
        {"ROUND(2.345, 2)", "2.35"},
        {"ROUND(1234, -2)", "1200"},
        {"MAX(3, 9)", "9"},
        {"MIN('b', 'a')", "'a'"},
        {"RECNO()", "42"},
        {"DELETED()", ".T."},
        // comparisons, xBase style
        {"NAME = 'Smi'", ".T."},
        {"NAME = ''", ".T."},
        {"NAME = 'Smith'", ".T."},
        {"NAME = 'Smithers'", ".F."},
        {"NAME == 'Smith'", ".F."},
        {"TRIM(NAME) == 'Smith'", ".T."},
        {"TRIM(UPPER(NAME))=='SMITH' .AND. QTY>5", ".T."},
        {"NAME <> 'Smi'", ".F."},
        {"NAME # 'Jones'", ".T."},
        {"NAME != 'Jones'", ".T."},
        {"'ab' < 'ab '", ".F."},
        {"'ab' <= 'ab '", ".T."},
        {"'abc' > 'abb'", ".T."},
        {"'mit' $ NAME", ".T."},
        {"'MIT' $ NAME", ".F."},
        {"QTY >= 7 .AND. QTY <= 7", ".T."},
        {"BORN > CTOD('01/02/1990')", ".T."},
        {"EMPTYD < BORN", ".T."},
        {"ACTIVE = .T.", ".T."},
        {".NOT. ACTIVE .OR. QTY = 7", ".T."},
        {"!ACTIVE", ".F."},
        {".T. .AND. .F. .OR. .T.", ".T."},
        {".y. .and. .N.", ".F."},
        {"EMPTY(EMPTYD)", ".T."},
        {"EMPTY(NAME)", ".F."},
        {"EMPTY('   ')", ".T."},
        {"EMPTY(0)", ".T."},
        {"EMPTY(.F.)", ".T."},
        {"[br]+\"ack\"+'et'", "'bracket'"},
    };
    // The expression is added to the failure text because all cases share this line.
    for (const Case& c : cases) EXPECT_EQ(Eval(c.Expr), c.Want) << c.Expr;
}

TEST_F(XBaseTest, ExactOptionComparesWholeStringsIgnoringTrailingBlanks) {
    // The braces set the first option, exact comparison. By default = is satisfied when the left
    // side starts with the right one, so the same test gives .T. without it.
    EXPECT_EQ(Eval("NAME = 'Smi'", {true}), ".F.");
    EXPECT_EQ(Eval("NAME = 'Smith'", {true}), ".T.");
    EXPECT_EQ(Eval("'Smith  ' = NAME", {true}), ".T.");
}

TEST_F(XBaseTest, WordOperatorsAreTheDottedOnesWhenAskedFor) {
    TXBaseOptions words;
    words.WordOperators = true;
    struct Case {
        const char* Expr;
        const char* Want;
    };
    // The fourth and fifth cases differ only in parentheses. With QTY 7 the first reads (.F. and
    // .F.) or .T., which is .T.; grouping the OR gives .F. and .T., which is .F.
    const Case cases[] = {
        {"QTY > 5 AND NAME = 'Sm'", ".T."},
        {"QTY > 8 or not NAME = 'Jo'", ".T."},
        {"QTY > 8 Or NOT (NAME = 'Sm')", ".F."},
        // Precedence as the dotted forms: OR binds loosest.
        {"QTY > 8 AND NAME = 'Jo' OR QTY = 7", ".T."},
        {"QTY > 8 AND (NAME = 'Jo' OR QTY = 7)", ".F."},
        {"( TRIM(UPPER(NAME))=='SMITH')  AND (QTY>5) ", ".T."},
        {"QTY > 5 .AND. NAME = 'Sm' and ! EMPTY(NAME)", ".T."},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.Expr, words), c.Want) << c.Expr;
    // Without the option a word is a name, as dBASE keys read it.
    EXPECT_NE(ErrorOf("QTY > 5 AND NAME = 'Sm'").find("at position 9: unexpected 'AND'"), std::string::npos)
        << ErrorOf("QTY > 5 AND NAME = 'Sm'");
}

TEST_F(XBaseTest, DateFunctionsFollowTheShortDateFormat) {
    // Changed after SetUp has stored the defaults, so TearDown undoes it for the tests that
    // follow.
    FormatSettings().ShortDateFormat = "dd.MM.yy";
    FormatSettings().DateSeparator = '.';
    EXPECT_EQ(Eval("DTOC(BORN)"), "'04.03.90'");
    EXPECT_EQ(Eval("CTOD('02.01.2020')"), "20200102");
    // The width of DTOC follows the format: 8 characters here against 10 with the default
    // four-digit year.
    EXPECT_EQ(Eval("LEN(DTOC(BORN))"), "8");
}

TEST_F(XBaseTest, RejectedExpressionsSayWhereAndWhy) {
    struct Case {
        const char* Expr;
        const char* Want;
    };
    // Positions count from 1, and a fault at the end lies one past the text: "(QTY > 1" has eight
    // characters and reports 9. Division by a constant zero is found while compiling, so it
    // belongs here and not with the run-time faults.
    const Case cases[] = {
        {"", "at position 1: the expression is empty"},
        {"NAME = 'abc", "at position 8: the string is not terminated"},
        {"FOO > 1", "at position 1: field 'FOO' not found"},
        {"NOTES = 'x'", "at position 1: field 'NOTES' is a memo or blob and cannot be used in an expression"},
        {"QTY > 'a'", "at position 5: cannot compare numeric with character"},
        {"NAME + 1", "at position 6: '+' does not apply to character and numeric"},
        {"NAME * 2", "at position 6: '*' needs numeric operands, not character"},
        {"UPPER(QTY)", "at position 7: argument 1 of UPPER() must be character, not numeric"},
        {"SUBSTR(NAME)", "at position 1: SUBSTR() takes 2 to 3 arguments, not 1"},
        {"FOO(NAME)", "at position 1: unknown function 'FOO'"},
        {"(QTY > 1", "at position 9: expected ')' for the '(' at position 1 but found the end of the expression"},
        {"QTY > 1 .AND. NAME", "at position 15: '.AND.' needs logical operands, not character"},
        {"1 < 2 < 3", "at position 7: comparisons cannot be chained; use .AND."},
        {"ACTIVE < .T.", "at position 8: logical values can only be compared with =, == or <>"},
        {"QTY $ 'x'", "cannot compare numeric with character"},
        {"IIF(ACTIVE, 1, 'a')", "at position 16: IIF() needs both results of one type, not numeric and character"},
        {"QTY ; 2", "at position 5: unexpected character ';'"},
        {"QTY .XOR. 2", "at position 5: unexpected '.'"},
        {"QTY 2", "at position 5: unexpected '2'"},
        {"1/0 > 1", "at position 2: division by zero"},
        {"{31/31/2020}", "at position 1: '{31/31/2020}' is not a valid date"},
    };
    for (const Case& c : cases) {
        std::string msg = ErrorOf(c.Expr);
        // The opening and the reason are searched for separately, because one of the cases leaves
        // the position out.
        EXPECT_NE(msg.find("Index expression '" + std::string(c.Expr) + "' is invalid"), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.Want), std::string::npos) << c.Expr << " -> " << msg;
    }
}

TEST_F(XBaseTest, RunTimeFaultsNameTheExpression) {
    // Compiles without error, since the divisor depends on a field. With COUNT at -3 it becomes
    // zero once the record is read.
    TXBaseExpression e("QTY / (COUNT + 3)", FFields);
    TXBaseContext c;
    c.Record = FRecord.data();
    try {
        e.EvaluateNumber(c);
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below never sees it.
        FAIL() << "no error";
    } catch (const EDatabaseError& err) {
        EXPECT_EQ(err.Message(), "Evaluating xBase expression 'QTY / (COUNT + 3)' failed: division by zero");
    }
}

TEST_F(XBaseTest, KeyShapeOfIndexExpressions) {
    TXBaseExpression a("UPPER(NAME)+DTOS(BORN)", FFields);
    // NAME gives 10 characters and DTOS always gives 8. Widths come from the fields and functions,
    // not from the current values.
    EXPECT_EQ(a.ResultWidth(), 18);
    EXPECT_FALSE(a.IsFieldList());
    ASSERT_EQ(a.Segments().size(), 2u);
    EXPECT_EQ(a.Segments()[0].Width, 10);
    // FieldsThrough is a running count: the first segment ends after one field, the second after
    // two.
    EXPECT_EQ(a.Segments()[0].FieldsThrough, 1);
    EXPECT_EQ(a.Segments()[1].FieldsThrough, 2);
    // These are positions in FFields: NAME is 0 and BORN is 2.
    EXPECT_EQ(a.FieldsUsed(), (std::vector<int>{0, 2}));

    // One UPPER around the whole sum still counts as a plain list of fields, with the upper-casing
    // reported separately. In the expression above, DTOS rules that out.
    TXBaseExpression b("UPPER(NAME+CITY)", FFields);
    EXPECT_TRUE(b.IsFieldList());
    EXPECT_TRUE(b.IsUpperCased());
    EXPECT_EQ(b.ResultWidth(), 18);

    TXBaseExpression c("QTY", FFields);
    EXPECT_TRUE(c.IsFieldList());
    EXPECT_EQ(c.ResultType(), xtNumeric);

    TXBaseExpression d("STR(QTY, 5) + LEFT(NAME, 3) + SUBSTR(CITY, 2, 40)", FFields);
    // SUBSTR(CITY, 2, 40) counts as 8: the requested 40 is capped at the field's width, and the
    // start position is not subtracted. The total is 16.
    EXPECT_EQ(d.ResultWidth(), 5 + 3 + 8);
}

TEST_F(XBaseTest, FilterMustBeLogical) {
    try {
        // The constructor itself must throw, since the result type is known without a record.
        TXBaseFilter f("QTY + 1", FFields);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(),
                  "Filter expression 'QTY + 1' is invalid at position 1: the expression is not a logical condition but numeric");
    }
    // Field names match in any letter case, so Name and Qty find NAME and QTY.
    TXBaseFilter f("TRIM(UPPER(Name))=='SMITH' .AND. Qty>5", FFields);
    EXPECT_TRUE(f.Evaluate(FRecord.data()));
    // A condition that is false for the record returns false and raises nothing: BORN is in 1990,
    // long before 2020.
    TXBaseFilter g("Born>CTOD('01/02/2020')", FFields);
    EXPECT_FALSE(g.Evaluate(FRecord.data()));
}

} // namespace
