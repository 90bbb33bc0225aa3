/*
 * Joins a text field and a list into one combo box control. The field, FEdit, is drawn in the
 * combo's own window; the list is a child below it for csSimple and otherwise a popup that
 * captures the mouse while open. In an open popup the list's index is a mere highlight, while
 * FSavedIndex holds the real choice until CloseList accepts or drops the highlight. Changes made
 * by the user go through Notify, which performs CN_COMMAND on the combo itself, and Dispatch turns
 * the codes into events. A handler may free the combo, so code that goes on after a notification
 * checks a TAliveGuard first.
 */
#include "ui/stdctrls/combobox.h"

#include <algorithm>

#include "graphics/fonts.h"
#include "ui/controls/publish.h"
#include "ui/core/metrics.h"
#include "ui/core/paint.h"
#include "ui/core/queue.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/look.h"
#include "ui/stdctrls/textutil.h"

namespace vcl {

// ---- TComboListBox ----

TComboListBox::TComboListBox(TComponent* owner, TCustomComboBox* combo, bool popup)
    : TCustomListBox(owner), FCombo(combo), FPopup(popup) {
    // The combo keeps the keyboard focus and moves the list's index itself, so the list is no tab
    // stop. A popup also starts hidden, and Open shows its window directly.
    SetTabStop(false);
    if (popup) TControl::SetVisible(false);
}

// Row heights come from the combo through CN_MEASUREITEM, so measuring waits for its window;
// CreateWnd then calls Remeasure to catch up.
bool TComboListBox::CanMeasure() const { return FCombo->HandleAllocated(); }

void TComboListBox::CreateParams(TCreateParams& params) {
    TCustomListBox::CreateParams(params);
    if (!FPopup) return;
    // A one-pixel frame: the static edge keeps the room, WM_NCPAINT draws it black.
    params.Style = WS_POPUP | Bars().Styles();
    params.ExStyle = WS_EX_STATICEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    // With no parent window the popup is not clipped to the form and can reach past its edge.
    // WS_EX_NOACTIVATE leaves the activation, and so the keyboard, with the combo.
    params.WndParent = nullptr;
    params.WindowClassStyle |= CS_SAVEBITS;
}

// `pressed` says that the mouse button is still down from the press that opened the list. Letting
// go over an item then chooses it, without a second press. The capture, taken last, brings presses
// outside the list here too, which is how they can close it.
void TComboListBox::Open(const TRect& bounds, bool pressed) {
    HWND h = Handle();
    SetWindowPos(h, HWND_TOPMOST, bounds.Left, bounds.Top, bounds.Width(), bounds.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    FOpen = true;
    FPressedOpen = pressed;
    MakeVisible(ItemIndex());
    Invalidate();
    SetCapture(h);
}

void TComboListBox::CloseList() {
    if (!FOpen) return;
    // Cleared before the capture is released and the window hidden, so messages sent by those
    // calls already find the list closed.
    FOpen = false;
    FPressedOpen = false;
    if (!HandleAllocated()) return;
    HWND h = Handle();
    if (GetCapture() == h) ReleaseCapture();
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TComboListBox::ItemsChanged() {
    TCustomListBox::ItemsChanged();
    FCombo->ListItemsChanged();
}

void TComboListBox::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_NCPAINT:
        TCustomListBox::Dispatch(m);
        if (FPopup && HandleAllocated())
            if (HDC dc = GetWindowDC(Handle())) {
                {
                    // The inner block ends the canvas before ReleaseDC gives back the device
                    // context it draws on.
                    TCanvas canvas(dc);
                    canvas.Brush()->SetColor(clWindowFrame);
                    canvas.FrameRect({0, 0, Width(), Height()});
                }
                ReleaseDC(Handle(), dc);
            }
        return;
    case CN_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
        // The row is drawn by the combo, so the type is changed to that of a combo box before the
        // message is handed on. Measuring below works the same way.
        dis->CtlType = ODT_COMBOBOX;
        m.Result = FCombo->Perform(CN_DRAWITEM, m.WParam, m.LParam);
        return;
    }
    case CN_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
        mis->CtlType = ODT_COMBOBOX;
        m.Result = FCombo->Perform(CN_MEASUREITEM, m.WParam, m.LParam);
        return;
    }
    case CN_COMMAND:
        // The list's own notifications become the combo box's.
        if (!FPopup) {
            if (HIWORD(m.WParam) == LBN_SELCHANGE) FCombo->SimpleListChanged();
            else if (HIWORD(m.WParam) == LBN_DBLCLK) FCombo->Notify(CBN_DBLCLK);
        }
        // A popup's notifications stop here: the highlight changes with each row the mouse
        // crosses, and CloseList reports the one final choice.
        return;
    default: break;
    }
    // The open popup handles the mouse itself, except while its scroll bar is being dragged; those
    // messages go on to the base class. The point has a meaning for mouse messages alone, and just
    // those read it.
    if (FPopup && FOpen && !Bars().Tracking()) {
        TPoint p = LParamToPoint(m.LParam);
        switch (m.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: {
            if (ClientRect().Contains(p)) {
                // A right press inside the list is swallowed, so it neither chooses nor closes.
                if (m.Msg == WM_RBUTTONDOWN) return;
                int index = ItemAtPos(p, true);
                if (index >= 0) SetItemIndex(index);
                // Arms the release: WM_LBUTTONUP over an item accepts it only when a press came
                // first.
                FPressedOpen = true;
                return;
            }
            TRect window;
            GetWindowRect(Handle(), window);
            TPoint screen = ClientToScreen(p);
            if (window.Contains(screen) && m.Msg != WM_RBUTTONDOWN) {
                // The list's own scroll bar, reached while the list holds the mouse.
                TMessage nc{WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTVSCROLL), PointToLParam(screen), 0};
                // Under capture, Windows sends client messages even over the scroll bar, so the
                // press is rebuilt as a non-client one, whose point is in screen coordinates.
                TCustomListBox::Dispatch(nc);
                return;
            }
            // A press beside the list closes it without a choice.
            FCombo->CloseList(false);
            return;
        }
        case WM_MOUSEMOVE: {
            int index = ItemAtPos(p, true);
            bool held = (m.WParam & MK_LBUTTON) != 0;
            // Dragging past an edge walks the highlight on by one row per mouse message. With row
            // 5 on top, a move above the list picks row 4; below the list, highlight 7 becomes 8
            // until the last item is reached.
            if (held && p.Y < 0 && TopIndex() > 0) index = TopIndex() - 1;
            else if (held && p.Y >= ClientHeight() && ItemIndex() + 1 < Items()->Count()) index = ItemIndex() + 1;
            // Moving without a button highlights too. Where there is no item, index is -1 and the
            // last highlight stays.
            if (index >= 0 && index != ItemIndex()) SetItemIndex(index);
            return;
        }
        case WM_LBUTTONUP: {
            bool onItem = ClientRect().Contains(p) && ItemAtPos(p, true) >= 0;
            if (onItem && FPressedOpen) {
                FCombo->CloseList(true);
                return;
            }
            // A release away from the items, such as over the arrow that was just clicked, leaves
            // the list open but disarms it. From then on a choice needs a fresh press inside the
            // list.
            FPressedOpen = false;
            return;
        }
        default: break;
        }
    }
    // Read before the base class runs, because that call may end the scroll bar's drag; comparing
    // before and after shows that it did.
    bool tracking = Bars().Tracking();
    TCustomListBox::Dispatch(m);
    // The scroll bar lets the mouse go when it is released; the open list takes it back.
    if (tracking && !Bars().Tracking() && FPopup && FOpen && HandleAllocated()) SetCapture(Handle());
}

