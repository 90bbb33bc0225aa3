/*
 * Gives typed access to single columns of a dataset's current record and keeps the ordered list of
 * those columns. A read takes the buffer from ReadBuffer, tests the null flag and decodes the
 * bytes at the field's slot. A write goes through BeginWrite, encodes the value, runs Validate and
 * ends with EndWrite; StoreValue wraps this and puts the old bytes back if validation throws. Bind
 * has to supply the slot first, and FDataType decides how the bytes are laid out. Blob contents
 * travel through the dataset's GetBlobData and SetBlobData instead.
 */
#include "db/core/fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "db/core/dataset.h"
#include "db/core/dbconsts.h"
#include "rtl/datetime.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vcl {

// ---- TField ----

TField::TField(TComponent* owner) : TComponent(owner) {}

// Leaves the dataset's list, which holds bare pointers and would otherwise keep one to a destroyed
// field.
TField::~TField() {
    if (FDataSet) FDataSet->FFields.Remove(this);
}

void TField::Publish(TPublisher<TField>& p) {
    p.Property("Alignment", &TField::Alignment, &TField::SetAlignment).Default(taLeftJustify);
    p.Property("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel)
        .Stored(&TField::HasDisplayLabel);
    p.Property("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth).Stored(&TField::HasDisplayWidth);
    p.Property("EditMask", &TField::EditMask, &TField::SetEditMask);
    p.Property("FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(fkData);
    p.Property("FieldName", &TField::FieldName, &TField::SetFieldName);
    p.Property("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(false);
    p.Property("Required", &TField::Required, &TField::SetRequired).Default(false);
    p.Property("Visible", &TField::Visible, &TField::SetVisible).Default(true);
    p.Property("OnChange", &TField::OnChange, &TField::SetOnChange);
    p.Property("OnGetText", &TField::OnGetText, &TField::SetOnGetText);
    p.Property("OnSetText", &TField::OnSetText, &TField::SetOnSetText);
    p.Property("OnValidate", &TField::OnValidate, &TField::SetOnValidate);
}

void TField::SetDataSet(TDataSet* dataset) {
    if (dataset == FDataSet) return;
    // Default fields join while the dataset is opening.
    if (FDataSet && FDataSet->State() != dsOpening) FDataSet->CheckInactive();
    // Both datasets are checked before anything changes, so a refusal leaves the field where it
    // was.
    if (dataset && dataset->State() != dsOpening) dataset->CheckInactive();
    if (FDataSet) FDataSet->FFields.Remove(this);
    FDataSet = dataset;
    if (FDataSet) FDataSet->FFields.Add(this);
}

TComponent* TField::GetParentComponent() const { return FDataSet; }

void TField::SetFieldName(const std::string& name) {
    // Runs before the assignment, so the old name stays if the check raises. SetSize and
    // SetFieldKind follow the same order.
    if (FDataSet && FDataSet->Active()) FDataSet->CheckInactive();
    FFieldName = name;
}

void TField::SetSize(Integer size) {
    if (FDataSet && FDataSet->Active()) FDataSet->CheckInactive();
    FSize = size;
}

void TField::SetFieldKind(TFieldKind kind) {
    if (FDataSet && FDataSet->Active()) FDataSet->CheckInactive();
    FFieldKind = kind;
}

// A width set explicitly wins. Otherwise a string field uses its size, but at least 1, and other
// types use 10: a string field of size 20 is 20 wide, one of size 0 is 1 wide.
Integer TField::DisplayWidth() const {
    if (FDisplayWidth > 0) return FDisplayWidth;
    if (IsStringType(FDataType)) return std::max<Integer>(FSize, 1);
    return 10;
}

// The position lives in the dataset's list and not in the field, so a field without a dataset has
// index -1.
Integer TField::Index() const { return FDataSet ? FDataSet->FFields.IndexOf(this) : -1; }

void TField::SetIndex(Integer index) {
    if (FDataSet) FDataSet->FFields.SetFieldIndex(this, index);
}

// Calculated fields can be modified just while the dataset is calculating, and lookup fields not
// at all. For the rest the dataset decides, provided that the field is not read-only.
bool TField::CanModify() const {
    return !FReadOnly && FDataSet && FFieldKind != fkLookup &&
           (Calculated() ? FDataSet->State() == dsCalcFields || FDataSet->State() == dsInternalCalc
                         : FDataSet->CanModify());
}

// Ties the field to its place in the record layout. A negative slot index means unbound:
// ReadBuffer then gives null and BeginWrite raises.
void TField::Bind(int slotIndex, Integer fieldNo) {
    FSlotIndex = slotIndex;
    FFieldNo = fieldNo;
}

// Needs a dataset and a bound slot and tests neither, so call it after ReadBuffer has given a
// buffer or BeginWrite has returned.
const TFieldSlot& TField::Slot() const { return FDataSet->Layout().Slot(FSlotIndex); }

// Null means that there is no record to read; the typed getters answer it as they answer a null
// value.
const std::uint8_t* TField::ReadBuffer() const {
    if (!FDataSet || FSlotIndex < 0) return nullptr;
    return FDataSet->ActiveBuffer();
}

// Checks that the field may be written now, starts an edit if needed and returns the record buffer
// to change. It raises when there is no dataset, no slot, an unsuitable state or a read-only
// field. Pair it with EndWrite once the value is accepted.
std::uint8_t* TField::BeginWrite() {
    if (!FDataSet) DatabaseError(Format(dbconsts::SNoDataSet, {DisplayName()}));
    if (FSlotIndex < 0) DatabaseError(dbconsts::SDataSetClosed);
    TDataSetState st = FDataSet->State();
    bool calcState = st == dsCalcFields || st == dsInternalCalc;
    // While the dataset is calculating, just calculated fields may be written. Otherwise the
    // dataset must be editing, inserting or setting a search key.
    if (calcState ? !Calculated() : (st != dsEdit && st != dsInsert && st != dsSetKey)) {
        // Assigning to a field while browsing starts the edit implicitly, so callers need not call
        // Edit() themselves.
        if (!calcState && (st == dsBrowse) && FDataSet->CanModify()) {
            FDataSet->Edit();
        } else {
            DatabaseError(dbconsts::SNotEditing);
        }
    }
    // Read-only is ignored while calculating, since a read-only calculated field must still
    // receive its result.
    if (FReadOnly && !calcState) DatabaseError(Format(dbconsts::SFieldReadOnly, {DisplayName()}));
    // Fetched after the possible Edit() above, so the pointer belongs to the state in which the
    // write happens.
    return FDataSet->EditBuffer();
}

// Reports the change to the dataset. It is reached just after Validate has returned, so a rejected
// value is not announced.
void TField::EndWrite() { FDataSet->FieldChanged(this); }

// Runs `write` on the record buffer as one step that either holds or is undone. `write` receives
// the buffer and the slot and must set both the data bytes and the null flag.
template <typename Write>
void TField::StoreValue(Write write) {
    std::uint8_t* b = BeginWrite();
    const TFieldSlot& s = Slot();
    // The data bytes and the null flag are saved separately because the restore below has to bring
    // back both.
    std::vector<std::uint8_t> saved(b + s.Offset, b + s.Offset + s.DataSize);
    bool wasNull = record::IsNull(b, s);
    write(b, s);
    try {
        // Validation comes after the write so that an OnValidate handler reads the new value
        // through the field itself.
        Validate();
    } catch (...) {
        std::memcpy(b + s.Offset, saved.data(), saved.size());
        record::SetNull(b, s, wasNull);
        throw;
    }
    EndWrite();
}

// With no buffer to read from, the field counts as null.
bool TField::IsNull() const {
    const std::uint8_t* b = ReadBuffer();
    return !b || record::IsNull(b, Slot());
}

void TField::Clear() {
    // Blob contents are kept by the dataset, so clearing means storing empty contents there.
    if (IsBlob()) {
        FDataSet->SetBlobData(this, {});
        return;
    }
    std::uint8_t* b = BeginWrite();
    // The old bytes are wiped as well as flagged, so a null slot holds no remains of the former
    // value.
    std::memset(b + Slot().Offset, 0, static_cast<size_t>(Slot().DataSize));
    record::SetNull(b, Slot(), true);
    Validate();
    EndWrite();
}

// Read-only fields are exempt, because a user could not supply the missing value.
void TField::CheckRequired() const {
    if (FRequired && !ReadOnly() && IsNull()) DatabaseError(Format(dbconsts::SFieldRequired, {DisplayName()}));
}

void TField::Validate() { FOnValidate(this); }

// Raises EConvertError, not EDatabaseError. `pattern` must take the rejected text first and the
// field name second.
void TField::ConvertError(const char* pattern, const std::string& value) const {
    throw EConvertError(Format(pattern, {value, DisplayName()}));
}

// A closed dataset is not told.
void TField::PropertyChanged() {
    if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(deLayoutChange, 0);
}

// The base versions of AsString and GetText call each other for a non-null value, so a concrete
// class has to override at least one of them or reading would not end.
std::string TField::AsString() const { return GetText(false); }
void TField::SetAsString(const std::string&) { DatabaseError("Field '" + DisplayName() + "' cannot be set from text"); }
// This and the similar accessors below are the answer for conversions a class does not support; a
// field class overrides those that make sense for it.
Integer TField::AsInteger() const { throw EDatabaseError("Field '" + DisplayName() + "' cannot be read as Integer"); }
void TField::SetAsInteger(Integer) { throw EDatabaseError("Field '" + DisplayName() + "' cannot be set as Integer"); }
double TField::AsFloat() const { throw EDatabaseError("Field '" + DisplayName() + "' cannot be read as Float"); }
void TField::SetAsFloat(double) { throw EDatabaseError("Field '" + DisplayName() + "' cannot be set as Float"); }
TDateTime TField::AsDateTime() const { throw EDatabaseError("Field '" + DisplayName() + "' cannot be read as DateTime"); }
void TField::SetAsDateTime(TDateTime) { throw EDatabaseError("Field '" + DisplayName() + "' cannot be set as DateTime"); }
bool TField::AsBoolean() const { throw EDatabaseError("Field '" + DisplayName() + "' cannot be read as Boolean"); }
void TField::SetAsBoolean(bool) { throw EDatabaseError("Field '" + DisplayName() + "' cannot be set as Boolean"); }
Variant TField::AsVariant() const { return IsNull() ? Variant::Null() : Variant(AsString()); }

// Chooses the setter by the type of the variant, not of the field, and leaves the conversion to
// the field class. A string "12" given to an integer field goes to SetAsString and is parsed
// there.
void TField::SetAsVariant(const Variant& value) {
    if (value.IsNullOrEmpty()) {
        Clear();
        return;
    }
    switch (value.VarType()) {
    case varString: SetAsString(value.AsString()); break;
    case varBoolean: SetAsBoolean(value.AsBoolean()); break;
    case varDate: SetAsDateTime(value.AsDateTime()); break;
    case varDouble:
    case varSingle: SetAsFloat(value.AsFloat()); break;
    case varCurrency: SetAsCurrency(value.AsCurrency()); break;
    // The remaining variant types, such as the integer ones, are passed on as 64-bit values.
    default: SetAsLargeInt(value.AsInt64()); break;
    }
}

// Reads the value while the dataset is briefly put in the state dsOldValue, so the ordinary
// getters do the decoding. Outside dsEdit the current value is returned.
Variant TField::OldValue() const {
    if (!FDataSet || FDataSet->State() != dsEdit) return AsVariant();
    auto* ds = FDataSet;
    TDataSetState saved = ds->FState;
    // Set directly on the member to avoid a real state change. Both ways out must restore it, or
    // the dataset would stay in dsOldValue.
    ds->FState = dsOldValue;
    Variant v;
    try {
        v = AsVariant();
    } catch (...) {
        ds->FState = saved;
        throw;
    }
    ds->FState = saved;
    return v;
}

// Without a format of its own a field shows its value as a string.
std::string TField::GetText(bool) const { return IsNull() ? std::string() : AsString(); }

// An OnGetText handler replaces GetText altogether. The text starts empty, so a handler that
// leaves it alone shows a blank, even if the field has a value.
std::string TField::GetTextThroughEvent(bool displayText) const {
    if (FOnGetText) {
        std::string text;
        FOnGetText(const_cast<TField*>(this), text, displayText);
        return text;
    }
    return GetText(displayText);
}

void TField::SetText(const std::string& text) {
    // A handler takes over the whole assignment; unless it sets the field, nothing is stored.
    if (FOnSetText) FOnSetText(this, text);
    else SetAsString(text);
}

// Copies by way of a variant, so fields of different types can be assigned when the target can
// convert the value. A null source clears the field.
void TField::Assign(TPersistent* source) {
    if (!source) {
        Clear();
        return;
    }
    if (auto* f = dynamic_cast<TField*>(source)) {
        SetAsVariant(f->AsVariant());
        return;
    }
    inherited::Assign(source);
}

// ---- TStringField ----

TStringField::TStringField(TComponent* owner) : TField(owner) {
    FDataType = ftString;
    // A starting size, which CreateField replaces with the definition's.
    FSize = 20;
}

std::string TStringField::AsString() const {
    const std::uint8_t* b = ReadBuffer();
    if (!b || record::IsNull(b, Slot())) return {};
    return record::Text(b, Slot());
}

// An empty string is stored as null, so the two cannot be told apart when read back.
void TStringField::SetAsString(const std::string& value) {
    StoreValue([&](std::uint8_t* b, const TFieldSlot& s) {
        record::PutText(b, s, value);
        record::SetNull(b, s, value.empty());
    });
}

// Text that does not parse raises EConvertError instead of giving 0.
Integer TStringField::AsInteger() const {
    std::string s = AsString();
    Integer n;
    if (!TryStrToInt(s, n)) ConvertError(dbconsts::SInvalidIntegerValue, s);
    return n;
}

double TStringField::AsFloat() const {
    std::string s = AsString();
    long double v;
    if (!TryStrToFloat(s, v)) ConvertError(dbconsts::SInvalidFloatValue, s);
    return static_cast<double>(v);
}

void TStringField::SetAsFloat(double v) { SetAsString(FloatToStr(v)); }

// Looks at the first character alone: "yes" and "True" are true, while "1", "no" and an empty or
// null value are false.
bool TStringField::AsBoolean() const {
    std::string s = AsString();
    if (s.empty()) return false;
    // The inner cast matters because toupper is undefined for negative values, which a plain char
    // may hold.
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return c == 'T' || c == 'Y';
}

TDateTime TStringField::AsDateTime() const { return StrToDateTime(AsString()); }
void TStringField::SetAsDateTime(TDateTime v) { SetAsString(DateTimeToStr(v)); }

Variant TStringField::AsVariant() const { return IsNull() ? Variant::Null() : Variant(AsString()); }

// ---- numeric fields ----

TNumericField::TNumericField(TComponent* owner) : TField(owner) { FAlignment = taRightJustify; }

// Each constructor sets FDataType after its base has done so, and the last value stays. One class
// body serves all integer widths by switching on that type.
TIntegerField::TIntegerField(TComponent* owner) : TNumericField(owner) { FDataType = ftInteger; }
TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner) { FDataType = ftSmallint; }
TWordField::TWordField(TComponent* owner) : TIntegerField(owner) { FDataType = ftWord; }
TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner) { FDataType = ftAutoInc; }
TLargeintField::TLargeintField(TComponent* owner) : TIntegerField(owner) { FDataType = ftLargeint; }

// Widens the stored integer to 64 bits, with null read as 0. The type matters for the sign as well
// as the width: the bytes FF FF are -1 in a smallint field and 65535 in a word field.
Int64 TIntegerField::ReadInt() const {
    const std::uint8_t* b = ReadBuffer();
    if (!b || record::IsNull(b, Slot())) return 0;
    switch (FDataType) {
    case ftSmallint: return record::Get<std::int16_t>(b, Slot());
    case ftWord: return record::Get<std::uint16_t>(b, Slot());
    case ftLargeint: return record::Get<std::int64_t>(b, Slot());
    default: return record::Get<std::int32_t>(b, Slot());
    }
}

// All integer writes meet here, so range and width are handled once.
void TIntegerField::WriteInt(Int64 v) {
    Int64 lo = StorageMin(), hi = StorageMax();
    // Both limits at 0 mean that none is set. If either is set, both apply: a minimum of -5 with
    // the maximum left at 0 allows -5 to 0. The limits can narrow the storage range but not widen
    // it.
    if (FMinValue != 0 || FMaxValue != 0) {
        lo = std::max<Int64>(lo, FMinValue);
        hi = std::min<Int64>(hi, FMaxValue);
    }
    // Tested before StoreValue, so a value out of range neither touches the record nor starts an
    // edit.
    if (v < lo || v > hi)
        throw EDatabaseError(Format(dbconsts::SFieldRangeError, {IntToStr(v), DisplayName(), IntToStr(lo), IntToStr(hi)}));
    StoreValue([&](std::uint8_t* b, const TFieldSlot& s) {
        switch (FDataType) {
        case ftSmallint: record::Put<std::int16_t>(b, s, static_cast<std::int16_t>(v)); break;
        case ftWord: record::Put<std::uint16_t>(b, s, static_cast<std::uint16_t>(v)); break;
        case ftLargeint: record::Put<std::int64_t>(b, s, v); break;
        default: record::Put<std::int32_t>(b, s, static_cast<std::int32_t>(v)); break;
        }
        record::SetNull(b, s, false);
    });
}

// Rounds first, so the range check sees the whole number that would be stored.
void TIntegerField::SetAsFloat(double v) { WriteInt(static_cast<Int64>(Round(v))); }

std::string TIntegerField::AsString() const { return IsNull() ? std::string() : IntToStr(ReadInt()); }

void TIntegerField::SetAsString(const std::string& value) {
    // Empty text means null and not 0.
    if (value.empty()) {
        Clear();
        return;
    }
    Int64 n;
    if (!TryStrToInt64(value, n)) ConvertError(dbconsts::SInvalidIntegerValue, value);
    WriteInt(n);
}

std::string TIntegerField::GetText(bool displayText) const {
    if (IsNull()) return {};
    // The edit format applies just to text for editing, and then only if one is set; in the other
    // cases the display format is used.
    const std::string& fmt = displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
    if (fmt.empty()) return IntToStr(ReadInt());
    return FormatFloat(fmt, static_cast<long double>(ReadInt()));
}

Variant TIntegerField::AsVariant() const {
    if (IsNull()) return Variant::Null();
    // 64-bit fields keep their full width in the variant; the narrower types fit an int.
    if (FDataType == ftLargeint) return Variant(ReadInt());
    return Variant(static_cast<int>(ReadInt()));
}

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) { FDataType = ftFloat; }

TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
    FDataType = ftCurrency;
    // Affects the text form alone: the value is still stored as a double like that of its base
    // class.
    FCurrency = true;
}

