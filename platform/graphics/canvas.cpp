/*
 * Draws lines, shapes, text and pictures through a cairo context, aiming at exact pixel results on
 * image surfaces and at scalable paths on vector ones such as PDF. The shape methods reduce their
 * geometry to a path plus pen or brush settings and hand it to PaintShape, which either lets cairo
 * paint it or sends it to RasterPath for bitwise mixing with the existing pixels. SetHandle
 * attaches the context and decides between the two kinds of surface; Handle fetches a context on
 * demand. The clip region is kept on the canvas and applied again whenever a context is attached.
 * Text goes through a cached Pango layout, and pen position and dash phase carry over from one
 * line call to the next.
 */
#include "graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "graphics/detail/canvaschange.h"
#include "graphics/detail/fontsystem.h"
#include "graphics/detail/raster.h"
#include "graphics/graphic.h"

namespace vcl {

namespace {

constexpr double kPi = std::numbers::pi;

using detail::TCairoSave;

// The ternary code of each pen mode: P = 0xF0 (pen), D = 0xAA (pixels).
constexpr std::uint8_t kPenModeCodes[] = {
    0x00, // pmBlack
    0xFF, // pmWhite
    0xAA, // pmNop
    0x55, // pmNot
    0xF0, // pmCopy
    0x0F, // pmNotCopy
    0xF5, // pmMergePenNot
    0x50, // pmMaskPenNot
    0xAF, // pmMergeNotPen
    0x0A, // pmMaskNotPen
    0xFA, // pmMerge
    0x05, // pmNotMerge
    0xA0, // pmMask
    0x5F, // pmNotMask
    0x5A, // pmXor
    0xA5, // pmNotXor
};

// Cosmetic pen styles in pixels, on and off alternately.
const std::vector<int>& DashPattern(TPenStyle style) {
    // Each list has an even number of entries, so even indexes are drawn and odd ones are gaps. An
    // empty list is how callers recognise a style without dashes, which includes psSolid, psClear
    // and psInsideFrame.
    static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashDot;
    case psDashDotDot: return dashDotDot;
    default: return none;
    }
}

void SetSourceRgb(cairo_t* cr, TColor color) {
    TColor c = ColorToRGB(color);
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// The caller owns the returned pattern and must destroy it.
cairo_pattern_t* ColorPattern(TColor color) {
    TColor c = ColorToRGB(color);
    return cairo_pattern_create_rgb(GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Hatches are 8x8 tiles aligned to the canvas origin; the gaps stay transparent.
cairo_pattern_t* BrushPattern(const TBrush& brush) {
    // A bitmap takes precedence over the style. The nearest filter keeps its pixels hard-edged,
    // and the repeat mode tiles it over the whole shape.
    if (cairo_surface_t* bitmap = brush.PatternSurface()) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bitmap);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        return pattern;
    }
    // bsClear yields the plain colour here, so callers that want a clear brush to paint nothing
    // must test BrushPaints first.
    if (brush.Style() == bsSolid || brush.Style() == bsClear) return ColorPattern(brush.Color());
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    detail::TPixels px(tile);
    cairo_surface_flush(tile);
    std::uint32_t rgb = detail::ColorToPixel(ColorToRGB(brush.Color()));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // One flag for each line family through the tile. For example, x = 5, y = 2 has x + y
            // = 7, so it belongs to bsBDiagonal and bsDiagCross, while x = 3, y = 3 belongs to
            // bsFDiagonal and bsDiagCross.
            bool h = y == 0, v = x == 0, f = x == y, b = x + y == 7;
            bool on = false;
            switch (brush.Style()) {
            case bsHorizontal: on = h; break;
            case bsVertical: on = v; break;
            case bsFDiagonal: on = f; break;
            case bsBDiagonal: on = b; break;
            case bsCross: on = h || v; break;
            case bsDiagCross: on = f || b; break;
            default: break;
            }
            // Pixels are either fully opaque or zero. The format is premultiplied, and full alpha
            // leaves the colour channels unchanged. RasterPath later reads this alpha to tell
            // hatch lines from gaps.
            px.At(x, y) = on ? (0xFF000000u | rgb) : 0;
        }
    // cairo must be told about pixels written directly, or it may paint from stale cached data.
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    // The pattern holds its own reference, so the tile lives until the pattern is destroyed.
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    return pattern;
}

// These surfaces store drawing operations instead of pixels, so the canvas uses the answer to
// choose real paths over pixel rectangles. A recording surface counts as one of them.
bool IsVectorSurface(cairo_surface_t* surface) {
    switch (cairo_surface_get_type(surface)) {
    case CAIRO_SURFACE_TYPE_PDF:
    case CAIRO_SURFACE_TYPE_PS:
    case CAIRO_SURFACE_TYPE_SVG:
    case CAIRO_SURFACE_TYPE_RECORDING:
    case CAIRO_SURFACE_TYPE_SCRIPT: return true;
    default: return false;
    }
}

// Pixel rectangles of a Bresenham line, merged along rows and columns.
struct TPixelRuns {
    std::vector<TRect> Rects;
    // Extends the last rectangle when the new pixel touches its end in the same row or column, and
    // otherwise starts a new one. Pixels (3,5), (4,5), (5,5) become the single rectangle 3,5,6,6.
    // Only the last rectangle is examined, so points must arrive in drawing order for the merge to
    // work. A pixel already inside it is not detected and gets a rectangle of its own.
    void Add(Integer x, Integer y) {
        if (!Rects.empty()) {
            TRect& r = Rects.back();
            if (r.Top == y && r.Bottom == y + 1) {
                if (x == r.Right) {
                    ++r.Right;
                    return;
                }
                if (x == r.Left - 1) {
                    --r.Left;
                    return;
                }
            }
            if (r.Left == x && r.Right == x + 1) {
                if (y == r.Bottom) {
                    ++r.Bottom;
                    return;
                }
                if (y == r.Top - 1) {
                    --r.Top;
                    return;
                }
            }
        }
        Rects.push_back({x, y, x + 1, y + 1});
    }
};

// A closed ellipse inscribed in the edges (user space).
void EllipsePath(cairo_t* cr, double l, double t, double r, double b) {
    if (r <= l || b <= t) return;
    // Path points are transformed as they are added and the path is not part of the saved state.
    // Restoring the matrix therefore keeps the ellipse but stops a later stroke from being scaled
    // with it.
    cairo_save(cr);
    cairo_translate(cr, (l + r) / 2, (t + b) / 2);
    cairo_scale(cr, (r - l) / 2, (b - t) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// A closed rectangle with elliptic corners of radii rx x ry.
void RoundRectPath(cairo_t* cr, double l, double t, double r, double b, double rx, double ry) {
    if (r <= l || b <= t) return;
    // A zero radius would make the corner scale singular and put the cairo context into an error
    // state, so square corners take the plain rectangle.
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, l, t, r - l, b - t);
        return;
    }
    auto corner = [cr, rx, ry](double cx, double cy, double from) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, from, from + kPi / 2);
        cairo_restore(cr);
    };
    // The arcs run clockwise on screen from the top right corner. cairo_arc joins each one to the
    // current point with a straight line, which supplies the four sides, so the corner order must
    // not change.
    cairo_new_sub_path(cr);
    corner(r - rx, t + ry, -kPi / 2);
    corner(r - rx, b - ry, 0);
    corner(l + rx, b - ry, kPi / 2);
    corner(l + rx, t + ry, kPi);
    cairo_close_path(cr);
}

