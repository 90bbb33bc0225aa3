#pragma once
// Scroll bars as parts of other controls: the geometry and painting of one bar, the mouse
// on it (press, auto-repeat on the clock, thumb drag), and the scroll bars of a window's
// frame (WS_VSCROLL / WS_HSCROLL), which send WM_VSCROLL / WM_HSCROLL to their control
// with the classic codes.

#include <functional>

#include "graphics/canvas.h"
#include "ui/core/messages.h"

namespace vcl {

class TWinControl;

// The values of a scroll bar: positions Min .. Max, Page the part visible at once (0: the
// thumb has a fixed size and Pos reaches Max; otherwise Pos reaches Max - Page + 1).
struct TScrollValues {
    Integer Min = 0;
    Integer Max = 100;
    Integer Page = 0;
    Integer Pos = 0;
    // The largest position: Max, or Max - Page + 1 with a page.
    Integer MaxPos() const;
    friend bool operator==(const TScrollValues&, const TScrollValues&) = default;
};

enum class TScrollPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// Where the parts of a bar lie. The arrow buttons are square (shorter when the bar is too
// short for two); the thumb is square without a page, else proportional (at least 8
// pixels); no thumb shows when the track cannot hold one or nothing can scroll.
class TScrollBarGeometry {
public:
    TScrollBarGeometry(const TRect& bar, bool vertical, const TScrollValues& values);
    TRect Part(TScrollPart part) const;
    TScrollPart HitTest(TPoint p) const;
    bool ThumbVisible() const { return FThumbLength > 0; }
    // The position a thumb with its leading edge `offset` pixels into the track stands for.
    Integer PosFromThumbOffset(Integer offset) const;
    Integer ThumbOffset() const { return FThumbOffset; }
    // Where the track starts along the bar, from the bar's start (the arrow button's length).
    Integer TrackStart() const { return FTrackStart; }
    // Along the bar: x for a horizontal one, y for a vertical one.
    Integer Along(TPoint p) const { return FVertical ? p.Y : p.X; }

private:
    TRect FBar;
    bool FVertical;
    TScrollValues FValues;
    Integer FButton = 0;       // length of each arrow button
    Integer FTrackStart = 0;   // along the bar, from the bar's start
    Integer FTrackLength = 0;
    Integer FThumbLength = 0;
    Integer FThumbOffset = 0;  // from the track's start
};

// Paints a bar: arrow buttons, track and thumb; `pressed` shows that part held down.
// A disabled bar (or one that cannot scroll) shows grey arrows and no thumb.
void PaintScrollBar(TCanvas& canvas, const TRect& bar, bool vertical, const TScrollValues& values, TScrollPart pressed,
                    bool enabled);

// The mouse holding a bar down. A press on an arrow or the track sends its code at once,
// again after ScrollRepeatDelay ms and then every ScrollRepeatInterval ms while the button
// stays down over that part (a track press stops once the thumb reaches the pointer); a
// thumb drag sends SB_THUMBTRACK with each new position. Releasing sends SB_THUMBPOSITION
// (after a drag) and then SB_ENDSCROLL.
class TScrollTracker {
public:
    static constexpr UINT ScrollRepeatDelay = 300;
    static constexpr UINT ScrollRepeatInterval = 50;

    // Delivers a scroll code with the position (SB_THUMBTRACK, SB_THUMBPOSITION).
    using TSend = std::function<void(Word code, Integer pos)>;

    // Starts at `p` (coordinates of `bar`) when it hits a part; false otherwise. The
    // repeats arrive as WM_TIMER `timerId` at `timerWindow`, which passes them to Timer.
    bool Start(const TRect& bar, bool vertical, const TScrollValues& values, TPoint p, HWND timerWindow, UINT timerId,
               TSend send);
    // The bar's values changed while it is held (the control took a scroll code).
    void Update(const TScrollValues& values) { FValues = values; }
    void Move(TPoint p);
    void Finish();
    // Ends without sending anything more (the control went away, the mode was cancelled).
    void Cancel();
    void Timer();

    bool Active() const { return FPart != TScrollPart::None; }
    // The part held down while the pointer is over it (for painting), else None.
    TScrollPart Pressed() const { return FInside ? FPart : TScrollPart::None; }
    // The position the thumb is dragged to (valid while the thumb is held).
    Integer TrackPos() const { return FTrackPos; }
    bool DraggingThumb() const { return FPart == TScrollPart::Thumb; }

private:
    void Fire();
    void StopTimer();

    TRect FBar;
    bool FVertical = true;
    TScrollValues FValues;
    TScrollPart FPart = TScrollPart::None;
    TPoint FPoint;
    bool FInside = false;
    Integer FGrab = 0;        // pointer offset into the thumb at the press
    Integer FTrackPos = 0;
    HWND FTimerWindow = nullptr;
    UINT FTimerId = 0;
    bool FRepeating = false;
    TSend FSend;
};

// The scroll bars of a windowed control's frame. The control adds Styles() in its
// CreateParams and passes its messages to HandleMessage first; the bars then paint
// themselves with the frame, follow the mouse and send WM_VSCROLL / WM_HSCROLL
// (LParam 0) to the control.
class TWindowScrollBars {
public:
    static constexpr UINT TimerId = 0x5C01;

    explicit TWindowScrollBars(TWinControl& control) : FControl(control) {}
    ~TWindowScrollBars();

    bool Visible(bool vertical) const { return vertical ? FVertVisible : FHorzVisible; }
    // Shows or hides a bar: the frame changes and the client area with it.
    void SetVisible(bool vertical, bool visible);
    const TScrollValues& Values(bool vertical) const { return vertical ? FVert : FHorz; }
    // Repaints the bar when the values changed; Pos is kept within Min .. MaxPos.
    void SetValues(bool vertical, TScrollValues values);
    void SetPos(bool vertical, Integer pos);
    bool Enabled(bool vertical) const { return vertical ? FVertEnabled : FHorzEnabled; }
    void SetEnabled(bool vertical, bool enabled);
    // The position a dragged thumb stands at (the message carries only 16 bits).
    Integer TrackPos(bool vertical) const;
    // WS_VSCROLL and WS_HSCROLL for the visible bars.
    DWORD Styles() const;
    // Handles the messages that belong to the bars; true when the control must not.
    bool HandleMessage(TMessage& message);
    bool Tracking() const { return FTracker.Active(); }
    // The bar's rectangle in window coordinates (empty when hidden or without a window).
    TRect BarRect(bool vertical) const;

private:
    void Paint();
    void Redraw();
    TPoint WindowPoint(TPoint clientPoint) const;

    TWinControl& FControl;
    TScrollValues FVert;
    TScrollValues FHorz;
    bool FVertVisible = false;
    bool FHorzVisible = false;
    bool FVertEnabled = true;
    bool FHorzEnabled = true;
    bool FTrackingVertical = true;
    TScrollTracker FTracker;
};

} // namespace vcl
