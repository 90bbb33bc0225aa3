/*
 * Ties a control to a window of its own and to the children inside it. A message enters at
 * MainWndProc and passes through WndProc, which settles focus and offers mouse messages to graphic
 * children, then Dispatch with its handlers, and DefaultHandler for the rest. Windows are created
 * parent first, by HandleNeeded or UpdateShowing, and UpdateBounds reads their position back into
 * the fields. The child lists run from back to front, so the last entry is topmost. Changes of
 * colour, font, hints and reading direction travel down to the children as messages.
 */
#include "ui/controls/wincontrol.h"

#include <algorithm>

#include "ui/controls/detail/controls_internal.h"
#include "ui/core/application.h"
#include "ui/core/metrics.h"
#include "ui/core/paint.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"
#include "ui/forms/form.h"

namespace vcl {

namespace {
template <typename T>
void EraseFrom(std::vector<T*>& list, const TControl* c) {
    // Does nothing when the control is not in the list. The others keep their order, which in the
    // child lists is the stacking order.
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}
} // namespace

TWinControl::TWinControl(TComponent* owner) : TControl(owner), FBrush(std::make_unique<TBrush>()) {
    // The brush erases the background, so it starts with the control's colour; CMColorChanged
    // keeps the two in step.
    FBrush->SetColor(Color());
}

// Takes the control apart while the object is still whole, since virtual calls from the destructor
// would no longer reach descendants. The focus leaves before the window goes, and the children are
// let go last. RemoveControl does not realign while the control is being destroyed.
void TWinControl::BeforeDestruction() {
    if (!IsDestroying()) Destroying();
    if (Parent()) RemoveFocus(true);
    if (FHandle) DestroyWindowHandle();
    // Children are freed by their owners; here they only lose their parent.
    while (!FWinControls.empty()) RemoveControl(FWinControls.back());
    while (!FControls.empty()) RemoveControl(FControls.back());
    TControl::BeforeDestruction();
}

TWinControl::~TWinControl() {
    if (FHandle) DestroyWindowHandle();
    // Covers children still listed, as when a constructor fails and BeforeDestruction never runs.
    // It sends no messages and only keeps them from pointing to a dead parent.
    for (TWinControl* c : FWinControls) c->FParent = nullptr;
    for (TControl* c : FControls) c->FParent = nullptr;
    FWinControls.clear();
    FControls.clear();
    FTabList.clear();
}

// ---- the window ----

HWND TWinControl::Handle() {
    // Asking for the handle creates the window. Code that only wants to know whether there is one
    // tests HandleAllocated instead.
    HandleNeeded();
    return FHandle;
}

void TWinControl::HandleNeeded() {
    if (FHandle) return;
    // The parent's window must come first, because CreateParams passes its handle as the parent of
    // this one.
    if (Parent()) Parent()->HandleNeeded();
    CreateHandle();
}

// Describes the window from the fields alone. GetClientRect and GetClientOrigin also call it when
// there is no window, just to learn the frame, so an override must not create anything or change
// state.
void TWinControl::CreateParams(TCreateParams& params) {
    params = {};
    params.Caption = FText;
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (FControlStyle.Contains(csAcceptsControls)) params.Style |= WS_CLIPCHILDREN;
    if (!Enabled()) params.Style |= WS_DISABLED;
    if (FTabStop) params.Style |= WS_TABSTOP;
    params.X = FLeft;
    params.Y = FTop;
    params.Width = FWidth;
    params.Height = FHeight;
    // Reads FHandle and not Handle(), which would create the parent's window even for a mere
    // measurement.
    if (Parent()) params.WndParent = Parent()->FHandle;
    else params.WndParent = FParentWindow;
    if (FControlStyle.Contains(csDoubleClicks)) params.WindowClassStyle |= CS_DBLCLKS;
    params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    // A child window cannot exist without a parent window; a window without WS_CHILD may go on
    // with none.
    if ((params.Style & WS_CHILD) && !params.WndParent)
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    CreateWindowHandle(params);
    if (!FHandle) throw EOutOfResources("Error creating window of " + ClassName());
    // Takes over the bounds the window really got, which may differ from those asked for.
    UpdateBounds();
}

void TWinControl::CreateWindowHandle(const TCreateParams& p) {
    // The window layer binds FHandle before the first message.
    CreateWindowEx(p.ExStyle, p.WinClassName, p.Caption, p.Style, p.X, p.Y, p.Width, p.Height, p.WndParent,
                   p.WindowClassStyle, this);
}

void TWinControl::CreateHandle() {
    if (FHandle) return;
    CreateWnd();
    // Keep the window's place among its siblings' windows.
    if (Parent() && FHandle) {
        auto& list = Parent()->FWinControls;
        // Looks for the nearest sibling in front that already has a window. With A, B, C, D from
        // back to front, when B is created and C has no window yet, B goes directly below D.
        auto it = std::find(list.begin(), list.end(), this);
        HWND after = nullptr;  // the window above this one
        for (auto above = it == list.end() ? list.end() : it + 1; above != list.end(); ++above)
            if ((*above)->FHandle) {
                after = (*above)->FHandle;
                break;
            }
        // Below the nearest window in front of it, or in front of all when none is.
        SetWindowPos(FHandle, after ? after : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // From now on GetClientRect answers from the window instead of from computed frame sizes, so
    // the children's anchor rules are taken again.
    for (TControl* c : FControls) c->UpdateAnchorRules();
    for (TWinControl* c : FWinControls) c->UpdateAnchorRules();
}

void TWinControl::DestroyWnd() {
    // The window's text lives in FText already; nothing to save back.
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
    // While this is set WMWindowPosChanged leaves the stored bounds alone, so messages sent during
    // the destruction cannot overwrite them.
    FControlState.Include(csDestroyingHandle);
    HWND h = FHandle;
    if (h) DestroyWindow(h);
    // Cleared only after DestroyWindow, so handlers that run during it still find the handle.
    FHandle = nullptr;
    FShowing = false;
    FControlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    // Children go first so that each runs its own DestroyWnd while its window still exists. The
    // control objects and lists stay, ready for new windows.
    for (TWinControl* c : FWinControls) c->DestroyHandle();
    DestroyWnd();
}

void TWinControl::RecreateWnd() {
    // Without a window there is nothing to rebuild; the next creation reads the current settings
    // anyway.
    if (FHandle) Perform(CM_RECREATEWND);
}

void TWinControl::CMRecreateWnd(TMessage&) {
    // Has to be asked before the window goes, as the focus is lost with it.
    bool wasFocused = Focused();
    DestroyHandle();
    UpdateControlState();
    // UpdateControlState creates no window for a hidden control or under an ancestor that is not
    // showing, hence the test.
    if (wasFocused && FHandle) ::vcl::SetFocus(FHandle);
}

// Brings this window and, when it is to be shown, those below it in line with Visible. Children
// are brought up before this control shows itself. When it is hidden they are not visited and keep
// their own state.
void TWinControl::UpdateShowing() {
    bool show = Visible() && !FControlState.Contains(csReadingState);
    if (show) {
        if (!FHandle) CreateHandle();
        // A copy, because creating and showing a child runs handlers that may change the list.
        std::vector<TWinControl*> children = FWinControls;
        for (TWinControl* c : children) c->UpdateShowing();
    }
    if (FHandle && FShowing != show) {
        // Set before the message because CMShowingChanged reads it. If a handler throws, the old
        // value returns, so the next call tries again.
        FShowing = show;
        try {
            Perform(CM_SHOWINGCHANGED);
        } catch (...) {
            FShowing = !show;
            throw;
        }
    }
}

void TWinControl::UpdateControlState() {
    TWinControl* top = this;
    while (top->Parent()) {
        top = top->Parent();
        // Below a hidden ancestor nothing happens now; that ancestor's UpdateShowing walks down to
        // this control when it is shown.
        if (!top->Showing()) return;
    }
    // The topmost control must be a form or sit in a given parent window; otherwise there is no
    // place for a window yet.
    if (dynamic_cast<TCustomForm*>(top) || top->FParentWindow) UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::UpdateBounds() {
    if (!FHandle) return;
    TRect r;
    GetWindowRect(FHandle, r);
    // GetWindowRect gives screen coordinates, but a child's bounds count from its parent's client
    // area. A window at (150, 120) in a parent whose client area starts at (100, 80) gets Left 50
    // and Top 40.
    if (GetWindowLong(FHandle, GWL_STYLE) & WS_CHILD) {
        TPoint tl{r.Left, r.Top};
        ::vcl::ScreenToClient(GetParent(FHandle), tl);
        r = Bounds(tl.X, tl.Y, r.Width(), r.Height());
    }
    UpdateBoundsRect(r);
}

TRect TWinControl::GetClientRect() const {
    if (FHandle) {
        TRect r;
        ::vcl::GetClientRect(FHandle, r);
        return r;
    }
    // Without a window the size follows from the frame its styles would give: width 100 with 2 on
    // either side leaves 96. A frame wider than the control leaves 0, not a negative size.
    TCreateParams params;
    const_cast<TWinControl*>(this)->CreateParams(params);
    TRect insets = FrameInsets(params.Style, params.ExStyle);
    return {0, 0, std::max(0, FWidth - insets.Left - insets.Right), std::max(0, FHeight - insets.Top - insets.Bottom)};
}

TPoint TWinControl::GetClientOrigin() const {
    if (FHandle) {
        TPoint p{0, 0};
        ::vcl::ClientToScreen(FHandle, p);
        return p;
    }
    TCreateParams params;
    const_cast<TWinControl*>(this)->CreateParams(params);
    TRect insets = FrameInsets(params.Style, params.ExStyle);
    TPoint p = TControl::GetClientOrigin();
    return {p.X + insets.Left, p.Y + insets.Top};
}

void TWinControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
    // Unchanged bounds end here, so setting them again starts no new round of alignment.
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    bool sized = width != FWidth || height != FHeight;
    if (FHandle && !IsIconic(FHandle)) {
        // The fields are not set here: the window's own position and size messages bring the new
        // bounds back through UpdateBounds, and WMSize realigns the children.
        SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        FLeft = left;
        FTop = top;
        FWidth = width;
        FHeight = height;
        // Without a window no WM_SIZE will arrive, so the children are realigned directly.
        if (sized && !FHandle) Realign();
    }
    if (!FAnchorMove) UpdateAnchorRules();
    RequestAlign();
}

// ---- children ----

TControl* TWinControl::Controls(int index) const {
    // Graphic children are counted first: with three of them and two windowed ones, index 3 is the
    // first windowed child.
    int graphic = static_cast<int>(FControls.size());
    if (index < 0 || index >= ControlCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (index < graphic) return FControls[static_cast<size_t>(index)];
    return FWinControls[static_cast<size_t>(index - graphic)];
}

void TWinControl::InsertControl(TControl* c) {
    // Null and a control already in this parent are ignored. The control is not taken out of
    // another parent's lists, so that has to happen before.
    if (!c || c->FParent == this) return;
    c->FParent = this;
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        FWinControls.push_back(w);
        // The tab order is a list of its own; SetChildZOrder changes only the stacking.
        FTabList.push_back(w);
    } else {
        FControls.push_back(c);
    }
    // While properties are being read, the child neither takes over the parent's values nor gets a
    // window here.
    if (!c->FControlState.Contains(csReadingState) && !c->ComponentState().Contains(csReading)) {
        // Each handler copies the parent's value only if the child follows its parent in that
        // respect. They run before UpdateControlState, so a new window starts with the final
        // colour and font.
        c->Perform(CM_PARENTCOLORCHANGED);
        c->Perform(CM_PARENTFONTCHANGED);
        c->Perform(CM_PARENTSHOWHINTCHANGED);
        c->Perform(CM_PARENTBIDIMODECHANGED);
        if (dynamic_cast<TWinControl*>(c)) UpdateControlState();
        else if (FHandle) c->Invalidate();
        AlignControl(c);
    }
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(c), 1);
}

void TWinControl::RemoveControl(TControl* c) {
    if (!c || c->FParent != this) return;
    // Sent while the child is still in the list, just as the insertion is announced once it is
    // there; the last argument is 0 for leaving and 1 for joining.
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(c), 0);
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        // Focus and window are dealt with while the parent link still stands.
        w->RemoveFocus(true);
        w->DestroyHandle();
        EraseFrom(FWinControls, c);
        EraseFrom(FTabList, c);
    } else {
        // InvalidateArea finds the window through the parent, so it must run before FParent is
        // cleared.
        if (FHandle) c->InvalidateArea();
        EraseFrom(FControls, c);
    }
    c->FParent = nullptr;
    if (!IsDestroying()) Realign();
}

