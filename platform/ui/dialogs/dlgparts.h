#pragma once
// The layout measures the dialog boxes share.

#include "rtl/types.h"

namespace vcl {

namespace dlglayout {
constexpr Integer Margin = 10;        // around a box's contents
constexpr Integer Gap = 6;            // between buttons, and between a label and its box
constexpr Integer ButtonWidth = 75;
constexpr Integer ButtonHeight = 25;
constexpr Integer EditHeight = 21;
} // namespace dlglayout

} // namespace vcl
