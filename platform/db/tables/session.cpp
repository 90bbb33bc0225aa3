/*
 * Keeps the passwords, the aliases and the open database handles that tables share through the one
 * Session() object. Public alias methods start with LoadAliases, which parses the alias file once;
 * edits then change only the list in memory until SaveConfigFile rewrites the alias sections.
 * DatabaseDirectory turns a database name into a folder, and OpenDatabase keeps that folder in a
 * handle with a reference count. CloseDatabase lowers the count and, like DropConnections, frees
 * handles that have fallen to zero.
 */
#include "db/tables/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "db/sql/aliases.h"
#include "db/tables/detail/dbiobjects.h"
#include "db/tables/tableconsts.h"
#include "rtl/files.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAliasSection = "Alias:";
constexpr const char* kTypeKey = "TYPE";
constexpr const char* kPathParam = "PATH";
constexpr const char* kDefaultDriverParam = "DEFAULT DRIVER";
constexpr const char* kStandardDriver = "STANDARD";

void Wipe(std::string& s) {
    // Through a volatile pointer, so the compiler cannot drop stores to memory about to be freed.
    volatile char* p = s.data();
    // The loop covers size() characters, so it has to run before clear() sets the size to 0.
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
    s.shrink_to_fit();
}

// The cast matters where char is signed: the UTF-8 bytes 0xC3 0xA9 would be negative, hence below
// 0x20, and accented names would be refused.
bool HasControl(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Names that differ only in case tie in CompareText. The plain comparison breaks the tie, so "ABC"
// comes before "abc" on every call although std::sort is not stable.
bool SortText(const std::string& a, const std::string& b) {
    int r = CompareText(a, b);
    return r != 0 ? r < 0 : a < b;
}

// Takes the names by value because it sorts them in place; callers move their vector in. The
// update bracket lets the list treat clearing and filling as one change.
void FillSorted(TStrings& list, std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), SortText);
    list.BeginUpdate();
    list.Clear();
    for (const std::string& n : names) list.Add(n);
    list.EndUpdate();
}

} // namespace

TSession::TSession(TComponent* owner) : TComponent(owner) {}

TSession::~TSession() { RemoveAllPasswords(); }

// ---- passwords ----

void TSession::AddPassword(const std::string& password) {
    // The comparison is exact, so passwords that differ in case are separate entries.
    if (std::find(FPasswords.begin(), FPasswords.end(), password) == FPasswords.end()) FPasswords.push_back(password);
}

void TSession::RemovePassword(const std::string& password) {
    auto it = std::find(FPasswords.begin(), FPasswords.end(), password);
    if (it == FPasswords.end()) return;
    // Erasing alone would release or reuse the string without overwriting its characters, so the
    // wipe comes first.
    Wipe(*it);
    FPasswords.erase(it);
}

void TSession::RemoveAllPasswords() { dbi::WipePasswords(FPasswords); }

// Returns copies, so the caller may go through them while the session's own list changes.
// WipePasswords is there to clear such copies afterwards.
std::vector<std::string> dbi::SessionPasswords() { return Session().FPasswords; }

void dbi::WipePassword(std::string& password) { Wipe(password); }

void dbi::WipePasswords(std::vector<std::string>& passwords) {
    for (std::string& p : passwords) Wipe(p);
    passwords.clear();
}

// ---- aliases ----

std::string TSession::ConfigFile() const {
    return FConfigFile.empty() ? UserConfigDir() + "zorva/dbengine.ini" : FConfigFile;
}

// Alias edits not yet saved are lost here, even when the same file name is set again.
void TSession::SetConfigFile(const std::string& fileName) {
    FConfigFile = fileName;
    FAliasesLoaded = false;
    FAliases.clear();
}

// Returns "" both for a missing key and for an empty value, so callers can't tell the two apart.
std::string TSession::TAlias::Param(const std::string& key) const {
    for (const auto& [k, v] : Params)
        if (SameText(k, key)) return v;
    return "";
}

