/*
 * Gives each test a new TIDEHost whose settings live in a temporary folder, so tests do not share
 * reopen lists. The registry roots are redirected before the host is built and put back after it
 * is gone. Setting reads the store directly, past the host, and Restart replaces the host while
 * the store stays. TIntf takes care of the references that the menu interfaces hand out, and
 * TLoggingExpert writes its runs and its destruction to a log owned by the test.
 */
#pragma once
// A host over a private settings store, and small experts for the ide tests.

#include <gtest/gtest.h>

#include <memory>

#include "../rtl/temp_folder.h"
#include "ide/idehost.h"
#include "rtl/registry.h"

namespace idetest {

using namespace vcl;

class HostTest : public ::testing::Test {
protected:
    HostTest() {
        SetRegistryRoots(Folder.Path() + "/user", Folder.Path() + "/machine");
        Host = std::make_unique<TIDEHost>(Options);
    }
    ~HostTest() override {
        // The host goes first, so that whatever it or its experts write on the way out still lands
        // in the private folder.
        Host.reset();
        SetRegistryRoots("", "");
    }

    std::string Setting(const std::string& section, const std::string& name) {
        TRegIniFile settings(Options.BaseRegistryKey);
        return settings.ReadString(section, name, "");
    }

    // A fresh host, as after a restart.
    void Restart() {
        // The old host must be gone before the new one is built. Assigning alone would construct
        // the new one while the old was still alive and had not finished its shutdown.
        Host.reset();
        Host = std::make_unique<TIDEHost>(Options);
    }

    test::TTempFolder Folder;
    TIDEHostOptions Options{"Software\\Zorva\\DesignerTest", 4};
    std::unique_ptr<TIDEHost> Host;
};

// Releases an interface when it goes out of scope.
template <typename T>
struct TIntf {
    // Takes over the reference the caller already holds, without AddRef, and gives it back once in
    // the destructor.
    explicit TIntf(T* p = nullptr) : P(p) {}
    ~TIntf() {
        if (P) P->Release();
    }
    TIntf(const TIntf&) = delete;
    TIntf& operator=(const TIntf&) = delete;
    T* operator->() const { return P; }
    T* get() const { return P; }
    explicit operator bool() const { return P != nullptr; }
    T* P;
};

// An expert that records what happens to it in `log`.
class TLoggingExpert : public TIExpert {
public:
    TLoggingExpert(std::vector<std::string>& log, std::string id, TExpertStyle style = esAddIn,
                   TExpertState state = {esEnabled})
        : FLog(log), FID(std::move(id)), FStyle(style), FState(state) {}

    std::string GetName() override { return "Expert " + FID; }
    std::string GetAuthor() override { return "Zorva tests"; }
    std::string GetComment() override { return "Logs its life"; }
    std::string GetPage() override { return {}; }
    HICON GetGlyph() override { return 0; }
    TExpertStyle GetStyle() override { return FStyle; }
    TExpertState GetState() override { return FState; }
    std::string GetIDString() override { return FID; }
    std::string GetMenuText() override { return "&" + FID; }
    void Execute() override { FLog.push_back("execute " + FID); }

protected:
    ~TLoggingExpert() override { FLog.push_back("destroyed " + FID); }

private:
    // A reference that the destructor still writes to, so the log must outlive the expert.
    std::vector<std::string>& FLog;
    std::string FID;
    TExpertStyle FStyle;
    TExpertState FState;
};

} // namespace idetest
