#pragma once
// Internal: field and index definitions of datasets and the engine API as engine
// descriptions, and back.
//
// Sizes follow the classic rules: text and bytes fields give their width in characters or
// bytes as Size; float and BCD fields their digits as Precision and their decimals as Size;
// blob fields the bytes kept in the record (Paradox) as Size, 0 for the driver's default.

#include <cstdint>
#include <string>

#include "db/core/defs.h"
#include "db/engine/engine.h"

namespace vcl::dbi {

// The engine field of a new table's field. Raises EDatabaseError for a text field without
// a size.
TEngineFieldDesc EngineField(const std::string& name, TFieldType type, Integer size, Integer precision,
                             bool required);
// Adds the field definition of an engine field.
TFieldDef* DefineField(TFieldDefs& defs, const TEngineFieldDesc& field);
// The field type of a logical type and subtype of the engine API; ftUnknown when none.
TFieldType FieldTypeOf(std::uint16_t fldType, std::uint16_t subType);

// The engine index of an index definition (a Paradox primary index has no name).
TEngineIndexDesc EngineIndex(const std::string& name, const std::string& fieldsOrExpression, TIndexOptions options);
// The name an engine index has in IndexDefs: "" for a Paradox primary index.
std::string IndexDefName(const TEngineIndexDesc& index, const std::string& driver);
TIndexDef* DefineIndex(TIndexDefs& defs, const TEngineIndexDesc& index, const std::string& driver);

} // namespace vcl::dbi
