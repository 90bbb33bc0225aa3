#pragma once
// Number text of property editors: what the inspector shows and accepts. Internal to the
// design layer.

#include <string>
#include <string_view>

#include "rtl/typinfo.h"

namespace vcl::detail {

// Equal without regard to ASCII case.
bool SameText(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view s);
// Decimal, or hexadecimal after '$' (eight hex digits are a 32-bit pattern, so $FFFFFFFF is
// -1), with an optional sign and surrounding blanks.
bool TryTextToInt64(std::string_view text, Int64& value);
// Classic general format with `precision` significant digits, FormatSettings'
// DecimalSeparator and an exponent only when needed ("1E20", "1.5E-7").
std::string FloatToText(long double value, int precision);
// Reads what FloatToText writes; a '.' is accepted besides the DecimalSeparator.
bool TryTextToFloat(std::string_view text, long double& value);
// The significant digits the inspector shows for a float type.
int FloatPrecision(TFloatType type);
// Whether two type informations describe the same type: the same object, or, as seen from
// another module (type information is per module), the same kind and name (and signature
// or class).
bool SameTypeInfo(const TTypeInfo* a, const TTypeInfo* b);
// The range the property editors allow for an integer type, known by the built-in names;
// other integer types (TColor ...) are 32-bit signed.
void IntegerRange(const TTypeInfo* type, Int64& low, Int64& high);

} // namespace vcl::detail