// A click in the list of a simple box gives the focus to the combo, which handles the keys for
// both parts.
void TComboListBox::DefaultHandler(TMessage& m) {
    if (!FPopup && (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK))
        if (FCombo->CanFocus() && !FCombo->Focused()) FCombo->SetFocus();
    TCustomListBox::DefaultHandler(m);
}

// ---- TCustomComboBox ----

TCustomComboBox::TCustomComboBox(TComponent* owner) : TCustomControl(owner) {
    // No csCaptureMouse: an open list holds the mouse, and the field takes it itself.
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight, csReplicatable};
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
    FEdit.OnChange = [this] {
        // SetFieldText raises FSettingText, so text set from code or taken from the list is not
        // reported as typing.
        if (FSettingText || IsLoading()) return;
        // Either notification can run a handler that frees the combo, so each is followed by a
        // check before a member is touched again.
        TAliveGuard alive(*this);
        Notify(CBN_EDITUPDATE);
        if (alive.Alive()) Notify(CBN_EDITCHANGE);
        if (!alive.Alive()) return;
        // An open list follows what is typed.
        if (DroppedDown()) {
            // Highlights the first item that starts with the typed text, ignoring case: "be" finds
            // "Berlin". Without a match the highlight stays where it is. FSavedIndex is not
            // changed, so cancelling still brings back the old choice.
            std::u32string typed = CharsLower(FEdit.Chars());
            for (int i = 0; i < Items()->Count(); ++i) {
                std::u32string item = CharsLower(Utf8ToChars(Items()->Strings(i)));
                if (!typed.empty() && item.compare(0, typed.size(), typed) == 0) {
                    FList->SetItemIndex(i);
                    break;
                }
            }
        }
    };
    MakeList();
    SetBounds(0, 0, 145, 21);
}

// The callback captures `this`, so it is removed before the members are destroyed.
TCustomComboBox::~TCustomComboBox() { FEdit.OnChange = nullptr; }

