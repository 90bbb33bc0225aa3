/*
 * Implements the base behaviour of a control: its place in the parent tree, its bounds and
 * anchors, its state properties and its repainting. Most setters return early when nothing
 * changes, store the new value, then announce it with Perform so that message handlers can react.
 * Position and visibility changes also go through RequestAlign, which hands the control to its
 * parent for layout. Colour, font, hint and reading direction each pair a value with a flag for
 * following the parent. Setting the value directly clears that flag, and while loading the parent
 * notifications are held back, with Loaded catching up on colour, font and hint.
 */
#include "ui/controls/control.h"

#include <algorithm>

#include "ui/controls/detail/controls_internal.h"
#include "ui/controls/wincontrol.h"
#include "ui/core/paint.h"
#include "ui/core/windows.h"
#include "ui/forms/form.h"

namespace vcl {

namespace {
// A function-local static is built on first use, so a handler can be installed during static
// initialization of another source file.
TPopupMenuHandler& PopupHandler() {
    static TPopupMenuHandler handler;
    return handler;
}
} // namespace

void SetPopupMenuHandler(TPopupMenuHandler handler) { PopupHandler() = std::move(handler); }

namespace detail {
// Returns false when no handler is installed as well as when the handler itself returns false.
bool ShowPopupMenu(TComponent* menu, TControl* control, TPoint screenPos) {
    return PopupHandler() && PopupHandler()(menu, control, screenPos);
}
} // namespace detail

TControl::TControl(TComponent* owner) : TComponent(owner), FFont(std::make_unique<TFont>()) {
    FWindowProc = TWndMethod(this, &TControl::WndProc);
    FFont->OnChange = TNotifyEvent(this, &TControl::FontChanged);
}

// ControlDestroying runs here and again in the destructor, so it has to tolerate a second call for
// the same control.
void TControl::BeforeDestruction() {
    detail::ControlDestroying(this);
    if (FParent) FParent->RemoveControl(this);
    TComponent::BeforeDestruction();
}

TControl::~TControl() {
    // Destroyed without Free: take the control out of the tree here.
    if (FParent) FParent->RemoveControl(this);
    detail::ControlDestroying(this);
}

// ---- the tree ----

void TControl::SetParent(TWinControl* parent) {
    if (FParent == parent) return;
    if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    // Walks from the new parent up to the root; meeting this control there would close a loop in
    // the tree. The checks come before RemoveControl, so a rejected parent leaves the control
    // where it was.
    for (TWinControl* p = parent; p; p = p->Parent())
        if (p == this) throw EInvalidOperation("A control cannot have one of its children as its parent");
    if (FParent) FParent->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* value) {
    if (!value) {
        SetParent(nullptr);
        return;
    }
    // A component that is not a TWinControl is ignored and the current parent stays.
    if (auto* w = dynamic_cast<TWinControl*>(value)) SetParent(w);
}

TCustomForm* TControl::ParentForm() const { return GetParentForm(const_cast<TControl*>(this)); }

// ---- bounds ----

void TControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    // Invalidated before and after the fields change, so both the area being left and the area
    // being entered are repainted.
    Invalidate();
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    // While FAnchorMove is set the anchor baseline is kept; otherwise the new bounds become the
    // baseline.
    if (!FAnchorMove) UpdateAnchorRules();
    Invalidate();
    WINDOWPOS pos{nullptr, nullptr, FLeft, FTop, FWidth, FHeight, 0};
    Perform(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    RequestAlign();
    if (!IsLoading()) Resize();
}

// Only stores the bounds: unlike SetBounds it neither repaints, sends WM_WINDOWPOSCHANGED,
// realigns nor calls Resize.
void TControl::UpdateBoundsRect(const TRect& r) {
    FLeft = r.Left;
    FTop = r.Top;
    FWidth = r.Width();
    FHeight = r.Height();
    if (!FAnchorMove) UpdateAnchorRules();
}

void TControl::UpdateAnchorRules() {
    if (IsLoading() || !FParent || FParent->IsLoading()) return;
    if (FAnchors == TAnchors{akLeft, akTop}) {
        FOriginalParentSize = {};
        return;
    }
    // Without akRight the horizontal centre is recorded. With FLeft 10 and FWidth 80, X becomes 80
    // for left and right, 10 for right alone, and 10 + 80 / 2 = 50 otherwise. Y follows the same
    // pattern with top and bottom.
    if (FAnchors.Contains(akRight)) FAnchorRules.X = FAnchors.Contains(akLeft) ? FWidth : FLeft;
    else FAnchorRules.X = FLeft + FWidth / 2;
    if (FAnchors.Contains(akBottom)) FAnchorRules.Y = FAnchors.Contains(akTop) ? FHeight : FTop;
    else FAnchorRules.Y = FTop + FHeight / 2;
    TRect client = FParent->ClientRect();
    FOriginalParentSize = {client.Width(), client.Height()};
}

TRect TControl::GetClientRect() const { return {0, 0, FWidth, FHeight}; }

TPoint TControl::GetClientOrigin() const {
    // Without a parent, Left and Top are themselves taken as the screen position; otherwise the
    // parent's origin is the base they are added to.
    if (!FParent) return {FLeft, FTop};
    TPoint p = FParent->ClientOrigin();
    return {p.X + FLeft, p.Y + FTop};
}

void TControl::SetClientSize(TSize size) {
    TRect client = ClientRect();
    // Keeps the difference between outer and client size: width 200 with a client width of 180 and
    // a requested 300 gives 200 - 180 + 300 = 320.
    SetBounds(FLeft, FTop, FWidth - client.Width() + size.cx, FHeight - client.Height() + size.cy);
}

TPoint TControl::ClientToScreen(TPoint p) const {
    TPoint o = ClientOrigin();
    return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
    TPoint o = ClientOrigin();
    return {p.X - o.X, p.Y - o.Y};
}

void TControl::SetAlign(TAlign value) {
    if (FAlign == value) return;
    TAlign old = FAlign;
    FAlign = value;
    // Aligned to the whole client area, the anchors follow the alignment.
    switch (value) {
    case alTop: FAnchors = {akLeft, akTop, akRight}; break;
    case alBottom: FAnchors = {akLeft, akRight, akBottom}; break;
    case alLeft: FAnchors = {akLeft, akTop, akBottom}; break;
    case alRight: FAnchors = {akRight, akTop, akBottom}; break;
    case alClient: FAnchors = {akLeft, akTop, akRight, akBottom}; break;
    default:
        // Leaving a real alignment restores the default anchors; switching between alNone and
        // alCustom keeps the ones already set.
        if (old != alNone && old != alCustom) FAnchors = {akLeft, akTop};
        break;
    }
    RequestAlign();
}

void TControl::SetAnchors(TAnchors value) {
    if (FAnchors == value) return;
    FAnchors = value;
    UpdateAnchorRules();
}

void TControl::RequestAlign() {
    if (FParent) FParent->AlignControl(this);
}

void TControl::Resize() { OnResize(this); }

// ---- state ----

void TControl::SetVisible(bool value) {
    if (FVisible == value) return;
    // Runs before the field changes, so an override still sees the old visibility, and an
    // exception from it leaves the state untouched.
    VisibleChanging();
    FVisible = value;
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
    RequestAlign();
}

void TControl::Show() {
    if (FParent) FParent->ShowControl(this);
    SetVisible(true);
}

void TControl::Hide() { SetVisible(false); }

void TControl::SetEnabled(bool value) {
    if (FEnabled == value) return;
    FEnabled = value;
    Perform(CM_ENABLEDCHANGED);
}

bool TControl::IsEnabledInTree() const {
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->Enabled()) return false;
    return true;
}

