/*
 * Pins down canvas drawing pixel by pixel: fills, lines, shapes, pen modes, brushes, clipping,
 * copying, change events and locking. Most tests set the pen or brush, draw on the fixture's white
 * 64 by 48 surface, and compare the result with a text picture, single pixels or the bounding box
 * of the non-white pixels. Reading goes through the same canvas as drawing, so the clip and the
 * attached context affect what a test sees. Rectangles exclude their right column and bottom row
 * throughout.
 */
#include <cairo.h>

#include "canvas_fixture.h"
#include "graphics/bitmap.h"
#include "graphics/regions.h"

using namespace vcl;
using vcl::test::CanvasTest;

TEST_F(CanvasTest, FillRectFillsExactlyTheRectangle) {
    // The rectangle {2, 1, 6, 3} covers columns 2 to 5 and rows 1 to 2.
    Canvas.Brush()->SetColor(clRed);
    Canvas.FillRect({2, 1, 6, 3});
    EXPECT_EQ(Picture({0, 0, 8, 4}, {{clRed, 'r'}}),
              "........\n"
              "..rrrr..\n"
              "..rrrr..\n"
              "........\n");
    // A clear brush fills nothing; Pen.Mode does not apply to FillRect.
    Canvas.Brush()->SetStyle(bsClear);
    Canvas.FillRect({0, 0, 8, 4});
    // Setting a colour also makes a clear brush solid again; without that the blue fill below
    // would paint nothing.
    Canvas.Brush()->SetColor(clBlue);
    Canvas.Pen()->SetMode(pmXor);
    Canvas.FillRect({6, 0, 7, 1});
    EXPECT_EQ(Canvas.Pixels(6, 0), clBlue);
    EXPECT_EQ(Canvas.Pixels(2, 1), clRed);
}

TEST_F(CanvasTest, FrameRectDrawsTheBorderInTheBrushColour) {
    Canvas.Brush()->SetColor(clBlue);
    // The pen gets a different colour so that a frame drawn with it would show as '?' in the
    // picture.
    Canvas.Pen()->SetColor(clRed);
    Canvas.FrameRect({1, 1, 6, 5});
    EXPECT_EQ(Picture({0, 0, 7, 6}, {{clBlue, 'b'}}),
              ".......\n"
              ".bbbbb.\n"
              ".b...b.\n"
              ".b...b.\n"
              ".bbbbb.\n"
              ".......\n");
}

// The end pixel is left to the next segment, so joined lines paint each joint once, which matters
// for modes such as pmXor. In the sloped case (0, 0) to (6, 2) the row is x / 3 rounded: columns 0
// and 1 fall in row 0, columns 2 to 4 in row 1, column 5 in row 2, and column 6 is omitted. A line
// of zero length paints nothing but still sets the pen position.
TEST_F(CanvasTest, LineToLeavesOutTheEndPixelAndMovesThePen) {
    struct {
        TPoint From, To;
        const char* Expected;
    } cases[] = {
        {{1, 1}, {5, 1}, ".......\n.####..\n.......\n.......\n"},
        {{5, 2}, {1, 2}, ".......\n.......\n..####.\n.......\n"},
        {{1, 0}, {1, 3}, ".#.....\n.#.....\n.#.....\n.......\n"},
        {{0, 0}, {3, 3}, "#......\n.#.....\n..#....\n.......\n"},
        {{0, 0}, {6, 2}, "##.....\n..###..\n.....#.\n.......\n"},
        {{2, 2}, {2, 2}, ".......\n.......\n.......\n.......\n"},
    };
    for (const auto& c : cases) {
        Clear(clWhite);
        Canvas.MoveTo(c.From.X, c.From.Y);
        Canvas.LineTo(c.To.X, c.To.Y);
        EXPECT_EQ(Picture({0, 0, 7, 4}), c.Expected) << c.From.X << "," << c.From.Y << " -> " << c.To.X << "," << c.To.Y;
        EXPECT_EQ(Canvas.PenPos(), c.To);
    }
}

