/*
 * Converts text between a table's code page and UTF-8 in both directions. A TCodePage looks up its
 * table once, in the constructor, and keeps a pointer to the code points of bytes 0x80 to 0xFF.
 * Decode indexes that table directly, while Encode searches a reverse map that is built from it on
 * first use and shared by the objects of that code page. Code page 0 has no table, and the null
 * pointer selects the other path: Decode keeps valid UTF-8 and falls back byte by byte, and Encode
 * copies the text.
 */
#include "db/engine/codepage.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "db/engine/codepage_tables.h"
#include "db/engine/engine.h"

namespace vcl {

namespace {

const codepage::TCodePageTable* FindTable(int number) {
    for (int i = 0; i < codepage::kCodePageTableCount; ++i)
        if (codepage::kCodePageTables[i].Number == number) return &codepage::kCodePageTables[i];
    return nullptr;
}

// Code point -> byte, built once per table on first use.
const std::unordered_map<char32_t, unsigned char>& Reverse(const char32_t* high) {
    static std::mutex lock;
    static std::unordered_map<const char32_t*, std::unordered_map<char32_t, unsigned char>> maps;
    std::lock_guard guard(lock);
    auto& m = maps[high];
    // An empty map means the table has not been used yet. When two bytes stand for the same code
    // point, emplace keeps the lower byte. The returned reference outlives the lock because a
    // filled map is not changed again and unordered_map does not move its elements.
    if (m.empty())
        for (int i = 0; i < 128; ++i) m.emplace(high[i], static_cast<unsigned char>(0x80 + i));
    return m;
}

const char32_t* Cp1252() {
    static const char32_t* t = FindTable(1252)->High;
    return t;
}

constexpr char32_t kInvalid = 0xFFFFFFFF;

} // namespace

namespace utf8 {

void Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t Next(const std::string& s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    if (b < 0x80) {
        ++i;
        return b;
    }
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return kInvalid;
    }
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 continuation bytes.
    // For E2 82 AC, 0xE2 & 0x0F gives 2, and the two loop steps make 0x82 and then 0x20AC.
    char32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cont = byte(i + static_cast<std::size_t>(k));
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return kInvalid;
        }
        c = (c << 6) | (cont & 0x3F);
    }
    // Overlong forms and surrogates are not text.
    static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kInvalid;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

std::size_t CutAt(const std::string& s, std::size_t bytes) {
    if (bytes >= s.size()) return s.size();
    // s[n] is the first byte left out. While it is a continuation byte the cut would split a
    // character, so n moves back to the lead byte: cutting the three bytes 61 C3 A9 at 2 gives 1.
    std::size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

} // namespace utf8

TCodePage::TCodePage(int number) : FNumber(number) {
    if (number == 0) return;
    const codepage::TCodePageTable* t = FindTable(number);
    if (!t) DBIError(DBIERR_NOTSUPPORTED, "Code page " + std::to_string(number) + " is not supported");
    FHigh = t->High;
}

bool TCodePage::Supported(int number) { return number == 0 || FindTable(number) != nullptr; }

void TCodePage::Decode(const char* data, std::size_t n, std::string& out) const {
    if (FHigh) {
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char b = static_cast<unsigned char>(data[i]);
            if (b < 0x80) out += static_cast<char>(b);
            else utf8::Append(out, FHigh[b - 0x80]);
        }
        return;
    }
    std::string raw(data, n);
    std::size_t i = 0;
    while (i < raw.size()) {
        std::size_t start = i;
        char32_t c = utf8::Next(raw, i);
        // An invalid byte is at least 0x80, since Next accepts everything below, so the index
        // cannot go negative.
        if (c == kInvalid) utf8::Append(out, Cp1252()[static_cast<unsigned char>(raw[start]) - 0x80]);
        else out.append(raw, start, i - start);
    }
}

bool TCodePage::Encode(const std::string& text, std::string& out, std::string* bad, char replacement) const {
    out.clear();
    if (!FHigh) {
        out = text;
        return true;
    }
    const auto* reverse = &Reverse(FHigh);
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t start = i;
        char32_t c = utf8::Next(text, i);
        auto it = c == kInvalid ? reverse->end() : reverse->find(c);
        if (it == reverse->end()) {
            if (replacement) {
                out += replacement;
                continue;
            }
            if (bad) *bad = text.substr(start, i - start);
            return false;
        }
        out += static_cast<char>(it->second);
    }
    return true;
}

} // namespace vcl
