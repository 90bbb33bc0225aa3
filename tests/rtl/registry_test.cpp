/*
 * Checks TRegistry and TRegIniFile against real folders: a key is a folder, and its values are
 * lines of a text file named .values inside it. The fixture points the user and machine roots into
 * a temporary folder before each test and resets them afterwards, because the roots are shared by
 * the whole process. Tests write through one object and read through another or straight from
 * disk, which pins down both the interface and the file format. Failures are provoked with a plain
 * file in a folder's place, a malformed line, a file size limit and competing processes.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "rtl/files.h"
#include "rtl/registry.h"
#include "temp_folder.h"

using namespace vcl;
using vcl::test::TTempFolder;

namespace {

using Lines = std::vector<String>;

Lines Items(const TStrings& strings) {
    Lines items;
    // Order and spelling are kept, so comparing with a Lines literal also catches a reordered
    // list.
    for (int i = 0; i < strings.Count(); ++i) items.push_back(strings.Strings(i));
    return items;
}

mode_t ModeOf(const String& path) {
    // Zeroed first, so that a failed stat yields mode 0 instead of garbage and the caller's
    // comparison fails as well.
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type bits: a folder with st_mode 040700 compares as 0700.
    return st.st_mode & 07777;
}

String ReadText(const String& path) {
    std::string data;
    EXPECT_TRUE(TryReadFile(path, data)) << path;
    return data;
}

// Expects `action` to raise ERegistryException with exactly `message`.
template <typename Action>
void ExpectRegistryError(Action action, const String& message) {
    // A missing exception is recorded without ending the test, so later checks still run. An
    // exception of another type passes through and is reported by the test framework.
    try {
        action();
        ADD_FAILURE() << "expected: " << message;
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

// Temp is a member, so the folder exists before SetUp runs and is still there during TearDown.
// Each test gets its own fixture object and thus its own empty roots.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { SetRegistryRoots(UserDir(), MachineDir()); }
    void TearDown() override { SetRegistryRoots("", ""); }
    // Lies two levels below the temporary folder, and the fixture creates neither level. Tests can
    // therefore see whether a lookup made folders and which mode the missing parents got.
    String UserDir() const { return Temp.Path() + "/user/registry"; }
    String MachineDir() const { return Temp.Path() + "/machine/registry"; }
    TTempFolder Temp;
};

} // namespace

TEST_F(Registry, ValuesRoundTripThroughAnotherObject) {
    // The zero byte, the newline and 0xFF would be cut short or altered if binary data were
    // handled as plain text.
    const unsigned char blob[] = {0, 1, 0xFF, '\n', 0x7F};
    {
        TRegistry reg;
        EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey("Software\\Zorva\\Demo", true));
        EXPECT_EQ(reg.CurrentPath(), "Software\\Zorva\\Demo");
        // Quotes, line breaks and backslashes would break a format that keeps one quoted value per
        // line, unless they are escaped on writing and restored on reading.
        reg.WriteString("Caption", "Orders \"2024\"\n\ttab\\end");
        reg.WriteString("", "the default value");
        reg.WriteExpandString("Path", "$HOME/data");
        reg.WriteInteger("Left", -123);
        reg.WriteBool("Visible", true);
        reg.WriteFloat("Ratio", 0.1);
        reg.WriteDateTime("Saved", 45292.75);
        reg.WriteCurrency("Price", Currency::FromRaw(123456));
        reg.WriteBinaryData("Blob", blob, sizeof blob);
        reg.WriteString("Unicode", "Grüße");
    }
    TRegistry reg;
    // A leading backslash makes the path start at the root. Lookup ignores case, while CurrentPath
    // repeats the caller's spelling without that backslash.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\zorva\\DEMO", false));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\zorva\\DEMO");
    EXPECT_EQ(reg.ReadString("caption"), "Orders \"2024\"\n\ttab\\end");
    EXPECT_EQ(reg.ReadString(""), "the default value");
    EXPECT_EQ(reg.ReadString("PATH"), "$HOME/data");
    EXPECT_EQ(reg.ReadInteger("Left"), -123);
    EXPECT_TRUE(reg.ReadBool("Visible"));
    // Compared exactly on purpose: 0.1 has no finite binary form, so a detour through rounded text
    // could show here.
    EXPECT_EQ(reg.ReadFloat("Ratio"), 0.1);
    EXPECT_EQ(reg.ReadDateTime("Saved"), 45292.75);
    // ReadDate hands back the stored value whole; the time fraction .75 is not cut off.
    EXPECT_EQ(reg.ReadDate("Saved"), 45292.75);
    EXPECT_EQ(reg.ReadCurrency("Price"), Currency::FromRaw(123456));
    EXPECT_EQ(reg.ReadString("Unicode"), "Grüße");
    unsigned char back[8] = {};
    ASSERT_EQ(reg.ReadBinaryData("Blob", back, sizeof back), 5);
    EXPECT_EQ(std::memcmp(back, blob, sizeof blob), 0);

    struct Info {
        String Name;
        TRegDataType Type;
        Integer Size;
    };
    // Text sizes count the terminator: Caption has 22 characters, giving 23, and "$HOME/data" has
    // 10, giving 11. A Boolean is stored as a 4-byte integer and a float as 8 raw bytes. A missing
    // value reports rdUnknown and -1 instead of raising.
    const Info infos[] = {
        {"Caption", rdString, 23}, {"Path", rdExpandString, 11}, {"Left", rdInteger, 4}, {"Visible", rdInteger, 4},
        {"Ratio", rdBinary, 8},    {"Blob", rdBinary, 5},        {"Missing", rdUnknown, -1},
    };
    for (const Info& info : infos) {
        SCOPED_TRACE(info.Name);
        EXPECT_EQ(reg.GetDataType(info.Name), info.Type);
        EXPECT_EQ(reg.GetDataSize(info.Name), info.Size);
    }
    TStringList names;
    reg.GetValueNames(names);
    // Names come back in the order of their first write, and the default value is listed under an
    // empty name.
    EXPECT_EQ(Items(names),
              (Lines{"Caption", "", "Path", "Left", "Visible", "Ratio", "Saved", "Price", "Blob", "Unicode"}));
}

TEST_F(Registry, KeysAreFoldersAndValuesAFilePrivateToTheUser) {
    const mode_t old = umask(0);  // the modes must not depend on the umask
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\a/b%c\\.hidden", true));
        reg.WriteString("Name", "x");
        reg.WriteInteger("Count", 42);
        const unsigned char bytes[] = {0xDE, 0xAD};
        reg.WriteBinaryData("Raw", bytes, 2);
        // Overwriting replaces the entry where it stands: the file checked below still starts with
        // Name, now holding y.
        reg.WriteString("Name", "y");
    }
    umask(old);
    // A slash in a key name becomes %2F, the percent sign itself %25 and a leading dot %2E.
    // Without the first, "a/b%c" would turn into two nested folders; the last keeps keys apart
    // from dot files such as .values.
    const String key = UserDir() + "/Software/a%2Fb%25c/%2Ehidden";
    // Every level is checked, since the missing parents of the root must be created as private as
    // the key itself.
    for (const String& folder : {Temp.Path() + "/user", UserDir(), UserDir() + "/Software", key}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(ModeOf(folder), 0700u);
    }
    EXPECT_EQ(ModeOf(key + "/.values"), 0600u);
    // Integers are written as eight hex digits, so 42 becomes 0000002a, and binary data as lower
    // case byte pairs separated by commas.
    EXPECT_EQ(ReadText(key + "/.values"), "\"Name\"=\"y\"\n\"Count\"=dword:0000002a\n\"Raw\"=hex:de,ad\n");

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software", false));
    TStringList names;
    reg.GetKeyNames(names);
    // Listing turns the escaped folder names back into key names, which can be passed to OpenKey
    // as they are.
    EXPECT_EQ(Items(names), (Lines{"a/b%c"}));
    ASSERT_TRUE(reg.OpenKey("a/b%c", false));
    reg.GetKeyNames(names);
    EXPECT_EQ(Items(names), (Lines{".hidden"}));
}

TEST_F(Registry, MissingValuesAndWrongTypesRaiseNamingTheKey) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\T", true));
    reg.WriteInteger("Number", 7);
    reg.WriteString("Text", "seven");
    const unsigned char four[] = {1, 2, 3, 4};
    reg.WriteBinaryData("Four", four, 4);
    // The key part shared by the messages below: root name, then the path as it was opened.
    const String key = " in key HKEY_CURRENT_USER\\Software\\T";

    // Text and binary reads treat a missing value as empty, while the number and date readers
    // raise, having no neutral result to return.
    EXPECT_EQ(reg.ReadString("Missing"), "") << "a missing string is empty";
    unsigned char buffer[2];
    EXPECT_EQ(reg.ReadBinaryData("Missing", buffer, 2), 0);
    ExpectRegistryError([&] { reg.ReadInteger("Missing"); }, "Failed to get data for 'Missing'" + key);
    ExpectRegistryError([&] { reg.ReadBool("Missing"); }, "Failed to get data for 'Missing'" + key);
    ExpectRegistryError([&] { reg.ReadFloat("Missing"); }, "Failed to get data for 'Missing'" + key);
    ExpectRegistryError([&] { reg.ReadDateTime("Missing"); }, "Failed to get data for 'Missing'" + key);
    ExpectRegistryError([&] { reg.ReadCurrency("Missing"); }, "Failed to get data for 'Missing'" + key);
    ExpectRegistryError([&] { reg.ReadString("Number"); }, "Invalid data type for 'Number'" + key);
    ExpectRegistryError([&] { reg.ReadInteger("Text"); }, "Invalid data type for 'Text'" + key);
    ExpectRegistryError([&] { reg.ReadFloat("Number"); }, "Invalid data type for 'Number'" + key);
    // A float needs its 8 stored bytes, so 4 bytes of binary data count as the wrong type. The
    // next line shows the same error for a 2-byte buffer facing 4 bytes: the data is refused, not
    // truncated.
    ExpectRegistryError([&] { reg.ReadFloat("Four"); }, "Invalid data type for 'Four'" + key);
    ExpectRegistryError([&] { reg.ReadBinaryData("Four", buffer, 2); }, "Invalid data type for 'Four'" + key);
    ExpectRegistryError([&] { reg.ReadBinaryData("Text", buffer, 2); }, "Invalid data type for 'Text'" + key);

    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\T"));
    EXPECT_EQ(reg.ReadInteger("Number"), 7);
    // On a read-only key a write raises with the reason appended, whereas DeleteValue just returns
    // false.
    ExpectRegistryError([&] { reg.WriteInteger("Number", 8); },
                        "Failed to set data for 'Number'" + key + ": the key is open read-only");
    EXPECT_FALSE(reg.DeleteValue("Number"));
    reg.CloseKey();
    EXPECT_EQ(reg.CurrentPath(), "");
    // With no key open there is no path to name, so the message has no "in key" part.
    ExpectRegistryError([&] { reg.WriteString("Text", "x"); }, "Failed to set data for 'Text': no key is open");
    EXPECT_FALSE(reg.DeleteValue("Text"));
    EXPECT_FALSE(reg.ValueExists("Text"));
}

TEST_F(Registry, OpeningCreatingAndDeletingKeys) {
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("Software"));
    EXPECT_TRUE(reg.KeyExists("")) << "the root always exists";
    EXPECT_FALSE(reg.OpenKey("Software\\Missing", false));
    EXPECT_FALSE(DirectoryExists(UserDir())) << "looking creates nothing";

    EXPECT_TRUE(reg.CreateKey("Software\\Zorva\\Grids"));
    EXPECT_EQ(reg.CurrentPath(), "") << "CreateKey does not open";
    // From here on, relative paths start at Software\Zorva; a leading backslash still means the
    // root.
    ASSERT_TRUE(reg.OpenKey("Software\\Zorva", false));
    EXPECT_FALSE(reg.OpenKey("Nowhere", false));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Zorva") << "a failed open keeps the open key";
    EXPECT_TRUE(reg.KeyExists("grids")) << "relative to the open key";
    EXPECT_TRUE(reg.KeyExists("\\Software\\Zorva\\Grids"));
    EXPECT_FALSE(reg.KeyExists("\\Grids"));
    for (const char* name : {"beta", "Alpha", "gamma", "_under", "Zeta"}) EXPECT_TRUE(reg.CreateKey(name));
    TStringList names;
    reg.GetKeyNames(names);
    // The underscore (0x5F) lies between 'Z' (0x5A) and 'a' (0x61). Folding to upper case puts
    // _under last; folding to lower case would put it first.
    EXPECT_EQ(Items(names), (Lines{"Alpha", "beta", "gamma", "Grids", "Zeta", "_under"}))
        << "sorted by their upper case";
    EXPECT_TRUE(reg.HasSubKeys());
    reg.WriteString("One", "1");
    reg.WriteString("Two", "22");
    TRegKeyInfo info;
    ASSERT_TRUE(reg.GetKeyInfo(info));
    // The longest of the six subkeys is _under with 6 characters. Both value names have 3, and the
    // longest data is "22" plus its terminator, also 3.
    EXPECT_EQ(info.NumSubKeys, 6);
    EXPECT_EQ(info.MaxSubKeyLen, 6);
    EXPECT_EQ(info.NumValues, 2);
    EXPECT_EQ(info.MaxValueLen, 3);
    EXPECT_EQ(info.MaxDataLen, 3);

    ASSERT_TRUE(reg.OpenKey("Grids\\Orders\\Columns", true));
    reg.WriteInteger("Count", 3);
    EXPECT_EQ(reg.CurrentPath(), "Software\\Zorva\\Grids\\Orders\\Columns");
    EXPECT_FALSE(reg.HasSubKeys());
    // Deletes the whole subtree, including the key that reg has open at this moment. The object
    // keeps its path, but the write below must raise and not bring the folder back.
    EXPECT_TRUE(reg.DeleteKey("\\software\\zorva\\GRIDS"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Zorva\\Grids"));
    ExpectRegistryError([&] { reg.WriteInteger("Count", 4); },
                        "Failed to set data for 'Count' in key HKEY_CURRENT_USER\\Software\\Zorva\\Grids\\Orders\\"
                        "Columns: the key has been deleted");
    // The key is already gone, so the result is false. The root and an empty name are refused in
    // the same way.
    EXPECT_FALSE(reg.DeleteKey("\\Software\\Zorva\\Grids"));
    EXPECT_FALSE(reg.DeleteKey("\\"));
    EXPECT_FALSE(reg.DeleteKey(""));
    // The absolute path is needed to get away from the deleted key.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Zorva", false));
    reg.GetKeyNames(names);
    EXPECT_EQ(Items(names), (Lines{"Alpha", "beta", "gamma", "Zeta", "_under"}));
    // directory_iterator leaves out "." and ".." but does show .values, hence 5 + 1 = 6.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(UserDir() + "/Software/Zorva"), {}), 6)
        << "five keys and the values, no leftovers of the deletion";
}

TEST_F(Registry, ValueNamesIgnoreCaseAndKeepTheirSpelling) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\V", true));
    reg.WriteString("WindowLeft", "1");
    // Matches WindowLeft despite the case: the entry keeps its place and first spelling, while its
    // value and type change from text to integer.
    reg.WriteInteger("WINDOWLEFT", 2);
    reg.WriteString("Other", "x");
    TStringList names;
    reg.GetValueNames(names);
    EXPECT_EQ(Items(names), (Lines{"WindowLeft", "Other"}));
    EXPECT_EQ(reg.ReadInteger("windowleft"), 2) << "the type follows the last write";

    // The renamed entry stays in first place and takes the new spelling. A missing source, as in
    // the third call, is ignored without an exception.
    reg.RenameValue("windowleft", "Left");
    reg.RenameValue("Other", "Left");  // taken: nothing happens
    reg.RenameValue("Missing", "Gone");
    reg.GetValueNames(names);
    EXPECT_EQ(Items(names), (Lines{"Left", "Other"}));
    EXPECT_TRUE(reg.DeleteValue("LEFT"));
    EXPECT_FALSE(reg.DeleteValue("Left"));
    EXPECT_FALSE(reg.ValueExists("left"));
    EXPECT_TRUE(reg.ValueExists("other"));
}

TEST_F(Registry, RootsAreSeparateFolders) {
    TRegistry reg;
    // Keys made under this root land in Software\Classes of the machine root, which is where the
    // second half of the check looks for them.
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    for (const char* name : {"Sheet.Application", "Sheet.Workbook", "Text.Document"}) EXPECT_TRUE(reg.CreateKey(name));
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("Software\\Classes", false));
    TStringList names;
    reg.GetKeyNames(names);
    EXPECT_EQ(Items(names), (Lines{"Sheet.Application", "Sheet.Workbook", "Text.Document"}));
    EXPECT_TRUE(DirectoryExists(MachineDir() + "/Software/Classes/Sheet.Workbook"));
    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_EQ(reg.CurrentPath(), "") << "changing the root closes the key";
    EXPECT_FALSE(reg.KeyExists("Software\\Classes"));

    // A root handle other than the three used above: opening fails even when creation is allowed,
    // and the root path itself does not exist.
    reg.SetRootKey(0x80000004);
    EXPECT_FALSE(reg.OpenKey("Software", true));
    EXPECT_FALSE(reg.KeyExists(""));

    // Without redirection the roots follow the XDG folders.
    SetRegistryRoots("", "");
    setenv("XDG_CONFIG_HOME", (Temp.Path() + "/xdg-user").c_str(), 1);
    // The first entry of this colon-separated list becomes the machine root, so /etc/xdg is not
    // written to.
    setenv("XDG_CONFIG_DIRS", (Temp.Path() + "/xdg-machine:/etc/xdg").c_str(), 1);
    TRegistry xdg;
    EXPECT_TRUE(xdg.CreateKey("Software\\Mine"));
    xdg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(xdg.CreateKey("Software\\Shared"));
    // The environment belongs to the whole process and would otherwise leak into later tests.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
    EXPECT_TRUE(DirectoryExists(Temp.Path() + "/xdg-user/zorva/registry/Software/Mine"));
    EXPECT_TRUE(DirectoryExists(Temp.Path() + "/xdg-machine/zorva/registry/Software/Shared"));
}

TEST_F(Registry, KeysThatCannotBeMadeFailCleanly) {
    // A file where a parent folder is needed makes creation fail for every user, root included,
    // which missing permissions would not.
    std::ofstream(Temp.Path() + "/plain-file") << "x";
    SetRegistryRoots(UserDir(), Temp.Path() + "/plain-file/registry");
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // OpenKey answers false for the same obstacle that makes CreateKey raise with the system's
    // error text.
    EXPECT_FALSE(reg.OpenKey("Software", true));
    ExpectRegistryError([&] { reg.CreateKey("Software\\Zorva"); }, "Failed to create key Software\\Zorva: Not a directory");
    EXPECT_FALSE(reg.KeyExists("Software"));
}

TEST_F(Registry, ObjectsSharingAKeyKeepEachOthersChanges) {
    TRegistry first, second;
    ASSERT_TRUE(first.OpenKey("Software\\Shared", true));
    ASSERT_TRUE(second.OpenKey("Software\\Shared", false));
    first.WriteInteger("A", 1);
    second.WriteInteger("B", 2);
    // B was added through the other object after this one wrote A. Writing back a stale copy here
    // would lose B, so each write has to start from the current file.
    first.WriteInteger("C", 3);
    EXPECT_EQ(second.ReadInteger("C"), 3);
    TStringList names;
    first.GetValueNames(names);
    EXPECT_EQ(Items(names), (Lines{"A", "B", "C"}));
    // Turning lazy writing off must not change what the other object sees.
    second.SetLazyWrite(false);
    second.WriteInteger("A", 10);
    EXPECT_EQ(first.ReadInteger("A"), 10);
}

TEST_F(Registry, DamagedKeyFileIsReportedWithItsLine) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Damaged", true));
    reg.WriteString("Good", "1");
    const String file = UserDir() + "/Software/Damaged/.values";
    std::ofstream(file, std::ios::app) << "; a comment\n\n\"Bad\"=dword:12\n";
    // Good itself is intact, yet one malformed line makes the whole file unreadable.
    ExpectRegistryError([&] { reg.ReadString("Good"); },
                        "Registry key file \"" + file + "\" is damaged at line 4");
    // A write has to read the file first and stops there; rewriting it would drop the line that
    // could not be parsed.
    ExpectRegistryError([&] { reg.WriteString("Good", "2"); },
                        "Registry key file \"" + file + "\" is damaged at line 4");
    EXPECT_EQ(ReadText(file), "\"Good\"=\"1\"\n; a comment\n\n\"Bad\"=dword:12\n") << "nothing was written over it";
}

TEST_F(Registry, FailedWriteKeepsTheKeyAsItWas) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Big", true));
    reg.WriteString("Small", "kept");

    struct sigaction ignore {}, previousAction {};
    // By default SIGXFSZ ends the process. When it is ignored, the oversized write fails with
    // EFBIG and can be reported as an exception.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previousAction);
    rlimit previousLimit{};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit small = previousLimit;
    // Lowers just the soft limit, which an unprivileged process may raise again up to the hard
    // one. The 4000 characters written below cannot fit into 1024 bytes.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Kept for checking after the limit is lifted, since a failure report written to a file could
    // hit the limit too.
    String message;
    try {
        reg.WriteString("Huge", String(4000, 'x'));
    } catch (const ERegistryException& e) {
        message = e.Message();
    }
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    sigaction(SIGXFSZ, &previousAction, nullptr);

    EXPECT_EQ(message, String("Failed to set data for 'Huge' in key HKEY_CURRENT_USER\\Software\\Big: ") +
                           std::strerror(EFBIG));
    EXPECT_EQ(reg.ReadString("Small"), "kept");
    EXPECT_FALSE(reg.ValueExists("Huge"));
    // A count of 1 shows that the failed write left no partial or temporary file beside .values.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(UserDir() + "/Software/Big"), {}), 1)
        << "only the values file";
}

TEST_F(Registry, RegIniFileMapsSectionsToSubKeys) {
    {
        TRegIniFile ini("Software\\Zorva\\Demo");
        EXPECT_EQ(ini.FileName(), "Software\\Zorva\\Demo");
        EXPECT_EQ(ini.CurrentPath(), "Software\\Zorva\\Demo");
        ini.WriteString("Main", "Caption", "Orders");
        ini.WriteInteger("Main", "Left", -5);
        ini.WriteBool("Main", "Visible", true);
        ini.WriteString("Grid", "Width", "wide");
        // An empty section name means the key of the ini object itself, not a subkey.
        ini.WriteInteger("", "Version", 2);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Zorva\\Demo\\Main", false));
    EXPECT_EQ(reg.GetDataType("Left"), rdString) << "TRegIniFile writes numbers as text";
    EXPECT_EQ(reg.ReadString("Left"), "-5");
    EXPECT_EQ(reg.ReadString("Visible"), "1");
    // Stores a real integer next to the textual ones, so that ReadInteger is tested on both forms.
    reg.WriteInteger("Top", 40);

    TRegIniFile ini("Software\\Zorva\\Demo");
    EXPECT_EQ(ini.ReadString("main", "CAPTION", "?"), "Orders");
    EXPECT_EQ(ini.ReadInteger("Main", "Left", 0), -5);
    EXPECT_EQ(ini.ReadInteger("Main", "Top", 0), 40) << "integer values are read too";
    EXPECT_EQ(ini.ReadInteger("Grid", "Width", 9), 9) << "text that is no number gives the default";
    EXPECT_TRUE(ini.ReadBool("Main", "Visible", false));
    EXPECT_EQ(ini.ReadString("Main", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("NoSection", "Caption", "dflt"), "dflt");
    EXPECT_FALSE(ini.KeyExists("NoSection")) << "reading creates no section";
    EXPECT_EQ(ini.ReadInteger("", "Version", 0), 2);

    TStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(Items(list), (Lines{"Grid", "Main"}));
    ini.ReadSection("Main", list);
    // The order is that of writing, so Top, added through TRegistry, comes last.
    EXPECT_EQ(Items(list), (Lines{"Caption", "Left", "Visible", "Top"}));
    ini.ReadSectionValues("Grid", list);
    EXPECT_EQ(Items(list), (Lines{"Width=wide"}));
    ini.ReadSection("NoSection", list);
    EXPECT_EQ(list.Count(), 0);

    ini.DeleteKey("Main", "Caption");
    ini.DeleteKey("Main", "Missing");
    ini.DeleteKey("NoSection", "Caption");
    EXPECT_EQ(ini.ReadString("Main", "Caption", "gone"), "gone");
    ini.EraseSection("Grid");
    // Must do nothing: an empty section is the object's own key, and erasing it would take every
    // other section along.
    ini.EraseSection("");
    ini.ReadSections(list);
    EXPECT_EQ(Items(list), (Lines{"Main"}));
    EXPECT_TRUE(ini.KeyExists("\\Software\\Zorva\\Demo")) << "erasing the empty section removes nothing";
}

TEST_F(Registry, ClearingHistoryListsLeavesTheirKeysAndOtherValues) {
    {
        TRegIniFile ide("Software\\Vendor\\IDE\\5.0");
        for (const char* section : {"Closed Files", "Closed Projects"})
            for (int i = 0; i < 3; ++i) ide.WriteString(section, "File_" + std::to_string(i), "/p/" + std::to_string(i));
        ide.WriteString("Editor", "Font", "Courier");
        ide.WriteString("", "RootValue", "x");
    }
    {
        TRegIniFile ide("Software\\Vendor\\IDE\\5.0");
        TStringList names;
        for (const char* section : {"Closed Files", "Closed Projects"}) {
            ide.ReadSection(section, names);
            // names is a copy taken beforehand, so deleting values does not shift the index.
            for (int i = 0; i < names.Count(); ++i) ide.DeleteKey(section, names.Strings(i));
        }
        ide.CloseKey();
    }
    TRegIniFile ide("Software\\Vendor\\IDE\\5.0");
    TStringList list;
    ide.ReadSections(list);
    // A section that has lost its last value is still a key and stays in the list.
    EXPECT_EQ(Items(list), (Lines{"Closed Files", "Closed Projects", "Editor"}));
    ide.ReadSection("Closed Files", list);
    EXPECT_EQ(list.Count(), 0);
    ide.ReadSection("Closed Projects", list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(ide.ReadString("Editor", "Font", ""), "Courier");
    EXPECT_EQ(ide.ReadString("", "RootValue", ""), "x");
}

TEST_F(Registry, RegIniFileWithoutItsKeyTouchesNothingElse) {
    std::ofstream(Temp.Path() + "/plain-file") << "x";
    SetRegistryRoots(Temp.Path() + "/plain-file/registry", MachineDir());
    TRegIniFile ini("Software\\Nowhere");
    // The constructor did not raise although its key could not be created; the empty path shows
    // that no key is open. Reads then give defaults, erasing does nothing and a write raises.
    EXPECT_EQ(ini.CurrentPath(), "");
    EXPECT_EQ(ini.ReadString("S", "k", "dflt"), "dflt");
    ExpectRegistryError([&] { ini.WriteString("S", "k", "v"); }, "Failed to set data for 'k': cannot create key S");
    ini.EraseSection("S");
    TStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(Registry, ConcurrentProcessesLoseNoValues) {
    constexpr int Writers = 4, ValuesEach = 20;
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                TRegistry reg;
                if (!reg.OpenKey("Software\\Race", true)) _exit(2);
                // Each writer uses its own names, so the processes do not overwrite each other and
                // the file must end up with 4 * 20 = 80 values. A read-modify-write without mutual
                // exclusion would lose some.
                for (int v = 0; v < ValuesEach; ++v) reg.WriteInteger("v" + std::to_string(w) + "_" + std::to_string(v), v);
            } catch (...) {
                rc = 1;
            }
            // _exit keeps the child from returning into the test framework or running the
            // fixture's cleanup, which would delete the folder the others are using.
            _exit(rc);
        }
        children.push_back(pid);
    }
    // All writers must have finished before the values are counted.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Race", false));
    TStringList names;
    reg.GetValueNames(names);
    EXPECT_EQ(names.Count(), Writers * ValuesEach);
    EXPECT_EQ(reg.ReadInteger("v2_19"), 19);
}
