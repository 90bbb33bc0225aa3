#pragma once
// A data-shaped file of the family (.DB, .Xnn, .XGn): the header, then blocks of records.
//
// Block n (1-based) starts at headerSize + (n - 1) * blockSize:
//
//   OFFSET  SIZE  MEANING
//   0       2     next block of the chain (0: last)
//   2       2     previous block (0: first)
//   4       2     offset of the last record from byte 6 (0: one record, -recordSize: empty)
//   6       ...   records, contiguous
//
// The chain runs in key order for keyed files. Free blocks form a list from the header,
// linked through their first word. Records are addressed by their position along the chain.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/engine/paradox/pxformat.h"
#include "db/engine/paradox/pxio.h"

namespace vcl::paradox {

// Orders records (or keys) by their first `parts` key fields.
class TPxKeyComparer {
public:
    struct TPart {
        int Offset = 0;         // in the record
        int Length = 0;
        bool FoldCase = false;  // ASCII letters compare without case
        bool Descending = false;
    };
    TPxKeyComparer() = default;
    explicit TPxKeyComparer(std::vector<TPart> parts) : FParts(std::move(parts)) {}
    int Parts() const { return static_cast<int>(FParts.size()); }
    const TPart& Part(int i) const { return FParts[static_cast<std::size_t>(i)]; }
    // < 0, 0, > 0 as `a` sorts before, with, after `b`, over the first `bytes` bytes of the
    // key (the whole key when -1), so that a key of leading fields or a text prefix
    // compares as a range. Both are laid out like records of the file.
    int Compare(const std::uint8_t* a, const std::uint8_t* b, int bytes = -1) const;
    // Bytes of the first `parts` parts.
    int BytesOf(int parts) const;

private:
    std::vector<TPart> FParts;
};

// How many records come before each block of a chain: a Fenwick tree over the blocks'
// counts, so that a record more or less in one block, the start of a block and the block
// of a position each cost log(blocks).
class TPxChainCounts {
public:
    template <typename TBlocks>
    void Assign(const TBlocks& blocks) {
        FTree.assign(blocks.size() + 1, 0);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            FTree[i + 1] += blocks[i].Count;
            const std::size_t up = (i + 1) + ((i + 1) & (~(i + 1) + 1));
            if (up < FTree.size()) FTree[up] += FTree[i + 1];
        }
        FTopBit = 1;
        while (FTopBit * 2 <= blocks.size()) FTopBit *= 2;
    }
    void Add(int index, int delta) {
        for (std::size_t k = static_cast<std::size_t>(index) + 1; k < FTree.size(); k += k & (~k + 1)) FTree[k] += delta;
    }
    // Records in the blocks before `index`.
    std::int64_t Start(int index) const {
        std::int64_t sum = 0;
        for (std::size_t k = static_cast<std::size_t>(index); k > 0; k -= k & (~k + 1)) sum += FTree[k];
        return sum;
    }
    // The block holding position `pos` (within the records) and the slot in it.
    int Find(std::int64_t pos, int& slot) const {
        std::size_t at = 0;
        for (std::size_t step = FTree.size() > 1 ? FTopBit : 0; step > 0; step /= 2)
            if (at + step < FTree.size() && FTree[at + step] <= pos) {
                at += step;
                pos -= FTree[at];
            }
        slot = static_cast<int>(pos);
        return static_cast<int>(at);
    }

private:
    std::vector<std::int64_t> FTree;  // 1-based
    std::size_t FTopBit = 1;
};

class TPxDataFile {
public:
    struct TBlock {
        std::uint16_t Number = 0; // block number in the file
        int Count = 0;            // records in it
    };

    // Writes a complete file of `count` records (contiguous in `records`, in chain order)
    // packed into full blocks; `header` comes from BuildDataHeader.
    static void WriteFile(const std::string& path, TPxHeader header, const std::vector<std::uint8_t>& records);

    // Opens an existing file, reads its header and walks the chain (and, when writable, the
    // free list), checking every link and count.
    void Open(const std::string& path, bool writable, bool secondaryLabel);
    // The same for a file opened (and locked) by the caller.
    void Attach(TPxFile file, bool secondaryLabel);
    // Creates a new, empty file with `header` (from BuildDataHeader).
    void Create(const std::string& path, TPxHeader header);
    void Close();
    bool IsOpen() const { return FFile.IsOpen(); }

    const std::string& Path() const { return FFile.Path(); }
    TPxFile& File() { return FFile; }
    const TPxFile& File() const { return FFile; }
    const TPxHeader& Header() const { return FHeader; }
    TPxHeader& MutableHeader() { return FHeader; }
    void SetComparer(TPxKeyComparer comparer) { FComparer = std::move(comparer); }
    const TPxKeyComparer& Comparer() const { return FComparer; }

    std::int64_t RecordCount() const { return FRecordCount; }
    int RecordSize() const { return FHeader.RecordSize; }
    const std::vector<TBlock>& Chain() const { return FChain; }
    // Position of the first record of chain block `index`.
    std::int64_t BlockStart(int index) const { return FCounts.Start(index); }

