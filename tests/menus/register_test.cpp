// The menu classes are known to form descriptions as soon as the library is loaded.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "rtl/filer.h"
#include "ui/menus/menus.h"
#include "ui/menus/register.h"

using namespace vcl;
namespace tk = vcl::testkit;

// Reads a form description before any call to RegisterMenuClasses, so the reader can find
// TMainMenu, TPopupMenu and TMenuItem only if something has registered them earlier. The explicit
// call has to stay after these checks; moved to the front, it would make them pass by itself.
TEST(MenuRegistration, ADescriptionNamesTheMenuClassesWithoutRegisteringThemFirst) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    ReadComponentFromString("object Form1: TForm\n"
                            "  object Main: TMainMenu\n"
                            "    object File1: TMenuItem\n"
                            "      Caption = '&File'\n"
                            "    end\n"
                            "  end\n"
                            "  object Popup1: TPopupMenu\n"
                            "    object Copy1: TMenuItem\n"
                            "      Caption = '&Copy'\n"
                            "    end\n"
                            "  end\n"
                            "end\n",
                            form);
    // The dynamic_cast gives null both for a missing component and for one of another class, so a
    // single assertion covers both.
    auto* popup = dynamic_cast<TPopupMenu*>(form->FindComponent("Popup1"));
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->Items()->Count(), 1);
    EXPECT_EQ(popup->Items()->Items(0)->Caption(), "&Copy");
    ASSERT_NE(dynamic_cast<TMainMenu*>(form->FindComponent("Main")), nullptr);
    RegisterMenuClasses();
    EXPECT_EQ(GetClass("TPopupMenu"), TPopupMenu::StaticClass()) << "registering again is harmless";
    form->Free();
}
