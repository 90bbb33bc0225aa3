/*
 * Builds the designer's main menu, keeps the open project and files, and owns the registered
 * experts until shutdown or until their module unloads. The constructor publishes the host through
 * GCurrent and ToolServices once the menu stands and the reopen lists are loaded; Shutdown
 * withdraws both. Opening or closing first asks the notifiers, then changes the state, then
 * updates a reopen list, which is saved and redrawn as a submenu whose entries call OpenProject
 * and OpenFile again. Menu changes by plug-ins are recorded with their module, so ModuleUnloading
 * can undo them.
 */
#include "ide/idehost.h"

#include <algorithm>
#include <exception>

#include "design/registration.h"
#include "rtl/registry.h"

namespace vcl {

namespace {
TIDEHost* GCurrent = nullptr;

constexpr const char* ClosedProjectsSection = "Closed Projects";
constexpr const char* ClosedFilesSection = "Closed Files";

TMenuItemAdapter* AddSeparator(TMenuItemAdapter* menu) { return menu->Add("", "-"); }
} // namespace

TIDEHost* TIDEHost::Current() { return GCurrent; }

// The order matters: BuildMenu creates the Reopen item that RebuildReopenMenu looks up, and
// LoadClosed fills the lists it shows. A throw for a second host leaves the running one untouched,
// since GCurrent and ToolServices are assigned only afterwards and no destructor runs for a
// half-built object.
TIDEHost::TIDEHost(TIDEHostOptions options)
    : FOptions(std::move(options)), FMenuOwner(std::make_unique<TComponent>(nullptr)),
      FMainMenu(new TMainMenu(FMenuOwner.get())), FMenuTree(std::make_unique<TMenuAdapterTree>(FMainMenu)) {
    if (GCurrent) throw EInvalidOperation("A host is running already");
    BuildMenu();
    LoadClosed();
    RebuildReopenMenu();
    GCurrent = this;
    ToolServices = this;
    // The listener captures this, so Shutdown has to remove it before the host goes.
    FUnloadListener = AddModuleUnloadListener([this](HMODULE module) { ModuleUnloading(module); });
}

TIDEHost::~TIDEHost() {
    try {
        Shutdown();
    } catch (...) {
        // A destructor cannot report it; Shutdown has done everything else.
    }
}

// Names given here are keys: RebuildReopenMenu finds FileClosedFilesItem and RegisterExpert finds
// HelpExpertsSeparator, both without a null check, so renaming either item means changing its
// lookup too. Items added without a handler do nothing of the host's own when clicked.
void TIDEHost::BuildMenu() {
    TMenuItemAdapter* file = FMenu().Add("FileMenu", "&File");
    file->Add("FileNewItem", "&New...");
    file->Add("FileNewApplicationItem", "New Application");
    file->Add("FileNewFormItem", "New &Form");
    file->Add("FileOpenItem", "&Open...");
    file->Add("FileOpenProjectItem", "Open Project...");
    file->Add("FileClosedFilesItem", "&Reopen");
    AddSeparator(file);
    file->Add("FileSaveItem", "&Save");
    file->Add("FileSaveAsItem", "Save &As...");
    file->Add("FileSaveProjectAsItem", "Save Pro&ject As...");
    file->Add("FileSaveAllItem", "Sav&e All");
    file->Add("FileCloseItem", "&Close", [this] {
        std::string current = GetCurrentFile();
        if (!current.empty()) CloseFile(current);
    });
    file->Add("FileCloseAllItem", "C&lose All", [this] { CloseProject(); });
    AddSeparator(file);
    file->Add("FilePrintItem", "&Print...");
    AddSeparator(file);
    file->Add("FileExitItem", "E&xit", [this] { Shutdown(); });

    TMenuItemAdapter* edit = FMenu().Add("EditMenu", "&Edit");
    edit->Add("EditUndoItem", "&Undo");
    edit->Add("EditRedoItem", "&Redo");
    AddSeparator(edit);
    edit->Add("EditCutItem", "Cu&t");
    edit->Add("EditCopyItem", "&Copy");
    edit->Add("EditPasteItem", "&Paste");
    edit->Add("EditDeleteItem", "&Delete");
    edit->Add("EditSelectAllItem", "Se&lect All");

    TMenuItemAdapter* view = FMenu().Add("ViewMenu", "&View");
    view->Add("ViewObjectInspectorItem", "&Object Inspector");
    view->Add("ViewComponentPaletteItem", "Component &Palette");

    TMenuItemAdapter* project = FMenu().Add("ProjectMenu", "&Project");
    project->Add("ProjectAddItem", "&Add to Project...");
    project->Add("ProjectRemoveItem", "&Remove from Project...");

    TMenuItemAdapter* component = FMenu().Add("ComponentMenu", "&Component");
    component->Add("ComponentInstallPackagesItem", "Install &Packages...");

    TMenuItemAdapter* tools = FMenu().Add("ToolsMenu", "&Tools");
    tools->Add("ToolsOptionsItem", "&Environment Options...");

    TMenuItemAdapter* help = FMenu().Add("HelpMenu", "&Help");
    help->Add("HelpContentsItem", "&Contents");
    // Added by hand rather than with AddSeparator because it needs a name to be found by.
    help->Add("HelpExpertsSeparator", "-");
    help->Add("HelpAboutItem", "&About...");
}

// ---- shutting down and unloading ----

void TIDEHost::ReleaseExpert(TExpertRec& rec) {
    // The menu item goes before the expert, because its click handler holds the bare expert
    // pointer. The handle reads null when the item has already been freed, and then there is
    // nothing to delete.
    if (TIDEMenuItem* item = rec.MenuItem ? *rec.MenuItem : nullptr) item->Parent()->Delete(item->MenuIndex());
    TIExpert* expert = rec.Expert;
    rec.Expert = nullptr;
    expert->Release();
}

// Works once; later calls, including the destructor's, return at once. The first exception is kept
// while the remaining steps run, and is rethrown at the end.
void TIDEHost::Shutdown() {
    if (FShutDown) return;
    // Set before any expert is released, so a destructor that calls Shutdown again returns here
    // and one that registers a new expert is refused.
    FShutDown = true;
    std::exception_ptr failure;
    // Experts go while the host still serves them: their destructors may use ToolServices.
    while (!FExperts.empty()) {
        TExpertRec rec = FExperts.back();
        // The record leaves the list before the release, so code run by the expert's destructor no
        // longer finds it through Expert or ExpertCount.
        FExperts.pop_back();
        try {
            ReleaseExpert(rec);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    // The unload listener is still in place here, so ModuleUnloading can clear what each package
    // put into the menu.
    while (!FPackages.Packages().empty()) {
        try {
            FPackages.UnloadPackage(FPackages.Packages().back().Module);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    // No plug-in code remains to run.
    for (TPlugInItem& p : FPlugInItems)
        if (TIDEMenuItem* item = *p.Item) item->SetPlugInClick({});
    FPlugInItems.clear();
    RemoveModuleUnloadListener(FUnloadListener);
    if (GCurrent == this) GCurrent = nullptr;
    if (ToolServices == this) ToolServices = nullptr;
    if (failure) std::rethrow_exception(failure);
}

void TIDEHost::ModuleUnloading(HMODULE module) {
    std::exception_ptr failure;
    // Counting down by index keeps the walk valid across the erase: removing entry i shifts only
    // entries already visited.
    for (std::size_t i = FExperts.size(); i-- > 0;) {
        if (FExperts[i].Module != module) continue;
        TExpertRec rec = FExperts[i];
        FExperts.erase(FExperts.begin() + static_cast<std::ptrdiff_t>(i));
        try {
            ReleaseExpert(rec);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    // What the module's plug-ins put into the menu goes with their code.
    std::vector<TPlugInItem> items;
    for (const TPlugInItem& p : FPlugInItems)
        if (p.Module == module) items.push_back(p);
    // The records are taken out before any item is touched; the loop below works on its own copy.
    std::erase_if(FPlugInItems, [&](const TPlugInItem& p) { return p.Module == module; });
    // Last inserted first, so an item a plug-in placed inside its own submenu goes before that
    // submenu. An item freed in the meantime shows up as a null handle and is skipped.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TIDEMenuItem* item = *it->Item;
        if (!item) continue;
        if (it->Inserted && item->Parent()) item->Parent()->Delete(item->MenuIndex());
        else item->SetPlugInClick({});
    }
    if (failure) std::rethrow_exception(failure);
}

// ---- experts ----

void TIDEHost::RegisterExpert(TIExpert* expert, HMODULE module) {
    if (!expert) return;
    std::string id = expert->GetIDString();
    bool taken = std::any_of(FExperts.begin(), FExperts.end(),
                             [&](const TExpertRec& r) { return r.Expert->GetIDString() == id; });
    if (taken || FShutDown) {
        expert->Release();
        if (FShutDown) throw EInvalidOperation("Cannot register expert " + id + ": the host has shut down");
        throw EInvalidOperation("An expert with ID " + id + " is already registered");
    }
    TExpertRec rec{expert, module, nullptr};
    if (expert->GetStyle() == esStandard) {
        // A standard expert's item goes into the Help menu, before the separator above About.
        TIDEMenuItem* separator = FMenu().Find("HelpExpertsSeparator");
        TIDEMenuItem* help = separator->Parent();
        // Inserting at the separator's own index pushes it down, so experts appear in order of
        // registration. With Contents at 0 and the separator at 1, the first expert lands at 1 and
        // the separator moves to 2, where the second expert then goes.
        TIDEMenuItem* item = help->InsertNew(separator->MenuIndex());
        item->SetCaption(expert->GetMenuText());
        TExpertState state = expert->GetState();
        item->SetEnabled(state.Contains(esEnabled));
        item->SetChecked(state.Contains(esChecked));
        item->SetOnClick([expert] { expert->Execute(); });
        rec.MenuItem = item->Handle();
    }
    FExperts.push_back(rec);
}

TIExpert* TIDEHost::Expert(int index) const {
    if (index < 0 || index >= ExpertCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FExperts[static_cast<std::size_t>(index)].Expert;
}

void TIDEHost::PlugInItemInserted(TIDEMenuItem* item, HMODULE module) {
    // A handle is stored instead of the item pointer, so a record whose item has been freed can be
    // recognised.
    FPlugInItems.push_back({item->Handle(), module, true});
}

void TIDEHost::PlugInClickSet(TIDEMenuItem* item, HMODULE module) {
    for (const TPlugInItem& p : FPlugInItems)
        if (*p.Item == item) return;  // inserted by a plug-in: goes as a whole
    FPlugInItems.push_back({item->Handle(), module, false});
}

// ---- projects and files ----

bool TIDEHost::Notify(TFileNotification code, const std::string& fileName) {
    // One flag is passed to all notifiers in turn, and a cancel does not stop the round: later
    // notifiers still hear of the event.
    bool cancel = false;
    // A copy: a notifier may remove itself.
    std::vector<TIAddInNotifier*> notifiers = FNotifiers;
    for (TIAddInNotifier* n : notifiers) {
        // Skips a notifier that an earlier one removed during this round, as its pointer may no
        // longer be valid. One added during the round is not in the copy and first hears the next
        // event.
        if (std::find(FNotifiers.begin(), FNotifiers.end(), n) == FNotifiers.end()) continue;
        n->FileNotification(code, fileName, cancel);
    }
    return !cancel;
}

bool TIDEHost::OpenProject(const std::string& projName) {
    // The new project is put to the notifiers before the current one is closed, so a refusal here
    // changes nothing.
    if (projName.empty() || !Notify(fnProjectOpening, projName)) return false;
    if (!FProject.empty() && !CloseProject()) return false;
    FProject = projName;
    // Reopening the project that is already open also passes here: CloseProject has just put it on
    // the list, and this takes it off again.
    RemoveClosed(FClosedProjects, projName, ClosedProjectsSection);
    Notify(fnProjectOpened, projName);
    return true;
}

bool TIDEHost::CloseProject() {
    if (FProject.empty() || !Notify(fnProjectClosing, FProject)) return false;
    // A copy, because CloseFile removes entries from FFiles. Files close from the current one
    // backwards; if one refuses, the project stays open and the files closed before it stay
    // closed.
    std::vector<std::string> files = FFiles;
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (!CloseFile(*it)) return false;
    std::string closed = FProject;
    FProject.clear();
    AddClosed(FClosedProjects, closed, ClosedProjectsSection);
    return true;
}

bool TIDEHost::OpenFile(const std::string& fileName) {
    if (fileName.empty() || !Notify(fnFileOpening, fileName)) return false;
    // FFiles is ordered by last opening, with the current file at the end. Opening A while the
    // list is A, B gives B, A, so A becomes current without a duplicate, and the indexes
    // GetUnitName takes shift.
    std::erase(FFiles, fileName);
    FFiles.push_back(fileName);
    RemoveClosed(FClosedFiles, fileName, ClosedFilesSection);
    Notify(fnFileOpened, fileName);
    return true;
}

bool TIDEHost::CloseFile(const std::string& fileName) {
    if (!IsFileOpen(fileName) || !Notify(fnFileClosing, fileName)) return false;
    std::erase(FFiles, fileName);
    AddClosed(FClosedFiles, fileName, ClosedFilesSection);
    return true;
}

bool TIDEHost::IsFileOpen(const std::string& fileName) {
    return std::find(FFiles.begin(), FFiles.end(), fileName) != FFiles.end();
}

std::string TIDEHost::GetCurrentFile() { return FFiles.empty() ? std::string() : FFiles.back(); }

// An index out of range gives an empty name, whereas Expert raises an exception.
std::string TIDEHost::GetUnitName(int index) {
    if (index < 0 || index >= GetUnitCount()) return {};
    return FFiles[static_cast<std::size_t>(index)];
}

TIMainMenuIntf* TIDEHost::GetMainMenu() { return MainMenuIntf(&FMenu()); }

bool TIDEHost::AddNotifier(TIAddInNotifier* notifier) {
    if (!notifier || std::find(FNotifiers.begin(), FNotifiers.end(), notifier) != FNotifiers.end()) return false;
    FNotifiers.push_back(notifier);
    return true;
}

bool TIDEHost::RemoveNotifier(TIAddInNotifier* notifier) {
    auto it = std::find(FNotifiers.begin(), FNotifiers.end(), notifier);
    if (it == FNotifiers.end()) return false;
    FNotifiers.erase(it);
    return true;
}

// ---- reopen lists ----

std::vector<std::string> TIDEHost::ClosedProjects() const { return FClosedProjects; }
std::vector<std::string> TIDEHost::ClosedFiles() const { return FClosedFiles; }

void TIDEHost::LoadClosed() {
    TRegIniFile settings(FOptions.BaseRegistryKey);
    for (auto [list, section] : {std::pair{&FClosedProjects, ClosedProjectsSection}, std::pair{&FClosedFiles, ClosedFilesSection}}) {
        list->clear();
        for (int i = 0; i < FOptions.MaxClosed; ++i) {
            std::string name = settings.ReadString(section, "File" + std::to_string(i), "");
            // The first missing or empty value ends the list, so entries after a gap are not read.
            if (name.empty()) break;
            list->push_back(name);
        }
    }
}

void TIDEHost::SaveClosed(const std::vector<std::string>& list, const char* section) {
    TRegIniFile settings(FOptions.BaseRegistryKey);
    // Erasing first keeps a shortened list from leaving old values behind: going from three
    // entries to two would otherwise keep File2, and LoadClosed would read it back.
    settings.EraseSection(section);
    for (std::size_t i = 0; i < list.size(); ++i) settings.WriteString(section, "File" + std::to_string(i), list[i]);
}

void TIDEHost::AddClosed(std::vector<std::string>& list, const std::string& name, const char* section) {
    // Removing the name before inserting it in front moves a known entry to the top instead of
    // listing it twice.
    std::erase(list, name);
    list.insert(list.begin(), name);
    // Drops the oldest entry, at the back: with a limit of 10, an eleventh name pushes out the
    // last one.
    if (static_cast<int>(list.size()) > FOptions.MaxClosed) list.resize(static_cast<std::size_t>(FOptions.MaxClosed));
    SaveClosed(list, section);
    RebuildReopenMenu();
}

void TIDEHost::RemoveClosed(std::vector<std::string>& list, const std::string& name, const char* section) {
    if (std::find(list.begin(), list.end(), name) == list.end()) return;
    std::erase(list, name);
    SaveClosed(list, section);
    RebuildReopenMenu();
}

// Often runs inside a click on one of the entries it frees, since opening an entry takes it off
// its list. The handlers therefore capture the name by value, and TMenuItemAdapter::Click runs a
// copy of the handler.
void TIDEHost::RebuildReopenMenu() {
    auto* reopen = static_cast<TMenuItemAdapter*>(FMenu().Find("FileClosedFilesItem"));
    reopen->Clear();
    // Numbering runs on across both lists: two projects get 0 and 1, and the first file gets 2.
    int number = 0;
    for (const std::string& project : FClosedProjects)
        reopen->Add("", "&" + std::to_string(number++) + " " + project, [this, project] { OpenProject(project); });
    if (!FClosedProjects.empty() && !FClosedFiles.empty()) AddSeparator(reopen);
    for (const std::string& file : FClosedFiles)
        reopen->Add("", "&" + std::to_string(number++) + " " + file, [this, file] { OpenFile(file); });
    reopen->SetEnabled(reopen->Count() > 0);
}

} // namespace vcl
