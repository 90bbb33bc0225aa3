/*
 * Keeps index tags as B-trees in one paged file: it finds and walks keys, inserts and removes them
 * in place, and builds a new file from collected entries. ReadHeader loads the tags and their
 * expressions; a search then goes down from a tag's root and leaves a TMdxPath, a stack of copied
 * nodes with an index in each, from which stepping, insertion and removal work. While
 * FDeferHeaders is set, changed nodes wait in the block cache and tag headers in memory until
 * WritePending, or eviction for nodes. Insert and Remove end in TreeChanged, which updates the
 * tag's header.
 */
#include "db/engine/dbase/mdxfile.h"

#include <algorithm>
#include <cstring>

#include "db/engine/dbase/dbfformat.h"
#include "db/engine/dbase/mdxkey.h"
#include "rtl/datetime.h"

namespace vcl::dbase {

namespace {

// File header.
constexpr int kOffVersion = 0;
constexpr int kOffName = 4;
constexpr int kOffPagesPerBlock = 20;
constexpr int kOffBlockSize = 22;
constexpr int kOffProduction = 24;
constexpr int kOffEntries = 25;
constexpr int kOffEntryLength = 26;
constexpr int kOffTagsInUse = 28;
constexpr int kOffMark = 31;
// Counts pages, not blocks. Page numbers in tag headers and nodes are in pages too, so with two
// pages per block successive blocks start at 4, 6, 8 and so on.
constexpr int kOffPageCount = 32;
constexpr int kOffFirstFree = 36;
constexpr int kOffUpdated = 44;
constexpr int kFileHeaderBytes = 48;
constexpr int kTagTable = 544;
constexpr int kTagEntry = 32;
constexpr int kTagEntries = 48;
constexpr int kHeaderPages = 4;  // file header and tag table

// Tag header.
constexpr int kTagRoot = 0;
constexpr int kTagSize = 4;
constexpr int kTagFlags = 8;
constexpr int kTagType = 9;
constexpr int kTagPrimary = 10;
constexpr int kTagMark = 11;
constexpr int kTagKeyLength = 12;
constexpr int kTagMaxKeys = 14;
constexpr int kTagDateType = 16;
constexpr int kTagItemLength = 18;
constexpr int kTagSerial = 20;
constexpr int kTagUnique = 23;
constexpr int kTagExpression = 24;
constexpr int kTagExpressionMax = 220;
constexpr int kTagHasFor = 245;
constexpr int kTagHasKeys = 246;
constexpr int kTagFirstLeaf = 248;
constexpr int kTagLastLeaf = 252;
constexpr int kTagCreated = 257;
constexpr int kTagFor = 762;

constexpr std::uint8_t kFlagBase = 0x10;
constexpr std::uint8_t kFlagDescending = 0x08;
constexpr std::uint8_t kFlagUnique = 0x40;
// Bounds the walk down a tree: child pointers that form a loop in a damaged file end in an error
// instead of an endless walk.
constexpr size_t kMaxDepth = 32;

constexpr std::int32_t kDefaultPagesPerBlock = 2;
constexpr std::int32_t kDefaultBlockSize = kDefaultPagesPerBlock * kMdxPage;

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// An item is a 4-byte record or page number and the key, rounded up to a multiple of 4: a 10-byte
// key gives 17 / 4 * 4 = 16, an 8-byte key 15 / 4 * 4 = 12.
std::int32_t ItemLengthFor(std::int32_t keyLength) { return (keyLength + 4 + 3) / 4 * 4; }

// The year takes one byte, counted from 1900, so 2024 is stored as 124. Years before 1900 become
// 0, those after 2155 become 255.
void PutDate(std::uint8_t* p) {
    Word y, m, d;
    DecodeDate(vcl::Date(), y, m, d);
    p[0] = static_cast<std::uint8_t>(y >= 1900 ? std::min(y - 1900, 255) : 0);
    p[1] = static_cast<std::uint8_t>(m);
    p[2] = static_cast<std::uint8_t>(d);
}

// The field need not hold a zero byte: the text ends at the first one or after `max` bytes.
std::string CString(const std::uint8_t* p, size_t max) {
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), max));
}

int Count(const std::vector<std::uint8_t>& b) { return static_cast<int>(Get32(b.data())); }

} // namespace

// ---- opening ----

TMdxFile::TMdxFile(const std::string& path, bool writable, const std::vector<TXBaseField>& fields,
                   const TCodePage& codePage, TEngineStats& stats)
    : FStats(stats), FFields(fields), FCodePage(codePage) {
    // ReadHeader compiles the tags' expressions against FFields, so the fields must be in place
    // before it runs.
    FFile.Open(path, writable, DBIERR_NOSUCHINDEX);
    ReadHeader();
}

void TMdxFile::Corrupt(const std::string& why) const {
    DBIError(DBIERR_INDEXCORRUPT, "Corrupt index file '" + Path() + "': " + why);
}

// Also runs on Refresh and after ReplaceContents. The tags are built in a local vector and moved
// into FTags at the end, so an error in one of them leaves FTags as it was. References to TMdxTag
// objects taken before a successful call no longer hold after it.
void TMdxFile::ReadHeader() {
    std::int64_t size = FFile.Size();
    if (size < kHeaderPages * kMdxPage)
        Corrupt("the file has " + std::to_string(size) + " bytes, fewer than the header");
    std::vector<std::uint8_t> h(kHeaderPages * kMdxPage);
    FFile.ReadAt(0, h.data(), h.size(), DBIERR_INDEXCORRUPT);
    FHeader.assign(h.begin(), h.begin() + kFileHeaderBytes);
    FPagesPerBlock = Get16(&h[kOffPagesPerBlock]);
    FBlockSize = Get16(&h[kOffBlockSize]);
    if (FPagesPerBlock < 1 || FPagesPerBlock > 64) Corrupt("pages per block " + std::to_string(FPagesPerBlock));
    // A missing block length is derived from the pages per block; a stored one has to agree with
    // it, because node offsets are computed from pages and node sizes from FBlockSize.
    if (FBlockSize == 0) FBlockSize = FPagesPerBlock * kMdxPage;
    if (FBlockSize != FPagesPerBlock * kMdxPage)
        Corrupt("block length " + std::to_string(FBlockSize) + " does not match " + std::to_string(FPagesPerBlock) +
                " pages per block");
    int entries = h[kOffEntries];
    int entryLength = h[kOffEntryLength];
    int inUse = Get16(&h[kOffTagsInUse]);
    if (entryLength != kTagEntry) Corrupt("tag entries of " + std::to_string(entryLength) + " bytes");
    if (entries > kTagEntries || inUse > entries || inUse > kMdxMaxTags)
        Corrupt(std::to_string(inUse) + " tags in use in a table of " + std::to_string(entries));
    FPageCount = Get32(&h[kOffPageCount]);
    FFirstFree = Get32(&h[kOffFirstFree]);
    // Blocks are written before the header counts them: the size after the header covers them.
    std::int64_t filePages = FFile.Size() / kMdxPage;
    if (FPageCount < kHeaderPages || FPageCount > filePages)
        Corrupt("the header counts " + std::to_string(FPageCount) + " pages but the file has " +
                std::to_string(filePages));
    // Zero ends the free list. Pages below kHeaderPages belong to the file header and the tag
    // table and can never be free.
    if (FFirstFree != 0 && (FFirstFree < kHeaderPages || FFirstFree >= FPageCount))
        Corrupt("first free page " + std::to_string(FFirstFree) + " is outside the file");

    std::vector<TMdxTag> tags;
    for (int i = 0; i < inUse; ++i) {
        const std::uint8_t* e = &h[static_cast<size_t>(kTagTable + kTagEntry * i)];
        TMdxTag t;
        t.HeaderPage = Get32(e);
        t.Name = CString(e + 4, 11);
        if (t.Name.empty()) Corrupt("tag " + std::to_string(i + 1) + " has no name");
        if (t.HeaderPage < kHeaderPages || t.HeaderPage + static_cast<std::uint32_t>(FPagesPerBlock) > FPageCount)
            Corrupt("the header of tag " + t.Name + " is at page " + std::to_string(t.HeaderPage) +
                    ", outside the file");
        ReadTagHeader(t);
        tags.push_back(std::move(t));
    }
    // Keep compiled expressions of tags that did not change.
    for (TMdxTag& t : tags) {
        for (const TMdxTag& old : FTags)
            if (old.Name == t.Name && old.Expression == t.Expression && old.Condition == t.Condition &&
                old.KeyType == t.KeyType && old.Broken.empty()) {
                t.Key = old.Key;
                t.For = old.For;
            }
        // No key was taken over: the tag is new, has changed or was broken before, so its
        // expressions are parsed now.
        if (!t.Key) Compile(t);
    }
    FTags = std::move(tags);
}

