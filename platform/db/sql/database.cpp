/*
 * Manages the connections that datasets share, and the process-wide list through which they are
 * found by name. Each TDatabase registers itself on construction; connecting merges alias and own
 * parameters, then opens the connection for the driver they name. OpenDatabase finds or makes a
 * database, counts the use and connects it, and CloseDatabase undoes that count and frees a
 * temporary database after its last use. Clients registered with AddClient are told when the
 * connection closes, before it is dropped. One mutex guards the lists, and it must not be held
 * while a TDatabase is created or destroyed.
 */
#include "db/sql/database.h"

#include <algorithm>
#include <mutex>

#include "db/core/dberrors.h"
#include "db/sql/aliases.h"
#include "db/sql/credentials.h"
#include "db/sql/params.h"
#include "db/sql/sqlconsts.h"
#include "db/sql/sqldataset.h"
#include "rtl/files.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {
// Every TDatabase of the process, and the temporary ones it owns.
struct TDatabaseList {
    // Guards All and Temporary. It is not recursive, and the constructor and destructor of
    // TDatabase both take it.
    std::mutex Lock;
    std::vector<TDatabase*> All;
    std::vector<TDatabase*> Temporary;
    // Temporary databases still here at exit were closed by hand and never asked for again.
    ~TDatabaseList() {
        std::vector<TDatabase*> left;
        {
            std::lock_guard lock(Lock);
            left.swap(Temporary);
        }
        // Deleted outside the lock, because each destructor takes it again to leave All, which
        // still exists while this body runs.
        for (TDatabase* db : left) delete db;
    }
};

TDatabaseList& Databases() {
    static TDatabaseList list;
    return list;
}

// The caller must hold list.Lock. Databases without a name are passed over, so several unnamed
// ones can exist side by side; `except` lets a database be renamed without colliding with itself.
TDatabase* FindLocked(TDatabaseList& list, const std::string& name, const TDatabase* except) {
    for (TDatabase* db : list.All)
        if (db != except && !db->DatabaseName().empty() && SameText(db->DatabaseName(), name)) return db;
    return nullptr;
}

bool IsTrue(const std::string& value, bool def) {
    // Only a blank value takes the default. Other text outside the four accepted words is false,
    // so CREATE=Y turns creation off although its default is true.
    if (Trim(value).empty()) return def;
    return SameText(value, "TRUE") || SameText(value, "YES") || SameText(value, "1") || SameText(value, "ON");
}

void WipeValue(TStrings& lines, const std::string& name) {
    int i = lines.IndexOfName(name);
    if (i < 0) return;
    std::string line = lines.Strings(i);
    volatile char* p = line.data();
    for (size_t k = 0; k < line.size(); ++k) p[k] = 0;
    lines.Delete(i);
}
} // namespace

TDatabase::TDatabase(TComponent* owner) : TComponent(owner), FParams(std::make_unique<TStringList>()) {
    auto& list = Databases();
    std::lock_guard lock(list.Lock);
    list.All.push_back(this);
}

TDatabase::~TDatabase() {
    try {
        // Calls DoDisconnect directly instead of Close, so the disconnect events do not fire from
        // here.
        DoDisconnect();
    } catch (...) {
        // A failing rollback while going away leaves nothing to report to.
    }
    FConnection.reset();
    auto& list = Databases();
    // The lock is taken only now, after the clients have been told, so that their callbacks do not
    // run while it is held.
    std::lock_guard lock(list.Lock);
    list.All.erase(std::remove(list.All.begin(), list.All.end(), this), list.All.end());
}

void TDatabase::Publish(TPublisher<TDatabase>& p) {
    p.Property("AliasName", &TDatabase::AliasName, &TDatabase::SetAliasName);
    p.Property("Connected", &TDatabase::Connected, &TDatabase::SetConnected).Default(false);
    p.Property("DatabaseName", &TDatabase::DatabaseName, &TDatabase::SetDatabaseName);
    p.Property("DriverName", &TDatabase::DriverName, &TDatabase::SetDriverName);
    p.Property("LoginPrompt", &TDatabase::LoginPrompt, &TDatabase::SetLoginPrompt).Default(true);
    p.Property("Params", &TDatabase::Params, &TDatabase::SetParams);
    p.Property("TransIsolation", &TDatabase::TransIsolation, &TDatabase::SetTransIsolation).Default(tiReadCommitted);
    p.Property("AfterConnect", &TDatabase::AfterConnect, &TDatabase::SetAfterConnect);
    p.Property("AfterDisconnect", &TDatabase::AfterDisconnect, &TDatabase::SetAfterDisconnect);
    p.Property("BeforeConnect", &TDatabase::BeforeConnect, &TDatabase::SetBeforeConnect);
    p.Property("BeforeDisconnect", &TDatabase::BeforeDisconnect, &TDatabase::SetBeforeDisconnect);
    p.Property("OnLogin", &TDatabase::OnLogin, &TDatabase::SetOnLogin);
}

