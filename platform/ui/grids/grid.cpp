// TCustomGrid: counts, sizes, coordinates, the current cell, the selection, scrolling.

#include <algorithm>

#include "rtl/filer.h"
#include "ui/core/paint.h"
#include "ui/core/windows.h"
#include "ui/grids/grids.h"
#include "ui/grids/inplaceedit.h"

namespace vcl {

// SetBounds goes last: without a window it runs Resize, unless the grid is loading, and so settles
// the clamped cells and the scroll bars for the starting size. Virtual calls made from here reach
// this class's versions, not those of a descendant.
TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner) {
    FControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents};
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() = default;

// ---- sizes ----

Integer TCustomGrid::ExtentOf(const std::vector<Integer>& sizes, Integer def, Integer index) const {
    // An empty vector means that all columns or rows have the default size, so a plain grid stores
    // nothing per index. An index outside the vector, negative ones included, also gets the
    // default instead of an error.
    if (index < 0 || index >= static_cast<Integer>(sizes.size())) return def;
    return sizes[static_cast<std::size_t>(index)];
}

// Keeps a filled vector as long as the count: new entries get the default size and surplus ones
// are dropped. An empty vector stays empty, since it already stands for default sizes throughout.
void TCustomGrid::ResizeVector(std::vector<Integer>& v, Integer count, Integer def) {
    if (v.empty()) return;
    v.resize(static_cast<std::size_t>(count), def);
}

Integer TCustomGrid::ColWidths(Integer col) const { return ExtentOf(FColWidths, FDefaultColWidth, col); }
Integer TCustomGrid::RowHeights(Integer row) const { return ExtentOf(FRowHeights, FDefaultRowHeight, row); }

// The first width that differs fills the vector with defaults and then changes one entry: in a
// grid of five 64-pixel columns, setting column 2 to 100 stores 64, 64, 100, 64, 64. A negative
// width is stored as 0, and an index outside the count throws.
void TCustomGrid::SetColWidths(Integer col, Integer value) {
    if (col < 0 || col >= FColCount) throw EInvalidGridOperation("Grid index out of range");
    if (ColWidths(col) == value) return;
    if (FColWidths.empty()) FColWidths.assign(static_cast<std::size_t>(FColCount), FDefaultColWidth);
    FColWidths[static_cast<std::size_t>(col)] = std::max<Integer>(value, 0);
    ColWidthsChanged();
}

void TCustomGrid::SetRowHeights(Integer row, Integer value) {
    if (row < 0 || row >= FRowCount) throw EInvalidGridOperation("Grid index out of range");
    if (RowHeights(row) == value) return;
    if (FRowHeights.empty()) FRowHeights.assign(static_cast<std::size_t>(FRowCount), FDefaultRowHeight);
    FRowHeights[static_cast<std::size_t>(row)] = std::max<Integer>(value, 0);
    RowHeightsChanged();
}