// The returned function owns the rectangles, so it stays valid after the caller's list is gone.
std::function<void(cairo_t*)> RectsPath(std::vector<TRect> rects) {
    return [rects = std::move(rects)](cairo_t* cr) {
        for (const TRect& r : rects) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
    };
}

TRect Normalized(Integer left, Integer top, Integer right, Integer bottom) {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// The pixel box (surface pixels) of a user-space box under the current transform.
TRect DeviceBox(cairo_t* cr, double x1, double y1, double x2, double y2) {
    // All four corners are transformed because a rotation can make any of them the extreme one.
    double xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        minX = std::min(minX, xs[i]);
        maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]);
        maxY = std::max(maxY, ys[i]);
    }
    double ox = 0, oy = 0;
    // cairo_user_to_device leaves out the surface's device offset, so it is added here to reach
    // real pixel indexes.
    cairo_surface_get_device_offset(cairo_get_target(cr), &ox, &oy);
    // An unbounded clip can give huge extents, and converting a double that does not fit an
    // integer is undefined, so values are limited to one billion either way first.
    auto clampInt = [](double v) { return static_cast<Integer>(std::clamp(v, -1e9, 1e9)); };
    return {clampInt(std::floor(minX + ox)), clampInt(std::floor(minY + oy)), clampInt(std::ceil(maxX + ox)),
            clampInt(std::ceil(maxY + oy))};
}

// Renders the current path of `cr` with each pattern into a scratch surface, then combines
// pattern (P), source (S) and the target's pixels (D) with the ternary `code` wherever the
// pattern covers a pixel. Needs an image target; the path stays in `cr`.
void RasterPath(cairo_t* cr, cairo_pattern_t* p, cairo_pattern_t* s, std::uint8_t code, bool stroke) {
    cairo_surface_t* target = cairo_get_target(cr);
    detail::TPixels dst(target);
    // The work area is the path's extents cut down by the clip and then by the surface. This keeps
    // the scratch surfaces small and guarantees that each index used on the target below lies
    // inside it.
    double x1, y1, x2, y2;
    if (stroke) cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
    else cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    TRect box = DeviceBox(cr, x1, y1, x2, y2);
    double cx1, cy1, cx2, cy2;
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    IntersectRect(box, box, DeviceBox(cr, cx1, cy1, cx2, cy2));
    IntersectRect(box, box, TRect{0, 0, dst.Width, dst.Height});
    if (box.IsEmpty()) return;

    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    // Shifts the transform so that the box's top left pixel becomes pixel 0,0 of the scratch
    // surface. With box.Left = 100, what would land on target column 103 lands on scratch column
    // 3.
    m.x0 += ox - box.Left;
    m.y0 += oy - box.Top;
    // cairo can list a clip only when it consists of rectangles in user space. If that succeeds
    // the scratch surface gets the same clip; otherwise each pixel is tested against the clip in
    // the loop below.
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    const bool clipAsRects = clip->status == CAIRO_STATUS_SUCCESS;
    cairo_path_t* path = cairo_copy_path(cr);
    std::vector<double> dashes(static_cast<size_t>(cairo_get_dash_count(cr)));
    double dashOffset = 0;
    if (!dashes.empty()) cairo_get_dash(cr, dashes.data(), &dashOffset);

    // Pattern and source are rendered through the same path, matrix and clip, so equal coordinates
    // in the two scratch surfaces belong to the same target pixel. The stroke settings are copied
    // by hand because a new context starts with defaults. The caller destroys the returned
    // surface.
    auto render = [&](cairo_pattern_t* pattern) {
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.Width(), box.Height());
        cairo_t* sc = cairo_create(scratch);
        cairo_set_matrix(sc, &m);
        if (clipAsRects) {
            for (int i = 0; i < clip->num_rectangles; ++i) {
                const cairo_rectangle_t& r = clip->rectangles[i];
                cairo_rectangle(sc, r.x, r.y, r.width, r.height);
            }
            cairo_clip(sc);
        }
        cairo_set_antialias(sc, CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(sc, cairo_get_fill_rule(cr));
        cairo_set_line_width(sc, cairo_get_line_width(cr));
        cairo_set_line_cap(sc, cairo_get_line_cap(cr));
        cairo_set_line_join(sc, cairo_get_line_join(cr));
        cairo_set_dash(sc, dashes.data(), static_cast<int>(dashes.size()), dashOffset);
        cairo_append_path(sc, path);
        cairo_set_source(sc, pattern);
        // SOURCE copies the pattern's alpha as well, so hatch gaps remain transparent in the
        // scratch surface and are skipped later.
        cairo_set_operator(sc, CAIRO_OPERATOR_SOURCE);
        if (stroke) cairo_stroke(sc);
        else cairo_fill(sc);
        cairo_destroy(sc);
        cairo_surface_flush(scratch);
        return scratch;
    };
    cairo_surface_t* pScratch = render(p);
    cairo_surface_t* sScratch = s ? render(s) : nullptr;
    detail::TPixels pp(pScratch);
    std::optional<detail::TPixels> sp;
    if (sScratch) sp.emplace(sScratch);

    // Leads from scratch pixels back to user space, which is where cairo_in_clip expects its
    // point.
    cairo_matrix_t inverse = m;
    cairo_matrix_invert(&inverse);
    cairo_surface_flush(target);
    for (int y = 0; y < box.Height(); ++y)
        for (int x = 0; x < box.Width(); ++x) {
            // Without antialiasing, alpha marks a pixel as covered or not. Skipped pixels keep
            // their target value whatever the code is, even for codes that would change them when
            // P is 0.
            if (pp.Alpha(x, y) < 128) continue;
            if (!clipAsRects) {
                double ux = x + 0.5, uy = y + 0.5;
                cairo_matrix_transform_point(&inverse, &ux, &uy);
                if (!cairo_in_clip(cr, ux, uy)) continue;
            }
            int tx = box.Left + x, ty = box.Top + y;
            // S is passed as 0 when there is no source. That is harmless for the pen mode codes,
            // whose bits depend on P and D alone.
            std::uint32_t result = detail::Rop3(code, pp.Rgb(x, y), sp ? sp->Rgb(x, y) : 0, dst.Rgb(tx, ty));
            dst.SetRgb(tx, ty, result);
        }
    cairo_surface_mark_dirty_rectangle(target, box.Left, box.Top, box.Width(), box.Height());

    cairo_surface_destroy(pScratch);
    if (sScratch) cairo_surface_destroy(sScratch);
    cairo_path_destroy(path);
    cairo_rectangle_list_destroy(clip);
}

} // namespace


