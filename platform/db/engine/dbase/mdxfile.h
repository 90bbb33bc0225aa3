#pragma once
// Internal: the production index (.mdx): up to 47 tags, each a B-tree of keys over the
// table's records. Units are 512-byte pages; nodes and tag headers take one block of
// PagesPerBlock pages (two, 1024 bytes, in the files we write).
//
//   FILE HEADER (page 0)
//   0   1  version (2)             4  16 table name       20 2 pages per block
//   22  2  block length            24 1  production (1)   25 1 tag table entries (48)
//   26  1  tag entry length (32)   28 2  tags in use      31 1 0x1B
//   32  4  pages in the file       36 4  first free page  44 3 last update YY MM DD
//   TAG TABLE (32 bytes each from byte 544)
//   0   4  tag header page         4  11 name             15 1 key format (0x10)
//   16  1  left / 17 right / 18 parent in the binary tree of tag names (1-based)
//   19  1  0x02                    20 1  key type C N D
//   TAG HEADER (one block)
//   0   4  root page               4  4  pages of the tag
//   8   1  flags: 0x10, +0x08 descending, +0x40 unique
//   9   1  key type                10 1  1 when the keys must be distinct (our mark)
//   11  1  0x1B                    12 2  key length      14 2 keys per node
//   16  2  1 for date keys         18 2  item length (key length + 4, to a multiple of 4)
//   20  1  serial, +1 per change   23 1  unique          24 .. key expression, NUL ended
//   245 1  has a FOR condition     246 1 has keys        248 4 first leaf   252 4 last leaf
//   257 3  created YY MM DD        762 .. FOR condition, NUL ended
//   NODE (one block)
//   0   4  number of keys          4  4  (free blocks: next free page)
//   8   .. items of item length: 4-byte pointer, then the key. Leaves point to records
//          and end with a zero pointer; interior nodes point to child pages and have one
//          more pointer after the last item (the subtree after every key). The key of
//          an interior item is at least the largest key below its pointer.
// Entries with equal keys are kept in record-number order; descending tags keep keys in
// descending order.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/engine/codepage.h"
#include "db/engine/enginefile.h"
#include "db/xbase/xbexpr.h"

namespace vcl::dbase {

inline constexpr std::int32_t kMdxPage = 512;
inline constexpr int kMdxMaxTags = 47;
inline constexpr std::int32_t kMdxMaxCharKey = 100;

struct TMdxTag {
    std::string Name;
    std::uint32_t HeaderPage = 0;
    std::uint32_t Root = 0;
    char KeyType = 'C';
    std::int32_t KeyLength = 0;
    std::int32_t ItemLength = 0;
    std::int32_t MaxKeys = 0;
    bool Descending = false;
    bool Unique = false;
    bool Primary = false;
    std::string Expression;
    std::string Condition;
    std::shared_ptr<TXBaseExpression> Key;  // null when Broken
    std::shared_ptr<TXBaseExpression> For;
    std::string Broken;                     // why keys cannot be computed here
    std::vector<std::uint8_t> Header;       // the tag header block
};

struct TMdxEntry {
    std::string Key;
    std::uint32_t RecNo = 0;
};

// A position in a tag's tree: the node of each level, root first, and the item there.
struct TMdxPath {
    struct Level {
        std::uint32_t Page = 0;
        std::vector<std::uint8_t> Block;
        int Index = 0;
        int Count = 0;
        bool Leaf = false;
    };
    std::vector<Level> Levels;
    bool Valid = false;  // on an entry (false: before the first or after the last)
};

// What a new tag is made of.
struct TMdxTagSpec {
    std::string Name;
    std::string Expression;
    std::string Condition;
    bool Descending = false;
    bool Unique = false;
    bool Primary = false;
    char KeyType = 'C';
    std::int32_t KeyLength = 0;
    std::vector<TMdxEntry> Entries;  // any order
};

class TMdxFile {
public:
    // Opens and checks the header, tag table and tag headers; compiles each tag's key and
    // condition against `fields` (a tag whose expression does not compile is Broken).
    TMdxFile(const std::string& path, bool writable, const std::vector<TXBaseField>& fields, const TCodePage& codePage,
             TEngineStats& stats);

    // Writes a complete index file. Sorts the entries, keeps the first record of each key
    // for unique tags and raises DBIERR_KEYVIOL for a repeated key of a primary tag.
    static void Write(const std::string& path, const std::string& tableName, std::vector<TMdxTagSpec>& tags);
    // Key type and length of an expression as a tag key; raises DBIERR_INVALIDINDEXEXPR.
    static void KeyShape(const TXBaseExpression& e, const std::string& fileName, char& type, std::int32_t& length);

    const std::string& Path() const { return FFile.Path(); }
    int TagCount() const { return static_cast<int>(FTags.size()); }
    TMdxTag& Tag(int i) { return FTags[static_cast<size_t>(i)]; }
    const TMdxTag& Tag(int i) const { return FTags[static_cast<size_t>(i)]; }
    int FindTag(const std::string& name) const;
    // Changes with every change of a tree made through this object.
    std::uint64_t Generation() const { return FGeneration; }
    // Re-reads the header and tag headers (another process may have changed them).
    void Refresh();
    void Sync() { FFile.Sync(); }
    // Exclusive opens: the tag headers that inserts and removals change (root, leaves,
    // serial) and the changed tree blocks are written by WritePending (blocks also when
    // the cache lets them go), not with every change. Whoever defers keeps the table's
    // transaction mark set until WritePending has run, so a crash in between leads to a
    // rebuild.
    void SetHeadersDeferred(bool deferred) { FDeferHeaders = deferred; }
    void WritePending();
    // Overwrites this file in place with the bytes of the index file at `path` (written by
    // Write) and reads it again: how a shared open repairs an index others have open.
    void ReplaceContents(const std::string& path);