// Clearing the vector makes every column take the new default at once. There is no early return
// for an unchanged value, so setting the same default again still resets individual widths.
void TCustomGrid::SetDefaultColWidth(Integer value) {
    FDefaultColWidth = value;
    FColWidths.clear();
    ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(Integer value) {
    FDefaultRowHeight = value;
    FRowHeights.clear();
    RowHeightsChanged();
}

void TCustomGrid::SetGridLineWidth(Integer value) {
    if (FGridLineWidth == value) return;
    FGridLineWidth = std::max<Integer>(value, 0);
    ColWidthsChanged();
}

// At least one column must remain beside the fixed ones, so the count is raised to 1 and the fixed
// count lowered where needed: going from 5 columns to 2 with 3 fixed leaves 1 fixed. The widths
// and the current cell are brought into range before SizeChanged, so that an override finds a
// consistent grid.
void TCustomGrid::SetColCount(Integer value) {
    if (value == FColCount) return;
    if (value < 1) value = 1;
    if (value <= FFixedCols) FFixedCols = value - 1;
    Integer old = FColCount;
    FColCount = value;
    ResizeVector(FColWidths, value, FDefaultColWidth);
    ClampCurrent();
    SizeChanged(old, FRowCount);
}

void TCustomGrid::SetRowCount(Integer value) {
    if (value == FRowCount) return;
    if (value < 1) value = 1;
    if (value <= FFixedRows) FFixedRows = value - 1;
    Integer old = FRowCount;
    FRowCount = value;
    ResizeVector(FRowHeights, value, FDefaultRowHeight);
    ClampCurrent();
    SizeChanged(FColCount, old);
}

// Unlike SetColCount, which adjusts the fixed count by itself, this refuses a value that would
// leave no scrolling column.
void TCustomGrid::SetFixedCols(Integer value) {
    if (value < 0 || value >= FColCount) throw EInvalidGridOperation("Fixed column count must be less than column count");
    FFixedCols = value;
    ClampCurrent();
    Invalidate();
    UpdateScrollRange();
}

void TCustomGrid::SetFixedRows(Integer value) {
    if (value < 0 || value >= FRowCount) throw EInvalidGridOperation("Fixed row count must be less than row count");
    FFixedRows = value;
    ClampCurrent();
    Invalidate();
    UpdateScrollRange();
}

// Restores the rule that the current cell, the anchor and the top left cell lie among the
// scrolling cells. The moves are silent: SelectCell is not asked, and neither Click nor
// TopLeftChanged runs. The limit for the top left cell depends on sizes, fixed counts and the
// client area, so call this after those have changed.
void TCustomGrid::ClampCurrent() {
    auto clamp = [](Integer v, Integer lo, Integer hi) { return std::max(lo, std::min(v, hi)); };
    FCurrent = {clamp(FCurrent.X, FFixedCols, FColCount - 1), clamp(FCurrent.Y, FFixedRows, FRowCount - 1)};
    FAnchor = {clamp(FAnchor.X, FFixedCols, FColCount - 1), clamp(FAnchor.Y, FFixedRows, FRowCount - 1)};
    TGridCoord max = CalcMaxTopLeft();
    FTopLeft = {clamp(FTopLeft.X, FFixedCols, max.X), clamp(FTopLeft.Y, FFixedRows, max.Y)};
}

// ---- coordinates ----

Integer TCustomGrid::FixedWidth() const {
    // Each fixed column counts together with the line after it, so the sum is also the x at which
    // the first scrolling column starts.
    Integer w = 0;
    for (Integer c = 0; c < FFixedCols; ++c) w += ColWidths(c) + FGridLineWidth;
    return w;
}

Integer TCustomGrid::FixedHeight() const {
    Integer h = 0;
    for (Integer r = 0; r < FFixedRows; ++r) h += RowHeights(r) + FGridLineWidth;
    return h;
}

TRect TCustomGrid::ScrollArea() const {
    TRect r = ClientRect();
    // Fixed columns wider than the client area give an empty rectangle at its edge, not an
    // inverted one.
    r.Left = std::min(r.Right, FixedWidth());
    r.Top = std::min(r.Bottom, FixedHeight());
    return r;
}

// Gives the client x of the column's left edge, or -1 when the index is out of range, the column
// is scrolled off to the left or it starts past the right edge. Scrolling columns are laid out
// from FTopLeft.X, directly after the fixed ones: with 65 pixels per column and line, one fixed
// column and LeftCol 3, column 4 starts at 65 + 65 = 130.
Integer TCustomGrid::ColumnLeft(Integer col) const {
    if (col < 0 || col >= FColCount) return -1;
    Integer x = 0;
    if (col < FFixedCols) {
        for (Integer c = 0; c < col; ++c) x += ColWidths(c) + FGridLineWidth;
        return x;
    }
    if (col < FTopLeft.X) return -1;
    x = FixedWidth();
    for (Integer c = FTopLeft.X; c < col; ++c) {
        x += ColWidths(c) + FGridLineWidth;
        // Giving up here ties the cost to the visible columns and not to ColCount.
        if (x > ClientWidth()) return -1;
    }
    return x;
}

Integer TCustomGrid::RowTop(Integer row) const {
    if (row < 0 || row >= FRowCount) return -1;
    Integer y = 0;
    if (row < FFixedRows) {
        for (Integer r = 0; r < row; ++r) y += RowHeights(r) + FGridLineWidth;
        return y;
    }
    if (row < FTopLeft.Y) return -1;
    y = FixedHeight();
    for (Integer r = FTopLeft.Y; r < row; ++r) {
        y += RowHeights(r) + FGridLineWidth;
        if (y > ClientHeight()) return -1;
    }
    return y;
}

// The rectangle leaves out the grid lines, and a cell cut by the client edge keeps its full size.
// An empty result means that the cell is not in view, which callers test with IsEmpty.
TRect TCustomGrid::CellRect(Integer col, Integer row) const {
    Integer x = ColumnLeft(col), y = RowTop(row);
    if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight()) return {};
    return {x, y, x + ColWidths(col), y + RowHeights(row)};
}

