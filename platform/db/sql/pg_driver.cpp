/*
 * Runs SQL on a PostgreSQL server through libpq and hands back rows as text. A connection creates
 * statements that borrow its PGconn and its cursor counter, so statements must be destroyed before
 * it. Open sends a plain query as a held cursor read in batches, and other statements in one go;
 * in both cases the current batch sits in one PGresult that Next walks through and the value
 * readers look into. Results from the server pass through Checked, which takes ownership and turns
 * failures into ESQLError, except for the one that closes a cursor.
 */
#include <libpq-fe.h>

#include <atomic>

#include "db/sql/driver.h"
#include "db/sql/sqlconsts.h"
#include "db/sql/sqlerrors.h"
#include "db/sql/sqlvalues.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {

// Type OIDs of the parameters we send (fixed in PostgreSQL's catalog).
constexpr Oid kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kFloat8Oid = 701,
              kDateOid = 1082, kTimeOid = 1083, kTimestampOid = 1114, kNumericOid = 1700;
// Rows asked for per FETCH: enough to keep round trips rare, few enough that opening a
// large result costs little.
constexpr int kFetchBatch = 256;

// libpq ends its messages with a newline, which would otherwise break up the exception text.
std::string TrimMessage(const char* message) { return TrimRight(message ? message : ""); }

// Owns a PGresult.
class TPgResultPtr {
public:
    // An empty holder is valid throughout, since PQclear accepts null. Declaring the moves removes
    // the copies, so a result has one owner and is freed once.
    TPgResultPtr() = default;
    explicit TPgResultPtr(PGresult* r) : FResult(r) {}
    ~TPgResultPtr() { PQclear(FResult); }
    TPgResultPtr(TPgResultPtr&& o) noexcept : FResult(o.FResult) { o.FResult = nullptr; }
    TPgResultPtr& operator=(TPgResultPtr&& o) noexcept {
        // Without this test, moving a holder onto itself would free the result it is meant to
        // keep.
        if (this != &o) {
            PQclear(FResult);
            FResult = o.FResult;
            o.FResult = nullptr;
        }
        return *this;
    }
    PGresult* get() const { return FResult; }
    void reset() {
        PQclear(FResult);
        FResult = nullptr;
    }

private:
    PGresult* FResult = nullptr;
};

// Prefers the fields of the result, which give the bare message, the detail and the SQLSTATE
// apart. The connection's message serves when there is no result, as when libpq runs out of memory
// or cannot send; the code then stays empty.
[[noreturn]] void PgError(PGconn* conn, const PGresult* res, const std::string& statement) {
    std::string message, code;
    if (res) {
        const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
        const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL);
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        if (primary) message = primary;
        if (detail) message += std::string("\nDetail: ") + detail;
        if (state) code = state;
    }
    if (message.empty()) message = TrimMessage(PQerrorMessage(conn));
    throw ESQLError(message, statement, code);
}

// Checks a result: `expected` or an error with the server's message.
TPgResultPtr Checked(PGconn* conn, PGresult* raw, ExecStatusType expected, const std::string& statement) {
    // Takes ownership first, so the throws below free the result too. PgError copies what it needs
    // into strings before that happens.
    TPgResultPtr res(raw);
    // libpq returns null when it could not produce a result at all; that counts as a fatal error.
    ExecStatusType st = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (st != expected) {
        // The statement ran but has no rows to give, as when CREATE TABLE is passed to Open.
        if (st == PGRES_COMMAND_OK && expected == PGRES_TUPLES_OK)
            throw ESQLError(Format(sqlconsts::SNoResultSet, {statement}), statement);
        // Execute may run a statement that returns rows, such as a SELECT or an INSERT with
        // RETURNING; this is accepted and the caller gets the result.
        if (st == PGRES_TUPLES_OK && expected == PGRES_COMMAND_OK) return res;
        PgError(conn, raw, statement);
    }
    return res;
}

