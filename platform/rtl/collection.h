#pragma once
// TCollection and TCollectionItem: a list of persistent items of one class that the
// collection owns, streamed as a property of its owner ("Columns = < item ... end >").
//
//   class TColumn : public TCollectionItem {
//       VCL_CLASS(TColumn, TCollectionItem)
//   public:
//       using TCollectionItem::TCollectionItem;
//       ...
//   };
//   TOwnedCollectionOf<TColumn> columns(grid);   // columns.Add() is a TColumn*

#include <string>
#include <type_traits>
#include <vector>

#include "rtl/persistent.h"

namespace vcl {

class TCollection;

VCL_ENUM(TCollectionNotification, cnAdded, cnExtracting, cnDeleting)

class TCollectionItem : public TPersistent {
    VCL_CLASS(TCollectionItem, TPersistent)
public:
    // Joins the end of `collection` (when not null) with the collection's next ID. The
    // collection's Notify and Update run when the item is made through TCollection::Add or
    // Insert, or moved with SetCollection, once it is fully constructed.
    explicit TCollectionItem(TCollection* collection);
    // Leaves the collection (Notify cnExtracting, then Update).
    ~TCollectionItem() override;
    void BeforeDestruction() override;

    TCollection* Collection() const { return FCollection; }
    // Leaves the current collection and joins the end of `collection` (null: none). Raises
    // EListError "Invalid property value" when the item is not of the collection's ItemClass.
    virtual void SetCollection(TCollection* collection);
    // Unique within the collection, never reused; kept when the item moves inside it.
    Integer ID() const { return FID; }
    // Position in the collection, or -1 without one.
    int Index() const;
    // Moves the item to `index` (0..Count-1), raising EListError "List index out of bounds (n)".
    virtual void SetIndex(int index);
    // The name the designer shows; the class name unless a descendant says otherwise.
    std::string DisplayName() const { return GetDisplayName(); }
    virtual void SetDisplayName(const std::string& name);
    // "<collection's name path>[<index>]", or the class name outside a collection.
    std::string GetNamePath() const override;
    TPersistent* GetOwner() const override;

protected:
    virtual std::string GetDisplayName() const;
    // Tells the collection this item (or, with `allItems`, the whole collection) changed.
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    Integer FID = 0;
};

class TCollection : public TPersistent {
    VCL_CLASS(TCollection, TPersistent)
public:
    // `itemClass` is the class of the items Add creates: a TCollectionItem descendant that
    // declares VCL_CLASS. Raises EInvalidCast "Invalid class typecast" for any other class.
    explicit TCollection(TClass itemClass);
    // Frees the items, last first.
    ~TCollection() override;
    void BeforeDestruction() override;

    // Creates an item of ItemClass at the end and returns it.
    TCollectionItem* Add();
    // Creates an item at `index` (0..Count).
    TCollectionItem* Insert(int index);
    // Frees the item at `index` (Notify cnDeleting first).
    void Delete(int index);
    // Frees every item, inside one update.
    void Clear();

    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError "List index out of bounds (n)".
    TCollectionItem* Items(int index) const;
    // Assigns `value` to the item at `index`.
    void SetItems(int index, TCollectionItem* value);
    // Null when no item has that ID.
    TCollectionItem* FindItemID(Integer id) const;
    TClass ItemClass() const { return FItemClass; }

    // Nested; Update(nullptr) runs when the outermost update ends.
    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // From another collection: clears, then adds one item per source item and assigns it.
    void Assign(TPersistent* source) override;
    // "<owner's name path>.<property name>" when the owner and the published property that
    // holds this collection are known, else the class name.
    std::string GetNamePath() const override;
    // The owner's published property holding this collection (found on first use), or empty.
    std::string PropName() const;
    void SetPropName(const std::string& name) { FPropName = name; }
    TPersistent* Owner() const { return GetOwner(); }

protected:
    // Called after changes, with the item that changed or null when the whole collection may
    // have. Not called while updating.
    virtual void Update(TCollectionItem* item);
    // Called after an item joins, before it leaves and before Delete frees it.
    virtual void Notify(TCollectionItem* item, TCollectionNotification action);
    // Update(nullptr) unless updating.
    void Changed();

private:
    friend class TCollectionItem;
    // List bookkeeping only: the item may still be under construction.
    void Attach(TCollectionItem* item);
    // The notifications of an item that joined, once it is complete.
    void Added(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);
    void FreeItems();

    TClass FItemClass = nullptr;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
    Integer FNextID = 0;
    mutable std::string FPropName;
};

// A collection with an owner, which GetOwner returns (for name paths and the designer).
class TOwnedCollection : public TCollection {
    VCL_CLASS(TOwnedCollection, TCollection)
public:
    TOwnedCollection(TPersistent* owner, TClass itemClass) : TCollection(itemClass), FOwner(owner) {}
    TPersistent* GetOwner() const override { return FOwner; }

private:
    TPersistent* FOwner = nullptr;
};

// An owned collection of T items with typed access.
template <typename T>
class TOwnedCollectionOf : public TOwnedCollection {
    static_assert(std::is_base_of_v<TCollectionItem, T>, "collection items are TCollectionItem descendants");

public:
    explicit TOwnedCollectionOf(TPersistent* owner) : TOwnedCollection(owner, T::StaticClass()) {}
    T* Add() { return As<T>(TOwnedCollection::Add()); }
    T* Insert(int index) { return As<T>(TOwnedCollection::Insert(index)); }
    T* Items(int index) const { return As<T>(TOwnedCollection::Items(index)); }
    T* FindItemID(Integer id) const { return As<T>(TOwnedCollection::FindItemID(id)); }
};

} // namespace vcl
