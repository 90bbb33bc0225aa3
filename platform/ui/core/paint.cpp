/*
 * Paints windows into one cairo surface per top-level window and hands the changed parts to its
 * backend. Damage gathers on the top-level window; PaintTopLevel takes it, publishes it in the
 * session as PaintDamage and walks the tree parent first, and BeginPaint reads it back to clip
 * what is painted. While PaintDepth is above zero, EndPaint and ReleaseDC present nothing, because
 * the paint in progress presents once at its end. The caret is made by inverting pixels, so
 * PaintTopLevel takes it off before painting under it and puts it back afterwards.
 */
#include "ui/core/paint.h"

#include <cairo.h>

#include "graphics/canvas.h"
#include "ui/core/caret.h"
#include "ui/core/detail/session.h"
#include "ui/core/metrics.h"
#include "ui/core/windows.h"
#include "ui/theme.h"

namespace vcl {

using detail::Session;
using detail::TSession;
using detail::TWindow;

namespace {

// Checks for a session first, so the functions built on it report an unknown window when there is
// no session.
TWindow* Find(HWND h) { return detail::HasSession() ? Session().Find(h) : nullptr; }

TWindow* TopOf(TWindow& w) { return Session().Find(GetAncestorTopLevel(w.Handle)); }

// An empty region adds no rectangles, and clipping to an empty path shuts out all drawing. The new
// path at the start keeps leftovers of earlier drawing out of the clip.
void ClipTo(cairo_t* cr, const HRGN& region) {
    cairo_new_path(cr);
    for (const TRect& r : region.Rects()) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
    cairo_clip(cr);
}

// A context on the top-level surface with the clip in top-level coordinates, translated
// to `origin`.
HDC MakeDC(TWindow& top, const HRGN& clip, TPoint origin) {
    if (!top.Surface) return nullptr;
    cairo_t* cr = cairo_create(top.Surface);
    // The clip comes before the translation because its rectangles are in top-level coordinates.
    // Cairo keeps a clip in device space, so moving the origin afterwards does not shift it.
    ClipTo(cr, clip);
    cairo_translate(cr, origin.X, origin.Y);
    return cr;
}

// A window at (10, 30) in its top-level window, with a 2 pixel frame, has its client origin at
// (12, 32).
TPoint ClientOriginInTop(const TWindow& w) {
    TRect r = detail::RectInTopLevel(w);
    return {r.Left + w.Client.Left, r.Top + w.Client.Top};
}

void Present(TWindow& top, const HRGN& area) {
    if (!top.Backend || !top.Surface || area.IsEmpty()) return;
    // Cairo may hold back drawing; the flush brings the pixels up to date before the backend reads
    // them.
    cairo_surface_flush(top.Surface);
    top.Backend->Present(top.Surface, area.Rects());
}

HRGN CaretRegion() {
    TSession& s = Session();
    TWindow* owner = s.Find(s.Caret.Owner);
    if (!owner) return {};
    TPoint o = ClientOriginInTop(*owner);
    TRect r = Bounds(o.X + s.Caret.Pos.X, o.Y + s.Caret.Pos.Y, s.Caret.Size.cx, s.Caret.Size.cy);
    // Cut to the visible client area of the owner, so a caret that is scrolled half out of view
    // does not mark its neighbours.
    return HRGN::Combine(HRGN(r), detail::VisibleRegion(*owner, true), RGN_AND);
}

void InvertCaret() {
    TSession& s = Session();
    TWindow* owner = s.Find(s.Caret.Owner);
    if (!owner) return;
    TWindow* top = TopOf(*owner);
    if (!top || !top->Surface) return;
    HRGN area = CaretRegion();
    if (area.IsEmpty()) return;
    cairo_t* cr = cairo_create(top->Surface);
    ClipTo(cr, area);
    // The difference with white turns a channel value v into 1 - v, so 0.2 becomes 0.8 and a
    // second pass brings back 0.2. Showing and hiding are therefore the same operation, and they
    // cancel out only over the same area with the same pixels beneath.
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    Present(*top, area);
}

bool CaretIn(const TWindow& top) {
    TSession& s = Session();
    return s.Caret.On && s.Caret.Owner && GetAncestorTopLevel(s.Caret.Owner) == top.Handle;
}

// Each delivery runs window code that may destroy windows, this one included, so the handle is
// looked up again after every step. Returning early for a window outside the damage skips its
// children too.
void PaintTree(TWindow& w, const HRGN& damage) {
    TSession& s = Session();
    HWND h = w.Handle;
    HRGN whole = detail::VisibleRegion(w, false);
    HRGN area = HRGN::Combine(whole, damage, RGN_AND);
    if (area.IsEmpty()) return;
    HRGN client = detail::VisibleRegion(w, true);
    // When the client area fills the whole rectangle there is no frame, and WM_NCPAINT is not
    // delivered.
    if (!(w.Client == TRect{0, 0, w.Rect.Width(), w.Rect.Height()})) {
        HRGN frame = HRGN::Combine(area, client, RGN_DIFF);
        if (!frame.IsEmpty()) detail::Deliver(w, WM_NCPAINT, 1, 0);
    }
    TWindow* again = s.Find(h);
    if (!again) return;
    if (HRGN::Combine(client, damage, RGN_AND).IsEmpty() == false) detail::Deliver(*again, WM_PAINT, 0, 0);
    again = s.Find(h);
    if (!again) return;
    // A copy, since a child's paint code may add or remove siblings. Walking it from the end
    // paints the first child last.
    std::vector<HWND> children = again->Children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TWindow* c = s.Find(*it);
        if (c && c->Visible()) PaintTree(*c, damage);
    }
}

} // namespace

