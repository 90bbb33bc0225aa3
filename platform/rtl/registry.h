#pragma once
// The settings store with the classic registry interface: TRegistry and TRegIniFile.
//
// Keys are folders and values live in one file per key, so that each key can be replaced
// atomically and is readable only by its user:
//
//   <root>/                  the root key (folders 0700)
//   <root>/Software/Zorva/   sub-keys are sub-folders; in a key name '%', '/' and a leading
//                            '.' are written %25, %2F and %2E, so no folder of a key starts
//                            with '.'
//   <key>/.values            the key's values (file 0600), one per line, in the order first
//                            written; lines starting with ';' are comments:
//       "Caption"="Orders"           string; \\ \" \n \r \t and \xHH are escapes
//       "Path"=expand:"$HOME/x"      expandable string
//       "Left"=dword:0000007b        32-bit integer, 8 hexadecimal digits
//       "Ratio"=hex:00,00,c0,3f      binary; floats, dates and currency are 8 bytes
//
// Key and value names are compared without regard to ASCII case and keep the spelling
// they were created with. Each change re-reads the key's file under a lock on its folder
// and replaces it with AtomicWriteFile, so changes by other objects and processes are
// kept and a crash never leaves a half-written key.
//
// Roots: HKEY_CURRENT_USER is UserConfigDir() + "zorva/registry", HKEY_LOCAL_MACHINE is
// MachineConfigDir() + "zorva/registry" (normally writable by root only), and
// HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\Software\Classes. SetRegistryRoots redirects the
// first two; so do $XDG_CONFIG_HOME and $XDG_CONFIG_DIRS. A root key always exists; its
// folder is made when something is written below it.

#include "rtl/object.h"
#include "rtl/strings.h"

namespace vcl {

using HKEY = Cardinal;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;

VCL_ENUM(TRegDataType, rdUnknown, rdString, rdExpandString, rdInteger, rdBinary)

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    Integer DataSize = 0;  // bytes; strings count a terminating zero, as stored classically
};

struct TRegKeyInfo {
    Integer NumSubKeys = 0;
    Integer MaxSubKeyLen = 0;
    Integer NumValues = 0;
    Integer MaxValueLen = 0;
    Integer MaxDataLen = 0;
};

// Key paths use '\' between names. A path that starts with '\' is taken from the root;
// otherwise from the open key, or from the root when none is open.
//
// Errors name the value and the key ("... for 'Left' in key HKEY_CURRENT_USER\Software\X"):
// reading a missing number, float, date or currency raises ERegistryException "Failed to get
// data for ..."; reading a value of another type raises "Invalid data type for ...";
// ReadString of a missing value gives "" and ReadBinaryData 0, as classically. A change that
// cannot be stored (no key open, key opened read-only, the disk refused) raises "Failed to
// set data for ...: <reason>". A damaged key file raises 'Registry key file "<file>" is
// damaged at line <n>'.
class TRegistry : public TObject {
    VCL_CLASS(TRegistry, TObject)
public:
    // RootKey HKEY_CURRENT_USER, no key open, LazyWrite true.
    TRegistry();
    ~TRegistry() override;

    HKEY RootKey() const { return FRootKey; }
    // Closes the open key. Roots other than the three above make OpenKey fail.
    void SetRootKey(HKEY rootKey);
    // The open key's path below the root without a leading '\', as it was asked for; ""
    // for the root or when no key is open.
    const String& CurrentPath() const { return FCurrentPath; }
    // True (the default): a change is complete and visible at once and reaches the disk
    // when the system writes it back. False: each change is on disk before the call returns.
    bool LazyWrite() const { return FLazyWrite; }
    void SetLazyWrite(bool lazyWrite) { FLazyWrite = lazyWrite; }

    // Makes `key` the open key; with `canCreate` missing keys are created. False when the key
    // is missing (or cannot be created); the previously open key then stays open.
    bool OpenKey(const String& key, bool canCreate);
    // Opens an existing key for reading only.
    bool OpenKeyReadOnly(const String& key);
    // Creates a key and its missing parents without opening it; true when it exists
    // afterwards. Raises ERegistryException "Failed to create key <key>: <reason>" when it
    // cannot be made.
    bool CreateKey(const String& key);
    // Removes a key with all its sub-keys and values, all at once; false when it is missing
    // or is a root.
    bool DeleteKey(const String& key);
    bool KeyExists(const String& key);
    void CloseKey();
    // Whether the open key has sub-keys.
    bool HasSubKeys();
    // The names of the open key's sub-keys, sorted by their upper case (so "_a" follows "Z").
    void GetKeyNames(TStrings& strings);
    // The names of the open key's values, in the order they were created.
    void GetValueNames(TStrings& strings);
    bool GetKeyInfo(TRegKeyInfo& info);

