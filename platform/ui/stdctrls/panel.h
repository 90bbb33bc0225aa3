#pragma once
// TCustomPanel and TPanel: a container with an outer and an inner bevel, a border between
// them in the panel's colour, and a caption in the middle. Children align inside the
// bevels and the border.

#include "rtl/alignment.h"
#include "ui/controls/graphiccontrol.h"
#include "ui/forms/form.h"
#include "ui/theme.h"

namespace vcl {

using TBevelWidth = Integer;
using TBorderWidth = Integer;

class TCustomPanel : public TCustomControl {
    VCL_CLASS(TCustomPanel, TCustomControl)
public:
    explicit TCustomPanel(TComponent* owner);

    // Where the caption goes across the panel (always centred vertically).
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    // Pixels of each bevel (at least 1).
    TBevelWidth BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(TBevelWidth value);
    // Pixels of the panel's colour between the two bevels.
    TBorderWidth BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(TBorderWidth value);
    // bsSingle adds the sunken client edge (a flat border without Ctl3D) around it all.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool FullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool value) { FFullRepaint = value; }
    TCanvas* Canvas() const { return TCustomControl::Canvas(); }

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;

private:
    void Changed();

    TAlignment FAlignment = taCenter;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    TBevelWidth FBevelWidth = 1;
    TBorderWidth FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
    bool FFullRepaint = true;
};

class TPanel : public TCustomPanel {
    VCL_CLASS(TPanel, TCustomPanel)
public:
    explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
    static void Publish(TPublisher<TPanel>& p);
};

} // namespace vcl
