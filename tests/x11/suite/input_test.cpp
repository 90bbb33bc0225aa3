// Keyboard and mouse input as xdotool produces it: through XTEST into the focused window and
// as synthetic events sent to a window that has no focus.
#include "x11_fixture.h"

#include "ui/core/keys.h"

using namespace vcl;
using namespace vcl::x11;

namespace x11test {
namespace {

// Sends input with xdotool to one window, number 9, and checks the events recorded for it. Each
// test runs xdotool to its end while pumping events, then usually waits with PumpUntil for the
// last expected event before comparing keys, text, buttons or positions. TypedText and KeysDown
// both read the recorded KeyDown events, so a test that needs a fresh start must clear Events()
// itself.
class Input : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        TX11WindowParams params;
        params.Bounds = Bounds(100, 100, 300, 200);
        FWindow = ShowWindow(params, 9);
        Events().clear();
    }
    void TearDown() override {
        // The window is destroyed before the base TearDown; as a plain member it would outlive it.
        FWindow.reset();
        X11Test::TearDown();
    }
    TRunResult Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        TChild child(args);
        TRunResult r = PumpWhile(child);
        // A failed xdotool run is recorded but does not stop the test, so the checks after it
        // still run.
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        return r;
    }
    std::string TypedText() const {
        std::string text;
        for (const TX11Event& e : EventsOf(TX11EventKind::KeyDown)) text += e.Text;
        return text;
    }
    // The keys pressed, modifiers left out.
    std::vector<Word> KeysDown() const {
        std::vector<Word> keys;
        for (const TX11Event& e : EventsOf(TX11EventKind::KeyDown))
            if (e.Key != VK_SHIFT && e.Key != VK_CONTROL && e.Key != VK_MENU) keys.push_back(e.Key);
        return keys;
    }
    std::unique_ptr<TX11Window> FWindow;
};

TEST_F(Input, TypingIntoTheFocusedWindowGivesVirtualKeysAndUtf8Text) {
    Focus(FWindow->Handle());
    Xdotool({"type", "--delay", "20", "Hi a1!ä€"});
    ASSERT_TRUE(PumpUntil([&] { return TypedText() == "Hi a1!ä€"; })) << "typed: " << TypedText();
    // The key codes name keys, not characters: 'i' gives 'I' and '!' gives '1', while the text
    // carries the case and the symbol. Characters without a key have code 0 but still arrive as
    // text.
    EXPECT_EQ(KeysDown(), (std::vector<Word>{'H', 'I', VK_SPACE, 'A', '1', '1', 0, 0}))
        << "'!' is Shift+1; 'ä' and '€' have no key of a US keyboard";
    std::vector<TX11Event> downs = EventsOf(TX11EventKind::KeyDown);
    // KeysDown leaves the modifiers out, so the press of Shift itself is looked for in the
    // unfiltered events.
    EXPECT_EQ(downs.front().Key, VK_SHIFT) << "capital H is typed with Shift";
    for (const TX11Event& e : downs) {
        EXPECT_EQ(e.Window, 9u);
        EXPECT_FALSE(e.Repeat);
    }
    EXPECT_EQ(EventsOf(TX11EventKind::KeyUp).size(), downs.size()) << "every key comes up again";
}

TEST_F(Input, SyntheticKeyEventsSentToAnUnfocusedWindowAreAccepted) {
    // With --window, xdotool sends the events straight to that window instead of through XTEST, so
    // no focus is set first.
    Xdotool({"type", "--window", Hex(FWindow->Handle()), "--delay", "20", "ok"});
    ASSERT_TRUE(PumpUntil([&] { return TypedText() == "ok"; })) << "typed: " << TypedText();
    EXPECT_EQ(KeysDown(), (std::vector<Word>{'O', 'K'}));
}

TEST_F(Input, NamedKeysMapToTheirVirtualKeysAndControlCharacters) {
    struct Case {
        const char* Name;
        Word Key;
        const char* Text;
    };
    // Each row is one keystroke, and the rows are sent in this order, so a row's index is also the
    // index of its event. Ctrl with a letter types a control character: 'a' is 0x61, and its low
    // five bits give 0x01.
    const Case cases[] = {
        {"Return", VK_RETURN, "\r"},  {"KP_Enter", VK_RETURN, "\r"}, {"Tab", VK_TAB, "\t"},
        {"shift+Tab", VK_TAB, ""},    {"Escape", VK_ESCAPE, "\x1b"}, {"BackSpace", VK_BACK, "\b"},
        {"Delete", VK_DELETE, ""},    {"Insert", VK_INSERT, ""},     {"Home", VK_HOME, ""},
        {"End", VK_END, ""},          {"Prior", VK_PRIOR, ""},       {"Next", VK_NEXT, ""},
        {"Left", VK_LEFT, ""},        {"Up", VK_UP, ""},             {"Right", VK_RIGHT, ""},
        {"Down", VK_DOWN, ""},        {"F1", VK_F1, ""},             {"F12", VK_F12, ""},
        {"ctrl+a", 'A', "\x01"},      {"semicolon", VK_OEM_1, ";"},  {"bracketleft", VK_OEM_4, "["},
        {"KP_Multiply", VK_MULTIPLY, "*"},
    };
    Focus(FWindow->Handle());
    std::vector<std::string> args = {"key", "--delay", "15"};
    for (const Case& c : cases) args.push_back(c.Name);
    Xdotool(args);
    ASSERT_TRUE(PumpUntil([&] { return KeysDown().size() >= std::size(cases); }));
    std::vector<TX11Event> downs;
    // "shift+Tab" and "ctrl+a" also press their modifier. Those presses are filtered out, or every
    // later event would be compared with the wrong row. Whole events are kept because the text is
    // checked too.
    for (const TX11Event& e : EventsOf(TX11EventKind::KeyDown))
        if (e.Key != VK_SHIFT && e.Key != VK_CONTROL) downs.push_back(e);
    // This has to stop the test on a mismatch, since the loop below uses the index of an event to
    // read the table.
    ASSERT_EQ(downs.size(), std::size(cases));
    for (std::size_t i = 0; i < downs.size(); ++i) {
        EXPECT_EQ(downs[i].Key, cases[i].Key) << cases[i].Name;
        // Shift+Tab types a tab character in some keymaps and nothing in others.
        if (std::string(cases[i].Name) != "shift+Tab") {
            EXPECT_EQ(downs[i].Text, cases[i].Text) << cases[i].Name;
        }
    }
}