TEST_F(CanvasTest, PolylineJoinsThePointsAndKeepsThePenPosition) {
    Canvas.MoveTo(9, 9);
    // The last point (0, 2) stays white, as with LineTo, while the inner corners are painted by
    // the segments that start there.
    Canvas.Polyline({{0, 0}, {3, 0}, {3, 2}, {0, 2}});
    EXPECT_EQ(Picture({0, 0, 5, 3}),
              "####.\n"
              "...#.\n"
              ".###.\n");
    EXPECT_EQ(Canvas.PenPos(), (TPoint{9, 9}));
}

// The dot pattern is 3 pixels on and 3 off, so 14 pixels hold two full periods and 2 pixels of a
// third dot. The dash-dot pattern is 9 on, 6 off, 3 on, 6 off: 24 pixels, leaving 6 of the next
// dash in a line of 30.
TEST_F(CanvasTest, StyledPensDrawTheirPatternWithTheBackgroundInTheGaps) {
    Canvas.Pen()->SetStyle(psDot);
    Canvas.Brush()->SetStyle(bsClear);
    Canvas.MoveTo(0, 0);
    Canvas.LineTo(14, 0);
    // With a solid brush the gaps take the brush colour.
    Canvas.Brush()->SetColor(clLime);
    Canvas.MoveTo(0, 1);
    Canvas.LineTo(14, 1);
    Canvas.Pen()->SetStyle(psDashDot);
    // The colour set above made the brush solid, so it has to be cleared again for the gaps to
    // stay white.
    Canvas.Brush()->SetStyle(bsClear);
    Canvas.MoveTo(0, 2);
    Canvas.LineTo(30, 2);
    EXPECT_EQ(Picture({0, 0, 30, 3}, {{clBlack, '#'}, {clLime, 'g'}}),
              "###...###...##................\n"
              "###ggg###ggg##................\n"
              "#########......###......######\n");
}

TEST_F(CanvasTest, WidePensAreCentredOnTheLine) {
    Canvas.Pen()->SetWidth(3);
    Canvas.MoveTo(2, 3);
    Canvas.LineTo(8, 3);
    // A 3-pixel pen on row 3 covers rows 2 to 4, and Bottom is exclusive, hence 5.
    TRect ink = InkBox();
    EXPECT_EQ(ink.Top, 2);
    EXPECT_EQ(ink.Bottom, 5);
    EXPECT_EQ(Canvas.Pixels(5, 2), clBlack);
    EXPECT_EQ(Canvas.Pixels(5, 4), clBlack);
    // Dashed styles need a 1-pixel pen; wider pens draw solid.
    Clear(clWhite);
    Canvas.Pen()->SetStyle(psDot);
    Canvas.MoveTo(2, 3);
    Canvas.LineTo(20, 3);
    // These 14 columns are longer than the 6-pixel dot period, so a dotted line could not pass.
    for (int x = 4; x < 18; ++x) EXPECT_EQ(Canvas.Pixels(x, 3), clBlack) << x;
}

TEST_F(CanvasTest, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    Canvas.Brush()->SetColor(clRed);
    Canvas.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Picture({0, 0, 7, 6}, {{clBlack, '#'}, {clRed, 'r'}}),
              ".......\n"
              ".#####.\n"
              ".#rrr#.\n"
              ".#rrr#.\n"
              ".#####.\n"
              ".......\n");
    // Without a pen the fill is one pixel smaller at the right and bottom.
    Clear(clWhite);
    // With the pen gone, {1, 1, 6, 5} fills columns 1 to 4 and rows 1 to 3.
    Canvas.Pen()->SetStyle(psClear);
    Canvas.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Picture({0, 0, 7, 6}, {{clRed, 'r'}}),
              ".......\n"
              ".rrrr..\n"
              ".rrrr..\n"
              ".rrrr..\n"
              ".......\n"
              ".......\n");
}

// A centred 3-pixel outline runs along columns 10 and 19, covering 9 to 11 and 18 to 20, so the
// ink reaches one pixel beyond the box on each side. With psInsideFrame the left edge moves to
// columns 10 to 12, which makes column 13 the first one inside.
TEST_F(CanvasTest, WideRectangleOutlinesStayInsideWithInsideFrame) {
    Canvas.Brush()->SetStyle(bsClear);
    Canvas.Pen()->SetWidth(3);
    Canvas.Rectangle(10, 10, 20, 20);
    EXPECT_EQ(InkBox(), (TRect{9, 9, 21, 21}));
    Clear(clWhite);
    Canvas.Pen()->SetStyle(psInsideFrame);
    Canvas.Rectangle(10, 10, 20, 20);
    EXPECT_EQ(InkBox(), (TRect{10, 10, 20, 20}));
    EXPECT_EQ(Canvas.Pixels(12, 15), clBlack);
    EXPECT_EQ(Canvas.Pixels(13, 15), clWhite);
}