    bool ValueExists(const String& name);
    // False when the value is missing.
    bool DeleteValue(const String& name);
    // Renames a value when `newName` is free; nothing happens otherwise.
    void RenameValue(const String& oldName, const String& newName);
    // False when the value is missing.
    bool GetDataInfo(const String& name, TRegDataInfo& info);
    // rdUnknown when the value is missing.
    TRegDataType GetDataType(const String& name);
    // -1 when the value is missing.
    Integer GetDataSize(const String& name);

    String ReadString(const String& name);
    Integer ReadInteger(const String& name);
    // ReadInteger(name) != 0.
    bool ReadBool(const String& name);
    double ReadFloat(const String& name);
    TDateTime ReadDateTime(const String& name);
    TDateTime ReadDate(const String& name);
    TDateTime ReadTime(const String& name);
    Currency ReadCurrency(const String& name);
    // Copies a binary value into `buffer` and returns its size; 0 when the value is missing.
    // A value of another type or larger than `bufSize` raises "Invalid data type for ...".
    Integer ReadBinaryData(const String& name, void* buffer, Integer bufSize);

    void WriteString(const String& name, const String& value);
    void WriteExpandString(const String& name, const String& value);
    void WriteInteger(const String& name, Integer value);
    // Stored as the integer 1 or 0.
    void WriteBool(const String& name, bool value);
    void WriteFloat(const String& name, double value);
    void WriteDateTime(const String& name, TDateTime value);
    void WriteDate(const String& name, TDateTime value);
    void WriteTime(const String& name, TDateTime value);
    void WriteCurrency(const String& name, Currency value);
    void WriteBinaryData(const String& name, const void* buffer, Integer bufSize);

protected:
    bool IsKeyOpen() const { return FOpen; }

private:
    struct TValue;
    struct TResolved;
    // 0 with the key's folder and path, ENOENT when it is missing (and not to be made),
    // EINVAL for an unknown root, or the error of making it.
    int Resolve(const String& key, bool create, TResolved& result) const;
    String KeyDescription() const;
    String ValuesFile() const;
    std::vector<TValue> LoadValues() const;
    const TValue* FindValue(const std::vector<TValue>& values, const String& name) const;
    // Reads a value that must exist and have `type` (and `size`, when not -1).
    std::string ReadTyped(const String& name, TRegDataType type, Integer size);
    void PutData(const String& name, TRegDataType type, std::string data);
    template <typename Change>
    bool ChangeValues(const String& name, Change change);

    HKEY FRootKey = HKEY_CURRENT_USER;
    bool FLazyWrite = true;
    bool FOpen = false;
    bool FReadOnly = false;
    String FCurrentPath;
    String FCurrentFolder;
};

// The classic INI-style wrapper: the file name is a key below HKEY_CURRENT_USER (opened,
// and created when missing), sections are its sub-keys and idents their values. Integers
// and booleans are written as strings ("1" / "0" for booleans); ReadInteger also takes
// integer values. Reads of missing sections or values give the default.
class TRegIniFile : public TRegistry {
    VCL_CLASS(TRegIniFile, TRegistry)
public:
    // `fileName` like "Software\Zorva\Demo".
    explicit TRegIniFile(const String& fileName);
    const String& FileName() const { return FFileName; }

    using TRegistry::DeleteKey;
    using TRegistry::ReadBool;
    using TRegistry::ReadInteger;
    using TRegistry::ReadString;
    using TRegistry::WriteBool;
    using TRegistry::WriteInteger;
    using TRegistry::WriteString;

    String ReadString(const String& section, const String& ident, const String& def);
    // A string value that is not a number gives `def`.
    Integer ReadInteger(const String& section, const String& ident, Integer def);
    bool ReadBool(const String& section, const String& ident, bool def);
    void WriteString(const String& section, const String& ident, const String& value);
    void WriteInteger(const String& section, const String& ident, Integer value);
    void WriteBool(const String& section, const String& ident, bool value);
    // The value names of a section.
    void ReadSection(const String& section, TStrings& strings);
    // The sub-key names of the file's key.
    void ReadSections(TStrings& strings);
    // "Name=Value" for each value of a section (string values; others raise as ReadString).
    void ReadSectionValues(const String& section, TStrings& strings);
    // Removes a section's key with everything in it.
    void EraseSection(const String& section);
    // Removes one value of a section.
    void DeleteKey(const String& section, const String& ident);

private:
    // A registry object on the section's key, or false when it is missing (and not created).
    bool OpenSection(TRegistry& registry, const String& section, bool create);

    String FFileName;
};

// Redirects the folders of HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE (tests use this); an
// empty name restores that root's default.
void SetRegistryRoots(const String& userDir, const String& machineDir);

} // namespace vcl
