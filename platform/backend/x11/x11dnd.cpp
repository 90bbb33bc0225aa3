/*
 * Runs the receiving side of an X drag and drop and turns the dropped URI list into local file
 * paths. Client messages from the source drive it: enter records who drags and whether files are
 * on offer, position is answered with a status, and drop requests the data, which arrives later as
 * a SelectionNotify. The state is that of one drag at a time; a zero FSource means no drag, and a
 * new enter discards the old one. Each accepted step pushes a deadline forward so that a silent
 * source cannot hold the state.
 */
#include "backend/x11/x11dnd.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <cctype>
#include <chrono>

#include "backend/x11/x11clipboard.h"
#include "backend/x11/x11display.h"
#include "backend/x11/x11window.h"

namespace vcl::x11 {

namespace {

constexpr int XdndVersion = 5;
// How long a drag may stay silent before it is given up.
constexpr std::uint64_t DragTimeoutMs = 5000;

// Counts on the steady clock, so changes to the wall clock neither shorten nor stretch a deadline.
std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX becomes the byte XX; a '%' without two hex digits stays as it is, and '+' is no space.
std::string PercentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Lowercases only `text`, so `prefix` must be given in lower case. A text shorter than the prefix
// does not match.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

} // namespace

std::vector<std::string> ParseUriList(const std::string& text, const std::string& hostName) {
    std::vector<std::string> files;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
        // The loop above strips only trailing NULs; one inside the line ends the line there.
        if (auto nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
        if (line.empty() || line[0] == '#' || !StartsWithNoCase(line, "file:")) continue;
        std::string rest = line.substr(5);
        std::string path;
        if (rest.compare(0, 2, "//") == 0) {
            std::size_t slash = rest.find('/', 2);
            if (slash == std::string::npos) continue;
            std::string host = rest.substr(2, slash - 2);
            if (!host.empty() && host != "localhost" && host != hostName) continue;
            path = rest.substr(slash);
        } else if (!rest.empty() && rest[0] == '/') {
            path = rest;  // file:/path, without an authority
        } else {
            continue;
        }
        // Decoding comes after the host is split off, so an encoded slash cannot move the split.
        files.push_back(PercentDecode(path));
        if (end == text.size()) break;
    }
    return files;
}

TX11DropTarget::TX11DropTarget(TX11Display& display) : FDisplay(display) {}

// Renews the deadline and asks the display to wake by then, since a silent source sends no event
// that would end the wait.
void TX11DropTarget::Touch() {
    FDeadline = NowMs() + DragTimeoutMs;
    FDisplay.WakeAt(FDeadline);
}

void TX11DropTarget::Reset() {
    FSource = 0;
    FTarget = 0;
    FVersion = 0;
    FAccept = false;
    FDropping = false;
    FDeadline = 0;
}

// Forgets the drag without telling the source. A SelectionNotify that still arrives is then turned
// away because FDropping is false.
void TX11DropTarget::WindowGone(::Window window) {
    if (window == FTarget) Reset();
}

// Returns the deadline still to wait for, or nothing when no drag is left. `nowMs` must come from
// the same clock as NowMs(): after a Touch at 10000, 14999 returns 15000, and 15000 ends the drag.
std::optional<std::uint64_t> TX11DropTarget::CheckTimeout(std::uint64_t nowMs) {
    if (!FSource) return std::nullopt;
    if (nowMs < FDeadline) return FDeadline;
    // Only a source that has already dropped is waiting for XdndFinished. This must precede Reset,
    // which clears the FSource that Finish sends to.
    if (FDropping) Finish(false);
    Reset();
    return std::nullopt;
}

// Returns true when the event belonged to the drag protocol; false leaves it to the caller.
bool TX11DropTarget::HandleEvent(const XEvent& event) {
    if (event.type == SelectionNotify) {
        if (!FDropping || event.xselection.requestor != FTarget ||
            event.xselection.selection != FDisplay.Intern("XdndSelection"))
            return false;
        HandleData(event.xselection);
        return true;
    }
    if (event.type != ClientMessage || event.xclient.format != 32) return false;
    const XClientMessageEvent& message = event.xclient;
    TX11Window* window = FDisplay.FindWindow(message.window);
    if (!window || window->IsPopup()) return false;
    if (message.message_type == FDisplay.Intern("XdndEnter")) HandleEnter(message);
    else if (message.message_type == FDisplay.Intern("XdndPosition")) HandlePosition(message);
    else if (message.message_type == FDisplay.Intern("XdndDrop")) HandleDrop(message);
    else if (message.message_type == FDisplay.Intern("XdndLeave")) {
        // Once the drop has begun, a leave is ignored, because the requested data is still on its
        // way.
        if (static_cast<::Window>(message.data.l[0]) == FSource && !FDropping) Reset();
    } else
        return false;
    return true;
}

void TX11DropTarget::HandleEnter(const XClientMessageEvent& event) {
    Reset();
    // The top byte of the second value is the version and bit 0 flags a long type list: 0x05000001
    // gives version 5 and a list to fetch from the source.
    int version = static_cast<int>((static_cast<unsigned long>(event.data.l[1]) >> 24) & 0xFF);
    if (version > XdndVersion) return;  // a newer protocol than ours: not taking part
    FSource = static_cast<::Window>(event.data.l[0]);
    FTarget = event.window;
    FVersion = version;
    ::Atom uriList = FDisplay.Intern("text/uri-list");
    std::vector<::Atom> types;
    if (event.data.l[1] & 1) {
        // More than three types: the full list is on the source window.
        ::Display* dpy = FDisplay.Handle();
        ::Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* bytes = nullptr;
        TX11ErrorTrap trap(dpy);
        if (XGetWindowProperty(dpy, FSource, FDisplay.Intern("XdndTypeList"), 0, 1024, False, XA_ATOM, &type, &format,
                               &count, &after, &bytes) == Success &&
            bytes && format == 32) {
            // Xlib returns format 32 properties as an array of longs, even where a long has 64
            // bits.
            auto* atoms = reinterpret_cast<unsigned long*>(bytes);
            types.assign(atoms, atoms + count);
        }
        if (bytes) XFree(bytes);
    } else {
        for (int i = 2; i <= 4; ++i)
            if (event.data.l[i]) types.push_back(static_cast<::Atom>(event.data.l[i]));
    }
    for (::Atom t : types)
        if (t == uriList) FAccept = true;
    Touch();
}

void TX11DropTarget::HandlePosition(const XClientMessageEvent& event) {
    if (static_cast<::Window>(event.data.l[0]) != FSource || event.window != FTarget) return;
    unsigned long packed = static_cast<unsigned long>(event.data.l[2]);
    // x is in the upper and y in the lower 16 bits, both signed for screens left of or above the
    // origin: 0xFFF600C8 is (-10, 200).
    FPosition = {static_cast<Integer>(static_cast<std::int16_t>((packed >> 16) & 0xFFFF)),
                 static_cast<Integer>(static_cast<std::int16_t>(packed & 0xFFFF))};
    // Always answered: the source sends nothing more until it has our status. Bit 1 asks for
    // positions all the time, so the drop position is the last one seen.
    ::Atom action = FAccept && FVersion >= 2 ? FDisplay.Intern("XdndActionCopy") : None;
    SendToSource(FDisplay.Intern("XdndStatus"), FAccept ? 3 : 2, 0, 0, static_cast<long>(action));
    Touch();
}

void TX11DropTarget::HandleDrop(const XClientMessageEvent& event) {
    if (static_cast<::Window>(event.data.l[0]) != FSource || event.window != FTarget) return;
    if (!FAccept) {
        Finish(false);
        Reset();
        return;
    }
    ::Time time = FVersion >= 1 ? static_cast<::Time>(event.data.l[2]) : CurrentTime;
    ::Atom selection = FDisplay.Intern("XdndSelection");
    // The source writes the data to the property XdndSelection on our window, and the reply comes
    // back through HandleEvent to HandleData.
    XConvertSelection(FDisplay.Handle(), selection, FDisplay.Intern("text/uri-list"), selection, FTarget, time);
    XFlush(FDisplay.Handle());
    FDropping = true;
    Touch();
}

void TX11DropTarget::HandleData(const XSelectionEvent& event) {
    std::vector<std::string> files;
    // None means that the source could not convert the data; the list stays empty and the drop is
    // reported as failed.
    if (event.property != None) {
        std::string data;
        ::Atom type = None;
        if (FDisplay.Clipboard().ReadProperty(FTarget, event.property, data, type, 2000)) {
            char host[256] = {};
            gethostname(host, sizeof host - 1);
            files = ParseUriList(data, host);
        }
    }
    // Data without a single local file also counts as a failure, and no event is queued.
    bool success = !files.empty();
    if (success) {
        TX11Event dropped;
        dropped.Kind = TX11EventKind::FilesDropped;
        if (TX11Window* window = FDisplay.FindWindow(FTarget)) dropped.Window = window->Id();
        dropped.ScreenPos = FPosition;
        dropped.Files = std::move(files);
        FDisplay.Queue(std::move(dropped));
    }
    Finish(success);
    Reset();
}

// Does nothing without a source and leaves the state alone, so callers Reset afterwards. A
// successful drop sends 1 and the copy action to a version 5 source, but two zeros to a version 4
// one.
void TX11DropTarget::Finish(bool success) {
    if (!FSource) return;
    // Version 5 reports the outcome; older sources only learn that we are done.
    long accepted = FVersion >= 5 && success ? 1 : 0;
    long action = FVersion >= 5 && success ? static_cast<long>(FDisplay.Intern("XdndActionCopy")) : 0;
    SendToSource(FDisplay.Intern("XdndFinished"), accepted, action, 0, 0);
}

void TX11DropTarget::SendToSource(::Atom type, long l1, long l2, long l3, long l4) {
    ::Display* dpy = FDisplay.Handle();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = FSource;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    // The first value names our window, which tells the source which target is answering.
    event.xclient.data.l[0] = static_cast<long>(FTarget);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    TX11ErrorTrap trap(dpy);  // the source may be gone already
    // With an empty event mask the server delivers the message to the client that created the
    // source window.
    XSendEvent(dpy, FSource, False, NoEventMask, &event);
}

} // namespace vcl::x11
