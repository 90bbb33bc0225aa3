#pragma once
// TScrollingWinControl and TScrollBox: a container whose children can reach beyond its
// client area; frame scroll bars (HorzScrollBar, VertScrollBar) move them into view.
// With AutoScroll the ranges follow the children.

#include <memory>

#include "ui/controls/graphiccontrol.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/scrollparts.h"

namespace vcl {

class TScrollingWinControl;

// One scroll bar of a scrolling control: its range, position and steps.
class TControlScrollBar : public TPersistent {
    VCL_CLASS(TControlScrollBar, TPersistent)
public:
    TControlScrollBar(TScrollingWinControl* control, bool vertical);

    bool IsVertical() const { return FVertical; }
    // Pixels the content is scrolled by; setting moves the children.
    Integer Position() const { return FPosition; }
    void SetPosition(Integer value);
    // What the arrows scroll by.
    Integer Increment() const { return FIncrement; }
    void SetIncrement(Integer value) { FIncrement = value < 1 ? 1 : value; }
    // Extra room beyond the furthest child (AutoScroll).
    Integer Margin() const { return FMargin; }
    void SetMargin(Integer value);
    // The size of the content; the bar shows when it is larger than the client area.
    Integer Range() const { return FRange; }
    void SetRange(Integer value);
    // Range is stored only without AutoScroll (which computes it).
    bool IsRangeStored() const;
    // The content follows the thumb while it is dragged (otherwise when it is let go).
    bool Tracking() const { return FTracking; }
    void SetTracking(bool value) { FTracking = value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // Whether the bar shows now.
    bool IsScrollBarVisible() const;
    // What the client area shows of the content, in this bar's direction.
    Integer ClientSize() const;

    void Assign(TPersistent* source) override;
    TPersistent* GetOwner() const override;

    static void Publish(TPublisher<TControlScrollBar>& p);

private:
    friend class TScrollingWinControl;
    void ScrollMessage(TMessage& message);
    Integer MaxPosition() const;

    TScrollingWinControl* FControl;
    bool FVertical;
    Integer FPosition = 0;
    Integer FIncrement = 8;
    Integer FMargin = 0;
    Integer FRange = 0;
    Integer FCalcRange = 0;   // the range AutoScroll found
    bool FTracking = false;
    bool FVisible = true;
};

class TScrollingWinControl : public TCustomControl {
    VCL_CLASS(TScrollingWinControl, TCustomControl)
public:
    explicit TScrollingWinControl(TComponent* owner);
    ~TScrollingWinControl() override;

    TControlScrollBar* HorzScrollBar() const { return FHorz.get(); }
    void SetHorzScrollBar(TControlScrollBar* value) { FHorz->Assign(value); }
    TControlScrollBar* VertScrollBar() const { return FVert.get(); }
    void SetVertScrollBar(TControlScrollBar* value) { FVert->Assign(value); }
    // The ranges follow the children's extent.
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool value);
    // Moves every child by (dx, dy).
    void ScrollBy(Integer dx, Integer dy);
    // Scrolls so that the child shows.
    void ScrollInView(TControl* control);
    void ShowControl(TControl* control) override;
    const TWindowScrollBars& FrameScrollBars() const { return FBars; }

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void AlignControls(TControl* control, TRect& rect) override;
    void Loaded() override;
    // Recomputes the ranges and shows or hides the bars.
    void UpdateScrollBars();

private:
    friend class TControlScrollBar;
    void CalcAutoRange();

    std::unique_ptr<TControlScrollBar> FHorz;
    std::unique_ptr<TControlScrollBar> FVert;
    bool FAutoScroll = true;
    TWindowScrollBars FBars{*this};
    bool FUpdating = false;
};

class TScrollBox : public TScrollingWinControl {
    VCL_CLASS(TScrollBox, TScrollingWinControl)
public:
    explicit TScrollBox(TComponent* owner);

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);

    static void Publish(TPublisher<TScrollBox>& p);

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;

private:
    TBorderStyle FBorderStyle = bsSingle;
};

} // namespace vcl
