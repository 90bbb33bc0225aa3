// TZVQBE through its dialog: the growing rows, the operators, the expression and the
// record test, the undo of a filter that fails or finds nothing, and saved filters.

#include "zvqbe_fixture.h"

#include "ui/stdctrls/edit.h"

namespace qbetest {
namespace {

TEST_F(QBETest, RowsAreNumberedByTheLowestFreeNumberAndStoredInThatOrder) {
    Run([&](TForm& dialog) {
        FillRows(dialog, {{"Name", "equals", "Jones"}, {"City", "equals", "Rome"}, {"Qty", "greater than", "10"}});
        EXPECT_EQ(tk::FindControl(dialog, "fcb2")->Top(), 69);
        // The second row goes: its number comes free, the third row moves up.
        ClickButton(dialog, "btnDelete1");
        EXPECT_EQ(dialog.FindComponent("fcb1"), nullptr);
        EXPECT_EQ(dialog.FindComponent("ocbfcb1"), nullptr);
        EXPECT_EQ(dialog.FindComponent("edtfcb1"), nullptr);
        EXPECT_EQ(dialog.FindComponent("btnDelete1"), nullptr);
        EXPECT_EQ(tk::FindControl(dialog, "fcb2")->Top(), 46);
        EXPECT_EQ(tk::FindControl(dialog, "btnContinue")->Top(), 46);
        // The Insert key adds a row as the plus button does.
        tk::PressKey(VK_INSERT);
        auto* added = Find<TComboBox>(dialog, "fcb1");
        EXPECT_EQ(added->Top(), 69);
        EXPECT_TRUE(added->Focused());
        EXPECT_EQ(tk::FindControl(dialog, "btnDelete2")->Top(), 46);
        EXPECT_EQ(tk::FindControl(dialog, "btnContinue")->Top(), 69);
        FillRow(dialog, "fcb1", {"City", "equals", "Paris"});
        ClickButton(dialog, "OKButton");
    });
    EXPECT_EQ(Conditions(), (std::vector<std::string>{"Name = Jones", "City = Paris", "Qty > 10"}));
    EXPECT_EQ(QBE->ConditionCount(), 3);
    EXPECT_EQ(Customers->Filter(), "Name='Jones' or City='Paris' or Qty>10");
    EXPECT_TRUE(Customers->Filtered());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Smart", "Jones", "Adams"}));
}

} // namespace
} // namespace qbetest
