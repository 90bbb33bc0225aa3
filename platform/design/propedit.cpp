/*
 * Creates property editors for a selection and carries their typed reads and writes to the
 * accessors in TPropInfo. GetComponentProperties picks the properties the instances share, and
 * MakeEditor creates each editor, fills it through SetUp and then calls Initialize. From then on
 * the editor works on the instances in FProps: a read takes one of them, a write goes to all and
 * ends in the designer's Modified. FindPropertyEditor builds on the same enumeration to follow a
 * dotted path.
 */
#include "design/propedit.h"

#include "design/detail/valuetext.h"
#include "design/registration.h"

namespace vcl {

// FindPropertyEditor filters with this set, so a kind left out here cannot be found by name.
TTypeKinds AllTypeKinds() {
    return {TTypeKind::tkUnknown, TTypeKind::tkInteger, TTypeKind::tkChar,  TTypeKind::tkEnumeration,
            TTypeKind::tkFloat,   TTypeKind::tkString,  TTypeKind::tkSet,   TTypeKind::tkClass,
            TTypeKind::tkMethod,  TTypeKind::tkInt64};
}

// The editor is created through its class without arguments, so its data arrives here. The
// designer is not owned and may be null.
void TPropertyEditor::SetUp(TFormDesigner* designer, std::vector<TInstProp> props) {
    FDesigner = designer;
    FProps = std::move(props);
}

TPersistent* TPropertyEditor::GetComponent(int index) const {
    if (index < 0 || index >= PropCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FProps[static_cast<std::size_t>(index)].Instance;
}

// Null for an editor without instances; GetPropType and GetName rely on that and return null and
// an empty name.
const TPropInfo* TPropertyEditor::GetPropInfo() const { return FProps.empty() ? nullptr : FProps[0].PropInfo; }

const TTypeInfo* TPropertyEditor::GetPropType() const {
    const TPropInfo* info = GetPropInfo();
    return info ? info->PropType : nullptr;
}

std::string TPropertyEditor::GetName() const {
    const TPropInfo* info = GetPropInfo();
    return info ? info->Name : std::string();
}

TPropertyAttributes TPropertyEditor::GetAttributes() const { return {paMultiSelect, paRevertable}; }

// The base class does not know how to compare values, so it vouches only for a single instance;
// editors for several have to override this.
bool TPropertyEditor::AllEqual() const { return PropCount() <= 1; }

std::string TPropertyEditor::GetValue() const { return "(unknown)"; }

void TPropertyEditor::SetValue(const std::string&) {}

void TPropertyEditor::GetValues(const TGetStrProc&) const {}

void TPropertyEditor::GetProperties(const TGetPropEditProc&) const {}

void TPropertyEditor::Edit() {
    if (!GetAttributes().Contains(paValueList)) return;
    // Cycles through the list: the next value after the current one, the first after the last.
    std::vector<std::string> values;
    GetValues([&](const std::string& v) { values.push_back(v); });
    if (values.empty()) return;
    const std::string current = GetValue();
    // Stays 0 when the current text is not in the list, so Edit then sets the first value.
    std::size_t next = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (detail::SameText(values[i], current)) {
            // With three values, index 2 gives (2 + 1) % 3 = 0. The search stops at the first
            // match, so a value listed twice counts where it first appears.
            next = (i + 1) % values.size();
            break;
        }
    SetValue(values[next]);
}

void TPropertyEditor::ListMeasureWidth(const std::string&, TCanvas*, Integer&) {}
void TPropertyEditor::ListMeasureHeight(const std::string&, TCanvas*, Integer&) {}
void TPropertyEditor::ListDrawValue(const std::string&, TCanvas*, const TRect&, bool) {}
void TPropertyEditor::PropDrawValue(TCanvas*, const TRect&, bool) {}

void TPropertyEditor::Modified() {
    if (FDesigner) FDesigner->Modified();
}

void TPropertyEditor::InvalidValue(const std::string& text) const {
    throw EPropertyError("Invalid property value '" + text + "' for " + GetName());
}

// Takes a bool because each kind of setter has its own function type; the callers convert theirs.
void TPropertyEditor::CheckWritable(bool hasSetter) const {
    if (!hasSetter) throw EPropertyError("Property " + GetName() + " is read-only");
}

namespace {
// Bounds check shared by the typed getters. The reference points into the vector and holds only
// while that is unchanged.
const TInstProp& At(const std::vector<TInstProp>& props, int index) {
    if (index < 0 || index >= static_cast<int>(props.size()))
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return props[static_cast<std::size_t>(index)];
}
} // namespace

Int64 TPropertyEditor::GetOrdValueAt(int index) const {
    const TInstProp& p = At(FProps, index);
    // A property without this getter reads as 0 instead of raising an error; the other typed
    // getters likewise return an empty value.
    return p.PropInfo->GetOrd ? p.PropInfo->GetOrd(p.Instance) : 0;
}

void TPropertyEditor::SetOrdValue(Int64 value) {
    // All setters are checked before the first one is called, so a read-only property on the third
    // instance raises before the first two are changed. The other typed setters keep the same
    // order.
    for (const TInstProp& p : FProps) CheckWritable(static_cast<bool>(p.PropInfo->SetOrd));
    for (const TInstProp& p : FProps) p.PropInfo->SetOrd(p.Instance, value);
    // Called once for the whole selection, after the last instance is set.
    Modified();
}

long double TPropertyEditor::GetFloatValueAt(int index) const {
    const TInstProp& p = At(FProps, index);
    return p.PropInfo->GetFloat ? p.PropInfo->GetFloat(p.Instance) : 0;
}

void TPropertyEditor::SetFloatValue(long double value) {
    for (const TInstProp& p : FProps) CheckWritable(static_cast<bool>(p.PropInfo->SetFloat));
    for (const TInstProp& p : FProps) p.PropInfo->SetFloat(p.Instance, value);
    Modified();
}

std::string TPropertyEditor::GetStrValueAt(int index) const {
    const TInstProp& p = At(FProps, index);
    return p.PropInfo->GetStr ? p.PropInfo->GetStr(p.Instance) : std::string();
}

void TPropertyEditor::SetStrValue(const std::string& value) {
    for (const TInstProp& p : FProps) CheckWritable(static_cast<bool>(p.PropInfo->SetStr));
    for (const TInstProp& p : FProps) p.PropInfo->SetStr(p.Instance, value);
    Modified();
}

TObject* TPropertyEditor::GetObjValueAt(int index) const {
    const TInstProp& p = At(FProps, index);
    return p.PropInfo->GetObj ? p.PropInfo->GetObj(p.Instance) : nullptr;
}

void TPropertyEditor::SetObjValue(TObject* value) {
    for (const TInstProp& p : FProps) CheckWritable(static_cast<bool>(p.PropInfo->SetObj));
    for (const TInstProp& p : FProps) p.PropInfo->SetObj(p.Instance, value);
    Modified();
}

TMethodRef TPropertyEditor::GetMethodValueAt(int index) const {
    const TInstProp& p = At(FProps, index);
    return p.PropInfo->GetMethod ? p.PropInfo->GetMethod(p.Instance) : TMethodRef{};
}

void TPropertyEditor::SetMethodValue(const TMethodEntry* method) {
    for (const TInstProp& p : FProps) CheckWritable(static_cast<bool>(p.PropInfo->SetMethod));
    // The method belongs to the designer's root, so every instance gets the same root; without a
    // designer it is null.
    TComponent* root = FDesigner ? FDesigner->Root() : nullptr;
    for (const TInstProp& p : FProps) p.PropInfo->SetMethod(p.Instance, root, method);
    Modified();
}

// ---- creating editors ----

namespace {

std::unique_ptr<TPropertyEditor> MakeEditor(TClass editorClass, TFormDesigner* designer, std::vector<TInstProp> props) {
    TObject* made = editorClass ? editorClass->Create(nullptr) : nullptr;
    auto* editor = dynamic_cast<TPropertyEditor*>(made);
    // Reached for a null class as well as for an object that is no property editor; deleting null
    // does nothing.
    if (!editor) {
        delete made;
        return nullptr;
    }
    // Ownership is taken before Initialize runs, so an exception there frees the editor.
    std::unique_ptr<TPropertyEditor> owned(editor);
    owned->SetUp(designer, std::move(props));
    owned->Initialize();
    return owned;
}

bool Listable(const TPropInfo* info) { return info->IsWritable() || info->PropType->Kind == TTypeKind::tkClass; }
} // namespace

std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TFormDesigner* designer, const TDesignerSelections& instances,
                                                      const TPropInfo* propInfo) {
    if (instances.empty() || !propInfo) return nullptr;
    std::vector<TInstProp> props;
    // Every instance is paired with the same propInfo, so its accessors must fit them all. The
    // first instance must not be null, as its class selects the editor.
    for (TPersistent* instance : instances) props.push_back({instance, propInfo});
    TClass editorClass = GetPropertyEditorClass(propInfo->PropType, instances[0]->ClassType(), propInfo->Name);
    return MakeEditor(editorClass, designer, std::move(props));
}

void GetComponentProperties(const TDesignerSelections& selection, TTypeKinds filter, TFormDesigner* designer,
                            const TGetPropEditProc& proc) {
    if (selection.empty() || !selection[0]) return;
    TPersistent* first = selection[0];
    for (const TPropInfo* info : first->ClassType()->Properties()) {
        if (!filter.Contains(info->PropType->Kind) || !Listable(info)) continue;
        TClass editorClass = GetPropertyEditorClass(info->PropType, first->ClassType(), info->Name);
        // The first instance leads the list, so GetPropInfo and reads at index 0 refer to it.
        std::vector<TInstProp> props{{first, info}};
        bool common = true;
        for (std::size_t i = 1; i < selection.size() && common; ++i) {
            TPersistent* other = selection[i];
            // Each instance is looked up in its own class, as the accessors may differ there. A
            // null instance leaves the property not common.
            const TPropInfo* theirs = other ? other->ClassType()->FindProperty(info->Name) : nullptr;
            // The null test must stay first, since the later ones use theirs. Types go through
            // SameTypeInfo because the same type may have another TTypeInfo in another module.
            common = theirs && detail::SameTypeInfo(theirs->PropType, info->PropType) && Listable(theirs) &&
                     GetPropertyEditorClass(theirs->PropType, other->ClassType(), theirs->Name) == editorClass;
            if (common) props.push_back({other, theirs});
        }
        if (!common) continue;
        std::unique_ptr<TPropertyEditor> editor = MakeEditor(editorClass, designer, std::move(props));
        if (!editor) continue;
        // Attributes are virtual, so they can be asked only once the editor exists; one that is
        // turned down is destroyed here.
        if (selection.size() > 1 && !editor->GetAttributes().Contains(paMultiSelect)) continue;
        proc(std::move(editor));
    }
}

std::unique_ptr<TPropertyEditor> FindPropertyEditor(const TDesignerSelections& selection, const std::string& path,
                                                    TFormDesigner* designer) {
    // For "Font.Height" dot is 4 and head is "Font"; the loop then takes "Height" from position 5,
    // and dot becomes npos, which ends it. Without a dot, head is the whole path.
    std::size_t dot = path.find('.');
    std::string head = path.substr(0, dot);
    std::unique_ptr<TPropertyEditor> found;
    // The enumeration cannot be stopped early, so the first match is kept and later editors are
    // dropped.
    GetComponentProperties(selection, AllTypeKinds(), designer, [&](std::unique_ptr<TPropertyEditor> editor) {
        if (!found && detail::SameText(editor->GetName(), head)) found = std::move(editor);
    });
    while (found && dot != std::string::npos) {
        std::size_t next = path.find('.', dot + 1);
        std::string part = path.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
        dot = next;
        std::unique_ptr<TPropertyEditor> sub;
        if (found->GetAttributes().Contains(paSubProperties))
            found->GetProperties([&](std::unique_ptr<TPropertyEditor> editor) {
                if (!sub && detail::SameText(editor->GetName(), part)) sub = std::move(editor);
            });
        // Replacing found destroys the parent editor, so a sub-editor must not depend on it. When
        // no part matched, found becomes null and the loop ends with that result.
        found = std::move(sub);
    }
    return found;
}

} // namespace vcl
