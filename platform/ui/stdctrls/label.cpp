/*
 * Shows a caption in two forms, one painted on the parent's surface and one in a window of its
 * own, and keeps the control's bounds fitted to the text. The setters return early when nothing
 * changes; otherwise they refit, repaint or do both, depending on what the value affects. In the
 * label, measuring and painting go through one routine, so both work with the same text and flags.
 * Text and font messages reach the base class first and then cause a refit, while an accelerator
 * message may move the focus to a linked control.
 */
#include "ui/stdctrls/label.h"

#include "graphics/drawtext.h"
#include "ui/controls/publish.h"
#include "ui/core/metrics.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/look.h"
#include "ui/stdctrls/measure.h"
#include "ui/stdctrls/textutil.h"

namespace vcl {

namespace {

Cardinal AlignmentFlag(TAlignment a) { return a == taRightJustify ? DT_RIGHT : a == taCenter ? DT_CENTER : DT_LEFT; }

// CM_DIALOGCHAR of a control with an accelerator that focuses another control.
bool FocusByAccel(TControl& self, TWinControl* target, bool showAccel, TMessage& m) {
    TWMChar key(m);
    // A false result makes the caller hand the message to its base class. With showAccel off the
    // "&" is plain text, so no letter can be an accelerator.
    if (!target || !self.Enabled() || !showAccel || !IsAccel(key.CharCode(), self.Caption())) return false;
    if (!target->CanFocus()) return false;
    target->SetFocus();
    // The result marks the character as used; both callers then return without asking the base
    // class.
    m.Result = 1;
    return true;
}

} // namespace

// ---- TCustomLabel ----

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    // Transparent() reads this style bit, so including it makes a new label opaque, which agrees
    // with the published default of false.
    FControlStyle.Include(csOpaque);
    FControlStyle.Include(csReplicatable);
    SetBounds(0, 0, 65, 17);
}

// Alignment only moves the text inside the bounds, so a repaint is enough and no refit is made.
void TCustomLabel::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

// Switching it on fits the label at once. Switching it off leaves the present size, because
// AdjustBounds then returns at its first test.
void TCustomLabel::SetAutoSize(bool value) {
    if (FAutoSize == value) return;
    FAutoSize = value;
    AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout value) {
    if (FLayout == value) return;
    FLayout = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
    if (FWordWrap == value) return;
    FWordWrap = value;
    AdjustBounds();
    // Needed as well as the refit: with AutoSize off the bounds stay the same, yet the lines break
    // differently.
    Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
    if (Transparent() == value) return;
    if (value) FControlStyle.Exclude(csOpaque);
    else FControlStyle.Include(csOpaque);
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* value) {
    if (FFocusControl == value) return;
    // The registration with the old control has to go before the pointer is overwritten, as
    // nothing else here remembers that control.
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = value;
    if (value) value->FreeNotification(this);
}

void TCustomLabel::SetShowAccelChar(bool value) {
    if (FShowAccelChar == value) return;
    FShowAccelChar = value;
    AdjustBounds();
    Invalidate();
}

// Answers the registration made in SetFocusControl. Without it the pointer would outlive the
// control and the next accelerator would use a freed object.
void TCustomLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == FFocusControl) FFocusControl = nullptr;
}

