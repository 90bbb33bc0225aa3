/*
 * Carries a form from its stored description through showing, focus and closing to its release.
 * The constructor only sets defaults and registers with Screen; SetVisible(true) or CreateWnd then
 * loads the descriptions through InitInheritedComponent, which also fires OnCreate. A change of
 * visibility arrives as CM_SHOWINGCHANGED, and closing runs OnCloseQuery, then OnClose, and acts
 * on the action chosen. SetFocusedControl turns focus moves into activate, exit and enter
 * messages. FFormState records which phase is under way, and TAliveGuard is used where an event
 * handler may have destroyed the form.
 */
#include "ui/forms/form.h"

#include <algorithm>

#include "rtl/filer.h"
#include "rtl/resources.h"
#include "ui/controls/detail/fire.h"
#include "ui/controls/publish.h"
#include "ui/core/application.h"
#include "ui/core/screen.h"
#include "ui/core/paint.h"
#include "ui/core/queue.h"
#include "ui/core/windows.h"

namespace vcl {

TCustomForm::TCustomForm(TComponent* owner)
    : TWinControl(owner), FIcon(std::make_unique<TIcon>()), FCanvas(std::make_unique<TControlCanvas>()) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FCanvas->SetControl(this);
    SetColor(clBtnFace);
    SetParentColor(false);
    SetParentFont(false);
    // A new form stays hidden until it is shown or its description says Visible.
    TControl::SetVisible(false);
    FLeft = 0;
    FTop = 0;
    FWidth = 320;
    FHeight = 240;
    Screen().AddForm(this);
}

TCustomForm::~TCustomForm() {
    // BeforeDestruction may have taken the form off the list already, so RemoveForm has to accept
    // a form that is not there. The check covers a Screen that went first.
    if (ScreenExists()) Screen().RemoveForm(this);
}

void TCustomForm::BeforeDestruction() {
    // OnDestroy fires here, while the components still exist, and only for a form that got as far
    // as OnCreate. The test keeps it from firing again once destruction is under way.
    if (!IsDestroying()) {
        if (FCreated) DoDestroy();
        if (ScreenExists()) Screen().RemoveForm(this);
    }
    TWinControl::BeforeDestruction();
}

void TCustomForm::EnsureCreated() {
    // TForm marks the end of the search: descriptions are read for the classes below it. FCreated
    // is set inside the call, just before OnCreate.
    if (!FCreated) InitInheritedComponent(this, TForm::StaticClass());
}

// ---- window ----

void TCustomForm::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    // A form without a parent becomes a top-level window owned by the application's window, so the
    // child styles the base class set must go.
    if (!Parent() && !ParentWindow()) {
        params.WndParent = ApplicationExists() ? Application().Handle() : nullptr;
        params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
    }
    params.WindowClassStyle = CS_DBLCLKS;
    // A form placed inside another control gets no frame, caption or system menu.
    if (Parent()) return;
    switch (FBorderStyle) {
    case bsNone: params.Style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
        params.Style |= WS_POPUP | WS_CAPTION;
        params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    }
    if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) params.ExStyle |= WS_EX_TOOLWINDOW;
    if (FBorderStyle != bsNone && FBorderIcons.Contains(biSystemMenu)) {
        params.Style |= WS_SYSMENU;
        if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) {
            if (FBorderIcons.Contains(biMinimize)) params.Style |= WS_MINIMIZEBOX;
            if (FBorderIcons.Contains(biMaximize)) params.Style |= WS_MAXIMIZEBOX;
        }
        // Windows does not show the help button together with minimize or maximize boxes, so a
        // bsSizeable form with biMinimize goes without it. A bsDialog form has no such boxes and
        // can have it.
        bool boxes = params.Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
        if (FBorderIcons.Contains(biHelp) && (!boxes || FBorderStyle == bsDialog)) params.ExStyle |= WS_EX_CONTEXTHELP;
    }
    if (FFormStyle == fsStayOnTop) params.ExStyle |= WS_EX_TOPMOST;
}

