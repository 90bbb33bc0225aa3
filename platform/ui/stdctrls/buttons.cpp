/*
 * Builds two picture buttons on TButtonGlyph, which lays out and draws the picture and caption for
 * a given state. TBitBtn inherits press, focus and click handling from TButton; its Kind fills in
 * caption, picture and results, and flags record whether the picture was changed since.
 * TSpeedButton has no window focus and runs its own cycle: MouseDown starts a drag, MouseMove
 * updates FState, and MouseUp settles FDown and calls Click. Grouped speed buttons agree through a
 * CM_BUTTONPRESSED broadcast over their parent, in which the sender's state overrules the others.
 */
#include "ui/stdctrls/buttons.h"

#include "graphics/edges.h"
#include "ui/controls/publish.h"
#include "ui/core/application.h"
#include "ui/stdctrls/look.h"

namespace vcl {

namespace {

// Both tables are indexed by TBitBtnKind, so their order must follow the enum and a new kind needs
// an entry in each. Help and Close carry mrNone because Click handles them itself.
const char* const kKindCaptions[] = {"", "OK", "Cancel", "&Help", "&Yes", "&No", "&Close", "Abort", "&Retry", "&Ignore", "&All"};
const TModalResult kKindResults[] = {mrNone, mrOk, mrCancel, mrNone, mrYes, mrNo, mrNone, mrAbort, mrRetry, mrIgnore, mrAll};

} // namespace

// ---- TBitBtn ----

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {
    FGlyph.OnChange = [this](TObject*) {
        // Editing the bitmap through Glyph() also lands here and marks the picture as the
        // program's own; FSettingKind keeps the standard picture set by SetKind from counting as
        // such a change.
        if (!FSettingKind) FModifiedGlyph = true;
        Invalidate();
    };
}

// Detaches the handler before the members and bases are destroyed, as it would call Invalidate on
// this button.
TBitBtn::~TBitBtn() { FGlyph.OnChange = nullptr; }

void TBitBtn::SetKind(TBitBtnKind value) {
    if (value == FKind) return;
    // Going back to bkCustom changes only FKind: the caption, picture and results of the former
    // kind stay as a starting point.
    if (value != bkCustom) {
        SetDefault(value == bkOK || value == bkYes);
        SetCancel(value == bkCancel || value == bkNo);
        // A caption read from the form description before the kind stays.
        if (!IsLoading() || Caption().empty()) SetCaption(kKindCaptions[value]);
        SetModalResult(kKindResults[value]);
        // Held while the standard picture goes in, since those changes fire OnChange.
        // FModifiedGlyph is then cleared, also dropping the mark of an earlier custom picture.
        FSettingKind = true;
        std::unique_ptr<TBitmap> glyph = MakeKindGlyph(value);
        FGlyph.SetGlyph(glyph.get());
        FGlyph.SetNumGlyphs(2);
        FSettingKind = false;
        FModifiedGlyph = false;
    }
    FKind = value;
    Invalidate();
}

// An edited caption counts as custom until it equals the kind's text again, the ampersand
// included: "Help" differs from "&Help".
bool TBitBtn::IsCustomCaption() const { return FKind == bkCustom || Caption() != kKindCaptions[FKind]; }

void TBitBtn::SetGlyph(TBitmap* value) {
    FGlyph.SetGlyph(value);
    // Set outright, even for a null picture, so that removing the standard picture also counts as
    // a change.
    FModifiedGlyph = true;
}

void TBitBtn::SetNumGlyphs(TNumGlyphs value) {
    FGlyph.SetNumGlyphs(value);
    Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout value) {
    if (FLayout == value) return;
    FLayout = value;
    Invalidate();
}

void TBitBtn::SetMargin(Integer value) {
    // -1 means centred; anything lower is ignored and the old margin stays.
    if (FMargin == value || value < -1) return;
    FMargin = value;
    Invalidate();
}

void TBitBtn::SetSpacing(Integer value) {
    if (FSpacing == value) return;
    FSpacing = value;
    Invalidate();
}

void TBitBtn::Click() {
    if (FKind == bkClose) {
        if (TCustomForm* form = GetParentForm(this)) {
            // Close takes the place of the normal click, so neither ModalResult nor OnClick is
            // involved. Without a parent form the click falls through to TButton::Click.
            form->Close();
            return;
        }
    } else if (FKind == bkHelp) {
        // The help of the nearest control that has some.
        TControl* control = this;
        while (control && control->HelpContext() == 0) control = control->Parent();
        if (control) {
            Application().HelpContext(control->HelpContext());
            return;
        }
    }
    TButton::Click();
}

void TBitBtn::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->FillSolidRect(r, clBtnFace);
    TButtonFaceState face;
    face.Pressed = Pressed();
    face.Default = Active();
    face.Focused = Focused();
    face.Enabled = Enabled();
    theme::DrawButtonFace(*c, r, face);
    c->Font()->Assign(Font());
    if (Enabled()) c->Font()->SetColor(clBtnText);
    // Disabled wins over pressed. No bsExclusive here, as a TBitBtn does not stay down, so a
    // fourth image is not used.
    TButtonState state = !Enabled() ? bsDisabled : Pressed() ? bsDown : bsUp;
    FGlyph.Draw(*c, r, {0, 0}, Caption(), FLayout, FMargin, FSpacing, state);
    if (Focused()) {
        TRect focus = r;
        InflateRect(focus, -1, -1);
        theme::DrawFocusRect(*c, focus);
    }
}

