/*
 * Runs design-time operations on one root component without showing anything. Property calls build
 * a fresh editor for the current selection each time, and creating a component selects it. A
 * watcher component is told when selected components are freed and takes them out of FSelection,
 * so the list keeps no pointers to them. The root can go away when its package is unloaded, so
 * creating, deleting and saving check FRoot first. Methods made here stay in FMethods and are
 * searched after those the base class finds.
 */
#include "design/testdesigner.h"

#include <algorithm>

#include "design/detail/valuetext.h"
#include "design/registration.h"
#include "rtl/filer.h"
#include "ui/controls/wincontrol.h"

namespace vcl {

// Tells the designer when a selected component is freed.
class TTestDesigner::TWatcher : public TComponent {
public:
    // Has no owner, so the designer must free it itself.
    explicit TWatcher(TTestDesigner& designer) : TComponent(nullptr), FDesigner(designer) {}

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == opRemove) FDesigner.Forget(component);
    }

private:
    TTestDesigner& FDesigner;
};

TTestDesigner::TTestDesigner(TClass rootClass) : FRootClass(rootClass) {
    if (!rootClass || !rootClass->InheritsFrom(TComponent::StaticClass()))
        throw EComponentError(std::string("Cannot design a ") + (rootClass ? rootClass->Name : "null class") +
                              ": it is not a component class");
    FWatcher = new TWatcher(*this);
    try {
        CreateRoot();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the watcher has to be freed
        // here.
        FWatcher->Free();
        throw;
    }
    FUnloadListener = AddModuleUnloadListener([this](HMODULE module) { ModuleUnloading(module); });
}

TTestDesigner::~TTestDesigner() {
    // The listener captures `this`, so it is removed before anything is torn down. The watcher
    // goes last, as components freed with the root may still notify it.
    RemoveModuleUnloadListener(FUnloadListener);
    FreeRoot();
    FWatcher->Free();
}

void TTestDesigner::CreateRoot() {
    TObject* made = FRootClass->Create(nullptr);
    FRoot = dynamic_cast<TComponent*>(made);
    if (!FRoot) {
        delete made;
        throw EComponentError(std::string("Cannot create an instance of ") + FRootClass->Name);
    }
    FRoot->SetDesigning(true);
}

void TTestDesigner::FreeRoot() {
    // The selection and FRoot are cleared before Free, so code that runs during destruction and
    // asks the designer finds no root rather than a half-destroyed one.
    FSelection.clear();
    TComponent* root = FRoot;
    FRoot = nullptr;
    if (root) root->Free();
}

void TTestDesigner::Forget(TComponent* component) {
    std::erase(FSelection, static_cast<TPersistent*>(component));
}

void TTestDesigner::ModuleUnloading(HMODULE module) {
    // Instances of a package's classes cannot outlive its code.
    if (!FRoot) return;
    // The module that holds the class object decides. If it is the root's own class, everything
    // under the root goes with it; otherwise only the components that come from the module are
    // freed.
    if (ModuleFromAddress(FRoot->ClassType()) == module) {
        FreeRoot();
        return;
    }
    // Runs backwards so that a removal does not shift entries still to be visited. With 5
    // components, if freeing number 4 also frees two others, 2 remain: indexes 3 and 2 are skipped
    // and the loop goes on at 1.
    for (int i = FRoot->ComponentCount() - 1; i >= 0; --i) {
        if (i >= FRoot->ComponentCount()) continue;  // freeing one freed others
        TComponent* c = FRoot->Components(i);
        if (ModuleFromAddress(c->ClassType()) == module) c->Free();
    }
}

void TTestDesigner::Modified() {
    // Counted before the callback, so OnModified already sees the new number.
    ++FModifiedCount;
    if (OnModified) OnModified();
}

void TTestDesigner::GetSelections(TDesignerSelections& list) const { list = FSelection; }