TCanvas::TCanvas() : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {}

// The canvas adds its own reference, so the caller keeps the one it holds.
TCanvas::TCanvas(cairo_t* cr) : TCanvas() { SetHandle(cr); }

TCanvas::TCanvas(cairo_surface_t* surface) : TCanvas() {
    cairo_t* cr = cairo_create(surface);
    SetHandle(cr);
    // SetHandle has taken a reference of its own, so dropping this one leaves the canvas as the
    // context's owner.
    cairo_destroy(cr);
}

TCanvas::~TCanvas() { SetHandle(nullptr); }

// Gives CreateHandle a chance to attach a context on first use, and throws if there is still none.
// Callers may therefore use the result without a null check.
cairo_t* TCanvas::Handle() {
    if (!FHandle) CreateHandle();
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    return FHandle;
}

// Switches to another context, or to none when null. The old one gets its state back as it was on
// attachment and loses the canvas's reference; the Pango objects go too, since they were created
// for the old surface kind. The cairo_save made here is the base level that ApplyClip depends on.
void TCanvas::SetHandle(cairo_t* cr) {
    if (cr == FHandle) return;
    if (FHandle) {
        Refresh();
        cairo_restore(FHandle);
        cairo_destroy(FHandle);
        FHandle = nullptr;
    }
    if (cr) {
        FHandle = cairo_reference(cr);
        cairo_save(FHandle);
        FVector = IsVectorSurface(cairo_get_target(FHandle));
        ApplyClip();
    }
}

// A cairo clip can only be narrowed, so a new region needs a return to the saved base state first,
// followed by a fresh save. This also discards transforms and other settings made since then. It
// must not run inside a nested cairo_save, because the restore would pop that level instead. An
// empty region gives an empty path, which clips everything away.
void TCanvas::ApplyClip() {
    if (!FHandle) return;
    cairo_restore(FHandle);
    cairo_save(FHandle);
    if (!FClipRegion) return;
    cairo_new_path(FHandle);
    for (const TRect& r : FClipRegion->Rects()) cairo_rectangle(FHandle, r.Left, r.Top, r.Width(), r.Height());
    cairo_clip(FHandle);
}

// Keeps a copy of the region, so it can be set before a context exists; SetHandle applies it
// later. Null removes the canvas's clip.
void TCanvas::SetClipRegion(const HRGN* region) {
    if (region) FClipRegion = *region;
    else FClipRegion.reset();
    ApplyClip();
}

// Drops the cached Pango objects; PrepareText builds them again when text is next needed.
void TCanvas::Refresh() {
    if (FLayout) g_object_unref(FLayout);
    if (FPangoContext) g_object_unref(FPangoContext);
    FLayout = nullptr;
    FPangoContext = nullptr;
}

void TCanvas::Changing() { OnChanging(this); }
void TCanvas::Changed() { OnChange(this); }

void TCanvas::Lock() {
    // FLockCount changes only while the mutex is held, so Unlock has to lower it before releasing.
    FMutex.lock();
    ++FLockCount;
}

void TCanvas::Unlock() {
    --FLockCount;
    FMutex.unlock();
}

bool TCanvas::TryLock() {
    if (!FMutex.try_lock()) return false;
    ++FLockCount;
    return true;
}

// Tells whether text backgrounds and the gaps of dashed lines are filled with the brush colour.
// Hatches, clear brushes and pattern bitmaps leave them untouched.
bool TCanvas::OpaqueBackground() const { return FBrush->Style() == bsSolid && !FBrush->PatternSurface(); }

// A pattern bitmap paints whatever the style says.
bool TCanvas::BrushPaints() const { return FBrush->Style() != bsClear || FBrush->PatternSurface(); }

