#pragma once
// Design-time packages: shared libraries that register components and editors.
//
// A package exports one entry point,
//
//   extern "C" void zorva_package_register();
//
// that calls each of its units' Register functions, and optionally
//
//   extern "C" const char* zorva_package_description();
//
// zorva_add_package (cmake/ZorvaPackage.cmake) generates both. A package links the
// platform's shared libraries (never static copies, or it would register into a registry of
// its own) and is built with -fno-gnu-unique, so that unloading really unmaps it. Its
// palette bitmaps are its BITMAP resources named after each class in capitals. The libraries
// of its RUNPATH that it needs and the program lacks are loaded before it, global, and
// closed after it is unloaded.

#include <string>
#include <vector>

#include "rtl/resources.h"

namespace vcl {

VCL_EXCEPTION(EPackageError, Exception);

inline constexpr const char* PackageEntryPoint = "zorva_package_register";
inline constexpr const char* PackageDescriptionEntry = "zorva_package_description";

struct TPackageInfo {
    std::string FileName;
    std::string Description;
    HMODULE Module = 0;  // the resource module handle (FindResource)
};

// Loads packages, runs their entry points with the registrations credited to them, and
// unloads them again with their registrations. Packages still loaded when the loader is
// destroyed are unloaded, last loaded first.
class TPackageLoader {
public:
    TPackageLoader() = default;
    ~TPackageLoader();
    TPackageLoader(const TPackageLoader&) = delete;
    TPackageLoader& operator=(const TPackageLoader&) = delete;

    // Loads `fileName` and runs its entry point; returns its module handle. Raises
    // EPackageError "Can't load package <file>: <reason>" when the library cannot be loaded
    // or has no entry point, and when it is loaded already; an exception of the entry point
    // unloads the package (with what it had registered) and propagates as EPackageError naming the file:
    // "Can't load package <file>: <message>".
    HMODULE LoadPackage(const std::string& fileName);
    // Removes the package's registrations (module unload listeners run first), then
    // unloads the library, also when a listener fails (its exception then propagates).
    // Raises EPackageError for a module this loader did not load.
    void UnloadPackage(HMODULE module);

    const std::vector<TPackageInfo>& Packages() const { return FPackages; }
    // The loaded package with that module handle; null when none.
    const TPackageInfo* FindPackage(HMODULE module) const;

private:
    void Unload(std::size_t index);

    std::vector<TPackageInfo> FPackages;
    std::vector<void*> FHandles;  // index for index with FPackages
    // Index for index with FPackages: the platform libraries loaded for the package (the
    // program had not loaded them), closed after it.
    std::vector<std::vector<void*>> FLibraries;
};

} // namespace vcl
