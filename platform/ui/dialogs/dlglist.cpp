/*
 * Draws and drives two controls: a scrolling list of text lines, and a combo box whose drop-down
 * is that same list inside a popup window. Mouse and key choices in the list go through its
 * UserChoose, which updates the selection flags, the focused line and the anchor and then fires
 * OnChange; the setters change the same state silently. The combo creates its popup at the first
 * opening and hides it afterwards. While the popup is open the combo handles the keys, forwarding
 * the movement keys to the list, and takes over a line on Enter or a mouse release.
 */
#include "ui/dialogs/dlglist.h"

#include <algorithm>

#include "graphics/drawtext.h"
#include "graphics/fonts.h"
#include "rtl/sysutils.h"
#include "ui/core/keys.h"
#include "ui/core/queue.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/look.h"
#include "ui/stdctrls/popupwindow.h"
#include "ui/theme.h"

namespace vcl {

namespace {
// GetKeyState sets the high bit while the key is down, which makes the result negative; the low
// bit is just the toggle state.
bool KeyHeld(int key) { return GetKeyState(key) < 0; }
TShiftState HeldShift() {
    TShiftState s;
    if (KeyHeld(VK_SHIFT)) s.Include(ssShift);
    if (KeyHeld(VK_CONTROL)) s.Include(ssCtrl);
    return s;
}
} // namespace

// ---- TDialogListBox ----

TDialogListBox::TDialogListBox(TComponent* owner) : TCustomControl(owner) {
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 120, 100);
    FControlStyle.Include(csDoubleClicks);
}

void TDialogListBox::SetItems(std::vector<std::string> items) {
    FItems = std::move(items);
    // FSelected must stay as long as FItems, because Paint and UserChoose index it by line number.
    FSelected.assign(FItems.size(), false);
    FItemIndex = -1;
    FAnchor = -1;
    FTopIndex = 0;
    UpdateScrollBar();
    Invalidate();
}

void TDialogListBox::SetItemIndex(int index) {
    // An index out of range clears the choice, where SetSelected raises an error.
    if (index < -1 || index >= Count()) index = -1;
    std::fill(FSelected.begin(), FSelected.end(), false);
    FItemIndex = index;
    FAnchor = index;
    if (index >= 0) {
        FSelected[static_cast<size_t>(index)] = true;
        ScrollIntoView(index);
    }
    Invalidate();
}

void TDialogListBox::SetMultiSelect(bool value) {
    FMultiSelect = value;
    // Choosing the focused line again drops the other selected lines, so a switch to single choice
    // leaves at most one.
    SetItemIndex(FItemIndex);
}

bool TDialogListBox::Selected(int index) const {
    return index >= 0 && index < Count() && FSelected[static_cast<size_t>(index)];
}

void TDialogListBox::SetSelected(int index, bool value) {
    if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
    if (!FMultiSelect) {
        // In a single-choice list, deselecting a line other than the focused one leaves the
        // focused one chosen.
        SetItemIndex(value ? index : (index == FItemIndex ? -1 : FItemIndex));
        return;
    }
    FSelected[static_cast<size_t>(index)] = value;
    Invalidate();
}

int TDialogListBox::SelCount() const {
    return static_cast<int>(std::count(FSelected.begin(), FSelected.end(), true));
}

Integer TDialogListBox::ItemHeight() const { return GetTextMetrics(*Font()).tmHeight + 2; }

// Counts whole lines, and at least 1, so paging and the scroll range still work in a client area
// lower than one line.
int TDialogListBox::VisibleCount() const { return std::max<Integer>(1, ClientHeight() / ItemHeight()); }

void TDialogListBox::SetTopIndex(int index) {
    // Keeps the last page full: with 20 lines and 6 visible, the top line stops at 14.
    index = std::clamp(index, 0, std::max(0, Count() - VisibleCount()));
    if (index == FTopIndex) return;
    FTopIndex = index;
    UpdateScrollBar();
    Invalidate();
}

int TDialogListBox::ItemAtPos(TPoint p) const {
    if (!ClientRect().Contains(p)) return -1;
    int index = FTopIndex + static_cast<int>(p.Y / ItemHeight());
    return index < Count() ? index : -1;
}

TRect TDialogListBox::ItemRect(int index) const {
    Integer top = (index - FTopIndex) * ItemHeight();
    return {0, top, ClientWidth(), top + ItemHeight()};
}

void TDialogListBox::ScrollIntoView(int index) {
    if (index < FTopIndex)
        SetTopIndex(index);
    else if (index >= FTopIndex + VisibleCount())
        SetTopIndex(index - VisibleCount() + 1);
}

