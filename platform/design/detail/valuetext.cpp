/*
 * Turns property values into text and back, and compares types and names for the property editors.
 * The functions keep no state of their own, but both float conversions read FormatSettings at each
 * call, so text written under one DecimalSeparator may be refused under another. The Try functions
 * report unfit text by returning false and leave raising an error to the caller.
 */
#include "design/detail/valuetext.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "rtl/formatsettings.h"

namespace vcl::detail {

namespace {
// Changes only ASCII a to z, whatever the locale; bytes of multi-byte UTF-8 characters pass
// unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Strips control characters as well as spaces. The unsigned casts matter: where char is signed,
// bytes from 0x80 up would be negative and be stripped too.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}
} // namespace

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = Upper(c);
    return r;
}

bool TryTextToInt64(std::string_view text, Int64& value) {
    text = Trim(text);
    bool negative = false;
    // The sign comes before the '$': "-$10" gives -16, while "$-10" is refused.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    bool hex = !text.empty() && text[0] == '$';
    if (hex) text.remove_prefix(1);
    if (text.empty()) return false;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (hex && Upper(c) >= 'A' && Upper(c) <= 'F') digit = static_cast<unsigned>(Upper(c) - 'A' + 10);
        else return false;
        std::uint64_t base = hex ? 16 : 10;
        // Tests before multiplying, as the product could wrap. In decimal, 1844674407370955161 may
        // still take the digit 5, giving UINT64_MAX, but not 6.
        if (magnitude > (UINT64_MAX - digit) / base) return false;
        magnitude = magnitude * base + digit;
    }
    // The number of digits decides, leading zeros included: $0FFFFFFFF has nine and gives
    // 4294967295.
    if (hex && text.size() <= 8) {
        // Eight hex digits are a 32-bit pattern, sign included: $FFFFFFFF is -1.
        auto bits = static_cast<Int64>(static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude)));
        value = negative ? -bits : bits;
        return true;
    }
    if (magnitude > (negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1)) return false;
    // Negating while unsigned lets -9223372036854775808 through without signed overflow.
    value = negative ? static_cast<Int64>(0 - magnitude) : static_cast<Int64>(magnitude);
    return true;
}

std::string FloatToText(long double value, int precision) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buffer[96];
    // %Lg drops trailing zeros and turns to an exponent by size: with precision 7, 12345678 prints
    // as 1.234568e+07 and ends as 1.234568E7.
    std::snprintf(buffer, sizeof buffer, "%.*Lg", precision, value);
    std::string text = buffer;
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.') {
            result += FormatSettings().DecimalSeparator;
        } else if (c == 'e') {
            // "1e+20" becomes "1E20", "1.5e-07" "1.5E-7".
            result += 'E';
            std::size_t digits = i + 1;
            if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
                if (text[digits] == '-') result += '-';
                ++digits;
            }
            while (digits + 1 < text.size() && text[digits] == '0') ++digits;
            result += text.substr(digits);
            break;
        } else {
            result += c;
        }
    }
    return result;
}

bool TryTextToFloat(std::string_view text, long double& value) {
    text = Trim(text);
    const char separator = FormatSettings().DecimalSeparator;
    std::string plain;
    for (char c : text) {
        if (c == separator || c == '.') plain += '.';
        else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E') plain += c;
        else return false;
    }
    if (plain.empty()) return false;
    char* end = nullptr;
    value = std::strtold(plain.c_str(), &end);
    // Text read only in part, such as "1.5.2", fails the end test; "1e5000" overflows to infinity
    // and fails the second.
    return end == plain.c_str() + plain.size() && std::isfinite(value);
}

int FloatPrecision(TFloatType type) {
    switch (type) {
    case TFloatType::ftSingle:
        return 7;
    case TFloatType::ftDouble:
        return 15;
    case TFloatType::ftCurr:
        return 19;
    case TFloatType::ftExtended:
    case TFloatType::ftComp:
        break;
    }
    return 18;
}

bool SameTypeInfo(const TTypeInfo* a, const TTypeInfo* b) {
    if (a == b) return true;
    if (!a || !b || a->Kind != b->Kind || a->Name != b->Name) return false;
    switch (a->Kind) {
    case TTypeKind::tkMethod:
        // Two distinct method types without signatures count as different.
        return a->MethodSignature && b->MethodSignature && *a->MethodSignature == *b->MethodSignature;
    case TTypeKind::tkClass:
        return a->ClassType == b->ClassType;
    default:
        return true;
    }
}

// Names are matched exactly, case included, before the kind is looked at. Both bounds are set on
// every path; type must not be null.
void IntegerRange(const TTypeInfo* type, Int64& low, Int64& high) {
    const std::string& n = type->Name;
    if (n == "Byte") low = 0, high = UINT8_MAX;
    else if (n == "Word") low = 0, high = UINT16_MAX;
    else if (n == "Smallint") low = INT16_MIN, high = INT16_MAX;
    else if (n == "Cardinal") low = 0, high = UINT32_MAX;
    else if (type->Kind == TTypeKind::tkInt64) low = INT64_MIN, high = INT64_MAX;
    else low = INT32_MIN, high = INT32_MAX;
}

} // namespace vcl::detail
