/*
 * Keeps the process-wide tables of palette entries, streamed classes, editors, value names and
 * listeners, and answers lookups from them. Registering functions validate their arguments, append
 * a row credited to RegisteringModule() under the lock, and in most cases notify the change
 * listeners once the lock is released. Lookups scan the rows and choose by specificity, then by
 * age, so the order of the rows matters. UnRegisterModule goes the other way: it runs the unload
 * listeners first, then erases the module's rows, unregisters its streamed classes and notifies.
 */
#include "design/registration.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <mutex>
#include <tuple>

#include "design/classprops.h"
#include "design/compedit.h"
#include "design/detail/valuetext.h"
#include "graphics/colors.h"
#include "graphics/graphobjs.h"

namespace vcl {

namespace {

// One row per class and page, so a class may stand on several pages, each row with its own module.
struct TPaletteRec {
    std::string Page;
    TClass Class;
    HMODULE Module;
};

// A class this registry registered for streaming, to unregister with its module.
struct TStreamRec {
    TClass Class;
    HMODULE Module;
};

struct TComponentEditorRec {
    TClass Component;
    TClass Editor;
    HMODULE Module;
    std::uint64_t Order;
};

// A null Component matches instances of any class and an empty Name matches any property. Order
// settles ties between rows that are otherwise equally specific.
struct TPropertyEditorRec {
    const TTypeInfo* Type;
    TClass Component;
    std::string Name;
    TClass Editor;
    HMODULE Module;
    std::uint64_t Order;
};

struct TIdentRec {
    const TTypeInfo* Type;
    TGetIdentValues Values;
    HMODULE Module;
    std::uint64_t Order;
};

struct TDesignRegistry {
    // Recursive because RegisterComponents and others call RegisteringModule(), which locks again,
    // while already holding it; a plain mutex would deadlock there.
    std::recursive_mutex Lock;
    std::vector<TPaletteRec> Palette;
    std::vector<TStreamRec> Streamed;
    std::vector<TComponentEditorRec> ComponentEditors;
    std::vector<TPropertyEditorRec> PropertyEditors;
    std::vector<TIdentRec> Idents;
    // Starts at 1 so that every later registration outranks the built-in rows, which carry 0.
    std::uint64_t NextOrder = 1;
    std::vector<std::pair<int, std::function<void()>>> ChangeListeners;
    std::vector<std::pair<int, std::function<void(HMODULE)>>> UnloadListeners;
    // One counter serves both listener lists, so an id is never shared between a change listener
    // and an unload listener.
    int NextListener = 1;
    // The module set by the innermost TRegisteringModule; 0 means none, and RegisteringModule()
    // then answers with the main program.
    HMODULE Registering = 0;

