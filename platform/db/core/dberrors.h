#pragma once
// Errors of the database layer.

#include "rtl/exceptions.h"

namespace vcl {

VCL_EXCEPTION(EDatabaseError, Exception);

// Raises EDatabaseError with `message`.
[[noreturn]] void DatabaseError(const std::string& message);

} // namespace vcl
