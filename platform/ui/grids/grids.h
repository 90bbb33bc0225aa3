#pragma once
// TCustomGrid and TDrawGrid: a scrolling table of cells with fixed (title) rows and
// columns, a current cell and a selection, sizing and moving of rows and columns with the
// mouse, scroll bars in the frame and an in-place editor.
//
// Layout: every cell is followed by a grid line of GridLineWidth pixels at its right and
// bottom. The fixed columns (rows) stay at the left (top); the others scroll, starting at
// LeftCol (TopRow). Descendants draw cells in DrawCell and decide about moves in
// SelectCell; a data-aware grid overrides the virtuals listed under "protected".

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/graphiccontrol.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/memo.h"   // TScrollStyle

namespace vcl {

class TInplaceEdit;

VCL_ENUM(TGridOption, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
         goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor,
         goThumbTracking)
using TGridOptions = TSet<TGridOption>;
VCL_ENUM(TGridDrawStateItem, gdSelected, gdFocused, gdFixed)
using TGridDrawState = TSet<TGridDrawStateItem>;
VCL_ENUM(TGridState, gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving)

struct TGridCoord {
    Integer X = 0;
    Integer Y = 0;
    bool operator==(const TGridCoord&) const = default;
};

// A block of cells, inclusive on all sides.
struct TGridRect {
    Integer Left = 0;
    Integer Top = 0;
    Integer Right = 0;
    Integer Bottom = 0;
    bool operator==(const TGridRect&) const = default;
    bool Contains(Integer col, Integer row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }
};

using TDrawCellEvent = TEvent<void(TObject* Sender, Integer ACol, Integer ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = TEvent<void(TObject* Sender, Integer ACol, Integer ARow, bool& CanSelect)>;
using TGetEditEvent = TEvent<void(TObject* Sender, Integer ACol, Integer ARow, std::string& Value)>;
using TSetEditEvent = TEvent<void(TObject* Sender, Integer ACol, Integer ARow, const std::string& Value)>;
using TMovedEvent = TEvent<void(TObject* Sender, Integer FromIndex, Integer ToIndex)>;

class TCustomGrid : public TCustomControl {
    VCL_CLASS(TCustomGrid, TCustomControl)
public:
    explicit TCustomGrid(TComponent* owner);
    ~TCustomGrid() override;

    // ---- shape ----
    // Counts cannot go below the fixed counts + 1 (EInvalidGridOperation otherwise).
    Integer ColCount() const { return FColCount; }
    void SetColCount(Integer value);
    Integer RowCount() const { return FRowCount; }
    void SetRowCount(Integer value);
    // Fixed columns (rows) must leave one scrolling column (row): EInvalidGridOperation
    // "Fixed column count must be less than column count".
    Integer FixedCols() const { return FFixedCols; }
    void SetFixedCols(Integer value);
    Integer FixedRows() const { return FFixedRows; }
    void SetFixedRows(Integer value);
    Integer DefaultColWidth() const { return FDefaultColWidth; }
    // Sets every column to the width.
    void SetDefaultColWidth(Integer value);
    Integer DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(Integer value);
    Integer ColWidths(Integer col) const;
    void SetColWidths(Integer col, Integer value);
    Integer RowHeights(Integer row) const;
    void SetRowHeights(Integer row, Integer value);
    Integer GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(Integer value);

    // ---- position ----
    // The current (focused) cell; setting it goes through SelectCell and scrolls it into view.
    Integer Col() const { return FCurrent.X; }
    void SetCol(Integer value);
    Integer Row() const { return FCurrent.Y; }
    void SetRow(Integer value);
    // The selected block (with goRowSelect whole rows); it always holds the current cell.
    TGridRect Selection() const;
    void SetSelection(const TGridRect& value);
    // The first scrolling column (row) shown.
    Integer LeftCol() const { return FTopLeft.X; }
    void SetLeftCol(Integer value);
    Integer TopRow() const { return FTopLeft.Y; }
    void SetTopRow(Integer value);
    // Scrolling columns (rows) shown in full.
    Integer VisibleColCount() const;
    Integer VisibleRowCount() const;
    // The cell under a client point ({-1, -1} outside the cells).
    TGridCoord MouseCoord(Integer x, Integer y) const;
    // The cell's rectangle in client coordinates, without its grid lines; empty when it
    // does not show.
    TRect CellRect(Integer col, Integer row) const;

    // ---- look and behaviour ----
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions value);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // Whether the grid fills and frames cells before DrawCell's OnDrawCell.
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value) { FDefaultDrawing = value; }

