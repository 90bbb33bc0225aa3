#pragma once
// TProgressBar: blocks (or, with Smooth, one bar) that fill a sunken frame as Position
// goes from Min to Max.

#include "ui/controls/graphiccontrol.h"

namespace vcl {

VCL_ENUM(TProgressBarOrientation, pbHorizontal, pbVertical)

class TProgressBar : public TCustomControl {
    VCL_CLASS(TProgressBar, TCustomControl)
public:
    explicit TProgressBar(TComponent* owner);

    Integer Min() const { return FMin; }
    void SetMin(Integer value);
    Integer Max() const { return FMax; }
    void SetMax(Integer value);
    // Kept within Min .. Max.
    Integer Position() const { return FPosition; }
    void SetPosition(Integer value);
    // What StepIt adds.
    Integer Step() const { return FStep; }
    void SetStep(Integer value) { FStep = value; }
    // Adds Step; passing Max starts again from Min, as the classic bar does.
    void StepIt();
    // Adds `delta`, stopping at Min and Max.
    void StepBy(Integer delta);
    TProgressBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TProgressBarOrientation value);
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool value);

    static void Publish(TPublisher<TProgressBar>& p);

protected:
    void Paint() override;
    void Loaded() override;

private:
    Integer FMin = 0;
    Integer FMax = 100;
    Integer FPosition = 0;
    Integer FStep = 10;
    TProgressBarOrientation FOrientation = pbHorizontal;
    bool FSmooth = false;
};

} // namespace vcl
