#pragma once
// The standard editors of object, reference, colour, font and event properties.

#include "design/propeditors.h"

namespace vcl {

// An object held by the property (a sub-object such as Font, a collection): shows
// "(TFont)" and offers the object's published properties as sub-properties, over the
// objects of every selected instance.
class TClassProperty : public TPropertyEditor {
    VCL_CLASS(TClassProperty, TPropertyEditor)
public:
    TPropertyAttributes GetAttributes() const override;
    std::string GetValue() const override;
    void GetProperties(const TGetPropEditProc& proc) const override;
};

// A reference to a component of the designed root: shows its name, lists the names of the
// root's components of the property's class, and SetValue finds the component by name
// ("" clears the reference). A name of no component, or of one of another class, raises
// EPropertyError "Invalid property value 'x' for DataSet".
class TComponentProperty : public TPropertyEditor {
    VCL_CLASS(TComponentProperty, TPropertyEditor)
public:
    TPropertyAttributes GetAttributes() const override;
    bool AllEqual() const override;
    std::string GetValue() const override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const std::string& value) override;
};

// An integer with names (TColor): shows the name of a value that has one, else "$" and
// eight hex digits; SetValue takes a name or a number. The value list is the names
// registered for the property's type with RegisterIdentValues (the colour names for
// TColor). paDialog when the designer has a colour dialog; Edit then shows it with the
// current value. List entries and the value are drawn with a swatch of the colour, a
// square as high as the entry, before the text.
class TColorProperty : public TIntegerProperty {
    VCL_CLASS(TColorProperty, TIntegerProperty)
public:
    TPropertyAttributes GetAttributes() const override;
    std::string GetValue() const override;
    void GetValues(const TGetStrProc& proc) const override;
    void Edit() override;
    // Widens the entry by the canvas's text height of "M", the room for the swatch.
    void ListMeasureWidth(const std::string& value, TCanvas* canvas, Integer& width) override;
    // Clears the swatch square with the canvas brush, draws the colour framed in black (in
    // white for a dark colour of a selected entry) one pixel inside it, then the text after it.
    void ListDrawValue(const std::string& value, TCanvas* canvas, const TRect& rect, bool selected) override;
    // A value that is shown is drawn as a selected list entry.
    void PropDrawValue(TCanvas* canvas, const TRect& rect, bool selected) override;

protected:
    Int64 ParseValue(const std::string& text) const override;
};

// A font: sub-properties as any object, and paDialog when the designer has a font dialog.
// Edit shows it on a copy of the first instance's font; on OK every instance's font is set
// from the copy (through the property's setter, or by Assign when it has none).
class TFontProperty : public TClassProperty {
    VCL_CLASS(TFontProperty, TClassProperty)
public:
    TPropertyAttributes GetAttributes() const override;
    void Edit() override;
};

// An event: shows the bound method's name and lists the methods of the designed root (and
// those the designer created) with the event's signature. SetValue binds by name: "" clears,
// a method of the root is bound, any other identifier is created with the designer's
// CreateMethod and bound. Edit binds a new handler named after the instance and the event
// ("Button1Click") when there is none, and shows the handler.
class TMethodProperty : public TPropertyEditor {
    VCL_CLASS(TMethodProperty, TPropertyEditor)
public:
    TPropertyAttributes GetAttributes() const override;
    bool AllEqual() const override;
    int GetEditLimit() const override { return 63; }
    std::string GetValue() const override;
    void GetValues(const TGetStrProc& proc) const override;
    void SetValue(const std::string& value) override;
    void Edit() override;
    // The name Edit gives a new handler: the designer's object name of the first instance
    // followed by the event's name without a leading "On".
    std::string GetFormMethodName() const;
};

} // namespace vcl
