// What the library remembers about controls across messages: the control with the mouse
// capture, and the clean-up when a control goes.

#include "ui/controls/detail/controls_internal.h"
#include "ui/controls/wincontrol.h"
#include "ui/core/application.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"

namespace vcl::detail {

namespace {
// Set only for a control without a window; a windowed one is found from the window that holds the
// capture.
TControl* gCaptureControl = nullptr;
}

void ForgetDragControl(TControl* control);

TControl* GetCaptureControl() {
    TWinControl* windowed = FindControl(GetCapture());
    // The remembered control counts only while its parent's window holds the capture, so a value
    // left over after the capture moved elsewhere is ignored.
    if (windowed && gCaptureControl && gCaptureControl->Parent() == windowed) return gCaptureControl;
    return windowed;
}

void SetCaptureControl(TControl* control) {
    ReleaseCapture();
    gCaptureControl = nullptr;
    if (!control) return;
    TWinControl* windowed = dynamic_cast<TWinControl*>(control);
    if (!windowed) {
        // Without a parent there is no window to capture with, so the mouse stays released.
        if (!control->Parent()) return;
        gCaptureControl = control;
        windowed = control->Parent();
    }
    SetCapture(windowed->Handle());
}

void ControlDestroying(TControl* control) {
    if (gCaptureControl == control) {
        // Cleared before the release, so that nothing running during it can find the dying control
        // here.
        gCaptureControl = nullptr;
        if (control->Parent() && control->Parent()->HandleAllocated() && GetCapture() == control->Parent()->Handle())
            ReleaseCapture();
    }
    ForgetDragControl(control);
    if (ApplicationExists()) Application().ControlDestroying(control);
    if (ScreenExists()) Screen().ControlDestroying(control);
}

} // namespace vcl::detail
