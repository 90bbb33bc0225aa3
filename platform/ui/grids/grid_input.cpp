// TCustomGrid: the keyboard, the mouse (selecting, sizing, moving), the scroll bars and
// the in-place editor.

#include <algorithm>

#include "graphics/edges.h"
#include "ui/core/cursors.h"
#include "ui/core/metrics.h"
#include "ui/core/paint.h"
#include "ui/core/queue.h"
#include "ui/core/windows.h"
#include "ui/grids/grids.h"
#include "ui/grids/inplaceedit.h"

namespace vcl {

namespace {
constexpr Integer cSizingZone = 3;      // pixels either side of a line that start sizing
// Serves as the thickness of a bar, the length of its arrow buttons and the usual length of the
// thumb.
constexpr Integer cScrollBarSize = 16;
// Pixels the mouse must travel on either axis before a pressed title starts to move its column or
// row.
constexpr Integer cMoveThreshold = 4;
} // namespace

// ---- the editor ----

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

// Switching on may have no effect, as ShowEditor declines when CanEditShow does. Switching off
// stores changed text first.
void TCustomGrid::SetEditorMode(bool value) {
    if (value == FEditorMode) return;
    if (value) ShowEditor();
    else {
        UpdateEdit();
    }
}

// The editor control is created at the first showing and then reused for other cells.
// ScrollIntoView runs before the placing because CellRect is empty for a cell out of view.
void TCustomGrid::ShowEditor() {
    if (!CanEditShow()) return;
    ScrollIntoView(FCurrent.X, FCurrent.Y);
    if (!FInplaceEdit) {
        FInplaceEdit = CreateEditor();
        FInplaceEdit->FGrid = this;
        FInplaceEdit->SetParent(this);
    }
    FEditorMode = true;
    FInplaceEdit->Font()->Assign(Font());
    FInplaceEdit->UpdateContents();
    FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
    if (Focused() || (FInplaceEdit && !FInplaceEdit->Focused() && CanFocus())) FInplaceEdit->SetFocus();
}

// Closes the editor without storing its text; UpdateEdit is the way to keep it. The mode is
// cleared first, so calls that come back while the focus moves find the editor already closed.
void TCustomGrid::HideEditor() {
    if (!FEditorMode) return;
    FEditorMode = false;
    // Has to be read before Hide, which can take the focus away from the editor.
    bool hadFocus = FInplaceEdit && FInplaceEdit->Focused();
    if (FInplaceEdit) FInplaceEdit->Hide();
    if (hadFocus && CanFocus()) SetFocus();
    InvalidateCell(FCurrent.X, FCurrent.Y);
}

// Stores changed text under the current cell and closes the editor. Call it before FCurrent
// changes.
void TCustomGrid::UpdateEdit() {
    if (!FEditorMode || !FInplaceEdit) return;
    if (FInplaceEdit->Modified() && !FInplaceEdit->ReadOnly()) {
        // Cleared before SetEditText, so that a handler leading back here does not store the same
        // text twice.
        FInplaceEdit->SetModified(false);
        SetEditText(FCurrent.X, FCurrent.Y, FInplaceEdit->Text());
    }
    HideEditor();
}

// Makes the editor follow its cell after scrolling or sizing. When the cell leaves the view, only
// the control is hidden: FEditorMode stays set, so the editor can be placed again once the cell
// returns.
void TCustomGrid::InvalidateEditor() {
    if (!FEditorMode || !FInplaceEdit) return;
    TRect r = CellRect(FCurrent.X, FCurrent.Y);
    if (r.IsEmpty()) FInplaceEdit->Hide();
    else FInplaceEdit->Move(r);
}

void TCustomGrid::DoExit() {
    TCustomControl::DoExit();
    // The focus also leaves the grid when it passes to the grid's own editor, and in that case the
    // editor must stay open.
    if (FEditorMode && FInplaceEdit && !FInplaceEdit->Focused() && !FOptions.Contains(goAlwaysShowEditor)) UpdateEdit();
}

// ---- the keyboard ----

void TCustomGrid::KeyDown(Word& key, TShiftState shift) {
    // The base call comes first, and a key it sets to 0 counts as used up. The keys below work out
    // a target cell, which is clamped and moved to at the end; a key left nonzero was not handled
    // here.
    TCustomControl::KeyDown(key, shift);
    if (key == 0) return;
    bool ctrl = shift.Contains(ssCtrl);
    bool extend = shift.Contains(ssShift) && FOptions.Contains(goRangeSelect) && !FOptions.Contains(goRowSelect);
    TGridCoord to = FCurrent;
    // At least 1, so that paging still moves when no whole row fits.
    Integer page = std::max<Integer>(1, VisibleRowCount());
    bool rowSelect = FOptions.Contains(goRowSelect);
    switch (key) {
    case VK_UP: to.Y -= 1; break;
    case VK_DOWN: to.Y += 1; break;
    case VK_LEFT:
        // With whole rows selected the column of the current cell makes no difference to the
        // selection, so left and right scroll the view instead.
        if (rowSelect) {
            MoveTopLeft(FTopLeft.X - 1, FTopLeft.Y);
            key = 0;
            return;
        }
        to.X -= 1;
        break;
    case VK_RIGHT:
        if (rowSelect) {
            MoveTopLeft(FTopLeft.X + 1, FTopLeft.Y);
            key = 0;
            return;
        }
        to.X += 1;
        break;
    case VK_PRIOR: to.Y -= page; break;
    case VK_NEXT: to.Y += page; break;
    case VK_HOME:
        if (ctrl) to = {FFixedCols, FFixedRows};
        else to.X = FFixedCols;
        break;
    case VK_END:
        if (ctrl) to = {FColCount - 1, FRowCount - 1};
        else to.X = FColCount - 1;
        break;
    case VK_TAB:
        // Leaves the key untouched, so Tab can keep its usual meaning outside the grid.
        if (!FOptions.Contains(goTabs)) return;
        if (shift.Contains(ssShift)) {
            // Tab runs through the rows and wraps at both ends. With five columns and rows, one of
            // each fixed, it goes from 4, 2 to 1, 3 and from 4, 4 to 1, 1; with Shift it goes from
            // 1, 1 back to 4, 4.
            if (--to.X < FFixedCols) {
                to.X = FColCount - 1;
                if (--to.Y < FFixedRows) to.Y = FRowCount - 1;
            }
        } else if (++to.X >= FColCount) {
            to.X = FFixedCols;
            if (++to.Y >= FRowCount) to.Y = FFixedRows;
        }
        // Shift only sets the direction for Tab, so it must not extend the selection.
        extend = false;
        break;
    case VK_F2:
        if (CanEditShow()) ShowEditor();
        key = 0;
        return;
    case VK_RETURN:
        if (FEditorMode) UpdateEdit();
        else if (CanEditShow()) ShowEditor();
        key = 0;
        return;
    default: return;
    }
    key = 0;
    to.X = std::clamp(to.X, FFixedCols, FColCount - 1);
    to.Y = std::clamp(to.Y, FFixedRows, FRowCount - 1);
    if (to == FCurrent) return;
    bool wasEditing = FEditorMode;
    if (wasEditing) UpdateEdit();
    MoveCurrent(to.X, to.Y, !extend, true);
    // MoveCurrent reopens the editor itself after a successful move. This call also covers a move
    // that SelectCell refused, where the editor was closed just before.
    if (wasEditing && FOptions.Contains(goAlwaysShowEditor)) ShowEditor();
}

void TCustomGrid::KeyPress(char32_t& key) {
    TCustomControl::KeyPress(key);
    if (key == 0) return;
    // Typing starts the editor, which takes the character as the cell's new text.
    if (!FEditorMode && CanEditShow() && CanEditAcceptKey(key)) {
        ShowEditor();
        // ShowEditor may have declined, so both are tested before the character is passed on.
        if (FInplaceEdit && FEditorMode) FInplaceEdit->Perform(WM_CHAR, static_cast<WPARAM>(key), 1);
        key = 0;
    }
}

// ---- the mouse ----

Integer TCustomGrid::SizingColAt(Integer x, Integer y) const {
    // Columns are sized from the title rows only, so without a fixed row there is nowhere to grab
    // them.
    if (!FOptions.Contains(goColSizing) || y >= FixedHeight() || FFixedRows == 0) return -1;
    for (Integer c = 0; c < FColCount; ++c) {
        Integer left = ColumnLeft(c);
        if (left < 0) continue;
        Integer right = left + ColWidths(c);
        // The first match wins. A 64-pixel column at x = 0 is caught from 61 to 67, which reaches
        // into the title of the next column.
        if (std::abs(x - right) <= cSizingZone) return c;
    }
    return -1;
}

Integer TCustomGrid::SizingRowAt(Integer x, Integer y) const {
    if (!FOptions.Contains(goRowSizing) || x >= FixedWidth() || FFixedCols == 0) return -1;
    for (Integer r = 0; r < FRowCount; ++r) {
        Integer top = RowTop(r);
        if (top < 0) continue;
        Integer bottom = top + RowHeights(r);
        if (std::abs(y - bottom) <= cSizingZone) return r;
    }
    return -1;
}

// Decides by position what a drag will do and records it in FGridState for MouseMove and MouseUp.
// The sizing zones are tested first because they overlap the title cells that start a move.
void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    if (!IsDesigning() && CanFocus() && !Focused() && !(FInplaceEdit && FInplaceEdit->Focused())) SetFocus();
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    if (Integer c = SizingColAt(x, y); c >= 0) {
        FGridState = gsColSizing;
        FSizingIndex = c;
        // The left edge is kept so that MouseMove can take the width straight from the mouse
        // position.
        FSizingOrigin = ColumnLeft(c);
        return;
    }
    if (Integer r = SizingRowAt(x, y); r >= 0) {
        FGridState = gsRowSizing;
        FSizingIndex = r;
        FSizingOrigin = RowTop(r);
        return;
    }
    TGridCoord cell = MouseCoord(x, y);
    if (cell.X < 0) return;
    // A fixed title cell starts moving its column (row) once the mouse travels.
    if (cell.Y < FFixedRows && cell.X >= FFixedCols && FOptions.Contains(goColMoving)) {
        FGridState = gsColMoving;
        // FMovePos starts equal to FMoveIndex, so a plain click on a title moves nothing when the
        // button is released.
        FMoveIndex = cell.X;
        FMovePos = cell.X;
        FMoveStart = {x, y};
        return;
    }
    if (cell.X < FFixedCols && cell.Y >= FFixedRows && FOptions.Contains(goRowMoving)) {
        FGridState = gsRowMoving;
        FMoveIndex = cell.Y;
        FMovePos = cell.Y;
        FMoveStart = {x, y};
        return;
    }
    if (cell.X < FFixedCols || cell.Y < FFixedRows) return;
    // Has to be found before the move below, after which the clicked cell would usually be the
    // current one. A click on the cell that is already current opens the editor.
    bool again = cell == FCurrent && !shift.Contains(ssDouble);
    if (shift.Contains(ssShift) && FOptions.Contains(goRangeSelect)) {
        ExtendSelection(cell.X, cell.Y);
    } else {
        if (FEditorMode && cell != FCurrent) UpdateEdit();
        MoveCurrent(cell.X, cell.Y, true, true);
    }
    FGridState = FOptions.Contains(goRangeSelect) && !FOptions.Contains(goRowSelect) ? gsSelecting : gsNormal;
    if (again && FOptions.Contains(goEditing) && CanEditShow()) {
        // Ends the selecting state, so that mouse moves after the editor opens do not stretch the
        // selection.
        FGridState = gsNormal;
        ShowEditor();
    }
}