std::string TControl::Text() const {
    std::string text;
    // The LPARAM carries a std::string pointer, not a character buffer, so a WM_GETTEXT handler
    // must write to it as a string.
    const_cast<TControl*>(this)->Perform(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(&text));
    return text;
}

void TControl::SetText(const std::string& value) {
    if (Text() == value) return;
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
    Perform(CM_TEXTCHANGED);
}

void TControl::SetColor(TColor value) {
    // Setting the colour already shown still has an effect while FParentColor is true: it detaches
    // the control from its parent's colour, without CM_COLORCHANGED.
    if (FColor == value && !FParentColor) return;
    bool changed = FColor != value;
    FColor = value;
    FParentColor = false;
    if (changed) Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
    if (FParentColor == value) return;
    FParentColor = value;
    if (FParent && value && !IsLoading()) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::ParentColorChanged() {
    if (!FParentColor || !FParent) return;
    TColor c = FParent->Color();
    if (FColor != c) {
        // Written directly because SetColor would clear FParentColor and stop the control from
        // following its parent.
        FColor = c;
        Perform(CM_COLORCHANGED);
    }
}

void TControl::FontChanged(TObject*) {
    // A font change made from outside ends the following of the parent's font; one made by
    // ParentFontChanged does not.
    if (!FAssigningParentFont) FParentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool value) {
    if (FParentFont == value) return;
    FParentFont = value;
    if (FParent && value && !IsLoading()) Perform(CM_PARENTFONTCHANGED);
}

void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent) return;
    FAssigningParentFont = true;
    try {
        FFont->Assign(FParent->Font());
    } catch (...) {
        // The flag must be reset on failure too, or later direct font changes would leave
        // FParentFont set.
        FAssigningParentFont = false;
        throw;
    }
    FAssigningParentFont = false;
}

