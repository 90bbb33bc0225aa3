#pragma once
// Resources: named blocks of bytes (form descriptions, pictures, data) compiled into a
// module, found at run time by module, name and type.
//
// A module is the program or one shared library loaded into it. Each has its own table,
// filled by the sources that tools/rescomp generates (see cmake/ZorvaResources.cmake):
// they register when the module is loaded and unregister when it is unloaded. A shared
// library must share the program's rtl (the program exports it, or rtl is itself a shared
// library); one that links its own copy registers into that copy instead.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "rtl/streams.h"

namespace vcl {

// A module's handle: the address where its first loadable segment is mapped. 0 is none.
using HMODULE = std::uintptr_t;
using HINSTANCE = HMODULE;

// One resource as the generated sources lay it out; Data is followed by a zero byte
// that Size does not count.
struct TResourceEntry {
    const char* Name;
    const char* Type;
    const unsigned char* Data;
    std::size_t Size;
};

using HRSRC = const TResourceEntry*;
using HGLOBAL = const void*;

// The resource types the resource compiler knows.
inline constexpr const char* RT_RCDATA = "RCDATA";
inline constexpr const char* RT_BITMAP = "BITMAP";
inline constexpr const char* RT_ICON = "ICON";
inline constexpr const char* RT_FORM = "FORM";

// The module that contains `address`, or 0 when no loaded module does.
HMODULE ModuleFromAddress(const void* address);
// The program's own module.
HINSTANCE MainInstance();

namespace {
// The calling module. Internal linkage on purpose: every module gets its own copy, so the
// anchor lies inside the module whose code calls it, even when the program exports rtl.
inline HINSTANCE HInstance() {
    static const char anchor = 0;
    return ModuleFromAddress(&anchor);
}
} // namespace

// The resource of `module` (0 for the program) with that name and type, or null. Names
// and types are compared without regard to ASCII case.
HRSRC FindResource(HMODULE module, const std::string& name, const std::string& type);
// Searches the program first, then the other modules in the order they registered; sets
// `*module` (when given) to the module where it was found.
HRSRC FindResourceAnyModule(const std::string& name, const std::string& type, HMODULE* module = nullptr);

// The resource's bytes, valid while its module stays loaded; null for a null resource.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL data);
Cardinal SizeofResource(HMODULE module, HRSRC resource);

// Calls `callback` with the name of each resource of `type` in `module`, in registration
// order, while it returns true. Returns false when the module has no resource of the type.
bool EnumResourceNames(HMODULE module, const std::string& type,
                       const std::function<bool(const std::string& name)>& callback);

// A read-only stream over a resource. Raises EResNotFound "Resource <name> not found".
class TResourceStream : public TCustomMemoryStream {
    VCL_CLASS(TResourceStream, TCustomMemoryStream)
public:
    TResourceStream(HINSTANCE instance, const std::string& name, const std::string& type);
    // Raises EStreamError: resources cannot be written.
    Int64 Write(const void* buffer, Int64 count) override;
};

namespace detail {
// Called by generated sources from a static constructor and destructor. `entries` must
// live in the module they belong to: its address tells which module that is.
void RegisterResources(const TResourceEntry* entries, std::size_t count);
void UnregisterResources(const TResourceEntry* entries);
} // namespace detail

} // namespace vcl
