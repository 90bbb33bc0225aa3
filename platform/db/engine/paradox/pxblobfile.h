#pragma once
// The blob file (.MB) of a table: values of M, B, F, O and G fields longer than the leader
// kept in the record.
//
// A 4096-byte header block, then blocks of 4096-byte units. Every block starts with its
// type (u8) and its size in units (u16):
//
//   TYPE  BLOCK        LAYOUT
//   0     header       0x03 u16 modification count, then constants
//   2     one blob     0x03 u32 length, 0x07 u16 modification number, data from 0x09
//                      (graphics: 8 more bytes before the data, counted in the length)
//   3     small blobs  12-byte header, 64 five-byte entries at 12 + 5 i: data offset / 16,
//                      allocated length / 16, u16 modification number, length mod 16
//                      (1..16); data in 16-byte chunks from 0x150
//   4     free
//
// A record points at a blob with the block's offset in the upper 24 bits of a u32 and, in
// the low byte, 0xFF for a type-2 block or the entry number in a type-3 block.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db/engine/paradox/pxio.h"

namespace vcl::paradox {

class TPxBlobFile {
public:
    struct TPlace {
        std::uint32_t Pointer = 0;      // offset | index, as stored in the record
        std::uint16_t Modification = 0;
    };

    void Open(const std::string& path, bool writable);
    void Create(const std::string& path);
    void Close();
    bool IsOpen() const { return FFile.IsOpen(); }
    const std::string& Path() const { return FFile.Path(); }

    // Reads the blob `pointer` refers to; `length` is the record's length of the value.
    // Every offset and length is checked against the file; `what` names the field in errors.
    std::string Read(std::uint32_t pointer, std::uint32_t length, bool graphic, const std::string& what) const;
    // Stores a new blob and returns where it lives.
    TPlace Write(const std::string& data, bool graphic);
    // Releases a blob written before; blobs are never changed in place.
    void Free(std::uint32_t pointer);
    void Sync() { FFile.Sync(); }
    // Reads the block layout again after another open changed the file.
    void Rescan() { Walk(); }

private:
    struct TSubBlock {
        std::vector<bool> Chunks = std::vector<bool>(256, false); // 16-byte chunks in use
        int UsedEntries = 0;
        std::uint64_t FreeEntries = ~0ull; // bit i: entry i is free
    };
    void Walk();
    void LoadSubBlock(std::int64_t pos, const std::vector<std::uint8_t>& head);
    std::int64_t AllocateUnits(int units);
    void ReleaseUnits(std::int64_t pos, int units);
    std::uint16_t NextModification();

    TPxFile FFile;
    std::map<std::int64_t, int> FFree;         // free blocks: offset -> units
    std::map<std::int64_t, TSubBlock> FSub;    // type-3 blocks by offset
    std::int64_t FEnd = 0;                     // end of the last block
};

} // namespace vcl::paradox
