/*
 * Runs the program's message loop and the state tied to it: main form, idle mouse tracking, hints,
 * minimizing and exceptions. Run takes messages through ProcessMessage, which offers each one to
 * OnMessage, then to the key path, then to normal dispatch, and idles when the queue is empty.
 * Activation, system command and timer messages reach WndProc through a hidden window. A hint
 * starts in HintMouseMessage, waits on a timer and ends in ActivateHint or CancelHint. The object
 * holds plain pointers to controls, so a control that goes away has to be reported to
 * ControlDestroying.
 */
#include "ui/core/application.h"

#include <unistd.h>

#include <climits>

#include "ui/controls/detail/controls_internal.h"
#include "ui/core/detail/session.h"
#include "ui/core/hintwindow.h"
#include "ui/core/metrics.h"
#include "ui/core/mouse.h"
#include "ui/core/queue.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"
#include "ui/forms/datamodule.h"

namespace vcl {

namespace detail {
void ShutdownDrag();
void ShowExceptionDialog(const std::string& title, const std::string& message);
} // namespace detail

// The hidden window of the application: its messages go to TApplication::WndProc.
class TApplicationWindow : public TWinControl {
public:
    explicit TApplicationWindow(TApplication* app) : TWinControl(nullptr), FApplication(app) {}
    void WndProc(TMessage& m) override { FApplication->WndProc(m); }

protected:
    void CreateParams(TCreateParams& params) override {
        TWinControl::CreateParams(params);
        params.Style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
        params.ExStyle = WS_EX_NOACTIVATE;
        params.X = params.Y = params.Width = params.Height = 0;
        params.WndParent = nullptr;
        params.Caption = FApplication->Title();
        params.WinClassName = "TApplication";
    }

private:
    // Not owned: the application owns this window through FWindow and so outlives it.
    TApplication* FApplication;
};

namespace {
// One timer id serves both showing and hiding a hint; FHintTimerShows tells which is due.
constexpr UINT kHintTimer = 1;

TApplication* gApplication = nullptr;

// A path such as /opt/demo/tool.bin gives "tool". A dot in first place is kept, so ".tool" stays
// whole, and a failed readlink gives an empty string.
std::string ExeBaseName() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    // readlink writes no terminating zero, so the length has to come from its result.
    std::string path(buffer, static_cast<size_t>(n));
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}
} // namespace

TApplication& Application() {
    if (!gApplication) gApplication = new TApplication(nullptr);
    return *gApplication;
}

bool ApplicationExists() { return gApplication != nullptr; }

// Goes from the users to what they use: forms and windows are freed while the screen and the
// window session still exist. The last three steps run even when there is no application.
void DoneApplication() {
    if (gApplication) {
        TApplication* app = gApplication;
        app->Free();
        gApplication = nullptr;
    }
    DoneScreen();
    detail::ShutdownDrag();
    detail::EndSession();
}

