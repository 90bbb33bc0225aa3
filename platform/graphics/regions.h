#pragma once
// Regions: sets of pixels made of rectangles, ellipses and rounded rectangles, combined
// with the classic operations. A region is a value (copy it, no DeleteObject); it serves
// as a canvas clip (SelectClipRgn) and as the mask of a shaped window (Rects, ToMask).
// Coordinates are pixels; a shape covers the pixels whose centres lie inside it, and the
// right and bottom edges of a rectangle are outside it.

#include <cstdint>
#include <vector>

#include "graphics/gtypes.h"

namespace vcl {

// Region kinds returned by the region functions.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// CombineRgn modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

class HRGN {
public:
    HRGN() = default;  // the empty region
    explicit HRGN(const TRect& rect);

    bool IsEmpty() const { return FBands.empty(); }
    // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
    int Kind() const;
    // The smallest rectangle holding the region; empty for an empty region.
    TRect Bounds() const;
    bool Contains(Integer x, Integer y) const;
    // Whether any pixel of `rect` is in the region.
    bool Intersects(const TRect& rect) const;
    // Disjoint rectangles covering the region, top to bottom and left to right; rows with
    // the same spans are merged into one rectangle.
    std::vector<TRect> Rects() const;
    void Offset(Integer dx, Integer dy);
    // A 1-bit mask of the pixels (0..width, 0..height): rows of (width + 7) / 8 bytes, bit
    // (x % 8) of byte x / 8 set for pixels in the region (least significant bit first).
    std::vector<std::uint8_t> ToMask(Integer width, Integer height) const;

    // The combination of two regions with RGN_AND, RGN_OR, RGN_XOR or RGN_DIFF
    // (RGN_COPY gives a).
    static HRGN Combine(const HRGN& a, const HRGN& b, int mode);
    // Row by row spans [x0, x1) for rows top..bottom-1, adjacent rows merged.
    static HRGN FromRows(Integer top, const std::vector<std::pair<Integer, Integer>>& rows);

    friend bool operator==(const HRGN& a, const HRGN& b) = default;

private:
    struct TBand {
        Integer Top = 0;
        Integer Bottom = 0;
        std::vector<Integer> Xs;  // pairs of span starts and ends, sorted, disjoint
        friend bool operator==(const TBand&, const TBand&) = default;
    };
    void AppendBand(Integer top, Integer bottom, std::vector<Integer> xs);
    std::vector<TBand> FBands;
};

HRGN CreateRectRgn(Integer left, Integer top, Integer right, Integer bottom);
HRGN CreateRectRgnIndirect(const TRect& rect);
// The ellipse inscribed in the rectangle.
HRGN CreateEllipticRgn(Integer left, Integer top, Integer right, Integer bottom);
HRGN CreateEllipticRgnIndirect(const TRect& rect);
// A rectangle whose corners are quarter ellipses `width` x `height` (the corner ellipse's size).
HRGN CreateRoundRectRgn(Integer left, Integer top, Integer right, Integer bottom, Integer width, Integer height);
// Sets `dest` to the combination and returns its kind (RGN_ERROR for an unknown mode,
// leaving dest unchanged).
int CombineRgn(HRGN& dest, const HRGN& src1, const HRGN& src2, int mode);
bool PtInRegion(const HRGN& rgn, Integer x, Integer y);
bool RectInRegion(const HRGN& rgn, const TRect& rect);
// Stores the bounding box and returns the region's kind.
int GetRgnBox(const HRGN& rgn, TRect& rect);
int OffsetRgn(HRGN& rgn, Integer dx, Integer dy);
bool EqualRgn(const HRGN& a, const HRGN& b);
void SetRectRgn(HRGN& rgn, Integer left, Integer top, Integer right, Integer bottom);

} // namespace vcl
