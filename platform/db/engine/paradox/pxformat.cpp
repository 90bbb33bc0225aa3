/*
 * Turns the header bytes of a Paradox file into a TPxHeader and builds such headers for new files.
 * ParsePxHeader reads and checks the numbers at fixed offsets first, then walks the variable part,
 * where each piece starts at the end of the one before. BuildDataHeader and BuildIndexHeader lay
 * the pieces down in that same order, so a change to the layout has to be made on both sides. Both
 * builders end in StorePxHeader, which copies the changing counters into Raw and leaves its other
 * bytes alone.
 */
#include "db/engine/paradox/pxformat.h"

#include <ctime>

#include "db/engine/paradox/pxcodepage.h"
#include "db/engine/paradox/pxerror.h"

namespace vcl::paradox {

namespace {

// Offsets of the fixed part and the extension (see the table in the header).
enum : std::size_t {
    hoRecordSize = 0x00, hoHeaderSize = 0x02, hoFileType = 0x04, hoBlockCode = 0x05, hoNumRecords = 0x06,
    hoBlocksInUse = 0x0A, hoFileBlocks = 0x0C, hoFirstBlock = 0x0E, hoLastBlock = 0x10, hoChangeCounter = 0x12,
    hoIndexField = 0x15, hoIndexRoot = 0x1E, hoIndexLevels = 0x20, hoNumFields = 0x21, hoKeyFields = 0x23,
    hoChecksum1 = 0x25, hoSortOrder = 0x29, hoChangeCount1 = 0x2D, hoVersion = 0x39, hoMaxBlocks = 0x3A,
    hoConstant3E = 0x3E, hoAutoInc = 0x49, hoFirstFree = 0x4D, hoIndexUpdate = 0x4F, hoRealHeaderSize = 0x51,
    hoRefIntegrity = 0x55, hoFlags56 = 0x56,
    hoVersionWord = 0x58, hoVersionWord2 = 0x5A, hoChecksum2 = 0x5C, hoUpdateTime = 0x60, hoHiFieldId = 0x64,
    hoFieldNumbersInfo = 0x66, hoCodePage = 0x6A, hoConstant6C = 0x6C, hoHeaderUsage = 0x6E,
    hoExtensionEnd = 0x78,
};

// The length is that of the whole reserved area including the closing NUL, so a name can have at
// most 260 or 78 bytes.
int TableNameLength(std::uint8_t version) { return version >= pxVersion7 ? 261 : 79; }

std::int16_t Le16s(const std::uint8_t* p) { return static_cast<std::int16_t>(Le16(p)); }

std::string Hex(unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    s += digits[(v >> 4) & 15];
    s += digits[v & 15];
    return s;
}

// Reads a NUL-terminated string at `pos`; false when no NUL comes before `end`.
bool ReadCString(const std::vector<std::uint8_t>& raw, std::size_t& pos, std::size_t end, std::string& out) {
    std::size_t start = pos;
    while (pos < end && raw[pos] != 0) ++pos;
    if (pos >= end) return false;
    out.assign(reinterpret_cast<const char*>(raw.data() + start), pos - start);
    // Stepping over the NUL leaves pos at the next string, which lets the parser read names one
    // after another. On failure pos stands at end and out is unchanged.
    ++pos;
    return true;
}

} // namespace

char PxTypeLetter(std::uint8_t type) {
    switch (type) {
    case pxfAlpha: return 'A';
    case pxfDate: return 'D';
    case pxfShort: return 'S';
    case pxfLong: return 'I';
    case pxfCurrency: return '$';
    case pxfNumber: return 'N';
    case pxfLogical: return 'L';
    case pxfMemo: return 'M';
    case pxfBlob: return 'B';
    case pxfFmtMemo: return 'F';
    case pxfOle: return 'O';
    case pxfGraphic: return 'G';
    case pxfTime: return 'T';
    case pxfTimestamp: return '@';
    case pxfAutoInc: return '+';
    case pxfBCD: return '#';
    case pxfBytes: return 'Y';
    default: return '?';
    }
}

bool PxIsBlobType(std::uint8_t type) {
    return type == pxfMemo || type == pxfBlob || type == pxfFmtMemo || type == pxfOle || type == pxfGraphic;
}

// Gives the bytes a field takes in a record, or 0 when the type does not allow the size.
// ParsePxHeader relies on 0 to reject a field.
int PxFieldLength(std::uint8_t type, int size) {
    switch (type) {
    case pxfAlpha:
    case pxfBytes: return size >= 1 && size <= 255 ? size : 0;
    case pxfDate:
    case pxfLong:
    case pxfTime:
    case pxfAutoInc: return size == 4 ? 4 : 0;
    case pxfShort: return size == 2 ? 2 : 0;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp: return size == 8 ? 8 : 0;
    case pxfLogical: return size == 1 ? 1 : 0;
    case pxfMemo:
    case pxfBlob:
    case pxfFmtMemo:
    case pxfOle:
    // This is only the part kept inside the record, between 10 and 250 bytes.
    case pxfGraphic: return size >= 10 && size <= 250 ? size : 0;
    // For BCD the size is not a byte count: any value from 0 to 32 is stored in 17 bytes.
    case pxfBCD: return size >= 0 && size <= 32 ? 17 : 0;
    default: return 0;
    }
}

// Key fields are the first fields of the record, so the sum is also the offset where the other
// fields begin.
int TPxHeader::KeyLength() const {
    int n = 0;
    for (int i = 0; i < KeyFields && i < static_cast<int>(Fields.size()); ++i) n += Fields[static_cast<size_t>(i)].Length;
    return n;
}

TPxHeader ParsePxHeader(const std::string& fileName, const std::vector<std::uint8_t>& raw, TPxShape shape,
                        bool secondaryLabel) {
    // The reads at fixed offsets below have no bounds checks of their own, so this test must come
    // first.
    if (raw.size() < pxFixedHeaderSize) PxCorrupt(fileName, "the file is shorter than a table header");
    const std::uint8_t* p = raw.data();
    TPxHeader h;
    h.Shape = shape;
    h.Raw = raw;
    h.RecordSize = Le16(p + hoRecordSize);
    h.HeaderSize = Le16(p + hoHeaderSize);
    h.FileType = p[hoFileType];
    h.BlockCode = p[hoBlockCode];
    h.NumRecords = Le32(p + hoNumRecords);
    h.BlocksInUse = Le16(p + hoBlocksInUse);
    h.FileBlocks = Le16(p + hoFileBlocks);
    h.FirstBlock = Le16(p + hoFirstBlock);
    h.LastBlock = Le16(p + hoLastBlock);
    h.ChangeCounter = Le16(p + hoChangeCounter);
    h.IndexFieldNumber = p[hoIndexField];
    h.IndexRoot = Le16(p + hoIndexRoot);
    h.IndexLevels = p[hoIndexLevels];
    // Read as signed, so a count with the top bit set becomes negative and fails the range checks
    // below.
    h.NumFields = Le16s(p + hoNumFields);
    h.KeyFields = Le16s(p + hoKeyFields);
    h.SortOrder = p[hoSortOrder];
    h.Version = p[hoVersion];
    h.AutoInc = Le32(p + hoAutoInc);
    h.FirstFreeBlock = Le16(p + hoFirstFree);
    h.IndexUpdateRequired = p[hoIndexUpdate];
    h.RefIntegrity = p[hoRefIntegrity];

    // Once HeaderSize is known to lie within raw, later checks against the end of the header also
    // keep reads inside the buffer.
    if (h.HeaderSize < pxFixedHeaderSize || h.HeaderSize > raw.size())
        PxCorrupt(fileName, "header size " + std::to_string(h.HeaderSize) + " is not possible");
    if (h.Version < 3 || h.Version > 15)
        PxCorrupt(fileName, "unknown file version " + std::to_string(h.Version) + " at header offset 0x39");
    if (h.BlockCode < 1 || h.BlockCode > 32)
        PxCorrupt(fileName, "block size code " + std::to_string(h.BlockCode) + " at header offset 0x05");
    // At least one record must fit in a block beside the block's own header.
    if (h.RecordSize == 0 || h.RecordSize + pxBlockHeaderSize > h.BlockSize())
        PxCorrupt(fileName, "record size " + std::to_string(h.RecordSize) + " does not fit a block of " +
                                std::to_string(h.BlockSize()) + " bytes");
    if (h.NumFields < 1 || h.NumFields > 255)
        PxCorrupt(fileName, "field count " + std::to_string(h.NumFields) + " at header offset 0x21");
    if (h.KeyFields < 0 || h.KeyFields > h.NumFields)
        PxCorrupt(fileName, "key field count " + std::to_string(h.KeyFields) + " at header offset 0x23");
    if (h.FirstBlock > h.FileBlocks || h.LastBlock > h.FileBlocks)
        PxCorrupt(fileName, "first or last block lies beyond the " + std::to_string(h.FileBlocks) + " blocks of the file");

    std::size_t end = h.HeaderSize;
    std::uint32_t checksum1 = Le32(p + hoChecksum1);
    std::size_t pos = pxFixedHeaderSize;
    if (h.HasExtension()) {
        if (end < hoExtensionEnd) PxCorrupt(fileName, "the header is too short for its version");
        h.UpdateTime = Le32(p + hoUpdateTime);
        h.CodePage = Le16(p + hoCodePage);
        std::uint32_t checksum2 = Le32(p + hoChecksum2);
        // With an extension the first slot may hold only the marker pxMovedChecksum, or 0, and the
        // value then comes from the second slot. BuildDataHeader writes the marker and leaves the
        // second slot 0, so its tables read back with Checksum 0.
        h.Checksum = checksum1 == pxMovedChecksum || checksum1 == 0 ? checksum2 : checksum1;
        pos = hoExtensionEnd;
    } else {
        h.Checksum = checksum1;
    }

    const std::size_t n = static_cast<std::size_t>(h.NumFields);
    // Each field takes two bytes, type and size, and four more bytes follow the list: three fields
    // need 10 bytes.
    if (pos + 2 * n + 4 > end) PxCorrupt(fileName, "the field list runs past the end of the header");
    int offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        TPxField f;
        f.Type = raw[pos + 2 * i];
        f.Size = raw[pos + 2 * i + 1];
        f.Length = PxFieldLength(f.Type, f.Size);
        if (f.Length == 0)
            PxCorrupt(fileName, "field " + std::to_string(i + 1) + " has type " + Hex(f.Type) + " and size " +
                                    std::to_string(f.Size) + ", which the format does not allow");
        f.Offset = offset;
        offset += f.Length;
        h.Fields.push_back(f);
    }
    // Index records carry 6 bytes after the key. An Alpha field of 20 and a Long make 24 bytes, so
    // a data file must state 24 and an index 30.
    const int expected = shape == TPxShape::Index ? offset + 6 : offset;
    if (expected != h.RecordSize)
        PxCorrupt(fileName, "the fields take " + std::to_string(expected) + " bytes but the record size is " +
                                std::to_string(h.RecordSize));
    pos += 2 * n + 4;
    // Data headers have four more bytes per field before the table name; index headers do not.
    if (shape == TPxShape::Data) pos += 4 * n;