    TDesignRegistry() {
        // Built in, credited to this library: they never unload, and being first they lose
        // to any registration of the same specificity.
        PropertyEditors.push_back({TypeInfo<std::string>(), TComponent::StaticClass(), "Name",
                                   TComponentNameProperty::StaticClass(), HInstance(), 0});
        PropertyEditors.push_back({ColorTypeInfo(), nullptr, "", TColorProperty::StaticClass(), HInstance(), 0});
        PropertyEditors.push_back({PropertyTypeInfo<TFont*>(), nullptr, "", TFontProperty::StaticClass(), HInstance(), 0});
        Idents.push_back({ColorTypeInfo(), GetColorValues, HInstance(), 0});
    }
};

TDesignRegistry& Registry() {
    // Never destroyed: packages unregister from static destructors that may run late.
    static auto* registry = new TDesignRegistry;
    return *registry;
}

// Copies the listeners under the lock and calls them after releasing it, so a listener can read
// the registry or add and remove listeners without disturbing this loop. Callers must have left
// their own locked scope first, since the lock is recursive and would otherwise stay held during
// the calls.
void NotifyChanged() {
    std::vector<std::function<void()>> listeners;
    {
        auto& r = Registry();
        std::lock_guard guard(r.Lock);
        for (auto& [id, listener] : r.ChangeListeners) listeners.push_back(listener);
    }
    for (auto& listener : listeners) listener();
}

// Parent steps from `c` up to `ancestor`; -1 when it is not an ancestor.
int Distance(TClass c, TClass ancestor) {
    // The class itself is at 0 steps, its parent at 1, its grandparent at 2. A null `c` skips the
    // loop and yields -1.
    int steps = 0;
    for (; c; c = c->Parent, ++steps)
        if (c == ancestor) return steps;
    return -1;
}

// How far the property's type is from the registered one: 0 for the same type, the class
// steps for a descendant class; -1 when it does not match.
int TypeDistance(const TTypeInfo* registered, const TTypeInfo* property) {
    // Both pointers are dereferenced below, so neither may be null; GetPropertyEditorClass turns a
    // null property type away beforehand.
    if (detail::SameTypeInfo(registered, property)) return 0;
    if (registered->Kind == TTypeKind::tkClass && property->Kind == TTypeKind::tkClass && registered->ClassType &&
        property->ClassType)
        return Distance(property->ClassType, registered->ClassType);
    return -1;
}

// Expects the caller to hold the lock. The row is added after RegisterClass, so if that throws, no
// row claims a class that was not registered.
void RegisterForStreaming(TDesignRegistry& r, TClass c) {
    if (GetClass(c->Name) == c) return;  // registered by someone else: theirs to keep
    RegisterClass(c);
    r.Streamed.push_back({c, RegisteringModule()});
}

void CheckComponentClass(TClass c) {
    if (!c) throw EComponentError("Cannot register a null component class");
    if (!c->InheritsFrom(TComponent::StaticClass()))
        throw EComponentError(std::string("Cannot register ") + c->Name + ": it is not a component class");
}

// The fallback when no registration matches. Class types split in two: component classes get
// TComponentProperty, other classes, and those without a ClassType, get TClassProperty. A kind
// with no case of its own ends at the plain TPropertyEditor.
TClass DefaultEditorOfKind(const TTypeInfo* type) {
    switch (type->Kind) {
    case TTypeKind::tkInteger:
        return TIntegerProperty::StaticClass();
    case TTypeKind::tkChar:
        return TCharProperty::StaticClass();
    case TTypeKind::tkEnumeration:
        return TEnumProperty::StaticClass();
    case TTypeKind::tkFloat:
        return TFloatProperty::StaticClass();
    case TTypeKind::tkString:
        return TStringProperty::StaticClass();
    case TTypeKind::tkSet:
        return TSetProperty::StaticClass();
    case TTypeKind::tkClass:
        if (type->ClassType && type->ClassType->InheritsFrom(TComponent::StaticClass()))
            return TComponentProperty::StaticClass();
        return TClassProperty::StaticClass();
    case TTypeKind::tkMethod:
        return TMethodProperty::StaticClass();
    case TTypeKind::tkInt64:
        return TInt64Property::StaticClass();
    case TTypeKind::tkUnknown:
        break;
    }
    return TPropertyEditor::StaticClass();
}

// `list` must be one of the registry's own lists, because the lock taken here is the registry's.
template <typename F>
int AddListener(std::vector<std::pair<int, F>>& list, F listener) {
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    int id = r.NextListener++;
    list.emplace_back(id, std::move(listener));
    return id;
}

// An id that is not in the list removes nothing.
template <typename F>
void RemoveListener(std::vector<std::pair<int, F>>& list, int id) {
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    std::erase_if(list, [&](const auto& entry) { return entry.first == id; });
}

} // namespace

// ---- registering ----

void RegisterComponents(const std::string& page, std::initializer_list<TClass> classes) {
    RegisterComponents(page, std::vector<TClass>(classes));
}

void RegisterComponents(const std::string& page, const std::vector<TClass>& classes) {
    // All classes are checked before the first is registered, so one bad class in the list leaves
    // the registry unchanged.
    for (TClass c : classes) CheckComponentClass(c);
    {
        auto& r = Registry();
        std::lock_guard guard(r.Lock);
        for (TClass c : classes) {
            RegisterForStreaming(r, c);
            // Both class and page must match to count as present: the same class on a second page
            // gets a second row, while a repeat on the same page keeps the first row and its
            // module.
            bool present = std::any_of(r.Palette.begin(), r.Palette.end(),
                                       [&](const TPaletteRec& p) { return p.Class == c && p.Page == page; });
            if (!present) r.Palette.push_back({page, c, RegisteringModule()});
        }
    }
    NotifyChanged();
}

void RegisterNoIcon(std::initializer_list<TClass> classes) {
    for (TClass c : classes) CheckComponentClass(c);
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    for (TClass c : classes) RegisterForStreaming(r, c);
}

void RegisterComponentEditor(TClass componentClass, TClass editorClass) {
    CheckComponentClass(componentClass);
    // Tests for null before calling InheritsFrom, and the message makes the same distinction
    // because a null class has no name to print.
    if (!editorClass || !editorClass->InheritsFrom(TComponentEditor::StaticClass()))
        throw EComponentError(std::string("Cannot register ") + (editorClass ? editorClass->Name : "a null class") +
                              ": it is not a component editor class");
    {
        auto& r = Registry();
        std::lock_guard guard(r.Lock);
        // Appended at the end, which GetComponentEditorClass relies on to prefer the later of two
        // equally near registrations.
        r.ComponentEditors.push_back({componentClass, editorClass, RegisteringModule(), r.NextOrder++});
    }
    NotifyChanged();
}

void RegisterPropertyEditor(const TTypeInfo* propertyType, TClass componentClass, const std::string& propertyName,
                            TClass editorClass) {
    if (!propertyType) throw EPropertyError("Cannot register a property editor for a null property type");
    if (!editorClass || !editorClass->InheritsFrom(TPropertyEditor::StaticClass()))
        throw EPropertyError(std::string("Cannot register ") + (editorClass ? editorClass->Name : "a null class") +
                             ": it is not a property editor class");
    {
        auto& r = Registry();
        std::lock_guard guard(r.Lock);
        // Earlier rows for the same type, class and name are kept. The new one merely outranks
        // them, so when its module is unloaded the previous editor takes effect again.
        r.PropertyEditors.push_back(
            {propertyType, componentClass, propertyName, editorClass, RegisteringModule(), r.NextOrder++});
    }
    NotifyChanged();
}

void RegisterIdentValues(const TTypeInfo* type, TGetIdentValues values) {
    // A null type or an empty function is ignored without an error, so lookups can call any stored
    // function without testing it.
    if (!type || !values) return;
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    r.Idents.push_back({type, std::move(values), RegisteringModule(), r.NextOrder++});
}

void UnRegisterModule(HMODULE module) {
    // Listeners are copied out and run unlocked, while the module's rows still exist, so they can
    // still look up what the module registered.
    std::vector<std::function<void(HMODULE)>> listeners;
    {
        auto& r = Registry();
        std::lock_guard guard(r.Lock);
        for (auto& [id, listener] : r.UnloadListeners) listeners.push_back(listener);
    }
    // Every listener runs and the registrations go even when one fails; the first failure
    // is raised afterwards.
    std::exception_ptr failure;
    for (auto& listener : listeners) {
        try {
            listener(module);
        } catch (...) {
            // Only the first exception is kept; later ones are dropped.
            if (!failure) failure = std::current_exception();
        }
    }

    // The classes are collected before their rows are erased, because the rows are the only record
    // of which streamed classes belong to this module.
    std::vector<TClass> streamed;
    {
        auto& r = Registry();
        std::lock_guard guard(r.Lock);
        auto ofModule = [&](const auto& rec) { return rec.Module == module; };
        for (const TStreamRec& s : r.Streamed)
            if (s.Module == module) streamed.push_back(s.Class);
        std::erase_if(r.Streamed, ofModule);
        std::erase_if(r.Palette, ofModule);
        std::erase_if(r.ComponentEditors, ofModule);
        std::erase_if(r.PropertyEditors, ofModule);
        std::erase_if(r.Idents, ofModule);
    }
    // Done with the lock released and the rows already gone. Classes that were registered
    // elsewhere have no row in Streamed and so stay registered.
    for (TClass c : streamed) UnRegisterClass(c);
    NotifyChanged();
    // Raised last, so by now the rows are gone and the change listeners have been told.
    if (failure) std::rethrow_exception(failure);
}

HMODULE RegisteringModule() {
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    return r.Registering ? r.Registering : MainInstance();
}

TRegisteringModule::TRegisteringModule(HMODULE module) {
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    // Remembers the outer module so that scopes nest: with A set and then B, the end of B restores
    // A, and the end of A restores what was there before. Scopes must therefore end in the reverse
    // order of their creation.
    FSaved = r.Registering;
    r.Registering = module;
}

TRegisteringModule::~TRegisteringModule() {
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    r.Registering = FSaved;
}

// ---- reading ----

std::vector<std::string> GetPalettePages() {
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    std::vector<std::string> pages;
    // Pages are not stored on their own but derived from the rows. Rows on pages X, Y, X give X,
    // Y, and a page disappears with its last row.
    for (const TPaletteRec& p : r.Palette)
        if (std::find(pages.begin(), pages.end(), p.Page) == pages.end()) pages.push_back(p.Page);
    return pages;
}

std::vector<TClass> GetPaletteClasses(const std::string& page) {
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    std::vector<TClass> classes;
    for (const TPaletteRec& p : r.Palette)
        if (p.Page == page) classes.push_back(p.Class);
    return classes;
}

HMODULE GetPaletteModule(TClass componentClass) {
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    // For a class on several pages the earliest row decides.
    for (const TPaletteRec& p : r.Palette)
        if (p.Class == componentClass) return p.Module;
    return 0;
}

HRSRC FindPaletteBitmap(TClass componentClass) {
    // A null class, or one without a palette row such as a class passed only to RegisterNoIcon,
    // gives module 0 and hence no bitmap.
    HMODULE module = componentClass ? GetPaletteModule(componentClass) : 0;
    if (!module) return nullptr;
    return FindResource(module, detail::UpperCase(componentClass->Name), RT_BITMAP);
}

// Picks the row with the fewest parent steps. With editors registered for a class's parent (1
// step) and grandparent (2 steps), the parent's wins whichever was registered first. A null class
// matches nothing.
TClass GetComponentEditorClass(TClass componentClass) {
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    const TComponentEditorRec* best = nullptr;
    int bestDistance = INT_MAX;
    for (const TComponentEditorRec& e : r.ComponentEditors) {
        int d = Distance(componentClass, e.Component);
        // Later registrations come later in the list: `<=` lets them win at equal distance.
        if (d >= 0 && d <= bestDistance) {
            best = &e;
            bestDistance = d;
        }
    }
    return best ? best->Editor : nullptr;
}

TClass GetPropertyEditorClass(const TTypeInfo* propertyType, TClass instanceClass, const std::string& propertyName) {
    if (!propertyType) return TPropertyEditor::StaticClass();
    auto& r = Registry();
    std::lock_guard guard(r.Lock);
    // Rank: name-specific first, then the nearer component class (none ranks last), then the
    // nearer property type, then the later registration.
    using TRank = std::tuple<int, int, int, std::uint64_t>;
    // Points into the registry's vector, so it is valid only while the lock is held; the result is
    // the editor class, not the row.
    const TPropertyEditorRec* best = nullptr;
    TRank bestRank{};
    for (const TPropertyEditorRec& e : r.PropertyEditors) {
        int typeDistance = TypeDistance(e.Type, propertyType);
        if (typeDistance < 0) continue;
        // Rows for any class keep rank 0, while a matching class ranks INT_MAX minus its distance:
        // INT_MAX for the class itself, INT_MAX - 1 for its parent. Nearer is thus larger, and
        // every match beats having no class.
        int classRank = 0;
        if (e.Component) {
            // Without an instance class, rows tied to a component class cannot match and are
            // skipped.
            int d = instanceClass ? Distance(instanceClass, e.Component) : -1;
            if (d < 0) continue;
            classRank = INT_MAX - d;
        }
        if (!e.Name.empty() && !detail::SameText(e.Name, propertyName)) continue;
        // Tuples compare from left to right, so a later field counts only when the earlier ones
        // are equal. A row naming the property for a grandparent, (1, INT_MAX - 2, ...), beats an
        // unnamed row for the exact class, (0, INT_MAX, ...).
        TRank rank{e.Name.empty() ? 0 : 1, classRank, INT_MAX - typeDistance, e.Order};
        if (!best || rank > bestRank) {
            best = &e;
            bestRank = rank;
        }
    }
    return best ? best->Editor : DefaultEditorOfKind(propertyType);
}

bool GetIdentValues(const TTypeInfo* type, const TGetStrProc& proc) {
    // The function is copied out so that it and `proc` run without the lock.
    TGetIdentValues values;
    {
        auto& r = Registry();
        std::lock_guard guard(r.Lock);
        // No early exit: each further match overwrites the one before, so a package's names
        // replace the built-in colour names until it unloads.
        for (const TIdentRec& rec : r.Idents)
            if (detail::SameTypeInfo(rec.Type, type)) values = rec.Values;  // the latest wins
    }
    if (!values) return false;
    values(proc);
    return true;
}

int AddDesignRegistryListener(std::function<void()> listener) {
    return AddListener(Registry().ChangeListeners, std::move(listener));
}

void RemoveDesignRegistryListener(int id) { RemoveListener(Registry().ChangeListeners, id); }

int AddModuleUnloadListener(std::function<void(HMODULE module)> listener) {
    return AddListener(Registry().UnloadListeners, std::move(listener));
}

// Pass ids from AddModuleUnloadListener here; an id from the other list finds no entry and removes
// nothing.
void RemoveModuleUnloadListener(int id) { RemoveListener(Registry().UnloadListeners, id); }

} // namespace vcl
