/*
 * Moves finished cairo pixels to one X window by the cheapest route the visual and the server
 * allow. The constructor decides once whether the visual's pixels match cairo's; Present then
 * chooses between converted puts, the shared segment and plain puts. The segment belongs to one
 * side at a time: FShmBusy is set after a shared put and cleared when the completion event arrives
 * through HandleEvent or WaitShmIdle. The segment must be idle before it is written, resized or
 * released. Once setting it up has failed, FShmBroken keeps this presenter on plain puts.
 */
#include "backend/x11/x11present.h"

#include <X11/Xutil.h>
#include <cairo.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>

#include "backend/x11/x11display.h"

namespace vcl::x11 {

namespace {

// How far a full 8-bit channel moves to fill `mask`: negative shifts right.
int ChannelShift(unsigned long mask) {
    // An empty mask has no top bit to align with; Place then masks the channel away to 0.
    if (mask == 0) return 0;
    // Aligns bit 7 of the channel with the highest bit of the mask: 0xf800 has top bit 15 and
    // shifts left by 8, 0x1f has top bit 4 and gives -3, a shift right by 3.
    int top = 63 - std::countl_zero(static_cast<std::uint64_t>(mask));
    return top - 7;
}

unsigned long Place(unsigned channel, unsigned long mask) {
    int shift = ChannelShift(mask);
    unsigned long value = shift >= 0 ? static_cast<unsigned long>(channel) << shift : channel >> -shift;
    // The mask cuts off channel bits the visual has no room for: 0xff shifted left by 8 is 0xff00,
    // and mask 0xf800 leaves 0xf800.
    return value & mask;
}

} // namespace

TX11Presenter::TX11Presenter(TX11Display& display, ::Window window) : FDisplay(display), FWindow(window) {
    XGCValues values{};
    values.graphics_exposures = False;
    FGC = XCreateGC(display.Handle(), window, GCGraphicsExposures, &values);
    // Extension event numbers are assigned by the server at run time. Without the extension the
    // type stays -1, which HandleEvent takes as having no completions to expect.
    if (display.HasShm()) FCompletionType = XShmGetEventBase(display.Handle()) + ShmCompletion;
    FNative = NativeVisual();
}

TX11Presenter::~TX11Presenter() {
    // The server may still be reading the segment that ReleaseShm is about to give up. A lost
    // connection can bring no completion, so there is nothing to wait for then.
    if (!FDisplay.Dead()) WaitShmIdle();
    // Also after the connection was lost: the GC's client side memory is ours to free, and
    // Xlib drops requests of a dead connection.
    XFreeGC(FDisplay.Handle(), FGC);
    ReleaseShm();
}

// True when a cairo pixel can be copied to the window unchanged: red, green and blue in the same
// bits, and four bytes per pixel.
bool TX11Presenter::NativeVisual() const {
    ::Visual* visual = FDisplay.RootVisual();
    if (visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff) return false;
    int depth = FDisplay.Depth();
    if (depth != 24 && depth != 32) return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(FDisplay.Handle(), &count);
    // Depth 24 alone does not settle the layout, because a server may pack such pixels in three
    // bytes. The format list tells; without an entry for this depth the answer stays false and
    // Present converts.
    bool ok = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) ok = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return ok;
}

