#pragma once
// The header of every file of a Paradox table family (.DB, .PX, .Xnn, .Ynn, .XGn, .YGn).
//
// Integers in the header are little-endian. Fixed part, common to all files:
//
//   OFFSET  SIZE  MEANING
//   0x00    2     record size (index files: key bytes + 6)
//   0x02    2     header size; block 1 starts here
//   0x04    1     file type (0 keyed .DB, 1 .PX, 2 unkeyed .DB, 3/5 .Xnn, 4 .Ynn, 6/8 .XGn, 7 .YGn)
//   0x05    1     block size in KB
//   0x06    4     records in the file
//   0x0A    2     blocks in use
//   0x0C    2     blocks in the file
//   0x0E    2     first block of the chain (0 when empty)
//   0x10    2     last block of the chain
//   0x12    2     change counter
//   0x15    1     .Xnn: number of the indexed field
//   0x1E    2     index files: block of the root
//   0x20    1     index files: number of levels
//   0x21    2     fields in this file (index files: key fields)
//   0x23    2     key fields (the first n fields)
//   0x25    4     password checksum (v3), 0xFF00FF00 in v4+ when it moved to 0x5C
//   0x29    1     sort order code
//   0x2D    1     header change count
//   0x38    1     write protected
//   0x39    1     file version: 3..4 = 3.x, 5..9 = 4.x, 10..11 = 5.x, 12 = 7.x
//   0x3A    2     blocks in the file (again)
//   0x3D    1     auxiliary passwords
//   0x3E    2     constant 0x1F 0x0F in .DB
//   0x49    4     auto-increment counter
//   0x4D    2     first block of the free list
//   0x4F    1     index update required (set while the family's files are being changed)
//   0x51    2     bytes of the header in use
//   0x55    1     .Xnn: 0x01 ascending, 0x11 descending
//   0x56    1     0x20 in .DB
//
// Extension of .DB and .Xnn files of version 5 and later:
//
//   0x58    2     version word 0x0105..0x010C
//   0x5A    2     the same
//   0x5C    4     password checksum, 0 = not protected
//   0x60    4     time of the last update
//   0x64    2     fields + 1
//   0x66    2     offset of the field numbers - 0x58
//   0x6A    2     code page
//   0x6C    2     01 01 in .DB
//   0x6E    2     bytes of the header in use - 0x60 + 1
//
// Variable part, at 0x78 with the extension, else at 0x58: field types and sizes (2 bytes
// each), a pointer (4), data files only: one pointer per field (4 each); the table name
// (79 bytes, 261 from version 12), data files only: the field names (NUL-terminated), the
// field numbers (2 each), the sort order name, .Xnn only: the index label.

#include <cstdint>
#include <string>
#include <vector>

namespace vcl::paradox {

// Field type codes of the header.
enum TPxFieldType : std::uint8_t {
    pxfAlpha = 0x01,     // A
    pxfDate = 0x02,      // D
    pxfShort = 0x03,     // S
    pxfLong = 0x04,      // I
    pxfCurrency = 0x05,  // $
    pxfNumber = 0x06,    // N
    pxfLogical = 0x09,   // L
    pxfMemo = 0x0C,      // M
    pxfBlob = 0x0D,      // B
    pxfFmtMemo = 0x0E,   // F
    pxfOle = 0x0F,       // O
    pxfGraphic = 0x10,   // G
    pxfTime = 0x14,      // T
    pxfTimestamp = 0x15, // @
    pxfAutoInc = 0x16,   // +
    pxfBCD = 0x17,       // #
    pxfBytes = 0x18,     // Y
};

enum TPxFileType : std::uint8_t {
    pxtKeyedTable = 0,
    pxtPrimaryIndex = 1,
    pxtTable = 2,
    pxtSecondaryData = 3,      // .Xnn
    pxtSecondaryIndex = 4,     // .Ynn
    pxtSecondaryDataInc = 5,   // .Xnn (or .Y** in some 4.5 files)
    pxtCompositeData = 6,      // .XGn
    pxtCompositeIndex = 7,     // .YGn
    pxtCompositeDataInc = 8,   // .XGn (or .X** in some 4.5 files)
};

// Data files (.DB, .X) hold records and field names; index files (.PX, .Y) hold the tree.
enum class TPxShape { Data, Index };

constexpr std::uint8_t pxVersion7 = 12;
constexpr std::uint16_t pxDefaultHeaderSize = 0x0800;
constexpr std::uint32_t pxMovedChecksum = 0xFF00FF00;
constexpr std::uint16_t pxCodePage1252 = 1252;
constexpr std::uint8_t pxSortAscii = 0x00;
constexpr std::uint8_t pxSortIntl = 0xB7;
constexpr int pxBlockHeaderSize = 6;

// The letter of a type code ('A', 'N', ...), '?' for unknown codes.
char PxTypeLetter(std::uint8_t type);
bool PxIsBlobType(std::uint8_t type);
// Bytes a field takes in a record; `size` is the header's size byte (decimals for BCD).
// Returns 0 for unknown types or sizes the format does not allow.
int PxFieldLength(std::uint8_t type, int size);

struct TPxField {
    std::string Name;     // UTF-8
    std::uint8_t Type = 0;
    int Size = 0;         // as in the header: bytes, or decimals for BCD
    int Length = 0;       // bytes in the record
    int Offset = 0;       // first byte in the record
};

struct TPxHeader {
    TPxShape Shape = TPxShape::Data;
    std::vector<std::uint8_t> Raw; // the whole header as read or built; rewritten on update

