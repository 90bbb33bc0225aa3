// The batch move's fields: the types a copied table gets, and the values a table field
// cannot take.
//
// Types of a copied table, by the source field's type:
//
//   SOURCE                                   PARADOX              DBASE
//   ftString, ftFixedChar, ftWideString,     A (Size, up to 255)  C (Size, up to 254)
//   ftGuid                                   wider: M             wider: M
//   ftSmallint                               S                    N 6
//   ftInteger, ftAutoInc                     I                    N 11
//   ftWord                                   I                    N 5
//   ftLargeint                               N                    N 20
//   ftFloat                                  N                    N 20.4
//   ftCurrency                               $                    N 20.2
//   ftBCD                                    # (its decimals)     N (precision + 2, decimals)
//   ftBoolean                                L                    L
//   ftDate                                   D                    D
//   ftTime, ftDateTime                       T, @                 C 30 (the field's text)
//   ftBytes                                  Y (up to 255)        binary M
//   ftVarBytes                               B                    binary M
//   ftMemo, ftFmtMemo                        M, F                 M
//   ftBlob, ftTypedBinary, ftGraphic, OLE    B, B, G, O           binary M
//
// Autoincrement values are copied as plain integers: the copy holds the source's numbers.

#include "db/tables/detail/movefields.h"

#include <cmath>
#include <cstdint>

#include "db/core/dataset.h"
#include "db/tables/tableconsts.h"
#include "db/tables/tablefiles.h"
#include "rtl/sysutils.h"