// The common end of shape drawing: sets up the state, builds the path, picks the pattern and
// paints. State changes are undone on return, but the path is not covered by that, so each branch
// must leave it empty.
void TCanvas::PaintShape(const TShape& shape) {
    cairo_t* cr = Handle();
    if (shape.Mode == pmNop) return;
    TCairoSave save(cr);
    cairo_new_path(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, shape.EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_line_width(cr, shape.LineWidth);
    cairo_set_line_cap(cr, shape.ButtCaps ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, shape.MiterJoins ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    if (!shape.Dashes.empty()) cairo_set_dash(cr, shape.Dashes.data(), static_cast<int>(shape.Dashes.size()), 0);
    shape.Path(cr);

    cairo_pattern_t* pattern;
    // Black and white do not depend on the colour or on existing pixels, so a solid pattern does
    // the job on any surface. It also means a hatched brush fills without gaps in these modes.
    if (shape.Mode == pmBlack) pattern = cairo_pattern_create_rgb(0, 0, 0);
    else if (shape.Mode == pmWhite) pattern = cairo_pattern_create_rgb(1, 1, 1);
    else if (shape.FromBrush) pattern = BrushPattern(*FBrush);
    else pattern = ColorPattern(shape.Color);

    // Only pixels can be combined bitwise; other surfaces draw the other modes as pmCopy.
    bool bitwise = shape.Mode != pmCopy && shape.Mode != pmBlack && shape.Mode != pmWhite &&
                   detail::TPixels(cairo_get_target(cr)).Valid();
    if (bitwise) {
        // The table is indexed by the mode itself, so its order must match the pen mode constants.
        // Example: pmXor gives 0x5A, which is 0xF0 xor 0xAA.
        RasterPath(cr, pattern, nullptr, kPenModeCodes[shape.Mode], shape.Stroke);
        cairo_new_path(cr);
    } else {
        cairo_set_source(cr, pattern);
        if (shape.Stroke) cairo_stroke(cr);
        else cairo_fill(cr);
    }
    cairo_pattern_destroy(pattern);
}

// Paints the region's rectangles as one filled path. The colour is ignored when useBrush is set,
// which is why such callers pass clBlack.
void TCanvas::PaintRegion(const HRGN& region, TColor color, bool useBrush, int mode) {
    if (region.IsEmpty()) return;
    TShape shape;
    shape.Path = RectsPath(region.Rects());
    shape.Color = color;
    shape.FromBrush = useBrush;
    shape.Mode = mode;
    PaintShape(shape);
}

// The outline is filled as the difference of two regions instead of being stroked, so its pixels
// never overlap the interior and no pixel is combined twice in modes such as pmXor.
void TCanvas::PaintRing(const HRGN& outer, const HRGN& inner) {
    PaintRegion(HRGN::Combine(outer, inner, RGN_DIFF), FPen->Color(), false, FPen->Mode());
}

// Plots lines pixel by pixel and collects drawn pixels and gaps separately, so that each set is
// painted in one go. Dashes follow FDashPhase, which keeps counting across segments and calls;
// callers that need a fresh pattern must reset it.
void TCanvas::LinePixels(const std::vector<TPoint>& points, bool closed) {
    const std::vector<int>& dash = DashPattern(FPen->Style());
    int period = 0;
    for (int d : dash) period += d;
    TPixelRuns on, off;
    auto plot = [&](Integer x, Integer y) {
        if (!period) {
            on.Add(x, y);
            return;
        }
        // Finds the dash entry holding this position. With 18 on and 6 off, phase 20 leaves 2
        // after the first entry and so falls into the gap.
        int pos = FDashPhase++ % period;
        size_t k = 0;
        while (pos >= dash[k]) pos -= dash[k++];
        (k % 2 == 0 ? on : off).Add(x, y);
    };
    // Bresenham's algorithm, leaving out the end point b. The next segment starts there, so a
    // shared corner is plotted once and uses up one dash step. From (0,0) to (4,2) it plots (0,0),
    // (1,1), (2,1) and (3,2).
    auto segment = [&](TPoint a, TPoint b) {
        Integer dx = std::abs(b.X - a.X), dy = -std::abs(b.Y - a.Y);
        Integer sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
        Integer err = dx + dy;
        Integer x = a.X, y = a.Y;
        while (x != b.X || y != b.Y) {
            plot(x, y);
            Integer e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    };
    for (size_t i = 0; i + 1 < points.size(); ++i) segment(points[i], points[i + 1]);
    // Two points get no closing segment, which would only run back over the same line.
    if (closed && points.size() > 2) segment(points.back(), points.front());

    TShape shape;
    shape.Color = FPen->Color();
    shape.Mode = FPen->Mode();
    if (!on.Rects.empty()) {
        shape.Path = RectsPath(std::move(on.Rects));
        PaintShape(shape);
    }
    // Gaps of styled lines take the background colour when the background is opaque.
    if (!off.Rects.empty() && OpaqueBackground()) {
        shape.Color = FBrush->Color();
        shape.Path = RectsPath(std::move(off.Rects));
        PaintShape(shape);
    }
}

void TCanvas::StrokeOutline(const std::vector<TPoint>& points, bool closed) {
    if (points.size() < 2) return;
    auto path = [points, closed](cairo_t* cr) {
        // Adding 0.5 moves the path to pixel centres, so a pen of width 1 covers whole pixels
        // instead of straddling two.
        cairo_move_to(cr, points[0].X + 0.5, points[0].Y + 0.5);
        for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].X + 0.5, points[i].Y + 0.5);
        if (closed) cairo_close_path(cr);
    };
    if (FVector && FPen->Width() == 1 && !DashPattern(FPen->Style()).empty()) {
        DashedOutline(path);
        return;
    }
    TShape shape;
    shape.Stroke = true;
    shape.LineWidth = FPen->Width();
    shape.Color = FPen->Color();
    shape.Mode = FPen->Mode();
    // A thin line on paper runs from its first pixel to its last one, like the pixels.
    shape.ButtCaps = FVector && FPen->Width() == 1;
    shape.Path = std::move(path);
    PaintShape(shape);
}

// Only thin pens on pixel surfaces are plotted by LinePixels. Wide pens and vector surfaces are
// stroked by cairo.
bool TCanvas::LinesAsPaths() const { return FVector || FPen->Width() > 1; }

// Dash styles apply to pens of width 1; wider pens with such a style are drawn solid.
bool TCanvas::DashedPen() const { return FPen->Width() == 1 && !DashPattern(FPen->Style()).empty(); }

// Draws a shape on a vector surface by asking the path callback for the same outline at different
// insets. With a pen of width 3 and a box from 0 to 10, the outer edges are -1 and 11, the fill
// runs from 2 to 8 and the stroke's centre line from 0.5 to 9.5, so fill and stroke meet without
// overlap.
void TCanvas::VectorShape(const TRect& box, const TEdgePath& path, bool closed) {
    const bool pen = FPen->Style() != psClear;
    if (!pen) {
        // As with pixels, the filled area ends one pixel before the right and bottom.
        if (closed && BrushPaints() && box.Width() > 1 && box.Height() > 1)
            FillPath([&](cairo_t* cr) { path(cr, box.Left, box.Top, box.Right - 1, box.Bottom - 1, 0); });
        return;
    }
    const bool dashed = FPen->Width() == 1 && !DashPattern(FPen->Style()).empty();
    const TRect outer = OutlineBox(box.Left, box.Top, box.Right, box.Bottom);
    const double w = dashed ? 1 : FPen->Width();
    // The result refers to path and outer by reference, so it may only be used before this method
    // returns.
    auto inset = [&](double d) {
        return [&path, &outer, d](cairo_t* cr) {
            path(cr, outer.Left + d, outer.Top + d, outer.Right - d, outer.Bottom - d, d);
        };
    };
    if (closed && BrushPaints() && outer.Width() > 2 * w && outer.Height() > 2 * w) FillPath(inset(w));
    // A box narrower than the pen has no room for the outline's centre line.
    if (outer.Width() < w || outer.Height() < w) return;
    if (dashed) {
        DashedOutline(inset(0.5));
        return;
    }
    TShape shape;
    shape.Stroke = true;
    shape.LineWidth = w;
    shape.MiterJoins = true;
    shape.ButtCaps = !closed;
    shape.Color = FPen->Color();
    shape.Mode = FPen->Mode();
    shape.Path = inset(w / 2);
    PaintShape(shape);
}

void TCanvas::FillPath(const std::function<void(cairo_t*)>& path) {
    TShape shape;
    shape.FromBrush = true;
    // The pen's mode governs brush fills too, as it does for the outline.
    shape.Mode = FPen->Mode();
    shape.Path = path;
    PaintShape(shape);
}

void TCanvas::DashedOutline(const std::function<void(cairo_t*)>& path) {
    TShape shape;
    shape.Stroke = true;
    shape.Path = path;
    shape.Mode = FPen->Mode();
    shape.ButtCaps = FVector;
    // The gaps are filled by first stroking the full outline in the brush colour and then laying
    // the dashes over it, so the order matters. Only pmCopy allows this, because any mode that
    // reads the pixels would combine with the first pass.
    if (OpaqueBackground() && FPen->Mode() == pmCopy) {
        shape.Color = FBrush->Color();
        PaintShape(shape);
    }
    for (int d : DashPattern(FPen->Style())) shape.Dashes.push_back(d);
    shape.Color = FPen->Color();
    PaintShape(shape);
}

TRect TCanvas::OutlineBox(Integer left, Integer top, Integer right, Integer bottom) const {
    TRect box = Normalized(left, top, right, bottom);
    // A wide pen is centred on the 1-pixel outline, except psInsideFrame.
    Integer w = FPen->Width();
    // A pen of width 4 grows a box from 10..20 to 9..21, since 3 / 2 rounds down to 1. With
    // psInsideFrame the pen stays within the given box.
    if (w > 1 && FPen->Style() != psInsideFrame) InflateRect(box, (w - 1) / 2, (w - 1) / 2);
    return box;
}

// Draws a closed shape on pixel surfaces as an interior region plus a ring or dashed outline. Both
// come from the same region callback, called with the outer and the inner box. For a box 0,0,10,8
// and a pen of width 3, outer is -1,-1,11,9 and inner is 2,2,8,6. If the pen uses up the whole
// box, inner is empty and the ring becomes the entire outer region.
void TCanvas::ShapeWithOutline(const TRect& box, const std::function<HRGN(const TRect&)>& region,
                               const std::function<void(const TRect&)>& dashedOutline, const TEdgePath& vectorPath) {
    if (FVector) {
        VectorShape(box, vectorPath);
        return;
    }
    const bool pen = FPen->Style() != psClear;
    const bool dashed = FPen->Width() == 1 && !DashPattern(FPen->Style()).empty();
    TRect outer = pen ? OutlineBox(box.Left, box.Top, box.Right, box.Bottom) : box;
    TRect inner = outer;
    if (pen) {
        Integer w = dashed ? 1 : FPen->Width();
        InflateRect(inner, -w, -w);
    } else {
        // Without a pen the fill stops one pixel short at the right and bottom.
        --inner.Right;
        --inner.Bottom;
    }
    if (BrushPaints() && !inner.IsEmpty()) PaintRegion(region(inner), clBlack, true, FPen->Mode());
    if (!pen) return;
    if (dashed) dashedOutline(outer);
    else PaintRing(region(outer), inner.IsEmpty() ? HRGN() : region(inner));
}

// Lines

void TCanvas::MoveTo(Integer x, Integer y) {
    FPenPos = {x, y};
    // A new start point restarts the dash pattern, while successive LineTo calls on pixel surfaces
    // continue it.
    FDashPhase = 0;
}

void TCanvas::LineTo(Integer x, Integer y) {
    TCanvasChange change(*this);
    TPoint from = FPenPos;
    if (FPen->Style() != psClear) {
        if (LinesAsPaths()) StrokeOutline({from, {x, y}}, false);
        else LinePixels({from, {x, y}}, false);
    }
    // The position moves even when psClear draws nothing.
    FPenPos = {x, y};
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.size() < 2 || FPen->Style() == psClear) return;
    TCanvasChange change(*this);
    // The dash pattern starts afresh here, and the saved phase is put back so that a running
    // MoveTo and LineTo sequence is not disturbed. The pen position is neither used nor changed.
    Integer phase = FDashPhase;
    FDashPhase = 0;
    if (LinesAsPaths()) StrokeOutline(points, false);
    else LinePixels(points, false);
    FDashPhase = phase;
}

