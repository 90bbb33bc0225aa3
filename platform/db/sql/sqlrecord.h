#pragma once
// Values of SQL rows in record buffers (fieldtypes.h): a result column read into a field
// slot, a slot's value as the drivers bind it, and a result value kept exactly as the
// engine gave it, so that it can go back into a statement unchanged (keys of server tables).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db/core/dberrors.h"
#include "db/core/fieldtypes.h"
#include "db/sql/driver.h"

namespace vcl::sqlrecord {

// One result value read as a field type, by the rules every dataset over SQL results
// shares: integers and floats as the engine gave them or parsed from text (floats in
// integer columns lose their fraction), dates from text, Unix seconds or Julian days. The
// caller's callbacks make the exception for a value that does not read as the type (its
// text and the kind of value wanted) and for a whole number out of the type's range.
class TValueReader {
public:
    using TInvalid = std::function<EDatabaseError(std::string_view value, const char* kind)>;
    using TOutOfRange = std::function<EDatabaseError(Int64 value, const char* typeName)>;

    TValueReader(const TSqlValues& values, int column, TFieldType type, TInvalid invalid, TOutOfRange outOfRange);

    // ftSmallint, ftWord, ftInteger and ftAutoInc checked against their range; ftLargeint.
    Int64 Whole() const;
    bool Boolean() const;
    // ftBCD as its value times Currency::Scale.
    Int64 Decimal() const;
    // ftFloat, ftCurrency (which also reads money text).
    double Float() const;
    TDateTime DateTime() const;
    // ftDate as its day number, ftTime as milliseconds of the day.
    std::int32_t Date() const;
    std::int32_t Time() const;

private:
    Int64 AnyWhole() const;

    const TSqlValues& FValues;
    int FColumn;
    TSqlValueKind FKind;
    TFieldType FType;
    TInvalid FInvalid;
    TOutOfRange FOutOfRange;
};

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
