/*
 * A field stores no value of its own: it keeps a slot index, given by Bind when its dataset opens,
 * and its accessors work on that column of the dataset's record buffer. The base class declares
 * the whole set of conversions, some passing through another accessor, and derived classes
 * override the ones that suit their storage. Writes are bracketed by BeginWrite and EndWrite, with
 * StoreValue adding validation and rollback. Editing and display texts come from GetText by way of
 * the field's events, and TFields keeps the fields in order as plain pointers.
 */
#pragma once
// TField and its classes: typed access to one column of a dataset's current record.

#include <string>
#include <vector>

#include "db/core/fieldtypes.h"
#include "rtl/alignment.h"
#include "rtl/component.h"
#include "rtl/variants.h"

namespace vcl {

class TDataSet;
class TField;

VCL_ENUM(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate)

using TFieldNotifyEvent = TEvent<void(TField* Sender)>;
using TFieldGetTextEvent = TEvent<void(TField* Sender, std::string& Text, bool DisplayText)>;
using TFieldSetTextEvent = TEvent<void(TField* Sender, const std::string& Text)>;

// Starts out with no dataset, type ftUnknown and slot -1, so labels, widths and alignment can be
// kept here before there is any record to read. Value accessors depend on Bind having matched the
// field to a slot.
class TField : public TComponent {
    VCL_CLASS(TField, TComponent)
public:
    explicit TField(TComponent* owner);
    ~TField() override;

    TDataSet* DataSet() const { return FDataSet; }
    // Adds the field to `dataset`'s Fields (removing it from its previous dataset); the
    // dataset must be closed.
    void SetDataSet(TDataSet* dataset);

    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& name);
    TFieldType DataType() const { return FDataType; }
    Integer Size() const { return FSize; }
    virtual void SetSize(Integer size);
    Integer FieldNo() const { return FFieldNo; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind kind);
    // Covers two of the five kinds; fkLookup and fkAggregate fields answer false here, so test
    // FieldKind for those.
    bool Calculated() const { return FFieldKind == fkCalculated || FFieldKind == fkInternalCalc; }
    // Not a round trip for every kind: true turns an fkInternalCalc field into fkCalculated, and
    // false turns any kind, fkLookup included, into fkData.
    void SetCalculated(bool on) { SetFieldKind(on ? fkCalculated : fkData); }
    bool IsBlob() const { return IsBlobType(FDataType); }

