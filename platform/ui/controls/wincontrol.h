#pragma once
// TWinControl: a control with a window handle. It holds child controls (graphic ones are
// painted by it, windowed ones have windows of their own inside its window), aligns
// them, takes the keyboard focus and receives the keyboard:
//
//   key input -> Application (OnMessage, CN_KEYDOWN: shortcuts, CM_DIALOGKEY for Tab,
//   arrows, Enter, Escape) -> WM_KEYDOWN -> the form's OnKeyDown with KeyPreview ->
//   KeyDown / OnKeyDown -> (a key left non-zero) DefaultHandler.
//   WM_CHAR goes the same way through KeyPress; a character set to 0 stops there.

#include <vector>

#include "graphics/graphobjs.h"
#include "ui/controls/control.h"

namespace vcl {

class TWinControl;
namespace detail {
void BindControl(TWinControl* control, HWND hwnd);
}

struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    Integer X = 0;
    Integer Y = 0;
    Integer Width = 0;
    Integer Height = 0;
    HWND WndParent = nullptr;
    UINT WindowClassStyle = 0;
    std::string WinClassName;
};

class TWinControl : public TControl {
    VCL_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;
    void BeforeDestruction() override;

    // ---- the window ----
    // The window handle, created on first use (with the parent's handle first).
    HWND Handle();
    HWND Handle() const { return FHandle; }
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    // Destroys the window and creates it again (after a change of its styles).
    void RecreateWnd();
    // The owner window of a top-level control (a popup's form), or null.
    HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND value) { FParentWindow = value; }
    // Whether the control and every parent is visible and its window shows.
    bool Showing() const { return FShowing; }
    // Receives every message the window layer delivers: WindowProc with the exception
    // guard (an exception goes to Application.HandleException).
    void MainWndProc(TMessage& message);

    // ---- children ----
    int ControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
    // Graphic controls first, then windowed ones, each in z-order (back to front).
    TControl* Controls(int index) const;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(const TControl* control) const;
    // The topmost visible (enabled, unless allowDisabled) child at a client point; windowed
    // children only with allowWinControls.
    TControl* ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls = false) const;
    TControl* FindChildControl(const std::string& name) const;
    // Sends `message` to every child until one answers non-zero.
    void Broadcast(TMessage& message);
    void NotifyControls(UINT msg);

    // ---- alignment ----
    void DisableAlign();
    void EnableAlign();
    bool AlignDisabled() const { return FAlignLevel != 0; }
    void Realign();
    // Aligns the children after `control` changed (null: all of them).
    void AlignControl(TControl* control);
    TBrush* Brush() const { return FBrush.get(); }

    // ---- focus ----
    TTabOrder TabOrder() const;
    void SetTabOrder(TTabOrder value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);
    // The windowed controls in tab order, depth first (each followed by its own).
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    // Gives the control the focus through its form (EInvalidOperation "Cannot focus a
    // disabled or invisible window" when it cannot take it).
    virtual void SetFocus();
    bool Focused() const;
    // Visible and enabled up to its form.
    virtual bool CanFocus() const;
    // Moves the focus to the next (previous) child control after `current`.
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

    // Properties forms store; a classic 3D look is the only look.
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool value) { FCtl3D = value; }
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool value) { FParentCtl3D = value; }

    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    // ---- events ----
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;

    const TNotifyEvent& GetOnEnter() const { return OnEnter; }
    void SetOnEnter(const TNotifyEvent& e) { OnEnter = e; }
    const TNotifyEvent& GetOnExit() const { return OnExit; }
    void SetOnExit(const TNotifyEvent& e) { OnExit = e; }
    const TKeyEvent& GetOnKeyDown() const { return OnKeyDown; }
    void SetOnKeyDown(const TKeyEvent& e) { OnKeyDown = e; }
    const TKeyPressEvent& GetOnKeyPress() const { return OnKeyPress; }
    void SetOnKeyPress(const TKeyPressEvent& e) { OnKeyPress = e; }
    const TKeyEvent& GetOnKeyUp() const { return OnKeyUp; }
    void SetOnKeyUp(const TKeyEvent& e) { OnKeyUp = e; }

    // Streaming: children owned by `root` are written inside this control's block.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const override;

    // Moves a child in the z-order (used by BringToFront and SendToBack).
    void SetChildZOrder(TControl* control, bool topMost);
    // Makes the child visible within this control (scrolls it into view where it can).
    virtual void ShowControl(TControl* control);

