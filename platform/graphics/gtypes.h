#pragma once
// Small value types and helpers of the graphics layer.

#include <cstdint>

#include "rtl/types.h"

namespace vcl {

struct TSize {
    Integer cx = 0;
    Integer cy = 0;
    friend constexpr bool operator==(TSize, TSize) = default;
};

// a * b / c computed in 64 bits and rounded half away from zero; -1 when c is 0.
constexpr Integer MulDiv(Integer a, Integer b, Integer c) {
    if (c == 0) return -1;
    Int64 p = static_cast<Int64>(a) * b;
    bool negative = (p < 0) != (c < 0);
    Int64 n = p < 0 ? -p : p;
    Int64 d = c < 0 ? -static_cast<Int64>(c) : c;
    Int64 q = (n + d / 2) / d;
    return static_cast<Integer>(negative ? -q : q);
}

// The classic rectangle helpers; each returns whether the result is non-empty
// (OffsetRect and InflateRect always succeed).
constexpr bool OffsetRect(TRect& r, Integer dx, Integer dy) {
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    return true;
}
constexpr bool InflateRect(TRect& r, Integer dx, Integer dy) {
    r = {r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
    return true;
}
// The common part of a and b; an empty rectangle at (0, 0) when they do not meet.
constexpr bool IntersectRect(TRect& dest, const TRect& a, const TRect& b) {
    TRect r{a.Left > b.Left ? a.Left : b.Left, a.Top > b.Top ? a.Top : b.Top,
            a.Right < b.Right ? a.Right : b.Right, a.Bottom < b.Bottom ? a.Bottom : b.Bottom};
    dest = r.IsEmpty() ? TRect{} : r;
    return !dest.IsEmpty();
}
// The smallest rectangle holding both; empty rectangles do not count.
constexpr bool UnionRect(TRect& dest, const TRect& a, const TRect& b) {
    if (a.IsEmpty()) dest = b.IsEmpty() ? TRect{} : b;
    else if (b.IsEmpty()) dest = a;
    else
        dest = {a.Left < b.Left ? a.Left : b.Left, a.Top < b.Top ? a.Top : b.Top,
                a.Right > b.Right ? a.Right : b.Right, a.Bottom > b.Bottom ? a.Bottom : b.Bottom};
    return !dest.IsEmpty();
}
constexpr bool PtInRect(const TRect& r, TPoint p) { return r.Contains(p); }

} // namespace vcl
