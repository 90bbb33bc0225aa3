#pragma once
// TDbfTable: the dBASE engine's table. Reads dBASE III+, IV, 5 and 7, FoxPro 2 and Visual
// FoxPro tables with their .dbt / .fpt memos; writes dBASE III+ and IV tables (C N F L D
// M fields) and maintains their production .mdx.
//
// Sharing: an exclusive open holds flock(LOCK_EX) on the .dbf, a shared open LOCK_SH.
// Reads go through a read-ahead cache of up to 64 KB of consecutive records. A shared
// open trusts it only until the next revalidation point: a cursor's First, Last or
// GotoRecord, PhysicalRecordCount, a record-order cursor reaching the last record it
// knew of, LockRecord / UnlockRecord, any write or Flush through this open. Other
// processes' changes and appends are visible from there on.
// Shared writers take a byte-range lock (open file description lock) on the table for
// every change and re-read the header, memo header and index headers under it; record
// locks are byte-range locks of their own. Records are written before the header's
// count, memos before the records that point to them, so a process killed between two
// writes leaves every stored record readable. An exclusive open keeps its index changes
// in the index's block cache until Flush, Close or the cache's need for room, with the
// transaction mark set meanwhile. Pack, Empty and index changes write new files and rename
// them over the old ones.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db/engine/codepage.h"
#include "db/engine/dbase/dbfformat.h"
#include "db/engine/dbase/dbfrecord.h"
#include "db/engine/dbase/dbtmemo.h"
#include "db/engine/dbase/mdxfile.h"
#include "db/engine/engine.h"

namespace vcl::dbase {

class TDbfTable final : public TEngineTable {
public:
    TDbfTable();
    ~TDbfTable() override;

    void Create(const std::string& path, const std::vector<TEngineFieldDesc>& fields,
                const std::vector<TEngineIndexDesc>& indexes, const TEngineCreateOptions& options) override;
    void Open(const std::string& path, const TEngineOpenOptions& options) override;
    void Close() override;
    bool Active() const override { return FActive; }
    void DeleteTable(const std::string& path) override;
    bool TableExists(const std::string& path) const override;

    const std::string& FileName() const override { return FPath; }
    std::int32_t TableLevel() const override;
    bool ReadOnly() const override { return FReadOnly; }
    bool Exclusive() const override { return FExclusive; }
    const std::vector<TEngineFieldDesc>& Fields() const override;
    std::vector<TEngineIndexDesc> Indexes() const override;
    TEngineStats Stats() const override { return FStats; }

    std::int32_t PhysicalRecordCount() override;
    bool IsDeleted(std::int32_t recNo) override;
    bool ReadRecord(std::int32_t recNo, std::uint8_t* buffer, std::span<const TFieldSlot> slots) override;
    bool ReadField(std::int32_t recNo, int field, std::uint8_t* buffer, const TFieldSlot& slot) override;
    std::string ReadBlob(std::int32_t recNo, int field) override;
    std::int32_t AppendRecord(const std::uint8_t* buffer, std::span<const TFieldSlot> slots,
                              std::span<const std::string* const> blobs = {}) override;
    void UpdateRecord(std::int32_t recNo, const std::uint8_t* buffer, std::span<const TFieldSlot> slots,
                      std::span<const std::string* const> blobs = {}) override;
    void DeleteRecord(std::int32_t recNo) override;
    void UndeleteRecord(std::int32_t recNo) override;
    void LockRecord(std::int32_t recNo) override;
    void UnlockRecord(std::int32_t recNo) override;
    bool IsRecordLocked(std::int32_t recNo) const override { return FLocks.count(recNo) != 0; }
    void Flush() override;

    bool Pack(const TEngineProgress& progress = {}) override;
    void Empty() override;
    bool AddIndex(const TEngineIndexDesc& index, const TEngineProgress& progress = {}) override;
    void DeleteIndex(const std::string& name) override;

    std::unique_ptr<TEngineCursor> OpenCursor(bool showDeleted = false) override;
    std::unique_ptr<TEngineIndexCursor> OpenIndex(const std::string& name, bool showDeleted = false) override;

    // ---- for the cursors ----
    TMdxFile& Mdx();
    // Reads the record bytes; false when recNo is past the end.
    bool ReadNative(std::int32_t recNo, std::vector<std::uint8_t>& rec);
    // The record's bytes in the read-ahead cache, valid until the next read or write.
    const std::uint8_t* NativeRecord(std::int32_t recNo) {
        // Records already read ahead exist: the cache is dropped whenever the count may shrink.
        if (recNo >= FCacheFirst && recNo - FCacheFirst < FCacheCount) {
            ++FStats.RecordReads;
            return FCache.data() + static_cast<size_t>(recNo - FCacheFirst) * FStructure.RecordLength;
        }
        return ReadAhead(recNo);
    }
    // Shared opens: drops the records read ahead and re-reads the record count, so that
    // what other processes wrote since becomes visible. No-op for exclusive opens.
    void Revalidate();
    // The record count as this open last read it (no file access).
    std::int32_t KnownRecordCount() const;
    // Decodes `rec` into the internal buffer and returns the context for key expressions.
    TXBaseContext KeyContext(const std::vector<std::uint8_t>& rec, std::int32_t recNo, int which = 0);
    const TDbfCodec& Codec() const { return *FCodec; }
    std::int32_t BlankRecordLength() const { return FStructure.RecordLength; }
    // Shared opens: holds the table's byte-range lock and refreshes what other processes
    // may have changed. No-op for exclusive opens.
    class TLockGuard {
    public:
        TLockGuard(TDbfTable& table, bool write);
        ~TLockGuard();
        TLockGuard(const TLockGuard&) = delete;
        TLockGuard& operator=(const TLockGuard&) = delete;

