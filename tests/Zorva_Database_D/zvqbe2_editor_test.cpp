// TZVQBE2 in the designer: what its unit registers (palette page, pictures, the component
// editor) and the editor's one verb, driven through an in-process designer.

#include "design/registration.h"
#include "design/testdesigner.h"
#include "fd_form.h"
#include "graphics/bitmap.h"
#include "zvqbe2_editor.h"
#include "zvqbe2_fixture.h"

namespace qbe2test {
namespace {

using Names = std::vector<std::string>;

// Registers the unit and its editor as the package loader would, credited to the package's
// module, and takes the registrations back afterwards.
class TQbe2DesignTest : public ::testing::Test {
protected:
    // Module has to be found first, because both Register calls run while `credit` names it and
    // TearDown later uses that same handle to take everything back. The assertion is fatal, so a
    // missing bitmap skips the test body.
    void SetUp() override {
        ASSERT_NE(FindResourceAnyModule("TZVQBE2", RT_BITMAP, &Module), nullptr);
        TRegisteringModule credit(Module);
        zvqbe2::Register();
        zvqbe2_editor::Register();
    }
    void TearDown() override { UnRegisterModule(Module); }

    // Arms a handler for the next modal form, so it must be called before the action that opens
    // the box. The text is noted before the click on `button`, while the form is still there to
    // read.
    void Answer(const std::string& button) {
        tk::WhenModal([this, button](TForm& f) {
            Messages.push_back(Find<TLabel>(f, "Message")->Caption());
            tk::Click(tk::FindControl(f, button));
        });
    }

