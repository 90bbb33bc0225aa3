#pragma once
// The headless backend: a virtual screen (1024 x 768 unless set otherwise) with the windows
// kept in memory, screenshots composited from what the windows presented, the clipboard in
// memory, and logs of beeps and attention requests. Input comes only from Inject (the
// test kit).
//
// Waiting never blocks while a virtual clock is installed: waiting for a deadline moves
// the clock there, as a real wait would have; waiting with nothing that could ever end
// the wait calls OnStall (by default raising EHeadlessStall), and so does waiting through
// more than MaxIdleAdvance of virtual time without any input (a caret blinking under a
// modal form nobody closes).

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/colors.h"
#include "ui/backend/backend.h"

namespace vcl {

class THeadlessBackend;

// A message loop waits for input that can never come. Not an Exception on purpose: no
// message loop handles it, so it ends the loops and reaches the caller.
class EHeadlessStall : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class THeadlessWindow : public TBackendWindow {
public:
    THeadlessWindow(THeadlessBackend& backend, TBackendWindowId id, const TBackendWindowParams& params);
    ~THeadlessWindow() override;

    void Show(bool activate) override;
    void Hide() override;
    void SetMinimized(bool minimized) override;
    void SetBounds(const TRect& bounds) override;
    void SetTitle(const std::string& title) override;
    void SetStayOnTop(bool stayOnTop) override;
    void Raise() override;
    void Activate() override;
    void SetShape(const HRGN* region) override;
    void Present(cairo_surface_t* surface, const std::vector<TRect>& damage) override;
    void SetCursor(TCursor cursor) override;
    void SetAttention(bool on) override;

    TBackendWindowId Id() const { return FId; }
    TBackendWindowKind Kind() const { return FKind; }
    TBackendWindowId Owner() const { return FOwner; }
    const std::string& Title() const { return FTitle; }
    const TRect& Bounds() const { return FBounds; }
    bool Visible() const { return FVisible; }
    bool Minimized() const { return FMinimized; }
    bool StayOnTop() const { return FStayOnTop; }
    const std::optional<HRGN>& Shape() const { return FShape; }
    TCursor Cursor() const { return FCursor; }
    bool Attention() const { return FAttention; }
    int PresentCount() const { return FPresentCount; }
    // What the window has presented so far: its own copy of the pixels (ARGB32), or null
    // before the first Present.
    cairo_surface_t* Pixels() const { return FPixels; }

private:
    THeadlessBackend& FBackend;
    TBackendWindowId FId;
    TBackendWindowKind FKind;
    TBackendWindowId FOwner;
    std::string FTitle;
    TRect FBounds;
    bool FVisible = false;
    bool FMinimized = false;
    bool FStayOnTop = false;
    std::optional<HRGN> FShape;
    TCursor FCursor = crArrow;
    bool FAttention = false;
    int FPresentCount = 0;
    cairo_surface_t* FPixels = nullptr;
};

class THeadlessBackend : public TBackend {
public:
    explicit THeadlessBackend(TSize screen = {1024, 768});
    ~THeadlessBackend() override;

    const char* Name() const override { return "headless"; }
    std::unique_ptr<TBackendWindow> CreateWindow(TBackendWindowId id, const TBackendWindowParams& params) override;
    TSize ScreenSize() override { return FScreen; }
    TPoint CursorPos() override { return FCursorPos; }
    void SetCursorPos(TPoint pos) override { FCursorPos = pos; }
    Cardinal DoubleClickTime() override { return FDoubleClickTime; }
    void Beep(UINT type) override { FBeeps.push_back(type); }
    std::string ClipboardText(TClipboardSelection selection) override;
    void SetClipboardText(TClipboardSelection selection, const std::string& text) override;
    void PollEvents() override;
    void WaitEvents(std::optional<std::uint64_t> deadline) override;

    // ---- the test side ----
    // Changes the virtual screen; the program hears of it as a display change.
    void SetScreenSize(TSize size);
    void SetDoubleClickTime(Cardinal milliseconds) { FDoubleClickTime = milliseconds; }
    // Virtual time the program may wait through without input (one hour by default).
    std::uint64_t MaxIdleAdvance() const { return FMaxIdleAdvance; }
    void SetMaxIdleAdvance(std::uint64_t milliseconds) { FMaxIdleAdvance = milliseconds; }
    // Queues an input event; the program takes it the next time it looks at its queue.
    // Pointer events move the virtual pointer.
    void Inject(TBackendEvent event);
    bool HasPendingInput() const { return !FInput.empty(); }

    // The windows, front first (hidden ones too).
    std::vector<THeadlessWindow*> Windows() const { return FZOrder; }
    THeadlessWindow* FindWindow(TBackendWindowId id) const;
    // The window the program last activated, or null.
    THeadlessWindow* ActiveWindow() const { return FActive; }
    // The cursor shown where the pointer is.
    TCursor CursorAtPointer() const;

    const std::vector<UINT>& BeepLog() const { return FBeeps; }
    void ClearBeepLog() { FBeeps.clear(); }
    struct TAttentionRecord {
        std::string Title;
        bool On = false;
    };
    const std::vector<TAttentionRecord>& AttentionLog() const { return FAttention; }
    void ClearAttentionLog() { FAttention.clear(); }

    // The screen as a user would see it: the desktop colour, then every visible window
    // that is not minimized, back to front, through its shape. A new ARGB32 surface the
    // caller destroys.
    cairo_surface_t* CaptureScreen() const;
    // One window's presented pixels, transparent outside its shape. A new surface.
    cairo_surface_t* CaptureWindow(const THeadlessWindow& window) const;
    TColor DesktopColor() const { return FDesktopColor; }
    void SetDesktopColor(TColor color) { FDesktopColor = color; }

    // Called when the program waits and nothing could ever wake it: no input, no timer.
    std::function<void()> OnStall;

private:
    friend class THeadlessWindow;
    void Forget(THeadlessWindow* window);
    void BringToFront(THeadlessWindow* window);

    TSize FScreen;
    TPoint FCursorPos;
    Cardinal FDoubleClickTime = 500;
    std::uint64_t FMaxIdleAdvance = 3600 * 1000;
    std::uint64_t FIdleAdvanced = 0;
    std::deque<TBackendEvent> FInput;
    std::vector<THeadlessWindow*> FZOrder;
    THeadlessWindow* FActive = nullptr;
    std::vector<UINT> FBeeps;
    std::vector<TAttentionRecord> FAttention;
    std::string FClipboard;
    std::string FPrimary;
    TColor FDesktopColor = clBackground;
};

} // namespace vcl
