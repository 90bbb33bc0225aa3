#pragma once
// TButtonControl: what push buttons, check boxes and radio buttons share: pressing with
// the mouse (the press follows the pointer while the button is held) and with Space, and
// the click that arrives as CN_COMMAND with BN_CLICKED. TButton: the push button with
// Default (Enter), Cancel (Escape) and ModalResult (clicking sets the form's).

#include "ui/controls/graphiccontrol.h"
#include "ui/forms/form.h"

namespace vcl {

// Button notifications (the high word of CN_COMMAND's WParam).
constexpr Word BN_CLICKED = 0;
constexpr Word BN_DOUBLECLICKED = 5;

class TButtonControl : public TCustomControl {
    VCL_CLASS(TButtonControl, TCustomControl)
public:
    explicit TButtonControl(TComponent* owner);

    // Whether the button shows pressed (held with the mouse over it, or with Space).
    bool Pressed() const { return FPressed; }

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    // Check boxes and radio buttons hold a checked state.
    virtual bool GetChecked() const { return false; }
    virtual void SetChecked(bool value) { (void)value; }
    // While set, changing the checked state fires no OnClick.
    bool ClicksDisabled() const { return FClicksDisabled; }
    void SetClicksDisabled(bool value) { FClicksDisabled = value; }
    // What the button answers to WM_GETDLGCODE.
    virtual LRESULT DialogCode() { return DLGC_BUTTON; }
    // Sends BN_CLICKED to the button itself, as a released press does.
    void NotifyClicked();

private:
    void SetPressed(bool value);
    bool FPressed = false;
    bool FMouseTracking = false;
    bool FSpaceDown = false;
    bool FClicksDisabled = false;
};

class TButton : public TButtonControl {
    VCL_CLASS(TButton, TButtonControl)
public:
    explicit TButton(TComponent* owner);

    // The default button takes Enter when the focus is on a control that is no button,
    // and shows the extra black frame then.
    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    // The cancel button takes Escape.
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    // Clicking sets the form's ModalResult to this (mrNone included).
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }
    // Whether Enter goes to this button now: it has the focus, or it is the default one
    // and the focus is on a control that is no button.
    bool Active() const;

    // Sets the parent form's ModalResult, then fires OnClick.
    void Click() override;

    void Dispatch(TMessage& message) override;

    static void Publish(TPublisher<TButton>& p);

protected:
    void Paint() override;
    LRESULT DialogCode() override;
    // Repaints the default buttons of the form (the focus moved to or from a button).
    void UpdateDefaultButtons();

private:
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
};

} // namespace vcl
