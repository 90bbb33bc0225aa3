/*
 * Gives classes run-time information: a table of published properties and methods for each class,
 * found by name without regard to ASCII case. Properties, FindMethod and Methods call Build first,
 * which runs the class's Publish function once and merges its properties with the parent's list.
 * Descriptions of the basic types and of TObject are function-local statics, so there is one for
 * each and its address serves as its identity. Registered classes sit in one map behind a mutex
 * that registration and lookup share.
 */
#include "rtl/object.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

namespace vcl {

namespace {
// Folds only a to z, without the locale; other bytes must match exactly. The length test comes
// first so that b[i] stays in range.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::string UpperKey(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}
} // namespace

void Abort() { throw EAbort("Operation aborted"); }

Currency Currency::FromDouble(long double v) {
    // Halves round to even, as the classic conversion does.
    return FromRaw(static_cast<Int64>(std::nearbyintl(v * Scale)));
}

// The atomic increment gives concurrent callers different numbers. The first is 1, so 0 is not
// handed out until the 64-bit counter wraps.
std::uint64_t detail::NextEventSerial() {
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

int TTypeInfo::EnumValue(std::string_view name) const {
    for (size_t i = 0; i < EnumNames.size(); ++i)
        if (SameName(EnumNames[i], name)) return static_cast<int>(i);
    return -1;
}

std::string TTypeInfo::EnumName(Int64 value) const {
    // Checked while still an Int64, before the cast to size_t would turn a negative value into a
    // huge index.
    if (value < 0 || value >= static_cast<Int64>(EnumNames.size())) return {};
    return EnumNames[static_cast<size_t>(value)];
}

TTypeInfo detail::MakeEnumTypeInfo(const char* name, const char* names) {
    TTypeInfo t;
    t.Kind = TTypeKind::tkEnumeration;
    t.Name = name;
    std::string current;
    auto flush = [&] {
        // An explicit value ("alNone = 0") keeps only the name.
        auto eq = current.find('=');
        if (eq != std::string::npos) current.resize(eq);
        while (!current.empty() && current.back() == ' ') current.pop_back();
        if (!current.empty()) t.EnumNames.push_back(current);
        current.clear();
    };
    for (const char* p = names; *p; ++p) {
        if (*p == ',') flush();
        else if (*p != ' ' && *p != '\n' && *p != '\t') current += *p;
        else if (!current.empty()) current += ' ';
    }
    // The last name has no comma after it and would be lost without this call.
    flush();
    return t;
}

namespace {
TTypeInfo Simple(TTypeKind kind, const char* name, TFloatType ft = TFloatType::ftDouble) {
    TTypeInfo t;
    t.Kind = kind;
    t.Name = name;
    t.FloatType = ft;
    return t;
}
} // namespace

// Each overload is chosen by its pointer type and never reads the pointer. The ## drops the comma
// when no float type is passed.
#define VCL_SIMPLE_TYPE(CppType, Kind, Name, ...)                                  \
    const TTypeInfo* TypeInfoOf(CppType*) {                                        \
        static const TTypeInfo info = Simple(TTypeKind::Kind, Name, ##__VA_ARGS__); \
        return &info;                                                              \
    }
VCL_SIMPLE_TYPE(Integer, tkInteger, "Integer")
VCL_SIMPLE_TYPE(Cardinal, tkInteger, "Cardinal")
VCL_SIMPLE_TYPE(Word, tkInteger, "Word")
VCL_SIMPLE_TYPE(Byte, tkInteger, "Byte")
VCL_SIMPLE_TYPE(std::int16_t, tkInteger, "Smallint")
VCL_SIMPLE_TYPE(Int64, tkInt64, "Int64")
VCL_SIMPLE_TYPE(double, tkFloat, "Double", TFloatType::ftDouble)
VCL_SIMPLE_TYPE(long double, tkFloat, "Extended", TFloatType::ftExtended)
VCL_SIMPLE_TYPE(float, tkFloat, "Single", TFloatType::ftSingle)
VCL_SIMPLE_TYPE(Currency, tkFloat, "Currency", TFloatType::ftCurr)
VCL_SIMPLE_TYPE(std::string, tkString, "string")
VCL_SIMPLE_TYPE(char, tkChar, "Char")
#undef VCL_SIMPLE_TYPE

const TTypeInfo* TypeInfoOf(bool*) {
    static const TTypeInfo info = [] {
        TTypeInfo t = Simple(TTypeKind::tkEnumeration, "Boolean");
        t.EnumNames = {"False", "True"};
        return t;
    }();
    return &info;
}

// A failing StoredTest settles it; a passing one still leaves the value to be compared. An ordinal
// with Default 5 is left out while it equals 5 and kept at 0; without a Default it is kept
// whatever its value. Floats and strings are left out when 0 or empty.
bool TPropInfo::IsStored(const TObject* instance) const {
    if (StoredTest && !StoredTest(instance)) return false;
    switch (PropType->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
        return !Default || GetOrd(instance) != *Default;
    case TTypeKind::tkFloat:
        return GetFloat(instance) != 0;
    case TTypeKind::tkString:
        return !GetStr(instance).empty();
    case TTypeKind::tkMethod:
        return GetMethod(instance).Assigned;
    default:
        return true;
    }
}

// ---- class information ----

TClass TObject::StaticClass() {
    static const TClassInfo info{"TObject", nullptr, nullptr, &detail::PublishOf<TObject>};
    return &info;
}

void TObject::Free() {
    BeforeDestruction();
    delete this;
}

bool TClassInfo::InheritsFrom(TClass other) const {
    for (TClass c = this; c; c = c->Parent)
        if (c == other) return true;
    return false;
}

// Parent->Properties() builds the ancestors first, each under its own flag. The raw pointers in
// FAll refer to entries owned by FOwn of this class or of an ancestor. Building waits for the
// first lookup because Publish functions may call StaticClass(), which must have finished
// constructing this object.
void TClassInfo::Build() const {
    std::call_once(FBuilt, [this] {
        if (Parent) FAll = Parent->Properties();
        if (Publish) Publish(FOwn);
        for (auto& p : FOwn.Properties) {
            bool replaced = false;
            for (auto& existing : FAll)
                if (SameName(existing->Name, p->Name)) {
                    existing = p.get();
                    replaced = true;
                    break;
                }
            if (!replaced) FAll.push_back(p.get());
        }
    });
}

const std::vector<const TPropInfo*>& TClassInfo::Properties() const {
    Build();
    return FAll;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
    for (const TPropInfo* p : Properties())
        if (SameName(p->Name, name)) return p;
    return nullptr;
}

const TMethodEntry* TClassInfo::FindMethod(std::string_view name) const {
    // Starts at this class, so a descendant's method hides an ancestor's of the same name.
    for (TClass c = this; c; c = c->Parent) {
        c->Build();
        for (auto& m : c->FOwn.Methods)
            if (SameName(m->Name, name)) return m.get();
    }
    return nullptr;
}

// Unlike in Properties, a redeclared method does not replace the ancestor's: both are listed, the
// descendant's first.
std::vector<const TMethodEntry*> TClassInfo::Methods() const {
    std::vector<const TMethodEntry*> all;
    for (TClass c = this; c; c = c->Parent) {
        c->Build();
        for (auto& m : c->FOwn.Methods) all.push_back(m.get());
    }
    return all;
}

// ---- class registry ----

namespace {
struct ClassRegistry {
    std::mutex Lock;
    std::map<std::string, TClass> ByName;
};
ClassRegistry& Registry() {
    // Created on first use, so that static initializers elsewhere can register classes whatever
    // the order of initialization.
    static ClassRegistry r;
    return r;
}
} // namespace

void RegisterClass(TClass c) {
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    auto [it, inserted] = r.ByName.emplace(UpperKey(c->Name), c);
    if (!inserted && it->second != c)
        throw EFilerError(std::string("A class named ") + c->Name + " already exists");
}

void RegisterClasses(std::initializer_list<TClass> classes) {
    for (TClass c : classes) RegisterClass(c);
}

void UnRegisterClass(TClass c) {
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    auto it = r.ByName.find(UpperKey(c->Name));
    // Another class that holds the same name stays registered.
    if (it != r.ByName.end() && it->second == c) r.ByName.erase(it);
}

TClass GetClass(std::string_view name) {
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    auto it = r.ByName.find(UpperKey(name));
    return it == r.ByName.end() ? nullptr : it->second;
}

TClass FindClass(std::string_view name) {
    if (TClass c = GetClass(name)) return c;
    throw EClassNotFound("Class " + std::string(name) + " not found");
}

} // namespace vcl
