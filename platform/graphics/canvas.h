#pragma once
// TCanvas: the classic drawing surface over a cairo context.
//
// A canvas draws on whatever cairo_t it is given: an image surface (a form's back buffer,
// a bitmap), a PDF page, a part of a form that the caller has translated and clipped to a
// control. It saves the context's state when attached and restores it when detached, so
// the caller's transform and clip stay as they were:
//
//   cairo_save(cr); cairo_translate(cr, left, top); cairo_rectangle(...); cairo_clip(cr);
//   TCanvas canvas(cr);            // or canvas.SetHandle(cr)
//   control->Paint(canvas);
//   canvas.SetHandle(nullptr);     // or destroy the canvas
//   cairo_restore(cr);
//
// Coordinates are whole pixels of the context's user space. Shapes are drawn aliased on
// pixel centres as the classic framework draws them: a 1-pixel line from (x0, y0) to
// (x1, y1) covers the pixels Bresenham visits, without the end pixel; Rectangle,
// Ellipse and RoundRect stay inside [Left, Right) x [Top, Bottom). Text is antialiased.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/graphobjs.h"
#include "graphics/gtypes.h"
#include "graphics/regions.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace vcl {

class TGraphic;

// What FloodFill fills: the area of one colour, or everything up to a border colour.
VCL_ENUM(TFillStyle, fsSurface, fsBorder)

// Raster operations of CopyRect (the classic ternary codes).
using TCopyMode = Integer;
constexpr TCopyMode cmBlackness = 0x00000042;
constexpr TCopyMode cmDstInvert = 0x00550009;
constexpr TCopyMode cmMergeCopy = 0x00C000CA;
constexpr TCopyMode cmMergePaint = 0x00BB0226;
constexpr TCopyMode cmNotSrcCopy = 0x00330008;
constexpr TCopyMode cmNotSrcErase = 0x001100A6;
constexpr TCopyMode cmPatCopy = 0x00F00021;
constexpr TCopyMode cmPatInvert = 0x005A0049;
constexpr TCopyMode cmPatPaint = 0x00FB0A09;
constexpr TCopyMode cmSrcAnd = 0x008800C6;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcErase = 0x00440328;
constexpr TCopyMode cmSrcInvert = 0x00660046;
constexpr TCopyMode cmSrcPaint = 0x00EE0086;
constexpr TCopyMode cmWhiteness = 0x00FF0062;

class TCanvas : public TPersistent {
    VCL_CLASS(TCanvas, TPersistent)
public:
    TCanvas();
    // Attaches `cr` (see SetHandle).
    explicit TCanvas(cairo_t* cr);
    // Draws on `surface` through a context of its own.
    explicit TCanvas(cairo_surface_t* surface);
    ~TCanvas() override;

