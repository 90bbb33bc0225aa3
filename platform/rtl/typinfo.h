#pragma once
// Run-time type information of published properties: one TTypeInfo per property type,
// one TPropInfo per published property, kept per class in declaration order.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "rtl/events.h"
#include "rtl/types.h"

namespace vcl {

class TObject;
struct TClassInfo;
using TClass = const TClassInfo*;

enum class TTypeKind { tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkInt64 };
enum class TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

struct TTypeInfo {
    TTypeKind Kind = TTypeKind::tkUnknown;
    std::string Name;
    std::vector<std::string> EnumNames;     // tkEnumeration: the value names in order
    const TTypeInfo* CompType = nullptr;    // tkSet: the element type
    TClass ClassType = nullptr;             // tkClass: the declared class
    TFloatType FloatType = TFloatType::ftDouble;
    const std::type_info* MethodSignature = nullptr; // tkMethod
    // tkMethod: puts into `event` (a TEvent of this signature) a handler that does nothing
    // and carries the method name `name`: a designer's handler that has no code yet.
    void (*MakeNamedEvent)(void* event, const std::string& name) = nullptr;
    // tkInteger types with names for some values (TColor: clBtnFace ...).
    std::function<bool(Int64, std::string&)> IntToIdent;
    std::function<bool(std::string_view, Int64&)> IdentToInt;

    // The ordinal value of an enumeration name (compared without regard to case), or -1.
    int EnumValue(std::string_view name) const;
    // The name of an enumeration value, or empty when out of range.
    std::string EnumName(Int64 value) const;
};

namespace detail {
TTypeInfo MakeEnumTypeInfo(const char* name, const char* commaSeparatedNames);
}

// Type information of the built-in property types; enumerations declared with VCL_ENUM
// and sets of them are found through TypeInfoOf by argument-dependent lookup.
const TTypeInfo* TypeInfoOf(Integer*);
const TTypeInfo* TypeInfoOf(Cardinal*);
const TTypeInfo* TypeInfoOf(Word*);
const TTypeInfo* TypeInfoOf(Byte*);
const TTypeInfo* TypeInfoOf(std::int16_t*);
const TTypeInfo* TypeInfoOf(Int64*);
const TTypeInfo* TypeInfoOf(bool*);
const TTypeInfo* TypeInfoOf(double*);
const TTypeInfo* TypeInfoOf(long double*);
const TTypeInfo* TypeInfoOf(float*);
const TTypeInfo* TypeInfoOf(Currency*);
const TTypeInfo* TypeInfoOf(std::string*);
const TTypeInfo* TypeInfoOf(char*);

template <typename E>
const TTypeInfo* TypeInfoOf(TSet<E>*) {
    static const TTypeInfo info = [] {
        TTypeInfo t;
        t.Kind = TTypeKind::tkSet;
        t.CompType = TypeInfoOf(static_cast<E*>(nullptr));
        t.Name = "set of " + t.CompType->Name;
        return t;
    }();
    return &info;
}

template <typename T>
const TTypeInfo* TypeInfo() {
    return TypeInfoOf(static_cast<T*>(nullptr));
}

// Declares an unscoped enumeration with the classic value names and its type information.
#define VCL_ENUM(Name, ...)                                                                  \
    enum Name : int { __VA_ARGS__ };                                                         \
    inline const ::vcl::TTypeInfo* TypeInfoOf(Name*) {                                       \
        static const ::vcl::TTypeInfo info = ::vcl::detail::MakeEnumTypeInfo(#Name, #__VA_ARGS__); \
        return &info;                                                                        \
    }

// A published method of a class (a form's event handler), found by name when a form
// file binds "OnClick = Button1Click".
struct TMethodEntry {
    std::string Name;
    const std::type_info* Signature = nullptr;
    // Writes a TEvent<Signature> bound to this method of `instance` into `event`.
    std::function<void(TObject* instance, void* event)> Bind;
};

// What an event property holds, seen without its signature.
struct TMethodRef {
    TObject* Data = nullptr;
    std::string Name;
    bool Assigned = false;
};

// One published property. Accessors exist for the kind of the property's type only.
struct TPropInfo {
    std::string Name;
    const TTypeInfo* PropType = nullptr;
    TClass Owner = nullptr;  // the class that published it

    std::function<Int64(const TObject*)> GetOrd;               // integers, enums, sets (bits), chars, bools
    std::function<void(TObject*, Int64)> SetOrd;
    std::function<long double(const TObject*)> GetFloat;       // floats; Currency as its value
    std::function<void(TObject*, long double)> SetFloat;
    std::function<std::string(const TObject*)> GetStr;
    std::function<void(TObject*, const std::string&)> SetStr;
    std::function<TObject*(const TObject*)> GetObj;           // sub-objects and component references
    std::function<void(TObject*, TObject*)> SetObj;
    std::function<TMethodRef(const TObject*)> GetMethod;      // events
    std::function<void(TObject*, TObject*, const TMethodEntry*)> SetMethod; // null entry clears

    std::optional<Int64> Default;   // ordinal default; without one the value is always stored
    std::function<bool(const TObject*)> StoredTest;

    bool IsWritable() const { return SetOrd || SetFloat || SetStr || SetObj || SetMethod; }
    // Whether the writer stores the property: its stored-test, then "differs from its default".
    bool IsStored(const TObject* instance) const;
};

} // namespace vcl
