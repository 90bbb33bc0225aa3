// TComboBox: the drop-down list by keyboard and mouse, the notifications in their order,
// typing in the field, owner drawing and the simple style.

#include "stdctrls_fixture.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/combobox.h"

using namespace stdtest;

namespace {

// Keeps the CBN_ codes that reach the combo box, as a descendant acting on them would.
class TLoggingCombo : public TComboBox {
public:
    using TComboBox::TComboBox;
    // Holds the high word of WParam for each CN_COMMAND, in order of arrival. Tests clear it after
    // focusing or clicking, so that a comparison covers just the gesture under test.
    std::vector<Word> Codes;
    int CloseUps = 0;
    // Records before calling the inherited Dispatch, so a code is already in the log when the
    // handlers it triggers run. Swapping the two would let notifications sent from inside a
    // handler be logged ahead of the one that caused them.
    void Dispatch(TMessage& m) override {
        if (m.Msg == CN_COMMAND) {
            Codes.push_back(HIWORD(m.WParam));
            if (HIWORD(m.WParam) == CBN_CLOSEUP) ++CloseUps;
        }
        TComboBox::Dispatch(m);
    }
};

// Records the owner-drawing calls.
class TDrawingCombo : public TComboBox {
public:
    using TComboBox::TComboBox;
    struct TDraw {
        Integer Index;
        TRect Rect;
        TOwnerDrawState State;
    };
    std::vector<Integer> Measured;
    std::vector<TDraw> Drawn;

protected:
    // Gives each row its own height, 18, 20 and 22 pixels for items 0 to 2, so that a rectangle
    // computed from the wrong item's height shows up in the tests.
    void MeasureItem(Integer index, Integer& height) override {
        Measured.push_back(index);
        height = 18 + 2 * index;
    }
    void DrawItem(Integer index, TRect rect, TOwnerDrawState state) override {
        Drawn.push_back({index, rect, state});
        TComboBox::DrawItem(index, rect, state);
    }
};

class ComboBoxTest : public TFormFixture {
protected:
    // The style is set before the items go in, and the message queue is emptied last, so a test
    // starts with a combo that has no pending work. T lets a test substitute one of the recording
    // descendants.
    template <typename T = TComboBox>
    T* MakeCombo(TComboBoxStyle style, std::initializer_list<const char*> items) {
        auto* combo = Make<T>("ComboBox1", Bounds(10, 10, 150, 21));
        combo->SetStyle(style);
        for (const char* s : items) combo->Items()->Add(s);
        tk::ProcessMessages();
        return combo;
    }
    // Looks the list up in the headless backend by its handle, so tests can check the real
    // window's visibility and kind apart from what the control reports about itself.
    THeadlessWindow* ListWindow(TCustomComboBox* combo) {
        return tk::Headless().FindWindow(HandleValue(combo->ListBox()->Handle()));
    }
};

} // namespace

TEST_F(ComboBoxTest, ChoosingWithTheKeyboardNotifiesInOrderAndFiresOnChange) {
    auto* combo = MakeCombo<TLoggingCombo>(csDropDownList, {"Red", "Green", "Blue", "Black"});
    std::vector<std::string> events;
    combo->OnChange = [&](TObject*) { events.push_back("change " + combo->Text()); };
    combo->OnDropDown = [&](TObject*) { events.push_back("dropdown"); };
    // Adds " open" if the combo still reports itself dropped down. The plain "closeup" expected
    // below therefore also proves that DroppedDown() is already false when the event fires.
    combo->OnCloseUp = [&](TObject*) { events.push_back(std::string("closeup") + (combo->DroppedDown() ? " open" : "")); };
    combo->SetFocus();
    combo->Codes.clear();
    PressAlt(VK_DOWN);
    ASSERT_TRUE(combo->DroppedDown());
    EXPECT_TRUE(ListWindow(combo)->Visible());
    EXPECT_EQ(ListWindow(combo)->Kind(), TBackendWindowKind::Popup);
    EXPECT_TRUE(combo->Focused()) << "the list never takes the focus";
    // With nothing chosen, the first Down highlights item 0 and the second item 1. Only the list
    // box's own index moves; the combo's waits for Enter.
    tk::PressKey(VK_DOWN);
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(combo->ItemIndex(), -1) << "moving through the open list chooses nothing yet";
    EXPECT_EQ(combo->ListBox()->ItemIndex(), 1);
    tk::PressKey(VK_RETURN);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_FALSE(ListWindow(combo)->Visible());
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "Green");
    // The accepted selection is announced before the change, and the close-up comes last. OnChange
    // reads Text() while it runs, so "change Green" shows that the new text is in place by then.
    EXPECT_EQ(combo->Codes, (std::vector<Word>{CBN_DROPDOWN, CBN_SELENDOK, CBN_SELCHANGE, CBN_CLOSEUP}));
    EXPECT_EQ(events, (std::vector<std::string>{"dropdown", "change Green", "closeup"}));

    // Escape cancels: nothing changes, the close-up still comes.
    combo->Codes.clear();
    events.clear();
    tk::PressKey(VK_F4);
    // End moves the highlight to item 3, "Black", which gives Escape something to discard;
    // ItemIndex must still be 1 afterwards.
    tk::PressKey(VK_END);
    tk::PressKey(VK_ESCAPE);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Codes, (std::vector<Word>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(events, (std::vector<std::string>{"dropdown", "closeup"}));
    // CloseUps is not reset together with Codes, so it covers both halves: one close-up from Enter
    // and one from Escape.
    EXPECT_EQ(combo->CloseUps, 2);
}

