/*
 * Adapts TPxTable, which addresses records by a 0-based position in primary order, to the engine's
 * table and cursor interfaces, whose record numbers start at 1. Reads try DecodeStored on the raw
 * bytes first and fall back on DecodeValues, which goes through TPxTable's typed values. Writes
 * and index keys both pass through SlotValues, which turns buffer slots into those values.
 * FFields, filled by Describe on open, runs parallel to the table's own fields, and slots are
 * matched to it by index. FLocks holds the identities of the records locked through this object,
 * so a lock does not depend on a record number that may shift.
 */
#include "db/engine/paradox/pxengine.h"

#include <cstring>

#include "db/engine/paradox/pxcodec.h"
#include "db/engine/paradox/pxerror.h"
#include "db/engine/paradox/pxio.h"

namespace vcl::paradox {

namespace {

// The casts to unsigned char matter: toupper is undefined for the negative values a plain char
// above 0x7F can take.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Names keep their spaces and order. "A;B" and "A;B;" both give two names, "A;;B" gives an empty
// one in the middle, and an empty list gives none.
std::vector<std::string> SplitFields(const std::string& list) {
    std::vector<std::string> out;
    std::string current;
    for (char c : list) {
        if (c == ';') {
            out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

// A single-byte code page character takes at most three bytes of UTF-8.
constexpr std::int32_t utf8PerChar = 3;

// Describe publishes the result as the field's DataType. The readers take their direct path only
// when a slot has exactly this type.
TFieldType SlotType(std::uint8_t type) {
    switch (type) {
    case pxfAlpha: return ftString;
    case pxfDate: return ftDate;
    case pxfShort: return ftSmallint;
    case pxfLong: return ftInteger;
    case pxfCurrency: return ftCurrency;
    case pxfNumber: return ftFloat;
    case pxfLogical: return ftBoolean;
    case pxfMemo: return ftMemo;
    case pxfBlob: return ftBlob;
    case pxfFmtMemo: return ftFmtMemo;
    case pxfOle: return ftParadoxOle;
    case pxfGraphic: return ftGraphic;
    case pxfTime: return ftTime;
    case pxfTimestamp: return ftDateTime;
    case pxfAutoInc: return ftAutoInc;
    case pxfBCD: return ftBCD;
    case pxfBytes: return ftBytes;
    default: return ftUnknown;
    }
}

// The field letter for a described field, 0 when Paradox has no such type.
char LetterFor(const TEngineFieldDesc& f) {
    // A native letter wins over DataType and is not checked here, so a field list produced by
    // Describe goes back into Create with the types it came from.
    if (f.NativeType) return f.NativeType;
    switch (f.DataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid: return 'A';
    case ftSmallint: return 'S';
    // A word reaches 65535, beyond the 32767 of a signed 16-bit short, so it shares the long type.
    case ftInteger:
    case ftWord: return 'I';
    case ftAutoInc: return '+';
    case ftBoolean: return 'L';
    case ftFloat: return 'N';
    case ftCurrency: return '$';
    case ftBCD: return '#';
    case ftDate: return 'D';
    case ftTime: return 'T';
    case ftDateTime: return '@';
    case ftBytes: return 'Y';
    case ftMemo: return 'M';
    case ftBlob:
    case ftTypedBinary: return 'B';
    case ftFmtMemo: return 'F';
    case ftParadoxOle:
    case ftDBaseOle: return 'O';
    case ftGraphic: return 'G';
    default: return 0;
    }
}

// BCD slots hold the value times 10 000.
std::int64_t DecimalToScaled(const std::string& text, const std::string& file, const std::string& field) {
    // Expects an optional minus, digits and at most one point; characters are not checked, and
    // empty text gives 0. "-12.34567" collects 12, then 123456 after four decimals, rounds to
    // 123457 on the 7 and returns -123457. With 32 digits the scaled value stays below 10^36,
    // which __int128 holds.
    bool negative = !text.empty() && text[0] == '-';
    std::size_t i = negative ? 1 : 0;
    __int128 v = 0;
    while (i < text.size() && text[i] != '.') v = v * 10 + (text[i++] - '0');
    int decimals = 0;
    if (i < text.size()) ++i;
    for (; i < text.size() && decimals < 4; ++i, ++decimals) v = v * 10 + (text[i] - '0');
    // Pads short fractions: "1.5" has reached 15 after one decimal and becomes 15000.
    for (; decimals < 4; ++decimals) v *= 10;
    // Only the fifth decimal decides, and v is still without its sign, so halves round away from
    // zero.
    if (i < text.size() && text[i] >= '5') ++v;
    // The magnitude is tested before the sign is applied, so the accepted range is symmetric and
    // INT64_MIN is refused too.
    if (v > INT64_MAX) DBIError(DBIERR_MAXVALERR, "The value of field " + field + " is too large. File: " + file);
    return static_cast<std::int64_t>(negative ? -v : v);
}

// The inverse of DecimalToScaled, always with four decimals: -12345 gives "-1.2345".
std::string ScaledToDecimal(std::int64_t v) {
    const bool negative = v < 0;
    // Negates in unsigned arithmetic because the magnitude of INT64_MIN does not fit a signed
    // 64-bit integer.
    unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string digits = std::to_string(u / 10000);
    std::string fraction = std::to_string(u % 10000);
    // Restores the zeros to_string drops: 50005 splits into 5 and "5", which must become "0005" to
    // read "5.0005".
    fraction.insert(fraction.begin(), 4 - fraction.size(), '0');
    return (negative ? "-" : "") + digits + "." + fraction;
}

// Modes other than nearest and after are treated as exact.
TPxSeek SeekMode(TEngineSeekMode mode) {
    switch (mode) {
    case skNearest: return TPxSeek::Nearest;
    case skAfter: return TPxSeek::After;
    default: return TPxSeek::Exact;
    }
}

// Physical order (key order for keyed tables).
class TParadoxCursor : public TEngineCursor {
public:
    explicit TParadoxCursor(TParadoxTable& table) : FTable(table) {}
    // Leaves the cursor before the first record, so Next must be called to reach it. Invalidate
    // makes the table look at the file again instead of relying on what it holds.
    void First() override {
        FTable.Table().Invalidate();
        FPos = -1;
    }
    // Stands past the last record, so that Prior steps onto it.
    void Last() override {
        FTable.Table().Invalidate();
        FPos = FTable.Table().RecordCount();
    }
    bool Next() override {
        std::int64_t count = FTable.Table().RecordCount();
        if (FPos + 1 >= count) {  // at the end of what this open knows: ask the file
            FTable.Table().Invalidate();
            count = FTable.Table().RecordCount();
        }
        if (FPos + 1 < count) {
            ++FPos;
            return true;
        }
        // Parks the cursor just past the end, which also pulls it back if the table has shrunk
        // below its position.
        FPos = count;
        return false;
    }
    bool Prior() override {
        const std::int64_t count = FTable.Table().RecordCount();
        // The table may have shrunk since the last move. With FPos 12 and 5 records left, the
        // cursor goes to 5 and then steps to 4, the last record.
        if (FPos > count) FPos = count;
        if (FPos - 1 >= 0) {
            --FPos;
            return true;
        }
        FPos = -1;
        return false;
    }
    // Gives 0 when the cursor is before the first or past the last record.
    std::int32_t RecNo() const override {
        return FPos >= 0 && FPos < FTable.Table().RecordCount() ? static_cast<std::int32_t>(FPos + 1) : 0;
    }
    // Refreshes before the range check, so records added through another open can be reached. On
    // failure the cursor stays where it was.
    bool GotoRecord(std::int32_t recNo) override {
        FTable.Table().Invalidate();
        if (recNo < 1 || recNo > FTable.Table().RecordCount()) return false;
        FPos = recNo - 1;
        return true;
    }

private:
    TParadoxTable& FTable;
    // 0-based position; -1 is before the first record and the record count is past the last.
    std::int64_t FPos = -1;
};

// The order of the primary or a secondary index.
class TParadoxIndexCursor : public TEngineIndexCursor {
public:
    // Index 0 is the primary key and higher numbers are secondary indexes. The description is
    // taken once, here, and is not refreshed while the cursor lives.
    TParadoxIndexCursor(TParadoxTable& table, int index)
        : FTable(table), FIndex(index), FDesc(table.DescribeIndex(index)) {}
    void First() override {
        FTable.Table().Invalidate();
        FPos = -1;
    }
    void Last() override {
        FTable.Table().Invalidate();
        FPos = Count();
    }
    // Unlike the physical cursor, this does not ask the file again at the end; First, Last and
    // GotoRecord do.
    bool Next() override {
        const std::int64_t count = Count();
        if (FPos + 1 < count) {
            ++FPos;
            return true;
        }
        FPos = count;
        return false;
    }
    bool Prior() override {
        const std::int64_t count = Count();
        if (FPos > count) FPos = count;
        if (FPos - 1 >= 0) {
            --FPos;
            return true;
        }
        FPos = -1;
        return false;
    }
    std::int32_t RecNo() const override {
        if (FPos < 0 || FPos >= Count()) return 0;
        // Record numbers count in primary order.
        if (FIndex == 0) return static_cast<std::int32_t>(FPos + 1);
        // An entry of a secondary index leads to a record whose Position is its place in primary
        // order, so this costs a record read on each call.
        return static_cast<std::int32_t>(FTable.Table().Read(FIndex, FPos).Position + 1);
    }
    bool GotoRecord(std::int32_t recNo) override {
        FTable.Table().Invalidate();
        if (recNo < 1 || recNo > FTable.Table().RecordCount()) return false;
        if (FIndex == 0) {
            FPos = recNo - 1;
            return true;
        }
        // Goes the other way round from RecNo: fetches the record by its primary position, then
        // looks up where the index has it. A negative answer leaves the cursor unmoved.
        std::int64_t pos = FTable.Table().PositionOf(FIndex, FTable.Table().Read(0, recNo - 1));
        if (pos < 0) return false;
        FPos = pos;
        return true;
    }
    const TEngineIndexDesc& Index() const override { return FDesc; }
    TEngineKey MakeKey(const std::uint8_t* record, std::span<const TFieldSlot> slots, int fieldCount,
                       bool partial) const override {
        // These are the index's field numbers in key order, not in table order. For an index on
        // fields 2, 0, 1 a fieldCount of 2 keeps 2 and 0; zero or a count beyond the key uses all
        // of them.
        std::vector<int> fields = FTable.Table().Index(FIndex).Fields;
        if (fieldCount > 0 && fieldCount < static_cast<int>(fields.size())) fields.resize(static_cast<std::size_t>(fieldCount));
        TPxKey key = FTable.Table().MakeKey(FIndex, FTable.SlotValues(record, slots, fields), partial);
        // The string serves as a byte container and may hold zero bytes. Length travels with it
        // because Seek and CompareKeys need both to rebuild the TPxKey.
        return {std::string(key.Bytes.begin(), key.Bytes.end()), key.Length};
    }
    // A miss puts the cursor past the last entry instead of leaving it in place, so a following
    // Prior lands on the last entry.
    bool Seek(const TEngineKey& key, TEngineSeekMode mode) override {
        TPxKey k{std::vector<std::uint8_t>(key.Bytes.begin(), key.Bytes.end()), key.Length};
        std::int64_t pos = FTable.Table().Seek(FIndex, k, SeekMode(mode));
        const std::int64_t count = Count();
        if (pos < 0 || pos >= count) {
            FPos = count;
            return false;
        }
        FPos = pos;
        return true;
    }
    // Gives an empty key when the cursor is not on an entry.
    TEngineKey Key() const override {
        if (FPos < 0 || FPos >= Count()) return {};
        TPxKey key = FTable.Table().KeyOf(FIndex, FTable.Table().Read(FIndex, FPos));
        return {std::string(key.Bytes.begin(), key.Bytes.end()), key.Length};
    }
    // Hands both keys to the table together with the index number, so they are compared as keys of
    // that index and not as plain strings.
    int CompareKeys(const TEngineKey& a, const TEngineKey& b) const override {
        TPxKey x{std::vector<std::uint8_t>(a.Bytes.begin(), a.Bytes.end()), a.Length};
        TPxKey y{std::vector<std::uint8_t>(b.Bytes.begin(), b.Bytes.end()), b.Length};
        return FTable.Table().CompareKeys(FIndex, x, y);
    }

private:
    std::int64_t Count() const { return FTable.Table().EntryCount(FIndex); }

    TParadoxTable& FTable;
    int FIndex;
    TEngineIndexDesc FDesc;
    // Position among the entries of this index, with the same end marks as in the physical cursor.
    // It equals the record's primary position only for index 0.
    std::int64_t FPos = -1;
};

// Decodes fields of the common fixed-size types and of ASCII text from the stored bytes,
// as TPxTable::Get and ReadRecord would; false for the others.
bool DecodeStored(const TPxField& f, const std::uint8_t* data, std::uint8_t* buffer, const TFieldSlot& s) {
    // Each return of false comes before anything is written to the slot, so the caller can decode
    // the field again through DecodeValues.
    const std::uint8_t* p = data + f.Offset;
    std::uint8_t* out = buffer + s.Offset;
    std::int32_t i = 0;
    double d = 0;
    switch (f.Type) {
    case pxfAlpha: {
        // The text runs to the first NUL; a byte above 0x7F before it needs the code page.
        constexpr std::uint64_t kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        int n = 0;
        bool ended = false;
        // Takes eight bytes at a time while a whole word lies inside the field. With a length of
        // 20 that covers bytes 0 to 15, and the loop below takes the last four one by one.
        while (!ended && n + 8 <= f.Length) {
            std::uint64_t w;
            // memcpy because the field may start at any address, which a direct 64-bit load does
            // not allow.
            std::memcpy(&w, p + n, 8);
            const std::uint64_t zero = (w - kLow) & ~w & kHigh;  // its lowest bit marks the first NUL
            int take = 8;
            if (zero != 0) {
                // Bytes are in little-endian order, so the lowest set bit belongs to the earliest
                // NUL. For "AB" followed by a NUL it is bit 23, and 23 / 8 gives 2 bytes to take.
                // Higher bits can be false marks caused by the borrow and are not used.
                take = __builtin_ctzll(zero) / 8;
                ended = true;
            }
            // Masks off the NUL and what follows it, so leftover bytes there cannot force the slow
            // path. Eight bytes need their own case because shifting a 64-bit value by 64 is
            // undefined.
            const std::uint64_t kept = take == 8 ? ~0ull : (1ull << (8 * take)) - 1;
            if (w & kHigh & kept) return false;
            n += take;
        }
        while (!ended && n < f.Length && p[n]) {
            if (p[n] >= 0x80) return false;
            ++n;
        }
        // Text that does not fit the slot is left to the slower path, where PutText deals with it.
        if (n > s.Size) return false;
        std::memcpy(out, p, static_cast<std::size_t>(n));
        // Clears the rest of the slot, so no text of an earlier record remains behind a shorter
        // one.
        std::memset(out + n, 0, static_cast<std::size_t>(s.DataSize - n));
        // Blank and empty text are the same in the file, so empty text reads as null.
        record::SetNull(buffer, s, n == 0);
        return true;
    }
    case pxfShort: {
        // Big-endian with the sign bit flipped; all zero bytes are blank (as PxGetInt reads).
        const auto u = static_cast<std::uint16_t>((p[0] << 8) | p[1]);
        // Stored 0x8005 reads as 5 and 0x7FFF as -1. Stored 0x0000 would be -32768, which is why
        // that value cannot be told from a blank.
        record::SetNull(buffer, s, u == 0);
        record::Put<std::int16_t>(buffer, s, u == 0 ? 0 : static_cast<std::int16_t>(u ^ 0x8000u));
        return true;
    }
    case pxfLong:
    case pxfAutoInc:
    case pxfTime:
    case pxfDate: {
        // These four types share one layout, the short's scheme widened to 32 bits, with zero
        // again meaning blank.
        const std::uint32_t u = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
        record::SetNull(buffer, s, u == 0);
        i = static_cast<std::int32_t>(u ^ 0x80000000u);
        // Only dates need a further step, from the file's day count to the one the slot uses; a
        // blank skips it and stores 0.
        record::Put<std::int32_t>(buffer, s, u == 0 ? 0 : f.Type == pxfDate ? PxDayToDateTimeDays(i) : i);
        return true;
    }
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp: {
        // A false result means blank. The slot then gets 0.0, and a timestamp is converted only
        // when there is a value.
        const bool null = !PxGetDouble(p, d);
        record::SetNull(buffer, s, null);
        record::Put<double>(buffer, s, null ? 0.0 : f.Type == pxfTimestamp ? PxTimestampToDateTime(d) : d);
        return true;
    }
    case pxfLogical:
        // A zero byte is blank and 0x80 is false; other values are true.
        record::SetNull(buffer, s, p[0] == 0);
        *out = p[0] != 0 && p[0] != 0x80 ? 1 : 0;
        return true;
    default: return false;
    }
}

} // namespace

void TParadoxTable::CheckActive() const {
    if (!FTable.Active()) DBIError(DBIERR_NOTOPEN, "Table is not open");
}

// Checks against the count the table currently knows, without asking the file again. Callers rely
// on it before they subtract 1 to get a position.
void TParadoxTable::CheckRecNo(std::int32_t recNo) {
    CheckActive();
    if (recNo < 1 || recNo > FTable.RecordCount())
        DBIError(DBIERR_RECNOTFOUND, "Record " + std::to_string(recNo) + " does not exist. File: " + FTable.Path());
}

// The checks made here all come before TPxTable::Create, so a description they refuse leaves an
// existing file as it was. Indexes are added after the table is written, so a failure there comes
// when the new table already exists.
void TParadoxTable::Create(const std::string& path, const std::vector<TEngineFieldDesc>& fields,
                           const std::vector<TEngineIndexDesc>& indexes, const TEngineCreateOptions& options) {
    if (FileExists(path) && !options.Overwrite) DBIError(DBIERR_TABLEEXISTS, "Table already exists. File: " + path);
    if (!options.Password.empty())
        DBIError(DBIERR_NOTSUPPORTED, "Paradox tables with a password cannot be written by this engine. File: " + path);
    // Level 0 means the caller has no preference.
    if (options.TableLevel != 0 && options.TableLevel != 7)
        DBIError(DBIERR_NOTSUPPORTED, "Paradox tables are created at level 7. File: " + path);
    std::vector<TPxFieldDef> defs;
    for (const TEngineFieldDesc& f : fields) {
        char letter = LetterFor(f);
        if (!letter) DBIError(DBIERR_INVALIDFLDTYPE, "Paradox tables have no type for field " + f.Name + ". File: " + path);
        // The meaning depends on the letter: characters or bytes for A and Y, decimals for #, and
        // the part kept in the record for blobs. Other types leave it at 0.
        int size = 0;
        switch (letter) {
        case 'A':
        // Width comes first because Size may count UTF-8 bytes: Describe reports a 10-character
        // field as Width 10 and Size 30, and the file needs 10.
        case 'Y': size = f.Width ? f.Width : f.Size; break;
        case '#': size = f.Decimals; break;
        case 'M':
        case 'B':
        case 'F':
        case 'O':
        // Without a Width, Size is used only from 1 to 240; a value outside that range gives 0.
        case 'G': size = f.Width ? f.Width : (f.Size > 0 && f.Size <= 240 ? f.Size : 0); break;
        default: break;
        }
        defs.push_back({f.Name, letter, size});
    }
    int keyFields = 0;
    std::vector<TPxIndexDef> secondaries;
    for (const TEngineIndexDesc& ix : indexes) {
        if (ix.IsExpression || !ix.Condition.empty())
            DBIError(DBIERR_NOTSUPPORTED, "Paradox indexes are built on fields only. File: " + path);
        std::vector<std::string> names = SplitFields(ix.Fields);
        if (ix.Primary) {
            // Compares name by name at the same place. With fields ID, Name, City the key
            // "ID;Name" passes and "Name;ID" is refused. The bounds test must come first, since a
            // key may list more names than there are fields.
            for (std::size_t i = 0; i < names.size(); ++i)
                if (i >= defs.size() || !EqualNoCase(names[i], defs[i].Name))
                    DBIError(DBIERR_INVALIDPARAM, "The primary key of a Paradox table must be its first fields. File: " + path);
            keyFields = static_cast<int>(names.size());
            continue;
        }
        if (ix.Descending || ix.Unique)
            DBIError(DBIERR_NOTSUPPORTED, "Descending and unique secondary indexes are not supported. File: " + path);
        secondaries.push_back({ix.Name, names, ix.CaseInsensitive});
    }
    // Tested after the loop because the primary key may come later in the list than the secondary
    // indexes.
    if (!secondaries.empty() && keyFields == 0)
        DBIError(DBIERR_INVALIDPARAM, "Secondary indexes need a primary key. File: " + path);
    TPxTable::Create(path, defs, keyFields, options.CodePage ? static_cast<std::uint16_t>(options.CodePage) : pxCodePage1252);
    // Secondary indexes are built through a second, exclusive open of the table just created, in
    // the order they were listed.
    if (!secondaries.empty()) {
        TPxTable t;
        TPxOpenOptions o;
        o.Exclusive = true;
        t.Open(path, o);
        for (const TPxIndexDef& def : secondaries) t.AddIndex(def);
    }
}

// Closes first, so if the open fails the object is left closed, without fields or locks of the
// previous table. Describe must come last because it reads the opened table's fields.
void TParadoxTable::Open(const std::string& path, const TEngineOpenOptions& options) {
    Close();
    TPxOpenOptions o;
    o.ReadOnly = options.OpenMode == dbiREADONLY;
    o.Exclusive = options.ShareMode == dbiOPENEXCL;
    o.Passwords = options.Passwords;
    FTable.Open(path, o);
    Describe();
}

void TParadoxTable::Close() {
    FLocks.clear(); // closing the file releases its record locks
    FTable.Close();
    FFields.clear();
}

void TParadoxTable::DeleteTable(const std::string& path) { TPxTable::Drop(path); }

bool TParadoxTable::TableExists(const std::string& path) const { return FileExists(path); }

// Translates the version number in the file into a table level: up to 4 is level 3, 5 to 9 is
// level 4, 10 and 11 are level 5, and anything above is level 7.
std::int32_t TParadoxTable::TableLevel() const {
    const int v = FTable.FileVersion();
    if (v <= 4) return 3;
    if (v <= 9) return 4;
    if (v <= 11) return 5;
    return 7;
}

// Adds one description per table field in the same order. The readers and Store use one index for
// both lists, so no field may be skipped here.
void TParadoxTable::Describe() {
    FFields.clear();
    for (const TPxField& f : FTable.Fields()) {
        TEngineFieldDesc d;
        d.Name = f.Name;
        d.DataType = SlotType(f.Type);
        d.NativeType = PxTypeLetter(f.Type);
        switch (f.Type) {
        case pxfAlpha:
            d.Width = f.Size;
            // Size is the room the text needs in UTF-8: 20 characters may take 60 bytes.
            d.Size = f.Size * utf8PerChar;
            break;
        case pxfBytes: d.Width = d.Size = f.Size; break;
        case pxfBCD:
            d.Width = 32;
            d.Decimals = f.Size;
            break;
        // Store looks at this flag to leave the field out when a record is appended.
        case pxfAutoInc: d.ReadOnly = true; break;
        default:
            // A blob field takes 10 bytes in the record beyond the part counted by its width, so a
            // stored length of 20 gives Width 10, the size Create would take back.
            if (PxIsBlobType(f.Type)) d.Width = f.Length - 10;
        }
        FFields.push_back(d);
    }
}

TEngineIndexDesc TParadoxTable::DescribeIndex(int index) const {
    TPxIndexInfo info = FTable.Index(index);
    TEngineIndexDesc d;
    d.Name = info.Name;
    for (std::size_t i = 0; i < info.Fields.size(); ++i)
        d.Fields += (i ? ";" : "") + FTable.Fields()[static_cast<std::size_t>(info.Fields[i])].Name;
    d.Expression = d.Fields;
    d.Primary = info.Primary;
    // Only the primary key is reported as unique; Create and AddIndex refuse unique secondary
    // indexes.
    d.Unique = info.Primary;
    d.CaseInsensitive = info.CaseInsensitive;
    d.Descending = info.Descending;
    // Sums the stored lengths of the listed fields: a 10-character text and a 4-byte long give 14.
    for (int f : info.Fields) d.KeyLength += FTable.Fields()[static_cast<std::size_t>(f)].Length;
    return d;
}

std::vector<TEngineIndexDesc> TParadoxTable::Indexes() const {
    std::vector<TEngineIndexDesc> out;
    if (!FTable.Active()) return out;
    // Number 0 stays reserved for the primary key even in a table without one, so the list then
    // starts at 1. A closed table gives an empty list, not an error.
    for (int i = FTable.KeyFieldCount() > 0 ? 0 : 1; i < FTable.IndexCount(); ++i) out.push_back(DescribeIndex(i));
    return out;
}

TEngineStats TParadoxTable::Stats() const {
    TEngineStats stats = FStats;
    // Index reads are counted by the table and fetched at the time of the call; the other figures
    // come from FStats.
    stats.IndexPageReads = FTable.IndexBlockReads();
    return stats;
}

// Invalidates first, so records added or removed through other opens are counted.
std::int32_t TParadoxTable::PhysicalRecordCount() {
    CheckActive();
    FTable.Invalidate();
    return static_cast<std::int32_t>(FTable.RecordCount());
}

// A Paradox table keeps no deleted records, so the answer is false for each record that exists; a
// bad number still raises an error.
bool TParadoxTable::IsDeleted(std::int32_t recNo) {
    CheckRecNo(recNo);
    return false;
}

// Returns a record of its own, which the change and lock methods need to compute its identity and
// pass it back to the table.
TPxRecord TParadoxTable::ReadAt(std::int32_t recNo) {
    CheckRecNo(recNo);
    ++FStats.RecordReads;
    return FTable.Read(0, recNo - 1);
}

bool TParadoxTable::ReadRecord(std::int32_t recNo, std::uint8_t* buffer, std::span<const TFieldSlot> slots) {
    CheckRecNo(recNo);
    ++FStats.RecordReads;
    const std::uint8_t* data = FTable.RecordData(recNo - 1);
    const std::vector<TPxField>& fields = FTable.Fields();
    // Slot i belongs to field i. Slots beyond the table's fields are ignored, and an ftUnknown
    // slot asks for nothing.
    for (std::size_t i = 0; i < slots.size() && i < FFields.size(); ++i) {
        const TFieldSlot& s = slots[i];
        if (s.DataType == ftUnknown) continue;
        // The types a scan meets most, straight from the stored bytes.
        if (s.DataType == FFields[i].DataType && DecodeStored(fields[i], data, buffer, s)) continue;
        // Takes over from the first field the direct path could not decode and finishes the
        // record, hence the break. The record is thus copied at most once, and not at all when the
        // direct path handles each field.
        DecodeValues(data, buffer, slots, i);
        break;
    }
    return false;
}

bool TParadoxTable::ReadField(std::int32_t recNo, int field, std::uint8_t* buffer, const TFieldSlot& slot) {
    CheckRecNo(recNo);
    if (field < 0 || field >= static_cast<int>(FFields.size()))
        DBIError(DBIERR_INVALIDPARAM, "Field " + std::to_string(field) + " does not exist. File: " + FTable.Path());
    ++FStats.RecordReads;
    const std::uint8_t* data = FTable.RecordData(recNo - 1);
    const auto f = static_cast<std::size_t>(field);
    if (slot.DataType == ftUnknown) return false;
    if (slot.DataType == FFields[f].DataType && DecodeStored(FTable.Fields()[f], data, buffer, slot)) return false;
    // DecodeValues finds a field by its slot index, so the slot is placed at position f. The
    // default slots before it are not looked at, since decoding starts at f.
    std::vector<TFieldSlot> slots(f + 1);
    slots.back() = slot;
    DecodeValues(data, buffer, slots, f);
    return false;
}

void TParadoxTable::DecodeValues(const std::uint8_t* data, std::uint8_t* buffer, std::span<const TFieldSlot> slots,
                                 std::size_t from) {
    const std::vector<TPxField>& fields = FTable.Fields();
    TPxRecord r;
    // TPxTable's IsNull and Get work on a TPxRecord, so the raw bytes are copied into one.
    r.Data.assign(data, data + FTable.RecordSize());
    for (std::size_t i = from; i < slots.size() && i < FFields.size(); ++i) {
        const TFieldSlot& s = slots[i];
        if (s.DataType == ftUnknown) continue;
        // The field at `from` is left out because the caller has already sent it down this path;
        // later ones may still decode directly.
        if (i > from && s.DataType == FFields[i].DataType && DecodeStored(fields[i], data, buffer, s)) continue;
        const int field = static_cast<int>(i);
        const bool null = FTable.IsNull(r, field);
        record::SetNull(buffer, s, null);
        // Zeroes the whole slot first, so nulls and values shorter than the slot leave no old
        // bytes behind.
        std::memset(buffer + s.Offset, 0, static_cast<std::size_t>(s.DataSize));
        if (null) continue;
        if (IsBlobType(s.DataType)) {
            // A blob slot only says that there is content; the content itself comes from ReadBlob.
            record::Put<std::int64_t>(buffer, s, 1);
            continue;
        }
        TPxValue v = FTable.Get(r, field);
        // The slot's type picks the alternative read from the value. If Get returned another one,
        // std::get throws std::bad_variant_access.
        switch (s.DataType) {
        case ftString: record::PutText(buffer, s, std::get<std::string>(v)); break;
        case ftSmallint: record::Put<std::int16_t>(buffer, s, static_cast<std::int16_t>(std::get<std::int32_t>(v))); break;
        case ftInteger:
        case ftAutoInc:
        case ftDate:
        case ftTime: record::Put<std::int32_t>(buffer, s, std::get<std::int32_t>(v)); break;
        case ftFloat:
        case ftCurrency:
        case ftDateTime: record::Put<double>(buffer, s, std::get<double>(v)); break;
        case ftBoolean: record::Put<std::uint8_t>(buffer, s, std::get<bool>(v) ? 1 : 0); break;
        case ftBCD:
            record::Put<std::int64_t>(buffer, s, DecimalToScaled(std::get<std::string>(v), FTable.Path(), FFields[i].Name));
            break;
        case ftBytes: {
            const std::string& bytes = std::get<std::string>(v);
            // Longer values are cut to the slot, and shorter ones keep the zeros written above.
            std::memcpy(buffer + s.Offset, bytes.data(), std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(s.DataSize)));
            break;
        }
        default: DBIError(DBIERR_INVALIDFLDTYPE, "Field " + FFields[i].Name + " cannot be read as this type. File: " + FTable.Path());
        }
    }
}

std::string TParadoxTable::ReadBlob(std::int32_t recNo, int field) {
    TPxRecord r = ReadAt(recNo);
    if (field < 0 || field >= static_cast<int>(FFields.size()) || !IsBlobType(FFields[static_cast<std::size_t>(field)].DataType))
        DBIError(DBIERR_INVALIDPARAM, "Field " + std::to_string(field) + " is not a blob field. File: " + FTable.Path());
    TPxValue v = FTable.Get(r, field);
    const auto* s = std::get_if<std::string>(&v);
    // A value that holds no string, such as a blank, gives an empty string, so a null blob and an
    // empty one look alike to the caller.
    return s ? *s : std::string();
}

// Returns exactly one value per requested field, in the order of `fields`, with a default value
// standing for blank. Store pairs values and fields by index and MakeKey relies on key order, so
// an entry must not be dropped.
std::vector<TPxValue> TParadoxTable::SlotValues(const std::uint8_t* buffer, std::span<const TFieldSlot> slots,
                                                const std::vector<int>& fields) const {
    std::vector<TPxValue> out;
    for (int field : fields) {
        // A caller may pass fewer slots than the table has fields; the missing ones count as
        // blank.
        if (field >= static_cast<int>(slots.size())) {
            out.emplace_back();
            continue;
        }
        const TFieldSlot& s = slots[static_cast<std::size_t>(field)];
        if (s.DataType == ftUnknown || record::IsNull(buffer, s)) {
            out.emplace_back();
            continue;
        }
        switch (s.DataType) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftGuid: out.emplace_back(std::string(record::Text(buffer, s))); break;
        case ftSmallint: out.emplace_back(static_cast<std::int32_t>(record::Get<std::int16_t>(buffer, s))); break;
        // Read as unsigned, so 40000 stays 40000 instead of turning negative.
        case ftWord: out.emplace_back(static_cast<std::int32_t>(record::Get<std::uint16_t>(buffer, s))); break;
        case ftInteger:
        case ftAutoInc:
        case ftDate:
        case ftTime: out.emplace_back(record::Get<std::int32_t>(buffer, s)); break;
        case ftFloat:
        case ftCurrency:
        case ftDateTime: out.emplace_back(record::Get<double>(buffer, s)); break;
        case ftBoolean: out.emplace_back(record::Get<std::uint8_t>(buffer, s) != 0); break;
        case ftBCD: out.emplace_back(ScaledToDecimal(record::Get<std::int64_t>(buffer, s))); break;
        case ftBytes:
            // Passes the slot's full size, including trailing zeros, because byte fields have no
            // end mark.
            out.emplace_back(std::string(reinterpret_cast<const char*>(buffer + s.Offset), static_cast<std::size_t>(s.DataSize)));
            break;
        default: out.emplace_back(); break;
        }
    }
    return out;
}

void TParadoxTable::Store(TPxRecord& record, const std::uint8_t* buffer, std::span<const TFieldSlot> slots,
                          std::span<const std::string* const> blobs, bool appending) {
    std::vector<int> fields;
    for (std::size_t i = 0; i < slots.size() && i < FFields.size(); ++i) {
        const TEngineFieldDesc& d = FFields[i];
        // Skipped fields keep what the record already holds, so an update with some slots set to
        // ftUnknown changes only the others. A null slot is not skipped and blanks its field.
        if (slots[i].DataType == ftUnknown || IsBlobType(d.DataType)) continue;
        if (d.ReadOnly && appending) continue; // the engine numbers autoincrement fields
        fields.push_back(static_cast<int>(i));
    }
    std::vector<TPxValue> values = SlotValues(buffer, slots, fields);
    for (std::size_t k = 0; k < fields.size(); ++k) FTable.Set(record, fields[k], values[k]);
    for (std::size_t i = 0; i < blobs.size() && i < FFields.size(); ++i) {
        // A null pointer leaves the blob as it is, while an empty string clears it to blank.
        if (!blobs[i] || !IsBlobType(FFields[i].DataType)) continue;
        FTable.Set(record, static_cast<int>(i), blobs[i]->empty() ? TPxValue{} : TPxValue{*blobs[i]});
    }
}

std::int32_t TParadoxTable::AppendRecord(const std::uint8_t* buffer, std::span<const TFieldSlot> slots,
                                         std::span<const std::string* const> blobs) {
    CheckActive();
    TPxRecord r = FTable.NewRecord();
    Store(r, buffer, slots, blobs, true);
    std::int64_t pos = FTable.Insert(r);
    ++FStats.RecordWrites;
    // The number comes from the place Insert reports. In a keyed table that follows key order, so
    // it need not be the last record.
    return static_cast<std::int32_t>(pos + 1);
}

void TParadoxTable::CheckNotLockedElsewhere(const TPxRecord& record) {
    // Records locked through this object pass at once; probing them would end in UnlockRecord and
    // release the lock the caller still holds.
    if (FLocks.count(FTable.RecordIdentity(record))) return;
    // Taking the lock is the test: success shows that nobody else has it, and it is given back
    // right away.
    if (!FTable.LockRecord(record))
        DBIError(DBIERR_RECLOCKED, "Record locked by another user. File: " + FTable.Path());
    FTable.UnlockRecord(record);
}

void TParadoxTable::UpdateRecord(std::int32_t recNo, const std::uint8_t* buffer, std::span<const TFieldSlot> slots,
                                 std::span<const std::string* const> blobs) {
    TPxRecord r = ReadAt(recNo);
    CheckNotLockedElsewhere(r);
    // Must be taken before Store changes the record, since the identity may change with the key.
    const std::uint64_t before = FTable.RecordIdentity(r);
    Store(r, buffer, slots, blobs, false);
    FTable.Update(r);
    ++FStats.RecordWrites;
    // A lock follows its record to a new key.
    if (FLocks.count(before) && FTable.RecordIdentity(r) != before) {
        FLocks.erase(before);
        if (FTable.LockRecord(r)) FLocks.insert(FTable.RecordIdentity(r));
    }
}

void TParadoxTable::DeleteRecord(std::int32_t recNo) {
    TPxRecord r = ReadAt(recNo);
    CheckNotLockedElsewhere(r);
    FTable.Delete(r);
    ++FStats.RecordWrites;
    // The deleted record's copy still yields its identity. The table's lock is released only if
    // this object held one.
    if (FLocks.erase(FTable.RecordIdentity(r))) FTable.UnlockRecord(r);
}

void TParadoxTable::UndeleteRecord(std::int32_t recNo) {
    CheckRecNo(recNo);
    DBIError(DBIERR_NOTSUPPORTED, "Paradox tables keep no deleted records. File: " + FTable.Path());
}

// The record is read first because the lock belongs to its identity, not its number. FLocks gains
// the entry only after the table has granted the lock.
void TParadoxTable::LockRecord(std::int32_t recNo) {
    TPxRecord r = ReadAt(recNo);
    if (FTable.ReadOnly()) DBIError(DBIERR_TABLEREADONLY, "Table is open for reading only. File: " + FTable.Path());
    if (!FTable.LockRecord(r)) DBIError(DBIERR_RECLOCKED, "Record locked by another user. File: " + FTable.Path());
    FLocks.insert(FTable.RecordIdentity(r));
    FTable.Invalidate();  // what the lock protects is read anew
}

void TParadoxTable::UnlockRecord(std::int32_t recNo) {
    TPxRecord r = ReadAt(recNo);
    // Only locks taken through this object can be released; for others erase finds nothing and the
    // error is raised.
    if (!FLocks.erase(FTable.RecordIdentity(r)))
        DBIError(DBIERR_UNLOCKFAILED, "Record " + std::to_string(recNo) + " is not locked. File: " + FTable.Path());
    FTable.UnlockRecord(r);
    FTable.Invalidate();
}

// Reports locks held through this object, not those of other users. A closed table or a number out
// of range gives false instead of an error, and the read is not counted in the statistics.
bool TParadoxTable::IsRecordLocked(std::int32_t recNo) const {
    auto& self = const_cast<TParadoxTable&>(*this);
    if (!FTable.Active() || recNo < 1 || recNo > self.FTable.RecordCount()) return false;
    return FLocks.count(FTable.RecordIdentity(self.FTable.Read(0, recNo - 1))) != 0;
}

void TParadoxTable::Flush() {
    CheckActive();
    FTable.Flush();
}

bool TParadoxTable::Pack(const TEngineProgress& progress) {
    CheckActive();
    if (!FTable.Exclusive()) DBIError(DBIERR_NEEDEXCLACCESS, "Packing needs an exclusive open. File: " + FTable.Path());
    // The caller can stop the work only here, before it starts; the answer to the final call at
    // 100 is ignored.
    if (progress && progress({0, "Packing " + FTable.Path()}) == cbrABORT) return false;
    FTable.Pack();
    if (progress) progress({100, "Packed " + FTable.Path()});
    return true;
}

void TParadoxTable::Empty() {
    CheckActive();
    if (!FTable.Exclusive()) DBIError(DBIERR_NEEDEXCLACCESS, "Emptying needs an exclusive open. File: " + FTable.Path());
    // The locks name records that no longer exist once the table is emptied.
    FLocks.clear();
    FTable.Empty();
}

bool TParadoxTable::AddIndex(const TEngineIndexDesc& index, const TEngineProgress& progress) {
    CheckActive();
    if (!FTable.Exclusive()) DBIError(DBIERR_NEEDEXCLACCESS, "Adding an index needs an exclusive open. File: " + FTable.Path());
    if (index.IsExpression || !index.Condition.empty() || index.Descending || index.Unique || index.Primary)
        DBIError(DBIERR_NOTSUPPORTED, "Paradox secondary indexes are ascending and on fields only. File: " + FTable.Path());
    // An index without a name is looked up by its field list. Only results above 0 are a clash,
    // because 0 stands for the primary key.
    if (FTable.IndexByName(index.Name.empty() ? index.Fields : index.Name) > 0)
        DBIError(DBIERR_INDEXEXISTS, "Index " + index.Name + " already exists. File: " + FTable.Path());
    if (progress && progress({0, "Indexing " + FTable.Path()}) == cbrABORT) return false;
    FTable.AddIndex({index.Name, SplitFields(index.Fields), index.CaseInsensitive});
    if (progress) progress({100, "Indexed " + FTable.Path()});
    return true;
}

void TParadoxTable::DeleteIndex(const std::string& name) {
    CheckActive();
    if (!FTable.Exclusive()) DBIError(DBIERR_NEEDEXCLACCESS, "Deleting an index needs an exclusive open. File: " + FTable.Path());
    // Refuses both an unknown name, which gives a negative number, and the primary key, which is
    // 0.
    if (FTable.IndexByName(name) <= 0) DBIError(DBIERR_NOSUCHINDEX, "No index " + name + ". File: " + FTable.Path());
    FTable.DeleteIndex(name);
}

std::unique_ptr<TEngineCursor> TParadoxTable::OpenCursor(bool) {
    CheckActive();
    // The cursor keeps a reference to this table, so the table object must outlive it. The flag
    // passed in has no effect.
    return std::make_unique<TParadoxCursor>(*this);
}

std::unique_ptr<TEngineIndexCursor> TParadoxTable::OpenIndex(const std::string& name, bool) {
    CheckActive();
    int index = FTable.IndexByName(name);
    // The lookup can answer 0 even when the table has no key, so that case is refused here, in
    // line with what Indexes lists.
    if (index < 0 || (index == 0 && FTable.KeyFieldCount() == 0))
        DBIError(DBIERR_NOSUCHINDEX, "Table has no index named '" + name + "'. File: " + FTable.Path());
    return std::make_unique<TParadoxIndexCursor>(*this, index);
}

namespace {
// Runs during static initialization, so no call is needed to make the driver known. From a static
// library this works only if the linker keeps this object file.
const bool registered = [] {
    RegisterEngineDriver("PARADOX", ".db", [] { return std::unique_ptr<TEngineTable>(new TParadoxTable); });
    return true;
}();
} // namespace

} // namespace vcl::paradox
