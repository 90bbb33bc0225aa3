/*
 * Shows a row of tabs with one page below it and lets mouse, arrow keys, Ctrl+Tab and caption
 * accelerators choose the page. Parentage drives membership: a sheet that gets or loses the
 * control as parent causes CM_CONTROLCHANGE, which keeps FPages and the sheet's back pointer in
 * step. User input goes through UserSelect, which asks OnChanging, switches and fires OnChange;
 * code that sets the active page skips both events. Either way ShowActive swaps the visible sheet
 * and moves the focus. Page indexes count all sheets, tab indexes just those whose tab is visible,
 * and layout, painting and hit testing share TabRect.
 */
#include "ui/stdctrls/pagectrl.h"

#include <algorithm>

#include "graphics/drawtext.h"
#include "graphics/fonts.h"
#include "ui/controls/publish.h"
#include "ui/core/queue.h"
#include "ui/core/windows.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/look.h"
#include "ui/stdctrls/textutil.h"

namespace vcl {

// ---- TTabSheet ----

TTabSheet::TTabSheet(TComponent* owner) : TCustomControl(owner) {
    FControlStyle.Include(csAcceptsControls);
    SetAlign(alClient);
    // A sheet starts hidden; ShowActive makes it visible when it becomes the active page.
    TControl::SetVisible(false);
}

TTabSheet::~TTabSheet() = default;

void TTabSheet::BeforeDestruction() {
    // Leaves the page control while the sheet is still whole, since RemovePage may activate
    // another page in its place. If the page control was destroyed first, its destructor has
    // already cleared the pointer.
    if (FPageControl) FPageControl->RemovePage(this);
    TCustomControl::BeforeDestruction();
}

// Changing the parent is enough: the CM_CONTROLCHANGE that follows puts the sheet into FPages or
// takes it out.
void TTabSheet::SetPageControl(TPageControl* value) { SetParent(value); }

Integer TTabSheet::PageIndex() const {
    if (!FPageControl) return -1;
    auto& pages = FPageControl->FPages;
    return static_cast<Integer>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(Integer value) {
    if (FPageControl) FPageControl->MovePage(this, value);
}

Integer TTabSheet::TabIndex() const {
    // With pages A, B and C and B's tab hidden, C has page index 2 but tab index 1, and B has tab
    // index -1.
    if (!FPageControl || !FTabVisible) return -1;
    Integer index = 0;
    for (TTabSheet* p : FPageControl->FPages) {
        if (p == this) return index;
        if (p->FTabVisible) ++index;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool value) {
    if (FTabVisible == value) return;
    // This concerns the tab alone; an active page whose tab is hidden stays the active page.
    FTabVisible = value;
    if (FPageControl) {
        FPageControl->Realign();
        FPageControl->Invalidate();
    }
}

void TTabSheet::SetImageIndex(Integer value) {
    if (FImageIndex == value) return;
    FImageIndex = value;
    if (FPageControl) FPageControl->Invalidate();
}

void TTabSheet::DoShow() { OnShow(this); }
void TTabSheet::DoHide() { OnHide(this); }

void TTabSheet::Paint() { Canvas()->FillSolidRect(ClientRect(), Color()); }

void TTabSheet::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_SHOWINGCHANGED:
        // The base class goes first, so the events fire after it has dealt with the change.
        TCustomControl::Dispatch(m);
        if (Showing()) DoShow();
        else DoHide();
        return;
    case CM_TEXTCHANGED:
        TCustomControl::Dispatch(m);
        // The tab's width follows its caption, so tabs to its right may move and the whole control
        // is repainted.
        if (FPageControl) FPageControl->Invalidate();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TTabSheet::Publish(TPublisher<TTabSheet>& p) {
    PublishControlProperties(p, {"Caption", "DragMode", "Enabled", "Font"});
    p.Property("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex).Default(-1);
    // The index is not stored because the order in which GetChildren hands out the pages already
    // carries it.
    p.Property("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex).Stored(false);
    PublishControlProperties(p, {"ParentFont", "ParentShowHint", "PopupMenu", "ShowHint"});
    p.Property("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible).Default(true);
    PublishControlProperties(p, {"OnContextPopup", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit"});
    p.Property("OnHide", &TTabSheet::GetOnHide, &TTabSheet::SetOnHide);
    PublishControlProperties(p, {"OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize"});
    p.Property("OnShow", &TTabSheet::GetOnShow, &TTabSheet::SetOnShow);
    PublishControlProperties(p, {"OnStartDrag"});
}

// ---- TPageControl ----

TPageControl::TPageControl(TComponent* owner) : TCustomControl(owner) {
    FControlStyle = TControlStyle{csDoubleClicks, csOpaque};
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
    // The image list calls this link when its pictures change, so the tabs repaint.
    FImageLink.OnChange = [this](TObject*) { Invalidate(); };
}

TPageControl::~TPageControl() {
    // Sheets that are destroyed after this must not call back into the page control, so their
    // pointers are cleared first. The image link is a member and has to be unregistered before it
    // goes.
    for (TTabSheet* p : FPages) p->FPageControl = nullptr;
    FPages.clear();
    FActivePage = nullptr;
    if (FImages) FImages->UnRegisterChanges(&FImageLink);
}

TTabSheet* TPageControl::Pages(int index) const {
    if (index < 0 || index >= PageCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FPages[static_cast<size_t>(index)];
}

void TPageControl::InsertPage(TTabSheet* page) {
    if (std::find(FPages.begin(), FPages.end(), page) != FPages.end()) return;
    FPages.push_back(page);
    page->FPageControl = this;
    // The first page added becomes active on its own. During loading this waits for Loaded, so
    // that an ActivePage from the form can take effect.
    if (!FActivePage && !IsLoading() && !page->IsLoading()) SetActivePage(page);
    Invalidate();
}

void TPageControl::RemovePage(TTabSheet* page) {
    auto it = std::find(FPages.begin(), FPages.end(), page);
    if (it == FPages.end()) return;
    // The successor is looked up before the erase, since the search starts from the page's
    // position. It takes the following page even if its tab is hidden, and wraps: removing C from
    // A, B, C gives A. A lone page finds itself, which the test below turns into no active page.
    TTabSheet* next = page == FActivePage && !IsDestroying() ? FindNextPage(page, true, false) : nullptr;
    FPages.erase(it);
    page->FPageControl = nullptr;
    if (page == FActivePage) {
        // Cleared before SetActivePage, so ShowActive gets no previous page and does not touch the
        // one that is leaving.
        FActivePage = nullptr;
        if (next && next != page) SetActivePage(next);
    }
    if (!IsDestroying()) Invalidate();
}

void TPageControl::MovePage(TTabSheet* page, int index) {
    auto it = std::find(FPages.begin(), FPages.end(), page);
    if (it == FPages.end()) return;
    FPages.erase(it);
    // The limit is taken after the erase, so the index is the final position: moving A to 2 in A,
    // B, C, D gives B, C, A, D, and moving it to 9 puts it last.
    index = std::clamp(index, 0, PageCount());
    FPages.insert(FPages.begin() + index, page);
    Invalidate();
}

std::vector<TTabSheet*> TPageControl::VisibleTabs() const {
    std::vector<TTabSheet*> tabs;
    for (TTabSheet* p : FPages)
        if (p->TabVisible()) tabs.push_back(p);
    return tabs;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // A page of another control is ignored, while null is accepted and leaves no page showing.
    if (page && page->FPageControl != this) return;
    if (page == FActivePage) return;
    TTabSheet* previous = FActivePage;
    FActivePage = page;
    ShowActive(previous);
}

void TPageControl::ShowActive(TTabSheet* previous) {
    TCustomForm* form = GetParentForm(this);
    // Noted before anything hides, because the form's active control changes once the focus moves.
    bool focusInside = form && previous && form->ActiveControl() && previous->ContainsControl(form->ActiveControl());
    // The focus leaves the page that goes before the page hides.
    if (focusInside && CanFocus()) SetFocus();
    // The new page is shown before the old one hides, so there is no moment with an empty page
    // area.
    if (FActivePage) {
        FActivePage->BringToFront();
        FActivePage->SetVisible(true);
    }
    // Goes over all pages rather than just `previous`, which is null after loading or after the
    // active page was removed.
    for (TTabSheet* p : FPages)
        if (p != FActivePage && p->Visible()) p->SetVisible(false);
    Realign();
    Invalidate();
    // If the focus was inside the old page, it moves on into the new one instead of staying on the
    // tabs.
    if (focusInside && FActivePage && FActivePage->CanFocus()) FActivePage->SelectNext(nullptr, true, true);
}

void TPageControl::SetActivePageIndex(Integer value) {
    // An index out of range leaves no active page, whereas SetTabIndex ignores one.
    SetActivePage(value >= 0 && value < PageCount() ? FPages[static_cast<size_t>(value)] : nullptr);
}

void TPageControl::SetTabIndex(Integer value) {
    std::vector<TTabSheet*> tabs = VisibleTabs();
    if (value >= 0 && value < static_cast<Integer>(tabs.size())) SetActivePage(tabs[static_cast<size_t>(value)]);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* page, bool goForward, bool checkTabVisible) const {
    int count = PageCount();
    if (count == 0) return nullptr;
    auto it = std::find(FPages.begin(), FPages.end(), page);
    // A page not in the list, such as null, starts just outside the row: forward tries page 0
    // first, backward the last one.
    int start = it == FPages.end() ? (goForward ? count - 1 : 0) : static_cast<int>(it - FPages.begin());
    int i = start;
    // Tries each page once and `page` itself last, so the result can be the page the search began
    // with. Null means there are no pages or, when tabs are checked, none with a visible tab.
    do {
        if (goForward) i = (i + 1) % count;
        else i = (i == 0 ? count : i) - 1;
        TTabSheet* candidate = FPages[static_cast<size_t>(i)];
        if (!checkTabVisible || candidate->TabVisible()) return candidate;
    } while (i != start);
    return nullptr;
}

bool TPageControl::CanChange() {
    bool allow = true;
    OnChanging(this, allow);
    return allow;
}

void TPageControl::Change() { OnChange(this); }

void TPageControl::UserSelect(TTabSheet* page) {
    if (!page || page == FActivePage) return;
    // An OnChanging handler may destroy this control, so the guard is asked before any member is
    // used again. OnChange fires after the switch and sees the new active page.
    TAliveGuard alive(*this);
    if (!CanChange() || !alive.Alive()) return;
    SetActivePage(page);
    Change();
}

void TPageControl::SelectNextPage(bool goForward) {
    TTabSheet* page = FindNextPage(FActivePage, goForward, true);
    if (page && page != FActivePage) UserSelect(page);
}

void TPageControl::SetImages(TCustomImageList* value) {
    if (FImages == value) return;
    if (FImages) {
        FImages->UnRegisterChanges(&FImageLink);
        FImages->RemoveFreeNotification(this);
    }
    FImages = value;
    if (value) {
        value->RegisterChanges(&FImageLink);
        // The free notification lets Notification drop the pointer if the image list is destroyed
        // first.
        value->FreeNotification(this);
    }
    Realign();
    Invalidate();
}

void TPageControl::SetTabHeight(Integer value) {
    FTabHeight = std::max<Integer>(0, value);
    // The row height decides where the pages begin, so they are laid out again; SetTabWidth moves
    // just the tabs and needs a repaint only.
    Realign();
    Invalidate();
}

void TPageControl::SetTabWidth(Integer value) {
    FTabWidth = std::max<Integer>(0, value);
    Invalidate();
}

void TPageControl::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == FImages) {
        FImages = nullptr;
        Invalidate();
    }
}

Integer TPageControl::TabRowHeight() const {
    if (FTabHeight > 0) return FTabHeight;
    Integer text = GetTextMetrics(*Font()).tmHeight + 5;
    // A text height of 13 gives a row of 18; pictures 16 high raise it to 20.
    if (FImages) text = std::max(text, FImages->Height() + 4);
    return text;
}

Integer TPageControl::TabExtent(const TTabSheet* page) const {
    if (FTabWidth > 0) return FTabWidth;
    // The caption is measured without its accelerator mark. A 40 pixel caption gives 52, and a
    // picture 16 wide makes it 71. A fixed TabWidth overrides both.
    Integer w = TextExtentOf(*Font(), StripHotkey(page->Caption())).cx + 12;
    if (FImages && page->ImageIndex() >= 0) w += FImages->Width() + 3;
    return w;
}

TRect TPageControl::TabRect(Integer tabIndex) const {
    std::vector<TTabSheet*> tabs = VisibleTabs();
    if (tabIndex < 0 || tabIndex >= static_cast<Integer>(tabs.size())) return {};
    Integer x = 2, row = TabRowHeight();
    for (Integer i = 0; i < tabIndex; ++i) x += TabExtent(tabs[static_cast<size_t>(i)]);
    // With tabs 50 and 60 wide and a row of 18, tab 1 is {52, 2, 112, 20}. As the active tab it
    // grows to {50, 0, 114, 21}, over its neighbours and one pixel into the page frame.
    TRect r{x, 2, x + TabExtent(tabs[static_cast<size_t>(tabIndex)]), row + 2};
    if (tabs[static_cast<size_t>(tabIndex)] == FActivePage) r = {r.Left - 2, 0, r.Right + 2, r.Bottom + 1};
    return r;
}

Integer TPageControl::IndexOfTabAt(Integer x, Integer y) const {
    Integer active = TabIndex();
    // The selected tab lies over its neighbours.
    if (active >= 0 && TabRect(active).Contains({x, y})) return active;
    std::vector<TTabSheet*> tabs = VisibleTabs();
    for (Integer i = 0; i < static_cast<Integer>(tabs.size()); ++i)
        if (TabRect(i).Contains({x, y})) return i;
    return -1;
}

TRect TPageControl::DisplayRect() const {
    TRect r = ClientRect();
    // The 2 is the gap above unselected tabs, so the frame starts exactly at their bottom edge.
    r.Top += TabRowHeight() + 2;
    return r;
}

void TPageControl::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    // Replaces the base class's rectangle: pages aligned to the client area fill the frame less 4
    // pixels a side. A client area of 289 by 193 with a row of 18 gives {4, 24, 285, 189}.
    rect = DisplayRect();
    InflateRect(rect, -4, -4);
}

void TPageControl::Paint() {
    TCanvas* c = Canvas();
    TRect client = ClientRect();
    c->FillSolidRect(client, Color());
    Integer active = TabIndex();
    TRect selected = active >= 0 ? TabRect(active) : TRect{};
    TRect frame = DisplayRect();
    theme::DrawPageFrame(*c, frame, selected);
    std::vector<TTabSheet*> tabs = VisibleTabs();
    c->Font()->Assign(Font());
    auto drawTab = [&](Integer i) {
        TTabSheet* page = tabs[static_cast<size_t>(i)];
        TRect r = TabRect(i);
        bool isActive = page == FActivePage;
        theme::DrawTab(*c, isActive ? TRect{r.Left, r.Top, r.Right, r.Bottom + 1} : r);
        TRect content = r;
        // Takes back the growth at the sides and bottom, so the caption does not shift sideways
        // when its tab is selected. The top stays at 0 instead of 2, which centres the text one
        // pixel higher.
        if (isActive) content = {r.Left + 2, r.Top, r.Right - 2, r.Bottom - 1};
        Integer x = content.Left + 6;
        if (FImages && page->ImageIndex() >= 0) {
            FImages->Draw(*c, x, content.Top + (content.Height() - FImages->Height()) / 2, page->ImageIndex(), Enabled());
            x += FImages->Width() + 3;
        }
        TRect text{x, content.Top, content.Right - 4, content.Bottom};
        c->Brush()->SetStyle(bsClear);
        Cardinal flags = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
        if (Enabled() && page->Enabled()) {
            // Set for every enabled tab, as drawing a disabled one may leave another colour in the
            // canvas font.
            c->Font()->SetColor(Font()->Color());
            DrawText(*c, page->Caption(), text, flags);
        } else {
            theme::DrawDisabledText(*c, page->Caption(), text, flags);
        }
        c->Brush()->SetStyle(bsSolid);
        if (isActive && Focused()) {
            TRect focus{content.Left + 3, content.Top + 3, content.Right - 3, content.Bottom - 2};
            theme::DrawFocusRect(*c, focus);
        }
    };
    // The active tab is drawn last because it overlaps its neighbours and the frame's top line.
    for (Integer i = 0; i < static_cast<Integer>(tabs.size()); ++i)
        if (i != active) drawTab(i);
    if (active >= 0) drawTab(active);
}

void TPageControl::Loaded() {
    TCustomControl::Loaded();
    if (!FActivePage) {
        std::vector<TTabSheet*> tabs = VisibleTabs();
        // Assigned directly, since ShowActive runs next in any case and also has to show an active
        // page that was set during loading. No change events fire.
        if (!tabs.empty()) FActivePage = tabs.front();
    }
    ShowActive(nullptr);
}

void TPageControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const {
    // Pages go first and in tab order, so that a saved form restores that order; the second loop
    // skips them to avoid handing them out twice.
    for (TTabSheet* p : FPages)
        if (p->Owner() == root) proc(p);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->Owner() == root && std::find(FPages.begin(), FPages.end(), c) == FPages.end()) proc(c);
    }
}

void TPageControl::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_CONTROLCHANGE: {
        auto* control = reinterpret_cast<TControl*>(m.WParam);
        if (auto* page = dynamic_cast<TTabSheet*>(control)) {
            // A non-zero LParam means the control was added, zero that it was removed. Repeats do
            // no harm, as InsertPage ignores a known page and RemovePage an unknown one.
            if (m.LParam) InsertPage(page);
            else RemovePage(page);
        }
        TCustomControl::Dispatch(m);
        return;
    }
    case CM_DIALOGKEY: {
        TWMKey key(m);
        HWND focus = GetFocus();
        // Ctrl+Tab works from the tabs and from any window inside the pages. A negative
        // GetKeyState means the key is held, so Shift turns the direction round.
        bool inside = HandleAllocated() && (Focused() || IsChild(Handle(), focus));
        if (inside && key.CharCode() == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
            SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
            m.Result = 1;
            return;
        }
        break;
    }
    case CM_DIALOGCHAR: {
        TWMChar key(m);
        for (TTabSheet* page : VisibleTabs())
            if (IsAccel(key.CharCode(), page->Caption()) && CanFocus()) {
                m.Result = 1;
                UserSelect(page);
                return;
            }
        break;
    }
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(m);
        // The row height depends on the font, so the pages may have to move.
        Realign();
        Invalidate();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TPageControl::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    // Asks the dialog for the arrow keys, which would otherwise move the focus and not arrive as
    // WM_KEYDOWN.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Invalidate(); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        TPoint p = LParamToPoint(m.LParam);
        Integer index = IndexOfTabAt(p.X, p.Y);
        if (index < 0) break;
        // Focus is taken before the switch, so ShowActive no longer finds it inside the old page
        // and leaves it on the tabs.
        if (CanFocus() && !Focused()) SetFocus();
        UserSelect(VisibleTabs()[static_cast<size_t>(index)]);
        return;
    }
    case WM_KEYDOWN: {
        std::vector<TTabSheet*> tabs = VisibleTabs();
        Integer index = TabIndex();
        if (tabs.empty() || index < 0) break;
        if (m.WParam == VK_LEFT || m.WParam == VK_UP) {
            // The arrows stop at the first and last tab, where the key is still used up; Ctrl+Tab
            // wraps round through FindNextPage.
            if (index > 0) UserSelect(tabs[static_cast<size_t>(index - 1)]);
            return;
        }
        if (m.WParam == VK_RIGHT || m.WParam == VK_DOWN) {
            if (index + 1 < static_cast<Integer>(tabs.size())) UserSelect(tabs[static_cast<size_t>(index + 1)]);
            return;
        }
        break;
    }
    default: break;
    }
    TCustomControl::DefaultHandler(m);
}

void TPageControl::Publish(TPublisher<TPageControl>& p) {
    p.Property("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
    PublishControlProperties(p, {"Align", "Anchors", "BiDiMode", "DragCursor", "DragMode", "Enabled", "Font"});
    p.Property("Images", &TPageControl::Images, &TPageControl::SetImages);
    PublishControlProperties(p, {"ParentBiDiMode", "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint"});
    // A height or width of 0 stands for automatic size, worked out by TabRowHeight and TabExtent.
    p.Property("TabHeight", &TPageControl::TabHeight, &TPageControl::SetTabHeight).Default(0);
    PublishControlProperties(p, {"TabOrder", "TabStop"});
    p.Property("TabWidth", &TPageControl::TabWidth, &TPageControl::SetTabWidth).Default(0);
    PublishControlProperties(p, {"Visible"});
    p.Property("OnChange", &TPageControl::GetOnChange, &TPageControl::SetOnChange);
    p.Property("OnChanging", &TPageControl::GetOnChanging, &TPageControl::SetOnChanging);
    PublishControlProperties(p, {"OnContextPopup", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                                 "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize", "OnStartDrag"});
}

} // namespace vcl
