/*
 * Builds the property list that a grid class hands to its publisher, written once as a template
 * over the concrete class G. The grid's own entries pair getters and setters of TCustomGrid, while
 * entries inherited from the control are named in small groups passed to PublishControlProperties.
 * The groups are split so that both kinds interleave in one fixed sequence. That sequence matters,
 * because some setters check or reset state that other entries set.
 */
#pragma once
// The published properties the grid classes share, in the classic order (counts before
// the fixed counts, so that a description reads back). Internal to the grids unit.

#include "ui/controls/publish.h"
#include "ui/grids/grids.h"

namespace vcl::detail {

template <typename G>
void PublishGridProperties(TPublisher<G>& p) {
    using T = TCustomGrid;
    PublishControlProperties(p, {"Align", "Anchors", "BiDiMode"});
    p.Property("BorderStyle", &T::BorderStyle, &T::SetBorderStyle).Default(bsSingle);
    PublishControlProperties(p, {"Color"});
    // SetFixedCols throws for a value that is not below ColCount. On a grid still at five columns,
    // a description with ColCount 8 and FixedCols 6 would fail if the fixed count were applied
    // first. The rows follow the same rule.
    p.Property("ColCount", &T::ColCount, &T::SetColCount).Default(5);
    PublishControlProperties(p, {"Ctl3D"});
    // The setter drops the individual column widths, so it has to be applied before any of those
    // are read in.
    p.Property("DefaultColWidth", &T::DefaultColWidth, &T::SetDefaultColWidth).Default(64);
    p.Property("DefaultRowHeight", &T::DefaultRowHeight, &T::SetDefaultRowHeight).Default(24);
    p.Property("DefaultDrawing", &T::DefaultDrawing, &T::SetDefaultDrawing).Default(true);
    PublishControlProperties(p, {"DragCursor", "DragMode", "Enabled"});
    p.Property("FixedColor", &T::FixedColor, &T::SetFixedColor).Type(ColorTypeInfo()).Default(clBtnFace);
    p.Property("FixedCols", &T::FixedCols, &T::SetFixedCols).Default(1);
    p.Property("RowCount", &T::RowCount, &T::SetRowCount).Default(5);
    p.Property("FixedRows", &T::FixedRows, &T::SetFixedRows).Default(1);
    PublishControlProperties(p, {"Font"});
    p.Property("GridLineWidth", &T::GridLineWidth, &T::SetGridLineWidth).Default(1);
    p.Property("Options", &T::Options, &T::SetOptions)
        .Default(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect});
    PublishControlProperties(p, {"ParentBiDiMode", "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint",
                                 "PopupMenu"});
    p.Property("ScrollBars", &T::ScrollBars, &T::SetScrollBars).Default(ssBoth);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop", "Visible", "OnClick"});
    p.Property("OnColumnMoved", &T::GetOnColumnMoved, &T::SetOnColumnMoved);
    PublishControlProperties(p, {"OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver"});
    p.Property("OnDrawCell", &T::GetOnDrawCell, &T::SetOnDrawCell);
    PublishControlProperties(p, {"OnEndDrag", "OnEnter", "OnExit"});
    p.Property("OnGetEditMask", &T::GetOnGetEditMask, &T::SetOnGetEditMask);
    p.Property("OnGetEditText", &T::GetOnGetEditText, &T::SetOnGetEditText);
    PublishControlProperties(p, {"OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp",
                                 "OnMouseWheel"});
    p.Property("OnRowMoved", &T::GetOnRowMoved, &T::SetOnRowMoved);
    p.Property("OnSelectCell", &T::GetOnSelectCell, &T::SetOnSelectCell);
    p.Property("OnSetEditText", &T::GetOnSetEditText, &T::SetOnSetEditText);
    PublishControlProperties(p, {"OnStartDrag"});
    p.Property("OnTopLeftChanged", &T::GetOnTopLeftChanged, &T::SetOnTopLeftChanged);
}

} // namespace vcl::detail
