/*
 * Parses INI text into lines grouped by section, edits the lines in place and joins them into text
 * again, so that lines not edited keep their wording. TCustomIniFile builds its typed reads and
 * writes on the virtual ReadString and WriteString. TMemIniFile loads its document once and saves
 * it in UpdateFile, while TIniFile compares file stamps before it reads and sends its changes
 * through Modify, which locks, rereads, edits and saves. A mutex guards the process-wide default
 * folder used for file names without a path.
 */
#include "rtl/inifiles.h"

#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/detail/textnumbers.h"
#include "rtl/files.h"
#include "rtl/formatsettings.h"

namespace vcl {

namespace {

using detail::SameTextAscii;
using detail::TrimText;

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

String Quoted(std::string_view s) { return "\"" + String(s) + "\""; }

// A ']' inside the name would end the header early: "[a]b]" would be read back as section "a".
void CheckSectionName(std::string_view section) {
    if (HasLineBreak(section) || section.find(']') != std::string_view::npos)
        throw EIniFileException("Invalid section name " + Quoted(section));
}

// Set writes the trimmed key, so the tests other than the line-break one look at the trimmed form.
// A key "a=b" with value "c" would be read back as key "a" with value "b=c".
void CheckKeyName(std::string_view section, std::string_view key) {
    std::string_view name = TrimText(key);
    // The empty test comes first because name[0] needs at least one character.
    if (name.empty() || HasLineBreak(key) || name.find('=') != std::string_view::npos || name[0] == '[' ||
        name[0] == ';' || name[0] == '#')
        throw EIniFileException("Invalid key name " + Quoted(key) + " in section " + Quoted(section));
}

// A line break would split the value over two lines, and the second could then be read as a key, a
// comment or a section header.
void CheckValue(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineBreak(value))
        throw EIniFileException("Invalid value for key " + Quoted(key) + " in section " + Quoted(section) +
                                ": it contains a line break");
}

// ---- The default folder -------------------------------------------------------------

std::mutex& FolderLock() {
    static std::mutex lock;
    return lock;
}

// Callers hold FolderLock while they use the returned reference, as IniFileFolder and
// SetIniFileFolder do.
String& FolderOverride() {
    static String folder;
    return folder;
}

} // namespace

// ---- The document -----------------------------------------------------------------

namespace detail {

// The lines of an INI file, grouped by section, with each key line parsed.
class TIniDocument {
public:
    void Parse(std::string_view text) {
        Clear();
        constexpr std::string_view Bom = "\xEF\xBB\xBF";
        if (text.substr(0, Bom.size()) == Bom) {
            FBom = true;
            text.remove_prefix(Bom.size());
        }
        // The first line break decides the line ends of the whole document: lines are stored
        // without them, and Text puts the chosen kind after each. The test firstBreak > 0 keeps
        // the index firstBreak - 1 in range.
        size_t firstBreak = text.find('\n');
        FCrLf = firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r';
        while (!text.empty()) {
            size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            // Once nothing follows the last break the loop ends, so "A=1" gives one line with or
            // without a final line break.
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            AddLine(line);
        }
    }

    // Joins the raw lines, not the parsed keys and values, so spacing and comments survive. The
    // last line gets a line end too, even if the parsed text had none.
    String Text() const {
        const char* eol = FCrLf ? "\r\n" : "\n";
        String text = FBom ? "\xEF\xBB\xBF" : "";
        for (const TSection& section : FSections) {
            if (section.HasHeader) text += section.Header + eol;
            for (const TLine& line : section.Lines) text += line.Raw + eol;
        }
        return text;
    }

    // Same order as Text, but without line ends and byte order mark.
    std::vector<String> Lines() const {
        std::vector<String> lines;
        for (const TSection& section : FSections) {
            if (section.HasHeader) lines.push_back(section.Header);
            for (const TLine& line : section.Lines) lines.push_back(line.Raw);
        }
        return lines;
    }

    // Leaves one section without a header at index 0, so that FSections.back() is valid for
    // AddLine and Set.
    void Clear() {
        FSections.assign(1, TSection{});
        FCrLf = false;
        FBom = false;
    }