TEST_F(CanvasTest, EllipseStaysInsideItsBoundingBoxAndTouchesEverySide) {
    struct {
        TRect Box;
        Integer PenWidth;
    } cases[] = {{{10, 5, 40, 25}, 1}, {{3, 3, 11, 9}, 1}, {{5, 5, 45, 40}, 4}, {{20, 20, 21, 30}, 1}};
    // The boxes include a 4-pixel pen, kept within its box by psInsideFrame, and a box one pixel
    // wide, which is all outline.
    for (const auto& c : cases) {
        Clear(clWhite);
        Canvas.Pen()->SetWidth(c.PenWidth);
        Canvas.Pen()->SetStyle(psInsideFrame);
        Canvas.Brush()->SetColor(clYellow);
        Canvas.Ellipse(c.Box);
        EXPECT_EQ(InkBox(), c.Box);
        // The painted pixels are exactly those of the elliptic region of the box.
        HRGN region = CreateEllipticRgnIndirect(c.Box);
        // ASSERT ends the test at the first mismatch instead of reporting up to 3072 pixels.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(Canvas.Pixels(x, y) != clWhite, PtInRegion(region, x, y)) << x << "," << y;
        // Narrow boxes have no interior to probe, so the fill, edge and corner checks are skipped
        // for them.
        if (c.Box.Width() > 4) {
            EXPECT_EQ(Canvas.Pixels((c.Box.Left + c.Box.Right) / 2, (c.Box.Top + c.Box.Bottom) / 2), clYellow);
            EXPECT_EQ(Canvas.Pixels(c.Box.Left, (c.Box.Top + c.Box.Bottom) / 2), clBlack);
            EXPECT_EQ(Canvas.Pixels(c.Box.Left, c.Box.Top), clWhite);
        }
    }
}

TEST_F(CanvasTest, RoundRectRoundsItsCornersInsideTheBox) {
    Canvas.Brush()->SetColor(clYellow);
    // The box ends before column 30 and row 20, so its bottom right corner pixel is (29, 19).
    Canvas.RoundRect(4, 4, 30, 20, 10, 10);
    EXPECT_EQ(InkBox(), (TRect{4, 4, 30, 20}));
    EXPECT_EQ(Canvas.Pixels(4, 4), clWhite);
    EXPECT_EQ(Canvas.Pixels(29, 19), clWhite);
    EXPECT_EQ(Canvas.Pixels(17, 4), clBlack);
    EXPECT_EQ(Canvas.Pixels(4, 12), clBlack);
    EXPECT_EQ(Canvas.Pixels(17, 12), clYellow);
}

// Unlike Rectangle, the outline passes through the given points themselves, so column 7 and row 5
// are painted. The side from the last point back to the first is drawn without repeating that
// point.
TEST_F(CanvasTest, PolygonFillsEvenOddAndOutlinesClosed) {
    Canvas.Brush()->SetColor(clRed);
    Canvas.Polygon({{1, 1}, {7, 1}, {7, 5}, {1, 5}});
    EXPECT_EQ(Picture({0, 0, 9, 7}, {{clBlack, '#'}, {clRed, 'r'}}),
              ".........\n"
              ".#######.\n"
              ".#rrrrr#.\n"
              ".#rrrrr#.\n"
              ".#rrrrr#.\n"
              ".#######.\n"
              ".........\n");
}

