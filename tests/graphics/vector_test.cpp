/*
 * Checks that shapes drawn on a PDF surface stay compact vector operators and land where the
 * screen puts them. A scene is a function taking a canvas, so the same drawing code can go to a
 * PDF held in a string or to an image surface. The first test measures how much each kind of shape
 * adds to an empty page. The second turns the PDF back into pixels with the external pdftoppm
 * program and compares colour classes with the screen image, and is skipped where that program is
 * not installed.
 */
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "graphics/canvas.h"
#include "image_files.h"

// POSIX leaves the declaration of this variable to the program. It hands the child process the
// environment of the test.
extern char** environ;

using namespace vcl;
using vcl::test::TempFile;

namespace {

using TScene = std::function<void(TCanvas&)>;

// Cairo delivers the document in pieces, so each call appends. The closure must be a std::string
// that outlives the finishing of the surface.
cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A one-page PDF of `width` x `height` points with the scene drawn at 1 point a pixel.
std::string PdfOf(const TScene& scene, double width = 200, double height = 150) {
    std::string pdf;
    cairo_surface_t* page = cairo_pdf_surface_create_for_stream(AppendTo, &pdf, width, height);
    {
        // The canvas ends first, then the surface is finished, which writes the remaining bytes,
        // and only then is the string complete.
        TCanvas canvas(page);
        scene(canvas);
    }
    cairo_surface_finish(page);
    cairo_surface_destroy(page);
    return pdf;
}

// The scene on a white image surface, as the screen shows it.
cairo_surface_t* ImageOf(const TScene& scene, int width = 200, int height = 150) {
    // The caller owns the returned surface and must destroy it. The canvas is detached before it
    // goes out of scope.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    TCanvas canvas(image);
    canvas.Brush()->SetColor(clWhite);
    canvas.FillRect({0, 0, width, height});
    canvas.Brush()->SetColor(clWhite);
    scene(canvas);
    canvas.SetHandle(nullptr);
    return image;
}

std::string FindProgram(const std::string& name) {
    // An unset PATH is treated as empty and finds nothing. Directories are tried in order, empty
    // entries are skipped, and the first match that may be executed wins; the result is an empty
    // string when there is none.
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// Rasterises page 1 of the PDF at 72 dpi (one pixel a point) with pdftoppm, started
// with an argument vector; null when it fails.
cairo_surface_t* Rasterise(const std::string& program, const std::string& pdf, const std::string& name) {
    std::string in = TempFile(name + ".pdf"), prefix = TempFile(name);
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the child process opens it.
    std::ofstream(in, std::ios::binary) << pdf;
    std::vector<std::string> args{program, "-r", "72", "-png", "-singlefile", in, prefix};
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must therefore stay alive and unchanged
    // until the process is started. The list has to end with a null pointer.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return nullptr;
    int status = 0;
    // Waiting also reaps the child. Death by a signal and a non-zero exit code both count as
    // failure.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return nullptr;
    // With -singlefile the program adds no page number, so the output name is just the prefix and
    // the extension.
    cairo_surface_t* png = cairo_image_surface_create_from_png((prefix + ".png").c_str());
    // Cairo reports a failed load through an error surface, not a null pointer, so the status has
    // to be asked and the surface still released.
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    return png;
}

std::uint32_t RgbAt(cairo_surface_t* image, int x, int y) {
    cairo_surface_flush(image);
    // The stride counts bytes and may exceed four bytes a pixel times the width, so the row offset
    // is added before the cast to 32-bit pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image));
    // The top byte carries no colour and is masked off, so that pixels from both kinds of image
    // compare alike.
    return row[x] & 0xFFFFFF;
}

// Dark, blue or white enough to tell the scene's colours apart through antialiasing.
char Kind(std::uint32_t rgb) {
    // Whatever is neither clearly white, blue nor dark becomes '~'. Blue 0x0000FF gives 'b', while
    // a half-covered grey such as 0x808080 falls through to '~'.
    int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (r > 200 && g > 200 && b > 200) return '.';
    if (b > 160 && r < 90 && g < 90) return 'b';
    if (r < 90 && g < 90 && b < 90) return '#';
    return '~';
}

void Ellipses(TCanvas& canvas, int count) {
    canvas.Brush()->SetColor(clYellow);
    for (int i = 0; i < count; ++i) {
        // Ten ellipses a row, each row 8 lower. Number 99 starts at (90, 72) and ends at (181,
        // 136), so all hundred fit the 200 x 150 page, and the varying sizes keep the outlines
        // from being mere repeats.
        int x = (i % 10) * 10, y = (i / 10) * 8;
        canvas.Ellipse(x, y, x + 90 + i % 7, y + 60 + i % 5);
    }
}

} // namespace

TEST(VectorCanvas, ShapesOnPdfAreAFewPathOperatorsEach) {
    // The size of a blank page is subtracted below, so the limits apply to the drawing and not to
    // the document's fixed parts.
    const std::size_t empty = PdfOf([](TCanvas&) {}).size();
    const std::size_t one = PdfOf([](TCanvas& c) { c.Ellipse(5, 5, 195, 145); }).size() - empty;
    const std::size_t hundred = PdfOf([](TCanvas& c) { Ellipses(c, 100); }).size() - empty;
    // Rows of rectangles made one ellipse tens of kilobytes.
    EXPECT_LT(one, 400u);
    // That leaves fewer than 160 bytes for each ellipse.
    EXPECT_LT(hundred, 16000u);
    struct {
        const char* Name;
        TScene Scene;
    } shapes[] = {
        {"round rectangles", [](TCanvas& c) { for (int i = 0; i < 100; ++i) c.RoundRect(i, i, i + 80, i + 40, 20, 16); }},
        {"polygons", [](TCanvas& c) { for (int i = 0; i < 100; ++i) c.Polygon({{i, 0}, {i + 90, 30 + i}, {i + 5, 120}}); }},
        {"polylines", [](TCanvas& c) { for (int i = 0; i < 100; ++i) c.Polyline({{0, i}, {70 + i, 3}, {190, 140 - i}}); }},
        {"lines", [](TCanvas& c) { for (int i = 0; i < 100; ++i) { c.MoveTo(i, 0); c.LineTo(199 - i, 149); } }},
        {"dotted lines", [](TCanvas& c) { c.Pen()->SetStyle(psDot); for (int i = 0; i < 100; ++i) { c.MoveTo(i, 0); c.LineTo(199 - i, 149); } }},
        {"wide rectangles", [](TCanvas& c) { c.Pen()->SetWidth(3); for (int i = 0; i < 100; ++i) c.Rectangle(i, i, 100 + i, 50 + i); }},
        {"text", [](TCanvas& c) { for (int i = 0; i < 100; ++i) c.TextOut(i, i, "Total due"); }},
    };
    for (const auto& shape : shapes) {
        std::string pdf = PdfOf(shape.Scene);
        EXPECT_LT(pdf.size() - empty, 16000u) << shape.Name;
        // An image object in the file would mean that the shape was painted as pixels.
        EXPECT_EQ(pdf.find("/Image"), std::string::npos) << shape.Name << " drawn as an image";
    }
}

TEST(VectorCanvas, PdfShapesLandOnTheScreensPixels) {
    std::string pdftoppm = FindProgram("pdftoppm");
    if (pdftoppm.empty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed; the PDF is not rasterised";
    TScene scene = [](TCanvas& c) {
        c.Brush()->SetColor(clBlue);
        c.Ellipse(20, 10, 121, 91);
        // A pen of width 3 is centred on the edge: for the left side at 140 the probes find ink at
        // 140 and 141, and paper again at 137.
        c.Pen()->SetWidth(3);
        c.Rectangle(140, 20, 190, 60);
        c.Pen()->SetWidth(1);
        c.MoveTo(10, 120);
        c.LineTo(130, 120);
        c.RoundRect(140, 80, 190, 110, 16, 12);
        // The last two points give the directions of the radii, to the right and straight up from
        // the middle, so only the upper right quarter is filled. The probes in the other three
        // quarters expect white.
        c.Pie(140, 115, 191, 149, 200, 132, 165, 100);
    };
    cairo_surface_t* page = Rasterise(pdftoppm, PdfOf(scene), "vector_scene");
    ASSERT_NE(page, nullptr) << "pdftoppm failed";
    // At one pixel a point the page must be exactly 200 wide, or the probes below would address
    // different places on paper and screen.
    ASSERT_EQ(cairo_image_surface_get_width(page), 200);
    cairo_surface_t* screen = ImageOf(scene);
    struct {
        int X, Y;
        char Kind;
    } probes[] = {
        {70, 50, 'b'},  {70, 10, '#'},  {70, 90, '#'},  {20, 50, '#'},  {120, 50, '#'},  // ellipse
        {70, 8, '.'},   {70, 92, '.'},  {18, 50, '.'},  {122, 50, '.'}, {25, 14, '.'},  // outside it
        {140, 40, '#'}, {141, 40, '#'}, {165, 21, '#'}, {165, 40, 'b'}, {137, 40, '.'},  // wide outline
        {100, 120, '#'}, {100, 118, '.'}, {100, 122, '.'},                                // line
        {165, 95, 'b'}, {141, 81, '.'}, {165, 80, '#'},                                   // round corners
        {178, 124, 'b'}, {152, 124, '.'}, {152, 142, '.'}, {178, 142, '.'},               // a quarter pie
    };
    for (const auto& p : probes) {
        EXPECT_EQ(Kind(RgbAt(page, p.X, p.Y)), p.Kind) << "paper at " << p.X << "," << p.Y;
        EXPECT_EQ(Kind(RgbAt(screen, p.X, p.Y)), p.Kind) << "screen at " << p.X << "," << p.Y;
    }
    // Apart from antialiased edges, paper and screen agree pixel for pixel.
    int ink = 0, differ = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            char a = Kind(RgbAt(page, x, y)), b = Kind(RgbAt(screen, x, y));
            // Ink is counted on the screen image, which is the reference.
            if (b != '.') ++ink;
            // Only blended pixels on the paper side are excused; a blended screen pixel against a
            // clear paper one still counts as a difference.
            if (a != '~' && a != b) ++differ;
        }
    EXPECT_GT(ink, 6000);
    // The bound grows with the drawing: 6001 inked pixels would allow up to 119 mismatches. The
    // ink check before it keeps a blank image from passing.
    EXPECT_LT(differ, ink / 50) << differ << " of " << ink;
    cairo_surface_destroy(screen);
    cairo_surface_destroy(page);
}
