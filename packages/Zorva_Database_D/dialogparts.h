#pragma once
// Small pieces the package's dialogs build their forms with.

#include <string>

#include "graphics/bitmap.h"
#include "rtl/persistent.h"
#include "rtl/resources.h"
#include "rtl/typinfo.h"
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

// Copies every published text of `source` into `target` (objects of one labels class),
// and assigns their published sub-objects (the operator captions) the same way.
inline void AssignTexts(vcl::TPersistent& target, const vcl::TPersistent& source) {
    for (const vcl::TPropInfo* p : target.ClassType()->Properties()) {
        if (p->GetStr && p->SetStr) {
            p->SetStr(&target, p->GetStr(&source));
        } else if (p->GetObj) {
            auto* to = dynamic_cast<vcl::TPersistent*>(p->GetObj(&target));
            auto* from = dynamic_cast<vcl::TPersistent*>(p->GetObj(&source));
            if (to && from) to->Assign(from);
        }
    }
}

} // namespace zorva::dialogparts
