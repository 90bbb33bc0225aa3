// The field selection dialog, driven through the headless backend.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "fd_form.h"

using namespace vcl;
using namespace zorva;
namespace tk = vcl::testkit;

TEST(FieldSelectionDialog, TheStoredDescriptionBuildsTheForm) {
    tk::TTestSession session;
    auto* dialog = new TZVFieldSelectionDialog(nullptr);
    EXPECT_EQ(dialog->Caption(), "Select Fields");
    ASSERT_NE(dialog->ListBox, nullptr);
    dialog->Free();
}