    // The key bytes `e` gives for a record.
    static std::string KeyOf(char type, std::int32_t length, const TXBaseExpression& e, const TCodePage& codePage,
                             const TXBaseContext& c);
    // The key of a record (the buffer in the table's internal layout) and whether the
    // tag's condition keeps it.
    std::string MakeKey(const TMdxTag& tag, const TXBaseContext& c) const;
    bool Accepts(const TMdxTag& tag, const TXBaseContext& c) const;
    // < 0, 0, > 0 in the tag's order, C keys over `length` bytes.
    int Compare(const TMdxTag& tag, const std::uint8_t* a, const std::uint8_t* b, std::int32_t length) const;

    // ---- trees ----
    void Insert(TMdxTag& tag, const std::string& key, std::uint32_t recNo);
    bool Remove(TMdxTag& tag, const std::string& key, std::uint32_t recNo);
    // The lowest record number stored with `key`, 0 when none.
    std::uint32_t FirstRecordOf(const TMdxTag& tag, const std::string& key);
    // Every record number stored with `key`.
    std::vector<std::uint32_t> RecordsOf(const TMdxTag& tag, const std::string& key);

    // Positions `path` on the first entry not before (key over `length` bytes, recNo), or
    // with `after` on the first entry after every entry equal to the key. False at the end.
    bool LowerBound(const TMdxTag& tag, const std::string& key, std::int32_t length, std::uint32_t recNo, bool after,
                    TMdxPath& path);
    bool First(const TMdxTag& tag, TMdxPath& path);
    bool Last(const TMdxTag& tag, TMdxPath& path);
    bool Next(const TMdxTag& tag, TMdxPath& path);
    bool Prior(const TMdxTag& tag, TMdxPath& path);
    TMdxEntry EntryAt(const TMdxTag& tag, const TMdxPath& path) const;

private:
    void ReadHeader();
    void ReadTagHeader(TMdxTag& tag);
    void Compile(TMdxTag& tag);
    [[noreturn]] void Corrupt(const std::string& why) const;
    std::vector<std::uint8_t> ReadNode(const TMdxTag& tag, std::uint32_t page) const;
    void WriteNode(std::uint32_t page, const std::vector<std::uint8_t>& block);
    const std::vector<std::uint8_t>* CachedNode(std::uint32_t page) const;
    void CacheNode(std::uint32_t page, const std::vector<std::uint8_t>& block, bool dirty = false) const;
    // Forgets the cached blocks, changed ones too (shared opens only, which have none).
    void DropNodes();
    void WriteDirtyNodes();
    std::uint32_t ChildAt(const TMdxTag& tag, const TMdxPath::Level& level, int index) const;
    void Descend(const TMdxTag& tag, TMdxPath& path, std::uint32_t page, bool leftmost);
    bool StepForward(const TMdxTag& tag, TMdxPath& path);
    bool StepBack(const TMdxTag& tag, TMdxPath& path);
    void InsertAt(TMdxTag& tag, TMdxPath& path, const std::string& key, std::uint32_t recNo);
    void InsertChild(TMdxTag& tag, TMdxPath& path, size_t level, std::uint32_t left, const std::string& separator,
                     std::uint32_t right);
    void RemoveAt(TMdxTag& tag, TMdxPath& path);
    void RemoveChild(TMdxTag& tag, TMdxPath& path, size_t level);
    std::uint32_t AllocateBlock(TMdxTag& tag);
    void FreeBlock(TMdxTag& tag, std::uint32_t page);
    void TreeChanged(TMdxTag& tag);
    void WriteFileHeader();
    void WriteTagHeader(TMdxTag& tag);

    mutable TEngineFile FFile;  // the cache writes back changed blocks it lets go
    TEngineStats& FStats;
    std::vector<TXBaseField> FFields;
    TCodePage FCodePage;
    bool FStructureChanged = false;     // a block was allocated or freed since the tag header was written
    std::vector<std::uint8_t> FHeader;  // the first 48 bytes of the file
    std::int32_t FPagesPerBlock = 2;
    std::int32_t FBlockSize = 1024;
    std::uint32_t FPageCount = 4;
    std::uint32_t FFirstFree = 0;
    std::vector<TMdxTag> FTags;
    std::uint64_t FGeneration = 0;
    bool FDeferHeaders = false;
    bool FHeadersPending = false;
    // Blocks as last read or written, most recent first; changed ones of exclusive opens
    // wait for WritePending or their eviction. Refresh drops them, so a shared open keeps
    // them only while it holds the table lock.
    static constexpr size_t kNodeCacheBlocks = 2048;  // 2 MB, as much as SQLite caches by default
    struct TNode {
        std::uint32_t Page = 0;
        std::vector<std::uint8_t> Block;
        bool Dirty = false;
    };
    mutable std::list<TNode> FNodes;
    mutable std::unordered_map<std::uint32_t, std::list<TNode>::iterator> FNodeIndex;
};

} // namespace vcl::dbase
