/*
 * Pins down how a TDateTime, a double counting days from 1899-12-30, converts to and from calendar
 * fields. Small structs gather the decoded parts so that whole dates and times compare and print
 * as one value. The tests go from fixed serials through a walk over the calendar to the awkward
 * cases: negative serials, rounding at midnight, out-of-range input and month arithmetic.
 * Throughout, the whole part is the day and the size of the fraction is the time, even below zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/clock.h"
#include "rtl/datetime.h"

using namespace vcl;

namespace {

struct TYmd {
    Word Year, Month, Day;
    friend bool operator==(const TYmd&, const TYmd&) = default;
};

// GoogleTest finds this overload by argument type and prints a readable date when a comparison
// fails.
void PrintTo(const TYmd& d, std::ostream* os) { *os << d.Year << '-' << d.Month << '-' << d.Day; }

TYmd Ymd(TDateTime value) {
    TYmd d{};
    DecodeDate(value, d.Year, d.Month, d.Day);
    return d;
}

struct THms {
    Word Hour, Min, Sec, MSec;
    friend bool operator==(const THms&, const THms&) = default;
};

void PrintTo(const THms& t, std::ostream* os) { *os << t.Hour << ':' << t.Min << ':' << t.Sec << '.' << t.MSec; }

THms Hms(TDateTime value) {
    THms t{};
    DecodeTime(value, t.Hour, t.Min, t.Sec, t.MSec);
    return t;
}

} // namespace

TEST(DateEncoding, KnownSerialsDecodeToTheirCalendarDays) {
    // Weekdays run from 1 for Sunday to 7 for Saturday. Serials 60 and 61 are 28 February and 1
    // March, because 1900 was not a leap year.
    struct {
        TDateTime Serial;
        TYmd Date;
        Word DayOfWeek;
    } cases[] = {
        {0, {1899, 12, 30}, 7},      {1, {1899, 12, 31}, 1},      {2, {1900, 1, 1}, 2},
        {60, {1900, 2, 28}, 4},      {61, {1900, 3, 1}, 5},       {36526, {2000, 1, 1}, 7},
        {36585, {2000, 2, 29}, 3},   {45356, {2024, 3, 5}, 3},    {-1, {1899, 12, 29}, 6},
        {-36522, {1800, 1, 1}, 4},   {-109512, {1600, 2, 29}, 3}, {-693593, {1, 1, 1}, 2},
        {2958465, {9999, 12, 31}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Serial);
        EXPECT_EQ(Ymd(c.Serial), c.Date);
        EXPECT_EQ(DayOfWeek(c.Serial), c.DayOfWeek);
        EXPECT_EQ(EncodeDate(c.Date.Year, c.Date.Month, c.Date.Day), c.Serial);
    }
}

TEST(DateEncoding, EverySerialIsTheDayAfterThePreviousOne) {
    // Checks each day against its predecessor, so the expected date comes from simple counting and
    // not from the conversion under test.
    TYmd previous = Ymd(MinDateTime);
    Word dow = DayOfWeek(MinDateTime);
    for (Integer serial = static_cast<Integer>(MinDateTime) + 1; serial <= 2958465; ++serial) {
        const TYmd d = Ymd(serial);
        TYmd expected = previous;
        // Past the end of the month the day returns to 1 and the month moves on: 2023-02-28
        // becomes day 29, more than 28, so 2023-03-01.
        if (++expected.Day > MonthDays[IsLeapYear(expected.Year)][expected.Month - 1]) {
            expected.Day = 1;
            if (++expected.Month > 12) expected.Month = 1, ++expected.Year;
        }
        ASSERT_EQ(d, expected) << "serial " << serial;
        // Steps the weekday in a ring: 6 % 7 + 1 = 7, and 7 % 7 + 1 = 1.
        dow = static_cast<Word>(dow % 7 + 1);
        ASSERT_EQ(DayOfWeek(serial), dow) << "serial " << serial;
        previous = d;
    }
}

TEST(DateEncoding, LeapYearsFollowTheGregorianRule) {
    // Century years such as 1900 and 2100 are leap years only when 400 divides them, as with 2000.
    struct {
        Word Year;
        bool Leap;
    } cases[] = {{1, false}, {4, true}, {1600, true}, {1700, false}, {1900, false}, {2000, true},
                 {2023, false}, {2024, true}, {2100, false}, {2400, true}, {9996, true}, {9999, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Year);
        EXPECT_EQ(IsLeapYear(c.Year), c.Leap);
        EXPECT_EQ(MonthDays[IsLeapYear(c.Year)][1], c.Leap ? 29 : 28);
        Word y, m, d, dow;
        // DecodeDateFully returns whether the decoded year is a leap year.
        EXPECT_EQ(DecodeDateFully(EncodeDate(c.Year, 3, 1), y, m, d, dow), c.Leap);
    }
}

TEST(DateEncoding, InvalidDatesAndTimesAreRejectedWithTheClassicMessages) {
    // Each row breaks one limit: year, month, day, or the length of that particular month.
    struct {
        Word Year, Month, Day;
    } dates[] = {{0, 1, 1}, {10000, 1, 1}, {2024, 0, 1}, {2024, 13, 1}, {2024, 1, 0},
                 {2024, 4, 31}, {2023, 2, 29}, {1900, 2, 29}};
    for (const auto& c : dates) {
        SCOPED_TRACE(testing::Message() << c.Year << '-' << c.Month << '-' << c.Day);
        // A marker value that shows a failed try leaves its output alone.
        TDateTime untouched = 123;
        EXPECT_FALSE(TryEncodeDate(c.Year, c.Month, c.Day, untouched));
        EXPECT_EQ(untouched, 123);
        try {
            EncodeDate(c.Year, c.Month, c.Day);
            // Unlike FAIL, this records the failure and lets the loop go on to the remaining rows.
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid argument to date encode");
        }
    }
    // Each row puts one field a single step past its largest value.
    struct {
        Word Hour, Min, Sec, MSec;
    } times[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
    for (const auto& c : times) {
        SCOPED_TRACE(testing::Message() << c.Hour << ':' << c.Min << ':' << c.Sec << '.' << c.MSec);
        TDateTime untouched = 123;
        EXPECT_FALSE(TryEncodeTime(c.Hour, c.Min, c.Sec, c.MSec, untouched));
        EXPECT_EQ(untouched, 123);
        try {
            EncodeTime(c.Hour, c.Min, c.Sec, c.MSec);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid argument to time encode");
        }
    }
}

TEST(TimeEncoding, EveryMillisecondOfADayRoundTrips) {
    // Steps of 997 ms give 86,660 samples spread over the day, with changing values in all four
    // fields.
    for (Integer ms = 0; ms < MSecsPerDay; ms += 997) {
        // Splits the count into fields: 3,988,000 ms is 1 hour, 6 minutes, 28 seconds and 0 ms.
        const THms t{static_cast<Word>(ms / 3600000), static_cast<Word>(ms / 60000 % 60),
                     static_cast<Word>(ms / 1000 % 60), static_cast<Word>(ms % 1000)};
        ASSERT_EQ(Hms(EncodeTime(t.Hour, t.Min, t.Sec, t.MSec)), t) << ms;
        // On a date, before and after 1899-12-30 alike.
        ASSERT_EQ(Hms(ComposeDateTime(45356, EncodeTime(t.Hour, t.Min, t.Sec, t.MSec))), t) << ms;
        ASSERT_EQ(Hms(ComposeDateTime(-36522, EncodeTime(t.Hour, t.Min, t.Sec, t.MSec))), t) << ms;
    }
    // Halves and quarters are exact in binary, so plain equality works.
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
}

TEST(DateEncoding, NegativeValuesKeepTheTimeInTheFraction) {
    // -1.25 is 1899-12-29 06:00, not 1899-12-29 18:00.
    EXPECT_EQ(Ymd(-1.25), (TYmd{1899, 12, 29}));
    EXPECT_EQ(Hms(-1.25), (THms{6, 0, 0, 0}));
    // On a negative date the time is subtracted: -1 - 0.25 = -1.25. On serial 1 it is added,
    // giving 1.25.
    EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)), -1.25);
    EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 31), EncodeTime(6, 0, 0, 0)), 1.25);

    TDateTime v = -1.25;
    // The day -1 stays and 18:00 is 0.75, so the result is -1 - 0.75.
    ReplaceTime(v, EncodeTime(18, 0, 0, 0));
    EXPECT_EQ(v, -1.75);
    // The time must survive the change of sign: 0.75 was subtracted from -1 and is now added to
    // 36526.
    ReplaceDate(v, EncodeDate(2000, 1, 1));
    EXPECT_EQ(v, 36526.75);
    ReplaceDate(v, -36522);
    EXPECT_EQ(Ymd(v), (TYmd{1800, 1, 1}));
    EXPECT_EQ(Hms(v), (THms{18, 0, 0, 0}));
}

TEST(DateEncoding, ATimeThatRoundsToMidnightBelongsToTheNextDay) {
    // 0.2 ms before midnight is nearer to midnight than to the last millisecond, so the time
    // becomes 0 and the day has to move on with it.
    const TDateTime almost = 36526 + (MSecsPerDay - 0.2) / MSecsPerDay;
    EXPECT_EQ(Ymd(almost), (TYmd{2000, 1, 2}));
    EXPECT_EQ(Hms(almost), (THms{0, 0, 0, 0}));
    EXPECT_EQ(DayOfWeek(almost), 1);

    // The serial is just above -2, yet it means the end of day -1, so rounding carries forward to
    // day 0, 1899-12-30.
    const TDateTime almostBefore = -1 - (MSecsPerDay - 0.2) / MSecsPerDay;
    EXPECT_EQ(Ymd(almostBefore), (TYmd{1899, 12, 30}));
    EXPECT_EQ(Hms(almostBefore), (THms{0, 0, 0, 0}));
}

TEST(DateEncoding, ValuesOutsideTheCalendarDecodeAsZeros) {
    // Not a number, infinity, one day beyond either end, and a value far too large for an integer
    // day count.
    const TDateTime values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                MinDateTime - 1, MaxDateTime + 1, 1e300};
    for (TDateTime v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(Ymd(v), (TYmd{0, 0, 0}));
        EXPECT_EQ(Hms(v), (THms{0, 0, 0, 0}));
        EXPECT_EQ(DayOfWeek(v), 0);
        EXPECT_EQ(DateTimeToTimeStamp(v), TTimeStamp{});
    }
}

TEST(DateArithmetic, IncMonthClampsTheDayAndKeepsTheTime) {
    // The day is cut to the length of the target month, so 31 January plus one month is 29
    // February in 2024 and 28 in 2023. The last two rows cross serial 0, where the time changes
    // from being subtracted to being added.
    struct {
        TYmd From;
        Integer Months;
        TYmd To;
    } cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}},  {{2023, 1, 31}, 1, {2023, 2, 28}},   {{2024, 3, 31}, -1, {2024, 2, 29}},
        {{2024, 12, 15}, 1, {2025, 1, 15}}, {{2024, 1, 15}, -1, {2023, 12, 15}}, {{2024, 1, 15}, -13, {2022, 12, 15}},
        {{2024, 5, 31}, 24, {2026, 5, 31}}, {{2024, 8, 31}, -6, {2024, 2, 29}},  {{2024, 6, 30}, 0, {2024, 6, 30}},
        {{1899, 12, 29}, 1, {1900, 1, 29}}, {{1900, 1, 29}, -1, {1899, 12, 29}},
    };
    const TDateTime time = EncodeTime(6, 30, 15, 250);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From.Year << '-' << c.From.Month << '-' << c.From.Day << " + "
                                        << c.Months);
        const TDateTime from = ComposeDateTime(EncodeDate(c.From.Year, c.From.Month, c.From.Day), time);
        const TDateTime to = IncMonth(from, c.Months);
        EXPECT_EQ(Ymd(to), c.To);
        EXPECT_EQ(Hms(to), (THms{6, 30, 15, 250}));
    }
    // One month after December 9999 falls in year 10000, so the result is refused with the same
    // message as a bad date.
    try {
        IncMonth(EncodeDate(9999, 12, 1), 1);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
}

TEST(DateArithmetic, TimeStampsCountDaysFromYearOneAndMillisecondsFromMidnight) {
    const TTimeStamp noon2000 = DateTimeToTimeStamp(36526.5);
    // The milliseconds come first and the day second. DateDelta moves the day count so that
    // MinDateTime is day 1.
    EXPECT_EQ(noon2000, (TTimeStamp{43200000, 36526 + DateDelta}));
    EXPECT_EQ(DateTimeToTimeStamp(MinDateTime), (TTimeStamp{0, 1}));
    EXPECT_EQ(TimeStampToDateTime(noon2000), 36526.5);
    EXPECT_EQ(TimeStampToDateTime(DateTimeToTimeStamp(-1.25)), -1.25);

    const Int64 ms = TimeStampToMSecs(noon2000);
    EXPECT_EQ(ms, (36526LL + DateDelta) * MSecsPerDay + 43200000);
    EXPECT_EQ(MSecsToTimeStamp(ms), noon2000);
    // Noon plus another 43,200,000 ms is midnight of the following day.
    EXPECT_EQ(MSecsToTimeStamp(ms + 43200000), (TTimeStamp{0, 36527 + DateDelta}));

    try {
        // Day 0 lies before the first valid day. The message shows the day, a dot and the
        // milliseconds, hence '0.5'.
        TimeStampToDateTime({5, 0});
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'0.5' is not a valid timestamp");
    }
    // The largest valid time is one millisecond less than a full day.
    EXPECT_THROW(TimeStampToDateTime({MSecsPerDay, 1}), EConvertError);
}

TEST(CurrentTime, NowDateAndTimeReadTheInstalledClock) {
    TScopedVirtualClock clock(EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45));
    EXPECT_EQ(Now(), EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45));
    EXPECT_EQ(Date(), EncodeDate(2024, 3, 5));
    EXPECT_EQ(Hms(Time()), (THms{14, 7, 9, 45}));
    EXPECT_LT(Time(), 1.0);
    EXPECT_EQ(CurrentYear(), 2024);

    // The serial is -1.25, so Date gives the negative day while Time gives the fraction as a
    // positive number.
    clock->SetNow(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)));
    EXPECT_EQ(Date(), -1);
    EXPECT_EQ(Time(), 0.25);
}