// Shapes

void TCanvas::Rectangle(Integer left, Integer top, Integer right, Integer bottom) {
    TCanvasChange change(*this);
    ShapeWithOutline(
        Normalized(left, top, right, bottom), [](const TRect& r) { return HRGN(r); },
        [this](const TRect& r) {
            Integer phase = FDashPhase;
            FDashPhase = 0;
            // Right and bottom are exclusive, so the last pixels lie at Right - 1 and Bottom - 1.
            // The loop runs clockwise from the top left corner.
            LinePixels({{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}}, true);
            FDashPhase = phase;
        },
        [](cairo_t* cr, double l, double t, double r, double b, double) { cairo_rectangle(cr, l, t, r - l, b - t); });
}

void TCanvas::RoundRect(Integer left, Integer top, Integer right, Integer bottom, Integer x3, Integer y3) {
    TCanvasChange change(*this);
    TRect box = Normalized(left, top, right, bottom);
    Integer grow = 0;
    // Must match the growth in OutlineBox, because the region callback below uses it to work out
    // how far its rectangle lies inside the outer one.
    if (FPen->Style() != psClear && FPen->Style() != psInsideFrame) grow = (FPen->Width() - 1) / 2;
    ShapeWithOutline(
        box,
        [&](const TRect& r) {
            // Inner outlines keep the corner shape: the corner ellipse shrinks with the rect.
            Integer shrink = (box.Left - grow) - r.Left;
            // x3 and y3 are full corner diameters, so they change by twice the inset. With a pen
            // of width 3 and x3 = 10, the outer box has shrink 0 and keeps 10, while the inner one
            // has shrink -3 and gets 4.
            return CreateRoundRectRgn(r.Left, r.Top, r.Right, r.Bottom, std::max(0, x3 + 2 * shrink),
                                      std::max(0, y3 + 2 * shrink));
        },
        [this, x3, y3](const TRect& r) {
            // The dashed path runs through pixel centres, half a pixel inside the box, so the
            // radius loses 0.5. Capping the diameter at the box size keeps opposite corners from
            // overlapping.
            double rx = std::max(0.0, std::min<double>(x3, r.Width()) / 2 - 0.5);
            double ry = std::max(0.0, std::min<double>(y3, r.Height()) / 2 - 0.5);
            double l = r.Left + 0.5, t = r.Top + 0.5, rr = r.Right - 0.5, b = r.Bottom - 0.5;
            DashedOutline([=](cairo_t* cr) {
                auto corner = [cr](double cx, double cy, double ax, double ay, double from) {
                    cairo_save(cr);
                    cairo_translate(cr, cx, cy);
                    // A radius of 0 would make the scale singular and stop the context from
                    // drawing, so a tiny value stands in and the arc shrinks to practically a
                    // point.
                    cairo_scale(cr, std::max(ax, 1e-6), std::max(ay, 1e-6));
                    cairo_arc(cr, 0, 0, 1, from, from + kPi / 2);
                    cairo_restore(cr);
                };
                cairo_new_sub_path(cr);
                corner(rr - rx, t + ry, rx, ry, -kPi / 2);
                corner(rr - rx, b - ry, rx, ry, 0);
                corner(l + rx, b - ry, rx, ry, kPi / 2);
                corner(l + rx, t + ry, rx, ry, kPi);
                cairo_close_path(cr);
            });
        },
        [x3, y3](cairo_t* cr, double l, double t, double r, double b, double inset) {
            // Corners stay concentric with the outer outline's.
            RoundRectPath(cr, l, t, r, b, std::clamp(x3 / 2.0 - inset, 0.0, (r - l) / 2),
                          std::clamp(y3 / 2.0 - inset, 0.0, (b - t) / 2));
        });
}