TGridCoord TCustomGrid::MouseCoord(Integer x, Integer y) const {
    TGridCoord result{-1, -1};
    if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight()) return result;
    // One walk serves both axes. It passes the fixed cells, then jumps to the first scrolled one,
    // and counts the line after a cell as part of that cell. With 65 pixels per column and line,
    // one fixed column and LeftCol 3, x = 70 is past 65 but below 130 and so hits column 3.
    auto find = [&](Integer pos, Integer fixed, Integer first, Integer count, Integer line, auto size) {
        Integer p = 0;
        for (Integer i = 0; i < fixed; ++i) {
            p += size(i) + line;
            if (pos < p) return i;
        }
        for (Integer i = first; i < count; ++i) {
            p += size(i) + line;
            if (pos < p) return i;
        }
        return Integer{-1};
    };
    result.X = find(x, FFixedCols, FTopLeft.X, FColCount, FGridLineWidth, [this](Integer i) { return ColWidths(i); });
    result.Y = find(y, FFixedRows, FTopLeft.Y, FRowCount, FGridLineWidth, [this](Integer i) { return RowHeights(i); });
    // A miss on one axis clears both, so a caller can test X alone.
    if (result.X < 0 || result.Y < 0) return {-1, -1};
    return result;
}

Integer TCustomGrid::VisibleColCount() const {
    Integer room = ClientWidth() - FixedWidth(), n = 0;
    for (Integer c = FTopLeft.X; c < FColCount; ++c) {
        room -= ColWidths(c) + FGridLineWidth;
        // Only whole columns count, but the line after the last may fall outside. With 194 pixels
        // of room, three 64-pixel columns with 1-pixel lines leave 129, 64 and -1, and the third
        // still counts.
        if (room < -FGridLineWidth) break;
        ++n;
    }
    return n;
}

Integer TCustomGrid::VisibleRowCount() const {
    Integer room = ClientHeight() - FixedHeight(), n = 0;
    for (Integer r = FTopLeft.Y; r < FRowCount; ++r) {
        room -= RowHeights(r) + FGridLineWidth;
        if (room < -FGridLineWidth) break;
        ++n;
    }
    return n;
}

// Finds the furthest useful scroll position by walking back from the last cell while the cells
// still fit. At a client width of 320 with five columns of 64 + 1 and one fixed, the room is 255:
// columns 4, 3 and 2 take 195, and column 1 would make it 260, so the limit is 2. A last column
// wider than the room is itself the limit.
TGridCoord TCustomGrid::CalcMaxTopLeft() const {
    auto last = [](Integer room, Integer fixed, Integer count, Integer line, auto size) {
        Integer i = count - 1;
        Integer used = size(i) + line;
        while (i > fixed && used + size(i - 1) + line <= room + line) {
            --i;
            used += size(i) + line;
        }
        return std::max(i, fixed);
    };
    return {last(ClientWidth() - FixedWidth(), FFixedCols, FColCount, FGridLineWidth, [this](Integer i) { return ColWidths(i); }),
            last(ClientHeight() - FixedHeight(), FFixedRows, FRowCount, FGridLineWidth,
                 [this](Integer i) { return RowHeights(i); })};
}

// ---- current cell and selection ----

TGridRect TCustomGrid::Selection() const {
    // The anchor and the current cell are opposite corners in either order: anchor 4, 5 and
    // current 2, 3 give columns 2 to 4 and rows 3 to 5. With goRowSelect the rows are widened to
    // the scrolling columns, while FCurrent keeps its own column.
    TGridRect r{std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y), std::max(FAnchor.X, FCurrent.X),
                std::max(FAnchor.Y, FCurrent.Y)};
    if (FOptions.Contains(goRowSelect)) {
        r.Left = FFixedCols;
        r.Right = FColCount - 1;
    }
    return r;
}

// The bottom right corner becomes the current cell. In contrast to MoveCurrent, this neither asks
// SelectCell nor scrolls nor clicks, and it clamps a rectangle that is out of range.
void TCustomGrid::SetSelection(const TGridRect& value) {
    TGridRect old = Selection();
    FAnchor = {value.Left, value.Top};
    FCurrent = {value.Right, value.Bottom};
    ClampCurrent();
    InvalidateSelection(old, Selection());
}

