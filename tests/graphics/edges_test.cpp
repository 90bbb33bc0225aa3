/*
 * Draws small bevels and frames and compares them, pixel by pixel, with pictures made of letters.
 * The fixture's Picture turns colours into letters through kBevel. White has no letter there, so a
 * white highlight line looks the same as untouched background, a dot. Right and bottom edges are
 * exclusive: a rectangle ending at 7 paints up to column 6.
 */
#include "canvas_fixture.h"
#include "graphics/edges.h"

using namespace vcl;
using vcl::test::CanvasTest;

namespace {
const std::map<TColor, char> kBevel = {
    {0xDFDFDF, 'l'},  // cl3DLight
    {0x000000, 'd'},  // cl3DDkShadow
    {0x808080, 's'},  // clBtnShadow
    {0xC0C0C0, 'f'},  // clBtnFace
};
} // namespace

TEST_F(CanvasTest, DrawEdgeRaisedPutsTheFourColoursOnTheirLines) {
    TRect r{1, 1, 7, 6};
    EXPECT_TRUE(DrawEdge(Canvas, r, EDGE_RAISED, BF_RECT));
    // Outer: 3D light top-left, dark shadow bottom-right; inner: highlight (white) and shadow.
    EXPECT_EQ(Picture({0, 0, 8, 7}, kBevel),
              "........\n"
              ".llllld.\n"
              ".l...sd.\n"
              ".l...sd.\n"
              ".lssssd.\n"
              ".dddddd.\n"
              "........\n");
    EXPECT_EQ(r, (TRect{1, 1, 7, 6}));  // no BF_ADJUST
}

TEST_F(CanvasTest, DrawEdgeKindsAndFlags) {
    // The pictures are one column wider than the rectangle, to show that nothing spills over its
    // right edge. BF_ADJUST moves a side in by one pixel per line drawn: the two lines of
    // EDGE_SUNKEN turn {0, 0, 6, 5} into {2, 2, 4, 3}, while BDR_RAISEDOUTER with left and top
    // moves just those two sides by one.
    struct {
        Cardinal Edge, Flags;
        const char* Expected;
        TRect Adjusted;
    } cases[] = {
        {EDGE_SUNKEN, BF_RECT | BF_ADJUST,
         "sssss..\nsdddl..\nsd..l..\nsllll..\n.......\n", {2, 2, 4, 3}},
        {EDGE_ETCHED, BF_RECT,
         "sssss..\ns...s..\ns...s..\nsssss..\n.......\n", {0, 0, 6, 5}},
        {EDGE_BUMP, BF_RECT | BF_MIDDLE,
         "llllld.\nldddld.\nldffld.\nllllld.\ndddddd.\n", {0, 0, 6, 5}},
        {EDGE_RAISED, BF_RECT | BF_SOFT,
         ".....d.\n.lllsd.\n.l..sd.\n.ssssd.\ndddddd.\n", {0, 0, 6, 5}},
        {BDR_RAISEDOUTER, BF_LEFT | BF_TOP | BF_ADJUST,
         "llllll.\nl......\nl......\nl......\nl......\n", {1, 1, 6, 5}},
        {EDGE_SUNKEN, BF_BOTTOM,
         ".......\n.......\n.......\nllllll.\n.......\n", {0, 0, 6, 5}},
        {EDGE_RAISED, BF_RECT | BF_FLAT | BF_MIDDLE,
         "ssssss.\nsffffs.\nsffffs.\nsffffs.\nssssss.\n", {0, 0, 6, 5}},
    };
    for (const auto& c : cases) {
        // The cases share one canvas, so the previous bevel has to go first.
        Clear(clWhite);
        TRect r{0, 0, 6, 5};
        DrawEdge(Canvas, r, c.Edge, c.Flags);
        EXPECT_EQ(Picture({0, 0, 7, 5}, kBevel), c.Expected) << c.Edge << " " << c.Flags;
        EXPECT_EQ(r, c.Adjusted) << c.Edge << " " << c.Flags;
    }
}

TEST_F(CanvasTest, DrawEdgeLeavesTheCanvasToolsAlone) {
    Canvas.Pen()->SetColor(clRed);
    Canvas.Brush()->SetColor(clLime);
    int changes = 0;
    // The handlers are set after the colours, so the count covers DrawEdge alone. Setting a colour
    // and restoring it afterwards would also fail here.
    Canvas.Pen()->OnChange = [&](TObject*) { ++changes; };
    Canvas.Brush()->OnChange = [&](TObject*) { ++changes; };
    DrawEdge(Canvas, TRect{0, 0, 10, 10}, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Canvas.Pen()->Color(), clRed);
    EXPECT_EQ(Canvas.Brush()->Color(), clLime);
    // With no edge style there is nothing to draw, and the result is false.
    EXPECT_FALSE(DrawEdge(Canvas, TRect{0, 0, 10, 10}, 0, BF_RECT));
}

TEST_F(CanvasTest, Frame3DDrawsNestedFramesAndShrinksTheRectangle) {
    TRect r{1, 1, 7, 6};
    Frame3D(Canvas, r, clBtnShadow, cl3DDkShadow, 2);
    // Two frames of one pixel take two from each side. In both frames the top right and bottom
    // left corners belong to the second colour, and the inside is left unpainted.
    EXPECT_EQ(r, (TRect{3, 3, 5, 4}));
    EXPECT_EQ(Picture({0, 0, 8, 7}, kBevel),
              "........\n"
              ".sssssd.\n"
              ".ssssdd.\n"
              ".ss..dd.\n"
              ".sddddd.\n"
              ".dddddd.\n"
              "........\n");
}
