/*
 * Checks how text becomes dates, times and date-times, through the parsers that raise, the ones
 * that report success, and the ones that return a default. Tables pair accepted text with the
 * encoded value, and lists of bad text check that the output stays untouched and that the raised
 * message quotes the input. Round-trip tests send values through the formatting routines and back,
 * which ties the parser to the formatter under two locales. The fixture pins the clock as well as
 * the settings, because some results depend on the current year.
 */
#include <gtest/gtest.h>

#include "rtl/clock.h"
#include "rtl/datetime.h"

using namespace vcl;

namespace {

// US English settings and a clock standing at 2024-06-15 10:00, both put back afterwards.
class DateTimeParse : public ::testing::Test {
protected:
    void SetUp() override { FormatSettings() = TFormatSettings::Default(); }
    void TearDown() override { FormatSettings() = FSaved; }

    // A day-first locale with dots in dates, 24-hour times and a comma before the milliseconds.
    // Fields not set here keep what a default-constructed TFormatSettings holds.
    static TFormatSettings Dotted() {
        TFormatSettings s;
        s.DateSeparator = '.';
        s.ShortDateFormat = "dd.mm.yyyy";
        s.LongTimeFormat = "hh:nn:ss";
        s.ShortTimeFormat = "hh:nn";
        s.DecimalSeparator = ',';
        s.TimeAMString = "";
        s.TimePMString = "";
        return s;
    }

