/*
 * Offers the program's text to other X clients through two selections and fetches theirs. SetText
 * makes the leader window the owner and keeps the text in FOwned; HandleEvent then answers
 * requests from that copy until a SelectionClear empties it. Text reads FOwned while we are the
 * owner and otherwise goes through Request and ReadProperty, with a property on the leader window
 * as the mailbox. Those waits run in TX11Display::WaitForEvent, which keeps passing other clients'
 * requests to HandleEvent, so two programs reading from each other do not block one another.
 */
#include "backend/x11/x11clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <climits>
#include <vector>

#include "backend/x11/x11display.h"

namespace vcl::x11 {

// Latin-1 bytes equal their Unicode code points, so each one from 0x80 up becomes exactly two
// UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
std::string Latin1ToUtf8(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToLatin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits give the sequence length. A stray continuation byte or an
        // invalid lead counts as length 1 and comes out as '?'.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off by the end of the string is taken byte by byte, so a final 0xE2 0x82
        // becomes two question marks and nothing is read past the end.
        if (i + length > utf8.size()) length = 1;
        if (length == 1) {
            out += c < 0x80 ? static_cast<char>(c) : '?';
        } else {
            // The shift leaves the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07
            // for 4. For 0xC3 0xA9 that is 3, then (3 << 6) | 0x29 = 0xE9, which fits; 0xE2 0x82
            // 0xAC gives 0x20AC and becomes '?'.
            char32_t code = c & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            out += code <= 0xFF ? static_cast<char>(code) : '?';
        }
        i += length;
    }
    return out;
}

TX11Clipboard::TX11Clipboard(TX11Display& display) : FDisplay(display) {}

::Atom TX11Clipboard::SelectionAtom(TX11Selection selection) {
    return selection == TX11Selection::Clipboard ? FDisplay.Intern("CLIPBOARD") : XA_PRIMARY;
}

// Maps a selection atom from an event to its slot, or null for a selection we do not handle. The
// slot numbers must agree with Index().
TX11Clipboard::TOwned* TX11Clipboard::OwnedFor(::Atom selection) {
    if (selection == FDisplay.Intern("CLIPBOARD")) return &FOwned[0];
    if (selection == XA_PRIMARY) return &FOwned[1];
    return nullptr;
}

bool TX11Clipboard::SetText(TX11Selection selection, const std::string& text) {
    if (FDisplay.Dead()) return false;
    ::Display* dpy = FDisplay.Handle();
    ::Atom atom = SelectionAtom(selection);
    // ICCCM wants a real timestamp, so that requests from before the change are told apart.
    ::Time time = FDisplay.EventTime();
    XSetSelectionOwner(dpy, atom, FDisplay.Leader(), time);
    TOwned& owned = FOwned[Index(selection)];
    // XSetSelectionOwner reports nothing, and the server ignores it when the timestamp is older
    // than the last change of owner. Asking for the owner afterwards is the way to learn whether
    // it worked.
    owned.Owned = XGetSelectionOwner(dpy, atom) == FDisplay.Leader();
    owned.Text = owned.Owned ? text : std::string();
    owned.Time = time;
    return owned.Owned;
}

std::string TX11Clipboard::Text(TX11Selection selection, int timeoutMs) {
    const TOwned& owned = FOwned[Index(selection)];
    // While we own the selection the answer is local, without a request to ourselves through the
    // server.
    if (owned.Owned) return owned.Text;
    if (FDisplay.Dead()) return {};
    ::Atom atom = SelectionAtom(selection);
    if (XGetSelectionOwner(FDisplay.Handle(), atom) == None) return {};
    ::Atom type = None;
    bool refused = false;
    std::string data = Request(atom, FDisplay.Intern("UTF8_STRING"), type, timeoutMs, refused);
    // Request also reports silence as refused, so an owner that does not answer is waited for a
    // second time with STRING.
    if (refused) {
        data = Request(atom, XA_STRING, type, timeoutMs, refused);
        if (refused) return {};
    }
    // The decoding follows the type the owner delivered, not the target that was asked for.
    if (type == XA_STRING) return Latin1ToUtf8(data);
    if (type == FDisplay.Intern("COMPOUND_TEXT")) {
        XTextProperty property{reinterpret_cast<unsigned char*>(data.data()), type, 8, data.size()};
        char** list = nullptr;
        int count = 0;
        std::string text;
        // Negative results are errors, while a positive one counts characters that could not be
        // converted and still comes with a usable list.
        if (Xutf8TextPropertyToTextList(FDisplay.Handle(), &property, &list, &count) >= Success && list) {
            for (int i = 0; i < count; ++i) text += list[i];
            XFreeStringList(list);
        }
        return text;
    }
    return data;
}

