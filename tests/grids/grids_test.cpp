// String and draw grids driven through the headless message path: moving with the keys,
// editing in place, SelectCell refusing, sizing and moving columns with the mouse,
// scrolling, and the grids' form descriptions.

#include <gtest/gtest.h>

#include <map>

#include "backend/headless/testkit.h"
#include "rtl/filer.h"
#include "ui/core/windows.h"
#include "ui/grids/inplaceedit.h"
#include "ui/grids/stringgrid.h"

using namespace vcl;
namespace tk = vcl::testkit;

namespace {

// A shown form with a focused string grid, whose first row and first column are fixed. Tests
// create the session first, so the form goes before it. The default size is five rows by five
// columns, and the current cell starts at (1, 1).
struct TGridForm {
    TForm* Form;
    TStringGrid* Grid;

    explicit TGridForm(Integer rows = 5, Integer cols = 5) {
        Form = new TForm(nullptr);
        Form->SetName("Form");
        Form->SetPosition(poDesigned);
        Form->SetBounds(50, 50, 400, 300);
        Grid = new TStringGrid(Form);
        Grid->SetName("Grid");
        Grid->SetParent(Form);
        Grid->SetBounds(10, 10, 340, 200);
        Grid->SetRowCount(rows);
        Grid->SetColCount(cols);
        // Each cell holds its own column and row, such as "3:2" for column 3 in row 2. After a
        // move or a resize the text therefore tells where a cell came from.
        for (Integer r = 0; r < rows; ++r)
            for (Integer c = 0; c < cols; ++c) Grid->SetCells(c, r, std::to_string(c) + ":" + std::to_string(r));
        Form->Show();
        // Key presses go to the focused control, so without this the keyboard tests would not
        // reach the grid.
        Grid->SetFocus();
        tk::ProcessMessages();
    }
    ~TGridForm() { Form->Free(); }

