#pragma once
// TSpinButton: a pair of arrow buttons that repeat while held; TSpinEdit: an edit box for
// whole numbers with such a pair at its right, and the Up and Down keys.

#include "ui/controls/graphiccontrol.h"
#include "ui/stdctrls/edit.h"

namespace vcl {

// The two halves of a spin button and the mouse on them: a press fires at once, again
// after InitialDelay ms and then every RepeatInterval ms while it stays on its half.
class TSpinTracker {
public:
    static constexpr UINT InitialDelay = 400;
    static constexpr UINT RepeatInterval = 100;
    enum TPart { None, Up, Down };

    // Vertical: up is the upper half; horizontal: up is the right half.
    static TPart HitTest(const TRect& client, bool vertical, TPoint p);
    static TRect PartRect(const TRect& client, bool vertical, TPart part);
    // Starts a press; the repeats arrive as WM_TIMER `timerId` at `timerWindow`.
    void Press(TPart part, HWND timerWindow, UINT timerId);
    // Whether the pointer is on the pressed half.
    void SetInside(bool inside) { FInside = inside; }
    // A repeat is due: true when the pressed half should fire again.
    bool Timer();
    void Release();
    TPart Part() const { return FPart; }
    // The half that shows pressed.
    TPart Pressed() const { return FInside ? FPart : None; }

private:
    TPart FPart = None;
    bool FInside = false;
    bool FRepeating = false;
    HWND FTimerWindow = nullptr;
    UINT FTimerId = 0;
};

// Paints the two arrow buttons of a spin button.
void PaintSpinButtons(TCanvas& canvas, const TRect& client, bool vertical, TSpinTracker::TPart pressed, bool enabled);

class TSpinButton : public TCustomControl {
    VCL_CLASS(TSpinButton, TCustomControl)
public:
    explicit TSpinButton(TComponent* owner);

    // The control that gets the focus when the buttons are pressed (instead of them).
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* value);

    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;
    const TNotifyEvent& GetOnUpClick() const { return OnUpClick; }
    void SetOnUpClick(const TNotifyEvent& e) { OnUpClick = e; }
    const TNotifyEvent& GetOnDownClick() const { return OnDownClick; }
    void SetOnDownClick(const TNotifyEvent& e) { OnDownClick = e; }

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    static void Publish(TPublisher<TSpinButton>& p);

protected:
    // A press (and each repeat) of a half: fires OnUpClick or OnDownClick.
    virtual void UpClick();
    virtual void DownClick();
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    static constexpr UINT kTimerId = 1;
    void Fire(TSpinTracker::TPart part);

    TWinControl* FFocusControl = nullptr;
    TSpinTracker FTracker;
};

class TSpinEdit : public TCustomEdit {
    VCL_CLASS(TSpinEdit, TCustomEdit)
public:
    explicit TSpinEdit(TComponent* owner);

    // The number shown: the text as an integer (MinValue when it is none); setting keeps
    // it within MinValue .. MaxValue unless both are equal.
    Integer Value() const;
    void SetValue(Integer value);
    Integer MinValue() const { return FMinValue; }
    void SetMinValue(Integer value);
    Integer MaxValue() const { return FMaxValue; }
    void SetMaxValue(Integer value);
    // What the buttons and the Up and Down keys add and take.
    Integer Increment() const { return FIncrement; }
    void SetIncrement(Integer value) { FIncrement = value; }
    // Off, only the buttons and keys change the value.
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool value) { FEditorEnabled = value; }
    TSpinButton* Button() const { return FButton; }

    void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
    void Dispatch(TMessage& message) override;

    static void Publish(TPublisher<TSpinEdit>& p);

protected:
    virtual void UpClick(TObject* sender);
    virtual void DownClick(TObject* sender);
    // Digits, signs and control characters (no typing at all without EditorEnabled).
    virtual bool IsValidChar(char32_t key) const;
    Integer CheckValue(Integer value) const;
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char32_t& key) override;
    void DoExit() override;
    TRect TextRect() override;

private:
    void PlaceButton();

    TSpinButton* FButton = nullptr;
    Integer FMinValue = 0;
    Integer FMaxValue = 0;
    Integer FIncrement = 1;
    bool FEditorEnabled = true;
};

} // namespace vcl
