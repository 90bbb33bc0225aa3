#pragma once
// Pictures of what was drawn, for tests and screenshots: a surface or canvas written as a
// PNG file, and two PNG files compared pixel by pixel.

#include <string>

#include "graphics/canvas.h"

namespace vcl {

// Writes the canvas's target (an image surface) as PNG; raises EInvalidGraphic for other
// surfaces and EFCreateError when the file cannot be written.
void SaveSurfaceToPNG(cairo_surface_t* surface, const std::string& fileName);
void SaveCanvasToPNG(TCanvas& canvas, const std::string& fileName);

struct TImageDifference {
    bool SameSize = false;
    Integer Width = 0;             // of the first image
    Integer Height = 0;
    Integer DifferentPixels = 0;   // pixels with a channel (A, R, G or B) apart by more than the tolerance
    Integer MaxChannelDelta = 0;   // the largest difference of one channel
    TPoint FirstDifference{-1, -1};
    // Same size and no pixel beyond the tolerance.
    bool Equal() const { return SameSize && DifferentPixels == 0; }
};

// Compares the pixels (unpremultiplied ARGB) of two PNG files; a channel may differ by up to
// `tolerance`. Raises EFOpenError for a missing file and EInvalidGraphic for one that is
// not a PNG image.
TImageDifference ComparePNGFiles(const std::string& a, const std::string& b, Integer tolerance = 0);

} // namespace vcl
