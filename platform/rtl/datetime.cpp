/*
 * Converts between TDateTime serials, calendar fields and TTimeStamp values, and does month
 * arithmetic on them. Encoding validates the fields and counts days with DaysFromCivil; decoding
 * goes through Split, which checks the range and rounds to milliseconds, and then CivilFromDays
 * for the date. ComposeDateTime is the counterpart that joins days and time again, with the sign
 * handling that serials before day 0 need. The functions keep no state here; the current moment
 * comes from Clock().
 */
#include "rtl/datetime.h"

#include <cmath>
#include <string>

#include "rtl/clock.h"

namespace vcl {

namespace {

// Days of 9999-12-31 counted from 0001-01-01 = 1.
constexpr Int64 LastStampDate = 3652059;
// Serial of 1970-01-01: the civil-day algorithms below count from there.
constexpr Int64 UnixDateDelta = 25569;

[[noreturn]] void DateEncodeError() { throw EConvertError("Invalid argument to date encode"); }
[[noreturn]] void TimeEncodeError() { throw EConvertError("Invalid argument to time encode"); }

// Days since 1970-01-01 of a proleptic Gregorian date (eras of 400 years).
Int64 DaysFromCivil(Int64 y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the previous one and a leap
    // day falls at its end.
    y -= m <= 2;
    const Int64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The formula gives the days before a month counted from March: August is month 5, and (153 *
    // 5 + 2) / 5 = 153.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01. For
    // 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<Int64>(doe) - 719468;
}

void CivilFromDays(Int64 z, Int64& y, unsigned& m, unsigned& d) {
    z += 719468;
    const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken out before dividing by 365, otherwise the last day of an era would spill
    // into year 400. For doe 146096 this is (146096 - 100 + 4 - 1) / 365 = 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the following civil year.
    y = static_cast<Int64>(yoe) + era * 400 + (m <= 2);
}

// Whole days (truncated toward zero) and milliseconds of the absolute fraction; false
// outside 0001-01-01 .. 9999-12-31 or for NaN.
bool Split(TDateTime value, Int64& days, Integer& msecs) {
    // The negated test also rejects NaN, whose comparisons are false. The day of slack on each
    // side is settled by the exact stamp check after rounding, and the bound keeps the integer
    // conversions in range.
    if (!(value >= MinDateTime - 1 && value <= MaxDateTime + 1)) return false;
    const double whole = std::trunc(value);
    // The absolute value is needed because the fraction is the time even before day 0: -1.25 gives
    // day -1 and 21600000 ms, which is 06:00.
    auto ms = static_cast<Integer>(std::llround(std::fabs(value - whole) * MSecsPerDay));
    days = static_cast<Int64>(whole);
    if (ms >= MSecsPerDay) {
        // Rounded up to midnight: that is the start of the following day.
        ms -= MSecsPerDay;
        // Adding one is right for negative days too: -1.9999999999 rounds up to midnight and
        // becomes day 0.
        ++days;
    }
    msecs = ms;
    const Int64 stamp = days + DateDelta;
    return stamp >= 1 && stamp <= LastStampDate;
}

} // namespace

bool IsLeapYear(Word year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    // The month must already be known to be 1..12, since it indexes the table. The leap row
    // decides February: 1900-02-29 fails, 2000-02-29 passes.
    if (day < 1 || day > MonthDays[IsLeapYear(year)][month - 1]) return false;
    date = static_cast<TDateTime>(DaysFromCivil(year, month, day) + UnixDateDelta);
    return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result)) DateEncodeError();
    return result;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
    if (hour >= HoursPerDay || min >= MinsPerHour || sec >= SecsPerMin || msec >= MSecsPerSec) return false;
    // 06:00 gives 21600000 ms, and dividing by 86400000 yields 0.25.
    const Integer ms = ((hour * MinsPerHour + min) * SecsPerMin + sec) * MSecsPerSec + msec;
    time = static_cast<TDateTime>(ms) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
    TDateTime result;
    if (!TryEncodeTime(hour, min, sec, msec, result)) TimeEncodeError();
    return result;
}

// The double modulo makes the weekday work for negative serials: day 0 gives 7, day 1 gives 1 and
// day -1 gives 6 (Friday). A false result can mean a common year or an invalid value; only the
// zeroed fields tell them apart.
bool DecodeDateFully(TDateTime date, Word& year, Word& month, Word& day, Word& dow) {
    Int64 days;
    Integer ms;
    if (!Split(date, days, ms)) {
        year = month = day = dow = 0;
        return false;
    }
    Int64 y;
    unsigned m, d;
    CivilFromDays(days - UnixDateDelta, y, m, d);
    year = static_cast<Word>(y);
    month = static_cast<Word>(m);
    day = static_cast<Word>(d);
    // Serial 0 was a Saturday.
    dow = static_cast<Word>(((days % 7 + 7) % 7 + 6) % 7 + 1);
    return IsLeapYear(year);
}

