#pragma once
// TRowStore: the rows of a result kept compactly as they are fetched, for reading back in
// any order.
//
// A row is stored as
//   null bitmap      (columns + 7) / 8 bytes, bit c set when column c is NULL
//   values           per non-null column in order, by the column's kind:
//                      rkInteger  zigzag varint (1 byte for -64..63, at most 10)
//                      rkDouble   8 bytes, host order
//                      rkBytes    varint length, then the bytes
// in chunks of memory that only grow; a row never spans two chunks. Each row costs its
// encoded bytes plus an 8-byte locator.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/types.h"

namespace vcl {

enum TRowStoreKind : std::uint8_t { rkInteger, rkDouble, rkBytes };

class TRowStore {
public:
    // Empties the store and sets the kinds of the columns.
    void Reset(std::vector<TRowStoreKind> kinds);
    void Clear() { Reset({}); }
    int ColumnCount() const { return static_cast<int>(FKinds.size()); }
    TRowStoreKind Kind(int column) const { return FKinds[static_cast<size_t>(column)]; }

    // Builds a row: one Put per column in order, then EndRow; CancelRow drops a half-built one.
    void PutNull();
    void PutInteger(Int64 value);
    void PutDouble(double value);
    void PutBytes(std::string_view bytes);
    void EndRow();
    void CancelRow();

    Int64 Count() const { return static_cast<Int64>(FRows.size()); }
    // Bytes held: chunks, locators and the row being built.
    std::size_t MemoryUsage() const;

    // Reads the columns of one row in order: for each column, IsNull, then one read (or
    // Skip) that moves on to the next column.
    class TReader {
    public:
        TReader(const TRowStore& store, Int64 row);
        int Column() const { return FColumn; }
        bool IsNull() const { return (FNulls[FColumn >> 3] >> (FColumn & 7)) & 1; }
        Int64 Integer();
        double Double();
        std::string_view Bytes();
        void Skip();

    private:
        const TRowStore& FStore;
        const std::uint8_t* FNulls;
        const std::uint8_t* FPos;
        int FColumn = 0;
    };

private:
    static constexpr std::size_t kChunkSize = 256 * 1024;
    void PutVarint(std::uint64_t v);

    std::vector<TRowStoreKind> FKinds;
    std::vector<std::unique_ptr<std::uint8_t[]>> FChunks;
    std::vector<std::size_t> FChunkSizes;  // capacity of each chunk
    std::size_t FUsed = 0;                 // bytes used in the last chunk
    std::vector<std::uint64_t> FRows;      // chunk index << 32 | offset
    std::vector<std::uint8_t> FBuild;      // the row being built
    int FBuildColumn = 0;
};

} // namespace vcl