// Reads the alias sections into FAliases the first time and returns at once after that. Changes
// made to the file later are not seen until SetConfigFile resets the flag.
void TSession::LoadAliases() {
    if (FAliasesLoaded) return;
    FAliases.clear();
    TMemIniFile ini(ConfigFile());
    TStringList sections;
    ini.ReadSections(sections);
    const std::string prefix = kAliasSection;
    for (int i = 0; i < sections.Count(); ++i) {
        std::string section = sections.Strings(i);
        // "Alias:DBDEMOS" has 13 characters and the prefix 6, which leaves the name "DBDEMOS". The
        // <= also skips a bare "Alias:", which would give an empty name.
        if (section.size() <= prefix.size() || !SameText(section.substr(0, prefix.size()), prefix)) continue;
        TAlias alias;
        alias.Name = section.substr(prefix.size());
        TStringList values;
        ini.ReadSectionValues(section, values);
        for (int k = 0; k < values.Count(); ++k) {
            std::string key = values.Names(k), value = values.ValueFromIndex(k);
            // TYPE goes to Driver and not into Params, so GetAliasParams doesn't list it and
            // SaveConfigFile writes it separately.
            if (SameText(key, kTypeKey)) alias.Driver = value;
            else if (!key.empty()) alias.Params.emplace_back(key, value);
        }
        if (alias.Driver.empty()) alias.Driver = kStandardDriver;
        // When two sections differ only in case, the first one in the file wins.
        if (!FindAlias(alias.Name)) FAliases.push_back(std::move(alias));
    }
    // Set last: if reading raises, the flag stays false and the next call starts over with an
    // empty list.
    FAliasesLoaded = true;
}

// Searches only what is loaded. It can't call LoadAliases itself, because LoadAliases calls it
// before the flag is set. The pointer leads into FAliases and is valid only until that vector
// changes.
TSession::TAlias* TSession::FindAlias(const std::string& name) {
    for (TAlias& a : FAliases)
        if (SameText(a.Name, name)) return &a;
    return nullptr;
}

// The name becomes part of a section header in the ini file, where brackets, comment signs or a
// line break would change how the file is read back.
void TSession::CheckAliasName(const std::string& name) {
    bool bad = name.empty() || Trim(name) != name || HasControl(name) ||
               name.find_first_of("[]=;#") != std::string::npos;
    if (bad) DatabaseError(Format(tableconsts::SInvalidAliasName, {name}));
}

// Applies the lines one by one and raises at the first bad one, with the earlier ones already
// applied. Callers therefore pass an alias that is not in FAliases yet, or a copy.
void TSession::SetParams(TAlias& alias, const TStrings& params) {
    for (int i = 0; i < params.Count(); ++i) {
        std::string key = Trim(params.Names(i)), value = Trim(params.ValueFromIndex(i));
        // TYPE is refused because LoadAliases would take it for the driver; a key that starts with
        // a bracket or comment sign would not read back as a key.
        if (key.empty() || HasControl(key) || HasControl(value) || key[0] == '[' || key[0] == ';' ||
            key[0] == '#' || SameText(key, kTypeKey))
            DatabaseError(Format(tableconsts::SInvalidAliasParam, {params.Strings(i), alias.Name}));
        auto it = std::find_if(alias.Params.begin(), alias.Params.end(),
                               [&](const auto& kv) { return SameText(kv.first, key); });
        if (value.empty()) {
            if (it != alias.Params.end()) alias.Params.erase(it);
        } else if (it != alias.Params.end()) {
            // A known key keeps its place and spelling: "path=/b" over PATH=/a leaves PATH=/b.
            it->second = value;
        } else {
            alias.Params.emplace_back(key, value);
        }
    }
}

void TSession::GetAliasNames(TStrings& list) {
    LoadAliases();
    std::vector<std::string> names;
    for (const TAlias& a : FAliases) names.push_back(a.Name);
    FillSorted(list, std::move(names));
}

void TSession::GetAliasParams(const std::string& alias, TStrings& list) {
    LoadAliases();
    TAlias* a = FindAlias(alias);
    if (!a) DatabaseError(Format(tableconsts::SUnknownAlias, {alias}));
    list.BeginUpdate();
    list.Clear();
    for (const auto& [k, v] : a->Params) list.Add(k + "=" + v);
    list.EndUpdate();
}

std::string TSession::GetAliasDriverName(const std::string& alias) {
    LoadAliases();
    TAlias* a = FindAlias(alias);
    if (!a) DatabaseError(Format(tableconsts::SUnknownAlias, {alias}));
    return a->Driver;
}

// Looks at the folder aliases only; names known to SqlAliases() give false here.
bool TSession::IsAlias(const std::string& name) {
    LoadAliases();
    return FindAlias(name) != nullptr;
}

