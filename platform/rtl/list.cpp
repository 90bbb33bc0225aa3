/*
 * Implements a growable array of untyped pointers with checked indexes and its own capacity count.
 * Adding, replacing and removing non-null items is reported to Notify after the array has changed,
 * so it sees the new state; Exchange, Move and Sort only reorder and report nothing. SetCount, and
 * through it Clear, removes items by way of Delete, so those removals are reported too.
 */
#include "rtl/list.h"

#include <string>
#include <utility>

#include "rtl/detail/quicksort.h"

namespace vcl {

namespace {
constexpr const char* SListIndexError = "List index out of bounds";
constexpr const char* SListCapacityError = "List capacity out of bounds";
constexpr const char* SListCountError = "List count out of bounds";
} // namespace

TList::~TList() { Clear(); }

void TList::Error(const char* message, int value) {
    throw EListError(std::string(message) + " (" + std::to_string(value) + ")");
}

void TList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) Error(SListIndexError, index);
}

int TList::Add(void* item) {
    int index = Count();
    // Growing before push_back keeps FCapacity at or above the count.
    if (index == FCapacity) Grow();
    FItems.push_back(item);
    if (item) Notify(item, lnAdded);
    return index;
}

void TList::Insert(int index, void* item) {
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count()) Error(SListIndexError, index);
    if (Count() == FCapacity) Grow();
    FItems.insert(FItems.begin() + index, item);
    if (item) Notify(item, lnAdded);
}

void TList::Delete(int index) {
    CheckIndex(index);
    void* item = FItems[static_cast<size_t>(index)];
    FItems.erase(FItems.begin() + index);
    if (item) Notify(item, lnDeleted);
}

int TList::Remove(void* item) {
    int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

void* TList::Extract(void* item) {
    int index = IndexOf(item);
    if (index < 0) return nullptr;
    // Null the slot first so that Delete does not report the item as deleted.
    FItems[static_cast<size_t>(index)] = nullptr;
    Delete(index);
    if (item) Notify(item, lnExtracted);
    return item;
}

void TList::Clear() {
    // The items must go first, since SetCapacity refuses a value below the count.
    SetCount(0);
    SetCapacity(0);
}

int TList::IndexOf(const void* item) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == item) return static_cast<int>(i);
    return -1;
}

void* TList::Get(int index) const {
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)];
}

void TList::Put(int index, void* item) {
    CheckIndex(index);
    void* old = FItems[static_cast<size_t>(index)];
    FItems[static_cast<size_t>(index)] = item;
    // The slot already holds the new item when the old one is reported.
    if (old) Notify(old, lnDeleted);
    if (item) Notify(item, lnAdded);
}

void TList::SetCount(int count) {
    if (count < 0 || count > MaxListSize) Error(SListCountError, count);
    if (count > FCapacity) SetCapacity(count);
    // New slots are null and so not reported. Removal runs from the end, so no remaining items
    // shift.
    if (count > Count()) FItems.resize(static_cast<size_t>(count), nullptr);
    else
        for (int i = Count() - 1; i >= count; --i) Delete(i);
}

void TList::SetCapacity(int capacity) {
    if (capacity < Count() || capacity > MaxListSize) Error(SListCapacityError, capacity);
    if (capacity == FCapacity) return;
    if (capacity < FCapacity) {
        // reserve never shrinks a vector, so a smaller one is filled and swapped in.
        std::vector<void*> shrunk;
        shrunk.reserve(static_cast<size_t>(capacity));
        shrunk.assign(FItems.begin(), FItems.end());
        FItems.swap(shrunk);
    } else {
        FItems.reserve(static_cast<size_t>(capacity));
    }
    FCapacity = capacity;
}

TList* TList::Expand() {
    if (Count() == FCapacity) Grow();
    return this;
}

void TList::Grow() {
    // From 0 the capacity goes to 4, 8, 12, 28, 44, 60, 76 and 95. SetCapacity throws when the sum
    // passes MaxListSize.
    int delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
    SetCapacity(FCapacity + delta);
}

void TList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
}

void TList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    // newIndex is the final position: moving 0 to 2 in A B C D first leaves B C D, then gives B C
    // A D.
    void* item = FItems[static_cast<size_t>(curIndex)];
    FItems.erase(FItems.begin() + curIndex);
    FItems.insert(FItems.begin() + newIndex, item);
}

void TList::Pack() {
    // Going backwards, a deletion shifts only slots already checked.
    for (int i = Count() - 1; i >= 0; --i)
        if (!FItems[static_cast<size_t>(i)]) Delete(i);
}

void TList::Sort(const TListSortCompare& compare) {
    if (Count() < 2) return;
    // Both callbacks take positions, so the sort works on FItems in place.
    auto cmp = [&](int i, int j) { return compare(FItems[static_cast<size_t>(i)], FItems[static_cast<size_t>(j)]); };
    auto swap = [&](int i, int j) { std::swap(FItems[static_cast<size_t>(i)], FItems[static_cast<size_t>(j)]); };
    detail::QuickSort(0, Count() - 1, cmp, swap);
}

void TList::Notify(void*, TListNotification) {}

} // namespace vcl
