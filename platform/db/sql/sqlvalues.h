#pragma once
// Values as SQL engines write them: ISO dates and times, 't'/'f', decimals with a point,
// PostgreSQL's hexadecimal bytea. Independent of FormatSettings: engines do not follow the
// user's locale.

#include <string>
#include <string_view>

#include "rtl/types.h"

namespace vcl::sqlvalues {

// "YYYY-MM-DD", "HH:MM:SS" and "YYYY-MM-DD HH:MM:SS", with ".mmm" when there are milliseconds.
std::string FormatDate(TDateTime value);
std::string FormatTime(TDateTime value);
std::string FormatDateTime(TDateTime value);
// Shortest text that reads back as the same double ("2.5", "1e+300", "NaN", "Infinity").
std::string FormatDouble(double value);
// "-123.4500" from a raw Currency value.
std::string FormatDecimal(Int64 raw);

// "YYYY-MM-DD", optionally followed by ' ' or 'T' and a time (which is kept).
bool ParseDate(std::string_view text, TDateTime& value);
// "HH:MM[:SS[.fraction]]", optionally followed by a zone offset ("+02", "-05:30", "Z"),
// which is ignored: the value is the wall-clock time as written.
bool ParseTime(std::string_view text, TDateTime& value);
// A date with or without a time (ParseDate).
bool ParseDateTime(std::string_view text, TDateTime& value);
// t/true/y/yes/on/1 and f/false/n/no/off/0, any case.
bool ParseBool(std::string_view text, bool& value);
bool ParseInt64(std::string_view text, Int64& value);
// Also "NaN", "Infinity", "-Infinity" as PostgreSQL writes them.
bool ParseDouble(std::string_view text, double& value);
// A decimal with a point, kept to four places (halves to even); false beyond Currency.
bool ParseDecimal(std::string_view text, Int64& raw);
// PostgreSQL money as the server writes it with lc_monetary C ("$1,234.56", "-$3.00").
bool ParseMoney(std::string_view text, double& value);
// "\x4142..." to its bytes.
bool DecodeByteaHex(std::string_view text, std::string& bytes);

} // namespace vcl::sqlvalues
