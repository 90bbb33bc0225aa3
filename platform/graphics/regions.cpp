/*
 * Represents pixel regions as horizontal bands and implements the classic region functions on
 * them. Each band covers the rows from Top up to but not including Bottom, and its Xs hold sorted
 * edges in pairs, a span's left edge and the first pixel past it. Bands run from top to bottom
 * without overlapping. Combine and FromRows build their results through AppendBand, which drops
 * empty bands and merges equal neighbours; the Create functions and the remaining calls are built
 * on these.
 */
#include "graphics/regions.h"

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

// The spans of one row combined by a boolean operation on "in a" and "in b".
std::vector<Integer> CombineSpans(const std::vector<Integer>& a, const std::vector<Integer>& b, int mode) {
    auto inside = [mode](bool inA, bool inB) {
        switch (mode) {
        case RGN_AND: return inA && inB;
        case RGN_OR: return inA || inB;
        case RGN_XOR: return inA != inB;
        case RGN_DIFF: return inA && !inB;
        default: return inA;
        }
    };
    // Walks both sorted edge lists from left to right and records an x only where the combined
    // state changes. For {0, 10} and {5, 15}, RGN_AND gives {5, 10}, RGN_OR {0, 15}, RGN_XOR {0,
    // 5, 10, 15} and RGN_DIFF {0, 5}.
    std::vector<Integer> result;
    size_t i = 0, j = 0;
    bool inA = false, inB = false, was = false;
    while (i < a.size() || j < b.size()) {
        Integer x;
        if (j >= b.size() || (i < a.size() && a[i] <= b[j])) x = a[i];
        else x = b[j];
        // Every edge at this x flips its region's state before the result is sampled.
        while (i < a.size() && a[i] == x) {
            inA = !inA;
            ++i;
        }
        while (j < b.size() && b[j] == x) {
            inB = !inB;
            ++j;
        }
        bool now = inside(inA, inB);
        // Touching spans join here: {0, 5} or {5, 9} flips both states at 5, the result stays
        // true, and the output is {0, 9}. Both inputs end outside, so the result has an even
        // number of edges.
        if (now != was) {
            result.push_back(x);
            was = now;
        }
    }
    return result;
}

// Pixels [x0, x1) whose centres lie in [left, right).
std::pair<Integer, Integer> CentreSpan(double left, double right) {
    // A centre exactly on the left border is in and one on the right border is out: 1.5 to 3.5
    // gives pixels 1 and 2, returned as {1, 3}. The max turns a reversed span into an empty one.
    auto x0 = static_cast<Integer>(std::ceil(left - 0.5));
    auto x1 = static_cast<Integer>(std::ceil(right - 0.5));
    return {x0, std::max(x0, x1)};
}

} // namespace

HRGN::HRGN(const TRect& rect) {
    if (!rect.IsEmpty()) FBands.push_back({rect.Top, rect.Bottom, {rect.Left, rect.Right}});
}

int HRGN::Kind() const {
    if (FBands.empty()) return NULLREGION;
    // One band with two edges is a plain rectangle. This relies on AppendBand merging equal
    // neighbours, or a rectangle built row by row would count as complex.
    if (FBands.size() == 1 && FBands[0].Xs.size() == 2) return SIMPLEREGION;
    return COMPLEXREGION;
}

TRect HRGN::Bounds() const {
    if (FBands.empty()) return {};
    // Band order gives the top and bottom at once, but any band may reach furthest left or right,
    // so the loop checks them all. Stored bands have edges, which front and back need.
    TRect r{FBands.front().Xs.front(), FBands.front().Top, FBands.front().Xs.back(), FBands.back().Bottom};
    for (const auto& band : FBands) {
        r.Left = std::min(r.Left, band.Xs.front());
        r.Right = std::max(r.Right, band.Xs.back());
    }
    return r;
}

