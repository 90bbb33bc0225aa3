#pragma once
// TControl: the visual component. A control has bounds inside its parent, takes part in
// alignment, shows a caption, a colour and a font (its own or its parent's), a hint and a
// cursor, and receives messages through its WindowProc:
//
//   Perform / the window layer -> WindowProc (replaceable) -> WndProc -> Dispatch
//     -> the handler of the message in the most derived class that has one, which calls
//        inherited::Dispatch for the ancestor's handling -> ... -> DefaultHandler
//
// A descendant handles a message by overriding Dispatch:
//
//   void TMyControl::Dispatch(TMessage& m) {
//       switch (m.Msg) {
//       case WM_SIZE: inherited::Dispatch(m); Tweak(); return;
//       case CM_ENABLEDCHANGED: Invalidate(); break;   // then the ancestors' handling
//       }
//       inherited::Dispatch(m);
//   }
//
// and puts what a native control would do by itself (typing into an edit box, a button
// clicking on the space bar) into DefaultHandler, which runs only when the events and
// the message handlers left the message alone.

#include <functional>
#include <memory>
#include <string>

#include "graphics/graphobjs.h"
#include "graphics/gtypes.h"
#include "rtl/component.h"
#include "ui/core/cursors.h"
#include "ui/core/keys.h"
#include "ui/core/messages.h"

namespace vcl {

class TControl;
class TWinControl;
class TCustomForm;
class TDragObject;
class THintWindow;

VCL_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
using TAlignSet = TSet<TAlign>;
VCL_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom)
using TAnchors = TSet<TAnchorKind>;
VCL_ENUM(TControlStyleItem, csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed,
         csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable,
         csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents)
using TControlStyle = TSet<TControlStyleItem>;
VCL_ENUM(TControlStateItem, csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
         csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking)
using TControlState = TSet<TControlStateItem>;
VCL_ENUM(TDragMode, dmManual, dmAutomatic)
VCL_ENUM(TDragState, dsDragEnter, dsDragLeave, dsDragMove)
VCL_ENUM(TDragMessage, dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget)
VCL_ENUM(TBiDiMode, bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly)
VCL_ENUM(THelpType, htKeyword, htContext)

using TTabOrder = std::int16_t;
using TWndMethod = TEvent<void(TMessage& Message)>;
using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TKeyEvent = TEvent<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, char32_t& Key)>;
using TDragOverEvent =
    TEvent<void(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept)>;
using TDragDropEvent = TEvent<void(TObject* Sender, TObject* Source, Integer X, Integer Y)>;
using TStartDragEvent = TEvent<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = TEvent<void(TObject* Sender, TObject* Target, Integer X, Integer Y)>;
using TMouseWheelEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool& Handled)>;
using TContextPopupEvent = TEvent<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// The class of a tooltip window: a THintWindow descendant's StaticClass().
using THintWindowClass = TClass;

// What CM_HINTSHOW (LParam) and Application.OnShowHint let a control change before its
// hint shows.
struct THintInfo {
    TControl* HintControl = nullptr;
    THintWindowClass HintWindowClass = nullptr;
    TPoint HintPos;                 // screen position of the hint's top-left corner
    Integer HintMaxWidth = 0;
    TColor HintColor = 0;
    TRect CursorRect;               // the hint stays while the mouse is in here (client coords)
    TPoint CursorPos;               // client coordinates
    Integer ReshowTimeout = 0;      // ms after which the hint is asked for again (0: never)
    Integer HideTimeout = 0;        // ms the hint stays (0: Application.HintHidePause)
    std::string HintStr;
    void* HintData = nullptr;
};

// CM_DRAG: WParam the TDragMessage, LParam a TDragRec*.
struct TDragRec {
    TPoint Pos;                     // screen
    TDragObject* Source = nullptr;
    TControl* Target = nullptr;
    bool Docking = false;
};

// The object a drag carries from its source control to the drop target.
class TDragObject : public TObject {
    VCL_CLASS(TDragObject, TObject)
public:
    // The cursor over a target that accepts (or refuses) the drop.
    virtual TCursor GetDragCursor(bool accepted, Integer x, Integer y);
    virtual void Finished(TObject* target, Integer x, Integer y, bool accepted);
    TPoint DragPos() const { return FDragPos; }
    TControl* DragTarget() const { return FDragTarget; }
    bool Cancelling() const { return FCancelling; }

private:
    friend class TDragManager;
    TPoint FDragPos;
    TControl* FDragTarget = nullptr;
    bool FCancelling = false;
};

