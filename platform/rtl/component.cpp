/*
 * Keeps a tree of named components in which an owner holds raw pointers to its children and frees
 * them when it is destroyed. InsertComponent and RemoveComponent keep the child list and the
 * child's owner pointer in step, and announce each change down the tree through Notification. A
 * second, mutual list of free-notification subscribers links components that need not share an
 * owner, so that references can be cleared in time. BeforeDestruction depends on a fixed order:
 * subscribers are told first, then owned components are freed, then the component leaves its
 * owner.
 */
#include "rtl/component.h"

#include <algorithm>


namespace vcl {

namespace {
// Folds ASCII letters only, so 'a' (97) equals 'A' (65) while other bytes must match exactly. The
// size test has to come first because std::equal reads as many characters from b as a holds.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
               return up(x) == up(y);
           });
}
} // namespace

TComponent* detail::AsComponent(TObject* o) {
    if (!o) return nullptr;
    if (auto* c = dynamic_cast<TComponent*>(o)) return c;
    throw EInvalidCast("Invalid class typecast");
}

bool IsValidIdent(const std::string& name) {
    if (name.empty()) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

TComponent::TComponent(TComponent* owner) {
    // The object is still a plain TComponent with an empty name at this point, so the owner's
    // Notification must not use any descendant part of it.
    if (owner) owner->InsertComponent(this);
}

void TComponent::BeforeDestruction() {
    // The destructor calls this method again, and the flag keeps the steps from running twice.
    if (FDestructionStarted) return;
    FDestructionStarted = true;
    Destroying();
    // Subscribers clear their references while this component is still whole.
    while (!FFreeNotifies.empty()) {
        TComponent* subscriber = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // Both links are cut before the handler runs, so the subscriber's list no longer points
        // here even if its override skips the base Notification.
        subscriber->RemoveFreeNotification(this);
        subscriber->Notification(this, opRemove);
    }
    DestroyComponents();
    // A child freed by DestroyComponents has no owner by now, so it is not removed a second time.
    if (FOwner) FOwner->RemoveComponent(this);
}

TComponent::~TComponent() {
    // Destroyed without Free (on the stack, by a smart pointer): do the same steps now.
    BeforeDestruction();
}

void TComponent::Destroying() { FComponentState.Include(csDestroying); }

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FComponents[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetComponentIndex(int index) {
    if (!FOwner) return;
    auto& list = FOwner->FComponents;
    int current = ComponentIndex();
    if (current < 0) return;
    // The upper bound is the last position before the erase, which is the end of the shortened
    // list. Moving A to 2 in [A, B, C] leaves [B, C], and inserting at 2 gives [B, C, A].
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name)) return c;
    return nullptr;
}

void TComponent::SetName(const std::string& name) {
    // The comparison is exact, so a change of case such as "edit1" to "Edit1" continues;
    // ValidateRename then treats the two as the same name and skips the duplicate search.
    if (FName == name) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError("'" + name + "' is not a valid component name");
    // The owner does the check because it knows the siblings. Without an owner the null component
    // makes the base check pass.
    if (FOwner) FOwner->ValidateRename(this, FName, name);
    else ValidateRename(nullptr, FName, name);
    FName = name;
}

void TComponent::ValidateRename(TComponent* component, const std::string& curName, const std::string& newName) {
    if (component && !SameText(curName, newName)) {
        // FindComponent returns null for an empty name, so several siblings may be unnamed.
        TComponent* other = FindComponent(newName);
        if (other && other != component)
            throw EComponentError("A component named " + newName + " already exists");
    }
}

void TComponent::Insert(TComponent* component) {
    FComponents.push_back(component);
    component->FOwner = this;
}

void TComponent::Remove(TComponent* component) {
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end()) FComponents.erase(it);
    component->FOwner = nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->FOwner == this) return;
    if (component->FOwner) component->FOwner->RemoveComponent(component);
    // Passing an empty current name forces the duplicate check for a named component and skips it
    // for an unnamed one. It runs before Insert, so a clash leaves this list unchanged.
    ValidateRename(component, {}, component->FName);
    Insert(component);
    if (FComponentState.Contains(csDesigning)) component->SetDesigning(true);
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->FOwner != this) return;
    // Handlers run while the component is still listed and its Owner is still set; Remove clears
    // both afterwards.
    Notification(component, opRemove);
    Remove(component);
}

void TComponent::DestroyComponents() {
    // Last in, first out.
    while (!FComponents.empty()) {
        // The last element is read afresh on each pass because handlers may change the list.
        // Removing before Free clears the owner pointer, so the child does not call back into this
        // list.
        TComponent* instance = FComponents.back();
        RemoveComponent(instance);
        instance->Free();
    }
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component) RemoveFreeNotification(component);
    // Copy: a handler may insert or free components while we walk the list.
    std::vector<TComponent*> owned = FComponents;
    // Each entry is looked up in the live list before the call, so a component that an earlier
    // handler removed is skipped rather than reached through a stale pointer.
    for (TComponent* c : owned)
        if (c != component && std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end())
            c->Notification(component, operation);
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    // Owned components are notified through their owner anyway; subscriptions are mutual so
    // that whichever goes first unsubscribes from the other.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
        FFreeNotifies.push_back(component);
    if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this) ==
        component->FFreeNotifies.end())
        component->FFreeNotifies.push_back(this);
    FComponentState.Include(csFreeNotification);
}

// Erases both directions of the link. A missing entry does no harm, which matters because
// Notification calls this for every removal.
void TComponent::RemoveFreeNotification(TComponent* component) {
    auto& mine = FFreeNotifies;
    mine.erase(std::remove(mine.begin(), mine.end(), component), mine.end());
    if (component) {
        auto& theirs = component->FFreeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    }
}

void TComponent::SetDesigning(bool designing, bool includeOwned) {
    SetComponentStateItem(csDesigning, designing);
    if (includeOwned)
        for (TComponent* c : FComponents) c->SetDesigning(designing, true);
}

void TComponent::SetReading(bool reading) { SetComponentStateItem(csReading, reading); }

void TComponent::SetComponentStateItem(TComponentStateItem item, bool on) {
    if (on) FComponentState.Include(item);
    else FComponentState.Exclude(item);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

// Visits direct children only, in list order. The live list is walked without a copy, so proc must
// not insert or remove components here.
void TComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) const {
    for (TComponent* c : FComponents) proc(c);
}

std::string TComponent::GetNamePath() const { return FName; }

} // namespace vcl
