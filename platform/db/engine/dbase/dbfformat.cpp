/*
 * Turns the header of a .dbf file into a TDbfStructure and back into bytes. Reading goes from the
 * version byte, which fixes flavour, memo kind and level, to the header lengths, then through the
 * field descriptors, and last compares the record count with the file size. Each step relies on
 * the limits checked before it, and a failed check raises an error naming the file. Writing covers
 * just the 32-byte header layout, and IsWritableFormat tells which tables fit it. Two tables
 * translate between language driver ids and code pages.
 */
#include "db/engine/dbase/dbfformat.h"

#include <cstdio>
#include <cstring>

namespace vcl::dbase {

namespace {

// Callers pass single bytes, so the text is four characters, such as 0x8B, and fits the buffer
// with its NUL.
std::string Hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

// Marked noreturn because DBIError raises; the checks below can therefore go on without an else
// branch.
[[noreturn]] void Corrupt(const TEngineFile& f, const std::string& why) {
    DBIError(DBIERR_HEADERCORRUPT, "Corrupt table header in '" + f.Path() + "': " + why);
}

// What the version byte alone tells about a table. Memo and Level are first values that
// ReadDbfStructure may still correct from the MDX flag and the field types.
struct VersionInfo {
    std::uint8_t Version;
    TDbfFlavor Flavor;
    TMemoKind Memo;
    std::int32_t Level;
};

constexpr VersionInfo kVersions[] = {
    {0x03, TDbfFlavor::DBase3, TMemoKind::None, 3},
    {0x04, TDbfFlavor::DBase7, TMemoKind::None, 7},
    {0x05, TDbfFlavor::DBase4, TMemoKind::None, 5},
    {0x07, TDbfFlavor::DBase3, TMemoKind::None, 3},
    {0x30, TDbfFlavor::VisualFoxPro, TMemoKind::Fpt, 30},
    {0x31, TDbfFlavor::VisualFoxPro, TMemoKind::Fpt, 30},
    {0x32, TDbfFlavor::VisualFoxPro, TMemoKind::Fpt, 30},
    {0x43, TDbfFlavor::DBase4, TMemoKind::None, 4},
    {0x63, TDbfFlavor::DBase4, TMemoKind::None, 4},
    {0x83, TDbfFlavor::DBase3, TMemoKind::Dbt3, 3},
    {0x8B, TDbfFlavor::DBase4, TMemoKind::Dbt4, 4},
    {0x8C, TDbfFlavor::DBase7, TMemoKind::Dbt4, 7},
    {0xCB, TDbfFlavor::DBase4, TMemoKind::Dbt4, 4},
    {0xF5, TDbfFlavor::FoxPro, TMemoKind::Fpt, 25},
    {0xFB, TDbfFlavor::FoxPro, TMemoKind::Fpt, 25},
};

// Tells whether a field refers to the memo file. 'B' depends on the flavour: Visual FoxPro stores
// an 8-byte double in the record under that letter, the others a memo reference.
bool IsMemoType(char t, TDbfFlavor flavor) {
    switch (t) {
    case 'M': case 'G': case 'P': case 'W': return true;
    case 'B': return flavor != TDbfFlavor::VisualFoxPro;
    default: return false;
    }
}

// Which type letters each flavour has, and the lengths they must have (0: 1..254).
bool CheckType(char t, TDbfFlavor flavor, std::int32_t length, std::string& why) {
    bool vfp = flavor == TDbfFlavor::VisualFoxPro;
    bool db7 = flavor == TDbfFlavor::DBase7;
    // Stays 0 for types whose length is free; those need only pass the test for at least 1 at the
    // end. The reason in why is set only when the result is false.
    std::int32_t want = 0;
    switch (t) {
    case 'C': break;
    case 'N': case 'F':
        if (length > 32) {
            why = "numeric field longer than 32 digits";
            return false;
        }
        break;
    case 'L': want = 1; break;
    case 'D': want = 8; break;
    // A memo reference takes 4 bytes in Visual FoxPro and 10 in the other flavours.
    case 'M': case 'G': case 'P': want = vfp ? 4 : 10; break;
    case 'B': want = vfp ? 8 : 10; break;
    case 'I': want = 4; if (!vfp && !db7) { why = "type 'I' outside Visual FoxPro and level 7"; return false; } break;
    case '+': want = 4; if (!db7) { why = "type '+' outside level 7"; return false; } break;
    case '@': want = 8; if (!db7) { why = "type '@' outside level 7"; return false; } break;
    case 'O': want = 8; if (!db7) { why = "type 'O' outside level 7"; return false; } break;
    case 'T': case 'Y': want = 8; if (!vfp) { why = std::string("type '") + t + "' outside Visual FoxPro"; return false; } break;
    case 'V': case 'Q': if (!vfp) { why = std::string("type '") + t + "' outside Visual FoxPro"; return false; } break;
    case 'W': want = 4; if (!vfp) { why = "type 'W' outside Visual FoxPro"; return false; } break;
    case '0': if (!vfp) { why = "type '0' outside Visual FoxPro"; return false; } break;
    default:
        // A letter that can be printed is shown as it is, any other byte in hex, so the message
        // stays readable.
        why = std::string("unknown type ") + (t >= 32 && t < 127 ? std::string("'") + t + "'" : Hex(static_cast<unsigned char>(t)));
        return false;
    }
    if (want && length != want) {
        why = std::string("type '") + t + "' with length " + std::to_string(length) + " (must be " + std::to_string(want) + ")";
        return false;
    }
    if (length < 1) {
        why = "length 0";
        return false;
    }
    return true;
}

} // namespace

// Returns a structure that passed every check or raises; no partly filled result reaches the
// caller. The first 32 bytes are read alone because they give the length of the full header.
TDbfStructure ReadDbfStructure(const TEngineFile& file) {
    std::int64_t size = file.Size();
    // Even level 7 files are tested against the 32 bytes here, since the version is not known yet;
    // the larger size is applied to the header length below.
    if (size < kHeaderSize) Corrupt(file, "the file has " + std::to_string(size) + " bytes, fewer than a header");
    std::uint8_t h[kHeaderSize];
    file.ReadAt(0, h, sizeof h, DBIERR_HEADERCORRUPT);

    TDbfStructure s;
    s.Version = h[0];
    const VersionInfo* info = nullptr;
    for (const VersionInfo& v : kVersions)
        if (v.Version == s.Version) info = &v;
    if (!info) {
        // This version gets its own error so that a recognised but unsupported table is not
        // reported as a damaged one.
        if (s.Version == 0x02)
            DBIError(DBIERR_NOTSUPPORTED, "'" + file.Path() + "' is a dBASE II / FoxBASE table, which is not supported");
        DBIError(DBIERR_HEADERCORRUPT, "'" + file.Path() + "' is not a dBASE table (version byte " + Hex(s.Version) + ")");
    }
    s.Flavor = info->Flavor;
    s.Memo = info->Memo;
    s.Level = info->Level;
    s.Year = h[1];
    s.Month = h[2];
    s.Day = h[3];
    s.RecordCount = Get32(h + kOffRecordCount);
    s.HeaderLength = Get16(h + kOffHeaderLength);
    s.RecordLength = Get16(h + kOffRecordLength);
    s.Transaction = h[kOffTransaction];
    s.Encrypted = h[kOffEncrypted];
    s.MdxFlag = h[kOffMdxFlag];
    s.LanguageDriver = h[kOffLanguageDriver];
    // Version 0x03 is shared by levels 3 and 4; the production index flag tells them apart. The
    // flavour stays DBase3, which matters for the memo layout chosen further down.
    if (s.Version == 0x03 && (s.MdxFlag & 1)) s.Level = 4;

    bool db7 = s.Flavor == TDbfFlavor::DBase7;
    bool vfp = s.Flavor == TDbfFlavor::VisualFoxPro;
    const int headerSize = db7 ? kHeaderSize7 : kHeaderSize;
    const int descSize = db7 ? kDescriptorSize7 : kDescriptorSize;
    // The extra byte is for the terminator, so the least length is 33, or 69 for level 7.
    if (s.HeaderLength < headerSize + 1)
        Corrupt(file, "header length " + std::to_string(s.HeaderLength) + " is too small");
    if (s.HeaderLength > size)
        Corrupt(file, "header length " + std::to_string(s.HeaderLength) + " is past the end of the file (" +
                          std::to_string(size) + " bytes)");
    // The smallest record is the deletion flag and one byte of data.
    if (s.RecordLength < 2) Corrupt(file, "record length " + std::to_string(s.RecordLength) + " is too small");

    std::vector<std::uint8_t> head(s.HeaderLength);
    file.ReadAt(0, head.data(), head.size(), DBIERR_HEADERCORRUPT);

    // Descriptors run to the 0x0D terminator, which must lie inside the header.
    std::int32_t pos = headerSize;
    // Offset the next field gets when its descriptor gives none. It starts at 1 because byte 0 is
    // the deletion flag.
    std::int32_t running = 1;
    bool terminated = false;
    while (pos < s.HeaderLength) {
        if (head[static_cast<size_t>(pos)] == kHeaderEnd) {
            terminated = true;
            break;
        }
        // Checked before d is read, so each access at a fixed offset below stays inside head.
        if (pos + descSize > s.HeaderLength)
            Corrupt(file, "field descriptor " + std::to_string(s.Fields.size() + 1) + " runs past the header length " +
                              std::to_string(s.HeaderLength));
        const std::uint8_t* d = head.data() + pos;
        TDbfField f;
        // strnlen is bounded because a name that fills its whole area has no NUL to stop at.
        size_t nameMax = db7 ? 32 : 11;
        f.Name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), nameMax));
        while (!f.Name.empty() && f.Name.back() == ' ') f.Name.pop_back();
        if (f.Name.empty()) Corrupt(file, "field " + std::to_string(s.Fields.size() + 1) + " has no name");
        // The cast keeps characters above 127 out of the test; as plain signed char they would be
        // negative and count as control characters.
        for (char& c : f.Name)
            if (static_cast<unsigned char>(c) < 32) Corrupt(file, "field " + std::to_string(s.Fields.size() + 1) + " has a name with control characters");
        // Level 7 has longer names, so type, length, decimals and index flag lie at other offsets
        // than in the 32-byte descriptor.
        if (db7) {
            f.Type = static_cast<char>(d[32]);
            f.Length = d[33];
            f.Decimals = d[34];
            f.Indexed = d[37] != 0;
        } else {
            f.Type = static_cast<char>(d[11]);
            f.Length = d[16];
            f.Decimals = d[17];
            f.Indexed = d[31] != 0;
            if (vfp || s.Flavor == TDbfFlavor::FoxPro) f.Flags = d[18];
        }
        // Lower-case letters are folded so that the later tests need only the capitals; '0', '+'
        // and '@' are left alone.
        if (f.Type >= 'a' && f.Type <= 'z') f.Type = static_cast<char>(f.Type - 32);
        // Clipper-style long character fields keep the length's high byte in the decimals.
        if (f.Type == 'C' && !db7 && f.Decimals > 0) {
            // A length byte of 44 with 1 in the decimals gives 44 + 256 = 300. Decimals is then
            // cleared, as it was part of the length.
            f.Length += 256 * f.Decimals;
            f.Decimals = 0;
        }
        std::string why;
        if (!CheckType(f.Type, s.Flavor, f.Length, why)) Corrupt(file, "field " + f.Name + " has " + why);
        // At least one position must remain besides the decimals: length 5 with 2 decimals passes,
        // length 2 with 2 does not. Zero decimals are fine at any length.
        if ((f.Type == 'N' || f.Type == 'F') && f.Decimals >= f.Length && f.Decimals > 0)
            Corrupt(file, "field " + f.Name + " has " + std::to_string(f.Decimals) + " decimals in " +
                              std::to_string(f.Length) + " digits");
        std::uint32_t displacement = vfp ? Get32(d + 12) : 0;
        // The clamp comes before the cast, since a huge displacement could turn negative as a
        // signed number and slip past the next test. The limit of 1048576 lies far above any
        // 16-bit record length, so a clamped offset is still refused.
        f.Offset = displacement ? static_cast<std::int32_t>(std::min<std::uint32_t>(displacement, 1u << 20)) : running;
        if (static_cast<std::int64_t>(f.Offset) + f.Length > s.RecordLength)
            Corrupt(file, "field " + f.Name + " ends at byte " + std::to_string(f.Offset + f.Length) +
                              ", past the record length " + std::to_string(s.RecordLength));
        // Counted from the real offset, so a following field without a displacement starts right
        // behind this one.
        running = f.Offset + f.Length;
        // Remembers the index before the push, which is the position the field is about to take.
        if (f.Type == '0') s.NullFlagsField = static_cast<int>(s.Fields.size());
        s.Fields.push_back(std::move(f));
        pos += descSize;
        if (s.Fields.size() > 2048) Corrupt(file, "more than 2048 fields");
    }
    if (!terminated && !s.Fields.empty() && pos != s.HeaderLength)
        Corrupt(file, "the field descriptors are not terminated");
    if (s.Fields.empty()) Corrupt(file, "the table has no fields");
    // The fields must fill the record exactly: lengths 10 and 5 need a record length of 1 + 10 + 5
    // = 16. Visual FoxPro is exempt, as its descriptors can place fields themselves.
    if (!vfp && running != s.RecordLength)
        Corrupt(file, "record length " + std::to_string(s.RecordLength) + " does not match the fields (" +
                          std::to_string(running) + " bytes)");

    // Null and length bits of Visual FoxPro fields, in field order.
    if (vfp) {
        // Bits are numbered across all fields, and a V or Q field takes its length bit before its
        // null bit. For a nullable C followed by a nullable V, C has null bit 0, V has length bit
        // 1 and null bit 2.
        int bit = 0;
        for (TDbfField& f : s.Fields) {
            if (f.Type == '0') continue;
            if (f.Type == 'V' || f.Type == 'Q') f.VarLengthBit = bit++;
            if (f.Flags & kFlagNullable) f.NullBit = bit++;
        }
        if (bit > 0) {
            if (s.NullFlagsField < 0) Corrupt(file, "nullable fields without a _NullFlags field");
            // Eight bits fit in a byte, so nine bits need a _NullFlags field of length 2.
            if (bit > 8 * s.Fields[static_cast<size_t>(s.NullFlagsField)].Length)
                Corrupt(file, "_NullFlags is too short for the nullable fields");
        }
    }

    // The fields decide whether there is a memo file at all: without a memo field the kind from
    // the version byte is dropped.
    bool memoFields = false;
    for (const TDbfField& f : s.Fields) memoFields = memoFields || IsMemoType(f.Type, s.Flavor);
    if (!memoFields) s.Memo = TMemoKind::None;
    // The layout follows the flavour: version 0x43 with an 'M' field gets Dbt4, version 0x03 gets
    // Dbt3 even when its level was raised to 4.
    if (memoFields && s.Memo == TMemoKind::None) {
        // A memo field in a table whose version byte says "no memo": FoxPro marks the memo
        // in its table flags, others get the dBASE III layout.
        s.Memo = s.Flavor == TDbfFlavor::FoxPro ? TMemoKind::Fpt
                 : s.Flavor == TDbfFlavor::DBase4 || s.Flavor == TDbfFlavor::DBase7 ? TMemoKind::Dbt4
                                                                                      : TMemoKind::Dbt3;
    }

    // Another process may be appending: its record is written before its count, so the
    // size read after the count covers every counted record.
    size = file.Size();
    // Computed in 64 bits because a 32-bit count times the record length can exceed 32 bits. Bytes
    // beyond the counted records are accepted, such as an end mark or a record still being
    // appended.
    std::int64_t need = static_cast<std::int64_t>(s.HeaderLength) + static_cast<std::int64_t>(s.RecordCount) * s.RecordLength;
    if (need > size)
        DBIError(DBIERR_FILECORRUPT, "Corrupt table '" + file.Path() + "': the header counts " +
                                         std::to_string(s.RecordCount) + " records but the file holds only " +
                                         std::to_string((size - s.HeaderLength) / s.RecordLength));
    return s;
}

