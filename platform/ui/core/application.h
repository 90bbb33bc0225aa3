#pragma once
// TApplication: the one application object. It owns the message loop (Run, HandleMessage,
// ProcessMessages, OnMessage, OnIdle), the main form, the tooltips and the handling of
// exceptions that event handlers let through.
//
// The loop, for each message taken from the queue: OnMessage (Handled stops it), the hint
// check, the keyboard's CN_ messages (shortcuts and dialog keys), then TranslateMessage and
// DispatchMessage. With no message, Idle: mouse enter and leave, OnIdle, and a wait for
// input or the next timer.

#include <memory>
#include <string>

#include "graphics/icon.h"
#include "ui/controls/control.h"
#include "ui/forms/form.h"

namespace vcl {

class THintWindow;
class TBasicAction;
class TApplicationWindow;

using TMessageEvent = TEvent<void(TMsg& Msg, bool& Handled)>;
using TIdleEvent = TEvent<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = TEvent<void(TObject* Sender, Exception& E)>;
using TShowHintEvent = TEvent<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;
using TActionEvent = TEvent<void(TBasicAction* Action, bool& Handled)>;

class TApplication : public TComponent {
    VCL_CLASS(TApplication, TComponent)
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;
    void BeforeDestruction() override;

    // ---- the loop ----
    void Initialize() {}
    // Shows the main form (unless ShowMainForm is false) and handles messages until
    // Terminate; returns at once without a main form.
    void Run();
    // Handles one message, or idles (and waits) when there is none.
    void HandleMessage();
    // Handles every message waiting, without idling.
    void ProcessMessages();
    // Posts WM_QUIT: the loop ends when it gets there.
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // One idle pass: mouse enter and leave, hints, OnIdle; waits afterwards when `wait`
    // and OnIdle left Done true.
    void Idle(bool wait);

    // ---- forms ----
    TCustomForm* MainForm() const { return FMainForm; }
    // Creates a form (or data module) owned by the application; the first form created
    // becomes the main form.
    template <typename T>
    T* CreateForm(T*& reference) {
        reference = new T(this);
        Adopt(reference);
        return reference;
    }
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool value) { FShowMainForm = value; }