    // Column first, then row, the order used for grid coordinates throughout these tests.
    TGridCoord Current() const { return {Grid->Col(), Grid->Row()}; }
    TPoint CellCentre(Integer col, Integer row) const {
        // The result is in the grid's client coordinates, as Click with a control expects. Drag
        // needs it converted by ScreenPoint first. The cell should be scrolled into view.
        TRect r = Grid->CellRect(col, row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
};

} // namespace

TEST(StringGrid, ArrowsPagesAndHomeEndMoveTheCurrentCell) {
    tk::TTestSession session;
    // Twenty rows and eight columns make row 19 and column 7 the last ones, which the End keys
    // below must reach.
    TGridForm f(20, 8);
    // Each step starts from the cell the previous one left, so the order of the table matters.
    // Left from column 1 and Up from row 1 stay where they are, because index 0 is fixed.
    struct TStep {
        Word Key;
        TShiftState Shift;
        TGridCoord Expected;
    } steps[] = {
        {VK_RIGHT, {}, {2, 1}},        {VK_DOWN, {}, {2, 2}},  {VK_LEFT, {}, {1, 2}},
        {VK_LEFT, {}, {1, 2}},         // the fixed column is not entered
        {VK_UP, {}, {1, 1}},           {VK_UP, {}, {1, 1}},    {VK_END, {}, {7, 1}},
        {VK_HOME, {}, {1, 1}},         {VK_END, {ssCtrl}, {7, 19}}, {VK_HOME, {ssCtrl}, {1, 1}},
    };
    for (const TStep& s : steps) {
        tk::PressKey(s.Key, s.Shift);
        EXPECT_EQ(f.Current(), s.Expected) << "after key " << s.Key;
    }
    // The page length depends on how many rows fit the window, so it is asked from the grid
    // instead of being written as a number.
    Integer page = f.Grid->VisibleRowCount();
    ASSERT_GT(page, 1);
    tk::PressKey(VK_NEXT);
    EXPECT_EQ(f.Grid->Row(), 1 + page);
    tk::PressKey(VK_PRIOR);
    EXPECT_EQ(f.Grid->Row(), 1);
    // Shift and the arrows select a block with goRangeSelect.
    tk::PressKey(VK_RIGHT, {ssShift});
    tk::PressKey(VK_DOWN, {ssShift});
    EXPECT_EQ(f.Grid->Selection(), (TGridRect{1, 1, 2, 2}));
    // Without Shift the block collapses to the new current cell, one row below (2, 2).
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(f.Grid->Selection(), (TGridRect{2, 3, 2, 3}));
}

TEST(StringGrid, ASelectCellThatRefusesKeepsTheCurrentCell) {
    tk::TTestSession session;
    TGridForm f;
    std::vector<std::string> asked;
    // Records each question and refuses just one cell, so the log also shows that the grid asks
    // before it moves.
    f.Grid->OnSelectCell = [&](TObject*, Integer col, Integer row, bool& can) {
        asked.push_back(std::to_string(col) + "," + std::to_string(row));
        can = !(col == 2 && row == 1);
    };
    tk::PressKey(VK_RIGHT);
    EXPECT_EQ(f.Current(), (TGridCoord{1, 1}));
    tk::Click(f.Grid, f.CellCentre(2, 1));
    EXPECT_EQ(f.Current(), (TGridCoord{1, 1})) << "the mouse is refused too";
    tk::Click(f.Grid, f.CellCentre(3, 2));
    EXPECT_EQ(f.Current(), (TGridCoord{3, 2}));
    // Column and row are set in two separate moves. From (3, 2) the first asks for (2, 2) and
    // succeeds; the second asks for (2, 1) and is refused, leaving the new column in place.
    f.Grid->SetCol(2);
    f.Grid->SetRow(1);
    EXPECT_EQ(f.Current(), (TGridCoord{2, 2})) << "Col moved, Row was refused";
    // The five entries match the five attempts in order: a key, two clicks and the two
    // assignments.
    EXPECT_EQ(asked, (std::vector<std::string>{"2,1", "2,1", "3,2", "2,2", "2,1"}));
}

TEST(StringGrid, TheInplaceEditorEditsCommitsAndCancels) {
    tk::TTestSession session;
    TGridForm f;
    // Adds the option to those already set, so the grid's other behaviour stays as it was.
    f.Grid->SetOptions(f.Grid->Options() + TGridOptions{goEditing});
    std::vector<std::string> set;
    // Notes what is handed over as the edited text. Only a commit should appear here, so the
    // cancelled edit must leave no entry.
    f.Grid->OnSetEditText = [&](TObject*, Integer col, Integer row, const std::string& v) {
        set.push_back(std::to_string(col) + "," + std::to_string(row) + "=" + v);
    };
    // F2 shows the editor with the text selected; End and typing append; Enter commits.
    tk::PressKey(VK_F2);
    ASSERT_TRUE(f.Grid->EditorMode());
    TInplaceEdit* editor = f.Grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->Focused());
    EXPECT_EQ(editor->Text(), "1:1");
    // The editor is a control of its own laid exactly over the cell.
    EXPECT_EQ(editor->BoundsRect(), f.Grid->CellRect(1, 1));
    // End drops the selection and puts the caret behind the text. Without it the typed letter
    // would replace "1:1".
    tk::PressKey(VK_END);
    tk::TypeText("x");
    tk::PressKey(VK_RETURN);
    EXPECT_FALSE(f.Grid->EditorMode());
    // After a commit the focus must return to the grid, or the typing that follows would go
    // nowhere.
    EXPECT_TRUE(f.Grid->Focused());
    EXPECT_EQ(f.Grid->Cells(1, 1), "1:1x");

    // Typing starts the editor and replaces the text; Escape cancels.
    tk::TypeText("abc");
    ASSERT_TRUE(f.Grid->EditorMode());
    EXPECT_EQ(editor->Text(), "abc");
    // The grid keeps the committed "1:1x", since the typed text lived only in the editor.
    tk::PressKey(VK_ESCAPE);
    EXPECT_FALSE(f.Grid->EditorMode());
    EXPECT_EQ(f.Grid->Cells(1, 1), "1:1x");

