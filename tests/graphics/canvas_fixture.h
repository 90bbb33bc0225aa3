#pragma once
// A white RGB24 surface with a canvas on it, and pixel pictures for assertions.

#include <gtest/gtest.h>

#include <cairo.h>

#include <map>
#include <string>

#include "graphics/canvas.h"

namespace vcl::test {

class CanvasTest : public ::testing::Test {
protected:
    explicit CanvasTest(int width = 64, int height = 48)
        : Surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)), Canvas(Surface) {
        Clear(clWhite);
    }
    ~CanvasTest() override {
        Canvas.SetHandle(nullptr);
        cairo_surface_destroy(Surface);
    }

    void Clear(TColor color) {
        TColor old = Canvas.Brush()->Color();
        Canvas.Brush()->SetColor(color);
        Canvas.FillRect({0, 0, cairo_image_surface_get_width(Surface), cairo_image_surface_get_height(Surface)});
        Canvas.Brush()->SetColor(old);
    }

    // Rows of `area` separated by '\n': '.' for white, the mapped letter for other colours,
    // '?' for unmapped ones.
    std::string Picture(const TRect& area, const std::map<TColor, char>& letters = {{clBlack, '#'}}) {
        std::string out;
        for (int y = area.Top; y < area.Bottom; ++y) {
            for (int x = area.Left; x < area.Right; ++x) {
                TColor c = Canvas.Pixels(x, y);
                auto it = letters.find(c);
                out += c == clWhite ? '.' : it != letters.end() ? it->second : '?';
            }
            out += '\n';
        }
        return out;
    }

    // The smallest rectangle holding every pixel that is not white; empty when none.
    TRect InkBox() {
        TRect box{1 << 30, 1 << 30, -1, -1};
        int w = cairo_image_surface_get_width(Surface), h = cairo_image_surface_get_height(Surface);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (Canvas.Pixels(x, y) != clWhite) {
                    box.Left = std::min(box.Left, x);
                    box.Top = std::min(box.Top, y);
                    box.Right = std::max(box.Right, x + 1);
                    box.Bottom = std::max(box.Bottom, y + 1);
                }
        return box.Right < 0 ? TRect{} : box;
    }

    cairo_surface_t* Surface;
    TCanvas Canvas;
};

} // namespace vcl::test
