// TZVQBE2's saved filters: the table it writes, loading rows and hand-edited filters back,
// the list of saved filters, and the tables and lists it refuses.

#include <filesystem>

#include "db/tables/table.h"
#include "flt_dlg.h"
#include "savedfilters.h"
#include "ui/stdctrls/memo.h"
#include "zvqbe2_fixture.h"

namespace qbe2test {
namespace {

using Names = std::vector<std::string>;
using namespace zorva::savedfilters;

// The table of the other query-by-example dialog, as its layout is documented.
TFilterLayout QbeLayout() {
    // FIELDS and VALUES are 255 wide here, while TZVQBE2's table holds 254, and this layout ends
    // in ALLVALUES where the other has BOOLEANOPS, LPAREN and MANUALEDIT. A table of one dialog
    // therefore differs from the other's in both column names and sizes.
    return {{{"DESC", ftString, 50}, {"FIELDS", ftString, 255}, {"VALUES", ftString, 255},
             {"OPERATORS", ftString, 100}, {"CASESENSE", ftBoolean, 0}, {"ALLVALUES", ftBoolean, 0}},
            TFilterTableType::ByExtension, TFilterSizeCheck::Exact};
}

// Hooks for modal forms are queued ahead and used up in the order they were queued, one per form.
// Each helper below must therefore run before the click or Execute that opens its form, and in the
// order the forms will appear.
class TQbe2SavedTest : public TQbe2Test {
protected:
    // The next modal forms are the description query (answered with `description`) and
    // the "Filter saved!" box.
    void OnSave(const std::string& description) {
        // The hook runs long after OnSave has returned, so the description is captured by value; a
        // reference could dangle by then. SelectAll makes the typed text replace the description
        // the box proposes.
        tk::WhenModal([description](TForm& f) {
            Find<TCustomEdit>(f, "Value")->SelectAll();
            tk::TypeText(description);
            tk::Click(tk::FindControl(f, "OK"));
        });
        Answer("OK");
    }
    // A second dialog component on the same dataset and fields.
    TZVQBE2* Another(TZVQBE2Options options = {}) {
        // The new component copies the file name and fields that Qbe has at this moment, so Qbe
        // must be set up first. It does not copy Qbe's options: the default is none, which lets a
        // test show that a setting came from the saved filter. Conditions are not copied either.
        auto* qbe = new TZVQBE2(Owner);
        qbe->SetDataSet(People);
        qbe->Fields()->Assign(Qbe->Fields());
        qbe->SetFilterFileName(Qbe->FilterFileName());
        qbe->SetOptions(options);
        return qbe;
    }
    // In the dialog: Load, then `inList` in the list of saved filters.
    static void Load(TForm& dialog, std::function<void(TForm&)> inList) {
        // The list opens inside the click, so its hook has to be queued first. The click returns
        // once the list has closed, and the caller can check the loaded rows on the next line.
        tk::WhenModal(std::move(inList));
        tk::Click(tk::FindControl(dialog, "btnLoadFilter"));
    }
    static void ChooseFirst(TForm& list) { tk::Click(tk::FindControl(list, SListOK)); }
    // Opens a saved-filter table from the scratch directory straight through TTable, past the
    // dialog's own code, so the tests see what is really stored. The table has no owner; the
    // returned pointer alone keeps it and frees it when it goes out of scope.
    std::unique_ptr<TTable, TFreeObject> SavedTable(const std::string& name) {
        std::unique_ptr<TTable, TFreeObject> table(new TTable(nullptr));
        table->SetDatabaseName(Scratch.Path());
        table->SetTableName(name);
        table->Open();
        return table;
    }
};

// The parameter is the file extension, which selects the table format, so the same save and load
// run against each format.
class TQbe2SavedTableTest : public TQbe2SavedTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TQbe2SavedTableTest, SavedConditionsComeBackAsRows) {
    const std::string file = std::string("filters") + GetParam();
    Qbe->SetFilterFileName(Scratch.File(file));
    OnDialog([](TForm& f) {
        // A row is given as field, operator caption, value and joiner. The last row has no joiner,
        // since nothing follows it.
        FillRows(f, {{"Name", "equals", "Smith", " AND "}, {"Qty", "greater than", "5", ""}});
        tk::Click(tk::FindControl(f, "LeadingParenthesis"));
        tk::Click(tk::FindControl(f, "CaseSensitive"));
        // Save is the last click and OK is never pressed: saving closes the dialog by itself, and
        // the filter still applies. The description query and the message box follow, which is why
        // OnSave can be queued after this hook.
        tk::Click(tk::FindControl(f, "btnSaveFilter"));
    });
    OnSave("Smiths over five");
    Qbe->Execute();
    // The pieces are "(" from the check box, "(Name='Smith') ", the joiner " AND ", "(Qty>5) " and
    // a ")" added to balance the first one. The double space comes from the space after a term
    // meeting the one that begins the joiner.
    EXPECT_EQ(People->Filter(), "((Name='Smith')  AND (Qty>5) )");
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Information", "Filter saved!", {"OK"}}}));