double TFloatField::AsFloat() const {
    const std::uint8_t* b = ReadBuffer();
    if (!b || record::IsNull(b, Slot())) return 0;
    return record::Get<double>(b, Slot());
}

void TFloatField::SetAsFloat(double v) {
    // As with integer fields, two zero limits mean no range. Values equal to a limit are accepted.
    if ((FMinValue != 0 || FMaxValue != 0) && (v < FMinValue || v > FMaxValue))
        throw EDatabaseError(Format(dbconsts::SFieldRangeError,
                                    {FloatToStr(v), DisplayName(), FloatToStr(FMinValue), FloatToStr(FMaxValue)}));
    StoreValue([&](std::uint8_t* b, const TFieldSlot& s) {
        record::Put<double>(b, s, v);
        record::SetNull(b, s, false);
    });
}

Integer TFloatField::AsInteger() const {
    double v = AsFloat();
    // Whole numbers (what integer columns of number fields hold) need no rounding.
    if (v >= INT32_MIN && v <= INT32_MAX) {
        // The cast is reached just for values an int can hold, because converting a larger double
        // would be undefined. 7.0 returns 7 here, while 7.5 truncates to 7, differs and goes on to
        // Round.
        auto whole = static_cast<Integer>(v);
        if (whole == v) return whole;
    }
    return static_cast<Integer>(Round(v));
}

