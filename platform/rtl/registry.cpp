/*
 * Keeps registry keys as folders and the values of a key in one text file inside its folder.
 * Resolve turns a key path into a folder, starting at the open key or at a root; OpenKey remembers
 * the result as the current key, which the value methods need. Reads load and parse the whole file
 * anew, so no values are cached between calls. Writes go through ChangeValues, which locks the
 * folder, reloads, edits and replaces the file. TRegIniFile puts sections on top: its own open key
 * is the file, and values in a section are reached through a temporary TRegistry.
 */
#include "rtl/registry.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string_view>
#include <vector>

#include "rtl/detail/textnumbers.h"
#include "rtl/files.h"

namespace vcl {

using detail::SameTextAscii;

struct TRegistry::TValue {
    String Name;
    TRegDataType Type = rdUnknown;
    std::string Data;  // strings: the text; integers: 4 bytes, little end first; binary: the bytes
};

// Folder is the place on disk, with the folder names as found there; Path is the key path below
// the root, in the caller's spelling and without the root's name.
struct TRegistry::TResolved {
    String Folder;
    String Path;
};

namespace {

constexpr const char* ValuesFileName = ".values";
constexpr mode_t KeyFolderMode = 0700;
constexpr int ValuesFileMode = 0600;

// ---- Roots --------------------------------------------------------------------------

struct TRoots {
    std::mutex Lock;
    String User;
    String Machine;
};

TRoots& Roots() {
    static TRoots roots;
    return roots;
}

String UserRoot() {
    std::lock_guard guard(Roots().Lock);
    // The text is copied while the lock is held, so a concurrent SetRegistryRoots cannot change it
    // midway.
    return !Roots().User.empty() ? Roots().User : UserConfigDir() + "zorva/registry";
}

String MachineRoot() {
    std::lock_guard guard(Roots().Lock);
    return !Roots().Machine.empty() ? Roots().Machine : MachineConfigDir() + "zorva/registry";
}

const char* RootName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    default: return "";
    }
}

// ---- Key names on disk ----------------------------------------------------------------

String EncodeKeyName(std::string_view name) {
    // Escapes what a folder name cannot carry or what has a meaning here: '/' separates folders, a
    // leading '.' marks entries that are not keys, and '%' starts an escape. So "a/b" becomes
    // "a%2Fb" and ".." becomes "%2E.", while "v1.0" stays as it is.
    static constexpr char Hex[] = "0123456789ABCDEF";
    String encoded;
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c == '%' || c == '/' || (c == '.' && i == 0)) {
            encoded += '%';
            encoded += Hex[c >> 4];
            encoded += Hex[c & 15];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    return encoded;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

String DecodeKeyName(std::string_view encoded) {
    String name;
    for (size_t i = 0; i < encoded.size(); ++i) {
        int high = -1, low = -1;
        // A '%' without two hex digits after it is kept as text, so a folder made by hand as "50%"
        // is still listed under that name.
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            high = HexDigit(encoded[i + 1]);
            low = HexDigit(encoded[i + 2]);
        }
        if (high >= 0 && low >= 0) {
            name += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            name += encoded[i];
        }
    }
    return name;
}