    auto table = SavedTable(file);
    struct TColumnSeen {
        std::string Name;
        TFieldType Type;
        Integer Size;
    };
    std::vector<TColumnSeen> columns;
    for (int i = 0; i < table->FieldDefs().Count(); ++i) {
        const TFieldDef* def = table->FieldDefs()[i];
        // Sizes are compared for string columns only. Other types are recorded as 0, so whatever
        // size a table format reports for a Boolean or memo column does not matter.
        columns.push_back({def->Name(), def->DataType(), def->DataType() == ftString ? def->Size() : 0});
    }
    const std::vector<TColumnSeen> layout{{"DESC", ftString, 50},     {"FIELDS", ftString, 254},   {"VALUES", ftString, 254},
                                     {"OPERATORS", ftString, 100}, {"CASESENSE", ftBoolean, 0}, {"BOOLEANOPS", ftString, 100},
                                     {"LPAREN", ftBoolean, 0},     {"MANUALEDIT", ftMemo, 0}};
    // The loop below indexes both vectors by the layout's length, so a missing column has to stop
    // the test here.
    ASSERT_EQ(columns.size(), layout.size());
    for (size_t i = 0; i < layout.size(); ++i) {
        EXPECT_EQ(columns[i].Name, layout[i].Name);
        EXPECT_EQ(columns[i].Type, layout[i].Type) << layout[i].Name;
        EXPECT_EQ(columns[i].Size, layout[i].Size) << layout[i].Name;
    }
    ASSERT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(table->FieldByName("DESC")->AsString(), "Smiths over five");
    // Each list holds one line per row, and each line ends in a carriage return and line feed.
    // Operators are stored as symbols, so "equals" becomes "=" and "greater than" becomes ">",
    // independent of the captions on screen.
    EXPECT_EQ(table->FieldByName("FIELDS")->AsString(), "Name\r\nQty\r\n");
    EXPECT_EQ(table->FieldByName("VALUES")->AsString(), "Smith\r\n5\r\n");
    EXPECT_EQ(table->FieldByName("OPERATORS")->AsString(), "=\r\n>\r\n");
    // The last row's empty joiner still gets its own line: " AND " and its line end, then a bare
    // line end. This keeps the list as long as the other three, so that line n belongs to row n in
    // each of them.
    EXPECT_EQ(table->FieldByName("BOOLEANOPS")->AsString(), " AND \r\n\r\n");
    EXPECT_TRUE(table->FieldByName("CASESENSE")->AsBoolean());
    EXPECT_TRUE(table->FieldByName("LPAREN")->AsBoolean());
    EXPECT_EQ(table->FieldByName("MANUALEDIT")->AsString(), "");
    // The other dialogs' layouts do not fit this table; its own does.
    EXPECT_FALSE(LayoutMatches(table->FieldDefs(), TZVFilterDialog::SavedFilterLayout()));
    EXPECT_FALSE(LayoutMatches(table->FieldDefs(), QbeLayout()));
    // The same definitions are tested against three layouts; this positive check shows that the
    // two refusals above come from the differences and not from a test that never matches.
    EXPECT_TRUE(LayoutMatches(table->FieldDefs(), zvqbe2::FilterLayout()));
    table->Close();

