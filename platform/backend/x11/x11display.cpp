/*
 * Holds one X connection and turns its event stream into TX11Event records for a sink. PollEvents
 * and WaitEvents read the stream, HandleEvent routes each event to the root handler, the
 * clipboard, the drop target or the window registered for it, and DeliverPending hands the queued
 * results to the sink after reading. WaitForEvent is a second way in: it pulls one wanted event
 * out of the queue for code that needs an answer on the spot. Xlib's process-wide error handlers
 * report through gTopTrap and gDeadDisplays, and Dead() consults the latter.
 */
#include "backend/x11/x11display.h"

#include <X11/Xatom.h>
#include <X11/Xlocale.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "backend/x11/x11clipboard.h"
#include "backend/x11/x11cursors.h"
#include "backend/x11/x11dnd.h"
#include "backend/x11/x11settings.h"
#include "backend/x11/x11window.h"
#include "rtl/clock.h"

namespace vcl::x11 {

int X11ErrorHandler(::Display* display, XErrorEvent* error);

namespace {

// Guards gDeadDisplays, since Xlib calls the handlers on whichever thread was using the
// connection.
std::mutex gStateMutex;
// Lost connections, keyed by the Display pointer because that is what Xlib passes to the handlers.
std::set<::Display*> gDeadDisplays;
// The innermost error trap of this thread; older ones hang behind it through FPrevious.
thread_local TX11ErrorTrap* gTopTrap = nullptr;

int X11IOErrorHandler(::Display* display) {
    std::lock_guard lock(gStateMutex);
    gDeadDisplays.insert(display);
    return 0;
}

// Returning from the exit handler keeps the program alive; Xlib then turns the lost
// connection's calls into no-ops.
void X11IOErrorExit(::Display* display, void*) {
    std::lock_guard lock(gStateMutex);
    gDeadDisplays.insert(display);
}

void InstallHandlersOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Text input needs the user's character set; a program that chose a locale keeps it.
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        if (current && std::strcmp(current, "C") == 0) std::setlocale(LC_CTYPE, "");
        // Xlib may not support the chosen locale, in which case "C" is the fallback.
        if (!XSupportsLocale()) std::setlocale(LC_CTYPE, "C");
        // The empty string makes Xlib take the modifiers from XMODIFIERS. They apply to the
        // current locale, so this has to follow the setlocale calls.
        XSetLocaleModifiers("");
        XSetErrorHandler(X11ErrorHandler);
        XSetIOErrorHandler(X11IOErrorHandler);
    });
}

using SteadyClock = std::chrono::steady_clock;

// Real milliseconds, independent of Clock(). FWakeAt and the ends of both waits are on this scale,
// so they must not be compared with Clock() ticks.
std::uint64_t SteadyMs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count());
}

struct TPredicate {
    const std::function<bool(const XEvent&)>* Match;
    ::Window Leader;
};

// Xlib runs this while it scans its queue, so neither it nor a Match function may call Xlib;
// callers look up their atoms beforehand. Selection events for the leader are accepted too, so
// that WaitForEvent can serve them while it waits.
Bool MatchOrSelection(::Display*, XEvent* event, XPointer arg) {
    auto* p = reinterpret_cast<TPredicate*>(arg);
    if ((*p->Match)(*event)) return True;
    return (event->type == SelectionRequest || event->type == SelectionClear) && event->xany.window == p->Leader;
}

} // namespace

int X11ErrorHandler(::Display* display, XErrorEvent* error) {
    // The error goes to the innermost trap on the same display, passing over nested traps for
    // other connections.
    for (TX11ErrorTrap* trap = gTopTrap; trap; trap = trap->FPrevious)
        if (trap->FDisplay == display) {
            // The first error is kept, as later ones are often only its consequences.
            if (trap->FError == 0) trap->FError = error->error_code;
            return 0;
        }
    // An error nobody waits for (a window that went away under a request, say) is dropped:
    // library code never ends the program for it.
    return 0;
}

// Traps form a stack through gTopTrap, so they must end in the reverse order of their creation, as
// local variables do.
TX11ErrorTrap::TX11ErrorTrap(::Display* display) : FDisplay(display), FPrevious(gTopTrap) {
    gTopTrap = this;
}

TX11ErrorTrap::~TX11ErrorTrap() {
    // Errors arrive asynchronously. The round trip brings in those of requests already sent while
    // this trap is still linked; after unlinking they would miss it.
    XSync(FDisplay, False);
    gTopTrap = FPrevious;
}