void TCustomForm::CreateWnd() {
    EnsureCreated();
    // OnCreate, or a Visible stored in the description, may have made the window already.
    if (FHandle) return;
    TWinControl::CreateWnd();
    if (FFormStyle == fsStayOnTop) SetWindowPos(FHandle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
    if (FBorderStyle == value) return;
    // The client area keeps its size; the frame around it changes.
    TSize client{ClientWidth(), ClientHeight()};
    FBorderStyle = value;
    // While loading only the field is kept; the stored client size is applied later, in Loaded.
    if (IsLoading()) return;
    RecreateWnd();
    SetClientSize(client);
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
    if (FBorderIcons == value) return;
    FBorderIcons = value;
    if (!IsLoading()) RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle value) {
    if (FFormStyle == value) return;
    FFormStyle = value;
    // Staying on top is a matter of window order, so the window can be kept and moved instead of
    // being made anew.
    if (FHandle && !IsLoading())
        SetWindowPos(FHandle, value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState value) {
    if (FWindowState == value) return;
    FWindowState = value;
    // For a hidden form the value just waits in the field until CMShowingChanged uses it. The
    // commands follow the order normal, minimized, maximized of TWindowState.
    if (!IsDesigning() && Showing()) {
        static const int commands[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
        ShowWindow(FHandle, commands[value]);
    }
}

void TCustomForm::SetIcon(TIcon* value) {
    FIcon->Assign(value);
    // The icon is drawn in the frame, which a plain invalidate would not repaint.
    if (FHandle) RedrawWindow(FHandle, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void TCustomForm::SetFormClientWidth(Integer value) {
    // The client size depends on the frame, which may still change while the description is read,
    // so the value waits for Loaded. A pending value below 0 means none was stored.
    if (IsLoading()) FPendingClientWidth = value;
    else SetClientWidth(value);
}

void TCustomForm::SetFormClientHeight(Integer value) {
    if (IsLoading()) FPendingClientHeight = value;
    else SetClientHeight(value);
}

void TCustomForm::Loaded() {
    TWinControl::Loaded();
    // Both axes are set in one step. With a pending width of 400 and a height of -1, the form
    // becomes 400 wide and keeps its client height.
    if (FPendingClientWidth >= 0 || FPendingClientHeight >= 0) {
        TSize size{FPendingClientWidth >= 0 ? FPendingClientWidth : ClientWidth(),
                   FPendingClientHeight >= 0 ? FPendingClientHeight : ClientHeight()};
        FPendingClientWidth = FPendingClientHeight = -1;
        SetClientSize(size);
    }
    // While loading, SetActiveControl accepts a control that cannot be focused yet, so the check
    // is made now. The field is cleared first, since setting the same control again would return
    // early; a control that still cannot take the focus is dropped without an exception.
    if (FActiveControl) {
        TWinControl* control = FActiveControl;
        FActiveControl = nullptr;
        if (control->CanFocus()) SetActiveControl(control);
    }
}

void TCustomForm::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const {
    TWinControl::GetChildren(proc, root);
    // Components without a parent control, such as timers, are reported only when this form is the
    // root of the walk. Controls with a parent are left out here, as they are reached through that
    // parent.
    if (root != this) return;
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        auto* control = dynamic_cast<TControl*>(c);
        if (!control || !control->Parent()) proc(c);
    }
}

// ---- showing ----

void TCustomForm::SetVisible(bool value) {
    // A Visible read from the description is only noted here; InitInheritedComponent applies it
    // after OnCreate, so the form does not show half loaded.
    if (FFormState.Contains(fsCreating)) {
        if (value) FFormState.Include(fsVisible);
        else FFormState.Exclude(fsVisible);
        return;
    }
    if (value) EnsureCreated();
    TWinControl::SetVisible(value);
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::ApplyPosition() {
    // Placement happens once, so a form that is hidden and shown again stays where the user left
    // it.
    if (FPositioned || Parent()) return;
    FPositioned = true;
    TSize screen{Screen().Width(), Screen().Height()};
    // Keeps the top left corner on the screen: a form 1200 wide centred on 1024 would start at -88
    // and is put at 0.
    auto place = [&](Integer x, Integer y) { SetBounds(std::max(0, x), std::max(0, y), Width(), Height()); };
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter: place((screen.cx - Width()) / 2, (screen.cy - Height()) / 2); break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        // poOwnerFormCenter prefers the owner when that is a form and otherwise uses the main
        // form. Without either, or when the form would centre on itself, the screen is used.
        TCustomForm* center = ApplicationExists() ? Application().MainForm() : nullptr;
        if (FPosition == poOwnerFormCenter)
            if (auto* ownerForm = dynamic_cast<TCustomForm*>(Owner())) center = ownerForm;
        if (center == this) center = nullptr;
        // Over a form at left 100 and 600 wide, a form 200 wide lands at 100 + (600 - 200) / 2 =
        // 300.
        if (center) place(center->Left() + (center->Width() - Width()) / 2, center->Top() + (center->Height() - Height()) / 2);
        else place((screen.cx - Width()) / 2, (screen.cy - Height()) / 2);
        break;
    }
    case poDefault:
    case poDefaultPosOnly:
    case poDefaultSizeOnly: {
        // The first flag asks for a default place, the second for a default size: poDefaultPosOnly
        // passes true and false, poDefault passes true for both.
        TRect r = Screen().NextDefaultBounds(BoundsRect(), FPosition != poDefaultSizeOnly, FPosition != poDefaultPosOnly);
        SetBounds(r.Left, r.Top, r.Width(), r.Height());
        break;
    }
    case poDesigned: break;
    }
}

void TCustomForm::CMShowingChanged(TMessage&) {
    // fsShowing is set while OnShow or OnHide runs, so a handler that changes Visible comes back
    // here and gets the exception.
    if (FFormState.Contains(fsShowing)) throw EInvalidOperation("Cannot change Visible in OnShow or OnHide");
    FFormState.Include(fsShowing);
    struct TDone {
        TFormState& State;
        ~TDone() { State.Exclude(fsShowing); }
    } done{FFormState};
    TAliveGuard alive(*this);
    // OnShow runs before the form is placed and appears, so a size set in the handler counts when
    // the form is centred. An exception in it is reported and the form still shows.
    if (Showing()) {
        try {
            DoShow();
        } catch (const Exception&) {
            Application().HandleException(this);
        }
        if (!alive.Alive()) return;
        ApplyPosition();
        static const int commands[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
        ShowWindow(FHandle, commands[FWindowState]);
    } else {
        try {
            DoHide();
        } catch (const Exception&) {
            Application().HandleException(this);
        }
        if (!alive.Alive()) return;
        ShowWindow(FHandle, SW_HIDE);
    }
}

void TCustomForm::DoShow() { detail::Fire(OnShow, this); }
void TCustomForm::DoHide() { detail::Fire(OnHide, this); }

void TCustomForm::DoCreate() {
    try {
        OnCreate(this);
    } catch (const Exception&) {
        Application().HandleException(this);
    }
}

void TCustomForm::DoDestroy() {
    try {
        OnDestroy(this);
    } catch (const Exception&) {
        Application().HandleException(this);
    }
}

// ---- closing ----

bool TCustomForm::CloseQuery() {
    // Without an OnCloseQuery handler the form may close.
    bool canClose = true;
    detail::Fire(OnCloseQuery, this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) { detail::Fire(OnClose, this, action); }

void TCustomForm::Close() {
    // A modal form only records mrCancel here; the query and OnClose for that case are in
    // CloseModal.
    if (FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    TAliveGuard alive(*this);
    if (!CloseQuery() || !alive.Alive()) return;
    TCloseAction action = caHide;
    // An MDI child is not hidden by default: it minimizes, or stays as it is when it has no
    // minimize button.
    if (FFormStyle == fsMDIChild) action = FBorderIcons.Contains(biMinimize) ? caMinimize : caNone;
    DoClose(action);
    if (!alive.Alive() || action == caNone) return;
    // Closing the main form ends the application for each action but caNone, even when OnClose
    // asked for caHide or caMinimize.
    if (ApplicationExists() && Application().MainForm() == this) Application().Terminate();
    else if (action == caHide) Hide();
    else if (action == caMinimize) SetWindowState(wsMinimized);
    else Release();
}

void TCustomForm::CloseModal() {
    try {
        // Starting from caNone makes a refused query and an OnClose that answers caNone end alike:
        // FModalResult goes back to mrNone and the form stays open. An exception in a handler has
        // the same effect.
        TCloseAction action = caNone;
        if (CloseQuery()) {
            action = caHide;
            DoClose(action);
        }
        if (action == caNone) FModalResult = mrNone;
        else FModalClosed = true;
        if (action == caFree) Release();
    } catch (const Exception&) {
        FModalResult = mrNone;
        Application().HandleException(this);
    }
}

void TCustomForm::Release() {
    // The form is freed by a posted message, not here, so the event handler that called Release
    // can finish first. Dispatch calls Free when CM_RELEASE arrives. Nothing is posted for a form
    // under destruction that has no window.
    if (HandleAllocated() || !IsDestroying()) PostMessage(Handle(), CM_RELEASE);
}

// ---- focus ----

bool TCustomForm::CanFocus() const {
    // One hidden or disabled parent is enough to bar the focus.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (FActiveControl == control) return;
    // The control must lie inside this form and must not be the form itself; null is allowed and
    // clears the choice. Whether it can take the focus is left to Loaded while the description is
    // read.
    if (control && (control == this || GetParentForm(control) != this || (!IsLoading() && !control->CanFocus())))
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    FActiveControl = control;
    // An inactive form only remembers the control; SetActive moves the window focus there later.
    if (!IsLoading() && FActive) SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
    TWinControl* target = FActiveControl ? FActiveControl : this;
    ::vcl::SetFocus(target->Handle());
}

void TCustomForm::SetActive(bool value) {
    FActive = value;
    if (!value) return;
    // A form activated without a chosen control gets the first one found from the start of the tab
    // order. In the designer it keeps none.
    if (!FActiveControl && !IsDesigning()) FActiveControl = FindNextControl(nullptr, true, true, false);
    SetWindowFocus();
}

void TCustomForm::SetFocus() {
    if (FActive) return;
    if (!Visible() || !Enabled()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    // Activation normally comes back as WM_ACTIVATE, where SetActive sets FActive and the focus.
    // The next line covers the case where that did not happen.
    SetActiveWindow(Handle());
    if (!FActive) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* control) {
    // Read first because an active form already moves the focus in SetActiveControl; SetFocus is
    // needed only for an inactive one.
    bool wasActive = FActive;
    SetActiveControl(control);
    if (!wasActive) SetFocus();
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
    // A control being removed must not stay in FFocusedControl, or the next focus change would
    // send CM_EXIT to it. Its parent takes its place.
    if (removing && control->ContainsControl(FFocusedControl)) FFocusedControl = control->Parent();
    if (control->ContainsControl(FActiveControl)) {
        FActiveControl = nullptr;
        // The window focus leaves a control that goes or hides.
        if (FActive && !removing && FHandle && control->HandleAllocated() &&
            (GetFocus() == control->Handle() || IsChild(control->Handle(), GetFocus())))
            ::vcl::SetFocus(FHandle);
    }
}

// Returns false when the change was overtaken: the form died, a handler moved the focus elsewhere,
// or this control is already in the middle of getting it.
bool TCustomForm::SetFocusedControl(TWinControl* control) {
    ++FFocusCount;
    FActiveControl = control != this ? control : nullptr;
    Screen().FocusChanged(this, control);
    if (control->ControlState().Contains(csFocusing)) return false;
    control->FControlState.Include(csFocusing);
    struct TUnfocus {
        TWinControl* Control;
        TAliveGuard Alive;
        ~TUnfocus() {
            if (Alive.Alive()) Control->FControlState.Exclude(csFocusing);
        }
    } unfocus{control, TAliveGuard(*control)};
    TAliveGuard self(*this);
    auto send = [&](TWinControl* target, UINT msg) {
        // Each call raises FFocusCount, so a changed count shows that a handler set the focus
        // again. If it was 5 before the message and is 6 after, the inner call has done the work
        // and the outer one must stop.
        int count = FFocusCount;
        if (target) target->Perform(msg);
        return self.Alive() && FFocusCount == count;
    };
    // When the focus comes from another form, that form is deactivated before this one is
    // activated. FocusedForm is cleared in between, so handlers do not see the old form as
    // focused.
    if (Screen().FocusedForm() != this) {
        if (TCustomForm* previous = Screen().FocusedForm()) {
            Screen().SetFocusedForm(nullptr);
            if (!send(previous, CM_DEACTIVATE)) return false;
        }
        Screen().SetFocusedForm(this);
        if (!send(this, CM_ACTIVATE)) return false;
    }
    if (!FFocusedControl) FFocusedControl = this;
    if (FFocusedControl != control) {
        // Exits go upwards to the nearest common parent, then enters go downwards. From Edit1 in
        // Panel1 to Edit2 in Panel2, CM_EXIT goes to Edit1 and Panel1, then CM_ENTER to Panel2 and
        // Edit2. FFocusedControl is moved before each message, so a nested call starts from the
        // right place.
        while (FFocusedControl && !FFocusedControl->ContainsControl(control)) {
            TWinControl* leaving = FFocusedControl;
            FFocusedControl = FFocusedControl->Parent();
            if (!send(leaving, CM_EXIT)) return false;
        }
        while (FFocusedControl != control) {
            // Climbs from the target to the ancestor directly below FFocusedControl, which is the
            // next one to enter.
            TWinControl* entering = control;
            while (entering->Parent() != FFocusedControl) entering = entering->Parent();
            FFocusedControl = entering;
            if (!send(entering, CM_ENTER)) return false;
        }
        Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
    }
    return true;
}

// ---- messages ----

void TCustomForm::Dispatch(TMessage& m) {
    // Messages handled here do not reach the base class unless their handler passes them on, as
    // WMSize and CMDialogKey do.
    switch (m.Msg) {
    case WM_ACTIVATE: WMActivate(m); return;
    case WM_CLOSE: WMClose(m); return;
    case WM_SYSCOMMAND: WMSysCommand(m); return;
    case WM_NEXTDLGCTL: WMNextDlgCtl(m); return;
    case WM_SIZE: WMSize(m); return;
    case WM_GETICON:
        m.Result = reinterpret_cast<LRESULT>(!FIcon->Empty() ? FIcon->Handle()
                                             : ApplicationExists() ? Application().Icon()->Handle()
                                                                   : nullptr);
        return;
    case CM_SHOWINGCHANGED: CMShowingChanged(m); return;
    case CM_DIALOGKEY: CMDialogKey(m); return;
    case CM_ACTIVATE: CMActivate(m); return;
    case CM_DEACTIVATE: CMDeactivate(m); return;
    // The form no longer exists after Free, so nothing may touch it before the return.
    case CM_RELEASE: Free(); return;
    default: break;
    }
    TWinControl::Dispatch(m);
}

void TCustomForm::WMActivate(TMessage& m) {
    TWMActivate a(m);
    SetActive(a.Active() != WA_INACTIVE);
}

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMSysCommand(TMessage& m) {
    TWMSysCommand cmd(m);
    bool main = ApplicationExists() && Application().MainForm() == this;
    // Minimizing or restoring the main form acts on the whole application; other commands get the
    // default handling.
    if (cmd.CmdType() == SC_MINIMIZE && main) {
        Application().Minimize();
        return;
    }
    if (cmd.CmdType() == SC_RESTORE && main && Application().Minimized()) {
        Application().Restore();
        return;
    }
    DefaultHandler(m);
}

void TCustomForm::WMNextDlgCtl(TMessage& m) {
    TWMNextDlgCtl next(m);
    // With the handle flag set, CtlFocus is a window to focus. Otherwise it is a direction: 0 for
    // the next control, anything else for the previous one.
    if (next.Handle()) ::vcl::SetFocus(reinterpret_cast<HWND>(next.CtlFocus()));
    else SelectNext(FActiveControl, next.CtlFocus() == 0, true);
}

void TCustomForm::WMSize(TMessage& m) {
    TWMSize size(m);
    // Keeps FWindowState in step when the user or the system resizes the window, not just
    // SetWindowState.
    switch (size.SizeType()) {
    case SIZE_RESTORED: FWindowState = wsNormal; break;
    case SIZE_MINIMIZED: FWindowState = wsMinimized; break;
    case SIZE_MAXIMIZED: FWindowState = wsMaximized; break;
    default: break;
    }
    TWinControl::Dispatch(m);
}

void TCustomForm::CMDialogKey(TMessage& m) {
    TWMKey key(m);
    // GetKeyState is negative while a key is down, so this block runs without Alt. Tab moves
    // forward, Shift+Tab back, and Ctrl+Tab goes on to the base class.
    if (GetKeyState(VK_MENU) >= 0) {
        switch (key.CharCode()) {
        case VK_TAB:
            if (GetKeyState(VK_CONTROL) >= 0) {
                SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
                m.Result = 1;
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            // Arrow keys move among the controls of the active control's parent, right and down
            // going forward. Without an active control the key stays unhandled.
            if (FActiveControl && FActiveControl->Parent()) {
                FActiveControl->Parent()->SelectNext(FActiveControl, key.CharCode() == VK_RIGHT || key.CharCode() == VK_DOWN,
                                                     false);
                m.Result = 1;
            }
            return;
        default: break;
        }
    }
    TWinControl::CMDialogKey(m);
}

void TCustomForm::CMActivate(TMessage&) {
    // OnActivate does not fire while the description is being read; the activation is only
    // recorded as fsActivated.
    if (ComponentState().Contains(csReading)) FFormState.Include(fsActivated);
    else Activate();
}

void TCustomForm::CMDeactivate(TMessage&) {
    if (!ComponentState().Contains(csReading)) Deactivate();
}

void TCustomForm::Activate() { detail::Fire(OnActivate, this); }
void TCustomForm::Deactivate() { detail::Fire(OnDeactivate, this); }

bool TCustomForm::IsShortCut(TMessage& m) {
    TWMKey key(m);
    bool handled = false;
    OnShortCut(key, handled);
    return handled;
}

void TCustomForm::Paint() { detail::Fire(OnPaint, this); }

void TCustomForm::PaintWindow(HDC dc) {
    // The canvas borrows the paint DC for the length of Paint. It is detached and unlocked on both
    // ways out, so that the canvas does not keep a handle that is invalid after painting.
    FCanvas->FreeHandle();
    FCanvas->Lock();
    FCanvas->SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
        throw;
    }
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
}

// ---- the stored description ----

bool InitInheritedComponent(TComponent* instance, TClass rootAncestor) {
    auto* form = dynamic_cast<TCustomForm*>(instance);
    // A form is loaded once; a second call changes nothing.
    if (form && form->FCreated) return false;
    std::vector<TClass> chain;
    // Collected from the instance's class upwards and read in reverse, so a derived description
    // overrides its ancestor's. For TMain derived from TBase derived from TForm, the chain is
    // TMain, TBase, and TBase is read first.
    for (TClass c = instance->ClassType(); c && c != rootAncestor; c = c->Parent) chain.push_back(c);
    bool found = false;
    if (form) form->FFormState.Include(fsCreating);
    // Clears fsCreating also when reading throws; otherwise SetVisible would go on only taking
    // notes.
    struct TDone {
        TCustomForm* Form;
        ~TDone() {
            if (Form) Form->FFormState.Exclude(fsCreating);
        }
    } done{form};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        HMODULE module = 0;
        // A class without a stored description is skipped; the result tells whether at least one
        // was found.
        if (!FindResourceAnyModule((*it)->Name, RT_FORM, &module)) continue;
        TResourceStream stream(module, (*it)->Name, RT_FORM);
        TReader reader(stream);
        reader.ReadRootComponent(instance);
        found = true;
    }
    // Only forms get OnCreate from here; TDataModule fires its own after this call. fsCreating is
    // cleared first, so a handler that sets Visible shows the form at once, while a stored Visible
    // takes effect after the handler.
    if (form) {
        form->FFormState.Exclude(fsCreating);
        form->FCreated = true;
        form->DoCreate();
        if (form->FFormState.Contains(fsVisible)) {
            form->FFormState.Exclude(fsVisible);
            form->SetVisible(true);
        }
    }
    return found;
}

// ---- TForm ----

void TForm::Publish(TPublisher<TForm>& p) {
    p.Property("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
    PublishControlProperties(p, {"Align", "Anchors", "BiDiMode"});
    p.Property("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
        .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
    p.Property("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable);
    PublishControlProperties(p, {"Caption"});
    // The client sizes go through the setters that hold values back during loading, not through
    // SetClientWidth and SetClientHeight.
    p.Property("ClientHeight", &TCustomForm::FormClientHeight, &TCustomForm::SetFormClientHeight).NoDefault();
    p.Property("ClientWidth", &TCustomForm::FormClientWidth, &TCustomForm::SetFormClientWidth).NoDefault();
    PublishControlProperties(p, {"Color", "Ctl3D", "DragMode", "Enabled", "ParentFont", "Font"});
    p.Property("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal);
    p.Property("Icon", &TCustomForm::Icon, &TCustomForm::SetIcon).Stored(&TCustomForm::HasIcon);
    p.Property("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(false);
    p.Property("OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder).NoDefault();
    PublishControlProperties(p, {"ParentBiDiMode"});
    p.Property("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch).NoDefault();
    PublishControlProperties(p, {"PopupMenu"});
    p.Property("Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDefaultPosOnly);
    p.Property("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled).Default(true);
    PublishControlProperties(p, {"ShowHint", "Visible"});
    p.Property("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).Default(wsNormal);
    p.Property("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight).NoDefault();
    p.Property("OnActivate", &TCustomForm::GetOnActivate, &TCustomForm::SetOnActivate);
    PublishControlProperties(p, {"OnClick"});
    p.Property("OnClose", &TCustomForm::GetOnClose, &TCustomForm::SetOnClose);
    p.Property("OnCloseQuery", &TCustomForm::GetOnCloseQuery, &TCustomForm::SetOnCloseQuery);
    PublishControlProperties(p, {"OnContextPopup"});
    p.Property("OnCreate", &TCustomForm::GetOnCreate, &TCustomForm::SetOnCreate);
    PublishControlProperties(p, {"OnDblClick"});
    p.Property("OnDestroy", &TCustomForm::GetOnDestroy, &TCustomForm::SetOnDestroy);
    p.Property("OnDeactivate", &TCustomForm::GetOnDeactivate, &TCustomForm::SetOnDeactivate);
    PublishControlProperties(p, {"OnDragDrop", "OnDragOver"});
    p.Property("OnHelp", &TCustomForm::GetOnHelp, &TCustomForm::SetOnHelp);
    p.Property("OnHide", &TCustomForm::GetOnHide, &TCustomForm::SetOnHide);
    PublishControlProperties(p, {"OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp",
                                 "OnMouseWheel"});
    p.Property("OnPaint", &TCustomForm::GetOnPaint, &TCustomForm::SetOnPaint);
    PublishControlProperties(p, {"OnResize"});
    p.Property("OnShortCut", &TCustomForm::GetOnShortCut, &TCustomForm::SetOnShortCut);
    p.Property("OnShow", &TCustomForm::GetOnShow, &TCustomForm::SetOnShow);
}

namespace {
TModalHook& ModalHook() {
    // Made at first use, so the hook can be set from another file's static initialisation.
    static TModalHook hook;
    return hook;
}
} // namespace

// Replaces the one hook shared by all forms; an empty hook turns it off.
void SetModalHook(TModalHook hook) { ModalHook() = std::move(hook); }

namespace detail {
void RunModalHook(TCustomForm& form) {
    if (ModalHook()) ModalHook()(form);
}
} // namespace detail

} // namespace vcl
