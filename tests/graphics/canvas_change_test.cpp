/*
 * Checks what a canvas leaves behind when a drawing call fails, either because Changing raises
 * before anything is drawn or because a picture raises after painting. The fixture translates a
 * cairo context by (10, 5) and hands it to a canvas that counts its Changing and Changed calls.
 * Both tests provoke failures, then draw successfully, compare counts and device pixels, and
 * finally detach the canvas to inspect the caller's context.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include "graphics/canvas.h"
#include "graphics/graphic.h"

using namespace vcl;

namespace {

// A canvas whose Changing raises while Busy is set, as a canvas over a locked or lost
// surface would.
class TBusyCanvas : public TCanvas {
public:
    using TCanvas::TCanvas;
    bool Busy = false;
    int ChangingCalls = 0;
    int ChangedCalls = 0;

protected:
    // Counts before raising, so refused attempts show up in ChangingCalls too.
    void Changing() override {
        ++ChangingCalls;
        if (Busy) throw EInvalidOperation("Canvas is busy");
        TCanvas::Changing();
    }
    void Changed() override {
        ++ChangedCalls;
        TCanvas::Changed();
    }
};

// A picture that fills its rectangle through the canvas and then fails.
class TFailingGraphic : public TGraphic {
public:
    bool Empty() const override { return false; }
    Integer Width() const override { return 2; }
    Integer Height() const override { return 2; }
    void SetWidth(Integer) override {}
    void SetHeight(Integer) override {}
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}
    int Draws = 0;

protected:
    void Draw(TCanvas& canvas, const TRect& rect) override {
        ++Draws;
        canvas.FillSolidRect(rect, clRed);
        throw EInvalidGraphic("Picture data is damaged");
    }
};

// Returns the message of a raised Exception; other exception types pass through. The fallback text
// matches none of the expected messages, so a call that wrongly succeeds fails the comparison.
template <class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

class CanvasChangeTest : public ::testing::Test {
protected:
    CanvasChangeTest() : Surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30)), Cr(cairo_create(Surface)) {
        cairo_set_source_rgb(Cr, 1, 1, 1);
        cairo_paint(Cr);
        cairo_translate(Cr, 10, 5);  // the caller's transform must survive every failure
        Canvas.SetHandle(Cr);
    }
    // The canvas lets go of the context first, because the Canvas member is destroyed only after
    // this body has destroyed Cr.
    ~CanvasChangeTest() override {
        Canvas.SetHandle(nullptr);
        cairo_destroy(Cr);
        cairo_surface_destroy(Surface);
    }
    // Takes surface coordinates, not canvas ones: canvas (1, 1) is device (11, 6). An RGB24 pixel
    // is a 32-bit word with red in bits 16 to 23, which RGB repacks into a TColor.
    TColor DevicePixel(int x, int y) {
        cairo_surface_flush(Surface);
        auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(Surface) + y * cairo_image_surface_get_stride(Surface));
        std::uint32_t p = row[x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Detaches the canvas before looking, so it must come last in a test. A cairo error status is
    // sticky, so one check covers the earlier calls on the context.
    void ExpectCallerStateIntact() {
        Canvas.SetHandle(nullptr);
        EXPECT_EQ(cairo_status(Cr), CAIRO_STATUS_SUCCESS);
        cairo_matrix_t m;
        cairo_get_matrix(Cr, &m);
        EXPECT_EQ(m.x0, 10);
        EXPECT_EQ(m.y0, 5);
    }

    // Surface must stay declared before Cr, whose initialiser uses it.
    cairo_surface_t* Surface;
    cairo_t* Cr;
    TBusyCanvas Canvas;
};

} // namespace

TEST_F(CanvasChangeTest, ARaisingChangingRaisesAgainUntilItsCauseIsGone) {
    int onChange = 0;
    Canvas.OnChange = [&](TObject*) { ++onChange; };
    Canvas.Busy = true;
    // Every kind of drawing call asks Changing, each time.
    EXPECT_EQ(MessageOf([&] { Canvas.Rectangle(0, 0, 4, 4); }), "Canvas is busy");
    EXPECT_EQ(MessageOf([&] { Canvas.Rectangle(0, 0, 4, 4); }), "Canvas is busy");
    EXPECT_EQ(MessageOf([&] { Canvas.TextRect({0, 0, 9, 9}, 0, 0, "x"); }), "Canvas is busy");
    EXPECT_EQ(MessageOf([&] { Canvas.Ellipse(0, 0, 5, 5); }), "Canvas is busy");
    EXPECT_EQ(Canvas.ChangingCalls, 4);
    EXPECT_EQ(Canvas.ChangedCalls, 0);
    EXPECT_EQ(DevicePixel(11, 6), clWhite);

    Canvas.Busy = false;
    Canvas.Brush()->SetColor(clBlue);
    Canvas.Rectangle(0, 0, 4, 4);
    Canvas.FillRect({6, 0, 8, 2});
    EXPECT_EQ(Canvas.ChangingCalls, 6);
    EXPECT_EQ(Canvas.ChangedCalls, 2);
    EXPECT_EQ(onChange, 2);
    // Drawn where the caller's transform puts it.
    EXPECT_EQ(DevicePixel(10, 5), clBlack);
    EXPECT_EQ(DevicePixel(11, 6), clBlue);
    EXPECT_EQ(DevicePixel(16, 5), clBlue);
    ExpectCallerStateIntact();
}

TEST_F(CanvasChangeTest, AFailingDrawingStepLeavesTheCanvasBalanced) {
    TFailingGraphic picture;
    // The second round shows that the first failure left no open operation behind, which would
    // have swallowed the second Changing.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(MessageOf([&] { Canvas.Draw(0, 0, &picture); }), "Picture data is damaged");
    EXPECT_EQ(picture.Draws, 2);
    // The nested FillSolidRect belongs to the failed call: one Changing each, no Changed.
    EXPECT_EQ(Canvas.ChangingCalls, 2);
    EXPECT_EQ(Canvas.ChangedCalls, 0);
    EXPECT_EQ(DevicePixel(10, 5), clRed);

    Canvas.Pen()->SetColor(clGreen);
    Canvas.MoveTo(0, 3);
    Canvas.LineTo(4, 3);
    // MoveTo is not counted; LineTo alone adds to the two earlier calls.
    EXPECT_EQ(Canvas.ChangingCalls, 3);
    EXPECT_EQ(Canvas.ChangedCalls, 1);
    EXPECT_EQ(DevicePixel(12, 8), clGreen);
    ExpectCallerStateIntact();
}
