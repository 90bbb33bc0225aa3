#pragma once
// Field values inside records: big-endian, transformed so that comparing the bytes
// unsigned sorts the values, with all-zero bytes meaning blank (null).
//
//   TYPE            ENCODING
//   S, I, +, D, T   two's complement big-endian, top bit flipped
//   N, $, @         IEEE double big-endian; >= 0: top bit set, < 0: all bits inverted
//   L               0x80 false, 0x81 true
//   A               code-page bytes, NUL-padded
//   Y               raw bytes
//   #               byte 0: 0xC0 + decimals (0x40 + decimals when negative); then 32
//                   nibbles, high first, the last `decimals` the fraction; negative
//                   values store 15 - digit

#include <cstdint>
#include <string>

namespace vcl::paradox {

// Integers of 2 or 4 bytes. Get returns false for blank.
void PxPutInt(std::uint8_t* p, int length, std::int32_t value);
bool PxGetInt(const std::uint8_t* p, int length, std::int32_t& value);
void PxPutDouble(std::uint8_t* p, double value);
bool PxGetDouble(const std::uint8_t* p, double& value);
void PxPutLogical(std::uint8_t* p, bool value);
// False for blank; any byte other than 0x80 counts as true.
bool PxGetLogical(const std::uint8_t* p, bool& value);
bool PxIsBlank(const std::uint8_t* p, int length);

// BCD values as decimal text: "-12.50" (a '-' sign, digits, '.', exactly `decimals`
// fraction digits). Put rounds half away from zero to the field's decimals and returns
// false when the text is not a number or has too many integer digits.
bool PxPutBCD(std::uint8_t* p, int decimals, const std::string& text);
enum class TPxBCDState { Blank, Value, Invalid };
TPxBCDState PxGetBCD(const std::uint8_t* p, std::string& text);

// Dates: Paradox day numbers (0001-01-01 = 1) against whole days of TDateTime.
constexpr std::int32_t pxDateDelta = 693594;
constexpr std::int64_t pxMSecsPerDay = 86400000;
inline std::int32_t PxDayToDateTimeDays(std::int32_t day) { return day - pxDateDelta; }
inline std::int32_t PxDateTimeDaysToDay(std::int32_t days) { return days + pxDateDelta; }
// Timestamps: milliseconds since day 0 of the date scale, stored as a double.
double PxTimestampToDateTime(double msecs);
double PxDateTimeToTimestamp(double dateTime);

} // namespace vcl::paradox