// Repaints the cells of the old and the new selection. Cells out of view drop out in
// InvalidateCell, because their CellRect is empty.
void TCustomGrid::InvalidateSelection(const TGridRect& a, const TGridRect& b) {
    for (const TGridRect& r : {a, b})
        for (Integer row = r.Top; row <= r.Bottom; ++row)
            for (Integer col = r.Left; col <= r.Right; ++col) InvalidateCell(col, row);
}

void TCustomGrid::SetCol(Integer value) {
    if (value == FCurrent.X) return;
    FocusCell(value, FCurrent.Y, true);
}

void TCustomGrid::SetRow(Integer value) {
    if (value == FCurrent.Y) return;
    FocusCell(FCurrent.X, value, true);
}

void TCustomGrid::FocusCell(Integer col, Integer row, bool moveAnchor) { MoveCurrent(col, row, moveAnchor, true); }

// The keyboard, the mouse and the Col and Row setters all change the current cell through here. It
// returns false, with nothing changed, for a fixed or missing cell or when SelectCell refuses.
// Moving to the cell that is already current skips that question and the Click, but can still
// collapse a range by moving the anchor.
bool TCustomGrid::MoveCurrent(Integer col, Integer row, bool moveAnchor, bool show) {
    if (col < FFixedCols || col >= FColCount || row < FFixedRows || row >= FRowCount) return false;
    if ((col != FCurrent.X || row != FCurrent.Y) && !SelectCell(col, row)) return false;
    bool moved = col != FCurrent.X || row != FCurrent.Y;
    // UpdateEdit stores the text under FCurrent, so it must run before FCurrent changes, or the
    // text would land in the new cell.
    if (moved && FEditorMode) UpdateEdit();
    TGridRect old = Selection();
    FCurrent = {col, row};
    // Without goRangeSelect the anchor follows even if the caller wants it kept, so the selection
    // stays a single cell or row.
    if (moveAnchor || !FOptions.Contains(goRangeSelect)) FAnchor = FCurrent;
    InvalidateSelection(old, Selection());
    if (show) ScrollIntoView(col, row);
    // UpdateEdit has closed the editor for the old cell, so it is opened again here for the new
    // one.
    if (moved && FOptions.Contains(goAlwaysShowEditor) && CanEditShow()) ShowEditor();
    if (moved) Click();
    return true;
}

// Keeps the anchor and moves only the current corner, clamped first so that a target outside the
// grid reaches the border cell and is not refused.
void TCustomGrid::ExtendSelection(Integer col, Integer row) {
    col = std::max(FFixedCols, std::min(col, FColCount - 1));
    row = std::max(FFixedRows, std::min(row, FRowCount - 1));
    MoveCurrent(col, row, false, true);
}

// ---- scrolling ----

void TCustomGrid::SetLeftCol(Integer value) { MoveTopLeft(value, FTopLeft.Y); }
void TCustomGrid::SetTopRow(Integer value) { MoveTopLeft(FTopLeft.X, value); }

// Takes any target and clamps it, so callers can pass positions beyond either end. Returning when
// nothing changes avoids a needless repaint and a false OnTopLeftChanged.
void TCustomGrid::MoveTopLeft(Integer col, Integer row) {
    TGridCoord max = CalcMaxTopLeft();
    col = std::max(FFixedCols, std::min(col, max.X));
    row = std::max(FFixedRows, std::min(row, max.Y));
    if (col == FTopLeft.X && row == FTopLeft.Y) return;
    FTopLeft = {col, row};
    TopLeftChanged();
}

// Scrolls by the least amount that shows the cell, and leaves an axis alone if the cell is already
// in view or fixed there. With room for 195 pixels, 65 per column and LeftCol 1, showing column 5
// walks back over 4 and 3 and sets LeftCol to 3.
void TCustomGrid::ScrollIntoView(Integer col, Integer row) {
    TGridCoord tl = FTopLeft;
    if (col >= FFixedCols) {
        if (col < tl.X) tl.X = col;
        else {
            // The smallest LeftCol for which the column ends inside the view.
            Integer room = ClientWidth() - FixedWidth();
            Integer used = ColWidths(col) + FGridLineWidth;
            Integer left = col;
            while (left > FFixedCols && used + ColWidths(left - 1) + FGridLineWidth <= room + FGridLineWidth) {
                --left;
                used += ColWidths(left) + FGridLineWidth;
            }
            if (tl.X < left) tl.X = left;
        }
    }
    if (row >= FFixedRows) {
        if (row < tl.Y) tl.Y = row;
        else {
            Integer room = ClientHeight() - FixedHeight();
            Integer used = RowHeights(row) + FGridLineWidth;
            Integer top = row;
            while (top > FFixedRows && used + RowHeights(top - 1) + FGridLineWidth <= room + FGridLineWidth) {
                --top;
                used += RowHeights(top) + FGridLineWidth;
            }
            if (tl.Y < top) tl.Y = top;
        }
    }
    MoveTopLeft(tl.X, tl.Y);
}

