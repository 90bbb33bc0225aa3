// TTable over both drivers: tables created from field definitions give back every value
// after a reopen; table names find their type; what a driver cannot hold is refused.

#include <cmath>

#include "rtl/datetime.h"
#include "rtl/files.h"
#include "ttable_fixtures.h"

using namespace vcl;
using tabletest::Raised;

namespace {

// One expected record, used both to fill a table and to check it. An empty Name or Notes and an
// Active of -1 mean that Fill leaves the field unset.
struct TPerson {
    std::string Name;
    Integer Qty;
    double Price;
    double Cost;
    int Active;  // -1 null
    TDateTime Born;
    TDateTime Start;  // a time of day
    std::string Notes;
};

// The second person has a leap day, negative numbers and a memo of 5000 bytes. The third has
// zeros, empty texts and the date 1899-12-30, which is day 0 of a TDateTime, so a real zero date
// has to survive too.
std::vector<TPerson> People() {
    std::string longNote(5000, 'x');
    // Puts a changing letter at every seventh position: 'a' at 0, 'h' at 7, 'o' at 14, 'v' at 21,
    // then 28 % 26 = 2 gives 'c'. A piece of the memo read from the wrong place is then likely to
    // differ, where plain x's would compare equal.
    for (std::size_t i = 0; i < longNote.size(); i += 7) longNote[i] = static_cast<char>('a' + i % 26);
    return {
        {"Zoë Müller", 12, 12.5, 1999.99, 1, EncodeDate(1970, 1, 2), EncodeTime(8, 30, 0, 0), "short"},
        {"Adams", -5, -0.001, 0.01, 0, EncodeDate(2000, 2, 29), EncodeTime(23, 59, 59, 0), longNote},
        {"", 0, 0, -42.42, -1, EncodeDate(1899, 12, 30), EncodeTime(0, 0, 1, 0), ""},
    };
}

// NAME, QTY, PRICE, COST, ACTIVE, BORN, NOTES, and for Paradox START and ID.
void Define(TTable& t, bool paradox) {
    // The order matters, because the definition test looks fields up by position. The Paradox
    // fields come last, so positions 0 to 6 are the same for both drivers.
    t.FieldDefs().Clear();
    t.FieldDefs().Add("NAME", ftString, 20);
    t.FieldDefs().Add("QTY", ftInteger);
    t.FieldDefs().Add("PRICE", ftFloat);
    t.FieldDefs().Add("COST", ftCurrency);
    t.FieldDefs().Add("ACTIVE", ftBoolean);
    t.FieldDefs().Add("BORN", ftDate);
    t.FieldDefs().Add("NOTES", ftMemo);
    if (paradox) {
        t.FieldDefs().Add("START", ftTime);
        t.FieldDefs().Add("ID", ftAutoInc);
    }
}

void Fill(TTable& t, bool paradox) {
    for (const TPerson& p : People()) {
        t.Append();
        // An empty name is not assigned at all, so the field stays null, which Expect checks with
        // IsNull.
        if (!p.Name.empty()) t.FieldByName("NAME")->SetAsString(p.Name);
        t.FieldByName("QTY")->SetAsInteger(p.Qty);
        t.FieldByName("PRICE")->SetAsFloat(p.Price);
        t.FieldByName("COST")->SetAsFloat(p.Cost);
        // For -1 nothing is assigned and the field stays null, which is different from false.
        if (p.Active >= 0) t.FieldByName("ACTIVE")->SetAsBoolean(p.Active == 1);
        t.FieldByName("BORN")->SetAsDateTime(p.Born);
        if (!p.Notes.empty()) t.FieldByName("NOTES")->SetAsString(p.Notes);
        if (paradox) t.FieldByName("START")->SetAsDateTime(p.Start);
        // ID is left to the table: as an autoincrement field it gets 1, 2 and 3 in the order of
        // posting.
        t.Post();
    }
}

// Needs an open table whose records come in the order Fill appended them. A failed ASSERT leaves
// only this function, and the calling test goes on.
void Expect(TTable& t, bool paradox) {
    auto people = People();
    ASSERT_EQ(t.RecordCount(), static_cast<Integer>(people.size()));
    t.First();
    // Next runs after the last record as well, and that step is what brings the table to Eof for
    // the check below the loop.
    for (std::size_t i = 0; i < people.size(); ++i, t.Next()) {
        const TPerson& p = people[i];
        SCOPED_TRACE("record " + std::to_string(i + 1));
        ASSERT_FALSE(t.Eof());
        EXPECT_EQ(t.FieldByName("NAME")->AsString(), p.Name);
        EXPECT_EQ(t.FieldByName("NAME")->IsNull(), p.Name.empty());
        EXPECT_EQ(t.FieldByName("QTY")->AsInteger(), p.Qty);
        // Compared exactly, so even -0.001 must come back from a dBASE number as the same double.
        EXPECT_EQ(t.FieldByName("PRICE")->AsFloat(), p.Price);
        EXPECT_EQ(t.FieldByName("COST")->AsFloat(), p.Cost);
        // The value is read only where one was stored; for -1 the null mark is the whole check.
        EXPECT_EQ(t.FieldByName("ACTIVE")->IsNull(), p.Active < 0);
        if (p.Active >= 0) {
            EXPECT_EQ(t.FieldByName("ACTIVE")->AsBoolean(), p.Active == 1);
        }
        EXPECT_EQ(t.FieldByName("BORN")->AsDateTime(), p.Born);
        EXPECT_EQ(t.FieldByName("NOTES")->AsString(), p.Notes);
        if (paradox) {
            // Times are fractions of a day, so 1e-9 allows about 0.09 milliseconds, room for a
            // driver that stores time in another unit.
            EXPECT_NEAR(t.FieldByName("START")->AsDateTime(), p.Start, 1e-9);
            EXPECT_EQ(t.FieldByName("ID")->AsInteger(), static_cast<Integer>(i + 1));
        }
    }
    EXPECT_TRUE(t.Eof());
}

// The parameter is the table's file name, and its extension selects the driver. The scratch folder
// is a member, so it exists before the test body runs and is removed after the body's tables are
// gone.
class TableFields : public ::testing::TestWithParam<const char*> {
protected:
    tabletest::TScratch Scratch;
    bool Paradox() const { return std::string(GetParam()) == "people.db"; }
};

} // namespace

