/*
 * Prints jobs with the PDF printer into a temporary folder and reads the files back as page sizes,
 * text, words, images or raw bytes. A typical test chooses title or paper, calls BeginDoc, draws,
 * calls NewPage between pages, ends with EndDoc and then examines LastJobFile. Other tests cover
 * file names, the output folder, calls made at the wrong time and files that cannot be written.
 * Drawing uses dots at 600 per inch while the files are measured in points at 72 per inch, so many
 * expected values are one converted into the other.
 */
#include "print_fixture.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "graphics/fonts.h"

namespace vcl::test {

namespace {

// Liberation Sans (what "Arial" prints with): ascent 1854 + descent 434 units of 2048 per
// em give the line box poppler reports; the capital H is 1409 units tall.
constexpr double kLineBoxPerEm = (1854.0 + 434.0) / 2048.0;
constexpr double kCapHeightPerEm = 1409.0 / 2048.0;

// Needs a running job, since the canvas raises outside one. The caller's BeginDoc has opened page
// 1, so NewPage is called only from the second page on.
void PrintLines(TPrinter& printer, int pages) {
    TCanvas* canvas = printer.Canvas();
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetSize(12);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) printer.NewPage();
        // The line box of 12 pt is about 112 dots high, so steps of 150 keep the lines apart. The
        // third starts at 600 + 450 = 1050 and ends near 1162, well above the rectangle at 1500.
        for (int line = 1; line <= 3; ++line)
            canvas->TextOut(600, 600 + line * 150, "Page " + std::to_string(page) + " line " + std::to_string(line));
        canvas->Brush()->SetColor(clBlack);
        canvas->Rectangle(600, 1500, 3000, 3000);
        // The brush keeps its colour from one page to the next; without this the next page's text
        // would be drawn with the black one selected.
        canvas->Brush()->SetColor(clWhite);
    }
}

TEST_F(PrintTest, ThreePagesOfTextAndARectangleMakeAThreePagePdfOfThePrintersPages) {
    Printer.SetTitle("Three pages");
    Printer.BeginDoc();
    EXPECT_TRUE(Printer.Printing());
    PrintLines(Printer, 3);
    EXPECT_EQ(Printer.PageNumber(), 3);
    Printer.EndDoc();
    EXPECT_FALSE(Printer.Printing());
    EXPECT_FALSE(Printer.Aborted());
    ASSERT_EQ(Printer.LastJobFile(), Folder / "out/Three pages.pdf");
    // Nothing else is left in the folder: the file was written under a hidden name first.
    EXPECT_EQ(FileNames(Folder / "out"), std::vector<std::string>{"Three pages.pdf"});

    std::vector<TJobPage> pages = JobPages(Printer.LastJobFile());
    ASSERT_EQ(pages.size(), 3u);
    for (const TJobPage& page : pages) {
        // A4 is 210 by 297 mm: 210 / 25.4 * 72 = 595.276 points, and 297 gives 841.89.
        EXPECT_NEAR(page.Width, 595.276, 0.01);
        EXPECT_NEAR(page.Height, 841.89, 0.01);
        EXPECT_EQ(page.Rotate, 0);
    }
    std::vector<std::string> text = JobPagesText(Printer.LastJobFile());
    ASSERT_EQ(text.size(), 3u);
    for (int page = 1; page <= 3; ++page) {
        std::string p = std::to_string(page);
        EXPECT_EQ(text[page - 1], "Page " + p + " line 1\nPage " + p + " line 2\nPage " + p + " line 3\n\n");
    }

    // The rectangle from dot 600 to 3000 and 1500 to 3000 is at 100..500 and 250..500 at 100 dpi.
    std::vector<std::string> pngs = JobPagesAsPng(Printer.LastJobFile(), 100, Folder.Path());
    ASSERT_EQ(pngs.size(), 3u);
    // The last page is the one examined, so font and brush must have lasted through two page
    // changes.
    TPng third(pngs[2]);
    EXPECT_EQ(third.Width(), 827);  // 8.27 in
    // 297 mm at 100 dpi are 1169.3 pixels, which come out rounded up.
    EXPECT_EQ(third.Height(), 1170);
    // The search starts at row 200 to leave out the text, whose last line ends near dot 1162,
    // which is row 194. What remains is the rectangle.
    TRect box = third.InkBox({0, 200, third.Width(), third.Height()});
    EXPECT_NEAR(box.Left, 100, 1);
    EXPECT_NEAR(box.Top, 250, 1);
    EXPECT_NEAR(box.Right, 500, 1);
    EXPECT_NEAR(box.Bottom, 500, 1);
}

