#include <gtest/gtest.h>

#include "graphics/colors.h"
#include "rtl/exceptions.h"

using namespace vcl;

TEST(Colors, SystemColoursAreNegativeWithTheClassicValues) {
    EXPECT_EQ(clScrollBar, static_cast<TColor>(0x80000000u));
    EXPECT_EQ(clScrollBar, -2147483647 - 1);
    EXPECT_EQ(clWindow, -2147483643);
    EXPECT_EQ(clBtnFace, static_cast<TColor>(0x8000000Fu));
    EXPECT_EQ(clInfoBk, static_cast<TColor>(0x80000018u));
    EXPECT_LT(cl3DDkShadow, 0);
}
