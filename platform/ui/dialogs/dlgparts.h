#pragma once
// Pieces the dialog boxes share: the icon picture control and the layout measures.

#include "graphics/icon.h"
#include "ui/controls/graphiccontrol.h"

namespace vcl {

// A picture control that shows one icon at its top left corner.
class TDialogIcon : public TGraphicControl {
    VCL_CLASS(TDialogIcon, TGraphicControl)
public:
    explicit TDialogIcon(TComponent* owner);
    ~TDialogIcon() override;

    // The stock icon IDI_* shown; the control takes the icon's size.
    void SetStockIcon(int id);
    TIcon* Icon() const { return FIcon.get(); }

protected:
    void Paint() override;

private:
    std::unique_ptr<TIcon> FIcon = std::make_unique<TIcon>();
};

namespace dlglayout {
constexpr Integer Margin = 10;        // around a box's contents
constexpr Integer Gap = 6;            // between buttons, and between a label and its box
constexpr Integer ButtonWidth = 75;
constexpr Integer ButtonHeight = 25;
constexpr Integer EditHeight = 21;
} // namespace dlglayout

} // namespace vcl
