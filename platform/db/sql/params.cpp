/*
 * Holds the values for a statement's named parameters and the list that owns them. A parameter
 * carries a type, a value and a bound flag; the flag separates "Null was given" from "nothing was
 * given", which the type and value alone cannot tell. ParseSQL can rebuild the list from SQL text,
 * leaving new parameters untyped and unbound, after which the setters, AssignField or AssignValues
 * fill them in before the statement runs. Lookups by name go through FindParam, and the ones that
 * need a match raise through ParamByName.
 */
#include "db/sql/params.h"

#include <cmath>

#include "db/core/defs.h"
#include "db/core/fields.h"
#include "db/sql/sqlconsts.h"
#include "db/sql/sqltext.h"
#include "rtl/sysutils.h"

namespace vcl {

// ---- TParam ----

TParam::TParam(TCollection* collection) : TCollectionItem(collection) {}

// Value and bound state are not published, so a parameter set up through these properties alone is
// still unbound. The defaults equal the field initialisers in the class; change them together.
void TParam::Publish(TPublisher<TParam>& p) {
    p.Property("DataType", &TParam::DataType, &TParam::SetDataType).Default(ftUnknown);
    p.Property("Name", &TParam::Name, &TParam::SetName);
    p.Property("ParamType", &TParam::ParamType, &TParam::SetParamType).Default(ptUnknown);
}

void TParam::Store(TFieldType type, Variant value) {
    FDataType = type;
    FValue = std::move(value);
    FBound = true;
}

// The data type is kept, so the NULL is bound with the type set earlier.
void TParam::Clear() {
    FValue = Variant::Null();
    FBound = true;
}

// The first typed value fixes an unknown type and later values do not change it: after an integer
// 5 the type is ftInteger, and a string given next is held as a string but converted to an integer
// when it is bound. A Null leaves the type unknown, so the next value still decides it.
void TParam::SetValue(const Variant& value) {
    if (FDataType == ftUnknown) {
        switch (value.VarType()) {
        case varSmallint: FDataType = ftSmallint; break;
        case varInteger:
        case varByte:
        case varWord: FDataType = ftInteger; break;
        // An unsigned 32-bit value can exceed the range of ftInteger, so it takes the 64-bit type.
        case varLongWord:
        case varInt64: FDataType = ftLargeint; break;
        case varSingle:
        case varDouble: FDataType = ftFloat; break;
        case varCurrency: FDataType = ftCurrency; break;
        case varDate: FDataType = ftDateTime; break;
        case varBoolean: FDataType = ftBoolean; break;
        case varString: FDataType = ftString; break;
        default: break;
        }
    }
    FValue = value;
    FBound = true;
}

std::string TParam::AsString() const { return IsNull() ? std::string() : FValue.AsString(); }
Integer TParam::AsInteger() const { return IsNull() ? 0 : FValue.AsInteger(); }
Int64 TParam::AsLargeInt() const { return IsNull() ? 0 : FValue.AsInt64(); }
double TParam::AsFloat() const { return IsNull() ? 0.0 : FValue.AsFloat(); }
Currency TParam::AsCurrency() const { return IsNull() ? Currency() : FValue.AsCurrency(); }
bool TParam::AsBoolean() const { return IsNull() ? false : FValue.AsBoolean(); }
TDateTime TParam::AsDateTime() const { return IsNull() ? 0.0 : FValue.AsDateTime(); }

void TParam::SetAsString(const std::string& value) { Store(ftString, Variant(value)); }
void TParam::SetAsInteger(Integer value) { Store(ftInteger, Variant(value)); }
void TParam::SetAsSmallInt(Integer value) { Store(ftSmallint, Variant(value)); }
void TParam::SetAsLargeInt(Int64 value) { Store(ftLargeint, Variant(value)); }
void TParam::SetAsFloat(double value) { Store(ftFloat, Variant(value)); }
void TParam::SetAsCurrency(Currency value) { Store(ftCurrency, Variant(value)); }
void TParam::SetAsBCD(Currency value) { Store(ftBCD, Variant(value)); }
void TParam::SetAsBoolean(bool value) { Store(ftBoolean, Variant(value)); }
void TParam::SetAsDateTime(TDateTime value) { Store(ftDateTime, Variant::FromDateTime(value)); }
// Truncation goes toward zero: 45000.75 is stored as 45000 and -1.25 as -1.
void TParam::SetAsDate(TDateTime value) { Store(ftDate, Variant::FromDateTime(std::trunc(value))); }
// The fraction is stored without its sign, because a TDateTime before day zero still counts its
// time of day upward: 45000.75 gives 0.75 and -1.25 gives 0.25, which is 6:00.
void TParam::SetAsTime(TDateTime value) {
    Store(ftTime, Variant::FromDateTime(std::fabs(value - std::trunc(value))));
}
void TParam::SetAsMemo(const std::string& value) { Store(ftMemo, Variant(value)); }
void TParam::SetAsBlob(const std::string& bytes) { Store(ftBlob, Variant(bytes)); }

// A null field pointer changes nothing, not even the bound flag. A name already set is kept, and a
// null field still passes on its type.
void TParam::AssignField(const TField* field) {
    if (!field) return;
    FDataType = field->DataType();
    if (FName.empty()) FName = field->FieldName();
    FValue = field->IsNull() ? Variant::Null() : field->AsVariant();
    FBound = true;
}

void TParam::Assign(TPersistent* source) {
    if (auto* p = dynamic_cast<TParam*>(source)) {
        FName = p->FName;
        FDataType = p->FDataType;
        FParamType = p->FParamType;
        FValue = p->FValue;
        FBound = p->FBound;
        return;
    }
    if (auto* f = dynamic_cast<TField*>(source)) {
        AssignField(f);
        return;
    }
    inherited::Assign(source);
}

// ---- TParams ----

TParams::TParams(TPersistent* owner) : TOwnedCollection(owner, TParam::StaticClass()) {}

TParam* TParams::Items(int index) const { return static_cast<TParam*>(TOwnedCollection::Items(index)); }

TParam* TParams::CreateParam(TFieldType type, const std::string& name, TParamType paramType) {
    TParam* p = AddParam();
    p->SetName(name);
    p->SetDataType(type);
    p->SetParamType(paramType);
    return p;
}

// With duplicate names the first in list order wins; CreateParam does not check for duplicates.
TParam* TParams::FindParam(const std::string& name) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name(), name)) return Items(i);
    return nullptr;
}