// AdjustBounds does nothing while the component is loading, so the fit that the setters skipped is
// made up for here.
void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TCustomLabel::DoDrawText(TRect& rect, Cardinal flags) {
    std::string text = GetLabelText();
    // A space is added for measuring only, so that an empty caption, or a lone "&" that would
    // count as a prefix, still gives the height of a line.
    if ((flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&"))) text += ' ';
    if (!FShowAccelChar) flags |= DT_NOPREFIX;
    if (flags & DT_CALCRECT) {
        // Measuring takes the label's own font and leaves the canvas alone, so AdjustBounds can
        // run outside of painting. The result replaces the caller's rectangle.
        rect = MeasureDrawText(*Font(), text, rect, flags);
        return;
    }
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    if (!Enabled()) {
        theme::DrawDisabledText(*c, text, rect, flags);
        return;
    }
    DrawText(*c, text, rect, flags);
}

void TCustomLabel::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    if (!Transparent()) c->FillSolidRect(r, Color());
    // A clear brush keeps the text output from filling its own background, which would spoil a
    // transparent label. The solid style is put back at the end.
    c->Brush()->SetStyle(bsClear);
    Cardinal flags = DT_EXPANDTABS | AlignmentFlag(FAlignment) | (FWordWrap ? DT_WORDBREAK : 0);
    if (FLayout != tlTop) {
        // Measuring overwrites its rectangle, so it works on a copy. With a client height of 41
        // and text 17 high the offset is 24: tlBottom moves the top by 24, tlCenter by 12. Text
        // higher than the label gives a negative offset and starts above the top edge.
        TRect measured = r;
        DoDrawText(measured, flags | DT_CALCRECT);
        Integer offset = r.Height() - measured.Height();
        if (FLayout == tlCenter) offset /= 2;
        r.Top += offset;
    }
    DoDrawText(r, flags);
    c->Brush()->SetStyle(bsSolid);
}

void TCustomLabel::AdjustBounds() {
    if (!FAutoSize || IsLoading()) return;
    // With word wrap the present width is the limit at which lines break; without it the measuring
    // starts from an empty rectangle.
    TRect r{0, 0, FWordWrap ? Width() : 0, 0};
    DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : 0));
    Integer x = Left();
    // Moves the left edge so that the right one stays. At Left 100 and Width 65 a new width of 40
    // gives 125, and the right edge remains at 165.
    if (FAlignment == taRightJustify) x += Width() - r.Width();
    SetBounds(x, Top(), r.Width(), r.Height());
}

void TCustomLabel::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        TGraphicControl::Dispatch(m);
        AdjustBounds();
        // A new caption or font may need exactly the same size, so the repaint can't be left to
        // the change of bounds.
        Invalidate();
        return;
    case CM_DIALOGCHAR:
        if (FocusByAccel(*this, FFocusControl, FShowAccelChar, m)) return;
        break;
    default: break;
    }
    TGraphicControl::Dispatch(m);
}

