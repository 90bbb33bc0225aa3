#pragma once
// Values of SQL rows in record buffers (fieldtypes.h): a result column read into a field
// slot, a slot's value as the drivers bind it, and a result value kept exactly as the
// engine gave it, so that it can go back into a statement unchanged (keys of server tables).

#include <cstdint>
#include <string>

#include "db/core/fieldtypes.h"
#include "db/sql/driver.h"

namespace vcl::sqlrecord {

// Reads `column` of the current row into `slot` of `record`, null flag included: text cut
// to the slot's size at a character boundary (fixed-width text without its trailing
// blanks), numbers, dates and times in the slot's form. Blob slots only get the null flag
// and 1 as their reference. Raises EDatabaseError naming `fieldName` for a value that does
// not read as the slot's type or does not fit it.
void ReadValue(const TSqlValues& values, int column, const TFieldSlot& slot, std::uint8_t* record,
               const std::string& fieldName);

// The value of `slot` in `record` as a bind value (Null when the slot is null). Blob slots
// hold no value: give their bytes apart.
TSqlBindValue BindValue(const std::uint8_t* record, const TFieldSlot& slot);

// Whether `slot` holds the same value (or null) in both records; text compares up to its end.
bool SameValue(const std::uint8_t* a, const std::uint8_t* b, const TFieldSlot& slot);

// `column` of the current row as the engine gave it: SQLite's integers, floats, text and
// blobs as they are; PostgreSQL's text untyped, for the server to read back as the
// column's type (the statement casts it).
TSqlBindValue RawValue(const TSqlValues& values, int column);

} // namespace vcl::sqlrecord
