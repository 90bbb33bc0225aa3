#pragma once
// The yes/no question the data controls ask before they delete a record: a small modal
// box with the message, OK and Cancel. A program can put its own question in its place.

#include <functional>
#include <string>

namespace vcl {

// Asks `message`; true when the user agrees.
bool DBConfirm(const std::string& message);

// Replaces the question (null restores the box); returns the previous one.
using TDBConfirmProc = std::function<bool(const std::string& message)>;
TDBConfirmProc SetDBConfirmProc(TDBConfirmProc proc);

} // namespace vcl
