#pragma once
// Desktop settings a program reads from the X server: the XSETTINGS manager's values and
// the X resource database (RESOURCE_MANAGER).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rtl/types.h"

namespace vcl::x11 {

class TX11Display;

// The integer setting `name` in an _XSETTINGS_SETTINGS property value; none when it is
// missing, not an integer, or the data is cut short.
std::optional<Integer> ParseXSettingsInteger(const std::vector<std::uint8_t>& data, const std::string& name);
// The same read from the settings manager of the display's screen; none without a manager.
std::optional<Integer> ReadXSettingsInteger(TX11Display& display, const std::string& name);

// The resource "<program>.<name>" (class "<Program>.<className>") of the root window's
// RESOURCE_MANAGER as an integer ("*multiClickTime: 300" matches); none when unset or not
// a number.
std::optional<Integer> ReadResourceInteger(TX11Display& display, const std::string& name, const std::string& className);

} // namespace vcl::x11
