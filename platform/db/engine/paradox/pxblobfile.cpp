/*
 * Stores and fetches long field values in a file made of 4096-byte units. A writable open walks
 * the block chain and builds in-memory maps of free blocks and of small-blob blocks; Write and
 * Free use these maps and update them along with the file. Short plain values share a small-blob
 * block, while graphics and longer values get a block of their own. Read relies on the file alone
 * and checks the pointer and length it is given against what is stored there. The maps describe
 * the file as last walked, so a change made through another open calls for a rescan before
 * writing.
 */
#include "db/engine/paradox/pxblobfile.h"

#include <cstring>

#include "db/engine/paradox/pxerror.h"
#include "db/engine/paradox/pxformat.h"

namespace vcl::paradox {

namespace {

constexpr std::int64_t unitSize = 4096;
constexpr std::size_t subHeaderSize = 12;
constexpr int subEntries = 64;
// Chunk 21: the 12-byte header and 64 five-byte entries end at byte 332, and 336 is the next
// multiple of 16.
constexpr int subFirstChunk = 0x150 / 16;
constexpr std::size_t singleHeaderSize = 9;
constexpr std::size_t graphicExtra = 8;
constexpr std::size_t smallBlobLimit = 0x0800;

enum : std::uint8_t { mbHeader = 0, mbSingle = 2, mbSub = 3, mbFree = 4 };

std::string At(std::int64_t pos) { return "offset " + std::to_string(pos); }

} // namespace

// A read-only open skips the walk, so the free maps and FEnd are filled only by a writable open,
// Create or Rescan.
void TPxBlobFile::Open(const std::string& path, bool writable) {
    FFile.Open(path, writable);
    if (FFile.Size() < unitSize) PxCorrupt(path, "the blob file is shorter than its header block");
    std::uint8_t head[3];
    FFile.ReadAt(0, head, sizeof head, "the header");
    if (head[0] != mbHeader) PxCorrupt(path, "the first block is not a blob file header");
    if (writable) Walk();
}

void TPxBlobFile::Create(const std::string& path) {
    FFile.Create(path);
    std::vector<std::uint8_t> head(static_cast<std::size_t>(unitSize), 0);
    head[0] = mbHeader;
    PutLe16(head.data() + 1, 1);
    const std::uint8_t constants[] = {0x82, 0x73, 0x02, 0x00, 0x29};
    std::memcpy(head.data() + 5, constants, sizeof constants);
    PutLe16(head.data() + 0x0B, 0x1000);
    PutLe16(head.data() + 0x0D, 0x1000);
    head[0x10] = 0x10;
    PutLe16(head.data() + 0x11, subEntries);
    PutLe16(head.data() + 0x13, static_cast<std::uint16_t>(smallBlobLimit));
    PutLe16(head.data() + 0x29, 0x02A1);
    FFile.WriteAt(0, head.data(), head.size());
    FFile.Sync();
    FFree.clear();
    FSub.clear();
    FEnd = unitSize;
}

void TPxBlobFile::Close() {
    FFile.Close();
    FFree.clear();
    FSub.clear();
}

// Steps from block to block by their unit counts. Only the first 332 bytes of each are read,
// enough for the type, the count and a full entry table.
void TPxBlobFile::Walk() {
    FFree.clear();
    FSub.clear();
    const std::int64_t size = FFile.Size();
    std::int64_t pos = unitSize;
    std::vector<std::uint8_t> head(subHeaderSize + 5 * subEntries);
    while (pos + 3 <= size) {
        std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(head.size()), size - pos));
        std::fill(head.begin(), head.end(), 0);
        FFile.ReadAt(pos, head.data(), n, "a blob block");
        // A zero count would keep the walk from advancing, so it is rejected. The last block may
        // lack less than one unit: in a file of 10000 bytes, a block at 8192 may claim 1 unit but
        // not 2.
        const int units = Le16(head.data() + 1);
        // Some writers leave the last block short of its full size; reads check their
        // bytes against the file anyway.
        if (units == 0 || (pos + units * unitSize > size && pos + units * unitSize - size >= unitSize))
            PxCorrupt(Path(), "the block at " + At(pos) + " claims " + std::to_string(units) + " units");
        switch (head[0]) {
        case mbSingle: break;
        case mbSub:
            if (units != 1) PxCorrupt(Path(), "the small-blob block at " + At(pos) + " is not one unit long");
            LoadSubBlock(pos, head);
            break;
        case mbFree: FFree[pos] = units; break;
        default: PxCorrupt(Path(), "the block at " + At(pos) + " has unknown type " + std::to_string(head[0]));
        }
        pos += units * unitSize;
    }
    // After a short last block this lies past the physical end, which keeps new blocks on unit
    // boundaries.
    FEnd = pos;
}

