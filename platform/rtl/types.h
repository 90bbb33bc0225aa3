/*
 * Gives the library its fixed-width number names and a few small value types: a decimal amount, a
 * point, a rectangle and a set of enumeration values. The amount and the set each wrap one 64-bit
 * integer, so their operators reduce to plain integer or bit operations. Nearly everything is
 * constexpr and returns new values, with Include and Exclude changing a set in place.
 */
#pragma once
// Basic types of the class library, with the widths the classic framework gives them.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

namespace vcl {

using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using Word = std::uint16_t;
using Byte = std::uint8_t;
using Int64 = std::int64_t;
using Extended = long double;
using Double = double;
using String = std::string;

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// Fixed point with four decimals, held as a 64-bit integer scaled by 10 000.
struct Currency {
    static constexpr Int64 Scale = 10000;
    Int64 Raw = 0;

    constexpr Currency() = default;
    // Takes a number that is already scaled: 123400 stands for 12.34.
    static constexpr Currency FromRaw(Int64 raw) { Currency c; c.Raw = raw; return c; }
    static Currency FromDouble(long double v);
    long double ToExtended() const { return static_cast<long double>(Raw) / Scale; }

    // Both sides share one scale, so comparing and adding the raw integers is exact and needs no
    // rescaling.
    friend constexpr bool operator==(Currency a, Currency b) { return a.Raw == b.Raw; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.Raw <=> b.Raw; }
    friend constexpr Currency operator+(Currency a, Currency b) { return FromRaw(a.Raw + b.Raw); }
    friend constexpr Currency operator-(Currency a, Currency b) { return FromRaw(a.Raw - b.Raw); }
};

struct TPoint {
    Integer X = 0;
    Integer Y = 0;
    friend constexpr bool operator==(TPoint, TPoint) = default;
};

// Right and Bottom lie just outside the area: Rect(0, 0, 10, 5) contains the point (9, 4) but not
// (10, 4).
struct TRect {
    Integer Left = 0;
    Integer Top = 0;
    Integer Right = 0;
    Integer Bottom = 0;

    constexpr Integer Width() const { return Right - Left; }
    constexpr Integer Height() const { return Bottom - Top; }
    // Reversed edges also count as empty, the case in which Width or Height is negative.
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(Integer x, Integer y) { return {x, y}; }
constexpr TRect Rect(Integer l, Integer t, Integer r, Integer b) { return {l, t, r, b}; }
// Takes a size where Rect takes the far edges: Bounds(10, 20, 30, 40) has Right 40 and Bottom 60.
constexpr TRect Bounds(Integer l, Integer t, Integer w, Integer h) { return {l, t, l + w, t + h}; }

// A set over an enumeration of at most 64 values: bit n stands for the n-th value.
template <typename E>
class TSet {
    static_assert(std::is_enum_v<E>, "TSet is a set of enumeration values");

public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> values) {
        for (E v : values) Include(v);
    }
    // Takes the mask as it is, so FromBits(s.Bits()) gives back the same set.
    static constexpr TSet FromBits(std::uint64_t bits) { TSet s; s.FBits = bits; return s; }

    // The value must lie in 0 to 63, because a shift by 64 or more is undefined.
    constexpr bool Contains(E v) const { return (FBits >> Index(v)) & 1u; }
    constexpr TSet& Include(E v) { FBits |= Bit(v); return *this; }
    constexpr TSet& Exclude(E v) { FBits &= ~Bit(v); return *this; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr std::uint64_t Bits() const { return FBits; }

    // Union, and below it difference and intersection, each done as one bit operation.
    friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.FBits | b.FBits); }
    friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.FBits & ~b.FBits); }
    friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(a.FBits & b.FBits); }
    // `a` is a copy, so Include leaves the caller's set alone.
    friend constexpr TSet operator+(TSet a, E v) { return a.Include(v); }
    friend constexpr TSet operator-(TSet a, E v) { return a.Exclude(v); }
    friend constexpr bool operator==(TSet a, TSet b) = default;
    // a <= b: every member of a is in b.
    friend constexpr bool operator<=(TSet a, TSet b) { return (a.FBits & ~b.FBits) == 0; }

private:
    static constexpr unsigned Index(E v) { return static_cast<unsigned>(v); }
    // The 1 must be 64 bits wide, or values from 32 up would be shifted out of an int.
    static constexpr std::uint64_t Bit(E v) { return std::uint64_t{1} << Index(v); }
    std::uint64_t FBits = 0;
};

} // namespace vcl
