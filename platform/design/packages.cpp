#include "design/packages.h"

#include <dlfcn.h>

#include <filesystem>

#include "design/registration.h"

namespace vcl {

namespace {
std::string DlError() {
    const char* e = dlerror();
    return e ? e : "unknown error";
}

std::string Canonical(const std::string& fileName) {
    std::error_code ec;
    auto path = std::filesystem::weakly_canonical(fileName, ec);
    return ec ? fileName : path.string();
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

    dlerror();
    // RTLD_LOCAL: a package's symbols serve no other package.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw EPackageError(prefix + DlError());
    auto entry = reinterpret_cast<void (*)()>(dlsym(handle, PackageEntryPoint));
    if (!entry) {
        dlclose(handle);
        throw EPackageError(prefix + "it has no entry point " + PackageEntryPoint);
    }
    TPackageInfo info;
    info.FileName = fileName;
    info.Module = ModuleFromAddress(reinterpret_cast<const void*>(entry));
    if (auto describe = reinterpret_cast<const char* (*)()>(dlsym(handle, PackageDescriptionEntry)))
        if (const char* text = describe()) info.Description = text;
    FPackages.push_back(info);
    FHandles.push_back(handle);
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
    FPackages.erase(FPackages.begin() + static_cast<std::ptrdiff_t>(index));
    FHandles.erase(FHandles.begin() + static_cast<std::ptrdiff_t>(index));
    // The registrations go before the code they point into; dlclose also in case of errors.
    try {
        UnRegisterModule(module);
    } catch (...) {
        dlclose(handle);
        throw;
    }
    dlclose(handle);
}

} // namespace vcl
