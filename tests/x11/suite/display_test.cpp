// The connection itself: opening, the screen and pointer, double-click settings from the
// desktop, waiting for input with a deadline, and surviving the server's end.
#include "x11_fixture.h"

#include <X11/Xatom.h>

#include <chrono>

#include "backend/x11/x11clipboard.h"
#include "rtl/clock.h"
#include "xsettings_builder.h"

using namespace vcl;
using namespace vcl::x11;

namespace x11test {
namespace {

// Checks a live connection to an X server from both sides: what the connection reports is compared
// with what a second program or a second connection sees or sets. Most tests work on the fixture's
// Display(). The last one starts a server of its own, so that it can be stopped while the
// fixture's keeps running.
class Connection : public X11Test {};

TEST_F(Connection, ADisplayThatDoesNotAnswerCannotBeOpened) {
    EXPECT_FALSE(TX11Display::CanOpen(":4711"));
    // FAIL() returns from the test, so the final check is reached only when the constructor threw
    // EX11Error.
    try {
        TX11Display display(":4711");
        FAIL() << "opened";
    } catch (const EX11Error& e) {
        EXPECT_EQ(e.Message(), "Cannot open display ':4711'");
    }
    EXPECT_TRUE(TX11Display::CanOpen());
}

TEST_F(Connection, ScreenSizeAndPointerPosition) {
    EXPECT_EQ(Display().ScreenSize(), (TSize{1024, 768}));
    Display().SetCursorPos({300, 200});
    EXPECT_EQ(Display().CursorPos(), (TPoint{300, 200}));
    TRunResult where = RunProgram({"xdotool", "getmouselocation"});
    // Searching backwards from index 0 can match only at the very start, so this is a prefix test.
    // The space after 200 keeps "y:2000" from passing.
    EXPECT_EQ(where.Output.rfind("x:300 y:200 ", 0), 0u) << where.Output;
}

TEST_F(Connection, DoubleClickTimeComesFromXSettingsThenResourcesThenTheDefault) {
    // The sources are added from weakest to strongest: 500 by default, 333 from the resources, 420
    // from the settings manager. When the manager goes, the value falls back to 333 and not 500,
    // because the root property is still set.
    EXPECT_EQ(Display().DoubleClickTime(), 500u);

    ASSERT_EQ(RunProgram({"xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                          "*multiClickTime:\t333\n"})
                  .ExitCode,
              0);
    EXPECT_EQ(Display().DoubleClickTime(), 333u);

    // A settings manager: another connection owning _XSETTINGS_S0 with the property on its window.
    ::Display* manager = XOpenDisplay(nullptr);
    ASSERT_NE(manager, nullptr);
    ::Window owner = XCreateSimpleWindow(manager, DefaultRootWindow(manager), 0, 0, 1, 1, 0, 0, 0);
    ::Atom settings = XInternAtom(manager, "_XSETTINGS_SETTINGS", False);
    auto data = TSettingsBuilder(false).Str("Net/ThemeName", "Classic").Int("Net/DoubleClickTime", 420).Data();
    XChangeProperty(manager, owner, settings, settings, 8, PropModeReplace, data.data(), static_cast<int>(data.size()));
    XSetSelectionOwner(manager, XInternAtom(manager, "_XSETTINGS_S0", False), owner, CurrentTime);
    // The server gives no order between requests of different connections. XSync returns only once
    // it has handled the property and the selection owner, so the query that follows on Display()
    // must find both.
    XSync(manager, False);
    EXPECT_EQ(Display().DoubleClickTime(), 420u) << "the settings manager wins over resources";
    // Closing the connection destroys its window, and with it the ownership of the selection.
    XCloseDisplay(manager);
    EXPECT_EQ(Display().DoubleClickTime(), 333u) << "the manager went away";
}

TEST_F(Connection, WaitEventsReturnsAtTheDeadline) {
    auto start = std::chrono::steady_clock::now();
    Display().WaitEvents(GetTickCount() + 120);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(waited.count(), 100);
    EXPECT_LT(waited.count(), 2000);

    TScopedVirtualClock clock;
    clock->Advance(10000);
    // The virtual clock does not affect steady_clock, so the time measured here is still real
    // time.
    start = std::chrono::steady_clock::now();
    Display().WaitEvents(5000);  // already past on the installed clock
    waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(waited.count(), 50) << "the deadline is read from Clock()";
}

TEST_F(Connection, TheServerGoingAwayLeavesTheProgramRunning) {
    TXvfb own;
    std::string error;
    ASSERT_TRUE(own.Start(error)) << error;
    auto display = std::make_unique<TX11Display>(own.Name().c_str());
    TX11WindowParams params;
    params.Bounds = Bounds(0, 0, 50, 50);
    auto window = std::make_unique<TX11Window>(*display, 1, params);
    window->Show(true);
    display->Sync();
    EXPECT_FALSE(display->Dead());
    own.Stop();
    display->WaitEvents(GetTickCount() + 200);
    display->PollEvents();
    EXPECT_TRUE(display->Dead());
    // These calls have no result to compare; the point is that they return. Xlib's default handler
    // for a lost connection would end the whole process.
    window->SetTitle("still here");
    window->Present(nullptr, {});
    EXPECT_EQ(display->Clipboard().Text(TX11Selection::Clipboard), "");
    // The window was built on *display, so it has to be destroyed first. Both destructors run with
    // the server already gone.
    window.reset();
    display.reset();
}

} // namespace
} // namespace x11test
