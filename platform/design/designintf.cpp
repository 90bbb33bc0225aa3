/*
 * Holds the designer behaviour that needs no host: selection edits, name lookup and method lists.
 * Selection changes read the current list, alter that copy and hand it back through SetSelections,
 * so a concrete designer has one place to react. Lookups start from Root() and return nothing when
 * it is null.
 */
#include "design/designintf.h"

#include <algorithm>

#include "design/detail/valuetext.h"

namespace vcl {

void TFormDesigner::SelectComponent(TPersistent* instance) {
    if (instance) SetSelections({instance});
    else SetSelections({});
}

void TFormDesigner::AddSelection(TPersistent* instance) {
    if (!instance || IsSelected(instance)) return;
    TDesignerSelections list;
    GetSelections(list);
    list.push_back(instance);
    SetSelections(list);
}

// An instance that is not selected ends the call before SetSelections, so no needless selection
// change is signalled.
void TFormDesigner::RemoveSelection(TPersistent* instance) {
    TDesignerSelections list;
    GetSelections(list);
    auto it = std::find(list.begin(), list.end(), instance);
    if (it == list.end()) return;
    list.erase(it);
    SetSelections(list);
}

bool TFormDesigner::IsSelected(const TPersistent* instance) const {
    TDesignerSelections list;
    GetSelections(list);
    return std::find(list.begin(), list.end(), instance) != list.end();
}

std::string TFormDesigner::UniqueName(const std::string& baseName) const {
    std::string base = baseName;
    if (base.size() > 1 && (base[0] == 'T' || base[0] == 't')) base.erase(0, 1);
    TComponent* root = Root();
    // The root's own name is checked separately because FindComponent searches only the components
    // it owns. With Button1 and Button2 present, "TButton" gives "Button3".
    for (int i = 1;; ++i) {
        std::string name = base + std::to_string(i);
        if (!root) return name;
        if (!root->FindComponent(name) && !detail::SameText(root->Name(), name)) return name;
    }
}

TComponent* TFormDesigner::GetComponent(const std::string& name) const {
    TComponent* root = Root();
    if (!root || name.empty()) return nullptr;
    if (detail::SameText(root->Name(), name)) return root;
    return root->FindComponent(name);
}

// The root, its own components and those without an owner give the bare name; a Table1 owned by
// Data2 gives "Data2.Table1".
std::string TFormDesigner::GetComponentName(const TComponent* component) const {
    if (!component) return {};
    TComponent* root = Root();
    // A component of another root is named through its owner, as the form file names it.
    if (component != root && component->Owner() != root && component->Owner())
        return component->Owner()->Name() + "." + component->Name();
    return component->Name();
}

// Offers only components the root owns, not the root itself. Unnamed ones are left out, since
// GetComponent could never find them again by an empty name.
void TFormDesigner::GetComponentNames(const TTypeInfo* typeData, const TGetStrProc& proc) const {
    TComponent* root = Root();
    if (!root || !typeData || typeData->Kind != TTypeKind::tkClass || !typeData->ClassType) return;
    for (int i = 0; i < root->ComponentCount(); ++i) {
        TComponent* c = root->Components(i);
        if (!c->Name().empty() && c->InheritsFrom(typeData->ClassType)) proc(c->Name());
    }
}

const TMethodEntry* TFormDesigner::FindMethod(const std::string& name) const {
    TComponent* root = Root();
    return root && !name.empty() ? root->ClassType()->FindMethod(name) : nullptr;
}

void TFormDesigner::GetMethods(const TTypeInfo* typeData, const TGetStrProc& proc) const {
    TComponent* root = Root();
    if (!root || !typeData || !typeData->MethodSignature) return;
    std::vector<std::string> seen;  // a descendant may publish a method again
    for (const TMethodEntry* m : root->ClassType()->Methods()) {
        // Signatures are compared as type_info objects, not by address, because one type may have
        // more than one such object in a program.
        if (!m->Signature || *m->Signature != *typeData->MethodSignature) continue;
        if (std::any_of(seen.begin(), seen.end(), [&](const std::string& n) { return detail::SameText(n, m->Name); }))
            continue;
        seen.push_back(m->Name);
        proc(m->Name);
    }
}

std::string TFormDesigner::GetObjectName(const TPersistent* instance) const {
    auto* component = dynamic_cast<const TComponent*>(instance);
    if (!component) return {};
    // Only the root is named after its class, so its handlers do not depend on the instance's
    // name. "TForm1" loses the T, then the 1; the size checks always leave at least one character.
    if (component != Root()) return component->Name();
    std::string name = component->ClassName();
    if (name.size() > 1 && name[0] == 'T') name.erase(0, 1);
    while (name.size() > 1 && name.back() >= '0' && name.back() <= '9') name.pop_back();
    return name;
}

// By default a designer has no dialogs, so the colour and font editors leave out paDialog until a
// host overrides these together.
bool TFormDesigner::HasDialog(TDesignDialogKind) const { return false; }
bool TFormDesigner::ExecuteFontDialog(TPersistent*) { return false; }
bool TFormDesigner::ExecuteColorDialog(Integer&) { return false; }

} // namespace vcl
