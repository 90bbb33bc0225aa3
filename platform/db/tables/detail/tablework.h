#pragma once
// Internal: how operations that write a whole table (restructures, batch copies) build it
// beside the old one and swap it in, so that a failure never leaves the table missing.

#include <string>

namespace vcl::dbi {

// A private folder of the database for one operation, removed with its content at the end.
class TWorkFolder {
public:
    // `purpose` names the folder (".purpose-pid-n"); raises DBIERR_WRITEERR when it cannot be made.
    TWorkFolder(const std::string& database, const char* purpose);
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;
    // The path `path`'s file name has in this folder.
    std::string File(const std::string& path) const;

private:
    std::string FPath;
};

// Puts the complete table whose data file is `newPath` in place of `target` (which need not
// exist): the old family moves aside into a work folder of `database`, the new one takes its
// name, and only then does the old one go. When the new family cannot take the name, the old
// one moves back and the failure is raised.
void ReplaceTable(const std::string& newPath, const std::string& target, const std::string& driver,
                  const std::string& database);

} // namespace vcl::dbi
