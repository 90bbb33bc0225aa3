#pragma once
// Measuring text for a control that may have no window yet: DrawText's DT_CALCRECT on a
// scratch canvas in the control's font.

#include <string_view>

#include "graphics/drawtext.h"

namespace vcl {

// The rectangle DrawText(DT_CALCRECT | flags) gives for `text` starting at `rect`.
TRect MeasureDrawText(const TFont& font, std::string_view text, TRect rect, Cardinal flags);

} // namespace vcl
