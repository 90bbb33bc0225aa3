#pragma once
// The window menus kept per window handle. Internal to the menus unit.

#include "ui/menus/menus.h"

namespace vcl::detail {

// The window's menu when GetSystemMenu made one, else null.
TMenuItem* WindowMenuOf(HWND window);
// Drops the window's menu (its window is gone).
void ForgetWindowMenu(HWND window);
// Greys the classic entries that do not apply to the window's state now.
void UpdateClassicStates(HWND window, TMenuItem* root);

} // namespace vcl::detail
