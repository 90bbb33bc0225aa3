#pragma once
// The parts of the classic look the standard controls need beyond ui/theme.h: check boxes,
// radio dots, arrows, scroll bar parts, combo and spin buttons, tabs, group frames, tool
// buttons, status panels, progress blocks, the size grip and embossed (disabled) text and
// pictures. Like the theme, every control asks here instead of drawing bevels itself.

#include <string_view>

#include "graphics/bitmap.h"
#include "graphics/canvas.h"
#include "ui/theme.h"

namespace vcl::theme {

enum class TArrowDirection { Up, Down, Left, Right };

// The size of a check box square and of a radio circle.
constexpr Integer CheckBoxSize = 13;
constexpr Integer RadioButtonSize = 12;
// The width of a vertical scroll bar (and the height of a horizontal one), and of the
// drop-down button of a combo box.
constexpr Integer ScrollBarSize = 16;

// A check box square at `box`'s top-left corner: a sunken edge around a window-coloured
// square (face-coloured while pressed or disabled) with the check mark; `state` 0 is
// unchecked, 1 checked, 2 grayed (a grey mark on the face colour).
void DrawCheckBox(TCanvas& canvas, const TRect& box, int state, bool enabled, bool pressed);
// A radio circle at `box`'s top-left corner, with its dot when checked.
void DrawRadioButton(TCanvas& canvas, const TRect& box, bool checked, bool enabled, bool pressed);

// A solid triangle `size` pixels high centred in `rect`, pointing `direction`.
void DrawArrow(TCanvas& canvas, const TRect& rect, TArrowDirection direction, TColor color, Integer size = 4);
// A raised button (sunken and shifted while pressed) with an arrow: the parts of scroll
// bars, combo boxes and spin buttons. A disabled arrow is embossed.
void DrawArrowButton(TCanvas& canvas, const TRect& rect, TArrowDirection direction, bool pressed, bool enabled,
                     Integer arrowSize = 4);

// The track of a scroll bar (darker where the mouse holds it down) and its thumb.
void DrawScrollTrack(TCanvas& canvas, const TRect& rect, bool pressed);
void DrawScrollThumb(TCanvas& canvas, const TRect& rect);

// The etched frame of a group box, with a gap of the background colour for its caption.
void DrawGroupFrame(TCanvas& canvas, const TRect& rect, TColor background, const TRect& captionGap);

// A tab of a page control at the top of its pages in `rect`: raised on the left, top and
// right with cut corners, open at the bottom. The page control makes the selected tab 2
// pixels larger on each side but the bottom.
void DrawTab(TCanvas& canvas, const TRect& rect);
// The raised frame of the pages below the tabs; the line under the selected tab stays open.
void DrawPageFrame(TCanvas& canvas, const TRect& rect, const TRect& selectedTab);

// The frame of a tool button: flat buttons show it only when hot or down.
void DrawToolButtonFrame(TCanvas& canvas, const TRect& rect, bool flat, bool hot, bool down, bool checked);

// The bevel of a status bar panel (0 none, 1 lowered, 2 raised).
void DrawStatusPanelFrame(TCanvas& canvas, const TRect& rect, int bevel);
// The diagonal grip at the bottom-right corner of `rect`.
void DrawSizeGrip(TCanvas& canvas, const TRect& rect);

// A progress bar's sunken frame and its blocks (or one smooth bar) covering `fraction`.
void DrawProgressBar(TCanvas& canvas, const TRect& rect, double fraction, bool smooth, bool vertical);

// Text the way disabled controls show it: a highlight copy one pixel down and right, then
// the text in the shadow colour. Takes the DrawText flags.
void DrawDisabledText(TCanvas& canvas, std::string_view text, const TRect& rect, Cardinal flags);

// Draws `picture` at (x, y) the way a disabled control shows it: its dark pixels as an
// embossed shape in the highlight and shadow colours. Pixels of `transparent` (clNone:
// none) and light pixels are left out.
void DrawDisabledBitmap(TCanvas& canvas, Integer x, Integer y, TBitmap& picture, TColor transparent);

// The colour the track of a scroll bar and a checked tool button are filled with.
TColor DitherColor();

} // namespace vcl::theme