// Whether the list is a popup is fixed when it is constructed, so a change to or from csSimple
// needs a new list. Items go over before the index, which refers to them, and the old list is
// freed once its contents are copied. Pointers to the former list or its items don't survive this
// call.
void TCustomComboBox::MakeList() {
    TComboListBox* old = FList;
    FList = new TComboListBox(this, this, FStyle != csSimple);
    if (old) {
        FList->Items()->Assign(old->Items());
        FList->SetItemIndex(old->ItemIndex());
        FList->SetSorted(old->Sorted());
        old->Free();
    }
    FList->SetStyle(FStyle == csOwnerDrawFixed ? lbOwnerDrawFixed
                    : FStyle == csOwnerDrawVariable ? lbOwnerDrawVariable
                                                    : lbStandard);
    FList->SetItemHeight(FItemHeight);
    FList->SetIntegralHeight(false);
    // The child list gets its font through its parent; a popup has none, so the font is copied
    // here, when it opens and when the combo's font changes.
    if (FStyle == csSimple) FList->SetParent(this);
    else FList->Font()->Assign(Font());
    LayoutParts();
}

// While the list is open its own index is just the highlight, so the choice made before opening is
// reported instead.
Integer TCustomComboBox::ItemIndex() const { return DroppedDown() ? FSavedIndex : FList->ItemIndex(); }

// An index out of range means no choice: with three items, 7 becomes -1. While the list is open
// the saved index changes too, otherwise cancelling would undo the assignment. No event is fired
// from here.
void TCustomComboBox::SetItemIndex(Integer value) {
    if (value < -1 || value >= Items()->Count()) value = -1;
    if (DroppedDown()) FSavedIndex = value;
    FList->SetItemIndex(value);
    if (value >= 0) SetFieldText(Items()->Strings(value));
    else if (!HasEdit()) Invalidate();
    else SetFieldText("");
}

void TCustomComboBox::Clear() {
    Items()->Clear();
    SetFieldText("");
}

// The flag keeps FEdit's change callback quiet while the text is replaced. It must be lowered on
// the error path as well, or later typing would go unreported. FText takes the text after FEdit
// has accepted it.
void TCustomComboBox::SetFieldText(const std::string& text) {
    FSettingText = true;
    try {
        FEdit.SetText(text);
        if (Focused()) FEdit.SelectAll();
    } catch (...) {
        FSettingText = false;
        throw;
    }
    FSettingText = false;
    FText = text;
    Invalidate();
}

// Without an edit the field shows an item of the list, so it is repainted when the items change;
// an edit keeps its own text.
void TCustomComboBox::ListItemsChanged() {
    if (!HasEdit()) Invalidate();
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
    if (FStyle == value) return;
    bool simpleChanged = (FStyle == csSimple) != (value == csSimple);
    // Set first, because MakeList, CreateParams and SetBounds all read the new style.
    FStyle = value;
    if (simpleChanged) {
        MakeList();
        // Border and clipping styles differ between a simple box and the others, so the window is
        // made again with new CreateParams.
        RecreateWnd();
    } else {
        FList->SetStyle(OwnerDrawn() ? (value == csOwnerDrawFixed ? lbOwnerDrawFixed : lbOwnerDrawVariable) : lbStandard);
    }
    if (!HasEdit() && ItemIndex() >= 0) FText = Items()->Strings(ItemIndex());
    // The bounds are the same, but SetBounds replaces the height with the one that suits the new
    // style. Other methods here use the same call after a change of font or item height.
    SetBounds(Left(), Top(), Width(), Height());
    Invalidate();
}

// Just the owner-drawn styles use the assigned height; the others follow the font, with a minimum
// of one pixel.
Integer TCustomComboBox::ItemHeight() const {
    if (OwnerDrawn()) return FItemHeight;
    return std::max<Integer>(1, GetTextMetrics(*Font()).tmHeight);
}

void TCustomComboBox::SetItemHeight(Integer value) {
    // Zero and negative heights are ignored and the old one stays.
    if (value <= 0 || value == FItemHeight) return;
    FItemHeight = value;
    FList->SetItemHeight(value);
    SetBounds(Left(), Top(), Width(), Height());
    Invalidate();
}

Integer TCustomComboBox::FieldHeight() const { return ItemHeight(); }

void TCustomComboBox::SetBounds(Integer left, Integer top, Integer width, Integer height) {
    // The drop-down styles are as high as their field; only a simple box can be sized.
    // While the description is read the style may still come, so the height waits for Loaded.
    if (FStyle != csSimple && !IsLoading()) height = FieldHeight() + 8;
    TCustomControl::SetBounds(left, top, width, height);
    LayoutParts();
}

