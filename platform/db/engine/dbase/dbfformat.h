#pragma once
// Internal: the .dbf header and field descriptors.
//
//   TABLE HEADER (32 bytes; level 7: 68)
//   OFFSET SIZE MEANING
//   0      1    version byte (0x03 III/IV, 0x83 III + memo, 0x8B IV + memo, 0x04/0x8C level 7,
//               0x30-0x32 Visual FoxPro, 0xF5 FoxPro + memo ...)
//   1      3    date of last update: year - 1900, month, day
//   4      4    record count (deleted records included)
//   8      2    header length = offset of the first record
//   10     2    record length, deletion flag included
//   14     1    incomplete transaction (we set it while replacing the index after a pack)
//   15     1    encrypted
//   28     1    dBASE: production .mdx exists; FoxPro: table flags
//   29     1    language driver id (code page)
//   32     32   level 7: language driver name
//
//   FIELD DESCRIPTOR (32 bytes; level 7: 48)
//   0      11   name, NUL padded (level 7: 32 bytes)
//   11     1    type letter (level 7: at 32)
//   12     4    FoxPro: offset of the field in the record
//   16     1    length (level 7: 33)
//   17     1    decimals (level 7: 34)
//   18     1    FoxPro: flags (0x01 hidden, 0x02 nullable, 0x04 binary, 0x08 autoincrement)
//   31     1    dBASE IV: the field has a tag in the production .mdx (level 7: 37)
//   The descriptors end with a 0x0D byte; Visual FoxPro then keeps 263 bytes of backlink.
//
//   RECORD: one flag byte (' ' live, '*' deleted), then the fields back to back.

#include <cstdint>
#include <string>
#include <vector>

#include "db/engine/enginefile.h"

namespace vcl::dbase {

enum class TDbfFlavor { DBase3, DBase4, DBase7, FoxPro, VisualFoxPro };
enum class TMemoKind { None, Dbt3, Dbt4, Fpt };

inline constexpr std::uint8_t kRecordLive = ' ';
inline constexpr std::uint8_t kRecordDeleted = '*';
inline constexpr std::uint8_t kHeaderEnd = 0x0D;
inline constexpr std::uint8_t kFileEnd = 0x1A;
inline constexpr int kHeaderSize = 32;
inline constexpr int kHeaderSize7 = 68;
inline constexpr int kDescriptorSize = 32;
inline constexpr int kDescriptorSize7 = 48;
inline constexpr int kVfpBacklink = 263;

// Header byte offsets.
inline constexpr int kOffRecordCount = 4;
inline constexpr int kOffHeaderLength = 8;
inline constexpr int kOffRecordLength = 10;
inline constexpr int kOffTransaction = 14;
inline constexpr int kOffEncrypted = 15;
inline constexpr int kOffMdxFlag = 28;
inline constexpr int kOffLanguageDriver = 29;

// VFP field flags.
inline constexpr std::uint8_t kFlagHidden = 0x01;
inline constexpr std::uint8_t kFlagNullable = 0x02;
inline constexpr std::uint8_t kFlagBinary = 0x04;
inline constexpr std::uint8_t kFlagAutoInc = 0x08;

struct TDbfField {
    std::string Name;
    char Type = 'C';
    std::int32_t Offset = 0;     // in the record; the deletion flag is byte 0
    std::int32_t Length = 0;
    std::int32_t Decimals = 0;
    std::uint8_t Flags = 0;      // FoxPro field flags
    bool Indexed = false;        // production .mdx flag
    int NullBit = -1;            // Visual FoxPro: bit of _NullFlags set when the value is null
    int VarLengthBit = -1;       // Visual FoxPro V/Q: bit set when the last byte holds the length
};

struct TDbfStructure {
    std::uint8_t Version = 0x03;
    std::uint8_t Year = 0, Month = 1, Day = 1;
    std::uint32_t RecordCount = 0;
    std::uint16_t HeaderLength = 0;
    std::uint16_t RecordLength = 0;
    std::uint8_t Transaction = 0;
    std::uint8_t Encrypted = 0;
    std::uint8_t MdxFlag = 0;
    std::uint8_t LanguageDriver = 0;
    TDbfFlavor Flavor = TDbfFlavor::DBase3;
    TMemoKind Memo = TMemoKind::None;
    std::int32_t Level = 3;
    std::vector<TDbfField> Fields;  // visible fields and _NullFlags alike, in file order
    int NullFlagsField = -1;        // index of Visual FoxPro's _NullFlags, -1 when none
};

// Reads and checks the header of `file`; raises DBIERR_HEADERCORRUPT (or
// DBIERR_NOTSUPPORTED for formats not handled) with a message naming the file.
TDbfStructure ReadDbfStructure(const TEngineFile& file);

// The header bytes (descriptors and terminator included) of a dBASE III/IV table.
std::string BuildDbfHeader(const TDbfStructure& s);

// Code page of a language driver id (0 when unknown or unmarked) and the id we write for
// a code page.
int CodePageOfDriver(std::uint8_t id);
std::uint8_t DriverOfCodePage(int codePage);

// Whether this engine writes tables of this version and fields.
bool IsWritableFormat(const TDbfStructure& s);

// Little-endian helpers.
inline std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint32_t Get32BE(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace vcl::dbase
