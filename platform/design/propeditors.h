#pragma once
// The standard property editors of the simple kinds: ordinals (integers, characters,
// enumerations, sets and their elements), 64-bit integers, floats, strings and the
// component name.

#include "design/propedit.h"

namespace vcl {

// Ordinal properties: equal when every instance has the same ordinal value.
class TOrdinalProperty : public TPropertyEditor {
    VCL_CLASS(TOrdinalProperty, TPropertyEditor)
public:
    TPropertyAttributes GetAttributes() const override;
    bool AllEqual() const override;
    int GetEditLimit() const override { return 63; }
};

// Integers in decimal; SetValue takes decimal or $hex within the type's range and raises
// EPropertyError "Value must be between 0 and 255" outside it, EConvertError
// "'x' is not a valid integer value" for other text.
class TIntegerProperty : public TOrdinalProperty {
    VCL_CLASS(TIntegerProperty, TOrdinalProperty)
public:
    std::string GetValue() const override;
    void SetValue(const std::string& value) override;

protected:
    // The value `text` stands for, range-checked; descendants accept names as well.
    virtual Int64 ParseValue(const std::string& text) const;
};

// A character: itself when printable, else "#n"; SetValue takes one character or "#n".
class TCharProperty : public TOrdinalProperty {
    VCL_CLASS(TCharProperty, TOrdinalProperty)
public:
    std::string GetValue() const override;
    void SetValue(const std::string& value) override;
};

// Enumerations (Boolean too): the value names, listed in declaration order; SetValue takes
// a name in any case.
class TEnumProperty : public TOrdinalProperty {
    VCL_CLASS(TEnumProperty, TOrdinalProperty)
public:
    TPropertyAttributes GetAttributes() const override;
    std::string GetValue() const override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const std::string& value) override;
};

// Sets: "[a,b]", with one True/False sub-property per element of the element type.
// SetValue takes the same text (spaces allowed).
class TSetProperty : public TOrdinalProperty {
    VCL_CLASS(TSetProperty, TOrdinalProperty)
public:
    TPropertyAttributes GetAttributes() const override;
    std::string GetValue() const override;
    void SetValue(const std::string& value) override;
    void GetProperties(const TGetPropEditProc& proc) const override;
};

// One element of a set: "True" when the set holds it; setting changes only that element
// of every instance's set.
class TSetElementProperty : public TPropertyEditor {
    VCL_CLASS(TSetElementProperty, TPropertyEditor)
public:
    void SetElement(int element) { FElement = element; }
    int Element() const { return FElement; }
    std::string GetName() const override;
    TPropertyAttributes GetAttributes() const override;
    bool AllEqual() const override;
    std::string GetValue() const override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const std::string& value) override;

private:
    bool Holds(int index) const;
    int FElement = 0;
};

class TInt64Property : public TPropertyEditor {
    VCL_CLASS(TInt64Property, TPropertyEditor)
public:
    bool AllEqual() const override;
    int GetEditLimit() const override { return 63; }
    std::string GetValue() const override;
    void SetValue(const std::string& value) override;
};

// Floats with the digits of their type (7 for Single, 15 for Double, 18 for Extended) and
// FormatSettings' DecimalSeparator; SetValue raises EConvertError
// "'x' is not a valid floating point value".
class TFloatProperty : public TPropertyEditor {
    VCL_CLASS(TFloatProperty, TPropertyEditor)
public:
    bool AllEqual() const override;
    std::string GetValue() const override;
    void SetValue(const std::string& value) override;
};

class TStringProperty : public TPropertyEditor {
    VCL_CLASS(TStringProperty, TPropertyEditor)
public:
    bool AllEqual() const override;
    std::string GetValue() const override;
    void SetValue(const std::string& value) override;
};

// The Name of a component: one instance at a time (no paMultiSelect), and the component's
// own validation (a valid identifier, unique in its owner).
class TComponentNameProperty : public TStringProperty {
    VCL_CLASS(TComponentNameProperty, TStringProperty)
public:
    TPropertyAttributes GetAttributes() const override { return {}; }
    int GetEditLimit() const override { return 63; }
};

} // namespace vcl
