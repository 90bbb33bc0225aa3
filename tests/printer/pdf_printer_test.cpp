#include "print_fixture.h"

namespace vcl::test {

namespace {

TEST_F(PrintTest, ThreePagesOfTextAndARectangleMakeAThreePagePdf) {
    Printer.SetTitle("Three pages");
    Printer.BeginDoc();
    TCanvas* canvas = Printer.Canvas();
    canvas->Font()->SetSize(12);
    for (int page = 1; page <= 3; ++page) {
        if (page > 1) Printer.NewPage();
        EXPECT_EQ(Printer.PageNumber(), page);
        for (int line = 1; line <= 3; ++line)
            canvas->TextOut(600, 600 + line * 150, "Page " + std::to_string(page) + " line " + std::to_string(line));
        canvas->Rectangle(600, 2000, 3000, 3000);
    }
    Printer.EndDoc();
    EXPECT_FALSE(Printer.Printing());
    EXPECT_EQ(Printer.LastJobFile(), Folder / "out/Three pages.pdf");

    std::vector<TJobPage> pages = JobPages(Printer.LastJobFile());
    ASSERT_EQ(pages.size(), 3u);
    for (const TJobPage& page : pages) {
        EXPECT_NEAR(page.Width, 595.276, 0.01);
        EXPECT_NEAR(page.Height, 841.89, 0.01);
        EXPECT_EQ(page.Rotate, 0);
    }
    std::vector<std::string> text = JobPagesText(Printer.LastJobFile());
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[1], "Page 2 line 1\nPage 2 line 2\nPage 2 line 3\n\n");
}

} // namespace

} // namespace vcl::test