bool TX11ErrorTrap::Failed() { return ErrorCode() != 0; }

int TX11ErrorTrap::ErrorCode() {
    // Costs a round trip on each call, since without it an error may still be on its way.
    XSync(FDisplay, False);
    return FError;
}

// ---- TX11Display ----

TX11Display::TX11Display(const char* name) {
    InstallHandlersOnce();
    FDisplay = XOpenDisplay(name);
    if (!FDisplay) {
        const char* shown = name ? name : std::getenv("DISPLAY");
        throw EX11Error(std::string("Cannot open display '") + (shown ? shown : "") + "'");
    }
    XSetIOErrorExitHandler(FDisplay, X11IOErrorExit, nullptr);
    FScreen = DefaultScreen(FDisplay);
    FRoot = RootWindow(FDisplay, FScreen);
    FScreenSize = {DisplayWidth(FDisplay, FScreen), DisplayHeight(FDisplay, FScreen)};

    int eventBase = 0, errorBase = 0;
    FShape = XShapeQueryExtension(FDisplay, &eventBase, &errorBase);
    if (FShape) {
        int major = 0, minor = 0;
        XShapeQueryVersion(FDisplay, &major, &minor);
        // Input shapes came with version 1.1 of the SHAPE extension, so 1.0 gives FShape without
        // FInputShape.
        FInputShape = major > 1 || (major == 1 && minor >= 1);
    }
    // Tells only that the server knows the extension; attaching a segment can still fail, for
    // instance on a remote display.
    FShm = XShmQueryExtension(FDisplay);

    // Auto repeat then sends presses without releases in between, so a held key is told
    // from a typed one by the keys already down.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(FDisplay, True, &detectable);

    // This mask on the root brings the ConfigureNotify events from which HandleRootEvent learns of
    // a new screen size.
    XSelectInput(FDisplay, FRoot, StructureNotifyMask);
    // The leader comes first among the helpers because selections and server timestamps work
    // through its window.
    CreateLeader();
    OpenInputMethod();
    FClipboard = std::make_unique<TX11Clipboard>(*this);
    FDropTarget = std::make_unique<TX11DropTarget>(*this);
}

TX11Display::~TX11Display() {
    // Both helpers were given this display, so they go while the connection is still there.
    FDropTarget.reset();
    FClipboard.reset();
    // On a lost connection there is nothing left to free on the server, but XCloseDisplay below
    // still releases the client's side.
    if (!Dead()) {
        for (auto& [shape, cursor] : FCursors) XFreeCursor(FDisplay, cursor);
        if (FInputMethod) XCloseIM(FInputMethod);
        XDestroyWindow(FDisplay, FLeader);
    }
    XCloseDisplay(FDisplay);
    std::lock_guard lock(gStateMutex);
    // A later connection may be given the same address and would otherwise count as dead from the
    // start.
    gDeadDisplays.erase(FDisplay);
}

// Finds out by really connecting and closing again. With no name and an unset or empty DISPLAY it
// answers without trying.
bool TX11Display::CanOpen(const char* name) {
    if (!name) {
        const char* env = std::getenv("DISPLAY");
        if (!env || !*env) return false;
    }
    InstallHandlersOnce();
    ::Display* display = XOpenDisplay(name);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

::Visual* TX11Display::RootVisual() const { return DefaultVisual(FDisplay, FScreen); }

int TX11Display::Depth() const { return DefaultDepth(FDisplay, FScreen); }

bool TX11Display::Dead() const {
    std::lock_guard lock(gStateMutex);
    return gDeadDisplays.count(FDisplay) != 0;
}

void TX11Display::CreateLeader() {
    XSetWindowAttributes attrs{};
    // ServerTime and INCR transfers both wait for PropertyNotify on this window and would time out
    // without the mask.
    attrs.event_mask = PropertyChangeMask;
    // Keeps a window manager from handling this helper window, which serves as an address for
    // properties and events and shows nothing.
    attrs.override_redirect = True;
    FLeader = XCreateWindow(FDisplay, FRoot, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWEventMask | CWOverrideRedirect, &attrs);
    std::string program = program_invocation_short_name ? program_invocation_short_name : "zorva";
    std::string cls = program;
    // The class name is the program name with a capital first letter, so "editor" gives the pair
    // "editor" and "Editor". The cast keeps toupper defined for bytes above 0x7F.
    if (!cls.empty()) cls[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cls[0])));
    XClassHint hint{program.data(), cls.data()};
    XSetClassHint(FDisplay, FLeader, &hint);
    XWMHints wmHints{};
    wmHints.flags = WindowGroupHint;
    wmHints.window_group = FLeader;
    XSetWMHints(FDisplay, FLeader, &wmHints);
    ::Atom clientLeader = Intern("WM_CLIENT_LEADER");
    XChangeProperty(FDisplay, FLeader, clientLeader, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&FLeader), 1);
}

