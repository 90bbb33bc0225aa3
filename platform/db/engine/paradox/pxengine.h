#pragma once
// The Paradox driver of the table engine ("PARADOX", ".db"): TEngineTable over TPxTable.
//
// Paradox keeps no deleted records: a record number is the record's place in the table's
// order (key order for keyed tables), so numbers after an inserted or deleted record
// move. Protected tables are refused (the block cipher of the format is not available).

#include <set>

#include "db/engine/engine.h"
#include "db/engine/paradox/pxtable.h"

namespace vcl::paradox {

class TParadoxTable : public TEngineTable {
public:
    void Create(const std::string& path, const std::vector<TEngineFieldDesc>& fields,
                const std::vector<TEngineIndexDesc>& indexes, const TEngineCreateOptions& options) override;
    void Open(const std::string& path, const TEngineOpenOptions& options) override;
    void Close() override;
    bool Active() const override { return FTable.Active(); }
    void DeleteTable(const std::string& path) override;
    bool TableExists(const std::string& path) const override;

    const std::string& FileName() const override { return FTable.Path(); }
    std::int32_t TableLevel() const override;
    bool ReadOnly() const override { return FTable.ReadOnly(); }
    bool Exclusive() const override { return FTable.Exclusive(); }
    const std::vector<TEngineFieldDesc>& Fields() const override { return FFields; }
    std::vector<TEngineIndexDesc> Indexes() const override;
    TEngineStats Stats() const override;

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
    bool IsRecordLocked(std::int32_t recNo) const override;
    void Flush() override;

    bool Pack(const TEngineProgress& progress = {}) override;
    void Empty() override;
    bool AddIndex(const TEngineIndexDesc& index, const TEngineProgress& progress = {}) override;
    void DeleteIndex(const std::string& name) override;

    std::unique_ptr<TEngineCursor> OpenCursor(bool showDeleted = false) override;
    std::unique_ptr<TEngineIndexCursor> OpenIndex(const std::string& name, bool showDeleted = false) override;

    // For the cursors.
    TPxTable& Table() { return FTable; }
    TEngineIndexDesc DescribeIndex(int index) const;
    TPxRecord ReadAt(std::int32_t recNo);
    // Values of the slots of `buffer` for the table's fields `fields`.
    std::vector<TPxValue> SlotValues(const std::uint8_t* buffer, std::span<const TFieldSlot> slots,
                                     const std::vector<int>& fields) const;

private:
    void CheckActive() const;
    void CheckRecNo(std::int32_t recNo);
    void Describe();
    // ReadRecord's way for the fields from slot `from` on, through TPxTable::Get.
    void DecodeValues(const std::uint8_t* data, std::uint8_t* buffer, std::span<const TFieldSlot> slots, std::size_t from);
    void Store(TPxRecord& record, const std::uint8_t* buffer, std::span<const TFieldSlot> slots,
               std::span<const std::string* const> blobs, bool appending);
    // Raises DBIERR_RECLOCKED when another open holds the record's lock.
    void CheckNotLockedElsewhere(const TPxRecord& record);

    TPxTable FTable;
    std::vector<TEngineFieldDesc> FFields;
    std::set<std::uint64_t> FLocks; // identities this open has locked
    TEngineStats FStats;
};

} // namespace vcl::paradox
