/*
 * Lays out, paints and hit-tests one level of an open menu in a pop-up window of its own. Rebuild
 * lists the parent item's visible children, and Measure derives from that list the text columns
 * and row tops which painting and hit testing share, so a change in the items needs a Rebuild
 * first. ShowAt measures again, fits the window to the screen and shows it without activation.
 * Mouse input is not acted on here: it goes in screen coordinates to MenuWindowMouse, which sets
 * the selection and opens or closes levels.
 */
#include "ui/menus/detail/menuwindow.h"

#include <algorithm>

#include <cairo.h>

#include "graphics/drawtext.h"
#include "graphics/edges.h"
#include "ui/core/paint.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"

namespace vcl::detail {

namespace {
constexpr Integer cBorder = 3;          // the raised edge and one pixel of menu colour
constexpr Integer cEntryHeight = 19;
constexpr Integer cLineHeight = 9;
constexpr Integer cCheckWidth = 18;     // the check mark column at the left
constexpr Integer cArrowWidth = 16;     // the submenu arrow column at the right
// Space between captions and shortcuts, added when at least one entry has a shortcut.
constexpr Integer cShortCutGap = 16;

// Draws a dot for a radio item or a tick otherwise, centred in the check column.
void DrawCheck(TCanvas& c, const TRect& r, bool radio, TColor color) {
    Integer cx = r.Left + r.Width() / 2, cy = r.Top + r.Height() / 2;
    c.Pen()->SetColor(color);
    c.Brush()->SetColor(color);
    c.Brush()->SetStyle(bsSolid);
    if (radio) {
        c.Ellipse(cx - 3, cy - 3, cx + 3, cy + 3);
        return;
    }
    // A seven pixel tick, three pixels thick.
    for (Integer dy = 0; dy < 3; ++dy) {
        c.MoveTo(cx - 3, cy - 1 + dy);
        c.LineTo(cx - 1, cy + 1 + dy);
        // LineTo leaves out its end pixel, so the tick runs from cx - 3 to cx + 3, seven pixels.
        c.LineTo(cx + 4, cy - 4 + dy);
    }
}

// Draws a triangle pointing right, 4 pixels wide. Taking 2 off the middle centres it: in a 16
// pixel column it runs from 6 to 10.
void DrawArrow(TCanvas& c, const TRect& r, TColor color) {
    Integer cx = r.Left + r.Width() / 2 - 2, cy = r.Top + r.Height() / 2;
    c.Pen()->SetColor(color);
    c.Brush()->SetColor(color);
    c.Brush()->SetStyle(bsSolid);
    c.Polygon({{cx, cy - 4}, {cx + 4, cy}, {cx, cy + 4}});
}
} // namespace

TMenuWindow::TMenuWindow(TMenuItem* parentItem, HWND owner) : TCustomControl(nullptr), FParentItem(parentItem) {
    // The menu holds the mouse itself: no capture by the control layer on a press.
    FControlStyle.Exclude(csCaptureMouse);
    SetParentWindow(owner);
    SetColor(clMenu);
    Font()->Assign(Screen().MenuFont());
    // Stays hidden until ShowAt has found a place for it.
    TControl::SetVisible(false);
    Rebuild();
}

// WS_EX_NOACTIVATE keeps the focus where it was while the menu is up. For a WS_POPUP window
// WndParent names the owner, so the menu is not clipped to it.
void TMenuWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    params.WndParent = ParentWindow();
    params.WindowClassStyle |= CS_SAVEBITS;
}

void TMenuWindow::Rebuild() {
    FEntries.clear();
    for (int i = 0; i < FParentItem->Count(); ++i)
        if (FParentItem->Items(i)->Visible()) FEntries.push_back(FParentItem->Items(i));
    // The selection is kept by position. With entry 4 of 5 selected and one entry now hidden, 4 is
    // past the end and the selection is dropped.
    if (FSelected >= static_cast<int>(FEntries.size())) FSelected = -1;
    Measure();
    // A window that already exists keeps its top left corner and takes the new size.
    if (HandleAllocated()) {
        TSize size = Measure();
        SetBounds(Left(), Top(), size.cx, size.cy);
        Invalidate();
    }
}

