// Painting: the order and clip of the window tree, invalidation, the frame, and a golden
// screenshot of a small form.
//
// The golden file tests/fixtures/ui/sample_screen.png is written by the test when it is
// missing; to regenerate it after a deliberate change of the look, delete the file (or
// run with ZORVA_UPDATE_GOLDENS=1) and run the test once. Pixels are exact only for the
// same cairo, pango, fontconfig and freetype builds (Debian 12 here).

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>
#include <fstream>
#include <sstream>

#include "backend/headless/testkit.h"
#include "graphics/drawtext.h"
#include "graphics/edges.h"
#include "graphics/fonts.h"
#include "graphics/imagecompare.h"
#include "test_controls.h"
#include "ui/core/paint.h"
#include "ui/core/windows.h"

using namespace vcl;
using namespace uitest;
namespace tk = vcl::testkit;

namespace {

// Renders small forms on a test session and checks them in two ways: single pixels read from
// captured cairo surfaces, and counters raised in Paint overrides. Pumping the messages or taking
// a capture brings pending painting to completion, so counts are compared only after one of these,
// after Repaint or after an unlock. A fixed sample screen is rendered twice, saved as PNG,
// compared with itself and then with the golden file. Each captured surface belongs to the test
// that asked for it and is destroyed there.
TColor PixelAt(cairo_surface_t* s, Integer x, Integer y) {
    // Cairo may still hold drawing back, so the surface must be flushed before its memory is read
    // directly.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    std::uint32_t argb;
    // Rows are stride bytes apart, which may be more than width * 4. The four bytes form one
    // native-endian word with alpha on top, so the shifts work on any byte order; alpha is
    // dropped. Nothing checks x and y, so the caller must stay inside the surface.
    std::memcpy(&argb, data + y * stride + x * 4, 4);
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Fills itself with one colour and counts its paints; it may stick out of its parent.
class TSwatch : public TGraphicControl {
public:
    explicit TSwatch(TComponent* owner) : TGraphicControl(owner) {}
    TColor Fill = clRed;
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        // Fills the whole client rectangle, even the part beyond the parent, so any cut at the
        // parent's edge comes from the clip set up by the caller.
        Canvas()->FillSolidRect(ClientRect(), Fill);
    }
};

// A windowed control that counts its paints.
class TCounter : public TTestPanel {
public:
    using TTestPanel::TTestPanel;
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        TTestPanel::Paint();
    }
};

// Reads in binary mode so that PNG bytes arrive unchanged. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Paint, ChildrenPaintOverTheirParentClippedToIt) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetPosition(poDesigned);
    form->SetBounds(0, 0, 200, 150);
    form->SetColor(clWhite);
    auto* panel = Make<TCounter>(form, form, "Panel", Bounds(20, 20, 100, 60));
    panel->SetColor(clBlue);
    // Of its 50 x 50 pixels only panel x 80..99 and y 40..59 lie inside the 100 x 60 panel.
    auto* swatch = Make<TSwatch>(form, panel, "Swatch", Bounds(80, 40, 50, 50));  // sticks out right and below
    auto* behind = Make<TSwatch>(form, form, "Behind", Bounds(10, 10, 30, 30));   // graphic controls lie under windows
    behind->Fill = clLime;
    form->Show();
    cairo_surface_t* s = tk::CaptureFormSurface(form);
    EXPECT_EQ(PixelAt(s, 5, 5), clWhite) << "the form's background";
    // The lime square covers 10..39 both ways and the panel starts at 20, so only this strip of
    // the square stays visible.
    EXPECT_EQ(PixelAt(s, 12, 12), clLime) << "a graphic control of the form";
    // This is the panel's top row and also inside the lime square, so lime here would mean that
    // the graphic control was painted after the window.
    EXPECT_EQ(PixelAt(s, 25, 20), ColorToRGB(clBtnHighlight)) << "the panel's bevel over the lime square";
    EXPECT_EQ(PixelAt(s, 30, 30), clBlue) << "the panel erased with its colour";
    EXPECT_EQ(PixelAt(s, 20 + 85, 20 + 45), clRed) << "the swatch inside the panel";
    // Panel x 101 is past the last column, 99, but within the swatch's own 80..129. The next check
    // does the same below the bottom edge with y 61.
    EXPECT_EQ(PixelAt(s, 20 + 101, 20 + 45), clWhite) << "the swatch is clipped to the panel";
    EXPECT_EQ(PixelAt(s, 20 + 85, 20 + 61), clWhite);
    cairo_surface_destroy(s);
    // Showing and capturing together must cost one paint per control, not one each.
    EXPECT_EQ(panel->Paints, 1);
    EXPECT_EQ(swatch->Paints, 1);
    form->Free();
}

