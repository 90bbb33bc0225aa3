// Controls over a range of numbers: TScrollBar, TProgressBar, TSpinEdit and TUpDown.

#include "stdctrls_fixture.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/progressbar.h"
#include "ui/stdctrls/scrollbar.h"
#include "ui/stdctrls/spin.h"
#include "ui/stdctrls/updown.h"

using namespace stdtest;

namespace {

// The bar and the log its OnScroll handler writes to, so that a test can check the codes and their
// order as well as the position.
class RangeTest : public TFormFixture {
protected:
    TScrollBar* Bar = nullptr;
    std::vector<std::string> Log;

    TScrollBar* MakeBar() {
        Bar = Make<TScrollBar>("ScrollBar1", Bounds(10, 10, 200, 16));
        Bar->SetLargeChange(10);
        // The code is used as an index into the names, so they must stand in the order of
        // TScrollCode's values. The position is written down as it comes in and left unchanged.
        Bar->OnScroll = [this](TObject*, TScrollCode code, Integer& pos) {
            static const char* names[] = {"LineUp", "LineDown", "PageUp", "PageDown", "Position",
                                          "Track",  "Top",      "Bottom", "EndScroll"};
            Log.push_back(std::string(names[code]) + " " + std::to_string(pos));
        };
        return Bar;
    }
};

} // namespace

TEST_F(RangeTest, TheScrollBarsPartsSendTheirCodesAndTheArrowsRepeatOnTheClock) {
    MakeBar();
    int changes = 0;
    Bar->OnChange = [&](TObject*) { ++changes; };
    tk::Click(Bar, {198, 8});  // right arrow
    EXPECT_EQ(Bar->Position(), 1);
    EXPECT_EQ(Log, (std::vector<std::string>{"LineDown 1", "EndScroll 1"}));
    Log.clear();
    // One page to the right: LargeChange is 10, so 1 becomes 11.
    tk::Click(Bar, {150, 8});  // the track right of the thumb
    EXPECT_EQ(Bar->Position(), 11);
    tk::MouseDown(tk::ScreenPoint(Bar, {2, 8}));  // left arrow, held
    tk::AdvanceClock(TScrollTracker::ScrollRepeatDelay - 1);
    EXPECT_EQ(Bar->Position(), 10) << "one step, then the delay";
    // The missing millisecond completes the delay and brings the first repeat, and the three
    // intervals bring three more: 10 - 4 = 6.
    tk::AdvanceClock(1 + 3 * TScrollTracker::ScrollRepeatInterval);
    EXPECT_EQ(Bar->Position(), 6);
    // The button stays down, but the pointer is now below the bar.
    tk::MouseMove(tk::ScreenPoint(Bar, {100, 60}));
    tk::AdvanceClock(5 * TScrollTracker::ScrollRepeatInterval);
    EXPECT_EQ(Bar->Position(), 6) << "away from the arrow the repeat waits";
    tk::MouseUp(tk::ScreenPoint(Bar, {100, 60}));
    EXPECT_EQ(Log.back(), "EndScroll 6");
    // One for the right arrow, one for the page, one for the press on the left arrow and four for
    // its repeats. Neither the wait nor the release adds any.
    EXPECT_EQ(changes, 7);
}

TEST_F(RangeTest, DraggingTheThumbTracksThenSetsThePosition) {
    MakeBar();
    Bar->SetPosition(0);
    // The track runs from 16 to 184 with a 16-pixel thumb: 152 pixels for 0..100.
    tk::Drag(tk::ScreenPoint(Bar, {24, 8}), tk::ScreenPoint(Bar, {24 + 76, 8}), mbLeft, 2);
    EXPECT_EQ(Bar->Position(), 50);
    // Keeps the Log.size() - 3 below from going under zero.
    ASSERT_GE(Log.size(), 3u);
    // The drag has two steps. The first covers 38 of the 152 pixels, which is 25 of 100, and the
    // second reaches 76, which is 50. On release comes Position, then EndScroll.
    EXPECT_EQ(Log[0], "Track 25");
    EXPECT_EQ(Log[Log.size() - 3], "Track 50");
    EXPECT_EQ(Log[Log.size() - 2], "Position 50");
    EXPECT_EQ(Log.back(), "EndScroll 50");
}

TEST_F(RangeTest, OnScrollMayChangeWhereTheScrollGoesAndKeysScrollAFocusedBar) {
    MakeBar();
    // Replaces the logging handler. The bar must take the position from pos after the call: a page
    // down from 0 would otherwise end at 10.
    Bar->OnScroll = [](TObject*, TScrollCode code, Integer& pos) {
        if (code == scPageDown) pos = 42;
    };
    tk::Click(Bar, {150, 8});
    EXPECT_EQ(Bar->Position(), 42);
    EXPECT_TRUE(Bar->Focused());
    struct TStep {
        Word Key;
        Integer Position;
    } steps[] = {{VK_RIGHT, 43}, {VK_LEFT, 42}, {VK_HOME, 0}, {VK_END, 100}, {VK_PRIOR, 90}};
    for (const TStep& s : steps) {
        tk::PressKey(s.Key);
        EXPECT_EQ(Bar->Position(), s.Position);
    }
    // The highest position is now 100 - 20 + 1 = 81, so the 90 left by the last key is pulled down
    // at once.
    Bar->SetPageSize(20);
    EXPECT_EQ(Bar->Position(), 81) << "with a page the position stops at Max - PageSize + 1";
    try {
        Bar->SetParams(0, 10, 5);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Scrollbar property out of range");
    }
    // Turning the bar swaps its sides, 200 by 16 to 16 by 200.
    Bar->SetKind(sbVertical);
    EXPECT_EQ(Bar->Width(), 16);
    EXPECT_EQ(Bar->Height(), 200);
}

