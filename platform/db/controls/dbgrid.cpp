/*
 * Shows the records of a dataset as rows and turns keys, mouse and scroll bar into moves and edits
 * in that dataset. The rows are a window on the records: the link buffers as many records as rows
 * fit, and its ActiveRecord decides which grid row is current. Control runs in a circle, since
 * input moves the dataset, the dataset notifies the grid's data link, and the link calls back into
 * the grid to shift the row and repaint. FSyncing lets the grid's row change without moving the
 * dataset, and FLayoutLock keeps a layout pass from starting itself again. Typed text waits in the
 * in-place editor until UpdateData or SetEditText writes it to the field, after the record has
 * entered edit mode.
 */
#include "db/controls/dbgrid.h"

#include <algorithm>

#include "db/controls/dbconfirm.h"
#include "graphics/drawtext.h"
#include "graphics/edges.h"
#include "graphics/fonts.h"
#include "ui/controls/publish.h"
#include "ui/core/paint.h"
#include "ui/core/windows.h"
#include "ui/grids/inplaceedit.h"

namespace vcl {

namespace {
// Wide enough for the marks of DrawIndicator: in a cell from 0 to 11 the centre is 5, and the
// star, the widest of them, reaches from 2 to 9.
constexpr Integer cIndicatorWidth = 11;
// Kept free on the left and right of titles and data alike, so a title lines up with the values
// under it.
constexpr Integer cTextMargin = 2;
} // namespace

// ---- the link and the editor ----

class TCustomDBGrid::TGridDataLink : public TDataLink {
public:
    explicit TGridDataLink(TCustomDBGrid& grid) : FGrid(grid) {}

protected:
    void ActiveChanged() override { FGrid.LinkActive(Active()); }
    void DataSetChanged() override { FGrid.DataChanged(); }
    void DataSetScrolled(int distance) override { FGrid.Scroll(distance); }
    void EditingChanged() override { FGrid.EditingChanged(); }
    void RecordChanged(TField* field) override { FGrid.RecordChanged(field); }
    void LayoutChanged() override { FGrid.LayoutChanged(); }
    void UpdateData() override { FGrid.UpdateData(); }
    // The first visible column showing the field takes the focus. Setting *field to null marks the
    // request as taken; when no column matches or the grid cannot take the focus, it stays as it
    // was.
    void FocusControl(TField** field) override {
        if (!field || !*field) return;
        for (Integer i = 0; i < FGrid.FieldCount(); ++i)
            if (FGrid.Fields(i) == *field && FGrid.CanFocus()) {
                FGrid.SetSelectedIndex(i);
                FGrid.SetFocus();
                *field = nullptr;
                return;
            }
    }

private:
    TCustomDBGrid& FGrid;
};

// Escape first drops the typed text, then cancels the record; the grid's record keys
// reach the grid while the editor has the focus.
class TCustomDBGrid::TDBGridInplaceEdit : public TInplaceEdit {
public:
    using TInplaceEdit::TInplaceEdit;
    // Reloads the text and moves the editor over the current cell, because after a dataset event
    // the same record may sit in another row or another record in this one.
    void Refresh() {
        UpdateContents();
        if (Grid()) Move(Grid()->CellRect(Grid()->Col(), Grid()->Row()));
    }

protected:
    void KeyDown(Word& key, TShiftState shift) override {
        auto* grid = static_cast<TCustomDBGrid*>(Grid());
        bool ctrl = shift.Contains(ssCtrl);
        // Plain Delete changes the text without passing through KeyPress, so the record must enter
        // edit mode here. If it cannot, the zeroed key keeps the text as it is.
        if (key == VK_DELETE && !ctrl && grid && !ReadOnly() && !grid->AcquireEdit()) {
            key = 0;
            return;
        }
        // With typed text pending, Escape reloads the cell and stops here, so the record's other
        // changes survive. Without it, Escape falls through to the next test and reaches the grid,
        // which cancels the record.
        if (key == VK_ESCAPE && Modified()) {
            UpdateContents();
            key = 0;
            return;
        }
        if (grid && (key == VK_ESCAPE || key == VK_INSERT || (ctrl && (key == VK_DELETE || key == VK_HOME ||
                                                                        key == VK_END)))) {
            // The grid gets a copy because its KeyDown takes the key by reference and zeroes it.
            // The editor's own key is cleared first, so the editor does not act on it as well.
            Word k = key;
            key = 0;
            grid->KeyDown(k, shift);
            return;
        }
        TInplaceEdit::KeyDown(key, shift);
    }
    void Dispatch(TMessage& m) override {
        auto* grid = static_cast<TCustomDBGrid*>(Grid());
        // These messages change the text without a key press, from a context menu for example, so
        // they need the same check as typing. A refused message is dropped before the base class
        // sees it.
        bool changes = m.Msg == WM_CUT || m.Msg == WM_PASTE || m.Msg == WM_CLEAR || m.Msg == WM_UNDO;
        if (changes && grid && !ReadOnly() && !grid->AcquireEdit()) return;
        TInplaceEdit::Dispatch(m);
    }

protected:
    void KeyPress(char32_t& key) override {
        auto* grid = static_cast<TCustomDBGrid*>(Grid());
        // Printable characters and Backspace change the text. Other control characters, such as
        // Enter (13) or Ctrl+C (3), pass without putting the record in edit mode.
        bool changes = key >= 32 || key == U'\b';
        if (changes && grid && !ReadOnly() && !grid->AcquireEdit()) {
            key = 0;
            return;
        }
        TInplaceEdit::KeyPress(key);
    }
};

// ---- TBookmarkList ----

bool TBookmarkList::Find(const TBookmark& bookmark, int& index) const {
    // FList is kept sorted by the dataset's bookmark order, which this binary search relies on.
    // When the bookmark is missing, index is where it belongs: looking for the third record in a
    // list of the second and fifth gives 1 and false. The dataset must not be null; the callers
    // test that first.
    TDataSet* ds = FGrid.DataLink().DataSet();
    auto it = std::lower_bound(FList.begin(), FList.end(), bookmark, [ds](const TBookmark& a, const TBookmark& b) {
        return ds->CompareBookmarks(a, b) < 0;
    });
    index = static_cast<int>(it - FList.begin());
    return it != FList.end() && ds->CompareBookmarks(*it, bookmark) == 0;
}

int TBookmarkList::IndexOf(const TBookmark& bookmark) const {
    int index = 0;
    // The tests run from left to right, so Find is not reached with an empty bookmark or without a
    // dataset; both give -1, like a bookmark that is not in the list.
    return bookmark && FGrid.DataLink().DataSet() && Find(bookmark, index) ? index : -1;
}

bool TBookmarkList::CurrentRowSelected() const {
    TDataSet* ds = FGrid.DataLink().DataSet();
    // GetBookmark follows the link's active record, which is what lets RowMarked ask about other
    // rows by shifting that record for a moment.
    return ds && ds->Active() && IndexOf(ds->GetBookmark()) >= 0;
}

void TBookmarkList::SetCurrentRowSelected(bool value) {
    TDataSet* ds = FGrid.DataLink().DataSet();
    if (!ds || !ds->Active()) return;
    TBookmark current = ds->GetBookmark();
    if (!current) return;
    int index = 0;
    bool found = Find(current, index);
    // Leaving here when nothing changes keeps the list free of duplicates. Otherwise index from
    // Find is both the place to insert that keeps the order and the entry to erase.
    if (found == value) return;
    if (value) FList.insert(FList.begin() + index, current);
    else FList.erase(FList.begin() + index);
    FGrid.InvalidateRow(FGrid.Row());
    FGrid.InvalidateIndicator();
}

void TBookmarkList::Clear() {
    if (FList.empty()) return;
    FList.clear();
    FGrid.Invalidate();
}

void TBookmarkList::Delete() {
    TDataSet* ds = FGrid.DataLink().DataSet();
    if (!ds || !ds->Active()) return;
    // Keeps the grid from following each single deletion. It has to be paired with EnableControls
    // on both ways out, which is why the catch block repeats the cleanup before rethrowing.
    ds->DisableControls();
    try {
        // Last first, so the positions of the others stay as they were.
        for (auto it = FList.rbegin(); it != FList.rend(); ++it)
            if (ds->BookmarkValid(*it)) {
                ds->GotoBookmark(*it);
                ds->Delete();
            }
    } catch (...) {
        FList.clear();
        ds->EnableControls();
        throw;
    }
    FList.clear();
    ds->EnableControls();
}

bool TBookmarkList::Refresh() {
    TDataSet* ds = FGrid.DataLink().DataSet();
    std::size_t before = FList.size();
    // Drops bookmarks whose record is gone, and the whole list when there is no dataset. The
    // result tells the caller whether something was dropped.
    FList.erase(std::remove_if(FList.begin(), FList.end(),
                               [ds](const TBookmark& b) { return !ds || !ds->BookmarkValid(b); }),
                FList.end());
    if (FList.size() != before) FGrid.Invalidate();
    return FList.size() != before;
}

// ---- TCustomDBGrid ----

TCustomDBGrid::TCustomDBGrid(TComponent* owner)
    : TCustomGrid(owner),
      FDataLink(std::make_unique<TGridDataLink>(*this)),
      FColumns(std::make_unique<TDBGridColumns>(this)),
      FTitleFont(std::make_unique<TFont>()) {
    // The copy comes before the handler is attached, so this first assignment does not already ask
    // for a layout; later font changes do.
    FTitleFont->Assign(Font());
    FTitleFont->OnChange = [this](TObject*) { ColumnsChanged(); };
    SetBounds(0, 0, 320, 120);
    SetDefaultRowHeight(GetTextMetrics(*Font()).tmHeight + 4);
    // The base class gets a horizontal bar only. Its own vertical bar would measure grid rows,
    // which are just the buffered records, so FBars draws one that stands for the position in the
    // dataset.
    TCustomGrid::SetScrollBars(ssHorizontal);
    FBars.SetVisible(true, true);
    SyncGridOptions();
    UpdateLayout();
}

TCustomDBGrid::~TCustomDBGrid() {
    // Detached while the columns and the selection list still exist, because letting go of the
    // source can call back into the grid. The columns then lose their pointer to the grid, as they
    // are destroyed after this body has run.
    FDataLink->SetDataSource(nullptr);
    FColumns->FGrid = nullptr;
}

TDataSource* TCustomDBGrid::DataSource() const { return FDataLink->DataSource(); }
void TCustomDBGrid::SetDataSource(TDataSource* source) {
    FDataLink->SetDataSource(source);
    UpdateLayout();
}
TDataLink& TCustomDBGrid::DataLink() { return *FDataLink; }

void TCustomDBGrid::SetColumns(TDBGridColumns* value) { FColumns->Assign(value); }

void TCustomDBGrid::SetOptions(TDBGridOptions value) {
    // A row-selecting grid has no editor.
    if (value.Contains(dgRowSelect)) value = value - TDBGridOptions{dgEditing, dgAlwaysShowEditor};
    // Compared after the editor options are stripped: setting dgRowSelect with dgEditing on a grid
    // that already has dgRowSelect alone comes down to the same set and does nothing.
    if (value == FOptions) return;
    // Titles and indicator add a fixed row and a fixed column, so changing them shifts the grid's
    // indexes and needs a new layout. The other options need a repaint at most.
    bool layout = value.Contains(dgTitles) != FOptions.Contains(dgTitles) ||
                  value.Contains(dgIndicator) != FOptions.Contains(dgIndicator);
    FOptions = value;
    if (!value.Contains(dgMultiSelect)) FSelectedRows.Clear();
    SyncGridOptions();
    if (layout) UpdateLayout();
    Invalidate();
}

void TCustomDBGrid::SyncGridOptions() {
    // Translates the data options into those of the base grid. Options without a counterpart
    // there, such as dgMultiSelect or dgConfirmDelete, are read directly from FOptions where they
    // matter.
    TGridOptions o{goFixedVertLine, goFixedHorzLine};
    if (FOptions.Contains(dgColLines)) o.Include(goVertLine);
    if (FOptions.Contains(dgRowLines)) o.Include(goHorzLine);
    if (FOptions.Contains(dgColumnResize)) o.Include(goColSizing);
    if (FOptions.Contains(dgEditing)) o.Include(goEditing);
    if (FOptions.Contains(dgAlwaysShowEditor)) o.Include(goAlwaysShowEditor);
    if (FOptions.Contains(dgTabs)) o.Include(goTabs);
    if (FOptions.Contains(dgRowSelect)) o.Include(goRowSelect).Include(goDrawFocusSelected);
    TCustomGrid::SetOptions(o);
}

void TCustomDBGrid::SetScrollBars(TScrollStyle value) {
    FScrollBars = value;
    // The style is split in two: the base grid keeps the horizontal half, FBars the vertical one.
    // ssBoth, for example, gives the base ssHorizontal and makes the bar of FBars visible.
    bool vert = value == ssVertical || value == ssBoth, horz = value == ssHorizontal || value == ssBoth;
    TCustomGrid::SetScrollBars(horz ? ssHorizontal : ssNone);
    FBars.SetVisible(true, vert);
    UpdateVertScroll();
}

Integer TCustomDBGrid::SelectedIndex() const {
    // Grid columns count the indicator, field indexes do not: with the indicator on, grid column 3
    // is index 2. Column 0 would give -1 and is raised to 0.
    Integer fixed = FOptions.Contains(dgIndicator) ? 1 : 0;
    return std::max<Integer>(0, Col() - fixed);
}

void TCustomDBGrid::SetSelectedIndex(Integer value) {
    Integer fixed = FOptions.Contains(dgIndicator) ? 1 : 0;
    // An index outside the visible columns is ignored and leaves the selection alone.
    if (value < 0 || value >= FieldCount()) return;
    SetCol(value + fixed);
    CheckColEnter();
}

TField* TCustomDBGrid::SelectedField() const {
    TColumn* c = ColumnAt(Col());
    return c ? c->Field() : nullptr;
}

void TCustomDBGrid::SetSelectedField(TField* value) {
    for (Integer i = 0; i < FieldCount(); ++i)
        if (Fields(i) == value) SetSelectedIndex(i);
}

TField* TCustomDBGrid::Fields(Integer index) const {
    if (index < 0 || index >= FieldCount()) return nullptr;
    return FVisibleColumns[static_cast<std::size_t>(index)]->Field();
}

TColumn* TCustomDBGrid::ColumnAt(Integer gridCol) const {
    // With the indicator on, grid column 0 becomes -1 and yields null, and column 2 yields the
    // second visible column. Null also comes back for the placeholder column of a grid without
    // fields, so callers have to test for it.
    Integer index = gridCol - (FOptions.Contains(dgIndicator) ? 1 : 0);
    if (index < 0 || index >= FieldCount()) return nullptr;
    return FVisibleColumns[static_cast<std::size_t>(index)];
}

// ---- layout ----

void TCustomDBGrid::ColumnsChanged() {
    // Column changes made during a layout pass arrive here too; the lock stops them from starting
    // a second pass inside the first.
    if (!FLayoutLock) UpdateLayout();
}

void TCustomDBGrid::UpdateLayout() {
    if (FLayoutLock || IsDestroying()) return;
    FLayoutLock = true;
    // Releases the lock on every way out, exceptions included; a lock left set would block later
    // layouts.
    struct TUnlock {
        bool& Flag;
        ~TUnlock() { Flag = false; }
    } unlock{FLayoutLock};
    // Columns in the default state are built anew from the dataset. While the form is loading this
    // is left out, and Loaded runs the layout again.
    if (FColumns->State() == csDefault && !IsLoading()) FColumns->RebuildColumns();
    FVisibleColumns.clear();
    for (int i = 0; i < FColumns->Count(); ++i)
        if (FColumns->Items(i)->Visible()) FVisibleColumns.push_back(FColumns->Items(i));
    Integer indicator = FOptions.Contains(dgIndicator) ? 1 : 0;
    // One data column remains even without fields, so there is a cell beside the indicator.
    // ColumnAt returns null for it and DrawCell paints it blank.
    Integer cols = indicator + std::max<Integer>(1, FieldCount());
    FSyncing = true;
    // Fixed columns shrink before the column count and grow after it, so a column that is not
    // fixed remains at each step. Going from two columns with the indicator to one without it,
    // setting the count first would leave just the fixed column.
    if (indicator < FixedCols()) SetFixedCols(indicator);
    SetColCount(cols);
    SetFixedCols(indicator);
    FSyncing = false;
    // The widths are set with FLayoutLock still held, so ColWidthsChanged does not take them for
    // the user's sizing and write them back to the columns.
    if (indicator) SetColWidths(0, cIndicatorWidth);
    for (Integer i = 0; i < FieldCount(); ++i) SetColWidths(indicator + i, FVisibleColumns[static_cast<std::size_t>(i)]->Width());
    if (FieldCount() == 0) SetColWidths(indicator, DefaultColWidth());
    UpdateRowCount();
    Invalidate();
}

void TCustomDBGrid::UpdateRowCount() {
    Integer titles = FOptions.Contains(dgTitles) ? 1 : 0;
    Integer titleHeight = titles ? RowHeights(0) + GridLineWidth() : 0;
    // Whole rows are counted, at least one. With a client height of 120, rows and title 17 high
    // and lines of 1, the title takes 18, leaving 102, and 102 / 18 gives 5 rows.
    Integer available = ClientHeight() - titleHeight;
    Integer rows = std::max<Integer>(1, available / (DefaultRowHeight() + GridLineWidth()));
    // The old values are restored at the end instead of being reset to false, because UpdateLayout
    // calls this with its own lock set and still needs it afterwards.
    bool locked = FLayoutLock, syncing = FSyncing;
    FLayoutLock = true;
    // The grid clamps its current row to the new count; the record stays where it is.
    FSyncing = true;
    if (titles < FixedRows()) SetFixedRows(titles);
    SetRowCount(titles + rows);
    SetFixedRows(titles);
    FSyncing = syncing;
    // The dataset keeps as many records as show; its layout event comes back here.
    FDataLink->SetBufferCount(static_cast<int>(rows));
    FLayoutLock = locked;
    UpdateActive();
}

void TCustomDBGrid::UpdateActive() {
    if (FDataLink->Active()) {
        Integer row = DataRowToGrid(FDataLink->ActiveRecord());
        // The current row follows the record the link has active. FSyncing is set around SetRow so
        // that SelectCell accepts the row without moving the dataset, which is already there.
        if (row != Row() && row < RowCount()) {
            FSyncing = true;
            struct TDone {
                bool& Flag;
                ~TDone() { Flag = false; }
            } done{FSyncing};
            SetRow(row);
        }
    }
    UpdateVertScroll();
}

void TCustomDBGrid::ColWidthsChanged() {
    TCustomGrid::ColWidthsChanged();
    if (FLayoutLock) return;
    // The user sized a column: the column keeps the width.
    FLayoutLock = true;
    Integer indicator = FOptions.Contains(dgIndicator) ? 1 : 0;
    for (Integer i = 0; i < FieldCount(); ++i) {
        TColumn* c = FVisibleColumns[static_cast<std::size_t>(i)];
        // Holding the lock keeps a column's change notice from rebuilding the layout halfway
        // through this loop, which would overwrite widths not yet copied.
        if (ColWidths(indicator + i) != c->Width()) c->SetWidth(ColWidths(indicator + i));
    }
    FLayoutLock = false;
}

void TCustomDBGrid::Resize() {
    TCustomGrid::Resize();
    // A new size changes how many rows fit; the columns keep their widths, so a full layout is not
    // needed.
    if (!FLayoutLock) UpdateRowCount();
}

void TCustomDBGrid::Loaded() {
    TCustomGrid::Loaded();
    UpdateLayout();
}

void TCustomDBGrid::CreateParams(TCreateParams& params) {
    TCustomGrid::CreateParams(params);
    params.Style |= FBars.Styles();
}

void TCustomDBGrid::UpdateScrollRange() {
    TCustomGrid::UpdateScrollRange();
    // The grid sets the frame's scroll styles for its own bar; the position bar stays.
    if (!HandleAllocated() || !FBars.Visible(true)) return;
    DWORD style = GetWindowLong(Handle(), GWL_STYLE);
    // With the style already set the frame is left alone, which saves a recalculation each time
    // the range changes.
    if (style & WS_VSCROLL) return;
    SetWindowLong(Handle(), GWL_STYLE, style | WS_VSCROLL);
    // Windows keeps the old frame metrics after a style change until SWP_FRAMECHANGED makes it
    // recalculate; the other flags leave size, position, order and activation untouched.
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- following the dataset ----

void TCustomDBGrid::LinkActive(bool active) {
    if (IsDestroying()) return;
    // The marked rows are bookmarks of the dataset that just closed and mean nothing to the next
    // one, so they go together with the editor and the default columns.
    if (!active) {
        HideEditor();
        FSelectedRows.Clear();
        if (FColumns->State() == csDefault) {
            ++FColumns->FInternal;
            FColumns->Clear();
            --FColumns->FInternal;
        }
    }
    UpdateLayout();
}

void TCustomDBGrid::DataChanged() {
    if (IsDestroying()) return;
    UpdateActive();
    Invalidate();
    // An editor holding typed text is left alone, otherwise any data event would wipe out what the
    // user is typing.
    if (EditorMode() && InplaceEditor() && !InplaceEditor()->Modified())
        static_cast<TDBGridInplaceEdit*>(InplaceEditor())->Refresh();
}

void TCustomDBGrid::Scroll(int) {
    if (IsDestroying()) return;
    UpdateActive();
    Invalidate();
    // The editor now lies over another record, so Modified is not consulted here: it either shows
    // the new record's text or goes away.
    if (EditorMode() && InplaceEditor()) {
        if (FOptions.Contains(dgAlwaysShowEditor)) static_cast<TDBGridInplaceEdit*>(InplaceEditor())->Refresh();
        else HideEditor();
    }
}

void TCustomDBGrid::EditingChanged() {
    if (IsDestroying()) return;
    InvalidateIndicator();
    if (EditorMode() && InplaceEditor() && !InplaceEditor()->Modified())
        static_cast<TDBGridInplaceEdit*>(InplaceEditor())->Refresh();
}

void TCustomDBGrid::RecordChanged(TField* field) {
    if (IsDestroying()) return;
    InvalidateRow(Row());
    // A null field stands for the whole record. A change to a field in another column does not
    // touch the editor.
    if (EditorMode() && InplaceEditor() && !InplaceEditor()->Modified() && (!field || field == SelectedField()))
        static_cast<TDBGridInplaceEdit*>(InplaceEditor())->Refresh();
}

void TCustomDBGrid::LayoutChanged() {
    if (IsDestroying()) return;
    // The lock is set when the event comes from the grid's own SetBufferCount call. Then the
    // layout is already under way and following the data is enough.
    if (!FLayoutLock) UpdateLayout();
    DataChanged();
}

void TCustomDBGrid::UpdateData() {
    TInplaceEdit* editor = InplaceEditor();
    if (!EditorMode() || !editor || !editor->Modified()) return;
    // Cleared before the write, because the field change can come back through RecordChanged,
    // which refreshes the editor only when it is unmodified. The editor then shows the text as the
    // field holds it.
    editor->SetModified(false);
    SetEditText(Col(), Row(), editor->Text());
}

// ---- the vertical bar: the position in the dataset ----

void TCustomDBGrid::UpdateVertScroll() {
    if (!FBars.Visible(true)) return;
    TDataSet* ds = FDataLink->DataSet();
    if (!FDataLink->Active() || !ds) {
        FBars.SetValues(true, {0, 0, 0, 0});
        FBars.SetEnabled(true, false);
        return;
    }
    Integer count = ds->RecordCount(), recNo = ds->RecNo();
    if (count > 0 && recNo > 0) {
        Integer page = std::max<Integer>(1, VisibleRowCount());
        // The thumb marks the record in the first visible row, counted from 0. With record 12
        // active in data row 4, the top is 12 - 1 - 4 = 7, the eighth record.
        Integer top = std::max<Integer>(0, recNo - 1 - FDataLink->ActiveRecord());
        FBars.SetValues(true, {0, count - 1, page, top});
        FBars.SetEnabled(true, count > page);
    } else {
        // Without record numbers the bar tells the beginning, the end and between.
        FBars.SetValues(true, {0, 2, 0, ds->Bof() ? 0 : ds->Eof() ? 2 : 1});
        // Beginning and end at the same time means there is nowhere to move, so the bar is
        // disabled.
        FBars.SetEnabled(true, !(ds->Bof() && ds->Eof()));
    }
}

void TCustomDBGrid::VertScroll(Word code, Integer pos) {
    TDataSet* ds = FDataLink->DataSet();
    if (!FDataLink->Active() || !ds) return;
    Integer page = std::max<Integer>(1, VisibleRowCount());
    switch (code) {
    case SB_LINEUP: ds->MoveBy(-1); break;
    case SB_LINEDOWN: ds->MoveBy(1); break;
    case SB_PAGEUP: ds->MoveBy(-page); break;
    case SB_PAGEDOWN: ds->MoveBy(page); break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    case SB_THUMBPOSITION: {
        Integer count = ds->RecordCount();
        if (count > 0 && ds->RecNo() > 0) {
            // Bar positions count from 0 and records from 1, so position 7 goes to record 8. The
            // clamp keeps the number within the dataset.
            ds->SetRecNo(std::clamp<Integer>(pos + 1, 1, count));
        } else if (pos <= 0) {
            ds->First();
        } else if (pos >= 2) {
            ds->Last();
        }
        break;
    }
    // Thumb tracking ends up here, so the dataset moves when the thumb is released and not while
    // it is dragged.
    default: return;
    }
    // Runs even if the dataset did not move, so that a thumb dropped between positions returns to
    // where the record is.
    UpdateVertScroll();
}

// ---- editing ----

bool TCustomDBGrid::AcquireEdit() {
    if (FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly()) return false;
    // Edit is a request that the dataset or the data source can turn down, so the answer comes
    // from Editing afterwards. The editor asks this before it changes its text, SetEditText before
    // it writes the field.
    FDataLink->Edit();
    return FDataLink->Editing();
}

bool TCustomDBGrid::CanEditShow() {
    if (!FOptions.Contains(dgEditing) || FOptions.Contains(dgRowSelect) || !FDataLink->Active()) return false;
    TColumn* c = ColumnAt(Col());
    // A blob field has no single line of text to edit in a cell, so no editor opens on it.
    return c && c->Field() && !c->Field()->IsBlob() && TCustomGrid::CanEditShow();
}

bool TCustomDBGrid::CanEditModify() {
    // Whether the cell could change; the record goes into edit mode at the first key.
    TColumn* c = ColumnAt(Col());
    TDataSet* ds = FDataLink->DataSet();
    return c && !c->ReadOnly() && c->Field() && c->Field()->CanModify() && !FReadOnly && ds && ds->CanModify() &&
           !FDataLink->ReadOnly();
}

std::string TCustomDBGrid::GetEditText(Integer col, Integer) {
    TColumn* c = ColumnAt(col);
    TField* field = c ? c->Field() : nullptr;
    // The row is not used: the editor sits on the current row, whose record is the active one.
    // Text is the editable form; cells are painted with DisplayText.
    return field ? field->Text() : std::string();
}

void TCustomDBGrid::SetEditText(Integer col, Integer, const std::string& value) {
    TColumn* c = ColumnAt(col);
    TField* field = c ? c->Field() : nullptr;
    if (!field || !AcquireEdit()) return;
    field->SetText(value);
}

TInplaceEdit* TCustomDBGrid::CreateEditor() { return new TDBGridInplaceEdit(this); }

void TCustomDBGrid::CancelEdit() {
    TDataSet* ds = FDataLink->DataSet();
    if (!ds) return;
    // In other states there is nothing to cancel, so Escape while browsing has no effect.
    if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
}

void TCustomDBGrid::DeleteCurrent() {
    TDataSet* ds = FDataLink->DataSet();
    if (FReadOnly || !ds || !ds->CanModify() || FDataLink->ReadOnly()) return;
    // The list is used from two marked rows upwards. With none or one marked, the current record
    // is deleted, whether or not it is the marked one.
    if (FOptions.Contains(dgMultiSelect) && FSelectedRows.Count() > 1) {
        if (!FOptions.Contains(dgConfirmDelete) || DBConfirm("Delete all selected records?")) FSelectedRows.Delete();
        return;
    }
    if (ds->IsEmpty()) return;
    if (!FOptions.Contains(dgConfirmDelete) || DBConfirm("Delete record?")) {
        HideEditor();
        ds->Delete();
        // The deleted record may have been marked; its bookmark is no longer valid and has to
        // leave the list.
        FSelectedRows.Refresh();
    }
}

void TCustomDBGrid::DoExit() {
    TCustomGrid::DoExit();
    TDataSet* ds = FDataLink->DataSet();
    // Leaving a new record nobody typed into drops it.
    if (FOptions.Contains(dgCancelOnExit) && ds && ds->State() == dsInsert && !ds->Modified() &&
        !(InplaceEditor() && InplaceEditor()->Focused()))
        ds->Cancel();
    // The highlight depends on the focus unless dgAlwaysShowSelection is set, so losing the focus
    // needs a repaint.
    Invalidate();
}

// ---- moving ----

bool TCustomDBGrid::SelectCell(Integer col, Integer row) {
    // The grid is catching up with the dataset here. Moving the record again would send the
    // dataset away from where it just went.
    if (FSyncing) return true;
    if (FDataLink->Active()) {
        int dataRow = GridRowToData(row), current = FDataLink->ActiveRecord();
        if (dataRow != current) {
            if (dataRow < 0 || dataRow >= FDataLink->RecordCount()) return false;
            FDataLink->MoveBy(dataRow - current);
            // The move may have been refused, or may have scrolled the window so that the record
            // sits in another row. The grid's row was then set by the dataset's events, and the
            // clicked row must not replace it.
            if (DataRowToGrid(FDataLink->ActiveRecord()) != row) return false;
        }
    }
    // Reported before the column changes, so SelectedField still gives the field being left.
    if (col != Col()) ColExit();
    return TCustomGrid::SelectCell(col, row);
}

void TCustomDBGrid::CheckColEnter() {
    // Several paths call this after a possible move; remembering the last column makes ColEnter
    // run once for each change.
    if (Col() == FLastCol) return;
    FLastCol = Col();
    ColEnter();
}

void TCustomDBGrid::KeyDown(Word& key, TShiftState shift) {
    TDataSet* ds = FDataLink->DataSet();
    bool ctrl = shift.Contains(ssCtrl);
    bool dataKey = key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_ESCAPE ||
                   (key == VK_INSERT && !ctrl && !shift.Contains(ssShift)) || (ctrl && key == VK_DELETE) ||
                   (ctrl && (key == VK_HOME || key == VK_END)) || (key == VK_TAB && FOptions.Contains(dgTabs));
    // Keys that do not concern records go to the base grid, as do all keys while no dataset is
    // open.
    if (!dataKey || !FDataLink->Active() || !ds) {
        TCustomGrid::KeyDown(key, shift);
        CheckColEnter();
        return;
    }
    // Calls TWinControl directly, skipping the base grid's key handling, which would move the cell
    // on its own. A handler that sets the key to 0 stops the rest.
    TWinControl::KeyDown(key, shift);  // OnKeyDown
    if (key == 0) return;
    Word k = key;
    key = 0;
    bool wasEditing = EditorMode();
    bool canAppend = FOptions.Contains(dgEditing) && !FReadOnly && ds->CanModify() && !FDataLink->ReadOnly();
    // Typed text has to reach the record before the dataset moves away from it. Escape is left out
    // because it is meant to discard the text.
    if (k != VK_ESCAPE && wasEditing) UpdateEdit();
    Integer page = std::max<Integer>(1, VisibleRowCount());
    switch (k) {
    case VK_UP:
        // Cancelling an untouched new record at the end already leaves it, so a further MoveBy
        // would go one record too far.
        if (ds->State() == dsInsert && !ds->Modified() && ds->Eof()) ds->Cancel();
        else ds->MoveBy(-1);
        break;
    case VK_DOWN:
        if (ds->State() == dsInsert && !ds->Modified()) break;  // an untouched new record stays the last
        // MoveBy returns how many records it moved; 0 means the last record was current, and a new
        // one is appended if the grid may edit.
        if (ds->MoveBy(1) == 0 && canAppend) ds->Append();
        break;
    case VK_PRIOR: ds->MoveBy(-page); break;
    case VK_NEXT: ds->MoveBy(page); break;
    case VK_HOME: ds->First(); break;
    case VK_END: ds->Last(); break;
    case VK_INSERT:
        if (canAppend) ds->Insert();
        break;
    case VK_DELETE: DeleteCurrent(); break;
    case VK_ESCAPE: CancelEdit(); break;
    case VK_TAB: {
        // With the indicator and three fields, first is 1 and last is 3. Tab in column 3 goes to
        // column 1 of the next record, Shift+Tab in column 1 to column 3 of the previous one. If
        // there is no such record, the cell stays.
        Integer first = FOptions.Contains(dgIndicator) ? 1 : 0, last = ColCount() - 1;
        if (shift.Contains(ssShift)) {
            if (Col() > first) SetCol(Col() - 1);
            else if (ds->MoveBy(-1) != 0) SetCol(last);
        } else if (Col() < last) {
            SetCol(Col() + 1);
        } else if (ds->MoveBy(1) != 0) {
            SetCol(first);
        }
        break;
    }
    default: break;
    }
    CheckColEnter();
    // Moving the record can hide the editor, and a grid that always shows it gets it back here.
    if (wasEditing && FOptions.Contains(dgAlwaysShowEditor) && !EditorMode()) ShowEditor();
}

bool TCustomDBGrid::RowMarked(int dataRow) {
    if (!FOptions.Contains(dgMultiSelect) || FSelectedRows.Count() == 0 || !FDataLink->Active()) return false;
    int active = FDataLink->ActiveRecord();
    // The active record is shifted so that GetBookmark reads the row being asked about, then put
    // back; nothing moves in the dataset itself. The test for an empty list above saves this for
    // grids without marked rows.
    FDataLink->SetActiveRecord(dataRow);
    bool marked = FSelectedRows.CurrentRowSelected();
    FDataLink->SetActiveRecord(active);
    return marked;
}

void TCustomDBGrid::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    TGridCoord cell = MouseCoord(x, y);
    FTitleDown = FCellDown = {-1, -1};
    if (!FDataLink->Active() || button != mbLeft || cell.X < 0) {
        TCustomGrid::MouseDown(button, shift, x, y);
        return;
    }
    bool title = FOptions.Contains(dgTitles) && cell.Y == 0;
    bool indicator = FOptions.Contains(dgIndicator) && cell.X == 0;
    // Done before the base class moves the cell: a plain click starts a new selection. Ctrl keeps
    // the marks, and so does a click on a title.
    if (FOptions.Contains(dgMultiSelect) && !shift.Contains(ssCtrl) && !title) FSelectedRows.Clear();
    TCustomGrid::MouseDown(button, shift, x, y);
    if (title) {
        // Any other state means the press began something like sizing a column, and must not count
        // as a title click later.
        if (GridState() == gsNormal && !indicator) FTitleDown = cell;
        return;
    }
    int dataRow = GridRowToData(cell.Y);
    // The indicator is a fixed column, so the base grid does not select a row there and the record
    // has to be moved by hand.
    if (indicator && dataRow < FDataLink->RecordCount()) FDataLink->MoveBy(dataRow - FDataLink->ActiveRecord());
    // The clicked row did not become the active one, as below the last record or after a refused
    // move, so there is no row to mark or report.
    if (DataRowToGrid(FDataLink->ActiveRecord()) != cell.Y) return;
    if (FOptions.Contains(dgMultiSelect) && shift.Contains(ssCtrl))
        FSelectedRows.SetCurrentRowSelected(!FSelectedRows.CurrentRowSelected());
    if (!indicator) FCellDown = cell;
    CheckColEnter();
}

void TCustomDBGrid::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    // Read before the base class handles the release, since that ends the sizing state.
    bool sizing = GridState() == gsColSizing;
    TCustomGrid::MouseUp(button, shift, x, y);
    TGridCoord cell = MouseCoord(x, y);
    // A click counts when the button goes up over the same cell where it went down; MouseDown left
    // -1 where no click is pending.
    if (!sizing && FTitleDown.X >= 0 && cell == FTitleDown) TitleClick(ColumnAt(cell.X));
    if (FCellDown.X >= 0 && cell == FCellDown) CellClick(ColumnAt(cell.X));
    FTitleDown = FCellDown = {-1, -1};
}

