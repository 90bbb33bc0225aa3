#pragma once
// Files dropped on the program's forms by file managers: the target side of XDND
// (version 5) and the text/uri-list it carries.

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/gtypes.h"

namespace vcl::x11 {

class TX11Display;

// The local file names of a text/uri-list: comment lines skipped, file:// URIs of this
// machine (empty host, "localhost" or `hostName`) percent-decoded; other URIs ignored.
std::vector<std::string> ParseUriList(const std::string& text, const std::string& hostName);

class TX11DropTarget {
public:
    explicit TX11DropTarget(TX11Display& display);

    // Takes the XDND client messages sent to our windows and the SelectionNotify that
    // brings the dropped data; true when the event was one of them.
    bool HandleEvent(const XEvent& event);
    // Forgets a drag over a window that is being destroyed.
    void WindowGone(::Window window);
    // Gives up a drag whose source stopped talking; the next time to check, if any.
    std::optional<std::uint64_t> CheckTimeout(std::uint64_t nowMs);

private:
    void HandleEnter(const XClientMessageEvent& event);
    void HandlePosition(const XClientMessageEvent& event);
    void HandleDrop(const XClientMessageEvent& event);
    void HandleData(const XSelectionEvent& event);
    void SendToSource(::Atom type, long l1, long l2, long l3, long l4);
    void Finish(bool success);
    void Reset();
    void Touch();

    TX11Display& FDisplay;
    ::Window FSource = 0;
    ::Window FTarget = 0;
    int FVersion = 0;
    bool FAccept = false;
    bool FDropping = false;
    TPoint FPosition;
    std::uint64_t FDeadline = 0;
};

} // namespace vcl::x11
