// TDBGrid over an in-memory dataset: the rows are the data link's window, the grid and
// the dataset move together, cells edit records, rows are marked, columns follow the
// fields or keep their customisation.

#include "db/controls/dbconfirm.h"
#include "db/controls/dbgrid.h"
#include "dbcontrols_fixture.h"
#include "rtl/filer.h"
#include "ui/grids/inplaceedit.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/edit.h"

using namespace dbtest;

namespace {

// Opens the protected parts a test looks at.
class TTestDBGrid : public TDBGrid {
public:
    using TDBGrid::TDBGrid;
    using TCustomDBGrid::VertScrollBar;
    using TCustomGrid::InplaceEditor;
    std::vector<int> DrawnIds;  // the records the cells showed, one entry per cell
protected:
    // Paints the cell first, then notes which record it belongs to. The grid makes the row's
    // record active in the link while it draws the row, so the ID field reads that record and not
    // the current one. A dataset without an ID field adds nothing.
    void DrawColumnCell(const TRect& rect, Integer dataCol, TColumn* column, TGridDrawState state) override {
        TDBGrid::DrawColumnCell(rect, dataCol, column, state);
        if (TField* id = DataLink().DataSet()->FindField("ID")) DrawnIds.push_back(id->AsInteger());
    }
};

// Shows a grid over 1000 records, far more than fit on its screen, so moving about has to shift
// the window of records the data link holds.
class DBGridTest : public TDataFormFixture {
public:
    TTestDBGrid* Grid = nullptr;

    void SetUp() override {
        TDataFormFixture::SetUp();
        // The IDs run from 1 to 1000 in record order, so in an unchanged dataset an ID is also the
        // record number. The expected values in the tests build on this.
        OpenPeople(1000);
        Grid = Make<TTestDBGrid>("Grid", Bounds(10, 10, 400, 300));
        Grid->SetDataSource(Source);
        tk::ProcessMessages();
    }
    // With titles shown, grid row 0 is the title row and the data starts at row 1. Rows given to
    // ClickCell are grid rows, so tests add this offset.
    Integer FirstDataRow() const { return Grid->Options().Contains(dgTitles) ? 1 : 0; }
    // Column 0 is the indicator while that option is on, so ID is column 1 and NAME column 2. A
    // cell that is not on screen has an empty rectangle; the assertion then ends this helper, but
    // not the test that called it.
    void ClickCell(Integer col, Integer row, TShiftState shift = {}) {
        TRect r = Grid->CellRect(col, row);
        ASSERT_FALSE(r.IsEmpty()) << col << "," << row;
        tk::Click(Grid, TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}, mbLeft, shift);
    }
    // The ID of the record shown in data row `dataRow` (the link's window).
    int IdAtRow(int dataRow) {
        TDataLink& link = Grid->DataLink();
        // The fields read the record that is active in the link, so the row is made active for a
        // moment and the old one is put back. Without that, later field reads would come from the
        // wrong record. Rows count from 0 here, without the title.
        int active = link.ActiveRecord();
        link.SetActiveRecord(dataRow);
        int id = Id();
        link.SetActiveRecord(active);
        return id;
    }
    // The grid row and the dataset agree, and the window holds one screen of records.
    void ExpectInStep(int id) {
        EXPECT_EQ(Id(), id);
        // ActiveRecord counts from 0 within the window, the grid's Row includes the title: the
        // third record shown is ActiveRecord 2 and Row 3.
        EXPECT_EQ(Grid->Row(), FirstDataRow() + Grid->DataLink().ActiveRecord());
        EXPECT_EQ(IdAtRow(Grid->DataLink().ActiveRecord()), id);
        // Holds while the dataset has at least as many records as the grid has rows, as it does in
        // the tests that call this.
        EXPECT_EQ(Grid->DataLink().BufferCount(), Grid->VisibleRowCount());
        EXPECT_LE(People->BufferCount(), Grid->VisibleRowCount() + 1) << "the dataset holds no more than a screen";
    }
};

} // namespace

