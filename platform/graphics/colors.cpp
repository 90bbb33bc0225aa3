/*
 * Resolves colour values to RGB and converts them to and from text. A colour is either a plain
 * value or, when negative, a system colour whose low byte indexes a fixed theme table. Text goes
 * through one table of identifiers first and through a hexadecimal or decimal number second, so
 * that whatever ColorToString writes, StringToColor can read back. ColorTypeInfo offers the
 * identifier lookups as callbacks in a type description. The tables are constant and no function
 * here changes shared state.
 */
#include "graphics/colors.h"

#include <array>
#include <cstdio>

#include "rtl/exceptions.h"

namespace vcl {

namespace {

// The one classic theme: grey 3D faces, navy captions and selections, a teal desktop.
constexpr std::array<TColor, 25> kThemeColors = {
    0xC0C0C0, // scroll bar
    0x808000, // desktop
    0x800000, // active caption
    0x808080, // inactive caption
    0xC0C0C0, // menu
    0xFFFFFF, // window
    0x000000, // window frame
    0x000000, // menu text
    0x000000, // window text
    0xFFFFFF, // caption text
    0xC0C0C0, // active border
    0xC0C0C0, // inactive border
    0x808080, // application work space
    0x800000, // highlight
    0xFFFFFF, // highlight text
    0xC0C0C0, // button face
    0x808080, // button shadow
    0x808080, // grey text
    0x000000, // button text
    0xC0C0C0, // inactive caption text
    0xFFFFFF, // button highlight
    0x000000, // 3D dark shadow
    0xDFDFDF, // 3D light: lighter than the face so the outer bevel line shows
    0x000000, // tooltip text
    0xE1FFFF, // tooltip background (pale yellow)
};

struct ColorIdent {
    TColor Value;
    const char* Name;
};

// Searched from the top in both directions and listed in this order by GetColorValues; if two
// entries had the same value, the first would give the name.
constexpr ColorIdent kColorIdents[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
};

// Folds only the letters A to Z, independent of the locale; other bytes must match exactly.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The classic integer syntax: optional sign, decimal or $/0x hexadecimal. Hexadecimal
// may fill all 32 bits, so "$80000000" is the first system colour.
bool ParseInteger(std::string_view s, Integer& value) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    // The sign comes before the hexadecimal prefix, so "-$10" is accepted and "$-10" is not.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Refuses empty text and a sign or prefix with no digits after it.
    if (i >= s.size()) return false;
    std::uint64_t n = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        n = n * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps n within 32 bits before the next multiplication, so the
        // 64-bit value cannot overflow however long the text is. Trailing blanks are refused above
        // as non-digits.
        if (n > 0xFFFFFFFFull) return false;
    }
    // Hexadecimal digits are taken as a bit pattern: "$FFFFFFFF" gives -1, and so does "-$1",
    // negated in unsigned arithmetic where wrapping is defined.
    if (hex) {
        auto bits = static_cast<std::uint32_t>(n);
        value = static_cast<Integer>(negative ? 0u - bits : bits);
        return true;
    }
    // Decimal numbers must fit the signed range, which reaches one further below zero:
    // "-2147483648" passes, "2147483648" does not. Negating as Int64 keeps that lowest value from
    // overflowing.
    if (negative ? n > 0x80000000ull : n > 0x7FFFFFFFull) return false;
    value = static_cast<Integer>(negative ? -static_cast<Int64>(n) : static_cast<Int64>(n));
    return true;
}

} // namespace

TColor GetSysColor(int index) {
    // An index outside the table gives 0, which is black.
    if (index < 0 || index >= static_cast<int>(kThemeColors.size())) return 0;
    return kThemeColors[static_cast<size_t>(index)];
}

TColor ColorToRGB(TColor color) {
    // System colours have the top bit set and are therefore negative. 0x80000000 has index 0 and
    // gives the scroll bar's 0xC0C0C0; other values pass through unchanged.
    if (color < 0) return GetSysColor(color & 0xFF);
    return color;
}

// Leaves `ident` untouched when the value has no name, and the caller must check the result. Only
// exact values match: a system colour is not resolved to RGB first.
bool ColorToIdent(Integer color, std::string& ident) {
    for (const auto& c : kColorIdents)
        if (c.Value == color) {
            ident = c.Name;
            return true;
        }
    return false;
}

bool IdentToColor(std::string_view ident, Integer& color) {
    for (const auto& c : kColorIdents)
        if (SameText(ident, c.Name)) {
            color = c.Value;
            return true;
        }
    return false;
}

std::string ColorToString(TColor color) {
    std::string name;
    if (ColorToIdent(color, name)) return name;
    char buf[16];
    // Eight digits keep all 32 bits, so a negative colour without a name also survives the way
    // back through ParseInteger. The text takes 9 characters and the terminator, well within the
    // buffer.
    std::snprintf(buf, sizeof buf, "$%.8X", static_cast<unsigned>(color));
    return buf;
}

// Tries names before numbers, in any letter case, and raises EConvertError when neither fits.
// Blanks are skipped only before a number, not before a name.
TColor StringToColor(std::string_view text) {
    Integer color = 0;
    if (IdentToColor(text, color)) return color;
    if (ParseInteger(text, color)) return color;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

void GetColorValues(const std::function<void(const std::string& name)>& proc) {
    for (const auto& c : kColorIdents) proc(c.Name);
}

const TTypeInfo* ColorTypeInfo() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned pointer. C++ guarantees that this initialisation runs once even with several
    // threads.
    static const TTypeInfo info = [] {
        TTypeInfo t;
        t.Kind = TTypeKind::tkInteger;
        t.Name = "TColor";
        t.IntToIdent = [](Int64 value, std::string& ident) {
            // Checked before narrowing: 0x100000000 would otherwise be cut to 0 and could be given
            // the name of a different colour.
            if (value < INT32_MIN || value > INT32_MAX) return false;
            return ColorToIdent(static_cast<Integer>(value), ident);
        };
        t.IdentToInt = [](std::string_view ident, Int64& value) {
            Integer color = 0;
            if (!IdentToColor(ident, color)) return false;
            // Widening keeps the sign, so system colours stay negative and pass the range check in
            // IntToIdent on the way back.
            value = color;
            return true;
        };
        return t;
    }();
    return &info;
}

} // namespace vcl
