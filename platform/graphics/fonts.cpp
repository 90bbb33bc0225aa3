/*
 * Sets up a private Pango font map and measures text with it. System() builds the shared state on
 * first use from a font folder, or from the system's fontconfig setup when no usable folder is
 * found. FontResourceFor turns a TFont into a shared TFontResource, and CachedExtent and
 * GetTextMetrics store their results in that resource. These three take FontMutex, which is
 * recursive because one calls another while holding it; FontMap and NewPangoContext take no lock
 * themselves.
 */
#include "graphics/fonts.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cctype>
#include <filesystem>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <pango/pangofc-fontmap.h>
#include <pixman.h>

#include "graphics/detail/fontsystem.h"

namespace vcl {

namespace fs = std::filesystem;

namespace {

// Everything the private font map needs, built once.
struct TFontSystem {
    // Empty when the system's fonts are in use.
    std::string Directory;
    FcConfig* Config = nullptr;  // our reference
    PangoFontMap* Map = nullptr;
    PangoContext* ScreenContext = nullptr;  // measuring without a canvas
    PangoLayout* ScreenLayout = nullptr;
    TTextCacheStats Stats;
    // Fonts by key, most recently used first, so that equal TFonts share one cache.
    std::list<std::shared_ptr<detail::TFontResource>> Fonts;
    // Points into Fonts. Splicing a list node keeps its iterator valid, so moving a font to the
    // front needs no change here.
    std::unordered_map<std::string, std::list<std::shared_ptr<detail::TFontResource>>::iterator> FontIndex;
};

// Past this count the least recently used font leaves the list; anyone still holding its
// shared_ptr keeps it alive.
constexpr size_t kMaxSharedFonts = 256;

// The caller owns the returned context and must release it with g_object_unref.
PangoContext* NewContextOn(PangoFontMap* map, bool vector) {
    PangoContext* ctx = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    // Vector output scales freely, so it must not be hinted to any pixel grid.
    cairo_font_options_set_hint_style(options, vector ? CAIRO_HINT_STYLE_NONE : CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, vector ? CAIRO_HINT_METRICS_OFF : CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
    // Screen glyphs sit on whole pixels, while vector output keeps fractional positions.
    pango_context_set_round_glyph_positions(ctx, !vector);
    pango_cairo_context_set_resolution(ctx, 96.0);
    // A fixed language keeps shaping and font fallback independent of the environment.
    pango_context_set_language(ctx, pango_language_from_string("en-us"));
    pango_context_set_base_dir(ctx, PANGO_DIRECTION_LTR);
    return ctx;
}

bool HasConfig(const fs::path& dir) {
    // With an error code, a missing or unreadable folder counts as "no" instead of throwing.
    std::error_code ec;
    return !dir.empty() && fs::is_regular_file(dir / "fonts.conf", ec);
}

// The first folder holding a fonts.conf wins: the environment variable, then "fonts" beside the
// executable, then the share folder, then the folder set at build time. An empty result means none
// was found.
std::string FindFontsDirectory() {
    if (const char* env = std::getenv("ZORVA_FONTS_DIR"); env && *env && HasConfig(env)) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        for (const fs::path& candidate : {dir / "fonts", dir / ".." / "share" / "zorva" / "fonts"})
            if (HasConfig(candidate)) return fs::weakly_canonical(candidate, ec).string();
    }
#ifdef ZORVA_FONTS_SOURCE_DIR
    if (HasConfig(ZORVA_FONTS_SOURCE_DIR)) return ZORVA_FONTS_SOURCE_DIR;
#endif
    return {};
}

// Reads fonts.conf for its aliases and rules, then adds the folder's font files one by one.
// Scanning the folder as a <dir> would look for a cache and, finding no cache directory
// (there is none on purpose), complain on stderr; single files are scanned without one.
// The files are added in name order so that every machine builds the same font set.
FcConfig* LoadConfig(const std::string& dir) {
    if (dir.empty()) return nullptr;
    FcConfig* config = FcConfigCreate();
    std::string file = (fs::path(dir) / "fonts.conf").string();
    // FcFalse keeps fontconfig quiet about a bad file; the null result sends System() to the
    // system's fonts.
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcFalse)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    std::vector<std::string> fonts;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        // Lower-casing lets "A.TTF" through as well. The cast to unsigned char is needed because
        // tolower is undefined for negative values.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (entry.is_regular_file(ec) && (ext == ".ttf" || ext == ".otf")) fonts.push_back(entry.path().string());
    }
    std::sort(fonts.begin(), fonts.end());
    bool any = false;
    // The call stands left of the ||, so every file is added; the other way round, adding would
    // stop after the first success.
    for (const std::string& font : fonts)
        any = FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(font.c_str())) || any;
    // A folder whose fonts all fail to load counts as no folder at all.
    if (!any) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