std::string TFloatField::AsString() const { return IsNull() ? std::string() : FloatToStr(AsFloat()); }

void TFloatField::SetAsString(const std::string& value) {
    if (value.empty()) {
        Clear();
        return;
    }
    long double v;
    if (!TryStrToFloat(value, v)) ConvertError(dbconsts::SInvalidFloatValue, value);
    SetAsFloat(static_cast<double>(v));
}

// An explicit format wins, then the currency form, then the general form with FPrecision digits.
std::string TFloatField::GetText(bool displayText) const {
    if (IsNull()) return {};
    double v = AsFloat();
    const std::string& fmt = displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
    if (!fmt.empty()) return FormatFloat(fmt, v);
    if (FCurrency) {
        if (displayText) return FloatToStrF(v, ffCurrency, FPrecision, FormatSettings().CurrencyDecimals);
        // Text for editing uses fixed notation instead of the currency form, so the user gets a
        // plain number to change.
        return FloatToStrF(v, ffFixed, FPrecision, FormatSettings().CurrencyDecimals);
    }
    return FloatToStrF(v, ffGeneral, FPrecision, 0);
}

Variant TFloatField::AsVariant() const {
    if (IsNull()) return Variant::Null();
    // Hands out a Currency variant, so a receiving field is set through SetAsCurrency.
    if (FDataType == ftCurrency) return Variant(AsCurrency());
    return Variant(AsFloat());
}

