/*
 * Checks DrawText against a 240 by 80 canvas, in two ways. With DT_CALCRECT the call draws nothing
 * and shrinks or grows the rectangle passed to it, so those tests compare rectangles with widths
 * taken from the canvas itself. The other tests draw and then look at the ink box or at single
 * pixels. Expected heights are multiples of 13, the line height of the canvas font, so a change of
 * that font breaks them. Tests that draw more than once clear the canvas to white in between,
 * because old ink would spoil the next ink box.
 */
#include <cairo.h>

#include "canvas_fixture.h"
#include "graphics/drawtext.h"
#include "graphics/fonts.h"

using namespace vcl;

namespace {

class DrawTextTest : public vcl::test::CanvasTest {
protected:
    // The clear brush keeps the text background unpainted, so pixel checks see glyphs and not a
    // filled box.
    DrawTextTest() : CanvasTest(240, 80) { Canvas.Brush()->SetStyle(bsClear); }

    // The rectangle is taken by value: DrawText changes the local copy, which is then returned,
    // and the caller's rectangle stays as it was.
    TRect Calc(std::string_view text, Cardinal flags, TRect r = {10, 10, 110, 70}) {
        DrawText(Canvas, text, r, flags | DT_CALCRECT);
        return r;
    }
    Integer W(std::string_view text) { return Canvas.TextWidth(text); }
};

} // namespace

TEST_F(DrawTextTest, CalcRectMeasuresLinesAndPrefixes) {
    // A trailing newline opens a second, empty line, so "two\n" is 26 high. The pair \r\n counts
    // as one break, while a lone \r or \n is a break too. With DT_SINGLELINE the newline measures
    // as a space, and an ampersand at the very end vanishes.
    struct {
        const char* Text;
        Cardinal Flags;
        const char* WidestLine;
        int Lines;
    } cases[] = {
        {"Hello", 0, "Hello", 1},
        {"a\nbb\r\nccc\rdddd", 0, "dddd", 4},
        {"two\n", 0, "two", 2},
        {"&Open", 0, "Open", 1},
        {"&Open", DT_NOPREFIX, "&Open", 1},
        {"Save && Exit", 0, "Save & Exit", 1},
        {"Trailing&", 0, "Trailing", 1},
        {"a\nb", DT_SINGLELINE, "a b", 1},
    };
    for (const auto& c : cases) {
        TRect r{10, 10, 110, 70};
        Integer height = DrawText(Canvas, c.Text, r, c.Flags | DT_CALCRECT);
        // The top left corner stays fixed and the right and bottom edges move to fit. Four lines
        // starting at 10 end at 10 + 13 * 4 = 62.
        EXPECT_EQ(r, (TRect{10, 10, 10 + W(c.WidestLine), 10 + 13 * c.Lines})) << c.Text;
        EXPECT_EQ(height, 13 * c.Lines) << c.Text;
    }
    // Empty text has no line at all, so even the height collapses to zero.
    EXPECT_EQ(Calc("", 0), (TRect{10, 10, 10, 10}));
    EXPECT_TRUE(InkBox().IsEmpty());  // measuring draws nothing
}

TEST_F(DrawTextTest, WordBreakWrapsBetweenWords) {
    // Two spare pixels let "alpha beta" fit while "gamma" still has to wrap.
    const Integer width = W("alpha beta") + 2;
    TRect r = Calc("alpha beta gamma", DT_WORDBREAK, {0, 0, width, 80});
    EXPECT_EQ(r, (TRect{0, 0, W("alpha beta"), 26}));
    // A word wider than the rectangle keeps a line of its own and widens the result.
    r = Calc("a unbreakableword b", DT_WORDBREAK, {0, 0, 20, 80});
    // Three lines of 13 make 39: "a", the long word, and "b".
    EXPECT_EQ(r, (TRect{0, 0, W("unbreakableword"), 39}));
    // Paragraphs wrap separately; DT_SINGLELINE turns wrapping off.
    r = Calc("alpha beta gamma\nalpha", DT_WORDBREAK, {0, 0, width, 80});
    EXPECT_EQ(r.Bottom, 39);
    r = Calc("alpha beta gamma", DT_WORDBREAK | DT_SINGLELINE, {0, 0, width, 80});
    EXPECT_EQ(r, (TRect{0, 0, W("alpha beta gamma"), 13}));
    // The accelerator survives the wrap.
    r = Calc("alpha beta &gamma", DT_WORDBREAK, {0, 0, width, 80});
    EXPECT_EQ(r, (TRect{0, 0, W("alpha beta"), 26}));
}