// Empty parts are dropped, so leading, doubled and trailing backslashes do not matter:
// "\Software\\App" gives Software and App, and a path of backslashes alone gives no parts.
std::vector<String> SplitKeyPath(std::string_view path) {
    std::vector<String> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

String JoinKeyPath(const std::vector<String>& parts) {
    String path;
    for (const String& part : parts) path += (path.empty() ? "" : "\\") + part;
    return path;
}

bool IsFolder(const String& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The sub-key folders of `folder`, decoded, with their folder names.
std::vector<std::pair<String, String>> SubKeys(const String& folder) {
    std::vector<std::pair<String, String>> keys;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return keys;
    while (dirent* entry = readdir(dir)) {
        // Everything of ours that is not a key starts with '.': values, temporary files.
        if (entry->d_name[0] == '.') continue;
        String path = folder + "/" + entry->d_name;
        // Some file systems report DT_UNKNOWN, and only then is the extra stat needed.
        bool folderEntry = entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && IsFolder(path));
        if (folderEntry) keys.emplace_back(DecodeKeyName(entry->d_name), entry->d_name);
    }
    closedir(dir);
    return keys;
}

// Makes a key folder private to its user, whatever the umask.
int MakeKeyFolder(const String& path, bool sync) {
    if (mkdir(path.c_str(), KeyFolderMode) != 0) return errno;
    chmod(path.c_str(), KeyFolderMode);
    if (sync) SyncDirectory(ExtractFileDir(path));
    return 0;
}

// Creates a root folder and any missing parents, each private to the user.
int MakeRootFolder(const String& path, bool sync) {
    if (IsFolder(path)) return 0;
    String parent = ExtractFileDir(path);
    // Stops at a path that is its own parent, where the recursion would not end.
    if (!parent.empty() && parent != path)
        if (int error = MakeRootFolder(parent, sync)) return error;
    int error = MakeKeyFolder(path, sync);
    // EEXIST is success when another process made the folder since the test above; a plain file in
    // the way gives ENOTDIR.
    if (error == EEXIST) return IsFolder(path) ? 0 : ENOTDIR;
    return error;
}

// The folder of the key `name` below `parent`: found without regard to case, else made.
// 0, ENOENT when missing and not to be made, or the error of making it.
int ChildKey(const String& parent, const String& name, bool create, bool sync, String& folder) {
    // Tries the exact folder first, which spares a scan of the parent and wins over a sibling that
    // differs only in case. The caller may pass the same string as parent and folder, as Resolve
    // does, so folder must not be written before parent has been read for the last time.
    String encoded = EncodeKeyName(name);
    String exact = parent + "/" + encoded;
    if (IsFolder(exact)) {
        folder = exact;
        return 0;
    }
    for (auto& [keyName, folderName] : SubKeys(parent))
        if (SameTextAscii(keyName, name)) {
            folder = parent + "/" + folderName;
            return 0;
        }
    if (!create) return ENOENT;
    int error = MakeKeyFolder(exact, sync);
    if (error == EEXIST) error = IsFolder(exact) ? 0 : ENOTDIR;
    if (error == 0) folder = exact;
    return error;
}

String RandomSuffix() {
    thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(getpid())};
    static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    String suffix;
    for (int i = 0; i < 10; ++i) suffix += Alphabet[random() % (sizeof(Alphabet) - 1)];
    return suffix;
}

// ---- The values file ------------------------------------------------------------------