TRect TCustomComboBox::FieldRect() const {
    TRect client = ClientRect();
    if (FStyle == csSimple) return {0, 0, client.Right, FieldHeight() + 8};
    // Keeps the width of a scroll bar free on the right for the arrow button; in a very narrow
    // control the field shrinks to nothing instead of turning negative.
    return {0, 0, std::max<Integer>(0, client.Right - theme::ScrollBarSize), client.Bottom};
}

TRect TCustomComboBox::ButtonRect() const {
    // A simple box has no arrow, and an empty rectangle makes the hit test in WM_LBUTTONDOWN fail
    // for it.
    if (FStyle == csSimple) return {};
    TRect client = ClientRect();
    return {std::max<Integer>(0, client.Right - theme::ScrollBarSize), 0, client.Right, client.Bottom};
}

void TCustomComboBox::LayoutParts() {
    // Bounds and size messages may arrive before MakeList has run.
    if (!FList) return;
    TRect field = FieldRect();
    Integer lh = FEdit.LineHeight();
    if (FStyle == csSimple) {
        TRect inner = field;
        InflateRect(inner, -2, -2);
        // Centres one line of text inside the edge: a field 21 high leaves 17 within, so a line of
        // 13 starts at 2 + (17 - 13) / 2 = 4. The list below gets the height that is left, or none
        // if the control is too short.
        FEdit.SetViewRect({inner.Left + 1, inner.Top + std::max<Integer>(0, (inner.Height() - lh) / 2), inner.Right - 1, inner.Bottom});
        FList->SetBounds(0, field.Bottom, ClientWidth(), std::max<Integer>(0, ClientHeight() - field.Bottom));
    } else {
        FEdit.SetViewRect({2, std::max<Integer>(0, (field.Height() - lh) / 2), std::max<Integer>(2, field.Right - 1), field.Bottom});
    }
}

void TCustomComboBox::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // The drop-down styles have their border on the window itself. A simple box paints an edge
    // around its field alone, and needs WS_CLIPCHILDREN because Paint fills the whole client area,
    // list included.
    if (FStyle != csSimple) params.ExStyle |= Ctl3D() ? WS_EX_CLIENTEDGE : 0;
    if (FStyle != csSimple && !Ctl3D()) params.Style |= WS_BORDER;
    if (FStyle == csSimple) params.Style |= WS_CLIPCHILDREN;
}

void TCustomComboBox::CreateWnd() {
    TCustomControl::CreateWnd();
    // Measuring was held back until the combo had a window, so the rows are measured now.
    FList->Remeasure();
    LayoutParts();
}

void TCustomComboBox::Loaded() {
    TCustomControl::Loaded();
    // Items and index may be read in either order during loading, so the text of a style without
    // an edit is taken when both are there. SetBounds then applies the height it left alone while
    // loading.
    if (!HasEdit() && ItemIndex() >= 0) FText = Items()->Strings(ItemIndex());
    SetBounds(Left(), Top(), Width(), Height());
}

// ---- the list ----

bool TCustomComboBox::DroppedDown() const { return FList && FList->Popup() && FList->IsOpen(); }

void TCustomComboBox::SetDroppedDown(bool value) {
    if (value == DroppedDown()) return;
    if (value) OpenList(false);
    else CloseList(false);
}

void TCustomComboBox::OpenList(bool pressed) {
    if (FStyle == csSimple || DroppedDown() || !HandleAllocated()) return;
    TAliveGuard alive(*this);
    Notify(CBN_DROPDOWN);
    if (!alive.Alive()) return;
    // Read after the drop-down event, whose handler may refill the list or choose another item.
    // The count below is taken this late for the same reason.
    FSavedIndex = FList->ItemIndex();
    FList->Font()->Assign(Font());
    int count = Items()->Count();
    // Twenty items with a DropDownCount of 8 give 8 rows, three items give 3, and an empty list
    // still opens with one blank row. std::clamp needs the upper bound to be at least 1.
    int rows = std::clamp(count, 1, static_cast<int>(FDropDownCount));
    Integer height = 2;  // the list's border
    // Rows are added one by one because csOwnerDrawVariable may give each its own height.
    for (int i = 0; i < rows; ++i) height += count == 0 ? FList->ItemHeight() : FList->RowHeight(i);
    TRect window;
    GetWindowRect(Handle(), window);
    // Below the box, or above it where the screen ends.
    Integer top = window.Bottom;
    // Flips up when the list would cross the bottom of the screen and fits above. With a screen
    // 768 high and a box from 679 to 700, a list of 130 would end at 830, so it opens at 549. If
    // it fits on neither side it stays below.
    if (top + height > Screen().Height() && window.Top - height >= 0) top = window.Top - height;
    FList->Open({window.Left, top, window.Right, top + height}, pressed);
    Invalidate();
}

