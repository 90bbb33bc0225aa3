#pragma once
// The files of a table family beside its .DB. Companions take the case of the .DB's
// extension when created and are found without regard to case.

#include <string>
#include <vector>

namespace vcl::paradox {

// The name a companion with `extension` ("PX", "MB", "X02", "XG0", ...) gets.
std::string PxCompanion(const std::string& dbPath, const std::string& extension);
// The existing companion with `extension` in any case; "" when there is none.
std::string PxFindCompanion(const std::string& dbPath, const std::string& extension);

struct TPxSecondaryName {
    std::string DataFile;  // .Xnn or .XGn
    std::string IndexFile; // .Ynn or .YGn; "" when missing
    bool Composite = false;
};
// The secondary indexes present, in the order of their extensions.
std::vector<TPxSecondaryName> PxListSecondaries(const std::string& dbPath);
// Every companion file of the table (.PX, .MB, .X*, .Y*), not the .DB itself.
std::vector<std::string> PxCompanionFiles(const std::string& dbPath);
// The table name stored in headers: the file name without folder and extension.
std::string PxTableName(const std::string& dbPath);

} // namespace vcl::paradox
