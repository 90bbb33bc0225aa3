/*
 * Moves values between SQL results, record buffers and bind parameters. ReadValue sets the slot's
 * null flag, then has a TValueReader turn the engine's integer, float or text into the slot's
 * type; BindValue takes a slot's value back out for a statement, and RawValue skips the record
 * altogether. Decimals are scaled integers, dates are day numbers and times are milliseconds in
 * the record, so a change of unit on the reading side needs the same change in BindValue. A value
 * that does not fit is raised as an exception built by the caller's callbacks.
 */
#include "db/sql/sqlrecord.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "db/sql/sqlconsts.h"
#include "db/sql/sqlvalues.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace vcl::sqlrecord {

namespace {
// SQLite's conventions for dates held as numbers: Unix seconds and Julian days.
constexpr double kUnixEpoch = 25569.0;       // 1970-01-01 as TDateTime
// Julian day 2451545.0, noon on 2000-01-01, gives 36526.5: day 36526 and half a day.
constexpr double kJulianOffset = 2415018.5;  // Julian day number of 1899-12-30 00:00

const char* KindName(TFieldType t) {
    switch (t) {
    case ftBoolean: return "boolean";
    case ftDate: return "date";
    case ftTime: return "time";
    case ftDateTime: return "date and time";
    case ftBCD: return "decimal";
    case ftFloat:
    case ftCurrency: return "floating point";
    default: return "integer";
    }
}

void PutTextCut(std::uint8_t* rec, const TFieldSlot& s, std::string_view text, bool trimBlanks) {
    if (trimBlanks)
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // One byte of the slot is kept for the closing zero.
    size_t n = std::min(text.size(), static_cast<size_t>(s.DataSize - 1));
    // Steps back while the first byte left out continues a UTF-8 character. With a DataSize of 5,
    // "abc" plus a two-byte character has 5 bytes and n starts at 4; byte 4 is a continuation,
    // byte 3 is not, so "abc" remains.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(rec + s.Offset, text.data(), n);
    rec[s.Offset + static_cast<std::int32_t>(n)] = 0;
}

} // namespace

// The kind is read once, before any access that might convert the value. The reader keeps a
// reference to the result, so it serves only the row that is current when it is made.
TValueReader::TValueReader(const TSqlValues& values, int column, TFieldType type, TInvalid invalid,
                           TOutOfRange outOfRange)
    : FValues(values), FColumn(column), FKind(values.Kind(column)), FType(type), FInvalid(std::move(invalid)),
      FOutOfRange(std::move(outOfRange)) {}

Int64 TValueReader::AnyWhole() const {
    double d = 0;
    switch (FKind) {
    case TSqlValueKind::Integer: return FValues.AsInt64(FColumn);
    case TSqlValueKind::Float: d = FValues.AsDouble(FColumn); break;
    default: {
        std::string_view text = FValues.AsText(FColumn);
        Int64 i = 0;
        // Whole numbers are tried first so that large ones keep every digit: 9007199254740993
        // would lose its last digit as a double. Text such as "12.7" falls through to the double
        // and ends as 12.
        if (sqlvalues::ParseInt64(text, i)) return i;
        if (!sqlvalues::ParseDouble(text, d)) throw FInvalid(text, KindName(FType));
    }
    }
    // The limit lies just under 2^63, about 9.223e18; casting a double beyond the Int64 range is
    // undefined, and so is casting NaN or infinity.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) throw FInvalid(sqlvalues::FormatDouble(d), KindName(FType));
    return static_cast<Int64>(std::trunc(d));
}

Int64 TValueReader::Whole() const {
    Int64 value = AnyWhole();
    // The range is checked on the full 64 bits, before ReadValue narrows the result: 40000 is
    // refused for ftSmallint but fits ftWord.
    auto check = [&](Int64 lo, Int64 hi, const char* typeName) {
        if (value < lo || value > hi) throw FOutOfRange(value, typeName);
        return value;
    };
    switch (FType) {
    case ftSmallint: return check(INT16_MIN, INT16_MAX, "Smallint");
    case ftWord: return check(0, UINT16_MAX, "Word");
    case ftInteger:
    case ftAutoInc: return check(INT32_MIN, INT32_MAX, "Integer");
    default: return value;
    }
}