// Keeps its value as the raw 64-bit integer of a Currency, so storing and reading it back involves
// no floating point conversion.
TBCDField::TBCDField(TComponent* owner) : TNumericField(owner) {
    FDataType = ftBCD;
    FSize = 4;
}

Currency TBCDField::AsCurrency() const {
    const std::uint8_t* b = ReadBuffer();
    if (!b || record::IsNull(b, Slot())) return {};
    return Currency::FromRaw(record::Get<std::int64_t>(b, Slot()));
}

// Applies no range test of its own; OnValidate can still reject the value, in which case
// StoreValue restores the old one.
void TBCDField::SetAsCurrency(Currency v) {
    StoreValue([&](std::uint8_t* b, const TFieldSlot& s) {
        record::Put<std::int64_t>(b, s, v.Raw);
        record::SetNull(b, s, false);
    });
}

Integer TBCDField::AsInteger() const { return static_cast<Integer>(Round(AsCurrency().ToExtended())); }

std::string TBCDField::AsString() const { return IsNull() ? std::string() : CurrToStr(AsCurrency()); }

void TBCDField::SetAsString(const std::string& value) {
    if (value.empty()) {
        Clear();
        return;
    }
    Currency c;
    if (!TryStrToCurr(value, c)) ConvertError(dbconsts::SInvalidFloatValue, value);
    SetAsCurrency(c);
}

