#pragma once
// Internal: the single-byte code pages the engines translate text with.

#include <cstdint>

namespace vcl::codepage {

struct TCodePageTable {
    int Number;
    char32_t High[128];  // code point of byte 0x80 + i
};

extern const TCodePageTable kCodePageTables[];
extern const int kCodePageTableCount;

} // namespace vcl::codepage
