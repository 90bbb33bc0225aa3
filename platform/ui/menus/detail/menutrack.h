#pragma once
// The open menu: the chain of pop-up windows, the selected entry of the form's menu bar,
// the mouse and the keyboard while a menu is open. Internal to the menus unit.

#include "ui/menus/menus.h"

namespace vcl {
class TCustomForm;
}

namespace vcl::detail {

// Opens `root`'s entries as a pop-up menu at a screen point (closing any open menu).
void TrackPopup(TMenu* menu, TMenuItem* root, TPoint screenPos, TPopupAlignment alignment);
// Opens a window's own menu (the window menu) below `screenPos` for `window`.
void TrackWindowMenu(HWND window, TMenuItem* root, TPoint screenPos);
// The form's menu bar: selects entry `index` and drops its menu (drop false: the entry is
// only highlighted, as after F10).
void TrackMenuBar(TCustomForm* form, int index, bool drop);
bool Tracking();
// The screen rectangle of the index-th entry of `parent` in an open menu window.
bool OpenEntryRect(const TMenuItem* parent, int index, TRect& rect);
void EndTracking();
// A key while a menu is open; true when the menu took it (it takes them all).
bool TrackKey(Word key);

// The form's menu bar in window coordinates (empty without one) and its entries.
TRect MenuBarRect(TCustomForm& form);
TRect MenuBarItemRect(TCustomForm& form, int index);
int MenuBarItemAt(TCustomForm& form, TPoint windowPos);
Integer MenuBarHeight(TCustomForm& form);
void PaintMenuBar(TCustomForm& form, TCanvas& canvas);
// The bar entry shown selected (-1: none) for the form.
int MenuBarSelection(const TCustomForm& form);
TMainMenu* FormMainMenu(const TCustomForm& form);

// Bookkeeping from the item and menu classes.
void MenuItemGone(TMenuItem* item);
void MenuGone(TMenu* menu);
void MenuContentChanged(TMenu* menu);
void WindowGone(HWND window);

} // namespace vcl::detail
