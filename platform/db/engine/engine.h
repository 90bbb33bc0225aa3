#pragma once
// The interface of a table file engine (dBASE, Paradox): what TTable stands on.
//
// A TEngineTable is one table's files. It is made closed by a driver (NewEngineTable),
// then created (Create) and/or opened (Open). Records are numbered from 1 in physical
// order; deleted records keep their number until the table is packed.
//
// Records travel in the dataset's record buffers (see db/core/fieldtypes.h): the caller
// passes one TFieldSlot per engine field, in Fields() order, each of the DataType the
// field's descriptor gives (a slot of ftUnknown skips that field). Engines decode file
// values directly into those slots: text as NUL-terminated UTF-8 with the trailing blanks
// of fixed-width text removed, dates as int32 whole days of TDateTime, and so on; a blank
// value sets the slot's null flag. Blob slots receive an engine handle (0 when empty);
// blob bytes are read with ReadBlob.
//
// Every failure raises EDBEngineError, whose message names the file and what is wrong.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "db/core/dberrors.h"
#include "db/core/fieldtypes.h"

namespace vcl {

// ---- errors ----

using DBIResult = std::uint16_t;

// Error codes: a category (high byte) plus a code within it, numbered as the classic
// engine API numbers them.
inline constexpr DBIResult DBIERR_NONE = 0;
inline constexpr DBIResult ERRBASE_NOTFOUND = 0x2200;
inline constexpr DBIResult ERRBASE_DATACORRUPT = 0x2300;
inline constexpr DBIResult ERRBASE_IO = 0x2400;
inline constexpr DBIResult ERRBASE_LIMIT = 0x2500;
inline constexpr DBIResult ERRBASE_INTEGRITY = 0x2600;
inline constexpr DBIResult ERRBASE_INVALIDREQ = 0x2700;
inline constexpr DBIResult ERRBASE_LOCKCONFLICT = 0x2800;
inline constexpr DBIResult ERRBASE_SEC = 0x2900;
inline constexpr DBIResult ERRBASE_CAPABILITY = 0x2B00;

inline constexpr DBIResult DBIERR_BOF = ERRBASE_NOTFOUND + 1;
inline constexpr DBIResult DBIERR_EOF = ERRBASE_NOTFOUND + 2;
inline constexpr DBIResult DBIERR_RECNOTFOUND = ERRBASE_NOTFOUND + 6;     // no such record number
inline constexpr DBIResult DBIERR_BLOBFILEMISSING = ERRBASE_NOTFOUND + 10; // memo file missing
inline constexpr DBIResult DBIERR_HEADERCORRUPT = ERRBASE_DATACORRUPT + 1;
inline constexpr DBIResult DBIERR_FILECORRUPT = ERRBASE_DATACORRUPT + 2;
inline constexpr DBIResult DBIERR_MEMOCORRUPT = ERRBASE_DATACORRUPT + 3;
inline constexpr DBIResult DBIERR_INDEXCORRUPT = ERRBASE_DATACORRUPT + 5;
inline constexpr DBIResult DBIERR_READERR = ERRBASE_IO + 2;
inline constexpr DBIResult DBIERR_WRITEERR = ERRBASE_IO + 3;
inline constexpr DBIResult DBIERR_FILENOACCESS = ERRBASE_IO + 6;           // the system refused the file
inline constexpr DBIResult DBIERR_RECTOOBIG = ERRBASE_LIMIT + 9;           // record or field over the limits
inline constexpr DBIResult DBIERR_TOOMANYFIELDS = ERRBASE_LIMIT + 10;
inline constexpr DBIResult DBIERR_KEYVIOL = ERRBASE_INTEGRITY + 1;
inline constexpr DBIResult DBIERR_MAXVALERR = ERRBASE_INTEGRITY + 3;       // value does not fit the field
inline constexpr DBIResult DBIERR_INVALIDPARAM = ERRBASE_INVALIDREQ + 2;
inline constexpr DBIResult DBIERR_INVALIDFLDTYPE = ERRBASE_INVALIDREQ + 0x12;
inline constexpr DBIResult DBIERR_NOSUCHINDEX = ERRBASE_INVALIDREQ + 0x0D;
inline constexpr DBIResult DBIERR_INDEXEXISTS = ERRBASE_INVALIDREQ + 0x10;
inline constexpr DBIResult DBIERR_INVALIDINDEXEXPR = ERRBASE_INVALIDREQ + 0x1F;
inline constexpr DBIResult DBIERR_NOSUCHTABLE = ERRBASE_INVALIDREQ + 0x28;
inline constexpr DBIResult DBIERR_TABLEEXISTS = ERRBASE_INVALIDREQ + 0x29;
inline constexpr DBIResult DBIERR_TABLEREADONLY = ERRBASE_INVALIDREQ + 0x2B;
inline constexpr DBIResult DBIERR_NOTOPEN = ERRBASE_INVALIDREQ + 0x40;     // the table is not open
inline constexpr DBIResult DBIERR_LOCKED = ERRBASE_LOCKCONFLICT + 1;
inline constexpr DBIResult DBIERR_RECLOCKED = DBIERR_LOCKED;               // record locked by another user
inline constexpr DBIResult DBIERR_UNLOCKFAILED = ERRBASE_LOCKCONFLICT + 2;
inline constexpr DBIResult DBIERR_FILEBUSY = ERRBASE_LOCKCONFLICT + 3;     // table is busy
inline constexpr DBIResult DBIERR_NEEDEXCLACCESS = ERRBASE_LOCKCONFLICT + 13;
inline constexpr DBIResult DBIERR_INVALIDPASSWORD = ERRBASE_SEC + 0x0A;
inline constexpr DBIResult DBIERR_NOTSUPPORTED = ERRBASE_CAPABILITY + 1;

// An engine failure: the code and the engine's message (which names the file).
class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(DBIResult code, std::string message) : EDatabaseError(std::move(message)), FErrorCode(code) {}
    const char* ClassName() const override { return "EDBEngineError"; }
    DBIResult ErrorCode() const { return FErrorCode; }
    DBIResult Category() const { return static_cast<DBIResult>(FErrorCode & 0xFF00); }
    DBIResult SubCode() const { return static_cast<DBIResult>(FErrorCode & 0x00FF); }

private:
    DBIResult FErrorCode;
};

