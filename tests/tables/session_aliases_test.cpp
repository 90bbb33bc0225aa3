// The session: aliases kept in the user's alias file, passwords kept in memory only,
// database names, and the lists of tables.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/sql/aliases.h"
#include "rtl/files.h"
#include "ttable_fixtures.h"

using namespace vcl;
using tabletest::Raised;

namespace {

// Drives the shared Session() object through its public calls and checks saved aliases, the
// folders behind database names, table lists and passwords. The tests first set up a TScratch
// folder and build their file paths from it. Results come back in string lists, which Lines joins
// with '|' so that one comparison covers contents and order. Raised captures the message, class or
// code of an expected error, while Read and Mode look at the files themselves.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Mode(const std::string& path) {
    struct stat st {};
    // -1 matches no permission value, so a missing file fails the comparison.
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
}

std::string Lines(TStrings& list) {
    std::string out;
    // The separator goes between items only, so an empty list gives an empty string.
    for (int i = 0; i < list.Count(); ++i) out += (i ? "|" : "") + list.Strings(i);
    return out;
}

} // namespace

TEST(SessionAliases, AliasesAreSavedToAPrivateFileAndReadBack) {
    tabletest::TScratch scratch;
    ForceDirectories(scratch.File("data/demo"));
    Session().AddStandardAlias("Demo", scratch.File("data/demo"), "dbase");
    Session().AddStandardAlias("archive", scratch.File("data"), "");
    TStringList params;
    params.Add("PATH=" + scratch.File("data"));
    params.Add("ENABLE BCD=FALSE");
    Session().AddAlias("Bcd Off", "STANDARD", params);
    // Added only so that the saved file can be searched for it later.
    Session().AddPassword("never-written");

    TStringList names;
    Session().GetAliasNames(names);
    // The list is sorted without regard to case, not kept in the order of adding: Demo was first
    // in.
    EXPECT_EQ(Lines(names), "archive|Bcd Off|Demo");
    Session().GetAliasParams("DEMO", params);
    // The old contents of params are replaced, not added to. The driver was given as "dbase" and
    // comes back in capitals.
    EXPECT_EQ(Lines(params), "PATH=" + scratch.File("data/demo") + "|DEFAULT DRIVER=DBASE");
    EXPECT_EQ(Session().GetAliasDriverName("demo"), "STANDARD");
    EXPECT_TRUE(Session().IsAlias("Bcd off"));

    TStringList change;
    // An empty value removes the parameter. LANGDRIVER is added, and PATH stays because the change
    // does not mention it.
    change.Add("DEFAULT DRIVER=");
    change.Add("LANGDRIVER=ascii");
    Session().ModifyAlias("Demo", change);
    Session().GetAliasParams("Demo", params);
    EXPECT_EQ(Lines(params), "PATH=" + scratch.File("data/demo") + "|LANGDRIVER=ascii");
    // Deleted before saving, so the name must be absent once the file is read again.
    Session().DeleteAlias("archive");

    Session().SaveConfigFile();
    const std::string file = scratch.File("config/dbengine.ini");
    // Only the owner may read or write the file, and only the owner may enter its folder.
    EXPECT_EQ(Mode(file), 0600);
    EXPECT_EQ(Mode(scratch.File("config")), 0700);
    std::string text = Read(file);
    EXPECT_EQ(text.find("never-written"), std::string::npos);
    EXPECT_NE(text.find("[Alias:Demo]"), std::string::npos) << text;

    // Another session start reads what was saved.
    Session().SetConfigFile(file);
    Session().GetAliasNames(names);
    EXPECT_EQ(Lines(names), "Bcd Off|Demo");
    Session().GetAliasParams("Bcd Off", params);
    EXPECT_EQ(Lines(params), "PATH=" + scratch.File("data") + "|ENABLE BCD=FALSE");
    TStringList sqlParams;
    sqlParams.Add("PATH=" + scratch.File("remote.sqlite"));
    // SQL aliases live in a list of their own, and GetDatabaseNames merges them with the
    // session's.
    SqlAliases().Add("Remote", "SQLITE", sqlParams);
    Session().GetDatabaseNames(names);
    // Taken out once the names are fetched, so Remote does not stay behind for later tests.
    SqlAliases().Delete("Remote");
    EXPECT_EQ(Lines(names), "Bcd Off|Demo|Remote");
}