TEST_F(ComboBoxTest, OnSelectTakesTheSelectionChangeFromOnChange) {
    auto* combo = MakeCombo(csDropDownList, {"one", "two", "three"});
    int changes = 0, selects = 0, clicks = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    combo->OnSelect = [&](TObject*) { ++selects; };
    combo->OnClick = [&](TObject*) { ++clicks; };
    combo->SetFocus();
    // From -1 the two presses choose item 0 and then item 1, each firing OnSelect and OnClick
    // once. OnChange stays silent because a handler is assigned to OnSelect.
    tk::PressKey(VK_DOWN);
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(combo->ItemIndex(), 1) << "the arrows choose at once while the list is closed";
    EXPECT_EQ(selects, 2);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(changes, 0);
    combo->SetItemIndex(2);
    EXPECT_EQ(selects, 2) << "choosing from code notifies nothing";
    EXPECT_EQ(combo->Text(), "three");
}

TEST_F(ComboBoxTest, TheMouseOpensTheListChoosesAnItemAndAClickBesideItCancels) {
    auto* combo = MakeCombo<TLoggingCombo>(csDropDownList, {"alpha", "beta", "gamma", "delta", "epsilon"});
    combo->SetDropDownCount(3);
    tk::Click(combo);
    ASSERT_TRUE(combo->DroppedDown()) << "released over the box the list stays open";
    TComboListBox* list = combo->ListBox();
    // The height follows DropDownCount and not the item count: three rows plus 2 pixels, so
    // 16-pixel rows would give 50.
    EXPECT_EQ(list->Height(), 3 * list->ItemHeight() + 2);
    EXPECT_EQ(list->Width(), combo->Width());
    EXPECT_TRUE(list->ScrollBars().Visible(true)) << "five items, three rows";
    // ItemRect is in the list's client coordinates, and the offset of 5 and 3 pixels lands inside
    // the row. Item 2 is the last of the three rows in view, so no scrolling is needed to reach
    // it.
    TRect r = list->ItemRect(2);
    tk::MouseMove(list, {r.Left + 5, r.Top + 3});
    EXPECT_EQ(list->ItemIndex(), 2) << "the highlight follows the pointer";
    tk::Click(list, {r.Left + 5, r.Top + 3});
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->Text(), "gamma");
    combo->Codes.clear();
    tk::Click(combo);
    ASSERT_TRUE(combo->DroppedDown());
    // The point lies well outside both the box, which ends at 160, 31, and its list. The click has
    // to cancel, leaving "gamma" at index 2 chosen.
    tk::Click(Form, {350, 250});
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Codes, (std::vector<Word>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));

    // Pressing on the box and releasing over an item chooses it in one gesture.
    tk::MouseDown(tk::ScreenPoint(combo));
    ASSERT_TRUE(combo->DroppedDown());
    // Measured again now that the list has been reopened, since the earlier rectangle belonged to
    // item 2. The move that follows is made with the button still down.
    r = list->ItemRect(0);
    tk::MouseMove(tk::ScreenPoint(list, {r.Left + 5, r.Top + 3}));
    tk::MouseUp(tk::ScreenPoint(list, {r.Left + 5, r.Top + 3}));
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->Text(), "alpha");
}

