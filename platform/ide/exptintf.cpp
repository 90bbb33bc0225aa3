#include "ide/exptintf.h"

#include "ide/idehost.h"

namespace vcl {

void RegisterLibraryExpert(TIExpert* expert) {
    if (!expert) return;
    TIDEHost* host = TIDEHost::Current();
    if (!host) {
        std::string name = expert->GetName();
        expert->Release();
        throw EInvalidOperation("Cannot register expert " + name + ": no host is running");
    }
    host->RegisterExpert(expert);
}

} // namespace vcl