bool HRGN::Contains(Integer x, Integer y) const {
    // Finds the first band whose Bottom is below y. A y equal to a Bottom belongs to the next
    // band, and the Top test then rejects rows in a gap between bands.
    auto it = std::upper_bound(FBands.begin(), FBands.end(), y, [](Integer v, const TBand& b) { return v < b.Bottom; });
    if (it == FBands.end() || y < it->Top) return false;
    // The number of edges at or left of x is odd inside a span.
    auto edges = std::upper_bound(it->Xs.begin(), it->Xs.end(), x) - it->Xs.begin();
    // With edges {2, 5, 8, 9}, x = 4 counts one edge and is inside, x = 5 counts two and is
    // outside.
    return edges % 2 == 1;
}

bool HRGN::Intersects(const TRect& rect) const {
    if (rect.IsEmpty()) return false;
    return !Combine(*this, HRGN(rect), RGN_AND).IsEmpty();
}

std::vector<TRect> HRGN::Rects() const {
    std::vector<TRect> rects;
    for (const auto& band : FBands)
        for (size_t k = 0; k + 1 < band.Xs.size(); k += 2) rects.push_back({band.Xs[k], band.Top, band.Xs[k + 1], band.Bottom});
    return rects;
}

void HRGN::Offset(Integer dx, Integer dy) {
    // Every edge moves by the same amount, so order and gaps are kept and no bands need merging.
    for (auto& band : FBands) {
        band.Top += dy;
        band.Bottom += dy;
        for (auto& x : band.Xs) x += dx;
    }
}

std::vector<std::uint8_t> HRGN::ToMask(Integer width, Integer height) const {
    if (width <= 0 || height <= 0) return {};
    // Rows are packed at one bit per pixel and rounded up to whole bytes: width 10 gives 17 / 8 =
    // 2 bytes.
    const size_t stride = static_cast<size_t>(width + 7) / 8;
    std::vector<std::uint8_t> mask(stride * static_cast<size_t>(height), 0);
    for (const auto& band : FBands) {
        // Parts of the region outside the mask are clipped. The lowest bit is the leftmost pixel,
        // so x = 9 sets bit 1 of byte 1.
        for (Integer y = std::max(band.Top, 0); y < std::min(band.Bottom, height); ++y) {
            std::uint8_t* row = mask.data() + static_cast<size_t>(y) * stride;
            for (size_t k = 0; k + 1 < band.Xs.size(); k += 2)
                for (Integer x = std::max(band.Xs[k], 0); x < std::min(band.Xs[k + 1], width); ++x)
                    row[x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
        }
    }
    return mask;
}

// Bands must be added from top to bottom, since only the last one is looked at. If the new band
// starts where that one ends and has the same edges, the last band is extended instead.
void HRGN::AppendBand(Integer top, Integer bottom, std::vector<Integer> xs) {
    if (xs.empty() || bottom <= top) return;
    if (!FBands.empty() && FBands.back().Bottom == top && FBands.back().Xs == xs) {
        FBands.back().Bottom = bottom;
        return;
    }
    FBands.push_back({top, bottom, std::move(xs)});
}

HRGN HRGN::Combine(const HRGN& a, const HRGN& b, int mode) {
    if (mode == RGN_COPY) return a;
    // Cuts the rows at every band border of either region, so inside one strip neither region
    // changes. Rows 0 to 10 and 5 to 15 give the borders 0, 5, 10 and 15, hence three strips.
    std::vector<Integer> ys;
    for (const HRGN* r : {&a, &b})
        for (const auto& band : r->FBands) {
            ys.push_back(band.Top);
            ys.push_back(band.Bottom);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    HRGN result;
    static const std::vector<Integer> none;
    size_t ia = 0, ib = 0;
    // The band indexes only move forward, as the strips go down. A band that ends below y0 and
    // starts at or above it covers the whole strip; otherwise that region adds no spans there.
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        Integer y0 = ys[k], y1 = ys[k + 1];
        while (ia < a.FBands.size() && a.FBands[ia].Bottom <= y0) ++ia;
        while (ib < b.FBands.size() && b.FBands[ib].Bottom <= y0) ++ib;
        const auto& sa = ia < a.FBands.size() && a.FBands[ia].Top <= y0 ? a.FBands[ia].Xs : none;
        const auto& sb = ib < b.FBands.size() && b.FBands[ib].Top <= y0 ? b.FBands[ib].Xs : none;
        result.AppendBand(y0, y1, CombineSpans(sa, sb, mode));
    }
    return result;
}

HRGN HRGN::FromRows(Integer top, const std::vector<std::pair<Integer, Integer>>& rows) {
    HRGN result;
    for (size_t k = 0; k < rows.size(); ++k) {
        auto [x0, x1] = rows[k];
        auto y = top + static_cast<Integer>(k);
        // An empty row is skipped and leaves a gap, while equal rows in sequence merge into one
        // band.
        if (x1 > x0) result.AppendBand(y, y + 1, {x0, x1});
    }
    return result;
}

HRGN CreateRectRgn(Integer left, Integer top, Integer right, Integer bottom) {
    // Corners may come in any order; equal sides give an empty region.
    return HRGN(TRect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
}

HRGN CreateRectRgnIndirect(const TRect& rect) { return CreateRectRgn(rect.Left, rect.Top, rect.Right, rect.Bottom); }

HRGN CreateRoundRectRgn(Integer left, Integer top, Integer right, Integer bottom, Integer width, Integer height) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right == left || bottom == top) return {};
    // Corner ellipse radii, no larger than half the rectangle.
    double a = std::clamp(std::abs(width), 0, right - left) / 2.0;
    // Width and height are the full size of the corner ellipse, so a and b are its radii.
    double b = std::clamp(std::abs(height), 0, bottom - top) / 2.0;
    std::vector<std::pair<Integer, Integer>> rows;
    for (Integer y = top; y < bottom; ++y) {
        double yc = y + 0.5;
        double inset = 0;
        double dy = 0;
        if (yc < top + b) dy = top + b - yc;
        else if (yc > bottom - b) dy = yc - (bottom - b);
        // dy < b always holds: row centres stay half a pixel inside the rectangle.
        if (dy > 0 && b > 0) {
            // Ellipse equation solved for the row centre. With a = b = 2, left 0 and the first
            // row, dy is 1.5, t is 0.75 and the inset about 0.68, so the row starts at pixel 1.
            double t = dy / b;
            inset = a - a * std::sqrt(1 - t * t);
        }
        rows.push_back(CentreSpan(left + inset, right - inset));
    }
    return HRGN::FromRows(top, rows);
}

