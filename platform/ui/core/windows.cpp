/*
 * Keeps a window system of its own with Win32-like calls: each window is a record in the session's
 * handle map, and messages go straight to the control bound to it. Top-level windows stand in the
 * session's list and children in their parent's, both front to back; only top-level windows get a
 * backend window, on first being shown. Changes of place, size and visibility run through
 * SetWindowPos. A delivered message can run code that destroys windows, so callers keep the handle
 * and look the record up again before going on.
 */
#include "ui/core/windows.h"

#include <algorithm>

#include "ui/controls/wincontrol.h"
#include "ui/core/detail/session.h"
#include "ui/core/metrics.h"

namespace vcl {

namespace detail {

namespace {
// Made by Session() on first use and freed by EndSession. Functions that only ask about a window
// test for it first, so that a question does not create a session.
TSession* gSession = nullptr;

void Erase(std::vector<HWND>& list, HWND h) { list.erase(std::remove(list.begin(), list.end(), h), list.end()); }

TPoint Offset(TPoint p, Integer dx, Integer dy) { return {p.X + dx, p.Y + dy}; }
} // namespace

TSession::TSession() : FBackend(CreateBackend()) {
    FBackend->SetEventSink([](const TBackendEvent& e) { HandleBackendEvent(e); });
    // Taken from the backend at once, so that the position is usable before the first event
    // arrives.
    CursorPos = FBackend->CursorPos();
}

TSession::~TSession() = default;

// A handle works as a weak reference: null and the handle of a destroyed window both give null,
// which is how callers learn that a window went away during a message.
TWindow* TSession::Find(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto it = Windows.find(hwnd);
    return it == Windows.end() ? nullptr : it->second.get();
}

HWND TSession::NewHandle() {
    // The counter only moves forward, so the handle of a destroyed window is not given to a newer
    // one and a stale handle finds nothing.
    FNextHandle += 4;
    return reinterpret_cast<HWND>(FNextHandle);
}

std::optional<std::uint64_t> TSession::NextDeadline() const {
    // Stays empty when no timer is set. With timers due at 300, 120 and 250 the result is 120.
    std::optional<std::uint64_t> next;
    for (const TTimer& t : Timers)
        if (!next || t.Due < *next) next = t.Due;
    return next;
}

TSession& Session() {
    if (!gSession) gSession = new TSession();
    return *gSession;
}

bool HasSession() { return gSession != nullptr; }

void EndSession() {
    if (!gSession) return;
    // Windows still standing belong to controls nobody freed; take their handles away.
    while (!gSession->TopLevel.empty()) {
        HWND h = gSession->TopLevel.front();
        // DestroyWindow takes the window out of the list itself. It returns false for a handle
        // that is unknown or already being destroyed; dropping that entry here lets the loop end.
        if (!DestroyWindow(h)) Erase(gSession->TopLevel, h);
    }
    delete gSession;
    gSession = nullptr;
}

// Runs the control's handler synchronously and returns what it left in Result, 0 if it set
// nothing; a window without a control gets the default handling. The window may be gone on return,
// so nothing here reads the record after the call.
LRESULT Deliver(TWindow& w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!w.Control) return DefWindowProc(w.Handle, msg, wParam, lParam);
    TMessage m{msg, wParam, lParam, 0};
    w.Control->MainWndProc(m);
    return m.Result;
}

// Links a control to its window. CreateWindowEx binds before the first message and DestroyWindow
// unbinds after the last, so the control has its handle during all the messages of creation and
// destruction.
void BindControl(TWinControl* control, HWND hwnd) {
    if (control) control->FHandle = hwnd;
}

// Gives the window's rectangle measured from the outer corner of its top-level window, the
// coordinates that damage is kept in. Each level adds the parent's own offset and its client
// offset: a child at (10, 10, 60, 30) in a top-level window whose client area starts at (4, 24)
// comes out as (14, 34, 64, 54).
TRect RectInTopLevel(const TWindow& w) {
    if (w.IsTopLevel()) return {0, 0, w.Rect.Width(), w.Rect.Height()};
    TWindow* parent = Session().Find(w.Parent);
    if (!parent) return w.Rect;
    TRect pr = RectInTopLevel(*parent);
    Integer dx = pr.Left + parent->Client.Left, dy = pr.Top + parent->Client.Top;
    return {w.Rect.Left + dx, w.Rect.Top + dy, w.Rect.Right + dx, w.Rect.Bottom + dy};
}

// The part of a window that its ancestors let through, in the coordinates of the top-level window.
// Siblings lying above it are not subtracted, and the visible flag is not looked at.
HRGN VisibleRegion(const TWindow& w, bool clientOnly) {
    TRect r = RectInTopLevel(w);
    if (clientOnly) r = {r.Left + w.Client.Left, r.Top + w.Client.Top, r.Left + w.Client.Right, r.Top + w.Client.Bottom};
    HRGN region(r);
    if (w.Region && !clientOnly) {
        // The shape is stored relative to the window's own corner, so a copy is shifted;
        // offsetting the stored region would move the shape a little further on each call.
        HRGN shape = *w.Region;
        TRect wr = RectInTopLevel(w);
        shape.Offset(wr.Left, wr.Top);
        region = HRGN::Combine(region, shape, RGN_AND);
    }
    // Children are clipped by the client areas of all their ancestors.
    for (TWindow* p = Session().Find(w.Parent); p; p = Session().Find(p->Parent)) {
        TRect pr = RectInTopLevel(*p);
        TRect client{pr.Left + p->Client.Left, pr.Top + p->Client.Top, pr.Left + p->Client.Right,
                     pr.Top + p->Client.Bottom};
        region = HRGN::Combine(region, HRGN(client), RGN_AND);
        if (p->IsTopLevel()) break;
    }
    return region;
}

// Adds an area to the damage of the top-level window, where it waits together with earlier damage.
// A given clientRect is in the client coordinates of w and is clipped to the visible client area;
// without one the whole window counts, or just its client area when includeFrame is false.
void InvalidateWindowArea(TWindow& w, const TRect* clientRect, bool includeFrame) {
    HWND topHandle = GetAncestorTopLevel(w.Handle);
    TWindow* top = Session().Find(topHandle);
    if (!top) return;
    HRGN area;
    if (clientRect) {
        TRect base = RectInTopLevel(w);
        TRect r = *clientRect;
        // From client to top-level coordinates: with the window at 14 and its client area starting
        // 2 further in, a rectangle from 0 to 10 becomes 16 to 26.
        OffsetRect(r, base.Left + w.Client.Left, base.Top + w.Client.Top);
        area = HRGN::Combine(HRGN(r), VisibleRegion(w, true), RGN_AND);
    } else {
        area = VisibleRegion(w, !includeFrame);
    }
    top->Damage = HRGN::Combine(top->Damage, area, RGN_OR);
}

} // namespace detail

