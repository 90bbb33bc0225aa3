#pragma once
// Internals of the window layer: the state of one session (backend, windows, queue,
// timers, input). Not for use outside platform/ui and the test kit.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/regions.h"
#include "ui/backend/backend.h"
#include "ui/core/queue.h"
#include "ui/core/windows.h"

typedef struct _cairo_surface cairo_surface_t;

namespace vcl::detail {

struct TWindow {
    HWND Handle = nullptr;
    TWinControl* Control = nullptr;
    std::string ClassName;
    UINT ClassStyle = 0;
    HWND Parent = nullptr;      // child windows
    HWND Owner = nullptr;       // top-level windows
    DWORD Style = 0;
    DWORD ExStyle = 0;
    TRect Rect;                 // parent client coordinates; screen for top-level windows
    TRect Client;               // client area relative to the window's top-left corner
    TRect RestoreRect;          // the normal rectangle of a minimized or maximized window
    std::string Text;
    std::vector<HWND> Children; // topmost first
    std::optional<HRGN> Region;
    bool Destroying = false;
    bool Flashing = false;
    TCursor Cursor = crArrow;
    // Top-level windows only.
    std::unique_ptr<TBackendWindow> Backend;
    cairo_surface_t* Surface = nullptr;
    HRGN Damage;                // window coordinates

    bool IsChild() const { return (Style & WS_CHILD) != 0; }
    bool IsTopLevel() const { return !IsChild(); }
    bool Visible() const { return (Style & WS_VISIBLE) != 0; }
    bool Enabled() const { return (Style & WS_DISABLED) == 0; }
    // Tooltips, menus and drop-down lists: no taskbar entry, no activation by the user.
    bool IsPopup() const {
        return (Style & WS_POPUP) && (Style & WS_CAPTION) != WS_CAPTION && (ExStyle & WS_EX_TOOLWINDOW);
    }
    TSize Size() const { return {Rect.Width(), Rect.Height()}; }
};

// A raw input event waiting in the queue; it becomes a message when it is taken.
struct TInputEvent {
    TBackendEvent Event;
    std::uint64_t Time = 0;
};

struct TTimer {
    HWND Window = nullptr;
    UINT Id = 0;
    UINT Interval = 0;
    std::uint64_t Due = 0;
    TTimerProc Proc;
};

struct TDrop {
    HWND Window = nullptr;
    TPoint Point;                       // client coordinates of Window
    std::vector<std::string> Files;
};

struct TClickTracker {
    HWND Window = nullptr;
    UINT Message = 0;                   // the button-down message of the last press
    std::uint64_t Time = 0;
    TPoint Pos;                         // screen
    bool Armed = false;
};

// Moving or sizing a window by its frame, or pressing a caption button.
struct TTracking {
    HWND Window = nullptr;
    LRESULT Hit = HTNOWHERE;
    TPoint Start;                       // screen
    TRect StartRect;                    // parent coordinates
    bool Over = false;                  // caption buttons: the pointer is over the button
    bool Active() const { return Window != nullptr; }
};

struct TCaret {
    HWND Owner = nullptr;
    TSize Size;
    TPoint Pos;                         // client coordinates of Owner
    int HideCount = 1;                  // created hidden
    bool On = false;                    // drawn in the surface now
    UINT TimerId = 0;
};

class TSession {
public:
    TSession();
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    TBackend& Backend() { return *FBackend; }

    // ---- windows ----
    TWindow* Find(HWND hwnd);
    HWND NewHandle();
    std::unordered_map<HWND, std::unique_ptr<TWindow>> Windows;
    std::vector<HWND> TopLevel;         // front first; WS_EX_TOPMOST windows lead
    HWND Focus = nullptr;
    HWND Active = nullptr;
    HWND Capture = nullptr;
    HWND LockedWindow = nullptr;
    bool AppActive = false;

    // ---- queue ----
    std::deque<TMsg> Posted;
    std::deque<TInputEvent> Input;
    bool QuitPosted = false;
    int ExitCode = 0;
    std::map<std::string, UINT> RegisteredMessages;  // upper-cased names

