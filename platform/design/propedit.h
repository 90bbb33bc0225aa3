#pragma once
// Property editors: how the object inspector shows, lists and changes one published
// property of the selected instances.
//
// An editor holds the property of every selected instance; reading shows the first one's
// value, writing sets all of them and calls the designer's Modified. Editors are classes
// with VCL_CLASS and a default constructor, registered with RegisterPropertyEditor and
// created by CreatePropertyEditor / GetComponentProperties.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design/designintf.h"

namespace vcl {

// The graphics layer's canvas; editors that draw their list entries take it.
class TCanvas;

VCL_ENUM(TPropertyAttribute,
         paValueList,      // GetValues lists the values the property may take
         paSubProperties,  // GetProperties gives editors of parts of the value
         paDialog,         // Edit opens a dialog (the inspector shows "...")
         paMultiSelect,    // shown when several instances are selected
         paAutoUpdate,     // SetValue on every change of the text, not on Enter
         paSortList,       // the inspector sorts the value list
         paReadOnly,       // the value text cannot be typed
         paRevertable,     // can return to the value an ancestor form gives it
         paFullWidthName,  // the name takes the whole row, no value column
         paVolatileSubProperties, // sub-properties change with the value
         paNotNestable)    // not shown as a sub-property of another editor
using TPropertyAttributes = TSet<TPropertyAttribute>;

using TTypeKinds = TSet<TTypeKind>;
// Every kind of property.
TTypeKinds AllTypeKinds();

class TPropertyEditor;
using TGetPropEditProc = std::function<void(std::unique_ptr<TPropertyEditor> editor)>;

// One instance and its property as an editor holds them.
struct TInstProp {
    TPersistent* Instance = nullptr;
    const TPropInfo* PropInfo = nullptr;
};

class TPropertyEditor : public TObject {
    VCL_CLASS(TPropertyEditor, TObject)
public:
    TPropertyEditor() = default;

    // Called once by the factory before any other member, with one entry per instance.
    void SetUp(TFormDesigner* designer, std::vector<TInstProp> props);
    // Called after SetUp; editors that prepare state override it.
    virtual void Initialize() {}
    // Called when the inspector row becomes the current one.
    virtual void Activate() {}

    TFormDesigner* Designer() const { return FDesigner; }
    int PropCount() const { return static_cast<int>(FProps.size()); }
    // The i-th instance; raises EListError for an index out of range.
    TPersistent* GetComponent(int index) const;
    const TPropInfo* GetPropInfo() const;
    const TTypeInfo* GetPropType() const;
    // The name the inspector shows: the property's name.
    virtual std::string GetName() const;

    virtual TPropertyAttributes GetAttributes() const;
    // Whether every instance has the same value (the inspector shows it only then).
    virtual bool AllEqual() const;
    // The longest text the inspector lets the user type.
    virtual int GetEditLimit() const { return 255; }

    // The value as text; the base class shows "(unknown)".
    virtual std::string GetValue() const;
    // Sets the value of every instance from text and calls Modified; the base class
    // changes nothing. Text that is no value of the property raises EPropertyError or
    // EConvertError with a message naming the text.
    virtual void SetValue(const std::string& value);
    // Calls `proc` with every value the drop-down list offers (paValueList).
    virtual void GetValues(const TGetStrProc& proc) const;
    // Editors of the parts of the value (paSubProperties), in published order.
    virtual void GetProperties(const TGetPropEditProc& proc) const;
    // The ellipsis button or a double click: a dialog for paDialog editors; a value-list
    // editor without one moves to the next value of its list.
    virtual void Edit();

    // Owner-drawn list entries and values. Measuring leaves the size the inspector computed
    // for the text as it is; drawing does nothing: the inspector draws the text itself for
    // editors that do not override them.
    virtual void ListMeasureWidth(const std::string& value, TCanvas* canvas, Integer& width);
    virtual void ListMeasureHeight(const std::string& value, TCanvas* canvas, Integer& height);
    virtual void ListDrawValue(const std::string& value, TCanvas* canvas, const TRect& rect, bool selected);
    virtual void PropDrawValue(TCanvas* canvas, const TRect& rect, bool selected);

    // Typed access to the first instance (or the i-th); the setters set every instance and
    // call Modified. Setting a read-only property raises EPropertyError
    // "Property X is read-only".
    Int64 GetOrdValue() const { return GetOrdValueAt(0); }
    Int64 GetOrdValueAt(int index) const;
    void SetOrdValue(Int64 value);
    long double GetFloatValue() const { return GetFloatValueAt(0); }
    long double GetFloatValueAt(int index) const;
    void SetFloatValue(long double value);
    std::string GetStrValue() const { return GetStrValueAt(0); }
    std::string GetStrValueAt(int index) const;
    void SetStrValue(const std::string& value);
    TObject* GetObjValue() const { return GetObjValueAt(0); }
    TObject* GetObjValueAt(int index) const;
    void SetObjValue(TObject* value);
    TMethodRef GetMethodValue() const { return GetMethodValueAt(0); }
    TMethodRef GetMethodValueAt(int index) const;
    // Binds the event of every instance to `method` of the designer's root; null clears it.
    void SetMethodValue(const TMethodEntry* method);

protected:
    // Calls the designer's Modified, when there is a designer.
    void Modified();
    [[noreturn]] void InvalidValue(const std::string& text) const;
    void CheckWritable(bool hasSetter) const;

private:
    TFormDesigner* FDesigner = nullptr;
    std::vector<TInstProp> FProps;
};

// The editor of the property `propInfo` of `instances` (all holding it): the class
// GetPropertyEditorClass gives for the first instance. Null when `instances` is empty.
std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TFormDesigner* designer, const TDesignerSelections& instances,
                                                      const TPropInfo* propInfo);

// Calls `proc` with an editor for each published property that every instance of
// `selection` has with the same type and editor class, in the first instance's published
// order, for the kinds in `filter`. Read-only properties are included only when they hold
// an object (their parts can be edited). With several instances only editors with
// paMultiSelect are offered.
void GetComponentProperties(const TDesignerSelections& selection, TTypeKinds filter, TFormDesigner* designer,
                            const TGetPropEditProc& proc);

// The editor of one property of `selection` by name, or of a sub-property by a dotted path
// ("Font.Height", "Options.doEdit"); null when the selection has no such property.
std::unique_ptr<TPropertyEditor> FindPropertyEditor(const TDesignerSelections& selection, const std::string& path,
                                                    TFormDesigner* designer);

} // namespace vcl
