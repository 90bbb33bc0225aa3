// The box Application.ShowException shows: the message with the stop icon and an OK button,
// built from the core controls (the standard controls come in a later layer).

#include <algorithm>
#include <cairo.h>

#include "graphics/drawtext.h"
#include "graphics/icon.h"
#include "ui/core/application.h"
#include "ui/core/metrics.h"
#include "ui/core/screen.h"
#include "ui/forms/form.h"
#include "ui/theme.h"

namespace vcl::detail {

namespace {

// Used around the edges of the box, between icon and text, and between text and button.
constexpr Integer kMargin = 12;
constexpr Integer kIconSize = 32;
constexpr Integer kButtonWidth = 75;
constexpr Integer kButtonHeight = 23;

// DT_CALCRECT measures without drawing, so a throwaway 1 x 1 surface is enough and no window has
// to exist yet. The text wraps at maxWidth, and the result starts at (0, 0).
TRect MeasureText(const std::string& text, TFont* font, Integer maxWidth) {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    TRect r{0, 0, maxWidth, 0};
    {
        // The inner scope ends the canvas before the surface under it is destroyed.
        TCanvas canvas(scratch);
        canvas.Font()->Assign(font);
        DrawText(canvas, text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    }
    cairo_surface_destroy(scratch);
    return r;
}

class TMessageText : public TGraphicControl {
public:
    explicit TMessageText(TComponent* owner) : TGraphicControl(owner) {}

protected:
    void Paint() override {
        TCanvas* c = Canvas();
        TIcon icon;
        icon.SetHandle(LoadIcon(0, IDI_HAND));
        c->Draw(0, 0, &icon);
        c->Font()->Assign(Font());
        c->Brush()->SetStyle(bsClear);
        // The text column starts at 32 + 12 = 44, right of the icon.
        TRect r{kIconSize + kMargin, 0, Width(), Height()};
        // Short messages sit beside the middle of the icon.
        TRect need = MeasureText(Caption(), Font(), r.Width());
        // A text 20 pixels high starts at (32 - 20) / 2 = 6; one of 32 or more starts at the top.
        if (need.Height() < kIconSize) r.Top = (kIconSize - need.Height()) / 2;
        DrawText(*c, Caption(), r, DT_WORDBREAK | DT_NOPREFIX);
    }
};

// The keyboard handlers here all end in Click, which is the one place that sets the form's modal
// result.
class TMessageButton : public TCustomControl {
public:
    explicit TMessageButton(TComponent* owner) : TCustomControl(owner) {
        SetTabStop(true);
        SetWidth(kButtonWidth);
        SetHeight(kButtonHeight);
    }

    void Dispatch(TMessage& m) override {
        switch (m.Msg) {
        // With Shift, Ctrl or Alt held the key is left to the base class. Result 1 reports the key
        // as handled.
        case CM_DIALOGKEY:
            // Enter and Escape both close the box with its only button.
            if ((m.WParam == VK_RETURN || m.WParam == VK_ESCAPE) && KeyDataToShiftState(static_cast<Integer>(m.LParam)).Empty()) {
                Click();
                m.Result = 1;
                return;
            }
            break;
        case WM_GETDLGCODE: m.Result = DLGC_BUTTON; return;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The base class handles the focus change first; the repaint is needed because Paint
            // draws the face and the focus rectangle according to Focused().
            TCustomControl::Dispatch(m);
            Invalidate();
            return;
        default: break;
        }
        TCustomControl::Dispatch(m);
    }

protected:
    void Click() override {
        // A modal result other than zero is what ends ShowModal. It is set before the inherited
        // Click runs.
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(mrOk);
        TCustomControl::Click();
    }
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override {
        if (button == mbLeft && CanFocus()) SetFocus();
        TCustomControl::MouseDown(button, shift, x, y);
    }
    void KeyUp(Word& key, TShiftState shift) override {
        // Space acts when it is released, unlike Enter and Escape, which act through CM_DIALOGKEY.
        if (key == VK_SPACE) Click();
        TCustomControl::KeyUp(key, shift);
    }
    void Paint() override {
        TCanvas* c = Canvas();
        TRect r = ClientRect();
        TButtonFaceState state;
        state.Default = true;
        state.Focused = Focused();
        theme::DrawButtonFace(*c, r, state);
        c->Font()->Assign(Font());
        c->Brush()->SetStyle(bsClear);
        TRect text = r;
        DrawText(*c, Caption(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (Focused()) {
            TRect focus = ClientRect();
            // Negative amounts shrink the rectangle: 75 x 23 becomes 67 x 15.
            InflateRect(focus, -4, -4);
            theme::DrawFocusRect(*c, focus);
        }
    }
};

} // namespace

// Blocks until the box is closed. The layout runs from the inside out: measure the message, size
// the text control, place the button below it, then fit the client area around both.
void ShowExceptionDialog(const std::string& title, const std::string& message) {
    auto* form = new TForm(nullptr);
    // Frees the form on every way out, exceptions included. The text and the button are owned by
    // the form and go with it.
    struct TFree {
        TForm* Form;
        ~TFree() { Form->Free(); }
    } freeForm{form};
    form->SetName("ExceptionDialog");
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(title);

    auto* text = new TMessageText(form);
    text->SetName("Message");
    text->SetParent(form);
    text->SetCaption(message);
    // Half the screen, kept between 160 and 400: a 640 pixel screen gives 320, a 1920 pixel screen
    // gives 400.
    Integer textWidth = std::min<Integer>(400, std::max<Integer>(160, Screen().Width() / 2));
    TRect need = MeasureText(message, text->Font(), textWidth);
    // Paint takes the same 44 pixels off again, so the text wraps there as it was measured here. A
    // message of 100 x 20 gives a control of 144 x 32 and a client area of 168 x 91.
    Integer width = std::max<Integer>(kIconSize + kMargin + need.Width(), kButtonWidth);
    Integer height = std::max<Integer>(kIconSize, need.Height());
    text->SetBounds(kMargin, kMargin, width, height);

    auto* button = new TMessageButton(form);
    button->SetName("OK");
    button->SetCaption("OK");
    button->SetParent(form);
    Integer clientWidth = width + 2 * kMargin;
    button->SetBounds((clientWidth - kButtonWidth) / 2, kMargin + height + kMargin, kButtonWidth, kButtonHeight);
    form->SetClientWidth(clientWidth);
    form->SetClientHeight(kMargin + height + kMargin + kButtonHeight + kMargin);
    // The button has the focus from the start, so the keys work without a click.
    form->SetActiveControl(button);

    MessageBeep(MB_ICONHAND);
    form->ShowModal();
}

} // namespace vcl::detail
