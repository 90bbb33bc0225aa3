// The application object: activation, idling, minimizing, hints, the desktop services.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "rtl/filer.h"
#include "test_controls.h"
#include "ui/core/application.h"
#include "ui/core/clipbrd.h"
#include "ui/core/hintwindow.h"
#include "ui/core/metrics.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"
#include "ui/forms/datamodule.h"

using namespace vcl;
using namespace uitest;
namespace tk = vcl::testkit;

// These tests drive the application object through a headless session: the testkit supplies focus
// changes, mouse moves, dropped files and a clock that moves when told to, and the tests read back
// event logs, window state and the backend's records. Handlers append to local logs, so the order
// of events is checked along with their number. Forms made with a null owner are freed by the
// test, while those made through CreateForm are left to the application. A few small subclasses
// stand in for a custom hint window and a data module.
TEST(Application, ActivateAndDeactivateFollowTheSystemFocus) {
    tk::TTestSession session;
    std::vector<std::string> log;
    Application().OnActivate = [&](TObject*) { log.push_back("app activate"); };
    Application().OnDeactivate = [&](TObject*) { log.push_back("app deactivate"); };
    auto* form = new TForm(nullptr);
    form->OnActivate = [&](TObject*) { log.push_back("form activate"); };
    form->OnDeactivate = [&](TObject*) { log.push_back("form deactivate"); };
    form->Show();
    tk::ProcessMessages();
    EXPECT_TRUE(Application().Active());
    // Losing the system focus fires the application's event but not the form's OnDeactivate, which
    // is why the expected log has no form entry between the two application entries.
    tk::DeactivateApp();
    EXPECT_FALSE(Application().Active());
    EXPECT_EQ(GetActiveWindow(), nullptr);
    tk::ActivateApp();
    EXPECT_EQ(GetActiveWindow(), form->Handle());
    // On first activation the form's event comes before the application's. When the application
    // returns, the same form is the active window again, yet its OnActivate does not fire a second
    // time.
    std::vector<std::string> expected{"form activate", "app activate", "app deactivate", "app activate"};
    EXPECT_EQ(log, expected);

    // A second form takes the focus: the first is deactivated, the application stays active.
    log.clear();
    auto* second = new TForm(nullptr);
    second->OnActivate = [&](TObject*) { log.push_back("second activate"); };
    second->Show();
    tk::ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"form deactivate", "second activate"}));
    EXPECT_EQ(Screen().ActiveForm(), second);
    EXPECT_EQ(Screen().Forms(0), second) << "Forms lists the most recently focused first";
    EXPECT_EQ(Screen().Forms(1), form);
    second->Free();
    form->Free();
}

TEST(Application, OnIdleRunsWhenTheQueueIsEmptyAndRunEndsWithTheMainForm) {
    tk::TTestSession session;
    TForm* main = nullptr;
    // CreateForm fills in the variable passed to it, and the first form made this way becomes the
    // main form, whose closing ends Run.
    Application().CreateForm(main);
    int idles = 0;
    // Leaving done false asks for another idle pass at once. Passes one and two do that, and pass
    // three sets done and closes the main form, so Run can return without any input from the test.
    Application().OnIdle = [&](TObject*, bool& done) {
        ++idles;
        // Keep the loop busy until the third idle pass, then close the main form.
        done = idles >= 3;
        if (idles == 3) main->Close();
    };
    Application().Run();
    EXPECT_TRUE(Application().Terminated());
    // A lower bound is enough here, as the loop may idle again between the close and its end.
    EXPECT_GE(idles, 3);
}