void TDialogListBox::UpdateScrollBar() {
    FBars.SetVisible(true, Count() > VisibleCount());
    FBars.SetValues(true, {0, std::max(0, Count() - 1), VisibleCount(), FTopIndex});
}

void TDialogListBox::Resize() {
    // A new height changes the number of whole lines, and with it the page size and whether a bar
    // is needed at all.
    UpdateScrollBar();
    TCustomControl::Resize();
}

// The index is clamped, so a key step past either end lands on the first or last line. OnChange
// fires even when the choice ends up the same.
void TDialogListBox::UserChoose(int index, TShiftState shift) {
    if (Count() == 0) return;
    index = std::clamp(index, 0, Count() - 1);
    if (!FMultiSelect || shift.Empty()) {
        SetItemIndex(index);
    } else if (shift.Contains(ssShift)) {
        int anchor = FAnchor < 0 ? index : FAnchor;
        // Ctrl together with Shift adds the range to what is already selected.
        if (!shift.Contains(ssCtrl)) std::fill(FSelected.begin(), FSelected.end(), false);
        for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i) FSelected[static_cast<size_t>(i)] = true;
        FItemIndex = index;
        ScrollIntoView(index);
    } else {  // Ctrl: one line in or out
        FSelected[static_cast<size_t>(index)] = !FSelected[static_cast<size_t>(index)];
        FItemIndex = index;
        FAnchor = index;
        ScrollIntoView(index);
    }
    Invalidate();
    OnChange(this);
}

void TDialogListBox::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.ExStyle |= WS_EX_CLIENTEDGE;
    params.Style |= FBars.Styles();
}