    tk::TTestSession Session;
    HMODULE Module = 0;
    Names Messages;
};

TEST_F(TQbe2DesignTest, RegisterPutsTheDialogOnTheDatabasePageWithItsPictures) {
    Names onPage;
    // The page may hold other components as well, so the names are collected and searched rather
    // than compared as a whole list.
    for (TClass c : GetPaletteClasses("Zorva: Database")) onPage.push_back(c->Name);
    EXPECT_NE(std::find(onPage.begin(), onPage.end(), "TZVQBE2"), onPage.end());
    TClass qbe = GetClass("TZVQBE2");
    ASSERT_NE(qbe, nullptr);
    EXPECT_EQ(GetPaletteModule(qbe), Module);
    EXPECT_EQ(FindPaletteBitmap(qbe), FindResource(Module, "TZVQBE2", RT_BITMAP));
    TClass editor = GetComponentEditorClass(qbe);
    ASSERT_NE(editor, nullptr);
    // Name is a C string, so the characters are compared and not the pointers.
    EXPECT_STREQ(editor->Name, "TZVQBE2Editor");

    struct Picture {
        const char* Name;
        Integer Size;
    };
    // One Size serves for both width and height, since each picture is expected to be square.
    const Picture pictures[] = {{"TZVQBE2", 24},       {"BTNCLEARVALUES2", 16}, {"BTNLOADFILTER2", 16},
                                {"BTNSAVEFILTER2", 16}, {"BTNMINUSSIGN2", 13},   {"BTNPLUSSIGN2", 13}};
    for (const Picture& p : pictures) {
        TBitmap bitmap;
        bitmap.LoadFromResourceName(Module, p.Name);
        EXPECT_EQ(bitmap.Width(), p.Size) << p.Name;
        EXPECT_EQ(bitmap.Height(), p.Size) << p.Name;
    }
}

TEST_F(TQbe2DesignTest, TheEditorsVerbEditsFieldsAndCanInsertAnyField) {
    TTestDesigner designer(TForm::StaticClass());
    auto* people = dynamic_cast<TMemoryDataSet*>(designer.CreateComponent(TMemoryDataSet::StaticClass(), designer.Root()));
    ASSERT_NE(people, nullptr);
    // The definitions must be in place before CreateDataSet builds the dataset from them. Notes is
    // the one field the dialog does not offer by itself, which the Insert step further down relies
    // on.
    people->FieldDefs().Add("Name", ftString, 20);
    people->FieldDefs().Add("Notes", ftMemo);
    people->FieldDefs().Add("Qty", ftInteger);
    people->CreateDataSet();
    auto* qbe = dynamic_cast<TZVQBE2*>(designer.CreateComponent(TZVQBE2::StaticClass(), designer.Root()));
    ASSERT_NE(qbe, nullptr);
    qbe->SetDataSet(people);
    // This is fatal because the steps below select by position: 0 is Name and 1 is Qty.
    ASSERT_EQ(LinesOf(*qbe->Fields()), (Names{"Name", "Qty"})) << "linking offers the dialog's types only";
    EXPECT_EQ(designer.GetVerbs(qbe), (Names{"&Edit Fields"}));
    // Creating and linking the components must not count, so that the later totals of 0 after
    // Cancel and 1 after OK belong to the editor alone.
    designer.ResetModified();

    // Cancel leaves the list and the designer alone, whatever was done in the dialog.
    tk::WhenModal([people](TForm& f) {
        auto& dialog = dynamic_cast<TZVFieldSelectionDialog&>(f);
        EXPECT_EQ(LinesOf(*dialog.ListBox->Items()), (Names{"Name", "Qty"}));
        EXPECT_EQ(dialog.FieldSource(), people);
        EXPECT_EQ(dialog.Owner(), nullptr);
        // Delete acts on the selected entry, so Name is selected first. The deletion then has to
        // be dropped with the dialog for the list to come out unchanged.
        dialog.ListBox->SetItemIndex(0);
        tk::Click(dialog.DeleteButton);
        tk::Click(dialog.BitBtn2);
    });
    // The handler armed above runs inside this call, so the dialog is already closed when the next
    // lines check the result.
    designer.ExecuteVerb(qbe, 0);
    EXPECT_EQ(LinesOf(*qbe->Fields()), (Names{"Name", "Qty"}));
    EXPECT_EQ(designer.ModifiedCount(), 0);

    // The double click runs the verb; Insert offers the memo, which the dialog itself would
    // never offer at run time.
    tk::WhenModal([](TForm& f) {
        auto& dialog = dynamic_cast<TZVFieldSelectionDialog&>(f);
        // Qty, the last entry, is selected, and the inserted field is expected behind it.
        dialog.ListBox->SetItemIndex(1);
        // Insert opens a second form of the same class, so its handler has to be armed before the
        // button is clicked. It offers only Notes, as Name and Qty are already in the list.
        tk::WhenModal([](TForm& insert) {
            auto& copy = dynamic_cast<TZVFieldSelectionDialog&>(insert);
            EXPECT_EQ(LinesOf(*copy.ListBox->Items()), (Names{"Notes"}));
            tk::Click(copy.BitBtn1);
        });
        tk::Click(dialog.InsertButton);
        tk::Click(dialog.BitBtn1);
    });
    designer.EditComponent(qbe);
    EXPECT_EQ(LinesOf(*qbe->Fields()), (Names{"Name", "Qty", "Notes"}));
    EXPECT_EQ(designer.ModifiedCount(), 1);

    // The Fields setter would have refused that list.
    TStringList names;
    // Works on a copy, so that only SetFields can touch the component. Moving Notes from position
    // 2 to the front gives Notes, Name, Qty; the order Name, Qty, Notes afterwards therefore shows
    // that the assignment was refused.
    names.Assign(qbe->Fields());
    names.Delete(2);
    names.Insert(0, "Notes");
    Answer("OK");
    qbe->SetFields(&names);
    EXPECT_EQ(Messages, (Names{"Field \"Notes\" is missing or of invalid type"}));
    EXPECT_EQ(LinesOf(*qbe->Fields()), (Names{"Name", "Qty", "Notes"}));
}

TEST_F(TQbe2DesignTest, ThePropertiesGoIntoTheFormDescriptionAndBack) {
    // Loading the description creates components by class name, so the dataset's class must be
    // registered for the whole round trip. TZVQBE2 is already covered by SetUp.
    RegisterClass(TMemoryDataSet::StaticClass());
    {
        // The inner block destroys the designer and its components before the class registration
        // is withdrawn.
        TTestDesigner designer(TForm::StaticClass());
        auto* people = dynamic_cast<TMemoryDataSet*>(designer.CreateComponent(TMemoryDataSet::StaticClass(), designer.Root()));
        people->FieldDefs().Add("Name", ftString, 20);
        people->FieldDefs().Add("Qty", ftInteger);
        people->CreateDataSet();
        auto* qbe = dynamic_cast<TZVQBE2*>(designer.CreateComponent(TZVQBE2::StaticClass(), designer.Root()));
        // Saved before anything is set, to show that properties still at their defaults are left
        // out of the text.
        std::string defaults = designer.SaveToString();
        EXPECT_EQ(defaults.find("Options"), std::string::npos) << defaults;
        EXPECT_EQ(defaults.find("UseGlyphs"), std::string::npos) << defaults;
        qbe->SetDataSet(people);
        // UseGlyphs gets a value other than its default, since a default would not be written and
        // the search below would fail.
        qbe->SetOptions({qboCaseSensitive, qboManualEdit});
        qbe->SetUseGlyphs(false);
        qbe->SetUsingAdvantageTables(true);
        qbe->SetFilterFileName("filters.dbf");
        qbe->DialogLabels()->SetTitle("Suche");
        qbe->DialogLabels()->Operators()->SetIsNull("ist leer");
        people->Close();  // a memory dataset's records are not part of the description
        const std::string text = designer.SaveToString();
        // Each piece is searched for separately, so order and indentation don't matter. "DataSet =
        // " stops before the component's name, which this test never sets.
        for (const char* line : {"DataSet = ", "Options = [qboCaseSensitive, qboManualEdit]", "UseGlyphs = False",
                                 "UsingAdvantageTables = True", "FilterFileName = 'filters.dbf'",
                                 "DialogLabels.Title = 'Suche'", "DialogLabels.Operators.IsNull = 'ist leer'"})
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

        designer.LoadFromString(text);
        TZVQBE2* loaded = nullptr;
        TDataSet* dataSet = nullptr;
        // The components are looked up afresh, because `qbe` and `people` were obtained before the
        // load.
        for (int i = 0; i < designer.Root()->ComponentCount(); ++i) {
            if (auto* q = dynamic_cast<TZVQBE2*>(designer.Root()->Components(i))) loaded = q;
            if (auto* d = dynamic_cast<TDataSet*>(designer.Root()->Components(i))) dataSet = d;
        }
        ASSERT_NE(loaded, nullptr);
        // The link must lead to the dataset found under the same root, not merely to some dataset.
        EXPECT_EQ(loaded->DataSet(), dataSet);
        EXPECT_EQ(LinesOf(*loaded->Fields()), (Names{"Name", "Qty"})) << "the list read before the dataset stays";
        EXPECT_EQ(loaded->Options(), (TZVQBE2Options{qboCaseSensitive, qboManualEdit}));
        EXPECT_FALSE(loaded->UseGlyphs());
        EXPECT_TRUE(loaded->UsingAdvantageTables());
        EXPECT_EQ(loaded->FilterFileName(), "filters.dbf");
        EXPECT_EQ(loaded->DialogLabels()->Title(), "Suche");
        EXPECT_EQ(loaded->DialogLabels()->Operators()->IsNull(), "ist leer");
        // This label was never changed, so it shows that loading the altered labels leaves the
        // others at their default text.
        EXPECT_EQ(loaded->DialogLabels()->OKButton(), "OK");
    }
    UnRegisterClass(TMemoryDataSet::StaticClass());
}

} // namespace
} // namespace qbe2test
