// Modal forms, closing, releasing, and the default exception box.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "test_controls.h"
#include "ui/core/application.h"
#include "ui/core/metrics.h"
#include "ui/core/queue.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"

using namespace vcl;
using namespace uitest;
namespace tk = vcl::testkit;

namespace {

// A dialog with an OK button (mrOk, default) and a Cancel button (mrCancel, cancel).
TForm* MakeDialog(const std::string& name, const std::string& caption) {
    // The form has no owner, so each test that gets a dialog frees it itself.
    auto* dialog = new TForm(nullptr);
    dialog->SetName(name);
    dialog->SetCaption(caption);
    dialog->SetBorderStyle(bsDialog);
    dialog->SetPosition(poScreenCenter);
    dialog->SetClientWidth(240);
    dialog->SetClientHeight(100);
    auto* ok = Make<TTestButton>(dialog, dialog, "OK", Bounds(70, 60, 75, 25));
    // Clicking a button with a Result closes the modal form, and ShowModal returns that value.
    ok->Result = mrOk;
    ok->Default = true;
    auto* cancel = Make<TTestButton>(dialog, dialog, "Cancel", Bounds(155, 60, 75, 25));
    cancel->Result = mrCancel;
    cancel->Cancel = true;
    Make<TTestEdit>(dialog, dialog, "Name", Bounds(10, 10, 150, 21));
    return dialog;
}

} // namespace

TEST(Modal, ShowModalReturnsTheResultOfTheButtonClicked) {
    tk::TTestSession session;
    struct TCase {
        const char* Button;
        int Result;
    } cases[] = {{"OK", mrOk}, {"Cancel", mrCancel}};
    for (const TCase& c : cases) {
        TForm* dialog = MakeDialog("Dialog", "Confirm");
        std::string typed;
        // ShowModal does not return until the form closes, so whatever the user would do is queued
        // beforehand as a hook; it runs once from inside the modal loop and gets the form shown.
        tk::WhenModal([&](TForm& f) {
            EXPECT_EQ(&f, dialog);
            EXPECT_TRUE(IsWindowVisible(f.Handle()));
            tk::Click(tk::FindControl(f, "Name"));
            tk::TypeText("Sm");
            typed = static_cast<TTestEdit*>(tk::FindControl(f, "Name"))->Typed;
            tk::Click(tk::FindControl(f, c.Button));
        });
        EXPECT_EQ(dialog->ShowModal(), c.Result) << c.Button;
        EXPECT_EQ(typed, "Sm");
        EXPECT_FALSE(dialog->Visible());
        EXPECT_FALSE(dialog->FormState().Contains(fsModal));
        dialog->Free();
    }
    // Each ShowModal has used up its hook; one left over would mean a hook that never ran.
    EXPECT_EQ(tk::PendingModalHooks(), 0);
}

TEST(Modal, EnterAndEscapeReachTheDefaultAndCancelButtons) {
    tk::TTestSession session;
    for (auto [key, expected] : {std::pair<Word, int>{VK_RETURN, mrOk}, {VK_ESCAPE, mrCancel}}) {
        TForm* dialog = MakeDialog("Dialog", "Keys");
        // The init capture copies the key: before C++20 a lambda cannot capture a structured
        // binding directly.
        tk::WhenModal([key = key](TForm&) { tk::PressKey(key); });
        EXPECT_EQ(dialog->ShowModal(), expected);
        dialog->Free();
    }
}

