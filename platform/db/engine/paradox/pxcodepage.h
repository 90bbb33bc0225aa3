#pragma once
// Text of a table is stored in its code page (the header's); the library speaks UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace vcl::paradox {

// Converts bytes of `codePage` to UTF-8. Code pages the system cannot convert are read as
// Latin-1, so no byte is lost.
std::string PxToUtf8(std::string_view bytes, std::uint16_t codePage);
// Converts UTF-8 to `codePage`; characters the code page lacks become '?', and so do bytes
// that are not UTF-8.
std::string PxFromUtf8(std::string_view text, std::uint16_t codePage);

} // namespace vcl::paradox