using detail::Session;
using detail::TSession;
using detail::TWindow;

namespace {

// Unlike Session(), this does not create a session, so a call before the first window or after
// EndSession simply finds nothing.
TWindow* Find(HWND h) { return detail::HasSession() ? Session().Find(h) : nullptr; }

// Only the rectangle of a top-level window is in screen coordinates; that of a child is relative
// to its parent's client area, hence the recursion. A top-level window at (100, 50) with a client
// offset of (4, 24), holding a child at (10, 10) with a client offset of (2, 2), gives (116, 86).
TPoint ClientOriginOnScreen(const TWindow& w) {
    if (w.IsTopLevel()) return {w.Rect.Left + w.Client.Left, w.Rect.Top + w.Client.Top};
    TWindow* parent = Session().Find(w.Parent);
    TPoint p = parent ? ClientOriginOnScreen(*parent) : TPoint{};
    return {p.X + w.Rect.Left + w.Client.Left, p.Y + w.Rect.Top + w.Client.Top};
}

// Adds the client offsets of the ancestors but not the window's own, as the outer corner is
// wanted. The child in the example above gives (114, 84).
TPoint WindowOriginOnScreen(const TWindow& w) {
    if (w.IsTopLevel()) return {w.Rect.Left, w.Rect.Top};
    TWindow* parent = Session().Find(w.Parent);
    TPoint p = parent ? ClientOriginOnScreen(*parent) : TPoint{};
    return {p.X + w.Rect.Left, p.Y + w.Rect.Top};
}

// Requires that the parent of a child window is still registered. The result is the live list, not
// a copy, so it must not be held across a message that can create or destroy windows.
std::vector<HWND>& SiblingList(TWindow& w) {
    if (w.IsTopLevel()) return Session().TopLevel;
    return Session().Find(w.Parent)->Children;
}

// Places a window in its sibling list: topmost windows stay ahead of the others.
void PlaceInZOrder(TWindow& w, HWND insertAfter) {
    auto& list = SiblingList(w);
    // Taken out first so that a window never stands in the list twice. This also covers a window
    // named as its own insertAfter: it is no longer found and goes to the front of its group.
    detail::Erase(list, w.Handle);
    bool topmost = w.IsTopLevel() && (w.ExStyle & WS_EX_TOPMOST);
    // The first place behind the topmost windows: in a list of two topmost windows followed by two
    // normal ones it is the third entry. Children have no topmost group, so for them it is the
    // front.
    auto firstNormal = [&] {
        auto it = list.begin();
        if (!w.IsTopLevel()) return it;
        while (it != list.end()) {
            TWindow* o = Session().Find(*it);
            if (!o || !(o->ExStyle & WS_EX_TOPMOST)) break;
            ++it;
        }
        return it;
    };
    if (insertAfter == HWND_BOTTOM) {
        list.push_back(w.Handle);
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        list.insert(topmost ? list.begin() : firstNormal(), w.Handle);
    } else {
        auto it = std::find(list.begin(), list.end(), insertAfter);
        if (it == list.end()) list.insert(topmost ? list.begin() : firstNormal(), w.Handle);
        else list.insert(it + 1, w.Handle);
    }
}

void EnsureBackendWindow(TWindow& w) {
    // Children draw within their top-level window and get no backend window. Calling this again is
    // harmless, so SetWindowPos does it whenever a top-level window is visible.
    if (!w.IsTopLevel() || w.Backend) return;
    TBackendWindowParams params;
    params.Kind = w.IsPopup() ? TBackendWindowKind::Popup : TBackendWindowKind::Form;
    params.Title = w.Text;
    params.Bounds = w.Rect;
    params.StayOnTop = (w.ExStyle & WS_EX_TOPMOST) != 0;
    // An owner that has not been shown yet has no backend window to refer to, so the owner is then
    // left out.
    if (TWindow* owner = Session().Find(w.Owner); owner && owner->Backend) params.Owner = HandleValue(owner->Handle);
    w.Backend = Session().Backend().CreateWindow(HandleValue(w.Handle), params);
    // A shape or cursor set before the first show was only stored in the record, so both are
    // handed over now.
    if (w.Region) w.Backend->SetShape(&*w.Region);
    w.Backend->SetCursor(w.Cursor);
}

void RecalcClient(TWindow& w) {
    // Asks the control how much of the window its frame takes: the handler shrinks the rectangle,
    // and the answer is stored relative to the window's corner. A window at (100, 50, 300, 200)
    // answered with (104, 74, 296, 196) gets the client area (4, 24, 196, 146).
    NCCALCSIZE_PARAMS params;
    params.rgrc[0] = w.Rect;
    detail::Deliver(w, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&params));
    TRect c = params.rgrc[0];
    w.Client = {c.Left - w.Rect.Left, c.Top - w.Rect.Top, c.Right - w.Rect.Left, c.Bottom - w.Rect.Top};
    // A frame larger than the window would turn the client area inside out; it becomes empty
    // instead.
    if (w.Client.Right < w.Client.Left) w.Client.Right = w.Client.Left;
    if (w.Client.Bottom < w.Client.Top) w.Client.Bottom = w.Client.Top;
}

bool IsDescendantOrSelf(HWND ancestor, HWND h) { return h && (h == ancestor || IsChild(ancestor, h)); }

// Stricter than ActivateWindow itself, which also accepts a minimized window or one without a
// backend window.
bool CanActivate(const TWindow& w) {
    return w.IsTopLevel() && w.Visible() && w.Enabled() && !(w.ExStyle & WS_EX_NOACTIVATE) && w.Backend &&
           !(w.Style & WS_MINIMIZE);
}

// WM_ACTIVATE and friends; `how` is WA_ACTIVE or WA_CLICKACTIVE.
HWND Activate(HWND h, Word how) { return detail::ActivateWindow(h, how); }
} // namespace

