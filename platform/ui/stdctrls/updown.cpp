/*
 * Steps a number with two spin buttons and mirrors it as text in another control, whose window
 * procedure it replaces to catch the arrow keys. Mouse presses, repeat timer ticks and those keys
 * meet in StepBy, which takes in text typed by the user, works out the next value, asks for
 * permission, writes the value back and reports the click. While a form loads, setters store
 * values without clamping or moving anything, and Loaded settles the position and the bounds once
 * the properties are in. The hook has to be undone before the associate changes or this control
 * dies.
 */
#include "ui/stdctrls/updown.h"

#include <algorithm>

#include "rtl/formatsettings.h"
#include "rtl/sysutils.h"
#include "ui/controls/publish.h"
#include "ui/core/metrics.h"

namespace vcl {

namespace {

// Puts a separator wherever the number of digits still to come is a multiple of three. For 1234567
// that is before index 1 (six left) and index 4 (three left), giving 1,234,567 with a comma. The
// sign is added last, so it never counts as a digit.
std::string WithThousands(Integer value, char separator) {
    // Widened before the negation, because the lowest Integer has no positive counterpart in its
    // own width.
    std::string digits = std::to_string(value < 0 ? -static_cast<Int64>(value) : static_cast<Int64>(value));
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

} // namespace

TCustomUpDown::TCustomUpDown(TComponent* owner) : TCustomControl(owner) {
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csOpaque};
    // The default size leaves room for two scroll bar arrows, one above the other.
    SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYVSCROLL) * 2);
    // Kept in a field so that Unhook can compare it with the procedure the associate has at that
    // time.
    FHook = TWndMethod(this, &TCustomUpDown::AssociateWndProc);
}

TCustomUpDown::~TCustomUpDown() { Unhook(); }

// Gives the associate its former window procedure back, but only while the hook is still the
// current one; otherwise a procedure installed later by someone else would be thrown out.
void TCustomUpDown::Unhook() {
    if (!FAssociate) return;
    if (FAssociate->WindowProc() == FHook) FAssociate->SetWindowProc(FOldProc);
    FAssociate->RemoveFreeNotification(this);
}

void TCustomUpDown::SetAssociate(TWinControl* value) {
    if (value == FAssociate) return;
    if (value == this) throw EInvalidOperation("An up-down control cannot be its own associate");
    // Has to run while FAssociate and FOldProc still belong to the previous control.
    Unhook();
    FAssociate = value;
    if (!value) return;
    value->FreeNotification(this);
    // Saved before the hook goes in, since AssociateWndProc passes on to it every message it does
    // not use up.
    FOldProc = value->WindowProc();
    value->SetWindowProc(FHook);
    if (!IsLoading()) {
        PlaceBesideAssociate();
        UpdateAssociate();
    }
}

void TCustomUpDown::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    // The associate is going: its window procedure goes with it.
    if (operation == opRemove && component == FAssociate) FAssociate = nullptr;
}

void TCustomUpDown::Loaded() {
    TCustomControl::Loaded();
    // SetPosition, SetMin and SetMax skip the clamping during loading, when the range may be half
    // read, so it is made up for here. Taking the smaller and larger of the two limits lets Min
    // stand above Max.
    FPosition = std::clamp(FPosition, std::min(FMin, FMax), std::max(FMin, FMax));
    if (FAssociate) {
        // A stored associate already gave up its room when the form was designed.
        TRect a = FAssociate->BoundsRect();
        // Moves just the buttons; PlaceBesideAssociate would narrow the associate a second time.
        if (FAssociate->Parent() == Parent())
            SetBounds(FAlignButton == udRight ? a.Right : a.Left - Width(), a.Top, Width(), a.Height());
        UpdateAssociate();
    }
}

// Each call takes the width of the buttons from the associate, so repeating it without giving the
// room back shrinks the associate again. With an associate at 10, 100 wide, and buttons 16 wide on
// the right, it becomes 84 wide and the buttons go to 94. Nothing moves when the parents differ,
// as the bounds would be in different coordinates.
void TCustomUpDown::PlaceBesideAssociate() {
    if (!FAssociate || FAssociate->Parent() != Parent()) return;
    TRect a = FAssociate->BoundsRect();
    Integer w = Width();
    // The associate gives up the room the buttons take.
    if (FAlignButton == udRight) {
        FAssociate->SetBounds(a.Left, a.Top, a.Width() - w, a.Height());
        SetBounds(a.Right - w, a.Top, w, a.Height());
    } else {
        FAssociate->SetBounds(a.Left + w, a.Top, a.Width() - w, a.Height());
        SetBounds(a.Left, a.Top, w, a.Height());
    }
}

