/*
 * Prints through real CUPS queues and checks what arrives at their devices. SetUp starts a private
 * server for each test, adds the queues office and plain and refreshes the printer list; if the
 * server or a queue cannot be had, the test is skipped. A test picks a queue with Select, draws
 * between BeginDoc and EndDoc, and may call Delivered, which waits for the job and returns the
 * file the queue wrote. The last tests make the server refuse the job or vanish before EndDoc and
 * check the error raised there.
 */
#include "cups_fixture.h"

#include <cups/cups.h>

namespace vcl::test {

namespace {

class CupsPrintTest : public PrintTest {
protected:
    void SetUp() override {
        Cups.emplace();
        // A skip in SetUp returns from it and keeps the test body from running; TearDown still
        // runs and destroys the server object.
        if (!Cups->Failure().empty()) GTEST_SKIP() << "no private CUPS server: " << Cups->Failure();
        for (const char* queue : {"office", "plain"}) {
            std::string error = Cups->AddQueue(queue);
            if (!error.empty()) GTEST_SKIP() << "cannot add the queue " << queue << ": " << error;
        }
        // Only now does the server have both queues, so the list has to be read again before
        // Select can find them.
        Printer.Refresh();
        std::filesystem::create_directory(Folder / "tmp");
        TempDir.emplace("TMPDIR", Folder / "tmp");
    }
    void TearDown() override {
        TempDir.reset();
        Cups.reset();
    }

    void Select(const std::string& name) {
        int index = Printer.Printers()->IndexOf(name);
        // Index 0 is the PDF printer and -1 means not found, so a queue has to lie above 0.
        ASSERT_GT(index, 0) << name;
        Printer.SetPrinterIndex(index);
    }

    // The job that arrived at the queue's device, once CUPS has finished it.
    std::string Delivered(const std::string& queue) {
        // EndDoc only hands the job over. Without this wait the output file could still be missing
        // or half written.
        EXPECT_EQ(Cups->WaitForJob(Printer.LastJobId()), IPP_JSTATE_COMPLETED) << Cups->ErrorLog();
        return Cups->OutputOf(queue);
    }

