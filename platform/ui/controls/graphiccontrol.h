#pragma once
// TGraphicControl: a control without a window, painted by its parent into the parent's
// pixels. TCustomControl: a windowed control that paints itself. Both paint in Paint on
// Canvas; TControlCanvas is the canvas of a control, valid during painting and, outside
// it, until the end of the message being handled.

#include "graphics/canvas.h"
#include "ui/controls/wincontrol.h"

namespace vcl {

class TControlCanvas : public TCanvas {
    VCL_CLASS(TControlCanvas, TCanvas)
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;
    TControl* Control() const { return FControl; }
    void SetControl(TControl* control);
    // Releases the device context taken outside painting (the library calls it after each
    // message).
    void FreeHandle();

protected:
    // Takes a context on the control's part of its window.
    void CreateHandle() override;

private:
    TControl* FControl = nullptr;
    HDC FDeviceContext = nullptr;
    HWND FWindow = nullptr;
};

class TGraphicControl : public TControl {
    VCL_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;

    void Dispatch(TMessage& message) override;

protected:
    TCanvas* Canvas() const { return FCanvas.get(); }
    virtual void Paint() {}

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

class TCustomControl : public TWinControl {
    VCL_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;

protected:
    TCanvas* Canvas() const { return FCanvas.get(); }
    virtual void Paint() {}
    void PaintWindow(HDC dc) override;

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

namespace detail {
// Releases the contexts control canvases took outside painting.
void FreeControlCanvases();
}

} // namespace vcl