TFontSystem& System() {
    // The static's initialiser runs once, even with several threads. It holds a plain pointer, so
    // the exit handler below alone decides when the state is freed.
    static TFontSystem* system = [] {
        auto* s = new TFontSystem;
        s->Directory = FindFontsDirectory();
        s->Config = LoadConfig(s->Directory);
        if (!s->Config) {
            s->Directory.clear();
            s->Config = FcInitLoadConfigAndFonts();
        }
        // The FreeType kind is asked for by name because the PANGO_FC_FONT_MAP cast below needs a
        // map based on fontconfig.
        s->Map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(s->Map), s->Config);
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(s->Map), 96.0);
        // Created only after the map has its configuration and resolution, because all screen
        // measuring goes through this context.
        s->ScreenContext = NewContextOn(s->Map, false);
        s->ScreenLayout = pango_layout_new(s->ScreenContext);
        // Freed at exit so that leak checkers see a clean process. Pango keeps its reference
        // to the configuration past the font map's end unless told to drop it, and its
        // fontconfig start-up loads the default configuration, which FcFini frees.
        std::atexit([] {
            TFontSystem* sys = system;
            // The order matters: the index goes before the list it points into, layout and context
            // before the map, our configuration reference after the map, and FcFini last.
            sys->FontIndex.clear();
            sys->Fonts.clear();
            g_object_unref(sys->ScreenLayout);
            g_object_unref(sys->ScreenContext);
            pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(sys->Map));
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(sys->Map), nullptr);
            g_object_unref(sys->Map);
            FcConfigDestroy(sys->Config);
            delete sys;
            FcFini();
        });
        return s;
    }();
    return *system;
}

// Whatever affects the description or the line flags must be part of the key, or two different
// fonts would share one resource and its cached sizes.
std::string FontKey(const TFont& font) {
    std::string key = font.Name();
    key += '|';
    key += std::to_string(font.Height());
    key += '|';
    key += std::to_string(static_cast<int>(font.Pitch()));
    key += '|';
    key += std::to_string(font.Style().Bits());
    return key;
}

