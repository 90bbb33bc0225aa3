#pragma once
// TStrings, the abstract list of strings with associated objects, and TStringList, its
// in-memory implementation with sorting, duplicates control and change events.
//
// Text is UTF-8; case-insensitive comparison folds ASCII a-z only and otherwise compares
// bytes, so sorting is in code point order.

#include <functional>
#include <string>
#include <vector>

#include "rtl/persistent.h"

namespace vcl {

class TStream;

VCL_ENUM(TDuplicates, dupIgnore, dupAccept, dupError)

// Index errors raise EStringListError "List index out of bounds (n)" (ListIndexError).
class TStrings : public TPersistent {
    VCL_CLASS(TStrings, TPersistent)
public:
    TStrings() = default;
    ~TStrings() override = default;

    // Appends (a sorted list inserts in order) and returns the new index.
    virtual int Add(const std::string& s);
    virtual int AddObject(const std::string& s, TObject* object);
    void Append(const std::string& s) { Add(s); }
    // Adds every string and object of `strings` in one update.
    virtual void AddStrings(TStrings* strings);
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void InsertObject(int index, const std::string& s, TObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int index1, int index2);
    // Moves the string and its object from `curIndex` to `newIndex`.
    virtual void Move(int curIndex, int newIndex);

    int Count() const { return GetCount(); }
    std::string Strings(int index) const { return Get(index); }
    void SetStrings(int index, const std::string& s) { Put(index, s); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* object) { PutObject(index, object); }
    // Room for strings before the list grows; lists without storage of their own report Count.
    virtual int Capacity() const { return Count(); }
    virtual void SetCapacity(int) {}

    // First index of `s` compared as the list compares (CompareStrings), or -1.
    virtual int IndexOf(const std::string& s) const;
    // First index of a "Name=Value" line with that name, or -1.
    int IndexOfName(const std::string& name) const;
    int IndexOfObject(const TObject* object) const;

    // Name=Value lines. Names(i) is the part before the first NameValueSeparator (empty when
    // the line has none); Values(name) the part after it for the first line with that name.
    std::string Names(int index) const;
    std::string Values(const std::string& name) const;
    std::string ValueFromIndex(int index) const;
    // Sets the value of the line with `name` (through SetStrings, so a sorted TStringList
    // refuses to change an existing line), adding a line when there is none; an empty value
    // deletes the line.
    void SetValue(const std::string& name, const std::string& value);
    void SetValueFromIndex(int index, const std::string& value);
    char NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(char separator) { FNameValueSeparator = separator; }

    // Every string followed by CR LF. Setting replaces the contents with the lines of the
    // text, split at CR LF, CR or LF; a final line break adds no empty line.
    std::string Text() const { return GetTextStr(); }
    void SetText(const std::string& text) { SetTextStr(text); }

    // The strings joined by Delimiter. A string is quoted with QuoteChar (inner quotes
    // doubled) when it contains a control character, a space, QuoteChar or Delimiter, or,
    // with StrictDelimiter, only QuoteChar or Delimiter. A list of one empty string is two
    // quotes. Setting splits at Delimiter and, unless StrictDelimiter, at runs of spaces and
    // control characters outside quotes; a final delimiter adds an empty string.
    std::string DelimitedText() const;
    void SetDelimitedText(const std::string& text);
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char delimiter) { FDelimiter = delimiter; }
    char QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char quote) { FQuoteChar = quote; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool strict) { FStrictDelimiter = strict; }
    // DelimitedText with ',' and '"' and spaces splitting, whatever the list's own settings.
    std::string CommaText() const;
    void SetCommaText(const std::string& text);

    // Same count and the same strings in the same order, compared byte for byte.
    bool Equals(const TStrings* other) const;

    // Copies the strings and objects of another TStrings (objects are shared, not copied),
    // and its delimiter, quote and name-value settings.
    void Assign(TPersistent* source) override;

    // Nested; a list fires its change notifications once, when the outermost update ends.
    void BeginUpdate();
    void EndUpdate();

    // The lines as Text, UTF-8; loading skips a leading UTF-8 byte order mark. Streams are
    // read from their position to the end and written at their position. A file is read
    // under a shared lock (fmShareDenyWrite) and written through fmCreate; one that cannot be
    // opened or created raises EFOpenError / EFCreateError naming it and the system's reason.
    virtual void LoadFromFile(const std::string& fileName);
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToFile(const std::string& fileName) const;
    virtual void SaveToStream(TStream& stream) const;

    // Streams the strings as the property "Strings", a list of string values, stored only
    // when there are strings; reading it replaces the contents.
    void DefineProperties(TFiler& filer) override;

