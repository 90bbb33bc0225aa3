#pragma once
// Small pieces the package's dialogs build their forms with.

#include <string>

#include "graphics/bitmap.h"
#include "rtl/resources.h"
#include "ui/core/paint.h"
#include "ui/controls/wincontrol.h"
#include "ui/stdctrls/measure.h"
#include "ui/stdctrls/buttons.h"

namespace zorva::dialogparts {

// Holds back the painting of a form while its rows come and go. Only one window can be
// locked at a time, so a nested lock leaves the outer one in charge.
class TUpdateLock {
public:
    explicit TUpdateLock(vcl::TWinControl* control) {
        if (control && control->HandleAllocated()) FLocked = vcl::LockWindowUpdate(control->Handle());
    }
    ~TUpdateLock() {
        if (FLocked) vcl::LockWindowUpdate(nullptr);
    }
    TUpdateLock(const TUpdateLock&) = delete;
    TUpdateLock& operator=(const TUpdateLock&) = delete;

private:
    bool FLocked = false;
};

// The width of `text` in `font` as a canvas's TextWidth gives it ("&" counts as a
// character), without a window.
inline vcl::Integer TextWidth(const vcl::TFont& font, const std::string& text) {
    return vcl::MeasureDrawText(font, text, vcl::TRect{0, 0, 0, 0}, vcl::DT_SINGLELINE | vcl::DT_NOPREFIX).Width();
}

// Gives `button` the glyph of this package's bitmap resource `name`.
inline void LoadGlyph(vcl::TBitBtn* button, const char* name) {
    vcl::TBitmap glyph;
    glyph.LoadFromResourceName(vcl::HInstance(), name);
    button->SetGlyph(&glyph);
}

} // namespace zorva::dialogparts