protected:
    // ---- the window ----
    // The styles the window is created with; descendants add theirs.
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& params);
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    void CreateHandle();
    void DestroyHandle();
    // Shows or hides the window as Showing changes.
    void UpdateShowing();
    void UpdateControlState();
    // Reads the window's rectangle back into the bounds.
    void UpdateBounds();
    TRect GetClientRect() const override;
    TPoint GetClientOrigin() const override;

    // ---- alignment ----
    // Places the aligned and anchored children inside `rect`, which shrinks by each
    // aligned child.
    virtual void AlignControls(TControl* control, TRect& rect);
    // The area children align in (a bevel, a border or a caption may take some).
    virtual void AdjustClientRect(TRect& rect);

    // ---- painting ----
    // Paints the window (WM_PAINT): PaintWindow, then the graphic children.
    void PaintHandler(TMessage& message);
    virtual void PaintWindow(HDC dc);
    // Paints the visible graphic children from `first` on, each with its own origin and clip.
    void PaintControls(HDC dc, TControl* first);

    // ---- keyboard and focus ----
    virtual void KeyDown(Word& key, TShiftState shift);
    virtual void KeyUp(Word& key, TShiftState shift);
    virtual void KeyPress(char32_t& key);
    virtual void DoEnter();
    virtual void DoExit();
    // The key-event path with KeyPreview; true when the key was swallowed.
    bool DoKeyDown(TMessage& message);
    bool DoKeyUp(TMessage& message);
    bool DoKeyPress(TMessage& message);
    // Menu shortcuts of the control's pop-up menus, its form and the application.
    bool IsMenuKey(TMessage& message);
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) const;
    // Takes the focus away from this control (and its children) within its form.
    void RemoveFocus(bool removing);

    void Loaded() override;
    void SetZOrder(bool topMost) override;

    // ---- message handlers ----
    void WMSize(TMessage& m);
    void WMMove(TMessage& m);
    void WMWindowPosChanged(TMessage& m);
    void WMSetFocus(TMessage& m);
    void WMKillFocus(TMessage& m);
    void WMSetCursor(TMessage& m);
    void WMEraseBkgnd(TMessage& m);
    void WMNCDestroy(TMessage& m);
    void CNKeyDown(TMessage& m);
    void CNChar(TMessage& m);
    void CNSysChar(TMessage& m);
    void CMEnabledChanged(TMessage& m);
    void CMVisibleChanged(TMessage& m);
    void CMShowingChanged(TMessage& m);
    void CMColorChanged(TMessage& m);
    void CMFontChanged(TMessage& m);
    void CMShowHintChanged(TMessage& m);
    void CMBiDiModeChanged(TMessage& m);
    void CMCursorChanged(TMessage& m);
    void CMDialogKey(TMessage& m);
    void CMDialogChar(TMessage& m);
    void CMEnter(TMessage& m);
    void CMExit(TMessage& m);
    void CMChildKey(TMessage& m);
    void CMRecreateWnd(TMessage& m);
    void WMContextMenu(TMessage& m);

    HWND FHandle = nullptr;

private:
    friend void detail::BindControl(TWinControl* control, HWND hwnd);
    friend class TCustomForm;
    bool IsControlMouseMsg(TMessage& m);
    void DoPosition(TControl* control, TRect& rect, TAlign align, TControl* moved);
    void FreeDeviceContexts();

    std::vector<TControl*> FControls;      // graphic children, back to front
    std::vector<TWinControl*> FWinControls; // windowed children, back to front
    std::vector<TWinControl*> FTabList;    // windowed children in tab order
    HWND FParentWindow = nullptr;
    bool FShowing = false;
    bool FTabStop = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    int FAlignLevel = 0;
    int FMessageDepth = 0;
    std::unique_ptr<TBrush> FBrush;
};

// Menu shortcuts: the menus layer installs a handler that checks the pop-up menus of a
// control and its parents and the menu of its form; true when a menu item took the key.
using TMenuKeyHandler = std::function<bool(TWinControl* control, TMessage& key)>;
void SetMenuKeyHandler(TMenuKeyHandler handler);
namespace detail {
bool MenuKeyHandled(TWinControl* control, TMessage& key);
}

// The form a control is on (itself when it is a form), or null.
TCustomForm* GetParentForm(TControl* control);
// The same, raising EInvalidOperation "Control 'X' has no parent window" without one.
TCustomForm* ValidParentForm(TControl* control);

} // namespace vcl
