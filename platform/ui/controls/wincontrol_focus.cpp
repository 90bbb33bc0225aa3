// TWinControl: tab order, focus and the keyboard.

#include <algorithm>

#include "ui/controls/detail/fire.h"
#include "ui/controls/wincontrol.h"
#include "ui/core/application.h"
#include "ui/core/windows.h"
#include "ui/forms/form.h"

namespace vcl {

// ---- tab order ----

TTabOrder TWinControl::TabOrder() const {
    // -1 means no place in a tab order.
    if (!Parent()) return -1;
    auto& list = Parent()->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<TTabOrder>(it - list.begin());
}

void TWinControl::SetTabOrder(TTabOrder value) {
    if (!Parent()) return;
    auto& list = Parent()->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    // Taken out first, so the index counts only the siblings: moving A to 2 in A, B, C, D gives B,
    // C, A, D. No numbers are stored; the siblings' orders shift with the list.
    list.erase(it);
    // Beyond the end (or negative) means the last place.
    size_t index = value < 0 ? list.size() : std::min(static_cast<size_t>(value), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), this);
}

void TWinControl::SetTabStop(bool value) {
    if (FTabStop == value) return;
    FTabStop = value;
    // Without a window the field is enough; an existing window gets its style bit changed in
    // place, with no need to recreate it.
    if (FHandle) {
        DWORD style = GetWindowLong(FHandle, GWL_STYLE);
        SetWindowLong(FHandle, GWL_STYLE, value ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
    Perform(CM_TABSTOPCHANGED);
}

// Appends without clearing `list`, and without filtering: hidden and disabled controls are
// included, so callers must test them.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    for (TWinControl* c : FTabList) {
        list.push_back(c);
        c->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    int count = static_cast<int>(list.size());
    auto it = std::find(list.begin(), list.end(), current);
    // An unknown or null `current` starts one step outside the range: with 3 controls, going
    // forward starts at 2 and first tries 0, going back starts at 0 and first tries 2.
    int start = it == list.end() ? (goForward ? count - 1 : 0) : static_cast<int>(it - list.begin());
    int i = start;
    do {
        if (goForward) i = (i + 1) % count;
        else i = (i == 0 ? count : i) - 1;
        TWinControl* c = list[static_cast<size_t>(i)];
        // The start is tested last, so `current` itself can be the answer when no other control
        // qualifies. checkParent skips nested controls, though they are in the list.
        if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this)) return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    // With checkTabStop the search goes into nested controls; without it only direct children
    // count. If nothing is found the focus stays where it is.
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop)) next->SetFocus();
}

// ---- focus ----

bool TWinControl::CanFocus() const {
    TCustomForm* form = GetParentForm(const_cast<TWinControl*>(this));
    if (!form) return false;
    // The walk stops before the form, so the form's own Visible and Enabled are not looked at, and
    // a form asked about itself answers true.
    for (const TControl* c = this; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

// Without the handle test a control with no window would seem focused whenever GetFocus returns
// null.
bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

void TWinControl::SetFocus() {
    // The form does the switch where there is one. A control with only an owner window is focused
    // directly, its window being created if needed. With neither, ValidParentForm raises the
    // error.
    if (TCustomForm* form = GetParentForm(this)) {
        form->FocusControl(this);
    } else if (FParentWindow) {
        ::vcl::SetFocus(Handle());
    } else {
        ValidParentForm(this);
    }
}

void TWinControl::RemoveFocus(bool removing) {
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, removing);
}

void TWinControl::DoEnter() { detail::Fire(OnEnter, this); }
void TWinControl::DoExit() { detail::Fire(OnExit, this); }

// ---- keys ----

void TWinControl::KeyDown(Word& key, TShiftState shift) { detail::Fire(OnKeyDown, this, key, shift); }
void TWinControl::KeyUp(Word& key, TShiftState shift) { detail::Fire(OnKeyUp, this, key, shift); }
void TWinControl::KeyPress(char32_t& key) { detail::Fire(OnKeyPress, this, key); }

bool TWinControl::DoKeyDown(TMessage& m) {
    TWMKey key(m);
    TCustomForm* form = GetParentForm(this);
    // Event handlers may free this control, so the guard is asked after each call that can run
    // them. A dead control reports the key as swallowed, which keeps the caller from going on with
    // it.
    TAliveGuard alive(*this);
    // The `form != this` test lets the form's own DoKeyDown go straight to its KeyDown instead of
    // calling itself without end.
    if (form && form != this && form->KeyPreview() && form->DoKeyDown(m)) return true;
    if (!alive.Alive()) return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        Word code = key.CharCode();
        KeyDown(code, KeyDataToShiftState(key.KeyData()));
        if (!alive.Alive()) return true;
        // The handler works on a copy; writing it back makes a changed key count for later
        // handling, and 0 ends it here.
        key.SetCharCode(code);
        if (code == 0) return true;
    }
    return false;
}

