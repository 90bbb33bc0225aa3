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

[[noreturn]] void ValueError(std::string_view value, TFieldType type, const std::string& field) {
    DatabaseError(Format(sqlconsts::SInvalidColumnValue, {std::string(value), KindName(type), field}));
}

void PutTextCut(std::uint8_t* rec, const TFieldSlot& s, std::string_view text, bool trimBlanks) {
    if (trimBlanks)
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    size_t n = std::min(text.size(), static_cast<size_t>(s.DataSize - 1));
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(rec + s.Offset, text.data(), n);
    rec[s.Offset + static_cast<std::int32_t>(n)] = 0;
}

Int64 ReadInteger(const TSqlValues& v, int c, TSqlValueKind kind, TFieldType type, const std::string& field) {
    double d = 0;
    switch (kind) {
    case TSqlValueKind::Integer: return v.AsInt64(c);
    case TSqlValueKind::Float: d = v.AsDouble(c); break;
    default: {
        std::string_view text = v.AsText(c);
        Int64 i = 0;
        if (sqlvalues::ParseInt64(text, i)) return i;
        if (!sqlvalues::ParseDouble(text, d)) ValueError(text, type, field);
    }
    }
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) ValueError(sqlvalues::FormatDouble(d), type, field);
    return static_cast<Int64>(std::trunc(d));
}

Int64 InRange(Int64 value, Int64 lo, Int64 hi, const char* typeName, const std::string& field) {
    if (value < lo || value > hi) DatabaseError(Format(sqlconsts::SValueOutOfRange, {IntToStr(value), field, typeName}));
    return value;
}

TDateTime ReadDateTime(const TSqlValues& v, int c, TSqlValueKind kind, TFieldType type, const std::string& field) {
    if (kind == TSqlValueKind::Integer) return kUnixEpoch + static_cast<double>(v.AsInt64(c)) / SecsPerDay;
    if (kind == TSqlValueKind::Float) return v.AsDouble(c) - kJulianOffset;
    std::string_view text = v.AsText(c);
    TDateTime dt;
    if (type == ftTime && sqlvalues::ParseTime(text, dt)) return dt;
    if (sqlvalues::ParseDateTime(text, dt)) return dt;
    ValueError(text, type, field);
}
} // namespace

void ReadValue(const TSqlValues& v, int c, const TFieldSlot& s, std::uint8_t* rec, const std::string& field) {
    TSqlValueKind kind = v.Kind(c);
    record::SetNull(rec, s, kind == TSqlValueKind::Null);
    if (kind == TSqlValueKind::Null) return;
    TFieldType type = s.DataType;
    switch (type) {
    case ftSmallint:
        record::Put<std::int16_t>(rec, s, static_cast<std::int16_t>(
                                              InRange(ReadInteger(v, c, kind, type, field), INT16_MIN, INT16_MAX, "Smallint", field)));
        return;
    case ftWord:
        record::Put<std::uint16_t>(
            rec, s, static_cast<std::uint16_t>(InRange(ReadInteger(v, c, kind, type, field), 0, UINT16_MAX, "Word", field)));
        return;
    case ftInteger:
    case ftAutoInc:
        record::Put<std::int32_t>(rec, s, static_cast<std::int32_t>(
                                              InRange(ReadInteger(v, c, kind, type, field), INT32_MIN, INT32_MAX, "Integer", field)));
        return;
    case ftLargeint: record::Put<std::int64_t>(rec, s, ReadInteger(v, c, kind, type, field)); return;
    case ftBoolean: {
        bool b = false;
        if (kind == TSqlValueKind::Integer) b = v.AsInt64(c) != 0;
        else if (kind == TSqlValueKind::Float) b = v.AsDouble(c) != 0;
        else if (!sqlvalues::ParseBool(v.AsText(c), b)) ValueError(v.AsText(c), type, field);
        record::Put<std::uint8_t>(rec, s, b ? 1 : 0);
        return;
    }
    case ftBCD: {
        Int64 raw = 0;
        if (kind == TSqlValueKind::Integer) {
            Int64 i = v.AsInt64(c);
            if (__builtin_mul_overflow(i, Currency::Scale, &raw)) ValueError(IntToStr(i), type, field);
        } else if (kind == TSqlValueKind::Float) {
            double d = v.AsDouble(c) * Currency::Scale;
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) ValueError(v.AsText(c), type, field);
            raw = std::llround(d);
        } else if (!sqlvalues::ParseDecimal(v.AsText(c), raw)) {
            ValueError(v.AsText(c), type, field);
        }
        record::Put<std::int64_t>(rec, s, raw);
        return;
    }
    case ftFloat:
    case ftCurrency: {
        double d = 0;
        if (kind == TSqlValueKind::Integer) d = static_cast<double>(v.AsInt64(c));
        else if (kind == TSqlValueKind::Float) d = v.AsDouble(c);
        else if (!sqlvalues::ParseDouble(v.AsText(c), d) && !(type == ftCurrency && sqlvalues::ParseMoney(v.AsText(c), d)))
            ValueError(v.AsText(c), type, field);
        record::Put<double>(rec, s, d);
        return;
    }
    case ftDate:
        record::Put<std::int32_t>(rec, s, static_cast<std::int32_t>(std::floor(ReadDateTime(v, c, kind, type, field))));
        return;
    case ftTime: {
        TDateTime t = ReadDateTime(v, c, kind, type, field);
        record::Put<std::int32_t>(rec, s, static_cast<std::int32_t>(std::llround(std::fabs(t - std::trunc(t)) * MSecsPerDay)));
        return;
    }
    case ftDateTime: record::Put<double>(rec, s, ReadDateTime(v, c, kind, type, field)); return;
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
    case ftCurrency: v.Int = std::llround(record::Get<double>(rec, s) * Currency::Scale); break;
    case ftFloat:
    case ftDateTime: v.Float = record::Get<double>(rec, s); break;
    case ftDate: v.Float = record::Get<std::int32_t>(rec, s); break;
    case ftTime: v.Float = record::Get<std::int32_t>(rec, s) / static_cast<double>(MSecsPerDay); break;
    default:
        if (IsStringType(s.DataType)) v.Bytes = record::Text(rec, s);
        else v.Null = true;
        break;
    }
    return v;
}

bool SameValue(const std::uint8_t* a, const std::uint8_t* b, const TFieldSlot& s) {
    bool nullA = record::IsNull(a, s), nullB = record::IsNull(b, s);
    if (nullA || nullB) return nullA == nullB;
    if (IsStringType(s.DataType)) return std::strcmp(record::Text(a, s), record::Text(b, s)) == 0;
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
