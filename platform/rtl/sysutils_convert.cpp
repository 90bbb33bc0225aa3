// Text to numbers and back for integers; text to floats and Currency; rounding.

#include "rtl/sysutils.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace vcl {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a character that is not a hex digit, which ParseInteger treats as the end of a
// valid number.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `maxMagnitude` is the largest positive value of the target type.
bool ParseInteger(std::string_view s, std::uint64_t maxMagnitude, std::uint64_t hexMask, Int64& out) {
    // Blanks are skipped only in front: in "12 " the trailing blank reaches the digit loop and
    // fails the parse. `out` is written only on success, so callers may pass their own variable
    // straight in.
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    bool negative = false;
    // The sign comes before the hex prefix, so "-$10" is accepted and "$-10" is not.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Nothing is left after the sign or prefix, as in "", "-", "$" or "0x". Without this test the
    // loops below would run zero times and report 0.
    if (i == s.size()) return false;
    std::uint64_t v = 0;
    if (hex) {
        for (; i < s.size(); ++i) {
            int d = HexValue(s[i]);
            // Tests that the top four bits are still free before the shift. With a 32-bit mask the
            // bound is 0x0FFFFFFF, so an eighth significant digit fits and a ninth fails, while
            // leading zeros cost nothing.
            if (d < 0 || v > (hexMask >> 4)) return false;
            v = (v << 4) | static_cast<std::uint64_t>(d);
        }
        // All bits of the type may be used: $FFFFFFFF is -1 as an Integer.
        if (hexMask == 0xFFFFFFFFu) {
            // Negation wraps in 32 bits and the int32 cast then extends the sign, so both
            // $FFFFFFFF and -$1 give -1. Doing this in 64 bits would turn $FFFFFFFF into
            // 4294967295.
            std::uint32_t u = static_cast<std::uint32_t>(v);
            out = static_cast<std::int32_t>(negative ? 0u - u : u);
        } else {
            out = static_cast<Int64>(negative ? 0u - v : v);
        }
        return true;
    }
    // Two's complement has one more negative value than positive ones: for Integer the magnitude
    // may reach 2147483648 after a minus, but only 2147483647 otherwise.
    const std::uint64_t limit = negative ? maxMagnitude + 1 : maxMagnitude;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return false;
        std::uint64_t d = static_cast<std::uint64_t>(s[i] - '0');
        // Checks before multiplying, so `v` cannot overflow. With limit 2147483647 and v =
        // 214748364, a next digit 7 gives a bound of 214748364 and passes; 8 gives 214748363 and
        // fails.
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    // Negating as unsigned also works for 2^63, whose positive form does not exist as an Int64.
    out = negative ? static_cast<Int64>(0u - v) : static_cast<Int64>(v);
    return true;
}

[[noreturn]] void InvalidInteger(std::string_view s) {
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

[[noreturn]] void InvalidFloat(std::string_view s) {
    throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
}

// The parts of a decimal number as the classic float syntax allows it.
struct TDecimalText {
    bool Negative = false;
    std::string Digits;  // integer and fraction digits together
    // How many of the Digits stood after the separator: "1.50" gives Digits "150" and FracDigits
    // 2.
    Integer FracDigits = 0;
    Int64 Exponent = 0;  // the value of the written exponent, clamped
    bool Infinity = false;
    bool NaN = false;
};

// Returns true only if the whole text, apart from blanks at both ends, is one number. Digits are
// appended to `t`, so it must be freshly constructed; after a false return it may be partly
// filled.
bool ScanDecimal(std::string_view s, char decimalSeparator, bool allowSpecial, TDecimalText& t) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    s = s.substr(b, e - b);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) t.Negative = s[i++] == '-';
    if (allowSpecial) {
        // The special words must make up all the remaining text. INF may carry a sign, while NAN
        // is accepted only without one, hence i == 0.
        std::string rest = UpperCase(s.substr(i));
        t.Infinity = rest == "INF";
        t.NaN = rest == "NAN" && i == 0;
        if (t.Infinity || t.NaN) return true;
    }
    size_t intDigits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        t.Digits += s[i++];
        ++intDigits;
    }
    if (i < s.size() && s[i] == decimalSeparator) {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            t.Digits += s[i++];
            ++t.FracDigits;
        }
    }
    // Either side of the separator may be empty, so "5." and ".5" both pass with a point as
    // separator, but a lone separator has no digits and fails.
    if (t.Digits.empty()) return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        if (i == s.size() || !IsDigit(s[i])) return false;
        // Further exponent digits are consumed but no longer counted once the value reaches
        // 100000, so it stays below 1000000 and a very long exponent cannot overflow. That is
        // still far beyond what the callers can represent.
        for (; i < s.size() && IsDigit(s[i]); ++i)
            if (t.Exponent < 100000) t.Exponent = t.Exponent * 10 + (s[i] - '0');
        if (negative) t.Exponent = -t.Exponent;
    }
    return i == s.size();
}