// Rebuilds the occupancy of one small-blob block from its entry table. An entry with offset 21 and
// length 3 marks chunks 21 to 23 as used and clears its bit in FreeEntries.
void TPxBlobFile::LoadSubBlock(std::int64_t pos, const std::vector<std::uint8_t>& head) {
    TSubBlock sub;
    // The header and entry table occupy these chunks; marking them used keeps blob data from being
    // placed over them.
    for (int i = 0; i < subFirstChunk; ++i) sub.Chunks[static_cast<std::size_t>(i)] = true;
    for (int e = 0; e < subEntries; ++e) {
        const std::uint8_t* p = head.data() + subHeaderSize + 5 * e;
        // A zero offset or a zero last-chunk length marks a deleted entry, which stays free.
        if (p[0] == 0 || p[4] == 0) continue;
        if (p[0] < subFirstChunk || p[1] == 0 || p[0] + p[1] > 256)
            PxCorrupt(Path(), "entry " + std::to_string(e) + " of the small-blob block at " + At(pos) + " lies outside it");
        sub.FreeEntries &= ~(1ull << e);
        ++sub.UsedEntries;
        for (int c = p[0]; c < p[0] + p[1]; ++c) sub.Chunks[static_cast<std::size_t>(c)] = true;
    }
    FSub[pos] = sub;
}

// The pointer carries both the block and the place in it: 0x20FF means the single blob at offset
// 8192, and 0x2003 means entry 3 of the small-blob block there. The record's length must agree
// with the stored one before any data is read.
std::string TPxBlobFile::Read(std::uint32_t pointer, std::uint32_t length, bool graphic, const std::string& what) const {
    const std::int64_t pos = pointer & 0xFFFFFF00u;
    const int index = static_cast<int>(pointer & 0xFF);
    const std::int64_t size = FFile.Size();
    if (pos < unitSize || pos + 3 > size)
        PxCorrupt(Path(), "the blob of " + what + " points to " + At(pos) + ", outside the blob file");
    std::uint8_t head[subHeaderSize + 5 * subEntries] = {};
    FFile.ReadAt(pos, head, static_cast<std::size_t>(std::min<std::int64_t>(sizeof head, size - pos)), "a blob block");
    const std::int64_t units = Le16(head + 1);
    // Capped at the file size because the last block may be physically shorter than its unit count
    // says.
    const std::int64_t blockEnd = std::min(pos + units * unitSize, size);
    if (index == 0xFF) {
        if (head[0] != mbSingle)
            PxCorrupt(Path(), "the blob of " + what + " points to a block of type " + std::to_string(head[0]) + " at " + At(pos));
        std::uint32_t stored = Le32(head + 3);
        std::size_t start = singleHeaderSize;
        // Graphics normally store 8 extra bytes in front, counted in the length: a 100-byte
        // picture is stored as 108 and its data starts at byte 17. A graphic whose stored length
        // equals the record's is read from byte 9.
        if (graphic && stored == length + graphicExtra) start += graphicExtra;
        else if (stored != length)
            PxCorrupt(Path(), "the blob of " + what + " at " + At(pos) + " holds " + std::to_string(stored) +
                                  " bytes, the record says " + std::to_string(length));
        if (pos + static_cast<std::int64_t>(start) + length > blockEnd)
            PxCorrupt(Path(), "the blob of " + what + " at " + At(pos) + " runs past its block");
        std::string out(length, '\0');
        FFile.ReadAt(pos + static_cast<std::int64_t>(start), out.data(), length, "a blob");
        return out;
    }
    if (head[0] != mbSub)
        PxCorrupt(Path(), "the blob of " + what + " points to a block of type " + std::to_string(head[0]) + " at " + At(pos));
    if (index >= subEntries)
        PxCorrupt(Path(), "the blob of " + what + " names entry " + std::to_string(index) + " of a small-blob block");
    const std::uint8_t* e = head + subHeaderSize + 5 * index;
    if (e[0] == 0 || e[4] == 0 || e[1] == 0)
        PxCorrupt(Path(), "the blob of " + what + " names a deleted entry at " + At(pos));
    // The last chunk is counted by its used bytes: 3 chunks with 8 in the last make 2 * 16 + 8 =
    // 40.
    const std::uint32_t stored = (e[1] - 1u) * 16u + e[4];
    if (stored != length)
        PxCorrupt(Path(), "the blob of " + what + " at " + At(pos) + " holds " + std::to_string(stored) +
                              " bytes, the record says " + std::to_string(length));
    const std::int64_t start = pos + e[0] * 16;
    if (start + length > blockEnd) PxCorrupt(Path(), "the blob of " + what + " at " + At(pos) + " runs past its block");
    std::string out(length, '\0');
    FFile.ReadAt(start, out.data(), length, "a blob");
    return out;
}

