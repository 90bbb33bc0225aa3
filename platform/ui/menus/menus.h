#pragma once
// Menus: TMenuItem trees, the form's menu bar (TMainMenu) and pop-up menus (TPopupMenu),
// shortcuts ("Ctrl+S") and the "&" accelerators of captions.
//
// A menu opens in pop-up windows drawn by us; while one is open it takes the mouse
// (capture) and the keyboard (through the menu key hook of the controls), so the program
// keeps running its ordinary message loop: Popup returns at once and the chosen item's
// OnClick fires when the user picks it.

#include <memory>
#include <string>
#include <vector>

#include "graphics/bitmap.h"
#include "rtl/component.h"
#include "rtl/exceptions.h"
#include "ui/controls/control.h"

namespace vcl {

class TMenu;
class TMenuItem;
class TCustomForm;
namespace detail {
struct TMenuItemAccess;
}

// Shortcuts (TShortCut, ShortCut, ShortCutToText, TextToShortCut) live in ui/core/keys.h.

VCL_EXCEPTION(EMenuError, Exception);

// ---- captions ----
constexpr const char* cHotkeyPrefix = "&";
constexpr const char* cLineCaption = "-";
// The caption without its accelerator marks ("&&" stays as one "&").
std::string StripHotkey(const std::string& caption);
// The upper-case accelerator letter of a caption ("E&xit": 'X'), or 0.
char32_t GetHotkey(const std::string& caption);
// Whether `ch` is the accelerator of `caption` (letters compared without case).
bool IsAccel(char32_t ch, const std::string& caption);

using TMenuChangeEvent = TEvent<void(TObject* Sender, TMenuItem* Source, bool Rebuild)>;

// One entry of a menu, and the submenu of its child items.
class TMenuItem : public TComponent {
    VCL_CLASS(TMenuItem, TComponent)
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    // ---- look ----
    // The text; "&" marks the accelerator, "-" makes the item a separator line.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    bool IsLine() const { return FCaption == cLineCaption; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // A check mark (a bullet for a radio item) before the caption.
    bool Checked() const { return FChecked; }
    // Checking a radio item unchecks the other radio items of its group under the parent.
    void SetChecked(bool value);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool value);
    // Radio items of one parent with the same group index exclude each other.
    Byte GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(Byte value);
    // The item Enter or a double click would choose: drawn in bold.
    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    // Clicking toggles Checked before OnClick.
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool value) { FAutoCheck = value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& value) { FHint = value; }
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut value);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer value);
    // A picture before the caption (the item keeps its own copy).
    TBitmap* Bitmap() const;
    void SetBitmap(TBitmap* value);
    bool HasBitmap() const { return FBitmap && !FBitmap->Empty(); }
    // The command number a WM_COMMAND for the item carries (unique in the program).
    Word Command() const { return FCommand; }

    // ---- the tree ----
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int index) const;
    TMenuItem* operator[](int index) const { return Items(index); }
    // Appends `item` (taken out of any other parent first).
    void Add(TMenuItem* item);
    // Inserts `item` before `index` (0..Count; EMenuError otherwise).
    void Insert(int index, TMenuItem* item);
    // Frees the item at `index`.
    void Delete(int index);
    // Takes `item` out of the children without freeing it.
    void Remove(TMenuItem* item);
    // Frees every child.
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    // The child whose caption without accelerators equals `caption` (case ignored), or null.
    TMenuItem* Find(const std::string& caption) const;
    TMenuItem* Parent() const { return FParent; }
    // The position under the parent (-1 without one); setting it moves the item.
    int MenuIndex() const;
    void SetMenuIndex(int value);
    // The menu the tree belongs to (the one whose Items is its root), or null.
    TMenu* GetParentMenu() const;
    // The child with the shortcut, depth first, or null.
    TMenuItem* FindItemByShortCut(TShortCut shortCut) const;

    // Chooses the item: AutoCheck, then OnClick (the item's action when it has no handler).
    virtual void Click();

    TNotifyEvent OnClick;
    const TNotifyEvent& GetOnClick() const { return OnClick; }
    void SetOnClick(const TNotifyEvent& e) { OnClick = e; }

    // Streaming: items are written inside their parent item.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const override;
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* value) override;

    static void Publish(TPublisher<TMenuItem>& p);

