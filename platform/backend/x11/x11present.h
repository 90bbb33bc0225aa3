#pragma once
// Puts the pixels of a cairo image surface on a window: through a MIT-SHM segment when the
// server shares memory with us, XPutImage otherwise, converting only for visuals whose
// pixels are not cairo's 32-bit xRGB.

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <vector>

#include "graphics/gtypes.h"

typedef struct _cairo_surface cairo_surface_t;

namespace vcl::x11 {

class TX11Display;

class TX11Presenter {
public:
    TX11Presenter(TX11Display& display, ::Window window);
    ~TX11Presenter();
    TX11Presenter(const TX11Presenter&) = delete;
    TX11Presenter& operator=(const TX11Presenter&) = delete;

    // Copies the damaged rectangles (clipped to the surface) to the window at the same
    // place. The surface must be an ARGB32 or RGB24 image surface; others are ignored.
    void Present(cairo_surface_t* surface, const std::vector<TRect>& damage);
    // Takes the MIT-SHM completion of this window's last put; true when it was one.
    bool HandleEvent(const XEvent& event);
    // Whether the last Present went through shared memory.
    bool UsedShm() const { return FUsedShm; }

private:
    bool NativeVisual() const;
    bool EnsureShm(int width, int height);
    void ReleaseShm();
    void WaitShmIdle();
    void PutConverted(const unsigned char* data, int stride, const TRect& rect);

    TX11Display& FDisplay;
    ::Window FWindow;
    GC FGC = nullptr;
    int FCompletionType = -1;
    XShmSegmentInfo FShm{};
    XImage* FShmImage = nullptr;
    bool FShmBusy = false;
    bool FShmBroken = false;
    bool FUsedShm = false;
    bool FNative = false;
};

} // namespace vcl::x11