// Moves the activation to the top-level window of h, or takes it away when h is null. The window
// losing it is told first, while Active still names it; then Active changes and the new window is
// told. The result is the formerly active window even when the request is refused, so a caller
// that must know the outcome has to compare Active afterwards.
HWND detail::ActivateWindow(HWND h, Word how) {
    TSession& s = Session();
    TWindow* w = s.Find(h);
    if (h && !w) return nullptr;
    if (w && !w->IsTopLevel()) {
        h = GetAncestorTopLevel(h);
        w = s.Find(h);
    }
    HWND old = s.Active;
    // Already active: no messages go out and the z-order stays as it is.
    if (old == h) return old;
    if (w && (!w->Visible() || !w->Enabled() || (w->ExStyle & WS_EX_NOACTIVATE))) return old;
    if (TWindow* o = s.Find(old)) {
        detail::Deliver(*o, WM_NCACTIVATE, 0, 0);
        if (TWindow* again = s.Find(old))
            detail::Deliver(*again, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (again->Style & WS_MINIMIZE) ? 1 : 0),
                            reinterpret_cast<LPARAM>(h));
    }
    // True when the program gains or loses its active window. Only the gain is acted on below;
    // taking the activation away leaves AppActive as it was.
    bool appChange = (h != nullptr) != s.AppActive;
    if (appChange && h) {
        s.AppActive = true;
        // A copy, because a handler may create or destroy windows while the list is being walked.
        std::vector<HWND> tops = s.TopLevel;
        for (HWND t : tops)
            if (TWindow* tw = s.Find(t)) detail::Deliver(*tw, WM_ACTIVATEAPP, 1, 0);
    }
    s.Active = h;
    // The handlers above may have destroyed the window. Then, or when h is null, nothing becomes
    // active and the keyboard focus is dropped as well.
    w = s.Find(h);
    if (!w) {
        if (s.Focus) {
            HWND f = s.Focus;
            // Cleared before the message, so that a handler asking for the focus finds none.
            s.Focus = nullptr;
            if (TWindow* fw = s.Find(f)) detail::Deliver(*fw, WM_KILLFOCUS, 0, 0);
        }
        return old;
    }
    PlaceInZOrder(*w, HWND_TOP);
    if (w->Backend) w->Backend->Activate();
    detail::Deliver(*w, WM_NCACTIVATE, 1, 0);
    if (TWindow* again = s.Find(h))
        detail::Deliver(*again, WM_ACTIVATE, MAKEWPARAM(how, (again->Style & WS_MINIMIZE) ? 1 : 0),
                        reinterpret_cast<LPARAM>(old));
    // A focus left behind in the window that lost the activation goes.
    if (s.Active == h && s.Focus && !IsDescendantOrSelf(h, s.Focus)) {
        // Reached only if h is still the active window; had a handler activated another one, the
        // focus would be that window's affair.
        HWND f = s.Focus;
        s.Focus = nullptr;
        if (TWindow* fw = s.Find(f)) detail::Deliver(*fw, WM_KILLFOCUS, 0, 0);
    }
    return old;
}

namespace {

TRect MaximizedRect(const TWindow& w) {
    TSize screen = Session().Backend().ScreenSize();
    TRect insets = FrameInsets(w.Style, w.ExStyle);
    // The sizing border of a maximized window lies beyond the screen, as the classic
    // desktop does it; the caption stays visible.
    Integer border = insets.Left;
    // With a screen of 1920 by 1080 and a border of 4 this gives (-4, -4, 1924, 1084).
    return {-border, -border, screen.cx + border, screen.cy + border};
}

// Messages still waiting for a destroyed window are thrown away, so that none is taken from the
// queue for a handle that no longer exists.
void RemoveQueuedFor(HWND h) {
    auto& posted = Session().Posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [h](const TMsg& m) { return m.hwnd == h; }),
                 posted.end());
}

} // namespace

// ---- creating and destroying ----

HWND CreateWindowEx(DWORD exStyle, const std::string& className, const std::string& windowName, DWORD style,
                    Integer x, Integer y, Integer width, Integer height, HWND parent, UINT classStyle,
                    TWinControl* control) {
    TSession& s = Session();
    bool child = (style & WS_CHILD) != 0;
    TWindow* parentWindow = s.Find(parent);
    // A child cannot exist without a parent, whereas a top-level window with an unknown parent is
    // just created without an owner.
    if (child && !parentWindow) throw EInvalidOperation("Control has no parent window");
    auto owned = std::make_unique<TWindow>();
    TWindow& w = *owned;
    w.Handle = s.NewHandle();
    w.Control = control;
    w.ClassName = className;
    w.ClassStyle = classStyle;
    // Visibility is held back until the window is fully created; ShowWindow sets it at the end,
    // which sends the usual messages and makes the backend window.
    w.Style = style & ~WS_VISIBLE;
    w.ExStyle = exStyle;
    w.Text = windowName;
    w.Rect = Bounds(x, y, std::max(width, 0), std::max(height, 0));
    // A child keeps exactly the parent given. For a top-level window the handle names the owner,
    // and any window inside the owner will do, since its top-level ancestor is taken.
    if (child) w.Parent = parent;
    else if (parentWindow) w.Owner = GetAncestorTopLevel(parent);
    HWND h = w.Handle;
    // The record stays where it is in memory and only its owning pointer moves, so the reference w
    // remains good.
    s.Windows.emplace(h, std::move(owned));
    PlaceInZOrder(w, HWND_TOP);
    // Must come before the first message, as the control's handlers may need their handle.
    detail::BindControl(control, h);

    detail::Deliver(w, WM_NCCREATE, 0, 0);
    if (TWindow* again = s.Find(h)) RecalcClient(*again);
    if (!s.Find(h)) return nullptr;
    // A handler refuses the window by answering -1; it is then destroyed in the regular way and
    // the caller gets null.
    if (detail::Deliver(*s.Find(h), WM_CREATE, 0, 0) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (TWindow* again = s.Find(h); again && (style & WS_VISIBLE))
        ShowWindow(h, child ? SW_SHOWNA : SW_SHOW);
    // Showing the window runs handlers too, so it is checked once more that the window still
    // exists.
    return s.Find(h) ? h : nullptr;
}

// Takes a window down in a fixed order: owned windows, then hiding, capture, focus, timers and
// caret, then WM_DESTROY, the children, WM_NCDESTROY, and last the lists and the record. A parent
// thus hears WM_DESTROY before its children go and WM_NCDESTROY after. Handlers may finish the job
// themselves; then the window is no longer found and the answer is still true.
bool DestroyWindow(HWND h) {
    if (!detail::HasSession()) return false;
    TSession& s = Session();
    TWindow* w = s.Find(h);
    // The flag stops a second destruction started from a handler of the same window; the inner
    // call returns false and the outer one carries on.
    if (!w || w->Destroying) return false;
    w->Destroying = true;

    // Owned windows go first.
    if (w->IsTopLevel()) {
        // Collected before any is destroyed, as each destruction changes the list being read.
        std::vector<HWND> owned;
        for (HWND t : s.TopLevel)
            if (TWindow* o = s.Find(t); o && o->Owner == h) owned.push_back(t);
        for (HWND o : owned) DestroyWindow(o);
    }
    w = s.Find(h);
    if (!w) return true;
    if (w->Visible())
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    // Released while the window is still registered, so that it can receive WM_CAPTURECHANGED.
    if (s.Capture && IsDescendantOrSelf(h, s.Capture)) ReleaseCapture();
    if (s.Focus && IsDescendantOrSelf(h, s.Focus)) {
        // The focus goes to the parent of a child window that goes, unless that goes too.
        TWindow* parent = w->IsChild() ? s.Find(w->Parent) : nullptr;
        if (parent && !parent->Destroying) {
            SetFocus(w->Parent);
        } else {
            HWND f = s.Focus;
            s.Focus = nullptr;
            if (TWindow* fw = s.Find(f)) detail::Deliver(*fw, WM_KILLFOCUS, 0, 0);
        }
        w = s.Find(h);
        if (!w) return true;
    }
    if (s.Tracking.Window == h) s.Tracking = {};
    detail::KillWindowTimers(h);
    detail::DestroyCaretOf(h);
    if (TWindow* again = s.Find(h)) detail::Deliver(*again, WM_DESTROY, 0, 0);
    w = s.Find(h);
    if (!w) return true;
    // A copy, because each child removes itself from the parent's list as it goes.
    std::vector<HWND> children = w->Children;
    for (HWND c : children) DestroyWindow(c);
    w = s.Find(h);
    if (!w) return true;
    detail::Deliver(*w, WM_NCDESTROY, 0, 0);
    w = s.Find(h);
    if (!w) return true;

    // Unlinked only after WM_NCDESTROY, so that handlers still find the window in its place in the
    // tree up to the last message.
    if (w->IsTopLevel()) {
        detail::Erase(s.TopLevel, h);
        detail::ReleaseSurface(*w);
        w->Backend.reset();
    } else if (TWindow* parent = s.Find(w->Parent)) {
        detail::Erase(parent->Children, h);
    }
    if (s.MainWindow == h) s.MainWindow = nullptr;
    if (s.MouseWindow == h) s.MouseWindow = nullptr;
    if (s.LockedWindow == h) s.LockedWindow = nullptr;
    // Remembered now, as the next window is activated only after the record is gone. The destroyed
    // window can then no longer be found, so it gets no deactivation messages, and
    // ActivateNextWindow goes straight to its search through the z-order.
    bool wasActive = s.Active == h;
    if (wasActive) s.Active = nullptr;
    detail::BindControl(w->Control, nullptr);
    RemoveQueuedFor(h);
    s.Windows.erase(h);
    if (wasActive) detail::ActivateNextWindow(h);
    return true;
}

bool IsWindow(HWND h) { return Find(h) != nullptr; }

// Null means either an unknown handle or a window that has no control.
TWinControl* FindControl(HWND h) {
    TWindow* w = Find(h);
    return w ? w->Control : nullptr;
}

// ---- messages ----

LRESULT SendMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!detail::HasSession()) return 0;
    if (h == HWND_BROADCAST) {
        // A broadcast reaches the top-level windows but not their children. The copied list and
        // the lookup for each handle allow for handlers that destroy windows. The single results
        // are dropped.
        std::vector<HWND> tops = Session().TopLevel;
        for (HWND t : tops)
            if (TWindow* w = Session().Find(t)) detail::Deliver(*w, msg, wParam, lParam);
        return 0;
    }
    TWindow* w = Session().Find(h);
    return w ? detail::Deliver(*w, msg, wParam, lParam) : 0;
}

