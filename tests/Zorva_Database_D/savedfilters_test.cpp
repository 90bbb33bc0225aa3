// The saved-filter machinery the query dialogs share: list text, layouts and their check,
// the table, the refusal of lists too long for their column, and the list form.

#include "savedfilters.h"

#include "flt_dlg.h"
#include "rtl/files.h"

#include <fstream>

#include "flt_dlg_fixture.h"
#include "ui/core/keys.h"
#include "ui/core/paint.h"
#include "ui/stdctrls/buttons.h"

namespace fltdlgtest {
namespace {

using namespace zorva::savedfilters;

// The layout most tests here build on has two limited strings, 50 and 255, and a Boolean whose
// size is 0. The defaults are Paradox and the exact size check, so a test passes an argument only
// for the rule it varies.
TFilterLayout SmallLayout(TFilterTableType type = TFilterTableType::AlwaysParadox,
                          TFilterSizeCheck check = TFilterSizeCheck::Exact) {
    return {{{"DESC", ftString, 50}, {"VALUES", ftString, 255}, {"ALLVALUES", ftBoolean, 0}}, type, check};
}

// Copies the entries into a vector, so that one EXPECT_EQ compares number, order and text
// together, empty entries included.
std::vector<std::string> Lines(const TStrings& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
    return lines;
}

// The break ends an entry rather than separating two, which is what keeps empty entries countable.
// The dialogs rely on it, as the entry at one position in FIELDS, VALUES and OPERATORS belongs to
// one field.
TEST(SavedFilterLists, EveryEntryIsOneLineEndedByCrLf) {
    TStringList list;
    // No entries give empty text, while a single empty entry would give one break, so the two stay
    // distinct.
    EXPECT_EQ(EncodeList(list), "");
    for (const char* s : {"", "Sm", ""}) list.Add(s);
    // Three entries make three breaks: "" gives "\r\n", "Sm" gives "Sm\r\n" and the last "" gives
    // "\r\n" again.
    EXPECT_EQ(EncodeList(list), "\r\nSm\r\n\r\n");

    TStringList back;
    DecodeList("\r\nSm\r\n\r\n", back);
    EXPECT_EQ(Lines(back), (std::vector<std::string>{"", "Sm", ""}));
    // Bare CR and LF split too; a final break adds nothing, its absence loses nothing.
    DecodeList("a\rb\nc", back);
    EXPECT_EQ(Lines(back), (std::vector<std::string>{"a", "b", "c"}));
    // The same list is decoded into again and again, so DecodeList has to replace the old entries.
    // Here the three from before must be gone.
    DecodeList("", back);
    EXPECT_EQ(back.Count(), 0);
}

// Each set of columns is held against SmallLayout twice, once per size check, and the two flags
// give the expected answers.
TEST(SavedFilterLayouts, ColumnsMustHaveTheirTypeAndSize) {
    struct Case {
        const char* What;
        std::vector<std::tuple<const char*, TFieldType, Integer>> Columns;
        bool Exact, NonZero;
    };
    // The layout is a minimum: extra columns, another order and names in other case ("values")
    // still match. A layout size of 0 separates the two checks: a Boolean of size 2 fails Exact,
    // because 2 is not 0, but passes NonZero, which skips that column. The string of 254 fails
    // both, since the layout asks for 255 there.
    const Case cases[] = {
        {"the same", {{"DESC", ftString, 50}, {"VALUES", ftString, 255}, {"ALLVALUES", ftBoolean, 0}}, true, true},
        {"extra column, other order",
         {{"ALLVALUES", ftBoolean, 0}, {"X", ftInteger, 0}, {"values", ftString, 255}, {"DESC", ftString, 50}},
         true, true},
        {"a column missing", {{"DESC", ftString, 50}, {"VALUES", ftString, 255}}, false, false},
        {"a type differs", {{"DESC", ftString, 50}, {"VALUES", ftMemo, 255}, {"ALLVALUES", ftBoolean, 0}}, false, false},
        {"a size differs", {{"DESC", ftString, 50}, {"VALUES", ftString, 254}, {"ALLVALUES", ftBoolean, 0}}, false, false},
        {"a boolean with a size", {{"DESC", ftString, 50}, {"VALUES", ftString, 255}, {"ALLVALUES", ftBoolean, 2}},
         false, true},
    };
    for (const Case& c : cases) {
        TFieldDefs defs(nullptr);
        for (auto& [name, type, size] : c.Columns) defs.Add(name, type, size);
        EXPECT_EQ(LayoutMatches(defs, SmallLayout()), c.Exact) << c.What;
        EXPECT_EQ(LayoutMatches(defs, SmallLayout(TFilterTableType::AlwaysParadox, TFilterSizeCheck::NonZero)),
                  c.NonZero)
            << c.What;
    }
}

// TooLongMessage returns the finished text for the user, and empty text when the row fits, so
// callers can test the result for emptiness.
TEST(SavedFilterLayouts, AListTooLongForItsColumnIsNamedWithBothLengths) {
    TFilterLayout layout = SmallLayout();
    // A memo has size 0 in the layout, which here means no limit rather than room for nothing.
    layout.Columns.push_back({"MANUALEDIT", ftMemo, 0});
    EXPECT_EQ(TooLongMessage(layout, {{"VALUES", std::string(300, 'x')}}),
              "Filter not saved: the list for \"VALUES\" needs 300 characters, the column holds 255.");
    // Characters, not bytes: 255 two-byte letters fit.
    std::string umlauts;
    // Each letter takes two bytes in UTF-8, so the text is 510 bytes long but counts as 255
    // characters.
    for (int i = 0; i < 255; ++i) umlauts += "\xC3\xA4";
    // Both strings fill their columns exactly, 255 of 255 and 50 of 50. The limit itself still
    // fits, and one more character below is refused.
    EXPECT_EQ(TooLongMessage(layout, {{"VALUES", umlauts}, {"DESC", std::string(50, 'd')}}), "");
    EXPECT_EQ(TooLongMessage(layout, {{"VALUES", umlauts + "x"}}),
              "Filter not saved: the list for \"VALUES\" needs 256 characters, the column holds 255.");
    // Neither value is measured: the memo takes 5000 characters, and the Boolean is not a string
    // at all.
    EXPECT_EQ(TooLongMessage(layout, {{"MANUALEDIT", std::string(5000, 'm')}, {"ALLVALUES", true}}), "");
}

class SavedFilterTable : public TDialogTest {};

// Follows one table file through its states: missing, created without rows, filled, and then
// opened by a second object.
TEST_F(SavedFilterTable, RowsAreAppendedInOrderAndSurviveAReopen) {
    const std::string path = Scratch.File("filters.db");
    {
        // This object ends with the block, so what the second one reads below must come from the
        // file and not from memory.
        TSavedFilterTable table(path, SmallLayout());
        EXPECT_FALSE(table.Exists());
        EXPECT_EQ(table.OpenForLoad(), orMissing);
        table.Create();
        EXPECT_TRUE(table.Exists());
        EXPECT_EQ(table.OpenForLoad(), orEmpty);
        // An open that finds no rows closes the table again. The caller gets an open table only
        // with orReady.
        EXPECT_FALSE(table.Table().Active());
        table.AppendRow({{"DESC", "first"}, {"VALUES", "\r\nSm\r\n"}, {"ALLVALUES", true}});
        // The description is the same as in the row before. It is no key, so both rows are kept,
        // and the second one shows that empty text and false are stored too.
        table.AppendRow({{"DESC", "first"}, {"VALUES", ""}, {"ALLVALUES", false}});
        EXPECT_FALSE(table.Table().Active());
    }
    TSavedFilterTable table(path, SmallLayout());
    ASSERT_EQ(table.OpenForLoad(), orReady);
    TTable& t = table.Table();
    // OpenForLoad leaves the cursor on the first row, so the fields can be read at once, and Next
    // moves on in the order of appending.
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName("DESC")->AsString(), "first");
    EXPECT_EQ(t.FieldByName("VALUES")->AsString(), "\r\nSm\r\n");
    EXPECT_TRUE(t.FieldByName("ALLVALUES")->AsBoolean());
    t.Next();
    EXPECT_EQ(t.FieldByName("VALUES")->AsString(), "");
    EXPECT_FALSE(t.FieldByName("ALLVALUES")->AsBoolean());
}

// The name ends in .dbf on purpose: only the table type in the layout decides whether the
// extension counts.
TEST_F(SavedFilterTable, AlwaysParadoxIgnoresTheExtensionWhileByExtensionFollowsIt) {
    const std::string path = Scratch.File("filters.dbf");
    TSavedFilterTable paradox(path, SmallLayout(TFilterTableType::AlwaysParadox));
    paradox.Create();
    // A row may name only some of the columns. VALUES and ALLVALUES are left out here and the
    // append still succeeds.
    paradox.AppendRow({{"DESC", "p"}});
    ASSERT_EQ(paradox.OpenForLoad(), orReady);
    // The file is released before a second object opens it, so the refusal below comes from the
    // format and not from a table still in use.
    paradox.Table().Close();
    // Read as dBASE, the Paradox file is no table.
    TSavedFilterTable dbase(path, SmallLayout(TFilterTableType::ByExtension));
    EXPECT_EQ(dbase.OpenForLoad(), orInvalid);
    EXPECT_FALSE(dbase.LayoutValid());
}

// OpenForLoad looks for rows before it compares layouts, so the same foreign table first counts as
// empty and, after one row, as invalid.
TEST_F(SavedFilterTable, ForeignTablesAndFilesAreInvalidButEmptyOnesAreEmpty) {
    const std::string path = Scratch.File("other.db");
    // Two things differ from SmallLayout: VALUES is one character shorter and ALLVALUES is absent.
    TFilterLayout other{{{"DESC", ftString, 50}, {"VALUES", ftString, 254}}, TFilterTableType::ByExtension};
    TSavedFilterTable foreign(path, other);
    foreign.Create();
    // Empty comes first: the layout of a table without rows is not looked at.
    TSavedFilterTable mine(path, SmallLayout());
    EXPECT_EQ(mine.OpenForLoad(), orEmpty);
    // LayoutValid is false here because the check has not run, not because it failed. It says
    // something about the columns only once rows were found.
    EXPECT_FALSE(mine.LayoutValid());
    foreign.AppendRow({{"DESC", "x"}});
    EXPECT_EQ(mine.OpenForLoad(), orInvalid);
    // The foreign table could be opened, but it is closed again when its layout is refused.
    EXPECT_FALSE(mine.Table().Active());

    const std::string junk = Scratch.File("junk.db");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the table object opens the file.
    std::ofstream(junk) << "this is no table";
    TSavedFilterTable broken(junk, SmallLayout());
    // Exists answers for the file, not for its contents. Only the open finds out that this is no
    // table, and it reports that as orInvalid instead of raising.
    EXPECT_TRUE(broken.Exists());
    EXPECT_EQ(broken.OpenForLoad(), orInvalid);
    EXPECT_FALSE(broken.LayoutValid());
}

// The row has a good DESC beside the unknown column. The error must reach the caller, and the
// half-filled row must not stay behind, which the orEmpty at the end shows.
TEST_F(SavedFilterTable, AFailedAppendLeavesTheTableClosedAndRaises) {
    TSavedFilterTable table(Scratch.File("filters.db"), SmallLayout());
    table.Create();
    EXPECT_EQ(RaisedMessage([&] { table.AppendRow({{"DESC", "x"}, {"NOSUCH", "y"}}); }), "Field 'NOSUCH' not found");
    EXPECT_FALSE(table.Table().Active());
    EXPECT_EQ(table.OpenForLoad(), orEmpty);
}

// CheckRowFits wraps TooLongMessage: a row that does not fit shows the text in an error box and
// gives false.
TEST_F(SavedFilterTable, CheckRowFitsShowsTheRefusal) {
    // The reply is queued before the call, because the box is modal and has to be answered while
    // CheckRowFits is still running.
    Answer("OK");
    EXPECT_FALSE(CheckRowFits(SmallLayout(), {{"VALUES", std::string(300, 'v')}}));
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{
                            {"Error", "Filter not saved: the list for \"VALUES\" needs 300 characters, the column holds 255.",
                             {"OK"}}}));
    EXPECT_TRUE(CheckRowFits(SmallLayout(), {{"VALUES", std::string(255, 'v')}}));
    // Still the one message from the refused row: a row that fits shows nothing.
    EXPECT_EQ(Messages.size(), 1u);
}