String Escaped(std::string_view text) {
    // Keeps the text on one line, which ParseValues relies on when it splits at line ends. Bytes
    // from 0x80 up pass unchanged; control characters without a short form become \x and two
    // digits, so byte 1 becomes \x01.
    static constexpr char Hex[] = "0123456789abcdef";
    String out = "\"";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                out += "\\x";
                out += Hex[u >> 4];
                out += Hex[u & 15];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Reads a quoted, escaped text at `pos`; false when it is malformed.
bool ReadQuoted(std::string_view line, size_t& pos, String& text) {
    // On success pos stands just past the closing quote, and the caller decides what may follow.
    // After a failure text may hold a part of the value.
    if (pos >= line.size() || line[pos] != '"') return false;
    text.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++pos >= line.size()) return false;
        switch (line[pos]) {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'x': {
            int high = pos + 1 < line.size() ? HexDigit(line[pos + 1]) : -1;
            int low = pos + 2 < line.size() ? HexDigit(line[pos + 2]) : -1;
            if (high < 0 || low < 0) return false;
            text += static_cast<char>(high * 16 + low);
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

// pos may equal the size of s but not exceed it, or substr throws std::out_of_range.
bool StartsWith(std::string_view s, size_t pos, std::string_view prefix) { return s.substr(pos, prefix.size()) == prefix; }

String HexBytes(std::string_view data) {
    static constexpr char Hex[] = "0123456789abcdef";
    String out;
    for (size_t i = 0; i < data.size(); ++i) {
        auto u = static_cast<unsigned char>(data[i]);
        if (i > 0) out += ',';
        out += Hex[u >> 4];
        out += Hex[u & 15];
    }
    return out;
}

bool ReadHexBytes(std::string_view text, std::string& data) {
    // Accepts pairs of digits with single commas between them: "01,ab" gives two bytes and an
    // empty text none. A lone digit or a trailing comma is refused.
    data.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        if (pos + 2 > text.size()) return false;
        int high = HexDigit(text[pos]), low = HexDigit(text[pos + 1]);
        if (high < 0 || low < 0) return false;
        data += static_cast<char>(high * 16 + low);
        pos += 2;
        if (pos < text.size()) {
            if (text[pos] != ',' || pos + 1 == text.size()) return false;
            ++pos;
        }
    }
    return true;
}

std::string IntegerBytes(Integer value) {
    // The shifts fix the byte order whatever the machine's: 258 (0x102) becomes 02 01 00 00 and -1
    // becomes FF FF FF FF. The unsigned copy keeps the sign out of the shifts.
    auto bits = static_cast<std::uint32_t>(value);
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i) data[static_cast<size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return data;
}

// Needs at least four bytes in data and does not check for them; ParseValues and ReadTyped see to
// that.
Integer BytesInteger(std::string_view data) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(data[static_cast<size_t>(i)]);
    return static_cast<Integer>(bits);
}

// Copies the value as it lies in memory, so unlike IntegerBytes the result follows the byte order
// of the machine.
template <typename T>
std::string RawBytes(const T& value) {
    std::string data(sizeof(T), '\0');
    std::memcpy(data.data(), &value, sizeof(T));
    return data;
}

template <typename T>
T FromRawBytes(const std::string& data) {
    T value{};
    // Reads sizeof(T) bytes unchecked; the callers have ReadTyped verify the size first.
    std::memcpy(&value, data.data(), sizeof(T));
    return value;
}

String SystemError(int error) { return std::strerror(error); }

} // namespace

// ---- Parsing and writing a key's values ---------------------------------------------------

namespace {

template <typename TValue>
std::vector<TValue> ParseValues(std::string_view text, const String& fileName) {
    // Each line reads "name"=value, where the value is a quoted text, expand: and a quoted text,
    // dword: and eight hex digits, or hex: and byte pairs. Empty lines and those starting with ';'
    // are skipped but counted; as they are not in the result, a later rewrite of the file leaves
    // them out.
    std::vector<TValue> values;
    int lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        line = detail::TrimText(line);
        if (line.empty() || line[0] == ';') continue;

        TValue value;
        size_t pos = 0;
        bool ok = ReadQuoted(line, pos, value.Name) && pos < line.size() && line[pos] == '=';
        ++pos;
        // ok is tested first in each branch: after a failed name pos may lie past the end, where
        // StartsWith would throw.
        if (ok && StartsWith(line, pos, "\"")) {
            value.Type = rdString;
            ok = ReadQuoted(line, pos, value.Data) && pos == line.size();
        } else if (ok && StartsWith(line, pos, "expand:")) {
            value.Type = rdExpandString;
            pos += 7;
            ok = ReadQuoted(line, pos, value.Data) && pos == line.size();
        } else if (ok && StartsWith(line, pos, "dword:")) {
            value.Type = rdInteger;
            std::string_view digits = line.substr(pos + 6);
            std::uint32_t bits = 0;
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
            // Exactly eight digits, all of them used: dword:0000002a is 42, while dword:2a is
            // damaged.
            ok = digits.size() == 8 && error == std::errc() && end == digits.data() + digits.size();
            value.Data = IntegerBytes(static_cast<Integer>(bits));
        } else if (ok && StartsWith(line, pos, "hex:")) {
            value.Type = rdBinary;
            ok = ReadHexBytes(line.substr(pos + 4), value.Data);
        } else {
            ok = false;
        }
        // Throwing here also protects the file: ChangeValues loads before it writes, so a damaged
        // file is not replaced by the part that could be read.
        if (!ok)
            throw ERegistryException("Registry key file \"" + fileName + "\" is damaged at line " +
                                     std::to_string(lineNumber));
        // A name given twice (by hand) counts once, by its first line.
        bool seen = std::any_of(values.begin(), values.end(),
                                [&](const TValue& v) { return SameTextAscii(v.Name, value.Name); });
        if (!seen) values.push_back(std::move(value));
    }
    return values;
}

