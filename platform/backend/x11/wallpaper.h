#pragma once
// The desktop wallpaper: the X root window's background (with the _XROOTPMAP_ID and
// ESETROOT_PMAP_ID properties panels and terminals read) and, in a GNOME session, the
// desktop's own setting.

#include <string>
#include <vector>

#include "graphics/colors.h"

namespace vcl {

enum class TWallpaperStyle { Tile, Center, Stretch };

// Sets the wallpaper to a picture file (.png, .bmp ...) wherever it shows: the root window
// when a display can be opened, and the desktop's setting when a GNOME session runs.
// Returns whether anything was set; raises the picture's load errors (EFOpenError,
// EInvalidGraphic) before touching the desktop.
bool SetDesktopWallpaper(const std::string& fileName, TWallpaperStyle style);

namespace x11 {

// Paints the picture on a root-sized pixmap (tiled, centred or stretched over
// `background`) made on a connection of its own that is kept by the server after it
// closes, frees the previous wallpaper's pixmap when another setter left one, and sets
// the root's background and properties. `displayName` null means $DISPLAY. Raises
// EX11Error when the display cannot be opened.
void SetRootWallpaper(const std::string& fileName, TWallpaperStyle style, const char* displayName = nullptr,
                      TColor background = clBlack);

// Whether $XDG_CURRENT_DESKTOP (or $DESKTOP_SESSION) names GNOME.
bool SessionIsGnome();
// The gsettings argument vectors (program first) that make GNOME show the picture.
std::vector<std::vector<std::string>> GnomeWallpaperCommands(const std::string& gsettings,
                                                             const std::string& absoluteFileName,
                                                             TWallpaperStyle style);
// A file:// URI of an absolute path, every byte outside the unreserved set and '/'
// percent-encoded.
std::string FileUri(const std::string& absolutePath);

} // namespace x11
} // namespace vcl
