/*
 * Gives access to a dBASE-style table file together with its optional memo file and production
 * index, under locks shared with other processes. Opening checks the header, sets up the codec and
 * companion files, and rebuilds the index if an earlier writer left its dirty mark. Reads go
 * through one cached block of records and are decoded into the caller's buffer. Changes follow a
 * fixed order: locks, a fresh record count, the primary key check, memo data, the dirty mark, the
 * record, then the index tags. A shared open drops cached state when it takes the table lock,
 * while an exclusive open keeps it and delays clearing the mark until Flush or Close.
 */
#include "db/engine/dbase/dbftable.h"

#include <dirent.h>

#include <cstring>

#include "db/engine/dbase/dbfcursor.h"
#include "db/engine/enginefile.h"
#include "rtl/datetime.h"

namespace vcl::dbase {

namespace {

// Byte-range locks live far past any record so that they never cover data: the table
// lock first, then one byte per record.
constexpr std::int64_t kLockBase = std::int64_t{1} << 40;
constexpr std::int64_t kTableLock = kLockBase;
// Record 1 maps to kLockBase + 2, so no record number from 1 upwards can collide with the table
// lock at kLockBase itself.
std::int64_t RecordLockOffset(std::int32_t recNo) { return kLockBase + 1 + recNo; }

constexpr std::size_t kCacheBytes = 64 * 1024;

std::string Extension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "a.b/c" has its dot at 1 and its slash
    // at 3, so the result is empty.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

// True when there is no lower-case letter, so digits alone or an empty string also pass. That is
// why CompanionPath tests for an empty extension first.
bool IsUpperCaseName(const std::string& ext) {
    for (char c : ext)
        if (c >= 'a' && c <= 'z') return false;
    return true;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

} // namespace

// The file beside `dbf` with extension `ext` (".mdx"): the same case as the table's own
// extension, else any file whose name matches without regard to case.
std::string CompanionPath(const std::string& dbf, const std::string& ext) {
    std::string own = Extension(dbf);
    std::string base = dbf.substr(0, dbf.size() - own.size());
    // "/data/CUST.DBF" with ".mdx" gives "/data/CUST.MDX". A table path without an extension takes
    // `ext` as given.
    std::string wanted = base + (!own.empty() && IsUpperCaseName(own) ? Upper(ext) : ext);
    if (FileExists(wanted)) return wanted;
    size_t slash = base.rfind('/');
    // For a file directly under the root the slash is at 0, and one character is kept so that the
    // directory is "/" and not an empty string.
    std::string dir = slash == std::string::npos ? "." : base.substr(0, slash == 0 ? 1 : slash);
    std::string name = Lower(base.substr(slash == std::string::npos ? 0 : slash + 1) + ext);
    if (DIR* d = ::opendir(dir.c_str())) {
        std::string found;
        while (dirent* e = ::readdir(d))
            if (Lower(e->d_name) == name) {
                // The directory part keeps the caller's spelling and only the file name comes from
                // the directory entry. Without a slash the result stays a bare relative name.
                found = (slash == std::string::npos ? std::string() : base.substr(0, slash + 1)) + e->d_name;
                break;
            }
        ::closedir(d);
        if (!found.empty()) return found;
    }
    // Nothing matched, but the preferred name is still returned, so that the caller has a path to
    // test or to show in its error.
    return wanted;
}

std::string TableBaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// A path that has an extension or names an existing file is taken as it is. Otherwise ".dbf" is
// tried before ".DBF", and when neither exists the ".dbf" name is returned for the later open to
// report.
std::string ResolveTablePath(const std::string& path) {
    if (!Extension(path).empty() || FileExists(path)) return path;
    if (FileExists(path + ".dbf")) return path + ".dbf";
    if (FileExists(path + ".DBF")) return path + ".DBF";
    return path + ".dbf";
}

TDbfTable::TDbfTable() = default;

TDbfTable::~TDbfTable() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; Close() called explicitly does.
    }
}

// ---- lock guard ----

TDbfTable::TLockGuard::TLockGuard(TDbfTable& table, bool write) : FTable(table) {
    // An exclusive open already holds the whole-file lock, so nobody else can change the table. It
    // needs neither the byte lock nor a refresh, and FHeld stays false.
    if (table.FExclusive) return;
    table.FFile.LockRange(kTableLock, 1, write);
    FHeld = true;
    try {
        table.RefreshShared();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the lock has to
        // be released here by hand.
        table.FFile.UnlockRange(kTableLock, 1);
        throw;
    }
}

TDbfTable::TLockGuard::~TLockGuard() {
    if (!FHeld) return;
    try {
        FTable.FFile.UnlockRange(kTableLock, 1);
    } catch (...) {
        // Closing the file releases the lock anyway.
    }
}

// Brings what this open remembers in line with the file after another process may have changed it.
// It is called right after the table lock is taken, so the count and index state it loads cannot
// go stale while the guard lives, provided that other writers take the same lock.
void TDbfTable::RefreshShared() {
    FCacheCount = 0;
    FStructure.RecordCount = static_cast<std::uint32_t>(ReadCount());
    if (FMemo) FMemo->Refresh();
    if (FMdx) FMdx->Refresh();
}

// ---- opening ----

void TDbfTable::Open(const std::string& path, const TEngineOpenOptions& options) {
    Close();
    OpenFiles(ResolveTablePath(path), options);
}