HRGN CreateEllipticRgn(Integer left, Integer top, Integer right, Integer bottom) {
    // Corners as large as the rectangle itself leave no straight sides, which makes the shape an
    // ellipse.
    return CreateRoundRectRgn(left, top, right, bottom, std::abs(right - left), std::abs(bottom - top));
}

HRGN CreateEllipticRgnIndirect(const TRect& rect) { return CreateEllipticRgn(rect.Left, rect.Top, rect.Right, rect.Bottom); }

int CombineRgn(HRGN& dest, const HRGN& src1, const HRGN& src2, int mode) {
    // An unknown mode returns before dest is touched.
    if (mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
    // The result is built apart and then assigned, so dest may be the same object as either
    // source.
    dest = HRGN::Combine(src1, src2, mode);
    return dest.Kind();
}

bool PtInRegion(const HRGN& rgn, Integer x, Integer y) { return rgn.Contains(x, y); }
bool RectInRegion(const HRGN& rgn, const TRect& rect) { return rgn.Intersects(rect); }

int GetRgnBox(const HRGN& rgn, TRect& rect) {
    // An empty region sets rect to the default rectangle and returns NULLREGION.
    rect = rgn.Bounds();
    return rgn.Kind();
}

int OffsetRgn(HRGN& rgn, Integer dx, Integer dy) {
    rgn.Offset(dx, dy);
    return rgn.Kind();
}

bool EqualRgn(const HRGN& a, const HRGN& b) { return a == b; }

void SetRectRgn(HRGN& rgn, Integer left, Integer top, Integer right, Integer bottom) {
    rgn = CreateRectRgn(left, top, right, bottom);
}

} // namespace vcl
