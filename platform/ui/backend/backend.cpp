/*
 * Holds one process-wide registry of window backends and picks the one a session runs on.
 * Registrations stay sorted by priority, so CreateBackend takes the first that reports itself
 * available; a factory set by SetBackendFactory bypasses the list. One mutex guards both.
 */
#include "ui/backend/backend.h"

#include <algorithm>
#include <mutex>

#include "rtl/exceptions.h"
#include "ui/core/detail/session.h"

namespace vcl {

namespace {
struct TRegistry {
    std::mutex Lock;
    std::vector<TBackendRegistration> Backends;
    std::function<std::unique_ptr<TBackend>()> Factory;
};

// Built on first use, so a registration made during static initialization finds the registry
// ready.
TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}
} // namespace

// A second registration under the same name replaces the first.
void RegisterBackend(TBackendRegistration registration) {
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    auto it = std::find_if(r.Backends.begin(), r.Backends.end(),
                           [&](const TBackendRegistration& b) { return b.Name == registration.Name; });
    if (it != r.Backends.end()) *it = std::move(registration);
    else r.Backends.push_back(std::move(registration));
    // The stable sort keeps backends of equal priority in registration order.
    std::stable_sort(r.Backends.begin(), r.Backends.end(),
                     [](const TBackendRegistration& a, const TBackendRegistration& b) { return a.Priority > b.Priority; });
}

void SetBackendFactory(std::function<std::unique_ptr<TBackend>()> factory) {
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    r.Factory = std::move(factory);
}

std::unique_ptr<TBackend> CreateBackend() {
    TRegistry& r = Registry();
    std::function<std::unique_ptr<TBackend>()> create;
    {
        // Available runs under this non-recursive lock, so it must not call back into the
        // registry. The chosen function is copied out and runs unlocked.
        std::lock_guard guard(r.Lock);
        if (r.Factory) {
            create = r.Factory;
        } else {
            for (const TBackendRegistration& b : r.Backends)
                if (!b.Available || b.Available()) {
                    create = b.Create;
                    break;
                }
        }
    }
    std::unique_ptr<TBackend> backend = create ? create() : nullptr;
    if (!backend) throw EInvalidOperation("No window backend is available");
    return backend;
}

std::vector<std::string> RegisteredBackends() {
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    std::vector<std::string> names;
    for (const TBackendRegistration& b : r.Backends) names.push_back(b.Name);
    return names;
}

TBackend& ActiveBackend() { return detail::Session().Backend(); }

} // namespace vcl
