#pragma once
// The input the X11 machinery reports, in the terms the ui's backend interface uses:
// screen coordinates, virtual keys, UTF-8 text. TX11Backend copies these field by field.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/gtypes.h"

namespace vcl::x11 {

enum class TX11EventKind {
    MouseMove,      // ScreenPos
    ButtonDown,     // Button, ScreenPos, ClickCount
    ButtonUp,       // Button, ScreenPos
    Wheel,          // WheelDelta, ScreenPos
    MouseLeave,     // the pointer left every window of the connection
    KeyDown,        // Key, Text, Repeat
    KeyUp,          // Key
    FocusGained,
    FocusLost,      // the focus went to a window of another program
    CloseRequest,   // WM_DELETE_WINDOW
    Configure,      // Bounds (screen coordinates)
    Exposed,        // Bounds (window coordinates)
    FilesDropped,   // Files, ScreenPos
    ScreenChanged,
};

// Button numbers in the order of the classic TMouseButton (mbLeft, mbRight, mbMiddle).
enum class TX11Button { Left, Right, Middle };

// One wheel notch, the classic WHEEL_DELTA.
constexpr Integer X11WheelDelta = 120;

struct TX11Event {
    TX11EventKind Kind = TX11EventKind::MouseMove;
    std::uintptr_t Window = 0;         // the id the window was created with; 0 for none
    TPoint ScreenPos;
    TX11Button Button = TX11Button::Left;
    Integer WheelDelta = 0;            // +X11WheelDelta per notch away from the user
    Word Key = 0;                      // virtual key code
    Integer ClickCount = 0;            // 0: the ui decides double clicks
    bool Repeat = false;               // a key held down (auto repeat)
    unsigned State = 0;                // X modifier and button mask at the time of the event
    std::string Text;                  // UTF-8 typed by a key press
    TRect Bounds;
    std::vector<std::string> Files;
};

} // namespace vcl::x11
