// Changes to TPxTable: records, indexes, creation and rebuilds.

#include <algorithm>
#include <cstring>
#include <numeric>

#include "db/engine/paradox/pxcodec.h"
#include "db/engine/paradox/pxerror.h"
#include "db/engine/paradox/pxfamily.h"
#include "db/engine/paradox/pxlock.h"
#include "db/engine/paradox/pxtable.h"

namespace vcl::paradox {

namespace {

// Carries out the changes to a table and keeps the .DB, the secondary data files and the trees in
// step. A record change takes the family lock if the open is shared, refreshes the view, rebuilds
// stale indexes, writes new blobs, raises the index-update flag, changes the .DB and then each
// secondary, and ends by bringing the trees up to date and clearing the flag. Exclusive opens put
// the trees off until Flush or Close. Whole-table operations write a temporary file, rename it
// into place and rebuild the indexes from the records, all through the same closing step.
class TWriteGuard {
public:
    // An exclusive open has no one to keep out, so the optional stays empty. Otherwise the lock
    // lasts as long as the guard and is given up on exceptions too.
    TWriteGuard(bool exclusive, int fd, const std::string& path) {
        if (!exclusive) FLock.emplace(fd, path, true);
    }

private:
    std::optional<TPxFamilyLock> FLock;
};

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The cast matters: toupper is undefined for negative char values, which bytes above 127 can
    // be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// An unknown letter gives 0, which Create reports as an invalid definition.
std::uint8_t TypeCode(char letter) {
    switch (letter) {
    case 'A': return pxfAlpha;
    case 'N': return pxfNumber;
    case '$': return pxfCurrency;
    case 'D': return pxfDate;
    case 'S': return pxfShort;
    case 'I': return pxfLong;
    case '#': return pxfBCD;
    case 'L': return pxfLogical;
    case 'M': return pxfMemo;
    case 'B': return pxfBlob;
    case 'F': return pxfFmtMemo;
    case 'O': return pxfOle;
    case 'G': return pxfGraphic;
    case 'T': return pxfTime;
    case '@': return pxfTimestamp;
    case '+': return pxfAutoInc;
    case 'Y': return pxfBytes;
    default: return 0;
    }
}

// Gives the size as the header stores it. For a blob that is the leader plus the ten pointer
// bytes: 0 stands for a leader of 10 and gives 20, 32 gives 42. For BCD it is the number of
// decimals, not a width in bytes.
int HeaderSize(std::uint8_t type, int size) {
    switch (type) {
    case pxfAlpha:
    case pxfBytes:
    case pxfBCD: return size;
    case pxfMemo:
    case pxfBlob:
    case pxfFmtMemo:
    case pxfOle:
    case pxfGraphic: return (size ? size : 10) + 10;
    case pxfShort: return 2;
    case pxfLogical: return 1;
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp: return 8;
    default: return 4;
    }
}

const char* HexDigits = "0123456789ABCDEF";

// Opens the table being replaced or dropped exclusively, or raises Busy.
TPxFile LockForReplace(const std::string& path) {
    TPxFile old;
    // With nothing to replace, an unopened file is returned and no lock is taken.
    if (!FileExists(path)) return old;
    try {
        // Writing is tried first; a file that can't be opened that way is opened for reading,
        // which still gives a handle to lock.
        old.Open(path, true);
    } catch (const EPxError&) {
        old.Open(path, false);
    }
    PxLockOpen(old.Handle(), path, true);
    // The lock belongs to the returned file, so callers must keep it alive until the replacing or
    // dropping is done.
    return old;
}

} // namespace

// Must run before the first write to the .DB, so that a crash at any later point finds the flag
// set. Unkeyed tables have no trees to fall behind, and an exclusive open whose trees already lag
// has the flag up and needn't write it again.
void TPxTable::BeginChange() {
    if (KeyFieldCount() == 0 || (FTreesLag && FData.Header().IndexUpdateRequired)) return;
    FData.SetIndexUpdateRequired(true);
}

void TPxTable::WriteLaggingTrees(bool sync) {
    if (!FTreesLag) return;
    const bool rebuilding = FRebuilding;
    // This flag is handed to the tree writer, which then syncs each new file before it replaces
    // the old one. The previous value is put back on both ways out.
    FRebuilding = sync;
    try {
        if (sync) FData.Sync();
        for (auto& s : FSecondaries) s->X.Sync();
        // Called without spots, so EndChange can't postpone again and builds each tree. If it
        // raises, FTreesLag is still set and a later call starts over.
        EndChange();
    } catch (...) {
        FRebuilding = rebuilding;
        throw;
    }
    FRebuilding = rebuilding;
}

void TPxTable::EndChange(const std::vector<TTreeSpot>& spots) {
    if (KeyFieldCount() == 0) return;
    // Also true for an empty list, which is why the next test checks for that separately.
    const bool unchanged = std::all_of(spots.begin(), spots.end(), [](const TTreeSpot& s) { return s.Unchanged; });
    // A change that leaves the trees as they are is postponed as well once they lag: they miss
    // earlier changes, and going on would clear the flag too early. An empty list means a build
    // was asked for and is not put off.
    if (FOptions.Exclusive && !spots.empty() && (FTreesLag || !unchanged)) {
        // Nobody else reads the trees while this open lasts: they are built once, later.
        FTreesLag = true;
        // Invalid trees are neither searched nor adjusted until they have been built anew.
        FPrimaryValid = false;
        for (auto& s : FSecondaries) s->YValid = false;
        return;
    }
    // A change inside one block of a data file leaves its tree's shape alone: the counts
    // on the path to that block are rewritten in place. Anything else builds a new tree.
    auto inPlace = [&](std::size_t i, TPxIndexFile& tree, const TPxDataFile& data) {
        // Without a spot for this file, or without an open tree, there is nothing to adjust and
        // the caller builds a new one.
        if (i >= spots.size() || !tree.IsOpen()) return false;
        if (spots[i].Unchanged) return true;
        // An equal chain length shows that no block was added or removed. Adjust may still
        // decline, which leads to a new tree as well.
        return spots[i].Block != 0 && data.Chain().size() == spots[i].ChainBefore && tree.Adjust(data, spots[i].Block);
    };
    for (std::size_t i = 0; i < FSecondaries.size(); ++i) {
        auto& s = FSecondaries[i];
        // Spot 0 belongs to the .DB, so secondary i is found at i + 1.
        if (s->YValid && inPlace(i + 1, s->Y, s->X)) continue;
        s->Y.Close();
        // The tree's extension is derived from its data file's: .X03 leads to .Y03 and .XG1 to
        // .YG1.
        const std::string y = s->Info.IndexFile.empty() ? PxCompanion(FPath, "Y" + s->Info.DataFile.substr(s->Info.DataFile.size() - 2)) : s->Info.IndexFile;
        TPxIndexFile::Write(y, s->X, s->YType, s->X.Header().KeyFields, FRebuilding);
        s->Info.IndexFile = y;
        s->Y.Open(y, s->X, s->X.Header().KeyFields, !FOptions.ReadOnly);
        s->YValid = true;
    }
    if (!(FPrimaryValid && inPlace(0, FPrimary, FData))) {
        FPrimary.Close();
        // An existing .PX keeps its name, so that no second one appears beside it.
        const std::string existing = PxFindCompanion(FPath, "PX");
        const std::string target = existing.empty() ? PxCompanion(FPath, "PX") : existing;
        TPxIndexFile::Write(target, FData, pxtPrimaryIndex, KeyFieldCount(), FRebuilding);
        FPrimary.Open(target, FData, KeyFieldCount(), !FOptions.ReadOnly);
        FPrimaryValid = true;
    }
    // The flag goes last, when the trees match the data again; clearing it earlier would let a
    // crash leave old trees that pass for current.
    FData.SetIndexUpdateRequired(false);
    FIndexesStale = false;
    FTreesLag = false;
}

std::int64_t TPxTable::Insert(TPxRecord& record) {
    ExpectWritable(false);
    TWriteGuard guard(FOptions.Exclusive, FData.File().Handle(), FPath);
    Refresh();
    // Stale indexes are rebuilt first, since the code below searches the secondary files and
    // adjusts the trees as if they matched the .DB.
    if (FIndexesStale) RebuildIndexes();
    if (record.Data.size() != static_cast<std::size_t>(FData.RecordSize()))
        PxRaise(TPxError::InvalidRequest, FPath, "The record does not belong to this table");
    // All work is done on a copy. The caller's record takes over the new bytes, position and
    // cleared blobs at the very end, so it can be posted again after an error.
    TPxRecord r = record;
    TPxHeader& h = FData.MutableHeader();
    const std::uint32_t savedAutoInc = h.AutoInc;
    for (const TPxField& f : Fields()) {
        if (f.Type != pxfAutoInc) continue;
        std::int32_t v = 0;
        std::uint8_t* p = r.Data.data() + f.Offset;
        // A blank field takes the next number: with the counter at 7 it gets 8. A value given by
        // the caller is kept and moves the counter only if it is higher: 20 lifts 8 to 20, while 5
        // or a negative value changes nothing.
        if (!PxGetInt(p, 4, v)) {
            PxPutInt(p, 4, static_cast<std::int32_t>(++h.AutoInc));
        } else if (v > 0 && static_cast<std::uint32_t>(v) > h.AutoInc) {
            h.AutoInc = static_cast<std::uint32_t>(v);
        }
    }
    // Unkeyed tables append; keyed ones look for the place that keeps the records in key order.
    std::int64_t pos = FData.RecordCount();
    if (KeyFieldCount() > 0) {
        pos = FData.LowerBound(r.Data.data());
        if (pos < FData.RecordCount() && FData.Comparer().Compare(FData.RecordAt(pos), r.Data.data()) == 0) {
            // The counter was changed in the live header, so a refused record must give its number
            // back.
            h.AutoInc = savedAutoInc;
            PxRaise(TPxError::KeyViolation, FPath, "Key violation");
        }
    }
    std::vector<std::uint32_t> written;
    WriteBlobs(r, written);
    BeginChange();
    std::vector<TTreeSpot> spots;
    // The chain length has to be noted before the insert. If the insert splits a block or starts
    // the first one, the lengths differ and EndChange builds the tree anew.
    spots.push_back({FData.Chain().size(), 0});
    FData.Insert(pos, r.Data.data());
    FData.Commit();
    spots[0].Block = FData.BlockOf(pos);
    if (!FSecondaries.empty()) {
        // Each secondary entry carries the number of the block its record went to, so the .DB
        // insert has to come first.
        const std::uint16_t hint = FData.BlockOf(pos);
        for (auto& s : FSecondaries) {
            auto x = SecondaryRecord(*s, r.Data.data(), hint);
            // No test for duplicates is needed: entries include the primary key, which was just
            // found to be free.
            const std::int64_t xpos = s->X.LowerBound(x.data());
            TTreeSpot spot{s->X.Chain().size(), 0};
            s->X.Insert(xpos, x.data());
            s->X.Commit();
            spot.Block = s->X.BlockOf(xpos);
            spots.push_back(spot);
        }
    }
    EndChange(spots);
    record.Data = r.Data;
    record.Original = r.Data;
    record.Position = pos;
    record.Blobs.clear();
    return pos;
}

void TPxTable::Update(TPxRecord& record) {
    ExpectWritable(false);
    TWriteGuard guard(FOptions.Exclusive, FData.File().Handle(), FPath);
    Refresh();
    if (FIndexesStale) RebuildIndexes();
    std::int64_t pos = LocateOriginal(record);
    if (pos < 0) PxRaise(TPxError::InvalidRequest, FPath, "Record was deleted by another user");
    // A copy of the stored bytes, needed after the .DB has changed: for the old secondary entries,
    // the blob fields that are kept and the blobs to free.
    const std::vector<std::uint8_t> old = FData.Read(pos);
    TPxRecord r = record;
    const bool keyChanged = KeyFieldCount() > 0 && FData.Comparer().Compare(old.data(), r.Data.data()) != 0;
    if (keyChanged) {
        // The record's own old key can't be the one found, as the new key compares different from
        // it. The test comes before any blob or block is written.
        std::int64_t other = FData.LowerBound(r.Data.data());
        if (other < FData.RecordCount() && FData.Comparer().Compare(FData.Read(other).data(), r.Data.data()) == 0)
            PxRaise(TPxError::KeyViolation, FPath, "Key violation");
    }
    std::vector<std::uint32_t> written;
    WriteBlobs(r, written);
    // Blob fields not set again keep the stored pointer.
    for (const TPxField& f : Fields()) {
        int field = static_cast<int>(&f - Fields().data());
        if (PxIsBlobType(f.Type) && !record.Blobs.count(field))
            std::memcpy(r.Data.data() + f.Offset, old.data() + f.Offset, static_cast<std::size_t>(f.Length));
    }
    BeginChange();
    std::int64_t newPos = pos;
    // A record that keeps its key stays in its block: its trees need no change.
    std::vector<TTreeSpot> spots(1 + FSecondaries.size());
    if (keyChanged) {
        // The new place is looked up after the delete because positions shift. With keys 1, 2, 3
        // and the first changed to 4, the search gives 3 before the delete but 2 after it, which
        // is the right place.
        FData.Delete(pos);
        newPos = FData.LowerBound(r.Data.data());
        FData.Insert(newPos, r.Data.data());
    } else {
        FData.Update(pos, r.Data.data());
        const auto keyBytes = static_cast<std::ptrdiff_t>(FData.Header().KeyLength());
        // The bytes are compared, not just the order. Keys that sort as equal can still differ in
        // their bytes, and the tree then can't count as unchanged; with no block noted it is built
        // anew.
        spots[0].Unchanged = std::equal(old.begin(), old.begin() + keyBytes, r.Data.begin());
    }
    FData.Commit();
    for (std::size_t i = 0; i < FSecondaries.size(); ++i) {
        auto& s = FSecondaries[i];
        // The hint is not part of the entry's key, so 0 will do for finding the old entry.
        auto before = SecondaryRecord(*s, old.data(), 0);
        auto after = SecondaryRecord(*s, r.Data.data(), FData.BlockOf(newPos));
        // An entry is left alone when it sorts the same and its indexed fields have the same
        // bytes. A difference only the comparer ignores, such as case, still gets the entry
        // rewritten.
        if (s->X.Comparer().Compare(before.data(), after.data()) == 0 &&
            std::equal(before.begin(), before.begin() + s->SecLength, after.begin())) {
            spots[i + 1].Unchanged = true;
            continue;
        }
        std::int64_t xpos = s->X.LowerBound(before.data());
        if (xpos < s->X.RecordCount() && s->X.Comparer().Compare(s->X.Read(xpos).data(), before.data()) == 0)
            s->X.Delete(xpos);
        // The search runs after the old entry is gone, for the same reason as in the .DB. The spot
        // stays without a block, because the two places may lie in different blocks, and so the
        // tree is built anew.
        s->X.Insert(s->X.LowerBound(after.data()), after.data());
        s->X.Commit();
    }
    EndChange(spots);
    std::vector<int> replaced;
    // Fields set to blank are included: their old blob is released though no new one was written.
    for (const auto& [field, value] : record.Blobs) replaced.push_back(field);
    FreeBlobsOf(old, replaced);
    record.Data = r.Data;
    record.Original = r.Data;
    record.Position = newPos;
    record.Blobs.clear();
}

void TPxTable::Delete(const TPxRecord& record) {
    ExpectWritable(false);
    TWriteGuard guard(FOptions.Exclusive, FData.File().Handle(), FPath);
    Refresh();
    if (FIndexesStale) RebuildIndexes();
    std::int64_t pos = LocateOriginal(record);
    if (pos < 0) PxRaise(TPxError::InvalidRequest, FPath, "Record was deleted by another user");
    const std::vector<std::uint8_t> old = FData.Read(pos);
    BeginChange();
    std::vector<TTreeSpot> spots(1 + FSecondaries.size());
    // The block must be noted before the delete, when the position still names this record. A
    // delete that changes the chain length leads to a new tree.
    spots[0] = {FData.Chain().size(), FData.BlockOf(pos)};
    FData.Delete(pos);
    FData.Commit();
    for (std::size_t i = 0; i < FSecondaries.size(); ++i) {
        auto& s = FSecondaries[i];
        auto x = SecondaryRecord(*s, old.data(), 0);
        std::int64_t xpos = s->X.LowerBound(x.data());
        if (xpos < s->X.RecordCount() && s->X.Comparer().Compare(s->X.Read(xpos).data(), x.data()) == 0) {
            spots[i + 1] = {s->X.Chain().size(), s->X.BlockOf(xpos)};
            s->X.Delete(xpos);
            s->X.Commit();
        } else {
            // With no entry found there was nothing to remove, so this file's tree still fits it.
            spots[i + 1].Unchanged = true;
        }
    }
    EndChange(spots);
    std::vector<int> all(Fields().size());
    // The whole range of fields is passed; FreeBlobsOf skips those that are not blobs.
    std::iota(all.begin(), all.end(), 0);
    FreeBlobsOf(old, all);
}

// Builds every secondary from the records of the .DB and then all trees. The entries of one index
// are held in memory at a time, twice while they are being sorted.
void TPxTable::RebuildIndexes() {
    FRebuilding = true;
    FData.SetIndexUpdateRequired(true);
    // The flag must be on disk before any index file is replaced, so that an open after a power
    // failure in the middle starts the rebuild again.
    FData.Sync();
    for (auto& s : FSecondaries) {
        std::vector<std::uint8_t> entries;
        const std::int64_t count = FData.RecordCount();
        const int xs = s->X.RecordSize();
        entries.reserve(static_cast<std::size_t>(count * xs));
        for (std::int64_t pos = 0; pos < count; ++pos) {
            auto x = SecondaryRecord(*s, FData.Read(pos).data(), FData.BlockOf(pos));
            entries.insert(entries.end(), x.begin(), x.end());
        }
        // Indexes are sorted instead of the entries, which lie end to end at xs bytes each. With
        // xs = 12, an order beginning with 2 copies bytes 24 to 35 first.
        std::vector<std::int64_t> order(static_cast<std::size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        const TPxKeyComparer& cmp = s->X.Comparer();
        std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
            return cmp.Compare(entries.data() + a * xs, entries.data() + b * xs) < 0;
        });
        std::vector<std::uint8_t> sorted;
        sorted.reserve(entries.size());
        for (std::int64_t i : order) sorted.insert(sorted.end(), entries.begin() + i * xs, entries.begin() + (i + 1) * xs);
        TPxHeader xh = s->X.Header();
        xh.IndexUpdateRequired = 0;
        const std::string path = s->Info.DataFile;
        const std::string temp = TempNameFor(path);
        TPxDataFile::WriteFile(temp, xh, sorted);
        // Copied before the file is closed and set again on the reopened one, so that searches go
        // on with the order the entries were sorted in.
        TPxKeyComparer comparer = s->X.Comparer();
        s->Y.Close();
        s->X.Close();
        RenameFile(temp, path);
        s->X.Open(path, true, true);
        s->X.SetComparer(comparer);
        s->YValid = false;
    }
    // The empty list makes EndChange build all trees at once, in exclusive opens too, and clear
    // the flag. The sync after it makes the cleared flag durable.
    EndChange();
    FData.Sync();
    FRebuilding = false;
}

