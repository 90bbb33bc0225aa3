// The ui layer on the X11 backend: forms in real windows, typed by xdotool, closed by a
// window manager's request, and a modal result coming back.
// The ui headers come before X11's, whose macros would rewrite their names.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "graphics/colors.h"
#include "rtl/clock.h"
#include "ui/backend/backend.h"
#include "ui/core/application.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/combobox.h"
#include "ui/stdctrls/edit.h"

#include "x11_fixture.h"

using namespace vcl;

namespace x11test {
namespace {

// Runs real forms on the X11 backend and lets other programs act as the user. The application runs
// in the test's own thread, so a test that waits for such a program does so through Work, which
// keeps messages flowing; a plain wait would leave the form unable to paint, take keys or answer.
// FindWindowNamed turns a caption into the X window that the other programs are given. In the
// modal test ShowModal takes over the message loop, and a second thread guards it.
class UiOnX11 : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        DoneApplication();
        SetBackendFactory(nullptr);  // choose by availability: the display is there
    }
    void TearDown() override {
        // The application ends before the base TearDown; in a skipped test SetUp never reached the
        // part that this undoes.
        if (!IsSkipped()) DoneApplication();
        X11Test::TearDown();
    }
    // Lets the application work until `done` holds.
    // Generous: under a fully loaded machine the X server and xdotool run slowly.
    bool Work(const std::function<bool()>& done, int timeoutMs = 20000) {
        std::uint64_t end = GetTickCount() + static_cast<std::uint64_t>(timeoutMs);
        for (;;) {
            Application().ProcessMessages();
            // The condition is tested before the deadline, so it gets at least one try and a
            // success on the last round still counts.
            if (done()) return true;
            if (GetTickCount() >= end) return false;
            // The wait is cut into steps of 20 ms because some conditions, such as a child process
            // ending, come with no X event to wake it.
            ActiveBackend().WaitEvents(GetTickCount() + 20);
        }
    }
    // The X window of the form with this title, found by another program.
    ::Window FindWindowNamed(const std::string& title) {
        // The anchors demand the whole title. With --sync the search goes on until the window
        // exists, and Work lets the form appear in the meantime.
        TChild search({"xdotool", "search", "--sync", "--name", "^" + title + "$"});
        Work([&] { return search.Finished(); }, 20000);
        TRunResult r = search.Wait(100);
        // stoul stops at the line end, so the first window is taken if several are listed. Zero is
        // never a real window and means not found.
        return r.ExitCode == 0 ? std::stoul(r.Output) : 0;
    }
    TForm* MakeForm(const std::string& caption, std::u32string& typed) {
        auto* form = new TForm(nullptr);
        form->SetCaption(caption);
        form->SetBounds(120, 90, 320, 220);
        // The handler keeps a reference to the caller's string, which must therefore outlive the
        // form. Return is not added to the text; it sets mrOk, which ends a modal loop.
        form->SetOnKeyPress([&typed, form](TObject*, char32_t& key) {
            if (key == U'\r') form->SetModalResult(mrOk);
            else typed += key;
        });
        return form;
    }
};

TEST_F(UiOnX11, TheX11BackendIsChosenWhenADisplayIsThere) {
    std::vector<std::string> names = RegisteredBackends();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "x11");
    EXPECT_STREQ(ActiveBackend().Name(), "x11");
    EXPECT_EQ(ActiveBackend().ScreenSize(), (TSize{1024, 768}));
}

TEST_F(UiOnX11, AFormOpensInARealWindowPaintedByTheUiAndReceivesTypedText) {
    std::u32string typed;
    TForm* form = MakeForm("Zorva X11 Form", typed);
    form->Show();
    ::Window window = FindWindowNamed("Zorva X11 Form");
    ASSERT_NE(window, 0u) << "no window with the form's title";
    EXPECT_NE(Xprop(window, "_NET_WM_NAME").find("\"Zorva X11 Form\""), std::string::npos);

    // The client area shows the form's colour: the ui's pixels reached the window.
    TColor face = ColorToRGB(clBtnFace);
    // TColor holds red in the lowest byte, while the pixel has it in the highest of three, so red
    // and blue change places: 0xF0E0D0 becomes 0xD0E0F0.
    unsigned long expected = (static_cast<unsigned long>(face & 0xff) << 16) | (face & 0xff00) | ((face >> 16) & 0xff);
    ASSERT_TRUE(Work([&] {
        XImage* image = XGetImage(Display().Handle(), window, 160, 150, 1, 1, AllPlanes, ZPixmap);
        // A failed read counts as pixel 0, so Work simply tries again. The mask drops the byte
        // above the three colour bytes.
        unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xffffff : 0;
        if (image) XDestroyImage(image);
        return pixel == expected;
    })) << "the form's face colour never appeared";

    TChild typing({"xdotool", "windowfocus", "--sync", Hex(window), "type", "--delay", "20", "Grüße 7"});
    ASSERT_TRUE(Work([&] { return typed == U"Grüße 7"; }, 30000)) << "typed " << typed.size() << " characters";
    EXPECT_EQ(typing.Wait().ExitCode, 0);
    form->Free();
}

TEST_F(UiOnX11, ACloseRequestFromTheWindowManagerClosesTheForm) {
    std::u32string typed;
    TForm* form = MakeForm("Zorva X11 Close", typed);
    form->Show();
    ::Window window = FindWindowNamed("Zorva X11 Close");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(form->Visible());
    ASSERT_EQ(RunProgram({ZORVA_X11_WM_DELETE, Hex(window)}).ExitCode, 0);
    // The form is only hidden and still exists, so it is asked for its state here and freed
    // afterwards.
    EXPECT_TRUE(Work([&] { return !form->Visible(); })) << "the default close hides the form";
    form->Free();
}