    // Another dialog loads the rows back.
    TZVQBE2* loader = Another();
    OnDialog([](TForm& f) {
        Load(f, [](TForm& list) {
            EXPECT_EQ(list.Caption(), "Load Filter");
            EXPECT_EQ(list.Width(), 250);
            EXPECT_EQ(list.Height(), 250);
            EXPECT_EQ(tk::FindControl(list, SListOK)->Left(), 5);
            EXPECT_EQ(tk::FindControl(list, SListCancel)->Left(), 85);
            EXPECT_EQ(tk::FindControl(list, SListDelete)->Left(), 165);
            EXPECT_EQ(Find<TBitBtn>(list, SListDelete)->Caption(), "&Delete");
            ChooseFirst(list);
        });
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "fcb0")), "Name");
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "ocbfcb0")), "equals");
        EXPECT_EQ(Find<TCustomEdit>(f, "edtfcb0")->Text(), "Smith");
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "bcbfcb0")), " AND ");
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "fcb1")), "Qty");
        EXPECT_EQ(ChosenText(Find<TComboBox>(f, "ocbfcb1")), "greater than");
        EXPECT_EQ(Find<TCustomEdit>(f, "edtfcb1")->Text(), "5");
        // A minus button on the first row and no third field list together show that loading built
        // exactly two rows.
        EXPECT_NE(f.FindComponent("btnDelete0"), nullptr);
        EXPECT_EQ(f.FindComponent("fcb2"), nullptr);
        EXPECT_TRUE(Find<TCheckBox>(f, "LeadingParenthesis")->Checked());
        EXPECT_TRUE(Find<TCheckBox>(f, "CaseSensitive")->Checked());
        tk::Click(tk::FindControl(f, "btnOK"));
    });
    loader->Execute();
    EXPECT_EQ(People->Filter(), "((Name='Smith')  AND (Qty>5) )");
    // An empty option set means case-sensitive comparison. The loader was created without options,
    // so neither this nor the qboCaseSensitive checked next can come from anywhere but the
    // CASESENSE column.
    EXPECT_EQ(People->FilterOptions(), TFilterOptions{}) << "case-sensitive from the saved filter";
    EXPECT_TRUE(loader->Options().Contains(qboCaseSensitive));
    EXPECT_EQ(Column(*People), (Names{"Smith"}));
}

// The name generator drops the leading dot, since GoogleTest accepts only letters, digits and
// underscores in the names of parameterized tests.
INSTANTIATE_TEST_SUITE_P(ParadoxAndDBase, TQbe2SavedTableTest, ::testing::Values(".db", ".dbf"),
                         [](const auto& info) { return std::string(info.param).substr(1); });

