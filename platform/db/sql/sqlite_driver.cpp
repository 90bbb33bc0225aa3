/*
 * Runs SQL on a SQLite file, or on a folder whose table files act as tables of an in-memory
 * database. The connection lends its handle to each statement it prepares. A statement rewrites
 * :name parameters to ?N, compiles the first statement of its text, then either serves rows as its
 * own result through Open and Next, or runs the whole text through Execute. Both share one
 * compiled statement, so starting either ends the rows of the other. In folder mode, a compile
 * that fails on an unknown table is tried again once the connection has attached that table.
 */
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "db/sql/driver.h"
#include "db/sql/sqlconsts.h"
#include "db/sql/sqlerrors.h"
#include "db/sql/sqlvalues.h"
#include "db/sql/tablemodule.h"
#include "rtl/files.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {

[[noreturn]] void SqliteError(sqlite3* db, const std::string& statement) {
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    // The extended code carries the primary one in its low byte: 2067, a broken UNIQUE constraint,
    // is 19 + 8 * 256. Both message and code describe the handle's latest failure, so no other
    // call on the handle may come between the failure and this function.
    int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
    throw ESQLError(message, statement, std::to_string(code));
}

// Whether `text` holds nothing but blanks and comments.
bool OnlyBlanks(const char* text) {
    while (*text) {
        if (static_cast<unsigned char>(*text) <= ' ' || *text == ';') {
            ++text;
        } else if (text[0] == '-' && text[1] == '-') {
            while (*text && *text != '\n') ++text;
        } else if (text[0] == '/' && text[1] == '*') {
            const char* end = std::strstr(text + 2, "*/");
            // An unterminated comment runs to the end of the text, so nothing executable can
            // follow it.
            if (!end) return true;
            text = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

// Called when SQLite does not know a table: true when it was made known, so that compiling
// the statement again may succeed.
using TTableResolver = std::function<bool(const std::string& engineMessage)>;

// Compiles the first statement of `text`, asking `resolve` for tables SQLite does not know.
int PrepareResolving(sqlite3* db, const char* text, sqlite3_stmt** stmt, const char** tail,
                     const TTableResolver& resolve) {
    for (;;) {
        int rc = sqlite3_prepare_v2(db, text, -1, stmt, tail);
        // Each round can make one more table known: a join of two unattached tables compiles on
        // the third try. The loop ends because AttachTable refuses a name it has already attached.
        // A failed compile leaves *stmt null, so a retry has nothing to finalize.
        if (rc == SQLITE_OK || !resolve || !resolve(sqlite3_errmsg(db))) return rc;
    }
}

class TSqliteStatement final : public TSqlStatement, public TSqlResult {
public:
    TSqliteStatement(sqlite3* db, const std::string& sql, TTableResolver resolve) : FDb(db), FResolve(std::move(resolve)) {
        FSQL = sql;
        TParsedSQL parsed = ParseSQLText(sql, psNumbered, sdSQLite);
        // A bare ? would take a number of its own among the ?N written here and could not be
        // matched to a name.
        if (parsed.HasPositional)
            throw ESQLError("Parameters are written :name; the statement has a '?' placeholder", FSQL);
        FParamNames = parsed.Names;
        FText = std::move(parsed.Text);
        const char* tail = nullptr;
        // A throw from the constructor skips the destructor, which loses nothing here: FStmt is
        // still null after a failed compile and after a text without a statement.
        if (PrepareResolving(FDb, FText.c_str(), &FStmt, &tail, FResolve) != SQLITE_OK) SqliteError(FDb, FSQL);
        if (!FStmt) throw ESQLError(sqlconsts::SEmptySQL, FSQL);
        FTailOffset = tail ? static_cast<size_t>(tail - FText.c_str()) : FText.size();
        // Trailing blanks, semicolons and comments count as no further statement, so Open accepts
        // "SELECT 1; -- done".
        if (OnlyBlanks(FText.c_str() + FTailOffset)) FTailOffset = FText.size();
    }
    ~TSqliteStatement() override { sqlite3_finalize(FStmt); }

    TSqlResult& Open(const std::vector<TSqlBindValue>& values) override {
        if (sqlite3_column_count(FStmt) == 0) throw ESQLError(Format(sqlconsts::SNoResultSet, {FSQL}), FSQL);
        if (FTailOffset < FText.size())
            throw ESQLError("A statement that returns rows must be the only statement of its text", FSQL);
        // Bind rewinds FStmt first, so Open can be called again without CloseResult in between.
        Bind(FStmt, values);
        ReadColumns();
        return *this;
    }

    Int64 Execute(const std::vector<TSqlBindValue>& values) override {
        Bind(FStmt, values);
        Int64 affected = Run(FStmt);
        // FStmt outlives this call and has to be rewound for the next one; the later statements
        // live only for one pass of the loop.
        sqlite3_reset(FStmt);
        // Later statements of the text are compiled as they come: they may depend on what
        // the earlier ones created.
        size_t offset = FTailOffset;
        while (offset < FText.size()) {
            sqlite3_stmt* next = nullptr;
            const char* tail = nullptr;
            const char* start = FText.c_str() + offset;
            if (PrepareResolving(FDb, start, &next, &tail, FResolve) != SQLITE_OK) SqliteError(FDb, FSQL);
            // The tail points into FText, not to the start of this piece, so the offset is taken
            // from the beginning of FText.
            offset = tail ? static_cast<size_t>(tail - FText.c_str()) : FText.size();
            // Only blanks or a comment were compiled, as between two semicolons. The offset has
            // already moved on, so the loop still advances.
            if (!next) continue;
            try {
                // Each statement gets the full value list, because the numbers count the names of
                // the whole text. No transaction is opened here: if a later statement fails, the
                // work of earlier ones stays unless the caller's transaction undoes it.
                Bind(next, values);
                affected += Run(next);
            } catch (...) {
                sqlite3_finalize(next);
                throw;
            }
            sqlite3_finalize(next);
        }
        return affected;
    }

    void CloseResult() override { sqlite3_reset(FStmt); }

    // ---- TSqlResult ----
    const std::vector<TSqlColumnDesc>& Columns() const override { return FColumns; }
    bool Next() override {
        int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // The reset frees the statement for another run and keeps the failed step's error on the
        // handle, where SqliteError reads it.
        sqlite3_reset(FStmt);
        SqliteError(FDb, FSQL);
    }
    // The kind belongs to the value in the current row, not to the column, so it can change from
    // row to row. Ask for it before AsText or AsBytes: SQLite leaves the type undefined once a
    // read has converted the value.
    TSqlValueKind Kind(int column) const override {
        switch (sqlite3_column_type(FStmt, column)) {
        case SQLITE_INTEGER: return TSqlValueKind::Integer;
        case SQLITE_FLOAT: return TSqlValueKind::Float;
        case SQLITE_TEXT: return TSqlValueKind::Text;
        case SQLITE_BLOB: return TSqlValueKind::Blob;
        default: return TSqlValueKind::Null;
        }
    }
    Int64 AsInt64(int column) const override { return sqlite3_column_int64(FStmt, column); }
    double AsDouble(int column) const override { return sqlite3_column_double(FStmt, column); }
    std::string_view AsText(int column) const override {
        const auto* text = sqlite3_column_text(FStmt, column);
        // The length is asked after the text, since fetching the text may convert the value and
        // change its size. The view points into SQLite's memory and ends with the next step, reset
        // or finalize.
        int n = sqlite3_column_bytes(FStmt, column);
        return text ? std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(n)) : std::string_view();
    }
    std::string_view AsBytes(int column) const override {
        const void* data = sqlite3_column_blob(FStmt, column);
        int n = sqlite3_column_bytes(FStmt, column);
        // SQLite returns a null pointer for an empty blob as well as for NULL; only Kind tells
        // them apart.
        return data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(n)) : std::string_view();
    }

private:
    void ReadColumns() {
        int n = sqlite3_column_count(FStmt);
        FColumns.assign(static_cast<size_t>(n), {});
        for (int i = 0; i < n; ++i) {
            const char* name = sqlite3_column_name(FStmt, i);
            // SQLite knows a declared type only for plain table columns; an expression such as
            // COUNT(*) gives null, hence an empty DeclType.
            const char* decl = sqlite3_column_decltype(FStmt, i);
            FColumns[static_cast<size_t>(i)].Name = name ? name : "";
            FColumns[static_cast<size_t>(i)].DeclType = decl ? decl : "";
        }
    }

    // Binds ?N to values[N-1]. Numbers a statement of the text does not use have no name;
    // placeholders in SQLite's other forms (@x, $x) are refused rather than left NULL.
    void Bind(sqlite3_stmt* stmt, const std::vector<TSqlBindValue>& values) {
        // SQLite refuses to bind to a statement that is partly stepped, so the reset comes first.
        // A reset alone keeps the old values, which is why they are cleared too.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // This is the highest number used, not how many are used: a statement holding only ?2
        // reports 2, and index 1 has no name.
        int count = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= count; ++i) {
            const char* name = sqlite3_bind_parameter_name(stmt, i);
            if (!name) continue;
            Int64 number = 0;
            if (name[0] != '?' || !sqlvalues::ParseInt64(name + 1, number) || number < 1 ||
                number > static_cast<Int64>(values.size()) || number > static_cast<Int64>(FParamNames.size()))
                throw ESQLError("Parameters are written :name; the statement has the placeholder " + std::string(name),
                                FSQL);
            BindOne(stmt, i, values[static_cast<size_t>(number - 1)]);
        }
    }

    void BindOne(sqlite3_stmt* stmt, int index, const TSqlBindValue& v) {
        int rc = SQLITE_OK;
        if (v.Null) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (v.Type) {
            case ftSmallint:
            case ftInteger:
            case ftWord:
            case ftAutoInc:
            case ftLargeint:
            case ftBoolean: rc = sqlite3_bind_int64(stmt, index, v.Int); break;
            case ftCurrency:
            // Int counts ten-thousandths: 123450 is bound as 12.345.
            case ftBCD: rc = sqlite3_bind_double(stmt, index, static_cast<double>(v.Int) / 10000.0); break;
            case ftFloat: rc = sqlite3_bind_double(stmt, index, v.Float); break;
            // SQLite has no date type, so dates and times are stored as text.
            case ftDate: rc = BindText(stmt, index, sqlvalues::FormatDate(v.Float)); break;
            case ftTime: rc = BindText(stmt, index, sqlvalues::FormatTime(v.Float)); break;
            case ftDateTime: rc = BindText(stmt, index, sqlvalues::FormatDateTime(v.Float)); break;
            case ftBlob:
            case ftGraphic:
            case ftTypedBinary:
            case ftOraBlob:
            case ftBytes:
            case ftVarBytes:
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. BindText needs the
                // same, as the formatted dates it gets are temporaries.
                rc = sqlite3_bind_blob64(stmt, index, v.Bytes.data(), v.Bytes.size(), SQLITE_TRANSIENT);
                break;
            default: rc = BindText(stmt, index, v.Bytes); break;
            }
        }
        if (rc != SQLITE_OK) SqliteError(FDb, FSQL);
    }

    static int BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
        return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    // Steps to the end; the rows changed when the statement is an INSERT, UPDATE or DELETE.
    Int64 Run(sqlite3_stmt* stmt) {
        int rc;
        // Rows are dropped, but the statement must be stepped to its end for its work to complete.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) {
            sqlite3_reset(stmt);
            SqliteError(FDb, FSQL);
        }
        if (sqlite3_stmt_readonly(stmt)) return 0;
        // sqlite3_changes keeps the count of the last data change across other statements.
        std::string keyword = FirstSQLKeyword(sqlite3_sql(stmt));
        // After an INSERT of 3 rows, a CREATE TABLE would still see a count of 3, so only
        // data-changing keywords use it. A WITH that merely selects has already returned 0 as
        // read-only.
        if (keyword == "INSERT" || keyword == "UPDATE" || keyword == "DELETE" || keyword == "REPLACE" ||
            keyword == "WITH")
            return sqlite3_changes64(FDb);
        return 0;
    }

    sqlite3* FDb;
    TTableResolver FResolve;
    sqlite3_stmt* FStmt = nullptr;
    std::string FText;
    // Where the second statement of FText starts; equal to FText.size() when there is none.
    size_t FTailOffset = 0;
    std::vector<TSqlColumnDesc> FColumns;
};

