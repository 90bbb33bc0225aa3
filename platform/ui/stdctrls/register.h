#pragma once
// The classes of the standard controls in the class registry, so that form descriptions
// can name them. The library registers them when it is loaded; calling this again is
// harmless.

namespace vcl {

void RegisterStdControls();

} // namespace vcl
