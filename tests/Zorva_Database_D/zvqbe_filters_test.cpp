// TZVQBE's saved filters: saving and loading through the dialog, the warning before a
// load, the list with its Delete button, the tables it refuses and the ones it reads, and
// lists too long for their column.

#include <filesystem>
#include <fstream>

#include "zvqbe_fixture.h"

#include "db/tables/table.h"
#include "flt_dlg.h"
#include "ui/stdctrls/edit.h"

namespace qbetest {
namespace {

using namespace zorva::savedfilters;
using zorva::TZVQBEOptions;

// Points the query at a scratch table and scripts the modal forms it opens. Handlers are queued
// before Execute in the order the forms appear: the dialog, then any file box, warning, list,
// description query or message. A handler queued out of order would act in the wrong form.
class QBEFiltersTest : public QBETest {
protected:
    QBEFiltersTest() { QBE->SetFilterFileName(Path); }

    // Writes saved filters straight into the table (DESC, FIELDS, VALUES, OPERATORS).
    void Store(const std::string& path, const TFilterLayout& layout,
               const std::vector<std::vector<std::string>>& filters, bool caseSense = false, bool allValues = false) {
        // The table is created on first use only, so repeated calls for one path add rows to the
        // same file. Each filter must supply four strings, in the order named above.
        TSavedFilterTable table(path, layout);
        if (!table.Exists()) table.Create();
        for (const auto& f : filters)
            table.AppendRow({{"DESC", f[0]},
                             {"FIELDS", f[1]},
                             {"VALUES", f[2]},
                             {"OPERATORS", f[3]},
                             {"CASESENSE", caseSense},
                             {"ALLVALUES", allValues}});
    }
    std::vector<std::string> Descriptions(const std::string& path) {
        TSavedFilterTable table(path, zorva::zvqbe::FilterLayout());
        std::vector<std::string> list;
        // A status other than orReady gives an empty list, so an empty result does not tell a
        // table without rows from one that cannot be opened.
        if (table.OpenForLoad() != orReady) return list;
        for (; !table.Table().Eof(); table.Table().Next())
            list.push_back(table.Table().FieldByName("DESC")->AsString());
        return list;
    }
    // The next modal form is the list of saved filters: `steps` act in it.
    void InTheList(std::function<void(TForm&)> steps) { tk::WhenModal(std::move(steps)); }
    // The next modal form is the description query: type `description`, OK.
    void Describe(const std::string& description) {
        // The description is captured by value because the handler runs later, inside Execute,
        // when the parameter of Describe is gone.
        tk::WhenModal([this, description](TForm& query) {
            Seen.push_back(query.Caption() + ": " + Find<TLabel>(query, "Prompt")->Caption());
            TypeInto(query, "Value", description);
            ClickButton(query, "OK");
        });
    }
    std::vector<std::string> RowTexts(TForm& dialog) {
        std::vector<std::string> rows;
        // Rows are numbered from 0 without gaps, so the first missing combo box ends the walk. The
        // other controls carry the field box's full name: row 0 has fcb0, ocbfcb0 and edtfcb0. A
        // row with a blank value reads "Name equals ", with the trailing space.
        for (int i = 0; dialog.FindComponent("fcb" + std::to_string(i)); ++i) {
            std::string fcb = "fcb" + std::to_string(i);
            rows.push_back(Chosen(Find<TComboBox>(dialog, fcb)) + " " + Chosen(Find<TComboBox>(dialog, "ocb" + fcb)) +
                           " " + Find<TEdit>(dialog, "edt" + fcb)->Text());
        }
        return rows;
    }