// Both sizes describe the page as turned, so landscape A4 has its long side first. They have to
// agree: 595.276 points * 600 / 72 = 4960.6, which rounds to 4961 dots.
struct TPageCase {
    TPrinterPaper Paper;
    TPrinterOrientation Orientation;
    double Width, Height;       // points
    Integer DotsWide, DotsHigh;  // at 600 dpi
};

// GoogleTest finds this function through the namespace of TPageCase and uses it to show the
// parameter in messages, so the two have to stay in one namespace.
void PrintTo(const TPageCase& c, std::ostream* os) {
    *os << PaperInfo(c.Paper).Name << (c.Orientation == poLandscape ? " landscape" : " portrait");
}

// PrintTest already brings in the Test base class, so only the parameter interface is added;
// TestWithParam would bring in a second Test.
class PageSizeTest : public PrintTest, public ::testing::WithParamInterface<TPageCase> {};

TEST_P(PageSizeTest, PagesHaveThePaperSizeTurnedForLandscape) {
    const TPageCase& c = GetParam();
    Printer.SetPaper(c.Paper);
    Printer.SetOrientation(c.Orientation);
    // No job is running yet: the size in dots follows the paper and orientation as soon as they
    // are set.
    EXPECT_EQ(Printer.PageWidth(), c.DotsWide);
    EXPECT_EQ(Printer.PageHeight(), c.DotsHigh);
    Printer.BeginDoc();
    PrintLines(Printer, 2);
    Printer.EndDoc();
    std::vector<TJobPage> pages = JobPages(Printer.LastJobFile());
    ASSERT_EQ(pages.size(), 2u);
    for (const TJobPage& page : pages) {
        EXPECT_NEAR(page.Width, c.Width, 0.01);
        EXPECT_NEAR(page.Height, c.Height, 0.01);
        // Landscape is a wide page, not a turned one.
        EXPECT_EQ(page.Rotate, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Papers, PageSizeTest,
                         ::testing::Values(TPageCase{ppA4, poPortrait, 595.276, 841.89, 4961, 7016},
                                           TPageCase{ppA4, poLandscape, 841.89, 595.276, 7016, 4961},
                                           TPageCase{ppLetter, poPortrait, 612, 792, 5100, 6600},
                                           TPageCase{ppLetter, poLandscape, 792, 612, 6600, 5100},
                                           TPageCase{ppLegal, poPortrait, 612, 1008, 5100, 8400},
                                           TPageCase{ppA3, poLandscape, 1190.55, 841.89, 9921, 7016},
                                           TPageCase{ppA5, poPortrait, 419.528, 595.276, 3496, 4961}),
                         [](const ::testing::TestParamInfo<TPageCase>& info) {
                             // Test names allow no spaces, so this text differs from that of
                             // PrintTo: "LetterLandscape" here, "Letter landscape" there. Names
                             // must also be unique, so a new case may not repeat a paper and
                             // orientation.
                             return std::string(PaperInfo(info.param.Paper).Name) +
                                    (info.param.Orientation == poLandscape ? "Landscape" : "Portrait");
                         });

TEST_F(PrintTest, EveryPageCountsWhetherDrawnOnOrNot) {
    Printer.BeginDoc();
    // BeginDoc opens the first page itself, so three pages take two calls of NewPage.
    EXPECT_EQ(Printer.PageNumber(), 1);
    Printer.NewPage();
    EXPECT_EQ(Printer.PageNumber(), 2);
    Printer.NewPage();
    EXPECT_EQ(Printer.PageNumber(), 3);
    Printer.Canvas()->TextOut(600, 600, "last");
    Printer.EndDoc();
    std::vector<std::string> text = JobPagesText(Printer.LastJobFile());
    ASSERT_EQ(text.size(), 3u);
    // The first page was left without any drawing and still takes its place in the file.
    EXPECT_EQ(text[0], "");
    EXPECT_EQ(text[2], "last\n\n");

    // A new job starts again at page 1.
    Printer.BeginDoc();
    EXPECT_EQ(Printer.PageNumber(), 1);
    Printer.EndDoc();
    EXPECT_EQ(JobPages(Printer.LastJobFile()).size(), 1u);
}

TEST_F(PrintTest, FontSizesArePointsOnThePage) {
    Printer.BeginDoc();
    TCanvas* canvas = Printer.Canvas();
    EXPECT_EQ(canvas->Font()->PixelsPerInch(), 600);
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetSize(12);
    // 12 pt * 600 / 72 = 100 dots. The minus sign marks the height as that of the characters, not
    // of the whole line.
    EXPECT_EQ(canvas->Font()->Height(), -100);
    canvas->TextOut(600, 600, "HHHH");
    canvas->Font()->SetSize(24);
    canvas->TextOut(600, 1800, "Twice");
    // The line height the canvas reports is the font's line box in dots.
    Integer lineHeight = canvas->TextHeight("HHHH");
    Printer.EndDoc();

    std::vector<TJobWord> words = JobWords(Printer.LastJobFile());
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].Text, "HHHH");
    EXPECT_NEAR(words[0].XMin, 72, 0.5);  // dot 600 is one inch in
    // The y given to TextOut is the top of the line box and not the baseline, so dot 600 is found
    // at 72 points.
    EXPECT_NEAR(words[0].YMin, 72, 0.5);
    EXPECT_NEAR(words[0].YMax - words[0].YMin, 12 * kLineBoxPerEm, 0.15);
    EXPECT_NEAR(words[1].YMax - words[1].YMin, 24 * kLineBoxPerEm, 0.3);
    // Size 24 was in force when the height was measured: about 223 dots * 72 / 600 = 26.8 points,
    // which is 24 * 2288 / 2048.
    EXPECT_NEAR(lineHeight * 72.0 / 600, 24 * kLineBoxPerEm, 0.3);

    // The ink of the capitals at 300 dpi: 12 pt of 300/72 pixels, times the cap height.
    std::vector<std::string> pngs = JobPagesAsPng(Printer.LastJobFile(), 300, Folder.Path());
    TPng page(pngs.at(0));
    // At 300 dpi dot 600 is pixel 300 and the first line box ends near 356, while "Twice" starts
    // at 900. The window therefore holds the capitals alone, about 50 * 0.688 = 34.4 pixels high.
    TRect ink = page.InkBox({250, 250, 1200, 400});
    EXPECT_NEAR(ink.Height(), 12 * 300 / 72.0 * kCapHeightPerEm, 1.5);
}

