#pragma once
// Internal: what an open TTable of a SQL database holds: the database it uses, the cursor
// over the server table, and where each column's value goes in the table's records.

#include <vector>

#include "db/sql/database.h"
#include "db/sql/servercursor.h"
#include "db/tables/table.h"

namespace vcl {

class TTable::TServerLink : public TDatabaseClient {
public:
    // Takes over `database` (got from OpenDatabase) and registers with it.
    TServerLink(TTable& table, TDatabase* database, TServerTableInfo info);
    // Lets the database go, unless it let go of this link first.
    ~TServerLink();
    TServerLink(const TServerLink&) = delete;
    TServerLink& operator=(const TServerLink&) = delete;

    TDataSet* ClientDataSet() const override { return &FTable; }
    void DatabaseClosing() override;

    TServerCursor& Cursor() { return FCursor; }
    const TServerCursor& Cursor() const { return FCursor; }
    TDatabase* Database() const { return FDatabase; }

    // Per column, the record slot of its field (DataType ftUnknown: no field shows it).
    std::vector<TFieldSlot> Slots;
    // Copies the columns that have fields from a cursor row into a record, and back.
    void ToRecord(const std::uint8_t* row, std::uint8_t* record) const;
    void FromRecord(const std::uint8_t* record, std::uint8_t* row) const;

private:
    TTable& FTable;
    TDatabase* FDatabase;
    bool FDetached = false;
    TServerCursor FCursor;
};

} // namespace vcl