bool TWinControl::ContainsControl(const TControl* c) const {
    // The walk begins at the control itself, so a control contains itself; null is contained
    // nowhere.
    for (; c; c = c->FParent)
        if (c == this) return true;
    return false;
}

// Returns the frontmost direct child at a point in client coordinates, or null. It does not look
// into grandchildren.
TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) const {
    auto hit = [&](TControl* c) {
        if (!c->Visible() || (!allowDisabled && !c->Enabled())) return false;
        TRect r = c->BoundsRect();
        if (!r.Contains(pos)) return false;
        // The child gets the point in its own coordinates: (30, 25) in a child at (20, 10) is (10,
        // 15). Its answer to CM_HITTEST decides, so it can refuse the point.
        TPoint local{pos.X - r.Left, pos.Y - r.Top};
        return c->Perform(CM_HITTEST, 0, PointToLParam(local)) != 0;
    };
    // Windowed children lie in front of graphic ones, which are only pixels of this window. Each
    // list is walked from its end, the front.
    if (allowWinControls)
        for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
            if (hit(*it)) return *it;
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
        if (hit(*it)) return *it;
    return nullptr;
}

TControl* TWinControl::FindChildControl(const std::string& name) const {
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // Upper and lower case count as equal for the letters a to z only. The equal length
        // checked first keeps the comparison within both names.
        if (c->Name().size() == name.size() &&
            std::equal(name.begin(), name.end(), c->Name().begin(), [](char a, char b) {
                auto up = [](char x) { return (x >= 'a' && x <= 'z') ? static_cast<char>(x - 32) : x; };
                return up(a) == up(b);
            }))
            return c;
    }
    return nullptr;
}

