/*
 * Draws arcs, pies, chords, angle arcs and flood fills on a small canvas and checks the result
 * pixel by pixel. Most tests clear the canvas, draw, and then compare single pixels, the set of
 * inked pixels or a text picture, often with an ellipse drawn on the same canvas as the reference.
 * Pen and brush settings stay on the canvas between steps, so the order in which a test sets them
 * matters. The last test draws on a PDF surface instead and judges the bytes that cairo writes.
 */
#include <cairo-pdf.h>
#include <cairo.h>

#include "canvas_fixture.h"
#include "graphics/regions.h"

using namespace vcl;
using vcl::test::CanvasTest;

namespace {

class ArcsTest : public CanvasTest {
protected:
    // The pixels not white within `area`.
    std::vector<TPoint> Ink(const TRect& area) {
        // The right and bottom edges are exclusive, and the points come out row by row from the
        // top.
        std::vector<TPoint> ink;
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x)
                if (Canvas.Pixels(x, y) != clWhite) ink.push_back({x, y});
        return ink;
    }
};

struct TProbe {
    int X, Y;
    TColor Color;
};

} // namespace

// Start and end ray both pass through (50, 7), to the right of every box. Equal rays must mean the
// full turn and not an empty arc, and the pixels must match Ellipse at each pen width.
TEST_F(ArcsTest, AnArcFromARayToItselfIsTheEllipsesOutline) {
    struct {
        TRect Box;
        int Width;
    } cases[] = {{{1, 1, 12, 9}, 1}, {{2, 3, 30, 20}, 1}, {{4, 4, 40, 30}, 3}, {{3, 2, 9, 40}, 2}};
    // Ellipse would fill its inside with the brush while Arc draws the line alone, so the pictures
    // are comparable only with a clear brush.
    Canvas.Brush()->SetStyle(bsClear);
    for (const auto& c : cases) {
        Canvas.Pen()->SetWidth(c.Width);
        Clear(clWhite);
        Canvas.Ellipse(c.Box);
        std::string ellipse = Picture({0, 0, 64, 48});
        Clear(clWhite);
        Canvas.Arc(c.Box.Left, c.Box.Top, c.Box.Right, c.Box.Bottom, 50, 7, 50, 7);
        EXPECT_EQ(Picture({0, 0, 64, 48}), ellipse) << "width " << c.Width << " box " << c.Box.Left << "," << c.Box.Top;
    }
}

TEST_F(ArcsTest, ArcsRunCounterClockwiseFromTheStartRayToTheEndRay) {
    // The box spans pixels 0 to 20, which puts the centre at (10, 10). A ray through (30, 10)
    // therefore points right and one through (10, -5) points up. Going counter-clockwise from
    // right to top passes (17, 3); with the rays swapped, the arc covers the rest.
    Canvas.Ellipse(0, 0, 21, 21);
    std::vector<TPoint> outline = Ink({0, 0, 21, 21});
    auto onOutline = [&](TPoint p) { return std::find(outline.begin(), outline.end(), p) != outline.end(); };
    struct {
        TPoint From, To;
        std::vector<TPoint> Inked, Blank;
    } cases[] = {
        // Right to top: the upper right quarter.
        {{30, 10}, {10, -5}, {{20, 10}, {17, 3}, {10, 0}}, {{3, 3}, {0, 10}, {10, 20}, {17, 17}}},
        // Top to right: the other three quarters.
        {{10, -5}, {30, 10}, {{3, 3}, {0, 10}, {10, 20}, {17, 17}}, {{17, 3}}},
        // Rays far outside the box count by their direction only.
        {{-100, 10}, {10, 500}, {{0, 10}, {3, 17}, {10, 20}}, {{17, 3}, {17, 17}, {3, 3}}},
    };
    for (const auto& c : cases) {
        Clear(clWhite);
        Canvas.Arc(0, 0, 21, 21, c.From.X, c.From.Y, c.To.X, c.To.Y);
        // The whole canvas is scanned, so a stray pixel anywhere fails, as does an arc that rounds
        // differently from Ellipse.
        for (TPoint p : Ink({0, 0, 64, 48})) EXPECT_TRUE(onOutline(p)) << p.X << "," << p.Y << " is off the ellipse";
        for (TPoint p : c.Inked) EXPECT_EQ(Canvas.Pixels(p.X, p.Y), clBlack) << p.X << "," << p.Y;
        for (TPoint p : c.Blank) EXPECT_EQ(Canvas.Pixels(p.X, p.Y), clWhite) << p.X << "," << p.Y;
    }
    // Arc never fills, whatever the brush.
    Clear(clWhite);
    Canvas.Brush()->SetColor(clBlue);
    // Equal rays enclose the centre completely, so a filling Arc would turn (10, 10) blue.
    Canvas.Arc(0, 0, 21, 21, 30, 10, 30, 10);
    EXPECT_EQ(Canvas.Pixels(10, 10), clWhite);
}

