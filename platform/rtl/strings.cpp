/*
 * Implements an abstract string list whose operations rest on a few virtual ones such as Get,
 * GetCount, Insert, Delete and Clear, and a vector-backed list that replaces many of them with
 * direct versions and adds sorting, duplicate handling and object ownership. Text, delimited and
 * streamed forms are loaded by clearing the list and adding items inside one update. Updates nest
 * through a counter, and only the outermost begin and end reach SetUpdateState, which the
 * vector-backed list uses to merge many changes into one notification. While its sorted flag is
 * set, the vector's order is an invariant that binary search needs, so edits at a chosen index are
 * refused and Add picks the place.
 */
#include "rtl/strings.h"

#include <string_view>
#include <utility>

#include "rtl/filer.h"
#include "rtl/detail/quicksort.h"
#include "rtl/streams.h"

namespace vcl {

namespace {
constexpr const char* SListIndexError = "List index out of bounds";
constexpr const char* SSortedListError = "Operation not allowed on sorted list";
constexpr const char* SDuplicateString = "String list does not allow duplicates";
constexpr const char* SListCapacityError = "List capacity out of bounds";
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// ASCII only: the bytes of UTF-8 sequences pass through unchanged.
unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// Folding to upper case affects the order as well as equality: '_' (95) sorts after 'B' (66), so
// "a_" comes after "ab". When one text is a prefix of the other, the shorter comes first.
int CompareText(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = Upper(static_cast<unsigned char>(a[i]));
        unsigned char y = Upper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareStr(const std::string& a, const std::string& b) {
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Counts the control characters as blanks too. Without the cast, bytes of 128 and up could be
// negative and pass as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Runs `body` inside BeginUpdate/EndUpdate, ending the update on the way out of an exception too.
template <typename F>
void Updating(TStrings& strings, F&& body) {
    strings.BeginUpdate();
    try {
        body();
    } catch (...) {
        // Keeps the update counter balanced; otherwise the list would stay silent after a failed
        // load.
        strings.EndUpdate();
        throw;
    }
    strings.EndUpdate();
}

// Doubles each quote inside, so a"b becomes "a""b", which ExtractQuoted turns back.
std::string QuotedStr(const std::string& s, char quote) {
    std::string result(1, quote);
    for (char c : s) {
        result += c;
        if (c == quote) result += quote;
    }
    result += quote;
    return result;
}

std::string JoinDelimited(const TStrings& strings, char delimiter, char quote, bool strict) {
    int count = strings.Count();
    // A lone empty string would otherwise give empty text, which SplitDelimited reads as a list
    // without items.
    if (count == 1 && strings.Strings(0).empty()) return std::string(2, quote);
    std::string result;
    for (int i = 0; i < count; ++i) {
        std::string s = strings.Strings(i);
        bool needsQuotes = false;
        // With a comma, the items "a b" and "c" give "a b",c when not strict. In strict mode the
        // blank needs no quotes, because splitting does not stop at it.
        for (char c : s)
            if (c == quote || c == delimiter || (!strict && IsBlank(c))) {
                needsQuotes = true;
                break;
            }
        if (i > 0) result += delimiter;
        result += needsQuotes ? QuotedStr(s, quote) : s;
    }
    return result;
}

// The text between the quote at `pos` and its closing quote, with doubled quotes made single;
// `pos` ends after the closing quote. An unclosed quote takes the rest of the text.
std::string ExtractQuoted(const std::string& text, size_t& pos, char quote) {
    std::string result;
    ++pos;
    while (pos < text.size()) {
        if (text[pos] == quote) {
            // Two quotes in a row stand for one and do not end the item; a single one does.
            if (pos + 1 < text.size() && text[pos + 1] == quote) {
                result += quote;
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        result += text[pos++];
    }
    return result;
}

// When not strict, a run of blanks separates items just as the delimiter does: a b,"c,d" gives a,
// b and c,d. In strict mode blanks are ordinary characters and only the delimiter separates.
void SplitDelimited(TStrings& strings, const std::string& text, char delimiter, char quote, bool strict) {
    Updating(strings, [&] {
        strings.Clear();
        const size_t end = text.size();
        size_t pos = 0;
        auto skipBlanks = [&] {
            if (!strict)
                while (pos < end && IsBlank(text[pos])) ++pos;
        };
        skipBlanks();
        while (pos < end) {
            std::string item;
            if (text[pos] == quote) {
                item = ExtractQuoted(text, pos, quote);
            } else {
                // If the delimiter stands right here, the item is empty, so a,,b yields three
                // items.
                size_t start = pos;
                while (pos < end && text[pos] != delimiter && (strict || !IsBlank(text[pos]))) ++pos;
                item = text.substr(start, pos - start);
            }
            strings.Add(item);
            skipBlanks();
            if (pos < end && text[pos] == delimiter) {
                // A delimiter that ends the text still separates an empty last item.
                if (pos + 1 == end) strings.Add(std::string());
                ++pos;
                skipBlanks();
            }
        }
    });
}

} // namespace

// ---- TStrings ----

void TStrings::Error(const std::string& message) { throw EStringListError(message); }

void TStrings::ListIndexError(int index) {
    throw EStringListError(std::string(SListIndexError) + " (" + std::to_string(index) + ")");
}

int TStrings::Add(const std::string& s) {
    // The count before the insertion is the new item's index. A list that chooses its own place
    // for items must override this, as TStringList does.
    int index = GetCount();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const std::string& s, TObject* object) {
    int index = Add(s);
    // Uses the index that Add reported, which need not be the last one in a descendant that orders
    // its items.
    PutObject(index, object);
    return index;
}

void TStrings::AddStrings(TStrings* strings) {
    if (!strings) return;
    Updating(*this, [&] {
        // The count is taken once: `strings` may be this very list, growing as we add.
        int count = strings->Count();
        for (int i = 0; i < count; ++i) AddObject(strings->Get(i), strings->GetObject(i));
    });
}

void TStrings::InsertObject(int index, const std::string& s, TObject* object) {
    Insert(index, s);
    PutObject(index, object);
}

void TStrings::Put(int index, const std::string& s) {
    // Fallback for lists without a replace of their own: the item is removed and inserted again
    // with its object carried over.
    Updating(*this, [&] {
        TObject* object = GetObject(index);
        // As in Move: a list that owns its objects must not free this one on the way.
        PutObject(index, nullptr);
        Delete(index);
        InsertObject(index, s, object);
    });
}

TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::PutObject(int, TObject*) {}

void TStrings::Exchange(int index1, int index2) {
    Updating(*this, [&] {
        // The first item's text and object are saved because the next steps overwrite them. Put
        // keeps whatever object is at the index, so text and object are exchanged in separate
        // steps.
        std::string s = Get(index1);
        TObject* object = GetObject(index1);
        Put(index1, Get(index2));
        PutObject(index1, GetObject(index2));
        Put(index2, s);
        PutObject(index2, object);
    });
}

void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    Updating(*this, [&] {
        std::string s = Get(curIndex);
        TObject* object = GetObject(curIndex);
        // Detach the object first so that a list owning its objects does not free it.
        PutObject(curIndex, nullptr);
        Delete(curIndex);
        // The new index counts after the removal: Move(0, 2) on a, b, c leaves b, c and then puts
        // a at 2, giving b, c, a.
        InsertObject(newIndex, s, object);
    });
}

// Equality is whatever CompareStrings says, so a descendant's case rule applies here and in
// IndexOfName.
int TStrings::IndexOf(const std::string& s) const {
    int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

int TStrings::IndexOfName(const std::string& name) const {
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        std::string s = Get(i);
        size_t sep = s.find(FNameValueSeparator);
        // An item without the separator has no name and is passed over, even if its whole text
        // equals `name`.
        if (sep != std::string::npos && CompareStrings(s.substr(0, sep), name) == 0) return i;
    }
    return -1;
}

// Compares pointers, so a null argument finds the first item that has no object.
int TStrings::IndexOfObject(const TObject* object) const {
    int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

std::string TStrings::Names(int index) const {
    std::string s = Get(index);
    size_t sep = s.find(FNameValueSeparator);
    return sep == std::string::npos ? std::string() : s.substr(0, sep);
}

std::string TStrings::ValueFromIndex(int index) const {
    std::string s = Get(index);
    size_t sep = s.find(FNameValueSeparator);
    // Splits at the first separator only: with '=' as the separator, "a=b=c" has the name "a" and
    // the value "b=c".
    return sep == std::string::npos ? std::string() : s.substr(sep + 1);
}

std::string TStrings::Values(const std::string& name) const {
    int index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
    int index = IndexOfName(name);
    // An empty value removes the item instead of storing "name=". Values returns an empty string
    // for a missing name, so a reader sees the same result.
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    std::string line = name + FNameValueSeparator + value;
    if (index < 0) Add(line);
    else Put(index, line);
}

void TStrings::SetValueFromIndex(int index, const std::string& value) {
    if (value.empty()) Delete(index);
    else Put(index, Names(index) + FNameValueSeparator + value);
}

std::string TStrings::GetTextStr() const {
    std::string result;
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        result += Get(i);
        // The last item gets a line end too. That keeps a trailing empty string: "a" and "" are
        // written as two line ends and read back as two items.
        result += "\r\n";
    }
    return result;
}

void TStrings::SetTextStr(const std::string& text) {
    Updating(*this, [&] {
        Clear();
        const size_t end = text.size();
        size_t pos = 0;
        while (pos < end) {
            size_t start = pos;
            while (pos < end && text[pos] != '\r' && text[pos] != '\n') ++pos;
            Add(text.substr(start, pos - start));
            // Accepts "\r\n", "\r" and "\n" as one break each, so "a\r\n\nb" gives "a", "" and
            // "b". A break at the very end adds no empty item.
            if (pos < end && text[pos] == '\r') ++pos;
            if (pos < end && text[pos] == '\n') ++pos;
        }
    });
}

std::string TStrings::DelimitedText() const { return JoinDelimited(*this, FDelimiter, FQuoteChar, FStrictDelimiter); }

void TStrings::SetDelimitedText(const std::string& text) {
    SplitDelimited(*this, text, FDelimiter, FQuoteChar, FStrictDelimiter);
}

// Uses a fixed comma and double quote, whatever the list's own delimiter settings are.
std::string TStrings::CommaText() const { return JoinDelimited(*this, ',', '"', false); }

void TStrings::SetCommaText(const std::string& text) { SplitDelimited(*this, text, ',', '"', false); }

// Compares the text byte by byte, whatever the list's case rule, and ignores objects and settings.
bool TStrings::Equals(const TStrings* other) const {
    if (!other) return false;
    int count = GetCount();
    if (count != other->GetCount()) return false;
    for (int i = 0; i < count; ++i)
        if (Get(i) != other->Get(i)) return false;
    return true;
}

void TStrings::Assign(TPersistent* source) {
    if (auto* strings = dynamic_cast<TStrings*>(source)) {
        // Without this test, assigning a list to itself would clear the source before it is
        // copied.
        if (strings == this) return;
        Updating(*this, [&] {
            Clear();
            FDelimiter = strings->FDelimiter;
            FQuoteChar = strings->FQuoteChar;
            FNameValueSeparator = strings->FNameValueSeparator;
            FStrictDelimiter = strings->FStrictDelimiter;
            // Copies object pointers, not objects, so afterwards both lists can refer to the same
            // ones. The update it opens is nested in this one and ends without a notification of
            // its own.
            AddStrings(strings);
        });
        return;
    }
    inherited::Assign(source);
}

void TStrings::AssignTo(TPersistent* dest) const {
    if (auto* strings = dynamic_cast<TStrings*>(dest)) {
        // The cast is needed only for the parameter type: TStrings::Assign just reads from its
        // source.
        strings->Assign(const_cast<TStrings*>(this));
        return;
    }
    inherited::AssignTo(dest);
}

void TStrings::BeginUpdate() {
    // Only the step from 0 to 1 is reported. During Assign the counter goes 1, 2, 1, 0, and
    // SetUpdateState is called once with true and once with false.
    if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    // An unmatched EndUpdate is ignored rather than driving the count negative.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(const std::string& s1, const std::string& s2) const { return CompareText(s1, s2); }

void TStrings::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TStrings::LoadFromStream(TStream& stream) {
    std::string data = stream.ReadAll();
    // The mark is dropped here because it would otherwise become part of the first string.
    // SaveToStream writes none.
    if (std::string_view(data).starts_with(Utf8Bom)) data.erase(0, Utf8Bom.size());
    SetTextStr(data);
}

void TStrings::SaveToFile(const std::string& fileName) const {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

void TStrings::SaveToStream(TStream& stream) const { stream.WriteString(GetTextStr()); }

void TStrings::DefineProperties(TFiler& filer) {
    inherited::DefineProperties(filer);
    filer.DefineProperty(
        "Strings", [this](TReader& reader) { ReadData(reader); }, [this](TWriter& writer) { WriteData(writer); },
        GetCount() > 0);
}

void TStrings::ReadData(TReader& reader) {
    Updating(*this, [&] {
        Clear();
        reader.ReadListBegin();
        while (!reader.EndOfList()) Add(reader.ReadString());
        reader.ReadListEnd();
    });
}

// The layout must match ReadData: list begin, one string per item, list end. Objects are not
// written.
void TStrings::WriteData(TWriter& writer) const {
    writer.WriteListBegin();
    int count = GetCount();
    for (int i = 0; i < count; ++i) writer.WriteString(Get(i));
    writer.WriteListEnd();
}

// ---- TStringList ----

TStringList::~TStringList() {
    // The handlers go first, so that freeing the objects cannot call back into an owner that may
    // be shutting down.
    FOnChange = nullptr;
    FOnChanging = nullptr;
    if (FOwnsObjects)
        for (auto& item : FList) FreeAndNil(item.FObject);
}

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) ListIndexError(index);
}

void TStringList::CheckUnsorted() const {
    if (FSorted) Error(SSortedListError);
}

// Goes through AddObject, so that sorting and the duplicate rule apply to plain strings as well.
int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, TObject* object) {
    int index = GetCount();
    // On a sorted list Find replaces the index even when it returns false: adding "b" to "a", "c"
    // sets it to 1. On an unsorted one the index stays at the end and duplicates are not looked
    // for.
    if (FSorted && Find(s, index)) {
        // Returns the existing item's index; the object passed in is not stored.
        if (FDuplicates == dupIgnore) return index;
        if (FDuplicates == dupError) Error(SDuplicateString);
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, TObject* object) {
    CheckUnsorted();
    // An index equal to the count is valid and appends.
    if (index < 0 || index > GetCount()) ListIndexError(index);
    InsertItem(index, s, object);
}

// Does no checks of its own: the caller must pass an index from 0 to the count that keeps a sorted
// list in order.
void TStringList::InsertItem(int index, const std::string& s, TObject* object) {
    // Announced before the vector is touched, so an OnChanging handler still sees the old
    // contents.
    Changing();
    if (GetCount() == FCapacity) Grow();
    FList.insert(FList.begin() + index, TStringItem{s, object});
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    TObject* object = FList[static_cast<size_t>(index)].FObject;
    FList.erase(FList.begin() + index);
    // Freed after the item is gone, so the object's destructor does not find itself in the list.
    if (FOwnsObjects && object) object->Free();
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list sends no events.
    if (FList.empty()) return;
    Changing();
    std::vector<TStringItem> old;
    old.swap(FList);
    // The swap gave the storage away, so the recorded capacity has to start again at 0.
    FCapacity = 0;
    // Free after the list is empty, so that an object's destructor sees a consistent list.
    if (FOwnsObjects)
        for (auto& item : old) FreeAndNil(item.FObject);
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    // Everything is checked before Changing, so a refused call sends no event and leaves the list
    // as it was.
    CheckIndex(index1);
    CheckIndex(index2);
    CheckUnsorted();
    Changing();
    ExchangeItems(index1, index2);
    Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    CheckUnsorted();
    Changing();
    // The item is moved as a whole and never goes through Delete, so an owned object is not at
    // risk of being freed.
    TStringItem item = std::move(FList[static_cast<size_t>(curIndex)]);
    FList.erase(FList.begin() + curIndex);
    FList.insert(FList.begin() + newIndex, std::move(item));
    Changed();
}

void TStringList::ExchangeItems(int index1, int index2) {
    std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
}

int TStringList::IndexOf(const std::string& s) const {
    // Binary search is valid only while the list is kept sorted; otherwise the base class scans
    // from the start.
    if (!FSorted) return inherited::IndexOf(s);
    int index = 0;
    return Find(s, index) ? index : -1;
}

bool TStringList::Find(const std::string& s, int& index) const {
    // Lower bound: the first string not less than `s`.
    int low = 0;
    int high = GetCount() - 1;
    bool found = false;
    while (low <= high) {
        int mid = low + (high - low) / 2;
        int c = CompareStrings(FList[static_cast<size_t>(mid)].FString, s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            // Notes the match but keeps narrowing to the left, to reach the first of several equal
            // strings. In a, b, b, c a search for b hits index 1, looks at 0 and ends with low at
            // 1.
            if (c == 0) found = true;
        }
    }
    // Without a match this is the place where `s` belongs, which is the count when it is greater
    // than every item.
    index = low;
    return found;
}

void TStringList::Sort() {
    CustomSort([](TStringList* list, int index1, int index2) {
        return list->CompareStrings(list->FList[static_cast<size_t>(index1)].FString,
                                    list->FList[static_cast<size_t>(index2)].FString);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    // A sorted list is left alone, because another order would break the binary search in Find.
    if (FSorted || GetCount() < 2) return;
    Changing();
    QuickSort(compare);
    Changed();
}

void TStringList::QuickSort(const TStringListSortCompare& compare) {
    // Items are compared by their current positions, which change as the sort swaps them, so a
    // comparison must read the list afresh at each call.
    auto cmp = [&](int i, int j) { return compare(this, i, j); };
    auto swap = [&](int i, int j) { ExchangeItems(i, j); };
    detail::QuickSort(0, GetCount() - 1, cmp, swap);
}

void TStringList::SetSorted(bool sorted) {
    if (FSorted == sorted) return;
    // Has to run before the flag is set, since CustomSort returns at once on a sorted list.
    if (sorted) Sort();
    FSorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
    if (FCaseSensitive == caseSensitive) return;
    FCaseSensitive = caseSensitive;
    // A changed case rule can change the order: a, B is right without regard to case, but B (66)
    // comes before a (97) when case counts.
    if (FSorted && GetCount() > 1) {
        // Sort() leaves a sorted list alone, so order it here under the new comparison.
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

std::string TStringList::Get(int index) const {
    CheckIndex(index);
    return FList[static_cast<size_t>(index)].FString;
}

void TStringList::Put(int index, const std::string& s) {
    // New text could break the order, so a sorted list refuses it. Otherwise it is replaced in
    // place and the item's object stays.
    CheckUnsorted();
    CheckIndex(index);
    Changing();
    FList[static_cast<size_t>(index)].FString = s;
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return FList[static_cast<size_t>(index)].FObject;
}

// Allowed on a sorted list, whose order depends on the strings alone. The previous object is only
// detached, not freed, even if the list owns its objects; the base class relies on that when it
// detaches one before Delete.
void TStringList::PutObject(int index, TObject* object) {
    CheckIndex(index);
    Changing();
    FList[static_cast<size_t>(index)].FObject = object;
    Changed();
}

void TStringList::SetCapacity(int capacity) {
    if (capacity < GetCount())
        Error(std::string(SListCapacityError) + " (" + std::to_string(capacity) + ")");
    // vector::reserve never gives memory back, so shrinking moves the items into a new vector with
    // the smaller reservation.
    if (capacity < FCapacity) {
        std::vector<TStringItem> shrunk;
        shrunk.reserve(static_cast<size_t>(capacity));
        for (auto& item : FList) shrunk.push_back(std::move(item));
        FList.swap(shrunk);
    } else {
        FList.reserve(static_cast<size_t>(capacity));
    }
    FCapacity = capacity;
}

void TStringList::Grow() {
    // Starting from 0 the capacity goes 4, 8, 12, 28, 44, 60, 76, 95: small fixed steps first,
    // then a quarter more each time, so long lists are reallocated less often.
    int delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
    SetCapacity(FCapacity + delta);
}

void TStringList::SetUpdateState(bool updating) {
    // Only the end of an update in which something changed is reported.
    if (updating || !FChangedInUpdate) return;
    // Reset before the handler runs, so that an update the handler itself opens starts with a
    // clean flag.
    FChangedInUpdate = false;
    FOnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0) {
        FOnChanging(this);
    } else if (!FChangedInUpdate) {
        // The first change in an update sets the flag, which silences OnChanging for the later
        // ones and makes SetUpdateState send OnChange at the end.
        FChangedInUpdate = true;
        FOnChanging(this);
    }
}

void TStringList::Changed() {
    // Silent inside an update, where SetUpdateState sends the one OnChange when the outermost
    // update ends.
    if (UpdateCount() == 0) FOnChange(this);
}

// Search and sort both compare through here, which keeps them in agreement about the order.
int TStringList::CompareStrings(const std::string& s1, const std::string& s2) const {
    return FCaseSensitive ? CompareStr(s1, s2) : CompareText(s1, s2);
}

} // namespace vcl