template <typename TValue>
std::string FormatValues(const std::vector<TValue>& values) {
    // Writes what ParseValues reads back. A value of a type without a form of its own falls to hex
    // and comes back as rdBinary.
    std::string text;
    for (const TValue& value : values) {
        text += Escaped(value.Name) + "=";
        switch (value.Type) {
        case rdString: text += Escaped(value.Data); break;
        case rdExpandString: text += "expand:" + Escaped(value.Data); break;
        case rdInteger: {
            char digits[9];
            // The cast to unsigned prints -1 as ffffffff; eight digits and the terminating null
            // fill the buffer.
            std::snprintf(digits, sizeof digits, "%08x", static_cast<std::uint32_t>(BytesInteger(value.Data)));
            text += String("dword:") + digits;
            break;
        }
        default: text += "hex:" + HexBytes(value.Data); break;
        }
        text += '\n';
    }
    return text;
}

} // namespace

// ---- TRegistry ----------------------------------------------------------------------

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY rootKey) {
    // The open key belongs to the old root.
    CloseKey();
    FRootKey = rootKey;
}

// Finds, or with create makes, the folder of a key and returns 0 or an errno value; result is
// filled only on success. A key that starts with a backslash counts from the root, any other from
// the open key, or from the root when none is open. With Software open, "App" leads to
// Software\App. Folders made before a later part fails remain.
int TRegistry::Resolve(const String& key, bool create, TResolved& result) const {
    const bool absolute = !key.empty() && key[0] == '\\';
    const bool sync = !FLazyWrite;
    std::vector<String> parts;
    String folder;
    if (!absolute && FOpen) {
        folder = FCurrentFolder;
        parts = SplitKeyPath(FCurrentPath);
    } else {
        switch (FRootKey) {
        case HKEY_CURRENT_USER: folder = UserRoot(); break;
        case HKEY_LOCAL_MACHINE:
        case HKEY_CLASSES_ROOT: folder = MachineRoot(); break;
        default: return EINVAL;
        }
        if (create)
            if (int error = MakeRootFolder(folder, sync)) return error;
        // HKEY_CLASSES_ROOT is the Software\Classes folder of the machine root. The two names are
        // not added to parts, so Path starts below them.
        if (FRootKey == HKEY_CLASSES_ROOT)
            for (const char* name : {"Software", "Classes"}) {
                String child;
                if (int error = ChildKey(folder, name, create, sync, child)) {
                    if (create) return error;
                    // The root always exists: a missing folder stands for an empty key.
                    child = folder + "/" + name;
                }
                folder = child;
            }
    }
    for (const String& part : SplitKeyPath(key)) {
        if (int error = ChildKey(folder, part, create, sync, folder)) return error;
        parts.push_back(part);
    }
    result.Folder = folder;
    result.Path = JoinKeyPath(parts);
    return 0;
}

bool TRegistry::OpenKey(const String& key, bool canCreate) {
    TResolved resolved;
    // Resolve runs before CloseKey: a relative key needs the open one as its start, and after a
    // failure that key stays open.
    if (Resolve(key, canCreate, resolved) != 0) return false;
    CloseKey();
    FOpen = true;
    FReadOnly = false;
    FCurrentFolder = resolved.Folder;
    FCurrentPath = resolved.Path;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const String& key) {
    if (!OpenKey(key, false)) return false;
    // OpenKey clears the flag, so it is set afterwards.
    FReadOnly = true;
    return true;
}

// Leaves the open key as it is; an existing key counts as success. Failure throws, so false is
// never returned.
bool TRegistry::CreateKey(const String& key) {
    TResolved resolved;
    int error = Resolve(key, true, resolved);
    if (error == 0) return true;
    throw ERegistryException("Failed to create key " + key + ": " + SystemError(error));
}