// "Save|Saves the file" gives "Save" here and "Saves the file" from GetLongHint. Without a bar
// both return the whole text.
std::string GetShortHint(const std::string& hint) {
    auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string GetLongHint(const std::string& hint) {
    auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

TApplication::TApplication(TComponent* owner)
    : TComponent(owner), FWindow(std::make_unique<TApplicationWindow>(this)), FIcon(std::make_unique<TIcon>()) {
    // Set first, so that a call to Application() from anything below finds this object instead of
    // creating a second one.
    gApplication = this;
    FTitle = ExeBaseName();
    FIcon->SetHandle(LoadIcon(0, IDI_APPLICATION));
    FHintWindowClass = THintWindow::StaticClass();
    // FShowHint starts false, so this call passes the setter's equality test and builds the
    // tooltip window.
    SetShowHint(true);
}

void TApplication::BeforeDestruction() {
    // Skipped when destruction is already marked, so the components and the window are released
    // once.
    if (!IsDestroying()) {
        CancelHint();
        // Forms and data modules go while the application window still exists.
        Destroying();
        DestroyComponents();
        // ControlDestroying nulls this pointer when it is told that the tooltip window is going;
        // one still set here has to be freed.
        if (FHintWindow) {
            FHintWindow->Free();
            FHintWindow = nullptr;
        }
        FWindow.reset();
    }
    TComponent::BeforeDestruction();
}

TApplication::~TApplication() {
    if (FHintWindow) delete FHintWindow;
    FHintWindow = nullptr;
    if (gApplication == this) gApplication = nullptr;
}

// Creates the window handle on demand. The result is null once BeforeDestruction has released
// FWindow.
HWND TApplication::Handle() {
    if (!FWindow) return nullptr;
    FWindow->HandleNeeded();
    return FWindow->Handle();
}

void TApplication::SetTitle(const std::string& value) {
    FTitle = value;
    // Without a handle only FTitle changes; CreateParams passes it as the caption when the window
    // is created later.
    if (FWindow && FWindow->HandleAllocated()) SetWindowText(FWindow->Handle(), value);
}

std::string TApplication::ExeName() const {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

void TApplication::SetIcon(TIcon* value) { FIcon->Assign(value); }

// Data modules return early and so never become the main form. The first form takes that role
// while FMainForm is null, which is also the case again after ControlDestroying has cleared it.
void TApplication::Adopt(TComponent* created) {
    if (auto* module = dynamic_cast<TDataModule*>(created)) {
        module->EnsureCreated();
        return;
    }
    auto* form = dynamic_cast<TCustomForm*>(created);
    if (!form) return;
    form->EnsureCreated();
    if (!FMainForm) {
        // The handle must exist before the session is given the main window.
        form->HandleNeeded();
        FMainForm = form;
        detail::Session().MainWindow = form->Handle();
    }
}

// ---- the loop ----

void TApplication::Run() {
    FRunning = true;
    // Clears FRunning on every way out, including an exception that is not a vcl Exception, which
    // the loop below does not catch.
    struct TDone {
        bool& Running;
        ~TDone() { Running = false; }
    } done{FRunning};
    if (!FMainForm) return;
    if (FShowMainForm) {
        if (FMainForm->WindowState() == wsMinimized) Minimize();
        else FMainForm->SetVisible(true);
    }
    while (!FTerminated) {
        try {
            HandleMessage();
        } catch (const Exception&) {
            HandleException(this);
        }
    }
}

bool TApplication::ProcessMessage(TMsg& msg) {
    if (!PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        FTerminated = true;
        // Returning true keeps HandleMessage from idling, which could block in WaitMessage before
        // Run sees FTerminated.
        return true;
    }
    bool handled = false;
    OnMessage(msg, handled);
    // The hint check stands first so that it runs even for a message OnMessage has handled. The
    // key check is skipped for such a message.
    if (!IsHintMsg(msg) && !handled && !IsKeyMsg(msg)) {
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    return true;
}

void TApplication::HandleMessage() {
    TMsg msg;
    if (!ProcessMessage(msg)) Idle(true);
}

void TApplication::ProcessMessages() {
    TMsg msg;
    while (ProcessMessage(msg)) {
    }
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::Idle(bool wait) {
    TControl* control = DoMouseIdle();
    if (FShowHint && !FMouseControl) CancelHint();
    SetHint(control ? GetLongHint(control->Hint()) : std::string());
    // The loop sleeps in WaitMessage by default; an OnIdle handler that sets this to false gets
    // another idle pass without the wait.
    bool done = true;
    try {
        OnIdle(this, done);
    } catch (const Exception&) {
        HandleException(this);
    }
    if (done && wait) WaitMessage();
}

// Compares the control under the pointer with the last one and sends leave and enter messages on a
// change. While a control has the capture, only that control gets them: moving from captured A to
// B sends A a leave but B no enter, and moving back sends A an enter.
TControl* TApplication::DoMouseIdle() {
    TPoint p;
    GetCursorPos(p);
    TControl* result = detail::WindowUnderPointer() ? FindDragTarget(p, true) : nullptr;
    if (result && result->IsDesigning()) result = nullptr;
    TControl* capture = detail::GetCaptureControl();
    if (FMouseControl != result) {
        TControl* old = FMouseControl;
        if (old && (!capture || old == capture)) {
            // Cleared before the call, so code run by the leave message does not find the old
            // control as the current one.
            FMouseControl = nullptr;
            old->Perform(CM_MOUSELEAVE);
        }
        FMouseControl = result;
        if (FMouseControl && (!capture || FMouseControl == capture)) FMouseControl->Perform(CM_MOUSEENTER);
    }
    // Returns the field and not the local result, because the enter handler may destroy the
    // control and ControlDestroying then nulls the field.
    return FMouseControl;
}

// Sends the key as a CN_ message to the capture window or, without one, to the nearest control
// window at or above the target. A nonzero answer means the key is used up, so ProcessMessage
// neither translates nor dispatches it.
bool TApplication::IsKeyMsg(TMsg& msg) {
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
    HWND target = GetCapture();
    if (!target) {
        target = msg.hwnd;
        // The nearest window that belongs to a control gets the CN_ message.
        while (target && !FindControl(target)) target = GetParent(target);
        if (!target) target = msg.hwnd;
    }
    return SendMessage(target, CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

bool TApplication::IsHintMsg(const TMsg& msg) {
    if (FHintWindow && FHintWindow->IsHintMsg(msg)) CancelHint();
    return false;
}

// Nested modal forms take the level through 1, 2, 1, 0; OnModalBegin fires on the first 1 and
// OnModalEnd on the 0.
void TApplication::ModalStarted() {
    ++FModalLevel;
    if (FModalLevel == 1) OnModalBegin(this);
}

void TApplication::ModalFinished() {
    if (FModalLevel > 0) --FModalLevel;
    if (FModalLevel == 0) OnModalEnd(this);
}

// ---- the application window ----

void TApplication::WndProc(TMessage& m) {
    try {
        switch (m.Msg) {
        case WM_ACTIVATEAPP:
            FActive = m.WParam != 0;
            // The events fire once the activation is complete, as posted messages.
            if (FWindow && FWindow->HandleAllocated())
                PostMessage(FWindow->Handle(), FActive ? CM_ACTIVATE : CM_DEACTIVATE);
            if (!FActive) CancelHint();
            return;
        case CM_ACTIVATE: OnActivate(this); return;
        case CM_DEACTIVATE: OnDeactivate(this); return;
        case CM_APPKEYDOWN: m.Result = IsShortCut(m) ? 1 : 0; return;
        case WM_SYSCOMMAND:
            // The system uses the low four bits of the command itself, so they are masked off:
            // SC_MINIMIZE + 2 still matches SC_MINIMIZE.
            switch (m.WParam & 0xFFF0) {
            case SC_MINIMIZE: Minimize(); return;
            case SC_RESTORE: Restore(); return;
            default: break;
            }
            break;
        case WM_CLOSE:
            // Closing is left to the main form; the hidden window does not pass the message to the
            // default handler, which would destroy it.
            if (FMainForm) FMainForm->Close();
            return;
        case WM_TIMER:
            if (m.WParam == kHintTimer) {
                HintTimerExpired();
                return;
            }
            break;
        default: break;
        }
        if (FWindow && FWindow->HandleAllocated()) m.Result = DefWindowProc(FWindow->Handle(), m.Msg, m.WParam, m.LParam);
    } catch (const Exception&) {
        HandleException(this);
    }
}

bool TApplication::IsShortCut(TMessage& m) {
    TWMKey key(m);
    bool handled = false;
    OnShortCut(key, handled);
    if (handled) return true;
    // A disabled main window, as under a modal form, is not asked for shortcuts.
    return FMainForm && FMainForm->HandleAllocated() && IsWindowEnabled(FMainForm->Handle()) && FMainForm->IsShortCut(m);
}

void TApplication::Minimize() {
    if (FMinimized) return;
    // Set before any window changes, so a nested Minimize returns at once.
    FMinimized = true;
    FHiddenByMinimize.clear();
    detail::TSession& s = detail::Session();
    HWND main = FMainForm && FMainForm->HandleAllocated() ? FMainForm->Handle() : nullptr;
    // A copy, because hiding a window can run handlers that change the session's list.
    std::vector<HWND> tops = s.TopLevel;
    for (HWND t : tops) {
        // Windows already hidden are not recorded, so Restore shows again only what was hidden
        // here.
        if (t == main || !IsWindowVisible(t)) continue;
        if (FHintWindow && FHintWindow->HandleAllocated() && t == FHintWindow->Handle()) continue;
        FHiddenByMinimize.push_back(t);
        ShowWindow(t, SW_HIDE);
    }
    if (main) ShowWindow(main, SW_MINIMIZE);
    OnMinimize(this);
}

void TApplication::Restore() {
    if (!FMinimized) return;
    FMinimized = false;
    if (FMainForm && FMainForm->HandleAllocated()) ShowWindow(FMainForm->Handle(), SW_RESTORE);
    // A window may have been destroyed while minimized, hence the IsWindow test. SW_SHOWNA shows
    // the others without taking the activation from the main form.
    for (HWND t : FHiddenByMinimize)
        if (IsWindow(t)) ShowWindow(t, SW_SHOWNA);
    FHiddenByMinimize.clear();
    OnRestore(this);
}

void TApplication::BringToFront() {
    HWND target = GetActiveWindow();
    if (!target && FMainForm && FMainForm->HandleAllocated()) target = FMainForm->Handle();
    if (target) SetForegroundWindow(target);
}

void TApplication::SetBiDiMode(TBiDiMode value) {
    if (FBiDiMode == value) return;
    FBiDiMode = value;
    if (!ScreenExists()) return;
    for (int i = 0; i < Screen().CustomFormCount(); ++i) Screen().CustomForms(i)->Perform(CM_PARENTBIDIMODECHANGED);
}

bool TApplication::HelpCommand(Word command, Integer data) {
    bool callHelp = true;
    bool result = false;
    if (OnHelp) result = OnHelp(command, data, callHelp);
    if (!result && ScreenExists())
        if (TCustomForm* form = Screen().ActiveCustomForm(); form && form->OnHelp)
            result = form->OnHelp(command, data, callHelp);
    return result;
}

bool TApplication::HelpContext(Integer context) {
    constexpr Word HELP_CONTEXT = 1;
    return HelpCommand(HELP_CONTEXT, context);
}

// ---- exceptions ----

void TApplication::HandleException(TObject* sender) {
    std::exception_ptr current = std::current_exception();
    if (!current) return;
    // Ends a drag or other capture first, so that the mouse is free for an error box.
    if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE);
    try {
        // Rethrowing inside the try sorts the exception by type. EAbort ends here without a
        // message, and a type that matches neither clause leaves the method.
        std::rethrow_exception(current);
    } catch (EAbort&) {
    } catch (Exception& e) {
        if (OnException) OnException(sender, e);
        else ShowException(e);
    }
}

void TApplication::ShowException(Exception& e) {
    std::string text = e.Message();
    // The classic box ends the sentence.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    detail::ShowExceptionDialog(FTitle, text);
}

void TApplication::ControlDestroying(TControl* control) {
    if (FMainForm == control) {
        FMainForm = nullptr;
        if (detail::HasSession()) detail::Session().MainWindow = nullptr;
    }
    if (FMouseControl == control) FMouseControl = nullptr;
    // Cancelled and not just forgotten, so the tooltip is hidden and its timer stopped too.
    if (FHintControl == control) CancelHint();
    if (FHintWindow == control) FHintWindow = nullptr;
}

// ---- hints ----

void TApplication::SetHint(const std::string& value) {
    if (FHint == value) return;
    FHint = value;
    OnHint(this);
}

// Leaves FHintWindow set whenever it returns: a null class, a class without a Create function or
// one that creates something else all end in a plain THintWindow.
void TApplication::BuildHintWindow() {
    if (FHintWindow) {
        FHintWindow->Free();
        FHintWindow = nullptr;
    }
    TClass cls = FHintWindowClass ? FHintWindowClass : THintWindow::StaticClass();
    TObject* created = cls->Create ? cls->Create(this) : nullptr;
    FHintWindow = dynamic_cast<THintWindow*>(created);
    if (!FHintWindow) {
        if (created) created->Free();
        FHintWindow = new THintWindow(this);
    }
    FHintWindow->SetColor(FHintColor);
}

void TApplication::SetShowHint(bool value) {
    if (FShowHint == value) return;
    FShowHint = value;
    if (value) {
        BuildHintWindow();
    } else {
        CancelHint();
        if (FHintWindow) {
            FHintWindow->Free();
            FHintWindow = nullptr;
        }
    }
}

void TApplication::SetHintColor(TColor value) {
    FHintColor = value;
    if (FHintWindow) FHintWindow->SetColor(value);
}

void TApplication::SetHintWindowClass(THintWindowClass value) {
    // Checked before anything changes, so a rejected class leaves the old one in place. Null is
    // accepted and stands for THintWindow.
    if (value && !value->InheritsFrom(THintWindow::StaticClass()))
        throw EInvalidCast("Invalid class typecast");
    FHintWindowClass = value;
    if (FShowHint) {
        CancelHint();
        BuildHintWindow();
    }
}

namespace {
// Walks up to the nearest control with ShowHint set, so a child without it shows its ancestor's
// hint. Null comes back when there is none or it is being designed.
TControl* HintControlOf(TControl* control) {
    while (control && !control->ShowHint()) control = control->Parent();
    if (control && control->IsDesigning()) return nullptr;
    return control;
}
} // namespace

void TApplication::HintMouseMessage(TControl* control, TMessage& message) {
    if (!FShowHint) return;
    TPoint screen = control->ClientToScreen(LParamToPoint(message.LParam));
    TControl* hintControl = HintControlOf(FindDragTarget(screen, true));
    if (!hintControl || !hintControl->ShowHint()) {
        CancelHint();
        return;
    }
    // Moves inside the same control and cursor rectangle leave a pending or visible hint alone.
    if (hintControl != FHintControl || !FHintCursorRect.Contains(screen)) {
        bool wasActive = FHintActive;
        // With the defaults the first hint waits 500 ms, and moving on from a visible hint to the
        // next control takes only 50. The control can change the value through the pointer sent
        // below.
        Integer pause = wasActive ? FHintShortPause : FHintPause;
        hintControl->Perform(CM_HINTSHOWPAUSE, wasActive ? 1 : 0, reinterpret_cast<LPARAM>(&pause));
        CancelHint();
        // CancelHint has just cleared the flag; putting it back keeps the short pause for the
        // following controls.
        FHintActive = wasActive;
        FHintControl = hintControl;
        StartHintTimer(pause, true);
    }
}

void TApplication::StartHintTimer(Integer milliseconds, bool show) {
    StopHintTimer();
    FHintTimerShows = show;
    FHintTimerRunning = true;
    // Handle() creates the application window if needed, and a pause of zero or less becomes 1 ms.
    SetTimer(Handle(), kHintTimer, static_cast<UINT>(std::max<Integer>(milliseconds, 1)));
}

void TApplication::StopHintTimer() {
    if (!FHintTimerRunning) return;
    FHintTimerRunning = false;
    if (FWindow && FWindow->HandleAllocated()) KillTimer(FWindow->Handle(), kHintTimer);
}

void TApplication::HintTimerExpired() {
    // A timer keeps firing until it is killed, so it is stopped first to act once.
    StopHintTimer();
    TPoint p;
    GetCursorPos(p);
    if (FHintTimerShows) ActivateHint(p);
    else CancelHint();
}

void TApplication::HideHint() {
    if (FHintWindow && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle()))
        ShowWindow(FHintWindow->Handle(), SW_HIDE);
}

void TApplication::CancelHint() {
    // FHintControl is set while a hint is pending or visible, so null means there is nothing to
    // cancel.
    if (!FHintControl) return;
    HideHint();
    FHintControl = nullptr;
    FHintActive = false;
    StopHintTimer();
}

void TApplication::ActivateHint(TPoint cursorPos) {
    StopHintTimer();
    if (!FHintWindow || !FShowHint) return;
    if (!FHintControl) FHintControl = HintControlOf(FindDragTarget(cursorPos, true));
    if (!FHintControl) return;
    TControl* control = FHintControl;
    // The handlers of CM_HINTSHOW may destroy the control; the guard lets the method leave before
    // using it again.
    TControl::TAliveGuard alive(*control);
    THintInfo info;
    info.HintControl = control;
    // Places the tooltip 20 pixels below the pointer: a cursor at (100, 200) gives (100, 220).
    info.HintPos = {cursorPos.X, cursorPos.Y + 20};
    info.HintMaxWidth = Screen().Width();
    info.HintColor = FHintColor;
    info.CursorRect = control->ClientRect();
    info.CursorPos = control->ScreenToClient(cursorPos);
    info.HintStr = GetShortHint(control->Hint());
    info.HideTimeout = FHintHidePause;
    info.HintWindowClass = FHintWindowClass;
    // A nonzero answer refuses the hint, and OnShowHint is then not asked. The control may also
    // change the text, position or timeouts in info.
    bool canShow = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    if (!alive.Alive()) return;
    if (canShow) OnShowHint(info.HintStr, canShow, info);
    // FHintControl is read again because OnShowHint may have cancelled the hint or destroyed its
    // control.
    FHintActive = canShow && FHintControl;
    if (FHintActive && !info.HintStr.empty()) {
        if (info.HintWindowClass && FHintWindow->ClassType() != info.HintWindowClass) {
            // BuildHintWindow reads the class from the field, so the class wanted for this one
            // hint is put there and the application's own choice restored afterwards.
            THintWindowClass saved = FHintWindowClass;
            FHintWindowClass = info.HintWindowClass;
            BuildHintWindow();
            FHintWindowClass = saved;
        }
        TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
        OffsetRect(r, info.HintPos.X, info.HintPos.Y);
        // CursorRect is in client coordinates, while HintMouseMessage tests the pointer in screen
        // coordinates.
        TPoint tl = control->ClientToScreen({info.CursorRect.Left, info.CursorRect.Top});
        TPoint br = control->ClientToScreen({info.CursorRect.Right, info.CursorRect.Bottom});
        FHintCursorRect = {tl.X, tl.Y, br.X, br.Y};
        FHintWindow->SetColor(info.HintColor);
        FHintWindow->ActivateHintData(r, info.HintStr, info.HintData);
        // A reshow time takes precedence over hiding: the timer then asks for the hint anew.
        // Otherwise a hide time of zero or less falls back to FHintHidePause.
        if (info.ReshowTimeout > 0) StartHintTimer(info.ReshowTimeout, true);
        else StartHintTimer(info.HideTimeout > 0 ? info.HideTimeout : FHintHidePause, false);
        return;
    }
    // Even a hint that was not shown can ask for another try later.
    if (info.ReshowTimeout > 0) StartHintTimer(info.ReshowTimeout, true);
    else CancelHint();
}

} // namespace vcl
