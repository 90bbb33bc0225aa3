/*
 * Turns backend events, posted messages, damage and timers into the one stream of messages that a
 * program's loop takes. HandleBackendEvent queues raw input in the session, and PeekMessage serves
 * posted messages first, then input, quit, paint and timers. Input is converted only when its turn
 * comes, because its target depends on the focus, the capture and the windows of that moment:
 * Convert works out the message, and TakeInputMessage carries out the side effects. AsyncKeyState
 * follows events as they arrive, KeyState the messages as they are taken. During a drag by the
 * frame, mouse events go to Track instead of the program.
 */
#include "ui/core/queue.h"

#include <algorithm>
#include <cstdlib>

#include "rtl/clock.h"
#include "ui/core/detail/session.h"
#include "ui/core/keys.h"
#include "ui/core/metrics.h"

namespace vcl {

using detail::Session;
using detail::TSession;
using detail::TWindow;

namespace {

// A filter window also lets through messages for its children. A range of 0 to 0 means no limit.
bool Matches(const TMsg& m, HWND filter, UINT min, UINT max) {
    if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
    if (min == 0 && max == 0) return true;
    return m.message >= min && m.message <= max;
}

// Stamps the present time and pointer position; input messages carry those of their event instead,
// set in Convert.
TMsg MakeMsg(HWND h, UINT msg, WPARAM w, LPARAM l) {
    TMsg m;
    m.hwnd = h;
    m.message = msg;
    m.wParam = w;
    m.lParam = l;
    m.time = static_cast<DWORD>(GetTickCount());
    m.pt = Session().CursorPos;
    return m;
}

bool IsMouseEvent(TBackendEventKind k) {
    return k == TBackendEventKind::MouseMove || k == TBackendEventKind::ButtonDown ||
           k == TBackendEventKind::ButtonUp || k == TBackendEventKind::Wheel;
}

bool Down(const std::uint8_t* state, int vk) { return (state[vk] & 0x80) != 0; }

Word MouseKeys(const std::uint8_t* state) {
    Word keys = 0;
    if (Down(state, VK_LBUTTON)) keys |= MK_LBUTTON;
    if (Down(state, VK_RBUTTON)) keys |= MK_RBUTTON;
    if (Down(state, VK_MBUTTON)) keys |= MK_MBUTTON;
    if (Down(state, VK_SHIFT)) keys |= MK_SHIFT;
    if (Down(state, VK_CONTROL)) keys |= MK_CONTROL;
    return keys;
}

int ButtonKey(TMouseButton b) { return b == mbLeft ? VK_LBUTTON : b == mbRight ? VK_RBUTTON : VK_MBUTTON; }

// The message numbers run press, release, double click for each button, so WM_LBUTTONDOWN + 1 is
// WM_LBUTTONUP and + 2 is WM_LBUTTONDBLCLK. A release ignores dbl.
UINT ButtonMessage(TMouseButton b, bool down, bool dbl, bool client) {
    UINT base = client ? (b == mbLeft ? WM_LBUTTONDOWN : b == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN)
                       : (b == mbLeft ? WM_NCLBUTTONDOWN : b == mbRight ? WM_NCRBUTTONDOWN : WM_NCMBUTTONDOWN);
    if (!down) return base + 1;
    return dbl ? base + 2 : base;
}

// What a raw input event turns into, computed without changing any state.
struct TConversion {
    TMsg Msg;
    LRESULT Hit = HTCLIENT;
    // Stays false when the event has no window to go to; it is then dropped.
    bool Produced = false;
    bool Double = false;
    // The pointer is over a window whose top-level window is disabled. The program does not get
    // this event, though a press still has an effect in TakeInputMessage.
    bool DisabledTarget = false;
};

// A peek without removal converts the same event again each time, so nothing may be recorded here.
TConversion Convert(const detail::TInputEvent& in) {
    TSession& s = Session();
    const TBackendEvent& e = in.Event;
    TConversion c;
    c.Msg.time = static_cast<DWORD>(in.Time);
    c.Msg.pt = e.ScreenPos;
    switch (e.Kind) {
    case TBackendEventKind::KeyDown:
    case TBackendEventKind::KeyUp: {
        HWND target = s.Focus ? s.Focus : s.Active;
        if (!target) return c;
        bool down = e.Kind == TBackendEventKind::KeyDown;
        // The key itself is tested too: when Alt is released the state no longer shows it down,
        // yet the message must still be WM_SYSKEYUP.
        bool alt = Down(s.AsyncKeyState, VK_MENU) || e.Key == VK_MENU;
        bool ctrl = Down(s.AsyncKeyState, VK_CONTROL);
        // Ctrl with Alt is left out because AltGr arrives that way and has to type characters. F10
        // is a system key by itself.
        bool sys = (alt && !ctrl) || e.Key == VK_F10;
        c.Msg.hwnd = target;
        c.Msg.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        c.Msg.wParam = e.Key;
        LPARAM data = 1;
        // The context bit says Alt is down, for the Alt key's own press as well.
        if (alt && (down || e.Key != VK_MENU)) data |= AltMask;
        // Bit 30 says the key was down before and bit 31 that it is being released. Without Alt a
        // release carries 0xC0000001, an auto-repeated press 0x40000001 and a first press 1.
        if (!down) data |= (1u << 30) | (1u << 31);
        else if (e.Repeat) data |= (1u << 30);
        c.Msg.lParam = data;
        if (down) c.Msg.text = e.Text;
        c.Produced = true;
        return c;
    }
    case TBackendEventKind::Wheel: {
        // The wheel goes to the focus window, not to the one under the pointer, and its lParam
        // stays in screen coordinates.
        HWND target = s.Focus ? s.Focus : s.Active;
        if (!target) return c;
        c.Msg.hwnd = target;
        c.Msg.message = WM_MOUSEWHEEL;
        // The delta passes through a signed 16 bit value, so -120 fills the high word as 0xFF88
        // and can be read back with its sign.
        c.Msg.wParam = MAKEWPARAM(MouseKeys(s.KeyState), static_cast<Word>(static_cast<std::int16_t>(e.WheelDelta)));
        c.Msg.lParam = PointToLParam(e.ScreenPos);
        c.Produced = true;
        return c;
    }
    case TBackendEventKind::MouseMove:
    case TBackendEventKind::ButtonDown:
    case TBackendEventKind::ButtonUp: {
        // A captured mouse reports to its window wherever the pointer is. The hit test below is
        // then skipped, and Hit keeps its initial HTCLIENT.
        HWND target = s.Capture ? s.Capture : WindowFromPoint(e.ScreenPos);
        if (!target) return c;
        TWindow* w = s.Find(target);
        if (!w) return c;
        if (!s.Capture) {
            if (!IsWindowEnabled(GetAncestorTopLevel(target))) c.DisabledTarget = true;
            else c.Hit = SendMessage(target, WM_NCHITTEST, 0, PointToLParam(e.ScreenPos));
        }
        bool client = c.Hit == HTCLIENT || s.Capture;
        c.Msg.hwnd = target;
        TPoint p = e.ScreenPos;
        if (client) ScreenToClient(target, p);
        c.Msg.lParam = PointToLParam(p);
        // KeyState holds the messages taken so far, so it does not know this event's own button
        // yet. That is why the button is added to the keys on a press and removed on a release.
        Word keys = MouseKeys(s.KeyState);
        if (e.Kind == TBackendEventKind::MouseMove) {
            c.Msg.message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
        } else {
            bool down = e.Kind == TBackendEventKind::ButtonDown;
            if (down) {
                UINT plain = ButtonMessage(e.Button, true, false, client);
                const auto& k = s.Clicks;
                // A count of 2 means the backend has recognized the double click. With 0 it is
                // worked out here: same window, same button and area, within the time, and at most
                // 4 / 2 = 2 pixels away on each axis.
                if (e.ClickCount == 2) c.Double = true;
                else if (e.ClickCount == 0)
                    c.Double = k.Armed && k.Window == target && k.Message == plain &&
                               in.Time - k.Time <= GetDoubleClickTime() &&
                               std::abs(e.ScreenPos.X - k.Pos.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                               std::abs(e.ScreenPos.Y - k.Pos.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
                // In the client area only classes with CS_DBLCLKS get double clicks, and others
                // see a second plain press. The frame is exempt from this.
                if (client && !(w->ClassStyle & CS_DBLCLKS)) c.Double = false;
                int vk = ButtonKey(e.Button);
                keys |= vk == VK_LBUTTON ? MK_LBUTTON : vk == VK_RBUTTON ? MK_RBUTTON : MK_MBUTTON;
            } else {
                int vk = ButtonKey(e.Button);
                keys &= static_cast<Word>(~(vk == VK_LBUTTON ? MK_LBUTTON : vk == VK_RBUTTON ? MK_RBUTTON : MK_MBUTTON));
            }
            c.Msg.message = ButtonMessage(e.Button, down, c.Double, client);
        }
        if (client) c.Msg.wParam = keys;
        else {
            // Messages for the frame carry the hit code in place of the keys, and screen
            // coordinates in place of client ones.
            c.Msg.wParam = static_cast<WPARAM>(c.Hit);
            c.Msg.lParam = PointToLParam(e.ScreenPos);
        }
        c.Produced = true;
        return c;
    }
    default: return c;
    }
}

// ---- moving and sizing by the frame ----

void EndTracking() {
    TSession& s = Session();
    HWND h = s.Tracking.Window;
    // Cleared before the capture is released and messages are sent, so the code they run no longer
    // sees a drag in progress.
    s.Tracking = {};
    if (s.Capture == h) ReleaseCapture();
    if (TWindow* w = s.Find(h)) {
        detail::InvalidateWindowArea(*w, nullptr, true);
        SendMessage(h, WM_EXITSIZEMOVE, 0, 0);
    }
}

bool IsCaptionButton(LRESULT hit) { return hit == HTCLOSE || hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTHELP; }

void Track(const TBackendEvent& e) {
    TSession& s = Session();
    auto& t = s.Tracking;
    TWindow* w = s.Find(t.Window);
    // The window was destroyed during the drag, so there is nothing left to release or redraw.
    if (!w) {
        s.Tracking = {};
        return;
    }
    if (IsCaptionButton(t.Hit)) {
        // The window is asked again on every event, which lets the user slide off a pressed button
        // to cancel it. The frame is redrawn only when the answer changes.
        LRESULT hit = SendMessage(t.Window, WM_NCHITTEST, 0, PointToLParam(e.ScreenPos));
        bool over = hit == t.Hit;
        if (over != t.Over) {
            t.Over = over;
            detail::InvalidateWindowArea(*w, nullptr, true);
        }
        if (e.Kind == TBackendEventKind::ButtonUp) {
            // EndTracking clears the record that t refers to, so what is still needed is copied
            // first.
            HWND h = t.Window;
            LRESULT which = t.Hit;
            EndTracking();
            if (over) {
                WPARAM cmd = which == HTCLOSE       ? SC_CLOSE
                             : which == HTMINBUTTON ? SC_MINIMIZE
                             : which == HTHELP      ? SC_CONTEXTHELP
                             : IsZoomed(h)          ? SC_RESTORE
                                                    : SC_MAXIMIZE;
                // Posted, so that this event is finished before a command that may close the
                // window runs.
                PostMessage(h, WM_SYSCOMMAND, cmd, PointToLParam(e.ScreenPos));
            }
        }
        return;
    }
    if (e.Kind == TBackendEventKind::ButtonUp) {
        EndTracking();
        return;
    }
    if (e.Kind != TBackendEventKind::MouseMove) return;
    // Measured from the start of the drag and applied to StartRect, not to the last position. A
    // step that was clamped or refused therefore does not add up to a drift between pointer and
    // window.
    Integer dx = e.ScreenPos.X - t.Start.X, dy = e.ScreenPos.Y - t.Start.Y;
    TRect r = t.StartRect;
    MINMAXINFO mm;
    mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mm.ptMaxTrackSize = {32767, 32767};
    // The window may replace the default limits before they are used.
    SendMessage(t.Window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    auto clampW = [&](Integer width) { return std::clamp(width, mm.ptMinTrackSize.X, mm.ptMaxTrackSize.X); };
    auto clampH = [&](Integer height) { return std::clamp(height, mm.ptMinTrackSize.Y, mm.ptMaxTrackSize.Y); };
    switch (t.Hit) {
    case HTCAPTION: OffsetRect(r, dx, dy); break;
    default: {
        bool left = t.Hit == HTLEFT || t.Hit == HTTOPLEFT || t.Hit == HTBOTTOMLEFT;
        bool right = t.Hit == HTRIGHT || t.Hit == HTTOPRIGHT || t.Hit == HTBOTTOMRIGHT;
        bool top = t.Hit == HTTOP || t.Hit == HTTOPLEFT || t.Hit == HTTOPRIGHT;
        bool bottom = t.Hit == HTBOTTOM || t.Hit == HTBOTTOMLEFT || t.Hit == HTBOTTOMRIGHT;
        // The opposite edge stays fixed even at the limit. A window from 100 to 300 whose left
        // edge is dragged by 150 would be 50 wide; clamped to 112 it gets Left = 300 - 112 = 188.
        if (left) r.Left = r.Right - clampW(t.StartRect.Width() - dx);
        if (right) r.Right = r.Left + clampW(t.StartRect.Width() + dx);
        if (top) r.Top = r.Bottom - clampH(t.StartRect.Height() - dy);
        if (bottom) r.Bottom = r.Top + clampH(t.StartRect.Height() + dy);
    }
    }
    SetWindowPos(t.Window, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Input side effects when a message is taken: activation by a click, the cursor shape,
// double-click tracking and the keyboard state. Returns false when the click is eaten.
bool TakeInputMessage(const TConversion& c, const detail::TInputEvent& in) {
    TSession& s = Session();
    const TBackendEvent& e = in.Event;
    const TMsg& m = c.Msg;
    // The wheel is left out: it goes to the focus window, so it says nothing about the window
    // under the pointer.
    if (IsMouseEvent(e.Kind) && e.Kind != TBackendEventKind::Wheel) {
        s.MouseWindow = m.hwnd;
        if (c.DisabledTarget) {
            // A click on a window disabled by a modal form brings the modal form forward.
            if (e.Kind == TBackendEventKind::ButtonDown) {
                MessageBeep(MB_OK);
                HWND top = GetAncestorTopLevel(m.hwnd);
                for (HWND t : s.TopLevel)
                    if (TWindow* o = s.Find(t); o && o->Owner == top && o->Visible() && o->Enabled()) {
                        SetActiveWindow(t);
                        break;
                    }
            }
            // Moves and releases over a disabled window are swallowed as well, without the beep.
            return false;
        }
        // While the mouse is captured the cursor shape is left to the capturing window.
        if (!s.Capture) SendMessage(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELPARAM(static_cast<Word>(c.Hit), static_cast<Word>(m.message)));
        // The WM_SETCURSOR handler may have destroyed the window.
        if (!IsWindow(m.hwnd)) return false;
    }
    if (e.Kind == TBackendEventKind::ButtonDown) {
        UINT plain = ButtonMessage(e.Button, true, false, c.Hit == HTCLIENT || s.Capture);
        // A double click disarms the record, so a third quick press counts as a first one again
        // and four quick presses make two double clicks.
        if (c.Double) s.Clicks.Armed = false;
        else s.Clicks = {m.hwnd, plain, in.Time, e.ScreenPos, true};
        HWND top = GetAncestorTopLevel(m.hwnd);
        TWindow* tw = s.Find(top);
        // The question of activation comes up only for a press in a top-level window that is not
        // active yet; popups and WS_EX_NOACTIVATE windows take clicks without it.
        if (tw && top != s.Active && !(tw->ExStyle & WS_EX_NOACTIVATE) && !tw->IsPopup()) {
            LRESULT r = SendMessage(m.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                    MAKELPARAM(static_cast<Word>(c.Hit), static_cast<Word>(m.message)));
            // An answer of 0, as from a handler that does not know the message, counts as consent.
            if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) detail::ActivateWindow(top, WA_CLICKACTIVE);
            // The two answers ending in EAT swallow the press, and the first of them has activated
            // the window by then.
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
            if (!IsWindow(m.hwnd)) return false;
        }
    }
    return true;
}

// The queue must not be empty when this is called.
void DropBackendInput() {
    TSession& s = Session();
    s.Input.pop_front();
}

// Finds the next input message; with `remove` the event is taken and its side effects
// happen. Only the first raw event is looked at: later events depend on it.
bool NextInputMessage(TMsg& msg, HWND filter, UINT min, UINT max, bool remove) {
    TSession& s = Session();
    while (!s.Input.empty()) {
        // A copy, because the event is used after it has left the queue.
        detail::TInputEvent in = s.Input.front();
        const TBackendEvent& e = in.Event;
        if (s.Tracking.Active()) {
            if (IsMouseEvent(e.Kind)) {
                DropBackendInput();
                s.CursorPos = e.ScreenPos;
                Track(e);
                continue;
            }
            // Escape abandons the drag. A moved or sized window returns to its starting rectangle,
            // while a pressed caption button is just released.
            if (e.Kind == TBackendEventKind::KeyDown && e.Key == VK_ESCAPE) {
                DropBackendInput();
                HWND h = s.Tracking.Window;
                TRect r = s.Tracking.StartRect;
                bool frame = !IsCaptionButton(s.Tracking.Hit);
                EndTracking();
                if (frame) SetWindowPos(h, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
                continue;
            }
        }
        TConversion c = Convert(in);
        if (!c.Produced) {
            DropBackendInput();
            if (IsMouseEvent(e.Kind)) s.MouseWindow = nullptr;
            continue;
        }
        // An event that does not fit the filter stays at the front and holds back the ones behind
        // it, which keeps input in order.
        if (!c.DisabledTarget && !Matches(c.Msg, filter, min, max)) return false;
        // Events over a disabled window are consumed even by a peek; left at the front they would
        // block the input behind them.
        if (!remove && !c.DisabledTarget) {
            msg = c.Msg;
            return true;
        }
        // Removed before the side effects, since the handlers they call may run a message loop of
        // their own and must not meet this event again.
        DropBackendInput();
        if (!TakeInputMessage(c, in)) continue;
        if (!remove) continue;
        msg = c.Msg;
        // KeyState changes only now that the message is taken, so a peek without removal leaves it
        // as it was.
        detail::ApplyMessageState(msg);
        return true;
    }
    return false;
}

} // namespace

namespace detail {

HWND WindowUnderPointer() {
    TSession& s = Session();
    // Once the pointer has left, CursorPos still holds its last place, which would name a window
    // it is no longer over.
    return s.PointerOutside ? nullptr : WindowFromPoint(s.CursorPos);
}

void BeginTracking(HWND h, LRESULT hit, TPoint screenPos) {
    TSession& s = Session();
    TWindow* w = s.Find(h);
    if (!w) return;
    s.Tracking.Window = h;
    s.Tracking.Hit = hit;
    s.Tracking.Start = screenPos;
    s.Tracking.StartRect = w->Rect;
    // The press itself was on the part, so a caption button starts out drawn as pressed.
    s.Tracking.Over = true;
    SetCapture(h);
    SendMessage(h, WM_ENTERSIZEMOVE, 0, 0);
    // WM_ENTERSIZEMOVE may have destroyed the window, hence the second lookup. The redraw is for
    // caption buttons, whose look changes with the press.
    if (IsCaptionButton(hit))
        if (TWindow* again = s.Find(h)) InvalidateWindowArea(*again, nullptr, true);
}

void ApplyMessageState(const TMsg& m) {
    TSession& s = Session();
    auto press = [&](int vk, bool down) {
        if (down) {
            // The low bit is the toggle, as for Caps Lock, and flips on the first press only, not
            // on auto-repeat. From 0x00 a press gives 0x81, a repeat leaves 0x81, the release
            // gives 0x01 and the next press 0x80.
            if (!(s.KeyState[vk] & 0x80)) s.KeyState[vk] ^= 0x01;
            s.KeyState[vk] |= 0x80;
        } else {
            s.KeyState[vk] &= static_cast<std::uint8_t>(~0x80);
        }
    };
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: press(static_cast<int>(m.wParam & 0xFF), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: press(static_cast<int>(m.wParam & 0xFF), false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: press(VK_LBUTTON, true); break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: press(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK: press(VK_RBUTTON, true); break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: press(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK: press(VK_MBUTTON, true); break;
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP: press(VK_MBUTTON, false); break;
    default: break;
    }
}

void HandleBackendEvent(const TBackendEvent& e) {
    TSession& s = Session();
    HWND h = reinterpret_cast<HWND>(e.Window);
    switch (e.Kind) {
    case TBackendEventKind::MouseMove:
    case TBackendEventKind::ButtonDown:
    case TBackendEventKind::ButtonUp:
    case TBackendEventKind::Wheel:
        s.CursorPos = e.ScreenPos;
        s.PointerOutside = false;
        if (e.Kind == TBackendEventKind::ButtonDown) s.AsyncKeyState[ButtonKey(e.Button)] |= 0x80;
        if (e.Kind == TBackendEventKind::ButtonUp) s.AsyncKeyState[ButtonKey(e.Button)] &= 0x7F;
        // The time of arrival is stored with the event, so a program that is slow to take its
        // messages still has double clicks judged by the real interval.
        s.Input.push_back({e, GetTickCount()});
        break;
    case TBackendEventKind::KeyDown:
        s.AsyncKeyState[e.Key & 0xFF] |= 0x80;
        s.Input.push_back({e, GetTickCount()});
        break;
    case TBackendEventKind::KeyUp:
        s.AsyncKeyState[e.Key & 0xFF] &= 0x7F;
        s.Input.push_back({e, GetTickCount()});
        break;
    case TBackendEventKind::MouseLeave:
        s.PointerOutside = true;
        s.MouseWindow = nullptr;
        break;
    case TBackendEventKind::FocusIn: {
        // When the event names no known window, the one that was active before the program lost
        // the focus is used.
        HWND target = s.Find(h) ? h : s.LastActive;
        if (TWindow* w = s.Find(target); w && w->Visible() && w->Enabled()) SetActiveWindow(target);
        break;
    }
    case TBackendEventKind::FocusOut:
        // A second FocusOut finds AppActive false and does nothing, so LastActive is not
        // overwritten with null.
        if (s.AppActive) {
            s.LastActive = s.Active;
            // Deactivating the program: WM_ACTIVATE to the active window, WM_ACTIVATEAPP
            // to every top-level window, and the focus goes.
            HWND old = s.Active;
            // Cleared before the messages go out, so handlers that ask for the active window
            // already see none.
            s.Active = nullptr;
            if (TWindow* o = s.Find(old)) {
                Deliver(*o, WM_NCACTIVATE, 0, 0);
                if ((o = s.Find(old))) Deliver(*o, WM_ACTIVATE, WA_INACTIVE, 0);
            }
            s.AppActive = false;
            // A copy of the list, because the handlers may create or destroy top-level windows.
            std::vector<HWND> tops = s.TopLevel;
            for (HWND t : tops)
                if (TWindow* tw = s.Find(t)) Deliver(*tw, WM_ACTIVATEAPP, 0, 0);
            if (s.Focus) {
                HWND f = s.Focus;
                s.Focus = nullptr;
                if (TWindow* fw = s.Find(f)) Deliver(*fw, WM_KILLFOCUS, 0, 0);
            }
        }
        break;
    case TBackendEventKind::CloseRequest:
        // A close asked for from outside takes the same way as the caption's close button.
        if (s.Find(h)) PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case TBackendEventKind::Configure:
        if (TWindow* w = s.Find(h)) {
            SetWindowPos(h, nullptr, e.Bounds.Left, e.Bounds.Top, e.Bounds.Width(), e.Bounds.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
            // A vetoed change puts the window back where the program keeps it.
            if ((w = s.Find(h)) && w->Backend && !(w->Rect == e.Bounds)) w->Backend->SetBounds(w->Rect);
        }
        break;
    case TBackendEventKind::Expose:
        // The area joins the damage as it is, so the bounds have to be relative to the top-level
        // window.
        if (TWindow* w = s.Find(h)) w->Damage = HRGN::Combine(w->Damage, HRGN(e.Bounds), RGN_OR);
        break;
    case TBackendEventKind::FilesDropped: {
        HWND target = WindowFromPoint(e.ScreenPos);
        // Climbs from the window under the pointer to the nearest parent that accepts files. The
        // search ends at the top-level window, and with no taker the drop is ignored.
        while (target && !(GetWindowLong(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
            TWindow* w = s.Find(target);
            target = w && w->IsChild() ? w->Parent : nullptr;
        }
        if (!target) break;
        TDrop drop;
        drop.Window = target;
        drop.Point = e.ScreenPos;
        ScreenToClient(target, drop.Point);
        drop.Files = e.Files;
        // The message carries a number under which the session keeps the files, not a pointer to
        // them.
        WPARAM id = s.NextDrop++;
        s.Drops.emplace(id, std::move(drop));
        PostMessage(target, WM_DROPFILES, id, 0);
        break;
    }
    case TBackendEventKind::ScreenChanged: {
        TSize size = s.Backend().ScreenSize();
        std::vector<HWND> tops = s.TopLevel;
        for (HWND t : tops)
            if (TWindow* tw = s.Find(t))
                Deliver(*tw, WM_DISPLAYCHANGE, 32, MAKELPARAM(static_cast<Word>(size.cx), static_cast<Word>(size.cy)));
        break;
    }
    }
}

// Picks the timer that has waited longest; among equals the first in the list wins. The result
// points into the session's list, so it must be used before timers are added or removed.
bool DueTimer(HWND filter, TTimer*& timer) {
    TSession& s = Session();
    std::uint64_t now = GetTickCount();
    timer = nullptr;
    for (TTimer& t : s.Timers) {
        if (t.Due > now) continue;
        if (filter && t.Window != filter && !IsChild(filter, t.Window)) continue;
        if (!timer || t.Due < timer->Due) timer = &t;
    }
    return timer != nullptr;
}

void KillWindowTimers(HWND h) {
    auto& timers = Session().Timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [h](const TTimer& t) { return t.Window == h; }),
                 timers.end());
}

HWND FindDamagedTopLevel(HWND filter) {
    TSession& s = Session();
    for (HWND t : s.TopLevel) {
        TWindow* w = s.Find(t);
        if (!w || w->Damage.IsEmpty()) continue;
        // A filter matches the top-level window itself, so the handle of a child finds nothing.
        if (filter && filter != t) continue;
        if (!w->Visible() || (w->Style & WS_MINIMIZE) || !w->Backend) {
            // Nothing to show: the damage is painted when the window shows again.
            continue;
        }
        // The damage of a locked window is kept until LockWindowUpdate lets it go.
        if (s.LockedWindow == t) continue;
        return t;
    }
    return nullptr;
}

bool HasPendingMessages() {
    TSession& s = Session();
    // Events that have reached the backend but not the session would otherwise be missed, and the
    // caller would go to sleep on them.
    s.Backend().PollEvents();
    TTimer* timer;
    return !s.Posted.empty() || !s.Input.empty() || s.QuitPosted || FindDamagedTopLevel(nullptr) ||
           DueTimer(nullptr, timer);
}

} // namespace detail

// ---- the queue ----

bool PostMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    TSession& s = Session();
    if (h == HWND_BROADCAST) {
        // Every top-level window gets its own copy, and the call succeeds even when there is none.
        for (HWND t : s.TopLevel) s.Posted.push_back(MakeMsg(t, msg, wParam, lParam));
        return true;
    }
    // A null window is allowed: such a message belongs to no window and is seen only by a loop
    // without a window filter.
    if (h && !s.Find(h)) return false;
    s.Posted.push_back(MakeMsg(h, msg, wParam, lParam));
    return true;
}

void PostQuitMessage(int exitCode) {
    TSession& s = Session();
    // A flag, not a queued message, so that PeekMessage can hand out WM_QUIT after the posted
    // messages and input have run dry.
    s.QuitPosted = true;
    s.ExitCode = exitCode;
}

// Serves the sources in a fixed order. Paint and timers come last, so a steady flow of other
// messages holds them back.
bool PeekMessage(TMsg& msg, HWND filter, UINT min, UINT max, UINT remove) {
    TSession& s = Session();
    bool take = (remove & PM_REMOVE) != 0;
    s.Backend().PollEvents();
    for (auto it = s.Posted.begin(); it != s.Posted.end(); ++it) {
        if (!Matches(*it, filter, min, max)) continue;
        msg = *it;
        if (take) s.Posted.erase(it);
        return true;
    }
    if (NextInputMessage(msg, filter, min, max, take)) return true;
    // Quit is withheld from a loop that asks for one window's messages and stays pending for a
    // loop without that filter.
    if (s.QuitPosted && !filter && ((min == 0 && max == 0) || (min <= WM_QUIT && WM_QUIT <= max))) {
        msg = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(s.ExitCode), 0);
        if (take) s.QuitPosted = false;
        return true;
    }
    if ((min == 0 && max == 0) || (min <= WM_PAINT && WM_PAINT <= max))
        if (HWND painted = detail::FindDamagedTopLevel(filter)) {
            // Taking this message does not remove the damage; PaintTopLevel does when it is
            // dispatched. A loop that drops the message gets it again.
            msg = MakeMsg(painted, WM_PAINT, 0, 0);
            return true;
        }
    if ((min == 0 && max == 0) || (min <= WM_TIMER && WM_TIMER <= max)) {
        detail::TTimer* t = nullptr;
        if (detail::DueTimer(filter, t)) {
            msg = MakeMsg(t->Window, WM_TIMER, t->Id, static_cast<LPARAM>(t->Id));
            if (take) {
                std::uint64_t now = GetTickCount();
                // Counting from the due time keeps the rhythm: with an interval of 100, a timer
                // due at 1000 and taken at 1030 is next due at 1100. Taken at 1250, it has missed
                // 1100 and is set to 1350.
                t->Due += t->Interval;
                // A timer that fell behind fires once and starts over from now.
                if (t->Due <= now) t->Due = now + t->Interval;
            }
            return true;
        }
    }
    return false;
}

void WaitMessage() {
    TSession& s = Session();
    if (detail::HasPendingMessages()) return;
    // Sleeps until an event arrives or the next deadline passes. Waking up does not promise that a
    // message is there.
    s.Backend().WaitEvents(s.NextDeadline());
}

bool GetMessage(TMsg& msg, HWND hwnd, UINT min, UINT max) {
    // The backend may wake for something that yields no message or one the filter refuses, so the
    // queue is looked at again after every wait.
    while (!PeekMessage(msg, hwnd, min, max, PM_REMOVE)) {
        TSession& s = Session();
        s.Backend().WaitEvents(s.NextDeadline());
    }
    return msg.message != WM_QUIT;
}

bool TranslateMessage(const TMsg& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    std::u32string chars;
    // Text that came with the key press is preferred; without it the character is worked out from
    // the key and the Shift and Ctrl states.
    if (!msg.text.empty()) {
        chars = Utf8ToChars(msg.text);
    } else {
        char32_t ch = VirtualKeyToChar(static_cast<Word>(msg.wParam), GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
        if (ch) chars.push_back(ch);
    }
    if (chars.empty()) return false;
    UINT charMsg = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Posted messages are served before input, so the characters reach the program ahead of the
    // next key press.
    for (char32_t ch : chars) PostMessage(msg.hwnd, charMsg, ch, msg.lParam);
    return true;
}

LRESULT DispatchMessage(const TMsg& msg) {
    TSession& s = Session();
    if (msg.message == WM_TIMER) {
        auto it = std::find_if(s.Timers.begin(), s.Timers.end(), [&](const detail::TTimer& t) {
            return t.Window == msg.hwnd && t.Id == static_cast<UINT>(msg.wParam);
        });
        if (it != s.Timers.end() && it->Proc) {
            // Copied: the callback may kill or replace its own timer.
            TTimerProc proc = it->Proc;
            proc();
            return 0;
        }
        // A timer without a window has nothing but its callback; if the timer is gone by now,
        // there is nobody to tell.
        if (!msg.hwnd) return 0;
    }
    // A top-level window is painted with its whole tree. PaintTree delivers WM_PAINT to the
    // windows directly, so this branch is not entered again.
    if (msg.message == WM_PAINT && s.Find(msg.hwnd) && s.Find(msg.hwnd)->IsTopLevel()) {
        detail::PaintTopLevel(msg.hwnd);
        return 0;
    }
    if (!msg.hwnd) return 0;
    return SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

UINT RegisterWindowMessage(const std::string& name) {
    if (name.empty()) return 0;
    std::string key = name;
    // Names differ by more than ASCII case: "Ready" and "READY" share one number.
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    auto& map = Session().RegisteredMessages;
    auto it = map.find(key);
    if (it != map.end()) return it->second;
    // Numbers follow the size of the map, so the third name gets MSGFIRST_REGISTERED + 2. Removing
    // an entry would give a number out twice. When the range is used up the answer is 0.
    UINT id = MSGFIRST_REGISTERED + static_cast<UINT>(map.size());
    if (id > MSGLAST_REGISTERED) return 0;
    map.emplace(key, id);
    return id;
}

// The state as of the last input message taken. A key held down gives a negative value, 0xFF80,
// and the low bit adds the toggle, so a held key that is toggled on gives 0xFF81.
std::int16_t GetKeyState(int vk) {
    if (vk < 0 || vk > 255 || !detail::HasSession()) return 0;
    std::uint8_t s = Session().KeyState[vk];
    return static_cast<std::int16_t>(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
}

// The state as events arrive, ahead of the messages still waiting in the queue; it has no toggle
// bit.
std::int16_t GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255 || !detail::HasSession()) return 0;
    return (Session().AsyncKeyState[vk] & 0x80) ? static_cast<std::int16_t>(0x8000) : 0;
}

UINT SetTimer(HWND h, UINT id, UINT elapse, TTimerProc proc) {
    TSession& s = Session();
    if (h && !s.Find(h)) return 0;
    // Without a window the given id is ignored and a new one is returned, which the caller must
    // keep for KillTimer.
    if (!h) id = ++s.NextTimerId;
    // With an interval of zero the timer would be due again as soon as it fired.
    if (elapse == 0) elapse = 1;
    std::uint64_t due = GetTickCount() + elapse;
    // Setting a timer that exists restarts it with the new interval and callback, so a window has
    // one timer per id.
    for (detail::TTimer& t : s.Timers)
        if (t.Window == h && t.Id == id) {
            t.Interval = elapse;
            t.Due = due;
            t.Proc = std::move(proc);
            return id;
        }
    s.Timers.push_back({h, id, elapse, due, std::move(proc)});
    return id;
}

bool KillTimer(HWND h, UINT id) {
    if (!detail::HasSession()) return false;
    auto& timers = Session().Timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const detail::TTimer& t) { return t.Window == h && t.Id == id; });
    if (it == timers.end()) return false;
    timers.erase(it);
    // Messages of the timer already in the queue go too.
    auto& posted = Session().Posted;
    // PeekMessage makes timer messages on demand without queueing them, so what is removed here
    // was put in the queue through PostMessage.
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [&](const TMsg& m) { return m.message == WM_TIMER && m.hwnd == h && m.wParam == id; }),
                 posted.end());
    return true;
}

} // namespace vcl
