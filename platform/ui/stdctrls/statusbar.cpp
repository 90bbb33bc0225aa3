/*
 * Draws a bar of text panels for the bottom of a form and lets its right end resize that form. A
 * panel's setter reports the change to its collection, whose Update invalidates the bar, and Paint
 * then asks PanelRect where each panel goes. No layout is stored: panel rectangles and the
 * visibility of the grip are worked out anew on each use. GripShown answers for PanelRect, Paint
 * and DefaultHandler alike, so drawing and mouse handling agree on who owns the right end.
 */
#include "ui/stdctrls/statusbar.h"

#include <algorithm>

#include "graphics/drawtext.h"
#include "ui/controls/publish.h"
#include "ui/core/metrics.h"
#include "ui/core/windows.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/look.h"

namespace vcl {

// ---- TStatusPanel ----

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

void TStatusPanel::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
    if (FBevel == value) return;
    FBevel = value;
    Changed(false);
}

void TStatusPanel::SetStyle(TStatusPanelStyle value) {
    if (FStyle == value) return;
    FStyle = value;
    Changed(false);
}

void TStatusPanel::SetText(const std::string& value) {
    if (FText == value) return;
    FText = value;
    Changed(false);
}

// Passes true where the other setters pass false: PanelRect adds up the widths, so a new width
// also shifts the panels to the right of this one.
void TStatusPanel::SetWidth(Integer value) {
    if (FWidth == value) return;
    FWidth = value;
    Changed(true);
}

// Copies the fields directly and reports once at the end, instead of once per setter. A null
// source or one of another class fails the cast and goes to the inherited Assign.
void TStatusPanel::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TStatusPanel*>(source)) {
        FAlignment = other->FAlignment;
        FBevel = other->FBevel;
        FStyle = other->FStyle;
        FText = other->FText;
        FWidth = other->FWidth;
        Changed(true);
        return;
    }
    TCollectionItem::Assign(source);
}

std::string TStatusPanel::GetDisplayName() const { return FText.empty() ? TCollectionItem::GetDisplayName() : FText; }