TEST_F(ArcsTest, PiesAndChordsCloseTheArcAndFillWithTheBrush) {
    Canvas.Brush()->SetColor(clBlue);
    Canvas.Pie(0, 0, 21, 21, 30, 10, 10, -5);
    for (const TProbe& p : std::vector<TProbe>{
             {14, 6, clBlue}, {17, 8, clBlue},                     // the filled quarter
             {15, 10, clBlack}, {10, 5, clBlack}, {10, 10, clBlack},  // the radii and the centre
             {6, 14, clWhite}, {14, 14, clWhite}, {6, 6, clWhite},   // the other quarters
         })
        EXPECT_EQ(Canvas.Pixels(p.X, p.Y), p.Color) << "pie at " << p.X << "," << p.Y;

    Clear(clWhite);
    // The chord runs from (20, 10) to (10, 0), along y = x - 10. (15, 5) lies on it, (16, 4) is on
    // the arc's side and gets the brush, and (12, 8) is on the centre's side and stays white.
    Canvas.Chord(0, 0, 21, 21, 30, 10, 10, -5);
    for (const TProbe& p : std::vector<TProbe>{
             {15, 5, clBlack},                    // on the chord
             {17, 3, clBlack}, {16, 4, clBlue},   // the arc and the segment between
             {12, 8, clWhite}, {10, 10, clWhite}, // the centre's side of the chord
         })
        EXPECT_EQ(Canvas.Pixels(p.X, p.Y), p.Color) << "chord at " << p.X << "," << p.Y;

    // The filled area stays inside the ellipse, with and without a pen.
    for (TPenStyle style : {psSolid, psClear}) {
        Canvas.Pen()->SetStyle(style);
        Clear(clWhite);
        Canvas.Ellipse(2, 2, 40, 30);
        // The region starts empty for each pen style and gathers the ellipse's own pixels one by
        // one, so the pie is held to what Ellipse really painted with that pen.
        HRGN ellipse;
        for (TPoint p : Ink({0, 0, 64, 48})) ellipse = HRGN::Combine(ellipse, HRGN(TRect{p.X, p.Y, p.X + 1, p.Y + 1}), RGN_OR);
        Clear(clWhite);
        // The rays point left and then right; counter-clockwise from the left goes through the
        // bottom, which gives the lower half.
        Canvas.Pie(2, 2, 40, 30, 0, 16, 50, 16);
        std::vector<TPoint> ink = Ink({0, 0, 64, 48});
        // Without this the two loops below would pass on an empty canvas. Half of a 38 by 28
        // ellipse is about 418 pixels, so 300 leaves room for the edges.
        EXPECT_GT(ink.size(), 300u);
        for (TPoint p : ink) EXPECT_TRUE(ellipse.Contains(p.X, p.Y)) << p.X << "," << p.Y;
        // The lower half: nothing above the centre row.
        for (TPoint p : ink) EXPECT_GE(p.Y, 15) << p.X << "," << p.Y;
    }
}

// Angles are in degrees, counter-clockwise from the right, with y growing downwards. Centre (10,
// 10), radius 8 and 0 + 90 end at (10, 2). For 45 the offset is 5.66 each way, which rounds to
// (16, 4); a sweep of 720 draws the full circle and ends there again.
TEST_F(ArcsTest, AngleArcDrawsTheLeadLineAndTheArcAndMovesThePen) {
    struct {
        double Start, Sweep;
        TPoint Begin, End;
        std::vector<TPoint> Inked, Blank;
    } cases[] = {
        {0, 90, {18, 10}, {10, 2}, {{24, 10}, {18, 10}, {16, 4}, {10, 2}}, {{2, 10}, {10, 18}}},
        {0, -90, {18, 10}, {10, 18}, {{24, 10}, {18, 10}, {16, 16}, {10, 18}}, {{10, 2}, {2, 10}}},
        {90, 180, {10, 2}, {10, 18}, {{20, 6}, {10, 2}, {2, 10}, {10, 18}}, {{18, 10}, {16, 16}}},
        {45, 720, {16, 4}, {16, 4}, {{18, 10}, {2, 10}, {10, 18}, {10, 2}}, {}},
    };
    for (const auto& c : cases) {
        Clear(clWhite);
        // The pen position is where the lead line starts. For start angle 90 the line goes to (10,
        // 2), so its midpoint (20, 6) must be inked.
        Canvas.MoveTo(30, 10);
        Canvas.AngleArc(10, 10, 8, c.Start, c.Sweep);
        EXPECT_EQ(Canvas.Pixels(30, 10), clBlack) << c.Start << " lead line";
        EXPECT_EQ(Canvas.Pixels(c.Begin.X, c.Begin.Y), clBlack) << c.Start << " arc start";
        for (TPoint p : c.Inked) EXPECT_EQ(Canvas.Pixels(p.X, p.Y), clBlack) << c.Start << "+" << c.Sweep << " at " << p.X << "," << p.Y;
        for (TPoint p : c.Blank) EXPECT_EQ(Canvas.Pixels(p.X, p.Y), clWhite) << c.Start << "+" << c.Sweep << " at " << p.X << "," << p.Y;
        EXPECT_EQ(Canvas.PenPos(), c.End) << c.Start << "+" << c.Sweep;
    }
}

