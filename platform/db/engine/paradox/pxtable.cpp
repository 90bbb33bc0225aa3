/*
 * Serves reads, searches and record locks on a table and its secondary indexes, which are sorted
 * files of their own. Calls that touch shared data take the family lock, then Refresh to pick up
 * changes of other opens, then work on positions in FData or in a secondary's X. The trees
 * (FPrimary and each Y) merely shorten searches: when one is missing or does not match, a search
 * of the sorted file takes its place. FFresh marks a view just refreshed, which lets cached
 * records be returned without a lock.
 */
#include "db/engine/paradox/pxtable.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>

#include "db/engine/paradox/pxcodec.h"
#include "db/engine/paradox/pxcodepage.h"
#include "db/engine/paradox/pxerror.h"
#include "db/engine/paradox/pxfamily.h"
#include "db/engine/paradox/pxlock.h"

namespace vcl::paradox {

namespace {

// Holds the family lock for one call of a shared open and brings the view up to date.
class TGuard {
public:
    // An exclusive open takes no lock, since its flock already keeps other opens out. The guard
    // does not refresh by itself: callers call Refresh after constructing it. Guards on one
    // descriptor must not nest, because OFD locks do not count and the inner release would drop
    // the outer lock.
    TGuard(bool exclusive, int fd, const std::string& path, bool write) {
        if (!exclusive) FLock.emplace(fd, path, write);
    }
    void Release() { FLock.reset(); }

private:
    std::optional<TPxFamilyLock> FLock;
};

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

} // namespace


TPxTable::TPxTable() = default;
TPxTable::~TPxTable() { Close(); }

std::string TPxTable::Companion(const std::string& extension) const { return PxCompanion(FPath, extension); }

std::string TPxTable::FieldLabel(int field) const {
    return "field " + Fields()[static_cast<std::size_t>(field)].Name;
}

int TPxTable::FieldIndex(const std::string& name) const {
    const auto& fields = Fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (EqualNoCase(fields[i].Name, name)) return static_cast<int>(i);
    return -1;
}

void TPxTable::Open(const std::string& path, const TPxOpenOptions& options) {
    Close();
    FPath = path;
    FOptions = options;
    try {
        TPxFile file;
        file.Open(path, !options.ReadOnly);
        PxLockOpen(file.Handle(), path, options.Exclusive);
        const int fd = file.Handle();
        TGuard guard(options.Exclusive, fd, path, false);
        FData.Attach(std::move(file), false);
        const TPxHeader& h = FData.Header();
        if (h.FileType != pxtKeyedTable && h.FileType != pxtTable)
            PxCorrupt(path, "file type " + std::to_string(h.FileType) + " is not a table");
        if (h.Checksum != 0) {
            if (options.Passwords.empty()) PxRaise(TPxError::Password, path, "Table is password protected");
            PxRaise(TPxError::Unsupported, path,
                    "Table is encrypted and this engine cannot decrypt Paradox blocks, whatever the password");
        }
        if (!options.ReadOnly && h.Raw[0x38] != 0) PxRaise(TPxError::InvalidRequest, path, "Table is write protected");
        if (h.FileType == pxtKeyedTable && h.KeyFields == 0) PxCorrupt(path, "a keyed table without key fields");
        for (int i = 0; i < h.KeyFields; ++i)
            if (PxIsBlobType(h.Fields[static_cast<std::size_t>(i)].Type))
                PxCorrupt(path, "key field " + h.Fields[static_cast<std::size_t>(i)].Name + " is a blob");
        // Has to come before OpenFamily, since OpenSecondaries takes the case folding of the key
        // fields from this comparer.
        FData.SetComparer(PrimaryComparer());
        bool rebuild = OpenFamily();
        // The read lock is dropped before the write lock is asked for: two opens each waiting to
        // upgrade a held read lock would block each other for good. Another open may change the
        // table in between, hence the Refresh under the write lock.
        guard.Release();
        if (rebuild) {
            TGuard writer(options.Exclusive, fd, path, true);
            Refresh();
            RebuildIndexes();
        }
    } catch (...) {
        Close();
        throw;
    }
}

// Tells whether the indexes need rebuilding: the header flags them, a keyed table has no matching
// .PX, or a secondary has no matching tree. A read-only open answers false because it cannot
// write.
bool TPxTable::OpenFamily() {
    bool hasBlobs = false;
    for (const TPxField& f : Fields()) hasBlobs = hasBlobs || PxIsBlobType(f.Type);
    if (hasBlobs) {
        std::string mb = PxFindCompanion(FPath, "MB");
        if (!mb.empty()) FBlobs.Open(mb, !FOptions.ReadOnly);
    }
    FIndexesStale = FData.Header().IndexUpdateRequired != 0;
    OpenPrimaryIndex();
    OpenSecondaries();
    if (FOptions.ReadOnly) return false;
    bool rebuild = FIndexesStale || (KeyFieldCount() > 0 && !FPrimaryValid);
    for (const auto& s : FSecondaries) rebuild = rebuild || !s->YValid;
    return rebuild;
}

// Leaves FPrimaryValid false when there is no usable .PX, and FindPrimary then searches the data
// file itself.
void TPxTable::OpenPrimaryIndex() {
    FPrimary.Close();
    FPrimaryValid = false;
    if (KeyFieldCount() == 0 || FIndexesStale) return;
    std::string px = PxFindCompanion(FPath, "PX");
    if (px.empty()) return;
    try {
        FPrimary.Open(px, FData, KeyFieldCount(), !FOptions.ReadOnly);
        FPrimaryValid = FPrimary.Matches(FData);
    } catch (const EPxError& e) {
        // The .PX is derived from the .DB: a damaged one is rebuilt, or not used.
        if (e.Kind() != TPxError::Corrupt) throw;
        FPrimary.Close();
    }
}

std::int64_t TPxTable::IndexBlockReads() const {
    std::int64_t reads = FRetiredTreeReads + FPrimary.BlockReads();
    for (const auto& s : FSecondaries) reads += s->Y.BlockReads();
    return reads;
}

void TPxTable::OpenSecondaries() {
    // The read counts die with the TSecondary objects, so they are added up first; IndexBlockReads
    // would otherwise go backwards.
    for (const auto& s : FSecondaries) FRetiredTreeReads += s->Y.BlockReads();
    FSecondaries.clear();
    if (KeyFieldCount() == 0) return;
    const int nkey = KeyFieldCount();
    for (const TPxSecondaryName& name : PxListSecondaries(FPath)) {
        auto s = std::make_unique<TSecondary>();
        s->X.Open(name.DataFile, !FOptions.ReadOnly, true);
        const TPxHeader& xh = s->X.Header();
        // An index record holds the indexed fields, then the table's key, then the block hint.
        // With 2 key fields and 4 index fields, 4 - 2 - 1 leaves 1 indexed field.
        const int nsec = xh.NumFields - nkey - 1;
        if (nsec < 1 || xh.Fields.back().Type != pxfShort)
            PxCorrupt(name.DataFile, "the index entries do not hold the table's key and a block hint");
        std::vector<int> fields;
        if (!name.Composite) {
            if (nsec != 1 || xh.IndexFieldNumber < 1 || xh.IndexFieldNumber > static_cast<int>(Fields().size()))
                PxCorrupt(name.DataFile, "indexed field number " + std::to_string(xh.IndexFieldNumber) + " is not a field of the table");
            fields.push_back(xh.IndexFieldNumber - 1);
        } else {
            for (int i = 0; i < nsec; ++i) {
                int f = FieldIndex(xh.Fields[static_cast<std::size_t>(i)].Name);
                if (f < 0) PxCorrupt(name.DataFile, "indexed field " + xh.Fields[static_cast<std::size_t>(i)].Name + " is not a field of the table");
                fields.push_back(f);
            }
        }
        // SecondaryRecord copies table bytes straight into this layout, so types and lengths have
        // to agree. With nsec 1, index field 0 is checked against the indexed field and index
        // field 1 against key field 0.
        for (int i = 0; i < nsec + nkey; ++i) {
            const TPxField& mine = xh.Fields[static_cast<std::size_t>(i)];
            const TPxField& theirs = Fields()[static_cast<std::size_t>(i < nsec ? fields[static_cast<std::size_t>(i)] : i - nsec)];
            if (mine.Type != theirs.Type || mine.Length != theirs.Length)
                PxCorrupt(name.DataFile, "index field " + std::to_string(i + 1) + " does not match the table's field " + theirs.Name);
        }
        s->Info.Fields = fields;
        s->Info.DataFile = name.DataFile;
        s->Info.IndexFile = name.IndexFile;
        s->Info.CaseInsensitive = !xh.SortOrderName.empty() && !EqualNoCase(xh.SortOrderName, "ascii");
        s->Info.Descending = xh.RefIntegrity == 0x11;
        s->Info.Name = !xh.IndexLabel.empty() ? xh.IndexLabel : Fields()[static_cast<std::size_t>(fields[0])].Name;
        s->YType = name.Composite ? pxtCompositeIndex : pxtSecondaryIndex;
        for (int i = 0; i < nsec; ++i) s->SecLength += xh.Fields[static_cast<std::size_t>(i)].Length;
        // Entries sort by the indexed fields, then by the table's key, which gives each entry a
        // definite place even when indexed values repeat. Descending order applies to the indexed
        // fields alone. The hint is left out of the parts, so entries that differ in the hint
        // still compare equal.
        std::vector<TPxKeyComparer::TPart> parts;
        for (int i = 0; i < nsec + nkey; ++i) {
            const TPxField& f = xh.Fields[static_cast<std::size_t>(i)];
            bool fold = f.Type == pxfAlpha &&
                        (i < nsec ? s->Info.CaseInsensitive : FData.Comparer().Part(i - nsec).FoldCase);
            parts.push_back({f.Offset, f.Length, fold, i < nsec && s->Info.Descending});
        }
        s->X.SetComparer(TPxKeyComparer(parts));
        if (!name.IndexFile.empty() && !FIndexesStale) {
            try {
                s->Y.Open(name.IndexFile, s->X, nsec + nkey, !FOptions.ReadOnly);
                s->YValid = s->Y.Matches(s->X);
            } catch (const EPxError& e) {
                if (e.Kind() != TPxError::Corrupt) throw;
                s->Y.Close();
            }
        }
        FSecondaries.push_back(std::move(s));
    }
}

// Also runs from the destructor and after a failed Open, so it has to cope with a partly opened
// table. Postponed trees are written first, while the files are still open. Closing FData's
// descriptor drops the locks held on it.
void TPxTable::Close() {
    if (FTreesLag && Active()) {
        try {
            WriteLaggingTrees(false);
        } catch (const EPxError&) {
            // The index-update flag stays set: the next open rebuilds the indexes.
        }
    }
    FTreesLag = false;
    FFresh = false;
    for (auto& s : FSecondaries) {
        FRetiredTreeReads += s->Y.BlockReads();
        s->Y.Close();
        s->X.Close();
    }
    FSecondaries.clear();
    FPrimary.Close();
    FPrimaryValid = false;
    FBlobs.Close();
    FData.Close();
}

// Case is folded for Alpha key fields unless the order is plain ASCII. The sort order name decides
// when there is one; the numeric SortOrder is consulted for an empty name. A table without key
// fields gets a comparer with no parts.
TPxKeyComparer TPxTable::PrimaryComparer() const {
    const TPxHeader& h = FData.Header();
    const bool fold = !(h.SortOrderName.empty() ? h.SortOrder == pxSortAscii : EqualNoCase(h.SortOrderName, "ascii"));
    std::vector<TPxKeyComparer::TPart> parts;
    for (int i = 0; i < h.KeyFields; ++i) {
        const TPxField& f = h.Fields[static_cast<std::size_t>(i)];
        parts.push_back({f.Offset, f.Length, fold && f.Type == pxfAlpha, false});
    }
    return TPxKeyComparer(parts);
}

// Clears FFresh even if it then raises, so the next RecordData takes the lock and refreshes before
// it answers.
void TPxTable::ExpectWritable(bool exclusive) {
    FFresh = false;
    if (!Active()) PxRaise(TPxError::InvalidRequest, FPath, "Table is not open");
    if (FOptions.ReadOnly) PxRaise(TPxError::InvalidRequest, FPath, "Table is open for reading only");
    if (exclusive && !FOptions.Exclusive) PxRaise(TPxError::InvalidRequest, FPath, "Table must be opened exclusively");
}

// The caller holds the family lock. An exclusive open skips the work because no other open can
// change the files. The companions are looked at when the .DB has changed, so a writer has to
// change the .DB along with them.
void TPxTable::Refresh() {
    if (FOptions.Exclusive || !FData.ChangedOnDisk()) return;
    FData.Reload();
    FIndexesStale = FData.Header().IndexUpdateRequired != 0;
    if (FBlobs.IsOpen() && !FOptions.ReadOnly) FBlobs.Rescan();
    OpenPrimaryIndex();
    for (auto& s : FSecondaries) {
        if (s->X.ChangedOnDisk()) s->X.Reload();
        s->Y.Close();
        s->YValid = false;
        if (!s->Info.IndexFile.empty() && !FIndexesStale) {
            try {
                s->Y.Open(s->Info.IndexFile, s->X, s->X.Header().KeyFields, !FOptions.ReadOnly);
                s->YValid = s->Y.Matches(s->X);
            } catch (const EPxError& e) {
                if (e.Kind() != TPxError::Corrupt) throw;
                s->Y.Close();
            }
        }
    }
}

std::int64_t TPxTable::CountAnew() {
    if (!Active()) return 0;
    TGuard guard(FOptions.Exclusive, FData.File().Handle(), FPath, false);
    Refresh();
    FFresh = true;
    return FData.RecordCount();
}

// Index 0 is the primary order, with an empty Fields list for a table without key fields.
// Secondaries count from 1, so index 1 is FSecondaries[0].
TPxIndexInfo TPxTable::Index(int index) const {
    if (index == 0) {
        TPxIndexInfo info;
        info.Primary = KeyFieldCount() > 0;
        for (int i = 0; i < KeyFieldCount(); ++i) info.Fields.push_back(i);
        if (FPrimary.IsOpen()) info.IndexFile = FPrimary.Path();
        return info;
    }
    return FSecondaries.at(static_cast<std::size_t>(index - 1))->Info;
}

int TPxTable::IndexByName(const std::string& name) const {
    if (name.empty()) return 0;
    for (std::size_t i = 0; i < FSecondaries.size(); ++i)
        if (EqualNoCase(FSecondaries[i]->Info.Name, name)) return static_cast<int>(i) + 1;
    return -1;
}

std::vector<std::uint8_t> TPxTable::PrimaryKey(const std::vector<std::uint8_t>& data) const {
    const int length = FData.Header().KeyLength();
    return std::vector<std::uint8_t>(data.begin(), data.begin() + length);
}

// Lays out the record X would hold for a table record. For an indexed field of 10 bytes and a key
// of 4, the field goes to bytes 0-9, the key to 10-13 and the hint to 14-15. Searches pass hint 0,
// as the comparer ignores it.
std::vector<std::uint8_t> TPxTable::SecondaryRecord(const TSecondary& s, const std::uint8_t* data,
                                                    std::uint16_t hint) const {
    const TPxHeader& xh = s.X.Header();
    std::vector<std::uint8_t> x(static_cast<std::size_t>(xh.RecordSize), 0);
    std::size_t at = 0;
    for (int f : s.Info.Fields) {
        const TPxField& field = Fields()[static_cast<std::size_t>(f)];
        std::memcpy(x.data() + at, data + field.Offset, static_cast<std::size_t>(field.Length));
        at += static_cast<std::size_t>(field.Length);
    }
    const int keyLength = FData.Header().KeyLength();
    std::memcpy(x.data() + at, data, static_cast<std::size_t>(keyLength));
    at += static_cast<std::size_t>(keyLength);
    PxPutInt(x.data() + at, 2, hint);
    return x;
}

TPxRecord TPxTable::NewRecord() const {
    TPxRecord r;
    r.Data.assign(static_cast<std::size_t>(FData.RecordSize()), 0);
    return r;
}

// Goes from the tree to a block and then searches inside that block. When the tree is not valid,
// or names no block of the chain, the whole data file is searched instead. The result is the first
// record not before the key.
std::int64_t TPxTable::FindPrimary(const std::uint8_t* key, int bytes) {
    if (FPrimaryValid) {
        std::uint16_t block = FPrimary.FindBlock(key, bytes, FData.Comparer());
        int index = FData.ChainIndexOf(block);
        if (index >= 0) return FData.LowerBoundIn(index, key, bytes);
    }
    return FData.LowerBound(key, bytes);
}

// Turns an entry number into a table position and fills `data` with the record. The stored hint is
// tried first, but a hit counts only if the key found there is equal; otherwise the whole data
// file is searched.
std::int64_t TPxTable::RecordOfEntry(TSecondary& s, std::int64_t xpos, std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> entry = s.X.Read(xpos);
    const int keyLength = FData.Header().KeyLength();
    std::vector<std::uint8_t> key(static_cast<std::size_t>(FData.RecordSize()), 0);
    std::memcpy(key.data(), entry.data() + s.SecLength, static_cast<std::size_t>(keyLength));
    std::int32_t hint = 0;
    std::int64_t pos = -1;
    const std::int64_t count = FData.RecordCount();
    if (PxGetInt(entry.data() + s.SecLength + keyLength, 2, hint) && hint > 0 && hint <= 0xFFFF) {
        int index = FData.ChainIndexOf(static_cast<std::uint16_t>(hint));
        if (index >= 0) {
            pos = FData.LowerBoundIn(index, key.data(), -1);
            if (pos >= count || FData.Comparer().Compare(FData.Read(pos).data(), key.data()) != 0) pos = -1;
        }
    }
    if (pos < 0) pos = FData.LowerBound(key.data());
    // The comma expression loads `data` as a side effect, and the test before it keeps Read from
    // being called at or past the end.
    if (pos >= count || (data = FData.Read(pos), FData.Comparer().Compare(data.data(), key.data()) != 0))
        PxCorrupt(s.Info.DataFile, "entry " + std::to_string(xpos + 1) + " names a record the table does not have");
    return pos;
}

const std::uint8_t* TPxTable::RecordData(std::int64_t pos) {
    if (!Active()) PxRaise(TPxError::InvalidRequest, FPath, "Table is not open");
    // The blocks read last under the lock answer without it while the view is fresh.
    if (FFresh)
        if (const std::uint8_t* data = FData.CachedRecord(pos)) return data;
    TGuard guard(FOptions.Exclusive, FData.File().Handle(), FPath, false);
    Refresh();
    FFresh = true;
    if (pos < 0 || pos >= FData.RecordCount())
        PxRaise(TPxError::InvalidRequest, FPath, "Record " + std::to_string(pos + 1) + " does not exist");
    // Refresh dropped what others changed since.
    if (const std::uint8_t* data = FData.CachedRecord(pos)) return data;
    return FData.ReadAhead(pos);
}

TPxRecord TPxTable::Read(int index, std::int64_t pos) {
    if (!Active()) PxRaise(TPxError::InvalidRequest, FPath, "Table is not open");
    TPxRecord r;
    if (index == 0) {
        // Called before a guard exists here, since RecordData takes its own.
        const std::uint8_t* data = RecordData(pos);
        r.Data.assign(data, data + FData.RecordSize());
        r.Position = pos;
        // Original keeps the bytes as read, so LocateOriginal and Identity still find the record
        // after the caller edits Data.
        r.Original = r.Data;
        return r;
    }
    TGuard guard(FOptions.Exclusive, FData.File().Handle(), FPath, false);
    Refresh();
    FFresh = true;
    if (index < 0 || index > static_cast<int>(FSecondaries.size()))
        PxRaise(TPxError::InvalidRequest, FPath, "No index number " + std::to_string(index));
    // With the flag set, X itself may lag behind the table, not just its tree, so secondary reads
    // are refused rather than served by a slower search.
    if (FIndexesStale) PxRaise(TPxError::Corrupt, FPath, "Index is out of date");
    TSecondary& s = *FSecondaries[static_cast<std::size_t>(index - 1)];
    if (pos < 0 || pos >= s.X.RecordCount())
        PxRaise(TPxError::InvalidRequest, FPath, "Record " + std::to_string(pos + 1) + " does not exist");
    r.Position = RecordOfEntry(s, pos, r.Data);
    r.Original = r.Data;
    return r;
}

TPxKey TPxTable::MakeKey(int index, const std::vector<TPxValue>& values, bool partial) {
    TPxIndexInfo info = Index(index);
    if (values.empty() || values.size() > info.Fields.size())
        PxRaise(TPxError::InvalidRequest, FPath, "A search needs 1 to " + std::to_string(info.Fields.size()) + " key values");
    if (index == 0 && KeyFieldCount() == 0) PxRaise(TPxError::InvalidRequest, FPath, "Table has no primary key");
    TPxRecord probe = NewRecord();
    for (std::size_t i = 0; i < values.size(); ++i) Set(probe, info.Fields[i], values[i]);
    TPxKey key;
    const TPxKeyComparer& cmp = index == 0 ? FData.Comparer() : FSecondaries[static_cast<std::size_t>(index - 1)]->X.Comparer();
    key.Bytes = index == 0 ? probe.Data : SecondaryRecord(*FSecondaries[static_cast<std::size_t>(index - 1)], probe.Data.data(), 0);
    const int count = static_cast<int>(values.size());
    key.Length = cmp.BytesOf(count);
    const TPxField& last = Fields()[static_cast<std::size_t>(info.Fields[static_cast<std::size_t>(count - 1)])];
    if (partial && last.Type == pxfAlpha) {
        // Only the bytes the prefix has count in the last field.
        const TPxKeyComparer::TPart& part = cmp.Part(count - 1);
        int used = 0;
        while (used < part.Length && key.Bytes[static_cast<std::size_t>(part.Offset + used)] != 0) ++used;
        // For the prefix "Sm" in a 10-byte field `used` stops at 2, so 2 of the field's 10 bytes
        // count and "Smith" and "Smart" both match.
        key.Length = cmp.BytesOf(count - 1) + used;
    }
    return key;
}

TPxKey TPxTable::KeyOf(int index, const TPxRecord& record) {
    TPxKey key;
    if (index == 0) {
        key.Bytes = record.Data;
        key.Length = FData.Header().KeyLength();
    } else {
        TSecondary& s = *FSecondaries.at(static_cast<std::size_t>(index - 1));
        key.Bytes = SecondaryRecord(s, record.Data.data(), 0);
        key.Length = s.X.Comparer().BytesOf(s.X.Comparer().Parts());
    }
    return key;
}

// Compares over the shorter length, so a partial key equals each full key that starts with it:
// lengths 2 and 14 are compared over 2 bytes.
int TPxTable::CompareKeys(int index, const TPxKey& a, const TPxKey& b) const {
    const TPxKeyComparer& cmp = index == 0 ? FData.Comparer() : FSecondaries.at(static_cast<std::size_t>(index - 1))->X.Comparer();
    return cmp.Compare(a.Bytes.data(), b.Bytes.data(), std::min(a.Length, b.Length));
}

std::int64_t TPxTable::Seek(int index, const TPxKey& key, TPxSeek mode) {
    if (!Active()) PxRaise(TPxError::InvalidRequest, FPath, "Table is not open");
    TGuard guard(FOptions.Exclusive, FData.File().Handle(), FPath, false);
    Refresh();
    if (index < 0 || index > static_cast<int>(FSecondaries.size()))
        PxRaise(TPxError::InvalidRequest, FPath, "No index number " + std::to_string(index));
    if (index == 0) {
        if (KeyFieldCount() == 0) PxRaise(TPxError::InvalidRequest, FPath, "Table has no primary key");
        const std::int64_t count = FData.RecordCount();
        if (mode == TPxSeek::After) return FData.UpperBound(key.Bytes.data(), key.Length);
        std::int64_t pos = FindPrimary(key.Bytes.data(), key.Length);
        if (mode == TPxSeek::Nearest) return pos;
        return pos < count && FData.Comparer().Compare(FData.Read(pos).data(), key.Bytes.data(), key.Length) == 0 ? pos : -1;
    }
    if (FIndexesStale) PxRaise(TPxError::Corrupt, FPath, "Index is out of date");
    TSecondary& s = *FSecondaries[static_cast<std::size_t>(index - 1)];
    if (mode == TPxSeek::After) return s.X.UpperBound(key.Bytes.data(), key.Length);
    std::int64_t pos = -1;
    if (s.YValid) {
        int chain = s.X.ChainIndexOf(s.Y.FindBlock(key.Bytes.data(), key.Length, s.X.Comparer()));
        if (chain >= 0) pos = s.X.LowerBoundIn(chain, key.Bytes.data(), key.Length);
    }
    if (pos < 0) pos = s.X.LowerBound(key.Bytes.data(), key.Length);
    if (mode == TPxSeek::Nearest) return pos;
    return pos < s.X.RecordCount() && s.X.Comparer().Compare(s.X.Read(pos).data(), key.Bytes.data(), key.Length) == 0
               ? pos
               : -1;
}

std::int64_t TPxTable::Find(int index, const std::vector<TPxValue>& key, bool exact) {
    if (!Active()) PxRaise(TPxError::InvalidRequest, FPath, "Table is not open");
    return Seek(index, MakeKey(index, key, false), exact ? TPxSeek::Exact : TPxSeek::Nearest);
}

std::int64_t TPxTable::EntryCount(int index) {
    if (index == 0) return RecordCount();
    TGuard guard(FOptions.Exclusive, FData.File().Handle(), FPath, false);
    Refresh();
    return FSecondaries.at(static_cast<std::size_t>(index - 1))->X.RecordCount();
}

// The caller holds the lock and has refreshed. A keyed table is searched by key alone, so the
// record is found even if its other fields have changed. Without a key the complete bytes must
// match, first at the remembered position, then in a scan that takes the first of several
// identical records.
std::int64_t TPxTable::LocateOriginal(const TPxRecord& record) {
    const std::vector<std::uint8_t>& original = record.Original.empty() ? record.Data : record.Original;
    const std::int64_t count = FData.RecordCount();
    if (KeyFieldCount() > 0) {
        std::int64_t pos = FData.LowerBound(original.data());
        return pos < count && FData.Comparer().Compare(FData.Read(pos).data(), original.data()) == 0 ? pos : -1;
    }
    if (record.Position >= 0 && record.Position < count && FData.Read(record.Position) == original) return record.Position;
    for (std::int64_t pos = 0; pos < count; ++pos)
        if (FData.Read(pos) == original) return pos;
    return -1;
}

std::int64_t TPxTable::PositionOf(int index, const TPxRecord& record) {
    TGuard guard(FOptions.Exclusive, FData.File().Handle(), FPath, false);
    Refresh();
    std::int64_t pos = LocateOriginal(record);
    if (index == 0 || pos < 0) return pos;
    TSecondary& s = *FSecondaries.at(static_cast<std::size_t>(index - 1));
    const auto& original = record.Original.empty() ? record.Data : record.Original;
    // The entry is built from the bytes as first read. If an indexed field has since changed on
    // disk, that entry is gone and the result is -1 although the table still has the record.
    std::vector<std::uint8_t> x = SecondaryRecord(s, original.data(), 0);
    std::int64_t xpos = s.X.LowerBound(x.data());
    return xpos < s.X.RecordCount() && s.X.Comparer().Compare(s.X.Read(xpos).data(), x.data()) == 0 ? xpos : -1;
}

// Uses Original where there is one, so LockRecord and UnlockRecord reach the same byte even if
// Data's key was edited in between. Without a key the whole record is hashed, and identical
// records share one lock.
std::uint64_t TPxTable::Identity(const TPxRecord& record) const {
    const auto& data = record.Original.empty() ? record.Data : record.Original;
    const std::size_t n = KeyFieldCount() > 0 ? static_cast<std::size_t>(FData.Header().KeyLength()) : data.size();
    return PxRecordIdentity(data.data(), n);
}

// Another open's lock gives false without waiting; taking it twice through this open succeeds, as
// OFD locks do not conflict within one open file description. ExpectWritable is needed since a
// write lock requires a descriptor open for writing, and it also makes the next RecordData
// refresh.
bool TPxTable::LockRecord(const TPxRecord& record) {
    ExpectWritable(false);
    return PxTryLockRecord(FData.File().Handle(), Identity(record));
}

// Does nothing on a closed or read-only table, where no record lock is held: LockRecord refuses
// both, and closing the descriptor drops its locks.
void TPxTable::UnlockRecord(const TPxRecord& record) {
    if (Active() && !FOptions.ReadOnly) PxUnlockRecord(FData.File().Handle(), Identity(record));
}

} // namespace vcl::paradox
