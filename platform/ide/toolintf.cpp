/*
 * Wraps menu items and the main menu in reference-counted interfaces for plug-ins. An interface
 * holds the item's shared handle, not the item, and its methods look the item up again on entry,
 * so a destroyed item yields empty results instead of a stale pointer. Calls that install a click
 * handler or insert an item also work out which module called and report it to the running host,
 * if there is one. Interfaces handed out are new objects with one reference that the receiver must
 * release.
 */
#include "ide/toolintf.h"

#include <algorithm>

#include "design/registration.h"
#include "ide/idehost.h"

namespace vcl {

TIToolServices* ToolServices = nullptr;

int TInterface::AddRef() { return ++FRefCount; }

int TInterface::Release() {
    // Kept in a local, since FRefCount is gone once the object has deleted itself.
    int count = --FRefCount;
    if (count == 0) delete this;
    return count;
}

namespace {

// The module whose code called: what a plug-in puts into the menu goes when that module
// unloads, whenever it was put there (while the package registered, or later from a click).
HMODULE CallerModule(void* returnAddress) {
    // When the address belongs to no module, the one registering at the moment is used.
    HMODULE module = ModuleFromAddress(returnAddress);
    return module ? module : RegisteringModule();
}

// The root of the menu `item` is in.
TIDEMenuItem* RootOf(TIDEMenuItem* item) {
    while (item->Parent()) item = item->Parent();
    return item;
}

// Holding this interface keeps neither the item nor its menu alive. Two interfaces to one item are
// separate objects, so comparing their pointers does not tell whether the items are the same.
class TMenuItemIntfImpl : public TIMenuItemIntf {
public:
    explicit TMenuItemIntfImpl(TIDEMenuItem* item) : FItem(item->Handle()) {}

    bool DestroyMenuItem() override {
        TIDEMenuItem* item = Live();
        // The root has no parent to delete it from, so it cannot be destroyed this way.
        if (!item || !item->Parent()) return false;
        // The parent owns the item, so removal goes through it. `item` dangles afterwards, while
        // this interface lives on with a null handle until it is released.
        item->Parent()->Delete(item->MenuIndex());
        return true;
    }
    int GetIndex() override {
        TIDEMenuItem* item = Live();
        return item ? item->MenuIndex() : -1;
    }
    int GetItemCount() override {
        TIDEMenuItem* item = Live();
        return item ? item->Count() : 0;
    }
    TIMenuItemIntf* GetItem(int index) override {
        TIDEMenuItem* item = Live();
        TIDEMenuItem* child = item ? item->Item(index) : nullptr;
        return child ? MenuItemIntf(child) : nullptr;
    }
    std::string GetName() override { return Get(&TIDEMenuItem::Name); }
    TIMenuItemIntf* GetParent() override {
        TIDEMenuItem* item = Live();
        return item && item->Parent() ? MenuItemIntf(item->Parent()) : nullptr;
    }
    std::string GetCaption() override { return Get(&TIDEMenuItem::Caption); }
    bool SetCaption(const std::string& caption) override { return Set(&TIDEMenuItem::SetCaption, caption); }
    std::string GetHint() override { return Get(&TIDEMenuItem::Hint); }
    bool SetHint(const std::string& hint) override { return Set(&TIDEMenuItem::SetHint, hint); }
    int GetShortCut() override { return Get(&TIDEMenuItem::ShortCut); }
    bool SetShortCut(int shortCut) override {
        return Set(&TIDEMenuItem::SetShortCut, static_cast<TShortCut>(shortCut));
    }
    int GetContext() override { return Get(&TIDEMenuItem::HelpContext); }
    bool SetContext(int context) override { return Set(&TIDEMenuItem::SetHelpContext, context); }
    int GetGroupIndex() override { return Get(&TIDEMenuItem::GroupIndex); }
    bool SetGroupIndex(int groupIndex) override {
        // The cast keeps only what fits a Byte: 257 becomes 1.
        return Set(&TIDEMenuItem::SetGroupIndex, static_cast<Byte>(groupIndex));
    }

    TIMenuFlags GetFlags() override {
        TIDEMenuItem* item = Live();
        // mfInvalid comes alone, so a caller can tell a gone item from one that is merely disabled
        // and hidden, which gives an empty set.
        if (!item) return {mfInvalid};
        TIMenuFlags flags;
        if (item->Enabled()) flags.Include(mfEnabled);
        if (item->Visible()) flags.Include(mfVisible);
        if (item->Checked()) flags.Include(mfChecked);
        if (item->Break()) flags.Include(mfBreak);
        if (item->BarBreak()) flags.Include(mfBarBreak);
        if (item->RadioItem()) flags.Include(mfRadioItem);
        return flags;
    }
    bool SetFlags(TIMenuFlags mask, TIMenuFlags flags) override {
        TIDEMenuItem* item = Live();
        if (!item) return false;
        ApplyFlags(*item, mask, flags);
        return true;
    }

