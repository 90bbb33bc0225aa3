#pragma once
// TClipboard: the system clipboard's text, through the backend. The primary selection
// (the text last selected, pasted with the middle button) is reached the same way.

#include <string>

#include "rtl/types.h"

namespace vcl {

constexpr Word CF_TEXT = 1;
constexpr Word CF_UNICODETEXT = 13;

class TClipboard {
public:
    std::string AsText() const;
    void SetAsText(const std::string& text);
    // Whether the clipboard holds text (CF_TEXT, CF_UNICODETEXT); other formats: false.
    bool HasFormat(Word format) const;
    void Clear() { SetAsText({}); }
};

TClipboard& Clipboard();

std::string PrimarySelectionText();
void SetPrimarySelectionText(const std::string& text);

} // namespace vcl