namespace detail {

// An unchanged size keeps the surface with its pixels and adds no damage. A size of zero leaves
// the window without a surface, and the context functions then return null.
void ResizeSurface(TWindow& top) {
    TSize size = top.Size();
    if (top.Surface && cairo_image_surface_get_width(top.Surface) == size.cx &&
        cairo_image_surface_get_height(top.Surface) == size.cy)
        return;
    ReleaseSurface(top);
    if (size.cx <= 0 || size.cy <= 0) return;
    top.Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy);
    // Until the first paint the window shows the button face, never garbage.
    cairo_t* cr = cairo_create(top.Surface);
    TColor face = ColorToRGB(clBtnFace);
    cairo_set_source_rgb(cr, GetRValue(face) / 255.0, GetGValue(face) / 255.0, GetBValue(face) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The old pixels went with the old surface, so everything has to be painted, whatever was
    // damaged before.
    top.Damage = HRGN(TRect{0, 0, size.cx, size.cy});
}

void ReleaseSurface(TWindow& top) {
    if (top.Surface) cairo_surface_destroy(top.Surface);
    top.Surface = nullptr;
}

void PaintTopLevel(HWND h) {
    TSession& s = Session();
    TWindow* top = s.Find(h);
    if (!top) return;
    if (!top->Surface || !top->Visible() || s.PaintDepth > 0) {
        // Painted when the window has pixels again, or after the paint in progress.
        if (!top->Surface || !top->Visible()) top->Damage = HRGN();
        return;
    }
    HRGN damage = HRGN::Combine(top->Damage, HRGN(TRect{0, 0, top->Rect.Width(), top->Rect.Height()}), RGN_AND);
    // Cleared before the painting: what a paint handler invalidates then collects as new damage
    // and leads to another paint.
    top->Damage = HRGN();
    if (damage.IsEmpty()) return;
    bool caret = CaretIn(*top);
    // The caret has to be inverted back while the pixels under it are still the ones it was drawn
    // on. Caret.On stays true, which tells the end of the paint to draw it again.
    if (caret) InvertCaret();
    ++s.PaintDepth;
    s.PaintDamage = damage;
    s.PaintWindow = h;
    // The destructor also runs when a handler throws. Without that PaintDepth would stay raised,
    // and later paints would return at once.
    struct TRestore {
        TSession& S;
        ~TRestore() {
            S.PaintDamage = HRGN();
            S.PaintWindow = nullptr;
            --S.PaintDepth;
        }
    } restore{s};
    PaintTree(*top, damage);
    // Looked up again because a handler may have destroyed the window.
    if ((top = s.Find(h))) {
        if (caret && s.Caret.On) InvertCaret();
        Present(*top, damage);
    }
}

void PaintNonClient(HWND h) {
    TWindow* w = Find(h);
    if (!w) return;
    HDC dc = GetWindowDC(h);
    if (!dc) return;
    {
        // The frame only: the client area is the window's own to paint.
        TRect client = w->Client;
        cairo_new_path(dc);
        // Under the even-odd rule a point in both rectangles counts twice and falls outside, so
        // the clip becomes the ring between window and client area. The winding rule is put back
        // for the drawing that follows.
        cairo_set_fill_rule(dc, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(dc, 0, 0, w->Rect.Width(), w->Rect.Height());
        cairo_rectangle(dc, client.Left, client.Top, client.Width(), client.Height());
        cairo_clip(dc);
        cairo_set_fill_rule(dc, CAIRO_FILL_RULE_WINDING);
        // The enclosing block ends the canvas before ReleaseDC destroys the context it draws on.
        TCanvas canvas(dc);
        TSession& s = Session();
        TFramePaintInfo info;
        info.Style = w->Style;
        info.ExStyle = w->ExStyle;
        info.Size = w->Size();
        info.Client = client;
        // A tool window is drawn as active while its owner is the active window, so a floating
        // palette does not look switched off.
        info.Active = w->IsTopLevel() && (s.Active == h || (w->ExStyle & WS_EX_TOOLWINDOW && s.Active == w->Owner));
        info.Caption = w->Text;
        info.Icon = reinterpret_cast<HICON>(SendMessage(h, WM_GETICON, 0, 0));
        // Tracking.Over turns false when the pointer leaves a caption button held down, and the
        // button is then drawn released.
        if (s.Tracking.Window == h && s.Tracking.Over) info.PressedButton = s.Tracking.Hit;
        theme::DrawWindowFrame(canvas, info);
    }
    ReleaseDC(h, dc);
}

} // namespace detail

HDC BeginPaint(HWND h, PAINTSTRUCT& ps) {
    // Reset first, so that after a failure hdc is null and a matching EndPaint returns false.
    ps = {};
    TWindow* w = Find(h);
    if (!w) return nullptr;
    TWindow* top = TopOf(*w);
    if (!top || !top->Surface) return nullptr;
    TSession& s = Session();
    HRGN clip = detail::VisibleRegion(*w, true);
    // Only a paint of this same top-level window narrows the clip; a window of another tree
    // painted meanwhile gets its full visible area.
    if (s.PaintDepth > 0 && GetAncestorTopLevel(h) == s.PaintWindow) clip = HRGN::Combine(clip, s.PaintDamage, RGN_AND);
    TPoint origin = ClientOriginInTop(*w);
    ps.hdc = MakeDC(*top, clip, origin);
    TRect box = clip.Bounds();
    // The clip is in top-level coordinates and rcPaint in client ones: with the origin at (12, 32)
    // a box of 20, 40, 60, 50 becomes 8, 8, 48, 18.
    OffsetRect(box, -origin.X, -origin.Y);
    ps.rcPaint = box;
    // A result of 0 from WM_ERASEBKGND means the background was not erased, which leaves that work
    // to the caller.
    ps.fErase = SendMessage(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps.hdc), 0) == 0;
    return ps.hdc;
}

