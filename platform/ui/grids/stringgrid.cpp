/*
 * Stores a text and an object pointer for each cell, and offers columns and rows as string lists.
 * FData is kept by row and grows only when a cell is written, so it may be smaller than the grid;
 * reads go through Find, which gives null for a cell without storage, and writes go through
 * Ensure, which creates it. The lists hold no data: they pass each access to the grid's cells by
 * index. Moves and size changes rearrange or trim FData before the base class is told.
 */
#include "ui/grids/stringgrid.h"

#include <algorithm>

#include "graphics/drawtext.h"
#include "ui/grids/detail/gridpublish.h"

namespace vcl {

// ---- TStringGridStrings ----

int TStringGridStrings::GetCount() const { return FIsColumn ? FGrid->RowCount() : FGrid->ColCount(); }

std::string TStringGridStrings::Get(int index) const {
    if (index < 0 || index >= GetCount()) ListIndexError(index);
    return FIsColumn ? FGrid->Cells(FIndex, index) : FGrid->Cells(index, FIndex);
}

void TStringGridStrings::Put(int index, const std::string& s) {
    if (index < 0 || index >= GetCount()) ListIndexError(index);
    if (FIsColumn) FGrid->SetCells(FIndex, index, s);
    else FGrid->SetCells(index, FIndex, s);
}

TObject* TStringGridStrings::GetObject(int index) const {
    if (index < 0 || index >= GetCount()) ListIndexError(index);
    return FIsColumn ? FGrid->Objects(FIndex, index) : FGrid->Objects(index, FIndex);
}

void TStringGridStrings::PutObject(int index, TObject* object) {
    if (index < 0 || index >= GetCount()) ListIndexError(index);
    if (FIsColumn) FGrid->SetObjects(FIndex, index, object);
    else FGrid->SetObjects(index, FIndex, object);
}

// Takes the first cell with empty text, since the grid fixes the length; -1 means none was free.
// With "a", "", "c" the new text goes to index 1.
int TStringGridStrings::Add(const std::string& s) {
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i).empty()) {
            Put(i, s);
            return i;
        }
    return -1;
}

void TStringGridStrings::Insert(int, const std::string&) {
    throw EInvalidGridOperation("Cannot insert or delete rows from grid");
}

void TStringGridStrings::Delete(int) { throw EInvalidGridOperation("Cannot insert or delete rows from grid"); }

// Blanks texts and objects but leaves the count alone, which belongs to the grid.
void TStringGridStrings::Clear() {
    for (int i = 0; i < GetCount(); ++i) {
        Put(i, "");
        PutObject(i, nullptr);
    }
}

// ---- TStringGrid ----

TStringGrid::TStringGrid(TComponent* owner) : TDrawGrid(owner) {}
TStringGrid::~TStringGrid() = default;

// Rows can differ in stored length, so the column is checked against its own row: column 3 of a
// row holding 2 cells gives null.
const TStringGrid::TCell* TStringGrid::Find(Integer col, Integer row) const {
    if (row < 0 || col < 0 || row >= static_cast<Integer>(FData.size())) return nullptr;
    const auto& cells = FData[static_cast<std::size_t>(row)];
    return col < static_cast<Integer>(cells.size()) ? &cells[static_cast<std::size_t>(col)] : nullptr;
}

TStringGrid::TCell* TStringGrid::Find(Integer col, Integer row) {
    return const_cast<TCell*>(static_cast<const TStringGrid*>(this)->Find(col, row));
}

// Checks against the grid's counts, then grows storage just far enough. On empty storage, column 3
// of row 2 makes three rows, of which only the last gets cells, four of them. A later resize can
// invalidate the returned reference.
TStringGrid::TCell& TStringGrid::Ensure(Integer col, Integer row) {
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) throw EInvalidGridOperation("Grid index out of range");
    if (static_cast<Integer>(FData.size()) <= row) FData.resize(static_cast<std::size_t>(row) + 1);
    auto& cells = FData[static_cast<std::size_t>(row)];
    if (static_cast<Integer>(cells.size()) <= col) cells.resize(static_cast<std::size_t>(col) + 1);
    return cells[static_cast<std::size_t>(col)];
}

std::string TStringGrid::Cells(Integer col, Integer row) const {
    const TCell* c = Find(col, row);
    return c ? c->Text : std::string();
}

void TStringGrid::SetCells(Integer col, Integer row, const std::string& value) {
    TCell& c = Ensure(col, row);
    // Writing the same text again causes no repaint.
    if (c.Text == value) return;
    c.Text = value;
    InvalidateCell(col, row);
}

TObject* TStringGrid::Objects(Integer col, Integer row) const {
    const TCell* c = Find(col, row);
    return c ? c->Object : nullptr;
}

void TStringGrid::SetObjects(Integer col, Integer row, TObject* value) { Ensure(col, row).Object = value; }

