#pragma once
// Strings, numbers and their conversions with the classic names and rules.
// Text is UTF-8; case rules change ASCII letters only and comparisons are byte order.
// Locale-aware functions read FormatSettings() unless given a TFormatSettings.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "rtl/exceptions.h"
#include "rtl/formatsettings.h"
#include "rtl/typinfo.h"
#include "rtl/types.h"

namespace vcl {

VCL_EXCEPTION(EMathError, Exception);
// Raised by Round and Trunc for NaN, infinities and values outside Int64.
VCL_EXCEPTION(EInvalidOp, EMathError);

// ---------------------------------------------------------------------------
// Strings. Positions are 1-based, as in the classic functions.

// ASCII a-z / A-Z only; other bytes (UTF-8 sequences included) are left alone.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// The locale-named variants follow the same ASCII rule.
inline std::string AnsiUpperCase(std::string_view s) { return UpperCase(s); }
inline std::string AnsiLowerCase(std::string_view s) { return LowerCase(s); }

// Remove leading and/or trailing characters <= ' ' (blanks and control characters).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// 1-based position of the first `substr` in `s`; 0 when absent or when `substr` is empty.
Integer Pos(std::string_view substr, std::string_view s);
// As Pos, starting the search at `offset` (1-based); 0 when offset is out of 1..Length(s).
Integer PosEx(std::string_view substr, std::string_view s, Integer offset = 1);
inline Integer AnsiPos(std::string_view substr, std::string_view s) { return Pos(substr, s); }

// Up to `count` characters from 1-based `index`. An index below 1 counts from 1 (the
// count is kept), an index past the end or a count <= 0 gives ''.
std::string Copy(std::string_view s, Integer index, Integer count);
// Removes up to `count` characters from 1-based `index`; nothing when index is out of 1..Length(s).
void Delete(std::string& s, Integer index, Integer count);
// Inserts `source` before 1-based `index`; below 1 inserts at the front, past the end appends.
void Insert(std::string_view source, std::string& s, Integer index);

// `s` in single quotes with inner quotes doubled: It's -> 'It''s'.
std::string QuotedStr(std::string_view s);
// `s` in `quote` characters with inner ones doubled.
std::string AnsiQuotedStr(std::string_view s, char quote);
// Reads the quoted string at `src`: returns its text with doubled quotes undone and moves
// `src` past the closing quote (to the end when unterminated). '' when `src` does not start
// with `quote`, leaving `src` as it is.
std::string AnsiExtractQuotedStr(std::string_view& src, char quote);
// The text of the quoted string that starts `s`, doubled quotes undone ("'It''s'" -> It's).
// `s` comes back unchanged when it does not start with `quote`, or when its quoted string
// is not closed and `s` does not end with `quote`.
std::string AnsiDequotedStr(std::string_view s, char quote);

VCL_ENUM(TReplaceFlag, rfReplaceAll, rfIgnoreCase)
using TReplaceFlags = TSet<TReplaceFlag>;

// Replaces the first occurrence of `oldPattern` (every one with rfReplaceAll), compared
// ASCII-case-insensitively with rfIgnoreCase. An empty pattern replaces nothing.
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags);

// Byte order: < 0, 0 or > 0 (the difference of the first differing bytes, else of the lengths).
Integer CompareStr(std::string_view a, std::string_view b);
// As CompareStr with ASCII letters compared as upper case.
Integer CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
inline Integer AnsiCompareStr(std::string_view a, std::string_view b) { return CompareStr(a, b); }
inline Integer AnsiCompareText(std::string_view a, std::string_view b) { return CompareText(a, b); }
inline bool AnsiSameText(std::string_view a, std::string_view b) { return SameText(a, b); }

// `count` copies of `ch`; '' for count <= 0.
std::string StringOfChar(char ch, Integer count);

// ---------------------------------------------------------------------------
// Integers.

std::string IntToStr(Integer value);
std::string IntToStr(Int64 value);
// Upper-case hexadecimal with at least `digits` digits. A negative Integer shows its 32 bits
// (-1 -> FFFFFFFF), a negative Int64 its 64 bits.
std::string IntToHex(Integer value, Integer digits);
std::string IntToHex(Int64 value, Integer digits);