    TIMenuClickEvent GetOnClick() override {
        TIDEMenuItem* item = Live();
        return item ? item->PlugInClick() : TIMenuClickEvent();
    }
    bool SetOnClick(const TIMenuClickEvent& onClick) override {
        // The return address must be taken in this method itself, which the plug-in calls; taken
        // inside a helper, it would point back into this code and name the wrong module.
        const HMODULE caller = CallerModule(__builtin_return_address(0));
        TIDEMenuItem* item = Live();
        if (!item) return false;
        item->SetPlugInClick(onClick);
        // The host is told after the handler is in place, and also when an empty handler clears
        // the old one.
        if (TIDEHost* host = TIDEHost::Current()) host->PlugInClickSet(item, caller);
        return true;
    }

    TIMenuItemIntf* InsertItem(int index, const std::string& caption, const std::string& name, const std::string& hint,
                               int shortCut, int context, int groupIndex, TIMenuFlags flags,
                               const TIMenuClickEvent& onClick) override {
        const HMODULE caller = CallerModule(__builtin_return_address(0));
        TIDEMenuItem* item = Live();
        if (!item) return nullptr;
        // The search covers the whole menu from its root, not just this item's children, and
        // ignores case: "file" is refused if "File" exists. It runs before InsertNew, so a refusal
        // leaves the menu unchanged. Unnamed items skip the check and can be inserted in any
        // number.
        if (!name.empty() && RootOf(item)->Find(name)) return nullptr;
        TIDEMenuItem* child = item->InsertNew(index);
        child->SetName(name);
        child->SetCaption(caption);
        child->SetHint(hint);
        child->SetShortCut(static_cast<TShortCut>(shortCut));
        child->SetHelpContext(context);
        // Must precede the flags: checking a radio item unchecks those with the same group index,
        // and a new node still has group 0, so the wrong group would be cleared.
        child->SetGroupIndex(static_cast<Byte>(groupIndex));
        // The mask names every settable flag, so a flag absent from `flags` is switched off. Empty
        // flags thus give a disabled, hidden item, although a new node starts enabled and visible.
        ApplyFlags(*child, {mfEnabled, mfVisible, mfChecked, mfBreak, mfBarBreak, mfRadioItem}, flags);
        child->SetPlugInClick(onClick);
        if (TIDEHost* host = TIDEHost::Current()) host->PlugInItemInserted(child, caller);
        return MenuItemIntf(child);
    }

private:
    TIDEMenuItem* Live() const { return *FItem; }

    // Calls through the member pointer stay virtual. For a gone item, R{} gives "" for strings and
    // 0 for numbers.
    template <typename R>
    R Get(R (TIDEMenuItem::*getter)() const) const {
        TIDEMenuItem* item = Live();
        return item ? (item->*getter)() : R{};
    }
    // V and A are deduced separately because the setter may take a const reference or a plain
    // value; a single parameter would give conflicting deductions.
    template <typename V, typename A>
    bool Set(void (TIDEMenuItem::*setter)(A), const V& value) {
        TIDEMenuItem* item = Live();
        if (!item) return false;
        (item->*setter)(value);
        return true;
    }

    // With mask {mfEnabled, mfChecked} and flags {mfChecked}, the item is disabled and checked,
    // and its visibility stays as it was.
    static void ApplyFlags(TIDEMenuItem& item, TIMenuFlags mask, TIMenuFlags flags) {
        // Radio first, so that checking a radio item unchecks its group.
        if (mask.Contains(mfRadioItem)) item.SetRadioItem(flags.Contains(mfRadioItem));
        if (mask.Contains(mfEnabled)) item.SetEnabled(flags.Contains(mfEnabled));
        if (mask.Contains(mfVisible)) item.SetVisible(flags.Contains(mfVisible));
        if (mask.Contains(mfChecked)) item.SetChecked(flags.Contains(mfChecked));
        if (mask.Contains(mfBreak)) item.SetBreak(flags.Contains(mfBreak));
        if (mask.Contains(mfBarBreak)) item.SetBarBreak(flags.Contains(mfBarBreak));
    }

    // Shared with the item: the cell outlives it for as long as an interface needs to read the
    // null.
    std::shared_ptr<TIDEMenuItem*> FItem;
};

class TMainMenuIntfImpl : public TIMainMenuIntf {
public:
    explicit TMainMenuIntfImpl(TIDEMenuItem* root) : FRoot(root->Handle()) {}

    // The root is tested on each call, as the menu may have been destroyed since this interface
    // was made.
    TIMenuItemIntf* GetMenuItems() override { return *FRoot ? MenuItemIntf(*FRoot) : nullptr; }
    TIMenuItemIntf* FindMenuItem(const std::string& name) override {
        TIDEMenuItem* found = *FRoot ? (*FRoot)->Find(name) : nullptr;
        return found ? MenuItemIntf(found) : nullptr;
    }

private:
    std::shared_ptr<TIDEMenuItem*> FRoot;
};

} // namespace

TIMenuItemIntf* MenuItemIntf(TIDEMenuItem* item) { return item ? new TMenuItemIntfImpl(item) : nullptr; }

TIMainMenuIntf* MainMenuIntf(TIDEMenuItem* root) { return root ? new TMainMenuIntfImpl(root) : nullptr; }

} // namespace vcl
