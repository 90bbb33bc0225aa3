/*
 * Registers the dialog and its editor while one guard object lives, crediting both to the module
 * that contains flt_dlg's Register.
 */
#include "flt_dlg_fixture.h"

#include "flt_dlg.h"
#include "flt_dlg_editor.h"
#include "design/registration.h"
#include "rtl/resources.h"

namespace fltdlgtest {

void RegisterPackageUnits() {
    TRegisteringModule credit(ModuleFromAddress(reinterpret_cast<const void*>(&zorva::flt_dlg::Register)));
    zorva::flt_dlg::Register();
    zorva::flt_dlg_editor::Register();
}

} // namespace fltdlgtest
