#pragma once
// The design-time registry: palette pages with their component classes, component editors,
// property editors and the names of integer types' values. One registry serves the whole
// process; the designer reads it. Every registration is credited to a module (the package
// whose entry point was running, otherwise the program), and unloading a package removes
// what it registered (UnRegisterModule).

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "design/designintf.h"
#include "rtl/resources.h"

namespace vcl {

// Calls its argument with each name a type's values have (GetColorValues for TColor).
using TGetIdentValues = std::function<void(const TGetStrProc& proc)>;

// Puts `classes` on the palette page `page` and registers them for streaming
// (RegisterClass). Pages keep the order they are first named in, and classes on a page the
// order they are registered in; registering a class on a page again changes nothing.
// Raises EComponentError "Cannot register TX: it is not a component class".
void RegisterComponents(const std::string& page, std::initializer_list<TClass> classes);
void RegisterComponents(const std::string& page, const std::vector<TClass>& classes);
// Registers component classes for streaming only, without a palette entry.
void RegisterNoIcon(std::initializer_list<TClass> classes);

// The editor for components of `componentClass` and its descendants; for a component the
// registration of its nearest ancestor wins, and of two for one class the later one.
// Raises EComponentError "Cannot register TX: it is not a component editor class".
void RegisterComponentEditor(TClass componentClass, TClass editorClass);

// The editor for properties of `propertyType` (for class types: of that class or a
// descendant), of instances of `componentClass` and its descendants (null: any class),
// named `propertyName` (compared without regard to case; "": any name). Of the matching
// registrations the most specific wins: a name-specific one over one for any name, then
// the nearer component class over a farther one and over none, then the nearer property
// class over a farther one; at equal specificity the later registration wins.
// Raises EPropertyError for a null type, and "Cannot register TX: it is not a property editor
// class" for an editor class that does not descend from TPropertyEditor.
void RegisterPropertyEditor(const TTypeInfo* propertyType, TClass componentClass, const std::string& propertyName,
                            TClass editorClass);

// The names the values of an integer type can have (colour names), listed by value-list
// editors such as TColorProperty; a later registration for a type replaces an earlier one.
void RegisterIdentValues(const TTypeInfo* type, TGetIdentValues values);

// Removes every registration credited to `module`, and unregisters the classes its
// RegisterComponents and RegisterNoIcon calls registered for streaming. Listeners added
// with AddModuleUnloadListener run first; when one raises, the others still run and the
// registrations still go, and the first exception propagates afterwards.
void UnRegisterModule(HMODULE module);

// The module registrations are credited to now.
HMODULE RegisteringModule();
// Credits registrations to `module` while it lives (the package loader sets one around a
// package's entry point); scopes nest.
class TRegisteringModule {
public:
    explicit TRegisteringModule(HMODULE module);
    ~TRegisteringModule();
    TRegisteringModule(const TRegisteringModule&) = delete;
    TRegisteringModule& operator=(const TRegisteringModule&) = delete;

private:
    HMODULE FSaved;
};

// ---- reading the registry ----

std::vector<std::string> GetPalettePages();
// The classes of a page in registration order; empty for an unknown page.
std::vector<TClass> GetPaletteClasses(const std::string& page);
// The module that put `componentClass` on the palette; 0 when it is not on it.
HMODULE GetPaletteModule(TClass componentClass);
// The palette bitmap: the BITMAP resource named after the class in capitals
// ("TZVFILTERDIALOG") in the module that registered the class; null when it has none.
HRSRC FindPaletteBitmap(TClass componentClass);

// The registered component editor class for a component class; null when none matches.
TClass GetComponentEditorClass(TClass componentClass);
// The property editor class for a property of `propertyType` named `propertyName` of an
// instance of `instanceClass`: the best registration, or else the standard editor of the
// type's kind (TIntegerProperty, TEnumProperty, TSetProperty, TClassProperty, a
// TComponentProperty for component classes, TMethodProperty ...). Built in, and beaten by
// any registration as specific: TComponentNameProperty for the Name of components,
// TColorProperty for TColor (with the colour names as its values) and TFontProperty for
// TFont.
TClass GetPropertyEditorClass(const TTypeInfo* propertyType, TClass instanceClass, const std::string& propertyName);
// Calls `proc` with the registered names of `type`'s values; false when none are registered.
bool GetIdentValues(const TTypeInfo* type, const TGetStrProc& proc);

// Listeners run after every change of the registry (a package loaded or unloaded, a page
// added), outside its lock. Returns an id for removal.
int AddDesignRegistryListener(std::function<void()> listener);
void RemoveDesignRegistryListener(int id);
// Listeners run before a module's registrations are removed, so that hosts free what
// depends on the module's code: experts it registered, components of its classes.
int AddModuleUnloadListener(std::function<void(HMODULE module)> listener);
void RemoveModuleUnloadListener(int id);

// The property type information of a C++ property type, for RegisterPropertyEditor:
// PropertyTypeInfo<std::string>(), PropertyTypeInfo<TFont*>(), PropertyTypeInfo<TNotifyEvent>().
template <typename T>
const TTypeInfo* PropertyTypeInfo() {
    if constexpr (detail::IsEvent<T>::value) return detail::MethodTypeInfo<typename T::Signature>();
    else if constexpr (std::is_pointer_v<T>) return detail::ClassTypeInfo<std::remove_cv_t<std::remove_pointer_t<T>>>();
    else return TypeInfo<T>();
}

} // namespace vcl