// Keeps the whole header block in t.Header besides the decoded fields. Later changes patch that
// copy and write it back, so bytes that are not interpreted here survive.
void TMdxFile::ReadTagHeader(TMdxTag& t) {
    t.Header.assign(static_cast<size_t>(FBlockSize), 0);
    FFile.ReadAt(static_cast<std::int64_t>(t.HeaderPage) * kMdxPage, t.Header.data(), t.Header.size(),
                 DBIERR_INDEXCORRUPT);
    const std::uint8_t* th = t.Header.data();
    auto bad = [&](const std::string& why) { Corrupt("tag " + t.Name + ": " + why); };
    t.Root = Get32(th + kTagRoot);
    t.KeyType = static_cast<char>(th[kTagType]);
    t.KeyLength = Get16(th + kTagKeyLength);
    t.MaxKeys = Get16(th + kTagMaxKeys);
    t.ItemLength = Get16(th + kTagItemLength);
    t.Descending = (th[kTagFlags] & kFlagDescending) != 0;
    t.Unique = (th[kTagFlags] & kFlagUnique) != 0 || th[kTagUnique] != 0;
    t.Primary = th[kTagPrimary] == 1;
    // Primary outranks unique: a tag that carries both marks is treated as primary alone.
    if (t.Primary) t.Unique = false;
    if (t.KeyType != 'C' && t.KeyType != 'N' && t.KeyType != 'D')
        bad("key type " + std::to_string(static_cast<unsigned char>(t.KeyType)));
    std::int32_t maxLength = t.KeyType == 'C' ? kMdxMaxCharKey : t.KeyType == 'N' ? kNumericKeyLength : kDateKeyLength;
    if (t.KeyLength < 1 || t.KeyLength > maxLength) bad("key length " + std::to_string(t.KeyLength));
    // An item needs 4 bytes besides the key, and a node 12 bytes besides its items: 8 in front of
    // them and a 4-byte pointer after the last one.
    if (t.ItemLength < t.KeyLength + 4 || t.ItemLength > FBlockSize - 12) bad("item length " + std::to_string(t.ItemLength));
    // Two keys are the least a split can work with: three separators then divide into one on the
    // left, one moved up and one on the right. The upper limit keeps items and the last pointer
    // inside the block.
    if (t.MaxKeys < 2 || t.MaxKeys > (FBlockSize - 12) / t.ItemLength) bad(std::to_string(t.MaxKeys) + " keys per node");
    if (t.Root < kHeaderPages || t.Root + static_cast<std::uint32_t>(FPagesPerBlock) > FPageCount)
        bad("root page " + std::to_string(t.Root) + " is outside the file");
    // The expression field reaches up to the condition flag: 24 + 221 = 245.
    t.Expression = CString(th + kTagExpression, kTagExpressionMax + 1);
    if (t.Expression.empty()) bad("no key expression");
    t.Condition.clear();
    // A block that ends before the condition's offset has no such field, so the flag is ignored
    // there.
    if (th[kTagHasFor] && kTagFor < FBlockSize)
        t.Condition = CString(th + kTagFor, static_cast<size_t>(FBlockSize - kTagFor));
}

// A tag whose expression cannot be used is marked through Broken instead of failing the open, so
// the file's other tags stay usable; MakeKey raises the stored reason once the tag is needed.
// Errors other than EDatabaseError pass through. Afterwards either Key is set and Broken is empty,
// or Key and For are both null.
void TMdxFile::Compile(TMdxTag& t) {
    t.Key.reset();
    t.For.reset();
    t.Broken.clear();
    try {
        t.Key = std::make_shared<TXBaseExpression>(t.Expression, FFields, TXBaseOptions{}, "Index");
        char type;
        std::int32_t length;
        KeyShape(*t.Key, Path(), type, length);
        // Character keys must have exactly the tag's width, since its nodes are laid out for it.
        // Numeric and date keys have a fixed length, so the type is enough.
        if (type != t.KeyType || (type == 'C' && length != t.KeyLength))
            t.Broken = "the key expression '" + t.Expression + "' does not give the tag's " + std::string(1, t.KeyType) +
                       " keys of " + std::to_string(t.KeyLength) + " bytes";
        if (!t.Condition.empty()) {
            t.For = std::make_shared<TXBaseExpression>(t.Condition, FFields, TXBaseOptions{}, "Index condition");
            if (t.For->ResultType() != xtLogical) t.Broken = "the condition '" + t.Condition + "' is not logical";
        }
    } catch (const EDatabaseError& e) {
        t.Broken = e.Message();
    }
    if (!t.Broken.empty()) {
        t.Key.reset();
        t.For.reset();
    }
}

// Cached blocks are discarded even when dirty, so changes held back under FDeferHeaders have to go
// through WritePending before this is called.
void TMdxFile::Refresh() {
    DropNodes();  // another process may have changed any block
    ReadHeader();
}

// Copies the file at `path` over this one in 1 MB pieces through the handle that is already open,
// so FFile stays in use. Cached nodes and held-back tag headers describe the old trees; they are
// dropped, because writing them later would overwrite the new contents.
void TMdxFile::ReplaceContents(const std::string& path) {
    TEngineFile from;
    from.Open(path, false, DBIERR_NOSUCHINDEX);
    std::int64_t size = from.Size();
    std::vector<char> chunk(1 << 20);
    for (std::int64_t at = 0; at < size;) {
        std::size_t n = from.ReadSome(at, chunk.data(), chunk.size());
        if (n == 0) break;
        FFile.WriteAt(at, chunk.data(), n);
        at += static_cast<std::int64_t>(n);
    }
    // Cuts off what is left of the old contents when they were longer than the new ones.
    FFile.Truncate(size);
    FFile.Sync();
    ++FGeneration;
    DropNodes();
    FHeadersPending = false;
    ReadHeader();
}

// Only ASCII letters are matched without regard to case. The result is an index into FTags, or -1
// when no tag has the name.
int TMdxFile::FindTag(const std::string& name) const {
    for (size_t i = 0; i < FTags.size(); ++i)
        if (Upper(FTags[i].Name) == Upper(name)) return static_cast<int>(i);
    return -1;
}

// A character expression keeps its own width as the key length, while numbers and dates have a
// fixed length whatever the expression. Logical results raise an error, so type and length are set
// on return for the four types handled.
void TMdxFile::KeyShape(const TXBaseExpression& e, const std::string& fileName, char& type, std::int32_t& length) {
    switch (e.ResultType()) {
    case xtCharacter:
        type = 'C';
        length = e.ResultWidth();
        if (length < 1 || length > kMdxMaxCharKey)
            DBIError(DBIERR_INVALIDINDEXEXPR, "Index expression '" + e.Text() + "' for '" + fileName + "' gives keys of " +
                                                  std::to_string(length) + " characters (1 to 100 allowed)");
        return;
    case xtNumeric: type = 'N'; length = kNumericKeyLength; return;
    case xtDate: type = 'D'; length = kDateKeyLength; return;
    case xtLogical:
        DBIError(DBIERR_INVALIDINDEXEXPR, "Index expression '" + e.Text() + "' for '" + fileName +
                                              "' is logical; keys must be character, numeric or date");
    }
}