// Created on first use and kept for the life of the process, so parsing does not depend on the
// global locale.
locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool TextToFloat(std::string_view s, long double& value, const TFormatSettings& fs) {
    TDecimalText t;
    if (!ScanDecimal(s, fs.DecimalSeparator, true, t)) return false;
    if (t.NaN) {
        value = std::numeric_limits<long double>::quiet_NaN();
        return true;
    }
    if (t.Infinity) {
        value = t.Negative ? -std::numeric_limits<long double>::infinity() : std::numeric_limits<long double>::infinity();
        return true;
    }
    // The fraction is folded into the exponent, so the text holds no decimal point: "1.25E3"
    // becomes "125e1". The separator from `fs` therefore never reaches strtold_l.
    std::string text = t.Digits + "e" + std::to_string(t.Exponent - t.FracDigits);
    // strtold_l sets errno only on failure, so a stale ERANGE has to be cleared first.
    errno = 0;
    long double v = strtold_l(text.c_str(), nullptr, CLocale());
    if (errno == ERANGE && std::isinf(v)) return false;  // too large; too small reads as zero
    value = t.Negative ? -v : v;
    return true;
}

// value * 10^4 exactly, halves to even.
bool DecimalToCurrency(const TDecimalText& t, Currency& value) {
    std::string digits = t.Digits;
    size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        value = Currency();
        return true;
    }
    digits.erase(0, lead);
    // For "12.345" the digits are "12345" and FracDigits is 3, so shift is 1 and head becomes
    // "123450", the raw form of 12.3450.
    Int64 shift = 4 - t.FracDigits + t.Exponent;  // decimal places to move the point right
    // The first digit is not zero, so a larger shift is certain to exceed the range. Stopping here
    // also keeps a huge exponent from building a huge string of zeros.
    if (shift > 19) return false;
    std::string head, tail;
    if (shift >= 0) {
        head = digits + std::string(static_cast<size_t>(shift), '0');
    } else {
        size_t cut = static_cast<size_t>(-shift);
        if (cut > digits.size()) {
            value = Currency();  // below half of the last decimal
            return true;
        }
        if (cut == digits.size()) {
            // The whole number lies below the last kept decimal. `head` stays empty and raw starts
            // at 0, yet the tail may still round it up to 1: "0.00006" becomes 0.0001.
            tail = digits;
        } else {
            head = digits.substr(0, digits.size() - cut);
            tail = digits.substr(digits.size() - cut);
        }
    }
    if (head.size() > 19) return false;
    std::uint64_t raw = 0;
    for (char c : head) raw = raw * 10 + static_cast<std::uint64_t>(c - '0');  // < 10^19 fits
    if (!tail.empty()) {
        // Compares the dropped digits with one half, looking past a leading 5 for any nonzero
        // digit. "0.00015" is a tie on raw 1, which is odd, and becomes 2; "0.00025" is a tie on
        // raw 2 and stays.
        int cmp = tail[0] < '5' ? -1 : tail[0] > '5' ? 1 : (tail.find_first_not_of('0', 1) == std::string::npos ? 0 : 1);
        if (cmp > 0 || (cmp == 0 && (raw & 1))) ++raw;
    }
    // Checked after rounding, because the increment above can push raw past the limit.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<Int64>::max()) + (t.Negative ? 1 : 0);
    if (raw > limit) return false;
    value = Currency::FromRaw(t.Negative ? static_cast<Int64>(0u - raw) : static_cast<Int64>(raw));
    return true;
}