void TCanvas::Ellipse(Integer left, Integer top, Integer right, Integer bottom) {
    TCanvasChange change(*this);
    ShapeWithOutline(
        Normalized(left, top, right, bottom), [](const TRect& r) { return CreateEllipticRgnIndirect(r); },
        [this](const TRect& r) {
            double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
            // The radii reach the centres of the outermost pixels: a box from 0 to 10 has centre 5
            // and radius 4.5, so the path spans 0.5 to 9.5. The lower limit of 0.5 keeps the scale
            // usable for boxes one pixel wide or high.
            double rx = std::max(0.5, (r.Width() - 1) / 2.0), ry = std::max(0.5, (r.Height() - 1) / 2.0);
            DashedOutline([=](cairo_t* cr) {
                cairo_save(cr);
                cairo_translate(cr, cx, cy);
                cairo_scale(cr, rx, ry);
                cairo_new_sub_path(cr);
                cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
                cairo_restore(cr);
            });
        },
        [](cairo_t* cr, double l, double t, double r, double b, double) { EllipsePath(cr, l, t, r, b); });
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    TCanvasChange change(*this);
    // The fill comes first so that the outline lies on top of it. Fewer than three points enclose
    // no area, and the even-odd rule leaves doubly enclosed parts of self-crossing polygons empty.
    if (BrushPaints() && points.size() > 2) {
        TShape shape;
        shape.FromBrush = true;
        shape.Mode = FPen->Mode();
        shape.EvenOdd = true;
        shape.Path = [points](cairo_t* cr) {
            cairo_move_to(cr, points[0].X + 0.5, points[0].Y + 0.5);
            for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].X + 0.5, points[i].Y + 0.5);
            cairo_close_path(cr);
        };
        PaintShape(shape);
    }
    if (FPen->Style() == psClear) return;
    Integer phase = FDashPhase;
    FDashPhase = 0;
    if (LinesAsPaths()) StrokeOutline(points, true);
    else LinePixels(points, true);
    FDashPhase = phase;
}

void TCanvas::FillRect(const TRect& rect) {
    if (!BrushPaints()) return;
    TCanvasChange change(*this);
    // Uses pmCopy whatever the pen's mode is, unlike the shape methods.
    PaintRegion(HRGN(rect), clBlack, true, pmCopy);
}

void TCanvas::FrameRect(const TRect& rect) {
    if (rect.IsEmpty()) return;
    TCanvasChange change(*this);
    TRect inner = rect;
    InflateRect(inner, -1, -1);
    // The frame is one pixel wide and painted with the brush, not the pen. There is no BrushPaints
    // test, so a clear brush still draws it in its colour.
    PaintRegion(HRGN::Combine(HRGN(rect), HRGN(inner), RGN_DIFF), clBlack, true, pmCopy);
}

void TCanvas::FillSolidRect(const TRect& rect, TColor color) {
    TCanvasChange change(*this);
    PaintRegion(HRGN(rect), color, false, pmCopy);
}