void TCustomGrid::MouseMove(TShiftState shift, Integer x, Integer y) {
    TCustomControl::MouseMove(shift, x, y);
    switch (FGridState) {
    // The width is measured from the column's left edge: with the edge at 65 and the mouse at 145
    // it becomes 80. The minimum of 1 keeps a dragged column from vanishing.
    case gsColSizing: SetColWidths(FSizingIndex, std::max<Integer>(1, x - FSizingOrigin)); break;
    case gsRowSizing: SetRowHeights(FSizingIndex, std::max<Integer>(1, y - FSizingOrigin)); break;
    case gsSelecting: {
        TGridCoord cell = MouseCoord(std::clamp<Integer>(x, FixedWidth(), ClientWidth() - 1),
                                     std::clamp<Integer>(y, FixedHeight(), ClientHeight() - 1));
        // Beyond the last cell MouseCoord gives -1, and the selection then stays as it was.
        if (cell.X >= FFixedCols && cell.Y >= FFixedRows && cell != FCurrent) ExtendSelection(cell.X, cell.Y);
        break;
    }
    case gsColMoving:
    case gsRowMoving: {
        if (std::abs(x - FMoveStart.X) < cMoveThreshold && std::abs(y - FMoveStart.Y) < cMoveThreshold) break;
        TGridCoord cell = MouseCoord(std::clamp<Integer>(x, 0, ClientWidth() - 1), std::clamp<Integer>(y, 0, ClientHeight() - 1));
        Integer pos = FGridState == gsColMoving ? cell.X : cell.Y;
        Integer fixed = FGridState == gsColMoving ? FFixedCols : FFixedRows;
        // Only the target is noted, and the move itself waits for MouseUp. Over fixed cells or
        // empty space the last good target is kept.
        if (pos >= fixed) FMovePos = pos;
        break;
    }
    default: break;
    }
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    TGridState state = FGridState;
    // The state is reset before MoveColRow, whose notifications can run other code that should not
    // find a drag still going on.
    FGridState = gsNormal;
    if (state == gsColMoving && FMovePos >= 0 && FMovePos != FMoveIndex) MoveColRow(true, FMoveIndex, FMovePos);
    if (state == gsRowMoving && FMovePos >= 0 && FMovePos != FMoveIndex) MoveColRow(false, FMoveIndex, FMovePos);
    FSizingIndex = FMoveIndex = FMovePos = -1;
    TCustomControl::MouseUp(button, shift, x, y);
}

