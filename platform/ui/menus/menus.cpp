/*
 * Keeps trees of menu items, finds items by shortcut, caption or command number, and reports
 * changes to whatever shows them. A menu owns a hidden root item that points back to it; an item's
 * setter climbs to that root and calls the menu's MenuChanged, which tells the tracker of open
 * menus and then fires OnChange. A main menu also has its form recalculate its frame. Parents own
 * their children, and a dying item takes itself out of its parent, so deleting an item is enough
 * to keep the tree consistent. Shortcuts and command numbers both end in Click.
 */
#include "ui/menus/menus.h"

#include <algorithm>

#include "rtl/sysutils.h"
#include "ui/core/paint.h"
#include "ui/core/windows.h"
#include "ui/forms/form.h"
#include "ui/menus/detail/menutrack.h"

namespace vcl {

// ---- captions ----

std::string StripHotkey(const std::string& caption) {
    // "R&&D &Plan" gives "R&D Plan": the pair adds one ampersand and the lone mark is dropped.
    std::string out;
    out.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // "&&" is a literal ampersand, a lone "&" at the end stays too.
        if (caption[i] == '&' && i + 1 < caption.size()) {
            if (caption[i + 1] == '&') out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

// Finds the first single "&", stepping over pairs: "R&&D &Plan" gives 'P'. The loop stops before
// the last byte, so a trailing "&" marks nothing. The rest is decoded from UTF-8 because the
// letter may take several bytes; only a to z are raised to upper case.
char32_t GetHotkey(const std::string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        std::u32string rest = Utf8ToChars(caption.substr(i + 1));
        if (rest.empty()) return 0;
        char32_t ch = rest[0];
        return ch >= U'a' && ch <= U'z' ? ch - U'a' + U'A' : ch;
    }
    return 0;
}

bool IsAccel(char32_t ch, const std::string& caption) {
    if (ch >= U'a' && ch <= U'z') ch = ch - U'a' + U'A';
    char32_t hot = GetHotkey(caption);
    // The test for 0 keeps a zero `ch` from matching captions that have no accelerator.
    return hot != 0 && hot == ch;
}

// ---- TMenuItem ----

namespace {
Word NextCommand() {
    // Command numbers below 0xF000 keep clear of the SC_ numbers of the window menu.
    static Word next = 0;
    // Counts from 1 to 0xEFFF and then starts at 1 again; 0 is never handed out.
    next = static_cast<Word>(next % 0xEFFF + 1);
    return next;
}
} // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), FCommand(NextCommand()) {}

TMenuItem::~TMenuItem() {
    detail::MenuItemGone(this);
    // Children go with their parent, last first.
    while (!FItems.empty()) {
        TMenuItem* child = FItems.back();
        FItems.pop_back();
        // The child is already out of the list and loses its parent link before it is deleted, so
        // its destructor does not call Remove on this half-destroyed item.
        child->FParent = nullptr;
        delete child;
    }
    if (FParent) FParent->Remove(this);
}

void TMenuItem::SetCaption(const std::string& value) {
    if (FCaption == value) return;
    FCaption = value;
    MenuChanged(true);
}

void TMenuItem::SetEnabled(bool value) {
    if (FEnabled == value) return;
    FEnabled = value;
    MenuChanged(false);
}

void TMenuItem::SetVisible(bool value) {
    if (FVisible == value) return;
    FVisible = value;
    MenuChanged(true);
}

void TMenuItem::SetChecked(bool value) {
    if (FChecked == value) return;
    FChecked = value;
    // The siblings are switched off through SetChecked(false), which does not come back here, so
    // there is no endless recursion. Each sibling that changes sends its own notification.
    if (value && FRadioItem) TurnSiblingsOff();
    MenuChanged(false);
}

void TMenuItem::SetRadioItem(bool value) {
    if (FRadioItem == value) return;
    FRadioItem = value;
    if (FChecked && FRadioItem) TurnSiblingsOff();
    MenuChanged(false);
}

void TMenuItem::SetGroupIndex(Byte value) {
    if (FGroupIndex == value) return;
    FGroupIndex = value;
    if (FChecked && FRadioItem) TurnSiblingsOff();
}

void TMenuItem::TurnSiblingsOff() {
    // While the item is being loaded, the stored check marks are taken as they are.
    if (!FParent || IsLoading()) return;
    for (TMenuItem* sibling : FParent->FItems)
        if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex) sibling->SetChecked(false);
}

void TMenuItem::SetDefault(bool value) {
    if (FDefault == value) return;
    if (value && FParent)
        for (TMenuItem* sibling : FParent->FItems) sibling->FDefault = false;
    FDefault = value;
    MenuChanged(false);
}

void TMenuItem::SetShortCut(TShortCut value) {
    if (FShortCut == value) return;
    FShortCut = value;
    MenuChanged(true);
}

void TMenuItem::SetImageIndex(Integer value) {
    if (FImageIndex == value) return;
    FImageIndex = value;
    MenuChanged(false);
}

TBitmap* TMenuItem::Bitmap() const {
    // Created on first use, so the result is never null. HasBitmap also tests for an empty
    // picture, so merely asking for the bitmap does not make it count as set.
    if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
    return FBitmap.get();
}

void TMenuItem::SetBitmap(TBitmap* value) {
    Bitmap()->Assign(value);
    MenuChanged(true);
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count()) throw EMenuError("Menu index out of range");
    return FItems[static_cast<std::size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) return;
    if (index < 0 || index > Count()) throw EMenuError("Menu index out of range");
    // Rejects the item itself and each of its ancestors, which would close the tree into a loop.
    // Both checks run before anything is changed.
    for (const TMenuItem* p = this; p; p = p->FParent)
        if (p == item) throw EMenuError("Menu inserted twice");
    if (item->FParent) {
        // Removing the item shifts later positions down by one. In [A, B, C], Insert(3, A) lowers
        // the index to 2, and the result is [B, C, A].
        if (item->FParent == this && item->MenuIndex() < index) --index;
        item->FParent->Remove(item);
    }
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
    // A checked radio item that joins a parent takes the check mark from its group there.
    if (item->FChecked && item->FRadioItem) item->TurnSiblingsOff();
    MenuChanged(true);
}

