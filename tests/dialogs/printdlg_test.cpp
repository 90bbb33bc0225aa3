// TPrinterSetupDialog: the printers of Printer(), and settings that change only on OK.

#include "dialogs_fixture.h"
#include "ui/dialogs/dlglist.h"
#include "ui/dialogs/printdlg.h"
#include "ui/printer/printers.h"
#include "ui/stdctrls/checkbox.h"

using namespace dlgtest;

namespace {

// Printer() is the process's; each test puts back what it found.
class PrinterSetupTest : public ::testing::Test {
protected:
    tk::TTestSession Session;
    TPrinterOrientation SavedOrientation = Printer().Orientation();
    TPrinterPaper SavedPaper = Printer().Paper();
    void TearDown() override {
        Printer().SetOrientation(SavedOrientation);
        Printer().SetPaper(SavedPaper);
    }
};

} // namespace

TEST_F(PrinterSetupTest, OrientationAndPaperChangeOnlyOnOk) {
    Printer().SetOrientation(poPortrait);
    Printer().SetPaper(ppA4);
    TPrinterSetupDialog dialog(nullptr);
    auto choose = [](TForm& f) {
        auto* printers = Find<TDialogComboBox>(f, "Printers");
        ASSERT_EQ(printers->Count(), Printer().Printers()->Count());
        EXPECT_EQ(printers->Text(), Printer().PrinterName());
        EXPECT_EQ(Find<TDialogComboBox>(f, "Paper")->Text(), "A4");
        tk::Click(tk::FindControl(f, "Landscape"));
        auto* paper = Find<TDialogComboBox>(f, "Paper");
        paper->SetFocus();
        tk::PressKey(VK_DOWN);
        EXPECT_EQ(paper->Text(), "Letter");
    };
    tk::WhenModal([&](TForm& f) {
        EXPECT_EQ(f.Caption(), "Print Setup");
        choose(f);
        tk::Click(tk::FindControl(f, "Cancel"));
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(Printer().Orientation(), poPortrait);
    EXPECT_EQ(Printer().Paper(), ppA4);

    tk::WhenModal([&](TForm& f) {
        choose(f);
        tk::Click(tk::FindControl(f, "OK"));
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(Printer().Orientation(), poLandscape);
    EXPECT_EQ(Printer().Paper(), ppLetter);

    tk::WhenModal([](TForm& f) {
        EXPECT_TRUE(Find<TRadioButton>(f, "Landscape")->Checked());
        EXPECT_EQ(Find<TDialogComboBox>(f, "Paper")->Text(), "Letter");
        tk::Click(tk::FindControl(f, "Portrait"));
        tk::PressKey(VK_RETURN);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(Printer().Orientation(), poPortrait);
    EXPECT_EQ(Printer().Paper(), ppLetter);
}
