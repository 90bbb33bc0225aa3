/*
 * Turns mouse drags, auto-repeat ticks and keys into one kind of scroll message and lets a single
 * handler act on it. FTracker follows the mouse and reports through a callback, DefaultHandler
 * maps the keys, and both end in SendScroll, which performs a CN_ message that Dispatch hands to
 * DoScroll. There OnScroll can alter the target before SetParams clamps and stores it and fires
 * OnChange if it moved.
 */
#include "ui/stdctrls/scrollbar.h"

#include <algorithm>

#include "ui/controls/publish.h"
#include "ui/core/metrics.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/look.h"

namespace vcl {

TScrollBar::TScrollBar(TComponent* owner) : TCustomControl(owner) {
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
    SetTabStop(true);
}

void TScrollBar::SetKind(TScrollBarKind value) {
    if (FKind == value) return;
    FKind = value;
    if (!IsLoading()) SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TScrollBar::SetParams(Integer position, Integer min, Integer max) {
    if (IsLoading()) {
        // Read one by one, the values fit together only at the end (Loaded).
        FMin = min;
        FMax = max;
        FPosition = position;
        return;
    }
    // The check comes before the stores, so a bad range leaves the bar as it was. To go from
    // 0..100 to 200..300 one by one, Max has to be set first: a Min of 200 is above the old Max
    // and raises.
    if (max < min) throw EInvalidOperation("Scrollbar property out of range");
    FMin = min;
    FMax = max;
    // Values reads the limits just stored, so this has to follow them. With Max 100 and PageSize
    // 10 the last position is 91.
    Integer pos = std::clamp(position, min, Values().MaxPos());
    Invalidate();
    if (pos == FPosition) return;
    FPosition = pos;
    if (!IsLoading()) Change();
}

void TScrollBar::SetPageSize(Integer value) {
    value = std::max<Integer>(0, value);
    if (value == FPageSize) return;
    FPageSize = value;
    // A larger page lowers the last position, so the current one is clamped again, which can fire
    // OnChange.
    SetParams(FPosition, FMin, FMax);
}

void TScrollBar::Loaded() {
    TCustomControl::Loaded();
    // A reversed range is closed up here instead of raising, and the position is assigned
    // directly, so this fires no OnChange.
    if (FMax < FMin) FMax = FMin;
    FPosition = std::clamp(FPosition, FMin, Values().MaxPos());
}

TScrollValues TScrollBar::Values() const { return {FMin, FMax, FPageSize, FPosition}; }

void TScrollBar::Change() { OnChange(this); }

void TScrollBar::Scroll(TScrollCode scrollCode, Integer& scrollPos) { OnScroll(this, scrollCode, scrollPos); }

void TScrollBar::SendScroll(Word code, Integer pos) {
    // The message has 16 bits for the position, so 40000 travels as 32767; the casts keep a
    // negative value in two's complement.
    Perform(FKind == sbVertical ? CN_VSCROLL : CN_HSCROLL,
            MAKEWPARAM(code, static_cast<Word>(static_cast<std::int16_t>(std::clamp<Integer>(pos, -32768, 32767)))),
            0);
}

void TScrollBar::DoScroll(TMessage& m) {
    TWMScroll scroll(m);
    Integer pos = FPosition;
    TScrollCode code = scEndScroll;
    switch (scroll.ScrollCode()) {
    case SB_LINEUP: code = scLineUp; pos -= FSmallChange; break;
    case SB_LINEDOWN: code = scLineDown; pos += FSmallChange; break;
    case SB_PAGEUP: code = scPageUp; pos -= FLargeChange; break;
    case SB_PAGEDOWN: code = scPageDown; pos += FLargeChange; break;
    case SB_THUMBPOSITION:
        code = scPosition;
        // During a drag the tracker's own position is used, since the one in the message is cut to
        // 16 bits.
        pos = FTracker.DraggingThumb() ? FTracker.TrackPos() : scroll.Pos();
        break;
    case SB_THUMBTRACK:
        code = scTrack;
        pos = FTracker.DraggingThumb() ? FTracker.TrackPos() : scroll.Pos();
        break;
    case SB_TOP: code = scTop; pos = FMin; break;
    case SB_BOTTOM: code = scBottom; pos = FMax; break;
    case SB_ENDSCROLL: code = scEndScroll; break;
    default: return;
    }
    // SB_BOTTOM asks for Max, which this brings back to the last position that leaves a full page.
    // SB_ENDSCROLL keeps the position but still reaches OnScroll.
    pos = std::clamp(pos, FMin, Values().MaxPos());
    TAliveGuard alive(*this);
    Scroll(code, pos);
    // An OnScroll handler may have freed the bar; its members must not be touched then.
    if (!alive.Alive()) return;
    SetPosition(pos);
    FTracker.Update(Values());
}

void TScrollBar::Paint() {
    TScrollValues v = Values();
    // The thumb is drawn where the drag has it, even if OnScroll held Position elsewhere.
    if (FTracker.DraggingThumb()) v.Pos = FTracker.TrackPos();
    TRect r = ClientRect();
    bool vertical = FKind == sbVertical;
    PaintScrollBar(*Canvas(), r, vertical, v, FTracker.Pressed(), IsEnabledInTree());
    if (Focused()) {
        // The focus shows on the thumb (the classic bar blinks it).
        TRect thumb = TScrollBarGeometry(r, vertical, v).Part(TScrollPart::Thumb);
        if (!thumb.IsEmpty()) {
            InflateRect(thumb, -2, -2);
            theme::DrawFocusRect(*Canvas(), thumb);
        }
    }
}

void TScrollBar::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_HSCROLL:
    case CN_VSCROLL: DoScroll(m); return;
    case WM_TIMER:
        if (m.WParam == kTimerId) {
            FTracker.Timer();
            Invalidate();
            return;
        }
        break;
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(m);
        Invalidate();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TScrollBar::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    // Asks dialog navigation to leave the arrow keys to the bar instead of moving the focus.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Invalidate(); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (CanFocus() && !Focused()) SetFocus();
        TAliveGuard alive(*this);
        // The callback carries a guard of its own, so a report that comes once the bar is gone is
        // dropped.
        FTracker.Start(ClientRect(), FKind == sbVertical, Values(), LParamToPoint(m.LParam), Handle(), kTimerId,
                       [this, alive](Word code, Integer pos) {
                           if (alive.Alive()) SendScroll(code, pos);
                       });
        if (alive.Alive()) Invalidate();
        return;
    }
    case WM_MOUSEMOVE:
        if (FTracker.Active()) {
            FTracker.Move(LParamToPoint(m.LParam));
            Invalidate();
        }
        return;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        if (FTracker.Active()) {
            TAliveGuard alive(*this);
            if (m.Msg == WM_LBUTTONUP) FTracker.Finish();
            else FTracker.Cancel();
            if (alive.Alive()) Invalidate();
        }
        if (m.Msg == WM_LBUTTONUP) return;
        break;
    case WM_KEYDOWN: {
        // 0xFFFF stands for a key that does not scroll. The arrow pairs act the same for both
        // kinds of bar.
        Word code = 0xFFFF;
        switch (m.WParam) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
        }
        if (code != 0xFFFF) {
            // Set before sending, because the handlers run inside SendScroll and may free the bar.
            // A held key repeats the scroll, and the release then sends one SB_ENDSCROLL.
            FKeyScrolling = true;
            SendScroll(code, FPosition);
            return;
        }
        break;
    }
    case WM_KEYUP:
        if (FKeyScrolling) {
            FKeyScrolling = false;
            SendScroll(SB_ENDSCROLL, FPosition);
            return;
        }
        break;
    default: break;
    }
    TCustomControl::DefaultHandler(m);
}

