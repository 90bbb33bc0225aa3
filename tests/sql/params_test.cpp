// Finding :name parameters in SQL text, and TParam / TParams.

#include <gtest/gtest.h>

#include "db/core/dberrors.h"
#include "db/sql/params.h"
#include "db/sql/sqltext.h"
#include "rtl/datetime.h"

using namespace vcl;

namespace {
using Names = std::vector<std::string>;
} // namespace

// Each row is parsed on its own and both results are checked, with the SQL as the failure label.
// SQLite rows ask for numbered markers, PostgreSQL rows for dollar markers.
TEST(ParseSQLText, FindsParametersOutsideQuotesAndComments) {
    struct Case {
        const char* Sql;
        TSQLDialect Dialect;
        const char* Text;
        Names Params;
    };
    // Names match without regard to case and keep their first spelling, so :x, :X, :y become ?1,
    // ?1, ?2 with names x and y. The dialect decides what counts as a quote: [:c] is a quoted
    // identifier in SQLite and stays, while [:a] is a subscript in PostgreSQL and becomes [$1].
    const Case cases[] = {
        {"SELECT * FROM t WHERE a = :a AND b = :b", sdSQLite, "SELECT * FROM t WHERE a = ?1 AND b = ?2", {"a", "b"}},
        {"WHERE a = :x OR b = :X OR c = :y", sdSQLite, "WHERE a = ?1 OR b = ?1 OR c = ?2", {"x", "y"}},
        {"SELECT ':a', \":b\", [:c], `:d` FROM t", sdSQLite, "SELECT ':a', \":b\", [:c], `:d` FROM t", {}},
        {"SELECT 'it''s :a' || :b", sdSQLite, "SELECT 'it''s :a' || ?1", {"b"}},
        {"SELECT 1 -- :a\n, :b /* :c */", sdSQLite, "SELECT 1 -- :a\n, ?1 /* :c */", {"b"}},
        {"SELECT :\"Unit price\" * 2", sdSQLite, "SELECT ?1 * 2", {"Unit price"}},
        {"SELECT :_x1, :été", sdSQLite, "SELECT ?1, ?2", {"_x1", "été"}},
        {"SELECT a:, 12:30, ': ' FROM t", sdSQLite, "SELECT a:, 12:30, ': ' FROM t", {}},
        {"SELECT x::int, :v::text", sdPostgreSQL, "SELECT x::int, $1::text", {"v"}},
        {"SELECT E'\\':a', :b", sdPostgreSQL, "SELECT E'\\':a', $1", {"b"}},
        {"SELECT $$ :a $$, $tag$ :b $tag$, :c", sdPostgreSQL, "SELECT $$ :a $$, $tag$ :b $tag$, $1", {"c"}},
        {"SELECT /* a /* :nested */ :still */ :d", sdPostgreSQL, "SELECT /* a /* :nested */ :still */ $1", {"d"}},
        {"SELECT arr[1:2], [:a]", sdPostgreSQL, "SELECT arr[1:2], [$1]", {"a"}},
        {"SELECT 'unterminated :a", sdSQLite, "SELECT 'unterminated :a", {}},
    };
    for (const Case& c : cases) {
        TParsedSQL parsed = ParseSQLText(c.Sql, c.Dialect == sdSQLite ? psNumbered : psDollar, c.Dialect);
        EXPECT_EQ(parsed.Text, c.Text) << c.Sql;
        EXPECT_EQ(parsed.Names, c.Params) << c.Sql;
    }
    // A bare ? carries no number, so Uses tells which name each marker stands for: x, y, x gives
    // 0, 1, 0.
    TParsedSQL q = ParseSQLText("a = :x OR b = :y OR c = :x", psQuestion, sdSQLite);
    EXPECT_EQ(q.Text, "a = ? OR b = ? OR c = ?");
    EXPECT_EQ(q.Uses, (std::vector<int>{0, 1, 0}));
    // A ? already in the text counts as positional only outside quotes.
    EXPECT_TRUE(ParseSQLText("SELECT ?", psNumbered, sdSQLite).HasPositional);
    EXPECT_FALSE(ParseSQLText("SELECT '?'", psNumbered, sdSQLite).HasPositional);
}

TEST(ParseSQLText, FirstKeywordAndWordsSkipCommentsAndQuotes) {
    // Blanks, both comment styles and an opening parenthesis are passed over, and the keyword
    // comes back in upper case.
    EXPECT_EQ(FirstSQLKeyword("  /* c */ -- x\n ( select 1)"), "SELECT");
    EXPECT_EQ(FirstSQLKeyword("with x as (select 1) select * from x"), "WITH");
    EXPECT_EQ(FirstSQLKeyword(""), "");
    // The match ignores case but needs a whole word, so last_update does not count as UPDATE.
    EXPECT_TRUE(SQLHasWord("select * from t for update", sdPostgreSQL, "UPDATE"));
    EXPECT_FALSE(SQLHasWord("select last_update, 'update' from t -- update", sdPostgreSQL, "UPDATE"));
}