// Parameter values in the text form the server reads, bytea in binary.
struct TPgParams {
    // Values holds pointers into these strings. They are sized once before the loop and must stay
    // alive and unchanged until PQexecParams returns.
    std::vector<std::string> Text;
    std::vector<const char*> Values;
    std::vector<int> Lengths;
    std::vector<int> Formats;
    std::vector<Oid> Types;

    explicit TPgParams(const std::vector<TSqlBindValue>& values) {
        size_t n = values.size();
        Text.resize(n);
        Values.assign(n, nullptr);
        Lengths.assign(n, 0);
        Formats.assign(n, 0);
        Types.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const TSqlBindValue& v = values[i];
            // Set before the null test, so a NULL is sent with its type as well.
            Types[i] = TypeOf(v.Type);
            // The pointer stays null, which is how libpq is told of SQL NULL. An empty string has
            // a non-null pointer and arrives as an empty string.
            if (v.Null) continue;
            switch (v.Type) {
            case ftSmallint:
            case ftInteger:
            case ftWord:
            case ftAutoInc:
            case ftLargeint: Text[i] = std::to_string(v.Int); break;
            case ftBoolean: Text[i].assign(1, v.Int ? 't' : 'f'); break;
            case ftCurrency:
            // Int holds the amount times 10 000, and the value goes out as numeric text without
            // passing through a double.
            case ftBCD: Text[i] = sqlvalues::FormatDecimal(v.Int); break;
            case ftFloat: Text[i] = sqlvalues::FormatDouble(v.Float); break;
            case ftDate: Text[i] = sqlvalues::FormatDate(v.Float); break;
            case ftTime: Text[i] = sqlvalues::FormatTime(v.Float); break;
            case ftDateTime: Text[i] = sqlvalues::FormatDateTime(v.Float); break;
            default: Text[i] = v.Bytes; break;
            }
            // Format 1 marks the value as binary, so the bytes travel unescaped and may include
            // zeros. libpq uses the length for these and ignores it for text.
            if (Types[i] == kByteaOid) Formats[i] = 1;
            Values[i] = Text[i].data();
            Lengths[i] = static_cast<int>(Text[i].size());
        }
    }

    static Oid TypeOf(TFieldType t) {
        switch (t) {
        case ftSmallint: return kInt2Oid;
        case ftInteger:
        // A word reaches 65535, beyond the 32767 that int2 can hold, so it goes as int4.
        case ftWord:
        case ftAutoInc: return kInt4Oid;
        case ftLargeint: return kInt8Oid;
        case ftBoolean: return kBoolOid;
        case ftCurrency:
        case ftBCD: return kNumericOid;
        case ftFloat: return kFloat8Oid;
        case ftDate: return kDateOid;
        case ftTime: return kTimeOid;
        case ftDateTime: return kTimestampOid;
        case ftBlob:
        case ftGraphic:
        case ftTypedBinary:
        case ftOraBlob:
        case ftBytes:
        case ftVarBytes: return kByteaOid;
        // Text goes untyped, so the server reads it as whatever the context needs.
        default: return 0;
        }
    }
};

// The statement is its own result: Open returns a reference to this same object, so the reference
// dies with the statement, and a second Open replaces the rows of the first.
class TPgStatement final : public TSqlStatement, public TSqlResult {
public:
    // Nothing is sent to the server here. FSQL keeps the caller's text for error messages, while
    // FText has the numbered placeholders and is what gets sent.
    TPgStatement(PGconn* conn, const std::string& sql, std::atomic<unsigned>& cursorSerial)
        : FConn(conn), FCursorSerial(cursorSerial) {
        FSQL = sql;
        TParsedSQL parsed = ParseSQLText(sql, psDollar, sdPostgreSQL);
        FParamNames = parsed.Names;
        FText = std::move(parsed.Text);
        if (Trim(FText).empty()) throw ESQLError(sqlconsts::SEmptySQL, FSQL);
    }
    ~TPgStatement() override { CloseResult(); }