// Raises EDBEngineError(code, message).
[[noreturn]] void DBIError(DBIResult code, const std::string& message);

// ---- progress ----

enum CBRType { cbrCONTINUE, cbrABORT };

struct CBPROGRESSDesc {
    int iPercentDone = 0;  // 0..100, or -1 when only the message says how far
    std::string szMsg;
};

// Long operations call this now and then; returning cbrABORT stops the operation and
// leaves the table as it was.
using TEngineProgress = std::function<CBRType(const CBPROGRESSDesc&)>;

// ---- descriptions ----

struct TEngineFieldDesc {
    std::string Name;
    TFieldType DataType = ftUnknown;  // the slot type ReadRecord fills
    // What the slot is declared with (TRecordLayout::Add(DataType, Size)): for text the
    // UTF-8 bytes a value can take (Width times the longest character of the table's code
    // page), for bytes their count, 0 otherwise.
    std::int32_t Size = 0;
    std::int32_t Width = 0;      // width in the file (characters or bytes; digits of a number)
    std::int32_t Decimals = 0;   // digits after the point
    bool Required = false;
    bool ReadOnly = false;       // the engine fills the value (autoincrement)
    char NativeType = 0;         // the file's type letter ('C', 'N', '@', ...)
};

struct TEngineIndexDesc {
    std::string Name;
    std::string Fields;       // "A;B"; empty for an expression index
    std::string Expression;   // the key expression; engines fill it for every index
    std::string Condition;    // keep only records for which this is true (empty: all)
    bool Primary = false;     // keys must be distinct: a duplicate raises DBIERR_KEYVIOL
    bool Unique = false;      // one entry per key value (the first record that has it)
    bool Descending = false;
    bool CaseInsensitive = false;
    bool IsExpression = false;
    std::int32_t KeyLength = 0;  // bytes of a key; filled by the engine
};

// ---- opening ----

enum DBIOpenMode { dbiREADWRITE, dbiREADONLY };
enum DBIShareMode { dbiOPENSHARED, dbiOPENEXCL };

struct TEngineOpenOptions {
    DBIOpenMode OpenMode = dbiREADWRITE;
    DBIShareMode ShareMode = dbiOPENSHARED;
    std::vector<std::string> Passwords;  // tried in turn on protected tables
};

