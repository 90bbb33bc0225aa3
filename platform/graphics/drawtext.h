#pragma once
// DrawText: formatted text in a rectangle, with the classic flags.

#include <string_view>

#include "graphics/canvas.h"

namespace vcl {

constexpr Cardinal DT_TOP = 0x00000000;
constexpr Cardinal DT_LEFT = 0x00000000;
constexpr Cardinal DT_CENTER = 0x00000001;
constexpr Cardinal DT_RIGHT = 0x00000002;
constexpr Cardinal DT_VCENTER = 0x00000004;      // with DT_SINGLELINE only
constexpr Cardinal DT_BOTTOM = 0x00000008;       // with DT_SINGLELINE only
constexpr Cardinal DT_WORDBREAK = 0x00000010;
constexpr Cardinal DT_SINGLELINE = 0x00000020;
constexpr Cardinal DT_EXPANDTABS = 0x00000040;
constexpr Cardinal DT_NOCLIP = 0x00000100;
constexpr Cardinal DT_CALCRECT = 0x00000400;
constexpr Cardinal DT_NOPREFIX = 0x00000800;
constexpr Cardinal DT_END_ELLIPSIS = 0x00008000;
constexpr Cardinal DT_HIDEPREFIX = 0x00100000;

// Draws `text` (UTF-8) in `rect` with the canvas's font, and returns the height of the text.
// Lines break at CR, LF and CR LF (DT_SINGLELINE: never; line breaks show as spaces) and,
// with DT_WORDBREAK, between words where a line would pass the right edge (a word wider
// than the rectangle keeps a line of its own). "&x" underlines x (the first such character
// of the text) and "&&" shows "&", unless DT_NOPREFIX; DT_HIDEPREFIX removes the "&"s
// without underlining. DT_EXPANDTABS puts tab stops every 8 average character widths.
// DT_END_ELLIPSIS ends a line that does not fit with "...". Drawing is clipped to `rect`
// unless DT_NOCLIP; a solid brush fills behind each line's text. DT_CALCRECT draws nothing
// and sets rect.Right and rect.Bottom to the text's extent from rect.Left and rect.Top.
Integer DrawText(TCanvas& canvas, std::string_view text, TRect& rect, Cardinal flags);
inline Integer DrawText(TCanvas& canvas, std::string_view text, TRect&& rect, Cardinal flags) {
    return DrawText(canvas, text, rect, flags);
}

} // namespace vcl