// Accepted: leading blanks (spaces, tabs), an optional sign, then decimal digits or a
// hexadecimal number after '$' or '0x'. Nothing may follow, not even a blank. Decimal
// values must fit the type; hexadecimal ones may use all its bits ($FFFFFFFF is -1).
// StrToInt and StrToInt64 raise EConvertError "'s' is not a valid integer value".
Integer StrToInt(std::string_view s);
Int64 StrToInt64(std::string_view s);
Integer StrToIntDef(std::string_view s, Integer defaultValue);
Int64 StrToInt64Def(std::string_view s, Int64 defaultValue);
bool TryStrToInt(std::string_view s, Integer& value);
bool TryStrToInt64(std::string_view s, Int64& value);

// ---------------------------------------------------------------------------
// Floating point and Currency.

VCL_ENUM(TFloatFormat, ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency)

// Accepted: optional blanks, a sign, digits with DecimalSeparator (no thousand
// separators), an optional exponent "E[+|-]digits", optional blanks; also INF, -INF and
// NAN in any case. Otherwise EConvertError "'s' is not a valid floating point value".
Extended StrToFloat(std::string_view s);
Extended StrToFloat(std::string_view s, const TFormatSettings& fs);
Extended StrToFloatDef(std::string_view s, Extended defaultValue);
Extended StrToFloatDef(std::string_view s, Extended defaultValue, const TFormatSettings& fs);
bool TryStrToFloat(std::string_view s, Extended& value);
bool TryStrToFloat(std::string_view s, Extended& value, const TFormatSettings& fs);
bool TryStrToFloat(std::string_view s, double& value);
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs);

// FloatToStrF(value, ffGeneral, 15, 0).
std::string FloatToStr(Extended value);
std::string FloatToStr(Extended value, const TFormatSettings& fs);

// The classic float formats. The value is first rounded to `precision` significant digits
// (1..18) and, for ffFixed/ffNumber/ffCurrency, to `digits` decimals (0..18), halves away
// from zero. A value that rounds to zero prints without a minus sign.
//  ffGeneral:  shortest of fixed and scientific; scientific when the value has more integer
//              digits than `precision` or is below 0.0001. Trailing zeros go; the exponent
//              has at least `digits` (0..4) digits and a sign only when negative: "1E20".
//  ffExponent: "-d.ddddE+ddd": `precision` digits in all, exponent sign always, at least
//              `digits` (0..4) exponent digits.
//  ffFixed:    "-ddd.dd" with `digits` decimals.
//  ffNumber:   as ffFixed with ThousandSeparator between groups of three.
//  ffCurrency: as ffNumber placed by CurrencyFormat (positive) or NegCurrFormat (0..15)
//              around CurrencyString.
// The three fixed formats fall back to ffGeneral when the value has more integer digits
// than `precision`. NaN and infinities give "NAN", "INF" and "-INF".
std::string FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits);
std::string FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits,
                        const TFormatSettings& fs);

// Formats with a picture of up to three sections "positive;negative;zero":
//   0 digit or '0'   # digit or nothing   . decimal point   , thousand separators wanted
//   E+ E- e+ e- scientific (following 0s give the minimum exponent digits, up to 4;
//   E+ always writes the sign, E- only a minus)   'x' "x" literal text, other characters
//   literal too. Rounds halves away from zero. A negative value without its own section
//   gets a leading '-' (not when it rounds to zero); a value that rounds to zero uses the
//   zero section when there is one. An empty section stands for the first one; an empty
//   picture means FloatToStr. Pictures without scientific notation show values of 1E18 and
//   more as FloatToStr does.
std::string FormatFloat(std::string_view format, Extended value);
std::string FormatFloat(std::string_view format, Extended value, const TFormatSettings& fs);

// Currency: exact decimal text, no float rounding. CurrToStr uses ffGeneral (up to four
// decimals, trailing zeros removed); CurrToStrF the formats above with all significant digits.
std::string CurrToStr(Currency value);
std::string CurrToStr(Currency value, const TFormatSettings& fs);
std::string CurrToStrF(Currency value, TFloatFormat format, Integer digits);
std::string CurrToStrF(Currency value, TFloatFormat format, Integer digits, const TFormatSettings& fs);
// FormatFloat's pictures for Currency, exact to all of its digits.
std::string FormatCurr(std::string_view format, Currency value);
std::string FormatCurr(std::string_view format, Currency value, const TFormatSettings& fs);
// Parses as StrToFloat (no INF or NAN), exact to four decimals with halves to even.
// EConvertError "'s' is not a valid floating point value" also when out of range.
Currency StrToCurr(std::string_view s);
Currency StrToCurr(std::string_view s, const TFormatSettings& fs);
Currency StrToCurrDef(std::string_view s, Currency defaultValue);
Currency StrToCurrDef(std::string_view s, Currency defaultValue, const TFormatSettings& fs);
bool TryStrToCurr(std::string_view s, Currency& value);
bool TryStrToCurr(std::string_view s, Currency& value, const TFormatSettings& fs);
// Rounds to four decimals (halves to even); outside the Currency range or not finite:
// EConvertError "'v' is not a valid currency value" (v as FloatToStr shows it).
Currency FloatToCurr(Extended value);
bool TryFloatToCurr(Extended value, Currency& result);

