/*
 * Pins down the edge cases of the string routines in sysutils: positions that start at 1,
 * arguments out of range, quoting, replacing, comparing and hex output. Most tests run a table of
 * cases and print the failing input, and they share no state. Letter case is a matter of ASCII
 * only throughout, so the bytes of UTF-8 characters must come through unchanged.
 */
#include <gtest/gtest.h>

#include <climits>

#include "rtl/sysutils.h"

using namespace vcl;

TEST(SysUtilsStrings, CaseChangesAsciiLettersOnly) {
    EXPECT_EQ(UpperCase("abc xyz 09_\xC3\xA4\xC3\x84"), "ABC XYZ 09_\xC3\xA4\xC3\x84");
    EXPECT_EQ(LowerCase("ABC XYZ 09_\xC3\x84\xC3\xA4"), "abc xyz 09_\xC3\x84\xC3\xA4");
    // The literals are split after \x9F because the E that follows would otherwise be read as part
    // of the hex escape.
    EXPECT_EQ(AnsiUpperCase("stra\xC3\x9F" "e"), "STRA\xC3\x9F" "E");
}

TEST(SysUtilsStrings, TrimRemovesBlanksAndControlCharacters) {
    // Only the ends are trimmed: the blank between x and y stays, while the control characters 01
    // and 1F go like blanks.
    EXPECT_EQ(Trim(" \t\r\n x y \x01\x1F "), "x y");
    EXPECT_EQ(TrimLeft("  x  "), "x  ");
    EXPECT_EQ(TrimRight("  x  "), "  x");
    EXPECT_EQ(Trim(" \t "), "");
    // A no-break space is UTF-8 text, not a blank.
    EXPECT_EQ(Trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
}

TEST(SysUtilsStrings, PosIsOneBasedAndZeroWhenAbsent) {
    struct Case { const char* sub; const char* s; Integer pos; };
    const Case cases[] = {
        {"b", "abc", 2}, {"abc", "abc", 1}, {"c", "abcabc", 3}, {"x", "abc", 0},
        {"", "abc", 0},  {"abcd", "abc", 0}, {"bc", "abc", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(Pos(c.sub, c.s), c.pos) << c.sub << " in " << c.s;
    // The third argument is where the search starts, but the result still counts from the start of
    // the string: from 4 on, the next c is at 6. The start itself is included, so 3 finds the c at
    // 3. Starts of 0 or past the end give 0.
    EXPECT_EQ(PosEx("c", "abcabc", 4), 6);
    EXPECT_EQ(PosEx("c", "abcabc", 3), 3);
    EXPECT_EQ(PosEx("c", "abcabc", 0), 0);
    EXPECT_EQ(PosEx("c", "abcabc", 7), 0);
}

TEST(SysUtilsStrings, CopyToleratesOutOfRangeArguments) {
    struct Case { Integer index, count; const char* expected; };
    // An index below 1 is taken as 1 without shortening the count, so -5 with 2 still gives "ab".
    // A count past the end stops at the end. With INT_MAX, index plus count does not fit an
    // Integer, so the end must not be found by that sum.
    const Case cases[] = {
        {2, 3, "bcd"}, {1, 6, "abcdef"}, {0, 2, "ab"}, {-5, 2, "ab"}, {5, 10, "ef"}, {6, 1, "f"},
        {7, 1, ""},    {2, 0, ""},       {2, -1, ""}, {1, INT_MAX, "abcdef"}, {INT_MAX, 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Copy("abcdef", c.index, c.count), c.expected) << c.index << "," << c.count;
}

TEST(SysUtilsStrings, DeleteAndInsertWorkInPlace) {
    struct DeleteCase { Integer index, count; const char* expected; };
    // Unlike Copy, Delete does nothing for index 0 instead of starting at 1.
    const DeleteCase deletes[] = {{2, 3, "aef"}, {5, 10, "abcd"}, {0, 2, "abcdef"}, {7, 1, "abcdef"}, {1, 0, "abcdef"}};
    for (const DeleteCase& c : deletes) {
        std::string s = "abcdef";
        Delete(s, c.index, c.count);
        EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
    }
    struct InsertCase { Integer index; const char* expected; };
    // Insert moves the index into range instead: 0 puts the text in front, and 10 appends it to
    // the three characters.
    const InsertCase inserts[] = {{2, "aXYbc"}, {1, "XYabc"}, {0, "XYabc"}, {4, "abcXY"}, {10, "abcXY"}};
    for (const InsertCase& c : inserts) {
        std::string s = "abc";
        Insert("XY", s, c.index);
        EXPECT_EQ(s, c.expected) << c.index;
    }
}

TEST(SysUtilsStrings, QuotingDoublesInnerQuotes) {
    EXPECT_EQ(QuotedStr("It's"), "'It''s'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(AnsiQuotedStr("say \"hi\"", '"'), "\"say \"\"hi\"\"\"");

    struct Case { const char* s; const char* expected; };
    // Text that does not start with the quote, or starts with it but has no further one, comes
    // back unchanged. What follows the closing quote is dropped, so 'abc'def gives abc. In 'a''
    // the last two quotes count as one inner quote, and the text still loses its opening one.
    const Case cases[] = {
        {"'It''s'", "It's"}, {"''", ""},          {"abc", "abc"},   {"'abc", "'abc"},
        {"'abc'def", "abc"}, {"", ""},            {"'a''", "a'"},   {"x'a'", "x'a'"},
    };
    for (const Case& c : cases) EXPECT_EQ(AnsiDequotedStr(c.s, '\''), c.expected) << c.s;
    EXPECT_EQ(AnsiDequotedStr(AnsiQuotedStr("a\"b", '"'), '"'), "a\"b");
}

// The view is passed by reference and moved on, so a caller can go on reading after the quoted
// part. Without an opening quote the result is empty and the view stays where it was.
TEST(SysUtilsStrings, ExtractQuotedStrMovesPastTheClosingQuote) {
    std::string_view src = "'a''b' rest";
    EXPECT_EQ(AnsiExtractQuotedStr(src, '\''), "a'b");
    EXPECT_EQ(src, " rest");
    std::string_view plain = "abc";
    EXPECT_EQ(AnsiExtractQuotedStr(plain, '\''), "");
    EXPECT_EQ(plain, "abc");
}

TEST(SysUtilsStrings, StringReplaceHonoursItsFlags) {
    struct Case { const char* s; const char* from; const char* to; TReplaceFlags flags; const char* expected; };
    // Inserted text is not searched again, or replacing a by aa would never end. An empty search
    // text changes nothing. Ignoring case does not make the sharp s equal to SS.
    const Case cases[] = {
        {"aXbXc", "X", "-", {}, "a-bXc"},
        {"aXbXc", "X", "-", {rfReplaceAll}, "a-b-c"},
        {"aXbxc", "x", "-", {rfReplaceAll}, "aXb-c"},
        {"aXbxc", "x", "-", {rfReplaceAll, rfIgnoreCase}, "a-b-c"},
        {"aXbxc", "x", "-", {rfIgnoreCase}, "a-bxc"},
        {"aa", "a", "aa", {rfReplaceAll}, "aaaa"},
        {"abc", "", "-", {rfReplaceAll}, "abc"},
        {"abc", "abc", "", {}, ""},
        {"stra\xC3\x9F" "e", "SS", "x", {rfReplaceAll, rfIgnoreCase}, "stra\xC3\x9F" "e"},
    };
    for (const Case& c : cases) EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected) << c.s;
}

TEST(SysUtilsStrings, ComparisonsUseByteOrder) {
    struct Case { const char* a; const char* b; int str; int text; };
    // Signs of CompareStr and CompareText.
    const Case cases[] = {
        {"a", "b", -1, -1},  {"b", "a", 1, 1},       {"a", "a", 0, 0},  {"a", "ab", -1, -1},
        {"a", "B", 1, -1},   {"ABC", "abc", -1, 0},  {"_", "a", -1, 1}, {"\xC3\xA9", "z", 1, 1},
        {"", "", 0, 0},
    };
    // Only the sign of a result is checked, so its size is left open.
    auto sign = [](Integer v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(CompareStr(c.a, c.b)), c.str) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(CompareText(c.a, c.b)), c.text) << c.a << " vs " << c.b;
    }
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("Hello", "Hello!"));
    EXPECT_FALSE(SameText("stra\xC3\x9F" "e", "STRASSE"));
}

TEST(SysUtilsStrings, StringOfCharAndIntToHex) {
    EXPECT_EQ(StringOfChar('-', 3), "---");
    EXPECT_EQ(StringOfChar('-', 0), "");
    EXPECT_EQ(StringOfChar('-', -1), "");
    // The second argument is a minimum number of digits: longer values are not cut. A negative
    // value shows all digits of its type, 8 for an Integer and 16 for an Int64.
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0x1234, 2), "1234");
    EXPECT_EQ(IntToHex(0, 0), "0");
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(Int64{-1}, 2), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(Int64{0xABCDEF012}, 12), "000ABCDEF012");
}