TEST_F(TQbe2SavedTest, AHandEditedFilterIsSavedAndAppliesAtOnceWhenLoaded) {
    Qbe->SetFilterFileName(Scratch.File("edited.dbf"));
    Qbe->SetOptions({qboManualEdit});
    OnDialog([](TForm& f) {
        FillRow(f, 0, {"Qty", "greater than", "6", ""});
        tk::Click(tk::FindControl(f, "btnSaveFilter"));
    });
    // The order in which the forms appear after Save is the question about hand editing, the memo,
    // the description query and the "Filter saved!" box. The description is thus asked for after
    // the text has its final form.
    Answer("Yes");
    tk::WhenModal([](TForm& f) {
        Find<TCustomMemo>(f, "FilterMemo")->SetText("Qty > 8");
        tk::Click(tk::FindControl(f, "btnOK"));
    });
    OnSave("Edited");
    Qbe->Execute();
    EXPECT_EQ(People->Filter(), "Qty > 8");
    // Messages holds the boxes met by Answer: the editing question and "Filter saved!". The
    // description query is handled by a plain hook and is not counted.
    ASSERT_EQ(Messages.size(), 2u) << "no question to save again: the rows are there";
    {
        auto table = SavedTable("edited.dbf");
        // Both forms of the filter are stored: the edited text here and, below, the row it grew
        // from. The table is closed at the end of this block, before the next dialog reads the
        // file.
        EXPECT_EQ(table->FieldByName("MANUALEDIT")->AsString(), "Qty > 8");
        EXPECT_EQ(table->FieldByName("FIELDS")->AsString(), "Qty\r\n");
    }

    // Loading it closes the dialog as OK does and applies the text.
    People->SetFiltered(false);
    TZVQBE2* loader = Another();
    // The hook never clicks OK. If loading an edited filter left the dialog open, Execute could
    // not go on from here.
    OnDialog([](TForm& f) { Load(f, ChooseFirst); });
    loader->Execute();
    EXPECT_EQ(tk::PendingModalHooks(), 0);
    EXPECT_EQ(People->Filter(), "Qty > 8");
    EXPECT_TRUE(People->Filtered());
    EXPECT_EQ(Column(*People), (Names{"Jones"}));
    // The saved record also lists Qty as a field, yet no conditions come back: when MANUALEDIT has
    // text, that text alone is used.
    EXPECT_EQ(loader->ConditionCount(), 0);

    // Edited again after loading, it may be saved again.
    Messages.clear();
    TZVQBE2* editor = Another({qboManualEdit});
    OnDialog([this](TForm& f) {
        // The later hooks are queued inside the list's hook on purpose. Queued before Execute,
        // they would stand ahead of the one that Load adds, and the list would be met by the wrong
        // answer.
        Load(f, [this](TForm& list) {
            // What follows the dialog, which closes with the list.
            Answer("Yes");
            tk::WhenModal([](TForm& edit) {
                EXPECT_EQ(Find<TCustomMemo>(edit, "FilterMemo")->Text(), "Qty > 8");
                Find<TCustomMemo>(edit, "FilterMemo")->SetText("Qty > 7");
                tk::Click(tk::FindControl(edit, "btnOK"));
            });
            // This answers the question whether to save the edited filter again, which comes after
            // the memo and before the description query.
            Answer("OK");
            OnSave("Edited again");
            // Choosing must come last: it closes the list and the dialog, and the forms that
            // follow need their hooks in place by then.
            ChooseFirst(list);
        });
    });
    editor->Execute();
    EXPECT_EQ(People->Filter(), "Qty > 7");
    // The three are the editing question, the question to save again and "Filter saved!". The
    // middle one appears because the filter was loaded as text and changed afterwards.
    ASSERT_EQ(Messages.size(), 3u);
    EXPECT_EQ(Messages[1], (TSeenMessage{"Confirm", "Would you like to re-save this edited filter?", {"OK", "Cancel"}}));
    auto table = SavedTable("edited.dbf");
    // Saving again appends a second record; the one first saved as "Edited" stays.
    ASSERT_EQ(table->RecordCount(), 2);
    table->Last();
    EXPECT_EQ(table->FieldByName("DESC")->AsString(), "Edited again");
    EXPECT_EQ(table->FieldByName("MANUALEDIT")->AsString(), "Qty > 7");
    // This filter came from edited text, which brought no rows into the dialog, so there are no
    // fields to store with it.
    EXPECT_EQ(table->FieldByName("FIELDS")->AsString(), "");
}

