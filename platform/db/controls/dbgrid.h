#pragma once
// TDBGrid: a grid over the records of a data source. Its rows are the data link's window
// of records (BufferCount = the rows that show), so however big the dataset, the grid
// never holds more than a screen of records; the row indicator marks the current record
// (an arrow, an edit bar or an insert star). The current record follows the grid (arrows,
// PgUp/PgDn, Ctrl+Home/End, the wheel, clicks, the vertical scroll bar, which stands for
// the position in the dataset) and the grid follows the dataset. With dgEditing the
// in-place editor edits the current field: typing puts the dataset in edit mode, leaving
// the record posts it, Insert inserts, Down past the last record appends, Ctrl+Delete
// deletes (asking with dgConfirmDelete) and Escape cancels.

#include <functional>
#include <memory>
#include <vector>

#include "db/controls/dbgridcolumns.h"
#include "db/core/datasource.h"
#include "ui/grids/grids.h"
#include "ui/stdctrls/scrollparts.h"

namespace vcl {

VCL_ENUM(TDBGridOption, dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines,
         dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect)
using TDBGridOptions = TSet<TDBGridOption>;

using TDrawColumnCellEvent =
    TEvent<void(TObject* Sender, const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State)>;
using TDrawDataCellEvent = TEvent<void(TObject* Sender, const TRect& Rect, TField* Field, TGridDrawState State)>;
using TDBGridClickEvent = TEvent<void(TColumn* Column)>;

// The records marked in a multi-select grid, as bookmarks in the dataset's order.
class TBookmarkList {
public:
    explicit TBookmarkList(TCustomDBGrid& grid) : FGrid(grid) {}

    int Count() const { return static_cast<int>(FList.size()); }
    const TBookmark& Items(int index) const { return FList.at(static_cast<std::size_t>(index)); }
    // Whether the current record is marked; setting marks or unmarks it.
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool value);
    bool Find(const TBookmark& bookmark, int& index) const;
    int IndexOf(const TBookmark& bookmark) const;
    void Clear();
    // Deletes the marked records from the dataset and clears the list.
    void Delete();
    // Drops bookmarks of records that are gone; true when any was dropped.
    bool Refresh();

private:
    TCustomDBGrid& FGrid;
    std::vector<TBookmark> FList;
};