TEST_F(PrintTest, AFontFromTheScreenKeepsItsPointSize) {
    TFont screenFont;  // 96 dpi
    screenFont.SetName("Arial");
    screenFont.SetSize(10);
    Printer.Canvas()->SetFont(&screenFont);
    EXPECT_EQ(Printer.Canvas()->Font()->Size(), 10);
    // The height is worked out anew from the points: 10 * 600 / 72 = 83.3. The screen font's 13
    // pixels taken over as dots would print at about 1.6 pt.
    EXPECT_EQ(Printer.Canvas()->Font()->Height(), -83);
}

TEST_F(PrintTest, AbortLeavesNoFile) {
    Printer.SetTitle("Dropped");
    Printer.BeginDoc();
    Printer.Canvas()->TextOut(600, 600, "never printed");
    Printer.NewPage();
    Printer.Abort();
    EXPECT_TRUE(Printer.Aborted());
    EXPECT_FALSE(Printer.Printing());
    EXPECT_EQ(Printer.LastJobFile(), "");
    EXPECT_EQ(FileNames(Folder / "out"), std::vector<std::string>{});

    Printer.BeginDoc();
    // The flag tells of the latest job, so BeginDoc clears it.
    EXPECT_FALSE(Printer.Aborted());
    Printer.EndDoc();
    // The title outlasts the aborted job. That job left no file behind, so the name is free and
    // gets no number.
    EXPECT_EQ(Printer.LastJobFile(), Folder / "out/Dropped.pdf");
}

