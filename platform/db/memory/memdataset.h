#pragma once
// TMemoryDataSet: a dataset that holds its records in memory, made from FieldDefs with
// CreateDataSet, ordered by IndexFieldNames or one of its IndexDefs.
//
// Records are kept in chunks of fixed-size rows, so a million records cost their data plus
// a four-byte entry of the current order each.

#include <memory>
#include <string>
#include <vector>

#include "db/core/dataset.h"

namespace vcl {

class TMemoryDataSet : public TDataSet {
    VCL_CLASS(TMemoryDataSet, TDataSet)
public:
    explicit TMemoryDataSet(TComponent* owner);
    ~TMemoryDataSet() override;

    // Opens an empty dataset with the fields of FieldDefs (raises when there are none).
    void CreateDataSet();
    // Removes every record.
    void EmptyDataSet();

    // "A;B": the records are kept in the order of these fields. Clears IndexName.
    const std::string& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const std::string& names);
    // One of IndexDefs by name; empty selects insertion order. Clears IndexFieldNames.
    const std::string& IndexName() const { return FIndexName; }
    void SetIndexName(const std::string& name);

    // Bytes held for records, order and blobs (for memory reports).
    std::size_t MemoryUsage() const;

    static void Publish(TPublisher<TMemoryDataSet>& p) {
        p.Property("IndexFieldNames", &TMemoryDataSet::IndexFieldNames, &TMemoryDataSet::SetIndexFieldNames);
        p.Property("IndexName", &TMemoryDataSet::IndexName, &TMemoryDataSet::SetIndexName);
    }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return FOpen; }
    void InternalInitFieldDefs() override {}
    void InternalFirst() override { FCursor = -1; }
    void InternalLast() override { FCursor = static_cast<Int64>(FOrder.size()); }
    TGetResult GetRecord(std::uint8_t* buffer, TGetMode mode) override;
    void InternalGotoBookmark(Int64 bookmark) override;
    void InternalInsert() override;
    void InternalPost() override;
    void InternalDelete() override;
    Integer GetRecordCount() const override { return static_cast<Integer>(FOrder.size()); }
    Integer GetRecNoUnfiltered() const override;
    bool BookmarkValid(const TBookmark& b) const override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;
    std::string ReadBlob(const TField* field, const std::uint8_t* buffer) const override;

private:
    struct SortKey {
        TFieldSlot Slot;
        bool Descending = false;
        bool CaseInsensitive = false;
    };
    std::uint8_t* Row(std::uint32_t id);
    const std::uint8_t* Row(std::uint32_t id) const;
    std::uint32_t AllocateRow();
    void FreeRow(std::uint32_t id);
    void BuildSortKeys();
    void Sort();
    int CompareRows(const std::uint8_t* a, const std::uint8_t* b) const;
    std::size_t SortedPosition(const std::uint8_t* row) const;
    Int64 PositionOf(std::uint32_t id) const;
    void OrderChanged() { FPositionsValid = false; }
    void StoreBlobs(std::uint8_t* row, const std::uint8_t* oldRow);

    static constexpr std::uint32_t kRowsPerChunk = 4096;
    std::vector<std::unique_ptr<std::uint8_t[]>> FChunks;
    std::uint32_t FRowSize = 0;
    std::uint32_t FRowCount = 0;           // rows handed out, live or free
    std::vector<std::uint32_t> FFreeRows;
    std::vector<std::uint32_t> FOrder;     // row ids in the current order
    mutable std::vector<std::uint32_t> FPositions;  // row id -> position, rebuilt when stale
    mutable bool FPositionsValid = false;
    std::vector<std::string> FBlobs;       // blob references point here; 0 is none
    std::vector<std::size_t> FFreeBlobs;
    std::vector<SortKey> FSortKeys;
    std::string FIndexFieldNames;
    std::string FIndexName;
    Int64 FCursor = -1;
    Int64 FInsertPosition = 0;
    Int64 FNextAutoInc = 1;
    bool FOpen = false;
};

} // namespace vcl