bool TValueReader::Boolean() const {
    bool b = false;
    if (FKind == TSqlValueKind::Integer) b = FValues.AsInt64(FColumn) != 0;
    else if (FKind == TSqlValueKind::Float) b = FValues.AsDouble(FColumn) != 0;
    else if (!sqlvalues::ParseBool(FValues.AsText(FColumn), b)) throw FInvalid(FValues.AsText(FColumn), KindName(FType));
    return b;
}

Int64 TValueReader::Decimal() const {
    Int64 raw = 0;
    if (FKind == TSqlValueKind::Integer) {
        Int64 i = FValues.AsInt64(FColumn);
        // A large integer can fit Int64 and still overflow once scaled, so the product is checked
        // and not wrapped.
        if (__builtin_mul_overflow(i, Currency::Scale, &raw)) throw FInvalid(IntToStr(i), KindName(FType));
    } else if (FKind == TSqlValueKind::Float) {
        double d = FValues.AsDouble(FColumn) * Currency::Scale;
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) throw FInvalid(FValues.AsText(FColumn), KindName(FType));
        // Rounds because a scaled double can land just beside the whole number: 2899.9999999999995
        // must become 2900, not 2899.
        raw = std::llround(d);
    } else if (!sqlvalues::ParseDecimal(FValues.AsText(FColumn), raw)) {
        throw FInvalid(FValues.AsText(FColumn), KindName(FType));
    }
    return raw;
}

double TValueReader::Float() const {
    if (FKind == TSqlValueKind::Integer) return static_cast<double>(FValues.AsInt64(FColumn));
    if (FKind == TSqlValueKind::Float) return FValues.AsDouble(FColumn);
    std::string_view text = FValues.AsText(FColumn);
    double d = 0;
    if (sqlvalues::ParseDouble(text, d)) return d;
    // Plain number text is tried first; only ftCurrency gets the second try as money text.
    if (FType == ftCurrency && sqlvalues::ParseMoney(text, d)) return d;
    throw FInvalid(text, KindName(FType));
}

TDateTime TValueReader::DateTime() const {
    // 86400 seconds are one day, giving 25569 + 1 = 25570, which is 1970-01-02.
    if (FKind == TSqlValueKind::Integer) return kUnixEpoch + static_cast<double>(FValues.AsInt64(FColumn)) / SecsPerDay;
    if (FKind == TSqlValueKind::Float) return FValues.AsDouble(FColumn) - kJulianOffset;
    std::string_view text = FValues.AsText(FColumn);
    TDateTime dt;
    // Text that is no bare time may still be a full date and time; Time() then drops the day part.
    if (FType == ftTime && sqlvalues::ParseTime(text, dt)) return dt;
    if (sqlvalues::ParseDateTime(text, dt)) return dt;
    throw FInvalid(text, KindName(FType));
}

std::int32_t TValueReader::Date() const { return static_cast<std::int32_t>(std::floor(DateTime())); }

std::int32_t TValueReader::Time() const {
    TDateTime t = DateTime();
    // Noon as 36526.5 leaves 0.5, which is 43200000 milliseconds.
    return static_cast<std::int32_t>(std::llround(std::fabs(t - std::trunc(t)) * MSecsPerDay));
}

void ReadValue(const TSqlValues& v, int c, const TFieldSlot& s, std::uint8_t* rec, const std::string& field) {
    TSqlValueKind kind = v.Kind(c);
    record::SetNull(rec, s, kind == TSqlValueKind::Null);
    // A null leaves the slot's old bytes in place, so the flag has to be checked before a slot is
    // read, as BindValue and SameValue do.
    if (kind == TSqlValueKind::Null) return;
    TFieldType type = s.DataType;
    TValueReader read(
        v, c, type,
        [&](std::string_view value, const char* what) {
            return EDatabaseError(Format(sqlconsts::SInvalidColumnValue, {std::string(value), what, field}));
        },
        [&](Int64 value, const char* typeName) {
            return EDatabaseError(Format(sqlconsts::SValueOutOfRange, {IntToStr(value), field, typeName}));
        });
    switch (type) {
    case ftSmallint: record::Put<std::int16_t>(rec, s, static_cast<std::int16_t>(read.Whole())); return;
    case ftWord: record::Put<std::uint16_t>(rec, s, static_cast<std::uint16_t>(read.Whole())); return;
    case ftInteger:
    case ftAutoInc: record::Put<std::int32_t>(rec, s, static_cast<std::int32_t>(read.Whole())); return;
    case ftLargeint: record::Put<std::int64_t>(rec, s, read.Whole()); return;
    case ftBoolean: record::Put<std::uint8_t>(rec, s, read.Boolean() ? 1 : 0); return;
    case ftBCD: record::Put<std::int64_t>(rec, s, read.Decimal()); return;
    case ftFloat:
    case ftCurrency: record::Put<double>(rec, s, read.Float()); return;
    case ftDate: record::Put<std::int32_t>(rec, s, read.Date()); return;
    case ftTime: record::Put<std::int32_t>(rec, s, read.Time()); return;
    case ftDateTime: record::Put<double>(rec, s, read.DateTime()); return;
    default:
        if (IsBlobType(type)) {
            record::Put<std::int64_t>(rec, s, 1);
        } else if (IsStringType(type)) {
            PutTextCut(rec, s, v.AsText(c), type == ftFixedChar);
        } else {
            DatabaseError(Format(sqlconsts::SInvalidColumnValue, {std::string(v.AsText(c)),
                                                                  TypeInfo<TFieldType>()->EnumName(type), field}));
        }
        return;
    }
}