// Advances the counter in the file header, so the number persists across opens. It wraps from
// 65535 to 1, skipping 0.
std::uint16_t TPxBlobFile::NextModification() {
    std::uint8_t b[2];
    FFile.ReadAt(3, b, 2, "the header");
    std::uint16_t m = static_cast<std::uint16_t>(Le16(b) + 1);
    if (m == 0) m = 1;
    PutLe16(b, m);
    FFile.WriteAt(3, b, 2);
    return m;
}

// Takes the free block with the lowest offset that is large enough, or else extends the end of the
// file. The caller must write the block header itself, since nothing is written at the returned
// offset here.
std::int64_t TPxBlobFile::AllocateUnits(int units) {
    for (auto it = FFree.begin(); it != FFree.end(); ++it) {
        if (it->second < units) continue;
        const std::int64_t pos = it->first;
        const int rest = it->second - units;
        FFree.erase(it);
        // The remainder needs its own header to keep the chain walkable: taking 2 units from a
        // 5-unit block at 8192 leaves 3 free units at 16384.
        if (rest > 0) {
            std::uint8_t head[3] = {mbFree, 0, 0};
            PutLe16(head + 1, static_cast<std::uint16_t>(rest));
            FFile.WriteAt(pos + units * unitSize, head, sizeof head);
            FFree[pos + units * unitSize] = rest;
        }
        return pos;
    }
    const std::int64_t pos = FEnd;
    // A record keeps the offset in a 32-bit pointer whose low byte is the index, so blocks must
    // stay below this limit.
    if (pos + units * unitSize > 0xFFFFFF00ll) PxRaise(TPxError::InvalidRequest, Path(), "The blob file is full");
    FEnd += units * unitSize;
    return pos;
}

// Only the three header bytes are overwritten; the old data stays behind them. Neighbouring free
// blocks are not merged.
void TPxBlobFile::ReleaseUnits(std::int64_t pos, int units) {
    std::uint8_t head[3] = {mbFree, 0, 0};
    PutLe16(head + 1, static_cast<std::uint16_t>(units));
    FFile.WriteAt(pos, head, sizeof head);
    FFree[pos] = units;
}

