#pragma once
// Painting: invalidation, WM_PAINT, device contexts on a window's pixels.
//
// A top-level window keeps the pixels of its whole tree in one surface. Invalidating part
// of any window marks that part of its top-level window; WM_PAINT then paints the
// top-level window and, over it, every child window that meets the damaged area, each
// through BeginPaint with its own origin and clip, and presents the result.

#include "ui/core/messages.h"

namespace vcl {

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    bool fErase = false;
    TRect rcPaint;      // client coordinates
};
using TPaintStruct = PAINTSTRUCT;

// Inside a WM_PAINT: a context clipped to the damaged part of the window's client area;
// sends WM_ERASEBKGND first. Outside one: the whole visible client area.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT& ps);
bool EndPaint(HWND hwnd, const PAINTSTRUCT& ps);
// A context on the client area (GetDC) or the whole window, frame included (GetWindowDC).
// What is drawn through it shows when it is released.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// Save and restore the origin and the clip of a context (cairo_save / cairo_restore).
int SaveDC(HDC dc);
bool RestoreDC(HDC dc, int savedDC);
// Moves the origin of the context by (dx, dy).
void MoveWindowOrg(HDC dc, Integer dx, Integer dy);
// Limits the context's clip to the rectangle (context coordinates).
int IntersectClipRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom);

// Marks a part of the client area (null: all of it) for painting.
bool InvalidateRect(HWND hwnd, const TRect* rect, bool erase);
bool ValidateRect(HWND hwnd, const TRect* rect);
// Paints the window's top-level window now when it has damage.
bool UpdateWindow(HWND hwnd);
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_FRAME = 0x0400;
bool RedrawWindow(HWND hwnd, const TRect* rect, UINT flags);
// The bounding box of the damage within the client area; false when there is none.
bool GetUpdateRect(HWND hwnd, TRect& rect, bool erase);
// Scrolls the client area: here the moved part is simply painted again.
bool ScrollWindow(HWND hwnd, Integer dx, Integer dy, const TRect* scrollRect, const TRect* clipRect);
// While a window is locked, nothing of its top-level window is painted; only one window
// can be locked at a time. LockWindowUpdate(nullptr) unlocks and paints what was held back.
bool LockWindowUpdate(HWND hwnd);

namespace detail {
// The default WM_NCPAINT: the frame, caption and borders in the classic look.
void PaintNonClient(HWND hwnd);
}

} // namespace vcl