void TWinControl::Broadcast(TMessage& m) {
    // The first child that leaves a nonzero result ends the round, so the result must be 0 on
    // entry. The count is read anew each time because a handler may change it.
    for (int i = 0; i < ControlCount(); ++i) {
        Controls(i)->WindowProc()(m);
        if (m.Result != 0) return;
    }
}

void TWinControl::NotifyControls(UINT msg) {
    // Collects the children first, as handlers may add or reorder them. Unlike Broadcast, a
    // child's result does not stop the round.
    std::vector<TControl*> children;
    for (int i = 0; i < ControlCount(); ++i) children.push_back(Controls(i));
    for (TControl* c : children)
        if (ContainsControl(c)) c->Perform(msg);
}

void TWinControl::SetChildZOrder(TControl* c, bool topMost) {
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        // The end of the list is the front. The window, if there is one, is moved as well so that
        // list and screen agree.
        EraseFrom(FWinControls, c);
        if (topMost) FWinControls.push_back(w);
        else FWinControls.insert(FWinControls.begin(), w);
        if (w->FHandle)
            SetWindowPos(w->FHandle, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        EraseFrom(FControls, c);
        if (topMost) FControls.push_back(c);
        else FControls.insert(FControls.begin(), c);
        c->Invalidate();
    }
}

