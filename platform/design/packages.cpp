#include "design/packages.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>

#include "design/registration.h"
#include "rtl/resources.h"
#include "ui/core/screen.h"
#include "ui/forms/datamodule.h"
#include "ui/forms/form.h"

namespace vcl {

namespace {
// Whether `object` is of a class whose code lives in `module` (its type information is
// emitted where the class's virtual functions are).
bool IsOfModule(const TObject& object, HMODULE module) { return ModuleFromAddress(&typeid(object)) == module; }

// Forms and data modules of the package's classes, open or released and waiting for their
// release message, would run code that is about to go: they are freed first.
void FreeFormsOfModule(HMODULE module) {
    if (!ScreenExists()) return;
    for (int i = Screen().CustomFormCount() - 1; i >= 0; --i)
        if (i < Screen().CustomFormCount() && IsOfModule(*Screen().CustomForms(i), module)) Screen().CustomForms(i)->Free();
    for (int i = Screen().DataModuleCount() - 1; i >= 0; --i)
        if (i < Screen().DataModuleCount() && IsOfModule(*Screen().DataModules(i), module)) Screen().DataModules(i)->Free();
}

std::string DlError() {
    const char* e = dlerror();
    return e ? e : "unknown error";
}

std::string Canonical(const std::string& fileName) {
    std::error_code ec;
    auto path = std::filesystem::weakly_canonical(fileName, ec);
    return ec ? fileName : path.string();
}

template <typename T>
bool ReadAt(std::ifstream& in, std::uint64_t offset, T& value) {
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(&value), sizeof value);
    return static_cast<bool>(in);
}

// What a shared library asks of the dynamic loader: its DT_NEEDED names and the folders of
// its RUNPATH (else RPATH) with $ORIGIN put in. Empty for a file that is no 64-bit ELF
// library.
struct TNeededLibraries {
    std::vector<std::string> Names;
    std::vector<std::string> Folders;
};

TNeededLibraries ReadNeededLibraries(const std::string& fileName) {
    TNeededLibraries result;
    std::ifstream in(fileName, std::ios::binary);
    Elf64_Ehdr header;
    if (!ReadAt(in, 0, header) || std::string(reinterpret_cast<const char*>(header.e_ident), SELFMAG) != ELFMAG ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return result;
    std::vector<Elf64_Phdr> loads;
    Elf64_Phdr dynamic{};
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr ph;
        if (!ReadAt(in, header.e_phoff + i * sizeof(Elf64_Phdr), ph)) return result;
        if (ph.p_type == PT_LOAD) loads.push_back(ph);
        else if (ph.p_type == PT_DYNAMIC) dynamic = ph;
    }
    std::vector<std::uint64_t> needed;
    std::uint64_t strtab = 0, strsz = 0, runpath = 0, rpath = 0;
    bool hasRunpath = false, hasRpath = false;
    for (std::uint64_t at = 0; dynamic.p_type == PT_DYNAMIC && at + sizeof(Elf64_Dyn) <= dynamic.p_filesz;
         at += sizeof(Elf64_Dyn)) {
        Elf64_Dyn entry;
        if (!ReadAt(in, dynamic.p_offset + at, entry) || entry.d_tag == DT_NULL) break;
        switch (entry.d_tag) {
        case DT_NEEDED: needed.push_back(entry.d_un.d_val); break;
        case DT_STRTAB: strtab = entry.d_un.d_ptr; break;
        case DT_STRSZ: strsz = entry.d_un.d_val; break;
        case DT_RUNPATH: runpath = entry.d_un.d_val; hasRunpath = true; break;
        case DT_RPATH: rpath = entry.d_un.d_val; hasRpath = true; break;
        default: break;
        }
    }
    // The string table is given by its address: find it in the file through its segment.
    std::uint64_t strtabOffset = 0;
    bool found = false;
    for (const Elf64_Phdr& ph : loads)
        if (strtab >= ph.p_vaddr && strtab < ph.p_vaddr + ph.p_filesz) {
            strtabOffset = strtab - ph.p_vaddr + ph.p_offset;
            found = true;
        }
    if (!found || strsz == 0) return result;
    std::string strings(strsz, '\0');
    in.seekg(static_cast<std::streamoff>(strtabOffset));
    if (!in.read(strings.data(), static_cast<std::streamsize>(strsz))) return result;
    auto stringAt = [&](std::uint64_t offset) { return offset < strsz ? std::string(strings.c_str() + offset) : ""; };
    for (std::uint64_t offset : needed) result.Names.push_back(stringAt(offset));

    std::string path = hasRunpath ? stringAt(runpath) : hasRpath ? stringAt(rpath) : "";
    const std::string origin = std::filesystem::path(Canonical(fileName)).parent_path().string();
    std::size_t start = 0;
    while (!path.empty() && start <= path.size()) {
        std::size_t end = path.find(':', start);
        std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (const char* token : {"${ORIGIN}", "$ORIGIN"})
            for (std::size_t p; (p = folder.find(token)) != std::string::npos;)
                folder.replace(p, std::string(token).size(), origin);
        if (!folder.empty()) result.Folders.push_back(folder);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return result;
}

// Loads, each on its own, dependencies first and global, the libraries of the library's
// RUNPATH that `fileName` needs and the program has not loaded. Loaded in the same call as
// the package, a platform library would take the package's copies of the inline code and
// static data they share (the package comes first in that call's lookup), and its
// references to them would keep the package mapped after it is unloaded, with its
// one-time registrations gone. Libraries of the system come with the ones that need them.
void LoadNeededLibraries(const std::string& fileName, std::vector<void*>& handles, std::set<std::string>& seen) {
    TNeededLibraries needed = ReadNeededLibraries(fileName);
    for (const std::string& name : needed.Names) {
        if (void* loaded = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(loaded);
            continue;
        }
        std::string path;
        for (const std::string& folder : needed.Folders) {
            std::error_code ec;
            std::string candidate = folder + "/" + name;
            if (std::filesystem::is_regular_file(candidate, ec)) {
                path = Canonical(candidate);
                break;
            }
        }
        if (path.empty() || !seen.insert(path).second) continue;
        LoadNeededLibraries(path, handles, seen);
        // A failure is the package's to report when it is loaded itself.
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL)) handles.push_back(handle);
    }
}