// The destructor takes the item out of FItems; Items raises EMenuError for a bad index.
void TMenuItem::Delete(int index) { delete Items(index); }

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end()) return;
    // The tracker hears of it while the item is still linked into the tree. The change is reported
    // after the erase, so listeners see the new list.
    detail::MenuItemGone(item);
    FItems.erase(it);
    item->FParent = nullptr;
    MenuChanged(true);
}

// Each child's destructor calls Remove on this item, which shortens FItems and so ends the loop.
void TMenuItem::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// Searches direct children only and returns the first match. Marks are stripped on both sides, so
// "&Open" finds "Open".
TMenuItem* TMenuItem::Find(const std::string& caption) const {
    std::string wanted = UpperCase(StripHotkey(caption));
    for (TMenuItem* item : FItems)
        if (UpperCase(StripHotkey(item->FCaption)) == wanted) return item;
    return nullptr;
}

int TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(int value) {
    if (!FParent) return;
    TMenuItem* parent = FParent;
    int count = parent->Count();
    // The value is the final position, clamped into the list: in [A, B, C, D], moving A to 2 gives
    // [B, C, A, D]. Editing the list directly avoids Remove, so the tracker is not told that the
    // item is gone.
    value = std::clamp(value, 0, count - 1);
    if (value == MenuIndex()) return;
    parent->FItems.erase(parent->FItems.begin() + MenuIndex());
    parent->FItems.insert(parent->FItems.begin() + value, this);
    MenuChanged(true);
}

TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* root = this;
    while (root->FParent) root = root->FParent;
    return root->FMenu;
}

TMenuItem* TMenuItem::FindItemByShortCut(TShortCut shortCut) const {
    // scNone is what items without a shortcut hold, so searching for it would match the first of
    // them.
    if (shortCut == scNone) return nullptr;
    for (TMenuItem* item : FItems) {
        if (item->FShortCut == shortCut) return item;
        if (TMenuItem* inner = item->FindItemByShortCut(shortCut)) return inner;
    }
    return nullptr;
}

void TMenuItem::Click() {
    if (!FEnabled) return;
    if (FAutoCheck) SetChecked(!FChecked);
    OnClick(this);
}

void TMenuItem::MenuChanged(bool rebuild) {
    // An item outside any menu has nobody to notify.
    if (TMenu* menu = GetParentMenu()) menu->MenuChanged(this, this, rebuild);
}

void TMenuItem::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const {
    // Only items owned by `root` are passed on, so those created with another owner are left out
    // of the stream.
    for (TMenuItem* item : FItems)
        if (item->Owner() == root) proc(item);
}

TComponent* TMenuItem::GetParentComponent() const {
    // The root item stays hidden from streaming: top-level items name the menu itself as their
    // parent, and SetParentComponent maps it back to Items.
    if (FParent && FParent->FMenu) return FParent->FMenu;
    return FParent;
}

void TMenuItem::SetParentComponent(TComponent* value) {
    // Detaches first, so null or a component of another kind leaves the item without a parent.
    if (FParent) FParent->Remove(this);
    if (auto* menu = dynamic_cast<TMenu*>(value)) menu->Items()->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(value)) item->Add(this);
}

