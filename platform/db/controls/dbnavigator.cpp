/*
 * Turns clicks on a row of buttons into calls on the linked dataset and keeps the look of the row
 * in step with it. TNavDataLink passes the link's notifications to DataChanged, which does no more
 * than ask for a repaint: no enabled state is stored, and painting, pressing and clicking each ask
 * ButtonEnabled afresh. ButtonRect gives the geometry for both painting and hit testing. A press
 * lives in FPressed and FPressedIn from MouseDown to MouseUp, and a mouse click reaches BtnClick
 * when the release falls on the button that was pressed.
 */
#include "db/controls/dbnavigator.h"

#include "db/controls/dbconfirm.h"
#include "ui/controls/publish.h"
#include "ui/theme.h"

namespace vcl {

// Opening, editing, new data and scrolling can each change what ButtonEnabled reads (Active,
// Editing, Bof, Eof), so all four end in the same repaint.
class TDBNavigator::TNavDataLink : public TDataLink {
public:
    explicit TNavDataLink(TDBNavigator& navigator) : FNavigator(navigator) {}

protected:
    void ActiveChanged() override { FNavigator.DataChanged(); }
    void EditingChanged() override { FNavigator.DataChanged(); }
    void DataSetChanged() override { FNavigator.DataChanged(); }
    void DataSetScrolled(int) override { FNavigator.DataChanged(); }

private:
    TDBNavigator& FNavigator;
};

TDBNavigator::TDBNavigator(TComponent* owner)
    : TCustomControl(owner), FDataLink(std::make_unique<TNavDataLink>(*this)) {
    SetBounds(0, 0, 241, 25);
}

// Detaches from the source while the members still exist. A notification this causes ends in
// DataChanged, which asks for no repaint once the control is being destroyed.
TDBNavigator::~TDBNavigator() { FDataLink->SetDataSource(nullptr); }

TDataSource* TDBNavigator::DataSource() const { return FDataLink->DataSource(); }

void TDBNavigator::SetDataSource(TDataSource* source) {
    FDataLink->SetDataSource(source);
    DataChanged();
}

void TDBNavigator::SetVisibleButtons(TButtonSet buttons) {
    if (buttons == FVisibleButtons) return;
    FVisibleButtons = buttons;
    // The held button may just have been hidden or moved, so the press is dropped and the coming
    // MouseUp clicks nothing.
    FPressed = -1;
    Invalidate();
}

void TDBNavigator::DataChanged() {
    if (!IsDestroying()) Invalidate();
}

bool TDBNavigator::ButtonEnabled(TNavigateBtn button) const {
    if (!FVisibleButtons.Contains(button) || !Enabled()) return false;
    TDataSet* ds = FDataLink->DataSet();
    if (!FDataLink->Active() || !ds) return false;
    bool canModify = ds->CanModify() && !FDataLink->ReadOnly();
    bool editing = FDataLink->Editing();
    switch (button) {
    case nbFirst:
    case nbPrior: return !ds->Bof();
    case nbNext:
    case nbLast: return !ds->Eof();
    // Stays enabled while a record is being edited: the dataset's Insert first posts or cancels
    // that record.
    case nbInsert: return canModify;
    // Bof and Eof together mean that there are no records, so there is nothing to delete.
    case nbDelete: return canModify && !(ds->Bof() && ds->Eof());
    case nbEdit: return canModify && !editing;
    case nbPost:
    case nbCancel: return canModify && editing;
    case nbRefresh: return true;
    }
    return false;
}

TRect TDBNavigator::ButtonRect(TNavigateBtn button) const {
    // Leaving here for a hidden button also guarantees that count is at least 1 below, which the
    // divisions need.
    if (!FVisibleButtons.Contains(button)) return {};
    int count = 0, index = -1;
    for (int b = nbFirst; b <= nbRefresh; ++b) {
        if (!FVisibleButtons.Contains(static_cast<TNavigateBtn>(b))) continue;
        if (b == button) index = count;
        ++count;
    }
    TRect client = ClientRect();
    // Spare pixels go to the first buttons, one each, so the row fills the width.
    Integer width = client.Width() / count, extra = client.Width() % count;
    // For example, 241 pixels and ten buttons give width 24 and extra 1: the first button spans 0
    // to 25, the second starts at 1 * 24 + 1 = 25 and ends at 49.
    Integer left = index * width + std::min<Integer>(index, extra);
    return {left, 0, left + width + (index < extra ? 1 : 0), client.Height()};
}

int TDBNavigator::ButtonAt(TPoint p) const {
    for (int b = nbFirst; b <= nbRefresh; ++b)
        if (ButtonRect(static_cast<TNavigateBtn>(b)).Contains(p)) return b;
    return -1;
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
    // Asked again even after a mouse press, because the dataset may have changed since then and a
    // program may call this directly.
    if (!ButtonEnabled(button)) return;
    BeforeAction(this, button);
    TDataSet* ds = FDataLink->DataSet();
    switch (button) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    case nbInsert: ds->Insert(); break;
    case nbDelete:
        // A refused confirmation skips the deletion alone; OnClick below still fires.
        if (!FConfirmDelete || DBConfirm("Delete record?")) ds->Delete();
        break;
    case nbEdit: ds->Edit(); break;
    case nbPost: ds->Post(); break;
    case nbCancel: ds->Cancel(); break;
    case nbRefresh: ds->Refresh(); break;
    }
    OnClick(this, button);
}

void TDBNavigator::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    int b = ButtonAt({x, y});
    if (b < 0 || !ButtonEnabled(static_cast<TNavigateBtn>(b))) return;
    FPressed = b;
    FPressedIn = true;
    Invalidate();
}