TEST_P(TableFields, EveryValueComesBackAfterAReopen) {
    {
        // This table object is destroyed at the end of the block, so the second one has to get its
        // values from the files. Checking once before that tells a value that was never set
        // properly from one lost on the way to disk.
        auto t = tabletest::Table(GetParam());
        Define(*t, Paradox());
        t->CreateTable();
        t->Open();
        Fill(*t, Paradox());
        Expect(*t, Paradox());
    }
    auto t = tabletest::Table(GetParam());
    t->Open();
    Expect(*t, Paradox());
}

TEST_P(TableFields, FieldDefinitionsReadBackAsTheyWereGiven) {
    {
        auto t = tabletest::Table(GetParam());
        Define(*t, Paradox());
        t->CreateTable();
    }
    auto t = tabletest::Table(GetParam());
    // Reads the definitions from the file while the table stays closed. This object was never
    // given any, so whatever it holds came from disk.
    t->FieldDefs().Update();
    ASSERT_EQ(t->FieldDefs().Count(), Paradox() ? 9 : 7);
    EXPECT_EQ(t->FieldDefs()[0]->Name(), "NAME");
    EXPECT_EQ(t->FieldDefs()[0]->DataType(), ftString);
    EXPECT_EQ(t->FieldDefs()[0]->Size(), 20);  // characters, whatever UTF-8 needs
    EXPECT_EQ(t->FieldDefs()[6]->DataType(), ftMemo);
    if (Paradox()) {
        EXPECT_EQ(t->FieldDefs()[1]->DataType(), ftInteger);
        EXPECT_EQ(t->FieldDefs()[3]->DataType(), ftCurrency);
        EXPECT_EQ(t->FieldDefs()[7]->DataType(), ftTime);
        EXPECT_EQ(t->FieldDefs()[8]->DataType(), ftAutoInc);
    } else {
        // dBASE numbers are N fields: integers and currency read back as floats.
        EXPECT_EQ(t->FieldDefs()[1]->DataType(), ftFloat);
        // Currency and integer lose their own type in a dBASE file, but the number of decimals
        // survives: COST comes back with Size 2.
        EXPECT_EQ(t->FieldDefs()[3]->DataType(), ftFloat);
        EXPECT_EQ(t->FieldDefs()[3]->Size(), 2);  // decimals
    }
    // The definitions make the same table again.
    auto copy = tabletest::Table(std::string("copy") + (Paradox() ? ".db" : ".dbf"));
    copy->FieldDefs().Assign(&t->FieldDefs());
    copy->CreateTable();
    // Drops the assigned definitions before Update, so the comparison is with what the copy's file
    // holds.
    copy->FieldDefs().Clear();
    copy->FieldDefs().Update();
    // Must be an ASSERT, since the loop indexes both lists with one counter.
    ASSERT_EQ(copy->FieldDefs().Count(), t->FieldDefs().Count());
    for (int i = 0; i < t->FieldDefs().Count(); ++i) {
        SCOPED_TRACE(t->FieldDefs()[i]->Name());
        EXPECT_EQ(copy->FieldDefs()[i]->DataType(), t->FieldDefs()[i]->DataType());
        EXPECT_EQ(copy->FieldDefs()[i]->Size(), t->FieldDefs()[i]->Size());
        EXPECT_EQ(copy->FieldDefs()[i]->Precision(), t->FieldDefs()[i]->Precision());
    }
}