    // An empty label means "use the field name", so a field named CUST_NO with no label shows
    // CUST_NO, and setting an empty label brings that fallback back.
    std::string DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const std::string& label) { FDisplayLabel = label; PropertyChanged(); }
    std::string DisplayName() const { return DisplayLabel(); }
    // Tells an explicit label from the fallback, which DisplayLabel's result alone cannot show.
    bool HasDisplayLabel() const { return !FDisplayLabel.empty(); }
    // Zero, the initial value, or a negative width counts as not set.
    bool HasDisplayWidth() const { return FDisplayWidth > 0; }
    Integer DisplayWidth() const;
    void SetDisplayWidth(Integer width) { FDisplayWidth = width; PropertyChanged(); }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment a) { FAlignment = a; PropertyChanged(); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; PropertyChanged(); }
    bool ReadOnly() const { return FReadOnly; }
    // ReadOnly, Required and EditMask are stored without PropertyChanged, unlike label, width,
    // alignment and visibility.
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool Required() const { return FRequired; }
    void SetRequired(bool v) { FRequired = v; }
    // Position in the dataset's Fields.
    Integer Index() const;
    void SetIndex(Integer index);
    bool CanModify() const;

    // Values of the current record (the edited one in dsEdit/dsInsert).
    bool IsNull() const;
    void Clear();
    virtual std::string AsString() const;
    virtual void SetAsString(const std::string& value);
    virtual Integer AsInteger() const;
    virtual void SetAsInteger(Integer value);
    // Widens whatever AsInteger returns, so a class whose values can exceed Integer must override
    // this together with SetAsLargeInt, as TIntegerField does.
    virtual Int64 AsLargeInt() const { return AsInteger(); }
    virtual void SetAsLargeInt(Int64 value) { SetAsInteger(static_cast<Integer>(value)); }
    virtual double AsFloat() const;
    virtual void SetAsFloat(double value);
    // Both currency conversions pass through double, which holds only about 15 significant digits.
    // TBCDField turns the direction round and makes the currency accessors the primary ones.
    virtual Currency AsCurrency() const { return Currency::FromDouble(AsFloat()); }
    virtual void SetAsCurrency(Currency value) { SetAsFloat(static_cast<double>(value.ToExtended())); }
    virtual TDateTime AsDateTime() const;
    virtual void SetAsDateTime(TDateTime value);
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool value);
    virtual Variant AsVariant() const;
    virtual void SetAsVariant(const Variant& value);
    // Value and SetValue are not virtual; they reach the derived class through AsVariant and
    // SetAsVariant, so those two are the ones to override.
    Variant Value() const { return AsVariant(); }
    void SetValue(const Variant& v) { SetAsVariant(v); }
    // The value before the current edit (dsEdit), or the current value.
    Variant OldValue() const;

    // Text for editing (Text) and for display (DisplayText), through OnGetText when set.
    std::string Text() const { return GetTextThroughEvent(false); }
    void SetText(const std::string& text);
    std::string DisplayText() const { return GetTextThroughEvent(true); }
    std::string EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& m) { FEditMask = m; }

    // Raises EDatabaseError "Field 'X' must have a value" for a required null field.
    void CheckRequired() const;
    // Runs OnValidate; the dataset calls it before storing a new value.
    void Validate();

    TFieldNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(TFieldNotifyEvent e) { FOnChange = std::move(e); }
    TFieldNotifyEvent OnValidate() const { return FOnValidate; }
    void SetOnValidate(TFieldNotifyEvent e) { FOnValidate = std::move(e); }
    TFieldGetTextEvent OnGetText() const { return FOnGetText; }
    void SetOnGetText(TFieldGetTextEvent e) { FOnGetText = std::move(e); }
    TFieldSetTextEvent OnSetText() const { return FOnSetText; }
    void SetOnSetText(TFieldSetTextEvent e) { FOnSetText = std::move(e); }

    // Binding to the dataset's record layout, done when the dataset opens.
    void Bind(int slotIndex, Integer fieldNo);
    int SlotIndex() const { return FSlotIndex; }

    void Assign(TPersistent* source) override;
    TComponent* GetParentComponent() const override;

    // Static, so it is not overridden: each class that declares a Publish registers its own
    // properties through a publisher of its own type.
    static void Publish(TPublisher<TField>& p);

protected:
    // The hook for a class's own formatting. Text and DisplayText reach it through
    // GetTextThroughEvent, so an override here needs no event handling.
    virtual std::string GetText(bool displayText) const;
    // The slot and buffer of the record the field reads now; null buffer when there is none.
    const std::uint8_t* ReadBuffer() const;
    const TFieldSlot& Slot() const;
    // Stores into the edited record: marks it modified and notifies.
    std::uint8_t* BeginWrite();
    // Closes a BeginWrite; the bytes must already be in the buffer, because this is the step that
    // tells others about the change.
    void EndWrite();
    // Stores a value with `write(buffer, slot)` (which also sets or clears the null flag),
    // runs OnValidate, and puts the previous value back when validation refuses it.
    template <typename Write>
    void StoreValue(Write write);
    // Never returns, so a conversion that fails can end with this call and needs no dummy result
    // after it.
    [[noreturn]] void ConvertError(const char* pattern, const std::string& value) const;
    // Changes only the type tag. A slot already laid out for the old type keeps its size and
    // offset.
    void SetDataType(TFieldType t) { FDataType = t; }
    void PropertyChanged();

    // Lets the dataset set the binding and the back pointer directly, so changes to these members
    // have to be checked against TDataSet too.
    friend class TDataSet;
    // A plain pointer back to the dataset, null while the field is not attached.
    TDataSet* FDataSet = nullptr;
    std::string FFieldName;
    std::string FDisplayLabel;
    std::string FEditMask;
    TFieldType FDataType = ftUnknown;
    Integer FSize = 0;
    Integer FFieldNo = 0;
    Integer FDisplayWidth = 0;
    TFieldKind FFieldKind = fkData;
    TAlignment FAlignment = taLeftJustify;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FRequired = false;
    // Index into the record layout's slots, as TRecordLayout::Add numbers them from 0; -1 marks a
    // field that is not bound.
    int FSlotIndex = -1;
    TFieldNotifyEvent FOnChange, FOnValidate;
    TFieldGetTextEvent FOnGetText;
    TFieldSetTextEvent FOnSetText;

private:
    std::string GetTextThroughEvent(bool displayText) const;
};

