/*
 * Provides file name handling, file and folder operations, directory search, packed file dates,
 * whole-file reading and writing, and access to the command line and standard folders on Linux.
 * Writes and copies go to a temporary file beside the target, which is flushed and then renamed,
 * so a failure before the rename leaves the old file as it was. A search lists its matching names
 * at the start and reads each entry's details when it is reached. The command line is shared by
 * the whole process behind one lock and is read from /proc unless it was set before.
 */
#include "rtl/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <vector>

#include "rtl/datetime.h"

namespace vcl {

namespace detail {
// State of one search. FindFirst fills it and FindMatching moves Next forward, so the folder is
// listed once and names added later do not appear.
struct TFindData {
    String Folder;               // with its trailing '/', or "" for the current folder
    std::vector<String> Names;   // the names that match the pattern, sorted
    size_t Next = 0;
};
} // namespace detail

namespace {

String SystemError(int error) { return std::strerror(error); }

// ---- Names ------------------------------------------------------------------------

// The position of the last of `delimiters` in `s`, or npos.
size_t LastDelimiter(const String& s, const char* delimiters) { return s.find_last_of(delimiters); }

// ---- File dates -------------------------------------------------------------------

constexpr int FileDateMinYear = 1980;
// The year has seven bits, so the range ends at 1980 + 127.
constexpr int FileDateMaxYear = 2107;

// Packs the date into the high 16 bits and the time into the low 16, with seconds halved to fit
// five bits. 2024-03-15 10:30:45 gives date (44 << 9) | (3 << 5) | 15 = 0x586F and time (10 << 11)
// | (30 << 5) | 22 = 0x53D6, together 0x586F53D6; the odd second is lost. From 2044 on the top bit
// is set and the result is negative, so a sign test does not tell failure. A year out of range
// gives 0.
Integer PackFileDate(int year, int month, int day, int hour, int minute, int second) {
    if (year < FileDateMinYear || year > FileDateMaxYear) return 0;
    auto date = static_cast<std::uint32_t>(((year - FileDateMinYear) << 9) | (month << 5) | day);
    auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return static_cast<Integer>((date << 16) | time);
}

Integer FileDateOf(std::time_t t) {
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return PackFileDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}

struct TUnpackedFileDate {
    Word Year, Month, Day, Hour, Minute, Second;
};

// False when the packed value is not a real date and time.
bool UnpackFileDate(Integer fileDate, TUnpackedFileDate& d) {
    // Going through an unsigned type keeps the shift from dragging in the sign of dates from 2044
    // on.
    auto bits = static_cast<std::uint32_t>(fileDate);
    std::uint32_t date = bits >> 16, time = bits & 0xFFFF;
    // The fields are filled in before the check, so they are set even when the result is false;
    // FileDateToDateTime uses them that way.
    d = {static_cast<Word>((date >> 9) + FileDateMinYear), static_cast<Word>((date >> 5) & 15),
         static_cast<Word>(date & 31),      static_cast<Word>(time >> 11),
         static_cast<Word>((time >> 5) & 63), static_cast<Word>((time & 31) * 2)};
    TDateTime ignored;
    return TryEncodeDate(d.Year, d.Month, d.Day, ignored) && TryEncodeTime(d.Hour, d.Minute, d.Second, 0, ignored);
}

// ---- Attributes -------------------------------------------------------------------

bool IsHiddenName(const String& name) { return !name.empty() && name[0] == '.' && name != "." && name != ".."; }

struct TEntryInfo {
    Integer Attr = 0;
    Int64 Size = 0;
    struct stat Stat {};
};

// Fills `info` from the target of a link, with faSymLink added, so a link to a folder carries both
// faSymLink and faDirectory. `name` is the last part of `path` and decides faHidden alone.
bool ReadEntryInfo(const String& path, const String& name, TEntryInfo& info) {
    struct stat ls {};
    if (lstat(path.c_str(), &ls) != 0) return false;
    info.Attr = 0;
    info.Stat = ls;
    if (S_ISLNK(ls.st_mode)) {
        info.Attr |= faSymLink;
        struct stat target {};
        // A dangling link is reported as the link itself.
        if (stat(path.c_str(), &target) == 0) info.Stat = target;
    }
    const mode_t mode = info.Stat.st_mode;
    if (S_ISDIR(mode)) info.Attr |= faDirectory;
    else if (S_ISREG(mode)) info.Attr |= faArchive;
    else if (!S_ISLNK(mode)) info.Attr |= faSysFile;
    // This looks at the owner's write bit, not at whether the current user may write.
    if (!S_ISLNK(mode) && !(mode & S_IWUSR)) info.Attr |= faReadOnly;
    if (IsHiddenName(name)) info.Attr |= faHidden;
    info.Size = S_ISREG(mode) ? static_cast<Int64>(info.Stat.st_size) : 0;
    return true;
}

// ---- Patterns ---------------------------------------------------------------------

size_t CharLength(std::string_view s, size_t pos) {
    auto lead = static_cast<unsigned char>(s[pos]);
    size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    return std::min(len, s.size() - pos);
}

bool HasWildcards(std::string_view mask) { return mask.find_first_of("*?") != std::string_view::npos; }

// Compares bytes, so case matters, while '?' and a retry after '*' move by whole characters. Only
// the last '*' is remembered, as an earlier one never needs to take more once a later one is
// reached. For "a.tar.gz" and "*.gz" the first '.' matches, 't' fails against 'g', and the star
// grows until the second '.' lets "gz" match.
bool MatchesMask(std::string_view name, std::string_view mask) {
    // This mask also takes names without a dot, which the loop below would refuse.
    if (mask == "*.*") return true;
    size_t n = 0, m = 0;
    size_t starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = ++m;
            starName = n;
        } else if (m < mask.size() && mask[m] == '?') {
            n += CharLength(name, n);
            ++m;
        } else if (m < mask.size() && mask[m] == name[n]) {
            ++n;
            ++m;
        } else if (starMask != std::string_view::npos) {
            // Let the last '*' swallow one more character and try again from there.
            starName += CharLength(name, starName);
            n = starName;
            m = starMask;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

// Moves on to the next name that still exists and has no excluded attribute, and copies its
// details to `rec`. Returns 0, or ENOENT at the end and for a record without an open search.
Integer FindMatching(TSearchRec& rec) {
    detail::TFindData* data = rec.FindHandle.get();
    if (!data) return ENOENT;
    while (data->Next < data->Names.size()) {
        const String& name = data->Names[data->Next++];
        TEntryInfo info;
        // An entry removed since the listing is passed over.
        if (!ReadEntryInfo(data->Folder + name, name, info)) continue;
        if (info.Attr & rec.ExcludeAttr) continue;
        rec.Name = name;
        rec.Attr = info.Attr;
        rec.Size = info.Size;
        rec.Time = FileDateOf(info.Stat.st_mtime);
        return 0;
    }
    return ENOENT;
}

// ---- Writing through a temporary file ---------------------------------------------

String TempNameFor(const String& target) {
    static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(getpid())};
    String base = ExtractFileName(target);
    // Stay well inside the 255-byte limit of a name.
    if (base.size() > 200) base.resize(200);
    String suffix;
    // The size includes the closing zero byte of the literal, which must not be picked.
    for (int i = 0; i < 8; ++i) suffix += Alphabet[random() % (sizeof(Alphabet) - 1)];
    return ExtractFilePath(target) + "." + base + ".tmp-" + suffix;
}

// A new file next to its target that either becomes the target or disappears.
class TTempFile {
public:
    // createMode as for open(2); the umask applies.
    TTempFile(const String& target, mode_t createMode) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            FPath = TempNameFor(target);
            FHandle = open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
            // O_EXCL refuses a name that is taken, so another file is not overwritten. Just that
            // case is worth a new name; other errors end the loop.
            if (FHandle >= 0 || errno != EEXIST) break;
        }
        if (FHandle < 0) FError = errno;
        FCreated = FHandle >= 0;
    }
    ~TTempFile() {
        if (FHandle >= 0) close(FHandle);
        // FCreated guards against deleting a file this object did not make.
        if (FCreated && !FCommitted) unlink(FPath.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    int Error() const { return FError; }
    int Handle() const { return FHandle; }
    const String& Path() const { return FPath; }

    bool Write(const char* data, size_t size) {
        while (size > 0) {
            // write may take fewer bytes than asked, so the loop goes on with the rest, and a
            // signal just repeats the call.
            ssize_t n = ::write(FHandle, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                return Fail();
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    // fchmod ignores the umask, so the mode is set exactly as given.
    bool SetMode(mode_t mode) { return fchmod(FHandle, mode) == 0 || Fail(); }
    // Flushes and closes; the file is complete on disk afterwards.
    bool Finish() {
        if (fsync(FHandle) != 0) return Fail();
        int handle = FHandle;
        // The handle is given up before close, so the destructor does not close it again even when
        // close reports an error.
        FHandle = -1;
        if (close(handle) != 0) return Fail();
        return true;
    }
    // Moves the finished file onto `target`: replacing it, or failing with EEXIST.
    bool Commit(const String& target, bool replace) {
        int rc = replace ? rename(FPath.c_str(), target.c_str())
                         : renameat2(AT_FDCWD, FPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
            // The file system cannot rename without replacing; a hard link can.
            rc = link(FPath.c_str(), target.c_str());
            if (rc == 0) unlink(FPath.c_str());
        }
        if (rc != 0) return Fail();
        FCommitted = true;
        return true;
    }

private:
    // Must directly follow the failed call, before anything else can change errno. It returns
    // false so that callers can return it or chain it with ||.
    bool Fail() {
        FError = errno;
        return false;
    }
    String FPath;
    int FHandle = -1;
    int FError = 0;
    bool FCreated = false;
    bool FCommitted = false;
};

// Flushing the folder makes the rename itself last through a power loss; the file's own fsync does
// not cover its name.
void SyncFolderOf(const String& path) {
    String dir = ExtractFileDir(path);
    // Some file systems cannot flush a folder (EINVAL); the rename has happened anyway.
    SyncDirectory(dir.empty() ? String(".") : dir);
}

// The file a write to `path` must replace: the target of a link, else `path` itself.
String ResolveWriteTarget(const String& path) {
    struct stat ls {};
    if (lstat(path.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) return path;
    if (char* real = realpath(path.c_str(), nullptr)) {
        String result = real;
        std::free(real);
        return result;
    }
    // A dangling link: create what it points to.
    std::vector<char> buffer(static_cast<size_t>(ls.st_size) + 1);
    ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n <= 0) return path;
    String link(buffer.data(), static_cast<size_t>(n));
    // A relative target counts from the link's folder: "/etc/app/conf" pointing to "../data/conf"
    // gives "/etc/app/../data/conf".
    return link[0] == '/' ? link : ExtractFilePath(path) + link;
}

// ---- Command line -----------------------------------------------------------------

std::mutex& CommandLineLock() {
    static std::mutex lock;
    return lock;
}

// Set tells a command line that is known but empty from one not read yet.
struct TCommandLine {
    bool Set = false;
    std::vector<String> Args;
};

TCommandLine& CommandLine() {
    static TCommandLine line;
    return line;
}

// The arguments in /proc are separated by zero bytes. Empty ones are kept, so "prog", zero, zero,
// "x", zero gives "prog", "" and "x", and the final zero adds nothing. An unreadable file gives an
// empty list.
std::vector<String> ArgumentsFromProc() {
    std::vector<String> args;
    std::string data;
    try {
        if (!TryReadFile("/proc/self/cmdline", data)) return args;
    } catch (const EInOutError&) {
        return args;
    }
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        args.emplace_back(data, start, end - start);
        start = end + 1;
    }
    return args;
}

// Reads the arguments at the first call and returns a copy, so callers use the list without
// holding the lock.
std::vector<String> Arguments() {
    std::lock_guard guard(CommandLineLock());
    TCommandLine& line = CommandLine();
    if (!line.Set) {
        line.Args = ArgumentsFromProc();
        line.Set = true;
    }
    return line.Args;
}

} // namespace

// ---- File names -------------------------------------------------------------------

String ExtractFilePath(const String& fileName) {
    size_t pos = LastDelimiter(fileName, "/");
    return pos == String::npos ? String() : fileName.substr(0, pos + 1);
}

// "/a/b" gives "/a", "/a" gives "/", and a plain name gives an empty string.
String ExtractFileDir(const String& fileName) {
    size_t pos = LastDelimiter(fileName, "/");
    if (pos == String::npos) return {};
    // Keep the delimiter when it is the root or follows another one.
    if (pos > 0 && fileName[pos - 1] != '/') return fileName.substr(0, pos);
    return fileName.substr(0, pos + 1);
}

String ExtractFileName(const String& fileName) {
    size_t pos = LastDelimiter(fileName, "/");
    return pos == String::npos ? fileName : fileName.substr(pos + 1);
}

String ExtractFileExt(const String& fileName) {
    // Searching for both characters stops at the last '/', so a dot in a folder name does not
    // count: "a.d/file" has no extension. "x.tar.gz" gives ".gz", and ".profile" is all extension.
    size_t pos = LastDelimiter(fileName, "./");
    return pos != String::npos && fileName[pos] == '.' ? fileName.substr(pos) : String();
}

// `extension` brings its own dot: "a.txt" with ".bak" becomes "a.bak", and an empty one removes
// the old extension.
String ChangeFileExt(const String& fileName, const String& extension) {
    size_t pos = LastDelimiter(fileName, "./");
    if (pos == String::npos || fileName[pos] != '.') return fileName + extension;
    return fileName.substr(0, pos) + extension;
}

String IncludeTrailingPathDelimiter(const String& path) {
    return !path.empty() && path.back() == PathDelim ? path : path + PathDelim;
}

// Takes off one delimiter at most, and turns "/" into an empty string, which callers that may pass
// the root must allow for.
String ExcludeTrailingPathDelimiter(const String& path) {
    return !path.empty() && path.back() == PathDelim ? path.substr(0, path.size() - 1) : path;
}

bool IsPathDelimiter(const String& s, size_t index) { return index < s.size() && s[index] == PathDelim; }

// Works on the text alone and does not look at links or check that anything exists. "/a/./b/../c/"
// becomes "/a/c/": empty parts and "." are dropped, ".." takes back the part before it, and a ".."
// at the root has no effect.
String ExpandFileName(const String& fileName) {
    if (fileName.empty()) return {};
    String full = fileName[0] == PathDelim ? fileName : IncludeTrailingPathDelimiter(GetCurrentDir()) + fileName;
    // The parts are views into `full`, which must stay unchanged until the result is built.
    std::vector<std::string_view> parts;
    std::string_view rest(full);
    while (!rest.empty()) {
        size_t slash = rest.find(PathDelim);
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    String result;
    for (std::string_view part : parts) {
        result += PathDelim;
        result += part;
    }
    if (result.empty() || full.back() == PathDelim) result += PathDelim;
    return result;
}

// ---- Files and folders ------------------------------------------------------------

bool FileExists(const String& fileName) {
    struct stat st {};
    return !fileName.empty() && stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& dir) {
    struct stat st {};
    return !dir.empty() && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const String& dir) {
    if (dir.empty()) throw EInOutError("Unable to create directory");
    String path = dir.size() > 1 ? ExcludeTrailingPathDelimiter(dir) : dir;
    if (DirectoryExists(path)) return true;
    String parent = ExtractFileDir(path);
    // Works upwards until a folder exists, then creates the missing ones on the way back. An empty
    // parent (a plain relative name) or a parent equal to the path (the root) ends the recursion.
    if (!parent.empty() && parent != path && !ForceDirectories(parent)) return false;
    // Another process may have made it in the meantime.
    return CreateDir(path) || DirectoryExists(path);
}

bool CreateDir(const String& dir) { return mkdir(dir.c_str(), 0777) == 0; }

bool RemoveDir(const String& dir) { return rmdir(dir.c_str()) == 0; }

bool DeleteFile(const String& fileName) { return unlink(fileName.c_str()) == 0; }

bool RenameFile(const String& oldName, const String& newName) {
    if (renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st {};
    // lstat rather than stat, so a dangling link at the new name counts as taken too.
    if (lstat(newName.c_str(), &st) == 0) return false;
    return rename(oldName.c_str(), newName.c_str()) == 0;
}

bool CopyFile(const String& existingName, const String& newName, bool failIfExists) {
    int source = open(existingName.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    struct stat st {};
    bool ok = fstat(source, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        String target = ResolveWriteTarget(newName);
        // The copy is private to the owner while it is being filled, and takes the source's mode
        // once it is complete.
        TTempFile temp(target, 0600);
        ok = temp.Handle() >= 0;
        std::vector<char> buffer(64 * 1024);
        while (ok) {
            ssize_t n = read(source, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            ok = temp.Write(buffer.data(), static_cast<size_t>(n));
        }
        // Each step runs only if those before it succeeded. With failIfExists an existing target
        // shows up in Commit, as EEXIST.
        ok = ok && temp.SetMode(st.st_mode & 07777) && temp.Finish() && temp.Commit(target, !failIfExists);
        if (ok) SyncFolderOf(target);
    }
    close(source);
    return ok;
}

String GetCurrentDir() {
    std::vector<char> buffer(256);
    while (!getcwd(buffer.data(), buffer.size())) {
        // ERANGE means the buffer is too small and is doubled; another error, such as a removed
        // current folder, gives an empty string.
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool SetCurrentDir(const String& dir) { return chdir(dir.c_str()) == 0; }

// ---- Attributes and directory search ---------------------------------------------

Integer FileGetAttr(const String& fileName) {
    TEntryInfo info;
    return ReadEntryInfo(fileName, ExtractFileName(ExcludeTrailingPathDelimiter(fileName)), info) ? info.Attr : -1;
}

// Returns 0 with the first match in `rec`, or an errno value with the search closed. A search
// already open in `rec` is closed first.
Integer FindFirst(const String& path, Integer attr, TSearchRec& rec) {
    FindClose(rec);
    auto data = std::make_shared<detail::TFindData>();
    data->Folder = ExtractFilePath(path);
    String mask = ExtractFileName(path);
    if (!HasWildcards(mask)) {
        // A plain name: look it up instead of listing a possibly large folder.
        if (!mask.empty()) data->Names.push_back(mask);
    } else {
        DIR* dir = opendir(data->Folder.empty() ? "." : data->Folder.c_str());
        if (!dir) return errno;
        while (dirent* entry = readdir(dir))
            if (MatchesMask(entry->d_name, mask)) data->Names.emplace_back(entry->d_name);
        closedir(dir);
        // readdir returns entries in no set order; sorting makes the results repeatable.
        std::sort(data->Names.begin(), data->Names.end());
    }
    // Hidden, system and folder entries appear only when `attr` asks for them, while read-only
    // files and links are not held back. With faDirectory a pattern such as "*" also yields "."
    // and "..". This must be set before FindMatching, which reads it.
    rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    rec.FindHandle = std::move(data);
    Integer result = FindMatching(rec);
    if (result != 0) FindClose(rec);
    return result;
}

Integer FindNext(TSearchRec& rec) { return FindMatching(rec); }

void FindClose(TSearchRec& rec) { rec.FindHandle.reset(); }

// ---- File dates -------------------------------------------------------------------

Integer FileAge(const String& fileName) {
    struct stat st {};
    if (stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return FileDateOf(st.st_mtime);
}

bool FileAge(const String& fileName, TDateTime& fileDateTime) {
    struct stat st {};
    if (stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    std::tm local{};
    if (!localtime_r(&st.st_mtim.tv_sec, &local)) return false;
    TDateTime date = 0, time = 0;
    // `fileDateTime` is left alone unless both parts convert. A leap second, reported as 60, is
    // held at 59 because a time of day has no such second.
    if (!TryEncodeDate(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                       static_cast<Word>(local.tm_mday), date) ||
        !TryEncodeTime(static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min),
                       static_cast<Word>(std::min(local.tm_sec, 59)), static_cast<Word>(st.st_mtim.tv_nsec / 1000000),
                       time))
        return false;
    fileDateTime = date + time;
    return true;
}

// The check's result is not used: the fields go to EncodeDate and EncodeTime as they are, and
// these deal with invalid ones.
TDateTime FileDateToDateTime(Integer fileDate) {
    TUnpackedFileDate d;
    UnpackFileDate(fileDate, d);
    return EncodeDate(d.Year, d.Month, d.Day) + EncodeTime(d.Hour, d.Minute, d.Second, 0);
}

Integer DateTimeToFileDate(TDateTime dateTime) {
    if (!std::isfinite(dateTime) || dateTime < 0) return 0;  // far below the file date range
    // Whole milliseconds first, as the classic decoding does, so 23:59:59.9996 is the next day.
    auto msecs = static_cast<Int64>(std::llround(dateTime * MSecsPerDay));
    Word year = 0, month = 0, day = 0;
    DecodeDate(static_cast<TDateTime>(msecs / MSecsPerDay), year, month, day);
    // The remainder is the time of day: a fraction of .75 leaves 64,800,000 ms, or 64,800 s, which
    // is 18:00:00.
    Int64 seconds = msecs % MSecsPerDay / 1000;
    return PackFileDate(year, month, day, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                        static_cast<int>(seconds % 60));
}

// Sets the modification time from a packed local time and returns 0 or an errno value.
Integer FileSetDate(const String& fileName, Integer age) {
    TUnpackedFileDate d;
    if (!UnpackFileDate(age, d)) return EINVAL;
    std::tm local{};
    local.tm_year = d.Year - 1900;
    local.tm_mon = d.Month - 1;
    local.tm_mday = d.Day;
    local.tm_hour = d.Hour;
    local.tm_min = d.Minute;
    local.tm_sec = d.Second;
    // Lets mktime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    std::time_t t = mktime(&local);
    if (t == static_cast<std::time_t>(-1)) return EINVAL;
    // The first entry is the access time, which UTIME_OMIT leaves as it is.
    timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
    return utimensat(AT_FDCWD, fileName.c_str(), times, 0) == 0 ? 0 : errno;
}

// ---- Whole files ------------------------------------------------------------------

int TryAtomicWriteFile(const String& path, std::string_view data, int mode, bool syncFolder) {
    String target = ResolveWriteTarget(path);
    struct stat existing {};
    bool exists = stat(target.c_str(), &existing) == 0;
    mode_t finalMode = 0;
    bool setMode = true;
    if (mode >= 0) finalMode = static_cast<mode_t>(mode) & 07777;
    else if (exists) finalMode = existing.st_mode & 07777;
    else setMode = false;  // 0666 through the umask, from open()

    // When a mode will be set later, the file starts out private to its owner, so its contents are
    // not open to others before then.
    TTempFile temp(target, setMode ? 0600 : 0666);
    if (temp.Handle() < 0) return temp.Error();
    // The order counts: the mode needs the open handle, and Commit must come after the flush in
    // Finish.
    if (!temp.Write(data.data(), data.size()) || (setMode && !temp.SetMode(finalMode)) || !temp.Finish() ||
        !temp.Commit(target, true))
        return temp.Error();
    if (syncFolder) SyncFolderOf(target);
    return 0;
}

void AtomicWriteFile(const String& path, std::string_view data, int mode, bool syncFolder) {
    if (int error = TryAtomicWriteFile(path, data, mode, syncFolder))
        throw EInOutError("Cannot write file \"" + path + "\". " + SystemError(error));
}

bool SyncDirectory(const String& dir) {
    int handle = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return false;
    bool ok = fsync(handle) == 0;
    close(handle);
    return ok;
}

// Waits until no one else holds the folder's lock. flock belongs to each opening of the folder, so
// two of these objects exclude each other even within one process, and a thread that locks the
// same folder twice waits for itself. If the folder cannot be opened or locked, FHandle is
// negative and no lock is held.
TFolderLock::TFolderLock(const String& dir) {
    FHandle = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FHandle < 0) return;
    int rc;
    while ((rc = flock(FHandle, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        close(FHandle);
        FHandle = -1;
    }
}

TFolderLock::~TFolderLock() {
    // Closing the folder releases the lock.
    if (FHandle >= 0) close(FHandle);
}

// False means the file does not exist, with `data` empty; other failures throw.
bool TryReadFile(const String& path, std::string& data) {
    data.clear();
    int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        throw EInOutError("Cannot read file \"" + path + "\". " + SystemError(errno));
    }
    char buffer[64 * 1024];
    // Reads until the end instead of asking for the size first, since files under /proc, which
    // ArgumentsFromProc reads, report a size of 0.
    for (;;) {
        ssize_t n = read(handle, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may change errno, so the error is kept first.
            int error = errno;
            close(handle);
            throw EInOutError("Cannot read file \"" + path + "\". " + SystemError(error));
        }
        if (n == 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    close(handle);
    return true;
}

// ---- Command line and environment --------------------------------------------------

void SetCommandLine(int argc, const char* const* argv) {
    std::lock_guard guard(CommandLineLock());
    TCommandLine& line = CommandLine();
    line.Args.clear();
    for (int i = 0; i < argc; ++i) line.Args.emplace_back(argv[i] ? argv[i] : "");
    line.Set = true;
}

String ParamStr(Integer index) {
    if (index == 0) {
        std::vector<char> buffer(512);
        for (;;) {
            ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (n < 0) break;
            // readlink does not report a cut-off result, so a completely filled buffer may be too
            // short and is doubled for another try.
            if (static_cast<size_t>(n) < buffer.size()) return String(buffer.data(), static_cast<size_t>(n));
            buffer.resize(buffer.size() * 2);
        }
        std::vector<String> args = Arguments();
        // If the link cannot be read, the program's name as it was started is expanded against the
        // current folder.
        return args.empty() ? String() : ExpandFileName(args[0]);
    }
    std::vector<String> args = Arguments();
    // The test for a positive index comes before the cast, which would turn a negative one into a
    // huge number. An index out of range gives an empty string.
    return index > 0 && static_cast<size_t>(index) < args.size() ? args[static_cast<size_t>(index)] : String();
}

Integer ParamCount() {
    size_t count = Arguments().size();
    // The first argument is the program itself and is not counted.
    return count > 0 ? static_cast<Integer>(count - 1) : 0;
}

String GetEnvironmentVariable(const String& name) {
    const char* value = std::getenv(name.c_str());
    return value ? String(value) : String();
}

String GetTempDir() {
    String dir = GetEnvironmentVariable("TMPDIR");
    return IncludeTrailingPathDelimiter(dir.empty() ? String("/tmp") : dir);
}

String UserConfigDir() {
    String dir = GetEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    if (!dir.empty() && dir[0] == PathDelim) return IncludeTrailingPathDelimiter(dir);
    String home = GetEnvironmentVariable("HOME");
    if (home.empty()) {
        passwd entry{}, *found = nullptr;
        std::vector<char> buffer(16384);
        // getpwuid_r also returns 0 when the user has no entry, so `found` must be checked as
        // well.
        if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) home = found->pw_dir;
    }
    return IncludeTrailingPathDelimiter(ExcludeTrailingPathDelimiter(home)) + ".config/";
}

String MachineConfigDir() {
    String dirs = GetEnvironmentVariable("XDG_CONFIG_DIRS");
    // Of a list such as "/a:/b" the first folder counts; if it is empty or relative, the default
    // below is used.
    String first = dirs.substr(0, dirs.find(PathSep));
    if (!first.empty() && first[0] == PathDelim) return IncludeTrailingPathDelimiter(first);
    return "/etc/xdg/";
}

} // namespace vcl