void TControl::SetShowHint(bool value) {
    if (FShowHint == value && !FParentShowHint) return;
    FShowHint = value;
    FParentShowHint = false;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
    if (FParentShowHint == value) return;
    FParentShowHint = value;
    if (FParent && value && !IsLoading()) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetPopupMenu(TComponent* value) {
    if (FPopupMenu == value) return;
    // The free notification is moved along with the pointer, so that Notification can clear
    // FPopupMenu when the menu is destroyed first.
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = value;
    if (value) value->FreeNotification(this);
}

void TControl::SetCursor(TCursor value) {
    if (FCursor == value) return;
    FCursor = value;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetBiDiMode(TBiDiMode value) {
    if (FBiDiMode == value && !FParentBiDiMode) return;
    FBiDiMode = value;
    FParentBiDiMode = false;
    Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool value) {
    if (FParentBiDiMode == value) return;
    FParentBiDiMode = value;
    if (FParent && value && !IsLoading()) Perform(CM_PARENTBIDIMODECHANGED);
}

Cardinal TControl::DrawTextBiDiModeFlagsReadingOnly() const {
    // DrawText here lays out by the text's own direction; no extra flag is needed.
    return 0;
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::Loaded() {
    TComponent::Loaded();
    if (FParent) {
        if (FParentColor) ParentColorChanged();
        if (FParentFont) ParentFontChanged();
        if (FParentShowHint) FShowHint = FParent->ShowHint();
    }
    // UpdateAnchorRules does nothing while loading, so the baseline is taken here, once the
    // streamed bounds are in place; it is still skipped if the parent is loading.
    UpdateAnchorRules();
    RequestAlign();
}

// ---- painting ----

void TControl::Invalidate() {
    // The control is drawn on its parent's window, so without that window's handle there is
    // nothing to invalidate.
    if (!FParent || !FParent->HandleAllocated() || !FVisible) return;
    TRect r = BoundsRect();
    // An opaque control covers its whole rectangle, so the background is erased only for the
    // others.
    InvalidateRect(FParent->Handle(), &r, !FControlStyle.Contains(csOpaque));
}

void TControl::Update() {
    if (FParent) FParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// ---- z-order ----

void TControl::SetZOrder(bool topMost) {
    if (FParent) FParent->SetChildZOrder(this, topMost);
}

void TControl::BringToFront() { SetZOrder(true); }
void TControl::SendToBack() { SetZOrder(false); }

} // namespace vcl