void TDbfTable::OpenFiles(const std::string& path, const TEngineOpenOptions& options) {
    FOptions = options;
    FReadOnly = options.OpenMode == dbiREADONLY;
    FExclusive = options.ShareMode == dbiOPENEXCL;
    // The file stays in a local variable until the lock, the header and the encryption test have
    // passed. A failure up to there closes it through its destructor and leaves FActive false.
    TEngineFile file;
    file.Open(path, !FReadOnly, DBIERR_NOSUCHTABLE);
    if (!file.TryLockFile(FExclusive))
        DBIError(DBIERR_FILEBUSY, FExclusive ? "Table '" + path + "' is busy: it is open elsewhere, so it cannot be opened exclusively"
                                             : "Table '" + path + "' is busy: it is open exclusively elsewhere");
    TDbfStructure s = ReadDbfStructure(file);
    if (s.Encrypted)
        DBIError(DBIERR_NOTSUPPORTED, "Table '" + path + "' is encrypted, which is not supported");

    FPath = path;
    FFile = std::move(file);
    FStructure = std::move(s);
    int codePage = CodePageOfDriver(FStructure.LanguageDriver);
    // An unsupported code page falls back to number 0 and does not make the open fail.
    FCodePage = TCodePage(TCodePage::Supported(codePage) ? codePage : 0);
    FCodec = std::make_unique<TDbfCodec>(FStructure, FCodePage, FPath);
    FCheckedSlots.clear();
    FDecodePlan.clear();
    FFieldSteps.clear();
    FWritableFormat = IsWritableFormat(FStructure);
    LayoutEngineRecord(FCodec->Descs(), FSlots);
    std::vector<TFieldSlot> slots;
    std::int32_t size = LayoutEngineRecord(FCodec->Descs(), slots);
    // Two buffers of one decoded record each let KeyContext hold an old and a new version of a
    // record side by side.
    FKeyBuffer[0].assign(static_cast<size_t>(size), 0);
    FKeyBuffer[1].assign(static_cast<size_t>(size), 0);
    FExprFields.clear();
    for (size_t i = 0; i < FSlots.size(); ++i) {
        const TEngineFieldDesc& d = FCodec->Descs()[i];
        // Only string fields pass on their width; other types get 0.
        FExprFields.push_back({d.Name, FSlots[i], d.DataType == ftString ? d.Width : 0});
    }
    FCacheCount = 0;
    FLocks.clear();
    FDateTouched = false;
    FIndexProblem.clear();
    FIndexDirty = false;
    FIndexSuspect = false;
    // Record reads pass through CheckActive, so the flag must be up before RecoverIndex, which may
    // have to rebuild the index. The catch block takes it down again.
    FActive = true;
    try {
        FMemo.reset();
        if (FStructure.Memo != TMemoKind::None) {
            FMemoPath = CompanionPath(FPath, FStructure.Memo == TMemoKind::Fpt ? ".fpt" : ".dbt");
            FMemo = std::make_unique<TMemoFile>(FMemoPath, FStructure.Memo, !FReadOnly);
        }
        FMdx.reset();
        // The header's index flag is followed only for the non-FoxPro flavors.
        bool dbase = FStructure.Flavor != TDbfFlavor::FoxPro && FStructure.Flavor != TDbfFlavor::VisualFoxPro;
        if (dbase && (FStructure.MdxFlag & 1)) {
            FMdxPath = CompanionPath(FPath, ".mdx");
            if (!FileExists(FMdxPath)) {
                // A writable open must fail here, since changes could not be carried into the
                // missing index. A read-only open goes on without it and keeps the reason in
                // FIndexProblem, which Mdx() reports when somebody asks for an index.
                if (!FReadOnly)
                    DBIError(DBIERR_NOSUCHINDEX, "The production index '" + FMdxPath + "' of table '" + FPath + "' is missing");
                FIndexProblem = "the production index '" + FMdxPath + "' is missing";
            } else {
                FMdx = std::make_unique<TMdxFile>(FMdxPath, !FReadOnly, FExprFields, FCodePage, FStats);
            }
        }
        // Comes last because it needs the codec, the expression fields and FMdx in place.
        RecoverIndex();
    } catch (...) {
        FActive = false;
        FMemo.reset();
        FMdx.reset();
        FFile.Close();
        throw;
    }
}

void TDbfTable::Close() {
    // Makes a repeated call harmless: Open calls Close first, and the destructor calls it again
    // after an explicit one.
    if (!FActive) return;
    try {
        // Must run while FMdx and FFile are still open, as it writes pending tag headers and then
        // clears the mark in the table header.
        ClearIndexDirty();
    } catch (const EDBEngineError&) {
        // The mark stays and the next open rebuilds the index.
    }
    FActive = false;
    FLocks.clear();
    FMdx.reset();
    FMemo.reset();
    FCodec.reset();
    FCacheCount = 0;
    FFile.Close();  // releases the share lock and every byte-range lock of this open
}

bool TDbfTable::TableExists(const std::string& path) const { return FileExists(ResolveTablePath(path)); }

std::int32_t TDbfTable::TableLevel() const { return FStructure.Level; }

const std::vector<TEngineFieldDesc>& TDbfTable::Fields() const {
    CheckActive();
    return FCodec->Descs();
}

std::vector<TEngineIndexDesc> TDbfTable::Indexes() const {
    CheckActive();
    std::vector<TEngineIndexDesc> out;
    if (!FMdx) return out;
    for (int i = 0; i < FMdx->TagCount(); ++i) {
        const TMdxTag& t = FMdx->Tag(i);
        TEngineIndexDesc d;
        d.Name = t.Name;
        d.Expression = t.Expression;
        d.Condition = t.Condition;
        d.Primary = t.Primary;
        d.Unique = t.Unique;
        d.Descending = t.Descending;
        d.KeyLength = t.KeyLength;
        d.IsExpression = true;
        // A key made of plain fields is also described by field names joined with semicolons, so a
        // tag over A and B gives "A;B". Anything else, including a tag without a parsed key, is
        // left marked as an expression.
        if (t.Key && t.Key->IsFieldList()) {
            d.IsExpression = false;
            d.CaseInsensitive = t.Key->IsUpperCased();
            for (int f : t.Key->FieldsUsed()) {
                if (!d.Fields.empty()) d.Fields += ';';
                d.Fields += FExprFields[static_cast<size_t>(f)].Name;
            }
        }
        out.push_back(d);
    }
    return out;
}

