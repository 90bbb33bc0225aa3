/*
 * Sorts field types into families and lays out a record from them: all values first, packed in the
 * order of Add, then one null flag per field. The sizes from DataSizeOf fix the offsets, and
 * PutText relies on the same sizes when it fills a string slot.
 */
#include "db/core/fieldtypes.h"

#include <cstring>

#include "db/core/dberrors.h"

namespace vcl {

void DatabaseError(const std::string& message) { throw EDatabaseError(message); }

bool IsStringType(TFieldType t) {
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftGuid;
}

bool IsIntegerType(TFieldType t) {
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

bool IsNumericType(TFieldType t) { return IsIntegerType(t) || t == ftFloat || t == ftCurrency || t == ftBCD; }

bool IsBlobType(TFieldType t) {
    switch (t) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob:
        return true;
    default:
        return false;
    }
}

bool IsDateTimeType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }

std::int32_t TRecordLayout::DataSizeOf(TFieldType type, std::int32_t size) {
    // Size counts bytes, not characters; the extra one is for the closing zero.
    if (IsStringType(type)) return size + 1;
    if (IsBlobType(type)) return 8;
    switch (type) {
    case ftSmallint: case ftWord: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
    case ftLargeint: case ftFloat: case ftCurrency: case ftBCD: case ftDateTime: return 8;
    case ftBoolean: return 1;
    case ftBytes: return size;
    case ftVarBytes: return 2 + size;
    default:
        DatabaseError("Field type " + TypeInfo<TFieldType>()->EnumName(type) + " cannot be stored in a record");
    }
}

// On an empty layout, an ftInteger and then an ftString of 20 get offsets 0 and 4, null flags at
// 25 and 26, and a RecordSize of 27. Each Add moves the earlier flags, so finish the layout before
// allocating records.
int TRecordLayout::Add(TFieldType type, std::int32_t size) {
    TFieldSlot s;
    s.DataType = type;
    s.Size = size;
    s.DataSize = DataSizeOf(type, size);
    // No padding is added, so a value may be unaligned.
    s.Offset = FDataSize;
    FDataSize += s.DataSize;
    FSlots.push_back(s);
    // Null flags follow all values; offsets are fixed up as fields are added.
    for (size_t i = 0; i < FSlots.size(); ++i) FSlots[i].NullOffset = FDataSize + static_cast<std::int32_t>(i);
    return Count() - 1;
}

std::int32_t TRecordLayout::RecordSize() const { return FDataSize + static_cast<std::int32_t>(FSlots.size()); }

void record::PutText(std::uint8_t* rec, const TFieldSlot& s, const std::string& text) {
    // With Size 4, the five bytes of "abcé" would be cut inside the last letter, so n drops to 3.
    size_t n = std::min(text.size(), static_cast<size_t>(s.Size));
    // Do not cut a UTF-8 sequence in half.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(rec + s.Offset, text.data(), n);
    std::memset(rec + s.Offset + n, 0, static_cast<size_t>(s.DataSize) - n);
}

} // namespace vcl
