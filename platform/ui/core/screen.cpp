/*
 * Keeps the program-wide record of live forms and data modules, and of which form and control have
 * the focus. The screen object is created on first use and found through one file-level pointer,
 * which the name lookup for references between modules also reads. Forms and modules are added and
 * removed by calls from outside, and focus changes reorder the form list, so an index into it
 * holds only until the next focus change, addition or removal. The lists hold plain pointers, so
 * an entry must be removed before its object goes away.
 */
#include "ui/core/screen.h"

#include <algorithm>

#include "graphics/fonts.h"
#include "rtl/filer.h"
#include "ui/core/detail/session.h"
#include "ui/core/metrics.h"
#include "ui/core/windows.h"
#include "ui/forms/datamodule.h"
#include "ui/forms/form.h"

namespace vcl {

namespace {
TScreen* gScreen = nullptr;

// Folds only ASCII a to z ('a' is 97, 97 - 32 = 65, 'A'); other bytes must match exactly. The size
// test comes first because std::equal would otherwise read past the end of a shorter `b`.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
               return up(x) == up(y);
           });
}

// References to other forms and data modules ("DataModule1.Table1") in descriptions.
TComponent* FindFormOrModule(const std::string& name) {
    // Reads the pointer directly instead of calling Screen(), so a lookup never creates the
    // screen. Forms are searched before data modules, so a form wins when both have the name.
    if (!gScreen || name.empty()) return nullptr;
    for (int i = 0; i < gScreen->CustomFormCount(); ++i)
        if (SameName(gScreen->CustomForms(i)->Name(), name)) return gScreen->CustomForms(i);
    for (int i = 0; i < gScreen->DataModuleCount(); ++i)
        if (SameName(gScreen->DataModules(i)->Name(), name)) return gScreen->DataModules(i);
    return nullptr;
}
} // namespace

TScreen& Screen() {
    if (!gScreen) gScreen = new TScreen(nullptr);
    return *gScreen;
}

bool ScreenExists() { return gScreen != nullptr; }

void DoneScreen() {
    if (!gScreen) return;
    TScreen* s = gScreen;
    s->Free();
    gScreen = nullptr;
}

TScreen::TScreen(TComponent* owner)
    : TComponent(owner),
      FHintFont(std::make_unique<TFont>()),
      FMenuFont(std::make_unique<TFont>()),
      FIconFont(std::make_unique<TFont>()) {
    // A screen constructed directly also becomes the one Screen() returns.
    gScreen = this;
    FHintFont->SetColor(clInfoText);
    FMenuFont->SetColor(clMenuText);
    RegisterFindGlobalComponentProc(&FindFormOrModule);
}

TScreen::~TScreen() {
    UnregisterFindGlobalComponentProc(&FindFormOrModule);
    // Another screen may have taken over the pointer since; it is then left in place.
    if (gScreen == this) gScreen = nullptr;
}

Integer TScreen::Width() const { return ActiveBackend().ScreenSize().cx; }
Integer TScreen::Height() const { return ActiveBackend().ScreenSize().cy; }

void TScreen::SetCursor(TCursor value) {
    if (FCursor == value) return;
    // Stored before any message is sent, so code that handles WM_SETCURSOR already sees the new
    // value.
    FCursor = value;
    if (value != crDefault) {
        ::vcl::SetCursor(value);
        return;
    }
    // Back to the controls' own cursors: ask the window under the pointer again.
    TPoint p;
    GetCursorPos(p);
    if (HWND h = WindowFromPoint(p)) {
        // WM_SETCURSOR carries the hit-test code in its low word, so the window is asked for that
        // first.
        LRESULT hit = SendMessage(h, WM_NCHITTEST, 0, PointToLParam(p));
        SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<Word>(hit), static_cast<Word>(WM_MOUSEMOVE)));
    } else {
        ::vcl::SetCursor(crArrow);
    }
}

int TScreen::FormCount() const {
    int count = 0;
    for (TCustomForm* f : FCustomForms)
        if (dynamic_cast<TForm*>(f)) ++count;
    return count;
}