protected:
    // The storage a descendant provides: Get, GetCount, Insert, Delete and Clear at least.
    // Without GetObject/PutObject the list holds no objects; Put defaults to Delete and
    // InsertObject.
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& s);
    virtual TObject* GetObject(int index) const;
    virtual void PutObject(int index, TObject* object);
    virtual int GetCount() const = 0;
    virtual std::string GetTextStr() const;
    virtual void SetTextStr(const std::string& text);
    // Called with true when the outermost BeginUpdate starts and false when it ends.
    virtual void SetUpdateState(bool updating);
    // <0, 0, >0; the base compares without regard to ASCII case.
    virtual int CompareStrings(const std::string& s1, const std::string& s2) const;
    void AssignTo(TPersistent* dest) const override;
    int UpdateCount() const { return FUpdateCount; }
    // Raise EStringListError with `message`, or with "List index out of bounds (index)".
    [[noreturn]] static void Error(const std::string& message);
    [[noreturn]] static void ListIndexError(int index);

private:
    void ReadData(TReader& reader);
    void WriteData(TWriter& writer) const;

    int FUpdateCount = 0;
    char FDelimiter = ',';
    char FQuoteChar = '"';
    char FNameValueSeparator = '=';
    bool FStrictDelimiter = false;
};

class TStringList;
// Returns <0, 0 or >0 as the string at index1 sorts before, with or after the one at index2.
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;

// An in-memory TStrings. When Sorted, strings stay in CompareStrings order and Duplicates
// decides what adding an equal string does; Insert, SetStrings, Move and Exchange on a
// sorted list raise EStringListError "Operation not allowed on sorted list".
class TStringList : public TStrings {
    VCL_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    // With `ownsObjects`, objects are freed when their string is deleted or the list cleared.
    explicit TStringList(bool ownsObjects) : FOwnsObjects(ownsObjects) {}
    // Frees the objects when OwnsObjects; change events do not fire.
    ~TStringList() override;

    // On a sorted list: dupIgnore returns the index of the equal string and adds nothing,
    // dupError raises EStringListError "String list does not allow duplicates".
    int Add(const std::string& s) override;
    int AddObject(const std::string& s, TObject* object) override;
    void Insert(int index, const std::string& s) override;
    void InsertObject(int index, const std::string& s, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;
    int IndexOf(const std::string& s) const override;

    // Binary search of a sorted list: true when `s` is present, with `index` at its first
    // occurrence; otherwise `index` is where it would be inserted. The result on an unsorted
    // list has no meaning (use IndexOf).
    bool Find(const std::string& s, int& index) const;
    // Sorts an unsorted list by CompareStrings.
    virtual void Sort();
    // Sorts an unsorted list with `compare` (quicksort: equal strings keep no particular order).
    virtual void CustomSort(const TStringListSortCompare& compare);

    bool Sorted() const { return FSorted; }
    // Turning sorting on sorts the list.
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates duplicates) { FDuplicates = duplicates; }
    // False by default; changing it re-sorts a sorted list.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool caseSensitive);
    int Capacity() const override { return FCapacity; }
    // Raises EStringListError "List capacity out of bounds (n)" below Count.
    void SetCapacity(int capacity) override;
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool owns) { FOwnsObjects = owns; }

    // OnChanging fires before a change and OnChange after it; inside BeginUpdate/EndUpdate,
    // each fires once for the outermost update, and only when something changed.
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(const TNotifyEvent& handler) { FOnChange = handler; }
    const TNotifyEvent& OnChanging() const { return FOnChanging; }
    void SetOnChanging(const TNotifyEvent& handler) { FOnChanging = handler; }

protected:
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    int GetCount() const override { return static_cast<int>(FList.size()); }
    void SetUpdateState(bool updating) override;
    int CompareStrings(const std::string& s1, const std::string& s2) const override;
    // Every change of the list runs between Changing and Changed, which fire the events (or,
    // while updating, remember that the update changed something).
    virtual void Changing();
    virtual void Changed();
    // Inserts at `index` without the sorted and duplicates checks.
    virtual void InsertItem(int index, const std::string& s, TObject* object);

private:
    struct TStringItem {
        std::string FString;
        TObject* FObject = nullptr;
    };
    void CheckIndex(int index) const;
    void CheckUnsorted() const;
    void ExchangeItems(int index1, int index2);
    void QuickSort(const TStringListSortCompare& compare);
    void Grow();

    std::vector<TStringItem> FList;
    int FCapacity = 0;
    TDuplicates FDuplicates = dupIgnore;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
    // A change happened inside the current update: OnChanging has fired, OnChange is due.
    bool FChangedInUpdate = false;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnChanging;
};

} // namespace vcl
