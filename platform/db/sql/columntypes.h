#pragma once
// The field type a result column gets.
//
// SQLite, by the column's declared type (case-insensitive, first rule that matches):
//   BOOL...                               ftBoolean
//   BIGINT, INT8, LARGEINT, UNSIGNED BIG  ftLargeint
//   SMALLINT, TINYINT, INT2               ftSmallint \  widened to ftInteger or ftLargeint
//   other names with INT (INTEGER ...)    ftInteger  /  when a sampled value needs it
//   DATETIME, TIMESTAMP                   ftDateTime
//   DATE                                  ftDate
//   TIME                                  ftTime
//   MONEY, CURRENCY                       ftCurrency
//   DECIMAL(p,s), NUMERIC(p,s)            ftBCD (Size s, Precision p) when s <= 4 and p <= 18,
//                                         else ftFloat; without (p,s) ftFloat
//   REAL, FLOA..., DOUB...                ftFloat
//   CLOB, MEMO, LONGTEXT                  ftMemo
//   GUID, UUID                            ftGuid (Size 38)
//   other names with CHAR or TEXT         ftString, sized as below
//   BLOB, BINARY, BYTEA, IMAGE            ftBlob
//   no declared type (expressions), other names: by the sampled values: any blob ftBlob,
//   else any text ftString, else any float ftFloat, else any integer ftLargeint, else
//   (only NULLs seen) ftString of 20.
// An integer-declared column whose sampled values hold text or blobs is typed by its values;
// one holding floats is ftFloat.
//
// PostgreSQL, by the type OID: bool ftBoolean; int2, int4, int8 ftSmallint, ftInteger,
// ftLargeint; oid ftLargeint; float4, float8 ftFloat; numeric(p,s) as DECIMAL above (numeric
// without a modifier ftFloat); money ftCurrency; date, time, timetz, timestamp, timestamptz
// ftDate, ftTime, ftTime, ftDateTime, ftDateTime; bytea ftBlob; json, jsonb, xml ftMemo; uuid
// ftGuid; char(n), varchar(n) ftFixedChar / ftString of 4n bytes (n characters of UTF-8, so no
// value is ever cut) shown n wide; name ftString 64 (bytes); text and every other type
// ftString sized as below.
//
// The sample is the rows fetched when the result opens (TSQLDataSet::kSampleRows at most).
// Text sizes are in bytes of UTF-8:
//   - with a declared length: that length, or the longest sampled value when longer;
//   - without one: the longest sampled value, but at least kOpenTextSize, since later rows
//     are not known yet ("row 9" comes before "row 10"); the field's DisplayWidth is then
//     the longest sampled value in characters (kUnseenTextSize when none was seen).
// A size above kMaxStringSize makes the column ftMemo. Text that arrives later and is
// longer than its field's size is cut at a character boundary when copied into the record,
// as fixed-size string fields hold text; the cached row keeps it whole. An integer that
// arrives later and does not fit its field raises EDatabaseError naming the value and the
// field.

#include <string>

#include "db/core/fieldtypes.h"

namespace vcl {

inline constexpr Integer kMaxStringSize = 8192;
inline constexpr Integer kOpenTextSize = 255;
inline constexpr Integer kUnseenTextSize = 20;
inline constexpr Integer kGuidSize = 38;

struct TColumnTyping {
    TFieldType DataType = ftUnknown;  // ftUnknown: decided by the sampled values
    Integer Size = 0;                 // text: declared length in bytes (0 for none); BCD: scale
    Integer Precision = 0;            // BCD: digits
    bool SizeFromValues = false;      // text: grows to the longest sampled value
    bool WidenByValues = false;       // SQLite integers: may widen or change by the sample
    Integer DisplayWidth = 0;         // characters a grid shows; 0 for the field's default
};

// What the sampled rows held in one column.
struct TColumnSample {
    int Integers = 0, Floats = 0, Texts = 0, Blobs = 0;
    Int64 MinInt = 0, MaxInt = 0;
    Integer LongestText = 0;   // bytes of the longest value as text (numbers as the engine writes them)
    Integer WidestText = 0;    // characters (code points) of the widest value as text
};

TColumnTyping SqliteColumnTyping(const std::string& declType);
TColumnTyping PgColumnTyping(Cardinal typeOid, Integer typeMod);
// The final type, size and precision of a column.
TColumnTyping SettleColumnTyping(TColumnTyping typing, const TColumnSample& sample);

} // namespace vcl
