// Experts: registration, ownership by the host, and an add-in expert that works on the main
// menu through the menu item interfaces.

#include "host_fixture.h"

namespace idetest {
namespace {

// Inserts "Clear &History" after the reopen item and toggles its check mark when chosen,
// as an add-in expert does.
class TCheckItemExpert : public TIExpert {
public:
    // All the menu work happens during construction, so a host must already be running and
    // ToolServices set. If an item is not found the constructor throws, and the destructor, with
    // its log entry, does not run.
    explicit TCheckItemExpert(std::vector<std::string>& log) : FLog(log) {
        TIntf<TIMainMenuIntf> menu(ToolServices->GetMainMenu());
        TIntf<TIMenuItemIntf> reopen(menu->FindMenuItem("FileClosedFilesItem"));
        if (!reopen) throw EInvalidOperation("Cannot find FileClosedFilesItem menu item");
        TIntf<TIMenuItemIntf> parent(reopen->GetParent());
        if (!parent) throw EInvalidOperation("No menu parent for FileClosedFilesItem");
        // The new item is visible in any case but enabled only if its parent menu is.
        TIMenuFlags flags{mfVisible};
        if (parent->GetFlags().Contains(mfEnabled)) flags.Include(mfEnabled);
        // Index plus one puts the item directly below the reopen item. The click handler is bound
        // to this object, so it must not be called once the expert is destroyed.
        FItem = parent->InsertItem(reopen->GetIndex() + 1, "Clear &History", "FileClearClosedFiles",
                                   "This is a new menu item", 0, 0, 0, flags,
                                   TIMenuClickEvent(this, &TCheckItemExpert::MenuClick));
    }

    std::string GetName() override { return "Check Item Expert"; }
    std::string GetAuthor() override { return "Zorva tests"; }
    std::string GetComment() override { return "A check item in the File menu"; }
    std::string GetPage() override { return {}; }
    HICON GetGlyph() override { return 0; }
    TExpertStyle GetStyle() override { return esAddIn; }
    TExpertState GetState() override { return {esEnabled}; }
    std::string GetIDString() override { return "ZorvaTests.CheckItem"; }
    std::string GetMenuText() override { return {}; }
    void Execute() override { FLog.push_back("execute"); }

    void MenuClick(TIMenuItemIntf* sender) {
        bool checked = sender->GetFlags().Contains(mfChecked);
        // The first set names the flags to change and the second gives their new values, so only
        // the check mark is touched and the item stays visible and enabled.
        sender->SetFlags({mfChecked}, checked ? TIMenuFlags{} : TIMenuFlags{mfChecked});
        // Read back from the item instead of being assumed, so the log shows what the menu really
        // took over.
        Marked = sender->GetFlags().Contains(mfChecked);
        FLog.push_back(Marked ? "checked" : "unchecked");
    }
    // The check state after the last click, kept here so that the destructor can report it without
    // asking the item.
    bool Marked = false;

protected:
    // Being protected, it keeps tests from deleting the expert directly; its end comes through the
    // host. The item held since construction is released here.
    ~TCheckItemExpert() override {
        FLog.push_back(std::string("destroyed ") + (Marked ? "marked" : "unmarked"));
        if (FItem) FItem->Release();
    }

private:
    // Only a reference, and the destructor still writes to it, so the log must outlive the expert.
    // Tests with a local log therefore end the host's hold on the expert before they return.
    std::vector<std::string>& FLog;
    TIMenuItemIntf* FItem = nullptr;
};

TEST_F(HostTest, AnAddInExpertInsertsAnItemAfterTheReopenItemTogglesItAndIsDestroyedAtShutdown) {
    std::vector<std::string> log;
    // The expert is constructed, and its menu item inserted, before registration begins. From this
    // call on the host owns it.
    RegisterLibraryExpert(new TCheckItemExpert(log));
    ASSERT_EQ(Host->ExpertCount(), 1);

    TIDEMenuItem* reopen = Host->FindMenuItem("FileClosedFilesItem");
    TIDEMenuItem* item = Host->FindMenuItem("FileClearClosedFiles");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Parent(), reopen->Parent());
    EXPECT_EQ(item->MenuIndex(), reopen->MenuIndex() + 1);
    EXPECT_EQ(item->Caption(), "Clear &History");
    EXPECT_EQ(item->Hint(), "This is a new menu item");
    EXPECT_TRUE(item->Visible());
    EXPECT_TRUE(item->Enabled());
    EXPECT_FALSE(item->Checked());

    item->Click();
    EXPECT_TRUE(item->Checked());
    item->Click();
    EXPECT_FALSE(item->Checked());
    item->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"checked", "unchecked", "checked"}));

    Host->Shutdown();
    EXPECT_EQ(log.back(), "destroyed marked");
    EXPECT_EQ(Host->ExpertCount(), 0);
    EXPECT_EQ(ToolServices, nullptr);
    // After shutdown no plug-in code runs from the menu.
    item->Click();
    // Three clicks and the destructor's entry make four; the click after shutdown adds none.
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(HostTest, ExpertsAreDestroyedLastRegisteredFirst) {
    std::vector<std::string> log;
    RegisterLibraryExpert(new TLoggingExpert(log, "A"));
    RegisterLibraryExpert(new TLoggingExpert(log, "B"));
    // Destroying the host without calling Shutdown first must clean up its experts as well.
    Host.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed B", "destroyed A"}));
}

