// TColorDialog: choosing a basic colour, defining one by its values, the custom colours
// and what the options show.

#include "dialogs_fixture.h"
#include "ui/dialogs/colordlg.h"

using namespace dlgtest;

namespace {
// The centre of cell `index` of a colour grid (8 cells of 20 pixels a row).
TPoint Cell(int index) { return {(index % 8) * 20 + 10, (index / 8) * 20 + 10}; }
} // namespace

TEST(ColorDialog, ClickingABasicColourChoosesIt) {
    tk::TTestSession session;
    TColorDialog dialog(nullptr);
    dialog.SetColor(clWindow);
    // The step is queued before Execute, because Execute returns only once the box has closed; the
    // lambda is what presses the key that closes it.
    tk::WhenModal([](TForm& f) {
        EXPECT_EQ(f.Caption(), "Color");
        EXPECT_FALSE(tk::FindControl(f, "Red")->Visible());
        tk::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Color(), clWindow);

    tk::WhenModal([](TForm&) { tk::PressKey(VK_RETURN); });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Color(), clWindow);  // nothing chosen: the system colour stays

    tk::WhenModal([](TForm& f) {
        // Cell(8) gives 8 % 8 = 0 and 8 / 8 = 1, so the click lands at (10, 30). The right arrow
        // then moves the choice one cell on, to index 9, and that colour is the one OK returns.
        tk::Click(tk::FindControl(f, "BasicColors"), Cell(8));  // second row, first: red
        tk::PressKey(VK_RIGHT);                                   // yellow
        tk::Click(tk::FindControl(f, "OK"));
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Color(), RGB(255, 255, 0));
}

TEST(ColorDialog, DefiningAColourByItsValuesAndAddingItToTheCustomColours) {
    tk::TTestSession session;
    TColorDialog dialog(nullptr);
    // One entry is given and the others are left out; after the box is accepted, the ones not set
    // read as FFFFFF.
    dialog.CustomColors()->Add("ColorB=102030");
    tk::WhenModal([](TForm& f) {
        tk::Click(tk::FindControl(f, "Define"));
        ASSERT_TRUE(tk::FindControl(f, "Red")->Visible());
        TypeInto(f, "Red", "18");
        TypeInto(f, "Green", "52");
        TypeInto(f, "Blue", "300");  // beyond 255: 255
        // Index 2 is the third cell, the one stored as ColorC. It has to be chosen before
        // AddCustom, which writes the defined colour into the chosen cell.
        tk::Click(tk::FindControl(f, "CustomColors"), Cell(2));
        TypeInto(f, "Red", "18");  // choosing the cell showed its colour; define again
        TypeInto(f, "Green", "52");
        TypeInto(f, "Blue", "255");
        tk::Click(tk::FindControl(f, "AddCustom"));
        tk::Click(tk::FindControl(f, "OK"));
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Color(), RGB(18, 52, 255));
    EXPECT_EQ(dialog.CustomColors()->Values("ColorA"), "FFFFFF");
    EXPECT_EQ(dialog.CustomColors()->Values("ColorB"), "102030");
    // The entry is hex in the order red, green, blue: 18 is 12, 52 is 34 and 255 is FF.
    EXPECT_EQ(dialog.CustomColors()->Values("ColorC"), "1234FF");
    EXPECT_EQ(dialog.CustomColors()->Values("ColorP"), "FFFFFF");
}

TEST(ColorDialog, OptionsOpenOrLockTheValuePanel) {
    tk::TTestSession session;
    TColorDialog dialog(nullptr);
    dialog.SetOptions({cdFullOpen});
    tk::WhenModal([](TForm& f) {
        EXPECT_TRUE(tk::FindControl(f, "Blue")->Visible());
        // With the panel open from the start the button has nothing left to open, so it is there
        // but disabled.
        EXPECT_FALSE(tk::FindControl(f, "Define")->Enabled());
        tk::PressKey(VK_ESCAPE);
    });
    dialog.Execute();
    // cdPreventFullOpen wins over cdFullOpen: the panel stays hidden and the Define button is not
    // created at all, hence the lookup with FindComponent, where null is the expected answer.
    dialog.SetOptions({cdFullOpen, cdPreventFullOpen, cdShowHelp});
    tk::WhenModal([](TForm& f) {
        EXPECT_FALSE(tk::FindControl(f, "Blue")->Visible());
        EXPECT_EQ(f.FindComponent("Define"), nullptr);
        EXPECT_NE(f.FindComponent("Help"), nullptr);
        tk::PressKey(VK_ESCAPE);
    });
    dialog.Execute();
}
