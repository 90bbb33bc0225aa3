/*
 * Converts and compares values whose type is known only at run time. FType decides which field
 * counts: FInt holds integers, booleans and the scaled raw value of a currency, FFloat holds
 * floats and dates, and FString and FArray hold the rest. The As functions test FType case by case
 * and end in ConvertError, which throws, when no case fits. Equality builds on them, comparing
 * mixed types through AsFloat.
 */
#include "rtl/variants.h"

#include <cmath>

#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace vcl {

Variant Variant::Array(std::vector<Variant> items) {
    Variant v;
    v.FType = varArray;
    // The list is const and shared, so copies of the pointer can refer to one list without
    // affecting each other.
    v.FArray = std::make_shared<const std::vector<Variant>>(std::move(items));
    return v;
}

const Variant& Variant::operator[](int i) const {
    // A variant that holds no array fails the first test and raises the same error as a bad index.
    if (!FArray || i < 0 || i >= ArrayCount()) throw EVariantError("Variant array index out of bounds");
    return (*FArray)[static_cast<size_t>(i)];
}

std::string Variant::TypeName(TVarType t) {
    switch (t) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varBoolean: return "Boolean";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varString: return "String";
    case varArray: return "Array";
    default: return "Unknown";
    }
}

void Variant::ConvertError(TVarType to) const {
    throw EVariantError("Could not convert variant of type (" + TypeName(FType) + ") into type (" + TypeName(to) + ")");
}

namespace {
// Booleans are left out although they also live in FInt, because they convert differently: True
// becomes -1.
bool IsIntegral(TVarType t) {
    return t == varSmallint || t == varInteger || t == varByte || t == varWord || t == varLongWord || t == varInt64;
}
} // namespace

std::string Variant::AsString() const {
    if (FType == varString) return FString;
    // Null gives empty text here, whereas the numeric, boolean and date conversions accept Empty
    // but raise for Null.
    if (FType == varEmpty || FType == varNull) return {};
    if (IsIntegral(FType)) return IntToStr(FInt);
    if (FType == varBoolean) return FInt ? "True" : "False";
    if (FType == varCurrency) return CurrToStr(Currency::FromRaw(FInt));
    if (FType == varDate) return DateTimeToStr(FFloat);
    if (FType == varDouble || FType == varSingle) return FloatToStr(FFloat);
    ConvertError(varString);
}

Int64 Variant::AsInt64() const {
    if (IsIntegral(FType) || FType == varBoolean) return FType == varBoolean ? (FInt ? -1 : 0) : FInt;
    if (FType == varEmpty) return 0;
    if (FType == varCurrency) return static_cast<Int64>(Round(Currency::FromRaw(FInt).ToExtended()));
    if (FType == varDouble || FType == varSingle || FType == varDate) return Round(FFloat);
    if (FType == varString) {
        Int64 n;
        // Whole numbers are parsed as integers first, which keeps large values exact; only other
        // text, such as "2.6", goes through a float and Round.
        if (TryStrToInt64(FString, n)) return n;
        long double f;
        if (TryStrToFloat(FString, f)) return Round(f);
    }
    ConvertError(varInt64);
}

Integer Variant::AsInteger() const {
    Int64 n = AsInt64();
    // The range is checked before narrowing, so 3000000000 raises instead of wrapping to a
    // negative number.
    if (n < INT32_MIN || n > INT32_MAX) ConvertError(varInteger);
    return static_cast<Integer>(n);
}

double Variant::AsFloat() const {
    if (IsIntegral(FType)) return static_cast<double>(FInt);
    if (FType == varDouble || FType == varSingle || FType == varDate) return FFloat;
    if (FType == varCurrency) return static_cast<double>(Currency::FromRaw(FInt).ToExtended());
    if (FType == varBoolean) return FInt ? -1.0 : 0.0;
    if (FType == varEmpty) return 0;
    if (FType == varString) {
        long double f;
        if (TryStrToFloat(FString, f)) return static_cast<double>(f);
    }
    ConvertError(varDouble);
}

bool Variant::AsBoolean() const {
    if (FType == varBoolean || IsIntegral(FType)) return FInt != 0;
    if (FType == varDouble || FType == varSingle || FType == varDate) return FFloat != 0;
    if (FType == varCurrency) return FInt != 0;
    if (FType == varEmpty) return false;
    if (FType == varString) {
        // The words are matched without regard to case, then numeric text counts as true unless it
        // is zero. Other text raises.
        if (SameText(FString, "True")) return true;
        if (SameText(FString, "False")) return false;
        long double f;
        if (TryStrToFloat(FString, f)) return f != 0;
    }
    ConvertError(varBoolean);
}

Currency Variant::AsCurrency() const {
    if (FType == varCurrency) return Currency::FromRaw(FInt);
    // Text is parsed straight into a Currency, and a stored currency is returned from its raw
    // value; neither passes through the double that AsFloat returns, which could lose digits.
    if (FType == varString) {
        Currency c;
        if (TryStrToCurr(FString, c)) return c;
        ConvertError(varCurrency);
    }
    return Currency::FromDouble(AsFloat());
}

// Numbers are taken as a count of days. Currency and Boolean have no case here and raise.
TDateTime Variant::AsDateTime() const {
    if (FType == varDate || FType == varDouble || FType == varSingle) return FFloat;
    if (IsIntegral(FType)) return static_cast<double>(FInt);
    if (FType == varEmpty) return 0;
    if (FType == varString) {
        TDateTime d;
        if (TryStrToDateTime(FString, d)) return d;
    }
    ConvertError(varDate);
}

bool operator==(const Variant& a, const Variant& b) {
    // Arrays are settled first, element by element and recursively; an array never equals a value
    // that is not one.
    if (a.FType == varArray || b.FType == varArray) {
        if (a.FType != b.FType || a.ArrayCount() != b.ArrayCount()) return false;
        for (int i = 0; i < a.ArrayCount(); ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }
    // Must come before the numeric comparisons, where Empty would count as 0 and Null would raise.
    // Empty equals Empty and Null equals Null, but they do not equal each other.
    if (a.IsNullOrEmpty() || b.IsNullOrEmpty()) return a.FType == b.FType;
    if (a.FType == varString || b.FType == varString) {
        if (a.FType == b.FType) return a.FString == b.FString;
        // Text against another type compares as numbers, so "1.0" equals the integer 1. Text that
        // is no number makes the two unequal instead of raising.
        try {
            return a.AsFloat() == b.AsFloat();
        } catch (const EVariantError&) {
            return false;
        }
    }
    // Compared as 64-bit integers, because a double cannot tell some neighbouring values above
    // 2^53 apart.
    if (IsIntegral(a.FType) && IsIntegral(b.FType)) return a.FInt == b.FInt;
    if (a.FType == varBoolean && b.FType == varBoolean) return a.FInt == b.FInt;
    // For a Boolean against an integer this uses -1 for True, so True equals -1 and not 1.
    return a.AsFloat() == b.AsFloat();
}

} // namespace vcl
