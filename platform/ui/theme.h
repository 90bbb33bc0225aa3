#pragma once
// The classic look, drawn in one place: window frames and title bars, bevels, button
// faces, sunken edges, focus rectangles. Controls ask the theme for their look instead of
// drawing bevels themselves, so the look can change here alone.

#include <string>

#include "graphics/canvas.h"
#include "graphics/edges.h"
#include "graphics/icon.h"
#include "ui/core/wintypes.h"

namespace vcl {

// What the frame of a window looks like at the moment it is painted.
struct TFramePaintInfo {
    DWORD Style = 0;
    DWORD ExStyle = 0;
    TSize Size;                     // the window's outer size
    TRect Client;                   // the client area within it
    bool Active = false;            // the caption shows the active colours
    std::string Caption;
    HICON Icon = nullptr;           // the small icon at the left of the caption, or none
    LRESULT PressedButton = 0;      // HTCLOSE, HTMINBUTTON, HTMAXBUTTON or HTHELP held down
};

VCL_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)

struct TButtonFaceState {
    bool Pressed = false;
    bool Default = false;           // the dialog's default button: an extra black frame
    bool Focused = false;
    bool Enabled = true;
};

namespace theme {

// The non-client area of a window with these styles: borders, caption bar with text and
// buttons, edges of child windows, scroll bar areas.
void DrawWindowFrame(TCanvas& canvas, const TFramePaintInfo& info);

// The caption bar alone, in `bar` (canvas coordinates): the caption colour, the small
// icon at the left (when given; never on the small bar of a tool window), the title.
void DrawCaptionBar(TCanvas& canvas, const TRect& bar, const std::string& text, bool active, bool small, HICON icon);

// A caption button (HTCLOSE, HTMINBUTTON, HTMAXBUTTON, HTHELP; `restore` shows the restore
// glyph on the maximize button).
void DrawCaptionButton(TCanvas& canvas, const TRect& rect, LRESULT kind, bool pressed, bool enabled, bool restore);

// A panel bevel of `width` pixels: bvRaised light top-left, bvLowered dark top-left,
// bvSpace the face colour. `rect` shrinks by `width`.
void DrawBevel(TCanvas& canvas, TRect& rect, TBevelCut cut, Integer width);

// The sunken two-pixel edge of edit boxes and lists; `rect` shrinks to the inside.
void DrawClientEdge(TCanvas& canvas, TRect& rect);

// A push button's face with its bevel, filled with clBtnFace; `rect` shrinks to where the
// caption goes (moved by one pixel while pressed).
void DrawButtonFace(TCanvas& canvas, TRect& rect, const TButtonFaceState& state);

// The dotted focus rectangle (drawing it twice removes it).
void DrawFocusRect(TCanvas& canvas, const TRect& rect);

// The one-pixel frame of a tooltip window.
void DrawHintFrame(TCanvas& canvas, const TRect& rect);

// A scroll bar's track with its two arrow buttons, vertical or horizontal.
void DrawScrollBar(TCanvas& canvas, const TRect& rect, bool vertical);

// Colours of the look.
TColor FaceColor();
TColor CaptionColor(bool active);
TColor CaptionTextColor(bool active);

} // namespace theme

} // namespace vcl
