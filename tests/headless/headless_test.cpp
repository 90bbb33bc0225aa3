// The headless backend: the virtual screen, composited screenshots, the clipboard, logs,
// waiting on the virtual clock, and the choice of backend.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>

#include "backend/headless/testkit.h"
#include "ui/core/application.h"
#include "ui/core/metrics.h"
#include "ui/core/queue.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"

using namespace vcl;
namespace tk = vcl::testkit;

namespace {

// Cairo must finish pending drawing before its pixel bytes are read directly, hence the flush. A
// row starts at y times the stride, which may be larger than width times 4. The four bytes are
// copied into one native 32-bit word, 0xAARRGGBB, so 0xFFFF0000 gives RGB(255, 0, 0). Alpha is
// dropped, so the result is the true colour only for an opaque pixel; x and y must lie inside the
// surface.
TColor PixelAt(cairo_surface_t* s, Integer x, Integer y) {
    cairo_surface_flush(s);
    std::uint32_t argb;
    std::memcpy(&argb, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4, 4);
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Takes the top byte of the same kind of word: 0 is fully transparent, 255 opaque.
std::uint32_t AlphaAt(cairo_surface_t* s, Integer x, Integer y) {
    std::uint32_t argb;
    std::memcpy(&argb, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4, 4);
    return argb >> 24;
}

// Without a border the colour reaches the window's edge, and poDesigned keeps the given bounds, so
// a test can work out which form owns a pixel. The form has no owner and is still hidden: the
// caller shows it and frees it.
TForm* Block(TRect bounds, TColor color) {
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetPosition(poDesigned);
    form->SetBoundsRect(bounds);
    form->SetColor(color);
    return form;
}

} // namespace

TEST(Headless, TheScreenShowsVisibleWindowsBackToFrontThroughTheirShapes) {
    tk::TTestSession session(TSize{200, 100});
    TForm* red = Block(Bounds(10, 10, 60, 40), clRed);
    TForm* blue = Block(Bounds(40, 20, 60, 40), clBlue);
    TForm* lime = Block(Bounds(150, 10, 40, 40), clLime);
    red->Show();
    blue->Show();
    lime->Show();
    cairo_surface_t* s = tk::CaptureScreenSurface();
    EXPECT_EQ(cairo_image_surface_get_width(s), 200);
    EXPECT_EQ(PixelAt(s, 1, 1), ColorToRGB(clBackground));
    EXPECT_EQ(PixelAt(s, 15, 15), clRed);
    // Red covers x 10 to 69 and y 10 to 49, blue x 40 to 99 and y 20 to 59, so (50, 30) lies in
    // both and tells which one is in front.
    EXPECT_EQ(PixelAt(s, 50, 30), clBlue) << "shown later, on top";
    cairo_surface_destroy(s);

    red->BringToFront();
    lime->SetWindowState(wsMinimized);
    SetWindowRgn(blue->Handle(), CreateEllipticRgn(0, 0, 60, 40), true);
    s = tk::CaptureScreenSurface();
    EXPECT_EQ(PixelAt(s, 50, 30), clRed);
    EXPECT_EQ(PixelAt(s, 160, 20), ColorToRGB(clBackground)) << "a minimized window does not show";
    // Blue starts at (40, 20), so screen point (98, 21) is (58, 1) in the window, in a corner the
    // ellipse cuts off, while (90, 40) is (50, 20), on its middle row. Both lie to the right of
    // red, which is now in front.
    EXPECT_EQ(PixelAt(s, 98, 21), ColorToRGB(clBackground)) << "outside the ellipse";
    EXPECT_EQ(PixelAt(s, 90, 40), clBlue) << "inside it";
    cairo_surface_destroy(s);

    // A window's own capture is transparent outside its shape.
    s = tk::CaptureFormSurface(blue);
    EXPECT_EQ(AlphaAt(s, 0, 0), 0u);
    EXPECT_EQ(AlphaAt(s, 30, 20), 255u);
    cairo_surface_destroy(s);
    for (TForm* f : {red, blue, lime}) f->Free();
    EXPECT_TRUE(tk::Headless().Windows().empty()) << "freed forms leave no windows behind";
}

TEST(Headless, ScreenshotsShowOnlyWhatWasPresented) {
    tk::TTestSession session(TSize{100, 100});
    TForm* form = Block(Bounds(0, 0, 50, 50), clRed);
    form->Show();
    // The first paint has to be handled here, so that a red picture exists before the colour
    // changes.
    tk::ProcessMessages();
    THeadlessWindow* window = tk::WindowOf(form);
    ASSERT_NE(window, nullptr);
    form->SetColor(clBlue);
    cairo_surface_t* s = tk::Headless().CaptureWindow(*window);
    EXPECT_EQ(PixelAt(s, 10, 10), clRed) << "the change is not painted before the program handles WM_PAINT";
    cairo_surface_destroy(s);
    tk::ProcessMessages();
    s = tk::Headless().CaptureWindow(*window);
    EXPECT_EQ(PixelAt(s, 10, 10), clBlue);
    cairo_surface_destroy(s);
    form->Free();
}

TEST(Headless, WindowsFollowTheFormsTitleBoundsStateAndLayer) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetPosition(poDesigned);
    form->SetBounds(20, 30, 200, 100);
    form->SetCaption("Orders");
    form->Show();
    THeadlessWindow* w = tk::WindowOf(form);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title(), "Orders");
    EXPECT_EQ(w->Kind(), TBackendWindowKind::Form);
    EXPECT_EQ(w->Bounds(), Bounds(20, 30, 200, 100));
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(tk::Headless().ActiveWindow(), w);
    form->SetCaption("Orders 2");
    form->SetBounds(25, 35, 210, 110);
    form->SetFormStyle(fsStayOnTop);
    // No messages are pumped between the setters and these checks, so the title, bounds and layer
    // must reach the existing window at once.
    EXPECT_EQ(w->Title(), "Orders 2");
    EXPECT_EQ(w->Bounds(), Bounds(25, 35, 210, 110));
    EXPECT_TRUE(w->StayOnTop());
    auto* other = new TForm(nullptr);
    other->Show();
    EXPECT_EQ(tk::Headless().Windows().front(), w) << "a stay-on-top window stays in front";
    form->Hide();
    EXPECT_FALSE(w->Visible());
    other->Free();
    form->Free();
}

