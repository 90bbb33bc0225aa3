#pragma once
// TTable: a dataset over one table file of a database folder (Paradox .db or dBASE .dbf),
// read and written through the table engines.
//
// Records are decoded by the engine straight into the dataset's record buffers; an open
// table keeps only its window of buffers and a few key buffers, whatever the table's size
// (the engines keep their own bounded caches). Bookmarks are record numbers.
//
// Order: IndexName names an index of IndexDefs (for Paradox the primary index has the
// empty name, shown as "<primary>" by components, and "" or "<primary>" selects it; with
// DefaultIndex off, "" is the natural order); IndexFieldNames picks the index whose leading
// fields are those named. Keys (SetKey ... GotoKey, FindKey) and ranges (SetRange ...) work
// on the current index: FindKey({values}) gives values of its leading fields in order; for a
// dBASE expression index the values go to the fields the expression reads, in order.
//
// RecNo is the position in the current order and range (1-based), for both table types.
//
// Server tables: when DatabaseName names a SQL database (a TDatabase of driver POSTGRESQL
// or SQLITE, or such an alias of SqlAliases(), or a SQLite file) rather than a folder,
// TableName names a table of that database ("name" or "schema.name", see
// db/sql/servertable.h) and the table is read through the database's connection, a page of
// rows at a time (db/sql/servercursor.h), whatever its size. FieldDefs come from the
// database's catalog, IndexDefs from its primary key and indexes (the primary key first).
// IndexName names one of them ("" the primary key); IndexFieldNames picks an index by its
// leading fields or, when none has them, orders by those fields. Keys and ranges work on
// the order's fields. Post and Delete write through statements with parameters, finding
// the row by its primary key; a table without one is read-only (Edit and Insert say so).
// Bookmarks stand for rows (see servertable.h on how a row is found again); RecNo and
// RecordCount are counted by the server. Rows read stay as read until Refresh. EmptyTable
// deletes every row; the structure (CreateTable, DeleteTable, RenameTable, AddIndex,
// DeleteIndex) changes through SQL, and those calls refuse server tables. Exclusive,
// TableType and TableLevel are for table files and do not apply; Handle() stays null.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/engine/engine.h"
#include "db/sql/servercursor.h"
#include "db/tables/dbdataset.h"
#include "db/tables/tablefiles.h"
#include "rtl/strings.h"

namespace vcl {

class TTable : public TDBDataSet {
    VCL_CLASS(TTable, TDBDataSet)
public:
    explicit TTable(TComponent* owner);
    ~TTable() override;