// With no format set, text for editing comes from CurrToStr and bypasses the floating point
// formatter.
std::string TBCDField::GetText(bool displayText) const {
    if (IsNull()) return {};
    long double v = AsCurrency().ToExtended();
    const std::string& fmt = displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
    if (!fmt.empty()) return FormatFloat(fmt, v);
    if (FCurrency && displayText) return FloatToStrF(v, ffCurrency, 18, FormatSettings().CurrencyDecimals);
    return CurrToStr(AsCurrency());
}

Variant TBCDField::AsVariant() const { return IsNull() ? Variant::Null() : Variant(AsCurrency()); }

// ---- TBooleanField ----

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) { FDataType = ftBoolean; }

// Splits "Yes;No" into the text for true and the text for false. Without a semicolon the whole
// string is the true text and the false text is empty.
void TBooleanField::SetDisplayValues(const std::string& v) {
    auto semi = v.find(';');
    std::string t = semi == std::string::npos ? v : v.substr(0, semi);
    std::string f = semi == std::string::npos ? std::string() : v.substr(semi + 1);
    // If both parts are empty, as for "" or ";", the standard words are used, while FDisplayValues
    // keeps what the caller gave.
    if (t.empty() && f.empty()) {
        t = "True";
        f = "False";
    }
    FDisplayValues = v;
    FTrueText = t;
    FFalseText = f;
    PropertyChanged();
}