// ---- checks ----

void TDbfTable::CheckActive() const {
    if (!FActive) DBIError(DBIERR_NOTOPEN, "The table is not open");
}

// Collects the conditions a change needs before anything is written. One tag that cannot be kept
// up to date blocks changes to the whole table, because IndexAppend and IndexUpdate go through the
// full list of tags.
void TDbfTable::CheckWritable() const {
    CheckActive();
    if (FReadOnly) DBIError(DBIERR_TABLEREADONLY, "Table '" + FPath + "' is open read-only");
    if (!FWritableFormat) {
        std::string what = FStructure.Flavor == TDbfFlavor::VisualFoxPro ? "Visual FoxPro tables"
                           : FStructure.Flavor == TDbfFlavor::FoxPro      ? "FoxPro tables"
                           : FStructure.Flavor == TDbfFlavor::DBase7      ? "dBASE level 7 tables"
                                                                          : "tables of this version or with these field types";
        DBIError(DBIERR_TABLEREADONLY, "Table '" + FPath + "' cannot be changed: writing " + what + " is not supported");
    }
    CheckIndexUsable();
    if (FMdx)
        for (int i = 0; i < FMdx->TagCount(); ++i)
            if (!FMdx->Tag(i).Broken.empty())
                DBIError(DBIERR_INVALIDINDEXEXPR, "Table '" + FPath + "' cannot be changed: index tag " + FMdx->Tag(i).Name +
                                                      " cannot be kept up to date: " + FMdx->Tag(i).Broken);
}

void TDbfTable::CheckExclusive(const char* operation) const {
    CheckWritable();
    if (!FExclusive)
        DBIError(DBIERR_NEEDEXCLACCESS, std::string(operation) + " needs table '" + FPath + "' opened exclusively");
}

void TDbfTable::CheckIndexUsable() const {
    if (!FIndexProblem.empty()) DBIError(DBIERR_INDEXCORRUPT, "Table '" + FPath + "': " + FIndexProblem);
}

// Reads the count from the file and checks it against the file size. With a header of 97 bytes,
// records of 50 and a size of 1098, (1098 - 97) / 50 leaves room for 20, so a count of 21 is
// reported as corruption. A one-byte end-of-file mark disappears in the division's remainder for
// records longer than one byte.
std::int32_t TDbfTable::ReadCount() {
    std::uint8_t b[4];
    FFile.ReadAt(kOffRecordCount, b, sizeof b, DBIERR_HEADERCORRUPT);
    std::uint32_t count = Get32(b);
    std::int64_t size = FFile.Size();
    std::int64_t room = (size - FStructure.HeaderLength) / FStructure.RecordLength;
    if (static_cast<std::int64_t>(count) > room)
        DBIError(DBIERR_FILECORRUPT, "Corrupt table '" + FPath + "': the header counts " + std::to_string(count) +
                                         " records but the file holds only " + std::to_string(room));
    // Record numbers are signed 32-bit values here, so a larger count is cut to INT32_MAX.
    return static_cast<std::int32_t>(std::min<std::uint32_t>(count, INT32_MAX));
}

std::int32_t TDbfTable::PhysicalRecordCount() {
    Revalidate();
    return static_cast<std::int32_t>(FStructure.RecordCount);
}

// Accepts a number within the known count without touching the file. On a shared open another
// process may have appended, so a number beyond it rereads the count once: with 10 known and 15
// now in the file, record 12 passes.
void TDbfTable::CheckRecNo(std::int32_t recNo) {
    CheckActive();
    if (recNo >= 1 && static_cast<std::uint32_t>(recNo) <= FStructure.RecordCount) return;
    if (!FExclusive && recNo >= 1) {
        FStructure.RecordCount = static_cast<std::uint32_t>(ReadCount());
        if (static_cast<std::uint32_t>(recNo) <= FStructure.RecordCount) return;
    }
    DBIError(DBIERR_RECNOTFOUND, "Table '" + FPath + "' has no record " + std::to_string(recNo) + " (it has " +
                                     std::to_string(FStructure.RecordCount) + ")");
}

std::int64_t TDbfTable::RecordOffset(std::int32_t recNo) const {
    // Widened before the multiplication, since large tables pass 32 bits. With a header of 97 and
    // a record length of 50, record 3 starts at 97 + 2 * 50 = 197.
    return static_cast<std::int64_t>(FStructure.HeaderLength) +
           static_cast<std::int64_t>(recNo - 1) * FStructure.RecordLength;
}

// ---- reading ----

const std::uint8_t* TDbfTable::ReadAhead(std::int32_t recNo) {
    CheckRecNo(recNo);
    const size_t len = FStructure.RecordLength;
    ++FStats.RecordReads;
    {
        // Blocks only for runs of records: a read that continues the last block forwards
        // or backwards. Any other read takes the one record, so that index order and
        // look-ups do not read 64 KB per record.
        const std::int32_t fit = static_cast<std::int32_t>(std::max<size_t>(1, kCacheBytes / len));
        const auto count = static_cast<std::int32_t>(FStructure.RecordCount);
        std::int32_t first = recNo, n = 1;
        // With 100-byte records, 655 fit a block. After record 5 was read alone, FReadFirst is 5
        // and FReadEnd is 6: asking for 6 loads 6 to 660, or up to the last record, and asking for
        // 4 loads 1 to 4.
        if (recNo == FReadEnd) {
            n = std::min(fit, count - recNo + 1);
        } else if (recNo + 1 == FReadFirst) {
            first = std::max(1, recNo - fit + 1);
            n = recNo - first + 1;
        }
        FCache.resize(static_cast<size_t>(n) * len);
        // Cleared before the read, so that a read that throws leaves the buffer marked as empty
        // and not as holding the old block.
        FCacheCount = 0;
        std::string what = "record " + std::to_string(first);
        FFile.ReadAt(RecordOffset(first), FCache.data(), FCache.size(), DBIERR_FILECORRUPT, what.c_str());
        FCacheFirst = FReadFirst = first;
        FCacheCount = n;
        // FReadFirst and FReadEnd outlive the cache: code that drops the cache only zeroes
        // FCacheCount, so a sequential scan is still recognized afterwards.
        FReadEnd = first + n;
    }
    return FCache.data() + static_cast<size_t>(recNo - FCacheFirst) * len;
}

