#pragma once
// The designer interface: what component and property editors see of the designer that
// edits a root component (a form or a data module), and the selection it keeps.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/component.h"

namespace vcl {

using TGetStrProc = std::function<void(const std::string& s)>;

// The selected instances: components of the root, the root itself, or persistent parts of
// them (collection items).
using TDesignerSelections = std::vector<TPersistent*>;

// The dialogs a designer may offer editors (the host's font and colour dialogs).
VCL_ENUM(TDesignDialogKind, ddFont, ddColor)

class TFormDesigner {
public:
    virtual ~TFormDesigner() = default;

    // The component being designed.
    virtual TComponent* Root() const = 0;
    // Records a change of the design: editors call it after every change they make.
    virtual void Modified() = 0;

    // The selection, in the order it was made.
    virtual void GetSelections(TDesignerSelections& list) const = 0;
    // Replaces the selection; null entries and duplicates are dropped.
    virtual void SetSelections(const TDesignerSelections& list) = 0;
    // Selects only `instance` (nothing for null).
    void SelectComponent(TPersistent* instance);
    // Adds `instance` at the end of the selection unless it is there already.
    void AddSelection(TPersistent* instance);
    void RemoveSelection(TPersistent* instance);
    void ClearSelection() { SetSelections({}); }
    bool IsSelected(const TPersistent* instance) const;

    // Creates a component of `componentClass` owned by the root, with csDesigning and a
    // unique name (UniqueName), selects it and calls Modified. A control goes into
    // `parent` when that is a windowed control, else into the root when the root is one,
    // at `left`, `top` with the given size (0 keeps the control's own width or height);
    // another component gets `parent` as its parent component when given. Raises
    // EComponentError for a class that is not a component class or cannot be created.
    virtual TComponent* CreateComponent(TClass componentClass, TComponent* parent, Integer left = 0, Integer top = 0,
                                        Integer width = 0, Integer height = 0) = 0;
    // The first of base + "1", base + "2" ... that names no component of the root and is
    // not the root's name; a leading 'T' of a class name is dropped ("TButton" gives
    // "Button1").
    virtual std::string UniqueName(const std::string& baseName) const;

    // The component named `name`: the root or one of its components; null when none.
    virtual TComponent* GetComponent(const std::string& name) const;
    // The name a reference property shows for `component`; "" for null.
    virtual std::string GetComponentName(const TComponent* component) const;
    // Calls `proc` with the name of every component of the root whose class is the class of
    // `typeData` (a tkClass type) or descends from it, in the root's component order.
    virtual void GetComponentNames(const TTypeInfo* typeData, const TGetStrProc& proc) const;

    // Event handlers: the root's published methods and the methods this designer created.
    // Names are compared without regard to case.
    virtual const TMethodEntry* FindMethod(const std::string& name) const;
    bool MethodExists(const std::string& name) const { return FindMethod(name) != nullptr; }
    // Calls `proc` with the name of every method whose signature is that of `typeData`
    // (a tkMethod type).
    virtual void GetMethods(const TTypeInfo* typeData, const TGetStrProc& proc) const;
    // Makes a method `name` of the event type `typeData` that events can be bound to, or
    // returns the existing one. Raises EPropertyError "'x' is not a valid method name" for a
    // name that is not an identifier, and "Method X has an incompatible parameter list" when
    // a method of that name has another signature.
    virtual const TMethodEntry* CreateMethod(const std::string& name, const TTypeInfo* typeData) = 0;
    // Brings the method's code into view (the host's editor).
    virtual void ShowMethod(const std::string& name) = 0;
    // The name a new handler of `instance` gets: the component's name, or for the root its
    // class name without the leading 'T' and trailing digits ("TForm1" gives "Form").
    virtual std::string GetObjectName(const TPersistent* instance) const;

    // Whether the host has a dialog of this kind; editors add paDialog only then.
    virtual bool HasDialog(TDesignDialogKind kind) const;
    // Shows the font dialog on `font` (a copy the caller owns); true when the user chose OK,
    // the dialog having changed `font`. False without a font dialog.
    virtual bool ExecuteFontDialog(TPersistent* font);
    // Shows the colour dialog starting at `color`; true with the chosen colour in `color`.
    virtual bool ExecuteColorDialog(Integer& color);
};

} // namespace vcl
