#pragma once
// The fonts the library renders with. On first use the layer loads its own fontconfig
// configuration (fonts/fonts.conf beside the vendored fonts: classic names aliased to
// Liberation, grey antialiasing, slight hinting, no cache) into a private Pango font map
// at 96 dpi, so text looks and measures the same on every machine. The fonts folder is
// $ZORVA_FONTS_DIR, else fonts/ or ../share/zorva/fonts/ next to the executable, else the
// source tree the library was built from; without any, the system configuration is used.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/graphobjs.h"
#include "graphics/gtypes.h"

namespace vcl {

// The folder the fonts and fonts.conf were loaded from; empty when the system
// configuration is in use.
std::string FontsDirectory();

// The font families that can be drawn, sorted: those installed in the fonts folder.
// The classic names (MS Sans Serif, Arial, Courier New ...) are aliases of these.
std::vector<std::string> ScreenFonts();

// The installed family a requested family name draws with ("Arial" -> "Liberation Sans").
std::string ResolveFontFamily(const std::string& family);

// The size of `text` in `font` on a screen canvas: cx the advance width, cy the line
// height. Cached per font (shared by equal fonts), least recently used strings evicted.
TSize TextExtentOf(const TFont& font, std::string_view text);

struct TTextMetric {
    Integer tmHeight = 0;           // ascent + descent
    Integer tmAscent = 0;
    Integer tmDescent = 0;
    Integer tmInternalLeading = 0;  // tmHeight minus the character (em) height
    Integer tmExternalLeading = 0;
    Integer tmAveCharWidth = 0;
    Integer tmMaxCharWidth = 0;
};
// Screen metrics of `font`, in pixels.
TTextMetric GetTextMetrics(const TFont& font);

// Counters of the text measurement cache since the process started (all fonts).
struct TTextCacheStats {
    std::uint64_t Hits = 0;
    std::uint64_t Misses = 0;
};
TTextCacheStats TextCacheStats();

// "cairo 1.16.0, pango 1.50.12, fontconfig 2.14.1, freetype 2.12.1": pixel-exact
// comparisons hold only for the same library builds.
std::string GraphicsLibraryVersions();

} // namespace vcl