// ---- the list form ----

class SavedFilterList : public TDialogTest {
protected:
    // Three rows that differ only in DESC, the column the list shows. The table is left open on
    // "one", as ShowFilterList is handed an open table. If the open fails, the ASSERT keeps the
    // test body from running.
    void SetUp() override {
        Table = std::make_unique<TSavedFilterTable>(Scratch.File("filters.db"), SmallLayout());
        Table->Create();
        for (const char* d : {"one", "two", "three"}) Table->AppendRow({{"DESC", d}});
        ASSERT_EQ(Table->OpenForLoad(), orReady);
    }
    // The tests keep reading this table after the list has closed, because the chosen row is
    // handed back as its cursor position.
    std::unique_ptr<TSavedFilterTable> Table;
};

// Sets the captions, positions and size that differ from the defaults and checks them on the live
// form. CancelCaption is left alone and still gives "Cancel".
TEST_F(SavedFilterList, TheLookFollowsTheParameters) {
    TFilterListLook look;
    look.Caption = "Pick";
    look.Width = look.Height = 250;
    look.OKLeft = 5;
    look.OKCaption = "Fine";
    look.CancelLeft = 85;
    look.HasDeleteButton = true;
    look.DeleteCaption = "&Delete";
    look.UseGlyphs = false;
    // The checks are registered first and run once the form is up, since ShowFilterList does not
    // return before the form closes.
    tk::WhenModal([](TForm& f) {
        EXPECT_EQ(f.Caption(), "Pick");
        EXPECT_EQ(f.Width(), 250);
        EXPECT_EQ(f.Height(), 250);
        EXPECT_EQ(f.BorderStyle(), bsSingle);
        EXPECT_EQ(f.BorderIcons(), TBorderIcons{biSystemMenu});
        EXPECT_EQ(f.Position(), poScreenCenter);
        auto* grid = Find<zorva::TTavoDBGrid>(f, SListGrid);
        EXPECT_EQ(grid->Align(), alTop);
        // The grid takes the client height less 50, which leaves the strip at the bottom for the
        // buttons.
        EXPECT_EQ(grid->Height(), f.ClientHeight() - 50);
        EXPECT_EQ(grid->Options(), (TDBGridOptions{dgRowLines, dgRowSelect}));
        EXPECT_EQ(grid->ScrollBars(), ssVertical);
        ASSERT_EQ(grid->Columns()->Count(), 1);
        EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), "DESC");
        // The look sets no position for the delete button; with Cancel at 85 it is expected at
        // 165. Its result is mrNone, so that a click deletes without closing the form, while the
        // other two results end it.
        struct Expected { const char* Name; Integer Left; const char* Caption; TModalResult Result; };
        for (const Expected& e : {Expected{SListOK, 5, "Fine", mrOk}, Expected{SListCancel, 85, "Cancel", mrCancel},
                                  Expected{SListDelete, 165, "&Delete", mrNone}}) {
            auto* b = Find<TBitBtn>(f, e.Name);
            EXPECT_EQ(b->Left(), e.Left) << e.Name;
            EXPECT_EQ(b->Top(), f.ClientHeight() - b->Height() - 10) << e.Name;
            EXPECT_EQ(b->Caption(), e.Caption) << e.Name;
            EXPECT_EQ(b->ModalResult(), e.Result) << e.Name;
            EXPECT_TRUE(b->Glyph()->Empty()) << e.Name;
        }
        // Something has to close the form, or ShowFilterList would not return. Cancel makes it
        // give false.
        tk::Click(tk::FindControl(f, SListCancel));
    });
    EXPECT_FALSE(ShowFilterList(Table->Table(), look));
}

