/*
 * Shows a topmost window that never takes the focus, and builds a command menu on it. Popup stores
 * the items, sizes the window from them and has ShowPopup place it and capture the mouse, so
 * presses outside also reach Dispatch. Keys do not arrive through the focus; they have to be
 * handed to MenuKeyDown and MenuChar, which report whether the menu used them. Mouse and keys
 * share FHot as the highlighted item and end in Choose, which closes the menu before it runs the
 * item's action.
 */
#include "ui/stdctrls/popupwindow.h"

#include <algorithm>

#include "graphics/drawtext.h"
#include "graphics/edges.h"
#include "graphics/fonts.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/look.h"
#include "ui/stdctrls/textutil.h"

namespace vcl {

// ---- TPopupWindow ----

TPopupWindow::TPopupWindow(TComponent* owner) : TCustomControl(owner) {
    // The window shows only through ShowPopup; it holds the mouse itself while open.
    TControl::SetVisible(false);
    FControlStyle.Exclude(csCaptureMouse);
    FControlStyle.Exclude(csClickEvents);
}

TPopupWindow::~TPopupWindow() {
    // The capture is released only if this window still holds it, so another window's capture is
    // left alone.
    if (FOpen && HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
}

void TPopupWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // Style and ExStyle are replaced, not extended: the base class's child window bits must go, as
    // this is a top-level window without a parent that may reach beyond the form.
    params.Style = WS_POPUP;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    params.WndParent = nullptr;
    params.WindowClassStyle |= CS_SAVEBITS;
}

void TPopupWindow::ShowPopup(const TRect& bounds) {
    TRect r = bounds;
    Integer w = r.Width(), h = r.Height();
    TScreen& screen = Screen();
    // The right and bottom edges are pulled in first and the left and top clamped last, so a
    // window larger than the screen keeps its top left corner visible. On a screen 1024 wide, a
    // left of 1000 with a width of 200 becomes 824; with a width of 1200 it becomes -176 and then
    // 0.
    if (r.Left + w > screen.Width()) r.Left = screen.Width() - w;
    if (r.Top + h > screen.Height()) r.Top = screen.Height() - h;
    r.Left = std::max<Integer>(0, r.Left);
    r.Top = std::max<Integer>(0, r.Top);
    HWND h0 = Handle();
    SetWindowPos(h0, HWND_TOPMOST, r.Left, r.Top, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    FOpen = true;
    Invalidate();
    SetCapture(h0);
}

void TPopupWindow::HidePopup() {
    if (!FOpen) return;
    // Cleared before the capture is released and the window hidden, so a nested call from the
    // messages these steps cause returns at once.
    FOpen = false;
    if (!HandleAllocated()) return;
    HWND h = Handle();
    if (GetCapture() == h) ReleaseCapture();
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- TCommandPopup ----

TCommandPopup::TCommandPopup(TComponent* owner) : TPopupWindow(owner) {
    Font()->Assign(Screen().MenuFont());
    SetColor(clMenu);
}

void TCommandPopup::Popup(TPoint screenPos, std::vector<TItem> items) {
    FItems = std::move(items);
    FHot = -1;
    // The 6 pixels are the 3 above the first item, where ItemRect starts, and 3 below the last.
    Integer width = 0, height = 6;
    for (const TItem& item : FItems) {
        if (item.Caption.empty()) {
            height += kSeparatorHeight;
            continue;
        }
        // Measured without the hotkey marker, which is not drawn as a character.
        width = std::max(width, TextExtentOf(*Font(), StripHotkey(item.Caption)).cx);
        height += kItemHeight;
    }
    // Room for a check mark column on the left and a shortcut gap on the right.
    width += 20 + 24 + 6;
    ShowPopup(Bounds(screenPos.X, screenPos.Y, width, height));
}

// OnClose fires after the window is hidden, and not again for a menu that is already closed.
void TCommandPopup::CloseMenu() {
    if (!IsOpen()) return;
    HidePopup();
    OnClose(this);
}

// Adds up the heights from the top, because separators and items differ in height. The sum has to
// agree with the one in Popup. An index out of range gives an empty rectangle.
TRect TCommandPopup::ItemRect(int index) const {
    Integer top = 3;
    for (int i = 0; i < static_cast<int>(FItems.size()); ++i) {
        Integer h = FItems[static_cast<size_t>(i)].Caption.empty() ? kSeparatorHeight : kItemHeight;
        if (i == index) return {3, top, Width() - 3, top + h};
        top += h;
    }
    return {};
}

int TCommandPopup::ItemAt(TPoint p) const {
    for (int i = 0; i < static_cast<int>(FItems.size()); ++i)
        if (ItemRect(i).Contains(p)) return FItems[static_cast<size_t>(i)].Caption.empty() ? -1 : i;
    return -1;
}

void TCommandPopup::Choose(int index) {
    if (index < 0 || index >= static_cast<int>(FItems.size())) return;
    const TItem& item = FItems[static_cast<size_t>(index)];
    if (item.Caption.empty() || !item.Enabled) return;
    // The action is copied because CloseMenu runs OnClose, and a handler may refill FItems, which
    // would leave item dangling. Closing first also lets the action open a menu again. Separators
    // and disabled items return earlier and leave the menu open.
    std::function<void()> action = item.Action;
    CloseMenu();
    if (action) action();
}

void TCommandPopup::MoveHot(int step) {
    int n = static_cast<int>(FItems.size());
    if (n == 0) return;
    int i = FHot;
    for (int tries = 0; tries < n; ++tries) {
        // Adding n keeps the remainder from going negative: with 4 items, a step of -1 from 0
        // gives (0 - 1 + 4) % 4 = 3. With nothing highlighted the walk starts at the first or last
        // item. Separators are skipped but disabled items are not, and n tries end the loop when
        // there are only separators.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (!FItems[static_cast<size_t>(i)].Caption.empty()) {
            FHot = i;
            Invalidate();
            return;
        }
    }
}

bool TCommandPopup::MenuKeyDown(Word key) {
    if (!IsOpen()) return false;
    switch (key) {
    case VK_UP: MoveHot(-1); return true;
    case VK_DOWN: MoveHot(1); return true;
    case VK_HOME:
        // Forgetting the highlight makes MoveHot start from the end that its step comes from.
        FHot = -1;
        MoveHot(1);
        return true;
    case VK_END:
        FHot = -1;
        MoveHot(-1);
        return true;
    case VK_RETURN:
        if (FHot >= 0) Choose(FHot);
        else CloseMenu();
        return true;
    case VK_ESCAPE:
    case VK_MENU:
    case VK_F10: CloseMenu(); return true;
    // An open menu uses up other keys too, so they do not reach the focused control.
    default: return true;
    }
}

bool TCommandPopup::MenuChar(char32_t ch) {
    if (!IsOpen()) return false;
    // The first caption with a matching accelerator wins, even if its item is disabled and Choose
    // does nothing. An unmatched character is used up as well.
    for (int i = 0; i < static_cast<int>(FItems.size()); ++i)
        if (IsAccel(ch, FItems[static_cast<size_t>(i)].Caption)) {
            Choose(i);
            return true;
        }
    return true;
}

void TCommandPopup::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_MOUSEMOVE: {
        int hot = ItemAt(LParamToPoint(m.LParam));
        // Over a separator or the frame the highlight is cleared, but once the mouse is outside
        // the window the last one stays.
        if (hot != FHot && (hot >= 0 || ClientRect().Contains(LParamToPoint(m.LParam)))) {
            FHot = hot;
            Invalidate();
        }
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        // A press outside closes the menu and is used up by it, as a click beside a menu is.
        if (!ClientRect().Contains(LParamToPoint(m.LParam))) CloseMenu();
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        TPoint p = LParamToPoint(m.LParam);
        // ItemAt gives -1 on a separator or the frame, which Choose ignores. A release outside
        // does nothing, so the menu stays open.
        if (ClientRect().Contains(p)) Choose(ItemAt(p));
        return;
    }
    case WM_CANCELMODE: CloseMenu(); return;
    default: break;
    }
    TPopupWindow::Dispatch(m);
}