TEST(Paint, InvalidatingPaintsOnlyWhatMeetsTheDamage) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 300, 200);
    auto* left = Make<TCounter>(form, form, "Left", Bounds(10, 10, 100, 100));
    auto* right = Make<TCounter>(form, form, "Right", Bounds(150, 10, 100, 100));
    auto* swatch = Make<TSwatch>(form, form, "Swatch", Bounds(10, 150, 20, 20));
    form->Show();
    tk::ProcessMessages();
    // Taken after the first paint has been pumped, so the later check sees only the frames caused
    // by the invalidations.
    int presents = tk::WindowOf(form)->PresentCount();
    left->Invalidate();
    left->Invalidate();
    tk::ProcessMessages();
    // The first of the two paints comes from showing the form; both invalidations merge into the
    // second.
    EXPECT_EQ(left->Paints, 2) << "two invalidations, one paint";
    EXPECT_EQ(right->Paints, 1);
    EXPECT_EQ(swatch->Paints, 1);
    EXPECT_EQ(tk::WindowOf(form)->PresentCount(), presents + 1);
    // Fill is a plain field, so changing it invalidates nothing; without the Repaint the old
    // colour would stay.
    swatch->Fill = clYellow;
    swatch->Repaint();
    EXPECT_EQ(swatch->Paints, 2) << "Repaint paints at once";
    cairo_surface_t* s = tk::CaptureFormSurface(form);
    EXPECT_EQ(PixelAt(s, 15, 155), clYellow);
    cairo_surface_destroy(s);
    // Held back while the window is locked, painted when unlocked.
    ASSERT_TRUE(LockWindowUpdate(form->Handle()));
    EXPECT_FALSE(LockWindowUpdate(left->Handle())) << "one lock at a time";
    right->Invalidate();
    tk::ProcessMessages();
    EXPECT_EQ(right->Paints, 1);
    LockWindowUpdate(nullptr);
    // No messages are pumped after the unlock, so the held-back paint must happen inside the
    // unlocking call itself.
    EXPECT_EQ(right->Paints, 2);
    form->Free();
}

TEST(Paint, TheFormPaintsItsCanvasInOnPaint) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 100, 100);
    form->OnPaint = [form](TObject*) { form->Canvas()->FillSolidRect(Bounds(10, 10, 5, 5), clMaroon); };
    form->Show();
    cairo_surface_t* s = tk::CaptureFormSurface(form);
    // The handler's square covers 10..14, so this point is inside it, while the next one shows the
    // form's untouched background.
    EXPECT_EQ(PixelAt(s, 12, 12), clMaroon);
    EXPECT_EQ(PixelAt(s, 50, 50), ColorToRGB(clBtnFace));
    cairo_surface_destroy(s);
    form->Free();
}