    TSqlResult& Open(const std::vector<TSqlBindValue>& values) override {
        // Gives up the previous cursor first; a held cursor would otherwise stay on the server
        // until the session ends.
        CloseResult();
        TPgParams p(values);
        if (UsesCursor()) {
            // A held cursor outlives the transaction it was declared in, so a result can be
            // read in batches whether or not the application started a transaction.
            std::string name = "zorva_c" + std::to_string(++FCursorSerial);
            // NO SCROLL suits the forward-only reading done by FetchBatch.
            std::string declare = "DECLARE " + name + " NO SCROLL CURSOR WITH HOLD FOR " + FText;
            Checked(FConn, Exec(declare, p), PGRES_COMMAND_OK, FSQL);
            // Remembered once DECLARE has succeeded, so CloseResult does not try to close a cursor
            // that was never created. It must be set before FetchBatch, which uses the name.
            FCursor = name;
            FetchBatch();
        } else {
            FBatch = Checked(FConn, Exec(FText, p), PGRES_TUPLES_OK, FSQL);
            // The whole result is already here, so Next must not try to fetch more.
            FLastBatch = true;
        }
        // Done before the first Next, so the columns are known even when the result has no rows.
        ReadColumns();
        // One before the first row: Next must return true before a value may be read.
        FRow = -1;
        return *this;
    }

    Int64 Execute(const std::vector<TSqlBindValue>& values) override {
        CloseResult();
        TPgResultPtr res;
        // PQexec runs several statements in one call as a single transaction, unless the text
        // controls transactions itself. PQexecParams accepts one statement at a time.
        if (values.empty()) {
            // Without parameters the text may hold several statements.
            res = Checked(FConn, PQexec(FConn, FText.c_str()), PGRES_COMMAND_OK, FSQL);
        } else {
            TPgParams p(values);
            res = Checked(FConn, Exec(FText, p), PGRES_COMMAND_OK, FSQL);
        }
        // After several statements, the result is that of the last one, and so is the count.
        const char* tuples = PQcmdTuples(res.get());
        Int64 n = 0;
        // The text is empty for commands that do not count rows, such as CREATE TABLE, and the
        // answer is then 0.
        if (tuples && *tuples) sqlvalues::ParseInt64(tuples, n);
        return n;
    }

    void CloseResult() override {
        FBatch.reset();
        FColumns.clear();
        if (!FCursor.empty()) {
            // Fails only when the transaction is aborted or the connection lost, and the
            // cursor is gone then anyway.
            PQclear(PQexec(FConn, ("CLOSE " + FCursor).c_str()));
            FCursor.clear();
        }
    }

