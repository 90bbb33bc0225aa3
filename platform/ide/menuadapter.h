#pragma once
// The plug-in interface's menu items over the ui's real TMenuItem objects: the host's main
// menu is a TMainMenu, and each item plug-ins see is a TMenuItemAdapter of one TMenuItem.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ide/menumodel.h"
#include "ui/menus/menus.h"

namespace vcl {

class TMenuAdapterTree;

class TMenuItemAdapter : public TIDEMenuItem {
public:
    TMenuItemAdapter(TMenuAdapterTree& tree, TMenuItem* item);
    ~TMenuItemAdapter() override;

    TMenuItem* MenuItem() const { return FItem; }

    std::string Name() const override { return FItem->Name(); }
    void SetName(const std::string& name) override { FItem->SetName(name); }
    std::string Caption() const override { return FItem->Caption(); }
    void SetCaption(const std::string& caption) override { FItem->SetCaption(caption); }
    std::string Hint() const override { return FItem->Hint(); }
    void SetHint(const std::string& hint) override { FItem->SetHint(hint); }
    TShortCut ShortCut() const override { return FItem->ShortCut(); }
    void SetShortCut(TShortCut shortCut) override { FItem->SetShortCut(shortCut); }
    Integer HelpContext() const override { return FHelpContext; }
    void SetHelpContext(Integer context) override { FHelpContext = context; }
    Byte GroupIndex() const override { return FItem->GroupIndex(); }
    void SetGroupIndex(Byte groupIndex) override { FItem->SetGroupIndex(groupIndex); }
    bool Enabled() const override { return FItem->Enabled(); }
    void SetEnabled(bool enabled) override { FItem->SetEnabled(enabled); }
    bool Visible() const override { return FItem->Visible(); }
    void SetVisible(bool visible) override { FItem->SetVisible(visible); }
    bool Checked() const override { return FItem->Checked(); }
    void SetChecked(bool checked) override { FItem->SetChecked(checked); }
    bool RadioItem() const override { return FItem->RadioItem(); }
    void SetRadioItem(bool radioItem) override { FItem->SetRadioItem(radioItem); }
    // Column breaks are kept for plug-ins; the menus draw one column.
    bool Break() const override { return FBreak; }
    void SetBreak(bool brk) override { FBreak = brk; }
    bool BarBreak() const override { return FBarBreak; }
    void SetBarBreak(bool barBreak) override { FBarBreak = barBreak; }

    int Count() const override { return FItem->Count(); }
    TIDEMenuItem* Item(int index) const override;
    TIDEMenuItem* Parent() const override;
    TIDEMenuItem* InsertNew(int index) override;
    void Delete(int index) override;

    void SetOnClick(std::function<void()> handler) override { FOnClick = std::move(handler); }
    void Click() override;

    // Appends a child TMenuItem with a name and caption ("-" for a separator); returns its
    // adapter.
    TMenuItemAdapter* Add(const std::string& name, const std::string& caption, std::function<void()> onClick = {});
    // Frees every child item.
    void Clear() { FItem->Clear(); }

private:
    TMenuAdapterTree& FTree;
    TMenuItem* FItem;
    std::function<void()> FOnClick;
    Integer FHelpContext = 0;
    bool FBreak = false;
    bool FBarBreak = false;
};

// The adapters of one menu, made on demand and dropped when their TMenuItem is freed.
class TMenuAdapterTree {
public:
    // `menu` stays the caller's; new items are owned by its owner.
    explicit TMenuAdapterTree(TMenu* menu);
    ~TMenuAdapterTree();
    TMenuAdapterTree(const TMenuAdapterTree&) = delete;
    TMenuAdapterTree& operator=(const TMenuAdapterTree&) = delete;

    TMenuItemAdapter& Root() { return *AdapterFor(FMenu->Items()); }
    TMenuItemAdapter* AdapterFor(TMenuItem* item);
    TComponent* ItemOwner() const { return FMenu->Owner() ? FMenu->Owner() : FMenu; }

private:
    friend class TMenuItemAdapter;
    class TWatcher;
    void ItemFreed(TComponent* item);

    TMenu* FMenu;
    std::unique_ptr<TWatcher> FWatcher;
    std::map<TComponent*, std::unique_ptr<TMenuItemAdapter>> FAdapters;
};

} // namespace vcl
