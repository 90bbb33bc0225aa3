// The stock icons, drawn as 32 x 32 vector pictures in the classic colours.

#include <cairo.h>

#include <numbers>

#include "graphics/icon.h"

namespace vcl::detail {

namespace {

constexpr double kPi = std::numbers::pi;

void Rgb(cairo_t* cr, int rgb) { cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0); }

// Needs the outline already on the context: cairo_fill_preserve keeps the path for the stroke, and
// cairo_stroke then clears it.
void FillStroke(cairo_t* cr, int fill, int line, double width) {
    Rgb(cr, fill);
    cairo_fill_preserve(cr);
    Rgb(cr, line);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// A round speech balloon with its tail at the lower left, as behind "?" and "i".
void Balloon(cairo_t* cr) {
    cairo_new_path(cr);
    // The arc covers 1.7 pi, from about (9, 23.6) clockwise to about (20.1, 26.1); the line to (6,
    // 30.5) and the closing line make the tail in the gap.
    cairo_arc(cr, 17, 14, 12.5, 0.72 * kPi, 2.42 * kPi);
    cairo_line_to(cr, 6, 30.5);
    cairo_close_path(cr);
    FillStroke(cr, 0xFFFFFF, 0x000000, 1.2);
}

void Application(cairo_t* cr) {
    cairo_rectangle(cr, 2.5, 4.5, 27, 23);
    FillStroke(cr, 0xFFFFFF, 0x000000, 1);
    cairo_rectangle(cr, 3, 5, 26, 5);
    Rgb(cr, 0x000080);
    cairo_fill(cr);
    for (int i = 0; i < 3; ++i) {
        // The boxes start at x = 18, 21.5 and 25, each 3 wide, which leaves half a unit between
        // them.
        cairo_rectangle(cr, 18 + 3.5 * i, 6, 3, 3);
        Rgb(cr, 0xC0C0C0);
        cairo_fill(cr);
    }
}

void Error(cairo_t* cr) {
    cairo_arc(cr, 16, 16, 13.5, 0, 2 * kPi);
    FillStroke(cr, 0xFF0000, 0x800000, 1.2);
    cairo_set_line_width(cr, 3.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Rgb(cr, 0xFFFFFF);
    cairo_move_to(cr, 10.5, 10.5);
    cairo_line_to(cr, 21.5, 21.5);
    cairo_move_to(cr, 21.5, 10.5);
    cairo_line_to(cr, 10.5, 21.5);
    cairo_stroke(cr);
}

void Question(cairo_t* cr) {
    Balloon(cr);
    Rgb(cr, 0x0000FF);
    cairo_set_line_width(cr, 3.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, 17, 10.5, 4.5, 1.05 * kPi, 2.35 * kPi);
    // The curve goes on from the arc's end point, so hook and stem form one unbroken stroke.
    cairo_curve_to(cr, 18.5, 14.5, 17, 15, 17, 18);
    cairo_stroke(cr);
    cairo_arc(cr, 17, 22.5, 2, 0, 2 * kPi);
    cairo_fill(cr);
}

void Warning(cairo_t* cr) {
    cairo_move_to(cr, 16, 2.5);
    cairo_line_to(cr, 30, 28.5);
    cairo_line_to(cr, 2, 28.5);
    cairo_close_path(cr);
    // Must be set before FillStroke, whose stroke uses it for the corners.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    FillStroke(cr, 0xFFFF00, 0x000000, 1.4);
    Rgb(cr, 0x000000);
    cairo_set_line_width(cr, 3.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 16, 10.5);
    cairo_line_to(cr, 16, 19);
    cairo_stroke(cr);
    cairo_arc(cr, 16, 24, 1.9, 0, 2 * kPi);
    cairo_fill(cr);
}

void Information(cairo_t* cr) {
    Balloon(cr);
    Rgb(cr, 0x0000FF);
    cairo_arc(cr, 17, 7.5, 2.2, 0, 2 * kPi);
    cairo_fill(cr);
    // The stem and its two serifs overlap, but they are filled as one path in the same direction,
    // so the overlaps stay solid.
    cairo_rectangle(cr, 15.3, 11, 3.4, 10.5);
    cairo_rectangle(cr, 13.5, 11, 2, 1.6);
    cairo_rectangle(cr, 13.5, 20, 7, 1.6);
    cairo_fill(cr);
}

} // namespace

// Returns a new surface that the caller must destroy, or null for an id without a picture.
cairo_surface_t* DrawStockIcon(int id) {
    void (*draw)(cairo_t*) = nullptr;
    switch (id) {
    case IDI_APPLICATION: draw = Application; break;
    case IDI_HAND: draw = Error; break;
    case IDI_QUESTION: draw = Question; break;
    case IDI_EXCLAMATION: draw = Warning; break;
    case IDI_ASTERISK: draw = Information; break;
    default: return nullptr;
    }
    // A new ARGB32 surface starts fully transparent, so the area around the picture stays
    // see-through.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    // Drops only the context's reference to the surface; the caller's one remains.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

} // namespace vcl::detail
