/*
 * Checks how date-time values become text, through explicit format strings and through the
 * routines that take their formats from the settings. The table tests run every format against two
 * fixed moments, one in the afternoon and one half an hour past midnight, so padding and the
 * twelve-hour clock both show. The fixture installs the default settings before a test and puts
 * the earlier ones back after it, which lets a test overwrite the global FormatSettings() freely.
 * Unless a test does so, the expected strings follow the default US settings.
 */
#include <gtest/gtest.h>

#include "rtl/datetime.h"

using namespace vcl;

namespace {

// Resets the global settings to US English and puts them back afterwards.
class DateTimeFormat : public ::testing::Test {
protected:
    void SetUp() override { FormatSettings() = TFormatSettings::Default(); }
    void TearDown() override { FormatSettings() = FSaved; }

    // Differs from the defaults in separators, nested formats and names. The date formats contain
    // literal dots, so they do not show whether DateSeparator is used; the "dd/mm/yyyy" check does
    // that. LongTimeFormat writes minutes as mm and so depends on the rule that an m after an hour
    // is the minute.
    static TFormatSettings German() {
        TFormatSettings s;
        s.DateSeparator = '.';
        s.TimeSeparator = ':';
        s.ShortDateFormat = "dd.MM.yyyy";
        s.LongDateFormat = "dddd, d. MMMM yyyy";
        s.ShortTimeFormat = "hh:mm";
        s.LongTimeFormat = "hh:mm:ss";
        s.TimeAMString = "";
        s.TimePMString = "";
        s.ShortMonthNames = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
        s.LongMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                            "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
        // Day names start with Sunday, so the Tuesday of FAfternoon is the third entry, "Di".
        s.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
        s.LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
        return s;
    }

    // Tuesday, 5 March 2024, 14:07:09.045.
    const TDateTime FAfternoon = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    // Monday, 25 November 2024, 00:30:05. Hour 0 must turn into 12 on the twelve-hour clock, and
    // the two-digit month and day look the same padded or not.
    const TDateTime FMorning = EncodeDate(2024, 11, 25) + EncodeTime(0, 30, 5, 0);

private:
    // Initialized when googletest constructs the fixture, before SetUp() runs, so it holds the
    // settings from before the reset.
    TFormatSettings FSaved = FormatSettings();
};

// A format with the text expected for FAfternoon and for FMorning.
struct TFormatCase {
    const char* Format;
    const char* Afternoon;
    const char* Morning;
};

} // namespace

TEST_F(DateTimeFormat, SpecifiersWriteTheirParts) {
    // The markers am/pm and a/p come out in the case the format uses, while ampm takes its words
    // from the settings. A single z writes milliseconds without padding, so 45 ms give ".45" and
    // zzz gives ".045".
    const TFormatCase cases[] = {
        {"hh:nn am/pm", "02:07 pm", "12:30 am"},
        {"hh:nn AM/PM", "02:07 PM", "12:30 AM"},
        {"h:nn Am/Pm", "2:07 Pm", "12:30 Am"},
        {"h:nn a/p", "2:07 p", "12:30 a"},
        {"h:nn A/P", "2:07 P", "12:30 A"},
        {"h:nn ampm", "2:07 PM", "12:30 AM"},
        {"hh:nn", "14:07", "00:30"},
        {"h:n:s.zzz", "14:7:9.045", "0:30:5.000"},
        {"hh:nn:ss.z", "14:07:09.45", "00:30:05.0"},
        {"mm/dd/yy", "03/05/24", "11/25/24"},
        {"m/d/y", "3/5/24", "11/25/24"},
        {"yyyy-mm-dd", "2024-03-05", "2024-11-25"},
        {"yyy", "2024", "2024"},
        {"dddd, mmmm d, yyyy", "Tuesday, March 5, 2024", "Monday, November 25, 2024"},
        {"ddd mmm dd", "Tue Mar 05", "Mon Nov 25"},
        {"aaa aaaa", "Tue Tuesday", "Mon Monday"},
        {"DDDD MMMM", "Tuesday March", "Monday November"},
        {"c", "3/5/2024 2:07:09 PM", "11/25/2024 12:30:05 AM"},
        {"ddddd", "3/5/2024", "11/25/2024"},
        {"dddddd", "Tuesday, March 5, 2024", "Monday, November 25, 2024"},
        {"t", "2:07 PM", "12:30 AM"},
        {"tt", "2:07:09 PM", "12:30:05 AM"},
        {"", "3/5/2024 2:07:09 PM", "11/25/2024 12:30:05 AM"},
    };
    for (const auto& c : cases) {
        // All cases share the same two checks, so a failure names its format through this trace.
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(FormatDateTime(c.Format, FAfternoon), c.Afternoon);
        EXPECT_EQ(FormatDateTime(c.Format, FMorning), c.Morning);
    }
}