TEST_F(TQbe2SavedTest, TablesOfAnotherLayoutAndMissingOrEmptyOnesAreRefused) {
    {
        // Both files are prepared in a block of their own, so these table objects are gone before
        // the dialog opens the files. "theirs.db" holds a record in the other layout, "empty.db"
        // has the right layout without records, and "missing.db" is never made.
        TSavedFilterTable theirs(Scratch.File("theirs.db"), QbeLayout());
        theirs.Create();
        theirs.AppendRow({{"DESC", "Theirs"}, {"FIELDS", "Name\r\n"}, {"VALUES", "Smith\r\n"}, {"OPERATORS", "=\r\n"}});
        TSavedFilterTable empty(Scratch.File("empty.db"), zvqbe2::FilterLayout());
        empty.Create();
    }
    struct Case {
        const char* File;
        const char* Message;
    };
    const Case cases[] = {
        {"theirs.db", "Invalid filter file format"},
        {"missing.db", "No saved filters available for selection"},
        {"empty.db", "No saved filters available for selection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        Messages.clear();
        Qbe->SetFilterFileName(Scratch.File(c.File));
        const bool theirs = std::string(c.File) == "theirs.db";
        OnDialog([this, theirs](TForm& f) {
            // The error box opens inside the click on Load, so its answer is queued first. No hook
            // for a list is queued, since none of the three files gets that far.
            Answer("OK");
            tk::Click(tk::FindControl(f, "btnLoadFilter"));
            EXPECT_EQ(Find<TCustomEdit>(f, "edtfcb0")->Text(), "") << "nothing loaded";
            FillRow(f, 0, {"Qty", "greater than", "5", ""});
            // Saving meets a second error box for the foreign table. For the missing and the empty
            // one it goes the normal way, with a description and "Filter saved!".
            if (theirs) Answer("OK");
            else OnSave("Mine");
            tk::Click(tk::FindControl(f, "btnSaveFilter"));
        });
        Qbe->Execute();
        // Two messages are read by index below, so fewer than two must end the test here.
        ASSERT_GE(Messages.size(), 2u);
        EXPECT_EQ(Messages[0], (TSeenMessage{"Error", c.Message, {"OK"}}));
        if (theirs) {
            EXPECT_EQ(Messages[1], (TSeenMessage{"Error", "Invalid filter file format", {"OK"}})) << "nor saved into";
            // The single record is the foreign one written at the start: the refused save added
            // nothing to it.
            EXPECT_EQ(SavedTable(c.File)->RecordCount(), 1);
        } else {
            EXPECT_EQ(Messages[1].Text, "Filter saved!");
            // One record results in both cases: the missing table is created by the save, and the
            // empty one is simply appended to.
            EXPECT_EQ(SavedTable(c.File)->RecordCount(), 1);
        }
        EXPECT_EQ(People->Filter(), "(Qty>5) ") << "the filter applies all the same";
        // The conditions stay with Qbe after Execute. Left in place, they would put "5" into the
        // first row of the next case's dialog and break its "nothing loaded" check.
        OnDialog([](TForm& f) {
            tk::Click(tk::FindControl(f, "btnClear"));
            tk::Click(tk::FindControl(f, "btnOK"));
        });
        Qbe->Execute();
    }
}

TEST_F(TQbe2SavedTest, AListTooLongForItsColumnIsNotSaved) {
    Qbe->SetFilterFileName(Scratch.File("long.db"));
    const std::string longName(300, 'x');
    OnDialog([&](TForm& f) {
        // The VALUES list needs 305 characters: 300 for the name plus 2 for its line end, then 1
        // for "8" plus 2 for its own. The column holds 254, and a cut list would no longer match
        // the rows.
        FillRows(f, {{"Name", "equals", longName, " OR "}, {"Qty", "greater than", "8", ""}});
        tk::Click(tk::FindControl(f, "btnSaveFilter"));
    });
    // One answer is enough, for the error box. No description is asked for, because the length is
    // checked before that.
    Answer("OK");
    Qbe->Execute();
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{
                            {"Error", "Filter not saved: the list for \"VALUES\" needs 305 characters, the column holds 254.",
                             {"OK"}}}));
    EXPECT_FALSE(std::filesystem::exists(Scratch.File("long.db"))) << "nothing was asked or written";
    // No name equals the long one, so the record comes from the second half of the OR, Qty above
    // 8.
    EXPECT_EQ(Column(*People), (Names{"Jones"})) << "the filter itself applies";
}