// A default-made look is the one the filter dialog uses, so the expected numbers and captions here
// are the defaults of TFilterListLook.
TEST_F(SavedFilterList, TheFilterDialogsLookHasKindCaptionsGlyphsAndNoDelete) {
    tk::WhenModal([](TForm& f) {
        EXPECT_EQ(f.Caption(), "Load Filter");
        EXPECT_EQ(f.Width(), 200);
        EXPECT_EQ(f.FindComponent(SListDelete), nullptr);
        auto* ok = Find<TBitBtn>(f, SListOK);
        EXPECT_EQ(ok->Left(), 15);
        EXPECT_EQ(ok->Caption(), "OK");
        EXPECT_FALSE(ok->Glyph()->Empty());
        EXPECT_EQ(Find<TBitBtn>(f, SListCancel)->Left(), 100);
        tk::Click(ok);
    });
    EXPECT_TRUE(ShowFilterList(Table->Table(), TFilterListLook{}));
    // The result only says that a choice was made. Which row it was is read from the table, here
    // the first one, as nothing moved the cursor.
    EXPECT_EQ(Table->Table().FieldByName("DESC")->AsString(), "one");
}

// The double click acts like OK on the current row. The key press first moves from "one" to "two",
// so the test can tell the cursor's row from the first row.
TEST_F(SavedFilterList, ADoubleClickChoosesTheRowUnderTheCursor) {
    tk::WhenModal([](TForm& f) {
        tk::PressKey(VK_DOWN);
        tk::DblClick(tk::FindControl(f, SListGrid));
    });
    ASSERT_TRUE(ShowFilterList(Table->Table(), TFilterListLook{}));
    EXPECT_EQ(Table->Table().FieldByName("DESC")->AsString(), "two");
}