    private:
        TDbfTable& FTable;
        bool FHeld = false;
    };

private:
    friend class TLockGuard;
    void CheckActive() const;
    void CheckWritable() const;
    void CheckExclusive(const char* operation) const;
    void CheckRecNo(std::int32_t recNo);
    void CheckIndexUsable() const;
    // The header's transaction mark says "the index may not match the records": set
    // before the index changes, cleared once it is consistent again (shared opens: after
    // each change; exclusive opens: on Flush and Close). An open that finds it set
    // rebuilds the index.
    void MarkIndexDirty();
    void ClearIndexDirty();
    void RecoverIndex();
    void RefreshShared();
    std::int32_t ReadCount();
    const std::uint8_t* ReadAhead(std::int32_t recNo);
    // Raises DBIERR_INVALIDPARAM unless `slots` fits the fields; remembers the last slots
    // that passed, so that a scan checks them once.
    void CheckSlots(std::span<const TFieldSlot> slots);
    std::int64_t RecordOffset(std::int32_t recNo) const;
    void WriteNative(std::int32_t recNo, const std::uint8_t* rec, bool append);
    void WriteHeaderCount();
    void TouchDate();
    void WriteBlobs(std::vector<std::uint8_t>& rec, std::span<const std::string* const> blobs, bool append);
    void CheckPrimary(const std::vector<std::uint8_t>& rec, std::int32_t recNo, const std::vector<std::uint8_t>* old);
    void IndexAppend(const std::vector<std::uint8_t>& rec, std::int32_t recNo);
    void IndexUpdate(const std::vector<std::uint8_t>& oldRec, const std::vector<std::uint8_t>& newRec, std::int32_t recNo);
    std::uint32_t FindOtherWithKey(TMdxTag& tag, const std::string& key, std::int32_t except);
    class TRecordLockScope;

    // Index building and file replacement.
    std::vector<TMdxTagSpec> TagSpecs() const;
    static TMdxTagSpec SpecFor(const TEngineIndexDesc& desc, const std::vector<TXBaseField>& fields,
                               const std::vector<TEngineFieldDesc>& descs, const std::string& fileName);
    bool FillEntries(std::vector<TMdxTagSpec>& specs, const TEngineProgress& progress, int basePercent, int spanPercent);
    void ReplaceIndex(std::vector<TMdxTagSpec>& specs);
    void ReopenAfterReplace();
    void OpenFiles(const std::string& path, const TEngineOpenOptions& options);
    void SetFieldIndexFlags(TDbfStructure& s, const std::vector<TMdxTagSpec>& specs) const;

    std::string FPath;
    std::string FMemoPath;
    std::string FMdxPath;
    TEngineOpenOptions FOptions;
    TEngineFile FFile;
    TDbfStructure FStructure;
    TCodePage FCodePage;
    std::unique_ptr<TDbfCodec> FCodec;
    std::unique_ptr<TMemoFile> FMemo;
    std::unique_ptr<TMdxFile> FMdx;
    std::vector<TFieldSlot> FSlots;                // internal layout of every field
    std::vector<TXBaseField> FExprFields;          // the same, for key expressions
    std::vector<std::uint8_t> FKeyBuffer[2];       // decoded records for key evaluation
    std::set<std::int32_t> FLocks;
    std::vector<TFieldSlot> FCheckedSlots;        // the slots CheckSlots passed last
    std::vector<TDbfCodec::TDecodeStep> FDecodePlan;  // how ReadRecord decodes into them
    std::vector<TDbfCodec::TDecodeStep> FFieldSteps;  // ReadField's, by field (for the slot they hold)
    mutable TEngineStats FStats;
    std::string FIndexProblem;                     // why the index cannot be used, empty when it can
    // Records read ahead, FCacheCount of them from FCacheFirst. Shared opens drop them at
    // every Revalidate, lock change, write and Flush; FReadFirst / FReadEnd outlive that
    // and tell a run of records (read in blocks) from scattered reads (one record each).
    std::vector<std::uint8_t> FCache;
    std::int32_t FCacheFirst = 0;
    std::int32_t FCacheCount = 0;
    std::int32_t FReadFirst = 0;
    std::int32_t FReadEnd = 1;
    bool FActive = false;
    bool FReadOnly = false;
    bool FExclusive = false;
    bool FWritableFormat = false;
    bool FDateTouched = false;
    bool FIndexDirty = false;    // this open set the transaction mark
    bool FIndexSuspect = false;  // an index change failed half way: keep the mark
};

} // namespace vcl::dbase