    const std::size_t nameLength = static_cast<std::size_t>(TableNameLength(h.Version));
    // Data files need the field names behind this area, so a short header is damage there. An
    // index is usable without its table name and is returned as it stands.
    if (pos + nameLength > end) {
        if (shape == TPxShape::Data) PxCorrupt(fileName, "the table name runs past the end of the header");
        return h;
    }
    std::size_t namePos = pos;
    std::string tableName;
    // A name without a NUL in its area leaves TableName empty. The position moves on by the fixed
    // area length either way, not by the length of the name.
    if (ReadCString(raw, namePos, pos + nameLength, tableName)) h.TableName = PxToUtf8(tableName, h.CodePage);
    pos += nameLength;
    if (shape == TPxShape::Index) return h;

    for (std::size_t i = 0; i < n; ++i) {
        std::string name;
        if (!ReadCString(raw, pos, end, name))
            PxCorrupt(fileName, "the name of field " + std::to_string(i + 1) + " runs past the end of the header");
        h.Fields[i].Name = PxToUtf8(name, h.CodePage);
    }
    // What follows the names is not needed to read records; a protected table has an area
    // of unknown length here, and writers disagree on the rest, so it is read when present.
    if (h.Checksum != 0) return h;
    // From here on a part that does not fit is left empty instead of raising an error. Each part
    // starts where the previous one ended, so a failed read also ends the search for the label.
    if (pos + 2 * n <= end) {
        for (std::size_t i = 0; i < n; ++i) h.FieldNumbers.push_back(Le16s(p + pos + 2 * i));
        pos += 2 * n;
        std::string sortName;
        if (ReadCString(raw, pos, end, sortName)) {
            h.SortOrderName = sortName;
            std::string label;
            if (secondaryLabel && ReadCString(raw, pos, end, label)) h.IndexLabel = PxToUtf8(label, h.CodePage);
        }
    }
    return h;
}