bool TCustomGrid::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    // One step per 120 units, so 240 goes two rows up and -120 one row down. A smaller delta gives
    // 0 and is reported as not handled. The current cell moves, not just the view.
    Integer steps = wheelDelta / 120;
    if (steps == 0) return false;
    MoveCurrent(FCurrent.X, std::clamp(FCurrent.Y - steps, FFixedRows, FRowCount - 1), true, true);
    return true;
}

// ---- the scroll bars ----

void TCustomGrid::UpdateScrollRange() {
    // Applying the bars changes the client area, which can lead back here through Resize. The flag
    // stops that recursion.
    if (FUpdatingScroll) return;
    FUpdatingScroll = true;
    bool vert = false, horz = false;
    // Each bar takes room the other may then need: settle in two rounds.
    for (int round = 0; round < 2; ++round) {
        // Worked out from the outer size, since the client size depends on the bars being decided.
        // At 320 by 120 with a border, columns totalling 310 fit into 316 but rows totalling 125
        // do not fit into 116. The vertical bar then cuts the width to 300 in the second round, so
        // the horizontal bar is needed too.
        Integer width = Width() - (FBorderStyle == bsSingle ? 4 : 0) - (vert ? cScrollBarSize : 0);
        Integer height = Height() - (FBorderStyle == bsSingle ? 4 : 0) - (horz ? cScrollBarSize : 0);
        Integer total = FixedWidth();
        for (Integer c = FFixedCols; c < FColCount; ++c) total += ColWidths(c) + FGridLineWidth;
        horz = (FScrollBars == ssHorizontal || FScrollBars == ssBoth) && total > width + FGridLineWidth;
        total = FixedHeight();
        for (Integer r = FFixedRows; r < FRowCount; ++r) total += RowHeights(r) + FGridLineWidth;
        vert = (FScrollBars == ssVertical || FScrollBars == ssBoth) && total > height + FGridLineWidth;
    }
    if (vert != FVertShown || horz != FHorzShown) {
        FVertShown = vert;
        FHorzShown = horz;
        ApplyScrollStyle();
    }
    FUpdatingScroll = false;
    // The bars may have changed the client area and with it the furthest top left cell, so
    // clamping follows them.
    ClampCurrent();
    UpdateScrollPos();
}

