#pragma once
// A Paradox table: the .DB with its primary index (.PX), blob file (.MB) and secondary
// indexes (.Xnn/.Ynn, .XGn/.YGn), kept consistent with each other on every change.
//
// Keyed tables keep their records in key order along the block chain; unkeyed tables
// append. Every change is written through before the call returns: the .DB first, then
// the secondary indexes, then the trees (adjusted in place, or rebuilt into a temporary
// file and renamed over the old one). The .DB's index-update flag is set while the indexes
// lag behind it, so an open after a crash rebuilds them. Exclusive opens, which nobody
// else reads while they last, leave the trees alone after the first change and build
// them once at Flush and Close, keeping the flag set until then; they search the data
// file's blocks meanwhile.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "db/engine/paradox/pxblobfile.h"
#include "db/engine/paradox/pxdatafile.h"
#include "db/engine/paradox/pxindexfile.h"

namespace vcl::paradox {

// A field of a new table. Type is the field letter (A N $ D S I # L M B F O G T @ + Y);
// Size is the length for A and Y, the leader length for M B F O G (0: 10), the decimals
// for #, and is ignored for the other types.
struct TPxFieldDef {
    std::string Name;
    char Type = 'A';
    int Size = 0;
};

// A secondary index: one or more fields, compared with or without case.
struct TPxIndexDef {
    std::string Name;                // empty: the name of the single field
    std::vector<std::string> Fields;
    bool CaseInsensitive = false;
};

struct TPxIndexInfo {
    std::string Name;       // "" for the primary order
    std::vector<int> Fields; // field indexes
    bool Primary = false;
    bool CaseInsensitive = false;
    bool Descending = false;
    std::string DataFile;   // .Xnn / .XGn (empty for the primary)
    std::string IndexFile;  // .PX, .Ynn, .YGn (empty when absent)
};

// A field value. Which alternative a type uses:
//   int32_t  S I + ; D (whole days of TDateTime) ; T (milliseconds since midnight)
//   double   N $ ; @ (TDateTime)
//   bool     L
//   string   A M (UTF-8 text) ; # (decimal text "-12.50") ; B F O G Y (bytes)
using TPxValue = std::variant<std::monostate, std::int32_t, double, bool, std::string>;

// A record as read or about to be written. Blob values set on it are kept aside until it
// is posted.
struct TPxRecord {
    std::vector<std::uint8_t> Data;     // the record as stored
    std::vector<std::uint8_t> Original; // as read (empty for a new record)
    std::int64_t Position = -1;         // position in primary (or file) order when read
    std::map<int, std::optional<std::string>> Blobs; // pending blob values by field
};

// A search key laid out like the records of the index's file; the first Length bytes count.
struct TPxKey {
    std::vector<std::uint8_t> Bytes;
    int Length = 0;
};

enum class TPxSeek {
    Exact,   // the first entry equal over the key's length; -1 when none
    Nearest, // the first entry not before the key
    After,   // the first entry after every entry equal to the key
};

struct TPxOpenOptions {
    bool ReadOnly = false;
    bool Exclusive = false;
    std::vector<std::string> Passwords;
};

class TPxTable {
public:
    TPxTable();
    TPxTable(const TPxTable&) = delete;
    TPxTable& operator=(const TPxTable&) = delete;
    ~TPxTable();

    // Creates (or replaces) a table with its first `keyFields` fields as the primary key.
    // Raises Busy when the table being replaced is open anywhere, InvalidRequest for a
    // definition the format cannot hold.
    static void Create(const std::string& path, const std::vector<TPxFieldDef>& fields, int keyFields,
                       std::uint16_t codePage = pxCodePage1252);
    // Deletes a table and every file of its family; Busy when it is open.
    static void Drop(const std::string& path);

    // Opens a table. Shared opens exclude exclusive ones and the other way round, in every
    // process (Busy). A damaged file raises Corrupt naming it; a protected table Password.
    void Open(const std::string& path, const TPxOpenOptions& options = {});
    void Close();
    bool Active() const { return FData.IsOpen(); }
    const std::string& Path() const { return FPath; }
    bool ReadOnly() const { return FOptions.ReadOnly; }
    bool Exclusive() const { return FOptions.Exclusive; }

    const std::vector<TPxField>& Fields() const { return FData.Header().Fields; }
    // Field index by name without case; -1 when absent.
    int FieldIndex(const std::string& name) const;
    int KeyFieldCount() const { return FData.Header().KeyFields; }
    // Bytes of a stored record.
    int RecordSize() const { return FData.RecordSize(); }
    std::uint16_t CodePage() const { return FData.Header().CodePage; }
    int FileVersion() const { return FData.Header().Version; }
    std::uint32_t AutoIncValue() const { return FData.Header().AutoInc; }

    // Shared opens: the count and the records of the data block read last are taken as
    // they were when this open last looked at the file under the family lock, until
    // Invalidate or any write through this open. Reads of other blocks, of secondary
    // indexes and writes lock and look again as before.
    std::int64_t RecordCount() { return FFresh ? FData.RecordCount() : CountAnew(); }
    // The next read takes the family lock and brings the view up to date.
    void Invalidate() { FFresh = false; }
    // Blocks of the trees (.PX, .Ynn) read so far by this open.
    std::int64_t IndexBlockReads() const;
    // Index 0 is the primary order (file order for unkeyed tables); 1.. the secondaries.
    int IndexCount() const { return 1 + static_cast<int>(FSecondaries.size()); }
    TPxIndexInfo Index(int index) const;
    // -1 when there is no such index; "" names the primary.
    int IndexByName(const std::string& name) const;

