// DefWindowProc: what every window does with a message its own procedure leaves alone.

#include "ui/core/detail/session.h"
#include "ui/core/keys.h"
#include "ui/core/metrics.h"
#include "ui/core/paint.h"
#include "ui/core/queue.h"
#include "ui/core/windows.h"

namespace vcl {

using detail::Session;
using detail::TWindow;

namespace {

// Works from the inside out, and the first match wins: client area, scroll bars, caption parts,
// then the sizing frame. The order matters because the later tests don't exclude the earlier
// areas.
LRESULT HitTest(const TWindow& w, TPoint screen) {
    TRect wr;
    GetWindowRect(w.Handle, wr);
    if (!wr.Contains(screen)) return HTNOWHERE;
    // From here on points are relative to the window's top-left corner, as w.Client is.
    TPoint p{screen.X - wr.Left, screen.Y - wr.Top};
    if (w.Client.Contains(p)) return HTCLIENT;
    TRect insets = FrameInsets(w.Style, w.ExStyle);
    TRect inner{insets.Left, insets.Top, wr.Width() - insets.Right, wr.Height() - insets.Bottom};
    // Scroll bars lie between the client area and the border.
    if ((w.Style & WS_VSCROLL) && p.X >= w.Client.Right && p.X < w.Client.Right + 16 && p.Y >= w.Client.Top &&
        p.Y < w.Client.Bottom)
        return HTVSCROLL;
    // Both bars are taken as 16 pixels thick: with a client area ending at Y = 200, this one
    // covers 200 to 215. The square where two bars meet belongs to neither.
    if ((w.Style & WS_HSCROLL) && p.Y >= w.Client.Bottom && p.Y < w.Client.Bottom + 16 && p.X >= w.Client.Left &&
        p.X < w.Client.Right)
        return HTHSCROLL;
    // Child windows end here, so they never report caption or sizing codes.
    if (w.IsChild()) return HTBORDER;
    TCaptionLayout caption = GetCaptionLayout(w.Style, w.ExStyle, {wr.Width(), wr.Height()});
    // The buttons and the icon come before the caption, so they win wherever the rectangles
    // overlap.
    if (caption.Close.Contains(p)) return HTCLOSE;
    if (caption.Maximize.Contains(p)) return HTMAXBUTTON;
    if (caption.Minimize.Contains(p)) return HTMINBUTTON;
    if (caption.Help.Contains(p)) return HTHELP;
    if (caption.Icon.Contains(p)) return HTSYSMENU;
    if (caption.Caption.Contains(p)) return HTCAPTION;
    bool sizable = (w.Style & WS_THICKFRAME) && !(w.Style & WS_MAXIMIZE);
    // A fixed or maximized window has no sizing edges: what lies inside the frame counts as client
    // area, the rest as border.
    if (!sizable) return inner.Contains(p) ? HTCLIENT : HTBORDER;
    // Corners reach along the edges as far as a caption button cell.
    Integer corner = GetSystemMetrics(SM_CXSIZE);
    Integer border = BorderWidth(w.Style, w.ExStyle);
    bool left = p.X < border, right = p.X >= wr.Width() - border;
    bool top = p.Y < border, bottom = p.Y >= wr.Height() - border;
    bool nearLeft = p.X < corner, nearRight = p.X >= wr.Width() - corner;
    bool nearTop = p.Y < corner, nearBottom = p.Y >= wr.Height() - corner;
    // Corners go before edges, or an edge would claim them. With a border of 4 and a corner of 18
    // in a window 300 wide, (10, 2) is the top left corner, while (40, 2) is only the top edge.
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    return HTBORDER;
}

// Opposite edges and opposite corners share a cursor, since they size along the same line. Every
// other code, the client area included, gives the arrow.
TCursor CursorForHit(LRESULT hit) {
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: return crSizeWE;
    case HTTOP:
    case HTBOTTOM: return crSizeNS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return crSizeNWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return crSizeNESW;
    default: return crArrow;
    }
}

} // namespace

