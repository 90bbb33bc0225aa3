#pragma once
// TScrollBar: a scroll bar control. Its arrows, track and thumb follow the mouse with
// auto-repeat on the clock; the arrow keys, PgUp, PgDn, Home and End scroll it while it
// has the focus. Every scroll arrives as CN_HSCROLL or CN_VSCROLL, which calls Scroll
// (OnScroll may change the position) and then sets Position (OnChange when it changed).

#include "ui/controls/graphiccontrol.h"
#include "ui/stdctrls/scrollparts.h"

namespace vcl {

VCL_ENUM(TScrollBarKind, sbHorizontal, sbVertical)
VCL_ENUM(TScrollCode, scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll)

using TScrollEvent = TEvent<void(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos)>;

class TScrollBar : public TCustomControl {
    VCL_CLASS(TScrollBar, TCustomControl)
public:
    explicit TScrollBar(TComponent* owner);

    // Changing the kind turns the bar (width and height swap).
    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind value);
    Integer Min() const { return FMin; }
    void SetMin(Integer value) { SetParams(FPosition, value, FMax); }
    Integer Max() const { return FMax; }
    void SetMax(Integer value) { SetParams(FPosition, FMin, value); }
    // Kept within Min .. Max (Max - PageSize + 1 with a page); a change fires OnChange.
    Integer Position() const { return FPosition; }
    void SetPosition(Integer value) { SetParams(value, FMin, FMax); }
    // Raises EInvalidOperation "Scrollbar property out of range" when max < min.
    void SetParams(Integer position, Integer min, Integer max);
    // What the arrows (SmallChange) and the track (LargeChange) move by.
    Integer SmallChange() const { return FSmallChange; }
    void SetSmallChange(Integer value) { FSmallChange = value; }
    Integer LargeChange() const { return FLargeChange; }
    void SetLargeChange(Integer value) { FLargeChange = value; }
    // The visible part: the thumb's size in proportion (0: a square thumb).
    Integer PageSize() const { return FPageSize; }
    void SetPageSize(Integer value);

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;
    const TNotifyEvent& GetOnChange() const { return OnChange; }
    void SetOnChange(const TNotifyEvent& e) { OnChange = e; }
    const TScrollEvent& GetOnScroll() const { return OnScroll; }
    void SetOnScroll(const TScrollEvent& e) { OnScroll = e; }

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    static void Publish(TPublisher<TScrollBar>& p);

protected:
    // After Position changed: fires OnChange.
    virtual void Change();
    // Fires OnScroll, which may change the position the scroll goes to.
    virtual void Scroll(TScrollCode scrollCode, Integer& scrollPos);
    void Paint() override;
    void Loaded() override;

private:
    static constexpr UINT kTimerId = 1;
    TScrollValues Values() const;
    void DoScroll(TMessage& message);
    void SendScroll(Word code, Integer pos);

    TScrollBarKind FKind = sbHorizontal;
    Integer FMin = 0;
    Integer FMax = 100;
    Integer FPosition = 0;
    Integer FSmallChange = 1;
    Integer FLargeChange = 1;
    Integer FPageSize = 0;
    TScrollTracker FTracker;
    bool FKeyScrolling = false;
};

} // namespace vcl