    // ---- editing ----
    // Whether the in-place editor shows over the current cell; setting true needs goEditing.
    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool value);
    TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }
    TGridState GridState() const { return FGridState; }

    // ---- events ----
    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TGetEditEvent OnGetEditText;
    TGetEditEvent OnGetEditMask;
    TSetEditEvent OnSetEditText;
    TMovedEvent OnColumnMoved;
    TMovedEvent OnRowMoved;
    TNotifyEvent OnTopLeftChanged;

    const TDrawCellEvent& GetOnDrawCell() const { return OnDrawCell; }
    void SetOnDrawCell(const TDrawCellEvent& e) { OnDrawCell = e; }
    const TSelectCellEvent& GetOnSelectCell() const { return OnSelectCell; }
    void SetOnSelectCell(const TSelectCellEvent& e) { OnSelectCell = e; }
    const TGetEditEvent& GetOnGetEditText() const { return OnGetEditText; }
    void SetOnGetEditText(const TGetEditEvent& e) { OnGetEditText = e; }
    const TGetEditEvent& GetOnGetEditMask() const { return OnGetEditMask; }
    void SetOnGetEditMask(const TGetEditEvent& e) { OnGetEditMask = e; }
    const TSetEditEvent& GetOnSetEditText() const { return OnSetEditText; }
    void SetOnSetEditText(const TSetEditEvent& e) { OnSetEditText = e; }
    const TMovedEvent& GetOnColumnMoved() const { return OnColumnMoved; }
    void SetOnColumnMoved(const TMovedEvent& e) { OnColumnMoved = e; }
    const TMovedEvent& GetOnRowMoved() const { return OnRowMoved; }
    void SetOnRowMoved(const TMovedEvent& e) { OnRowMoved = e; }
    const TNotifyEvent& GetOnTopLeftChanged() const { return OnTopLeftChanged; }
    void SetOnTopLeftChanged(const TNotifyEvent& e) { OnTopLeftChanged = e; }

    void Dispatch(TMessage& message) override;
    void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

    // Streaming: column widths and row heights that differ from the defaults.
    void DefineProperties(TFiler& filer) override;

protected:
    // ---- what descendants override ----
    // Draws one cell; the default fires OnDrawCell.
    virtual void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state);
    // Whether the cell may become current; the default asks OnSelectCell.
    virtual bool SelectCell(Integer col, Integer row);
    // The editor's text for a cell and where an edit goes; defaults fire the events.
    virtual std::string GetEditText(Integer col, Integer row);
    virtual void SetEditText(Integer col, Integer row, const std::string& value);
    virtual std::string GetEditMask(Integer col, Integer row);
    // Whether the cell's text may change now (the editor opens read-only otherwise).
    virtual bool CanEditModify();
    // Whether the editor may show at all (goEditing, not goRowSelect, not designing).
    virtual bool CanEditShow();
    virtual bool CanEditAcceptKey(char32_t key);
    virtual TInplaceEdit* CreateEditor();
    // After a change: of the widths, the heights, the first shown cell, the counts.
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void TopLeftChanged();
    virtual void SizeChanged(Integer oldColCount, Integer oldRowCount);
    // After a column (row) was moved, by the mouse or MoveColRow; the defaults fire the events.
    virtual void ColumnMoved(Integer fromIndex, Integer toIndex);
    virtual void RowMoved(Integer fromIndex, Integer toIndex);
    // Brings the scroll bars up to date with the counts and the first shown cell.
    virtual void UpdateScrollPos();
    virtual void UpdateScrollRange();
    // The biggest LeftCol / TopRow that still fills the view.
    virtual TGridCoord CalcMaxTopLeft() const;

    void Paint() override;
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char32_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    void MouseMove(TShiftState shift, Integer x, Integer y) override;
    void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
    void CreateParams(TCreateParams& params) override;
    void Resize() override;
    void DoExit() override;
    void Loaded() override;

    // ---- helpers for descendants ----
    void InvalidateCell(Integer col, Integer row);
    void InvalidateCol(Integer col);
    void InvalidateRow(Integer row);
    void InvalidateGrid() { Invalidate(); }
    void InvalidateEditor();
    // Moves column (IsColumn) or row `fromIndex` to `toIndex`, with the widths.
    void MoveColRow(bool isColumn, Integer fromIndex, Integer toIndex);
    // Makes the cell current through SelectCell; MoveAnchor collapses the selection.
    void FocusCell(Integer col, Integer row, bool moveAnchor);
    // Moves the current cell, SelectCell deciding; false when refused.
    bool MoveCurrent(Integer col, Integer row, bool moveAnchor, bool show);
    void MoveTopLeft(Integer col, Integer row);
    // Scrolls so the cell shows in full (as far as it can).
    void ScrollIntoView(Integer col, Integer row);
    void ShowEditor();
    void HideEditor();
    // Hands the editor's text to SetEditText (commit) and hides it.
    void UpdateEdit();
    // The area the scrolling cells use (the client area minus the fixed cells).
    TRect ScrollArea() const;
    Integer FixedWidth() const;
    Integer FixedHeight() const;
    // The state of the scroll bars: whether each shows and its position and range.
    bool VertScrollShown() const { return FVertShown; }
    bool HorzScrollShown() const { return FHorzShown; }

    TGridState FGridState = gsNormal;

