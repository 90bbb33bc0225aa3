#pragma once
// Dates and times: encoding, decoding, calendar arithmetic, the current time and the
// locale-aware conversions to and from text.
//
// A TDateTime counts days since 1899-12-30; its fraction is the time of day. Before that
// day the value is negative and the fraction is still the time: -1.25 is 1899-12-29 06:00.
// Every function here decodes a value as its whole days (truncated) plus the absolute
// fraction, rounded to the millisecond.

#include <array>

#include "rtl/exceptions.h"
#include "rtl/formatsettings.h"
#include "rtl/types.h"

namespace vcl {

inline constexpr Integer HoursPerDay = 24;
inline constexpr Integer MinsPerHour = 60;
inline constexpr Integer SecsPerMin = 60;
inline constexpr Integer MSecsPerSec = 1000;
inline constexpr Integer MinsPerDay = HoursPerDay * MinsPerHour;
inline constexpr Integer SecsPerDay = MinsPerDay * SecsPerMin;
inline constexpr Integer MSecsPerDay = SecsPerDay * MSecsPerSec;

// Days from 0001-01-01 to 1899-12-30, counting the first: the TTimeStamp date of serial 0.
inline constexpr Integer DateDelta = 693594;
// 0001-01-01 and 9999-12-31 23:59:59.999, the range the conversions accept.
inline constexpr TDateTime MinDateTime = -693593.0;
inline constexpr TDateTime MaxDateTime = 2958465.99999;

using TDayTable = std::array<Word, 12>;
// Days of each month, January first: MonthDays[IsLeapYear(year)][month - 1].
inline constexpr std::array<TDayTable, 2> MonthDays{{
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
}};

// A moment as whole numbers: Date is the day counted from 0001-01-01 = 1, Time the
// milliseconds since midnight.
struct TTimeStamp {
    Integer Time = 0;
    Integer Date = 0;
    friend constexpr bool operator==(const TTimeStamp&, const TTimeStamp&) = default;
};

// True for Gregorian leap years (divisible by 4, centuries only when divisible by 400).
bool IsLeapYear(Word year);

// Encodes a date of years 1..9999; false (and `date` untouched) for an invalid date.
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date);
// As TryEncodeDate; raises EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(Word year, Word month, Word day);
// Encodes a time of day (hour < 24, min and sec < 60, msec < 1000) as a fraction of a day.
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time);
// As TryEncodeTime; raises EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);

// Splits the date part. Values outside MinDateTime..MaxDateTime (and NaN) give all zeros.
void DecodeDate(TDateTime date, Word& year, Word& month, Word& day);
// DecodeDate plus the day of the week (1 = Sunday, 0 for an invalid value); returns
// whether the year is a leap year.
bool DecodeDateFully(TDateTime date, Word& year, Word& month, Word& day, Word& dow);
// Splits the time part, rounded to the millisecond (a value that rounds up to midnight
// decodes as 00:00:00.000 of the next day).
void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec);
// 1 = Sunday ... 7 = Saturday; 0 for a value outside the accepted range.
Word DayOfWeek(TDateTime date);

TTimeStamp DateTimeToTimeStamp(TDateTime value);
// Raises EConvertError for a stamp whose date is below 1 or time outside one day.
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);
// Milliseconds since the start of day 0 (the day before 0001-01-01), and back.
Int64 TimeStampToMSecs(const TTimeStamp& stamp);
TTimeStamp MSecsToTimeStamp(Int64 msecs);

// Adds months keeping the day, clamped to the length of the target month (Jan 31 + 1 is
// the last day of February). Raises EConvertError when the year leaves 1..9999.
void IncAMonth(Word& year, Word& month, Word& day, Integer months = 1);
// IncAMonth on the date part of `value`; the time of day is kept.
TDateTime IncMonth(TDateTime value, Integer months = 1);
// Puts the date part of `newDate` into `value`, keeping its time of day.
void ReplaceDate(TDateTime& value, TDateTime newDate);
// Puts the time of day of `newTime` into `value`, keeping its date.
void ReplaceTime(TDateTime& value, TDateTime newTime);
// Joins a date and a time of day the way the negative convention needs.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// The current local date and time, read from Clock().
TDateTime Now();
// Today at midnight.
TDateTime Date();
// The current time of day (no date part).
TDateTime Time();
Word CurrentYear();