// The caller sets HeaderLength, which must cover the header, all descriptors and the terminator:
// three fields need at least 32 + 3 * 32 + 1 = 129. Bytes not written here stay zero, the
// encryption flag among them.
std::string BuildDbfHeader(const TDbfStructure& s) {
    std::string out(static_cast<size_t>(s.HeaderLength), '\0');
    auto* h = reinterpret_cast<std::uint8_t*>(out.data());
    h[0] = s.Version;
    h[1] = s.Year;
    h[2] = s.Month;
    h[3] = s.Day;
    Put32(h + kOffRecordCount, s.RecordCount);
    Put16(h + kOffHeaderLength, s.HeaderLength);
    Put16(h + kOffRecordLength, s.RecordLength);
    h[kOffTransaction] = s.Transaction;
    h[kOffMdxFlag] = s.MdxFlag;
    h[kOffLanguageDriver] = s.LanguageDriver;
    std::uint8_t* d = h + kHeaderSize;
    for (const TDbfField& f : s.Fields) {
        // Cut at 10 characters so that the eleventh byte stays NUL and ends the name.
        std::memcpy(d, f.Name.data(), std::min<size_t>(f.Name.size(), 10));
        d[11] = static_cast<std::uint8_t>(f.Type);
        d[16] = static_cast<std::uint8_t>(f.Length);
        d[17] = static_cast<std::uint8_t>(f.Decimals);
        d[31] = f.Indexed ? 1 : 0;
        d += kDescriptorSize;
    }
    *d = kHeaderEnd;
    return out;
}