    // Initialised before the constructor body runs, which already passes it to SetFilterFileName.
    const std::string Path = Scratch.File("filters.db");
    std::vector<std::string> Seen;
};

// Follows one filter through the whole cycle: saved from the dialog, read back as raw columns,
// replaced by another condition, then loaded again over it.
TEST_F(QBEFiltersTest, SavedConditionsLoadBackAsRowsWithTheirOptions) {
    tk::WhenModal([&](TForm& dialog) {
        FillRows(dialog, {{"Name", "starts with", "Sm"}, {"City", "contains", "on"}});
        SetChecked(dialog, "AllValues", true);
        SetChecked(dialog, "CaseSensitive", true);
        // Save also ends the dialog and applies the rows, so no OK click follows. The description
        // query and the closing message come afterwards.
        ClickButton(dialog, "SaveButton");
    });
    Describe("Londoners");
    Answer("OK");
    QBE->Execute();
    EXPECT_EQ(Seen, (std::vector<std::string>{"Save Filter: Enter a description for this filter"}));
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Information", "Filter saved!", {"OK"}}}));
    // With AllValues on, both conditions must hold: the name starts with "Sm" and the city
    // contains "on".
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Smith"}));

    {
        // A plain TTable reads the file, so the stored layout is checked independently of the
        // class that wrote it.
        TTable table(nullptr);
        table.SetDatabaseName(Scratch.Path());
        table.SetTableName("filters.db");
        table.Open();
        EXPECT_EQ(table.TableType(), ttDefault);
        std::vector<std::string> columns;
        for (int i = 0; i < table.FieldDefs().Count(); ++i) {
            const TFieldDef* d = table.FieldDefs().Items(i);
            columns.push_back(d->Name() + " " + TypeInfo<TFieldType>()->EnumName(d->DataType()) + " " +
                              std::to_string(d->Size()));
        }
        EXPECT_EQ(columns, (std::vector<std::string>{"DESC ftString 50", "FIELDS ftString 255", "VALUES ftString 255",
                                                     "OPERATORS ftString 100", "CASESENSE ftBoolean 0",
                                                     "ALLVALUES ftBoolean 0"}));
        EXPECT_EQ(table.RecordCount(), 1);
        EXPECT_EQ(table.FieldByName("DESC")->AsString(), "Londoners");
        // Every entry ends in CR LF, the last one too, and entries at the same position in the
        // three lists form one condition. Here the second entries are City, "on" and C. Operators
        // are stored as short codes, not as the captions shown in the dialog.
        EXPECT_EQ(table.FieldByName("FIELDS")->AsString(), "Name\r\nCity\r\n");
        EXPECT_EQ(table.FieldByName("VALUES")->AsString(), "Sm\r\non\r\n");
        EXPECT_EQ(table.FieldByName("OPERATORS")->AsString(), "SW\r\nC\r\n");
        EXPECT_TRUE(table.FieldByName("CASESENSE")->AsBoolean());
        EXPECT_TRUE(table.FieldByName("ALLVALUES")->AsBoolean());
    }

    // Adds an option that the saved filter does not hold, so the check after the load can show
    // that it is dropped.
    QBE->SetOptions(QBE->Options() + zorva::qbeAutoAdvance);
    // Puts a different condition and both boxes off in effect. Without this the load would bring
    // back what was already there and prove nothing.
    Run([&](TForm& dialog) {
        ClickButton(dialog, "ClearButton");
        FillRow(dialog, "fcb0", {"Qty", "greater than", "1"});
        SetChecked(dialog, "AllValues", false);
        SetChecked(dialog, "CaseSensitive", false);
        ClickButton(dialog, "OKButton");
    });
    ASSERT_EQ(Conditions(), (std::vector<std::string>{"Qty > 1"}));
    Messages.clear();
    tk::WhenModal([&](TForm& dialog) {
        // The click returns only after the warning and the list have closed, so the lines below
        // already see the loaded rows.
        ClickButton(dialog, "LoadButton");
        EXPECT_EQ(RowTexts(dialog), (std::vector<std::string>{"Name starts with Sm", "City contains on"}));
        // Positions step by 23. Two rows give one delete button at 23 and the continue button at
        // 46, and no second delete button exists.
        EXPECT_EQ(tk::FindControl(dialog, "btnDelete0")->Top(), 23);
        EXPECT_EQ(dialog.FindComponent("btnDelete1"), nullptr);
        EXPECT_EQ(tk::FindControl(dialog, "btnContinue")->Top(), 46);
        EXPECT_TRUE(Find<TCheckBox>(dialog, "AllValues")->Checked());
        EXPECT_TRUE(Find<TCheckBox>(dialog, "CaseSensitive")->Checked());
        ClickButton(dialog, "OKButton");
    });
    Answer("OK");  // the conditions in effect go
    InTheList([&](TForm& list) {
        EXPECT_EQ(list.Caption(), "Load Filter");
        EXPECT_EQ(list.Width(), 250);
        EXPECT_EQ(list.Height(), 250);
        struct Button {
            const char* Name;
            const char* Caption;
            Integer Left;
        };
        for (const Button& b : {Button{"OKButton", "OK", 5}, Button{"CancelButton", "Cancel", 85},
                                Button{"DeleteButton", "&Delete", 165}}) {
            EXPECT_EQ(tk::FindControl(list, b.Name)->Caption(), b.Caption);
            EXPECT_EQ(tk::FindControl(list, b.Name)->Left(), b.Left);
        }
        ClickButton(list, "OKButton");
    });
    QBE->Execute();
    EXPECT_EQ(Messages,
              (std::vector<TSeenMessage>{
                  {"Warning", "Current filter conditions will be cleared!\rDo you wish to continue?", {"OK", "Cancel"}}}));
    // Clicking OK in the dialog turns the loaded rows into conditions, here shown with their
    // stored operator codes.
    EXPECT_EQ(Conditions(), (std::vector<std::string>{"Name SW Sm", "City C on"}));
    EXPECT_EQ(QBE->Options(), (TZVQBEOptions{zorva::qbeCaseSensitive, zorva::qbeAllValuesRequired}))
        << "the stored options replace all others";
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Smith"}));
}

// Runs the load three times on one query: with nothing in effect, with a condition in effect and
// the option set, and with a condition but no option. Each run relies on the conditions the one
// before it left behind.
TEST_F(QBEFiltersTest, LoadingOverConditionsInEffectAsksFirstWhenWarnOnLoadIsSet) {
    Store(Path, zorva::zvqbe::FilterLayout(), {{"Rome", "City\r\n", "Rome\r\n", "=\r\n"}});
    // No stored conditions: nothing to warn about.
    tk::WhenModal([&](TForm& dialog) {
        ClickButton(dialog, "LoadButton");
        EXPECT_EQ(RowTexts(dialog), (std::vector<std::string>{"City equals Rome"}));
        ClickButton(dialog, "OKButton");
    });
    // No answer is queued in this run, since no warning is expected before the list.
    InTheList([&](TForm& list) { ClickButton(list, "OKButton"); });
    QBE->Execute();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Jones"}));

    // Conditions in effect: the question comes, and Cancel loads nothing.
    QBE->SetOptions(TZVQBEOptions{zorva::qbeWarnOnLoad});
    tk::WhenModal([&](TForm& dialog) {
        FillRow(dialog, "fcb0", {"Qty", "less than", "4"});
        ClickButton(dialog, "LoadButton");
        // After Cancel in the warning the row still reads as typed, and no list handler is queued
        // because the list must not open.
        EXPECT_EQ(RowTexts(dialog), (std::vector<std::string>{"Qty less than 4"}));
        ClickButton(dialog, "CancelButton");
    });
    Answer("Cancel");
    QBE->Execute();
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, "Warning");

