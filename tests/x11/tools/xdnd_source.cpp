// The source side of an XDND drop, as a file manager does it: offers text/uri-list among
// four types (so the target reads XdndTypeList), moves over the target, drops and serves
// the URI list. Prints "FINISHED <accepted> <action>" when the target reports back.
//
// Usage: x11_xdnd_source [--version N] [--timeout MS] TARGET-WINDOW ROOT-X ROOT-Y LINE...
// Each LINE becomes one line of the text/uri-list (URIs or # comments), joined by CRLF.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shared by the helpers below; main sets all three before the first Send.
Display* dpy = nullptr;
Window source = 0;
Window target = 0;

Atom A(const char* name) { return XInternAtom(dpy, name, False); }

// Fills l[0] with the source window, so callers pass only the remaining four values. The flush
// gets a message out even when main returns right after it, as it does after XdndLeave.
void Send(Atom type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(dpy, target, False, NoEventMask, &event);
    XFlush(dpy);
}

// The next event within the time left; false on timeout.
bool NextEvent(XEvent& event, std::chrono::steady_clock::time_point end) {
    // The queue is checked before poll because Xlib may already have read events off the socket,
    // which poll would not report. A wakeup without a complete event just loops with the time that
    // remains.
    for (;;) {
        if (XPending(dpy)) {
            XNextEvent(dpy, &event);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

} // namespace

// Exit codes: 0 finished, 1 no display, 2 bad usage, 3 timed out, 4 refused by the target.
int main(int argc, char** argv) {
    int version = 5;
    int timeoutMs = 5000;
    int i = 1;
    // Options come in name and value pairs, hence the step of 2. The loop stops at the first
    // argument without a leading "--", which becomes TARGET.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (i + 1 >= argc) return 2;
        if (std::strcmp(argv[i], "--version") == 0) version = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--timeout") == 0) timeoutMs = std::atoi(argv[i + 1]);
        else return 2;
    }
    if (argc - i < 3) {
        std::fprintf(stderr, "usage: %s [--version N] [--timeout MS] TARGET ROOT-X ROOT-Y LINE...\n", argv[0]);
        return 2;
    }
    target = std::strtoul(argv[i], nullptr, 0);
    long x = std::atol(argv[i + 1]), y = std::atol(argv[i + 2]);
    std::string list;
    // The last line gets its CRLF too. With no LINE arguments the list stays empty and is served
    // as zero bytes.
    for (int k = i + 3; k < argc; ++k) list += std::string(argv[k]) + "\r\n";

    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    // Never mapped: the window only identifies the source, holds XdndTypeList and owns the
    // selection.
    source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    Atom uriList = A("text/uri-list");
    // The order matters: the first three also travel in XdndEnter, so text/uri-list, being fourth,
    // can be found only through the XdndTypeList property.
    Atom types[] = {A("text/plain"), A("UTF8_STRING"), A("application/x-zorva-test"), uriList};
    XChangeProperty(dpy, source, A("XdndTypeList"), XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(types),
                    4);
    // Ownership is taken before XdndEnter so that the target's requests for the data arrive at
    // this window.
    XSetSelectionOwner(dpy, A("XdndSelection"), source, CurrentTime);

    // One deadline covers the whole exchange; it is not restarted by each event.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The version sits in the top byte and bit 0 says there are more than three types: version 5
    // gives 0x05000001.
    Send(A("XdndEnter"), (static_cast<long>(version) << 24) | 1, static_cast<long>(types[0]),
         static_cast<long>(types[1]), static_cast<long>(types[2]));
    // Root coordinates share one value, x in the high half and y in the low 16 bits: 100,200
    // becomes 0x006400C8.
    Send(A("XdndPosition"), 0, (x << 16) | y, CurrentTime, static_cast<long>(A("XdndActionCopy")));

    XEvent event;
    bool dropped = false;
    while (NextEvent(event, end)) {
        if (event.type == ClientMessage && event.xclient.message_type == A("XdndStatus")) {
            // Only the first status decides; later ones must not trigger a second drop.
            if (dropped) continue;
            // Bit 0 of l[1] is the target's answer on whether it would accept the drop.
            if (!(event.xclient.data.l[1] & 1)) {
                Send(A("XdndLeave"), 0, 0, 0, 0);
                std::printf("REFUSED\n");
                return 4;
            }
            Send(A("XdndDrop"), 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == SelectionRequest) {
            XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None tells the requestor that the conversion failed. It stays that way for every
            // target but text/uri-list, including the other three types offered.
            reply.xselection.property = None;
            if (request.target == uriList && request.property != None) {
                // The data must be on the requestor's window before SelectionNotify is sent, since
                // that event tells it to read the property.
                XChangeProperty(dpy, request.requestor, request.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(dpy, request.requestor, False, NoEventMask, &reply);
            XFlush(dpy);
        } else if (event.type == ClientMessage && event.xclient.message_type == A("XdndFinished")) {
            // A zero action atom has no name to look up, so it is printed as "None". A name that
            // XGetAtomName returns has to be released with XFree.
            char* action = event.xclient.data.l[2] ? XGetAtomName(dpy, static_cast<Atom>(event.xclient.data.l[2])) : nullptr;
            std::printf("FINISHED %ld %s\n", event.xclient.data.l[1] & 1, action ? action : "None");
            if (action) XFree(action);
            XCloseDisplay(dpy);
            return 0;
        }
    }
    // Reached only on timeout; dropped tells whether the wait was for XdndFinished or still for
    // the first XdndStatus.
    std::printf(dropped ? "NO FINISH\n" : "NO STATUS\n");
    XCloseDisplay(dpy);
    return 3;
}
