/*
 * Keeps the records of a Paradox data file in a chain of linked blocks and serves them by
 * position. Opening reads the header and walks the chain, which fills in-memory lists of the
 * blocks, their counts and their first records; lookups by position or key search those lists and
 * then load a block. Insert, Update and Delete write blocks at once but change the header in
 * memory, so a run of them has to end with Commit. One cached block and one read-ahead run serve
 * the reads, and writes drop the run first.
 */
#include "db/engine/paradox/pxdatafile.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "db/engine/paradox/pxerror.h"

namespace vcl::paradox {

namespace {

// Folds ASCII letters alone; bytes from 0x80 up compare as they are, whatever the code page.
std::uint8_t Upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

// The unsigned byte order is the value order, because the field encodings are built to sort that
// way.
int CompareBytes(const std::uint8_t* a, const std::uint8_t* b, int n, bool fold) {
    for (int i = 0; i < n; ++i) {
        std::uint8_t x = fold ? Upper(a[i]) : a[i];
        std::uint8_t y = fold ? Upper(b[i]) : b[i];
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::string BlockName(int number) { return "block " + std::to_string(number); }

// How much of the chain one read ahead takes.
constexpr std::size_t kReadAheadBytes = 64 * 1024;

} // namespace

// Compares the key parts in order, each at its own offset, so both arguments must be laid out like
// records. A negative `bytes` takes the whole key; otherwise that many key bytes count, and the
// last part may be cut. With parts of 4 and 10 bytes and bytes = 6, the first part and 2 bytes of
// the second are compared. A descending part turns its own result round and leaves the others
// alone.
int TPxKeyComparer::Compare(const std::uint8_t* a, const std::uint8_t* b, int bytes) const {
    int left = bytes < 0 ? INT32_MAX : bytes;
    for (const TPart& p : FParts) {
        if (left <= 0) break;
        const int n = std::min(p.Length, left);
        int c = CompareBytes(a + p.Offset, b + p.Offset, n, p.FoldCase);
        if (c != 0) return p.Descending ? -c : c;
        left -= n;
    }
    return 0;
}

// Gives the `bytes` argument for a Compare on the first `parts` parts; a number above the part
// count means the whole key.
int TPxKeyComparer::BytesOf(int parts) const {
    int n = 0;
    for (int i = 0; i < parts && i < Parts(); ++i) n += FParts[static_cast<std::size_t>(i)].Length;
    return n;
}

// Builds the complete file in memory and writes it in one go, keeping the records in the order
// given and filling each block before starting the next.
void TPxDataFile::WriteFile(const std::string& path, TPxHeader header, const std::vector<std::uint8_t>& records) {
    const int rs = header.RecordSize;
    const int perBlock = header.RecordsPerBlock();
    const std::size_t count = records.size() / static_cast<std::size_t>(rs);
    // Rounds up: 25 records at 10 per block give (25 + 9) / 10 = 3 blocks, holding 10, 10 and 5.
    const std::size_t blocks = (count + static_cast<std::size_t>(perBlock) - 1) / static_cast<std::size_t>(perBlock);
    // Block numbers are 16-bit words in the links and the header, which caps the count.
    if (blocks > 0xFFFF) PxRaise(TPxError::InvalidRequest, path, "The table is full");
    const std::size_t bs = static_cast<std::size_t>(header.BlockSize());
    std::vector<std::uint8_t> file(header.Raw.size() + blocks * bs, 0);
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint8_t* p = file.data() + header.Raw.size() + b * bs;
        const std::size_t from = b * static_cast<std::size_t>(perBlock);
        const std::size_t n = std::min(count - from, static_cast<std::size_t>(perBlock));
        // Block numbers start at 1, so index b is block b + 1: its next link is b + 2 and its back
        // link is b, with 0 ending the chain both ways.
        PutLe16(p, b + 1 < blocks ? static_cast<std::uint16_t>(b + 2) : 0);
        PutLe16(p + 2, static_cast<std::uint16_t>(b));
        // The count word holds the offset of the last record, not the count: 5 records of 100
        // bytes store 400, and an empty block stores -100.
        PutLe16(p + 4, static_cast<std::uint16_t>((static_cast<int>(n) - 1) * rs));
        std::memcpy(p + pxBlockHeaderSize, records.data() + from * static_cast<std::size_t>(rs), n * static_cast<std::size_t>(rs));
    }
    header.NumRecords = static_cast<std::uint32_t>(count);
    header.FileBlocks = header.BlocksInUse = static_cast<std::uint16_t>(blocks);
    header.FirstBlock = blocks ? 1 : 0;
    header.LastBlock = static_cast<std::uint16_t>(blocks);
    header.FirstFreeBlock = 0;
    StorePxHeader(header);
    std::copy(header.Raw.begin(), header.Raw.end(), file.begin());
    TPxFile f;
    f.Create(path);
    f.WriteAt(0, file.data(), file.size());
    f.Sync();
}

// Opens into a local file first, so a failure there leaves the file held so far untouched.
void TPxDataFile::Open(const std::string& path, bool writable, bool secondaryLabel) {
    TPxFile file;
    file.Open(path, writable);
    Attach(std::move(file), secondaryLabel);
}

// Takes over the file. The header comes first because the walks need its sizes and block numbers,
// and the free list comes after the chain because it is checked against the blocks in use. Readers
// skip the free list, as they allocate nothing.
void TPxDataFile::Attach(TPxFile file, bool secondaryLabel) {
    FSecondaryLabel = secondaryLabel;
    FFile = std::move(file);
    ReadHeader();
    WalkChain();
    if (FFile.Writable()) WalkFreeList();
}

// Writes header.Raw as it stands, so the caller must have stored the fields in it already. The
// table starts with an empty chain, and the first Insert allocates a block.
void TPxDataFile::Create(const std::string& path, TPxHeader header) {
    FFile.Create(path);
    FHeader = std::move(header);
    FFile.WriteAt(0, FHeader.Raw.data(), FHeader.Raw.size());
    FFile.Sync();
    FChain.clear();
    FFirst.clear();
    FFree.clear();
    FBlockOneOrphan = false;
    FCachedNumber = 0;
    RebuildStarts();
}

void TPxDataFile::Close() {
    DropReadAhead();
    FFile.Close();
    FChain.clear();
    FFirst.clear();
    FCounts.Assign(std::vector<TBlock>{});
    FLocateHint = -1;
    FFree.clear();
    FCachedNumber = 0;
    FRecordCount = 0;
}

// The header gives its own length at offset 2, so the fixed part is read first and then the whole.
void TPxDataFile::ReadHeader() {
    const std::int64_t size = FFile.Size();
    if (size < static_cast<std::int64_t>(pxFixedHeaderSize))
        PxCorrupt(Path(), "the file is shorter than a table header");
    std::vector<std::uint8_t> fixed = FFile.ReadAt(0, pxFixedHeaderSize, "the header");
    std::uint16_t headerSize = Le16(fixed.data() + 2);
    if (headerSize < pxFixedHeaderSize || headerSize > size)
        PxCorrupt(Path(), "header size " + std::to_string(headerSize) + " does not fit the file");
    FHeader = ParsePxHeader(Path(), FFile.ReadAt(0, headerSize, "the header"), TPxShape::Data, FSecondaryLabel);
    // The offset of the block after the last one is the size the file must reach; a longer file is
    // accepted.
    const std::int64_t needed = FHeader.BlockOffset(FHeader.FileBlocks + 1);
    if (size < needed)
        PxCorrupt(Path(), "the header counts " + std::to_string(FHeader.FileBlocks) + " blocks but the file holds only " +
                              std::to_string((size - FHeader.HeaderSize) / FHeader.BlockSize()));
}

// Follows the next links from FirstBlock and reads the block header and first record of every
// block in the chain. The first records stay in FFirst, parallel to FChain, so a key search can
// pick its block without further reads.
void TPxDataFile::WalkChain() {
    DropReadAhead();
    FChain.clear();
    FFirst.clear();
    FCachedNumber = 0;
    const int rs = FHeader.RecordSize;
    const int capacity = FHeader.RecordsPerBlock();
    std::vector<bool> seen(static_cast<std::size_t>(FHeader.FileBlocks) + 1, false);
    std::uint16_t previous = 0;
    std::uint16_t number = FHeader.FirstBlock;
    std::vector<std::uint8_t> head(static_cast<std::size_t>(pxBlockHeaderSize + rs));
    while (number != 0) {
        if (number > FHeader.FileBlocks)
            PxCorrupt(Path(), "the block chain leads to block " + std::to_string(number) + " beyond the " +
                                  std::to_string(FHeader.FileBlocks) + " blocks of the file");
        // Without this check a link back to an earlier block would keep the loop running forever.
        if (seen[number]) PxCorrupt(Path(), "the block chain returns to " + BlockName(number));
        seen[number] = true;
        FFile.ReadAt(FHeader.BlockOffset(number), head.data(), head.size(), "a data block");
        std::uint16_t back = Le16(head.data() + 2);
        if (back != previous)
            PxCorrupt(Path(), BlockName(number) + " links back to block " + std::to_string(back) + " instead of block " +
                                  std::to_string(previous));
        int add = PxBlockAddSize(head.data());
        // The offset must be a whole number of records and give a count from 0 to the block's
        // capacity; -rs is the empty block.
        if ((add % rs) != 0 || add / rs + 1 < 0 || add / rs + 1 > capacity)
            PxCorrupt(Path(), BlockName(number) + " claims an impossible record count (last record at " +
                                  std::to_string(add) + ")");
        int count = add / rs + 1;
        FChain.push_back({number, count});
        FFirst.emplace_back(count > 0 ? std::vector<std::uint8_t>(head.begin() + pxBlockHeaderSize, head.end())
                                      : std::vector<std::uint8_t>());
        previous = number;
        number = Le16(head.data());
    }
    if (FHeader.LastBlock != previous && !FChain.empty())
        PxCorrupt(Path(), "the block chain ends at block " + std::to_string(previous) + " but the header says " +
                              std::to_string(FHeader.LastBlock));
    // Block 1 is not kept on the free list. When it is outside the chain and marked empty, this
    // flag is what makes it available to AllocateBlock.
    FBlockOneOrphan = false;
    if (FHeader.FileBlocks >= 1 && !seen[1]) {
        std::uint8_t b[pxBlockHeaderSize];
        FFile.ReadAt(FHeader.BlockOffset(1), b, sizeof b, "a data block");
        FBlockOneOrphan = PxBlockAddSize(b) == -rs;
    }
    RebuildStarts();
}

// Loads the free list in file order, so FFree.front() matches the header's FirstFreeBlock. Marking
// the blocks as used on the way also catches a list that loops or runs into the chain.
void TPxDataFile::WalkFreeList() {
    FFree.clear();
    std::vector<bool> used(static_cast<std::size_t>(FHeader.FileBlocks) + 1, false);
    for (const TBlock& b : FChain) used[b.Number] = true;
    std::uint16_t number = FHeader.FirstFreeBlock;
    while (number != 0) {
        if (number > FHeader.FileBlocks || used[number] || number == 1)
            PxCorrupt(Path(), "the free block list leads to block " + std::to_string(number) +
                                  ", which is in use or beyond the file");
        used[number] = true;
        FFree.push_back(number);
        std::uint8_t b[2];
        FFile.ReadAt(FHeader.BlockOffset(number), b, sizeof b, "a free block");
        number = Le16(b);
    }
}

// Gives -1 for a block outside the chain, such as a free one, and for a number past the end of the
// table.
int TPxDataFile::ChainIndexOf(std::uint16_t number) const {
    return number < FIndexOf.size() ? FIndexOf[number] : -1;
}

// Lower bound within one block chosen by the caller. The result lies between the block's start and
// the position after its last record, so a key that belongs to another block gives one of these
// ends.
std::int64_t TPxDataFile::LowerBoundIn(int index, const std::uint8_t* key, int bytes) {
    const TBlock& b = FChain[static_cast<std::size_t>(index)];
    if (b.Count == 0) return FCounts.Start(index);
    LoadBlock(b.Number);
    int l = 0, h = b.Count;
    while (l < h) {
        int m = (l + h) / 2;
        if (FComparer.Compare(FCached.data() + pxBlockHeaderSize + m * RecordSize(), key, bytes) < 0)
            l = m + 1;
        else
            h = m;
    }
    return FCounts.Start(index) + l;
}

// Derives the lookup data from FChain again. Needed after blocks join or leave the chain, since
// that shifts the chain indexes; when a single count changes, CountChanged is enough.
void TPxDataFile::RebuildStarts() {
    DropReadAhead();
    FLocateHint = -1;
    FIndexOf.assign(static_cast<std::size_t>(FHeader.FileBlocks) + 1, -1);
    for (std::size_t i = 0; i < FChain.size(); ++i) FIndexOf[FChain[i].Number] = static_cast<int>(i);
    FCounts.Assign(FChain);
    std::int64_t total = 0;
    for (const TBlock& b : FChain) total += b.Count;
    FRecordCount = total;
}

// The cheaper counterpart of RebuildStarts: the chain keeps its shape, so FIndexOf remains valid.
// The hint has to go because its start position may have moved.
void TPxDataFile::CountChanged(int index, int delta) {
    DropReadAhead();
    FLocateHint = -1;
    FCounts.Add(index, delta);
    FRecordCount += delta;
}

std::vector<std::uint8_t> TPxDataFile::ReadBlock(std::uint16_t number, const char* what) {
    auto block = FFile.ReadAt(FHeader.BlockOffset(number), static_cast<std::size_t>(FHeader.BlockSize()), what);
    return block;
}

// Makes `number` the cached block, reading it unless it is there already.
void TPxDataFile::LoadBlock(std::uint16_t number) {
    if (FCachedNumber == number && !FCached.empty()) return;
    // Cleared before the read, so a failed read cannot leave half-filled bytes under a valid
    // number.
    FCachedNumber = 0;
    FCached.resize(static_cast<std::size_t>(FHeader.BlockSize()));
    FFile.ReadAt(FHeader.BlockOffset(number), FCached.data(), FCached.size(), "a data block");
    FCachedNumber = number;
    const int rs = FHeader.RecordSize;
    int add = PxBlockAddSize(FCached.data());
    if ((add % rs) != 0 || add / rs + 1 < 0 || add / rs + 1 > FHeader.RecordsPerBlock()) {
        FCachedNumber = 0;
        PxCorrupt(Path(), BlockName(number) + " claims an impossible record count (last record at " +
                              std::to_string(add) + ")");
    }
}

// Writes the cached block after it was changed in place. It starts at offset 4, past the two
// links, which the change did not touch. If the write fails the cache is dropped, because it no
// longer matches the file.
void TPxDataFile::WriteCachedBlock(int records) {
    DropReadAhead();
    // One write from the record count word to the last record: the bytes after it are
    // the same in memory and in the file.
    const std::size_t to = pxBlockHeaderSize + static_cast<std::size_t>(records) * static_cast<std::size_t>(RecordSize());
    try {
        FFile.WriteAt(FHeader.BlockOffset(FCachedNumber) + 4, FCached.data() + 4, to - 4);
    } catch (...) {
        FCachedNumber = 0;
        FCached.clear();
        throw;
    }
}

// Writes a whole block and then makes it the cached one; after a failed write the cache still
// holds what it had before.
void TPxDataFile::StoreBlock(std::uint16_t number, const std::vector<std::uint8_t>& block) {
    DropReadAhead();
    FFile.WriteAt(FHeader.BlockOffset(number), block.data(), block.size());
    FCached = block;
    FCachedNumber = number;
}

// `which` is 0 for the next link and 1 for the back link. The cached copy is patched as well,
// since later changes take the block from memory and not from the file.
void TPxDataFile::SetLink(std::uint16_t number, int which, std::uint16_t value) {
    DropReadAhead();
    std::uint8_t b[2];
    PutLe16(b, value);
    FFile.WriteAt(FHeader.BlockOffset(number) + 2 * which, b, 2);
    if (FCachedNumber == number) PutLe16(FCached.data() + 2 * which, value);
}

// Finds the chain index and the slot in the block for a record position. With blocks of 10, 10 and
// 5 records, position 12 is index 1, slot 2. Callers index FChain with the result, so the chain
// must not be empty.
int TPxDataFile::Locate(std::int64_t pos, int& slot) const {
    // Reads mostly go along the chain: the block found last, or the one after it.
    if (FLocateHint >= 0) {
        std::int64_t start = FLocateHintStart;
        for (int idx = FLocateHint; idx < static_cast<int>(FChain.size()) && idx <= FLocateHint + 1; ++idx) {
            const int count = FChain[static_cast<std::size_t>(idx)].Count;
            if (pos >= start && pos < start + count) {
                FLocateHint = idx;
                FLocateHintStart = start;
                slot = static_cast<int>(pos - start);
                return idx;
            }
            start += count;
        }
    }
    int idx = 0;
    if (pos >= 0 && pos < FRecordCount) {
        idx = FCounts.Find(pos, slot);
    } else {
        // Past the end (or before the start): the last block, as the positions run on.
        idx = std::max(0, static_cast<int>(FChain.size()) - 1);
        // For the same three blocks, position 25 gives index 2 and slot 25 - 20 = 5, one past the
        // last record; the reading methods reject such a slot.
        slot = static_cast<int>(pos - FCounts.Start(idx));
        return idx;
    }
    FLocateHint = idx;
    FLocateHintStart = pos - slot;
    return idx;
}

// Returns the record if it is in the read-ahead run or the cached block, and nullptr when a read
// is needed. It does no file access, and the pointer holds until that memory is next replaced.
const std::uint8_t* TPxDataFile::CachedRecord(std::int64_t pos) const {
    if (pos >= FAheadStart && pos - FAheadStart < FAheadRecords) {
        // The run's blocks in turn from the one found last: scans step one record at a time.
        std::size_t k = std::min(FAheadHint, FAheadFirsts.size() - 1);
        while (pos < FAheadFirsts[k]) --k;
        while (k + 1 < FAheadFirsts.size() && pos >= FAheadFirsts[k + 1]) ++k;
        FAheadHint = k;
        return FAheadBlocks.data() + k * static_cast<std::size_t>(FHeader.BlockSize()) + pxBlockHeaderSize +
               static_cast<std::size_t>(pos - FAheadFirsts[k]) * static_cast<std::size_t>(RecordSize());
    }
    if (pos < 0 || pos >= FRecordCount || FCached.empty() || FCachedNumber == 0) return nullptr;
    int slot = 0;
    const TBlock& b = FChain[static_cast<std::size_t>(Locate(pos, slot))];
    if (b.Number != FCachedNumber || slot >= PxBlockAddSize(FCached.data()) / RecordSize() + 1) return nullptr;
    return FCached.data() + pxBlockHeaderSize + static_cast<std::size_t>(slot) * static_cast<std::size_t>(RecordSize());
}

// Reads the block holding `pos` and the blocks after it in the chain, up to 64 KB but at least one
// block: 16 blocks of 4 KB, or 2 of 32 KB. Returns the record at `pos`; CachedRecord then serves
// the rest of the run.
const std::uint8_t* TPxDataFile::ReadAhead(std::int64_t pos) {
    DropReadAhead();
    int slot = 0;
    const int first = Locate(pos, slot);
    const std::size_t bs = static_cast<std::size_t>(FHeader.BlockSize());
    const std::size_t rs = static_cast<std::size_t>(RecordSize());
    int end = first + 1;
    while (end < static_cast<int>(FChain.size()) && static_cast<std::size_t>(end - first + 1) * bs <= kReadAheadBytes) ++end;
    FAheadBlocks.resize(static_cast<std::size_t>(end - first) * bs);
    // Blocks that follow each other in the file as in the chain come in one read.
    for (int i = first; i < end;) {
        // Blocks numbered 3, 4, 5, 9 take two reads, one for 3 to 5 and one for 9.
        int j = i + 1;
        while (j < end && FChain[static_cast<std::size_t>(j)].Number == FChain[static_cast<std::size_t>(j) - 1].Number + 1) ++j;
        FFile.ReadAt(FHeader.BlockOffset(FChain[static_cast<std::size_t>(i)].Number),
                     FAheadBlocks.data() + static_cast<std::size_t>(i - first) * bs, static_cast<std::size_t>(j - i) * bs,
                     "a data block");
        i = j;
    }
    FAheadFirsts.clear();
    std::int64_t at = pos - slot;
    for (int i = first; i < end; ++i) {
        const TBlock& b = FChain[static_cast<std::size_t>(i)];
        const std::uint8_t* block = FAheadBlocks.data() + static_cast<std::size_t>(i - first) * bs;
        const int add = PxBlockAddSize(block);
        if (add % RecordSize() != 0 || add / RecordSize() + 1 > FHeader.RecordsPerBlock())
            PxCorrupt(Path(), BlockName(b.Number) + " claims an impossible record count (last record at " +
                                  std::to_string(add) + ")");
        // Positions are counted with the numbers from FChain, so a block that has shrunk on disk
        // since would yield slots without records.
        if (add / RecordSize() + 1 < b.Count)
            PxCorrupt(Path(), BlockName(b.Number) + " holds fewer records than when the table was read");
        FAheadFirsts.push_back(at);
        at += b.Count;
    }
    // Set last, after the blocks have passed their checks, so a read that throws does not leave a
    // run that looks valid.
    FAheadStart = pos - slot;
    FAheadRecords = at - FAheadStart;
    FAheadHint = 0;
    return FAheadBlocks.data() + pxBlockHeaderSize + static_cast<std::size_t>(slot) * rs;
}

void TPxDataFile::Read(std::int64_t pos, std::uint8_t* out) {
    int slot = 0;
    int idx = Locate(pos, slot);
    const TBlock& b = FChain[static_cast<std::size_t>(idx)];
    LoadBlock(b.Number);
    if (slot >= PxBlockAddSize(FCached.data()) / RecordSize() + 1)
        PxCorrupt(Path(), BlockName(b.Number) + " holds fewer records than when the table was read");
    std::memcpy(out, FCached.data() + pxBlockHeaderSize + slot * RecordSize(), static_cast<std::size_t>(RecordSize()));
}

// Like Read but without the copy: the pointer leads into the read-ahead run or the cached block,
// and loading another block or changing the table may invalidate it.
const std::uint8_t* TPxDataFile::RecordAt(std::int64_t pos) {
    if (const std::uint8_t* p = CachedRecord(pos)) return p;
    int slot = 0;
    const TBlock& b = FChain[static_cast<std::size_t>(Locate(pos, slot))];
    LoadBlock(b.Number);
    if (slot >= PxBlockAddSize(FCached.data()) / RecordSize() + 1)
        PxCorrupt(Path(), BlockName(b.Number) + " holds fewer records than when the table was read");
    return FCached.data() + pxBlockHeaderSize + static_cast<std::size_t>(slot) * static_cast<std::size_t>(RecordSize());
}

std::vector<std::uint8_t> TPxDataFile::Read(std::int64_t pos) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(RecordSize()));
    Read(pos, out.data());
    return out;
}