// What a control drag carries by default: the control itself.
class TDragControlObject : public TDragObject {
    VCL_CLASS(TDragControlObject, TDragObject)
public:
    explicit TDragControlObject(TControl* control = nullptr) : FControl(control) {}
    TControl* Control() const { return FControl; }
    TCursor GetDragCursor(bool accepted, Integer x, Integer y) override;

private:
    TControl* FControl = nullptr;
};

class TControl : public TComponent {
    VCL_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;
    void BeforeDestruction() override;

    // ---- the tree ----
    TWinControl* Parent() const { return FParent; }
    // Moves the control into `parent`'s list of controls (null: out of any); a control
    // cannot become its own parent or a parent of its ancestors (EInvalidOperation).
    virtual void SetParent(TWinControl* parent);
    // Streaming: the parent as the form reader and writer see it; the reader sets a nested
    // control's parent before its properties.
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* value) override;

    // ---- bounds ----
    Integer Left() const { return FLeft; }
    Integer Top() const { return FTop; }
    Integer Width() const { return FWidth; }
    Integer Height() const { return FHeight; }
    void SetLeft(Integer value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(Integer value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(Integer value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(Integer value) { SetBounds(FLeft, FTop, FWidth, value); }
    // Moves and sizes at once (parent client coordinates; screen for forms).
    virtual void SetBounds(Integer left, Integer top, Integer width, Integer height);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    // The area children are placed in: (0, 0, ClientWidth, ClientHeight).
    TRect ClientRect() const { return GetClientRect(); }
    Integer ClientWidth() const { return ClientRect().Width(); }
    Integer ClientHeight() const { return ClientRect().Height(); }
    // Sizes the control so that its client area gets the size (forms add their frame).
    void SetClientWidth(Integer value) { SetClientSize({value, ClientHeight()}); }
    void SetClientHeight(Integer value) { SetClientSize({ClientWidth(), value}); }
    // Screen position of the client area's origin.
    TPoint ClientOrigin() const { return GetClientOrigin(); }
    TPoint ClientToScreen(TPoint point) const;
    TPoint ScreenToClient(TPoint point) const;

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value);
    // Sides that keep their distance to the parent's sides when the parent is resized.
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors value);

    // ---- state ----
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool value);
    void Show();
    void Hide();
    bool Enabled() const { return GetEnabled(); }
    virtual void SetEnabled(bool value);
    // The caption and the text are one string: controls show it as their caption or as
    // their text. Both go through WM_SETTEXT and WM_GETTEXT, then CM_TEXTCHANGED.
    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& value) { SetText(value); }
    std::string Text() const;
    void SetText(const std::string& value);

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    TFont* Font() const { return FFont.get(); }
    // Copies the font (the control keeps its own).
    void SetFont(TFont* value) { FFont->Assign(value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);

    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& value) { FHint = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);
    // The pop-up menu shown on a right click (a menu component; see SetPopupMenuHandler).
    TComponent* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TComponent* value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);
    Integer HelpContext() const { return FHelpContext; }
    void SetHelpContext(Integer value) { FHelpContext = value; }
    THelpType HelpType() const { return FHelpType; }
    void SetHelpType(THelpType value) { FHelpType = value; }
    const std::string& HelpKeyword() const { return FHelpKeyword; }
    void SetHelpKeyword(const std::string& value) { FHelpKeyword = value; }
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode value);
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool value);
    bool IsRightToLeft() const { return FBiDiMode != bdLeftToRight; }
    // The DrawText flag for right-to-left reading, or 0.
    Cardinal DrawTextBiDiModeFlagsReadingOnly() const;

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle value) { FControlStyle = value; }
    TControlState ControlState() const { return FControlState; }
    void SetControlState(TControlState value) { FControlState = value; }

    // Tells whether the control survived a callback (an event handler may free it).
    class TAliveGuard {
    public:
        explicit TAliveGuard(const TControl& control) : FToken(control.FAlive) {}
        bool Alive() const { return !FToken.expired(); }

    private:
        std::weak_ptr<bool> FToken;
    };

    // ---- messages ----
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Where the control's messages go first; components replace it and call the previous
    // one for what they leave alone, and put it back when they go.
    const TWndMethod& WindowProc() const { return FWindowProc; }
    void SetWindowProc(const TWndMethod& value) { FWindowProc = value; }
    virtual void WndProc(TMessage& message);
    // The per-class message handlers (see the top of this file).
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);

    // ---- painting ----
    // Marks the control's area for painting.
    virtual void Invalidate();
    // Paints what is marked now.
    virtual void Update();
    // Invalidate and Update.
    virtual void Repaint();
    void Refresh() { Repaint(); }

    // ---- z-order ----
    void BringToFront();
    void SendToBack();

    // ---- mouse ----
    bool MouseCapture() const;
    void SetMouseCapture(bool value);

    // ---- dragging ----
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode value) { FDragMode = value; }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor value) { FDragCursor = value; }
    // Starts dragging the control: at once, or after the mouse moved `threshold` pixels
    // (-1: Mouse.DragThreshold) with the button down.
    void BeginDrag(bool immediate, Integer threshold = -1);
    // Ends a drag of this control: dropping on the current target, or cancelling.
    void EndDrag(bool drop);
    bool Dragging() const;
    // Drops `source` on this control at (x, y) client coordinates: fires OnDragDrop.
    virtual void DragDrop(TObject* source, Integer x, Integer y);

    // ---- events ----
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseWheelEvent OnMouseWheel;
    TContextPopupEvent OnContextPopup;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;
    TNotifyEvent OnResize;

    // Accessors for the published tables.
    const TNotifyEvent& GetOnClick() const { return OnClick; }
    void SetOnClick(const TNotifyEvent& e) { OnClick = e; }
    const TNotifyEvent& GetOnDblClick() const { return OnDblClick; }
    void SetOnDblClick(const TNotifyEvent& e) { OnDblClick = e; }
    const TMouseEvent& GetOnMouseDown() const { return OnMouseDown; }
    void SetOnMouseDown(const TMouseEvent& e) { OnMouseDown = e; }
    const TMouseMoveEvent& GetOnMouseMove() const { return OnMouseMove; }
    void SetOnMouseMove(const TMouseMoveEvent& e) { OnMouseMove = e; }
    const TMouseEvent& GetOnMouseUp() const { return OnMouseUp; }
    void SetOnMouseUp(const TMouseEvent& e) { OnMouseUp = e; }
    const TNotifyEvent& GetOnMouseEnter() const { return OnMouseEnter; }
    void SetOnMouseEnter(const TNotifyEvent& e) { OnMouseEnter = e; }
    const TNotifyEvent& GetOnMouseLeave() const { return OnMouseLeave; }
    void SetOnMouseLeave(const TNotifyEvent& e) { OnMouseLeave = e; }
    const TMouseWheelEvent& GetOnMouseWheel() const { return OnMouseWheel; }
    void SetOnMouseWheel(const TMouseWheelEvent& e) { OnMouseWheel = e; }
    const TContextPopupEvent& GetOnContextPopup() const { return OnContextPopup; }
    void SetOnContextPopup(const TContextPopupEvent& e) { OnContextPopup = e; }
    const TDragOverEvent& GetOnDragOver() const { return OnDragOver; }
    void SetOnDragOver(const TDragOverEvent& e) { OnDragOver = e; }
    const TDragDropEvent& GetOnDragDrop() const { return OnDragDrop; }
    void SetOnDragDrop(const TDragDropEvent& e) { OnDragDrop = e; }
    const TStartDragEvent& GetOnStartDrag() const { return OnStartDrag; }
    void SetOnStartDrag(const TStartDragEvent& e) { OnStartDrag = e; }
    const TEndDragEvent& GetOnEndDrag() const { return OnEndDrag; }
    void SetOnEndDrag(const TEndDragEvent& e) { OnEndDrag = e; }
    const TNotifyEvent& GetOnResize() const { return OnResize; }
    void SetOnResize(const TNotifyEvent& e) { OnResize = e; }

    // TControl publishes its bounds, cursor and help; descendants publish the rest of the
    // classic properties with PublishControlProperties (ui/controls/publish.h).
    static void Publish(TPublisher<TControl>& p) {
        p.Property("Left", &TControl::Left, &TControl::SetLeft).NoDefault();
        p.Property("Top", &TControl::Top, &TControl::SetTop).NoDefault();
        p.Property("Width", &TControl::Width, &TControl::SetWidth).NoDefault();
        p.Property("Height", &TControl::Height, &TControl::SetHeight).NoDefault();
        p.Property("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault);
        p.Property("Hint", &TControl::Hint, &TControl::SetHint);
        p.Property("HelpType", &TControl::HelpType, &TControl::SetHelpType).Default(htContext);
        p.Property("HelpKeyword", &TControl::HelpKeyword, &TControl::SetHelpKeyword);
        p.Property("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0);
    }

    // Whether the control is the one that should show as enabled (itself and its parents).
    bool IsEnabledInTree() const;
    // Whether Font, Color and ShowHint are stored by the writer (not taken from the parent).
    bool IsFontStored() const { return !FParentFont; }
    bool IsColorStored() const { return !FParentColor; }
    bool IsShowHintStored() const { return !FParentShowHint; }

protected:
    // ---- virtual handlers ----
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y);
    virtual void MouseMove(TShiftState shift, Integer x, Integer y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y);
    // Fires OnMouseWheel; true when handled.
    virtual bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos);
    virtual void DoContextPopup(TPoint mousePos, bool& handled);
    virtual void DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept);
    virtual void DoStartDrag(TDragObject*& dragObject);
    virtual void DoEndDrag(TObject* target, Integer x, Integer y);
    // After every change of the size.
    virtual void Resize();
    virtual bool GetEnabled() const { return FEnabled; }
    virtual TRect GetClientRect() const;
    virtual TPoint GetClientOrigin() const;
    virtual void SetClientSize(TSize size);
    // Asks the parent to realign after a change of Align, bounds or visibility.
    virtual void RequestAlign();
    virtual void VisibleChanging() {}
    // Moves the control to the front (true) or the back of its parent's controls.
    virtual void SetZOrder(bool topMost);
    virtual TComponent* GetPopupMenu() const { return FPopupMenu; }
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;
    // Sets the bounds fields without asking anyone (used when the window moved).
    void UpdateBoundsRect(const TRect& r);
    // Remembers the distances the anchors keep (after a move by the program).
    void UpdateAnchorRules();
    // The parent's font, colour, hint setting or reading order changed.
    void ParentFontChanged();
    void ParentColorChanged();

    // The form the control is on (null when not on one).
    TCustomForm* ParentForm() const;
    // Invalidates the control's area even while it is hidden (it just went).
    void InvalidateArea();


    // ---- message handlers of TControl ----
    void WMMouseButton(TMessage& m, TMouseButton button, bool down, bool dbl);
    void WMMouseMove(TMessage& m);
    void CMMouseEnter(TMessage& m);
    void CMMouseLeave(TMessage& m);
    void CMEnabledChanged(TMessage& m);
    void CMVisibleChanged(TMessage& m);
    void CMFontChanged(TMessage& m);
    void CMColorChanged(TMessage& m);
    void CMParentFontChanged(TMessage& m);
    void CMParentColorChanged(TMessage& m);
    void CMParentShowHintChanged(TMessage& m);
    void CMHitTest(TMessage& m);
    void CMDrag(TMessage& m);
    void WMContextMenu(TMessage& m);

    Integer FLeft = 0;
    Integer FTop = 0;
    Integer FWidth = 0;
    Integer FHeight = 0;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    TControlState FControlState;
    std::string FText;