TEST(SessionAliases, BadNamesAndParametersAreRefusedWithTheReason) {
    tabletest::TScratch scratch;
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    TStringList bad;
    // A single item with a line break inside. Written out as it stands, it would become two lines
    // in the alias file.
    bad.Add("PATH=/tmp\nEVIL=1");
    TStringList type;
    type.Add("TYPE=OTHER");
    // Has to exist for the duplicate case below, where "DEMO" also shows that names are compared
    // without regard to case.
    Session().AddStandardAlias("Demo", scratch.Path(), "");
    // SQLITE is refused here although SqlAliases takes it, because AddAlias on the session does
    // not know that driver.
    const Case cases[] = {
        {[] { Session().AddStandardAlias("", "/tmp", ""); }, "Invalid alias name ''"},
        {[] { Session().AddStandardAlias(" lead", "/tmp", ""); }, "Invalid alias name ' lead'"},
        {[] { Session().AddStandardAlias("a]b", "/tmp", ""); }, "Invalid alias name 'a]b'"},
        {[] { Session().AddStandardAlias("a=b", "/tmp", ""); }, "Invalid alias name 'a=b'"},
        {[] { Session().AddStandardAlias("DEMO", "/tmp", ""); }, "Alias 'DEMO' already exists"},
        {[] { Session().AddStandardAlias("x", "/tmp", "ORACLE"); }, "Unknown driver 'ORACLE'"},
        {[&] { Session().AddAlias("y", "STANDARD", bad); }, "Invalid parameter 'PATH=/tmp\nEVIL=1' for alias 'y'"},
        {[&] { Session().AddAlias("y", "STANDARD", type); }, "Invalid parameter 'TYPE=OTHER' for alias 'y'"},
        {[&] { Session().AddAlias("y", "SQLITE", type); }, "Unknown driver 'SQLITE'"},
        {[] { Session().DeleteAlias("nope"); }, "Unknown alias 'nope'"},
        {[] { TStringList l; Session().GetAliasParams("nope", l); }, "Unknown alias 'nope'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto raised = Raised(c.call);
        EXPECT_EQ(raised.Message, c.message);
        EXPECT_EQ(raised.ClassName, "EDatabaseError");
    }
    TStringList names;
    Session().GetAliasNames(names);
    // None of the refused calls may leave a partial alias such as x or y behind.
    EXPECT_EQ(Lines(names), "Demo");
}

TEST(SessionDatabases, ADatabaseNameIsAnAliasAFolderOrTheWorkFolder) {
    tabletest::TScratch scratch;
    ForceDirectories(scratch.File("sub"));
    Session().AddStandardAlias("Stock", scratch.File("sub"), "DBASE");
    struct Case {
        std::string name;
        std::string directory;
    };
    // In order: the empty name gives the work folder, then an alias in other case, a folder
    // relative to the work folder and an absolute path. The folders come back with a closing slash
    // even when given without one.
    const Case cases[] = {
        {"", scratch.Path()}, {"stock", scratch.File("sub/")}, {"sub", scratch.File("sub/")},
        {scratch.File("sub"), scratch.File("sub/")},
    };
    for (const Case& c : cases) EXPECT_EQ(Session().DatabaseDirectory(c.name), c.directory) << c.name;
    EXPECT_EQ(Raised([] { Session().DatabaseDirectory("nowhere"); }).Message,
              "Unknown database 'nowhere': it is neither an alias nor a folder");
    // An alias may point to a missing folder. The error comes only when the name is resolved.
    Session().AddStandardAlias("Gone", scratch.File("gone"), "");
    EXPECT_EQ(Raised([] { Session().DatabaseDirectory("Gone"); }).Message,
              "The folder '" + scratch.File("gone") + "' of alias 'Gone' does not exist");

    // The alias's default driver decides the type of a new table named without extension.
    auto t = tabletest::Table("items");
    t->SetDatabaseName("Stock");
    t->FieldDefs().Add("NAME", ftString, 8);
    t->CreateTable();
    // "items" has no extension, so Stock's DBASE driver makes it items.dbf.
    EXPECT_TRUE(FileExists(scratch.File("sub/items.dbf")));
    t->Open();
    t->AppendRecord({"bolt"});
    std::string dir;
    Check(DbiGetDirectory(t->DBHandle(), false, dir));
    EXPECT_EQ(dir, scratch.File("sub/"));
    // The table is still open here, and its database name can change only while it is closed.
    EXPECT_EQ(Raised([&] { t->SetDatabaseName("other"); }).Message, "Cannot perform this operation on an open dataset");
}

TEST(SessionTables, GetTableNamesListsTheTablesThatMatch) {
    tabletest::TScratch scratch;
    for (const char* name : {"orders.db", "Customers.dbf", "customers.db", "parts.dbf"}) {
        auto t = tabletest::Table(name);
        t->FieldDefs().Add("A", ftString, 4);
        t->CreateTable();
    }
    std::ofstream(scratch.File("notes.txt")) << "not a table";
    // Has a table's extension but no name in front of it, so it must not be listed.
    std::ofstream(scratch.File(".db")) << "no name";
    struct Case {
        const char* pattern;
        bool extensions;
        const char* listed;
    };
    // Patterns ignore case and apply to the extension too, as *.DBF shows. Without extensions the
    // two customer tables stay separate entries, and their order changes: customers.db sorts
    // before Customers.dbf, but Customers before customers.
    const Case cases[] = {
        {"", true, "customers.db|Customers.dbf|orders.db|parts.dbf"},
        {"*", false, "Customers|customers|orders|parts"},
        {"cust*", false, "Customers|customers"},
        {"*.DBF", true, "Customers.dbf|parts.dbf"},
        {"?arts", true, "parts.dbf"},
        {"x*", true, ""},
    };
    TStringList list;
    for (const Case& c : cases) {
        // The same list is passed each time, so a call must replace its contents; x* has to leave
        // it empty.
        Session().GetTableNames("", c.pattern, c.extensions, false, list);
        EXPECT_EQ(Lines(list), c.listed) << c.pattern;
    }
}

TEST(SessionPasswords, PasswordsAreHeldOnceAndRemovedOnRequest) {
    tabletest::TScratch scratch;
    tabletest::CreatePeople("people.db");
    std::string bytes = Read(scratch.File("people.db"));
    // With this byte changed the engine asks for a password on opening, as the first check below
    // shows.
    bytes[0x5C] = 0x01;
    std::ofstream(scratch.File("people.db"), std::ios::binary | std::ios::trunc) << bytes;
    auto t = tabletest::Table("people.db");
    // The session offers what it holds: the engine gets past its password check only then.
    auto code = [&] { return Raised([&] { t->Open(); }).Code; };
    EXPECT_EQ(code(), DBIERR_INVALIDPASSWORD);
    Session().AddPassword("one");
    Session().AddPassword("one");
    // The password is not proved right by this: the open still fails, but with a later error,
    // which shows that the password check was passed.
    EXPECT_EQ(code(), DBIERR_NOTSUPPORTED);
    // "one" was added twice, and a single removal must be enough. Had it been held twice, the next
    // open would give DBIERR_NOTSUPPORTED again.
    Session().RemovePassword("one");
    EXPECT_EQ(code(), DBIERR_INVALIDPASSWORD);
    Session().AddPassword("two");
    Session().AddPassword("three");
    Session().RemoveAllPasswords();
    EXPECT_EQ(code(), DBIERR_INVALIDPASSWORD);
}