bool TCustomDBGrid::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    // One wheel notch is 120: a delta of 240 moves two records back, -120 one forward. Less than a
    // notch gives 0 steps and the message counts as not handled.
    Integer steps = wheelDelta / 120;
    if (steps == 0 || !FDataLink->Active()) return false;
    FDataLink->MoveBy(-steps);
    return true;
}

void TCustomDBGrid::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_NCPAINT:
        // The base class paints the frame first, then the position bar goes over it.
        TCustomGrid::Dispatch(m);
        if (FBars.Visible(true) && HandleAllocated()) {
            if (HDC dc = GetWindowDC(Handle())) {
                {
                    // The inner block ends the canvas before its device context is released.
                    TCanvas canvas(dc);
                    PaintScrollBar(canvas, FBars.BarRect(true), true, FBars.Values(true), TScrollPart::None,
                                   IsEnabledInTree() && FBars.Enabled(true));
                }
                ReleaseDC(Handle(), dc);
            }
        }
        return;
    case WM_VSCROLL: {
        Word code = LOWORD(static_cast<std::uintptr_t>(m.WParam));
        // A dragged thumb's position does not fit the message's 16 bits.
        Integer pos = (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) && FBars.Tracking()
                          ? FBars.TrackPos(true)
                          : static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(m.WParam)));
        VertScroll(code, pos);
        return;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // Presses on other parts of the frame, the horizontal bar among them, go on to the base
        // grid.
        if (m.WParam == static_cast<WPARAM>(HTVSCROLL) && FBars.HandleMessage(m)) return;
        break;
    case WM_TIMER:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_CANCELMODE:
        // The bar sees these first because a drag or a held button goes on through mouse and timer
        // messages. What it does not take goes to the grid as usual.
        if (FBars.HandleMessage(m)) return;
        break;
    default: break;
    }
    TCustomGrid::Dispatch(m);
}

