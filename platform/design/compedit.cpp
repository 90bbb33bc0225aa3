/*
 * Supplies the behaviour behind a double click on a component in the designer. GetComponentEditor
 * picks and sets up an editor, whose Edit then either runs the first verb or, in the default
 * editor, opens an event handler.
 */
#include "design/compedit.h"

#include "design/classprops.h"
#include "design/detail/valuetext.h"
#include "design/registration.h"

namespace vcl {

void TComponentEditor::SetUp(TComponent* component, TFormDesigner* designer) {
    FComponent = component;
    FDesigner = designer;
}

void TComponentEditor::Edit() {
    if (GetVerbCount() > 0) ExecuteVerb(0);
}

std::string TComponentEditor::GetVerb(int) { return {}; }

void TComponentEditor::ExecuteVerb(int) {}

void TDefaultEditor::Edit() {
    TComponent* component = Component();
    if (!component || !Designer()) return;
    const TPropInfo* best = nullptr;
    int bestRank = 0;
    // Considers only events that can be written. The strict comparison below keeps the first of
    // equal rank, so with OnEnter, OnExit and OnClick the choice moves from OnEnter to OnClick.
    for (const TPropInfo* info : component->ClassType()->Properties()) {
        if (info->PropType->Kind != TTypeKind::tkMethod || !info->SetMethod) continue;
        int rank = 1;  // the first event, unless a preferred one comes
        if (detail::SameText(info->Name, "OnClick")) rank = 2;
        else if (detail::SameText(info->Name, "OnChange")) rank = 3;
        else if (detail::SameText(info->Name, "OnCreate")) rank = 4;
        if (rank > bestRank) {
            best = info;
            bestRank = rank;
        }
    }
    if (!best) return;
    // The event's property editor does the naming, creating and showing, so a double click acts
    // just like editing the event itself.
    std::unique_ptr<TPropertyEditor> editor = CreatePropertyEditor(Designer(), {component}, best);
    if (editor) editor->Edit();
}

std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* component, TFormDesigner* designer) {
    TClass editorClass = component ? GetComponentEditorClass(component->ClassType()) : nullptr;
    std::unique_ptr<TComponentEditor> editor;
    // A registered class that does not yield a TComponentEditor leaves the pointer null, and the
    // default editor takes over.
    if (editorClass) editor.reset(dynamic_cast<TComponentEditor*>(editorClass->Create(nullptr)));
    if (!editor) editor = std::make_unique<TDefaultEditor>();
    editor->SetUp(component, designer);
    return editor;
}

} // namespace vcl
