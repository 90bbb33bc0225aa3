#pragma once
// Internal: how the batch move turns the fields of any dataset into fields of a table, and
// moves one value from a source field into a table field.

#include <string>

#include "db/core/defs.h"
#include "db/core/fields.h"

namespace vcl::dbi {

// Adds to `defs` the field a new table of `driver` (szPARADOX, szDBASE) gets, under `name`,
// for the values of `source`. Raises EDatabaseError for a type such a table cannot hold.
void DefineCopiedField(TFieldDefs& defs, const std::string& name, const TField& source, const std::string& driver);

// Why `dest` cannot take the current value of `source`, as the end of "Field 'X' of table
// 'T' cannot take ..."; empty when it can (conversions the field itself refuses are only
// found by CopyFieldValue).
std::string Misfit(const TField& source, const TField& dest);

// Stores the current value of `source` in `dest`, which is being edited. Raises what the
// field raises for a value it refuses (EConvertError, EDatabaseError).
void CopyFieldValue(const TField& source, TField& dest);

} // namespace vcl::dbi
