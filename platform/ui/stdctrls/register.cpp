/*
 * Enters the classes of the standard controls in the class registry, once by itself during static
 * initialization and again whenever RegisterStdControls is called.
 */
#include "ui/stdctrls/register.h"

#include "ui/stdctrls/bevel.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/combobox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/groupbox.h"
#include "ui/stdctrls/image.h"
#include "ui/stdctrls/imglist.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/listbox.h"
#include "ui/stdctrls/memo.h"
#include "ui/stdctrls/pagectrl.h"
#include "ui/stdctrls/panel.h"
#include "ui/stdctrls/progressbar.h"
#include "ui/stdctrls/scrollbar.h"
#include "ui/stdctrls/scrollbox.h"
#include "ui/stdctrls/spin.h"
#include "ui/stdctrls/statusbar.h"
#include "ui/stdctrls/toolbar.h"
#include "ui/stdctrls/updown.h"

namespace vcl {

// The constant below calls this as the library's static objects are set up, in no fixed order
// against those of other source files, so nothing here may rely on them being ready.
void RegisterStdControls() {
    // A new control class is added with its header above and an entry here. Parts such as
    // TTabSheet and TToolButton have entries of their own beside their containers.
    RegisterClasses({TLabel::StaticClass(),       TStaticText::StaticClass(),  TEdit::StaticClass(),
                     TMemo::StaticClass(),        TButton::StaticClass(),      TBitBtn::StaticClass(),
                     TSpeedButton::StaticClass(), TCheckBox::StaticClass(),    TRadioButton::StaticClass(),
                     TGroupBox::StaticClass(),    TRadioGroup::StaticClass(),  TPanel::StaticClass(),
                     TBevel::StaticClass(),       TImage::StaticClass(),       TScrollBox::StaticClass(),
                     TComboBox::StaticClass(),    TListBox::StaticClass(),     TScrollBar::StaticClass(),
                     TProgressBar::StaticClass(), TSpinButton::StaticClass(),  TSpinEdit::StaticClass(),
                     TUpDown::StaticClass(),      TPageControl::StaticClass(), TTabSheet::StaticClass(),
                     TToolBar::StaticClass(),     TToolButton::StaticClass(),  TStatusBar::StaticClass(),
                     TImageList::StaticClass()});
}

namespace {
// As the classic units do in their initialization sections.
const bool kRegistered = (RegisterStdControls(), true);
} // namespace

} // namespace vcl
