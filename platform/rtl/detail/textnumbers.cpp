#include "rtl/detail/textnumbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "rtl/formatsettings.h"

namespace vcl::detail {

namespace {
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
} // namespace

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

std::string_view TrimText(std::string_view s) {
    size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ') --last;
    return s.substr(first, last - first);
}

bool TryTextToInteger(std::string_view text, Integer& value) {
    text = TrimText(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (base == 16) {
        // Eight hex digits fill the 32 bits, sign included: $FFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFull) return false;
        auto bits = static_cast<Integer>(static_cast<std::uint32_t>(magnitude));
        value = negative ? static_cast<Integer>(0u - static_cast<std::uint32_t>(bits)) : bits;
        return true;
    }
    if (magnitude > (negative ? 2147483648ull : 2147483647ull)) return false;
    value = negative ? static_cast<Integer>(-static_cast<Int64>(magnitude)) : static_cast<Integer>(magnitude);
    return true;
}

String FloatToText(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    String text(buffer, error == std::errc() ? end : buffer);
    String result;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.') {
            result += FormatSettings().DecimalSeparator;
        } else if (c == 'e') {
            result += 'E';
            size_t digits = i + 1;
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

bool TryTextToFloat(std::string_view text, double& value) {
    text = TrimText(text);
    const char separator = FormatSettings().DecimalSeparator;
    String plain;
    for (char c : text) {
        if (c == separator) plain += '.';
        else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E') plain += c;
        else return false;  // '.' too, unless it is the separator
    }
    std::string_view digits(plain);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty() || digits[0] == '+') return false;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
}

} // namespace vcl::detail