PangoFontDescription* NewDescription(const TFont& font, double emPixels) {
    std::string family = font.Name();
    // Pango reads a comma as a separator between families, so a name containing one would be split
    // in two.
    std::replace(family.begin(), family.end(), ',', ' ');
    // The generic family is a fallback for when the named one is missing: "Foo" with fpFixed
    // becomes "Foo,monospace".
    if (font.Pitch() == fpFixed) family += ",monospace";
    else if (font.Pitch() == fpVariable) family += ",sans-serif";
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.c_str());
    pango_font_description_set_weight(desc, font.Style().Contains(fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, font.Style().Contains(fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is in device units and ignores the resolution; 12 pixels are stored as 12 *
    // 1024 = 12288.
    pango_font_description_set_absolute_size(desc, emPixels * PANGO_SCALE);
    return desc;
}

// The line height (ascent + descent, in whole pixels as drawn) of the font at `em` pixels.
Integer CellPixels(const TFont& font, double em) {
    PangoFontDescription* desc = NewDescription(font, em);
    PangoFontMetrics* m = pango_context_get_metrics(System().ScreenContext, desc, nullptr);
    // Ascent and descent are rounded separately: 14.6 and 3.6 give 15 + 4 = 19, where rounding
    // their sum would give 18.
    Integer cell = PANGO_PIXELS(pango_font_metrics_get_ascent(m)) + PANGO_PIXELS(pango_font_metrics_get_descent(m));
    pango_font_metrics_unref(m);
    pango_font_description_free(desc);
    return cell;
}

// A positive Height is the cell height (ascent + descent); Pango wants the em size: the
// largest one whose cell, rounded as drawn, still fits the Height.
double EmPixels(const TFont& font) {
    constexpr double kDefaultEm = 12;  // Height 0: "a reasonable default size"
    // A negative Height is the em size itself: -13 means 13 pixels.
    if (font.Height() < 0) return -font.Height();
    if (font.Height() == 0) return kDefaultEm;
    constexpr double kProbe = 1000;
    double cell = CellPixels(font, kProbe);
    // Scales from a large probe, where rounding hardly matters: for a Height of 20 and a probe
    // cell of 1170, 20000 / 1170 gives 17. Cells at real sizes round differently, so the loop
    // below steps down until the cell fits, but not below 1.
    double em = cell > 0 ? std::round(font.Height() * kProbe / cell) : font.Height();
    while (em > 1 && CellPixels(font, em) > font.Height()) --em;
    return em;
}

} // namespace

namespace detail {

bool TExtentCache::Find(std::string_view text, TSize& size) {
    auto it = FIndex.find(text);
    if (it == FIndex.end()) return false;
    // Moves the entry to the front as the most recently used; its iterator in the index stays
    // valid.
    FOrder.splice(FOrder.begin(), FOrder, it->second);
    size = it->second->second;
    return true;
}

void TExtentCache::Add(std::string_view text, TSize size) {
    // A text already present keeps its stored size and its place in the order.
    if (FIndex.find(text) != FIndex.end()) return;
    FOrder.emplace_front(std::string(text), size);
    FIndex.emplace(FOrder.front().first, FOrder.begin());
    if (FOrder.size() > FCapacity) {
        // The index entry goes first, because its key is read from the list node that is removed
        // next.
        FIndex.erase(FOrder.back().first);
        FOrder.pop_back();
    }
}

TFontResource::~TFontResource() {
    if (Description) pango_font_description_free(Description);
}

std::recursive_mutex& FontMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

PangoFontMap* FontMap() { return System().Map; }

// The caller owns the new context.
PangoContext* NewPangoContext(bool vector) { return NewContextOn(System().Map, vector); }

std::shared_ptr<TFontResource> FontResourceFor(const TFont& font) {
    std::lock_guard lock(FontMutex());
    TFontSystem& sys = System();
    std::string key = FontKey(font);
    if (auto it = sys.FontIndex.find(key); it != sys.FontIndex.end()) {
        sys.Fonts.splice(sys.Fonts.begin(), sys.Fonts, it->second);
        return sys.Fonts.front();
    }
    auto res = std::make_shared<TFontResource>();
    res->Key = key;
    res->Description = NewDescription(font, EmPixels(font));
    res->Underline = font.Style().Contains(fsUnderline);
    res->StrikeOut = font.Style().Contains(fsStrikeOut);
    sys.Fonts.push_front(res);
    sys.FontIndex[key] = sys.Fonts.begin();
    // The new font is at the front, so the one dropped at the back is the least recently used. Its
    // key is needed to clear the index, so that comes before the pop. A later request for the same
    // key builds a new resource.
    if (sys.Fonts.size() > kMaxSharedFonts) {
        sys.FontIndex.erase(sys.Fonts.back()->Key);
        sys.Fonts.pop_back();
    }
    return res;
}

void SetupLayout(PangoLayout* layout, const TFontResource& font, std::string_view text, int underlineStart,
                 int underlineEnd) {
    // Must live until pango_layout_set_text, since `text` may become a view of it.
    std::string valid;
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        valid = fixed;
        g_free(fixed);
        text = valid;
        // Repairing replaces a bad byte with a three-byte character, so the caller's byte offsets
        // no longer match and the underline is dropped.
        underlineStart = underlineEnd = -1;
    }
    // Line break characters in the text do not start a new line in the layout.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_font_description(layout, font.Description);
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.Underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.StrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    // A font that is underlined throughout already covers the accelerator. The range is in bytes,
    // with the end excluded.
    if (!font.Underline && underlineStart >= 0 && underlineEnd > underlineStart) {
        PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        u->start_index = static_cast<guint>(underlineStart);
        u->end_index = static_cast<guint>(underlineEnd);
        pango_attr_list_insert(attrs, u);
    }
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the list.
    pango_attr_list_unref(attrs);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
}

TSize LayoutExtent(PangoLayout* layout) {
    PangoRectangle logical;
    // Takes the logical rectangle rather than the ink, so spaces count towards the width.
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return {logical.width, logical.height};
}

TSize CachedExtent(TFontResource& font, std::string_view text, bool vector, PangoLayout* layout) {
    std::lock_guard lock(FontMutex());
    TFontSystem& sys = System();
    // Screen and vector sizes differ through hinting and must not share a cache. For vector text,
    // pass a layout made on a vector context; a null layout means the screen one.
    TExtentCache& cache = vector ? font.VectorExtents : font.ScreenExtents;
    TSize size;
    if (cache.Find(text, size)) {
        ++sys.Stats.Hits;
        return size;
    }
    ++sys.Stats.Misses;
    if (!layout) layout = sys.ScreenLayout;
    SetupLayout(layout, font, text);
    size = LayoutExtent(layout);
    cache.Add(text, size);
    return size;
}

} // namespace detail