// ---- drawing ----

void TCustomDBGrid::InvalidateIndicator() {
    if (FOptions.Contains(dgIndicator)) InvalidateCol(0);
}

void TCustomDBGrid::DrawIndicator(const TRect& rect, int dataRow) {
    // Rows below the last record stay without a mark.
    if (!FDataLink->Active() || dataRow >= FDataLink->RecordCount()) return;
    TCanvas& c = *Canvas();
    Integer cx = (rect.Left + rect.Right) / 2, cy = (rect.Top + rect.Bottom) / 2;
    c.Pen()->SetColor(clBtnText);
    c.Brush()->SetColor(clBtnText);
    // The active row shows the dataset's state even if it is marked; the dot of a marked row
    // appears on the other rows.
    if (dataRow == FDataLink->ActiveRecord()) {
        switch (FDataLink->DataSet()->State()) {
        case dsEdit:  // the text cursor
            c.FillSolidRect({cx - 2, cy - 5, cx + 3, cy - 4}, clBtnText);
            c.FillSolidRect({cx, cy - 5, cx + 1, cy + 5}, clBtnText);
            c.FillSolidRect({cx - 2, cy + 4, cx + 3, cy + 5}, clBtnText);
            break;
        case dsInsert:  // a star
            c.Polyline({{cx - 3, cy}, {cx + 4, cy}});
            c.Polyline({{cx, cy - 3}, {cx, cy + 4}});
            c.Polyline({{cx - 2, cy - 2}, {cx + 3, cy + 3}});
            c.Polyline({{cx + 2, cy - 2}, {cx - 3, cy + 3}});
            break;
        default: c.Polygon({{cx - 2, cy - 4}, {cx - 2, cy + 4}, {cx + 2, cy}}); break;
        }
    } else if (RowMarked(dataRow)) {
        c.Ellipse(cx - 2, cy - 2, cx + 3, cy + 3);
    }
}