TEST_F(RangeTest, AProgressBarStepsAndWrapsAndKeepsToItsRange) {
    auto* bar = Make<TProgressBar>("ProgressBar1", Bounds(10, 10, 100, 16));
    bar->SetStep(30);
    bar->StepIt();
    bar->StepIt();
    bar->StepIt();
    EXPECT_EQ(bar->Position(), 90);
    // 90 + 30 is 120, and the 20 beyond Max is where it starts again. StepBy, in contrast, stops
    // at Max.
    bar->StepIt();
    EXPECT_EQ(bar->Position(), 20) << "past Max it starts again";
    bar->StepBy(500);
    EXPECT_EQ(bar->Position(), 100);
    bar->SetPosition(-5);
    EXPECT_EQ(bar->Position(), 0);
    // Half of the 100-pixel bar is filled, so x 90 must show the background.
    bar->SetPosition(50);
    EXPECT_TRUE(Shows(bar, clHighlight));
    EXPECT_EQ(PixelAt(bar, {90, 8}), ColorToRGB(clBtnFace)) << "the right half is empty";
}

TEST_F(RangeTest, ASpinEditStepsWithItsButtonsAndKeysWithinItsLimits) {
    auto* spin = Make<TSpinEdit>("SpinEdit1", Bounds(10, 10, 100, 22));
    spin->SetMinValue(0);
    spin->SetMaxValue(10);
    spin->SetIncrement(3);
    int changes = 0;
    spin->OnChange = [&](TObject*) { ++changes; };
    TSpinButton* button = spin->Button();
    // The upper half of the button steps up by the increment, 0 to 3.
    tk::Click(button, {7, 3});
    EXPECT_EQ(spin->Value(), 3);
    EXPECT_TRUE(spin->Focused()) << "the buttons give the focus to the edit";
    tk::PressKey(VK_UP);
    tk::PressKey(VK_UP);
    EXPECT_EQ(spin->Value(), 9);
    tk::PressKey(VK_UP);
    EXPECT_EQ(spin->Value(), 10) << "held at MaxValue";
    tk::MouseDown(tk::ScreenPoint(button, {7, button->ClientHeight() - 3}));
    // The press gives 7, the end of the delay 4 and one interval 1.
    tk::AdvanceClock(TSpinTracker::InitialDelay + TSpinTracker::RepeatInterval);
    tk::MouseUp(tk::ScreenPoint(button, {7, button->ClientHeight() - 3}));
    EXPECT_EQ(spin->Value(), 1) << "one step at the press and two repeats";
    // Four changes on the way up (3, 6, 9, 10) and three on the way down (7, 4, 1).
    EXPECT_EQ(changes, 7);
    spin->SetText("");
    // The minus sign is let in wherever it is typed, so the text can be something that is no
    // number.
    tk::TypeText("7x-");
    EXPECT_EQ(spin->Text(), "7-") << "letters do not go in";
    EXPECT_EQ(spin->Value(), 0) << "what is no number counts as MinValue";
    // Gives Tab a control to move to, since the value is put in range only when the focus leaves.
    Make<TEdit>("Next", Bounds(10, 40, 100, 21));
    spin->SetFocus();
    // A text set in code may lie outside the limits for as long as the edit keeps the focus.
    spin->SetText("25");
    tk::PressKey(VK_TAB);
    EXPECT_EQ(spin->Text(), "10") << "leaving puts the value back in range";
}

TEST_F(RangeTest, AnUpDownStepsItsAssociateAndReadsWhatWasTypedThere) {
    auto* edit = Make<TEdit>("Edit1", Bounds(10, 10, 100, 21));
    // No bounds of its own are needed: SetAssociate narrows the edit by the up-down's width and
    // places the up-down in the space this frees.
    auto* updown = Make<TUpDown>("UpDown1", {});
    updown->SetMax(2000);
    updown->SetIncrement(500);
    updown->SetAssociate(edit);
    EXPECT_EQ(edit->Width(), 100 - updown->Width());
    EXPECT_EQ(updown->Left(), 10 + edit->Width());
    EXPECT_EQ(edit->Text(), "0");
    std::vector<std::string> log;
    // Called before the step, so Position still gives the old value: 0, 500 and 1000 let the step
    // through, 1500 does not.
    updown->OnChanging = [&](TObject*, bool& allow) {
        log.push_back("changing");
        allow = updown->Position() < 1500;
    };
    // Called only for a step that was allowed, which is why the log ends with a lone "changing".
    updown->OnClick = [&](TObject*, TUDBtnType b) { log.push_back(b == btNext ? "next" : "prev"); };
    tk::Click(updown, {5, 3});
    tk::Click(updown, {5, 3});
    tk::Click(updown, {5, 3});
    EXPECT_EQ(edit->Text(), "1,500");
    tk::Click(updown, {5, 3});
    EXPECT_EQ(updown->Position(), 1500) << "OnChanging said no";
    EXPECT_EQ(log, (std::vector<std::string>{"changing", "next", "changing", "next", "changing", "next", "changing"}));
    EXPECT_TRUE(edit->Focused());
    edit->SetText("200");
    // The step starts from the typed 200, not from 1500: 200 - 500 is -300, held at 0. OnChanging
    // allows it only because Position already reads 200.
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(updown->Position(), 0) << "200 typed, then one step down, held at Min";
    // With Wrap on, a step below Min goes to Max.
    updown->SetWrap(true);
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(updown->Position(), 2000);
    // The up-down outlives its edit here and must drop the pointer to it.
    edit->Free();
    EXPECT_EQ(updown->Associate(), nullptr);
}
