// Focus, tab order and the keyboard path on a form built at run time.

#include <gtest/gtest.h>

#include <algorithm>

#include "backend/headless/testkit.h"
#include "test_controls.h"
#include "ui/core/application.h"
#include "ui/core/screen.h"
#include "ui/core/queue.h"
#include "ui/core/windows.h"

using namespace vcl;
using namespace uitest;
namespace tk = vcl::testkit;

namespace {

// A form with a top bar and a client panel holding a nested panel; three edits spread
// over them with a tab order that differs from their creation order.
struct TFocusForm {
    TForm* Form = nullptr;
    TTestPanel* Top = nullptr;
    TTestPanel* Client = nullptr;
    TTestPanel* Inner = nullptr;
    TTestEdit* First = nullptr;   // in Top
    TTestEdit* Second = nullptr;  // in Inner
    TTestEdit* Third = nullptr;   // in Client
    // Holds "enter" and "exit" entries with the edit's name, in the order the events fire. The
    // panels have no such handlers and leave no trace.
    std::vector<std::string> Log;

    // Tab order counts within one parent, so Top and Client are ranked against each other, and
    // Inner against Third. Walking into each panel in turn gives First, Second, Third and then
    // First again. Third is created before Second and lies above it, so neither creation order nor
    // position could produce this walk by accident.
    TFocusForm() {
        Form = new TForm(nullptr);
        Form->SetName("FocusForm");
        Form->SetBounds(100, 100, 400, 300);
        Top = Make<TTestPanel>(Form, Form, "Top");
        Top->SetAlign(alTop);
        Client = Make<TTestPanel>(Form, Form, "Client");
        Client->SetAlign(alClient);
        Inner = Make<TTestPanel>(Form, Client, "Inner", Bounds(10, 60, 200, 50));
        Third = Make<TTestEdit>(Form, Client, "Third", Bounds(10, 10, 100, 21));
        Second = Make<TTestEdit>(Form, Inner, "Second", Bounds(5, 5, 100, 21));
        First = Make<TTestEdit>(Form, Top, "First", Bounds(5, 5, 100, 21));
        // Tab order: Top (First), then Client: Inner (Second) before Third.
        Top->SetTabOrder(0);
        Client->SetTabOrder(1);
        Inner->SetTabOrder(0);
        Third->SetTabOrder(1);
        for (TTestEdit* e : {First, Second, Third}) {
            // The handlers hold this, so the object must stay where it was built and must not be
            // copied or moved.
            e->OnEnter = [this](TObject* s) { Log.push_back("enter " + static_cast<TControl*>(s)->Name()); };
            e->OnExit = [this](TObject* s) { Log.push_back("exit " + static_cast<TControl*>(s)->Name()); };
        }
    }
    // The tests declare the session before this object, so the form is freed while the session is
    // still alive. The log outlives the form as well, because members are destroyed after this
    // body has run.
    ~TFocusForm() { Form->Free(); }
};

} // namespace

TEST(Focus, TypingAndTabWalkTheTabOrderAndShiftTabWalksBack) {
    tk::TTestSession session;
    TFocusForm f;
    f.Form->Show();
    tk::ProcessMessages();
    // The form gives the focus to the first control in tab order when it activates.
    ASSERT_TRUE(f.First->Focused());

    tk::TypeText("ab");
    tk::PressKey(VK_TAB);
    EXPECT_TRUE(f.Second->Focused());
    tk::TypeText("Cd");
    tk::PressKey(VK_TAB);
    EXPECT_TRUE(f.Third->Focused());
    tk::TypeText("e!");
    tk::PressKey(VK_TAB);
    EXPECT_TRUE(f.First->Focused()) << "Tab wraps around to the first control";

    // Going back from First wraps around to Third, and the next step back reaches Second inside
    // the nested panel.
    tk::PressKey(VK_TAB, {ssShift});
    EXPECT_TRUE(f.Third->Focused());
    tk::PressKey(VK_TAB, {ssShift});
    EXPECT_TRUE(f.Second->Focused());

    // Each edit holds the text typed while it had the focus, so no character went to a neighbour
    // around a Tab.
    EXPECT_EQ(f.First->Typed, "ab");
    EXPECT_EQ(f.Second->Typed, "Cd");
    EXPECT_EQ(f.Third->Typed, "e!");
    EXPECT_EQ(f.Form->ActiveControl(), f.Second);
    EXPECT_EQ(Screen().ActiveControl(), f.Second);
    EXPECT_EQ(Screen().ActiveForm(), f.Form);
    // The Tab key itself never arrived as a key of the edits: the form used it.
    for (TTestEdit* e : {f.First, f.Second, f.Third})
        EXPECT_EQ(std::count(e->KeysReached.begin(), e->KeysReached.end(), VK_TAB), 0) << e->Name();
    // Shift went down while First had the focus back (for Shift+Tab).
    std::vector<Word> first{'A', 'B', VK_SHIFT};
    // Typing "ab" arrives as the key codes 'A' and 'B'. The second Shift press does not appear
    // here because Third had the focus by then.
    EXPECT_EQ(f.First->KeysReached, first);
}

