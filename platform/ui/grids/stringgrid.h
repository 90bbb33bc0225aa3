#pragma once
// TStringGrid: a grid that holds a string and an object per cell, draws the strings and
// edits them in place. Cols and Rows give one column or row as a TStrings.

#include <memory>
#include <vector>

#include "rtl/strings.h"
#include "ui/grids/grids.h"

namespace vcl {

class TStringGrid;

// One column or row of a string grid as a list; its length is fixed by the grid
// (Insert and Delete raise EInvalidGridOperation), Add fills the first empty cell.
class TStringGridStrings : public TStrings {
    VCL_CLASS(TStringGridStrings, TStrings)
public:
    TStringGridStrings(TStringGrid* grid, bool isColumn, Integer index)
        : FGrid(grid), FIsColumn(isColumn), FIndex(index) {}
    int Add(const std::string& s) override;
    void Insert(int index, const std::string& s) override;
    void Delete(int index) override;
    // Empties every cell of the column (row).
    void Clear() override;

protected:
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    int GetCount() const override;

private:
    TStringGrid* FGrid;
    bool FIsColumn;
    Integer FIndex;
};

class TStringGrid : public TDrawGrid {
    VCL_CLASS(TStringGrid, TDrawGrid)
public:
    explicit TStringGrid(TComponent* owner);
    ~TStringGrid() override;

    // Cells outside the grid read as "" / null; writing there raises EInvalidGridOperation
    // "Grid index out of range".
    std::string Cells(Integer col, Integer row) const;
    void SetCells(Integer col, Integer row, const std::string& value);
    TObject* Objects(Integer col, Integer row) const;
    void SetObjects(Integer col, Integer row, TObject* value);
    // The column (row) as a list that reads and writes the cells.
    TStrings* Cols(Integer index);
    TStrings* Rows(Integer index);
    // Copies the strings into the column (row), from cell 0.
    void SetCols(Integer index, TStrings* value);
    void SetRows(Integer index, TStrings* value);

    static void Publish(TPublisher<TStringGrid>& p);

protected:
    void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override;
    std::string GetEditText(Integer col, Integer row) override;
    void SetEditText(Integer col, Integer row, const std::string& value) override;
    void ColumnMoved(Integer fromIndex, Integer toIndex) override;
    void RowMoved(Integer fromIndex, Integer toIndex) override;
    void SizeChanged(Integer oldColCount, Integer oldRowCount) override;

private:
    struct TCell {
        std::string Text;
        TObject* Object = nullptr;
    };
    TCell* Find(Integer col, Integer row);
    const TCell* Find(Integer col, Integer row) const;
    TCell& Ensure(Integer col, Integer row);

    std::vector<std::vector<TCell>> FData;      // rows of cells, grown on first write
    std::vector<std::unique_ptr<TStringGridStrings>> FColLists;
    std::vector<std::unique_ptr<TStringGridStrings>> FRowLists;
};

} // namespace vcl