// Computes column widths, row tops and the window size. A command, a separator and a command give
// tops 3, 22, 31 and 50 and a height of 53; captions 80 wide with shortcuts 40 wide give 6 + 18 +
// 80 + 16 + 40 + 16 = 176.
TSize TMenuWindow::Measure() {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    FTextWidth = 0;
    FShortCutWidth = 0;
    {
        TCanvas canvas(scratch);
        canvas.Font()->Assign(Font());
        for (TMenuItem* item : FEntries) {
            if (item->IsLine()) continue;
            // Measured in the style Paint uses, as bold text is wider.
            canvas.Font()->SetStyle(item->Default() ? TFontStyles{fsBold} : TFontStyles{});
            FTextWidth = std::max(FTextWidth, canvas.TextWidth(StripHotkey(item->Caption())));
            if (item->ShortCut() != scNone)
                FShortCutWidth = std::max(FShortCutWidth, canvas.TextWidth(ShortCutToText(item->ShortCut())));
        }
    }
    cairo_surface_destroy(scratch);
    FTops.clear();
    Integer y = cBorder;
    for (TMenuItem* item : FEntries) {
        FTops.push_back(y);
        y += item->IsLine() ? cLineHeight : cEntryHeight;
    }
    // One top more than there are entries, so that EntryRect can read the bottom of the last one
    // as FTops[i + 1].
    FTops.push_back(y);
    Integer width = cBorder * 2 + cCheckWidth + FTextWidth + (FShortCutWidth ? cShortCutGap + FShortCutWidth : 0) +
                    cArrowWidth;
    return {std::max<Integer>(width, 60), y + cBorder};
}

TRect TMenuWindow::EntryRect(int index) const {
    if (index < 0 || index >= static_cast<int>(FEntries.size())) return {};
    auto i = static_cast<std::size_t>(index);
    return {cBorder, FTops[i], Width() - cBorder, FTops[i + 1]};
}

// A separator counts as no entry, so it can be neither selected nor chosen with the mouse.
int TMenuWindow::EntryAt(TPoint p) const {
    for (int i = 0; i < static_cast<int>(FEntries.size()); ++i)
        if (EntryRect(i).Contains(p)) return FEntries[static_cast<std::size_t>(i)]->IsLine() ? -1 : i;
    return -1;
}

// Steps to the next entry that is not a separator, wrapping at both ends; disabled entries do
// count. From -1 with step 1 it starts at entry 0, from 0 with step -1 at the last one.
int TMenuWindow::NextSelectable(int from, int step) const {
    int n = static_cast<int>(FEntries.size());
    if (n == 0) return -1;
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        i = ((i + step) % n + n) % n;
        if (!FEntries[static_cast<std::size_t>(i)]->IsLine()) return i;
    }
    return -1;
}

void TMenuWindow::SetSelected(int index) {
    // Mouse moves within one entry end here and cause no repaint.
    if (FSelected == index) return;
    FSelected = index;
    Invalidate();
}