// Answers the first question with Cancel, which keeps the three rows, and then deletes them one
// after another.
TEST_F(SavedFilterList, DeleteAsksAndTheLastDeletionClosesTheListWithCancel) {
    TFilterListLook look;
    look.ConfirmDelete = "Delete really";
    tk::WhenModal([this](TForm& f) {
        Answer("Cancel");
        tk::PressKey(VK_DELETE);
        EXPECT_EQ(Table->Table().RecordCount(), 3);
        // After a deletion the next row becomes current, so the key can simply be pressed again:
        // the questions name one, two and three in turn.
        for (int i = 0; i < 3; ++i) {
            Answer("OK");
            tk::PressKey(VK_DELETE);
        }
        // Nothing in this handler clicks a button. The list ends itself when its last row is gone,
        // and with mrCancel, so the caller does not load from an empty table.
        EXPECT_EQ(f.ModalResult(), mrCancel);
    });
    EXPECT_FALSE(ShowFilterList(Table->Table(), look));
    EXPECT_EQ(Table->Table().RecordCount(), 0);
    ASSERT_EQ(Messages.size(), 4u);
    // The question is put together from ConfirmDelete, a space, the row's DESC and a question
    // mark.
    EXPECT_EQ(Messages[0], (TSeenMessage{"Confirm", "Delete really one?", {"OK", "Cancel"}}));
    EXPECT_EQ(Messages[1].Text, "Delete really one?");
    EXPECT_EQ(Messages[2].Text, "Delete really two?");
    EXPECT_EQ(Messages[3].Text, "Delete really three?");
}

// A dialog may put its own handlers in the look. These two count their calls and pass them on to
// the shared ones, so counting does not change what happens.
TEST_F(SavedFilterList, TheDeleteButtonDeletesThroughTheGridAndTheDialogsHandlersAreUsed) {
    TFilterListLook look;
    look.Width = look.Height = 250;
    look.HasDeleteButton = true;
    look.DeleteCaption = "&Delete";
    int keys = 0, clicks = 0;
    look.OnGridKeyDown = [&](TObject* s, Word& key, TShiftState) {
        ++keys;
        // The shared handler takes the start of the question as an argument, so "Gone:" appears in
        // the message in place of look.ConfirmDelete.
        ListGridKeyDown(s, key, "Gone:");
    };
    look.OnDeleteButtonClick = [&](TObject* s) {
        ++clicks;
        ListDeleteButtonClick(s);
    };
    tk::WhenModal([this](TForm& f) {
        Answer("OK");
        tk::Click(tk::FindControl(f, SListDelete));
        // The button hands the focus to the grid, and the deletion then runs as a key press there.
        // That is why the key counter below must have moved although the test presses no key.
        EXPECT_EQ(f.ActiveControl(), tk::FindControl(f, SListGrid));
        tk::Click(tk::FindControl(f, SListOK));
    });
    // Two rows are left, so the list stays open after the deletion and OK can still choose one,
    // now "two".
    EXPECT_TRUE(ShowFilterList(Table->Table(), look));
    EXPECT_EQ(clicks, 1);
    EXPECT_GE(keys, 1);
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Confirm", "Gone: one?", {"OK", "Cancel"}}}));
    EXPECT_EQ(Table->Table().RecordCount(), 2);
    EXPECT_EQ(Table->Table().FieldByName("DESC")->AsString(), "two");
}

} // namespace
} // namespace fltdlgtest

// ---- saved filters of the filter dialog, through its form ----

namespace fltdlgtest {
namespace {

using zorva::TZVFilterDialog;

// Runs the filter dialog as a user would, on the people table of the fixture, and looks at the
// file it leaves behind.
class FilterDialogSaved : public TPeopleTest {
protected:
    // Only names the file; the tests or the dialog create it. Scratch belongs to a base class and
    // so is ready before Path is set.
    FilterDialogSaved() : Path(Scratch.File("filters.db")) {}

