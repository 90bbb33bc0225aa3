// The open menu. One menu is open at a time: a pop-up menu, the window menu, or the
// form's menu bar with the menu of its selected entry. The first pop-up window holds the
// mouse capture; keys reach the tracker through the menu key hook of the controls.

#include "ui/menus/detail/menutrack.h"

#include <algorithm>

#include <cairo.h>

#include "graphics/drawtext.h"
#include "graphics/edges.h"
#include "ui/core/metrics.h"
#include "ui/core/paint.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"
#include "ui/forms/form.h"
#include "ui/menus/detail/menuwindow.h"
#include "ui/menus/detail/winmenu_internal.h"

namespace vcl::detail {

namespace {

// Everything known about the open menu; a default-constructed value means that none is open, and
// EndTracking resets to it. The item, menu and form pointers are borrowed, so the end of an item,
// menu or window must be reported through MenuItemGone, MenuGone or WindowGone while tracking
// runs.
struct TTrackState {
    bool Active = false;
    TMenu* Menu = nullptr;              // the menu component, or null for a window menu
    // For a bar this is the menu's own Items(), for the other menus the item whose children fill
    // the first window. MenuItemGone tests against it.
    TMenuItem* Root = nullptr;
    HWND Window = nullptr;              // the window the menu belongs to
    TCustomForm* BarForm = nullptr;     // the form whose bar is selected, or null
    // Counts hidden entries too, so it indexes menu->Items() directly; -1 when no bar entry is
    // selected.
    int BarIndex = -1;
    std::vector<TMenuWindow*> Windows;  // open levels, outermost first
};

// Hands out the one state by reference. EndTracking assigns a fresh value in place, so a reference
// taken before such a call stays valid and sees the cleared fields.
TTrackState& State() {
    // Never destroyed: items freed at exit still report to it.
    static TTrackState* state = new TTrackState;
    return *state;
}

// Pixels on each side of a bar caption.
constexpr Integer cBarItemPadding = 7;

// The bar is painted in the window's frame, outside the client area, so invalidating the client
// area alone would not repaint it; RDW_FRAME includes the frame.
void RedrawBar(TCustomForm* form) {
    if (form && form->HandleAllocated()) RedrawWindow(form->Handle(), nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// Closes level `level` and the deeper ones, innermost first. With three levels open, 1 leaves just
// the first and 0 leaves none.
void CloseWindowsFrom(std::size_t level) {
    TTrackState& s = State();
    while (s.Windows.size() > level) {
        TMenuWindow* w = s.Windows.back();
        // Taken off the list before it is freed, so that code run by the freeing does not find a
        // dead window in it.
        s.Windows.pop_back();
        if (GetCapture() == w->Handle()) ReleaseCapture();
        w->Free();
    }
    // The outermost window keeps the capture while a level is left; without it, presses elsewhere
    // on the screen would not reach MenuWindowMouse.
    if (!s.Windows.empty() && s.Windows.front()->HandleAllocated()) SetCapture(s.Windows.front()->Handle());
}

// Adds a level below those already open, so callers close deeper ones first. flipX is the screen x
// for the window's right edge when it would run off the right of the screen; -1 means it just
// slides back to the screen edge.
TMenuWindow* OpenLevel(TMenuItem* parent, TPoint pos, TPopupAlignment alignment, Integer flipX) {
    TTrackState& s = State();
    auto* w = new TMenuWindow(parent, s.Window);
    s.Windows.push_back(w);
    w->ShowAt(pos, alignment, flipX);
    // The capture goes to the outermost window, not to the new one. MenuWindowMouse finds the
    // level from the screen point, so one capturing window serves all levels.
    SetCapture(s.Windows.front()->Handle());
    return w;
}

// Opens the submenu of the selected entry of level `level`.
void OpenSubmenu(std::size_t level, bool selectFirst) {
    TTrackState& s = State();
    if (level >= s.Windows.size()) return;
    TMenuWindow* w = s.Windows[level];
    int sel = w->Selected();
    if (sel < 0) return;
    TMenuItem* item = w->Entries()[static_cast<std::size_t>(sel)];
    if (item->Count() == 0 || !item->Enabled()) return;
    // The level itself stays and whatever hung below it goes, which keeps the list a single chain
    // of parent and submenu.
    CloseWindowsFrom(level + 1);
    TRect r = w->EntryRect(sel);
    // Three pixels is the border of a menu window. For an entry whose top is at screen y 122 the
    // submenu starts at 119, and its own first entry, 3 lower, lines up at 122.
    TPoint topRight = w->ClientToScreen({w->Width() - 3, r.Top - 3});
    // Without room at the right, the submenu's right edge goes 3 pixels inside the parent's left
    // edge instead.
    TMenuWindow* sub = OpenLevel(item, topRight, paLeft, w->Left() + 3);
    if (selectFirst) sub->SetSelected(sub->NextSelectable(-1, 1));
}

// Selects bar entry `index` and opens its menu. A disabled entry or one without children is left
// selected with no window open, and TrackKey then handles keys as for a bare bar.
void DropBarMenu(int index, bool selectFirst) {
    TTrackState& s = State();
    TCustomForm* form = s.BarForm;
    TMainMenu* menu = form ? FormMainMenu(*form) : nullptr;
    CloseWindowsFrom(0);
    if (!menu) return;
    s.BarIndex = index;
    RedrawBar(form);
    if (index < 0 || index >= menu->Items()->Count()) return;
    TMenuItem* item = menu->Items()->Items(index);
    if (item->Count() == 0 || !item->Enabled()) return;
    TRect r = MenuBarItemRect(*form, index);
    TRect wr;
    GetWindowRect(form->Handle(), wr);
    // MenuBarItemRect gives window coordinates, so the window's screen corner is added. The menu's
    // top left corner meets the entry's bottom left.
    TMenuWindow* w = OpenLevel(item, {wr.Left + r.Left, wr.Top + r.Bottom}, paLeft, -1);
    if (selectFirst) w->SetSelected(w->NextSelectable(-1, 1));
}

// Finds the next visible entry in the direction of `step`, wrapping at both ends, or -1 if there
// is none. A lone visible entry leads back to itself, because the last of the n tries is `from`.
int NextBarIndex(int from, int step) {
    TTrackState& s = State();
    TMainMenu* menu = s.BarForm ? FormMainMenu(*s.BarForm) : nullptr;
    if (!menu) return -1;
    int n = menu->Items()->Count();
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        // % keeps the sign of its left operand, hence the added n: from 0 with step -1 and 4
        // entries, (-1 % 4 + 4) % 4 gives 3.
        i = ((i + step) % n + n) % n;
        if (menu->Items()->Items(i)->Visible()) return i;
    }
    return -1;
}

// Runs an entry's action. Separators, disabled entries and entries with children are refused, and
// the menu stays open.
void Choose(TMenuItem* item) {
    if (!item || !item->Enabled() || item->IsLine()) return;
    if (item->Count() > 0) return;
    // Tracking ends before the click, so the handler runs with no menu open and can start a new
    // one that is not closed on return.
    EndTracking();
    item->Click();
}

// Starts tracking with no level open yet, after ending a menu that was still open. BarForm is null
// afterwards, so TrackMenuBar has to set it after this call.
void Begin(TMenu* menu, TMenuItem* root, HWND window) {
    EndTracking();
    TTrackState& s = State();
    s.Active = true;
    s.Menu = menu;
    s.Root = root;
    s.Window = window;
    // A menu opening cancels what the mouse was doing in the window (a drag, a capture).
    if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE);
}

// The level whose window is under the point, or -1.
int LevelAt(TPoint screen) {
    TTrackState& s = State();
    // Goes from the innermost level outwards, because a submenu overlaps its parent and has to win
    // there.
    for (int i = static_cast<int>(s.Windows.size()) - 1; i >= 0; --i) {
        TMenuWindow* w = s.Windows[static_cast<std::size_t>(i)];
        if (w->BoundsRect().Contains(screen)) return i;
    }
    return -1;
}

// Gives -1 as well when the tracked menu has no bar, so a pop-up menu does not react to one.
int BarItemAtScreen(TPoint screen) {
    TTrackState& s = State();
    if (!s.BarForm || !s.BarForm->HandleAllocated()) return -1;
    TRect wr;
    GetWindowRect(s.BarForm->Handle(), wr);
    return MenuBarItemAt(*s.BarForm, {screen.X - wr.Left, screen.Y - wr.Top});
}

} // namespace

// ---- opening and closing ----

void TrackPopup(TMenu* menu, TMenuItem* root, TPoint pos, TPopupAlignment alignment) {
    Begin(menu, root, menu ? menu->WindowHandle() : nullptr);
    TMenuWindow* w = OpenLevel(root, pos, alignment, -1);
    (void)w;
}

void TrackWindowMenu(HWND window, TMenuItem* root, TPoint pos) {
    // Comes before the level is opened, since the new window takes its visible entries and its
    // size from root at once.
    UpdateClassicStates(window, root);
    Begin(nullptr, root, window);
    TMenuWindow* w = OpenLevel(root, pos, paLeft, -1);
    w->SetSelected(w->NextSelectable(-1, 1));
}

// Starts tracking on the form's bar. With `drop` false an entry is merely selected: no window
// opens and no capture is taken, and TrackKey works on the bar alone.
void TrackMenuBar(TCustomForm* form, int index, bool drop) {
    TMainMenu* menu = FormMainMenu(*form);
    if (!menu) return;
    Begin(menu, menu->Items(), form->Handle());
    TTrackState& s = State();
    s.BarForm = form;
    // Relies on BarForm being set just above. Starting from -1 with step 1 makes entry 0 the first
    // one tried.
    if (index < 0) index = NextBarIndex(-1, 1);
    s.BarIndex = index;
    if (drop) DropBarMenu(index, true);
    else RedrawBar(form);
}

bool Tracking() { return State().Active; }

// Gives the screen rectangle of an entry in an open level. `index` counts hidden children while
// the window lists visible ones, so the entry is looked up by pointer. On false, `rect` is left
// untouched.
bool OpenEntryRect(const TMenuItem* parent, int index, TRect& rect) {
    if (!parent || index < 0 || index >= parent->Count()) return false;
    for (TMenuWindow* w : State().Windows) {
        if (w->ParentItem() != parent) continue;
        const auto& entries = w->Entries();
        auto it = std::find(entries.begin(), entries.end(), parent->Items(index));
        if (it == entries.end()) return false;
        TRect r = w->EntryRect(static_cast<int>(it - entries.begin()));
        TPoint tl = w->ClientToScreen({r.Left, r.Top});
        rect = Bounds(tl.X, tl.Y, r.Width(), r.Height());
        return true;
    }
    return false;
}

// Closes all levels and clears the state. It does nothing when no menu is open, so callers need
// not check first.
void EndTracking() {
    TTrackState& s = State();
    if (!s.Active) return;
    CloseWindowsFrom(0);
    // Kept aside because the reset clears it. The redraw follows the reset, so that
    // MenuBarSelection already answers -1 when the bar is painted.
    TCustomForm* bar = s.BarForm;
    s = TTrackState{};
    RedrawBar(bar);
}

// ---- input ----

void MenuWindowMouse(TMenuWindow*, UINT msg, TPoint screen) {
    TTrackState& s = State();
    if (!s.Active) return;
    // The window that got the message is ignored, as the capture sends mouse input to the
    // outermost one; the point alone decides the level.
    int level = LevelAt(screen);
    if (level >= 0) {
        TMenuWindow* w = s.Windows[static_cast<std::size_t>(level)];
        int entry = w->EntryAt(w->ScreenToClient(screen));
        if (msg == WM_MOUSEMOVE) {
            // Over a separator or the border, the selection and an open submenu stay as they are.
            if (entry < 0) return;
            w->SetSelected(entry);
            auto l = static_cast<std::size_t>(level);
            // Submenus follow the pointer: a sibling's submenu closes, this one's opens.
            if (s.Windows.size() > l + 1 && s.Windows[l + 1]->ParentItem() == w->Entries()[static_cast<std::size_t>(entry)])
                return;
            CloseWindowsFrom(l + 1);
            OpenSubmenu(l, false);
        } else if (msg == WM_LBUTTONUP && entry >= 0) {
            // Entries are chosen on release; a press inside a level has no effect.
            Choose(w->Entries()[static_cast<std::size_t>(entry)]);
        }
        return;
    }
    int bar = BarItemAtScreen(screen);
    if (bar >= 0) {
        // Moving along the bar switches menus while one is dropped. The test against BarIndex
        // keeps each further move on the same entry from reopening its menu.
        if (msg == WM_MOUSEMOVE && bar != s.BarIndex && !s.Windows.empty()) DropBarMenu(bar, false);
        else if (msg == WM_LBUTTONDOWN) {
            // A press on the entry whose menu is open closes it, so the bar entry works as a
            // toggle.
            if (bar == s.BarIndex && !s.Windows.empty()) EndTracking();
            else DropBarMenu(bar, false);
        }
        return;
    }
    // A press outside every menu closes it.
    if (msg == WM_LBUTTONDOWN) EndTracking();
}

// Offers a key to the open menu. The result is true even for a key the menu has no use for, and
// false when no menu is open.
bool TrackKey(Word key) {
    TTrackState& s = State();
    if (!s.Active) return false;
    if (s.Windows.empty()) {
        // Only the bar entry is selected (F10).
        switch (key) {
        case VK_LEFT: s.BarIndex = NextBarIndex(s.BarIndex, -1); RedrawBar(s.BarForm); break;
        case VK_RIGHT: s.BarIndex = NextBarIndex(s.BarIndex, 1); RedrawBar(s.BarForm); break;
        case VK_DOWN:
        case VK_UP:
        case VK_RETURN: {
            TMainMenu* menu = s.BarForm ? FormMainMenu(*s.BarForm) : nullptr;
            // A bar entry without children acts at once; the others drop their menu with its first
            // entry selected.
            if (menu && s.BarIndex >= 0 && menu->Items()->Items(s.BarIndex)->Count() == 0) Choose(menu->Items()->Items(s.BarIndex));
            else DropBarMenu(s.BarIndex, true);
            break;
        }
        case VK_ESCAPE:
        case VK_MENU:
        case VK_F10: EndTracking(); break;
        default:
            if (TMainMenu* menu = s.BarForm ? FormMainMenu(*s.BarForm) : nullptr) {
                char32_t ch = VirtualKeyToChar(key, false, false);
                for (int i = 0; i < menu->Items()->Count(); ++i) {
                    TMenuItem* item = menu->Items()->Items(i);
                    // The first visible entry whose accelerator matches wins. A key that yields no
                    // character matches none.
                    if (ch && item->Visible() && IsAccel(ch, item->Caption())) {
                        if (item->Count() == 0) Choose(item);
                        else DropBarMenu(i, true);
                        break;
                    }
                }
            }
            break;
        }
        return true;
    }
    std::size_t last = s.Windows.size() - 1;
    // Keys work on the innermost level.
    TMenuWindow* w = s.Windows[last];
    switch (key) {
    // No selection counts as entry 0, so that Up wraps to the last entry: with 5 entries, 0 - 1
    // gives 4, whereas starting from -1 would give 3.
    case VK_UP: w->SetSelected(w->NextSelectable(w->Selected() < 0 ? 0 : w->Selected(), -1)); break;
    case VK_DOWN: w->SetSelected(w->NextSelectable(w->Selected(), 1)); break;
    case VK_HOME: w->SetSelected(w->NextSelectable(-1, 1)); break;
    case VK_END: w->SetSelected(w->NextSelectable(0, -1)); break;
    case VK_RIGHT: {
        int sel = w->Selected();
        // Right on an entry without children moves on to the next bar entry, from whatever depth;
        // a menu without a bar ignores it.
        if (sel >= 0 && w->Entries()[static_cast<std::size_t>(sel)]->Count() > 0) OpenSubmenu(last, true);
        else if (s.BarForm) DropBarMenu(NextBarIndex(s.BarIndex, 1), true);
        break;
    }
    case VK_LEFT:
        // Left in a submenu goes back to its parent level, which has kept its selection.
        if (last > 0) CloseWindowsFrom(last);
        else if (s.BarForm) DropBarMenu(NextBarIndex(s.BarIndex, -1), true);
        break;
    case VK_RETURN: {
        int sel = w->Selected();
        if (sel < 0) break;
        TMenuItem* item = w->Entries()[static_cast<std::size_t>(sel)];
        if (item->Count() > 0) OpenSubmenu(last, true);
        else Choose(item);
        break;
    }
    case VK_ESCAPE:
        // Escape goes back one step at a time: a submenu closes, then the dropped menu with its
        // bar entry still selected, and the next Escape is handled by the bar branch above.
        if (last > 0) CloseWindowsFrom(last);
        else if (s.BarForm) {
            CloseWindowsFrom(0);
            RedrawBar(s.BarForm);
        } else EndTracking();
        break;
    case VK_MENU:
    case VK_F10: EndTracking(); break;
    default: {
        char32_t ch = VirtualKeyToChar(key, false, false);
        if (!ch) break;
        const auto& entries = w->Entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i]->IsLine() && IsAccel(ch, entries[i]->Caption())) {
                // The selection is set first because OpenSubmenu reads it. A disabled match stays
                // selected and the menu stays open.
                w->SetSelected(static_cast<int>(i));
                if (entries[i]->Count() > 0) OpenSubmenu(last, true);
                else Choose(entries[i]);
                break;
            }
        }
        break;
    }
    }
    return true;
}

