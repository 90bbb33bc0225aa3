#pragma once
// What the dialog boxes share: layout measures and small builders.

#include <string>
#include <vector>

#include "rtl/strings.h"
#include "ui/stdctrls/combobox.h"

namespace vcl {

namespace dlglayout {
constexpr Integer Margin = 10;        // around a box's contents
constexpr Integer Gap = 6;            // between buttons, and between a label and its box
constexpr Integer ButtonWidth = 75;
constexpr Integer ButtonHeight = 25;
constexpr Integer EditHeight = 21;
} // namespace dlglayout

// Replaces the lines of `strings` by `lines` in one update.
void SetLines(TStrings& strings, const std::vector<std::string>& lines);
// The lines of `strings`.
std::vector<std::string> LinesOf(const TStrings& strings);
// A drop-down list combo box named `name` on `parent`, holding `items`, none chosen.
TComboBox* NewListCombo(TComponent* owner, TWinControl* parent, const char* name, const TRect& bounds,
                        const std::vector<std::string>& items);

} // namespace vcl
