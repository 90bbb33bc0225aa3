#pragma once
// The menu items the plug-in interface works on, as an abstract model of what
// TIMenuItemIntf needs of a menu item. The host's main menu is a tree of TIDEMenuNode
// today; when the ui layer's TMenuItem exists, one adapter class implements TIDEMenuItem
// over it (see README.md) and nothing else changes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/events.h"
#include "rtl/types.h"

namespace vcl {

class TIMenuItemIntf;
// What a plug-in's menu item runs when chosen; the sender is the item's interface, valid
// during the call.
using TIMenuClickEvent = TEvent<void(TIMenuItemIntf* sender)>;
// Key and modifier bits of a menu shortcut (0 for none).
using TShortCut = Word;

class TIDEMenuItem {
public:
    TIDEMenuItem();
    // Interfaces still referring to the item see it as gone (mfInvalid).
    virtual ~TIDEMenuItem();
    TIDEMenuItem(const TIDEMenuItem&) = delete;
    TIDEMenuItem& operator=(const TIDEMenuItem&) = delete;

    virtual std::string Name() const = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string Hint() const = 0;
    virtual void SetHint(const std::string& hint) = 0;
    virtual TShortCut ShortCut() const = 0;
    virtual void SetShortCut(TShortCut shortCut) = 0;
    virtual Integer HelpContext() const = 0;
    virtual void SetHelpContext(Integer context) = 0;
    virtual Byte GroupIndex() const = 0;
    virtual void SetGroupIndex(Byte groupIndex) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool Checked() const = 0;
    virtual void SetChecked(bool checked) = 0;
    virtual bool RadioItem() const = 0;
    virtual void SetRadioItem(bool radioItem) = 0;
    // A new column starts at the item (Break), with a bar between the columns (BarBreak).
    virtual bool Break() const = 0;
    virtual void SetBreak(bool brk) = 0;
    virtual bool BarBreak() const = 0;
    virtual void SetBarBreak(bool barBreak) = 0;

    virtual int Count() const = 0;
    // The child at `index`; null outside 0 .. Count() - 1.
    virtual TIDEMenuItem* Item(int index) const = 0;
    // Null for the root of a menu.
    virtual TIDEMenuItem* Parent() const = 0;
    // Position in the parent, or -1 for the root.
    int MenuIndex() const;
    // Creates a child item at `index` (clamped to 0 .. Count()) and returns it; the parent
    // owns it.
    virtual TIDEMenuItem* InsertNew(int index) = 0;
    // Frees the child at `index` with its children; nothing outside 0 .. Count() - 1.
    virtual void Delete(int index) = 0;

    // The host's own handler of the item (Open, Exit, a reopen entry).
    virtual void SetOnClick(std::function<void()> handler) = 0;
    // What choosing the item runs: the host's handler, then the plug-in's.
    virtual void Click() = 0;
    // The plug-in's handler (TIMenuItemIntf::SetOnClick).
    const TIMenuClickEvent& PlugInClick() const { return FPlugInClick; }
    void SetPlugInClick(const TIMenuClickEvent& handler) { FPlugInClick = handler; }

    // The first item of this subtree (this one included) named `name`, compared without
    // regard to case; null when none.
    TIDEMenuItem* Find(const std::string& name);

    // Shared with interfaces: holds this item until it is destroyed, then null.
    std::shared_ptr<TIDEMenuItem*> Handle() const { return FHandle; }

protected:
    // Runs the plug-in's handler with an interface of this item: for Click overrides.
    void FirePlugInClick();

private:
    std::shared_ptr<TIDEMenuItem*> FHandle;
    TIMenuClickEvent FPlugInClick;
};

// The in-memory menu item the host builds its menu from.
class TIDEMenuNode : public TIDEMenuItem {
public:
    TIDEMenuNode() = default;
    ~TIDEMenuNode() override;

    std::string Name() const override { return FName; }
    void SetName(const std::string& name) override { FName = name; }
    std::string Caption() const override { return FCaption; }
    void SetCaption(const std::string& caption) override { FCaption = caption; }
    std::string Hint() const override { return FHint; }
    void SetHint(const std::string& hint) override { FHint = hint; }
    TShortCut ShortCut() const override { return FShortCut; }
    void SetShortCut(TShortCut shortCut) override { FShortCut = shortCut; }
    Integer HelpContext() const override { return FHelpContext; }
    void SetHelpContext(Integer context) override { FHelpContext = context; }
    Byte GroupIndex() const override { return FGroupIndex; }
    void SetGroupIndex(Byte groupIndex) override { FGroupIndex = groupIndex; }
    bool Enabled() const override { return FEnabled; }
    void SetEnabled(bool enabled) override { FEnabled = enabled; }
    bool Visible() const override { return FVisible; }
    void SetVisible(bool visible) override { FVisible = visible; }
    bool Checked() const override { return FChecked; }
    void SetChecked(bool checked) override;
    bool RadioItem() const override { return FRadioItem; }
    void SetRadioItem(bool radioItem) override { FRadioItem = radioItem; }
    bool Break() const override { return FBreak; }
    void SetBreak(bool brk) override { FBreak = brk; }
    bool BarBreak() const override { return FBarBreak; }
    void SetBarBreak(bool barBreak) override { FBarBreak = barBreak; }

    int Count() const override { return static_cast<int>(FItems.size()); }
    TIDEMenuItem* Item(int index) const override;
    TIDEMenuItem* Parent() const override { return FParent; }
    TIDEMenuItem* InsertNew(int index) override;
    void Delete(int index) override;

    void SetOnClick(std::function<void()> handler) override { FOnClick = std::move(handler); }
    void Click() override;

    // Appends a child with a name and caption ("-" for a separator); returns it.
    TIDEMenuNode* Add(const std::string& name, const std::string& caption, std::function<void()> onClick = {});
    // Frees every child.
    void Clear();

private:
    TIDEMenuNode* FParent = nullptr;
    std::vector<std::unique_ptr<TIDEMenuNode>> FItems;
    std::string FName;
    std::string FCaption;
    std::string FHint;
    TShortCut FShortCut = 0;
    Integer FHelpContext = 0;
    Byte FGroupIndex = 0;
    bool FEnabled = true;
    bool FVisible = true;
    bool FChecked = false;
    bool FRadioItem = false;
    bool FBreak = false;
    bool FBarBreak = false;
    std::function<void()> FOnClick;
};

} // namespace vcl
