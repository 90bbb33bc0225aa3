#pragma once
// TIDEHost: the designer application's side of the plug-in interface. It builds the main
// menu (File, Edit, View, Project, Component, Tools, Help; the File menu's "Reopen" item,
// named FileClosedFilesItem, lists recently closed projects and files), keeps the open
// project and files, tells notifiers about them, owns the registered experts, loads
// packages, and is ToolServices while it lives.
//
// The recently closed projects and files live in the settings store under
// BaseRegistryKey, sections "Closed Projects" and "Closed Files" (values File0, File1 ...,
// most recent first), written at every change, so that whatever a plug-in does to them at
// shutdown stays done.

#include <memory>
#include <string>
#include <vector>

#include "design/packages.h"
#include "ide/exptintf.h"
#include "ide/menuadapter.h"

namespace vcl {

struct TIDEHostOptions {
    std::string BaseRegistryKey = "Software\\Zorva\\Designer\\1.0";
    // The most entries each reopen list keeps.
    int MaxClosed = 10;
};

class TIDEHost : public TIToolServices {
public:
    // Becomes ToolServices. Raises EInvalidOperation "A host is running already" when
    // another host lives.
    explicit TIDEHost(TIDEHostOptions options = {});
    // Shuts down when that has not happened yet.
    ~TIDEHost() override;
    TIDEHost(const TIDEHost&) = delete;
    TIDEHost& operator=(const TIDEHost&) = delete;

    // The running host; null when none.
    static TIDEHost* Current();

    // Destroys the experts (the last registered first) and unloads the packages (the last
    // loaded first); ToolServices is null afterwards. An exception of an expert's destructor
    // propagates after the rest is done.
    void Shutdown();
    bool IsShutDown() const { return FShutDown; }

    // The main menu's root: its children are the top-level menus, real TMenuItem objects of
    // the host's TMainMenu (Menu()).
    TMenuItemAdapter& MainMenu() { return FMenu(); }
    TMainMenu* Menu() const { return FMainMenu; }
    // The item named `name` in the main menu; null when none.
    TIDEMenuItem* FindMenuItem(const std::string& name) { return FMenu().Find(name); }

    // What RegisterLibraryExpert does (see exptintf.h): `module` is the module whose code
    // the expert is, released before that module unloads.
    void RegisterExpert(TIExpert* expert, HMODULE module);
    int ExpertCount() const { return static_cast<int>(FExperts.size()); }
    TIExpert* Expert(int index) const;

    // Packages load through the host, so that their experts go when they unload.
    TPackageLoader& Packages() { return FPackages; }

    // The reopen lists, most recent first.
    std::vector<std::string> ClosedProjects() const;
    std::vector<std::string> ClosedFiles() const;

    // Code of `module` inserted `item` (or set its click handler): the host removes it (or
    // the handler) when that module unloads. Called by the menu item interfaces.
    void PlugInItemInserted(TIDEMenuItem* item, HMODULE module);
    void PlugInClickSet(TIDEMenuItem* item, HMODULE module);

    // TIToolServices
    bool OpenProject(const std::string& projName) override;
    bool CloseProject() override;
    bool OpenFile(const std::string& fileName) override;
    bool CloseFile(const std::string& fileName) override;
    bool IsFileOpen(const std::string& fileName) override;
    std::string GetProjectName() override { return FProject; }
    std::string GetCurrentFile() override;
    int GetUnitCount() override { return static_cast<int>(FFiles.size()); }
    std::string GetUnitName(int index) override;
    std::string GetBaseRegistryKey() override { return FOptions.BaseRegistryKey; }
    TIMainMenuIntf* GetMainMenu() override;
    bool AddNotifier(TIAddInNotifier* notifier) override;
    bool RemoveNotifier(TIAddInNotifier* notifier) override;

private:
    struct TExpertRec {
        TIExpert* Expert;
        HMODULE Module;
        std::shared_ptr<TIDEMenuItem*> MenuItem;  // a standard expert's item
    };
    struct TPlugInItem {
        std::shared_ptr<TIDEMenuItem*> Item;
        HMODULE Module;
        bool Inserted;  // false: only its click handler is the plug-in's
    };

    void BuildMenu();
    // Returns false when a notifier cancelled.
    bool Notify(TFileNotification code, const std::string& fileName);
    void ModuleUnloading(HMODULE module);
    void ReleaseExpert(TExpertRec& rec);
    void AddClosed(std::vector<std::string>& list, const std::string& name, const char* section);
    void RemoveClosed(std::vector<std::string>& list, const std::string& name, const char* section);
    void LoadClosed();
    void SaveClosed(const std::vector<std::string>& list, const char* section);
    void RebuildReopenMenu();

    TIDEHostOptions FOptions;
    TMenuItemAdapter& FMenu() { return FMenuTree->Root(); }
    // The menu's items are owned by FMenuOwner; the adapters go before them.
    std::unique_ptr<TComponent> FMenuOwner;
    TMainMenu* FMainMenu;
    std::unique_ptr<TMenuAdapterTree> FMenuTree;
    TPackageLoader FPackages;
    std::vector<TExpertRec> FExperts;
    std::vector<TPlugInItem> FPlugInItems;
    std::vector<TIAddInNotifier*> FNotifiers;
    std::string FProject;
    std::vector<std::string> FFiles;
    std::vector<std::string> FClosedProjects;
    std::vector<std::string> FClosedFiles;
    int FUnloadListener = 0;
    bool FShutDown = false;
};

} // namespace vcl
