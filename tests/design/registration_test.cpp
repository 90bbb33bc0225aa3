// The registry: palette pages, component and property editor lookup, unregistering by module.

#include <gtest/gtest.h>

#include "design/classprops.h"
#include "design/compedit.h"
#include "design/registration.h"
#include "fixtures.h"
#include "scratch_module.h"

namespace designtest {
namespace {

// Checks the design registry: what goes on the palette, which editor a lookup picks and what
// disappears with a module. A registration is charged to the TScratchModule alive at the time and
// is withdrawn when that object is destroyed, so the tests use block scopes to play a package's
// life. The property editor classes here have no behaviour of their own and serve as distinct
// marks, since a lookup returns a class that can simply be compared.
class TEditorA : public TStringProperty {
    VCL_CLASS(TEditorA, TStringProperty)
};
class TEditorB : public TStringProperty {
    VCL_CLASS(TEditorB, TStringProperty)
};
class TEditorC : public TStringProperty {
    VCL_CLASS(TEditorC, TStringProperty)
};
// The two font editors derive from TClassProperty because they are registered for object types,
// unlike the string editors above.
class TFontEditorA : public TClassProperty {
    VCL_CLASS(TFontEditorA, TClassProperty)
};
class TFontEditorB : public TClassProperty {
    VCL_CLASS(TFontEditorB, TClassProperty)
};
class TControlEditor : public TComponentEditor {
    VCL_CLASS(TControlEditor, TComponentEditor)
};
class TButtonEditor : public TComponentEditor {
    VCL_CLASS(TButtonEditor, TComponentEditor)
};
// A second editor for the same component class, needed to tell a later registration from an
// earlier one.
class TButtonEditor2 : public TComponentEditor {
    VCL_CLASS(TButtonEditor2, TComponentEditor)
};

TEST(Palette, PagesKeepTheOrderTheyAreFirstNamedInAndClassesTheirRegistrationOrder) {
    TScratchModule module;
    // B is registered before A so that first-named order cannot be mistaken for alphabetical
    // order.
    RegisterComponents("Scratch B", {TTestButton::StaticClass()});
    RegisterComponents("Scratch A", {TTestLabel::StaticClass(), TTestLink::StaticClass()});
    // Names page B again and repeats TTestButton. The page keeps its place, and the button stays
    // first and appears once.
    RegisterComponents("Scratch B", {TTestDefaultButton::StaticClass(), TTestButton::StaticClass()});

    std::vector<std::string> pages = GetPalettePages();
    auto b = std::find(pages.begin(), pages.end(), "Scratch B");
    auto a = std::find(pages.begin(), pages.end(), "Scratch A");
    // Both iterators must be valid before they are compared. They point into one vector, so the
    // smaller one is the earlier page.
    ASSERT_NE(b, pages.end());
    ASSERT_NE(a, pages.end());
    EXPECT_LT(b, a);
    EXPECT_EQ(GetPaletteClasses("Scratch B"),
              (std::vector<TClass>{TTestButton::StaticClass(), TTestDefaultButton::StaticClass()}));
    EXPECT_EQ(GetPaletteClasses("Scratch A"),
              (std::vector<TClass>{TTestLabel::StaticClass(), TTestLink::StaticClass()}));
    EXPECT_EQ(GetPaletteModule(TTestLabel::StaticClass()), module.Module());
    // An unknown page gives an empty list, not an error.
    EXPECT_TRUE(GetPaletteClasses("No Such Page").empty());
}

// A class of this test's own: GetClass has to return null once the module goes, which a class that
// is also registered elsewhere would not do.
class TScratchWidget : public TComponent {
    VCL_CLASS(TScratchWidget, TComponent)
public:
    using TComponent::TComponent;
};

TEST(Palette, RegisteringAClassMakesItKnownToTheReaderUntilItsModuleGoes) {
    {
        TScratchModule scratch;
        RegisterComponents("Scratch", {TScratchWidget::StaticClass()});
        EXPECT_EQ(GetClass("TScratchWidget"), TScratchWidget::StaticClass());
    }
    EXPECT_EQ(GetClass("TScratchWidget"), nullptr);
    EXPECT_TRUE(GetPaletteClasses("Scratch").empty());
    // Zero is the answer for a class that is on no page.
    EXPECT_EQ(GetPaletteModule(TScratchWidget::StaticClass()), 0u);
}

TEST(Palette, AClassRegisteredElsewhereStaysRegisteredWhenAModuleThatAlsoPutItOnAPageGoes) {
    // Registers the label before the scratch module exists, so the later module is not the one
    // that made the class known.
    RegisterFixtureClasses();
    {
        TScratchModule scratch;
        RegisterComponents("Scratch", {TTestLabel::StaticClass()});
    }
    // The module's going takes away its palette entry, but not the class registration it did not
    // make.
    EXPECT_EQ(GetClass("TTestLabel"), TTestLabel::StaticClass());
}

TEST(Palette, OnlyComponentClassesGoOnThePalette) {
    TScratchModule scratch;
    try {
        // TTestFont is persistent but not a component, so the designer could not place it on a
        // form.
        RegisterComponents("Scratch", {TTestFont::StaticClass()});
        FAIL() << "registered a persistent class";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "Cannot register TTestFont: it is not a component class");
    }
    // The refusal must leave no trace on the page it was meant for.
    EXPECT_TRUE(GetPaletteClasses("Scratch").empty());
}

TEST(Palette, ListenersHearOfChanges) {
    int changes = 0;
    // The callback captures a local by reference, so it has to be removed by its id before the
    // test ends.
    int id = AddDesignRegistryListener([&] { ++changes; });
    {
        TScratchModule scratch;
        RegisterComponents("Scratch", {TTestLabel::StaticClass()});
        EXPECT_EQ(changes, 1);
    }
    // One call came for the registration and one for the module's removal.
    EXPECT_EQ(changes, 2);
    RemoveDesignRegistryListener(id);
    {
        TScratchModule scratch;
        RegisterComponents("Scratch", {TTestLabel::StaticClass()});
    }
    // A whole further register and remove cycle leaves the count at 2, so the listener is really
    // gone.
    EXPECT_EQ(changes, 2);
}

TEST(ComponentEditorLookup, TheNearestAncestorWinsAndOfTwoForOneClassTheLaterOne) {
    TScratchModule scratch;
    // No registration gives null here. The fallback to a default editor happens only in
    // GetComponentEditor, checked at the end.
    EXPECT_EQ(GetComponentEditorClass(TTestButton::StaticClass()), nullptr);
    RegisterComponentEditor(TTestControl::StaticClass(), TControlEditor::StaticClass());
    RegisterComponentEditor(TTestButton::StaticClass(), TButtonEditor::StaticClass());
    // TTestDefaultButton has no editor of its own. Its parent TTestButton is nearer than
    // TTestControl, so the button's editor is found first.
    EXPECT_EQ(GetComponentEditorClass(TTestDefaultButton::StaticClass()), TButtonEditor::StaticClass());
    EXPECT_EQ(GetComponentEditorClass(TTestButton::StaticClass()), TButtonEditor::StaticClass());
    EXPECT_EQ(GetComponentEditorClass(TTestLabel::StaticClass()), TControlEditor::StaticClass());
    // The link does not descend from TTestControl, so neither registration reaches it.
    EXPECT_EQ(GetComponentEditorClass(TTestLink::StaticClass()), nullptr);
    RegisterComponentEditor(TTestButton::StaticClass(), TButtonEditor2::StaticClass());
    EXPECT_EQ(GetComponentEditorClass(TTestButton::StaticClass()), TButtonEditor2::StaticClass());
    // A registration for an ancestor, however late, does not beat a nearer one.
    RegisterComponentEditor(TTestControl::StaticClass(), TControlEditor::StaticClass());
    EXPECT_EQ(GetComponentEditorClass(TTestButton::StaticClass()), TButtonEditor2::StaticClass());

    TTestButton button(nullptr);
    // Unlike the class lookup, this builds an editor for an instance. It is called here with a
    // null designer.
    EXPECT_EQ(GetComponentEditor(&button, nullptr)->ClassType(), TButtonEditor2::StaticClass());
    TTestLink link(nullptr);
    EXPECT_EQ(GetComponentEditor(&link, nullptr)->ClassType(), TDefaultEditor::StaticClass());
}

TEST(ComponentEditorLookup, AnEditorClassMustBeAComponentEditor) {
    TScratchModule scratch;
    try {
        // A property editor class is offered in place of a component editor, so the check has to
        // look at ancestry, as any TClass fits the parameter.
        RegisterComponentEditor(TTestButton::StaticClass(), TEditorA::StaticClass());
        FAIL();
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "Cannot register TEditorA: it is not a component editor class");
    }
}

