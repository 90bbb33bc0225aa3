/*
 * Turns doubles and day numbers into the bytes an index tree stores, reads them back, and orders
 * two stored keys. Each function works on its arguments alone, so no state is shared and calls
 * need no order. Key pointers come without a size: a numeric key must have all 12 bytes and a date
 * key all 8. Numeric keys are compared in packed form, without going back through a double.
 */
#include "db/engine/dbase/mdxkey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "db/xbase/xbexpr.h"

namespace vcl::dbase {

namespace {

constexpr int kExponentBias = 0x34;
// Ten digit bytes hold twenty digits. The count field has five bits and can say 31, so readers cap
// it here to stay inside the key.
constexpr int kMaxDigits = 20;
constexpr double kJulianOfDay0 = 2415019.0;

struct Decimal {
    bool Negative = false;
    int Exponent = 0;
    int Count = 0;
    std::uint8_t Digits[kMaxDigits] = {};
};

Decimal Unpack(const std::uint8_t* key) {
    Decimal d;
    d.Exponent = static_cast<int>(key[0]) - kExponentBias;
    d.Negative = (key[1] & 0x80) != 0;
    d.Count = std::min((key[1] & 0x7C) >> 2, kMaxDigits);
    for (int i = 0; i < d.Count; ++i) {
        std::uint8_t b = key[2 + i / 2];
        d.Digits[i] = static_cast<std::uint8_t>((i % 2 == 0) ? (b >> 4) : (b & 0x0F));
    }
    while (d.Count > 0 && d.Digits[d.Count - 1] == 0) --d.Count;  // trailing zeros do not count
    return d;
}

double ReadDouble(const std::uint8_t* p) {
    std::uint64_t bits = 0;
    // Building the value from byte 7 down gives the same result whatever the host's byte order.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

} // namespace

std::string NumericKey(double value) {
    std::string key(kNumericKeyLength, '\0');
    auto* k = reinterpret_cast<std::uint8_t*>(key.data());
    // Zero has no leading digit to normalise, so its key has no digits; NaN and the infinities
    // share that key.
    if (!std::isfinite(value) || value == 0) {
        k[0] = kExponentBias;
        k[1] = 0x01;
        return key;
    }
    // Whole numbers below 10^15 are their own fifteen significant digits.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        // The bound keeps the cast in range and n at 15 or less, within the 16 characters.
        auto whole = static_cast<std::uint64_t>(std::fabs(value));
        char digits[16];
        int n = 0;
        for (std::uint64_t v = whole; v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
        std::reverse(digits, digits + n);
        int kept = n;
        while (kept > 0 && digits[kept - 1] == '0') --kept;
        // For 1200, n is 4 and kept is 2: byte 0 becomes 0x38, byte 1 0x09 and the first digit
        // byte 0x12. The exponent still counts the dropped zeros, so the value survives.
        k[0] = static_cast<std::uint8_t>(kExponentBias + n);
        k[1] = static_cast<std::uint8_t>((kept << 2) | 0x01 | (value < 0 ? 0x80 : 0));
        for (int i = 0; i < kept; ++i) {
            auto d = static_cast<std::uint8_t>(digits[i] - '0');
            k[2 + i / 2] |= (i % 2 == 0) ? static_cast<std::uint8_t>(d << 4) : d;
        }
        return key;
    }
    // Fifteen significant digits: what a double holds exactly enough for xBase numbers.
    char text[64];
    std::snprintf(text, sizeof text, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    // The text has one digit before the point and the key has none, so the exponent grows by one:
    // 0.05 prints with e-02, giving -1 and a first byte of 0x33.
    int exponent = std::atoi(p + 1) + 1;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (exponent + kExponentBias < 0 || exponent + kExponentBias > 255) {
        k[0] = kExponentBias;
        k[1] = 0x01;
        return key;
    }
    k[0] = static_cast<std::uint8_t>(kExponentBias + exponent);
    k[1] = static_cast<std::uint8_t>((digits.size() << 2) | 0x01 | (value < 0 ? 0x80 : 0));
    for (size_t i = 0; i < digits.size(); ++i) {
        auto d = static_cast<std::uint8_t>(digits[i] - '0');
        k[2 + i / 2] |= (i % 2 == 0) ? static_cast<std::uint8_t>(d << 4) : d;
    }
    return key;
}

double NumericKeyValue(const std::uint8_t* key) {
    Decimal d = Unpack(key);
    double v = 0;
    for (int i = 0; i < d.Count; ++i) v = v * 10 + d.Digits[i];
    // The digits were gathered as a whole number, so Count places come off the exponent: 1200
    // returns as 12 x 10^(4 - 2).
    v *= std::pow(10.0, d.Exponent - d.Count);
    return d.Negative ? -v : v;
}

std::string DateKey(std::int32_t days) {
    double jd = days == XBaseBlankDate ? 0.0 : static_cast<double>(days) + kJulianOfDay0;
    std::uint64_t bits;
    std::memcpy(&bits, &jd, 8);
    std::string key(kDateKeyLength, '\0');
    for (int i = 0; i < 8; ++i) key[static_cast<size_t>(i)] = static_cast<char>(bits >> (8 * i));
    return key;
}

std::int32_t DateKeyDays(const std::uint8_t* key) {
    double jd = ReadDouble(key);
    // The negated test also turns NaN into a blank date, and the upper bound keeps the cast within
    // 32 bits.
    if (!(jd >= 1) || jd > 1e8) return XBaseBlankDate;
    return static_cast<std::int32_t>(jd - kJulianOfDay0);
}

int CompareKeys(char type, const std::uint8_t* a, const std::uint8_t* b, std::int32_t length) {
    switch (type) {
    case 'N': {
        // Straight from the packed digits: sign, exponent, then digit by digit.
        auto digitAt = [](const std::uint8_t* key, int i) {
            std::uint8_t byte = key[2 + i / 2];
            return (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
        };
        auto significant = [&](const std::uint8_t* key) {
            int n = std::min((key[1] & 0x7C) >> 2, kMaxDigits);
            while (n > 0 && digitAt(key, n - 1) == 0) --n;
            return n;
        };
        const int na = significant(a), nb = significant(b);
        const bool negA = (a[1] & 0x80) != 0, negB = (b[1] & 0x80) != 0;
        // Zero is ranked by sign alone, because its exponent byte of 0x34 would otherwise place it
        // above 0.05, whose byte is 0x33.
        if (na == 0 || nb == 0) {
            int sx = na == 0 ? 0 : (negA ? -1 : 1);
            int sy = nb == 0 ? 0 : (negB ? -1 : 1);
            return sx < sy ? -1 : sx > sy ? 1 : 0;
        }
        if (negA != negB) return negA ? -1 : 1;
        int m = 0;
        if (a[0] != b[0]) {
            m = a[0] < b[0] ? -1 : 1;
        } else {
            for (int i = 0, n = std::max(na, nb); i < n && m == 0; ++i) {
                // The shorter key continues with zeros, so 0.12 against 0.125 is decided at the
                // third digit, 0 below 5.
                int x = i < na ? digitAt(a, i) : 0;
                int y = i < nb ? digitAt(b, i) : 0;
                if (x != y) m = x < y ? -1 : 1;
            }
        }
        return negA ? -m : m;
    }
    case 'D': {
        double x = ReadDouble(a), y = ReadDouble(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    default: {
        // Only this case uses length; both buffers must hold that many bytes.
        int c = std::memcmp(a, b, static_cast<size_t>(length));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    }
}

} // namespace vcl::dbase
