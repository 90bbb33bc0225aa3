#pragma once
// The drivers under TDatabase and TQuery: one connection to a SQLite file or a PostgreSQL
// server, its statements and their results. Components use these; applications use
// TDatabase and TQuery.
//
// Results are read forward, one row at a time: a driver never holds more of a result than
// its fetch batch (PostgreSQL) or the current row (SQLite). Every failure raises ESQLError
// with the engine's message and the statement.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/core/fieldtypes.h"
#include "db/sql/sqltext.h"

namespace vcl {

class TParams;

// How much of other transactions' work a transaction sees. SQLite transactions are always
// serializable, whatever is asked for.
VCL_ENUM(TTransIsolation, tiDirtyRead, tiReadCommitted, tiRepeatableRead)

// A parameter value in the form the drivers bind: integers (booleans as 0/1, Currency and
// BCD as their raw value times 10 000) in Int, floats and TDateTime in Float, text and
// bytes in Bytes.
struct TSqlBindValue {
    TFieldType Type = ftUnknown;
    bool Null = true;
    Int64 Int = 0;
    double Float = 0;
    std::string Bytes;
};

// The values of `params` for the names of a parsed statement, in placeholder-number order.
// Raises EDatabaseError "No value for parameter 'X'" for an unbound or missing one.
std::vector<TSqlBindValue> MakeBindValues(const TParams* params, const std::vector<std::string>& names);

enum class TSqlValueKind { Null, Integer, Float, Text, Blob };

struct TSqlColumnDesc {
    std::string Name;
    std::string DeclType;  // SQLite: the declared type of a table column ("VARCHAR(40)"); "" for expressions
    Cardinal TypeOid = 0;  // PostgreSQL: the OID of the column's type
    Integer TypeMod = -1;  // PostgreSQL: the type modifier (lengths, precision and scale)
};

// The values of one row.
class TSqlValues {
public:
    virtual ~TSqlValues() = default;
    // PostgreSQL gives every value as Text; SQLite as stored.
    virtual TSqlValueKind Kind(int column) const = 0;
    virtual Int64 AsInt64(int column) const = 0;
    virtual double AsDouble(int column) const = 0;
    // Text in UTF-8 (numbers as the engine writes them); valid until the row changes.
    virtual std::string_view AsText(int column) const = 0;
    // The bytes of a binary value (PostgreSQL's bytea decoded); valid until the row changes.
    virtual std::string_view AsBytes(int column) const = 0;
};

// The rows of an executed statement; the values are those of the current row.
class TSqlResult : public TSqlValues {
public:
    virtual const std::vector<TSqlColumnDesc>& Columns() const = 0;
    // Moves to the next row; false after the last one.
    virtual bool Next() = 0;
};

class TSqlStatement {
public:
    virtual ~TSqlStatement() = default;
    const std::string& SQL() const { return FSQL; }
    // The parameter names, numbered as the values passed to Open and Execute.
    const std::vector<std::string>& ParamNames() const { return FParamNames; }
    // Runs the statement for its rows. The result lives until CloseResult, the next Open or
    // Execute, or the statement's end. Raises ESQLError when the statement gives no rows.
    virtual TSqlResult& Open(const std::vector<TSqlBindValue>& values) = 0;
    // Runs the statement (every statement of the text, for SQLite and for PostgreSQL
    // without parameters) and returns the rows inserted, changed or deleted.
    virtual Int64 Execute(const std::vector<TSqlBindValue>& values) = 0;
    virtual void CloseResult() = 0;

protected:
    std::string FSQL;
    std::vector<std::string> FParamNames;
};

class TSqlConnection {
public:
    virtual ~TSqlConnection() = default;
    virtual TSQLDialect Dialect() const = 0;
    // Compiles the statement (SQLite) or checks its parameters (PostgreSQL plans each run).
    virtual std::unique_ptr<TSqlStatement> Prepare(const std::string& sql) = 0;
    virtual void StartTransaction(TTransIsolation isolation) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Read from the engine, so transactions begun through SQL text count too.
    virtual bool InTransaction() const = 0;
};

// Opens a SQLite database file. `create` makes a missing file; `readOnly` opens it so.
std::unique_ptr<TSqlConnection> OpenSqliteConnection(const std::string& path, bool create, bool readOnly,
                                                     int busyTimeoutMs);

// A SQLite database in memory whose tables include the table files of `folder` (see
// tablemodule.h), made known as statements name them.
std::unique_ptr<TSqlConnection> OpenFolderConnection(const std::string& folder);

struct TPgConnectInfo {
    std::string Host;      // a host name, an address, or the folder of the server's socket
    std::string Port;      // "" for the default
    std::string Database;
    std::string User;
    std::string Password;  // "" for none; never stored beyond the connect call
};
std::unique_ptr<TSqlConnection> OpenPgConnection(const TPgConnectInfo& info);

} // namespace vcl
