/*
 * Writes cairo image surfaces as PNG files and measures how far two PNG files differ. Saving a
 * canvas flushes its target and then follows the surface path. Comparing decodes both files to
 * surfaces, walks them in step and releases both before returning the totals.
 */
#include "graphics/imagecompare.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>

#include "graphics/detail/imagecodecs.h"
#include "graphics/detail/raster.h"
#include "graphics/graphic.h"

namespace vcl {

namespace {

cairo_surface_t* LoadPNG(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    std::string bytes = stream.ReadAll();
    auto* d = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return detail::DecodePNG(d, bytes.size()).Surface;
}

} // namespace

void SaveSurfaceToPNG(cairo_surface_t* surface, const std::string& fileName) {
    if (!detail::TPixels(surface).Valid()) throw EInvalidGraphic("Only image surfaces can be saved as PNG");
    // Encoding comes before the file is created, so a failure up to here leaves an existing file
    // untouched.
    std::string bytes = detail::EncodePNG(surface);
    TFileStream stream(fileName, fmCreate);
    stream.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void SaveCanvasToPNG(TCanvas& canvas, const std::string& fileName) {
    cairo_surface_t* target = cairo_get_target(canvas.Handle());
    // Pending drawing must reach the pixels before they are read directly.
    cairo_surface_flush(target);
    SaveSurfaceToPNG(target, fileName);
}

TImageDifference ComparePNGFiles(const std::string& a, const std::string& b, Integer tolerance) {
    cairo_surface_t* sa = LoadPNG(a);
    cairo_surface_t* sb = nullptr;
    try {
        sb = LoadPNG(b);
    } catch (...) {
        // The first surface has no other owner, so it is released here when the second file fails
        // to load.
        cairo_surface_destroy(sa);
        throw;
    }
    detail::TPixels pa(sa), pb(sb);
    TImageDifference diff;
    diff.Width = pa.Width;
    diff.Height = pa.Height;
    diff.SameSize = pa.Width == pb.Width && pa.Height == pb.Height;
    // With unequal sizes no pixel is compared: the counts stay 0 and FirstDifference stays (-1,
    // -1), so only SameSize tells the images apart.
    if (diff.SameSize) {
        for (int y = 0; y < pa.Height; ++y)
            for (int x = 0; x < pa.Width; ++x) {
                std::uint32_t va = (static_cast<std::uint32_t>(pa.Alpha(x, y)) << 24) | pa.Rgb(x, y);
                std::uint32_t vb = (static_cast<std::uint32_t>(pb.Alpha(x, y)) << 24) | pb.Rgb(x, y);
                int delta = 0;
                // Takes the largest gap of the four bytes: 0xFF102030 against 0xFF102533 gives 3,
                // 5, 0 and 0, so delta is 5. Tolerance 5 accepts that pixel and 4 counts it, but
                // MaxChannelDelta records it either way.
                for (int shift = 0; shift < 32; shift += 8)
                    delta = std::max(delta, std::abs(static_cast<int>((va >> shift) & 0xFF) - static_cast<int>((vb >> shift) & 0xFF)));
                diff.MaxChannelDelta = std::max(diff.MaxChannelDelta, delta);
                if (delta > tolerance) {
                    if (diff.DifferentPixels++ == 0) diff.FirstDifference = {x, y};
                }
            }
    }
    cairo_surface_destroy(sa);
    cairo_surface_destroy(sb);
    return diff;
}

} // namespace vcl