void TBitBtn::Publish(TPublisher<TBitBtn>& p) {
    PublishControlProperties(p, {"Anchors", "BiDiMode"});
    p.Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
    // The caption is stored only when it differs from the kind's own, since SetKind can supply the
    // standard one again.
    p.Property("Caption", &TControl::Caption, &TControl::SetCaption).Stored(&TBitBtn::IsCustomCaption);
    p.Property("Default", &TButton::Default, &TButton::SetDefault).Default(false);
    PublishControlProperties(p, {"DragCursor", "DragMode", "Enabled", "Font"});
    p.Property("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph).Stored(&TBitBtn::IsCustomGlyph);
    p.Property("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom);
    p.Property("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft);
    p.Property("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1);
    p.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(mrNone);
    p.Property("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
    PublishControlProperties(p, {"ParentBiDiMode", "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint"});
    p.Property("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4);
    PublishControlProperties(p, {"TabOrder", "TabStop", "Visible", "OnClick", "OnContextPopup", "OnDragDrop",
                                 "OnDragOver", "OnEndDrag", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp",
                                 "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
    // Clicks come from MouseUp, as the classic speed button makes them.
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks};
    // csOpaque is left out of the style above to match FTransparent, which starts as true;
    // SetTransparent keeps the two in step.
    SetBounds(0, 0, 23, 22);
    FGlyph.OnChange = [this](TObject*) { Invalidate(); };
}

void TSpeedButton::SetGroupIndex(Integer value) {
    if (FGroupIndex == value) return;
    FGroupIndex = value;
    UpdateExclusive();
}

void TSpeedButton::SetDown(bool value) {
    // Only a grouped button can stay down.
    if (FGroupIndex == 0) value = false;
    if (value == FDown) return;
    // The last down button of a group refuses to come up unless AllowAllUp is set. It is released
    // by the broadcast from another button, which clears FDown without passing through here.
    if (FDown && !FAllowAllUp) return;
    FDown = value;
    if (value) {
        // During a click FState is already bsDown, so nothing is repainted here and MouseUp does
        // it.
        if (FState == bsUp) Invalidate();
        FState = bsExclusive;
    } else {
        FState = bsUp;
        Invalidate();
    }
    if (value) UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool value) {
    if (FAllowAllUp == value) return;
    FAllowAllUp = value;
    // The broadcast copies the new value to the rest of the group, whether or not this button is
    // down.
    UpdateExclusive();
}

void TSpeedButton::SetFlat(bool value) {
    if (FFlat == value) return;
    FFlat = value;
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs value) {
    FGlyph.SetNumGlyphs(value);
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout value) {
    if (FLayout == value) return;
    FLayout = value;
    Invalidate();
}

void TSpeedButton::SetMargin(Integer value) {
    if (FMargin == value || value < -1) return;
    FMargin = value;
    Invalidate();
}

void TSpeedButton::SetSpacing(Integer value) {
    if (FSpacing == value) return;
    FSpacing = value;
    Invalidate();
}

void TSpeedButton::SetTransparent(bool value) {
    if (FTransparent == value) return;
    FTransparent = value;
    // An opaque control promises to cover its whole area, which a see-through button does not do.
    if (value) FControlStyle.Exclude(csOpaque);
    else FControlStyle.Include(csOpaque);
    Invalidate();
}

// Tells the siblings about this button's state: those of the same group take over its AllowAllUp,
// and a down one comes up if this one is down. If A is down and B is clicked, B sets its FDown
// first and then broadcasts, so A finds the sender down and releases itself. Group 0 or no parent
// means there is nobody to tell.
void TSpeedButton::UpdateExclusive() {
    if (FGroupIndex == 0 || !Parent()) return;
    TMessage m{CM_BUTTONPRESSED, static_cast<WPARAM>(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
    Parent()->Broadcast(m);
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button == mbLeft && Enabled()) {
        // FDown is left alone until the release; only the look changes, so dragging off the button
        // can still cancel the press. A button that is already down keeps its look.
        if (!FDown) {
            FState = bsDown;
            Invalidate();
        }
        FDragging = true;
    }
}

void TSpeedButton::MouseMove(TShiftState shift, Integer x, Integer y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!FDragging) return;
    TButtonState next = bsUp;
    // A button that is down stays bsExclusive wherever the pointer goes; one that is up changes
    // between bsDown and bsUp.
    if (ClientRect().Contains({x, y})) next = FDown ? bsExclusive : bsDown;
    else if (FDown) next = bsExclusive;
    if (next != FState) {
        FState = next;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!FDragging) return;
    FDragging = false;
    bool doClick = x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight();
    // Watches whether this button still exists, so that Click is not called on a destroyed one.
    TAliveGuard alive(*this);
    if (FGroupIndex == 0) {
        FState = bsUp;
        FMouseInControl = doClick && FMouseInControl;
        Invalidate();
    } else if (doClick) {
        // May be refused when this is the down button of a group without AllowAllUp; Click still
        // follows, so clicking it again fires OnClick.
        SetDown(!FDown);
        if (FDown) Invalidate();
    } else {
        if (FDown) FState = bsExclusive;
        Invalidate();
    }
    if (doClick && alive.Alive()) Click();
}

void TSpeedButton::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_BUTTONPRESSED: {
        auto* sender = reinterpret_cast<TSpeedButton*>(m.LParam);
        // The broadcast reaches the sender too, which must skip itself or it would release the
        // button just pressed.
        if (static_cast<Integer>(m.WParam) == FGroupIndex && sender != this && sender) {
            // Writes the fields directly because SetDown could refuse the release.
            if (sender->Down() && FDown) {
                FDown = false;
                FState = bsUp;
                Invalidate();
            }
            FAllowAllUp = sender->AllowAllUp();
        }
        return;
    }
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        FMouseInControl = m.Msg == CM_MOUSEENTER;
        // Only the flat look depends on the pointer, so a raised button needs no repaint.
        if (FFlat && Enabled()) Invalidate();
        break;
    case WM_LBUTTONDBLCLK:
        TGraphicControl::Dispatch(m);
        if (FDown) DblClick();
        return;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        TGraphicControl::Dispatch(m);
        Invalidate();
        return;
    default: break;
    }
    TGraphicControl::Dispatch(m);
}

void TSpeedButton::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    // Replaces the state for painting only; FState is kept, so a down button shows down again once
    // enabled.
    TButtonState state = Enabled() ? FState : bsDisabled;
    bool down = state == bsDown || state == bsExclusive;
    if (!FFlat || !FTransparent) c->FillSolidRect(r, clBtnFace);
    bool hot = FMouseInControl && state != bsDisabled;
    // The dither marks a button that stays down. It is left out while a flat one is being pressed
    // again under the pointer, so that the press shows.
    if (state == bsExclusive && !(FFlat && hot && FDragging)) c->FillSolidRect(r, theme::DitherColor());
    if (FFlat) {
        TRect edge = r;
        // A flat button at rest has no edge at run time; in the designer it gets one so that it
        // can be seen.
        if (down) DrawEdge(*c, edge, BDR_SUNKENOUTER, BF_RECT);
        else if (hot || IsDesigning()) DrawEdge(*c, edge, BDR_RAISEDINNER, BF_RECT);
    } else {
        TRect edge = r;
        DrawEdge(*c, edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
    TRect inner = r;
    InflateRect(inner, -1, -1);
    // Picture and caption move one pixel right and down with the sunken edge.
    TPoint offset = down ? TPoint{1, 1} : TPoint{0, 0};
    c->Font()->Assign(Font());
    FGlyph.Draw(*c, inner, offset, Caption(), FLayout, FMargin, FSpacing, state);
}

void TSpeedButton::Publish(TPublisher<TSpeedButton>& p) {
    p.Property("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false);
    PublishControlProperties(p, {"Anchors", "BiDiMode"});
    p.Property("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
    // Published after GroupIndex because SetDown turns true into false while the group is 0;
    // setting the properties in this order keeps the value.
    p.Property("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false);
    PublishControlProperties(p, {"Caption", "Enabled"});
    p.Property("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false);
    PublishControlProperties(p, {"Font"});
    p.Property("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph);
    p.Property("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(blGlyphLeft);
    p.Property("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).Default(-1);
    p.Property("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1);
    PublishControlProperties(p, {"ParentFont", "ParentShowHint", "ParentBiDiMode", "PopupMenu", "ShowHint"});
    // The defaults named here must agree with the field initialisers (4 here, -1 for Margin, true
    // for Transparent), as by VCL convention a value equal to its default is not written to the
    // form file.
    p.Property("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).Default(4);
    p.Property("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent).Default(true);
    PublishControlProperties(p, {"Visible", "OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp"});
}

} // namespace vcl