// Returns true when FShmImage is attached on both sides and exactly width by height. Another size
// means a new segment, so a resize costs a full setup on the next Present.
bool TX11Presenter::EnsureShm(int width, int height) {
    if (FShmBroken || !FDisplay.HasShm()) return false;
    if (FShmImage && FShmImage->width == width && FShmImage->height == height) return true;
    WaitShmIdle();
    ReleaseShm();
    ::Display* dpy = FDisplay.Handle();
    // No pixel memory exists yet; this call works out the row length from which the segment is
    // sized. The image keeps a pointer to FShm, so that member must stay where it is as long as
    // the image lives.
    FShmImage = XShmCreateImage(dpy, FDisplay.RootVisual(), static_cast<unsigned>(FDisplay.Depth()), ZPixmap,
                                nullptr, &FShm, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!FShmImage) {
        FShmBroken = true;
        return false;
    }
    FShm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(FShmImage->bytes_per_line) * height, IPC_CREAT | 0600);
    if (FShm.shmid < 0) {
        XDestroyImage(FShmImage);
        FShmImage = nullptr;
        FShmBroken = true;
        return false;
    }
    // shmat reports failure as the address -1, not as null, hence the comparisons below.
    FShm.shmaddr = FShmImage->data = static_cast<char*>(shmat(FShm.shmid, nullptr, 0));
    FShm.readOnly = False;
    bool attached = false;
    if (FShm.shmaddr != reinterpret_cast<char*>(-1)) {
        // A server on another machine cannot attach our memory; that shows as an error here.
        TX11ErrorTrap trap(dpy);
        // XShmAttach's return value says no more than that the request went out; a refusal by the
        // server comes back as an X error, which the trap catches.
        attached = XShmAttach(dpy, &FShm) && !trap.Failed();
    }
    // Marked for removal now: the segment goes away when both sides detach, even after a crash.
    shmctl(FShm.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (FShm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(FShm.shmaddr);
        FShmImage->data = nullptr;
        XDestroyImage(FShmImage);
        FShmImage = nullptr;
        FShm = {};
        // Not tried again for this window, so later frames are spared the failing round trip.
        FShmBroken = true;
        return false;
    }
    return true;
}

void TX11Presenter::ReleaseShm() {
    if (!FShmImage) return;
    if (!FDisplay.Dead()) {
        XShmDetach(FDisplay.Handle(), &FShm);
        // Makes sure the server has processed the detach before our own mapping goes away.
        XSync(FDisplay.Handle(), False);
    }
    // The local mapping is ours to drop even when the connection is dead.
    shmdt(FShm.shmaddr);
    FShmImage->data = nullptr;
    XDestroyImage(FShmImage);
    FShmImage = nullptr;
    FShm = {};
}

void TX11Presenter::WaitShmIdle() {
    if (!FShmBusy) return;
    XEvent event;
    ::Window window = FWindow;
    int type = FCompletionType;
    // Matches on the drawable too, because other windows' presenters have completions of the same
    // type, and taking one of those would leave that window waiting.
    FDisplay.WaitForEvent(
        [window, type](const XEvent& e) {
            return e.type == type && reinterpret_cast<const XShmCompletionEvent&>(e).drawable == window;
        },
        event, 1000);
    // Cleared whatever the wait returned, so a completion that never came does not hold up later
    // frames.
    FShmBusy = false;
}

bool TX11Presenter::HandleEvent(const XEvent& event) {
    if (FCompletionType < 0 || event.type != FCompletionType) return false;
    if (reinterpret_cast<const XShmCompletionEvent&>(event).drawable != FWindow) return false;
    FShmBusy = false;
    return true;
}