void TWinControl::SetZOrder(bool topMost) {
    if (Parent()) {
        Parent()->SetChildZOrder(this, topMost);
    } else if (FHandle) {
        SetWindowPos(FHandle, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
}

void TWinControl::ShowControl(TControl*) {
    // Passes itself on, not the control it was given, so each ancestor hears about its own direct
    // child.
    if (Parent()) Parent()->ShowControl(this);
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const {
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // Children that belong to another owner are left out. The rest come in the order of
        // Controls, from back to front within each kind.
        if (c->Owner() == root) proc(c);
    }
}

void TWinControl::Loaded() {
    TControl::Loaded();
    if (FHandle) UpdateBounds();
    if (FControlState.Contains(csAlignmentNeeded) || ControlCount() > 0) Realign();
}

// ---- painting ----

void TWinControl::Invalidate() {
    // For an opaque control the background is not erased first, which avoids flicker.
    if (FHandle) InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
    if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

// ---- the message path ----

void TWinControl::MainWndProc(TMessage& m) {
    // A handler may free this control, and the counter goes with it, so the guard is asked before
    // each use. The counter tells nested messages apart: contexts are released only at depth 0, so
    // an inner message cannot take away what an outer one is drawing with.
    TAliveGuard alive(*this);
    ++FMessageDepth;
    try {
        if (WindowProc()) WindowProc()(m);
        else WndProc(m);
    } catch (const Exception&) {
        // Counted down before the error is reported, because the report may itself run messages
        // for this control. Library exceptions end here; others go on to the caller.
        if (alive.Alive()) --FMessageDepth;
        Application().HandleException(this);
        if (alive.Alive() && FMessageDepth == 0) FreeDeviceContexts();
        return;
    } catch (...) {
        if (alive.Alive()) --FMessageDepth;
        throw;
    }
    if (!alive.Alive()) return;
    if (--FMessageDepth == 0) FreeDeviceContexts();
}

bool TWinControl::IsControlMouseMsg(TMessage& m) {
    TControl* control = nullptr;
    TPoint pos = LParamToPoint(m.LParam);
    // Under capture only the child that holds it gets the message, whatever lies under the
    // pointer. If the window itself holds the capture, no child does.
    if (GetCapture() == FHandle) {
        TControl* capture = detail::GetCaptureControl();
        if (capture && capture != this && capture->Parent() == this) control = capture;
    } else {
        control = ControlAtPos(pos, false);
    }
    if (!control) return false;
    // Under capture the point may lie outside the child: x 15 with Left 40 becomes -25.
    TPoint local{pos.X - control->Left(), pos.Y - control->Top()};
    m.Result = control->Perform(m.Msg, m.WParam, PointToLParam(local));
    return true;
}

void TWinControl::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_SETFOCUS: {
        TCustomForm* form = GetParentForm(this);
        // If the form turns the focus down, the message ends here and WMSetFocus never runs.
        if (form && !form->SetFocusedControl(this)) return;
        break;
    }
    case WM_KILLFOCUS:
        if (FControlState.Contains(csFocusing)) return;
        break;
    case WM_NCHITTEST: {
        TControl::WndProc(m);
        // A window that lets the mouse through still counts as hit where a graphic child lies, or
        // that child would get no mouse messages. The point comes in screen coordinates here.
        if (m.Result == HTTRANSPARENT && ControlAtPos(ScreenToClient(LParamToPoint(m.LParam)), false)) m.Result = HTCLIENT;
        return;
    }
    case WM_CANCELMODE:
        // A graphic child that holds the capture is told first so that it can end its press; the
        // window then handles the message itself.
        if (GetCapture() == FHandle)
            if (TControl* capture = detail::GetCaptureControl(); capture && capture != this && capture->Parent() == this)
                capture->Perform(WM_CANCELMODE);
        break;
    default:
        // The wheel is kept out because its position is in screen coordinates, while
        // IsControlMouseMsg expects client coordinates.
        if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST && m.Msg != WM_MOUSEWHEEL) {
            if (IsControlMouseMsg(m)) {
                // The default processing of the window still applies (a right button up
                // becomes WM_CONTEXTMENU for the parent to hand on).
                if (m.Result == 0 && FHandle) DefWindowProc(FHandle, m.Msg, m.WParam, m.LParam);
                return;
            }
        } else if (m.Msg >= WM_KEYFIRST && m.Msg <= WM_KEYLAST) {
            // During a drag keys are swallowed before any key handler sees them.
            if (Dragging()) return;
        }
        break;
    }
    TControl::WndProc(m);
}