// ---- keys ----

std::string TMdxFile::KeyOf(char type, std::int32_t length, const TXBaseExpression& e, const TCodePage& codePage,
                            const TXBaseContext& c) {
    switch (type) {
    case 'N': return NumericKey(e.EvaluateNumber(c));
    case 'D': return DateKey(e.EvaluateDate(c));
    default: {
        std::string bytes;
        codePage.Encode(e.EvaluateText(c), bytes, nullptr, '?');
        // Character keys are brought to exactly `length` bytes: the first resize cuts, the second
        // pads with spaces, so "AB" in a 4-byte key becomes "AB  ". For code page 0 the cut is
        // left to the UTF-8 helper, and the padding makes up the difference if it comes out
        // shorter.
        size_t n = codePage.Number() == 0 ? utf8::CutAt(bytes, static_cast<size_t>(length))
                                          : std::min(bytes.size(), static_cast<size_t>(length));
        bytes.resize(n);
        bytes.resize(static_cast<size_t>(length), ' ');
        return bytes;
    }
    }
}

std::string TMdxFile::MakeKey(const TMdxTag& tag, const TXBaseContext& c) const {
    if (!tag.Broken.empty()) DBIError(DBIERR_INVALIDINDEXEXPR, "Index tag " + tag.Name + " of '" + Path() + "': " + tag.Broken);
    return KeyOf(tag.KeyType, tag.KeyLength, *tag.Key, FCodePage, c);
}

// A tag without a condition accepts every record. A broken tag has its condition cleared and
// passes here too; MakeKey is where it raises.
bool TMdxFile::Accepts(const TMdxTag& tag, const TXBaseContext& c) const {
    return !tag.For || tag.For->EvaluateLogical(c);
}

// Descending tags are stored in reverse order rather than read backwards. Turning the sign here
// lets searching, inserting and stepping treat both directions alike. `length` may be shorter than
// the key, which gives a match on its first bytes.
int TMdxFile::Compare(const TMdxTag& tag, const std::uint8_t* a, const std::uint8_t* b, std::int32_t length) const {
    int c = CompareKeys(tag.KeyType, a, b, length);
    return tag.Descending ? -c : c;
}

// ---- nodes ----

std::vector<std::uint8_t> TMdxFile::ReadNode(const TMdxTag& tag, std::uint32_t page) const {
    // The sum is formed in 64 bits, so a page number near the 32-bit limit cannot wrap round and
    // pass the test.
    if (page < kHeaderPages || static_cast<std::uint64_t>(page) + static_cast<std::uint64_t>(FPagesPerBlock) > FPageCount)
        Corrupt("tag " + tag.Name + ": node page " + std::to_string(page) + " is outside the file");
    ++FStats.IndexPageReads;  // every visit: the tree's work, whether the file is asked or not
    std::vector<std::uint8_t> block;
    if (const std::vector<std::uint8_t>* cached = CachedNode(page)) {
        // The caller gets a copy, so a path keeps its nodes unchanged when the cache evicts or
        // replaces them.
        block = *cached;
    } else {
        block.resize(static_cast<size_t>(FBlockSize));
        std::string what = "node page " + std::to_string(page) + " of tag " + tag.Name;
        FFile.ReadAt(static_cast<std::int64_t>(page) * kMdxPage, block.data(), block.size(), DBIERR_INDEXCORRUPT,
                     what.c_str());
        std::uint32_t count = Get32(block.data());
        // Item positions and the pointer after the last item are computed from this count, so a
        // larger one would lead outside the block. Cached blocks skip the test: they passed it
        // when read or were built here.
        if (count > static_cast<std::uint32_t>(tag.MaxKeys))
            Corrupt("tag " + tag.Name + ": node page " + std::to_string(page) + " holds " + std::to_string(count) +
                    " keys, more than " + std::to_string(tag.MaxKeys));
        CacheNode(page, block);
    }
    return block;
}

// Works in two modes. Under FDeferHeaders the block is only marked dirty in the cache and reaches
// the file through WriteDirtyNodes or eviction; otherwise it is written at once and then cached.
void TMdxFile::WriteNode(std::uint32_t page, const std::vector<std::uint8_t>& block) {
    if (FDeferHeaders) {
        CacheNode(page, block, true);
        return;
    }
    FFile.WriteAt(static_cast<std::int64_t>(page) * kMdxPage, block.data(), block.size());
    ++FStats.IndexPageWrites;
    CacheNode(page, block);
}

// The blocks stay cached after they are written. Each mark is cleared after its own write, so if
// one write raises an error the remaining blocks are still dirty for the next attempt.
void TMdxFile::WriteDirtyNodes() {
    std::vector<TNode*> dirty;
    for (TNode& n : FNodes)
        if (n.Dirty) dirty.push_back(&n);
    // In file order, so that the writes run along the file.
    std::sort(dirty.begin(), dirty.end(), [](const TNode* a, const TNode* b) { return a->Page < b->Page; });
    for (TNode* n : dirty) {
        FFile.WriteAt(static_cast<std::int64_t>(n->Page) * kMdxPage, n->Block.data(), n->Block.size());
        ++FStats.IndexPageWrites;
        n->Dirty = false;
    }
}

// A hit moves the node to the front, which leaves the least recently used one at the back for
// eviction. splice relinks the element without copying it, so the iterators in FNodeIndex stay
// valid. The returned pointer holds only until the cache next changes.
const std::vector<std::uint8_t>* TMdxFile::CachedNode(std::uint32_t page) const {
    auto it = FNodeIndex.find(page);
    if (it == FNodeIndex.end()) return nullptr;
    FNodes.splice(FNodes.begin(), FNodes, it->second);
    return &it->second->Block;
}

void TMdxFile::CacheNode(std::uint32_t page, const std::vector<std::uint8_t>& block, bool dirty) const {
    auto it = FNodeIndex.find(page);
    if (it != FNodeIndex.end()) {
        it->second->Block = block;
        // Storing a block again without the flag does not clear an earlier mark; only a write of
        // the cached block to the file does.
        it->second->Dirty = it->second->Dirty || dirty;
        FNodes.splice(FNodes.begin(), FNodes, it->second);
        return;
    }
    if (FNodes.size() >= kNodeCacheBlocks) {
        TNode& old = FNodes.back();
        // A dirty block is the only current copy of its node, so it has to reach the file before
        // its buffer is reused.
        if (old.Dirty) {
            FFile.WriteAt(static_cast<std::int64_t>(old.Page) * kMdxPage, old.Block.data(), old.Block.size());
            ++FStats.IndexPageWrites;
        }
        FNodeIndex.erase(old.Page);
        // The evicted block's buffer takes the new one, without a new allocation.
        old.Page = page;
        old.Block = block;
        old.Dirty = dirty;
        FNodes.splice(FNodes.begin(), FNodes, std::prev(FNodes.end()));
    } else {
        FNodes.push_front(TNode{page, block, dirty});
    }
    FNodeIndex[page] = FNodes.begin();
}

// Unwritten changes are lost here. Both containers go together, because FNodeIndex holds iterators
// into FNodes.
void TMdxFile::DropNodes() {
    FNodes.clear();
    FNodeIndex.clear();
}

// `index` runs from 0 to Count: a node with n keys has n + 1 children, and the last pointer stands
// alone after the items. Child i holds keys up to separator i, the last child those beyond the
// final separator.
std::uint32_t TMdxFile::ChildAt(const TMdxTag& tag, const TMdxPath::Level& level, int index) const {
    return Get32(level.Block.data() + 8 + static_cast<size_t>(index) * static_cast<size_t>(tag.ItemLength));
}

