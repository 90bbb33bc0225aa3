#pragma once
// Internals of the font system shared by fonts.cpp and the canvas; not for other layers.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <pango/pangocairo.h>

#include "graphics/fonts.h"

namespace vcl::detail {

struct TStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// string -> extent, least recently used entries evicted beyond the capacity.
class TExtentCache {
public:
    explicit TExtentCache(size_t capacity) : FCapacity(capacity) {}
    bool Find(std::string_view text, TSize& size);
    void Add(std::string_view text, TSize size);

private:
    using TEntry = std::pair<std::string, TSize>;
    size_t FCapacity;
    std::list<TEntry> FOrder;  // most recent first
    std::unordered_map<std::string, std::list<TEntry>::iterator, TStringHash, std::equal_to<>> FIndex;
};

// What equal fonts share: the Pango description and the measurement caches.
struct TFontResource {
    TFontResource() = default;
    TFontResource(const TFontResource&) = delete;
    ~TFontResource();

    std::string Key;
    PangoFontDescription* Description = nullptr;
    bool Underline = false;
    bool StrikeOut = false;
    // Guarded by FontMutex().
    TExtentCache ScreenExtents{4096};
    TExtentCache VectorExtents{1024};
    bool HaveMetrics = false;
    TTextMetric Metrics;
};

std::shared_ptr<TFontResource> FontResourceFor(const TFont& font);

// The private font map (created on first use) and the lock around everything here.
PangoFontMap* FontMap();
std::recursive_mutex& FontMutex();

// A new Pango context on the private font map with the screen or vector (printer, PDF)
// rendering options. The caller unrefs it.
PangoContext* NewPangoContext(bool vector);

// Puts `text` in `font` into the layout, with an optional underlined byte range.
void SetupLayout(PangoLayout* layout, const TFontResource& font, std::string_view text, int underlineStart = -1,
                 int underlineEnd = -1);
// The extent of the layout's text in pixels (height: the line height, also for "").
TSize LayoutExtent(PangoLayout* layout);

// Measures through the cache of the given kind; `layout` measures on a miss (null: the
// shared screen layout).
TSize CachedExtent(TFontResource& font, std::string_view text, bool vector, PangoLayout* layout);

} // namespace vcl::detail