TEST_F(PrintTest, TheSameTitleAgainGetsANumber) {
    Printer.SetTitle("Report");
    std::vector<std::string> files;
    // The title is set once and holds for all three jobs. The first file takes the plain name, and
    // counting starts at 2.
    for (int i = 0; i < 3; ++i) {
        Printer.BeginDoc();
        Printer.Canvas()->TextOut(600, 600, "copy " + std::to_string(i));
        Printer.EndDoc();
        files.push_back(Printer.LastJobFile());
    }
    EXPECT_EQ(files, (std::vector<std::string>{Folder / "out/Report.pdf", Folder / "out/Report (2).pdf",
                                               Folder / "out/Report (3).pdf"}));
    // Earlier files are left as they were.
    EXPECT_EQ(JobPagesText(files[0]).at(0), "copy 0\n\n");
}

TEST_F(PrintTest, TitlesNeverLeaveTheOutputFolder) {
    // In the results a slash inside a title has become an underscore, and dots and slashes at the
    // front are gone: "/etc/passwd" gives etc_passwd. Dots further in stay, as in a_.._.._b, where
    // they no longer act as a path.
    for (const std::string title : {"../../escape", "/etc/passwd", ".hidden", "a/../../b"}) {
        Printer.SetTitle(title);
        Printer.BeginDoc();
        Printer.EndDoc();
        EXPECT_EQ(std::filesystem::path(Printer.LastJobFile()).parent_path(), Folder / "out") << title;
    }
    EXPECT_EQ(FileNames(Folder / "out"),
              (std::vector<std::string>{"a_.._.._b.pdf", "escape.pdf", "etc_passwd.pdf", "hidden.pdf"}));
    // A title that climbed out by one level would show up here as a second entry.
    EXPECT_EQ(FileNames(Folder.Path()), (std::vector<std::string>{"out"}));
}