bool TDbfTable::ReadNative(std::int32_t recNo, std::vector<std::uint8_t>& rec) {
    const std::uint8_t* p = NativeRecord(recNo);
    // Copied out, so the record survives later reads that refill the cache. Callers compare and
    // modify such copies.
    rec.assign(p, p + FStructure.RecordLength);
    return true;
}

// The cheap refresh for readers: it takes no lock and leaves the memo and index alone. An
// exclusive open skips it, as its own count is the only one that can change.
void TDbfTable::Revalidate() {
    CheckActive();
    if (FExclusive) return;
    FCacheCount = 0;
    FStructure.RecordCount = static_cast<std::uint32_t>(ReadCount());
}

std::int32_t TDbfTable::KnownRecordCount() const { return static_cast<std::int32_t>(FStructure.RecordCount); }

bool TDbfTable::IsDeleted(std::int32_t recNo) { return NativeRecord(recNo)[0] == kRecordDeleted; }

// Checks the caller's layout and builds the decode plan only when it differs from the previous
// one, so a scan with the same slots pays for a comparison per record and nothing more.
void TDbfTable::CheckSlots(std::span<const TFieldSlot> slots) {
    auto same = [&] {
        if (slots.size() != FCheckedSlots.size()) return false;
        for (size_t i = 0; i < slots.size(); ++i) {
            const TFieldSlot &a = slots[i], &b = FCheckedSlots[i];
            if (a.DataType != b.DataType || a.Offset != b.Offset || a.DataSize != b.DataSize || a.Size != b.Size ||
                a.NullOffset != b.NullOffset)
                return false;
        }
        return true;
    };
    if (same()) return;
    FCodec->CheckSlots(slots);
    FDecodePlan = FCodec->Plan(slots);
    // Recorded last: if the check or the planning throws, the old slots and the old plan still
    // belong together.
    FCheckedSlots.assign(slots.begin(), slots.end());
}

// Returns whether the record is deleted; the fields are decoded in either case.
bool TDbfTable::ReadRecord(std::int32_t recNo, std::uint8_t* buffer, std::span<const TFieldSlot> slots) {
    CheckActive();
    CheckSlots(slots);
    const std::uint8_t* rec = NativeRecord(recNo);
    FCodec->Decode(rec, buffer, FDecodePlan);
    return rec[0] == kRecordDeleted;
}

bool TDbfTable::ReadField(std::int32_t recNo, int field, std::uint8_t* buffer, const TFieldSlot& slot) {
    CheckActive();
    if (field < 0 || field >= static_cast<int>(FCodec->Descs().size()))
        DBIError(DBIERR_INVALIDPARAM, "Table '" + FPath + "' has no field " + std::to_string(field));
    const std::uint8_t* rec = NativeRecord(recNo);
    // A slot of unknown type asks for no data, only for the deletion state.
    if (slot.DataType == ftUnknown) return rec[0] == kRecordDeleted;
    if (FFieldSteps.size() != FCodec->Descs().size()) FFieldSteps.assign(FCodec->Descs().size(), {});
    TDbfCodec::TDecodeStep& step = FFieldSteps[static_cast<size_t>(field)];
    const TFieldSlot& known = step.Slot;
    // Each field keeps its last decode step. It is rebuilt when there is none yet or when the
    // caller's slot has changed in type, position or size.
    if (!step.Field || known.DataType != slot.DataType || known.Offset != slot.Offset || known.DataSize != slot.DataSize ||
        known.Size != slot.Size || known.NullOffset != slot.NullOffset)
        step = FCodec->StepFor(field, slot);
    FCodec->Decode(rec, buffer, step);
    return rec[0] == kRecordDeleted;
}

std::string TDbfTable::ReadBlob(std::int32_t recNo, int field) {
    CheckActive();
    if (field < 0 || field >= static_cast<int>(FCodec->Descs().size()) || !FCodec->IsBlob(field))
        DBIError(DBIERR_INVALIDPARAM, "Field " + std::to_string(field) + " of table '" + FPath + "' is not a blob field");
    std::vector<std::uint8_t> rec;
    ReadNative(recNo, rec);
    std::uint32_t block = FCodec->BlobBlock(rec.data(), field);
    // Block 0 means an empty blob. It is tested before FMemo, so an empty value can be read even
    // when the table has no memo file.
    if (block == 0) return {};
    if (!FMemo) DBIError(DBIERR_BLOBFILEMISSING, "Table '" + FPath + "' has no memo file");
    try {
        bool text = FCodec->Descs()[static_cast<size_t>(field)].DataType == ftMemo;
        std::string bytes = FMemo->Read(block, text);
        // Only text memos are converted from the table's code page to UTF-8; other blobs are
        // returned byte for byte.
        if (!text) return bytes;
        std::string utf8;
        FCodePage.Decode(bytes.data(), bytes.size(), utf8);
        return utf8;
    } catch (EDBEngineError& e) {
        e.SetMessage(e.Message() + " (field " + FCodec->Descs()[static_cast<size_t>(field)].Name + ", record " +
                     std::to_string(recNo) + ")");
        // A bare throw passes on the same exception object, with its type and the message extended
        // above.
        throw;
    }
}