    // Without the option the list comes at once.
    QBE->SetOptions({});
    // Drops the warning recorded by the second run, so the final check covers this run alone.
    Messages.clear();
    tk::WhenModal([&](TForm& dialog) {
        ClickButton(dialog, "LoadButton");
        EXPECT_EQ(RowTexts(dialog), (std::vector<std::string>{"City equals Rome"}));
        ClickButton(dialog, "CancelButton");
    });
    InTheList([&](TForm& list) { ClickButton(list, "OKButton"); });
    QBE->Execute();
    EXPECT_TRUE(Messages.empty());
}

TEST_F(QBEFiltersTest, TablesThatCannotBeLoadedAreReported) {
    const std::string empty = Scratch.File("empty.db");
    // Has the right layout but no rows, and must give the same message as a file that does not
    // exist.
    TSavedFilterTable(empty, zorva::zvqbe::FilterLayout()).Create();
    const std::string second = Scratch.File("second.db");
    // Differs from the expected layout in the width of two list columns and in one added column.
    // It gets a row, so that the refusal is due to the format and not to an empty table.
    TFilterLayout secondLayout = zorva::zvqbe::FilterLayout();
    secondLayout.Columns[1].Size = 254;
    secondLayout.Columns[2].Size = 254;
    secondLayout.Columns.push_back({"BOOLEANOPS", ftString, 100});
    Store(second, secondLayout, {{"x", "Name\r\n", "Sm\r\n", "=\r\n"}});
    const std::string junk = Scratch.File("junk.db");
    // The temporary stream closes the file at the end of the statement, before the query opens it.
    std::ofstream(junk) << "no table at all";
    struct Case {
        std::string File;
        std::string Message;
    };
    const Case cases[] = {
        {Scratch.File("missing.db"), "No saved filters available for selection"},
        {empty, "No saved filters available for selection"},
        {second, "Invalid filter file format"},
        {junk, "Invalid filter file format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        QBE->SetFilterFileName(c.File);
        Messages.clear();
        tk::WhenModal([&](TForm& dialog) {
            ClickButton(dialog, "LoadButton");
            // A refused load leaves the dialog open with its untouched starting row: first field,
            // first operator, blank value. No list handler is queued, as the error comes instead
            // of the list.
            EXPECT_EQ(RowTexts(dialog), (std::vector<std::string>{"Name equals "}));
            ClickButton(dialog, "CancelButton");
        });
        Answer("OK");
        QBE->Execute();
        EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Error", c.Message, {"OK"}}}));
    }
}

// Checks both directions, because the two components write similar but not equal tables: the
// filter dialog rejects a table without its extra column, while TZVQBE accepts one that has it.
TEST_F(QBEFiltersTest, TheFilterDialogsTablesLoadButItRefusesOursAsItsOwn) {
    // Ours lacks the filter dialog's PARTIALVAL column.
    Store(Path, zorva::zvqbe::FilterLayout(), {{"ours", "Name\r\n", "Sm\r\n", "SW\r\n"}});
    auto* other = new zorva::TZVFilterDialog(Owner);
    other->SetDataSet(Customers);
    other->Fields()->Add("Name");
    other->SetFilterFileName(Path);
    tk::WhenModal([&](TForm& dialog) {
        Press(dialog, "&Load");
        Press(dialog, "Cancel");
    });
    Answer("OK");
    other->Execute();
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Error", "Invalid filter file format", {"OK"}}}));
    // Its table holds one entry per offered field; each becomes a row here.
    const std::string theirs = Scratch.File("dialog.db");
    {
        TSavedFilterTable table(theirs, zorva::TZVFilterDialog::SavedFilterLayout());
        table.Create();
        // Blank entries keep the three lists aligned. "\r\nParis\r\n\r\n" is three entries, blank,
        // Paris and blank, so Paris belongs to City, the second field.
        table.AppendRow({{"DESC", "Paris"},
                         {"FIELDS", "Name\r\nCity\r\nQty\r\n"},
                         {"VALUES", "\r\nParis\r\n\r\n"},
                         {"OPERATORS", "\r\n=\r\n\r\n"},
                         {"CASESENSE", false},
                         {"PARTIALVAL", true},
                         {"ALLVALUES", true}});
    }
    QBE->SetFilterFileName(theirs);
    tk::WhenModal([&](TForm& dialog) {
        ClickButton(dialog, "LoadButton");
        // A blank operator entry shows as "equals", and the fields without a value still get their
        // rows.
        EXPECT_EQ(RowTexts(dialog), (std::vector<std::string>{"Name equals ", "City equals Paris", "Qty equals "}));
        ClickButton(dialog, "OKButton");
    });
    InTheList([&](TForm& list) { ClickButton(list, "OKButton"); });
    QBE->Execute();
    // Rows with a blank value stay in the conditions but add nothing to the filter expression,
    // even though all values are required.
    EXPECT_EQ(Customers->Filter(), "City='Paris'");
    EXPECT_EQ(Conditions(), (std::vector<std::string>{"Name = ", "City = Paris", "Qty = "}));
    EXPECT_TRUE(QBE->Options().Contains(zorva::qbeAllValuesRequired));
}

TEST_F(QBEFiltersTest, TheListDeletesSavedFiltersAndClosesWhenTheLastGoes) {
    // The order matters: the list opens with the first entry selected, so the first deletion hits
    // First and the second run finds Second.
    Store(Path, zorva::zvqbe::FilterLayout(),
          {{"First", "City\r\n", "Rome\r\n", "=\r\n"}, {"Second", "City\r\n", "Paris\r\n", "=\r\n"}});
    tk::WhenModal([&](TForm& dialog) {
        ClickButton(dialog, "LoadButton");
        EXPECT_EQ(RowTexts(dialog), (std::vector<std::string>{"Name equals "}));
        ClickButton(dialog, "CancelButton");
    });
    // One filter remains after the deletion, so the list stays open and has to be cancelled.
    // Nothing is loaded, and the dialog's row keeps its starting state.
    InTheList([&](TForm& list) {
        ClickButton(list, "DeleteButton");
        ClickButton(list, "CancelButton");
    });
    Answer("OK");
    QBE->Execute();
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Confirm", "Are you sure you want to delete First?", {"OK", "Cancel"}}}));
    EXPECT_EQ(Descriptions(Path), (std::vector<std::string>{"Second"}));

    // The Delete key does the same; with the last one gone the list closes by itself.
    Messages.clear();
    tk::WhenModal([&](TForm& dialog) {
        ClickButton(dialog, "LoadButton");
        EXPECT_EQ(RowTexts(dialog), (std::vector<std::string>{"Name equals "}));
        ClickButton(dialog, "CancelButton");
    });
    // The handler presses no closing button, so Execute can return only because the list closed
    // itself after the last deletion.
    InTheList([&](TForm&) { tk::PressKey(VK_DELETE); });
    Answer("OK");
    QBE->Execute();
    EXPECT_EQ(Messages,
              (std::vector<TSeenMessage>{{"Confirm", "Are you sure you want to delete Second?", {"OK", "Cancel"}}}));
    EXPECT_EQ(Descriptions(Path), std::vector<std::string>{});
}

// With qbeCanSelectFile set, a file box comes before the description query when saving and before
// the list when loading. The runs share one query, so the file chosen in the first is the one the
// later runs fall back on.
TEST_F(QBEFiltersTest, TheFileIsAskedForWhenItMayBeChosen) {
    QBE->SetOptions(TZVQBEOptions{zorva::qbeCanSelectFile});
    QBE->SetFilterFileName("");
    // Saving: the chosen file takes the filter.
    tk::WhenModal([&](TForm& dialog) {
        FillRow(dialog, "fcb0", {"City", "equals", "Rome"});
        ClickButton(dialog, "SaveButton");
    });
    // Queued after the dialog and before the description, matching the order in which the forms
    // open during a save.
    tk::WhenModal([&](TForm& files) {
        Seen.push_back(files.Caption());
        TypeInto(files, "FileName", Path);
        ClickButton(files, "OK");
    });
    Describe("Rome");
    Answer("OK");
    QBE->Execute();
    EXPECT_EQ(Seen, (std::vector<std::string>{"Save Filter", "Save Filter: Enter a description for this filter"}));
    // The chosen path is kept in the property, which is what the cancelled load at the end goes on
    // with.
    EXPECT_EQ(QBE->FilterFileName(), Path);
    EXPECT_EQ(Descriptions(Path), (std::vector<std::string>{"Rome"}));

    // Cancelling the file box when saving saves nothing.
    Seen.clear();
    Messages.clear();
    // Only the dialog and the file box are scripted: after Cancel there must be neither a
    // description query nor a message.
    tk::WhenModal([&](TForm& dialog) { ClickButton(dialog, "SaveButton"); });
    tk::WhenModal([&](TForm& files) { ClickButton(files, "Cancel"); });
    QBE->Execute();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Descriptions(Path), (std::vector<std::string>{"Rome"}));

    // Cancelling it when loading goes on with the file there was.
    tk::WhenModal([&](TForm& dialog) {
        ClickButton(dialog, "LoadButton");
        EXPECT_EQ(RowTexts(dialog), (std::vector<std::string>{"City equals Rome"}));
        ClickButton(dialog, "OKButton");
    });
    tk::WhenModal([&](TForm& files) {
        Seen.push_back(files.Caption());
        ClickButton(files, "Cancel");
    });
    // The list still opens after the cancelled file box, and reads the Rome filter from the path
    // kept earlier.
    InTheList([&](TForm& list) { ClickButton(list, "OKButton"); });
    QBE->Execute();
    EXPECT_EQ(Seen, (std::vector<std::string>{"Open Filter File"}));
}

TEST_F(QBEFiltersTest, AListTooLongForItsColumnIsNotSaved) {
    // Three values of 100 characters, each followed by CR LF, make 3 * 102 = 306 characters, more
    // than the 255 the VALUES column holds. The field list stays short: "Name", "City" and "Name"
    // with their line ends take 18.
    const std::string z(100, 'z');
    tk::WhenModal([&](TForm& dialog) {
        FillRows(dialog, {{"Name", "does not contain", z}, {"City", "does not contain", z}, {"Name", "does not contain", z}});
        SetChecked(dialog, "AllValues", true);
        ClickButton(dialog, "SaveButton");
    });
    // No description is queued, because the lists are measured before the user is asked for one.
    Answer("OK");
    QBE->Execute();
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{
                            {"Error", "Filter not saved: the list for \"VALUES\" needs 306 characters, the column holds 255.",
                             {"OK"}}}));
    EXPECT_FALSE(std::filesystem::exists(Path)) << "nothing was asked for or written";
    EXPECT_TRUE(Customers->Filtered()) << "the filter itself is in effect";
    // No name or city contains a run of a hundred z's, so the negated conditions let the customers
    // through.
    EXPECT_EQ(Shown().size(), 5u);

    // A description longer than its column is refused the same way.
    Messages.clear();
    tk::WhenModal([&](TForm& dialog) {
        // The dialog reopens with the long conditions still in effect. They have to be cleared, or
        // their length would be refused again before the description is reached.
        ClickButton(dialog, "ClearButton");
        FillRow(dialog, "fcb0", {"City", "equals", "Rome"});
        ClickButton(dialog, "SaveButton");
    });
    // The lists fit this time, so the query does open. The description is stored without a line
    // end, which is why 60 characters are reported as 60, against a column of 50.
    Describe(std::string(60, 'd'));
    Answer("OK");
    QBE->Execute();
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{
                            {"Error", "Filter not saved: the list for \"DESC\" needs 60 characters, the column holds 50.",
                             {"OK"}}}));
    EXPECT_EQ(Descriptions(Path), std::vector<std::string>{});
}

// The dBASE engine writes character columns of 1 to 254 characters, so it cannot create
// this layout's 255-character lists: the refusal reaches the caller and nothing is
// written, while the filter itself stays in effect.
TEST_F(QBEFiltersTest, ADBaseTableCannotBeCreatedForTheLayout) {
    const std::string dbf = Scratch.File("filters.dbf");
    QBE->SetFilterFileName(dbf);
    tk::WhenModal([&](TForm& dialog) {
        FillRow(dialog, "fcb0", {"City", "equals", "Rome"});
        ClickButton(dialog, "SaveButton");
    });
    // Neither a description nor a message is queued: creating the table fails first, and the
    // exception leaves Execute instead of being shown. DESC with its 50 characters would fit, so
    // FIELDS is the first column named.
    EXPECT_EQ(RaisedMessage([&] { QBE->Execute(); }),
              "Cannot create table '" + dbf + "': field FIELDS needs a width of 1 to 254 characters, not 255");
    EXPECT_FALSE(std::filesystem::exists(dbf));
    // The rows were applied before the save was tried, so the failure does not undo the filter on
    // Rome.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Jones"}));
}

} // namespace
} // namespace qbetest