// FormatDateTime: letters are case-insensitive.
//   c       ShortDateFormat, then a space and LongTimeFormat unless the time is 00:00:00.000
//   d dd    day (dd with a leading zero); ddd / dddd short / long day name;
//           ddddd ShortDateFormat; dddddd LongDateFormat
//   m mm    month; mmm / mmmm short / long month name. An m or mm whose previous letter
//           was h or hh (separators between do not count) is the minute instead.
//   yy yyyy two-digit / four-digit year
//   h hh    hour, 12-hour when an am/pm specifier follows before the next h
//   n nn s ss  minute, second; z zzz  millisecond (zzz with leading zeros)
//   t tt    ShortTimeFormat / LongTimeFormat
//   am/pm a/p  written with the case used in the format ("am/pm" gives "pm", "A/P" "P")
//   ampm    TimeAMString / TimePMString
//   aaa aaaa  short / long day name
//   / :     DateSeparator / TimeSeparator; "text" and 'text' are copied as they are.
// Any other character is copied. An empty format is "c".
String FormatDateTime(const String& format, TDateTime value);
String FormatDateTime(const String& format, TDateTime value, const TFormatSettings& settings);
void DateTimeToString(String& result, const String& format, TDateTime value);
void DateTimeToString(String& result, const String& format, TDateTime value, const TFormatSettings& settings);
// ShortDateFormat, LongTimeFormat, and "c" respectively.
String DateToStr(TDateTime value);
String DateToStr(TDateTime value, const TFormatSettings& settings);
String TimeToStr(TDateTime value);
String TimeToStr(TDateTime value, const TFormatSettings& settings);
String DateTimeToStr(TDateTime value);
String DateTimeToStr(TDateTime value, const TFormatSettings& settings);

// Reads "n1<sep>n2[<sep>n3]" in the order of ShortDateFormat's first d, m or y letter,
// with DateSeparator. Without a year the current year is used; a year of one or two digits
// lands in the hundred years that start TwoDigitYearCenturyWindow years before now
// (window 0: the current century). Blanks around the numbers are allowed.
bool TryStrToDate(const String& text, TDateTime& value);
bool TryStrToDate(const String& text, TDateTime& value, const TFormatSettings& settings);
// Raises EConvertError "'text' is not a valid date".
TDateTime StrToDate(const String& text);
TDateTime StrToDate(const String& text, const TFormatSettings& settings);
TDateTime StrToDateDef(const String& text, TDateTime fallback);

// Reads "h[:n[:s[.fraction]]]" with TimeSeparator and DecimalSeparator, and an optional
// TimeAMString / TimePMString (or "AM" / "PM") before or after; with one the hour must be
// 1..12. The fraction is a decimal fraction of a second, read to the millisecond.
bool TryStrToTime(const String& text, TDateTime& value);
bool TryStrToTime(const String& text, TDateTime& value, const TFormatSettings& settings);
// Raises EConvertError "'text' is not a valid time".
TDateTime StrToTime(const String& text);
TDateTime StrToTime(const String& text, const TFormatSettings& settings);
TDateTime StrToTimeDef(const String& text, TDateTime fallback);

// A date, optionally followed by a time; or a time alone (on day 0).
bool TryStrToDateTime(const String& text, TDateTime& value);
bool TryStrToDateTime(const String& text, TDateTime& value, const TFormatSettings& settings);
// Raises EConvertError "'text' is not a valid date and time".
TDateTime StrToDateTime(const String& text);
TDateTime StrToDateTime(const String& text, const TFormatSettings& settings);
TDateTime StrToDateTimeDef(const String& text, TDateTime fallback);

} // namespace vcl
