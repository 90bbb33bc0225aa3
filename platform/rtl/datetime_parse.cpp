// StrToDate, StrToTime, StrToDateTime and their Try and Def forms.

#include <string>

#include "rtl/datetime.h"

namespace vcl {

namespace {

// Turns text into date and time values with a cursor that moves forward through the text.
// TScanner's Date and Time take numbers, separators and am/pm words from that cursor and leave the
// calendar and clock ranges to TryEncodeDate and TryEncodeTime. The Try functions also demand that
// the cursor has reached the end, and store the result in the caller's variable only on success.
// The raising forms and the Def forms call the Try forms and turn a failure into an exception or
// the fallback.
enum class TDateOrder { MDY, DMY, YMD };

constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first of the letters d, m, y outside quoted text in the short date format decides
// the order.
TDateOrder DateOrder(const String& shortDateFormat) {
    char quote = '\0';
    for (char c : shortDateFormat) {
        if (quote != '\0') {
            if (c == quote) quote = '\0';
            continue;
        }
        switch (Upper(c)) {
            case '"':
            case '\'': quote = c; break;
            case 'D': return TDateOrder::DMY;
            case 'M': return TDateOrder::MDY;
            case 'Y': return TDateOrder::YMD;
            default: break;
        }
    }
    return TDateOrder::MDY;
}

// A failed read may leave FPos moved, since skipped blanks and numbers are not given back; Restart
// is needed before trying another reading. FPos stays within 0..FText.size(), which the size
// subtraction in Keyword relies on.
class TScanner {
public:
    TScanner(const String& text, const TFormatSettings& settings) : FText(text), FSettings(settings) {}

    bool AtEnd() const { return FPos >= FText.size(); }
    void Restart() { FPos = 0; }

    bool Date(TDateTime& date) {
        Word n1, n2, n3;
        size_t len1, len2, len3;
        const char sep = FSettings.DateSeparator;
        if (!Number(n1, len1) || !Char(sep) || !Number(n2, len2)) return false;
        const TDateOrder order = DateOrder(FSettings.ShortDateFormat);
        Word y, m, d;
        // Without a second separator the date has no year, so with '.' as separator "24.12 10:30"
        // stops after 12 and leaves the time unread.
        if (Char(sep)) {
            if (!Number(n3, len3)) return false;
            size_t yearLength;
            switch (order) {
                case TDateOrder::MDY: y = n3, yearLength = len3, m = n1, d = n2; break;
                case TDateOrder::DMY: y = n3, yearLength = len3, m = n2, d = n1; break;
                default: y = n1, yearLength = len1, m = n2, d = n3; break;
            }
            // Decided by the digits typed, not the value: "05" is widened, while "0005" stays year
            // 5.
            if (yearLength <= 2) y = WidenYear(y);
        } else {
            y = CurrentYear();
            // Of two numbers the month comes first except in DMY, so YMD also reads "12-24" as 24
            // December.
            if (order == TDateOrder::DMY) d = n1, m = n2;
            else m = n1, d = n2;
        }
        // Some locales end a date with its separator ("24.12.2024.").
        Char(sep);
        Blanks();
        return TryEncodeDate(y, m, d, date);
    }

    bool Time(TDateTime& time) {
        int baseHour = Meridiem();
        if (baseHour >= 0) Blanks();
        Word hour, min = 0, sec = 0, msec = 0;
        size_t length;
        if (!Number(hour, length)) return false;
        if (Char(FSettings.TimeSeparator)) {
            if (!Number(min, length)) return false;
            if (Char(FSettings.TimeSeparator)) {
                if (!Number(sec, length)) return false;
                if (Char(FSettings.DecimalSeparator) && !Fraction(msec)) return false;
            }
        }
        // A word behind the time is looked for only when none stood in front, so in "AM 9 PM" the
        // PM stays unread and the callers' AtEnd test fails.
        if (baseHour < 0) baseHour = Meridiem();
        if (baseHour >= 0) {
            if (hour == 0 || hour > 12) return false;
            // 12 AM becomes 0 and 12 PM becomes 0 + 12 = 12, while 3 PM is 15.
            if (hour == 12) hour = 0;
            hour = static_cast<Word>(hour + baseHour);
        }
        Blanks();
        return TryEncodeTime(hour, min, sec, msec, time);
    }

private:
    bool Blanks() {
        const size_t from = FPos;
        while (FPos < FText.size() && FText[FPos] == ' ') ++FPos;
        return FPos > from;
    }

    // Up to four digits' worth (reading stops once the value reaches 1000).
    bool Number(Word& value, size_t& length) {
        Blanks();
        const size_t from = FPos;
        // The loop stops once n reaches 1000, so the value is at most 9999 and "20241224" yields
        // 2024 with 1224 left unread. `length` counts leading zeros too.
        unsigned n = 0;
        while (FPos < FText.size() && IsDigit(FText[FPos]) && n < 1000) n = n * 10 + (FText[FPos++] - '0');
        if (FPos == from) return false;
        value = static_cast<Word>(n);
        length = FPos - from;
        return true;
    }