    TPxRecord NewRecord() const;
    // The record at `pos` in the order of `index`.
    TPxRecord Read(int index, std::int64_t pos);
    // The stored bytes of the record at `pos` in primary (file) order, read ahead with the
    // blocks that follow; valid until the next read or change through this table.
    const std::uint8_t* RecordData(std::int64_t pos);
    // The first position in `index` order whose first key.size() key fields do not sort
    // below `key`; with `exact`, -1 unless they are equal there.
    std::int64_t Find(int index, const std::vector<TPxValue>& key, bool exact);
    // Entries of `index` (the record count, for the primary).
    std::int64_t EntryCount(int index);
    // A key of the first values.size() fields of `index`; with `partial` the last value is
    // a text prefix.
    TPxKey MakeKey(int index, const std::vector<TPxValue>& values, bool partial);
    // The full key of `record` in `index`.
    TPxKey KeyOf(int index, const TPxRecord& record);
    int CompareKeys(int index, const TPxKey& a, const TPxKey& b) const;
    // Where `key` leads in `index` order, as `mode` says; RecordCount-like past the end.
    std::int64_t Seek(int index, const TPxKey& key, TPxSeek mode);
    // Where `record` (as read) is in `index` order now; -1 when it is gone.
    std::int64_t PositionOf(int index, const TPxRecord& record);

    TPxValue Get(const TPxRecord& record, int field);
    // True when the field is blank, without reading a blob.
    bool IsNull(const TPxRecord& record, int field) const;
    // Raises InvalidRequest for values of the wrong kind or out of the field's range.
    void Set(TPxRecord& record, int field, const TPxValue& value);

    // Writes a new record and returns its primary position; fills autoincrement fields left
    // blank. Raises KeyViolation when the key exists.
    std::int64_t Insert(TPxRecord& record);
    // Replaces the record `record` was read as with its current content.
    void Update(TPxRecord& record);
    void Delete(const TPxRecord& record);

    // Changes reach the files at once, so that a killed process loses nothing it posted;
    // Flush also makes them durable against a power failure (fsync of every file), with
    // the trees of an exclusive open brought up to date first.
    void Flush();

    // Secondary indexes and rebuilds need an exclusive open.
    void AddIndex(const TPxIndexDef& def);
    void DeleteIndex(const std::string& name);
    // Rewrites the table with full blocks and no free ones, and every index from it.
    void Pack();
    // Removes every record (and every blob); the autoincrement counter goes on.
    void Empty();

    // Record locks between opens; false when another open holds it.
    bool LockRecord(const TPxRecord& record);
    void UnlockRecord(const TPxRecord& record);
    // What a record lock is taken on: its primary key, or its content in unkeyed tables.
    std::uint64_t RecordIdentity(const TPxRecord& record) const { return Identity(record); }

private:
    struct TSecondary {
        TPxIndexInfo Info;
        TPxDataFile X;
        TPxIndexFile Y;
        bool YValid = false;
        int SecLength = 0;                     // bytes of the secondary fields at an entry's start
        std::uint8_t YType = pxtSecondaryIndex;
    };

    std::int64_t CountAnew();
    bool OpenFamily(); // true when the indexes need a rebuild
    void OpenSecondaries();
    void OpenPrimaryIndex();
    void RebuildIndexes();
    void Refresh();
    void ExpectWritable(bool exclusive);
    TPxKeyComparer PrimaryComparer() const;
    std::vector<std::uint8_t> PrimaryKey(const std::vector<std::uint8_t>& data) const;
    std::vector<std::uint8_t> SecondaryRecord(const TSecondary& s, const std::uint8_t* data, std::uint16_t hint) const;
    std::int64_t FindPrimary(const std::uint8_t* key, int bytes);
    std::int64_t LocateOriginal(const TPxRecord& record);
    std::int64_t RecordOfEntry(TSecondary& s, std::int64_t xpos, std::vector<std::uint8_t>& data);
    void WriteBlobs(TPxRecord& record, std::vector<std::uint32_t>& written);
    void FreeBlobsOf(const std::vector<std::uint8_t>& data, const std::vector<int>& fields);
    void Rewrite(const std::vector<std::uint8_t>& records); // replaces the .DB, then the indexes
    // Where a change went in a data file: its chain length before and the block it changed
    // (0: unknown, the tree is built anew), or that the file's blocks kept their records.
    struct TTreeSpot {
        std::size_t ChainBefore = 0;
        std::uint16_t Block = 0;
        bool Unchanged = false;
    };
    void BeginChange();
    // Exclusive opens: builds the trees the changes since the last call left behind and
    // clears the index-update flag; `sync` makes them durable before the flag goes.
    void WriteLaggingTrees(bool sync);
    // The indexes after a change; `spots` (the .DB first, then each secondary's .X) let a
    // change inside one block adjust the tree in place.
    void EndChange(const std::vector<TTreeSpot>& spots = {});
    std::uint64_t Identity(const TPxRecord& record) const;
    std::string Companion(const std::string& extension) const;
    std::string FieldLabel(int field) const;

    std::string FPath;
    TPxOpenOptions FOptions;
    TPxDataFile FData;
    TPxIndexFile FPrimary;
    bool FPrimaryValid = false;
    TPxBlobFile FBlobs;
    std::vector<std::unique_ptr<TSecondary>> FSecondaries;
    bool FIndexesStale = false;
    bool FRebuilding = false; // rebuilt index files are synced before they replace the old
    bool FFresh = false;      // the view matches the file as of the last family lock (see RecordCount)
    std::int64_t FRetiredTreeReads = 0;  // of secondary trees this open no longer has
    bool FTreesLag = false;   // exclusive opens: the trees miss changes (the flag is set)
};

} // namespace vcl::paradox