constexpr long double TwoTo63 = 9223372036854775808.0L;

// The upper bound is exclusive, since 2^63 itself does not fit in an Int64 while -2^63 does. NaN
// fails both comparisons.
bool InInt64Range(long double v) { return v >= -TwoTo63 && v < TwoTo63; }

[[noreturn]] void InvalidOp() { throw EInvalidOp("Invalid floating point operation"); }

// floor makes `diff` nonnegative for negative values too, so one test serves both signs: -2.5 has
// down -3, which is odd, and gives -2; 2.5 has down 2 and stays 2.
long double RoundHalfEven(long double v) {
    long double down = std::floor(v);
    long double diff = v - down;
    if (diff > 0.5L) return down + 1;
    if (diff < 0.5L) return down;
    return std::fmod(down, 2.0L) == 0 ? down : down + 1;
}
} // namespace

// ---------------------------------------------------------------------------
// Integers

std::string IntToStr(Integer value) { return std::to_string(value); }
std::string IntToStr(Int64 value) { return std::to_string(value); }

namespace {
std::string Hex(std::uint64_t v, Integer digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string r;
    // Runs at least once, so zero yields "0". `digits` is a minimum width: longer results are not
    // cut.
    do {
        r.insert(r.begin(), kDigits[v & 15]);
        v >>= 4;
    } while (v != 0);
    if (digits > static_cast<Integer>(r.size())) r.insert(0, static_cast<size_t>(digits) - r.size(), '0');
    return r;
}
} // namespace

// Going through uint32 keeps a negative Integer at eight digits; widening it directly would give
// sixteen, with leading Fs.
std::string IntToHex(Integer value, Integer digits) { return Hex(static_cast<std::uint32_t>(value), digits); }
std::string IntToHex(Int64 value, Integer digits) { return Hex(static_cast<std::uint64_t>(value), digits); }

bool TryStrToInt(std::string_view s, Integer& value) {
    Int64 v = 0;
    // The mask 0xFFFFFFFF also selects the 32-bit branch for hex, so `v` is within Integer range
    // and the cast below loses nothing.
    if (!ParseInteger(s, std::numeric_limits<Integer>::max(), 0xFFFFFFFFu, v)) return false;
    value = static_cast<Integer>(v);
    return true;
}

bool TryStrToInt64(std::string_view s, Int64& value) {
    return ParseInteger(s, std::numeric_limits<Int64>::max(), ~std::uint64_t{0}, value);
}

Integer StrToInt(std::string_view s) {
    Integer v = 0;
    if (!TryStrToInt(s, v)) InvalidInteger(s);
    return v;
}

Int64 StrToInt64(std::string_view s) {
    Int64 v = 0;
    if (!TryStrToInt64(s, v)) InvalidInteger(s);
    return v;
}

// Every parse failure yields the default, including a number that is out of range.
Integer StrToIntDef(std::string_view s, Integer defaultValue) {
    Integer v = 0;
    return TryStrToInt(s, v) ? v : defaultValue;
}

Int64 StrToInt64Def(std::string_view s, Int64 defaultValue) {
    Int64 v = 0;
    return TryStrToInt64(s, v) ? v : defaultValue;
}

// ---------------------------------------------------------------------------
// Floats

bool TryStrToFloat(std::string_view s, Extended& value, const TFormatSettings& fs) { return TextToFloat(s, value, fs); }
bool TryStrToFloat(std::string_view s, Extended& value) { return TextToFloat(s, value, FormatSettings()); }

bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs) {
    long double v = 0;
    if (!TextToFloat(s, v, fs)) return false;
    // Where long double has the wider range, text such as "1e400" parses but has no finite double.
    // INF and NAN are not finite and pass through unchanged.
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<double>::max()) return false;
    value = static_cast<double>(v);
    return true;
}
bool TryStrToFloat(std::string_view s, double& value) { return TryStrToFloat(s, value, FormatSettings()); }

Extended StrToFloat(std::string_view s, const TFormatSettings& fs) {
    long double v = 0;
    if (!TextToFloat(s, v, fs)) InvalidFloat(s);
    return v;
}
Extended StrToFloat(std::string_view s) { return StrToFloat(s, FormatSettings()); }

// The default stands in only for text that fails to parse; "NAN" parses and is returned as NaN.
Extended StrToFloatDef(std::string_view s, Extended defaultValue, const TFormatSettings& fs) {
    long double v = 0;
    return TextToFloat(s, v, fs) ? v : defaultValue;
}
Extended StrToFloatDef(std::string_view s, Extended defaultValue) {
    return StrToFloatDef(s, defaultValue, FormatSettings());
}

// ---------------------------------------------------------------------------
// Currency

bool TryStrToCurr(std::string_view s, Currency& value, const TFormatSettings& fs) {
    TDecimalText t;
    // The digits go straight to the scaled integer without passing through a binary float, so
    // "0.1" is exact. INF and NAN are not allowed here.
    return ScanDecimal(s, fs.DecimalSeparator, false, t) && DecimalToCurrency(t, value);
}
bool TryStrToCurr(std::string_view s, Currency& value) { return TryStrToCurr(s, value, FormatSettings()); }

Currency StrToCurr(std::string_view s, const TFormatSettings& fs) {
    Currency v;
    if (!TryStrToCurr(s, v, fs)) InvalidFloat(s);
    return v;
}
Currency StrToCurr(std::string_view s) { return StrToCurr(s, FormatSettings()); }

Currency StrToCurrDef(std::string_view s, Currency defaultValue, const TFormatSettings& fs) {
    Currency v;
    return TryStrToCurr(s, v, fs) ? v : defaultValue;
}
Currency StrToCurrDef(std::string_view s, Currency defaultValue) {
    return StrToCurrDef(s, defaultValue, FormatSettings());
}

bool TryFloatToCurr(Extended value, Currency& result) {
    if (!std::isfinite(value)) return false;
    long double raw = RoundHalfEven(value * Currency::Scale);
    // Both this check and the finite test precede the cast, because converting a float that does
    // not fit an integer type is undefined behaviour.
    if (!InInt64Range(raw)) return false;
    result = Currency::FromRaw(static_cast<Int64>(raw));
    return true;
}

Currency FloatToCurr(Extended value) {
    Currency c;
    if (!TryFloatToCurr(value, c)) throw EConvertError("'" + FloatToStr(value) + "' is not a valid currency value");
    return c;
}

// ---------------------------------------------------------------------------
// Rounding

Int64 Round(Extended value) {
    if (!std::isfinite(value)) InvalidOp();
    long double r = RoundHalfEven(value);
    if (!InInt64Range(r)) InvalidOp();
    return static_cast<Int64>(r);
}

// Drops the fraction toward zero, so -2.7 gives -2. Values that do not fit an Int64 raise
// EInvalidOp, as in Round.
Int64 Trunc(Extended value) {
    if (!std::isfinite(value)) InvalidOp();
    long double r = std::trunc(value);
    if (!InInt64Range(r)) InvalidOp();
    return static_cast<Int64>(r);
}

// Stays in floating point, so unlike Trunc it has no Int64 limit and raises nothing.
Extended Int(Extended value) { return std::trunc(value); }

// The result keeps the sign of the value: -2.75 gives -0.75.
Extended Frac(Extended value) { return value - std::trunc(value); }

} // namespace vcl
