// TBatchMove into tables: the modes against a keyed Paradox table with their counts, key
// violations and problems (counted, kept, or stopping the move), mappings, copies that
// replace a table only once complete, progress reports and aborts, RecordCount, and the
// component's references and published properties.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/memory/memdataset.h"
#include "db/tables/batchmove.h"
#include "db/tables/dbi.h"
#include "rtl/filer.h"
#include "ttable_fixtures.h"

using namespace vcl;
using tabletest::Column;
using tabletest::Raised;
using tabletest::TRaised;

namespace {

using Rows = std::vector<std::string>;

// Every record as "F1|F2|..." in the dataset's order.
Rows Records(TDataSet& ds) {
    Rows out;
    // Starts at the first record wherever the dataset stood, and leaves it at the end, so callers
    // must not count on the current record afterwards.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        std::string row;
        // The bar goes before each field but the first, and a blank field adds nothing, so a
        // record without a city reads "60|Evans||3".
        for (int i = 0; i < ds.FieldCount(); ++i) row += (i ? "|" : "") + ds.Fields()[i]->AsString();
        out.push_back(row);
    }
    return out;
}

// Reads through a table object of its own, so the result is what the table holds and does not
// depend on the state of Dest. That object is closed and gone when the function returns.
Rows TableRecords(const std::string& name) {
    auto t = tabletest::Table(name);
    t->Open();
    return Records(*t);
}

// Like TableRecords, but with the ID column alone and in the order of the named index.
Rows IDs(const std::string& name, const std::string& index = "") {
    auto t = tabletest::Table(name);
    t->SetIndexName(index);
    t->Open();
    return Column(*t, "ID");
}

// A source with the people table's fields: ID, NAME, CITY, QTY.
std::unique_ptr<TMemoryDataSet> Changes(const std::vector<std::vector<Variant>>& rows) {
    // Keeps the rows in the order given, which matters to the tests that stop halfway. After the
    // appends the dataset does not stand on its first record.
    auto ds = std::make_unique<TMemoryDataSet>(nullptr);
    ds->FieldDefs().Add("ID", ftInteger);
    ds->FieldDefs().Add("NAME", ftString, 40);
    ds->FieldDefs().Add("CITY", ftString, 16);
    ds->FieldDefs().Add("QTY", ftFloat);
    ds->CreateDataSet();
    for (const auto& r : rows) ds->AppendRecord(r);
    return ds;
}

// What a progress callback saw, one entry in both lists for each call. With AbortAt at -1 no call
// matches and the move runs to its end.
struct TProgressLog {
    std::vector<int> Percents;
    Rows Messages;
    int AbortAt = -1;  // the call (0-based) that answers cbrABORT
};

// `data` is the address of the log as given when the callback was registered, so that log must
// stay where it is. The call's number is taken after its message is stored: with AbortAt 1 the
// second call makes the size 2, 2 - 1 matches, and the log ends with two messages.
CBRType LogProgress(CBType, std::uintptr_t data, void* info) {
    auto* log = reinterpret_cast<TProgressLog*>(data);
    auto* p = static_cast<CBPROGRESSDesc*>(info);
    log->Percents.push_back(p->iPercentDone);
    log->Messages.push_back(p->szMsg);
    return static_cast<int>(log->Messages.size()) - 1 == log->AbortAt ? cbrABORT : cbrCONTINUE;
}

// Binary mode keeps the bytes as they are, so two results are equal only if the file did not
// change at all.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted, since a directory is listed in no particular order. Folders are named too, so a work
// folder left behind would show up.
Rows Folder(const std::string& dir) {
    Rows names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// People (ID 10..50, see CreatePeople) as the destination.
class BatchMoveTest : public ::testing::Test {
protected:
    // Leaves Dest closed. Tests that need it open do so themselves; otherwise Execute opens it and
    // closes it again.
    void SetUp() override {
        tabletest::CreatePeople("people.db");
        Dest = tabletest::Table("people.db");
        Move.SetDestination(Dest.get());
    }

    // Members go in reverse order: first the move, then the table, and the scratch folder last,
    // when nothing of the fixture holds its files open any more.
    tabletest::TScratch Scratch;
    std::unique_ptr<TTable> Dest;
    TBatchMove Move{nullptr};
};

} // namespace

// ---- the modes ----