// ---- bookkeeping ----

void MenuItemGone(TMenuItem* item) {
    TTrackState& s = State();
    if (!s.Active) return;
    // Meeting Root on the way up means the item is Root or lies beneath it, and an open level may
    // hold a pointer to it. The whole menu closes, not just one level.
    for (const TMenuItem* p = item; p; p = p->Parent())
        if (p == s.Root) {
            EndTracking();
            return;
        }
}

void MenuGone(TMenu* menu) {
    if (State().Active && State().Menu == menu) EndTracking();
}

// The levels hold lists of their visible items, made when they were built, and would go on showing
// those without a Rebuild.
void MenuContentChanged(TMenu* menu) {
    TTrackState& s = State();
    if (!s.Active || s.Menu != menu) return;
    for (TMenuWindow* w : s.Windows) w->Rebuild();
}

void WindowGone(HWND window) {
    if (State().Active && State().Window == window) EndTracking();
    ForgetWindowMenu(window);
}

// ---- the menu bar ----

TMainMenu* FormMainMenu(const TCustomForm& form) { return dynamic_cast<TMainMenu*>(form.Menu()); }

Integer MenuBarHeight(TCustomForm& form) { return FormMainMenu(form) ? GetSystemMetrics(SM_CYMENU) : 0; }

// The bar lies directly above the client area, in window coordinates. With the window at (100,
// 100), the client origin at (104, 142) and a menu height of 19, it spans y 23 to 42 and starts at
// x 4.
TRect MenuBarRect(TCustomForm& form) {
    if (!FormMainMenu(form) || !form.HandleAllocated()) return {};
    TRect wr;
    GetWindowRect(form.Handle(), wr);
    TPoint origin{0, 0};
    ClientToScreen(form.Handle(), origin);
    Integer left = origin.X - wr.Left, top = origin.Y - wr.Top;
    Integer h = MenuBarHeight(form);
    return {left, top - h, left + form.ClientWidth(), top};
}

