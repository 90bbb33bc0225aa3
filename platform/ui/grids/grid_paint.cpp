// TCustomGrid: painting the cells, the grid lines and the fixed cells' bevels.

#include <algorithm>

#include <cairo.h>

#include "graphics/edges.h"
#include "ui/core/paint.h"
#include "ui/grids/grids.h"
#include "ui/grids/inplaceedit.h"
#include "ui/theme.h"

namespace vcl {

// Works cell by cell: fill the lines, clip, fill the background, let DrawCell draw, then restore
// the clip. Fixed rows and columns come first, then the scrolling ones from FTopLeft until one is
// hidden.
void TCustomGrid::Paint() {
    TCanvas& c = *Canvas();
    TRect client = ClientRect();
    TGridRect sel = Selection();
    // The in-place editor having the focus counts as the grid having it, so the current cell keeps
    // gdFocused during an edit.
    bool focused = Focused() || (FInplaceEdit && FInplaceEdit->Focused());
    TRect damage;
    // Without a usable update rectangle the whole client area is painted.
    if (!HandleAllocated() || !GetUpdateRect(Handle(), damage, false) || damage.IsEmpty()) damage = client;
    Integer lastX = 0, lastY = 0;

    auto rows = [&](auto each) {
        for (Integer r = 0; r < FFixedRows; ++r) each(r);
        for (Integer r = FTopLeft.Y; r < FRowCount; ++r) {
            if (RowTop(r) < 0) break;
            each(r);
        }
    };
    rows([&](Integer row) {
        Integer y = RowTop(row);
        Integer h = RowHeights(row);
        // Tracked before the damage test, so skipped cells still count towards the edge. A row at
        // 24 with height 24 and line width 1 gives 49.
        lastY = std::max(lastY, y + h + FGridLineWidth);
        auto cols = [&](Integer col) {
            Integer x = ColumnLeft(col);
            if (x < 0) return false;
            Integer w = ColWidths(col);
            lastX = std::max(lastX, x + w + FGridLineWidth);
            TRect cell{x, y, x + w, y + h};
            TRect withLines{x, y, x + w + FGridLineWidth, y + h + FGridLineWidth};
            TRect overlap;
            // True means go on with the next column; only a hidden column returns false and ends
            // the row.
            if (!IntersectRect(overlap, withLines, damage)) return true;
            bool fixed = col < FFixedCols || row < FFixedRows;
            TGridDrawState state;
            if (fixed) state.Include(gdFixed);
            bool current = col == FCurrent.X && row == FCurrent.Y;
            if (current && focused) state.Include(gdFocused);
            // The focused current cell is left out of the highlight unless an option asks for it;
            // fixed cells never get it.
            if (!fixed && sel.Contains(col, row) &&
                (!current || !focused || FOptions.Contains(goDrawFocusSelected) || FOptions.Contains(goRowSelect)))
                state.Include(gdSelected);
            bool vertLine = fixed ? FOptions.Contains(goFixedVertLine) : FOptions.Contains(goVertLine);
            bool horzLine = fixed ? FOptions.Contains(goFixedHorzLine) : FOptions.Contains(goHorzLine);
            TColor lineColor = fixed ? clBlack : clSilver;
            if (FGridLineWidth > 0) {
                // A line that is switched off is still filled, with the grid's colour, or old
                // pixels would stay in the gap. Both strips cover the corner pixel, so the
                // horizontal one, drawn second, decides its colour.
                c.FillSolidRect({cell.Right, y, cell.Right + FGridLineWidth, cell.Bottom + FGridLineWidth},
                                vertLine ? lineColor : Color());
                c.FillSolidRect({x, cell.Bottom, cell.Right + FGridLineWidth, cell.Bottom + FGridLineWidth},
                                horzLine ? lineColor : Color());
            }
            cairo_t* cr = c.Handle();
            // The clip keeps DrawCell off the lines and neighbouring cells. The early returns
            // above come before the save, which keeps save and restore paired.
            cairo_save(cr);
            cairo_rectangle(cr, cell.Left, cell.Top, cell.Width(), cell.Height());
            cairo_clip(cr);
            if (FDefaultDrawing) {
                c.Brush()->SetStyle(bsSolid);
                c.Brush()->SetColor(fixed ? FFixedColor : state.Contains(gdSelected) ? clHighlight : Color());
                c.FillRect(cell);
                // Reset for each cell, as the highlight colour or a DrawCell override may have
                // changed the font.
                c.Font()->Assign(Font());
                if (state.Contains(gdSelected)) c.Font()->SetColor(clHighlightText);
                if (fixed && (vertLine || horzLine)) DrawEdge(c, TRect(cell), BDR_RAISEDINNER, BF_RECT);
            }
            DrawCell(col, row, cell, state);
            // Drawn after DrawCell so that the cell's content cannot cover it.
            if (FDefaultDrawing && state.Contains(gdFocused) && !FEditorMode && !FOptions.Contains(goRowSelect)) {
                TRect f = cell;
                theme::DrawFocusRect(c, f);
            }
            cairo_restore(cr);
            return true;
        };
        for (Integer col = 0; col < FFixedCols; ++col) cols(col);
        for (Integer col = FTopLeft.X; col < FColCount; ++col)
            if (!cols(col)) break;
    });
    // What lies beyond the last cells.
    if (lastX < client.Right) c.FillSolidRect({lastX, 0, client.Right, client.Bottom}, Color());
    // Stops at lastX because the strip to the right was already filled to full height.
    if (lastY < client.Bottom) c.FillSolidRect({0, lastY, std::min(lastX, client.Right), client.Bottom}, Color());
}

} // namespace vcl