TParam* TParams::ParamByName(const std::string& name) const {
    TParam* p = FindParam(name);
    if (!p) DatabaseError(Format(sqlconsts::SParamNotFound, {name}));
    return p;
}

// Keeps the order of names and raises at the first one missing, so SetParamValues has changed
// nothing when a name is wrong.
std::vector<TParam*> TParams::GetParamList(const std::string& names) const {
    std::vector<TParam*> list;
    for (const std::string& n : SplitFieldNames(names)) list.push_back(ParamByName(n));
    return list;
}

Variant TParams::ParamValues(const std::string& names) const {
    auto list = GetParamList(names);
    if (list.size() == 1) return list[0]->Value();
    std::vector<Variant> values;
    for (TParam* p : list) values.push_back(p->Value());
    return VarArrayOf(std::move(values));
}

void TParams::SetParamValues(const std::string& names, const Variant& values) {
    auto list = GetParamList(names);
    if (list.size() == 1 && !values.IsArray()) {
        list[0]->SetValue(values);
        return;
    }
    // Values pair with names by position: for "A;B", element 0 goes to A and element 1 to B. A
    // single name given an array takes element 0.
    for (size_t i = 0; i < list.size(); ++i) list[i]->SetValue(values[static_cast<int>(i)]);
}

std::string TParams::ParseSQL(const std::string& sql, bool doCreate) {
    // Parsing comes before Clear, so if it raises, the old parameters are still in place.
    TParsedSQL parsed = ParseSQLText(sql, psQuestion, sdSQLite);
    if (doCreate) {
        BeginUpdate();
        try {
            Clear();
            for (const std::string& name : parsed.Names) CreateParam(ftUnknown, name, ptInput);
        } catch (...) {
            // Each BeginUpdate needs its EndUpdate, also when creating a parameter raises.
            EndUpdate();
            throw;
        }
        EndUpdate();
    }
    return parsed.Text;
}

// Parameters without a namesake in source stay as they are. An unbound source parameter makes its
// match unbound too.
void TParams::AssignValues(const TParams& source) {
    for (int i = 0; i < Count(); ++i) {
        TParam* p = Items(i);
        if (TParam* s = source.FindParam(p->Name())) {
            TParamType kind = p->ParamType();
            std::string name = p->Name();
            p->Assign(s);
            // Assign copies the name as well, and the lookup ignores case: a parameter "ID"
            // matched by "id" gets its own spelling back here.
            p->SetName(name);
            if (s->ParamType() == ptUnknown) p->SetParamType(kind);
        }
    }
}

// Stricter than FindParam: names must agree in case, and the parameter kind and bound flag count
// too.
bool TParams::IsEqual(const TParams& other) const {
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i) {
        const TParam* a = Items(i);
        const TParam* b = other.Items(i);
        if (a->Name() != b->Name() || a->DataType() != b->DataType() || a->ParamType() != b->ParamType() ||
            a->Bound() != b->Bound() || !(a->Value() == b->Value()))
            return false;
    }
    return true;
}

} // namespace vcl