    // An arrow commits and moves; Backspace edits.
    tk::TypeText("new");
    // Backspace works inside the editor, leaving "ne"; the arrow after it stores that text and
    // then leaves the cell.
    tk::PressKey(VK_BACK);
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(f.Grid->Cells(1, 1), "ne");
    EXPECT_EQ(f.Current(), (TGridCoord{1, 2}));
    EXPECT_FALSE(f.Grid->EditorMode());
    EXPECT_EQ(set, (std::vector<std::string>{"1,1=1:1x", "1,1=ne"}));

    // A click on the current cell opens the editor too.
    tk::Click(f.Grid, f.CellCentre(1, 2));
    EXPECT_TRUE(f.Grid->EditorMode());
}

TEST(StringGrid, TabMovesAcrossAndWrapsWithGoTabs) {
    tk::TTestSession session;
    // With one fixed row and column, a 3 x 3 grid leaves four cells to visit, so the second Tab
    // already has to wrap.
    TGridForm f(3, 3);
    f.Grid->SetOptions(f.Grid->Options() + TGridOptions{goTabs});
    tk::PressKey(VK_TAB);
    EXPECT_EQ(f.Current(), (TGridCoord{2, 1}));
    tk::PressKey(VK_TAB);
    EXPECT_EQ(f.Current(), (TGridCoord{1, 2})) << "wraps to the next row";
    // Shift with Tab undoes the wrap and returns to the end of the row above.
    tk::PressKey(VK_TAB, {ssShift});
    EXPECT_EQ(f.Current(), (TGridCoord{2, 1}));
}

TEST(StringGrid, DraggingATitleLineSizesTheColumn) {
    tk::TTestSession session;
    TGridForm f;
    f.Grid->SetOptions(f.Grid->Options() + TGridOptions{goColSizing, goRowSizing});
    TRect title = f.Grid->CellRect(1, 0);
    // The right edge of a cell rectangle is exclusive, so this point lies on the line between two
    // titles, which is where sizing takes hold.
    TPoint from = tk::ScreenPoint(f.Grid, {title.Right, title.Top + 5});
    tk::Drag(from, {from.X + 30, from.Y});
    // The default width is 64, and dragging by 30 makes it 94; the neighbour keeps its 64.
    EXPECT_EQ(f.Grid->ColWidths(1), 94);
    EXPECT_EQ(f.Grid->ColWidths(2), 64);
    // The next column used to begin one pixel after the old edge, the width of the grid line, and
    // has moved by 30 more.
    EXPECT_EQ(f.Grid->CellRect(2, 1).Left, title.Right + 31) << "the next column moved along";
    TRect fixed = f.Grid->CellRect(0, 2);
    // The same on the lower line of a cell in the fixed column. Dragging up by 10 makes the row 10
    // lower.
    from = tk::ScreenPoint(f.Grid, {fixed.Left + 5, fixed.Bottom});
    tk::Drag(from, {from.X, from.Y - 10});
    EXPECT_EQ(f.Grid->RowHeights(2), 14);
    // Without goColSizing the same drag selects instead.
    f.Grid->SetOptions(f.Grid->Options() - TGridOptions{goColSizing});
    from = tk::ScreenPoint(f.Grid, {title.Right, title.Top + 5});
    tk::Drag(from, {from.X + 30, from.Y});
    EXPECT_EQ(f.Grid->ColWidths(1), 94);
}

TEST(StringGrid, DraggingATitleMovesTheColumnWithItsCells) {
    tk::TTestSession session;
    TGridForm f;
    f.Grid->SetOptions(f.Grid->Options() + TGridOptions{goColMoving});
    std::vector<std::pair<Integer, Integer>> moves;
    f.Grid->OnColumnMoved = [&](TObject*, Integer from, Integer to) { moves.push_back({from, to}); };
    // A width unlike that of the other columns shows whether it moves along with the cells.
    f.Grid->SetColWidths(1, 40);
    tk::Drag(tk::ScreenPoint(f.Grid, f.CellCentre(1, 0)), tk::ScreenPoint(f.Grid, f.CellCentre(3, 0)));
    EXPECT_EQ(moves, (std::vector<std::pair<Integer, Integer>>{{1, 3}}));
    // Column 1 is now third, and the old columns 2 and 3 have each moved one place to the left, so
    // column 1 shows the texts of the former column 2.
    EXPECT_EQ(f.Grid->Cells(3, 2), "1:2");
    EXPECT_EQ(f.Grid->Cells(1, 2), "2:2");
    EXPECT_EQ(f.Grid->ColWidths(3), 40) << "the width travels with the column";
}

TEST(StringGrid, ScrollingKeepsTheFocusedCellInView) {
    tk::TTestSession session;
    TGridForm f(60, 20);
    // Twenty-five steps from row 1 end at row 26, far beyond the first screenful.
    for (int i = 0; i < 25; ++i) tk::PressKey(VK_DOWN);
    EXPECT_EQ(f.Grid->Row(), 26);
    EXPECT_GT(f.Grid->TopRow(), 1);
    TRect cell = f.Grid->CellRect(f.Grid->Col(), f.Grid->Row());
    ASSERT_FALSE(cell.IsEmpty());
    EXPECT_LE(cell.Bottom, f.Grid->ClientHeight()) << "the current row shows in full";
    // Row 26 is the last one shown in full, so the view has not scrolled further than was needed.
    EXPECT_EQ(f.Grid->TopRow() + f.Grid->VisibleRowCount() - 1, 26) << "scrolled just far enough";
    tk::PressKey(VK_END);
    // Column 19 is the last of the twenty; its rectangle must lie within the client width after
    // the jump.
    cell = f.Grid->CellRect(19, f.Grid->Row());
    ASSERT_FALSE(cell.IsEmpty());
    EXPECT_LE(cell.Right, f.Grid->ClientWidth());
    tk::PressKey(VK_HOME, {ssCtrl});
    // Row and column 0 are fixed, so 1 is the smallest value for the first scrolled row or column.
    EXPECT_EQ(f.Grid->TopRow(), 1);
    EXPECT_EQ(f.Grid->LeftCol(), 1);

    // The scroll bar's arrow scrolls the view and leaves the current cell where it was.
    ASSERT_TRUE(GetWindowLong(f.Grid->Handle(), GWL_STYLE) & WS_VSCROLL);
    // The client area ends where the scroll bar begins. Eight pixels right of its lower corner and
    // eight up is inside the arrow at the bottom of the bar.
    TPoint corner = f.Grid->ClientToScreen({f.Grid->ClientWidth(), f.Grid->ClientHeight()});
    tk::Click(TPoint{corner.X + 8, corner.Y - 8});     // the down arrow
    EXPECT_EQ(f.Grid->TopRow(), 2);
    EXPECT_EQ(f.Grid->Row(), 1);
    // A value far too large is cut back until the last row, 59, is at the bottom. The first
    // visible row plus the number of visible rows then equals the count of 60.
    f.Grid->SetTopRow(1000);
    EXPECT_EQ(f.Grid->TopRow() + f.Grid->VisibleRowCount(), 60) << "the last row ends the view";
}

TEST(StringGrid, CountsAndListsKeepTheirRules) {
    tk::TTestSession session;
    TGridForm f(4, 3);
    try {
        // Three fixed columns out of three would leave no cell to select, so the call is refused.
        f.Grid->SetFixedCols(3);
        FAIL();
    } catch (const EInvalidGridOperation& e) {
        EXPECT_EQ(e.Message(), "Fixed column count must be less than column count");
    }
    // The list is a view on the grid and not a copy: writing to it changes the cell, as the check
    // through Cells shows. Its length is the number of columns.
    TStrings* row = f.Grid->Rows(2);
    EXPECT_EQ(row->Count(), 3);
    EXPECT_EQ(row->Strings(1), "1:2");
    row->SetStrings(0, "head");
    EXPECT_EQ(f.Grid->Cells(0, 2), "head");
    f.Grid->Cols(1)->Clear();
    EXPECT_EQ(f.Grid->Cells(1, 3), "");
    // Clearing has emptied the column's texts but kept its rows, so the first free place is index
    // 0.
    EXPECT_EQ(f.Grid->Cols(1)->Add("first"), 0);
    EXPECT_EQ(f.Grid->Cells(1, 0), "first");
    // Inserting would need an extra column, while the length of a row list is fixed by the grid.
    EXPECT_THROW(row->Insert(0, "x"), EInvalidGridOperation);
    f.Grid->SetCol(2);
    f.Grid->SetRow(3);
    // The current cell is in row 3, which disappears here, so it has to move up to the last
    // remaining row.
    f.Grid->SetRowCount(2);
    EXPECT_EQ(f.Grid->Row(), 1) << "the current cell stays inside";
    EXPECT_EQ(f.Grid->Cells(1, 3), "") << "dropped rows lose their cells";
    // Writing outside the grid raises an exception, although reading the dropped row just above
    // gave an empty string.
    EXPECT_THROW(f.Grid->SetCells(9, 0, "x"), EInvalidGridOperation);
}

TEST(GridStreaming, GridsRoundTripThroughAFormDescription) {
    tk::TTestSession session;
    // The reader looks classes up by name, so they must be known before the text is read.
    RegisterClasses({TForm::StaticClass(), TStringGrid::StaticClass(), TDrawGrid::StaticClass()});
    std::string text;
    {
        TGridForm f(7, 4);
        f.Grid->SetFixedCols(2);
        f.Grid->SetOptions(TGridOptions{goFixedVertLine, goEditing, goTabs, goRowSelect});
        f.Grid->SetColWidths(3, 120);
        // The default height is set first and row 5 afterwards, so the copy must bring back 18 for
        // ordinary rows and 30 for that one.
        f.Grid->SetDefaultRowHeight(18);
        f.Grid->SetRowHeights(5, 30);
        f.Grid->SetScrollBars(ssVertical);
        f.Grid->SetFixedColor(clYellow);
        auto* draw = new TDrawGrid(f.Form);
        draw->SetName("Draw");
        draw->SetParent(f.Form);
        draw->SetBorderStyle(bsNone);
        draw->SetGridLineWidth(2);
        f.Form->Hide();
        // The text is taken while the form is alive and hidden; it outlives the block, so the copy
        // is built from nothing else.
        text = ComponentToString(f.Form);
    }
    auto* form = new TForm(nullptr);
    ReadComponentFromString(text, form);
    auto* grid = dynamic_cast<TStringGrid*>(form->FindComponent("Grid"));
    auto* draw = dynamic_cast<TDrawGrid*>(form->FindComponent("Draw"));
    ASSERT_TRUE(grid && draw);
    EXPECT_EQ(grid->RowCount(), 7);
    EXPECT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->FixedCols(), 2);
    EXPECT_EQ(grid->Options(), (TGridOptions{goFixedVertLine, goEditing, goTabs, goRowSelect}));
    EXPECT_EQ(grid->ColWidths(3), 120);
    // Column 2 was never changed and must still have the default width next to the stored 120 of
    // column 3.
    EXPECT_EQ(grid->ColWidths(2), 64);
    EXPECT_EQ(grid->RowHeights(5), 30);
    EXPECT_EQ(grid->RowHeights(4), 18);
    EXPECT_EQ(grid->ScrollBars(), ssVertical);
    EXPECT_EQ(grid->FixedColor(), clYellow);
    EXPECT_EQ(draw->BorderStyle(), bsNone);
    EXPECT_EQ(draw->GridLineWidth(), 2);
    // A second writing must match the first, which catches stored properties not named above.
    EXPECT_EQ(ComponentToString(form), text);
    form->Free();
}

