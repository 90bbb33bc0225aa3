/*
 * Drives one X window, from its creation and window manager properties to the events it reports.
 * The constructor sets everything up unmapped and registers the window with the display last; Show
 * maps it. FParams and FAttention hold the wanted state: setters store there first, and the
 * property writers build their values from it. FMapped decides whether a state change is written
 * as a property or requested from the window manager, and FActivateOnMap carries a focus request
 * over to MapNotify. HandleEvent translates X events into TX11Event values queued on the display.
 */
#include "backend/x11/x11window.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "backend/x11/x11display.h"
#include "backend/x11/x11present.h"

namespace vcl::x11 {

namespace {

// XSelectInput replaces the whole mask, so the constructor combines this one with the input
// method's wishes when it selects again.
constexpr long WindowEvents = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                              PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                              StructureNotifyMask | PropertyChangeMask;

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status; flag 2 says the
// decorations field is valid, and 0 decorations asks for none.
constexpr long MotifHintsDecorations = 2;

// The action codes of a _NET_WM_STATE message, followed by the source indication that marks a
// request as coming from a normal application.
constexpr long NetWmStateRemove = 0;
constexpr long NetWmStateAdd = 1;
constexpr long SourceApplication = 1;

// X refuses windows of zero width or height, so 0 and negative sizes become 1.
unsigned Extent(Integer v) { return static_cast<unsigned>(std::max<Integer>(v, 1)); }

// Whether any queued event satisfies the test, leaving the queue as it is.
template <typename F>
bool QueuedEventMatches(::Display* dpy, F test) {
    // The callback always answers False, so XCheckIfEvent removes nothing and walks on through the
    // queue; the result travels out in this struct. Xlib holds its display lock during the
    // callback, so the test must not call Xlib.
    struct TScan {
        F* Test;
        bool Found = false;
    } scan{&test};
    XEvent dummy;
    XCheckIfEvent(
        dpy, &dummy,
        [](::Display*, XEvent* e, XPointer arg) -> Bool {
            auto* s = reinterpret_cast<TScan*>(arg);
            if (!s->Found && (*s->Test)(*e)) s->Found = true;
            return False;
        },
        reinterpret_cast<XPointer>(&scan));
    return scan.Found;
}

} // namespace

TX11Window::TX11Window(TX11Display& display, std::uintptr_t id, const TX11WindowParams& params)
    : FDisplay(display), FId(id), FParams(params) {
    ::Display* dpy = display.Handle();
    XSetWindowAttributes attrs{};
    // No background: the server never clears the window before we put our pixels there.
    attrs.background_pixmap = None;
    attrs.border_pixel = 0;
    // Keeps the existing pixels at the top left when the size changes. The default gravity would
    // discard them on a resize.
    attrs.bit_gravity = NorthWestGravity;
    attrs.event_mask = WindowEvents;
    // Popups bypass the window manager: it neither decorates nor places them, and the properties
    // meant for it are skipped in SetProperties.
    attrs.override_redirect = params.Popup ? True : False;
    attrs.save_under = params.Popup ? True : False;
    attrs.colormap = DefaultColormap(dpy, display.Screen());
    // The server looks at a field of attrs only if its bit is here, so a new attribute needs both.
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask | CWOverrideRedirect | CWSaveUnder |
                         CWColormap;
    const TRect& b = params.Bounds;
    // XCreateWindow returns an id without waiting for the server, so a refusal shows up only
    // through the trap. Throwing at this point leaves nothing registered with the display.
    TX11ErrorTrap trap(dpy);
    FHandle = XCreateWindow(dpy, display.Root(), b.Left, b.Top, Extent(b.Width()), Extent(b.Height()), 0,
                            display.Depth(), InputOutput, display.RootVisual(), mask, &attrs);
    if (trap.Failed() || !FHandle) throw EX11Error("The X server refused to create a window");

    if (!params.Popup && display.InputMethod()) {
        // With these styles the input method needs no drawing help from the window for its preedit
        // text or status.
        FInputContext = XCreateIC(display.InputMethod(), XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                  XNClientWindow, FHandle, XNFocusWindow, FHandle, nullptr);
        if (FInputContext) {
            // The input method may need event types the window does not select by itself; without
            // them it could miss part of its input.
            long filterEvents = 0;
            XGetICValues(FInputContext, XNFilterEvents, &filterEvents, nullptr);
            XSelectInput(dpy, FHandle, WindowEvents | filterEvents);
        }
    }
    // The window is not mapped yet, so the window manager finds the complete properties when Show
    // asks for the mapping.
    SetProperties();
    FPresenter = std::make_unique<TX11Presenter>(display, FHandle);
    display.AddWindow(this);
}

// Unregisters first, then drops the presenter and the input context while the X window they refer
// to still exists. On a dead connection the window's own requests are skipped.
TX11Window::~TX11Window() {
    FDisplay.RemoveWindow(this);
    FPresenter.reset();
    if (FInputContext) XDestroyIC(FInputContext);
    if (!FDisplay.Dead()) {
        if (FCaptured) XUngrabPointer(FDisplay.Handle(), CurrentTime);
        XDestroyWindow(FDisplay.Handle(), FHandle);
        XFlush(FDisplay.Handle());
    }
}

// ---- properties ----

void TX11Window::SetProperties() {
    ::Display* dpy = FDisplay.Handle();
    // WM_CLASS takes an instance and a class name; the class is the program name with a capital
    // first letter, such as "editor" and "Editor".
    std::string program = program_invocation_short_name ? program_invocation_short_name : "zorva";
    std::string cls = program;
    if (!cls.empty()) cls[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cls[0])));
    XClassHint classHint{program.data(), cls.data()};
    XSetClassHint(dpy, FHandle, &classHint);

    SetTitleProperties();
    SetWMHints();
    SetSizeHints();

    // The zeroed buffer and the size less one keep the name terminated even if gethostname cuts it
    // short. A process id means something only together with the machine it belongs to.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        XChangeProperty(dpy, FHandle, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<unsigned char*>(host), static_cast<int>(std::strlen(host)));
    // Xlib expects format 32 data as an array of long, even where long has 64 bits, so the pid is
    // widened first.
    long pid = getpid();
    XChangeProperty(dpy, FHandle, FDisplay.Intern("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    ::Window leader = FDisplay.Leader();
    XChangeProperty(dpy, FHandle, FDisplay.Intern("WM_CLIENT_LEADER"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&leader), 1);

    // What follows addresses the window manager or drag sources. Popups therefore have no close
    // button protocol and do not announce themselves as drop targets.
    if (FParams.Popup) return;

    ::Atom protocols[] = {FDisplay.Intern("WM_DELETE_WINDOW"), FDisplay.Intern("_NET_WM_PING")};
    // By listing these protocols the window promises to handle them, which HandleClientMessage
    // does. Without WM_DELETE_WINDOW a window manager may close the window by cutting the
    // program's connection.
    XSetWMProtocols(dpy, FHandle, protocols, 2);

    long motif[5] = {MotifHintsDecorations, 0, 0, 0, 0};
    ::Atom motifAtom = FDisplay.Intern("_MOTIF_WM_HINTS");
    XChangeProperty(dpy, FHandle, motifAtom, motifAtom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);

    ::Atom type = FDisplay.Intern(FParams.Owner ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
    XChangeProperty(dpy, FHandle, FDisplay.Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    // An owner makes this a dialog that the window manager keeps above that window.
    if (FParams.Owner) XSetTransientForHint(dpy, FHandle, FParams.Owner);

    // The value of XdndAware is the highest protocol version understood; drag sources look for it
    // before they send anything.
    long xdndVersion = 5;
    XChangeProperty(dpy, FHandle, FDisplay.Intern("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&xdndVersion), 1);
    WriteNetState();
}

void TX11Window::SetTitleProperties() {
    ::Display* dpy = FDisplay.Handle();
    const std::string& title = FParams.Title;
    ::Atom utf8 = FDisplay.Intern("UTF8_STRING");
    XChangeProperty(dpy, FHandle, FDisplay.Intern("_NET_WM_NAME"), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XChangeProperty(dpy, FHandle, FDisplay.Intern("_NET_WM_ICON_NAME"), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    // WM_NAME for older window managers: STRING when Latin-1 holds it, compound text else.
    char* list[] = {const_cast<char*>(title.c_str())};
    XTextProperty text{};
    // A positive result counts characters that could not be converted, but the text is still
    // usable. Negative results are errors and leave nothing to set or free.
    if (Xutf8TextListToTextProperty(dpy, list, 1, XStdICCTextStyle, &text) >= Success) {
        XSetWMName(dpy, FHandle, &text);
        XSetWMIconName(dpy, FHandle, &text);
        XFree(text.value);
    }
}

// XSetWMHints replaces the whole property, so all hints are rebuilt here and the urgency flag
// follows FAttention.
void TX11Window::SetWMHints() {
    XWMHints hints{};
    hints.flags = InputHint | StateHint | WindowGroupHint;
    hints.input = FParams.Popup ? False : True;
    hints.initial_state = NormalState;
    hints.window_group = FDisplay.Leader();
    if (FAttention) hints.flags |= XUrgencyHint;
    XSetWMHints(FDisplay.Handle(), FHandle, &hints);
}

void TX11Window::SetSizeHints() {
    XSizeHints* hints = XAllocSizeHints();
    const TRect& b = FParams.Bounds;
    // The bounds are the program's own choice, and StaticGravity puts the client window,
    // not a frame around it, at that position.
    hints->flags = USPosition | USSize | PWinGravity;
    hints->x = b.Left;
    hints->y = b.Top;
    hints->width = static_cast<int>(Extent(b.Width()));
    hints->height = static_cast<int>(Extent(b.Height()));
    hints->win_gravity = StaticGravity;
    // Equal minimum and maximum sizes tell the window manager not to offer resizing: bounds of 300
    // by 200 allow just 300 by 200.
    if (!FParams.Sizeable) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = hints->width;
        hints->min_height = hints->max_height = hints->height;
    }
    XSetWMNormalHints(FDisplay.Handle(), FHandle, hints);
    XFree(hints);
}

// Writes the complete list from the current flags, so a state that was switched off disappears by
// being left out. With no state set the property is empty.
void TX11Window::WriteNetState() {
    std::vector<::Atom> states;
    if (FParams.StayOnTop) states.push_back(FDisplay.Intern("_NET_WM_STATE_ABOVE"));
    if (FAttention) states.push_back(FDisplay.Intern("_NET_WM_STATE_DEMANDS_ATTENTION"));
    XChangeProperty(FDisplay.Handle(), FHandle, FDisplay.Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
}

// Callers must update FParams or FAttention first: the message uses the arguments, but
// WriteNetState reads the stored flags.
void TX11Window::ChangeNetState(bool on, const char* state) {
    if (FParams.Popup || FDisplay.Dead()) return;
    // A mapped window's state belongs to the window manager, which is asked; before mapping,
    // and when no manager runs, the property is the state.
    if (FMapped && FDisplay.WindowManagerRunning())
        FDisplay.SendToWindowManager(FHandle, FDisplay.Intern("_NET_WM_STATE"), on ? NetWmStateAdd : NetWmStateRemove,
                                     static_cast<long>(FDisplay.Intern(state)), 0, SourceApplication);
    else
        WriteNetState();
    FDisplay.Flush();
}

// ---- window operations ----

void TX11Window::Show(bool activate) {
    if (FDisplay.Dead()) return;
    ::Display* dpy = FDisplay.Handle();
    if (FParams.Popup) {
        XMapRaised(dpy, FHandle);
    } else {
        // A window manager removes this property when a window is withdrawn, so it is written
        // again before the window is mapped.
        if (!FMapped) WriteNetState();
        XMapRaised(dpy, FHandle);
        // Focus cannot go to a window that is not viewable yet, so the request waits for
        // MapNotify.
        if (activate) FActivateOnMap = true;
    }
    // Set when the mapping is requested, not when it is confirmed; a focus attempt in between can
    // therefore still fail.
    FMapped = true;
    FMinimized = false;
    XFlush(dpy);
}

void TX11Window::Hide() {
    if (FDisplay.Dead()) return;
    // Besides unmapping, XWithdrawWindow sends the root window a notice, so the window manager
    // lets go of a window that was already unmapped as an icon. Popups are not managed and need
    // just the unmap.
    if (FParams.Popup) XUnmapWindow(FDisplay.Handle(), FHandle);
    else XWithdrawWindow(FDisplay.Handle(), FHandle, FDisplay.Screen());
    FMapped = false;
    // Drops a pending focus request, or a later Show(false) would still activate the window.
    FActivateOnMap = false;
    XFlush(FDisplay.Handle());
}

void TX11Window::SetMinimized(bool minimized) {
    if (FDisplay.Dead() || FParams.Popup || minimized == FMinimized) return;
    ::Display* dpy = FDisplay.Handle();
    FMinimized = minimized;
    if (minimized) {
        // Iconifying is a request to the window manager. Without one nobody would act on it, so
        // the window is unmapped instead.
        if (FDisplay.WindowManagerRunning()) XIconifyWindow(dpy, FHandle, FDisplay.Screen());
        else XUnmapWindow(dpy, FHandle);
    } else {
        // Mapping an iconified window is how a client asks for it back; the focus follows with
        // MapNotify.
        XMapRaised(dpy, FHandle);
        FMapped = true;
        FActivateOnMap = true;
    }
    XFlush(dpy);
}

void TX11Window::SetBounds(const TRect& bounds) {
    if (FDisplay.Dead()) return;
    // Stored before the request: SetSizeHints reads it, and HandleConfigure compares against it,
    // so a notification with exactly these bounds is not reported back as a change.
    FParams.Bounds = bounds;
    // The hints go first because a window of fixed size would otherwise still be limited to its
    // old size when the resize arrives.
    SetSizeHints();
    XMoveResizeWindow(FDisplay.Handle(), FHandle, bounds.Left, bounds.Top, Extent(bounds.Width()),
                      Extent(bounds.Height()));
    XFlush(FDisplay.Handle());
}

void TX11Window::SetTitle(const std::string& title) {
    if (FDisplay.Dead()) return;
    FParams.Title = title;
    SetTitleProperties();
    XFlush(FDisplay.Handle());
}

void TX11Window::SetStayOnTop(bool stayOnTop) {
    if (FParams.StayOnTop == stayOnTop) return;
    FParams.StayOnTop = stayOnTop;
    ChangeNetState(stayOnTop, "_NET_WM_STATE_ABOVE");
    // Nobody honours the "above" state without a window manager. Raising lifts the window once but
    // does not keep it on top.
    if (stayOnTop && !FDisplay.WindowManagerRunning()) Raise();
}

void TX11Window::SetSizeable(bool sizeable) {
    if (FParams.Sizeable == sizeable || FDisplay.Dead()) return;
    FParams.Sizeable = sizeable;
    // When resizing is switched off, the current FParams.Bounds become the fixed size.
    SetSizeHints();
    XFlush(FDisplay.Handle());
}

void TX11Window::Raise() {
    if (FDisplay.Dead()) return;
    XRaiseWindow(FDisplay.Handle(), FHandle);
    XFlush(FDisplay.Handle());
}

// Asks the window manager where it supports that, and otherwise takes the focus directly. A
// request that comes too early is kept in FActivateOnMap and repeated on MapNotify.
void TX11Window::Activate() {
    if (FDisplay.Dead() || FParams.Popup) return;
    if (!FMapped) {
        FActivateOnMap = true;
        return;
    }
    ::Display* dpy = FDisplay.Handle();
    if (FDisplay.WindowManagerSupports(FDisplay.Intern("_NET_ACTIVE_WINDOW"))) {
        // The event time lets the window manager judge whether the request follows recent user
        // input or would steal the focus.
        FDisplay.SendToWindowManager(FHandle, FDisplay.Intern("_NET_ACTIVE_WINDOW"), SourceApplication,
                                     static_cast<long>(FDisplay.EventTime()), 0);
        XFlush(dpy);
        return;
    }
    XRaiseWindow(dpy, FHandle);
    TX11ErrorTrap trap(dpy);
    // The server answers with an error if the window is not viewable, which the trap turns into a
    // retry.
    XSetInputFocus(dpy, FHandle, RevertToParent, CurrentTime);
    // Not viewable yet (the map is still on its way): try again when MapNotify comes.
    if (trap.Failed()) FActivateOnMap = true;
}

// Limits both the visible area and the area that takes the pointer. A null region restores the
// plain rectangle, while a region without rectangles leaves nothing visible or clickable.
void TX11Window::SetShape(const HRGN* region) {
    if (FDisplay.Dead() || !FDisplay.HasShape()) return;
    ::Display* dpy = FDisplay.Handle();
    if (!region) {
        // A mask of None removes the shape. The input shape came later to the extension than the
        // bounding shape, hence its own check.
        XShapeCombineMask(dpy, FHandle, ShapeBounding, 0, 0, None, ShapeSet);
        if (FDisplay.HasInputShape()) XShapeCombineMask(dpy, FHandle, ShapeInput, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> rects;
        for (const TRect& r : region->Rects())
            rects.push_back({static_cast<short>(r.Left), static_cast<short>(r.Top),
                             static_cast<unsigned short>(r.Width()), static_cast<unsigned short>(r.Height())});
        // Rects() comes in bands, top to bottom and left to right within a band.
        XShapeCombineRectangles(dpy, FHandle, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                                ShapeSet, YXBanded);
        if (FDisplay.HasInputShape())
            XShapeCombineRectangles(dpy, FHandle, ShapeInput, 0, 0, rects.data(), static_cast<int>(rects.size()),
                                    ShapeSet, YXBanded);
    }
    XFlush(dpy);
}

void TX11Window::Present(cairo_surface_t* surface, const std::vector<TRect>& damage) {
    FPresenter->Present(surface, damage);
}

void TX11Window::SetCursor(std::int16_t cursor) {
    if (FDisplay.Dead()) return;
    XDefineCursor(FDisplay.Handle(), FHandle, FDisplay.CursorFor(cursor));
    XFlush(FDisplay.Handle());
}

void TX11Window::SetAttention(bool on) {
    if (FAttention == on || FParams.Popup) return;
    // Set before the calls below, since WriteNetState and SetWMHints both read it. Window managers
    // may watch either the state or the older urgency hint, so both are updated.
    FAttention = on;
    ChangeNetState(on, "_NET_WM_STATE_DEMANDS_ATTENTION");
    if (!FDisplay.Dead()) {
        SetWMHints();
        XFlush(FDisplay.Handle());
    }
}

// Returns whether the pointer is held afterwards, so a successful release returns false. The grab
// can be refused, for instance while another client holds the pointer or the window is not
// viewable.
bool TX11Window::SetCapture(bool capture) {
    if (FDisplay.Dead()) return false;
    ::Display* dpy = FDisplay.Handle();
    if (capture) {
        // With owner events off, pointer input goes to this window even over the program's other
        // windows. Positions are still right because the handlers use root coordinates.
        int rc = XGrabPointer(dpy, FHandle, False,
                              ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask,
                              GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        FCaptured = rc == GrabSuccess;
    } else if (FCaptured) {
        XUngrabPointer(dpy, CurrentTime);
        XFlush(dpy);
        FCaptured = false;
    }
    return FCaptured;
}

// ---- events ----

TX11Event TX11Window::MakeEvent(TX11EventKind kind) const {
    TX11Event event;
    event.Kind = kind;
    // Events carry the id given at construction, not the X handle.
    event.Window = FId;
    return event;
}

// Tells a move to another window of this connection from a real departure, so that HandleEvent can
// hold back MouseLeave in the first case.
bool TX11Window::PointerInOtherWindow() const {
    const TX11Display& display = FDisplay;
    // Looking through the queue is the cheap test; the queries further down each cost a round trip
    // to the server.
    if (QueuedEventMatches(FDisplay.Handle(), [&](const XEvent& e) {
            return e.type == EnterNotify && e.xcrossing.window != FHandle && display.FindWindow(e.xcrossing.window);
        }))
        return true;
    // The Enter may still be on its way: ask where the pointer is now, going down through
    // window manager frames to a window of ours.
    ::Window current = FDisplay.Root();
    // Each query returns the child of the current window that contains the pointer, so the walk
    // goes from the root to a frame and on to the client window. Eight levels bound the number of
    // round trips.
    for (int depth = 0; depth < 8 && current; ++depth) {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        // Without a child the pointer is over the root or the inside of a foreign window; the call
        // itself fails when the pointer is on another screen.
        if (!XQueryPointer(FDisplay.Handle(), current, &root, &child, &rootX, &rootY, &x, &y, &mask) || !child)
            return false;
        if (child == FHandle) return false;
        if (display.FindWindow(child)) return true;
        current = child;
    }
    return false;
}

// The event is not const because the motion case overwrites it with newer ones. The presenter goes
// first, as its completion events have a type number that the switch does not know.
void TX11Window::HandleEvent(XEvent& event) {
    if (FPresenter->HandleEvent(event)) return;
    ::Display* dpy = FDisplay.Handle();
    switch (event.type) {
    case Expose: {
        TX11Event e = MakeEvent(TX11EventKind::Exposed);
        e.Bounds = vcl::Bounds(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        FDisplay.Queue(std::move(e));
        break;
    }
    case MapNotify:
        if (FActivateOnMap) {
            // Cleared before the call, because Activate sets it again when the focus attempt
            // fails.
            FActivateOnMap = false;
            Activate();
        }
        break;
    case ConfigureNotify: HandleConfigure(event.xconfigure); break;
    case KeyPress:
    case KeyRelease: HandleKey(event.xkey); break;
    case ButtonPress:
    case ButtonRelease: HandleButton(event.xbutton); break;
    case MotionNotify: {
        // Only the newest of a run of motions matters.
        XEvent next;
        // QueuedAlready looks at events already in memory and never waits. Stopping at the first
        // other event keeps the order: of move, move, press, move, the second move is reported
        // before the press and the last one after it.
        while (XEventsQueued(dpy, QueuedAlready) > 0) {
            XPeekEvent(dpy, &next);
            if (next.type != MotionNotify || next.xmotion.window != FHandle) break;
            XNextEvent(dpy, &event);
        }
        TX11Event e = MakeEvent(TX11EventKind::MouseMove);
        e.ScreenPos = {event.xmotion.x_root, event.xmotion.y_root};
        e.State = event.xmotion.state;
        FDisplay.Queue(std::move(e));
        break;
    }
    case EnterNotify: {
        // Entering reports a position like a move, so the ui learns where the pointer is even if
        // it then rests.
        TX11Event e = MakeEvent(TX11EventKind::MouseMove);
        e.ScreenPos = {event.xcrossing.x_root, event.xcrossing.y_root};
        e.State = event.xcrossing.state;
        FDisplay.Queue(std::move(e));
        break;
    }
    case LeaveNotify:
        // Crossings caused by a grab starting or ending are not real movement, and with
        // NotifyInferior the pointer merely went into a child window.
        if (event.xcrossing.mode == NotifyNormal && event.xcrossing.detail != NotifyInferior && !PointerInOtherWindow()) {
            TX11Event e = MakeEvent(TX11EventKind::MouseLeave);
            e.ScreenPos = {event.xcrossing.x_root, event.xcrossing.y_root};
            FDisplay.Queue(std::move(e));
        }
        break;
    case FocusIn:
        // A grab moves the focus just for its duration, as with a window manager's keyboard
        // shortcut, and passing it to a child window is no change for the ui.
        if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
            event.xfocus.detail == NotifyInferior)
            break;
        if (FInputContext) XSetICFocus(FInputContext);
        FDisplay.Queue(MakeEvent(TX11EventKind::FocusGained));
        break;
    case FocusOut: {
        if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
            event.xfocus.detail == NotifyInferior)
            break;
        if (FInputContext) XUnsetICFocus(FInputContext);
        // Later key releases go to whichever window has the focus, so the record of held keys
        // would go stale.
        FKeysDown.clear();
        const TX11Display& display = FDisplay;
        // When the focus moves between two windows of this program, the matching FocusIn may
        // already be queued; the loss is then not reported.
        bool toOwnWindow = QueuedEventMatches(dpy, [&](const XEvent& e) {
            return e.type == FocusIn && display.FindWindow(e.xfocus.window);
        });
        if (!toOwnWindow) FDisplay.Queue(MakeEvent(TX11EventKind::FocusLost));
        break;
    }
    case ClientMessage: HandleClientMessage(event.xclient); break;
    default: break;
    }
}

void TX11Window::HandleConfigure(XConfigureEvent& event) {
    TPoint origin{event.x, event.y};
    // Real ConfigureNotify events of a reparented window are relative to the frame; the
    // window manager's synthetic ones and those of windows on the root are screen based.
    if (!event.send_event) {
        ::Window child = 0;
        // Asks the server where the window's corner lies on the root. With a frame at (100,200), a
        // border of 5 and a title bar of 25, the event says (5,25) and this gives (105,225).
        int x = 0, y = 0;
        if (XTranslateCoordinates(FDisplay.Handle(), FHandle, FDisplay.Root(), 0, 0, &x, &y, &child)) origin = {x, y};
    }
    TRect bounds = vcl::Bounds(origin.X, origin.Y, event.width, event.height);
    // Repeats and confirmations of SetBounds end here; only a real difference is stored and
    // queued.
    if (bounds == FParams.Bounds) return;
    FParams.Bounds = bounds;
    TX11Event e = MakeEvent(TX11EventKind::Configure);
    e.Bounds = bounds;
    FDisplay.Queue(std::move(e));
}

void TX11Window::HandleClientMessage(XClientMessageEvent& event) {
    // The long values read below are valid for format 32 alone.
    if (event.message_type != FDisplay.Intern("WM_PROTOCOLS") || event.format != 32) return;
    ::Atom protocol = static_cast<::Atom>(event.data.l[0]);
    if (protocol == FDisplay.Intern("WM_DELETE_WINDOW")) {
        FDisplay.Queue(MakeEvent(TX11EventKind::CloseRequest));
    } else if (protocol == FDisplay.Intern("_NET_WM_PING")) {
        // The answer is the same message sent back to the root window, with its data untouched so
        // the window manager can match it. Since it is sent from event handling, a program that
        // stops processing events stops answering.
        XEvent reply{};
        reply.xclient = event;
        reply.xclient.window = FDisplay.Root();
        XSendEvent(FDisplay.Handle(), FDisplay.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
        XFlush(FDisplay.Handle());
    }
}

// ClickCount keeps its default of 0, which leaves the recognition of double clicks to the ui.
void TX11Window::HandleButton(XButtonEvent& event) {
    TPoint pos{event.x_root, event.y_root};
    bool press = event.type == ButtonPress;
    TX11Event e = MakeEvent(press ? TX11EventKind::ButtonDown : TX11EventKind::ButtonUp);
    e.ScreenPos = pos;
    e.State = event.state;
    // X numbers the middle button 2 and the right one 3, while TX11Button puts Right before
    // Middle, so a plain cast would swap them.
    switch (event.button) {
    case Button1: e.Button = TX11Button::Left; break;
    case Button2: e.Button = TX11Button::Middle; break;
    case Button3: e.Button = TX11Button::Right; break;
    case Button4:
    case Button5:
        // Wheel notches come as press and release of buttons 4 (away from the user) and 5.
        if (!press) return;
        e.Kind = TX11EventKind::Wheel;
        // Button 4 gives +120 and button 5 gives -120, one notch per press; three quick notches
        // arrive as three events.
        e.WheelDelta = event.button == Button4 ? X11WheelDelta : -X11WheelDelta;
        break;
    default: return;  // horizontal wheels and extra buttons have no classic message
    }
    FDisplay.Queue(std::move(e));
}

} // namespace vcl::x11
