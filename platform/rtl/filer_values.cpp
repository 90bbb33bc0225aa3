/*
 * Turns float and string values into the tokens of the form text, and float tokens back into
 * numbers. Floats are first narrowed to the type of the property, so the text is the shortest that
 * restores that type's value, and they are parsed in the same type. Currency values are written
 * from a scaled integer, and strings are cut into quoted pieces of limited length.
 */
#include <charconv>
#include <cmath>

#include "rtl/filer_parser.h"

namespace vcl::detail {

namespace {
// Plain notation for exponents in [-4, 18): 18 integer digits always fit an Int64, so a
// whole number read back is an integer token again.
constexpr int MinPlainExponent = -4;
constexpr int MaxPlainExponent = 18;

// Writes the shortest digits that read back as the same F. Scientific output is taken apart into
// sign, digits and exponent and then laid out again: 1.2345e+05 has digits 12345 and exponent 5,
// giving 123450.
template <typename F>
std::string Shortest(F value) {
    char buf[96];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string s(buf, end);  // "-1.2345e+05", "1e-07"
    bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    std::size_t e = s.find('e');
    int exponent = std::stoi(s.substr(e + 1));
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    std::string out;
    if (exponent < MinPlainExponent || exponent >= MaxPlainExponent) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        // For 1.5e-03 the digits are 15 and the exponent -3, so two zeros follow the point:
        // 0.0015.
        out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        // The exponent plus one is the number of integer digits. Digits 125 with exponent 1 give
        // 12.5; too few digits are filled up with zeros.
        auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) out = digits + std::string(whole - digits.size(), '0');
        else out = digits.substr(0, whole) + "." + digits.substr(whole);
    }
    return negative ? "-" + out : out;
}

std::string FormatCurrency(long double value) {
    auto raw = static_cast<Int64>(std::llroundl(value * Currency::Scale));
    bool negative = raw < 0;
    // Negating in unsigned arithmetic also works for the lowest Int64, whose positive counterpart
    // does not fit the signed type.
    std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(raw) + 1 : static_cast<std::uint64_t>(raw);
    std::string out = std::to_string(magnitude / Currency::Scale);
    if (auto fraction = magnitude % Currency::Scale) {
        std::string digits = std::to_string(fraction);
        // Leading zeros carry the place value: a fraction of 500 becomes 0500 and, once trimmed,
        // 05. The trimming stops because the fraction is not zero.
        digits = std::string(4 - digits.size(), '0') + digits;
        while (digits.back() == '0') digits.pop_back();
        out += "." + digits;
    }
    return negative ? "-" + out : out;
}

template <typename F>
bool Parse(std::string_view text, long double& value) {
    F parsed{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole text must be used and the number must fit F; on failure the caller's value is left
    // untouched.
    if (ec != std::errc() || ptr != text.data() + text.size()) return false;
    value = static_cast<long double>(parsed);
    return true;
}

// The length of the character starting at s[i]: a UTF-8 sequence, or one byte of anything else.
std::size_t CharLength(const std::string& s, std::size_t i) {
    auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte gives the expected length, for example 0xC3 means 2. The loop below stops
    // early at a broken or cut-off sequence, and the result is at least 1, so callers always
    // advance.
    std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t len = 1;
    while (len < n && i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) ++len;
    return len;
}

// Counts characters of the value, not of the output: a doubled quote or a code such as #13 counts
// as one.
constexpr std::size_t CharsPerPiece = 64;
} // namespace

std::string FormatFloatValue(long double value, TFloatType type) {
    // Must come before the conversions, since neither the digit layout nor the currency rounding
    // can handle infinity or NaN.
    if (!std::isfinite(value)) throw EWriteError("Invalid floating point value: the form format has no infinity or NaN");
    switch (type) {
    case TFloatType::ftSingle:
        // Narrowing first matters: 0.1 stored as a float has many more digits as a long double,
        // but as a float it is written 0.1.
        return Shortest(static_cast<float>(value));
    case TFloatType::ftDouble:
        return Shortest(static_cast<double>(value));
    case TFloatType::ftCurr:
        return FormatCurrency(value);
    case TFloatType::ftExtended:
    case TFloatType::ftComp:
        break;
    }
    return Shortest(value);
}

// Parses directly in the property's type, which rounds once. Returns false for malformed or
// out-of-range text.
bool ParseFloatValue(std::string_view text, TFloatType type, long double& value) {
    switch (type) {
    case TFloatType::ftSingle:
        return Parse<float>(text, value);
    case TFloatType::ftDouble:
        return Parse<double>(text, value);
    case TFloatType::ftExtended:
    case TFloatType::ftComp:
    case TFloatType::ftCurr:
        break;
    }
    return Parse<long double>(text, value);
}

// Splits a string into literal pieces of at most 64 characters. Control characters become decimal
// codes outside the quotes, so a, carriage return, line feed, b gives 'a'#13#10'b'.
std::vector<std::string> QuoteString(const std::string& value) {
    std::vector<std::string> pieces;
    std::string current;
    bool quoted = false;
    std::size_t chars = 0;
    auto close = [&] {
        if (quoted) current += '\'';
        quoted = false;
    };
    for (std::size_t i = 0; i < value.size();) {
        // Tested before adding the next character, so a string of exactly 64 gives one piece with
        // no empty one after it.
        if (chars == CharsPerPiece) {
            close();
            pieces.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is cleared before reuse.
            current.clear();
            chars = 0;
        }
        auto byte = static_cast<unsigned char>(value[i]);
        if (byte < 32 || byte == 127) {
            close();
            current += "#" + std::to_string(byte);
            ++i;
        } else {
            if (!quoted) current += '\'';
            quoted = true;
            // The whole UTF-8 sequence is added at once, so a piece never ends in the middle of a
            // character.
            std::size_t len = CharLength(value, i);
            if (byte == '\'') current += "''";
            else current.append(value, i, len);
            i += len;
        }
        ++chars;
    }
    close();
    // Happens only for an empty value, which still needs a token of its own.
    if (current.empty()) current = "''";
    pieces.push_back(std::move(current));
    return pieces;
}

} // namespace vcl::detail
