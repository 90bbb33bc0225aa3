#pragma once
// INI files: TIniFile writes every change to disk at once, as the classic profile
// functions do; TMemIniFile keeps changes in memory until UpdateFile.
//
// The file format: "[Section]" lines open sections, "Key=Value" lines hold values, lines
// starting with ';' or '#' are comments. Section and key names are compared without regard
// to ASCII case, names and values are read with surrounding blanks removed. Rewriting a file
// changes only the lines of the keys written or deleted: comments, blank lines, other lines
// and the order of everything stay as they were. New keys go after the last key of their
// section, new sections at the end. A section or key that occurs twice counts once, by its
// first occurrence. Files are replaced atomically (AtomicWriteFile), so a crash leaves the
// old file or the new one; line ends (LF or CR LF) and a UTF-8 byte order mark are kept.
//
// Names and values that would change the file's structure are refused with
// EIniFileException: line breaks anywhere, ']' in a section name, '=' in a key name, and
// key names that are empty or start with '[', ';' or '#'.

#include <memory>

#include "rtl/object.h"
#include "rtl/strings.h"

namespace vcl {

namespace detail {
class TIniDocument;
}

class TCustomIniFile : public TObject {
    VCL_CLASS(TCustomIniFile, TObject)
public:
    explicit TCustomIniFile(const String& fileName) : FFileName(fileName) {}

    // The name given to the constructor.
    const String& FileName() const { return FFileName; }

    // True when the file has the section's header, with or without keys.
    virtual bool SectionExists(const String& section);
    virtual bool ValueExists(const String& section, const String& ident);
    // The value, or `def` when the key is missing (a key with an empty value gives "").
    virtual String ReadString(const String& section, const String& ident, const String& def) = 0;
    virtual void WriteString(const String& section, const String& ident, const String& value) = 0;
    // Decimal, or hexadecimal after '$' or "0x"; `def` when missing or not a number.
    virtual Integer ReadInteger(const String& section, const String& ident, Integer def);
    virtual void WriteInteger(const String& section, const String& ident, Integer value);
    // "0" is false and any other integer true; "True" and "False" (any case) are accepted too;
    // `def` otherwise.
    virtual bool ReadBool(const String& section, const String& ident, bool def);
    // Writes "1" or "0".
    virtual void WriteBool(const String& section, const String& ident, bool value);
    // Numbers with FormatSettings' DecimalSeparator, as FloatToStr writes them; `def` when
    // missing or not a number.
    virtual double ReadFloat(const String& section, const String& ident, double def);
    virtual void WriteFloat(const String& section, const String& ident, double value);
    // Dates and times as DateToStr / TimeToStr / DateTimeToStr write them with the current
    // FormatSettings; `def` when missing or not valid.
    virtual TDateTime ReadDate(const String& section, const String& ident, TDateTime def);
    virtual void WriteDate(const String& section, const String& ident, TDateTime value);
    virtual TDateTime ReadTime(const String& section, const String& ident, TDateTime def);
    virtual void WriteTime(const String& section, const String& ident, TDateTime value);
    virtual TDateTime ReadDateTime(const String& section, const String& ident, TDateTime def);
    virtual void WriteDateTime(const String& section, const String& ident, TDateTime value);

    // The key names of a section, in file order (`strings` is cleared first).
    virtual void ReadSection(const String& section, TStrings& strings) = 0;
    // The section names, in file order.
    virtual void ReadSections(TStrings& strings) = 0;
    // "Key=Value" for each key of a section, in file order.
    virtual void ReadSectionValues(const String& section, TStrings& strings) = 0;
    // Removes a section with all its lines; nothing happens when it is missing.
    virtual void EraseSection(const String& section) = 0;
    // Removes a key; nothing happens when it is missing.
    virtual void DeleteKey(const String& section, const String& ident) = 0;
    // Writes pending changes to disk.
    virtual void UpdateFile() = 0;

private:
    String FFileName;
};

// An INI file in memory: read when created, written only by UpdateFile (freeing the
// object without UpdateFile drops the changes). A missing file is an empty one.
class TMemIniFile : public TCustomIniFile {
    VCL_CLASS(TMemIniFile, TCustomIniFile)
public:
    // Raises EInOutError when the file exists but cannot be read.
    explicit TMemIniFile(const String& fileName);
    ~TMemIniFile() override;

    bool SectionExists(const String& section) override;
    bool ValueExists(const String& section, const String& ident) override;
    String ReadString(const String& section, const String& ident, const String& def) override;
    void WriteString(const String& section, const String& ident, const String& value) override;
    void ReadSection(const String& section, TStrings& strings) override;
    void ReadSections(TStrings& strings) override;
    void ReadSectionValues(const String& section, TStrings& strings) override;
    void EraseSection(const String& section) override;
    void DeleteKey(const String& section, const String& ident) override;
    // Replaces the file atomically with the content in memory; raises EIniFileException
    // "Unable to write to <file>: <reason>" and leaves the old file when that fails.
    void UpdateFile() override;

    // Empties the content (the file stays until UpdateFile).
    void Clear();
    // The whole content as lines, and replacing it from lines.
    void GetStrings(TStrings& strings);
    void SetStrings(const TStrings& strings);
    // Points the object at another file; with `reload` its content is read, otherwise the
    // current content stays and UpdateFile writes it there.
    void Rename(const String& fileName, bool reload);

private:
    std::unique_ptr<detail::TIniDocument> FDocument;
    String FPath;
};

// An INI file that is read again whenever it changed on disk and written (atomically)
// at each WriteX, EraseSection and DeleteKey, inside a lock on its folder so that writers
// in other processes do not undo each other's changes. A name without a folder names a
// file in IniFileFolder(), as the classic system folder for INI files. Values enclosed in
// a pair of double or single quotes are read without them, as the profile functions do.
// A write that fails raises EIniFileException "Unable to write to <file>: <reason>" and
// leaves the file as it was; a file that exists but cannot be read raises EInOutError.
class TIniFile : public TCustomIniFile {
    VCL_CLASS(TIniFile, TCustomIniFile)
public:
    explicit TIniFile(const String& fileName);
    ~TIniFile() override;

    bool SectionExists(const String& section) override;
    bool ValueExists(const String& section, const String& ident) override;
    String ReadString(const String& section, const String& ident, const String& def) override;
    void WriteString(const String& section, const String& ident, const String& value) override;
    void ReadSection(const String& section, TStrings& strings) override;
    void ReadSections(TStrings& strings) override;
    void ReadSectionValues(const String& section, TStrings& strings) override;
    void EraseSection(const String& section) override;
    void DeleteKey(const String& section, const String& ident) override;
    // Every change is on disk already: there is never anything to write.
    void UpdateFile() override {}

    // The file actually used (after IniFileFolder() for a name without a folder).
    const String& Path() const { return FPath; }

private:
    struct TStamp;
    void Refresh();
    template <typename Change>
    void Modify(Change change);

    std::unique_ptr<detail::TIniDocument> FDocument;
    std::unique_ptr<TStamp> FStamp;
    String FPath;
};

// Where TIniFile puts files named without a folder: the folder set by SetIniFileFolder,
// else UserConfigDir() + "zorva/"; with a trailing '/'. TIniFile creates it on its first
// write.
String IniFileFolder();
// Redirects IniFileFolder() (tests do this); "" restores the default.
void SetIniFileFolder(const String& folder);

} // namespace vcl
