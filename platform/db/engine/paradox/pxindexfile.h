#pragma once
// An index-shaped file of the family (.PX, .Ynn, .YGn): a tree over the blocks of a data
// file. Blocks have the data-block header; an entry is the key of the first record below
// it, then three Short-encoded words:
//
//   OFFSET      SIZE  MEANING
//   0           k     key fields, encoded as in the table
//   k           2     child: a data-file block on level 1, an index block above
//   k + 2       2     records below the entry (at most 32767 is stored)
//   k + 4       2     0
//
// Level 1 has one entry per non-empty data block, in chain order. The root is the one block
// of the top level.

#include <cstdint>
#include <string>
#include <vector>

#include "db/engine/paradox/pxdatafile.h"

namespace vcl::paradox {

class TPxIndexFile {
public:
    struct TLeaf {
        std::vector<std::uint8_t> Key;
        std::uint16_t Block = 0;
        int Count = 0;
    };

    // Builds the tree over `data` (keyed by the first `keyFields` fields of its records) and
    // replaces `path` with it atomically.
    static void Write(const std::string& path, const TPxDataFile& data, std::uint8_t fileType, int keyFields,
                      bool sync);

    // Opens a tree over `data`, checking that its key fields are the data file's first ones;
    // `writable` for Adjust.
    void Open(const std::string& path, const TPxDataFile& data, int keyFields, bool writable = false);
    // Brings the tree up to date in place after data block `number` gained or lost records
    // while the chain kept its blocks and this block its first record (an insert or delete
    // inside one block): rewrites the counts on the path to it. False, with nothing
    // written, when the change needs a new tree (Write) or the file is open read-only.
    bool Adjust(const TPxDataFile& data, std::uint16_t number);
    void Close() { FFile.Close(); }
    bool IsOpen() const { return FFile.IsOpen(); }
    const std::string& Path() const { return FFile.Path(); }
    const TPxHeader& Header() const { return FHeader; }
    // Blocks of the tree read so far, over every file this object opened.
    std::int64_t BlockReads() const { return FBlockReads; }

    // Every level-1 entry in order; checks each block and link of the tree.
    std::vector<TLeaf> Leaves() const;
    // True when the level-1 entries describe exactly the non-empty blocks of `data`.
    bool Matches(const TPxDataFile& data) const;
    // The data block in which the first record not sorting before `key` (over `bytes` key
    // bytes) lies or after which it begins; 0 for an empty tree.
    std::uint16_t FindBlock(const std::uint8_t* key, int bytes, const TPxKeyComparer& comparer) const;

private:
    std::vector<std::uint8_t> ReadIndexBlock(std::uint16_t number, int& count) const;
    void Collect(std::uint16_t number, int level, std::vector<TLeaf>& out, std::vector<bool>& seen) const;

    TPxFile FFile;
    TPxHeader FHeader;
    int FKeyLength = 0;
    std::uint16_t FDataBlocks = 0;
    mutable std::int64_t FBlockReads = 0;
};

} // namespace vcl::paradox
