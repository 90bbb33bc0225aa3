#pragma once
// TCustomForm and TForm: top-level windows with a frame and a title bar, the focus
// management of the controls on them, modal showing and closing.
//
// A form class with a stored description (a FORM resource named like the class) is built
// from it when its constructor calls InitInheritedComponent, as the classic constructor
// does, or at the latest before its window is created. OnCreate fires right after.

#include <functional>
#include <memory>

#include "graphics/icon.h"
#include "ui/controls/graphiccontrol.h"

namespace vcl {

VCL_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
// The border of a control: bsNone or bsSingle.
using TBorderStyle = TFormBorderStyle;
VCL_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)
using TBorderIcons = TSet<TBorderIcon>;
VCL_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
         poMainFormCenter, poOwnerFormCenter)
VCL_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
VCL_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)
VCL_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
VCL_ENUM(TFormStateItem, fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated)
using TFormState = TSet<TFormStateItem>;

using TModalResult = Integer;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;
using TShortCutEvent = TEvent<void(TWMKey& Msg, bool& Handled)>;
using THelpEvent = TEvent<bool(Word Command, Integer Data, bool& CallHelp)>;

namespace detail {
void CheckModalClose();
}

class TCustomForm : public TWinControl {
    VCL_CLASS(TCustomForm, TWinControl)
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;
    void BeforeDestruction() override;

    // ---- showing and closing ----
    // Visible and in front.
    void Show();
    void Hide();
    void SetVisible(bool value) override;
    // Shows the form and runs a message loop until ModalResult is set (or the application
    // terminates: mrCancel); the other forms are disabled meanwhile. Returns ModalResult.
    // Raises EInvalidOperation "Cannot make a visible window modal" for a visible form.
    virtual int ShowModal();
    // Asks OnCloseQuery, then OnClose decides: hide (the default), free, minimize or
    // nothing. Closing the main form terminates the application; closing a modal form sets
    // ModalResult to mrCancel.
    void Close();
    virtual bool CloseQuery();
    // Frees the form once the message being handled (and those queued before) is done.
    void Release();
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }

    // ---- focus ----
    bool Active() const { return FActive; }
    TWinControl* ActiveControl() const { return FActiveControl; }
    // Raises EInvalidOperation "Cannot focus a disabled or invisible window" for a control
    // of another form or one that cannot take the focus.
    void SetActiveControl(TWinControl* control);
    void FocusControl(TWinControl* control);
    void DefocusControl(TWinControl* control, bool removing);
    // Called when a control of the form receives the focus: OnExit and OnEnter along the
    // way, CM_ACTIVATE when the focus comes from another form. False when a handler moved
    // the focus elsewhere meanwhile.
    bool SetFocusedControl(TWinControl* control);
    void SetFocus() override;
    bool CanFocus() const override;

    // ---- look and behaviour ----
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    // The client area keeps its size; the frame around it changes (a new window).
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition value) { FPosition = value; }
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle value);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState value);
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value) { FKeyPreview = value; }
    TIcon* Icon() const { return FIcon.get(); }
    void SetIcon(TIcon* value);
    bool HasIcon() const { return !FIcon->Empty(); }
    TCanvas* Canvas() const { return FCanvas.get(); }
    TFormState FormState() const { return FFormState; }
    // Kept for the stored descriptions: the form's design resolution and text height.
    Integer PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(Integer value) { FPixelsPerInch = value; }
    Integer TextHeight() const { return FTextHeight; }
    void SetTextHeight(Integer value) { FTextHeight = value; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool value) { FOldCreateOrder = value; }
    bool Scaled() const { return FScaled; }
    void SetScaled(bool value) { FScaled = value; }
    // Stored client size; while the description is read the frame is not known yet.
    void SetFormClientWidth(Integer value);
    void SetFormClientHeight(Integer value);
    Integer FormClientWidth() const { return ClientWidth(); }
    Integer FormClientHeight() const { return ClientHeight(); }

    // The form's own shortcuts (OnShortCut); true when one took the key.
    virtual bool IsShortCut(TMessage& key);
    // The key events of the form itself, used for KeyPreview.
    using TWinControl::DoKeyDown;
    using TWinControl::DoKeyPress;
    using TWinControl::DoKeyUp;

    void Dispatch(TMessage& message) override;

    // Whether the stored description has been read and OnCreate fired.
    bool Created() const { return FCreated; }
    // Reads the description when that has not happened, then fires OnCreate.
    void EnsureCreated();

    // ---- events ----
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnPaint;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;
    THelpEvent OnHelp;

    const TNotifyEvent& GetOnCreate() const { return OnCreate; }
    void SetOnCreate(const TNotifyEvent& e) { OnCreate = e; }
    const TNotifyEvent& GetOnDestroy() const { return OnDestroy; }
    void SetOnDestroy(const TNotifyEvent& e) { OnDestroy = e; }
    const TNotifyEvent& GetOnShow() const { return OnShow; }
    void SetOnShow(const TNotifyEvent& e) { OnShow = e; }
    const TNotifyEvent& GetOnHide() const { return OnHide; }
    void SetOnHide(const TNotifyEvent& e) { OnHide = e; }
    const TNotifyEvent& GetOnPaint() const { return OnPaint; }
    void SetOnPaint(const TNotifyEvent& e) { OnPaint = e; }
    const TNotifyEvent& GetOnActivate() const { return OnActivate; }
    void SetOnActivate(const TNotifyEvent& e) { OnActivate = e; }
    const TNotifyEvent& GetOnDeactivate() const { return OnDeactivate; }
    void SetOnDeactivate(const TNotifyEvent& e) { OnDeactivate = e; }
    const TCloseEvent& GetOnClose() const { return OnClose; }
    void SetOnClose(const TCloseEvent& e) { OnClose = e; }
    const TCloseQueryEvent& GetOnCloseQuery() const { return OnCloseQuery; }
    void SetOnCloseQuery(const TCloseQueryEvent& e) { OnCloseQuery = e; }
    const TShortCutEvent& GetOnShortCut() const { return OnShortCut; }
    void SetOnShortCut(const TShortCutEvent& e) { OnShortCut = e; }
    const THelpEvent& GetOnHelp() const { return OnHelp; }
    void SetOnHelp(const THelpEvent& e) { OnHelp = e; }

    // Writes the controls on the form, then the owned components that sit on no control.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void PaintWindow(HDC dc) override;
    void Loaded() override;
    virtual void Activate();
    virtual void Deactivate();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoClose(TCloseAction& action);
    virtual void Paint();