// Each case registers, in order, (type, class, name, editor) and looks up a property.
struct TRegistration {
    const TTypeInfo* Type;
    TClass Component;
    const char* Name;
    TClass Editor;
};
// What describes the rule under test and is printed on a mismatch. An empty Registrations list
// tests the built-in choice.
struct TLookupCase {
    const char* What;
    std::vector<TRegistration> Registrations;
    const TTypeInfo* Type;
    TClass Instance;
    const char* Property;
    TClass Expected;
};

TEST(PropertyEditorLookup, TheMostSpecificRegistrationWins) {
    const TTypeInfo* str = TypeInfo<std::string>();
    const TTypeInfo* font = PropertyTypeInfo<TTestFont*>();
    // The declared type of the Font property is the descendant, so registering an editor for
    // TPersistent tests matching through the property's class.
    const TTypeInfo* persistent = PropertyTypeInfo<TPersistent*>();
    TClass control = TTestControl::StaticClass();
    TClass button = TTestButton::StaticClass();
    TClass def = TTestDefaultButton::StaticClass();
    TClass a = TEditorA::StaticClass(), b = TEditorB::StaticClass(), c = TEditorC::StaticClass();
    TClass fa = TFontEditorA::StaticClass(), fb = TFontEditorB::StaticClass();

    // The pairs run in both orders to show that specificity decides before age. A matching name
    // beats a matching class: with {Caption, b} first and {button, a} second, b still wins
    // although a is later. A nearer component class beats its ancestor, a nearer property class
    // beats TPersistent, and only between equals does the later registration win.
    const std::vector<TLookupCase> cases = {
        {"no registration: the editor of the kind", {}, str, button, "Caption", TStringProperty::StaticClass()},
        {"type only", {{str, nullptr, "", a}}, str, button, "Caption", a},
        {"name-specific over type-only, registered before", {{str, nullptr, "Caption", b}, {str, nullptr, "", a}}, str,
         button, "Caption", b},
        {"name-specific over type-only, registered after", {{str, nullptr, "", a}, {str, nullptr, "Caption", b}}, str,
         button, "Caption", b},
        {"names compare without regard to case", {{str, nullptr, "", a}, {str, nullptr, "CAPTION", b}}, str, button,
         "caption", b},
        {"a name-specific registration for another name does not apply", {{str, nullptr, "Hint", b}}, str, button,
         "Caption", TStringProperty::StaticClass()},
        {"name-specific beats class-specific", {{str, nullptr, "Caption", b}, {str, button, "", a}}, str, button,
         "Caption", b},
        {"a class registration over none", {{str, control, "", b}, {str, nullptr, "", a}}, str, button, "Caption", b},
        {"the descendant class over its ancestor, registered before", {{str, button, "", b}, {str, control, "", a}},
         str, def, "Caption", b},
        {"the descendant class over its ancestor, registered after", {{str, control, "", a}, {str, button, "", b}},
         str, def, "Caption", b},
        {"a class registration does not apply to other classes", {{str, button, "", b}}, str,
         TTestLabel::StaticClass(), "Caption", TStringProperty::StaticClass()},
        {"later over earlier at equal specificity", {{str, button, "Caption", a}, {str, button, "Caption", b}}, str,
         button, "Caption", b},
        {"later over earlier, type only", {{str, nullptr, "", a}, {str, nullptr, "", b}, {str, nullptr, "", c}}, str,
         button, "Caption", c},
        {"a class type covers descendant classes", {{persistent, nullptr, "", fa}}, font, button, "Font", fa},
        {"the nearer property class wins", {{font, nullptr, "", fb}, {persistent, nullptr, "", fa}}, font, button,
         "Font", fb},
        {"another type does not apply", {{str, nullptr, "", a}}, TypeInfo<Integer>(), button, "Width",
         TIntegerProperty::StaticClass()},
    };
    for (const TLookupCase& t : cases) {
        // A fresh module for each case, so its registrations are withdrawn before the next case
        // and cannot influence it.
        TScratchModule scratch;
        for (const TRegistration& r : t.Registrations) RegisterPropertyEditor(r.Type, r.Component, r.Name, r.Editor);
        TClass found = GetPropertyEditorClass(t.Type, t.Instance, t.Property);
        // The null check keeps the failure message itself from dereferencing a missing result.
        EXPECT_EQ(found, t.Expected) << t.What << ": got " << (found ? found->Name : "null");
    }
}