void TX11Display::OpenInputMethod() {
    FInputMethod = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
    if (!FInputMethod) {
        // An XMODIFIERS naming a server that does not run leaves us without any method;
        // the built-in one still composes text.
        XSetLocaleModifiers("@im=none");
        FInputMethod = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
    }
}

::Atom TX11Display::Intern(const std::string& name) {
    // Atoms keep their value for the life of the connection, so each name costs one round trip and
    // later calls read the map.
    auto it = FAtoms.find(name);
    if (it != FAtoms.end()) return it->second;
    ::Atom atom = XInternAtom(FDisplay, name.c_str(), False);
    FAtoms.emplace(name, atom);
    return atom;
}

std::string TX11Display::AtomName(::Atom atom) {
    if (atom == None) return {};
    // An unknown atom makes the server report an error; the trap takes it, and the null name
    // becomes an empty string.
    TX11ErrorTrap trap(FDisplay);
    char* name = XGetAtomName(FDisplay, atom);
    if (!name) return {};
    std::string result = name;
    XFree(name);
    return result;
}

// Follows the two-step check of the window manager hints: the root's property names a window, and
// that window must name itself in the same property. A property left behind by a manager that has
// ended points to a window that is gone, which shows up as a trapped error or a mismatch.
bool TX11Display::WindowManagerRunning() {
    ::Atom check = Intern("_NET_SUPPORTING_WM_CHECK");
    auto readCheck = [&](::Window w) -> ::Window {
        ::Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ::Window result = 0;
        if (XGetWindowProperty(FDisplay, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            data && type == XA_WINDOW && format == 32 && count == 1)
            result = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return result;
    };
    ::Window wm = readCheck(FRoot);
    if (!wm) return false;
    TX11ErrorTrap trap(FDisplay);
    ::Window self = readCheck(wm);
    return !trap.Failed() && self == wm;
}

bool TX11Display::WindowManagerSupports(::Atom atom) {
    // The list of supported hints can stay on the root after its manager has ended, so it counts
    // only while one is running.
    if (!WindowManagerRunning()) return false;
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(FDisplay, FRoot, Intern("_NET_SUPPORTED"), 0, 4096, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands out format 32 items as C longs, so the array is walked as unsigned long and
        // not as 32-bit integers.
        auto* atoms = reinterpret_cast<unsigned long*>(data);
        found = std::find(atoms, atoms + count, atom) != atoms + count;
    }
    if (data) XFree(data);
    return found;
}

::Time TX11Display::EventTime() { return FEventTime ? FEventTime : ServerTime(); }

::Time TX11Display::ServerTime() {
    if (Dead()) return CurrentTime;
    ::Atom stamp = Intern("_ZORVA_TIMESTAMP");
    // Appending zero bytes changes nothing but still raises a PropertyNotify, and that event
    // carries the server's current time.
    XChangeProperty(FDisplay, FLeader, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    ::Window leader = FLeader;
    bool got = WaitForEvent(
        [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == leader && e.xproperty.atom == stamp;
        },
        event, 1000);
    return got ? event.xproperty.time : CurrentTime;
}

TSize TX11Display::ScreenSize() const { return FScreenSize; }

TPoint TX11Display::CursorPos() const {
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    if (Dead() || !XQueryPointer(FDisplay, FRoot, &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return {};
    return {rootX, rootY};
}

void TX11Display::SetCursorPos(TPoint pos) {
    if (Dead()) return;
    XWarpPointer(FDisplay, None, FRoot, 0, 0, 0, 0, pos.X, pos.Y);
    XFlush(FDisplay);
}

void TX11Display::Beep(int percent) {
    if (Dead()) return;
    // XBell raises an error for a volume outside -100 to 100.
    XBell(FDisplay, std::clamp(percent, -100, 100));
    XFlush(FDisplay);
}

// The desktop's XSETTINGS value wins over the X resource, and 500 ms applies when neither gives a
// number above zero.
Cardinal TX11Display::DoubleClickTime() {
    constexpr Cardinal defaultTime = 500;
    if (Dead()) return defaultTime;
    if (auto fromSettings = ReadXSettingsInteger(*this, "Net/DoubleClickTime"); fromSettings && *fromSettings > 0)
        return static_cast<Cardinal>(*fromSettings);
    if (auto fromResource = ReadResourceInteger(*this, "multiClickTime", "MultiClickTime");
        fromResource && *fromResource > 0)
        return static_cast<Cardinal>(*fromResource);
    return defaultTime;
}

::Cursor TX11Display::CursorFor(std::int16_t cursor) {
    // Cursors are created once per number and freed in the destructor, so callers must not free
    // what they get.
    auto it = FCursors.find(cursor);
    if (it != FCursors.end()) return it->second;
    ::Cursor created = 0;
    if (cursor == CursorHidden) {
        // An empty 1x1 bitmap as both source and mask: nothing is drawn.
        char bits = 0;
        Pixmap blank = XCreateBitmapFromData(FDisplay, FRoot, &bits, 1, 1);
        XColor black{};
        created = XCreatePixmapCursor(FDisplay, blank, blank, &black, &black, 0, 0);
        XFreePixmap(FDisplay, blank);
    } else {
        created = XCreateFontCursor(FDisplay, FontShapeForCursor(cursor));
    }
    FCursors.emplace(cursor, created);
    return created;
}

// The map holds plain pointers and owns nothing, so a window must be removed before it is
// destroyed and while its handle is still known.
void TX11Display::AddWindow(TX11Window* window) { FWindows[window->Handle()] = window; }

void TX11Display::RemoveWindow(TX11Window* window) {
    FWindows.erase(window->Handle());
    FDropTarget->WindowGone(window->Handle());
}

TX11Window* TX11Display::FindWindow(::Window handle) const {
    auto it = FWindows.find(handle);
    return it == FWindows.end() ? nullptr : it->second;
}

TX11Window* TX11Display::FindWindowById(std::uintptr_t id) const {
    for (auto& [handle, window] : FWindows)
        if (window->Id() == id) return window;
    return nullptr;
}

// Goes to the root with the substructure masks, which is where a window manager listens; `window`
// only names the window concerned. Nothing is flushed here.
void TX11Display::SendToWindowManager(::Window window, ::Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(FDisplay, FRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void TX11Display::WakeAt(std::uint64_t tick) {
    // Only the earliest time is kept: after 500 and then 300, a call with 400 leaves 300 in place.
    if (!FWakeAt || tick < *FWakeAt) FWakeAt = tick;
}

void TX11Display::Flush() {
    if (!Dead()) XFlush(FDisplay);
}

void TX11Display::Sync() {
    if (!Dead()) XSync(FDisplay, False);
}

bool TX11Display::WaitReadable(int timeoutMs) {
    // Requests still in the output buffer would never be answered, and the poll would wait for
    // nothing.
    XFlush(FDisplay);
    pollfd fd{ConnectionNumber(FDisplay), POLLIN, 0};
    int rc = poll(&fd, 1, timeoutMs);
    return rc > 0;
}

bool TX11Display::WaitForEvent(const std::function<bool(const XEvent&)>& match, XEvent& found, int timeoutMs) {
    std::uint64_t end = SteadyMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
    TPredicate predicate{&match, FLeader};
    while (!Dead()) {
        XEvent event;
        // Events that match neither test stay in the queue in their order, for PollEvents or
        // WaitEvents to handle later.
        while (XCheckIfEvent(FDisplay, &event, MatchOrSelection, reinterpret_cast<XPointer>(&predicate))) {
            // Tested again because the predicate also lets selection events through. The caller's
            // own match comes first, and the rest go to the clipboard.
            if (match(event)) {
                found = event;
                return true;
            }
            FClipboard->HandleEvent(event);
        }
        std::uint64_t now = SteadyMs();
        if (now >= end) return false;
        WaitReadable(static_cast<int>(end - now));
        // Reading is what moves the server's replies into the queue XCheckIfEvent scans.
        XEventsQueued(FDisplay, QueuedAfterReading);
    }
    return false;
}

void TX11Display::PollEvents() {
    if (!Dead()) {
        while (XPending(FDisplay) > 0 && !Dead()) {
            XEvent event;
            XNextEvent(FDisplay, &event);
            HandleEvent(event);
        }
        CheckTimers();
    }
    // Runs on a dead connection too, so events queued before the loss still reach the sink.
    DeliverPending();
}

void TX11Display::WaitEvents(std::optional<std::uint64_t> deadline) {
    // The deadline is read on Clock() once; the wait itself runs on real time, so that a
    // virtual clock that nobody moves cannot hold the loop forever.
    std::optional<std::uint64_t> end;
    if (deadline) {
        std::uint64_t now = Clock().TickCount();
        // Only the remaining span is carried over: with a deadline of 1500, Clock() at 1200 and
        // real time at 90000, the end is 90300. A deadline already past gives an end of now.
        end = SteadyMs() + (*deadline > now ? *deadline - now : 0);
    }
    for (;;) {
        // Traffic that only the backend itself consumes (property changes, replies, drag
        // messages) is handled here without returning to the caller.
        while (!Dead() && XPending(FDisplay) > 0) {
            XEvent event;
            XNextEvent(FDisplay, &event);
            HandleEvent(event);
        }
        CheckTimers();
        if (Dead() || !FPending.empty()) break;
        std::uint64_t now = SteadyMs();
        // Without a deadline or a wake time, -1 lets poll wait until traffic arrives.
        int timeout = -1;
        if (end) timeout = *end > now ? static_cast<int>(std::min<std::uint64_t>(*end - now, INT32_MAX)) : 0;
        if (FWakeAt) {
            int wake = *FWakeAt > now ? static_cast<int>(*FWakeAt - now) : 0;
            // The nearer time wins: with 300 ms to the end and a wake in 120, poll waits 120. The
            // loop then runs the timer and waits on for the rest, unless that queued an event.
            timeout = timeout < 0 ? wake : std::min(timeout, wake);
        }
        if (timeout == 0) break;
        WaitReadable(timeout);
    }
    DeliverPending();
}

void TX11Display::CheckTimers() {
    if (!FWakeAt || SteadyMs() < *FWakeAt) return;
    // Cleared before the drop target is asked, because WakeAt keeps the earlier time and would
    // hold on to the expired one.
    FWakeAt.reset();
    if (auto next = FDropTarget->CheckTimeout(SteadyMs())) WakeAt(*next);
}

void TX11Display::DeliverPending() {
    // Popped before the call: the sink may run a nested loop that delivers the rest.
    while (!FPending.empty()) {
        TX11Event event = std::move(FPending.front());
        FPending.pop_front();
        if (FSink) FSink(event);
    }
}

void TX11Display::HandleEvent(XEvent& event) {
    // The input method sees each event first. Those it consumes, such as keys of an unfinished
    // composition, must not be handled again.
    if (XFilterEvent(&event, None)) return;
    switch (event.type) {
    case KeyPress:
    // The time of the latest user or property event is what EventTime returns, and the clipboard
    // uses it when claiming a selection.
    case KeyRelease: FEventTime = event.xkey.time; break;
    case ButtonPress:
    case ButtonRelease: FEventTime = event.xbutton.time; break;
    case MotionNotify: FEventTime = event.xmotion.time; break;
    case PropertyNotify: FEventTime = event.xproperty.time; break;
    case MappingNotify:
        // xdotool types characters missing from the keymap by remapping a spare keycode for
        // a moment; the new mapping must be read before its key events are looked up.
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    default: break;
    }
    // Root events end here, so they never reach the clipboard, the drop target or a window.
    if (event.xany.window == FRoot) {
        HandleRootEvent(event);
        return;
    }
    if (FClipboard->HandleEvent(event)) return;
    if (FDropTarget->HandleEvent(event)) return;
    // An event for a window that has already been removed finds no entry and is dropped.
    if (TX11Window* window = FindWindow(event.xany.window)) window->HandleEvent(event);
}

void TX11Display::HandleRootEvent(XEvent& event) {
    if (event.type != ConfigureNotify) return;
    TSize size{event.xconfigure.width, event.xconfigure.height};
    // The root's ConfigureNotify can arrive without a change of size; comparing with the stored
    // size keeps ScreenChanged to real changes.
    if (size == FScreenSize) return;
    FScreenSize = size;
    TX11Event changed;
    changed.Kind = TX11EventKind::ScreenChanged;
    Queue(std::move(changed));
}

} // namespace vcl::x11
