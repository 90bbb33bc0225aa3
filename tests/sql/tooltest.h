/*
 * Runs the sqlite3 program on a database file and checks dataset fields against the text it
 * prints. ToolRows splits the output into strings, and SameValue judges one such string against
 * one field by the field's type. Both rely on kNull, which the tool prints for NULL and SameValue
 * recognises. HaveSqliteTool tells beforehand whether the program runs, since ToolRows reports a
 * test failure when it does not.
 */
#pragma once
// Comparing TQuery results with what the sqlite3 command-line tool prints for the same
// statement on a SQLite file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "db/core/fields.h"
#include "db/sql/sqlvalues.h"
#include "sqlfixtures.h"

namespace sqltest {

// The control characters keep a real NULL apart from a text value 'NULL'.
inline const std::string kNull = "\x01NULL\x01";

// Whether the command-line tool can be run here.
inline bool HaveSqliteTool() { return Run({"sqlite3", "-version"}).ExitCode == 0; }

// Rows as the command-line tool prints them: fields split at US, rows at RS.
inline std::vector<std::vector<std::string>> ToolRows(const std::string& path, const std::string& sql) {
    auto run = Run({"sqlite3", "-batch", "-bail", "-readonly", "-ascii", "-noheader", "-nullvalue", kNull, path, sql});
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start < run.Output.size()) {
        size_t end = run.Output.find('\x1e', start);
        // A last row without a separator still counts; start then passes the end and the loop
        // stops.
        if (end == std::string::npos) end = run.Output.size();
        std::string line = run.Output.substr(start, end - start);
        std::vector<std::string> fields;
        size_t f = 0;
        // One more field than separators, so empty fields survive: a, US, US, b gives "a", "" and
        // "b".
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
inline ::testing::AssertionResult SameValue(const vcl::TField* f, const std::string& text) {
    if (text == kNull) {
        if (f->IsNull()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << f->FieldName() << " is '" << f->AsString() << "', expected NULL";
    }
    if (f->IsNull()) return ::testing::AssertionFailure() << f->FieldName() << " is NULL, expected " << text;
    std::string mine;
    bool same = false;
    switch (f->DataType()) {
    case vcl::ftSmallint:
    case vcl::ftInteger:
    case vcl::ftLargeint:
        mine = std::to_string(f->AsLargeInt());
        same = mine == text;
        break;
    case vcl::ftFloat:
    case vcl::ftCurrency:
    case vcl::ftBCD: {
        double expected = std::strtod(text.c_str(), nullptr);
        mine = vcl::sqlvalues::FormatDouble(f->AsFloat());
        // The tolerance is relative above 1 and absolute below it: about 0.0001 for 99999.99, but
        // 1e-9 for 0.5.
        same = std::fabs(f->AsFloat() - expected) <= 1e-9 * std::max(1.0, std::fabs(expected));
        break;
    }
    case vcl::ftBoolean:
        // SQLite stores booleans as numbers, so the tool prints 1 or 0.
        mine.assign(1, f->AsBoolean() ? '1' : '0');
        same = mine == text;
        break;
    case vcl::ftDate:
        mine = vcl::sqlvalues::FormatDate(f->AsDateTime());
        same = mine == text;
        break;
    case vcl::ftDateTime:
        mine = vcl::sqlvalues::FormatDateTime(f->AsDateTime());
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

} // namespace sqltest