void TScrollBar::Publish(TPublisher<TScrollBar>& p) {
    PublishControlProperties(p, {"Align", "Anchors", "BiDiMode", "Ctl3D", "DragCursor", "DragMode", "Enabled"});
    p.Property("Kind", &TScrollBar::Kind, &TScrollBar::SetKind).Default(sbHorizontal);
    p.Property("LargeChange", &TScrollBar::LargeChange, &TScrollBar::SetLargeChange).Default(1);
    // Max and Min are set one at a time, so Max may be below Min for a while; the loading branch
    // of SetParams allows for that.
    p.Property("Max", &TScrollBar::Max, &TScrollBar::SetMax).Default(100);
    p.Property("Min", &TScrollBar::Min, &TScrollBar::SetMin).Default(0);
    p.Property("PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize).Default(0);
    PublishControlProperties(p, {"ParentBiDiMode", "ParentCtl3D", "ParentShowHint", "PopupMenu"});
    p.Property("Position", &TScrollBar::Position, &TScrollBar::SetPosition).Default(0);
    PublishControlProperties(p, {"ShowHint"});
    p.Property("SmallChange", &TScrollBar::SmallChange, &TScrollBar::SetSmallChange).Default(1);
    PublishControlProperties(p, {"TabOrder", "TabStop", "Visible"});
    p.Property("OnChange", &TScrollBar::GetOnChange, &TScrollBar::SetOnChange);
    PublishControlProperties(p, {"OnContextPopup", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                                 "OnKeyDown", "OnKeyPress", "OnKeyUp"});
    p.Property("OnScroll", &TScrollBar::GetOnScroll, &TScrollBar::SetOnScroll);
    PublishControlProperties(p, {"OnStartDrag"});
}

} // namespace vcl
