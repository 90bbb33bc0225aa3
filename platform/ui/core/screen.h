#pragma once
// TScreen: what the program knows of the screen and of its forms: the screen size, the
// forms (most recently focused first), the data modules, the active form and control,
// the global cursor and the fonts.

#include <memory>
#include <vector>

#include "rtl/strings.h"
#include "ui/controls/control.h"

namespace vcl {

class TCustomForm;
class TForm;
class TDataModule;

class TScreen : public TComponent {
    VCL_CLASS(TScreen, TComponent)
public:
    explicit TScreen(TComponent* owner);
    ~TScreen() override;

    Integer Width() const;
    Integer Height() const;
    Integer DesktopWidth() const { return Width(); }
    Integer DesktopHeight() const { return Height(); }
    TRect WorkAreaRect() const { return {0, 0, Width(), Height()}; }
    Integer PixelsPerInch() const { return 96; }

    // crDefault lets each control show its own cursor; any other cursor shows over every
    // window of the program until set back.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);

    // The TForm descendants among CustomForms, in the same order.
    int FormCount() const;
    TForm* Forms(int index) const;
    int CustomFormCount() const { return static_cast<int>(FCustomForms.size()); }
    TCustomForm* CustomForms(int index) const;
    int IndexOfForm(const TCustomForm* form) const;
    int DataModuleCount() const { return static_cast<int>(FDataModules.size()); }
    TDataModule* DataModules(int index) const;

    TForm* ActiveForm() const { return FActiveForm; }
    TCustomForm* ActiveCustomForm() const { return FActiveCustomForm; }
    TWinControl* ActiveControl() const { return FActiveControl; }
    // The form that last received the focus (it gets CM_DEACTIVATE when another does).
    TCustomForm* FocusedForm() const { return FFocusedForm; }
    void SetFocusedForm(TCustomForm* form) { FFocusedForm = form; }

    // The font families that can be drawn, sorted.
    TStrings* Fonts();
    TFont* HintFont() const { return FHintFont.get(); }
    TFont* MenuFont() const { return FMenuFont.get(); }
    TFont* IconFont() const { return FIconFont.get(); }

    TNotifyEvent OnActiveControlChange;
    TNotifyEvent OnActiveFormChange;

    // ---- used by forms ----
    void AddForm(TCustomForm* form);
    void RemoveForm(TCustomForm* form);
    void AddDataModule(TDataModule* module);
    void RemoveDataModule(TDataModule* module);
    // `control` of `form` received the focus.
    void FocusChanged(TCustomForm* form, TWinControl* control);
    // Where the next form with a default position (or size) goes: cascading from the
    // top-left corner, three quarters of the screen for a default size.
    TRect NextDefaultBounds(const TRect& designed, bool position, bool size);
    void ControlDestroying(TControl* control);

private:
    std::vector<TCustomForm*> FCustomForms;
    std::vector<TDataModule*> FDataModules;
    TForm* FActiveForm = nullptr;
    TCustomForm* FActiveCustomForm = nullptr;
    TWinControl* FActiveControl = nullptr;
    TCustomForm* FFocusedForm = nullptr;
    TCursor FCursor = crDefault;
    std::unique_ptr<TStringList> FFonts;
    std::unique_ptr<TFont> FHintFont;
    std::unique_ptr<TFont> FMenuFont;
    std::unique_ptr<TFont> FIconFont;
    int FDefaultIndex = 0;
};

// The screen object, created on first use.
TScreen& Screen();
bool ScreenExists();
void DoneScreen();

} // namespace vcl