bool TRegistry::DeleteKey(const String& key) {
    // An empty path would resolve to the open key or the root itself.
    if (SplitKeyPath(key).empty()) return false;
    TResolved resolved;
    if (Resolve(key, false, resolved) != 0) return false;
    // Out of sight in one rename, then removed at leisure: readers never see half a key.
    String parent = ExtractFileDir(resolved.Folder);
    // The leading '.' hides the folder from SubKeys, and staying under the same parent keeps this
    // a plain rename.
    String doomed = parent + "/.deleted-" + RandomSuffix();
    if (rename(resolved.Folder.c_str(), doomed.c_str()) != 0) return false;
    // Once renamed the key is gone, so a failed removal does not change the result and leaves only
    // a hidden folder.
    std::error_code ignored;
    std::filesystem::remove_all(doomed, ignored);
    if (!FLazyWrite) SyncDirectory(parent);
    return true;
}

bool TRegistry::KeyExists(const String& key) {
    TResolved resolved;
    return Resolve(key, false, resolved) == 0;
}

// Only forgets the current key: no file or lock is held between calls.
void TRegistry::CloseKey() {
    FOpen = false;
    FReadOnly = false;
    FCurrentPath.clear();
    FCurrentFolder.clear();
}

bool TRegistry::HasSubKeys() { return FOpen && !SubKeys(FCurrentFolder).empty(); }

void TRegistry::GetKeyNames(TStrings& strings) {
    std::vector<String> names;
    if (FOpen)
        for (auto& [name, folder] : SubKeys(FCurrentFolder)) names.push_back(name);
    // readdir promises no order, so the names are sorted by their upper-case ASCII form: alpha
    // comes before Beta, where plain byte order would put Beta first. The unsigned cast puts bytes
    // from 0x80 up after the ASCII letters.
    std::sort(names.begin(), names.end(), [](const String& a, const String& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
            return static_cast<unsigned char>(up(x)) < static_cast<unsigned char>(up(y));
        });
    });
    strings.BeginUpdate();
    strings.Clear();
    for (const String& name : names) strings.Add(name);
    strings.EndUpdate();
}

void TRegistry::GetValueNames(TStrings& strings) {
    // Loaded before the list is cleared, so a damaged file throws with strings untouched. The
    // names keep the file's order.
    std::vector<TValue> values = LoadValues();
    strings.BeginUpdate();
    strings.Clear();
    for (const TValue& value : values) strings.Add(value.Name);
    strings.EndUpdate();
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& info) {
    info = {};
    if (!FOpen) return false;
    for (auto& [name, folder] : SubKeys(FCurrentFolder)) {
        ++info.NumSubKeys;
        info.MaxSubKeyLen = std::max(info.MaxSubKeyLen, static_cast<Integer>(name.size()));
    }
    for (const TValue& value : LoadValues()) {
        TRegDataInfo data;
        GetDataInfo(value.Name, data);
        ++info.NumValues;
        info.MaxValueLen = std::max(info.MaxValueLen, static_cast<Integer>(value.Name.size()));
        info.MaxDataLen = std::max(info.MaxDataLen, data.DataSize);
    }
    return true;
}

String TRegistry::KeyDescription() const {
    String description = RootName(FRootKey);
    if (!FCurrentPath.empty()) description += "\\" + FCurrentPath;
    return description;
}

String TRegistry::ValuesFile() const { return FCurrentFolder + "/" + ValuesFileName; }

std::vector<TRegistry::TValue> TRegistry::LoadValues() const {
    if (!FOpen) return {};
    std::string text;
    // When no file can be read, as in a new key, the key has no values; a damaged file throws from
    // ParseValues.
    if (!TryReadFile(ValuesFile(), text)) return {};
    return ParseValues<TValue>(text, ValuesFile());
}

// Returns a pointer into values, which must outlive it unchanged; that is why the callers hold the
// list in a local variable.
const TRegistry::TValue* TRegistry::FindValue(const std::vector<TValue>& values, const String& name) const {
    for (const TValue& value : values)
        if (SameTextAscii(value.Name, name)) return &value;
    return nullptr;
}

