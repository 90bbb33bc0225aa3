/*
 * Holds one shared, mutable settings object, created on first use.
 */
#include "rtl/formatsettings.h"

namespace vcl {

TFormatSettings& FormatSettings() {
    static TFormatSettings settings = TFormatSettings::Default();
    return settings;
}

} // namespace vcl