TEST_F(CanvasTest, PenModesCombineThePenWithThePixels) {
    Canvas.Pen()->SetColor(clRed);
    Canvas.Pen()->SetMode(pmXor);
    Canvas.MoveTo(0, 0);
    Canvas.LineTo(10, 0);
    EXPECT_EQ(Canvas.Pixels(3, 0), static_cast<TColor>(0xFFFF00));  // white xor red
    Canvas.MoveTo(0, 0);
    Canvas.LineTo(10, 0);
    EXPECT_EQ(Canvas.Pixels(3, 0), clWhite);  // a second xor restores

    // The modes work bitwise on 0xBBGGRR values, with red as 0x0000FF. For example, pmMerge over
    // blue gives 0xFF0000 or 0x0000FF, which is fuchsia, and pmMaskPenNot over blue gives red and
    // not blue, which is red.
    struct {
        TPenMode Mode;
        TColor Under;
        TColor Result;
    } cases[] = {
        {pmNot, clWhite, clBlack},         {pmNot, 0x123456, 0xEDCBA9},   {pmCopy, clWhite, clRed},
        {pmNop, clLime, clLime},           {pmBlack, clWhite, clBlack},   {pmWhite, clBlack, clWhite},
        {pmNotCopy, clWhite, 0xFFFF00},    {pmMerge, clBlue, clFuchsia},  {pmMask, clFuchsia, clRed},
        {pmNotXor, clWhite, clRed},        {pmMaskPenNot, clBlue, clRed}, {pmMergeNotPen, clBlack, 0xFFFF00},
    };
    for (const auto& c : cases) {
        // Clear fills with the brush, which ignores Pen.Mode, so the mode left by the previous
        // case does not disturb the ground.
        Clear(c.Under);
        Canvas.Pen()->SetMode(c.Mode);
        Canvas.MoveTo(0, 1);
        Canvas.LineTo(10, 1);
        EXPECT_EQ(Canvas.Pixels(4, 1), c.Result) << TypeInfo<TPenMode>()->EnumName(c.Mode);
        EXPECT_EQ(Canvas.Pixels(4, 2), c.Under);
    }
}

TEST_F(CanvasTest, HatchedBrushesDrawLinesAndLeaveTheGaps) {
    Clear(clLime);
    Canvas.Brush()->SetColor(clBlue);
    Canvas.Brush()->SetStyle(bsHorizontal);
    Canvas.FillRect({0, 0, 16, 16});
    // The lines lie on rows 0 and 8, one in each 8.
    for (int y = 0; y < 16; ++y) EXPECT_EQ(Canvas.Pixels(5, y), y % 8 == 0 ? clBlue : clLime) << y;
    Canvas.Brush()->SetStyle(bsFDiagonal);
    Clear(clLime);
    Canvas.FillRect({0, 0, 16, 16});
    // Row 3 lies between the horizontal lines drawn earlier, so it is still lime before the
    // diagonal fill. The diagonals pass where x minus y is a multiple of 8: 0 at (3, 3) and 8 at
    // (11, 3), but 1 at (4, 3).
    EXPECT_EQ(Canvas.Pixels(3, 3), clBlue);
    EXPECT_EQ(Canvas.Pixels(11, 3), clBlue);
    EXPECT_EQ(Canvas.Pixels(4, 3), clLime);
}

TEST_F(CanvasTest, BitmapBrushesTileTheirPattern) {
    TBitmap pattern;
    pattern.SetSize(2, 2);
    pattern.Canvas()->SetPixels(0, 0, clRed);
    pattern.Canvas()->SetPixels(1, 1, clRed);
    Canvas.Brush()->SetBitmap(&pattern);
    // Later drawing on the bitmap does not change the brush.
    pattern.Canvas()->SetPixels(1, 0, clBlue);
    Canvas.FillRect({0, 0, 4, 2});
    // Had the brush followed the later change, the unmapped blue would appear as '?' in the first
    // row.
    EXPECT_EQ(Picture({0, 0, 4, 2}, {{clRed, 'r'}}), "r.r.\n.r.r\n");
}

TEST_F(CanvasTest, PixelsReadAndWriteSinglePixels) {
    Canvas.SetPixels(3, 4, clRed);
    EXPECT_EQ(Canvas.Pixels(3, 4), clRed);
    EXPECT_EQ(Canvas.Pixels(4, 4), clWhite);
    // A system colour is resolved when written, so reading gives its RGB value rather than
    // clBtnFace.
    Canvas.SetPixels(5, 5, clBtnFace);
    EXPECT_EQ(Canvas.Pixels(5, 5), static_cast<TColor>(0xC0C0C0));
    // Columns run from 0 to 63, so both -1 and 64 lie outside the surface.
    EXPECT_EQ(Canvas.Pixels(-1, 0), CLR_INVALID);
    EXPECT_EQ(Canvas.Pixels(64, 0), CLR_INVALID);
}

