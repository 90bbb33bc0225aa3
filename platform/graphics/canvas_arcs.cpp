// Arcs, pies, chords and flood fills of TCanvas.

#include <algorithm>
#include <cmath>
#include <numbers>

#include <cairo.h>

#include "graphics/canvas.h"
#include "graphics/detail/canvaschange.h"
#include "graphics/detail/raster.h"

namespace vcl {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Corners may come in either order: (10, 8, 2, 3) becomes the box (2, 3, 10, 8), so Width and
// Height below are not negative.
TRect Normalized(Integer left, Integer top, Integer right, Integer bottom) {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// How far `angle` lies counter-clockwise on screen (decreasing y-down angles) from `start`.
double CounterClockwiseFrom(double start, double angle) {
    // fmod keeps the sign of its first argument, so a negative remainder needs one turn added.
    // From start 0 (right) to angle pi/2 (bottom, as y grows downwards) d is -pi/2 and the result
    // 3*pi/2: counter-clockwise, the bottom lies three quarters of a turn away.
    double d = std::fmod(start - angle, kTwoPi);
    return d < 0 ? d + kTwoPi : d;
}

// The angle on the unit circle, scaled to the outline of `box`, of the ray from the box's centre
// through pixel `p`'s centre.
double RayAngle(const TRect& box, TPoint p) {
    double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
    // Scaled like the outline through the pixel centres.
    double w = std::max(1, box.Width() - 1), h = std::max(1, box.Height() - 1);
    // Dividing by the box's size undoes the stretch, so the result is a parameter of the unit
    // circle and not the angle seen on screen. For the box (0, 0, 21, 11) and pixel (20, 10) both
    // quotients are 0.5, which gives pi/4, although the ray itself runs at about 27 degrees.
    return std::atan2((p.Y + 0.5 - cy) / h, (p.X + 0.5 - cx) / w);
}

// The curve (and the radii or the chord) within the edges l, t, r, b.
void ArcPath(cairo_t* cr, int kind, double l, double t, double r, double b, double start, double sweep) {
    // `kind` is the TArcKind value as an int: 0 arc, 1 pie, 2 chord.
    double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    // A zero radius would make the scale below singular and put the context into an error state.
    if (rx <= 0 || ry <= 0) return;
    // Without a new sub-path cairo would join the arc to whatever point the path ended at. For a
    // pie the current point is set to the centre on purpose, so that cairo_arc_negative draws the
    // first radius itself.
    cairo_new_sub_path(cr);
    if (kind == 1) cairo_move_to(cr, cx, cy);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc_negative(cr, 0, 0, 1, start, start - sweep);
    // The path keeps its points once added, so the scale can be dropped here; a later stroke then
    // has an evenly wide pen instead of one stretched with the ellipse.
    cairo_restore(cr);
    // Closing adds the second radius of a pie, or the chord's line.
    if (kind != 0) cairo_close_path(cr);
}

} // namespace

// Tests each pixel of the region at its centre and gathers those that pass into one-row
// rectangles, which PaintShape then paints as a single shape. ArcShape uses it for the fill and
// for the solid outline.
void TCanvas::PaintRegionWhere(const HRGN& region, const std::function<bool(double, double)>& keep, bool brush) {
    std::vector<TRect> runs;
    for (const TRect& r : region.Rects())
        for (Integer y = r.Top; y < r.Bottom; ++y)
            for (Integer x = r.Left; x < r.Right; ++x) {
                if (!keep(x + 0.5, y + 0.5)) continue;
                // Extends the last run when the pixel follows it directly on the same row: pixels
                // 3, 4 and 5 of row 7 end up as {3, 7, 6, 8}.
                if (!runs.empty() && runs.back().Top == y && runs.back().Right == x) ++runs.back().Right;
                else runs.push_back({x, y, x + 1, y + 1});
            }
    if (runs.empty()) return;
    TShape shape;
    shape.FromBrush = brush;
    shape.Color = FPen->Color();
    shape.Mode = FPen->Mode();
    // The closure owns the runs, so the path does not depend on this function's locals.
    shape.Path = [runs = std::move(runs)](cairo_t* cr) {
        for (const TRect& r : runs) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
    };
    PaintShape(shape);
}

// Common worker of Arc, Pie, Chord and AngleArc. Vector surfaces get a path; otherwise the fill
// comes first, then the outline as a dashed path or as a filtered ring, then the straight edges.
// The end pixel is worked out before anything can return, so AngleArc's callers and others get it
// for an empty box too.
TPoint TCanvas::ArcShape(TArcKind kind, const TRect& box, double start, double sweep) {
    const int k = static_cast<int>(kind);
    const bool pen = FPen->Style() != psClear;
    const TRect outer = pen ? OutlineBox(box.Left, box.Top, box.Right, box.Bottom) : box;
    // The ends and the centre on the 1-pixel outline, as pixels.
    const double cx = (outer.Left + outer.Right) / 2.0, cy = (outer.Top + outer.Bottom) / 2.0;
    const double rx = (outer.Width() - 1) / 2.0, ry = (outer.Height() - 1) / 2.0;
    auto at = [&](double a) {
        // Subtracting 0.5 turns a position on pixel centres into a pixel index. With an outer box
        // from 0 to 11, cx is 5.5 and rx 5, so angle 0 gives 10, the last pixel inside.
        return TPoint{static_cast<Integer>(std::lround(cx + rx * std::cos(a) - 0.5)),
                      static_cast<Integer>(std::lround(cy + ry * std::sin(a) - 0.5))};
    };
    const TPoint from = at(start), to = at(start - sweep);
    if (box.IsEmpty()) return to;

    if (FVector) {
        VectorShape(
            box, [=](cairo_t* cr, double l, double t, double r, double b, double) { ArcPath(cr, k, l, t, r, b, start, sweep); },
            kind != TArcKind::Arc);
        return to;
    }

    auto inSweep = [=](double x, double y) {
        // rx or ry is 0 for a box one pixel wide or high; the lower bound of 0.5 keeps the
        // division valid. The small tolerance below keeps pixels exactly on the end ray from
        // dropping out through rounding.
        double angle = std::atan2((y - cy) / std::max(0.5, ry), (x - cx) / std::max(0.5, rx));
        return sweep >= kTwoPi || CounterClockwiseFrom(start, angle) <= sweep + 1e-9;
    };
    // The chord's side: what lies left of the line from the start to the end on screen.
    const double sx = cx + rx * std::cos(start), sy = cy + ry * std::sin(start);
    const double ex = cx + rx * std::cos(start - sweep), ey = cy + ry * std::sin(start - sweep);
    // The sign of the cross product tells the side. For start 0 and sweep pi the line runs from
    // right to left, and points above it give a positive value, so the upper half is kept. In a
    // whole turn both ends coincide and the sign would be mere rounding noise, hence the separate
    // test.
    auto inChord = [=](double x, double y) { return sweep >= kTwoPi || (ex - sx) * (y - sy) - (ey - sy) * (x - sx) >= 0; };

    const bool dashed = pen && DashedPen();
    TRect inner = outer;
    // The fill is limited to `inner`, so it leaves the ring to the pen. A dashed outline counts as
    // one pixel wide whatever the pen's width.
    if (pen) {
        Integer w = dashed ? 1 : FPen->Width();
        InflateRect(inner, -w, -w);
    } else {
        --inner.Right;
        --inner.Bottom;
    }
    if (kind != TArcKind::Arc && BrushPaints() && !inner.IsEmpty()) {
        HRGN area = CreateEllipticRgnIndirect(inner);
        if (kind == TArcKind::Pie) PaintRegionWhere(area, inSweep, true);
        else PaintRegionWhere(area, inChord, true);
    }
    if (!pen) return to;
    if (dashed) {
        TRect edges = outer;
        // The half-pixel inset puts the path on the centres of the outline's pixels. ArcPath
        // already adds the radii or the chord, so the line drawing further down is not needed
        // here.
        DashedOutline([=](cairo_t* cr) {
            ArcPath(cr, k, edges.Left + 0.5, edges.Top + 0.5, edges.Right - 0.5, edges.Bottom - 0.5, start, sweep);
        });
        return to;
    }
    // A pen too wide to leave an inside, such as width 5 in an outer box of 10, makes the ring the
    // whole ellipse.
    HRGN ring = HRGN::Combine(CreateEllipticRgnIndirect(outer), inner.IsEmpty() ? HRGN() : CreateEllipticRgnIndirect(inner),
                              RGN_DIFF);
    PaintRegionWhere(ring, inSweep, false);
    std::vector<TPoint> lines;
    if (kind == TArcKind::Pie) lines = {from, {static_cast<Integer>(std::floor(cx)), static_cast<Integer>(std::floor(cy))}, to};
    else if (kind == TArcKind::Chord) lines = {to, from};
    if (lines.empty()) return to;
    // The straight edges start with a dash phase of 0, and the canvas's own phase is put back
    // afterwards so that the shape does not disturb it.
    Integer phase = FDashPhase;
    FDashPhase = 0;
    if (LinesAsPaths()) StrokeOutline(lines, false);
    else LinePixels(lines, false);
    FDashPhase = phase;
    return to;
}

void TCanvas::ArcFromRays(TArcKind kind, Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4,
                          Integer y4) {
    TCanvasChange change(*this);
    TRect box = Normalized(x1, y1, x2, y2);
    double start = RayAngle(box, {x3, y3}), end = RayAngle(box, {x4, y4});
    double sweep = CounterClockwiseFrom(start, end);
    // Rays in one direction give a difference of 0, which stands for the whole ellipse and not for
    // an empty arc.
    ArcShape(kind, box, start, sweep == 0 ? kTwoPi : sweep);
}

void TCanvas::Arc(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4) {
    // An arc has no fill, so a clear pen leaves nothing to draw. Pie and Chord have no such test
    // because Brush may still fill them.
    if (FPen->Style() == psClear) return;
    ArcFromRays(TArcKind::Arc, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Pie(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4) {
    ArcFromRays(TArcKind::Pie, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Chord(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4) {
    ArcFromRays(TArcKind::Chord, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::AngleArc(Integer x, Integer y, Integer radius, double startAngle, double sweepAngle) {
    TCanvasChange change(*this);
    radius = std::abs(radius);
    // The extra 1 makes the box 2 * radius + 1 pixels wide, centred on pixel (x, y): radius 5
    // around 10 spans 5 to 16, the right edge excluded.
    TRect box{x - radius, y - radius, x + radius + 1, y + radius + 1};
    // Degrees counter-clockwise with y up are radians the other way with y down.
    double start = -startAngle * kPi / 180, sweep = sweepAngle * kPi / 180;
    double first = start, arcStart = start, arcSweep = sweep;
    // ArcShape runs counter-clockwise only, so a clockwise arc is drawn from its far end. A start
    // of 0 with a sweep of -90 degrees becomes an arc from the bottom (pi/2) back to the right.
    if (sweep < 0) {
        arcStart = start - sweep;
        arcSweep = -sweep;
    }
    // Only the drawn sweep is capped; the end point uses the full one. A sweep of 450 degrees from
    // 0 draws the whole circle and still leaves PenPos at the top.
    arcSweep = std::min(arcSweep, kTwoPi);
    auto at = [&](double a) {
        return TPoint{x + static_cast<Integer>(std::lround(radius * std::cos(a))),
                      y + static_cast<Integer>(std::lround(radius * std::sin(a)))};
    };
    TPoint begin = at(first), end = at(start - sweep);
    if (FPen->Style() != psClear) {
        if (FPenPos != begin) {
            if (LinesAsPaths()) StrokeOutline({FPenPos, begin}, false);
            else LinePixels({FPenPos, begin}, false);
        }
        if (arcSweep > 0) ArcShape(TArcKind::Arc, box, arcStart, arcSweep);
    }
    // Runs with a clear pen too, so PenPos advances the same way whether or not anything is drawn.
    MoveTo(end.X, end.Y);
}

// Works in surface pixels: finds the clip's box there, searches it from the start pixel, collects
// row spans and paints them in one go at the end. As nothing is painted during the search, the
// pixels it compares keep their old colours.
void TCanvas::FloodFill(Integer x, Integer y, TColor color, TFillStyle style) {
    TCanvasChange change(*this);
    cairo_t* cr = Handle();
    cairo_surface_t* target = cairo_get_target(cr);
    detail::TPixels px(target);
    if (!px.Valid() || !BrushPaints()) return;
    // Cairo may hold back drawing; the flush brings it into the pixel memory before that is read
    // directly.
    cairo_surface_flush(target);

    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_matrix_t toUser;
    cairo_get_matrix(cr, &toUser);
    cairo_matrix_invert(&toUser);
    // Surface pixels inside the clip (the caller's and the canvas's).
    double cx1, cy1, cx2, cy2;
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    // The transform may rotate or flip, so all four corners of the clip extents are mapped and
    // their bounding box taken. Surface pixels are device coordinates plus the device offset.
    double xs[4] = {cx1, cx2, cx1, cx2}, ys[4] = {cy1, cy1, cy2, cy2};
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        minX = std::min(minX, xs[i] + ox);
        maxX = std::max(maxX, xs[i] + ox);
        minY = std::min(minY, ys[i] + oy);
        maxY = std::max(maxY, ys[i] + oy);
    }
    TRect box{static_cast<Integer>(std::max(0.0, std::floor(minX))), static_cast<Integer>(std::max(0.0, std::floor(minY))),
              static_cast<Integer>(std::min<double>(px.Width, std::ceil(maxX))),
              static_cast<Integer>(std::min<double>(px.Height, std::ceil(maxY)))};
    if (box.IsEmpty()) return;
    // The box only bounds the clip, which may have another shape, so each pixel's centre is mapped
    // back to user space and tested.
    auto inClip = [&](int dx, int dy) {
        double ux = dx + 0.5 - ox, uy = dy + 0.5 - oy;
        cairo_matrix_transform_point(&toUser, &ux, &uy);
        return cairo_in_clip(cr, ux, uy);
    };

    const std::uint32_t rgb = detail::ColorToPixel(ColorToRGB(color));
    const int w = box.Width();
    // 0 unseen, 1 filled, 2 refused.
    std::vector<std::uint8_t> state(static_cast<size_t>(w) * box.Height(), 0);
    auto fills = [&](int dx, int dy) {
        std::uint8_t& s = state[static_cast<size_t>(dy - box.Top) * w + (dx - box.Left)];
        // In a surface fill an equal colour qualifies; in a border fill an unequal one does. The
        // answer is stored as 1 or 2, so a pixel is examined once. A 1 means only that it
        // qualifies: mark changes it to 3 when a span takes it.
        if (s == 0) s = inClip(dx, dy) && ((px.Rgb(dx, dy) == rgb) == (style == fsSurface)) ? 1 : 2;
        return s == 1;
    };
    auto filled = [&](int dx, int dy) { return state[static_cast<size_t>(dy - box.Top) * w + (dx - box.Left)] == 3; };
    auto mark = [&](int dx, int dy) { state[static_cast<size_t>(dy - box.Top) * w + (dx - box.Left)] = 3; };

    double sx = x + 0.5, sy = y + 0.5;
    cairo_user_to_device(cr, &sx, &sy);
    int startX = static_cast<int>(std::floor(sx + ox)), startY = static_cast<int>(std::floor(sy + oy));
    // The box test must come first, as `fills` indexes `state` without checking bounds.
    if (!box.Contains({startX, startY}) || !fills(startX, startY)) return;

    // Scanline fill: each seed grows into its row's span, which seeds the rows around it.
    std::vector<TRect> spans;
    std::vector<TPoint> seeds{{startX, startY}};
    while (!seeds.empty()) {
        TPoint seed = seeds.back();
        seeds.pop_back();
        // A pixel can be seeded from the rows above and below, and an earlier seed may have filled
        // it by the time it is popped.
        if (filled(seed.X, seed.Y) || !fills(seed.X, seed.Y)) continue;
        int left = seed.X, right = seed.X + 1;
        while (left > box.Left && !filled(left - 1, seed.Y) && fills(left - 1, seed.Y)) --left;
        while (right < box.Right && !filled(right, seed.Y) && fills(right, seed.Y)) ++right;
        for (int i = left; i < right; ++i) mark(i, seed.Y);
        spans.push_back({left, seed.Y, right, seed.Y + 1});
        for (int row : {seed.Y - 1, seed.Y + 1}) {
            if (row < box.Top || row >= box.Bottom) continue;
            // Seeds only the first pixel of each fillable run, since the span grows to both sides
            // anyway. For a span from 2 to 8 with a refused pixel at 5 in the next row, the seeds
            // are 2 and 6.
            for (int i = left; i < right; ++i)
                if (!filled(i, row) && fills(i, row) && (i == left || !fills(i - 1, row) || filled(i - 1, row)))
                    seeds.push_back({i, row});
        }
    }

    TShape shape;
    shape.FromBrush = true;
    shape.Path = [spans = std::move(spans), ox, oy](cairo_t* c) {
        // The spans are surface pixels; the brush stays aligned to the canvas.
        cairo_matrix_t m;
        cairo_get_matrix(c, &m);
        // Under the identity matrix the spans go in as device coordinates; the offset is
        // subtracted because cairo adds it again for the surface.
        cairo_identity_matrix(c);
        for (const TRect& r : spans) cairo_rectangle(c, r.Left - ox, r.Top - oy, r.Width(), r.Height());
        cairo_set_matrix(c, &m);
    };
    PaintShape(shape);
}

} // namespace vcl