// The defaults repeat the initial values of the fields, such as -1 for ImageIndex and true for
// Enabled; keep the two in step.
void TMenuItem::Publish(TPublisher<TMenuItem>& p) {
    p.Property("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).Default(false);
    p.Property("Bitmap", &TMenuItem::Bitmap, &TMenuItem::SetBitmap).Stored(&TMenuItem::HasBitmap);
    p.Property("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
    p.Property("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false);
    p.Property("Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(false);
    p.Property("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
    p.Property("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0);
    p.Property("Hint", &TMenuItem::Hint, &TMenuItem::SetHint);
    p.Property("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Default(-1);
    p.Property("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false);
    p.Property("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Default(0);
    p.Property("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
    p.Property("OnClick", &TMenuItem::GetOnClick, &TMenuItem::SetOnClick);
}

// ---- TMenu ----

TMenu::TMenu(TComponent* owner) : TComponent(owner), FItems(std::make_unique<TMenuItem>(nullptr)) {
    FItems->FMenu = this;
}

TMenu::~TMenu() {
    // The tracker lets go first. The items are then freed explicitly while the menu's members
    // still exist, because each removal calls back into MenuChanged. During this destructor that
    // call reaches TMenu's version, not an override.
    detail::MenuGone(this);
    FItems->Clear();
}

void TMenu::SetImages(TComponent* value) {
    if (FImages == value) return;
    // The free notification follows the pointer: it is dropped for the old list and requested for
    // the new one, so Notification can clear FImages when the list is destroyed.
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = value;
    if (FImages) FImages->FreeNotification(this);
    MenuChanged(this, nullptr, false);
}

void TMenu::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FImages) FImages = nullptr;
}

namespace {
bool EnabledUpTo(const TMenuItem* item) {
    // Stops at the root, whose own flags are not looked at. A hidden ancestor blocks the shortcut
    // just as a disabled one does.
    for (; item && item->Parent(); item = item->Parent())
        if (!item->Enabled() || !item->Visible()) return false;
    return true;
}

TMenuItem* FindCommand(TMenuItem* parent, Word command) {
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (item->Command() == command) return item;
        if (TMenuItem* inner = FindCommand(item, command)) return inner;
    }
    return nullptr;
}
} // namespace

bool TMenu::IsShortCut(TMessage& message) {
    TWMKey key(message);
    TShiftState shift = KeyDataToShiftState(key.KeyData());
    TShortCut sc = ShortCut(static_cast<Word>(key.CharCode()), shift);
    if (sc == scNone) return false;
    TMenuItem* item = FItems->FindItemByShortCut(sc);
    // A disabled or hidden item leaves the key untaken, so the caller can offer it elsewhere.
    if (!item || !EnabledUpTo(item)) return false;
    item->Click();
    return true;
}

TMenuItem* TMenu::FindItem(Word command) const { return FindCommand(FItems.get(), command); }

bool TMenu::DispatchCommand(Word command) {
    TMenuItem* item = FindItem(command);
    if (!item) return false;
    // True means the number belongs to this menu, even if the item is disabled and Click does
    // nothing.
    item->Click();
    return true;
}

void TMenu::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const {
    FItems->GetChildren(proc, root);
}

void TMenu::MenuChanged(TObject*, TMenuItem* source, bool rebuild) {
    detail::MenuContentChanged(this);
    OnChange(this, source, rebuild);
}

// ---- TMainMenu ----

TCustomForm* TMainMenu::Form() const {
    auto* form = dynamic_cast<TCustomForm*>(Owner());
    // Owning the menu is not enough: the form must also have it as its current Menu.
    return form && form->Menu() == this ? form : nullptr;
}

HWND TMainMenu::WindowHandle() const {
    TCustomForm* form = Form();
    return form && form->HandleAllocated() ? form->Handle() : nullptr;
}

void TMainMenu::MenuChanged(TObject* sender, TMenuItem* source, bool rebuild) {
    // SWP_FRAMECHANGED makes the window work out its non-client area again, so the client area
    // follows when the bar appears or changes. Position, size and order stay untouched, and
    // nothing is done while loading.
    if (TCustomForm* form = Form(); form && form->HandleAllocated() && !IsLoading())
        SetWindowPos(form->Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    TMenu::MenuChanged(sender, source, rebuild);
}

void TMainMenu::Publish(TPublisher<TMainMenu>& p) {
    p.Property("Images", &TMenu::Images, &TMenu::SetImages);
    p.Property("OnChange", &TMenu::GetOnChange, &TMenu::SetOnChange);
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}
TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::SetPopupComponent(TComponent* value) {
    if (FPopupComponent == value) return;
    if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = value;
    if (FPopupComponent) FPopupComponent->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
    TMenu::Notification(component, operation);
    // Without this the menu would keep a dangling pointer to a destroyed control.
    if (operation == opRemove && component == FPopupComponent) FPopupComponent = nullptr;
}

HWND TPopupMenu::WindowHandle() const {
    auto* control = dynamic_cast<TControl*>(FPopupComponent);
    TCustomForm* form = control ? GetParentForm(control) : nullptr;
    return form && form->HandleAllocated() ? form->Handle() : nullptr;
}

void TPopupMenu::DoPopup(TObject* sender) { OnPopup(sender); }

void TPopupMenu::Popup(Integer x, Integer y) {
    // OnPopup runs before tracking starts, so a handler can still add, hide or check items for
    // this showing.
    DoPopup(this);
    detail::TrackPopup(this, Items(), {x, y}, FAlignment);
}

void TPopupMenu::Publish(TPublisher<TPopupMenu>& p) {
    p.Property("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment).Default(paLeft);
    p.Property("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
    p.Property("Images", &TMenu::Images, &TMenu::SetImages);
    p.Property("OnChange", &TMenu::GetOnChange, &TMenu::SetOnChange);
    p.Property("OnPopup", &TPopupMenu::GetOnPopup, &TPopupMenu::SetOnPopup);
}

bool MenuActive() { return detail::Tracking(); }
void CloseMenus() { detail::EndTracking(); }

} // namespace vcl
