#pragma once
// SQL database aliases: a name that stands for a driver and its parameters, so that
// applications and form files say "SALES" instead of a server or a file path.
//
// TSqlAliases is the session's list of SQL aliases, kept as a plain registry so that a
// session object can own it later and serve it through its own alias calls (AddAlias,
// GetAliasNames, GetAliasParams ...), next to its directory aliases for local tables. One
// process-wide instance is reached through SqlAliases(); TDatabase (AliasName) and TQuery
// (DatabaseName) look names up there. Names compare without regard to ASCII case.
//
// Parameters are NAME=VALUE lines as TDatabase::Params takes them; a PASSWORD line is
// refused when the alias is used, as in TDatabase::Params.

#include <mutex>
#include <string>
#include <vector>

#include "rtl/strings.h"

namespace vcl {

struct TSqlAlias {
    std::string Name;
    std::string DriverName;           // "SQLITE" or "POSTGRESQL"
    std::vector<std::string> Params;  // NAME=VALUE lines
};

class TSqlAliases {
public:
    // Raises EDatabaseError "Alias 'X' already exists".
    void Add(const std::string& name, const std::string& driverName, const TStrings& params);
    // Replaces the driver and parameters of an alias; raises "Alias 'X' not found".
    void Modify(const std::string& name, const std::string& driverName, const TStrings& params);
    // Removes an alias; nothing when there is none.
    void Delete(const std::string& name);
    void Clear();
    bool Exists(const std::string& name) const;
    // Copies the alias into `alias`; false when there is none.
    bool Find(const std::string& name, TSqlAlias& alias) const;
    // Raises "Alias 'X' not found".
    void GetAliasParams(const std::string& name, TStrings& params) const;
    // The names, in the order they were added.
    void GetAliasNames(TStrings& names) const;

private:
    int IndexOf(const std::string& name) const;
    mutable std::mutex FLock;
    std::vector<TSqlAlias> FAliases;
};

TSqlAliases& SqlAliases();

} // namespace vcl
