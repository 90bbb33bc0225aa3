#pragma once
// TCustomLabel and TLabel: text painted on the parent, sized to the text with AutoSize,
// with an "&" accelerator that gives the focus to FocusControl (Alt+letter, or the letter
// alone where the focused control takes no characters). TStaticText: the same as a
// windowed control with a border.

#include "ui/controls/graphiccontrol.h"
#include "rtl/alignment.h"

namespace vcl {

VCL_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
VCL_ENUM(TStaticBorderStyle, sbsNone, sbsSingle, sbsSunken)

class TCustomLabel : public TGraphicControl {
    VCL_CLASS(TCustomLabel, TGraphicControl)
public:
    explicit TCustomLabel(TComponent* owner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // Sizes the label to its text (keeping the width with WordWrap; a right-aligned label
    // keeps its right edge).
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    // Without a background of its own the parent shows through.
    bool Transparent() const { return !FControlStyle.Contains(csOpaque); }
    void SetTransparent(bool value);
    // The control that the accelerator focuses; cleared when it is freed.
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* value);
    // "&x" underlines x and makes it the accelerator ("&&" shows "&"); off, "&" is shown.
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool value);
    TCanvas* Canvas() const { return TGraphicControl::Canvas(); }

    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Draws (or with DT_CALCRECT measures) the caption in `rect` with the label's options.
    virtual void DoDrawText(TRect& rect, Cardinal flags);
    // Applies AutoSize.
    virtual void AdjustBounds();
    // The caption that is drawn (an empty one measures as a space).
    virtual std::string GetLabelText() const { return Caption(); }

private:
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
    TWinControl* FFocusControl = nullptr;
    bool FShowAccelChar = true;
};

class TLabel : public TCustomLabel {
    VCL_CLASS(TLabel, TCustomLabel)
public:
    explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
    static void Publish(TPublisher<TLabel>& p);
};

class TCustomStaticText : public TCustomControl {
    VCL_CLASS(TCustomStaticText, TCustomControl)
public:
    explicit TCustomStaticText(TComponent* owner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // Sizes the control to its caption and border.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    // sbsSingle: a flat black border; sbsSunken: a one-pixel sunken edge.
    TStaticBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TStaticBorderStyle value);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool value);

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void AdjustBounds();

private:
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    TStaticBorderStyle FBorderStyle = sbsNone;
    TWinControl* FFocusControl = nullptr;
    bool FShowAccelChar = true;
};

class TStaticText : public TCustomStaticText {
    VCL_CLASS(TStaticText, TCustomStaticText)
public:
    explicit TStaticText(TComponent* owner) : TCustomStaticText(owner) {}
    static void Publish(TPublisher<TStaticText>& p);
};

} // namespace vcl