TEST(PropertyEditorLookup, EachKindHasItsStandardEditor) {
    struct TKindCase {
        const TTypeInfo* Type;
        TClass Expected;
    };
    // No scratch module is needed, as nothing is registered. Bool shares the enumeration editor,
    // and a pointer to a component gets a different editor from a pointer to another persistent
    // object such as the font.
    const std::vector<TKindCase> cases = {
        {TypeInfo<Integer>(), TIntegerProperty::StaticClass()},
        {TypeInfo<char>(), TCharProperty::StaticClass()},
        {TypeInfo<TTestAlign>(), TEnumProperty::StaticClass()},
        {TypeInfo<bool>(), TEnumProperty::StaticClass()},
        {TypeInfo<double>(), TFloatProperty::StaticClass()},
        {TypeInfo<std::string>(), TStringProperty::StaticClass()},
        {TypeInfo<TTestOptions>(), TSetProperty::StaticClass()},
        {TypeInfo<Int64>(), TInt64Property::StaticClass()},
        {PropertyTypeInfo<TTestFont*>(), TClassProperty::StaticClass()},
        {PropertyTypeInfo<TTestButton*>(), TComponentProperty::StaticClass()},
        {PropertyTypeInfo<TNotifyEvent>(), TMethodProperty::StaticClass()},
    };
    // "X" is a neutral property name, so only the type decides. "Name" below is the exception,
    // where the same string type gets a special editor.
    for (const TKindCase& t : cases)
        EXPECT_EQ(GetPropertyEditorClass(t.Type, TTestControl::StaticClass(), "X"), t.Expected) << t.Type->Name;
    // A component's Name edits one component at a time.
    EXPECT_EQ(GetPropertyEditorClass(TypeInfo<std::string>(), TTestControl::StaticClass(), "Name"),
              TComponentNameProperty::StaticClass());
}