// Returns an empty string when the system's fonts are in use.
std::string FontsDirectory() {
    std::lock_guard lock(detail::FontMutex());
    return System().Directory;
}

std::vector<std::string> ScreenFonts() {
    std::lock_guard lock(detail::FontMutex());
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(System().Map, &families, &count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        if (pango_font_family_is_variable(families[i])) continue;
        std::string name = pango_font_family_get_name(families[i]);
        // Pango adds the generic families (Sans, Serif, Monospace, System-ui) to every map.
        if (name == "Sans" || name == "Serif" || name == "Monospace" || name == "System-ui") continue;
        names.push_back(std::move(name));
    }
    // Frees only the array; the families belong to the font map.
    g_free(families);
    std::sort(names.begin(), names.end());
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Returns the family that fontconfig picks for the name after its aliases and rules, which may be
// a different one; empty if nothing matches.
std::string ResolveFontFamily(const std::string& family) {
    std::lock_guard lock(detail::FontMutex());
    FcConfig* config = System().Config;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // FcFontMatch expects both substitutions to have been applied to the pattern first.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string name;
    FcChar8* value = nullptr;
    // The value points into `match`, so it is copied before the pattern is destroyed.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        name = reinterpret_cast<const char*>(value);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return name;
}

TSize TextExtentOf(const TFont& font, std::string_view text) {
    return detail::CachedExtent(*font.Resource(), text, false, nullptr);
}

TTextMetric GetTextMetrics(const TFont& font) {
    std::lock_guard lock(detail::FontMutex());
    detail::TFontResource& res = *font.Resource();
    // Computed once for each shared resource; later calls return a copy of the stored values.
    if (!res.HaveMetrics) {
        TFontSystem& sys = System();
        PangoFontMetrics* m = pango_context_get_metrics(sys.ScreenContext, res.Description, nullptr);
        TTextMetric& tm = res.Metrics;
        tm.tmAscent = PANGO_PIXELS(pango_font_metrics_get_ascent(m));
        tm.tmDescent = PANGO_PIXELS(pango_font_metrics_get_descent(m));
        // Pango gives an empty layout the height of one line, so this is the height that measured
        // text has as well.
        tm.tmHeight = detail::CachedExtent(res, "", false, nullptr).cy;
        double em = static_cast<double>(pango_font_description_get_size(res.Description)) / PANGO_SCALE;
        // The part of the line height beyond the em size: a height of 19 with a 16 pixel em gives
        // 3. It is never negative.
        tm.tmInternalLeading = std::max(0, tm.tmHeight - static_cast<Integer>(std::lround(em)));
        tm.tmAveCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m));
        // The width of "W" stands in for the widest character.
        tm.tmMaxCharWidth = detail::CachedExtent(res, "W", false, nullptr).cx;
        pango_font_metrics_unref(m);
        res.HaveMetrics = true;
    }
    return res.Metrics;
}

TTextCacheStats TextCacheStats() {
    std::lock_guard lock(detail::FontMutex());
    return System().Stats;
}

std::string GraphicsLibraryVersions() {
    int fc = FcGetVersion();
    FT_Library library = nullptr;
    FT_Int major = 0, minor = 0, patch = 0;
    // FreeType reports its version only through a library instance; if none can be made, it shows
    // as 0.0.0.
    if (FT_Init_FreeType(&library) == 0) {
        FT_Library_Version(library, &major, &minor, &patch);
        FT_Done_FreeType(library);
    }
    // Fontconfig packs its version into one number: 21301 reads as 2.13.1.
    return std::string("cairo ") + cairo_version_string() + ", pango " + pango_version_string() + ", harfbuzz " +
           hb_version_string() + ", pixman " + pixman_version_string() + ", fontconfig " + std::to_string(fc / 10000) +
           "." + std::to_string(fc / 100 % 100) + "." + std::to_string(fc % 100) + ", freetype " + std::to_string(major) +
           "." + std::to_string(minor) + "." + std::to_string(patch);
}

} // namespace vcl
