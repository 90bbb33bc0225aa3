#pragma once
// Where a table's files are: the table type a name means, and the family of files that
// belong to one table (the data file and its memo, index and companion files).
//
// Local table types and their drivers:
//
//   TYPE        DRIVER    DATA FILE   COMPANIONS (same name, any case)
//   ttParadox   PARADOX   .db         .px .mb .val .tv .fam .Xnn .Ynn .XGn .YGn
//   ttDBase     DBASE     .dbf        .dbt .mdx
//   ttFoxPro    DBASE     .dbf        .fpt .cdx (read through the dBASE driver)
//   ttASCII     none: refused with EDatabaseError
//
// Under ttDefault the extension decides: .db Paradox, .dbf dBASE; a name without one is
// looked for as .db, then .dbf, and a new table gets the database's default driver
// (Paradox when it has none).

#include <string>
#include <vector>

#include "rtl/object.h"

namespace vcl {

VCL_ENUM(TTableType, ttDefault, ttParadox, ttDBase, ttFoxPro, ttASCII)

inline constexpr const char* szPARADOX = "PARADOX";
inline constexpr const char* szDBASE = "DBASE";

struct TTableLocation {
    std::string Path;    // the data file
    std::string Driver;  // szPARADOX or szDBASE
};

// Finds the data file of `tableName` (a name in `directory`, or an absolute path). With
// `existing`, a file that differs from the name only in case is taken, and a name without
// extension that matches no file raises EDBEngineError DBIERR_NOSUCHTABLE naming both
// candidates. `defaultDriver` ("" or a driver name) decides new tables without extension.
// Raises EDatabaseError for an empty name, ASCII tables and extensions of no table type.
TTableLocation LocateTable(const std::string& directory, const std::string& tableName, TTableType type,
                           bool existing, const std::string& defaultDriver = "");

// The driver of a table type (szPARADOX, szDBASE); "" for ttDefault. Raises for ttASCII.
std::string TableTypeDriver(TTableType type);

// The files of the table whose data file is `path`, the data file first; only files that
// exist are listed.
std::vector<std::string> TableFamily(const std::string& path, const std::string& driver);

// Renames every file of the family of `path` to the name of `newPath` (each file keeps
// its extension). Raises EDBEngineError DBIERR_TABLEEXISTS when a file of the new name
// exists; a rename that fails undoes the ones done before and raises DBIERR_WRITEERR.
void RenameTableFamily(const std::string& path, const std::string& newPath, const std::string& driver);

// Whether `name` matches `pattern` ('*' any run, '?' one character), ASCII case ignored.
bool MatchesTablePattern(const std::string& name, const std::string& pattern);

} // namespace vcl
