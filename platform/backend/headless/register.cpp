// The headless backend offers itself when its library is part of the program: it is the
// choice when no display backend is available.

#include "backend/headless/headless.h"

namespace {
const bool kRegistered = [] {
    vcl::RegisterBackend({"headless", 0, nullptr, [] { return std::make_unique<vcl::THeadlessBackend>(); }});
    return true;
}();
} // namespace