bool EndPaint(HWND h, const PAINTSTRUCT& ps) {
    if (!ps.hdc) return false;
    // Destroyed before the lookup, so the context is freed even when the window went away during
    // its own paint.
    cairo_destroy(ps.hdc);
    TWindow* w = Find(h);
    if (!w) return true;
    // Outside a WM_PAINT the painted part shows at once.
    if (Session().PaintDepth == 0)
        if (TWindow* top = TopOf(*w)) {
            TRect r = ps.rcPaint;
            TPoint o = ClientOriginInTop(*w);
            OffsetRect(r, o.X, o.Y);
            Present(*top, HRGN::Combine(HRGN(r), detail::VisibleRegion(*w, true), RGN_AND));
        }
    return true;
}

// Unlike BeginPaint, neither this nor GetWindowDC narrows the clip to the damage, even during a
// paint.
HDC GetDC(HWND h) {
    TWindow* w = Find(h);
    if (!w) return nullptr;
    TWindow* top = TopOf(*w);
    return top ? MakeDC(*top, detail::VisibleRegion(*w, true), ClientOriginInTop(*w)) : nullptr;
}

HDC GetWindowDC(HWND h) {
    TWindow* w = Find(h);
    if (!w) return nullptr;
    TWindow* top = TopOf(*w);
    if (!top) return nullptr;
    TRect r = detail::RectInTopLevel(*w);
    return MakeDC(*top, detail::VisibleRegion(*w, false), {r.Left, r.Top});
}

int ReleaseDC(HWND h, HDC dc) {
    if (!dc) return 0;
    double x1, y1, x2, y2;
    // The drawing code may have moved the origin. With the identity matrix the extents come back
    // in surface coordinates, which Present needs, and they must be read before the context is
    // destroyed.
    cairo_identity_matrix(dc);
    cairo_clip_extents(dc, &x1, &y1, &x2, &y2);
    cairo_destroy(dc);
    TWindow* w = Find(h);
    if (!w || Session().PaintDepth > 0) return 1;
    if (TWindow* top = TopOf(*w))
        Present(*top, HRGN(TRect{static_cast<Integer>(x1), static_cast<Integer>(y1), static_cast<Integer>(x2),
                                 static_cast<Integer>(y2)}));
    return 1;
}