    // ---- TSqlResult ----
    const std::vector<TSqlColumnDesc>& Columns() const override { return FColumns; }
    // A cursor result of 600 rows comes in batches of 256, 256 and 88, and the short batch marks
    // the end. With 512 rows the second batch is full, so a third fetch is needed; it comes back
    // empty and gives false. After CloseResult there is no batch and the answer is false.
    bool Next() override {
        if (!FBatch.get()) return false;
        if (++FRow < PQntuples(FBatch.get())) return true;
        if (FLastBatch) {
            // Undoes the step past the end, so repeated calls after the last row do not push the
            // index ever higher.
            FRow = PQntuples(FBatch.get());
            return false;
        }
        // Replaces the PGresult, so views from AsText into the old batch are no longer valid.
        FetchBatch();
        FRow = 0;
        return PQntuples(FBatch.get()) > 0;
    }
    TSqlValueKind Kind(int column) const override {
        return PQgetisnull(FBatch.get(), FRow, column) ? TSqlValueKind::Null : TSqlValueKind::Text;
    }
    Int64 AsInt64(int column) const override {
        Int64 v = 0;
        sqlvalues::ParseInt64(AsText(column), v);
        return v;
    }
    double AsDouble(int column) const override {
        double v = 0;
        sqlvalues::ParseDouble(AsText(column), v);
        return v;
    }
    std::string_view AsText(int column) const override {
        return std::string_view(PQgetvalue(FBatch.get(), FRow, column),
                                static_cast<size_t>(PQgetlength(FBatch.get(), FRow, column)));
    }
    // A bytea value arrives as hex text, as the connection options ask: \x4142 decodes to the two
    // bytes AB. Columns of other types return their text as it is.
    std::string_view AsBytes(int column) const override {
        std::string_view text = AsText(column);
        if (PQftype(FBatch.get(), column) != kByteaOid) return text;
        if (!sqlvalues::DecodeByteaHex(text, FBytes))
            throw ESQLError("Column '" + FColumns[static_cast<size_t>(column)].Name + "' holds bytes in an unknown form",
                            FSQL);
        return FBytes;
    }

private:
    // Cursors take plain queries; statements that change data, create tables or lock rows
    // run at once and bring their whole result.
    bool UsesCursor() const {
        std::string first = FirstSQLKeyword(FText);
        // Other statements that give rows, such as SHOW or EXPLAIN, cannot be declared as cursors
        // and take the direct path in Open.
        if (first != "SELECT" && first != "VALUES" && first != "TABLE" && first != "WITH") return false;
        // The words are looked for in the whole text because a query starting with WITH can
        // contain an INSERT, and one starting with SELECT can end in FOR UPDATE or FOR SHARE;
        // PostgreSQL refuses both in a held cursor. INTO catches SELECT INTO, which creates a
        // table. A needless match costs batching, not correctness.
        for (const char* word : {"INSERT", "UPDATE", "DELETE", "MERGE", "INTO", "SHARE"})
            if (SQLHasWord(FText, sdPostgreSQL, word)) return false;
        return true;
    }

    // The closing 0 asks for results in text format, which Kind and the value readers rely on.
    PGresult* Exec(const std::string& text, const TPgParams& p) {
        return PQexecParams(FConn, text.c_str(), static_cast<int>(p.Values.size()), p.Types.data(), p.Values.data(),
                            p.Lengths.data(), p.Formats.data(), 0);
    }

    void FetchBatch() {
        std::string fetch = "FETCH FORWARD " + std::to_string(kFetchBatch) + " FROM " + FCursor;
        FBatch = Checked(FConn, PQexec(FConn, fetch.c_str()), PGRES_TUPLES_OK, FSQL);
        // Fewer rows than asked for means the cursor is exhausted, which saves a round trip that
        // would bring nothing.
        FLastBatch = PQntuples(FBatch.get()) < kFetchBatch;
    }

    void ReadColumns() {
        int n = PQnfields(FBatch.get());
        FColumns.assign(static_cast<size_t>(n), {});
        for (int i = 0; i < n; ++i) {
            auto& c = FColumns[static_cast<size_t>(i)];
            c.Name = PQfname(FBatch.get(), i);
            c.TypeOid = PQftype(FBatch.get(), i);
            c.TypeMod = PQfmod(FBatch.get(), i);
        }
    }

    // Borrowed from the connection. The destructor may still send CLOSE through it, so the
    // connection must outlive the statement.
    PGconn* FConn;
    std::atomic<unsigned>& FCursorSerial;
    std::string FText;
    // Empty when no cursor is open, which is what CloseResult tests.
    std::string FCursor;
    TPgResultPtr FBatch;
    bool FLastBatch = true;
    int FRow = -1;
    std::vector<TSqlColumnDesc> FColumns;
    mutable std::string FBytes;
};

void IgnoreNotice(void*, const char*) {}

