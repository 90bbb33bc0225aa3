#pragma once
// TColor: $00BBGGRR for RGB colours; system colours are negative ($80000000 + index) and
// resolve through the one classic theme (ColorToRGB).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rtl/typinfo.h"

namespace vcl {

using TColor = std::int32_t;

namespace detail {
constexpr TColor SysColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<std::uint32_t>(index)); }
} // namespace detail

// System colour indexes (GetSysColor).
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;

constexpr TColor clScrollBar = detail::SysColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = detail::SysColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = detail::SysColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = detail::SysColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = detail::SysColor(COLOR_MENU);
constexpr TColor clWindow = detail::SysColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = detail::SysColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = detail::SysColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = detail::SysColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = detail::SysColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = detail::SysColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = detail::SysColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = detail::SysColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = detail::SysColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = detail::SysColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = detail::SysColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = detail::SysColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = detail::SysColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = detail::SysColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = detail::SysColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = detail::SysColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = detail::SysColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = detail::SysColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = detail::SysColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = detail::SysColor(COLOR_INFOBK);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// What GetPixel and Pixels report for a point they cannot read.
constexpr TColor CLR_INVALID = static_cast<TColor>(0xFFFFFFFFu);

constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}
constexpr std::uint8_t GetRValue(TColor c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GetGValue(TColor c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(TColor c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

// The RGB value of system colour `index` in the classic theme; 0 for an unknown index.
TColor GetSysColor(int index);
// System colours become their theme RGB value; every other colour is returned unchanged.
TColor ColorToRGB(TColor color);

// "clBtnFace" for colours with a name, else "$00BBGGRR" (8 hex digits).
std::string ColorToString(TColor color);
// Accepts a colour name (any case) or an integer ("$0000FF", "255", "-2147483633");
// raises EConvertError "'x' is not a valid integer value" otherwise.
TColor StringToColor(std::string_view text);
// Name lookups in both directions; false when there is no such name or colour.
bool ColorToIdent(Integer color, std::string& ident);
bool IdentToColor(std::string_view ident, Integer& color);
// Calls `proc` with every colour name, in the classic order (clBlack ... clInfoBk).
void GetColorValues(const std::function<void(const std::string& name)>& proc);

// Type information of TColor properties: p.Property("Color", ...).Type(ColorTypeInfo()).
const TTypeInfo* ColorTypeInfo();

} // namespace vcl
