// Timers and the caret on the virtual clock.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "rtl/datetime.h"
#include "test_controls.h"
#include "ui/core/application.h"
#include "ui/core/caret.h"
#include "ui/core/metrics.h"
#include "ui/core/queue.h"
#include "ui/core/timer.h"

using namespace vcl;
using namespace uitest;
namespace tk = vcl::testkit;

// Runs timers and the caret on the session's virtual clock, so ticks can be checked to the
// millisecond without waiting. AdvanceClock moves the time and delivers what falls due on the way,
// and a modal loop moves the clock itself when it has nothing else to do. Each test creates its
// session first, so timers and forms live and die inside it.
TEST(Timer, FiftyMillisecondTimerFiresTwentyTimesInASecond) {
    tk::TTestSession session;
    TTimer timer(nullptr);
    timer.SetInterval(50);
    std::vector<std::uint64_t> ticks;
    timer.OnTimer = [&](TObject*) { ticks.push_back(GetTickCount()); };
    std::uint64_t start = GetTickCount();
    tk::AdvanceClock(1000);
    ASSERT_EQ(ticks.size(), 20u);
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - start, 50 * (i + 1));
    EXPECT_EQ(GetTickCount() - start, 1000u);
    // The clock moved the calendar too.
    EXPECT_EQ(FormatDateTime("hh:nn:ss", Now()), "09:00:01");
}

TEST(Timer, DisablingOrAZeroIntervalStopsIt) {
    tk::TTestSession session;
    TTimer timer(nullptr);
    timer.SetInterval(100);
    int count = 0;
    // The handler switches its own timer off during the third tick, so the remaining seven
    // intervals of the second must pass silently.
    timer.OnTimer = [&](TObject*) {
        if (++count == 3) timer.SetEnabled(false);
    };
    tk::AdvanceClock(1000);
    EXPECT_EQ(count, 3) << "disabled from its own handler";
    timer.SetEnabled(true);
    tk::AdvanceClock(250);
    // Enabling starts a fresh count: ticks at 100 and 200 fit into 250, which gives 3 + 2.
    EXPECT_EQ(count, 5);
    // The timer stays enabled here; setting a positive interval later is enough to start it again.
    timer.SetInterval(0);
    tk::AdvanceClock(1000);
    EXPECT_EQ(count, 5);
    // A new interval starts counting from the change.
    timer.SetInterval(300);
    // One millisecond short of the interval, so the next step of 1 lands exactly on the deadline.
    tk::AdvanceClock(299);
    EXPECT_EQ(count, 5);
    tk::AdvanceClock(1);
    EXPECT_EQ(count, 6);
}

TEST(Timer, AnExceptionInOnTimerGoesToApplicationOnException) {
    tk::TTestSession session;
    std::string message;
    Application().OnException = [&](TObject*, Exception& e) { message = e.Message(); };
    TTimer timer(nullptr);
    timer.SetInterval(10);
    timer.OnTimer = [&](TObject*) {
        // Comes before the throw, because nothing after the throw runs and the timer would stay
        // active.
        timer.SetEnabled(false);
        throw EInvalidOperation("tick failed");
    };
    // The exception must not pass through this call, or the check below would not be reached.
    tk::AdvanceClock(10);
    EXPECT_EQ(message, "tick failed");
}

TEST(Timer, TicksComeOnlyWhileMessagesAreHandledAndAModalLoopWaitsForThem) {
    tk::TTestSession session;
    auto* dialog = new TForm(nullptr);
    auto* timer = new TTimer(dialog);
    timer->SetInterval(5000);
    timer->OnTimer = [&](TObject*) { dialog->SetModalResult(mrAbort); };
    std::uint64_t start = GetTickCount();
    // The hook leaves the form alone: the waiting loop moves the virtual clock to the
    // timer's deadline, as a real wait would pass the time.
    tk::WhenModal([](TForm&) {});
    // The tick handler sets the modal result, and that is what ends the loop.
    EXPECT_EQ(dialog->ShowModal(), mrAbort);
    EXPECT_EQ(GetTickCount() - start, 5000u);
    dialog->Free();
}

TEST(Caret, BlinksEveryBlinkTimeAndTheBlinkTimeIsShared) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    auto* edit = Make<TTestEdit>(form, form, "Edit", Bounds(10, 10, 100, 21));
    form->Show();
    tk::ProcessMessages();
    ASSERT_TRUE(CreateCaret(edit->Handle(), 1, 13));
    SetCaretPos(4, 3);
    EXPECT_FALSE(GetCaretInfo().Visible) << "a new caret is hidden";
    ShowCaret(edit->Handle());
    TCaretInfo info = GetCaretInfo();
    EXPECT_TRUE(info.Visible);
    // Visible follows show and hide, while On is the current blink phase; the steps below change
    // only the phase.
    EXPECT_TRUE(info.On);
    EXPECT_EQ(info.Pos, Point(4, 3));
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
    tk::AdvanceClock(530);
    EXPECT_FALSE(GetCaretInfo().On);
    tk::AdvanceClock(530);
    EXPECT_TRUE(GetCaretInfo().On);

    // The calculator edit's trick: a blink time of 50 seconds keeps the caret steady.
    SetCaretBlinkTime(50000);
    // The new blink time counts from the change, so the phase flips at 50000 and not a millisecond
    // earlier.
    tk::AdvanceClock(49999);
    EXPECT_TRUE(GetCaretInfo().On);
    tk::AdvanceClock(1);
    EXPECT_FALSE(GetCaretInfo().On);

    // Two hides need two shows. One show leaves the caret still hidden once.
    HideCaret(nullptr);
    HideCaret(nullptr);
    ShowCaret(nullptr);
    EXPECT_FALSE(GetCaretInfo().Visible) << "show and hide nest";
    DestroyCaret();
    EXPECT_EQ(GetCaretInfo().Owner, nullptr);
    form->Free();
}

TEST(Timer, AModalFormWithOnlyABlinkingCaretAndNoHookToCloseItIsAStall) {
    tk::TTestSession session;
    auto* dialog = new TForm(nullptr);
    dialog->SetName("Blinking");
    auto* edit = Make<TTestEdit>(dialog, dialog, "Edit", Bounds(10, 10, 100, 21));
    dialog->OnShow = [edit](TObject*) {
        CreateCaret(edit->Handle(), 1, 13);
        ShowCaret(edit->Handle());
    };
    tk::WhenModal([](TForm&) {});
    // Blinking goes on for ever but can never close the form, so the test kit throws instead of
    // looping. The dialog closed by its timer above is different, as an ordinary timer may set the
    // result.
    EXPECT_THROW(dialog->ShowModal(), tk::ETestKitError);
    dialog->Free();
}
