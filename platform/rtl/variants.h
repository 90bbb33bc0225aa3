#pragma once
// Variant: a value of one of the classic variant types, used where a value's type is
// only known at run time (field values, Locate keys, automation).

#include <memory>
#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/types.h"

namespace vcl {

using TVarType = Word;
constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;
constexpr TVarType varArray = 0x2000;

class Variant {
public:
    Variant() = default;  // Unassigned
    Variant(int v) : FType(varInteger), FInt(v) {}
    Variant(std::int16_t v) : FType(varSmallint), FInt(v) {}
    Variant(Word v) : FType(varWord), FInt(v) {}
    Variant(Cardinal v) : FType(varLongWord), FInt(v) {}
    Variant(Int64 v) : FType(varInt64), FInt(v) {}
    Variant(double v) : FType(varDouble), FFloat(v) {}
    Variant(long double v) : FType(varDouble), FFloat(static_cast<double>(v)) {}
    Variant(bool v) : FType(varBoolean), FInt(v ? 1 : 0) {}
    Variant(Currency v) : FType(varCurrency), FInt(v.Raw) {}
    Variant(const char* v) : FType(varString), FString(v) {}
    Variant(std::string v) : FType(varString), FString(std::move(v)) {}
    static Variant Null() { Variant v; v.FType = varNull; return v; }
    static Variant FromDateTime(TDateTime d) { Variant v; v.FType = varDate; v.FFloat = d; return v; }
    static Variant Array(std::vector<Variant> items);

    TVarType VarType() const { return FType; }
    bool IsNull() const { return FType == varNull; }
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsArray() const { return FType == varArray; }
    // Null or unassigned.
    bool IsNullOrEmpty() const { return FType == varNull || FType == varEmpty; }

    // Conversions raise EVariantError "Could not convert variant of type (String) into type
    // (Double)" when the value does not convert; strings convert with the current formats.
    std::string AsString() const;
    Integer AsInteger() const;
    Int64 AsInt64() const;
    double AsFloat() const;
    bool AsBoolean() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;

    int ArrayCount() const { return FArray ? static_cast<int>(FArray->size()) : 0; }
    const Variant& operator[](int i) const;

    // Same type family and value; strings compare exactly.
    friend bool operator==(const Variant& a, const Variant& b);

    static std::string TypeName(TVarType t);

private:
    [[noreturn]] void ConvertError(TVarType to) const;
    TVarType FType = varEmpty;
    Int64 FInt = 0;
    double FFloat = 0;
    std::string FString;
    std::shared_ptr<const std::vector<Variant>> FArray;
};

inline Variant VarArrayOf(std::vector<Variant> items) { return Variant::Array(std::move(items)); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }

} // namespace vcl
