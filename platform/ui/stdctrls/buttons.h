#pragma once
// TBitBtn: a push button with a picture (Kind gives the standard ones with their captions
// and modal results). TSpeedButton: a flat or raised picture button without the focus,
// which can stay down alone or as one of a group. TButtonGlyph places a picture and a
// caption on a button face and draws the picture for each state.

#include <memory>

#include "graphics/bitmap.h"
#include "ui/stdctrls/button.h"

namespace vcl {

VCL_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll)
VCL_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
VCL_ENUM(TButtonState, bsUp, bsDisabled, bsDown, bsExclusive)

using TNumGlyphs = Integer;

// A bitmap that a form description stores as the property "Data" (a glyph).
class TGlyphBitmap : public TBitmap {
    VCL_CLASS(TGlyphBitmap, TBitmap)
public:
    TGlyphBitmap() = default;
    void DefineProperties(TFiler& filer) override;
};

// The picture and caption of a button: where they go and how each state shows.
class TButtonGlyph {
public:
    TButtonGlyph();

    // The picture: NumGlyphs images side by side for up, disabled, clicked and down; its
    // lower-left pixel's colour is transparent.
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* value);
    TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(TNumGlyphs value) { FNumGlyphs = value < 1 ? 1 : value > 4 ? 4 : value; }
    // The size of one image (0 x 0 without a picture).
    TSize GlyphSize() const;

    // Where the picture and the caption go in `client`: Margin is the distance of the
    // picture from the edge (-1: centred with the caption), Spacing the gap between them
    // (-1: the room shared out evenly).
    void CalcLayout(TCanvas& canvas, const TRect& client, const std::string& caption, TButtonLayout layout,
                    Integer margin, Integer spacing, TPoint& glyphPos, TRect& textRect) const;
    // Draws the picture and the caption for a state; `offset` moves both (pressed faces).
    void Draw(TCanvas& canvas, const TRect& client, TPoint offset, const std::string& caption, TButtonLayout layout,
              Integer margin, Integer spacing, TButtonState state) const;

    // Fired when the picture changes.
    TNotifyEvent OnChange;

private:
    void DrawGlyph(TCanvas& canvas, TPoint pos, TButtonState state) const;
    std::unique_ptr<TGlyphBitmap> FGlyph;
    TNumGlyphs FNumGlyphs = 1;
};

// The standard picture of a kind (two images: up and disabled), drawn in code.
std::unique_ptr<TBitmap> MakeKindGlyph(TBitBtnKind kind);

class TBitBtn : public TButton {
    VCL_CLASS(TBitBtn, TButton)
public:
    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;

    // A standard kind sets the caption, the picture, ModalResult, Default (OK, Yes) and
    // Cancel (Cancel, No). bkClose closes the form; bkHelp asks for the help of the first
    // control with a HelpContext.
    TBitBtnKind Kind() const { return FKind; }
    void SetKind(TBitBtnKind value);
    TBitmap* Glyph() const { return FGlyph.Glyph(); }
    void SetGlyph(TBitmap* value);
    TNumGlyphs NumGlyphs() const { return FGlyph.NumGlyphs(); }
    void SetNumGlyphs(TNumGlyphs value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    Integer Margin() const { return FMargin; }
    void SetMargin(Integer value);
    Integer Spacing() const { return FSpacing; }
    void SetSpacing(Integer value);
    // Whether the picture is one of the program's own (stored in form files).
    bool IsCustomGlyph() const { return FKind == bkCustom || FModifiedGlyph; }
    bool IsCustomCaption() const;

    void Click() override;

    static void Publish(TPublisher<TBitBtn>& p);

protected:
    void Paint() override;

private:
    TButtonGlyph FGlyph;
    TBitBtnKind FKind = bkCustom;
    TButtonLayout FLayout = blGlyphLeft;
    Integer FMargin = -1;
    Integer FSpacing = 4;
    bool FModifiedGlyph = false;
    bool FSettingKind = false;
};

class TSpeedButton : public TGraphicControl {
    VCL_CLASS(TSpeedButton, TGraphicControl)
public:
    explicit TSpeedButton(TComponent* owner);

    // Buttons of one parent with the same GroupIndex (> 0) stay down one at a time;
    // 0: the button comes up again after each click.
    Integer GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(Integer value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    // A down button of a group can be clicked up so that none is down.
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);
    // Flat buttons show their frame only under the mouse (or when down).
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    TBitmap* Glyph() const { return FGlyph.Glyph(); }
    void SetGlyph(TBitmap* value) { FGlyph.SetGlyph(value); }
    TNumGlyphs NumGlyphs() const { return FGlyph.NumGlyphs(); }
    void SetNumGlyphs(TNumGlyphs value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    Integer Margin() const { return FMargin; }
    void SetMargin(Integer value);
    Integer Spacing() const { return FSpacing; }
    void SetSpacing(Integer value);
    // A flat button without its own background lets the parent show through.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    TButtonState State() const { return FState; }
    bool MouseInControl() const { return FMouseInControl; }

    void Click() override;
    void Dispatch(TMessage& message) override;

    static void Publish(TPublisher<TSpeedButton>& p);

protected:
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    void MouseMove(TShiftState shift, Integer x, Integer y) override;
    void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    void Paint() override;

private:
    void UpdateExclusive();

    TButtonGlyph FGlyph;
    Integer FGroupIndex = 0;
    bool FDown = false;
    bool FAllowAllUp = false;
    bool FFlat = false;
    TButtonLayout FLayout = blGlyphLeft;
    Integer FMargin = -1;
    Integer FSpacing = 4;
    bool FTransparent = true;
    TButtonState FState = bsUp;
    bool FDragging = false;
    bool FMouseInControl = false;
};

} // namespace vcl
