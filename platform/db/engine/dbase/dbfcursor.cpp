/*
 * Walks a dBASE table in two ways: by record number, and by the entries of an .mdx tag. Both
 * cursors can rest in a crack before the first or after the last record; First and Last only go
 * there, so a Next or Prior must follow to land on a record. The index cursor moves its path
 * through the tree, then Settle steps over hidden records and Take stores the entry it stops at.
 * That stored key and record number let Revalidate find the place again before the next move.
 */
#include "db/engine/dbase/dbfcursor.h"

#include <cstring>

#include "db/engine/dbase/dbftable.h"

namespace vcl::dbase {

// ---- record order ----

bool TDbfCursor::Visible(std::int32_t recNo) { return FShowDeleted || !FTable.IsDeleted(recNo); }

void TDbfCursor::First() {
    FTable.Revalidate();
    FRecNo = 0;
    FOnRecord = false;
}

void TDbfCursor::Last() {
    FRecNo = FTable.PhysicalRecordCount() + 1;
    FOnRecord = false;
}

bool TDbfCursor::Next() {
    // The count as last read; only at its end does the file say whether more came.
    std::int32_t count = FTable.KnownRecordCount();
    // r keeps its value between passes, so when the file has grown only the new records are
    // tested. From record 10 with a known count of 10 and a file that now holds 12, the second
    // pass tests 11 and 12.
    std::int32_t r = FRecNo + 1;
    for (;;) {
        for (; r <= count; ++r)
            if (Visible(r)) {
                FRecNo = r;
                FOnRecord = true;
                return true;
            }
        std::int32_t now = FTable.PhysicalRecordCount();
        if (now <= count) {
            count = now;
            break;
        }
        count = now;
    }
    FRecNo = count + 1;
    FOnRecord = false;
    return false;
}

bool TDbfCursor::Prior() {
    std::int32_t count = FTable.KnownRecordCount();
    // The min pulls a position beyond the known count back to count + 1, so the scan starts at a
    // counted record: with FRecNo 15 and a count of 10 it starts at 10.
    std::int32_t r = std::min(FRecNo, count + 1) - 1;
    for (; r >= 1; --r)
        if (Visible(r)) {
            FRecNo = r;
            FOnRecord = true;
            return true;
        }
    FRecNo = 0;
    FOnRecord = false;
    return false;
}

bool TDbfCursor::GotoRecord(std::int32_t recNo) {
    // The range test comes first, so Visible is asked only about a record that exists. A refusal
    // leaves the position as it was.
    if (recNo < 1 || recNo > FTable.PhysicalRecordCount() || !Visible(recNo)) return false;
    FRecNo = recNo;
    FOnRecord = true;
    return true;
}

// ---- index order ----

TDbfIndexCursor::TDbfIndexCursor(TDbfTable& table, const std::string& tagName, bool showDeleted)
    : FTable(table), FTagName(tagName), FShowDeleted(showDeleted) {
    // A name that matches no index leaves FDesc at its defaults and raises nothing here; Tag()
    // reports a missing tag when it is first needed.
    for (const TEngineIndexDesc& d : table.Indexes())
        if (d.Name == tagName) FDesc = d;
}

TMdxTag& TDbfIndexCursor::Tag() const {
    TMdxFile& mdx = FTable.Mdx();
    // The cached position holds only while the tag found there still has our name; otherwise the
    // tag is looked up by name again.
    if (FTagIndex < 0 || FTagIndex >= mdx.TagCount() || mdx.Tag(FTagIndex).Name != FTagName) {
        FTagIndex = mdx.FindTag(FTagName);
        if (FTagIndex < 0)
            DBIError(DBIERR_NOSUCHINDEX, "Index '" + FTagName + "' of table '" + FTable.FileName() + "' no longer exists");
    }
    return mdx.Tag(FTagIndex);
}

bool TDbfIndexCursor::Hidden(std::uint32_t recNo) {
    // An entry pointing outside the table is raised as corruption instead of being skipped, and
    // before its deletion flag is read.
    if (recNo < 1 || recNo > static_cast<std::uint32_t>(FTable.PhysicalRecordCount()))
        DBIError(DBIERR_INDEXCORRUPT, "Corrupt index file '" + FTable.Mdx().Path() + "': tag " + FTagName +
                                          " points to record " + std::to_string(recNo) + ", which does not exist");
    return !FShowDeleted && FTable.IsDeleted(static_cast<std::int32_t>(recNo));
}

void TDbfIndexCursor::Take() {
    FEntry = FTable.Mdx().EntryAt(Tag(), FPath);
    FState = On;
    FGeneration = FTable.Mdx().Generation();
}

// Expects FPath to be on the first candidate already. When the path runs out, the state becomes
// the crack in the direction of travel, so a move the other way starts from that end of the tree.
bool TDbfIndexCursor::Settle(bool forward) {
    TMdxFile& mdx = FTable.Mdx();
    TMdxTag& tag = Tag();
    while (FPath.Valid) {
        TMdxEntry e = mdx.EntryAt(tag, FPath);
        if (!Hidden(e.RecNo)) {
            Take();
            return true;
        }
        forward ? mdx.Next(tag, FPath) : mdx.Prior(tag, FPath);
    }
    FState = forward ? AfterLast : BeforeFirst;
    return false;
}

bool TDbfIndexCursor::Revalidate(bool& atSuccessor) {
    TMdxFile& mdx = FTable.Mdx();
    atSuccessor = false;
    // The old path is reused only in an exclusive open with an unchanged generation. Otherwise the
    // entry is searched by key and record number together, since several records may share one
    // key.
    if (FTable.Exclusive() && FGeneration == mdx.Generation() && FPath.Valid) return true;
    TMdxTag& tag = Tag();
    if (mdx.LowerBound(tag, FEntry.Key, tag.KeyLength, FEntry.RecNo, false, FPath)) {
        TMdxEntry e = mdx.EntryAt(tag, FPath);
        if (e.RecNo == FEntry.RecNo && e.Key == FEntry.Key) return true;
    }
    atSuccessor = true;
    return false;
}

void TDbfIndexCursor::First() {
    FTable.Revalidate();
    FState = BeforeFirst;
    FPath = {};
}

void TDbfIndexCursor::Last() {
    FTable.Revalidate();
    FState = AfterLast;
    FPath = {};
}

bool TDbfIndexCursor::Next() {
    TDbfTable::TLockGuard guard(FTable, false);
    TMdxFile& mdx = FTable.Mdx();
    TMdxTag& tag = Tag();
    if (FState == AfterLast) return false;
    if (FState == BeforeFirst) {
        mdx.First(tag, FPath);
        return Settle(true);
    }
    bool atSuccessor;
    // When the entry is gone, the path already stands on its successor, and stepping again would
    // skip one. With entries A, B, C and B removed while current, the search lands on C and Next
    // must return C.
    if (Revalidate(atSuccessor)) mdx.Next(tag, FPath);
    return Settle(true);
}

bool TDbfIndexCursor::Prior() {
    TDbfTable::TLockGuard guard(FTable, false);
    TMdxFile& mdx = FTable.Mdx();
    TMdxTag& tag = Tag();
    if (FState == BeforeFirst) return false;
    if (FState == AfterLast) {
        mdx.Last(tag, FPath);
        return Settle(false);
    }
    bool atSuccessor;
    // Here the successor must be stepped back from: with B gone from A, B, C the path is on C and
    // Prior gives A. If B was the last entry the path is invalid, and the new last entry is the
    // answer.
    if (Revalidate(atSuccessor) || FPath.Valid) mdx.Prior(tag, FPath);
    else mdx.Last(tag, FPath);
    return Settle(false);
}

bool TDbfIndexCursor::GotoRecord(std::int32_t recNo) {
    TDbfTable::TLockGuard guard(FTable, false);
    TMdxFile& mdx = FTable.Mdx();
    TMdxTag& tag = Tag();
    if (recNo < 1 || recNo > FTable.PhysicalRecordCount()) return false;
    // The tree is ordered by key, so the record is read first and its key built from the contents;
    // key and record number are then looked up as a pair.
    FTable.ReadNative(recNo, FRec);
    if (!FShowDeleted && FRec[0] == kRecordDeleted) return false;
    TXBaseContext c = FTable.KeyContext(FRec, recNo, 1);
    if (!mdx.Accepts(tag, c)) return false;
    std::string key = mdx.MakeKey(tag, c);
    if (!mdx.LowerBound(tag, key, tag.KeyLength, static_cast<std::uint32_t>(recNo), false, FPath)) return false;
    TMdxEntry e = mdx.EntryAt(tag, FPath);
    // LowerBound may stop at a later entry, so both parts must match before the entry is taken.
    if (e.RecNo != static_cast<std::uint32_t>(recNo) || e.Key != key) return false;
    Take();
    return true;
}

TEngineKey TDbfIndexCursor::MakeKey(const std::uint8_t* record, std::span<const TFieldSlot> slots, int fieldCount,
                                    bool partial) const {
    TMdxFile& mdx = FTable.Mdx();
    TMdxTag& tag = Tag();
    FTable.Codec().CheckSlots(slots);
    // The values go into a blank scratch record, so the tag's own key expression builds the search
    // key just as it does from a table record.
    std::vector<std::uint8_t> rec(static_cast<size_t>(FTable.BlankRecordLength()));
    FTable.Codec().Blank(rec.data());
    FTable.Codec().Encode(record, slots, rec.data());
    TXBaseContext c = FTable.KeyContext(rec, 0, 1);
    TEngineKey key;
    key.Bytes = mdx.MakeKey(tag, c);
    key.Length = tag.KeyLength;
    if (tag.KeyType != 'C' || !tag.Key) return key;
    int used = static_cast<int>(tag.Key->FieldsUsed().size());
    if (fieldCount > 0 && fieldCount < used) {
        std::int32_t length = 0;
        // Only segments fully covered by the first fieldCount fields count. With widths 10 and 5,
        // one field each, fieldCount 1 gives a length of 10.
        for (const TXBaseExpression::Segment& s : tag.Key->Segments()) {
            if (s.FieldsThrough > fieldCount) break;
            length += s.Width;
        }
        key.Length = std::min(length, tag.KeyLength);
    }
    if (partial) {
        while (key.Length > 0 && key.Bytes[static_cast<size_t>(key.Length) - 1] == ' ') --key.Length;
    }
    return key;
}

bool TDbfIndexCursor::Seek(const TEngineKey& key, TEngineSeekMode mode) {
    TDbfTable::TLockGuard guard(FTable, false);
    TMdxFile& mdx = FTable.Mdx();
    TMdxTag& tag = Tag();
    std::string bytes = key.Bytes;
    // The key is brought to the tag's full length, but only the first length bytes take part in
    // the search. Keys that are not character keys are compared whole.
    bytes.resize(static_cast<size_t>(tag.KeyLength), tag.KeyType == 'C' ? ' ' : '\0');
    std::int32_t length = key.Length > 0 ? std::min(key.Length, tag.KeyLength) : tag.KeyLength;
    if (tag.KeyType != 'C') length = tag.KeyLength;
    bool after = mode == skAfter;
    mdx.LowerBound(tag, bytes, length, 0, after, FPath);
    if (!Settle(true)) return false;
    if (mode == skExact || mode == skPartial) {
        // Settle may have passed the matching entries because their records are deleted, so the
        // entry it stopped at is compared again. A miss leaves the cursor after the last entry.
        if (mdx.Compare(tag, reinterpret_cast<const std::uint8_t*>(FEntry.Key.data()),
                        reinterpret_cast<const std::uint8_t*>(bytes.data()), length) != 0) {
            FState = AfterLast;
            FPath = {};
            return false;
        }
    }
    return true;
}

TEngineKey TDbfIndexCursor::Key() const {
    if (FState != On) return {};
    return {FEntry.Key, static_cast<std::int32_t>(FEntry.Key.size())};
}

int TDbfIndexCursor::CompareKeys(const TEngineKey& a, const TEngineKey& b) const {
    TMdxTag& tag = Tag();
    std::string x = a.Bytes, y = b.Bytes;
    x.resize(static_cast<size_t>(tag.KeyLength), tag.KeyType == 'C' ? ' ' : '\0');
    y.resize(static_cast<size_t>(tag.KeyLength), tag.KeyType == 'C' ? ' ' : '\0');
    // A length of 0 stands for the whole key. The shorter length decides, so "SM" with length 2
    // equals "SMITH" on a character tag.
    std::int32_t la = a.Length > 0 ? a.Length : tag.KeyLength;
    std::int32_t lb = b.Length > 0 ? b.Length : tag.KeyLength;
    return FTable.Mdx().Compare(tag, reinterpret_cast<const std::uint8_t*>(x.data()),
                                reinterpret_cast<const std::uint8_t*>(y.data()), std::min(la, lb));
}

} // namespace vcl::dbase
