/*
 * Two jobs share this code: a process-wide list of lookup functions for components by name, and
 * helpers that run a TReader or TWriter over a string or file stream. The list sits behind one
 * mutex, and registering, unregistering and searching all reach it through Finders(). File writing
 * goes through ComponentToString, so both output paths produce the same text.
 */
#include "rtl/filer.h"

#include <algorithm>
#include <mutex>

namespace vcl {

namespace {
struct GlobalFinders {
    std::mutex Lock;
    std::vector<TFindGlobalComponent> Procs;
};
// The function-local static is built on first use, so a finder can be registered during static
// initialization of another unit.
GlobalFinders& Finders() {
    static GlobalFinders f;
    return f;
}
} // namespace

void RegisterFindGlobalComponentProc(TFindGlobalComponent proc) {
    auto& f = Finders();
    std::lock_guard guard(f.Lock);
    // Null and already registered functions are ignored, so one unregister call undoes repeated
    // registrations.
    if (proc && std::find(f.Procs.begin(), f.Procs.end(), proc) == f.Procs.end()) f.Procs.push_back(proc);
}

void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc) {
    auto& f = Finders();
    std::lock_guard guard(f.Lock);
    f.Procs.erase(std::remove(f.Procs.begin(), f.Procs.end(), proc), f.Procs.end());
}

TComponent* FindGlobalComponent(const std::string& name) {
    std::vector<TFindGlobalComponent> procs;
    {
        auto& f = Finders();
        std::lock_guard guard(f.Lock);
        // The search runs over this snapshot, so a finder unregistered meanwhile by another thread
        // may still be called once more.
        procs = f.Procs;
    }
    // Called unlocked: a finder may look through components that register finders themselves.
    for (TFindGlobalComponent proc : procs)
        if (TComponent* c = proc(name)) return c;
    return nullptr;
}

std::string ComponentToString(TComponent* root) {
    TStringStream stream;
    TWriter writer(stream);
    writer.WriteRootComponent(root);
    return stream.DataString();
}

TComponent* ReadComponentFromString(const std::string& text, TComponent* root, TComponent* owner) {
    TStringStream stream(text);
    TReader reader(stream);
    return reader.ReadRootComponent(root, owner);
}

TComponent* ReadComponentResFile(const std::string& fileName, TComponent* root) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    TReader reader(stream);
    return reader.ReadRootComponent(root);
}

void WriteComponentResFile(const std::string& fileName, TComponent* root) {
    // Written whole first, so that a failing writer leaves an existing file as it was.
    std::string text = ComponentToString(root);
    TFileStream stream(fileName, fmCreate);
    stream.WriteString(text);
}

} // namespace vcl