// Inverts every other pixel along the border, so a second call with the same rectangle restores
// the original pixels. This needs pixels to invert, and other surfaces are left unchanged.
void TCanvas::DrawFocusRect(const TRect& rect) {
    if (rect.IsEmpty()) return;
    TCanvasChange change(*this);
    if (!detail::TPixels(cairo_get_target(Handle())).Valid()) return;
    TPixelRuns dots;
    auto dot = [&](Integer x, Integer y) {
        // Parity is counted from the rectangle's own corner, so the same rectangle produces the
        // same dots each time. A 3x3 rectangle gets exactly its four corners.
        if ((x - rect.Left + y - rect.Top) % 2 == 0) dots.Rects.push_back({x, y, x + 1, y + 1});
    };
    for (Integer x = rect.Left; x < rect.Right; ++x) {
        dot(x, rect.Top);
        // Without this test a rectangle one pixel high would list its row twice. The loop below
        // skips both corner rows and makes the same check for a width of one.
        if (rect.Bottom - 1 > rect.Top) dot(x, rect.Bottom - 1);
    }
    for (Integer y = rect.Top + 1; y < rect.Bottom - 1; ++y) {
        dot(rect.Left, y);
        if (rect.Right - 1 > rect.Left) dot(rect.Right - 1, y);
    }
    TShape shape;
    shape.Mode = pmNot;
    shape.Path = RectsPath(std::move(dots.Rects));
    PaintShape(shape);
}

// Text

void TCanvas::PrepareText() {
    cairo_t* cr = Handle();
    if (!FPangoContext) {
        FPangoContext = detail::NewPangoContext(FVector);
        FLayout = pango_layout_new(FPangoContext);
    }
    pango_cairo_update_context(cr, FPangoContext);
    pango_layout_context_changed(FLayout);
}

TSize TCanvas::TextExtent(std::string_view text) {
    cairo_t* cr = Handle();
    detail::TFontResource& font = *FFont->Resource();
    if (FVector) {
        PrepareText();
        return detail::CachedExtent(font, text, true, FLayout);
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Whole-pixel translations measure like the shared screen layout; other transforms
    // change hinting and are measured here.
    if (m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0) return detail::CachedExtent(font, text, false, nullptr);
    // Held from setup to measurement, as in ShowText, so other code taking this mutex cannot come
    // in between.
    std::lock_guard lock(detail::FontMutex());
    PrepareText();
    detail::SetupLayout(FLayout, font, text);
    return detail::LayoutExtent(FLayout);
}

void TCanvas::ShowText(Integer x, Integer y, std::string_view text, int underlineStart, int underlineEnd) {
    cairo_t* cr = Handle();
    std::lock_guard lock(detail::FontMutex());
    PrepareText();
    detail::SetupLayout(FLayout, *FFont->Resource(), text, underlineStart, underlineEnd);
    TCairoSave save(cr);
    SetSourceRgb(cr, FFont->Color());
    // Pango places the top left corner of the layout at the current point, so y is the top of the
    // text and not its baseline.
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, FLayout);
}

void TCanvas::TextOut(Integer x, Integer y, std::string_view text) { TextOutUnderlined(x, y, text, -1, -1); }

void TCanvas::TextOutUnderlined(Integer x, Integer y, std::string_view text, int underlineStart, int underlineEnd) {
    TCanvasChange change(*this);
    TSize size = TextExtent(text);
    if (!text.empty()) {
        // The background box has exactly the measured text size and is painted before the text,
        // always as a plain copy.
        if (OpaqueBackground()) PaintRegion(HRGN(Bounds(x, y, size.cx, size.cy)), FBrush->Color(), false, pmCopy);
        ShowText(x, y, text, underlineStart, underlineEnd);
    }
    // The pen moves to the right end of the text, so a following LineTo starts there. For empty
    // text it still moves to the given position.
    FPenPos = {x + size.cx, y};
}

void TCanvas::TextRect(const TRect& rect, Integer x, Integer y, std::string_view text) {
    TCanvasChange change(*this);
    cairo_t* cr = Handle();
    // The whole rectangle is filled, even for empty text, and before the clip is set. Unlike
    // TextOut, the pen position stays where it is.
    if (OpaqueBackground()) PaintRegion(HRGN(rect), FBrush->Color(), false, pmCopy);
    if (text.empty() || rect.IsEmpty()) return;
    TCairoSave save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.Left, rect.Top, rect.Width(), rect.Height());
    cairo_clip(cr);
    ShowText(x, y, text, -1, -1);
}

// Pictures and pixels