bool TBooleanField::AsBoolean() const {
    const std::uint8_t* b = ReadBuffer();
    if (!b || record::IsNull(b, Slot())) return false;
    // Any byte other than zero counts as true; SetAsBoolean writes 1 or 0.
    return record::Get<std::uint8_t>(b, Slot()) != 0;
}

void TBooleanField::SetAsBoolean(bool v) {
    StoreValue([&](std::uint8_t* b, const TFieldSlot& s) {
        record::Put<std::uint8_t>(b, s, v ? 1 : 0);
        record::SetNull(b, s, false);
    });
}

std::string TBooleanField::AsString() const {
    if (IsNull()) return {};
    return AsBoolean() ? FTrueText : FFalseText;
}

// Accepts a leading part of either display text in any case: with "Yes;No", "y" is true and "NO"
// is false. Text matching neither raises EConvertError.
void TBooleanField::SetAsString(const std::string& value) {
    if (value.empty()) {
        Clear();
        return;
    }
    auto starts = [&](const std::string& full) {
        // An empty display text matches nothing, so a field with just a true text cannot be set to
        // false from text.
        return !full.empty() && value.size() <= full.size() && SameText(full.substr(0, value.size()), value);
    };
    // The true text is tried first, so with "On;Off" the input "o" gives true.
    if (starts(FTrueText)) SetAsBoolean(true);
    else if (starts(FFalseText)) SetAsBoolean(false);
    else ConvertError(dbconsts::SInvalidBoolValue, value);
}

Variant TBooleanField::AsVariant() const { return IsNull() ? Variant::Null() : Variant(AsBoolean()); }

// ---- date and time fields ----

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner) { FDataType = ftDateTime; }
TDateField::TDateField(TComponent* owner) : TDateTimeField(owner) { FDataType = ftDate; }
TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner) { FDataType = ftTime; }

// The stored form depends on the type: a date is a whole number of days, a time is milliseconds
// since midnight, and the default is a double of days. A time of 43200000 gives 0.5, which is
// noon.
TDateTime TDateTimeField::AsDateTime() const {
    const std::uint8_t* b = ReadBuffer();
    if (!b || record::IsNull(b, Slot())) return 0;
    switch (FDataType) {
    case ftDate: return record::Get<std::int32_t>(b, Slot());
    case ftTime: return record::Get<std::int32_t>(b, Slot()) / 86400000.0;
    default: return record::Get<double>(b, Slot());
    }
}

void TDateTimeField::SetAsDateTime(TDateTime v) {
    StoreValue([&](std::uint8_t* b, const TFieldSlot& s) {
        switch (FDataType) {
        // Drops the time of day: 2.75 is stored as 2.
        case ftDate: record::Put<std::int32_t>(b, s, static_cast<std::int32_t>(std::floor(v))); break;
        case ftTime: {
            // Keeps just the part of a day, without its sign: 2.75 gives 0.75, stored as 64800000
            // milliseconds. Rounding to the nearest millisecond absorbs small errors of the
            // double.
            double frac = std::fabs(v - std::trunc(v));
            record::Put<std::int32_t>(b, s, static_cast<std::int32_t>(std::llround(frac * 86400000.0)));
            break;
        }
        default: record::Put<double>(b, s, v); break;
        }
        record::SetNull(b, s, false);
    });
}