TEST(DrawGrid, OnDrawCellGetsEachCellWithItsState) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetPosition(poDesigned);
    form->SetBounds(50, 50, 400, 300);
    auto* grid = new TDrawGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 340, 200);
    // Keyed by column and row. A cell that is painted again overwrites its earlier state, so the
    // map holds the latest one.
    std::map<std::pair<Integer, Integer>, TGridDrawState> states;
    grid->OnDrawCell = [&](TObject*, Integer col, Integer row, TRect rect, TGridDrawState state) {
        // The rectangle passed to the handler must be the one the grid reports for that cell.
        EXPECT_EQ(rect, grid->CellRect(col, row));
        states[{col, row}] = state;
    };
    form->Show();
    grid->SetFocus();
    // Extends the selection from (1, 1) to (2, 1), so the anchor and the current cell are
    // different cells.
    tk::PressKey(VK_RIGHT, {ssShift});
    // Forgets what was painted before the key press, so the checks see only the repaint that
    // follows.
    states.clear();
    grid->Invalidate();
    // Paints at once instead of waiting for the message loop, so the map is filled before it is
    // read.
    grid->Update();
    EXPECT_EQ(states[std::make_pair(0, 0)], TGridDrawState{gdFixed});
    EXPECT_EQ(states[std::make_pair(1, 0)], TGridDrawState{gdFixed});
    EXPECT_EQ(states[std::make_pair(1, 1)], TGridDrawState{gdSelected}) << "the anchor";
    EXPECT_EQ(states[std::make_pair(2, 1)], TGridDrawState{gdFocused}) << "the current cell shows the focus, not the highlight";
    EXPECT_EQ(states[std::make_pair(3, 1)], TGridDrawState{});
    grid->SetOptions(grid->Options() + TGridOptions{goDrawFocusSelected});
    // There is no Invalidate before this call, so changing the options must itself have marked the
    // grid for painting.
    grid->Update();
    EXPECT_EQ(states[std::make_pair(2, 1)], (TGridDrawState{gdSelected, gdFocused}));
    // The handler refers to the local map, so the form is freed while the map still exists.
    form->Free();
}

