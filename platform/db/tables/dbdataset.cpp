/*
 * Ties a dataset to one database handle of the session: opening takes the handle once, closing
 * gives it back, and while it is held the folder and default driver come from it rather than from
 * the name.
 */
#include "db/tables/dbdataset.h"

#include "db/tables/detail/dbiobjects.h"
#include "db/tables/session.h"

namespace vcl {

TDBDataSet::TDBDataSet(TComponent* owner) : TDataSet(owner) {}

TDBDataSet::~TDBDataSet() { CloseDatabase(); }

void TDBDataSet::SetDatabaseName(const std::string& name) {
    if (name == FDatabaseName) return;
    CheckInactive();
    FDatabaseName = name;
}

TSession& TDBDataSet::DBSession() const { return Session(); }

std::string TDBDataSet::Directory() const {
    return FDBHandle ? FDBHandle->Directory : Session().DatabaseDirectory(FDatabaseName);
}

std::string TDBDataSet::DefaultDriver() const {
    if (FDBHandle) return FDBHandle->DefaultDriver;
    // A name with a '/' is a folder and an empty one means the WorkDir, so neither is looked up as
    // an alias.
    if (!FDatabaseName.empty() && FDatabaseName.find('/') == std::string::npos && Session().IsAlias(FDatabaseName)) {
        TStringList params;
        Session().GetAliasParams(FDatabaseName, params);
        return params.Values("DEFAULT DRIVER");
    }
    return "";
}

void TDBDataSet::OpenDatabase() {
    if (!FDBHandle) FDBHandle = Session().OpenDatabase(FDatabaseName);
}

void TDBDataSet::CloseDatabase() {
    if (!FDBHandle) return;
    Session().CloseDatabase(FDBHandle);
    FDBHandle = nullptr;
}

} // namespace vcl