    // ---- the application window ----
    // The hidden window that stands for the program (taskbar entry, broadcasts, system
    // commands); forms are owned by it.
    HWND Handle();
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value);
    // The running program's file (from /proc/self/exe).
    std::string ExeName() const;
    TIcon* Icon() const { return FIcon.get(); }
    void SetIcon(TIcon* value);
    // Whether the program has the system's focus.
    bool Active() const { return FActive; }
    void Minimize();
    void Restore();
    bool Minimized() const { return FMinimized; }
    void BringToFront();
    int ModalLevel() const { return FModalLevel; }
    void ModalStarted();
    void ModalFinished();

    // ---- hints ----
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& value);
    bool ShowHint() const { return FShowHint; }
    // Switching on builds the tooltip window from HintWindowClass; off frees it.
    void SetShowHint(bool value);
    TColor HintColor() const { return FHintColor; }
    void SetHintColor(TColor value);
    Integer HintPause() const { return FHintPause; }
    void SetHintPause(Integer value) { FHintPause = value; }
    Integer HintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(Integer value) { FHintShortPause = value; }
    Integer HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(Integer value) { FHintHidePause = value; }
    bool HintShortCuts() const { return FHintShortCuts; }
    void SetHintShortCuts(bool value) { FHintShortCuts = value; }
    // A THintWindow descendant's class; setting another one rebuilds the tooltip window.
    THintWindowClass HintWindowClass() const { return FHintWindowClass; }
    void SetHintWindowClass(THintWindowClass value);
    // The tooltip window (null while ShowHint is false).
    THintWindow* HintWindow() const { return FHintWindow; }
    // Mouse moves over controls start the hint timer (TControl calls it).
    void HintMouseMessage(TControl* control, TMessage& message);
    void CancelHint();
    // Shows the hint of the control under `cursorPos` now.
    void ActivateHint(TPoint cursorPos);

    // ---- settings kept for the components that expose them ----
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode value);
    bool UpdateFormatSettings() const { return FUpdateFormatSettings; }
    void SetUpdateFormatSettings(bool value) { FUpdateFormatSettings = value; }
    bool UpdateMetricSettings() const { return FUpdateMetricSettings; }
    void SetUpdateMetricSettings(bool value) { FUpdateMetricSettings = value; }
    const std::string& HelpFile() const { return FHelpFile; }
    void SetHelpFile(const std::string& value) { FHelpFile = value; }
    // Asks OnHelp (then the active form's OnHelp); true when one handled it.
    bool HelpContext(Integer context);
    bool HelpCommand(Word command, Integer data);

    // ---- exceptions ----
    // Inside a catch block: OnException, or ShowException when none is set; EAbort is
    // passed by. Exceptions that are not vcl::Exception are rethrown.
    void HandleException(TObject* sender);
    // A message box with the application's look: `flags` are the MB_* values, the result
    // IDOK, IDCANCEL, IDYES ... Built by the standard dialogs (ui/dialogs/msgdlg.cpp).
    int MessageBox(const std::string& text, const std::string& caption, UINT flags);
    // Shows the exception's message in a modal box titled with Title.
    void ShowException(Exception& e);
    // Whether the application shortcut event or the main form takes the key.
    bool IsShortCut(TMessage& key);

    // ---- events ----
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;
    TNotifyEvent OnHint;
    TNotifyEvent OnModalBegin;
    TNotifyEvent OnModalEnd;
    TMessageEvent OnMessage;
    TIdleEvent OnIdle;
    TExceptionEvent OnException;
    TShowHintEvent OnShowHint;
    THelpEvent OnHelp;
    TShortCutEvent OnShortCut;
    TActionEvent OnActionExecute;
    TActionEvent OnActionUpdate;

    // The window procedure of the application window.
    void WndProc(TMessage& message);
    // Takes and handles one message; false when the queue is empty.
    bool ProcessMessage(TMsg& msg);
    void ControlDestroying(TControl* control);

private:
    void Adopt(TComponent* created);
    bool IsHintMsg(const TMsg& msg);
    bool IsKeyMsg(TMsg& msg);
    TControl* DoMouseIdle();
    void StartHintTimer(Integer milliseconds, bool show);
    void StopHintTimer();
    void HideHint();
    void HintTimerExpired();
    void BuildHintWindow();

    std::unique_ptr<TApplicationWindow> FWindow;
    TCustomForm* FMainForm = nullptr;
    bool FShowMainForm = true;
    bool FTerminated = false;
    bool FRunning = false;
    bool FActive = false;
    bool FMinimized = false;
    int FModalLevel = 0;
    std::string FTitle;
    std::unique_ptr<TIcon> FIcon;
    std::vector<HWND> FHiddenByMinimize;
    std::string FHint;
    bool FShowHint = false;
    TColor FHintColor = clInfoBk;
    Integer FHintPause = 500;
    Integer FHintShortPause = 50;
    Integer FHintHidePause = 2500;
    bool FHintShortCuts = true;
    THintWindowClass FHintWindowClass = nullptr;
    THintWindow* FHintWindow = nullptr;
    TControl* FHintControl = nullptr;
    TControl* FMouseControl = nullptr;
    TRect FHintCursorRect;
    bool FHintActive = false;
    bool FHintTimerShows = false;
    bool FHintTimerRunning = false;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FUpdateFormatSettings = true;
    bool FUpdateMetricSettings = true;
    std::string FHelpFile;
};

// The application object, created on first use together with the window session.
TApplication& Application();
bool ApplicationExists();
// Frees the application (its forms and data modules first), the screen and the window
// session; the next Application() starts afresh. Programs need not call it; test
// sessions do, to start each test clean.
void DoneApplication();

// The part of a hint before '|' (the tooltip) and after it (the status line).
std::string GetShortHint(const std::string& hint);
std::string GetLongHint(const std::string& hint);

} // namespace vcl
