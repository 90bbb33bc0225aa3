/*
 * Draws one fixed scene through TCanvas onto cairo surfaces and checks the outcome as PNG files,
 * as pixel differences and as a PDF stream. Render paints the scene on an image surface and saves
 * it to a temporary file, which the first tests compare with a second rendering and with a stored
 * golden picture. The remaining tests cover the comparison function itself and surfaces that have
 * no pixels to read. A canvas borrows its cairo surface, so it has to end or be detached before
 * the surface is destroyed.
 */
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "graphics/drawtext.h"
#include "graphics/edges.h"
#include "graphics/fonts.h"
#include "graphics/icon.h"
#include "graphics/imagecompare.h"
#include "image_files.h"

using namespace vcl;
using namespace vcl::test;

namespace {

// A small dialog in the classic look: face, bevels, a sunken edit, text, shapes, an icon.
void DrawScene(TCanvas& c) {
    c.Brush()->SetColor(clBtnFace);
    c.FillRect({0, 0, 240, 120});
    TRect button{150, 80, 225, 103};
    // BF_ADJUST shrinks the rectangle to the inside of the bevel, so the caption below is centred
    // within the edges. The edit further down relies on the same effect to fill only its interior.
    DrawEdge(c, button, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE | BF_ADJUST);
    c.Brush()->SetStyle(bsClear);
    DrawText(c, "&OK", button, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    TRect edit{60, 15, 225, 36};
    DrawEdge(c, edit, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    c.Brush()->SetColor(clWindow);
    c.FillRect(edit);
    c.Font()->SetColor(clWindowText);
    // The escapes are UTF-8 byte sequences of two and three bytes, so the scene also draws text
    // beyond ASCII.
    c.TextOut(edit.Left + 2, edit.Top + 2, "Customer name \xC3\xA4\xE2\x82\xAC");
    c.Brush()->SetStyle(bsClear);
    c.Font()->SetStyle({fsBold});
    c.TextOut(60, 45, "Bold caption");
    // Bold has to be taken off again because the canvas keeps its font between calls.
    c.Font()->SetStyle({});
    c.Pen()->SetColor(clNavy);
    c.Brush()->SetColor(clYellow);
    c.Ellipse(60, 65, 100, 105);
    c.Pen()->SetStyle(psDot);
    c.Rectangle(105, 65, 140, 105);
    c.Draw(15, 15, nullptr);
    c.DrawSurface(Bounds(15, 15, 32, 32), LoadIcon(0, IDI_QUESTION), {0, 0, 32, 32});
}

std::string Render(const std::string& name) {
    // The size equals the scene's background rectangle, so the whole picture is painted.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 240, 120);
    {
        // The inner block ends the canvas while its surface still exists; the surface is released
        // after it.
        TCanvas canvas(surface);
        DrawScene(canvas);
        SaveCanvasToPNG(canvas, TempFile(name));
    }
    cairo_surface_destroy(surface);
    return TempFile(name);
}

std::string FileBytes(const std::string& file) {
    // Binary mode keeps the bytes as stored. A file that cannot be opened yields an empty string
    // rather than an error.
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Render, RenderingTwiceGivesByteIdenticalPngFiles) {
    std::string first = Render("first.png"), second = Render("second.png");
    std::string a = FileBytes(first), b = FileBytes(second);
    // Guards the comparison below: two missing or empty files would be equal as well.
    ASSERT_GT(a.size(), 1000u);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(ComparePNGFiles(first, second).Equal());
    std::filesystem::remove(first);
    std::filesystem::remove(second);
}

TEST(Render, TheClassicLookMatchesItsGolden) {
    // The golden holds only for the library builds named in the versions line; set
    // ZORVA_UPDATE_GOLDENS=1 to write a new one after a deliberate change.
    const std::string golden = ZORVA_FIXTURES_DIR "/graphics/classic_scene.png";
    std::string drawn = Render("scene.png");
    // The variable only has to exist; its value is not looked at. After the copy, the comparison
    // runs against the new golden.
    if (std::getenv("ZORVA_UPDATE_GOLDENS")) std::filesystem::copy_file(drawn, golden, std::filesystem::copy_options::overwrite_existing);
    TImageDifference diff = ComparePNGFiles(golden, drawn);
    EXPECT_TRUE(diff.Equal()) << diff.DifferentPixels << " pixels differ, first at " << diff.FirstDifference.X << ","
                              << diff.FirstDifference.Y << "; " << GraphicsLibraryVersions();
    // The check above is an EXPECT, so this clean-up runs even when the pictures differ.
    std::filesystem::remove(drawn);
}

TEST(Render, ComparePNGFilesReportsWhereAndHowMuchPicturesDiffer) {
    TBitmap a;
    a.SetSize(8, 6);
    a.Canvas()->SetPixels(1, 1, RGB(100, 100, 100));
    TBitmap b;
    b.Assign(&a);
    // Only red changes, by 3. The second pixel turns from the white background to black, a
    // difference of 255, and so sets the maximum.
    b.Canvas()->SetPixels(1, 1, RGB(103, 100, 100));
    b.Canvas()->SetPixels(6, 4, RGB(0, 0, 0));
    const std::string fa = TempFile("a.png"), fb = TempFile("b.png"), fc = TempFile("c.png");
    a.SaveToFile(fa);
    b.SaveToFile(fb);
    TImageDifference diff = ComparePNGFiles(fa, fb);
    EXPECT_TRUE(diff.SameSize);
    EXPECT_EQ(diff.DifferentPixels, 2);
    EXPECT_EQ(diff.FirstDifference, (TPoint{1, 1}));
    EXPECT_EQ(diff.MaxChannelDelta, 255);
    EXPECT_FALSE(diff.Equal());
    b.Canvas()->SetPixels(6, 4, clWhite);
    b.SaveToFile(fb);
    // The tolerance is inclusive: a difference of 3 passes at 3 and counts at 2.
    EXPECT_EQ(ComparePNGFiles(fa, fb, 3).DifferentPixels, 0);
    EXPECT_EQ(ComparePNGFiles(fa, fb, 2).DifferentPixels, 1);

    b.SetSize(8, 5);
    b.SaveToFile(fc);
    // A different size is reported in the result, while a file that is missing raises an
    // exception.
    EXPECT_FALSE(ComparePNGFiles(fa, fc).SameSize);
    EXPECT_FALSE(ComparePNGFiles(fa, fc).Equal());
    EXPECT_THROW(ComparePNGFiles(fa, TempFile("missing.png")), EFOpenError);
    std::filesystem::remove(fa);
    std::filesystem::remove(fb);
    std::filesystem::remove(fc);
}

TEST(Render, OnlyImageSurfacesCanBeSavedAsPng) {
    // A recording surface keeps drawing commands instead of pixels, so reading a pixel gives
    // CLR_INVALID.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, nullptr);
    TCanvas canvas(recording);
    canvas.Rectangle(0, 0, 10, 10);
    EXPECT_EQ(canvas.Pixels(1, 1), CLR_INVALID);
    try {
        SaveCanvasToPNG(canvas, TempFile("never.png"));
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Only image surfaces can be saved as PNG");
    }
    // The canvas is still in scope when the surface is destroyed, so it lets go of it first.
    canvas.SetHandle(nullptr);
    cairo_surface_destroy(recording);
}

TEST(Render, PdfPagesDrawWithTheSameFontsAndUnhintedMetrics) {
    std::string pdf;
    // A lambda without captures converts to the plain function pointer cairo expects, so the
    // target string travels through the closure argument.
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* page = cairo_pdf_surface_create_for_stream(write, &pdf, 595.276, 841.89);
    Integer screenWidth = TextExtentOf(TFont(), "Invoice total").cx;
    {
        TCanvas canvas(page);
        TSize printed = canvas.TextExtent("Invoice total");
        // Paper text is measured without hinting and may differ slightly from the screen width,
        // hence the margin of 3.
        EXPECT_NEAR(printed.cx, screenWidth, 3);
        EXPECT_EQ(printed.cy, 13);
        DrawScene(canvas);
        EXPECT_EQ(canvas.Pixels(5, 5), CLR_INVALID);
        canvas.Pen()->SetMode(pmXor);  // drawn as pmCopy where there are no pixels
        canvas.Rectangle(0, 0, 20, 20);
    }
    // Finishing the surface sends the rest of the document to the write function, so it must come
    // before the string is read.
    cairo_surface_finish(page);
    cairo_surface_destroy(page);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("LiberationSans"), std::string::npos);
}