TEST_F(CanvasTest, ClipRegionsLimitDrawingWithinTheCallersClip) {
    HRGN ellipse = CreateEllipticRgn(10, 10, 30, 24);
    EXPECT_EQ(SelectClipRgn(Canvas, ellipse), COMPLEXREGION);
    EXPECT_EQ(Canvas.ClipRect(), (TRect{10, 10, 30, 24}));
    Canvas.Brush()->SetColor(clRed);
    Canvas.FillRect({0, 0, 64, 48});
    // Pixels returns CLR_INVALID outside the clip, so this loop reads the shape of the clip
    // itself, not the colours.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(Canvas.Pixels(x, y) != CLR_INVALID, PtInRegion(ellipse, x, y));
    EXPECT_EQ(IntersectClipRect(Canvas, 0, 0, 20, 48), COMPLEXREGION);
    EXPECT_EQ(Canvas.ClipRect(), (TRect{10, 10, 20, 24}));
    // A null region removes the canvas's clip; the whole surface becomes readable, and the next
    // loop can check that the earlier fill stayed inside the ellipse.
    SelectClipRgn(Canvas, nullptr);
    EXPECT_EQ(Canvas.ClipRect(), (TRect{0, 0, 64, 48}));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(Canvas.Pixels(x, y) == clRed, PtInRegion(ellipse, x, y)) << x << "," << y;

    ExcludeClipRect(Canvas, 0, 0, 32, 48);
    EXPECT_EQ(Canvas.ClipRect(), (TRect{32, 0, 64, 48}));
    HRGN current;
    EXPECT_EQ(GetClipRgn(Canvas, current), 1);
    EXPECT_EQ(current, CreateRectRgn(32, 0, 64, 48));
}