class TCustomDBGrid : public TCustomGrid {
    VCL_CLASS(TCustomDBGrid, TCustomGrid)
public:
    static constexpr TDBGridOptions DefaultOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
                                                   dgRowLines, dgTabs, dgConfirmDelete, dgCancelOnExit};

    explicit TCustomDBGrid(TComponent* owner);
    ~TCustomDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataLink& DataLink();
    TDBGridColumns* Columns() const { return FColumns.get(); }
    void SetColumns(TDBGridColumns* value);
    TDBGridOptions Options() const { return FOptions; }
    void SetOptions(TDBGridOptions value);
    TFont* TitleFont() const { return FTitleFont.get(); }
    void SetTitleFont(TFont* value) { FTitleFont->Assign(value); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    TBookmarkList& SelectedRows() { return FSelectedRows; }

    // The visible columns: SelectedIndex is the current one's index among them.
    Integer SelectedIndex() const;
    void SetSelectedIndex(Integer value);
    TField* SelectedField() const;
    void SetSelectedField(TField* value);
    // The fields of the visible columns (null for a column without its field).
    Integer FieldCount() const { return static_cast<Integer>(FVisibleColumns.size()); }
    TField* Fields(Integer index) const;
    // The visible column shown at a grid column, or null (the indicator, no columns).
    TColumn* ColumnAt(Integer gridCol) const;

    // Draws a data cell the grid's way: the field's DisplayText in the column's colour,
    // font and alignment (highlighted when selected).
    void DefaultDrawColumnCell(const TRect& rect, Integer dataCol, TColumn* column, TGridDrawState state);
    void DefaultDrawDataCell(const TRect& rect, TField* field, TGridDrawState state);

    TDrawColumnCellEvent OnDrawColumnCell;
    TDrawDataCellEvent OnDrawDataCell;
    TDBGridClickEvent OnCellClick;
    TDBGridClickEvent OnTitleClick;
    TNotifyEvent OnColEnter;
    TNotifyEvent OnColExit;

    void Dispatch(TMessage& message) override;

protected:
    // ---- drawing ----
    // A data cell: DefaultDrawColumnCell when DefaultDrawing, then DrawDataCell and
    // OnDrawColumnCell. The row's record is the active one while it runs.
    virtual void DrawColumnCell(const TRect& rect, Integer dataCol, TColumn* column, TGridDrawState state);
    // Fires OnDrawDataCell (the older event without the column).
    virtual void DrawDataCell(const TRect& rect, TField* field, TGridDrawState state);
    void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override;

    // ---- the data link ----
    virtual void LinkActive(bool active);
    virtual void DataChanged();
    virtual void EditingChanged();
    virtual void RecordChanged(TField* field);
    virtual void LayoutChanged();
    virtual void UpdateData();
    virtual void Scroll(int distance);

    // ---- the grid ----
    bool SelectCell(Integer col, Integer row) override;
    std::string GetEditText(Integer col, Integer row) override;
    void SetEditText(Integer col, Integer row, const std::string& value) override;
    bool CanEditModify() override;
    bool CanEditShow() override;
    TInplaceEdit* CreateEditor() override;
    void ColWidthsChanged() override;
    void KeyDown(Word& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
    void DoExit() override;
    void Resize() override;
    void Loaded() override;
    void CreateParams(TCreateParams& params) override;
    void UpdateScrollRange() override;

    // ---- for descendants ----
    // ssVertical: the bar that stands for the dataset's position; ssHorizontal: the
    // columns' bar.
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    virtual void CellClick(TColumn* column) { OnCellClick(column); }
    virtual void TitleClick(TColumn* column) { OnTitleClick(column); }
    virtual void ColEnter() { OnColEnter(this); }
    virtual void ColExit() { OnColExit(this); }
    // The row of the current record in grid rows.
    Integer DataRowToGrid(int dataRow) const { return dataRow + (FOptions.Contains(dgTitles) ? 1 : 0); }
    int GridRowToData(Integer row) const { return row - (FOptions.Contains(dgTitles) ? 1 : 0); }
    // The vertical bar's values.
    const TWindowScrollBars& VertScrollBar() const { return FBars; }

private:
    friend class TColumn;
    friend class TColumnTitle;
    friend class TDBGridColumns;
    friend class TBookmarkList;
    class TGridDataLink;
    class TDBGridInplaceEdit;

    void ColumnsChanged();
    void BindColumns();
    void UpdateLayout();
    void UpdateRowCount();
    void UpdateActive();
    void UpdateVertScroll();
    void VertScroll(Word code, Integer pos);
    void SyncGridOptions();
    bool AcquireEdit();
    void DeleteCurrent();
    void CancelEdit();
    void DrawIndicator(const TRect& rect, int dataRow);
    void InvalidateIndicator();
    void CheckColEnter();
    bool RowMarked(int dataRow);

    std::unique_ptr<TGridDataLink> FDataLink;
    std::unique_ptr<TDBGridColumns> FColumns;
    std::unique_ptr<TFont> FTitleFont;
    TBookmarkList FSelectedRows{*this};
    TWindowScrollBars FBars{*this};
    std::vector<TColumn*> FVisibleColumns;
    TDBGridOptions FOptions = DefaultOptions;
    TScrollStyle FScrollBars = ssBoth;
    bool FReadOnly = false;
    bool FLayoutLock = false;   // while the grid itself sets counts and widths
    bool FSyncing = false;      // while the grid's row follows the dataset
    Integer FLastCol = -1;      // for OnColEnter / OnColExit
    TGridCoord FTitleDown{-1, -1};
    TGridCoord FCellDown{-1, -1};
};

class TDBGrid : public TCustomDBGrid {
    VCL_CLASS(TDBGrid, TCustomDBGrid)
public:
    explicit TDBGrid(TComponent* owner) : TCustomDBGrid(owner) {}
    static void Publish(TPublisher<TDBGrid>& p);

    const TDrawColumnCellEvent& GetOnDrawColumnCell() const { return OnDrawColumnCell; }
    void SetOnDrawColumnCell(const TDrawColumnCellEvent& e) { OnDrawColumnCell = e; }
    const TDrawDataCellEvent& GetOnDrawDataCell() const { return OnDrawDataCell; }
    void SetOnDrawDataCell(const TDrawDataCellEvent& e) { OnDrawDataCell = e; }
    const TDBGridClickEvent& GetOnCellClick() const { return OnCellClick; }
    void SetOnCellClick(const TDBGridClickEvent& e) { OnCellClick = e; }
    const TDBGridClickEvent& GetOnTitleClick() const { return OnTitleClick; }
    void SetOnTitleClick(const TDBGridClickEvent& e) { OnTitleClick = e; }
    const TNotifyEvent& GetOnColEnter() const { return OnColEnter; }
    void SetOnColEnter(const TNotifyEvent& e) { OnColEnter = e; }
    const TNotifyEvent& GetOnColExit() const { return OnColExit; }
    void SetOnColExit(const TNotifyEvent& e) { OnColExit = e; }

private:
    bool IsColumnsStored() const { return Columns()->State() == csCustomized; }
};

} // namespace vcl