// Ends the popup with a choice or without. The list is closed before the first notification, so
// handlers find DroppedDown false. Accepting sends CBN_SELENDOK, then CBN_SELCHANGE if the item
// differs; cancelling sends CBN_SELENDCANCEL. CBN_CLOSEUP comes last on both paths.
void TCustomComboBox::CloseList(bool accept) {
    if (!DroppedDown()) return;
    TAliveGuard alive(*this);
    int chosen = FList->ItemIndex();
    FList->CloseList();
    FButtonDown = false;
    Invalidate();
    if (accept) {
        Notify(CBN_SELENDOK);
        if (!alive.Alive()) return;
        if (chosen >= 0 && chosen != FSavedIndex) {
            FSavedIndex = chosen;
            // The text is set before CBN_SELCHANGE, so OnSelect and OnChange handlers read the new
            // one.
            SetFieldText(Items()->Strings(chosen));
            Notify(CBN_SELCHANGE);
            if (!alive.Alive()) return;
        } else {
            // Nothing new was chosen; this matters when the list has no highlight, as the former
            // index then comes back.
            FList->SetItemIndex(FSavedIndex);
        }
    } else {
        FList->SetItemIndex(FSavedIndex);
        Notify(CBN_SELENDCANCEL);
        if (!alive.Alive()) return;
    }
    Notify(CBN_CLOSEUP);
}

// The way to a choice for keys, wheel and type-ahead while the list is closed. Picking the current
// item again is ignored, so at either end of the list further key presses raise no event.
void TCustomComboBox::UserSelect(int index) {
    if (index < 0 || index >= Items()->Count() || index == ItemIndex()) return;
    FList->SetItemIndex(index);
    SetFieldText(Items()->Strings(index));
    Notify(CBN_SELCHANGE);
}

void TCustomComboBox::SimpleListChanged() {
    int index = FList->ItemIndex();
    if (index >= 0) SetFieldText(Items()->Strings(index));
    Notify(CBN_SELCHANGE);
}

// Moves just the highlight of the open list, without notifying, so Escape can still undo it.
void TCustomComboBox::MoveHighlight(Word key) {
    int count = Items()->Count();
    if (count == 0) return;
    int current = FList->ItemIndex();
    // A page is one row less than the list shows, so a row of context remains: 8 visible rows move
    // by 7. From item 2, Page Up aims at -5 and the clamp below makes it 0.
    int page = std::max(1, std::min(count, static_cast<int>(FDropDownCount)) - 1);
    int target = current;
    switch (key) {
    case VK_UP: target = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: target = current + 1; break;
    case VK_PRIOR: target = current - page; break;
    case VK_NEXT: target = current + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    default: return;
    }
    FList->SetItemIndex(std::clamp(target, 0, count - 1));
}

// Changes the choice directly, with events, and returns true when the key is used up. The mouse
// wheel calls it as well, with an arrow key and no shift state.
bool TCustomComboBox::KeyDownClosed(Word key, TShiftState shift) {
    bool listKeys = key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT;
    // Home and End belong to the field where there is one.
    if (!HasEdit()) listKeys = listKeys || key == VK_HOME || key == VK_END;
    if (!listKeys || shift.Contains(ssAlt)) return false;
    int count = Items()->Count();
    // An empty list still uses up the key, and returning here keeps the clamp below from getting
    // an upper bound of -1.
    if (count == 0) return true;
    int current = ItemIndex();
    int target = current;
    switch (key) {
    case VK_UP:
    // With a DropDownCount of 8, Page Down from item 3 aims at 10. With no choice yet, the upward
    // keys begin at the first item.
    case VK_PRIOR: target = current < 0 ? 0 : current - (key == VK_UP ? 1 : std::max(1, static_cast<int>(FDropDownCount) - 1)); break;
    case VK_DOWN:
    case VK_NEXT: target = current + (key == VK_DOWN ? 1 : std::max(1, static_cast<int>(FDropDownCount) - 1)); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    default: break;
    }
    UserSelect(std::clamp(target, 0, count - 1));
    return true;
}

// ---- notifications and events ----

void TCustomComboBox::Notify(Word code) { Perform(CN_COMMAND, MAKEWPARAM(0, code), 0); }

void TCustomComboBox::Change() { OnChange(this); }

// OnSelect takes the place of OnChange for a choice from the list: OnChange hears of it when no
// OnSelect is assigned. Typing goes to OnChange in both cases.
void TCustomComboBox::Select() {
    if (OnSelect) OnSelect(this);
    else Change();
}

void TCustomComboBox::DropDown() { OnDropDown(this); }
void TCustomComboBox::CloseUp() { OnCloseUp(this); }

void TCustomComboBox::MeasureItem(Integer index, Integer& height) { OnMeasureItem(this, index, height); }