TEST_F(BatchMoveTest, EachModeChangesTheKeyedTableAndCountsWhatItDid) {
    // The source holds 20, 60 and 40; the table has 20 and 40 but not 60. A mode's counts follow
    // from which of these it takes.
    struct Case {
        TBatchMode Mode;
        Integer Moved, KeyViols, Changed;
        Rows Expected;
    };
    // Append adds 60 and is refused twice. Update changes 20 and 40 and passes over 60 without
    // counting it as a problem. Append-update moves all three, of which two are changes. Delete
    // removes 20 and 40, and these count both as moved and as changed.
    const Case cases[] = {
        {batAppend, 1, 2, 0,
         {"10|Adams|Zurich|7", "20|Clark|Aarau|9", "30|Miller|Bern|4", "40|Adler|Zurich|2", "50|Brown|Bern|1",
          "60|Evans|Chur|3"}},
        {batUpdate, 2, 0, 2,
         {"10|Adams|Zurich|7", "20|Clarke|Basel|11", "30|Miller|Bern|4", "40|Adler|Geneva|5", "50|Brown|Bern|1"}},
        {batAppendUpdate, 3, 0, 2,
         {"10|Adams|Zurich|7", "20|Clarke|Basel|11", "30|Miller|Bern|4", "40|Adler|Geneva|5", "50|Brown|Bern|1",
          "60|Evans|Chur|3"}},
        {batDelete, 2, 0, 2, {"10|Adams|Zurich|7", "30|Miller|Bern|4", "50|Brown|Bern|1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TypeInfo<TBatchMode>()->EnumName(c.Mode));
        // Made anew for each mode, so no case sees what the one before it did.
        tabletest::CreatePeople("people.db");
        auto source = Changes({{20, "Clarke", "Basel", 11.0}, {60, "Evans", "Chur", 3.0}, {40, "Adler", "Geneva", 5.0}});
        source->Last();  // the whole source moves, wherever it stands
        Move.SetSource(source.get());
        Move.SetMode(c.Mode);
        // Otherwise the append would stop at 20, the first record of the source, before reaching
        // 60.
        Move.SetAbortOnKeyViol(false);
        Move.Execute();
        // The same Move serves all four cases, so these counts also show that Execute starts them
        // from zero.
        EXPECT_EQ(Move.MovedCount(), c.Moved);
        EXPECT_EQ(Move.KeyViolCount(), c.KeyViols);
        EXPECT_EQ(Move.ChangedCount(), c.Changed);
        EXPECT_EQ(Move.ProblemCount(), 0);
        EXPECT_FALSE(Move.Aborted());
        EXPECT_FALSE(Dest->Active()) << "a destination opened for the move is closed again";
        EXPECT_EQ(TableRecords("people.db"), c.Expected);
    }
}

TEST_F(BatchMoveTest, AnOpenDestinationStaysOpenInItsOwnOrderAndAnUnkeyedOneUsesItsIndex) {
    // The order by name is not the key. The update still has to match on ID, and must leave this
    // order in place.
    Dest->SetIndexName("ByName");
    Dest->Open();
    // Renaming Miller to Mills changes a field of the index in use, so the list of names below
    // also shows that the index was kept up to date.
    auto source = Changes({{30, "Mills", "Bern", 8.0}});
    Move.SetSource(source.get());
    Move.SetMode(batUpdate);
    Move.Execute();
    EXPECT_EQ(Move.ChangedCount(), 1);
    ASSERT_TRUE(Dest->Active());
    EXPECT_EQ(Dest->IndexName(), "ByName");
    EXPECT_EQ(Column(*Dest, "NAME"), (Rows{"Adams", "Adler", "Brown", "Clark", "Mills"}));
    Dest->Close();

    // A dBASE table has no primary index: the index that orders it gives the key.
    tabletest::CreatePeople("people.dbf");
    auto dbf = tabletest::Table("people.dbf");
    Move.SetDestination(dbf.get());
    Move.SetMode(batDelete);
    // Neither a primary index nor a chosen order exists here, so the move refuses before it
    // deletes anything.
    EXPECT_EQ(Raised([&] { Move.Execute(); }).Message,
              "Table 'people.dbf' has neither a primary index nor an index order to match records on");
    // Now the index on ID supplies the key, and the source's one record, 30, is found and deleted.
    dbf->SetIndexName("ID");
    Move.Execute();
    EXPECT_EQ(Move.ChangedCount(), 1);
    EXPECT_EQ(IDs("people.dbf", "ID"), (Rows{"10", "20", "40", "50"}));
}

// ---- key violations and problems ----

TEST_F(BatchMoveTest, AKeyViolationStopsTheMoveUnlessToldOtherwiseAndWhatMovedStays) {
    // The order is what the test relies on: 60 goes in, 20 is refused, and 70 is never reached. No
    // mode is set, so this is also the append that a new batch move starts with.
    auto source = Changes({{60, "Evans", "Chur", 3.0}, {20, "Clarke", "Basel", 11.0}, {70, "Ford", "Sion", 1.0}});
    Move.SetSource(source.get());
    EXPECT_TRUE(Move.AbortOnKeyViol());
    // Raised runs the call and hands back the message, code and class name of what it threw.
    TRaised r = Raised([&] { Move.Execute(); });
    EXPECT_EQ(r.Message, "Key violation in table 'people.db': a record with ID = 20 exists already");
    EXPECT_EQ(r.Code, DBIERR_KEYVIOL);
    EXPECT_EQ(r.ClassName, "EDBEngineError");
    // The counts can still be read after the exception, and tell how far the move came.
    EXPECT_EQ(Move.MovedCount(), 1);
    EXPECT_EQ(Move.KeyViolCount(), 1);
    // 60 is still there: stopping does not take back the records already moved.
    EXPECT_EQ(IDs("people.db"), (Rows{"10", "20", "30", "40", "50", "60"}));

    // Counted and kept instead: the refused source records go to the key violation table.
    tabletest::CreatePeople("people.db");
    Move.SetAbortOnKeyViol(false);
    // Given without an extension, the name becomes keyviol.db beside the destination.
    Move.SetKeyViolTableName("keyviol");
    Move.Execute();
    EXPECT_EQ(Move.MovedCount(), 2);
    EXPECT_EQ(Move.KeyViolCount(), 1);
    // The refused record as the source had it, Clarke in Basel, not the Clark in Aarau that it
    // collided with.
    EXPECT_EQ(TableRecords("keyviol.db"), (Rows{"20|Clarke|Basel|11"}));
    EXPECT_EQ(TableRecords("people.db").back(), "70|Ford|Sion|1");
}

TEST_F(BatchMoveTest, ValuesTheFieldsCannotHoldAreProblemsThatNameTheTableAndTheField) {
    {
        // The inner block ends the life of this table object before the table is opened again
        // under the name `stock`.
        auto t = tabletest::Table("stock.db");
        t->FieldDefs().Add("ID", ftInteger, 0, true);
        t->FieldDefs().Add("NAME", ftString, 10);
        t->FieldDefs().Add("QTY", ftSmallint);
        t->FieldDefs().Add("PRICE", ftFloat);
        t->IndexDefs().Add("", "ID", {ixPrimary, ixUnique});
        t->CreateTable();
    }
    auto stock = tabletest::Table("stock.db");
    // The source's types are wider than the table's, so it can hold values such as 4.5 as an ID or
    // "many" as a quantity that the table has to refuse.
    auto source = std::make_unique<TMemoryDataSet>(nullptr);
    source->FieldDefs().Add("ID", ftFloat);
    source->FieldDefs().Add("NAME", ftString, 40);
    source->FieldDefs().Add("QTY", ftString, 10);
    source->FieldDefs().Add("PRICE", ftString, 10);
    source->CreateDataSet();
    struct Case {
        std::vector<Variant> Values;
        const char* Message;  // "" for a record that fits
    };
    // The first and last rows fit: "7.0" is text, but a whole number, and is stored as 7. The
    // others break one rule apiece: the length of a string, the range of a small integer, a whole
    // number for the ID, text that is no number (twice), and a blank in a required field.
    const Case cases[] = {
        {{1.0, "Bolt", "5", "0.25"}, ""},
        {{2.0, "Hexagon socket", "5", "1"},
         "Field 'NAME' of table 'stock.db' cannot take 'Hexagon socket' (14 characters; the field holds 10)"},
        {{3.0, "Nut", "40000", "1"}, "Field 'QTY' of table 'stock.db' cannot take 40000 (the field holds -32768 to 32767)"},
        {{4.5, "Washer", "1", "1"}, "Field 'ID' of table 'stock.db' cannot take 4.5 (the field holds whole numbers)"},
        {{5.0, "Pin", "many", "1"}, "Field 'QTY' of table 'stock.db' cannot take 'many' (not a number)"},
        {{6.0, "Rivet", "7", "cheap"}, "Field 'PRICE' of table 'stock.db' cannot take 'cheap' (not a number)"},
        {{Variant::Null(), "Clip", "7", "1"}, "Field 'ID' of table 'stock.db' cannot take a blank value (the field is required)"},
        {{8.0, "Ødegård", "7.0", "2"}, ""},
    };
    // The engines keep no required flags: the field says so while the table is open.
    stock->Open();
    stock->FieldByName("ID")->SetRequired(true);
    Move.SetDestination(stock.get());
    Move.SetSource(source.get());
    for (const Case& c : cases) {
        // The rows that fit raise nothing; they get their turn in the second part.
        if (!*c.Message) continue;
        SCOPED_TRACE(c.Message);
        source->EmptyDataSet();
        source->AppendRecord(c.Values);
        // The refused record is alone in the source and AbortOnProblem has not been touched, so
        // the first problem stops the move by default.
        TRaised r = Raised([&] { Move.Execute(); });
        EXPECT_EQ(r.Message, c.Message);
        EXPECT_EQ(r.Code, DBIERR_MAXVALERR);
        EXPECT_EQ(Move.ProblemCount(), 1);
        EXPECT_EQ(Move.MovedCount(), 0);
    }
    source->EmptyDataSet();
    // All eight rows together, this time with problems counted and kept: two move and six do not.
    for (const Case& c : cases) source->AppendRecord(c.Values);
    Move.SetAbortOnProblem(false);
    Move.SetProblemTableName("problems");
    Move.Execute();
    EXPECT_EQ(Move.MovedCount(), 2);
    EXPECT_EQ(Move.ProblemCount(), 6);
    EXPECT_EQ(TableRecords("stock.db"), (Rows{"1|Bolt|5|0.25", "8|Ødegård|7|2"}));
    // The problem table keeps the source's fields, not the destination's. That is why it can hold
    // the 14 characters of "Hexagon socket" and a record with a blank ID.
    Rows kept = TableRecords("problems.db");
    ASSERT_EQ(kept.size(), 6u);
    EXPECT_EQ(kept[0], "2|Hexagon socket|5|1");
    // The kept records are in source order, so the blank ID, seventh in the source and sixth of
    // the refused, is the last.
    EXPECT_EQ(kept[5], "|Clip|7|1");
}

TEST_F(BatchMoveTest, ValuesAFieldRefusesAreProblemsWithTheFieldsOwnReason) {
    {
        auto t = tabletest::Table("events.db");
        t->FieldDefs().Add("DAY", ftDate, 0, true);
        t->FieldDefs().Add("WHAT", ftString, 20);
        t->FieldDefs().Add("SINCE", ftDate);
        t->IndexDefs().Add("", "DAY", {ixPrimary, ixUnique});
        t->CreateTable();
    }
    auto events = tabletest::Table("events.db");
    // Dates arrive as text, so it is the date field's own conversion that fails, and its message
    // must appear inside the move's.
    TMemoryDataSet source(nullptr);
    source.FieldDefs().Add("DAY", ftString, 12);
    source.FieldDefs().Add("WHAT", ftString, 20);
    source.FieldDefs().Add("SINCE", ftString, 12);
    source.CreateDataSet();
    Move.SetDestination(events.get());
    Move.SetSource(&source);
    struct Case {
        TBatchMode Mode;
        const char* Day;
        const char* Since;
        const char* Message;
    };
    // In the append the key is a valid date and SINCE fails as it is assigned. In the update the
    // key itself cannot be converted, so there is no record to look for and the message speaks of
    // the key, although SINCE is valid.
    const Case cases[] = {
        {batAppend, "1/2/2024", "13/13/2020",
         "Field 'SINCE' of table 'events.db' cannot take the value of field 'SINCE': '13/13/2020' is not a valid date "
         "and time for field 'SINCE'"},
        {batUpdate, "31/31/2020", "1/1/2020",
         "The key of table 'events.db' cannot take the source's values: '31/31/2020' is not a valid date and time for "
         "field 'DAY'"},
    };
    for (const Case& c : cases) {
        source.EmptyDataSet();
        source.AppendRecord({c.Day, "launch", c.Since});
        Move.SetMode(c.Mode);
        TRaised r = Raised([&] { Move.Execute(); });
        EXPECT_EQ(r.Message, c.Message);
        EXPECT_EQ(r.Code, DBIERR_MAXVALERR);
        EXPECT_EQ(Move.ProblemCount(), 1);
    }
    // Neither a half-filled record nor an empty one may be left behind.
    EXPECT_TRUE(TableRecords("events.db").empty());
}

TEST_F(BatchMoveTest, ReplacedAndDeletedRecordsGoToTheChangedTableAsTheyWere) {
    auto source = Changes({{20, "Clarke", "Basel", 11.0}, {40, "Adler", "Geneva", 5.0}});
    Move.SetSource(source.get());
    Move.SetMode(batUpdate);
    Move.SetChangedTableName("changed.db");
    Move.Execute();
    // These are the table's values from before the update, so the changed table can serve to put
    // them back.
    EXPECT_EQ(TableRecords("changed.db"), (Rows{"20|Clark|Aarau|9", "40|Adler|Zurich|2"}));
    // Nothing changed: the table is left alone, not made anew.
    auto none = Changes({{99, "Nobody", "", 0.0}});
    Move.SetSource(none.get());
    Move.SetMode(batDelete);
    Move.Execute();
    EXPECT_EQ(Move.ChangedCount(), 0);
    // The two records of the earlier update are still there.
    EXPECT_EQ(TableRecords("changed.db").size(), 2u);
}

// ---- mappings ----

TEST_F(BatchMoveTest, MappingsPairFieldsByNameAndTheRestStayBlankOrAsTheyWere) {
    // Two of the names differ from the table's and CITY has no counterpart, so the mappings have
    // to do the pairing.
    TMemoryDataSet source(nullptr);
    source.FieldDefs().Add("CUSTNO", ftInteger);
    source.FieldDefs().Add("CUSTNAME", ftString, 20);
    source.FieldDefs().Add("QTY", ftInteger);
    source.CreateDataSet();
    source.AppendRecord({60, "Evans", 3});
    source.AppendRecord({20, "Clarke", 11});
    Move.SetSource(&source);
    Move.SetMode(batAppendUpdate);
    // A line gives the destination field, then the source field. Spaces around the sign and empty
    // lines do not matter, and a bare name such as QTY stands for the same name on both sides.
    Move.Mappings()->SetText("ID=CUSTNO\nNAME = CUSTNAME\n\nQTY\n");
    Move.Execute();
    EXPECT_EQ(Move.MovedCount(), 2);
    // In key order 20 comes second and the new 60 last, hence rows[1] and back().
    Rows rows = TableRecords("people.db");
    EXPECT_EQ(rows[1], "20|Clarke|Aarau|11") << "an unmapped field keeps its value";
    EXPECT_EQ(rows.back(), "60|Evans||3") << "an unmapped field of a new record is blank";

    struct Case {
        const char* Mappings;
        TBatchMode Mode;
        const char* Message;
    };
    // In turn: an unknown source field, an unknown table field, one field given twice (id and ID
    // are the same name), and an update without the key field, which could match no record.
    const Case errors[] = {
        {"ID=NUMBER", batAppend, "Mappings name the field 'NUMBER', which the source does not have"},
        {"ID=CUSTNO\nPHONE=CUSTNAME", batAppend, "Mappings name the field 'PHONE', which table 'people.db' does not have"},
        {"ID=CUSTNO\nid=QTY", batAppend, "Mappings give field 'id' of table 'people.db' more than one value"},
        {"NAME=CUSTNAME", batUpdate, "Key field 'ID' of table 'people.db' takes no value from the source"},
    };
    for (const Case& c : errors) {
        Move.Mappings()->SetText(c.Mappings);
        Move.SetMode(c.Mode);
        EXPECT_EQ(Raised([&] { Move.Execute(); }).Message, c.Message) << c.Mappings;
    }
    // `rows` was read before the refused mappings, so equal contents show that these are checked
    // before a record is written.
    EXPECT_EQ(TableRecords("people.db"), rows) << "a refused mapping changes nothing";
}

TEST_F(BatchMoveTest, WithoutMappingsAppendPairsByPositionAndTheOtherModesByName) {
    TMemoryDataSet source(nullptr);
    source.FieldDefs().Add("QTY", ftInteger);   // same names as the table's, in another order
    source.FieldDefs().Add("ID", ftInteger);
    source.CreateDataSet();
    // The values follow the source's own order: QTY is 5 and ID is 30. Paired by name they set the
    // quantity of record 30; paired by position, 5 would have become the key.
    source.AppendRecord({5, 30});
    Move.SetSource(&source);
    Move.SetMode(batAppendUpdate);
    Move.Execute();
    EXPECT_EQ(TableRecords("people.db")[2], "30|Miller|Bern|5");
    source.Edit();
    // 70 is not yet a key in the table and sorts behind the others, so the appended record can be
    // found with back().
    source.FieldByName("QTY")->SetAsInteger(70);
    source.Post();
    Move.SetMode(batAppend);
    Move.Execute();  // QTY 70 goes to ID, ID 30 to NAME
    // The source has two fields, so CITY and QTY get nothing and stay blank.
    EXPECT_EQ(TableRecords("people.db").back(), "70|30||");
}

// ---- copies ----

TEST_F(BatchMoveTest, ACopyReplacesTheTableOnlyOnceCompleteAndAnAbortKeepsTheOldOne) {
    auto source = Changes({});
    // Reports come after every 100 records and once at the end, so 250 records give three of them.
    for (int i = 1; i <= 250; ++i) source->AppendRecord({i, "name " + std::to_string(i), "town", i * 0.5});
    Move.SetSource(source.get());
    Move.SetMode(batCopy);
    // The file's bytes and the folder's names before the copy, to prove afterwards that an aborted
    // one left no trace.
    const std::string before = Bytes(Scratch.File("people.db"));
    const Rows files = Folder(Scratch.Path());

    TProgressLog log;
    log.AbortAt = 1;
    CBPROGRESSDesc buffer;
    // Registered without a cursor, so it is the session's callback and not that of one table. Its
    // log and buffer are used during each Execute that follows.
    Check(DbiRegisterCallBack(nullptr, cbGENPROGRESS, reinterpret_cast<std::uintptr_t>(&log), 130, &buffer,
                              LogProgress));
    Move.Execute();
    EXPECT_TRUE(Move.Aborted());
    // Some 200 records had been copied by then, but they went into a new table that was thrown
    // away, so none counts as moved.
    EXPECT_EQ(Move.MovedCount(), 0);
    EXPECT_EQ(log.Messages, (Rows{"Records copied: 100", "Records copied: 200"}));
    EXPECT_EQ(Bytes(Scratch.File("people.db")), before);
    EXPECT_EQ(Folder(Scratch.Path()), files) << "the work folder is gone";

    // Another user of the table keeps it from being replaced.
    auto other = tabletest::Table("people.db");
    other->Open();
    // The log still holds two messages, so a further call would be number 2 and no longer match
    // AbortAt. What stops this run is the open table.
    TRaised busy = Raised([&] { Move.Execute(); });
    EXPECT_EQ(busy.Code, DBIERR_FILEBUSY) << busy.Message;
    other->Close();
    EXPECT_EQ(Bytes(Scratch.File("people.db")), before);

    // Assigned in place rather than replaced by another object, because the callback was
    // registered with this log's address. AbortAt is back at -1.
    log = TProgressLog();
    Move.Execute();
    EXPECT_FALSE(Move.Aborted());
    EXPECT_EQ(Move.MovedCount(), 250);
    EXPECT_EQ(log.Messages, (Rows{"Records copied: 100", "Records copied: 200", "Records copied: 250"}));
    // The reports carry a count in their message, and the percentage is then -1.
    EXPECT_EQ(log.Percents, (std::vector<int>{-1, -1, -1}));
    Dest->Open();
    ASSERT_EQ(Dest->FieldCount(), 4);
    EXPECT_EQ(Dest->FieldDefs().Find("NAME")->Size(), 40) << "the source's structure, not the old table's";
    EXPECT_EQ(Dest->FieldDefs().Find("QTY")->DataType(), ftFloat);
    // The keys and indexes of the old table are not carried over to the copy.
    EXPECT_EQ(Dest->IndexDefs().Count(), 0);
    EXPECT_EQ(Dest->RecordCount(), 250);
    Dest->Last();
    EXPECT_EQ(Dest->FieldByName("NAME")->AsString(), "name 250");
    EXPECT_EQ(Folder(Scratch.Path()), (Rows{"people.db"})) << "the old index files went with the old table";
    // Dest was opened just above, and unlike the other modes a copy cannot work on an open
    // destination, since it replaces the table.
    EXPECT_EQ(Raised([&] { Move.Execute(); }).Message, "Cannot copy into table 'people.db' while it is open");
}

TEST_F(BatchMoveTest, ACopyIntoDBaseMapsTheTypesThatTableTypeHolds) {
    auto source = tabletest::Table("types.db");
    source->FieldDefs().Add("N", ftAutoInc);
    source->FieldDefs().Add("SHORT", ftSmallint);
    source->FieldDefs().Add("NAME", ftString, 30);
    source->FieldDefs().Add("PRICE", ftCurrency);
    source->FieldDefs().Add("DAY", ftDate);
    source->FieldDefs().Add("OK", ftBoolean);
    source->FieldDefs().Add("NOTE", ftMemo);
    source->CreateTable();
    source->Open();
    // The first value is blank because the table numbers an ftAutoInc field itself.
    source->AppendRecord({Variant::Null(), 7, "first", 12.5, Variant::FromDateTime(45000), true, "a note"});
    source->AppendRecord({Variant::Null(), -3, "second", 0.0, Variant::Null(), false, Variant::Null()});
    auto copy = tabletest::Table("copy.dbf");
    Move.SetDestination(copy.get());
    Move.SetSource(source.get());
    Move.SetMode(batCopy);
    Move.Execute();
    EXPECT_EQ(Move.MovedCount(), 2);
    EXPECT_TRUE(source->Active()) << "an open source stays open";
    copy->Open();
    Rows types;
    // The counter, the small integer and the currency field all come out as ftFloat, while the
    // string, date, logical and memo fields keep their types.
    for (int i = 0; i < copy->FieldDefs().Count(); ++i)
        types.push_back(copy->FieldDefs()[i]->Name() + " " + TypeInfo<TFieldType>()->EnumName(copy->FieldDefs()[i]->DataType()));
    EXPECT_EQ(types, (Rows{"N ftFloat", "SHORT ftFloat", "NAME ftString", "PRICE ftFloat", "DAY ftDate", "OK ftBoolean",
                           "NOTE ftMemo"}));
    // Compared as text, so the values must read the same although some of the types have changed.
    EXPECT_EQ(Records(*copy), Records(*source));
    // The next copy would be refused while its destination is open.
    copy->Close();

    // A value the new table cannot hold: the old copy stays, with nothing of the new one.
    source->AppendRecord({Variant::Null(), 1, "third", 1e30, Variant::Null(), true, Variant::Null()});
    const std::string before = Bytes(Scratch.File("copy.dbf"));
    const Rows files = Folder(Scratch.Path());
    TRaised r = Raised([&] { Move.Execute(); });
    EXPECT_EQ(r.Code, DBIERR_MAXVALERR);
    // Looks for the prefix at position 0 only, which pins the field and the file but leaves the
    // wording of the reason open.
    EXPECT_EQ(r.Message.rfind("Field PRICE of table '" + Scratch.File("copy.dbf") + "': ", 0), 0u) << r.Message;
    // The first two records fit, yet none counts, since a copy is kept whole or not at all.
    EXPECT_EQ(Move.MovedCount(), 0);
    EXPECT_EQ(Move.ProblemCount(), 1);
    EXPECT_EQ(Bytes(Scratch.File("copy.dbf")), before);
    EXPECT_EQ(Folder(Scratch.Path()), files);
}

// ---- progress, counts and the component ----

TEST_F(BatchMoveTest, TheDestinationsOwnCallbackHearsTheMoveAndAnAbortKeepsWhatMoved) {
    auto source = Changes({});
    // The IDs run from 101 to 350, clear of the table's own 10 to 50, so no key violation disturbs
    // the counts.
    for (int i = 1; i <= 250; ++i) source->AppendRecord({100 + i, "n", "c", 1.0});
    Move.SetSource(source.get());
    // The callback below is registered on the table's handle, which needs the table to be open.
    Dest->Open();
    TProgressLog log, session;
    log.AbortAt = 1;
    CBPROGRESSDesc buffer, sessionBuffer;
    // Two callbacks are registered, and the one on the destination takes precedence: the session's
    // log has to stay empty.
    Check(DbiRegisterCallBack(nullptr, cbGENPROGRESS, reinterpret_cast<std::uintptr_t>(&session), 130, &sessionBuffer,
                              LogProgress));
    Check(DbiRegisterCallBack(Dest->Handle(), cbGENPROGRESS, reinterpret_cast<std::uintptr_t>(&log), 130, &buffer,
                              LogProgress));
    Move.Execute();
    EXPECT_TRUE(Move.Aborted());
    // The abort answers the second report, made after 200 records. An append writes straight into
    // the table, so these stay, unlike in an aborted copy.
    EXPECT_EQ(Move.MovedCount(), 200);
    EXPECT_EQ(log.Messages, (Rows{"Records copied: 100", "Records copied: 200"}));
    EXPECT_EQ(buffer.iPercentDone, -1);
    EXPECT_TRUE(session.Messages.empty());
    // The five people and the 200 records moved.
    EXPECT_EQ(Dest->RecordCount(), 205);
    // The 201st record of the source has the ID 100 + 201.
    EXPECT_EQ(source->FieldByName("ID")->AsInteger(), 301) << "the source is on the first record not moved";
}

TEST_F(BatchMoveTest, APositiveRecordCountMovesThatManyFromTheCurrentRecord) {
    auto source = Changes({{61, "a", "", 1.0}, {62, "b", "", 1.0}, {63, "c", "", 1.0}, {64, "d", "", 1.0}});
    Move.SetSource(source.get());
    // Puts the source on 62, the second record, from where a positive count starts.
    source->First();
    source->Next();
    Move.SetRecordCount(2);
    Move.Execute();
    EXPECT_EQ(Move.MovedCount(), 2);
    // The source is left on the record after the last one moved, so the next call carries on from
    // there.
    EXPECT_EQ(source->FieldByName("ID")->AsInteger(), 64);
    Move.SetRecordCount(10);
    Move.Execute();
    EXPECT_EQ(Move.MovedCount(), 1) << "no more than the source has";
    EXPECT_EQ(IDs("people.db"), (Rows{"10", "20", "30", "40", "50", "62", "63", "64"}));
    Move.SetRecordCount(0);
    // Starting over, 61 is new but 62 to 64 were moved before; without this the move would stop at
    // 62.
    Move.SetAbortOnKeyViol(false);
    Move.Execute();
    EXPECT_EQ(Move.MovedCount(), 1) << "RecordCount 0 starts at the first record";
    EXPECT_EQ(Move.KeyViolCount(), 3);
}

TEST_F(BatchMoveTest, ReferencesAreClearedWhenTheirComponentsGoAndExecuteNeedsBoth) {
    auto source = Changes({});
    Move.SetSource(source.get());
    EXPECT_EQ(Raised([&] { Move.SetDestination(nullptr), Move.Execute(); }).Message,
              "The batch move has no Destination table");
    Move.SetDestination(Dest.get());
    // Destroying the table must make the move drop its pointer, so that the next Execute reports a
    // missing table and does not use one that is gone.
    Dest.reset();
    EXPECT_EQ(Move.Destination(), nullptr);
    source.reset();
    EXPECT_EQ(Move.Source(), nullptr);
    EXPECT_EQ(Raised([&] { Move.Execute(); }).Message, "The batch move has no Source dataset");
    // This local table is destroyed before the fixture's Move, which still refers to it and
    // depends on the clearing tested above.
    TTable same(nullptr);
    Move.SetSource(&same);
    Move.SetDestination(&same);
    EXPECT_EQ(Raised([&] { Move.Execute(); }).Message, "The batch move's Source and Destination are the same dataset");
}

TEST_F(BatchMoveTest, TheSettingsComeBackFromAFormDescription) {
    TComponent root(nullptr);
    root.SetName("Form1");
    // Owned by root, as is the move, so both are written as its children and freed with it.
    auto* table = new TTable(&root);
    table->SetName("People");
    auto* move = new TBatchMove(&root);
    move->SetName("Move1");
    move->SetDestination(table);
    move->SetMode(batAppendUpdate);
    move->SetAbortOnKeyViol(false);
    move->SetRecordCount(5);
    move->SetProblemTableName("problems");
    move->Mappings()->SetText("ID=CUSTNO\nNAME\n");
    std::string text = ComponentToString(&root);
    // AbortOnProblem was not changed, so the text must not mention it; AbortOnKeyViol was, and is
    // read back below.
    EXPECT_EQ(text.find("AbortOnProblem"), std::string::npos) << "defaults are left out\n" << text;

    TComponent copy(nullptr);
    // The reader creates components from the class names in the text, so the classes have to be
    // registered first.
    RegisterClasses({TTable::StaticClass(), TBatchMove::StaticClass()});
    ReadComponentFromString(text, &copy);
    auto* read = dynamic_cast<TBatchMove*>(copy.FindComponent("Move1"));
    ASSERT_NE(read, nullptr) << text;
    // The destination is stored as the name "People" and must lead to the table in the copy, not
    // to the one in root.
    EXPECT_EQ(read->Destination(), copy.FindComponent("People"));
    EXPECT_EQ(read->Mode(), batAppendUpdate);
    EXPECT_FALSE(read->AbortOnKeyViol());
    // Not in the text, so this is the value that a new batch move starts with.
    EXPECT_TRUE(read->AbortOnProblem());
    EXPECT_EQ(read->RecordCount(), 5);
    EXPECT_EQ(read->ProblemTableName(), "problems");
    ASSERT_EQ(read->Mappings()->Count(), 2);
    EXPECT_EQ(read->Mappings()->Strings(0), "ID=CUSTNO");
    EXPECT_EQ(read->Mappings()->Strings(1), "NAME");
}