    // The returned pointer leads into the document and may dangle after the next change or Parse.
    const String* Find(std::string_view section, std::string_view key) const {
        const TSection* s = FindSection(section);
        const TLine* line = s ? FindKey(*s, key) : nullptr;
        return line ? &line->Value : nullptr;
    }

    bool HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

    // A section is listed only if a search for its name finds that very section, which drops later
    // duplicates.
    std::vector<String> Sections() const {
        std::vector<String> names;
        for (const TSection& section : FSections)
            if (section.HasHeader && FindSection(section.Name) == &section) names.push_back(section.Name);
        return names;
    }

    // Key names and values of a section, each key once.
    std::vector<std::pair<String, String>> Values(std::string_view section) const {
        // Comparing addresses with FindKey's result keeps only the first line of a repeated key:
        // "A=1" followed by "a=2" gives A with the value 1.
        std::vector<std::pair<String, String>> values;
        if (const TSection* s = FindSection(section))
            for (const TLine& line : s->Lines)
                if (line.IsKey && FindKey(*s, line.Key) == &line) values.emplace_back(line.Key, line.Value);
        return values;
    }

    // True when the file content changed.
    bool Set(std::string_view section, std::string_view key, std::string_view value) {
        // The checks run before the first edit, so a refused name or value leaves the document
        // unchanged.
        CheckSectionName(section);
        CheckKeyName(section, key);
        CheckValue(section, key, value);
        const std::string_view name = TrimText(section), ident = TrimText(key), text = TrimText(value);
        TSection* s = FindSection(name);
        if (!s) {
            // This reference must not be used after emplace_back below, which may move the
            // sections in memory.
            TSection& last = FSections.back();
            // A blank line sets the new section off from what precedes it, unless the document is
            // empty or its last line is blank already. A last section with a header but no lines
            // gets one too.
            bool empty = FSections.size() == 1 && last.Lines.empty();
            if (!empty && !(last.Lines.empty() ? !last.HasHeader : TrimText(last.Lines.back().Raw).empty()))
                last.Lines.push_back(TLine{});
            s = &FSections.emplace_back();
            s->Name = name;
            s->Header = "[" + String(name) + "]";
            s->HasHeader = true;
        }
        // The key keeps the spelling found in the file, and the line is rebuilt without blanks
        // around '='. Writing 5 over "Size = 5" therefore gives "Size=5" and counts as a change;
        // writing 5 again returns false.
        if (TLine* line = FindKey(*s, ident)) {
            String raw = line->Key + "=" + String(text);
            if (raw == line->Raw) return false;
            line->Raw = std::move(raw);
            line->Value = text;
            return true;
        }
        s->Lines.insert(s->Lines.begin() + static_cast<std::ptrdiff_t>(InsertPosition(*s)),
                        TLine{String(ident) + "=" + String(text), String(ident), String(text), true});
        return true;
    }

    // FindSection never returns the section without a header, so that one cannot be erased here
    // and FSections never becomes empty.
    bool Erase(std::string_view section) {
        TSection* s = FindSection(section);
        if (!s) return false;
        // The section lies in the vector's own storage, so subtracting data() gives its index.
        FSections.erase(FSections.begin() + (s - FSections.data()));
        return true;
    }

    // Only the key's line goes; the section and its header stay even when no key is left.
    bool Delete(std::string_view section, std::string_view key) {
        TSection* s = FindSection(section);
        TLine* line = s ? FindKey(*s, key) : nullptr;
        if (!line) return false;
        s->Lines.erase(s->Lines.begin() + (line - s->Lines.data()));
        return true;
    }

private:
    // Raw is what Text writes, Key and Value serve the lookups. Set changes Raw and Value together
    // so that they keep agreeing.
    struct TLine {
        String Raw;    // the line as it stands in the file
        String Key;    // key lines: the trimmed name and value
        String Value;
        bool IsKey = false;
    };
    // Header is kept as read: "[Main] ; note" has the name "Main" but is written back whole.
    struct TSection {
        String Name;
        String Header;
        bool HasHeader = false;  // false only for the lines before the first section
        std::vector<TLine> Lines;
    };

