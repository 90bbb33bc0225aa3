// Property editors: values as text in both directions, value lists, sub-properties,
// multi-selection and dialogs, driven through the test designer as the inspector drives them.

#include <gtest/gtest.h>

#include "design/classprops.h"
#include "design/registration.h"
#include "design/testdesigner.h"
#include "fixtures.h"
#include "scratch_module.h"
#include "rtl/formatsettings.h"

namespace designtest {
namespace {

// Types text into properties by path and checks the text shown, the component's real state, the
// designer's modified count and the error messages. Set and Value hand a path such as
// Font.Style.tfsBold to the designer, which resolves it against the current selection, so a test
// picks its targets with SelectComponent or SetSelections first. Each test starts with only the
// button selected and the modified count at zero.
class PropertyEditors : public ::testing::Test {
protected:
    PropertyEditors() : Designer(TTestForm::StaticClass()) {
        RegisterFixtureClasses();
        // A null class and an empty name make this apply to properties of the colour type on
        // whichever component has them.
        RegisterPropertyEditor(TestColorType(), nullptr, "", TColorProperty::StaticClass());
        Designer.Root()->SetName("Form1");
        Button = static_cast<TTestButton*>(Designer.CreateComponent(TTestButton::StaticClass(), nullptr));
        Label = static_cast<TTestLabel*>(Designer.CreateComponent(TTestLabel::StaticClass(), nullptr));
        // CreateComponent selects what it makes, so without this the label would be the one
        // edited.
        Designer.SelectComponent(Button);
        Designer.ResetModified();
    }

    std::string Value(const std::string& path) { return Designer.GetPropertyValue(path); }
    void Set(const std::string& path, const std::string& value) { Designer.SetPropertyValue(path, value); }

