/*
 * Finds the files behind a table name and renames them together. LocateTable turns a folder, name
 * and type into a path and a driver; TableFamily lists the data file with its companions, and
 * RenameTableFamily moves that whole set or tries to put it back. Existing files are matched
 * without regard to case, because a file system may tell spellings apart that mean the same table.
 * MatchesTablePattern stands alone and tests names against wildcards.
 */
#include "db/tables/tablefiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "db/engine/engine.h"
#include "db/tables/tableconsts.h"
#include "rtl/files.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) { return LowerCase(s); }

// Accepts lower-case digits only, so the extension is lowered before it gets here.
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether `ext` (lower case, no dot) is a companion of `driver`'s data files.
bool IsCompanion(const std::string& ext, const std::string& driver) {
    // FoxPro tables use the dBASE driver too, so their .fpt and .cdx files belong to the same set.
    if (driver == szDBASE) return ext == "dbt" || ext == "mdx" || ext == "fpt" || ext == "cdx";
    if (ext == "px" || ext == "mb" || ext == "val" || ext == "tv" || ext == "fam") return true;
    // Secondary indexes: .Xnn/.Ynn (hexadecimal field numbers) and .XGn/.YGn (composite).
    if (ext.size() == 3 && (ext[0] == 'x' || ext[0] == 'y'))
        return (IsHex(ext[1]) && IsHex(ext[2])) || (ext[1] == 'g' && IsHex(ext[2]));
    return false;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    if (directory.empty()) return name;
    return IncludeTrailingPathDelimiter(directory) + name;
}

// The entry of `path`'s folder whose name equals `path`'s without regard to case; `path`
// itself when it exists or nothing matches.
std::string FindAnyCase(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    fs::path p(path);
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string wanted = p.filename().string();
    // Several entries may differ only in case; the first one the folder yields wins. A folder that
    // cannot be opened yields none, and the path comes back unchanged.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        if (SameText(name, wanted)) return (dir / name).string();
    }
    return path;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace

std::string TableTypeDriver(TTableType type) {
    switch (type) {
    case ttParadox: return szPARADOX;
    case ttDBase:
    case ttFoxPro: return szDBASE;
    case ttASCII: DatabaseError(tableconsts::SASCIINotSupported);
    default: return "";
    }
}

TTableLocation LocateTable(const std::string& directory, const std::string& tableName, TTableType type,
                           bool existing, const std::string& defaultDriver) {
    if (Trim(tableName).empty()) DatabaseError(tableconsts::SNoTableName);
    std::string path = JoinPath(directory, tableName);
    std::string ext = Lower(ExtractFileExt(tableName));
    // A given type outranks the extension: orders.dat with ttDBase is taken as a dBASE table.
    std::string driver = TableTypeDriver(type);
    if (driver.empty()) {
        if (ext == ".db") driver = szPARADOX;
        else if (ext == ".dbf") driver = szDBASE;
        else if (ext == ".txt") DatabaseError(tableconsts::SASCIINotSupported);
        else if (!ext.empty()) DatabaseError(Format(tableconsts::SUnknownTableType, {tableName}));
    }
    if (ext.empty()) {
        if (driver.empty()) {
            // Paradox is tried first, so orders.db hides orders.dbf when both exist.
            std::string db = FindAnyCase(path + ".db"), dbf = FindAnyCase(path + ".dbf");
            if (Exists(db)) return {db, szPARADOX};
            if (Exists(dbf)) return {dbf, szDBASE};
            if (existing)
                DBIError(DBIERR_NOSUCHTABLE, Format(tableconsts::STableMissing, {tableName, path + ".db", path + ".dbf"}));
            driver = UpperCase(defaultDriver) == szDBASE ? szDBASE : szPARADOX;
        }
        path += driver == szDBASE ? ".dbf" : ".db";
    }
    // A new table keeps the spelling the caller gave.
    if (existing) path = FindAnyCase(path);
    return {path, driver};
}

std::vector<std::string> TableFamily(const std::string& path, const std::string& driver) {
    std::vector<std::string> files;
    if (Exists(path)) files.push_back(path);
    fs::path p(path);
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string stem = p.stem().string();
    std::error_code ec;
    std::vector<std::string> companions;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        fs::path name = entry.path().filename();
        std::string ext = name.extension().string();
        if (ext.size() < 2 || !SameText(name.stem().string(), stem)) continue;
        if (IsCompanion(Lower(ext.substr(1)), driver)) companions.push_back(entry.path().string());
    }
    // A folder is listed in no specified order; sorting makes the result repeatable. The data
    // file, when present, stays in front.
    std::sort(companions.begin(), companions.end());
    files.insert(files.end(), companions.begin(), companions.end());
    return files;
}

void RenameTableFamily(const std::string& path, const std::string& newPath, const std::string& driver) {
    std::vector<std::string> from = TableFamily(path, driver);
    if (from.empty()) DBIError(DBIERR_NOSUCHTABLE, "Table '" + path + "' does not exist");
    fs::path target(newPath);
    std::string newStem = target.stem().string();
    fs::path newDir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::vector<std::string> to;
    for (const std::string& f : from) {
        std::string name = newStem + fs::path(f).extension().string();
        to.push_back((newDir / name).string());
    }
    // The data file may get the new name's own extension case.
    to[0] = newPath;
    // Checks all targets before the first rename, because std::rename can silently replace an
    // existing file. A target that matches its own source is let through, so orders.db can become
    // Orders.db.
    for (size_t i = 0; i < to.size(); ++i) {
        std::string existing = FindAnyCase(to[i]);
        if (Exists(existing) && !SameText(existing, from[i]))
            DBIError(DBIERR_TABLEEXISTS, Format(tableconsts::STableFileExists, {path, existing}));
    }
    for (size_t i = 0; i < from.size(); ++i) {
        if (std::rename(from[i].c_str(), to[i].c_str()) == 0) continue;
        // Saved first, as the undoing renames may overwrite errno.
        int error = errno;
        // Undoes in reverse: a failure at file 2 moves 1 and then 0 back. File 2 itself never
        // moved.
        for (size_t k = i; k-- > 0;) std::rename(to[k].c_str(), from[k].c_str());
        DBIError(DBIERR_WRITEERR, Format(tableconsts::SRenameFailed, {from[i], to[i], std::strerror(error)}));
    }
    SyncDirectory(newDir.string());
}

bool MatchesTablePattern(const std::string& name, const std::string& pattern) {
    // Iterative matcher with one backtracking point for the last '*'.
    size_t n = 0, p = 0, star = std::string::npos, mark = 0;
    // Folds ASCII letters only; other bytes have to match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            // The last star takes one more character and matching resumes behind it. For "a*c" and
            // "abcc" the star ends up holding "bc".
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up; anything but stars left in the pattern means no match.
    return p == pattern.size();
}

} // namespace vcl