TEST_F(UiOnX11, AModalDialogTypedIntoByXdotoolReturnsItsResult) {
    std::u32string typed;
    TForm* dialog = MakeForm("Zorva X11 Dialog", typed);
    // This has to start before ShowModal, which does not return until the dialog ends. The search
    // waits for the window to appear, and %1 stands for the first window it found.
    TChild user({"xdotool", "search", "--sync", "--name", "^Zorva X11 Dialog$", "windowfocus", "--sync", "%1", "key",
                 "--delay", "20", "o", "k", "space", "4", "2", "Return"});
    // Should the keys never arrive, a close request ends the modal loop (with mrCancel)
    // instead of letting the test hang.
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        // The guard sleeps in steps of 50 ms for up to 20 seconds, so it ends soon after the
        // dialog returns. It works only through other programs and the atomic flag and touches no
        // ui object from its thread.
        for (int waited = 0; waited < 20000 && !returned; waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (returned) return;
        TRunResult found = RunProgram({"xdotool", "search", "--name", "^Zorva X11 Dialog$"});
        if (found.ExitCode == 0) RunProgram({ZORVA_X11_WM_DELETE, found.Output.substr(0, found.Output.find('\n'))});
    });
    int result = dialog->ShowModal();
    // The flag must be set before the join, which would otherwise last the full 20 seconds.
    returned = true;
    watchdog.join();
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(typed, U"ok 42");
    EXPECT_EQ(user.Wait().ExitCode, 0);
    EXPECT_FALSE(dialog->Visible());
    dialog->Free();
}

TEST_F(UiOnX11, TextCopiedInOneEditIsPastedIntoAnotherThroughTheXClipboard) {
    auto* form = new TForm(nullptr);
    form->SetCaption("Zorva X11 Edits");
    form->SetPosition(poDesigned);
    form->SetBounds(120, 90, 320, 160);
    auto* source = new TEdit(form);
    source->SetParent(form);
    source->SetBounds(10, 10, 200, 21);
    source->SetText("copied text");
    auto* target = new TEdit(form);
    target->SetParent(form);
    target->SetBounds(10, 50, 200, 21);
    form->Show();
    ::Window window = FindWindowNamed("Zorva X11 Edits");
    ASSERT_NE(window, 0u);
    // Two kinds of focus are needed: this one picks the edit within the form, and xdotool's
    // windowfocus gives the X window the keyboard.
    source->SetFocus();
    source->SelectAll();
    TChild copy({"xdotool", "windowfocus", "--sync", Hex(window), "key", "ctrl+c"});
    ASSERT_TRUE(Work([&] { return copy.Finished(); }));
    // Another program reads what our edit put on the X clipboard while we serve it.
    TChild reader({"xclip", "-o", "-selection", "clipboard"});
    // The X server does not store clipboard contents; the owner hands them over on request.
    // Waiting for xclip without running our messages would leave both sides stuck.
    ASSERT_TRUE(Work([&] { return reader.Finished(); }));
    EXPECT_EQ(reader.Wait().Output, "copied text");
    target->SetFocus();
    TChild paste({"xdotool", "windowfocus", "--sync", Hex(window), "key", "ctrl+v"});
    // The end of xdotool only means that the keys were sent, so the wait is for the edit's text.
    EXPECT_TRUE(Work([&] { return target->Text() == "copied text"; })) << "pasted: '" << target->Text() << "'";
    paste.Wait();
    form->Free();
}

TEST_F(UiOnX11, ADropDownListOpensAsAPopupAndIsChosenWithTheMouse) {
    auto* form = new TForm(nullptr);
    form->SetCaption("Zorva X11 Combo");
    form->SetPosition(poDesigned);
    form->SetBounds(120, 90, 320, 220);
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    combo->SetStyle(csDropDownList);
    combo->SetBounds(10, 10, 150, 21);
    combo->Items()->Add("Red");
    combo->Items()->Add("Green");
    combo->Items()->Add("Blue");
    int changes = 0;
    combo->SetOnChange([&](TObject*) { ++changes; });
    form->Show();
    ASSERT_NE(FindWindowNamed("Zorva X11 Combo"), 0u);
    // Eight pixels from the right edge at half height is on the drop-down button. xdotool works in
    // screen coordinates, hence the conversion.
    TPoint arrow = combo->ClientToScreen(TPoint{combo->Width() - 8, combo->Height() / 2});
    TChild open({"xdotool", "mousemove", "--sync", std::to_string(arrow.X), std::to_string(arrow.Y), "click", "1"});
    ASSERT_TRUE(Work([&] { return combo->DroppedDown(); })) << "the list never dropped down";
    open.Wait();
    // The third item of the list, which hangs below the combo box in its own window.
    TPoint blue = combo->ClientToScreen(TPoint{40, combo->Height() + combo->ItemHeight() * 2 + combo->ItemHeight() / 2 + 1});
    // The point is the middle of the third row: past the combo box, two whole items and half of
    // one, plus a pixel. With a height of 21 and items of 16, for example, that is 21 + 32 + 8 + 1
    // = 62 below the top of the combo box.
    TChild choose({"xdotool", "mousemove", "--sync", std::to_string(blue.X), std::to_string(blue.Y), "click", "1"});
    EXPECT_TRUE(Work([&] { return !combo->DroppedDown() && combo->ItemIndex() == 2; }))
        << "item " << combo->ItemIndex() << ", dropped " << combo->DroppedDown();
    choose.Wait();
    EXPECT_EQ(combo->Text(), "Blue");
    // Opening the list must not count as a change, and the choice must be reported once only.
    EXPECT_EQ(changes, 1);
    form->Free();
}

} // namespace
} // namespace x11test