class TPgConnection final : public TSqlConnection {
public:
    explicit TPgConnection(const TPgConnectInfo& info) {
        // Formats the value readers expect, whatever the server's configuration says.
        const char* options = "-c DateStyle=ISO,YMD -c IntervalStyle=postgres -c bytea_output=hex -c lc_monetary=C";
        std::vector<const char*> keys, values;
        auto add = [&](const char* key, const std::string& value) {
            // A setting left out falls back to libpq's own default, including its environment
            // variables.
            if (value.empty()) return;
            keys.push_back(key);
            // Stores a pointer into info, not a copy; info outlives the connect call below, which
            // is long enough.
            values.push_back(value.c_str());
        };
        add("host", info.Host);
        add("port", info.Port);
        add("dbname", info.Database);
        add("user", info.User);
        add("password", info.Password);
        // The password comes from the application or our credentials file only; a path
        // that cannot exist keeps libpq from reading a password file of its own (and from
        // printing warnings about one).
        keys.push_back("passfile");
        values.push_back("/dev/null/none");
        // Text passes through the driver unconverted, so the server has to send and accept UTF-8.
        keys.push_back("client_encoding");
        values.push_back("UTF8");
        keys.push_back("options");
        values.push_back(options);
        keys.push_back("connect_timeout");
        values.push_back("15");
        // libpq finds the end of both lists by the null keyword.
        keys.push_back(nullptr);
        values.push_back(nullptr);
        // The 0 turns off expansion of dbname, so a database name containing an equals sign is
        // taken literally and not read as a connection string.
        FConn = PQconnectdbParams(keys.data(), values.data(), 0);
        if (!FConn || PQstatus(FConn) != CONNECTION_OK) {
            // Copied before PQfinish, which frees the connection and its message. The destructor
            // does not run when a constructor throws, so the connection has to be released here.
            std::string message = FConn ? TrimMessage(PQerrorMessage(FConn)) : "out of memory";
            PQfinish(FConn);
            FConn = nullptr;
            throw ESQLError("Cannot connect to PostgreSQL database '" + info.Database + "': " + message, {});
        }
        // Notices ("table does not exist, skipping") would otherwise go to stderr.
        PQsetNoticeProcessor(FConn, IgnoreNotice, nullptr);
    }
    ~TPgConnection() override { PQfinish(FConn); }

    TSQLDialect Dialect() const override { return sdPostgreSQL; }
    std::unique_ptr<TSqlStatement> Prepare(const std::string& sql) override {
        return std::make_unique<TPgStatement>(FConn, sql, FCursorSerial);
    }
    // An isolation value other than the two tested becomes READ COMMITTED. PostgreSQL accepts READ
    // UNCOMMITTED but treats it as READ COMMITTED.
    void StartTransaction(TTransIsolation isolation) override {
        const char* level = isolation == tiDirtyRead       ? "READ UNCOMMITTED"
                            : isolation == tiRepeatableRead ? "REPEATABLE READ"
                                                            : "READ COMMITTED";
        Exec(std::string("BEGIN ISOLATION LEVEL ") + level);
    }
    // The server reports such a COMMIT as a successful command, so Checked lets it pass and the
    // command tag is the one sign of the rollback. The transaction is over either way.
    void Commit() override {
        TPgResultPtr res = Exec("COMMIT");
        // COMMIT of a transaction in which a statement failed rolls back and says so.
        if (std::string(PQcmdStatus(res.get())) == "ROLLBACK")
            throw ESQLError("The transaction was rolled back because a statement in it failed", "COMMIT");
    }
    void Rollback() override { Exec("ROLLBACK"); }
    // Reads the state libpq tracks locally, without a round trip. A transaction with a failed
    // statement still counts, since it stays open until it is ended; a lost connection reports an
    // unknown state and gives false.
    bool InTransaction() const override {
        PGTransactionStatusType st = PQtransactionStatus(FConn);
        return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
    }

private:
    TPgResultPtr Exec(const std::string& sql) { return Checked(FConn, PQexec(FConn, sql.c_str()), PGRES_COMMAND_OK, sql); }

    PGconn* FConn = nullptr;
    // Cursor names share one namespace per session, so the statements of a connection draw their
    // numbers from this one counter.
    std::atomic<unsigned> FCursorSerial{0};
};

} // namespace

// Connects before returning; a failure raises ESQLError, so the caller does not get a null
// pointer.
std::unique_ptr<TSqlConnection> OpenPgConnection(const TPgConnectInfo& info) {
    return std::make_unique<TPgConnection>(info);
}

} // namespace vcl