struct TEngineCreateOptions {
    std::int32_t TableLevel = 0;  // engine's format level (dBASE: 3 or 4); 0 is the engine's default
    std::int32_t CodePage = 0;    // code page of the text (1252, 437, 850 ...); 0 the engine's default
    bool Overwrite = false;       // replace an existing table instead of raising DBIERR_TABLEEXISTS
    std::string Password;         // engines with protection only
};

// Counters a caller can read to see what operations cost.
struct TEngineStats {
    std::int64_t IndexPageReads = 0;
    std::int64_t IndexPageWrites = 0;
    std::int64_t RecordReads = 0;
    std::int64_t RecordWrites = 0;
};

// ---- cursors ----

// Walks records in one order. Positions are records or the cracks before the first and
// after the last; a new cursor is before the first.
class TEngineCursor {
public:
    virtual ~TEngineCursor() = default;
    virtual void First() = 0;       // before the first record
    virtual void Last() = 0;        // after the last record
    // Moves to the next / previous record; false (and on the crack) when there is none.
    virtual bool Next() = 0;
    virtual bool Prior() = 0;
    // The current record, 0 on a crack.
    virtual std::int32_t RecNo() const = 0;
    // Positions on `recNo`; false when this order does not hold it.
    virtual bool GotoRecord(std::int32_t recNo) = 0;
};

VCL_ENUM(TEngineSeekMode,
         skExact,    // on the first entry whose key equals the search key; false when none
         skNearest,  // on the first entry not before the key in index order
         skPartial,  // on the first entry whose key starts with the search key
         skAfter)    // on the first entry after every entry equal to the key

// A key as the engine stores it. Only the first Length bytes are compared: fewer than the
// index's key length for keys built from leading fields or for partial keys.
struct TEngineKey {
    std::string Bytes;
    std::int32_t Length = 0;
};

class TEngineIndexCursor : public TEngineCursor {
public:
    virtual const TEngineIndexDesc& Index() const = 0;
    // Builds a search key from a record buffer (the layout of ReadRecord) holding values of
    // the index's first `fieldCount` key fields (all when 0). With `partial`, the last of
    // those fields is a text prefix.
    virtual TEngineKey MakeKey(const std::uint8_t* record, std::span<const TFieldSlot> slots, int fieldCount = 0,
                               bool partial = false) const = 0;
    // Moves as `mode` says; false when no entry qualifies (then on the crack after the last).
    virtual bool Seek(const TEngineKey& key, TEngineSeekMode mode) = 0;
    // The key of the current entry (full length); empty on a crack.
    virtual TEngineKey Key() const = 0;
    // < 0, 0, > 0 as `a` comes before, with or after `b` in index order, over the shorter
    // of the two lengths.
    virtual int CompareKeys(const TEngineKey& a, const TEngineKey& b) const = 0;
};

// ---- the table ----

class TEngineTable {
public:
    virtual ~TEngineTable() = default;

    // Creates the table's files (closed afterwards). Raises DBIERR_TABLEEXISTS unless
    // options.Overwrite; an existing table is replaced only once the new files are complete.
    virtual void Create(const std::string& path, const std::vector<TEngineFieldDesc>& fields,
                        const std::vector<TEngineIndexDesc>& indexes, const TEngineCreateOptions& options) = 0;
    // Opens the table. Exclusive opens fail with DBIERR_FILEBUSY while any other open exists;
    // shared opens fail while an exclusive one exists.
    virtual void Open(const std::string& path, const TEngineOpenOptions& options) = 0;
    virtual void Close() = 0;
    virtual bool Active() const = 0;
    // Removes the table's files (the table must not be open anywhere).
    virtual void DeleteTable(const std::string& path) = 0;
    virtual bool TableExists(const std::string& path) const = 0;

    // ---- what it is ----
    virtual const std::string& FileName() const = 0;
    virtual std::int32_t TableLevel() const = 0;
    virtual bool ReadOnly() const = 0;
    virtual bool Exclusive() const = 0;
    virtual const std::vector<TEngineFieldDesc>& Fields() const = 0;
    virtual std::vector<TEngineIndexDesc> Indexes() const = 0;
    virtual TEngineStats Stats() const = 0;