TEST_F(DateTimeFormat, AnMAfterAnHourIsTheMinute) {
    // The rule looks at the last specifier written. In "hh:mm:ss mm/dd" the first mm follows hh
    // and gives 07, the second follows ss and gives the month, 03.
    const TFormatCase cases[] = {
        {"hh:mm", "14:07", "00:30"},
        {"h:mm:ss", "14:07:09", "0:30:05"},
        {"hh mm", "14 07", "00 30"},
        // Quoted text and separators are not letters: the m still follows the hour.
        {"hh 'h' mm", "14 h 07", "00 h 30"},
        // A month before the hour stays a month; so does one after another letter.
        {"mm hh:mm", "03 14:07", "11 00:30"},
        {"hh:nn mm", "14:07 03", "00:30 11"},
        {"hh:mm:ss mm/dd", "14:07:09 03/05", "00:30:05 11/25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(FormatDateTime(c.Format, FAfternoon), c.Afternoon);
        EXPECT_EQ(FormatDateTime(c.Format, FMorning), c.Morning);
    }
}

TEST_F(DateTimeFormat, QuotedTextIsCopiedAndAQuotedAmPmDoesNotMakeTwelveHours) {
    // An hour looks ahead for an unquoted am/pm marker, but no further than the next h. In "hh h
    // am/pm" the hh meets the h first and writes 14, then the h finds the marker and writes 2. A
    // quote left open runs to the end, so the d in "'unclosed d" is copied, not replaced by the
    // day.
    const TFormatCase cases[] = {
        {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-03-05T14:07:09", "2024-11-25T00:30:05"},
        {"'day' d 'of' mmmm", "day 5 of March", "day 25 of November"},
        {"hh 'am/pm'", "14 am/pm", "00 am/pm"},
        {"hh \"o'clock\" am/pm", "02 o'clock pm", "12 o'clock am"},
        // The first h decides by what follows it before the next h.
        {"hh h am/pm", "14 2 pm", "00 12 am"},
        {"'unclosed d", "unclosed d", "unclosed d"},
        {"x! #d", "x! #5", "x! #25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(FormatDateTime(c.Format, FAfternoon), c.Afternoon);
        EXPECT_EQ(FormatDateTime(c.Format, FMorning), c.Morning);
    }
}

TEST_F(DateTimeFormat, NoonAndMidnightOnTheTwelveHourClock) {
    // PM starts at hour 12, and both 0 and 12 are written as 12, the two places where subtracting
    // 12 from the hour is not enough.
    const struct {
        Word Hour;
        const char* Text;
    } cases[] = {{0, "12 AM"}, {1, "1 AM"}, {11, "11 AM"}, {12, "12 PM"}, {13, "1 PM"}, {23, "11 PM"}};
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime("h ampm", EncodeTime(c.Hour, 0, 0, 0)), c.Text) << c.Hour;
}

TEST_F(DateTimeFormat, SeparatorsNamesAndNestedFormatsComeFromTheSettings) {
    FormatSettings() = German();
    // The characters / and : in a format stand for the separators in the settings, so the slashes
    // come out as dots.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", FAfternoon), "05.03.2024 14:07");
    EXPECT_EQ(DateToStr(FAfternoon), "05.03.2024");
    EXPECT_EQ(TimeToStr(FAfternoon), "14:07:09");
    EXPECT_EQ(DateTimeToStr(FAfternoon), "05.03.2024 14:07:09");
    // dddddd expands to LongDateFormat, whose own specifiers then pick the German names.
    EXPECT_EQ(FormatDateTime("dddddd", FAfternoon), "Dienstag, 5. März 2024");
    EXPECT_EQ(FormatDateTime("ddd, d. mmm", FAfternoon), "Di, 5. Mär");
    // An empty AM/PM string still gives a twelve-hour hour.
    EXPECT_EQ(FormatDateTime("h:nn ampm", FAfternoon), "2:07 ");

    // Explicit settings win over the global ones.
    EXPECT_EQ(DateTimeToStr(FAfternoon, TFormatSettings::Default()), "3/5/2024 2:07:09 PM");
    TFormatSettings dashes = TFormatSettings::Default();
    dashes.DateSeparator = '-';
    dashes.TimeSeparator = '.';
    EXPECT_EQ(FormatDateTime("m/d/yyyy h:nn", FAfternoon, dashes), "3-5-2024 14.07");
    String text;
    // Separators are replaced inside nested formats too: c expands to the default short date and
    // long time, which then use '-' and '.'.
    DateTimeToString(text, "c", FMorning, dashes);
    EXPECT_EQ(text, "11-25-2024 12.30.05 AM");
}

TEST_F(DateTimeFormat, DateTimeToStrOmitsAMidnightTime) {
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "3/5/2024");
    // Only a time of exactly zero is left out. One millisecond later the time is written, although
    // it still reads 12:00:00.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5) + EncodeTime(0, 0, 0, 1)), "3/5/2024 12:00:00 AM");
    EXPECT_EQ(DateTimeToStr(0), "12/30/1899");
    // Below zero the whole part counts days back from 12/30/1899 and the fraction still counts
    // forward from midnight: -1 is 12/29 and .25 is 6:00 AM.
    EXPECT_EQ(DateTimeToStr(-1.25), "12/29/1899 6:00:00 AM");
    EXPECT_EQ(DateTimeToStr(EncodeTime(18, 0, 0, 0)), "12/30/1899 6:00:00 PM");
    EXPECT_EQ(DateToStr(MinDateTime), "1/1/0001");
    EXPECT_EQ(TimeToStr(EncodeDate(2024, 3, 5)), "12:00:00 AM");
}

TEST_F(DateTimeFormat, AFormatThatNamesItselfStops) {
    // ddddd stands for ShortDateFormat, which is now ddddd again. Expansion has to be cut off or
    // it would never end.
    FormatSettings().ShortDateFormat = "ddddd";
    EXPECT_EQ(DateToStr(FAfternoon), "");
}

TEST_F(DateTimeFormat, AnUndecodableValueWritesZerosAndNoNames) {
    // A value past the last date has no parts to write. Numbers become zeros and names vanish, but
    // the literal spaces around the two names remain, hence three in a row.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd ddd mmmm hh:nn", MaxDateTime + 10), "0000-00-00   00:00");
}