TEST_F(HostTest, ChoosingExitShutsTheHostDown) {
    std::vector<std::string> log;
    RegisterLibraryExpert(new TLoggingExpert(log, "A"));
    Host->FindMenuItem("FileExitItem")->Click();
    EXPECT_TRUE(Host->IsShutDown());
    EXPECT_EQ(log, std::vector<std::string>{"destroyed A"});
    EXPECT_EQ(ToolServices, nullptr);
}

TEST_F(HostTest, AStandardExpertGetsAHelpMenuItemThatRunsIt) {
    std::vector<std::string> log;
    RegisterLibraryExpert(new TLoggingExpert(log, "Links", esStandard));
    // The empty last argument is the expert's state: without esEnabled its menu item appears but
    // is disabled.
    RegisterLibraryExpert(new TLoggingExpert(log, "Off", esStandard, {}));
    TIDEMenuItem* help = Host->FindMenuItem("HelpMenu");
    std::vector<std::string> captions;
    for (int i = 0; i < help->Count(); ++i) captions.push_back(help->Item(i)->Caption());
    // Expert items stand between the contents item and the separator in order of registration,
    // which gives Links index 1 and Off index 2.
    EXPECT_EQ(captions, (std::vector<std::string>{"&Contents", "&Links", "&Off", "-", "&About..."}));

    help->Item(1)->Click();
    help->Item(2)->Click();  // disabled: nothing runs
    EXPECT_EQ(log, std::vector<std::string>{"execute Links"});
    EXPECT_FALSE(help->Item(2)->Enabled());
    // The item goes with its expert.
    Host->Shutdown();
    // Five entries less the two expert items leave three.
    EXPECT_EQ(help->Count(), 3);
}

// A plain TEST, since the HostTest fixture would bring a host. Registration takes ownership even
// when it fails: the expert is destroyed before the exception reaches the caller, who must not
// delete it again.
TEST(Experts, WithoutAHostRegisteringDestroysTheExpertAndRaises) {
    ASSERT_EQ(ToolServices, nullptr);
    std::vector<std::string> log;
    try {
        RegisterLibraryExpert(new TLoggingExpert(log, "Alone"));
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot register expert Expert Alone: no host is running");
    }
    EXPECT_EQ(log, std::vector<std::string>{"destroyed Alone"});
}

TEST_F(HostTest, ASecondExpertWithTheSameIdIsRefused) {
    std::vector<std::string> log;
    RegisterLibraryExpert(new TLoggingExpert(log, "Same"));
    try {
        RegisterLibraryExpert(new TLoggingExpert(log, "Same"));
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "An expert with ID Same is already registered");
    }
    // One entry so far: the refused newcomer is gone while the first expert stays registered.
    // Shutdown then adds the second, identical entry.
    EXPECT_EQ(log, std::vector<std::string>{"destroyed Same"});
    EXPECT_EQ(Host->ExpertCount(), 1);
    Host->Shutdown();
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed Same", "destroyed Same"}));
}

TEST_F(HostTest, OnlyOneHostRuns) {
    try {
        TIDEHost second;
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "A host is running already");
    }
    // The failed constructor must leave the global pointer on the first host, neither replaced nor
    // cleared.
    EXPECT_EQ(ToolServices, Host.get());
}

TEST_F(HostTest, AnExpertOfAPackageGoesWithThePackage) {
    // Loading alone registers the expert. The returned module handle is what the test later uses
    // to unload it.
    HMODULE module = Host->Packages().LoadPackage(ZORVA_TEST_EXPERT_PACKAGE);
    ASSERT_EQ(Host->ExpertCount(), 1);
    EXPECT_EQ(Host->Expert(0)->GetIDString(), "ZorvaTests.MarkExpert");
    TIDEMenuItem* item = Host->FindMenuItem("FileMarkItem");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->MenuIndex(), Host->FindMenuItem("FileClosedFilesItem")->MenuIndex() + 1);
    item->Click();
    EXPECT_TRUE(item->Checked());
    // This item is created while a click is handled, after loading has finished, so the host must
    // also tie items added later to their package.
    ASSERT_NE(Host->FindMenuItem("HelpMarkedItem"), nullptr) << "added from the click";

    // The expert and its menu items have to go before the package's code does, or the menu would
    // keep handlers pointing into unloaded code.
    Host->Packages().UnloadPackage(module);
    EXPECT_EQ(Host->ExpertCount(), 0);
    EXPECT_EQ(Host->FindMenuItem("FileMarkItem"), nullptr) << "the package's menu item went with its code";
    EXPECT_EQ(Host->FindMenuItem("HelpMarkedItem"), nullptr) << "so did the one it added later";
    // The expert lives in the package and has no access to a log in this test, so it is checked
    // through settings. Marked is 1 because the item was clicked once.
    EXPECT_EQ(Setting("Mark Expert", "Destroyed"), "1");
    EXPECT_EQ(Setting("Mark Expert", "Marked"), "1");
}

TEST_F(HostTest, ShuttingDownDestroysAPackagesExpertThenUnloadsThePackage) {
    Host->Packages().LoadPackage(ZORVA_TEST_EXPERT_PACKAGE);
    Host->Shutdown();
    EXPECT_TRUE(Host->Packages().Packages().empty());
    EXPECT_EQ(Setting("Mark Expert", "Destroyed"), "1");
    // No click came before shutdown, so the mark is 0, while Destroyed shows that the expert's
    // destructor still ran.
    EXPECT_EQ(Setting("Mark Expert", "Marked"), "0");
}

} // namespace
} // namespace idetest