TEST(StringGrid, DraggingAFixedCellMovesTheRow) {
    tk::TTestSession session;
    TGridForm f;
    f.Grid->SetOptions(f.Grid->Options() + TGridOptions{goRowMoving});
    std::vector<std::pair<Integer, Integer>> moves;
    f.Grid->OnRowMoved = [&](TObject*, Integer from, Integer to) { moves.push_back({from, to}); };
    // Rows are moved by their cell in the fixed column. Row 3 is dropped on row 1, so the old rows
    // 1 and 2 each go down by one.
    tk::Drag(tk::ScreenPoint(f.Grid, f.CellCentre(0, 3)), tk::ScreenPoint(f.Grid, f.CellCentre(0, 1)));
    EXPECT_EQ(moves, (std::vector<std::pair<Integer, Integer>>{{3, 1}}));
    EXPECT_EQ(f.Grid->Cells(2, 1), "2:3");
    EXPECT_EQ(f.Grid->Cells(2, 2), "2:1");
}

TEST(StringGrid, TheScrollThumbScrollsOnReleaseOrWhileDraggedWithThumbTracking) {
    tk::TTestSession session;
    TGridForm f(60, 3);
    TPoint origin = f.Grid->ClientToScreen({0, 0});
    // The bar starts at the right end of the client area, and its arrow takes the first 16 pixels.
    // Eight more reach into the thumb, which touches the arrow while the view is at the top.
    TPoint thumb{origin.X + f.Grid->ClientWidth() + 8, origin.Y + 16 + 8};   // just below the up arrow
    TPoint bottom{thumb.X, origin.Y + f.Grid->ClientHeight() - 20};
    // The largest first row possible: from there the view ends with row 59.
    Integer last = 60 - f.Grid->VisibleRowCount();
    for (bool tracking : {false, true}) {
        // The pass before has scrolled to the end, so the view is reset; otherwise the thumb would
        // not be under the starting point.
        f.Grid->SetTopRow(1);
        f.Grid->SetOptions(tracking ? f.Grid->Options() + TGridOptions{goThumbTracking}
                                    : f.Grid->Options() - TGridOptions{goThumbTracking});
        tk::MouseMove(thumb);
        tk::MouseDown(thumb);
        tk::MouseMove(bottom);
        // Checked while the button is still down. Without tracking the view has not moved yet;
        // with it, the view has already followed the thumb to the end.
        EXPECT_EQ(f.Grid->TopRow(), tracking ? last : 1) << (tracking ? "tracking" : "not tracking");
        tk::MouseUp(bottom);
        EXPECT_EQ(f.Grid->TopRow(), last);
        EXPECT_EQ(f.Grid->Row(), 1) << "the current cell stays";
    }
}