TEST(Focus, EnterAndExitFireAlongThePathBetweenControls) {
    tk::TTestSession session;
    TFocusForm f;
    f.Form->Show();
    tk::ProcessMessages();
    // Activating the form already logged an enter for First, which is not part of this check.
    f.Log.clear();
    tk::Click(f.Third);
    tk::Click(f.Second);
    // Every exit comes before the enter that belongs to it. Moving from Third to Second goes down
    // into Inner, yet the edits see one plain pair of events.
    std::vector<std::string> expected{"exit First", "enter Third", "exit Third", "enter Second"};
    EXPECT_EQ(f.Log, expected);
}

TEST(Focus, KeyPreviewShowsKeysToTheFormFirstAndZeroSwallowsThem) {
    tk::TTestSession session;
    TFocusForm f;
    std::vector<std::string> order;
    f.Form->SetKeyPreview(true);
    // The key is passed by reference. Setting it to 0 ends its handling, so neither the edit's
    // OnKeyDown nor its own processing sees it.
    f.Form->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
        order.push_back("form " + std::to_string(key));
        if (key == 'X') key = 0;
    };
    f.Form->OnKeyPress = [&](TObject*, char32_t& ch) {
        // This handler works on characters and so leaves key-downs alone: for y the edit logs key
        // 89 but receives no text.
        if (ch == U'y') ch = 0;
    };
    f.First->OnKeyDown = [&](TObject*, Word& key, TShiftState) { order.push_back("edit " + std::to_string(key)); };
    f.Form->Show();
    tk::ProcessMessages();

    tk::PressKey('A');
    tk::PressKey('X');
    tk::TypeText("y");
    // 65 is 'A', 88 is 'X' and 89 is 'Y'. The entry "edit 88" is absent because the form cleared
    // that key.
    std::vector<std::string> expected{"form 65", "edit 65", "form 88", "form 89", "edit 89"};
    EXPECT_EQ(order, expected);
    // X was swallowed by the form: the control's own handling never saw its key-down,
    // though its character (already translated) still arrives; y's character was swallowed.
    std::vector<Word> reached{'A', 'Y'};
    EXPECT_EQ(f.First->KeysReached, reached);
    EXPECT_EQ(f.First->Typed, "ax");
}

TEST(Focus, KeyZeroInTheControlsOwnOnKeyDownNeverReachesTheControl) {
    tk::TTestSession session;
    TFocusForm f;
    f.First->OnKeyDown = [](TObject*, Word& key, TShiftState shift) {
        // The control's own handler can swallow a key too. The condition needs both Delete and
        // Ctrl, so the Ctrl press itself and a plain Delete go through.
        if (key == VK_DELETE && shift.Contains(ssCtrl)) key = 0;
    };
    f.Form->Show();
    tk::ProcessMessages();
    tk::PressKey(VK_DELETE, {ssCtrl});
    tk::PressKey(VK_DELETE);
    // The single VK_DELETE is from the second press; the one made with Ctrl held was cleared.
    std::vector<Word> reached{VK_CONTROL, VK_DELETE};
    EXPECT_EQ(f.First->KeysReached, reached);
}

TEST(Focus, ArrowKeysMoveWithinTheParentIgnoringTabStops) {
    tk::TTestSession session;
    TFocusForm f;
    auto* fourth = Make<TTestEdit>(f.Form, f.Client, "Fourth", Bounds(120, 10, 100, 21));
    // Fourth is a sibling of Third in Client and was added after it. Without a tab stop it is out
    // of reach for Tab but not for the arrow keys.
    fourth->SetTabStop(false);
    f.Form->Show();
    tk::ProcessMessages();
    tk::Click(f.Third);
    tk::PressKey(VK_DOWN);
    EXPECT_TRUE(fourth->Focused()) << "arrows do not skip controls without a tab stop";
    // Tab starts from Fourth, the end of the order, and wraps around to First.
    tk::PressKey(VK_TAB);
    EXPECT_TRUE(f.First->Focused()) << "Tab does";
}

TEST(Focus, HidingOrDisablingTheFocusedControlMovesTheActiveControlAway) {
    tk::TTestSession session;
    TFocusForm f;
    f.Form->Show();
    tk::ProcessMessages();
    tk::Click(f.Second);
    ASSERT_EQ(f.Form->ActiveControl(), f.Second);
    // The panel is hidden, not the edit. Second loses its place as active control because a
    // control can take the focus only if its parents are visible too.
    f.Inner->SetVisible(false);
    EXPECT_EQ(f.Form->ActiveControl(), nullptr);
    EXPECT_FALSE(f.Second->CanFocus());
    // Both ways of forcing the focus, SetFocus on the control and SetActiveControl on the form,
    // raise the same exception type.
    EXPECT_THROW(f.Second->SetFocus(), EInvalidOperation);
    try {
        f.Form->SetActiveControl(f.Second);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Cannot focus a disabled or invisible window");
    }
    // With no active control left, the starting point of the walk is not fixed here, so either of
    // the two edits still visible is accepted.
    tk::PressKey(VK_TAB);
    EXPECT_TRUE(f.Third->Focused() || f.First->Focused());
}

