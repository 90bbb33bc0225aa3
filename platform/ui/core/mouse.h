#pragma once
// TMouse: the pointer as the program sees it.

#include "ui/core/wintypes.h"

namespace vcl {

class TMouse {
public:
    TPoint CursorPos() const;
    void SetCursorPos(TPoint pos);
    HWND Capture() const;
    void SetCapture(HWND hwnd);
    // Pixels the pointer must move with the button down before a drag starts.
    Integer DragThreshold() const { return FDragThreshold; }
    void SetDragThreshold(Integer value) { FDragThreshold = value; }
    // Whether automatic drags start at the press (true) or after DragThreshold.
    bool DragImmediate() const { return FDragImmediate; }
    void SetDragImmediate(bool value) { FDragImmediate = value; }
    bool MousePresent() const { return true; }
    bool WheelPresent() const { return true; }
    Integer WheelScrollLines() const { return 3; }

private:
    Integer FDragThreshold = 5;
    bool FDragImmediate = true;
};

TMouse& Mouse();

} // namespace vcl
