/*
 * Stands in for a window system without any display: windows are plain objects whose pixels are
 * kept in cairo image surfaces. The backend holds them in one list, front to back, which decides
 * stacking, the cursor under the pointer and the screen capture. Events come in through Inject,
 * wait in a queue and are delivered by PollEvents or WaitEvents. When no event is queued, a wait
 * moves the clock on to its deadline, or reports a stall if nothing could end it.
 */
#include "backend/headless/headless.h"

#include <algorithm>
#include <cairo.h>

#include "graphics/colors.h"
#include "rtl/clock.h"
#include "rtl/exceptions.h"

namespace vcl {

namespace {
// Adds the region to the current clip, which cairo intersects with any clip already set.
// Coordinates are those of the window.
void ClipTo(cairo_t* cr, const HRGN& region) {
    cairo_new_path(cr);
    for (const TRect& r : region.Rects()) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
    cairo_clip(cr);
}
} // namespace

// ---- windows ----

THeadlessWindow::THeadlessWindow(THeadlessBackend& backend, TBackendWindowId id, const TBackendWindowParams& params)
    : FBackend(backend),
      FId(id),
      FKind(params.Kind),
      FOwner(params.Owner),
      FTitle(params.Title),
      FBounds(params.Bounds),
      FStayOnTop(params.StayOnTop) {}

THeadlessWindow::~THeadlessWindow() {
    if (FPixels) cairo_surface_destroy(FPixels);
    // The backend's list and FActive hold plain pointers, which must not outlive the window.
    FBackend.Forget(this);
}

void THeadlessWindow::Show(bool activate) {
    FVisible = true;
    FBackend.BringToFront(this);
    if (activate) Activate();
}

void THeadlessWindow::Hide() {
    FVisible = false;
    // No other window becomes active in its place.
    if (FBackend.FActive == this) FBackend.FActive = nullptr;
}

void THeadlessWindow::SetMinimized(bool minimized) { FMinimized = minimized; }

void THeadlessWindow::SetBounds(const TRect& bounds) {
    // A new size invalidates the pixels kept; the program presents the new ones.
    if (FPixels && (bounds.Width() != FBounds.Width() || bounds.Height() != FBounds.Height())) {
        cairo_surface_destroy(FPixels);
        FPixels = nullptr;
    }
    FBounds = bounds;
}

void THeadlessWindow::SetTitle(const std::string& title) { FTitle = title; }

void THeadlessWindow::SetStayOnTop(bool stayOnTop) {
    FStayOnTop = stayOnTop;
    // Places the window anew, at the front of the group it now belongs to.
    FBackend.BringToFront(this);
}

void THeadlessWindow::Raise() { FBackend.BringToFront(this); }

void THeadlessWindow::Activate() {
    FBackend.BringToFront(this);
    // Windows of other kinds come to the front but leave the active form as it is.
    if (FKind == TBackendWindowKind::Form) FBackend.FActive = this;
}

void THeadlessWindow::SetShape(const HRGN* region) {
    if (region) FShape = *region;
    else FShape.reset();
}

// Copies the damaged rectangles of the program's surface into the kept pixels. Those are made anew
// when the size differs, and then only the damaged parts are filled while the rest stays
// transparent.
void THeadlessWindow::Present(cairo_surface_t* surface, const std::vector<TRect>& damage) {
    if (!surface) return;
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    if (!FPixels || cairo_image_surface_get_width(FPixels) != w || cairo_image_surface_get_height(FPixels) != h) {
        if (FPixels) cairo_surface_destroy(FPixels);
        FPixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    cairo_t* cr = cairo_create(FPixels);
    cairo_new_path(cr);
    for (const TRect& r : damage) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
    cairo_clip(cr);
    // SOURCE replaces the old pixels, alpha included; the default operator would blend translucent
    // ones over what was there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(FPixels);
    ++FPresentCount;
}

void THeadlessWindow::SetCursor(TCursor cursor) { FCursor = cursor; }

void THeadlessWindow::SetAttention(bool on) {
    FAttention = on;
    FBackend.FAttention.push_back({FTitle, on});
}

// ---- the backend ----

THeadlessBackend::THeadlessBackend(TSize screen) : FScreen(screen) {
    // By default a stall raises an exception, so a program that waits for input in vain ends its
    // wait instead of hanging.
    OnStall = [] { throw EHeadlessStall("The message loop waits for input, but no input can come"); };
}

THeadlessBackend::~THeadlessBackend() = default;

std::unique_ptr<TBackendWindow> THeadlessBackend::CreateWindow(TBackendWindowId id, const TBackendWindowParams& params) {
    auto window = std::make_unique<THeadlessWindow>(*this, id, params);
    FZOrder.push_back(window.get());
    return window;
}

void THeadlessBackend::Forget(THeadlessWindow* window) {
    FZOrder.erase(std::remove(FZOrder.begin(), FZOrder.end(), window), FZOrder.end());
    if (FActive == window) FActive = nullptr;
}

// Moves the window to the front of its group, with the stay-on-top windows ahead of all others.
// From S, A, B, where only S stays on top, raising B gives S, B, A.
void THeadlessBackend::BringToFront(THeadlessWindow* window) {
    FZOrder.erase(std::remove(FZOrder.begin(), FZOrder.end(), window), FZOrder.end());
    auto it = FZOrder.begin();
    if (!window->StayOnTop())
        while (it != FZOrder.end() && (*it)->StayOnTop()) ++it;
    FZOrder.insert(it, window);
}

THeadlessWindow* THeadlessBackend::FindWindow(TBackendWindowId id) const {
    for (THeadlessWindow* w : FZOrder)
        if (w->Id() == id) return w;
    return nullptr;
}

TCursor THeadlessBackend::CursorAtPointer() const {
    for (THeadlessWindow* w : FZOrder) {
        if (!w->Visible() || w->Minimized() || !w->Bounds().Contains(FCursorPos)) continue;
        // Shapes are in window coordinates, so the window's corner is taken off the pointer
        // position. A point outside the shape falls through to the window behind.
        if (w->Shape() && !w->Shape()->Contains(FCursorPos.X - w->Bounds().Left, FCursorPos.Y - w->Bounds().Top))
            continue;
        return w->Cursor();
    }
    return crArrow;
}

std::string THeadlessBackend::ClipboardText(TClipboardSelection selection) {
    return selection == TClipboardSelection::Clipboard ? FClipboard : FPrimary;
}

void THeadlessBackend::SetClipboardText(TClipboardSelection selection, const std::string& text) {
    (selection == TClipboardSelection::Clipboard ? FClipboard : FPrimary) = text;
}

void THeadlessBackend::SetScreenSize(TSize size) {
    FScreen = size;
    TBackendEvent e;
    e.Kind = TBackendEventKind::ScreenChanged;
    FInput.push_back(e);
}

// Queues an event as if the user had caused it. Events that carry a pointer position also move the
// pointer, at once and not on delivery.
void THeadlessBackend::Inject(TBackendEvent event) {
    switch (event.Kind) {
    case TBackendEventKind::MouseMove:
    case TBackendEventKind::ButtonDown:
    case TBackendEventKind::ButtonUp:
    case TBackendEventKind::Wheel:
    case TBackendEventKind::FilesDropped: FCursorPos = event.ScreenPos; break;
    default: break;
    }
    // New input shows that the program is not idling, so the count of idle time starts again.
    FIdleAdvanced = 0;
    FInput.push_back(std::move(event));
}

void THeadlessBackend::PollEvents() {
    while (!FInput.empty()) {
        // The event leaves the queue before it is delivered, so a handler that polls again goes on
        // with the next one.
        TBackendEvent e = std::move(FInput.front());
        FInput.pop_front();
        Deliver(e);
    }
}

// Queued events end the wait at once. Otherwise only the deadline can: at time 1000 with a
// deadline of 1250, the clock moves on by 250. Without a deadline the wait could never end, which
// counts as a stall.
void THeadlessBackend::WaitEvents(std::optional<std::uint64_t> deadline) {
    if (!FInput.empty()) {
        PollEvents();
        return;
    }
    auto* virtualClock = dynamic_cast<TVirtualClock*>(&Clock());
    if (!deadline) {
        if (OnStall) OnStall();
        return;
    }
    std::uint64_t now = Clock().TickCount();
    if (*deadline <= now) return;
    // Nothing else can happen before the deadline: the wait ends there.
    FIdleAdvanced += *deadline - now;
    // Catches a program that keeps waking for its own deadlines while no input comes. The idle
    // spans add up until their sum passes the limit.
    if (FIdleAdvanced > FMaxIdleAdvance) {
        FIdleAdvanced = 0;
        if (OnStall) OnStall();
        return;
    }
    if (virtualClock) virtualClock->Advance(*deadline - now);
    else Clock().Sleep(static_cast<Cardinal>(*deadline - now));
}

// Returns a new surface that the caller must destroy. It has the size of the window's bounds and
// stays transparent outside the shape, or all over if nothing has been presented.
cairo_surface_t* THeadlessBackend::CaptureWindow(const THeadlessWindow& window) const {
    int w = std::max(0, window.Bounds().Width()), h = std::max(0, window.Bounds().Height());
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (!window.Pixels()) return out;
    cairo_t* cr = cairo_create(out);
    if (window.Shape()) ClipTo(cr, *window.Shape());
    cairo_set_source_surface(cr, window.Pixels(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    return out;
}

// Paints the desktop color and then the windows, back to front so that nearer ones cover those
// behind. The caller owns the surface returned.
cairo_surface_t* THeadlessBackend::CaptureScreen() const {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FScreen.cx, FScreen.cy);
    cairo_t* cr = cairo_create(out);
    TColor desktop = ColorToRGB(FDesktopColor);
    cairo_set_source_rgb(cr, GetRValue(desktop) / 255.0, GetGValue(desktop) / 255.0, GetBValue(desktop) / 255.0);
    cairo_paint(cr);
    for (auto it = FZOrder.rbegin(); it != FZOrder.rend(); ++it) {
        const THeadlessWindow& w = **it;
        if (!w.Visible() || w.Minimized() || !w.Pixels()) continue;
        // Save and restore keep one window's offset and clip from affecting the next.
        cairo_save(cr);
        cairo_translate(cr, w.Bounds().Left, w.Bounds().Top);
        cairo_rectangle(cr, 0, 0, w.Bounds().Width(), w.Bounds().Height());
        cairo_clip(cr);
        if (w.Shape()) ClipTo(cr, *w.Shape());
        cairo_set_source_surface(cr, w.Pixels(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(out);
    return out;
}

} // namespace vcl