void TPxTable::Flush() {
    if (!Active() || FOptions.ReadOnly) return;
    // Runs before the syncs below, so that the cleared flag it leaves in the .DB header is covered
    // by them.
    WriteLaggingTrees(true);
    FData.Sync();
    if (FBlobs.IsOpen()) FBlobs.Sync();
    for (auto& s : FSecondaries) s->X.Sync();
}

void TPxTable::Create(const std::string& path, const std::vector<TPxFieldDef>& fields, int keyFields,
                      std::uint16_t codePage) {
    // Raises, so each check below ends the call, and all of them come before any file is touched.
    auto invalid = [&](const std::string& why) { PxRaise(TPxError::InvalidRequest, path, why); };
    if (fields.empty() || fields.size() > 255) invalid("A table needs 1 to 255 fields");
    if (keyFields < 0 || keyFields > static_cast<int>(fields.size())) invalid("More key fields than fields");
    TPxDataFileSpec spec;
    spec.FileType = keyFields > 0 ? pxtKeyedTable : pxtTable;
    spec.KeyFields = keyFields;
    spec.TableName = PxTableName(path);
    spec.CodePage = codePage;
    int recordSize = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TPxFieldDef& d = fields[i];
        if (d.Name.empty() || d.Name.size() > 25) invalid("Field name '" + d.Name + "' must have 1 to 25 characters");
        for (std::size_t j = 0; j < i; ++j)
            if (EqualNoCase(fields[j].Name, d.Name)) invalid("Duplicate field name " + d.Name);
        TPxField f;
        f.Name = d.Name;
        f.Type = TypeCode(d.Type);
        if (f.Type == 0) invalid("Unknown field type '" + std::string(1, d.Type) + "' for field " + d.Name);
        f.Size = HeaderSize(f.Type, d.Size);
        if ((f.Type == pxfAlpha || f.Type == pxfBytes) && (d.Size < 1 || d.Size > 255))
            invalid("Field " + d.Name + " needs a size from 1 to 255");
        if (f.Type == pxfBCD && (d.Size < 0 || d.Size > 32)) invalid("Field " + d.Name + " needs 0 to 32 decimals");
        if (PxIsBlobType(f.Type) && (d.Size < 0 || d.Size > 240))
            invalid("Field " + d.Name + " needs a leader of 0 to 240 bytes");
        if (static_cast<int>(i) < keyFields && PxIsBlobType(f.Type)) invalid("Blob field " + d.Name + " cannot be a key field");
        if (PxFieldLength(f.Type, f.Size) == 0) invalid("Field " + d.Name + " has a size the format does not allow");
        recordSize += PxFieldLength(f.Type, f.Size);
        spec.Fields.push_back(f);
    }
    // The largest block is 32 KB, and one record plus the block header must fit into it.
    if (recordSize + pxBlockHeaderSize > 32 * 1024) invalid("The record is too long");
    TPxHeader header = BuildDataHeader(spec);
    // A tree entry is the key plus 6 bytes, and a block must hold at least two for the tree to
    // branch: a key of 100 bytes needs 212 bytes besides the block header.
    if (keyFields > 0 && (header.BlockSize() - pxBlockHeaderSize) / (header.KeyLength() + 6) < 2)
        invalid("The key is too long");

    TPxFile old = LockForReplace(path);
    const std::string temp = TempNameFor(path);
    TPxDataFile::WriteFile(temp, header, {});
    {
        // The new file is locked under its temporary name, before it can be found under the real
        // one. Others can't open the table while its .MB and .PX are still being made.
        TPxFile fresh;
        fresh.Open(temp, true);
        PxLockOpen(fresh.Handle(), temp, true);
        // The old companions go before the new table takes the name, otherwise their indexes and
        // blobs would be picked up as belonging to it.
        for (const std::string& companion : PxCompanionFiles(path)) RemoveFile(companion);
        RenameFile(temp, path);
        bool blobs = false;
        for (const TPxField& f : spec.Fields) blobs = blobs || PxIsBlobType(f.Type);
        if (blobs) {
            TPxBlobFile mb;
            mb.Create(PxCompanion(path, "MB"));
        }
        if (keyFields > 0) {
            TPxDataFile db;
            // The handle was opened under the temporary name and has to learn the final one.
            // Moving it into db keeps the same open file, and the lock with it, until the .PX is
            // written.
            fresh.SetPath(path);
            db.Attach(std::move(fresh), false);
            TPxIndexFile::Write(PxCompanion(path, "PX"), db, pxtPrimaryIndex, keyFields, true);
        }
    }
}