TEST(Params, TypedSettersSetTheTypeAndGettersConvert) {
    TParams params;
    // A new parameter has neither type nor value, yet its getters give 0 and an empty string
    // instead of raising.
    TParam* p = params.CreateParam(ftUnknown, "p", ptInput);
    EXPECT_FALSE(p->Bound());
    EXPECT_TRUE(p->IsNull());
    EXPECT_EQ(p->AsInteger(), 0);
    EXPECT_EQ(p->AsString(), "");

    p->SetAsInteger(12);
    EXPECT_EQ(p->DataType(), ftInteger);
    EXPECT_TRUE(p->Bound());
    EXPECT_EQ(p->AsString(), "12");
    EXPECT_DOUBLE_EQ(p->AsFloat(), 12.0);
    p->SetAsString("34");
    EXPECT_EQ(p->DataType(), ftString);
    EXPECT_EQ(p->AsInteger(), 34);
    // The added half day is noon; the date setter drops it, so midnight is read back.
    p->SetAsDate(EncodeDate(2020, 5, 6) + 0.5);
    EXPECT_EQ(p->DataType(), ftDate);
    EXPECT_EQ(p->AsDateTime(), EncodeDate(2020, 5, 6));
    // Here the day is dropped and the fraction kept: 0.25 is six in the morning.
    p->SetAsTime(EncodeDate(2020, 5, 6) + 0.25);
    EXPECT_EQ(p->DataType(), ftTime);
    EXPECT_DOUBLE_EQ(p->AsTime(), 0.25);
    // The length is passed because a plain C string would end at the leading zero byte.
    p->SetAsBlob(std::string("\0\1", 2));
    EXPECT_EQ(p->DataType(), ftBlob);
    EXPECT_EQ(p->AsBlob().size(), 2u);
    p->Clear();
    EXPECT_TRUE(p->IsNull());
    EXPECT_TRUE(p->Bound()) << "Null is a value to bind";
    EXPECT_EQ(p->DataType(), ftBlob);

    TParam* v = params.CreateParam(ftUnknown, "v", ptInput);
    // SetValue takes the type from the variant only while the type is still ftUnknown.
    v->SetValue(Variant(Int64{5}));
    EXPECT_EQ(v->DataType(), ftLargeint);
    v->SetValue(Variant("text"));
    EXPECT_EQ(v->DataType(), ftLargeint) << "a set type stays";
}

TEST(Params, ParseSqlMakesOneParameterPerNameAndAssignValuesMatchesByName) {
    TParams params;
    std::string text = params.ParseSQL("SELECT * FROM t WHERE a = :A AND b > :b AND c = :a", true);
    EXPECT_EQ(text, "SELECT * FROM t WHERE a = ? AND b > ? AND c = ?");
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params[0]->Name(), "A");
    EXPECT_EQ(params[1]->Name(), "b");
    EXPECT_EQ(params[0]->ParamType(), ptInput);

    TParams other;
    other.CreateParam(ftUnknown, "B", ptUnknown)->SetAsFloat(1.5);
    other.CreateParam(ftUnknown, "zz", ptUnknown)->SetAsInteger(1);
    // B finds b without regard to case, zz matches nothing and is not added, and the source's
    // ptUnknown does not replace ptInput.
    params.AssignValues(other);
    EXPECT_FALSE(params[0]->Bound());
    EXPECT_EQ(params[1]->Name(), "b") << "the name is kept as written in the SQL";
    EXPECT_EQ(params[1]->DataType(), ftFloat);
    EXPECT_EQ(params[1]->ParamType(), ptInput);
    EXPECT_DOUBLE_EQ(params.ParamByName("B")->AsFloat(), 1.5);

    // Names are split at semicolons and paired with the array elements in order; reading several
    // names gives an array back.
    params.SetParamValues("a;b", VarArrayOf({Variant(1), Variant(2)}));
    Variant both = params.ParamValues("A;B");
    EXPECT_EQ(both[0].AsInteger(), 1);
    EXPECT_EQ(both[1].AsInteger(), 2);
    try {
        params.ParamByName("c");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Parameter 'c' not found");
    }
    TParams copy;
    // The copy holds its own values: setting 3 over the 2 in the copy makes the two sets differ.
    copy.Assign(&params);
    EXPECT_TRUE(copy.IsEqual(params));
    copy[1]->SetAsInteger(3);
    EXPECT_FALSE(copy.IsEqual(params));
}
