#pragma once
// The question the data controls ask before they delete records: a confirmation box with
// OK and Cancel (MessageDlg). A program can put its own question in its place.

#include <functional>
#include <string>

namespace vcl {

// Asks `message`; true when the user agrees.
bool DBConfirm(const std::string& message);

// Replaces the question (null restores the box); returns the previous one.
using TDBConfirmProc = std::function<bool(const std::string& message)>;
TDBConfirmProc SetDBConfirmProc(TDBConfirmProc proc);

} // namespace vcl
