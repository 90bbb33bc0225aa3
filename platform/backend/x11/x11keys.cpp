// The ui header first: X11 macros would rewrite its names.
#include "ui/core/keys.h"

#include "backend/x11/x11keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace vcl::x11 {

namespace {

// The keypad keysyms form one block, so this range takes in the digits and operators as well as
// the navigation variants (XK_KP_Home, XK_KP_Left) sent without Num Lock. NoSymbol is 0 and falls
// outside it.
bool IsKeypad(KeySym keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_Equal; }

} // namespace

// The contiguous ranges are computed first and the switch handles the rest. A result of 0 means no
// virtual key, and VirtualKeyOfEvent relies on that to try a second keysym.
Word KeysymToVirtualKey(KeySym keysym) {
    // Both cases of a letter give the same code: XK_c is XK_a + 2, so it yields 'A' + 2 = 'C'.
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<Word>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<Word>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<Word>(keysym);
    // Both sides number the function keys consecutively, so the offset carries over: XK_F5 - XK_F1
    // is 4, which gives VK_F1 + 4.
    if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<Word>(VK_F1 + (keysym - XK_F1));
    // Keypad digits stay distinct from the top row digits. Without Num Lock the same keys arrive
    // as XK_KP_Home, XK_KP_End and so on, which the switch maps to the navigation keys.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<Word>(VK_NUMPAD0 + (keysym - XK_KP_0));
    switch (keysym) {
    // the shifted digits of a US keyboard
    case XK_parenright: return '0';
    case XK_exclam: return '1';
    case XK_at: return '2';
    case XK_numbersign: return '3';
    case XK_dollar: return '4';
    case XK_percent: return '5';
    case XK_asciicircum: return '6';
    case XK_ampersand: return '7';
    case XK_asterisk: return '8';
    case XK_parenleft: return '9';

    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab:  // Shift+Tab
    case XK_KP_Tab: return VK_TAB;
    case XK_Clear:
    case XK_KP_Begin: return VK_CLEAR;
    case XK_Return:
    case XK_Linefeed:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Pause:
    case XK_Break: return VK_PAUSE;
    case XK_Escape: return VK_ESCAPE;
    case XK_space:
    case XK_KP_Space: return VK_SPACE;
    case XK_Prior:
    case XK_KP_Prior: return VK_PRIOR;
    case XK_Next:
    case XK_KP_Next: return VK_NEXT;
    case XK_End:
    case XK_KP_End: return VK_END;
    case XK_Home:
    case XK_KP_Home: return VK_HOME;
    case XK_Left:
    case XK_KP_Left: return VK_LEFT;
    case XK_Up:
    case XK_KP_Up: return VK_UP;
    case XK_Right:
    case XK_KP_Right: return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down: return VK_DOWN;
    case XK_Select: return VK_SELECT;
    case XK_Print: return VK_SNAPSHOT;
    case XK_Execute: return VK_EXECUTE;
    case XK_Insert:
    case XK_KP_Insert: return VK_INSERT;
    case XK_Delete:
    case XK_KP_Delete: return VK_DELETE;
    case XK_Help: return VK_HELP;
    case XK_Menu: return VK_APPS;

    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    // Left and right Alt, Meta and AltGr all become VK_MENU, so the side cannot be told from the
    // result.
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:  // AltGr
        return VK_MENU;
    case XK_Super_L: return VK_LWIN;
    case XK_Super_R: return VK_RWIN;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Scroll_Lock: return VK_SCROLL;
    case XK_Sys_Req: return VK_PRINT;

    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Separator: return VK_SEPARATOR;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Divide: return VK_DIVIDE;
    case XK_KP_Equal: return VK_OEM_PLUS;

    // The plain and shifted symbols of a US key share one code, so Shift does not change which key
    // is reported.
    case XK_semicolon:
    case XK_colon: return VK_OEM_1;
    case XK_equal:
    case XK_plus: return VK_OEM_PLUS;
    case XK_comma:
    case XK_less: return VK_OEM_COMMA;
    case XK_minus:
    case XK_underscore: return VK_OEM_MINUS;
    case XK_period:
    case XK_greater: return VK_OEM_PERIOD;
    case XK_slash:
    case XK_question: return VK_OEM_2;
    case XK_grave:
    case XK_asciitilde:
    case XK_dead_grave: return VK_OEM_3;
    case XK_bracketleft:
    case XK_braceleft: return VK_OEM_4;
    case XK_backslash:
    case XK_bar: return VK_OEM_5;
    case XK_bracketright:
    case XK_braceright: return VK_OEM_6;
    case XK_apostrophe:
    case XK_quotedbl:
    case XK_dead_acute: return VK_OEM_7;
    default: return 0;
    }
}

// Tries the typed keysym for the keypad, then the unmodified keysym, then the typed one again as a
// last resort.
Word VirtualKeyOfEvent(XKeyEvent& event, KeySym typed) {
    // The typed keysym already has Num Lock applied: XK_KP_7 gives VK_NUMPAD7, XK_KP_Home gives
    // VK_HOME.
    if (IsKeypad(typed)) return KeysymToVirtualKey(typed);
    // Group 0, level 0 is the first layout without modifiers, so a shortcut letter stays the same
    // while a second layout is active.
    KeySym plain = XkbKeycodeToKeysym(event.display, static_cast<KeyCode>(event.keycode), 0, 0);
    if (IsKeypad(plain)) return KeysymToVirtualKey(typed != NoSymbol ? typed : plain);
    Word key = plain != NoSymbol ? KeysymToVirtualKey(plain) : 0;
    // An accented or non-Latin plain keysym maps to 0; the typed keysym then gets its chance, and
    // 0 remains if that has no code either.
    return key ? key : KeysymToVirtualKey(typed);
}

std::string KeysymToUtf8(KeySym keysym) {
    // UTF-8 needs at most four bytes for a character plus the NUL, so eight are enough.
    char buffer[8] = {};
    int length = xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(keysym), buffer, sizeof buffer);
    // The length counts the terminating NUL; 0 means no character, -1 a too small buffer.
    if (length <= 1) return {};
    // The NUL is left out: 'a' reports length 2 and gives one byte, the euro sign reports 4 and
    // gives three.
    return std::string(buffer, static_cast<std::size_t>(length - 1));
}

} // namespace vcl::x11
