/*
 * Measures text with DrawText on a one-pixel cairo image, so no window is needed.
 */
#include "ui/stdctrls/measure.h"

#include <cairo.h>

namespace vcl {

TRect MeasureDrawText(const TFont& font, std::string_view text, TRect rect, Cardinal flags) {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    {
        // The inner block ends the canvas before the surface it draws on is destroyed.
        TCanvas canvas(scratch);
        canvas.Font()->Assign(const_cast<TFont*>(&font));
        DrawText(canvas, text, rect, flags | DT_CALCRECT);
    }
    cairo_surface_destroy(scratch);
    return rect;
}

} // namespace vcl
