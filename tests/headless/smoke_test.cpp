/*
 * Checks that a form shown in a test session gets a window handle.
 */
#include <gtest/gtest.h>

#include "backend/headless/testkit.h"

TEST(Smoke, SessionStarts) {
    vcl::testkit::TTestSession session;
    auto* form = new vcl::TForm(nullptr);
    form->Show();
    vcl::testkit::ProcessMessages();
    EXPECT_TRUE(form->HandleAllocated());
    form->Free();
}
