#pragma once
// Component editors: the verbs of a component's context menu in the designer and what a
// double click does.
//
//   class TMyEditor : public vcl::TComponentEditor {
//       VCL_CLASS(TMyEditor, vcl::TComponentEditor)
//   public:
//       int GetVerbCount() override { return 1; }
//       std::string GetVerb(int) override { return "&Edit Fields..."; }
//       void ExecuteVerb(int index) override { ...; Designer()->Modified(); }
//   };
//   RegisterComponentEditor(TMyComponent::StaticClass(), TMyEditor::StaticClass());

#include <memory>
#include <string>

#include "design/designintf.h"

namespace vcl {

class TComponentEditor : public TObject {
    VCL_CLASS(TComponentEditor, TObject)
public:
    TComponentEditor() = default;

    // Called once by GetComponentEditor before any other member.
    void SetUp(TComponent* component, TFormDesigner* designer);
    TComponent* Component() const { return FComponent; }
    TFormDesigner* Designer() const { return FDesigner; }

    // The double click: runs verb 0 when there is one.
    virtual void Edit();
    // The verbs the context menu offers, in order; '&' marks the accelerator.
    virtual int GetVerbCount() { return 0; }
    // Verb `index` (0 .. GetVerbCount() - 1); "" for other indexes.
    virtual std::string GetVerb(int index);
    // Runs verb `index`; other indexes do nothing.
    virtual void ExecuteVerb(int index);
    // Called after the designer has copied the selection to its clipboard text; an editor
    // adds what else its component offers. The default adds nothing.
    virtual void Copy() {}

private:
    TComponent* FComponent = nullptr;
    TFormDesigner* FDesigner = nullptr;
};

// The editor of components that have none registered: a double click creates (or shows)
// the handler of the component's default event: OnCreate, else OnChange, else OnClick, else
// its first event. A new handler is named after the component and the event without "On"
// ("Button1Click", "FormCreate").
class TDefaultEditor : public TComponentEditor {
    VCL_CLASS(TDefaultEditor, TComponentEditor)
public:
    void Edit() override;
};

// The editor for `component`: the registered one (GetComponentEditorClass) or a
// TDefaultEditor.
std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* component, TFormDesigner* designer);

} // namespace vcl
