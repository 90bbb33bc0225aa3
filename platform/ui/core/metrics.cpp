/*
 * Answers questions about the desktop's measures and works out a window's frame from its style
 * bits. BorderWidth and CaptionHeight are the building blocks: FrameInsets adds edges and scroll
 * bars to them to get the client area, and GetCaptionLayout places the caption parts with them, so
 * a change in either moves both. The pointer, cursor and beep functions work on the shared session
 * or its backend, and SetCursorPos also queues a move event beside the real input.
 */
#include "ui/core/metrics.h"

#include "rtl/clock.h"
#include "ui/core/detail/session.h"
#include "ui/core/windows.h"

namespace vcl {

namespace {
// The classic desktop at small fonts.
constexpr Integer kCaption = 19;       // caption bar with the line beneath it
constexpr Integer kSmallCaption = 15;
constexpr Integer kButtonWidth = 16;   // caption button, within a cell of SM_CXSIZE
constexpr Integer kButtonHeight = 14;
constexpr Integer kSmallButton = 12;
} // namespace

Integer GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED: return ActiveBackend().ScreenSize().cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED: return ActiveBackend().ScreenSize().cy;
    // The client height of a maximized window with a caption: 768 - 19 = 749 on a screen 768
    // pixels high.
    case SM_CYFULLSCREEN: return ActiveBackend().ScreenSize().cy - kCaption;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return kSmallCaption;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 14;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    default: return 0;
    }
}

// The tests run from the widest border to the narrowest, because the bits overlap: WS_CAPTION
// contains both WS_BORDER and WS_DLGFRAME. A plain captioned window must give 3 here, not 1, and
// WS_THICKFRAME on top of that gives 4.
Integer BorderWidth(DWORD style, DWORD exStyle) {
    if (style & WS_THICKFRAME) return 4;
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) return 3;
    if (style & WS_BORDER) return 1;
    return 0;
}

Integer CaptionHeight(DWORD style, DWORD exStyle) {
    // The mask is two bits, so it is compared whole; a window with WS_BORDER alone has no caption.
    if ((style & WS_CAPTION) != WS_CAPTION) return 0;
    return (exStyle & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
}

TRect FrameInsets(DWORD style, DWORD exStyle) {
    Integer b = BorderWidth(style, exStyle);
    if (exStyle & WS_EX_CLIENTEDGE) b += 2;
    else if (exStyle & WS_EX_STATICEDGE) b += 1;
    // For a sizable captioned window with WS_EX_CLIENTEDGE, b is 4 + 2 = 6, so the top inset is 6
    // + 19 = 25 and the others are 6. WS_VSCROLL then makes the right one 22.
    TRect r{b, b + CaptionHeight(style, exStyle), b, b};
    if (style & WS_VSCROLL) r.Right += 16;
    if (style & WS_HSCROLL) r.Bottom += 16;
    return r;
}

TCaptionLayout GetCaptionLayout(DWORD style, DWORD exStyle, TSize size) {
    TCaptionLayout l;
    Integer caption = CaptionHeight(style, exStyle);
    if (caption == 0) return l;
    Integer b = BorderWidth(style, exStyle);
    // The bar stops one pixel short of the caption height: the line below it is frame.
    l.Caption = {b, b, size.cx - b, b + caption - 1};
    bool tool = (exStyle & WS_EX_TOOLWINDOW) != 0;
    Integer bw = tool ? kSmallButton : kButtonWidth;
    Integer bh = tool ? kSmallButton - 2 : kButtonHeight;
    // With a border of 4 and the 19 pixel caption, the bar runs from 4 to 22. A 14 pixel button is
    // centred at 4 + (18 - 14) / 2 = 6.
    Integer top = l.Caption.Top + (l.Caption.Height() - bh) / 2;
    Integer right = l.Caption.Right - 2;
    if (style & WS_SYSMENU) {
        l.Close = {right - bw, top, right, top + bh};
        right = l.Close.Left - 2;
        // Either box style reserves room for both buttons. The help button gets a place only when
        // neither is set, or in a tool window, which shows no boxes.
        bool boxes = !tool && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
        if (boxes) {
            l.Maximize = {right - bw, top, right, top + bh};
            l.Minimize = {l.Maximize.Left - bw, top, l.Maximize.Left, top + bh};
            right = l.Minimize.Left - 2;
        } else if (exStyle & WS_EX_CONTEXTHELP) {
            l.Help = {right - bw, top, right, top + bh};
            right = l.Help.Left - 2;
        }
        if (!tool && !(exStyle & WS_EX_DLGMODALFRAME)) {
            Integer icon = 16;
            Integer iconTop = l.Caption.Top + (l.Caption.Height() - icon) / 2;
            l.Icon = {l.Caption.Left + 2, iconTop, l.Caption.Left + 2 + icon, iconTop + icon};
        }
    }
    Integer textLeft = l.Icon.IsEmpty() ? l.Caption.Left + 2 : l.Icon.Right + 2;
    l.Text = {textLeft, l.Caption.Top, right, l.Caption.Bottom};
    // In a window too narrow for its buttons the title gets zero width, not a negative one.
    if (l.Text.Right < l.Text.Left) l.Text.Right = l.Text.Left;
    return l;
}

UINT GetDoubleClickTime() { return ActiveBackend().DoubleClickTime(); }

UINT GetCaretBlinkTime() { return detail::Session().CaretBlinkTime; }

bool MessageBeep(UINT type) {
    ActiveBackend().Beep(type);
    return true;
}

bool GetCursorPos(TPoint& point) {
    point = detail::Session().CursorPos;
    return true;
}

bool SetCursorPos(Integer x, Integer y) {
    detail::TSession& s = detail::Session();
    s.Backend().SetCursorPos({x, y});
    TBackendEvent e;
    e.Kind = TBackendEventKind::MouseMove;
    e.ScreenPos = {x, y};
    // The program sees the move as input, as it would see a move of the real pointer.
    s.Input.push_back({e, GetTickCount()});
    return true;
}

TCursor SetCursor(TCursor cursor) {
    detail::TSession& s = detail::Session();
    TCursor old = s.CurrentCursor;
    s.CurrentCursor = cursor;
    // The shape shows where the pointer is, and over the window that holds the mouse.
    auto apply = [&](HWND h) {
        if (detail::TWindow* top = s.Find(GetAncestorTopLevel(h))) {
            top->Cursor = cursor;
            if (top->Backend) top->Backend->SetCursor(cursor);
        }
    };
    apply(WindowFromPoint(s.CursorPos));
    // During a capture the pointer may be over a different top-level window from the one that
    // holds the mouse, so both get the shape.
    if (s.Capture) apply(s.Capture);
    return old;
}

TCursor GetCursor() { return detail::Session().CurrentCursor; }

} // namespace vcl
