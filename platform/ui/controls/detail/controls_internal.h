#pragma once
// Internals shared by the control units; not for other layers.

#include "ui/controls/control.h"

namespace vcl::detail {

// The control that has the mouse: a windowed control through the window layer's capture,
// a graphic control through its parent's capture.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);

// Forgets every reference the library keeps to a control that goes away (capture, the
// control under the mouse, the hint, a drag).
void ControlDestroying(TControl* control);

bool ShowPopupMenu(TComponent* menu, TControl* control, TPoint screenPos);

// The drag in progress, if any.
bool IsDragging();
TControl* DragControl();
void CancelDrag();

} // namespace vcl::detail
