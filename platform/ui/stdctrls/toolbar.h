#pragma once
// TToolBar and TToolButton: a row of buttons showing pictures of image lists (hot and
// disabled variants where given), laid out left to right and wrapped into more rows when
// they do not fit. Check buttons stay down; grouped check buttons next to each other
// exclude each other. Flat bars show a button's frame only under the mouse.

#include <vector>

#include "ui/controls/graphiccontrol.h"
#include "ui/stdctrls/imglist.h"

namespace vcl {

class TToolBar;

VCL_ENUM(TToolButtonStyle, tbsButton, tbsCheck, tbsSeparator, tbsDivider)
VCL_ENUM(TEdgeBorder, ebLeft, ebTop, ebRight, ebBottom)
using TEdgeBorders = TSet<TEdgeBorder>;

class TToolButton : public TGraphicControl {
    VCL_CLASS(TToolButton, TGraphicControl)
public:
    explicit TToolButton(TComponent* owner);

    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle value);
    // The picture's index in the tool bar's image lists (-1: none).
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer value);
    // A check button that is down; setting it on a grouped button lets the others of its
    // group up.
    bool Down() const { return FDown; }
    void SetDown(bool value);
    // Check buttons next to each other with Grouped on exclude each other.
    bool Grouped() const { return FGrouped; }
    void SetGrouped(bool value) { FGrouped = value; }
    // A grouped button may be let up so that none of its group is down.
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value) { FAllowAllUp = value; }
    // The next button starts a new row.
    bool Wrap() const { return FWrap; }
    void SetWrap(bool value);
    bool Indeterminate() const { return FIndeterminate; }
    void SetIndeterminate(bool value);
    bool Marked() const { return FMarked; }
    void SetMarked(bool value);
    // Whether the mouse is over the button.
    bool Hot() const { return FHot; }
    TToolBar* ToolBar() const;

    // A check button toggles Down first; then OnClick.
    void Click() override;
    void Dispatch(TMessage& message) override;

    static void Publish(TPublisher<TToolButton>& p);

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    void MouseMove(TShiftState shift, Integer x, Integer y) override;
    void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

private:
    friend class TToolBar;
    TToolButtonStyle FStyle = tbsButton;
    Integer FImageIndex = -1;
    bool FDown = false;
    bool FGrouped = false;
    bool FAllowAllUp = false;
    bool FWrap = false;
    bool FIndeterminate = false;
    bool FMarked = false;
    bool FHot = false;
    bool FPressed = false;
    bool FTracking = false;
};

class TToolBar : public TCustomControl {
    VCL_CLASS(TToolBar, TCustomControl)
public:
    explicit TToolBar(TComponent* owner);
    ~TToolBar() override;

    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    // The buttons in their order on the bar (EListError for a bad index).
    TToolButton* Buttons(int index) const;
    Integer ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(Integer value);
    Integer ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(Integer value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value) { SetImageList(FImages, FImageLink, value); }
    // Shown under the mouse (the normal images where this has none).
    TCustomImageList* HotImages() const { return FHotImages; }
    void SetHotImages(TCustomImageList* value) { SetImageList(FHotImages, FHotImageLink, value); }
    // Shown for disabled buttons (otherwise the normal ones greyed out).
    TCustomImageList* DisabledImages() const { return FDisabledImages; }
    void SetDisabledImages(TCustomImageList* value) { SetImageList(FDisabledImages, FDisabledImageLink, value); }
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    // Captions below the pictures.
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool value);
    // Pixels before the first button.
    Integer Indent() const { return FIndent; }
    void SetIndent(Integer value);
    // Buttons that do not fit go on another row.
    bool Wrapable() const { return FWrapable; }
    void SetWrapable(bool value);
    TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
    void SetEdgeBorders(TEdgeBorders value);

    void Dispatch(TMessage& message) override;

    static void Publish(TPublisher<TToolBar>& p);

protected:
    void AlignControls(TControl* control, TRect& rect) override;
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Places the buttons; the height follows the rows when the bar is aligned at the top
    // or the bottom.
    void ArrangeButtons();

private:
    friend class TToolButton;
    void SetImageList(TCustomImageList*& field, TChangeLink& link, TCustomImageList* value);
    void ButtonDown(TToolButton* button);
    TRect EdgeRect() const;

    std::vector<TToolButton*> FButtons;
    Integer FButtonHeight = 22;
    Integer FButtonWidth = 23;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FHotImages = nullptr;
    TCustomImageList* FDisabledImages = nullptr;
    TChangeLink FImageLink;
    TChangeLink FHotImageLink;
    TChangeLink FDisabledImageLink;
    bool FFlat = false;
    bool FShowCaptions = false;
    Integer FIndent = 0;
    bool FWrapable = true;
    TEdgeBorders FEdgeBorders{ebTop};
    bool FArranging = false;
};

} // namespace vcl