namespace {

// Picks the smallest of 4, 16 and 32 KB that holds one record with the block header, or 0 when
// none does. BuildDataHeader asks only when the spec names no code.
int ChooseBlockCode(int recordSize) {
    for (int code : {4, 16, 32})
        if (recordSize + pxBlockHeaderSize <= code * 1024) return code;
    return 0;
}

// Rounds up to a whole multiple of pxDefaultHeaderSize and fills with zeros; a size that already
// is a multiple stays.
std::vector<std::uint8_t> PadHeader(std::vector<std::uint8_t> raw) {
    std::size_t size = pxDefaultHeaderSize;
    while (size < raw.size()) size += pxDefaultHeaderSize;
    raw.resize(size, 0);
    return raw;
}

} // namespace

// Takes the spec by value because it fills in lengths, offsets and missing field numbers. The
// block counts and the record count are not set here; the caller maintains them and stores them
// with StorePxHeader.
TPxHeader BuildDataHeader(TPxDataFileSpec spec) {
    TPxHeader h;
    h.Shape = TPxShape::Data;
    h.Version = pxVersion7;
    h.FileType = spec.FileType;
    h.CodePage = spec.CodePage;
    h.SortOrder = spec.SortOrder;
    h.SortOrderName = spec.SortOrderName;
    h.KeyFields = spec.KeyFields;
    h.NumFields = static_cast<int>(spec.Fields.size());
    h.IndexFieldNumber = spec.IndexFieldNumber;
    h.RefIntegrity = spec.RefIntegrity;
    h.TableName = spec.TableName;
    h.IndexLabel = spec.IndexLabel;
    int offset = 0;
    for (TPxField& f : spec.Fields) {
        // Callers need to give only type and size; any Length or Offset they pass is replaced.
        f.Length = PxFieldLength(f.Type, f.Size);
        f.Offset = offset;
        offset += f.Length;
    }
    h.Fields = spec.Fields;
    h.RecordSize = static_cast<std::uint16_t>(offset);
    h.BlockCode = static_cast<std::uint8_t>(spec.BlockCode ? spec.BlockCode : ChooseBlockCode(offset));
    // Without explicit numbers the fields count 1, 2, 3 and so on.
    if (spec.FieldNumbers.empty())
        for (int i = 1; i <= h.NumFields; ++i) spec.FieldNumbers.push_back(i);
    h.FieldNumbers = spec.FieldNumbers;

    const std::size_t n = spec.Fields.size();
    std::vector<std::uint8_t> raw(hoExtensionEnd, 0);
    for (const TPxField& f : spec.Fields) {
        raw.push_back(f.Type);
        raw.push_back(static_cast<std::uint8_t>(f.Size));
    }
    raw.insert(raw.end(), 4 + 4 * n, 0); // table name pointer and field name pointers: RAM only
    std::string tableName = PxFromUtf8(spec.TableName, spec.CodePage);
    const std::size_t nameLength = static_cast<std::size_t>(TableNameLength(h.Version));
    // Cut one byte short of the area so that a closing NUL remains, without which ReadCString
    // would find no name.
    if (tableName.size() >= nameLength) tableName.resize(nameLength - 1);
    std::size_t namePos = raw.size();
    raw.insert(raw.end(), nameLength, 0);
    std::copy(tableName.begin(), tableName.end(), raw.begin() + static_cast<std::ptrdiff_t>(namePos));
    for (const TPxField& f : spec.Fields) {
        std::string name = PxFromUtf8(f.Name, spec.CodePage);
        raw.insert(raw.end(), name.begin(), name.end());
        raw.push_back(0);
    }
    std::size_t numbersPos = raw.size();
    for (int number : h.FieldNumbers) {
        raw.push_back(static_cast<std::uint8_t>(number));
        raw.push_back(static_cast<std::uint8_t>(number >> 8));
    }
    raw.insert(raw.end(), spec.SortOrderName.begin(), spec.SortOrderName.end());
    raw.push_back(0);
    // Taken before the label is added, so the two usage values written below do not count the
    // label.
    const std::size_t used = raw.size();
    // Files other than tables end with the index label, even if empty. ParsePxHeader reads it back
    // only when called with secondaryLabel.
    if (spec.FileType != pxtKeyedTable && spec.FileType != pxtTable) {
        std::string label = PxFromUtf8(spec.IndexLabel, spec.CodePage);
        raw.insert(raw.end(), label.begin(), label.end());
        raw.push_back(0);
    }

    // The pointer is taken only now because the appends above may move the buffer.
    std::uint8_t* p = raw.data();
    PutLe16(p + hoRecordSize, h.RecordSize);
    p[hoFileType] = h.FileType;
    p[hoBlockCode] = h.BlockCode;
    PutLe16(p + hoChangeCounter, 12);
    p[hoIndexField] = h.IndexFieldNumber;
    PutLe16(p + hoNumFields, static_cast<std::uint16_t>(h.NumFields));
    PutLe16(p + hoKeyFields, static_cast<std::uint16_t>(h.KeyFields));
    PutLe32(p + hoChecksum1, pxMovedChecksum);
    p[hoSortOrder] = h.SortOrder;
    p[hoChangeCount1] = 2;
    p[hoVersion] = h.Version;
    p[hoConstant3E] = 0x1F;
    p[hoConstant3E + 1] = 0x0F;
    PutLe16(p + hoRealHeaderSize, static_cast<std::uint16_t>(used));
    p[hoRefIntegrity] = h.RefIntegrity;
    p[hoFlags56] = h.FileType == pxtKeyedTable || h.FileType == pxtTable ? 0x20 : 0;
    PutLe16(p + hoVersionWord, 0x0100 | h.Version);
    PutLe16(p + hoVersionWord2, 0x0100 | h.Version);
    h.UpdateTime = static_cast<std::uint32_t>(std::time(nullptr));
    PutLe16(p + hoHiFieldId, static_cast<std::uint16_t>(h.NumFields + 1));
    // Counted from 0x58, not from the file start. One field named ID puts the numbers at 120 + 2 +
    // 8 + 261 + 3 = 394, and 394 - 88 stores 306.
    PutLe16(p + hoFieldNumbersInfo, static_cast<std::uint16_t>(numbersPos - 0x58));
    PutLe16(p + hoCodePage, h.CodePage);
    p[hoConstant6C] = 1;
    p[hoConstant6C + 1] = 1;
    PutLe16(p + hoHeaderUsage, static_cast<std::uint16_t>(used - 0x60 + 1));

    h.Raw = PadHeader(std::move(raw));
    h.HeaderSize = static_cast<std::uint16_t>(h.Raw.size());
    // The size is known only after padding, and the bytes have moved into h.Raw, so p must not be
    // used any more.
    PutLe16(h.Raw.data() + hoHeaderSize, h.HeaderSize);
    StorePxHeader(h);
    return h;
}