TEST_F(TQbe2SavedTest, LoadingOverConditionsAsksFirstAndTheListDeletes) {
    Qbe->SetFilterFileName(Scratch.File("mine.db"));
    {
        TSavedFilterTable mine(Scratch.File("mine.db"), zvqbe2::FilterLayout());
        mine.Create();
        // A single row without a joiner is stored as one bare line end, not as an empty string, as
        // the dialog itself writes it.
        mine.AppendRow({{"DESC", "Mine"}, {"FIELDS", "Name\r\n"}, {"VALUES", "Jones\r\n"}, {"OPERATORS", "=\r\n"},
                        {"BOOLEANOPS", "\r\n"}});
    }
    OnDialogRows({{"Qty", "greater than", "5", ""}});
    Qbe->Execute();
    // The warning on loading depends on conditions being in effect, so the test needs this one to
    // be there.
    ASSERT_EQ(Qbe->ConditionCount(), 1);

    OnDialog([this](TForm& f) {
        // Cancel stops the load before the list opens, so no hook is queued for a list here; an
        // unused one would catch the next form.
        Answer("Cancel");
        tk::Click(tk::FindControl(f, "btnLoadFilter"));
        EXPECT_EQ(Find<TCustomEdit>(f, "edtfcb0")->Text(), "5") << "kept";
        // Asked again, then the list deletes its only filter and closes.
        Answer("OK");
        // The warning comes before the list, so the OK for it is queued ahead of the list's hook.
        // The confirmation of the deletion opens from within the list and is queued there.
        Load(f, [this](TForm& list) {
            Answer("OK");
            tk::Click(tk::FindControl(list, SListDelete));
        });
        EXPECT_EQ(Find<TCustomEdit>(f, "edtfcb0")->Text(), "5") << "nothing was loaded";
        tk::Click(tk::FindControl(f, "btnCancel"));
    });
    Qbe->Execute();
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{
                            {"Warning", "Current filter conditions will be cleared!\rDo you wish to continue?", {"OK", "Cancel"}},
                            {"Warning", "Current filter conditions will be cleared!\rDo you wish to continue?", {"OK", "Cancel"}},
                            {"Confirm", "Are you sure you want to delete Mine?", {"OK", "Cancel"}}}));
    // Deleting the last filter removes its record but leaves the table, which is why the next
    // block can append to it without creating it again.
    EXPECT_EQ(SavedTable("mine.db")->RecordCount(), 0);

    // Without qboWarnOnLoad nothing is asked; a loaded filter counts as conditions in effect.
    {
        TSavedFilterTable mine(Scratch.File("mine.db"), zvqbe2::FilterLayout());
        mine.AppendRow({{"DESC", "Mine"}, {"FIELDS", "Name\r\n"}, {"VALUES", "Jones\r\n"}, {"OPERATORS", "=\r\n"},
                        {"BOOLEANOPS", "\r\n"}});
    }
    Messages.clear();
    TZVQBE2* fresh = Another({qboWarnOnLoad});
    OnDialog([this](TForm& f) {
        // The new component has no conditions of its own, though the dataset is still filtered, so
        // the first load goes through without a warning. The second finds the loaded row and asks.
        Load(f, ChooseFirst);
        EXPECT_EQ(Find<TCustomEdit>(f, "edtfcb0")->Text(), "Jones");
        EXPECT_TRUE(Messages.empty()) << "nothing in effect when it opened";
        Answer("OK");
        Load(f, ChooseFirst);
        EXPECT_EQ(Messages.size(), 1u);
        tk::Click(tk::FindControl(f, "btnOK"));
    });
    fresh->Execute();
    EXPECT_EQ(People->Filter(), "(Name='Jones') ");
}