TPxBlobFile::TPlace TPxBlobFile::Write(const std::string& data, bool graphic) {
    const std::uint16_t mod = NextModification();
    if (!graphic && data.size() < smallBlobLimit) {
        const int chunks = static_cast<int>((data.size() + 15) / 16);
        // The first pass tries the existing small-blob blocks and adds an empty one if none fits.
        // The second pass then succeeds, because a value under 2048 bytes needs at most 128 chunks
        // and a new block has 235 free.
        for (int pass = 0; pass < 2; ++pass) {
            for (auto& [pos, sub] : FSub) {
                if (sub.FreeEntries == 0) continue;
                int run = 0, start = -1;
                for (int c = subFirstChunk; c < 256 && start < 0; ++c) {
                    // Counts consecutive free chunks, starting over at each used one, and stops at
                    // the first run that is long enough.
                    run = sub.Chunks[static_cast<std::size_t>(c)] ? 0 : run + 1;
                    if (run == chunks) start = c - chunks + 1;
                }
                if (start < 0) continue;
                // Picks the highest free entry, so a new block fills from 63 downwards. The check
                // for zero above matters because __builtin_clzll is undefined for 0.
                int entry = 63 - __builtin_clzll(sub.FreeEntries);
                std::vector<std::uint8_t> body(static_cast<std::size_t>(chunks) * 16, 0);
                std::memcpy(body.data(), data.data(), data.size());
                // Data goes out before the entry that refers to it, and the maps change only after
                // both writes, so a failed write leaves them as they were.
                FFile.WriteAt(pos + start * 16, body.data(), body.size());
                std::uint8_t e[5];
                e[0] = static_cast<std::uint8_t>(start);
                e[1] = static_cast<std::uint8_t>(chunks);
                PutLe16(e + 2, mod);
                // For non-empty data this is 1 to 16: 40 bytes give 8, and 32 bytes give 16 rather
                // than 0, which would read as deleted.
                e[4] = static_cast<std::uint8_t>(data.size() - (chunks - 1) * 16u);
                FFile.WriteAt(pos + static_cast<std::int64_t>(subHeaderSize) + 5 * entry, e, sizeof e);
                for (int c = start; c < start + chunks; ++c) sub.Chunks[static_cast<std::size_t>(c)] = true;
                sub.FreeEntries &= ~(1ull << entry);
                ++sub.UsedEntries;
                // Blocks start at multiples of 4096, so the low byte of the offset is free for the
                // entry number.
                return {static_cast<std::uint32_t>(pos) | static_cast<std::uint32_t>(entry), mod};
            }
            if (pass == 0) {
                const std::int64_t pos = AllocateUnits(1);
                std::vector<std::uint8_t> block(static_cast<std::size_t>(unitSize), 0);
                block[0] = mbSub;
                PutLe16(block.data() + 1, 1);
                FFile.WriteAt(pos, block.data(), block.size());
                TSubBlock sub;
                for (int i = 0; i < subFirstChunk; ++i) sub.Chunks[static_cast<std::size_t>(i)] = true;
                FSub[pos] = sub;
            }
        }
    }
    const std::size_t headerLength = singleHeaderSize + (graphic ? graphicExtra : 0);
    // Rounds up to whole units, header included: 4087 plain bytes fit in one unit, 4088 need two.
    const int units = static_cast<int>((headerLength + data.size() + unitSize - 1) / unitSize);
    const std::int64_t pos = AllocateUnits(units);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(units * unitSize), 0);
    block[0] = mbSingle;
    PutLe16(block.data() + 1, static_cast<std::uint16_t>(units));
    PutLe32(block.data() + 3, static_cast<std::uint32_t>(data.size() + (graphic ? graphicExtra : 0)));
    PutLe16(block.data() + 7, mod);
    std::memcpy(block.data() + headerLength, data.data(), data.size());
    FFile.WriteAt(pos, block.data(), block.size());
    return {static_cast<std::uint32_t>(pos) | 0xFFu, mod};
}

// Pointers outside the known blocks, or that do not match the block type, are ignored. Freeing the
// same pointer twice in a row is harmless too, since the first call leaves a free block or a
// zeroed entry.
void TPxBlobFile::Free(std::uint32_t pointer) {
    const std::int64_t pos = pointer & 0xFFFFFF00u;
    const int index = static_cast<int>(pointer & 0xFF);
    if (pos < unitSize || pos >= FEnd) return;
    std::uint8_t head[3];
    FFile.ReadAt(pos, head, sizeof head, "a blob block");
    if (index == 0xFF) {
        if (head[0] == mbSingle) ReleaseUnits(pos, Le16(head + 1));
        return;
    }
    auto it = FSub.find(pos);
    if (head[0] != mbSub || it == FSub.end() || index >= subEntries) return;
    std::uint8_t e[5];
    FFile.ReadAt(pos + static_cast<std::int64_t>(subHeaderSize) + 5 * index, e, sizeof e, "a blob entry");
    if (e[0] == 0 || e[4] == 0) return;
    TSubBlock& sub = it->second;
    for (int c = e[0]; c < e[0] + e[1] && c < 256; ++c) sub.Chunks[static_cast<std::size_t>(c)] = false;
    sub.FreeEntries |= 1ull << index;
    --sub.UsedEntries;
    std::uint8_t zero[5] = {};
    FFile.WriteAt(pos + static_cast<std::int64_t>(subHeaderSize) + 5 * index, zero, sizeof zero);
    // An emptied block goes back to the general free list, where a large blob can use it too. The
    // erase invalidates the sub reference, so it must come after its last use.
    if (sub.UsedEntries == 0) {
        FSub.erase(it);
        ReleaseUnits(pos, 1);
    }
}

} // namespace vcl::paradox