void TCustomComboBox::DrawItem(Integer index, TRect rect, TOwnerDrawState state) {
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    TCanvas* c = Canvas();
    // Fills with the brush that CN_DRAWITEM prepared, normal or highlighted, before the index is
    // checked.
    c->FillRect(rect);
    if (index < 0 || index >= Items()->Count()) return;
    // A selected row keeps the highlight text colour, even when disabled.
    if (state.Contains(odDisabled) && !state.Contains(odSelected)) c->Font()->SetColor(clGrayText);
    // Measuring a fixed text with a tall letter and a descender puts all items on the same
    // baseline, whatever letters they hold.
    Integer textHeight = TextExtentOf(*c->Font(), "Wg").cy;
    c->Brush()->SetStyle(bsClear);
    c->TextOut(rect.Left + 2, rect.Top + (rect.Height() - textHeight) / 2, Items()->Strings(index));
    c->Brush()->SetStyle(bsSolid);
}

// ---- painting ----

void TCustomComboBox::Paint() {
    TCanvas* c = Canvas();
    TRect client = ClientRect();
    bool focused = Focused();
    TRect field = FieldRect();
    if (FStyle == csSimple) {
        c->FillSolidRect(client, clBtnFace);
        TRect frame = field;
        theme::DrawClientEdge(*c, frame);
        c->FillSolidRect(frame, Color());
        FEdit.Paint(*c, focused);
        return;
    }
    c->FillSolidRect(field, Color());
    if (HasEdit()) {
        FEdit.Paint(*c, focused);
    } else {
        // The field shows the chosen item, drawn as the items are, selected while focused.
        TRect item{field.Left + 1, field.Top + 1, field.Right - 1, field.Bottom - 1};
        UINT state = ODS_COMBOBOXEDIT;
        if (focused) state |= ODS_SELECTED | ODS_FOCUS;
        if (!IsEnabledInTree()) state |= ODS_DISABLED;
        int index = ItemIndex();
        // The field is sent through CN_DRAWITEM like a row of the list, so an OnDrawItem handler
        // draws both; ODS_COMBOBOXEDIT lets it tell them apart. An itemID of 0xFFFFFFFF stands for
        // no choice and gets a plain background.
        DRAWITEMSTRUCT dis{ODT_COMBOBOX, 0, index < 0 ? 0xFFFFFFFFu : static_cast<UINT>(index), ODA_DRAWENTIRE, state,
                           Handle(), c->Handle(), item, 0};
        Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    }
    theme::DrawArrowButton(*c, ButtonRect(), theme::TArrowDirection::Down, FButtonDown, IsEnabledInTree());
}

// ---- messages ----

