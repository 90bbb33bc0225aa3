#pragma once
// TCustomCheckBox, TCheckBox and TRadioButton. A click, Space or the caption's accelerator
// toggles a check box (with AllowGrayed: unchecked, checked, grayed, unchecked ...) and
// checks a radio button, which unchecks the other radio buttons of its parent. Changing
// the state, by the user or from code, fires OnClick.

#include "rtl/alignment.h"
#include "ui/stdctrls/button.h"

namespace vcl {

VCL_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)

class TCustomCheckBox : public TButtonControl {
    VCL_CLASS(TCustomCheckBox, TButtonControl)
public:
    explicit TCustomCheckBox(TComponent* owner);

    // taRightJustify puts the caption right of the box (the usual), taLeftJustify left.
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value) { FAllowGrayed = value; }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState value);
    // Checked is State == cbChecked; setting it sets cbChecked or cbUnchecked.
    bool Checked() const { return GetChecked(); }
    void SetChecked(bool value) override { SetState(value ? cbChecked : cbUnchecked); }

    void Dispatch(TMessage& message) override;

protected:
    // The next state of a click: unchecked -> checked -> (grayed ->) unchecked.
    virtual void Toggle();
    bool GetChecked() const override { return FState == cbChecked; }
    void Paint() override;

private:
    TAlignment FAlignment = taRightJustify;
    bool FAllowGrayed = false;
    TCheckBoxState FState = cbUnchecked;
};

class TCheckBox : public TCustomCheckBox {
    VCL_CLASS(TCheckBox, TCustomCheckBox)
public:
    explicit TCheckBox(TComponent* owner) : TCustomCheckBox(owner) {}
    static void Publish(TPublisher<TCheckBox>& p);
};

class TRadioButton : public TButtonControl {
    VCL_CLASS(TRadioButton, TButtonControl)
public:
    explicit TRadioButton(TComponent* owner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // Checking unchecks the other radio buttons of the parent. Only the checked button of
    // a group is a tab stop; the arrow keys move between the buttons and check them.
    bool Checked() const { return FChecked; }
    void SetChecked(bool value) override;

    void Dispatch(TMessage& message) override;

    static void Publish(TPublisher<TRadioButton>& p);

protected:
    bool GetChecked() const override { return FChecked; }
    LRESULT DialogCode() override { return DLGC_BUTTON | DLGC_RADIOBUTTON; }
    void Paint() override;

private:
    TAlignment FAlignment = taRightJustify;
    bool FChecked = false;
};

namespace detail {
// The box-and-caption layout shared by check boxes and radio buttons: where the box goes
// and where the caption goes inside `client`.
void CheckLayout(const TRect& client, Integer boxSize, TAlignment alignment, TRect& box, TRect& caption);
// Paints the caption of a check box or radio button and its focus rectangle.
void PaintCheckCaption(TCanvas& canvas, TControl& control, const TRect& caption, bool focused);
} // namespace detail

} // namespace vcl
