/*
 * Translates between the forms a key press takes in the library: virtual-key codes, shift states,
 * packed shortcuts, shortcut text and Unicode characters. A shortcut packs the key code in its low
 * byte with modifier flags above it, and both text functions go through KeyName, so they agree on
 * spelling. CharToVirtualKey and VirtualKeyToChar read the same US-layout tables in opposite
 * directions. Nothing here keeps state between calls; only the two shift-state functions depend on
 * the live keyboard, through GetKeyState.
 */
#include "ui/core/keys.h"

#include <cstring>

#include "ui/core/queue.h"

namespace vcl {

// Shift and Ctrl come from GetKeyState, whose result is negative while a key is down. Alt is read
// from the message's own key data instead.
TShiftState KeyDataToShiftState(Integer keyData) {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    if (keyData & AltMask) s.Include(ssAlt);
    return s;
}

TShiftState KeysToShiftState(Word keys) {
    TShiftState s;
    if (keys & MK_SHIFT) s.Include(ssShift);
    if (keys & MK_CONTROL) s.Include(ssCtrl);
    if (keys & MK_LBUTTON) s.Include(ssLeft);
    if (keys & MK_RBUTTON) s.Include(ssRight);
    if (keys & MK_MBUTTON) s.Include(ssMiddle);
    // The MK_ flags have no bit for Alt, so the keyboard has to be asked.
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

TShortCut ShortCut(Word key, TShiftState shift) {
    // The modifier flags share the word with the key, so a code above 0xFF would collide with
    // them. It yields 0, which TextToShortCut also returns for text it cannot read.
    if (key & 0xFF00) return 0;
    TShortCut result = key;
    if (shift.Contains(ssShift)) result |= scShift;
    if (shift.Contains(ssCtrl)) result |= scCtrl;
    if (shift.Contains(ssAlt)) result |= scAlt;
    return result;
}

void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
    key = shortCut & 0xFF;
    // Include only adds members, so the caller's old set has to be emptied first.
    shift = {};
    if (shortCut & scShift) shift.Include(ssShift);
    if (shortCut & scCtrl) shift.Include(ssCtrl);
    if (shortCut & scAlt) shift.Include(ssAlt);
}

namespace {
struct TKeyName {
    Word Key;
    const char* Name;
};
const TKeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},   {VK_TAB, "Tab"},    {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},   {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"},  {VK_NEXT, "PgDn"},  {VK_END, "End"},      {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},       {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},   {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};

// Ignores case for ASCII letters only; other bytes, UTF-8 sequences included, must match exactly.
bool SameText(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::string KeyName(Word key) {
    // Virtual-key codes of digits and letters equal the ASCII codes of '0'-'9' and 'A'-'Z', so the
    // code is its own name.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key <= VK_F12) return "F" + std::to_string(key - VK_F1 + 1);
    for (const TKeyName& k : kKeyNames)
        if (k.Key == key) return k.Name;
    // An empty name marks a key that has no text; both callers test for it.
    return {};
}
} // namespace

std::string ShortCutToText(TShortCut shortCut) {
    std::string name = KeyName(shortCut & 0xFF);
    // Without a key name the modifiers are dropped too, so the result is never a bare "Ctrl+".
    if (name.empty()) return {};
    std::string result;
    if (shortCut & scShift) result += "Shift+";
    if (shortCut & scCtrl) result += "Ctrl+";
    if (shortCut & scAlt) result += "Alt+";
    return result + name;
}

// Peels modifiers off the front, in any order and case, then looks up the remainder as a key. For
// "ctrl+shift+pgup" the loop takes ctrl, then shift, and leaves pgup, which matches VK_PRIOR.
TShortCut TextToShortCut(const std::string& text) {
    TShortCut modifiers = 0;
    std::string rest = text;
    for (;;) {
        auto plus = rest.find('+');
        // A plus at the very end is not a separator. It stays in the rest, which then matches no
        // key name, so "Ctrl+" gives 0.
        if (plus == std::string::npos || plus + 1 == rest.size()) break;
        std::string part = rest.substr(0, plus);
        if (SameText(part, "Shift")) modifiers |= scShift;
        else if (SameText(part, "Ctrl")) modifiers |= scCtrl;
        else if (SameText(part, "Alt")) modifiers |= scAlt;
        else return 0;
        rest = rest.substr(plus + 1);
    }
    // Searching through KeyName keeps reading in step with writing. Empty names are skipped, so
    // empty text gives 0 and does not match an unnamed key.
    for (Word key = 1; key < 256; ++key) {
        std::string name = KeyName(key);
        if (!name.empty() && SameText(rest, name.c_str())) return static_cast<TShortCut>(key | modifiers);
    }
    return 0;
}

std::string CharToUtf8(char32_t ch) {
    std::string out;
    // Surrogates and values past the last code point have no UTF-8 form, so they become the
    // replacement character.
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        // U+20AC splits into 2, 0x02 and 0x2C, giving the bytes E2 82 AC.
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

std::u32string Utf8ToChars(const std::string& text) {
    std::u32string out;
    size_t i = 0, n = text.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char32_t>(b);
            ++i;
            continue;
        }
        size_t extra;
        char32_t ch;
        if ((b & 0xE0) == 0xC0) extra = 1, ch = b & 0x1F;
        else if ((b & 0xF0) == 0xE0) extra = 2, ch = b & 0x0F;
        else if ((b & 0xF8) == 0xF0) extra = 3, ch = b & 0x07;
        else {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        // The last continuation byte sits at i + extra, so this check keeps the loop from reading
        // past the end.
        bool ok = i + extra < n;
        for (size_t k = 1; ok && k <= extra; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            else ch = (ch << 6) | (c & 0x3F);
        }
        if (!ok) {
            out += U'\uFFFD';
            // Only the lead byte is skipped, so decoding resumes at the next byte. A text ending
            // in E2 82 gives two replacement characters, one for each byte.
            ++i;
            continue;
        }
        out += ch;
        i += extra + 1;
    }
    return out;
}

namespace {
// The punctuation keys of a US keyboard: key, plain character, shifted character.
struct TPunct {
    Word Key;
    char Plain;
    char Shifted;
};
const TPunct kPunct[] = {
    {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},
};
// Indexed by digit: position 1 holds '!', the shifted 1.
const char kShiftedDigits[] = ")!@#$%^&*(";
} // namespace

bool CharToVirtualKey(char32_t ch, Word& key, bool& shift) {
    // Set before any return, so only the shifted cases need to touch it. On failure key is left as
    // the caller had it.
    shift = false;
    if (ch >= 'a' && ch <= 'z') {
        key = static_cast<Word>(ch - 'a' + 'A');
        return true;
    }
    if (ch >= 'A' && ch <= 'Z') {
        key = static_cast<Word>(ch);
        shift = true;
        return true;
    }
    if (ch >= '0' && ch <= '9') {
        key = static_cast<Word>(ch);
        return true;
    }
    switch (ch) {
    case ' ': key = VK_SPACE; return true;
    case '\r':
    case '\n': key = VK_RETURN; return true;
    case '\t': key = VK_TAB; return true;
    case '\b': key = VK_BACK; return true;
    case 27: key = VK_ESCAPE; return true;
    default: break;
    }
    for (int i = 0; i < 10; ++i)
        if (ch == static_cast<char32_t>(kShiftedDigits[i])) {
            key = static_cast<Word>('0' + i);
            shift = true;
            return true;
        }
    for (const TPunct& p : kPunct) {
        if (ch == static_cast<char32_t>(p.Plain)) {
            key = p.Key;
            return true;
        }
        if (ch == static_cast<char32_t>(p.Shifted)) {
            key = p.Key;
            shift = true;
            return true;
        }
    }
    return false;
}

char32_t VirtualKeyToChar(Word key, bool shift, bool ctrl) {
    if (key >= 'A' && key <= 'Z') {
        // Ctrl with a letter gives the control codes 1 to 26, whatever Shift is: Ctrl+C is 3.
        if (ctrl) return static_cast<char32_t>(key - 'A' + 1);
        return static_cast<char32_t>(shift ? key : key - 'A' + 'a');
    }
    // Other keys produce no character with Ctrl held, so this must precede the remaining lookups.
    if (ctrl) return 0;
    if (key >= '0' && key <= '9') return static_cast<char32_t>(shift ? kShiftedDigits[key - '0'] : key);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<char32_t>('0' + key - VK_NUMPAD0);
    switch (key) {
    case VK_SPACE: return U' ';
    case VK_RETURN: return U'\r';
    case VK_TAB: return U'\t';
    case VK_BACK: return U'\b';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return U'*';
    case VK_ADD: return U'+';
    case VK_SUBTRACT: return U'-';
    case VK_DECIMAL: return U'.';
    case VK_DIVIDE: return U'/';
    default: break;
    }
    for (const TPunct& p : kPunct)
        if (p.Key == key) return static_cast<char32_t>(shift ? p.Shifted : p.Plain);
    return 0;
}

} // namespace vcl