// The alias is built apart and appended as the last step, so an error in any check leaves the list
// as it was.
void TSession::AddAlias(const std::string& name, const std::string& driver, const TStrings& params) {
    LoadAliases();
    CheckAliasName(name);
    if (FindAlias(name)) DatabaseError(Format(tableconsts::SDuplicateAlias, {name}));
    if (!SameText(driver, kStandardDriver)) DatabaseError(Format(tableconsts::SUnknownDriver, {driver}));
    TAlias alias;
    alias.Name = name;
    alias.Driver = kStandardDriver;
    SetParams(alias, params);
    FAliases.push_back(std::move(alias));
}

void TSession::AddStandardAlias(const std::string& name, const std::string& path, const std::string& defaultDriver) {
    // Upper case first, so that "dbase" is accepted and stored as the constant spells it.
    std::string driver = UpperCase(defaultDriver);
    if (!driver.empty() && driver != szPARADOX && driver != szDBASE)
        DatabaseError(Format(tableconsts::SUnknownDriver, {defaultDriver}));
    TStringList params;
    params.Add(std::string(kPathParam) + "=" + path);
    if (!driver.empty()) params.Add(std::string(kDefaultDriverParam) + "=" + driver);
    AddAlias(name, kStandardDriver, params);
}

void TSession::ModifyAlias(const std::string& name, const TStrings& params) {
    LoadAliases();
    TAlias* a = FindAlias(name);
    if (!a) DatabaseError(Format(tableconsts::SUnknownAlias, {name}));
    // Works on a copy, so that a bad parameter halfway through leaves the stored alias untouched.
    TAlias changed = *a;
    SetParams(changed, params);
    *a = std::move(changed);
}

void TSession::DeleteAlias(const std::string& name) {
    LoadAliases();
    TAlias* a = FindAlias(name);
    if (!a) DatabaseError(Format(tableconsts::SUnknownAlias, {name}));
    // FindAlias gives a pointer; its distance from data() is the index to erase, 2 for the third
    // alias.
    FAliases.erase(FAliases.begin() + (a - FAliases.data()));
}

void TSession::SaveConfigFile() {
    // Must come before the erasing below: if the aliases had not been read yet, the empty list
    // would replace those in the file.
    LoadAliases();
    std::string file = ConfigFile();
    std::string dir = ExtractFileDir(file);
    if (!dir.empty() && !DirectoryExists(dir)) {
        // Only a folder made here gets the private mode; one that already exists keeps its own.
        ForceDirectories(dir);
        ::chmod(dir.c_str(), 0700);
    }
    // The file is made private before anything is written into it.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    // The file is read again so that sections other than aliases survive the rewrite.
    TMemIniFile ini(file);
    TStringList sections;
    ini.ReadSections(sections);
    const std::string prefix = kAliasSection;
    // All alias sections go before the current ones are written; this is how deleted aliases and
    // removed parameters leave the file. The loop runs over a list taken beforehand, so erasing
    // doesn't disturb it.
    for (int i = 0; i < sections.Count(); ++i)
        if (sections.Strings(i).size() > prefix.size() && SameText(sections.Strings(i).substr(0, prefix.size()), prefix))
            ini.EraseSection(sections.Strings(i));
    for (const TAlias& a : FAliases) {
        std::string section = prefix + a.Name;
        ini.WriteString(section, kTypeKey, a.Driver);
        for (const auto& [k, v] : a.Params) ini.WriteString(section, k, v);
    }
    ini.UpdateFile();
}

// ---- databases and tables ----

std::string TSession::WorkDir() const {
    // The trailing delimiter lets DatabaseDirectory append a relative name directly. With no
    // folder set, the current one is asked for on each call.
    return IncludeTrailingPathDelimiter(FWorkDir.empty() ? GetCurrentDir() : FWorkDir);
}

void TSession::SetWorkDir(const std::string& dir) { FWorkDir = dir; }

// With WorkDir() "/home/me/", "data" gives "/home/me/data/" unless an alias has that name;
// "./data" skips the alias lookup.
std::string TSession::DatabaseDirectory(const std::string& databaseName) {
    if (databaseName.empty()) return WorkDir();
    // A name with a folder separator is a folder, whatever the aliases are called.
    if (databaseName.find('/') == std::string::npos) {
        LoadAliases();
        if (TAlias* a = FindAlias(databaseName)) {
            std::string path = a->Param(kPathParam);
            // An alias without a usable folder raises here; it does not fall through to a folder
            // of the same name under WorkDir().
            if (path.empty() || !DirectoryExists(path))
                DatabaseError(Format(tableconsts::SAliasFolderMissing, {path, a->Name}));
            return IncludeTrailingPathDelimiter(path);
        }
    }
    std::string path = databaseName[0] == '/' ? databaseName : WorkDir() + databaseName;
    if (!DirectoryExists(path)) DatabaseError(Format(tableconsts::SUnknownDatabase, {databaseName}));
    return IncludeTrailingPathDelimiter(path);
}