// Many ids share one page, for instance 0x03, 0x57, 0x58 and 0x59 all give 1252, so the id cannot
// be recovered from the page.
int CodePageOfDriver(std::uint8_t id) {
    struct Pair { std::uint8_t Id; int Page; };
    static const Pair pairs[] = {
        {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},  {0x0A, 850},
        {0x0B, 437},  {0x0D, 437},  {0x0E, 850},  {0x0F, 437},  {0x10, 850},   {0x11, 437},  {0x12, 850},
        {0x14, 850},  {0x15, 437},  {0x16, 850},  {0x17, 865},  {0x18, 437},   {0x19, 437},  {0x1A, 850},
        {0x1B, 437},  {0x1C, 863},  {0x1D, 850},  {0x1F, 852},  {0x22, 852},   {0x23, 852},  {0x24, 860},
        {0x25, 850},  {0x26, 866},  {0x37, 850},  {0x40, 852},  {0x50, 874},   {0x57, 1252}, {0x58, 1252},
        {0x59, 1252}, {0x64, 852},  {0x65, 866},  {0x66, 865},  {0x67, 861},   {0x6A, 737},  {0x6B, 857},
        {0x7C, 874},  {0x7D, 1255}, {0x7E, 1256}, {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250},
        {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253},
    };
    for (const Pair& p : pairs)
        if (p.Id == id) return p.Page;
    return 0;
}

