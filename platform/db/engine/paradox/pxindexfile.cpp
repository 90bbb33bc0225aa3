/*
 * Builds, reads and updates the tree of an index file over the block chain of a table: a leaf
 * entry holds the first key of a table block, its number and its record count, and the entries
 * above lead to index blocks and carry sums of those counts. Write lays the tree out from the
 * leaves up and replaces the file as a whole. Reading starts with Open, which fills the header,
 * key length and table block count that the later checks rely on. FindBlock and Adjust then
 * descend from the root one level at a time, while Matches gathers the leaves and compares them
 * with the chain.
 */
#include "db/engine/paradox/pxindexfile.h"

#include <algorithm>
#include <cstring>

#include "db/engine/paradox/pxcodec.h"
#include "db/engine/paradox/pxerror.h"

namespace vcl::paradox {

namespace {

// Bounds the descent loops and the recursion of Collect. Even at two entries per block, the least
// Write accepts, 16 levels lead to 65536 blocks, more than a 16-bit block number can name.
constexpr int maxLevels = 16;

// An entry of the level being built. Child is a table block on the lowest level and an index block
// above it.
struct TNode {
    std::vector<std::uint8_t> Key;
    std::uint16_t Child = 0;
    // Records below the entry, kept uncapped so that the sums of higher levels are built from true
    // values.
    int Count = 0;
};

} // namespace

// Each pass of the loop packs one level into blocks and leaves one node per block for the next
// pass, until a single block, the root, remains. Errors are raised before the file is replaced, so
// a failed build leaves the old one in place.
void TPxIndexFile::Write(const std::string& path, const TPxDataFile& data, std::uint8_t fileType, int keyFields,
                         bool sync) {
    const TPxHeader& dh = data.Header();
    std::vector<TPxField> key(dh.Fields.begin(), dh.Fields.begin() + keyFields);
    int keyLength = 0;
    for (const TPxField& f : key) keyLength += f.Length;
    TPxHeader h = BuildIndexHeader(fileType, key, dh.TableName, dh.BlockCode, dh.SortOrder);
    // An entry is the key plus three 2-byte values: child block, record count and a zero. A 4-byte
    // key gives 10 bytes, so a 2 KB block holds (2048 - 6) / 10 = 204 entries.
    const int entrySize = keyLength + 6;
    const int perBlock = (h.BlockSize() - pxBlockHeaderSize) / entrySize;
    // With one entry per block a level would be as long as the one below it and never shrink to a
    // root; with none, the division for the block count would be by zero.
    if (perBlock < 2) PxRaise(TPxError::InvalidRequest, path, "The key is too long for an index block");

    std::vector<TNode> level;
    for (int i = 0; i < static_cast<int>(data.Chain().size()); ++i) {
        const auto& b = data.Chain()[static_cast<std::size_t>(i)];
        // An empty block has no first record to take a key from. Matches skips the same blocks,
        // and the two must agree.
        if (b.Count == 0) continue;
        const auto& first = data.FirstRecord(i);
        level.push_back({std::vector<std::uint8_t>(first.begin(), first.begin() + keyLength), b.Number, b.Count});
    }

    std::vector<std::vector<std::uint8_t>> blocks;
    std::uint32_t entries = 0;
    int levels = 0;
    do {
        ++levels;
        std::vector<TNode> upper;
        const std::size_t firstBlock = blocks.size();
        // An empty table still gets one block, without entries, so that there is a root to point
        // at.
        const std::size_t count = std::max<std::size_t>(1, (level.size() + perBlock - 1) / perBlock);
        for (std::size_t bi = 0; bi < count; ++bi) {
            std::vector<std::uint8_t> block(static_cast<std::size_t>(h.BlockSize()), 0);
            const std::size_t from = bi * static_cast<std::size_t>(perBlock);
            const std::size_t to = std::min(level.size(), from + static_cast<std::size_t>(perBlock));
            const auto number = static_cast<std::uint16_t>(firstBlock + bi + 1);
            // The first two words link to the next and previous block of the same level; 0 ends
            // the chain on either side.
            PutLe16(block.data(), bi + 1 < count ? static_cast<std::uint16_t>(number + 1) : 0);
            PutLe16(block.data() + 2, bi > 0 ? static_cast<std::uint16_t>(number - 1) : 0);
            // Holds the offset of the last entry, not a count: three entries of 10 bytes store 20,
            // and an empty block stores -10. ReadIndexBlock reverses this.
            PutLe16(block.data() + 4, static_cast<std::uint16_t>((static_cast<int>(to - from) - 1) * entrySize));
            int below = 0;
            for (std::size_t e = from; e < to; ++e) {
                std::uint8_t* p = block.data() + pxBlockHeaderSize + (e - from) * static_cast<std::size_t>(entrySize);
                std::memcpy(p, level[e].Key.data(), static_cast<std::size_t>(keyLength));
                PxPutInt(p + keyLength, 2, level[e].Child);
                PxPutInt(p + keyLength + 2, 2, std::min(level[e].Count, 32767));
                PxPutInt(p + keyLength + 4, 2, 0);
                below += level[e].Count;
                ++entries;
            }
            if (from < to) upper.push_back({level[from].Key, number, below});
            blocks.push_back(std::move(block));
        }
        if (blocks.size() > 0xFFFF) PxRaise(TPxError::InvalidRequest, path, "The index is too large");
        level = std::move(upper);
    } while (level.size() > 1);

    // Entries of all levels count here. With 204 per block, 500 table blocks give 3 leaf blocks
    // and a root of 3 entries: 503 entries, 4 blocks, 2 levels.
    h.NumRecords = entries;
    h.FileBlocks = h.BlocksInUse = static_cast<std::uint16_t>(blocks.size());
    h.FirstBlock = 1;
    h.LastBlock = static_cast<std::uint16_t>(blocks.size());
    // Levels are appended from the leaves up, so the root is the last block and block 1 is the
    // first leaf.
    h.IndexRoot = static_cast<std::uint16_t>(blocks.size());
    h.IndexLevels = static_cast<std::uint8_t>(levels);
    // Has to precede the copy of h.Raw, which would otherwise lack the counters set above.
    StorePxHeader(h);
    std::vector<std::uint8_t> file = h.Raw;
    for (const auto& b : blocks) file.insert(file.end(), b.begin(), b.end());
    ReplaceFileAtomically(path, file, sync);
}

void TPxIndexFile::Open(const std::string& path, const TPxDataFile& data, int keyFields, bool writable) {
    if (writable) {
        try {
            FFile.Open(path, true);
        } catch (const EPxError&) {
            FFile.Open(path, false);  // then Adjust declines and the tree is rewritten
        }
    } else {
        FFile.Open(path, false);
    }
    const std::int64_t size = FFile.Size();
    if (size < static_cast<std::int64_t>(pxFixedHeaderSize)) PxCorrupt(path, "the file is shorter than an index header");
    // The header's length is stored inside it, so the fixed part is read first and the whole
    // header once that length is known to fit the file.
    auto fixed = FFile.ReadAt(0, pxFixedHeaderSize, "the header");
    std::uint16_t headerSize = Le16(fixed.data() + 2);
    if (headerSize < pxFixedHeaderSize || headerSize > size)
        PxCorrupt(path, "header size " + std::to_string(headerSize) + " does not fit the file");
    FHeader = ParsePxHeader(path, FFile.ReadAt(0, headerSize, "the header"), TPxShape::Index, false);
    if (FHeader.NumFields != keyFields)
        PxCorrupt(path, "the index has " + std::to_string(FHeader.NumFields) + " key fields, the table " +
                            std::to_string(keyFields));
    // Types and lengths must agree with the table's because keys are later compared byte for byte
    // with the start of its records.
    FKeyLength = 0;
    for (int i = 0; i < keyFields; ++i) {
        const TPxField& mine = FHeader.Fields[static_cast<std::size_t>(i)];
        const TPxField& theirs = data.Header().Fields[static_cast<std::size_t>(i)];
        if (mine.Type != theirs.Type || mine.Length != theirs.Length)
            PxCorrupt(path, "key field " + std::to_string(i + 1) + " does not match the table's field");
        FKeyLength += mine.Length;
    }
    // The offset of the block after the last one is the smallest size the file may have.
    if (size < FHeader.BlockOffset(FHeader.FileBlocks + 1))
        PxCorrupt(path, "the header counts " + std::to_string(FHeader.FileBlocks) + " blocks but the file is shorter");
    if (FHeader.IndexRoot < 1 || FHeader.IndexRoot > FHeader.FileBlocks)
        PxCorrupt(path, "the root block " + std::to_string(FHeader.IndexRoot) + " is not in the file");
    if (FHeader.IndexLevels < 1 || FHeader.IndexLevels > maxLevels)
        PxCorrupt(path, "the index claims " + std::to_string(FHeader.IndexLevels) + " levels");
    // Upper limit for the table block numbers in leaf entries. Adjust also compares it with the
    // table's present count to notice that the table has changed size since Open.
    FDataBlocks = data.Header().FileBlocks;
}

std::vector<std::uint8_t> TPxIndexFile::ReadIndexBlock(std::uint16_t number, int& count) const {
    if (number < 1 || number > FHeader.FileBlocks)
        PxCorrupt(Path(), "an entry leads to block " + std::to_string(number) + " outside the file");
    ++FBlockReads;
    auto block = FFile.ReadAt(FHeader.BlockOffset(number), static_cast<std::size_t>(FHeader.BlockSize()), "an index block");
    // Read as signed because an empty block stores minus one entry size, which gives a count of 0.
    // The remainder is tested as well, since division rounds toward zero and would let -5 pass as
    // an empty block.
    int add = static_cast<std::int16_t>(Le16(block.data() + 4));
    const int rs = FHeader.RecordSize;
    if (add % rs != 0 || add / rs + 1 < 0 || add / rs + 1 > FHeader.RecordsPerBlock())
        PxCorrupt(Path(), "block " + std::to_string(number) + " claims an impossible entry count");
    count = add / rs + 1;
    return block;
}

// Appends the leaf entries below a block from left to right, so `out` follows the order of the
// tree. The range check must come first because `seen` is indexed by the block number; marking
// blocks turns a loop or a shared child into an error.
void TPxIndexFile::Collect(std::uint16_t number, int level, std::vector<TLeaf>& out, std::vector<bool>& seen) const {
    if (number < 1 || number > FHeader.FileBlocks)
        PxCorrupt(Path(), "an entry leads to block " + std::to_string(number) + " outside the file");
    if (seen[number]) PxCorrupt(Path(), "the tree reaches block " + std::to_string(number) + " twice");
    seen[number] = true;
    int count = 0;
    auto block = ReadIndexBlock(number, count);
    const int rs = FHeader.RecordSize;
    for (int e = 0; e < count; ++e) {
        const std::uint8_t* p = block.data() + pxBlockHeaderSize + e * rs;
        std::int32_t child = 0, below = 0;
        if (!PxGetInt(p + FKeyLength, 2, child) || child < 1)
            PxCorrupt(Path(), "block " + std::to_string(number) + " has an entry without a child block");
        PxGetInt(p + FKeyLength + 2, 2, below);
        if (level == 1) {
            if (child > FDataBlocks)
                PxCorrupt(Path(), "an entry leads to table block " + std::to_string(child) + " beyond the table");
            out.push_back({std::vector<std::uint8_t>(p, p + FKeyLength), static_cast<std::uint16_t>(child), below});
        } else {
            Collect(static_cast<std::uint16_t>(child), level - 1, out, seen);
        }
    }
}

std::vector<TPxIndexFile::TLeaf> TPxIndexFile::Leaves() const {
    std::vector<TLeaf> out;
    // One element more than there are blocks, as block numbers start at 1.
    std::vector<bool> seen(static_cast<std::size_t>(FHeader.FileBlocks) + 1, false);
    Collect(FHeader.IndexRoot, FHeader.IndexLevels, out, seen);
    return out;
}

// Walks leaves and non-empty chain blocks in step, comparing block number, capped count and first
// key. A missing leaf fails inside the loop, a surplus one at the final test; a damaged tree
// raises an error instead of returning false.
bool TPxIndexFile::Matches(const TPxDataFile& data) const {
    std::vector<TLeaf> leaves = Leaves();
    std::size_t li = 0;
    for (int i = 0; i < static_cast<int>(data.Chain().size()); ++i) {
        const auto& b = data.Chain()[static_cast<std::size_t>(i)];
        if (b.Count == 0) continue;
        if (li >= leaves.size()) return false;
        const TLeaf& leaf = leaves[li++];
        const auto& first = data.FirstRecord(i);
        if (leaf.Block != b.Number || leaf.Count != std::min(b.Count, 32767) ||
            !std::equal(leaf.Key.begin(), leaf.Key.end(), first.begin()))
            return false;
    }
    return li == leaves.size();
}

// Updates the counts on the path to one table block after records were added or removed. It
// returns false, with nothing written, when the change needs more than new counts: the block is
// empty or off the chain, its first key differs, or the table has another number of blocks.
bool TPxIndexFile::Adjust(const TPxDataFile& data, std::uint16_t number) {
    if (!FFile.Writable() || FDataBlocks != data.Header().FileBlocks) return false;
    const int index = data.ChainIndexOf(number);
    if (index < 0) return false;
    const int records = data.Chain()[static_cast<std::size_t>(index)].Count;
    if (records == 0) return false;
    const std::uint8_t* first = data.FirstRecord(index).data();
    const int rs = FHeader.RecordSize;
    struct TStep {
        std::uint16_t Block;
        std::vector<std::uint8_t> Bytes;
        int Entry;
    };
    std::vector<TStep> path;
    std::uint16_t at = FHeader.IndexRoot;
    for (int level = FHeader.IndexLevels; level >= 1; --level) {
        int count = 0;
        auto block = ReadIndexBlock(at, count);
        if (count == 0) return false;
        // Entries hold the first key below them: the block's entry is the last one not
        // after its first record.
        int chosen = -1;
        for (int e = 0; e < count; ++e) {
            if (data.Comparer().Compare(block.data() + pxBlockHeaderSize + e * rs, first) <= 0) chosen = e;
            else break;
        }
        if (chosen < 0) return false;
        std::int32_t child = 0;
        if (!PxGetInt(block.data() + pxBlockHeaderSize + chosen * rs + FKeyLength, 2, child) || child < 1) return false;
        path.push_back({at, std::move(block), chosen});
        at = static_cast<std::uint16_t>(child);
    }
    // The path has at least one step because Open rejects an index without levels. After the loop
    // `at` holds the table block that the leaf entry leads to.
    TStep& leaf = path.back();
    std::uint8_t* entry = leaf.Bytes.data() + pxBlockHeaderSize + leaf.Entry * rs;
    std::int32_t stored = 0;
    if (at != number || std::memcmp(entry, first, static_cast<std::size_t>(FKeyLength)) != 0 ||
        !PxGetInt(entry + FKeyLength + 2, 2, stored))
        return false;
    // A block going from 12 to 15 records gives 3, which is added to the entry on each level of
    // the path.
    const int delta = std::min(records, 32767) - stored;
    if (delta == 0) return true;
    // Counts above are sums, stored up to 32767: a capped one can grow but not shrink.
    std::vector<std::int32_t> counts(path.size());
    // All new counts are worked out before the first write, so declining here cannot leave some
    // levels updated and others not.
    for (std::size_t i = 0; i < path.size(); ++i) {
        std::uint8_t* p = path[i].Bytes.data() + pxBlockHeaderSize + path[i].Entry * rs;
        std::int32_t below = 0;
        if (!PxGetInt(p + FKeyLength + 2, 2, below)) return false;
        // A stored 32767 may stand for 32767 or for 40000; one record less would change the first
        // but not the second, and the entry cannot tell which it is.
        if (below >= 32767 && delta < 0 && i + 1 < path.size()) return false;
        counts[i] = below >= 32767 ? 32767 : std::clamp(below + delta, 0, 32767);
    }
    for (std::size_t i = path.size(); i-- > 0;) {
        std::uint8_t* p = path[i].Bytes.data() + pxBlockHeaderSize + path[i].Entry * rs;
        PxPutInt(p + FKeyLength + 2, 2, counts[i]);
        FFile.WriteAt(FHeader.BlockOffset(path[i].Block), path[i].Bytes.data(), path[i].Bytes.size());
    }
    return true;
}

// Returns the table block at which a search for the key should start, or 0 if the tree has an
// empty block on the way. The key itself may first appear in a later block of the chain.
std::uint16_t TPxIndexFile::FindBlock(const std::uint8_t* key, int bytes, const TPxKeyComparer& comparer) const {
    std::uint16_t number = FHeader.IndexRoot;
    const int rs = FHeader.RecordSize;
    for (int level = FHeader.IndexLevels; level >= 1; --level) {
        int count = 0;
        auto block = ReadIndexBlock(number, count);
        if (count == 0) return 0;
        // The last entry whose key sorts before the search key: the first match may end the
        // block before the entry that equals the key.
        int chosen = 0;
        for (int e = 0; e < count; ++e) {
            if (comparer.Compare(block.data() + pxBlockHeaderSize + e * rs, key, bytes) < 0)
                chosen = e;
            else
                break;
        }
        std::int32_t child = 0;
        if (!PxGetInt(block.data() + pxBlockHeaderSize + chosen * rs + FKeyLength, 2, child) || child < 1)
            PxCorrupt(Path(), "block " + std::to_string(number) + " has an entry without a child block");
        if (level == 1) {
            if (child > FDataBlocks)
                PxCorrupt(Path(), "an entry leads to table block " + std::to_string(child) + " beyond the table");
            return static_cast<std::uint16_t>(child);
        }
        number = static_cast<std::uint16_t>(child);
    }
    return 0;
}

} // namespace vcl::paradox