bool TRegistry::ValueExists(const String& name) {
    std::vector<TValue> values = LoadValues();
    return FindValue(values, name) != nullptr;
}

bool TRegistry::GetDataInfo(const String& name, TRegDataInfo& info) {
    std::vector<TValue> values = LoadValues();
    const TValue* value = FindValue(values, name);
    info = {};
    if (!value) return false;
    info.RegData = value->Type;
    bool text = value->Type == rdString || value->Type == rdExpandString;
    // The size includes the terminating null of a text, which Data does not store: "abc" has size
    // 4, and an integer also has 4.
    info.DataSize = static_cast<Integer>(value->Data.size() + (text ? 1 : 0));
    return true;
}

TRegDataType TRegistry::GetDataType(const String& name) {
    TRegDataInfo info;
    return GetDataInfo(name, info) ? info.RegData : rdUnknown;
}

Integer TRegistry::GetDataSize(const String& name) {
    TRegDataInfo info;
    // -1 tells a missing value from an empty binary one, which has size 0.
    return GetDataInfo(name, info) ? info.DataSize : -1;
}

// Runs change on the freshly loaded list and writes the list back when change returns true; false
// means that nothing had to be written. Failures throw.
template <typename Change>
bool TRegistry::ChangeValues(const String& name, Change change) {
    auto fail = [&](const String& reason) -> bool {
        String where = FOpen ? " in key " + KeyDescription() : String();
        throw ERegistryException("Failed to set data for '" + name + "'" + where + ": " + reason);
    };
    if (!FOpen) return fail("no key is open");
    if (FReadOnly) return fail("the key is open read-only");
    // Held from loading to writing. Without it two writers could load the same list, and the later
    // write would drop the earlier one's change.
    TFolderLock lock(FCurrentFolder);
    // Another TRegistry may have deleted the key since it was opened here, and FOpen does not show
    // that.
    if (!IsFolder(FCurrentFolder)) return fail("the key has been deleted");
    std::vector<TValue> values = LoadValues();
    if (!change(values)) return false;
    if (int error = TryAtomicWriteFile(ValuesFile(), FormatValues(values), ValuesFileMode, !FLazyWrite))
        return fail(SystemError(error));
    return true;
}

void TRegistry::PutData(const String& name, TRegDataType type, std::string data) {
    ChangeValues(name, [&](std::vector<TValue>& values) {
        for (TValue& value : values)
            if (SameTextAscii(value.Name, name)) {
                // The same type and data need no write. Otherwise the value keeps its place and
                // the spelling of its name: writing COLOR changes the existing Color.
                if (value.Type == type && value.Data == data) return false;
                value.Type = type;
                value.Data = std::move(data);
                return true;
            }
        values.push_back(TValue{name, type, std::move(data)});
        return true;
    });
}

bool TRegistry::DeleteValue(const String& name) {
    if (!FOpen || FReadOnly || !ValueExists(name)) return false;
    try {
        return ChangeValues(name, [&](std::vector<TValue>& values) {
            auto found = std::find_if(values.begin(), values.end(),
                                      [&](const TValue& v) { return SameTextAscii(v.Name, name); });
            // Another writer may have removed the value between ValueExists and the lock.
            if (found == values.end()) return false;
            values.erase(found);
            return true;
        });
    } catch (const ERegistryException&) {
        // Deleting reports failure by its result, as classically.
        return false;
    }
}

void TRegistry::RenameValue(const String& oldName, const String& newName) {
    // Does nothing when the old name is missing or the new one belongs to another value. Changing
    // only the case, color to Color, finds the same value under both names and must be let
    // through.
    if (!ValueExists(oldName) || (ValueExists(newName) && !SameTextAscii(oldName, newName))) return;
    ChangeValues(newName, [&](std::vector<TValue>& values) {
        for (TValue& value : values)
            if (SameTextAscii(value.Name, oldName)) {
                if (value.Name == newName) return false;
                value.Name = newName;
                return true;
            }
        return false;
    });
}