// Nothing is remembered from DoKeyDown: a key zeroed there still raises KeyUp unless it is zeroed
// here too.
bool TWinControl::DoKeyUp(TMessage& m) {
    TWMKey key(m);
    TCustomForm* form = GetParentForm(this);
    TAliveGuard alive(*this);
    if (form && form != this && form->KeyPreview() && form->DoKeyUp(m)) return true;
    if (!alive.Alive()) return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        Word code = key.CharCode();
        KeyUp(code, KeyDataToShiftState(key.KeyData()));
        if (!alive.Alive()) return true;
        key.SetCharCode(code);
        if (code == 0) return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(TMessage& m) {
    TWMChar key(m);
    TCustomForm* form = GetParentForm(this);
    TAliveGuard alive(*this);
    if (form && form != this && form->KeyPreview() && form->DoKeyPress(m)) return true;
    if (!alive.Alive()) return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        // Read after the form has had its turn, so a character the form replaced is the one
        // KeyPress gets.
        char32_t ch = key.CharCode();
        KeyPress(ch);
        if (!alive.Alive()) return true;
        key.SetCharCode(ch);
        if (ch == 0) return true;
    }
    return false;
}

bool TWinControl::IsMenuKey(TMessage& m) {
    if (IsDesigning()) return false;
    TWMKey key(m);
    // The nearest menus come first, then the form's shortcuts, and the application last; the first
    // to take the key ends the search.
    if (detail::MenuKeyHandled(this, m)) return true;
    if (TCustomForm* form = GetParentForm(this); form && form->IsShortCut(m)) return true;
    return SendMessage(Application().Handle(), CM_APPKEYDOWN, key.CharCode(), key.KeyData()) != 0;
}

void TWinControl::CNKeyDown(TMessage& m) {
    TWMKey key(m);
    // Set to "handled" in advance, so every early return below consumes the key; only reaching the
    // end with the control alive resets it.
    m.Result = 1;
    TAliveGuard alive(*this);
    if (IsMenuKey(m)) return;
    if (!alive.Alive()) return;
    if (!IsDesigning()) {
        // Offers the key before any dialog handling, with this control in LPARAM to tell where it
        // was pressed.
        if (Perform(CM_CHILDKEY, key.CharCode(), reinterpret_cast<LPARAM>(this)) != 0) return;
        LRESULT mask = 0;
        // The mask is the WM_GETDLGCODE flag by which a control claims the key for itself. A
        // control answering DLGC_WANTTAB keeps Tab, and otherwise the form gets it as
        // CM_DIALOGKEY. Keys with no mask are not offered to the form.
        switch (key.CharCode()) {
        case VK_TAB: mask = DLGC_WANTTAB; break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: mask = DLGC_WANTARROWS; break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
        default: break;
        }
        if (mask != 0 && Perform(CM_WANTSPECIALKEY, key.CharCode(), key.KeyData()) == 0 &&
            (Perform(WM_GETDLGCODE) & mask) == 0) {
            TCustomForm* form = GetParentForm(this);
            if (form && form->Perform(CM_DIALOGKEY, key.CharCode(), key.KeyData()) != 0) return;
        }
    }
    if (alive.Alive()) m.Result = 0;
}

void TWinControl::CNChar(TMessage& m) {
    TWMChar key(m);
    m.Result = 0;
    if (IsDesigning()) return;
    m.Result = 1;
    // A control that wants characters keeps them; from others the form may take the character as
    // an accelerator.
    if ((Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0) {
        TCustomForm* form = GetParentForm(this);
        if (form && form->Perform(CM_DIALOGCHAR, key.CharCode(), key.KeyData()) != 0) return;
    }
    m.Result = 0;
}

void TWinControl::CNSysChar(TMessage& m) {
    TWMChar key(m);
    m.Result = 0;
    // Space is left alone because Alt+Space opens the window's system menu. Unlike in CNChar,
    // DLGC_WANTCHARS is not asked, so Alt with a letter reaches the form from text controls too.
    if (IsDesigning() || key.CharCode() == U' ') return;
    if (TCustomForm* form = GetParentForm(this)) m.Result = form->Perform(CM_DIALOGCHAR, key.CharCode(), key.KeyData());
}

namespace detail {
namespace {
TMenuKeyHandler& MenuKeyHook() {
    // A local static is built on first use, so a handler can be installed even during static
    // initialization.
    static TMenuKeyHandler handler;
    return handler;
}
} // namespace

bool MenuKeyHandled(TWinControl* control, TMessage& message) {
    // With no handler installed no key counts as a menu key; calling the empty function would
    // throw.
    return MenuKeyHook() && MenuKeyHook()(control, message);
}
} // namespace detail

// There is one handler for the whole program: a new one replaces the last, and an empty one turns
// the check off.
void SetMenuKeyHandler(TMenuKeyHandler handler) { detail::MenuKeyHook() = std::move(handler); }

} // namespace vcl
