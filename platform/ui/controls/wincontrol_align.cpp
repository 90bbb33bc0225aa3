// TWinControl: aligning and anchoring the children.

#include <algorithm>

#include "ui/controls/wincontrol.h"

namespace vcl {

namespace {
// Places a windowed control's children by their Align and Anchors. AlignControl is the gate: while
// alignment is disabled or the control is loading it only sets csAlignmentNeeded, which
// EnableAlign looks at when the level is back to zero. Otherwise AlignControls goes through the
// align kinds in a fixed order, and DoPosition places each child and cuts its strip off one shared
// rectangle, so the order decides who gets which space.
TAnchors AnchorsOf(TAlign align) {
    switch (align) {
    case alTop: return {akLeft, akTop, akRight};
    case alBottom: return {akLeft, akRight, akBottom};
    case alLeft: return {akLeft, akTop, akBottom};
    case alRight: return {akRight, akTop, akBottom};
    case alClient: return {akLeft, akTop, akRight, akBottom};
    default: return {akLeft, akTop};
    }
}

// Where in the alignment order a control goes: the classic rule, by its position.
bool InsertBefore(const TControl* a, const TControl* b, TAlign align) {
    // Ties differ by side: with equal tops or lefts the control already listed stays first, while
    // with equal bottom or right edges the newcomer goes ahead.
    switch (align) {
    case alTop: return a->Top() < b->Top();
    case alBottom: return a->Top() + a->Height() >= b->Top() + b->Height();
    case alLeft: return a->Left() < b->Left();
    case alRight: return a->Left() + a->Width() >= b->Left() + b->Width();
    default: return false;
    }
}
} // namespace

void TWinControl::DisableAlign() { ++FAlignLevel; }

// Calls nest: with two DisableAlign calls pending, the first EnableAlign does nothing but count
// down, and the second one realigns if a request came in meanwhile.
void TWinControl::EnableAlign() {
    if (FAlignLevel > 0) --FAlignLevel;
    if (FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* control) {
    if (IsDestroying()) return;
    if (FAlignLevel != 0 || IsLoading()) {
        FControlState.Include(csAlignmentNeeded);
        return;
    }
    DisableAlign();
    try {
        TRect rect = ClientRect();
        AlignControls(control, rect);
    } catch (...) {
        FControlState.Exclude(csAlignmentNeeded);
        EnableAlign();
        throw;
    }
    // Cleared before EnableAlign, which would otherwise start another pass: bounds changes made by
    // this pass may have set the flag again.
    FControlState.Exclude(csAlignmentNeeded);
    EnableAlign();
}

void TWinControl::AdjustClientRect(TRect&) {}

void TWinControl::DoPosition(TControl* c, TRect& rect, TAlign align, TControl*) {
    // An aligned child with anchors of its own goes through both parts: alTop with akBottom added
    // first has its height stretched, and that height is then cut from rect.
    if (align == alNone || c->Anchors() != AnchorsOf(align)) {
        TSize original = c->FOriginalParentSize;
        // A zero original size means there is nothing to measure against, and it would be a
        // divisor below.
        if (original.cx != 0 && original.cy != 0) {
            Integer left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
            TRect client = ClientRect();
            TSize parent{client.Width(), client.Height()};
            TAnchors a = c->Anchors();
            // FAnchorRules.X is read by anchor set. For a parent grown from 300 to 400: both
            // sides, X = 100 gives width 200; right only, X = 150 gives left 250; neither, X = 150
            // is a centre that moves to 200.
            if (a.Contains(akRight)) {
                if (a.Contains(akLeft)) width = parent.cx - (original.cx - c->FAnchorRules.X);
                else left = c->FAnchorRules.X + (parent.cx - original.cx);
            } else if (!a.Contains(akLeft)) {
                left = static_cast<Integer>(static_cast<Int64>(c->FAnchorRules.X) * parent.cx / original.cx) - width / 2;
            }
            if (a.Contains(akBottom)) {
                if (a.Contains(akTop)) height = parent.cy - (original.cy - c->FAnchorRules.Y);
                else top = c->FAnchorRules.Y + (parent.cy - original.cy);
            } else if (!a.Contains(akTop)) {
                top = static_cast<Integer>(static_cast<Int64>(c->FAnchorRules.Y) * parent.cy / original.cy) - height / 2;
            }
            c->FAnchorMove = true;
            try {
                c->SetBounds(left, top, width, height);
            } catch (...) {
                c->FAnchorMove = false;
                throw;
            }
            c->FAnchorMove = false;
        }
        if (align == alNone) return;
    }
    Integer width = rect.Width();
    // Earlier children may have used up more than there was; the child then keeps its own width.
    if (width < 0 || align == alLeft || align == alRight || align == alCustom) width = c->Width();
    Integer height = rect.Height();
    if (height < 0 || align == alTop || align == alBottom || align == alCustom) height = c->Height();
    Integer left = rect.Left, top = rect.Top;
    // With rect 200 x 100, an alTop child of 20 leaves Top at 20, an alBottom child of 30 then
    // sits at 70, and alClient gets the 50 between. alClient itself cuts nothing off.
    switch (align) {
    case alTop: rect.Top += height; break;
    case alBottom:
        rect.Bottom -= height;
        top = rect.Bottom;
        break;
    case alLeft: rect.Left += width; break;
    case alRight:
        rect.Right -= width;
        left = rect.Right;
        break;
    case alCustom:
        left = c->Left();
        top = c->Top();
        break;
    default: break;
    }
    c->FAnchorMove = true;
    try {
        c->SetBounds(left, top, width, height);
    } catch (...) {
        c->FAnchorMove = false;
        throw;
    }
    c->FAnchorMove = false;
    // A control that did not take the size it was given leaves the rest to the others.
    if (c->Width() != width || c->Height() != height) {
        // If 20 was cut at the top and the child took 25, Top moves down 5 more.
        switch (align) {
        case alTop: rect.Top -= height - c->Height(); break;
        case alBottom: rect.Bottom += height - c->Height(); break;
        case alLeft: rect.Left -= width - c->Width(); break;
        case alRight: rect.Right += width - c->Width(); break;
        default: break;
        }
    }
}

void TWinControl::AlignControls(TControl* control, TRect& rect) {
    bool work = false;
    for (int i = 0; i < ControlCount() && !work; ++i) {
        TControl* c = Controls(i);
        work = c->Align() != alNone || c->Anchors() != TAnchors{akLeft, akTop};
    }
    if (!work) return;
    AdjustClientRect(rect);
    const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone};
    for (TAlign align : order) {
        std::vector<TControl*> list;
        // A hidden aligned child gives up its space outside the designer, but hidden alNone
        // children still follow their anchors.
        auto counts = [&](TControl* c) { return c->Align() == align && (align == alNone || c->Visible() || c->IsDesigning()); };
        // The changed control is listed first and the others are sorted around it by position.
        if (control && counts(control)) list.push_back(control);
        for (int i = 0; i < ControlCount(); ++i) {
            TControl* c = Controls(i);
            if (c == control || !counts(c)) continue;
            size_t j = 0;
            while (j < list.size() && !InsertBefore(c, list[j], align)) ++j;
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
        }
        // The list was gathered before any child moved, so membership is checked again at each
        // placement.
        for (TControl* c : list)
            if (ContainsControl(c)) DoPosition(c, rect, align, control);
    }
}

} // namespace vcl