// The defaults repeat the field initialisers of the class, so the two must change together. Width
// is published without a default, although a new panel starts at 50.
void TStatusPanel::Publish(TPublisher<TStatusPanel>& p) {
    p.Property("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment).Default(taLeftJustify);
    p.Property("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel).Default(pbLowered);
    p.Property("Style", &TStatusPanel::Style, &TStatusPanel::SetStyle).Default(psText);
    p.Property("Text", &TStatusPanel::Text, &TStatusPanel::SetText);
    p.Property("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth).NoDefault();
}

// ---- TStatusPanels ----

TStatusPanels::TStatusPanels(TStatusBar* statusBar) : TCollection(TStatusPanel::StaticClass()), FStatusBar(statusBar) {}

TPersistent* TStatusPanels::GetOwner() const { return FStatusBar; }

// The item is ignored and the whole bar repainted, since a change in one panel can move its
// neighbours.
void TStatusPanels::Update(TCollectionItem*) { FStatusBar->Invalidate(); }

// ---- TStatusBar ----

TStatusBar::TStatusBar(TComponent* owner) : TCustomControl(owner), FPanels(std::make_unique<TStatusPanels>(this)) {
    // No mouse capture: a press on the grip hands the mouse to the form's sizing.
    FControlStyle = TControlStyle{csClickEvents, csDoubleClicks, csOpaque, csSetCaption};
    SetBounds(0, 0, 150, 19);
    SetAlign(alBottom);
    SetColor(clBtnFace);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool value) {
    if (FSimplePanel == value) return;
    FSimplePanel = value;
    Invalidate();
}

// The text is stored even while the panels show; SetSimplePanel repaints when it comes into view.
void TStatusBar::SetSimpleText(const std::string& value) {
    if (FSimpleText == value) return;
    FSimpleText = value;
    if (FSimplePanel) Invalidate();
}

void TStatusBar::SetSizeGrip(bool value) {
    if (FSizeGrip == value) return;
    FSizeGrip = value;
    Invalidate();
}

bool TStatusBar::GripShown() const {
    if (!FSizeGrip) return false;
    TCustomForm* form = GetParentForm(const_cast<TStatusBar*>(this));
    if (!form || (form->BorderStyle() != bsSizeable && form->BorderStyle() != bsSizeToolWin)) return false;
    // Only where the bar reaches the form's bottom-right corner.
    TPoint corner = ClientToScreen({ClientWidth(), ClientHeight()});
    // Screen coordinates make the corners comparable wherever the bar is nested. If the form's
    // client area is 400 by 300 at (100, 100), a bar along its bottom ends at (500, 400) like the
    // form and gets the grip; with a control 20 pixels high below it, the bar ends at (500, 380)
    // and gets none.
    TPoint formCorner = form->ClientToScreen({form->ClientWidth(), form->ClientHeight()});
    return corner == formCorner;
}

TRect TStatusBar::GripRect() const {
    TRect r = ClientRect();
    // The grip is as wide as the bar is high, up to 16: in a bar of 150 by 19 it spans 134 to 150.
    return {r.Right - std::min<Integer>(r.Height(), 16), r.Top, r.Right, r.Bottom};
}

// Panels lie 2 pixels apart. With widths of 50, a client width of 300 and no grip, three panels
// span 0 to 50, 52 to 102 and 104 to 300; the last one ignores its own width. An index out of
// range gives an empty rectangle.
TRect TStatusBar::PanelRect(int index) const {
    TRect r = ClientRect();
    if (index < 0 || index >= FPanels->Count()) return {};
    Integer x = 0;
    for (int i = 0; i < index; ++i) x += FPanels->Items(i)->Width() + 2;
    Integer right = index == FPanels->Count() - 1 ? r.Right : x + FPanels->Items(index)->Width();
    // This can put the right edge left of x for a panel that starts beyond the grip; the max below
    // then makes it empty, and Paint skips it.
    if (GripShown()) right = std::min(right, GripRect().Left);
    return {x, r.Top + 2, std::max(x, right), r.Bottom};
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) {
    if (OnDrawPanel) OnDrawPanel(this, panel, rect);
    else Canvas()->FillSolidRect(rect, Color());
}

void TStatusBar::Paint() {
    TCanvas* c = Canvas();
    TRect client = ClientRect();
    c->FillSolidRect(client, Color());
    c->Font()->Assign(Font());
    auto text = [&](const std::string& s, TRect r, TAlignment alignment) {
        // The rectangle is passed by value, so the inset leaves the caller's copy alone.
        InflateRect(r, -2, -1);
        c->Brush()->SetStyle(bsClear);
        Cardinal flags = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX |
                         (alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT);
        if (Enabled()) DrawText(*c, s, r, flags);
        else theme::DrawDisabledText(*c, s, r, flags);
        // Owner draw handlers share this canvas, so the brush goes back to solid after each text.
        c->Brush()->SetStyle(bsSolid);
    };
    bool grip = GripShown();
    // A bar without panels falls back to its Caption, which is why CM_TEXTCHANGED repaints.
    if (FSimplePanel || FPanels->Count() == 0) {
        TRect r{0, client.Top + 2, grip ? GripRect().Left : client.Right, client.Bottom};
        if (FSimplePanel) text(FSimpleText, r, taLeftJustify);
        else text(Caption(), r, taLeftJustify);
    } else {
        for (int i = 0; i < FPanels->Count(); ++i) {
            TStatusPanel* panel = FPanels->Items(i);
            TRect r = PanelRect(i);
            if (r.IsEmpty()) continue;
            theme::DrawStatusPanelFrame(*c, r, static_cast<int>(panel->Bevel()));
            TRect inner = r;
            InflateRect(inner, -1, -1);
            // A handler gets the area inside the one pixel frame, while the text helper makes its
            // own inset and takes the full rectangle.
            if (panel->Style() == psOwnerDraw) DrawPanel(panel, inner);
            else text(panel->Text(), r, panel->Alignment());
        }
    }
    if (grip) theme::DrawSizeGrip(*c, GripRect());
}

void TStatusBar::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_SIZE:
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        // The inherited handling runs first so that the repaint sees the new size, text or font.
        TCustomControl::Dispatch(m);
        Invalidate();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TStatusBar::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    case WM_SETCURSOR: {
        TPoint p;
        GetCursorPos(p);
        // GetCursorPos gives screen coordinates and needs converting, whereas the button message
        // below already carries client ones.
        if (GripShown() && GripRect().Contains(ScreenToClient(p))) {
            ::vcl::SetCursor(crSizeNWSE);
            m.Result = 1;
            return;
        }
        break;
    }
    case WM_LBUTTONDOWN:
        if (GripShown() && GripRect().Contains(LParamToPoint(m.LParam))) {
            // The grip sizes the form from its bottom-right corner.
            TCustomForm* form = GetParentForm(this);
            constexpr WPARAM kBottomRight = 8;
            // The low four bits of SC_SIZE name the edge to drag, and the system expects the mouse
            // position in screen coordinates. The form cannot be null here, as GripShown has
            // already found it.
            SendMessage(form->Handle(), WM_SYSCOMMAND, SC_SIZE | kBottomRight,
                        PointToLParam(ClientToScreen(LParamToPoint(m.LParam))));
            return;
        }
        break;
    default: break;
    }
    TCustomControl::DefaultHandler(m);
}

void TStatusBar::Publish(TPublisher<TStatusBar>& p) {
    PublishControlProperties(p, {"Align", "Anchors", "BiDiMode", "Color", "DragCursor", "DragMode", "Enabled", "Font"});
    p.Property("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels);
    PublishControlProperties(p, {"ParentBiDiMode", "ParentColor", "ParentFont", "ParentShowHint", "PopupMenu",
                                 "ShowHint"});
    p.Property("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false);
    p.Property("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
    p.Property("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).Default(true);
    PublishControlProperties(p, {"Visible", "OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver"});
    p.Property("OnDrawPanel", &TStatusBar::GetOnDrawPanel, &TStatusBar::SetOnDrawPanel);
    PublishControlProperties(p, {"OnEndDrag", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize", "OnStartDrag"});
}

} // namespace vcl