// Cairo keeps the stack of saved states itself, so the result says success and is not a level to
// return to.
int SaveDC(HDC dc) {
    if (!dc) return 0;
    cairo_save(dc);
    return 1;
}

// The level is ignored: each call undoes the latest SaveDC. Calls must pair up, because cairo puts
// a context into an error state when there is nothing to restore.
bool RestoreDC(HDC dc, int) {
    if (!dc) return false;
    cairo_restore(dc);
    return true;
}

void MoveWindowOrg(HDC dc, Integer dx, Integer dy) {
    if (dc) cairo_translate(dc, dx, dy);
}

// The clip can only shrink here; RestoreDC to an earlier SaveDC widens it again. A clip of 0 to 10
// cut with 20 to 30 is empty and gives NULLREGION.
int IntersectClipRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom) {
    if (!dc) return RGN_ERROR;
    cairo_new_path(dc);
    cairo_rectangle(dc, left, top, right - left, bottom - top);
    cairo_clip(dc);
    double x1, y1, x2, y2;
    cairo_clip_extents(dc, &x1, &y1, &x2, &y2);
    return (x2 <= x1 || y2 <= y1) ? NULLREGION : SIMPLEREGION;
}

bool InvalidateRect(HWND h, const TRect* rect, bool) {
    TWindow* w = Find(h);
    if (!w) return false;
    // A hidden window collects no damage, yet the call counts as a success.
    if (!IsWindowVisible(h)) return true;
    TRect client{0, 0, w->Client.Width(), w->Client.Height()};
    detail::InvalidateWindowArea(*w, rect ? rect : &client, false);
    return true;
}

// Takes damage away from the client area only; damage to the frame stays and is still painted.
bool ValidateRect(HWND h, const TRect* rect) {
    TWindow* w = Find(h);
    if (!w) return false;
    TWindow* top = TopOf(*w);
    if (!top) return false;
    HRGN area = detail::VisibleRegion(*w, true);
    if (rect) {
        TRect r = *rect;
        TPoint o = ClientOriginInTop(*w);
        OffsetRect(r, o.X, o.Y);
        area = HRGN::Combine(area, HRGN(r), RGN_AND);
    }
    top->Damage = HRGN::Combine(top->Damage, area, RGN_DIFF);
    return true;
}

bool UpdateWindow(HWND h) {
    TWindow* w = Find(h);
    if (!w) return false;
    HWND top = GetAncestorTopLevel(h);
    // FindDamagedTopLevel serves as the test here, so a window that is hidden, minimized, locked
    // or undamaged is left alone. It compares top-level handles, hence the step from h to its
    // top-level window.
    if (detail::FindDamagedTopLevel(top) == top) detail::PaintTopLevel(top);
    return true;
}

bool RedrawWindow(HWND h, const TRect* rect, UINT flags) {
    TWindow* w = Find(h);
    if (!w) return false;
    if (flags & RDW_INVALIDATE) {
        // The frame is included only when no rectangle is given, since a rectangle is in client
        // coordinates and cannot name a part of the frame.
        if ((flags & RDW_FRAME) && !rect) detail::InvalidateWindowArea(*w, nullptr, true);
        else InvalidateRect(h, rect, (flags & RDW_ERASE) != 0);
    }
    if (flags & RDW_UPDATENOW) UpdateWindow(h);
    return true;
}

bool GetUpdateRect(HWND h, TRect& rect, bool) {
    rect = {};
    TWindow* w = Find(h);
    if (!w) return false;
    TWindow* top = TopOf(*w);
    if (!top) return false;
    HRGN area = HRGN::Combine(top->Damage, detail::VisibleRegion(*w, true), RGN_AND);
    if (area.IsEmpty()) return false;
    rect = area.Bounds();
    TPoint o = ClientOriginInTop(*w);
    OffsetRect(rect, -o.X, -o.Y);
    return true;
}

bool ScrollWindow(HWND h, Integer, Integer, const TRect* scrollRect, const TRect* clipRect) {
    TRect r;
    if (scrollRect) r = *scrollRect;
    else if (!GetClientRect(h, r)) return false;
    if (clipRect) IntersectRect(r, r, *clipRect);
    return InvalidateRect(h, &r, true);
}

bool LockWindowUpdate(HWND h) {
    TSession& s = Session();
    if (!h) {
        // The lock is lifted before the update because FindDamagedTopLevel passes over the locked
        // window.
        HWND was = s.LockedWindow;
        s.LockedWindow = nullptr;
        if (was) UpdateWindow(was);
        return true;
    }
    if (s.LockedWindow && s.LockedWindow != h) return false;
    if (!s.Find(h)) return false;
    s.LockedWindow = GetAncestorTopLevel(h);
    return true;
}