namespace {

// The parts of the golden screen: a panel-like control with text and an edge.
class TSamplePanel : public TCustomControl {
public:
    explicit TSamplePanel(TComponent* owner) : TCustomControl(owner) { SetColor(clBtnFace); }

protected:
    void Paint() override {
        TCanvas* c = Canvas();
        TRect r = ClientRect();
        // The background must go first, as it would cover the bevels and the text.
        c->FillSolidRect(r, Color());
        theme::DrawBevel(*c, r, bvRaised, 1);
        theme::DrawBevel(*c, r, bvLowered, 1);
        c->Font()->SetName("MS Sans Serif");
        c->Font()->SetSize(8);
        // A clear brush lets the text leave the background between its letters as it is.
        c->Brush()->SetStyle(bsClear);
        TRect text{8, 6, ClientWidth() - 8, 24};
        // The ampersand is not drawn but marks the n as the underlined access key.
        DrawText(*c, "Customer &number", text, DT_LEFT | DT_SINGLELINE);
        DrawEdge(*c, TRect{8, 28, ClientWidth() - 8, 48}, EDGE_BUMP, BF_RECT);
    }
};

// Builds the whole scene in a session of its own, so that two calls share no windows. The returned
// surface is used after that session has ended, and the caller must destroy it.
cairo_surface_t* RenderSample() {
    tk::TTestSession session(TSize{320, 200});
    auto* form = new TForm(nullptr);
    form->SetName("Sample");
    form->SetCaption("Sample");
    form->SetBorderStyle(bsSingle);
    form->SetPosition(poDesigned);
    form->SetBounds(16, 12, 220, 120);
    auto* panel = Make<TSamplePanel>(form, form, "Panel", Bounds(8, 8, 160, 60));
    (void)panel;
    // A shaped window that stays over the corner of the form, like a round tooltip.
    auto* popup = new TForm(nullptr);
    // The form is shown after the popup, and this style keeps the popup above it all the same.
    popup->SetFormStyle(fsStayOnTop);
    popup->SetBorderStyle(bsNone);
    popup->SetPosition(poDesigned);
    // The popup spans 180..299 by 100..159 and the form 16..235 by 12..131, so they overlap at the
    // form's lower right corner.
    popup->SetBounds(180, 100, 120, 60);
    popup->SetColor(clInfoBk);
    popup->OnPaint = [popup](TObject*) {
        TCanvas* c = popup->Canvas();
        c->Font()->SetName("MS Sans Serif");
        c->Font()->SetSize(8);
        c->Brush()->SetStyle(bsClear);
        DrawText(*c, "Round hint", TRect{0, 0, 120, 60}, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    popup->Show();
    SetWindowRgn(popup->Handle(), CreateEllipticRgn(0, 0, 120, 60), true);
    // Shown last so that the form, not the popup, is the active window; the test expects the
    // active caption colour.
    form->Show();
    cairo_surface_t* screen = tk::CaptureScreenSurface();
    popup->Free();
    form->Free();
    return screen;
}

} // namespace

TEST(Paint, TheSampleScreenMatchesItsGoldenPicture) {
    cairo_surface_t* first = RenderSample();
    cairo_surface_t* second = RenderSample();
    // The process id keeps test programs running at the same time apart. The directory is not
    // removed, so the path in the mismatch message can still be opened.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zorva_ui_paint_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string a = (dir / "first.png").string(), b = (dir / "second.png").string();
    SaveSurfaceToPNG(first, a);
    SaveSurfaceToPNG(second, b);

    // Spot checks that the picture shows what it should.
    EXPECT_EQ(PixelAt(first, 2, 2), ColorToRGB(clBackground)) << "desktop";
    EXPECT_EQ(PixelAt(first, 16 + 100, 12 + 10), ColorToRGB(clActiveCaption)) << "the active form's caption";
    // At (2, 58) in the popup, (58/60)² + (28/30)² is about 1.8, which is outside the ellipse. The
    // point is also below the form, so the desktop must show.
    EXPECT_EQ(PixelAt(first, 180 + 2, 100 + 58), ColorToRGB(clBackground)) << "outside the ellipse the desktop shows";
    // Here the sum is 0 + (25/30)², about 0.69, which is inside.
    EXPECT_EQ(PixelAt(first, 180 + 60, 100 + 5), ColorToRGB(clInfoBk)) << "inside it the popup";
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);

    std::string bytes = ReadFile(a);
    // Rendering has to be repeatable before a comparison with a stored picture means anything.
    EXPECT_EQ(bytes, ReadFile(b)) << "two renders give the same bytes";
    std::string golden = std::string(ZORVA_FIXTURES_DIR) + "/ui/sample_screen.png";
    const char* update = std::getenv("ZORVA_UPDATE_GOLDENS");
    // Only the exact value 1 forces a rewrite. A run that writes the golden file returns without
    // comparing, so just the checks above apply to it.
    if (!std::filesystem::exists(golden) || (update && std::string(update) == "1")) {
        std::filesystem::copy_file(a, golden, std::filesystem::copy_options::overwrite_existing);
        std::cout << "wrote " << golden << " (" << GraphicsLibraryVersions() << ")\n";
        return;
    }
    TImageDifference diff = ComparePNGFiles(a, golden);
    EXPECT_TRUE(diff.Equal()) << diff.DifferentPixels << " pixels differ, the first at " << diff.FirstDifference.X << ","
                              << diff.FirstDifference.Y << " (" << GraphicsLibraryVersions() << "); see " << a;
}