// Looks at the single cached block; the read-ahead run does not count.
bool TPxDataFile::HoldsInMemory(std::int64_t pos) const {
    if (FCached.empty() || FCachedNumber == 0) return false;
    int slot = 0;
    return FChain[static_cast<std::size_t>(Locate(pos, slot))].Number == FCachedNumber;
}

std::uint16_t TPxDataFile::BlockOf(std::int64_t pos) const {
    int slot = 0;
    return FChain[static_cast<std::size_t>(Locate(pos, slot))].Number;
}

// Returns the first position whose record does not sort before the key, or the record count when
// there is none. The records must be in the comparer's order.
std::int64_t TPxDataFile::LowerBound(const std::uint8_t* key, int bytes) {
    // The last non-empty block whose first record sorts before the key holds the bound, or
    // the bound is the start of the block after it.
    int lo = 0, hi = static_cast<int>(FChain.size()) - 1, found = -1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        // Empty blocks have no first record to compare, so the probe moves on to the next block
        // that has one. If there is none up to `hi`, the search goes on to the left of `mid`.
        int probe = mid;
        while (probe <= hi && FChain[static_cast<std::size_t>(probe)].Count == 0) ++probe;
        if (probe > hi) {
            hi = mid - 1;
            continue;
        }
        if (FComparer.Compare(FFirst[static_cast<std::size_t>(probe)].data(), key, bytes) < 0) {
            found = probe;
            lo = probe + 1;
        } else {
            hi = mid - 1;
        }
    }
    // No block starts before the key, so the bound is the very first position.
    if (found < 0) return 0;
    return LowerBoundIn(found, key, bytes);
}

