#pragma once
// System metrics of the classic desktop at 96 dots per inch, the frame of a window by its
// styles, and other settings of the desktop.

#include "graphics/gtypes.h"
#include "ui/core/cursors.h"
#include "ui/core/wintypes.h"

namespace vcl {

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_MOUSEWHEELPRESENT = 75;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;

// The classic metric, or 0 for an unknown index. Screen sizes come from the backend.
Integer GetSystemMetrics(int index);

// How far the frame of a window with these styles reaches into its rectangle on each side
// (Top includes the caption): the difference between the window and its client area.
TRect FrameInsets(DWORD style, DWORD exStyle);
// The width of the sizing or fixed border alone (no caption, no edges).
Integer BorderWidth(DWORD style, DWORD exStyle);
// Height of the caption bar, or 0 when the styles have none.
Integer CaptionHeight(DWORD style, DWORD exStyle);

// Where the parts of a top-level window's caption lie, in window coordinates; empty
// rectangles for parts the styles do not have.
struct TCaptionLayout {
    TRect Caption;      // the whole bar
    TRect Icon;         // the system menu icon
    TRect Text;         // where the title goes
    TRect Close;
    TRect Maximize;
    TRect Minimize;
    TRect Help;
};
TCaptionLayout GetCaptionLayout(DWORD style, DWORD exStyle, TSize windowSize);

// Milliseconds within which a second click is a double click (the backend's setting).
UINT GetDoubleClickTime();
// The caret's half period; the blink time is a setting of the whole desktop session.
UINT GetCaretBlinkTime();
bool SetCaretBlinkTime(UINT milliseconds);

// MessageBeep types.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_SIMPLEBEEP = 0xFFFFFFFF;
// Plays the sound of `type` through the backend.
bool MessageBeep(UINT type);

bool GetCursorPos(TPoint& point);
bool SetCursorPos(Integer x, Integer y);
// Sets the cursor shape of the window under the pointer and returns the previous one.
TCursor SetCursor(TCursor cursor);
TCursor GetCursor();

} // namespace vcl