void TDateTimeField::SetAsString(const std::string& value) {
    if (value.empty()) {
        Clear();
        return;
    }
    TDateTime d;
    // The parser follows the field type, so a date field expects a date and a time field expects a
    // time.
    bool ok = FDataType == ftDate   ? TryStrToDate(value, d)
              : FDataType == ftTime ? TryStrToTime(value, d)
                                    : TryStrToDateTime(value, d);
    if (!ok) ConvertError(dbconsts::SInvalidDateValue, value);
    SetAsDateTime(d);
}

// The display format is used for display alone. Text for editing uses the date or time pattern of
// the format settings, and a date-time field, which gets no pattern here, falls back to "c".
std::string TDateTimeField::GetText(bool displayText) const {
    if (IsNull()) return {};
    std::string fmt;
    if (displayText && !FDisplayFormat.empty()) fmt = FDisplayFormat;
    else if (FDataType == ftDate) fmt = FormatSettings().ShortDateFormat;
    else if (FDataType == ftTime) fmt = FormatSettings().LongTimeFormat;
    return FormatDateTime(fmt.empty() ? "c" : fmt, AsDateTime());
}

Variant TDateTimeField::AsVariant() const {
    return IsNull() ? Variant::Null() : Variant::FromDateTime(AsDateTime());
}

// ---- binary and blob fields ----

TBinaryField::TBinaryField(TComponent* owner) : TField(owner) { FSize = 16; }
TBytesField::TBytesField(TComponent* owner) : TBinaryField(owner) { FDataType = ftBytes; }
TVarBytesField::TVarBytesField(TComponent* owner) : TBinaryField(owner) { FDataType = ftVarBytes; }

// Returns raw bytes in a string, zeros included. A fixed-length field gives its full Size, padding
// too; a variable-length one stores a two-byte length in front and gives that many bytes.
std::string TBinaryField::AsString() const {
    const std::uint8_t* b = ReadBuffer();
    if (!b || record::IsNull(b, Slot())) return {};
    const char* p = reinterpret_cast<const char*>(b + Slot().Offset);
    if (FDataType == ftVarBytes) {
        std::uint16_t n;
        std::memcpy(&n, p, 2);
        // The stored length is capped at the slot's size, so the copy stays inside the slot.
        return std::string(p + 2, std::min<size_t>(n, static_cast<size_t>(Slot().Size)));
    }
    return std::string(p, static_cast<size_t>(Slot().Size));
}

void TBinaryField::SetAsString(const std::string& value) {
    std::uint8_t* b = BeginWrite();
    auto* p = b + Slot().Offset;
    // Longer values are cut to the field's size without an error.
    size_t n = std::min(value.size(), static_cast<size_t>(Slot().Size));
    // Clears the whole slot first, so a shorter value is followed by zeros and not by the end of
    // the former one.
    std::memset(p, 0, static_cast<size_t>(Slot().DataSize));
    if (FDataType == ftVarBytes) {
        auto len = static_cast<std::uint16_t>(n);
        // For "abc" this writes the length 3 in the first two bytes and the text from the third
        // byte on.
        std::memcpy(p, &len, 2);
        std::memcpy(p + 2, value.data(), n);
    } else {
        std::memcpy(p, value.data(), n);
    }
    record::SetNull(b, Slot(), value.empty());
    Validate();
    EndWrite();
}

// Shows a fixed marker, since the raw bytes are not readable text; AsString returns the real
// contents.
std::string TBinaryField::GetText(bool) const { return IsNull() ? std::string() : "(Bytes)"; }
Variant TBinaryField::AsVariant() const { return IsNull() ? Variant::Null() : Variant(AsString()); }

TBlobField::TBlobField(TComponent* owner) : TField(owner) { FDataType = ftBlob; }
TMemoField::TMemoField(TComponent* owner) : TBlobField(owner) { FDataType = ftMemo; }
TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner) { FDataType = ftGraphic; }

std::string TBlobField::AsString() const {
    // Without a dataset, a slot or a current record there is nothing to fetch, so the result is
    // empty.
    if (!FDataSet || FSlotIndex < 0 || !FDataSet->ActiveBuffer()) return {};
    return FDataSet->GetBlobData(this);
}

void TBlobField::SetAsString(const std::string& value) {
    // Called for its checks and the implicit Edit(); the returned buffer is not needed because the
    // dataset stores the contents.
    BeginWrite();
    FDataSet->SetBlobData(this, value);
}

// Fetches the whole contents to measure them, so avoid calling it repeatedly on large blobs.
Integer TBlobField::BlobSize() const { return static_cast<Integer>(AsString().size()); }

std::string TBlobField::GetText(bool) const {
    if (IsNull()) return "(" + std::string(FDataType == ftGraphic ? "GRAPHIC" : "BLOB") + ")";
    return "(" + std::string(FDataType == ftGraphic ? "Graphic" : "Blob") + ")";
}