namespace {
// Leaves and interior nodes differ in the number after the last item: a child page in an interior
// node, zero in a leaf. Page 0 is the file header and never a child, so zero is unambiguous.
// Whoever changes a leaf must leave those four bytes zero.
TMdxPath::Level MakeLevel(std::uint32_t page, std::vector<std::uint8_t> block, std::int32_t itemLength) {
    TMdxPath::Level l;
    l.Page = page;
    l.Count = Count(block);
    l.Leaf = Get32(block.data() + 8 + static_cast<size_t>(l.Count) * static_cast<size_t>(itemLength)) == 0;
    l.Block = std::move(block);
    return l;
}

const std::uint8_t* KeyAt(const TMdxPath::Level& l, int index, std::int32_t itemLength) {
    return l.Block.data() + 8 + static_cast<size_t>(index) * static_cast<size_t>(itemLength) + 4;
}
} // namespace

// Adds levels below those already in `path`, so a walk from the root needs an empty path. Going
// right, the index is Count in an interior node, meaning the pointer after the items, and Count -
// 1 in the leaf, which is -1 for an empty leaf.
void TMdxFile::Descend(const TMdxTag& tag, TMdxPath& path, std::uint32_t page, bool leftmost) {
    while (true) {
        if (path.Levels.size() >= kMaxDepth) Corrupt("tag " + tag.Name + ": the tree is deeper than 32 levels");
        TMdxPath::Level l = MakeLevel(page, ReadNode(tag, page), tag.ItemLength);
        if (l.Leaf) {
            l.Index = leftmost ? 0 : l.Count - 1;
            path.Levels.push_back(std::move(l));
            return;
        }
        l.Index = leftmost ? 0 : l.Count;
        page = ChildAt(tag, l, l.Index);
        path.Levels.push_back(std::move(l));
    }
}

// The next leaf is found through the ancestors in the path: drop the leaf, climb past levels that
// stand on their last child, move one child right and go down its left side. From the end of the
// second of three leaves under a root, the root's index goes from 1 to 2 and the path ends on the
// third leaf's first entry. Empty leaves are passed over by the outer loop. On false the path has
// no levels left.
bool TMdxFile::StepForward(const TMdxTag& tag, TMdxPath& path) {
    while (!path.Levels.empty()) {
        TMdxPath::Level& leaf = path.Levels.back();
        if (leaf.Leaf && leaf.Index + 1 < leaf.Count) {
            ++leaf.Index;
            return true;
        }
        // Climb to the first level with a child after the current one.
        path.Levels.pop_back();
        while (!path.Levels.empty() && path.Levels.back().Index >= path.Levels.back().Count) path.Levels.pop_back();
        if (path.Levels.empty()) return false;
        TMdxPath::Level& up = path.Levels.back();
        ++up.Index;
        Descend(tag, path, ChildAt(tag, up, up.Index), true);
        if (path.Levels.back().Count > 0) return true;
    }
    return false;
}

// The mirror image of StepForward: it climbs past levels that stand on child 0, moves one child
// left and goes down the right side to the last entry there. It too leaves an empty path on false.
bool TMdxFile::StepBack(const TMdxTag& tag, TMdxPath& path) {
    while (!path.Levels.empty()) {
        TMdxPath::Level& leaf = path.Levels.back();
        if (leaf.Leaf && leaf.Index - 1 >= 0 && leaf.Index - 1 < leaf.Count) {
            --leaf.Index;
            return true;
        }
        path.Levels.pop_back();
        while (!path.Levels.empty() && path.Levels.back().Index <= 0) path.Levels.pop_back();
        if (path.Levels.empty()) return false;
        TMdxPath::Level& up = path.Levels.back();
        --up.Index;
        Descend(tag, path, ChildAt(tag, up, up.Index), false);
        if (path.Levels.back().Count > 0) return true;
        path.Levels.back().Index = 0;  // an empty leaf: keep climbing back
    }
    return false;
}

bool TMdxFile::First(const TMdxTag& tag, TMdxPath& path) {
    path.Levels.clear();
    Descend(tag, path, tag.Root, true);
    path.Valid = path.Levels.back().Count > 0;
    if (!path.Valid) {
        // The leftmost leaf is empty. With index -1 StepForward finds nothing in it and moves on
        // to the next leaf that has entries.
        path.Levels.back().Index = -1;
        path.Valid = StepForward(tag, path);
    }
    return path.Valid;
}

bool TMdxFile::Last(const TMdxTag& tag, TMdxPath& path) {
    path.Levels.clear();
    Descend(tag, path, tag.Root, false);
    path.Valid = path.Levels.back().Count > 0;
    if (!path.Valid) {
        path.Levels.back().Index = 0;
        path.Valid = StepBack(tag, path);
    }
    return path.Valid;
}

// Running off the end clears the path, so a Prior after that also gives false instead of returning
// to the last entry. The caller has to position again with First, Last or LowerBound.
bool TMdxFile::Next(const TMdxTag& tag, TMdxPath& path) {
    path.Valid = !path.Levels.empty() && StepForward(tag, path);
    if (!path.Valid) path.Levels.clear();
    return path.Valid;
}

bool TMdxFile::Prior(const TMdxTag& tag, TMdxPath& path) {
    path.Valid = !path.Levels.empty() && StepBack(tag, path);
    if (!path.Valid) path.Levels.clear();
    return path.Valid;
}

// The path must stand on an entry; neither the levels nor the index are checked here.
TMdxEntry TMdxFile::EntryAt(const TMdxTag& tag, const TMdxPath& path) const {
    const TMdxPath::Level& l = path.Levels.back();
    const std::uint8_t* item = l.Block.data() + 8 + static_cast<size_t>(l.Index) * static_cast<size_t>(tag.ItemLength);
    TMdxEntry e;
    e.RecNo = Get32(item);
    e.Key.assign(reinterpret_cast<const char*>(item + 4), static_cast<size_t>(tag.KeyLength));
    return e;
}

// Places `path` on the first entry that is not before the target, comparing the first `length`
// bytes of the keys. Equal keys are ordered by record number: among (A,1) (B,3) (B,8) (C,2), key B
// with recNo 5 finds (B,8), with recNo 0 (B,3), and with `after` set (C,2). When every entry lies
// before the target it returns false and an empty path.
bool TMdxFile::LowerBound(const TMdxTag& tag, const std::string& key, std::int32_t length, std::uint32_t recNo,
                          bool after, TMdxPath& path) {
    auto k = reinterpret_cast<const std::uint8_t*>(key.data());
    length = std::min<std::int32_t>(length, tag.KeyLength);
    auto before = [&](const std::uint8_t* entryKey, std::uint32_t entryRec) {
        int c = Compare(tag, entryKey, k, length);
        if (c != 0) return c < 0;
        return after || entryRec < recNo;
    };
    path.Levels.clear();
    std::uint32_t page = tag.Root;
    while (true) {
        if (path.Levels.size() >= kMaxDepth) Corrupt("tag " + tag.Name + ": the tree is deeper than 32 levels");
        TMdxPath::Level l = MakeLevel(page, ReadNode(tag, page), tag.ItemLength);
        int lo = 0, hi = l.Count;
        if (!l.Leaf) {
            // The first separator not before the key leads to the first entry that can match.
            while (lo < hi) {
                int mid = (lo + hi) / 2;
                // A separator is not smaller than any key to its left, so the child before a
                // separator equal to the key may hold matches and has to be visited. With `after`
                // set that child can be skipped, since nothing in it lies beyond the key.
                int c = Compare(tag, KeyAt(l, mid, tag.ItemLength), k, length);
                if (after ? c <= 0 : c < 0) lo = mid + 1;
                else hi = mid;
            }
            l.Index = lo;
            page = ChildAt(tag, l, lo);
            path.Levels.push_back(std::move(l));
            continue;
        }
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            const std::uint8_t* item = l.Block.data() + 8 + static_cast<size_t>(mid) * static_cast<size_t>(tag.ItemLength);
            if (before(item + 4, Get32(item))) lo = mid + 1;
            else hi = mid;
        }
        l.Index = lo;
        path.Levels.push_back(std::move(l));
        break;
    }
    TMdxPath::Level& leaf = path.Levels.back();
    path.Valid = leaf.Index < leaf.Count;
    if (!path.Valid) {
        // The target lies beyond this leaf's entries. Starting from its last one, StepForward goes
        // to the next leaf that has any.
        leaf.Index = leaf.Count - 1;
        path.Valid = StepForward(tag, path);
    }
    // Separators may be larger than what is left below them, and equal keys may run on
    // into later leaves: walk on to the first entry that is not before the target.
    while (path.Valid) {
        TMdxEntry e = EntryAt(tag, path);
        if (!before(reinterpret_cast<const std::uint8_t*>(e.Key.data()), e.RecNo)) break;
        path.Valid = StepForward(tag, path);
    }
    if (!path.Valid) path.Levels.clear();
    return path.Valid;
}

