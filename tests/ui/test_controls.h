#pragma once
// Small controls the ui tests build forms from: a container, a focusable text box that
// records what reaches it, and a button that closes its modal form.

#include <string>
#include <vector>

#include "graphics/drawtext.h"
#include "ui/controls/graphiccontrol.h"
#include "ui/controls/publish.h"
#include "ui/forms/form.h"
#include "ui/theme.h"

namespace uitest {

using namespace vcl;

// A container with a raised bevel, like a panel.
class TTestPanel : public TCustomControl {
    VCL_CLASS(TTestPanel, TCustomControl)
public:
    explicit TTestPanel(TComponent* owner) : TCustomControl(owner) {
        FControlStyle.Include(csAcceptsControls);
        SetColor(clBtnFace);
        SetBounds(0, 0, 120, 40);
    }
    static void Publish(TPublisher<TTestPanel>& p) {
        PublishControlProperties(p, {"Align", "Anchors", "Caption", "Color", "Enabled", "Font", "ParentColor",
                                     "ParentFont", "ShowHint", "TabOrder", "Visible", "OnClick", "OnResize"});
    }

protected:
    void Paint() override {
        TRect r = ClientRect();
        Canvas()->FillSolidRect(r, Color());
        theme::DrawBevel(*Canvas(), r, bvRaised, 1);
        Canvas()->Font()->Assign(Font());
        Canvas()->Brush()->SetStyle(bsClear);
        DrawText(*Canvas(), Caption(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
};

// A focusable box: takes the focus when clicked and keeps the characters and keys that
// reach its own (native) handling, after the events had their say.
class TTestEdit : public TCustomControl {
    VCL_CLASS(TTestEdit, TCustomControl)
public:
    explicit TTestEdit(TComponent* owner) : TCustomControl(owner) {
        SetTabStop(true);
        SetColor(clWindow);
        SetBounds(0, 0, 100, 21);
    }
    static void Publish(TPublisher<TTestEdit>& p) {
        PublishControlProperties(p, {"Anchors", "Color", "Enabled", "Font", "ParentFont", "TabOrder", "TabStop",
                                     "Text", "Visible", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress"});
    }

    std::string Typed;               // printable characters that reached DefaultHandler
    std::u32string Chars;            // every character that reached it
    std::vector<Word> KeysReached;   // key-downs that reached DefaultHandler

    void DefaultHandler(TMessage& m) override {
        if (m.Msg == WM_CHAR) {
            char32_t ch = static_cast<char32_t>(m.WParam);
            Chars += ch;
            if (ch >= 32) Typed += CharToUtf8(ch);
            return;
        }
        if (m.Msg == WM_KEYDOWN) KeysReached.push_back(static_cast<Word>(m.WParam));
        TCustomControl::DefaultHandler(m);
    }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override {
        if (CanFocus()) SetFocus();
        TCustomControl::MouseDown(button, shift, x, y);
    }
    void Paint() override {
        TRect r = ClientRect();
        theme::DrawClientEdge(*Canvas(), r);
        Canvas()->FillSolidRect(r, Color());
    }
};

// Sets its form's ModalResult when clicked; Enter and Escape reach it through CM_DIALOGKEY
// when it is the default or the cancel button.
class TTestButton : public TCustomControl {
    VCL_CLASS(TTestButton, TCustomControl)
public:
    explicit TTestButton(TComponent* owner) : TCustomControl(owner) {
        SetTabStop(true);
        SetBounds(0, 0, 75, 25);
    }
    TModalResult ModalResult() const { return Result; }
    void SetModalResult(TModalResult value) { Result = value; }
    bool IsDefault() const { return Default; }
    void SetDefault(bool value) { Default = value; }
    static void Publish(TPublisher<TTestButton>& p) {
        PublishControlProperties(p, {"Anchors", "Caption", "Enabled", "TabOrder", "TabStop", "Visible", "OnClick"});
        p.Property("ModalResult", &TTestButton::ModalResult, &TTestButton::SetModalResult).Default(0);
        p.Property("Default", &TTestButton::IsDefault, &TTestButton::SetDefault).Default(false);
    }
    TModalResult Result = mrNone;
    bool Default = false;
    bool Cancel = false;

    void Dispatch(TMessage& m) override {
        if (m.Msg == CM_DIALOGKEY && ((Default && m.WParam == VK_RETURN) || (Cancel && m.WParam == VK_ESCAPE))) {
            Click();
            m.Result = 1;
            return;
        }
        TCustomControl::Dispatch(m);
    }

protected:
    void Click() override {
        TCustomControl::Click();
        if (Result != mrNone)
            if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(Result);
    }
    void Paint() override {
        TRect r = ClientRect();
        theme::DrawButtonFace(*Canvas(), r, {});
    }
};

template <typename T>
T* Make(TComponent* owner, TWinControl* parent, const std::string& name, TRect bounds = {}) {
    auto* c = new T(owner);
    c->SetName(name);
    if (!bounds.IsEmpty()) c->SetBoundsRect(bounds);
    c->SetParent(parent);
    return c;
}

} // namespace uitest
