/*
 * Keeps a process-wide list of the resource tables that modules register and answers lookups by
 * module, name and type from it. Registration works out the owning module from the address of the
 * table itself, by asking the dynamic linker which loaded segment contains it. Lookups walk the
 * list under one mutex and hand back a pointer straight into the module's table, which the load
 * and size functions then merely read. The resource stream chains these steps in its constructor
 * and copies no bytes.
 */
#include "rtl/resources.h"

#include <link.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace vcl {

namespace {

// Borrowed view of one registered table: the entries stay in the module's own data and are not
// freed here. A module has one row for each registration call, so several rows may share a Module.
struct TModuleTable {
    HMODULE Module;
    const TResourceEntry* Entries;
    std::size_t Count;
};

// Lock guards Tables. The order of Tables is the registration order, which decides which of
// several equal resources is found first.
struct TRegistry {
    std::mutex Lock;
    std::vector<TModuleTable> Tables;
};

// The function-local static is built by the first caller, so registering from another source's
// static constructor works whatever the initialisation order.
TRegistry& Registry() {
    // Never destroyed: generated sources unregister from static destructors, which may
    // run after this unit's own statics are gone.
    static auto* registry = new TRegistry;
    return *registry;
}

bool SameText(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] && i < b.size(); ++i) {
        // Folds only A to Z, independent of the locale; bytes above 127 must match exactly.
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    // Both texts must end together: "icon" against "ICONS" stops at i = 4 with one character left
    // over, so it does not match.
    return a[i] == '\0' && i == b.size();
}

// Where the module's first PT_LOAD segment is mapped: stable for the module's lifetime
// and distinct between modules.
HMODULE ModuleBase(const dl_phdr_info& info) {
    // The load bias alone is not enough: a program linked at a fixed address has bias 0, and only
    // p_vaddr, say 0x400000, gives it a handle that differs from the 0 meaning none.
    for (int i = 0; i < info.dlpi_phnum; ++i)
        if (info.dlpi_phdr[i].p_type == PT_LOAD) return info.dlpi_addr + info.dlpi_phdr[i].p_vaddr;
    return 0;
}

// The first match wins, so a later entry with the same name and type is hidden.
HRSRC FindIn(const TModuleTable& table, const std::string& name, const std::string& type) {
    for (std::size_t i = 0; i < table.Count; ++i) {
        const TResourceEntry& e = table.Entries[i];
        if (SameText(e.Name, name) && SameText(e.Type, type)) return &e;
    }
    return nullptr;
}

} // namespace

HMODULE ModuleFromAddress(const void* address) {
    // Carries the input and the result through the callback's void pointer, since a C callback
    // cannot capture.
    struct Query {
        std::uintptr_t Address;
        HMODULE Found;
    } query{reinterpret_cast<std::uintptr_t>(address), 0};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* q = static_cast<Query*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD) continue;
                std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
                // The range is half-open and uses the size in memory, which also covers
                // zero-initialised data that has no bytes in the file. With start 0x1000 and size
                // 0x200, 0x11FF is inside and 0x1200 is not.
                if (q->Address >= start && q->Address < start + ph.p_memsz) {
                    q->Found = ModuleBase(*info);
                    // A nonzero result ends the iteration.
                    return 1;
                }
            }
            return 0;
        },
        &query);
    return query.Found;
}

HINSTANCE MainInstance() {
    static const HINSTANCE main = [] {
        HMODULE found = 0;
        // The dynamic linker lists the program first.
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                *static_cast<HMODULE*>(data) = ModuleBase(*info);
                return 1;
            },
            &found);
        return found;
    }();
    return main;
}

HRSRC FindResource(HMODULE module, const std::string& name, const std::string& type) {
    if (module == 0) module = MainInstance();
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    for (const TModuleTable& table : r.Tables) {
        // Skips rather than stops, because a module's tables need not be adjacent.
        if (table.Module != module) continue;
        if (HRSRC found = FindIn(table, name, type)) return found;
    }
    return nullptr;
}

HRSRC FindResourceAnyModule(const std::string& name, const std::string& type, HMODULE* module) {
    HMODULE main = MainInstance();
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    // The first pass visits only the program's tables and the second only the others, so
    // registration order matters just within each group.
    for (bool programPass : {true, false}) {
        for (const TModuleTable& table : r.Tables) {
            if ((table.Module == main) != programPass) continue;
            if (HRSRC found = FindIn(table, name, type)) {
                if (module) *module = table.Module;
                return found;
            }
        }
    }
    if (module) *module = 0;
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource ? resource->Data : nullptr; }

const void* LockResource(HGLOBAL data) { return data; }

Cardinal SizeofResource(HMODULE, HRSRC resource) { return resource ? static_cast<Cardinal>(resource->Size) : 0; }

bool EnumResourceNames(HMODULE module, const std::string& type,
                       const std::function<bool(const std::string& name)>& callback) {
    if (module == 0) module = MainInstance();
    // Copies of the names, which stay valid if a table is unregistered while the callbacks run.
    std::vector<std::string> names;
    {
        TRegistry& r = Registry();
        std::lock_guard guard(r.Lock);
        for (const TModuleTable& table : r.Tables) {
            if (table.Module != module) continue;
            for (std::size_t i = 0; i < table.Count; ++i)
                if (SameText(table.Entries[i].Type, type)) names.emplace_back(table.Entries[i].Name);
        }
    }
    // Outside the lock, so that the callback may look resources up.
    for (const std::string& name : names)
        if (!callback(name)) break;
    // Tells whether there were names at all, even if the callback stopped at the first.
    return !names.empty();
}

TResourceStream::TResourceStream(HINSTANCE instance, const std::string& name, const std::string& type) {
    HRSRC resource = FindResource(instance, name, type);
    if (!resource) throw EResNotFound("Resource " + name + " not found");
    SetPointer(LockResource(LoadResource(instance, resource)), SizeofResource(instance, resource));
}

Int64 TResourceStream::Write(const void*, Int64) {
    throw EStreamError("Can't write to a read-only resource stream");
}

namespace detail {

void RegisterResources(const TResourceEntry* entries, std::size_t count) {
    // Resolved before the registry lock is taken, so the dynamic linker's walk does not run while
    // Lock is held.
    HMODULE module = ModuleFromAddress(entries);
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    r.Tables.push_back({module, entries, count});
}

void UnregisterResources(const TResourceEntry* entries) {
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    // Matches by the table's address, so the pointer must be the one that was registered; an
    // unknown one changes nothing.
    std::erase_if(r.Tables, [&](const TModuleTable& t) { return t.Entries == entries; });
}

} // namespace detail

} // namespace vcl
