/*
 * Lets print tests look at the output they produced, by listing a folder, reading a file whole, or
 * finding the dark pixels of a PNG that cairo has loaded.
 */
#include "print_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vcl::test {

std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TPng::TPng(const std::string& file) : FSurface(cairo_image_surface_create_from_png(file.c_str())) {
    if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot read " + file);
    cairo_surface_flush(FSurface);
}

bool TPng::Dark(int x, int y) const {
    // The stride counts bytes and may include padding, so the row is found in bytes before x
    // indexes whole pixels.
    const unsigned char* row = cairo_image_surface_get_data(FSurface) + y * cairo_image_surface_get_stride(FSurface);
    uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
    int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    // The limit is a channel sum of 384: 127 + 128 + 128 = 383 is dark.
    return r + g + b < 3 * 128;
}

TRect TPng::InkBox(const TRect& area) const {
    // Starts inverted, so the first dark pixel sets all four edges.
    TRect box{1 << 30, 1 << 30, -1, -1};
    for (int y = std::max(0, area.Top); y < std::min(Height(), area.Bottom); ++y)
        for (int x = std::max(0, area.Left); x < std::min(Width(), area.Right); ++x)
            if (Dark(x, y)) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box;
}

} // namespace vcl::test