TSqlBindValue BindValue(const std::uint8_t* rec, const TFieldSlot& s) {
    TSqlBindValue v;
    // The type is set before the early return, so a null still carries its field type.
    v.Type = s.DataType;
    v.Null = record::IsNull(rec, s);
    if (v.Null) return v;
    switch (s.DataType) {
    case ftSmallint: v.Int = record::Get<std::int16_t>(rec, s); break;
    case ftWord: v.Int = record::Get<std::uint16_t>(rec, s); break;
    case ftInteger:
    case ftAutoInc: v.Int = record::Get<std::int32_t>(rec, s); break;
    case ftLargeint:
    case ftBCD: v.Int = record::Get<std::int64_t>(rec, s); break;
    case ftBoolean: v.Int = record::Get<std::uint8_t>(rec, s) != 0; break;
    // The record holds currency as a double, but the driver expects it scaled like ftBCD: 12.345
    // becomes 123450.
    case ftCurrency: v.Int = std::llround(record::Get<double>(rec, s) * Currency::Scale); break;
    case ftFloat:
    case ftDateTime: v.Float = record::Get<double>(rec, s); break;
    case ftDate: v.Float = record::Get<std::int32_t>(rec, s); break;
    // Back to a fraction of a day, the form the drivers format: 43200000 gives 0.5.
    case ftTime: v.Float = record::Get<std::int32_t>(rec, s) / static_cast<double>(MSecsPerDay); break;
    default:
        // Other types, blobs among them, come out as Null; unless the caller fills in the bytes,
        // NULL is bound.
        if (IsStringType(s.DataType)) v.Bytes = record::Text(rec, s);
        else v.Null = true;
        break;
    }
    return v;
}

bool SameValue(const std::uint8_t* a, const std::uint8_t* b, const TFieldSlot& s) {
    bool nullA = record::IsNull(a, s), nullB = record::IsNull(b, s);
    // Two nulls are the same here, unlike in SQL. The slot bytes are not compared, as they may be
    // left over from an earlier value.
    if (nullA || nullB) return nullA == nullB;
    // Bytes after the closing zero are never cleared by PutTextCut, so comparing the whole slot
    // could report equal texts as different.
    if (IsStringType(s.DataType)) return std::strcmp(record::Text(a, s), record::Text(b, s)) == 0;
    // Compares bits, not numbers: 0.0 and -0.0 count as different.
    return std::memcmp(a + s.Offset, b + s.Offset, static_cast<size_t>(s.DataSize)) == 0;
}

TSqlBindValue RawValue(const TSqlValues& values, int column) {
    TSqlBindValue v;
    v.Null = false;
    switch (values.Kind(column)) {
    case TSqlValueKind::Null: v.Null = true; break;
    case TSqlValueKind::Integer:
        v.Type = ftLargeint;
        v.Int = values.AsInt64(column);
        break;
    case TSqlValueKind::Float:
        v.Type = ftFloat;
        v.Float = values.AsDouble(column);
        break;
    case TSqlValueKind::Text:
        v.Type = ftString;
        // The view is copied into the bind value, which therefore stays usable after the result
        // moves to another row.
        v.Bytes = values.AsText(column);
        break;
    case TSqlValueKind::Blob:
        v.Type = ftBlob;
        v.Bytes = values.AsBytes(column);
        break;
    }
    return v;
}

} // namespace vcl::sqlrecord