TEST_F(Input, ClicksAndWheelArriveWithTheirButtonsAtScreenPositions) {
    // X numbers the middle button 2 and the right button 3, so the clicks 1, 3, 2 mean left,
    // right, middle. Buttons 4 and 5 are the wheel. They come last, so once both wheel events are
    // in, the clicks before them have arrived as well.
    Xdotool({"mousemove", "150", "160", "click", "1", "click", "3", "click", "2", "click", "4", "click", "5"});
    ASSERT_TRUE(PumpUntil([&] { return EventsOf(TX11EventKind::Wheel).size() == 2; }));
    std::vector<TX11Event> downs = EventsOf(TX11EventKind::ButtonDown);
    std::vector<TX11Event> ups = EventsOf(TX11EventKind::ButtonUp);
    // Exactly three presses: the wheel's buttons must not show up as ButtonDown too.
    ASSERT_EQ(downs.size(), 3u);
    ASSERT_EQ(ups.size(), 3u);
    EXPECT_EQ(downs[0].Button, TX11Button::Left);
    EXPECT_EQ(downs[1].Button, TX11Button::Right);
    EXPECT_EQ(downs[2].Button, TX11Button::Middle);
    for (const TX11Event& e : downs) {
        EXPECT_EQ(e.ScreenPos, (TPoint{150, 160}));
        EXPECT_EQ(e.ClickCount, 0) << "the ui decides double clicks";
        EXPECT_EQ(e.Window, 9u);
    }
    std::vector<TX11Event> wheel = EventsOf(TX11EventKind::Wheel);
    EXPECT_EQ(wheel[0].WheelDelta, 120) << "button 4 turns away from the user";
    EXPECT_EQ(wheel[1].WheelDelta, -120);
    ASSERT_TRUE(HaveEvent(TX11EventKind::MouseMove));
    EXPECT_EQ(EventsOf(TX11EventKind::MouseMove).back().ScreenPos, (TPoint{150, 160}));
}

TEST_F(Input, LeavingEveryWindowIsReportedButMovingBetweenOurWindowsIsNot) {
    TX11WindowParams params;
    // The first window covers x from 100 to 400 and this one from 400 to 500, so no gap between
    // them could count as leaving.
    params.Bounds = Bounds(400, 100, 100, 100);  // touches the first window's right edge
    auto second = ShowWindow(params, 10);
    Xdotool({"mousemove", "200", "150", "sleep", "0.05", "mousemove", "450", "150"});
    PumpFor(100);
    EXPECT_FALSE(HaveEvent(TX11EventKind::MouseLeave)) << "the pointer went to another window of ours";
    // This point lies outside both windows. The pointer was last over the second one, so the leave
    // event must name window 10.
    Xdotool({"mousemove", "700", "500"});
    ASSERT_TRUE(PumpUntil([&] { return HaveEvent(TX11EventKind::MouseLeave); }));
    EXPECT_EQ(EventsOf(TX11EventKind::MouseLeave).back().Window, 10u);
}

TEST_F(Input, ADragOutsideTheWindowKeepsReportingToIt) {
    // The press is inside the window and the release far outside it. X grabs the pointer for the
    // pressed window by itself until the button comes up, so no SetCapture is needed here.
    Xdotool({"mousemove", "150", "150", "mousedown", "1", "mousemove", "600", "500", "mouseup", "1"});
    ASSERT_TRUE(PumpUntil([&] { return HaveEvent(TX11EventKind::ButtonUp); }));
    TX11Event up = EventsOf(TX11EventKind::ButtonUp).back();
    EXPECT_EQ(up.Window, 9u);
    EXPECT_EQ(up.ScreenPos, (TPoint{600, 500}));
    EXPECT_EQ(EventsOf(TX11EventKind::MouseMove).back().ScreenPos, (TPoint{600, 500}));
}

TEST_F(Input, CaptureGrabsThePointerUntilReleased) {
    ASSERT_TRUE(FWindow->SetCapture(true));
    // The point is outside the window, and no button was pressed inside it first, so only the
    // capture can bring this click here.
    Xdotool({"mousemove", "700", "600", "click", "1"});
    ASSERT_TRUE(PumpUntil([&] { return HaveEvent(TX11EventKind::ButtonDown); }));
    EXPECT_EQ(EventsOf(TX11EventKind::ButtonDown).back().ScreenPos, (TPoint{700, 600}));
    EXPECT_FALSE(FWindow->SetCapture(false));
    // The captured click is still recorded and would make the check below fail.
    Events().clear();
    // The pointer has not moved since the captured click, so the release is the only thing that
    // differs.
    Xdotool({"click", "1"});
    PumpFor(100);
    EXPECT_FALSE(HaveEvent(TX11EventKind::ButtonDown)) << "released: the click went to the root";
}

} // namespace
} // namespace x11test