void TCommandPopup::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->FillSolidRect(r, clMenu);
    DrawEdge(*c, r, EDGE_RAISED, BF_RECT);
    c->Font()->Assign(Font());
    for (int i = 0; i < static_cast<int>(FItems.size()); ++i) {
        const TItem& item = FItems[static_cast<size_t>(i)];
        TRect ir = ItemRect(i);
        if (item.Caption.empty()) {
            // Two one-pixel rows, dark above light, make a groove: for a separator 8 high at top
            // 3, they are at 6 and 7.
            Integer y = ir.Top + ir.Height() / 2 - 1;
            c->FillSolidRect({ir.Left + 1, y, ir.Right - 1, y + 1}, clBtnShadow);
            c->FillSolidRect({ir.Left + 1, y + 1, ir.Right - 1, y + 2}, clBtnHighlight);
            continue;
        }
        bool hot = i == FHot;
        // The 20 pixels on the left are the check mark column that Popup allowed for. If the
        // widest caption is 80, the window is 130 wide and the text runs from 23 to 123.
        TRect text{ir.Left + 20, ir.Top, ir.Right - 4, ir.Bottom};
        Cardinal flags = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
        if (hot) c->FillSolidRect(ir, clHighlight);
        c->Brush()->SetStyle(bsClear);
        if (!item.Enabled) {
            if (hot) {
                c->Font()->SetColor(clGrayText);
                DrawText(*c, item.Caption, text, flags);
            } else {
                theme::DrawDisabledText(*c, item.Caption, text, flags);
            }
        } else {
            // Set again for each enabled item, since the one before may have left another colour
            // in the canvas font.
            c->Font()->SetColor(hot ? clHighlightText : clMenuText);
            DrawText(*c, item.Caption, text, flags);
        }
        c->Brush()->SetStyle(bsSolid);
    }
}

} // namespace vcl