std::string TRegistry::ReadTyped(const String& name, TRegDataType type, Integer size) {
    std::vector<TValue> values = LoadValues();
    const TValue* value = FindValue(values, name);
    if (!value) throw ERegistryException("Failed to get data for '" + name + "' in key " + KeyDescription());
    // A negative size accepts any length; the callers here pass 4 or 8 bytes, which BytesInteger
    // and FromRawBytes depend on.
    if (value->Type != type || (size >= 0 && value->Data.size() != static_cast<size_t>(size)))
        throw ERegistryException("Invalid data type for '" + name + "' in key " + KeyDescription());
    return value->Data;
}

String TRegistry::ReadString(const String& name) {
    std::vector<TValue> values = LoadValues();
    const TValue* value = FindValue(values, name);
    if (!value) return {};
    if (value->Type != rdString && value->Type != rdExpandString)
        throw ERegistryException("Invalid data type for '" + name + "' in key " + KeyDescription());
    // An expandable text is returned as stored, with nothing expanded.
    return value->Data;
}

Integer TRegistry::ReadInteger(const String& name) { return BytesInteger(ReadTyped(name, rdInteger, 4)); }

bool TRegistry::ReadBool(const String& name) { return ReadInteger(name) != 0; }

double TRegistry::ReadFloat(const String& name) {
    // The file records only eight bytes of binary data, not that they are a double, so the reader
    // must know which kind was written.
    return FromRawBytes<double>(ReadTyped(name, rdBinary, sizeof(double)));
}

TDateTime TRegistry::ReadDateTime(const String& name) { return ReadFloat(name); }

TDateTime TRegistry::ReadDate(const String& name) { return ReadFloat(name); }

TDateTime TRegistry::ReadTime(const String& name) { return ReadFloat(name); }

Currency TRegistry::ReadCurrency(const String& name) {
    // The raw integer is stored, so no rounding through a floating type takes place.
    return Currency::FromRaw(FromRawBytes<Int64>(ReadTyped(name, rdBinary, sizeof(Int64))));
}

Integer TRegistry::ReadBinaryData(const String& name, void* buffer, Integer bufSize) {
    std::vector<TValue> values = LoadValues();
    const TValue* value = FindValue(values, name);
    if (!value) return 0;
    // A buffer that is too small is an error rather than a shortened copy. The result is the
    // number of bytes copied, 0 for a missing or empty value.
    if ((value->Type != rdBinary && value->Type != rdUnknown) || value->Data.size() > static_cast<size_t>(bufSize))
        throw ERegistryException("Invalid data type for '" + name + "' in key " + KeyDescription());
    if (!value->Data.empty()) std::memcpy(buffer, value->Data.data(), value->Data.size());
    return static_cast<Integer>(value->Data.size());
}

void TRegistry::WriteString(const String& name, const String& value) { PutData(name, rdString, value); }

void TRegistry::WriteExpandString(const String& name, const String& value) { PutData(name, rdExpandString, value); }

void TRegistry::WriteInteger(const String& name, Integer value) { PutData(name, rdInteger, IntegerBytes(value)); }