TEST(Application, MinimizeAndRestoreHideTheOtherFormsAndFireTheirEvents) {
    tk::TTestSession session;
    TForm* main = nullptr;
    Application().CreateForm(main);
    main->Show();
    auto* tool = new TForm(nullptr);
    tool->Show();
    std::vector<std::string> log;
    Application().OnMinimize = [&](TObject*) { log.push_back("minimize"); };
    Application().OnRestore = [&](TObject*) { log.push_back("restore"); };
    // The main form's minimize button minimizes the whole application.
    SendMessage(main->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(Application().Minimized());
    EXPECT_TRUE(IsIconic(main->Handle()));
    EXPECT_FALSE(IsWindowVisible(tool->Handle()));
    // Two states are kept apart: Visible is the form's own setting and stays true, while
    // IsWindowVisible tells what the system shows. Restore brings the tool window back without the
    // test calling Show.
    EXPECT_TRUE(tool->Visible()) << "the form itself stays visible, only its window hides";
    EXPECT_TRUE(tk::WindowOf(main)->Minimized());
    Application().Restore();
    EXPECT_FALSE(IsIconic(main->Handle()));
    EXPECT_TRUE(IsWindowVisible(tool->Handle()));
    EXPECT_EQ(log, (std::vector<std::string>{"minimize", "restore"}));
    tool->Free();
}

TEST(Application, HintsShowAfterThePauseAndHideAfterTheHidePause) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetPosition(poDesigned);
    form->SetBounds(100, 100, 300, 200);
    auto* panel = Make<TTestPanel>(form, form, "Panel", Bounds(10, 10, 100, 50));
    // The bar splits the hint in two: the part before it appears in the hint window, and the part
    // after it is what Application().Hint() gives to OnHint for a status line.
    panel->SetHint("Customer number|The number the customer was given");
    panel->SetShowHint(true);
    auto* plain = Make<TTestPanel>(form, form, "Plain", Bounds(150, 10, 100, 50));
    form->Show();
    std::vector<std::string> statusLine;
    Application().OnHint = [&](TObject*) { statusLine.push_back(Application().Hint()); };
    tk::MouseMove(panel, {20, 20});
    THintWindow* hint = Application().HintWindow();
    ASSERT_NE(hint, nullptr);
    // HandleAllocated is tested first so that Handle() is not asked of a hint window that has none
    // yet.
    EXPECT_FALSE(hint->HandleAllocated() && IsWindowVisible(hint->Handle()));
    // The clock stops one tick short of the pause to pin down the exact moment: still hidden at
    // HintPause - 1, shown at HintPause.
    tk::AdvanceClock(Application().HintPause() - 1);
    EXPECT_FALSE(hint->HandleAllocated() && IsWindowVisible(hint->Handle()));
    tk::AdvanceClock(1);
    ASSERT_TRUE(IsWindowVisible(hint->Handle()));
    EXPECT_EQ(hint->Caption(), "Customer number");
    TPoint pointer = tk::ScreenPoint(panel, {20, 20});
    EXPECT_EQ(hint->Left(), pointer.X) << "below the pointer";
    EXPECT_EQ(hint->Top(), pointer.Y + 20);
    EXPECT_EQ(statusLine.back(), "The number the customer was given");
    tk::AdvanceClock(Application().HintHidePause());
    EXPECT_FALSE(IsWindowVisible(hint->Handle()));

    // OnShowHint may change the text or refuse; a control without ShowHint shows none.
    Application().OnShowHint = [](std::string& text, bool& canShow, THintInfo& info) {
        // The text arrives as a reference holding the short part of the hint, so the change shows
        // up as the window's caption, "[Customer number]".
        text = "[" + text + "]";
        canShow = info.HintControl->Name() == "Panel";
    };
    // The pointer was already over the panel, so it leaves for the other control and comes back,
    // which starts a new wait for the panel's hint.
    tk::MouseMove(plain, {5, 5});
    tk::MouseMove(panel, {30, 30});
    tk::AdvanceClock(Application().HintPause());
    ASSERT_TRUE(IsWindowVisible(hint->Handle()));
    EXPECT_EQ(hint->Caption(), "[Customer number]");
    tk::Click(panel);
    EXPECT_FALSE(IsWindowVisible(hint->Handle())) << "a click ends the hint";
    tk::MouseMove(plain, {5, 5});
    tk::AdvanceClock(2000);
    EXPECT_FALSE(IsWindowVisible(hint->Handle()));
    form->Free();
}

namespace {
// A hint window with an elliptic outline, used to prove that the application creates and shows the
// class it was given.
class TRoundHint : public THintWindow {
    VCL_CLASS(TRoundHint, THintWindow)
public:
    explicit TRoundHint(TComponent* owner) : THintWindow(owner) {}
    void ActivateHint(const TRect& rect, const std::string& hint) override {
        // The inherited call comes first because it sizes the window for this hint, and the
        // ellipse below is built from that Width and Height.
        THintWindow::ActivateHint(rect, hint);
        SetWindowRgn(Handle(), CreateEllipticRgn(0, 0, Width(), Height()), true);
    }
};
} // namespace

TEST(Application, ReplacingTheHintWindowClassRebuildsTheHintWindow) {
    tk::TTestSession session;
    EXPECT_EQ(Application().HintWindow()->ClassName(), "THintWindow");
    Application().SetHintWindowClass(TRoundHint::StaticClass());
    // The window is fetched again after the class change, since the application now has a new hint
    // window of the new class.
    THintWindow* after = Application().HintWindow();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->ClassName(), "TRoundHint");
    Application().SetHintColor(clWhite);
    EXPECT_EQ(after->Color(), clWhite);
    // A class that does not descend from THintWindow is refused with an exception. The window in
    // place survives the failed call, as the rest of the test goes on using it.
    EXPECT_THROW(Application().SetHintWindowClass(TForm::StaticClass()), EInvalidCast);

    auto* form = new TForm(nullptr);
    auto* panel = Make<TTestPanel>(form, form, "Panel", Bounds(10, 10, 100, 50));
    panel->SetHint("Round");
    panel->SetShowHint(true);
    form->Show();
    tk::MouseMove(panel, {10, 10});
    tk::AdvanceClock(Application().HintPause());
    ASSERT_TRUE(IsWindowVisible(after->Handle()));
    HRGN shape;
    // GetWindowRgn returns 0 when a window has no region, so any other value shows that the
    // override ran.
    EXPECT_NE(GetWindowRgn(after->Handle(), shape), 0);
    EXPECT_FALSE(shape.Contains(0, 0)) << "the corners are outside the ellipse";
    // Switching hints off for the whole application also takes the hint window away, so
    // HintWindow() can return null and callers must allow for that.
    Application().SetShowHint(false);
    EXPECT_EQ(Application().HintWindow(), nullptr);
    form->Free();
}