TEST(Modal, NestedModalFormsReturnInOrderAndDisableTheFormsBelow) {
    tk::TTestSession session;
    auto* main = new TForm(nullptr);
    main->SetCaption("Main");
    main->Show();
    TForm* outer = MakeDialog("Outer", "Outer");
    TForm* inner = MakeDialog("Inner", "Inner");
    int innerResult = -1;
    auto* open = Make<TTestButton>(outer, outer, "Open", Bounds(10, 35, 60, 20));
    // Opens a second modal loop inside the click handler, so the Click in the first hook does not
    // return until the inner form has closed.
    open->OnClick = [&](TObject*) { innerResult = inner->ShowModal(); };

    std::vector<std::string> seen;
    // Hooks are used in the order they are queued: this one for the outer form, the next for the
    // inner. The second runs in the middle of the first, during the click on Open.
    tk::WhenModal([&](TForm& f) {
        seen.push_back(f.Name());
        EXPECT_FALSE(IsWindowEnabled(main->Handle()));
        tk::Click(tk::FindControl(f, "Open"));
        // Already set, because the click on Open has waited for the inner ShowModal; -1 would mean
        // that it never returned.
        EXPECT_EQ(innerResult, mrCancel);
        EXPECT_TRUE(IsWindowEnabled(f.Handle())) << "the outer form is enabled again once the inner closes";
        tk::Click(tk::FindControl(f, "OK"));
    });
    tk::WhenModal([&](TForm& f) {
        seen.push_back(f.Name());
        EXPECT_FALSE(IsWindowEnabled(outer->Handle()));
        EXPECT_FALSE(IsWindowEnabled(main->Handle()));
        tk::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(outer->ShowModal(), mrOk);
    EXPECT_EQ(seen, (std::vector<std::string>{"Outer", "Inner"}));
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));
    EXPECT_EQ(GetActiveWindow(), main->Handle()) << "the form active before gets the activation back";
    inner->Free();
    outer->Free();
    main->Free();
}

TEST(Modal, AModalFormWithoutAHookIsAnErrorOfTheTest) {
    tk::TTestSession session;
    TForm* dialog = MakeDialog("Lonely", "Nobody clicks");
    try {
        dialog->ShowModal();
        FAIL() << "ShowModal returned";
    } catch (const tk::ETestKitError& e) {
        EXPECT_STREQ(e.what(), "TForm Lonely 'Nobody clicks' was shown modally, but no WhenModal hook is queued");
    }
    // The exception went out through ShowModal, which has to undo its own state on that path too:
    // the form is hidden and fsModal is gone.
    EXPECT_FALSE(dialog->Visible());
    EXPECT_FALSE(dialog->FormState().Contains(fsModal));
    dialog->Free();
}

TEST(Modal, AHookThatLeavesTheFormOpenEndsInAStallError) {
    tk::TTestSession session;
    TForm* dialog = MakeDialog("Stuck", "Waiting");
    // The hook is used up but closes nothing. With no user behind the headless backend no input
    // can follow, so the loop reports this instead of waiting for ever.
    tk::WhenModal([](TForm&) {});
    try {
        dialog->ShowModal();
        FAIL();
    } catch (const tk::ETestKitError& e) {
        EXPECT_EQ(std::string(e.what()), "The message loop waits for input that never comes (modal: TForm Stuck 'Waiting')");
    }
    dialog->Free();
}