void TCustomUpDown::SetAlignButton(TUDAlignButton value) {
    if (value == FAlignButton) return;
    FAlignButton = value;
    if (FAssociate && !IsLoading()) {
        // Give the room back, then take it on the other side.
        TRect a = FAssociate->BoundsRect();
        Integer w = Width();
        // Going from right to left, an associate at 10 and 84 wide grows to 100 with 16 wide
        // buttons; placing then puts the buttons at 10 and the associate at 26, 84 wide again.
        if (value == udLeft) FAssociate->SetBounds(a.Left, a.Top, a.Width() + w, a.Height());
        else FAssociate->SetBounds(a.Left - w, a.Top, a.Width() + w, a.Height());
        PlaceBesideAssociate();
    }
}

void TCustomUpDown::SetMin(Integer value) {
    FMin = value;
    // Setting the unchanged position again clamps it to the new range and refreshes the
    // associate's text.
    if (!IsLoading()) SetPosition(FPosition);
}

void TCustomUpDown::SetMax(Integer value) {
    FMax = value;
    if (!IsLoading()) SetPosition(FPosition);
}

void TCustomUpDown::SetPosition(Integer value) {
    if (!IsLoading()) value = std::clamp(value, std::min(FMin, FMax), std::max(FMin, FMax));
    FPosition = value;
    if (!IsLoading()) UpdateAssociate();
}

void TCustomUpDown::SetOrientation(TUDOrientation value) {
    if (value == FOrientation) return;
    FOrientation = value;
    // Width and height change places. During loading the stored bounds are left as they are.
    if (!IsLoading()) SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TCustomUpDown::SetThousands(bool value) {
    if (value == FThousands) return;
    FThousands = value;
    if (!IsLoading()) UpdateAssociate();
}

void TCustomUpDown::UpdateAssociate() {
    if (!FAssociate) return;
    FAssociate->SetText(FThousands ? WithThousands(FPosition, FormatSettings().ThousandSeparator) : IntToStr(FPosition));
}

void TCustomUpDown::ReadAssociate() {
    if (!FAssociate) return;
    // What the user typed there counts, as long as it is a number within the range.
    std::string text;
    for (char ch : FAssociate->Text())
        if (ch != FormatSettings().ThousandSeparator) text += ch;
    // Text that is not a number falls back to the current position. A number outside the range is
    // ignored rather than clamped: 1,250 with Max 1000 leaves the position alone.
    Integer value = StrToIntDef(text, FPosition);
    if (value >= std::min(FMin, FMax) && value <= std::max(FMin, FMax)) FPosition = value;
}

bool TCustomUpDown::CanChange() {
    bool allow = true;
    OnChanging(this, allow);
    return allow;
}

void TCustomUpDown::Click(TUDBtnType button) { OnClick(this, button); }

// Steps past a limit stop there, or with Wrap land exactly on the other limit without carrying the
// excess over. From 98 in 0 .. 100 with an increment of 5, btNext gives 100, or 0 with Wrap. At a
// limit without Wrap nothing changes and OnChanging is not asked, yet OnClick still fires; a
// refusal by OnChanging suppresses OnClick.
void TCustomUpDown::StepBy(TUDBtnType button) {
    ReadAssociate();
    Integer lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
    // Min above Max turns the buttons round, as in the classic control.
    Integer step = (FMin <= FMax ? 1 : -1) * (button == btNext ? FIncrement : -FIncrement);
    Integer next = FPosition + step;
    if (next > hi) next = FWrap ? lo : hi;
    else if (next < lo) next = FWrap ? hi : lo;
    // A handler of OnChanging may free this control, so no field may be touched after it until the
    // guard has been asked.
    TAliveGuard alive(*this);
    if (next != FPosition) {
        if (!CanChange() || !alive.Alive()) return;
        FPosition = next;
        UpdateAssociate();
    }
    Click(button);
}

void TCustomUpDown::AssociateWndProc(TMessage& m) {
    if (m.Msg == WM_KEYDOWN && FArrowKeys && Enabled()) {
        Word key = static_cast<Word>(m.WParam);
        bool vertical = FOrientation == udVertical;
        if ((vertical && (key == VK_UP || key == VK_DOWN)) || (!vertical && (key == VK_LEFT || key == VK_RIGHT))) {
            StepBy(key == VK_UP || key == VK_RIGHT ? btNext : btPrev);
            // The key is used up here, so the associate does not also move its caret or selection
            // with it.
            return;
        }
    }
    // Called through a local copy, which stays valid even if handling the message changes
    // FOldProc.
    TWndMethod old = FOldProc;
    if (old) old(m);
}

void TCustomUpDown::Paint() {
    PaintSpinButtons(*Canvas(), ClientRect(), FOrientation == udVertical, FTracker.Pressed(), IsEnabledInTree());
}

void TCustomUpDown::Dispatch(TMessage& m) {
    if (m.Msg == WM_TIMER && m.WParam == kTimerId) {
        // Read before Timer() runs, so the step goes to the part held when the tick came.
        TSpinTracker::TPart part = FTracker.Part();
        if (FTracker.Timer()) StepBy(part == TSpinTracker::Up ? btNext : btPrev);
        return;
    }
    if (m.Msg == CM_ENABLEDCHANGED) Invalidate();
    TCustomControl::Dispatch(m);
}

void TCustomUpDown::DefaultHandler(TMessage& m) {
    bool vertical = FOrientation == udVertical;
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
    // Without this case the second press of a quick pair would not step.
    case WM_LBUTTONDBLCLK: {
        if (FAssociate && FAssociate->CanFocus() && !FAssociate->Focused()) FAssociate->SetFocus();
        TSpinTracker::TPart part = TSpinTracker::HitTest(ClientRect(), vertical, LParamToPoint(m.LParam));
        FTracker.Press(part, Handle(), kTimerId);
        Invalidate();
        // Comes last because StepBy runs event handlers; the tracker and the repaint are dealt
        // with by then.
        if (part != TSpinTracker::None) StepBy(part == TSpinTracker::Up ? btNext : btPrev);
        return;
    }
    case WM_MOUSEMOVE:
        if (FTracker.Part() != TSpinTracker::None) {
            // The held part stays the same when the mouse leaves it; the tracker is just told
            // whether the mouse is inside, so coming back resumes the press.
            bool inside = TSpinTracker::PartRect(ClientRect(), vertical, FTracker.Part()).Contains(LParamToPoint(m.LParam));
            FTracker.SetInside(inside);
            Invalidate();
        }
        return;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        if (FTracker.Part() != TSpinTracker::None) {
            FTracker.Release();
            Invalidate();
        }
        if (m.Msg == WM_LBUTTONUP) return;
        // Unlike the button release, WM_CANCELMODE goes on to the inherited handler after the
        // press has ended.
        break;
    default: break;
    }
    TCustomControl::DefaultHandler(m);
}