// Record number 0 sorts before those of stored records, so the hit is the lowest-numbered record
// with this key. Zero is returned when there is none.
std::uint32_t TMdxFile::FirstRecordOf(const TMdxTag& tag, const std::string& key) {
    TMdxPath p;
    if (!LowerBound(tag, key, tag.KeyLength, 0, false, p)) return 0;
    TMdxEntry e = EntryAt(tag, p);
    return Compare(tag, reinterpret_cast<const std::uint8_t*>(e.Key.data()),
                   reinterpret_cast<const std::uint8_t*>(key.data()), tag.KeyLength) == 0
               ? e.RecNo
               : 0;
}

// Equal keys may run over several leaves, so this steps on until the key changes. The numbers come
// out in the order of the entries; an unknown key gives an empty list.
std::vector<std::uint32_t> TMdxFile::RecordsOf(const TMdxTag& tag, const std::string& key) {
    std::vector<std::uint32_t> out;
    TMdxPath p;
    bool on = LowerBound(tag, key, tag.KeyLength, 0, false, p);
    while (on) {
        TMdxEntry e = EntryAt(tag, p);
        if (Compare(tag, reinterpret_cast<const std::uint8_t*>(e.Key.data()),
                    reinterpret_cast<const std::uint8_t*>(key.data()), tag.KeyLength) != 0)
            break;
        out.push_back(e.RecNo);
        on = StepForward(tag, p);
    }
    return out;
}

// ---- changing trees ----

void TMdxFile::Insert(TMdxTag& tag, const std::string& key, std::uint32_t recNo) {
    // Primary and Unique are not looked at here, so keeping duplicates out is up to the caller.
    // The key must have KeyLength bytes, as MakeKey returns it.
    TMdxPath p;
    if (!LowerBound(tag, key, tag.KeyLength, recNo, false, p)) {
        // No entry follows the new one, or the tree is empty: it goes behind the last entry of the
        // rightmost leaf.
        p.Levels.clear();
        Descend(tag, p, tag.Root, false);
        p.Levels.back().Index = p.Levels.back().Count;
    } else if (p.Levels.back().Index == 0) {
        // Between two leaves: the end of the left one takes keys up to the separator
        // between them, the right one takes larger keys.
        for (size_t l = p.Levels.size() - 1; l-- > 0;) {
            const TMdxPath::Level& lv = p.Levels[l];
            // The path runs through the first child here, so the separator to its left is found
            // further up.
            if (lv.Index == 0) continue;
            const std::uint8_t* sep = KeyAt(lv, lv.Index - 1, tag.ItemLength);
            // Say the left leaf ends with 10, the separator is still 15 from an entry since
            // removed, and the right leaf starts with 20. Key 12 must go to the end of the left
            // leaf: in the right one, a later search would be led left by the separator and rely
            // on stepping on. Key 17 is larger than 15 and stays at the start of the right leaf.
            if (Compare(tag, reinterpret_cast<const std::uint8_t*>(key.data()), sep, tag.KeyLength) <= 0) {
                TMdxPath q = p;
                // Tried on a copy, because StepBack empties the path when nothing lies to the
                // left.
                if (StepBack(tag, q)) {
                    ++q.Levels.back().Index;
                    p = std::move(q);
                }
            }
            break;
        }
    }
    InsertAt(tag, p, key, recNo);
    TreeChanged(tag);
}

// `path` names the leaf and the slot the entry takes. Splits do not bring the path up to date with
// the new nodes, so it must not be used for another search or change afterwards.
void TMdxFile::InsertAt(TMdxTag& tag, TMdxPath& path, const std::string& key, std::uint32_t recNo) {
    TMdxPath::Level& leaf = path.Levels.back();
    const size_t item = static_cast<size_t>(tag.ItemLength);
    const size_t keyLength = static_cast<size_t>(tag.KeyLength);
    if (leaf.Count < tag.MaxKeys) {
        std::uint8_t* base = leaf.Block.data() + 8;
        size_t at = static_cast<size_t>(leaf.Index) * item;
        std::memmove(base + at + item, base + at, static_cast<size_t>(leaf.Count - leaf.Index) * item);
        std::memset(base + at, 0, item);
        Put32(base + at, recNo);
        std::memcpy(base + at + 4, key.data(), keyLength);
        ++leaf.Count;
        Put32(leaf.Block.data(), static_cast<std::uint32_t>(leaf.Count));
        // The pointer position after the last item has moved one slot along and must be zero, or
        // MakeLevel would take this leaf for an interior node.
        std::memset(base + static_cast<size_t>(leaf.Count) * item, 0, 4);
        WriteNode(leaf.Page, leaf.Block);
        return;
    }
    // Split the leaf. Appending at the right edge of the tree fills the left node, so a
    // table built by appends gets full leaves.
    std::vector<TMdxEntry> items;
    for (int i = 0; i < leaf.Count; ++i) {
        const std::uint8_t* it = leaf.Block.data() + 8 + static_cast<size_t>(i) * item;
        items.push_back({std::string(reinterpret_cast<const char*>(it + 4), keyLength), Get32(it)});
    }
    items.insert(items.begin() + leaf.Index, TMdxEntry{key, recNo});
    // True when the new entry becomes the last of the whole tree. With four keys per node the five
    // items then split into 4 and 1, otherwise into 2 and 3.
    bool rightEdge = leaf.Index == leaf.Count;
    for (size_t l = 0; l + 1 < path.Levels.size(); ++l) rightEdge = rightEdge && path.Levels[l].Index == path.Levels[l].Count;
    size_t leftCount = rightEdge ? items.size() - 1 : items.size() / 2;
    auto fill = [&](std::vector<std::uint8_t>& block, size_t from, size_t to) {
        std::fill(block.begin(), block.end(), 0);
        Put32(block.data(), static_cast<std::uint32_t>(to - from));
        for (size_t i = from; i < to; ++i) {
            std::uint8_t* it = block.data() + 8 + (i - from) * item;
            Put32(it, items[i].RecNo);
            std::memcpy(it + 4, items[i].Key.data(), keyLength);
        }
    };
    std::uint32_t rightPage = AllocateBlock(tag);
    std::vector<std::uint8_t> right(static_cast<size_t>(FBlockSize));
    fill(right, leftCount, items.size());
    fill(leaf.Block, 0, leftCount);
    // The new node goes first: when writes are not held back, the left node in the file keeps all
    // its entries until the right half is stored.
    WriteNode(rightPage, right);
    WriteNode(leaf.Page, leaf.Block);
    // The greatest key of the left node becomes the separator, which keeps the rule that no key
    // below a child exceeds the separator after it.
    std::string separator = items[leftCount - 1].Key;
    InsertChild(tag, path, path.Levels.size() - 1, leaf.Page, separator, rightPage);
}

