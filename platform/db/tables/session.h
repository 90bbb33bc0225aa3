#pragma once
// TSession: what the tables of an application share: the passwords of protected tables,
// the aliases (names for database folders), and the lists that components show.
//
// There is one session, Session(). Passwords live in its memory only: they are never
// written anywhere, and their characters are overwritten when they are removed.
// Aliases come from the alias file (ConfigFile(), by default UserConfigDir() +
// "zorva/dbengine.ini"), read when first needed; AddAlias and its kin change the session's
// copy and SaveConfigFile writes it back, readable by the user alone (mode 0600, in a folder
// of mode 0700 when it is made). The file holds one section per alias:
//
//   [Alias:DBDEMOS]
//   TYPE=STANDARD
//   PATH=/home/me/data
//   DEFAULT DRIVER=PARADOX
//
// Locking needs no shared folder here (the engines lock the table files themselves), so
// there is no NetFileDir.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/tables/dbi.h"
#include "rtl/component.h"
#include "rtl/strings.h"

namespace vcl {

namespace dbi {
std::vector<std::string> SessionPasswords();
}

using TPasswordEvent = TEvent<void(TObject* Sender, bool& Continue)>;

class TSession : public TComponent {
    VCL_CLASS(TSession, TComponent)
public:
    explicit TSession(TComponent* owner);
    ~TSession() override;

    // ---- passwords ----
    // Adds a password that opens of protected tables try (duplicates are kept once).
    void AddPassword(const std::string& password);
    void RemovePassword(const std::string& password);
    void RemoveAllPasswords();
    // Called when a protected table refuses every password held; a handler that adds the
    // right one (AddPassword) and sets Continue makes the open try again.
    TPasswordEvent OnPassword() const { return FOnPassword; }
    void SetOnPassword(TPasswordEvent e) { FOnPassword = std::move(e); }

    // ---- aliases ----
    // The alias file; setting it drops the aliases read and reads that file when next needed.
    std::string ConfigFile() const;
    void SetConfigFile(const std::string& fileName);
    // Alias names, sorted without regard to case (`list` is cleared first).
    void GetAliasNames(TStrings& list);
    // "NAME=VALUE" lines of an alias; raises EDatabaseError for an unknown alias.
    void GetAliasParams(const std::string& alias, TStrings& list);
    std::string GetAliasDriverName(const std::string& alias);
    bool IsAlias(const std::string& name);
    // Adds an alias of `driver` ("STANDARD" for local folders) with "NAME=VALUE" params.
    // Raises EDatabaseError for a duplicate or an invalid name (empty, leading or trailing
    // blanks, or any of [ ] = ; # and control characters) or parameter.
    void AddAlias(const std::string& name, const std::string& driver, const TStrings& params);
    // A STANDARD alias: PATH = `path`, DEFAULT DRIVER = `defaultDriver` ("", "PARADOX" or
    // "DBASE"; it decides the type of new tables named without extension).
    void AddStandardAlias(const std::string& name, const std::string& path, const std::string& defaultDriver);
    // Sets the given params of an alias (an empty value removes one).
    void ModifyAlias(const std::string& name, const TStrings& params);
    void DeleteAlias(const std::string& name);
    // Writes the aliases to ConfigFile(); raises EIniFileException when that fails.
    void SaveConfigFile();

    // ---- databases and tables ----
    // The folder an empty database name means (the current folder unless set).
    std::string WorkDir() const;
    void SetWorkDir(const std::string& dir);
    // The folder `databaseName` means, with a trailing '/': an alias's PATH, a folder, or
    // WorkDir() when empty. Raises EDatabaseError for a name that is neither.
    std::string DatabaseDirectory(const std::string& databaseName);
    // The folder aliases and the SQL aliases (SqlAliases()), sorted.
    void GetDatabaseNames(TStrings& list);
    // The tables of a database whose names match `pattern` ("" or "*" all; '*' and '?'
    // wildcards, case ignored; a pattern with a dot is matched against the name with its
    // extension), sorted, with or without extensions. Local folders have no system tables,
    // so `systemTables` adds none.
    void GetTableNames(const std::string& databaseName, const std::string& pattern, bool extensions,
                       bool systemTables, TStrings& list);

    // The handle of an open database, shared by the datasets of one name; for TDBDataSet.
    hDBIDb OpenDatabase(const std::string& databaseName);
    void CloseDatabase(hDBIDb db);
    // Whether a database stays open (its handle valid) after its last dataset closed, so
    // that engine calls can go on using it. True unless set.
    bool KeepConnections() const { return FKeepConnections; }
    void SetKeepConnections(bool on);
    // Closes the databases no dataset uses.
    void DropConnections();

private:
    friend std::vector<std::string> dbi::SessionPasswords();
    struct TAlias {
        std::string Name;
        std::string Driver;
        std::vector<std::pair<std::string, std::string>> Params;
        std::string Param(const std::string& key) const;
    };
    void LoadAliases();
    TAlias* FindAlias(const std::string& name);
    static void CheckAliasName(const std::string& name);
    void SetParams(TAlias& alias, const TStrings& params);

    std::vector<std::string> FPasswords;
    TPasswordEvent FOnPassword;
    std::string FConfigFile;  // "" means the default
    std::string FWorkDir;     // "" means the current folder
    bool FAliasesLoaded = false;
    std::vector<TAlias> FAliases;
    std::vector<std::unique_ptr<DBIDatabase>> FDatabases;
    bool FKeepConnections = true;
};

// The application's session.
TSession& Session();

} // namespace vcl
