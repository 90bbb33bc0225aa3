#pragma once
// The caret: one blinking mark for the whole program, owned by one window at a time. It
// blinks every GetCaretBlinkTime milliseconds of Clock().

#include "graphics/gtypes.h"
#include "ui/core/messages.h"

namespace vcl {

// Replaces any caret with a new one of `width` x `height` pixels (0: the border width)
// for `hwnd`, hidden until ShowCaret.
bool CreateCaret(HWND hwnd, Integer width, Integer height);
bool DestroyCaret();
// Show and hide nest: a caret shows when ShowCaret has been called once more than HideCaret
// since it was created. Null means the caret's owner.
bool ShowCaret(HWND hwnd);
bool HideCaret(HWND hwnd);
// The caret's position in its owner's client coordinates.
bool SetCaretPos(Integer x, Integer y);
bool GetCaretPos(TPoint& point);

// What a test or a screen reader can see of the caret.
struct TCaretInfo {
    HWND Owner = nullptr;
    TPoint Pos;
    TSize Size;
    bool Visible = false;   // shown (ShowCaret balance reached)
    bool On = false;        // in the "on" phase of its blinking
};
TCaretInfo GetCaretInfo();

} // namespace vcl