// `level` is the level of the node that split; its parent takes the new child.
void TMdxFile::InsertChild(TMdxTag& tag, TMdxPath& path, size_t level, std::uint32_t left, const std::string& separator,
                           std::uint32_t right) {
    const size_t item = static_cast<size_t>(tag.ItemLength);
    const size_t keyLength = static_cast<size_t>(tag.KeyLength);
    auto write = [&](std::vector<std::uint8_t>& block, const std::vector<TMdxEntry>& items, std::uint32_t last) {
        std::fill(block.begin(), block.end(), 0);
        Put32(block.data(), static_cast<std::uint32_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            std::uint8_t* it = block.data() + 8 + i * item;
            Put32(it, items[i].RecNo);
            std::memcpy(it + 4, items[i].Key.data(), keyLength);
        }
        Put32(block.data() + 8 + items.size() * item, last);
    };
    if (level == 0) {  // the root split: a new root above it
        std::uint32_t root = AllocateBlock(tag);
        std::vector<std::uint8_t> block(static_cast<size_t>(FBlockSize));
        write(block, {TMdxEntry{separator, left}}, right);
        WriteNode(root, block);
        // Changed in memory only; TreeChanged copies it into the tag's header.
        tag.Root = root;
        return;
    }
    TMdxPath::Level& n = path.Levels[level - 1];
    std::vector<TMdxEntry> items;  // RecNo holds the child page
    for (int i = 0; i < n.Count; ++i)
        items.push_back({std::string(reinterpret_cast<const char*>(KeyAt(n, i, tag.ItemLength)), keyLength), ChildAt(tag, n, i)});
    std::uint32_t last = ChildAt(tag, n, n.Count);
    size_t c = static_cast<size_t>(n.Index);
    // The slot of the split child becomes two, and its old separator now belongs to the right
    // half. With P1|10, P2|20 and last child P3, splitting P2 at 15 into P2 and P9 gives P1|10,
    // P2|15, P9|20 and P3. If the last child itself splits, the left half gets an item of its own
    // and the right half becomes the last pointer.
    if (c < items.size()) {
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(c), TMdxEntry{separator, left});
        items[c + 1].RecNo = right;
    } else {
        items.push_back({separator, left});
        last = right;
    }
    if (items.size() <= static_cast<size_t>(tag.MaxKeys)) {
        write(n.Block, items, last);
        n.Count = static_cast<int>(items.size());
        WriteNode(n.Page, n.Block);
        return;
    }
    // Unlike in a leaf, the middle separator stays in neither half: it moves up to the parent, and
    // its child becomes the last pointer of the left node. Five items leave two on the left and
    // two on the right, with the third moving up.
    size_t m = items.size() / 2;
    std::vector<TMdxEntry> leftItems(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(m));
    std::vector<TMdxEntry> rightItems(items.begin() + static_cast<std::ptrdiff_t>(m) + 1, items.end());
    std::uint32_t newPage = AllocateBlock(tag);
    std::vector<std::uint8_t> rightBlock(static_cast<size_t>(FBlockSize));
    write(rightBlock, rightItems, last);
    write(n.Block, leftItems, items[m].RecNo);
    WriteNode(newPage, rightBlock);
    WriteNode(n.Page, n.Block);
    // The parent may overflow in turn, so the split can travel up to level 0, where a new root
    // makes the tree one level deeper.
    InsertChild(tag, path, level - 1, n.Page, items[m].Key, newPage);
}

// Both the key and the record number have to match. False means that the pair is not in the tree
// and nothing was changed.
bool TMdxFile::Remove(TMdxTag& tag, const std::string& key, std::uint32_t recNo) {
    TMdxPath p;
    if (!LowerBound(tag, key, tag.KeyLength, recNo, false, p)) return false;
    TMdxEntry e = EntryAt(tag, p);
    if (e.RecNo != recNo || Compare(tag, reinterpret_cast<const std::uint8_t*>(e.Key.data()),
                                    reinterpret_cast<const std::uint8_t*>(key.data()), tag.KeyLength) != 0)
        return false;
    RemoveAt(tag, p);
    TreeChanged(tag);
    return true;
}

void TMdxFile::RemoveAt(TMdxTag& tag, TMdxPath& path) {
    TMdxPath::Level& leaf = path.Levels.back();
    const size_t item = static_cast<size_t>(tag.ItemLength);
    std::uint8_t* base = leaf.Block.data() + 8;
    size_t at = static_cast<size_t>(leaf.Index) * item;
    std::memmove(base + at, base + at + item, static_cast<size_t>(leaf.Count - leaf.Index - 1) * item);
    --leaf.Count;
    // Clears the vacated last slot and the four bytes behind it, so the position after the last
    // item reads zero and the node still counts as a leaf.
    std::memset(base + static_cast<size_t>(leaf.Count) * item, 0, item + 4);
    Put32(leaf.Block.data(), static_cast<std::uint32_t>(leaf.Count));
    // Nodes are not merged or refilled: a leaf stays until its last entry goes, and the separator
    // above it is not lowered. An empty root is kept as the empty tree; any other empty leaf is
    // freed and taken out of its parent.
    if (leaf.Count > 0 || path.Levels.size() == 1) {
        WriteNode(leaf.Page, leaf.Block);
        return;
    }
    FreeBlock(tag, leaf.Page);
    path.Levels.pop_back();
    RemoveChild(tag, path, path.Levels.size() - 1);
}

// Takes the child at the node's current index out of the node at `level`. As with a split, the
// node is unpacked into items, changed and written back whole.
void TMdxFile::RemoveChild(TMdxTag& tag, TMdxPath& path, size_t level) {
    TMdxPath::Level& n = path.Levels[level];
    const size_t item = static_cast<size_t>(tag.ItemLength);
    const size_t keyLength = static_cast<size_t>(tag.KeyLength);
    std::vector<TMdxEntry> items;
    for (int i = 0; i < n.Count; ++i)
        items.push_back({std::string(reinterpret_cast<const char*>(KeyAt(n, i, tag.ItemLength)), keyLength), ChildAt(tag, n, i)});
    std::uint32_t last = ChildAt(tag, n, n.Count);
    size_t c = static_cast<size_t>(n.Index);
    // With P1|10, P2|20 and last child P3, removing P2 leaves P1|10 and P3, so the key range of P2
    // falls to P3. Removing P3 makes P2 the last child and drops the separator 20.
    if (c < items.size()) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(c));
    } else {
        last = items.back().RecNo;
        items.pop_back();
    }
    if (items.empty()) {
        // One child left: it takes this node's place.
        if (level == 0) {
            tag.Root = last;
        } else {
            // The remaining child moves up a level, so leaves can end up at different depths.
            // Nothing depends on equal depth, because each node is tested for being a leaf on the
            // way down. The parent's separator still bounds the child's keys.
            TMdxPath::Level& up = path.Levels[level - 1];
            Put32(up.Block.data() + 8 + static_cast<size_t>(up.Index) * item, last);
            WriteNode(up.Page, up.Block);
        }
        FreeBlock(tag, n.Page);
        return;
    }
    std::fill(n.Block.begin(), n.Block.end(), 0);
    Put32(n.Block.data(), static_cast<std::uint32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        std::uint8_t* it = n.Block.data() + 8 + i * item;
        Put32(it, items[i].RecNo);
        std::memcpy(it + 4, items[i].Key.data(), keyLength);
    }
    Put32(n.Block.data() + 8 + items.size() * item, last);
    n.Count = static_cast<int>(items.size());
    WriteNode(n.Page, n.Block);
}

