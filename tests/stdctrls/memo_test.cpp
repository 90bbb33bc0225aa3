// TMemo: the lines bound to the text, the caret in two dimensions, word wrap, alignment,
// Enter and Tab, and the frame's scroll bars.

#include "stdctrls_fixture.h"
#include "ui/core/caret.h"
#include "ui/core/clipbrd.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/memo.h"

using namespace stdtest;

namespace {

// Each test starts with an empty memo that already has the focus.
class MemoTest : public TFormFixture {
protected:
    TMemo* Memo = nullptr;
    // The base class goes first, since Make needs what it sets up. The click gives the memo the
    // focus, without which the key presses in the tests would not reach it.
    void SetUp() override {
        TFormFixture::SetUp();
        Memo = Make<TMemo>("Memo1", Bounds(10, 10, 200, 100));
        tk::Click(Memo);
    }
    // The caret's line, counted from 0; passing -1 asks for the caret's line instead of that of a
    // given character. These are lines as displayed, so a wrapped line counts more than once.
    int Line() { return static_cast<int>(Memo->Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)); }
};

} // namespace

TEST_F(MemoTest, LinesAreTheTextBetweenLineBreaks) {
    TStrings* lines = Memo->Lines();
    EXPECT_EQ(lines->Count(), 0);
    lines->Add("one");
    lines->Add("two");
    EXPECT_EQ(Memo->Text(), "one\r\ntwo\r\n");
    EXPECT_EQ(lines->Count(), 2) << "a final line break starts no line";
    lines->Insert(1, "one and a half");
    lines->SetStrings(2, "TWO");
    EXPECT_EQ(lines->Text(), "one\r\none and a half\r\nTWO\r\n");
    lines->Delete(0);
    // Quotes appear only around the line with spaces in it.
    EXPECT_EQ(lines->CommaText(), "\"one and a half\",TWO");
    // A lone LF and a lone CR each count as one break.
    Memo->SetText("a\nb\rc");
    EXPECT_EQ(Memo->Text(), "a\r\nb\r\nc") << "line breaks become CR LF";
    EXPECT_EQ(lines->Count(), 3);
    // The text does not end in a break this time, so Add puts one before the new line and none
    // after it, unlike the first Add calls above.
    lines->Add("d");
    EXPECT_EQ(Memo->Text(), "a\r\nb\r\nc\r\nd");
    try {
        lines->Strings(9);
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (9)");
    }
    int changes = 0;
    Memo->OnChange = [&](TObject*) { ++changes; };
    // OnChange was attached only after the edits made in code, and moving the caret to the end is
    // no change. That leaves three: the "x", the Enter and the "y".
    tk::PressKey(VK_END, {ssCtrl});
    tk::TypeText("x");
    tk::PressKey(VK_RETURN);
    tk::TypeText("y");
    EXPECT_EQ(lines->Count(), 5);
    EXPECT_EQ(lines->Strings(3), "dx");
    EXPECT_EQ(lines->Strings(4), "y");
    EXPECT_EQ(changes, 3);
}

TEST_F(MemoTest, UpAndDownKeepTheColumnAndSkipLineBreaksAsOneCharacter) {
    // Counted in characters, with CR and LF as two, the lines start at 0, 8 and 12; the second
    // line's text ends at 10.
    Memo->SetText("abcdef\r\nab\r\nabcdefgh");
    tk::PressKey(VK_HOME, {ssCtrl});
    for (int i = 0; i < 5; ++i) tk::PressKey(VK_RIGHT);
    EXPECT_EQ(Memo->CaretPos(), (TPoint{5, 0}));
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(Memo->CaretPos(), (TPoint{2, 1})) << "a short line holds the caret at its end";
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(Memo->CaretPos().Y, 2);
    EXPECT_NEAR(Memo->CaretPos().X, 5, 1) << "and the next long line gives the column back";
    tk::PressKey(VK_HOME);
    // Home put the caret at 12, and Left passes CR and LF in one step, down to 10. Shift+Right
    // passes them the same way, so the selection is both characters or neither.
    tk::PressKey(VK_LEFT);
    EXPECT_EQ(Memo->SelStart(), 10) << "Left from a line's start goes before the line break";
    tk::PressKey(VK_RIGHT, {ssShift});
    EXPECT_EQ(Memo->SelText(), "\r\n");
    // The anchor stays at 10 while the caret goes to 0, so the selection turns round and the line
    // break drops out of it.
    tk::PressKey(VK_HOME, {ssCtrl, ssShift});
    EXPECT_EQ(Memo->SelStart(), 0);
    EXPECT_EQ(Memo->SelLength(), 10) << "from the anchor before the line break";
}

