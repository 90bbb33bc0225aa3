/*
 * Exercises the file routines against the real file system, from pure name handling to searching,
 * packed dates and atomic writes, and ends with the command line and environment. Tests that
 * create files do so in a TTempFolder of their own and use the small helpers below to write, read
 * and list its contents. Some tests change state that belongs to the whole process, such as the
 * current folder, the umask or a resource limit, and put it back before they end. Routines differ
 * in how they report trouble, by a false or -1 result, an errno value or an EInOutError, and the
 * tests pin down which one applies.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "rtl/files.h"
#include "temp_folder.h"

using namespace vcl;
using vcl::test::TTempFolder;

namespace {

// Writes through a plain stream, so preparing a file does not depend on the routines under test.
// Binary mode keeps the bytes as given.
void WriteText(const String& path, const String& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Reads through TryReadFile. A missing file is recorded as a failure with its path, and the test
// goes on with what was read.
String ReadText(const String& path) {
    std::string data;
    EXPECT_TRUE(TryReadFile(path, data)) << path;
    return data;
}

mode_t ModeOf(const String& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // Masks off the file type and keeps the permission bits along with setuid, setgid and sticky.
    // stat() follows links, so a link reports the mode of its target.
    return st.st_mode & 07777;
}

// Names in `dir` other than `except`: what a failed write must not leave behind.
std::set<String> Listing(const String& dir) {
    // A set, because directory_iterator yields entries in no fixed order. It includes hidden names
    // but not "." and "..", so a leftover temporary file would show up even with a leading dot.
    std::set<String> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Keeps the names in the order the search returns them, so callers check the sorting as well as
// the selection.
std::vector<String> FindAll(const String& path, Integer attr) {
    std::vector<String> names;
    TSearchRec rec;
    for (Integer rc = FindFirst(path, attr, rec); rc == 0; rc = FindNext(rec)) names.push_back(rec.Name);
    // Also reached when FindFirst found nothing, so closing must work after a failed search.
    FindClose(rec);
    return names;
}

} // namespace

TEST(FileNames, PartsOfAName) {
    // Path ends with the last slash and FileName is what follows it. Dir drops that slash, except
    // where it is the root or follows another slash, as in "a//b". Ext starts at the last dot of
    // the file name alone: "a.b/c" has none, while ".profile" is all extension.
    struct Case {
        String Name, Path, Dir, FileName, Ext;
    };
    const Case cases[] = {
        {"/usr/local/lib/libz.so.1", "/usr/local/lib/", "/usr/local/lib", "libz.so.1", ".1"},
        {"/c.txt", "/", "/", "c.txt", ".txt"},
        {"data/orders.dbf", "data/", "data", "orders.dbf", ".dbf"},
        {"orders", "", "", "orders", ""},
        {"a.b/c", "a.b/", "a.b", "c", ""},
        {"/home/x/.profile", "/home/x/", "/home/x", ".profile", ".profile"},
        {"/tmp/dir/", "/tmp/dir/", "/tmp/dir", "", ""},
        {"a//b", "a//", "a//", "b", ""},
        {"name.", "", "", "name.", "."},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ExtractFilePath(c.Name), c.Path);
        EXPECT_EQ(ExtractFileDir(c.Name), c.Dir);
        EXPECT_EQ(ExtractFileName(c.Name), c.FileName);
        EXPECT_EQ(ExtractFileExt(c.Name), c.Ext);
    }
}

TEST(FileNames, ChangingExtensionsAndDelimiters) {
    struct Case {
        String Name, Ext, Result;
    };
    // Only the last extension is replaced, and a dot in a folder name does not count: "a.b/c"
    // gains ".x" instead of losing "b/c".
    const Case cases[] = {
        {"/a/b.txt", ".ini", "/a/b.ini"},
        {"/a/b", ".ini", "/a/b.ini"},
        {"a.b/c", ".x", "a.b/c.x"},
        {"arch.tar.gz", "", "arch.tar"},
        {"grid.ini", ".bak", "grid.bak"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChangeFileExt(c.Name, c.Ext), c.Result) << c.Name;

    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp"), "/tmp");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "");
    // The index counts from 0, so 1 is the slash in "a/b". 3 lies just past the end and must give
    // false, not read beyond the text.
    EXPECT_TRUE(IsPathDelimiter("a/b", 1));
    EXPECT_FALSE(IsPathDelimiter("a/b", 3));
}

TEST(FileNames, ExpandFileNameResolvesDotsByText) {
    struct Case {
        String Name, Result;
    };
    // Dots are resolved in the text without looking at the disk, so the folders need not exist. In
    // "/a/./b/../c" the "." is dropped and ".." takes b away; at the root ".." has nothing to
    // remove. Repeated slashes shrink to one, but a trailing slash stays.
    const Case cases[] = {
        {"/a/./b/../c", "/a/c"},    {"/a//b///c", "/a/b/c"}, {"/../..", "/"},
        {"/a/b/", "/a/b/"},         {"/a/b/..", "/a"},       {"/", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandFileName(c.Name), c.Result) << c.Name;

    TTempFolder temp;
    // The current folder belongs to the whole process, so it is remembered here and put back for
    // the tests that follow.
    String previous = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(temp.Path()));
    // x does not exist in the folder; ".." cancels it in the text all the same.
    EXPECT_EQ(ExpandFileName("x/../y.txt"), temp.Path() + "/y.txt");
    EXPECT_EQ(ExpandFileName("."), temp.Path());
    EXPECT_EQ(GetCurrentDir(), temp.Path());
    ASSERT_TRUE(SetCurrentDir(previous));
    EXPECT_FALSE(SetCurrentDir(temp.Path() + "/missing"));
    EXPECT_EQ(ExpandFileName(""), "");
}

TEST(Files, ExistenceCreationAndRemoval) {
    TTempFolder temp;
    const String file = temp.Path() + "/f.txt", dir = temp.Path() + "/d";
    WriteText(file, "x");
    ASSERT_TRUE(CreateDir(dir));
    // Links to a file, to a folder and to nothing. The existence checks below follow a link and
    // judge its target, so the dangling one does not count as a file.
    ASSERT_EQ(symlink(file.c_str(), (temp.Path() + "/to-file").c_str()), 0);
    ASSERT_EQ(symlink(dir.c_str(), (temp.Path() + "/to-dir").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (temp.Path() + "/dangling").c_str()), 0);

    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir));
    EXPECT_TRUE(FileExists(temp.Path() + "/to-file"));
    EXPECT_FALSE(FileExists(temp.Path() + "/dangling"));
    EXPECT_TRUE(DirectoryExists(dir));
    EXPECT_TRUE(DirectoryExists(temp.Path() + "/to-dir"));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_FALSE(FileExists(""));

    EXPECT_FALSE(CreateDir(dir)) << "exists already";
    // CreateDir makes one level only and needs the parent to exist. ForceDirectories creates the
    // whole chain, accepts a trailing slash and also succeeds when the folder is already there.
    EXPECT_FALSE(CreateDir(temp.Path() + "/no/parent"));
    EXPECT_TRUE(ForceDirectories(temp.Path() + "/p/q/r/"));
    EXPECT_TRUE(DirectoryExists(temp.Path() + "/p/q/r"));
    EXPECT_TRUE(ForceDirectories(temp.Path() + "/p/q"));
    // A plain file in the middle of the path cannot become a folder, and this is reported by
    // false, not by an exception.
    EXPECT_FALSE(ForceDirectories(file + "/below-a-file"));
    try {
        ForceDirectories("");
        FAIL() << "an empty name must raise";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Unable to create directory");
    }

    EXPECT_FALSE(RemoveDir(temp.Path() + "/p")) << "not empty";
    EXPECT_FALSE(DeleteFile(dir)) << "DeleteFile leaves folders alone";
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(DeleteFile(file));
    EXPECT_TRUE(RemoveDir(temp.Path() + "/p/q/r"));
    EXPECT_FALSE(DirectoryExists(temp.Path() + "/p/q/r"));
}

TEST(Files, RenameNeverReplacesAndCopyKeepsModes) {
    TTempFolder temp;
    const String a = temp.Path() + "/a", b = temp.Path() + "/b", c = temp.Path() + "/c";
    WriteText(a, "first");
    WriteText(b, "second");
    // rename(2) alone would silently replace b, so the refusal has to come from RenameFile itself.
    EXPECT_FALSE(RenameFile(a, b));
    EXPECT_EQ(ReadText(b), "second");
    EXPECT_TRUE(RenameFile(a, c));
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(ReadText(c), "first");
    EXPECT_FALSE(RenameFile(a, temp.Path() + "/d")) << "source is gone";

    // A mode that differs from the usual one for new files, so the check on b below shows that the
    // copy carried it over to an existing target.
    ASSERT_EQ(chmod(c.c_str(), 0640), 0);
    // The third argument, when true, makes the copy fail if the target exists.
    EXPECT_FALSE(CopyFile(c, b, true));
    EXPECT_EQ(ReadText(b), "second");
    EXPECT_TRUE(CopyFile(c, b, false));
    EXPECT_EQ(ReadText(b), "first");
    EXPECT_EQ(ModeOf(b), 0640u);
    EXPECT_TRUE(CopyFile(c, temp.Path() + "/e", true));
    EXPECT_EQ(ReadText(temp.Path() + "/e"), "first");
    EXPECT_FALSE(CopyFile(temp.Path() + "/missing", temp.Path() + "/f", false));
    EXPECT_FALSE(CopyFile(temp.Path(), temp.Path() + "/f", false)) << "folders are not copied";
    // Neither "d" nor "f" is there: the refused calls above created nothing.
    EXPECT_EQ(Listing(temp.Path()), (std::set<String>{"b", "c", "e"}));
}

// Fills a folder with one entry for each kind the search tells apart: plain, hidden, read-only,
// folder, hidden folder, pipe and link. The names mix upper and lower case, and one begins with a
// character of two UTF-8 bytes. Changing an entry changes the expected lists in the tests below.
class FindFiles : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.txt", "b.TXT", "c.dat", "ab", ".hidden", "readonly.txt", "\xC3\xBC.txt"})
            WriteText(Temp.Path() + "/" + name, "12345");
        WriteText(Temp.Path() + "/big.dat", String(3000, 'x'));
        // Must follow the writing, since the mode takes away the right to open the file for
        // writing.
        chmod((Temp.Path() + "/readonly.txt").c_str(), 0444);
        CreateDir(Temp.Path() + "/sub");
        CreateDir(Temp.Path() + "/.git");
        mkfifo((Temp.Path() + "/pipe").c_str(), 0600);
        // The target is relative and is looked up from the link's own folder, so the link leads to
        // a.txt there.
        symlink("a.txt", (Temp.Path() + "/link.txt").c_str());
    }
    String In(const String& mask) const { return Temp.Path() + "/" + mask; }
    TTempFolder Temp;
};

TEST_F(FindFiles, MasksAndAttributesSelectEntries) {
    using Names = std::vector<String>;
    struct Case {
        String Mask;
        Integer Attr;
        Names Expected;
    };
    // Attribute bits add kinds of entries to the plain files, which come back in any case,
    // read-only files and links included. An entry needs all its bits: .git is missing under
    // faDirectory alone because it is hidden too. Masks respect case, "?" matches a whole UTF-8
    // character, and "*.*" matches names without a dot, such as ab. Results are sorted by byte
    // value, which puts dot names first and the non-ASCII name last.
    const Case cases[] = {
        {"*.txt", 0, {"a.txt", "link.txt", "readonly.txt", "\xC3\xBC.txt"}},
        {"*.TXT", 0, {"b.TXT"}},
        {"?.txt", 0, {"a.txt", "\xC3\xBC.txt"}},
        {"a*", 0, {"a.txt", "ab"}},
        {"*b*", 0, {"ab", "b.TXT", "big.dat"}},
        {"*", 0, {"a.txt", "ab", "b.TXT", "big.dat", "c.dat", "link.txt", "readonly.txt", "\xC3\xBC.txt"}},
        {"*", faDirectory, {".", "..", "a.txt", "ab", "b.TXT", "big.dat", "c.dat", "link.txt", "readonly.txt", "sub",
                            "\xC3\xBC.txt"}},
        {"*", faHidden, {".hidden", "a.txt", "ab", "b.TXT", "big.dat", "c.dat", "link.txt", "readonly.txt",
                         "\xC3\xBC.txt"}},
        {"*.*", faAnyFile, {".", "..", ".git", ".hidden", "a.txt", "ab", "b.TXT", "big.dat", "c.dat", "link.txt", "pipe",
                            "readonly.txt", "sub", "\xC3\xBC.txt"}},
        {"p*", 0, {}},
        {"p*", faSysFile, {"pipe"}},
        {"sub", faDirectory, {"sub"}},
        {"sub", 0, {}},
        {"*.none", faAnyFile, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mask + " attr " + std::to_string(c.Attr));
        EXPECT_EQ(FindAll(In(c.Mask), c.Attr), c.Expected);
    }
}

TEST_F(FindFiles, RecordCarriesSizeAttributesAndDate) {
    // Noon has even seconds, so the time passes through the packed two-second format unchanged and
    // can be compared exactly below.
    ASSERT_EQ(FileSetDate(In("big.dat"), DateTimeToFileDate(40000.5)), 0);
    TSearchRec rec;
    ASSERT_EQ(FindFirst(In("big*"), faAnyFile, rec), 0);
    EXPECT_EQ(rec.Name, "big.dat");
    EXPECT_EQ(rec.Size, 3000);
    EXPECT_EQ(rec.Attr, faArchive);
    EXPECT_EQ(FileDateToDateTime(rec.Time), 40000.5);
    // Running out of matches is reported as ENOENT, the same value as for a search that finds
    // nothing.
    EXPECT_EQ(FindNext(rec), ENOENT);
    FindClose(rec);

    struct Case {
        String Name;
        Integer Attr;
    };
    const Case cases[] = {
        {"readonly.txt", faArchive | faReadOnly}, {".hidden", faArchive | faHidden},
        {"sub", faDirectory},                     {".git", faDirectory | faHidden},
        {"pipe", faSysFile},                      {"link.txt", faArchive | faSymLink},
    };
    // A name without wildcards finds just that entry, so the attributes from the search can be
    // compared with those from FileGetAttr; both must agree. The link shows faArchive like a plain
    // file, with faSymLink added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(FindFirst(In(c.Name), faAnyFile, rec), 0);
        EXPECT_EQ(rec.Attr, c.Attr);
        EXPECT_EQ(FileGetAttr(In(c.Name)), c.Attr);
        if (c.Attr & faDirectory) {
            EXPECT_EQ(rec.Size, 0);
        }
    }
    EXPECT_EQ(FileGetAttr(In("missing")), -1);
}

TEST_F(FindFiles, FailuresReportSystemErrors) {
    TSearchRec rec;
    // A missing folder gives ENOENT and a file used as a folder gives ENOTDIR. An existing folder
    // with no match is ENOENT again, so the code alone does not tell it from the first case.
    EXPECT_EQ(FindFirst(In("none/*.txt"), faAnyFile, rec), ENOENT);
    EXPECT_EQ(FindFirst(In("a.txt/*"), faAnyFile, rec), ENOTDIR);
    EXPECT_EQ(FindFirst(In("missing.txt"), faAnyFile, rec), ENOENT);
    EXPECT_EQ(FindFirst(In(""), faAnyFile, rec), ENOENT);
    // A failed search must not leave a handle behind.
    EXPECT_EQ(rec.FindHandle, nullptr);
    // An entry that vanishes during the search is passed over.
    ASSERT_EQ(FindFirst(In("*.dat"), 0, rec), 0);
    EXPECT_EQ(rec.Name, "big.dat");
    // c.dat is the only match after big.dat. With it gone, FindNext has to skip it and report the
    // end of the search, not return a stale name.
    ASSERT_TRUE(DeleteFile(In("c.dat")));
    EXPECT_EQ(FindNext(rec), ENOENT);
}

TEST(FindFirstCurrentFolder, PatternWithoutFolderSearchesTheCurrentOne) {
    TTempFolder temp;
    WriteText(temp.Path() + "/one.bmp", "");
    WriteText(temp.Path() + "/two.bmp", "");
    String previous = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(temp.Path()));
    // EXPECT and not ASSERT, so that a mismatch still reaches the line that restores the current
    // folder.
    EXPECT_EQ(FindAll("*.bmp", faAnyFile), (std::vector<String>{"one.bmp", "two.bmp"}));
    ASSERT_TRUE(SetCurrentDir(previous));
}

TEST(FileDates, PackedDatesConvertBothWays) {
    struct Case {
        TDateTime Value;
        Integer Packed;
    };
    // 1980-01-01 00:00:00 is the first file date; 2107-12-31 23:59:58 the last.
    const Case cases[] = {
        {29221.0, 0x00210000},
        {29221.0 + (13 * 3600 + 14 * 60 + 16) / 86400.0, static_cast<Integer>(0x002169C8)},
        {75971.0 + (23 * 3600 + 59 * 60 + 58) / 86400.0, static_cast<Integer>(0xFF9FBF7D)},
        {45292.75, static_cast<Integer>(0x58219000)},  // 2024-01-01 18:00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(DateTimeToFileDate(c.Value), c.Packed);
        // Seconds divided by 86400 have no exact binary form, so this comparison allows for
        // rounding in the last places.
        EXPECT_DOUBLE_EQ(FileDateToDateTime(c.Packed), c.Value);
    }
    EXPECT_EQ(DateTimeToFileDate(29220.99), 0) << "1979 has no file date";
    EXPECT_EQ(DateTimeToFileDate(75972.0), 0) << "2108 has no file date";
    EXPECT_EQ(DateTimeToFileDate(29221.0 + 17.0 / 86400), DateTimeToFileDate(29221.0 + 16.0 / 86400))
        << "odd seconds go down to even";
    try {
        FileDateToDateTime(0x00200000);  // month 1, day 0
        // FAIL() records the failure and returns from the test; it does not throw, so the catch
        // below cannot hide it.
        FAIL() << "day 0 must be refused";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
}

TEST(FileDates, FileAgeFollowsTheModificationTime) {
    TTempFolder temp;
    const String file = temp.Path() + "/f";
    WriteText(file, "x");
    // Ten seconds is even and so survives packing, which stores seconds in steps of two.
    const Integer packed = DateTimeToFileDate(44000.25 + 10.0 / 86400);
    ASSERT_EQ(FileSetDate(file, packed), 0);
    EXPECT_EQ(FileAge(file), packed);
    TDateTime age = 0;
    // This overload gives the time as a TDateTime and reports a missing file by false, where the
    // one above returns a packed date or -1.
    ASSERT_TRUE(FileAge(file, age));
    // The tolerance of 1e-9 days is under a tenth of a millisecond.
    EXPECT_NEAR(age, 44000.25 + 10.0 / 86400, 1e-9);

    EXPECT_EQ(FileAge(temp.Path() + "/missing"), -1);
    EXPECT_EQ(FileAge(temp.Path()), -1) << "folders have no file age";
    EXPECT_FALSE(FileAge(temp.Path() + "/missing", age));
    EXPECT_EQ(FileSetDate(temp.Path() + "/missing", packed), ENOENT);
    // Month 1, day 0 again: here the bad date comes back as an error code, where
    // FileDateToDateTime raises.
    EXPECT_EQ(FileSetDate(file, 0x00200000), EINVAL);
}

TEST(AtomicWrite, ReplacesContentKeepingOrSettingTheMode) {
    TTempFolder temp;
    const String file = temp.Path() + "/settings.ini";
    AtomicWriteFile(file, "one", 0600);
    EXPECT_EQ(ReadText(file), "one");
    EXPECT_EQ(ModeOf(file), 0600u);
    // Sets a mode that neither the first call nor a default would give, so the next check shows
    // that it was taken from the existing file.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    AtomicWriteFile(file, "two");
    EXPECT_EQ(ReadText(file), "two");
    EXPECT_EQ(ModeOf(file), 0640u) << "an existing file keeps its mode";
    // An explicit mode wins over the one the file already has.
    AtomicWriteFile(file, "", 0604);
    EXPECT_EQ(ReadText(file), "");
    EXPECT_EQ(ModeOf(file), 0604u);

    // The umask applies to the whole process, so it is restored right after the call. 0666 without
    // the bits of 027 leaves 0640.
    const mode_t old = umask(027);
    AtomicWriteFile(temp.Path() + "/new", "n");
    umask(old);
    EXPECT_EQ(ModeOf(temp.Path() + "/new"), 0640u) << "a new file gets 0666 less the umask";

    // The write must land in the link's target. Renaming a new file onto the link itself would
    // replace the link and leave settings.ini with its old content.
    ASSERT_EQ(symlink("settings.ini", (temp.Path() + "/link.ini").c_str()), 0);
    AtomicWriteFile(temp.Path() + "/link.ini", "through the link");
    EXPECT_EQ(ReadText(file), "through the link");
    struct stat ls {};
    // lstat() looks at the link itself; stat() would follow it and report a regular file.
    ASSERT_EQ(lstat((temp.Path() + "/link.ini").c_str(), &ls), 0);
    EXPECT_TRUE(S_ISLNK(ls.st_mode)) << "the link stays a link";
    EXPECT_EQ(Listing(temp.Path()), (std::set<String>{"link.ini", "new", "settings.ini"}));
}

TEST(AtomicWrite, FailedWriteLeavesTheOldFile) {
    TTempFolder temp;
    const String file = temp.Path() + "/table.ini";
    AtomicWriteFile(file, "old content");

    // The file size limit makes write(2) fail with EFBIG part way through the new file.
    struct sigaction ignore {}, previousAction {};
    // By default SIGXFSZ ends the process. Once it is ignored, the write returns an error that the
    // code under test can handle.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previousAction);
    rlimit previousLimit{};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit small = previousLimit;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process may raise
    // the soft one again below. The 10000 bytes written next do not fit in 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Declared outside the try so that the checks can wait until limit and signal handling are
    // restored. Until then the limit would also bind test output that goes to a file.
    String message;
    try {
        AtomicWriteFile(file, String(10000, 'n'));
    } catch (const EInOutError& e) {
        message = e.Message();
    }
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    sigaction(SIGXFSZ, &previousAction, nullptr);

    EXPECT_EQ(message, "Cannot write file \"" + file + "\". " + std::strerror(EFBIG));
    EXPECT_EQ(ReadText(file), "old content");
    EXPECT_EQ(Listing(temp.Path()), (std::set<String>{"table.ini"})) << "the new file is removed";
}

TEST(AtomicWrite, FailedRenameLeavesNothingBehind) {
    TTempFolder temp;
    const String target = temp.Path() + "/busy";
    // A file cannot be renamed over a folder, so the call fails only at its last step, after the
    // data has been written. The listing below shows that the written file was cleaned up.
    ASSERT_TRUE(ForceDirectories(target + "/inside"));
    EXPECT_THROW(AtomicWriteFile(target, "data"), EInOutError);
    EXPECT_TRUE(DirectoryExists(target + "/inside"));
    EXPECT_EQ(Listing(temp.Path()), (std::set<String>{"busy"}));

    try {
        AtomicWriteFile(temp.Path() + "/no/such/folder/f", "data");
        FAIL() << "a missing folder must raise";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Cannot write file \"" + temp.Path() + "/no/such/folder/f\". No such file or directory");
    }
}

TEST(AtomicWrite, ReadOnlyFolderKeepsTheOldFile) {
    // Root may write despite the folder's mode, so the expected error would not occur.
    if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
    TTempFolder temp;
    const String file = temp.Path() + "/f.ini";
    AtomicWriteFile(file, "old");
    // Replacing a file by renaming needs write permission on the folder, not on the file. Mode
    // 0500 still allows entering and listing it.
    ASSERT_EQ(chmod(temp.Path().c_str(), 0500), 0);
    try {
        AtomicWriteFile(file, "new");
        ADD_FAILURE() << "writing into a read-only folder must raise";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Cannot write file \"" + file + "\". Permission denied");
    }
    // Write permission has to return before anything in the folder can be deleted.
    chmod(temp.Path().c_str(), 0700);
    EXPECT_EQ(ReadText(file), "old");
    EXPECT_EQ(Listing(temp.Path()), (std::set<String>{"f.ini"}));
}

TEST(WholeFiles, ReadingMissingAndUnreadableFiles) {
    TTempFolder temp;
    // Starts with old content to show that a failed read clears the string and does not leave the
    // caller with stale data.
    std::string data = "stale";
    EXPECT_FALSE(TryReadFile(temp.Path() + "/missing", data));
    EXPECT_EQ(data, "");
    EXPECT_FALSE(TryReadFile(temp.Path() + "/missing/below", data));
    try {
        // Something that exists but cannot be read raises, while a missing file or parent folder
        // only gives false. Callers can thus treat absence as normal without overlooking real
        // errors.
        TryReadFile(temp.Path(), data);
        FAIL() << "a folder cannot be read as a file";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Cannot read file \"" + temp.Path() + "\". Is a directory");
    }
}

TEST(CommandLine, ExecutableAndArguments) {
    char exe[4096] = {};
    // readlink() writes no terminator. Passing one byte less than the zeroed buffer keeps the last
    // byte as the end of the string.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(ParamStr(0), exe);
    EXPECT_TRUE(FileExists(ParamStr(0)));
    // Ties the test to the name of its executable; renaming the test program means changing this
    // line.
    EXPECT_EQ(ExtractFileName(ParamStr(0)), "test_rtl");

    // Before main() hands them over, the arguments are the process's own.
    const std::vector<std::string> own = ::testing::internal::GetArgvs();
    // These checks must come before SetCommandLine below, which replaces the arguments. ParamCount
    // leaves out the program name, hence the size less one.
    ASSERT_EQ(ParamCount(), static_cast<Integer>(own.size() - 1));
    for (size_t i = 1; i < own.size(); ++i) EXPECT_EQ(ParamStr(static_cast<Integer>(i)), own[i]);

    const char* argv[] = {"prog", "-x", "file name.dbf"};
    // Three entries with the program name give two parameters. The space in "file name.dbf" must
    // not split it.
    SetCommandLine(3, argv);
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(1), "-x");
    EXPECT_EQ(ParamStr(2), "file name.dbf");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");
    EXPECT_EQ(ParamStr(0), exe) << "the executable comes from the system, not argv[0]";
}

TEST(Environment, VariablesAndTheTemporaryFolder) {
    // The value contains "=", which must not end it: only the first one separates name from value.
    setenv("ZORVA_TEST_VALUE", "a b=c", 1);
    EXPECT_EQ(GetEnvironmentVariable("ZORVA_TEST_VALUE"), "a b=c");
    unsetenv("ZORVA_TEST_VALUE");
    EXPECT_EQ(GetEnvironmentVariable("ZORVA_TEST_VALUE"), "");

    // TMPDIR is kept so that later tests in this process see the same temporary folder as before.
    const String saved = GetEnvironmentVariable("TMPDIR");
    setenv("TMPDIR", "/var/tmp", 1);
    // The variable has no trailing slash; GetTempDir adds one so that a file name can be appended
    // directly. With TMPDIR unset it falls back to /tmp/.
    EXPECT_EQ(GetTempDir(), "/var/tmp/");
    unsetenv("TMPDIR");
    EXPECT_EQ(GetTempDir(), "/tmp/");
    if (!saved.empty()) setenv("TMPDIR", saved.c_str(), 1);
}