// Decodes a record into FKeyBuffer[which] and returns a context pointing there. The context is
// valid until the next call with the same `which`, so two records that must be compared need 0 and
// 1.
TXBaseContext TDbfTable::KeyContext(const std::vector<std::uint8_t>& rec, std::int32_t recNo, int which) {
    std::vector<std::uint8_t>& buffer = FKeyBuffer[which];
    FCodec->Decode(rec.data(), buffer.data(), FSlots);
    TXBaseContext c;
    c.Record = buffer.data();
    c.RecNo = recNo;
    c.Deleted = rec[0] == kRecordDeleted;
    return c;
}

TMdxFile& TDbfTable::Mdx() {
    // Asked first, so that a missing or unfinished index is reported with its reason and not as a
    // table without an index.
    CheckIndexUsable();
    if (!FMdx) DBIError(DBIERR_NOSUCHINDEX, "Table '" + FPath + "' has no index");
    return *FMdx;
}

// ---- writing ----

void TDbfTable::TouchDate() {
    // The header date is written once per open, at the first change.
    if (FDateTouched) return;
    Word y, m, d;
    DecodeDate(vcl::Date(), y, m, d);
    // The year is one byte counted from 1900: 2024 is stored as 124, years after 2155 stay at 255
    // and years before 1900 become 0.
    std::uint8_t date[3] = {static_cast<std::uint8_t>(y >= 1900 ? std::min(y - 1900, 255) : 0),
                            static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
    FFile.WriteAt(1, date, sizeof date);
    FStructure.Year = date[0];
    FStructure.Month = date[1];
    FStructure.Day = date[2];
    FDateTouched = true;
}

void TDbfTable::WriteNative(std::int32_t recNo, const std::uint8_t* rec, bool append) {
    const size_t len = FStructure.RecordLength;
    ++FStats.RecordWrites;
    if (append) {
        // The record and a new end-of-file mark in one write, before the count says so.
        std::vector<std::uint8_t> bytes(rec, rec + len);
        bytes.push_back(kFileEnd);
        FFile.WriteAt(RecordOffset(recNo), bytes.data(), bytes.size());
    } else {
        FFile.WriteAt(RecordOffset(recNo), rec, len);
    }
    // A cached copy is patched in place, so that later reads from the cache see the new bytes.
    if (recNo >= FCacheFirst && recNo < FCacheFirst + FCacheCount) {
        std::memcpy(FCache.data() + static_cast<size_t>(recNo - FCacheFirst) * len, rec, len);
    } else if (append) {
        // What this open just wrote under its lock is what the file holds: the record
        // joins the cache, so that going to it after the append reads nothing.
        if (FCacheCount == 0 || recNo != FCacheFirst + FCacheCount ||
            static_cast<size_t>(FCacheCount + 1) * len > std::max(kCacheBytes, len)) {
            FCache.clear();
            FCacheFirst = recNo;
            FCacheCount = 0;
        }
        // Appending at the end relies on FCache holding exactly FCacheCount records; ReadAhead
        // sizes it that way, and the branch above clears it when the count is 0.
        FCache.insert(FCache.end(), rec, rec + len);
        ++FCacheCount;
        FReadFirst = FCacheFirst;
        FReadEnd = recNo + 1;
    }
}

void TDbfTable::WriteHeaderCount() {
    std::uint8_t b[4];
    Put32(b, FStructure.RecordCount);
    FFile.WriteAt(kOffRecordCount, b, sizeof b);
}

// Stores the blobs and puts their block numbers into `rec`, so it has to run before the record is
// written. A null pointer, or an index past the span, means that the caller did not set this blob.
void TDbfTable::WriteBlobs(std::vector<std::uint8_t>& rec, std::span<const std::string* const> blobs, bool append) {
    for (size_t i = 0; i < FCodec->Descs().size(); ++i) {
        if (!FCodec->IsBlob(static_cast<int>(i))) continue;
        const std::string* data = i < blobs.size() ? blobs[i] : nullptr;
        if (!data) {
            // An update leaves the old block number standing for an unset blob, while a new record
            // gets 0, which ReadBlob takes as empty.
            if (append) FCodec->SetBlobBlock(rec.data(), static_cast<int>(i), 0);
            continue;
        }
        std::uint32_t block = 0;
        if (!data->empty()) {
            if (!FMemo) DBIError(DBIERR_BLOBFILEMISSING, "Table '" + FPath + "' has no memo file");
            const std::string* bytes = data;
            std::string encoded, bad;
            if (FCodec->Descs()[i].DataType == ftMemo) {  // text memos are kept in the table's code page
                if (!FCodePage.Encode(*data, encoded, &bad))
                    DBIError(DBIERR_MAXVALERR, "Field " + FCodec->Descs()[i].Name + " of table '" + FPath +
                                                   "': the character '" + bad + "' has no place in code page " +
                                                   std::to_string(FCodePage.Number()));
                bytes = &encoded;
            }
            // The encoded bytes are searched, not the caller's UTF-8, because they are what goes
            // into the file.
            if (FMemo->Kind() == TMemoKind::Dbt3 && bytes->find('\x1A') != std::string::npos)
                DBIError(DBIERR_MAXVALERR, "Field " + FCodec->Descs()[i].Name + " of table '" + FPath +
                                               "': dBASE III memos cannot hold the byte 0x1A");
            block = FMemo->Append(*bytes);
        }
        FCodec->SetBlobBlock(rec.data(), static_cast<int>(i), block);
    }
}

// A record lock for the length of one change, unless this open holds it already.
class TDbfTable::TRecordLockScope {
public:
    TRecordLockScope(TDbfTable& t, std::int32_t recNo) : FTable(t), FRecNo(recNo) {
        // With the record already in FLocks, FHeld stays false, so the destructor does not release
        // a lock that the caller took through LockRecord.
        if (t.FExclusive || t.FLocks.count(recNo)) return;
        if (!t.FFile.TryLockRange(RecordLockOffset(recNo), 1, true))
            DBIError(DBIERR_RECLOCKED, "Record " + std::to_string(recNo) + " of table '" + t.FPath +
                                           "' is locked by another user");
        FHeld = true;
    }
    ~TRecordLockScope() {
        if (!FHeld) return;
        try {
            FTable.FFile.UnlockRange(RecordLockOffset(FRecNo), 1);
        } catch (...) {
            // Closing the file releases it.
        }
    }
    TRecordLockScope(const TRecordLockScope&) = delete;
    TRecordLockScope& operator=(const TRecordLockScope&) = delete;

private:
    TDbfTable& FTable;
    std::int32_t FRecNo;
    bool FHeld = false;
};

// Writes in an order that survives an interruption: the record goes in before the header count, so
// until the count is written readers simply do not see it. Encoding is done before the table lock
// to keep that lock short.
std::int32_t TDbfTable::AppendRecord(const std::uint8_t* buffer, std::span<const TFieldSlot> slots,
                                     std::span<const std::string* const> blobs) {
    CheckWritable();
    FCodec->CheckSlots(slots);
    std::vector<std::uint8_t> rec(FStructure.RecordLength);
    FCodec->Blank(rec.data());
    FCodec->Encode(buffer, slots, rec.data());
    TLockGuard guard(*this, true);
    // The highest number handed out is INT32_MAX - 1, so recNo + 1, as WriteNative computes for
    // FReadEnd, still fits.
    if (FStructure.RecordCount >= static_cast<std::uint32_t>(INT32_MAX - 1))
        DBIError(DBIERR_RECTOOBIG, "Table '" + FPath + "' is full");
    // The guard has just reread the count on a shared open, so two processes appending at once get
    // different numbers.
    std::int32_t recNo = static_cast<std::int32_t>(FStructure.RecordCount) + 1;
    // Done before the first write, so a key violation leaves the files as they were.
    CheckPrimary(rec, recNo, nullptr);
    WriteBlobs(rec, blobs, true);
    TouchDate();
    // The mark must be in the file before the record is. If the process dies between the record
    // and its keys, the next writable open finds the mark and rebuilds the index.
    MarkIndexDirty();
    WriteNative(recNo, rec.data(), true);
    FStructure.RecordCount = static_cast<std::uint32_t>(recNo);
    WriteHeaderCount();
    try {
        IndexAppend(rec, recNo);
    } catch (...) {
        // The record is stored but its keys may not be. This flag stops ClearIndexDirty, so the
        // mark stays for the next open to act on.
        FIndexSuspect = true;
        throw;
    }
    // A shared open clears the mark with each change, since other processes opening the table
    // would take a standing mark for an unfinished index.
    if (!FExclusive) ClearIndexDirty();
    return recNo;
}

void TDbfTable::UpdateRecord(std::int32_t recNo, const std::uint8_t* buffer, std::span<const TFieldSlot> slots,
                             std::span<const std::string* const> blobs) {
    CheckWritable();
    FCodec->CheckSlots(slots);
    CheckRecNo(recNo);
    // Taken before the table lock, so a record locked elsewhere fails early. The destructors run
    // in reverse order and release the table lock first.
    TRecordLockScope lock(*this, recNo);
    TLockGuard guard(*this, true);
    std::vector<std::uint8_t> old, rec;
    ReadNative(recNo, old);
    // Starting from the old bytes keeps fields that the caller's slots do not cover.
    rec = old;
    FCodec->Encode(buffer, slots, rec.data());
    CheckPrimary(rec, recNo, &old);
    WriteBlobs(rec, blobs, false);
    TouchDate();
    MarkIndexDirty();
    WriteNative(recNo, rec.data(), false);
    try {
        IndexUpdate(old, rec, recNo);
    } catch (...) {
        FIndexSuspect = true;
        throw;
    }
    if (!FExclusive) ClearIndexDirty();
}

// Changes only the flag byte and leaves the index entries in place. CheckPrimary therefore has to
// skip deleted holders of a key, and UndeleteRecord has no keys to insert.
void TDbfTable::DeleteRecord(std::int32_t recNo) {
    CheckWritable();
    CheckRecNo(recNo);
    TRecordLockScope lock(*this, recNo);
    std::uint8_t flag = kRecordDeleted;
    TouchDate();
    FFile.WriteAt(RecordOffset(recNo), &flag, 1);
    // A shared open drops the cache, which makes the range test below fail; an exclusive one keeps
    // it and patches the flag there.
    if (!FExclusive) FCacheCount = 0;
    if (recNo >= FCacheFirst && recNo < FCacheFirst + FCacheCount)
        FCache[static_cast<size_t>(recNo - FCacheFirst) * FStructure.RecordLength] = flag;
}

void TDbfTable::UndeleteRecord(std::int32_t recNo) {
    CheckWritable();
    CheckRecNo(recNo);
    TRecordLockScope lock(*this, recNo);
    TLockGuard guard(*this, true);
    std::vector<std::uint8_t> rec;
    ReadNative(recNo, rec);
    if (rec[0] != kRecordDeleted) return;
    rec[0] = kRecordLive;
    // While the record was deleted, another may have taken its primary key: if record 5 was
    // deleted and record 9 then added with the same key, undeleting 5 fails here. The flag in
    // `rec` is set live first, because CheckPrimary ignores deleted records.
    CheckPrimary(rec, recNo, nullptr);
    std::uint8_t flag = kRecordLive;
    TouchDate();
    FFile.WriteAt(RecordOffset(recNo), &flag, 1);
    if (recNo >= FCacheFirst && recNo < FCacheFirst + FCacheCount)
        FCache[static_cast<size_t>(recNo - FCacheFirst) * FStructure.RecordLength] = flag;
}

void TDbfTable::LockRecord(std::int32_t recNo) {
    CheckActive();
    CheckRecNo(recNo);
    // Locking twice is accepted but not counted, so a single UnlockRecord releases it.
    if (FLocks.count(recNo)) return;
    if (!FExclusive && !FFile.TryLockRange(RecordLockOffset(recNo), 1, true))
        DBIError(DBIERR_RECLOCKED, "Record " + std::to_string(recNo) + " of table '" + FPath +
                                       "' is locked by another user");
    FLocks.insert(recNo);
    if (!FExclusive) FCacheCount = 0;  // what the lock protects is read anew
}

void TDbfTable::UnlockRecord(std::int32_t recNo) {
    CheckActive();
    if (!FLocks.erase(recNo))
        DBIError(DBIERR_UNLOCKFAILED, "Record " + std::to_string(recNo) + " of table '" + FPath + "' is not locked");
    if (!FExclusive) {
        FFile.UnlockRange(RecordLockOffset(recNo), 1);
        FCacheCount = 0;
    }
}

// The order matters: memo and index data are synced first, then the dirty mark is cleared, then
// the table file is synced. A suspect index gets no pending headers written and keeps its mark.
void TDbfTable::Flush() {
    CheckActive();
    if (FReadOnly) return;
    if (FMemo) FMemo->Sync();
    if (FMdx && !FIndexSuspect) FMdx->WritePending();
    if (FMdx) FMdx->Sync();
    ClearIndexDirty();
    FFile.Sync();
    if (!FExclusive) FCacheCount = 0;
}

void TDbfTable::MarkIndexDirty() {
    if (!FMdx) return;
    FMdx->SetHeadersDeferred(FExclusive);  // the mark stays until Flush or Close there
    // One write is enough while the mark stands, which on an exclusive open covers a whole series
    // of changes.
    if (FIndexDirty) return;
    std::uint8_t one = 1;
    FFile.WriteAt(kOffTransaction, &one, 1);
    FIndexDirty = true;
}

void TDbfTable::ClearIndexDirty() {
    // After a failed index update the mark is kept on purpose, so that RecoverIndex rebuilds on
    // the next open.
    if (!FIndexDirty || FIndexSuspect) return;
    if (FMdx) FMdx->WritePending();  // the tag headers before the mark goes
    std::uint8_t zero = 0;
    FFile.WriteAt(kOffTransaction, &zero, 1);
    FIndexDirty = false;
}

// Rebuilds the index when the header carries the dirty mark. The value read at open is only a
// hint; the decision rests on the byte reread under the lock, after any writer using that lock has
// finished its change.
void TDbfTable::RecoverIndex() {
    if (!FStructure.Transaction || !FMdx) return;
    // A writer of another process may hold the mark for the change it is making: look
    // again under the table lock.
    TLockGuard guard(*this, !FReadOnly);
    std::uint8_t mark = 0;
    FFile.ReadAt(kOffTransaction, &mark, 1, DBIERR_HEADERCORRUPT);
    FStructure.Transaction = mark;
    if (!mark) return;
    // An open that cannot write leaves the mark alone and records the problem, so the records stay
    // readable while Mdx() refuses index access.
    if (FReadOnly || !FWritableFormat) {
        FIndexProblem = "the index of '" + FPath + "' was left unfinished and must be rebuilt by a writable open";
        return;
    }
    std::vector<TMdxTagSpec> specs = TagSpecs();
    FillEntries(specs, {}, 0, 100);
    if (FExclusive) {
        ReplaceIndex(specs);
    } else {
        // The new index is first written in full to a temporary file, so an error while building
        // it leaves the existing one untouched. The temporary file is removed on success and on
        // failure.
        std::string temp = TemporarySibling(FMdxPath);
        try {
            TMdxFile::Write(temp, TableBaseName(FPath), specs);
            FMdx->ReplaceContents(temp);
        } catch (...) {
            RemoveFileIfExists(temp);
            throw;
        }
        RemoveFileIfExists(temp);
    }
    std::uint8_t zero = 0;
    // Cleared only after the rebuild has succeeded; a failure earlier leaves the mark, and the
    // next open tries again.
    FFile.WriteAt(kOffTransaction, &zero, 1);
    FFile.Sync();
    FStructure.Transaction = 0;
}

// ---- index maintenance ----

void TDbfTable::CheckPrimary(const std::vector<std::uint8_t>& rec, std::int32_t recNo, const std::vector<std::uint8_t>* old) {
    if (!FMdx || rec[0] == kRecordDeleted) return;
    bool any = false;
    for (int i = 0; i < FMdx->TagCount(); ++i) any = any || FMdx->Tag(i).Primary;
    if (!any) return;
    TXBaseContext c = KeyContext(rec, recNo, 0);
    TXBaseContext o;
    if (old) o = KeyContext(*old, recNo, 1);
    std::vector<std::uint8_t> other;
    for (int i = 0; i < FMdx->TagCount(); ++i) {
        TMdxTag& t = FMdx->Tag(i);
        if (!t.Primary || !FMdx->Accepts(t, c)) continue;
        std::string key = FMdx->MakeKey(t, c);
        // A live record whose primary key does not change already owns it, so the search is
        // skipped.
        if (old && (*old)[0] != kRecordDeleted && FMdx->Accepts(t, o) && FMdx->MakeKey(t, o) == key) continue;
        for (std::uint32_t r : FMdx->RecordsOf(t, key)) {
            if (static_cast<std::int32_t>(r) == recNo) continue;
            // An entry beyond the count names no record, and reading it would raise an error about
            // the record number.
            if (static_cast<std::uint32_t>(r) > FStructure.RecordCount) continue;
            ReadNative(static_cast<std::int32_t>(r), other);
            if (other[0] == kRecordDeleted) continue;
            DBIError(DBIERR_KEYVIOL, "Key violation in table '" + FPath + "': index " + t.Name +
                                         " already holds this key for record " + std::to_string(r));
        }
    }
}

void TDbfTable::IndexAppend(const std::vector<std::uint8_t>& rec, std::int32_t recNo) {
    if (!FMdx) return;
    TXBaseContext c = KeyContext(rec, recNo, 0);
    for (int i = 0; i < FMdx->TagCount(); ++i) {
        TMdxTag& t = FMdx->Tag(i);
        if (!FMdx->Accepts(t, c)) continue;
        std::string key = FMdx->MakeKey(t, c);
        // A unique tag keeps the first record of each key; this one is the last.
        if (t.Unique && FMdx->FirstRecordOf(t, key) != 0) continue;
        FMdx->Insert(t, key, static_cast<std::uint32_t>(recNo));
    }
}

// Finds the lowest other record with this key by reading the table from the start, since a unique
// tag stores only one record per key and cannot name the next. Deleted records count as well.
// Returns 0 if there is none; the cost grows with the table.
std::uint32_t TDbfTable::FindOtherWithKey(TMdxTag& tag, const std::string& key, std::int32_t except) {
    std::vector<std::uint8_t> rec;
    for (std::int32_t r = 1; r <= static_cast<std::int32_t>(FStructure.RecordCount); ++r) {
        if (r == except) continue;
        ReadNative(r, rec);
        TXBaseContext c = KeyContext(rec, r, 1);
        if (FMdx->Accepts(tag, c) && FMdx->MakeKey(tag, c) == key) return static_cast<std::uint32_t>(r);
    }
    return 0;
}

void TDbfTable::IndexUpdate(const std::vector<std::uint8_t>& oldRec, const std::vector<std::uint8_t>& newRec,
                            std::int32_t recNo) {
    if (!FMdx) return;
    struct Change {
        bool OldIn, NewIn;
        std::string OldKey, NewKey;
    };
    // Keys for old and new are worked out for the full list of tags before the first one is
    // changed, so a key that fails to evaluate leaves the index untouched. They are kept as
    // strings, which is why both contexts can share buffer 0.
    std::vector<Change> changes(static_cast<size_t>(FMdx->TagCount()));
    {
        TXBaseContext o = KeyContext(oldRec, recNo, 0);
        for (int i = 0; i < FMdx->TagCount(); ++i) {
            Change& ch = changes[static_cast<size_t>(i)];
            ch.OldIn = FMdx->Accepts(FMdx->Tag(i), o);
            if (ch.OldIn) ch.OldKey = FMdx->MakeKey(FMdx->Tag(i), o);
        }
        TXBaseContext n = KeyContext(newRec, recNo, 0);
        for (int i = 0; i < FMdx->TagCount(); ++i) {
            Change& ch = changes[static_cast<size_t>(i)];
            ch.NewIn = FMdx->Accepts(FMdx->Tag(i), n);
            if (ch.NewIn) ch.NewKey = FMdx->MakeKey(FMdx->Tag(i), n);
        }
    }
    const auto r = static_cast<std::uint32_t>(recNo);
    for (int i = 0; i < FMdx->TagCount(); ++i) {
        Change& ch = changes[static_cast<size_t>(i)];
        // Also covers a tag that accepts neither version, as both keys are then empty.
        if (ch.OldIn == ch.NewIn && ch.OldKey == ch.NewKey) continue;
        TMdxTag& t = FMdx->Tag(i);
        if (ch.OldIn) {
            if (!t.Unique) {
                FMdx->Remove(t, ch.OldKey, r);
            } else if (FMdx->FirstRecordOf(t, ch.OldKey) == r) {
                FMdx->Remove(t, ch.OldKey, r);
                // If records 3, 7 and 9 share key K, the tag holds 3. When 3 gets another key, its
                // entry goes and 7 takes over, so K does not vanish from the index.
                if (std::uint32_t other = FindOtherWithKey(t, ch.OldKey, recNo)) FMdx->Insert(t, ch.OldKey, other);
            }
        }
        if (ch.NewIn) {
            if (!t.Unique) {
                FMdx->Insert(t, ch.NewKey, r);
            } else {
                std::uint32_t first = FMdx->FirstRecordOf(t, ch.NewKey);
                if (first == 0) {
                    FMdx->Insert(t, ch.NewKey, r);
                } else if (first > r) {
                    FMdx->Remove(t, ch.NewKey, first);
                    FMdx->Insert(t, ch.NewKey, r);
                }
            }
        }
    }
}

// ---- cursors ----

std::unique_ptr<TEngineCursor> TDbfTable::OpenCursor(bool showDeleted) {
    CheckActive();
    return std::make_unique<TDbfCursor>(*this, showDeleted);
}

std::unique_ptr<TEngineIndexCursor> TDbfTable::OpenIndex(const std::string& name, bool showDeleted) {
    CheckActive();
    TMdxFile& mdx = Mdx();
    int tag = mdx.FindTag(name);
    if (tag < 0) DBIError(DBIERR_NOSUCHINDEX, "Table '" + FPath + "' has no index named '" + name + "'");
    // The cursor is given the tag's own name as stored in the index, not the caller's spelling.
    return std::make_unique<TDbfIndexCursor>(*this, mdx.Tag(tag).Name, showDeleted);
}

namespace {
// The lambda runs during static initialization and registers the driver as a side effect; the
// constant exists only to trigger it.
const bool kRegistered = [] {
    RegisterEngineDriver("DBASE", ".dbf", [] { return std::unique_ptr<TEngineTable>(new TDbfTable); });
    return true;
}();
} // namespace

} // namespace vcl::dbase
