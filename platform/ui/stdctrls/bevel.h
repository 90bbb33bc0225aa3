#pragma once
// TBevel: lines and frames in the 3D look, painted on the parent.

#include "ui/controls/graphiccontrol.h"

namespace vcl {

VCL_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
VCL_ENUM(TBevelStyle, bsLowered, bsRaised)

class TBevel : public TGraphicControl {
    VCL_CLASS(TBevel, TGraphicControl)
public:
    explicit TBevel(TComponent* owner);

    // bsBox: a sunken (or raised) rectangle; bsFrame: an etched one; the lines are a pair
    // of one-pixel lines along one side; bsSpacer draws nothing.
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle value);

    static void Publish(TPublisher<TBevel>& p);

protected:
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

} // namespace vcl