// The defaults given here repeat the initial values of the fields in the class, so the two have to
// be changed together.
void TUpDown::Publish(TPublisher<TUpDown>& p) {
    p.Property("AlignButton", &TCustomUpDown::AlignButton, &TCustomUpDown::SetAlignButton).Default(udRight);
    PublishControlProperties(p, {"Anchors"});
    p.Property("Associate", &TCustomUpDown::Associate, &TCustomUpDown::SetAssociate);
    p.Property("ArrowKeys", &TCustomUpDown::ArrowKeys, &TCustomUpDown::SetArrowKeys).Default(true);
    PublishControlProperties(p, {"Enabled"});
    p.Property("Increment", &TCustomUpDown::Increment, &TCustomUpDown::SetIncrement).Default(1);
    p.Property("Max", &TCustomUpDown::Max, &TCustomUpDown::SetMax).Default(100);
    p.Property("Min", &TCustomUpDown::Min, &TCustomUpDown::SetMin).Default(0);
    p.Property("Orientation", &TCustomUpDown::Orientation, &TCustomUpDown::SetOrientation).Default(udVertical);
    PublishControlProperties(p, {"ParentShowHint", "PopupMenu"});
    p.Property("Position", &TCustomUpDown::Position, &TCustomUpDown::SetPosition).Default(0);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop"});
    p.Property("Thousands", &TCustomUpDown::Thousands, &TCustomUpDown::SetThousands).Default(true);
    PublishControlProperties(p, {"Visible"});
    p.Property("Wrap", &TCustomUpDown::Wrap, &TCustomUpDown::SetWrap).Default(false);
    p.Property("OnChanging", &TCustomUpDown::GetOnChanging, &TCustomUpDown::SetOnChanging);
    p.Property("OnClick", &TCustomUpDown::GetOnClick, &TCustomUpDown::SetOnClick);
    PublishControlProperties(p, {"OnContextPopup", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp"});
}

} // namespace vcl