// Sends the moving keys and checks after each that the dataset and the grid stand on the same
// record; then the dataset is moved directly.
TEST_F(DBGridTest, TheKeyboardScrollsTheDataSetAndTheGridFollows) {
    Integer rows = Grid->VisibleRowCount();
    // The bounds keep the steps below meaningful: three Downs must stay on the first screen, and a
    // screen must be small against 1000 records.
    ASSERT_GT(rows, 5);
    ASSERT_LT(rows, 30);
    ClickCell(2, FirstDataRow());
    ASSERT_TRUE(Grid->Focused());
    ExpectInStep(1);
    for (int i = 0; i < 3; ++i) tk::PressKey(VK_DOWN);
    ExpectInStep(4);
    tk::PressKey(VK_NEXT);
    // Page Down moves by one screen: with 12 rows, from record 4 to record 16.
    ExpectInStep(4 + rows);
    tk::PressKey(VK_UP);
    ExpectInStep(3 + rows);
    tk::PressKey(VK_END, {ssCtrl});
    ExpectInStep(1000);
    EXPECT_EQ(Grid->Row(), FirstDataRow() + rows - 1) << "the last record shows on the last row";
    // The window ends at record 1000, so with 12 rows it begins at 1000 - 12 + 1 = 989.
    EXPECT_EQ(IdAtRow(0), 1000 - rows + 1);
    tk::PressKey(VK_PRIOR);
    ExpectInStep(1000 - rows);
    tk::PressKey(VK_HOME, {ssCtrl});
    ExpectInStep(1);
    // Already at the first record, Up must change nothing.
    tk::PressKey(VK_UP);
    ExpectInStep(1);
    // The dataset moved by the program: the grid follows.
    People->SetRecNo(500);
    ExpectInStep(500);
    People->Last();
    ExpectInStep(1000);
}