    // The type of `parse` selects the overload that takes only the text, so the global settings
    // apply. An exception of another type is not caught here; it leaves the helper and googletest
    // fails the test.
    static void ExpectError(TDateTime (*parse)(const String&), const String& text, const String& message) {
        try {
            parse(text);
            ADD_FAILURE() << "'" << text << "' was accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }

    // Supplies the year when the text has none, so "3/5" is read as 5 March 2024, and anchors the
    // window for two-digit years.
    TScopedVirtualClock FClock{EncodeDate(2024, 6, 15) + EncodeTime(10, 0, 0, 0)};

private:
    // Copied at construction, before SetUp() installs the defaults.
    TFormatSettings FSaved = FormatSettings();
};

// A text and the date parts it must parse to.
struct TDateCase {
    const char* Text;
    Word Year, Month, Day;
};

} // namespace

TEST_F(DateTimeParse, DatesFollowTheShortDateFormatsOrder) {
    // The format gives only the order of the parts, not their width: "5.3.2024" fits dd.mm.yyyy.
    // One more separator may follow a complete date, as in "5.3.2024.". If quoted letters counted,
    // the M of 'Month' would put the month first and turn 5/3/24 into 3 May.
    const struct {
        const char* ShortDateFormat;
        char Separator;
        TDateCase Case;
    } cases[] = {
        {"M/d/yyyy", '/', {"3/5/2024", 2024, 3, 5}},
        {"M/d/yyyy", '/', {"03/05/2024", 2024, 3, 5}},
        {"M/d/yyyy", '/', {"  3 / 5 / 2024  ", 2024, 3, 5}},
        {"M/d/yyyy", '/', {"12/31/9999", 9999, 12, 31}},
        {"M/d/yyyy", '/', {"1/1/0001", 1, 1, 1}},
        {"M/d/yyyy", '/', {"2/29/2024", 2024, 2, 29}},
        {"M/d/yyyy", '/', {"3/5", 2024, 3, 5}},
        {"dd.mm.yyyy", '.', {"05.03.2024", 2024, 3, 5}},
        {"dd.mm.yyyy", '.', {"5.3.2024", 2024, 3, 5}},
        {"dd.mm.yyyy", '.', {"5.3.2024.", 2024, 3, 5}},
        {"dd.mm.yyyy", '.', {"31.12", 2024, 12, 31}},
        {"yyyy-MM-dd", '-', {"2024-03-05", 2024, 3, 5}},
        {"yyyy-MM-dd", '-', {"24-03-05", 2024, 3, 5}},
        // Only the first of d, m and y counts; quoted text does not.
        {"'Month' d/M/yy", '/', {"5/3/24", 2024, 3, 5}},
        {"\"Day\" M/d/yy", '/', {"3/5/24", 2024, 3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ShortDateFormat << " '" << c.Case.Text << "'");
        // Format and separator change together, so that each text is read under a consistent
        // locale.
        FormatSettings().ShortDateFormat = c.ShortDateFormat;
        FormatSettings().DateSeparator = c.Separator;
        EXPECT_EQ(StrToDate(c.Case.Text), EncodeDate(c.Case.Year, c.Case.Month, c.Case.Day));
    }
}

TEST_F(DateTimeParse, TwoDigitYearsFallInTheCenturyWindow) {
    // The window starts at the current year less its size and holds 100 years, so each two-digit
    // year fits once. With 2024 and 50 it starts at 1974: 74 is 1974, 73 falls before it and
    // becomes 2073. A one-digit year is placed the same way, but three digits are taken literally,
    // so 074 is the year 74.
    const struct {
        Word Window;
        const char* Text;
        Word Year;
    } cases[] = {
        // Now is 2024: a window of 50 spans 1974..2073.
        {50, "1/1/74", 1974}, {50, "1/1/99", 1999}, {50, "1/1/00", 2000}, {50, "1/1/73", 2073},
        {50, "1/1/7", 2007},  {50, "1/1/074", 74},  {50, "1/1/1974", 1974},
        // Window 0: always the current century.
        {0, "1/1/99", 2099}, {0, "1/1/00", 2000}, {0, "1/1/74", 2074},
        // A window of 10 spans 2014..2113.
        {10, "1/1/13", 2113}, {10, "1/1/14", 2014},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Window << " '" << c.Text << "'");
        FormatSettings().TwoDigitYearCenturyWindow = c.Window;
        EXPECT_EQ(StrToDate(c.Text), EncodeDate(c.Year, 1, 1));
    }
    // The window moves with the clock.
    FClock->SetNow(EncodeDate(2090, 1, 1));
    FormatSettings().TwoDigitYearCenturyWindow = 50;
    // 2090 - 50 = 2040 starts the window, so 40 stays in 2040 while 39 moves on to 2139.
    EXPECT_EQ(StrToDate("1/1/39"), EncodeDate(2139, 1, 1));
    EXPECT_EQ(StrToDate("1/1/40"), EncodeDate(2040, 1, 1));
}

TEST_F(DateTimeParse, MalformedDatesAreRejectedWithTheirText) {
    // The list covers missing parts, parts out of range, 29 February outside a leap year, a wrong
    // separator, a five-digit year and text left over after the date. A time after the date is
    // left over too, since StrToDate must use up the whole text.
    const char* texts[] = {"",         "   ",        "3",        "3/",        "3/5/",       "/3/5",
                           "13/5/2024", "2/30/2024", "2/29/2023", "0/5/2024", "3/0/2024",   "3-5-2024",
                           "3/5/2024x", "3/5/2024 10:00", "abc",  "3/5/12345", "3/5/-2024", "3//5/2024"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // An arbitrary starting value that shows whether a failed parse writes to its output.
        TDateTime untouched = 7;
        EXPECT_FALSE(TryStrToDate(text, untouched));
        EXPECT_EQ(untouched, 7);
        ExpectError(StrToDate, text, String("'") + text + "' is not a valid date");
    }
    EXPECT_EQ(StrToDateDef("3/5/20244", 7), 7);
    EXPECT_EQ(StrToDateDef("3/5/2024", 7), EncodeDate(2024, 3, 5));
}

TEST_F(DateTimeParse, DatesRoundTripThroughTheShortDateFormat) {
    const TFormatSettings locales[] = {TFormatSettings::Default(), Dotted()};
    for (const TFormatSettings& locale : locales) {
        SCOPED_TRACE(locale.ShortDateFormat);
        FormatSettings() = locale;
        // A step of 367 days is a little over a year, so day and month shift as the loop runs
        // through the calendar. The first years survive only because yyyy writes four digits:
        // "0001" is taken literally, where "1" would land in the century window.
        for (TDateTime d = EncodeDate(1, 1, 1); d <= EncodeDate(9999, 12, 31); d += 367) {
            const String text = DateToStr(d);
            TDateTime back = 0;
            // ASSERT stops at the first bad date instead of reporting thousands.
            ASSERT_TRUE(TryStrToDate(text, back)) << text;
            ASSERT_EQ(back, d) << text;
        }
    }
    FormatSettings() = Dotted();
    EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), "05.03.2024");
    EXPECT_EQ(StrToDate("05.03.2024"), EncodeDate(2024, 3, 5));
    TDateTime d;
    // The explicit settings expect slashes, so the text fails here although the global settings
    // just accepted it.
    EXPECT_FALSE(TryStrToDate("05.03.2024", d, TFormatSettings::Default()));
}

