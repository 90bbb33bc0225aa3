/*
 * Describes columns and indexes as plain named records held in owned collections, so that a
 * dataset's structure can be known, edited and streamed without any field object. A TFieldDefs
 * holds TFieldDef items, and each of these can create the matching field through CreateField. A
 * TIndexDefs holds TIndexDef items and can be searched by name or by leading fields. Setters that
 * call Changed(false) tell the collection that an item was altered.
 */
#pragma once
// Field and index definitions: what a dataset's data holds, before fields exist.

#include <string>
#include <vector>

#include "db/core/fieldtypes.h"
#include "rtl/collection.h"

namespace vcl {

// Forward declarations are enough because this header uses both types through pointers alone.
class TDataSet;
class TField;

// CreateField acts on faRequired and faReadonly; the other attributes are just carried along by
// the definition.
VCL_ENUM(TFieldAttribute, faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed)
using TFieldAttributes = TSet<TFieldAttribute>;

// One column's description. It holds no data and keeps no link to the fields made from it, so
// later changes do not reach a field that already exists.
class TFieldDef : public TCollectionItem {
    VCL_CLASS(TFieldDef, TCollectionItem)
public:
    explicit TFieldDef(TCollection* collection);

    const std::string& Name() const { return FName; }
    void SetName(const std::string& name);
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType t) { FDataType = t; Changed(false); }
    Integer Size() const { return FSize; }
    void SetSize(Integer s) { FSize = s; Changed(false); }
    Integer Precision() const { return FPrecision; }
    void SetPrecision(Integer p) { FPrecision = p; Changed(false); }
    bool Required() const { return FAttributes.Contains(faRequired); }
    // Required is not stored separately: it is the faRequired member of the attributes, so
    // SetAttributes replaces it too.
    void SetRequired(bool r);
    TFieldAttributes Attributes() const { return FAttributes; }
    void SetAttributes(TFieldAttributes a) { FAttributes = a; Changed(false); }
    // When true, CreateField gives the field the kind fkInternalCalc.
    bool InternalCalcField() const { return FInternalCalcField; }
    void SetInternalCalcField(bool on) { FInternalCalcField = on; }
    // 1-based position among the definitions.
    Integer FieldNo() const { return Index() + 1; }
    // Creates the field of this definition's type for `dataset`, owned by `owner`.
    TField* CreateField(TComponent* owner, TDataSet* dataset) const;
    std::string GetDisplayName() const override { return FName; }
    void Assign(TPersistent* source) override;

    static void Publish(TPublisher<TFieldDef>& p);

private:
    std::string FName;
    // Stays ftUnknown until a type is set; DefaultFieldClass has no class for that, so CreateField
    // then returns null.
    TFieldType FDataType = ftUnknown;
    Integer FSize = 0;
    Integer FPrecision = 0;
    TFieldAttributes FAttributes;
    bool FInternalCalcField = false;
};

// The ordered column descriptions of one owner. Order matters, because a definition's FieldNo
// follows from its position.
class TFieldDefs : public TOwnedCollection {
    VCL_CLASS(TFieldDefs, TOwnedCollection)
public:
    explicit TFieldDefs(TPersistent* owner);
    TFieldDef* AddFieldDef();
    // Raises EDatabaseError when the name is already present, whatever its case.
    TFieldDef* Add(const std::string& name, TFieldType type, Integer size = 0, bool required = false);
    TFieldDef* Items(int index) const;
    TFieldDef* operator[](int index) const { return Items(index); }
    // Case-insensitive; -1 when absent.
    int IndexOf(const std::string& name) const;
    // Raises EDatabaseError "Field 'X' not found".
    TFieldDef* Find(const std::string& name) const;
    // Re-reads the definitions from the owning dataset's data.
    using TOwnedCollection::Update;
    // The using-declaration above keeps the inherited Update overloads visible, which this
    // parameterless one would otherwise hide.
    void Update();
    bool Updated() const { return FUpdated; }
    void SetUpdated(bool on) { FUpdated = on; }
    TDataSet* DataSet() const;

private:
    // A plain marker changed through SetUpdated; Update() does not set it by itself.
    bool FUpdated = false;
};

// Index searches by fields look at ixPrimary, ixCaseInsensitive and ixExpression. The remaining
// options do not affect which index is chosen.
VCL_ENUM(TIndexOption, ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained)
using TIndexOptions = TSet<TIndexOption>;

// One index's description. Which of Fields and Expression is meaningful depends on ixExpression in
// the options; the setters do not enforce this, while TIndexDefs::Add fills the right one.
class TIndexDef : public TCollectionItem {
    VCL_CLASS(TIndexDef, TCollectionItem)
public:
    explicit TIndexDef(TCollection* collection);

    const std::string& Name() const { return FName; }
    void SetName(const std::string& n) { FName = n; Changed(false); }
    // "A;B" for field indexes; empty for expression indexes.
    const std::string& Fields() const { return FFields; }
    void SetFields(const std::string& f) { FFields = f; Changed(false); }
    const std::string& Expression() const { return FExpression; }
    void SetExpression(const std::string& e) { FExpression = e; Changed(false); }
    TIndexOptions Options() const { return FOptions; }
    void SetOptions(TIndexOptions o) { FOptions = o; Changed(false); }
    const std::string& DescFields() const { return FDescFields; }
    void SetDescFields(const std::string& f) { FDescFields = f; }
    const std::string& CaseInsFields() const { return FCaseInsFields; }
    void SetCaseInsFields(const std::string& f) { FCaseInsFields = f; }
    const std::string& Source() const { return FSource; }
    void SetSource(const std::string& s) { FSource = s; }
    std::string GetDisplayName() const override { return FName; }
    void Assign(TPersistent* source) override;

    static void Publish(TPublisher<TIndexDef>& p);

private:
    std::string FName, FFields, FExpression, FDescFields, FCaseInsFields, FSource;
    TIndexOptions FOptions;
};

// The index descriptions of one owner. Unlike TFieldDefs, adding an index does not test whether
// the name is already taken, and a search by name returns the first match.
class TIndexDefs : public TOwnedCollection {
    VCL_CLASS(TIndexDefs, TOwnedCollection)
public:
    explicit TIndexDefs(TPersistent* owner);
    TIndexDef* AddIndexDef();
    TIndexDef* Add(const std::string& name, const std::string& fields, TIndexOptions options);
    TIndexDef* Items(int index) const;
    TIndexDef* operator[](int index) const { return Items(index); }
    // Ignores case; -1 when absent.
    int IndexOf(const std::string& name) const;
    // Raises EDatabaseError "Index 'X' not found".
    TIndexDef* Find(const std::string& name) const;
    // The index whose fields start with `fields` ("A;B"), or null; primary indexes first.
    TIndexDef* FindIndexForFields(const std::string& fields) const;
    // Returns null when no index fits or `fields` holds no names. `caseInsensitive` must equal the
    // index's ixCaseInsensitive option, and expression indexes are passed over.
    TIndexDef* GetIndexForFields(const std::string& fields, bool caseInsensitive) const;
    using TOwnedCollection::Update;
    void Update();
    bool Updated() const { return FUpdated; }
    void SetUpdated(bool on) { FUpdated = on; }

private:
    bool FUpdated = false;
};

// Splits "A;B;C" into names (blanks trimmed, empty parts dropped).
std::vector<std::string> SplitFieldNames(const std::string& names);

} // namespace vcl
