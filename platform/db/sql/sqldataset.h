#pragma once
// TSQLDataSet: a read-only dataset over the rows of one SQL result, on the database its
// DatabaseName names (a TDatabase, an alias, a folder of tables or a SQLite file; see
// database.h).
//
// Rows are fetched from the engine as navigation reaches them and kept in a compact row
// store (rowstore.h), so moving back costs no new fetch and a large result opens after
// its first rows only: opening fetches kSampleRows rows (fewer when the result is shorter)
// to settle the field types (columntypes.h), Last fetches everything, RecordCount too.
// Bookmarks are row numbers in the result. Descendants run the statement (TQuery).

#include <memory>
#include <string>
#include <vector>

#include "db/core/dataset.h"
#include "db/sql/columntypes.h"
#include "db/sql/database.h"
#include "db/sql/driver.h"
#include "db/sql/rowstore.h"

namespace vcl {

class TSQLDataSet : public TDataSet {
    VCL_CLASS(TSQLDataSet, TDataSet)
public:
    // Rows fetched before the fields are made.
    static constexpr int kSampleRows = 64;

    explicit TSQLDataSet(TComponent* owner);
    ~TSQLDataSet() override;

    // A TDatabase's DatabaseName, an alias of SqlAliases(), the path of a folder of table
    // files, or the path of a SQLite database file. Only while closed.
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& name);
    // The database in use while open (or prepared); null otherwise.
    TDatabase* Database() const { return FDatabase; }

    // Rows fetched from the engine so far (the cached rows).
    Int64 FetchedRowCount() const { return FRows.Count(); }
    // Whether the engine has given the last row.
    bool AllRowsFetched() const { return FResultDone; }
    // Fetches every remaining row.
    void FetchAll();
    // Bytes the row cache holds.
    std::size_t CacheMemoryUsage() const { return FRows.MemoryUsage(); }

    static void Publish(TPublisher<TSQLDataSet>& p) {
        p.Property("DatabaseName", &TSQLDataSet::DatabaseName, &TSQLDataSet::SetDatabaseName);
    }

protected:
    // ---- what descendants implement ----
    // Runs the statement and returns its result, read forward; the database is open.
    virtual TSqlResult& ExecuteForResult() = 0;
    // Ends the result (the dataset closes, or every row has been read).
    virtual void ReleaseResult() = 0;
    // The dataset closed, or described its fields without opening: descendants drop what
    // they made for that run only.
    virtual void ResultClosed() {}
    // The database is closing or going away; the dataset is closed already and must forget
    // everything of the database's (prepared statements).
    virtual void DatabaseGone() {}

    // Finds and connects the database (once); ReleaseDatabase lets it go.
    TDatabase* AcquireDatabase();
    void ReleaseDatabase();

    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return FCursorOpen; }
    void InternalInitFieldDefs() override;
    void InternalFirst() override;
    void InternalLast() override;
    TGetResult GetRecord(std::uint8_t* buffer, TGetMode mode) override;
    void InternalGotoBookmark(Int64 bookmark) override;
    void InternalPost() override;
    void InternalDelete() override;
    Integer GetRecordCount() const override;
    Integer GetRecNoUnfiltered() const override;
    bool GetCanModify() const override { return false; }
    bool BookmarkValid(const TBookmark& b) const override;
    std::string ReadBlob(const TField* field, const std::uint8_t* buffer) const override;

private:
    class TSampledRows;
    class TClient : public TDatabaseClient {
    public:
        explicit TClient(TSQLDataSet& owner) : FOwner(owner) {}
        TDataSet* ClientDataSet() const override { return &FOwner; }
        void DatabaseClosing() override { FOwner.DatabaseClosing(); }

    private:
        TSQLDataSet& FOwner;
    };

    // Called by the database: close, and forget it.
    void DatabaseClosing();
    void SampleAndType(TSqlResult& result);
    void LayOutRows();
    void Prime();
    bool FetchRow();
    void StoreRow(const TSqlValues& values);
    void StoreValue(const TSqlValues& values, int column);
    void DecodeRow(Int64 row, std::uint8_t* buffer);

    std::string FDatabaseName;
    TDatabase* FDatabase = nullptr;
    TClient FClient{*this};
    TSqlResult* FResult = nullptr;
    std::unique_ptr<TSampledRows> FSample;      // rows read to type the fields, until stored
    std::vector<TColumnTyping> FTypings;         // per column, from the last sample
    std::vector<TFieldType> FColumnTypes;        // per column, as the field definitions say
    std::vector<int> FColumnSlots;               // per column, the layout slot or -1
    std::vector<std::string> FColumnNames;
    TRowStore FRows;
    Int64 FCursor = -1;
    bool FCursorOpen = false;
    bool FPrimed = false;
    bool FResultDone = false;
    bool FDetaching = false;  // the database has let go of this dataset already
};

} // namespace vcl