TEST_F(DateTimeParse, TimesReadHoursMinutesSecondsAndAmPm) {
    // Digits after the decimal separator are a fraction of a second, not a count of milliseconds:
    // .5 is 500, .045 is 45, and .12345 is cut to 123. The AM/PM word may stand before or after
    // the time, with or without a space. 12 AM is hour 0 and 12 PM is hour 12.
    const struct {
        const char* Text;
        Word Hour, Min, Sec, MSec;
    } cases[] = {
        {"14:07", 14, 7, 0, 0},      {"14:07:09", 14, 7, 9, 0},   {" 14 : 07 : 09 ", 14, 7, 9, 0},
        {"7", 7, 0, 0, 0},           {"0:00", 0, 0, 0, 0},        {"23:59:59.999", 23, 59, 59, 999},
        {"14:07:09.045", 14, 7, 9, 45}, {"14:07:09.5", 14, 7, 9, 500}, {"14:07:09.12345", 14, 7, 9, 123},
        {"2:07 PM", 14, 7, 0, 0},    {"2:07 pm", 14, 7, 0, 0},    {"2:07PM", 14, 7, 0, 0},
        {"PM 2:07", 14, 7, 0, 0},    {"2:07:09 AM", 2, 7, 9, 0},  {"12:00 AM", 0, 0, 0, 0},
        {"12:30 PM", 12, 30, 0, 0},  {"11:59 PM", 23, 59, 0, 0},  {"9 am", 9, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(StrToTime(c.Text), EncodeTime(c.Hour, c.Min, c.Sec, c.MSec));
    }
}

TEST_F(DateTimeParse, MalformedTimesAreRejectedWithTheirText) {
    // With an AM/PM word the hour must lie in 1..12, so "0:30 AM" fails although "0:00" alone is
    // accepted. A separator must be followed by a number, which rules out "14:" and "14:07:09.".
    const char* texts[] = {"",       "PM",       "24:00",     "14:60",      "14:07:60",    "14:",   "14:07:",
                           "0 PM",   "13 PM",    "0:30 AM",   "2:07 PM PM", "2:07 XM",     ":07",   "14:07:09.",
                           "14.07",  "14:07 x",  "1/2/2024"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TDateTime untouched = 7;
        EXPECT_FALSE(TryStrToTime(text, untouched));
        EXPECT_EQ(untouched, 7);
        ExpectError(StrToTime, text, String("'") + text + "' is not a valid time");
    }
    EXPECT_EQ(StrToTimeDef("25:00", 0.5), 0.5);
}

TEST_F(DateTimeParse, TimesUseTheLocalesSeparatorsAndAmPmWords) {
    TFormatSettings s = Dotted();
    s.TimeSeparator = '.';
    s.TimeAMString = "vorm.";
    s.TimePMString = "nachm.";
    // The dot that ends "nachm." belongs to the word and must not be read as another time
    // separator, though both are the same character here.
    EXPECT_EQ(StrToTime("2.07 nachm.", s), EncodeTime(14, 7, 0, 0));
    EXPECT_EQ(StrToTime("2.07 VORM.", s), EncodeTime(2, 7, 0, 0));
    // The comma is this locale's decimal separator, so ",25" is a quarter second, 250 ms.
    EXPECT_EQ(StrToTime("14.07.09,25", s), EncodeTime(14, 7, 9, 250));
    // The English words are understood in every locale.
    EXPECT_EQ(StrToTime("2.07 PM", s), EncodeTime(14, 7, 0, 0));
    TDateTime t;
    EXPECT_FALSE(TryStrToTime("14:07", t, s));
    // A dot after the seconds is the time separator, not the decimal one, so the fraction is
    // refused.
    EXPECT_FALSE(TryStrToTime("14.07.09.25", t, s));
}

TEST_F(DateTimeParse, DateTimesReadADateThenATimeOrATimeAlone) {
    // A time alone gives a value with day 0. For dates before day 0 the time cannot simply be
    // added: 12/29/1899 is -1, and -1 + 0.25 would be -0.75, which reads as 18:00 on that day.
    // ComposeDateTime gives -1.25 instead.
    const struct {
        const char* Text;
        TDateTime Value;
    } cases[] = {
        {"3/5/2024 14:07:09", EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0)},
        {"3/5/2024 2:07 PM", EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0)},
        {"3/5/2024", EncodeDate(2024, 3, 5)},
        {"3/5 8:00", EncodeDate(2024, 3, 5) + EncodeTime(8, 0, 0, 0)},
        {"14:07", EncodeTime(14, 7, 0, 0)},
        {"2:07 PM", EncodeTime(14, 7, 0, 0)},
        // Before 1899-12-30 the time is still the fraction.
        {"12/29/1899 6:00", -1.25},
        {"1/1/1800 18:00", ComposeDateTime(EncodeDate(1800, 1, 1), 0.75)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(StrToDateTime(c.Text), c.Value);
    }
    // A good date does not rescue a bad time, or the other way round: the whole text is refused
    // and quoted in full.
    const char* bad[] = {"", "3/5/2024 25:00", "3/5/2024 14:07 x", "3/5/2024x", "2/30/2024 10:00", "x 14:07"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        ExpectError(StrToDateTime, text, String("'") + text + "' is not a valid date and time");
    }
    EXPECT_EQ(StrToDateTimeDef("3/5/2024 25:00", 1.5), 1.5);
}