void TDBNavigator::MouseMove(TShiftState shift, Integer x, Integer y) {
    TCustomControl::MouseMove(shift, x, y);
    if (FPressed < 0) return;
    // Leaving the button while it is held only draws it raised; the press survives, and coming
    // back shows it pressed again.
    bool in = ButtonAt({x, y}) == FPressed;
    if (in != FPressedIn) {
        FPressedIn = in;
        Invalidate();
    }
}

void TDBNavigator::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || FPressed < 0) return;
    int pressed = FPressed;
    bool in = ButtonAt({x, y}) == pressed;
    // Cleared before BtnClick, because the click may ask for confirmation or raise, and neither
    // may leave a button held down.
    FPressed = -1;
    Invalidate();
    if (in) BtnClick(static_cast<TNavigateBtn>(pressed));
}

void TDBNavigator::Dispatch(TMessage& m) {
    // ButtonEnabled depends on the control's own Enabled, so every button changes its look with
    // it.
    if (m.Msg == CM_ENABLEDCHANGED) Invalidate();
    TCustomControl::Dispatch(m);
}

void TDBNavigator::Paint() {
    TCanvas& canvas = *Canvas();
    for (int b = nbFirst; b <= nbRefresh; ++b) {
        auto button = static_cast<TNavigateBtn>(b);
        TRect r = ButtonRect(button);
        // A hidden button has an empty rectangle and is not drawn.
        if (r.IsEmpty()) continue;
        bool enabled = ButtonEnabled(button);
        TButtonFaceState state;
        state.Pressed = FPressed == b && FPressedIn;
        state.Enabled = enabled;
        theme::DrawButtonFace(canvas, r, state);
        DrawGlyph(canvas, button, r, enabled);
    }
}

// The shapes are fixed offsets of a few pixels from the centre, so a glyph keeps its size however
// wide the button is.
void TDBNavigator::DrawGlyph(TCanvas& canvas, TNavigateBtn button, const TRect& rect, bool enabled) {
    TColor color = enabled ? clBtnText : clGrayText;
    canvas.Pen()->SetColor(color);
    canvas.Pen()->SetWidth(1);
    canvas.Brush()->SetColor(color);
    Integer cx = (rect.Left + rect.Right) / 2, cy = (rect.Top + rect.Bottom) / 2;
    // In both arrows x is the left edge: the tip of the left arrow, the flat side of the right
    // one.
    auto left = [&](Integer x) { canvas.Polygon({{x + 4, cy - 4}, {x + 4, cy + 4}, {x, cy}}); };
    auto right = [&](Integer x) { canvas.Polygon({{x, cy - 4}, {x, cy + 4}, {x + 4, cy}}); };
    auto bar = [&](Integer x) { canvas.FillSolidRect({x, cy - 4, x + 2, cy + 5}, color); };
    switch (button) {
    case nbFirst: bar(cx - 4); left(cx - 1); break;
    case nbPrior: left(cx - 2); break;
    case nbNext: right(cx - 2); break;
    case nbLast: right(cx - 3); bar(cx + 3); break;
    case nbInsert:
        canvas.FillSolidRect({cx - 4, cy - 1, cx + 5, cy + 1}, color);
        canvas.FillSolidRect({cx - 1, cy - 4, cx + 1, cy + 5}, color);
        break;
    case nbDelete: canvas.FillSolidRect({cx - 4, cy - 1, cx + 5, cy + 1}, color); break;
    case nbEdit: canvas.Polygon({{cx - 4, cy + 2}, {cx + 4, cy + 2}, {cx, cy - 2}}); break;
    case nbPost:
        canvas.Polyline({{cx - 4, cy}, {cx - 1, cy + 3}, {cx + 5, cy - 3}});
        // The same tick one pixel lower, which thickens the stroke although the pen is one pixel
        // wide.
        canvas.Polyline({{cx - 4, cy + 1}, {cx - 1, cy + 4}, {cx + 5, cy - 2}});
        break;
    case nbCancel:
        canvas.Polyline({{cx - 3, cy - 3}, {cx + 4, cy + 4}});
        canvas.Polyline({{cx + 3, cy - 3}, {cx - 4, cy + 4}});
        break;
    case nbRefresh:
        canvas.Polyline({{cx + 3, cy - 3}, {cx - 2, cy - 4}, {cx - 4, cy - 1}, {cx - 4, cy + 2}, {cx - 1, cy + 4},
                         {cx + 2, cy + 4}, {cx + 4, cy + 2}});
        canvas.Polygon({{cx + 1, cy - 6}, {cx + 4, cy - 3}, {cx + 1, cy - 1}});
        break;
    }
}

// The defaults given here repeat the members' initial values in the class; change the two
// together.
void TDBNavigator::Publish(TPublisher<TDBNavigator>& p) {
    p.Property("ConfirmDelete", &TDBNavigator::ConfirmDelete, &TDBNavigator::SetConfirmDelete).Default(true);
    p.Property("DataSource", &TDBNavigator::DataSource, &TDBNavigator::SetDataSource);
    p.Property("VisibleButtons", &TDBNavigator::VisibleButtons, &TDBNavigator::SetVisibleButtons)
        .Default(TButtonSet{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
                            nbRefresh});
    PublishControlProperties(p, {"Align", "Anchors", "DragCursor", "DragMode", "Enabled", "ParentShowHint",
                                 "PopupMenu", "ShowHint", "TabOrder", "TabStop", "Visible"});
    p.Property("BeforeAction", &TDBNavigator::GetBeforeAction, &TDBNavigator::SetBeforeAction);
    p.Property("OnClick", &TDBNavigator::GetOnClick, &TDBNavigator::SetOnClick);
    PublishControlProperties(p, {"OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                                 "OnResize", "OnStartDrag"});
}

} // namespace vcl