// Unlike BuildDataHeader, this trusts the Length already in each key field and recomputes only the
// offsets, so pass fields whose Length is filled in.
TPxHeader BuildIndexHeader(std::uint8_t fileType, const std::vector<TPxField>& keyFields,
                           const std::string& tableName, int blockCode, std::uint8_t sortOrder) {
    TPxHeader h;
    h.Shape = TPxShape::Index;
    h.Version = pxVersion7;
    h.FileType = fileType;
    h.BlockCode = static_cast<std::uint8_t>(blockCode);
    h.SortOrder = sortOrder;
    h.NumFields = static_cast<int>(keyFields.size());
    h.TableName = tableName;
    int offset = 0;
    for (TPxField f : keyFields) {
        f.Offset = offset;
        offset += f.Length;
        h.Fields.push_back(f);
    }
    h.RecordSize = static_cast<std::uint16_t>(offset + 6);

    // There is no extension here: the field list follows the fixed part directly, and after the
    // four bytes and the table name nothing more is written.
    std::vector<std::uint8_t> raw(pxFixedHeaderSize, 0);
    for (const TPxField& f : keyFields) {
        raw.push_back(f.Type);
        raw.push_back(static_cast<std::uint8_t>(f.Size));
    }
    raw.insert(raw.end(), 4, 0);
    // The name is always converted with code page 1252, as this layout stores no code page.
    std::string name = PxFromUtf8(tableName, pxCodePage1252);
    const std::size_t nameLength = static_cast<std::size_t>(TableNameLength(h.Version));
    if (name.size() >= nameLength) name.resize(nameLength - 1);
    std::size_t namePos = raw.size();
    raw.insert(raw.end(), nameLength, 0);
    std::copy(name.begin(), name.end(), raw.begin() + static_cast<std::ptrdiff_t>(namePos));
    const std::size_t used = raw.size();

    std::uint8_t* p = raw.data();
    PutLe16(p + hoRecordSize, h.RecordSize);
    p[hoFileType] = h.FileType;
    p[hoBlockCode] = h.BlockCode;
    PutLe16(p + hoChangeCounter, 17);
    PutLe16(p + hoNumFields, static_cast<std::uint16_t>(h.NumFields));
    p[hoSortOrder] = sortOrder;
    p[hoChangeCount1] = 2;
    p[0x2C] = 1;
    p[hoVersion] = h.Version;
    PutLe16(p + hoRealHeaderSize, static_cast<std::uint16_t>(used));

    h.Raw = PadHeader(std::move(raw));
    h.HeaderSize = static_cast<std::uint16_t>(h.Raw.size());
    PutLe16(h.Raw.data() + hoHeaderSize, h.HeaderSize);
    StorePxHeader(h);
    return h;
}

