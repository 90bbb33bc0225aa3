#pragma once
// What the standard control tests share: a test session with a shown form to put
// controls on, and small helpers to make a named control.

#include <gtest/gtest.h>

#include <string>

#include <cairo.h>

#include "backend/headless/testkit.h"
#include "ui/forms/form.h"

namespace stdtest {

using namespace vcl;
namespace tk = vcl::testkit;

// Alt+key as a user types it: Alt goes down, then the key, then Alt comes up. The Alt key
// is handled before the letter goes in, because the queue tells a system key by the Alt
// state of the latest input rather than of the key's own moment.
inline void PressAlt(Word key) {
    tk::KeyDown(VK_MENU);
    tk::PressKey(key);
    tk::KeyUp(VK_MENU);
}

// A session and a designed form at (100, 100), 400 x 300 client pixels, shown.
class TFormFixture : public ::testing::Test {
protected:
    tk::TTestSession Session;
    TForm* Form = nullptr;

    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetName("Form1");
        Form->SetPosition(poDesigned);
        Form->SetBounds(100, 100, 408, 327);
        Form->SetCaption("Test");
        Form->SetClientWidth(400);
        Form->SetClientHeight(300);
        Form->Show();
        tk::ProcessMessages();
    }
    void TearDown() override {
        if (Form) Form->Free();
    }

    // The colour the screen shows at a client point of a control (painting done first).
    TColor PixelAt(TControl* control, TPoint clientPos) {
        cairo_surface_t* s = tk::CaptureFormSurface(ValidParentForm(control));
        TPoint screen = control->ClientToScreen(clientPos);
        TRect bounds = tk::WindowOf(ValidParentForm(control))->Bounds();
        int x = screen.X - bounds.Left, y = screen.Y - bounds.Top;
        cairo_surface_flush(s);
        auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        std::uint32_t v = reinterpret_cast<std::uint32_t*>(row)[x];
        cairo_surface_destroy(s);
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // Whether any pixel of the control's client area shows `color`.
    bool Shows(TControl* control, TColor color) {
        cairo_surface_t* s = tk::CaptureFormSurface(ValidParentForm(control));
        TPoint origin = control->ClientToScreen({0, 0});
        TRect bounds = tk::WindowOf(ValidParentForm(control))->Bounds();
        TColor rgb = ColorToRGB(color);
        bool found = false;
        cairo_surface_flush(s);
        for (int y = 0; y < control->ClientHeight() && !found; ++y)
            for (int x = 0; x < control->ClientWidth() && !found; ++x) {
                int sx = origin.X - bounds.Left + x, sy = origin.Y - bounds.Top + y;
                auto* row = cairo_image_surface_get_data(s) + sy * cairo_image_surface_get_stride(s);
                std::uint32_t v = reinterpret_cast<std::uint32_t*>(row)[sx];
                found = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF) == rgb;
            }
        cairo_surface_destroy(s);
        return found;
    }

    template <typename T>
    T* Make(const std::string& name, TRect bounds, TWinControl* parent = nullptr) {
        auto* c = new T(Form);
        c->SetName(name);
        c->SetParent(parent ? parent : Form);
        if (!bounds.IsEmpty()) c->SetBoundsRect(bounds);
        tk::ProcessMessages();
        return c;
    }
};

} // namespace stdtest
