/*
 * Searches, cuts, quotes, replaces and compares byte strings. Case handling covers the ASCII
 * letters only, so the bytes of multi-byte UTF-8 characters pass through unchanged. Positions
 * count bytes from 1, with 0 meaning "not found", and are turned into zero-based offsets just
 * before the standard string calls. Most functions return a new string, while Delete, Insert and
 * AnsiExtractQuotedStr change an argument in place.
 */
#include "rtl/sysutils.h"

#include <algorithm>

namespace vcl {

namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and would
// be trimmed as blanks.
bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

size_t FindNoCase(std::string_view s, std::string_view pattern, size_t from) {
    if (pattern.size() > s.size()) return std::string_view::npos;
    // Adding on the left avoids a subtraction of unsigned sizes that could wrap; a `from` near or
    // past the end just ends the loop.
    for (size_t i = from; i + pattern.size() <= s.size(); ++i) {
        size_t k = 0;
        while (k < pattern.size() && Upper(s[i + k]) == Upper(pattern[k])) ++k;
        if (k == pattern.size()) return i;
    }
    return std::string_view::npos;
}
} // namespace

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = Upper(c);
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = Lower(c);
    return r;
}

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && Blank(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && Blank(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

Integer Pos(std::string_view substr, std::string_view s) { return PosEx(substr, s, 1); }

// An empty substring is not found, and an offset outside 1 to the length gives 0. PosEx("b",
// "abcb", 3) searches from byte 2, finds byte 3 and returns 4.
Integer PosEx(std::string_view substr, std::string_view s, Integer offset) {
    if (substr.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
    size_t at = s.find(substr, static_cast<size_t>(offset - 1));
    return at == std::string_view::npos ? 0 : static_cast<Integer>(at + 1);
}

// An index below 1 is moved to 1 without shortening the count: Copy("abc", -1, 2) is "ab". A count
// past the end stops at the end.
std::string Copy(std::string_view s, Integer index, Integer count) {
    if (index < 1) index = 1;
    if (count <= 0 || static_cast<size_t>(index) > s.size()) return {};
    return std::string(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}

// Unlike Copy, an index below 1 is not moved up; the string stays as it is.
void Delete(std::string& s, Integer index, Integer count) {
    if (index < 1 || static_cast<size_t>(index) > s.size() || count <= 0) return;
    s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Insert(std::string_view source, std::string& s, Integer index) {
    // Out-of-range positions are clamped: below 1 inserts at the front, beyond the end appends.
    size_t at = index < 1 ? 0 : std::min(static_cast<size_t>(index - 1), s.size());
    s.insert(at, source);
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

// Quotes inside the text are doubled, so it's becomes 'it''s' with a single quote as `quote`.
std::string AnsiQuotedStr(std::string_view s, char quote) {
    std::string r;
    r.reserve(s.size() + 2);
    r += quote;
    for (char c : s) {
        if (c == quote) r += quote;
        r += c;
    }
    r += quote;
    return r;
}

// Consumes the quoted part from the front of `src` and leaves what follows it for the caller.
// Without an opening quote `src` stays untouched and the result is empty, the same result as for
// an empty quoted string. If no closing quote comes, the whole of `src` is consumed.
std::string AnsiExtractQuotedStr(std::string_view& src, char quote) {
    if (src.empty() || src[0] != quote) return {};
    std::string r;
    size_t i = 1;
    while (i < src.size()) {
        if (src[i] == quote) {
            if (i + 1 < src.size() && src[i + 1] == quote) {
                r += quote;
                i += 2;
                continue;
            }
            ++i; // the closing quote
            break;
        }
        r += src[i++];
    }
    src.remove_prefix(i);
    return r;
}

std::string AnsiDequotedStr(std::string_view s, char quote) {
    // Extraction moves the view it is given, so a copy is used and `s` can still be returned
    // whole.
    std::string_view rest = s;
    std::string r = AnsiExtractQuotedStr(rest, quote);
    // Unquoted text and an unclosed quote are kept as they are.
    if ((r.empty() || rest.empty()) && !s.empty() && (s.front() != quote || s.back() != quote))
        return std::string(s);
    return r;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags) {
    // An empty pattern would match without moving `from` forward, and replacing all would never
    // end.
    if (oldPattern.empty()) return std::string(s);
    const bool all = flags.Contains(rfReplaceAll);
    const bool ignoreCase = flags.Contains(rfIgnoreCase);
    std::string r;
    size_t from = 0;
    while (from <= s.size()) {
        size_t at = ignoreCase ? FindNoCase(s, oldPattern, from) : s.find(oldPattern, from);
        if (at == std::string_view::npos) break;
        r.append(s.substr(from, at - from));
        r.append(newPattern);
        // Continues behind the match in the source, so inserted text is not searched again:
        // replacing all "aa" in "aaa" with "b" gives "ba".
        from = at + oldPattern.size();
        if (!all) break;
    }
    r.append(s.substr(std::min(from, s.size())));
    return r;
}

// Only the sign of the result matters. Bytes compare as unsigned, and a string that is a prefix of
// the other sorts first: "ab" against "abc" gives -1.
Integer CompareStr(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = static_cast<unsigned char>(a[i]);
        int y = static_cast<unsigned char>(b[i]);
        if (x != y) return x - y;
    }
    return static_cast<Integer>(a.size()) - static_cast<Integer>(b.size());
}

// Folding to upper case affects the order of the characters between 'Z' and 'a': "_" sorts after
// "a" here, but before it in CompareStr.
Integer CompareText(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = static_cast<unsigned char>(Upper(a[i]));
        int y = static_cast<unsigned char>(Upper(b[i]));
        if (x != y) return x - y;
    }
    return static_cast<Integer>(a.size()) - static_cast<Integer>(b.size());
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

std::string StringOfChar(char ch, Integer count) {
    return count <= 0 ? std::string() : std::string(static_cast<size_t>(count), ch);
}

} // namespace vcl
