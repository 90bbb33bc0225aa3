#pragma once
// TList: a growable list of untyped pointers that does not own what it points to.

#include <functional>
#include <vector>

#include "rtl/object.h"

namespace vcl {

VCL_ENUM(TListNotification, lnAdded, lnExtracted, lnDeleted)

// Returns <0, 0 or >0 as item1 sorts before, with or after item2.
using TListSortCompare = std::function<int(void* item1, void* item2)>;

// The largest Count or Capacity a list accepts.
constexpr int MaxListSize = 0x7FFFFFFF / 16;

// Index errors raise EListError "List index out of bounds (n)"; capacity and count errors
// "List capacity out of bounds (n)" and "List count out of bounds (n)".
class TList : public TObject {
    VCL_CLASS(TList, TObject)
public:
    TList() = default;
    // Clears the list. Notify overrides of descendants no longer run here: a descendant
    // that needs them (to free what it holds) clears in its own destructor.
    ~TList() override;

    // Appends `item` and returns its index.
    int Add(void* item);
    // Inserts at 0..Count.
    void Insert(int index, void* item);
    // Removes the item at `index` (a non-null item is notified as lnDeleted).
    void Delete(int index);
    // Deletes the first occurrence of `item`; returns its former index or -1.
    int Remove(void* item);
    // Removes the first occurrence of `item` without deleting it (lnExtracted); returns it,
    // or null when absent.
    void* Extract(void* item);
    // Deletes every item and releases the storage.
    virtual void Clear();

    // Index of the first occurrence of `item`, or -1.
    int IndexOf(const void* item) const;
    void* Items(int index) const { return Get(index); }
    void* Get(int index) const;
    // Replaces the item at `index`; the old one is notified lnDeleted, the new one lnAdded.
    void Put(int index, void* item);
    // Items(0) and Items(Count - 1); raise the index error on an empty list.
    void* First() const { return Get(0); }
    void* Last() const { return Get(Count() - 1); }

    int Count() const { return static_cast<int>(FItems.size()); }
    // Growing fills with null; shrinking deletes from the end.
    void SetCount(int count);
    int Capacity() const { return FCapacity; }
    // Raises the capacity error when below Count.
    void SetCapacity(int capacity);
    // Grows the capacity when the list is full; returns this list.
    TList* Expand();

    // Swaps two items; no notifications.
    void Exchange(int index1, int index2);
    // Moves the item at `curIndex` to `newIndex` (both 0..Count-1); no notifications.
    void Move(int curIndex, int newIndex);
    // Removes every null item.
    void Pack();
    // Sorts with `compare` (quicksort: equal items keep no particular order).
    void Sort(const TListSortCompare& compare);

protected:
    // Called after a non-null item is added, and after one is deleted or extracted.
    virtual void Notify(void* ptr, TListNotification action);
    // Grows the capacity by the classic steps: 4 up to 8 items, 16 up to 64, a quarter beyond.
    virtual void Grow();
    // Raises EListError "<message> (<value>)".
    [[noreturn]] static void Error(const char* message, int value);

private:
    void CheckIndex(int index) const;

    std::vector<void*> FItems;
    int FCapacity = 0;
};

} // namespace vcl