class TSqliteConnection final : public TSqlConnection {
public:
    // With a `folder`, the database is in memory and the folder's table files are its tables.
    TSqliteConnection(const std::string& path, bool create, bool readOnly, int busyTimeoutMs,
                      const std::string& folder = {})
        : FFolder(folder) {
        // A connection serves one thread at a time (as components do), so SQLite need not
        // lock it on every call.
        int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
        if (create && !readOnly) flags |= SQLITE_OPEN_CREATE;
        int rc = sqlite3_open_v2(path.c_str(), &FDb, flags, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails. Its message must be
            // copied before the close, and the close must happen here because the destructor does
            // not run after a throwing constructor.
            std::string message = FDb ? sqlite3_errmsg(FDb) : "out of memory";
            sqlite3_close_v2(FDb);
            FDb = nullptr;
            throw ESQLError("Cannot open SQLite database '" + path + "': " + message, {}, std::to_string(rc));
        }
        sqlite3_extended_result_codes(FDb, 1);
        if (busyTimeoutMs > 0) sqlite3_busy_timeout(FDb, busyTimeoutMs);
        if (!FFolder.empty()) RegisterTableModule(FDb, FFolder);
    }
    // The _v2 close keeps the handle alive until its last statement is finalized, so a statement
    // may be destroyed after its connection.
    ~TSqliteConnection() override { sqlite3_close_v2(FDb); }

