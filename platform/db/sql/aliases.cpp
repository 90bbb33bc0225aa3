/*
 * Holds a list of named aliases, each with a driver name and parameter lines, shared through one
 * global object. Names are matched with SameText. Public operations take FLock and then search
 * with IndexOf. Readers get copies, so their results do not change when the list does.
 */
#include "db/sql/aliases.h"

#include "db/core/dberrors.h"
#include "db/sql/sqlconsts.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {
// Copies the lines, so a stored alias does not depend on the caller's list afterwards.
std::vector<std::string> Lines(const TStrings& params) {
    std::vector<std::string> lines;
    for (int i = 0; i < params.Count(); ++i) lines.push_back(params.Strings(i));
    return lines;
}
} // namespace

// Takes no lock itself: the caller must hold FLock, and the index is good only until the lock is
// released.
int TSqlAliases::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < FAliases.size(); ++i)
        if (SameText(FAliases[i].Name, name)) return static_cast<int>(i);
    return -1;
}

void TSqlAliases::Add(const std::string& name, const std::string& driverName, const TStrings& params) {
    std::lock_guard lock(FLock);
    if (IndexOf(name) >= 0) DatabaseError(Format(sqlconsts::SAliasExists, {name}));
    FAliases.push_back({name, driverName, Lines(params)});
}

void TSqlAliases::Modify(const std::string& name, const std::string& driverName, const TStrings& params) {
    std::lock_guard lock(FLock);
    int i = IndexOf(name);
    if (i < 0) DatabaseError(Format(sqlconsts::SAliasNotFound, {name}));
    FAliases[static_cast<size_t>(i)].DriverName = driverName;
    FAliases[static_cast<size_t>(i)].Params = Lines(params);
}

// An unknown name is ignored here, whereas Modify raises an error for it.
void TSqlAliases::Delete(const std::string& name) {
    std::lock_guard lock(FLock);
    int i = IndexOf(name);
    if (i >= 0) FAliases.erase(FAliases.begin() + i);
}

void TSqlAliases::Clear() {
    std::lock_guard lock(FLock);
    FAliases.clear();
}

bool TSqlAliases::Exists(const std::string& name) const {
    std::lock_guard lock(FLock);
    return IndexOf(name) >= 0;
}

bool TSqlAliases::Find(const std::string& name, TSqlAlias& alias) const {
    std::lock_guard lock(FLock);
    int i = IndexOf(name);
    if (i < 0) return false;
    alias = FAliases[static_cast<size_t>(i)];
    return true;
}

// Find releases the lock before params is filled, and an unknown name raises before params is
// touched.
void TSqlAliases::GetAliasParams(const std::string& name, TStrings& params) const {
    TSqlAlias alias;
    if (!Find(name, alias)) DatabaseError(Format(sqlconsts::SAliasNotFound, {name}));
    params.BeginUpdate();
    params.Clear();
    for (const std::string& line : alias.Params) params.Add(line);
    params.EndUpdate();
}

void TSqlAliases::GetAliasNames(TStrings& names) const {
    std::vector<std::string> list;
    {
        // The lock covers just this copy; names is filled after its release.
        std::lock_guard lock(FLock);
        for (const TSqlAlias& a : FAliases) list.push_back(a.Name);
    }
    names.BeginUpdate();
    names.Clear();
    for (const std::string& n : list) names.Add(n);
    names.EndUpdate();
}

TSqlAliases& SqlAliases() {
    // Built on the first call; the language makes that initialization happen once even with
    // several threads.
    static TSqlAliases aliases;
    return aliases;
}

} // namespace vcl
