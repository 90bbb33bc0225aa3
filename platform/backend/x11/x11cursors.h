#pragma once
// The X font cursors that stand for the classic cursor numbers.

#include <cstdint>

namespace vcl::x11 {

// The classic crNone: no cursor image at all.
constexpr std::int16_t CursorHidden = -1;

// The XC_ shape of the X cursor font for a classic cursor number (crArrow -2 ... crHandPoint
// -21, crSizeAll -22); the arrow for crDefault, application cursors and unknown numbers.
unsigned FontShapeForCursor(std::int16_t cursor);

} // namespace vcl::x11