// Keep each Default equal to the starting value from the header or the constructor; they agree for
// all the properties listed here.
void TLabel::Publish(TPublisher<TLabel>& p) {
    PublishControlProperties(p, {"Align"});
    p.Property("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment).Default(taLeftJustify);
    PublishControlProperties(p, {"Anchors"});
    p.Property("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(true);
    PublishControlProperties(p, {"BiDiMode", "Caption", "Color", "DragCursor", "DragMode", "Enabled"});
    p.Property("FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl);
    PublishControlProperties(p, {"Font", "ParentBiDiMode", "ParentColor", "ParentFont", "ParentShowHint", "PopupMenu"});
    p.Property("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(true);
    PublishControlProperties(p, {"ShowHint"});
    p.Property("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent).Default(false);
    p.Property("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(tlTop);
    PublishControlProperties(p, {"Visible"});
    p.Property("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(false);
    PublishControlProperties(p, {"OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag",
                                 "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

// ---- TCustomStaticText ----

TCustomStaticText::TCustomStaticText(TComponent* owner) : TCustomControl(owner) {
    // Assigned as a whole, not added to, so style bits set by the base class are dropped unless
    // they are named here.
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable};
    SetBounds(0, 0, 65, 17);
}

void TCustomStaticText::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

void TCustomStaticText::SetAutoSize(bool value) {
    if (FAutoSize == value) return;
    FAutoSize = value;
    AdjustBounds();
}

void TCustomStaticText::SetBorderStyle(TStaticBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    // The border is made of window style bits from CreateParams, so the window has to be made
    // anew. The refit follows because the frame's thickness counts in the size.
    RecreateWnd();
    AdjustBounds();
}

void TCustomStaticText::SetFocusControl(TWinControl* value) {
    if (FFocusControl == value) return;
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = value;
    if (value) value->FreeNotification(this);
}

void TCustomStaticText::SetShowAccelChar(bool value) {
    if (FShowAccelChar == value) return;
    FShowAccelChar = value;
    AdjustBounds();
    Invalidate();
}

void TCustomStaticText::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == FFocusControl) FFocusControl = nullptr;
}

void TCustomStaticText::Loaded() {
    TCustomControl::Loaded();
    AdjustBounds();
}

void TCustomStaticText::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    if (FBorderStyle == sbsSingle) params.Style |= WS_BORDER;
    else if (FBorderStyle == sbsSunken) params.ExStyle |= WS_EX_STATICEDGE;
}

// Fits the window, not just its client area: the text is measured on one line and the frame is
// added around it. Text of 40 by 13 with insets of 1 on each side gives 42 by 15.
void TCustomStaticText::AdjustBounds() {
    if (!FAutoSize || IsLoading()) return;
    std::string text = Caption().empty() ? std::string(" ") : Caption();
    TRect r = MeasureDrawText(*Font(), text, {0, 0, 0, 0}, DT_EXPANDTABS | (FShowAccelChar ? 0 : DT_NOPREFIX));
    // CreateParams is asked for the styles directly, so the frame can be worked out without a
    // window, and a change there carries over to the size.
    TCreateParams params;
    CreateParams(params);
    TRect insets = FrameInsets(params.Style, params.ExStyle);
    Integer w = r.Width() + insets.Left + insets.Right, h = r.Height() + insets.Top + insets.Bottom;
    Integer x = Left();
    if (FAlignment == taRightJustify) x += Width() - w;
    SetBounds(x, Top(), w, h);
}

// The background is filled in any case, and the text starts at the top of the client area; this
// control has no transparent mode and no vertical layout.
void TCustomStaticText::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->FillSolidRect(r, Color());
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    Cardinal flags = DT_EXPANDTABS | AlignmentFlag(FAlignment) | (FShowAccelChar ? 0 : DT_NOPREFIX);
    if (!Enabled()) theme::DrawDisabledText(*c, Caption(), r, flags);
    else DrawText(*c, Caption(), r, flags);
    c->Brush()->SetStyle(bsSolid);
}

void TCustomStaticText::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        // The base class handles the message first; measuring and repainting follow it.
        TCustomControl::Dispatch(m);
        AdjustBounds();
        Invalidate();
        return;
    case CM_DIALOGCHAR:
        if (FocusByAccel(*this, FFocusControl, FShowAccelChar, m)) return;
        break;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

// As with the label, the Default values have to match the starting values in the header.
void TStaticText::Publish(TPublisher<TStaticText>& p) {
    PublishControlProperties(p, {"Align"});
    p.Property("Alignment", &TCustomStaticText::Alignment, &TCustomStaticText::SetAlignment).Default(taLeftJustify);
    PublishControlProperties(p, {"Anchors"});
    p.Property("AutoSize", &TCustomStaticText::AutoSize, &TCustomStaticText::SetAutoSize).Default(true);
    PublishControlProperties(p, {"BiDiMode"});
    p.Property("BorderStyle", &TCustomStaticText::BorderStyle, &TCustomStaticText::SetBorderStyle).Default(sbsNone);
    PublishControlProperties(p, {"Caption", "Color", "DragCursor", "DragMode", "Enabled"});
    p.Property("FocusControl", &TCustomStaticText::FocusControl, &TCustomStaticText::SetFocusControl);
    PublishControlProperties(p, {"Font", "ParentBiDiMode", "ParentColor", "ParentFont", "ParentShowHint", "PopupMenu"});
    p.Property("ShowAccelChar", &TCustomStaticText::ShowAccelChar, &TCustomStaticText::SetShowAccelChar).Default(true);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop", "Visible", "OnClick", "OnContextPopup",
                                 "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnMouseDown", "OnMouseMove",
                                 "OnMouseUp", "OnStartDrag"});
}

} // namespace vcl
