#pragma once
// The menu classes in the class registry, so that form descriptions can name them. The
// library registers them when it is loaded; calling this again is harmless.

namespace vcl {

void RegisterMenuClasses();

} // namespace vcl
