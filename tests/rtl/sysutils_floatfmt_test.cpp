/*
 * Pins down the exact text produced for floats and currency: the shortest general form, the
 * TFloatFormat styles, picture strings with their sections, and currency layouts. Tables pair a
 * value and its format with the expected string. The fixture resets the global settings around
 * each test, and tests that need other separators or currency patterns either replace the global
 * settings or pass their own. Across these formats halves round away from zero, unlike Round,
 * which sends them to even.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/sysutils.h"

using namespace vcl;

namespace {
class SysUtilsFloatFormat : public testing::Test {
protected:
    void SetUp() override {
        // Saved first, because the following assignment replaces the global settings that every
        // call without a settings argument relies on.
        FSaved = FormatSettings();
        FormatSettings() = TFormatSettings::Default();
    }
    void TearDown() override { FormatSettings() = FSaved; }

    // Text for the euro sign is given as its three UTF-8 bytes, so the expected strings do not
    // depend on the encoding of the source.
    static TFormatSettings German() {
        TFormatSettings fs;
        fs.DecimalSeparator = ',';
        fs.ThousandSeparator = '.';
        fs.CurrencyString = "\xE2\x82\xAC";  // €
        fs.CurrencyFormat = 3;                // 1 €
        fs.NegCurrFormat = 8;                 // -1 €
        return fs;
    }

private:
    TFormatSettings FSaved;
};

constexpr long double Inf = std::numeric_limits<long double>::infinity();
const long double NaN = std::numeric_limits<long double>::quiet_NaN();
} // namespace

// At most fifteen significant digits are shown and trailing zeros are dropped. Plain notation
// covers 0.0001 up to fifteen integer digits; outside that an exponent appears, so 1e15 becomes
// 1E15 and 0.00001 becomes 1E-5. Negative zero loses its sign.
TEST_F(SysUtilsFloatFormat, FloatToStrShowsFifteenSignificantDigits) {
    struct Case { long double value; const char* expected; };
    const Case cases[] = {
        {0, "0"},
        {1, "1"},
        {-1.5L, "-1.5"},
        {100, "100"},
        {0.1, "0.1"},                      // the double nearest 0.1, not its binary noise
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {1.23456789012345678L, "1.23456789012346"},
        {123456789012345.0L, "123456789012345"},
        {999999999999999.9L, "1E15"},      // rounding carries into a new digit
        {1e15L, "1E15"},
        {1234567890123456.0L, "1.23456789012346E15"},
        {0.0001L, "0.0001"},
        {0.000123L, "0.000123"},
        {0.00001L, "1E-5"},
        {0.000012345L, "1.2345E-5"},
        {-1.5e-10L, "-1.5E-10"},
        {1e100L, "1E100"},
        {-0.0L, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << static_cast<double>(c.value);
}

TEST_F(SysUtilsFloatFormat, FloatToStrFFormats) {
    // Precision limits the significant digits, while the meaning of digits depends on the format:
    // decimals for ffFixed, ffNumber and ffCurrency, minimum exponent width for the other two.
    struct Case { long double value; TFloatFormat format; Integer precision, digits; const char* expected; };
    // Precision is applied before padding: 1.23456789 at precision 4 becomes 1.235, and six
    // decimals then give 1.235000. ffGeneral needs an exponent once the integer part has more
    // digits than the precision, so 1234.5 is 1235 at precision 4 but 1.23E3 at 3. The exponent
    // width of ffExponent stops at four, even when 9 is asked for. A negative value whose shown
    // digits are all zero prints without a minus or brackets.
    const Case cases[] = {
        // ffGeneral: digits is the minimum exponent width.
        {1e20L, ffGeneral, 15, 4, "1E0020"},
        {1234.5L, ffGeneral, 4, 0, "1235"},
        {1234.5L, ffGeneral, 3, 0, "1.23E3"},
        // ffExponent: all precision digits, signed exponent.
        {1234.5L, ffExponent, 5, 3, "1.2345E+003"},
        {1234.5L, ffExponent, 4, 2, "1.235E+03"},
        {0.00012L, ffExponent, 3, 0, "1.20E-4"},
        {0, ffExponent, 3, 2, "0.00E+00"},
        {-1e10L, ffExponent, 2, 1, "-1.0E+10"},
        {7, ffExponent, 1, 0, "7E+0"},
        {1, ffExponent, 3, 9, "1.00E+0000"},
        // ffFixed: halves away from zero; digits beyond the precision are zeros.
        {3.14159L, ffFixed, 15, 2, "3.14"},
        {2.5L, ffFixed, 15, 0, "3"},
        {-2.5L, ffFixed, 15, 0, "-3"},
        {0.125L, ffFixed, 15, 2, "0.13"},
        {0.5L, ffFixed, 15, 0, "1"},
        {0.05L, ffFixed, 15, 0, "0"},
        {-0.001L, ffFixed, 15, 2, "0.00"},
        {1234567.891L, ffFixed, 15, 2, "1234567.89"},
        {1.23456789L, ffFixed, 4, 6, "1.235000"},
        {1e20L, ffFixed, 15, 2, "1E20"},
        // ffNumber: thousand separators.
        {1234567.891L, ffNumber, 15, 2, "1,234,567.89"},
        {-1234.5L, ffNumber, 15, 0, "-1,235"},
        {999.999L, ffNumber, 15, 2, "1,000.00"},
        {100, ffNumber, 15, 0, "100"},
        {0.5L, ffNumber, 15, 2, "0.50"},
        {123456, ffNumber, 15, 1, "123,456.0"},
        // ffCurrency with the default settings.
        {1234.5L, ffCurrency, 15, 2, "$1,234.50"},
        {-1234.5L, ffCurrency, 15, 2, "($1,234.50)"},
        {-0.001L, ffCurrency, 15, 2, "$0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.expected)
            << static_cast<double>(c.value) << " format " << c.format << " " << c.precision << "," << c.digits;
}

TEST_F(SysUtilsFloatFormat, NanAndInfinitiesInEveryFormat) {
    // These values skip the layout: no currency sign, no brackets and no decimals, even for
    // negative infinity in ffCurrency.
    for (TFloatFormat f : {ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency}) {
        EXPECT_EQ(FloatToStrF(NaN, f, 15, 2), "NAN");
        EXPECT_EQ(FloatToStrF(Inf, f, 15, 2), "INF");
        EXPECT_EQ(FloatToStrF(-Inf, f, 15, 2), "-INF");
    }
    EXPECT_EQ(FormatFloat("#,##0.00", -Inf), "-INF");
    // A picture with a negative section does not change this either.
    EXPECT_EQ(FormatFloat("0.00;(0.00)", NaN), "NAN");
}

TEST_F(SysUtilsFloatFormat, CurrencyPlacementFollowsTheSixteenNegativePatterns) {
    // The position in the array is the NegCurrFormat value, so the order matters. Patterns 0 to 7
    // put no blank between number and currency sign; 8 to 15 have one.
    const char* negative[16] = {"($1.50)", "-$1.50", "$-1.50", "$1.50-", "(1.50$)", "-1.50$", "1.50-$", "1.50$-",
                                "-1.50 $", "-$ 1.50", "1.50 $-", "$ 1.50-", "$ -1.50", "1.50- $", "($ 1.50)", "(1.50 $)"};
    // Passed explicitly, so the loops leave the global settings alone.
    TFormatSettings fs;
    for (Byte n = 0; n < 16; ++n) {
        fs.NegCurrFormat = n;
        EXPECT_EQ(FloatToStrF(-1.5L, ffCurrency, 15, 2, fs), negative[n]) << "NegCurrFormat " << int(n);
    }
    const char* positive[4] = {"$1.50", "1.50$", "$ 1.50", "1.50 $"};
    for (Byte n = 0; n < 4; ++n) {
        fs.CurrencyFormat = n;
        EXPECT_EQ(FloatToStrF(1.5L, ffCurrency, 15, 2, fs), positive[n]) << "CurrencyFormat " << int(n);
    }
}

// In a picture, 0 forces a digit and # shows one only if needed: 12 in 0,000 is 0,012, and 0 in #
// is empty. A comma in the integer part turns on grouping. Without decimals to show, #.## also
// drops the separator. Quoted text is copied literally, so the semicolon in 'a;b' starts no
// section, and a percent sign does not multiply by 100. An empty picture gives the general form,
// and 1e20 falls back to it as well.
TEST_F(SysUtilsFloatFormat, FormatFloatPictures) {
    struct Case { const char* format; long double value; const char* expected; };
    // In scientific pictures the integer placeholders set how many digits stand before the
    // separator: 00.0E+0 turns 1234.5 into 12.3E+2. E+ always prints the exponent sign and E- only
    // a negative one. The letter keeps its case, and exponent zeros are capped at four.
    const Case cases[] = {
        {"#,##0.00", 1234.5L, "1,234.50"},
        {"#,##0.00", 0, "0.00"},
        {"#,##0.00", -1234567.891L, "-1,234,567.89"},
        {"#,##0.00", 0.125L, "0.13"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", 123, "123"},
        {"0,000", 12, "0,012"},
        {"0", 2.5L, "3"},
        {"0", -2.5L, "-3"},
        {"00000", 42, "00042"},
        {"0.0", 99.96L, "100.0"},
        {"#.##", 0.5L, ".5"},
        {"#.##", 1, "1"},
        {"0.##", 1.5L, "1.5"},
        {"0.00##", 1.5L, "1.50"},
        {"0.00##", 1.23456L, "1.2346"},
        {"#", 0, ""},
        {".00", 12.5L, "12.50"},
        {"0.", 1.5L, "2"},
        {"'$'#,##0.00", 1234.5L, "$1,234.50"},
        {"\"Total: \"0", 7, "Total: 7"},
        {"0 'a;b'", 7, "7 a;b"},
        {"0 km", 7, "7 km"},
        {"0.00%", 12.5L, "12.50%"},
        {"0.00", 1e20L, "1E20"},
        {"", 1.5L, "1.5"},
        // Scientific notation.
        {"0.###E+00", 1234.5L, "1.235E+03"},
        {"0.###E+00", 1000, "1E+03"},
        {"0.###E+00", 0.00012L, "1.2E-04"},
        {"0.00E-0", 12345, "1.23E4"},
        {"0.00E-0", 0.012345L, "1.23E-2"},
        {"0.00e+000", -0.5L, "-5.00e-001"},
        {"00.0E+0", 1234.5L, "12.3E+2"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0E+00000", 5, "5E+0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " with " << static_cast<double>(c.value);
}

TEST_F(SysUtilsFloatFormat, FormatFloatSections) {
    struct Case { const char* format; long double value; const char* expected; };
    // Sections are positive, negative and zero, and the choice follows the rounded value: -0.001
    // becomes 0.00 with two decimals, so it takes the zero section. The negative section gets the
    // absolute value and must supply its own sign, which is why 0;0;0;0 prints -3 as 3. The fourth
    // section has no effect.
    const Case cases[] = {
        {"0.00;(0.00)", -1.5L, "(1.50)"},
        {"0.00;(0.00)", 1.5L, "1.50"},
        {"0.00;(0.00)", 0, "0.00"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"0.00;(0.00);'zero'", -0.001L, "zero"},  // rounds to zero: the zero section
        {"0.00;(0.00);'zero'", 0.004L, "zero"},
        {"0.00;;'zero'", -1.5L, "-1.50"},          // empty negative section: the first with a minus
        {"0.00;(0.00);", 0, "0.00"},               // empty zero section: the first
        {"0.00", -0.001L, "0.00"},
        {"#,##0.00;-#,##0.00;-", 0, "-"},
        {"0;0;0;0", -3, "3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " with " << static_cast<double>(c.value);
}

TEST_F(SysUtilsFloatFormat, GermanLikeSettingsChangeSeparatorsAndCurrency) {
    FormatSettings() = German();
    EXPECT_EQ(FloatToStr(1.5L), "1,5");
    EXPECT_EQ(FloatToStr(1.5e-10L), "1,5E-10");
    EXPECT_EQ(FloatToStrF(1234567.891L, ffNumber, 15, 2), "1.234.567,89");
    EXPECT_EQ(FloatToStrF(1234.5L, ffCurrency, 15, 2), "1.234,50 \xE2\x82\xAC");
    EXPECT_EQ(FloatToStrF(-1234.5L, ffCurrency, 15, 2), "-1.234,50 \xE2\x82\xAC");
    // The picture still uses a comma for grouping and a point for decimals; the settings only
    // replace the characters that are printed.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5L), "1.234,50");
    EXPECT_EQ(FormatFloat("0.00E+00", 1234.5L), "1,23E+03");
    // Compares with the fifteen-digit text rather than 2/3 itself, because formatting has already
    // dropped the later digits.
    EXPECT_EQ(StrToFloat(FloatToStr(2.0L / 3)), StrToFloat("0,666666666666667"));
}

TEST_F(SysUtilsFloatFormat, ThousandSeparatorCanBeSwitchedOff) {
    TFormatSettings fs;
    // A zero character means no grouping at all; it must not end up inside the string.
    fs.ThousandSeparator = '\0';
    EXPECT_EQ(FloatToStrF(1234567, ffNumber, 15, 0, fs), "1234567");
    EXPECT_EQ(FormatFloat("#,##0", 1234567, fs), "1234567");
}

TEST_F(SysUtilsFloatFormat, CurrencyKeepsAllItsDigits) {
    // The largest value has nineteen significant digits, more than the fifteen used for floats
    // above, so currency must not pass through that limit.
    const Currency max = Currency::FromRaw(std::numeric_limits<Int64>::max());
    EXPECT_EQ(CurrToStr(max), "922337203685477.5807");
    EXPECT_EQ(CurrToStr(Currency::FromRaw(15000)), "1.5");
    EXPECT_EQ(CurrToStr(Currency::FromRaw(120000)), "12");
    EXPECT_EQ(CurrToStr(Currency::FromRaw(-1)), "-0.0001");
    EXPECT_EQ(CurrToStr(Currency()), "0");
    EXPECT_EQ(CurrToStrF(max, ffNumber, 4), "922,337,203,685,477.5807");
    // Raw 1250 is 0.125, and the exact half goes up to 0.13.
    EXPECT_EQ(CurrToStrF(Currency::FromRaw(1250), ffFixed, 2), "0.13");
    EXPECT_EQ(CurrToStrF(Currency::FromRaw(-12345000), ffCurrency, 2), "($1,234.50)");
    EXPECT_EQ(FormatCurr("#,##0.00", max), "922,337,203,685,477.58");
    EXPECT_EQ(FormatCurr("0.00;(0.00)", Currency::FromRaw(-15000)), "(1.50)");
    EXPECT_EQ(FormatCurr("", Currency::FromRaw(15000)), "1.5");
}