TEST_F(ArcsTest, FloodFillFillsTheSurfaceOrUpToTheBorder) {
    auto frame = [&] {
        Clear(clWhite);
        // The clear brush keeps the inside of the box white; the solid red one set at the end is
        // for the fills. LineTo leaves out its last point, so the divider covers rows 0 to 4.
        Canvas.Brush()->SetStyle(bsClear);
        Canvas.Rectangle(1, 1, 7, 5);
        Canvas.MoveTo(3, 0);
        Canvas.LineTo(3, 5);  // splits the box in two
        Canvas.Brush()->SetStyle(bsSolid);
        Canvas.Brush()->SetColor(clRed);
    };
    frame();
    Canvas.FloodFill(4, 2, clWhite, fsSurface);
    EXPECT_EQ(Picture({0, 0, 8, 6}, {{clBlack, '#'}, {clRed, 'r'}}),
              "...#....\n"
              ".######.\n"
              ".#.#rr#.\n"
              ".#.#rr#.\n"
              ".######.\n"
              "........\n");
    frame();
    // A border fill spreads over any colour but black. It gets past the divider's tip in row 0 by
    // going round the box underneath, and never enters the box.
    Canvas.FloodFill(0, 0, clBlack, fsBorder);
    EXPECT_EQ(Picture({0, 0, 8, 6}, {{clBlack, '#'}, {clRed, 'r'}}),
              "rrr#rrrr\n"
              "r######r\n"
              "r#.#..#r\n"
              "r#.#..#r\n"
              "r######r\n"
              "rrrrrrrr\n");
    // A start pixel that does not qualify fills nothing; the clip stops the fill.
    frame();
    // (1, 1) is black, so a surface fill of white does nothing there. The border fill after it
    // starts on a white pixel and colours the left compartment.
    Canvas.FloodFill(1, 1, clWhite, fsSurface);
    Canvas.FloodFill(2, 2, clBlack, fsBorder);
    EXPECT_EQ(Canvas.Pixels(2, 2), clRed);
    // The clip ends before column 5 and row 4, so the fill from (4, 2) reaches (4, 3) but not (5,
    // 3), although both belong to the same white area.
    HRGN clip = CreateRectRgn(0, 0, 5, 4);
    SelectClipRgn(Canvas, clip);
    Canvas.FloodFill(4, 2, clWhite, fsSurface);
    SelectClipRgn(Canvas, nullptr);
    EXPECT_EQ(Canvas.Pixels(4, 3), clRed);
    EXPECT_EQ(Canvas.Pixels(5, 3), clWhite);
    EXPECT_EQ(Canvas.Pixels(40, 40), clWhite);
}

TEST(ArcsOnPaper, VectorSurfacesDrawArcsAsPathsAndDoNotFloodFill) {
    std::string pdf;
    // Cairo passes back the closure pointer given at creation, here the string. The lambda
    // captures nothing, so it converts to the plain function pointer that cairo expects.
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* page = cairo_pdf_surface_create_for_stream(write, &pdf, 200, 150);
    {
        // The inner scope destroys the canvas before the surface is finished. The PDF is complete
        // only after cairo_surface_finish, so the size is checked after that.
        TCanvas canvas(page);
        for (int i = 0; i < 30; ++i) {
            canvas.Arc(i, i, 150, 120, 200, i, 0, 150);
            canvas.Pie(i, i, 150, 120, 0, i, 200, 150);
            canvas.Chord(i, i, 150, 120, i, 0, 100, 150);
            canvas.AngleArc(100, 70, 20 + i, i, 200);
        }
        canvas.FloodFill(5, 5, clWhite, fsSurface);
    }
    cairo_surface_finish(page);
    cairo_surface_destroy(page);
    // The loop draws 120 shapes, which stay small as paths. A bitmap in a PDF is an object of
    // subtype /Image, so its absence shows that neither the arcs nor the flood fill turned the
    // page into pixels.
    EXPECT_LT(pdf.size(), 20000u);
    EXPECT_EQ(pdf.find("/Image"), std::string::npos);
}
