#include "ide/menuadapter.h"

#include <algorithm>

namespace vcl {

// Hears of every adapted TMenuItem's end, so its adapter (and every interface of it) goes
// with it.
class TMenuAdapterTree::TWatcher : public TComponent {
public:
    explicit TWatcher(TMenuAdapterTree& tree) : TComponent(nullptr), FTree(tree) {}
    void Watch(TMenuItem* item) { item->FreeNotification(this); }
    void Unwatch(TMenuItem* item) { item->RemoveFreeNotification(this); }

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        // The item is past its own destructor here, so it is found by address, not by type.
        if (operation == opRemove) FTree.ItemFreed(component);
    }

private:
    TMenuAdapterTree& FTree;
};

TMenuAdapterTree::TMenuAdapterTree(TMenu* menu) : FMenu(menu), FWatcher(std::make_unique<TWatcher>(*this)) {}

TMenuAdapterTree::~TMenuAdapterTree() {
    for (auto& [item, adapter] : FAdapters) FWatcher->Unwatch(adapter->MenuItem());
    FAdapters.clear();
}

TMenuItemAdapter* TMenuAdapterTree::AdapterFor(TMenuItem* item) {
    if (!item) return nullptr;
    auto it = FAdapters.find(item);
    if (it != FAdapters.end()) return it->second.get();
    auto adapter = std::make_unique<TMenuItemAdapter>(*this, item);
    TMenuItemAdapter* result = adapter.get();
    FAdapters.emplace(item, std::move(adapter));
    FWatcher->Watch(item);
    return result;
}

void TMenuAdapterTree::ItemFreed(TComponent* item) { FAdapters.erase(item); }

TMenuItemAdapter::TMenuItemAdapter(TMenuAdapterTree& tree, TMenuItem* item) : FTree(tree), FItem(item) {
    // Choosing the item in the menu runs the host's handler and then the plug-in's.
    FItem->SetOnClick(TNotifyEvent([this](TObject*) { Click(); }));
}

TMenuItemAdapter::~TMenuItemAdapter() = default;

TIDEMenuItem* TMenuItemAdapter::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FTree.AdapterFor(FItem->Items(index));
}

TIDEMenuItem* TMenuItemAdapter::Parent() const { return FTree.AdapterFor(FItem->Parent()); }

TIDEMenuItem* TMenuItemAdapter::InsertNew(int index) {
    index = std::clamp(index, 0, Count());
    auto* item = new TMenuItem(FTree.ItemOwner());
    FItem->Insert(index, item);
    return FTree.AdapterFor(item);
}

void TMenuItemAdapter::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    FItem->Delete(index);
}

void TMenuItemAdapter::Click() {
    if (!FItem->Enabled()) return;
    // A handler may free this item (a reopen entry rebuilds its menu): hold the handle and
    // check that the item lives before going on.
    std::shared_ptr<TIDEMenuItem*> self = Handle();
    std::function<void()> handler = FOnClick;
    if (handler) handler();
    if (*self) FirePlugInClick();
}

TMenuItemAdapter* TMenuItemAdapter::Add(const std::string& name, const std::string& caption,
                                        std::function<void()> onClick) {
    auto* adapter = static_cast<TMenuItemAdapter*>(InsertNew(Count()));
    adapter->SetName(name);
    adapter->SetCaption(caption);
    adapter->SetOnClick(std::move(onClick));
    return adapter;
}

} // namespace vcl
