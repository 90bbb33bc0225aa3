/*
 * Implements a menu tree in which a node owns its children through unique_ptr and keeps a plain
 * back pointer to its parent. Outsiders hold a shared handle instead: a cell with the item's
 * address that becomes null when the item is destroyed. Position, lookup and the plug-in click use
 * only the virtual accessors, so they work for another kind of item too. Click runs the host's
 * handler first, then the plug-in's if the item survived.
 */
#include "ide/menumodel.h"

#include <algorithm>

#include "ide/toolintf.h"

namespace vcl {

namespace {
// Only 'a' to 'z' are folded ('f', 102, becomes 'F', 70); other bytes must match exactly. Sizes
// are compared first because std::equal would otherwise read past the end of a shorter `b`.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
               return up(x) == up(y);
           });
}
} // namespace

TIDEMenuItem::TIDEMenuItem() : FHandle(std::make_shared<TIDEMenuItem*>(this)) {}

TIDEMenuItem::~TIDEMenuItem() { *FHandle = nullptr; }

int TIDEMenuItem::MenuIndex() const {
    TIDEMenuItem* parent = Parent();
    if (!parent) return -1;
    for (int i = 0; i < parent->Count(); ++i)
        if (parent->Item(i) == this) return i;
    return -1;
}

// Depth first: the item itself, then each child's whole subtree in order. An empty name finds
// nothing, so unnamed items such as separators never match.
TIDEMenuItem* TIDEMenuItem::Find(const std::string& name) {
    if (name.empty()) return nullptr;
    if (SameName(Name(), name)) return this;
    for (int i = 0; i < Count(); ++i)
        if (TIDEMenuItem* found = Item(i)->Find(name)) return found;
    return nullptr;
}

void TIDEMenuItem::FirePlugInClick() {
    // A copy, because the handler may replace FPlugInClick or destroy this item while it runs.
    TIMenuClickEvent handler = FPlugInClick;
    if (!handler) return;
    // Starts with one reference, dropped on both ways out; a handler that keeps the interface must
    // call AddRef.
    TIMenuItemIntf* intf = MenuItemIntf(this);
    try {
        handler(intf);
    } catch (...) {
        intf->Release();
        throw;
    }
    intf->Release();
}

// ---- TIDEMenuNode ----

TIDEMenuNode::~TIDEMenuNode() { Clear(); }

void TIDEMenuNode::SetChecked(bool checked) {
    FChecked = checked;
    // A checked radio item unchecks the others of its group.
    if (checked && FRadioItem && FParent)
        for (auto& sibling : FParent->FItems)
            if (sibling.get() != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex)
                sibling->FChecked = false;
}

TIDEMenuItem* TIDEMenuNode::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FItems[static_cast<std::size_t>(index)].get();
}

TIDEMenuItem* TIDEMenuNode::InsertNew(int index) {
    // With three children, -5 becomes 0 and 9 becomes 3, which appends.
    index = std::clamp(index, 0, Count());
    auto node = std::make_unique<TIDEMenuNode>();
    node->FParent = this;
    TIDEMenuNode* result = node.get();
    FItems.insert(FItems.begin() + index, std::move(node));
    return result;
}

void TIDEMenuNode::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    // Out of the list first, so that destructors that look at the menu do not find it.
    std::unique_ptr<TIDEMenuNode> node = std::move(FItems[static_cast<std::size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    node->FParent = nullptr;
}

void TIDEMenuNode::Clear() {
    while (!FItems.empty()) Delete(Count() - 1);
}

void TIDEMenuNode::Click() {
    if (!FEnabled) return;
    // A handler may destroy this item (a reopen entry rebuilds its menu): hold what is
    // needed and check that the item lives before going on.
    std::shared_ptr<TIDEMenuItem*> self = Handle();
    std::function<void()> handler = FOnClick;
    if (handler) handler();
    // Reads the handle's cell, not a member: `this` may be dangling here.
    if (*self) FirePlugInClick();
}

TIDEMenuNode* TIDEMenuNode::Add(const std::string& name, const std::string& caption, std::function<void()> onClick) {
    auto* node = static_cast<TIDEMenuNode*>(InsertNew(Count()));
    node->FName = name;
    node->FCaption = caption;
    node->FOnClick = std::move(onClick);
    return node;
}

} // namespace vcl