// HasSession is asked first because Session() would start a session. Many cases send further
// messages, whose handlers may destroy the window, so w must be looked up again before it is used
// after such a call.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!detail::HasSession()) return 0;
    detail::TSession& s = Session();
    TWindow* w = s.Find(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCALCSIZE: {
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        if (!params) return 0;
        TRect insets = FrameInsets(w->Style, w->ExStyle);
        TRect& r = params->rgrc[0];
        // The rectangle is changed in place: it comes in as the window and leaves as its client
        // area. Insets of 4, 23, 4, 4 turn (0, 0, 200, 100) into (4, 23, 196, 96).
        r = {r.Left + insets.Left, r.Top + insets.Top, r.Right - insets.Right, r.Bottom - insets.Bottom};
        return 0;
    }
    case WM_NCHITTEST: return HitTest(*w, LParamToPoint(lParam));
    case WM_NCLBUTTONDOWN: {
        LRESULT hit = static_cast<LRESULT>(wParam);
        if (w->IsChild()) return 0;
        // A maximized window can be neither moved nor sized by its frame.
        if (hit == HTCAPTION && !(w->Style & WS_MAXIMIZE)) {
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        } else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT && (w->Style & WS_THICKFRAME) && !(w->Style & WS_MAXIMIZE)) {
            // The low four bits carry the edge, counted from 1 for HTLEFT; WM_SYSCOMMAND turns
            // them back into a hit code.
            SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE | static_cast<WPARAM>(hit - HTLEFT + 1), lParam);
        } else if (hit == HTCLOSE || hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTHELP) {
            bool enabled = hit == HTCLOSE    ? true
                           : hit == HTHELP   ? true
                           : hit == HTMINBUTTON ? (w->Style & WS_MINIMIZEBOX) != 0
                                                : (w->Style & WS_MAXIMIZEBOX) != 0;
            // A minimize or maximize button whose style bit is missing ignores the press.
            if (enabled) detail::BeginTracking(hwnd, hit, LParamToPoint(lParam));
        }
        return 0;
    }
    case WM_NCLBUTTONDBLCLK: {
        LRESULT hit = static_cast<LRESULT>(wParam);
        // A double click on the caption switches between maximized and restored; on the icon it
        // closes the window.
        if (hit == HTCAPTION && (w->Style & WS_MAXIMIZEBOX))
            SendMessage(hwnd, WM_SYSCOMMAND, (w->Style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        else if (hit == HTSYSMENU)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        return 0;
    }
    case WM_SYSCOMMAND: {
        // The low four bits are detail, not part of the command: 0xF003 is SC_SIZE with edge 3,
        // and 3 + HTLEFT - 1 is HTTOP.
        WPARAM cmd = wParam & 0xFFF0;
        TPoint pos = LParamToPoint(lParam);
        // Zero means the sender gave no point, so the current pointer position is used.
        if (lParam == 0) GetCursorPos(pos);
        switch (cmd) {
        case SC_MOVE: detail::BeginTracking(hwnd, HTCAPTION, pos); break;
        case SC_SIZE: detail::BeginTracking(hwnd, static_cast<LRESULT>((wParam & 0x0F) + HTLEFT - 1), pos); break;
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    }
    // The window may be gone after this call, so w must not be touched again.
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        w->Text = text ? text : "";
        if (w->Backend) w->Backend->SetTitle(w->Text);
        // Only a window with a caption shows its text in the frame and needs the repaint.
        if (w->IsTopLevel() && CaptionHeight(w->Style, w->ExStyle) > 0) detail::InvalidateWindowArea(*w, nullptr, true);
        return 1;
    }
    case WM_GETTEXT: {
        // lParam points to a std::string here, not to a character buffer. With null only the
        // length is returned.
        auto* out = reinterpret_cast<std::string*>(lParam);
        if (out) *out = w->Text;
        return static_cast<LRESULT>(w->Text.size());
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->Text.size());
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!pos) return 0;
        if (!(pos->flags & SWP_NOMOVE)) {
            // WM_MOVE reports the corner of the client area, not of the window: a window at (100,
            // 50) whose client area starts at (4, 23) sends (104, 73).
            TPoint origin{w->Rect.Left + w->Client.Left, w->Rect.Top + w->Client.Top};
            SendMessage(hwnd, WM_MOVE, 0, PointToLParam(origin));
        }
        // Looked up again because the WM_MOVE handler may have destroyed the window.
        if (!(pos->flags & SWP_NOSIZE) && (w = s.Find(hwnd))) {
            WPARAM type = (w->Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (w->Style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
            SendMessage(hwnd, WM_SIZE, type,
                        MAKELPARAM(static_cast<Word>(w->Client.Width()), static_cast<Word>(w->Client.Height())));
        }
        return 0;
    }
    case WM_SETCURSOR: {
        // The hit code is signed: without the 16-bit cast a negative code such as HTERROR would
        // arrive as a large positive number and match nothing below.
        LRESULT hit = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        bool sizing = hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
        // The parent may choose the cursor first, and a nonzero answer ends the matter. Sizing
        // edges skip this and keep their own cursor.
        if (w->IsChild() && !sizing)
            if (SendMessage(w->Parent, WM_SETCURSOR, wParam, lParam)) return 1;
        if (hit == HTERROR) {
            // Only a press of the left button beeps, not a mere move over the window.
            if (HIWORD(static_cast<std::uintptr_t>(lParam)) == WM_LBUTTONDOWN) MessageBeep(MB_OK);
            SetCursor(crArrow);
            return 1;
        }
        SetCursor(CursorForHit(hit));
        return 1;
    }
    case WM_MOUSEACTIVATE:
        // The parent is asked first; MA_ACTIVATE applies only when it answers 0.
        if (w->IsChild())
            if (LRESULT r = SendMessage(w->Parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // Focus that is already in this window or one of its children stays there. A minimized
        // window does not take it.
        if (LOWORD(wParam) != WA_INACTIVE && !(w->Style & WS_MINIMIZE))
            if (!s.Focus || !(s.Focus == hwnd || IsChild(hwnd, s.Focus))) SetFocus(hwnd);
        return 0;
    case WM_RBUTTONUP: {
        // A right click asks for the context menu, in screen coordinates.
        TPoint p = LParamToPoint(lParam);
        ClientToScreen(hwnd, p);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), PointToLParam(p));
        return 0;
    }
    case WM_KEYUP:
        // The menu key asks for it from the keyboard: (-1, -1) for "no point".
        if (wParam == VK_APPS) SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), PointToLParam({-1, -1}));
        return 0;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
        // Goes up parent by parent until one handles it; a top-level window ends the climb with 0.
        if (w->IsChild()) return SendMessage(w->Parent, msg, wParam, lParam);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & AltMask)) {
            // Alt+F4 in a child closes its top-level window. The command is posted, so it runs
            // from the queue and not inside this key message.
            if (HWND top = GetAncestorTopLevel(hwnd)) PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), PointToLParam({-1, -1}));
        }
        return 0;
    case WM_NCACTIVATE:
        // The caption is repainted for the change of activation; without one there is nothing to
        // update.
        if (w->IsTopLevel() && CaptionHeight(w->Style, w->ExStyle) > 0) detail::InvalidateWindowArea(*w, nullptr, true);
        return 1;
    case WM_NCPAINT: detail::PaintNonClient(hwnd); return 0;
    case WM_CANCELMODE:
        // Drops only what this window holds; tracking or capture of another window stays.
        if (s.Tracking.Window == hwnd) s.Tracking = {};
        if (s.Capture == hwnd) ReleaseCapture();
        return 0;
    default: return 0;
    }
}

} // namespace vcl