// The list is made on first request and kept, so repeated calls return the same pointer. The grid
// owns it; callers must not delete it.
TStrings* TStringGrid::Cols(Integer index) {
    if (index < 0 || index >= ColCount()) throw EInvalidGridOperation("Grid index out of range");
    if (static_cast<Integer>(FColLists.size()) <= index) FColLists.resize(static_cast<std::size_t>(index) + 1);
    auto& list = FColLists[static_cast<std::size_t>(index)];
    if (!list) list = std::make_unique<TStringGridStrings>(this, true, index);
    return list.get();
}

TStrings* TStringGrid::Rows(Integer index) {
    if (index < 0 || index >= RowCount()) throw EInvalidGridOperation("Grid index out of range");
    if (static_cast<Integer>(FRowLists.size()) <= index) FRowLists.resize(static_cast<std::size_t>(index) + 1);
    auto& list = FRowLists[static_cast<std::size_t>(index)];
    if (!list) list = std::make_unique<TStringGridStrings>(this, false, index);
    return list.get();
}

// Cells beyond the end of the given list are cleared, and a null list clears the whole column.
void TStringGrid::SetCols(Integer index, TStrings* value) {
    TStrings* col = Cols(index);
    for (int i = 0; i < col->Count(); ++i) {
        col->SetStrings(i, value && i < value->Count() ? value->Strings(i) : std::string());
        col->SetObjects(i, value && i < value->Count() ? value->Objects(i) : nullptr);
    }
}

void TStringGrid::SetRows(Integer index, TStrings* value) {
    TStrings* row = Rows(index);
    for (int i = 0; i < row->Count(); ++i) {
        row->SetStrings(i, value && i < value->Count() ? value->Strings(i) : std::string());
        row->SetObjects(i, value && i < value->Count() ? value->Objects(i) : nullptr);
    }
}

void TStringGrid::DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) {
    if (DefaultDrawing()) {
        TCanvas& c = *Canvas();
        // A clear brush lets the background that Paint filled, highlight included, show behind the
        // text.
        c.Brush()->SetStyle(bsClear);
        c.TextOut(rect.Left + 2, rect.Top + 2, Cells(col, row));
    }
    // Called last, so an OnDrawCell handler draws over the text.
    TDrawGrid::DrawCell(col, row, rect, state);
}

std::string TStringGrid::GetEditText(Integer col, Integer row) {
    std::string value = Cells(col, row);
    // The handler receives the stored text and may replace what the editor shows; the cell itself
    // is unchanged.
    OnGetEditText(this, col, row, value);
    return value;
}

void TStringGrid::SetEditText(Integer col, Integer row, const std::string& value) {
    // Stored first, so an event handler that reads the cell finds the new text.
    SetCells(col, row, value);
    TDrawGrid::SetEditText(col, row, value);
}

void TStringGrid::ColumnMoved(Integer fromIndex, Integer toIndex) {
    for (auto& cells : FData) {
        // Short rows are padded first so that both positions exist in each row.
        if (static_cast<Integer>(cells.size()) < ColCount()) cells.resize(static_cast<std::size_t>(ColCount()));
        TCell moved = cells[static_cast<std::size_t>(fromIndex)];
        cells.erase(cells.begin() + fromIndex);
        // The target index counts after the removal: moving 0 to 2 turns A B C D into B C A D.
        // Lists from Cols stay bound to their index, so they now show whichever column sits there.
        cells.insert(cells.begin() + toIndex, moved);
    }
    TDrawGrid::ColumnMoved(fromIndex, toIndex);
}

void TStringGrid::RowMoved(Integer fromIndex, Integer toIndex) {
    // Rows without storage must exist before the erase and insert; moving 3 to 1 turns rows 0 1 2
    // 3 into 0 3 1 2.
    if (static_cast<Integer>(FData.size()) < RowCount()) FData.resize(static_cast<std::size_t>(RowCount()));
    auto moved = std::move(FData[static_cast<std::size_t>(fromIndex)]);
    FData.erase(FData.begin() + fromIndex);
    FData.insert(FData.begin() + toIndex, std::move(moved));
    TDrawGrid::RowMoved(fromIndex, toIndex);
}

// Only shrinking needs work here, as Ensure handles growth. Cut cells are lost: making the grid
// larger again shows them empty.
void TStringGrid::SizeChanged(Integer oldColCount, Integer oldRowCount) {
    if (static_cast<Integer>(FData.size()) > RowCount()) FData.resize(static_cast<std::size_t>(RowCount()));
    for (auto& cells : FData)
        if (static_cast<Integer>(cells.size()) > ColCount()) cells.resize(static_cast<std::size_t>(ColCount()));
    // Destroys the lists of removed columns, so pointers to them obtained from Cols must not be
    // used afterwards.
    if (static_cast<Integer>(FColLists.size()) > ColCount()) FColLists.resize(static_cast<std::size_t>(ColCount()));
    if (static_cast<Integer>(FRowLists.size()) > RowCount()) FRowLists.resize(static_cast<std::size_t>(RowCount()));
    TDrawGrid::SizeChanged(oldColCount, oldRowCount);
}

void TStringGrid::Publish(TPublisher<TStringGrid>&) {}

} // namespace vcl
