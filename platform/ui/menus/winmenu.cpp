/*
 * Keeps one tree of menu items per window and offers the classic handle-based menu functions on
 * top of it. A handle is simply the root item, so the same functions also take another TMenuItem
 * tree, such as the one behind a form's main menu. The map in WindowMenus owns the window trees:
 * GetSystemMenu adds one on first request and ForgetWindowMenu destroys it, after which its handle
 * must not be used. Functions that change or query a single entry resolve it through Locate, by
 * position or by command.
 */
#include "ui/menus/winmenu.h"

#include <map>
#include <memory>

#include "ui/core/windows.h"
#include "ui/forms/form.h"
#include "ui/menus/detail/menutrack.h"
#include "ui/menus/detail/winmenu_internal.h"

namespace vcl {

namespace detail {

// Writes FCommand directly, so that an entry carries the number its creator chose; lookups by
// command compare against it.
struct TMenuItemAccess {
    static void SetCommand(TMenuItem* item, Word command) { item->FCommand = command; }
};

namespace {

// Built on the first call, so it does not depend on the order of static initialization. The items
// live on the heap, so a root keeps its address while the map grows.
std::map<HWND, std::unique_ptr<TMenuItem>>& WindowMenus() {
    static std::map<HWND, std::unique_ptr<TMenuItem>> menus;
    return menus;
}

// The result belongs to no parent yet; the caller has to add or insert it. A separator returns
// early with command 0 and no click handler.
TMenuItem* MakeEntry(HWND window, UINT flags, UINT id, const std::string& text) {
    auto* item = new TMenuItem(nullptr);
    if (flags & MF_SEPARATOR) {
        item->SetCaption(cLineCaption);
        TMenuItemAccess::SetCommand(item, 0);
        return item;
    }
    item->SetCaption(text);
    TMenuItemAccess::SetCommand(item, static_cast<Word>(id));
    // Either flag disables the entry: MF_GRAYED | MF_CHECKED (0x0009) gives one that is disabled
    // and checked.
    item->SetEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    item->SetChecked((flags & MF_CHECKED) != 0);
    item->SetDefault((flags & MF_DEFAULT) != 0);
    // Through the queue, so that Application.OnMessage sees the command.
    item->OnClick = [window, id](TObject*) { PostMessage(window, WM_SYSCOMMAND, id, 0); };
    return item;
}

// Only appends, so a root that already has entries must be cleared first, as GetSystemMenu does on
// revert. The row with a null text becomes the separator.
void FillClassic(HWND window, TMenuItem* root) {
    struct TEntry {
        UINT Id;
        const char* Text;
    };
    static const TEntry entries[] = {{static_cast<UINT>(SC_RESTORE), "&Restore"},  {static_cast<UINT>(SC_MOVE), "&Move"},
                                     {static_cast<UINT>(SC_SIZE), "&Size"},        {static_cast<UINT>(SC_MINIMIZE), "Mi&nimize"},
                                     {static_cast<UINT>(SC_MAXIMIZE), "Ma&ximize"}, {0, nullptr},
                                     {static_cast<UINT>(SC_CLOSE), "&Close"}};
    for (const TEntry& e : entries) {
        TMenuItem* item = e.Text ? MakeEntry(window, MF_STRING, e.Id, e.Text) : MakeEntry(window, MF_SEPARATOR, 0, "");
        if (e.Id == SC_CLOSE) {
            item->SetDefault(true);
            item->SetShortCut(ShortCut(VK_F4, {ssAlt}));
        }
        root->Add(item);
    }
}

// Depth first, testing an item before its submenu; with duplicate commands the first in that order
// wins. Lines are skipped because they carry command 0 and would otherwise answer a search for 0.
TMenuItem* FindByCommand(TMenuItem* parent, UINT id) {
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->IsLine() && item->Command() == id) return item;
        if (TMenuItem* inner = FindByCommand(item, id)) return inner;
    }
    return nullptr;
}

// MF_BYCOMMAND is zero, so a missing MF_BYPOSITION means `position` is a command number. Positions
// count only the direct children of `menu`, separators included, while commands are also found in
// submenus.
TMenuItem* Locate(HMENU menu, UINT position, UINT flags) {
    if (!menu) return nullptr;
    if (flags & MF_BYPOSITION) {
        // A huge value such as 0xFFFFFFFF turns into -1 here and fails the range check, which
        // makes InsertMenu append.
        int index = static_cast<int>(position);
        return index >= 0 && index < menu->Count() ? menu->Items(index) : nullptr;
    }
    return FindByCommand(menu, position);
}

// Finds the window from the handle, which new entries need for their click handler. Only a root in
// the map matches; a submenu gives null.
HWND WindowOfMenu(HMENU menu) {
    for (auto& [window, root] : WindowMenus())
        if (root.get() == menu) return window;
    return nullptr;
}

} // namespace

// Looks up without creating, unlike GetSystemMenu.
TMenuItem* WindowMenuOf(HWND window) {
    auto& menus = WindowMenus();
    auto it = menus.find(window);
    return it == menus.end() ? nullptr : it->second.get();
}

void ForgetWindowMenu(HWND window) { WindowMenus().erase(window); }