namespace {
// Gives one rectangle for each entry, an empty one if the entry is hidden, so that position i here
// is also entry i of menu->Items().
std::vector<TRect> BarLayout(TCustomForm& form) {
    std::vector<TRect> rects;
    TMainMenu* menu = FormMainMenu(form);
    TRect bar = MenuBarRect(form);
    if (!menu || bar.IsEmpty()) return rects;
    // Serves text measuring alone, so one pixel is enough. The inner block makes the canvas go
    // before its surface is destroyed.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    {
        TCanvas canvas(scratch);
        canvas.Font()->Assign(Screen().MenuFont());
        Integer x = bar.Left;
        for (int i = 0; i < menu->Items()->Count(); ++i) {
            TMenuItem* item = menu->Items()->Items(i);
            if (!item->Visible()) {
                rects.push_back({});
                continue;
            }
            Integer w = canvas.TextWidth(StripHotkey(item->Caption())) + 2 * cBarItemPadding;
            // The last row is left free for the line along the bottom of the bar. A caption 30
            // pixels wide makes an entry of 30 + 2 * 7 = 44.
            rects.push_back({x, bar.Top, x + w, bar.Bottom - 1});
            x += w;
        }
    }
    cairo_surface_destroy(scratch);
    return rects;
}
} // namespace