void DecodeDate(TDateTime date, Word& year, Word& month, Word& day) {
    Word dow;
    DecodeDateFully(date, year, month, day, dow);
}

void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec) {
    Int64 days;
    Integer ms;
    if (!Split(time, days, ms)) {
        hour = min = sec = msec = 0;
        return;
    }
    msec = static_cast<Word>(ms % MSecsPerSec);
    ms /= MSecsPerSec;
    sec = static_cast<Word>(ms % SecsPerMin);
    ms /= SecsPerMin;
    min = static_cast<Word>(ms % MinsPerHour);
    hour = static_cast<Word>(ms / MinsPerHour);
}

Word DayOfWeek(TDateTime date) {
    Word y, m, d, dow;
    DecodeDateFully(date, y, m, d, dow);
    return dow;
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
    Int64 days;
    Integer ms;
    // The empty stamp has Date 0, which TimeStampToDateTime rejects, so an invalid value does not
    // come back as a real date.
    if (!Split(value, days, ms)) return {};
    return {ms, static_cast<Integer>(days + DateDelta)};
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
    if (stamp.Date < 1 || stamp.Time < 0 || stamp.Time >= MSecsPerDay)
        throw EConvertError("'" + std::to_string(stamp.Date) + "." + std::to_string(stamp.Time) +
                            "' is not a valid timestamp");
    return ComposeDateTime(stamp.Date - DateDelta, static_cast<TDateTime>(stamp.Time) / MSecsPerDay);
}

Int64 TimeStampToMSecs(const TTimeStamp& stamp) {
    // Widening comes before the multiplication because the product, about 6e13 for day 693594,
    // does not fit in 32 bits.
    return static_cast<Int64>(stamp.Date) * MSecsPerDay + stamp.Time;
}

TTimeStamp MSecsToTimeStamp(Int64 msecs) {
    Int64 date = msecs / MSecsPerDay;
    Int64 time = msecs % MSecsPerDay;
    // Division truncates toward zero, so a negative remainder borrows a day: -1 becomes Date -1
    // with Time 86399999.
    if (time < 0) {
        time += MSecsPerDay;
        --date;
    }
    return {static_cast<Integer>(time), static_cast<Integer>(date)};
}

void IncAMonth(Word& year, Word& month, Word& day, Integer months) {
    if (month < 1 || month > 12) DateEncodeError();
    // Months are counted from zero so that division splits year and month. January 2024 plus 1 is
    // 24289, giving year 2024 and remainder 1, February; a 31st is then cut to 29.
    const Int64 total = static_cast<Int64>(year) * 12 + (month - 1) + months;
    Int64 y = total / 12;
    Int64 m = total % 12;
    if (m < 0) {
        m += 12;
        --y;
    }
    // This check precedes the assignments, so the caller's fields are unchanged when it raises.
    if (y < 1 || y > 9999) DateEncodeError();
    year = static_cast<Word>(y);
    month = static_cast<Word>(m + 1);
    const Word last = MonthDays[IsLeapYear(year)][month - 1];
    if (day > last) day = last;
}

TDateTime IncMonth(TDateTime value, Integer months) {
    Word y, m, d;
    DecodeDate(value, y, m, d);
    // An out-of-range value decodes to month 0, which IncAMonth rejects with EConvertError.
    IncAMonth(y, m, d, months);
    TDateTime result = EncodeDate(y, m, d);
    ReplaceTime(result, value);
    return result;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
    const double whole = std::trunc(date);
    const double fraction = std::fabs(time - std::trunc(time));
    // Before day 0 the time is subtracted: day -1 at 0.25 must be -1.25, as adding would give
    // -0.75.
    return whole >= 0 ? whole + fraction : whole - fraction;
}

void ReplaceDate(TDateTime& value, TDateTime newDate) { value = ComposeDateTime(newDate, value); }

void ReplaceTime(TDateTime& value, TDateTime newTime) { value = ComposeDateTime(value, newTime); }

TDateTime Now() { return Clock().Now(); }

// Uses Split so that a reading that rounds up to midnight counts as the next day, matching Time().
// Each of the two reads the clock itself, so take both parts from one Now() when they must belong
// together.
TDateTime Date() {
    Int64 days;
    Integer ms;
    const TDateTime now = Now();
    return Split(now, days, ms) ? static_cast<TDateTime>(days) : std::trunc(now);
}

TDateTime Time() {
    Int64 days;
    Integer ms;
    const TDateTime now = Now();
    return Split(now, days, ms) ? static_cast<TDateTime>(ms) / MSecsPerDay : std::fabs(now - std::trunc(now));
}

Word CurrentYear() {
    Word y, m, d;
    DecodeDate(Now(), y, m, d);
    return y;
}

} // namespace vcl