TEST(Application, BeepsFlashingAndTheClipboardGoThroughTheBackend) {
    tk::TTestSession session;
    TForm* main = nullptr;
    Application().CreateForm(main);
    main->SetCaption("Main");
    main->Show();
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBeep(MB_SIMPLEBEEP);
    EXPECT_EQ(tk::BeepLog(), (std::vector<UINT>{MB_ICONEXCLAMATION, MB_SIMPLEBEEP}));
    // Flashing the application window flashes the main form's taskbar entry.
    EXPECT_FALSE(FlashWindow(Application().Handle(), true));
    // FlashWindow returns the state before the call: the first call found the window unflashed,
    // the second found it flashed. With true as argument each call inverts the state, so the log
    // reads on, then off.
    EXPECT_TRUE(FlashWindow(Application().Handle(), true));
    // Passing false returns the entry to normal. It is off already, yet the call is still logged
    // as the third entry.
    FlashWindow(Application().Handle(), false);
    ASSERT_EQ(tk::AttentionLog().size(), 3u);
    EXPECT_EQ(tk::AttentionLog()[0].Title, "Main");
    EXPECT_TRUE(tk::AttentionLog()[0].On);
    EXPECT_FALSE(tk::AttentionLog()[1].On);
    EXPECT_FALSE(tk::AttentionLog()[2].On);
    Clipboard().SetAsText("copied");
    // The primary selection is a store separate from the clipboard, so "copied" must survive this
    // call.
    SetPrimarySelectionText("selected");
    EXPECT_EQ(Clipboard().AsText(), "copied");
    EXPECT_TRUE(Clipboard().HasFormat(CF_TEXT));
    EXPECT_EQ(PrimarySelectionText(), "selected");
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(Screen().Width(), 1024);
    EXPECT_EQ(Screen().Height(), 768);
    EXPECT_EQ(Screen().PixelsPerInch(), 96);
    // IndexOf gives a negative result for a missing name, and the position in the list does not
    // matter.
    EXPECT_GE(Screen().Fonts()->IndexOf("Liberation Sans"), 0);
}

TEST(Application, FilesDroppedFromTheShellArriveAsWmDropFiles) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetPosition(poDesigned);
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    std::vector<std::string> names;
    auto old = form->WindowProc();
    // The hook handles WM_DROPFILES itself and passes every other message to the old procedure.
    // That procedure is captured by value, so the hook holds its own copy.
    form->SetWindowProc([&, old](TMessage& m) {
        if (m.Msg != WM_DROPFILES) return old(m);
        HDROP drop = TWMDropFiles(m).Drop();
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char buffer[512];
            DragQueryFile(drop, i, buffer, sizeof buffer);
            names.push_back(buffer);
        }
        // DragFinish releases the drop handle, so the names have to be copied out before it.
        DragFinish(drop);
    });
    tk::DropFiles({150, 150}, {"/tmp/a.txt", "/tmp/b.txt"});
    EXPECT_TRUE(names.empty()) << "the form does not accept files yet";
    // Accepting files is a setting of the window, so the handle must exist. The same drop point,
    // inside the form's bounds, now delivers the message, and "c d.txt" shows that a space does
    // not split a name.
    DragAcceptFiles(form->Handle(), true);
    tk::DropFiles({150, 150}, {"/tmp/a.txt", "/tmp/b.txt", "/tmp/c d.txt"});
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/a.txt", "/tmp/b.txt", "/tmp/c d.txt"}));
    // The old procedure goes back before the form is freed, so messages sent during destruction do
    // not pass through the hook.
    form->SetWindowProc(old);
    form->Free();
}

namespace {
class TData : public TDataModule {
    VCL_CLASS(TData, TDataModule)
public:
    explicit TData(TComponent* owner) : TDataModule(owner) {}
};
} // namespace

TEST(Application, DataModulesAndFormsAreFoundByNameAndFreedWithTheApplication) {
    tk::TTestSession session;
    TData* data = nullptr;
    bool destroyed = false;
    // The data module is created before any form, yet it does not become the main form, as the
    // check on MainForm shows further down.
    Application().CreateForm(data);
    data->SetName("Data");
    EXPECT_TRUE(data->Created());
    EXPECT_EQ(Screen().DataModuleCount(), 1);
    // The lookup ignores case: the module is named "Data" and is found as "data".
    EXPECT_EQ(FindGlobalComponent("data"), data);
    data->OnDestroy = [&](TObject*) { destroyed = true; };
    TForm* form = nullptr;
    Application().CreateForm(form);
    form->SetName("Orders");
    EXPECT_EQ(FindGlobalComponent("Orders"), form);
    EXPECT_EQ(Application().MainForm(), form) << "the first form created is the main form";
    // This frees the module, so data must not be used afterwards. The flag is a local of the test
    // for that reason and can still be read.
    DoneApplication();
    EXPECT_TRUE(destroyed) << "OnDestroy ran when the application freed the module";
}
