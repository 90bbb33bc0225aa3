/*
 * Gives the program one shared pointer object that reads and sets the session's cursor position
 * and capture; a null window given to SetCapture releases the mouse.
 */
#include "ui/core/mouse.h"

#include "ui/core/metrics.h"
#include "ui/core/windows.h"

namespace vcl {

TMouse& Mouse() {
    static TMouse mouse;
    return mouse;
}

TPoint TMouse::CursorPos() const {
    TPoint p;
    GetCursorPos(p);
    return p;
}

void TMouse::SetCursorPos(TPoint pos) { ::vcl::SetCursorPos(pos.X, pos.Y); }

HWND TMouse::Capture() const { return GetCapture(); }

void TMouse::SetCapture(HWND hwnd) {
    if (hwnd) ::vcl::SetCapture(hwnd);
    else ReleaseCapture();
}

} // namespace vcl