    // The user types `description` into the description box and then confirms the
    // "saved" message.
    void ExpectSave(const std::string& description) {
        // Must run before "&Save" is pressed, since it only queues what is to happen. The
        // description is captured by value because the handler runs after ExpectSave has returned.
        tk::WhenModal([description](TForm& f) {
            EXPECT_EQ(f.Caption(), "Save Filter");
            EXPECT_EQ(Find<TLabel>(f, "Prompt")->Caption(), "Enter a description for this filter");
            EXPECT_EQ(Find<TCustomEdit>(f, "Value")->Text(), "");
            tk::TypeText(description);
            tk::Click(tk::FindControl(f, "OK"));
        });
        // Answers the "Filter saved!" box, which follows the description form.
        Answer("OK");
    }
    // Saves a filter of Name, Qty and Active with ">" 5 for Qty only, and all values
    // required, through the dialog.
    void SaveQtyFilter(TZVFilterDialog& dialog, const std::string& description) {
        // Name and Active get no value, so the saved lists hold empty entries around Qty. The
        // boxes are set explicitly, so the stored Booleans do not hang on the dialog's defaults.
        RunDialog(dialog, [&](TForm& f) {
            Choose(f, "CB_Qty", ">");
            TypeInto(f, "Qty", "5");
            Tick(f, "AllValues", cbChecked);
            Tick(f, "PartialCompare", cbUnchecked);
            ExpectSave(description);
            Press(f, "&Save");
        });
    }
    // Reads through a table object of its own. A missing, empty or refused table gives an empty
    // vector alike, so a test that must tell them apart also looks at the file.
    std::vector<std::string> Descriptions() {
        zorva::savedfilters::TSavedFilterTable table(Path, TZVFilterDialog::SavedFilterLayout());
        std::vector<std::string> rows;
        if (table.OpenForLoad() != orReady) return rows;
        for (TTable& t = table.Table(); !t.Eof(); t.Next()) rows.push_back(t.FieldByName("DESC")->AsString());
        return rows;
    }

    // Not const, because one test points it at the file the user chose in the save box.
    std::string Path;
};

TEST_F(FilterDialogSaved, SavingTwiceAppendsTwoRowsWithTheListsAndTheBoxes) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty,Active");
    dialog.SetFilterFileName(Path);
    SaveQtyFilter(dialog, "big orders");
    // SaveQtyFilter presses no OK: saving also applies the filter.
    EXPECT_EQ(People->Filter(), "Qty>5");
    SaveQtyFilter(dialog, "big orders");
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Information", "Filter saved!", {"OK"}},
                                                  {"Information", "Filter saved!", {"OK"}}}));
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"big orders", "big orders"}));

    zorva::savedfilters::TSavedFilterTable table(Path, TZVFilterDialog::SavedFilterLayout());
    ASSERT_EQ(table.OpenForLoad(), orReady);
    TTable& t = table.Table();
    EXPECT_EQ(t.TableType(), ttParadox);
    // The three lists run in parallel. Position 1 is Qty, 5 and ">", and Name and Active around it
    // have an empty value and an empty operator. Dropping the empty entries would attach the 5 to
    // Name.
    EXPECT_EQ(t.FieldByName("FIELDS")->AsString(), "Name\r\nQty\r\nActive\r\n");
    EXPECT_EQ(t.FieldByName("VALUES")->AsString(), "\r\n5\r\n\r\n");
    EXPECT_EQ(t.FieldByName("OPERATORS")->AsString(), "\r\n>\r\n\r\n");
    EXPECT_FALSE(t.FieldByName("CASESENSE")->AsBoolean());
    EXPECT_FALSE(t.FieldByName("PARTIALVAL")->AsBoolean());
    EXPECT_TRUE(t.FieldByName("ALLVALUES")->AsBoolean());
}

// No person is called Nobody. The filter is tried before anything is saved, so neither the
// description form nor a message is queued here, and the file is not even created.
TEST_F(FilterDialogSaved, AFilterThatLeavesNoRecordsIsNotSaved) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty");
    dialog.SetFilterFileName(Path);
    RunDialog(dialog, [](TForm& f) {
        TypeInto(f, "Name", "Nobody");
        Press(f, "&Save");
    });
    EXPECT_FALSE(FileExists(Path));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(FilterDialogSaved, AnEmptyDescriptionOrCancelSavesNothing) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty");
    dialog.SetFilterFileName(Path);
    for (const char* button : {"OK", "Cancel"}) {
        RunDialog(dialog, [button](TForm& f) {
            TypeInto(f, "Name", "Smith");
            // ExpectSave would not do here: it also queues an answer for the "saved" message,
            // which must not come. Cancel is tried with text in the box, so that the text alone
            // cannot cause a save.
            tk::WhenModal([button](TForm& query) {
                if (std::string(button) == "Cancel") tk::TypeText("kept?");
                tk::Click(tk::FindControl(query, button));
            });
            Press(f, "&Save");
        });
    }
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(FileExists(Path)) << "the table is made before the description is asked for";
    EXPECT_EQ(Descriptions(), std::vector<std::string>{});
}