// Holds one chosen id per page. Reading the id back gives the same page, though not always the id
// a table had before: 0x03 becomes 1252, which is written as 0x57. A page not listed gives 0, the
// value for an unmarked table.
std::uint8_t DriverOfCodePage(int codePage) {
    struct Pair { int Page; std::uint8_t Id; };
    static const Pair pairs[] = {
        {437, 0x01},  {850, 0x02},  {1252, 0x57}, {10000, 0x04}, {865, 0x66},   {852, 0x64},   {866, 0x65},
        {861, 0x67},  {737, 0x6A},  {857, 0x6B},  {863, 0x1C},   {860, 0x24},   {874, 0x7C},   {1255, 0x7D},
        {1256, 0x7E}, {1250, 0xC8}, {1251, 0xC9}, {1254, 0xCA},  {1253, 0xCB},  {10007, 0x96}, {10029, 0x97},
        {10006, 0x98},
    };
    for (const Pair& p : pairs)
        if (p.Page == codePage) return p.Id;
    return 0;
}

// Both the version and each field must qualify. One field of another type, such as 'G' or 'B',
// makes the whole table unwritable, and so does a nonzero encryption byte.
bool IsWritableFormat(const TDbfStructure& s) {
    bool version = s.Version == 0x03 || s.Version == 0x83 || s.Version == 0x8B;
    if (!version || s.Encrypted) return false;
    for (const TDbfField& f : s.Fields) {
        switch (f.Type) {
        case 'C': case 'N': case 'F': case 'L': case 'D': case 'M': break;
        default: return false;
        }
    }
    return true;
}

} // namespace vcl::dbase
