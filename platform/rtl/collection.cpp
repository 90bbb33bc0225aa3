/*
 * Keeps an ordered list of items that a collection owns, with each item pointing back to it.
 * Joining goes through Attach and then Added, leaving through RemoveItem, and these keep the list
 * and back pointer in step and send Notify. Freeing an item makes it remove itself, which is what
 * the loops that empty the list rely on. Update reports changes and is held back while the update
 * count is above zero, so bulk work ends in one call.
 */
#include "rtl/collection.h"

#include <algorithm>

namespace vcl {

namespace {
[[noreturn]] void ListIndexError(int index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
} // namespace

TCollection* detail::AsCollection(TObject* o) {
    if (!o) return nullptr;
    if (auto* c = dynamic_cast<TCollection*>(o)) return c;
    throw EInvalidCast("Invalid class typecast");
}

// ---- TCollectionItem ----

TCollectionItem::TCollectionItem(TCollection* collection) {
    // Attach only, without Added: the derived part of the item is not built yet, so a Notify from
    // here would see an unfinished object. Add sends it once construction is over.
    if (collection) collection->Attach(this);
}

// After BeforeDestruction has run, FCollection is null and nothing is removed twice.
TCollectionItem::~TCollectionItem() {
    // Deleted without Free: leave the collection now.
    if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::BeforeDestruction() {
    inherited::BeforeDestruction();
    // Leave while the whole item is alive, so that Notify sees its real class.
    if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
    if (collection == FCollection) return;
    // Checked before leaving the old collection, so a refused item stays where it was.
    if (collection && !InheritsFrom(collection->ItemClass())) throw EListError("Invalid property value");
    // Clears FCollection; Attach then gives the item a fresh ID from the new collection.
    if (FCollection) FCollection->RemoveItem(this);
    if (collection) {
        collection->Attach(this);
        collection->Added(this);
    }
}

int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    auto& items = FCollection->FItems;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int index) {
    int current = Index();
    if (current < 0 || current == index) return;
    auto& items = FCollection->FItems;
    if (index < 0 || index >= static_cast<int>(items.size())) ListIndexError(index);
    // `index` is the final position, counted after the removal: moving A to 2 in A B C D leaves B
    // C D, then B C A D.
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    Changed(true);
}

void TCollectionItem::SetDisplayName(const std::string&) { Changed(false); }

std::string TCollectionItem::GetDisplayName() const { return ClassName(); }

std::string TCollectionItem::GetNamePath() const {
    if (!FCollection) return ClassName();
    // For example "Form1.Columns[2]" when the collection's own path is "Form1.Columns".
    return FCollection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

void TCollectionItem::Changed(bool allItems) {
    // A null argument to Update means that the whole collection may have changed. A change held
    // back here is not recorded; EndUpdate makes up for it with a full Update.
    if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(allItems ? nullptr : this);
}

// ---- TCollection ----

TCollection::TCollection(TClass itemClass) : FItemClass(itemClass) {
    if (!itemClass || !itemClass->InheritsFrom(TCollectionItem::StaticClass()))
        throw EInvalidCast("Invalid class typecast");
}

// Finds the list already empty if BeforeDestruction ran; otherwise the items are freed here.
TCollection::~TCollection() { FreeItems(); }

void TCollection::BeforeDestruction() {
    inherited::BeforeDestruction();
    // Freed with Free: the items go while the whole collection is alive, so that Notify
    // overrides see them leave.
    FreeItems();
}

// Each Free takes the item off the list through RemoveItem, so the loop ends. Going from the back
// avoids shifting the rest.
void TCollection::FreeItems() {
    // A dying collection sends no Update.
    FUpdateCount = 1;
    while (!FItems.empty()) FItems.back()->Free();
}

TCollectionItem* TCollection::Add() {
    TObject* made = FItemClass->Create ? FItemClass->Create(this) : nullptr;
    if (!made) throw EInvalidOperation(std::string("Cannot create an item of class ") + FItemClass->Name);
    auto* item = dynamic_cast<TCollectionItem*>(made);
    if (!item) {
        made->Free();
        throw EInvalidCast("Invalid class typecast");
    }
    // An item class without a TCollection* constructor is made detached.
    if (item->FCollection != this) {
        // An item whose constructor joined some other collection is moved here.
        if (item->FCollection) item->FCollection->RemoveItem(item);
        Attach(item);
    }
    // Sent only now that the item is complete and attached, whichever way it was attached.
    Added(item);
    return item;
}

TCollectionItem* TCollection::Insert(int index) {
    if (index < 0 || index > Count()) ListIndexError(index);
    TCollectionItem* item = Add();
    // The item is first added at the end, so cnAdded is sent with it there. Insert(0) with three
    // items adds at 3, then moves to 0, and sends two Updates unless they are held back.
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index) {
    TCollectionItem* item = Items(index);
    // Comes before the cnExtracting that Free leads to. Clear frees items directly, so they send
    // cnExtracting only.
    Notify(item, cnDeleting);
    item->Free();
}

void TCollection::Clear() {
    if (FItems.empty()) return;
    // Holds back the Update of each removal; EndUpdate sends one for all, also when an item
    // throws.
    BeginUpdate();
    try {
        while (!FItems.empty()) FItems.back()->Free();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TCollectionItem* TCollection::Items(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return FItems[static_cast<size_t>(index)];
}

// Copies the content of `value` into the existing item, which keeps its place and ID.
void TCollection::SetItems(int index, TCollectionItem* value) { Items(index)->Assign(value); }

TCollectionItem* TCollection::FindItemID(Integer id) const {
    for (TCollectionItem* item : FItems)
        if (item->FID == id) return item;
    return nullptr;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
    // A surplus call is ignored, so the count cannot go negative.
    if (FUpdateCount == 0) return;
    --FUpdateCount;
    // Sends nothing until the outermost EndUpdate brings the count to 0; then Update runs even if
    // nothing changed.
    Changed();
}

void TCollection::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TCollection*>(source)) {
        // Without this, Clear would free the very items about to be copied.
        if (other == this) return;
        BeginUpdate();
        try {
            // Its own BeginUpdate and EndUpdate nest inside this one (1, 2, 1), so no Update
            // escapes early.
            Clear();
            for (TCollectionItem* item : other->FItems) Add()->Assign(item);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    inherited::Assign(source);
}

std::string TCollection::GetNamePath() const {
    std::string result = ClassName();
    TPersistent* owner = GetOwner();
    // Without an owner, an owner path or a property name, the path is just the class name.
    if (!owner) return result;
    std::string ownerPath = owner->GetNamePath();
    if (ownerPath.empty()) return result;
    std::string prop = PropName();
    if (prop.empty()) return result;
    return ownerPath + "." + prop;
}

std::string TCollection::PropName() const {
    if (!FPropName.empty()) return FPropName;
    TPersistent* owner = GetOwner();
    if (!owner) return {};
    // Finds the name by asking the owner's class-type properties which of them returns this
    // collection. Only a hit is cached; a miss is searched again next time.
    for (const TPropInfo* p : owner->ClassType()->Properties())
        if (p->PropType && p->PropType->Kind == TTypeKind::tkClass && p->GetObj && p->GetObj(owner) == this) {
            FPropName = p->Name;
            break;
        }
    return FPropName;
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Attach(TCollectionItem* item) {
    FItems.push_back(item);
    item->FCollection = this;
    // IDs only count up and are not reused after a removal, so they need not match positions. An
    // item that leaves and rejoins gets a new one.
    item->FID = FNextID++;
}

void TCollection::Added(TCollectionItem* item) {
    Notify(item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
    // Sent while the item is still in the list, so an override can still read its Index and
    // collection.
    Notify(item, cnExtracting);
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end()) FItems.erase(it);
    // Cleared before Changed, so that the item no longer counts as a member when Update runs and
    // its destructor does not remove it again.
    item->FCollection = nullptr;
    Changed();
}

} // namespace vcl
