// TListBox: owner drawing, single and multiple selection by mouse and keyboard, sorting,
// scrolling and the layout options.

#include "stdctrls_fixture.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/listbox.h"

using namespace stdtest;

namespace {

// Records every MeasureItem and DrawItem call the framework makes.
class TRecordingListBox : public TListBox {
public:
    using TListBox::TListBox;
    // One DrawItem call's arguments, copied so that a test can compare them once Repaint has
    // returned.
    struct TDraw {
        Integer Index;
        TRect Rect;
        TOwnerDrawState State;
    };
    // Indexes in call order. The recorder empties neither vector, so a test clears Drawn itself
    // just before the Repaint it wants to look at.
    std::vector<Integer> Measured;
    std::vector<TDraw> Drawn;

protected:
    // The height goes both ways: it arrives as ItemHeight and leaves as the row's own height.
    // Unequal heights make a wrong offset show: items 0 to 4 get 20, 25, 30, 35 and 40 pixels, so
    // they start at 0, 20, 45, 75 and 110.
    void MeasureItem(Integer index, Integer& height) override {
        Measured.push_back(index);
        EXPECT_EQ(height, ItemHeight()) << "the fixed height comes in";
        height = 20 + 5 * index;
    }
    // Records the call before passing it on unchanged, so the base class still does its drawing.
    void DrawItem(Integer index, TRect rect, TOwnerDrawState state) override {
        Drawn.push_back({index, rect, state});
        TListBox::DrawItem(index, rect, state);
    }
};

class ListBoxTest : public TFormFixture {
protected:
    // Pending messages are handled before the list is returned, so a test starts with them out of
    // the way. An empty item list is allowed, for tests that set options before adding items.
    TListBox* MakeList(std::initializer_list<const char*> items, TRect bounds = Bounds(10, 10, 150, 200)) {
        auto* list = Make<TListBox>("ListBox1", bounds);
        for (const char* s : items) list->Items()->Add(s);
        tk::ProcessMessages();
        return list;
    }
    // A client point 5 pixels in from the item's left edge and halfway down its row. It goes by
    // the current ItemRect, so take the point after any scrolling, not before.
    TPoint ItemPoint(TListBox* list, int index) {
        TRect r = list->ItemRect(index);
        return {r.Left + 5, r.Top + r.Height() / 2};
    }
    // Asks about each index in turn, so the result is in ascending order whatever order the items
    // were selected in.
    std::vector<int> SelectedItems(TListBox* list) {
        std::vector<int> out;
        for (int i = 0; i < list->Items()->Count(); ++i)
            if (list->Selected(i)) out.push_back(i);
        return out;
    }
};

} // namespace

TEST_F(ListBoxTest, AVariableOwnerDrawnListMeasuresEachItemAndDrawsItWhereTheHeightsPutIt) {
    auto* list = Make<TRecordingListBox>("ListBox1", Bounds(10, 10, 150, 120));
    // The style has to be set before the items go in: the check after the loop expects one
    // measurement for each Add, in order, before any Repaint is asked for.
    list->SetStyle(lbOwnerDrawVariable);
    for (const char* s : {"zero", "one", "two", "three", "four", "five"}) list->Items()->Add(s);
    EXPECT_EQ(list->Measured, (std::vector<Integer>{0, 1, 2, 3, 4, 5}));
    tk::Click(list, {5, 25});  // inside item 1 (20..45)
    EXPECT_EQ(list->ItemIndex(), 1);
    // Drops whatever the click caused to be drawn, so that Drawn[0] is the first row of the
    // Repaint below.
    list->Drawn.clear();
    list->Repaint();
    Integer width = list->ClientWidth();
    // Only a lower bound: the first four rows end at 110, while item 4 starts there and is cut off
    // by the 120-pixel control, so its drawing is left open.
    ASSERT_GE(list->Drawn.size(), 4u);
    struct TExpected {
        Integer Index;
        TRect Rect;
        TOwnerDrawState State;
    } expected[] = {
        {0, {0, 0, width, 20}, {}},
        {1, {0, 20, width, 45}, {odSelected, odFocused}},
        {2, {0, 45, width, 75}, {}},
        {3, {0, 75, width, 110}, {}},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list->Drawn[i].Index, expected[i].Index);
        EXPECT_EQ(list->Drawn[i].Rect, expected[i].Rect) << "item " << i;
        EXPECT_EQ(list->Drawn[i].State, expected[i].State) << "item " << i;
    }
    // Hit testing goes by the same measured heights: y 50 lies in item 2 (45..75), and y 115 in
    // item 4 (110..150), which counts although only its top shows.
    EXPECT_EQ(list->ItemAtPos({5, 50}, true), 2);
    EXPECT_EQ(list->ItemAtPos({5, 115}, true), 4);

    // Disabling keeps the selection but takes the focus mark away: item 1 goes from selected and
    // focused to selected and disabled.
    list->SetEnabled(false);
    list->Drawn.clear();
    list->Repaint();
    ASSERT_FALSE(list->Drawn.empty());
    EXPECT_EQ(list->Drawn[1].State, (TOwnerDrawState{odSelected, odDisabled}));
}