void TX11Presenter::Present(cairo_surface_t* surface, const std::vector<TRect>& damage) {
    if (!surface || FDisplay.Dead() || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return;
    cairo_format_t format = cairo_image_surface_get_format(surface);
    // Both formats use 32-bit pixels with the colours in the same bits; the copying code below
    // depends on that.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
    // Cairo may hold back drawing; the flush brings the memory up to date before it is read
    // directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    if (!data || width <= 0 || height <= 0) return;

    std::vector<TRect> rects;
    TRect whole{0, 0, width, height};
    for (const TRect& r : damage) {
        TRect clipped;
        // Clipping keeps the row copies inside the surface: with a 100 by 50 surface, damage
        // (90,40)-(120,60) becomes (90,40)-(100,50). Rectangles wholly outside are dropped.
        if (IntersectRect(clipped, r, whole)) rects.push_back(clipped);
    }
    if (rects.empty()) return;

    ::Display* dpy = FDisplay.Handle();
    FUsedShm = false;
    if (!FNative) {
        for (const TRect& r : rects) PutConverted(data, stride, r);
    } else if (EnsureShm(width, height)) {
        // The server may still be reading the previous frame; writing now could show a mix of
        // both.
        WaitShmIdle();
        auto* target = reinterpret_cast<unsigned char*>(FShmImage->data);
        int targetStride = FShmImage->bytes_per_line;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const TRect& r = rects[i];
            std::size_t rowBytes = static_cast<std::size_t>(r.Width()) * 4;
            for (int y = r.Top; y < r.Bottom; ++y)
                std::memcpy(target + static_cast<std::size_t>(y) * targetStride + r.Left * 4,
                            data + static_cast<std::size_t>(y) * stride + r.Left * 4, rowBytes);
            // The server handles requests in order, so a completion for the last put also covers
            // the earlier ones, and one busy flag is enough.
            bool last = i + 1 == rects.size();
            XShmPutImage(dpy, FWindow, FGC, FShmImage, r.Left, r.Top, r.Left, r.Top, static_cast<unsigned>(r.Width()),
                         static_cast<unsigned>(r.Height()), last ? True : False);
        }
        FShmBusy = true;
        FUsedShm = true;
    } else {
        // The surface's memory is wrapped, not copied; Xlib only reads it.
        XImage* image = XCreateImage(dpy, FDisplay.RootVisual(), static_cast<unsigned>(FDisplay.Depth()), ZPixmap, 0,
                                     reinterpret_cast<char*>(const_cast<unsigned char*>(data)),
                                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, stride);
        if (!image) return;
        // The pixels were written in this machine's byte order. Naming it lets Xlib swap them for
        // a server that uses the other one.
        image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        for (const TRect& r : rects)
            XPutImage(dpy, FWindow, FGC, image, r.Left, r.Top, r.Left, r.Top, static_cast<unsigned>(r.Width()),
                      static_cast<unsigned>(r.Height()));
        // XDestroyImage frees the data pointer, and this memory belongs to the cairo surface.
        image->data = nullptr;
        XDestroyImage(image);
    }
    XFlush(dpy);
}

// Builds an image just the size of the rectangle, so its pixels start at 0,0 while the window
// position stays r.Left, r.Top.
void TX11Presenter::PutConverted(const unsigned char* data, int stride, const TRect& r) {
    ::Display* dpy = FDisplay.Handle();
    ::Visual* visual = FDisplay.RootVisual();
    XImage* image = XCreateImage(dpy, visual, static_cast<unsigned>(FDisplay.Depth()), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()), 32, 0);
    if (!image) return;
    // Sized from the row length Xlib computed, which includes the padding for this depth.
    std::vector<char> pixels(static_cast<std::size_t>(image->bytes_per_line) * r.Height());
    image->data = pixels.data();
    for (int y = 0; y < r.Height(); ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(r.Top + y) * stride) + r.Left;
        for (int x = 0; x < r.Width(); ++x) {
            std::uint32_t p = row[x];
            // Cairo keeps red in bits 16-23, green in 8-15 and blue in 0-7. With masks 0xf800,
            // 0x7e0 and 0x1f, 0xff8000 becomes 0xf800 | 0x400 = 0xfc00.
            unsigned long pixel = Place((p >> 16) & 0xff, visual->red_mask) | Place((p >> 8) & 0xff, visual->green_mask) |
                                  Place(p & 0xff, visual->blue_mask);
            XPutPixel(image, x, y, pixel);
        }
    }
    XPutImage(dpy, FWindow, FGC, image, 0, 0, r.Left, r.Top, static_cast<unsigned>(r.Width()),
              static_cast<unsigned>(r.Height()));
    // The vector owns the pixels, so XDestroyImage must not free them.
    image->data = nullptr;
    XDestroyImage(image);
}

} // namespace vcl::x11