// substr(7) drops "people." and leaves "db" or "dbf" as the test name suffix, because a dot is not
// allowed in a test name.
INSTANTIATE_TEST_SUITE_P(BothDrivers, TableFields, ::testing::Values("people.db", "people.dbf"),
                         [](const auto& info) { return std::string(info.param).substr(7); });

TEST(TableNames, TheExtensionOrTheFilesDecideTheTableType) {
    tabletest::TScratch scratch;
    // The table object dies when the lambda returns, so the file is closed before a case opens it.
    auto make = [](const std::string& name, TTableType type) {
        auto t = tabletest::Table(name);
        t->SetTableType(type);
        t->FieldDefs().Add("A", ftString, 5);
        t->CreateTable();
    };
    make("plain", ttDefault);      // no extension: Paradox
    make("other", ttDBase);        // the type's extension is added
    make("both.dbf", ttDefault);
    make("both.db", ttDefault);
    EXPECT_TRUE(FileExists(scratch.File("plain.db")));
    EXPECT_TRUE(FileExists(scratch.File("other.dbf")));

    struct Case {
        const char* name;
        TTableType type;
        const char* tableType;
    };
    // "both" exists with both extensions: without a type Paradox wins, and ttDBase picks the other
    // file. "other" has only a .dbf, so the files decide. "BOTH.DBF" and "Plain.DB" show that a
    // name is found whatever its case.
    const Case cases[] = {
        {"plain", ttDefault, "PARADOX"}, {"other", ttDefault, "DBASE"},   {"both", ttDefault, "PARADOX"},
        {"both", ttDBase, "DBASE"},      {"BOTH.DBF", ttDefault, "DBASE"}, {"Plain.DB", ttParadox, "PARADOX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = tabletest::Table(c.name);
        t->SetTableType(c.type);
        t->Open();
        // Asks the engine's cursor which driver opened the table, which TableType alone would not
        // prove.
        CURProps props;
        Check(DbiGetCursorProps(t->Handle(), props));
        EXPECT_STREQ(props.szTableType, c.tableType);
    }

    struct Refusal {
        const char* name;
        TTableType type;
        std::string message;
    };
    // The message is a std::string because the first one contains the scratch folder's path. "x"
    // has no file, yet the ASCII type is reported and not the absence.
    const Refusal refusals[] = {
        {"none", ttDefault,
         "Table 'none' does not exist: there is neither " + scratch.File("none.db") + " nor " + scratch.File("none.dbf")},
        {"x.txt", ttDefault, "ASCII text tables are not supported"},
        {"x", ttASCII, "ASCII text tables are not supported"},
        {"x.dat", ttDefault, "Cannot tell the table type of 'x.dat'; set TableType"},
        {"", ttDefault, "Missing TableName property"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        auto t = tabletest::Table(r.name);
        t->SetTableType(r.type);
        EXPECT_EQ(Raised([&] { t->Open(); }).Message, r.message);
        EXPECT_FALSE(t->Active());
    }
}

TEST(TableNames, WhatADriverCannotHoldIsRefusedBeforeAnyFileIsWritten) {
    tabletest::TScratch scratch;
    auto t = tabletest::Table("times.dbf");
    t->FieldDefs().Add("START", ftTime);
    auto raised = Raised([&] { t->CreateTable(); });
    EXPECT_EQ(raised.Message, "Cannot create table '" + scratch.File("times.dbf") +
                                  "': field START has type ftTime, which dBASE III and IV tables cannot hold");
    EXPECT_EQ(raised.Code, DBIERR_INVALIDFLDTYPE);
    // The refusal came before the file was made, so nothing is left to clean up.
    EXPECT_FALSE(t->Exists());

    auto fox = tabletest::Table("fox.dbf");
    fox->SetTableType(ttFoxPro);
    fox->FieldDefs().Add("A", ftString, 4);
    EXPECT_EQ(Raised([&] { fox->CreateTable(); }).Message,
              "Cannot create a FoxPro table: new .dbf tables are dBASE tables (TableType ttDBase)");

    auto text = tabletest::Table("text.db");
    // No size is given, and a string field cannot be created without one.
    text->FieldDefs().Add("NAME", ftString);
    EXPECT_EQ(Raised([&] { text->CreateTable(); }).Message, "Field 'NAME' needs a size");
}

TEST(TableFieldsEditing, EditsAndDeletesAreStoredAndTheCursorMovesToTheNextRecord) {
    tabletest::TScratch scratch;
    for (const char* name : {"edit.db", "edit.dbf"}) {
        SCOPED_TRACE(name);
        auto t = tabletest::Table(name);
        t->FieldDefs().Add("NAME", ftString, 10);
        t->FieldDefs().Add("QTY", ftInteger);
        t->CreateTable();
        t->Open();
        // Five records, n1 to n5 with QTY 1 to 5, so QTY tells which record is current later on.
        for (int i = 1; i <= 5; ++i) t->AppendRecord({"n" + std::to_string(i), i});
        t->First();
        // From n1 this moves to n2, the record that becomes "changed". Next then reaches n3, and
        // deleting it leaves the cursor on n4.
        t->MoveBy(1);
        t->Edit();
        t->FieldByName("NAME")->SetAsString("changed");
        t->Post();
        EXPECT_EQ(t->FieldByName("NAME")->AsString(), "changed");
        t->Next();
        t->Delete();
        EXPECT_EQ(t->FieldByName("QTY")->AsInteger(), 4);  // the record after the deleted one
        // Goes to n5, whose deletion leaves no later record, so the cursor falls back to n4.
        t->Last();
        t->Delete();
        EXPECT_EQ(t->FieldByName("QTY")->AsInteger(), 4);  // nothing after: the one before
        // Reopening makes the final check read stored records: n1, changed and n4 are left, and
        // the deleted ones are not counted.
        t->Close();
        t->Open();
        EXPECT_EQ(tabletest::Column(*t, "NAME"), (std::vector<std::string>{"n1", "changed", "n4"}));
        EXPECT_EQ(t->RecordCount(), 3);
    }
}
