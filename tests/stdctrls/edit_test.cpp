// TEdit: typing, the caret and the selection by keyboard and mouse, the clipboard, undo
// and the options that shape what goes in.

#include "stdctrls_fixture.h"
#include "ui/core/caret.h"
#include "ui/core/clipbrd.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/popupwindow.h"

using namespace stdtest;

namespace {

class EditTest : public TFormFixture {
protected:
    TEdit* Edit = nullptr;
    int Changes = 0;

    // OnChange is attached before the click, and the click gives the edit the focus, so each test
    // can type straight away and Changes counts from zero.
    void SetUp() override {
        TFormFixture::SetUp();
        Edit = Make<TEdit>("Edit1", Bounds(10, 10, 200, 21));
        Edit->OnChange = [this](TObject*) { ++Changes; };
        tk::Click(Edit);
    }
    // The client point where the caret stands before character `pos`.
    TPoint PointOf(int pos) {
        // Moves the real caret and reads back where it stands, which works only while the edit has
        // the focus. It also drops any selection, so points have to be collected before the
        // gesture that uses them.
        Edit->SetSelStart(pos);
        TCaretInfo caret = GetCaretInfo();
        return {caret.Pos.X, caret.Pos.Y + caret.Size.cy / 2};
    }
    void Type(const std::string& text) { tk::TypeText(text); }
};

// An edit that keeps every paste to itself: the keys and the menu all send WM_PASTE.
class TGuardedEdit : public TEdit {
public:
    using TEdit::TEdit;
    int Pastes = 0;
    // Returns without the inherited handling, so the clipboard's text never gets in. The marker
    // inserted in its place shows where and how often a paste arrived.
    void Dispatch(TMessage& m) override {
        if (m.Msg == WM_PASTE) {
            ++Pastes;
            SetSelText("[paste]");
            return;
        }
        TEdit::Dispatch(m);
    }
};

} // namespace

TEST_F(EditTest, TypedTextArrivesWithOneChangePerCharacterAndSetsModified) {
    EXPECT_TRUE(Edit->Focused());
    EXPECT_FALSE(Edit->Modified());
    Type("Hello");
    EXPECT_EQ(Edit->Text(), "Hello");
    EXPECT_EQ(Changes, 5);
    EXPECT_TRUE(Edit->Modified());
    EXPECT_EQ(Edit->SelStart(), 5);
    tk::PressKey(VK_BACK);
    EXPECT_EQ(Edit->Text(), "Hell");
    Edit->SetText("Reset");
    EXPECT_FALSE(Edit->Modified()) << "text set by the program is no modification";
    // The seven are five letters, one Backspace and the SetText.
    EXPECT_EQ(Changes, 7) << "setting Text fires OnChange too";
    EXPECT_EQ(Edit->SelStart(), 0);
}

TEST_F(EditTest, ArrowsHomeEndAndShiftSelectAndCtrlMovesByWords) {
    Type("alpha beta, gamma");
    // One row is a key press and the selection expected after it. Rows build on one another, so
    // inserting or reordering one changes what the later ones must expect.
    struct TStep {
        Word Key;
        TShiftState Shift;
        int SelStart;
        std::string SelText;
    } steps[] = {
        {VK_HOME, {}, 0, ""},
        {VK_RIGHT, {ssShift}, 0, "a"},
        {VK_RIGHT, {ssShift, ssCtrl}, 0, "alpha "},
        {VK_RIGHT, {ssShift, ssCtrl}, 0, "alpha beta"},
        {VK_RIGHT, {ssShift, ssCtrl}, 0, "alpha beta, "},
        {VK_LEFT, {}, 0, ""},                       // collapses to the selection's start
        {VK_END, {ssShift}, 0, "alpha beta, gamma"},
        {VK_RIGHT, {}, 17, ""},                     // collapses to the end
        {VK_LEFT, {ssCtrl}, 12, ""},
        {VK_LEFT, {ssCtrl, ssShift}, 10, ", "},
        {VK_HOME, {ssShift}, 0, "alpha beta, "},  // the anchor stays at 12
    };
    // Runs all the steps on the same edit without a reset. Moving by words from 0 stops at 6, 10
    // and 12, because the comma counts as a word of its own together with the space after it.
    for (const TStep& s : steps) {
        tk::PressKey(s.Key, s.Shift);
        EXPECT_EQ(Edit->SelStart(), s.SelStart) << "key " << s.Key;
        EXPECT_EQ(Edit->SelText(), s.SelText) << "key " << s.Key;
    }
    tk::PressKey('A', {ssCtrl});
    EXPECT_EQ(Edit->SelLength(), 17);
}

