#pragma once
// Enumerations shared by controls and fields.

#include "rtl/typinfo.h"

namespace vcl {

VCL_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)

} // namespace vcl