TEST_F(TQbe2SavedTest, WithCanSelectFileTheFileIsAskedFor) {
    {
        TSavedFilterTable mine(Scratch.File("chosen.db"), zvqbe2::FilterLayout());
        mine.Create();
        mine.AppendRow({{"DESC", "Chosen"}, {"FIELDS", "Qty\r\n"}, {"VALUES", "8\r\n"}, {"OPERATORS", ">=\r\n"},
                        {"BOOLEANOPS", "\r\n"}});
    }
    Qbe->SetOptions({qboCanSelectFile});
    OnDialog([this](TForm& f) {
        // No file name has been set, so the button is on only because the file can be chosen.
        EXPECT_TRUE(tk::FindControl(f, "btnLoadFilter")->Enabled());
        // Two forms open from one click on Load, first the file box and then the list. This hook
        // is queued before the one inside the Load helper to match.
        tk::WhenModal([this](TForm& box) {
            EXPECT_EQ(box.Caption(), "Open Filter File");
            auto* name = Find<TCustomEdit>(box, "FileName");
            // The click gives the edit the focus that typed keys need, and selecting its text
            // makes the path replace whatever stands there.
            tk::Click(name);
            name->SelectAll();
            tk::TypeText(Scratch.File("chosen.db"));
            tk::Click(tk::FindControl(box, "OK"));
        });
        Load(f, ChooseFirst);
        tk::Click(tk::FindControl(f, "btnOK"));
    });
    Qbe->Execute();
    // The chosen path is kept in the component.
    EXPECT_EQ(Qbe->FilterFileName(), Scratch.File("chosen.db"));
    EXPECT_EQ(People->Filter(), "(Qty>=8) ");
}

TEST_F(TQbe2SavedTest, TheFilterDialogRefusesThisDialogsTable) {
    Qbe->SetFilterFileName(Scratch.File("mine.db"));
    OnDialog([](TForm& f) {
        FillRow(f, 0, {"Qty", "greater than", "5", ""});
        tk::Click(tk::FindControl(f, "btnSaveFilter"));
    });
    OnSave("Mine");
    Qbe->Execute();
    // The table must hold a record, so that the refusal below is due to its layout and not to its
    // being empty.
    ASSERT_EQ(SavedTable("mine.db")->RecordCount(), 1);

    Messages.clear();
    auto* other = new TZVFilterDialog(Owner);
    other->SetDataSet(People);
    TStringList names;
    names.Add("Qty");
    other->SetFields(&names);
    other->SetFilterFileName(Scratch.File("mine.db"));
    tk::WhenModal([this](TForm& f) {
        TButton* load = nullptr;
        TButton* cancel = nullptr;
        // The buttons are looked up by caption, with the ampersand of the shortcut where there is
        // one, instead of by component name.
        for (int i = 0; i < f.ComponentCount(); ++i)
            if (auto* b = dynamic_cast<TButton*>(f.Components(i))) {
                if (b->Caption() == "&Load") load = b;
                if (b->Caption() == "Cancel") cancel = b;
            }
        ASSERT_NE(load, nullptr);
        ASSERT_NE(cancel, nullptr);
        Answer("OK");
        tk::Click(load);
        tk::Click(cancel);
    });
    other->Execute();
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Error", "Invalid filter file format", {"OK"}}}));
    // The value stays empty; the saved record has "5" for Qty, which would show here if it had
    // been loaded.
    EXPECT_EQ(LinesOf(other->CriteriaValues()), (Names{""})) << "nothing loaded";
}

} // namespace
} // namespace qbe2test
