/*
 * Checks the numeric layout of colours and their conversion to and from text. A TColor is either a
 * plain 0xBBGGRR value or a system colour, marked by the high bit, which ColorToRGB looks up in a
 * theme table. The text functions share one set of names and fall back to hexadecimal or integer
 * forms, and the last test checks that the published Color properties of fonts, pens and brushes
 * use the same type information.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/colors.h"
#include "graphics/graphobjs.h"
#include "rtl/exceptions.h"

using namespace vcl;

TEST(Colors, SystemColoursAreTheHighBitPlusTheClassicIndex) {
    // The position in this array is the index under test, so the order must not change.
    const TColor system[] = {clScrollBar,     clBackground,    clActiveCaption, clInactiveCaption,     clMenu,
                             clWindow,        clWindowFrame,   clMenuText,      clWindowText,          clCaptionText,
                             clActiveBorder,  clInactiveBorder, clAppWorkSpace, clHighlight,           clHighlightText,
                             clBtnFace,       clBtnShadow,     clGrayText,      clBtnText,             clInactiveCaptionText,
                             clBtnHighlight,  cl3DDkShadow,    cl3DLight,       clInfoText,            clInfoBk};
    for (int i = 0; i < 25; ++i) EXPECT_EQ(system[i], static_cast<TColor>(0x80000000u + static_cast<unsigned>(i))) << i;
    // Written as a subtraction because 2147483648 does not fit in an int. clWindow has index 5,
    // which gives -2147483648 + 5.
    EXPECT_EQ(clScrollBar, -2147483647 - 1);
    EXPECT_EQ(clWindow, -2147483643);
}

TEST(Colors, ColorToRGBResolvesSystemColoursThroughTheClassicTheme) {
    // Blue is the high byte, so 0x800000 is dark blue and 0xE1FFFF a pale yellow. Plain colours
    // and clNone come back unchanged.
    struct {
        TColor Color;
        TColor Rgb;
    } cases[] = {
        {clBtnFace, 0xC0C0C0},      {clBtnShadow, 0x808080},  {clBtnHighlight, 0xFFFFFF}, {cl3DDkShadow, 0x000000},
        {cl3DLight, 0xDFDFDF},      {clWindow, 0xFFFFFF},     {clWindowText, 0x000000},   {clHighlight, 0x800000},
        {clHighlightText, 0xFFFFFF}, {clActiveCaption, 0x800000}, {clGrayText, 0x808080}, {clInfoBk, 0xE1FFFF},
        {clBackground, 0x808000},   {clMenu, 0xC0C0C0},       {clRed, 0x0000FF},          {0x123456, 0x123456},
        {clNone, clNone},
    };
    for (const auto& c : cases) EXPECT_EQ(ColorToRGB(c.Color), c.Rgb) << ColorToString(c.Color);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC0C0C0);
    // An index outside the table yields 0.
    EXPECT_EQ(GetSysColor(99), 0);
}

TEST(Colors, RGBPacksRedInTheLowByte) {
    EXPECT_EQ(RGB(0x11, 0x22, 0x33), 0x332211);
    EXPECT_EQ(RGB(255, 0, 0), clRed);
    EXPECT_EQ(GetRValue(0x332211), 0x11);
    EXPECT_EQ(GetGValue(0x332211), 0x22);
    EXPECT_EQ(GetBValue(0x332211), 0x33);
    // The standard colours as RGB triples.
    EXPECT_EQ(clNavy, RGB(0, 0, 128));
    EXPECT_EQ(clTeal, RGB(0, 128, 128));
    EXPECT_EQ(clMoneyGreen, RGB(192, 220, 192));
    EXPECT_EQ(clSkyBlue, RGB(166, 202, 240));
    EXPECT_EQ(clCream, RGB(255, 251, 240));
    EXPECT_EQ(clMedGray, RGB(160, 160, 164));
}

TEST(Colors, ColorToStringUsesNamesOrEightHexDigits) {
    EXPECT_EQ(ColorToString(clRed), "clRed");
    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    EXPECT_EQ(ColorToString(clLtGray), "clSilver");  // same value, the first name wins
    EXPECT_EQ(ColorToString(clNone), "clNone");
    EXPECT_EQ(ColorToString(0x00123456), "$00123456");
    // The high bit is set but index 32 lies past the last system colour, 24, so there is no name
    // to use.
    EXPECT_EQ(ColorToString(static_cast<TColor>(0x80000020u)), "$80000020");
}

TEST(Colors, EveryNameRoundTripsThroughStringToColor) {
    std::vector<std::string> names;
    GetColorValues([&](const std::string& name) { names.push_back(name); });
    // Adding or removing a listed name means updating this count.
    ASSERT_EQ(names.size(), 47u);
    EXPECT_EQ(names.front(), "clBlack");
    EXPECT_EQ(names.back(), "clInfoBk");
    for (const auto& name : names) {
        TColor c = StringToColor(name);
        // Holds only if each listed name is the first one for its value, so an alias such as
        // clLtGray, which converts to clSilver, cannot be in the list.
        EXPECT_EQ(ColorToString(c), name);
        Integer back = 0;
        ASSERT_TRUE(IdentToColor(name, back));
        EXPECT_EQ(back, c);
    }
    for (TColor c : {0x000001, 0x7FFFFF, 0x00ABCDEF, 0x0FFFFFFF}) EXPECT_EQ(StringToColor(ColorToString(c)), c);
}

TEST(Colors, StringToColorAcceptsAnyCaseAndIntegerForms) {
    EXPECT_EQ(StringToColor("CLBTNFACE"), clBtnFace);
    EXPECT_EQ(StringToColor("$000000FF"), clRed);
    EXPECT_EQ(StringToColor("255"), clRed);
    EXPECT_EQ(StringToColor("0xFF0000"), clBlue);
    // This is 0x8000000F as a signed number: -2147483648 + 15, the index of clBtnFace.
    EXPECT_EQ(StringToColor("-2147483633"), clBtnFace);
    EXPECT_EQ(StringToColor("$8000000F"), clBtnFace);
}

TEST(Colors, StringToColorRejectsOtherText) {
    // The last two mark the limits: hexadecimal input may use 32 bits, but $1FFFFFFFF needs 33,
    // and decimal input must fit a signed 32-bit integer, whose maximum is 2147483647.
    for (const char* bad : {"clNoSuchColour", "", "$", "12ab", "$1FFFFFFFF", "2147483648"}) {
        try {
            StringToColor(bad);
            // Records the failure without leaving the loop, so the remaining texts are still
            // tried.
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid integer value");
        }
    }
}

TEST(Colors, ColorTypeInfoNamesPublishedColourValues) {
    const TTypeInfo* info = ColorTypeInfo();
    EXPECT_EQ(info->Kind, TTypeKind::tkInteger);
    EXPECT_EQ(info->Name, "TColor");
    std::string ident;
    ASSERT_TRUE(info->IntToIdent(clBtnFace, ident));
    EXPECT_EQ(ident, "clBtnFace");
    // A colour without a name is reported by the return value, not by a hexadecimal text as in
    // ColorToString.
    EXPECT_FALSE(info->IntToIdent(0x123456, ident));
    Int64 value = 0;
    ASSERT_TRUE(info->IdentToInt("clwindowtext", value));
    EXPECT_EQ(value, clWindowText);
    // The cl prefix is part of the name, although case is ignored.
    EXPECT_FALSE(info->IdentToInt("Window", value));

    // The drawing tools publish their colours with it.
    EXPECT_EQ(TFont::StaticClass()->FindProperty("Color")->PropType, info);
    // Compares pointers, so the property must use the very same type information object.
    EXPECT_EQ(TPen::StaticClass()->FindProperty("Color")->PropType, info);
    EXPECT_EQ(TBrush::StaticClass()->FindProperty("Color")->PropType, info);
}