void CloseLibraries(const std::vector<void*>& handles) {
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) dlclose(*it);
}
} // namespace

TPackageLoader::~TPackageLoader() {
    while (!FPackages.empty()) {
        try {
            Unload(FPackages.size() - 1);
        } catch (...) {
            // A listener failed while the loader goes away: the library is unloaded regardless.
        }
    }
}

const TPackageInfo* TPackageLoader::FindPackage(HMODULE module) const {
    for (const TPackageInfo& p : FPackages)
        if (p.Module == module) return &p;
    return nullptr;
}

HMODULE TPackageLoader::LoadPackage(const std::string& fileName) {
    const std::string prefix = "Can't load package " + fileName + ": ";
    const std::string canonical = Canonical(fileName);
    for (const TPackageInfo& p : FPackages)
        if (Canonical(p.FileName) == canonical) throw EPackageError(prefix + "it is loaded already");

    std::vector<void*> libraries;
    std::set<std::string> seen;
    LoadNeededLibraries(fileName, libraries, seen);
    dlerror();
    // RTLD_LOCAL: a package's symbols serve no other package.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::string reason = DlError();
        CloseLibraries(libraries);
        throw EPackageError(prefix + reason);
    }
    auto entry = reinterpret_cast<void (*)()>(dlsym(handle, PackageEntryPoint));
    if (!entry) {
        dlclose(handle);
        CloseLibraries(libraries);
        throw EPackageError(prefix + "it has no entry point " + PackageEntryPoint);
    }
    TPackageInfo info;
    info.FileName = fileName;
    info.Module = ModuleFromAddress(reinterpret_cast<const void*>(entry));
    if (auto describe = reinterpret_cast<const char* (*)()>(dlsym(handle, PackageDescriptionEntry)))
        if (const char* text = describe()) info.Description = text;
    FPackages.push_back(info);
    FHandles.push_back(handle);
    FLibraries.push_back(std::move(libraries));
    try {
        TRegisteringModule scope(info.Module);
        entry();
    } catch (const Exception& e) {
        Unload(FPackages.size() - 1);
        throw EPackageError(prefix + e.Message());
    } catch (...) {
        Unload(FPackages.size() - 1);
        throw;
    }
    return info.Module;
}

void TPackageLoader::UnloadPackage(HMODULE module) {
    for (std::size_t i = 0; i < FPackages.size(); ++i)
        if (FPackages[i].Module == module) {
            Unload(i);
            return;
        }
    throw EPackageError("Package module " + std::to_string(module) + " is not loaded");
}

void TPackageLoader::Unload(std::size_t index) {
    HMODULE module = FPackages[index].Module;
    void* handle = FHandles[index];
    std::vector<void*> libraries = std::move(FLibraries[index]);
    FPackages.erase(FPackages.begin() + static_cast<std::ptrdiff_t>(index));
    FHandles.erase(FHandles.begin() + static_cast<std::ptrdiff_t>(index));
    FLibraries.erase(FLibraries.begin() + static_cast<std::ptrdiff_t>(index));
    // The registrations go before the code they point into; dlclose also in case of errors.
    try {
        FreeFormsOfModule(module);
        UnRegisterModule(module);
    } catch (...) {
        dlclose(handle);
        CloseLibraries(libraries);
        throw;
    }
    dlclose(handle);
    CloseLibraries(libraries);
}

} // namespace vcl
