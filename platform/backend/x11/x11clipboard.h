#pragma once
// The CLIPBOARD and PRIMARY selections as UTF-8 text: owned by the display's leader
// window (answering TARGETS, UTF8_STRING, TEXT, STRING, TIMESTAMP and MULTIPLE) and read
// from other owners with a bounded wait (INCR transfers included).

#include <X11/Xlib.h>

#include <string>

namespace vcl::x11 {

class TX11Display;

enum class TX11Selection { Clipboard, Primary };

class TX11Clipboard {
public:
    explicit TX11Clipboard(TX11Display& display);

    // Takes the selection with `text`; false when the server gave it to someone else.
    bool SetText(TX11Selection selection, const std::string& text);
    // The selection's text: our own copy while we own it, else converted from the owner
    // (UTF8_STRING, then STRING). Empty when nobody owns it, the owner refuses or does not
    // answer within `timeoutMs`.
    std::string Text(TX11Selection selection, int timeoutMs = 2000);
    bool Owns(TX11Selection selection) const { return FOwned[Index(selection)].Owned; }

    // Answers SelectionRequest and SelectionClear events of the leader window; true when
    // the event was one of them.
    bool HandleEvent(const XEvent& event);

    // Reads and deletes `property` of `window` after a SelectionNotify, following INCR
    // transfers; false when the property is missing or a chunk does not come in time.
    bool ReadProperty(::Window window, ::Atom property, std::string& data, ::Atom& type, int timeoutMs);

private:
    struct TOwned {
        bool Owned = false;
        std::string Text;
        ::Time Time = 0;
    };
    static int Index(TX11Selection selection) { return selection == TX11Selection::Clipboard ? 0 : 1; }
    ::Atom SelectionAtom(TX11Selection selection);
    TOwned* OwnedFor(::Atom selection);
    void AnswerRequest(const XSelectionRequestEvent& request);
    bool Convert(const TOwned& owned, ::Window requestor, ::Atom target, ::Atom property);
    std::string Request(::Atom selection, ::Atom target, ::Atom& type, int timeoutMs, bool& refused);

    TX11Display& FDisplay;
    TOwned FOwned[2];
};

// Latin-1 (STRING) to UTF-8 and back; characters Latin-1 lacks become '?'.
std::string Latin1ToUtf8(const std::string& latin1);
std::string Utf8ToLatin1(const std::string& utf8);

} // namespace vcl::x11