    // Declared before Designer, so it exists when the constructor body registers the editor and it
    // outlives the designer. Registrations made while it lives are withdrawn with it.
    TScratchModule Module;
    TTestDesigner Designer;
    // Both are created through Designer and are not freed by the fixture.
    TTestButton* Button = nullptr;
    TTestLabel* Label = nullptr;
};

TEST_F(PropertyEditors, ValuesRoundTripAsText) {
    // Typed is what the user enters and Shown is what the editor gives back; they differ wherever
    // the editor normalises the text.
    struct TCase {
        const char* Path;
        const char* Typed;
        const char* Shown;
    };
    // A leading $ means hexadecimal, so "$10" shows as 16. Enumeration names ignore case on input,
    // and a set comes back in element order without spaces. A colour shows its name when it has
    // one, so 3 becomes tcBlue, and otherwise eight hex digits, so -1 becomes $FFFFFFFF.
    const std::vector<TCase> cases = {
        {"Caption", "Hello, world", "Hello, world"},
        {"Width", "-42", "-42"},
        {"Width", "$10", "16"},
        {"Count", "255", "255"},
        {"Mask", "$FFFFFFFF", "4294967295"},
        {"Letter", "Z", "Z"},
        {"Letter", "#9", "#9"},
        {"Visible", "false", "False"},
        {"Align", "TACLIENT", "taClient"},
        {"Options", "[toSort, toEdit]", "[toEdit,toSort]"},
        {"Options", "[]", "[]"},
        {"Ratio", "0.1", "0.1"},
        {"Ratio", "1e20", "1E20"},
        {"Ratio", "0.00000015", "1.5E-7"},
        {"Scale", "0.1", "0.1"},
        {"Color", "tcGreen", "tcGreen"},
        {"Color", "3", "tcBlue"},
        {"Color", "$00FF0080", "$00FF0080"},
        {"Color", "-1", "$FFFFFFFF"},
        {"Font.Size", "12", "12"},
        {"Font.Style.tfsItalic", "True", "True"},
        {"Name", "OkButton", "OkButton"},
    };
    // The cases run in order on one button without a reset, so for a path listed more than once
    // the last case decides the final state.
    for (const TCase& c : cases) {
        Set(c.Path, c.Typed);
        EXPECT_EQ(Value(c.Path), c.Shown) << c.Path << " = " << c.Typed;
    }
    // Left by "$10", the later of the two Width cases.
    EXPECT_EQ(Button->Width(), 16);
    EXPECT_EQ(Button->Mask(), 0xFFFFFFFFu);
    EXPECT_EQ(Button->Align(), taClient);
    EXPECT_EQ(Button->Color(), -1);
    EXPECT_EQ(Button->Font()->Size(), 12);
    EXPECT_EQ(Button->Name(), "OkButton");
    // Each accepted value counts as one modification: 22 cases, 22 modifications.
    EXPECT_EQ(Designer.ModifiedCount(), static_cast<int>(cases.size()));
}

TEST_F(PropertyEditors, FloatsUseTheDecimalSeparator) {
    // FormatSettings gives access to shared state, so a copy is kept and put back at the end. A
    // comma left behind would reach other tests that type values such as 0.1.
    TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = ',';
    Set("Ratio", "2,5");
    EXPECT_EQ(Button->Ratio(), 2.5);
    EXPECT_EQ(Value("Ratio"), "2,5");
    FormatSettings() = saved;
}

TEST_F(PropertyEditors, TextThatIsNoValueIsRefusedWithTheReasonAndChangesNothing) {
    // Message is the whole text expected, so the wording of each refusal is fixed here too.
    struct TCase {
        const char* Path;
        const char* Typed;
        const char* Message;
    };
    // Numbers are range-checked instead of wrapped: 4294967296 is 2^32, which cut to 32 bits would
    // become 0, and 256 in a byte would do the same. An unknown colour name is tried as a number,
    // hence the integer message for tcPink. A set needs its brackets, and a sub-property error
    // names just the last part of the path.
    const std::vector<TCase> cases = {
        {"Width", "12px", "'12px' is not a valid integer value"},
        {"Width", "4294967296", "Value must be between -2147483648 and 2147483647"},
        {"Count", "256", "Value must be between 0 and 255"},
        {"Count", "-1", "Value must be between 0 and 255"},
        {"Ratio", "two", "'two' is not a valid floating point value"},
        {"Align", "taMiddle", "Invalid property value 'taMiddle' for Align"},
        {"Options", "[toEdit, toFly]", "Invalid property value '[toEdit, toFly]' for Options"},
        {"Options", "toEdit", "Invalid property value 'toEdit' for Options"},
        {"Letter", "ab", "Invalid property value 'ab' for Letter"},
        {"Color", "tcPink", "'tcPink' is not a valid integer value"},
        {"Buddy", "Nobody", "Invalid property value 'Nobody' for Buddy"},
        {"Name", "9lives", "'9lives' is not a valid component name"},
        {"Font.Style.tfsBold", "Maybe", "Invalid property value 'Maybe' for tfsBold"},
    };
    for (const TCase& c : cases) {
        std::string before = Value(c.Path);
        try {
            Set(c.Path, c.Typed);
            // ADD_FAILURE, unlike FAIL, does not leave the function, so the remaining cases still
            // run.
            ADD_FAILURE() << c.Path << " took " << c.Typed;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Path << " = " << c.Typed;
        }
        // A refusal must leave the old value whole. For "[toEdit, toFly]" that means the valid
        // toEdit is not applied either.
        EXPECT_EQ(Value(c.Path), before) << c.Path;
    }
    EXPECT_EQ(Designer.ModifiedCount(), 0);
}

TEST_F(PropertyEditors, EnumerationsAndSetElementsListTheirValues) {
    EXPECT_EQ(Designer.GetPropertyValues("Align"), (std::vector<std::string>{"taNone", "taLeft", "taRight", "taClient"}));
    EXPECT_EQ(Designer.GetPropertyValues("Visible"), (std::vector<std::string>{"False", "True"}));
    EXPECT_TRUE(Designer.GetPropertyAttributes("Align").Contains(paValueList));

    // A set shows its elements as True/False sub-properties that each change one element.
    TPropertyAttributes options = Designer.GetPropertyAttributes("Options");
    EXPECT_TRUE(options.Contains(paSubProperties));
    EXPECT_TRUE(options.Contains(paReadOnly));
    std::vector<std::string> elements;
    // Each sub-editor is handed over by unique_ptr and dies when the callback returns, so only its
    // name and value text are kept.
    Designer.PropertyEditor("Options")->GetProperties(
        [&](std::unique_ptr<TPropertyEditor> e) { elements.push_back(e->GetName() + "=" + e->GetValue()); });
    EXPECT_EQ(elements, (std::vector<std::string>{"toEdit=False", "toSort=False", "toMulti=False"}));
    // toMulti goes on and off again around toEdit, so the final set of toEdit alone shows that
    // neither step disturbed the other element.
    Set("Options.toMulti", "True");
    Set("Options.toEdit", "True");
    Set("Options.toMulti", "False");
    EXPECT_EQ(Button->Options(), (TTestOptions{toEdit}));
}

TEST_F(PropertyEditors, AValueListEditorWithoutADialogMovesToTheNextValueOnADoubleClick) {
    // Starts from taNone and moves to taLeft. From taClient, the last value, the step wraps round
    // to taNone.
    Designer.EditProperty("Align");
    EXPECT_EQ(Button->Align(), taLeft);
    Set("Align", "taClient");
    Designer.EditProperty("Align");
    EXPECT_EQ(Button->Align(), taNone);
}

TEST_F(PropertyEditors, ColorsListTheRegisteredNames) {
    // The list is empty although colour names are already understood as text, as the round-trip
    // cases with tcGreen show. Listing depends on the separate RegisterIdentValues call.
    EXPECT_TRUE(Designer.GetPropertyValues("Color").empty());
    RegisterIdentValues(TestColorType(), GetTestColorValues);
    EXPECT_EQ(Designer.GetPropertyValues("Color"), (std::vector<std::string>{"tcRed", "tcGreen", "tcBlue"}));
    EXPECT_FALSE(Designer.GetPropertyAttributes("Color").Contains(paDialog));

    // With a colour dialog: the ellipsis, and Edit starts at the current colour.
    Set("Color", "tcRed");
    Integer shown = 0;
    // The colour is passed in both directions: it holds the current value on entry and the chosen
    // one on return. The result tells OK from Cancel.
    Designer.OnColorDialog = [&](Integer& color) {
        shown = color;
        color = 0x123456;
        return true;
    };
    EXPECT_TRUE(Designer.GetPropertyAttributes("Color").Contains(paDialog));
    Designer.EditProperty("Color");
    // The dialog was opened at tcRed, whose value is 1.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Button->Color(), 0x123456);
    Designer.OnColorDialog = [](Integer& color) {
        // Written on purpose before cancelling: the 0 must be thrown away and 0x123456 kept.
        color = 0;
        return false;  // Cancel
    };
    Designer.EditProperty("Color");
    EXPECT_EQ(Button->Color(), 0x123456);
}

TEST_F(PropertyEditors, AReferenceListsTheRootsComponentsOfItsClass) {
    auto* other = static_cast<TTestButton*>(Designer.CreateComponent(TTestDefaultButton::StaticClass(), nullptr));
    auto* link = static_cast<TTestLink*>(Designer.CreateComponent(TTestLink::StaticClass(), nullptr));
    // Creating the two components moved the selection, so the button has to be selected again.
    Designer.SelectComponent(Button);
    // Buddy accepts labels as well as buttons and even offers the selected button itself. The link
    // is absent because its class does not fit.
    EXPECT_EQ(Designer.GetPropertyValues("Buddy"),
              (std::vector<std::string>{"TestButton1", "TestLabel1", "TestDefaultButton1"}));
    Designer.SelectComponent(link);
    // The Button reference has a narrower class: the label drops out, while the default button
    // stays because it descends from TTestButton.
    EXPECT_EQ(Designer.GetPropertyValues("Button"), (std::vector<std::string>{"TestButton1", "TestDefaultButton1"}));
    // Names are matched without regard to case, and the value then shows the component's own
    // spelling.
    Set("Button", "testdefaultbutton1");
    EXPECT_EQ(link->Button(), other);
    EXPECT_EQ(Value("Button"), "TestDefaultButton1");
    try {
        // The component exists but has the wrong class, and it is refused with the same message as
        // an unknown name.
        Set("Button", "TestLabel1");
        FAIL() << "a label went into a button reference";
    } catch (const EPropertyError& e) {
        EXPECT_EQ(e.Message(), "Invalid property value 'TestLabel1' for Button");
    }
    // Empty text clears the reference; it is not looked up as a name.
    Set("Button", "");
    EXPECT_EQ(link->Button(), nullptr);
}

TEST_F(PropertyEditors, AnObjectShowsItsClassAndEditsItsPartsOnEverySelectedInstance) {
    EXPECT_EQ(Value("Font"), "(TTestFont)");
    std::vector<std::string> parts;
    Designer.PropertyEditor("Font")->GetProperties(
        [&](std::unique_ptr<TPropertyEditor> e) { parts.push_back(e->GetName()); });
    EXPECT_EQ(parts, (std::vector<std::string>{"Name", "Size", "Style"}));

    Designer.SetSelections({Button, Label});
    // The path goes through the object to its part, and the write reaches the separate font of
    // each selected component.
    Set("Font.Name", "Serif");
    Set("Font.Style.tfsBold", "True");
    EXPECT_EQ(Button->Font()->Name(), "Serif");
    EXPECT_EQ(Label->Font()->Name(), "Serif");
    EXPECT_TRUE(Label->Font()->Style().Contains(tfsBold));
}

TEST_F(PropertyEditors, SetValueOnSeveralSelectedComponentsSetsAllOfThem) {
    Designer.SetSelections({Button, Label});
    Set("Caption", "Same");
    Set("Width", "80");
    Set("Options", "[toMulti]");
    Set("Options.toSort", "True");
    // The casts give both entries one pointer type, without which the braced list has no deducible
    // element type.
    for (TTestControl* c : {static_cast<TTestControl*>(Button), static_cast<TTestControl*>(Label)}) {
        EXPECT_EQ(c->Caption(), "Same") << c->Name();
        EXPECT_EQ(c->Width(), 80) << c->Name();
        EXPECT_EQ(c->Options(), (TTestOptions{toMulti, toSort})) << c->Name();
    }
    // One Modified per change, not per component.
    EXPECT_EQ(Designer.ModifiedCount(), 4);
    // Setting an element keeps each instance's other elements.
    Button->SetOptions({toEdit});
    Label->SetOptions({});
    // The starting sets differ on purpose. Adding toMulti gives {toEdit, toMulti} and {toMulti};
    // copying the first component's whole set would have put toEdit on the label.
    Set("Options.toMulti", "True");
    EXPECT_EQ(Button->Options(), (TTestOptions{toEdit, toMulti}));
    EXPECT_EQ(Label->Options(), (TTestOptions{toMulti}));
}

TEST_F(PropertyEditors, AllEqualTellsWhetherTheSelectionAgrees) {
    Designer.SetSelections({Button, Label});
    Button->SetWidth(10);
    Label->SetWidth(10);
    // Only the button becomes bold, so the two Style sets differ as wholes, yet the italic element
    // still agrees. An element editor compares its own element alone.
    Button->Font()->SetStyle({tfsBold});
    EXPECT_TRUE(Designer.PropertyEditor("Width")->AllEqual());
    EXPECT_FALSE(Designer.PropertyEditor("Font.Style.tfsBold")->AllEqual());
    EXPECT_TRUE(Designer.PropertyEditor("Font.Style.tfsItalic")->AllEqual());
    Label->SetWidth(11);
    EXPECT_FALSE(Designer.PropertyEditor("Width")->AllEqual());
    EXPECT_EQ(Value("Width"), "10") << "the first instance's value shows";
}

TEST_F(PropertyEditors, AMultiSelectionOffersOnlyCommonPropertiesThatAllowIt) {
    std::vector<std::string> one = Designer.PropertyNames();
    EXPECT_NE(std::find(one.begin(), one.end(), "Name"), one.end());
    // This also changes the selection, so the tests below set theirs explicitly.
    auto* link = Designer.CreateComponent(TTestLink::StaticClass(), nullptr);
    Designer.SetSelections({Button, Label});
    std::vector<std::string> two = Designer.PropertyNames();
    EXPECT_EQ(std::find(two.begin(), two.end(), "Name"), two.end()) << "names are edited one at a time";
    EXPECT_NE(std::find(two.begin(), two.end(), "Caption"), two.end());
    Designer.SetSelections({Button, link});
    // The button and the link have no other common property that allows multi-selection.
    EXPECT_EQ(Designer.PropertyNames(), std::vector<std::string>{"Tag"});
    try {
        // The button does have a Caption, but lookup goes by what the selection shares, so it
        // counts as not found.
        Designer.PropertyEditor("Caption");
        FAIL();
    } catch (const EPropertyError& e) {
        EXPECT_EQ(e.Message(), "Property Caption not found");
    }
}

TEST_F(PropertyEditors, AFontDialogEditsACopyAndOnOkSetsEveryInstancesFont) {
    EXPECT_FALSE(Designer.GetPropertyAttributes("Font").Contains(paDialog));
    RegisterPropertyEditor(PropertyTypeInfo<TTestFont*>(), nullptr, "", TFontProperty::StaticClass());
    Designer.SetSelections({Button, Label});
    // Gives the two fonts different names, so the dialog's starting font and the later copy to the
    // label can be told apart.
    Button->Font()->SetName("Mono");
    TPersistent* edited = nullptr;
    bool ok = false;
    // ok is captured by reference, so the same handler cancels on the first run and accepts on the
    // second.
    Designer.OnFontDialog = [&](TPersistent* font) {
        edited = font;
        auto* f = static_cast<TTestFont*>(font);
        EXPECT_EQ(f->Name(), "Mono") << "the dialog starts with the first instance's font";
        // Done on Cancel as well: the button's size staying at 8 shows that the dialog worked on a
        // copy.
        f->SetSize(20);
        return ok;
    };
    EXPECT_TRUE(Designer.GetPropertyAttributes("Font").Contains(paDialog));
    Designer.EditProperty("Font");  // Cancel
    EXPECT_EQ(Button->Font()->Size(), 8);
    EXPECT_EQ(Designer.ModifiedCount(), 0);
    ok = true;
    Designer.EditProperty("Font");
    // Only the address is compared; the pointer is not followed after the dialog is done.
    EXPECT_NE(edited, Button->Font());
    EXPECT_EQ(Button->Font()->Size(), 20);
    EXPECT_EQ(Label->Font()->Size(), 20);
    // The label's font takes the name as well as the new size, so OK assigns the whole font and
    // not just what the dialog changed.
    EXPECT_EQ(Label->Font()->Name(), "Mono");
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

TEST_F(PropertyEditors, EventsListTheRootsMethodsOfTheirSignature) {
    EXPECT_EQ(Designer.GetPropertyValues("OnClick"),
              (std::vector<std::string>{"ButtonClick", "ButtonChange", "FormCreate"}));
    // ValidateInput has a different signature from the three methods above, so neither list offers
    // the other's methods.
    EXPECT_EQ(Designer.GetPropertyValues("OnValidate"), std::vector<std::string>{"ValidateInput"});

    Set("OnClick", "buttonclick");
    EXPECT_EQ(Value("OnClick"), "ButtonClick");
    // Calls the event as the control would, to show that the text became a working binding and not
    // just a stored name.
    Button->OnClick()(Button);
    EXPECT_EQ(static_cast<TTestForm*>(Designer.Root())->Clicks, 1) << "bound to the root's method";
    EXPECT_TRUE(Designer.ShownMethods().empty()) << "binding an existing method shows nothing";
    Set("OnClick", "");
    EXPECT_FALSE(Button->OnClick().Assigned());

    try {
        // The name belongs to an existing method of another signature, so it is refused instead of
        // creating a second one.
        Set("OnValidate", "ButtonClick");
        FAIL();
    } catch (const EPropertyError& e) {
        EXPECT_EQ(e.Message(), "Method ButtonClick has an incompatible parameter list");
    }
    try {
        // An unknown name normally creates a method, so text that cannot be an identifier has to
        // be stopped first.
        Set("OnClick", "not a name");
        FAIL();
    } catch (const EPropertyError& e) {
        EXPECT_EQ(e.Message(), "'not a name' is not a valid method name");
    }
}

TEST_F(PropertyEditors, ANewMethodNameCreatesTheMethodBindsItAndShowsIt) {
    Designer.SetSelections({Button, Label});
    Set("OnChange", "ControlsChanged");
    // Listed once although two components were bound, since the method is created and shown per
    // change.
    EXPECT_EQ(Designer.ShownMethods(), std::vector<std::string>{"ControlsChanged"});
    EXPECT_EQ(Button->OnChange().MethodName(), "ControlsChanged");
    EXPECT_EQ(Label->OnChange().MethodName(), "ControlsChanged");
    Button->OnChange()(Button);  // a handler without code does nothing
    // The new method is offered for events of its signature only.
    Designer.SelectComponent(Button);
    std::vector<std::string> clicks = Designer.GetPropertyValues("OnClick");
    EXPECT_NE(std::find(clicks.begin(), clicks.end(), "ControlsChanged"), clicks.end());
    std::vector<std::string> validations = Designer.GetPropertyValues("OnValidate");
    EXPECT_EQ(std::find(validations.begin(), validations.end(), "ControlsChanged"), validations.end());
    // The form description stores it.
    EXPECT_NE(Designer.SaveToString().find("OnChange = ControlsChanged"), std::string::npos);
}

TEST_F(PropertyEditors, DoubleClickingAnEmptyEventCreatesAHandlerNamedAfterTheComponent) {
    Designer.EditProperty("OnClick");
    // The name is the component's name plus the event's name without "On": TestButton1 and Click.
    EXPECT_EQ(Value("OnClick"), "TestButton1Click");
    EXPECT_EQ(Designer.ShownMethods(), std::vector<std::string>{"TestButton1Click"});
    // Again: the handler is shown, not replaced.
    Designer.EditProperty("OnClick");
    // ShownMethods keeps every showing, so a second entry with the same name means that the
    // handler was shown again and no TestButton1Click1 was made.
    EXPECT_EQ(Designer.ShownMethods(), (std::vector<std::string>{"TestButton1Click", "TestButton1Click"}));
    // The root's own events are named after its class.
    Designer.SelectComponent(Designer.Root());
    Designer.EditProperty("OnCreate");
    // Comes from TTestForm without its T. The root's name, Form1, plays no part.
    EXPECT_EQ(Value("OnCreate"), "TestFormCreate");
}

TEST_F(PropertyEditors, DoubleClickingBindsAnExistingMethodOfThatName) {
    auto* form = static_cast<TTestForm*>(Designer.Root());
    // Renamed so that the default handler name becomes ButtonClick, which the form already has.
    Button->SetName("Button");
    Designer.EditProperty("OnClick");
    EXPECT_EQ(Button->OnClick().MethodName(), "ButtonClick");
    Button->OnClick()(Button);
    EXPECT_EQ(form->Clicks, 1);
    // A method of that name with another signature is left alone: the new one is numbered.
    Button->SetName("Validate");
    // Takes the default name for OnChange with the wrong signature beforehand. The editor can
    // neither bind nor replace it, so it appends 1.
    Designer.CreateMethod("ValidateChange", PropertyTypeInfo<TValidateEvent>());
    Designer.EditProperty("OnChange");
    EXPECT_EQ(Button->OnChange().MethodName(), "ValidateChange1");
}

} // namespace
} // namespace designtest