std::string TX11Clipboard::Request(::Atom selection, ::Atom target, ::Atom& type, int timeoutMs, bool& refused) {
    ::Display* dpy = FDisplay.Handle();
    ::Window leader = FDisplay.Leader();
    ::Atom property = FDisplay.Intern("ZORVA_SELECTION");
    // Clears any leftover value, so that it cannot be mistaken for the new answer.
    XDeleteProperty(dpy, leader, property);
    XConvertSelection(dpy, selection, target, property, leader, CurrentTime);
    XEvent event;
    // Refusal is assumed until data has been read, which covers the early returns below.
    refused = true;
    bool answered = FDisplay.WaitForEvent(
        [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == leader && e.xselection.selection == selection;
        },
        event, timeoutMs);
    // A reply whose property is None is the owner's way of saying it cannot convert to this
    // target.
    if (!answered || event.xselection.property == None) return {};
    std::string data;
    if (!ReadProperty(leader, event.xselection.property, data, type, timeoutMs)) return {};
    refused = false;
    return data;
}

bool TX11Clipboard::ReadProperty(::Window window, ::Atom property, std::string& data, ::Atom& type, int timeoutMs) {
    ::Display* dpy = FDisplay.Handle();
    auto read = [&](std::string& chunk, ::Atom& chunkType) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* bytes = nullptr;
        chunkType = None;
        // The length is counted in 32-bit units, so this asks for the whole property at once.
        // Passing True deletes it after reading, and during an INCR transfer that deletion tells
        // the owner to send the next chunk.
        if (XGetWindowProperty(dpy, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &chunkType, &format,
                               &count, &after, &bytes) != Success)
            return false;
        // Format 32 items arrive as C longs, whatever their width on the wire.
        std::size_t itemSize = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        chunk.assign(reinterpret_cast<char*>(bytes), bytes ? count * itemSize : 0);
        if (bytes) XFree(bytes);
        // A type of None means the property does not exist, which differs from an existing but
        // empty one.
        return chunkType != None;
    };
    if (!read(data, type)) return false;
    if (type != FDisplay.Intern("INCR")) return true;

    // INCR: each chunk is a new value of the property; a zero-length one ends the transfer.
    // A NewValue whose property is already gone is an old notification and is skipped.
    data.clear();
    type = None;
    for (;;) {
        XEvent event;
        bool got = FDisplay.WaitForEvent(
            [&](const XEvent& e) {
                // Our own deletions raise PropertyNotify too, so only PropertyNewValue counts. The
                // window must have PropertyChangeMask selected, as the leader does. The timeout
                // starts anew for each chunk.
                return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property &&
                       e.xproperty.state == PropertyNewValue;
            },
            event, timeoutMs);
        if (!got) return false;
        std::string chunk;
        ::Atom chunkType = None;
        if (!read(chunk, chunkType)) continue;
        if (chunk.empty()) return true;
        type = chunkType;
        data += chunk;
    }
}

bool TX11Clipboard::HandleEvent(const XEvent& event) {
    if (event.type == SelectionClear && event.xselectionclear.window == FDisplay.Leader()) {
        // Resetting the whole record drops the text together with the ownership flag, so the next
        // Text call asks the new owner.
        if (TOwned* owned = OwnedFor(event.xselectionclear.selection)) *owned = TOwned{};
        return true;
    }
    if (event.type == SelectionRequest && event.xselectionrequest.owner == FDisplay.Leader()) {
        AnswerRequest(event.xselectionrequest);
        return true;
    }
    return false;
}