protected:
    // Something about the item changed: its menu repaints (Rebuild: the tree changed).
    virtual void MenuChanged(bool rebuild);

private:
    friend class TMenu;
    friend struct detail::TMenuItemAccess;
    void TurnSiblingsOff();

    std::string FCaption;
    bool FEnabled = true;
    bool FVisible = true;
    bool FChecked = false;
    bool FRadioItem = false;
    bool FDefault = false;
    bool FAutoCheck = false;
    Byte FGroupIndex = 0;
    std::string FHint;
    TShortCut FShortCut = scNone;
    Integer FImageIndex = -1;
    mutable std::unique_ptr<TBitmap> FBitmap;
    Word FCommand = 0;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;               // set on the root item only
    std::vector<TMenuItem*> FItems;
};

// The base of menu components: a tree of items under Items.
class TMenu : public TComponent {
    VCL_CLASS(TMenu, TComponent)
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;

    // The invisible root; its children are the menu's entries.
    TMenuItem* Items() const { return FItems.get(); }
    // The image list the items' ImageIndex refers to.
    TComponent* Images() const { return FImages; }
    void SetImages(TComponent* value);
    // The item with the shortcut of the key message (WM_KEYDOWN / CN_KEYDOWN) is clicked;
    // true when one was (enabled items only, parents enabled too).
    virtual bool IsShortCut(TMessage& message);
    // The item whose Command() is `command`, or null.
    TMenuItem* FindItem(Word command) const;
    // Clicks the item with the command number; true when there was one.
    bool DispatchCommand(Word command);
    // The window the menu belongs to (its form's for a main menu).
    virtual HWND WindowHandle() const { return nullptr; }

    TMenuChangeEvent OnChange;
    const TMenuChangeEvent& GetOnChange() const { return OnChange; }
    void SetOnChange(const TMenuChangeEvent& e) { OnChange = e; }

    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const override;

protected:
    // An item of the tree changed.
    virtual void MenuChanged(TObject* sender, TMenuItem* source, bool rebuild);
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TMenuItem;
    std::unique_ptr<TMenuItem> FItems;
    TComponent* FImages = nullptr;
};

// The menu bar of a form (the form's Menu property). Alt or F10 selects the bar, Alt and
// an accelerator opens that menu, the arrows move, Enter chooses, Escape closes.
class TMainMenu : public TMenu {
    VCL_CLASS(TMainMenu, TMenu)
public:
    explicit TMainMenu(TComponent* owner) : TMenu(owner) {}
    HWND WindowHandle() const override;
    // The form whose Menu this is, or null.
    TCustomForm* Form() const;

    static void Publish(TPublisher<TMainMenu>& p);

protected:
    void MenuChanged(TObject* sender, TMenuItem* source, bool rebuild) override;
};

VCL_ENUM(TPopupAlignment, paLeft, paRight, paCenter)

// A context menu: shown by Popup, on a right click or Shift+F10 / the menu key over a
// control whose PopupMenu it is (AutoPopup).
class TPopupMenu : public TMenu {
    VCL_CLASS(TPopupMenu, TMenu)
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    // Fires OnPopup, then shows the menu with its corner (Alignment) at the screen point.
    // Returns at once; the menu closes when an item is chosen or the user leaves it.
    virtual void Popup(Integer x, Integer y);
    // Whether a right click on the controls that use it opens the menu.
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool value) { FAutoPopup = value; }
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment value) { FAlignment = value; }
    // The control the menu was last opened for (by AutoPopup), or null.
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* value);
    HWND WindowHandle() const override;

    TNotifyEvent OnPopup;
    const TNotifyEvent& GetOnPopup() const { return OnPopup; }
    void SetOnPopup(const TNotifyEvent& e) { OnPopup = e; }

    static void Publish(TPublisher<TPopupMenu>& p);

protected:
    virtual void DoPopup(TObject* sender);
    void Notification(TComponent* component, TOperation operation) override;

private:
    bool FAutoPopup = true;
    TPopupAlignment FAlignment = paLeft;
    TComponent* FPopupComponent = nullptr;
};

// Whether a menu (a pop-up, the bar or a window menu) is open now.
bool MenuActive();
// Closes any open menu without choosing.
void CloseMenus();

} // namespace vcl
