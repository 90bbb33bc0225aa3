/*
 * Turns the text of a string list into a compiled statement and runs it, either as an open result
 * or for a count of affected rows. FStatement holds the statement, and FPrepared tells one kept
 * for many runs from one made for a single run. The latter is dropped when its result closes or
 * ExecSQL ends, and the database is released with it.
 */
#include "db/sql/query.h"

#include "db/sql/database.h"
#include "db/sql/sqlconsts.h"
#include "db/sql/sqlerrors.h"
#include "rtl/sysutils.h"

namespace vcl {

TQuery::TQuery(TComponent* owner)
    : TSQLDataSet(owner), FSQL(std::make_unique<TStringList>()), FParams(std::make_unique<TParams>(this)) {
    FSQL->SetOnChange(TNotifyEvent([this](TObject*) { SQLChanged(); }));
}

TQuery::~TQuery() {
    Close();
    Unprepare();
    FSQL->SetOnChange(nullptr);
}

std::string TQuery::Text() const { return TrimRight(FSQL->Text()); }

void TQuery::SQLChanged() {
    if (!IsLoading()) {
        Close();
        Unprepare();
        FieldDefs().Clear();
        FieldDefs().SetUpdated(false);
    }
    if (FParamCheck) {
        TParams old;
        // The values are saved first because ParseSQL rebuilds the list they live in.
        old.Assign(FParams.get());
        FParams->ParseSQL(Text(), true);
        FParams->AssignValues(old);
    }
}

void TQuery::PrepareStatement() {
    std::string text = Text();
    if (Trim(text).empty()) Error(sqlconsts::SEmptySQL);
    TDatabase* db = AcquireDatabase();
    FStatement = db->Connection().Prepare(text);
}

void TQuery::Prepare() {
    if (FPrepared) return;
    if (!FStatement) {
        try {
            PrepareStatement();
        } catch (...) {
            // With a result still open the database is in use and must stay acquired.
            if (!Active()) ReleaseDatabase();
            throw;
        }
    }
    FPrepared = true;
}

void TQuery::Unprepare() {
    FPrepared = false;
    if (Active()) return;  // the open result keeps its statement until Close
    FStatement.reset();
    ReleaseDatabase();
}

TSqlResult& TQuery::ExecuteForResult() {
    if (!FStatement) PrepareStatement();
    return FStatement->Open(MakeBindValues(FParams.get(), FStatement->ParamNames()));
}

void TQuery::ReleaseResult() {
    if (FStatement) FStatement->CloseResult();
}

void TQuery::ResultClosed() {
    // A prepared statement outlives its results, ready for the next run.
    if (FPrepared) return;
    FStatement.reset();
    ReleaseDatabase();
}

void TQuery::DatabaseGone() {
    FPrepared = false;
    FStatement.reset();
}

void TQuery::ExecSQL() {
    CheckInactive();
    // Only a statement made by this call is dropped afterwards, on success and on failure alike.
    bool temporary = !FStatement;
    try {
        if (temporary) PrepareStatement();
        FRowsAffected = FStatement->Execute(MakeBindValues(FParams.get(), FStatement->ParamNames()));
    } catch (...) {
        if (temporary && !FPrepared) {
            FStatement.reset();
            ReleaseDatabase();
        }
        throw;
    }
    if (temporary && !FPrepared) {
        FStatement.reset();
        ReleaseDatabase();
    }
}

} // namespace vcl