void TDatabase::Error(const std::string& message) const {
    if (!Name().empty()) throw EDatabaseError(Name() + ": " + message);
    throw EDatabaseError(message);
}

void TDatabase::CheckDisconnected() const {
    if (Connected()) Error(sqlconsts::SDatabaseOpen);
}

void TDatabase::CheckConnected() const {
    if (!Connected()) Error(sqlconsts::SDatabaseClosed);
}

void TDatabase::SetDatabaseName(const std::string& name) {
    // Setting the same name again is accepted even while connected, because this test comes before
    // the check.
    if (name == FDatabaseName) return;
    CheckDisconnected();
    auto& list = Databases();
    std::lock_guard lock(list.Lock);
    // Search and assignment happen under one lock, so two databases cannot both claim a name in
    // between. Changing only the case, from "sales" to "SALES", works because this object is left
    // out of the search.
    if (!name.empty() && FindLocked(list, name, this)) Error(Format(sqlconsts::SDuplicateDatabaseName, {name}));
    FDatabaseName = name;
}

void TDatabase::SetAliasName(const std::string& name) {
    CheckDisconnected();
    FAliasName = name;
    // Clearing happens only for a non-empty name. Setting AliasName to an empty string therefore
    // leaves DriverName as it was, and the same holds the other way round in SetDriverName.
    if (!name.empty()) FDriverName.clear();
}

void TDatabase::SetDriverName(const std::string& name) {
    CheckDisconnected();
    FDriverName = name;
    if (!name.empty()) FAliasName.clear();
}

void TDatabase::Loaded() {
    inherited::Loaded();
    if (FStreamedConnected) SetConnected(true);
}

void TDatabase::SetConnected(bool connected) {
    if (IsLoading()) {
        // While the component is being loaded, its other properties may not be set yet, so the
        // wish to connect is only noted and Loaded carries it out.
        FStreamedConnected = connected;
        return;
    }
    if (connected == Connected()) return;
    if (connected) {
        FBeforeConnect(this);
        DoConnect();
        // Reached only when DoConnect succeeded; if it raises, BeforeConnect has fired but
        // AfterConnect does not.
        FAfterConnect(this);
    } else {
        if (!IsDestroying()) FBeforeDisconnect(this);
        DoDisconnect();
        if (!IsDestroying()) FAfterDisconnect(this);
    }
}

