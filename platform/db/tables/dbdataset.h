#pragma once
// TDBDataSet: a dataset whose data lives in a database of the session: a folder named
// directly or through an alias (DatabaseName).

#include <string>

#include "db/core/dataset.h"
#include "db/tables/dbi.h"

namespace vcl {

class TSession;

class TDBDataSet : public TDataSet {
    VCL_CLASS(TDBDataSet, TDataSet)
public:
    explicit TDBDataSet(TComponent* owner);
    ~TDBDataSet() override;

    // An alias of the session, a folder, or empty for the session's WorkDir. Only while closed.
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& name);
    // The database handle while open, null otherwise.
    hDBIDb DBHandle() const { return FDBHandle; }
    TSession& DBSession() const;
    // The folder DatabaseName means, with a trailing '/' (the open database's while open).
    std::string Directory() const;

    static void Publish(TPublisher<TDBDataSet>& p) {
        p.Property("DatabaseName", &TDBDataSet::DatabaseName, &TDBDataSet::SetDatabaseName);
    }

protected:
    // Takes the database's handle from the session, or releases it.
    void OpenDatabase();
    void CloseDatabase();
    // The alias's default driver ("" when none).
    std::string DefaultDriver() const;

private:
    std::string FDatabaseName;
    hDBIDb FDBHandle = nullptr;
};

} // namespace vcl