void TCustomGrid::ApplyScrollStyle() {
    // Before the window exists the flags are enough, since CreateParams reads them.
    if (!HandleAllocated()) return;
    DWORD style = GetWindowLong(Handle(), GWL_STYLE) & ~(WS_VSCROLL | WS_HSCROLL);
    if (FVertShown) style |= WS_VSCROLL;
    if (FHorzShown) style |= WS_HSCROLL;
    SetWindowLong(Handle(), GWL_STYLE, style);
    // A style set with SetWindowLong affects the frame only after SWP_FRAMECHANGED; the other
    // flags keep size, place, order and activation as they are.
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TCustomGrid::UpdateScrollPos() {
    // No position is handed to the system bars. Redrawing the frame leads to WM_NCPAINT, where the
    // thumbs are drawn from the current top left cell.
    if (HandleAllocated() && (FVertShown || FHorzShown)) RedrawWindow(Handle(), nullptr, RDW_FRAME | RDW_INVALIDATE);
}

TRect TCustomGrid::ScrollBarRect(bool vertical) const {
    if (!HandleAllocated()) return {};
    TRect wr;
    GetWindowRect(FHandle, wr);
    TPoint origin{0, 0};
    ::vcl::ClientToScreen(FHandle, origin);
    // The result is relative to the window's corner, not the client area, which suits both the
    // window DC and the mouse test in NCMouseDown. The bars lie just outside the client area.
    Integer left = origin.X - wr.Left, top = origin.Y - wr.Top;
    if (vertical) return {left + ClientWidth(), top, left + ClientWidth() + cScrollBarSize, top + ClientHeight()};
    return {left, top + ClientHeight(), left + ClientWidth(), top + ClientHeight() + cScrollBarSize};
}

TRect TCustomGrid::ThumbRect(bool vertical) const {
    TRect bar = ScrollBarRect(vertical);
    TGridCoord max = CalcMaxTopLeft();
    Integer first = vertical ? FFixedRows : FFixedCols;
    Integer last = vertical ? max.Y : max.X;
    // During a drag the thumb follows FThumbPos, because without goThumbTracking the view stays
    // put until the button is released.
    Integer pos = FThumbTracking && FThumbVertical == vertical && FThumbPos >= 0 ? FThumbPos
                                                                                   : (vertical ? FTopLeft.Y : FTopLeft.X);
    Integer track = (vertical ? bar.Height() : bar.Width()) - 2 * cScrollBarSize;
    Integer thumb = std::min<Integer>(track, cScrollBarSize);
    if (track <= 0) return {};
    // Spreads the scroll positions over the track left free by the thumb. For a 200-pixel bar the
    // track is 168 and the thumb 16; with positions 1 to 11, position 6 gives 152 * 5 / 10 = 76.
    // The test for last > first avoids a division by zero when there is nothing to scroll.
    Integer offset = last > first ? (track - thumb) * (pos - first) / (last - first) : 0;
    if (vertical) return {bar.Left, bar.Top + cScrollBarSize + offset, bar.Right, bar.Top + cScrollBarSize + offset + thumb};
    return {bar.Left + cScrollBarSize + offset, bar.Top, bar.Left + cScrollBarSize + offset + thumb, bar.Bottom};
}

// Positions are column or row indexes, not pixels. Targets may overshoot, as SB_TOP and SB_BOTTOM
// do on purpose, because MoveTopLeft clamps them.
void TCustomGrid::ScrollMessage(bool vertical, Word code, Integer pos) {
    Integer current = vertical ? FTopLeft.Y : FTopLeft.X;
    Integer page = std::max<Integer>(1, vertical ? VisibleRowCount() : VisibleColCount());
    Integer target = current;
    switch (code) {
    case SB_LINEUP: target = current - 1; break;
    case SB_LINEDOWN: target = current + 1; break;
    case SB_PAGEUP: target = current - page; break;
    case SB_PAGEDOWN: target = current + page; break;
    case SB_THUMBTRACK:
        // Without the option the view waits for SB_THUMBPOSITION at the end of the drag.
        if (!FOptions.Contains(goThumbTracking)) return;
        target = pos;
        break;
    case SB_THUMBPOSITION: target = pos; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = vertical ? FRowCount : FColCount; break;
    default: return;
    }
    if (vertical) MoveTopLeft(FTopLeft.X, target);
    else MoveTopLeft(target, FTopLeft.Y);
}

void TCustomGrid::NCMouseDown(TMessage& m) {
    LRESULT hit = static_cast<LRESULT>(m.WParam);
    bool vertical = hit == HTVSCROLL;
    if (!vertical && hit != HTHSCROLL) return;
    if (CanFocus() && !Focused()) SetFocus();
    TPoint p = LParamToPoint(m.LParam);
    TRect wr;
    GetWindowRect(Handle(), wr);
    // The message carries screen coordinates, so they are made relative to the window to match
    // ScrollBarRect and ThumbRect.
    TPoint local{p.X - wr.Left, p.Y - wr.Top};
    TRect bar = ScrollBarRect(vertical);
    TRect thumb = ThumbRect(vertical);
    Integer along = vertical ? local.Y : local.X;
    Integer start = vertical ? bar.Top : bar.Left, end = vertical ? bar.Bottom : bar.Right;
    UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
    if (thumb.Contains(local)) {
        FThumbTracking = true;
        FThumbVertical = vertical;
        // The distance from the thumb's start to the mouse is kept, so the thumb does not jump
        // under the pointer when the drag begins.
        FThumbGrab = along - (vertical ? thumb.Top : thumb.Left);
        FThumbPos = vertical ? FTopLeft.Y : FTopLeft.X;
        // The press is outside the client area; the capture makes the moves and the release arrive
        // as the client messages that Dispatch handles.
        SetCapture(Handle());
        return;
    }
    // The ends of the bar are the arrow buttons, and the rest pages towards the click. The SB_
    // codes have the same values for both directions.
    Word code = along < start + cScrollBarSize   ? SB_LINEUP
                : along >= end - cScrollBarSize ? SB_LINEDOWN
                : along < (vertical ? thumb.Top : thumb.Left) ? SB_PAGEUP
                                                              : SB_PAGEDOWN;
    Perform(msg, code, 0);
}

void TCustomGrid::PaintScrollThumbs() {
    if (!HandleAllocated() || (!FVertShown && !FHorzShown)) return;
    HDC dc = GetWindowDC(Handle());
    if (!dc) return;
    {
        // The inner block ends the canvas before the DC it draws on is released.
        TCanvas c(dc);
        for (bool vertical : {true, false}) {
            if (vertical ? !FVertShown : !FHorzShown) continue;
            TRect r = ThumbRect(vertical);
            if (r.IsEmpty()) continue;
            c.FillSolidRect(r, clBtnFace);
            DrawEdge(c, r, EDGE_RAISED, BF_RECT);
        }
    }
    ReleaseDC(Handle(), dc);
}

// ---- messages ----

void TCustomGrid::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_GETDLGCODE:
        // Asks for the arrow keys and characters, which a dialog would otherwise use for moving
        // between controls. Tab is claimed only with goTabs, and the remaining keys, Enter among
        // them, with goEditing.
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        if (FOptions.Contains(goTabs)) m.Result |= DLGC_WANTTAB;
        if (FOptions.Contains(goEditing)) m.Result |= DLGC_WANTALLKEYS;
        return;
    case WM_NCPAINT:
        // The inherited painting draws the frame and bars first, and the thumbs then go on top.
        TCustomControl::Dispatch(m);
        PaintScrollThumbs();
        return;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: NCMouseDown(m); return;
    case WM_VSCROLL:
    case WM_HSCROLL:
        ScrollMessage(m.Msg == WM_VSCROLL, LOWORD(static_cast<std::uintptr_t>(m.WParam)),
                      static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(m.WParam))));
        return;
    case WM_MOUSEMOVE:
        if (FThumbTracking) {
            TPoint p = LParamToPoint(m.LParam);
            TPoint screen = ClientToScreen(p);
            TRect wr;
            GetWindowRect(Handle(), wr);
            TRect bar = ScrollBarRect(FThumbVertical);
            // Gives the thumb's offset from the end of the first arrow button, the reverse of
            // ThumbRect. The track here is the free travel, the bar less two buttons and the
            // thumb: for a bar of 200 it is 152, and an offset of 76 with positions 1 to 11 gives
            // 1 + 10 * 76 / 152 = 6.
            Integer along = (FThumbVertical ? screen.Y - wr.Top - bar.Top : screen.X - wr.Left - bar.Left) - FThumbGrab -
                            cScrollBarSize;
            Integer track = (FThumbVertical ? bar.Height() : bar.Width()) - 3 * cScrollBarSize;
            TGridCoord max = CalcMaxTopLeft();
            Integer first = FThumbVertical ? FFixedRows : FFixedCols, last = FThumbVertical ? max.Y : max.X;
            Integer pos = track > 0 ? first + (last - first) * std::clamp<Integer>(along, 0, track) / track : first;
            FThumbPos = pos;
            Perform(FThumbVertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, static_cast<Word>(pos)), 0);
            UpdateScrollPos();
            return;
        }
        break;
    case WM_LBUTTONUP:
        if (FThumbTracking) {
            // Cleared before ReleaseCapture, so that messages caused by it no longer count as a
            // drag. The final SB_THUMBPOSITION scrolls even without goThumbTracking.
            FThumbTracking = false;
            ReleaseCapture();
            Perform(FThumbVertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<Word>(FThumbPos)), 0);
            FThumbPos = -1;
            UpdateScrollPos();
            return;
        }
        break;
    case WM_CANCELMODE:
        // Drops a running drag without carrying it out, so a column being moved stays where it
        // was.
        FThumbTracking = false;
        FGridState = gsNormal;
        break;
    case WM_SETCURSOR: {
        TPoint p;
        GetCursorPos(p);
        p = ScreenToClient(p);
        // The low word of LParam is the hit test code, and only the client area shows a sizing
        // cursor. While a column is being sized the cursor stays, even if the mouse leaves the
        // narrow zone beside the line.
        if (static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(m.LParam))) == HTCLIENT &&
            (FGridState == gsColSizing || SizingColAt(p.X, p.Y) >= 0)) {
            ::vcl::SetCursor(crHSplit);
            m.Result = 1;
            return;
        }
        if (static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(m.LParam))) == HTCLIENT &&
            (FGridState == gsRowSizing || SizingRowAt(p.X, p.Y) >= 0)) {
            ::vcl::SetCursor(crVSplit);
            m.Result = 1;
            return;
        }
        break;
    }
    default: break;
    }
    TCustomControl::Dispatch(m);
}

} // namespace vcl