private:
    friend class TInplaceEdit;
    Integer ColumnLeft(Integer col) const;   // -1 when hidden
    Integer RowTop(Integer row) const;
    Integer ExtentOf(const std::vector<Integer>& sizes, Integer def, Integer index) const;
    void ResizeVector(std::vector<Integer>& v, Integer count, Integer def);
    void ClampCurrent();
    // The column (row) boundary near a client point for sizing, or -1.
    Integer SizingColAt(Integer x, Integer y) const;
    Integer SizingRowAt(Integer x, Integer y) const;
    void ExtendSelection(Integer col, Integer row);
    void InvalidateSelection(const TGridRect& a, const TGridRect& b);
    void ScrollMessage(bool vertical, Word code, Integer pos);
    void NCMouseDown(TMessage& m);
    void PaintScrollThumbs();
    TRect ThumbRect(bool vertical) const;
    TRect ScrollBarRect(bool vertical) const;  // window coordinates
    void ApplyScrollStyle();

    Integer FColCount = 5;
    Integer FRowCount = 5;
    Integer FFixedCols = 1;
    Integer FFixedRows = 1;
    Integer FDefaultColWidth = 64;
    Integer FDefaultRowHeight = 24;
    Integer FGridLineWidth = 1;
    std::vector<Integer> FColWidths;
    std::vector<Integer> FRowHeights;
    TGridCoord FCurrent{1, 1};
    TGridCoord FAnchor{1, 1};
    TGridCoord FTopLeft{1, 1};
    TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    TColor FFixedColor = clBtnFace;
    TScrollStyle FScrollBars = ssBoth;
    TBorderStyle FBorderStyle = bsSingle;
    bool FDefaultDrawing = true;
    bool FEditorMode = false;
    bool FVertShown = false;
    bool FHorzShown = false;
    bool FUpdatingScroll = false;
    TInplaceEdit* FInplaceEdit = nullptr;
    // Mouse tracking.
    Integer FSizingIndex = -1;
    Integer FSizingOrigin = 0;      // the sized cell's left (top) edge
    Integer FMoveIndex = -1;
    Integer FMovePos = -1;
    TPoint FMoveStart;
    bool FThumbTracking = false;
    bool FThumbVertical = false;
    Integer FThumbGrab = 0;         // pointer offset inside the thumb
    Integer FThumbPos = -1;         // the row (column) the dragged thumb stands for
};

// A grid whose cells the program draws (OnDrawCell); it holds no data of its own.
class TDrawGrid : public TCustomGrid {
    VCL_CLASS(TDrawGrid, TCustomGrid)
public:
    explicit TDrawGrid(TComponent* owner) : TCustomGrid(owner) {}
    static void Publish(TPublisher<TDrawGrid>& p);
};

VCL_EXCEPTION(EInvalidGridOperation, Exception);

} // namespace vcl
