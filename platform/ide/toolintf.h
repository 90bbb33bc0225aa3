#pragma once
// The host's side of the plug-in (expert) interface: reference-counted interfaces to its
// main menu and menu items, file notifications, and ToolServices, the services object a
// plug-in reaches the host through.
//
// Interfaces that a call returns belong to the caller, who calls Release when done with
// them. An interface to a menu item that has since been destroyed stays safe to call: its
// flags are [mfInvalid], its getters give empty values and its setters return false.

#include <string>

#include "ide/menumodel.h"
#include "rtl/object.h"

namespace vcl {

class TInterface {
public:
    TInterface() = default;
    TInterface(const TInterface&) = delete;
    TInterface& operator=(const TInterface&) = delete;

    // Adds a reference; returns the new count.
    int AddRef();
    // Drops a reference and frees the interface at zero; returns the new count.
    int Release();
    virtual int GetVersion() const { return 3; }

protected:
    virtual ~TInterface() = default;

private:
    int FRefCount = 1;
};

VCL_ENUM(TIMenuFlag, mfInvalid, mfEnabled, mfVisible, mfChecked, mfBreak, mfBarBreak, mfRadioItem)
using TIMenuFlags = TSet<TIMenuFlag>;

class TIMenuItemIntf : public TInterface {
public:
    // Removes the item (with its children) from the menu; false when it is gone already.
    virtual bool DestroyMenuItem() = 0;
    // Position in the parent; -1 for the menu's root and for a destroyed item.
    virtual int GetIndex() = 0;
    virtual int GetItemCount() = 0;
    // The child at `index`; null outside 0 .. GetItemCount() - 1.
    virtual TIMenuItemIntf* GetItem(int index) = 0;
    virtual std::string GetName() = 0;
    // The parent (the menu's root for a top-level item); null for the root.
    virtual TIMenuItemIntf* GetParent() = 0;
    virtual std::string GetCaption() = 0;
    virtual bool SetCaption(const std::string& caption) = 0;
    virtual std::string GetHint() = 0;
    virtual bool SetHint(const std::string& hint) = 0;
    virtual int GetShortCut() = 0;
    virtual bool SetShortCut(int shortCut) = 0;
    virtual int GetContext() = 0;
    virtual bool SetContext(int context) = 0;
    virtual int GetGroupIndex() = 0;
    virtual bool SetGroupIndex(int groupIndex) = 0;
    virtual TIMenuFlags GetFlags() = 0;
    // Sets each flag of `mask` to whether `flags` holds it; other flags stay. mfInvalid
    // cannot be set.
    virtual bool SetFlags(TIMenuFlags mask, TIMenuFlags flags) = 0;
    virtual TIMenuClickEvent GetOnClick() = 0;
    virtual bool SetOnClick(const TIMenuClickEvent& onClick) = 0;
    // Creates a child at `index` (clamped to 0 .. GetItemCount()) and returns its
    // interface; null when this item is gone or `name` is already used in the menu. The
    // host removes it again when the module whose code inserted it unloads.
    virtual TIMenuItemIntf* InsertItem(int index, const std::string& caption, const std::string& name,
                                       const std::string& hint, int shortCut, int context, int groupIndex,
                                       TIMenuFlags flags, const TIMenuClickEvent& onClick) = 0;
};

class TIMainMenuIntf : public TInterface {
public:
    // The menu's root: its children are the top-level menus (File, Edit ...).
    virtual TIMenuItemIntf* GetMenuItems() = 0;
    // The item named `name` anywhere in the menu (compared without regard to case); null
    // when there is none.
    virtual TIMenuItemIntf* FindMenuItem(const std::string& name) = 0;
};

// A new interface to a menu item of the model, or to a menu whose root is `root`; null for
// null. The caller releases it.
TIMenuItemIntf* MenuItemIntf(TIDEMenuItem* item);
TIMainMenuIntf* MainMenuIntf(TIDEMenuItem* root);

VCL_ENUM(TFileNotification, fnFileOpening, fnFileOpened, fnFileClosing, fnProjectOpening, fnProjectOpened,
         fnProjectClosing, fnAddedToProject, fnRemovedFromProject, fnDefaultDesktopLoad, fnDefaultDesktopSave,
         fnProjectDesktopLoad, fnProjectDesktopSave, fnPackageInstalled, fnPackageUninstalled)

// What a plug-in hears of the host's files and projects.
class TIAddInNotifier {
public:
    virtual ~TIAddInNotifier() = default;
    // Before "...ing" notifications, setting `cancel` stops the operation.
    virtual void FileNotification(TFileNotification notifyCode, const std::string& fileName, bool& cancel) = 0;
};

class TIToolServices {
public:
    virtual ~TIToolServices() = default;

    // Projects and files. Each returns false when a notifier cancelled it (or, for
    // closing, when there was nothing to close).
    virtual bool OpenProject(const std::string& projName) = 0;
    virtual bool CloseProject() = 0;
    virtual bool OpenFile(const std::string& fileName) = 0;
    virtual bool CloseFile(const std::string& fileName) = 0;
    virtual bool IsFileOpen(const std::string& fileName) = 0;
    // "" when no project is open.
    virtual std::string GetProjectName() = 0;
    // The file last opened that is still open; "" when none.
    virtual std::string GetCurrentFile() = 0;
    // The open files, in the order they were opened.
    virtual int GetUnitCount() = 0;
    virtual std::string GetUnitName(int index) = 0;
    // The settings key the host keeps its settings under (below HKEY_CURRENT_USER).
    virtual std::string GetBaseRegistryKey() = 0;

    // The host's main menu; the caller releases it.
    virtual TIMainMenuIntf* GetMainMenu() = 0;
    // False when the notifier is registered already (or not, for removal).
    virtual bool AddNotifier(TIAddInNotifier* notifier) = 0;
    virtual bool RemoveNotifier(TIAddInNotifier* notifier) = 0;
};

// The running host's services; null when no host runs.
extern TIToolServices* ToolServices;

} // namespace vcl
