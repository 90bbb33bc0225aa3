#include "ui/grids/inplaceedit.h"

#include <algorithm>

#include "graphics/drawtext.h"
#include "ui/core/caret.h"
#include "ui/core/clipbrd.h"
#include "ui/core/windows.h"
#include "ui/grids/grids.h"

namespace vcl {

namespace {
constexpr Integer cTextIndent = 2;

std::string Utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) out += CharToUtf8(c);
    return out;
}
} // namespace

TInplaceEdit::TInplaceEdit(TComponent* owner) : TCustomControl(owner) {
    FGrid = dynamic_cast<TCustomGrid*>(owner);
    FControlStyle.Include(csOpaque);
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(false);
    SetCursor(crIBeam);
    TControl::SetVisible(false);
}

void TInplaceEdit::SetSel(Integer start, Integer length) {
    Integer n = static_cast<Integer>(Utf8ToChars(Text()).size());
    FSelStart = std::clamp<Integer>(start, 0, n);
    FSelLength = std::clamp<Integer>(length, -FSelStart, n - FSelStart);
    Invalidate();
    UpdateCaret();
}

void TInplaceEdit::SelectAll() {
    Integer n = static_cast<Integer>(Utf8ToChars(Text()).size());
    SetSel(0, n);
}

void TInplaceEdit::ReplaceSelection(const std::string& text) {
    std::u32string chars = Utf8ToChars(Text());
    Integer a = std::min(FSelStart, FSelStart + FSelLength), b = std::max(FSelStart, FSelStart + FSelLength);
    std::u32string inserted = Utf8ToChars(text);
    chars.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), inserted);
    SetText(Utf8(chars));
    FModified = true;
    SetSel(a + static_cast<Integer>(inserted.size()), 0);
}

Integer TInplaceEdit::TextX(Integer charIndex) {
    std::u32string chars = Utf8ToChars(Text());
    std::u32string head = chars.substr(0, static_cast<std::size_t>(std::clamp<Integer>(charIndex, 0, static_cast<Integer>(chars.size()))));
    Canvas()->Font()->Assign(Font());
    return cTextIndent + Canvas()->TextWidth(Utf8(head));
}

void TInplaceEdit::UpdateCaret() {
    if (!HandleAllocated() || !Focused()) return;
    SetCaretPos(TextX(FSelStart + FSelLength), 1);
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
    FReadOnly = !FGrid->CanEditModify();
    FModified = false;
    SelectAll();
}

void TInplaceEdit::Paint() {
    TCanvas& c = *Canvas();
    TRect r = ClientRect();
    c.FillSolidRect(r, Color());
    c.Font()->Assign(Font());
    std::u32string chars = Utf8ToChars(Text());
    Integer a = std::min(FSelStart, FSelStart + FSelLength), b = std::max(FSelStart, FSelStart + FSelLength);
    Integer textTop = (r.Height() - c.TextHeight("Wg")) / 2;
    c.Brush()->SetStyle(bsClear);
    c.TextOut(cTextIndent, textTop, Text());
    if (a != b && Focused()) {
        Integer x1 = TextX(a), x2 = TextX(b);
        c.FillSolidRect({x1, r.Top + 1, x2, r.Bottom - 1}, clHighlight);
        c.Font()->SetColor(clHighlightText);
        c.Brush()->SetStyle(bsClear);
        c.TextOut(x1, textTop, Utf8(chars.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a))));
    }
}

void TInplaceEdit::KeyDown(Word& key, TShiftState shift) {
    Integer n = static_cast<Integer>(Utf8ToChars(Text()).size());
    Integer caret = FSelStart + FSelLength;
    auto moveCaret = [&](Integer to) {
        to = std::clamp<Integer>(to, 0, n);
        if (shift.Contains(ssShift)) SetSel(FSelStart, to - FSelStart);
        else SetSel(to, 0);
        key = 0;
    };
    switch (key) {
    case VK_LEFT:
        // At the start, Left leaves the cell.
        if (caret == 0 && FSelLength == 0 && FGrid) break;
        moveCaret(FSelLength != 0 && !shift.Contains(ssShift) ? std::min(FSelStart, caret) : caret - 1);
        return;
    case VK_RIGHT:
        if (caret == n && FSelLength == 0 && FGrid) break;
        moveCaret(FSelLength != 0 && !shift.Contains(ssShift) ? std::max(FSelStart, caret) : caret + 1);
        return;
    case VK_HOME: moveCaret(0); return;
    case VK_END: moveCaret(n); return;
    case VK_DELETE:
        if (FReadOnly) return;
        if (FSelLength == 0 && caret < n) SetSel(caret, 1);
        ReplaceSelection("");
        key = 0;
        return;
    case VK_ESCAPE:
        key = 0;
        if (FGrid) {
            FGrid->HideEditor();
            FGrid->SetFocus();
        }
        return;
    default: break;
    }
    // The rest (Up, Down, Enter, Tab, Page keys, Left/Right past the ends) is the grid's.
    if (FGrid && (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_RETURN ||
                  key == VK_TAB || key == VK_LEFT || key == VK_RIGHT || key == VK_F2)) {
        Word k = key;
        key = 0;
        FGrid->KeyDown(k, shift);
        return;
    }
    TCustomControl::KeyDown(key, shift);
}

void TInplaceEdit::KeyPress(char32_t& key) {
    TCustomControl::KeyPress(key);
    if (key == 0) return;
    if (key == U'\b') {
        if (!FReadOnly) {
            Integer caret = FSelStart + FSelLength;
            if (FSelLength == 0 && caret > 0) SetSel(caret - 1, 1);
            ReplaceSelection("");
        }
        key = 0;
        return;
    }
    if (key == U'\r' || key == U'\t' || key == 0x1B) {
        key = 0;
        return;
    }
    if (FReadOnly || (FGrid && !FGrid->CanEditAcceptKey(key))) {
        key = 0;
        return;
    }
    ReplaceSelection(CharToUtf8(key));
    key = 0;
}

void TInplaceEdit::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer) {
    if (button == mbLeft) {
        std::u32string chars = Utf8ToChars(Text());
        Integer best = 0;
        for (Integer i = 0; i <= static_cast<Integer>(chars.size()); ++i)
            if (std::abs(TextX(i) - x) < std::abs(TextX(best) - x)) best = i;
        if (shift.Contains(ssShift)) SetSel(FSelStart, best - FSelStart);
        else SetSel(best, 0);
        if (CanFocus() && !Focused()) SetFocus();
    }
}

void TInplaceEdit::DoEnter() {
    CreateCaret(Handle(), 1, std::max<Integer>(1, Height() - 2));
    UpdateCaret();
    ShowCaret(Handle());
    Invalidate();
    TCustomControl::DoEnter();
}

void TInplaceEdit::DoExit() {
    DestroyCaret();
    Invalidate();
    TCustomControl::DoExit();
    // Leaving the grid altogether commits the edit.
    if (FGrid && FGrid->EditorMode() && !FGrid->Focused()) FGrid->UpdateEdit();
}

void TInplaceEdit::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_GETDLGCODE: {
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
        if (FGrid && FGrid->Options().Contains(goTabs)) m.Result |= DLGC_WANTTAB;
        return;
    }
    default: break;
    }
    TCustomControl::Dispatch(m);
}

} // namespace vcl
