/*
 * Converts, classifies and scans text for the edit and caption controls, without keeping any
 * state. Case mapping works on single code points by range arithmetic, so a string keeps its
 * length. The word functions rest on CharClass, which sorts characters into spaces, word
 * characters and the rest, and they treat line breaks separately because these share the class of
 * spaces. Positions are indexes into code points, not bytes. The accelerator functions read the
 * ampersands of a caption, and IsAccel compares through CharLower on both sides.
 */
#include "ui/stdctrls/textutil.h"

#include <algorithm>

namespace vcl {

std::string CharsToUtf8(std::u32string_view chars) {
    std::string out;
    // One byte per character is only the lower bound; longer sequences let the string grow.
    out.reserve(chars.size());
    for (char32_t ch : chars) {
        if (ch < 0x80) out += static_cast<char>(ch);
        else out += CharToUtf8(ch);
    }
    return out;
}

namespace {

// Latin Extended-A pairs: in these ranges the upper case letter has the even code point
// (or the odd one where `oddUpper`).
struct TCasePairs {
    char32_t First;
    // The range includes this code point.
    char32_t Last;
    bool OddUpper;
};
// U+0130, U+0131, U+0138, U+0149 and U+017F fall in the gaps and stay unchanged in both
// directions. U+0178 is left out because its small letter is U+00FF, which both functions handle
// apart.
constexpr TCasePairs kLatinExtA[] = {
    {0x0100, 0x012F, false}, {0x0132, 0x0137, false}, {0x0139, 0x0148, true},
    {0x014A, 0x0177, false}, {0x0179, 0x017E, true},
};

} // namespace

char32_t CharUpper(char32_t ch) {
    if (ch < 0x80) return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch;
    // U+00F7 is the division sign; subtracting would turn it into the multiplication sign U+00D7.
    if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return ch - 0x20;
    if (ch == 0xFF) return 0x0178;
    for (const TCasePairs& p : kLatinExtA)
        if (ch >= p.First && ch <= p.Last) {
            bool odd = (ch & 1) != 0;
            // U+0142 is even and lies in a range with odd capitals, so it is a small letter and
            // becomes U+0141.
            bool lower = p.OddUpper ? !odd : odd;
            return lower ? ch - 1 : ch;
        }
    // Must precede the Greek range, which would map it to the unassigned U+03A2. CharLower turns
    // U+03A3 into U+03C3, so a final sigma does not survive a round trip.
    if (ch == 0x03C2) return 0x03A3;  // final sigma
    if (ch >= 0x03B1 && ch <= 0x03C9) return ch - 0x20;
    if (ch >= 0x0430 && ch <= 0x044F) return ch - 0x20;
    // This block lies 0x50 above its capitals, not 0x20: U+0451 becomes U+0401.
    if (ch >= 0x0450 && ch <= 0x045F) return ch - 0x50;
    return ch;
}

char32_t CharLower(char32_t ch) {
    if (ch < 0x80) return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch;
    if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return ch + 0x20;
    if (ch == 0x0178) return 0xFF;
    for (const TCasePairs& p : kLatinExtA)
        if (ch >= p.First && ch <= p.Last) {
            bool odd = (ch & 1) != 0;
            bool upper = p.OddUpper ? odd : !odd;
            return upper ? ch + 1 : ch;
        }
    if (ch >= 0x0391 && ch <= 0x03A9 && ch != 0x03A2) return ch + 0x20;
    if (ch >= 0x0410 && ch <= 0x042F) return ch + 0x20;
    if (ch >= 0x0400 && ch <= 0x040F) return ch + 0x50;
    return ch;
}

std::u32string CharsUpper(std::u32string_view chars) {
    std::u32string out(chars);
    for (char32_t& ch : out) ch = CharUpper(ch);
    return out;
}

std::u32string CharsLower(std::u32string_view chars) {
    std::u32string out(chars);
    for (char32_t& ch : out) ch = CharLower(ch);
    return out;
}

namespace {

// The upper half of code page 437, as code points.
constexpr char32_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF,
    0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0,
};

// The nearest letter of Latin-1 accented capitals and small letters the OEM page lacks,
// from U+00C0 on ('?' where there is none); the conversion maps them so, as the system's
// best-fit tables do.
constexpr char kLatin1BestFit[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUY?saaaaaaaceeeeiiiidnooooo/ouuuuy?y";

} // namespace

char32_t OemRoundTrip(char32_t ch) {
    if (ch < 0x80) return ch;
    for (char32_t c : kCp437High)
        if (c == ch) return ch;
    // Reached only by letters not found in the page: U+00C3 has index 3 and becomes 'A'. The
    // string needs one entry for each of the 64 code points from U+00C0 to U+00FF.
    if (ch >= 0xC0 && ch <= 0xFF) return static_cast<char32_t>(kLatin1BestFit[ch - 0xC0]);
    return U'?';
}

bool IsSpaceChar(char32_t ch) { return ch == U' ' || ch == U'\t' || ch == U'\r' || ch == U'\n' || ch == 0xA0; }

bool IsWordChar(char32_t ch) {
    if (ch < 0x80) return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
    // General punctuation and symbols of Latin-1 separate words; other code points are letters.
    if (ch <= 0xBF) return ch == 0xAA || ch == 0xB5 || ch == 0xBA;
    if (ch == 0xD7 || ch == 0xF7) return false;
    if (ch >= 0x2000 && ch <= 0x206F) return false;
    return true;
}

namespace {
// 0: space, 1: word character, 2: anything else (punctuation); a run of one class is a word.
int CharClass(char32_t ch) { return IsSpaceChar(ch) ? 0 : IsWordChar(ch) ? 1 : 2; }
} // namespace

// Skips the run of one class at the position and then the blanks after it. In "ab, cd" the stops
// from 0 are 2 (the comma), 4 and 6.
int NextWordStart(std::u32string_view text, int pos) {
    int n = static_cast<int>(text.size());
    if (pos >= n) return n;
    // A line break is a stop of its own.
    if (text[static_cast<size_t>(pos)] == U'\r' || text[static_cast<size_t>(pos)] == U'\n') {
        while (pos < n && (text[static_cast<size_t>(pos)] == U'\r' || text[static_cast<size_t>(pos)] == U'\n')) ++pos;
        // Consecutive breaks count as one stop, so blank lines are passed together; spaces that
        // open the next line are not skipped.
        return pos;
    }
    int cls = CharClass(text[static_cast<size_t>(pos)]);
    if (cls != 0)
        while (pos < n && CharClass(text[static_cast<size_t>(pos)]) == cls) ++pos;
    while (pos < n && (text[static_cast<size_t>(pos)] == U' ' || text[static_cast<size_t>(pos)] == U'\t')) ++pos;
    return pos;
}

// Mirrors NextWordStart: blanks before the position go first, then the run before them. In "ab
// cd" position 6 leads to 4, and 4 leads to 0.
int PrevWordStart(std::u32string_view text, int pos) {
    pos = std::min(pos, static_cast<int>(text.size()));
    if (pos <= 0) return 0;
    if (text[static_cast<size_t>(pos - 1)] == U'\n' || text[static_cast<size_t>(pos - 1)] == U'\r') {
        while (pos > 0 && (text[static_cast<size_t>(pos - 1)] == U'\n' || text[static_cast<size_t>(pos - 1)] == U'\r')) --pos;
        return pos;
    }
    while (pos > 0 && (text[static_cast<size_t>(pos - 1)] == U' ' || text[static_cast<size_t>(pos - 1)] == U'\t')) --pos;
    if (pos == 0) return 0;
    int cls = CharClass(text[static_cast<size_t>(pos - 1)]);
    // Only blanks lay between the position and a line break, so the move ends at the start of the
    // line.
    if (cls == 0) return pos;
    while (pos > 0 && CharClass(text[static_cast<size_t>(pos - 1)]) == cls) --pos;
    return pos;
}

void WordAt(std::u32string_view text, int pos, int& start, int& end) {
    int n = static_cast<int>(text.size());
    pos = std::clamp(pos, 0, n);
    // At the end of a word (or the text) the word before the position is meant.
    if (pos == n || (pos > 0 && CharClass(text[static_cast<size_t>(pos)]) == 0 &&
                     CharClass(text[static_cast<size_t>(pos - 1)]) == 1))
        --pos;
    // Happens only for empty text, where stepping back from 0 gives -1.
    if (pos < 0) {
        start = end = 0;
        return;
    }
    int cls = CharClass(text[static_cast<size_t>(pos)]);
    start = end = pos;
    if (text[static_cast<size_t>(pos)] == U'\r' || text[static_cast<size_t>(pos)] == U'\n') {
        // On a line break the range stays empty.
        end = pos;
        return;
    }
    // The break tests are needed because breaks have the class of spaces; without them a run of
    // spaces would spread over several lines. Punctuation is taken as a run too: position 1 in
    // "a--b" gives 1 to 3.
    while (start > 0 && CharClass(text[static_cast<size_t>(start - 1)]) == cls &&
           text[static_cast<size_t>(start - 1)] != U'\n' && text[static_cast<size_t>(start - 1)] != U'\r')
        --start;
    while (end < n && CharClass(text[static_cast<size_t>(end)]) == cls && text[static_cast<size_t>(end)] != U'\r' &&
           text[static_cast<size_t>(end)] != U'\n')
        ++end;
    // A word takes the spaces after it with it, as double clicks in edit boxes do.
    if (cls == 1)
        while (end < n && (text[static_cast<size_t>(end)] == U' ' || text[static_cast<size_t>(end)] == U'\t')) ++end;
}

char32_t AccelChar(std::string_view caption) {
    std::u32string chars = Utf8ToChars(std::string(caption));
    // Stopping one short of the end means that a final lone ampersand marks nothing.
    for (size_t i = 0; i + 1 < chars.size(); ++i) {
        if (chars[i] != U'&') continue;
        if (chars[i + 1] == U'&') {
            // Skips the second ampersand of a pair so that it cannot mark the next letter:
            // "A&&B&c" gives 'c'.
            ++i;
            continue;
        }
        return CharLower(chars[i + 1]);
    }
    return 0;
}

bool IsAccel(char32_t ch, std::string_view caption) {
    char32_t accel = AccelChar(caption);
    // Without the test for 0, a character of 0 would match a caption that has no accelerator.
    return accel != 0 && accel == CharLower(ch);
}

// Works on bytes, which is enough because UTF-8 never uses the ampersand's byte inside a longer
// sequence. "A&&B &c" becomes "A&B c", and a lone ampersand at the end is dropped.
std::string StripHotkey(std::string_view caption) {
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

} // namespace vcl
