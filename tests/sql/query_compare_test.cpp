// TQuery over a SQLite file gives the rows the sqlite3 command-line tool gives for the same
// statement on the same file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "db/core/fields.h"
#include "db/sql/sqlvalues.h"
#include "sqlfixtures.h"

using namespace vcl;
using sqltest::TTempFolder;

namespace {
const std::string kNull = "\x01NULL\x01";

// Rows as the command-line tool prints them: fields split at US, rows at RS.
std::vector<std::vector<std::string>> ToolRows(const std::string& path, const std::string& sql) {
    auto run = sqltest::Run({"sqlite3", "-batch", "-bail", "-readonly", "-ascii", "-noheader", "-nullvalue", kNull,
                             path, sql});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start < run.Output.size()) {
        size_t end = run.Output.find('\x1e', start);
        if (end == std::string::npos) end = run.Output.size();
        std::string line = run.Output.substr(start, end - start);
        std::vector<std::string> fields;
        size_t f = 0;
        for (;;) {
            size_t sep = line.find('\x1f', f);
            fields.push_back(line.substr(f, sep == std::string::npos ? std::string::npos : sep - f));
            if (sep == std::string::npos) break;
            f = sep + 1;
        }
        rows.push_back(fields);
        start = end + 1;
    }
    return rows;
}

// Compares one field with the tool's text for it, by the field's type.
::testing::AssertionResult SameValue(const TField* f, const std::string& text) {
    if (text == kNull) {
        if (f->IsNull()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << f->FieldName() << " is '" << f->AsString() << "', expected NULL";
    }
    if (f->IsNull()) return ::testing::AssertionFailure() << f->FieldName() << " is NULL, expected " << text;
    std::string mine;
    bool same = false;
    switch (f->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
        mine = std::to_string(f->AsLargeInt());
        same = mine == text;
        break;
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        double expected = std::strtod(text.c_str(), nullptr);
        mine = sqlvalues::FormatDouble(f->AsFloat());
        same = std::fabs(f->AsFloat() - expected) <= 1e-9 * std::max(1.0, std::fabs(expected));
        break;
    }
    case ftBoolean:
        mine.assign(1, f->AsBoolean() ? '1' : '0');
        same = mine == text;
        break;
    case ftDate:
        mine = sqlvalues::FormatDate(f->AsDateTime());
        same = mine == text;
        break;
    case ftDateTime:
        mine = sqlvalues::FormatDateTime(f->AsDateTime());
        same = mine == text;
        break;
    default:
        mine = f->AsString();
        same = mine == text;
        break;
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << f->FieldName() << " is " << mine << ", the tool says " << text;
}

class QueryMatchesTool : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        Folder = new TTempFolder;
        Path = sqltest::MakeShopDatabase(*Folder);
    }
    static void TearDownTestSuite() {
        delete Folder;
        Folder = nullptr;
    }
    static TTempFolder* Folder;
    static std::string Path;
};
TTempFolder* QueryMatchesTool::Folder = nullptr;
std::string QueryMatchesTool::Path;
} // namespace

TEST_P(QueryMatchesTool, RowForRowAndValueForValue) {
    const std::string sql = GetParam();
    auto expected = ToolRows(Path, sql);
    ASSERT_FALSE(expected.empty()) << "the statement gives no rows: " << sql;

    TQuery q(nullptr);
    q.SetDatabaseName(Path);
    q.SQL()->SetText(sql);
    q.Open();
    size_t row = 0;
    for (; !q.Eof(); q.Next(), ++row) {
        ASSERT_LT(row, expected.size()) << "more rows than the tool gives";
        ASSERT_EQ(static_cast<size_t>(q.FieldCount()), expected[row].size());
        for (int c = 0; c < q.FieldCount(); ++c)
            EXPECT_TRUE(SameValue(q.Fields()[c], expected[row][static_cast<size_t>(c)])) << "row " << row;
    }
    EXPECT_EQ(row, expected.size());
    // The same rows read backwards from the end.
    q.Last();
    for (size_t back = expected.size(); back-- > 0; q.Prior()) {
        ASSERT_FALSE(q.Bof());
        EXPECT_TRUE(SameValue(q.Fields()[0], expected[back][0])) << "row " << back << " read backwards";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shop, QueryMatchesTool,
    ::testing::Values(
        "SELECT * FROM customers ORDER BY id",
        "SELECT name, city FROM customers WHERE city = 'Oslo' OR city IS NULL ORDER BY name",
        "SELECT * FROM orders WHERE amount BETWEEN 20 AND 90 AND note IS NOT NULL ORDER BY placed, id",
        "SELECT city, count(*) AS n, sum(credit) AS total FROM customers GROUP BY city ORDER BY city",
        "SELECT c.name, o.id, o.amount, o.placed FROM customers c JOIN orders o ON o.customer_id = c.id "
        "WHERE o.amount > 50 ORDER BY o.amount DESC, o.id",
        "SELECT c.name, count(o.id) AS orders, round(avg(o.amount), 2) AS average FROM customers c "
        "LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id HAVING count(o.id) >= 2 ORDER BY 2 DESC, 1",
        "SELECT o.id, i.product, i.qty * i.price AS line FROM orders o JOIN items i ON i.order_id = o.id "
        "WHERE i.qty BETWEEN 2 AND 5 ORDER BY line DESC, o.id, i.product",
        "SELECT upper(name) AS upper_name, length(name) AS len, born FROM customers WHERE born < '1980-01-01' "
        "ORDER BY born",
        "SELECT id, vip, credit FROM customers WHERE vip ORDER BY credit DESC",
        "SELECT name FROM customers WHERE name LIKE '%d%' ORDER BY name COLLATE NOCASE",
        "SELECT i.product, sum(i.qty) AS pieces, max(i.price) AS top FROM items i GROUP BY i.product "
        "ORDER BY pieces DESC, i.product"));