// The extension is added only when the title lacks it in either letter case, and a title with
// nothing usable becomes Document. Control characters and bytes that are not UTF-8 turn into one
// underscore each, so \xff\xfe gives two. Spaces and dashes in front and dots and spaces at the
// end are dropped, while a backslash stays.
TEST(PrintJobFileName, MakesASafeNameFromTheTitle) {
    struct {
        std::string Title, Name;
    } cases[] = {
        {"Invoice 42", "Invoice 42.pdf"},
        {"Report.pdf", "Report.pdf"},
        {"Report.PDF", "Report.PDF"},
        {"", "Document.pdf"},
        {"...", "Document.pdf"},
        {".pdf", "Document.pdf"},
        {"  - leading", "leading.pdf"},
        {"trailing. . ", "trailing.pdf"},
        {"tab\there\nnewline", "tab_here_newline.pdf"},
        {"Übersicht €", "Übersicht €.pdf"},
        {std::string("bad\xff\xfe utf8"), "bad__ utf8.pdf"},
        {"a/b\\c", "a_b\\c.pdf"},
        {std::string(300, 'x'), std::string(200, 'x') + ".pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrintJobFileName(c.Title), c.Name) << c.Title;
    // A long title is cut between characters, not inside one.
    std::string euros;
    for (int i = 0; i < 100; ++i) euros += "€";
    // The name may take 200 bytes before the extension. The sign has 3 bytes in UTF-8, so 66 of
    // them fit with 198 bytes, and ".pdf" adds 4: 202 in all.
    EXPECT_EQ(PrintJobFileName(euros).size(), 66 * 3 + 4);
}

TEST_F(PrintTest, ReproducibleOutputGivesTheSameBytes) {
    std::vector<std::string> contents;
    for (int i = 0; i < 2; ++i) {
        Printer.SetTitle("Same");
        Printer.BeginDoc();
        PrintLines(Printer, 2);
        Printer.EndDoc();
        contents.push_back(ReadFile(Printer.LastJobFile()));
    }
    // The second job's file has another name, since the title is taken by then, so equal bytes
    // also show that the file name does not enter the contents.
    EXPECT_EQ(contents[0], contents[1]);
    EXPECT_NE(contents[0].find("/CreationDate (20000101000000Z)"), std::string::npos);

    // Up to here the setting was as the fixture leaves it, with a fixed creation date. Switched
    // off, the date entry must still exist but hold another value.
    Printer.SetReproducibleOutput(false);
    Printer.BeginDoc();
    Printer.EndDoc();
    std::string dated = ReadFile(Printer.LastJobFile());
    EXPECT_NE(dated.find("/CreationDate"), std::string::npos);
    EXPECT_EQ(dated.find("20000101000000Z"), std::string::npos);
}

TEST_F(PrintTest, TheTitleIsThePdfTitle) {
    Printer.SetTitle("Quarterly figures");
    Printer.BeginDoc();
    Printer.EndDoc();
    TToolResult info = RunTool({"pdfinfo", Printer.LastJobFile()});
    // pdfinfo pads its labels to a column, so the spaces are part of the text searched for.
    EXPECT_NE(info.Output.find("Title:           Quarterly figures\n"), std::string::npos) << info.Output;
}

TEST_F(PrintTest, TheOutputFolderIsCreatedWhenMissing) {
    SetPrinterOutputFolder(Folder / "new/nested/folder");
    Printer.BeginDoc();
    Printer.EndDoc();
    // No title was set in this test, so the file gets the fallback name.
    EXPECT_EQ(Printer.LastJobFile(), Folder / "new/nested/folder/Document.pdf");
}

TEST(PrinterOutputFolder, DefaultsToTheDocumentsFolder) {
    // The folder belongs to the process and not to a printer object, so a value set by an earlier
    // test could still be in force. An empty name brings back the default, which is worked out
    // from the environment.
    SetPrinterOutputFolder("");
    {
        TScopedEnv docs("XDG_DOCUMENTS_DIR", "/srv/docs");
        EXPECT_EQ(PrinterOutputFolder(), "/srv/docs");
    }
    // With XDG_DOCUMENTS_DIR unset the folder is Documents below HOME.
    TScopedEnv noDocs("XDG_DOCUMENTS_DIR", std::nullopt);
    TScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(PrinterOutputFolder(), "/home/someone/Documents");
    {
        // Only an absolute folder counts.
        TScopedEnv relative("XDG_DOCUMENTS_DIR", "docs");
        EXPECT_EQ(PrinterOutputFolder(), "/home/someone/Documents");
    }
    SetPrinterOutputFolder("/srv/print/");
    // The slash at the end is dropped.
    EXPECT_EQ(PrinterOutputFolder(), "/srv/print");
    SetPrinterOutputFolder("");
    EXPECT_EQ(PrinterOutputFolder(), "/home/someone/Documents");
}

TEST_F(PrintTest, AFolderThatCannotBeCreatedStopsBeginDoc) {
    // Below a file there can be no folder, whoever runs the test.
    std::string file = Folder / "a-file";
    { std::ofstream(file) << "x"; }
    SetPrinterOutputFolder(file + "/sub");
    EXPECT_EQ(PrinterErrorOf([&] { Printer.BeginDoc(); }),
              "Printer \"PDF File\": cannot create the folder \"" + file + "/sub\": Not a directory");
    // A BeginDoc that raises leaves no job open, so there is nothing to end or abort.
    EXPECT_FALSE(Printer.Printing());
}

TEST_F(PrintTest, AReadOnlyFolderStopsBeginDoc) {
    std::string readOnly = Folder / "read-only";
    std::filesystem::create_directory(readOnly);
    chmod(readOnly.c_str(), 0555);
    SetPrinterOutputFolder(readOnly);
    if (access(readOnly.c_str(), W_OK) == 0) GTEST_SKIP() << "this user writes into read-only folders (root)";
    EXPECT_EQ(PrinterErrorOf([&] { Printer.BeginDoc(); }),
              "Printer \"PDF File\": cannot write to the folder \"" + readOnly + "\": Permission denied");
    EXPECT_FALSE(Printer.Printing());
}

TEST_F(PrintTest, AFailedWriteRaisesAtEndDocAndLeavesNoFile) {
    // Files may grow to 4 KB only; the write fails instead of raising SIGXFSZ.
    struct TFileSizeLimit {
        rlimit Old{};
        // Members are initialised before the constructor body runs, so the signal is already
        // ignored when the limit drops. The destructor goes the other way round and lifts the
        // limit before it restores the handler.
        sighandler_t OldHandler = signal(SIGXFSZ, SIG_IGN);
        TFileSizeLimit() {
            getrlimit(RLIMIT_FSIZE, &Old);
            rlimit limit = Old;
            // Only the soft limit is lowered. A process may raise it again up to the hard limit,
            // which lets the destructor put it back without special rights.
            limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~TFileSizeLimit() {
            setrlimit(RLIMIT_FSIZE, &Old);
            signal(SIGXFSZ, OldHandler);
        }
    };
    Printer.SetTitle("Too big");
    {
        // The limit holds for the whole process, so the block ends it before the checks that
        // follow.
        TFileSizeLimit limit;
        Printer.BeginDoc();
        PrintLines(Printer, 3);
        // Drawing three pages raises nothing; the failure surfaces when EndDoc finishes the file.
        // The message names the final file and not the hidden one written first.
        EXPECT_EQ(PrinterErrorOf([&] { Printer.EndDoc(); }),
                  "Printer \"PDF File\": cannot write \"" + Folder / "out/Too big.pdf" + "\": File too large");
    }
    EXPECT_FALSE(Printer.Printing());
    EXPECT_EQ(Printer.LastJobFile(), "");
    EXPECT_EQ(FileNames(Folder / "out"), std::vector<std::string>{});
}

TEST_F(PrintTest, DrawingOutsideAJobRaises) {
    const std::string notPrinting = "Printer \"PDF File\": Printing not in progress";
    // The canvas can be had without a job, and the same pointer serves before, during and after
    // the one below.
    TCanvas* canvas = Printer.Canvas();
    EXPECT_EQ(PrinterErrorOf([&] { canvas->TextOut(0, 0, "x"); }), notPrinting);
    EXPECT_EQ(PrinterErrorOf([&] { canvas->Rectangle(0, 0, 10, 10); }), notPrinting);
    // Measuring text needs a job just as drawing does.
    EXPECT_EQ(PrinterErrorOf([&] { canvas->TextWidth("x"); }), notPrinting);
    EXPECT_EQ(PrinterErrorOf([&] { Printer.NewPage(); }), notPrinting);
    EXPECT_EQ(PrinterErrorOf([&] { Printer.EndDoc(); }), notPrinting);
    EXPECT_EQ(PrinterErrorOf([&] { Printer.Abort(); }), notPrinting);

    // After a job the canvas is closed again.
    Printer.BeginDoc();
    canvas->TextOut(600, 600, "inside");
    Printer.EndDoc();
    EXPECT_EQ(PrinterErrorOf([&] { canvas->LineTo(5, 5); }), notPrinting);
}

TEST_F(PrintTest, SettingsAreFixedWhileAJobRuns) {
    Printer.SetTitle("Fixed");
    Printer.BeginDoc();
    // The title is free to change, for the next job.
    Printer.SetTitle("Later");
    const std::string printing = "Printer \"PDF File\": Printing in progress";
    EXPECT_EQ(PrinterErrorOf([&] { Printer.BeginDoc(); }), printing);
    EXPECT_EQ(PrinterErrorOf([&] { Printer.SetOrientation(poLandscape); }), printing);
    EXPECT_EQ(PrinterErrorOf([&] { Printer.SetPaper(ppLetter); }), printing);
    EXPECT_EQ(PrinterErrorOf([&] { Printer.SetCopies(2); }), printing);
    // Even -1 is refused, although it would choose the PDF printer that is already in use.
    EXPECT_EQ(PrinterErrorOf([&] { Printer.SetPrinterIndex(-1); }), printing);
    EXPECT_EQ(PrinterErrorOf([&] { Printer.Refresh(); }), printing);
    // The job goes on undisturbed.
    EXPECT_TRUE(Printer.Printing());
    EXPECT_EQ(Printer.Orientation(), poPortrait);
    Printer.Canvas()->TextOut(600, 600, "still printing");
    Printer.EndDoc();
    // BeginDoc has fixed the name for this job, so "Later" has no effect on it.
    EXPECT_EQ(Printer.LastJobFile(), Folder / "out/Fixed.pdf");
    EXPECT_EQ(JobPagesText(Printer.LastJobFile()).at(0), "still printing\n\n");
}

TEST_F(PrintTest, BadSettingsRaise) {
    // The PDF printer at 0 is the only one here and -1 stands for the default, so 1 and -2 are the
    // nearest values outside the range on either side.
    EXPECT_EQ(PrinterErrorOf([&] { Printer.SetPrinterIndex(1); }), "Printer index out of range (1)");
    EXPECT_EQ(PrinterErrorOf([&] { Printer.SetPrinterIndex(-2); }), "Printer index out of range (-2)");
    EXPECT_EQ(PrinterErrorOf([&] { Printer.SetCopies(0); }), "Printer \"PDF File\": Copies must be at least 1");
    // A refused value leaves the setting as it was.
    EXPECT_EQ(Printer.Copies(), 1);
}

TEST_F(PrintTest, WithoutCupsThereIsOnlyThePdfPrinter) {
    Printer.Refresh();
    ASSERT_EQ(Printer.Printers()->Count(), 1);
    EXPECT_EQ(Printer.Printers()->Strings(0), "PDF File");
    Printer.SetPrinterIndex(-1);
    // The -1 is not stored for the reader to see: asked for the index, the printer gives the
    // position of the default.
    EXPECT_EQ(Printer.PrinterIndex(), 0);
    EXPECT_EQ(Printer.PrinterName(), "PDF File");
}

TEST_F(PrintTest, FontsAreTheFamiliesThatCanBePrinted) {
    TStrings* fonts = Printer.Fonts();
    EXPECT_GE(fonts->IndexOf("Liberation Sans"), 0);
    // The count must match the screen's families, so one left out or listed twice is noticed.
    EXPECT_EQ(fonts->Count(), static_cast<int>(ScreenFonts().size()));
}

// Without the PrintTest fixture Printer is the function that returns the shared object, not the
// member the tests above use.
TEST(PrinterSingleton, IsOneObject) {
    EXPECT_EQ(&Printer(), &Printer());
    EXPECT_FALSE(Printer().Printing());
}

} // namespace

} // namespace vcl::test
