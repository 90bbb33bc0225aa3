// The test designer: creating components with unique names, the selection, form
// descriptions saved and loaded with their event bindings, and component editors.

#include <gtest/gtest.h>

#include "design/compedit.h"
#include "design/testdesigner.h"
#include "fixtures.h"
#include "scratch_module.h"

namespace designtest {
namespace {

// GoogleTest builds a new fixture for each test, so D, its selection and its change count start
// afresh every time. D only needs the class reference to make its root, so registration can wait
// for the constructor body; it has to be done before a test loads text that names these classes.
class Designer : public ::testing::Test {
protected:
    Designer() : D(TTestForm::StaticClass()) {
        RegisterFixtureClasses();
        // This names the component directly, without going through the designer, so it adds
        // nothing to ModifiedCount: the first creation in a test brings the count to 1.
        D.Root()->SetName("Form1");
    }
    // Asks D for the root on each call, because LoadFromString puts another object in its place.
    // The cast holds as long as the tests load only descriptions whose root is a TTestForm.
    TTestForm* Form() const { return static_cast<TTestForm*>(D.Root()); }
    TTestDesigner D;
};

TEST_F(Designer, TheRootAndWhatItCreatesAreDesigned) {
    EXPECT_TRUE(D.Root()->IsDesigning());
    TComponent* button = D.CreateComponent(TTestButton::StaticClass(), nullptr);
    EXPECT_TRUE(button->IsDesigning());
    EXPECT_EQ(button->Owner(), D.Root());
    EXPECT_TRUE(D.IsSelected(button)) << "a new component is selected";
    EXPECT_EQ(D.ModifiedCount(), 1);
}

TEST_F(Designer, NewComponentsGetTheFirstFreeNumberedName) {
    TComponent* b1 = D.CreateComponent(TTestButton::StaticClass(), nullptr);
    TComponent* b2 = D.CreateComponent(TTestButton::StaticClass(), nullptr);
    TComponent* l1 = D.CreateComponent(TTestLabel::StaticClass(), nullptr);
    EXPECT_EQ(b1->Name(), "TestButton1");
    EXPECT_EQ(b2->Name(), "TestButton2");
    EXPECT_EQ(l1->Name(), "TestLabel1");
    D.DeleteComponent(b1);
    // Numbers are searched from 1 rather than counted on: with TestButton1 deleted and TestButton2
    // still there, 1 is free again.
    EXPECT_EQ(D.CreateComponent(TTestButton::StaticClass(), nullptr)->Name(), "TestButton1");
    // The root's name is taken as well.
    D.Root()->SetName("TestButton3");
    // 1 and 2 belong to buttons and 3 to the root, so the search ends at 4.
    EXPECT_EQ(D.CreateComponent(TTestButton::StaticClass(), nullptr)->Name(), "TestButton4");
    // A number is appended even when the bare name is free.
    EXPECT_EQ(D.UniqueName("Query"), "Query1");
}

TEST_F(Designer, ComponentsCanBeCreatedInsideAParent) {
    TComponent* panel = D.CreateComponent(TTestControl::StaticClass(), nullptr);
    TComponent* child = D.CreateComponent(TTestButton::StaticClass(), panel);
    // Parent and owner are separate relations: the panel is only the parent, which decides where
    // the child's block is nested in the description.
    EXPECT_EQ(child->GetParentComponent(), panel);
    EXPECT_EQ(child->Owner(), D.Root()) << "the root owns every component";
}

TEST_F(Designer, OnlyComponentClassesCanBeCreated) {
    try {
        // TTestFont descends from TPersistent, not TComponent, so it has a class reference but
        // cannot be placed on the root.
        D.CreateComponent(TTestFont::StaticClass(), nullptr);
        FAIL();
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "Cannot create a TTestFont: it is not a component class");
    }
    // The refused class leaves nothing behind in the root.
    EXPECT_EQ(D.Root()->ComponentCount(), 0);
}

TEST_F(Designer, AFreedComponentLeavesTheSelection) {
    TComponent* a = D.CreateComponent(TTestButton::StaticClass(), nullptr);
    TComponent* b = D.CreateComponent(TTestButton::StaticClass(), nullptr);
    // The repeated a and the null reduce to two entries, in the order of their first mention.
    D.SetSelections({a, b, a, nullptr});
    TDesignerSelections selection;
    D.GetSelections(selection);
    EXPECT_EQ(selection, (TDesignerSelections{a, b})) << "duplicates and null are dropped";
    // Freed directly and not through DeleteComponent, so the selection has to drop the pointer on
    // its own; otherwise it would be left dangling.
    a->Free();
    D.GetSelections(selection);
    EXPECT_EQ(selection, TDesignerSelections{b});
    D.RemoveSelection(b);
    D.AddSelection(D.Root());
    D.GetSelections(selection);
    EXPECT_EQ(selection, TDesignerSelections{D.Root()});
}

// The text is also the expected output of SaveToString, so it must follow the writer exactly:
// properties in the order Publish lists them, and only those that differ from their defaults.
// Font.Size = 10 appears because the default is 8, while Visible is absent because it is still
// true. Buddy refers to a label whose block comes later, which makes it a forward reference.
const char* const FormText = R"(object Form1: TTestForm
  OnCreate = FormCreate
  object TestButton1: TTestButton
    Caption = 'OK'
    Width = 75
    Align = taRight
    Options = [toEdit, toMulti]
    Color = tcGreen
    Font.Size = 10
    Buddy = TestLabel1
    OnClick = ButtonClick
    OnValidate = ValidateInput
    object TestLabel1: TTestLabel
      Caption = 'Name:'
      OnClick = ButtonClick
      OnChange = ButtonChange
    end
  end
end
)";

