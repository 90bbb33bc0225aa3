#include "flt_dlg_fixture.h"

#include "../../packages/Zorva_Database_D/flt_dlg.h"
#include "design/registration.h"
#include "rtl/resources.h"

namespace fltdlgtest {

void RegisterPackageUnits() {
    TRegisteringModule credit(ModuleFromAddress(reinterpret_cast<const void*>(&zorva::flt_dlg::Register)));
    zorva::flt_dlg::Register();
}

} // namespace fltdlgtest