    // ---- records ----
    // Records in the file, deleted ones included (re-read from the file when shared).
    virtual std::int32_t PhysicalRecordCount() = 0;
    virtual bool IsDeleted(std::int32_t recNo) = 0;
    // Decodes record `recNo` into `buffer`; returns whether it is deleted. Raises
    // DBIERR_RECNOTFOUND for a number outside 1..PhysicalRecordCount().
    virtual bool ReadRecord(std::int32_t recNo, std::uint8_t* buffer, std::span<const TFieldSlot> slots) = 0;
    // Decodes only field `field` (index into Fields()) of record `recNo` into `slot` of
    // `buffer`, as ReadRecord would with every other slot ftUnknown; returns whether the
    // record is deleted. For callers that want a value or two of each record.
    virtual bool ReadField(std::int32_t recNo, int field, std::uint8_t* buffer, const TFieldSlot& slot);
    // The bytes of blob field `field` (index into Fields()) of record `recNo`.
    virtual std::string ReadBlob(std::int32_t recNo, int field) = 0;
    // Writes a new record from `buffer` and returns its number. `blobs` holds, per field,
    // the new bytes of a blob field or null for "unchanged" (an appended record's blobs
    // start empty); it may be shorter than Fields().
    virtual std::int32_t AppendRecord(const std::uint8_t* buffer, std::span<const TFieldSlot> slots,
                                      std::span<const std::string* const> blobs = {}) = 0;
    // Replaces the values of `recNo`; fields whose slot is ftUnknown keep their value.
    virtual void UpdateRecord(std::int32_t recNo, const std::uint8_t* buffer, std::span<const TFieldSlot> slots,
                              std::span<const std::string* const> blobs = {}) = 0;
    virtual void DeleteRecord(std::int32_t recNo) = 0;
    virtual void UndeleteRecord(std::int32_t recNo) = 0;
    // Record locks hold against other opens (other processes too) until unlocked or closed;
    // a record another open has locked raises DBIERR_RECLOCKED, for locks and for writes.
    virtual void LockRecord(std::int32_t recNo) = 0;
    virtual void UnlockRecord(std::int32_t recNo) = 0;
    virtual bool IsRecordLocked(std::int32_t recNo) const = 0;  // by this open
    // Makes everything written so far durable (fsync of every file).
    virtual void Flush() = 0;

    // ---- maintenance (exclusive opens only: DBIERR_NEEDEXCLACCESS otherwise) ----
    // Removes deleted records and rebuilds the indexes; false when `progress` aborted (the
    // table is then unchanged).
    virtual bool Pack(const TEngineProgress& progress = {}) = 0;
    // Removes every record.
    virtual void Empty() = 0;
    // Adds an index and fills it from the records; false when `progress` aborted. Raises
    // DBIERR_INDEXEXISTS for a name in use, DBIERR_INVALIDINDEXEXPR for a bad expression,
    // DBIERR_KEYVIOL when a primary index meets a repeated key.
    virtual bool AddIndex(const TEngineIndexDesc& index, const TEngineProgress& progress = {}) = 0;
    virtual void DeleteIndex(const std::string& name) = 0;

    // ---- cursors (valid while the table is open) ----
    // Physical order.
    virtual std::unique_ptr<TEngineCursor> OpenCursor(bool showDeleted = false) = 0;
    // Order of an index (by name, case-insensitive); DBIERR_NOSUCHINDEX when there is none.
    virtual std::unique_ptr<TEngineIndexCursor> OpenIndex(const std::string& name, bool showDeleted = false) = 0;
};

// ---- drivers ----

// Registers a driver by name ("DBASE") and the extension of its table files (".dbf").
void RegisterEngineDriver(const std::string& name, const std::string& extension,
                          std::function<std::unique_ptr<TEngineTable>()> factory);
// A closed table of the driver named `nameOrExtension` ("DBASE" or ".dbf", any case);
// raises DBIERR_NOTSUPPORTED when no driver has that name.
std::unique_ptr<TEngineTable> NewEngineTable(const std::string& nameOrExtension);
std::vector<std::string> EngineDriverNames();

// Slots for `fields` laid out as TRecordLayout would: values in order, then one null
// flag per field. Returns the record size.
std::int32_t LayoutEngineRecord(const std::vector<TEngineFieldDesc>& fields, std::vector<TFieldSlot>& slots);

} // namespace vcl