// Derives the entries' states from the window style. A maximized window with all the style bits
// gets Restore and Minimize enabled, and Move, Size and Maximize disabled. Commands not named
// here, Close among them, keep their state, and entries that were deleted are passed over.
void UpdateClassicStates(HWND window, TMenuItem* root) {
    DWORD style = GetWindowLong(window, GWL_STYLE);
    bool minimized = (style & WS_MINIMIZE) != 0, maximized = (style & WS_MAXIMIZE) != 0;
    auto set = [root](WPARAM id, bool enabled) {
        if (TMenuItem* item = FindByCommand(root, static_cast<UINT>(id))) item->SetEnabled(enabled);
    };
    set(SC_RESTORE, minimized || maximized);
    set(SC_MOVE, !maximized && !minimized);
    set(SC_SIZE, !maximized && !minimized && (style & WS_THICKFRAME));
    set(SC_MINIMIZE, !minimized && (style & WS_MINIMIZEBOX));
    set(SC_MAXIMIZE, !maximized && (style & WS_MAXIMIZEBOX));
}

} // namespace detail

using namespace detail;

HMENU GetSystemMenu(HWND window, bool revert) {
    if (!IsWindow(window)) return nullptr;
    auto& menus = WindowMenus();
    auto it = menus.find(window);
    if (revert) {
        if (it != menus.end()) {
            // Tracking ends before the entries go, since an open menu may still be showing them.
            // The root itself stays, so handles obtained earlier remain usable after the revert.
            EndTracking();
            it->second->Clear();
            FillClassic(window, it->second.get());
        }
        return nullptr;
    }
    if (it != menus.end()) return it->second.get();
    auto root = std::make_unique<TMenuItem>(nullptr);
    FillClassic(window, root.get());
    // Taken before the move, which leaves `root` null.
    HMENU result = root.get();
    menus.emplace(window, std::move(root));
    return result;
}

bool AppendMenu(HMENU menu, UINT flags, UINT id, const std::string& text) {
    if (!menu) return false;
    menu->Add(MakeEntry(WindowOfMenu(menu), flags, id, text));
    return true;
}

bool InsertMenu(HMENU menu, UINT position, UINT flags, UINT id, const std::string& text) {
    if (!menu) return false;
    TMenuItem* before = Locate(menu, position, flags);
    TMenuItem* item = MakeEntry(WindowOfMenu(menu), flags, id, text);
    // A match by command may sit in a submenu, so the new item goes to that entry's own parent and
    // takes its index there, not necessarily into `menu` itself.
    if (before && before->Parent()) before->Parent()->Insert(before->MenuIndex(), item);
    else menu->Add(item);
    return true;
}

bool DeleteMenu(HMENU menu, UINT position, UINT flags) {
    TMenuItem* item = Locate(menu, position, flags);
    if (!item) return false;
    delete item;
    return true;
}

// The entry is destroyed here as well, not just detached, so pointers to it end with the call.
bool RemoveMenu(HMENU menu, UINT position, UINT flags) { return DeleteMenu(menu, position, flags); }

// `flags` selects both the lookup and the new state: MF_BYPOSITION | MF_GRAYED (0x0401) disables
// the entry at that index, and without a state flag the entry is enabled. A result of 0 means it
// was enabled before.
int EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    TMenuItem* entry = Locate(menu, item, flags);
    if (!entry) return -1;
    int previous = entry->Enabled() ? static_cast<int>(MF_ENABLED) : static_cast<int>(MF_GRAYED);
    entry->SetEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    return previous;
}

int CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    TMenuItem* entry = Locate(menu, item, flags);
    if (!entry) return -1;
    int previous = entry->Checked() ? static_cast<int>(MF_CHECKED) : static_cast<int>(MF_UNCHECKED);
    entry->SetChecked((flags & MF_CHECKED) != 0);
    return previous;
}

// A plain enabled entry gives 0, so only -1 means that there is none. A disabled entry reports
// MF_GRAYED, whichever of the two flags disabled it.
int GetMenuState(HMENU menu, UINT item, UINT flags) {
    TMenuItem* entry = Locate(menu, item, flags);
    if (!entry) return -1;
    UINT state = 0;
    if (entry->IsLine()) state |= MF_SEPARATOR;
    if (!entry->Enabled()) state |= MF_GRAYED;
    if (entry->Checked()) state |= MF_CHECKED;
    if (entry->Default()) state |= MF_DEFAULT;
    if (entry->Count() > 0) state |= MF_POPUP;
    return static_cast<int>(state);
}

int GetMenuItemCount(HMENU menu) { return menu ? menu->Count() : -1; }

int GetMenuItemID(HMENU menu, int position) {
    if (!menu || position < 0 || position >= menu->Count()) return -1;
    TMenuItem* item = menu->Items(position);
    return item->IsLine() ? -1 : static_cast<int>(item->Command());
}

bool GetMenuItemRect(HWND window, HMENU menu, UINT index, TRect& rect) {
    if (!menu) return false;
    auto* form = dynamic_cast<TCustomForm*>(FindControl(window));
    if (form && FormMainMenu(*form) && FormMainMenu(*form)->Items() == menu) {
        TRect r = MenuBarItemRect(*form, static_cast<int>(index));
        if (r.IsEmpty()) return false;
        TRect wr;
        GetWindowRect(window, wr);
        // The bar's rectangle is relative to the window: a left edge of 10 in a window at 300
        // becomes 310 on the screen.
        rect = r;
        OffsetRect(rect, wr.Left, wr.Top);
        return true;
    }
    return OpenEntryRect(menu, static_cast<int>(index), rect);
}

std::string GetMenuString(HMENU menu, UINT item, UINT flags) {
    TMenuItem* entry = Locate(menu, item, flags);
    return entry ? entry->Caption() : std::string();
}

} // namespace vcl
