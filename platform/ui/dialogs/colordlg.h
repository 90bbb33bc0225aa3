#pragma once
// TColorDialog: choosing a colour from the basic colours, the custom colours, or by its
// red, green and blue values.
//
// The box's controls are named "BasicColors" (6 rows of 8), "CustomColors" (2 rows of 8),
// "Red", "Green", "Blue" (edits, 0..255; hidden unless full open), "Sample", "Define"
// (opens the full box), "AddCustom" (puts the colour in the custom cell chosen last, then the next), "OK",
// "Cancel" and "Help". Clicking a cell or moving over the cells with the arrows chooses.

#include <memory>

#include "graphics/colors.h"
#include "rtl/strings.h"
#include "ui/dialogs/commdlg.h"

namespace vcl {

// cdFullOpen: the value edits show from the start; cdPreventFullOpen: they never do.
// cdShowHelp: a Help button.
VCL_ENUM(TColorDialogOption, cdFullOpen, cdPreventFullOpen, cdShowHelp)
using TColorDialogOptions = TSet<TColorDialogOption>;

class TColorDialog : public TCommonDialog {
    VCL_CLASS(TColorDialog, TCommonDialog)
public:
    explicit TColorDialog(TComponent* owner);
    ~TColorDialog() override;

    // Shows the box starting at Color; OK stores the choice in Color and the custom
    // colours in CustomColors.
    bool Execute() override;

    // An RGB colour; a system colour is shown (and kept, unless changed) as its value.
    TColor Color() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }
    // Lines "ColorA=RRGGBB" .. "ColorP=RRGGBB" (hex, red first) for the 16 custom cells;
    // missing or unreadable lines leave a cell white.
    TStrings* CustomColors() const { return FCustomColors.get(); }
    TColorDialogOptions Options() const { return FOptions; }
    void SetOptions(TColorDialogOptions value) { FOptions = value; }

    static void Publish(TPublisher<TColorDialog>& p);

private:
    TColor FColor = clBlack;
    std::unique_ptr<TStringList> FCustomColors = std::make_unique<TStringList>();
    TColorDialogOptions FOptions;
};

} // namespace vcl