TEST(Focus, WmNextDlgCtlMovesForwardAndBack) {
    tk::TTestSession session;
    TFocusForm f;
    f.Form->Show();
    tk::ProcessMessages();
    // With a last argument of 0, the one before it gives the direction: 0 moves to the next
    // control, any other value to the previous one.
    SendMessage(f.Form->Handle(), WM_NEXTDLGCTL, 0, 0);
    EXPECT_TRUE(f.Second->Focused());
    SendMessage(f.Form->Handle(), WM_NEXTDLGCTL, 1, 0);
    EXPECT_TRUE(f.First->Focused());
    // With a last argument of 1, the one before it is the handle of the window to focus, so the
    // move can skip the tab order.
    SendMessage(f.Form->Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(f.Third->Handle()), 1);
    EXPECT_TRUE(f.Third->Focused());
}

TEST(Focus, EnterAsTabRemovesThePendingKeyMessagesAndMovesOn) {
    tk::TTestSession session;
    TFocusForm f;
    // What an Enter-as-Tab component does with the form's OnKeyDown.
    f.Form->SetKeyPreview(true);
    f.Form->OnKeyDown = [&](TObject*, Word& key, TShiftState shift) {
        if (key != VK_RETURN) return;
        // Clearing the key stops First from handling Enter, but the messages that follow the
        // key-down are still queued and have to be removed separately.
        key = 0;
        TMsg msg;
        // The range starting at WM_KEYDOWN takes in key-up and character messages. Removing them
        // is the whole job, so the body is empty. It happens before the focus moves, so nothing
        // left of this key press can act on the next control.
        while (PeekMessage(msg, f.Form->Handle(), WM_KEYDOWN, 264, PM_REMOVE)) {
        }
        // Shift selects the direction: Enter passes 0 and goes forward to Second, Shift+Enter
        // passes 1 and goes back to First.
        SendMessage(f.Form->Handle(), WM_NEXTDLGCTL, shift.Contains(ssShift) ? 1 : 0, 0);
    };
    int keyUps = 0;
    // Second is the control that has the focus after the first Enter, so a key-up left in the
    // queue would be counted here.
    f.Second->OnKeyUp = [&](TObject*, Word&, TShiftState) { ++keyUps; };
    f.Form->Show();
    tk::ProcessMessages();
    tk::TypeText("a");
    tk::PressKey(VK_RETURN);
    EXPECT_TRUE(f.Second->Focused());
    EXPECT_EQ(f.First->Chars, U"a") << "no character for the Enter key followed";
    EXPECT_EQ(keyUps, 0) << "nor its key-up, in the next control";
    tk::PressKey(VK_RETURN, {ssShift});
    EXPECT_TRUE(f.First->Focused());
}

TEST(Focus, KeysTypedWithAltHeldReachOnKeyDownWithTheirShiftState) {
    tk::TTestSession session;
    TFocusForm f;
    std::vector<std::string> seen;
    f.Form->SetKeyPreview(true);
    f.Form->OnKeyDown = [&](TObject*, Word& key, TShiftState shift) {
        seen.push_back(std::to_string(key) + (shift.Contains(ssAlt) ? " alt" : "") + (shift.Contains(ssCtrl) ? " ctrl" : ""));
    };
    std::vector<UINT> messages;
    Application().OnMessage = [&](TMsg& msg, bool&) {
        // Messages outside the keyboard range, such as painting or timers, would make the exact
        // comparison below unreliable. The handler leaves its second argument alone, so the
        // messages are still dispatched as usual.
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) messages.push_back(msg.message);
    };
    f.Form->Show();
    tk::ProcessMessages();
    // Alt is pressed and released by hand so that it stays down around the whole press of E.
    tk::KeyDown(VK_MENU);
    tk::PressKey('E');
    tk::KeyUp(VK_MENU);
    tk::PressKey('G', {ssCtrl});
    // 18 is Alt, 69 is 'E', 17 is Ctrl and 71 is 'G'. A modifier's own key-down already reports
    // that modifier as held.
    std::vector<std::string> expected{"18 alt", "69 alt", "17 ctrl", "71 ctrl"};
    EXPECT_EQ(seen, expected);
    // With Alt down, the whole sequence uses the WM_SYS messages, including the release of Alt
    // itself. Ctrl has no such effect, so the second row holds the ordinary ones. In both rows the
    // letter is released before its modifier.
    std::vector<UINT> keyMessages{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP,
                                  WM_KEYDOWN,    WM_KEYDOWN,    WM_CHAR,    WM_KEYUP,    WM_KEYUP};
    EXPECT_EQ(messages, keyMessages);
    // G is the seventh letter, so Ctrl+G gives character 7. Alt+E arrived as WM_SYSCHAR and added
    // nothing to the edit's characters.
    EXPECT_EQ(f.First->Chars, std::u32string(1, U'\x07')) << "Ctrl+G types the control character";
}
