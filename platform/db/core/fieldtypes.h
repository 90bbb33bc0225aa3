#pragma once
// Field types and the layout of a record buffer.
//
// Every dataset keeps its records in buffers of one layout, computed from its field
// definitions, so that fields, filters and grids read values without a virtual call per
// value. Values are stored in host byte order:
//
//   TYPE                         SIZE        MEANING
//   ftString, ftFixedChar,       Size + 1    UTF-8 text, NUL-terminated
//   ftWideString, ftGuid
//   ftSmallint                   2           int16_t
//   ftInteger, ftAutoInc         4           int32_t
//   ftWord                       2           uint16_t
//   ftLargeint                   8           int64_t
//   ftBoolean                    1           0 or 1
//   ftFloat, ftCurrency          8           double (currency fields hold their amount as double)
//   ftBCD                        8           int64_t, the value times 10 000
//   ftDate                       4           int32_t, whole days of TDateTime
//   ftTime                       4           int32_t, milliseconds since midnight
//   ftDateTime                   8           double, TDateTime
//   ftBytes                      Size        raw bytes
//   ftVarBytes                   2 + Size    uint16_t length, then the bytes
//   blob types                   8           int64_t blob reference, owned by the dataset
//
// After the values, one byte per field: 1 when the field is null.

#include <cstdint>
#include <string>
#include <vector>

#include "db/core/dberrors.h"
#include "rtl/object.h"

namespace vcl {

VCL_ENUM(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
         ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,
         ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray,
         ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid)

bool IsStringType(TFieldType t);
bool IsIntegerType(TFieldType t);  // smallint, integer, word, autoinc, largeint
bool IsNumericType(TFieldType t);  // integers, float, currency, BCD
bool IsBlobType(TFieldType t);
bool IsDateTimeType(TFieldType t); // date, time, datetime

// Where one field's value lives in a record buffer.
struct TFieldSlot {
    TFieldType DataType = ftUnknown;
    std::int32_t Size = 0;        // the field's declared size (characters or bytes)
    std::int32_t Offset = 0;      // first byte of the value
    std::int32_t DataSize = 0;    // bytes the value takes
    std::int32_t NullOffset = 0;  // the null flag byte
};

class TRecordLayout {
public:
    // Appends a field and returns its index.
    int Add(TFieldType type, std::int32_t size);
    const TFieldSlot& Slot(int index) const { return FSlots[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(FSlots.size()); }
    // Total bytes of a record; fixed once all fields are added.
    std::int32_t RecordSize() const;
    void Clear() { FSlots.clear(); FDataSize = 0; }

    // Bytes a value of `type` with declared `size` takes in a buffer; raises EDatabaseError for
    // types that cannot be stored in a record.
    static std::int32_t DataSizeOf(TFieldType type, std::int32_t size);

private:
    std::vector<TFieldSlot> FSlots;
    std::int32_t FDataSize = 0;
};

// Typed access to a record buffer laid out by a TRecordLayout.
namespace record {
inline bool IsNull(const std::uint8_t* rec, const TFieldSlot& s) { return rec[s.NullOffset] != 0; }
inline void SetNull(std::uint8_t* rec, const TFieldSlot& s, bool null) { rec[s.NullOffset] = null ? 1 : 0; }
template <typename T>
inline T Get(const std::uint8_t* rec, const TFieldSlot& s) {
    T v;
    __builtin_memcpy(&v, rec + s.Offset, sizeof v);
    return v;
}
template <typename T>
inline void Put(std::uint8_t* rec, const TFieldSlot& s, T v) {
    __builtin_memcpy(rec + s.Offset, &v, sizeof v);
}
inline const char* Text(const std::uint8_t* rec, const TFieldSlot& s) {
    return reinterpret_cast<const char*>(rec + s.Offset);
}
// Stores `text` cut to the field's size (at a UTF-8 character boundary).
void PutText(std::uint8_t* rec, const TFieldSlot& s, const std::string& text);
} // namespace record

} // namespace vcl