    // The cairo context; a canvas without one asks CreateHandle, then raises
    // EInvalidOperation "Canvas does not allow drawing".
    cairo_t* Handle();
    // Attaches `cr` (taking a reference and saving its state) after detaching the previous
    // context (restoring its state). Null only detaches.
    void SetHandle(cairo_t* cr);
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* value) { FFont->Assign(value); }
    TPen* Pen() const { return FPen.get(); }
    void SetPen(TPen* value) { FPen->Assign(value); }
    TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(TBrush* value) { FBrush->Assign(value); }
    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode value) { FCopyMode = value; }

    // Lines with Pen; LineTo leaves out the end pixel and moves PenPos there.
    void MoveTo(Integer x, Integer y);
    void LineTo(Integer x, Integer y);
    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(TPoint value) { MoveTo(value.X, value.Y); }
    // Joined lines through the points, the last point left out; PenPos does not move.
    void Polyline(const std::vector<TPoint>& points);

    // Shapes: outlined with Pen and filled with Brush (even-odd for polygons). With a
    // clear pen the filled area is one pixel smaller at the right and bottom.
    void Rectangle(Integer left, Integer top, Integer right, Integer bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    // Corners are quarter ellipses of size x3 x y3.
    void RoundRect(Integer left, Integer top, Integer right, Integer bottom, Integer x3, Integer y3);
    void Ellipse(Integer left, Integer top, Integer right, Integer bottom);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void Polygon(const std::vector<TPoint>& points);

    // Parts of the ellipse inscribed in (x1, y1, x2, y2), running counter-clockwise from
    // where the ray from its centre towards (x3, y3) meets it to where the ray towards
    // (x4, y4) does; two rays in one direction give the whole ellipse. The curve lies on
    // the pixels of Ellipse's outline. Arc draws the curve with Pen only; Pie adds the two
    // radii and Chord the line between the ends, and both fill with Brush.
    void Arc(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4);
    void Pie(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4);
    void Chord(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4);
    // A line from PenPos to the point at `startAngle` degrees on the circle of `radius`
    // around pixel (x, y), then the circle's arc sweeping `sweepAngle` degrees
    // (counter-clockwise when positive, a whole circle from 360 on); PenPos moves to the
    // end of the arc.
    void AngleArc(Integer x, Integer y, Integer radius, double startAngle, double sweepAngle);
    // Fills with Brush the 4-connected pixels around (x, y) that have `color` (fsSurface)
    // or that do not (fsBorder, `color` being the border), within the clip. Nothing when
    // the start pixel does not qualify. Only image surfaces have pixels to look at: on PDF
    // and other vector surfaces it draws nothing.
    void FloodFill(Integer x, Integer y, TColor color, TFillStyle style = fsSurface);

    // Fills exactly `rect` with Brush (nothing for bsClear without a pattern bitmap);
    // Pen.Mode does not apply.
    void FillRect(const TRect& rect);
    // A 1-pixel border just inside `rect`, in the brush colour.
    void FrameRect(const TRect& rect);
    // Fills `rect` with `color`, leaving Brush alone (for bevels and theme drawing).
    void FillSolidRect(const TRect& rect, TColor color);
    // Inverts every other pixel of the rectangle's border; drawing it twice restores the
    // pixels. Only image surfaces have pixels to invert; elsewhere it draws nothing.
    void DrawFocusRect(const TRect& rect);

    // Text in Font at (x, y) as its top-left corner; with a solid brush the text's cell is
    // filled with the brush colour first. TextOut moves PenPos to the end of the text.
    void TextOut(Integer x, Integer y, std::string_view text);
    // Text clipped to `rect`; with a solid brush the whole rectangle is filled first.
    void TextRect(const TRect& rect, Integer x, Integer y, std::string_view text);
    // Like TextOut, and underlines the bytes [underlineStart, underlineEnd) of the text
    // (the accelerator character of a caption).
    void TextOutUnderlined(Integer x, Integer y, std::string_view text, int underlineStart, int underlineEnd);
    // The text's advance width and line height in Font (cached per font).
    TSize TextExtent(std::string_view text);
    Integer TextWidth(std::string_view text) { return TextExtent(text).cx; }
    Integer TextHeight(std::string_view text) { return TextExtent(text).cy; }

    // Pictures: at their own size, scaled to `rect`, and pixels of another canvas (with CopyMode).
    void Draw(Integer x, Integer y, TGraphic* graphic);
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
    // Paints `sourceRect` of `surface` into `dest`, scaled without smoothing; `blend`
    // composes by the surface's alpha, otherwise its pixels replace the destination's.
    void DrawSurface(const TRect& dest, cairo_surface_t* surface, const TRect& sourceRect, bool blend = true);

    // The colour of a pixel, or CLR_INVALID outside the clip or on a surface without
    // pixels (PDF). Setting draws one pixel (clipped).
    TColor Pixels(Integer x, Integer y);
    void SetPixels(Integer x, Integer y, TColor color);

    // The bounding box of the drawable area in canvas coordinates.
    TRect ClipRect();
    // Limits drawing to `region` (canvas coordinates) within the clip the context came
    // with; null removes the limit. Kept across SetHandle.
    void SetClipRegion(const HRGN* region);
    const std::optional<HRGN>& ClipRegion() const { return FClipRegion; }

    // Serialises drawing from several threads; Lock nests.
    void Lock();
    void Unlock();
    bool TryLock();
    int LockCount() const { return FLockCount; }

    // Forgets cached text layout state (after the context's surface or transform changed).
    void Refresh();

    // Fired before and after every drawing operation.
    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    // Asked for a context when one is needed and none is attached; may call SetHandle.
    virtual void CreateHandle() {}
    virtual void Changing();
    virtual void Changed();

private:
    struct TShape;
    void ApplyClip();
    void PaintShape(const TShape& shape);
    void PaintRegion(const HRGN& region, TColor color, bool useBrush, int mode);
    void LinePixels(const std::vector<TPoint>& points, bool closed);
    void StrokeOutline(const std::vector<TPoint>& points, bool closed);
    void PaintRing(const HRGN& outer, const HRGN& inner);
    // Adds a closed shape path within the edges l, t, r, b (user space), `inset` from
    // the outer outline (rounded corners shrink with it).
    using TEdgePath = std::function<void(cairo_t*, double l, double t, double r, double b, double inset)>;
    void ShapeWithOutline(const TRect& box, const std::function<HRGN(const TRect&)>& region,
                          const std::function<void(const TRect&)>& dashedOutline, const TEdgePath& vectorPath);
    // Vector surfaces: the shape as paths, filled with Brush and stroked with Pen.
    // Open shapes (arcs) are stroked only, with flat ends.
    void VectorShape(const TRect& box, const TEdgePath& path, bool closed = true);
    enum class TArcKind { Arc, Pie, Chord };
    // `start` and `sweep` in radians of the unit circle the ellipse is scaled from, y down;
    // the sweep runs counter-clockwise on screen. Returns the end point's pixel.
    TPoint ArcShape(TArcKind kind, const TRect& box, double start, double sweep);
    void ArcFromRays(TArcKind kind, Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4,
                     Integer y4);
    // Paints the pixels of `region` whose centres pass `keep`: with Brush or with Pen.
    void PaintRegionWhere(const HRGN& region, const std::function<bool(double, double)>& keep, bool brush);
    bool DashedPen() const;
    void FillPath(const std::function<void(cairo_t*)>& path);
    // Lines are stroked paths (wide pens, vector surfaces) rather than pixel runs.
    bool LinesAsPaths() const;
    void DashedOutline(const std::function<void(cairo_t*)>& path);
    bool OpaqueBackground() const;
    bool BrushPaints() const;
    TRect OutlineBox(Integer left, Integer top, Integer right, Integer bottom) const;
    void PrepareText();
    void ShowText(Integer x, Integer y, std::string_view text, int underlineStart, int underlineEnd);

    cairo_t* FHandle = nullptr;
    PangoContext* FPangoContext = nullptr;
    PangoLayout* FLayout = nullptr;
    bool FVector = false;  // a PDF-like surface: unhinted text metrics, no pixels
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    TPoint FPenPos;
    Integer FDashPhase = 0;
    TCopyMode FCopyMode = cmSrcCopy;
    std::optional<HRGN> FClipRegion;
    std::recursive_mutex FMutex;
    int FLockCount = 0;
    int FChangeDepth = 0;
    friend class TCanvasChange;
};

// Classic clip functions on a canvas (region in canvas coordinates); each returns the
// kind of the resulting clip (SIMPLEREGION when unlimited).
int SelectClipRgn(TCanvas& canvas, const HRGN& region);
int SelectClipRgn(TCanvas& canvas, std::nullptr_t);
int IntersectClipRect(TCanvas& canvas, Integer left, Integer top, Integer right, Integer bottom);
int ExcludeClipRect(TCanvas& canvas, Integer left, Integer top, Integer right, Integer bottom);
// 1 and a copy of the region when the canvas has one, else 0.
int GetClipRgn(TCanvas& canvas, HRGN& region);

} // namespace vcl
