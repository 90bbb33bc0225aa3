/*
 * Names the files that belong to a table and finds those present by comparing names without case.
 * Split takes the table path apart, and Siblings reads the folder into a sorted list on which the
 * lookups work. New companion names are built from the path alone, without looking at the disk.
 * Nothing is cached, so each lookup reads the folder again.
 */
#include "db/engine/paradox/pxfamily.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>

namespace vcl::paradox {

namespace {

struct TParts {
    std::string Dir;   // with the trailing slash, or ""
    std::string Base;  // file name without the .DB extension
    bool Upper = false;
};

// "data/Cust.DB" gives Dir "data/", Base "Cust" and Upper true. A dot in first place belongs to
// the name, and a name without an extension leaves Upper false.
TParts Split(const std::string& path) {
    TParts p;
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    p.Dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        std::string ext = name.substr(dot + 1);
        p.Upper = !ext.empty() && std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return !std::islower(c); });
        name.resize(dot);
    }
    p.Base = name;
    return p;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Extensions (upper case) of the files beside the table whose base name matches, with
// their real names.
std::vector<std::pair<std::string, std::string>> Siblings(const std::string& dbPath) {
    std::vector<std::pair<std::string, std::string>> out;
    TParts p = Split(dbPath);
    DIR* dir = ::opendir(p.Dir.empty() ? "." : p.Dir.c_str());
    if (!dir) return out;
    // The dot is part of the comparison, so the files of CUST2 are not taken for those of CUST.
    // The .DB itself matches too and stays in the list.
    const std::string base = Upper(p.Base) + ".";
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() <= base.size() || Upper(name.substr(0, base.size())) != base) continue;
        out.emplace_back(Upper(name.substr(base.size())), p.Dir + name);
    }
    ::closedir(dir);
    // readdir promises no order. Sorting by extension, then path, gives PxListSecondaries its
    // order and makes PxFindCompanion choose the same file when two names differ only in case.
    std::sort(out.begin(), out.end());
    return out;
}

bool IsHex(char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); }

bool IsSecondaryExtension(const std::string& ext, char letter, bool& composite) {
    // G is no hex digit, so the two forms cannot overlap: XG0 is composite, X02 is not. composite
    // is left as it was when neither matches.
    if (ext.size() == 3 && ext[0] == letter && ext[1] == 'G' && IsHex(ext[2])) {
        composite = true;
        return true;
    }
    if (ext.size() == 3 && ext[0] == letter && IsHex(ext[1]) && IsHex(ext[2])) {
        composite = false;
        return true;
    }
    return false;
}

} // namespace

std::string PxCompanion(const std::string& dbPath, const std::string& extension) {
    TParts p = Split(dbPath);
    std::string ext = extension;
    for (char& c : ext) c = static_cast<char>(p.Upper ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    return p.Dir + p.Base + "." + ext;
}

std::string PxFindCompanion(const std::string& dbPath, const std::string& extension) {
    const std::string wanted = Upper(extension);
    for (const auto& [ext, path] : Siblings(dbPath))
        if (ext == wanted) return path;
    return "";
}

std::vector<TPxSecondaryName> PxListSecondaries(const std::string& dbPath) {
    std::vector<TPxSecondaryName> out;
    auto siblings = Siblings(dbPath);
    for (const auto& [ext, path] : siblings) {
        bool composite = false;
        if (!IsSecondaryExtension(ext, 'X', composite)) continue;
        TPxSecondaryName n;
        n.DataFile = path;
        n.Composite = composite;
        // Data and index file pair by the rest of the extension: X02 with Y02, XG0 with YG0. An
        // index without its Y file is still listed.
        std::string yext = "Y" + ext.substr(1);
        for (const auto& [e2, p2] : siblings)
            if (e2 == yext) n.IndexFile = p2;
        out.push_back(n);
    }
    return out;
}

std::vector<std::string> PxCompanionFiles(const std::string& dbPath) {
    std::vector<std::string> out;
    for (const auto& [ext, path] : Siblings(dbPath)) {
        bool composite = false;
        if (ext == "PX" || ext == "MB" || IsSecondaryExtension(ext, 'X', composite) ||
            IsSecondaryExtension(ext, 'Y', composite))
            out.push_back(path);
    }
    return out;
}

std::string PxTableName(const std::string& dbPath) { return Split(dbPath).Base; }

} // namespace vcl::paradox