void TCustomDBGrid::DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) {
    TCanvas& c = *Canvas();
    bool titles = FOptions.Contains(dgTitles), indicator = FOptions.Contains(dgIndicator);
    if (titles && row == 0) {
        TColumn* column = ColumnAt(col);
        if (!column) return;
        TColumnTitle* t = column->Title();
        TRect r = rect;
        // A title with its own colour is filled again, which also covers the raised edge, so the
        // edge is drawn anew.
        if (t->Color() != FixedColor()) {
            c.FillSolidRect(r, t->Color());
            DrawEdge(c, r, BDR_RAISEDINNER, BF_RECT);
        }
        c.Font()->Assign(t->Font());
        c.Brush()->SetStyle(bsClear);
        Cardinal align = t->Alignment() == taRightJustify ? DT_RIGHT : t->Alignment() == taCenter ? DT_CENTER : DT_LEFT;
        TRect textRect{r.Left + cTextMargin, r.Top, r.Right - cTextMargin, r.Bottom};
        DrawText(c, t->Caption(), textRect, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        return;
    }
    int dataRow = GridRowToData(row);
    if (indicator && col == 0) {
        DrawIndicator(rect, dataRow);
        return;
    }
    TColumn* column = ColumnAt(col);
    if (!FDataLink->Active() || !column || dataRow < 0 || dataRow >= FDataLink->RecordCount()) {
        // The empty area below the last record and the placeholder column still have to be filled,
        // or old pixels would remain there.
        if (DefaultDrawing()) c.FillSolidRect(rect, Color());
        return;
    }
    int active = FDataLink->ActiveRecord();
    bool showSelection = Focused() || (InplaceEditor() && InplaceEditor()->Focused()) ||
                         FOptions.Contains(dgAlwaysShowSelection);
    bool current = dataRow == active && (FOptions.Contains(dgRowSelect) || col == Col());
    bool selected = (current && showSelection) || RowMarked(dataRow);
    // The base grid's idea of selection is replaced, because the highlight here also depends on
    // focus, row selection and marked rows.
    state.Exclude(gdSelected);
    if (selected) state.Include(gdSelected);
    // Fields read the active record, so it is pointed at the row being painted for as long as the
    // cell is drawn. It must be put back even if a handler throws, or the grid would take another
    // record for the current one.
    FDataLink->SetActiveRecord(dataRow);
    try {
        DrawColumnCell(rect, col - (indicator ? 1 : 0), column, state);
    } catch (...) {
        FDataLink->SetActiveRecord(active);
        throw;
    }
    FDataLink->SetActiveRecord(active);
}

void TCustomDBGrid::DrawColumnCell(const TRect& rect, Integer dataCol, TColumn* column, TGridDrawState state) {
    // The default drawing comes first, so both events paint on top of it. With DefaultDrawing off,
    // the handlers have the cell to themselves.
    if (DefaultDrawing()) DefaultDrawColumnCell(rect, dataCol, column, state);
    DrawDataCell(rect, column->Field(), state);
    OnDrawColumnCell(this, rect, dataCol, column, state);
}

void TCustomDBGrid::DrawDataCell(const TRect& rect, TField* field, TGridDrawState state) {
    OnDrawDataCell(this, rect, field, state);
}

namespace {
void DrawCellText(TCanvas& c, const TRect& rect, const std::string& text, TAlignment alignment, TColor color,
                  TFont* font, bool selected) {
    c.FillSolidRect(rect, selected ? clHighlight : color);
    c.Font()->Assign(font);
    // Set after Assign, which would otherwise overwrite the highlight colour with that of the
    // column's font.
    if (selected) c.Font()->SetColor(clHighlightText);
    c.Brush()->SetStyle(bsClear);
    Cardinal align = alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
    TRect textRect{rect.Left + cTextMargin, rect.Top, rect.Right - cTextMargin, rect.Bottom};
    // DT_NOPREFIX shows an ampersand in the data as it is instead of underlining the next letter.
    DrawText(c, text, textRect, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
} // namespace

void TCustomDBGrid::DefaultDrawColumnCell(const TRect& rect, Integer, TColumn* column, TGridDrawState state) {
    TField* field = column->Field();
    DrawCellText(*Canvas(), rect, field ? field->DisplayText() : std::string(), column->Alignment(), column->Color(),
                 column->Font(), state.Contains(gdSelected));
}

void TCustomDBGrid::DefaultDrawDataCell(const TRect& rect, TField* field, TGridDrawState state) {
    // There is no column here, so alignment comes from the field and colour and font from the
    // grid. A null field paints an empty cell.
    DrawCellText(*Canvas(), rect, field ? field->DisplayText() : std::string(),
                 field ? field->Alignment() : taLeftJustify, Color(), Font(), state.Contains(gdSelected));
}

// ---- TDBGrid ----

void TDBGrid::Publish(TPublisher<TDBGrid>& p) {
    PublishControlProperties(p, {"Align", "Anchors"});
    p.Property("BorderStyle", &TCustomGrid::BorderStyle, &TCustomGrid::SetBorderStyle).Default(bsSingle);
    PublishControlProperties(p, {"Color"});
    // Whether the columns are written is decided by IsColumnsStored at the time of saving, not by
    // comparing with a fixed default.
    p.Property("Columns", &TCustomDBGrid::Columns, &TCustomDBGrid::SetColumns).Stored(&TDBGrid::IsColumnsStored);
    PublishControlProperties(p, {"Ctl3D"});
    p.Property("DataSource", &TCustomDBGrid::DataSource, &TCustomDBGrid::SetDataSource);
    p.Property("DefaultDrawing", &TCustomGrid::DefaultDrawing, &TCustomGrid::SetDefaultDrawing).Default(true);
    PublishControlProperties(p, {"DragCursor", "DragMode", "Enabled"});
    p.Property("FixedColor", &TCustomGrid::FixedColor, &TCustomGrid::SetFixedColor)
        .Type(ColorTypeInfo())
        .Default(static_cast<Int64>(clBtnFace));
    PublishControlProperties(p, {"Font"});
    p.Property("Options", &TCustomDBGrid::Options, &TCustomDBGrid::SetOptions).Default(TCustomDBGrid::DefaultOptions);
    PublishControlProperties(p, {"ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint", "PopupMenu"});
    p.Property("ReadOnly", &TCustomDBGrid::ReadOnly, &TCustomDBGrid::SetReadOnly).Default(false);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop"});
    p.Property("TitleFont", &TCustomDBGrid::TitleFont, &TCustomDBGrid::SetTitleFont);
    PublishControlProperties(p, {"Visible"});
    p.Property("OnCellClick", &TDBGrid::GetOnCellClick, &TDBGrid::SetOnCellClick);
    p.Property("OnColEnter", &TDBGrid::GetOnColEnter, &TDBGrid::SetOnColEnter);
    p.Property("OnColExit", &TDBGrid::GetOnColExit, &TDBGrid::SetOnColExit);
    p.Property("OnDrawColumnCell", &TDBGrid::GetOnDrawColumnCell, &TDBGrid::SetOnDrawColumnCell);
    p.Property("OnDrawDataCell", &TDBGrid::GetOnDrawDataCell, &TDBGrid::SetOnDrawDataCell);
    PublishControlProperties(p, {"OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                                 "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnStartDrag"});
    p.Property("OnTitleClick", &TDBGrid::GetOnTitleClick, &TDBGrid::SetOnTitleClick);
}

} // namespace vcl