TEST_F(MemoTest, PageDownMovesByTheLinesInViewAndScrolls) {
    for (int i = 0; i < 40; ++i) Memo->Lines()->Add("line " + std::to_string(i));
    tk::PressKey(VK_HOME, {ssCtrl});
    // Whole rows of 13 pixels, after 2 pixels of the client height are set aside: a client height
    // of 96, for example, gives 94 / 13 = 7.
    int visible = (Memo->ClientHeight() - 2) / 13;
    tk::PressKey(VK_NEXT);
    EXPECT_EQ(Line(), visible);
    EXPECT_EQ(Memo->TopLine(), visible);
    // A page down followed by a page up must come back to the same line.
    tk::PressKey(VK_NEXT);
    tk::PressKey(VK_PRIOR);
    EXPECT_EQ(Line(), visible);
    tk::PressKey(VK_END, {ssCtrl});
    EXPECT_EQ(Line(), 40);
    EXPECT_EQ(Memo->TopLine(), 41 - visible);
    TCaretInfo caret = GetCaretInfo();
    EXPECT_GE(caret.Pos.Y, 0);
    // The + 1 lets the caret's lower edge touch the bottom of the client area, but not pass it.
    EXPECT_LT(caret.Pos.Y + caret.Size.cy, Memo->ClientHeight() + 1);
}

TEST_F(MemoTest, WordWrapBreaksAtTheWidthAndAlignmentMovesShortLinesRight) {
    Memo->SetText("The quick brown fox jumps over the lazy dog and runs far away");
    // EM_GETLINECOUNT counts lines as displayed, Lines those of the text; wrapping raises only the
    // first number.
    int wrapped = static_cast<int>(Memo->Perform(EM_GETLINECOUNT));
    EXPECT_GT(wrapped, 1);
    EXPECT_EQ(Memo->Lines()->Count(), 1) << "wrapping makes no lines of the text";
    Memo->SetWordWrap(false);
    EXPECT_EQ(Memo->Perform(EM_GETLINECOUNT), 1);
    Memo->SetWordWrap(true);
    Memo->SetText("short");
    // With the caret behind the last letter, its X shows where the text ends, and so how far the
    // alignment moved it.
    tk::PressKey(VK_END);
    Integer left = GetCaretInfo().Pos.X;
    Memo->SetAlignment(taRightJustify);
    Integer right = GetCaretInfo().Pos.X;
    EXPECT_GT(right, left + 100);
    EXPECT_GE(right, Memo->ClientWidth() - 5);
    Memo->SetAlignment(taCenter);
    // For a text w wide in a space W wide, the caret stands at w when left aligned, at W when
    // right aligned and at (W - w) / 2 + w when centred, which is the middle of the two. The 3
    // pixels allow for margins and rounding.
    EXPECT_NEAR(GetCaretInfo().Pos.X, (left + right) / 2, 3);
}

TEST_F(MemoTest, ReturnsAndTabsGoInAsTheOptionsSay) {
    tk::TypeText("a");
    tk::PressKey(VK_RETURN);
    EXPECT_EQ(Memo->Text(), "a\r\n");
    Memo->SetWantReturns(false);
    tk::PressKey(VK_RETURN);
    EXPECT_EQ(Memo->Text(), "a\r\n") << "Enter is the dialog's now";
    // Ctrl+Enter puts in a break even with WantReturns off.
    tk::PressKey(VK_RETURN, {ssCtrl});
    EXPECT_EQ(Memo->Text(), "a\r\n\r\n");
    // Gives Tab somewhere to go; with the memo alone on the form the move could not be seen.
    auto* next = Make<TMemo>("Memo2", Bounds(10, 150, 100, 50));
    tk::PressKey(VK_TAB);
    EXPECT_TRUE(next->Focused()) << "without WantTabs Tab moves on";
    // Shift+Tab brings the focus back first, so that Ctrl+Tab types its tab into Memo1 and not
    // into Memo2. Ctrl+Tab does so even with WantTabs off.
    tk::PressKey(VK_TAB, {ssShift});
    tk::PressKey(VK_TAB, {ssCtrl});
    EXPECT_EQ(Memo->Text(), "a\r\n\r\n\t");
    Memo->SetWantTabs(true);
    tk::PressKey(VK_TAB);
    EXPECT_EQ(Memo->Text(), "a\r\n\r\n\t\t");
    EXPECT_TRUE(Memo->Focused());
}

