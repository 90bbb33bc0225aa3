/*
 * Measures, places and draws a tooltip. CalcHintRect gives the size, ActivateHint sets the
 * caption, keeps the window on the desktop and shows it without activating it, and Paint and
 * NCPaint draw the text and the frame. FActivating ties ActivateHint to Dispatch: while it is set,
 * a caption change does not resize the window.
 */
#include "ui/core/hintwindow.h"

#include <cairo.h>

#include "graphics/drawtext.h"
#include "ui/core/paint.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"
#include "ui/theme.h"

namespace vcl {

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    SetColor(clInfoBk);
    Font()->Assign(Screen().HintFont());
    TControl::SetVisible(false);
}

void THintWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // Style and ExStyle are replaced, so nothing the base class put there remains; the class style
    // only gains a bit.
    params.Style = WS_POPUP | WS_BORDER;
    // A tooltip never takes the focus and lets the mouse through to what lies below.
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT;
    params.WndParent = nullptr;
    params.WindowClassStyle |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(Integer maxWidth, const std::string& hint, void*) {
    // Measured on a scratch surface: the window may have no pixels yet.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    TRect r{0, 0, maxWidth, 0};
    {
        TCanvas canvas(scratch);
        canvas.Font()->Assign(Font());
        DrawText(canvas, hint, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    }
    cairo_surface_destroy(scratch);
    // Room around the text, which Paint starts 2 pixels in. A text of 100 x 15 gives 106 x 17, and
    // ActivateHint makes that 21 high.
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void THintWindow::ActivateHint(const TRect& rect, const std::string& hint) {
    FActivating = true;
    struct TDone {
        bool& Flag;
        // Clears the flag on exceptions too; left set, it would stop later caption changes from
        // fitting the window.
        ~TDone() { Flag = false; }
    } done{FActivating};
    SetCaption(hint);
    TRect r = rect;
    r.Bottom += 4;
    UpdateBoundsRect(r);
    Integer width = r.Width(), height = r.Height();
    TScreen& screen = Screen();
    // The right and bottom limits come first, the left and top last, so a hint larger than the
    // desktop still shows its beginning. On a desktop 1000 wide, a hint 200 wide at 900 moves to
    // 800.
    if (r.Top + height > screen.DesktopHeight()) r.Top = screen.DesktopHeight() - height;
    if (r.Left + width > screen.DesktopWidth()) r.Left = screen.DesktopWidth() - width;
    if (r.Left < 0) r.Left = 0;
    if (r.Top < 0) r.Top = 0;
    SetWindowPos(Handle(), HWND_TOPMOST, r.Left, r.Top, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
}

void THintWindow::ActivateHintData(const TRect& rect, const std::string& hint, void*) { ActivateHint(rect, hint); }

bool THintWindow::IsHintMsg(const TMsg& msg) {
    UINT m = msg.message;
    // WM_MOUSEMOVE itself is left out, so moving within a client area does not end the hint, while
    // buttons and the wheel do.
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || m == CM_ACTIVATE || m == CM_DEACTIVATE || m == CM_APPKEYDOWN ||
           m == CM_APPSYSCOMMAND || m == WM_COMMAND || (m > WM_MOUSEMOVE && m <= WM_MOUSELAST) || m == WM_NCMOUSEMOVE;
}

void THintWindow::Paint() {
    TRect r = ClientRect();
    r.Left += 2;
    r.Top += 2;
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    DrawText(*c, Caption(), r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK | DrawTextBiDiModeFlagsReadingOnly());
}

void THintWindow::NCPaint(HDC dc) {
    TCanvas canvas(dc);
    DrawEdge(canvas, TRect{0, 0, Width(), Height()}, BDR_RAISEDOUTER, BF_RECT);
}

void THintWindow::Dispatch(TMessage& m) {
    switch (m.Msg) {
    // Passes the mouse on to the window below.
    case WM_NCHITTEST: m.Result = HTTRANSPARENT; return;
    case WM_NCPAINT: {
        HDC dc = GetWindowDC(Handle());
        if (dc) {
            // The device context has to be released even when an overridden NCPaint throws.
            try {
                NCPaint(dc);
            } catch (...) {
                ReleaseDC(Handle(), dc);
                throw;
            }
            ReleaseDC(Handle(), dc);
        }
        return;
    }
    case CM_TEXTCHANGED:
        TCustomControl::Dispatch(m);
        if (!FActivating) {
            // The window fits a caption set outside ActivateHint.
            TRect r = CalcHintRect(Screen().Width(), Caption(), nullptr);
            // The extra 4 matches what ActivateHint adds, so both ways give the same height.
            SetBounds(Left(), Top(), r.Width(), r.Height() + 4);
        }
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

} // namespace vcl
