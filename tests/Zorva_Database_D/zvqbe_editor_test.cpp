// The designer's editor of TZVQBE and the run-time field selection: the field selection
// dialog edits Fields, with every field insertable in the designer and only the offered
// types at run time.

#include "../../packages/Zorva_Database_D/zvqbe_editor.h"

#include "zvqbe_fixture.h"

#include "design/registration.h"
#include "design/testdesigner.h"
#include "fd_form.h"

namespace qbetest {
namespace {

using zorva::TZVFieldSelectionDialog;

// Copies the strings out, so a result stays valid after the dialog that owned the list has closed.
std::vector<std::string> Lines(const TStrings* list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list->Count(); ++i) lines.push_back(list->Strings(i));
    return lines;
}

// In the field selection dialog: Insert opens the insert copy, where `offered` is
// checked and everything offered taken.
void InsertAll(TForm& dialog, std::vector<std::string>& offered) {
    // The handler must be queued before the click, because the click opens the copy modally and
    // returns only once it has closed. By then `offered` is filled, so capturing it by reference
    // works.
    tk::WhenModal([&](TForm& copy) {
        offered = Lines(dynamic_cast<TZVFieldSelectionDialog&>(copy).ListBox->Items());
        tk::Click(tk::FindControl(copy, "BitBtn1"));
    });
    tk::Click(tk::FindControl(dialog, "InsertButton"));
}

// Sets up a designer holding a TZVQBE linked to a memory dataset. The dataset takes its field
// definitions from Customers but none of its records, so the tests exercise field lists and
// properties, not filtering.
class QBEEditorTest : public QBETest {
protected:
    QBEEditorTest() {
        // The module is found from the address of Register, so registering here and unregistering
        // in the destructor name the same module.
        Package = ModuleFromAddress(reinterpret_cast<const void*>(&zorva::zvqbe_editor::Register));
        // Must stand before the two Register calls, which are credited to Package while this
        // object lives.
        TRegisteringModule credit(Package);
        zorva::zvqbe::Register();
        zorva::zvqbe_editor::Register();
        Designer = std::make_unique<TTestDesigner>(TForm::StaticClass());
        Table = dynamic_cast<TMemoryDataSet*>(Designer->CreateComponent(TMemoryDataSet::StaticClass(), nullptr));
        Table->FieldDefs().Assign(&Customers->FieldDefs());
        Table->CreateDataSet();
        Designed = dynamic_cast<TZVQBE*>(Designer->CreateComponent(TZVQBE::StaticClass(), nullptr));
        Designed->SetDataSet(Table);
        // Creating and linking the components may count as changes. Resetting here lets the tests
        // compare ModifiedCount with exact numbers.
        Designer->ResetModified();
    }
    ~QBEEditorTest() override {
        // The designer goes first, so that its components and editors are destroyed while the
        // module is still registered.
        Designer.reset();
        UnRegisterModule(Package);
    }

