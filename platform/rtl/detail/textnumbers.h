#pragma once
// Number text as INI files and the settings store read and write it, shared by both units.

#include <string_view>

#include "rtl/types.h"

namespace vcl::detail {

// Decimal, or hexadecimal after '$' or "0x" (eight hex digits fill the 32 bits, so
// $FFFFFFFF is -1), with an optional sign and surrounding blanks; false when the text is
// anything else or out of range.
bool TryTextToInteger(std::string_view text, Integer& value);
// As FloatToStr: 15 significant digits, FormatSettings' DecimalSeparator, an exponent
// only when needed ("1E20", "1.5E-7"), "INF", "-INF" and "NAN".
String FloatToText(double value);
// Reads what FloatToText writes (digits, the DecimalSeparator, an exponent, a sign);
// false for anything else.
bool TryTextToFloat(std::string_view text, double& value);
// Removes blanks and control characters at both ends.
std::string_view TrimText(std::string_view s);
// Equal without regard to ASCII case.
bool SameTextAscii(std::string_view a, std::string_view b);

} // namespace vcl::detail
