#pragma once
// The pop-up window that shows one level of an open menu. Internal to the menus unit.

#include <vector>

#include "ui/controls/graphiccontrol.h"
#include "ui/menus/menus.h"

namespace vcl::detail {

class TMenuWindow : public TCustomControl {
    VCL_CLASS(TMenuWindow, TCustomControl)
public:
    TMenuWindow(TMenuItem* parentItem, HWND owner);

    TMenuItem* ParentItem() const { return FParentItem; }
    // The visible entries, in order.
    const std::vector<TMenuItem*>& Entries() const { return FEntries; }
    int Selected() const { return FSelected; }
    void SetSelected(int index);
    // The entry at a client point (-1: none; separators count as none).
    int EntryAt(TPoint clientPos) const;
    TRect EntryRect(int index) const;
    // Sizes the window for its entries and shows it with its corner at `pos` (screen),
    // kept on the screen; `alignment` tells which corner; `flipX` the left edge used when
    // it does not fit at the right.
    void ShowAt(TPoint pos, TPopupAlignment alignment, Integer flipX);
    // Reads the entries again (the menu changed).
    void Rebuild();
    // The next selectable entry from `from` in direction `step` (wrapping), or -1.
    int NextSelectable(int from, int step) const;

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    void MouseMove(TShiftState shift, Integer x, Integer y) override;
    void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

private:
    TSize Measure();

    TMenuItem* FParentItem = nullptr;
    std::vector<TMenuItem*> FEntries;
    std::vector<Integer> FTops;          // each entry's top, plus the bottom of the last
    Integer FTextWidth = 0;
    Integer FShortCutWidth = 0;
    int FSelected = -1;
};

// What the menu windows report to the tracker.
void MenuWindowMouse(TMenuWindow* window, UINT msg, TPoint screenPos);

} // namespace vcl::detail
