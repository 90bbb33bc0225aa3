#pragma once
// File names, files and folders, directory search, file dates, the command line and the
// environment, with the classic names. Only '/' separates folders; names are compared
// byte for byte (case counts), as the file system does.

#include <memory>
#include <string>
#include <string_view>

#include "rtl/exceptions.h"
#include "rtl/types.h"

namespace vcl {

constexpr char PathDelim = '/';
// Separates folders in search lists such as $PATH.
constexpr char PathSep = ':';

// ---- File names -------------------------------------------------------------------

// Everything up to and including the last '/': "/a/b/c.txt" -> "/a/b/"; "" without one.
String ExtractFilePath(const String& fileName);
// ExtractFilePath without its trailing '/', except that the root stays "/":
// "/a/b/c.txt" -> "/a/b", "/c.txt" -> "/".
String ExtractFileDir(const String& fileName);
// The part after the last '/'.
String ExtractFileName(const String& fileName);
// From the last '.' of the name part on, dot included ("a/b.tar.gz" -> ".gz"; ".profile"
// -> ".profile"); "" when the name part has no dot.
String ExtractFileExt(const String& fileName);
// Replaces ExtractFileExt(fileName) by `extension` (which brings its own dot), or appends it.
String ChangeFileExt(const String& fileName, const String& extension);
// Adds a '/' unless `path` ends in one; "" becomes "/".
String IncludeTrailingPathDelimiter(const String& path);
// Removes one trailing '/'; "/" becomes "".
String ExcludeTrailingPathDelimiter(const String& path);
// True when the byte at `index` (0-based) of `s` is '/'.
bool IsPathDelimiter(const String& s, size_t index);
// The absolute form of `fileName` against the current folder, with "." and ".." parts
// and doubled '/' removed by text alone (links are not resolved); a trailing '/' is kept.
// "" stays "".
String ExpandFileName(const String& fileName);

// ---- Files and folders ------------------------------------------------------------

// True for an existing file or a link to one; false for folders.
bool FileExists(const String& fileName);
// True for an existing folder or a link to one.
bool DirectoryExists(const String& dir);
// Creates `dir` and any missing parents; true when the folder exists afterwards. An
// empty name raises EInOutError "Unable to create directory".
bool ForceDirectories(const String& dir);
// Creates one folder (its parent must exist); false when it cannot.
bool CreateDir(const String& dir);
// Removes an empty folder; false when it cannot.
bool RemoveDir(const String& dir);
// Deletes a file (not a folder); false when it cannot.
bool DeleteFile(const String& fileName);
// Renames or moves a file or folder. Never replaces: false when `newName` exists.
bool RenameFile(const String& oldName, const String& newName);
// Copies a file with its permission bits. The copy appears complete or not at all; with
// `failIfExists` an existing `newName` is left alone and the result is false.
bool CopyFile(const String& existingName, const String& newName, bool failIfExists);
String GetCurrentDir();
bool SetCurrentDir(const String& dir);

// ---- Attributes and directory search ---------------------------------------------

// Attributes as FileGetAttr and FindFirst report them.
constexpr Integer faReadOnly = 0x01;  // the owner may not write it
constexpr Integer faHidden = 0x02;    // the name starts with '.' ("." and ".." excepted)
constexpr Integer faSysFile = 0x04;   // a device, socket or pipe
constexpr Integer faVolumeID = 0x08;  // never set on this system
constexpr Integer faDirectory = 0x10;
constexpr Integer faArchive = 0x20;   // every regular file
constexpr Integer faSymLink = 0x40;   // the name is a link; the other bits describe its target
constexpr Integer faAnyFile = 0x3F;

// The attributes of `fileName`, or -1 when it does not exist.
Integer FileGetAttr(const String& fileName);

namespace detail {
struct TFindData;
}

struct TSearchRec {
    Integer Time = 0;     // the modification time as a file date (FileDateToDateTime)
    Int64 Size = 0;       // bytes; 0 for folders
    Integer Attr = 0;     // fa* bits
    String Name;          // the name alone, without the folder
    Integer ExcludeAttr = 0;
    std::shared_ptr<detail::TFindData> FindHandle;  // the search in progress; FindClose ends it
};

// Starts a search for `path`, a folder followed by a name pattern ("/data/*.dbf"; no
// folder means the current one). In the pattern '*' stands for any run of characters,
// '?' for one character, case counts, and "*.*" matches every name. Entries come sorted
// by name. Normal files are always found; hidden, system files and folders only when
// `attr` names them (faAnyFile finds everything). Returns 0 and fills `rec` with the first
// match, or a system error number: ENOENT when nothing matches. The search holds no
// system resources between calls, so a forgotten FindClose leaks nothing.
Integer FindFirst(const String& path, Integer attr, TSearchRec& rec);
// The next match: 0, or ENOENT when there are no more.
Integer FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

// ---- File dates -------------------------------------------------------------------

// A file date packs a local date and time into 32 bits, the classic way: bits 31-25 year
// since 1980, 24-21 month, 20-16 day, 15-11 hour, 10-5 minute, 4-0 seconds / 2.

// The modification time of a file as a file date; -1 when it does not exist or is a
// folder. Times outside 1980..2107 give 0.
Integer FileAge(const String& fileName);
// The modification time of a file as a local TDateTime (to the millisecond); false when
// it does not exist or is a folder.
bool FileAge(const String& fileName, TDateTime& fileDateTime);
// Raises EConvertError when the packed date is not a valid date.
TDateTime FileDateToDateTime(Integer fileDate);
// 0 for dates outside 1980..2107; seconds are rounded down to even.
Integer DateTimeToFileDate(TDateTime dateTime);
// Sets the modification time of a file; 0, or the system error number.
Integer FileSetDate(const String& fileName, Integer age);

// ---- Whole files ------------------------------------------------------------------

// Replaces the file `path` with `data` so that readers and a crash see either the old
// file or the new one, never a part: the bytes go to a new file in the same folder,
// which is flushed to disk and renamed over `path`; with `syncFolder` the folder is
// flushed too, so that the new file is on disk when the call returns. A link is followed
// and its target replaced. `mode` gives the new file's permission bits exactly; -1 keeps
// those of the existing file, or for a new file 0666 less the umask. Any failure leaves
// the old file as it was, removes the new one and raises EInOutError
// 'Cannot write file "path". reason'.
void AtomicWriteFile(const String& path, std::string_view data, int mode = -1, bool syncFolder = true);
// AtomicWriteFile that returns 0, or the system error number instead of raising.
int TryAtomicWriteFile(const String& path, std::string_view data, int mode = -1, bool syncFolder = true);
// Flushes a folder's entries (new, renamed and removed names) to disk; false when the
// folder cannot be opened or flushed.
bool SyncDirectory(const String& dir);
// Reads a whole file into `data`. False when the file does not exist; any other failure
// raises EInOutError 'Cannot read file "path". reason'.
bool TryReadFile(const String& path, std::string& data);

// An exclusive advisory lock on a folder (flock) held for the object's lifetime. Writers
// that read, change and replace files in the folder take it, so that two such cycles
// never interleave, across processes too. Blocks until the lock is free; a folder that
// cannot be opened is left unlocked. Not reentrant: a second lock on the same folder in
// the same thread waits for ever.
class TFolderLock {
public:
    explicit TFolderLock(const String& dir);
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;
    bool Locked() const { return FHandle >= 0; }

private:
    int FHandle = -1;
};

// ---- Command line and environment --------------------------------------------------

// Hands the program's arguments over; main() calls it first. Without it the arguments
// are read from /proc/self/cmdline.
void SetCommandLine(int argc, const char* const* argv);
// 0: the full path of the running executable; 1..ParamCount(): the arguments; otherwise "".
String ParamStr(Integer index);
Integer ParamCount();
// The value of an environment variable, "" when it is not set.
String GetEnvironmentVariable(const String& name);
// The folder for temporary files ($TMPDIR, else /tmp), with a trailing '/'.
String GetTempDir();
// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config; with a trailing '/'.
String UserConfigDir();
// The machine's configuration folder: the first of $XDG_CONFIG_DIRS, else /etc/xdg; with
// a trailing '/'.
String MachineConfigDir();

} // namespace vcl