// Takes the head of the free list if there is one, otherwise extends the file by one block. A
// reused block keeps its old bytes, so the caller has to write the node in full.
std::uint32_t TMdxFile::AllocateBlock(TMdxTag& tag) {
    std::uint32_t page;
    if (FFirstFree != 0) {
        page = FFirstFree;
        std::uint8_t head[8];
        if (const std::vector<std::uint8_t>* cached = CachedNode(page))  // it may not be written yet
            std::memcpy(head, cached->data(), sizeof head);
        else
            FFile.ReadAt(static_cast<std::int64_t>(page) * kMdxPage, head, sizeof head, DBIERR_INDEXCORRUPT);
        std::uint32_t next = Get32(head + 4);
        // A link has to be zero or point to another page within the counted part of the file; a
        // damaged one would otherwise hand out the header or a page beyond the end.
        if (next != 0 && (next < kHeaderPages || next >= FPageCount || next == page))
            Corrupt("free page " + std::to_string(page) + " links to page " + std::to_string(next));
        FFirstFree = next;
    } else {
        page = FPageCount;
        FPageCount += static_cast<std::uint32_t>(FPagesPerBlock);
        std::vector<std::uint8_t> zero(static_cast<size_t>(FBlockSize), 0);
        // Written at once even when node writes are held back: the file header stored below counts
        // this block, and ReadHeader rejects a count that exceeds the file.
        FFile.WriteAt(static_cast<std::int64_t>(page) * kMdxPage, zero.data(), zero.size());
        CacheNode(page, zero);
    }
    // The tag's size is kept in pages and includes its header block. It changes in the header copy
    // here and reaches the file with the tag header.
    Put32(tag.Header.data() + kTagSize, Get32(tag.Header.data() + kTagSize) + static_cast<std::uint32_t>(FPagesPerBlock));
    FStructureChanged = true;
    WriteFileHeader();
    return page;
}

// Puts the block at the front of the free list: a key count of 0, and the former head in bytes 4
// to 7, where AllocateBlock reads it. The file does not shrink, and the list is shared, so a
// different tag may get the block next.
void TMdxFile::FreeBlock(TMdxTag& tag, std::uint32_t page) {
    std::vector<std::uint8_t> block(static_cast<size_t>(FBlockSize), 0);
    Put32(block.data() + 4, FFirstFree);
    WriteNode(page, block);
    FFirstFree = page;
    std::uint32_t size = Get32(tag.Header.data() + kTagSize);
    Put32(tag.Header.data() + kTagSize, size >= static_cast<std::uint32_t>(FPagesPerBlock) ? size - static_cast<std::uint32_t>(FPagesPerBlock) : 0);
    FStructureChanged = true;
    WriteFileHeader();
}

// Runs after the nodes of an insertion or removal are done, since until then a new tag.Root exists
// only in memory and not in the header copy. FGeneration goes up with each change; paths hold
// copies of nodes, so one taken earlier does not show it.
void TMdxFile::TreeChanged(TMdxTag& tag) {
    ++FGeneration;
    std::uint8_t* th = tag.Header.data();
    Put32(th + kTagRoot, tag.Root);
    // One byte, so 255 is followed by 0.
    th[kTagSerial] = static_cast<std::uint8_t>(th[kTagSerial] + 1);
    // The outermost leaves can only move when a block was allocated or freed, so other changes are
    // spared the two descents.
    if (FStructureChanged) {
        TMdxPath p;
        Descend(tag, p, tag.Root, true);
        Put32(th + kTagFirstLeaf, p.Levels.back().Page);
        p.Levels.clear();
        Descend(tag, p, tag.Root, false);
        Put32(th + kTagLastLeaf, p.Levels.back().Page);
        FStructureChanged = false;
    }
    th[kTagHasKeys] = 1;
    if (FDeferHeaders) FHeadersPending = true;
    else WriteTagHeader(tag);
}

// Nodes go before tag headers, so a header in the file does not name a root that is still waiting
// in the cache. FHeadersPending does not tell which tag changed, so the headers of all tags are
// written.
void TMdxFile::WritePending() {
    WriteDirtyNodes();
    if (!FHeadersPending) return;
    for (TMdxTag& tag : FTags) WriteTagHeader(tag);
    FHeadersPending = false;
}

void TMdxFile::WriteFileHeader() {
    Put32(FHeader.data() + kOffPageCount, FPageCount);
    Put32(FHeader.data() + kOffFirstFree, FFirstFree);
    PutDate(FHeader.data() + kOffUpdated);
    // FHeader holds just the first 48 bytes, so the tag table further on is left alone.
    FFile.WriteAt(0, FHeader.data(), FHeader.size());
}

void TMdxFile::WriteTagHeader(TMdxTag& tag) {
    FFile.WriteAt(static_cast<std::int64_t>(tag.HeaderPage) * kMdxPage, tag.Header.data(), tag.Header.size());
}

// ---- writing a whole file ----

