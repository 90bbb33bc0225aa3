/*
 * Converts text between a table's single-byte code page and UTF-8 through iconv. Pure ASCII text
 * is returned unchanged before a converter is looked up; other text is converted one character at
 * a time, so a bad character costs one replacement and not the whole string. Converters are opened
 * on first use and kept per thread. When iconv cannot open the code page, both directions fall
 * back to Latin-1.
 */
#include "db/engine/paradox/pxcodepage.h"

#include <cerrno>
#include <iconv.h>
#include <map>

namespace vcl::paradox {

namespace {

// One converter per code page and direction for each thread; iconv_t is not thread-safe.
struct TConverters {
    // The bool is the direction, true for code page to UTF-8. A failed open is stored as
    // (iconv_t)-1, so the destructor has to skip those entries.
    std::map<std::pair<std::uint16_t, bool>, iconv_t> Open;
    ~TConverters() {
        for (auto& [key, cd] : Open)
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    iconv_t Get(std::uint16_t codePage, bool toUtf8) {
        auto key = std::make_pair(codePage, toUtf8);
        auto it = Open.find(key);
        if (it != Open.end()) return it->second;
        std::string cp = "CP" + std::to_string(codePage);
        iconv_t cd = toUtf8 ? iconv_open("UTF-8", cp.c_str()) : iconv_open(cp.c_str(), "UTF-8");
        // Failures are stored too, so an unknown code page is tried once per thread and direction;
        // callers test for -1.
        Open.emplace(key, cd);
        return cd;
    }
};

thread_local TConverters Converters;

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Covers code points up to U+FFFF, enough for Latin-1 bytes and U+FFFD. For example 0xE9 becomes
// 0xC3 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the UTF-8 sequence starting with `lead`; 1 for bytes that cannot start one.
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

std::string PxToUtf8(std::string_view bytes, std::uint16_t codePage) {
    if (IsAscii(bytes)) return std::string(bytes);
    std::string out;
    iconv_t cd = Converters.Get(codePage, true);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (unsigned char c : bytes) AppendUtf8(out, c);
        return out;
    }
    // One byte at a time: single-byte code pages, and an unmapped byte becomes U+FFFD.
    for (unsigned char c : bytes) {
        char in = static_cast<char>(c);
        char buf[8];
        char* inp = &in;
        size_t inLeft = 1;
        char* outp = buf;
        size_t outLeft = sizeof buf;
        // Resets the shift state, so a failure on the previous byte cannot affect this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1))
            AppendUtf8(out, 0xFFFD);
        else
            out.append(buf, static_cast<size_t>(outp - buf));
    }
    return out;
}

std::string PxFromUtf8(std::string_view text, std::uint16_t codePage) {
    if (IsAscii(text)) return std::string(text);
    std::string out;
    iconv_t cd = Converters.Get(codePage, false);
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t n = Utf8Length(lead);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text, or a byte that cannot start one, costs one
        // '?' and one byte; the scan then resumes at the next byte.
        if (i + n > text.size() || n == 1) {
            out += '?';
            ++i;
            continue;
        }
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            // Latin-1 fallback: code points up to U+00FF map to one byte.
            std::uint32_t cp = n == 2 ? ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu)
                                      : 0x100;
            // Sequences of 3 or 4 bytes were given 0x100 above, so they end up as '?' here.
            out += cp < 0x100 ? static_cast<char>(cp) : '?';
            i += n;
            continue;
        }
        char* inp = const_cast<char*>(text.data() + i);
        size_t inLeft = n;
        char buf[8];
        char* outp = buf;
        size_t outLeft = sizeof buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A conversion that succeeds but writes nothing also gives '?', so the character does not
        // vanish silently.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || outp == buf)
            out += '?';
        else
            out.append(buf, static_cast<size_t>(outp - buf));
        i += n;
    }
    return out;
}

} // namespace vcl::paradox
