#pragma once
// Where the built-in PDF printer puts its files, and how a job's title becomes a file name.

#include <string>

namespace vcl {

// The folder PDF jobs are written to: the one set with SetPrinterOutputFolder, else
// $XDG_DOCUMENTS_DIR when it is an absolute path, else the Documents folder of the home
// folder ($HOME, or the user's entry in the password database). Printing creates it when
// it is missing.
std::string PrinterOutputFolder();
// Sets the folder (a relative name is taken against the current folder now); "" goes back
// to the default.
void SetPrinterOutputFolder(const std::string& folder);

// The file name (without folder) a job titled `title` is written as: the title with every
// '/', control character and invalid UTF-8 byte replaced by '_', leading dots, spaces,
// '_' and '-' and trailing dots and spaces removed, at most 200 bytes, and ".pdf" added
// unless it ends in that already; "Document.pdf" when nothing is left. The title can never
// name another folder or a hidden file.
std::string PrintJobFileName(const std::string& title);

} // namespace vcl