void TPxTable::Drop(const std::string& path) {
    if (!FileExists(path)) PxRaise(TPxError::NotFound, path, "Table does not exist");
    TPxFile old = LockForReplace(path);
    // The .DB goes last: if removal stops halfway, the table still exists and can be dropped
    // again, whereas companions left without it would only give NotFound.
    for (const std::string& companion : PxCompanionFiles(path)) RemoveFile(companion);
    RemoveFile(path);
}

void TPxTable::AddIndex(const TPxIndexDef& def) {
    ExpectWritable(true);
    if (KeyFieldCount() == 0) PxRaise(TPxError::InvalidRequest, FPath, "Secondary indexes need a primary key");
    if (def.Fields.empty()) PxRaise(TPxError::InvalidRequest, FPath, "An index needs at least one field");
    std::vector<int> fields;
    for (const std::string& name : def.Fields) {
        int f = FieldIndex(name);
        if (f < 0) PxRaise(TPxError::InvalidRequest, FPath, "Field " + name + " not found");
        if (PxIsBlobType(Fields()[static_cast<std::size_t>(f)].Type))
            PxRaise(TPxError::InvalidRequest, FPath, "Blob field " + name + " cannot be indexed");
        // Checked by field index, so the same field spelled in different case is caught too.
        if (std::find(fields.begin(), fields.end(), f) != fields.end())
            PxRaise(TPxError::InvalidRequest, FPath, "Field " + name + " is named twice");
        fields.push_back(f);
    }
    const std::string fieldName = Fields()[static_cast<std::size_t>(fields[0])].Name;
    if (fields.size() > 1 && def.Name.empty()) PxRaise(TPxError::InvalidRequest, FPath, "A composite index needs a name");
    const std::string name = def.Name.empty() ? fieldName : def.Name;
    if (IndexByName(name) >= 0) PxRaise(TPxError::InvalidRequest, FPath, "Index " + name + " already exists");
    const int nkey = KeyFieldCount();
    // The 1 is for the Hint field added at the end of each entry.
    if (static_cast<int>(fields.size()) + nkey + 1 > 255) PxRaise(TPxError::InvalidRequest, FPath, "The index has too many fields");

    // A case-sensitive index on one field named after it takes the field's .Xnn; all others
    // are composite .XGn files.
    std::string ext;
    bool composite = true;
    if (fields.size() == 1 && !def.CaseInsensitive && EqualNoCase(name, fieldName)) {
        // Field numbers count from 1 and are written as two hex digits: field index 0 gives X01,
        // index 16 gives X11. If that name is taken, the index falls through to a composite one.
        const int number = fields[0] + 1;
        std::string candidate = std::string("X") + HexDigits[number >> 4] + HexDigits[number & 15];
        if (PxFindCompanion(FPath, candidate).empty()) {
            ext = candidate.substr(1);
            composite = false;
        }
    }
    if (composite) {
        // Takes the first free name from XG0 to XGF, so slots of deleted indexes are used again.
        for (int digit = 0; digit < 16 && ext.empty(); ++digit) {
            std::string candidate = std::string("G") + HexDigits[digit];
            if (PxFindCompanion(FPath, "X" + candidate).empty()) ext = candidate;
        }
        if (ext.empty()) PxRaise(TPxError::InvalidRequest, FPath, "The table has 16 composite indexes already");
    }

    // An entry holds the indexed fields, then the whole primary key, then the hint. For an index
    // on the third field of a table with two key fields, the field numbers are 3, 1, 2, 0.
    TPxDataFileSpec spec;
    spec.FileType = composite ? pxtCompositeData : pxtSecondaryData;
    const TPxHeader& dh = FData.Header();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TPxField f = Fields()[static_cast<std::size_t>(fields[i])];
        if (!composite) f.Name = "Sec Key";
        spec.Fields.push_back(f);
        spec.FieldNumbers.push_back(fields[i] + 1);
    }
    for (int i = 0; i < nkey; ++i) {
        spec.Fields.push_back(Fields()[static_cast<std::size_t>(i)]);
        spec.FieldNumbers.push_back(i + 1);
    }
    TPxField hint;
    hint.Name = "Hint";
    hint.Type = pxfShort;
    hint.Size = 2;
    spec.Fields.push_back(hint);
    spec.FieldNumbers.push_back(0);
    // All fields but the hint form the key. The primary key makes entries unique and leads back to
    // the record, while a hint that has gone out of date can't disturb the order.
    spec.KeyFields = static_cast<int>(fields.size()) + nkey;
    spec.TableName = dh.TableName;
    spec.CodePage = dh.CodePage;
    spec.SortOrder = def.CaseInsensitive ? pxSortIntl : dh.SortOrder;
    spec.SortOrderName = def.CaseInsensitive ? "intl" : (dh.SortOrderName.empty() ? "ascii" : dh.SortOrderName);
    spec.IndexFieldNumber = static_cast<std::uint8_t>(fields[0] + 1);
    spec.RefIntegrity = 0x01;
    spec.IndexLabel = name;
    spec.BlockCode = dh.BlockCode;
    TPxHeader xh = BuildDataHeader(spec);
    if (xh.RecordSize + pxBlockHeaderSize > xh.BlockSize() ||
        (xh.BlockSize() - pxBlockHeaderSize) / (xh.KeyLength() + 6) < 2)
        PxRaise(TPxError::InvalidRequest, FPath, "The index key is too long");

    const std::string xpath = PxCompanion(FPath, "X" + ext);
    const std::string temp = TempNameFor(xpath);
    // Only an empty file with the right header is written here; the entries come from
    // RebuildIndexes.
    TPxDataFile::WriteFile(temp, xh, {});
    RenameFile(temp, xpath);
    // Open it as discovered, then fill it by the rebuild every index shares.
    FData.SetIndexUpdateRequired(true);
    OpenSecondaries();
    RebuildIndexes();
}