TEST_F(DateTimeParse, DateTimesRoundTripThroughDateTimeToStr) {
    const TFormatSettings locales[] = {TFormatSettings::Default(), Dotted()};
    for (const TFormatSettings& locale : locales) {
        SCOPED_TRACE(locale.ShortDateFormat);
        FormatSettings() = locale;
        // Whole seconds, since the long time format stops there; dates on both sides of 1899.
        for (Integer step = 0; step < 400; ++step) {
            // 400 steps of 331 days reach from 1700 into 2061, so the values pass through day 0
            // and both signs occur.
            const TDateTime date = EncodeDate(1700, 1, 1) + step * 331;
            // Spreads the times over the day: step 1 gives 7919 seconds, or 02:11:59. Step 0 is
            // midnight, where DateTimeToStr leaves the time out and the parser has to accept the
            // date alone.
            const Integer secs = (step * 7919) % SecsPerDay;
            const TDateTime value = ComposeDateTime(
                date, EncodeTime(static_cast<Word>(secs / 3600), static_cast<Word>(secs / 60 % 60),
                                 static_cast<Word>(secs % 60), 0));
            const String text = DateTimeToStr(value);
            TDateTime back = 0;
            ASSERT_TRUE(TryStrToDateTime(text, back)) << text;
            ASSERT_EQ(back, value) << text;
        }
    }
}