void TWinControl::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_SIZE: WMSize(m); return;
    case WM_MOVE: WMMove(m); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(m); return;
    case WM_SETFOCUS: WMSetFocus(m); return;
    case WM_KILLFOCUS: WMKillFocus(m); return;
    case WM_SETCURSOR: WMSetCursor(m); return;
    case WM_ERASEBKGND: WMEraseBkgnd(m); return;
    case WM_PAINT: PaintHandler(m); return;
    case WM_NCDESTROY: WMNCDestroy(m); return;
    case WM_CONTEXTMENU: WMContextMenu(m); return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The key methods return true when the key is used up; only then is the default processing
        // left out.
        if (!DoKeyDown(m)) DefaultHandler(m);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (!DoKeyUp(m)) DefaultHandler(m);
        return;
    case WM_CHAR:
        if (!DoKeyPress(m)) DefaultHandler(m);
        return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(m); return;
    case CN_CHAR: CNChar(m); return;
    case CN_SYSCHAR: CNSysChar(m); return;
    case CN_KEYUP: m.Result = 0; return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(m); return;
    case CM_VISIBLECHANGED: CMVisibleChanged(m); return;
    case CM_SHOWINGCHANGED: CMShowingChanged(m); return;
    case CM_COLORCHANGED: CMColorChanged(m); return;
    case CM_FONTCHANGED: CMFontChanged(m); return;
    case CM_SHOWHINTCHANGED: CMShowHintChanged(m); return;
    case CM_BIDIMODECHANGED: CMBiDiModeChanged(m); return;
    case CM_CURSORCHANGED: CMCursorChanged(m); return;
    case CM_DIALOGKEY: CMDialogKey(m); return;
    case CM_DIALOGCHAR: CMDialogChar(m); return;
    case CM_ENTER: CMEnter(m); return;
    case CM_EXIT: CMExit(m); return;
    case CM_CHILDKEY: CMChildKey(m); return;
    case CM_RECREATEWND: CMRecreateWnd(m); return;
    default: break;
    }
    TControl::Dispatch(m);
}

