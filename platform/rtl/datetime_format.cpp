// FormatDateTime and the conversions built on it.

#include <string>
#include <string_view>

#include "rtl/datetime.h"

namespace vcl {

namespace {

// Renders a date-time value as text by walking a format string from left to right. The writer's
// constructor splits the value into calendar and clock fields once; Write then consumes a
// specifier or a literal per turn and appends to the caller's string. Specifiers that stand for a
// whole settings format go back into Write through Nested, so they share the same fields and
// output. The public functions end in the DateTimeToString that takes settings, which clears the
// result before the writer starts appending.
constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// `at` must not exceed text.size(), or the unsigned subtraction wraps and the loop reads past the
// end.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Upper(text[at + i]) != Upper(prefix[i])) return false;
    return true;
}

class TDateTimeWriter {
public:
    TDateTimeWriter(TDateTime value, const TFormatSettings& settings, String& out) : FSettings(settings), FOut(out) {
        // Both decoders round to the millisecond, so a time that rounds up to midnight shows
        // 00:00:00.000 together with the next day's date.
        DecodeDateFully(value, FYear, FMonth, FDay, FDayOfWeek);
        DecodeTime(value, FHour, FMin, FSec, FMSec);
    }

    // `level` counts nested formats (c, ddddd, t ...) so that a format naming itself ends.
    void Write(std::string_view format, int level) {
        // Local to each call, so the letters of a nested format don't affect how a later m in the
        // outer one is read.
        char lastToken = ' ';
        size_t i = 0;
        while (i < format.size()) {
            const char start = format[i];
            char token = Upper(start);
            if (IsLetter(token)) {
                // Separators leave lastToken alone, so in "hh:mm" the m run still follows H and
                // means minutes. The token is then stored as N, which makes the second run in
                // "h:mm mm" a month again. Run counts the letters in the format itself, so the
                // changed token doesn't disturb it.
                if (token == 'M' && lastToken == 'H') token = 'N';
                lastToken = token;
            }
            switch (token) {
                case 'Y': {
                    const size_t count = Run(format, i);
                    if (count <= 2) Number(FYear % 100, 2);
                    else Number(FYear, 4);
                    break;
                }
                case 'M': {
                    const size_t count = Run(format, i);
                    if (count <= 2) Number(FMonth, count);
                    else if (count == 3) Name(FSettings.ShortMonthNames, FMonth);
                    else Name(FSettings.LongMonthNames, FMonth);
                    break;
                }
                case 'D': {
                    const size_t count = Run(format, i);
                    if (count <= 2) Number(FDay, count);
                    else if (count == 3) Name(FSettings.ShortDayNames, FDayOfWeek);
                    else if (count == 4) Name(FSettings.LongDayNames, FDayOfWeek);
                    else if (count == 5) Nested(FSettings.ShortDateFormat, level);
                    else Nested(FSettings.LongDateFormat, level);
                    break;
                }
                case 'H': {
                    const size_t count = Run(format, i);
                    Word hour = FHour;
                    // `i` is already past this h run, so the search starts behind it. With an
                    // am/pm specifier 0 becomes 12 and 15 becomes 3, while 12 stays.
                    if (TwelveHourAhead(format, i)) {
                        if (hour == 0) hour = 12;
                        else if (hour > 12) hour -= 12;
                    }
                    Number(hour, count > 2 ? 2 : count);
                    break;
                }
                case 'N': {
                    const size_t count = Run(format, i);
                    Number(FMin, count > 2 ? 2 : count);
                    break;
                }
                case 'S': {
                    const size_t count = Run(format, i);
                    Number(FSec, count > 2 ? 2 : count);
                    break;
                }
                case 'Z': {
                    const size_t count = Run(format, i);
                    Number(FMSec, count > 3 ? 3 : count);
                    break;
                }
                case 'T': {
                    const size_t count = Run(format, i);
                    Nested(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, level);
                    break;
                }
                case 'C': {
                    Run(format, i);
                    Nested(FSettings.ShortDateFormat, level);
                    if (FHour != 0 || FMin != 0 || FSec != 0 || FMSec != 0) {
                        FOut += ' ';
                        Nested(FSettings.LongTimeFormat, level);
                    }
                    break;
                }
                case 'A': i = AmPm(format, i); break;
                case '/':
                    if (FSettings.DateSeparator != '\0') FOut += FSettings.DateSeparator;
                    ++i;
                    break;
                case ':':
                    if (FSettings.TimeSeparator != '\0') FOut += FSettings.TimeSeparator;
                    ++i;
                    break;
                case '"':
                case '\'': {
                    // Copied up to the matching quote; an unclosed quote runs to the end.
                    const size_t close = format.find(start, i + 1);
                    // A quote that is the last character gives end == format.size() and an empty
                    // substring, and `i` stops at the end instead of one past it.
                    const size_t end = close == std::string_view::npos ? format.size() : close;
                    FOut.append(format.substr(i + 1, end - i - 1));
                    i = end == format.size() ? end : end + 1;
                    break;
                }
                default:
                    FOut += start;
                    ++i;
                    break;
            }
        }
    }

private:
    // Length of the run of the letter at `i` (either case); moves `i` past it.
    static size_t Run(std::string_view format, size_t& i) {
        // The letter comes from position `i` itself, so a run is at least 1 long and the loop in
        // Write moves on.
        const char letter = Upper(format[i]);
        const size_t from = i;
        while (i < format.size() && Upper(format[i]) == letter) ++i;
        return i - from;
    }