TEST_F(MemoTest, CopyingGivesTheClipboardLineFeedsAndPastingTakesAnyBreak) {
    Memo->SetText("one\r\ntwo");
    tk::PressKey('A', {ssCtrl});
    tk::PressKey('C', {ssCtrl});
    EXPECT_EQ(Clipboard().AsText(), "one\ntwo");
    Clipboard().SetAsText("x\ny\r\nz");
    // Everything is still selected from Ctrl+A, so pasting replaces the old text, and LF and CR LF
    // each part two lines.
    tk::PressKey('V', {ssCtrl});
    EXPECT_EQ(Memo->Lines()->CommaText(), "x,y,z");
}

TEST_F(MemoTest, TheVerticalScrollBarFollowsTheViewAndScrollsIt) {
    Memo->SetScrollBars(ssVertical);
    EXPECT_TRUE(GetWindowLong(Memo->Handle(), GWL_STYLE) & WS_VSCROLL);
    // While all the text fits, the bar is there but disabled; it is not hidden.
    EXPECT_FALSE(Memo->ScrollBarsState().Enabled(true)) << "nothing to scroll yet";
    for (int i = 0; i < 30; ++i) Memo->Lines()->Add("row " + std::to_string(i));
    EXPECT_TRUE(Memo->ScrollBarsState().Enabled(true));
    tk::PressKey(VK_HOME, {ssCtrl});
    TRect bar = Memo->ScrollBarsState().BarRect(true);
    TRect window;
    GetWindowRect(Memo->Handle(), window);
    // The bar's rectangle is relative to the window, hence the added window position. The point
    // lies on the down arrow.
    tk::Click(TPoint{window.Left + bar.Left + 8, window.Top + bar.Bottom - 8});
    EXPECT_EQ(Memo->TopLine(), 1);
    EXPECT_EQ(Line(), 0) << "scrolling leaves the caret where it is";
    EXPECT_EQ(Memo->ScrollBarsState().Values(true).Pos, 1);
    tk::PressKey(VK_END, {ssCtrl});
    // The bar has to follow when the keyboard moves the view, not only when it is used itself.
    EXPECT_EQ(Memo->ScrollBarsState().Values(true).Pos, Memo->TopLine());
    Memo->SetScrollBars(ssNone);
    EXPECT_FALSE(GetWindowLong(Memo->Handle(), GWL_STYLE) & WS_VSCROLL);
}

TEST_F(MemoTest, WithoutWordWrapALongLineScrollsSidewaysWithTheHorizontalBar) {
    Memo->SetScrollBars(ssBoth);
    EXPECT_FALSE(GetWindowLong(Memo->Handle(), GWL_STYLE) & WS_HSCROLL) << "word wrap leaves no sideways scrolling";
    // The horizontal bar asked for above appears only now, without SetScrollBars being called
    // again.
    Memo->SetWordWrap(false);
    EXPECT_TRUE(GetWindowLong(Memo->Handle(), GWL_STYLE) & WS_HSCROLL);
    Memo->SetText("A line far longer than the memo is wide, so that it has to scroll sideways");
    tk::PressKey(VK_END);
    // A reference, so the later calls to Values read the position as it is then.
    const TWindowScrollBars& bars = Memo->ScrollBarsState();
    Integer scrolled = bars.Values(false).Pos;
    EXPECT_GT(scrolled, 0);
    // The view has moved far enough to bring the caret at the line's end inside the client area.
    EXPECT_LT(GetCaretInfo().Pos.X, Memo->ClientWidth());
    TRect bar = bars.BarRect(false);
    TRect window;
    GetWindowRect(Memo->Handle(), window);
    tk::Click(TPoint{window.Left + bar.Left + 8, window.Top + bar.Top + 8});
    EXPECT_LT(bars.Values(false).Pos, scrolled) << "the left arrow scrolls back";
    tk::PressKey(VK_HOME);
    EXPECT_EQ(bars.Values(false).Pos, 0);
}
