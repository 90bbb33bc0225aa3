/*
 * Implements the parts of the fixture classes that need more than a field access. A small table
 * translates colour names to numbers and back, and the type information and the value list both
 * read it. Controls own their font and watch their buddy, so a freed buddy is forgotten. The two
 * GetChildren methods divide the root's flat component list by parent, which gives the nesting of
 * a saved description.
 */
#include "fixtures.h"

#include <array>

namespace designtest {

namespace {
constexpr std::array<std::pair<const char*, Int64>, 3> TestColors{{{"tcRed", 1}, {"tcGreen", 2}, {"tcBlue", 3}}};
} // namespace

const TTypeInfo* TestColorType() {
    // Built on the first call and kept for the whole run, so the returned pointer stays valid and
    // is the same each time.
    static const TTypeInfo info = [] {
        TTypeInfo t;
        t.Kind = TTypeKind::tkInteger;
        t.Name = "TTestColor";
        t.IntToIdent = [](Int64 value, std::string& ident) {
            for (auto& [name, v] : TestColors)
                if (v == value) {
                    ident = name;
                    return true;
                }
            // False tells the caller that the value has no name; ident is left untouched.
            return false;
        };
        t.IdentToInt = [](std::string_view ident, Int64& value) {
            for (auto& [name, v] : TestColors)
                if (ident == name) {
                    value = v;
                    return true;
                }
            return false;
        };
        return t;
    }();
    return &info;
}

void GetTestColorValues(const std::function<void(const std::string&)>& proc) {
    for (auto& [name, v] : TestColors) proc(name);
}

void TTestFont::Assign(TPersistent* source) {
    if (auto* font = dynamic_cast<TTestFont*>(source)) {
        FName = font->FName;
        FSize = font->FSize;
        FStyle = font->FStyle;
        return;
    }
    TPersistent::Assign(source);
}

TTestControl::TTestControl(TComponent* owner) : TComponent(owner), FFont(new TTestFont) {}

TTestControl::~TTestControl() { FFont->Free(); }

void TTestControl::SetBuddy(TTestControl* buddy) {
    if (FBuddy == buddy) return;
    // The old buddy is released before the new one is watched. Setting the same buddy again
    // returns early above.
    if (FBuddy) RemoveFreeNotification(FBuddy);
    FBuddy = buddy;
    if (FBuddy) FreeNotification(FBuddy);
}

void TTestControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FBuddy) FBuddy = nullptr;
}

void TTestControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const {
    // The children are found through the root's list, so without a root there is nothing to
    // search.
    if (!root) return;
    for (int i = 0; i < root->ComponentCount(); ++i)
        if (root->Components(i)->GetParentComponent() == this) proc(root->Components(i));
}

void TTestForm::GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) const {
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* parent = Components(i)->GetParentComponent();
        // A component without a parent counts as the form's own; one inside a panel is left to
        // that panel, so it is not written twice.
        if (!parent || parent == this) proc(Components(i));
    }
}

void RegisterFixtureClasses() {
    static bool done = [] {
        RegisterClasses({TTestControl::StaticClass(), TTestButton::StaticClass(), TTestDefaultButton::StaticClass(),
                         TTestLabel::StaticClass(), TTestLink::StaticClass(), TTestForm::StaticClass()});
        return true;
    }();
    (void)done;
}

} // namespace designtest