    // An hour is 12-hour when the first 'a' after it, before another h and outside quoted
    // text, starts an am/pm specifier.
    static bool TwelveHourAhead(std::string_view format, size_t from) {
        char quote = '\0';
        for (size_t j = from; j < format.size(); ++j) {
            const char c = Upper(format[j]);
            if (quote != '\0') {
                if (c == quote) quote = '\0';
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == 'H') {
                // A later h takes over the specifier: in "h h am/pm" just the second hour is
                // 12-hour.
                return false;
            } else if (c == 'A') {
                // The first unquoted a settles it, so in "h aaa am/pm" the day name comes first
                // and the hour stays 24-hour.
                return StartsWithNoCase(format, j, "am/pm") || StartsWithNoCase(format, j, "a/p") ||
                       StartsWithNoCase(format, j, "ampm");
            }
        }
        return false;
    }

    // Returns the index behind what it consumed. Noon counts as pm and midnight as am.
    size_t AmPm(std::string_view format, size_t i) {
        const bool pm = FHour >= 12;
        if (StartsWithNoCase(format, i, "am/pm")) {
            // Copies the letters from the format, which keeps their case: "am/PM" at 15:00 starts
            // at offset 3 and gives "PM".
            FOut.append(format.substr(pm ? i + 3 : i, 2));
            return i + 5;
        }
        if (StartsWithNoCase(format, i, "a/p")) {
            FOut += format[pm ? i + 2 : i];
            return i + 3;
        }
        if (StartsWithNoCase(format, i, "ampm")) {
            FOut += pm ? FSettings.TimePMString : FSettings.TimeAMString;
            return i + 4;
        }
        // Tested before "aaa", which would match the same text and leave the fourth a behind as a
        // literal.
        if (StartsWithNoCase(format, i, "aaaa")) {
            Name(FSettings.LongDayNames, FDayOfWeek);
            return i + 4;
        }
        if (StartsWithNoCase(format, i, "aaa")) {
            Name(FSettings.ShortDayNames, FDayOfWeek);
            return i + 3;
        }
        FOut += format[i];
        return i + 1;
    }

    void Nested(const String& format, int level) {
        // Write runs at levels 0, 1 and 2. With ShortDateFormat set to "ddddd" the call at level 2
        // writes nothing and the recursion ends.
        if (level < 2) Write(format, level + 1);
    }

    void Number(unsigned value, size_t digits) {
        const std::string text = std::to_string(value);
        // Pads but never cuts: 45 ms is "045" for zzz and still "45" for z.
        if (text.size() < digits) FOut.append(digits - text.size(), '0');
        FOut += text;
    }

    // Names are indexed from 1; an undecodable value (index 0) has no name.
    template <size_t N>
    void Name(const std::array<std::string, N>& names, Word index) {
        if (index >= 1 && index <= N) FOut += names[index - 1];
    }

    const TFormatSettings& FSettings;
    String& FOut;
    Word FYear = 0, FMonth = 0, FDay = 0, FDayOfWeek = 0;
    Word FHour = 0, FMin = 0, FSec = 0, FMSec = 0;
};

} // namespace

void DateTimeToString(String& result, const String& format, TDateTime value, const TFormatSettings& settings) {
    result.clear();
    TDateTimeWriter writer(value, settings, result);
    writer.Write(format.empty() ? std::string_view("c") : std::string_view(format), 0);
}

void DateTimeToString(String& result, const String& format, TDateTime value) {
    DateTimeToString(result, format, value, FormatSettings());
}

String FormatDateTime(const String& format, TDateTime value, const TFormatSettings& settings) {
    String result;
    DateTimeToString(result, format, value, settings);
    return result;
}

String FormatDateTime(const String& format, TDateTime value) { return FormatDateTime(format, value, FormatSettings()); }

// Goes through the "ddddd" specifier instead of passing ShortDateFormat as the format, because an
// empty format is taken as "c" and could add the time.
String DateToStr(TDateTime value, const TFormatSettings& settings) { return FormatDateTime("ddddd", value, settings); }
String DateToStr(TDateTime value) { return DateToStr(value, FormatSettings()); }

String TimeToStr(TDateTime value, const TFormatSettings& settings) { return FormatDateTime("tt", value, settings); }
String TimeToStr(TDateTime value) { return TimeToStr(value, FormatSettings()); }

String DateTimeToStr(TDateTime value, const TFormatSettings& settings) { return FormatDateTime("c", value, settings); }
String DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings()); }

} // namespace vcl
