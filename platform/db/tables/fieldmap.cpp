/*
 * Converts field and index definitions into the engine's descriptions and back again, keeping no
 * state between calls. EngineField and DefineField mirror each other: which of Width, Decimals and
 * Size carries a number depends on the type group, so a change to one group's mapping has to be
 * made in both. EngineIndex and DefineIndex form the same kind of pair, with IndexDefName settling
 * the name on the way back. FieldTypeOf stands apart and maps the numeric type codes of the engine
 * API.
 */
#include "db/tables/detail/fieldmap.h"

#include "db/tables/dbi.h"
#include "db/tables/tableconsts.h"
#include "db/tables/tablefiles.h"
#include "rtl/sysutils.h"

namespace vcl::dbi {

// A text field of size 20 gets Width 20 and Size 60; a BCD field of size 4 and precision 18 gets
// Width 18 and Decimals 4. Types outside the four groups, such as ftInteger, leave these members
// at their defaults.
TEngineFieldDesc EngineField(const std::string& name, TFieldType type, Integer size, Integer precision,
                             bool required) {
    TEngineFieldDesc f;
    f.Name = name;
    f.DataType = type;
    f.Required = required;
    if (IsStringType(type)) {
        if (size <= 0) DatabaseError(Format(tableconsts::SFieldNeedsSize, {name}));
        f.Width = size;
        // Each character of a single-byte code page can take three bytes of UTF-8.
        f.Size = size * 3;
    } else if (type == ftBytes || type == ftVarBytes) {
        if (size <= 0) DatabaseError(Format(tableconsts::SFieldNeedsSize, {name}));
        f.Width = f.Size = size;
    } else if (type == ftFloat || type == ftBCD) {
        f.Width = precision;
        f.Decimals = size;
    } else if (IsBlobType(type)) {
        // Zero is accepted here, unlike for text and bytes, because it asks for the driver's
        // default.
        f.Width = size;
    }
    f.ReadOnly = type == ftAutoInc;
    return f;
}

TFieldDef* DefineField(TFieldDefs& defs, const TEngineFieldDesc& field) {
    Integer size = 0, precision = 0;
    if (IsStringType(field.DataType) || field.DataType == ftBytes || field.DataType == ftVarBytes ||
        IsBlobType(field.DataType)) {
        // Width, not Size, is read back: Size counts bytes for text, so a 20-character field would
        // return as 60.
        size = field.Width;
    } else if (field.DataType == ftFloat || field.DataType == ftBCD) {
        size = field.Decimals;
        precision = field.Width;
    }
    TFieldDef* def = defs.Add(field.Name, field.DataType, size, field.Required);
    def->SetPrecision(precision);
    // The set is read, extended and written back so that attributes Add has already given the
    // definition survive.
    TFieldAttributes attributes = def->Attributes();
    if (field.ReadOnly) attributes.Include(faReadonly);
    def->SetAttributes(attributes);
    return def;
}

TFieldType FieldTypeOf(std::uint16_t fldType, std::uint16_t subType) {
    switch (fldType) {
    case fldZSTRING: return ftString;
    case fldDATE: return ftDate;
    case fldBOOL: return ftBoolean;
    case fldINT16: return ftSmallint;
    case fldINT32: return subType == fldstAUTOINC ? ftAutoInc : ftInteger;
    case fldFLOAT: return subType == fldstMONEY ? ftCurrency : ftFloat;
    case fldBCD: return ftBCD;
    case fldBYTES: return ftBytes;
    case fldTIME: return ftTime;
    case fldTIMESTAMP: return ftDateTime;
    case fldUINT16: return ftWord;
    case fldVARBYTES: return ftVarBytes;
    case fldINT64: return ftLargeint;
    case fldBLOB:
        switch (subType) {
        case fldstMEMO: return ftMemo;
        case fldstFMTMEMO: return ftFmtMemo;
        case fldstGRAPHIC: return ftGraphic;
        case fldstOLEOBJ: return ftParadoxOle;
        case fldstDBSOLEOBJ: return ftDBaseOle;
        case fldstTYPEDBINARY: return ftTypedBinary;
        // An unlisted blob subtype still yields a usable blob type, while an unlisted main type
        // ends as ftUnknown.
        default: return ftBlob;
        }
    default: return ftUnknown;
    }
}

TEngineIndexDesc EngineIndex(const std::string& name, const std::string& fieldsOrExpression, TIndexOptions options) {
    TEngineIndexDesc ix;
    ix.Name = name;
    ix.IsExpression = options.Contains(ixExpression);
    if (ix.IsExpression) ix.Expression = fieldsOrExpression;
    else ix.Fields = fieldsOrExpression;
    ix.Primary = options.Contains(ixPrimary);
    // A primary index is unique even when the options leave out ixUnique.
    ix.Unique = options.Contains(ixUnique) || ix.Primary;
    ix.Descending = options.Contains(ixDescending);
    ix.CaseInsensitive = options.Contains(ixCaseInsensitive);
    return ix;
}

std::string IndexDefName(const TEngineIndexDesc& index, const std::string& driver) {
    // The driver matters: a primary index of another driver keeps its name.
    return index.Primary && driver == szPARADOX ? std::string() : index.Name;
}

TIndexDef* DefineIndex(TIndexDefs& defs, const TEngineIndexDesc& index, const std::string& driver) {
    TIndexOptions options;
    if (index.Primary) options.Include(ixPrimary);
    if (index.Unique || index.Primary) options.Include(ixUnique);
    if (index.Descending) options.Include(ixDescending);
    if (index.CaseInsensitive) options.Include(ixCaseInsensitive);
    if (index.IsExpression) options.Include(ixExpression);
    // An expression index is added with an empty field list and gets its expression afterwards, so
    // the definition is not given both.
    TIndexDef* def = defs.Add(IndexDefName(index, driver), index.IsExpression ? std::string() : index.Fields, options);
    if (index.IsExpression) def->SetExpression(index.Expression);
    return def;
}

} // namespace vcl::dbi