    TSQLDialect Dialect() const override { return sdSQLite; }
    std::unique_ptr<TSqlStatement> Prepare(const std::string& sql) override {
        TTableResolver resolve;
        // The resolver holds a plain pointer to this connection, so a statement must not compile
        // further text once the connection is gone. Without a folder it stays empty and the first
        // compile error is final.
        if (!FFolder.empty()) resolve = [this](const std::string& message) { return AttachTable(message); };
        return std::make_unique<TSqliteStatement>(FDb, sql, std::move(resolve));
    }
    // A plain BEGIN takes no lock yet; SQLite does that at the first read or write. The isolation
    // argument is not used.
    void StartTransaction(TTransIsolation) override { Exec("BEGIN"); }
    void Commit() override { Exec("COMMIT"); }
    void Rollback() override { Exec("ROLLBACK"); }
    // The engine is asked instead of a flag being kept, because SQLite can roll back a transaction
    // by itself after some errors.
    bool InTransaction() const override { return sqlite3_get_autocommit(FDb) == 0; }

private:
    void Exec(const char* sql) {
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK) SqliteError(FDb, sql);
    }

    // Tables are made known as statements name them: a folder's files may come and go.
    bool AttachTable(const std::string& message) {
        const std::string prefix = "no such table: ";
        if (message.rfind(prefix, 0) != 0) return false;
        std::string name = message.substr(prefix.size());
        // "no such table: main.orders" becomes "orders", the name that is attached and remembered.
        if (name.rfind("main.", 0) == 0) name = name.substr(5);
        // A name that is reported missing although it was attached must give false, or
        // PrepareResolving would retry forever.
        if (FAttached.size() >= kMaxTables || std::find(FAttached.begin(), FAttached.end(), name) != FAttached.end())
            return false;
        if (!AttachFolderTable(FDb, FFolder, name)) return false;
        FAttached.push_back(name);
        return true;
    }

    static constexpr size_t kMaxTables = 1000;
    sqlite3* FDb = nullptr;
    std::string FFolder;
    std::vector<std::string> FAttached;
};

} // namespace

std::unique_ptr<TSqlConnection> OpenSqliteConnection(const std::string& path, bool create, bool readOnly,
                                                     int busyTimeoutMs) {
    return std::make_unique<TSqliteConnection>(path, create, readOnly, busyTimeoutMs);
}

std::unique_ptr<TSqlConnection> OpenFolderConnection(const std::string& folder) {
    if (!DirectoryExists(folder)) throw ESQLError("Cannot open folder database '" + folder + "': no such folder", {});
    // Each ":memory:" database is private to its connection, so the tables attached here are seen
    // by no other one.
    return std::make_unique<TSqliteConnection>(":memory:", true, false, 0, folder);
}

} // namespace vcl
