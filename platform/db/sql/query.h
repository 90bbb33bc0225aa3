#pragma once
// TQuery: runs SQL on a database and shows the rows of a SELECT (read-only).
//
//   TQuery q(nullptr);
//   q.SetDatabaseName("SALES");              // a TDatabase, alias, folder or SQLite file
//   q.SQL()->SetText("SELECT * FROM orders WHERE customer = :cust ORDER BY id");
//   q.ParamByName("cust")->SetAsInteger(42);
//   q.Open();
//
// Params are made from the SQL text (ParamCheck), one per distinct :name, and bound through
// the driver by their DataType. Changing the SQL closes the query, unprepares it and makes
// the parameters anew, keeping the values of those whose names stay. The rows are
// read-only: CanModify is false and Edit, Insert and Delete raise "Cannot modify a read-only
// dataset". Engine errors raise ESQLError with the engine's message and the statement.

#include <memory>

#include "db/sql/params.h"
#include "db/sql/sqldataset.h"
#include "rtl/strings.h"

namespace vcl {

class TQuery : public TSQLDataSet {
    VCL_CLASS(TQuery, TSQLDataSet)
public:
    explicit TQuery(TComponent* owner);
    ~TQuery() override;

    TStrings* SQL() const { return FSQL.get(); }
    void SetSQL(TStrings* sql) { FSQL->Assign(sql); }
    TParams* Params() const { return FParams.get(); }
    void SetParams(TParams* params) { FParams->Assign(params); }
    int ParamCount() const { return FParams->Count(); }
    // Raises EDatabaseError "Parameter 'X' not found".
    TParam* ParamByName(const std::string& name) const { return FParams->ParamByName(name); }
    // Whether Params follows the SQL text (true) or is left to the application.
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool on) { FParamCheck = on; }

    // Connects the database and compiles the statement once for many runs; Unprepare lets
    // both go. Open and ExecSQL prepare for themselves when needed.
    void Prepare();
    void Unprepare();
    bool Prepared() const { return FPrepared; }
    void SetPrepared(bool on) { on ? Prepare() : Unprepare(); }

    // Runs a statement that returns no rows (the query must be closed).
    void ExecSQL();
    // Rows the last ExecSQL inserted, changed or deleted; -1 before one ran.
    Int64 RowsAffected() const { return FRowsAffected; }

    // SQL before Params, so that the parameters a form file stores replace the ones the
    // text makes.
    static void Publish(TPublisher<TQuery>& p) {
        p.Property("ParamCheck", &TQuery::ParamCheck, &TQuery::SetParamCheck).Default(true);
        p.Property("SQL", &TQuery::SQL, &TQuery::SetSQL);
        p.Property("Params", &TQuery::Params, &TQuery::SetParams);
    }

protected:
    TSqlResult& ExecuteForResult() override;
    void ReleaseResult() override;
    void ResultClosed() override;
    void DatabaseGone() override;

private:
    void SQLChanged();
    void PrepareStatement();
    std::string Text() const;

    std::unique_ptr<TStringList> FSQL;
    std::unique_ptr<TParams> FParams;
    std::unique_ptr<TSqlStatement> FStatement;
    bool FPrepared = false;  // by Prepare, as opposed to for one run
    bool FParamCheck = true;
    Int64 FRowsAffected = -1;
};

} // namespace vcl
