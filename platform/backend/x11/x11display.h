#pragma once
// One connection to an X server: atoms, extensions, the input method, the windows of the
// connection and the event loop that turns X events into TX11Event records.
//
// A display belongs to one thread. Xlib's fatal error handlers are replaced: protocol
// errors are recorded (see TX11ErrorTrap) and a lost connection marks the display dead
// instead of ending the program.

#include <X11/Xlib.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "backend/x11/x11events.h"
#include "rtl/exceptions.h"

namespace vcl::x11 {

VCL_EXCEPTION(EX11Error, Exception);

class TX11Window;
class TX11Clipboard;
class TX11DropTarget;

class TX11Display {
public:
    // Opens `name` (null: $DISPLAY); raises EX11Error "Cannot open display ':7'" when the
    // server cannot be reached.
    explicit TX11Display(const char* name = nullptr);
    ~TX11Display();
    TX11Display(const TX11Display&) = delete;
    TX11Display& operator=(const TX11Display&) = delete;

    // Whether a display can be opened (null: $DISPLAY, false when it is unset).
    static bool CanOpen(const char* name = nullptr);

    ::Display* Handle() const { return FDisplay; }
    int Screen() const { return FScreen; }
    ::Window Root() const { return FRoot; }
    ::Visual* RootVisual() const;
    int Depth() const;
    // The unmapped window that leads the group of the program's windows and owns its
    // selections.
    ::Window Leader() const { return FLeader; }
    // True once the connection to the server was lost; every call then does nothing.
    bool Dead() const;

    // The atom of `name`, interned once.
    ::Atom Intern(const std::string& name);
    std::string AtomName(::Atom atom);

    bool HasShape() const { return FShape; }
    bool HasInputShape() const { return FInputShape; }
    bool HasShm() const { return FShm; }
    // Stops presenting through shared memory (for servers that mishandle it, and tests of
    // the plain path); windows created afterwards use XPutImage.
    void DisableShm() { FShm = false; }
    // The input method, or null when none could be opened (text then comes from keysyms).
    ::XIM InputMethod() const { return FInputMethod; }
    // Whether an EWMH window manager runs (its check window exists).
    bool WindowManagerRunning();
    // Whether the running window manager lists `atom` in _NET_SUPPORTED.
    bool WindowManagerSupports(::Atom atom);

    // The time of the last input event, or a fresh server time when none came yet.
    ::Time EventTime();
    // Asks the server for its current time (a round trip through a property change).
    ::Time ServerTime();

    TSize ScreenSize() const;
    TPoint CursorPos() const;
    void SetCursorPos(TPoint pos);
    // XBell at the given volume (-100..100).
    void Beep(int percent = 0);
    // Milliseconds for a double click: XSETTINGS Net/DoubleClickTime, else the resource
    // multiClickTime, else 500.
    Cardinal DoubleClickTime();
    // The font cursor for a classic cursor number (shared, freed with the display).
    ::Cursor CursorFor(std::int16_t cursor);

    TX11Clipboard& Clipboard() { return *FClipboard; }

    // Where events go; called only from PollEvents and WaitEvents.
    void SetEventSink(std::function<void(const TX11Event&)> sink) { FSink = std::move(sink); }
    // Handles every event the server has sent, then delivers the results.
    void PollEvents();
    // Waits until an event is delivered or Clock() reaches `deadline` (GetTickCount
    // milliseconds; none: no limit), then handles what came like PollEvents. Returns at once
    // when the connection is lost.
    void WaitEvents(std::optional<std::uint64_t> deadline);
    // Sends buffered requests to the server.
    void Flush();
    // Flushes and waits until the server has handled every request.
    void Sync();

    // ---- for the windows of this display ----
    void AddWindow(TX11Window* window);
    void RemoveWindow(TX11Window* window);
    TX11Window* FindWindow(::Window handle) const;
    TX11Window* FindWindowById(std::uintptr_t id) const;
    // Queues an event for delivery after the X events at hand are handled.
    void Queue(TX11Event event) { FPending.push_back(std::move(event)); }
    // Sends a 32-bit client message to the root window for the window manager.
    void SendToWindowManager(::Window window, ::Atom type, long l0, long l1 = 0, long l2 = 0, long l3 = 0,
                             long l4 = 0);
    // Wakes WaitEvents no later than `tick` (GetTickCount milliseconds).
    void WakeAt(std::uint64_t tick);
    // Waits for an event matching `match` (leaving others queued), handling selection
    // requests meanwhile; false when `timeoutMs` passes first.
    bool WaitForEvent(const std::function<bool(const XEvent&)>& match, XEvent& found, int timeoutMs);

private:
    void OpenInputMethod();
    void CreateLeader();
    void HandleEvent(XEvent& event);
    void HandleRootEvent(XEvent& event);
    void DeliverPending();
    void CheckTimers();
    bool WaitReadable(int timeoutMs);

    ::Display* FDisplay = nullptr;
    int FScreen = 0;
    ::Window FRoot = 0;
    ::Window FLeader = 0;
    bool FShape = false;
    bool FInputShape = false;
    bool FShm = false;
    ::XIM FInputMethod = nullptr;
    ::Time FEventTime = 0;
    TSize FScreenSize;
    std::unordered_map<std::string, ::Atom> FAtoms;
    std::map<std::int16_t, ::Cursor> FCursors;
    std::unordered_map<::Window, TX11Window*> FWindows;
    std::unique_ptr<TX11Clipboard> FClipboard;
    std::unique_ptr<TX11DropTarget> FDropTarget;
    std::function<void(const TX11Event&)> FSink;
    std::deque<TX11Event> FPending;
    std::optional<std::uint64_t> FWakeAt;

    friend class TX11DropTarget;
};

// Records the protocol errors of the requests made while it lives instead of letting them
// reach the default handler; Failed() syncs first so that every reply is in.
class TX11ErrorTrap {
public:
    explicit TX11ErrorTrap(::Display* display);
    ~TX11ErrorTrap();
    TX11ErrorTrap(const TX11ErrorTrap&) = delete;
    TX11ErrorTrap& operator=(const TX11ErrorTrap&) = delete;

    bool Failed();
    // The first error code (BadWindow, BadMatch ...), 0 for none.
    int ErrorCode();

private:
    friend int X11ErrorHandler(::Display*, XErrorEvent*);
    ::Display* FDisplay;
    int FError = 0;
    TX11ErrorTrap* FPrevious = nullptr;
};

} // namespace vcl::x11