void TDialogListBox::Paint() {
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    c->FillSolidRect(ClientRect(), Color());
    // Draws one line more than fits whole, so that a partly visible line at the bottom is not left
    // blank.
    for (int i = FTopIndex; i < Count() && i < FTopIndex + VisibleCount() + 1; ++i) {
        TRect r = ItemRect(i);
        bool chosen = FSelected[static_cast<size_t>(i)];
        c->FillSolidRect(r, chosen ? clHighlight : Color());
        c->Font()->SetColor(chosen ? clHighlightText : clWindowText);
        // A clear brush keeps the text from painting its own background over the row; it is solid
        // again before the next line.
        c->Brush()->SetStyle(bsClear);
        TRect tr{r.Left + 2, r.Top, r.Right, r.Bottom};
        DrawText(*c, FItems[static_cast<size_t>(i)], tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        c->Brush()->SetStyle(bsSolid);
        if (i == FItemIndex && Focused()) theme::DrawFocusRect(*c, r);
    }
}

void TDialogListBox::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    if (CanFocus()) SetFocus();
    // The second press of a double click is skipped: the first has already chosen the line, and
    // with Ctrl held another pass would toggle it back.
    if (button == mbLeft && !shift.Contains(ssDouble)) {
        int index = ItemAtPos({x, y});
        // Passes on Shift and Ctrl alone. UserChoose takes a non-empty set as a modifier, so a
        // mouse button flag left in it would toggle the line in a multiple-choice list.
        if (index >= 0) UserChoose(index, shift * TShiftState{ssShift, ssCtrl});
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TDialogListBox::Dispatch(TMessage& m) {
    if (FBars.HandleMessage(m)) return;
    switch (m.Msg) {
    // Claims the arrows and characters, which a dialog would otherwise use for moving the focus
    // and for accelerators.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_SETFOCUS:
    // The focus rectangle depends on Focused(), so gaining and losing the focus both need a
    // repaint; the message still goes on to the base class.
    case WM_KILLFOCUS: Invalidate(); break;
    case WM_VSCROLL: {
        TWMScroll scroll(m);
        switch (scroll.ScrollCode()) {
        case SB_LINEUP: SetTopIndex(FTopIndex - 1); break;
        case SB_LINEDOWN: SetTopIndex(FTopIndex + 1); break;
        case SB_PAGEUP: SetTopIndex(FTopIndex - VisibleCount()); break;
        case SB_PAGEDOWN: SetTopIndex(FTopIndex + VisibleCount()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTopIndex(FBars.TrackPos(true)); break;
        default: break;
        }
        return;
    }
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TDialogListBox::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    case WM_MOUSEWHEEL: {
        TWMMouseWheel wheel(m);
        // One notch scrolls three lines. Multiplying before the integer division keeps part
        // notches: half a notch gives 1 line instead of 0.
        SetTopIndex(FTopIndex - wheel.WheelDelta() * 3 / WHEEL_DELTA);
        m.Result = 1;
        return;
    }
    case WM_KEYDOWN: {
        int index = FItemIndex;
        switch (m.WParam) {
        case VK_UP: index -= 1; break;
        case VK_DOWN: index += 1; break;
        case VK_PRIOR: index -= VisibleCount() - 1; break;
        case VK_NEXT: index += VisibleCount() - 1; break;
        case VK_HOME: index = 0; break;
        case VK_END: index = Count() - 1; break;
        default: TCustomControl::DefaultHandler(m); return;
        }
        // With nothing chosen (-1), Up gives -2, which is raised to 0. Ctrl is masked out, so the
        // keys do not toggle lines.
        UserChoose(std::max(index, 0), HeldShift() * TShiftState{ssShift});
        return;
    }
    case WM_CHAR: {
        // A letter goes to the next line that starts with it.
        auto ch = static_cast<char32_t>(m.WParam);
        // The search below compares a single byte, so characters from 0x80 up are left to the base
        // class. An empty list leaves here too, before the modulo by Count().
        if (ch <= U' ' || ch >= 0x80 || Count() == 0) break;
        char wanted = static_cast<char>(std::tolower(static_cast<int>(ch)));
        // Starts after the focused line, wraps round and tries the focused line last, so repeated
        // presses of a letter walk through its lines. From -1 the first line tried is 0.
        for (int step = 1; step <= Count(); ++step) {
            int i = (FItemIndex + step) % Count();
            const std::string& item = FItems[static_cast<size_t>(i)];
            if (!item.empty() && std::tolower(static_cast<unsigned char>(item[0])) == wanted) {
                UserChoose(i, {});
                break;
            }
        }
        return;
    }
    default: break;
    }
    TCustomControl::DefaultHandler(m);
}

// ---- TDialogComboBox ----

// The open list of a combo box: a list box in a popup window. A click on a line chooses
// it; a press outside closes the list.
class TDialogComboPopup : public TPopupWindow {
public:
    // The combo is the popup's owner and frees it as a component, which is why the combo's
    // destructor has nothing to do.
    explicit TDialogComboPopup(TDialogComboBox* combo) : TPopupWindow(combo), FCombo(combo) {
        FList = new TDialogListBox(this);
        FList->SetName("DropList");
        FList->SetParent(this);
        FList->SetAlign(alClient);
        FList->SetTabStop(false);
    }

    TDialogListBox* List() const { return FList; }

    void Open() {
        FList->Font()->Assign(FCombo->Font());
        FList->SetItems(FCombo->Items());
        // An empty combo still opens one blank row; 20 lines open 8 rows and scroll.
        auto rows = static_cast<Integer>(std::clamp(FCombo->Count(), 1, 8));
        TPoint p = FCombo->ClientToScreen({0, FCombo->Height()});
        ShowPopup(Bounds(p.X - 2, p.Y - 2, FCombo->Width(), rows * FList->ItemHeight() + 4));
        // Chosen after ShowPopup, when the list has its final height, so that scrolling the line
        // into view counts the right number of visible lines.
        FList->SetItemIndex(FCombo->ItemIndex());
    }

    void Dispatch(TMessage& m) override {
        // The popup holds the mouse: the points are its own, and the list is at its client.
        switch (m.Msg) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            TPoint p = LParamToPoint(m.LParam);
            if (!ClientRect().Contains(p)) {
                HidePopup();
                return;
            }
            FPressed = true;
            return;
        }
        case WM_LBUTTONUP: {
            TPoint p = LParamToPoint(m.LParam);
            // A release counts only after a press inside the popup; letting go of the click that
            // opened the list therefore chooses nothing.
            if (!FPressed) return;
            FPressed = false;
            TPoint lp = FList->ScreenToClient(ClientToScreen(p));
            int index = FList->ItemAtPos(lp);
            if (index >= 0) {
                // Closed before choosing, so an OnChange handler finds the combo with its list
                // shut.
                HidePopup();
                FCombo->UserChoose(index);
            }
            return;
        }
        case WM_CANCELMODE: HidePopup(); return;
        default: break;
        }
        TPopupWindow::Dispatch(m);
    }

private:
    TDialogComboBox* FCombo;
    TDialogListBox* FList;
    bool FPressed = false;
};

TDialogComboBox::TDialogComboBox(TComponent* owner) : TCustomControl(owner) {
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 145, 21);
}

TDialogComboBox::~TDialogComboBox() = default;

void TDialogComboBox::SetItems(std::vector<std::string> items) {
    FItems = std::move(items);
    FItemIndex = -1;
    Invalidate();
}