    HMODULE Package = 0;
    std::unique_ptr<TTestDesigner> Designer;
    // Both components belong to the designer's root. These pointers dangle once the designer is
    // reset or loads a new root.
    TMemoryDataSet* Table = nullptr;
    TZVQBE* Designed = nullptr;
};

TEST_F(QBEEditorTest, TheOneVerbEditsTheFieldsAndCancelChangesNothing) {
    EXPECT_EQ(Designer->GetVerbs(Designed), (std::vector<std::string>{"&Edit Fields"}));
    const std::vector<std::string> offered = {"Name", "City", "Qty", "Price", "Joined", "Active"};
    ASSERT_EQ(Lines(Designed->Fields()), offered) << "linking in the designer offers the fields of offered types";

    // Delete acts on the dialog's own list. Leaving through BitBtn2 drops that list, so Fields
    // still has six names and the designer counts no modification.
    tk::WhenModal([&](TForm& dialog) {
        auto& fields = dynamic_cast<TZVFieldSelectionDialog&>(dialog);
        EXPECT_EQ(Lines(fields.ListBox->Items()), offered);
        EXPECT_EQ(fields.FieldSource(), Table);
        ClickButton(dialog, "DeleteButton");  // the selected first name
        ClickButton(dialog, "BitBtn2");
    });
    Designer->ExecuteVerb(Designed, 0);
    EXPECT_EQ(Lines(Designed->Fields()), offered);
    EXPECT_EQ(Designer->ModifiedCount(), 0);

    // A memo, which SetFields refuses, can be inserted here; the double click runs the verb.
    std::vector<std::string> insertable;
    tk::WhenModal([&](TForm& dialog) {
        InsertAll(dialog, insertable);
        ClickButton(dialog, "BitBtn1");
    });
    Designer->EditComponent(Designed);
    // The other six fields are already in the list, so Notes is all that is left to insert. It
    // lands in front of the selected first name, giving seven entries.
    EXPECT_EQ(insertable, (std::vector<std::string>{"Notes"}));
    EXPECT_EQ(Lines(Designed->Fields()), (std::vector<std::string>{"Notes", "Name", "City", "Qty", "Price", "Joined",
                                                                   "Active"}));
    EXPECT_EQ(Designer->ModifiedCount(), 1);
}

TEST_F(QBEEditorTest, TheFormDescriptionKeepsWhatDiffersFromTheDefaults) {
    Designed->DialogLabels()->SetTitle("Kunden suchen");
    Designed->DialogLabels()->Operators()->SetEquals("gleich");
    Designed->SetOptions(zorva::TZVQBEOptions{zorva::qbeAutoAdvance});
    // Removes Name, so the stored list differs from what linking the dataset would fill in. The
    // reload below can then tell a stored list from a refilled one.
    Designed->Fields()->Delete(0);
    Table->Close();  // its records are no part of the description
    const std::string text = Designer->SaveToString();
    for (const char* stored : {"DataSet = MemoryDataSet1", "DialogLabels.Title = 'Kunden suchen'",
                               "DialogLabels.Operators.Equals = 'gleich'", "Options = [qbeAutoAdvance]"})
        EXPECT_NE(text.find(stored), std::string::npos) << stored << " in\n" << text;
    // These properties were left at their defaults, so even their names must be missing from the
    // text.
    for (const char* left : {"CancelButton", "Operators.Contains", "UseGlyphs", "UseDisplayLabels", "FilterFileName"})
        EXPECT_EQ(text.find(left), std::string::npos) << left << " in\n" << text;

    // The name is copied now because Designed is no longer valid after the load, and the new
    // component can only be found by name.
    const std::string name = Designed->Name();
    RegisterClass(TMemoryDataSet::StaticClass());  // the test's dataset, for the reader
    Designer->LoadFromString(text);                // a new root: Designed is gone
    UnRegisterClass(TMemoryDataSet::StaticClass());
    auto* loaded = dynamic_cast<TZVQBE*>(Designer->Root()->FindComponent(name));
    ASSERT_NE(loaded, nullptr);
    // The stored reference must resolve to the dataset created by the load, not to the old Table.
    EXPECT_EQ(loaded->DataSet(), Designer->Root()->FindComponent("MemoryDataSet1"));
    EXPECT_EQ(Lines(loaded->Fields()), (std::vector<std::string>{"City", "Qty", "Price", "Joined", "Active"}))
        << "loading does not refill the fields from the dataset";
    EXPECT_EQ(loaded->DialogLabels()->Title(), "Kunden suchen");
    EXPECT_EQ(loaded->DialogLabels()->Operators()->Equals(), "gleich");
    // This label was not in the text, so its value comes from the default of a newly built
    // component.
    EXPECT_EQ(loaded->DialogLabels()->CancelButton(), "Cancel");
    EXPECT_EQ(loaded->Options(), zorva::TZVQBEOptions{zorva::qbeAutoAdvance});
    EXPECT_TRUE(loaded->UseGlyphs());
}

TEST_F(QBETest, SelectFieldsOffersOnlyTheOfferedTypesAndKeepsTheConditions) {
    // The condition is applied before the list is rebuilt without City, to show that editing
    // Fields leaves conditions in effect alone.
    Apply({{"City", "equals", "Rome"}});
    QBE->Fields()->Clear();
    QBE->Fields()->Add("Qty");
    std::vector<std::string> insertable;
    tk::WhenModal([&](TForm& dialog) {
        InsertAll(dialog, insertable);
        ClickButton(dialog, "BitBtn1");
    });
    QBE->SelectFields();
    // Qty is missing because it is already in the list, and Notes because its type is not offered
    // at run time.
    EXPECT_EQ(insertable, (std::vector<std::string>{"Name", "City", "Price", "Joined", "Active"}));
    EXPECT_EQ(Lines(QBE->Fields()), (std::vector<std::string>{"Name", "City", "Price", "Joined", "Active", "Qty"}));
    EXPECT_EQ(Conditions(), (std::vector<std::string>{"City = Rome"}));

    tk::WhenModal([&](TForm& dialog) {
        ClickButton(dialog, "DeleteButton");
        ClickButton(dialog, "BitBtn2");
    });
    QBE->SelectFields();
    EXPECT_EQ(QBE->Fields()->Count(), 6);
}

} // namespace
} // namespace qbetest