void TTestDesigner::SetSelections(const TDesignerSelections& list) {
    for (TPersistent* p : FSelection)
        if (auto* c = dynamic_cast<TComponent*>(p)) FWatcher->RemoveFreeNotification(c);
    FSelection.clear();
    for (TPersistent* p : list) {
        // Drops nulls and repeats but keeps the order: {a, null, b, a} becomes {a, b}. Forget
        // relies on nothing more than pointer equality to find an entry.
        if (!p || std::find(FSelection.begin(), FSelection.end(), p) != FSelection.end()) continue;
        FSelection.push_back(p);
        // Only components can announce that they are freed. Any other TPersistent stays listed
        // until the selection is replaced or the root is freed.
        if (auto* c = dynamic_cast<TComponent*>(p)) FWatcher->FreeNotification(c);
    }
}

TComponent* TTestDesigner::CreateComponent(TClass componentClass, TComponent* parent, Integer left, Integer top,
                                           Integer width, Integer height) {
    if (!componentClass || !componentClass->InheritsFrom(TComponent::StaticClass()))
        throw EComponentError(std::string("Cannot create a ") + (componentClass ? componentClass->Name : "null class") +
                              ": it is not a component class");
    if (!FRoot) throw EComponentError("There is no root to create components in");
    // The root owns the new component whatever `parent` is; DeleteComponent later checks for this
    // owner.
    TObject* made = componentClass->Create(FRoot);
    auto* component = dynamic_cast<TComponent*>(made);
    if (!component) {
        delete made;
        throw EComponentError(std::string("Cannot create an instance of ") + componentClass->Name);
    }
    try {
        component->SetName(UniqueName(componentClass->Name));
        component->SetDesigning(true);
        if (auto* control = dynamic_cast<TControl*>(component)) {
            // A control needs a windowed parent: `parent` if it is one, else the root if that is
            // one, else the control stays without a parent.
            auto* container = dynamic_cast<TWinControl*>(parent);
            if (!container) container = dynamic_cast<TWinControl*>(FRoot);
            // A width or height of 0 or less keeps the control's own: 0 x 30 changes only the
            // height.
            control->SetBounds(left, top, width > 0 ? width : control->Width(), height > 0 ? height : control->Height());
            if (container) control->SetParent(container);
        } else if (parent) {
            component->SetParentComponent(parent);
        }
    } catch (...) {
        // The root already owns the component, so without this a failed setup would leave it there
        // half made.
        component->Free();
        throw;
    }
    SelectComponent(component);
    Modified();
    return component;
}

void TTestDesigner::DeleteComponent(TComponent* component) {
    // The root itself is refused too, since it was created without an owner. Nothing is freed or
    // counted as a change in these cases.
    if (!component || !FRoot || component->Owner() != FRoot) return;
    component->Free();
    Modified();
}

const TMethodEntry* TTestDesigner::FindMethod(const std::string& name) const {
    // The base class's methods win over created ones of the same name.
    if (const TMethodEntry* m = TFormDesigner::FindMethod(name)) return m;
    for (const auto& m : FMethods)
        if (detail::SameText(m->Name, name)) return m.get();
    return nullptr;
}

void TTestDesigner::GetMethods(const TTypeInfo* typeData, const TGetStrProc& proc) const {
    TFormDesigner::GetMethods(typeData, proc);
    if (!typeData || !typeData->MethodSignature) return;
    // Signatures are compared by content, not by pointer. Names the base class also finds are
    // skipped so that they are not listed twice.
    for (const auto& m : FMethods)
        if (*m->Signature == *typeData->MethodSignature && !TFormDesigner::FindMethod(m->Name)) proc(m->Name);
}

const TMethodEntry* TTestDesigner::CreateMethod(const std::string& name, const TTypeInfo* typeData) {
    if (!IsValidIdent(name)) throw EPropertyError("'" + name + "' is not a valid method name");
    if (!typeData || typeData->Kind != TTypeKind::tkMethod || !typeData->MethodSignature || !typeData->MakeNamedEvent)
        throw EPropertyError("Cannot create method " + name + ": the property is not an event");
    // Asking again for the same name and signature returns the existing entry. An entry without a
    // signature counts as incompatible.
    if (const TMethodEntry* existing = FindMethod(name)) {
        if (existing->Signature && *existing->Signature == *typeData->MethodSignature) return existing;
        throw EPropertyError("Method " + existing->Name + " has an incompatible parameter list");
    }
    auto entry = std::make_unique<TMethodEntry>();
    entry->Name = name;
    entry->Signature = typeData->MethodSignature;
    auto make = typeData->MakeNamedEvent;
    // Captures the maker and the name by value, so the binding does not depend on `typeData` or
    // `entry` staying alive.
    entry->Bind = [make, name](TObject*, void* event) { make(event, name); };
    FMethods.push_back(std::move(entry));
    // The entries are held by pointer, so the returned address stays valid when the vector grows.
    return FMethods.back().get();
}