TEST(PropertyEditorLookup, EventTypesMatchOnlyTheirOwnSignature) {
    TScratchModule scratch;
    // TEditorA is a string editor and would not suit an event; it serves only as a mark, since no
    // editor is created here.
    RegisterPropertyEditor(PropertyTypeInfo<TValidateEvent>(), nullptr, "", TEditorA::StaticClass());
    EXPECT_EQ(GetPropertyEditorClass(PropertyTypeInfo<TValidateEvent>(), TTestControl::StaticClass(), "OnValidate"),
              TEditorA::StaticClass());
    // Both types are events, so matching on the kind alone would wrongly give TEditorA here.
    EXPECT_EQ(GetPropertyEditorClass(PropertyTypeInfo<TNotifyEvent>(), TTestControl::StaticClass(), "OnClick"),
              TMethodProperty::StaticClass());
}

TEST(PropertyEditorLookup, BadRegistrationsAreRefused) {
    TScratchModule scratch;
    try {
        RegisterPropertyEditor(TypeInfo<std::string>(), nullptr, "", TControlEditor::StaticClass());
        FAIL();
    } catch (const EPropertyError& e) {
        EXPECT_EQ(e.Message(), "Cannot register TControlEditor: it is not a property editor class");
    }
    // A registration without a type is refused as well; only the exception class is checked.
    EXPECT_THROW(RegisterPropertyEditor(nullptr, nullptr, "", TEditorA::StaticClass()), EPropertyError);
}