// ---- invalidation ----

void TCustomGrid::InvalidateCell(Integer col, Integer row) {
    if (!HandleAllocated()) return;
    TRect r = CellRect(col, row);
    if (r.IsEmpty()) return;
    // CellRect leaves out the lines, so the ones to the right and below are added to be repainted
    // with the cell.
    r.Right += FGridLineWidth;
    r.Bottom += FGridLineWidth;
    InvalidateRect(Handle(), &r, false);
}

void TCustomGrid::InvalidateCol(Integer col) {
    if (!HandleAllocated()) return;
    Integer x = ColumnLeft(col);
    if (x < 0) return;
    TRect r{x, 0, x + ColWidths(col) + FGridLineWidth, ClientHeight()};
    InvalidateRect(Handle(), &r, false);
}

void TCustomGrid::InvalidateRow(Integer row) {
    if (!HandleAllocated()) return;
    Integer y = RowTop(row);
    if (y < 0) return;
    TRect r{0, y, ClientWidth(), y + RowHeights(row) + FGridLineWidth};
    InvalidateRect(Handle(), &r, false);
}

// ---- options and look ----

void TCustomGrid::SetOptions(TGridOptions value) {
    if (FOptions == value) return;
    FOptions = value;
    if (!FOptions.Contains(goEditing) && FEditorMode) HideEditor();
    // ShowEditor can move the focus into the editor, so it is called here only if the grid already
    // has the focus.
    if (FOptions.Contains(goAlwaysShowEditor) && CanEditShow() && Focused()) ShowEditor();
    Invalidate();
}

void TCustomGrid::SetFixedColor(TColor value) {
    if (FFixedColor == value) return;
    FFixedColor = value;
    Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle value) {
    if (FScrollBars == value) return;
    FScrollBars = value;
    UpdateScrollRange();
}

void TCustomGrid::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    // CreateParams turns the border into a window style, so an existing window has to be made
    // anew.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomGrid::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.Style |= WS_TABSTOP;
    // The bars found by UpdateScrollRange are remembered in these flags, so a range settled before
    // the window existed still shows its bars.
    if (FVertShown) params.Style |= WS_VSCROLL;
    if (FHorzShown) params.Style |= WS_HSCROLL;
    if (FBorderStyle == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
    params.WindowClassStyle |= CS_DBLCLKS;
}

// ---- virtual notifications ----

void TCustomGrid::ColWidthsChanged() {
    // New widths shift the furthest allowed LeftCol, so clamping comes first. The editor is placed
    // after the scroll range has settled, because its CellRect depends on the top left cell.
    ClampCurrent();
    UpdateScrollRange();
    InvalidateEditor();
    Invalidate();
}

void TCustomGrid::RowHeightsChanged() {
    ClampCurrent();
    UpdateScrollRange();
    InvalidateEditor();
    Invalidate();
}

void TCustomGrid::TopLeftChanged() {
    InvalidateEditor();
    Invalidate();
    UpdateScrollPos();
    OnTopLeftChanged(this);
}

void TCustomGrid::SizeChanged(Integer, Integer) {
    UpdateScrollRange();
    InvalidateEditor();
    Invalidate();
}

void TCustomGrid::ColumnMoved(Integer fromIndex, Integer toIndex) { OnColumnMoved(this, fromIndex, toIndex); }
void TCustomGrid::RowMoved(Integer fromIndex, Integer toIndex) { OnRowMoved(this, fromIndex, toIndex); }