// The column's text is the primary value: numbers, booleans and dates are converted to and from
// it.
class TStringField : public TField {
    VCL_CLASS(TStringField, TField)
public:
    explicit TStringField(TComponent* owner);
    std::string AsString() const override;
    void SetAsString(const std::string& value) override;
    Integer AsInteger() const override;
    // Goes through the virtual SetAsString, so 42 is stored as the text "42" under the same rules
    // as any other text.
    void SetAsInteger(Integer v) override { SetAsString(std::to_string(v)); }
    double AsFloat() const override;
    void SetAsFloat(double v) override;
    bool AsBoolean() const override;
    // Writes a single letter, so a boolean fits a column as short as one byte.
    void SetAsBoolean(bool v) override { SetAsString(v ? "T" : "F"); }
    TDateTime AsDateTime() const override;
    void SetAsDateTime(TDateTime v) override;
    Variant AsVariant() const override;
    static void Publish(TPublisher<TStringField>& p) {
        p.Property("Size", &TStringField::Size, &TStringField::SetSize).Default(20);
    }
};

// Holds the two format strings shared by the integer, float and fixed-point classes; how they are
// applied is left to each class's GetText.
class TNumericField : public TField {
    VCL_CLASS(TNumericField, TField)
public:
    explicit TNumericField(TComponent* owner);
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& f) { FDisplayFormat = f; PropertyChanged(); }
    const std::string& EditFormat() const { return FEditFormat; }
    // Unlike SetDisplayFormat this raises no PropertyChanged.
    void SetEditFormat(const std::string& f) { FEditFormat = f; }
    static void Publish(TPublisher<TNumericField>& p) {
        // Alignment is published with a right-justified default here, whereas TField initialises
        // FAlignment to taLeftJustify.
        p.Property("Alignment", &TNumericField::Alignment, &TNumericField::SetAlignment).Default(taRightJustify);
        p.Property("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat);
        p.Property("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
    }

protected:
    std::string FDisplayFormat, FEditFormat;
};

// Handles every integer width in one place: ReadInt and WriteInt carry values as Int64, and the
// derived classes supply no more than a constructor and, where it differs, the storage range.
class TIntegerField : public TNumericField {
    VCL_CLASS(TIntegerField, TNumericField)
public:
    explicit TIntegerField(TComponent* owner);
    // Narrows to Integer. For a TLargeintField with values beyond that range use AsLargeInt, which
    // returns the value whole.
    Integer AsInteger() const override { return static_cast<Integer>(ReadInt()); }
    void SetAsInteger(Integer v) override { WriteInt(v); }
    Int64 AsLargeInt() const override { return ReadInt(); }
    void SetAsLargeInt(Int64 v) override { WriteInt(v); }
    // Exact up to 2 to the power 53; larger 64-bit values are rounded to the nearest double.
    double AsFloat() const override { return static_cast<double>(ReadInt()); }
    void SetAsFloat(double v) override;
    std::string AsString() const override;
    void SetAsString(const std::string& value) override;
    Variant AsVariant() const override;
    bool AsBoolean() const override { return ReadInt() != 0; }
    Integer MinValue() const { return FMinValue; }
    // The limits are of type Integer even for a TLargeintField, so they cannot express a bound
    // outside that range. Both start at 0, which stands for no limit, so a range of exactly 0 to 0
    // cannot be asked for.
    void SetMinValue(Integer v) { FMinValue = v; }
    Integer MaxValue() const { return FMaxValue; }
    void SetMaxValue(Integer v) { FMaxValue = v; }
    static void Publish(TPublisher<TIntegerField>& p) {
        // The defaults repeat the initialisers of FMinValue and FMaxValue; change them together.
        p.Property("MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue).Default(0);
        p.Property("MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue).Default(0);
    }

protected:
    std::string GetText(bool displayText) const override;
    Int64 ReadInt() const;
    // Takes Int64 so that a value too big for the column arrives intact and can be compared with
    // the storage range before it is narrowed. For example, 40000 meant for a TSmallintField is
    // still 40000 here and exceeds its StorageMax of 32767.
    void WriteInt(Int64 v);
    // The range the storage type holds; MinValue/MaxValue narrow it when either is set.
    virtual Int64 StorageMin() const { return INT32_MIN; }
    virtual Int64 StorageMax() const { return INT32_MAX; }
    Integer FMinValue = 0, FMaxValue = 0;
};

class TSmallintField : public TIntegerField {
    VCL_CLASS(TSmallintField, TIntegerField)
public:
    explicit TSmallintField(TComponent* owner);
protected:
    // The signed two-byte range, -32768 to 32767, matching the 2 bytes the record layout gives
    // ftSmallint.
    Int64 StorageMin() const override { return INT16_MIN; }
    Int64 StorageMax() const override { return INT16_MAX; }
};

class TWordField : public TIntegerField {
    VCL_CLASS(TWordField, TIntegerField)
public:
    explicit TWordField(TComponent* owner);
protected:
    // Same two bytes as a smallint but unsigned, 0 to 65535: 40000 fits here, while -1 falls below
    // the minimum.
    Int64 StorageMin() const override { return 0; }
    Int64 StorageMax() const override { return UINT16_MAX; }
};

// Inherits the 32-bit range unchanged, in line with the 4 bytes of an ftAutoInc slot.
class TAutoIncField : public TIntegerField {
    VCL_CLASS(TAutoIncField, TIntegerField)
public:
    explicit TAutoIncField(TComponent* owner);
};

class TLargeintField : public TIntegerField {
    VCL_CLASS(TLargeintField, TIntegerField)
public:
    explicit TLargeintField(TComponent* owner);
protected:
    // The full Int64 range, so the storage check by itself can exclude nothing that WriteInt's
    // parameter can carry.
    Int64 StorageMin() const override { return INT64_MIN; }
    Int64 StorageMax() const override { return INT64_MAX; }
};

// AsFloat and SetAsFloat are the primary pair; integer and currency writes and the currency reader
// all lead to them.
class TFloatField : public TNumericField {
    VCL_CLASS(TFloatField, TNumericField)
public:
    explicit TFloatField(TComponent* owner);
    double AsFloat() const override;
    void SetAsFloat(double v) override;
    Integer AsInteger() const override;
    void SetAsInteger(Integer v) override { SetAsFloat(v); }
    std::string AsString() const override;
    void SetAsString(const std::string& value) override;
    Variant AsVariant() const override;
    Currency AsCurrency() const override { return Currency::FromDouble(AsFloat()); }
    bool IsCurrency() const { return FCurrency; }
    void SetCurrency(bool v) { FCurrency = v; PropertyChanged(); }
    Integer Precision() const { return FPrecision; }
    // Clamps to 2..15 instead of refusing, so 1 becomes 2 and 20 becomes 15. Fifteen decimal
    // digits is what a double can hold reliably.
    void SetPrecision(Integer p) { FPrecision = p < 2 ? 2 : (p > 15 ? 15 : p); PropertyChanged(); }
    double MinValue() const { return FMinValue; }
    void SetMinValue(double v) { FMinValue = v; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double v) { FMaxValue = v; }
    static void Publish(TPublisher<TFloatField>& p) {
        p.Property("Currency", &TFloatField::IsCurrency, &TFloatField::SetCurrency).Default(false);
        p.Property("MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue);
        p.Property("MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue);
        // Must stay equal to FPrecision's initialiser below.
        p.Property("Precision", &TFloatField::Precision, &TFloatField::SetPrecision).Default(15);
    }

protected:
    std::string GetText(bool displayText) const override;
    bool FCurrency = false;
    Integer FPrecision = 15;
    double FMinValue = 0, FMaxValue = 0;
};

// Still a double underneath, with TFloatField's rounding; it differs in its constructor and in the
// published default of Currency. TBCDField is the one that works in fixed point.
class TCurrencyField : public TFloatField {
    VCL_CLASS(TCurrencyField, TFloatField)
public:
    explicit TCurrencyField(TComponent* owner);
    static void Publish(TPublisher<TCurrencyField>& p) {
        p.Property("Currency", &TCurrencyField::IsCurrency, &TCurrencyField::SetCurrency).Default(true);
    }
};

// Fixed point, held as the value times 10 000.
class TBCDField : public TNumericField {
    VCL_CLASS(TBCDField, TNumericField)
public:
    explicit TBCDField(TComponent* owner);
    // The primary reader: AsFloat is derived from it, just as SetAsFloat and SetAsInteger both end
    // in SetAsCurrency.
    Currency AsCurrency() const override;
    void SetAsCurrency(Currency v) override;
    double AsFloat() const override { return static_cast<double>(AsCurrency().ToExtended()); }
    void SetAsFloat(double v) override { SetAsCurrency(Currency::FromDouble(v)); }
    Integer AsInteger() const override;
    // Scales the integer directly, with no trip through double: 12 becomes raw 120000, which reads
    // back as 12.0000. Widening to Int64 first matters, since 300000 times 10000 is 3000000000 and
    // would overflow 32 bits.
    void SetAsInteger(Integer v) override { SetAsCurrency(Currency::FromRaw(Int64{v} * Currency::Scale)); }
    std::string AsString() const override;
    void SetAsString(const std::string& value) override;
    Variant AsVariant() const override;
    bool IsCurrency() const { return FCurrency; }
    void SetCurrency(bool v) { FCurrency = v; PropertyChanged(); }
    Integer Precision() const { return FPrecision; }
    // Stored as given, with neither the clamping nor the PropertyChanged of TFloatField's setter.
    void SetPrecision(Integer p) { FPrecision = p; }
    static void Publish(TPublisher<TBCDField>& p) {
        p.Property("Currency", &TBCDField::IsCurrency, &TBCDField::SetCurrency).Default(false);
        p.Property("Precision", &TBCDField::Precision, &TBCDField::SetPrecision).Default(0);
        p.Property("Size", &TBCDField::Size, &TBCDField::SetSize).Default(4);
    }

protected:
    std::string GetText(bool displayText) const override;
    bool FCurrency = false;
    Integer FPrecision = 0;
};

// Every integer other than 0 is stored as true and reads back as 1, so writing -3 and reading
// AsInteger gives 1.
class TBooleanField : public TField {
    VCL_CLASS(TBooleanField, TField)
public:
    explicit TBooleanField(TComponent* owner);
    bool AsBoolean() const override;
    void SetAsBoolean(bool v) override;
    std::string AsString() const override;
    void SetAsString(const std::string& value) override;
    Integer AsInteger() const override { return AsBoolean() ? 1 : 0; }
    void SetAsInteger(Integer v) override { SetAsBoolean(v != 0); }
    Variant AsVariant() const override;
    // "True;False": the texts shown for true and false.
    const std::string& DisplayValues() const { return FDisplayValues; }
    // The combined string and the two separate texts describe the same setting, so they have to be
    // updated together here.
    void SetDisplayValues(const std::string& v);
    static void Publish(TPublisher<TBooleanField>& p) {
        p.Property("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues);
    }

private:
    // Empty until someone sets it, even though the texts below already hold "True" and "False"; an
    // empty DisplayValues therefore does not mean that no texts are in use.
    std::string FDisplayValues;
    std::string FTrueText = "True", FFalseText = "False";
};

class TDateTimeField : public TField {
    VCL_CLASS(TDateTimeField, TField)
public:
    explicit TDateTimeField(TComponent* owner);
    TDateTime AsDateTime() const override;
    void SetAsDateTime(TDateTime v) override;
    // Relies on TDateTime converting to and from double: whole days before the point, time of day
    // after it, so a fraction of .25 is 06:00.
    double AsFloat() const override { return AsDateTime(); }
    void SetAsFloat(double v) override { SetAsDateTime(v); }
    // Calls GetText directly, not Text, so an OnGetText handler does not alter the string returned
    // here.
    std::string AsString() const override { return GetText(false); }
    void SetAsString(const std::string& value) override;
    Variant AsVariant() const override;
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& f) { FDisplayFormat = f; PropertyChanged(); }
    static void Publish(TPublisher<TDateTimeField>& p) {
        p.Property("DisplayFormat", &TDateTimeField::DisplayFormat, &TDateTimeField::SetDisplayFormat);
    }

protected:
    std::string GetText(bool displayText) const override;
    std::string FDisplayFormat;
};

// Adds only a constructor: reading, writing and formatting are TDateTimeField's, although a record
// layout gives ftDate 4 bytes and ftDateTime 8.
class TDateField : public TDateTimeField {
    VCL_CLASS(TDateField, TDateTimeField)
public:
    explicit TDateField(TComponent* owner);
};

class TTimeField : public TDateTimeField {
    VCL_CLASS(TTimeField, TDateTimeField)
public:
    explicit TTimeField(TComponent* owner);
};

// Uses std::string as a byte container. Zero bytes are legal content, so take the length from
// size() and never treat the value as a C string.
class TBinaryField : public TField {
    VCL_CLASS(TBinaryField, TField)
public:
    explicit TBinaryField(TComponent* owner);
    std::string AsString() const override;  // the raw bytes
    void SetAsString(const std::string& value) override;
    Variant AsVariant() const override;
    static void Publish(TPublisher<TBinaryField>& p) {
        p.Property("Size", &TBinaryField::Size, &TBinaryField::SetSize).Default(16);
    }
protected:
    std::string GetText(bool displayText) const override;
};

class TBytesField : public TBinaryField {
    VCL_CLASS(TBytesField, TBinaryField)
public:
    explicit TBytesField(TComponent* owner);
};

// A variable-length slot needs 2 bytes more than Size in the record, so Size 16 occupies 18 bytes,
// against 16 for ftBytes.
class TVarBytesField : public TBinaryField {
    VCL_CLASS(TVarBytesField, TBinaryField)
public:
    explicit TVarBytesField(TComponent* owner);
};

// The record reserves 8 bytes for a blob type whatever its Size, so longer contents cannot lie in
// the record buffer itself.
class TBlobField : public TField {
    VCL_CLASS(TBlobField, TField)
public:
    explicit TBlobField(TComponent* owner);
    std::string AsString() const override;  // the bytes (the text of a memo)
    void SetAsString(const std::string& value) override;
    Variant AsVariant() const override;
    TFieldType BlobType() const { return FDataType; }
    // BlobType is the field's data type under another name, so setting it also changes what
    // DataType and IsBlob report. The type is not checked here.
    void SetBlobType(TFieldType t) { SetDataType(t); }
    // Separate from the inherited Size, which is a property of the column and not the length of
    // the current value.
    Integer BlobSize() const;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
    static void Publish(TPublisher<TBlobField>& p) {
        p.Property("BlobType", &TBlobField::BlobType, &TBlobField::SetBlobType).Default(ftBlob);
        p.Property("Size", &TBlobField::Size, &TBlobField::SetSize).Default(0);
    }
protected:
    std::string GetText(bool displayText) const override;
};

class TMemoField : public TBlobField {
    VCL_CLASS(TMemoField, TBlobField)
public:
    explicit TMemoField(TComponent* owner);
    static void Publish(TPublisher<TMemoField>& p) {
        p.Property("BlobType", &TMemoField::BlobType, &TMemoField::SetBlobType).Default(ftMemo);
    }
protected:
    // The one behaviour that differs from TBlobField, apart from construction and the published
    // default; the bytes are read and written by the inherited accessors.
    std::string GetText(bool displayText) const override;
};

class TGraphicField : public TBlobField {
    VCL_CLASS(TGraphicField, TBlobField)
public:
    explicit TGraphicField(TComponent* owner);
    static void Publish(TPublisher<TGraphicField>& p) {
        p.Property("BlobType", &TGraphicField::BlobType, &TGraphicField::SetBlobType).Default(ftGraphic);
    }
};

// The field class for a data type (the one default fields are created with); null for types
// without one.
TClass DefaultFieldClass(TFieldType type);
void RegisterFieldClasses();

// The fields of a dataset, in order. Owns nothing: fields belong to their owner component
// (persistent fields) or to the dataset (default fields).
class TFields {
public:
    explicit TFields(TDataSet* dataset) : FDataSet(dataset) {}
    int Count() const { return static_cast<int>(FList.size()); }
    // Goes through Fields, so indexing with brackets gets the same range check.
    TField* operator[](int index) const { return Fields(index); }
    // Raises EDatabaseError "Field index out of range".
    TField* Fields(int index) const;
    TField* FindField(const std::string& name) const;
    // Raises EDatabaseError "Field 'X' not found" (with the dataset's name when it has one).
    TField* FieldByName(const std::string& name) const;
    TField* FieldByNumber(int fieldNo) const;
    int IndexOf(const TField* field) const;
    void Add(TField* field);
    void Remove(TField* field);
    // Drops the pointers only. The fields are not deleted, and each one's FDataSet still points at
    // the dataset until something else resets it.
    void Clear() { FList.clear(); }
    void SetFieldIndex(TField* field, int index);
    // Iterates over the live vector, so adding or removing fields inside such a loop, including
    // through SetDataSet, invalidates the iterators.
    std::vector<TField*>::const_iterator begin() const { return FList.begin(); }
    std::vector<TField*>::const_iterator end() const { return FList.end(); }

private:
    TDataSet* FDataSet;
    std::vector<TField*> FList;
};

} // namespace vcl
