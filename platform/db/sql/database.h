#pragma once
// TDatabase: one connection to a SQL database, shared by the datasets that name it.
//
// Drivers (DriverName, or the alias's driver):
//   SQLITE      PATH=<file>          the database file (required)
//               CREATE=TRUE|FALSE    make the file when it is missing (default TRUE)
//               READ ONLY=TRUE|FALSE (default FALSE)
//               BUSY TIMEOUT=<ms>    how long to wait for another connection's lock (5000)
//   STANDARD    PATH=<folder>        the table files of a folder (dBASE ...), read-only, as
//                                    tables of an in-memory SQLite database (tablemodule.h)
//   POSTGRESQL  SERVER=<host> (or HOST=; a socket folder works too), PORT=<n>,
//               DATABASE NAME=<name>, USER NAME=<name>
// A PASSWORD in Params is refused: form files and settings would hold it in the clear.
// The password of a POSTGRESQL connection comes from OnLogin (when LoginPrompt is set and
// the handler fills PASSWORD), or else from the user's credentials file (credentials.h); a
// connection without one is attempted as is (the server may not ask for one).
//
// The session's database list: every TDatabase with a DatabaseName can be found by it
// (FindDatabase). OpenDatabase also makes temporary databases for names that are an alias
// of SqlAliases(), the path of a folder (STANDARD) or the path of an existing SQLite file; they are shared by every dataset
// that names them and freed when the last one lets go (CloseDatabase). A session object can
// take these three calls over later.

#include <memory>
#include <string>
#include <vector>

#include "db/sql/driver.h"
#include "rtl/component.h"
#include "rtl/strings.h"

namespace vcl {

class TDatabase;
class TDataSet;

// What a dataset that uses a TDatabase's connection hears from the database.
class TDatabaseClient {
public:
    // The dataset this client stands for.
    virtual TDataSet* ClientDataSet() const = 0;
    // The database is closing or going away and has let go of this client already: the
    // client closes its dataset and forgets the database.
    virtual void DatabaseClosing() = 0;

protected:
    ~TDatabaseClient() = default;
};

using TLoginEvent = TEvent<void(TDatabase* Database, TStrings& LoginParams)>;

class TDatabase : public TComponent {
    VCL_CLASS(TDatabase, TComponent)
public:
    explicit TDatabase(TComponent* owner);
    // Closes the connection (and with it every dataset that uses it).
    ~TDatabase() override;

    // The name datasets use to find this database; unique among the process's databases
    // (EDatabaseError "Duplicate database name 'X'"). Only while disconnected.
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& name);
    // An alias of SqlAliases(); setting one clears DriverName. Only while disconnected.
    const std::string& AliasName() const { return FAliasName; }
    void SetAliasName(const std::string& name);
    // "SQLITE" or "POSTGRESQL" (any case); setting one clears AliasName.
    const std::string& DriverName() const { return FDriverName; }
    void SetDriverName(const std::string& name);
    // NAME=VALUE lines; they override the alias's parameters of the same name.
    TStrings* Params() const { return FParams.get(); }
    void SetParams(TStrings* params) { FParams->Assign(params); }

    bool Connected() const { return FConnection != nullptr; }
    void SetConnected(bool connected);
    void Open() { SetConnected(true); }
    // Closes every dataset that uses the connection, rolls back an open transaction and
    // disconnects.
    void Close() { SetConnected(false); }

    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool on) { FLoginPrompt = on; }
    // Called before connecting to a server with LoginParams holding USER NAME; the handler
    // may change it and sets PASSWORD. The values serve this connection only.
    TLoginEvent OnLogin() const { return FOnLogin; }
    void SetOnLogin(TLoginEvent e) { FOnLogin = std::move(e); }
    TNotifyEvent BeforeConnect() const { return FBeforeConnect; }
    void SetBeforeConnect(TNotifyEvent e) { FBeforeConnect = std::move(e); }
    TNotifyEvent AfterConnect() const { return FAfterConnect; }
    void SetAfterConnect(TNotifyEvent e) { FAfterConnect = std::move(e); }
    TNotifyEvent BeforeDisconnect() const { return FBeforeDisconnect; }
    void SetBeforeDisconnect(TNotifyEvent e) { FBeforeDisconnect = std::move(e); }
    TNotifyEvent AfterDisconnect() const { return FAfterDisconnect; }
    void SetAfterDisconnect(TNotifyEvent e) { FAfterDisconnect = std::move(e); }

    // ---- transactions (connected only) ----
    TTransIsolation TransIsolation() const { return FTransIsolation; }
    void SetTransIsolation(TTransIsolation isolation) { FTransIsolation = isolation; }
    // Raises EDatabaseError "A transaction is already active" when one is.
    void StartTransaction();
    // Raise "No transaction is active" without one.
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Runs `sql` (with :name parameters from `params`) and returns the rows it inserted,
    // changed or deleted; connects first when needed.
    Int64 Execute(const std::string& sql, const TParams* params = nullptr);

    // The datasets that use this database now (queries and server tables).
    int DataSetCount() const { return static_cast<int>(FDataSets.size()); }
    TDataSet* DataSets(int index) const { return FDataSets[static_cast<size_t>(index)]->ClientDataSet(); }
    void CloseDataSets();
    // For datasets: a client is told when the database closes (DatabaseClosing) until it
    // is removed. A client got its database from OpenDatabase, and lets it go with
    // RemoveClient and then CloseDatabase.
    void AddClient(TDatabaseClient* client);
    void RemoveClient(TDatabaseClient* client);
    // Made by OpenDatabase for an alias, a folder or a file name.
    bool Temporary() const { return FTemporary; }

    // The driver connection, for datasets; raises when disconnected.
    TSqlConnection& Connection() const;

    static void Publish(TPublisher<TDatabase>& p);

protected:
    void Loaded() override;

private:
    friend TDatabase* OpenDatabase(const std::string& name);
    friend void CloseDatabase(TDatabase* database);

    void DoConnect();
    void DoDisconnect();
    void CheckDisconnected() const;
    void CheckConnected() const;
    [[noreturn]] void Error(const std::string& message) const;

    std::string FDatabaseName;
    std::string FAliasName;
    std::string FDriverName;
    std::unique_ptr<TStringList> FParams;
    std::unique_ptr<TSqlConnection> FConnection;
    std::vector<TDatabaseClient*> FDataSets;
    TTransIsolation FTransIsolation = tiReadCommitted;
    bool FLoginPrompt = true;
    bool FStreamedConnected = false;
    bool FTemporary = false;
    int FRefCount = 0;
    TLoginEvent FOnLogin;
    TNotifyEvent FBeforeConnect, FAfterConnect, FBeforeDisconnect, FAfterDisconnect;
};

// ---- the session's databases ----

// The database with that DatabaseName (case-insensitive), or null.
TDatabase* FindDatabase(const std::string& name);
// The database `name` stands for, connected: a TDatabase of that name, else a temporary one
// for the alias, folder or SQLite file of that name. Raises EDatabaseError "Database 'X' not found:
// ..." otherwise. Each call must be matched by CloseDatabase.
TDatabase* OpenDatabase(const std::string& name);
// Lets go of a database got from OpenDatabase; frees a temporary one nobody uses any more.
void CloseDatabase(TDatabase* database);
// The driver OpenDatabase would connect `name` with, without connecting: a TDatabase's
// driver (its alias's), an alias's, STANDARD for a folder, SQLITE for a file; "" when the
// name stands for nothing (or names an alias that does not exist).
std::string DatabaseDriverName(const std::string& name);

} // namespace vcl