// The first run cancels the save box and so gets neither a file name nor a description form. The
// second run gives a name and goes through to a saved row.
TEST_F(FilterDialogSaved, WithoutAFileNameTheSaveBoxAsksAndCancelSavesNothing) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty");
    RunDialog(dialog, [](TForm& f) {
        TypeInto(f, "Name", "Smith");
        tk::WhenModal([](TForm& box) {
            EXPECT_EQ(box.Caption(), "Save Filter");
            tk::Click(tk::FindControl(box, "Cancel"));
        });
        Press(f, "&Save");
    });
    EXPECT_EQ(dialog.FilterFileName(), "");
    EXPECT_TRUE(Messages.empty());

    RunDialog(dialog, [this](TForm& f) {
        tk::WhenModal([this](TForm& box) {
            // Typed without an extension. The box adds .db, which the check after the run sees in
            // FilterFileName.
            TypeInto(box, "FileName", Scratch.File("chosen"));
            tk::PressKey(VK_RETURN);
        });
        // Queued after the handler of the save box, in the order in which the two forms appear.
        ExpectSave("chosen one");
        Press(f, "&Save");
    });
    EXPECT_EQ(dialog.FilterFileName(), Scratch.File("chosen.db"));
    Path = dialog.FilterFileName();
    EXPECT_EQ(Descriptions(), std::vector<std::string>{"chosen one"});
}

TEST_F(FilterDialogSaved, AListTooLongForItsColumnIsRefusedAndNothingIsWritten) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty,Active");
    dialog.SetFilterFileName(Path);
    RunDialog(dialog, [this](TForm& f) {
        Find<TEdit>(f, "Name")->SetText(std::string(299, 'x'));
        TypeInto(f, "Name", std::string(300, 'x'));
        Tick(f, "Active", cbChecked);
        Tick(f, "PartialCompare", cbChecked);
        Answer("OK");
        Press(f, "&Save");
    });
    // The 310 are the whole encoded list: 300 letters and a break make 302, the empty Qty adds 2,
    // and "True" for Active with its break adds 6.
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{
                            {"Error", "Filter not saved: the list for \"VALUES\" needs 310 characters, the column holds 255.",
                             {"OK"}}}));
    // The length is checked before the table is created, so the refusal leaves no empty file.
    EXPECT_FALSE(FileExists(Path));
    // These three names cannot match 300 times "x", so they pass through the ticked Active box.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Smith", "Adams", "Miller"})) << "the filter itself applies";
}

TEST_F(FilterDialogSaved, LoadingGivesBackEveryEntryAndRebuildsTheRows) {
    {
        TZVFilterDialog saver(nullptr);
        Link(saver, "Name,Qty,Active");
        saver.SetFilterFileName(Path);
        SaveQtyFilter(saver, "big orders");
    }
    // Saving left the people filtered. The second dialog starts on the full table.
    People->SetFiltered(false);
    TZVFilterDialog dialog(nullptr);
    // The second dialog differs from the saved filter in its fields and its options, so what the
    // form shows after the load can only come from the file.
    Link(dialog, "Name");
    dialog.SetFilterFileName(Path);
    dialog.SetOptions({zorva::fdCaseSensitive, zorva::fdIncludePartialValues});
    RunDialog(dialog, [](TForm& f) {
        EXPECT_EQ(f.Height(), 69 + 33 + 46);
        tk::WhenModal([](TForm& list) {
            EXPECT_EQ(list.Caption(), "Load Filter");
            tk::Click(tk::FindControl(list, zorva::savedfilters::SListOK));
        });
        Press(f, "&Load");
        {
            // The rows are built anew with painting held back, and the lock is let go again.
            std::unique_ptr<TForm, TFreeObject> other(new TForm(nullptr));
            other->HandleNeeded();
            EXPECT_TRUE(LockWindowUpdate(other->Handle()));
            // Passing null lets the lock go again. Without it the test's own window would stay
            // locked, and a later lock would fail.
            LockWindowUpdate(nullptr);
        }
        // The form grew by 46, from 148 with the one row to 194 with three.
        EXPECT_EQ(f.Height(), 194);
        EXPECT_EQ(Find<TEdit>(f, "Name")->Text(), "");
        EXPECT_EQ(Find<TEdit>(f, "Qty")->Text(), "5");
        EXPECT_EQ(Find<TComboBox>(f, "CB_Qty")->ItemIndex(), 4);
        // Grayed is the third state and stands for an empty value, which differs from a box the
        // user cleared.
        EXPECT_EQ(Find<TCheckBox>(f, "Active")->State(), cbGrayed);
        // The stored Booleans replace the dialog's options instead of adding to them: the two
        // options set above are off, and only the one from the file is on.
        EXPECT_TRUE(Find<TCheckBox>(f, "AllValues")->Checked());
        EXPECT_FALSE(Find<TCheckBox>(f, "CaseSensitive")->Checked());
        EXPECT_FALSE(Find<TCheckBox>(f, "PartialCompare")->Checked());
        Press(f, "OK");
    });
    EXPECT_EQ(dialog.Fields()->CommaText(), "Name,Qty,Active");
    EXPECT_EQ(dialog.CriteriaValues().Text(), "\r\n5\r\n\r\n");
    EXPECT_EQ(dialog.CriteriaOperators().Text(), "\r\n>\r\n\r\n");
    EXPECT_EQ(dialog.Options(), zorva::TZVFltDlgOptions{zorva::fdAllValuesRequired});
    EXPECT_EQ(People->Filter(), "Qty>5");
}

