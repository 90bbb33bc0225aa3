/*
 * Lays out tool buttons in rows on a bar and draws them with pictures, captions and pressed
 * states. FButtons holds the buttons in display order: CM_CONTROLCHANGE adds and removes them,
 * Loaded sorts them by their stored positions, and ArrangeButtons places them from left to right.
 * A button finds its bar through its parent and asks it to rearrange or to release the rest of its
 * group. The bar's three image lists belong to others, so it registers for their changes and their
 * destruction and undoes this when a list is replaced.
 */
#include "ui/stdctrls/toolbar.h"

#include <algorithm>

#include "graphics/drawtext.h"
#include "graphics/fonts.h"
#include "ui/controls/publish.h"
#include "ui/stdctrls/look.h"

namespace vcl {

// ---- TToolButton ----

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

// Null while the button has no parent or sits on another kind of control, so callers test the
// result.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

// The width changes only when the button crosses between the separator kinds and the others: a
// plain button becoming a separator shrinks to 8, while a separator becoming a divider keeps its
// width. During loading the stored width stands.
void TToolButton::SetStyle(TToolButtonStyle value) {
    if (FStyle == value) return;
    bool wasSeparator = FStyle == tbsSeparator || FStyle == tbsDivider;
    FStyle = value;
    bool separator = value == tbsSeparator || value == tbsDivider;
    if (separator != wasSeparator && !IsLoading()) {
        TToolBar* bar = ToolBar();
        SetWidth(separator ? 8 : bar ? bar->ButtonWidth() : 23);
    }
    // Comes after SetWidth because ArrangeButtons reads the width of separators, whereas it sets
    // that of other buttons itself.
    if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
    Invalidate();
}

void TToolButton::SetImageIndex(Integer value) {
    if (FImageIndex == value) return;
    FImageIndex = value;
    Invalidate();
}

// FDown is set before the bar is told. The bar answers with SetDown(false) on the neighbours,
// which does not call ButtonDown again, so the exchange ends there. Setting false does not look at
// AllowAllUp; only Click does.
void TToolButton::SetDown(bool value) {
    if (FDown == value) return;
    FDown = value;
    Invalidate();
    if (value && FGrouped && FStyle == tbsCheck)
        if (TToolBar* bar = ToolBar()) bar->ButtonDown(this);
}

// The break comes after this button: the next one starts a new row.
void TToolButton::SetWrap(bool value) {
    if (FWrap == value) return;
    FWrap = value;
    if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
}

void TToolButton::SetIndeterminate(bool value) {
    if (FIndeterminate == value) return;
    FIndeterminate = value;
    Invalidate();
}

void TToolButton::SetMarked(bool value) {
    if (FMarked == value) return;
    FMarked = value;
    Invalidate();
}

// The state changes before the inherited Click, so code run from there already sees the new value
// of Down. A grouped button that is down and may not be all up keeps its state, but the click
// still goes through.
void TToolButton::Click() {
    if (FStyle == tbsCheck) {
        // A grouped button that is down stays down unless its group may be all up.
        if (!FDown) SetDown(true);
        else if (!FGrouped || FAllowAllUp) SetDown(false);
    }
    TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    // FTracking remembers that a press began on this button, while FPressed says whether the
    // pointer is still over it. Separators start no press but pass the event on.
    if (button == mbLeft && Enabled() && FStyle != tbsSeparator && FStyle != tbsDivider) {
        FTracking = true;
        FPressed = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TToolButton::MouseMove(TShiftState shift, Integer x, Integer y) {
    if (FTracking) {
        bool inside = ClientRect().Contains({x, y});
        // Repaints only when the pointer crosses the edge during a press, not on each move.
        if (inside != FPressed) {
            FPressed = inside;
            Invalidate();
        }
    }
    TGraphicControl::MouseMove(shift, x, y);
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    if (FTracking) {
        // Only the pressed look ends here; Down is changed in Click.
        FTracking = false;
        FPressed = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TToolButton::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        FHot = m.Msg == CM_MOUSEENTER;
        if (TToolBar* bar = ToolBar(); bar && bar->Flat()) Invalidate();
        break;
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
        // The inherited handling comes first, so the repaint shows the new caption or state.
        TGraphicControl::Dispatch(m);
        Invalidate();
        return;
    default: break;
    }
    TGraphicControl::Dispatch(m);
}

void TToolButton::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    TToolBar* bar = ToolBar();
    bool flat = bar && bar->Flat();
    if (FStyle == tbsSeparator || FStyle == tbsDivider) {
        // A divider has a line on either kind of bar, a separator only on a flat one; elsewhere it
        // is just a gap.
        if (FStyle == tbsDivider || flat) {
            // At a width of 8, x is 3: the shadow takes column 3 and the highlight column 4, which
            // together look like a groove.
            Integer x = r.Width() / 2 - 1;
            c->FillSolidRect({x, r.Top + 1, x + 1, r.Bottom - 1}, clBtnShadow);
            c->FillSolidRect({x + 1, r.Top + 1, x + 2, r.Bottom - 1}, clBtnHighlight);
        }
        return;
    }
    bool enabled = Enabled();
    bool hot = FHot && enabled;
    bool down = FPressed || (FDown && FStyle == tbsCheck);
    // Painted before the frame and the contents, so that both stay visible on the highlight.
    if (FMarked) c->FillSolidRect(r, clHighlight);
    theme::DrawToolButtonFrame(*c, r, flat, hot || !flat, FPressed, FDown && FStyle == tbsCheck);
    // Picture and caption move one pixel right and down while the button looks pressed.
    Integer shift = down ? 1 : 0;
    // Stays null without a bar, so the code that draws the picture may use bar without testing it.
    TCustomImageList* images = bar ? bar->Images() : nullptr;
    Integer textTop = r.Top;
    if (images && FImageIndex >= 0) {
        TCustomImageList* shown = images;
        bool drawEnabled = enabled && !FIndeterminate;
        // A hot or disabled list replaces the normal one only if it holds this index; a shorter
        // list falls back to Images. Both cannot apply at once, since hot requires an enabled
        // button.
        if (hot && bar->HotImages() && FImageIndex < bar->HotImages()->Count()) shown = bar->HotImages();
        if (!enabled && bar->DisabledImages() && FImageIndex < bar->DisabledImages()->Count()) {
            shown = bar->DisabledImages();
            // The disabled list supplies its own look, so its picture is drawn without further
            // dimming.
            drawEnabled = true;
        }
        // With captions on, the picture stays near the top to leave room below. Otherwise it is
        // centred: 16 pixels in a height of 22 start at 3.
        Integer imageTop = bar->ShowCaptions() ? r.Top + 3 : r.Top + (r.Height() - shown->Height()) / 2;
        Integer x = r.Left + (r.Width() - shown->Width()) / 2 + shift;
        shown->Draw(*c, x, imageTop + shift, FImageIndex, drawEnabled);
        // Leaves one pixel between picture and caption: a picture 16 high at 3 puts the text at
        // 20.
        textTop = imageTop + shown->Height() + 1;
    }
    if (bar && bar->ShowCaptions() && !Caption().empty()) {
        TRect text{r.Left + 1 + shift, textTop + shift, r.Right - 1 + shift, r.Bottom - 1 + shift};
        c->Font()->Assign(Font());
        c->Brush()->SetStyle(bsClear);
        // Under a picture the caption hangs from textTop; alone it is centred in the whole height.
        Cardinal flags = DT_CENTER | DT_SINGLELINE | (images && FImageIndex >= 0 ? DT_TOP : DT_VCENTER);
        if (enabled) DrawText(*c, Caption(), text, flags);
        else theme::DrawDisabledText(*c, Caption(), text, flags);
        c->Brush()->SetStyle(bsSolid);
    }
}

void TToolButton::Publish(TPublisher<TToolButton>& p) {
    p.Property("AllowAllUp", &TToolButton::AllowAllUp, &TToolButton::SetAllowAllUp).Default(false);
    PublishControlProperties(p, {"Caption"});
    p.Property("Down", &TToolButton::Down, &TToolButton::SetDown).Default(false);
    PublishControlProperties(p, {"DragCursor", "DragMode", "Enabled"});
    p.Property("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped).Default(false);
    // The default of -1 means no picture, since Paint draws one only from index 0 on.
    p.Property("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1);
    p.Property("Indeterminate", &TToolButton::Indeterminate, &TToolButton::SetIndeterminate).Default(false);
    p.Property("Marked", &TToolButton::Marked, &TToolButton::SetMarked).Default(false);
    PublishControlProperties(p, {"ParentShowHint", "PopupMenu"});
    p.Property("Wrap", &TToolButton::Wrap, &TToolButton::SetWrap).Default(false);
    PublishControlProperties(p, {"ShowHint"});
    p.Property("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton);
    PublishControlProperties(p, {"Visible", "OnClick", "OnContextPopup", "OnDragDrop", "OnDragOver", "OnEndDrag",
                                 "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

// ---- TToolBar ----

TToolBar::TToolBar(TComponent* owner) : TCustomControl(owner) {
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque,
                                  csSetCaption};
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
    SetColor(clBtnFace);
    // The handler captures this bar, so the destructor has to unregister the links before the bar
    // goes away.
    auto repaint = [this](TObject*) { Invalidate(); };
    FImageLink.OnChange = repaint;
    FHotImageLink.OnChange = repaint;
    FDisabledImageLink.OnChange = repaint;
}

TToolBar::~TToolBar() {
    // Sender is the list that a link is registered with; a link in no list is passed over.
    for (TChangeLink* link : {&FImageLink, &FHotImageLink, &FDisabledImageLink})
        if (link->Sender()) link->Sender()->UnRegisterChanges(link);
}

TToolButton* TToolBar::Buttons(int index) const {
    // A bad index throws instead of giving null, so loops should run up to ButtonCount.
    if (index < 0 || index >= ButtonCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FButtons[static_cast<size_t>(index)];
}

// The field is a reference to one of the bar's three list pointers, and the link is the one that
// belongs to it. A null value just clears the field.
void TToolBar::SetImageList(TCustomImageList*& field, TChangeLink& link, TCustomImageList* value) {
    if (field == value) return;
    TCustomImageList* old = field;
    if (old) old->UnRegisterChanges(&link);
    // Must happen before the test below, which looks for the old list in all three fields. If
    // Images and HotImages share a list and HotImages is cleared, FImages still matches and the
    // free notification stays.
    field = value;
    // The same list may still serve as another of the three.
    if (old && old != FImages && old != FHotImages && old != FDisabledImages) old->RemoveFreeNotification(this);
    if (value) {
        value->FreeNotification(this);
        value->RegisterChanges(&link);
    }
    Invalidate();
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation != opRemove) return;
    bool changed = false;
    // A list may stand in more than one field, so the loop clears each match instead of stopping
    // at the first.
    for (TCustomImageList** list : {&FImages, &FHotImages, &FDisabledImages})
        if (*list == component) {
            *list = nullptr;
            changed = true;
        }
    if (auto* button = dynamic_cast<TToolButton*>(component))
        FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), button), FButtons.end());
    if (changed) Invalidate();
}

void TToolBar::SetButtonHeight(Integer value) {
    // Clamping before the comparison makes 0 or a negative value count as 1, so no rearranging
    // happens if the height is already 1.
    value = std::max<Integer>(1, value);
    if (FButtonHeight == value) return;
    FButtonHeight = value;
    ArrangeButtons();
}

void TToolBar::SetButtonWidth(Integer value) {
    value = std::max<Integer>(1, value);
    if (FButtonWidth == value) return;
    FButtonWidth = value;
    ArrangeButtons();
}

void TToolBar::SetFlat(bool value) {
    if (FFlat == value) return;
    FFlat = value;
    // The flat look changes no sizes, so a repaint is enough.
    Invalidate();
}

void TToolBar::SetShowCaptions(bool value) {
    if (FShowCaptions == value) return;
    FShowCaptions = value;
    // Captions can widen buttons, so the layout changes as well as the picture.
    ArrangeButtons();
    Invalidate();
}

void TToolBar::SetIndent(Integer value) {
    if (FIndent == value) return;
    FIndent = value;
    ArrangeButtons();
}

void TToolBar::SetWrapable(bool value) {
    if (FWrapable == value) return;
    FWrapable = value;
    ArrangeButtons();
}

void TToolBar::SetEdgeBorders(TEdgeBorders value) {
    if (FEdgeBorders == value) return;
    FEdgeBorders = value;
    ArrangeButtons();
    Invalidate();
}

// The 2 pixels per edge match the two lines that Paint draws there. A bar of 150 by 29 with only
// the top border leaves 0, 2, 150, 29 for the buttons.
TRect TToolBar::EdgeRect() const {
    TRect r = ClientRect();
    if (FEdgeBorders.Contains(ebLeft)) r.Left += 2;
    if (FEdgeBorders.Contains(ebTop)) r.Top += 2;
    if (FEdgeBorders.Contains(ebRight)) r.Right -= 2;
    if (FEdgeBorders.Contains(ebBottom)) r.Bottom -= 2;
    return r;
}

void TToolBar::ButtonDown(TToolButton* button) {
    // The group is the run of grouped check buttons around the one that went down.
    auto it = std::find(FButtons.begin(), FButtons.end(), button);
    if (it == FButtons.end()) return;
    auto inGroup = [](TToolButton* b) { return b->Grouped() && b->Style() == tbsCheck; };
    // Walks outward until a button that is not a grouped check button ends the run. With A and B
    // grouped, a separator and then C, pressing B releases A and leaves C alone. SetDown(false)
    // does not touch FButtons, so the iterators stay valid.
    for (auto left = it; left != FButtons.begin() && inGroup(*(left - 1));) {
        --left;
        (*left)->SetDown(false);
    }
    for (auto right = it + 1; right != FButtons.end() && inGroup(*right); ++right) (*right)->SetDown(false);
}

void TToolBar::ArrangeButtons() {
    // SetBounds on a button can lead back here through AlignControls, and FArranging stops that.
    // During loading the buttons must keep their stored positions, because Loaded sorts by them.
    if (FArranging || IsLoading()) return;
    FArranging = true;
    TRect area = EdgeRect();
    Integer x = area.Left + FIndent, y = area.Top;
    for (TToolButton* b : FButtons) {
        // Hidden buttons take no room, except at design time, where they remain reachable.
        if (!b->Visible() && !b->IsDesigning()) continue;
        bool separator = b->Style() == tbsSeparator || b->Style() == tbsDivider;
        // Separators keep their own width; other buttons get the common one, or more if the
        // caption with 8 pixels of margin needs it.
        Integer w = separator ? b->Width() : FButtonWidth;
        if (!separator && FShowCaptions)
            w = std::max(w, TextExtentOf(*b->Font(), b->Caption()).cx + 8);
        // The test on x keeps the first button of a row in place even if it is wider than the bar,
        // so no empty row arises. In a width of 150 without indent, six buttons of 23 end at 138
        // and the seventh would reach 161, so it starts the next row.
        if (FWrapable && x > area.Left + FIndent && x + w > area.Right) {
            x = area.Left + FIndent;
            y += FButtonHeight;
        }
        b->SetBounds(x, y, w, FButtonHeight);
        x += w;
        // An explicit break applies even when Wrapable is off.
        if (b->Wrap()) {
            x = area.Left + FIndent;
            y += FButtonHeight;
        }
    }
    FArranging = false;
}

void TToolBar::AlignControls(TControl* control, TRect& rect) {
    // The buttons are placed by the bar itself before the inherited alignment deals with its
    // children.
    ArrangeButtons();
    TCustomControl::AlignControls(control, rect);
}

void TToolBar::Loaded() {
    // Goes first because it ends the loading state, during which ArrangeButtons returns at once.
    TCustomControl::Loaded();
    // The stored positions give the order of the buttons.
    std::stable_sort(FButtons.begin(), FButtons.end(), [](TToolButton* a, TToolButton* b) {
        return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
    });
    // The exact positions are now replaced by computed ones; only the order survives, and buttons
    // with equal positions keep the order in which they arrived.
    ArrangeButtons();
}

void TToolBar::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->FillSolidRect(r, Color());
    // A dark line followed by a light one gives an etched edge. The borders are painted in the
    // order top, bottom, left, right, so the vertical lines cover the ends of the horizontal ones.
    if (FEdgeBorders.Contains(ebTop)) {
        c->FillSolidRect({r.Left, r.Top, r.Right, r.Top + 1}, clBtnShadow);
        c->FillSolidRect({r.Left, r.Top + 1, r.Right, r.Top + 2}, clBtnHighlight);
    }
    if (FEdgeBorders.Contains(ebBottom)) {
        c->FillSolidRect({r.Left, r.Bottom - 2, r.Right, r.Bottom - 1}, clBtnShadow);
        c->FillSolidRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, clBtnHighlight);
    }
    if (FEdgeBorders.Contains(ebLeft)) {
        c->FillSolidRect({r.Left, r.Top, r.Left + 1, r.Bottom}, clBtnShadow);
        c->FillSolidRect({r.Left + 1, r.Top, r.Left + 2, r.Bottom}, clBtnHighlight);
    }
    if (FEdgeBorders.Contains(ebRight)) {
        c->FillSolidRect({r.Right - 2, r.Top, r.Right - 1, r.Bottom}, clBtnShadow);
        c->FillSolidRect({r.Right - 1, r.Top, r.Right, r.Bottom}, clBtnHighlight);
    }
}

void TToolBar::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_CONTROLCHANGE: {
        // WParam carries the control, and LParam is nonzero when it is added and zero when it is
        // removed. Children that are not tool buttons give null and are left to the inherited
        // handling.
        auto* button = dynamic_cast<TToolButton*>(reinterpret_cast<TControl*>(m.WParam));
        if (button) {
            if (m.LParam) {
                // The search prevents a button announced twice from being listed, and placed,
                // twice.
                if (std::find(FButtons.begin(), FButtons.end(), button) == FButtons.end()) FButtons.push_back(button);
            } else {
                FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), button), FButtons.end());
            }
            ArrangeButtons();
        }
        break;
    }
    case WM_SIZE:
        TCustomControl::Dispatch(m);
        // Runs after the inherited handling because wrapping depends on the new client width.
        ArrangeButtons();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TToolBar::Publish(TPublisher<TToolBar>& p) {
    PublishControlProperties(p, {"Align", "Anchors", "BiDiMode"});
    // The default height of 22 and width of 23 are also the size that a tool button gives itself
    // in its constructor.
    p.Property("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).Default(22);
    p.Property("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).Default(23);
    PublishControlProperties(p, {"Caption", "Color"});
    p.Property("DisabledImages", &TToolBar::DisabledImages, &TToolBar::SetDisabledImages);
    PublishControlProperties(p, {"DragCursor", "DragMode"});
    p.Property("EdgeBorders", &TToolBar::EdgeBorders, &TToolBar::SetEdgeBorders).Default(TEdgeBorders{ebTop});
    PublishControlProperties(p, {"Enabled"});
    p.Property("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(false);
    PublishControlProperties(p, {"Font"});
    p.Property("HotImages", &TToolBar::HotImages, &TToolBar::SetHotImages);
    p.Property("Images", &TToolBar::Images, &TToolBar::SetImages);
    p.Property("Indent", &TToolBar::Indent, &TToolBar::SetIndent).Default(0);
    PublishControlProperties(p, {"ParentColor", "ParentFont", "ParentShowHint", "PopupMenu"});
    p.Property("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(false);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop", "Visible"});
    p.Property("Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable).Default(true);
    PublishControlProperties(p, {"OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag",
                                 "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize",
                                 "OnStartDrag"});
}

} // namespace vcl