void TPxTable::DeleteIndex(const std::string& name) {
    ExpectWritable(true);
    int index = IndexByName(name);
    // This refuses a missing index (-1) and also the primary order (0), which can't be deleted.
    if (index <= 0) PxRaise(TPxError::InvalidRequest, FPath, "Index " + name + " not found");
    auto& s = FSecondaries[static_cast<std::size_t>(index - 1)];
    s->Y.Close();
    s->X.Close();
    if (!s->Info.IndexFile.empty()) RemoveFile(s->Info.IndexFile);
    RemoveFile(s->Info.DataFile);
    // The tree's reads are carried over before the entry is destroyed, so the total doesn't drop
    // with the index.
    FRetiredTreeReads += s->Y.BlockReads();
    FSecondaries.erase(FSecondaries.begin() + (index - 1));
}

// Gathers all records in their present order, in memory, and has them written as a new file. Blob
// pointers are copied as they are and the .MB is left alone.
void TPxTable::Pack() {
    ExpectWritable(true);
    std::vector<std::uint8_t> records;
    const std::int64_t count = FData.RecordCount();
    records.reserve(static_cast<std::size_t>(count * FData.RecordSize()));
    for (std::int64_t pos = 0; pos < count; ++pos) {
        auto r = FData.Read(pos);
        records.insert(records.end(), r.begin(), r.end());
    }
    Rewrite(records);
}