// Writes the text in the form `target` asks for into the requestor's property. False means nothing
// was written, and the caller must report the refusal.
bool TX11Clipboard::Convert(const TOwned& owned, ::Window requestor, ::Atom target, ::Atom property) {
    ::Display* dpy = FDisplay.Handle();
    ::Atom utf8 = FDisplay.Intern("UTF8_STRING");
    // This list has to match what is really answered: the branches below, plus MULTIPLE in
    // AnswerRequest.
    if (target == FDisplay.Intern("TARGETS")) {
        ::Atom targets[] = {FDisplay.Intern("TARGETS"), FDisplay.Intern("TIMESTAMP"), FDisplay.Intern("MULTIPLE"), utf8,
                            FDisplay.Intern("TEXT"), XA_STRING, FDisplay.Intern("text/plain;charset=utf-8")};
        XChangeProperty(dpy, requestor, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(targets),
                        static_cast<int>(sizeof targets / sizeof targets[0]));
        return true;
    }
    if (target == FDisplay.Intern("TIMESTAMP")) {
        long time = static_cast<long>(owned.Time);
        XChangeProperty(dpy, requestor, property, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&time),
                        1);
        return true;
    }
    std::string bytes;
    ::Atom type = utf8;
    // TEXT leaves the encoding to the owner, so it is answered with type UTF8_STRING.
    if (target == utf8 || target == FDisplay.Intern("TEXT") || target == FDisplay.Intern("text/plain;charset=utf-8")) {
        bytes = owned.Text;
        if (target == FDisplay.Intern("text/plain;charset=utf-8")) type = target;
    } else if (target == XA_STRING) {
        bytes = Utf8ToLatin1(owned.Text);
        type = XA_STRING;
    } else {
        return false;
    }
    // Larger texts would need an INCR transfer; the request limit (16 MiB with BIG-REQUESTS)
    // is far above what a form's clipboard carries, so they are refused.
    long maxRequest = XExtendedMaxRequestSize(dpy);
    // Zero means the server lacks BIG-REQUESTS. Both limits count 4-byte units, and 64 bytes are
    // set aside for the request itself: 65535 units allow 65535 * 4 - 64 = 262076 bytes of text.
    if (maxRequest == 0) maxRequest = XMaxRequestSize(dpy);
    if (static_cast<long long>(bytes.size()) > static_cast<long long>(maxRequest) * 4 - 64) return false;
    XChangeProperty(dpy, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    return true;
}

void TX11Clipboard::AnswerRequest(const XSelectionRequestEvent& request) {
    ::Display* dpy = FDisplay.Handle();
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = dpy;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Obsolete clients name no property; the target then serves as one.
    ::Atom property = request.property != None ? request.property : request.target;
    // None stands for refusal and is replaced only after a successful conversion, so the requestor
    // gets a reply in either case and need not wait for its timeout.
    reply.property = None;

    TX11ErrorTrap trap(dpy);  // the requestor may vanish while we write
    const TOwned* owned = OwnedFor(request.selection);
    if (owned && owned->Owned) {
        if (request.target == FDisplay.Intern("MULTIPLE")) {
            ::Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* bytes = nullptr;
            if (request.property != None &&
                XGetWindowProperty(dpy, request.requestor, request.property, 0, LONG_MAX / 4, False, AnyPropertyType,
                                   &type, &format, &count, &after, &bytes) == Success &&
                bytes && format == 32) {
                auto* pairs = reinterpret_cast<::Atom*>(bytes);
                // The property holds pairs of target and property. A pair that fails gets None as
                // its property, and the list is written back so the requestor sees which ones
                // worked. The loop bound skips an unpaired last atom: with a count of 3 only the
                // first pair is converted.
                for (unsigned long i = 0; i + 1 < count; i += 2)
                    if (!Convert(*owned, request.requestor, pairs[i], pairs[i + 1])) pairs[i + 1] = None;
                XChangeProperty(dpy, request.requestor, request.property, type, 32, PropModeReplace, bytes,
                                static_cast<int>(count));
                reply.property = request.property;
            }
            if (bytes) XFree(bytes);
        } else if (Convert(*owned, request.requestor, request.target, property)) {
            reply.property = property;
        }
    }
    XEvent event{};
    event.xselection = reply;
    // With an empty event mask the server sends the event to the client that created the requestor
    // window.
    XSendEvent(dpy, request.requestor, False, NoEventMask, &event);
    XFlush(dpy);
}

} // namespace vcl::x11
