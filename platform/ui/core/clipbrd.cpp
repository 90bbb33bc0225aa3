/*
 * Reads and writes the text of the clipboard and of the primary selection through the active
 * backend. Nothing is kept here, so each read asks the backend again.
 */
#include "ui/core/clipbrd.h"

#include "ui/backend/backend.h"

namespace vcl {

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

std::string TClipboard::AsText() const { return ActiveBackend().ClipboardText(TClipboardSelection::Clipboard); }

void TClipboard::SetAsText(const std::string& text) {
    ActiveBackend().SetClipboardText(TClipboardSelection::Clipboard, text);
}

// Both text formats give the same answer, and an empty text counts as none.
bool TClipboard::HasFormat(Word format) const {
    return (format == CF_TEXT || format == CF_UNICODETEXT) && !AsText().empty();
}

std::string PrimarySelectionText() { return ActiveBackend().ClipboardText(TClipboardSelection::Primary); }

void SetPrimarySelectionText(const std::string& text) {
    ActiveBackend().SetClipboardText(TClipboardSelection::Primary, text);
}

} // namespace vcl