    std::optional<TPrivateCups> Cups;
    // Keeps the jobs' temporary files where the test can see them.
    std::optional<TScopedEnv> TempDir;
};

TEST_F(CupsPrintTest, TheQueuesFollowThePdfPrinter) {
    TStrings* printers = Printer.Printers();
    ASSERT_EQ(printers->Count(), 3);
    EXPECT_EQ(printers->Strings(0), "PDF File");
    EXPECT_EQ(printers->Strings(1), "office");
    EXPECT_EQ(printers->Strings(2), "plain");

    // Without a default queue the PDF printer is the default; with one, that queue.
    Printer.SetPrinterIndex(-1);
    EXPECT_EQ(Printer.PrinterIndex(), 0);
    ASSERT_EQ(Cups->Admin({"lpadmin", "-d", "plain"}), "");
    Printer.Refresh();
    // The -1 set above stays in force through Refresh: the index moves from 0 to 2 without another
    // SetPrinterIndex.
    EXPECT_EQ(Printer.PrinterIndex(), 2);
    EXPECT_EQ(Printer.PrinterName(), "plain");
}

TEST_F(CupsPrintTest, AQueueStartsWithItsOwnDefaultPaper) {
    // The Generic PDF driver defaults to Letter; the PDF printer follows the locale.
    Select("office");
    EXPECT_EQ(Printer.Paper(), ppLetter);
    // Letter is 8.5 in wide: 8.5 * 600 dots per inch = 5100.
    EXPECT_EQ(Printer.PageWidth(), 5100);
    Printer.SetPaper(ppA5);
    EXPECT_EQ(Printer.Paper(), ppA5);
    // The A5 chosen for the queue does not carry over; changing the printer brings back that
    // printer's own default.
    Printer.SetPrinterIndex(0);
    EXPECT_EQ(Printer.Paper(), LocaleDefaultPaper());
}

TEST_F(CupsPrintTest, AJobArrivesAsAPdfWithItsPages) {
    Select("office");
    Printer.SetPaper(ppA4);
    Printer.SetTitle("Monthly report");
    Printer.SetCopies(2);
    Printer.BeginDoc();
    for (int page = 1; page <= 3; ++page) {
        if (page > 1) Printer.NewPage();
        Printer.Canvas()->Font()->SetSize(14);
        Printer.Canvas()->TextOut(600, 600, "Sheet " + std::to_string(page));
    }
    Printer.EndDoc();
    // A job sent to a queue is known by its id; the file name is for the PDF printer only.
    EXPECT_EQ(Printer.LastJobFile(), "");
    ASSERT_GT(Printer.LastJobId(), 0);
    // The job's file is gone once it was sent.
    EXPECT_EQ(FileNames(Folder / "tmp"), std::vector<std::string>{});

    // The driver makes the copies, uncollated as CUPS does by default: both arrive in the one file.
    std::string pdf = Delivered("office");
    std::vector<TJobPage> pages = JobPages(pdf);
    // Three pages in two copies make six.
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_NEAR(pages[0].Width, 595, 1);
    EXPECT_NEAR(pages[0].Height, 842, 1);
    std::vector<std::string> text = JobPagesText(pdf);
    ASSERT_EQ(text.size(), 6u);
    // With uncollated copies i / 2 + 1 is the sheet: 0 and 1 give 1, 2 and 3 give 2, 4 and 5 give
    // 3.
    for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(text[i], "Sheet " + std::to_string(i / 2 + 1) + "\n\n") << i;

    std::map<std::string, std::string> job =
        Cups->JobAttributes(Printer.LastJobId(), {"job-name", "copies", "media", "orientation-requested"});
    EXPECT_EQ(job["job-name"], "Monthly report");
    EXPECT_EQ(job["copies"], "2");
    EXPECT_EQ(job["orientation-requested"], "portrait");
    // The server may report the paper by its short name or by its standard media name; both mean
    // A4.
    EXPECT_TRUE(job["media"] == "A4" || job["media"] == "iso_a4_210x297mm") << job["media"];
}

TEST_F(CupsPrintTest, ALandscapeJobIsTurnedOnceOntoTheSheet) {
    Select("plain");
    Printer.SetPaper(ppA4);
    Printer.SetOrientation(poLandscape);
    Printer.BeginDoc();
    Printer.Canvas()->TextOut(600, 600, "wide page");
    Printer.NewPage();
    Printer.Canvas()->TextOut(600, 600, "second wide page");
    Printer.EndDoc();
    std::string pdf = Delivered("plain");
    std::vector<TJobPage> pages = JobPages(pdf);
    ASSERT_EQ(pages.size(), 2u);
    // However the driver writes it, a page shows as the sheet turned a quarter: wide.
    for (const TJobPage& page : pages) {
        // Rotations of 90 and 270 leave a remainder of 90 and swap the sides: a page of 595 by 842
        // with Rotate 90 shows as 842 by 595.
        bool quarter = page.Rotate % 180 != 0;
        double shownWidth = quarter ? page.Height : page.Width, shownHeight = quarter ? page.Width : page.Height;
        EXPECT_NEAR(std::min(shownWidth, shownHeight), 595, 1);
        EXPECT_NEAR(std::max(shownWidth, shownHeight), 842, 1);
    }
    EXPECT_EQ(JobPagesText(pdf).at(1), "second wide page\n\n");
    EXPECT_EQ(Cups->JobAttributes(Printer.LastJobId(), {"orientation-requested"})["orientation-requested"],
              "landscape");
}

TEST_F(CupsPrintTest, ARefusedJobRaisesWithTheServersReason) {
    Select("office");
    // The queue refuses jobs before BeginDoc, yet BeginDoc goes through: the refusal comes when
    // EndDoc sends the job.
    ASSERT_EQ(Cups->Admin({"cupsreject", "-r", "out of toner", "office"}), "");
    Printer.BeginDoc();
    Printer.Canvas()->TextOut(600, 600, "refused");
    std::string message = PrinterErrorOf([&] { Printer.EndDoc(); });
    EXPECT_TRUE(message.starts_with("Printer \"office\": the job was refused: ")) << message;
    EXPECT_NE(message.find("not accepting jobs"), std::string::npos) << message;
    // A refused job is over all the same: no job is open, no id is kept and its temporary file is
    // removed.
    EXPECT_FALSE(Printer.Printing());
    EXPECT_EQ(Printer.LastJobId(), 0);
    EXPECT_EQ(FileNames(Folder / "tmp"), std::vector<std::string>{});
}

TEST_F(CupsPrintTest, AQueueRemovedDuringTheJobRefusesIt) {
    Select("plain");
    Printer.BeginDoc();
    ASSERT_EQ(Cups->Admin({"lpadmin", "-x", "plain"}), "");
    std::string message = PrinterErrorOf([&] { Printer.EndDoc(); });
    EXPECT_TRUE(message.starts_with("Printer \"plain\": the job was refused: ")) << message;
    EXPECT_FALSE(Printer.Printing());
    // The next look at the server no longer lists it, and the default takes over.
    Printer.Refresh();
    EXPECT_EQ(Printer.Printers()->IndexOf("plain"), -1);
    // No default queue was set on this server, so the PDF printer at index 0 is the default.
    EXPECT_EQ(Printer.PrinterIndex(), 0);
}

TEST_F(CupsPrintTest, AServerThatStoppedDuringTheJobIsReported) {
    Select("office");
    Printer.BeginDoc();
    Printer.Canvas()->TextOut(600, 600, "nobody listens");
    // The destructor returns only once cupsd has ended, so nothing listens when EndDoc sends the
    // job. The reset in TearDown then finds the optional empty and does nothing.
    Cups.reset();
    std::string message = PrinterErrorOf([&] { Printer.EndDoc(); });
    EXPECT_TRUE(message.starts_with("Printer \"office\": the print server cannot be reached: ")) << message;
    EXPECT_FALSE(Printer.Printing());
    EXPECT_EQ(FileNames(Folder / "tmp"), std::vector<std::string>{});
}

} // namespace

} // namespace vcl::test
