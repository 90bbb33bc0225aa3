#pragma once
// Brackets of the canvas's drawing calls, shared by the canvas's sources.

#include <exception>

#include <cairo.h>

#include "graphics/canvas.h"

namespace vcl {

// Fires OnChanging before and OnChange after the outermost drawing operation. A Changing
// that raises leaves the depth as it found it, so the next call asks again; an operation
// that raises leaves it too, without OnChange.
class TCanvasChange {
public:
    explicit TCanvasChange(TCanvas& canvas) : FCanvas(canvas), FExceptions(std::uncaught_exceptions()) {
        if (FCanvas.FChangeDepth++ != 0) return;
        try {
            FCanvas.Changing();
        } catch (...) {
            --FCanvas.FChangeDepth;
            throw;
        }
    }
    TCanvasChange(const TCanvasChange&) = delete;
    TCanvasChange& operator=(const TCanvasChange&) = delete;
    ~TCanvasChange() noexcept(false) {
        if (--FCanvas.FChangeDepth == 0 && std::uncaught_exceptions() == FExceptions) FCanvas.Changed();
    }

private:
    TCanvas& FCanvas;
    int FExceptions;
};

namespace detail {

// cairo_save now, cairo_restore on every way out.
class TCairoSave {
public:
    explicit TCairoSave(cairo_t* cr) : FCr(cr) { cairo_save(cr); }
    TCairoSave(const TCairoSave&) = delete;
    TCairoSave& operator=(const TCairoSave&) = delete;
    ~TCairoSave() { cairo_restore(FCr); }

private:
    cairo_t* FCr;
};

} // namespace detail
} // namespace vcl