TEST_F(ListBoxTest, AFixedOwnerDrawnListMeasuresNothingAndDrawsRowsOfItemHeight) {
    auto* list = Make<TRecordingListBox>("ListBox1", Bounds(10, 10, 150, 120));
    list->SetStyle(lbOwnerDrawFixed);
    list->SetItemHeight(24);
    // Three rows of 24 pixels take 72 of the control's 120, so all three are drawn, and item 2
    // runs from 2 * 24 = 48 to 72.
    for (const char* s : {"a", "b", "c"}) list->Items()->Add(s);
    list->Drawn.clear();
    list->Repaint();
    EXPECT_TRUE(list->Measured.empty());
    ASSERT_EQ(list->Drawn.size(), 3u);
    EXPECT_EQ(list->Drawn[2].Rect, (TRect{0, 48, list->ClientWidth(), 72}));
    EXPECT_EQ(list->Drawn[0].State, TOwnerDrawState{});
}

TEST_F(ListBoxTest, OnDrawItemReplacesTheDrawingAndGetsTheCanvasReady) {
    auto* list = MakeList({"first", "second"});
    list->SetStyle(lbOwnerDrawFixed);
    list->SetItemIndex(0);
    std::vector<std::string> seen;
    // The brush must already have the right colour when the handler is called: the handler sets
    // none itself, and FillRect paints with what it finds.
    list->OnDrawItem = [&](TWinControl* control, Integer index, TRect rect, TOwnerDrawState state) {
        TCanvas* c = static_cast<TListBox*>(control)->Canvas();
        seen.push_back(std::to_string(index) + (state.Contains(odSelected) ? " selected" : ""));
        EXPECT_EQ(c->Brush()->Color(), state.Contains(odSelected) ? clHighlight : clWindow);
        c->FillRect(rect);
    };
    list->Repaint();
    // An exact match, so the Repaint has to call the handler once for each item, in order, and not
    // at all for the empty space below them.
    EXPECT_EQ(seen, (std::vector<std::string>{"0 selected", "1"}));
}

TEST_F(ListBoxTest, ClicksSelectOneItemAndTellOnClick) {
    auto* list = MakeList({"alpha", "beta", "gamma"});
    int clicks = 0, doubles = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    list->OnDblClick = [&](TObject*) { ++doubles; };
    tk::Click(list, ItemPoint(list, 2));
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_TRUE(list->Focused());
    // A single-selection list answers -1 here, even with an item selected; the count has a meaning
    // only with MultiSelect on.
    EXPECT_EQ(list->SelCount(), -1);
    // Three rows of 13 pixels end at 39, so y 150 is well inside the control but on no item.
    tk::Click(list, {5, 150});
    EXPECT_EQ(list->ItemIndex(), 2) << "below the items nothing changes";
    tk::DblClick(tk::ScreenPoint(list, ItemPoint(list, 0)));
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_EQ(doubles, 1);
    tk::Drag(tk::ScreenPoint(list, ItemPoint(list, 0)), tk::ScreenPoint(list, ItemPoint(list, 2)));
    EXPECT_EQ(list->ItemIndex(), 2) << "dragging moves the selection";
    // A lower bound, so the test does not fix how many OnClick calls the double click and the drag
    // make.
    EXPECT_GE(clicks, 5);
    list->SetItemIndex(1);
    EXPECT_TRUE(list->Selected(1));
    EXPECT_FALSE(list->Selected(2));
    // With three items, index 3 is the first one out of range. FAIL leaves the test if no
    // exception comes.
    try {
        list->Selected(3);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (3)");
    }
}