TEST(Headless, TheClipboardAndThePrimarySelectionAreKeptApart) {
    tk::TTestSession session;
    THeadlessBackend& b = tk::Headless();
    b.SetClipboardText(TClipboardSelection::Clipboard, "copied");
    b.SetClipboardText(TClipboardSelection::Primary, "selected");
    EXPECT_EQ(b.ClipboardText(TClipboardSelection::Clipboard), "copied");
    EXPECT_EQ(b.ClipboardText(TClipboardSelection::Primary), "selected");
}

TEST(Headless, AChangedScreenSizeReachesTheProgram) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->Show();
    int changes = 0;
    auto old = form->WindowProc();
    // Counts the message and passes everything on to the old procedure, so the form still reacts
    // as usual.
    form->SetWindowProc([&, old](TMessage& m) {
        if (m.Msg == WM_DISPLAYCHANGE) ++changes;
        old(m);
    });
    tk::Headless().SetScreenSize({1280, 1024});
    tk::ProcessMessages();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Screen().Width(), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    // The form gets its own procedure back before it is freed, so nothing sent during its
    // destruction runs through the counting lambda.
    form->SetWindowProc(old);
    form->Free();
}

TEST(Headless, WaitingMovesTheVirtualClockToTheNextTimerAndNeverBlocks) {
    tk::TTestSession session;
    std::uint64_t start = GetTickCount();
    // The timer belongs to no window, so the returned id is needed to kill it. With an empty
    // callback its WM_TIMER is left for PeekMessage to find below.
    UINT id = SetTimer(nullptr, 0, 700, {});
    WaitMessage();
    EXPECT_EQ(GetTickCount() - start, 700u) << "the wait ended at the deadline";
    TMsg msg;
    // Taking the message out and killing the timer leaves neither a pending message nor a
    // deadline, which is what makes the second wait hopeless.
    EXPECT_TRUE(PeekMessage(msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    KillTimer(nullptr, id);
    // Nothing can end a wait now.
    EXPECT_THROW(WaitMessage(), tk::ETestKitError);
}

TEST(Headless, WithoutTheTestKitAStalledWaitRaises) {
    // The backend is built directly, without a session, and nullopt sets no deadline. The stall
    // then surfaces as EHeadlessStall, not as the test kit's ETestKitError.
    THeadlessBackend backend;
    try {
        backend.WaitEvents(std::nullopt);
        FAIL();
    } catch (const EHeadlessStall& e) {
        EXPECT_STREQ(e.what(), "The message loop waits for input, but no input can come");
    }
}

TEST(Headless, PressesCloseInTimeAndPlaceMakeADoubleClick) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetPosition(poDesigned);
    form->SetBounds(0, 0, 200, 200);
    int clicks = 0, doubles = 0;
    form->OnClick = [&](TObject*) { ++clicks; };
    form->OnDblClick = [&](TObject*) { ++doubles; };
    form->Show();
    // Injects a bare button down and up at a screen point and then pumps. The events carry no
    // double-click mark, so it has to be derived from the time and distance between presses.
    auto press = [](TPoint p) {
        TBackendEvent down;
        down.Kind = TBackendEventKind::ButtonDown;
        down.ScreenPos = p;
        TBackendEvent up = down;
        up.Kind = TBackendEventKind::ButtonUp;
        tk::Headless().Inject(down);
        tk::Headless().Inject(up);
        tk::ProcessMessages();
    };
    press({100, 100});
    press({101, 101});
    EXPECT_EQ(doubles, 1) << "within the time and the 4 x 4 square";
    // This press follows the double click closely in time and place, yet starts a new count
    // instead of making a second double.
    press({100, 100});
    tk::AdvanceClock(GetDoubleClickTime() + 1);
    press({100, 100});
    press({110, 100});
    EXPECT_EQ(doubles, 1) << "too late, then too far";
    // Of the five presses the second counts only as a double click, which leaves four single
    // clicks.
    EXPECT_EQ(clicks, 4);
    form->Free();
}

TEST(Headless, TheHeadlessBackendIsRegisteredAndAFactoryOverridesTheChoice) {
    auto names = RegisteredBackends();
    EXPECT_NE(std::find(names.begin(), names.end(), "headless"), names.end());
    int made = 0;
    SetBackendFactory([&] {
        ++made;
        return std::make_unique<THeadlessBackend>(TSize{640, 480});
    });
    auto backend = CreateBackend();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(backend->ScreenSize(), (TSize{640, 480}));
    // The factory is global and its lambda refers to the local counter, so it must be removed
    // before the test ends. The ordinary choice applies again afterwards.
    SetBackendFactory(nullptr);
    EXPECT_STREQ(CreateBackend()->Name(), "headless");
}
