/*
 * Checks TIniFile and TMemIniFile against real files, each test working in a temporary folder. The
 * usual path is to write through an ini object or WriteText, then compare the file's bytes through
 * ReadText and the values through the typed reads, so that format and meaning are both pinned.
 * Some tests change state shared by the whole process: the global formats, the ini folder, an
 * environment variable, a signal action and the file size limit. Later tests depend on that state,
 * so TSavedFormats puts the formats back and the tests handle the rest by hand.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/formatsettings.h"
#include "rtl/inifiles.h"
#include "temp_folder.h"

using namespace vcl;
using vcl::test::TTempFolder;

namespace {

// Binary mode puts the bytes on disk as given, which the tests with \r\n and a byte order mark
// rely on. The stream closes on return, so the text is in the file before the caller's next step.
void WriteText(const String& path, const String& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

String ReadText(const String& path) {
    std::string data;
    // A failed read is recorded without ending the test, and the caller then compares whatever
    // data holds. ASSERT_TRUE would not compile here, as it returns without a value.
    EXPECT_TRUE(TryReadFile(path, data)) << path;
    return data;
}

std::vector<String> Items(const TStrings& strings) {
    std::vector<String> items;
    for (int i = 0; i < strings.Count(); ++i) items.push_back(strings.Strings(i));
    return items;
}

using Lines = std::vector<String>;

// Restores the global formats after a test changed them.
class TSavedFormats {
public:
    // The copy is taken at construction, so the object has to be declared before the first change.
    // Its destructor also runs when a failed ASSERT leaves the test early.
    TSavedFormats() : FSaved(FormatSettings()) {}
    ~TSavedFormats() { FormatSettings() = FSaved; }

private:
    TFormatSettings FSaved;
};

// Thirteen lines with the cases a rewrite can damage: spaces around the equals sign and after a
// value, a comment between two keys, a comment above a header, and a line that is neither key nor
// comment.
const char* const Layout =
    "; grid layout\n"
    "\n"
    "[Column0]\n"
    "Fieldname = CustNo   \n"
    "Width=64\n"
    "; the title shown\n"
    "Title=Customer\n"
    "\n"
    "; second column\n"
    "[Column1]\n"
    "Fieldname=Company\n"
    "not a key line\n"
    "\n";

} // namespace

TEST(IniFile, ValuesRoundTripAcrossReopenWithoutRegardToCase) {
    TTempFolder temp;
    const String path = temp.Path() + "/app.ini";
    {
        // The inner scope destroys the writing object, so the reads further down come from a
        // second object that has to load the file.
        TIniFile ini(path);
        ini.WriteString("Main", "Caption", "  Orders & Items  ");
        ini.WriteInteger("Main", "Left", -120);
        ini.WriteBool("Main", "Visible", true);
        ini.WriteFloat("Main", "Ratio", 0.125);
        ini.WriteString("Other", "Empty", "");
    }
    // The outer spaces of the caption are already gone from the file, so trimming shows up in the
    // stored text and not just in the read. A blank line separates the sections, and an empty
    // value keeps its equals sign.
    EXPECT_EQ(ReadText(path), "[Main]\nCaption=Orders & Items\nLeft=-120\nVisible=1\nRatio=0.125\n\n[Other]\nEmpty=\n");

    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("MAIN", "caption", "?"), "Orders & Items");
    EXPECT_EQ(ini.ReadInteger("main", "LEFT", 0), -120);
    EXPECT_TRUE(ini.ReadBool("Main", "visible", false));
    EXPECT_EQ(ini.ReadFloat("Main", "Ratio", 0), 0.125);
    EXPECT_EQ(ini.ReadString("Other", "Empty", "default"), "") << "an empty value is not a missing one";
    EXPECT_EQ(ini.ReadString("Other", "Missing", "default"), "default");
    EXPECT_EQ(ini.ReadString("Nowhere", "Caption", "default"), "default");
    EXPECT_EQ(ini.ReadString(" Main ", " Caption ", "?"), "Orders & Items") << "names are trimmed too";

    ini.WriteString("main", "CAPTION", "Renamed");
    // 23 characters cover the header and the first key: 7 for "[Main]" and 16 for
    // "Caption=Renamed", line ends included.
    EXPECT_EQ(ReadText(path).substr(0, 23), "[Main]\nCaption=Renamed\n") << "the stored spelling stays";
}

TEST(IniFile, RewritingKeepsCommentsBlankLinesAndOrder) {
    TTempFolder temp;
    const String path = temp.Path() + "/grid.ini";
    WriteText(path, Layout);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Column0", "Fieldname", ""), "CustNo");

    // An existing key is changed on its own line, while a new key goes right after the last key of
    // its section. Color therefore lands before the blank line, and the new Title before "not a
    // key line". The layout already ends in a blank line, so no second one is added ahead of
    // [Column2].
    ini.WriteInteger("Column0", "Width", 80);
    ini.WriteInteger("Column0", "Color", -2147483643);
    ini.WriteString("Column1", "Title", "Company");
    ini.WriteString("Column2", "Fieldname", "Phone");
    EXPECT_EQ(ReadText(path),
              "; grid layout\n"
              "\n"
              "[Column0]\n"
              "Fieldname = CustNo   \n"
              "Width=80\n"
              "; the title shown\n"
              "Title=Customer\n"
              "Color=-2147483643\n"
              "\n"
              "; second column\n"
              "[Column1]\n"
              "Fieldname=Company\n"
              "Title=Company\n"
              "not a key line\n"
              "\n"
              "[Column2]\n"
              "Fieldname=Phone\n");

    // Deleting a key takes out its line alone: the comment that stood above Title stays and now
    // sits above Color. Erasing a section removes everything from its header up to the next
    // header, here also "not a key line" and the blank line. The comment above [Column1] survives
    // because it lies before that header. Missing names change nothing and raise nothing.
    ini.DeleteKey("column0", "TITLE");
    ini.EraseSection("COLUMN1");
    ini.DeleteKey("Column0", "Missing");
    ini.EraseSection("Missing");
    EXPECT_EQ(ReadText(path),
              "; grid layout\n"
              "\n"
              "[Column0]\n"
              "Fieldname = CustNo   \n"
              "Width=80\n"
              "; the title shown\n"
              "Color=-2147483643\n"
              "\n"
              "; second column\n"
              "[Column2]\n"
              "Fieldname=Phone\n");
}

TEST(IniFile, LineEndsAndByteOrderMarkAreKept) {
    TTempFolder temp;
    const String path = temp.Path() + "/win.ini";
    // The bracket ends the last hex escape. A text starting with a hex digit, such as "a", would
    // be taken into \xBF and would need a separate string literal.
    WriteText(path, "\xEF\xBB\xBF[Desktop]\r\nWallpaper=none\r\n");
    TIniFile ini(path);
    // The mark stands directly before the bracket, so this read finds the section only if the mark
    // is skipped when the header is recognized.
    EXPECT_EQ(ini.ReadString("Desktop", "Wallpaper", ""), "none");
    // The added line has to take over the file's \r\n instead of the plain \n that a new file
    // gets.
    ini.WriteString("Desktop", "TileWallpaper", "0");
    EXPECT_EQ(ReadText(path), "\xEF\xBB\xBF[Desktop]\r\nWallpaper=none\r\nTileWallpaper=0\r\n");
}

TEST(IniFile, SectionListsAndExistence) {
    TTempFolder temp;
    const String path = temp.Path() + "/lists.ini";
    // B repeats b and [first] repeats [First], differing in case alone, so both duplicates must be
    // found without regard to case. The key c exists just in the repeated section, which makes it
    // the probe for whether the two sections are merged.
    WriteText(path,
              "orphan=before any section\n"
              "[First]\nb=2\na=1\nB=shadowed\n"
              "[Empty]\n"
              "[first]\nc=3\n"
              "[Quoted]\nq=\"  spaced  \"\ns='single'\nu=\"unbalanced\n");
    TIniFile ini(path);
    TStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(Items(list), (Lines{"First", "Empty", "Quoted"}));
    ini.ReadSection("FIRST", list);
    EXPECT_EQ(Items(list), (Lines{"b", "a"})) << "a repeated section or key counts by its first occurrence";
    ini.ReadSectionValues("First", list);
    EXPECT_EQ(Items(list), (Lines{"b=2", "a=1"}));
    // The list still holds two entries from the call before, so a count of 0 also proves that
    // ReadSection empties the list when the section is missing.
    ini.ReadSection("Missing", list);
    EXPECT_EQ(list.Count(), 0);

    EXPECT_TRUE(ini.SectionExists("empty"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
    EXPECT_FALSE(ini.SectionExists("")) << "keys before the first section belong to none";
    EXPECT_TRUE(ini.ValueExists("first", "A"));
    EXPECT_FALSE(ini.ValueExists("first", "c"));
    EXPECT_FALSE(ini.ValueExists("Empty", "a"));

    EXPECT_EQ(ini.ReadString("Quoted", "q", ""), "  spaced  ") << "TIniFile drops a pair of quotes";
    EXPECT_EQ(ini.ReadString("Quoted", "s", ""), "single");
    // Quotes are dropped as a matching pair; a lone opening quote belongs to the value. Quoting is
    // thus the way to keep outer spaces, as with q above.
    EXPECT_EQ(ini.ReadString("Quoted", "u", ""), "\"unbalanced");
    ini.ReadSectionValues("Quoted", list);
    EXPECT_EQ(Items(list), (Lines{"q=  spaced  ", "s=single", "u=\"unbalanced"}));
    TMemIniFile mem(path);
    EXPECT_EQ(mem.ReadString("Quoted", "q", ""), "\"  spaced  \"") << "TMemIniFile keeps the text as it is";
}

TEST(IniFile, TypedReadsFallBackToTheDefault) {
    TTempFolder temp;
    const String path = temp.Path() + "/typed.ini";
    TIniFile ini(path);
    struct IntCase {
        String Text;
        Integer Expected;
    };
    // Hex may use all 32 bits, so $FFFFFFFF wraps to -1, while $100000000 needs a 33rd bit and
    // falls back. Decimal text has to fit the signed range: 2147483647 is read, 2147483648 is not.
    // No valid case expects 99, so that result always means the default. The lowest value is
    // written as a difference because 2147483648 by itself does not fit an int.
    const IntCase ints[] = {
        {"42", 42},         {" -7 ", -7},          {"+5", 5},           {"$1F", 31},
        {"0x1f", 31},       {"0XFF", 255},         {"$FFFFFFFF", -1},   {"-$10", -16},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", 99}, {"$100000000", 99},    {"12abc", 99},       {"", 99},
        {"$", 99},          {"0x", 99},            {"1.5", 99},         {"- 3", 99},
    };
    for (const IntCase& c : ints) {
        ini.WriteString("N", "v", c.Text);
        EXPECT_EQ(ini.ReadInteger("N", "v", 99), c.Expected) << c.Text;
    }
    EXPECT_EQ(ini.ReadInteger("N", "missing", 99), 99);

    struct BoolCase {
        String Text;
        bool Default, Expected;
    };
    // "yes" is tried with both defaults to show that unknown text yields the caller's default and
    // not a fixed false. A number counts as true when it is not zero, hence the -1.
    const BoolCase bools[] = {
        {"1", false, true},   {"0", true, false},    {"-1", false, true},  {"True", false, true},
        {"FALSE", true, false}, {"yes", false, false}, {"yes", true, true}, {"", true, true},
    };
    for (const BoolCase& c : bools) {
        ini.WriteString("B", "v", c.Text);
        EXPECT_EQ(ini.ReadBool("B", "v", c.Default), c.Expected) << c.Text;
    }
    ini.WriteBool("B", "v", false);
    EXPECT_EQ(ini.ReadString("B", "v", ""), "0");
}

TEST(IniFile, FloatsFollowTheDecimalSeparator) {
    TSavedFormats saved;
    TTempFolder temp;
    TIniFile ini(temp.Path() + "/f.ini");
    struct Case {
        double Value;
        String Text;
    };
    // The texts pin the form: an exponent without plus sign or padding for 1e20 and 1.5e-7, plain
    // digits for 0.0001, and no decimal part for 100.
    const Case cases[] = {
        {1.5, "1.5"}, {-0.25, "-0.25"}, {1e20, "1E20"}, {1.5e-7, "1.5E-7"}, {0.0001, "0.0001"},
        {100, "100"}, {1.0 / 3, "0.333333333333333"},
    };
    for (const Case& c : cases) {
        ini.WriteFloat("F", "v", c.Value);
        EXPECT_EQ(ini.ReadString("F", "v", ""), c.Text);
        // Fifteen digits, as the classic conversion writes: a third comes back 3e-16 short.
        EXPECT_NEAR(ini.ReadFloat("F", "v", 0), c.Value, 1e-15) << c.Text;
    }
    // The ini object already exists at this point, so the separator has to be looked up at each
    // call and not stored at construction.
    FormatSettings().DecimalSeparator = ',';
    ini.WriteFloat("F", "v", 2.75);
    EXPECT_EQ(ini.ReadString("F", "v", ""), "2,75");
    EXPECT_EQ(ini.ReadFloat("F", "v", 0), 2.75);
    ini.WriteString("F", "v", "2.75");
    EXPECT_EQ(ini.ReadFloat("F", "v", -1), -1) << "the other separator is not a number";
    // "1,2,3x" begins like a valid number under the comma separator, and "inf" and "nan" are words
    // the C library's number parsing accepts. The whole text must be a plain number, otherwise the
    // default comes back.
    for (const char* bad : {"", "abc", "1,2,3x", "inf", "nan", "++1"}) {
        ini.WriteString("F", "v", bad);
        EXPECT_EQ(ini.ReadFloat("F", "v", -1), -1) << bad;
    }
}

TEST(IniFile, DatesAndTimesUseTheCurrentFormats) {
    TSavedFormats saved;
    // The expected texts depend on these settings, so they are set here and not left to the
    // machine's defaults. In these formats mm is the month and nn the minutes.
    FormatSettings().ShortDateFormat = "yyyy-mm-dd";
    FormatSettings().DateSeparator = '-';
    FormatSettings().LongTimeFormat = "hh:nn:ss";
    TTempFolder temp;
    TIniFile ini(temp.Path() + "/d.ini");
    // A moment is a day number plus a fraction of a day: 13:05:09 is 47109 of 86400 seconds, about
    // 0.545. WriteDate and WriteTime each store their half of the sum.
    const TDateTime moment = EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 0);
    ini.WriteDate("D", "day", moment);
    ini.WriteTime("D", "time", moment);
    ini.WriteDateTime("D", "both", moment);
    EXPECT_EQ(ini.ReadString("D", "day", ""), "2024-02-29");
    EXPECT_EQ(ini.ReadString("D", "time", ""), "13:05:09");
    EXPECT_EQ(ini.ReadString("D", "both", ""), "2024-02-29 13:05:09");
    EXPECT_EQ(ini.ReadDate("D", "day", 0), EncodeDate(2024, 2, 29));
    // Times are fractions that pass through text, so they are compared with a tolerance of 1e-9
    // days, under a tenth of a millisecond. The date above is a whole number and can be compared
    // exactly.
    EXPECT_NEAR(ini.ReadTime("D", "time", 0), EncodeTime(13, 5, 9, 0), 1e-9);
    EXPECT_NEAR(ini.ReadDateTime("D", "both", 0), moment, 1e-9);
    // 2024 is a leap year, so the 29th above is valid and the 30th is the first day that is not.
    // The next read hands date text to ReadTime, which must also give the default.
    ini.WriteString("D", "bad", "2024-02-30");
    EXPECT_EQ(ini.ReadDate("D", "bad", 7), 7);
    EXPECT_EQ(ini.ReadTime("D", "day", 7), 7);
    EXPECT_EQ(ini.ReadDateTime("D", "missing", 7), 7);
}

TEST(IniFile, SeesChangesOnDiskAndKeepsOtherWritersChanges) {
    TTempFolder temp;
    const String path = temp.Path() + "/shared.ini";
    TIniFile first(path), second(path);
    // This read makes the first object look at the file before the second one writes. Its later
    // write has to start from the file as it is then, or the key b would be lost.
    EXPECT_EQ(first.ReadString("S", "a", "none"), "none");
    second.WriteString("S", "b", "2");
    first.WriteString("S", "a", "1");
    EXPECT_EQ(second.ReadString("S", "a", ""), "1");
    EXPECT_EQ(first.ReadString("S", "b", ""), "2") << "the first object wrote over the second's change";
    WriteText(path, "[S]\na=edited by hand\n");
    EXPECT_EQ(first.ReadString("S", "a", ""), "edited by hand");
    EXPECT_EQ(first.ReadString("S", "b", "gone"), "gone");
    // With the file gone, the section must vanish too, instead of being answered from what was
    // read earlier.
    ASSERT_TRUE(DeleteFile(path));
    EXPECT_FALSE(first.SectionExists("S"));
}

TEST(IniFile, NamesThatWouldBreakTheFileAreRefused) {
    TTempFolder temp;
    const String path = temp.Path() + "/safe.ini";
    TIniFile ini(path);
    ini.WriteString("S", "k", "v");
    struct Case {
        String Section, Key, Value, Message;
    };
    // Each text would change meaning once on disk. The first value would add a section [Admin]
    // holding role=root, "[x" would look like a header and ";c" like a comment. The name of two
    // spaces is empty after trimming, yet the message quotes it untrimmed.
    const Case cases[] = {
        {"S", "k", "v\n[Admin]\nrole=root", "Invalid value for key \"k\" in section \"S\": it contains a line break"},
        {"S", "a=b", "v", "Invalid key name \"a=b\" in section \"S\""},
        {"S", "[x", "v", "Invalid key name \"[x\" in section \"S\""},
        {"S", ";c", "v", "Invalid key name \";c\" in section \"S\""},
        {"S", "  ", "v", "Invalid key name \"  \" in section \"S\""},
        {"S", "a\rb", "v", "Invalid key name \"a\rb\" in section \"S\""},
        {"A]B", "k", "v", "Invalid section name \"A]B\""},
        {"A\nB", "k", "v", "Invalid section name \"A\nB\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        try {
            ini.WriteString(c.Section, c.Key, c.Value);
            // ADD_FAILURE lets the loop go on, so the remaining cases still run; FAIL would leave
            // the test here.
            ADD_FAILURE() << "must raise";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        TMemIniFile mem(path);
        // TMemIniFile has to refuse at WriteString already, not later when UpdateFile would write
        // the text out.
        EXPECT_THROW(mem.WriteString(c.Section, c.Key, c.Value), EIniFileException);
    }
    EXPECT_EQ(ReadText(path), "[S]\nk=v\n");
}

TEST(IniFile, FailedWriteLeavesTheFileAndForgetsTheChange) {
    TTempFolder temp;
    const String path = temp.Path() + "/big.ini";
    TIniFile ini(path);
    ini.WriteString("S", "k", "old");

    struct sigaction ignore {}, previousAction {};
    // Writing past the size limit sends SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with EFBIG instead, and that is the error expected below.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previousAction);
    rlimit previousLimit{};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit small = previousLimit;
    // Lowering the soft limit alone leaves the hard limit untouched, so the process may raise it
    // again afterwards. The value of 5000 characters cannot fit into 1024 bytes.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    String message;
    try {
        ini.WriteString("S", "k", String(5000, 'x'));
    } catch (const EIniFileException& e) {
        // The message is kept and compared after the limit is lifted, because the limit covers
        // every file this process writes, including test output sent to a file.
        message = e.Message();
    }
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    sigaction(SIGXFSZ, &previousAction, nullptr);

    EXPECT_EQ(message, "Unable to write to " + path + ": " + std::strerror(EFBIG));
    // The file must hold the old text in full, not a cut-off new one, and the object must answer
    // "old" too.
    EXPECT_EQ(ReadText(path), "[S]\nk=old\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "old");

    // A missing folder is no error for reading, which gives the default. The write raises, with
    // the path and the system's reason in the message.
    TIniFile lost(temp.Path() + "/missing/folder/x.ini");
    EXPECT_EQ(lost.ReadString("S", "k", "default"), "default");
    try {
        lost.WriteString("S", "k", "v");
        FAIL() << "the folder does not exist";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + temp.Path() + "/missing/folder/x.ini: No such file or directory");
    }
}

TEST(IniFile, NameWithoutFolderLivesInTheIniFolder) {
    TTempFolder temp;
    // The folder is given without a final slash and comes back with one. The test does not create
    // it itself, yet the write below has to succeed.
    SetIniFileFolder(temp.Path() + "/config/zorva");
    EXPECT_EQ(IniFileFolder(), temp.Path() + "/config/zorva/");
    {
        TIniFile ini("WIN.INI");
        EXPECT_EQ(ini.FileName(), "WIN.INI");
        EXPECT_EQ(ini.Path(), temp.Path() + "/config/zorva/WIN.INI");
        ini.WriteInteger("Orders", "Left", 100);
    }
    EXPECT_EQ(ReadText(temp.Path() + "/config/zorva/WIN.INI"), "[Orders]\nLeft=100\n");
    // The folder set above has to be taken back first, since the next expectations want it to
    // follow XDG_CONFIG_HOME with "/zorva/" appended.
    SetIniFileFolder("");

    setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
    EXPECT_EQ(IniFileFolder(), temp.Path() + "/zorva/");
    EXPECT_EQ(TIniFile("a.ini").Path(), temp.Path() + "/zorva/a.ini");
    EXPECT_EQ(TIniFile("./a.ini").Path(), "./a.ini") << "a name with a folder is used as it is";
    unsetenv("XDG_CONFIG_HOME");
}

TEST(MemIniFile, ChangesReachTheFileOnlyWithUpdateFile) {
    TTempFolder temp;
    const String path = temp.Path() + "/layout.ini";
    WriteText(path, Layout);
    {
        TMemIniFile ini(path);
        ini.WriteString("Column1", "Width", "120");
        ini.EraseSection("Column0");
        EXPECT_EQ(ini.ReadString("Column1", "width", ""), "120");
        EXPECT_FALSE(ini.SectionExists("Column0"));
        // The object already answers with the changes while the file still has its original bytes,
        // so edits stay in memory.
        EXPECT_EQ(ReadText(path), Layout);
    }
    EXPECT_EQ(ReadText(path), Layout) << "freeing without UpdateFile drops the changes";

    TMemIniFile ini(path);
    ini.DeleteKey("Column0", "Width");
    ini.UpdateFile();
    EXPECT_EQ(ReadText(path),
              "; grid layout\n\n[Column0]\nFieldname = CustNo   \n; the title shown\nTitle=Customer\n\n"
              "; second column\n[Column1]\nFieldname=Company\nnot a key line\n\n");

    TStringList lines;
    ini.GetStrings(lines);
    // The layout has 13 lines and Width was deleted, which leaves 12. Comments and blank lines
    // count, so the first header is at index 2.
    EXPECT_EQ(lines.Count(), 12);
    EXPECT_EQ(lines.Strings(2), "[Column0]");
    lines.Clear();
    lines.Add("[New]");
    lines.Add("k = v");
    ini.SetStrings(lines);
    EXPECT_EQ(ini.ReadString("new", "K", ""), "v");
    // With false the object takes the new path but keeps its content in memory, so UpdateFile
    // writes the copy. With true, further down, the content is loaded from the named file and
    // replaces what was held.
    ini.Rename(temp.Path() + "/copy.ini", false);
    ini.UpdateFile();
    EXPECT_EQ(ReadText(temp.Path() + "/copy.ini"), "[New]\nk = v\n");
    ini.Rename(path, true);
    EXPECT_EQ(ini.ReadString("Column1", "Fieldname", ""), "Company");
    ini.Clear();
    ini.ReadSections(lines);
    EXPECT_EQ(lines.Count(), 0);

    // Creating the object for a path in a missing folder raises nothing; the error appears once
    // UpdateFile tries to write.
    TMemIniFile failing(temp.Path() + "/none/x.ini");
    try {
        failing.UpdateFile();
        FAIL() << "the folder does not exist";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + temp.Path() + "/none/x.ini: No such file or directory");
    }
}

TEST(IniFile, ConcurrentProcessesLoseNoWrites) {
    TTempFolder temp;
    const String path = temp.Path() + "/shared.ini";
    constexpr int Writers = 4, KeysEach = 20;
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                TIniFile ini(path);
                for (int k = 0; k < KeysEach; ++k)
                    ini.WriteInteger("Writer" + std::to_string(w % 2), "k" + std::to_string(w) + "_" + std::to_string(k), k);
            } catch (...) {
                rc = 1;
            }
            // _exit ends the child at once, without running the destructor of temp, flushing
            // output buffers copied from the parent, or going on with the remaining tests.
            // Catching everything above serves the same end and turns a failure into exit code 1.
            _exit(rc);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        // All children have to be finished before the keys are counted, or writes still under way
        // would look like lost ones.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TIniFile ini(path);
    TStringList keys;
    int total = 0;
    for (const char* section : {"Writer0", "Writer1"}) {
        ini.ReadSection(section, keys);
        total += keys.Count();
    }
    EXPECT_EQ(total, Writers * KeysEach);
    EXPECT_EQ(ini.ReadInteger("Writer1", "k3_19", -1), 19);
}
