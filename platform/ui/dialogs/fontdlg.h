#pragma once
// TFontDialog: choosing a font family, style, size and (with fdEffects) underline,
// strikeout and colour from the installed fonts, with a sample of the choice.
//
// The box's controls are named "FontName" and "Fonts" (the family), "FontStyle" and
// "Styles" ("Regular", "Italic", "Bold", "Bold Italic"), "FontSize" and "Sizes",
// "Underline", "Strikeout", "Color", "Sample", "OK", "Cancel", "Apply" and "Help". Typing in
// an edit finds the matching line of its list; choosing a line fills the edit.

#include <memory>

#include "graphics/graphobjs.h"
#include "ui/dialogs/commdlg.h"

namespace vcl {

VCL_ENUM(TFontDialogDevice, fdScreen, fdPrinter, fdBoth)
// fdEffects: underline, strikeout and colour. fdForceFontExist: OK refuses a family that
// is not in the list. fdLimitSize: sizes only from MinFontSize to MaxFontSize. fdNoFaceSel,
// fdNoStyleSel, fdNoSizeSel: the edits start empty. fdShowHelp: a Help button.
// fdApplyButton: an Apply button that fires OnApply with the box's choice in Font.
VCL_ENUM(TFontDialogOption, fdEffects, fdForceFontExist, fdLimitSize, fdNoFaceSel, fdNoStyleSel, fdNoSizeSel,
         fdShowHelp, fdApplyButton)
using TFontDialogOptions = TSet<TFontDialogOption>;

using TFDApplyEvent = TEvent<void(TObject* Sender, HWND Wnd)>;

class TFontDialog : public TCommonDialog {
    VCL_CLASS(TFontDialog, TCommonDialog)
public:
    explicit TFontDialog(TComponent* owner);
    ~TFontDialog() override;

    // Shows the box starting at Font; OK stores the choice in Font.
    bool Execute() override;

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* value) { FFont->Assign(value); }
    // Whose fonts are listed: the screen's (Screen().Fonts()), the printer's
    // (Printer().Fonts()), or those both have.
    TFontDialogDevice Device() const { return FDevice; }
    void SetDevice(TFontDialogDevice value) { FDevice = value; }
    // The sizes allowed with fdLimitSize (MaxFontSize 0: no upper limit).
    Integer MinFontSize() const { return FMinFontSize; }
    void SetMinFontSize(Integer value) { FMinFontSize = value; }
    Integer MaxFontSize() const { return FMaxFontSize; }
    void SetMaxFontSize(Integer value) { FMaxFontSize = value; }
    TFontDialogOptions Options() const { return FOptions; }
    void SetOptions(TFontDialogOptions value) { FOptions = value; }

    TFDApplyEvent OnApply;
    const TFDApplyEvent& GetOnApply() const { return OnApply; }
    void SetOnApply(const TFDApplyEvent& e) { OnApply = e; }

    static void Publish(TPublisher<TFontDialog>& p);

private:
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
    TFontDialogDevice FDevice = fdScreen;
    Integer FMinFontSize = 0;
    Integer FMaxFontSize = 0;
    TFontDialogOptions FOptions{fdEffects};
};

} // namespace vcl
