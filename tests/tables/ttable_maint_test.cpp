// Table maintenance through TTable and the engine API: packing and restructuring with
// progress callbacks and aborts, index builds, passwords, renaming, emptying, deleting.

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/tables/dbi.h"
#include "rtl/files.h"
#include "ttable_fixtures.h"

using namespace vcl;
using tabletest::Column;
using tabletest::Raised;

namespace {

// What the progress callback saw, and when it answers abort.
struct TProgressLog {
    // Gets one entry for each callback, so its size is also the number of calls made so far.
    std::vector<int> Percents;
    std::vector<std::string> Messages;
    // The default of -1 never matches, because the index compared with it is at least 0 once a
    // call has been logged.
    int AbortAt = -1;  // the call (0-based) that answers cbrABORT
};

// The engine hands back the integer given at registration, which here is the address of a
// TProgressLog, and info points at the progress descriptor. The call is logged before the answer
// is chosen, so an aborted run still holds the aborting call: with AbortAt = 2 the third call
// answers cbrABORT and Percents ends with three entries.
CBRType LogProgress(CBType type, std::uintptr_t data, void* info) {
    auto* log = reinterpret_cast<TProgressLog*>(data);
    auto* p = static_cast<CBPROGRESSDesc*>(info);
    EXPECT_EQ(type, cbGENPROGRESS);
    log->Percents.push_back(p->iPercentDone);
    log->Messages.push_back(p->szMsg);
    return static_cast<int>(log->Percents.size()) - 1 == log->AbortAt ? cbrABORT : cbrCONTINUE;
}

// Reads in binary mode so that two snapshots can be compared byte for byte. A file that cannot be
// opened yields an empty string, not an error.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Equal neighbours pass, so a percentage reported twice is fine; an empty list passes too, which
// is why callers check the size separately.
bool Ascending(const std::vector<int>& v) { return std::is_sorted(v.begin(), v.end()); }

// 300 records, NAME "n1".."n300" and a memo; every third one deleted.
void CreateNumbers(const std::string& name) {
    // The extension in the name picks the driver, so the same data can be made as a dBASE or a
    // Paradox table.
    auto t = tabletest::Table(name);
    t->FieldDefs().Add("N", ftInteger);
    t->FieldDefs().Add("NAME", ftString, 10);
    t->FieldDefs().Add("NOTE", ftMemo);
    t->CreateTable();
    t->Open();
    // The memo length is (i % 7) * 50 and so runs from 0 to 300 characters: record 7 gets an empty
    // memo, record 10 gets 150. A reader can recompute the text from N alone.
    for (int i = 1; i <= 300; ++i) t->AppendRecord({i, "n" + std::to_string(i), std::string(i % 7 * 50, 'm')});
    t->First();
    // Delete moves the cursor off the removed record by itself, so Next is called just for records
    // that stay. Of 1 to 300, a hundred are multiples of three, which leaves the 200 records the
    // tests count.
    while (!t->Eof()) {
        if (t->FieldByName("N")->AsInteger() % 3 == 0) t->Delete();
        else t->Next();
    }
    t->Close();
}

// Directory iteration has no defined order, so the names are sorted; two listings of the same
// folder can then be compared with ==.
std::vector<std::string> Folder(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Packs through the open cursor, then reopens the table and recomputes each number and memo, so a
// record lost, reordered or joined to the wrong memo would show.
TEST(TablePack, PackingADBaseTableRemovesDeletedRecordsAndReportsProgress) {
    tabletest::TScratch scratch;
    CreateNumbers("numbers.dbf");
    auto t = tabletest::Table("numbers.dbf");
    t->SetExclusive(true);
    t->Open();
    t->SetIndexName("");
    EXPECT_EQ(t->RecordCount(), 200);
    // The engine is given the raw addresses of the log and the buffer, so both have to stay in
    // scope while the pack runs.
    TProgressLog log;
    CBPROGRESSDesc buffer;
    // Registered on this cursor's handle, unlike the tests that pass a null handle and listen for
    // the whole session.
    Check(DbiRegisterCallBack(t->Handle(), cbGENPROGRESS, reinterpret_cast<std::uintptr_t>(&log), 130, &buffer,
                              LogProgress));
    // Leaves the first record on purpose: the later check that N is 1 then shows that the pack
    // itself repositioned the cursor.
    t->Last();
    Check(DbiPackTable(t->DBHandle(), t->Handle(), nullptr, "DBASE", true));
    // More than three calls shows that progress is reported along the way and not just at the end.
    EXPECT_GT(log.Percents.size(), 3u);
    EXPECT_TRUE(Ascending(log.Percents));
    EXPECT_EQ(log.Percents.back(), 100);
    // The descriptor supplied at registration is the one the engine fills, so after the pack it
    // still holds the last report.
    EXPECT_EQ(buffer.iPercentDone, 100);
    // The table is on its first record again, and every live record survived with its memo.
    EXPECT_EQ(t->FieldByName("N")->AsInteger(), 1);
    EXPECT_EQ(t->RecordCount(), 200);
    // Reopening in shared mode makes the walk below read the packed file through a fresh cursor.
    t->Close();
    t->SetExclusive(false);
    t->Open();
    int expected = 1;
    for (t->First(); !t->Eof(); t->Next(), ++expected) {
        // The loop header adds one and this line steps over the deleted multiples of three. After
        // record 2 expected becomes 3 and is moved on to 4, which is the next live record.
        if (expected % 3 == 0) ++expected;
        ASSERT_EQ(t->FieldByName("N")->AsInteger(), expected);
        // Same formula as in CreateNumbers, so memo and record must still belong together after
        // the memo data was moved.
        ASSERT_EQ(t->FieldByName("NOTE")->AsString(), std::string(expected % 7 * 50, 'm'));
    }
    CURProps props;
    Check(DbiGetCursorProps(t->Handle(), props));
    EXPECT_STREQ(props.szTableType, "DBASE");
    EXPECT_TRUE(props.bSoftDeletes);
}

// Compares the table file's bytes and the folder listing from before and after the aborted pack,
// so both a changed table and a leftover work file would fail the test.
TEST(TablePack, AnAbortAnswerLeavesTheTableAsItWas) {
    tabletest::TScratch scratch;
    CreateNumbers("numbers.dbf");
    // Both snapshots are taken before the table is opened, so they show the state on disk that the
    // abort has to preserve.
    const std::string before = Bytes(scratch.File("numbers.dbf"));
    const std::vector<std::string> files = Folder(scratch.Path());
    TProgressLog log;
    // Calls are counted from 0, so the third one aborts, after the pack has already reported
    // progress twice.
    log.AbortAt = 2;
    CBPROGRESSDesc buffer;
    // Registered for the session: operations on any cursor report to it.
    Check(DbiRegisterCallBack(nullptr, cbGENPROGRESS, reinterpret_cast<std::uintptr_t>(&log), 130, &buffer,
                              LogProgress));
    auto t = tabletest::Table("numbers.dbf");
    t->SetExclusive(true);
    t->Open();
    t->MoveBy(5);
    // The code is kept instead of being passed to Check at once, so that the same result can first
    // be compared and then turned into an exception whose message is compared.
    DBIResult r = DbiPackTable(t->DBHandle(), t->Handle(), nullptr, nullptr, true);
    EXPECT_EQ(r, DBIERR_ABORTED);
    EXPECT_EQ(Raised([&] { Check(r); }).Message, "Packing table '" + scratch.File("numbers.dbf") + "' was aborted");
    // Three entries mean that the engine made no further call once it was told to abort.
    EXPECT_EQ(log.Percents.size(), 3u);
    EXPECT_EQ(t->RecordCount(), 200);
    // The table is closed before the file is compared, so anything written on closing counts as
    // well.
    t->Close();
    EXPECT_EQ(Bytes(scratch.File("numbers.dbf")), before);
    EXPECT_EQ(Folder(scratch.Path()), files);
}

// Works from the database handle instead of a cursor: the table is opened just long enough to
// learn its type and database, then closed, and the restructure finds it by name.
TEST(TablePack, AParadoxTableIsPackedThroughARestructureOfTheClosedTable) {
    tabletest::TScratch scratch;
    CreateNumbers("numbers.db");
    auto t = tabletest::Table("numbers.db");
    t->SetExclusive(true);
    t->Open();
    CURProps props;
    // Fetched while the table is open because szTableType is needed for the descriptor after the
    // Close.
    Check(DbiGetCursorProps(t->Handle(), props));
    EXPECT_STREQ(props.szTableType, "PARADOX");
    // Asking the cursor for its database must give the same handle as the component reports. That
    // handle is used again after the table is closed.
    hDBIDb db = nullptr;
    Check(DbiGetObjFromObj(t->Handle(), objDATABASE, db));
    EXPECT_EQ(db, t->DBHandle());
    std::string dir;
    Check(DbiGetDirectory(db, false, dir));
    EXPECT_EQ(dir, scratch.Path());
    t->Close();

    TProgressLog log;
    CBPROGRESSDesc buffer;
    // No cursor is open at this point, so the callback has to be registered for the session with a
    // null handle.
    Check(DbiRegisterCallBack(nullptr, cbGENPROGRESS, reinterpret_cast<std::uintptr_t>(&log), 130, &buffer,
                              LogProgress));
    CRTblDesc desc;
    // Zeroing the descriptor leaves the field count at 0 and the pointers null, so the members set
    // below are the whole request.
    std::memset(&desc, 0, sizeof desc);
    std::strcpy(desc.szTblName, "numbers.db");
    std::strcpy(desc.szTblType, props.szTableType);
    // With no field list in the descriptor this asks for a pack alone and leaves the structure as
    // it is.
    desc.bPack = true;
    Check(DbiDoRestructure(db, 1, &desc, nullptr, nullptr, nullptr, false));
    EXPECT_FALSE(log.Percents.empty());
    EXPECT_EQ(log.Percents.back(), 100);
    t->SetExclusive(false);
    t->Open();
    EXPECT_EQ(t->RecordCount(), 200);

    // The handle of a closed table is no handle any more.
    hDBICur stale = t->Handle();
    t->Close();
    // The handle was copied before the Close. The engine recognises it as ended and returns a
    // code, and the next line checks the message for the same call.
    EXPECT_EQ(DbiGetCursorProps(stale, props), DBIERR_INVALIDHNDL);
    EXPECT_EQ(Raised([&] { Check(DbiGetCursorProps(stale, props)); }).Message, "DbiGetCursorProps: not a cursor handle");
}

// Runs the same descriptor twice, first aborted and then to the end, so the second run also shows
// that the abort left a table that can still be restructured. The last calls cover refused
// parameters.
TEST(TableRestructure, NewFieldsTakeTheOldValuesAndAnAbortChangesNothing) {
    tabletest::TScratch scratch;
    CreateNumbers("numbers.dbf");
    auto t = tabletest::Table("numbers.dbf");
    t->Open();
    // The database handle stays usable after the Close, and the restructure needs it while the
    // table is closed.
    hDBIDb db = t->DBHandle();
    t->Close();

    // The first value of each entry is the 1-based position of the source field in the old table,
    // and 0 means that there is none. Fields may therefore be reordered and renamed: NAME was
    // second and becomes LABEL in first place. NOTE is named by no entry, so it is dropped.
    FLDDesc fields[3];
    std::memset(fields, 0, sizeof fields);
    // The longest live name is four characters, such as "n299", so the cut to 6 loses no text.
    fields[0] = {2, "LABEL", fldZSTRING, 0, 6, 0, false};   // NAME, cut to 6 characters
    fields[1] = {1, "N", fldFLOAT, 0, 8, 1, false};          // N, narrower
    fields[2] = {0, "EXTRA", fldBOOL, 0, 0, 0, false};       // new and empty
    CRTblDesc desc;
    std::memset(&desc, 0, sizeof desc);
    // Given without an extension and with the type left empty; the restructure still has to find
    // numbers.dbf.
    std::strcpy(desc.szTblName, "numbers");
    desc.iFldCount = 3;
    // The descriptor points at the local array and does not copy it, so a later change to fields
    // is seen by the next call that uses desc.
    desc.pfldDesc = fields;

    const std::string before = Bytes(scratch.File("numbers.dbf"));
    const std::vector<std::string> files = Folder(scratch.Path());
    TProgressLog log;
    // The fourth call aborts, and the file and folder are then compared with the snapshots above.
    log.AbortAt = 3;
    CBPROGRESSDesc buffer;
    Check(DbiRegisterCallBack(nullptr, cbGENPROGRESS, reinterpret_cast<std::uintptr_t>(&log), 130, &buffer,
                              LogProgress));
    EXPECT_EQ(DbiDoRestructure(db, 1, &desc, nullptr, nullptr, nullptr, false), DBIERR_ABORTED);
    EXPECT_EQ(Bytes(scratch.File("numbers.dbf")), before);
    EXPECT_EQ(Folder(scratch.Path()), files);

    // Assigning a fresh log empties the lists and sets AbortAt back to -1. The object keeps its
    // address, so the registered callback goes on using it.
    log = TProgressLog();
    Check(DbiDoRestructure(db, 1, &desc, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(log.Percents.back(), 100);
    // The count is 200 and not 300 because deleted records are not carried into the new table.
    EXPECT_EQ(log.Messages.back(), "Records copied: 200");
    // The memo field is gone, and with it the memo file.
    EXPECT_EQ(Folder(scratch.Path()), (std::vector<std::string>{"numbers.dbf"}));
    t->Open();
    ASSERT_EQ(t->FieldCount(), 3);
    EXPECT_EQ(t->RecordCount(), 200);
    EXPECT_EQ(t->FieldByName("LABEL")->AsString(), "n1");
    t->Last();
    // Record 300 was one of the deleted ones, so the last live number is 299.
    EXPECT_EQ(t->FieldByName("N")->AsInteger(), 299);
    EXPECT_TRUE(t->FieldByName("EXTRA")->IsNull());

    // Naming a key violation table is refused as unsupported, and the next call shows that a count
    // of two descriptors is refused as a bad parameter.
    EXPECT_EQ(DbiDoRestructure(db, 1, &desc, nullptr, "keyviol", nullptr, false), DBIERR_NOTSUPPORTED);
    EXPECT_EQ(DbiDoRestructure(db, 2, &desc, nullptr, nullptr, nullptr, false), DBIERR_INVALIDPARAM);
    // Reaches the engine through desc.pfldDesc, so the descriptor itself needs no change.
    fields[2].iFldType = 99;
    t->Close();
    EXPECT_EQ(Raised([&] { Check(DbiDoRestructure(db, 1, &desc, nullptr, nullptr, nullptr, false)); }).Message,
              "Field 'EXTRA' has an invalid type 99");
}

// An index build uses the same callback as a pack. The test goes on to the order of steps an index
// deletion needs and to the access mode needed for adding one.
TEST(TableIndexes, AddIndexReportsProgressAndAnAbortAddsNothing) {
    tabletest::TScratch scratch;
    CreateNumbers("numbers.dbf");
    auto t = tabletest::Table("numbers.dbf");
    t->SetExclusive(true);
    t->Open();
    TProgressLog log;
    CBPROGRESSDesc buffer;
    Check(DbiRegisterCallBack(t->Handle(), cbGENPROGRESS, reinterpret_cast<std::uintptr_t>(&log), 130, &buffer,
                              LogProgress));
    t->AddIndex("BYNAME", "NAME", {});
    EXPECT_FALSE(log.Percents.empty());
    EXPECT_EQ(log.Percents.back(), 100);
    ASSERT_EQ(t->IndexDefs().Count(), 1);

    // Clears what the first build logged and makes the very first call of the next build abort.
    log = TProgressLog();
    log.AbortAt = 0;
    auto raised = Raised([&] { t->AddIndex("BYN", "N", {}); });
    EXPECT_EQ(raised.Code, DBIERR_ABORTED);
    EXPECT_EQ(raised.Message, "Building index 'BYN' of table '" + scratch.File("numbers.dbf") + "' was aborted");
    // Still the one index from before, so the aborted build left no definition behind.
    EXPECT_EQ(t->IndexDefs().Count(), 1);
    t->SetIndexName("BYNAME");
    // A successful search shows that the first index still works after the aborted build of the
    // second.
    EXPECT_TRUE(t->FindKey({"n101"}));
    EXPECT_EQ(Raised([&] { t->DeleteIndex("BYNAME"); }).Message, "Cannot delete index 'BYNAME': it orders the table");
    // The table has to be taken off the index before it can be deleted, as the refusal above
    // shows.
    t->SetIndexName("");
    t->DeleteIndex("BYNAME");
    EXPECT_EQ(t->IndexDefs().Count(), 0);

    // Index changes need the table to itself.
    t->Close();
    t->SetExclusive(false);
    t->Open();
    EXPECT_EQ(Raised([&] { t->AddIndex("BYN", "N", {}); }).Code, DBIERR_NEEDEXCLACCESS);
}

// Goes through three opens: with no handler, with a handler that supplies a password, and with one
// that asks for a retry but supplies nothing.
TEST(TablePasswords, AProtectedTableAsksTheSessionForItsPassword) {
    tabletest::TScratch scratch;
    tabletest::CreatePeople("people.db");
    // Mark the table protected, as a master password does (the checksum where level 4 and
    // later tables keep it).
    std::string bytes = Bytes(scratch.File("people.db"));
    bytes[0x5C] = 0x12;
    bytes[0x5D] = 0x34;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the table is opened.
    std::ofstream(scratch.File("people.db"), std::ios::binary | std::ios::trunc) << bytes;

    auto t = tabletest::Table("people.db");
    // No password and no handler are set yet, so the open fails at once and the table must stay
    // inactive.
    auto raised = Raised([&] { t->Open(); });
    EXPECT_EQ(raised.Code, DBIERR_INVALIDPASSWORD);
    EXPECT_EQ(raised.Message, "Invalid password for table '" + scratch.File("people.db") + "'");
    EXPECT_FALSE(t->Active());

    int asked = 0;
    // The handler adds the password before it asks for a retry, because the retry looks at the
    // session's passwords again.
    Session().SetOnPassword([&](TObject* sender, bool& retry) {
        EXPECT_EQ(sender, &Session());
        ++asked;
        Session().AddPassword("secret");
        retry = true;
    });
    // With a password the open gets past the check; this engine cannot decrypt the blocks
    // of a protected table and says so.
    raised = Raised([&] { t->Open(); });
    // One call is enough: the retry finds the password, and the error that follows has a different
    // code.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(raised.Code, DBIERR_NOTSUPPORTED);
    EXPECT_EQ(raised.Message, "Table is encrypted and this engine cannot decrypt Paradox blocks, whatever the "
                              "password. File: " + scratch.File("people.db"));
    // Without this the next open would find the password and never reach the handler.
    Session().RemovePassword("secret");
    // A handler that asks for another try without a new password ends the open.
    asked = 0;
    Session().SetOnPassword([&](TObject*, bool& retry) {
        ++asked;
        retry = true;
    });
    EXPECT_EQ(Raised([&] { t->Open(); }).Code, DBIERR_INVALIDPASSWORD);
    // Exactly one call shows that retry = true by itself cannot keep the open going round in a
    // loop.
    EXPECT_EQ(asked, 1);
}

// Checks that a refused request leaves the folder and the records alone, first for a Paradox table
// and then for a dBASE one, with a single descriptor that is adjusted between the calls.
TEST(TablePasswords, AddingAPasswordGoesThroughTheEngineAndFailsCleanlyWhereItCannot) {
    tabletest::TScratch scratch;
    tabletest::CreatePeople("people.db");
    CreateNumbers("numbers.dbf");
    auto t = tabletest::Table("people.db");
    t->Open();
    hDBIDb db = t->DBHandle();
    t->Close();
    // Listed after both tables exist, so the same listing serves all the comparisons below.
    const std::vector<std::string> files = Folder(scratch.Path());

    CRTblDesc desc;
    std::memset(&desc, 0, sizeof desc);
    std::strcpy(desc.szTblName, "people.db");
    std::strcpy(desc.szTblType, "PARADOX");
    std::strcpy(desc.szPassword, "secret");
    desc.bProtected = true;
    DBIResult r = DbiDoRestructure(db, 1, &desc, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(r, DBIERR_NOTSUPPORTED);
    std::string message;
    DbiGetErrorString(r, message);
    // rfind with start position 0 can match just at the beginning, so this is a test for a prefix;
    // the path that follows is left open.
    EXPECT_EQ(message.rfind("Paradox tables with a password cannot be written by this engine. File: ", 0), 0u) << message;
    EXPECT_EQ(Folder(scratch.Path()), files);
    t->Open();
    EXPECT_EQ(t->RecordCount(), 5);
    t->Close();

    // The password and bProtected are still set from the Paradox request, which is what makes this
    // call fail.
    std::strcpy(desc.szTblName, "numbers.dbf");
    std::strcpy(desc.szTblType, "");
    EXPECT_EQ(Raised([&] { Check(DbiDoRestructure(db, 1, &desc, nullptr, nullptr, nullptr, false)); }).Message,
              "Only Paradox tables can be protected by a password");
    desc.bProtected = false;
    // A zero first byte makes the C string empty; the bytes after it do not matter.
    desc.szPassword[0] = 0;
    // Removing a password a dBASE table never had changes nothing.
    Check(DbiDoRestructure(db, 1, &desc, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(Folder(scratch.Path()), files);
}

// Follows one table through rename, a refused rename, emptying and deletion, each time checking
// the companion files or what depends on them.
TEST(TableFiles, RenamingEmptyingAndDeletingWorkOnTheWholeFamily) {
    tabletest::TScratch scratch;
    tabletest::CreatePeople("people.db");
    std::vector<std::string> family = Folder(scratch.Path());
    EXPECT_GE(family.size(), 4u);  // .db, .px and the secondary index files

    auto t = tabletest::Table("people.db");
    t->RenameTable("staff.db");
    EXPECT_EQ(t->TableName(), "staff.db");
    std::vector<std::string> renamed = Folder(scratch.Path());
    ASSERT_EQ(renamed.size(), family.size());
    // Both lists are sorted and differ just in the leading name, so they match entry by entry. The
    // name "people" has six letters, so substr(6) leaves the suffix: "people.db" becomes
    // "staff.db".
    for (std::size_t i = 0; i < family.size(); ++i) EXPECT_EQ(renamed[i], "staff" + family[i].substr(6));
    t->Open();
    // A search through the secondary index shows that the renamed index files are still tied to
    // the table.
    t->SetIndexName("ByName");
    EXPECT_TRUE(t->FindKey({"Clark"}));
    t->Close();

    // Creates the old name again so that the next rename runs into an existing table. The target
    // is given without an extension, and the message shows it resolved to people.db.
    tabletest::CreatePeople("people.db");
    EXPECT_EQ(Raised([&] { t->RenameTable("people"); }).Message,
              "Cannot rename table '" + scratch.File("staff.db") + "': '" + scratch.File("people.db") + "' already exists");
    t->Open();
    EXPECT_EQ(Raised([&] { t->RenameTable("y"); }).Message, "Cannot perform this operation on an open dataset");
    // The table is open in shared mode here, and emptying needs exclusive access, hence the
    // reopening below.
    EXPECT_EQ(Raised([&] { t->EmptyTable(); }).Code, DBIERR_NEEDEXCLACCESS);
    t->Close();
    t->SetExclusive(true);
    t->Open();
    t->EmptyTable();
    EXPECT_TRUE(t->IsEmpty());
    EXPECT_EQ(t->RecordCount(), 0);
    t->Close();
    t->DeleteTable();
    EXPECT_FALSE(t->Exists());
    // The second people family is still in the folder. If each remaining name starts with
    // "people", no staff file was left behind.
    for (const std::string& name : Folder(scratch.Path())) EXPECT_EQ(name.rfind("people", 0), 0u) << name;
}

TEST(EngineApi, DbiInitPointsTheSessionAtItsFolders) {
    tabletest::TScratch scratch;
    // The folder is made first because a table is created in it further down.
    ForceDirectories(scratch.File("work"));
    DBIEnv env;
    std::memset(&env, 0, sizeof env);
    std::strcpy(env.szWorkDir, scratch.File("work").c_str());
    std::strcpy(env.szIniFile, scratch.File("other.ini").c_str());
    Check(DbiInit(&env));
    // The session stores the folder with a trailing slash, although it was given without one.
    EXPECT_EQ(Session().WorkDir(), scratch.File("work/"));
    EXPECT_EQ(Session().ConfigFile(), scratch.File("other.ini"));
    // No environment keeps what is set.
    Check(DbiInit(nullptr));
    EXPECT_EQ(Session().WorkDir(), scratch.File("work/"));
    auto t = tabletest::Table("made.dbf");
    t->FieldDefs().Add("A", ftString, 3);
    t->CreateTable();
    // The table name has no folder of its own, so it is resolved against the new working folder.
    EXPECT_TRUE(FileExists(scratch.File("work/made.dbf")));
    t->Open();
    t->AppendRecord({"x"});
    Check(DbiSaveChanges(t->Handle()));
    EXPECT_EQ(DbiSaveChanges(nullptr), DBIERR_INVALIDHNDL);
}

TEST(EngineApi, HandlesAreCheckedAndErrorsKeepTheEngineMessage) {
    tabletest::TScratch scratch;
    CURProps props;
    // The address of a local gives a non-null pointer that the engine never handed out, so
    // refusing it takes more than a null check.
    int notAHandle = 0;
    EXPECT_EQ(DbiGetCursorProps(reinterpret_cast<hDBICur>(&notAHandle), props), DBIERR_INVALIDHNDL);
    hDBIObj out = nullptr;
    EXPECT_EQ(DbiGetObjFromObj(&notAHandle, objDATABASE, out), DBIERR_INVALIDHNDL);
    std::string dir;
    Check(DbiGetDirectory(nullptr, true, dir));
    EXPECT_EQ(dir, scratch.Path());
    // The same null handle worked above with the second argument true, where the session's folder
    // was returned; with false a database handle is required.
    EXPECT_EQ(DbiGetDirectory(nullptr, false, dir), DBIERR_INVALIDHNDL);
    EXPECT_EQ(DbiRegisterCallBack(nullptr, static_cast<CBType>(1), 0, 0, nullptr, LogProgress), DBIERR_NOTSUPPORTED);

    tabletest::CreatePeople("people.db");
    auto t = tabletest::Table("people");
    t->Open();
    Check(DbiGetCursorProps(t->Handle(), props));
    EXPECT_STREQ(props.szName, "people");
    EXPECT_EQ(props.iFields, 4);
    EXPECT_EQ(props.iIndexes, 3);
    // The sum of the four field widths, 44 bytes in all.
    EXPECT_EQ(props.iRecSize, 4 + 20 + 16 + 4);
    EXPECT_EQ(props.iKeySize, 4);
    EXPECT_TRUE(props.bIndexed);
    EXPECT_EQ(props.eShareMode, dbiOPENSHARED);
    EXPECT_FALSE(props.bProtected);
    EXPECT_EQ(DbiGetObjFromObj(t->Handle(), objCURSOR, out), DBIERR_NONE);
    EXPECT_EQ(out, t->Handle());
    // The lookup goes from a cursor to its database or to itself, but a database handle does not
    // lead to a cursor.
    EXPECT_EQ(DbiGetObjFromObj(t->DBHandle(), objCURSOR, out), DBIERR_INVALIDPARAM);

    // A second exclusive user of the open table is refused with the engine's words.
    auto other = tabletest::Table("people.db");
    other->SetExclusive(true);
    // The first component still has the table open in shared mode, so the conflict arises inside a
    // single process.
    auto raised = Raised([&] { other->Open(); });
    EXPECT_EQ(raised.Code, DBIERR_FILEBUSY);
    EXPECT_EQ(raised.ClassName, "EDBEngineError");
    EXPECT_NE(raised.Message.find(scratch.File("people.db")), std::string::npos) << raised.Message;
}