    // Sorts a line into header, key or plain text. A line that starts with '[' but has no ']' is
    // no header and goes on to the key test. Lines without a usable key are kept as raw text only.
    void AddLine(std::string_view raw) {
        std::string_view text = TrimText(raw);
        if (!text.empty() && text[0] == '[') {
            size_t close = text.find(']');
            if (close != std::string_view::npos) {
                TSection& s = FSections.emplace_back();
                // For "[ Main ]" close is 7, so the six characters after '[' are taken and trimmed
                // to "Main".
                s.Name = TrimText(text.substr(1, close - 1));
                s.Header = raw;
                s.HasHeader = true;
                return;
            }
        }
        TLine line{String(raw), {}, {}, false};
        // The first '=' splits the line: "Path=a=b" has the key "Path" and the value "a=b".
        size_t eq = text.find('=');
        if (!text.empty() && text[0] != ';' && text[0] != '#' && eq != std::string_view::npos) {
            std::string_view key = TrimText(text.substr(0, eq));
            if (!key.empty()) {
                line.Key = key;
                line.Value = TrimText(text.substr(eq + 1));
                line.IsKey = true;
            }
        }
        FSections.back().Lines.push_back(std::move(line));
    }

    // Passes over the section without a header, so keys that stand before the first header cannot
    // be reached by any section name.
    const TSection* FindSection(std::string_view name) const {
        name = TrimText(name);
        for (const TSection& section : FSections)
            if (section.HasHeader && SameTextAscii(section.Name, name)) return &section;
        return nullptr;
    }
    // Casting the const away is allowed because this overload runs on a non-const document; the
    // search itself exists only once.
    TSection* FindSection(std::string_view name) {
        return const_cast<TSection*>(static_cast<const TIniDocument*>(this)->FindSection(name));
    }

    static const TLine* FindKey(const TSection& section, std::string_view key) {
        key = TrimText(key);
        for (const TLine& line : section.Lines)
            if (line.IsKey && SameTextAscii(line.Key, key)) return &line;
        return nullptr;
    }
    static TLine* FindKey(TSection& section, std::string_view key) {
        return const_cast<TLine*>(FindKey(static_cast<const TSection&>(section), key));
    }

    // After the section's last key; without keys, after its last non-blank line, so that
    // a comment that introduces the next section stays with it.
    static size_t InsertPosition(const TSection& section) {
        // With the lines "A=1", "B=2", "" and "; next" the scan stops at "B=2" and returns 2, so
        // the new key lands before the blank line.
        for (size_t i = section.Lines.size(); i > 0; --i)
            if (section.Lines[i - 1].IsKey) return i;
        // Blank lines and comments are both passed over. A section that holds nothing else returns
        // 0, which puts the key right under the header.
        for (size_t i = section.Lines.size(); i > 0; --i) {
            const String& raw = section.Lines[i - 1].Raw;
            std::string_view text = TrimText(raw);
            if (!text.empty() && text[0] != ';' && text[0] != '#') return i;
        }
        return 0;
    }

    // The braces give a count of one, not an element made from 1: the document starts with the
    // same single section without a header that Clear sets up.
    std::vector<TSection> FSections{1};
    bool FCrLf = false;
    bool FBom = false;
};

} // namespace detail