    // Digits after the decimal separator as a fraction of a second, kept to the millisecond.
    bool Fraction(Word& msec) {
        const size_t from = FPos;
        unsigned ms = 0;
        // Digits past the third are consumed but dropped, not rounded: ".5" is 500, ".1239" is
        // 123.
        for (; FPos < FText.size() && IsDigit(FText[FPos]); ++FPos)
            if (FPos - from < 3) ms = ms * 10 + (FText[FPos] - '0');
        if (FPos == from) return false;
        for (size_t digits = FPos - from; digits < 3; ++digits) ms *= 10;
        msec = static_cast<Word>(ms);
        return true;
    }

    bool Char(char c) {
        // A blank as separator is matched by the blanks just skipped, since none is left at FPos
        // to compare.
        if (Blanks() && c == ' ') return true;
        if (c == '\0' || AtEnd() || FText[FPos] != c) return false;
        ++FPos;
        return true;
    }

    bool Keyword(const String& word) {
        Blanks();
        // An empty setting matches nothing, so Meridiem falls through to the fixed "AM" or "PM".
        if (word.empty() || FText.size() - FPos < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (Upper(FText[FPos + i]) != Upper(word[i])) return false;
        FPos += word.size();
        return true;
    }

    // 0 after an AM word, 12 after a PM word, -1 without one.
    int Meridiem() {
        if (Keyword(FSettings.TimeAMString) || Keyword("AM")) return 0;
        if (Keyword(FSettings.TimePMString) || Keyword("PM")) return 12;
        return -1;
    }

    // A year of one or two digits falls in the hundred years starting
    // TwoDigitYearCenturyWindow years ago.
    Word WidenYear(Word year) const {
        const int window = FSettings.TwoDigitYearCenturyWindow;
        const int base = CurrentYear() - window;
        // With a current year of 2024 and a window of 50, base is 1974 and y starts in the 1900s:
        // 80 gives 1980, while 30 gives 1930, which lies before base and becomes 2030.
        int y = year + base / 100 * 100;
        if (window > 0 && y < base) y += 100;
        return static_cast<Word>(y);
    }

    const String& FText;
    const TFormatSettings& FSettings;
    size_t FPos = 0;
};

} // namespace

bool TryStrToDate(const String& text, TDateTime& value, const TFormatSettings& settings) {
    TScanner scanner(text, settings);
    TDateTime date;
    if (!scanner.Date(date) || !scanner.AtEnd()) return false;
    value = date;
    return true;
}

bool TryStrToDate(const String& text, TDateTime& value) { return TryStrToDate(text, value, FormatSettings()); }

TDateTime StrToDate(const String& text, const TFormatSettings& settings) {
    TDateTime result;
    if (!TryStrToDate(text, result, settings)) throw EConvertError("'" + text + "' is not a valid date");
    return result;
}

TDateTime StrToDate(const String& text) { return StrToDate(text, FormatSettings()); }

TDateTime StrToDateDef(const String& text, TDateTime fallback) {
    TDateTime result;
    return TryStrToDate(text, result) ? result : fallback;
}

bool TryStrToTime(const String& text, TDateTime& value, const TFormatSettings& settings) {
    TScanner scanner(text, settings);
    TDateTime time;
    if (!scanner.Time(time) || !scanner.AtEnd()) return false;
    value = time;
    return true;
}

bool TryStrToTime(const String& text, TDateTime& value) { return TryStrToTime(text, value, FormatSettings()); }

TDateTime StrToTime(const String& text, const TFormatSettings& settings) {
    TDateTime result;
    if (!TryStrToTime(text, result, settings)) throw EConvertError("'" + text + "' is not a valid time");
    return result;
}

TDateTime StrToTime(const String& text) { return StrToTime(text, FormatSettings()); }

TDateTime StrToTimeDef(const String& text, TDateTime fallback) {
    TDateTime result;
    return TryStrToTime(text, result) ? result : fallback;
}

bool TryStrToDateTime(const String& text, TDateTime& value, const TFormatSettings& settings) {
    TScanner scanner(text, settings);
    TDateTime date, time = 0;
    if (scanner.Date(date)) {
        // Once a date was read there is no second try as a time alone; whatever follows must be a
        // complete time.
        if (!scanner.AtEnd() && !(scanner.Time(time) && scanner.AtEnd())) return false;
        // Plain addition would be wrong before day 0: -1 and 0.25 must give -1.25, not -0.75.
        value = ComposeDateTime(date, time);
        return true;
    }
    // Date has moved the cursor: with '/' as its separator it reads the 10 of "10:30" before
    // failing.
    scanner.Restart();
    if (!scanner.Time(time) || !scanner.AtEnd()) return false;
    value = time;
    return true;
}

bool TryStrToDateTime(const String& text, TDateTime& value) { return TryStrToDateTime(text, value, FormatSettings()); }

TDateTime StrToDateTime(const String& text, const TFormatSettings& settings) {
    TDateTime result;
    if (!TryStrToDateTime(text, result, settings))
        throw EConvertError("'" + text + "' is not a valid date and time");
    return result;
}

TDateTime StrToDateTime(const String& text) { return StrToDateTime(text, FormatSettings()); }

TDateTime StrToDateTimeDef(const String& text, TDateTime fallback) {
    TDateTime result;
    return TryStrToDateTime(text, result) ? result : fallback;
}

} // namespace vcl