private:
    friend class TWinControl;
    friend class TDragManager;
    void FontChanged(TObject* sender);
    void SendCancelMode();

    TWinControl* FParent = nullptr;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    TPoint FAnchorRules;                // distance to the right and bottom edges at the last move
    TSize FOriginalParentSize;
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = clWindow;
    bool FParentColor = true;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TComponent* FPopupMenu = nullptr;
    TCursor FCursor = crDefault;
    TDragMode FDragMode = dmManual;
    TCursor FDragCursor = crDrag;
    Integer FHelpContext = 0;
    THelpType FHelpType = htContext;
    std::string FHelpKeyword;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
    bool FMouseInside = false;
    bool FAnchorMove = false;           // bounds set by the anchors: keep the rules
    bool FAssigningParentFont = false;  // the font changes because the parent's did
    TWndMethod FWindowProc;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// Shows `popupMenu` for `control` at a screen point; true when it did. The menus layer
// installs the handler; without one no pop-up menu shows.
using TPopupMenuHandler = std::function<bool(TComponent* popupMenu, TControl* control, TPoint screenPos)>;
void SetPopupMenuHandler(TPopupMenuHandler handler);

// A control inside its parent's client area: the bounds relative to that area.
TControl* FindDragTarget(TPoint screenPos, bool allowDisabled);

} // namespace vcl