namespace {

// The caller has built the lines in full before strings is cleared, and the refill is bracketed as
// a single update.
void Fill(TStrings& strings, const std::vector<String>& lines) {
    strings.BeginUpdate();
    strings.Clear();
    for (const String& line : lines) strings.Add(line);
    strings.EndUpdate();
}

std::vector<String> KeyNames(const detail::TIniDocument& document, const String& section) {
    std::vector<String> names;
    for (auto& [key, value] : document.Values(section)) names.push_back(key);
    return names;
}

// Built from the parsed parts, so "Size = 5" in the file is listed as "Size=5".
std::vector<String> KeyValues(const detail::TIniDocument& document, const String& section) {
    std::vector<String> lines;
    for (auto& [key, value] : document.Values(section)) lines.push_back(key + "=" + value);
    return lines;
}

// Removes one enclosing pair only. The size test keeps a lone quote from counting as its own
// partner, and a value that opens with one kind of quote and ends with the other is returned
// unchanged.
String Unquoted(const String& value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// The error must be an errno value, since strerror turns it into the reason shown.
[[noreturn]] void RaiseWriteError(const String& path, int error) {
    throw EIniFileException("Unable to write to " + path + ": " + std::strerror(error));
}

} // namespace

// ---- TCustomIniFile -----------------------------------------------------------------

bool TCustomIniFile::SectionExists(const String& section) {
    // Needs nothing from a subclass but ReadSections. TMemIniFile and TIniFile override this with
    // a direct lookup that builds no list.
    TStringList sections;
    ReadSections(sections);
    return sections.IndexOf(String(TrimText(section))) >= 0;
}

bool TCustomIniFile::ValueExists(const String& section, const String& ident) {
    TStringList keys;
    ReadSection(section, keys);
    return keys.IndexOf(String(TrimText(ident))) >= 0;
}

Integer TCustomIniFile::ReadInteger(const String& section, const String& ident, Integer def) {
    // The conversion works on a copy, and def is returned on failure whatever was left in it.
    // ReadFloat and the date and time reads follow the same pattern.
    Integer value = def;
    return detail::TryTextToInteger(ReadString(section, ident, ""), value) ? value : def;
}

void TCustomIniFile::WriteInteger(const String& section, const String& ident, Integer value) {
    WriteString(section, ident, std::to_string(value));
}

bool TCustomIniFile::ReadBool(const String& section, const String& ident, bool def) {
    String text(TrimText(ReadString(section, ident, "")));
    Integer number = 0;
    // Numbers are tried before words, so "2" gives true. Text such as "yes" is neither and gives
    // def.
    if (detail::TryTextToInteger(text, number)) return number != 0;
    if (SameTextAscii(text, "true")) return true;
    if (SameTextAscii(text, "false")) return false;
    return def;
}

void TCustomIniFile::WriteBool(const String& section, const String& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const String& section, const String& ident, double def) {
    double value = def;
    return detail::TryTextToFloat(ReadString(section, ident, ""), value) ? value : def;
}

void TCustomIniFile::WriteFloat(const String& section, const String& ident, double value) {
    WriteString(section, ident, detail::FloatToText(value));
}

TDateTime TCustomIniFile::ReadDate(const String& section, const String& ident, TDateTime def) {
    // Parsing uses the format settings in force now, so a date written under other settings may
    // not be recognized and then gives def.
    TDateTime value = def;
    return TryStrToDate(ReadString(section, ident, ""), value) ? value : def;
}

void TCustomIniFile::WriteDate(const String& section, const String& ident, TDateTime value) {
    WriteString(section, ident, DateToStr(value));
}

TDateTime TCustomIniFile::ReadTime(const String& section, const String& ident, TDateTime def) {
    TDateTime value = def;
    return TryStrToTime(ReadString(section, ident, ""), value) ? value : def;
}

void TCustomIniFile::WriteTime(const String& section, const String& ident, TDateTime value) {
    WriteString(section, ident, TimeToStr(value));
}

TDateTime TCustomIniFile::ReadDateTime(const String& section, const String& ident, TDateTime def) {
    TDateTime value = def;
    return TryStrToDateTime(ReadString(section, ident, ""), value) ? value : def;
}

void TCustomIniFile::WriteDateTime(const String& section, const String& ident, TDateTime value) {
    WriteString(section, ident, DateTimeToStr(value));
}

// ---- TMemIniFile --------------------------------------------------------------------

TMemIniFile::TMemIniFile(const String& fileName)
    : TCustomIniFile(fileName), FDocument(std::make_unique<detail::TIniDocument>()), FPath(fileName) {
    std::string text;
    // When TryReadFile returns false the document stays as constructed, which is empty.
    if (TryReadFile(FPath, text)) FDocument->Parse(text);
}

// Defined here because the header only declares TIniDocument, and unique_ptr needs the complete
// type to delete it.
TMemIniFile::~TMemIniFile() = default;

bool TMemIniFile::SectionExists(const String& section) { return FDocument->HasSection(section); }

bool TMemIniFile::ValueExists(const String& section, const String& ident) {
    return FDocument->Find(section, ident) != nullptr;
}

String TMemIniFile::ReadString(const String& section, const String& ident, const String& def) {
    // Enclosing quotes stay part of the value here, unlike in TIniFile::ReadString.
    const String* value = FDocument->Find(section, ident);
    return value ? *value : def;
}

void TMemIniFile::WriteString(const String& section, const String& ident, const String& value) {
    FDocument->Set(section, ident, value);
}

void TMemIniFile::ReadSection(const String& section, TStrings& strings) {
    Fill(strings, KeyNames(*FDocument, section));
}

void TMemIniFile::ReadSections(TStrings& strings) { Fill(strings, FDocument->Sections()); }

void TMemIniFile::ReadSectionValues(const String& section, TStrings& strings) {
    Fill(strings, KeyValues(*FDocument, section));
}

void TMemIniFile::EraseSection(const String& section) { FDocument->Erase(section); }

void TMemIniFile::DeleteKey(const String& section, const String& ident) { FDocument->Delete(section, ident); }

void TMemIniFile::UpdateFile() {
    // A result other than 0 is the error number. The document itself is not altered, so UpdateFile
    // can be called again after a failure.
    if (int error = TryAtomicWriteFile(FPath, FDocument->Text())) RaiseWriteError(FPath, error);
}

void TMemIniFile::Clear() { FDocument->Clear(); }

void TMemIniFile::GetStrings(TStrings& strings) { Fill(strings, FDocument->Lines()); }

void TMemIniFile::SetStrings(const TStrings& strings) {
    String text;
    // Each entry ends with a line break for Parse to split at, so an entry that itself contains
    // breaks becomes several lines.
    for (int i = 0; i < strings.Count(); ++i) text += strings.Strings(i) + "\n";
    FDocument->Parse(text);
}

void TMemIniFile::Rename(const String& fileName, bool reload) {
    // Only FPath changes; FileName() still returns the name given to the constructor.
    FPath = fileName;
    if (!reload) return;
    std::string text;
    if (TryReadFile(FPath, text)) FDocument->Parse(text);
    else FDocument->Clear();
}

// ---- TIniFile -----------------------------------------------------------------------

// What the file looked like when it was last read or written; a replaced file has a new
// inode, an edited one a new size or time.
struct TIniFile::TStamp {
    // False in a default stamp, which then equals nothing, not even another default stamp. Refresh
    // therefore reads the file on first use and after a failed write.
    bool Known = false;
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};