void TCanvas::Draw(Integer x, Integer y, TGraphic* graphic) {
    // An absent or empty graphic returns before any change is announced on the canvas.
    if (!graphic || graphic->Empty()) return;
    TCanvasChange change(*this);
    graphic->Draw(*this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    TCanvasChange change(*this);
    graphic->Draw(*this, rect);
}

void TCanvas::DrawSurface(const TRect& dest, cairo_surface_t* surface, const TRect& sourceRect, bool blend) {
    if (!surface || dest.IsEmpty() || sourceRect.IsEmpty()) return;
    TCanvasChange change(*this);
    cairo_t* cr = Handle();
    // Drawing a surface onto itself needs a snapshot of the source first.
    cairo_surface_t* own = nullptr;
    TRect src = sourceRect;
    if (surface == cairo_get_target(cr)) {
        // The copy holds only the source rectangle, so src is moved to the origin: 10,20,30,50
        // becomes 0,0,20,30.
        own = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, src.Width(), src.Height());
        cairo_t* sc = cairo_create(own);
        cairo_set_operator(sc, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(sc, surface, -src.Left, -src.Top);
        cairo_paint(sc);
        cairo_destroy(sc);
        surface = own;
        src = {0, 0, src.Width(), src.Height()};
    }
    TCairoSave save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, dest.Left, dest.Top, dest.Width(), dest.Height());
    // The clip must be set before the translate and scale, since dest is in canvas coordinates. It
    // also confines cairo_paint, which would otherwise cover the whole surface.
    cairo_clip(cr);
    cairo_translate(cr, dest.Left, dest.Top);
    cairo_scale(cr, static_cast<double>(dest.Width()) / src.Width(), static_cast<double>(dest.Height()) / src.Height());
    // The offset is in source pixels because the scale is already in effect. It puts the source
    // rectangle's corner on the destination's.
    cairo_set_source_surface(cr, surface, -src.Left, -src.Top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    // SOURCE replaces the destination including its alpha, while OVER blends by the source's
    // alpha.
    cairo_set_operator(cr, blend ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    // The context's source pattern still holds a reference to the snapshot until the saved state
    // is restored.
    if (own) cairo_surface_destroy(own);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
    if (!source || dest.IsEmpty() || sourceRect.IsEmpty()) return;
    TCanvasChange change(*this);
    cairo_t* sourceCr = source->Handle();
    // The rectangle is given in the source canvas's coordinates, but its surface is read in
    // pixels, so that canvas's transform and device offset are applied here.
    TRect src = DeviceBox(sourceCr, sourceRect.Left, sourceRect.Top, sourceRect.Right, sourceRect.Bottom);
    cairo_surface_t* surface = cairo_get_target(sourceCr);
    // The ternary code sits in bits 16 to 23: 0x00CC0020 gives 0xCC, which yields the source alone
    // and needs no mixing.
    const auto code = static_cast<std::uint8_t>((FCopyMode >> 16) & 0xFF);
    cairo_t* cr = Handle();
    if (code == 0xCC || !detail::TPixels(cairo_get_target(cr)).Valid()) {
        DrawSurface(dest, surface, src, false);
        return;
    }
    // The source is scaled into the destination rectangle's user space.
    cairo_pattern_t* s = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_filter(s, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // A pattern matrix leads from the destination to the source. With a destination from 100 to
    // 200 and a source from 0 to 50, x = 150 becomes (150 - 100) * 0.5 = 25.
    cairo_matrix_init_translate(&m, src.Left, src.Top);
    cairo_matrix_scale(&m, static_cast<double>(src.Width()) / dest.Width(), static_cast<double>(src.Height()) / dest.Height());
    cairo_matrix_translate(&m, -dest.Left, -dest.Top);
    cairo_pattern_set_matrix(s, &m);
    cairo_pattern_t* p = BrushPattern(*FBrush);
    TCairoSave save(cr);
    cairo_new_path(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, dest.Left, dest.Top, dest.Width(), dest.Height());
    // The pattern decides coverage, so a hatched brush would leave gaps: cover with solid.
    cairo_pattern_t* cover = cairo_pattern_get_type(p) == CAIRO_PATTERN_TYPE_SOLID ? p : ColorPattern(FBrush->Color());
    // Both inputs are rendered into scratch surfaces before any target pixel is written, so
    // copying within one surface needs no extra snapshot here.
    RasterPath(cr, cover, s, code, false);
    if (cover != p) cairo_pattern_destroy(cover);
    cairo_new_path(cr);
    cairo_pattern_destroy(p);
    cairo_pattern_destroy(s);
}

// Returns CLR_INVALID for surfaces without pixels and for points outside the clip or the surface.
// The pixel's centre is used, so rounding cannot slip to a neighbour under a plain translation.
TColor TCanvas::Pixels(Integer x, Integer y) {
    cairo_t* cr = Handle();
    cairo_surface_t* target = cairo_get_target(cr);
    detail::TPixels px(target);
    if (!px.Valid()) return CLR_INVALID;
    double ux = x + 0.5, uy = y + 0.5;
    // Has to come before the conversion below, which overwrites ux and uy with device coordinates.
    if (!cairo_in_clip(cr, ux, uy)) return CLR_INVALID;
    cairo_user_to_device(cr, &ux, &uy);
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    auto dx = static_cast<int>(std::floor(ux + ox)), dy = static_cast<int>(std::floor(uy + oy));
    if (!px.Inside(dx, dy)) return CLR_INVALID;
    cairo_surface_flush(target);
    return detail::PixelToColor(px.Rgb(dx, dy));
}

void TCanvas::SetPixels(Integer x, Integer y, TColor color) {
    TCanvasChange change(*this);
    PaintRegion(HRGN(TRect{x, y, x + 1, y + 1}), color, false, pmCopy);
}

// Gives the bounding box of the effective clip in canvas coordinates, rounded outward. It includes
// any clip the context already had when it was attached.
TRect TCanvas::ClipRect() {
    cairo_t* cr = Handle();
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    auto clampInt = [](double v) { return static_cast<Integer>(std::clamp(v, -1e9, 1e9)); };
    return {clampInt(std::floor(x1)), clampInt(std::floor(y1)), clampInt(std::ceil(x2)), clampInt(std::ceil(y2))};
}

// Clip functions

int SelectClipRgn(TCanvas& canvas, const HRGN& region) {
    canvas.SetClipRegion(&region);
    return region.Kind();
}

int SelectClipRgn(TCanvas& canvas, std::nullptr_t) {
    canvas.SetClipRegion(nullptr);
    return SIMPLEREGION;
}

int IntersectClipRect(TCanvas& canvas, Integer left, Integer top, Integer right, Integer bottom) {
    HRGN rect = CreateRectRgn(left, top, right, bottom);
    // With no region set there is nothing to intersect, so the rectangle itself becomes the clip.
    HRGN result = canvas.ClipRegion() ? HRGN::Combine(*canvas.ClipRegion(), rect, RGN_AND) : rect;
    return SelectClipRgn(canvas, result);
}

int ExcludeClipRect(TCanvas& canvas, Integer left, Integer top, Integer right, Integer bottom) {
    // Subtraction needs a concrete region, so without one the current clip bounds serve as the
    // start. Those bounds are then stored as part of the canvas's clip region.
    HRGN current = canvas.ClipRegion() ? *canvas.ClipRegion() : HRGN(canvas.ClipRect());
    return SelectClipRgn(canvas, HRGN::Combine(current, CreateRectRgn(left, top, right, bottom), RGN_DIFF));
}

// Returns 1 and a copy when a clip region is set. Otherwise it returns 0 and leaves the caller's
// region as it was.
int GetClipRgn(TCanvas& canvas, HRGN& region) {
    if (!canvas.ClipRegion()) return 0;
    region = *canvas.ClipRegion();
    return 1;
}

} // namespace vcl
