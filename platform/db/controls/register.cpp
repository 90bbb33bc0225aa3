// The data controls' classes, registered when the library loads so that form
// descriptions can name them.

#include "db/controls/dbcombobox.h"
#include "db/controls/dbctrls.h"
#include "db/controls/dbgrid.h"
#include "db/controls/dbnavigator.h"

namespace vcl {
namespace {

const bool Registered = [] {
    RegisterClasses({TDataSource::StaticClass(), TDBEdit::StaticClass(), TDBText::StaticClass(),
                     TDBCheckBox::StaticClass(), TDBMemo::StaticClass(), TDBNavigator::StaticClass(), TDBComboBox::StaticClass(),
                     TDBGrid::StaticClass()});
    return true;
}();

} // namespace
} // namespace vcl
