// Projects and files of the host: notifications to plug-ins, and the reopen lists in the
// File menu and the settings store.

#include "host_fixture.h"

namespace idetest {
namespace {

// Writes each notification to Heard in the order it arrives, as the enum name, a blank and the
// file name, for example "fnFileOpening /p/main.cpp". The tests keep it on the stack while the
// host lives until the fixture is torn down, so a test that adds one removes it before its body
// ends.
class TRecordingNotifier : public TIAddInNotifier {
public:
    void FileNotification(TFileNotification code, const std::string& fileName, bool& cancel) override {
        Heard.push_back(std::string(TypeInfo<TFileNotification>()->EnumName(code)) + " " + fileName);
        // The entry has been recorded by now, so a cancelled notification still shows in Heard.
        // Both the code and the name must match, and cancel is left as it came in when they do
        // not.
        if (code == CancelOn && fileName == CancelFile) cancel = true;
    }
    std::vector<std::string> Heard;
    // With this default the file and project notifications raised by these tests pass uncancelled,
    // since their codes differ from it.
    TFileNotification CancelOn = fnPackageUninstalled;
    std::string CancelFile;
};

// Reads the captions in menu order, separators included as "-". The item is looked up on each
// call, so this also works after Restart has replaced the host. The item must exist, as the result
// of the lookup is used unchecked.
std::vector<std::string> ReopenCaptions(TIDEHost& host) {
    TIDEMenuItem* reopen = host.FindMenuItem("FileClosedFilesItem");
    std::vector<std::string> captions;
    for (int i = 0; i < reopen->Count(); ++i) captions.push_back(reopen->Item(i)->Caption());
    return captions;
}

TEST_F(HostTest, NotifiersHearProjectsAndFilesOpenAndClose) {
    TRecordingNotifier notifier;
    EXPECT_TRUE(ToolServices->AddNotifier(&notifier));
    // A notifier that is already registered is refused. Were it added twice, the list below would
    // hold every event double.
    EXPECT_FALSE(ToolServices->AddNotifier(&notifier));
    EXPECT_TRUE(ToolServices->OpenProject("/p/Orders.zpr"));
    EXPECT_TRUE(ToolServices->OpenFile("/p/main.cpp"));
    EXPECT_TRUE(ToolServices->OpenFile("/p/orders.cpp"));
    EXPECT_EQ(ToolServices->GetProjectName(), "/p/Orders.zpr");
    EXPECT_EQ(ToolServices->GetCurrentFile(), "/p/orders.cpp");
    EXPECT_EQ(ToolServices->GetUnitCount(), 2);
    EXPECT_EQ(ToolServices->GetUnitName(0), "/p/main.cpp");
    EXPECT_TRUE(ToolServices->CloseProject());
    EXPECT_EQ(ToolServices->GetProjectName(), "");
    EXPECT_EQ(ToolServices->GetUnitCount(), 0);
    EXPECT_FALSE(ToolServices->CloseProject()) << "nothing to close";
    // Opening gives a pair of entries for the project and for each file. Closing the project
    // announces the project first and then its files, the last opened first: orders.cpp before
    // main.cpp. That makes 2 + 4 + 3 = 9 entries, and the second CloseProject, which had nothing
    // to close, added none.
    EXPECT_EQ(notifier.Heard, (std::vector<std::string>{
                                  "fnProjectOpening /p/Orders.zpr", "fnProjectOpened /p/Orders.zpr",
                                  "fnFileOpening /p/main.cpp", "fnFileOpened /p/main.cpp",
                                  "fnFileOpening /p/orders.cpp", "fnFileOpened /p/orders.cpp",
                                  "fnProjectClosing /p/Orders.zpr", "fnFileClosing /p/orders.cpp",
                                  "fnFileClosing /p/main.cpp"}));
    EXPECT_TRUE(ToolServices->RemoveNotifier(&notifier));
    EXPECT_FALSE(ToolServices->RemoveNotifier(&notifier));
    // With the notifier still registered this would add an opening and an opened entry, making 11
    // instead of 9.
    ToolServices->OpenFile("/p/x.cpp");
    EXPECT_EQ(notifier.Heard.size(), 9u);
}

TEST_F(HostTest, ANotifierCanCancelWhatIsAboutToHappen) {
    TRecordingNotifier notifier;
    ToolServices->AddNotifier(&notifier);
    notifier.CancelOn = fnFileOpening;
    notifier.CancelFile = "/p/locked.cpp";
    EXPECT_FALSE(ToolServices->OpenFile("/p/locked.cpp"));
    EXPECT_FALSE(ToolServices->IsFileOpen("/p/locked.cpp"));

    ToolServices->OpenProject("/p/A.zpr");
    ToolServices->OpenFile("/p/a.cpp");
    // The notifier compares these fields anew at each call, so the test can aim it at another
    // event without registering it again.
    notifier.CancelOn = fnFileClosing;
    notifier.CancelFile = "/p/a.cpp";
    // The refusal comes from the file, not from the project, yet the project's name and the file
    // must both still be there afterwards.
    EXPECT_FALSE(ToolServices->CloseProject()) << "a file that refuses to close keeps the project open";
    EXPECT_EQ(ToolServices->GetProjectName(), "/p/A.zpr");
    EXPECT_TRUE(ToolServices->IsFileOpen("/p/a.cpp"));
    ToolServices->RemoveNotifier(&notifier);
}

TEST_F(HostTest, ClosedProjectsAndFilesAreListedInTheReopenMenuAndKeptInTheSettings) {
    ToolServices->OpenProject("/p/A.zpr");
    ToolServices->OpenFile("/p/a.cpp");
    ToolServices->OpenFile("/p/b.cpp");
    // The order of closing decides the order of the lists: a.cpp goes first and b.cpp later with
    // its project, so b.cpp is the more recent and stands before a.cpp.
    ToolServices->CloseFile("/p/a.cpp");
    ToolServices->OpenProject("/p/B.zpr");  // closes A with its files
    EXPECT_EQ(Host->ClosedProjects(), std::vector<std::string>{"/p/A.zpr"});
    EXPECT_EQ(Host->ClosedFiles(), (std::vector<std::string>{"/p/b.cpp", "/p/a.cpp"}));
    // One count runs through both lists: the project takes 0, the separator takes no number, and
    // the files go on with 1 and 2.
    EXPECT_EQ(ReopenCaptions(*Host), (std::vector<std::string>{"&0 /p/A.zpr", "-", "&1 /p/b.cpp", "&2 /p/a.cpp"}));
    // In the store each section counts from File0 by itself, so b.cpp is File0 here although its
    // menu caption says 1.
    EXPECT_EQ(Setting("Closed Files", "File0"), "/p/b.cpp");
    EXPECT_EQ(Setting("Closed Projects", "File0"), "/p/A.zpr");

    // The new host starts with nothing opened or closed, so what it lists can only have come from
    // the settings store.
    Restart();
    EXPECT_EQ(Host->ClosedFiles(), (std::vector<std::string>{"/p/b.cpp", "/p/a.cpp"}));
    EXPECT_EQ(ReopenCaptions(*Host), (std::vector<std::string>{"&0 /p/A.zpr", "-", "&1 /p/b.cpp", "&2 /p/a.cpp"}));
}

TEST_F(HostTest, ChoosingAReopenEntryOpensItAndTakesItOffTheList) {
    ToolServices->OpenFile("/p/a.cpp");
    ToolServices->CloseFile("/p/a.cpp");
    ToolServices->OpenFile("/p/b.cpp");
    ToolServices->CloseFile("/p/b.cpp");
    TIDEMenuItem* reopen = Host->FindMenuItem("FileClosedFilesItem");
    // b.cpp was closed last and holds entry 0, which puts a.cpp at index 1. No project was closed,
    // so there is no separator to shift the index.
    reopen->Item(1)->Click();  // "&1 /p/a.cpp": the entry is rebuilt away while it runs
    EXPECT_TRUE(ToolServices->IsFileOpen("/p/a.cpp"));
    EXPECT_EQ(ReopenCaptions(*Host), std::vector<std::string>{"&0 /p/b.cpp"});
    EXPECT_EQ(Setting("Closed Files", "File0"), "/p/b.cpp");
    // The shorter list must also give up its last key. A File1 that still named a.cpp would fail
    // here even though the menu is right.
    EXPECT_EQ(Setting("Closed Files", "File1"), "");
}

TEST_F(HostTest, TheReopenListsKeepTheMostRecentEntries) {
    for (int i = 0; i < 6; ++i) {
        std::string name = "/p/" + std::to_string(i) + ".cpp";
        ToolServices->OpenFile(name);
        ToolServices->CloseFile(name);
    }
    ToolServices->OpenFile("/p/3.cpp");
    ToolServices->CloseFile("/p/3.cpp");
    // Four entries are kept. After the loop the list is 5, 4, 3, 2; opening 3 takes it out and
    // leaves 5, 4, 2, and closing it puts it in front. File 1, pushed out earlier, does not come
    // back to fill the gap.
    EXPECT_EQ(Host->ClosedFiles(), (std::vector<std::string>{"/p/3.cpp", "/p/5.cpp", "/p/4.cpp", "/p/2.cpp"}));
    EXPECT_TRUE(Host->FindMenuItem("FileClosedFilesItem")->Enabled());
}

TEST_F(HostTest, WhatAPlugInClearsAtShutdownStaysCleared) {
    ToolServices->OpenFile("/p/a.cpp");
    ToolServices->CloseFile("/p/a.cpp");
    // An expert that empties the list when it is destroyed, as a clear-history plug-in does.
    class TClearingExpert : public TIExpert {
    public:
        std::string GetName() override { return "Clearing"; }
        std::string GetAuthor() override { return {}; }
        std::string GetComment() override { return {}; }
        std::string GetPage() override { return {}; }
        HICON GetGlyph() override { return 0; }
        TExpertStyle GetStyle() override { return esAddIn; }
        TExpertState GetState() override { return {esEnabled}; }
        std::string GetIDString() override { return "ZorvaTests.Clearing"; }
        std::string GetMenuText() override { return {}; }
        void Execute() override {}

    protected:
        // Runs while Restart tears down the old host, so ToolServices must still answer at that
        // point. The host must not write its lists after this, or the cleared entries would
        // return.
        ~TClearingExpert() override {
            TRegIniFile settings(ToolServices->GetBaseRegistryKey());
            TStringList names;
            // The names are copied to a list of their own first, so deleting keys does not shift
            // the indexes of the loop.
            settings.ReadSection("Closed Files", names);
            for (int i = 0; i < names.Count(); ++i) settings.DeleteKey("Closed Files", names.Strings(i));
        }
    };
    // The test keeps no pointer and does not delete the expert; its destructor is protected, so
    // that is left to the registering side.
    RegisterLibraryExpert(new TClearingExpert);
    Restart();
    EXPECT_TRUE(Host->ClosedFiles().empty());
    EXPECT_TRUE(ReopenCaptions(*Host).empty());
    // An empty list disables the Reopen item itself, whereas a list with entries leaves it
    // enabled.
    EXPECT_FALSE(Host->FindMenuItem("FileClosedFilesItem")->Enabled());
}

} // namespace
} // namespace idetest