TForm* TScreen::Forms(int index) const {
    // Forms register while their TCustomForm part is built, before they are TForms: the
    // list is filtered when asked.
    int i = 0;
    for (TCustomForm* f : FCustomForms)
        if (auto* form = dynamic_cast<TForm*>(f))
            if (i++ == index) return form;
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TCustomForm* TScreen::CustomForms(int index) const {
    if (index < 0 || index >= CustomFormCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FCustomForms[static_cast<size_t>(index)];
}

int TScreen::IndexOfForm(const TCustomForm* form) const {
    auto it = std::find(FCustomForms.begin(), FCustomForms.end(), form);
    return it == FCustomForms.end() ? -1 : static_cast<int>(it - FCustomForms.begin());
}

TDataModule* TScreen::DataModules(int index) const {
    if (index < 0 || index >= DataModuleCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FDataModules[static_cast<size_t>(index)];
}

TStrings* TScreen::Fonts() {
    // Filled on the first call and kept; the screen owns the list, so callers must not free it.
    if (!FFonts) {
        FFonts = std::make_unique<TStringList>();
        for (const std::string& family : ScreenFonts()) FFonts->Add(family);
    }
    return FFonts.get();
}

void TScreen::AddForm(TCustomForm* form) {
    if (IndexOfForm(form) >= 0) return;
    FCustomForms.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form) {
    FCustomForms.erase(std::remove(FCustomForms.begin(), FCustomForms.end(), form), FCustomForms.end());
    bool formChange = false;
    if (FActiveCustomForm == form) {
        FActiveCustomForm = nullptr;
        FActiveControl = nullptr;
        formChange = true;
    }
    if (FActiveForm == form) FActiveForm = nullptr;
    if (FFocusedForm == form) FFocusedForm = nullptr;
    // Catches an active control on this form even when another form was recorded as active. After
    // the branch above the pointer is already null, so GetParentForm isn't called.
    if (FActiveControl && GetParentForm(FActiveControl) == form) FActiveControl = nullptr;
    if (formChange && !IsDestroying()) OnActiveFormChange(this);
}

void TScreen::AddDataModule(TDataModule* module) {
    if (std::find(FDataModules.begin(), FDataModules.end(), module) == FDataModules.end())
        FDataModules.push_back(module);
}

void TScreen::RemoveDataModule(TDataModule* module) {
    FDataModules.erase(std::remove(FDataModules.begin(), FDataModules.end(), module), FDataModules.end());
}

void TScreen::FocusChanged(TCustomForm* form, TWinControl* control) {
    // Both comparisons must precede the assignments, and the events come last so that handlers see
    // the new form, control and list order together.
    bool controlChange = FActiveControl != control;
    bool formChange = FActiveCustomForm != form;
    FActiveControl = control;
    FActiveCustomForm = form;
    // Most recently focused first.
    auto it = std::find(FCustomForms.begin(), FCustomForms.end(), form);
    if (it != FCustomForms.end()) {
        FCustomForms.erase(it);
        FCustomForms.insert(FCustomForms.begin(), form);
    }
    FActiveForm = dynamic_cast<TForm*>(form);
    if (controlChange) OnActiveControlChange(this);
    if (formChange) OnActiveFormChange(this);
}

TRect TScreen::NextDefaultBounds(const TRect& designed, bool position, bool size) {
    TRect r = designed;
    // Multiplying before dividing keeps precision: 1023 * 3 / 4 is 767, while 1023 / 4 * 3 would
    // be 765.
    if (size) r = Bounds(r.Left, r.Top, Width() * 3 / 4, Height() * 3 / 4);
    if (position) {
        Integer step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        Integer offset = step * FDefaultIndex;
        // Cascades windows down and right, restarting at the corner when one would leave the
        // screen or start below a quarter of its height. With height 600 and step 30, offsets run
        // 0 to 150; the next, 180, exceeds 150 and becomes 0.
        if (offset + r.Width() > Width() || offset + r.Height() > Height() || offset > Height() / 4) {
            FDefaultIndex = 0;
            offset = 0;
        }
        ++FDefaultIndex;
        r = Bounds(offset, offset, r.Width(), r.Height());
    }
    return r;
}

void TScreen::ControlDestroying(TControl* control) {
    // Only the address is compared, so a partly destroyed control is fine here. The active form
    // stays as it was.
    if (FActiveControl == control) {
        FActiveControl = nullptr;
        if (!IsDestroying()) OnActiveControlChange(this);
    }
}

} // namespace vcl
