// CLIPBOARD and PRIMARY between two connections of ours (two programs, in effect) and with
// xclip, including Latin-1 requests, TARGETS, INCR transfers and losing the ownership.
#include "x11_fixture.h"

#include <X11/Xatom.h>

#include <atomic>
#include <thread>

#include "backend/x11/x11clipboard.h"
#include "rtl/clock.h"

using namespace vcl;
using namespace vcl::x11;

namespace x11test {
namespace {

// Exercises copying and pasting between the fixture's own connection and either a second
// connection or the xclip program. An X11 selection holds no data on the server: its owner must
// answer every request, so its event loop has to run while somebody else reads. WithOwnerRunning
// does that for the second connection on a thread, and Xclip and PumpUntil do it for ours. Losing
// a selection also arrives as an event and shows only after pumping.
class Clipboard : public X11Test {
protected:
    // Runs `other`'s event loop on a thread while `body` runs, as if it were another program.
    void WithOwnerRunning(TX11Display& other, const std::function<void()>& body) {
        std::atomic<bool> stop{false};
        // Each wait ends at most about 10 ms ahead, so the thread soon notices the stop flag even
        // when no events come.
        std::thread loop([&] {
            while (!stop) other.WaitEvents(GetTickCount() + 10);
        });
        body();
        stop = true;
        // The thread uses stop and other by reference, so it must have ended before this function
        // returns.
        loop.join();
    }
    TRunResult Xclip(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xclip"};
        argv.insert(argv.end(), args.begin(), args.end());
        TChild child(argv);
        // Our events are handled while the child runs; otherwise an xclip that reads our selection
        // would wait for an answer in vain.
        return PumpWhile(child);
    }
    void RequireXclip() {
        if (!HaveProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
    }
};

TEST_F(Clipboard, TextRoundTripsBetweenTwoProgramsOnBothSelections) {
    TX11Display other;
    const std::string text = "Grüße, 5 € — 日本";
    ASSERT_TRUE(other.Clipboard().SetText(TX11Selection::Clipboard, text));
    ASSERT_TRUE(other.Clipboard().SetText(TX11Selection::Primary, "primary text"));
    EXPECT_TRUE(other.Clipboard().Owns(TX11Selection::Clipboard));
    // No loop is running for the other connection yet, so this would get no reply if it went
    // through the server.
    EXPECT_EQ(other.Clipboard().Text(TX11Selection::Clipboard), text) << "the owner answers from its own copy";
    WithOwnerRunning(other, [&] {
        EXPECT_EQ(Display().Clipboard().Text(TX11Selection::Clipboard), text);
        EXPECT_EQ(Display().Clipboard().Text(TX11Selection::Primary), "primary text");
    });

    // Now the other way round; the first owner loses the selection.
    ASSERT_TRUE(Display().Clipboard().SetText(TX11Selection::Clipboard, "back again"));
    // The other connection still believes it is the owner until it handles the event that tells it
    // otherwise.
    ASSERT_TRUE(PumpUntil(other, [&] { return !other.Clipboard().Owns(TX11Selection::Clipboard); }));
    std::string read;
    std::atomic<bool> done{false};
    // The roles are swapped: the read blocks on its own thread while this one keeps serving our
    // connection.
    std::thread reader([&] {
        read = other.Clipboard().Text(TX11Selection::Clipboard);
        done = true;
    });
    PumpUntil([&] { return done.load(); });
    // Joining first makes it correct to look at the plain string that the thread wrote.
    reader.join();
    EXPECT_EQ(read, "back again");
}

TEST_F(Clipboard, NobodyOwningGivesEmptyTextAtOnce) {
    // With no owner there is nobody to wait for, so the long limit should not be used up.
    EXPECT_EQ(Display().Clipboard().Text(TX11Selection::Clipboard, 5000), "");
}

TEST_F(Clipboard, XclipReadsOurTextAsUtf8AsLatin1AndSeesTheTargets) {
    RequireXclip();
    ASSERT_TRUE(Display().Clipboard().SetText(TX11Selection::Clipboard, "Grüße €"));
    TRunResult utf8 = Xclip({"-selection", "clipboard", "-o"});
    EXPECT_EQ(utf8.ExitCode, 0);
    EXPECT_EQ(utf8.Output, "Grüße €");
    TRunResult latin1 = Xclip({"-selection", "clipboard", "-t", "STRING", "-o"});
    // The literal is split because e is a hex digit and would otherwise be taken into the \xDF
    // escape. FC and DF are the Latin-1 bytes of ü and ß.
    EXPECT_EQ(latin1.Output, "Gr\xFC\xDF" "e ?") << "the euro sign has no Latin-1 byte";
    TRunResult targets = Xclip({"-selection", "clipboard", "-t", "TARGETS", "-o"});
    for (const char* target : {"TARGETS", "UTF8_STRING", "STRING", "TEXT", "TIMESTAMP"})
        EXPECT_NE(targets.Output.find(target), std::string::npos) << target << " in\n" << targets.Output;
    TRunResult wrong = Xclip({"-selection", "clipboard", "-t", "image/png", "-o"});
    EXPECT_NE(wrong.ExitCode, 0) << "a target we do not have is refused";
}

TEST_F(Clipboard, WeReadXclipsTextAndLoseOwnershipToIt) {
    RequireXclip();
    // We must own the selection first, or there would be no loss to see.
    ASSERT_TRUE(Display().Clipboard().SetText(TX11Selection::Clipboard, "ours"));
    std::string file = TempDir() + "/in.txt";
    FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("from xclip: Ärger", f);
    std::fclose(f);
    // xclip keeps serving in the background until someone else takes the selection.
    TRunResult in = Xclip({"-selection", "clipboard", "-i", file});
    ASSERT_EQ(in.ExitCode, 0) << in.Output;
    // Needed before the read: while we count as owner, Text answers from our own copy and would
    // give "ours".
    ASSERT_TRUE(PumpUntil([&] { return !Display().Clipboard().Owns(TX11Selection::Clipboard); }));
    EXPECT_EQ(Display().Clipboard().Text(TX11Selection::Clipboard), "from xclip: Ärger");
    Display().Clipboard().SetText(TX11Selection::Clipboard, "done");  // ends xclip
}

TEST_F(Clipboard, LargeTextArrivesInIncrementalChunks) {
    RequireXclip();
    std::string big;
    // Stops at the first line that reaches 3145728 bytes. The running numbers make lost or swapped
    // chunks show up, and the two-byte letters may be cut by a chunk border.
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i) big += "line " + std::to_string(i) + " äöü\n";
    std::string file = TempDir() + "/big.txt";
    FILE* f = std::fopen(file.c_str(), "w");
    std::fwrite(big.data(), 1, big.size(), f);
    std::fclose(f);
    ASSERT_EQ(Xclip({"-selection", "clipboard", "-i", file}).ExitCode, 0);
    // Generous: 3 MB in chunks takes a while on a loaded machine.
    std::string got = Display().Clipboard().Text(TX11Selection::Clipboard, 30000);
    EXPECT_EQ(got.size(), big.size());
    // A plain comparison in EXPECT_TRUE keeps a failure from printing both texts of 3 MB.
    EXPECT_TRUE(got == big) << "the chunks come together in order";
    // Taking the selection over ends the xclip left in the background.
    Display().Clipboard().SetText(TX11Selection::Clipboard, "done");
}

} // namespace
} // namespace x11test
