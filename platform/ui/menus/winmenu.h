#pragma once
// The window menu (system menu) of a form or of the application window, by handle, with
// the classic functions. The menu is a tree of menu items; choosing an entry posts
// WM_SYSCOMMAND with the entry's command number to the window, where DefWindowProc does
// the classic action for the SC_ numbers (SC_CLOSE closes, SC_MINIMIZE minimises ...).
// It opens with Alt+Space or a click on the icon at the left of the title bar.

#include <string>

#include "ui/menus/menus.h"

namespace vcl {

// A menu handle: the root item of the menu's entries.
using HMENU = TMenuItem*;

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_BYPOSITION = 0x0400;

// The window's menu: created with the classic entries (Restore, Move, Size, Minimize,
// Maximize, a separator, Close) on first use. With `revert` the menu returns to the
// classic entries and the result is null. Null for an unknown window.
HMENU GetSystemMenu(HWND window, bool revert);
// Appends an entry: MF_STRING with `id` and `text`, or MF_SEPARATOR; MF_GRAYED and
// MF_CHECKED may be combined. False for a null menu.
bool AppendMenu(HMENU menu, UINT flags, UINT id, const std::string& text);
// Inserts an entry before the one at `position` (MF_BYPOSITION) or with command `position`
// (MF_BYCOMMAND, searched through submenus); an unknown position appends.
bool InsertMenu(HMENU menu, UINT position, UINT flags, UINT id, const std::string& text);
// Removes the entry (by command or by position); false when there is none.
bool DeleteMenu(HMENU menu, UINT position, UINT flags);
bool RemoveMenu(HMENU menu, UINT position, UINT flags);
// Returns the previous state (MF_ENABLED or MF_GRAYED), or -1 when there is no such entry.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Returns the previous state (MF_CHECKED or MF_UNCHECKED), or -1 when there is no such entry.
int CheckMenuItem(HMENU menu, UINT item, UINT flags);
// The entry's state flags (MF_GRAYED, MF_CHECKED, MF_SEPARATOR), or -1 without it.
int GetMenuState(HMENU menu, UINT item, UINT flags);
// The number of entries, or -1 for a null menu.
int GetMenuItemCount(HMENU menu);
// The command number of the entry at a position (-1 for separators and unknown positions).
int GetMenuItemID(HMENU menu, int position);
// The screen rectangle of the entry at `index` of `menu` where it shows now: on the menu
// bar of `window` (menu is the bar's root) or in an open menu; false when it does not show.
bool GetMenuItemRect(HWND window, HMENU menu, UINT index, TRect& rect);
// The entry's text, or "" without it.
std::string GetMenuString(HMENU menu, UINT item, UINT flags);

} // namespace vcl