namespace vcl::dbi {

namespace {

constexpr Integer kParadoxMaxAlpha = 255;
constexpr Integer kDBaseMaxChar = 254;
constexpr Integer kMaxBytes = 255;
constexpr Integer kDBaseMaxNumeric = 20;
constexpr Integer kDateTimeTextWidth = 30;
// Text of a value shown in a message, in characters.
constexpr std::size_t kShownText = 40;
// -2^63: doubles from here up to (not including) 2^63 convert to a 64-bit integer.
constexpr double kInt64Low = -9223372036854775808.0;
// The largest amount a BCD field (a scaled 64-bit integer) holds.
constexpr double kMaxBCD = 922337203685477.0;

std::size_t CharCount(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string Shown(const std::string& s) {
    if (CharCount(s) <= kShownText) return "'" + s + "'";
    std::size_t bytes = 0, chars = 0;
    while (bytes < s.size() && chars < kShownText) {
        ++bytes;
        while (bytes < s.size() && (static_cast<unsigned char>(s[bytes]) & 0xC0) == 0x80) ++bytes;
        ++chars;
    }
    return "'" + s.substr(0, bytes) + "...'";
}

std::string Number(double v) { return FloatToStr(v); }

void Range(TFieldType type, Int64& lo, Int64& hi) {
    switch (type) {
    case ftSmallint: lo = INT16_MIN; hi = INT16_MAX; break;
    case ftWord: lo = 0; hi = UINT16_MAX; break;
    case ftLargeint: lo = INT64_MIN; hi = INT64_MAX; break;
    default: lo = INT32_MIN; hi = INT32_MAX; break;
    }
}

// The whole number the current value of `source` is, for an integer field; false with the
// reason when it is none. Values that are no number at all are left to the field (true, 0
// and an empty reason for booleans and dates).
bool WholeValue(const TField& source, Int64& value, std::string& why) {
    TFieldType type = source.DataType();
    double d = 0;
    if (IsIntegerType(type)) {
        value = source.AsLargeInt();
        return true;
    }
    if (IsStringType(type)) {
        std::string text = Trim(source.AsString());
        if (TryStrToInt64(text, value)) return true;
        if (!TryStrToFloat(text, d)) {
            why = Shown(source.AsString()) + " (not a number)";
            return false;
        }
    } else if (IsNumericType(type)) {
        d = source.AsFloat();
    } else {
        value = 0;
        return true;
    }
    if (!std::isfinite(d) || d != std::trunc(d)) {
        why = Number(d) + " (the field holds whole numbers)";
        return false;
    }
    if (d < kInt64Low || d >= -kInt64Low) {
        why = Number(d) + " (beyond the range of any whole-number field)";
        return false;
    }
    value = static_cast<Int64>(d);
    return true;
}

} // namespace

void DefineCopiedField(TFieldDefs& defs, const std::string& name, const TField& source, const std::string& driver) {
    const bool paradox = driver == szPARADOX;
    TFieldType type = source.DataType();
    Integer size = 0, precision = 0;
    if (const auto* bcd = dynamic_cast<const TBCDField*>(&source)) precision = bcd->Precision();
    if (precision == 0 && source.DataSet()) {
        int index = source.DataSet()->FieldDefs().IndexOf(source.FieldName());
        if (index >= 0) precision = source.DataSet()->FieldDefs().Items(index)->Precision();
    }
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
        size = std::max<Integer>(1, source.Size());
        if (size > (paradox ? kParadoxMaxAlpha : kDBaseMaxChar)) {
            type = ftMemo;
            size = 0;
        } else {
            type = ftString;
        }
        break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
        if (paradox && type == ftWord) type = ftInteger;
        break;
    case ftAutoInc: type = ftInteger; break;
    case ftLargeint:
        if (paradox) type = ftFloat;
        break;
    case ftFloat:
    case ftCurrency:
    case ftBoolean:
    case ftDate: precision = 0; break;
    case ftBCD:
        size = source.Size();
        if (!paradox) {
            precision = precision > 0 ? std::min(kDBaseMaxNumeric, precision + 2) : 0;
            if (precision > 0) size = std::min(size, precision - 2);
        }
        break;
    case ftTime:
    case ftDateTime:
        if (!paradox) {
            type = ftString;
            size = kDateTimeTextWidth;
        }
        break;
    case ftBytes:
        size = std::max<Integer>(1, source.Size());
        if (!paradox || size > kMaxBytes) {
            type = ftBlob;
            size = 0;
        }
        break;
    case ftVarBytes: type = ftBlob; break;
    case ftMemo:
    case ftFmtMemo:
        if (!paradox) type = ftMemo;
        break;
    case ftBlob:
    case ftTypedBinary:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
        if (!paradox) type = ftBlob;
        else if (type == ftTypedBinary) type = ftBlob;
        else if (type == ftDBaseOle) type = ftParadoxOle;
        break;
    default:
        DatabaseError(Format(tableconsts::SCopyTypeNotHeld,
                             {source.FieldName(), TypeInfo<TFieldType>()->EnumName(type), driver}));
    }
    TFieldDef* def = defs.Add(name, type, size, false);
    def->SetPrecision(type == ftBCD ? precision : 0);
}

std::string Misfit(const TField& source, const TField& dest) {
    TFieldType type = dest.DataType();
    if (source.IsNull()) return dest.Required() ? "a blank value (the field is required)" : "";
    if (IsStringType(type)) {
        std::string text = source.AsString();
        std::size_t chars = CharCount(text);
        if (chars > static_cast<std::size_t>(dest.Size()))
            return Shown(text) + " (" + std::to_string(chars) + " characters; the field holds " +
                   std::to_string(dest.Size()) + ")";
        return "";
    }
    if (type == ftBytes || type == ftVarBytes) {
        std::size_t bytes = source.AsString().size();
        if (bytes > static_cast<std::size_t>(dest.Size()))
            return std::to_string(bytes) + " bytes (the field holds " + std::to_string(dest.Size()) + ")";
        return "";
    }
    if (IsIntegerType(type)) {
        Int64 value = 0;
        std::string why;
        if (!WholeValue(source, value, why)) return why;
        Int64 lo, hi;
        Range(type, lo, hi);
        if (IsNumericType(source.DataType()) || IsStringType(source.DataType()))
            if (value < lo || value > hi)
                return IntToStr(value) + " (the field holds " + IntToStr(lo) + " to " + IntToStr(hi) + ")";
        return "";
    }
    if (IsNumericType(type)) {
        double d = 0;
        if (IsStringType(source.DataType())) {
            if (!TryStrToFloat(Trim(source.AsString()), d)) return Shown(source.AsString()) + " (not a number)";
        } else if (IsNumericType(source.DataType())) {
            d = source.AsFloat();
        } else {
            return "";
        }
        if (!std::isfinite(d)) return Number(d) + " (not a number)";
        if (type == ftBCD && std::fabs(d) > kMaxBCD)
            return Number(d) + " (the field holds amounts up to " + Number(kMaxBCD) + ")";
    }
    return "";
}

void CopyFieldValue(const TField& source, TField& dest) {
    if (source.IsNull()) {
        dest.Clear();
        return;
    }
    TFieldType type = dest.DataType();
    if (IsStringType(type) || IsBlobType(type) || type == ftBytes || type == ftVarBytes) {
        dest.SetAsString(source.AsString());
        return;
    }
    // Whole numbers held by a float or text field go in as integers, not through a rounding
    // or a text conversion.
    Int64 value = 0;
    std::string why;
    if (IsIntegerType(type) && (IsNumericType(source.DataType()) || IsStringType(source.DataType())) &&
        WholeValue(source, value, why)) {
        dest.SetAsLargeInt(value);
        return;
    }
    // Numbers keep their value: a currency variant would wrap amounts beyond its range.
    if (IsNumericType(type) && !IsIntegerType(type) && IsNumericType(source.DataType())) {
        if (source.DataType() == ftBCD) dest.SetAsCurrency(source.AsCurrency());
        else dest.SetAsFloat(source.AsFloat());
        return;
    }
    dest.SetAsVariant(source.AsVariant());
}

} // namespace vcl::dbi
