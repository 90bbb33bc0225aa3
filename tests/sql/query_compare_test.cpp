// TQuery over a SQLite file gives the rows the sqlite3 command-line tool gives for the same
// statement on the same file.

#include <gtest/gtest.h>

#include "tooltest.h"

using namespace vcl;
using sqltest::TTempFolder;

namespace {
using sqltest::SameValue;
using sqltest::ToolRows;

// The statement is the test's parameter, so each one passes or fails by itself. They all only
// read, which lets them share one database file made once for the suite.
class QueryMatchesTool : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        Folder = new TTempFolder;
        Path = sqltest::MakeShopDatabase(*Folder);
    }
    static void TearDownTestSuite() {
        // The folder is held by pointer so that it ends here with the suite, not at program exit.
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
    if (!sqltest::HaveSqliteTool()) GTEST_SKIP() << "the sqlite3 command-line tool is missing (scripts/install-deps.sh installs it)";
    const std::string sql = GetParam();
    // The tool's rows are read first and serve as the reference for both passes below.
    auto expected = ToolRows(Path, sql);
    // Without this a statement that matches nothing would pass with no value compared.
    ASSERT_FALSE(expected.empty()) << "the statement gives no rows: " << sql;

    TQuery q(nullptr);
    q.SetDatabaseName(Path);
    q.SQL()->SetText(sql);
    q.Open();
    size_t row = 0;
    for (; !q.Eof(); q.Next(), ++row) {
        // Stops the test before expected is indexed past its end. The check on the column count
        // does the same for the inner loop.
        ASSERT_LT(row, expected.size()) << "more rows than the tool gives";
        ASSERT_EQ(static_cast<size_t>(q.FieldCount()), expected[row].size());
        for (int c = 0; c < q.FieldCount(); ++c)
            EXPECT_TRUE(SameValue(q.Fields()[c], expected[row][static_cast<size_t>(c)])) << "row " << row;
    }
    // The loop catches surplus rows; this catches a result that ends too soon.
    EXPECT_EQ(row, expected.size());
    // The same rows read backwards from the end.
    q.Last();
    // The index is tested before it is lowered, so an unsigned counter can go down to 0: three
    // rows are visited as 2, 1, 0. Prior runs after each row, and Bof may become true only after
    // the first row has been checked. Comparing one column is enough to show the order.
    for (size_t back = expected.size(); back-- > 0; q.Prior()) {
        ASSERT_FALSE(q.Bof());
        EXPECT_TRUE(SameValue(q.Fields()[0], expected[back][0])) << "row " << back << " read backwards";
    }
}

// Each statement has an ORDER BY, because SQL promises no row order without one and rows are
// compared by position. A new statement needs one too, and must give at least one row.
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
