#pragma once
// TParam and TParams: the values a statement's :name parameters are bound to.
//
// Values travel to the engine apart from the SQL text (sqlite3_bind_*, PQexecParams), so a
// value is always data, whatever characters it holds.

#include <string>
#include <vector>

#include "db/core/fieldtypes.h"
#include "rtl/collection.h"
#include "rtl/variants.h"

namespace vcl {

class TField;

VCL_ENUM(TParamType, ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult)

class TParam : public TCollectionItem {
    VCL_CLASS(TParam, TCollectionItem)
public:
    explicit TParam(TCollection* collection);

    const std::string& Name() const { return FName; }
    void SetName(const std::string& name) { FName = name; }
    // The type the value is bound as. The As* setters set it; SetValue sets it from the
    // variant's type while it is ftUnknown.
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType type) { FDataType = type; }
    TParamType ParamType() const { return FParamType; }
    void SetParamType(TParamType type) { FParamType = type; }

    // Whether a value (Null included) was given; binding an unbound parameter raises
    // EDatabaseError "No value for parameter 'X'".
    bool Bound() const { return FBound; }
    void SetBound(bool bound) { FBound = bound; }
    // Null (or never assigned).
    bool IsNull() const { return FValue.IsNullOrEmpty(); }
    // Makes the value Null; the parameter stays bound (Null is bound as SQL NULL).
    void Clear();

    Variant Value() const { return FValue; }
    void SetValue(const Variant& value);

    // Typed access. Getters of a Null value give "", 0 or false; getters convert as
    // Variant does (EVariantError when the value does not convert).
    std::string AsString() const;
    void SetAsString(const std::string& value);
    Integer AsInteger() const;
    void SetAsInteger(Integer value);
    Integer AsSmallInt() const { return AsInteger(); }
    void SetAsSmallInt(Integer value);
    Int64 AsLargeInt() const;
    void SetAsLargeInt(Int64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    Currency AsCurrency() const;
    void SetAsCurrency(Currency value);
    // Fixed point with four decimals, bound as an exact decimal.
    Currency AsBCD() const { return AsCurrency(); }
    void SetAsBCD(Currency value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    // The date part only / the time of day only.
    TDateTime AsDate() const { return AsDateTime(); }
    void SetAsDate(TDateTime value);
    TDateTime AsTime() const { return AsDateTime(); }
    void SetAsTime(TDateTime value);
    // Long text (ftMemo) and raw bytes (ftBlob), both held as std::string.
    std::string AsMemo() const { return AsString(); }
    void SetAsMemo(const std::string& value);
    std::string AsBlob() const { return AsString(); }
    void SetAsBlob(const std::string& bytes);

    // Takes the type and current value of `field` (Null when the field is null).
    void AssignField(const TField* field);
    // From another TParam (name, types, value, bound) or from a TField (AssignField).
    void Assign(TPersistent* source) override;
    std::string GetDisplayName() const override { return FName; }

    static void Publish(TPublisher<TParam>& p);

private:
    void Store(TFieldType type, Variant value);

    std::string FName;
    TFieldType FDataType = ftUnknown;
    TParamType FParamType = ptUnknown;
    Variant FValue;
    bool FBound = false;
};

class TParams : public TOwnedCollection {
    VCL_CLASS(TParams, TOwnedCollection)
public:
    explicit TParams(TPersistent* owner = nullptr);

    TParam* Items(int index) const;
    TParam* operator[](int index) const { return Items(index); }
    TParam* AddParam() { return static_cast<TParam*>(Add()); }
    TParam* CreateParam(TFieldType type, const std::string& name, TParamType paramType);
    // Case-insensitive; null when absent.
    TParam* FindParam(const std::string& name) const;
    // Raises EDatabaseError "Parameter 'X' not found".
    TParam* ParamByName(const std::string& name) const;
    // The parameters named in "A;B".
    std::vector<TParam*> GetParamList(const std::string& names) const;
    // One value, or an array of values for "A;B".
    Variant ParamValues(const std::string& names) const;
    void SetParamValues(const std::string& names, const Variant& values);

    // Finds the :name parameters of `sql` (see sqltext.h). With `doCreate` the list is
    // replaced by one ptInput parameter per distinct name, in order of first use. Returns
    // the text with a '?' for each use.
    std::string ParseSQL(const std::string& sql, bool doCreate);
    // Copies type, value and bound state from the same-named parameters of `source`.
    void AssignValues(const TParams& source);
    // Same names, types and values, in the same order.
    bool IsEqual(const TParams& other) const;
};

} // namespace vcl
