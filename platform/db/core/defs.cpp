/*
 * Builds and searches the lists that describe a dataset's columns and indexes, and turns a column
 * description into a live field. A definition is added to its collection first and filled through
 * its setters after that; names are compared without regard to case. CreateField picks the field
 * class from the data type, copies the definition's settings onto the new object and attaches it
 * to the dataset as the last step. Index searches split the field lists into names and compare
 * them position by position.
 */
#include "db/core/defs.h"

#include "db/core/dataset.h"
#include "db/core/dbconsts.h"
#include "rtl/sysutils.h"

namespace vcl {

// Walks from one semicolon to the next and keeps the trimmed parts that are not blank: " A; ;B"
// gives "A" and "B". An empty input makes one pass, whose empty part is dropped, so the result is
// an empty list.
std::vector<std::string> SplitFieldNames(const std::string& names) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find(';', start);
        if (end == std::string::npos) end = names.size();
        std::string part = Trim(names.substr(start, end - start));
        if (!part.empty()) result.push_back(part);
        start = end + 1;
    }
    return result;
}

// ---- field definitions ----

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}

void TFieldDef::Publish(TPublisher<TFieldDef>& p) {
    p.Property("Name", &TFieldDef::Name, &TFieldDef::SetName);
    p.Property("Attributes", &TFieldDef::Attributes, &TFieldDef::SetAttributes);
    p.Property("DataType", &TFieldDef::DataType, &TFieldDef::SetDataType).Default(ftUnknown);
    p.Property("Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision).Default(0);
    p.Property("Size", &TFieldDef::Size, &TFieldDef::SetSize).Default(0);
}

void TFieldDef::SetName(const std::string& name) {
    // The check for duplicates needs the sibling definitions, so it is skipped for an item that
    // does not sit in a TFieldDefs.
    if (auto* defs = dynamic_cast<TFieldDefs*>(Collection())) {
        int i = defs->IndexOf(name);
        // Finding this item itself is no conflict, so "name" can be changed to "Name" on the same
        // definition.
        if (i >= 0 && defs->Items(i) != this) DatabaseError(Format(dbconsts::SDuplicateFieldName, {name}));
    }
    FName = name;
    Changed(false);
}

void TFieldDef::SetRequired(bool r) {
    if (r) FAttributes.Include(faRequired);
    else FAttributes.Exclude(faRequired);
    Changed(false);
}

TField* TFieldDef::CreateField(TComponent* owner, TDataSet* dataset) const {
    TClass cls = DefaultFieldClass(FDataType);
    // A data type without a field class gives null rather than an error, so callers have to test
    // the result.
    if (!cls) return nullptr;
    auto* field = As<TField>(cls->Create(owner));
    // The new field has no other holder yet, so an exception in the setup must free it here before
    // passing on.
    try {
        field->SetFieldName(FName);
        // Size is passed on just for types whose length varies; other fields keep the size their
        // constructor chose.
        if (IsStringType(FDataType) || FDataType == ftBytes || FDataType == ftVarBytes || IsBlobType(FDataType))
            field->SetSize(FSize);
        if (auto* bcd = dynamic_cast<TBCDField*>(field)) {
            bcd->SetSize(FSize);
            bcd->SetPrecision(FPrecision);
        }
        // The cast relies on DefaultFieldClass answering blob types with TBlobField or a
        // descendant. Several blob types share one class, so the exact type is put back here.
        if (IsBlobType(FDataType)) static_cast<TBlobField*>(field)->SetBlobType(FDataType);
        field->SetRequired(Required());
        field->SetReadOnly(FAttributes.Contains(faReadonly));
        // An auto-increment field is left writable even when its attributes contain faReadonly.
        if (FDataType == ftAutoInc) field->SetReadOnly(false);
        if (FInternalCalcField) field->SetFieldKind(fkInternalCalc);
        // Attaching comes last because joining the dataset's list checks the name for duplicates,
        // which needs the name set above.
        field->SetDataSet(dataset);
    } catch (...) {
        field->Free();
        throw;
    }
    return field;
}

// Writes the members directly instead of through the setters, so one Changed call covers the whole
// copy. A source of another class is left to the base class.
void TFieldDef::Assign(TPersistent* source) {
    if (auto* d = dynamic_cast<TFieldDef*>(source)) {
        FName = d->FName;
        FDataType = d->FDataType;
        FSize = d->FSize;
        FPrecision = d->FPrecision;
        FAttributes = d->FAttributes;
        FInternalCalcField = d->FInternalCalcField;
        Changed(false);
        return;
    }
    inherited::Assign(source);
}

// Passing the item class makes the collection create TFieldDef objects, which the static casts in
// AddFieldDef and Items depend on.
TFieldDefs::TFieldDefs(TPersistent* owner) : TOwnedCollection(owner, TFieldDef::StaticClass()) {}

TFieldDef* TFieldDefs::AddFieldDef() { return static_cast<TFieldDef*>(TOwnedCollection::Add()); }

TFieldDef* TFieldDefs::Add(const std::string& name, TFieldType type, Integer size, bool required) {
    // Tested before the item is created, so a refused name leaves no blank definition behind.
    if (IndexOf(name) >= 0) DatabaseError(Format(dbconsts::SDuplicateFieldName, {name}));
    TFieldDef* def = AddFieldDef();
    def->SetName(name);
    def->SetDataType(type);
    def->SetSize(size);
    def->SetRequired(required);
    return def;
}

TFieldDef* TFieldDefs::Items(int index) const { return static_cast<TFieldDef*>(TOwnedCollection::Items(index)); }

int TFieldDefs::IndexOf(const std::string& name) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name(), name)) return i;
    return -1;
}