void TMenuWindow::ShowAt(TPoint pos, TPopupAlignment alignment, Integer flipX) {
    TSize size = Measure();
    Integer x = pos.X, y = pos.Y;
    if (alignment == paRight) x -= size.cx;
    else if (alignment == paCenter) x -= size.cx / 2;
    TScreen& screen = Screen();
    // On a screen 1024 wide, a 176 wide menu at x 900 would end at 1076. With flipX 703 it moves
    // to 527, without one to 848.
    if (x + size.cx > screen.Width()) x = flipX >= 0 ? flipX - size.cx : screen.Width() - size.cx;
    if (y + size.cy > screen.Height()) y = std::max<Integer>(0, screen.Height() - size.cy);
    // Comes last, as flipping can push x below 0. A menu wider than the screen shows its left
    // part.
    x = std::max<Integer>(0, x);
    UpdateBoundsRect(Bounds(x, y, size.cx, size.cy));
    SetWindowPos(Handle(), HWND_TOPMOST, x, y, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
}

void TMenuWindow::Paint() {
    TCanvas& c = *Canvas();
    TRect r = ClientRect();
    c.FillSolidRect(r, clMenu);
    DrawEdge(c, TRect(r), EDGE_RAISED, BF_RECT);
    c.Font()->Assign(Font());
    for (int i = 0; i < static_cast<int>(FEntries.size()); ++i) {
        TMenuItem* item = FEntries[static_cast<std::size_t>(i)];
        TRect e = EntryRect(i);
        if (item->IsLine()) {
            // In a row 9 high the two pixel groove starts at 9 / 2 - 1 = 3 below the top.
            Integer mid = e.Top + e.Height() / 2 - 1;
            DrawEdge(c, TRect{e.Left + 1, mid, e.Right - 1, mid + 2}, EDGE_ETCHED, BF_TOP);
            continue;
        }
        bool selected = i == FSelected;
        bool enabled = item->Enabled();
        TColor back = selected ? clHighlight : clMenu;
        TColor text = selected ? clHighlightText : clMenuText;
        c.FillSolidRect(e, back);
        c.Font()->SetStyle(item->Default() ? TFontStyles{fsBold} : TFontStyles{});
        c.Brush()->SetStyle(bsClear);
        TRect textRect{e.Left + cCheckWidth, e.Top, e.Right - cArrowWidth, e.Bottom};
        // Shortcuts share one left edge, set by the widest of them, just before the arrow column.
        TRect scRect{e.Right - cArrowWidth - FShortCutWidth, e.Top, e.Right - cArrowWidth, e.Bottom};
        std::string sc = ShortCutToText(item->ShortCut());
        auto drawTexts = [&](TColor color, Integer offset) {
            c.Font()->SetColor(color);
            TRect t = textRect, s = scRect;
            OffsetRect(t, offset, offset);
            OffsetRect(s, offset, offset);
            DrawText(c, item->Caption(), t, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
            // DT_NOPREFIX keeps an ampersand in a shortcut from being read as a mnemonic mark.
            if (!sc.empty()) DrawText(c, sc, s, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        };
        if (enabled) {
            drawTexts(text, 0);
        } else {
            // Greyed: an embossed look on the menu colour, flat grey on the highlight.
            if (!selected) drawTexts(clBtnHighlight, 1);
            drawTexts(clGrayText, 0);
        }
        TColor mark = enabled ? text : clGrayText;
        // A check mark takes precedence over the item's bitmap, since both use the same column.
        if (item->Checked()) DrawCheck(c, {e.Left, e.Top, e.Left + cCheckWidth, e.Bottom}, item->RadioItem(), mark);
        else if (item->HasBitmap()) {
            TBitmap* b = item->Bitmap();
            c.Draw(e.Left + (cCheckWidth - b->Width()) / 2, e.Top + (e.Height() - b->Height()) / 2, b);
        }
        if (item->Count() > 0) DrawArrow(c, {e.Right - cArrowWidth, e.Top, e.Right, e.Bottom}, mark);
    }
}

// The button is not passed on, so each button that arrives here counts as a left press.
void TMenuWindow::MouseDown(TMouseButton, TShiftState, Integer x, Integer y) {
    MenuWindowMouse(this, WM_LBUTTONDOWN, ClientToScreen({x, y}));
}

void TMenuWindow::MouseMove(TShiftState, Integer x, Integer y) {
    MenuWindowMouse(this, WM_MOUSEMOVE, ClientToScreen({x, y}));
}

void TMenuWindow::MouseUp(TMouseButton, TShiftState, Integer x, Integer y) {
    MenuWindowMouse(this, WM_LBUTTONUP, ClientToScreen({x, y}));
}

void TMenuWindow::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // The message carries client coordinates, while MenuWindowMouse compares levels in screen
        // coordinates.
        TPoint p = LParamToPoint(m.LParam);
        MenuWindowMouse(this, WM_LBUTTONDOWN, ClientToScreen(p));
        return;
    }
    case WM_RBUTTONUP: {
        // A right button chooses too, and asks for no context menu of its own.
        TPoint p = LParamToPoint(m.LParam);
        MenuWindowMouse(this, WM_LBUTTONUP, ClientToScreen(p));
        return;
    }
    // A click must not activate the menu window, or the focus would leave the window the menu
    // belongs to.
    case WM_MOUSEACTIVATE: m.Result = MA_NOACTIVATE; return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

} // namespace vcl::detail