    std::uint16_t RecordSize = 0;
    std::uint16_t HeaderSize = 0;
    std::uint8_t FileType = 0;
    std::uint8_t BlockCode = 0;
    std::uint32_t NumRecords = 0;
    std::uint16_t BlocksInUse = 0;
    std::uint16_t FileBlocks = 0;
    std::uint16_t FirstBlock = 0;
    std::uint16_t LastBlock = 0;
    std::uint16_t ChangeCounter = 0;
    std::uint8_t IndexFieldNumber = 0;
    std::uint16_t IndexRoot = 0;
    std::uint8_t IndexLevels = 0;
    int NumFields = 0;
    int KeyFields = 0;
    std::uint32_t Checksum = 0; // password checksum, wherever the version keeps it
    std::uint8_t SortOrder = 0;
    std::uint8_t Version = 0;
    std::uint32_t AutoInc = 0;
    std::uint16_t FirstFreeBlock = 0;
    std::uint8_t IndexUpdateRequired = 0;
    std::uint8_t RefIntegrity = 0;
    std::uint32_t UpdateTime = 0;
    std::uint16_t CodePage = 437;

    std::vector<TPxField> Fields;
    std::vector<int> FieldNumbers; // data files only
    std::string TableName;
    std::string SortOrderName;
    std::string IndexLabel;

    int BlockSize() const { return BlockCode * 1024; }
    bool HasExtension() const { return Shape == TPxShape::Data && Version >= 5; }
    int RecordsPerBlock() const { return (BlockSize() - pxBlockHeaderSize) / RecordSize; }
    std::int64_t BlockOffset(int block) const {
        return HeaderSize + static_cast<std::int64_t>(block - 1) * BlockSize();
    }
    int KeyLength() const; // bytes of the first KeyFields fields
};

// Parses a header. `raw` holds at least the fixed part; `fileName` names the file in errors.
// Checks every count, size and offset against the header's own length. The code page of
// the names is the header's. Password-protected files parse up to the field names.
TPxHeader ParsePxHeader(const std::string& fileName, const std::vector<std::uint8_t>& raw, TPxShape shape,
                        bool secondaryLabel);
// Bytes of the fixed part a reader needs before it knows the header size.
constexpr std::size_t pxFixedHeaderSize = 0x58;

// What a new data file (.DB or .X) is made of.
struct TPxDataFileSpec {
    std::uint8_t FileType = pxtTable;
    std::vector<TPxField> Fields; // Name, Type, Size
    int KeyFields = 0;
    std::vector<int> FieldNumbers; // empty: 1..n
    std::string TableName;
    std::uint8_t SortOrder = pxSortAscii;
    std::string SortOrderName = "ascii";
    std::uint16_t CodePage = pxCodePage1252;
    std::uint8_t IndexFieldNumber = 0;
    std::uint8_t RefIntegrity = 0;
    std::string IndexLabel; // .X only
    int BlockCode = 0;      // 0: chosen from the record size
};

// Builds the header of a new, empty data file; Fields get their lengths and offsets.
TPxHeader BuildDataHeader(TPxDataFileSpec spec);
// Builds the header of an index file over records whose first `keyFields` fields are the
// given ones.
TPxHeader BuildIndexHeader(std::uint8_t fileType, const std::vector<TPxField>& keyFields,
                           const std::string& tableName, int blockCode, std::uint8_t sortOrder);
// Writes the counters of `h` into h.Raw (only the fixed part and the extension change).
void StorePxHeader(TPxHeader& h);

// Little-endian helpers for headers.
inline std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace vcl::paradox