void TRegistry::WriteBool(const String& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteFloat(const String& name, double value) { PutData(name, rdBinary, RawBytes(value)); }

// The date and time forms store the whole value; neither part is cut off.
void TRegistry::WriteDateTime(const String& name, TDateTime value) { WriteFloat(name, value); }

void TRegistry::WriteDate(const String& name, TDateTime value) { WriteFloat(name, value); }

void TRegistry::WriteTime(const String& name, TDateTime value) { WriteFloat(name, value); }

void TRegistry::WriteCurrency(const String& name, Currency value) { PutData(name, rdBinary, RawBytes(value.Raw)); }

void TRegistry::WriteBinaryData(const String& name, const void* buffer, Integer bufSize) {
    std::string data(static_cast<const char*>(buffer), static_cast<size_t>(std::max(bufSize, 0)));
    PutData(name, rdBinary, std::move(data));
}

// ---- TRegIniFile --------------------------------------------------------------------

TRegIniFile::TRegIniFile(const String& fileName) : FFileName(fileName) { OpenKey(fileName, true); }

bool TRegIniFile::OpenSection(TRegistry& registry, const String& section, bool create) {
    // Without the file's key, sections would land in the root.
    if (!IsKeyOpen()) return false;
    registry.SetRootKey(RootKey());
    registry.SetLazyWrite(LazyWrite());
    // CurrentPath has no leading backslash, so one is added to count from the root. With
    // Software\App open, section Window opens \Software\App\Window; an empty section opens the
    // file's own key.
    return registry.OpenKey("\\" + CurrentPath() + (section.empty() ? "" : "\\" + section), create);
}

String TRegIniFile::ReadString(const String& section, const String& ident, const String& def) {
    TRegistry registry;
    if (!OpenSection(registry, section, false) || !registry.ValueExists(ident)) return def;
    return registry.ReadString(ident);
}

Integer TRegIniFile::ReadInteger(const String& section, const String& ident, Integer def) {
    TRegistry registry;
    if (!OpenSection(registry, section, false) || !registry.ValueExists(ident)) return def;
    // WriteInteger stores text, but a value written through TRegistry may be a true integer, so
    // both are read. Text that is not a number gives def.
    TRegDataType type = registry.GetDataType(ident);
    if (type == rdString || type == rdExpandString) {
        Integer value = def;
        return detail::TryTextToInteger(registry.ReadString(ident), value) ? value : def;
    }
    return registry.ReadInteger(ident);
}

bool TRegIniFile::ReadBool(const String& section, const String& ident, bool def) {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const String& section, const String& ident, const String& value) {
    TRegistry registry;
    if (!OpenSection(registry, section, true))
        throw ERegistryException("Failed to set data for '" + ident + "': cannot create key " + section);
    registry.WriteString(ident, value);
}

void TRegIniFile::WriteInteger(const String& section, const String& ident, Integer value) {
    WriteString(section, ident, std::to_string(value));
}

void TRegIniFile::WriteBool(const String& section, const String& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

void TRegIniFile::ReadSection(const String& section, TStrings& strings) {
    TRegistry registry;
    if (OpenSection(registry, section, false)) registry.GetValueNames(strings);
    else strings.Clear();
}

void TRegIniFile::ReadSections(TStrings& strings) { GetKeyNames(strings); }

void TRegIniFile::ReadSectionValues(const String& section, TStrings& strings) {
    TRegistry registry;
    TStringList names;
    // A missing section leaves names empty, so the loop below does not read from the unopened
    // registry.
    if (OpenSection(registry, section, false)) registry.GetValueNames(names);
    strings.BeginUpdate();
    strings.Clear();
    for (int i = 0; i < names.Count(); ++i) strings.Add(names.Strings(i) + "=" + registry.ReadString(names.Strings(i)));
    strings.EndUpdate();
}

void TRegIniFile::EraseSection(const String& section) {
    // Without an open key the section would be sought below the root. The TRegistry qualifier is
    // needed because TRegIniFile::DeleteKey hides the inherited one.
    if (IsKeyOpen() && !SplitKeyPath(section).empty()) TRegistry::DeleteKey(section);
}

// Here ident names a value: only that is removed, and the section stays.
void TRegIniFile::DeleteKey(const String& section, const String& ident) {
    TRegistry registry;
    if (OpenSection(registry, section, false)) registry.DeleteValue(ident);
}

// ---- Roots --------------------------------------------------------------------------

void SetRegistryRoots(const String& userDir, const String& machineDir) {
    // Affects later lookups from a root; a registry with an open key keeps the folder it found
    // before. An empty text brings back the default place, and the length test keeps "/" whole.
    std::lock_guard guard(Roots().Lock);
    Roots().User = userDir.size() > 1 ? ExcludeTrailingPathDelimiter(userDir) : userDir;
    Roots().Machine = machineDir.size() > 1 ? ExcludeTrailingPathDelimiter(machineDir) : machineDir;
}

} // namespace vcl