TEST_F(ComboBoxTest, TypingInTheFieldNotifiesEditChangesAndAnOpenListFollows) {
    auto* combo = MakeCombo<TLoggingCombo>(csDropDown, {"Apple", "Apricot", "Banana"});
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    tk::Click(combo, {20, 8});
    combo->Codes.clear();
    tk::TypeText("Ap");
    EXPECT_EQ(combo->Text(), "Ap");
    EXPECT_EQ(changes, 2);
    // Each character sends an update and then a change, so two letters give two pairs and two
    // OnChange calls. Although "Ap" starts two items, typing alone chooses none and ItemIndex
    // stays -1.
    EXPECT_EQ(combo->Codes, (std::vector<Word>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
    EXPECT_EQ(combo->ItemIndex(), -1);
    PressAlt(VK_DOWN);
    // The text becomes "Apr", which "Apple" no longer matches, so the highlight goes to "Apricot"
    // at index 1. Enter then takes the highlighted item into the field.
    tk::TypeText("r");
    EXPECT_EQ(combo->ListBox()->ItemIndex(), 1) << "the open list shows the first item the text starts";
    tk::PressKey(VK_RETURN);
    EXPECT_EQ(combo->Text(), "Apricot");
    EXPECT_EQ(combo->ItemIndex(), 1);
    tk::PressKey(VK_HOME);
    tk::PressKey(VK_END, {ssShift});
    EXPECT_EQ(combo->SelText(), "Apricot") << "Home and End belong to the field";
    combo->SetText("Cherry");
    // The four changes are the letters "A", "p" and "r" plus the choice made with Enter. SetText
    // adds none and leaves ItemIndex at 1, even though "Cherry" is not in the list.
    EXPECT_EQ(changes, 4) << "text set by the program is no edit";
    EXPECT_EQ(combo->ItemIndex(), 1);
}

TEST_F(ComboBoxTest, ADropDownListFindsItemsByTheirFirstLetters) {
    auto* combo = MakeCombo(csDropDownList, {"Berlin", "Bern", "Brno", "Paris", "Prague"});
    combo->SetFocus();
    tk::TypeText("p");
    EXPECT_EQ(combo->Text(), "Paris");
    // No item starts with "pp", so the repeated letter steps on to the next item beginning with
    // "p".
    tk::TypeText("p");
    EXPECT_EQ(combo->Text(), "Prague");
    // Lets the collected letters expire; without the pause "ber" would be added to the earlier
    // ones. The "n" typed later follows at once, so the search text grows to "bern" and passes
    // over "Berlin".
    tk::AdvanceClock(2000);
    tk::TypeText("ber");
    EXPECT_EQ(combo->Text(), "Berlin");
    tk::TypeText("n");
    EXPECT_EQ(combo->Text(), "Bern");
}

TEST_F(ComboBoxTest, OwnerDrawnItemsAreMeasuredAndDrawnWithTheirStatesAndTheField) {
    auto* combo = MakeCombo<TDrawingCombo>(csOwnerDrawVariable, {});
    for (const char* s : {"a", "b", "c"}) combo->Items()->Add(s);
    EXPECT_EQ(combo->Measured, (std::vector<Integer>{0, 1, 2}));
    // The field's height comes from ItemHeight, 16 plus 8 pixels, and not from the heights
    // MeasureItem returned for the rows.
    EXPECT_EQ(combo->Height(), 16 + 8) << "the field is ItemHeight high";
    combo->SetItemIndex(1);
    combo->SetFocus();
    combo->Drawn.clear();
    combo->Repaint();
    ASSERT_EQ(combo->Drawn.size(), 1u);
    EXPECT_EQ(combo->Drawn[0].Index, 1);
    // odComboBoxEdit tells drawing in the field from drawing in a list row. The rows checked below
    // carry neither it nor odFocused.
    EXPECT_EQ(combo->Drawn[0].State, (TOwnerDrawState{odSelected, odFocused, odComboBoxEdit}));
    tk::PressKey(VK_F4);
    combo->Drawn.clear();
    combo->ListBox()->Repaint();
    ASSERT_EQ(combo->Drawn.size(), 3u);
    Integer width = combo->ListBox()->ClientWidth();
    // Rows are stacked by their measured heights: item 0 covers 0 to 18, item 1 18 to 38 and item
    // 2 38 to 60. With 2 more pixels the list is 62 high.
    EXPECT_EQ(combo->Drawn[0].Rect, (TRect{0, 0, width, 18}));
    EXPECT_EQ(combo->Drawn[1].Rect, (TRect{0, 18, width, 38}));
    EXPECT_EQ(combo->Drawn[1].State, TOwnerDrawState{odSelected});
    EXPECT_EQ(combo->Drawn[2].State, TOwnerDrawState{});
    EXPECT_EQ(combo->ListBox()->Height(), 18 + 20 + 22 + 2);
    tk::PressKey(VK_ESCAPE);
}

TEST_F(ComboBoxTest, ASimpleComboShowsItsListAndChoosesAtOnce) {
    auto* combo = MakeCombo<TLoggingCombo>(csSimple, {"north", "south", "east", "west"});
    // In this style the list is a child of the combo and shares its height with the field, so the
    // 21 pixels from MakeCombo have to grow before any rows can be clicked.
    combo->SetHeight(120);
    tk::ProcessMessages();
    TComboListBox* list = combo->ListBox();
    EXPECT_EQ(list->Parent(), combo);
    EXPECT_TRUE(list->Showing());
    int doubles = 0;
    combo->OnDblClick = [&](TObject*) { ++doubles; };
    TRect r = list->ItemRect(2);
    tk::Click(list, {r.Left + 5, r.Top + 3});
    EXPECT_EQ(combo->Text(), "east");
    EXPECT_TRUE(combo->Focused());
    // Nothing drops down here, so no close-up follows the selection change and it remains the last
    // code.
    EXPECT_EQ(combo->Codes.back(), CBN_SELCHANGE);
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(combo->Text(), "west");
    // The double click lands on the list, yet it is the combo's own OnDblClick that fires, and
    // just once.
    tk::DblClick(tk::ScreenPoint(list, {r.Left + 5, r.Top + 3}));
    EXPECT_EQ(doubles, 1);
}
