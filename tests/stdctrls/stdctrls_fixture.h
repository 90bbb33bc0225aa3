#pragma once
// What the standard control tests share: a test session with a shown form to put
// controls on, and small helpers to make a named control.

#include <gtest/gtest.h>

#include <string>

#include "backend/headless/testkit.h"
#include "ui/forms/form.h"

namespace stdtest {

using namespace vcl;
namespace tk = vcl::testkit;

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
