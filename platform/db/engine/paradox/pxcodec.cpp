/*
 * Converts field values to and from the bytes kept in a record. Integers and doubles are written
 * high byte first with their sign bits changed, so comparing the bytes as unsigned orders them
 * like the values. All-zero bytes stand for a blank, which the readers report through their result
 * instead of a value. The functions hold no state, and the caller must supply buffers of the full
 * field size.
 */
#include "db/engine/paradox/pxcodec.h"

#include <cmath>
#include <cstring>

namespace vcl::paradox {

// Flipping the sign bit puts negatives first: as shorts, -1 becomes 7F FF, 0 becomes 80 00 and 1
// becomes 80 01. The smallest value becomes all zeros, which PxGetInt reports as blank. A length
// other than 2 is written as four bytes.
void PxPutInt(std::uint8_t* p, int length, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    if (length == 2) {
        std::uint16_t v = static_cast<std::uint16_t>(u) ^ 0x8000u;
        p[0] = static_cast<std::uint8_t>(v >> 8);
        p[1] = static_cast<std::uint8_t>(v);
    } else {
        u ^= 0x80000000u;
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
    }
}

bool PxGetInt(const std::uint8_t* p, int length, std::int32_t& value) {
    if (PxIsBlank(p, length)) return false;
    if (length == 2) {
        std::uint16_t v = static_cast<std::uint16_t>(((p[0] << 8) | p[1]) ^ 0x8000);
        value = static_cast<std::int16_t>(v);
    } else {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u = (u << 8) | p[i];
        value = static_cast<std::int32_t>(u ^ 0x80000000u);
    }
    return true;
}

void PxPutDouble(std::uint8_t* p, double value) {
    if (value == 0) value = 0; // no negative zero: it would sort below every positive value
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Negatives have all bits inverted so that larger magnitudes sort lower; other values only
    // gain the top bit. Thus 1.0 starts with BF F0 and -1.0 with 40 0F.
    if (std::signbit(value))
        bits = ~bits;
    else
        bits |= 0x8000000000000000ull;
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
}

bool PxGetDouble(const std::uint8_t* p, double& value) {
    if (PxIsBlank(p, 8)) return false;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[i];
    // A set top bit marks a value stored as non-negative, so the test picks which of the two
    // changes to undo.
    if (p[0] & 0x80)
        bits &= ~0x8000000000000000ull;
    else
        bits = ~bits;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

void PxPutLogical(std::uint8_t* p, bool value) { p[0] = value ? 0x81 : 0x80; }

bool PxGetLogical(const std::uint8_t* p, bool& value) {
    if (p[0] == 0) return false;
    // Any non-zero byte except 0x80 reads as true, not just the 0x81 that PxPutLogical writes.
    value = p[0] != 0x80;
    return true;
}

bool PxIsBlank(const std::uint8_t* p, int length) {
    for (int i = 0; i < length; ++i)
        if (p[i]) return false;
    return true;
}

// Writes 17 bytes: a lead byte with sign and scale, then 32 packed digits. With 2 decimals,
// "-12.345" becomes 1235 after rounding, so the lead is 42 and the last bytes are ED CA. It
// accepts "5." and ".5" but no spaces or exponents, and p stays untouched when it returns false.
bool PxPutBCD(std::uint8_t* p, int decimals, const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::string whole, fraction;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') whole += text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') fraction += text[i++];
    }
    if (i != text.size() || (whole.empty() && fraction.empty())) return false;
    // Digits of the value scaled by 10^decimals, rounded half away from zero.
    std::string digits = whole + fraction.substr(0, std::min<std::size_t>(fraction.size(), static_cast<std::size_t>(decimals)));
    // Missing decimals become zeros, so "1.5" with 3 decimals gives 1500.
    digits.append(static_cast<std::size_t>(decimals) - std::min<std::size_t>(fraction.size(), static_cast<std::size_t>(decimals)), '0');
    // The first dropped digit decides the rounding, and the carry runs through nines: "9.99" with
    // 1 decimal turns 99 into 100, read back as 10.0.
    if (fraction.size() > static_cast<std::size_t>(decimals) && fraction[static_cast<std::size_t>(decimals)] >= '5') {
        int k = static_cast<int>(digits.size()) - 1;
        while (k >= 0 && digits[static_cast<std::size_t>(k)] == '9') digits[static_cast<std::size_t>(k--)] = '0';
        if (k < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[static_cast<std::size_t>(k)];
    }
    std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    if (digits.size() > 32) return false;
    // A value that rounds to zero loses its sign, so zero has a single encoding for a given scale.
    if (digits.empty()) negative = false;
    digits.insert(digits.begin(), 32 - digits.size(), '0');
    p[0] = static_cast<std::uint8_t>((negative ? 0x40 : 0xC0) + decimals);
    for (int k = 0; k < 16; ++k) {
        int hi = digits[static_cast<std::size_t>(2 * k)] - '0';
        int lo = digits[static_cast<std::size_t>(2 * k + 1)] - '0';
        if (negative) {
            hi = 15 - hi;
            lo = 15 - lo;
        }
        p[1 + k] = static_cast<std::uint8_t>((hi << 4) | lo);
    }
    return true;
}

TPxBCDState PxGetBCD(const std::uint8_t* p, std::string& text) {
    if (p[0] == 0) return TPxBCDState::Blank;
    const bool negative = (p[0] & 0x80) == 0;
    const int decimals = p[0] & 0x3F;
    // Only 32 digits are stored, so a larger scale would make the substr lengths below wrap
    // around.
    if (decimals > 32) return TPxBCDState::Invalid;
    std::string digits;
    for (int k = 0; k < 16; ++k) {
        for (int nibble : {p[1 + k] >> 4, p[1 + k] & 15}) {
            // Negative digits are stored as 15 minus the digit; after undoing that, anything above
            // 9 is no decimal digit.
            int d = negative ? 15 - nibble : nibble;
            if (d > 9) return TPxBCDState::Invalid;
            digits += static_cast<char>('0' + d);
        }
    }
    std::string whole = digits.substr(0, static_cast<std::size_t>(32 - decimals));
    std::size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? "0" : whole.substr(first);
    std::string fraction = digits.substr(static_cast<std::size_t>(32 - decimals));
    bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    // Decimals are kept at full scale, so 1.5 stored with 3 decimals reads back as "1.500".
    text = (negative && !zero ? "-" : "") + whole + (decimals ? "." + fraction : "");
    return TPxBCDState::Value;
}

double PxTimestampToDateTime(double msecs) {
    // floor rather than truncation keeps the time of day non-negative for negative input as well.
    double days = std::floor(msecs / pxMSecsPerDay);
    double msOfDay = msecs - days * pxMSecsPerDay;
    double d = days - pxDateDelta;
    // TDateTime keeps the time of day as a positive fraction even before 1899-12-30.
    double frac = msOfDay / pxMSecsPerDay;
    // Six in the morning on day -1 is therefore -1.25, not -0.75.
    return d >= 0 ? d + frac : d - frac;
}

double PxDateTimeToTimestamp(double dateTime) {
    double days = std::trunc(dateTime);
    // The fraction's size is the time of day on either side of zero, so -1.25 splits into day -1
    // and a quarter of a day.
    double frac = std::fabs(dateTime - days);
    double ms = std::round(frac * pxMSecsPerDay);
    if (ms >= pxMSecsPerDay) {
        ms = 0;
        days += dateTime >= 0 ? 1 : -1;
    }
    return (days + pxDateDelta) * pxMSecsPerDay + ms;
}

} // namespace vcl::paradox