TRect MenuBarItemRect(TCustomForm& form, int index) {
    std::vector<TRect> rects = BarLayout(form);
    return index >= 0 && index < static_cast<int>(rects.size()) ? rects[static_cast<std::size_t>(index)] : TRect{};
}

int MenuBarItemAt(TCustomForm& form, TPoint windowPos) {
    std::vector<TRect> rects = BarLayout(form);
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].Contains(windowPos)) return static_cast<int>(i);
    return -1;
}

int MenuBarSelection(const TCustomForm& form) {
    const TTrackState& s = State();
    return s.Active && s.BarForm == &form ? s.BarIndex : -1;
}

void PaintMenuBar(TCustomForm& form, TCanvas& c) {
    TMainMenu* menu = FormMainMenu(form);
    TRect bar = MenuBarRect(form);
    if (!menu || bar.IsEmpty()) return;
    c.FillSolidRect(bar, clMenu);
    // The bar's bottom line separates it from the client area, in the face colour's light.
    c.FillSolidRect({bar.Left, bar.Bottom - 1, bar.Right, bar.Bottom}, clBtnHighlight);
    c.Font()->Assign(Screen().MenuFont());
    c.Brush()->SetStyle(bsClear);
    std::vector<TRect> rects = BarLayout(form);
    int selected = MenuBarSelection(form);
    // An open level gives the selected entry the highlight colours; a bare selection gets a raised
    // edge instead.
    bool dropped = selected >= 0 && !State().Windows.empty();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        TMenuItem* item = menu->Items()->Items(static_cast<int>(i));
        if (!item->Visible()) continue;
        TRect r = rects[i];
        bool sel = static_cast<int>(i) == selected;
        if (sel) {
            c.FillSolidRect(r, dropped ? clHighlight : clMenu);
            if (!dropped) DrawEdge(c, TRect(r), BDR_RAISEDINNER, BF_RECT);
        }
        c.Brush()->SetStyle(bsClear);
        // Disabled text is drawn twice, light and one pixel down and right, then grey on top,
        // which makes it look embossed.
        if (!item->Enabled()) {
            TRect e = r;
            OffsetRect(e, 1, 1);
            c.Font()->SetColor(clBtnHighlight);
            DrawText(c, item->Caption(), e, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
            c.Font()->SetColor(clGrayText);
        } else {
            c.Font()->SetColor(sel && dropped ? clHighlightText : clMenuText);
        }
        DrawText(c, item->Caption(), r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
}

} // namespace vcl::detail