// Moves the stored size with its column or row and then notifies, which leaves moving any cell
// contents to ColumnMoved or RowMoved. Widths 10, 20, 30, 40 with a move from 0 to 2 become 20,
// 30, 10, 40: toIndex is the position after the removal.
void TCustomGrid::MoveColRow(bool isColumn, Integer fromIndex, Integer toIndex) {
    Integer count = isColumn ? FColCount : FRowCount;
    if (fromIndex < 0 || fromIndex >= count || toIndex < 0 || toIndex >= count)
        throw EInvalidGridOperation("Grid index out of range");
    if (fromIndex == toIndex) return;
    std::vector<Integer>& sizes = isColumn ? FColWidths : FRowHeights;
    if (!sizes.empty()) {
        Integer v = sizes[static_cast<std::size_t>(fromIndex)];
        sizes.erase(sizes.begin() + fromIndex);
        sizes.insert(sizes.begin() + toIndex, v);
    }
    if (FEditorMode) HideEditor();
    if (isColumn) ColumnMoved(fromIndex, toIndex);
    else RowMoved(fromIndex, toIndex);
    Invalidate();
}

void TCustomGrid::Resize() {
    TCustomControl::Resize();
    ClampCurrent();
    UpdateScrollRange();
    InvalidateEditor();
}

void TCustomGrid::SetBounds(Integer left, Integer top, Integer width, Integer height) {
    // The old size must be compared before the base call overwrites it.
    bool sized = width != Width() || height != Height();
    TCustomControl::SetBounds(left, top, width, height);
    // Without a window no WM_SIZE comes: the layout follows the new size here.
    if (sized && !HandleAllocated() && !IsLoading()) Resize();
}

void TCustomGrid::Loaded() {
    TCustomControl::Loaded();
    ClampCurrent();
    UpdateScrollRange();
}

// ---- streaming of sizes ----

void TCustomGrid::DefineProperties(TFiler& filer) {
    TCustomControl::DefineProperties(filer);
    auto define = [&](const char* name, std::vector<Integer>& sizes, Integer def, Integer count, bool isColumn) {
        // Sizes are written only if one differs from the default. An empty vector has none, so the
        // writer below does not index into it.
        bool differs = std::any_of(sizes.begin(), sizes.end(), [def](Integer v) { return v != def; });
        filer.DefineProperty(
            name,
            [this, &sizes, def, isColumn](TReader& reader) {
                std::vector<Integer> read;
                reader.ReadListBegin();
                while (!reader.EndOfList()) read.push_back(reader.ReadInteger());
                reader.ReadListEnd();
                // The count is taken when the list is read, not when the property is defined. A
                // short list is filled up with the default and a long one is cut, so the vector
                // matches the count.
                Integer n = isColumn ? FColCount : FRowCount;
                read.resize(static_cast<std::size_t>(n), def);
                sizes = read;
            },
            [&sizes, count](TWriter& writer) {
                writer.WriteListBegin();
                for (Integer i = 0; i < count; ++i) writer.WriteInteger(sizes[static_cast<std::size_t>(i)]);
                writer.WriteListEnd();
            },
            differs);
    };
    define("ColWidths", FColWidths, FDefaultColWidth, FColCount, true);
    define("RowHeights", FRowHeights, FDefaultRowHeight, FRowCount, false);
}

// ---- hooks with defaults ----

void TCustomGrid::DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) {
    OnDrawCell(this, col, row, rect, state);
}

bool TCustomGrid::SelectCell(Integer col, Integer row) {
    // A cell can be selected unless the handler sets this to false.
    bool can = true;
    OnSelectCell(this, col, row, can);
    return can;
}

std::string TCustomGrid::GetEditText(Integer col, Integer row) {
    std::string value;
    OnGetEditText(this, col, row, value);
    return value;
}

void TCustomGrid::SetEditText(Integer col, Integer row, const std::string& value) { OnSetEditText(this, col, row, value); }

std::string TCustomGrid::GetEditMask(Integer col, Integer row) {
    std::string value;
    OnGetEditMask(this, col, row, value);
    return value;
}

bool TCustomGrid::CanEditModify() { return true; }

bool TCustomGrid::CanEditShow() {
    // The editor is a child window, so the grid needs its own window first. Row selection and
    // design mode rule it out even with goEditing.
    return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && !IsDesigning() && HandleAllocated();
}

// Refuses control characters and Delete, so keys such as Backspace or Escape do not start the
// editor.
bool TCustomGrid::CanEditAcceptKey(char32_t key) { return key >= 0x20 && key != 0x7F; }

} // namespace vcl