// ---- the caret ----

namespace detail {

// Caret.On records whether the pixels are inverted now. Asking for the state already in force must
// do nothing, as another inversion would undo it.
void ShowCaretPixels(bool on) {
    TSession& s = Session();
    if (s.Caret.On == on) return;
    s.Caret.On = on;
    InvertCaret();
}

void CaretBlink() {
    TSession& s = Session();
    if (s.Caret.HideCount > 0 || !s.Caret.Owner) return;
    ShowCaretPixels(!s.Caret.On);
}

void DestroyCaretOf(HWND h) {
    if (Session().Caret.Owner == h) DestroyCaret();
}

} // namespace detail

namespace {
void RestartBlink() {
    TSession& s = Session();
    // The old timer goes first, or two timers would toggle the caret against each other. Starting
    // over also gives a caret that was just moved its full period before it blinks.
    if (s.Caret.TimerId) KillTimer(nullptr, s.Caret.TimerId);
    s.Caret.TimerId = 0;
    // A blink time of INFINITE keeps the caret on.
    if (s.Caret.Owner && s.Caret.HideCount == 0 && s.CaretBlinkTime != 0xFFFFFFFFu)
        s.Caret.TimerId = SetTimer(nullptr, 0, s.CaretBlinkTime, [] { detail::CaretBlink(); });
}
} // namespace

bool CreateCaret(HWND h, Integer width, Integer height) {
    if (!IsWindow(h)) return false;
    DestroyCaret();
    TSession& s = Session();
    s.Caret.Owner = h;
    s.Caret.Size = {width > 0 ? width : GetSystemMetrics(SM_CXBORDER), height > 0 ? height : GetSystemMetrics(SM_CYBORDER)};
    s.Caret.Pos = {};
    // A new caret starts hidden once, so it appears with the first ShowCaret.
    s.Caret.HideCount = 1;
    s.Caret.On = false;
    return true;
}

bool DestroyCaret() {
    TSession& s = Session();
    if (!s.Caret.Owner) return false;
    // The pixels are restored while owner, position and size are still known; resetting the record
    // first would leave the caret's mark behind.
    detail::ShowCaretPixels(false);
    if (s.Caret.TimerId) KillTimer(nullptr, s.Caret.TimerId);
    s.Caret = {};
    return true;
}

bool ShowCaret(HWND h) {
    TSession& s = Session();
    if (!s.Caret.Owner || (h && h != s.Caret.Owner)) return false;
    if (s.Caret.HideCount == 0) return true;
    // Hiding nests: two HideCaret calls take the count from 0 to 2, and the caret comes back after
    // two ShowCaret calls.
    if (--s.Caret.HideCount == 0) {
        detail::ShowCaretPixels(true);
        RestartBlink();
    }
    return true;
}

bool HideCaret(HWND h) {
    TSession& s = Session();
    if (!s.Caret.Owner || (h && h != s.Caret.Owner)) return false;
    if (s.Caret.HideCount++ == 0) {
        detail::ShowCaretPixels(false);
        // HideCount is now 1, so this stops the blink timer and starts no new one.
        RestartBlink();
    }
    return true;
}

bool SetCaretPos(Integer x, Integer y) {
    TSession& s = Session();
    if (!s.Caret.Owner) return false;
    bool shown = s.Caret.HideCount == 0;
    // Done before Pos changes, because the inversion has to hit the old place. A hidden caret just
    // stores the new position.
    detail::ShowCaretPixels(false);
    s.Caret.Pos = {x, y};
    if (shown) {
        detail::ShowCaretPixels(true);
        RestartBlink();
    }
    return true;
}

bool GetCaretPos(TPoint& point) {
    TSession& s = Session();
    if (!s.Caret.Owner) return false;
    point = s.Caret.Pos;
    return true;
}

TCaretInfo GetCaretInfo() {
    TCaretInfo info;
    if (!detail::HasSession()) return info;
    TSession& s = Session();
    info.Owner = s.Caret.Owner;
    info.Pos = s.Caret.Pos;
    info.Size = s.Caret.Size;
    // Visible means not hidden by count, while On follows the blink and is false half of the time
    // for a visible caret.
    info.Visible = s.Caret.Owner && s.Caret.HideCount == 0;
    info.On = s.Caret.On;
    return info;
}

bool SetCaretBlinkTime(UINT milliseconds) {
    TSession& s = Session();
    s.CaretBlinkTime = milliseconds;
    RestartBlink();
    return true;
}

} // namespace vcl
