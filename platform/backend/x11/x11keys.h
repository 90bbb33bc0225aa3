#pragma once
// X keysyms as the classic virtual keys, and the text a keysym types.

#include <X11/Xlib.h>

#include <string>

#include "rtl/types.h"

namespace vcl::x11 {

// The virtual key (VK_*) of a keysym: letters of either case give 'A'..'Z', digits and
// their shifted symbols on a US keyboard '0'..'9', punctuation the VK_OEM_* keys, keypad
// keysyms the VK_NUMPAD*/VK_MULTIPLY... keys or, without Num Lock, the navigation keys; 0
// for keysyms without a key code (accented letters, the euro sign ...).
Word KeysymToVirtualKey(KeySym keysym);

// The virtual key of a key event: from the keysym the key gives without modifiers (so that
// Shift+1 is still '1'), except for the keypad, whose keysym follows Num Lock.
Word VirtualKeyOfEvent(XKeyEvent& event, KeySym typed);

// The UTF-8 text a keysym types by itself (for connections without an input method); empty
// for function and modifier keys.
std::string KeysymToUtf8(KeySym keysym);

} // namespace vcl::x11
