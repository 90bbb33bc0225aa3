// The parts of the X11 backend that are pure data conversions: URI lists of drops, the
// XSETTINGS property, keysyms to virtual keys, Latin-1 selections, wallpaper commands.
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "backend/x11/wallpaper.h"
#include "backend/x11/x11clipboard.h"
#include "backend/x11/x11cursors.h"
#include "backend/x11/x11dnd.h"
#include "backend/x11/x11keys.h"
#include "backend/x11/x11settings.h"
#include "xsettings_builder.h"

using namespace vcl;
using namespace vcl::x11;

namespace {

using Files = std::vector<std::string>;

// ParseUriList takes the name of this machine as its second argument, so the test does not depend
// on where it runs: "thishost" counts as local and "otherhost" does not. The order of the files in
// the list is kept.
TEST(UriList, KeepsLocalFilesDecodedAndDropsEverythingElse) {
    struct Case {
        const char* Name;
        std::string Text;
        Files Expected;
    };
    // The NUL row gives its length because a string built from a plain literal would stop before
    // the NUL: 13 characters of URI, CR, LF and the NUL make 16. In "50%zz%4" the first percent is
    // followed by no hex digits and the second by only one before the line ends, so both stay as
    // they are.
    const Case cases[] = {
        {"CRLF lines with a comment", "# from the file manager\r\nfile:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n",
         {"/tmp/a.txt", "/tmp/b.txt"}},
        {"bare LF and no final newline", "file:///tmp/a\nfile:///tmp/b", {"/tmp/a", "/tmp/b"}},
        {"NUL terminated", std::string("file:///tmp/a\r\n\0", 16), {"/tmp/a"}},
        {"percent escapes become bytes, UTF-8 included", "file:///tmp/Gr%C3%BC%C3%9Fe%20100%25.txt\r\n",
         {"/tmp/Grüße 100%.txt"}},
        {"plus stays a plus", "file:///tmp/a+b\r\n", {"/tmp/a+b"}},
        {"a percent without two hex digits stays", "file:///tmp/50%zz%4\r\n", {"/tmp/50%zz%4"}},
        {"localhost and this host are local", "file://localhost/tmp/x\r\nfile://thishost/tmp/y\r\n",
         {"/tmp/x", "/tmp/y"}},
        {"other hosts are not", "file://otherhost/tmp/x\r\nfile:///tmp/y\r\n", {"/tmp/y"}},
        {"other schemes are ignored", "http://example.org/a.txt\r\nsmb://server/share/f\r\nfile:///tmp/z\r\n",
         {"/tmp/z"}},
        {"scheme in capitals", "FILE:///tmp/c\r\n", {"/tmp/c"}},
        {"no authority", "file:/tmp/d\r\n", {"/tmp/d"}},
        {"nothing usable", "# only a comment\r\n\r\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseUriList(c.Text, "thishost"), c.Expected) << c.Name;
}

TEST(XSettings, FindsTheIntegerPastOtherKindsInEitherByteOrder) {
    for (bool msb : {false, true}) {
        // The double-click time is put last, so the parser has to step over a string, a colour and
        // another integer correctly to reach it. A wrong length for one kind would make it miss
        // the entry or read it from the wrong place.
        auto data = TSettingsBuilder(msb)
                        .Str("Net/ThemeName", "Adwaita")
                        .Color("Gtk/Color")
                        .Int("Net/CursorBlinkTime", 1200)
                        .Int("Net/DoubleClickTime", 400)
                        .Data();
        EXPECT_EQ(ParseXSettingsInteger(data, "Net/DoubleClickTime"), 400) << "msb " << msb;
        EXPECT_EQ(ParseXSettingsInteger(data, "Net/CursorBlinkTime"), 1200);
        // The name exists but with another type, which must give the same empty result as a name
        // that is missing.
        EXPECT_EQ(ParseXSettingsInteger(data, "Net/ThemeName"), std::nullopt) << "a string is no integer";
        EXPECT_EQ(ParseXSettingsInteger(data, "Net/Missing"), std::nullopt);
    }
}

TEST(XSettings, CutDataGivesNothingInsteadOfReadingPastTheEnd) {
    auto data = TSettingsBuilder(false).Str("Net/ThemeName", "Adwaita").Int("Net/DoubleClickTime", 400).Data();
    // The wanted integer is the last entry, so every shorter prefix lacks at least part of it. The
    // loop stops before the full size, where the value would be found. Size 0 covers an empty
    // property.
    for (std::size_t size = 0; size < data.size(); ++size) {
        std::vector<std::uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(ParseXSettingsInteger(cut, "Net/DoubleClickTime"), std::nullopt) << "cut at " << size;
    }
}

TEST(Keysyms, MapToTheClassicVirtualKeys) {
    struct Case {
        KeySym Sym;
        Word Key;
    };
    // Shifted symbols map to the key they sit on with a US keyboard: '!' to '1', ')' to '0', '+'
    // to the key of '='. Function keys count up from 0x70, so F12 is 0x70 + 11 = 0x7B and F24 is
    // 0x70 + 23 = 0x87. Both Shift keys share one code, while the two Super keys keep their own. A
    // keypad key depends on its keysym: KP_9 is a keypad digit, but KP_Home is the same as Home.
    // Characters without such a key give 0.
    const Case cases[] = {
        {XK_a, 'A'}, {XK_A, 'A'}, {XK_z, 'Z'}, {XK_0, '0'}, {XK_9, '9'}, {XK_exclam, '1'}, {XK_parenright, '0'},
        {XK_F1, 0x70}, {XK_F12, 0x7B}, {XK_F24, 0x87}, {XK_Left, 0x25}, {XK_Up, 0x26}, {XK_Right, 0x27},
        {XK_Down, 0x28}, {XK_Home, 0x24}, {XK_End, 0x23}, {XK_Prior, 0x21}, {XK_Next, 0x22}, {XK_Insert, 0x2D},
        {XK_Delete, 0x2E}, {XK_Tab, 0x09}, {XK_ISO_Left_Tab, 0x09}, {XK_Return, 0x0D}, {XK_KP_Enter, 0x0D},
        {XK_Escape, 0x1B}, {XK_BackSpace, 0x08}, {XK_space, 0x20}, {XK_Shift_L, 0x10}, {XK_Shift_R, 0x10},
        {XK_Control_R, 0x11}, {XK_Alt_L, 0x12}, {XK_ISO_Level3_Shift, 0x12}, {XK_Super_L, 0x5B},
        {XK_Super_R, 0x5C}, {XK_Menu, 0x5D}, {XK_Caps_Lock, 0x14}, {XK_Num_Lock, 0x90}, {XK_KP_0, 0x60},
        {XK_KP_9, 0x69}, {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B}, {XK_KP_Subtract, 0x6D},
        {XK_KP_Decimal, 0x6E}, {XK_KP_Divide, 0x6F}, {XK_KP_Home, 0x24}, {XK_KP_Delete, 0x2E},
        {XK_KP_Begin, 0x0C}, {XK_semicolon, 0xBA}, {XK_equal, 0xBB}, {XK_plus, 0xBB}, {XK_comma, 0xBC},
        {XK_minus, 0xBD}, {XK_underscore, 0xBD}, {XK_period, 0xBE}, {XK_slash, 0xBF}, {XK_grave, 0xC0},
        {XK_bracketleft, 0xDB}, {XK_backslash, 0xDC}, {XK_bracketright, 0xDD}, {XK_apostrophe, 0xDE},
        {XK_adiaeresis, 0}, {XK_EuroSign, 0}, {XK_Cyrillic_a, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KeysymToVirtualKey(c.Sym), c.Key) << XKeysymToString(c.Sym);
}

TEST(Keysyms, TypeTheirCharacterAsUtf8) {
    EXPECT_EQ(KeysymToUtf8(XK_a), "a");
    EXPECT_EQ(KeysymToUtf8(XK_adiaeresis), "ä");
    EXPECT_EQ(KeysymToUtf8(XK_EuroSign), "€");
    // A Unicode keysym is the code point plus 0x1000000. This one lies above 0xFFFF, so it also
    // checks the four-byte form of UTF-8.
    EXPECT_EQ(KeysymToUtf8(0x1000000 + 0x1F600), "😀") << "Unicode keysyms";
    // Function and modifier keys type nothing, which is an empty string and not an error.
    EXPECT_EQ(KeysymToUtf8(XK_F1), "");
    EXPECT_EQ(KeysymToUtf8(XK_Shift_L), "");
}

TEST(Selections, Latin1ConvertsBothWaysAndMarksWhatItCannotHold) {
    // The literal is split because a hex escape takes in every hex digit that follows: in "\xDFe"
    // the 'e' would become part of the number.
    EXPECT_EQ(Latin1ToUtf8("Gr\xFC\xDF" "e"), "Grüße");
    EXPECT_EQ(Utf8ToLatin1("Grüße"), "Gr\xFC\xDF" "e");
    // Each character that does not fit gives one question mark, whatever its length: the euro sign
    // has three bytes in UTF-8 and the emoji four. A lead byte with nothing after it also gives
    // one.
    EXPECT_EQ(Utf8ToLatin1("5 € 😀"), "5 ? ?");
    EXPECT_EQ(Utf8ToLatin1("cut \xC3"), "cut ?") << "a truncated sequence";
}

// The numbers with a shape of their own here are negative. Zero, -2 and the positive 5 all give
// the arrow.
TEST(Cursors, ClassicNumbersPickTheMatchingFontShapes) {
    EXPECT_EQ(FontShapeForCursor(0), XC_left_ptr);
    EXPECT_EQ(FontShapeForCursor(-2), XC_left_ptr);
    EXPECT_EQ(FontShapeForCursor(-4), XC_xterm);
    EXPECT_EQ(FontShapeForCursor(-11), XC_watch);
    EXPECT_EQ(FontShapeForCursor(-3), XC_crosshair);
    EXPECT_EQ(FontShapeForCursor(-21), XC_hand2);
    EXPECT_EQ(FontShapeForCursor(-9), XC_sb_h_double_arrow);
    EXPECT_EQ(FontShapeForCursor(-7), XC_sb_v_double_arrow);
    EXPECT_EQ(FontShapeForCursor(5), XC_left_ptr) << "application cursors fall back to the arrow";
}

TEST(Wallpaper, GnomeIsToldThroughArgumentVectorsWithAnEncodedUri) {
    // Slashes, dots, hyphens and the tilde stay as they are, while spaces, parentheses and the
    // semicolon become percent escapes.
    EXPECT_EQ(FileUri("/home/ann/Bilder/Sommer 2024 (1).png"), "file:///home/ann/Bilder/Sommer%202024%20%281%29.png");
    EXPECT_EQ(FileUri("/tmp/a;rm -rf ~.png"), "file:///tmp/a%3Brm%20-rf%20~.png");
    auto commands = GnomeWallpaperCommands("/usr/bin/gsettings", "/tmp/x y.png", TWallpaperStyle::Center);
    // The count must be right before the commands are indexed below. The picture is set twice, for
    // the light and the dark key, and the style once.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0], (std::vector<std::string>{"/usr/bin/gsettings", "set", "org.gnome.desktop.background",
                                                      "picture-uri", "file:///tmp/x%20y.png"}));
    EXPECT_EQ(commands[1][3], "picture-uri-dark");
    EXPECT_EQ(commands[2], (std::vector<std::string>{"/usr/bin/gsettings", "set", "org.gnome.desktop.background",
                                                      "picture-options", "centered"}));
    // Element 4 of the third command is the value given to picture-options.
    EXPECT_EQ(GnomeWallpaperCommands("g", "/a", TWallpaperStyle::Tile)[2][4], "wallpaper");
    EXPECT_EQ(GnomeWallpaperCommands("g", "/a", TWallpaperStyle::Stretch)[2][4], "stretched");
}

TEST(Wallpaper, GnomeSessionIsRecognisedFromTheEnvironment) {
    struct Case {
        const char* Desktop;
        const char* Session;
        bool Gnome;
    };
    // A null pointer stands for a variable that is not set. The first row needs GNOME to be found
    // within a colon-separated list, and the fourth needs the session name to be enough when no
    // desktop is named.
    const Case cases[] = {
        {"ubuntu:GNOME", nullptr, true}, {"GNOME", nullptr, true}, {"KDE", nullptr, false},
        {nullptr, "gnome-xorg", true},   {"XFCE", "xfce", false},  {nullptr, nullptr, false},
    };
    // Both variables are set or removed for each row, since a value left from the row before would
    // decide the result.
    for (const Case& c : cases) {
        if (c.Desktop) setenv("XDG_CURRENT_DESKTOP", c.Desktop, 1);
        else unsetenv("XDG_CURRENT_DESKTOP");
        if (c.Session) setenv("DESKTOP_SESSION", c.Session, 1);
        else unsetenv("DESKTOP_SESSION");
        EXPECT_EQ(SessionIsGnome(), c.Gnome) << (c.Desktop ? c.Desktop : "-") << " " << (c.Session ? c.Session : "-");
    }
    // The environment belongs to the whole process, so the last row's values must not reach later
    // tests.
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("DESKTOP_SESSION");
}

} // namespace