void TCustomComboBox::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        switch (HIWORD(m.WParam)) {
        case CBN_DBLCLK: DblClick(); break;
        case CBN_EDITCHANGE: Change(); break;
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_SELCHANGE:
            // A choice raises OnClick first and then OnSelect or OnChange.
            Click();
            Select();
            break;
        case CBN_CLOSEUP: CloseUp(); break;
        default: break;
        }
        return;
    case CN_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
        TCanvas* c = Canvas();
        // Rows arrive with the device context of the list, while the field arrives with the one
        // this canvas already holds. Just a foreign context is attached and detached again;
        // detaching the combo's own would break the rest of Paint.
        bool attach = !c->HandleAllocated() || c->Handle() != dis->hDC;
        if (attach) {
            static_cast<TControlCanvas*>(c)->FreeHandle();
            c->SetHandle(dis->hDC);
        }
        TOwnerDrawState state = TOwnerDrawState::FromBits(dis->itemState & 0xFFFF);
        // Font and brush are set anew for each item, since the one before may have changed them.
        c->Font()->Assign(Font());
        c->Brush()->SetColor(Color());
        c->Brush()->SetStyle(bsSolid);
        bool item = dis->itemID != 0xFFFFFFFFu;
        if (state.Contains(odSelected)) {
            c->Brush()->SetColor(clHighlight);
            c->Font()->SetColor(clHighlightText);
        }
        if (item) DrawItem(static_cast<Integer>(dis->itemID), dis->rcItem, state);
        else c->FillRect(dis->rcItem);
        if (state.Contains(odFocused)) theme::DrawFocusRect(*c, dis->rcItem);
        if (attach) c->SetHandle(nullptr);
        m.Result = 1;
        return;
    }
    case CN_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
        Integer height = FItemHeight;
        // Just the variable style asks the handler, with the fixed height as the starting value.
        // The result is at least 1, so a row can't vanish.
        if (FStyle == csOwnerDrawVariable) MeasureItem(static_cast<Integer>(mis->itemID), height);
        mis->itemHeight = static_cast<UINT>(std::max<Integer>(1, height));
        m.Result = 1;
        return;
    }
    case CM_CANCELMODE:
        CloseList(false);
        TCustomControl::Dispatch(m);
        return;
    case WM_SIZE:
        TCustomControl::Dispatch(m);
        LayoutParts();
        return;
    case CM_FONTCHANGED:
        TCustomControl::Dispatch(m);
        // The order matters: the edit measures its line again before SetBounds works out the new
        // height and LayoutParts centres the line in it.
        FEdit.LayoutChanged();
        FList->Font()->Assign(Font());
        SetBounds(Left(), Top(), Width(), Height());
        return;
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(m);
        FList->SetEnabled(Enabled());
        Invalidate();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TCustomComboBox::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    case WM_GETTEXT: {
        std::string text = HasEdit() ? FEdit.Text() : (ItemIndex() >= 0 ? Items()->Strings(ItemIndex()) : std::string());
        // LParam points to a std::string, not to a character buffer. Null asks for the length
        // alone, which WM_GETTEXTLENGTH below relies on.
        if (auto* out = reinterpret_cast<std::string*>(m.LParam)) *out = text;
        m.Result = static_cast<LRESULT>(text.size());
        return;
    }
    case WM_GETTEXTLENGTH: {
        TMessage get{WM_GETTEXT, 0, 0, 0};
        DefaultHandler(get);
        m.Result = get.Result;
        return;
    }
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(m.LParam);
        std::string value = text ? text : "";
        if (HasEdit()) {
            SetFieldText(value);
        } else {
            // Without an edit, setting the text means choosing the item with that text; an unknown
            // text leaves the choice as it was.
            int index = Items()->IndexOf(value);
            if (index >= 0) SetItemIndex(index);
        }
        m.Result = 1;
        return;
    }
    case WM_GETDLGCODE:
        // An open list asks for all keys, so Enter and Escape close it instead of pressing the
        // dialog's default or cancel button.
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (DroppedDown() ? DLGC_WANTALLKEYS : 0);
        return;
    case WM_CUT: FEdit.CutToClipboard(); return;
    case WM_COPY: FEdit.CopyToClipboard(); return;
    case WM_PASTE: FEdit.PasteFromClipboard(); return;
    case WM_CLEAR: FEdit.ClearSelection(); return;
    case WM_UNDO: FEdit.Undo(); return;
    case WM_SETFOCUS:
        if (HasEdit()) {
            FEdit.FocusChanged(true);
            // Arriving by keyboard selects the whole text; with a mouse press the selection is
            // left to MouseDown.
            if (!FControlState.Contains(csLButtonDown)) FEdit.SelectAll();
        }
        Invalidate();
        Notify(CBN_SETFOCUS);
        break;
    case WM_KILLFOCUS:
        // Losing the focus closes the list without a choice, before CBN_KILLFOCUS is sent.
        CloseList(false);
        if (HasEdit()) FEdit.FocusChanged(false);
        Invalidate();
        Notify(CBN_KILLFOCUS);
        break;
    case WM_SETCURSOR: {
        TWMSetCursor sc(m);
        TPoint p;
        GetCursorPos(p);
        if (HasEdit() && sc.CursorWnd() == Handle() && sc.HitTest() == HTCLIENT && FieldRect().Contains(ScreenToClient(p))) {
            ::vcl::SetCursor(crIBeam);
            m.Result = 1;
            return;
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (CanFocus() && !Focused()) SetFocus();
        TWMMouse mouse(m);
        TPoint p{mouse.XPos(), mouse.YPos()};
        bool onButton = ButtonRect().Contains(p);
        if (HasEdit() && !onButton) {
            FEdit.MouseDown(p, KeysToShiftState(mouse.Keys()), m.Msg == WM_LBUTTONDBLCLK);
            // Keeps the drag coming here when the mouse leaves the window; WM_LBUTTONUP gives the
            // capture back.
            SetMouseCapture(true);
            return;
        }
        if (FStyle == csSimple) return;
        if (DroppedDown()) {
            CloseList(false);
            return;
        }
        FButtonDown = true;
        Invalidate();
        // The list takes the mouse; releasing over an item chooses it.
        OpenList(true);
        return;
    }
    case WM_MOUSEMOVE:
        if (FEdit.MouseSelecting()) FEdit.MouseMove(LParamToPoint(m.LParam));
        return;
    case WM_LBUTTONUP:
        if (FEdit.MouseSelecting()) {
            FEdit.MouseUp(LParamToPoint(m.LParam));
            SetMouseCapture(false);
        }
        if (FButtonDown) {
            FButtonDown = false;
            Invalidate();
        }
        return;
    case WM_MOUSEWHEEL:
        if (DroppedDown()) {
            TWMMouseWheel wheel(m);
            // One wheel notch is WHEEL_DELTA, so it scrolls three rows: turning up from top row 10
            // shows row 7 first. The highlight doesn't move.
            FList->SetTopIndex(FList->TopIndex() - wheel.WheelDelta() * 3 / WHEEL_DELTA);
        } else {
            TWMMouseWheel wheel(m);
            // With the list closed, each wheel message moves the choice by one item, whatever its
            // delta.
            KeyDownClosed(wheel.WheelDelta() > 0 ? VK_UP : VK_DOWN, {});
        }
        m.Result = 1;
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        auto key = static_cast<Word>(m.WParam);
        TShiftState shift = KeyDataToShiftState(static_cast<Integer>(m.LParam));
        bool alt = shift.Contains(ssAlt);
        // F4 and Alt with an arrow open and close the list, and closing this way accepts the
        // highlight. Alt+Up closes but doesn't open.
        if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
            if (DroppedDown()) CloseList(true);
            else if (!(alt && key == VK_UP)) OpenList(false);
            return;
        }
        if (DroppedDown()) {
            switch (key) {
            case VK_RETURN: CloseList(true); return;
            case VK_ESCAPE: CloseList(false); return;
            case VK_UP:
            case VK_DOWN:
            case VK_PRIOR:
            case VK_NEXT: MoveHighlight(key); return;
            case VK_HOME:
            case VK_END:
                if (!HasEdit()) {
                    MoveHighlight(key);
                    return;
                }
                // Home and End move the caret where there is an edit, so they go on to FEdit even
                // while the list is open.
                break;
            default: break;
            }
        } else if (m.Msg == WM_KEYDOWN && KeyDownClosed(key, shift)) {
            return;
        }
        if (m.Msg == WM_KEYDOWN && HasEdit() && FEdit.KeyDown(key, shift)) return;
        break;
    }
    case WM_CHAR: {
        char32_t ch = static_cast<char32_t>(m.WParam);
        if (HasEdit()) {
            switch (ch) {
            // Ctrl with a letter arrives as the letter's place in the alphabet: Ctrl+A is 1,
            // Ctrl+C is 3 and Ctrl+V is 0x16, that is 22. They must be caught before KeyChar,
            // which takes the rest as typing.
            case 1: FEdit.SelectAll(); return;
            case 3: Perform(WM_COPY); return;
            case 0x16: Perform(WM_PASTE); return;
            case 0x18: Perform(WM_CUT); return;
            case 0x1A: Perform(WM_UNDO); return;
            default: break;
            }
            FEdit.KeyChar(ch);
            return;
        }
        if (ch <= U' ') return;
        if (DroppedDown()) {
            // Type-ahead in an open list moves the highlight and waits for the list to close; in a
            // closed box it chooses at once and sends CBN_SELCHANGE.
            int index = FTypeAhead.Find(*Items(), FList->ItemIndex(), ch);
            if (index >= 0) FList->SetItemIndex(index);
        } else {
            int index = FTypeAhead.Find(*Items(), ItemIndex(), ch);
            if (index >= 0) UserSelect(index);
        }
        return;
    }
    default: break;
    }
    TCustomControl::DefaultHandler(m);
}

