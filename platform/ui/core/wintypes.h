#pragma once
// The handle and word types of the window layer, with the classic packing helpers.

#include <cstdint>

#include "rtl/types.h"

typedef struct _cairo cairo_t;

namespace vcl {

using UINT = Cardinal;
using DWORD = Cardinal;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// A window handle. Handles are numbers, never addresses: a handle of a destroyed window
// is simply unknown to every function that takes one (IsWindow is false), and handles are
// not reused while the process runs.
struct HWND__;
using HWND = HWND__*;

// A device context: a cairo context on a window's pixels, translated to the window's
// origin and clipped to what may be drawn (GetDC, BeginPaint); see ui/core/paint.h.
// TCanvas::SetHandle takes it as it is.
using HDC = cairo_t*;

// Broadcast address of PostMessage and SendMessage: every top-level window.
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(std::uintptr_t{0xFFFF});
// Z-order positions of SetWindowPos.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(std::uintptr_t{1});
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(std::intptr_t{-1});
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(std::intptr_t{-2});

constexpr Word LOWORD(std::uintptr_t v) { return static_cast<Word>(v & 0xFFFF); }
constexpr Word HIWORD(std::uintptr_t v) { return static_cast<Word>((v >> 16) & 0xFFFF); }
constexpr Cardinal MAKELONG(Word lo, Word hi) { return static_cast<Cardinal>(lo) | (static_cast<Cardinal>(hi) << 16); }
constexpr WPARAM MAKEWPARAM(Word lo, Word hi) { return MAKELONG(lo, hi); }
constexpr LPARAM MAKELPARAM(Word lo, Word hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
// The signed coordinates packed in a mouse message's LParam.
constexpr Integer GET_X_LPARAM(LPARAM l) { return static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(l))); }
constexpr Integer GET_Y_LPARAM(LPARAM l) { return static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(l))); }

struct TSmallPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend constexpr bool operator==(TSmallPoint, TSmallPoint) = default;
};

constexpr TSmallPoint PointToSmallPoint(TPoint p) {
    return {static_cast<std::int16_t>(p.X), static_cast<std::int16_t>(p.Y)};
}
constexpr TPoint SmallPointToPoint(TSmallPoint p) { return {p.x, p.y}; }
constexpr LPARAM PointToLParam(TPoint p) {
    return MAKELPARAM(static_cast<Word>(static_cast<std::int16_t>(p.X)), static_cast<Word>(static_cast<std::int16_t>(p.Y)));
}
constexpr TPoint LParamToPoint(LPARAM l) { return {GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

// The handle as a number, for logs and backend window ids.
inline std::uintptr_t HandleValue(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }

} // namespace vcl