void TTestDesigner::ShowMethod(const std::string& name) { FShownMethods.push_back(name); }

void TTestDesigner::LoadFromString(const std::string& text) {
    // Created methods, shown names and the modified count survive a load, and Modified is not
    // called.
    FreeRoot();
    CreateRoot();
    ReadComponentFromString(text, FRoot);
    // Components that Loaded created, or that belong to others of the root, design too.
    FRoot->SetDesigning(true);
}

std::string TTestDesigner::SaveToString() const {
    if (!FRoot) throw EComponentError("There is no root to save");
    return ComponentToString(FRoot);
}

std::vector<std::string> TTestDesigner::GetVerbs(TComponent* component) {
    std::unique_ptr<TComponentEditor> editor = GetComponentEditor(component, this);
    std::vector<std::string> verbs;
    for (int i = 0; i < editor->GetVerbCount(); ++i) verbs.push_back(editor->GetVerb(i));
    return verbs;
}

void TTestDesigner::ExecuteVerb(TComponent* component, int index) {
    // The temporary editor lives to the end of the statement, so it is there for the whole verb.
    GetComponentEditor(component, this)->ExecuteVerb(index);
}

void TTestDesigner::EditComponent(TComponent* component) { GetComponentEditor(component, this)->Edit(); }

std::string TTestDesigner::CopySelection() {
    std::string text;
    std::vector<TComponent*> copied;
    // Collected into a separate list because an editor's Copy may change the selection while the
    // loop below runs. The root is left out.
    for (TPersistent* p : FSelection)
        if (auto* c = dynamic_cast<TComponent*>(p); c && c != FRoot) copied.push_back(c);
    for (TComponent* c : copied) text += ComponentToString(c);
    for (TComponent* c : copied) GetComponentEditor(c, this)->Copy();
    return text;
}

std::unique_ptr<TPropertyEditor> TTestDesigner::PropertyEditor(const std::string& path) {
    std::unique_ptr<TPropertyEditor> editor = FindPropertyEditor(FSelection, path, this);
    // Never returns null, so the property calls below use the result unchecked.
    if (!editor) throw EPropertyError("Property " + path + " not found");
    return editor;
}

std::vector<std::string> TTestDesigner::PropertyNames() {
    std::vector<std::string> names;
    GetComponentProperties(FSelection, AllTypeKinds(), this,
                           [&](std::unique_ptr<TPropertyEditor> editor) { names.push_back(editor->GetName()); });
    return names;
}

std::string TTestDesigner::GetPropertyValue(const std::string& path) { return PropertyEditor(path)->GetValue(); }

void TTestDesigner::SetPropertyValue(const std::string& path, const std::string& value) {
    PropertyEditor(path)->SetValue(value);
}

std::vector<std::string> TTestDesigner::GetPropertyValues(const std::string& path) {
    std::vector<std::string> values;
    PropertyEditor(path)->GetValues([&](const std::string& v) { values.push_back(v); });
    return values;
}

TPropertyAttributes TTestDesigner::GetPropertyAttributes(const std::string& path) {
    return PropertyEditor(path)->GetAttributes();
}

void TTestDesigner::EditProperty(const std::string& path) { PropertyEditor(path)->Edit(); }

bool TTestDesigner::HasDialog(TDesignDialogKind kind) const {
    return kind == ddFont ? static_cast<bool>(OnFontDialog) : static_cast<bool>(OnColorDialog);
}

// Without a callback the result is false, the same as when the callback returns false; calling an
// empty std::function would throw.
bool TTestDesigner::ExecuteFontDialog(TPersistent* font) { return OnFontDialog && OnFontDialog(font); }

bool TTestDesigner::ExecuteColorDialog(Integer& color) { return OnColorDialog && OnColorDialog(color); }

} // namespace vcl
