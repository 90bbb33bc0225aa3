#pragma once
// THintWindow: the tooltip window. The application builds one from its HintWindowClass
// and calls ActivateHint with the rectangle CalcHintRect gave and the text to show.

#include "ui/controls/graphiccontrol.h"

namespace vcl {

struct TMsg;

class THintWindow : public TCustomControl {
    VCL_CLASS(THintWindow, TCustomControl)
public:
    explicit THintWindow(TComponent* owner);

    // Shows `hint` in `rect` (screen coordinates; kept on the screen) without taking the
    // focus.
    virtual void ActivateHint(const TRect& rect, const std::string& hint);
    virtual void ActivateHintData(const TRect& rect, const std::string& hint, void* data);
    // The rectangle the hint needs, at (0, 0), at most `maxWidth` wide.
    virtual TRect CalcHintRect(Integer maxWidth, const std::string& hint, void* data);
    // Whether the message ends the hint (a key, a click, activation).
    virtual bool IsHintMsg(const TMsg& msg);

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    // The frame around the text (WM_NCPAINT).
    virtual void NCPaint(HDC dc);

private:
    bool FActivating = false;
};

} // namespace vcl
