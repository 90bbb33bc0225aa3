// The root window wallpaper on the suite's server.
#include "x11_fixture.h"

#include <X11/Xatom.h>
#include <cairo.h>

#include "backend/x11/wallpaper.h"
#include "graphics/imagecompare.h"

using namespace vcl;
using namespace vcl::x11;

namespace x11test {
namespace {

// Sets a generated two-colour PNG as the wallpaper of the suite's 1024x768 root window, then reads
// the outcome back through the root's pixmap properties and single-pixel grabs. Display
// connections are made anew for each test, but the server and its root live for the whole suite,
// so a test must set what it needs and not assume a blank root.
class RootWallpaper : public X11Test {
protected:
    // A 64 x 48 picture: the left half red, the right half green.
    std::string Picture() {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, 32, 48);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 1, 0);
        cairo_rectangle(cr, 32, 0, 32, 48);
        cairo_fill(cr);
        cairo_destroy(cr);
        std::string file = TempDir() + "/wall paper.png";
        SaveSurfaceToPNG(surface, file);
        cairo_surface_destroy(surface);
        return file;
    }
    Pixmap RootPixmap(const char* name) {
        ::Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* bytes = nullptr;
        Pixmap result = 0;
        // Asks for one 32-bit item of type PIXMAP. A missing property or one of another type still
        // returns Success, but with count 0, so the result stays 0. Xlib delivers 32-bit items as
        // unsigned longs, hence the cast.
        if (XGetWindowProperty(Display().Handle(), Display().Root(), Display().Intern(name), 0, 1, False, XA_PIXMAP, &type,
                               &format, &count, &after, &bytes) == Success &&
            bytes && count == 1)
            result = static_cast<Pixmap>(*reinterpret_cast<unsigned long*>(bytes));
        if (bytes) XFree(bytes);
        return result;
    }
    unsigned long RootPixel(int x, int y) {
        XImage* image = XGetImage(Display().Handle(), Display().Root(), x, y, 1, 1, AllPlanes, ZPixmap);
        // Real pixels are masked to 24 bits, so the value for a failed grab can never equal an
        // expected colour.
        unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xffffff : 0xdeadbeef;
        if (image) XDestroyImage(image);
        return pixel;
    }
};

TEST_F(RootWallpaper, CentredPictureBecomesTheRootBackgroundWithItsProperties) {
    SetRootWallpaper(Picture(), TWallpaperStyle::Center, nullptr, clBlack);
    Pixmap root = RootPixmap("_XROOTPMAP_ID");
    EXPECT_NE(root, 0u);
    EXPECT_EQ(RootPixmap("ESETROOT_PMAP_ID"), root);
    EXPECT_EQ(RunProgram({"xprop", "-root", "_XROOTPMAP_ID"}).Output.find("_XROOTPMAP_ID(PIXMAP): pixmap id #"), 0u);
    // Centred on 1024x768, the 64x48 picture covers x 480 to 543 and y 360 to 407. So 496 is in
    // the red half, 528 in the green half, and 479 below is the first column outside.
    EXPECT_EQ(RootPixel(512 - 16, 384), 0xff0000u) << "the left half of the picture left of the centre";
    EXPECT_EQ(RootPixel(512 + 16, 384), 0x00ff00u);
    EXPECT_EQ(RootPixel(0, 0), 0x000000u) << "the background colour around it";
    EXPECT_EQ(RootPixel(512 - 33, 384), 0x000000u);
}

TEST_F(RootWallpaper, TiledPictureRepeatsAndTheNextWallpaperFreesThePreviousPixmap) {
    std::string file = Picture();
    SetRootWallpaper(file, TWallpaperStyle::Center);
    Pixmap first = RootPixmap("_XROOTPMAP_ID");
    SetRootWallpaper(file, TWallpaperStyle::Tile);
    Pixmap second = RootPixmap("_XROOTPMAP_ID");
    EXPECT_NE(second, first);
    EXPECT_EQ(RootPixel(0, 0), 0xff0000u);
    EXPECT_EQ(RootPixel(40, 0), 0x00ff00u);
    EXPECT_EQ(RootPixel(64, 48), 0xff0000u) << "the next tile";
    // 225 mod 64 is 33 and 241 mod 48 is 1, which is inside the green half of a tile.
    EXPECT_EQ(RootPixel(64 * 3 + 33, 48 * 5 + 1), 0x00ff00u);

    // The trap must stand before the request, because Xlib's default error handler ends the
    // process. XGetGeometry waits for its reply, so the error has arrived when it returns.
    TX11ErrorTrap trap(Display().Handle());
    ::Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    XGetGeometry(Display().Handle(), first, &rootReturn, &x, &y, &w, &h, &border, &depth);
    EXPECT_EQ(trap.ErrorCode(), BadDrawable) << "the first wallpaper's pixmap was freed";
}

TEST_F(RootWallpaper, AMissingPictureChangesNothing) {
    SetRootWallpaper(Picture(), TWallpaperStyle::Center);
    Pixmap before = RootPixmap("_XROOTPMAP_ID");
    EXPECT_THROW(SetRootWallpaper(TempDir() + "/missing.png", TWallpaperStyle::Tile), Exception);
    EXPECT_THROW(SetDesktopWallpaper(TempDir() + "/missing.png", TWallpaperStyle::Tile), Exception);
    EXPECT_EQ(RootPixmap("_XROOTPMAP_ID"), before);
}

TEST_F(RootWallpaper, TheNeutralEntrySetsTheRootOutsideADesktopEnvironment) {
    // These changes last for the rest of the process, not just this test.
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("DESKTOP_SESSION");
    EXPECT_TRUE(SetDesktopWallpaper(Picture(), TWallpaperStyle::Stretch));
    // Both axes grow 16 times, so the colours meet at x = 512.
    EXPECT_EQ(RootPixel(100, 100), 0xff0000u) << "stretched over the whole screen";
    EXPECT_EQ(RootPixel(900, 700), 0x00ff00u);
}

} // namespace
} // namespace x11test
