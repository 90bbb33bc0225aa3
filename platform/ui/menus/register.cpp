#include "ui/menus/register.h"

#include "ui/menus/menus.h"

namespace vcl {

void RegisterMenuClasses() {
    RegisterClasses({TMainMenu::StaticClass(), TPopupMenu::StaticClass(), TMenuItem::StaticClass()});
}

namespace {
// As the classic units do in their initialization sections.
const bool kRegistered = (RegisterMenuClasses(), true);
} // namespace

} // namespace vcl