// The nearest Int64, halves to even: Round(12.5) == 12, Round(13.5) == 14.
Int64 Round(Extended value);
// The integer part as Int64, towards zero.
Int64 Trunc(Extended value);
// The integer part, towards zero, as a float.
Extended Int(Extended value);
// value - Int(value), with the sign of value.
Extended Frac(Extended value);

// ---------------------------------------------------------------------------
// Format.

// One argument of Format. It refers to what it was made from (strings are not copied),
// so it lives only as long as the call it is passed to.
struct TVarRec {
    enum TVType { vtInteger, vtInt64, vtExtended, vtCurrency, vtString, vtPChar, vtChar, vtPointer, vtBoolean };

    TVarRec(int v) : VType(vtInteger), VInteger(v) {}
    TVarRec(unsigned v) : VType(vtInt64), VInt64(v) {}
    TVarRec(long v) : VType(vtInt64), VInt64(v) {}
    TVarRec(unsigned long v) : VType(vtInt64), VInt64(static_cast<Int64>(v)) {}
    TVarRec(long long v) : VType(vtInt64), VInt64(v) {}
    TVarRec(unsigned long long v) : VType(vtInt64), VInt64(static_cast<Int64>(v)) {}
    TVarRec(short v) : TVarRec(static_cast<int>(v)) {}
    TVarRec(unsigned short v) : TVarRec(static_cast<int>(v)) {}
    TVarRec(float v) : VType(vtExtended), VExtended(v) {}
    TVarRec(double v) : VType(vtExtended), VExtended(v) {}
    TVarRec(long double v) : VType(vtExtended), VExtended(v) {}
    TVarRec(Currency v) : VType(vtCurrency), VCurrency(v) {}
    TVarRec(const std::string& v) : VType(vtString), VString(v) {}
    TVarRec(std::string_view v) : VType(vtString), VString(v) {}
    TVarRec(const char* v) : VType(vtPChar), VPChar(v) {}
    TVarRec(char* v) : VType(vtPChar), VPChar(v) {}
    TVarRec(char v) : VType(vtChar), VChar(v) {}
    TVarRec(bool v) : VType(vtBoolean), VBoolean(v) {}
    TVarRec(std::nullptr_t) : VType(vtPointer), VPointer(nullptr) {}
    template <typename T>
    TVarRec(T* v) : VType(vtPointer), VPointer(v) {}

    TVType VType;
    union {
        Integer VInteger;
        Int64 VInt64;
        long double VExtended;
        Currency VCurrency;
        const char* VPChar;
        char VChar;
        bool VBoolean;
        const void* VPointer;
    };
    std::string_view VString;
};

// The classic Format. Specifiers: "%" [index ":"] ["-"] [width] ["." precision] type, and
// "%%" for a percent sign. Index, width and precision may be "*" to take an Integer
// argument. An index selects the argument and the following specifiers continue after it.
// Width pads with spaces (counted in code points), on the right with "-". Types, in
// either case:
//   d  Integer or Int64; precision = minimum digits
//   u  as d, negative values read as unsigned
//   x  upper-case hexadecimal; precision = minimum digits
//   p  pointer as hexadecimal, two digits per byte
//   s  string, const char* or char; precision = maximum code points
//   e  FloatToStrF ffExponent, precision (default 15) digits, 3 exponent digits
//   g  FloatToStrF ffGeneral, precision (default 15) digits, 3 exponent digits
//   f  ffFixed, precision (default 2) decimals
//   n  ffNumber, precision (default 2) decimals
//   m  ffCurrency, precision (default CurrencyDecimals) decimals
// Float types take floats and Currency (f, n and m format Currency exactly).
// Errors raise EConvertError: a missing argument "No argument for format '<format>'", a
// bad specifier or a mismatching argument "Format '<format>' invalid or incompatible with
// argument", <format> being the whole format string.
std::string Format(std::string_view format, std::initializer_list<TVarRec> args);
std::string Format(std::string_view format, std::initializer_list<TVarRec> args, const TFormatSettings& fs);

} // namespace vcl
