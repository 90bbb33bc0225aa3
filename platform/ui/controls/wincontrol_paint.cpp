// TWinControl: painting the window and its graphic children.

#include <cairo.h>

#include "ui/controls/graphiccontrol.h"
#include "ui/controls/wincontrol.h"
#include "ui/core/paint.h"

namespace vcl {

// Paints a window in two layers: its own content through the default handler, then the controls in
// FControls, later ones over earlier ones. A WM_PAINT that brings a device context in WParam is
// drawn there; otherwise the handler opens one with BeginPaint, and the local guard closes it even
// when painting throws.
void TWinControl::PaintHandler(TMessage& m) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    PAINTSTRUCT ps;
    if (!dc) dc = BeginPaint(FHandle, ps);
    if (!dc) return;
    struct TEnd {
        TWinControl* Self;
        PAINTSTRUCT* Ps;
        bool Own;
        ~TEnd() {
            if (Own) EndPaint(Self->FHandle, *Ps);
        }
    } end{this, &ps, m.WParam == 0};
    SaveDC(dc);
    PaintWindow(dc);
    RestoreDC(dc, -1);
    PaintControls(dc, nullptr);
}

void TWinControl::PaintWindow(HDC dc) {
    TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
    DefaultHandler(m);
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
    auto start = FControls.begin();
    if (first) {
        auto it = std::find(FControls.begin(), FControls.end(), first);
        if (it != FControls.end()) start = it;
    }
    double x1, y1, x2, y2;
    cairo_clip_extents(dc, &x1, &y1, &x2, &y2);
    // Adding 0.999 before the cast rounds the right and bottom edges up: 10.2 becomes 11, so a
    // partly covered pixel still counts.
    TRect clip{static_cast<Integer>(x1), static_cast<Integer>(y1), static_cast<Integer>(x2 + 0.999),
               static_cast<Integer>(y2 + 0.999)};
    // Loops over a copy because a WM_PAINT handler may change FControls; ContainsControl then
    // skips a control removed meanwhile.
    std::vector<TControl*> controls(start, FControls.end());
    for (TControl* c : controls) {
        if (!ContainsControl(c) || !c->Visible()) continue;
        TRect r = c->BoundsRect();
        TRect meet;
        if (!IntersectRect(meet, r, clip)) continue;
        SaveDC(dc);
        MoveWindowOrg(dc, r.Left, r.Top);
        IntersectClipRect(dc, 0, 0, r.Width(), r.Height());
        try {
            c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        } catch (...) {
            RestoreDC(dc, -1);
            throw;
        }
        RestoreDC(dc, -1);
    }
}

void TWinControl::FreeDeviceContexts() { detail::FreeControlCanvases(); }

} // namespace vcl