void TDatabase::DoConnect() {
    std::string driver = FDriverName;
    TStringList params;
    if (!FAliasName.empty()) {
        TSqlAlias alias;
        if (!SqlAliases().Find(FAliasName, alias)) Error(Format(sqlconsts::SAliasNotFound, {FAliasName}));
        driver = alias.DriverName;
        for (const std::string& line : alias.Params) params.Add(line);
    }
    // The alias's lines are in the list already, and each own line replaces the one of the same
    // name. With PATH=a in the alias and PATH=b in Params, only PATH=b remains. Lines without a
    // name are dropped.
    for (int i = 0; i < FParams->Count(); ++i) {
        std::string name = FParams->Names(i);
        if (name.empty()) continue;
        int same = params.IndexOfName(name);
        if (same >= 0) params.Delete(same);
        params.Add(FParams->Strings(i));
    }
    const std::string& label = FDatabaseName.empty() ? Name() : FDatabaseName;
    // Checked after merging, so a password is refused whether it came from the alias or from
    // Params.
    if (params.IndexOfName("PASSWORD") >= 0) {
        WipeValue(params, "PASSWORD");
        Error(Format(sqlconsts::SPasswordInParams, {label}));
    }
    auto value = [&](const char* name) { return Trim(params.Values(name)); };

    if (driver.empty()) Error(Format(sqlconsts::SNoDriver, {label}));
    if (SameText(driver, "SQLITE")) {
        std::string path = params.Values("PATH");
        if (path.empty()) Error(Format(sqlconsts::SMissingParam, {label, "PATH"}));
        // A missing or non-numeric timeout becomes 5000.
        int timeout = StrToIntDef(value("BUSY TIMEOUT"), 5000);
        FConnection = OpenSqliteConnection(path, IsTrue(value("CREATE"), true), IsTrue(value("READ ONLY"), false), timeout);
        return;
    }
    if (SameText(driver, "STANDARD")) {
        std::string path = params.Values("PATH");
        if (path.empty()) Error(Format(sqlconsts::SMissingParam, {label, "PATH"}));
        FConnection = OpenFolderConnection(path);
        return;
    }
    if (SameText(driver, "POSTGRESQL")) {
        TPgConnectInfo info;
        // SERVER wins when both SERVER and HOST are given.
        info.Host = value("SERVER").empty() ? value("HOST") : value("SERVER");
        info.Port = value("PORT");
        info.Database = value("DATABASE NAME");
        info.User = value("USER NAME");
        if (info.Database.empty()) Error(Format(sqlconsts::SMissingParam, {label, "DATABASE NAME"}));
        bool fromLogin = false;
        if (FLoginPrompt && FOnLogin) {
            TStringList login;
            login.Add("USER NAME=" + info.User);
            FOnLogin(this, login);
            // The user name is taken back before the file lookup, so a handler that changes it
            // gets the stored password of the new user.
            info.User = login.Values("USER NAME");
            info.Password = login.Values("PASSWORD");
            fromLogin = !info.Password.empty();
            WipeValue(login, "PASSWORD");
        }
        // The result is not tested: without an entry the connection is tried with no password. An
        // unreadable or refused credentials file does raise, and stops the connection even if the
        // server would not have asked for one.
        if (!fromLogin) FindStoredPassword(info.Host, info.Port, info.Database, info.User, info.Password);
        try {
            FConnection = OpenPgConnection(info);
        } catch (...) {
            volatile char* p = info.Password.data();
            for (size_t k = 0; k < info.Password.size(); ++k) p[k] = 0;
            throw;
        }
        volatile char* p = info.Password.data();
        for (size_t k = 0; k < info.Password.size(); ++k) p[k] = 0;
        return;
    }
    Error(Format(sqlconsts::SUnknownDriver, {driver}));
}

void TDatabase::DoDisconnect() {
    // Datasets go first, since they work through the connection that is about to be dropped.
    CloseDataSets();
    if (FConnection && FConnection->InTransaction()) {
        // Closing ends an unfinished transaction without its changes.
        std::unique_ptr<TSqlConnection> connection = std::move(FConnection);
        // FConnection was emptied by the move, so the database already counts as disconnected if
        // Rollback raises, and the local pointer still frees the connection.
        connection->Rollback();
        return;
    }
    FConnection.reset();
}

void TDatabase::CloseDataSets() {
    // Each client is removed before it is called, and the list is read afresh on every round, so a
    // callback may change it. The count drops here because a client told this way forgets the
    // database and does not call CloseDatabase itself.
    while (!FDataSets.empty()) {
        TDatabaseClient* client = FDataSets.back();
        FDataSets.pop_back();
        if (FRefCount > 0) --FRefCount;
        client->DatabaseClosing();
    }
}

void TDatabase::AddClient(TDatabaseClient* client) {
    // A client is held once however often it is added, so it hears of a closing once.
    if (std::find(FDataSets.begin(), FDataSets.end(), client) == FDataSets.end()) FDataSets.push_back(client);
}

void TDatabase::RemoveClient(TDatabaseClient* client) {
    FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), client), FDataSets.end());
}

TSqlConnection& TDatabase::Connection() const {
    CheckConnected();
    return *FConnection;
}

void TDatabase::StartTransaction() {
    CheckConnected();
    if (FConnection->InTransaction()) Error(sqlconsts::SInTransaction);
    // The isolation is read at this moment; changing TransIsolation later affects only the next
    // transaction.
    FConnection->StartTransaction(FTransIsolation);
}

void TDatabase::Commit() {
    CheckConnected();
    if (!FConnection->InTransaction()) Error(sqlconsts::SNotInTransaction);
    FConnection->Commit();
}