TFieldDef* TFieldDefs::Find(const std::string& name) const {
    int i = IndexOf(name);
    if (i < 0) DatabaseError(Format(dbconsts::SFieldNotFound, {name}));
    return Items(i);
}

TDataSet* TFieldDefs::DataSet() const { return dynamic_cast<TDataSet*>(GetOwner()); }

// Does nothing when the owner is not a dataset.
void TFieldDefs::Update() {
    if (TDataSet* ds = DataSet()) ds->InitFieldDefs();
}

// ---- index definitions ----

TIndexDef::TIndexDef(TCollection* collection) : TCollectionItem(collection) {}

void TIndexDef::Publish(TPublisher<TIndexDef>& p) {
    p.Property("Name", &TIndexDef::Name, &TIndexDef::SetName);
    p.Property("CaseInsFields", &TIndexDef::CaseInsFields, &TIndexDef::SetCaseInsFields);
    p.Property("DescFields", &TIndexDef::DescFields, &TIndexDef::SetDescFields);
    p.Property("Expression", &TIndexDef::Expression, &TIndexDef::SetExpression);
    p.Property("Fields", &TIndexDef::Fields, &TIndexDef::SetFields);
    p.Property("Options", &TIndexDef::Options, &TIndexDef::SetOptions);
    p.Property("Source", &TIndexDef::Source, &TIndexDef::SetSource);
}

void TIndexDef::Assign(TPersistent* source) {
    if (auto* d = dynamic_cast<TIndexDef*>(source)) {
        FName = d->FName;
        FFields = d->FFields;
        FExpression = d->FExpression;
        FOptions = d->FOptions;
        FDescFields = d->FDescFields;
        FCaseInsFields = d->FCaseInsFields;
        FSource = d->FSource;
        Changed(false);
        return;
    }
    inherited::Assign(source);
}

TIndexDefs::TIndexDefs(TPersistent* owner) : TOwnedCollection(owner, TIndexDef::StaticClass()) {}

TIndexDef* TIndexDefs::AddIndexDef() { return static_cast<TIndexDef*>(TOwnedCollection::Add()); }

TIndexDef* TIndexDefs::Add(const std::string& name, const std::string& fields, TIndexOptions options) {
    TIndexDef* def = AddIndexDef();
    def->SetName(name);
    // The same argument serves both kinds of index: with ixExpression it is stored as the
    // expression and Fields stays empty.
    if (options.Contains(ixExpression)) def->SetExpression(fields);
    else def->SetFields(fields);
    def->SetOptions(options);
    return def;
}

TIndexDef* TIndexDefs::Items(int index) const { return static_cast<TIndexDef*>(TOwnedCollection::Items(index)); }

int TIndexDefs::IndexOf(const std::string& name) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name(), name)) return i;
    return -1;
}

TIndexDef* TIndexDefs::Find(const std::string& name) const {
    int i = IndexOf(name);
    if (i < 0) DatabaseError(Format(dbconsts::SIndexNotFound, {name}));
    return Items(i);
}

// Looks for an index whose leading fields are the wanted ones in the same order. For "A;B" an
// index on "A;B;C" fits, while "B;A" and "A" do not.
TIndexDef* TIndexDefs::GetIndexForFields(const std::string& fields, bool caseInsensitive) const {
    auto wanted = SplitFieldNames(fields);
    if (wanted.empty()) return nullptr;
    TIndexDef* best = nullptr;
    for (int i = 0; i < Count(); ++i) {
        TIndexDef* def = Items(i);
        if (def->Options().Contains(ixExpression)) continue;
        // The case option has to equal the request exactly; FindIndexForFields tries both
        // settings.
        if (def->Options().Contains(ixCaseInsensitive) != caseInsensitive) continue;
        auto have = SplitFieldNames(def->Fields());
        // Also keeps have[k] within bounds in the comparison below.
        if (have.size() < wanted.size()) continue;
        bool prefix = true;
        for (size_t k = 0; k < wanted.size() && prefix; ++k) prefix = SameText(have[k], wanted[k]);
        if (!prefix) continue;
        // The first fit is kept, and later on just a primary index can displace one that is not
        // primary.
        if (!best || (def->Options().Contains(ixPrimary) && !best->Options().Contains(ixPrimary))) best = def;
    }
    return best;
}

// Prefers a case-sensitive index to a case-insensitive one. Raises EDatabaseError when neither
// search succeeds, which includes an empty field list.
TIndexDef* TIndexDefs::FindIndexForFields(const std::string& fields) const {
    if (TIndexDef* d = GetIndexForFields(fields, false)) return d;
    if (TIndexDef* d = GetIndexForFields(fields, true)) return d;
    DatabaseError("No index for fields '" + fields + "'");
}

void TIndexDefs::Update() {
    if (auto* ds = dynamic_cast<TDataSet*>(GetOwner())) ds->InitFieldDefs();
}

} // namespace vcl