TEST_F(DrawTextTest, ThePrefixedCharacterIsUnderlined) {
    // Returns the whole canvas row by row, so two results can be compared index by index.
    auto render = [&](const char* text, Cardinal flags) {
        Clear(clWhite);
        DrawText(Canvas, text, TRect{10, 10, 200, 40}, flags);
        std::vector<TColor> pixels;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 240; ++x) pixels.push_back(Canvas.Pixels(x, y));
        return pixels;
    };
    auto plain = render("Open", DT_NOPREFIX);
    auto marked = render("&Open", 0);
    auto hidden = render("&Open", DT_HIDEPREFIX);
    // DT_HIDEPREFIX still removes the ampersand but draws no underline, so the result equals the
    // plain text.
    EXPECT_EQ(hidden, plain);
    const Integer oWidth = W("O"), ascent = GetTextMetrics(*Canvas.Font()).tmAscent;
    int differences = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 240; ++x) {
            size_t i = static_cast<size_t>(y) * 240 + static_cast<size_t>(x);
            if (plain[i] == marked[i]) continue;
            ++differences;
            EXPECT_GE(x, 10);
            EXPECT_LE(x, 10 + oWidth);
            EXPECT_GE(y, 10 + ascent) << "the underline lies below the baseline";
            EXPECT_LT(y, 10 + 13);
        }
    // The loop alone would pass if nothing differed; this demands an underline nearly as wide as
    // the O.
    EXPECT_GE(differences, oWidth - 2);
}

TEST_F(DrawTextTest, AlignsWithinTheRectangle) {
    const TRect box{20, 10, 220, 70};
    DrawText(Canvas, "Right", TRect(box), DT_RIGHT | DT_SINGLELINE | DT_BOTTOM);
    TRect ink = InkBox();
    EXPECT_LE(ink.Right, box.Right);
    EXPECT_GE(ink.Right, box.Right - 2);
    EXPECT_LE(ink.Bottom, box.Bottom);
    // The text cell takes the last 13 rows of the box, 57 to 69.
    EXPECT_GE(ink.Top, box.Bottom - 13);

    Clear(clWhite);
    DrawText(Canvas, "Centre", TRect(box), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ink = InkBox();
    // The box centre is (120, 40). The tolerances allow for ink that does not fill its text cell
    // evenly.
    EXPECT_NEAR((ink.Left + ink.Right) / 2, (box.Left + box.Right) / 2, 2);
    EXPECT_NEAR((ink.Top + ink.Bottom) / 2, (box.Top + box.Bottom) / 2, 3);

    // Without DT_SINGLELINE the vertical flags do nothing.
    Clear(clWhite);
    DrawText(Canvas, "Top", TRect(box), DT_VCENTER);
    // Centred text would start near row 33, far below this limit of 14.
    EXPECT_LT(InkBox().Top, box.Top + 4);
}

TEST_F(DrawTextTest, ClipsToTheRectangleUnlessToldNot) {
    const char* text = "Much longer than the box";
    DrawText(Canvas, text, TRect{10, 10, 40, 30}, 0);
    EXPECT_LE(InkBox().Right, 40);
    Clear(clWhite);
    DrawText(Canvas, text, TRect{10, 10, 40, 30}, DT_NOCLIP);
    EXPECT_GT(InkBox().Right, 100);
}

TEST_F(DrawTextTest, EndEllipsisShortensLinesThatDoNotFit) {
    const char* text = "This text is far too long";
    TRect r = Calc(text, DT_END_ELLIPSIS, {0, 0, 60, 20});
    EXPECT_LE(r.Right, 60);
    EXPECT_GE(r.Right, W("..."));
    EXPECT_EQ(Calc("Fits", DT_END_ELLIPSIS, {0, 0, 60, 20}).Right, W("Fits"));
    // DT_NOCLIP makes sure that the shortening, and not the clipping, keeps the ink inside 60.
    DrawText(Canvas, text, TRect{0, 0, 60, 20}, DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LE(InkBox().Right, 60);
}

TEST_F(DrawTextTest, ExpandTabsUsesStopsOfEightAverageCharacters) {
    const Integer stop = 8 * GetTextMetrics(*Canvas.Font()).tmAveCharWidth;
    // Stops count from the left edge of the rectangle, here 10, not from the end of the preceding
    // text. The second tab therefore lands on exactly twice the stop width.
    EXPECT_EQ(Calc("a\tb", DT_EXPANDTABS).Right, 10 + stop + W("b"));
    EXPECT_EQ(Calc("a\t\tb", DT_EXPANDTABS).Right, 10 + 2 * stop + W("b"));
}

TEST_F(DrawTextTest, ASolidBrushFillsBehindTheText) {
    // Setting a colour makes the fixture's clear brush solid again.
    Canvas.Brush()->SetColor(clYellow);
    DrawText(Canvas, "Wg", TRect{10, 10, 200, 40}, 0);
    EXPECT_EQ(Canvas.Pixels(10, 10), clYellow);
    // Row 22 is the last of the 13 rows that start at 10. The fill covers the text's own extent,
    // not the whole rectangle, so the pixel just past the text stays white.
    EXPECT_EQ(Canvas.Pixels(10 + W("Wg") - 1, 22), clYellow);
    EXPECT_EQ(Canvas.Pixels(10 + W("Wg") + 1, 12), clWhite);
    EXPECT_EQ(Canvas.PenPos(), (TPoint{0, 0}));
}
