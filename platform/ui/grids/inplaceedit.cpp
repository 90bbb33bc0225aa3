/*
 * An edit box that works for its owner grid: it loads the current cell's text, mask and read-only
 * state from the grid, and passes navigation keys back to it. FGrid links the two and may be null,
 * so the methods test it before use.
 */
#include "ui/grids/inplaceedit.h"

#include "ui/grids/grids.h"

namespace vcl {

TInplaceEdit::TInplaceEdit(TComponent* owner) : TCustomEdit(owner) {
    // Null when the owner is not a grid.
    FGrid = dynamic_cast<TCustomGrid*>(owner);
    SetBorderStyle(bsNone);
    SetAutoSize(false);
    SetAutoSelect(false);
    SetTabStop(false);
    SetParentColor(false);
    SetColor(clWindow);
    TControl::SetVisible(false);
}

void TInplaceEdit::Move(const TRect& rect) {
    SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    if (!Visible()) Show();
    Invalidate();
}

void TInplaceEdit::UpdateContents() {
    if (!FGrid) return;
    SetText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
    FEditMask = FGrid->GetEditMask(FGrid->Col(), FGrid->Row());
    SetReadOnly(!FGrid->CanEditModify());
    // Loading the cell's text must not count as an edit by the user.
    SetModified(false);
    SelectAll();
}

void TInplaceEdit::KeyDown(Word& key, TShiftState shift) {
    TCustomEdit::KeyDown(key, shift);
    // A zero key means the base class has used it up.
    if (key == 0 || !FGrid) return;
    if (key == VK_ESCAPE) {
        key = 0;
        FGrid->HideEditor();
        if (FGrid->CanFocus()) FGrid->SetFocus();
        return;
    }
    // Moving on is the grid's (the arrows sideways stay in the text).
    bool ctrlHomeEnd = shift.Contains(ssCtrl) && (key == VK_HOME || key == VK_END);
    if (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_RETURN || key == VK_TAB ||
        key == VK_F2 || ctrlHomeEnd) {
        // The key is cleared here and the grid gets a copy, so it is handled once.
        Word k = key;
        key = 0;
        FGrid->KeyDown(k, shift);
    }
}

void TInplaceEdit::KeyPress(char32_t& key) {
    TCustomEdit::KeyPress(key);
    // KeyDown already deals with Enter, Tab and Escape, so their characters are swallowed.
    if (key == U'\r' || key == U'\t' || key == 0x1B) key = 0;
    else if (key >= 0x20 && FGrid && !FGrid->CanEditAcceptKey(key)) key = 0;
}

void TInplaceEdit::DoExit() {
    TCustomEdit::DoExit();
    // Leaving the grid altogether commits the edit.
    if (FGrid && FGrid->EditorMode() && !FGrid->Focused()) FGrid->UpdateEdit();
}

LRESULT TInplaceEdit::DialogCode() {
    LRESULT code = TCustomEdit::DialogCode() | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    // Tab is claimed only when it moves between cells.
    if (FGrid && FGrid->Options().Contains(goTabs)) code |= DLGC_WANTTAB;
    return code;
}

} // namespace vcl
