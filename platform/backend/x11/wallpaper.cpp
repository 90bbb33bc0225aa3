/*
 * Sets the desktop picture in two ways: by painting the X11 root window, and by running gsettings
 * when the session is GNOME. SetDesktopWallpaper resolves the file name and tries both, reporting
 * success if either worked. For the root window, SetRootWallpaper renders the picture to a
 * screen-sized cairo surface, copies it into a server pixmap, publishes the pixmap's id in two
 * root properties and leaves it alive after the connection closes. The order matters there: the
 * old ids must be read before the new one replaces them.
 */
#include "backend/x11/wallpaper.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>

#include "backend/x11/x11display.h"
#include "graphics/canvas.h"
#include "graphics/picture.h"

// POSIX leaves it to the program to declare this variable; Run hands it on, so the child gets the
// same environment.
extern char** environ;

namespace vcl {

namespace x11 {

namespace {

using TSurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The picture drawn on an RGB24 surface the size of the screen.
TSurfacePtr RenderWallpaper(TPicture& picture, TWallpaperStyle style, int width, int height, TColor background) {
    TSurfacePtr screen(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    TCanvas canvas(screen.get());
    // The colour stays visible around a centred picture smaller than the screen, through
    // transparent parts, and everywhere when there is no graphic or it has no size.
    canvas.FillSolidRect(Rect(0, 0, width, height), background);
    TGraphic* graphic = picture.Graphic();
    int w = picture.Width(), h = picture.Height();
    if (graphic && w > 0 && h > 0) {
        switch (style) {
        case TWallpaperStyle::Stretch: canvas.StretchDraw(Rect(0, 0, width, height), graphic); break;
        case TWallpaperStyle::Center: {
            // A picture larger than the screen gets a negative offset and loses both edges
            // equally: 1280 on a 1024 wide screen starts at -128.
            int left = (width - w) / 2, top = (height - h) / 2;
            canvas.Draw(left, top, graphic);
            break;
        }
        case TWallpaperStyle::Tile:
            // Tiles start at the top left, and the last column and row may run over the edge. An
            // 800 wide picture on 1920 is drawn at 0, 800 and 1600. The test for w and h above
            // zero also makes these loops end.
            for (int y = 0; y < height; y += h)
                for (int x = 0; x < width; x += w) canvas.Draw(x, y, graphic);
            break;
        }
    }
    // The canvas lets go of the surface, then cairo completes its drawing, because PutSurface
    // reads the pixel memory directly.
    canvas.SetHandle(nullptr);
    cairo_surface_flush(screen.get());
    return screen;
}

int ShiftFor(unsigned long mask) {
    // The distance that brings the top bit of an 8-bit channel to the top bit of the mask. Mask
    // 0xf800 has its highest bit at 15, giving 8; mask 0x1f has it at 4, giving -3, a shift to the
    // right.
    return mask ? 63 - std::countl_zero(static_cast<std::uint64_t>(mask)) - 7 : 0;
}

unsigned long Place(unsigned channel, unsigned long mask) {
    int shift = ShiftFor(mask);
    unsigned long value = shift >= 0 ? static_cast<unsigned long>(channel) << shift : channel >> -shift;
    // The mask cuts off the low bits a narrow channel has no room for: 255 with mask 0xf800
    // becomes 0xff00, then 0xf800.
    return value & mask;
}

void PutSurface(::Display* dpy, int screen, Pixmap pixmap, cairo_surface_t* surface) {
    int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    auto* data = cairo_image_surface_get_data(surface);
    ::Visual* visual = DefaultVisual(dpy, screen);
    unsigned depth = static_cast<unsigned>(DefaultDepth(dpy, screen));
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    // With these masks the cairo pixels already have the layout of the screen, so the image can
    // use the surface's memory without a copy. Other visuals are converted pixel by pixel.
    bool native = visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff &&
                  (depth == 24 || depth == 32);
    XImage* image = nullptr;
    std::vector<char> converted;
    if (native) {
        image = XCreateImage(dpy, visual, depth, ZPixmap, 0, reinterpret_cast<char*>(data), static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 32, stride);
        // Cairo stores each pixel as a 32-bit number in the machine's own byte order, which may
        // differ from the server's; Xlib swaps the bytes when this field says so.
        if (image) image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    } else {
        image = XCreateImage(dpy, visual, depth, ZPixmap, 0, nullptr, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 32, 0);
        if (image) {
            // Passing 0 as the stride lets Xlib work out the row length, so the buffer can be
            // sized only after the image exists. The vector is declared outside this block because
            // XPutImage still reads it below.
            converted.resize(static_cast<std::size_t>(image->bytes_per_line) * height);
            image->data = converted.data();
            for (int y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
                for (int x = 0; x < width; ++x)
                    XPutPixel(image, x, y,
                              Place((row[x] >> 16) & 0xff, visual->red_mask) |
                                  Place((row[x] >> 8) & 0xff, visual->green_mask) | Place(row[x] & 0xff, visual->blue_mask));
            }
        }
    }
    if (image) {
        XPutImage(dpy, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        // XDestroyImage would free the data too, but it belongs to the cairo surface or to the
        // vector.
        image->data = nullptr;
        XDestroyImage(image);
    }
    XFreeGC(dpy, gc);
}

Pixmap ReadPixmapProperty(::Display* dpy, ::Window root, ::Atom property) {
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    Pixmap result = 0;
    // Accepts exactly one 32-bit item of type PIXMAP; a missing or differently shaped property
    // yields 0. Xlib returns items of format 32 as longs, even where a long has 64 bits, hence the
    // cast below.
    if (XGetWindowProperty(dpy, root, property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &bytes) ==
            Success &&
        bytes && type == XA_PIXMAP && format == 32 && count == 1)
        result = static_cast<Pixmap>(*reinterpret_cast<unsigned long*>(bytes));
    if (bytes) XFree(bytes);
    return result;
}

std::string FindInPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // Empty entries, as in "/usr/bin::/bin", are skipped rather than taken as the current
        // directory.
        if (!dir.empty()) {
            std::string candidate = dir + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Runs a program with an argument vector (never through a shell) and waits for it.
bool Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which stay alive until the function returns. The
    // first one must be a path, since posix_spawn does not search PATH; FindInPath supplies it.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so the wait is repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Contains(std::string haystack, const char* needle) {
    // Only the haystack is lowered, so the needle must be given in lower case.
    for (char& c : haystack) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return haystack.find(needle) != std::string::npos;
}

} // namespace

void SetRootWallpaper(const std::string& fileName, TWallpaperStyle style, const char* displayName, TColor background) {
    TPicture picture;
    // Loading comes before any contact with the display, so a bad file raises its error while the
    // old wallpaper is still in place.
    picture.LoadFromFile(fileName);

    if (!TX11Display::CanOpen(displayName)) {
        const char* shown = displayName ? displayName : std::getenv("DISPLAY");
        throw EX11Error(std::string("Cannot open display '") + (shown ? shown : "") + "'");
    }
    // The pixmap must outlive this connection, and the next wallpaper setter frees it by
    // killing the connection's resources: so it gets a connection of its own.
    ::Display* dpy = XOpenDisplay(displayName);
    if (!dpy) throw EX11Error("Cannot open display");
    int screen = DefaultScreen(dpy);
    ::Window root = RootWindow(dpy, screen);
    int width = DisplayWidth(dpy, screen), height = DisplayHeight(dpy, screen);

    TSurfacePtr surface = RenderWallpaper(picture, style, width, height, background);
    Pixmap pixmap = XCreatePixmap(dpy, root, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  static_cast<unsigned>(DefaultDepth(dpy, screen)));
    PutSurface(dpy, screen, pixmap, surface.get());

    ::Atom rootPmap = XInternAtom(dpy, "_XROOTPMAP_ID", False);
    ::Atom esetroot = XInternAtom(dpy, "ESETROOT_PMAP_ID", False);
    Pixmap oldRoot = ReadPixmapProperty(dpy, root, rootPmap);
    Pixmap oldEsetroot = ReadPixmapProperty(dpy, root, esetroot);
    // Equal ids in both properties mark a pixmap left by a setter that follows this convention.
    // Killing its retained client frees it; if the ids differ, the owner may be a running program,
    // so nothing is killed.
    if (oldRoot && oldRoot == oldEsetroot) {
        TX11ErrorTrap trap(dpy);  // its client may be gone already
        XKillClient(dpy, oldRoot);
    }
    // Programs that imitate transparency read the root pixmap from here. Format 32 expects an
    // array of longs, which a Pixmap id matches.
    XChangeProperty(dpy, root, rootPmap, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pixmap), 1);
    XChangeProperty(dpy, root, esetroot, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pixmap), 1);
    XSetWindowBackgroundPixmap(dpy, root, pixmap);
    // A new background pixmap does not repaint the window by itself; clearing it does.
    XClearWindow(dpy, root);
    // Without this, closing the connection would free the pixmap and leave both properties naming
    // one that no longer exists.
    XSetCloseDownMode(dpy, RetainPermanent);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

bool SessionIsGnome() {
    // This variable may hold a list such as "ubuntu:GNOME", so a part of it is enough to match.
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    if (desktop && Contains(desktop, "gnome")) return true;
    const char* session = std::getenv("DESKTOP_SESSION");
    return session && Contains(session, "gnome");
}

std::string FileUri(const std::string& absolutePath) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : absolutePath) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

std::vector<std::vector<std::string>> GnomeWallpaperCommands(const std::string& gsettings,
                                                             const std::string& absoluteFileName,
                                                             TWallpaperStyle style) {
    const std::string schema = "org.gnome.desktop.background";
    std::string uri = FileUri(absoluteFileName);
    const char* options = style == TWallpaperStyle::Tile     ? "wallpaper"
                          : style == TWallpaperStyle::Center ? "centered"
                                                             : "stretched";
    // SetDesktopWallpaper picks these commands by index, so their order must stay as it is: the
    // picture, its dark variant, then the layout.
    return {{gsettings, "set", schema, "picture-uri", uri},
            {gsettings, "set", schema, "picture-uri-dark", uri},
            {gsettings, "set", schema, "picture-options", options}};
}

} // namespace x11

bool SetDesktopWallpaper(const std::string& fileName, TWallpaperStyle style) {
    char resolved[PATH_MAX];
    // The absolute path is needed for the file URI, which has no current directory to start from.
    if (!realpath(fileName.c_str(), resolved)) {
        TPicture probe;
        probe.LoadFromFile(fileName);  // raises the error a missing or unreadable file gives
        return false;
    }
    bool done = false;
    if (x11::TX11Display::CanOpen()) {
        x11::SetRootWallpaper(resolved, style);
        done = true;
    }
    if (x11::SessionIsGnome()) {
        std::string gsettings = x11::FindInPath("gsettings");
        if (!gsettings.empty()) {
            // picture-uri-dark is missing before GNOME 42; the other keys decide success.
            auto commands = x11::GnomeWallpaperCommands(gsettings, resolved, style);
            bool ok = x11::Run(commands[0]);
            x11::Run(commands[1]);
            // Run stands on the left so that the layout is set even if setting the picture failed.
            ok = x11::Run(commands[2]) && ok;
            done = done || ok;
        }
    }
    return done;
}

} // namespace vcl