    // ---- what table ----
    // The table's file name in the database folder, with or without extension (or a path).
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& name);
    TTableType TableType() const { return FTableType; }
    void SetTableType(TTableType type);
    // Opens exclusively: other opens (other processes too) fail with "table is busy" while
    // this one lasts.
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool on);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool on);
    // The engine's format level for CreateTable (0: the driver's default; dBASE: 3, 4 or 7).
    Integer TableLevel() const { return FTableLevel; }
    void SetTableLevel(Integer level);
    // Whether the data file exists.
    bool Exists() const;
    // The cursor handle while open, for the engine API; null otherwise.
    hDBICur Handle() const { return FHandle.get(); }
    // Bytes of the record buffers the open table holds (its window, the spare, the search
    // and key buffers); the engine's own caches are not counted. 0 while closed.
    std::size_t BufferMemory() const;
    // What the engine's operations cost so far (zeros while closed).
    TEngineStats EngineStats() const;

    // ---- order ----
    const std::string& IndexName() const { return FIndexName; }
    void SetIndexName(const std::string& name);
    const std::string& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const std::string& names);
    // Whether IndexName "" means the primary index (Paradox) rather than the natural order.
    bool DefaultIndex() const { return FDefaultIndex; }
    void SetDefaultIndex(bool on);
    // The fields of the current index (for an expression index, those it reads).
    int IndexFieldCount() const { return static_cast<int>(FIndexFields.size()); }
    TField* IndexFields(int index) const { return FIndexFields.at(static_cast<std::size_t>(index)); }
    // Names of the table's named indexes (`list` is cleared first).
    void GetIndexNames(TStrings& list);

    // ---- structure ----
    // Creates the table from FieldDefs (or the persistent fields) and IndexDefs, replacing
    // a table of that name. The table must be closed.
    void CreateTable();
    // Removes the table's files. The table must be closed.
    void DeleteTable();
    // Removes every record (exclusive access needed).
    void EmptyTable();
    // Renames the table's files; TableName follows. The table must be closed.
    void RenameTable(const std::string& newName);
    // Builds an index over `fields` ("A;B"), or over the xBase expression `fields` with
    // ixExpression (dBASE), reporting progress to the registered callback (an abort raises
    // EDBEngineError DBIERR_ABORTED and adds nothing). Needs exclusive access when open.
    void AddIndex(const std::string& name, const std::string& fields, TIndexOptions options);
    void DeleteIndex(const std::string& name);
    // Makes everything posted durable.
    void FlushBuffers();

    // ---- keys ----
    // SetKey clears the search key and EditKey keeps it; both enter dsSetKey, where the
    // index fields are set. GotoKey (exact) and GotoNearest (first key not below it, or
    // above it with KeyExclusive) end key editing and search; GotoKey returns false and
    // leaves the record as it was when nothing matches.
    void SetKey();
    void EditKey();
    bool GotoKey();
    void GotoNearest();
    bool FindKey(const std::vector<Variant>& keyValues);
    void FindNearest(const std::vector<Variant>& keyValues);
    // Of the key being (or last) edited: searches and range bounds exclude the key itself.
    bool KeyExclusive() const;
    void SetKeyExclusive(bool on);
    // Of the key being edited: how many leading index fields count (0: as many as are set).
    int KeyFieldCount() const;
    void SetKeyFieldCount(int count);

    // ---- ranges ----
    void SetRangeStart();
    void SetRangeEnd();
    void EditRangeStart();
    void EditRangeEnd();
    // Restricts the records to those between the range keys of the current index.
    void ApplyRange();
    void CancelRange();
    void SetRange(const std::vector<Variant>& startValues, const std::vector<Variant>& endValues);

    static void Publish(TPublisher<TTable>& p);

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return FHandle != nullptr || FServer != nullptr; }
    void InternalInitFieldDefs() override;
    void InternalFirst() override;
    void InternalLast() override;
    TGetResult GetRecord(std::uint8_t* buffer, TGetMode mode) override;
    void InternalGotoBookmark(Int64 bookmark) override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    void InternalRefresh() override;
    Integer GetRecordCount() const override;
    Integer GetRecNoUnfiltered() const override;
    bool GetCanModify() const override;
    std::string ReadOnlyMessage() const override;
    bool IsSequenced() const override { return true; }
    std::string ReadBlob(const TField* field, const std::uint8_t* buffer) const override;
    bool BookmarkValid(const TBookmark& b) const override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;
    std::int32_t FieldDataSize(const TFieldDef* def) const override;
    void EndKeyEdit(bool commit) override;

    // The engine's fields while open (empty otherwise), in FieldDefs order.
    const std::vector<TEngineFieldDesc>& EngineFields() const;

