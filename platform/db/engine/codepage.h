#pragma once
// Text translation between a table's code page and the UTF-8 of record buffers.
//
// Single-byte code pages (437, 850, 852, 866, 1250-1256, Mac ...) translate each byte; code
// page 0 ("none") keeps the bytes of valid UTF-8 as they are and reads any other byte as
// code page 1252, so old files without a code page mark still read as text.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vcl {

class TCodePage {
public:
    // Raises EDBEngineError DBIERR_NOTSUPPORTED for a code page without a table.
    explicit TCodePage(int number = 0);
    static bool Supported(int number);

    int Number() const { return FNumber; }
    // UTF-8 bytes one character of the file can become (slot sizes are width times this).
    int MaxCharBytes() const { return 3; }

    // Appends the UTF-8 text of `n` bytes of the file.
    void Decode(const char* data, std::size_t n, std::string& out) const;
    // Writes `utf8` into `out` (cleared first) in the file's encoding. Returns false, with
    // the first character that has no byte in `bad`, when one cannot be stored; with a
    // `replacement` byte such characters become that byte instead.
    bool Encode(const std::string& utf8, std::string& out, std::string* bad = nullptr, char replacement = 0) const;

private:
    int FNumber = 0;
    const char32_t* FHigh = nullptr;  // code points of bytes 0x80..0xFF; null for "none"
};

// Helpers for UTF-8 text.
namespace utf8 {
// Appends code point `c` as UTF-8.
void Append(std::string& out, char32_t c);
// Reads one code point at `i` and advances; invalid bytes read as 0xFFFFFFFF and advance by 1.
char32_t Next(const std::string& s, std::size_t& i);
// The longest prefix of at most `bytes` bytes that does not end inside a character.
std::size_t CutAt(const std::string& s, std::size_t bytes);
} // namespace utf8

} // namespace vcl
