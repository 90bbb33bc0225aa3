/*
 * Reads and appends memos in block-structured files of three layouts, picked by the kind given to
 * the constructor. ReadHeader works out the block length and the next free block; Read turns a
 * block number into a file offset with the first, and Append places the next memo with the second.
 * Append stores the memo before it moves the header's counter, so a stop between the two leaves a
 * header that lags behind the data, which ReadHeader makes up for from the file size. The next
 * free block is held in memory, so when several processes append, Refresh has to come before
 * Append.
 */
#include "db/engine/dbase/dbtmemo.h"

#include <cstring>
#include <vector>

namespace vcl::dbase {

namespace {

constexpr std::uint8_t kMemoEnd = 0x1A;
constexpr std::uint8_t kMemoEnd4 = 0x1F;  // what some dBASE IV writers leave after the text
constexpr std::uint32_t kFptHeaderBytes = 512;
// Memos longer than this are taken for damage rather than read into memory.
constexpr std::int64_t kMaxMemo = std::int64_t{1} << 30;

void Put32BE(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

} // namespace

TMemoFile::TMemoFile(const std::string& path, TMemoKind kind, bool writable) : FKind(kind) {
    FFile.Open(path, writable, DBIERR_BLOBFILEMISSING);
    ReadHeader();
}

void TMemoFile::Corrupt(std::uint32_t block, const std::string& why) const {
    DBIError(DBIERR_MEMOCORRUPT, "Corrupt memo file '" + Path() + "': block " + std::to_string(block) + " " + why);
}

void TMemoFile::ReadHeader() {
    std::int64_t size = FFile.Size();
    std::uint8_t h[32] = {};
    if (size < static_cast<std::int64_t>(sizeof h))
        DBIError(DBIERR_MEMOCORRUPT, "Corrupt memo file '" + Path() + "': the file has " + std::to_string(size) +
                                         " bytes, fewer than a header");
    FFile.ReadAt(0, h, sizeof h, DBIERR_MEMOCORRUPT);
    switch (FKind) {
    case TMemoKind::Dbt3:
        FBlockSize = 512;
        FNextBlock = Get32(h);
        break;
    case TMemoKind::Dbt4: {
        FNextBlock = Get32(h);
        // The length at offset 20 wins, then the one at offset 4, then 512. The check after the
        // switch rejects a result outside 32 to 65535.
        std::uint32_t bs = Get16(h + 20);
        if (bs == 0) bs = Get32(h + 4);  // older writers keep it here
        if (bs == 0) bs = 512;
        FBlockSize = bs;
        break;
    }
    case TMemoKind::Fpt:
        FNextBlock = Get32BE(h);
        FBlockSize = (static_cast<std::uint32_t>(h[6]) << 8) | h[7];
        // Zero would break the divisions below. With length 1, block numbers are plain byte
        // offsets, which is why the range check leaves this kind out.
        if (FBlockSize == 0) FBlockSize = 1;
        break;
    case TMemoKind::None: break;
    }
    if (FKind != TMemoKind::Fpt && (FBlockSize < 32 || FBlockSize > 65535))
        DBIError(DBIERR_MEMOCORRUPT, "Corrupt memo file '" + Path() + "': block length " + std::to_string(FBlockSize));
    // Append after everything in the file, whatever the header says: a header behind the
    // data must never make us overwrite a stored memo.
    std::uint32_t first = FKind == TMemoKind::Fpt ? (kFptHeaderBytes + FBlockSize - 1) / FBlockSize : 1;
    // Rounded up, so a partly filled last block counts as used: 1025 bytes in 512-byte blocks give
    // 3, and the next memo goes to block 3 even if the header says 2.
    std::uint64_t used = (static_cast<std::uint64_t>(size) + FBlockSize - 1) / FBlockSize;
    // No memo may start inside the header. For FoxPro with 64-byte blocks `first` is (512 + 63) /
    // 64 = 8; for the dBASE kinds it is 1.
    if (FNextBlock < first) FNextBlock = first;
    if (used > FNextBlock) FNextBlock = static_cast<std::uint32_t>(std::min<std::uint64_t>(used, UINT32_MAX));
}

void TMemoFile::Refresh() { ReadHeader(); }

void TMemoFile::Create(const std::string& path, TMemoKind kind, const std::string& tableName, std::uint32_t blockSize) {
    TEngineFile f;
    f.Create(path);
    std::vector<std::uint8_t> h(512, 0);
    // The counter starts at 1 because the header takes up exactly block 0, whatever its length.
    Put32(h.data(), 1);
    if (kind == TMemoKind::Dbt3) {
        h[16] = 0x03;
    } else {
        std::string name = tableName.substr(0, 8);
        std::memcpy(h.data() + 8, name.data(), name.size());
        Put16(h.data() + 20, blockSize);
        h.resize(blockSize, 0);
    }
    f.WriteAt(0, h.data(), h.size());
}

std::string TMemoFile::Read(std::uint32_t block, bool text) const {
    std::int64_t size = FFile.Size();
    std::int64_t offset = static_cast<std::int64_t>(block) * FBlockSize;
    std::uint32_t first = FKind == TMemoKind::Fpt ? (kFptHeaderBytes + FBlockSize - 1) / FBlockSize : 1;
    if (block < first) Corrupt(block, "is inside the header");
    if (offset >= size)
        Corrupt(block, "is past the end of the file (" + std::to_string(size / FBlockSize) + " blocks)");

    if (FKind == TMemoKind::Dbt3) {
        std::string out;
        std::vector<char> chunk(4096);
        std::int64_t at = offset;
        // This layout stores no length, so the memo is read in chunks up to the first 0x1A. One
        // mark is enough, which also covers a pair split over two chunks; data that contains the
        // byte comes back cut there, whatever `text` says.
        while (at < size && static_cast<std::int64_t>(out.size()) < kMaxMemo) {
            std::size_t n = FFile.ReadSome(at, chunk.data(), chunk.size());
            if (n == 0) break;
            const void* end = std::memchr(chunk.data(), kMemoEnd, n);
            if (end) {
                out.append(chunk.data(), static_cast<const char*>(end) - chunk.data());
                return out;
            }
            out.append(chunk.data(), n);
            at += static_cast<std::int64_t>(n);
        }
        return out;  // a memo that runs to the end of the file without its mark
    }

    std::uint8_t h[8];
    if (offset + 8 > size) Corrupt(block, "has no room for its header");
    FFile.ReadAt(offset, h, sizeof h, DBIERR_MEMOCORRUPT);
    std::int64_t length;
    if (FKind == TMemoKind::Dbt4) {
        if (!(h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00))
            Corrupt(block, "does not start a memo");
        std::uint32_t stored = Get32(h + 4);
        // The stored length counts the 8 header bytes. A smaller value would wrap round in the
        // unsigned subtraction below.
        if (stored < 8) Corrupt(block, "has length " + std::to_string(stored));
        length = stored - 8;
    } else {
        length = Get32BE(h + 4);
    }
    // Checked before the string is allocated, so that a damaged length is reported instead of
    // being requested from memory.
    if (length > kMaxMemo || offset + 8 + length > size)
        Corrupt(block, "has length " + std::to_string(length) + ", past the end of the file");
    std::string out(static_cast<std::size_t>(length), '\0');
    FFile.ReadAt(offset + 8, out.data(), out.size(), DBIERR_MEMOCORRUPT);
    if (text && FKind == TMemoKind::Dbt4) {
        std::size_t cut = out.find_first_of(std::string{static_cast<char>(kMemoEnd), static_cast<char>(kMemoEnd4)});
        if (cut != std::string::npos) out.resize(cut);
    }
    return out;
}

std::uint32_t TMemoFile::Append(const std::string& data) {
    std::uint32_t block = FNextBlock;
    std::vector<std::uint8_t> bytes;
    if (FKind == TMemoKind::Dbt3) {
        bytes.assign(data.begin(), data.end());
        bytes.push_back(kMemoEnd);
        bytes.push_back(kMemoEnd);
    } else if (FKind == TMemoKind::Dbt4) {
        bytes.resize(8);
        bytes[0] = 0xFF;
        bytes[1] = 0xFF;
        bytes[2] = 0x08;
        bytes[3] = 0x00;
        // The two end marks added below are not counted: 100 bytes of data store the length 108,
        // while 110 bytes are written.
        Put32(bytes.data() + 4, static_cast<std::uint32_t>(data.size() + 8));
        bytes.insert(bytes.end(), data.begin(), data.end());
        // Readers that take the stored length as the length of the data stop here.
        bytes.push_back(kMemoEnd4);
        bytes.push_back(kMemoEnd);
    } else {
        bytes.resize(8);
        Put32BE(bytes.data(), 1);
        Put32BE(bytes.data() + 4, static_cast<std::uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    // Memos fill whole blocks. In 512-byte blocks 502 bytes of dBASE IV data make 8 + 502 + 2 =
    // 512, one block; 503 bytes take two, the rest zeros.
    std::size_t blocks = (bytes.size() + FBlockSize - 1) / FBlockSize;
    bytes.resize(blocks * FBlockSize, 0);
    // Block numbers have 32 bits. The test comes before the first write, so a full file stays as
    // it was.
    if (static_cast<std::uint64_t>(block) + blocks > UINT32_MAX)
        DBIError(DBIERR_RECTOOBIG, "Memo file '" + Path() + "' is full");
    FFile.WriteAt(static_cast<std::int64_t>(block) * FBlockSize, bytes.data(), bytes.size());
    FNextBlock = block + static_cast<std::uint32_t>(blocks);
    std::uint8_t next[4];
    if (FKind == TMemoKind::Fpt) Put32BE(next, FNextBlock);
    else Put32(next, FNextBlock);
    FFile.WriteAt(0, next, sizeof next);
    return block;
}

} // namespace vcl::dbase