void TWinControl::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: TControl::DefaultHandler(m); return;
    case WM_SETTEXT:
        // The base class stores the text and sets the result. The return keeps the last lines from
        // replacing that result with the window's.
        TControl::DefaultHandler(m);
        // The window shows the text too (a form's title bar).
        if (FHandle) DefWindowProc(FHandle, m.Msg, m.WParam, m.LParam);
        return;
    default: break;
    }
    if (FHandle) m.Result = DefWindowProc(FHandle, m.Msg, m.WParam, m.LParam);
    else TControl::DefaultHandler(m);
}

// ---- message handlers ----

void TWinControl::WMSize(TMessage& m) {
    // Bounds come first, so that Realign uses the new size, and Resize comes last, so that its
    // handler finds the children in place.
    UpdateBounds();
    DefaultHandler(m);
    Realign();
    if (!IsLoading()) Resize();
}

void TWinControl::WMMove(TMessage& m) {
    DefaultHandler(m);
    UpdateBounds();
}

void TWinControl::WMWindowPosChanged(TMessage& m) {
    if (!FControlState.Contains(csDestroyingHandle)) UpdateBounds();
    DefaultHandler(m);
}

void TWinControl::WMSetFocus(TMessage& m) { DefaultHandler(m); }
void TWinControl::WMKillFocus(TMessage& m) { DefaultHandler(m); }

void TWinControl::WMNCDestroy(TMessage& m) {
    DefaultHandler(m);
    // Lets UpdateShowing see a difference again and report it when a new window is shown.
    FShowing = false;
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    if (dc) {
        TCanvas canvas(dc);
        canvas.FillSolidRect(ClientRect(), FBrush->Color());
    }
    // A nonzero result says the background is done, so the system does not erase it again.
    m.Result = 1;
}