TEST_F(FilterDialogSaved, AnOperatorOutsideTheSixSelectsNothingAndTestsAsEquals) {
    {
        zorva::savedfilters::TSavedFilterTable table(Path, TZVFilterDialog::SavedFilterLayout());
        table.Create();
        // Written straight into the table, since the dialog's own box cannot give "SW". Name gets
        // the unknown operator and Qty an empty one; CASESENSE and ALLVALUES are left out.
        table.AppendRow({{"DESC", "odd"}, {"FIELDS", "Name\r\nQty\r\n"}, {"VALUES", "sm\r\n5\r\n"},
                         {"OPERATORS", "SW\r\n\r\n"}, {"PARTIALVAL", true}});
    }
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name");
    dialog.SetFilterFileName(Path);
    RunDialog(dialog, [](TForm& f) {
        tk::WhenModal([](TForm& list) { tk::Click(tk::FindControl(list, zorva::savedfilters::SListOK)); });
        Press(f, "&Load");
        EXPECT_EQ(Find<TComboBox>(f, "CB_Name")->ItemIndex(), -1) << "SW is none of the six";
        EXPECT_EQ(Find<TComboBox>(f, "CB_Qty")->ItemIndex(), 0) << "no operator stored: =";
        Press(f, "OK");
    });
    // Without a selection the captured operator is empty, which the record test reads as =.
    EXPECT_EQ(dialog.CriteriaOperators().Text(), "\r\n=\r\n");
    // The filter runs through the dialog's record handler here and not through a filter text as
    // with "Qty>5".
    EXPECT_EQ(People->OnFilterRecord(), TFilterRecordEvent(&dialog, &TZVFilterDialog::FilterRecord));
    // Two names contain "sm" in any case. O'Hara does not, and passes by Qty, as one matching
    // value is enough when ALLVALUES was not stored.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Smith", "Goldsmith", "O'Hara"}));
}

TEST_F(FilterDialogSaved, LoadingWithSelectFileAsksForTheFileAndClearsTheOption) {
    {
        TZVFilterDialog saver(nullptr);
        Link(saver, "Name,Qty,Active");
        saver.SetFilterFileName(Path);
        SaveQtyFilter(saver, "big orders");
    }
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name");
    dialog.SetOptions({zorva::fdCanSelectFile});
    RunDialog(dialog, [this](TForm& f) {
        // The two handlers are used up in the order the forms appear, first the file box and then
        // the list.
        tk::WhenModal([this](TForm& box) {
            EXPECT_EQ(box.Caption(), "Open Filter File");
            TypeInto(box, "FileName", Path);
            tk::PressKey(VK_RETURN);
        });
        tk::WhenModal([](TForm& list) { tk::Click(tk::FindControl(list, zorva::savedfilters::SListOK)); });
        Press(f, "&Load");
        // Asked no more: the list comes at once.
        tk::WhenModal([](TForm& list) { tk::Click(tk::FindControl(list, zorva::savedfilters::SListCancel)); });
        Press(f, "&Load");
        Press(f, "Cancel");
    });
    EXPECT_EQ(dialog.FilterFileName(), Path);
    // The option is cleared once a file was chosen, which is why the second load goes straight to
    // the list.
    EXPECT_FALSE(dialog.Options().Contains(zorva::fdCanSelectFile));
    EXPECT_EQ(dialog.Fields()->CommaText(), "Name,Qty,Active");
}

TEST_F(FilterDialogSaved, TheFileBoxesOfferTheTablesCheckTheNameAndCancelKeepsTheLastFile) {
    {
        TZVFilterDialog saver(nullptr);
        Link(saver, "Name,Qty,Active");
        saver.SetFilterFileName(Path);
        SaveQtyFilter(saver, "big orders");
    }
    // Drops the "Filter saved!" of the preparation, so the comparisons below see only the messages
    // of the dialog under test.
    Messages.clear();
    // The box starts at the last file and offers the database tables only.
    auto expectStart = [this](TForm& box, const char* title) {
        EXPECT_EQ(box.Caption(), title);
        EXPECT_EQ(Find<TCustomEdit>(box, "FileName")->Text(), "filters.db");
        EXPECT_EQ(Find<TLabel>(box, "FolderPath")->Caption(), Scratch.Path());
        EXPECT_EQ(Find<TComboBox>(box, "FileType")->Items()->Text(), "Database files (*.db;*.dbf)\r\n");
    };
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name");
    dialog.SetFilterFileName(Path);
    dialog.SetOptions({zorva::fdCanSelectFile});
    RunDialog(dialog, [&](TForm& f) {
        tk::WhenModal([&](TForm& box) {
            expectStart(box, "Open Filter File");
            EXPECT_NE(box.FindComponent("ReadOnly"), nullptr);
            // The file must exist; the default extension is added to a bare name.
            Answer("OK");
            TypeInto(box, "FileName", Scratch.File("missing"));
            tk::PressKey(VK_RETURN);
            // Cancel: the load goes on with the last file.
            tk::WhenModal([](TForm& list) { tk::Click(tk::FindControl(list, zorva::savedfilters::SListOK)); });
            tk::Click(tk::FindControl(box, "Cancel"));
        });
        Press(f, "&Load");
        // The value comes from the last file, although the user cancelled the file box.
        EXPECT_EQ(Find<TEdit>(f, "Qty")->Text(), "5");
        Press(f, "Cancel");
    });
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{
                            {"Warning", Scratch.File("missing.db") + "\nFile not found.\nPlease verify the correct file name was given.",
                             {"OK"}}}));
    EXPECT_EQ(dialog.FilterFileName(), Path);

    Messages.clear();
    // Set again because the load has cleared it; without it the save would go on without showing
    // the box.
    dialog.SetOptions({zorva::fdCanSelectFile});
    RunDialog(dialog, [&](TForm& f) {
        tk::WhenModal([&](TForm& box) {
            expectStart(box, "Save Filter");
            EXPECT_EQ(box.FindComponent("ReadOnly"), nullptr);
            // An existing table is replaced only when the user agrees; the folder must exist.
            Answer("No");
            TypeInto(box, "FileName", Path);
            tk::PressKey(VK_RETURN);
            Answer("OK");
            TypeInto(box, "FileName", Scratch.File("nowhere/filters.db"));
            tk::PressKey(VK_RETURN);
            // Cancel: the save goes on into the last file.
            ExpectSave("again");
            tk::Click(tk::FindControl(box, "Cancel"));
        });
        Press(f, "&Save");
    });
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{
                            {"Warning", Path + " already exists.\nDo you want to replace it?", {"Yes", "No"}},
                            {"Warning", Scratch.File("nowhere") + "\nPath not found.\nPlease verify the correct path was given.",
                             {"OK"}},
                            {"Information", "Filter saved!", {"OK"}}}));
    EXPECT_EQ(dialog.FilterFileName(), Path);
    // The cancelled box falls back to the last file, and the new row is added behind the old one
    // instead of replacing the table.
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"big orders", "again"}));
}

