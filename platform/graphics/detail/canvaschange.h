#pragma once
// Brackets of the canvas's drawing calls, shared by the canvas's sources.

#include <exception>
#include <functional>
#include <vector>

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

// One painting step: a path filled or stroked with a colour or the brush.
struct TCanvas::TShape {
    std::function<void(cairo_t*)> Path;
    bool FromBrush = false;  // the brush's pattern instead of Color
    TColor Color = clBlack;
    int Mode = pmCopy;
    bool Stroke = false;
    double LineWidth = 1;
    bool EvenOdd = false;
    bool ButtCaps = false;    // open and dashed strokes end at their points
    bool MiterJoins = false;  // outlines of shapes keep square corners
    std::vector<double> Dashes;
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