private:
    friend bool InitInheritedComponent(TComponent* instance, TClass rootAncestor);
    friend void detail::CheckModalClose();
    void SetActive(bool value);
    void SetWindowFocus();
    void CloseModal();
    void ApplyPosition();
    void WMActivate(TMessage& m);
    void WMClose(TMessage& m);
    void WMSysCommand(TMessage& m);
    void WMNextDlgCtl(TMessage& m);
    void WMSize(TMessage& m);
    void CMShowingChanged(TMessage& m);
    void CMDialogKey(TMessage& m);
    void CMActivate(TMessage& m);
    void CMDeactivate(TMessage& m);

    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition FPosition = poDefaultPosOnly;
    TFormStyle FFormStyle = fsNormal;
    TWindowState FWindowState = wsNormal;
    TFormState FFormState;
    bool FKeyPreview = false;
    bool FActive = false;
    bool FCreated = false;
    bool FPositioned = false;
    bool FOldCreateOrder = false;
    bool FScaled = true;
    Integer FPixelsPerInch = 96;
    Integer FTextHeight = 13;
    Integer FPendingClientWidth = -1;
    Integer FPendingClientHeight = -1;
    TModalResult FModalResult = mrNone;
    bool FModalClosed = false;          // CloseModal accepted the ModalResult
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    int FFocusCount = 0;
    std::unique_ptr<TIcon> FIcon;
    std::unique_ptr<TControlCanvas> FCanvas;
};

class TForm : public TCustomForm {
    VCL_CLASS(TForm, TCustomForm)
public:
    explicit TForm(TComponent* owner) : TCustomForm(owner) {}

    static void Publish(TPublisher<TForm>& p);
};

// Reads the stored descriptions of the instance's class and its ancestors below
// `rootAncestor` (ancestors first) into the instance; true when at least one was found.
// A form then fires OnCreate.
bool InitInheritedComponent(TComponent* instance, TClass rootAncestor);

namespace detail {
// What a modal loop does after each message, for the innermost modal form: when its
// ModalResult is set, ask CloseQuery and OnClose. Modal hooks that act while the loop
// waits for them call it after handling their input.
void CheckModalClose();
} // namespace detail

// Called once for every form shown modally, when the form has settled (nothing is waiting
// in the queue) and before its loop waits for input. Test kits and automation act there.
using TModalHook = std::function<void(TCustomForm& form)>;
void SetModalHook(TModalHook hook);

} // namespace vcl
