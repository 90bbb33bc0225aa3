#include "ide/exptintf.h"

#include "design/registration.h"
#include "ide/idehost.h"

namespace vcl {

void RegisterLibraryExpert(TIExpert* expert) {
    // The expert's code is the caller's: it goes when that module unloads.
    const HMODULE caller = ModuleFromAddress(__builtin_return_address(0));
    if (!expert) return;
    TIDEHost* host = TIDEHost::Current();
    if (!host) {
        std::string name = expert->GetName();
        expert->Release();
        throw EInvalidOperation("Cannot register expert " + name + ": no host is running");
    }
    host->RegisterExpert(expert, caller ? caller : RegisteringModule());
}

} // namespace vcl
