#pragma once
// Internal: the bytes of .mdx keys.
//
//   C  text in the table's code page, blank padded to the key length; compared bytewise
//   D  Julian day number as a little-endian double (a blank date is 0)
//   N  12-byte BCD:
//      0     1  0x34 + exponent, the value being 0.d1d2d3... x 10^exponent
//      1     1  (number of digits) << 2 | 0x01, plus 0x80 when negative
//      2-11  10 the digits, two per byte, high nibble first, no leading or trailing zeros

#include <cstdint>
#include <string>

namespace vcl::dbase {

inline constexpr std::int32_t kNumericKeyLength = 12;
inline constexpr std::int32_t kDateKeyLength = 8;

std::string NumericKey(double value);
double NumericKeyValue(const std::uint8_t* key);
std::string DateKey(std::int32_t days);  // TDateTime days; XBaseBlankDate for blank
std::int32_t DateKeyDays(const std::uint8_t* key);

// Compares two keys of `type` ('C', 'N', 'D') in ascending order, C keys over `length`
// bytes.
int CompareKeys(char type, const std::uint8_t* a, const std::uint8_t* b, std::int32_t length);

} // namespace vcl::dbase