TEST_F(ListBoxTest, ExtendedSelectionTogglesWithCtrlAndSelectsRangesWithShift) {
    auto* list = MakeList({"0", "1", "2", "3", "4", "5", "6"});
    list->SetMultiSelect(true);
    int clicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    tk::Click(list, ItemPoint(list, 1));
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{1}));
    tk::Click(list, ItemPoint(list, 3), mbLeft, {ssCtrl});
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{1, 3}));
    // Shift replaces the selection with the range from the anchor, item 3, to the clicked item 5,
    // so item 1 drops out. The anchor stays at 3, and the next click therefore adds 0..3 to 3..5.
    tk::Click(list, ItemPoint(list, 5), mbLeft, {ssShift});
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{3, 4, 5})) << "the range starts at the last Ctrl-click";
    tk::Click(list, ItemPoint(list, 0), mbLeft, {ssShift, ssCtrl});
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{0, 1, 2, 3, 4, 5})) << "Ctrl+Shift adds the range";
    // Ctrl takes item 4 out, yet makes it both the focused item and the new anchor. The two
    // Shift+Down presses below then select from 4 to 5 and from 4 to 6.
    tk::Click(list, ItemPoint(list, 4), mbLeft, {ssCtrl});
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{0, 1, 2, 3, 5}));
    EXPECT_EQ(list->SelCount(), 5);
    EXPECT_EQ(list->ItemIndex(), 4) << "the focused item";
    tk::PressKey(VK_DOWN, {ssShift});
    tk::PressKey(VK_DOWN, {ssShift});
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{4, 5, 6}));
    // Ctrl+Up moves only the focus, from 6 to 5, and leaves the selection alone; Ctrl+Space then
    // toggles item 5 off.
    tk::PressKey(VK_UP, {ssCtrl});
    tk::PressKey(VK_SPACE, {ssCtrl});
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{4, 6}));
    tk::PressKey(VK_HOME);
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{0}));
    // Five mouse clicks and five key presses. The total includes Ctrl+Up, although that changes no
    // selection.
    EXPECT_EQ(clicks, 10);
    list->DeleteSelected();
    EXPECT_EQ(list->Items()->Count(), 6);
    EXPECT_EQ(list->Items()->Strings(0), "1");
}

TEST_F(ListBoxTest, PlainMultipleSelectionTogglesEachClickedItem) {
    auto* list = MakeList({"a", "b", "c", "d"});
    list->SetMultiSelect(true);
    list->SetExtendedSelect(false);
    tk::Click(list, ItemPoint(list, 0));
    tk::Click(list, ItemPoint(list, 2));
    // The second click on item 0 deselects it but leaves the focus there, which is where the Down
    // key below starts from.
    tk::Click(list, ItemPoint(list, 0));
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{2}));
    tk::PressKey(VK_DOWN);  // the focus moves from the last click, item 0
    tk::PressKey(VK_SPACE);
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{1, 2}));
    // With MultiSelect on, an empty selection counts as 0, not as the -1 of a single-selection
    // list.
    list->ClearSelection();
    EXPECT_EQ(list->SelCount(), 0);
    list->SelectAll();
    EXPECT_EQ(list->SelCount(), 4);
}

TEST_F(ListBoxTest, TheKeyboardMovesTheSelectionAndTypingFindsItems) {
    auto* list = MakeList({"Apple", "Banana", "Blueberry", "Cherry", "apricot", "Date"}, Bounds(10, 10, 150, 60));
    tk::Click(list, ItemPoint(list, 0));
    struct TStep {
        Word Key;
        const char* Typed;
        int Index;
    } steps[] = {
        {VK_DOWN, nullptr, 1}, {VK_END, nullptr, 5}, {VK_HOME, nullptr, 0},
        {VK_NEXT, nullptr, 3},  // to the last item in view: four rows show
        {0, "b", 1},           {0, "b", 2},          {0, "a", 4},           {VK_UP, nullptr, 3},
    };
    for (const TStep& s : steps) {
        if (s.Typed) tk::TypeText(s.Typed);
        else tk::PressKey(s.Key);
        EXPECT_EQ(list->ItemIndex(), s.Index) << (s.Typed ? s.Typed : "key");
        TRect r = list->ItemRect(list->ItemIndex());
        EXPECT_FALSE(r.IsEmpty()) << "the selected item is scrolled into view";
        // Lets the typed prefix run out. Without the pause the second "b" would join the first and
        // search for "bb".
        tk::AdvanceClock(1500);
    }
    // Taken one by one, "d" would find Date and "a" would then wrap round to Apple (0), so index 5
    // shows that the two letters were joined.
    tk::TypeText("da");
    EXPECT_EQ(list->ItemIndex(), 5) << "letters typed quickly make one prefix";
}

TEST_F(ListBoxTest, ASortedListKeepsItsOrderAndItemsKeepTheirObjects) {
    auto* list = MakeList({});
    list->SetSorted(true);
    TObject marker;
    for (const char* s : {"pear", "Apple", "fig", "banana"}) list->Items()->Add(s);
    // The object has to travel with its string to the sorted place, index 2. The marker is a local
    // of the test, so the list may hold the pointer but must not free it.
    list->Items()->AddObject("cherry", &marker);
    EXPECT_EQ(list->Items()->CommaText(), "Apple,banana,cherry,fig,pear");
    EXPECT_EQ(list->Items()->Objects(2), &marker);
    EXPECT_EQ(list->Items()->IndexOf("FIG"), 3);
    auto* unsorted = Make<TListBox>("ListBox2", Bounds(200, 10, 100, 100));
    for (const char* s : {"c", "a", "b"}) unsorted->Items()->Add(s);
    // Selects "c" while it is at index 0; sorting moves it to index 2.
    unsorted->SetItemIndex(0);
    unsorted->SetSorted(true);
    EXPECT_EQ(unsorted->Items()->CommaText(), "a,b,c");
    EXPECT_EQ(unsorted->ItemIndex(), 2) << "the selection stays with its item";
}