TEST(Modal, CloseQueryCanRefuseAndOnCloseDecidesWhatCloseDoes) {
    tk::TTestSession session;
    TForm* dialog = MakeDialog("Dialog", "Close");
    int queries = 0;
    // The counter goes up before the comparison: the first query gives 1 > 1, a refusal, the
    // second 2 > 1. A refused click leaves the modal loop running, which is why the hook can click
    // again.
    dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
    tk::WhenModal([](TForm& f) {
        tk::Click(tk::FindControl(f, "OK"));
        EXPECT_TRUE(f.Visible()) << "the first close was refused";
        tk::Click(tk::FindControl(f, "OK"));
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(queries, 2);
    dialog->Free();

    // Modeless: caHide hides, caNone keeps the form, caFree frees it after the message.
    auto* form = new TForm(nullptr);
    TCloseAction action = caNone;
    // Reads action through a reference at the time of each Close, so one handler serves the three
    // cases.
    form->OnClose = [&](TObject*, TCloseAction& a) { a = action; };
    form->Show();
    form->Close();
    EXPECT_TRUE(form->Visible());
    action = caHide;
    form->Close();
    EXPECT_FALSE(form->Visible());
    form->Show();
    action = caFree;
    bool destroyed = false;
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    form->Close();
    EXPECT_FALSE(destroyed) << "freed only once the queue gets to it";
    tk::ProcessMessages();
    EXPECT_TRUE(destroyed);
    // The queue has freed the form, so there is no Free at the end; calling it here would free the
    // form twice.
    EXPECT_EQ(Screen().CustomFormCount(), 0);
}

TEST(Modal, AFormReleasedInItsOwnEventHandlerIsFreedAfterIt) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetBounds(10, 10, 200, 150);
    auto* button = Make<TTestButton>(form, form, "Done", Bounds(10, 10, 75, 25));
    bool destroyed = false;
    bool aliveAfterRelease = false;
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    button->OnClick = [&](TObject*) {
        // Release puts off the freeing. Free at this point would destroy the button while its own
        // OnClick is still running.
        form->Release();
        // Still whole for the rest of the handler.
        aliveAfterRelease = form->Visible() && !destroyed;
    };
    form->Show();
    tk::ProcessMessages();
    // Taken while the form exists. After the click the pointer is dead, and the checks may use the
    // handle alone.
    HWND handle = form->Handle();
    tk::Click(button);
    EXPECT_TRUE(aliveAfterRelease);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(IsWindow(handle)) << "the handle of a freed form is no window any more";
    EXPECT_EQ(FindControl(handle), nullptr);
    EXPECT_FALSE(PostMessage(handle, WM_USER));
}

TEST(Modal, ClosingTheMainFormTerminatesTheApplication) {
    tk::TTestSession session;
    TForm* main = nullptr;
    Application().CreateForm(main);
    EXPECT_EQ(Application().MainForm(), main);
    main->Show();
    tk::ProcessMessages();
    main->Close();
    TMsg msg;
    // Closing the main form queues WM_QUIT. The peek leaves it there, and Terminated turns true
    // only when ProcessMessages takes it off the queue.
    ASSERT_TRUE(PeekMessage(msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_FALSE(Application().Terminated());
    Application().ProcessMessages();
    EXPECT_TRUE(Application().Terminated());
}

TEST(Modal, TheCloseButtonOfTheTitleBarClosesTheForm) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetPosition(poDesigned);
    form->SetBounds(50, 50, 300, 200);
    form->Show();
    tk::ProcessMessages();
    // The layout is worked out for the form's own styles and size, relative to the window's
    // corner. Adding the form's position of 50, 50 gives screen points, and 3 more pixels land
    // inside the button.
    TCaptionLayout layout = GetCaptionLayout(GetWindowLong(form->Handle(), GWL_STYLE),
                                             GetWindowLong(form->Handle(), GWL_EXSTYLE), {300, 200});
    ASSERT_FALSE(layout.Close.IsEmpty());
    tk::Click(TPoint{50 + layout.Close.Left + 3, 50 + layout.Close.Top + 3});
    EXPECT_FALSE(form->Visible());
    form->Free();
}

TEST(Modal, UnhandledExceptionsShowTheMessageInABoxWithAnOKButton) {
    tk::TTestSession session;
    Application().SetTitle("Orders");
    auto* form = new TForm(nullptr);
    auto* button = Make<TTestButton>(form, form, "Fail", Bounds(10, 10, 75, 25));
    // The exception leaves OnClick and ends up in a modal box, which is why the click needs a hook
    // queued beforehand.
    button->OnClick = [](TObject*) { throw EConvertError("'abc' is not a valid integer value"); };
    form->Show();
    std::string shown;
    std::string title;
    tk::WhenModal([&](TForm& box) {
        title = box.Caption();
        shown = tk::FindControl(box, "Message")->Caption();
        tk::Click(tk::FindControl(box, "OK"));
    });
    tk::Click(button);
    EXPECT_EQ(title, "Orders");
    EXPECT_EQ(shown, "'abc' is not a valid integer value.");
    EXPECT_EQ(tk::BeepLog(), std::vector<UINT>{MB_ICONHAND});

    // EAbort is silent; OnException replaces the box.
    button->OnClick = [](TObject*) { Abort(); };
    // No hook is queued now. A box would end in the test kit's error about a missing hook.
    tk::Click(button);
    std::string handled;
    // The handler gets the message as it was thrown, 'no', without the full stop that the box
    // adds.
    Application().OnException = [&](TObject* sender, Exception& e) {
        handled = static_cast<TComponent*>(sender)->Name() + ": " + e.Message();
    };
    button->OnClick = [](TObject*) { throw EInvalidOperation("no"); };
    tk::Click(button);
    EXPECT_EQ(handled, "Fail: no");
    EXPECT_EQ(tk::PendingModalHooks(), 0);
    form->Free();
}