// ---- position and state ----

bool SetWindowPos(HWND h, HWND insertAfter, Integer x, Integer y, Integer cx, Integer cy, UINT flags) {
    TWindow* w = Find(h);
    if (!w) return false;
    TSession& s = Session();
    WINDOWPOS pos{h, insertAfter, x, y, cx, cy, flags};
    // Fields that the flags tell to ignore are filled with the current place and size, so that a
    // handler of WM_WINDOWPOSCHANGING sees real numbers.
    if (flags & SWP_NOMOVE) {
        pos.x = w->Rect.Left;
        pos.y = w->Rect.Top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = w->Rect.Width();
        pos.cy = w->Rect.Height();
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        detail::Deliver(*w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        // The handler may have altered the request, flags included; from here on the values in pos
        // count, not the arguments.
        w = s.Find(h);
        if (!w) return false;
    }
    if (pos.cx < 0) pos.cx = 0;
    if (pos.cy < 0) pos.cy = 0;
    TRect old = w->Rect;
    bool wasVisible = w->Visible();
    TRect next = old;
    // A move keeps the size and a resize keeps the corner. From (10, 10, 110, 60), moving to (30,
    // 20) gives (30, 20, 130, 70); adding a size of 50 by 40 gives (30, 20, 80, 60).
    if (!(pos.flags & SWP_NOMOVE)) next = Bounds(pos.x, pos.y, old.Width(), old.Height());
    if (!(pos.flags & SWP_NOSIZE)) next.Right = next.Left + pos.cx, next.Bottom = next.Top + pos.cy;
    bool moved = next.Left != old.Left || next.Top != old.Top;
    bool sized = next.Width() != old.Width() || next.Height() != old.Height();
    // The flags are narrowed to what really changes, so a request for the present place or size
    // reaches WM_WINDOWPOSCHANGED as no move or no resize.
    if (!moved) pos.flags |= SWP_NOMOVE;
    if (!sized) pos.flags |= SWP_NOSIZE;

    // The area the window covered needs painting by what lies beneath.
    bool redraw = !(pos.flags & SWP_NOREDRAW);
    if (wasVisible && w->IsChild() && redraw && (moved || sized || (pos.flags & SWP_HIDEWINDOW)))
        if (TWindow* parent = s.Find(w->Parent)) {
            // Has to happen before Rect changes, since it is the old place that gets uncovered.
            // The rectangle of a child is already in the parent's client coordinates.
            TRect r = w->Rect;
            detail::InvalidateWindowArea(*parent, &r, false);
        }

    w->Rect = next;
    // The client area is stored relative to the window's corner, so a mere move leaves it valid. A
    // new size or a changed frame makes the control work it out again.
    if (sized || (pos.flags & SWP_FRAMECHANGED)) {
        RecalcClient(*w);
        w = s.Find(h);
        if (!w) return false;
    }
    if (!(pos.flags & SWP_NOZORDER)) {
        // The topmost bit must be right before PlaceInZOrder runs, which reads it to choose the
        // group.
        if (pos.hwndInsertAfter == HWND_TOPMOST) w->ExStyle |= WS_EX_TOPMOST;
        if (pos.hwndInsertAfter == HWND_NOTOPMOST) w->ExStyle &= ~WS_EX_TOPMOST;
        PlaceInZOrder(*w, pos.hwndInsertAfter);
    }
    // When both flags are given, hiding wins because it is applied last.
    if (pos.flags & SWP_SHOWWINDOW) w->Style |= WS_VISIBLE;
    if (pos.flags & SWP_HIDEWINDOW) w->Style &= ~WS_VISIBLE;
    bool visible = w->Visible();

    if (w->IsTopLevel()) {
        // Done after the rectangle and the styles are updated, because the backend window is
        // created from them.
        if (visible) EnsureBackendWindow(*w);
        if (w->Backend) {
            if (moved || sized) w->Backend->SetBounds(w->Rect);
            if (!(pos.flags & SWP_NOZORDER)) {
                if (pos.hwndInsertAfter == HWND_TOPMOST || pos.hwndInsertAfter == HWND_NOTOPMOST)
                    w->Backend->SetStayOnTop((w->ExStyle & WS_EX_TOPMOST) != 0);
                if (visible) w->Backend->Raise();
            }
        }
        // The surface follows the new size before the damage is added. A mere move needs neither,
        // as the contents are kept in window coordinates and move along.
        if (sized || (visible && !wasVisible) || (pos.flags & SWP_FRAMECHANGED)) {
            detail::ResizeSurface(*w);
            detail::InvalidateWindowArea(*w, nullptr, true);
        }
        if (w->Backend && visible != wasVisible) {
            if (visible) w->Backend->Show(false);
            else w->Backend->Hide();
        }
    } else if (visible && redraw && (moved || sized || !wasVisible || (pos.flags & (SWP_FRAMECHANGED | SWP_SHOWWINDOW)))) {
        detail::InvalidateWindowArea(*w, nullptr, true);
    }
    if (!visible && wasVisible) {
        if (s.Focus && IsDescendantOrSelf(h, s.Focus) && w->IsChild()) {
            // A hidden window cannot type: the focus goes to its parent.
            SetFocus(w->Parent);
        }
        if (s.Capture && IsDescendantOrSelf(h, s.Capture)) ReleaseCapture();
    }
    // Sent last and also when nothing changed; the flags in pos tell the receiver what did.
    detail::Deliver(*w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return true;
}

bool MoveWindow(HWND h, Integer x, Integer y, Integer width, Integer height, bool repaint) {
    return SetWindowPos(h, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was visible before the call, not whether the command worked. Except
// when hiding a window that is already hidden, the state bits are set before SetWindowPos runs,
// and WM_SIZE follows where the minimized or maximized state changes.
bool ShowWindow(HWND h, int cmd) {
    TWindow* w = Find(h);
    if (!w) return false;
    TSession& s = Session();
    bool wasVisible = w->Visible();
    // Sends WM_SHOWWINDOW only when the visibility really changes, then looks the window up again.
    // False means that a handler destroyed it, and the command must stop there.
    auto sendShow = [&](bool show) {
        if (show != wasVisible) {
            detail::Deliver(*w, WM_SHOWWINDOW, show ? 1 : 0, 0);
            w = s.Find(h);
        }
        return w != nullptr;
    };
    UINT noAct = SWP_NOACTIVATE | SWP_NOZORDER;
    switch (cmd) {
    case SW_HIDE: {
        if (!wasVisible) return false;
        if (!sendShow(false)) return true;
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | noAct);
        // The window is hidden by now; if it was the active one, another window has to take over.
        if (s.Active == h) detail::ActivateNextWindow(h);
        return true;
    }
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: {
        if (!(w->Style & WS_MINIMIZE)) {
            // A maximized window already keeps its normal bounds in RestoreRect; saving now would
            // replace them with the maximized ones. As the maximized bit is cleared too, a later
            // restore leads back to the normal size.
            if (!(w->Style & WS_MAXIMIZE)) w->RestoreRect = w->Rect;
            w->Style = (w->Style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            if (!sendShow(true)) return wasVisible;
            SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | noAct);
            if ((w = s.Find(h)) && w->Backend) w->Backend->SetMinimized(true);
            if (w) detail::Deliver(*w, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
            if (s.Active == h) detail::ActivateNextWindow(h);
        }
        return wasVisible;
    }
    case SW_SHOWMAXIMIZED: {
        if (!sendShow(true)) return wasVisible;
        bool wasMinimized = (w->Style & WS_MINIMIZE) != 0;
        if (!(w->Style & WS_MAXIMIZE)) {
            // For a minimized window the bounds were saved when it was minimized, so they are
            // kept.
            if (!wasMinimized) w->RestoreRect = w->Rect;
            w->Style = (w->Style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            // Worked out after the style change, because the frame insets depend on the style.
            TRect r = MaximizedRect(*w);
            if (w->Backend && wasMinimized) w->Backend->SetMinimized(false);
            SetWindowPos(h, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_SHOWWINDOW | SWP_FRAMECHANGED | noAct);
            if ((w = s.Find(h))) {
                TRect c;
                GetClientRect(h, c);
                // The new client size travels in one value, the width in the low word and the
                // height in the high word.
                detail::Deliver(*w, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(static_cast<Word>(c.Right), static_cast<Word>(c.Bottom)));
            }
        } else {
            SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | noAct);
        }
        if (s.Find(h) && w && w->IsTopLevel()) Activate(h, WA_ACTIVE);
        return wasVisible;
    }
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE: {
        if (!sendShow(true)) return wasVisible;
        if (w->Style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            bool wasMinimized = (w->Style & WS_MINIMIZE) != 0;
            bool wasMaximized = (w->Style & WS_MAXIMIZE) != 0;
            w->Style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            if (wasMinimized && w->Backend) w->Backend->SetMinimized(false);
            // Whichever of the two bits was set, r ends up as RestoreRect, the bounds kept when
            // the window left its normal state.
            TRect r = wasMaximized ? w->RestoreRect : w->Rect;
            if (wasMinimized && !wasMaximized) r = w->RestoreRect;
            SetWindowPos(h, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_SHOWWINDOW | SWP_FRAMECHANGED | noAct);
            if ((w = s.Find(h))) {
                TRect c;
                GetClientRect(h, c);
                detail::Deliver(*w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<Word>(c.Right), static_cast<Word>(c.Bottom)));
            }
        } else {
            SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | noAct);
        }
        // The activation is the only difference between SW_SHOWNOACTIVATE and the other two
        // commands.
        if ((w = s.Find(h)) && w->IsTopLevel() && cmd != SW_SHOWNOACTIVATE) Activate(h, WA_ACTIVE);
        return wasVisible;
    }
    case SW_SHOW:
    case SW_SHOWNA:
    default: {
        if (!sendShow(true)) return wasVisible;
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | noAct);
        // Only SW_SHOW activates; SW_SHOWNA and any command not listed just show the window. A
        // minimized or maximized state is left as it is.
        if ((w = s.Find(h)) && w->IsTopLevel() && cmd == SW_SHOW) Activate(h, WA_ACTIVE);
        return wasVisible;
    }
    }
}

// A window counts as visible only if all its ancestors are: a visible button on a hidden panel
// gives false, and so does an unknown handle or a parent that cannot be found.
bool IsWindowVisible(HWND h) {
    for (TWindow* w = Find(h); w; w = w->IsChild() ? Session().Find(w->Parent) : nullptr)
        if (!w->Visible()) return false;
        else if (w->IsTopLevel()) return true;
    return false;
}

bool IsIconic(HWND h) {
    TWindow* w = Find(h);
    return w && (w->Style & WS_MINIMIZE);
}

bool IsZoomed(HWND h) {
    TWindow* w = Find(h);
    return w && (w->Style & WS_MAXIMIZE);
}

// Returns whether the window was disabled before, not whether the call succeeded.
bool EnableWindow(HWND h, bool enable) {
    TWindow* w = Find(h);
    if (!w) return false;
    bool wasDisabled = !w->Enabled();
    // No change asked for: for a disabled window and enable false both sides are true, so no
    // message is sent.
    if (wasDisabled == !enable) return wasDisabled;
    TSession& s = Session();
    if (!enable) {
        // Sent while the window is still enabled, so that its control can end what it is in the
        // middle of.
        detail::Deliver(*w, WM_CANCELMODE, 0, 0);
        if (!(w = s.Find(h))) return wasDisabled;
        w->Style |= WS_DISABLED;
        // A disabled window cannot keep the focus or the mouse.
        if (s.Focus == h) SetFocus(nullptr);
        if (s.Capture == h) ReleaseCapture();
    } else {
        w->Style &= ~WS_DISABLED;
    }
    if ((w = s.Find(h))) detail::Deliver(*w, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(HWND h) {
    TWindow* w = Find(h);
    return w && w->Enabled();
}

// On an unknown handle the result is false and rect keeps its old value; the neighbouring
// coordinate functions do the same.
bool GetWindowRect(HWND h, TRect& rect) {
    TWindow* w = Find(h);
    if (!w) return false;
    TPoint o = WindowOriginOnScreen(*w);
    rect = Bounds(o.X, o.Y, w->Rect.Width(), w->Rect.Height());
    return true;
}

bool GetClientRect(HWND h, TRect& rect) {
    TWindow* w = Find(h);
    if (!w) return false;
    // Starts at (0, 0) whatever the frame; only the size comes from the stored client area.
    rect = {0, 0, w->Client.Width(), w->Client.Height()};
    return true;
}

bool ClientToScreen(HWND h, TPoint& p) {
    TWindow* w = Find(h);
    if (!w) return false;
    TPoint o = ClientOriginOnScreen(*w);
    p = detail::Offset(p, o.X, o.Y);
    return true;
}

bool ScreenToClient(HWND h, TPoint& p) {
    TWindow* w = Find(h);
    if (!w) return false;
    TPoint o = ClientOriginOnScreen(*w);
    p = detail::Offset(p, -o.X, -o.Y);
    return true;
}

// Converts by way of the screen, and a null window on either side stands for the screen itself.
// With client origins at (100, 50) and (120, 60), the point (30, 30) becomes (130, 80) and then
// (10, 20).
void MapWindowPoints(HWND from, HWND to, TPoint* points, int count) {
    for (int i = 0; i < count; ++i) {
        if (from) ClientToScreen(from, points[i]);
        if (to) ScreenToClient(to, points[i]);
    }
}

DWORD GetWindowLong(HWND h, int index) {
    TWindow* w = Find(h);
    if (!w) return 0;
    if (index == GWL_STYLE) return w->Style;
    if (index == GWL_EXSTYLE) return w->ExStyle;
    return 0;
}

DWORD SetWindowLong(HWND h, int index, DWORD value) {
    TWindow* w = Find(h);
    if (!w) return 0;
    DWORD old = 0;
    if (index == GWL_STYLE) {
        old = w->Style;
        // Visibility, the minimized and maximized states change through ShowWindow only.
        const DWORD kept = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_CHILD;
        // The child bit is kept as well, because it decides which list holds the window; SetParent
        // changes the two together. Nothing is recalculated here: the client area follows with the
        // next SetWindowPos that carries SWP_FRAMECHANGED.
        w->Style = (value & ~kept) | (old & kept);
    } else if (index == GWL_EXSTYLE) {
        old = w->ExStyle;
        // The topmost bit changes through SetWindowPos, which also reorders the window and tells
        // the backend.
        w->ExStyle = (value & ~WS_EX_TOPMOST) | (old & WS_EX_TOPMOST);
    }
    return old;
}

std::string GetWindowText(HWND h) {
    TWindow* w = Find(h);
    if (!w) return {};
    std::string text;
    // The message carries a pointer to a std::string for the handler to fill, not a character
    // buffer with a size.
    SendMessage(h, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(&text));
    return text;
}

bool SetWindowText(HWND h, const std::string& text) {
    if (!Find(h)) return false;
    // Here a plain C string is passed, so the text ends at its first zero character.
    SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return true;
}

std::string GetClassName(HWND h) {
    TWindow* w = Find(h);
    return w ? w->ClassName : std::string();
}

// ---- the window tree ----

HWND GetParent(HWND h) {
    TWindow* w = Find(h);
    if (!w) return nullptr;
    // For a top-level window the answer is its owner, which may be null.
    return w->IsChild() ? w->Parent : w->Owner;
}

// Moves a window to another parent, or to the top level when newParent is null. Rect is kept as it
// stands, so its numbers now count from the new parent's client area or from the screen. Returns
// the former parent or owner, and null when the move is refused.
HWND SetParent(HWND h, HWND newParent) {
    TWindow* w = Find(h);
    if (!w) return nullptr;
    TSession& s = Session();
    TWindow* np = s.Find(newParent);
    // A window cannot go into itself or into one of its own descendants, which would close the
    // tree into a loop.
    if (newParent && (!np || IsDescendantOrSelf(h, newParent))) return nullptr;
    HWND old = GetParent(h);
    bool visible = w->Visible();
    // Hiding in the old place first lets what lay beneath repaint and moves the focus and the
    // capture away.
    if (visible) ShowWindow(h, SW_HIDE);
    if (!(w = s.Find(h))) return old;
    if (w->IsTopLevel()) {
        detail::Erase(s.TopLevel, h);
        detail::ReleaseSurface(*w);
        // A child has no backend window, so it goes; a window that becomes top-level again gets a
        // new one when shown.
        w->Backend.reset();
    } else if (TWindow* p = s.Find(w->Parent)) {
        detail::Erase(p->Children, h);
    }
    if (np) {
        w->Style |= WS_CHILD;
        w->Parent = newParent;
        w->Owner = nullptr;
    } else {
        w->Style &= ~WS_CHILD;
        w->Parent = nullptr;
    }
    // Comes after the new parent is set, since the sibling list is chosen from it.
    PlaceInZOrder(*w, HWND_TOP);
    if (visible) ShowWindow(h, SW_SHOWNA);
    return old;
}

// True for a descendant at any depth, but not for the window itself; the links between owners and
// owned windows do not count.
bool IsChild(HWND parent, HWND h) {
    if (!parent) return false;
    for (TWindow* w = Find(h); w && w->IsChild(); w = Session().Find(w->Parent))
        if (w->Parent == parent) return true;
    return false;
}

HWND GetWindow(HWND h, UINT relation) {
    TWindow* w = Find(h);
    if (!w) return nullptr;
    if (relation == GW_OWNER) return w->Owner;
    if (relation == GW_CHILD) return w->Children.empty() ? nullptr : w->Children.front();
    // The lists run front to back, so the next window lies below this one and the previous one
    // above it; at either end the answer is null.
    auto& list = SiblingList(*w);
    auto it = std::find(list.begin(), list.end(), h);
    switch (relation) {
    case GW_HWNDFIRST: return list.empty() ? nullptr : list.front();
    case GW_HWNDLAST: return list.empty() ? nullptr : list.back();
    case GW_HWNDNEXT: return (it == list.end() || it + 1 == list.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list.begin() || it == list.end()) ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND h) {
    if (!detail::HasSession()) return nullptr;
    // Null asks for the frontmost top-level window, a handle for that window's frontmost child.
    if (!h) return Session().TopLevel.empty() ? nullptr : Session().TopLevel.front();
    TWindow* w = Find(h);
    return (w && !w->Children.empty()) ? w->Children.front() : nullptr;
}

HWND GetAncestorTopLevel(HWND h) {
    TWindow* w = Find(h);
    while (w && w->IsChild()) {
        TWindow* p = Session().Find(w->Parent);
        // A child whose parent cannot be found stands for its own top level.
        if (!p) break;
        w = p;
    }
    return w ? w->Handle : nullptr;
}

namespace {
bool ShapeContains(const TWindow& w, TPoint windowPos) {
    return !w.Region || w.Region->Contains(windowPos.X, windowPos.Y);
}

// Goes down to the innermost window under the point. Children are tried front to back and the
// first hit wins; hidden and disabled ones are passed over, so the point falls to what lies
// beneath or to the parent. The point stays in screen coordinates, because each level works out
// its own origin.
HWND ChildAt(TWindow& parent, TPoint screenPos) {
    TPoint origin = ClientOriginOnScreen(parent);
    TPoint p{screenPos.X - origin.X, screenPos.Y - origin.Y};
    // On the frame, outside the client area, the window itself is hit and no child is considered.
    if (!parent.Client.IsEmpty() && !TRect{0, 0, parent.Client.Width(), parent.Client.Height()}.Contains(p))
        return parent.Handle;
    for (HWND c : parent.Children) {
        TWindow* cw = Session().Find(c);
        if (!cw || !cw->Visible() || !cw->Enabled()) continue;
        if (!cw->Rect.Contains(p)) continue;
        if (!ShapeContains(*cw, {p.X - cw->Rect.Left, p.Y - cw->Rect.Top})) continue;
        return ChildAt(*cw, screenPos);
    }
    return parent.Handle;
}
} // namespace

HWND WindowFromPoint(TPoint screenPos) {
    if (!detail::HasSession()) return nullptr;
    for (HWND t : Session().TopLevel) {
        TWindow* w = Session().Find(t);
        // A disabled top-level window is not passed over, unlike a disabled child in ChildAt: it
        // still covers the windows behind it.
        if (!w || !w->Visible() || (w->Style & WS_MINIMIZE) || !w->Backend) continue;
        if (!w->Rect.Contains(screenPos)) continue;
        if (!ShapeContains(*w, {screenPos.X - w->Rect.Left, screenPos.Y - w->Rect.Top})) continue;
        // Input passes through hint-like windows that say so.
        if (w->ExStyle & WS_EX_TRANSPARENT) continue;
        return ChildAt(*w, screenPos);
    }
    return nullptr;
}

// Looks at direct children only, disabled ones included, and takes no account of their shapes. A
// point that hits none gives the parent, and one outside the client area gives null.
HWND ChildWindowFromPoint(HWND parent, TPoint clientPos) {
    TWindow* w = Find(parent);
    if (!w) return nullptr;
    for (HWND c : w->Children) {
        TWindow* cw = Session().Find(c);
        if (cw && cw->Visible() && cw->Rect.Contains(clientPos)) return c;
    }
    TRect client{0, 0, w->Client.Width(), w->Client.Height()};
    return client.Contains(clientPos) ? parent : nullptr;
}

// The desktop has no window of its own; null also stands for the screen in MapWindowPoints.
HWND GetDesktopWindow() { return nullptr; }

// ---- focus, activation, capture ----

HWND SetFocus(HWND h) {
    // Returns the window that had the focus before, or null when the request is refused. Null can
    // also mean that nothing had the focus, so only GetFocus tells for sure.
    if (!detail::HasSession()) return nullptr;
    TSession& s = Session();
    HWND old = s.Focus;
    if (!h) {
        if (old) {
            s.Focus = nullptr;
            if (TWindow* o = s.Find(old)) detail::Deliver(*o, WM_KILLFOCUS, 0, 0);
        }
        return old;
    }
    TWindow* w = s.Find(h);
    if (!w) return nullptr;
    // Neither a disabled nor a minimized window, nor anything inside one, takes the focus.
    for (TWindow* a = w; a; a = a->IsChild() ? s.Find(a->Parent) : nullptr) {
        if (!a->Enabled() || (a->Style & WS_MINIMIZE)) return nullptr;
        if (a->IsTopLevel()) break;
    }
    HWND top = GetAncestorTopLevel(h);
    // The focus can only be inside the active window, so its top-level window is activated first;
    // if that is refused, the focus stays where it is.
    if (s.Active != top) {
        TWindow* tw = s.Find(top);
        if (tw && CanActivate(*tw)) Activate(top, WA_ACTIVE);
        if (s.Active != top) return nullptr;
        // A handler may have focused h during the activation; it has then had its WM_SETFOCUS
        // already.
        if (s.Focus == h) return old;
    }
    // Read again, since the activation may have moved or dropped the focus.
    old = s.Focus;
    if (old == h) return old;
    if (TWindow* o = s.Find(old)) {
        detail::Deliver(*o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
        // The window losing the focus may have destroyed the one that was to get it.
        if (!s.Find(h)) return old;
    }
    s.Focus = h;
    if (TWindow* again = s.Find(h)) detail::Deliver(*again, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return detail::HasSession() ? Session().Focus : nullptr; }

HWND SetActiveWindow(HWND h) {
    if (!detail::HasSession()) return nullptr;
    return Activate(h, WA_ACTIVE);
}

HWND GetActiveWindow() { return detail::HasSession() ? Session().Active : nullptr; }

bool SetForegroundWindow(HWND h) {
    // A handle of a child will do; its top-level window is the one brought forward.
    TWindow* w = Find(GetAncestorTopLevel(h));
    if (!w) return false;
    if (w->Backend) w->Backend->Activate();
    Activate(w->Handle, WA_ACTIVE);
    return Session().Active == w->Handle;
}

HWND GetForegroundWindow() {
    if (!detail::HasSession()) return nullptr;
    // Active can stay set while another program is in front, so AppActive has to agree.
    return Session().AppActive ? Session().Active : nullptr;
}

HWND SetCapture(HWND h) {
    if (!detail::HasSession() || !Find(h)) return nullptr;
    TSession& s = Session();
    HWND old = s.Capture;
    // Set before the old holder is told, so that its handler already sees the new one. Taking the
    // capture again for the same window sends nothing.
    s.Capture = h;
    if (old && old != h)
        if (TWindow* o = s.Find(old)) detail::Deliver(*o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
    return old;
}

bool ReleaseCapture() {
    if (!detail::HasSession()) return false;
    TSession& s = Session();
    HWND old = s.Capture;
    // Cleared before the message: a handler that releases the capture again finds none and sends
    // no second message.
    s.Capture = nullptr;
    if (old)
        if (TWindow* o = s.Find(old)) detail::Deliver(*o, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture() { return detail::HasSession() ? Session().Capture : nullptr; }

// ---- shape, attention ----

namespace {
// Sets a shape, or takes it away when region is empty, and returns 1, or 0 for an unknown window.
// The parent's area is marked as damaged as well, since a smaller shape uncovers part of it.
int ApplyRegion(HWND h, std::optional<HRGN> region, bool redraw) {
    TWindow* w = Find(h);
    if (!w) return 0;
    if (redraw && w->Visible() && w->IsChild())
        if (TWindow* parent = Session().Find(w->Parent)) {
            TRect r = w->Rect;
            detail::InvalidateWindowArea(*parent, &r, false);
        }
    w->Region = std::move(region);
    if (w->Backend) w->Backend->SetShape(w->Region ? &*w->Region : nullptr);
    if (redraw && w->Visible()) detail::InvalidateWindowArea(*w, nullptr, true);
    return 1;
}
} // namespace

int SetWindowRgn(HWND h, const HRGN& region, bool redraw) { return ApplyRegion(h, region, redraw); }

int SetWindowRgn(HWND h, std::nullptr_t, bool redraw) { return ApplyRegion(h, std::nullopt, redraw); }

int GetWindowRgn(HWND h, HRGN& region) {
    TWindow* w = Find(h);
    // Without a shape the result is RGN_ERROR and region is left as it was.
    if (!w || !w->Region) return RGN_ERROR;
    region = *w->Region;
    return region.Kind();
}

bool FlashWindow(HWND h, bool invert) {
    TWindow* w = Find(GetAncestorTopLevel(h));
    if (!w) return false;
    TSession& s = Session();
    // A window without a taskbar entry of its own (the application window) flashes the
    // entry that stands for the program.
    if (!w->Backend && s.MainWindow && s.MainWindow != w->Handle) {
        if (TWindow* main = s.Find(s.MainWindow)) w = main;
    }
    bool was = w->Flashing;
    // With invert true the state toggles, with false it always ends. Starting from off, a first
    // call with true turns it on and returns false; a second turns it off and returns true.
    w->Flashing = invert ? !was : false;
    if (w->Backend) w->Backend->SetAttention(w->Flashing);
    return was;
}

// ---- dropped files ----

void DragAcceptFiles(HWND h, bool accept) {
    TWindow* w = Find(h);
    if (!w) return;
    if (accept) w->ExStyle |= WS_EX_ACCEPTFILES;
    else w->ExStyle &= ~WS_EX_ACCEPTFILES;
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    if (!detail::HasSession()) return 0;
    auto& drops = Session().Drops;
    auto it = drops.find(drop);
    if (it == drops.end()) return 0;
    const auto& files = it->second.Files;
    // One function answers three questions: this index asks for the number of files, a null buffer
    // for the length of a name, and anything else copies the name.
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(files.size());
    if (index >= files.size()) return 0;
    const std::string& name = files[index];
    if (!buffer) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    // One place is kept for the closing zero, which the result does not count: a name of 12
    // characters and a size of 8 copy 7 and return 7.
    UINT n = std::min<UINT>(static_cast<UINT>(name.size()), size - 1);
    std::copy_n(name.data(), n, buffer);
    buffer[n] = '\0';
    return n;
}

bool DragQueryPoint(HDROP drop, TPoint& point) {
    if (!detail::HasSession()) return false;
    auto& drops = Session().Drops;
    auto it = drops.find(drop);
    if (it == drops.end()) return false;
    point = it->second.Point;
    return true;
}

void DragFinish(HDROP drop) {
    // The files and the point of a drop can be asked for until this call; after it the queries
    // find nothing.
    if (detail::HasSession()) Session().Drops.erase(drop);
}

namespace detail {

// Picks a successor for the window that is leaving: its owner if that can be activated, otherwise
// the frontmost window that can. With no candidate the program is left without an active window
// and without a focus.
void ActivateNextWindow(HWND leaving) {
    TSession& s = Session();
    HWND next = nullptr;
    TWindow* lw = s.Find(leaving);
    if (lw && lw->Owner)
        if (TWindow* o = s.Find(lw->Owner); o && CanActivate(*o)) next = o->Handle;
    if (!next)
        for (HWND t : s.TopLevel) {
            TWindow* w = s.Find(t);
            // Popups are passed over in this search, though a popup that owns the leaving window
            // was accepted above.
            if (t != leaving && w && CanActivate(*w) && !w->IsPopup()) {
                next = t;
                break;
            }
        }
    if (next) {
        Activate(next, WA_ACTIVE);
        return;
    }
    // Nothing left to activate: the program keeps the system's focus until the system
    // says otherwise, so no WM_ACTIVATEAPP is sent here.
    HWND old = s.Active;
    s.Active = nullptr;
    // The leaving window itself is not sent these messages.
    if (TWindow* o = s.Find(old); o && old != leaving) {
        Deliver(*o, WM_NCACTIVATE, 0, 0);
        if ((o = s.Find(old))) Deliver(*o, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    if (s.Focus) {
        HWND f = s.Focus;
        s.Focus = nullptr;
        if (TWindow* fw = s.Find(f)) Deliver(*fw, WM_KILLFOCUS, 0, 0);
    }
}

} // namespace detail

} // namespace vcl
