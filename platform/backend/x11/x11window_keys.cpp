#include <X11/keysym.h>

#include "backend/x11/x11display.h"
#include "backend/x11/x11keys.h"
#include "backend/x11/x11window.h"

namespace vcl::x11 {

namespace {

// The text of a key press through the input context, which composes and knows the locale.
std::string LookupWithContext(XIC context, XKeyEvent& event, KeySym& keysym) {
    char buffer[64];
    Status status = 0;
    int length = Xutf8LookupString(context, &event, buffer, sizeof buffer, &keysym, &status);
    std::string text;
    if (status == XBufferOverflow) {
        std::string big(static_cast<std::size_t>(length), '\0');
        length = Xutf8LookupString(context, &event, big.data(), length, &keysym, &status);
        big.resize(static_cast<std::size_t>(std::max(length, 0)));
        text = std::move(big);
    } else if (status == XLookupChars || status == XLookupBoth) {
        text.assign(buffer, static_cast<std::size_t>(std::max(length, 0)));
    }
    if (status != XLookupKeySym && status != XLookupBoth) keysym = NoSymbol;
    return text;
}

// Without an input method: the keysym's character, with Ctrl making control characters
// the way the classic WM_CHAR does.
std::string LookupWithoutContext(XKeyEvent& event, KeySym& keysym) {
    char latin1[32];
    XLookupString(&event, latin1, sizeof latin1, &keysym, nullptr);
    std::string text = KeysymToUtf8(keysym);
    if ((event.state & ControlMask) && text.size() == 1) {
        unsigned char c = static_cast<unsigned char>(text[0]);
        if (c >= '@' && c <= '~') text = std::string(1, static_cast<char>(c & 0x1f));
    }
    return text;
}

} // namespace

void TX11Window::HandleKey(XKeyEvent& event) {
    KeySym keysym = NoSymbol;
    bool press = event.type == KeyPress;
    std::string text;
    if (press && FInputContext) {
        text = LookupWithContext(FInputContext, event, keysym);
        if (keysym == NoSymbol) XLookupString(&event, nullptr, 0, &keysym, nullptr);
    } else if (press) {
        text = LookupWithoutContext(event, keysym);
    } else {
        XLookupString(&event, nullptr, 0, &keysym, nullptr);
    }
    // Delete types DEL (0x7f) in X; classic programs get no character for it.
    if (text == "\x7f") text.clear();

    TX11Event e = MakeEvent(press ? TX11EventKind::KeyDown : TX11EventKind::KeyUp);
    e.Key = VirtualKeyOfEvent(event, keysym);
    e.State = event.state;
    if (press) {
        e.Text = std::move(text);
        if (e.Key == 0 && e.Text.empty()) return;
        e.Repeat = !FKeysDown.emplace(event.keycode, e.Key).second;
    } else {
        // The release pairs with its press even when the keymap changed in between (xdotool
        // maps a spare keycode only while it types a character).
        auto down = FKeysDown.find(event.keycode);
        if (down == FKeysDown.end()) {
            if (e.Key == 0) return;
        } else {
            e.Key = down->second;
            FKeysDown.erase(down);
        }
    }
    FDisplay.Queue(std::move(e));
}

} // namespace vcl::x11
