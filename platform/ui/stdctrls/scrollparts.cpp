/*
 * Lays out, paints and operates scroll bars that are parts of a window rather than windows of
 * their own. TScrollBarGeometry turns a rectangle and a set of values into button, track and thumb
 * spans; painting and mouse handling both build a fresh one when they need it, so picture and hit
 * areas agree. TScrollTracker holds the state of one press and reports scroll codes through a
 * callback. TWindowScrollBars feeds it frame messages, turns the codes into WM_VSCROLL or
 * WM_HSCROLL, and hands the control's new values back so the next repeat works with the moved
 * thumb.
 */
#include "ui/stdctrls/scrollparts.h"

#include <algorithm>

#include "ui/controls/wincontrol.h"
#include "ui/core/metrics.h"
#include "ui/core/paint.h"
#include "ui/core/queue.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/look.h"

namespace vcl {

// With Min 0, Max 100 and Page 10 this gives 91, where the last page shows 91 .. 100. A page
// larger than the whole range gives Min, so nothing can scroll.
Integer TScrollValues::MaxPos() const { return Page > 0 ? std::max(Min, Max - Page + 1) : Max; }

// ---- geometry ----

TScrollBarGeometry::TScrollBarGeometry(const TRect& bar, bool vertical, const TScrollValues& values)
    : FBar(bar), FVertical(vertical), FValues(values) {
    // A vertical bar 16 wide and 200 high with Min 0, Max 99, Page 25 and Pos 25 gets 16 pixel
    // buttons, a track of 168, a thumb of 168 * 25 / 100 = 42 and, with MaxPos 75, a thumb offset
    // of 126 * 25 / 75 = 42.
    Integer length = vertical ? bar.Height() : bar.Width();
    Integer thickness = vertical ? bar.Width() : bar.Height();
    FButton = std::max<Integer>(0, std::min(thickness, length / 2));
    FTrackStart = FButton;
    FTrackLength = std::max<Integer>(0, length - 2 * FButton);
    Integer range = values.MaxPos() - values.Min;
    // Both early returns leave FThumbLength at 0, the mark for "no thumb" that ThumbVisible and
    // Part test. This one also keeps a zero range from reaching the division below.
    if (range <= 0) return;
    Integer thumb = thickness;
    if (values.Page > 0) thumb = std::max<Integer>(8, MulDiv(FTrackLength, values.Page, values.Max - values.Min + 1));
    if (thumb >= FTrackLength) return;
    FThumbLength = thumb;
    Integer pos = std::clamp(values.Pos, values.Min, values.MaxPos());
    FThumbOffset = MulDiv(FTrackLength - thumb, pos - values.Min, range);
}

// Spans are measured along the bar from its start and then placed on the right axis, so the cases
// need not know the direction. Without a thumb the page parts are empty too, because nothing
// divides the track.
TRect TScrollBarGeometry::Part(TScrollPart part) const {
    auto span = [&](Integer from, Integer to) {
        return FVertical ? TRect{FBar.Left, FBar.Top + from, FBar.Right, FBar.Top + to}
                         : TRect{FBar.Left + from, FBar.Top, FBar.Left + to, FBar.Bottom};
    };
    Integer thumbStart = FTrackStart + FThumbOffset, thumbEnd = thumbStart + FThumbLength;
    switch (part) {
    case TScrollPart::LineUp: return span(0, FButton);
    case TScrollPart::LineDown: return span(FTrackStart + FTrackLength, FTrackStart + FTrackLength + FButton);
    case TScrollPart::Thumb: return FThumbLength > 0 ? span(thumbStart, thumbEnd) : TRect{};
    case TScrollPart::PageUp: return FThumbLength > 0 ? span(FTrackStart, thumbStart) : TRect{};
    case TScrollPart::PageDown: return FThumbLength > 0 ? span(thumbEnd, FTrackStart + FTrackLength) : TRect{};
    case TScrollPart::None: break;
    }
    return {};
}

// Without a thumb only the arrows can be hit; a point on the bare track gives None.
TScrollPart TScrollBarGeometry::HitTest(TPoint p) const {
    for (TScrollPart part : {TScrollPart::LineUp, TScrollPart::LineDown, TScrollPart::Thumb, TScrollPart::PageUp,
                             TScrollPart::PageDown})
        if (Part(part).Contains(p)) return part;
    return TScrollPart::None;
}

// Reverses the constructor's offset calculation: in the example there, offset 42 of 126 free
// pixels gives 42 * 75 / 126 = 25. Offsets outside the track are clamped, so dragging past an end
// yields Min or MaxPos. Without a thumb the current position comes back unchanged.
Integer TScrollBarGeometry::PosFromThumbOffset(Integer offset) const {
    Integer room = FTrackLength - FThumbLength;
    if (room <= 0 || FThumbLength == 0) return FValues.Pos;
    offset = std::clamp<Integer>(offset, 0, room);
    return FValues.Min + MulDiv(offset, FValues.MaxPos() - FValues.Min, room);
}

void PaintScrollBar(TCanvas& c, const TRect& bar, bool vertical, const TScrollValues& values, TScrollPart pressed,
                    bool enabled) {
    if (bar.IsEmpty()) return;
    TScrollBarGeometry g(bar, vertical, values);
    bool active = enabled && g.ThumbVisible();
    using theme::TArrowDirection;
    theme::DrawArrowButton(c, g.Part(TScrollPart::LineUp), vertical ? TArrowDirection::Up : TArrowDirection::Left,
                           pressed == TScrollPart::LineUp, active);
    theme::DrawArrowButton(c, g.Part(TScrollPart::LineDown), vertical ? TArrowDirection::Down : TArrowDirection::Right,
                           pressed == TScrollPart::LineDown, active);
    // The track is taken from the space between the buttons, since the page parts are empty when
    // there is no thumb.
    TRect up = g.Part(TScrollPart::LineUp), down = g.Part(TScrollPart::LineDown);
    TRect track = vertical ? TRect{bar.Left, up.Bottom, bar.Right, down.Top} : TRect{up.Right, bar.Top, down.Left, bar.Bottom};
    if (!active) {
        theme::DrawScrollTrack(c, track, false);
        return;
    }
    theme::DrawScrollTrack(c, g.Part(TScrollPart::PageUp), pressed == TScrollPart::PageUp);
    theme::DrawScrollTrack(c, g.Part(TScrollPart::PageDown), pressed == TScrollPart::PageDown);
    theme::DrawScrollThumb(c, g.Part(TScrollPart::Thumb));
}

// ---- the mouse ----

bool TScrollTracker::Start(const TRect& bar, bool vertical, const TScrollValues& values, TPoint p, HWND timerWindow,
                           UINT timerId, TSend send) {
    // Drops a hold that is still running, with its timer and callback, before its fields are
    // overwritten.
    Cancel();
    TScrollBarGeometry g(bar, vertical, values);
    if (!g.ThumbVisible()) return false;
    TScrollPart part = g.HitTest(p);
    if (part == TScrollPart::None) return false;
    FBar = bar;
    FVertical = vertical;
    FValues = values;
    FPart = part;
    FPoint = p;
    FInside = true;
    FSend = std::move(send);
    FTimerWindow = timerWindow;
    FTimerId = timerId;
    FRepeating = false;
    FTrackPos = values.Pos;
    if (part == TScrollPart::Thumb) {
        TRect thumb = g.Part(TScrollPart::Thumb);
        // Keeps the distance from the thumb's leading edge to the pointer, so the thumb does not
        // jump at the press. With the edge at 58 and the press at 63 this is 5.
        FGrab = g.Along(p) - g.Along({thumb.Left, thumb.Top});
        return true;
    }
    // The first code goes out before the timer is set. The receiver may cancel the hold while it
    // handles the code, so FPart is tested again before the repeats are armed.
    Fire();
    if (FPart != TScrollPart::None && FTimerWindow) SetTimer(FTimerWindow, FTimerId, ScrollRepeatDelay);
    return true;
}

// Sends one code for the held arrow or page part, and nothing while the pointer is off it. The
// thumb falls to the default case, because Move reports its drags.
void TScrollTracker::Fire() {
    if (!FInside || !FSend) return;
    Word code = 0;
    switch (FPart) {
    case TScrollPart::LineUp: code = SB_LINEUP; break;
    case TScrollPart::LineDown: code = SB_LINEDOWN; break;
    case TScrollPart::PageUp:
    case TScrollPart::PageDown: {
        // The track repeats only while the pointer is still on that side of the thumb.
        TScrollBarGeometry g(FBar, FVertical, FValues);
        // FValues is renewed through Update after the control has scrolled, so this test sees the
        // thumb where it stands now.
        if (g.HitTest(FPoint) != FPart) return;
        code = FPart == TScrollPart::PageUp ? SB_PAGEUP : SB_PAGEDOWN;
        break;
    }
    default: return;
    }
    FSend(code, FValues.Pos);
}

void TScrollTracker::Timer() {
    if (!Active() || FPart == TScrollPart::Thumb) return;
    // The first tick ends the long delay. Setting the same timer id again replaces the timer, so
    // later ticks come at the short interval.
    if (!FRepeating && FTimerWindow) {
        FRepeating = true;
        SetTimer(FTimerWindow, FTimerId, ScrollRepeatInterval);
    }
    Fire();
}

void TScrollTracker::Move(TPoint p) {
    if (!Active()) return;
    FPoint = p;
    TScrollBarGeometry g(FBar, FVertical, FValues);
    if (FPart == TScrollPart::Thumb) {
        // The thumb follows the pointer from where it was grabbed.
        Integer start = FVertical ? FBar.Top : FBar.Left;
        // Turns the pointer back into a thumb offset: for a bar starting at 0 with a 16 pixel
        // button and a grab of 5, a pointer at 73 gives 73 - 5 - 0 - 16 = 52.
        Integer pos = g.PosFromThumbOffset(g.Along(p) - FGrab - start - g.TrackStart());
        // Several pixels can map to one position, so a code is sent only when the position really
        // changes.
        if (pos != FTrackPos) {
            FTrackPos = pos;
            if (FSend) FSend(SB_THUMBTRACK, pos);
        }
        return;
    }
    if (FPart == TScrollPart::PageUp || FPart == TScrollPart::PageDown) {
        // For a page press the whole track counts as inside, thumb included. The pointer may cross
        // the thumb without ending the press; Fire decides whether a page code is still due.
        TRect track = g.Part(TScrollPart::PageUp);
        TRect down = g.Part(TScrollPart::PageDown);
        UnionRect(track, track, down);
        UnionRect(track, track, g.Part(TScrollPart::Thumb));
        FInside = track.Contains(p);
    } else {
        FInside = g.Part(FPart).Contains(p);
    }
}

void TScrollTracker::StopTimer() {
    if (FTimerWindow) KillTimer(FTimerWindow, FTimerId);
    FTimerWindow = nullptr;
    FRepeating = false;
}

// Copies the callback and position and clears the state before sending, so handlers already find
// the tracker inactive. After an arrow or track press, SB_ENDSCROLL carries the position from the
// time of the press, as only a thumb drag changes FTrackPos.
void TScrollTracker::Finish() {
    if (!Active()) return;
    StopTimer();
    TSend send = FSend;
    bool thumb = FPart == TScrollPart::Thumb;
    Integer pos = FTrackPos;
    FPart = TScrollPart::None;
    FInside = false;
    FSend = nullptr;
    if (!send) return;
    if (thumb) send(SB_THUMBPOSITION, pos);
    send(SB_ENDSCROLL, pos);
}

// Also works when nothing is held, so Start and the destructor call it without asking.
void TScrollTracker::Cancel() {
    StopTimer();
    FPart = TScrollPart::None;
    FInside = false;
    FSend = nullptr;
}

// ---- the bars of a window's frame ----

TWindowScrollBars::~TWindowScrollBars() { FTracker.Cancel(); }

void TWindowScrollBars::SetVisible(bool vertical, bool visible) {
    bool& flag = vertical ? FVertVisible : FHorzVisible;
    if (flag == visible) return;
    flag = visible;
    // Without a window only the flag changes; Styles then supplies the bit for its creation.
    if (!FControl.HandleAllocated()) return;
    HWND h = FControl.Handle();
    DWORD bit = vertical ? WS_VSCROLL : WS_HSCROLL;
    DWORD style = GetWindowLong(h, GWL_STYLE);
    SetWindowLong(h, GWL_STYLE, visible ? style | bit : style & ~bit);
    // A changed style bit does not resize the frame by itself. SWP_FRAMECHANGED makes the window
    // compute its client area again, and the other flags leave place, size, order and activation
    // alone.
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWindowScrollBars::SetValues(bool vertical, TScrollValues values) {
    // Max is raised first, because std::clamp needs a lower bound that is not above the upper one.
    // Then Pos is limited: 95 with Min 0, Max 100 and Page 10 becomes 91. Comparing after this
    // means a request that ends at the present values causes no repaint.
    if (values.Max < values.Min) values.Max = values.Min;
    values.Pos = std::clamp(values.Pos, values.Min, values.MaxPos());
    TScrollValues& v = vertical ? FVert : FHorz;
    if (v == values) return;
    v = values;
    if (FTracker.Active() && FTrackingVertical == vertical) FTracker.Update(values);
    Redraw();
}

void TWindowScrollBars::SetPos(bool vertical, Integer pos) {
    TScrollValues v = Values(vertical);
    v.Pos = pos;
    SetValues(vertical, v);
}

void TWindowScrollBars::SetEnabled(bool vertical, bool enabled) {
    bool& flag = vertical ? FVertEnabled : FHorzEnabled;
    if (flag == enabled) return;
    flag = enabled;
    Redraw();
}

Integer TWindowScrollBars::TrackPos(bool vertical) const {
    if (FTracker.DraggingThumb() && FTrackingVertical == vertical) return FTracker.TrackPos();
    return Values(vertical).Pos;
}

DWORD TWindowScrollBars::Styles() const { return (FVertVisible ? WS_VSCROLL : 0) | (FHorzVisible ? WS_HSCROLL : 0); }

// The bars lie just outside the client area, which already leaves room for them. Each is only as
// long as the client side it touches, so with both visible the corner between them belongs to
// neither.
TRect TWindowScrollBars::BarRect(bool vertical) const {
    if (!FControl.HandleAllocated() || !Visible(vertical)) return {};
    HWND h = FControl.Handle();
    TRect insets = FrameInsets(GetWindowLong(h, GWL_STYLE), GetWindowLong(h, GWL_EXSTYLE));
    TRect client;
    GetClientRect(h, client);
    Integer left = insets.Left, top = insets.Top;
    if (vertical) return {left + client.Width(), top, left + client.Width() + theme::ScrollBarSize, top + client.Height()};
    return {left, top + client.Height(), left + client.Width(), top + client.Height() + theme::ScrollBarSize};
}

// Adds the frame's insets to a client point, giving the coordinates BarRect uses.
TPoint TWindowScrollBars::WindowPoint(TPoint clientPoint) const {
    HWND h = FControl.Handle();
    TRect insets = FrameInsets(GetWindowLong(h, GWL_STYLE), GetWindowLong(h, GWL_EXSTYLE));
    return {clientPoint.X + insets.Left, clientPoint.Y + insets.Top};
}

void TWindowScrollBars::Paint() {
    if (!FControl.HandleAllocated() || (!FVertVisible && !FHorzVisible)) return;
    HWND h = FControl.Handle();
    HDC dc = GetWindowDC(h);
    if (!dc) return;
    {
        // The inner block destroys the canvas before its device context is released.
        TCanvas canvas(dc);
        bool enabled = FControl.IsEnabledInTree();
        for (bool vertical : {true, false}) {
            if (!Visible(vertical)) continue;
            TScrollPart pressed = FTracker.Active() && FTrackingVertical == vertical ? FTracker.Pressed() : TScrollPart::None;
            TScrollValues v = Values(vertical);
            // The thumb is drawn where it is dragged, even if the control has not taken over that
            // position in its values.
            if (FTracker.DraggingThumb() && FTrackingVertical == vertical) v.Pos = FTracker.TrackPos();
            PaintScrollBar(canvas, BarRect(vertical), vertical, v, pressed, enabled && Enabled(vertical));
        }
    }
    ReleaseDC(h, dc);
}

void TWindowScrollBars::Redraw() {
    if (!FControl.HandleAllocated() || (!FVertVisible && !FHorzVisible)) return;
    Paint();
}

bool TWindowScrollBars::HandleMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_NCPAINT:
        if (!FControl.HandleAllocated()) return false;
        // The default frame is drawn first, since it would otherwise paint over the bars.
        DefWindowProc(FControl.Handle(), m.Msg, m.WParam, m.LParam);
        Paint();
        return true;
    case WM_NCLBUTTONDOWN:
    // A double click counts as another press, so quick clicks on an arrow each scroll.
    case WM_NCLBUTTONDBLCLK: {
        if (m.WParam != static_cast<WPARAM>(HTVSCROLL) && m.WParam != static_cast<WPARAM>(HTHSCROLL)) return false;
        bool vertical = m.WParam == static_cast<WPARAM>(HTVSCROLL);
        // A press on a disabled bar is reported as handled, so it goes no further.
        if (!FControl.IsEnabledInTree() || !Enabled(vertical)) return true;
        HWND h = FControl.Handle();
        TRect wr;
        GetWindowRect(h, wr);
        TPoint screen = LParamToPoint(m.LParam);
        TPoint p{screen.X - wr.Left, screen.Y - wr.Top};
        // Set before Start, which can already send a code; SetValues, called by the control in
        // reply, compares against this direction.
        FTrackingVertical = vertical;
        TWinControl* control = &FControl;
        TControl::TAliveGuard alive(FControl);
        bool started = FTracker.Start(BarRect(vertical), vertical, Values(vertical), p, h, TimerId,
                                      [this, control, vertical, alive](Word code, Integer pos) {
                                          if (!alive.Alive()) return;
                                          control->Perform(vertical ? WM_VSCROLL : WM_HSCROLL,
                                                           MAKEWPARAM(code, static_cast<Word>(static_cast<std::int16_t>(
                                                                                std::clamp<Integer>(pos, -32768, 32767)))),
                                                           0);
                                          if (alive.Alive()) FTracker.Update(Values(vertical));
                                      });
        if (started) {
            // With the capture, moves and the release arrive as client messages wherever the
            // pointer is, so WM_MOUSEMOVE converts its point with WindowPoint.
            SetCapture(h);
            Redraw();
        }
        return true;
    }
    case WM_TIMER:
        // Timers with other ids are left to the control.
        if (m.WParam != TimerId) return false;
        FTracker.Timer();
        Redraw();
        return true;
    case WM_MOUSEMOVE:
        if (!FTracker.Active()) return false;
        FTracker.Move(WindowPoint(LParamToPoint(m.LParam)));
        Redraw();
        return true;
    case WM_LBUTTONUP:
        if (!FTracker.Active()) return false;
        if (GetCapture() == FControl.Handle()) ReleaseCapture();
        FTracker.Finish();
        Redraw();
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // Other button messages are swallowed while a bar is held, so the control does not take
        // them for clicks of its own.
        return FTracker.Active();
    case WM_CANCELMODE:
        if (!FTracker.Active()) return false;
        FTracker.Cancel();
        if (GetCapture() == FControl.Handle()) ReleaseCapture();
        Redraw();
        // Returns false so that the control can also end its own modes. No SB_ENDSCROLL is sent on
        // this path.
        return false;
    default: return false;
    }
}

} // namespace vcl
