#pragma once
// Internal: memo files. Memo fields of a record hold the number of the block where their
// memo starts.
//
//   .DBT, dBASE III (512-byte blocks)
//   block 0:  0 4 next free block (the end of the file)   16 1 version 0x03
//   a memo:   its bytes from the start of its block, ended by 0x1A 0x1A
//
//   .DBT, dBASE IV and later
//   block 0:  0 4 next free block   8 8 table name   20 2 block length
//   a memo:   0 2 0xFFFF   2 2 0x0008   4 4 length including these 8 bytes   8.. the bytes
//
//   .FPT, FoxPro (big-endian)
//   header:   0 4 next free block   6 2 block length   (the header fills 512 bytes)
//   a memo:   0 4 type (0 picture, 1 text, 2 object)   4 4 length   8.. the bytes
//
// New memos are always appended (and the old blocks left unused), so that a memo a stored
// record points to is never overwritten.

#include <cstdint>
#include <string>

#include "db/engine/dbase/dbfformat.h"

namespace vcl::dbase {

class TMemoFile {
public:
    // Opens and checks the header; DBIERR_BLOBFILEMISSING when the file is missing.
    TMemoFile(const std::string& path, TMemoKind kind, bool writable);
    // Writes an empty memo file (dBASE III or IV layout).
    static void Create(const std::string& path, TMemoKind kind, const std::string& tableName,
                       std::uint32_t blockSize = 512);

    const std::string& Path() const { return FFile.Path(); }
    TMemoKind Kind() const { return FKind; }
    std::uint32_t BlockSize() const { return FBlockSize; }

    // The memo starting at `block`; text memos stop at an end-of-text mark. Raises
    // DBIERR_MEMOCORRUPT naming the file and the block when the block is past the end or
    // its header is damaged.
    std::string Read(std::uint32_t block, bool text) const;
    // Appends `data` and returns its first block.
    std::uint32_t Append(const std::string& data);
    // Re-reads the next free block (another process may have appended).
    void Refresh();
    void Sync() { FFile.Sync(); }

private:
    [[noreturn]] void Corrupt(std::uint32_t block, const std::string& why) const;
    void ReadHeader();

    TEngineFile FFile;
    TMemoKind FKind;
    std::uint32_t FBlockSize = 512;
    std::uint32_t FNextBlock = 1;
};

} // namespace vcl::dbase