TEST_F(CanvasTest, ACanvasDrawsInTheCallersCoordinatesAndRestoresItsState) {
    // Detaches the fixture's canvas while another context draws on the same surface; it is
    // attached again below for the pixel checks.
    Canvas.SetHandle(nullptr);
    cairo_t* cr = cairo_create(Surface);
    cairo_translate(cr, 20, 10);
    cairo_rectangle(cr, 0, 0, 10, 10);
    cairo_clip(cr);
    {
        // The inner scope destroys this canvas before the caller's context is examined, so the
        // checks see the state it gives back.
        TCanvas control(cr);
        control.Brush()->SetColor(clRed);
        control.FillRect({-5, -5, 50, 50});  // clipped to the control
        control.SetPixels(0, 0, clBlue);
        EXPECT_EQ(control.Pixels(0, 0), clBlue);
        EXPECT_EQ(control.ClipRect(), (TRect{0, 0, 10, 10}));
        // The result is the overlap of {5, 5, 100, 100} with the caller's {0, 0, 10, 10}.
        SelectClipRgn(control, CreateRectRgn(5, 5, 100, 100));  // cannot widen the caller's clip
        EXPECT_EQ(control.ClipRect(), (TRect{5, 5, 10, 10}));
        control.Pen()->SetWidth(5);
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    EXPECT_EQ(m.x0, 20);
    // 2.0 is cairo's default line width.
    EXPECT_EQ(cairo_get_line_width(cr), 2.0);  // the canvas's pen never reached the context
    cairo_destroy(cr);
    cairo_t* fresh = cairo_create(Surface);
    Canvas.SetHandle(fresh);
    cairo_destroy(fresh);  // the canvas keeps its own reference
    // The new context has no translation, so the control's origin now reads as (20, 10) and its 10
    // by 10 clip bounds the ink.
    EXPECT_EQ(InkBox(), (TRect{20, 10, 30, 20}));
    EXPECT_EQ(Canvas.Pixels(20, 10), clBlue);
}

TEST_F(CanvasTest, CopyRectCopiesScalesAndCombinesPixels) {
    TBitmap source;
    source.SetSize(2, 2);
    source.Canvas()->SetPixels(0, 0, clRed);
    source.Canvas()->SetPixels(1, 1, clBlue);
    // Doubling the size turns each source pixel into a 2 by 2 block; the unpainted source pixels
    // are white.
    Canvas.CopyRect({0, 0, 4, 4}, source.Canvas(), {0, 0, 2, 2});
    EXPECT_EQ(Picture({0, 0, 5, 4}, {{clRed, 'r'}, {clBlue, 'b'}}),
              "rr...\n"
              "rr...\n"
              "..bb.\n"
              "..bb.\n");
    Canvas.SetCopyMode(cmSrcInvert);
    Canvas.CopyRect({0, 0, 2, 2}, source.Canvas(), {0, 0, 2, 2});
    EXPECT_EQ(Canvas.Pixels(0, 0), clBlack);    // red xor red
    EXPECT_EQ(Canvas.Pixels(1, 0), clAqua);     // red xor white
    EXPECT_EQ(Canvas.Pixels(1, 1), clFuchsia);  // red xor blue
    Canvas.SetCopyMode(cmDstInvert);
    // Only the destination counts here: white at (3, 0) becomes black although the source pixel is
    // red.
    Canvas.CopyRect({3, 0, 4, 1}, source.Canvas(), {0, 0, 1, 1});
    EXPECT_EQ(Canvas.Pixels(3, 0), clBlack);
    Canvas.SetCopyMode(cmWhiteness);
    Canvas.CopyRect({0, 0, 1, 1}, source.Canvas(), {0, 0, 1, 1});
    EXPECT_EQ(Canvas.Pixels(0, 0), clWhite);
}

TEST_F(CanvasTest, CopyRectWithinOneCanvasReadsTheOldPixels) {
    Canvas.Brush()->SetColor(clRed);
    Canvas.FillRect({0, 0, 2, 1});
    // Source and destination overlap. Copying in place from left to right would reread fresh red
    // pixels and smear them over columns 1 to 4; reading the old pixels moves just the two red
    // ones.
    Canvas.CopyRect({1, 0, 5, 1}, &Canvas, {0, 0, 4, 1});
    EXPECT_EQ(Picture({0, 0, 6, 1}, {{clRed, 'r'}}), "rrr...\n");
}

TEST_F(CanvasTest, DrawFocusRectInvertsDotsAndUndoesItself) {
    // The dots fall on border pixels where x plus y is even, which leaves row 2 without any: its
    // border pixels (1, 2) and (5, 2) have odd sums.
    Canvas.DrawFocusRect({1, 1, 6, 5});
    EXPECT_EQ(Picture({0, 0, 7, 6}),
              ".......\n"
              ".#.#.#.\n"
              ".......\n"
              ".#...#.\n"
              "..#.#..\n"
              ".......\n");
    TRect ink = InkBox();
    EXPECT_EQ(ink, (TRect{1, 1, 6, 5}));
    // Inverting the same dots again restores them, so erasing needs the same rectangle.
    Canvas.DrawFocusRect({1, 1, 6, 5});
    EXPECT_TRUE(InkBox().IsEmpty());
}

TEST_F(CanvasTest, DrawingFiresOnChangingAndOnChangeOncePerOperation) {
    int changing = 0, changed = 0;
    Canvas.OnChanging = [&](TObject*) { ++changing; };
    Canvas.OnChange = [&](TObject*) {
        // At this point one more Changing than Changed has been seen, which proves the order as
        // well as the pairing.
        EXPECT_EQ(changing, changed + 1);
        ++changed;
    };
    Canvas.Rectangle(0, 0, 10, 10);
    Canvas.TextOut(0, 0, "x");
    Canvas.MoveTo(3, 3);
    // Rectangle and TextOut count once each; MoveTo only moves the pen and fires nothing.
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
}

TEST(CanvasHandle, ACanvasWithoutAContextRefusesToDraw) {
    TCanvas canvas;
    EXPECT_FALSE(canvas.HandleAllocated());
    try {
        canvas.Rectangle(0, 0, 1, 1);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Canvas does not allow drawing");
    }
    // Locking needs no context. Locks nest, so each Lock takes its own Unlock.
    canvas.Lock();
    canvas.Lock();
    EXPECT_EQ(canvas.LockCount(), 2);
    canvas.Unlock();
    canvas.Unlock();
    EXPECT_TRUE(canvas.TryLock());
    canvas.Unlock();
}