TEST_F(Designer, ADesignedRootSavedAndLoadedKeepsComponentsPropertiesAndEventBindings) {
    D.LoadFromString(FormText);
    TComponent* root = D.Root();
    // The label is nested in the button's block, yet the root owns both, so the count is 2 and
    // FindComponent on the root reaches either.
    ASSERT_EQ(root->ComponentCount(), 2);
    auto* button = static_cast<TTestButton*>(root->FindComponent("TestButton1"));
    auto* label = static_cast<TTestLabel*>(root->FindComponent("TestLabel1"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(label, nullptr);
    for (TComponent* c : {root, static_cast<TComponent*>(button), static_cast<TComponent*>(label)})
        EXPECT_TRUE(c->IsDesigning()) << c->Name();
    EXPECT_EQ(label->GetParentComponent(), button);
    // The label did not exist yet when the Buddy line was read, so the name can only be resolved
    // once its block has been read.
    EXPECT_EQ(button->Buddy(), label);
    EXPECT_EQ(button->Font()->Size(), 10);

    // Events are bound by name, and none ran while loading.
    auto* form = static_cast<TTestForm*>(root);
    EXPECT_EQ(form->Clicks, 0);
    EXPECT_EQ(form->Changes, 0);
    EXPECT_EQ(button->OnClick().MethodName(), "ButtonClick");
    // The label's OnClick is bound to ButtonClick too but is not fired here, so one click and one
    // change are expected.
    button->OnClick()(button);
    label->OnChange()(label);
    EXPECT_EQ(form->Clicks, 1);
    EXPECT_EQ(form->Changes, 1);
    // Starts as true so that the false below can only come from ValidateInput writing through the
    // reference.
    bool accept = true;
    button->OnValidate()(button, accept);
    EXPECT_FALSE(accept);

    // Through the inspector as well.
    D.SelectComponent(button);
    EXPECT_EQ(D.GetPropertyValue("OnClick"), "ButtonClick");
    EXPECT_EQ(D.GetPropertyValue("Buddy"), "TestLabel1");

    // Saved and loaded again, the description is the same.
    std::string saved = D.SaveToString();
    EXPECT_EQ(saved, FormText);
    // This load replaces the root, so root, button and label must not be used after it; the last
    // check looks the label up again.
    D.LoadFromString(saved);
    EXPECT_EQ(D.SaveToString(), FormText);
    EXPECT_TRUE(D.Root()->FindComponent("TestLabel1")->IsDesigning());
}

TEST_F(Designer, LoadingReplacesTheRootAndClearsTheSelection) {
    // FormText has no TTestLink, and creating one also selects it, so both the old component and
    // the old selection would show if they survived.
    D.CreateComponent(TTestLink::StaticClass(), nullptr);
    D.LoadFromString(FormText);
    EXPECT_EQ(D.Root()->FindComponent("TestLink1"), nullptr);
    TDesignerSelections selection;
    D.GetSelections(selection);
    EXPECT_TRUE(selection.empty());
}

TEST_F(Designer, ALoadErrorLeavesAnEmptyRootAndTellsWhere) {
    try {
        // The faulty OnClick stands on the third line of this text, which is the line the message
        // must give. The path in the message starts with the root's class, TTestForm, and not with
        // its name, Form1.
        D.LoadFromString("object Form1: TTestForm\n  object B: TTestButton\n    OnClick = NoSuchMethod\n  end\nend\n");
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Line 3: method 'NoSuchMethod' not found in TTestForm for property 'OnClick' of TTestForm.B");
    }
    // The designer stays usable after the failure: it still has a root, without the half-read
    // button B.
    ASSERT_NE(D.Root(), nullptr);
    EXPECT_EQ(D.Root()->ComponentCount(), 0);
    EXPECT_TRUE(D.Root()->IsDesigning());
}

class TCopyCountingEditor : public TComponentEditor {
    VCL_CLASS(TCopyCountingEditor, TComponentEditor)
public:
    void Copy() override { ++Copies; }
    // Static because the designer makes the editor itself and the test never holds the instance.
    // The value outlives a test, so the test resets it first.
    static inline int Copies = 0;
};

TEST_F(Designer, CopyingTheSelectionGivesItsDescriptionsAndRunsTheEditorsCopy) {
    TScratchModule scratch;
    RegisterComponentEditor(TTestLabel::StaticClass(), TCopyCountingEditor::StaticClass());
    TCopyCountingEditor::Copies = 0;
    auto* button = static_cast<TTestButton*>(D.CreateComponent(TTestButton::StaticClass(), nullptr));
    button->SetCaption("Go");
    TComponent* label = D.CreateComponent(TTestLabel::StaticClass(), nullptr);
    // The root is selected as well, but its description is not part of the result. The label has
    // no property away from its default, so its block is empty.
    D.SetSelections({button, label, D.Root()});
    EXPECT_EQ(D.CopySelection(),
              "object TestButton1: TTestButton\n  Caption = 'Go'\nend\nobject TestLabel1: TTestLabel\nend\n");
    // The editor is registered for TTestLabel only, so the selected button does not add to the
    // count.
    EXPECT_EQ(TCopyCountingEditor::Copies, 1);
}

TEST_F(Designer, TheDefaultEditorCreatesTheHandlerOfTheDefaultEvent) {
    // OnChange is preferred over OnClick; the root's OnCreate over anything.
    TComponent* button = D.CreateComponent(TTestButton::StaticClass(), nullptr);
    D.EditComponent(button);
    // The handler's name is the component's name followed by the event's name without its On.
    EXPECT_EQ(static_cast<TTestButton*>(button)->OnChange().MethodName(), "TestButton1Change");
    EXPECT_FALSE(static_cast<TTestButton*>(button)->OnClick().Assigned());
    EXPECT_EQ(D.ShownMethods(), std::vector<std::string>{"TestButton1Change"});
    D.EditComponent(D.Root());
    // For the root the prefix is the class name without its T, so the result is TestFormCreate
    // although the root is named Form1.
    EXPECT_EQ(Form()->OnCreate().MethodName(), "TestFormCreate");
    // A component without events: nothing happens.
    int modified = D.ModifiedCount();
    D.EditComponent(D.CreateComponent(TTestLink::StaticClass(), nullptr));
    EXPECT_EQ(D.ModifiedCount(), modified + 1) << "only the creation was a change";
}

} // namespace
} // namespace designtest