    // Copies the record at `pos` (0 <= pos < RecordCount) into `out` (RecordSize bytes).
    void Read(std::int64_t pos, std::uint8_t* out);
    std::vector<std::uint8_t> Read(std::int64_t pos);
    // The record at `pos` in the block held in memory (loading it); valid until the next
    // read or change.
    const std::uint8_t* RecordAt(std::int64_t pos);
    // True when the block of `pos` is the one held in memory (Read takes it from there).
    bool HoldsInMemory(std::int64_t pos) const;
    // The record at `pos` when a block held in memory has it (read ahead or read last),
    // else null; valid until the next read or change of the file.
    const std::uint8_t* CachedRecord(std::int64_t pos) const;
    // Reads the block of `pos` and the chain blocks after it, up to 64 KB, and returns the
    // record at `pos` (0 <= pos < RecordCount); valid as CachedRecord's.
    const std::uint8_t* ReadAhead(std::int64_t pos);
    // First record of chain block `index` (empty for an empty block).
    const std::vector<std::uint8_t>& FirstRecord(int index) const { return FFirst[static_cast<std::size_t>(index)]; }
    // Chain index of block `number`, -1 when it is not in the chain.
    int ChainIndexOf(std::uint16_t number) const;
    // LowerBound when the bound is known to lie in chain block `index` or at its end.
    std::int64_t LowerBoundIn(int index, const std::uint8_t* key, int bytes);
    // Block number holding the record at `pos`.
    std::uint16_t BlockOf(std::int64_t pos) const;
    // The first position whose record does not sort before `key` over its first `bytes` key
    // bytes (see TPxKeyComparer); `key` is laid out like a record.
    std::int64_t LowerBound(const std::uint8_t* key, int bytes = -1);
    // The first position whose record sorts after `key`.
    std::int64_t UpperBound(const std::uint8_t* key, int bytes = -1);

    // Inserts `record` so that it becomes position `pos` (RecordCount appends).
    void Insert(std::int64_t pos, const std::uint8_t* record);
    // Overwrites the record at `pos` in place.
    void Update(std::int64_t pos, const std::uint8_t* record);
    void Delete(std::int64_t pos);
    // Writes the header counters and bumps the change stamp.
    void Commit();
    // Sets or clears the index-update flag on disk.
    void SetIndexUpdateRequired(bool required);
    void Sync() { FFile.Sync(); }

    // True when another open changed the file since it was read; then Reload.
    bool ChangedOnDisk() const;
    void Reload();

private:
    void ReadHeader();
    void WalkChain();
    void WalkFreeList();
    void RebuildStarts();
    // Chain block `index` gained or lost records (the chain itself unchanged).
    void CountChanged(int index, int delta);
    void LoadBlock(std::uint16_t number);
    void StoreBlock(std::uint16_t number, const std::vector<std::uint8_t>& block);
    // Writes the block held in memory, changed in place, with its new count of `records`;
    // on failure the block is dropped.
    void WriteCachedBlock(int records);
    std::vector<std::uint8_t> ReadBlock(std::uint16_t number, const char* what);
    std::uint16_t AllocateBlock();
    void FreeBlock(std::uint16_t number);
    int Locate(std::int64_t pos, int& slot) const; // chain index for pos
    void DropReadAhead() { FAheadRecords = 0; }
    void SetLink(std::uint16_t number, int which, std::uint16_t value); // 0 next, 1 prev
    void ExpectWritable();
    void Stamp();

    TPxFile FFile;
    TPxHeader FHeader;
    TPxKeyComparer FComparer;
    bool FSecondaryLabel = false;
    std::vector<TBlock> FChain;
    TPxChainCounts FCounts;
    std::vector<std::vector<std::uint8_t>> FFirst; // first record of each chain block
    std::vector<std::uint16_t> FFree;              // the free list, head first
    std::vector<int> FIndexOf;                     // chain index by block number, -1 outside
    bool FBlockOneOrphan = false;                  // block 1 is empty and out of the chain
    std::int64_t FRecordCount = 0;
    std::uint16_t FCachedNumber = 0;
    std::vector<std::uint8_t> FCached;
    mutable int FLocateHint = -1;                  // chain index Locate found last, -1 none
    mutable std::int64_t FLocateHintStart = 0;     // its first position
    // Consecutive chain blocks read ahead, as read: FAheadRecords records from position
    // FAheadStart, block k's first at FAheadFirsts[k]. Any change to the file's blocks or
    // chain drops them.
    std::vector<std::uint8_t> FAheadBlocks;
    std::vector<std::int64_t> FAheadFirsts;
    mutable std::size_t FAheadHint = 0;            // the block CachedRecord found last
    std::int64_t FAheadStart = 0;
    std::int64_t FAheadRecords = 0;
};

// Reads a record's block header fields.
inline std::int16_t PxBlockAddSize(const std::uint8_t* block) {
    return static_cast<std::int16_t>(Le16(block + 4));
}

} // namespace vcl::paradox