void TPxTable::Empty() {
    ExpectWritable(true);
    if (FBlobs.IsOpen()) {
        // A fresh blob file replaces the old one whole.
        const std::string mb = FBlobs.Path();
        const std::string temp = TempNameFor(mb);
        FBlobs.Close();
        TPxBlobFile fresh;
        fresh.Create(temp);
        fresh.Close();
        RenameFile(temp, mb);
        FBlobs.Open(mb, true);
    }
    Rewrite({});
}

// Replaces the .DB by one holding the given records, laid end to end in final order. The header is
// copied, so the fields and the autoincrement counter carry over.
void TPxTable::Rewrite(const std::vector<std::uint8_t>& records) {
    TPxHeader header = FData.Header();
    // The new file is born with the flag set: from the rename until the rebuild ends, its indexes
    // still describe the old records.
    header.IndexUpdateRequired = KeyFieldCount() > 0 ? 1 : 0;
    const std::string temp = TempNameFor(FPath);
    TPxDataFile::WriteFile(temp, header, records);
    TPxFile fresh;
    fresh.Open(temp, true);
    // Locked before the rename, and the old file is closed only after it, so at no moment is the
    // table open to others without an exclusive lock.
    PxLockOpen(fresh.Handle(), temp, true);
    TPxKeyComparer comparer = FData.Comparer();
    RenameFile(temp, FPath);
    fresh.SetPath(FPath);
    FData.Close();
    FData.Attach(std::move(fresh), false);
    FData.SetComparer(comparer);
    if (KeyFieldCount() > 0) RebuildIndexes();
}

} // namespace vcl::paradox
