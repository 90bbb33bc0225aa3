#pragma once
// The backend interface: where windows really appear. The ui layer owns this interface;
// implementations live below platform/backend/ and register themselves, and nothing above
// this header knows which one runs.
//
// Only top-level windows (forms and popups) are backend windows. The ui draws every pixel
// of such a window, its frame and title bar included, into a cairo image surface of the
// window's outer size and presents the damaged parts; the backend shows the window
// undecorated. Input comes back as TBackendEvent records, delivered only from inside
// PollEvents and WaitEvents on the ui thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/gtypes.h"
#include "graphics/regions.h"
#include "ui/core/cursors.h"
#include "ui/core/keys.h"

typedef struct _cairo_surface cairo_surface_t;

namespace vcl {

// The id the ui gives a backend window; events name their window by it.
using TBackendWindowId = std::uintptr_t;

enum class TBackendWindowKind {
    Form,   // a normal top-level window, with a taskbar entry
    Popup,  // menus, drop-down lists, hints: no taskbar entry, never takes the focus
};

struct TBackendWindowParams {
    TBackendWindowKind Kind = TBackendWindowKind::Form;
    std::string Title;
    TRect Bounds;                    // screen coordinates, frame included
    bool StayOnTop = false;
    TBackendWindowId Owner = 0;      // the window this one belongs to (dialogs, popups), or 0
};

class TBackendWindow {
public:
    virtual ~TBackendWindow() = default;

    // Maps the window; `activate` gives it the keyboard focus.
    virtual void Show(bool activate) = 0;
    virtual void Hide() = 0;
    virtual void SetMinimized(bool minimized) = 0;
    // Moves and sizes the window (screen coordinates, frame included).
    virtual void SetBounds(const TRect& bounds) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetStayOnTop(bool stayOnTop) = 0;
    // Puts the window above the other windows of its layer.
    virtual void Raise() = 0;
    // Raises the window and gives it the keyboard focus of the system.
    virtual void Activate() = 0;
    // The window's shape in window coordinates; null makes it rectangular again.
    virtual void SetShape(const HRGN* region) = 0;
    // Shows the pixels of `surface` (ARGB32, the window's size) within the damaged
    // rectangles (window coordinates). The surface stays valid until the next Present or
    // until the window is destroyed; a backend may keep a reference to it.
    virtual void Present(cairo_surface_t* surface, const std::vector<TRect>& damage) = 0;
    virtual void SetCursor(TCursor cursor) = 0;
    // The attention hint (taskbar flashing); `on` false clears it.
    virtual void SetAttention(bool on) = 0;
};

enum class TBackendEventKind {
    MouseMove,      // ScreenPos
    ButtonDown,     // Button, ScreenPos
    ButtonUp,
    Wheel,          // WheelDelta, ScreenPos
    MouseLeave,     // the pointer left every window of the program
    KeyDown,        // Key, Text (the characters typed, UTF-8, may be empty), Repeat
    KeyUp,          // Key
    FocusIn,        // the window received the keyboard focus from the system
    FocusOut,       // the program lost the focus to another program
    CloseRequest,   // the user asked the window manager to close the window
    Configure,      // the system moved or sized the window: Bounds
    Expose,         // the system lost the window's pixels: Bounds (window coordinates)
    FilesDropped,   // Files, ScreenPos
    ScreenChanged,  // the screen size changed
};

struct TBackendEvent {
    TBackendEventKind Kind = TBackendEventKind::MouseMove;
    TBackendWindowId Window = 0;       // 0 when the event belongs to no window
    TPoint ScreenPos;
    TMouseButton Button = mbLeft;
    Integer WheelDelta = 0;            // WHEEL_DELTA per notch, positive away from the user
    Word Key = 0;                      // a virtual key code (VK_*)
    // ButtonDown: 1 for a press that must not make a double click, 2 for the second press
    // of a double click, 0 to let the ui decide by time and distance.
    Integer ClickCount = 0;
    bool Repeat = false;
    std::string Text;
    TRect Bounds;
    std::vector<std::string> Files;
};

enum class TClipboardSelection { Clipboard, Primary };

class TBackend {
public:
    virtual ~TBackend() = default;

    virtual const char* Name() const = 0;
    virtual std::unique_ptr<TBackendWindow> CreateWindow(TBackendWindowId id, const TBackendWindowParams& params) = 0;

    virtual TSize ScreenSize() = 0;
    virtual TPoint CursorPos() = 0;
    virtual void SetCursorPos(TPoint pos) = 0;
    // Milliseconds within which a second click counts as a double click.
    virtual Cardinal DoubleClickTime() = 0;
    // MessageBeep: `type` is the MB_ICON* value (0xFFFFFFFF for the simple beep).
    virtual void Beep(UINT type) = 0;
    virtual std::string ClipboardText(TClipboardSelection selection) = 0;
    virtual void SetClipboardText(TClipboardSelection selection, const std::string& text) = 0;

    // Delivers pending input to the sink without waiting.
    virtual void PollEvents() = 0;
    // Waits until input arrives or Clock() reaches `deadline` (in GetTickCount
    // milliseconds; none: no deadline), delivering what arrived.
    virtual void WaitEvents(std::optional<std::uint64_t> deadline) = 0;

    // Where the events go; set by the ui once, before any window is created.
    void SetEventSink(std::function<void(const TBackendEvent&)> sink) { FSink = std::move(sink); }

protected:
    void Deliver(const TBackendEvent& event) const {
        if (FSink) FSink(event);
    }

private:
    std::function<void(const TBackendEvent&)> FSink;
};

// ---- choosing the backend ----

struct TBackendRegistration {
    std::string Name;
    // Higher wins among the available ones.
    int Priority = 0;
    // Whether the backend can run here (for a display backend: whether a display is set).
    std::function<bool()> Available;
    std::function<std::unique_ptr<TBackend>()> Create;
};

// Backends register themselves when their library is linked into the program.
void RegisterBackend(TBackendRegistration registration);
// Overrides the automatic choice for sessions started from now on (null: choose again).
void SetBackendFactory(std::function<std::unique_ptr<TBackend>()> factory);
// The factory set by SetBackendFactory, else the available registered backend with the
// highest priority. Raises EInvalidOperation "No window backend is available" when none is.
std::unique_ptr<TBackend> CreateBackend();
// Names of the registered backends, highest priority first.
std::vector<std::string> RegisteredBackends();

// The backend of the running session (starting one when none runs).
TBackend& ActiveBackend();

} // namespace vcl