// Returns the first position whose record sorts after the key, so UpperBound minus LowerBound is
// the number of matches. With blocks starting at 10, 20, 20 and 30 and key 20, LowerBound searches
// the first block and this one the third, because `<=` also accepts an equal first record.
std::int64_t TPxDataFile::UpperBound(const std::uint8_t* key, int bytes) {
    int lo = 0, hi = static_cast<int>(FChain.size()) - 1, found = -1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int probe = mid;
        while (probe <= hi && FChain[static_cast<std::size_t>(probe)].Count == 0) ++probe;
        if (probe > hi) {
            hi = mid - 1;
            continue;
        }
        if (FComparer.Compare(FFirst[static_cast<std::size_t>(probe)].data(), key, bytes) <= 0) {
            found = probe;
            lo = probe + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (found < 0) return 0;
    const TBlock& b = FChain[static_cast<std::size_t>(found)];
    LoadBlock(b.Number);
    int l = 0, h = b.Count;
    while (l < h) {
        int m = (l + h) / 2;
        if (FComparer.Compare(FCached.data() + pxBlockHeaderSize + m * RecordSize(), key, bytes) <= 0)
            l = m + 1;
        else
            h = m;
    }
    return FCounts.Start(found) + l;
}

void TPxDataFile::ExpectWritable() {
    if (!FFile.Writable()) PxRaise(TPxError::InvalidRequest, Path(), "The table is open for reading only");
}

// Takes the front of the free list, then an unused block 1, and grows the file as the last resort.
// The header changes in memory; the caller must write the block itself.
std::uint16_t TPxDataFile::AllocateBlock() {
    if (!FFree.empty()) {
        std::uint16_t n = FFree.front();
        FFree.erase(FFree.begin());
        FHeader.FirstFreeBlock = FFree.empty() ? 0 : FFree.front();
        return n;
    }
    if (FBlockOneOrphan) {
        FBlockOneOrphan = false;
        return 1;
    }
    if (FHeader.FileBlocks == 0xFFFF) PxRaise(TPxError::InvalidRequest, Path(), "The table is full");
    return ++FHeader.FileBlocks;
}

// Overwrites the block with zeros and an empty count word and puts it at the front of the free
// list. Block 1 gets the flag instead, since WalkFreeList refuses it on the list; the empty mark
// lets WalkChain recognise it at the next open.
void TPxDataFile::FreeBlock(std::uint16_t number) {
    std::vector<std::uint8_t> block(static_cast<std::size_t>(FHeader.BlockSize()), 0);
    PutLe16(block.data() + 4, static_cast<std::uint16_t>(-FHeader.RecordSize));
    if (number == 1) {
        FBlockOneOrphan = true;
    } else {
        PutLe16(block.data(), FHeader.FirstFreeBlock);
        FFree.insert(FFree.begin(), number);
        FHeader.FirstFreeBlock = number;
    }
    StoreBlock(number, block);
}

// Puts the record before the one now at `pos`, or at the end when `pos` is the record count. It
// does not check the order, so the caller finds the position, for example with LowerBound.
void TPxDataFile::Insert(std::int64_t pos, const std::uint8_t* record) {
    ExpectWritable();
    const int rs = RecordSize();
    const int capacity = FHeader.RecordsPerBlock();
    const std::size_t bs = static_cast<std::size_t>(FHeader.BlockSize());
    if (FChain.empty()) {
        std::uint16_t n = AllocateBlock();
        std::vector<std::uint8_t> block(bs, 0);
        std::memcpy(block.data() + pxBlockHeaderSize, record, static_cast<std::size_t>(rs));
        StoreBlock(n, block);
        FChain.push_back({n, 1});
        FFirst.emplace_back(record, record + rs);
        FHeader.FirstBlock = FHeader.LastBlock = n;
        FHeader.BlocksInUse = 1;
        RebuildStarts();
        return;
    }
    // At a block boundary the record goes to the end of the earlier block.
    int idx = 0, slot = 0;
    // Locating the predecessor and stepping one slot on also works at the end of the table, where
    // `pos` itself has no record yet.
    if (pos > 0) {
        idx = Locate(pos - 1, slot);
        ++slot;
    }
    const bool last = idx + 1 == static_cast<int>(FChain.size());
    // When the earlier block is full but the next has room, the record becomes the first of the
    // next block, which saves a split. With capacity 10 and counts 10 and 4, position 10 moves
    // from index 0, slot 10 to index 1, slot 0.
    if (FChain[static_cast<std::size_t>(idx)].Count >= capacity && slot == FChain[static_cast<std::size_t>(idx)].Count &&
        !last && FChain[static_cast<std::size_t>(idx) + 1].Count < capacity) {
        ++idx;
        slot = 0;
    }
    TBlock& b = FChain[static_cast<std::size_t>(idx)];
    LoadBlock(b.Number);
    if (b.Count < capacity) {
        // In the block held in memory, which is dropped if the write fails.
        std::uint8_t* recs = FCached.data() + pxBlockHeaderSize;
        std::memmove(recs + (slot + 1) * rs, recs + slot * rs, static_cast<std::size_t>((b.Count - slot) * rs));
        std::memcpy(recs + slot * rs, record, static_cast<std::size_t>(rs));
        // The old count times the record size is the offset of the last record now that there is
        // one more.
        PutLe16(FCached.data() + 4, static_cast<std::uint16_t>(b.Count * rs));
        WriteCachedBlock(b.Count + 1);
        // Raised after the write, so a failed write leaves the chain's counts as they were.
        ++b.Count;
        if (slot == 0) FFirst[static_cast<std::size_t>(idx)].assign(record, record + rs);
        CountChanged(idx, 1);
        return;
    }
    std::vector<std::uint8_t> block = FCached;
    std::uint8_t* recs = block.data() + pxBlockHeaderSize;

    // Split: a record appended after the last block starts a new block (so that loading in
    // key order fills blocks); otherwise the upper half moves to the new block.
    std::vector<std::uint8_t> all(static_cast<std::size_t>((b.Count + 1) * rs));
    std::memcpy(all.data(), recs, static_cast<std::size_t>(slot * rs));
    std::memcpy(all.data() + slot * rs, record, static_cast<std::size_t>(rs));
    std::memcpy(all.data() + (slot + 1) * rs, recs + slot * rs, static_cast<std::size_t>((b.Count - slot) * rs));
    const int total = b.Count + 1;
    // A full block of 10 gives total = 11: appending at the end of the table keeps 10 and starts a
    // block with 1, while a split elsewhere keeps 5 and moves 6.
    const int keep = last && slot == b.Count ? b.Count : total / 2;
    const std::uint16_t oldNumber = b.Number;
    const std::uint16_t next = Le16(block.data());
    const std::uint16_t fresh = AllocateBlock();

    std::vector<std::uint8_t> right(bs, 0);
    PutLe16(right.data(), next);
    PutLe16(right.data() + 2, oldNumber);
    PutLe16(right.data() + 4, static_cast<std::uint16_t>((total - keep - 1) * rs));
    std::memcpy(right.data() + pxBlockHeaderSize, all.data() + keep * rs, static_cast<std::size_t>((total - keep) * rs));
    // The new block is written before the old one links to it, so the forward chain does not pass
    // through an unwritten block.
    StoreBlock(fresh, right);
    if (next != 0)
        SetLink(next, 1, fresh);
    else
        FHeader.LastBlock = fresh;

    std::vector<std::uint8_t> left(bs, 0);
    PutLe16(left.data(), fresh);
    PutLe16(left.data() + 2, Le16(block.data() + 2));
    PutLe16(left.data() + 4, static_cast<std::uint16_t>((keep - 1) * rs));
    std::memcpy(left.data() + pxBlockHeaderSize, all.data(), static_cast<std::size_t>(keep * rs));
    StoreBlock(oldNumber, left);

    FChain[static_cast<std::size_t>(idx)].Count = keep;
    // The insertion may move the elements of FChain, so `b` must not be used from here on. FFirst
    // gets its entry at the same index to stay parallel.
    FChain.insert(FChain.begin() + idx + 1, TBlock{fresh, total - keep});
    FFirst[static_cast<std::size_t>(idx)].assign(all.begin(), all.begin() + rs);
    FFirst.insert(FFirst.begin() + idx + 1,
                  std::vector<std::uint8_t>(all.begin() + keep * rs, all.begin() + (keep + 1) * rs));
    FHeader.BlocksInUse = static_cast<std::uint16_t>(FChain.size());
    RebuildStarts();
}

// Overwrites the record where it is. A changed key must still sort at `pos`, or the binary
// searches stop finding records. The edit is made on a copy, so a failed write leaves the cached
// block unchanged.
void TPxDataFile::Update(std::int64_t pos, const std::uint8_t* record) {
    ExpectWritable();
    int slot = 0;
    int idx = Locate(pos, slot);
    const TBlock& b = FChain[static_cast<std::size_t>(idx)];
    LoadBlock(b.Number);
    std::vector<std::uint8_t> block = FCached;
    std::memcpy(block.data() + pxBlockHeaderSize + slot * RecordSize(), record, static_cast<std::size_t>(RecordSize()));
    StoreBlock(b.Number, block);
    if (slot == 0) FFirst[static_cast<std::size_t>(idx)].assign(record, record + RecordSize());
}

// Closes the gap within the block and clears the slot left over at the end. Neighbouring blocks
// are not merged; a block leaves the chain once its last record is gone.
void TPxDataFile::Delete(std::int64_t pos) {
    ExpectWritable();
    const int rs = RecordSize();
    int slot = 0;
    int idx = Locate(pos, slot);
    TBlock& b = FChain[static_cast<std::size_t>(idx)];
    LoadBlock(b.Number);
    std::vector<std::uint8_t> block = FCached;
    std::uint8_t* recs = block.data() + pxBlockHeaderSize;
    std::memmove(recs + slot * rs, recs + (slot + 1) * rs, static_cast<std::size_t>((b.Count - slot - 1) * rs));
    std::memset(recs + (b.Count - 1) * rs, 0, static_cast<std::size_t>(rs));
    --b.Count;
    if (b.Count > 0) {
        PutLe16(block.data() + 4, static_cast<std::uint16_t>((b.Count - 1) * rs));
        StoreBlock(b.Number, block);
        if (slot == 0) FFirst[static_cast<std::size_t>(idx)].assign(recs, recs + rs);
        CountChanged(idx, -1);
        return;
    }
    // Copied out because `b` refers to an element that is erased below.
    const std::uint16_t number = b.Number;
    const std::uint16_t prev = idx > 0 ? FChain[static_cast<std::size_t>(idx) - 1].Number : 0;
    const std::uint16_t next =
        idx + 1 < static_cast<int>(FChain.size()) ? FChain[static_cast<std::size_t>(idx) + 1].Number : 0;
    // The neighbours are linked to each other before FreeBlock overwrites the block; at either end
    // of the chain the header field takes the place of the missing neighbour.
    if (prev != 0)
        SetLink(prev, 0, next);
    else
        FHeader.FirstBlock = next;
    if (next != 0)
        SetLink(next, 1, prev);
    else
        FHeader.LastBlock = prev;
    FreeBlock(number);
    FChain.erase(FChain.begin() + idx);
    FFirst.erase(FFirst.begin() + idx);
    FHeader.BlocksInUse = static_cast<std::uint16_t>(FChain.size());
    RebuildStarts();
}

void TPxDataFile::Stamp() {
    if (FHeader.HasExtension()) {
        auto now = static_cast<std::uint32_t>(std::time(nullptr));
        // Moves on by at least one even when commits fall within the same second: a stored 1000
        // with the clock still at 1000 becomes 1001.
        FHeader.UpdateTime = std::max(now, FHeader.UpdateTime + 1);
    } else {
        FHeader.ChangeCounter = static_cast<std::uint16_t>(FHeader.ChangeCounter + 1 == 0 ? 1 : FHeader.ChangeCounter + 1);
    }
}

// Brings the header up to date after changes whose blocks are already written. The first 0x78
// bytes go out, the same range that ChangedOnDisk compares.
void TPxDataFile::Commit() {
    ExpectWritable();
    FHeader.NumRecords = static_cast<std::uint32_t>(FRecordCount);
    FHeader.BlocksInUse = static_cast<std::uint16_t>(FChain.size());
    Stamp();
    StorePxHeader(FHeader);
    FFile.WriteAt(0, FHeader.Raw.data(), std::min<std::size_t>(FHeader.Raw.size(), 0x78));
}

// Writes this one byte straight away, without a Commit or a new stamp. Raw is changed too, so that
// ChangedOnDisk does not take our own write for someone else's.
void TPxDataFile::SetIndexUpdateRequired(bool required) {
    ExpectWritable();
    FHeader.IndexUpdateRequired = required ? 1 : 0;
    FHeader.Raw[0x4F] = FHeader.IndexUpdateRequired;
    FFile.WriteAt(0x4F, &FHeader.Raw[0x4F], 1);
}

// Compares the start of the header on disk with the bytes last read or stored here. A header that
// cannot be read counts as changed.
bool TPxDataFile::ChangedOnDisk() const {
    const std::size_t n = std::min<std::size_t>(FHeader.Raw.size(), 0x78);
    std::vector<std::uint8_t> now(n);
    try {
        FFile.ReadAt(0, now.data(), n, "the header");
    } catch (const EPxError&) {
        return true;
    }
    return !std::equal(now.begin(), now.end(), FHeader.Raw.begin());
}

// Reads everything again through the file already open. Positions and record pointers obtained
// earlier no longer hold, and header changes that were not committed are lost.
void TPxDataFile::Reload() {
    ReadHeader();
    WalkChain();
    if (FFile.Writable()) WalkFreeList();
}

} // namespace vcl::paradox
