/*
 * Chooses the field type, size and display width of a result column in two stages.
 * SqliteColumnTyping or PgColumnTyping first makes a provisional TColumnTyping from the declared
 * type text or the type OID, without looking at data. SettleColumnTyping then combines it with the
 * counts and extremes of the sampled rows, steered by the SizeFromValues and WidenByValues flags
 * the first stage left. No state is shared between calls.
 */
#include "db/sql/columntypes.h"

#include <algorithm>
#include <climits>

#include "rtl/sysutils.h"

namespace vcl {

namespace {
bool Has(const std::string& upper, const char* word) { return upper.find(word) != std::string::npos; }

// The numbers in the first "(a[,b])" of a declared type; -1 where absent.
void DeclaredNumbers(const std::string& decl, Integer& first, Integer& second) {
    // "DECIMAL(10,2)" gives 10 and 2; "VARCHAR(MAX)" leaves both at -1, since MAX does not parse
    // as a number.
    first = second = -1;
    size_t open = decl.find('(');
    if (open == std::string::npos) return;
    size_t close = decl.find(')', open);
    std::string inner = decl.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    size_t comma = inner.find(',');
    Integer v;
    if (TryStrToInt(Trim(inner.substr(0, comma)), v)) first = v;
    if (comma != std::string::npos && TryStrToInt(Trim(inner.substr(comma + 1)), v)) second = v;
}

TColumnTyping Decimal(Integer precision, Integer scale) {
    TColumnTyping t;
    // (10,2) becomes ftBCD, while (20,2) and (10,6) fall back to ftFloat. A missing precision
    // arrives as -1 and also ends there.
    if (precision > 0 && precision <= 18 && scale >= 0 && scale <= 4) {
        t.DataType = ftBCD;
        t.Size = scale;
        t.Precision = precision;
    } else {
        t.DataType = ftFloat;
    }
    return t;
}

TColumnTyping Text(TFieldType type, Integer declared) {
    TColumnTyping t;
    t.DataType = type;
    t.Size = declared > 0 ? declared : 0;
    t.SizeFromValues = true;
    return t;
}

TColumnTyping Of(TFieldType type, Integer size = 0) {
    TColumnTyping t;
    t.DataType = type;
    t.Size = size;
    return t;
}
} // namespace

TColumnTyping SqliteColumnTyping(const std::string& declType) {
    std::string d = UpperCase(Trim(declType));
    if (d.empty()) return {};
    Integer a, b;
    DeclaredNumbers(d, a, b);
    if (Has(d, "BOOL")) return Of(ftBoolean);
    // The tests are substring matches, so POINT must be kept out: "FLOATING POINT" contains INT
    // but has to reach the FLOA rule below.
    if (Has(d, "INT") && !Has(d, "POINT")) {
        TColumnTyping t;
        if (Has(d, "BIGINT") || Has(d, "INT8") || Has(d, "LARGEINT") || Has(d, "UNSIGNED BIG")) {
            t.DataType = ftLargeint;
        } else if (Has(d, "SMALLINT") || Has(d, "TINYINT") || Has(d, "INT2")) {
            t.DataType = ftSmallint;
        } else {
            t.DataType = ftInteger;
        }
        t.WidenByValues = true;
        return t;
    }
    // The longer names go first, because DATETIME contains both DATE and TIME, and TIMESTAMP
    // contains TIME.
    if (Has(d, "DATETIME") || Has(d, "TIMESTAMP")) return Of(ftDateTime);
    if (Has(d, "DATE")) return Of(ftDate);
    if (Has(d, "TIME")) return Of(ftTime);
    if (Has(d, "MONEY") || Has(d, "CURRENCY")) return Of(ftCurrency);
    // DECIMAL(8) has no second number and gets scale 0.
    if (Has(d, "DECIMAL") || Has(d, "NUMERIC")) return Decimal(a, b < 0 ? 0 : b);
    if (Has(d, "REAL") || Has(d, "FLOA") || Has(d, "DOUB")) return Of(ftFloat);
    if (Has(d, "CLOB") || Has(d, "MEMO") || Has(d, "LONGTEXT")) return Of(ftMemo);
    if (Has(d, "GUID") || Has(d, "UUID")) return Of(ftGuid, kGuidSize);
    if (Has(d, "CHAR") || Has(d, "TEXT")) return Text(ftString, a);
    if (Has(d, "BLOB") || Has(d, "BINARY") || Has(d, "BYTEA") || Has(d, "IMAGE")) return Of(ftBlob);
    return {};
}

TColumnTyping PgColumnTyping(Cardinal oid, Integer typeMod) {
    // Lengths in a type modifier come after the 4-byte header size the server adds.
    Integer length = typeMod >= 4 ? typeMod - 4 : -1;
    switch (oid) {
    case 16: return Of(ftBoolean);
    case 17: return Of(ftBlob);
    case 18: return Of(ftFixedChar, 1);
    case 19: return Of(ftString, 64);
    case 20: return Of(ftLargeint);
    case 21: return Of(ftSmallint);
    case 23: return Of(ftInteger);
    case 26: return Of(ftLargeint);
    case 114:
    case 142:
    case 3802: return Of(ftMemo);
    case 700:
    case 701: return Of(ftFloat);
    case 790: return Of(ftCurrency);
    case 1042:
    case 1043: {
        TFieldType type = oid == 1042 ? ftFixedChar : ftString;
        // varchar(20) arrives with typeMod 24, so length is 20, Size 80 bytes and DisplayWidth 20.
        // Without a usable length the column is sized as open text.
        if (length <= 0) return Text(type, 0);
        TColumnTyping t = Text(type, 4 * length);
        t.DisplayWidth = length;
        return t;
    }
    case 1082: return Of(ftDate);
    case 1083:
    case 1266: return Of(ftTime);
    case 1114:
    case 1184: return Of(ftDateTime);
    // numeric(10,2) arrives as 655366; less 4 that is 655362, whose high 16 bits are 10 and low 16
    // bits 2.
    case 1700: return length < 0 ? Of(ftFloat) : Decimal((length >> 16) & 0xFFFF, length & 0xFFFF);
    case 2950: return Of(ftGuid, kGuidSize);
    default: return Text(ftString, 0);
    }
}

TColumnTyping SettleColumnTyping(TColumnTyping t, const TColumnSample& s) {
    if (t.WidenByValues) {
        if (s.Texts > 0 || s.Blobs > 0) {
            // Dropping the declared typing leaves ftUnknown, which sends the column on to the
            // choice by values below.
            t = {};
        } else if (s.Floats > 0) {
            return Of(ftFloat);
        } else if (s.Integers > 0) {
            auto fits = [&](Int64 lo, Int64 hi) { return s.MinInt >= lo && s.MaxInt <= hi; };
            // The two steps cascade: 70000 in a SMALLINT column stops at ftInteger, while
            // 3000000000 passes through ftInteger to ftLargeint.
            if (t.DataType == ftSmallint && !fits(INT16_MIN, INT16_MAX)) t.DataType = ftInteger;
            if (t.DataType == ftInteger && !fits(INT32_MIN, INT32_MAX)) t.DataType = ftLargeint;
            return t;
        } else {
            return t;
        }
    }
    if (t.DataType == ftUnknown) {
        if (s.Blobs > 0) return Of(ftBlob);
        if (s.Texts == 0 && s.Floats > 0) return Of(ftFloat);
        if (s.Texts == 0 && s.Integers > 0) return Of(ftLargeint);
        t = Text(ftString, 0);
    }
    if (t.SizeFromValues) {
        bool open = t.Size == 0;
        // An open column whose longest value has 12 bytes gets Size 255; a VARCHAR(10) holding a
        // 25-byte value grows to 25.
        Integer size = std::max(open ? kOpenTextSize : t.Size, s.LongestText);
        if (size > kMaxStringSize) return Of(ftMemo);
        t.Size = size;
        t.SizeFromValues = false;
        if (open) t.DisplayWidth = s.WidestText > 0 ? s.WidestText : kUnseenTextSize;
    }
    return t;
}

} // namespace vcl