TEST_F(FilterDialogSaved, DeletingTheLastSavedFilterClosesTheListWithoutLoading) {
    {
        TZVFilterDialog saver(nullptr);
        Link(saver, "Name,Qty,Active");
        saver.SetFilterFileName(Path);
        SaveQtyFilter(saver, "only one");
    }
    Messages.clear();
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name");
    dialog.SetFilterFileName(Path);
    RunDialog(dialog, [this](TForm& f) {
        tk::WhenModal([this](TForm& list) {
            Answer("OK");
            tk::PressKey(VK_DELETE);
            // The list closes by itself with mrCancel, and the dialog treats that like a press of
            // Cancel: no row for Qty appears, and Fields keeps its "Name".
            EXPECT_EQ(list.ModalResult(), mrCancel);
        });
        Press(f, "&Load");
        EXPECT_EQ(f.FindComponent("Qty"), nullptr);
        Press(f, "Cancel");
    });
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{
                            {"Confirm", "Are you sure you want to delete only one?", {"OK", "Cancel"}}}));
    EXPECT_EQ(dialog.Fields()->CommaText(), "Name");
    EXPECT_EQ(Descriptions(), std::vector<std::string>{});
}

TEST_F(FilterDialogSaved, UnusableTablesAreReportedAndChangeNothing) {
    const std::string qbe = Scratch.File("qbe.db");
    {
        // The layout of another query dialog: no "PARTIALVAL".
        zorva::savedfilters::TSavedFilterTable other(
            qbe, {{{"DESC", ftString, 50}, {"FIELDS", ftString, 255}, {"VALUES", ftString, 255},
                   {"OPERATORS", ftString, 100}, {"CASESENSE", ftBoolean, 0}, {"ALLVALUES", ftBoolean, 0}}});
        other.Create();
        // The row is needed: a foreign table without rows would be reported as empty and not as
        // invalid.
        other.AppendRow({{"DESC", "theirs"}, {"FIELDS", "Qty\r\n"}, {"VALUES", "5\r\n"}});
    }
    const std::string empty = Scratch.File("empty.db");
    // The object is a temporary that only creates the file, with the right layout but no rows.
    zorva::savedfilters::TSavedFilterTable(empty, TZVFilterDialog::SavedFilterLayout()).Create();
    const std::string junk = Scratch.File("junk.db");
    std::ofstream(junk) << "no table";
    struct Case {
        std::string File;
        std::vector<TSeenMessage> Seen;
    };
    // Four outcomes of the open: a wrong layout and a file that is no table share one message, an
    // empty table has its own, and a missing file is passed over in silence.
    const Case cases[] = {
        {qbe, {{"Error", "Invalid filter file format", {"OK"}}}},
        {junk, {{"Error", "Invalid filter file format", {"OK"}}}},
        {empty, {{"Error", "No saved filters available for selection", {"OK"}}}},
        {Scratch.File("missing.db"), {}},
    };
    for (const Case& c : cases) {
        Messages.clear();
        TZVFilterDialog dialog(nullptr);
        Link(dialog, "Name");
        dialog.SetFilterFileName(c.File);
        dialog.SetOptions({zorva::fdCaseSensitive});
        RunDialog(dialog, [&](TForm& f) {
            // An answer is queued only when a message is due, so none is left waiting in the
            // silent case.
            if (!c.Seen.empty()) Answer("OK");
            Press(f, "&Load");
            EXPECT_EQ(f.FindComponent("Qty"), nullptr);
            Press(f, "Cancel");
        });
        EXPECT_EQ(Messages, c.Seen) << c.File;
        EXPECT_EQ(dialog.Fields()->CommaText(), "Name");
        // A load that fails must leave the options alone as well as the fields, so the one set
        // above is still the only one.
        EXPECT_EQ(dialog.Options(), zorva::TZVFltDlgOptions{zorva::fdCaseSensitive});
    }
}

} // namespace
} // namespace fltdlgtest
