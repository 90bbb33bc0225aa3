// Files dropped on a form by another program speaking XDND (the helper x11_xdnd_source).
#include "x11_fixture.h"

using namespace vcl;
using namespace vcl::x11;

namespace x11test {
namespace {

// Drops files from a separate program onto a window of this process and compares both views of the
// exchange. DropLines starts the source with the window's handle, a drop point and the URI lines,
// then keeps pumping events until it exits, because the source needs answers from our window while
// it runs. Its output tells what the source learned; Events() holds what the target received.
class Drop : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked again here.
        if (IsSkipped() || HasFatalFailure()) return;
        TX11WindowParams params;
        params.Bounds = Bounds(100, 100, 300, 200);
        FWindow = ShowWindow(params, 21);
        // Events caused by showing the window are discarded, leaving only those of the drop.
        Events().clear();
    }
    void TearDown() override {
        // Left to the destructor, the window would go only after the base TearDown had run.
        FWindow.reset();
        X11Test::TearDown();
    }
    TRunResult DropLines(const std::vector<std::string>& lines, std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {ZORVA_X11_XDND_SOURCE};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {Hex(FWindow->Handle()), "180", "150"});
        argv.insert(argv.end(), lines.begin(), lines.end());
        TChild source(argv);
        return PumpWhile(source);
    }
    std::unique_ptr<TX11Window> FWindow;
};

TEST_F(Drop, TwoFilesArriveDecodedWithTheDropPosition) {
    // Of four lines two survive: the comment and the http address are left out. %C3%BC is the
    // UTF-8 form of ü, and "%25%20" decodes to a percent sign and a space.
    TRunResult r = DropLines({"# two files", "file:///tmp/drop/Gr%C3%BC%C3%9Fe%20Liste.dbf", "http://example.org/x.dbf",
                              "file://localhost/tmp/drop/100%25%20sicher.txt"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_EQ(r.Output, "FINISHED 1 XdndActionCopy\n") << "the source learns the drop was taken as a copy";
    ASSERT_TRUE(PumpUntil([&] { return HaveEvent(TX11EventKind::FilesDropped); }));
    std::vector<TX11Event> drops = EventsOf(TX11EventKind::FilesDropped);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].Window, 21u);
    EXPECT_EQ(drops[0].ScreenPos, (TPoint{180, 150}));
    EXPECT_EQ(drops[0].Files, (std::vector<std::string>{"/tmp/drop/Grüße Liste.dbf", "/tmp/drop/100% sicher.txt"}));
}

TEST_F(Drop, ADropWithoutLocalFilesIsReportedAsFailedAndGivesNoEvent) {
    TRunResult r = DropLines({"http://example.org/a.txt", "file://elsewhere/tmp/b.txt"});
    EXPECT_EQ(r.Output, "FINISHED 0 None\n");
    // Pumping a little longer gives a late event the chance to show up before its absence is
    // checked.
    PumpFor(100);
    EXPECT_FALSE(HaveEvent(TX11EventKind::FilesDropped));
}

TEST_F(Drop, ANewerProtocolVersionIsIgnored) {
    TRunResult r = DropLines({"file:///tmp/a"}, {"--version", "6", "--timeout", "400"});
    EXPECT_EQ(r.Output, "NO STATUS\n") << "a target that does not speak the version stays silent";
    EXPECT_FALSE(HaveEvent(TX11EventKind::FilesDropped));
    // A later drop with the right version still works: nothing was left half done.
    TRunResult again = DropLines({"file:///tmp/a"});
    EXPECT_EQ(again.Output, "FINISHED 1 XdndActionCopy\n");
}

} // namespace
} // namespace x11test