TEST(UnRegisterModule, RemovesOnlyWhatTheModuleRegistered) {
    // Stands for a package that stays loaded while another one, registered over it, comes and
    // goes.
    TScratchModule outer;
    RegisterPropertyEditor(TypeInfo<std::string>(), TTestButton::StaticClass(), "", TEditorA::StaticClass());
    RegisterComponentEditor(TTestButton::StaticClass(), TButtonEditor::StaticClass());
    RegisterIdentValues(TestColorType(), GetTestColorValues);
    {
        TScratchModule scratch;
        RegisterPropertyEditor(TypeInfo<std::string>(), TTestButton::StaticClass(), "", TEditorB::StaticClass());
        RegisterComponentEditor(TTestButton::StaticClass(), TButtonEditor2::StaticClass());
        // A later list for the same type hides the earlier one and does not add to it: tcOnly
        // comes back alone, without tcRed, tcGreen or tcBlue.
        RegisterIdentValues(TestColorType(), [](const TGetStrProc& proc) { proc("tcOnly"); });
        EXPECT_EQ(GetPropertyEditorClass(TypeInfo<std::string>(), TTestButton::StaticClass(), "Caption"),
                  TEditorB::StaticClass());
        std::vector<std::string> idents;
        GetIdentValues(TestColorType(), [&](const std::string& s) { idents.push_back(s); });
        EXPECT_EQ(idents, std::vector<std::string>{"tcOnly"});
    }
    // The outer module's entries were hidden, not overwritten, so each lookup falls back to them
    // once the inner module is gone.
    EXPECT_EQ(GetPropertyEditorClass(TypeInfo<std::string>(), TTestButton::StaticClass(), "Caption"),
              TEditorA::StaticClass());
    EXPECT_EQ(GetComponentEditorClass(TTestButton::StaticClass()), TButtonEditor::StaticClass());
    std::vector<std::string> idents;
    GetIdentValues(TestColorType(), [&](const std::string& s) { idents.push_back(s); });
    EXPECT_EQ(idents, (std::vector<std::string>{"tcRed", "tcGreen", "tcBlue"}));
}

TEST(UnRegisterModule, UnloadListenersRunFirstAndAFailingOneStopsNothing) {
    TScratchModule scratch;
    RegisterComponentEditor(TTestButton::StaticClass(), TButtonEditor::StaticClass());
    std::vector<std::string> heard;
    int failing = AddModuleUnloadListener([&](HMODULE m) {
        // Listeners are told of any module's unloading, so each picks out its own by handle.
        if (m != scratch.Module()) return;
        // Records whether the editor can still be found. "registered" shows that listeners run
        // before the removal, while the module's classes are still usable.
        heard.push_back(GetComponentEditorClass(TTestButton::StaticClass()) ? "registered" : "gone");
        // Thrown from the first listener so that both the second listener and the removal itself
        // have to survive it.
        throw EInvalidOperation("listener failed");
    });
    int second = AddModuleUnloadListener([&](HMODULE m) {
        if (m == scratch.Module()) heard.push_back("second");
    });
    try {
        // Called directly, not left to the scratch module's destructor, so that the listener's
        // exception can be caught and checked.
        UnRegisterModule(scratch.Module());
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "listener failed");
    }
    // Both callbacks capture locals by reference, so they must be removed before the test returns.
    RemoveModuleUnloadListener(failing);
    RemoveModuleUnloadListener(second);
    // The second entry shows that the failure did not cut the round of listeners short.
    EXPECT_EQ(heard, (std::vector<std::string>{"registered", "second"}));
    // The removal was completed too, even though the call ended by raising the listener's
    // exception.
    EXPECT_EQ(GetComponentEditorClass(TTestButton::StaticClass()), nullptr);
}

} // namespace
} // namespace designtest