private:
    class TCursorLink;
    friend class TCursorLink;
    class TServerLink;
    friend class TServerLink;
    enum TKeyIndex { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiCount };
    struct TKeyBuffer {
        std::vector<std::uint8_t> Data;
        bool Exclusive = false;
        int FieldCount = 0;
    };
    struct TRange {
        bool HasStart = false, HasEnd = false;
        bool StartExclusive = false, EndExclusive = false;
        TEngineKey Start, End;
    };

    TTableLocation LocateFiles(bool existing) const;
    void FillDefs();
    void EnsureSlots();
    void SelectOrder();
    // The engine's name of the index that orders the records; none for the natural order.
    std::optional<std::string> OrderIndexName() const;
    void OrderChanged();
    void CheckIndex() const;
    std::unique_ptr<TEngineTable> OpenExclusive(TTableLocation& location);
    TEngineProgress Progress();
    // Cursor movement within the range.
    bool BeforeRange(const TEngineIndexCursor& c) const;
    bool AfterRange(const TEngineIndexCursor& c) const;
    bool StepNext(TEngineCursor& c) const;
    bool StepPrior(TEngineCursor& c) const;
    void MoveToStart(TEngineCursor& c) const;
    std::unique_ptr<TEngineCursor> NewOrderCursor() const;
    // Keys.
    void BeginKeyEdit(TKeyIndex index, bool clear);
    void ClearKeyBuffer(TKeyBuffer& key);
    void AssignKey(const std::vector<Variant>& values);
    int KeyFields(const TKeyBuffer& key) const;
    TEngineKey MakeKey(const TKeyBuffer& key) const;
    bool SeekAndGo(const TEngineKey& key, TEngineSeekMode mode);
    void BuildRange();
    void DropRange();
    void ResetCounts() const;
    // The number of a record just updated from `buffer` (a changed key can move it).
    std::int32_t RecordAfterUpdate(std::int32_t recNo, const std::uint8_t* buffer);
    // Server tables (table_server.cpp).
    bool IsServerDatabase() const;
    void OpenServer();
    void DescribeServer();
    void FillServerDefs(const TServerTableInfo& info);
    void MapServerSlots();
    void SelectServerOrder();
    std::vector<TSqlBindValue> ServerKey(const TKeyBuffer& key) const;
    bool ServerSeek(const TKeyBuffer& key, TServerSeek mode);
    void BuildServerRange();
    TGetResult GetServerRecord(std::uint8_t* buffer, TGetMode mode);
    void ServerEdit();
    void ServerPost();
    void ServerDelete();
    std::string ReadServerBlob(const TField* field, const std::uint8_t* buffer) const;
    [[noreturn]] void ServerStructureError(const char* operation) const;

    std::string FTableName;
    TTableType FTableType = ttDefault;
    bool FExclusive = false;
    bool FReadOnly = false;
    Integer FTableLevel = 0;
    std::string FIndexName;
    std::string FIndexFieldNames;
    bool FDefaultIndex = true;

    std::unique_ptr<DBICursor> FHandle;
    std::unique_ptr<TServerLink> FServer;          // the server table, when the database is one
    std::unique_ptr<TCursorLink> FLink;
    std::unique_ptr<TEngineCursor> FCursor;       // the current order
    TEngineIndexCursor* FIndexCursor = nullptr;   // FCursor when an index orders it
    std::vector<TField*> FIndexFields;
    std::vector<TFieldSlot> FEngineSlots;         // per engine field: where its value goes
    std::vector<TFieldSlot> FUpdateSlots;         // the same without the engine's read-only fields
    bool FSlotsReady = false;
    bool FAtEnd = false;                          // which crack the cursor is on
    bool FCursorOnBookmark = false;               // a seek put the cursor where GotoBookmark goes
    mutable Int64 FSeqNo = -1;                    // position of the cursor in the order, -1 unknown
    std::int32_t FLockedRecord = 0;
    std::array<TKeyBuffer, kiCount> FKeys;
    TKeyBuffer FKeySave;
    TKeyIndex FKeyIndex = kiLookup;
    TRange FRange;
    bool FRanged = false;
    mutable std::vector<std::uint8_t> FCompareA, FCompareB;
    mutable Integer FDeletedCount = 0;            // deleted records among 1..FDeletedScanned
    mutable std::int32_t FDeletedScanned = 0;
};

} // namespace vcl
