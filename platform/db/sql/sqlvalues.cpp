/*
 * Converts dates, times, numbers, booleans and binary data between the runtime's types and the
 * text SQL engines use for them. The Format functions return new strings, and the parsers answer
 * false for text they cannot read. Dates and times pass through small readers that each continue
 * at the `pos` the one before left, and the text is accepted only when the last reader has reached
 * its end. ParseMoney strips its text down and leaves the number to ParseDouble. No state is kept
 * between calls.
 */
#include "db/sql/sqlvalues.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace vcl::sqlvalues {

namespace {
// Reads exactly `digits` decimal digits at `pos`.
bool ReadDigits(std::string_view s, size_t& pos, size_t digits, int& out) {
    // Fixed width: a short field such as the month in "2024-1-05" fails, and so does a sign. On
    // failure neither `pos` nor `out` has changed.
    if (pos + digits > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < digits; ++i) {
        char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    pos += digits;
    out = v;
    return true;
}

// "HH:MM[:SS[.f]]" at `pos`; leaves `pos` after it.
bool ReadClock(std::string_view s, size_t& pos, TDateTime& value) {
    int h = 0, m = 0, sec = 0;
    if (!ReadDigits(s, pos, 2, h) || pos >= s.size() || s[pos] != ':') return false;
    ++pos;
    if (!ReadDigits(s, pos, 2, m)) return false;
    double msec = 0;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!ReadDigits(s, pos, 2, sec)) return false;
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            // The first fraction digit is worth 100 ms and each further one a tenth of that, so
            // ".25" gives 200 + 50 = 250 and a fraction of any length can be read.
            double scale = 100;
            size_t start = pos;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                msec += (s[pos] - '0') * scale;
                scale /= 10;
                ++pos;
            }
            // A point must have at least one digit after it: "12:30:15." is refused.
            if (pos == start) return false;
        }
    }
    // 24:00:00 is a valid end of day in PostgreSQL.
    if (h == 24 && m == 0 && sec == 0 && msec == 0) {
        // One whole day, as TDateTime counts in days.
        value = 1.0;
        return true;
    }
    long long ms = std::llround(msec);
    // ".9996" adds up to 999.6 and rounds to 1000, which is no millisecond value; it is held at
    // 999 instead of being carried into the seconds.
    if (ms >= 1000) ms = 999;
    TDateTime t;
    if (!TryEncodeTime(static_cast<Word>(h), static_cast<Word>(m), static_cast<Word>(sec), static_cast<Word>(ms), t))
        return false;
    value = t;
    return true;
}

// A zone offset or nothing at `pos`, up to the end.
bool ReadZoneToEnd(std::string_view s, size_t pos) {
    if (pos == s.size()) return true;
    if (s[pos] == 'Z' && pos + 1 == s.size()) return true;
    if (s[pos] != '+' && s[pos] != '-') return false;
    ++pos;
    int part = 0;
    if (!ReadDigits(s, pos, 2, part)) return false;
    // Minutes and seconds of the offset may follow with or without a colon: "+05", "+0530" and
    // "+05:30:00" all pass, "+5" does not. Each pass consumes two digits or fails, so the loop
    // ends.
    while (pos < s.size()) {
        if (s[pos] == ':') ++pos;
        if (!ReadDigits(s, pos, 2, part)) return false;
    }
    return true;
}

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

void SplitTime(TDateTime value, Word& h, Word& m, Word& s, Word& ms) { DecodeTime(value, h, m, s, ms); }
} // namespace

std::string FormatDate(TDateTime value) {
    Word y, m, d;
    DecodeDate(value, y, m, d);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", unsigned{y}, unsigned{m}, unsigned{d});
    return buf;
}

std::string FormatTime(TDateTime value) {
    Word h, m, s, ms;
    SplitTime(value, h, m, s, ms);
    std::string text = TwoDigits(h) + ":" + TwoDigits(m) + ":" + TwoDigits(s);
    if (ms != 0) {
        char buf[8];
        // Padded to three digits, since 7 ms must read ".007" and not ".7".
        std::snprintf(buf, sizeof buf, ".%03u", unsigned{ms});
        text += buf;
    }
    return text;
}

std::string FormatDateTime(TDateTime value) {
    // A time that rounds up to midnight belongs to the next day; DecodeTime wraps it, so
    // take the date from the value rounded to the millisecond.
    double rounded = std::round(value * MSecsPerDay) / MSecsPerDay;
    return FormatDate(rounded) + " " + FormatTime(rounded);
}

std::string FormatDouble(double value) {
    // Spelled out because to_chars would write "nan" and "inf"; ParseDouble matches these same
    // words.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    // The longest shortest form of a double takes 24 characters, so the buffer suffices. to_chars
    // writes no terminating zero, hence the length taken from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string FormatDecimal(Int64 raw) {
    // `raw` counts ten-thousandths. The sign is kept apart because the whole part can be zero: -5
    // has magnitude 5, giving "0" and ".0005", and only the flag makes it "-0.0005".
    bool negative = raw < 0;
    // Through unsigned so that INT64_MIN has a magnitude.
    unsigned long long mag = negative ? 0ull - static_cast<unsigned long long>(raw) : static_cast<unsigned long long>(raw);
    std::string text = std::to_string(mag / 10000);
    char frac[8];
    std::snprintf(frac, sizeof frac, ".%04llu", mag % 10000);
    return (negative ? "-" : "") + text + frac;
}