void TWinControl::WMSetCursor(TMessage& m) {
    TWMSetCursor sc(m);
    // Other windows and the frame keep the default handling, which gives a border its sizing
    // cursor.
    if (sc.CursorWnd() == FHandle && sc.HitTest() == HTCLIENT) {
        // The screen's cursor wins over all others. Only when it is crDefault does the graphic
        // child under the pointer decide, and after it this control.
        TCursor cursor = Screen().Cursor();
        if (cursor == crDefault) {
            TPoint p;
            GetCursorPos(p);
            if (TControl* c = ControlAtPos(ScreenToClient(p), false)) cursor = c->Cursor();
            if (cursor == crDefault) cursor = Cursor();
        }
        if (cursor != crDefault) {
            ::vcl::SetCursor(cursor);
            m.Result = 1;
            return;
        }
    }
    DefaultHandler(m);
}

void TWinControl::WMContextMenu(TMessage& m) {
    if (m.Result != 0) return;
    TPoint pt = LParamToPoint(m.LParam);
    // A keyboard request has no position and so goes to no child. LParam is handed on unchanged
    // because it holds screen coordinates, which the child converts itself.
    if (!(pt.X == -1 && pt.Y == -1))
        if (TControl* c = ControlAtPos(ScreenToClient(pt), false)) m.Result = c->Perform(WM_CONTEXTMENU, 0, m.LParam);
    if (m.Result == 0) TControl::WMContextMenu(m);
}

void TWinControl::CMEnabledChanged(TMessage& m) {
    // The focus is moved away first, so that it does not stay in a window that takes no input.
    if (!Enabled() && Parent()) RemoveFocus(false);
    // At design time the window stays enabled, so that it still receives the mouse.
    if (FHandle && !IsDesigning()) EnableWindow(FHandle, Enabled());
    TControl::CMEnabledChanged(m);
}

void TWinControl::CMVisibleChanged(TMessage&) {
    // The focus leaves before UpdateControlState hides the window.
    if (!Visible() && Parent()) RemoveFocus(false);
    UpdateControlState();
}

void TWinControl::CMColorChanged(TMessage& m) {
    TControl::CMColorChanged(m);
    // The base call only marks the window for repainting, so the brush is still set in time for
    // the erase.
    FBrush->SetColor(Color());
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage& m) {
    TControl::CMFontChanged(m);
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMShowHintChanged(TMessage&) { NotifyControls(CM_PARENTSHOWHINTCHANGED); }

void TWinControl::CMBiDiModeChanged(TMessage&) {
    NotifyControls(CM_PARENTBIDIMODECHANGED);
    Invalidate();
}

void TWinControl::CMCursorChanged(TMessage&) {
    // Show the new cursor at once when the pointer is over the control.
    if (!FHandle || GetCapture()) return;
    TPoint p;
    GetCursorPos(p);
    HWND under = WindowFromPoint(p);
    // The pointer may be over a child window, so the message goes to the window found there, as if
    // the mouse had just moved.
    if (under == FHandle || IsChild(FHandle, under))
        SendMessage(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(static_cast<Word>(HTCLIENT), static_cast<Word>(WM_MOUSEMOVE)));
}

void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }

void TWinControl::CMChildKey(TMessage& m) {
    // Climbs from parent to parent. The same message object is passed along, so a result set by an
    // ancestor comes back to the sender.
    if (Parent()) Parent()->WindowProc()(m);
}

// Windowed children broadcast in turn, so the key travels down the whole tree until someone sets a
// nonzero result.
void TWinControl::CMDialogKey(TMessage& m) { Broadcast(m); }
void TWinControl::CMDialogChar(TMessage& m) { Broadcast(m); }

// ---- free functions ----

TCustomForm* GetParentForm(TControl* control) {
    while (control && control->Parent()) control = control->Parent();
    // The walk ends at the outermost control, so for a form placed inside another form the outer
    // one is returned. Null, or a root that is not a form, gives null.
    return dynamic_cast<TCustomForm*>(control);
}

TCustomForm* ValidParentForm(TControl* control) {
    TCustomForm* form = GetParentForm(control);
    if (!form) throw EInvalidOperation("Control '" + (control ? control->Name() : std::string()) + "' has no parent window");
    return form;
}

} // namespace vcl