void TDatabase::Rollback() {
    CheckConnected();
    if (!FConnection->InTransaction()) Error(sqlconsts::SNotInTransaction);
    FConnection->Rollback();
}

// Gives false when disconnected, where Commit and Rollback raise.
bool TDatabase::InTransaction() const { return FConnection && FConnection->InTransaction(); }

Int64 TDatabase::Execute(const std::string& sql, const TParams* params) {
    if (Trim(sql).empty()) Error(sqlconsts::SEmptySQL);
    Open();
    std::unique_ptr<TSqlStatement> statement = FConnection->Prepare(sql);
    // Binding needs the prepared statement, whose ParamNames tell MakeBindValues which parameters
    // the SQL uses.
    return statement->Execute(MakeBindValues(params, statement->ParamNames()));
}

// ---- the session's databases ----

TDatabase* FindDatabase(const std::string& name) {
    auto& list = Databases();
    std::lock_guard lock(list.Lock);
    return FindLocked(list, name, nullptr);
}

TDatabase* OpenDatabase(const std::string& name) {
    if (Trim(name).empty()) DatabaseError(sqlconsts::SNoDatabaseName);
    // A database's own name comes before an alias, then a folder, then a file. DatabaseDriverName
    // follows the same order and has to stay in step. Temporary databases are found here too,
    // which is how later callers share them.
    TDatabase* db = FindDatabase(name);
    if (!db) {
        std::unique_ptr<TDatabase> made;
        TSqlAlias alias;
        if (SqlAliases().Find(name, alias)) {
            made = std::make_unique<TDatabase>(nullptr);
            made->SetAliasName(alias.Name);
        } else if (DirectoryExists(name)) {
            made = std::make_unique<TDatabase>(nullptr);
            made->SetDriverName("STANDARD");
            made->Params()->Add("PATH=" + name);
        } else if (FileExists(name)) {
            made = std::make_unique<TDatabase>(nullptr);
            made->SetDriverName("SQLITE");
            made->Params()->Add("PATH=" + name);
            // The file was there a moment ago; should it vanish before the connection opens, no
            // new empty one is to be made in its place.
            made->Params()->Add("CREATE=FALSE");
        } else {
            DatabaseError(Format(sqlconsts::SDatabaseNotFound, {name}));
        }
        made->SetDatabaseName(name);
        made->FTemporary = true;
        // A temporary database has no one to answer a login: its password comes from the
        // credentials file.
        made->SetLoginPrompt(false);
        db = made.release();
        auto& list = Databases();
        std::lock_guard lock(list.Lock);
        list.Temporary.push_back(db);
    }
    // Counted before opening, so that the CloseDatabase on failure balances it: a new temporary
    // database goes from 1 back to 0 and is freed, while others just lose this use.
    ++db->FRefCount;
    try {
        db->Open();
    } catch (...) {
        CloseDatabase(db);
        throw;
    }
    return db;
}

std::string DatabaseDriverName(const std::string& name) {
    if (Trim(name).empty()) return "";
    TSqlAlias alias;
    if (TDatabase* db = FindDatabase(name)) {
        if (db->AliasName().empty()) return UpperCase(Trim(db->DriverName()));
        // An alias is looked up now, not when it was set, so one deleted since then gives an empty
        // result.
        return SqlAliases().Find(db->AliasName(), alias) ? UpperCase(Trim(alias.DriverName)) : "";
    }
    if (SqlAliases().Find(name, alias)) return UpperCase(Trim(alias.DriverName));
    if (DirectoryExists(name)) return "STANDARD";
    if (FileExists(name)) return "SQLITE";
    return "";
}

void CloseDatabase(TDatabase* database) {
    if (!database) return;
    if (database->FRefCount > 0) --database->FRefCount;
    // A client still registered keeps a temporary database alive even at count 0, which is why
    // RemoveClient has to come before this call.
    if (!database->FTemporary || database->FRefCount > 0 || !database->FDataSets.empty()) return;
    {
        auto& list = Databases();
        std::lock_guard lock(list.Lock);
        auto it = std::find(list.Temporary.begin(), list.Temporary.end(), database);
        // No longer in the list means that the list's own destructor has taken it over and will
        // delete it; deleting here as well would free it twice.
        if (it == list.Temporary.end()) return;
        list.Temporary.erase(it);
    }
    // Runs after the block has released the lock, since the destructor takes it again and would
    // otherwise deadlock.
    delete database;
}

} // namespace vcl