bool ParseDate(std::string_view s, TDateTime& value) {
    size_t pos = 0;
    int y = 0, m = 0, d = 0;
    if (!ReadDigits(s, pos, 4, y) || pos >= s.size() || s[pos] != '-') return false;
    ++pos;
    if (!ReadDigits(s, pos, 2, m) || pos >= s.size() || s[pos] != '-') return false;
    ++pos;
    if (!ReadDigits(s, pos, 2, d)) return false;
    TDateTime date;
    if (!TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), date)) return false;
    // `value` is assigned only once the whole text has passed. A zone directly after the date is
    // refused, since the next character must introduce a time.
    if (pos == s.size()) {
        value = date;
        return true;
    }
    if (s[pos] != ' ' && s[pos] != 'T') return false;
    ++pos;
    TDateTime time;
    if (!ReadClock(s, pos, time) || !ReadZoneToEnd(s, pos)) return false;
    value = ComposeDateTime(date, time);
    return true;
}

bool ParseTime(std::string_view s, TDateTime& value) {
    size_t pos = 0;
    TDateTime time;
    if (!ReadClock(s, pos, time) || !ReadZoneToEnd(s, pos)) return false;
    value = time;
    return true;
}

bool ParseDateTime(std::string_view text, TDateTime& value) { return ParseDate(text, value); }

bool ParseBool(std::string_view text, bool& value) {
    static const char* const yes[] = {"t", "true", "y", "yes", "on", "1"};
    static const char* const no[] = {"f", "false", "n", "no", "off", "0"};
    // Words are compared whole, so "tr" is refused, and `value` is left as it was when nothing
    // matches.
    for (const char* w : yes)
        if (SameText(text, w)) return value = true, true;
    for (const char* w : no)
        if (SameText(text, w)) return value = false, true;
    return false;
}

bool ParseInt64(std::string_view text, Int64& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    // from_chars accepts a minus sign but no plus sign.
    if (*first == '+') ++first;
    auto r = std::from_chars(first, text.data() + text.size(), value);
    // The error code covers missing digits and overflow, the pointer covers trailing text. "12x"
    // returns false although `value` already holds 12, so the result must be checked before the
    // value is used.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool ParseDouble(std::string_view text, double& value) {
    if (text == "NaN") return value = std::nan(""), true;
    if (text == "Infinity") return value = HUGE_VAL, true;
    if (text == "-Infinity") return value = -HUGE_VAL, true;
    if (text.empty()) return false;
    const char* first = text.data();
    if (*first == '+') ++first;
    auto r = std::from_chars(first, text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool ParseDecimal(std::string_view text, Int64& raw) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    unsigned long long whole = 0;
    size_t digits = 0;
    constexpr unsigned long long kMaxWhole = 922337203685477ull;  // INT64_MAX / 10000
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        whole = whole * 10 + static_cast<unsigned>(text[pos] - '0');
        // Checked at each digit, so `whole` cannot wrap however long the input is. One above the
        // limit is let through here; times 10000 it still fits 64 unsigned bits, and the INT64_MAX
        // test below refuses it.
        if (whole > kMaxWhole + 1) return false;
        ++pos;
        ++digits;
    }
    unsigned long long frac = 0;
    int fracDigits = 0;
    int nextDigit = -1;
    bool restNonZero = false;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            int dgt = text[pos] - '0';
            // The first four decimals go into `frac`, the fifth decides the rounding, and of the
            // rest it matters only whether one is not zero.
            if (fracDigits < 4) {
                frac = frac * 10 + static_cast<unsigned>(dgt);
                ++fracDigits;
            } else if (nextDigit < 0) {
                nextDigit = dgt;
            } else if (dgt != 0) {
                restNonZero = true;
            }
            ++pos;
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so ".5" and "5." pass while "." and
    // "-" do not.
    if (digits == 0 || pos != text.size()) return false;
    while (fracDigits < 4) frac *= 10, ++fracDigits;
    // Worked through: "1.00025" gives 10002 with a 5 next, and being even it stays; "1.00035"
    // gives 10003, which is odd and becomes 10004; "1.000251" lies above the half and becomes
    // 10003.
    unsigned long long mag = whole * 10000 + frac;
    // Halves to even at the fifth decimal, as Currency rounds.
    if (nextDigit > 5 || (nextDigit == 5 && (restNonZero || (mag & 1)))) ++mag;
    if (mag > static_cast<unsigned long long>(INT64_MAX)) return false;
    raw = negative ? -static_cast<Int64>(mag) : static_cast<Int64>(mag);
    return true;
}

bool ParseMoney(std::string_view text, double& value) {
    // Currency signs and thousands commas are dropped: "($1,234.56)" leaves "1234.56" and a
    // negative sign. Text without digits leaves nothing that ParseDouble accepts.
    std::string digits;
    bool negative = false;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || c == '.') digits += c;
        else if (c == '-' || c == '(') negative = true;
    }
    double v;
    if (!ParseDouble(digits, v)) return false;
    value = negative ? -v : v;
    return true;
}

bool DecodeByteaHex(std::string_view text, std::string& bytes) {
    if (text.size() < 2 || text[0] != '\\' || text[1] != 'x' || text.size() % 2 != 0) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // A bad digit further on returns false with the bytes decoded so far still in `bytes`. The
    // prefix alone is valid and gives an empty result.
    bytes.clear();
    bytes.reserve((text.size() - 2) / 2);
    for (size_t i = 2; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

} // namespace vcl::sqlvalues