void TSession::GetDatabaseNames(TStrings& list) {
    LoadAliases();
    std::vector<std::string> names;
    for (const TAlias& a : FAliases) names.push_back(a.Name);
    TStringList sql;
    SqlAliases().GetAliasNames(sql);
    // Folder aliases are already in the list, so an SQL alias with the same name in another case
    // is not shown a second time.
    for (int i = 0; i < sql.Count(); ++i)
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, sql.Strings(i)); }))
            names.push_back(sql.Strings(i));
    FillSorted(list, std::move(names));
}

void TSession::GetTableNames(const std::string& databaseName, const std::string& pattern, bool extensions, bool,
                             TStrings& list) {
    std::string dir = DatabaseDirectory(databaseName);
    std::string wanted = pattern.empty() ? "*" : pattern;
    // "*.db" is compared with "orders.db", but "ord*" with the bare "orders".
    bool withExtension = wanted.find('.') != std::string::npos;
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that can't be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        fs::path name = entry.path().filename();
        std::string ext = LowerCase(name.extension().string());
        if (ext != ".db" && ext != ".dbf") continue;
        std::string full = name.string(), stem = name.stem().string();
        if (stem.empty() || !MatchesTablePattern(withExtension ? full : stem, wanted)) continue;
        std::string shown = extensions ? full : stem;
        // Without extensions, orders.db and orders.dbf would both show as "orders"; it is listed
        // once.
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return n == shown; }))
            names.push_back(shown);
    }
    FillSorted(list, std::move(names));
}

hDBIDb TSession::OpenDatabase(const std::string& databaseName) {
    // DatabaseDirectory loads the aliases whenever the name could be one, so FindAlias can be
    // called directly after it.
    auto resolve = [&](DBIDatabase& db) {
        db.Directory = DatabaseDirectory(databaseName);
        db.DefaultDriver.clear();
        if (databaseName.find('/') == std::string::npos && !databaseName.empty())
            if (TAlias* a = FindAlias(databaseName)) db.DefaultDriver = UpperCase(a->Param(kDefaultDriverParam));
    };
    for (auto& db : FDatabases)
        if (db->Name == databaseName) {
            // An idle database follows changes of its alias or of the work folder.
            if (db->RefCount == 0) resolve(*db);
            // Counted only after resolve has succeeded, so a failure leaves an idle database idle.
            ++db->RefCount;
            return db.get();
        }
    auto db = std::make_unique<DBIDatabase>();
    db->Name = databaseName;
    // Runs before the handle is registered, so a name that can't be resolved leaves nothing
    // behind.
    resolve(*db);
    db->RefCount = 1;
    dbi::RegisterHandle(db.get(), objDATABASE);
    // The vector owns pointers, so its growth doesn't move the databases and handles given out
    // stay valid.
    FDatabases.push_back(std::move(db));
    return FDatabases.back().get();
}

void TSession::CloseDatabase(hDBIDb db) {
    auto it = std::find_if(FDatabases.begin(), FDatabases.end(), [&](const auto& d) { return d.get() == db; });
    if (it == FDatabases.end()) return;
    // The count drops even when connections are kept; the idle entry then waits for OpenDatabase
    // to use it again or DropConnections to free it.
    if (--(*it)->RefCount > 0 || FKeepConnections) return;
    // Has to precede erase, which destroys the object the handle points to.
    dbi::UnregisterHandle(db);
    FDatabases.erase(it);
}

void TSession::SetKeepConnections(bool on) {
    FKeepConnections = on;
    if (!on) DropConnections();
}

void TSession::DropConnections() {
    for (auto it = FDatabases.begin(); it != FDatabases.end();) {
        if ((*it)->RefCount > 0) {
            ++it;
            continue;
        }
        dbi::UnregisterHandle(it->get());
        // erase invalidates the iterator, so the loop goes on from the one it returns.
        it = FDatabases.erase(it);
    }
}

TSession& Session() {
    // Built at the first call and destroyed at program exit, when the destructor wipes the
    // passwords.
    static TSession session(nullptr);
    return session;
}

} // namespace vcl