// Copies the values that change as the file is used into Raw and nothing to disk. Record size,
// fields and names are not written, so changing those members alone has no effect on Raw.
void StorePxHeader(TPxHeader& h) {
    std::uint8_t* p = h.Raw.data();
    PutLe32(p + hoNumRecords, h.NumRecords);
    PutLe16(p + hoBlocksInUse, h.BlocksInUse);
    PutLe16(p + hoFileBlocks, h.FileBlocks);
    PutLe16(p + hoFirstBlock, h.FirstBlock);
    PutLe16(p + hoLastBlock, h.LastBlock);
    // A zero counter means not set: the value already in Raw stays and is copied back to the
    // member. This keeps the starting values 12 and 17 that the builders put there.
    PutLe16(p + hoChangeCounter, h.ChangeCounter ? h.ChangeCounter : Le16(p + hoChangeCounter));
    h.ChangeCounter = Le16(p + hoChangeCounter);
    PutLe16(p + hoIndexRoot, h.IndexRoot);
    p[hoIndexLevels] = h.IndexLevels;
    PutLe16(p + hoMaxBlocks, h.FileBlocks);
    PutLe32(p + hoAutoInc, h.AutoInc);
    PutLe16(p + hoFirstFree, h.FirstFreeBlock);
    p[hoIndexUpdate] = h.IndexUpdateRequired;
    // Without an extension the field list starts right behind the fixed part, and a time written
    // at this offset would overwrite it.
    if (h.HasExtension()) PutLe32(p + hoUpdateTime, h.UpdateTime);
}

} // namespace vcl::paradox
