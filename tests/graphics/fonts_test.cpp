/*
 * Tests fonts from their properties down to the measured pixels. The Font tests cover the
 * conversion between size and height, change notification, assignment and the published
 * properties. The Fonts tests cover how a requested family becomes a vendored one, text metrics,
 * and the measuring cache, whose counters are shared by the whole process and are therefore
 * compared as differences. Tests that change environment variables run their body in a child
 * process, because the font system must be created under the new settings and the parent must not
 * inherit them.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "graphics/canvas.h"
#include "graphics/fonts.h"

using namespace vcl;

namespace {
// Widths with the vendored Liberation Sans 2.1.5 on this Debian 12 stack (see
// GraphicsLibraryVersions); they change only with the font or the rendering libraries.
constexpr const char* kQuickFox = "The quick brown fox jumps";
// The same number stands as text in the expected output of
// TextDoesNotDependOnTheUsersFontconfigOrLocale, so change both together.
constexpr Integer kQuickFoxWidth = 131;
} // namespace

TEST(Font, DefaultsToMSSansSerifEightPoint) {
    TFont font;
    EXPECT_EQ(font.Name(), "MS Sans Serif");
    // A negative height is the character height without internal leading: 8 * 96 / 72 = 10.67,
    // rounded to 11.
    EXPECT_EQ(font.Height(), -11);
    EXPECT_EQ(font.Size(), 8);
    EXPECT_EQ(font.Color(), clWindowText);
    EXPECT_EQ(font.Charset(), DEFAULT_CHARSET);
    EXPECT_EQ(font.Pitch(), fpDefault);
    EXPECT_TRUE(font.Style().Empty());
    EXPECT_EQ(font.PixelsPerInch(), 96);
}

TEST(Font, SizeAndHeightConvertAtPixelsPerInch) {
    // Height is -(Size * PixelsPerInch / 72), rounded to nearest, and Size reverses that. For 14
    // points at 96 the height is 18.67, so -19; back again, 19 * 72 / 96 = 14.25 gives 14.
    struct {
        Integer Size, Height, PixelsPerInch;
    } cases[] = {{8, -11, 96}, {9, -12, 96}, {10, -13, 96}, {12, -16, 96}, {14, -19, 96}, {72, -96, 96}, {10, -83, 600}, {8, -8, 72}};
    for (const auto& c : cases) {
        TFont font;
        // The resolution is set first because SetSize converts with it: 10 points give -13 at 96
        // but -83 at 600.
        font.SetPixelsPerInch(c.PixelsPerInch);
        font.SetSize(c.Size);
        EXPECT_EQ(font.Height(), c.Height) << c.Size << "pt at " << c.PixelsPerInch;
        font.SetHeight(c.Height);
        EXPECT_EQ(font.Size(), c.Size);
    }
    TFont cell;
    cell.SetHeight(20);  // a cell height gives a negative size, as the classic font does
    // 20 * 72 / 96 = 15, with the sign turned round.
    EXPECT_EQ(cell.Size(), -15);
}

TEST(Font, OnChangeFiresForRealChangesOnly) {
    TFont font;
    int changes = 0;
    font.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &font);
        ++changes;
    };
    // These repeat the default values. SetSize(8) works out to the height of -11 that the font
    // already has, so it is no change either.
    font.SetName("MS Sans Serif");
    font.SetHeight(-11);
    font.SetSize(8);
    font.SetColor(clWindowText);
    EXPECT_EQ(changes, 0);
    font.SetName("Arial");
    font.SetSize(10);
    font.SetStyle({fsBold});
    font.SetColor(clRed);
    font.SetPitch(fpFixed);
    font.SetCharset(ANSI_CHARSET);
    // One notification for each of the six setters above; SetSize counts once although Size and
    // Height both change.
    EXPECT_EQ(changes, 6);
    font.SetName("");  // an empty name is ignored
    EXPECT_EQ(font.Name(), "Arial");
}

TEST(Font, AssignCopiesEverythingAndKeepsThePointSizeAcrossResolutions) {
    TFont screen;
    screen.SetName("Courier New");
    screen.SetSize(10);
    screen.SetStyle({fsItalic, fsUnderline});
    screen.SetColor(clNavy);
    TFont printer;
    printer.SetPixelsPerInch(300);
    int changes = 0;
    printer.OnChange = [&](TObject*) { ++changes; };
    printer.Assign(&screen);
    // Several properties change, but the listener hears of the assignment once.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(printer.Name(), "Courier New");
    EXPECT_EQ(printer.Style(), (TFontStyles{fsItalic, fsUnderline}));
    EXPECT_EQ(printer.Color(), clNavy);
    EXPECT_EQ(printer.Size(), 10);
    // The point size is kept and the height recomputed: 10 * 300 / 72 = 41.67, so -42, where the
    // screen font has -13.
    EXPECT_EQ(printer.Height(), -42);

    TPen pen;
    try {
        printer.Assign(&pen);
        // Reached when no exception came; without it a silent Assign would pass the test.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TPen to a TFont");
    }
}

TEST(Font, PublishesTheClassicPropertiesInOrder) {
    const auto& props = TFont::StaticClass()->Properties();
    std::vector<std::string> names;
    for (const TPropInfo* p : props) names.push_back(p->Name);
    // The list is in alphabetical order, not in order of importance or declaration.
    EXPECT_EQ(names, (std::vector<std::string>{"Charset", "Color", "Height", "Name", "Pitch", "Size", "Style"}));
    TFont font;
    const TPropInfo* size = TFont::StaticClass()->FindProperty("Size");
    // Size is derived from Height, so storing both would be redundant. Height and Style are stored
    // even at their defaults, whereas a default Pitch is left out.
    EXPECT_FALSE(size->IsStored(&font));
    EXPECT_TRUE(TFont::StaticClass()->FindProperty("Height")->IsStored(&font));
    EXPECT_TRUE(TFont::StaticClass()->FindProperty("Style")->IsStored(&font));
    EXPECT_FALSE(TFont::StaticClass()->FindProperty("Pitch")->IsStored(&font));
    std::string ident;
    ASSERT_TRUE(TFont::StaticClass()->FindProperty("Charset")->PropType->IntToIdent(DEFAULT_CHARSET, ident));
    EXPECT_EQ(ident, "DEFAULT_CHARSET");
    // Setting the property by its type information goes through the same conversion: 12 * 96 / 72
    // = 16.
    size->SetOrd(&font, 12);
    EXPECT_EQ(font.Height(), -16);
}

TEST(Fonts, TheVendoredFontsAndTheirConfigurationAreUsed) {
    EXPECT_EQ(std::filesystem::path(FontsDirectory()), std::filesystem::path(ZORVA_SOURCE_DIR "/fonts"));
    EXPECT_EQ(ScreenFonts(), (std::vector<std::string>{"DejaVu Sans", "Liberation Mono", "Liberation Sans", "Liberation Serif"}));
    // Classic Windows names map to the vendored family of the same kind, a vendored name maps to
    // itself, and an unknown name falls back to Liberation Sans.
    struct {
        const char* Requested;
        const char* Drawn;
    } cases[] = {
        {"MS Sans Serif", "Liberation Sans"}, {"Arial", "Liberation Sans"},     {"Tahoma", "Liberation Sans"},
        {"Segoe UI", "Liberation Sans"},      {"Helvetica", "Liberation Sans"}, {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},       {"Times New Roman", "Liberation Serif"},
        {"DejaVu Sans", "DejaVu Sans"},       {"No Such Family", "Liberation Sans"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveFontFamily(c.Requested), c.Drawn) << c.Requested;
}

TEST(Fonts, MSSansSerifEightPointMeasuresTheSameEveryTime) {
    TFont font;
    TSize size = TextExtentOf(font, kQuickFox);
    EXPECT_EQ(size.cx, kQuickFoxWidth) << GraphicsLibraryVersions();
    // The height is ascent plus descent, 10 + 3. Taking off the 11 pixels of the font's Height
    // leaves the internal leading of 2.
    EXPECT_EQ(size.cy, 13);
    TTextMetric tm = GetTextMetrics(font);
    EXPECT_EQ(tm.tmAscent, 10);
    EXPECT_EQ(tm.tmDescent, 3);
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmInternalLeading, 2);
    // Empty text has no width but keeps the line height.
    EXPECT_EQ(TextExtentOf(font, ""), (TSize{0, 13}));

    TFont bold;
    bold.SetStyle({fsBold});
    EXPECT_GT(TextExtentOf(bold, kQuickFox).cx, kQuickFoxWidth);
    TFont big;
    big.SetSize(16);
    // 16 points give a height of -21, so the width should be near 131 * 21 / 11 = 250. The margin
    // of 8 is there because glyph widths need not scale exactly.
    EXPECT_NEAR(TextExtentOf(big, kQuickFox).cx, kQuickFoxWidth * 21 / 11, 8);  // Height -21
    // A positive Height asks for that cell height.
    for (Integer cell : {8, 13, 16, 20, 30}) {
        TFont f;
        f.SetHeight(cell);
        EXPECT_EQ(GetTextMetrics(f).tmHeight, cell);
    }
}

TEST(Fonts, MeasurementsComeFromTheCacheSharedByEqualFonts) {
    TFont a, b;
    a.SetName("Tahoma");
    b.SetName("Tahoma");
    // Equal settings lead to the same resource, which is what lets two separate fonts share cache
    // entries.
    EXPECT_EQ(a.Resource(), b.Resource());
    // The text must be new to the cache, or the first measurement below would not be the one miss.
    std::string text = "cache probe " + std::to_string(std::rand());
    TTextCacheStats before = TextCacheStats();
    TSize first = TextExtentOf(a, text);
    TSize second = TextExtentOf(b, text);
    TTextCacheStats after = TextCacheStats();
    EXPECT_EQ(first, second);
    EXPECT_EQ(after.Misses - before.Misses, 1u);
    EXPECT_EQ(after.Hits - before.Hits, 1u);
    // A changed font is another cache entry.
    b.SetStyle({fsBold});
    EXPECT_NE(a.Resource(), b.Resource());
    EXPECT_NE(TextExtentOf(b, text).cx, first.cx);

    // A canvas on an image surface measures through the same cache.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
    {
        // The inner block ends the canvas before its surface is destroyed.
        TCanvas canvas(surface);
        canvas.Font()->Assign(&a);
        before = TextCacheStats();
        // The canvas font is a copy of a, so the entry made above answers this call and counts as
        // a hit.
        EXPECT_EQ(canvas.TextExtent(text), first);
        EXPECT_EQ(TextCacheStats().Hits - before.Hits, 1u);
    }
    cairo_surface_destroy(surface);
}

TEST(Fonts, TheCacheForgetsTheLeastRecentlyUsedStrings) {
    TFont font;
    font.SetName("Verdana");
    TextExtentOf(font, "kept");
    TextExtentOf(font, "dropped");
    // With "kept" and "dropped" this makes 4097 different strings, one more than a cache of 4096
    // can hold. "kept" is measured again at every hundredth step and so stays recent, while
    // "dropped" becomes the oldest. A cache with room for more than 4096 entries would fail this
    // test.
    for (int i = 0; i < 4095; ++i) {
        TextExtentOf(font, std::to_string(i));
        if (i % 100 == 0) TextExtentOf(font, "kept");
    }
    TTextCacheStats before = TextCacheStats();
    TextExtentOf(font, "kept");
    EXPECT_EQ(TextCacheStats().Hits - before.Hits, 1u);
    before = TextCacheStats();
    TextExtentOf(font, "dropped");
    EXPECT_EQ(TextCacheStats().Misses - before.Misses, 1u);
}

// The user configuration written here replaces Liberation Sans with DejaVu Sans and asks for
// subpixel rendering. If any of it were picked up, the width or the family would differ and the
// child would exit with 1.
TEST(Fonts, TextDoesNotDependOnTheUsersFontconfigOrLocale) {
    // The threadsafe style runs the test program again for the child instead of just forking, so
    // no font state from earlier tests is carried over. The child deletes its folder before
    // printing and exiting, since std::exit does not unwind local objects.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process starts afresh with a hostile environment, so the font system is
    // created under it.
    EXPECT_EXIT(
        {
            namespace fs = std::filesystem;
            fs::path home = fs::temp_directory_path() / ("zorva-hostile-" + std::to_string(getpid()));
            fs::create_directories(home / ".config/fontconfig");
            std::ofstream(home / ".config/fontconfig/fonts.conf")
                << "<fontconfig><alias binding=\"strong\"><family>Liberation Sans</family>"
                   "<prefer><family>DejaVu Sans</family></prefer></alias>"
                   "<match target=\"font\"><edit name=\"rgba\" mode=\"assign\"><const>rgb</const></edit></match>"
                   "</fontconfig>";
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
            setenv("FONTCONFIG_FILE", (home / ".config/fontconfig/fonts.conf").c_str(), 1);
            setenv("PANGO_LANGUAGE", "ja", 1);
            setenv("LC_ALL", "de_DE.UTF-8", 1);
            TFont font;
            Integer width = TextExtentOf(font, kQuickFox).cx;
            std::string family = ResolveFontFamily("MS Sans Serif");
            fs::remove_all(home);
            std::fprintf(stderr, "width %d family %s\n", width, family.c_str());
            std::exit(width == kQuickFoxWidth && family == "Liberation Sans" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "width 131 family Liberation Sans");
}

// The temporary folder holds the configuration and a single font, so that font is the whole list
// and also the fallback for MS Sans Serif. The process id in the folder name keeps parallel runs
// apart.
TEST(Fonts, ZORVA_FONTS_DIRChoosesAnotherFontsFolder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            namespace fs = std::filesystem;
            fs::path dir = fs::temp_directory_path() / ("zorva-fonts-" + std::to_string(getpid()));
            fs::create_directories(dir);
            fs::copy_file(ZORVA_SOURCE_DIR "/fonts/fonts.conf", dir / "fonts.conf");
            fs::copy_file(ZORVA_SOURCE_DIR "/fonts/DejaVuSans.ttf", dir / "DejaVuSans.ttf");
            setenv("ZORVA_FONTS_DIR", dir.c_str(), 1);
            bool ok = FontsDirectory() == dir.string() && ScreenFonts() == std::vector<std::string>{"DejaVu Sans"} &&
                      ResolveFontFamily("MS Sans Serif") == "DejaVu Sans";
            fs::remove_all(dir);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // A folder without fonts.conf is passed over.
    EXPECT_EXIT(
        {
            setenv("ZORVA_FONTS_DIR", ZORVA_SOURCE_DIR "/platform", 1);
            std::exit(FontsDirectory() == ZORVA_SOURCE_DIR "/fonts" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Fonts, LibraryVersionsAreReported) {
    std::string versions = GraphicsLibraryVersions();
    // Puts the versions into the test report as well as the log, to help explain a width that
    // changed.
    RecordProperty("libraries", versions);
    std::printf("%s\n", versions.c_str());
    // The space after each name requires the name to stand as a word of its own, followed by
    // something.
    for (const char* name : {"cairo ", "pango ", "harfbuzz ", "pixman ", "fontconfig ", "freetype "})
        EXPECT_NE(versions.find(name), std::string::npos) << name;
}