// The same agreement between grid and dataset, reached by the mouse, the wheel and scroll
// messages.
TEST_F(DBGridTest, ClicksTheWheelAndTheScrollBarMoveTheDataSet) {
    Integer rows = Grid->VisibleRowCount();
    ClickCell(2, FirstDataRow() + 4);
    ExpectInStep(5);
    ClickCell(0, FirstDataRow() + 2);  // the indicator
    ExpectInStep(3);
    // One wheel notch is 120 units and moves one record here, so three notches down lead from
    // record 3 to record 6.
    tk::Wheel(tk::ScreenPoint(Grid), -120 * 3);
    ExpectInStep(6);
    tk::Wheel(tk::ScreenPoint(Grid), 120);
    ExpectInStep(5);

    // Kept as a reference, so the checks further down read the values as they are after each
    // scroll. The range counts records from 0, which makes the maximum 999 for 1000 records.
    const TScrollValues& bar = Grid->VertScrollBar().Values(true);
    EXPECT_EQ(bar.Max, 999);
    EXPECT_EQ(bar.Page, rows);
    EXPECT_EQ(bar.Pos, 0) << "the bar stands for the first record shown";
    Grid->Perform(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    ExpectInStep(5 + rows);
    Grid->Perform(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    ExpectInStep(6 + rows);
    // The position counts from 0, so 499 asks for record 500.
    Grid->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 499), 0);
    ExpectInStep(500);
    // The bar gives the first record of the window, not the current one: if record 500 stood on
    // the fourth row, ActiveRecord would be 3 and the position 496.
    EXPECT_EQ(bar.Pos, 500 - 1 - Grid->DataLink().ActiveRecord());
    Grid->Perform(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    ExpectInStep(1000);
    // The last window begins at record 1000 - rows + 1, which is 1000 - rows when counted from 0.
    EXPECT_EQ(bar.Pos, 1000 - rows);
    Grid->Perform(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    ExpectInStep(1);
}

// Repaints the grid in the middle of the dataset and checks which records were read, then changes
// the height to see the window shrink and grow around the current record.
TEST_F(DBGridTest, PaintingReadsOnlyTheRowsThatShow) {
    Integer rows = Grid->VisibleRowCount();
    People->SetRecNo(700);
    // Lets the painting caused by the move finish before the list is cleared, so that just the
    // repaint asked for next is recorded.
    tk::ProcessMessages();
    Grid->DrawnIds.clear();
    Grid->Invalidate();
    tk::ProcessMessages();
    ASSERT_FALSE(Grid->DrawnIds.empty());
    std::vector<int> ids = Grid->DrawnIds;
    // The list has one entry for each cell drawn, so an ID repeats for the columns of its row.
    // Sorting and removing repeats leaves one ID for each record, to be compared with the visible
    // rows.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(static_cast<Integer>(ids.size()), rows);
    EXPECT_LE(ids.front(), 700);
    EXPECT_GE(ids.back(), 700);
    // Drawing makes other records active in the link for a moment and has to restore the current
    // one.
    EXPECT_EQ(Id(), 700) << "painting leaves the current record";
    // A taller grid asks for more records, a shorter one for fewer.
    Grid->SetHeight(150);
    tk::ProcessMessages();
    EXPECT_LT(Grid->VisibleRowCount(), rows);
    // Also checks that the link's buffer count has followed the new number of rows, with record
    // 700 still in the window.
    ExpectInStep(700);
    Grid->SetHeight(380);
    tk::ProcessMessages();
    EXPECT_GT(Grid->VisibleRowCount(), rows);
    ExpectInStep(700);
}

// Types into cells and follows the text into the record: posted on leaving the row, dropped by
// Escape, or refused by the field.
TEST_F(DBGridTest, ACellEditsTheRecordAndLeavingTheRowPostsIt) {
    Integer nameCol = 2;  // indicator, ID, NAME
    ASSERT_EQ(Grid->ColumnAt(nameCol)->FieldName(), "NAME");
    ClickCell(nameCol, FirstDataRow() + 1);
    ExpectInStep(2);
    // Typing on a selected cell opens the editor and replaces the old text, so the editor holds
    // "Zed" and not "Person 2Zed".
    tk::TypeText("Zed");
    ASSERT_TRUE(Grid->EditorMode());
    EXPECT_EQ(People->State(), dsEdit) << "typing put the record in edit mode";
    EXPECT_EQ(Grid->InplaceEditor()->Text(), "Zed");
    // Down has to write the editor's text, post the record and move on, in that order.
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(People->State(), dsBrowse);
    ExpectInStep(3);
    People->Prior();
    EXPECT_EQ(Name(), "Zed");

    // Escape drops the typed text first, then the edit.
    People->Next();
    tk::TypeText("abc");
    tk::PressKey(VK_ESCAPE);
    EXPECT_EQ(Grid->InplaceEditor()->Text(), "Person 3");
    EXPECT_EQ(People->State(), dsEdit);
    // The first Escape restored the text and left the record in edit mode; the second one cancels
    // the edit.
    tk::PressKey(VK_ESCAPE);
    EXPECT_EQ(People->State(), dsBrowse);
    EXPECT_EQ(Name(), "Person 3");

    // A value the field refuses reaches the application's error handler.
    ClickCell(6, Grid->Row());  // PRICE
    // PRICE is the sixth field, behind the indicator column, and "x1" is not a number.
    tk::TypeText("x1");
    tk::PressKey(VK_DOWN);
    EXPECT_NE(LastError.find("PRICE"), std::string::npos) << LastError;
    // The write fails before the move, so Down must not leave record 3.
    EXPECT_EQ(Id(), 3) << "the record stays";
    People->Cancel();
}

// Runs through the keys that add and delete records. The count goes from 1000 to 1001 with the
// posted record, and back to 999 with two deletes.
TEST_F(DBGridTest, InsertAppendAndDeleteFromTheKeyboard) {
    ClickCell(1, FirstDataRow());
    // Insert opens an empty record at the current position with the ID cell selected, so the
    // number can be typed at once.
    tk::PressKey(VK_INSERT);
    EXPECT_EQ(People->State(), dsInsert);
    tk::TypeText("5000");
    // Tab moves on to the NAME cell of the same record without posting it.
    tk::PressKey(VK_TAB);
    tk::TypeText("Newcomer");
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(People->State(), dsBrowse);
    EXPECT_EQ(People->RecordCount(), 1001);
    // Down has moved off the new record, so it is looked up by its ID.
    ASSERT_TRUE(People->Locate("ID", Variant(5000), {}));
    EXPECT_EQ(Name(), "Newcomer");

    // Down past the last record appends; an untouched new record goes away again.
    tk::PressKey(VK_END, {ssCtrl});
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(People->State(), dsInsert);
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(People->State(), dsInsert) << "no second record while the first is empty";
    // Up leaves the untouched record, which is dropped and not posted: the count stays at 1001.
    tk::PressKey(VK_UP);
    EXPECT_EQ(People->State(), dsBrowse);
    EXPECT_EQ(People->RecordCount(), 1001);

    // Remembers which record is about to be deleted, to prove later that this one is gone and not
    // a neighbour.
    int id = Id();
    tk::WhenModal([](TForm& f) { tk::Click(tk::FindControl(f, "Cancel")); });
    tk::PressKey(VK_DELETE, {ssCtrl});
    EXPECT_EQ(People->RecordCount(), 1001);
    tk::WhenModal([](TForm& f) { tk::Click(tk::FindControl(f, "OK")); });
    tk::PressKey(VK_DELETE, {ssCtrl});
    EXPECT_EQ(People->RecordCount(), 1000);
    EXPECT_FALSE(People->Locate("ID", Variant(id), {}));
    // Without dgConfirmDelete the key deletes at once. No hook is waiting, so a dialog would have
    // nobody to answer it.
    Grid->SetOptions(Grid->Options() - dgConfirmDelete);
    tk::PressKey(VK_DELETE, {ssCtrl});
    EXPECT_EQ(People->RecordCount(), 999);
    EXPECT_EQ(tk::PendingModalHooks(), 0);
}

// Marks rows with Ctrl+click, unmarks one, adds one by program, deletes the marked records, and
// then checks what clears or prevents marks.
TEST_F(DBGridTest, CtrlClickMarksRowsInMultiSelect) {
    Grid->SetOptions(Grid->Options() + dgMultiSelect);
    TBookmarkList& marked = Grid->SelectedRows();
    // The second, fourth and sixth data rows hold the IDs 2, 4 and 6. Unmarking the row with ID 4
    // leaves 2 and 6.
    ClickCell(2, FirstDataRow() + 1, {ssCtrl});
    ClickCell(2, FirstDataRow() + 3, {ssCtrl});
    ClickCell(2, FirstDataRow() + 5, {ssCtrl});
    ASSERT_EQ(marked.Count(), 3);
    EXPECT_TRUE(marked.CurrentRowSelected());
    ClickCell(2, FirstDataRow() + 3, {ssCtrl});
    ASSERT_EQ(marked.Count(), 2) << "a second Ctrl+click unmarks";
    std::vector<int> ids;
    for (int i = 0; i < marked.Count(); ++i) {
        // Going to a bookmark moves the dataset, which is why First is called before the next
        // check.
        People->GotoBookmark(marked.Items(i));
        ids.push_back(Id());
    }
    EXPECT_EQ(ids, (std::vector<int>{2, 6})) << "bookmarks in the dataset's order";
    People->First();
    EXPECT_FALSE(marked.CurrentRowSelected());
    // Marks the current record, ID 1, from the program and without a click.
    marked.SetCurrentRowSelected(true);
    EXPECT_EQ(marked.Count(), 3);
    // Deletes the marked records themselves, not just the marks: 1, 2 and 6 go, and 1000 - 3
    // leaves 997.
    marked.Delete();
    EXPECT_EQ(marked.Count(), 0);
    EXPECT_EQ(People->RecordCount(), 997);
    EXPECT_FALSE(People->Locate("ID", Variant(6), {}));
    ClickCell(2, FirstDataRow(), {ssCtrl});
    ClickCell(2, FirstDataRow() + 1);
    EXPECT_EQ(marked.Count(), 0) << "a plain click clears the marks";
    Grid->SetOptions(Grid->Options() - dgMultiSelect);
    // Without dgMultiSelect the same Ctrl+click must mark nothing.
    ClickCell(2, FirstDataRow(), {ssCtrl});
    EXPECT_EQ(marked.Count(), 0);
}

// Default columns are built from the dataset's fields and vanish with them, while customised
// columns belong to the grid and find their fields again by name. The test ends by turning the
// second kind back into the first.
TEST_F(DBGridTest, DefaultColumnsFollowTheFieldsAndCustomisedOnesStay) {
    TDBGridColumns* columns = Grid->Columns();
    EXPECT_EQ(columns->State(), csDefault);
    ASSERT_EQ(columns->Count(), 6);
    EXPECT_EQ(Grid->FieldCount(), 6);
    // Fields counts data columns from 0 without the indicator, so index 1 is NAME, which is grid
    // column 2.
    EXPECT_EQ(Grid->Fields(1), People->FieldByName("NAME"));
    EXPECT_EQ(columns->Items(1)->Title()->Caption(), "NAME");
    People->Close();
    EXPECT_EQ(columns->Count(), 0) << "default columns go with the fields";
    People->FieldDefs().Clear();
    People->FieldDefs().Add("CODE", ftString, 4);
    People->FieldDefs().Add("HIDDEN", ftInteger);
    People->CreateDataSet();
    // Hiding the field after opening has to remove the column that was made for it.
    People->FieldByName("HIDDEN")->SetVisible(false);
    ASSERT_EQ(columns->Count(), 1) << "a field that is not visible has no default column";
    EXPECT_EQ(columns->Items(0)->FieldName(), "CODE");
    People->Close();

    // Customised: kept through closing and bound again by name.
    columns->Clear();
    TColumn* c = columns->Add();
    c->SetFieldName("CODE");
    c->SetWidth(120);
    c->Title()->SetCaption("Code");
    TColumn* gone = columns->Add();
    // A column may name a field that the dataset lacks: it stays in the list with a null field and
    // raises no error on opening.
    gone->SetFieldName("NOT_THERE");
    EXPECT_EQ(columns->State(), csCustomized);
    People->Open();
    ASSERT_EQ(columns->Count(), 2);
    EXPECT_EQ(c->Field(), People->FieldByName("CODE"));
    EXPECT_EQ(gone->Field(), nullptr);
    EXPECT_EQ(Grid->ColWidths(1), 120);
    // Closing and opening once more shows that the customised columns survive the loss of their
    // fields.
    People->Close();
    People->Open();
    EXPECT_EQ(columns->Count(), 2);
    EXPECT_EQ(c->Title()->Caption(), "Code");
    gone->SetVisible(false);
    // The hidden column no longer counts, although it is still in the collection.
    EXPECT_EQ(Grid->FieldCount(), 1);
    // Sizing a column with the mouse keeps the width in the column.
    TRect title = Grid->CellRect(1, 0);
    // The drag starts on the right border of the title cell, halfway down, where a column is
    // sized. Pulling it 30 pixels turns the width of 120 into 150.
    Integer mid = (title.Top + title.Bottom) / 2;
    tk::Drag(tk::ScreenPoint(Grid, {title.Right, mid}), tk::ScreenPoint(Grid, {title.Right + 30, mid}));
    EXPECT_EQ(c->Width(), 150);
    columns->RebuildColumns();
    EXPECT_EQ(columns->State(), csDefault);
    ASSERT_EQ(columns->Count(), 2) << "the reopened dataset's fields are all visible";
    // The rebuilt column takes its width from the field again, not from the customised one it
    // replaces.
    EXPECT_NE(columns->Items(0)->Width(), 150);
}

// Logs the four events in one list, so that their order can be checked as well as their number.
TEST_F(DBGridTest, TitleAndCellClicksAndColumnEvents) {
    std::vector<std::string> events;
    Grid->OnTitleClick = [&](TColumn* c) { events.push_back("title " + c->FieldName()); };
    Grid->OnCellClick = [&](TColumn* c) { events.push_back("cell " + c->FieldName()); };
    // Enter and exit read SelectedField while they run: exit must still see the old column and
    // enter the new one.
    Grid->OnColEnter = [&](TObject*) { events.push_back("enter " + Grid->SelectedField()->FieldName()); };
    Grid->OnColExit = [&](TObject*) { events.push_back("exit " + Grid->SelectedField()->FieldName()); };
    // A click on a title reports the title but does not move the selection, so ID stays selected
    // and is the column left by the next click.
    ClickCell(2, 0);
    ClickCell(3, FirstDataRow() + 1);
    // Grid column 3 is data column 2, because the indicator takes grid column 0.
    EXPECT_EQ(Grid->SelectedIndex(), 2);
    EXPECT_EQ(Grid->SelectedField(), People->FieldByName("ACTIVE"));
    EXPECT_EQ(events, (std::vector<std::string>{"title NAME", "exit ID", "enter ACTIVE", "cell ACTIVE"}));
    Grid->SetSelectedField(People->FieldByName("ID"));
    EXPECT_EQ(Grid->SelectedIndex(), 0);
}

// Writes a grid with customised columns to text, reads it into another form and compares them,
// then checks that default columns leave no trace in the text.
TEST_F(DBGridTest, TheGridComesBackFromAFormDescription) {
    RegisterClass(TMemoryDataSet::StaticClass());
    TColumn* c = Grid->Columns()->Add();  // customises: the default columns are kept as they are
    c->SetFieldName("NAME");
    // The six default columns come before the added one, so index 0 is the ID column and the added
    // one ends up at index 6.
    Grid->Columns()->Items(0)->SetWidth(40);
    c->SetReadOnly(true);
    c->Title()->SetCaption("Who");
    c->Title()->SetAlignment(taCenter);
    c->SetColor(clYellow);
    // Turns one option on and one off, so the comparison below covers a set that differs from the
    // default both ways.
    Grid->SetOptions(Grid->Options() + dgMultiSelect - dgIndicator);
    Grid->SetFixedColor(clSilver);
    Grid->TitleFont()->SetStyle({fsBold});
    // Customised columns outlast the close, so they are still there to be written.
    People->Close();
    std::string text = ComponentToString(Form);
    EXPECT_NE(text.find("Columns = <"), std::string::npos) << text;

    auto* copy = new TForm(nullptr);
    ReadComponentFromString(text, copy);
    auto* g = dynamic_cast<TDBGrid*>(copy->FindComponent("Grid"));
    ASSERT_NE(g, nullptr) << text;
    // The grid in the copy has to refer to the data source of the copy.
    EXPECT_EQ(g->DataSource(), copy->FindComponent("Source"));
    EXPECT_EQ(g->Options(), Grid->Options());
    EXPECT_EQ(g->FixedColor(), clSilver);
    EXPECT_TRUE(g->TitleFont()->Style().Contains(fsBold));
    ASSERT_EQ(g->Columns()->Count(), 7) << text;
    EXPECT_EQ(g->Columns()->State(), csCustomized);
    EXPECT_EQ(g->Columns()->Items(0)->Width(), 40);
    TColumn* n = g->Columns()->Items(6);
    EXPECT_EQ(n->FieldName(), "NAME");
    EXPECT_TRUE(n->ReadOnly());
    EXPECT_EQ(n->Title()->Caption(), "Who");
    EXPECT_EQ(n->Title()->Alignment(), taCenter);
    EXPECT_EQ(n->Color(), clYellow);
    copy->Free();

    // Default columns are not written: they come from the fields.
    Grid->Columns()->RebuildColumns();
    EXPECT_EQ(ComponentToString(Form).find("Columns = <"), std::string::npos);
}

// Leaves a freshly inserted record by clicking another control, with and without dgCancelOnExit
// and with a value in it. The count is 1000 in each case, because nothing is posted.
TEST_F(DBGridTest, LeavingTheGridDropsAnUntouchedNewRecordWithCancelOnExit) {
    // Placed below the grid, which ends at 310, as somewhere else to click.
    auto* other = Make<TEdit>("Other", Bounds(10, 330, 100, 21));
    struct TCase {
        bool CancelOnExit;
        bool Typed;
        TDataSetState After;
        int Records;
    } cases[] = {
        {true, false, dsBrowse, 1000},
        {false, false, dsInsert, 1000},
        {true, true, dsInsert, 1000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "CancelOnExit " << c.CancelOnExit << " typed " << c.Typed);
        Grid->SetOptions(c.CancelOnExit ? Grid->Options() + dgCancelOnExit : Grid->Options() - dgCancelOnExit);
        ClickCell(1, FirstDataRow());
        tk::PressKey(VK_INSERT);
        // Setting the field marks the new record as changed without opening a cell editor, which
        // is enough to keep it despite dgCancelOnExit.
        if (c.Typed) People->FieldByName("ID")->SetAsInteger(7777);
        tk::Click(other);
        EXPECT_EQ(People->State(), c.After);
        EXPECT_EQ(People->RecordCount(), c.Records);
        // Drops the record that two of the cases leave behind, so the next case starts with 1000
        // records and no edit.
        People->Cancel();
    }
}

// With dgAlwaysShowEditor the editor stays open as the current record changes, so its text has to
// be loaded anew for each record, whether a key or the program caused the move.
TEST_F(DBGridTest, AnAlwaysShownEditorMovesWithTheRecord) {
    Grid->SetOptions(Grid->Options() + dgAlwaysShowEditor);
    ClickCell(2, FirstDataRow());
    Grid->SetEditorMode(true);
    ASSERT_TRUE(Grid->EditorMode());
    EXPECT_EQ(Grid->InplaceEditor()->Text(), "Person 1");
    EXPECT_EQ(People->State(), dsBrowse) << "showing the editor does not edit the record";
    tk::PressKey(VK_DOWN);
    ASSERT_TRUE(Grid->EditorMode());
    EXPECT_EQ(Grid->InplaceEditor()->Text(), "Person 2");
    People->Next();
    EXPECT_EQ(Grid->InplaceEditor()->Text(), "Person 3") << "the editor follows the dataset too";
    // Typing replaces the text of the freshly loaded cell, so record 3 is named "Q" and not
    // "Person 3Q".
    tk::TypeText("Q");
    EXPECT_EQ(People->State(), dsEdit);
    // Moving up posts the change to record 3 before the editor shows record 2; Next then goes back
    // to check it.
    tk::PressKey(VK_UP);
    EXPECT_EQ(Grid->InplaceEditor()->Text(), "Person 2");
    People->Next();
    EXPECT_EQ(Name(), "Q");
}

// Clicks the parts of the scroll bar by position, so drawing, hit testing and scrolling have to
// agree on where the parts are.
TEST_F(DBGridTest, TheMouseOnThePositionBarMovesTheDataSet) {
    const TWindowScrollBars& bars = Grid->VertScrollBar();
    TRect bar = bars.BarRect(true);
    ASSERT_FALSE(bar.IsEmpty());
    TRect wr;
    GetWindowRect(Grid->Handle(), wr);
    // The bar's rectangle is relative to the window and the mouse needs screen points, so the
    // window's corner is added. The point is centred across the bar and alongFromTop pixels below
    // its top.
    auto at = [&](Integer alongFromTop) { return TPoint{wr.Left + (bar.Left + bar.Right) / 2, wr.Top + bar.Top + alongFromTop}; };
    Integer rows = Grid->VisibleRowCount();
    tk::Click(at(bar.Height() - 4));  // the down arrow
    ExpectInStep(2);
    // 24 pixels from the bottom is past the arrow, and near the first records the thumb is far
    // above it, so the click falls on the track and moves one screen.
    tk::Click(at(bar.Height() - 24));  // the track below the thumb
    ExpectInStep(2 + rows);
    tk::Click(at(4));  // the up arrow
    ExpectInStep(1 + rows);
    // Dragging the thumb to the bottom reaches the last records.
    TRect thumb = TScrollBarGeometry(bar, true, bars.Values(true)).Part(TScrollPart::Thumb);
    // The thumb was measured just before, after the earlier clicks had moved it, so the drag takes
    // hold of its middle.
    tk::Drag(TPoint{wr.Left + (thumb.Left + thumb.Right) / 2, wr.Top + (thumb.Top + thumb.Bottom) / 2},
             at(bar.Height() - 1));
    // Which record becomes current depends on the row within the window, so the test accepts a
    // range near the end and not one exact ID.
    EXPECT_GE(Id(), 1000 - rows);
    // Passing the current ID makes the first check trivial; what counts here is that the grid row
    // and the window agree with it.
    ExpectInStep(Id());
}

// Deleting several marked rows must ask one question for the whole group, with its own wording.
TEST_F(DBGridTest, CtrlDeleteWithMarkedRowsAsksOnceForAll) {
    Grid->SetOptions(Grid->Options() + dgMultiSelect);
    std::vector<std::string> asked;
    // Replaces the confirmation dialog with a function that notes the question and agrees. The
    // setting is shared beyond this test and the lambda refers to the local list, so the old
    // function has to be put back before the test ends.
    TDBConfirmProc old = SetDBConfirmProc([&](const std::string& m) {
        asked.push_back(m);
        return true;
    });
    // The third and fifth data rows hold the IDs 3 and 5, looked up below.
    ClickCell(2, FirstDataRow() + 2, {ssCtrl});
    ClickCell(2, FirstDataRow() + 4, {ssCtrl});
    tk::PressKey(VK_DELETE, {ssCtrl});
    SetDBConfirmProc(old);
    EXPECT_EQ(asked, (std::vector<std::string>{"Delete all selected records?"}));
    EXPECT_EQ(People->RecordCount(), 998);
    EXPECT_FALSE(People->Locate("ID", Variant(3), {}));
    EXPECT_FALSE(People->Locate("ID", Variant(5), {}));
    // The marks must go with their records, or the list would hold bookmarks to deleted ones.
    EXPECT_EQ(Grid->SelectedRows().Count(), 0);
}