void TMdxFile::Write(const std::string& path, const std::string& tableName, std::vector<TMdxTagSpec>& tags) {
    // Builds each tag from the bottom up: sorted entries fill the leaves, then levels are added
    // above them. `tags` is changed on the way: its entries come back sorted and, for unique tags,
    // without repeated keys. Each entry's key must have KeyLength bytes, because that many are
    // copied.
    if (tags.size() > static_cast<size_t>(kMdxMaxTags))
        DBIError(DBIERR_INVALIDPARAM, "Index file '" + path + "' can hold " + std::to_string(kMdxMaxTags) + " tags, not " +
                                          std::to_string(tags.size()));
    const std::int32_t ppb = kDefaultPagesPerBlock;
    const std::int32_t bs = kDefaultBlockSize;
    TEngineFile f;
    f.Create(path);
    std::vector<std::uint8_t> header(static_cast<size_t>(kHeaderPages * kMdxPage), 0);
    header[kOffVersion] = 2;
    PutDate(&header[1]);
    std::string name = Upper(tableName).substr(0, 16);
    std::memcpy(&header[kOffName], name.data(), name.size());
    Put16(&header[kOffPagesPerBlock], static_cast<std::uint32_t>(ppb));
    Put16(&header[kOffBlockSize], static_cast<std::uint32_t>(bs));
    header[kOffProduction] = 1;
    header[kOffEntries] = kTagEntries;
    header[kOffEntryLength] = kTagEntry;
    Put16(&header[kOffTagsInUse], static_cast<std::uint32_t>(tags.size()));
    header[kOffMark] = 0x1B;
    PutDate(&header[kOffUpdated]);

    // Pages are handed out in order, so the first tag's header lands on page 4 and each tag's
    // nodes follow its header without a gap.
    std::uint32_t page = kHeaderPages;
    auto allocate = [&] {
        std::uint32_t p = page;
        page += static_cast<std::uint32_t>(ppb);
        return p;
    };
    std::vector<std::uint8_t> block(static_cast<size_t>(bs));
    auto put = [&](std::uint32_t at) { f.WriteAt(static_cast<std::int64_t>(at) * kMdxPage, block.data(), block.size()); };

    for (size_t t = 0; t < tags.size(); ++t) {
        TMdxTagSpec& spec = tags[t];
        TMdxTag shape;
        shape.Name = spec.Name;
        shape.KeyType = spec.KeyType;
        shape.KeyLength = spec.KeyLength;
        shape.Descending = spec.Descending;
        const std::int32_t itemLength = ItemLengthFor(spec.KeyLength);
        const std::int32_t maxKeys = (bs - 12) / itemLength;
        auto cmp = [&](const TMdxEntry& a, const TMdxEntry& b) {
            int c = CompareKeys(spec.KeyType, reinterpret_cast<const std::uint8_t*>(a.Key.data()),
                                reinterpret_cast<const std::uint8_t*>(b.Key.data()), spec.KeyLength);
            if (spec.Descending) c = -c;
            return c != 0 ? c < 0 : a.RecNo < b.RecNo;
        };
        std::sort(spec.Entries.begin(), spec.Entries.end(), cmp);
        auto same = [&](const TMdxEntry& a, const TMdxEntry& b) {
            return CompareKeys(spec.KeyType, reinterpret_cast<const std::uint8_t*>(a.Key.data()),
                               reinterpret_cast<const std::uint8_t*>(b.Key.data()), spec.KeyLength) == 0;
        };
        // After sorting, equal keys are neighbours, so comparing each entry with the one before
        // finds any repetition. The file is closed and removed before the error is raised, so no
        // half-built index stays behind.
        if (spec.Primary)
            for (size_t i = 1; i < spec.Entries.size(); ++i)
                if (same(spec.Entries[i - 1], spec.Entries[i])) {
                    f.Close();
                    RemoveFileIfExists(path);
                    DBIError(DBIERR_KEYVIOL, "Key violation in index tag " + spec.Name + " of '" + path + "': records " +
                                                 std::to_string(spec.Entries[i - 1].RecNo) + " and " +
                                                 std::to_string(spec.Entries[i].RecNo) + " have the same key");
                }
        if (spec.Unique)
            spec.Entries.erase(std::unique(spec.Entries.begin(), spec.Entries.end(), same), spec.Entries.end());

        std::uint32_t headerPage = allocate();
        // Leaves, evenly filled, then the levels above until one node is left.
        struct Child {
            std::uint32_t Page;
            std::string MaxKey;
        };
        std::vector<Child> level;
        size_t n = spec.Entries.size();
        // Rounded up, and at least one, so a tag without entries still has an empty leaf as its
        // root. Ten entries with four per leaf need three leaves, filled with 4, 3 and 3: the
        // remainder goes to the first ones.
        size_t leaves = std::max<size_t>(1, (n + static_cast<size_t>(maxKeys) - 1) / static_cast<size_t>(maxKeys));
        size_t at = 0;
        for (size_t i = 0; i < leaves; ++i) {
            size_t take = n / leaves + (i < n % leaves ? 1 : 0);
            std::fill(block.begin(), block.end(), 0);
            Put32(block.data(), static_cast<std::uint32_t>(take));
            for (size_t k = 0; k < take; ++k) {
                std::uint8_t* it = block.data() + 8 + k * static_cast<size_t>(itemLength);
                Put32(it, spec.Entries[at + k].RecNo);
                std::memcpy(it + 4, spec.Entries[at + k].Key.data(), static_cast<size_t>(spec.KeyLength));
            }
            std::uint32_t p = allocate();
            put(p);
            // The blank key of an empty leaf is never stored as a separator, because a tag without
            // entries has just this one node.
            level.push_back({p, take ? spec.Entries[at + take - 1].Key : std::string(static_cast<size_t>(spec.KeyLength), ' ')});
            at += take;
        }
        std::uint32_t firstLeaf = level.front().Page, lastLeaf = level.back().Page;
        while (level.size() > 1) {
            std::vector<Child> up;
            // A node with maxKeys separators has one child more. With four keys the fan is 5, so
            // seven leaves form two groups of 4 and 3 children, holding 3 and 2 separators.
            size_t fan = static_cast<size_t>(maxKeys) + 1;
            size_t groups = (level.size() + fan - 1) / fan;
            size_t from = 0;
            for (size_t g = 0; g < groups; ++g) {
                size_t take = level.size() / groups + (g < level.size() % groups ? 1 : 0);
                std::fill(block.begin(), block.end(), 0);
                Put32(block.data(), static_cast<std::uint32_t>(take - 1));
                for (size_t k = 0; k + 1 < take; ++k) {
                    std::uint8_t* it = block.data() + 8 + k * static_cast<size_t>(itemLength);
                    Put32(it, level[from + k].Page);
                    std::memcpy(it + 4, level[from + k].MaxKey.data(), static_cast<size_t>(spec.KeyLength));
                }
                Put32(block.data() + 8 + (take - 1) * static_cast<size_t>(itemLength), level[from + take - 1].Page);
                std::uint32_t p = allocate();
                put(p);
                // The greatest key below the last child is not stored in this node; it is passed
                // up to serve as the separator after this node in the level above.
                up.push_back({p, level[from + take - 1].MaxKey});
                from += take;
            }
            level = std::move(up);
        }

        std::fill(block.begin(), block.end(), 0);
        Put32(&block[kTagRoot], level.front().Page);
        // Pages used by the tag including its header: with the header at page 4 and a single leaf
        // at page 6, `page` is 8 and the size 4.
        Put32(&block[kTagSize], page - headerPage);
        block[kTagFlags] = static_cast<std::uint8_t>(kFlagBase | (spec.Descending ? kFlagDescending : 0) |
                                                     (spec.Unique ? kFlagUnique : 0));
        block[kTagType] = static_cast<std::uint8_t>(spec.KeyType);
        block[kTagPrimary] = spec.Primary ? 1 : 0;
        block[kTagMark] = 0x1B;
        Put16(&block[kTagKeyLength], static_cast<std::uint32_t>(spec.KeyLength));
        Put16(&block[kTagMaxKeys], static_cast<std::uint32_t>(maxKeys));
        Put16(&block[kTagDateType], spec.KeyType == 'D' ? 1 : 0);
        Put16(&block[kTagItemLength], static_cast<std::uint32_t>(itemLength));
        block[kTagUnique] = spec.Unique ? 1 : 0;
        // Checked before the copies below, which would otherwise run past their fields. The limits
        // also leave a zero byte after each text, which ends it when it is read back.
        if (spec.Expression.size() > static_cast<size_t>(kTagExpressionMax) ||
            spec.Condition.size() >= static_cast<size_t>(bs - kTagFor))
            DBIError(DBIERR_INVALIDINDEXEXPR, "The expression of index tag " + spec.Name + " is too long");
        std::memcpy(&block[kTagExpression], spec.Expression.data(), spec.Expression.size());
        block[kTagHasFor] = spec.Condition.empty() ? 0 : 1;
        block[kTagHasKeys] = n > 0 ? 1 : 0;
        Put32(&block[kTagFirstLeaf], firstLeaf);
        Put32(&block[kTagLastLeaf], lastLeaf);
        PutDate(&block[kTagCreated]);
        std::memcpy(&block[kTagFor], spec.Condition.data(), spec.Condition.size());
        put(headerPage);

        std::uint8_t* e = &header[static_cast<size_t>(kTagTable + kTagEntry * static_cast<int>(t))];
        Put32(e, headerPage);
        // At most 10 characters, so the 11-byte name field keeps a closing zero.
        std::string tagName = Upper(spec.Name).substr(0, 10);
        std::memcpy(e + 4, tagName.data(), tagName.size());
        e[15] = kFlagBase;
        e[19] = 0x02;
        e[20] = static_cast<std::uint8_t>(spec.KeyType);
    }
    // The tag names as a binary search tree in creation order, entry 1 the root.
    for (size_t t = 1; t < tags.size(); ++t) {
        // Bytes 16 and 17 of an entry name its left and right child, byte 18 its parent, counted
        // from 1 with 0 for none. For tags M, C and X in that order, entry 1 gets 2 on the left
        // and 3 on the right, and entries 2 and 3 get parent 1.
        std::string nameT = Upper(tags[t].Name);
        size_t cur = 0;
        while (true) {
            std::uint8_t* ce = &header[static_cast<size_t>(kTagTable) + static_cast<size_t>(kTagEntry) * cur];
            int side = nameT < Upper(tags[cur].Name) ? 16 : 17;
            if (ce[side] == 0) {
                ce[side] = static_cast<std::uint8_t>(t + 1);
                header[static_cast<size_t>(kTagTable) + static_cast<size_t>(kTagEntry) * t + 18] = static_cast<std::uint8_t>(cur + 1);
                break;
            }
            cur = ce[side] - 1u;
        }
    }
    // The header goes in last, once the final page count is known. Until then the start of the
    // file has no pages-per-block value that ReadHeader would accept, so an unfinished file is not
    // taken for an index.
    Put32(&header[kOffPageCount], page);
    f.WriteAt(0, header.data(), header.size());
    f.Sync();
}

} // namespace vcl::dbase