TEST_F(ListBoxTest, ALongListScrollsWithItsScrollBarTheWheelAndTheSelection) {
    auto* list = MakeList({}, Bounds(10, 10, 150, 100));
    EXPECT_FALSE(list->ScrollBars().Visible(true));
    for (int i = 0; i < 30; ++i) list->Items()->Add("Item " + std::to_string(i));
    EXPECT_TRUE(list->ScrollBars().Visible(true));
    int rows = list->VisibleRows();
    EXPECT_EQ(rows, list->ClientHeight() / 13);
    TRect bar = list->ScrollBars().BarRect(true);
    TRect window;
    GetWindowRect(list->Handle(), window);
    // BarRect counts from the window's corner, so the window's screen position is added. Eight
    // pixels in from the bar's left and bottom edges lies on the down arrow.
    TPoint downArrow{window.Left + bar.Left + 8, window.Top + bar.Bottom - 8};
    tk::Click(downArrow);
    EXPECT_EQ(list->TopIndex(), 1);
    tk::MouseDown(downArrow);
    // The press itself scrolls one row, the end of the delay a second, and each of the four
    // intervals one more: from 1 to 7.
    tk::AdvanceClock(TScrollTracker::ScrollRepeatDelay + 4 * TScrollTracker::ScrollRepeatInterval);
    tk::MouseUp(downArrow);
    EXPECT_EQ(list->TopIndex(), 1 + 1 + 1 + 4) << "held down, the arrow repeats on the clock";
    list->SetFocus();  // the wheel turns what has the focus
    tk::Wheel(tk::ScreenPoint(list), -WHEEL_DELTA);
    // One wheel notch scrolls three rows, 7 to 10.
    EXPECT_EQ(list->TopIndex(), 10);
    list->SetItemIndex(0);
    EXPECT_EQ(list->TopIndex(), 0);
    tk::Click(list, ItemPoint(list, 0));
    tk::PressKey(VK_END);
    // The last item comes in as the bottom row: with 7 rows in view, for example, the top one is
    // 23.
    EXPECT_EQ(list->TopIndex(), 30 - rows);
    EXPECT_EQ(list->ItemAtPos(ItemPoint(list, 29), true), 29);
    EXPECT_EQ(list->ItemAtPos({5, list->ClientHeight() - 1}, true), -1) << "below the last item";
    // With false, a point below the last item but inside the client area gives the item count, the
    // place for appending.
    EXPECT_EQ(list->ItemAtPos({5, list->ClientHeight() - 1}, false), 30);
    EXPECT_EQ(list->ItemAtPos({5, 500}, false), -1) << "outside the list";
}

TEST_F(ListBoxTest, IntegralHeightSnapsToWholeItemsAndColumnsFlowSideways) {
    auto* list = MakeList({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, Bounds(10, 10, 150, 100));
    list->SetIntegralHeight(true);
    EXPECT_EQ((list->ClientHeight()) % 13, 0);
    // Snapping may only shrink the control, not grow it past the height it was given.
    EXPECT_LE(list->Height(), 100);
    list->SetIntegralHeight(false);
    // 59 pixels in all: the frame and the horizontal bar take 20, which leaves exactly three rows
    // of 13.
    list->SetHeight(4 + 3 * 13 + 16);
    list->SetColumns(2);
    tk::ProcessMessages();
    EXPECT_TRUE(list->ScrollBars().Visible(false)) << "four columns of three do not fit in two";
    EXPECT_EQ(list->ClientHeight(), 3 * 13);
    // Items fill a column downwards first: with three rows, item 4 is in column 4 / 3 = 1 and row
    // 4 % 3 = 1.
    EXPECT_EQ(list->ItemRect(4).Left, list->ClientWidth() / 2);
    EXPECT_EQ(list->ItemRect(4).Top, 13);
    tk::Click(list, ItemPoint(list, 1));
    // Right moves by one column, which is three items: 1 to 4 to 7. Item 7 is in the third column,
    // so the view moves on and starts with item 3.
    tk::PressKey(VK_RIGHT);
    EXPECT_EQ(list->ItemIndex(), 4);
    tk::PressKey(VK_RIGHT);
    EXPECT_EQ(list->ItemIndex(), 7);
    EXPECT_EQ(list->TopIndex(), 3) << "scrolled one column on";
}
