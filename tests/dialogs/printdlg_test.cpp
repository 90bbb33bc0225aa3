// TPrinterSetupDialog: the printers of Printer(), and settings that change only on OK.

#include "dialogs_fixture.h"
#include "ui/dialogs/printdlg.h"
#include "ui/printer/printers.h"
#include "ui/stdctrls/checkbox.h"

using namespace dlgtest;

namespace {

// Printer() is the process's; each test puts back what it found.
class PrinterSetupTest : public ::testing::Test {
protected:
    tk::TTestSession Session;
    // Member initialisers run before the test body, so these two hold the settings from before the
    // test changed anything.
    TPrinterOrientation SavedOrientation = Printer().Orientation();
    TPrinterPaper SavedPaper = Printer().Paper();
    // GoogleTest calls TearDown even after a fatal assertion, so the process-wide printer is
    // restored when a test stops early.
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
    // Both runs use these steps. The checks at the top expect A4 again on the second run, which
    // shows that the cancelled choice was dropped. A failed ASSERT_EQ leaves just this lambda, so
    // the hook still goes on to close the box.
    auto choose = [](TForm& f) {
        auto* printers = Find<TCustomComboBox>(f, "Printers");
        ASSERT_EQ(LinesOf(printers->Items()), LinesOf(Printer().Printers()));
        EXPECT_EQ(ComboText(printers), Printer().PrinterName());
        EXPECT_EQ(ComboText(Find<TCustomComboBox>(f, "Paper")), "A4");
        tk::Click(tk::FindControl(f, "Landscape"));
        auto* paper = Find<TCustomComboBox>(f, "Paper");
        paper->SetFocus();
        tk::PressKey(VK_DOWN);
        EXPECT_EQ(ComboText(paper), "Letter");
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

    // The third run must open with the accepted settings. It changes the orientation alone and
    // accepts with Enter, so the paper has to stay Letter.
    tk::WhenModal([](TForm& f) {
        EXPECT_TRUE(Find<TRadioButton>(f, "Landscape")->Checked());
        EXPECT_EQ(ComboText(Find<TCustomComboBox>(f, "Paper")), "Letter");
        tk::Click(tk::FindControl(f, "Portrait"));
        tk::PressKey(VK_RETURN);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(Printer().Orientation(), poPortrait);
    EXPECT_EQ(Printer().Paper(), ppLetter);
}
