#pragma once
// Registrations credited to a module of their own while the object lives, removed with
// UnRegisterModule when it goes: tests register without leaving anything behind.

#include "design/registration.h"

namespace designtest {

class TScratchModule {
public:
    TScratchModule() : FModule(NextModule()), FScope(FModule) {}
    ~TScratchModule() { vcl::UnRegisterModule(FModule); }
    TScratchModule(const TScratchModule&) = delete;
    TScratchModule& operator=(const TScratchModule&) = delete;
    vcl::HMODULE Module() const { return FModule; }

private:
    // Handles no loaded module has: far below any mapping.
    static vcl::HMODULE NextModule() {
        static vcl::HMODULE next = 0x7a000;
        return next += 0x10;
    }
    vcl::HMODULE FModule;
    vcl::TRegisteringModule FScope;
};

} // namespace designtest