    // When stat fails the other fields stay zero, so two stamps of an absent file match and
    // Refresh has nothing to redo.
    static TStamp Of(const String& path) {
        TStamp stamp;
        struct stat st {};
        stamp.Known = true;
        stamp.Exists = stat(path.c_str(), &st) == 0;
        if (stamp.Exists) {
            stamp.Device = st.st_dev;
            stamp.Inode = st.st_ino;
            stamp.Size = st.st_size;
            stamp.Modified = st.st_mtim;
            // The change time also reveals an edit after which the modification time was set back.
            stamp.Changed = st.st_ctim;
        }
        return stamp;
    }
    bool operator==(const TStamp& other) const {
        auto same = [](timespec a, timespec b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return Known && other.Known && Exists == other.Exists && Device == other.Device && Inode == other.Inode &&
               Size == other.Size && same(Modified, other.Modified) && same(Changed, other.Changed);
    }
};

// The folder is resolved once, here, so a later SetIniFileFolder does not move an existing object.
// A name with a delimiter, such as "data/app.ini", is used as given. The file is not read until
// the first access.
TIniFile::TIniFile(const String& fileName)
    : TCustomIniFile(fileName),
      FDocument(std::make_unique<detail::TIniDocument>()),
      FStamp(std::make_unique<TStamp>()),
      FPath(fileName.find(PathDelim) == String::npos ? IniFileFolder() + fileName : fileName) {}

TIniFile::~TIniFile() = default;

void TIniFile::Refresh() {
    // The stamp is taken before the file is read. If the file changes in between, the stored stamp
    // is the older one and the next call reads again. It is stored last, so an exception while
    // reading also leads to a new attempt.
    TStamp now = TStamp::Of(FPath);
    if (now == *FStamp) return;
    std::string text;
    if (now.Exists && TryReadFile(FPath, text)) FDocument->Parse(text);
    else FDocument->Clear();
    *FStamp = now;
}

// The change callback edits the document and returns whether anything changed. After a successful
// write a new stamp is taken while the lock object is still alive, so that Refresh does not reread
// this object's own output.
template <typename Change>
void TIniFile::Modify(Change change) {
    String folder = ExtractFileDir(FPath);
    if (folder.empty()) folder = ".";
    // Only the default folder is created on demand. The delimiter is added before comparing
    // because IniFileFolder returns its path with one.
    if (!DirectoryExists(folder) && IncludeTrailingPathDelimiter(folder) == IniFileFolder()) ForceDirectories(folder);
    // The lock must come before Refresh: otherwise another writer could save between the reread
    // and the write, and its change would be lost.
    TFolderLock lock(folder);
    Refresh();
    // Nothing changed, so the file is not rewritten and keeps its times.
    if (!change(*FDocument)) return;
    if (int error = TryAtomicWriteFile(FPath, FDocument->Text())) {
        // Forget the change: the next call reads the file as it still is.
        *FStamp = TStamp{};
        RaiseWriteError(FPath, error);
    }
    *FStamp = TStamp::Of(FPath);
}

bool TIniFile::SectionExists(const String& section) {
    Refresh();
    return FDocument->HasSection(section);
}

bool TIniFile::ValueExists(const String& section, const String& ident) {
    Refresh();
    return FDocument->Find(section, ident) != nullptr;
}

String TIniFile::ReadString(const String& section, const String& ident, const String& def) {
    Refresh();
    const String* value = FDocument->Find(section, ident);
    // Quotes are removed from the result only; the document keeps them, so a later save writes
    // them back.
    return value ? Unquoted(*value) : def;
}

void TIniFile::WriteString(const String& section, const String& ident, const String& value) {
    // Refuse a bad name before taking the folder lock or touching the file.
    CheckSectionName(section);
    CheckKeyName(section, ident);
    CheckValue(section, ident, value);
    // Set returns false when the line already reads the same, and Modify then skips the write.
    Modify([&](detail::TIniDocument& document) { return document.Set(section, ident, value); });
}

void TIniFile::ReadSection(const String& section, TStrings& strings) {
    Refresh();
    Fill(strings, KeyNames(*FDocument, section));
}

void TIniFile::ReadSections(TStrings& strings) {
    Refresh();
    Fill(strings, FDocument->Sections());
}

void TIniFile::ReadSectionValues(const String& section, TStrings& strings) {
    Refresh();
    // The lines are built here because KeyValues would leave the quotes in place.
    std::vector<String> lines;
    for (auto& [key, value] : FDocument->Values(section)) lines.push_back(key + "=" + Unquoted(value));
    Fill(strings, lines);
}

void TIniFile::EraseSection(const String& section) {
    Modify([&](detail::TIniDocument& document) { return document.Erase(section); });
}

void TIniFile::DeleteKey(const String& section, const String& ident) {
    Modify([&](detail::TIniDocument& document) { return document.Delete(section, ident); });
}

// ---- The default folder -------------------------------------------------------------

String IniFileFolder() {
    std::lock_guard guard(FolderLock());
    // Returned by value while the lock is held, so callers keep no reference to the shared string.
    if (!FolderOverride().empty()) return FolderOverride();
    return UserConfigDir() + "zorva/";
}

void SetIniFileFolder(const String& folder) {
    std::lock_guard guard(FolderLock());
    // The delimiter is needed because the TIniFile constructor appends the file name directly.
    FolderOverride() = folder.empty() ? String() : IncludeTrailingPathDelimiter(folder);
}

} // namespace vcl