void TDialogComboBox::SetItemIndex(int index) {
    FItemIndex = index >= 0 && index < Count() ? index : -1;
    Invalidate();
}

std::string TDialogComboBox::Text() const { return FItemIndex >= 0 ? FItems[static_cast<size_t>(FItemIndex)] : ""; }

bool TDialogComboBox::DroppedDown() const { return FPopup && FPopup->IsOpen(); }

void TDialogComboBox::SetDroppedDown(bool value) {
    // This also covers closing a list that was never opened, so FPopup cannot be null in the
    // branch below.
    if (value == DroppedDown()) return;
    if (!value) {
        FPopup->HidePopup();
        return;
    }
    if (!FPopup) FPopup = new TDialogComboPopup(this);
    FPopup->Open();
}

TDialogListBox* TDialogComboBox::DropList() const { return DroppedDown() ? FPopup->List() : nullptr; }

void TDialogComboBox::UserChoose(int index) {
    // The current line is refused as well, so the combo's OnChange reports real changes, unlike
    // the list box's.
    if (index < 0 || index >= Count() || index == FItemIndex) return;
    FItemIndex = index;
    Invalidate();
    OnChange(this);
}

void TDialogComboBox::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDialogComboBox::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->FillSolidRect(r, Color());
    TRect button{r.Right - theme::ScrollBarSize, r.Top, r.Right, r.Bottom};
    theme::DrawArrowButton(*c, button, theme::TArrowDirection::Down, DroppedDown(), Enabled());
    TRect text{r.Left + 1, r.Top + 1, button.Left - 1, r.Bottom - 1};
    c->Font()->Assign(Font());
    // While the list is open it shows the highlight, so the box itself is drawn plain.
    if (Focused() && !DroppedDown()) {
        c->FillSolidRect(text, clHighlight);
        c->Font()->SetColor(clHighlightText);
    }
    c->Brush()->SetStyle(bsClear);
    TRect tr{text.Left + 2, text.Top, text.Right, text.Bottom};
    DrawText(*c, Text(), tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    c->Brush()->SetStyle(bsSolid);
    if (Focused() && !DroppedDown()) theme::DrawFocusRect(*c, text);
}

void TDialogComboBox::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    if (CanFocus()) SetFocus();
    if (button == mbLeft) SetDroppedDown(!DroppedDown());
    TCustomControl::MouseDown(button, shift, x, y);
}

void TDialogComboBox::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_GETDLGCODE:
        // While the list is open Enter and Escape close it instead of the dialog.
        m.Result = DLGC_WANTARROWS | (DroppedDown() ? DLGC_WANTALLKEYS : 0);
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Losing the focus closes the list without taking over the line highlighted in it.
        if (m.Msg == WM_KILLFOCUS) SetDroppedDown(false);
        Invalidate();
        break;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TDialogComboBox::DefaultHandler(TMessage& m) {
    if (m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN) {
        auto key = static_cast<Word>(m.WParam);
        // A key pressed with Alt arrives as WM_SYSKEYDOWN, so the message itself tells that Alt is
        // held.
        bool alt = m.Msg == WM_SYSKEYDOWN;
        if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
            SetDroppedDown(!DroppedDown());
            return;
        }
        if (DroppedDown()) {
            TDialogListBox* list = FPopup->List();
            switch (key) {
            case VK_RETURN:
                // Closing only hides the popup, so the list and its index can still be read on the
                // next line.
                SetDroppedDown(false);
                UserChoose(list->ItemIndex());
                return;
            case VK_ESCAPE: SetDroppedDown(false); return;
            case VK_UP:
            case VK_DOWN:
            case VK_HOME:
            case VK_END:
            case VK_PRIOR:
            // This moves the choice inside the list alone; the combo keeps its own until Enter or
            // a click, so Escape leaves it unchanged.
            case VK_NEXT: list->Perform(WM_KEYDOWN, m.WParam, m.LParam); return;
            default: break;
            }
        } else if (m.Msg == WM_KEYDOWN) {
            switch (key) {
            case VK_UP: UserChoose(std::max(0, FItemIndex - 1)); return;
            // On the last of 5 lines this gives min(4, 5) = 4, the current line, which UserChoose
            // ignores. An empty combo gives -1, also ignored.
            case VK_DOWN: UserChoose(std::min(Count() - 1, FItemIndex + 1)); return;
            case VK_HOME: UserChoose(0); return;
            case VK_END: UserChoose(Count() - 1); return;
            default: break;
            }
        }
    }
    TCustomControl::DefaultHandler(m);
}

} // namespace vcl