// A grid shows just a marker, in upper case when the memo has contents, while an editor gets the
// full text.
std::string TMemoField::GetText(bool displayText) const {
    if (displayText) return IsNull() ? "(memo)" : "(MEMO)";
    return AsString();
}

Variant TBlobField::AsVariant() const { return IsNull() ? Variant::Null() : Variant(AsString()); }

void TBlobField::LoadFromFile(const std::string& fileName) {
    // Other programs may go on reading the file during the load but cannot write to it.
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    SetAsString(f.ReadAll());
}

void TBlobField::SaveToFile(const std::string& fileName) const {
    // Creates the file, replacing the contents of an existing one. A null blob leaves it empty.
    TFileStream f(fileName, fmCreate);
    f.WriteString(AsString());
}

// ---- field classes ----

TClass DefaultFieldClass(TFieldType type) {
    // Types that differ just in how the database names them share a class. A type without a class
    // gives null, which TFieldDef::CreateField hands on to its caller.
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid: return TStringField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger: return TIntegerField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftLargeint: return TLargeintField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftFloat: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftBCD: return TBCDField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: return TDateTimeField::StaticClass();
    case ftBytes: return TBytesField::StaticClass();
    case ftVarBytes: return TVarBytesField::StaticClass();
    // Objects of these types start out as ftBlob; CreateField then sets the exact type through
    // SetBlobType.
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob: return TBlobField::StaticClass();
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: return TMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    default: return nullptr;
    }
}

// Makes the concrete field classes known to the class registry, so they can be found by name. The
// list matches the classes DefaultFieldClass can return and should be extended together with it;
// the shared bases TNumericField and TBinaryField are left out.
void RegisterFieldClasses() {
    RegisterClasses({TStringField::StaticClass(), TSmallintField::StaticClass(), TIntegerField::StaticClass(),
                     TWordField::StaticClass(), TAutoIncField::StaticClass(), TLargeintField::StaticClass(),
                     TBooleanField::StaticClass(), TFloatField::StaticClass(), TCurrencyField::StaticClass(),
                     TBCDField::StaticClass(), TDateField::StaticClass(), TTimeField::StaticClass(),
                     TDateTimeField::StaticClass(), TBytesField::StaticClass(), TVarBytesField::StaticClass(),
                     TBlobField::StaticClass(), TMemoField::StaticClass(), TGraphicField::StaticClass()});
}

// ---- TFields ----

TField* TFields::Fields(int index) const {
    if (index < 0 || index >= Count()) DatabaseError(dbconsts::SFieldIndexError);
    return FList[static_cast<size_t>(index)];
}

// Ignores case and returns null when absent; use FieldByName where a missing field is an error.
TField* TFields::FindField(const std::string& name) const {
    for (TField* f : FList)
        if (SameText(f->FieldName(), name)) return f;
    return nullptr;
}

TField* TFields::FieldByName(const std::string& name) const {
    if (TField* f = FindField(name)) return f;
    std::string msg = Format(dbconsts::SFieldNotFound, {name});
    // Puts the dataset's name in front when it has one, as in "Orders: Field 'Qty' not found".
    if (FDataSet && !FDataSet->Name().empty()) msg = FDataSet->Name() + ": " + msg;
    throw EDatabaseError(msg);
}

// Searches by the number given to Bind, which is independent of the position in this list.
TField* TFields::FieldByNumber(int fieldNo) const {
    for (TField* f : FList)
        if (f->FieldNo() == fieldNo) return f;
    return nullptr;
}

int TFields::IndexOf(const TField* field) const {
    auto it = std::find(FList.begin(), FList.end(), field);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TFields::Add(TField* field) {
    // Fields without a name are let through, so several of them can be in the list before they are
    // named.
    if (FindField(field->FieldName()) && !field->FieldName().empty())
        DatabaseError(Format(dbconsts::SDuplicateFieldName, {field->FieldName()}));
    FList.push_back(field);
}

// Takes the pointer out of the list without freeing the field. A field that is not in the list is
// ignored.
void TFields::Remove(TField* field) {
    auto it = std::find(FList.begin(), FList.end(), field);
    if (it != FList.end()) FList.erase(it);
}

void TFields::SetFieldIndex(TField* field, int index) {
    int current = IndexOf(field);
    if (current < 0) return;
    // A position out of range is moved to the nearest end instead of raising.
    index = std::clamp(index, 0, Count() - 1);
    FList.erase(FList.begin() + current);
    // `index` is the final position, counted after the removal: moving A to 2 in A, B, C first
    // leaves B, C and then gives B, C, A.
    FList.insert(FList.begin() + index, field);
    if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(deLayoutChange, 0);
}

} // namespace vcl
