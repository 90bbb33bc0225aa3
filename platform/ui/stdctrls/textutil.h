#pragma once
// Text helpers of the standard controls: code points and UTF-8, the case conversions of
// CharCase, the OEM round trip of OEMConvert, word boundaries, accelerator characters.

#include <string>
#include <string_view>

#include "ui/core/keys.h"

namespace vcl {

// The UTF-8 bytes of a run of code points.
std::string CharsToUtf8(std::u32string_view chars);

// Upper and lower case of one code point: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic letters change; every other code point stays as it is.
char32_t CharUpper(char32_t ch);
char32_t CharLower(char32_t ch);
std::u32string CharsUpper(std::u32string_view chars);
std::u32string CharsLower(std::u32string_view chars);

// What a character becomes after a trip to the OEM code page (437) and back: the
// characters that code page has stay, the others become '?'. Control characters stay.
char32_t OemRoundTrip(char32_t ch);

// Word characters for word-wise moves: letters, digits and the underscore (any code point
// above ASCII that is not a space or punctuation counts as a letter).
bool IsWordChar(char32_t ch);
bool IsSpaceChar(char32_t ch);
// Ctrl+Right: the start of the next word after `pos` (or the end).
int NextWordStart(std::u32string_view text, int pos);
// Ctrl+Left: the start of the word before `pos` (or 0).
int PrevWordStart(std::u32string_view text, int pos);
// The word (or run of spaces, or single other character) around `pos`, as [start, end).
void WordAt(std::u32string_view text, int pos, int& start, int& end);

// The accelerator character of a caption ("&Save" -> 's', lower case), or 0. "&&" is a
// literal ampersand.
char32_t AccelChar(std::string_view caption);
// Whether `ch` is the accelerator of `caption` (compared without regard to case).
bool IsAccel(char32_t ch, std::string_view caption);
// The caption without its accelerator ampersands ("&&" becomes "&").
std::string StripHotkey(std::string_view caption);

} // namespace vcl
