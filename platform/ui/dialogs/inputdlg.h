#pragma once
// InputQuery and InputBox: a box that asks for one line of text.

#include <string>

namespace vcl {

// Shows a box titled `caption` with `prompt` above an edit that holds `value` (all of it
// selected), and OK and Cancel. OK stores the edit's text in `value` and returns true;
// Cancel or Escape leaves `value` alone and returns false. The controls are named
// "Prompt", "Value", "OK" and "Cancel".
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The text entered, or `defaultValue` when the box is cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue);

} // namespace vcl