TEST_F(EditTest, TheCaretMovesByCodePointsThroughMultiByteCharacters) {
    // Two-, three- and four-byte characters, typed without keys of their own.
    Type("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E" "b");
    // The literal is split before "b" because a hex escape would otherwise take the letter as
    // another digit. The text is 1 + 2 + 3 + 4 + 1 = 11 bytes long, but positions count its five
    // characters.
    EXPECT_EQ(Edit->Text(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E" "b");
    EXPECT_EQ(Edit->SelStart(), 5) << "five characters";
    tk::PressKey(VK_LEFT);
    tk::PressKey(VK_LEFT, {ssShift});
    EXPECT_EQ(Edit->SelStart(), 3);
    EXPECT_EQ(Edit->SelText(), "\xF0\x9D\x84\x9E");
    // Collapses the selection to its start at 3. Backspace then removes the whole three-byte
    // character before the caret, and Delete the whole four-byte one after it.
    tk::PressKey(VK_LEFT);
    tk::PressKey(VK_BACK);
    EXPECT_EQ(Edit->Text(), "a\xC3\xA9\xF0\x9D\x84\x9E" "b");
    tk::PressKey(VK_DELETE);
    EXPECT_EQ(Edit->Text(), "a\xC3\xA9" "b");
}

TEST_F(EditTest, ClickPlacesTheCaretDragSelectsAndDoubleClickSelectsAWord) {
    Type("one two three");
    // All three points are taken up front because PointOf moves the caret. Position 4 is the start
    // of "two", 7 its end and 11 lies after "thr".
    TPoint at4 = PointOf(4), at7 = PointOf(7), at11 = PointOf(11);
    tk::Click(Edit, at7);
    EXPECT_EQ(Edit->SelStart(), 7);
    EXPECT_EQ(Edit->SelLength(), 0);
    // Extends from the caret left at 7 by the plain click, back to 4. The drag below also runs
    // from right to left, and SelStart still reports the lower end.
    tk::Click(Edit, at4, mbLeft, {ssShift});
    EXPECT_EQ(Edit->SelText(), "two");
    tk::Drag(tk::ScreenPoint(Edit, at11), tk::ScreenPoint(Edit, at4));
    EXPECT_EQ(Edit->SelStart(), 4);
    EXPECT_EQ(Edit->SelText(), "two thr");
    tk::DblClick(tk::ScreenPoint(Edit, {PointOf(5).X, at4.Y}));
    EXPECT_EQ(Edit->SelText(), "two ") << "a word takes its trailing space";
}

TEST_F(EditTest, CutCopyPasteAndUndoGoThroughTheClipboard) {
    Type("Hello world");
    tk::PressKey(VK_LEFT, {ssShift, ssCtrl});
    tk::PressKey('X', {ssCtrl});
    EXPECT_EQ(Clipboard().AsText(), "world");
    EXPECT_EQ(Edit->Text(), "Hello ");
    tk::PressKey(VK_HOME);
    tk::PressKey('V', {ssCtrl});
    EXPECT_EQ(Edit->Text(), "worldHello ");
    tk::PressKey('Z', {ssCtrl});
    EXPECT_EQ(Edit->Text(), "Hello ") << "undo takes the paste back";
    // Undo is itself a step that can be undone, so pressing the key again switches between the two
    // states and does not go further back.
    tk::PressKey('Z', {ssCtrl});
    EXPECT_EQ(Edit->Text(), "worldHello ") << "undoing the undo redoes";
    tk::PressKey(VK_END);
    tk::PressKey(VK_LEFT, {ssShift});
    tk::PressKey(VK_INSERT, {ssCtrl});
    EXPECT_EQ(Clipboard().AsText(), " ");
    tk::PressKey(VK_HOME);
    // No space parts the two words after the paste, so one move by word takes in the whole text,
    // trailing space included.
    tk::PressKey(VK_RIGHT, {ssShift, ssCtrl});
    tk::PressKey(VK_DELETE, {ssShift});
    EXPECT_EQ(Clipboard().AsText(), "worldHello ");
    EXPECT_EQ(Edit->Text(), "");
    tk::PressKey(VK_INSERT, {ssShift});
    tk::PressKey(VK_INSERT, {ssShift});
    EXPECT_EQ(Edit->Text(), "worldHello worldHello ");
}

TEST_F(EditTest, TypingIsOneUndoStepUntilTheCaretMoves) {
    Type("abc");
    // Moving the caret closes the typing step, so "X" becomes a step of its own and undoing it
    // leaves "abc" whole.
    tk::PressKey(VK_LEFT);
    Type("X");
    EXPECT_EQ(Edit->Text(), "abXc");
    tk::PressKey('Z', {ssCtrl});
    EXPECT_EQ(Edit->Text(), "abc");
    EXPECT_TRUE(Edit->CanUndo());
    // CanUndo was still true because the undo could be reversed. Once that is cleared, the key
    // changes nothing.
    Edit->ClearUndo();
    tk::PressKey('Z', {ssCtrl});
    EXPECT_EQ(Edit->Text(), "abc");
}

TEST_F(EditTest, MaxLengthStopsTypingWithABeepAndCutsAPasteShort) {
    Edit->SetMaxLength(5);
    Type("abcdefg");
    EXPECT_EQ(Edit->Text(), "abcde");
    // Five of the seven letters fit; "f" and "g" are refused with one beep each.
    EXPECT_EQ(tk::BeepLog().size(), 2u);
    Edit->SetText("ab");
    Edit->SetSelStart(1);
    Clipboard().SetAsText("123456");
    // With two of five characters used there is room for three, so "123" goes in at position 1 and
    // the rest is dropped.
    tk::PressKey('V', {ssCtrl});
    EXPECT_EQ(Edit->Text(), "a123b");
}

TEST_F(EditTest, ReadOnlyTextCanBeSelectedAndCopiedButNotChanged) {
    Type("fixed");
    Edit->SetReadOnly(true);
    Type("x");
    tk::PressKey(VK_BACK);
    tk::PressKey('A', {ssCtrl});
    tk::PressKey('X', {ssCtrl});
    EXPECT_EQ(Edit->Text(), "fixed");
    // Emptied so that the text found afterwards can come only from Ctrl+C and not from the Ctrl+X
    // pressed before.
    Clipboard().SetAsText("");
    tk::PressKey('C', {ssCtrl});
    EXPECT_EQ(Clipboard().AsText(), "fixed");
}

TEST_F(EditTest, CharCaseAndOemConvertChangeWhatGoesIn) {
    struct TCase {
        TEditCharCase CharCase;
        bool Oem;
        const char* Typed;
        const char* Expected;
    } cases[] = {
        {ecUpperCase, false, "Mixed \xC3\xA4\xD1\x8F", "MIXED \xC3\x84\xD0\xAF"},
        {ecLowerCase, false, "MiXeD \xC3\x84", "mixed \xC3\xA4"},
        {ecNormal, true, "\xC3\xA9\xE2\x82\xAC\xC3\x80", "\xC3\xA9?A"},
    };
    for (const TCase& c : cases) {
        // Each case starts from an empty field and sets both options, so nothing carries over from
        // the one before. In the last case a character that cannot be converted turns into "?",
        // and another falls back to a plain "A".
        Edit->SetText("");
        Edit->SetCharCase(c.CharCase);
        Edit->SetOEMConvert(c.Oem);
        Type(c.Typed);
        EXPECT_EQ(Edit->Text(), c.Expected);
    }
    Edit->SetCharCase(ecNormal);
    Edit->SetOEMConvert(false);
    Edit->SetText("Keep Case");
    Edit->SetCharCase(ecUpperCase);
    EXPECT_EQ(Edit->Text(), "KEEP CASE") << "switching converts the text there";
}

TEST_F(EditTest, APasswordIsKeptButNeitherShownNorCopied) {
    Edit->SetPasswordChar('*');
    Type("secret");
    EXPECT_EQ(Edit->Text(), "secret");
    // A known text on the clipboard shows whether copy or cut wrote to it. Cut must also leave the
    // password in place, not just refuse to copy it.
    Clipboard().SetAsText("before");
    tk::PressKey('A', {ssCtrl});
    tk::PressKey('C', {ssCtrl});
    tk::PressKey('X', {ssCtrl});
    EXPECT_EQ(Clipboard().AsText(), "before");
    EXPECT_EQ(Edit->Text(), "secret");
}

TEST_F(EditTest, AutoSelectSelectsAllWhenTabbedIntoButNotWhenClicked) {
    auto* other = Make<TEdit>("Edit2", Bounds(10, 40, 200, 21));
    other->SetText("second");
    Edit->SetText("first");
    tk::PressKey(VK_TAB);
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(other->SelText(), "second");
    tk::PressKey(VK_TAB, {ssShift});
    EXPECT_EQ(Edit->SelText(), "first");
    tk::Click(other, {3, 5});
    EXPECT_EQ(other->SelLength(), 0);
    other->SetAutoSelect(false);
    // The focus is in the second edit after the click, so the first Tab leaves it for Edit1 and
    // the next comes back. With AutoSelect off that return selects nothing.
    tk::PressKey(VK_TAB);
    tk::PressKey(VK_TAB);
    EXPECT_EQ(other->SelLength(), 0);
}

TEST_F(EditTest, LongTextScrollsSoThatTheCaretStaysInside) {
    Type("The quick brown fox jumps over the lazy dog and keeps on running");
    TRect client = Edit->ClientRect();
    TCaretInfo caret = GetCaretInfo();
    EXPECT_TRUE(caret.Visible);
    EXPECT_GE(caret.Pos.X, 0);
    // The text is much wider than the 200-pixel field, so a caret within the client width is
    // possible only if the text has scrolled.
    EXPECT_LT(caret.Pos.X, client.Width()) << "the text scrolled left";
    tk::PressKey(VK_HOME);
    // Unscrolled, the text starts 2 pixels in from the left edge.
    EXPECT_EQ(GetCaretInfo().Pos.X, 2) << "back at the start, unscrolled";
    tk::PressKey(VK_END);
    EXPECT_LT(GetCaretInfo().Pos.X, client.Width());
}

TEST_F(EditTest, EnterInASingleLineEditBeepsUnlessAHandlerTakesIt) {
    tk::PressKey(VK_RETURN);
    EXPECT_EQ(tk::BeepLog().size(), 1u);
    Edit->OnKeyPress = [](TObject*, char32_t& key) {
        // Setting the key to 0 swallows the character, so the edit never sees Enter and the beep
        // count stays at one.
        if (key == U'\r') key = 0;
    };
    tk::PressKey(VK_RETURN);
    EXPECT_EQ(tk::BeepLog().size(), 1u);
    EXPECT_EQ(Edit->Text(), "");
}

TEST_F(EditTest, TheContextMenuOffersWhatTheSelectionAllowsAndRunsIt) {
    Type("menu text");
    tk::PressKey(VK_LEFT, {ssShift, ssCtrl});
    tk::Click(Edit, mbRight);
    TCommandPopup* menu = Edit->ContextMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> enabled;
    // Separators have empty captions and are skipped. Paste is missing from the expected list
    // since nothing has been put on the clipboard yet; the cut below makes it available.
    for (const auto& item : menu->Items())
        if (!item.Caption.empty() && item.Enabled) enabled.push_back(item.Caption);
    EXPECT_EQ(enabled, (std::vector<std::string>{"&Undo", "Cu&t", "&Copy", "&Delete", "Select &All"}));
    EXPECT_TRUE(Edit->Focused()) << "the menu never takes the focus";
    // The first Down highlights Undo and the second Cut.
    tk::PressKey(VK_DOWN);
    tk::PressKey(VK_DOWN);
    tk::PressKey(VK_RETURN);  // Cut
    EXPECT_EQ(Edit->ContextMenu(), nullptr);
    EXPECT_EQ(Edit->Text(), "menu ");
    EXPECT_EQ(Clipboard().AsText(), "text");

    // The mouse chooses too; a click beside the menu only closes it.
    tk::Click(Edit, mbRight);
    ASSERT_NE(Edit->ContextMenu(), nullptr);
    tk::Click(TPoint{5, 5});
    EXPECT_EQ(Edit->ContextMenu(), nullptr);
    EXPECT_EQ(Edit->Text(), "menu ");
    tk::Click(Edit, mbRight);
    // Fetched again because the earlier popup went away when its command was chosen; the old
    // pointer must not be reused.
    menu = Edit->ContextMenu();
    ASSERT_NE(menu, nullptr);
    TPoint menuOrigin = menu->ClientToScreen({0, 0});
    // Counts down the menu: 3 pixels of edge, the Undo row of 17, a separator of 8, two rows for
    // Cut and Copy, then 8 more to land inside Paste, 70 in all. A change to the row heights or
    // the order of the items breaks this sum.
    tk::MouseMove(TPoint{menuOrigin.X + 30, menuOrigin.Y + 3 + 17 + 8 + 17 * 2 + 8});  // Paste
    EXPECT_EQ(menu->Items()[static_cast<size_t>(menu->HotIndex())].Caption, "&Paste");
    tk::Click(TPoint{menuOrigin.X + 30, menuOrigin.Y + 3 + 17 + 8 + 17 * 2 + 8});
    EXPECT_EQ(Edit->Text(), "menu text");
}

TEST_F(EditTest, EveryWayOfPastingSendsWmPasteToTheEdit) {
    auto* guarded = Make<TGuardedEdit>("Guarded", Bounds(10, 40, 200, 21));
    tk::Click(guarded);
    Clipboard().SetAsText("clip");
    tk::PressKey('V', {ssCtrl});
    tk::PressKey(VK_INSERT, {ssShift});
    guarded->PasteFromClipboard();
    tk::Click(guarded, mbRight);
    ASSERT_NE(guarded->ContextMenu(), nullptr);
    // Chooses the menu item by the accelerator of "&Paste", the fourth way after Ctrl+V,
    // Shift+Insert and the method call. Each marker leaves the caret behind it, so the four stand
    // in a row.
    tk::PressKey('P');
    EXPECT_EQ(guarded->Pastes, 4);
    EXPECT_EQ(guarded->Text(), "[paste][paste][paste][paste]");
}

TEST_F(EditTest, AutoSizeFollowsTheFontHeight) {
    EXPECT_EQ(Edit->Height(), 21);
    Edit->Font()->SetHeight(-20);
    EXPECT_GT(Edit->Height(), 21);
    // Turned off before the height is set, so that the 40 pixels are kept when the font then
    // shrinks.
    Edit->SetAutoSize(false);
    Edit->SetHeight(40);
    Edit->Font()->SetHeight(-11);
    EXPECT_EQ(Edit->Height(), 40);
}
