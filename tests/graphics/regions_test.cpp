/*
 * Checks pixel regions: rectangles, ellipses, rounded rectangles, their boolean combinations,
 * moving, splitting into rectangles and packing into a bit mask. A region comes from a Create
 * function or is written into a destination by CombineRgn, and is then judged through PtInRegion,
 * its bounding box or comparison with another region. Small shapes are turned into text pictures,
 * so a failure shows which pixels are wrong, while larger ones are held against a formula or a
 * pixel count. The tests share no state beyond the picture helper.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/regions.h"

using namespace vcl;

namespace {
// The region's pixels in `area` as rows of '#' and '.'.
std::string Picture(const HRGN& rgn, const TRect& area) {
    // Both loops stop before Right and Bottom, so {0, 0, 6, 4} gives four lines of six characters.
    // Pixels outside the region but inside the area show as dots, which lets a picture prove the
    // margins too.
    std::string out;
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) out += PtInRegion(rgn, x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}
} // namespace

TEST(Regions, RectanglesLeaveOutTheirRightAndBottomEdges) {
    HRGN r = CreateRectRgn(2, 1, 5, 3);
    EXPECT_EQ(Picture(r, {0, 0, 6, 4}),
              "......\n"
              "..###.\n"
              "..###.\n"
              "......\n");
    TRect box;
    EXPECT_EQ(GetRgnBox(r, box), SIMPLEREGION);
    EXPECT_EQ(box, (TRect{2, 1, 5, 3}));
    EXPECT_EQ(CreateRectRgn(5, 3, 2, 1), r);  // corners in any order
    // Left equals Right here, so the region has no pixels. The box still holds {2, 1, 5, 3} from
    // the call above, so the next check also proves that it is overwritten.
    EXPECT_EQ(GetRgnBox(CreateRectRgn(2, 2, 2, 5), box), NULLREGION);
    EXPECT_TRUE(box.IsEmpty());
}

TEST(Regions, EllipticRegionsHoldThePixelsWhoseCentresAreInside) {
    const TRect boxes[] = {{0, 0, 9, 7}, {10, 20, 50, 30}, {-5, -5, 6, 16}, {0, 0, 1, 1}, {0, 0, 2, 2}};
    for (const TRect& b : boxes) {
        HRGN e = CreateEllipticRgnIndirect(b);
        // The expected answer comes from the ellipse equation at pixel centres, hence the 0.5
        // added below. For the 2 x 2 box the centre is 1 and the half axes are 1, so pixel (0, 0)
        // gives 0.25 + 0.25 = 0.5 and is inside.
        double cx = (b.Left + b.Right) / 2.0, cy = (b.Top + b.Bottom) / 2.0;
        double a = b.Width() / 2.0, c = b.Height() / 2.0;
        for (int y = b.Top - 2; y < b.Bottom + 2; ++y)
            for (int x = b.Left - 2; x < b.Right + 2; ++x) {
                double dx = (x + 0.5 - cx) / a, dy = (y + 0.5 - cy) / c;
                double d = dx * dx + dy * dy;
                // On the curve itself, rounding in the last digits would decide the comparison, so
                // such pixels are not judged.
                if (std::abs(d - 1) < 1e-9) continue;  // exactly on the curve
                EXPECT_EQ(PtInRegion(e, x, y), d < 1) << x << "," << y;
            }
        TRect box;
        GetRgnBox(e, box);
        EXPECT_EQ(box, b);
    }
    EXPECT_EQ(Picture(CreateEllipticRgn(0, 0, 9, 7), {0, 0, 9, 7}),
              "..#####..\n"
              ".#######.\n"
              "#########\n"
              "#########\n"
              "#########\n"
              ".#######.\n"
              "..#####..\n");
}

TEST(Regions, RoundRectRegionsRoundOnlyTheCorners) {
    // A 4 x 4 corner ellipse has radius 2. Pixel (0, 0) lies 1.5 from its centre on both axes,
    // giving 0.5625 + 0.5625 = 1.125, so just that one pixel is cut from the corner.
    EXPECT_EQ(Picture(CreateRoundRectRgn(0, 0, 10, 6, 4, 4), {0, 0, 10, 6}),
              ".########.\n"
              "##########\n"
              "##########\n"
              "##########\n"
              "##########\n"
              ".########.\n");
    EXPECT_EQ(CreateRoundRectRgn(0, 0, 10, 6, 0, 0), CreateRectRgn(0, 0, 10, 6));
    // With a corner ellipse as large as the box, no straight edge is left.
    EXPECT_EQ(CreateRoundRectRgn(0, 0, 10, 6, 10, 6), CreateEllipticRgn(0, 0, 10, 6));
}

TEST(Regions, CombineRgnAppliesTheBooleanOperations) {
    // The rectangles overlap in columns 2 and 3 of rows 1 and 2, a block of four pixels that tells
    // the five modes apart.
    HRGN a = CreateRectRgn(0, 0, 4, 3), b = CreateRectRgn(2, 1, 6, 4);
    struct {
        int Mode, Kind;
        const char* Expected;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, "......\n..##..\n..##..\n......\n"},
        {RGN_OR, COMPLEXREGION, "####..\n######\n######\n..####\n"},
        {RGN_XOR, COMPLEXREGION, "####..\n##..##\n##..##\n..####\n"},
        {RGN_DIFF, COMPLEXREGION, "####..\n##....\n##....\n......\n"},
        {RGN_COPY, SIMPLEREGION, "####..\n####..\n####..\n......\n"},
    };
    for (const auto& c : cases) {
        HRGN dest;
        EXPECT_EQ(CombineRgn(dest, a, b, c.Mode), c.Kind) << c.Mode;
        EXPECT_EQ(Picture(dest, {0, 0, 6, 4}), c.Expected) << c.Mode;
    }
    // Starting from a copy of a makes it visible that an unknown mode leaves the destination as it
    // was.
    HRGN dest = a;
    EXPECT_EQ(CombineRgn(dest, a, b, 99), RGN_ERROR);
    EXPECT_EQ(dest, a);
    EXPECT_EQ(CombineRgn(dest, a, a, RGN_DIFF), NULLREGION);
    // The destination may be one of the sources.
    CombineRgn(a, a, b, RGN_OR);
    // Pixel (5, 3) belongs to b alone, so finding it in a proves that the union was stored there.
    EXPECT_TRUE(PtInRegion(a, 5, 3));
}

TEST(Regions, EqualShapesCompareEqualHoweverTheyWereBuilt) {
    HRGN halves;
    CombineRgn(halves, CreateRectRgn(0, 0, 5, 10), CreateRectRgn(5, 0, 10, 10), RGN_OR);
    EXPECT_TRUE(EqualRgn(halves, CreateRectRgn(0, 0, 10, 10)));
    EXPECT_EQ(halves.Kind(), SIMPLEREGION);
    HRGN rows;
    CombineRgn(rows, CreateRectRgn(0, 0, 10, 4), CreateRectRgn(0, 4, 10, 10), RGN_OR);
    // One region was joined from left and right halves, the other from top and bottom parts, so
    // equality must not depend on how the area was cut.
    EXPECT_EQ(rows, halves);
    EXPECT_FALSE(EqualRgn(rows, CreateRectRgn(0, 0, 10, 9)));
}

TEST(Regions, OffsetMovesAndRectsCoverExactlyTheRegion) {
    HRGN ring;
    CombineRgn(ring, CreateEllipticRgn(0, 0, 20, 16), CreateEllipticRgn(4, 4, 16, 12), RGN_DIFF);
    HRGN moved = ring;
    EXPECT_EQ(OffsetRgn(moved, 30, -5), COMPLEXREGION);
    for (int y = -2; y < 18; ++y)
        for (int x = -2; x < 22; ++x) EXPECT_EQ(PtInRegion(moved, x + 30, y - 5), PtInRegion(ring, x, y));
    // The rectangles are disjoint and add up to the region.
    HRGN rebuilt;
    int area = 0;
    for (const TRect& r : ring.Rects()) {
        // The check runs before the rectangle is added, so it compares each one with the union of
        // those before it.
        EXPECT_FALSE(RectInRegion(rebuilt, r));
        CombineRgn(rebuilt, rebuilt, CreateRectRgnIndirect(r), RGN_OR);
        area += r.Width() * r.Height();
    }
    EXPECT_EQ(rebuilt, ring);
    int counted = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) counted += PtInRegion(ring, x, y);
    EXPECT_EQ(area, counted);
    EXPECT_TRUE(RectInRegion(ring, {0, 7, 1, 8}));
    // This rectangle lies wholly in the hole, although it is well inside the bounding box.
    EXPECT_FALSE(RectInRegion(ring, {8, 6, 12, 10}));
}

TEST(Regions, ToMaskPacksOneBitPerPixelLeastSignificantFirst) {
    HRGN r = CreateRectRgn(1, 0, 10, 2);
    // Takes out the single pixel (3, 1), so rows 0 and 1 get different bytes.
    CombineRgn(r, r, CreateRectRgn(3, 1, 4, 2), RGN_DIFF);
    std::vector<std::uint8_t> mask = r.ToMask(12, 3);
    ASSERT_EQ(mask.size(), 6u);  // 2 bytes per row
    // Columns 1 to 7 set bits 1 to 7, which is 0xFE, and columns 8 and 9 set the two low bits of
    // the next byte. Row 1 lacks bit 3, so 0xFE becomes 0xF6.
    EXPECT_EQ(mask[0], 0xFE);
    EXPECT_EQ(mask[1], 0x03);
    EXPECT_EQ(mask[2], 0xF6);
    EXPECT_EQ(mask[3], 0x03);
    EXPECT_EQ(mask[4], 0x00);
    EXPECT_EQ(mask[5], 0x00);
    EXPECT_TRUE(r.ToMask(0, 5).empty());
}