    // ---- input state ----
    std::uint8_t KeyState[256] = {};    // as read by the program: 0x80 down, 0x01 toggled
    std::uint8_t AsyncKeyState[256] = {};
    TPoint CursorPos;                   // last known pointer position (screen)
    TClickTracker Clicks;
    HWND MouseWindow = nullptr;         // the window the pointer is over
    bool PointerOutside = true;         // the pointer left every window of the program
    HWND LastActive = nullptr;          // active before the program lost the system's focus
    TCursor CurrentCursor = crArrow;

    // ---- timers ----
    std::vector<TTimer> Timers;
    UINT NextTimerId = 0x7F00;
    std::optional<std::uint64_t> NextDeadline() const;

    // ---- dropped files ----
    std::map<WPARAM, TDrop> Drops;
    WPARAM NextDrop = 1;

    TTracking Tracking;
    TCaret Caret;
    // The window whose taskbar entry stands for the program (the main form).
    HWND MainWindow = nullptr;
    UINT CaretBlinkTime = 530;

    // The top-level window being painted and the damage it paints (top-level coordinates).
    int PaintDepth = 0;
    HWND PaintWindow = nullptr;
    HRGN PaintDamage;

private:
    std::unique_ptr<TBackend> FBackend;
    std::uintptr_t FNextHandle = 0x10000;
};

// The running session, started on first use.
TSession& Session();
// Whether a session runs (without starting one).
bool HasSession();
// Ends the session: every remaining window is destroyed and the backend released.
void EndSession();

// Window layer internals shared by its units.
void HandleBackendEvent(const TBackendEvent& event);
// Converts the first raw input event into a message without removing it; false when it
// produces none (the event is then dropped).
bool PeekInput(TMsg& msg);
// Removes the first raw input event after PeekInput returned it, updating the input state.
void TakeInput(const TMsg& msg);
void ApplyMessageState(const TMsg& msg);
// The window under the pointer, or null while the pointer is outside the program's windows.
HWND WindowUnderPointer();
// Starts moving or sizing `hwnd` by its frame (`hit` HTCAPTION, HTLEFT ... HTBOTTOMRIGHT),
// or pressing a caption button (HTCLOSE, HTMINBUTTON, HTMAXBUTTON, HTHELP).
void BeginTracking(HWND hwnd, LRESULT hit, TPoint screenPos);
bool HasPendingMessages();
// Paints every damaged part of a top-level window and presents it.
void PaintTopLevel(HWND hwnd);
HWND FindDamagedTopLevel(HWND filter);
bool DueTimer(HWND filter, TTimer*& timer);
void KillWindowTimers(HWND hwnd);
void InvalidateWindowArea(TWindow& w, const TRect* clientRect, bool includeFrame);
// The window's rectangle in the coordinates of its top-level window.
TRect RectInTopLevel(const TWindow& w);
// The part of the window (frame included) that is not hidden by its ancestors'
// client areas, in top-level coordinates.
HRGN VisibleRegion(const TWindow& w, bool clientOnly);
void ResizeSurface(TWindow& top);
void ReleaseSurface(TWindow& top);
void ShowCaretPixels(bool on);
void CaretBlink();
void DestroyCaretOf(HWND hwnd);
// Updates the mouse cursor of the window under the pointer (WM_SETCURSOR).
void UpdateCursor(HWND target, LRESULT hitTest, UINT mouseMsg);
// Activates a top-level window; `how` is WA_ACTIVE or WA_CLICKACTIVE.
HWND ActivateWindow(HWND hwnd, Word how);
// Activates the next window in z-order after `hwnd` hides or goes away.
void ActivateNextWindow(HWND leaving);
// Dispatch to a window with the exception guard of its control.
LRESULT Deliver(TWindow& w, UINT msg, WPARAM wParam, LPARAM lParam);
// Binds a control to its window handle (or to none).
void BindControl(TWinControl* control, HWND hwnd);

} // namespace vcl::detail
