/*
 * Checks Format, which fills percent specifiers from a braced list of mixed-type arguments. The
 * tests go from integers, floats, currency and strings to argument indexes and star widths, then
 * to settings and errors. The argument's own type decides which specifiers accept it and how many
 * bits %u and %x show, so the literals in the lists are chosen for their type as well as their
 * value. The fixture restores the global settings, which matters because one test replaces them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rtl/sysutils.h"

using namespace vcl;

namespace {
class SysUtilsFormat : public testing::Test {
protected:
    void SetUp() override {
        FSaved = FormatSettings();
        FormatSettings() = TFormatSettings::Default();
    }
    // Runs after a failed assertion too, so altered separators do not leak into the next test.
    void TearDown() override { FormatSettings() = FSaved; }

private:
    TFormatSettings FSaved;
};

// Lets a test compare the whole message with one EXPECT_EQ; the returned marker equals none of the
// messages below, so a call that wrongly succeeds is reported.
template <typename F>
std::string ConvertErrorOf(F f) {
    try {
        f();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return "(no EConvertError)";
}
} // namespace

TEST_F(SysUtilsFormat, IntegerSpecifiers) {
    EXPECT_EQ(Format("%d", {42}), "42");
    EXPECT_EQ(Format("%5d|", {42}), "   42|");
    EXPECT_EQ(Format("%-4d|", {42}), "42  |");
    // Width is a minimum only: longer text is kept whole.
    EXPECT_EQ(Format("%-4d|", {123456}), "123456|");
    EXPECT_EQ(Format("%.5d", {-42}), "-00042");
    // Precision pads the digits and does not count the minus, giving the six characters -00042;
    // width 8 then adds two blanks in front.
    EXPECT_EQ(Format("%8.5d|", {-42}), "  -00042|");
    EXPECT_EQ(Format("%d", {Int64{1} << 40}), "1099511627776");
    EXPECT_EQ(Format("%d", {-2147483647 - 1}), "-2147483648");
    // An Integer -1 is read as 32 bits and the Int64 on the next line as 64; %x follows the same
    // rule.
    EXPECT_EQ(Format("%u", {-1}), "4294967295");
    EXPECT_EQ(Format("%u", {Int64{-1}}), "18446744073709551615");
    EXPECT_EQ(Format("%d", {4000000000u}), "4000000000");
    EXPECT_EQ(Format("%x", {255}), "FF");
    EXPECT_EQ(Format("%x", {-1}), "FFFFFFFF");
    EXPECT_EQ(Format("%.4x", {255}), "00FF");
    EXPECT_EQ(Format("%x", {Int64{-1}}), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Format("%D %X", {7, 10}), "7 A");
    EXPECT_EQ(Format("%p", {reinterpret_cast<void*>(0x1234)}), "0000000000001234");
}

TEST_F(SysUtilsFormat, FloatSpecifiers) {
    struct Case { const char* format; long double value; const char* expected; };
    // Without a precision, %f shows two decimals and %e fifteen significant digits. For %e the
    // precision counts the digit before the separator too, so %.3e gives 1.23E+003, with at least
    // three exponent digits.
    const Case cases[] = {
        {"%7.2f", 3.14159L, "   3.14"},
        {"%-7.2f|", 3.14159L, "3.14   |"},
        {"%f", 1, "1.00"},
        {"%.0f", 2.5L, "3"},
        {"%.3f", -0.0005L, "-0.001"},
        {"%e", 1234.5L, "1.23450000000000E+003"},
        {"%.3e", 1234.5L, "1.23E+003"},
        {"%g", 1234.5L, "1234.5"},
        {"%g", 1.0L / 3, "0.333333333333333"},
        {"%.3g", 0.5L, "0.5"},
        {"%n", 1234567.891L, "1,234,567.89"},
        {"%.0n", 1234567.891L, "1,234,568"},
        {"%m", 1234.5L, "$1,234.50"},
        {"%m", -1234.5L, "($1,234.50)"},
        {"%.1m", 2.25L, "$2.3"},
        {"%f", std::numeric_limits<long double>::infinity(), "INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.format, {c.value}), c.expected) << c.format;
    EXPECT_EQ(Format("%f", {1.5f}), "1.50");
    EXPECT_EQ(Format("%f", {0.1}), "0.10");
}

TEST_F(SysUtilsFormat, CurrencyArgumentsAreExact) {
    const Currency big = Currency::FromRaw(Int64{9223372036854775807});
    EXPECT_EQ(Format("%.4n", {big}), "922,337,203,685,477.5807");
    EXPECT_EQ(Format("%m", {Currency::FromRaw(123450)}), "$12.35");
    // Raw -5 is -0.0005, which rounds to zero at two decimals, and the minus disappears with it.
    EXPECT_EQ(Format("%f", {Currency::FromRaw(-5)}), "0.00");
    EXPECT_EQ(Format("%g", {Currency::FromRaw(15000)}), "1.5");
}

TEST_F(SysUtilsFormat, StringSpecifiers) {
    const std::string text = "x";
    char buffer[] = "mutable";
    EXPECT_EQ(Format("%s", {"abc"}), "abc");
    EXPECT_EQ(Format("%s", {text}), "x");
    // The temporary lives until the end of the full expression, so it outlasts the Format call.
    EXPECT_EQ(Format("%s", {std::string("temporary")}), "temporary");
    EXPECT_EQ(Format("%s", {std::string_view("view")}), "view");
    EXPECT_EQ(Format("%s", {buffer}), "mutable");
    EXPECT_EQ(Format("%s", {'c'}), "c");
    // The cast makes this a null string rather than a bare nullptr; it prints as empty text.
    EXPECT_EQ(Format("[%s]", {static_cast<const char*>(nullptr)}), "[]");
    EXPECT_EQ(Format("%.2s", {"abcdef"}), "ab");
    EXPECT_EQ(Format("%5s|", {"ab"}), "   ab|");
    // Width and precision count code points, so UTF-8 text lines up and is never cut mid-character.
    EXPECT_EQ(Format("%-5s|", {"\xC3\xA4" "b"}), "\xC3\xA4" "b   |");
    // Two bytes form one code point here. The literal is split because b is a hex digit and would
    // otherwise be read as part of the escape.
    EXPECT_EQ(Format("%.1s", {"\xC3\xA4" "b"}), "\xC3\xA4");
    EXPECT_EQ(Format("%s=%d;", {"x", 5}), "x=5;");
    EXPECT_EQ(Format("100%%", {}), "100%");
    EXPECT_EQ(Format("no specifiers", {}), "no specifiers");
}

TEST_F(SysUtilsFormat, IndexesAndStarArguments) {
    EXPECT_EQ(Format("%1:s %0:s", {"a", "b"}), "b a");
    EXPECT_EQ(Format("%0:s %s", {"a", "b"}), "a b");
    // Indexes start at zero and move the running position: after argument 1, a plain %s takes
    // argument 2.
    EXPECT_EQ(Format("%1:s %s %0:s", {"a", "b", "c"}), "b c a");
    EXPECT_EQ(Format("%0:s-%0:s", {"a"}), "a-a");
    EXPECT_EQ(Format("%0:5s|", {"a"}), "    a|");
    EXPECT_EQ(Format("%0:-5s|", {"a"}), "a    |");
    EXPECT_EQ(Format("%*d", {5, 42}), "   42");
    EXPECT_EQ(Format("%-*d|", {4, 42}), "42  |");
    // Stars take their values from the list ahead of the value to print, and a negative width
    // means left alignment.
    EXPECT_EQ(Format("%*d|", {-4, 42}), "42  |");
    EXPECT_EQ(Format("%.*f", {1, 2.25}), "2.3");
    EXPECT_EQ(Format("%*.*f", {6, 1, 2.25}), "   2.3");
}

TEST_F(SysUtilsFormat, FloatsFollowTheSettings) {
    TFormatSettings fs;
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    fs.CurrencyString = "\xE2\x82\xAC";
    fs.CurrencyFormat = 3;
    fs.NegCurrFormat = 8;
    // Only %m uses this count, so 1234.5 ends in ,500 there while %n keeps two decimals.
    fs.CurrencyDecimals = 3;
    EXPECT_EQ(Format("%.2f", {1.5}, fs), "1,50");
    EXPECT_EQ(Format("%n", {1234.5}, fs), "1.234,50");
    EXPECT_EQ(Format("%m", {-1234.5}, fs), "-1.234,500 \xE2\x82\xAC");
    FormatSettings() = fs;
    EXPECT_EQ(Format("%7.2f", {3.14159}), "   3,14");
}

TEST_F(SysUtilsFormat, MismatchesRaiseWithTheFormatString) {
    // With aggregate initialisation the arrays behind args live as long as cases. Giving Case a
    // constructor that takes the list would leave args dangling.
    struct Case { const char* format; std::initializer_list<TVarRec> args; const char* message; };
    // Types are matched strictly: %f refuses an integer and %d a Boolean. A bad specifier or wrong
    // type gives the first message, while running out of arguments gives the second, as with index
    // 2 in a list of two. Both quote the entire format string, not just the failing specifier.
    const Case cases[] = {
        {"%d", {"abc"}, "Format '%d' invalid or incompatible with argument"},
        {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
        {"%d", {true}, "Format '%d' invalid or incompatible with argument"},
        {"%s", {42}, "Format '%s' invalid or incompatible with argument"},
        {"%f", {42}, "Format '%f' invalid or incompatible with argument"},
        {"%x", {Currency()}, "Format '%x' invalid or incompatible with argument"},
        {"%p", {"abc"}, "Format '%p' invalid or incompatible with argument"},
        {"Value: %d", {"x"}, "Format 'Value: %d' invalid or incompatible with argument"},
        {"%z", {1}, "Format '%z' invalid or incompatible with argument"},
        {"abc%", {}, "Format 'abc%' invalid or incompatible with argument"},
        {"%5", {1}, "Format '%5' invalid or incompatible with argument"},
        {"%*d", {1.5, 2}, "Format '%*d' invalid or incompatible with argument"},
        {"%d %d", {1}, "No argument for format '%d %d'"},
        {"%s", {}, "No argument for format '%s'"},
        {"%2:d", {1, 2}, "No argument for format '%2:d'"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertErrorOf([&] { Format(c.format, c.args); }), c.message) << c.format;
}