// ---- TComboBox ----

void TComboBox::Publish(TPublisher<TComboBox>& p) {
    p.Property("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle).Default(csDropDown);
    PublishControlProperties(p, {"Anchors", "BiDiMode"});
    p.Property("CharCase", &TCustomComboBox::CharCase, &TCustomComboBox::SetCharCase).Default(ecNormal);
    PublishControlProperties(p, {"Color", "Ctl3D", "DragCursor", "DragMode"});
    p.Property("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount).Default(8);
    PublishControlProperties(p, {"Enabled", "Font"});
    p.Property("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight).Default(16);
    p.Property("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength).Default(0);
    PublishControlProperties(p, {"ParentBiDiMode", "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint",
                                 "PopupMenu", "ShowHint"});
    p.Property("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted).Default(false);
    PublishControlProperties(p, {"TabOrder", "TabStop", "Text", "Visible"});
    p.Property("OnChange", &TCustomComboBox::GetOnChange, &TCustomComboBox::SetOnChange);
    PublishControlProperties(p, {"OnClick"});
    p.Property("OnCloseUp", &TCustomComboBox::GetOnCloseUp, &TCustomComboBox::SetOnCloseUp);
    PublishControlProperties(p, {"OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver"});
    p.Property("OnDrawItem", &TCustomComboBox::GetOnDrawItem, &TCustomComboBox::SetOnDrawItem);
    p.Property("OnDropDown", &TCustomComboBox::GetOnDropDown, &TCustomComboBox::SetOnDropDown);
    PublishControlProperties(p, {"OnEndDrag", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"});
    p.Property("OnMeasureItem", &TCustomComboBox::GetOnMeasureItem, &TCustomComboBox::SetOnMeasureItem);
    p.Property("OnSelect", &TCustomComboBox::GetOnSelect, &TCustomComboBox::SetOnSelect);
    PublishControlProperties(p, {"OnStartDrag"});
    // Listed before ItemIndex, because SetItemIndex turns an index beyond the present items into
    // -1.
    p.Property("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems);
    p.Property("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex).Default(-1);
}

} // namespace vcl
