#pragma once
// TDBNavigator: a row of buttons that move through the dataset of its DataSource and
// edit it. The visible buttons share the width; each is enabled by the dataset's state
// and position (First and Prior not at the beginning, Next and Last not at the end, Edit
// in browse mode, Post and Cancel while editing, Insert and Delete when the dataset can
// be modified and, for Delete, is not empty). Delete asks first with ConfirmDelete.

#include <memory>

#include "db/core/datasource.h"
#include "ui/controls/graphiccontrol.h"

namespace vcl {

VCL_ENUM(TNavigateBtn, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh)
using TButtonSet = TSet<TNavigateBtn>;
using TNavClickEvent = TEvent<void(TObject* Sender, TNavigateBtn Button)>;

class TDBNavigator : public TCustomControl {
    VCL_CLASS(TDBNavigator, TCustomControl)
public:
    explicit TDBNavigator(TComponent* owner);
    ~TDBNavigator() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TButtonSet VisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TButtonSet buttons);
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool value) { FConfirmDelete = value; }

    // Whether `button` can act now (false for hidden buttons).
    bool ButtonEnabled(TNavigateBtn button) const;
    // Where a visible button lies in client coordinates (empty when hidden).
    TRect ButtonRect(TNavigateBtn button) const;
    // Does what `button` does (when it is enabled), then fires OnClick. BeforeAction
    // comes first and may raise EAbort to stop it.
    void BtnClick(TNavigateBtn button);

    TNavClickEvent BeforeAction;
    TNavClickEvent OnClick;
    const TNavClickEvent& GetBeforeAction() const { return BeforeAction; }
    void SetBeforeAction(const TNavClickEvent& e) { BeforeAction = e; }
    const TNavClickEvent& GetOnClick() const { return OnClick; }
    void SetOnClick(const TNavClickEvent& e) { OnClick = e; }

    void Dispatch(TMessage& message) override;
    static void Publish(TPublisher<TDBNavigator>& p);

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    void MouseMove(TShiftState shift, Integer x, Integer y) override;
    void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    // Draws the glyph of `button` centred in `rect`.
    virtual void DrawGlyph(TCanvas& canvas, TNavigateBtn button, const TRect& rect, bool enabled);

private:
    class TNavDataLink;
    // The button under a client point, or -1.
    int ButtonAt(TPoint p) const;
    void DataChanged();

    std::unique_ptr<TNavDataLink> FDataLink;
    TButtonSet FVisibleButtons = TButtonSet{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit,
                                            nbPost, nbCancel, nbRefresh};
    bool FConfirmDelete = true;
    int FPressed = -1;       // the button held with the mouse
    bool FPressedIn = false; // the pointer is still over it
};

} // namespace vcl
