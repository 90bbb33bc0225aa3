/*
 * Exercises the conversions between text and integers, floats and four-decimal currency, plus
 * rounding to Int64. The conversions read global format settings, so the fixture installs the
 * defaults before a test and restores the old ones after it. Most tests walk a table and add the
 * input to the failure text. Several bad inputs go through the raising, Try and Def forms, which
 * must agree on what is invalid, and ConvertErrorOf turns the raised error into a string to
 * compare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/sysutils.h"

using namespace vcl;

namespace {
// Sets the global settings for a test and puts the previous ones back.
class SysUtilsConvert : public testing::Test {
protected:
    void SetUp() override {
        // The copy has to be taken before the next line overwrites the global settings, or
        // TearDown would restore the defaults instead of the earlier values.
        FSaved = FormatSettings();
        FormatSettings() = TFormatSettings::Default();
    }
    void TearDown() override { FormatSettings() = FSaved; }

    static TFormatSettings German() {
        TFormatSettings fs;
        fs.DecimalSeparator = ',';
        fs.ThousandSeparator = '.';
        return fs;
    }

private:
    TFormatSettings FSaved;
};

// Runs f and returns the message of the EConvertError it raises. When f returns normally, the
// marker text matches no expected message, so a missing error fails the comparison and names the
// cause. Other exception types are not caught here.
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

TEST_F(SysUtilsConvert, IntToStrCoversTheWholeRange) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    // The two minimum values have no positive counterpart in their own type, so a conversion that
    // simply negates first would overflow.
    EXPECT_EQ(IntToStr(std::numeric_limits<Integer>::min()), "-2147483648");
    EXPECT_EQ(IntToStr(std::numeric_limits<Int64>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToStr(Int64{1} << 40), "1099511627776");
}

TEST_F(SysUtilsConvert, StrToIntAcceptsTheClassicSyntax) {
    struct Case { const char* s; Integer value; };
    // Hex digits fill the 32-bit pattern, so $FFFFFFFF is -1 although the same decimal number
    // would be out of range. The minimum is written as -2147483647 - 1 because 2147483648 does not
    // fit an int.
    const Case cases[] = {
        {"0", 0},        {"123", 123},       {"-123", -123},      {"+7", 7},           {"  42", 42},
        {"\t42", 42},    {"$FF", 255},       {"$ff", 255},        {"0x1A", 26},        {"-$10", -16},
        {"007", 7},      {"2147483647", 2147483647},             {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1}, {"$80000000", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToInt(c.s), c.value) << c.s;
        Integer v = 0;
        EXPECT_TRUE(TryStrToInt(c.s, v)) << c.s;
    }
}

TEST_F(SysUtilsConvert, StrToIntRejectsEverythingElse) {
    // Blanks are allowed in front of a number but not behind it or after the sign, and $1FFFFFFFF
    // needs 33 bits.
    const char* cases[] = {"",   " ",  "abc", "12 ",   "12abc",      "1.5",         "2147483648", "-2147483649",
                           "$",  "0x", "--1", "+-1",   "1 2",        "$1FFFFFFFF",  "- 1",        "1e3"};
    for (const char* s : cases) {
        Integer v = 99;
        EXPECT_FALSE(TryStrToInt(s, v)) << "'" << s << "'";
        // No partial parse yields -7: stopping early in '12abc', for example, would give 12.
        EXPECT_EQ(StrToIntDef(s, -7), -7) << "'" << s << "'";
        EXPECT_EQ(ConvertErrorOf([&] { StrToInt(s); }), "'" + std::string(s) + "' is not a valid integer value");
    }
    EXPECT_EQ(ConvertErrorOf([] { StrToInt("abc"); }), "'abc' is not a valid integer value");
}

TEST_F(SysUtilsConvert, StrToInt64UsesTheWiderRange) {
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<Int64>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<Int64>::min());
    EXPECT_EQ(StrToInt64("2147483648"), Int64{2147483648});
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    // The same text gives -1 from StrToInt. Here the sign bit is bit 63, so eight hex digits stay
    // positive and it takes sixteen F digits to reach -1.
    EXPECT_EQ(StrToInt64("$FFFFFFFF"), Int64{0xFFFFFFFF});
    EXPECT_EQ(StrToInt64Def("9223372036854775808", 5), 5);
    EXPECT_EQ(ConvertErrorOf([] { StrToInt64("1x"); }), "'1x' is not a valid integer value");
}

TEST_F(SysUtilsConvert, StrToFloatReadsTheDecimalSeparatorOfTheSettings) {
    struct Case { const char* s; long double value; };
    // Unlike the integers, floats may have blanks on both sides. An exponent that is too small
    // gives zero (1e-5000), while one that is too large (1e5000, below) is an error.
    const Case cases[] = {
        {"1.5", 1.5L},   {" 1.5 ", 1.5L},  {"-1.5", -1.5L},       {"+.5", 0.5L},      {"1.", 1.0L},
        {"1e3", 1000.0L}, {"1.5E-2", 0.015L}, {" -2.5e+1 ", -25.0L}, {"0", 0.0L},       {"1e-5000", 0.0L},
        {"123456789012345678", 123456789012345678.0L},
    };
    for (const Case& c : cases) EXPECT_EQ(StrToFloat(c.s), c.value) << c.s;
    EXPECT_EQ(StrToFloat("0.1"), 0.1L);  // correctly rounded, not accumulated digit by digit
    EXPECT_TRUE(std::isinf(StrToFloat("INF")) && StrToFloat("INF") > 0);
    EXPECT_TRUE(std::isinf(StrToFloat("-inf")) && StrToFloat("-inf") < 0);
    // NaN compares unequal to itself, so EXPECT_EQ could not be used.
    EXPECT_TRUE(std::isnan(StrToFloat("NaN")));

    const char* bad[] = {"", "abc", "1,5", "1.5.2", "e5", "1e", "1e+", "1.5x", "- 1", "1,000.5", ".", "1e5000"};
    for (const char* s : bad) {
        EXPECT_EQ(ConvertErrorOf([&] { StrToFloat(s); }), "'" + std::string(s) + "' is not a valid floating point value");
        EXPECT_EQ(StrToFloatDef(s, 7.5L), 7.5L) << s;
    }
    double d = 0;
    EXPECT_FALSE(TryStrToFloat("1e400", d));  // fits an Extended, not a double
    EXPECT_TRUE(TryStrToFloat("2.5", d));
    EXPECT_EQ(d, 2.5);
}

TEST_F(SysUtilsConvert, StrToFloatWithADecimalComma) {
    FormatSettings() = German();
    EXPECT_EQ(StrToFloat("1,5"), 1.5L);
    EXPECT_EQ(StrToFloat("-0,25e1"), -2.5L);
    EXPECT_EQ(ConvertErrorOf([] { StrToFloat("1.5"); }), "'1.5' is not a valid floating point value");
    // Thousand separators are not accepted on input.
    EXPECT_EQ(StrToFloatDef("1.000,5", -1), -1);
    // An explicit settings argument wins over the global ones.
    EXPECT_EQ(StrToFloat("1.5", TFormatSettings::Default()), 1.5L);
}

TEST_F(SysUtilsConvert, StrToCurrIsExactToFourDecimals) {
    struct Case { const char* s; Int64 raw; };
    // Raw counts ten-thousandths, and exact halves go to the even neighbour: 0.00005 is 0.5 units
    // and gives 0, 0.00015 is 1.5 and gives 2. In 0.000050001 the late digit lifts the value above
    // the half, so it gives 1; digits past the fifth decimal must not be dropped before rounding.
    const Case cases[] = {
        {"1.5", 15000},       {"-1.5", -15000},   {"1.23456", 12346},  {"0.00005", 0},    {"0.00015", 2},
        {"0.000050001", 1},   {"-0.00025", -2},   {"1e3", 10000000},   {"12.5e-1", 12500}, {"0.00001e-9", 0},
        {"922337203685477.5807", std::numeric_limits<Int64>::max()},
        {"-922337203685477.5808", std::numeric_limits<Int64>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(StrToCurr(c.s).Raw, c.raw) << c.s;
    // One unit above the largest raw value, so the range check has to be exact to the last digit.
    EXPECT_EQ(ConvertErrorOf([] { StrToCurr("922337203685477.5808"); }),
              "'922337203685477.5808' is not a valid floating point value");
    EXPECT_EQ(ConvertErrorOf([] { StrToCurr("INF"); }), "'INF' is not a valid floating point value");
    EXPECT_EQ(ConvertErrorOf([] { StrToCurr("1e20"); }), "'1e20' is not a valid floating point value");
    EXPECT_EQ(StrToCurrDef("x", Currency::FromRaw(7)).Raw, 7);
    EXPECT_EQ(StrToCurr("2,5", German()).Raw, 25000);
}

TEST_F(SysUtilsConvert, FloatToCurrRoundsAndChecksTheRange) {
    EXPECT_EQ(FloatToCurr(1.23456).Raw, 12346);
    EXPECT_EQ(FloatToCurr(-1.23454).Raw, -12345);
    // The message shows the number as formatted text, hence 1E300 for 1e300, and says currency
    // where StrToCurr says floating point.
    EXPECT_EQ(ConvertErrorOf([] { FloatToCurr(1e300); }), "'1E300' is not a valid currency value");
    EXPECT_EQ(ConvertErrorOf([] { FloatToCurr(std::nan("")); }), "'NAN' is not a valid currency value");
    Currency c;
    // Scaled by 10000 this is 1e19, above the Int64 limit of about 9.22e18; -9e14 becomes -9e18
    // and still fits.
    EXPECT_FALSE(TryFloatToCurr(1e15, c));
    EXPECT_TRUE(TryFloatToCurr(-9e14, c));
    EXPECT_EQ(c.Raw, Int64{-9000000000000000000});
}

TEST_F(SysUtilsConvert, RoundSendsHalvesToEven) {
    struct Case { long double value; Int64 rounded; };
    // The last two rows need more than the 53 significant bits of a double: at those sizes a
    // double steps by 1 and by 1024, so neither the half nor the final digits would survive.
    const Case cases[] = {
        {12.5L, 12}, {13.5L, 14}, {-2.5L, -2}, {-3.5L, -4}, {0.5L, 0}, {1.5L, 2},   {2.4L, 2},
        {2.6L, 3},   {-2.6L, -3}, {-0.4L, 0},  {0.0L, 0},   {4503599627370497.5L, 4503599627370498},
        {9.2233720368547758e18L, 9223372036854775800},
    };
    for (const Case& c : cases) EXPECT_EQ(Round(c.value), c.rounded) << static_cast<double>(c.value);
}

TEST_F(SysUtilsConvert, TruncIntAndFracGoTowardsZero) {
    EXPECT_EQ(Trunc(2.9L), 2);
    EXPECT_EQ(Trunc(-2.9L), -2);
    EXPECT_EQ(Int(-2.75L), -2.0L);
    // Frac keeps the sign of its argument, so Int and Frac add up to the original: -2.0 + -0.75 =
    // -2.75.
    EXPECT_EQ(Frac(-2.75L), -0.75L);
    EXPECT_EQ(Frac(2.75L), 0.75L);
}

TEST_F(SysUtilsConvert, RoundAndTruncRaiseOutsideInt64) {
    const long double bad[] = {std::numeric_limits<long double>::quiet_NaN(),
                               std::numeric_limits<long double>::infinity(), 1e19L, -1e19L,
                               9223372036854775808.0L};
    for (long double v : bad) {
        try {
            Round(v);
            // Reached only when Round returns. ADD_FAILURE records the failure without leaving the
            // test, so the remaining values are still tried.
            ADD_FAILURE() << "Round accepted " << static_cast<double>(v);
        } catch (const EInvalidOp& e) {
            EXPECT_EQ(e.Message(), "Invalid floating point operation");
        }
        EXPECT_THROW(Trunc(v), EInvalidOp);
    }
    // The Int64 range is lopsided: minus two to the 63rd is valid, while the same positive value
    // is in the bad list above.
    EXPECT_EQ(Round(-9223372036854775808.0L), std::numeric_limits<Int64>::min());
}
