// Top-level windows on a real X server: what the window manager is told, popups, shapes,
// the pixels Present puts on screen, and the events the server sends back.
#include "x11_fixture.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <cairo.h>

#include "graphics/canvas.h"
#include "graphics/imagecompare.h"

using namespace vcl;
using namespace vcl::x11;

namespace x11test {
namespace {

// Drives top-level windows on the private server and checks them from outside: properties read
// back, xprop and xwininfo output, screenshots, and the events the display collects. A test
// typically fills in the window parameters, gets a viewable window from ShowWindow, changes it and
// looks again. Xlib buffers requests, so a Sync or a round trip has to come before another program
// inspects the window. No window manager runs, so positions are exact and nothing else hands out
// focus.
class Windows : public X11Test {
protected:
    // Reads a 32-bit property of whatever type, up to 1024 items. A missing property or one of
    // another format gives an empty vector; typeOut then tells the two apart, being None when the
    // property does not exist.
    std::vector<unsigned long> Longs(::Window w, const char* name, ::Atom* typeOut = nullptr) {
        ::Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* bytes = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(Display().Handle(), w, Display().Intern(name), 0, 1024, False, AnyPropertyType, &type,
                               &format, &count, &after, &bytes) == Success &&
            bytes && format == 32) {
            // Xlib stores each 32-bit item in an unsigned long, even where that is 64 bits wide,
            // so the array is stepped through as longs.
            auto* v = reinterpret_cast<unsigned long*>(bytes);
            values.assign(v, v + count);
        }
        if (bytes) XFree(bytes);
        if (typeOut) *typeOut = type;
        return values;
    }
    // An absent property gives an empty list, just as one without entries does.
    std::vector<std::string> AtomNames(::Window w, const char* name) {
        std::vector<std::string> names;
        for (unsigned long a : Longs(w, name)) names.push_back(Display().AtomName(static_cast<::Atom>(a)));
        return names;
    }
    static bool Has(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }
    // Paints a test picture: a grey field, a frame, a blue ellipse and text.
    static cairo_surface_t* Picture(int width, int height) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        TCanvas canvas(surface);
        canvas.FillSolidRect(Rect(0, 0, width, height), clBtnFace);
        canvas.Pen()->SetColor(clNavy);
        canvas.Brush()->SetColor(clSkyBlue);
        canvas.Ellipse(10, 10, width - 10, height - 30);
        // Without the clear brush the frame would be filled and cover the ellipse drawn before it.
        canvas.Brush()->SetStyle(bsClear);
        canvas.Rectangle(0, 0, width, height);
        canvas.Font()->SetColor(clMaroon);
        canvas.TextOut(12, height - 24, "Grüße 123");
        // The canvas lives until the function returns, so it lets go of the surface before the
        // surface is flushed and handed on.
        canvas.SetHandle(nullptr);
        cairo_surface_flush(surface);
        // The caller owns the surface and has to destroy it.
        return surface;
    }
    std::string Screenshot(::Window w, const std::string& name) {
        // The import program has its own connection and sees just what the server has already
        // processed, so pending drawing must be pushed through first.
        Display().Sync();
        std::string file = TempDir() + "/" + name;
        TRunResult r = RunProgram({"import", "-window", Hex(w), file});
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        return file;
    }
    TPoint Origin(::Window w) {
        ::Window child = 0;
        int x = 0, y = 0;
        // Maps the window's own (0, 0) to root coordinates, which gives its place on screen
        // whatever its parent is.
        XTranslateCoordinates(Display().Handle(), w, Display().Root(), 0, 0, &x, &y, &child);
        return {x, y};
    }
};

TEST_F(Windows, FormTellsTheWindowManagerItsTitleClassProtocolsAndNoDecorations) {
    TX11WindowParams params;
    params.Title = "Kunden – Übersicht €";
    params.Bounds = Bounds(40, 50, 320, 200);
    auto window = ShowWindow(params);
    ::Window w = window->Handle();

    // The UTF-8 locale lets xprop print the accented letters and the euro sign as they are, so the
    // output can be compared with the title.
    TRunResult name = RunProgram({"env", "LC_ALL=C.UTF-8", "xprop", "-id", Hex(w), "_NET_WM_NAME", "WM_NAME"});
    EXPECT_NE(name.Output.find("_NET_WM_NAME(UTF8_STRING) = \"Kunden – Übersicht €\""), std::string::npos) << name.Output;
    EXPECT_NE(name.Output.find("WM_NAME("), std::string::npos) << name.Output;
    // The first and last match differ only if the title occurs at least twice in the combined
    // output.
    EXPECT_NE(name.Output.find("Kunden – Übersicht €"), name.Output.rfind("Kunden – Übersicht €")) << "both names";

    EXPECT_NE(Xprop(w, "WM_CLASS").find("\"test_x11\", \"Test_x11\""), std::string::npos) << Xprop(w, "WM_CLASS");
    EXPECT_NE(Xprop(w, "WM_PROTOCOLS").find("WM_DELETE_WINDOW"), std::string::npos);
    // The fields are flags, functions, decorations, input mode and status. Flag 2 marks the
    // decorations field as valid, and its 0 asks for no frame.
    EXPECT_EQ(Longs(w, "_MOTIF_WM_HINTS"), (std::vector<unsigned long>{2, 0, 0, 0, 0})) << "decorations off";
    // The value is the XDND protocol version the window supports.
    EXPECT_EQ(Longs(w, "XdndAware"), std::vector<unsigned long>{5});
    EXPECT_EQ(AtomNames(w, "_NET_WM_WINDOW_TYPE"), std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"});

    XWMHints* hints = XGetWMHints(Display().Handle(), w);
    ASSERT_NE(hints, nullptr);
    // A field of the hints structure counts only when its flag bit is set, so flag and value are
    // both checked.
    EXPECT_TRUE(hints->flags & WindowGroupHint);
    EXPECT_EQ(hints->window_group, Display().Leader()) << "grouped under the unmapped leader";
    EXPECT_TRUE((hints->flags & InputHint) && hints->input);
    XFree(hints);
    XWindowAttributes leader{};
    XGetWindowAttributes(Display().Handle(), Display().Leader(), &leader);
    EXPECT_EQ(leader.map_state, IsUnmapped);

    EXPECT_EQ(Origin(w), (TPoint{40, 50})) << "placed where asked";
    window->SetTitle("Neu");
    EXPECT_NE(Xprop(w, "_NET_WM_NAME").find("\"Neu\""), std::string::npos);
}

TEST_F(Windows, SizeHintsFixTheSizeOfAWindowThatCannotBeSized) {
    TX11WindowParams params;
    params.Bounds = Bounds(10, 10, 300, 200);
    params.Sizeable = false;
    auto window = ShowWindow(params);
    // A fixed size is expressed as equal minimum and maximum, here the 300 by 200 of the bounds.
    std::string hints = Xprop(window->Handle(), "WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("program specified minimum size: 300 by 200"), std::string::npos) << hints;
    EXPECT_NE(hints.find("program specified maximum size: 300 by 200"), std::string::npos) << hints;
    window->SetSizeable(true);
    hints = Xprop(window->Handle(), "WM_NORMAL_HINTS");
    // Making the window sizeable must drop the maximum from the property, not merely raise it.
    EXPECT_EQ(hints.find("maximum size"), std::string::npos) << hints;
}

TEST_F(Windows, OwnedWindowIsATransientDialogOfItsOwner) {
    TX11WindowParams mainParams;
    mainParams.Bounds = Bounds(10, 10, 300, 200);
    auto owner = ShowWindow(mainParams, 1);
    TX11WindowParams dialogParams;
    dialogParams.Bounds = Bounds(60, 60, 200, 100);
    // Owner is the only parameter besides the bounds, so it alone has to turn the NORMAL type into
    // DIALOG and set the transient hint.
    dialogParams.Owner = owner->Handle();
    auto dialog = ShowWindow(dialogParams, 2);
    ::Window transientFor = 0;
    ASSERT_TRUE(XGetTransientForHint(Display().Handle(), dialog->Handle(), &transientFor));
    EXPECT_EQ(transientFor, owner->Handle());
    EXPECT_EQ(AtomNames(dialog->Handle(), "_NET_WM_WINDOW_TYPE"), std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
    EXPECT_EQ(Display().FindWindowById(2), dialog.get());
}

TEST_F(Windows, PopupIsOverrideRedirectAtScreenCoordinatesAndNeverFocusable) {
    TX11WindowParams params;
    params.Popup = true;
    params.Bounds = Bounds(500, 60, 120, 80);
    auto popup = ShowWindow(params);
    TRunResult info = RunProgram({"xwininfo", "-id", Hex(popup->Handle())});
    EXPECT_NE(info.Output.find("Absolute upper-left X:  500"), std::string::npos) << info.Output;
    EXPECT_NE(info.Output.find("Absolute upper-left Y:  60"), std::string::npos) << info.Output;
    EXPECT_NE(info.Output.find("Override Redirect State: yes"), std::string::npos) << info.Output;
    EXPECT_TRUE(Longs(popup->Handle(), "XdndAware").empty()) << "files are dropped on forms only";
    // Activating a popup must leave the focus where it was. The query below is a round trip, so
    // any focus request sent before it has been handled by then.
    popup->Activate();
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(Display().Handle(), &focus, &revert);
    EXPECT_NE(focus, popup->Handle());
}

TEST_F(Windows, EllipticShapeIsWhatTheServerReportsAndClicksOutsideFallThrough) {
    TX11WindowParams params;
    params.Bounds = Bounds(100, 100, 200, 120);
    auto window = ShowWindow(params);
    // The region is in window coordinates and spans the full 200x120, so the shape's extents still
    // equal the window size.
    HRGN ellipse = CreateEllipticRgn(0, 0, 200, 120);
    window->SetShape(&ellipse);
    Display().Sync();

    // The bounding shape limits what is visible and the input shape where clicks land, so both
    // must follow the ellipse.
    for (int kind : {ShapeBounding, ShapeInput}) {
        int count = 0, ordering = 0;
        XRectangle* rects = XShapeGetRectangles(Display().Handle(), window->Handle(), kind, &count, &ordering);
        std::vector<TRect> got;
        for (int i = 0; i < count; ++i)
            got.push_back(Bounds(rects[i].x, rects[i].y, rects[i].width, rects[i].height));
        if (rects) XFree(rects);
        // The vectors are compared item by item, so the server's rectangles must match in order as
        // well as in size.
        EXPECT_EQ(got, ellipse.Rects()) << "shape kind " << kind;
    }
    TRunResult info = RunProgram({"xwininfo", "-shape", "-id", Hex(window->Handle())});
    EXPECT_NE(info.Output.find("Window shape extents:  200x120+0+0"), std::string::npos) << info.Output;

    // A corner of the bounding box is outside the ellipse: the click goes to the root.
    ASSERT_EQ(RunProgram({"xdotool", "mousemove", "103", "103", "click", "1"}).ExitCode, 0);
    // Screen point (103, 103) is (3, 3) in the window. Against centre (100, 60) and radii 100 and
    // 60 that gives about 0.94 + 0.90, more than 1 and so outside. The wait gives a wrongly
    // delivered click time to arrive.
    PumpFor(150);
    EXPECT_FALSE(HaveEvent(TX11EventKind::ButtonDown));
    // Screen point (200, 160) is (100, 60) in the window, the middle of the ellipse.
    TChild inside({"xdotool", "mousemove", "200", "160", "click", "1"});
    PumpWhile(inside);
    EXPECT_TRUE(PumpUntil([&] { return HaveEvent(TX11EventKind::ButtonDown); }));

    window->SetShape(nullptr);
    Display().Sync();
    // The flag starts as True, the opposite of what is expected, so a query that wrote nothing
    // could not pass.
    Bool shaped = True, clipShaped = False;
    int x = 0, y = 0, cx = 0, cy = 0;
    unsigned w = 0, h = 0, cw = 0, ch = 0;
    XShapeQueryExtents(Display().Handle(), window->Handle(), &shaped, &x, &y, &w, &h, &clipShaped, &cx, &cy, &cw, &ch);
    EXPECT_FALSE(shaped) << "null makes the window rectangular again";
}

TEST_F(Windows, PresentPutsExactlyTheSurfacePixelsOnScreenWithAndWithoutSharedMemory) {
    for (bool shm : {true, false}) {
        // Shared memory is switched off before the second window is created, and the display is
        // this test's own, so later tests start with it untouched.
        if (!shm) Display().DisableShm();
        TX11WindowParams params;
        params.Bounds = Bounds(30, 40, 260, 180);
        auto window = ShowWindow(params);
        cairo_surface_t* surface = Picture(260, 180);
        window->Present(surface, {Rect(0, 0, 260, 180)});
        std::string expected = TempDir() + "/expected.png";
        SaveSurfaceToPNG(surface, expected);
        // The saved surface is the reference and the screenshot is what the server shows. The
        // second pass overwrites both files.
        TImageDifference diff = ComparePNGFiles(Screenshot(window->Handle(), "shot.png"), expected);
        EXPECT_TRUE(diff.Equal()) << (shm ? "MIT-SHM" : "XPutImage") << ": " << diff.DifferentPixels
                                  << " pixels differ, first at " << diff.FirstDifference.X << ","
                                  << diff.FirstDifference.Y;
        cairo_surface_destroy(surface);
    }
}

TEST_F(Windows, PresentTouchesOnlyTheDamagedRectangles) {
    for (bool shm : {true, false}) {
        if (!shm) Display().DisableShm();
        TX11WindowParams params;
        params.Bounds = Bounds(30, 40, 100, 80);
        auto window = ShowWindow(params);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 80);
        auto fill = [&](double r, double g, double b) {
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgb(cr, r, g, b);
            cairo_paint(cr);
            cairo_destroy(cr);
        };
        fill(1, 0, 0);
        window->Present(surface, {Rect(0, 0, 100, 80)});
        fill(0, 0, 1);
        // By now the whole surface is blue while the screen is still red, so a blue pixel outside
        // the two rectangles would betray too large a copy. The second rectangle reaches past the
        // 100x80 surface.
        window->Present(surface, {Rect(10, 10, 30, 20), Rect(50, 60, 200, 200)});  // the second one is clipped
        Display().Sync();
        // The server refuses a grab that reaches off the screen; at (30, 40) this window lies
        // fully inside it.
        XImage* image = XGetImage(Display().Handle(), window->Handle(), 0, 0, 100, 80, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        auto pixel = [&](int x, int y) { return XGetPixel(image, x, y) & 0xffffff; };
        EXPECT_EQ(pixel(10, 10), 0x0000ffu) << (shm ? "MIT-SHM" : "XPutImage");
        // Right and bottom edges are exclusive: the first rectangle covers x 10 to 29 and y 10 to
        // 19, so this is its last pixel and the next two checks lie just beyond it.
        EXPECT_EQ(pixel(29, 19), 0x0000ffu);
        EXPECT_EQ(pixel(30, 19), 0xff0000u) << "right of the first rectangle";
        EXPECT_EQ(pixel(29, 20), 0xff0000u) << "below the first rectangle";
        // The last pixel of the surface belongs to the second rectangle after clipping, and x = 49
        // below is the column just left of it.
        EXPECT_EQ(pixel(99, 79), 0x0000ffu);
        EXPECT_EQ(pixel(49, 60), 0xff0000u);
        EXPECT_EQ(pixel(0, 0), 0xff0000u);
        XDestroyImage(image);
        cairo_surface_destroy(surface);
    }
}

TEST_F(Windows, MappingAndUncoveringAskForExposeOfTheLostPixels) {
    TX11WindowParams params;
    params.Bounds = Bounds(100, 100, 200, 150);
    auto window = ShowWindow(params, 7);
    ASSERT_TRUE(PumpUntil([&] { return HaveEvent(TX11EventKind::Exposed); }));
    TX11Event first = EventsOf(TX11EventKind::Exposed).front();
    EXPECT_EQ(first.Window, 7u);
    EXPECT_EQ(first.Bounds, Rect(0, 0, 200, 150));

    TX11WindowParams popupParams;
    popupParams.Popup = true;
    popupParams.Bounds = Bounds(150, 120, 40, 30);
    auto popup = ShowWindow(popupParams, 8);
    // Cleared after the popup is up and before it hides, so the exposure from mapping the form
    // cannot satisfy the wait below.
    Events().clear();
    popup->Hide();
    ASSERT_TRUE(PumpUntil([&] {
        for (const TX11Event& e : EventsOf(TX11EventKind::Exposed))
            if (e.Window == 7) return true;
        return false;
    }));
    // The server may report one uncovered area as several rectangles, so they are joined before
    // the bounds are compared.
    HRGN exposed;
    for (const TX11Event& e : EventsOf(TX11EventKind::Exposed))
        if (e.Window == 7) exposed = HRGN::Combine(exposed, HRGN(e.Bounds), RGN_OR);
    // The popup at (150, 120) sits at (50, 20) inside the form at (100, 100); its 40x30 size gives
    // the far corner (90, 50).
    EXPECT_EQ(exposed.Bounds(), Rect(50, 20, 90, 50)) << "the part the popup covered";
}

TEST_F(Windows, MovesByOthersAreReportedButOurOwnAreNotEchoed) {
    TX11WindowParams params;
    params.Bounds = Bounds(100, 100, 200, 150);
    auto window = ShowWindow(params, 3);
    window->SetBounds(Bounds(120, 130, 250, 160));
    // Once the server has processed the move, the notice of it is on its way, and the pumping
    // gives it time to show up as an event if it were passed on.
    Display().Sync();
    PumpFor(100);
    EXPECT_FALSE(HaveEvent(TX11EventKind::Configure)) << "the ui knows where it put the window";
    EXPECT_EQ(Origin(window->Handle()), (TPoint{120, 130}));

    ASSERT_EQ(RunProgram({"xdotool", "windowmove", Hex(window->Handle()), "300", "200"}).ExitCode, 0);
    ASSERT_TRUE(PumpUntil([&] { return HaveEvent(TX11EventKind::Configure); }));
    TX11Event moved = EventsOf(TX11EventKind::Configure).back();
    EXPECT_EQ(moved.Window, 3u);
    // The other program only moves the window, so the size must still be the 250x160 set above.
    // The window's own record of its bounds has to follow too.
    EXPECT_EQ(moved.Bounds, Bounds(300, 200, 250, 160));
    EXPECT_EQ(window->Bounds(), Bounds(300, 200, 250, 160));
}

TEST_F(Windows, WmDeleteWindowBecomesACloseRequest) {
    TX11WindowParams params;
    params.Bounds = Bounds(10, 10, 100, 100);
    auto window = ShowWindow(params, 42);
    // The request comes from a separate program. Nothing is pumped while it runs, so the message
    // waits on the connection until PumpUntil reads it.
    TRunResult sent = RunProgram({ZORVA_X11_WM_DELETE, Hex(window->Handle())});
    ASSERT_EQ(sent.ExitCode, 0) << sent.Output;
    ASSERT_TRUE(PumpUntil([&] { return HaveEvent(TX11EventKind::CloseRequest); }));
    EXPECT_EQ(EventsOf(TX11EventKind::CloseRequest).front().Window, 42u);
    EXPECT_EQ(EventsOf(TX11EventKind::CloseRequest).size(), 1u);
}

TEST_F(Windows, AttentionAndStayOnTopShowInTheNetWmStateBeforeAndAfterMapping) {
    TX11WindowParams params;
    params.Bounds = Bounds(10, 10, 100, 100);
    params.StayOnTop = true;
    // Built directly instead of through ShowWindow, because the state has to be read before the
    // window is mapped.
    TX11Window window(Display(), 1, params);
    window.SetAttention(true);
    Display().Sync();
    EXPECT_TRUE(Has(AtomNames(window.Handle(), "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(Has(AtomNames(window.Handle(), "_NET_WM_STATE"), "_NET_WM_STATE_DEMANDS_ATTENTION"))
        << "withdrawn windows carry their state in the property";

    window.Show(false);
    ASSERT_TRUE(WaitViewable(window.Handle()));
    window.SetAttention(false);
    window.SetStayOnTop(false);
    Display().Sync();
    // With both states cleared, no entry at all may remain, including after mapping.
    EXPECT_TRUE(AtomNames(window.Handle(), "_NET_WM_STATE").empty());
    window.SetAttention(true);
    std::string state = Xprop(window.Handle(), "_NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_DEMANDS_ATTENTION"), std::string::npos) << state;
    XWMHints* hints = XGetWMHints(Display().Handle(), window.Handle());
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & XUrgencyHint) << "the urgency hint goes with it";
    XFree(hints);
}

TEST_F(Windows, ActivateFocusesAFormOnceItIsMappedAndMinimiseHidesWithoutAWindowManager) {
    // A precondition: a window manager would otherwise decide on focus and on what minimising
    // does.
    ASSERT_FALSE(Display().WindowManagerRunning());
    TX11WindowParams params;
    params.Bounds = Bounds(10, 10, 100, 100);
    auto window = ShowWindow(params, 5, true);
    ASSERT_TRUE(PumpUntil([&] { return HaveEvent(TX11EventKind::FocusGained); }));
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(Display().Handle(), &focus, &revert);
    EXPECT_EQ(focus, window->Handle());

    window->SetMinimized(true);
    ASSERT_TRUE(PumpUntil([&] {
        // Asks the server for the map state on each pass, so the wait does not depend on a
        // particular event being reported.
        XWindowAttributes attrs{};
        XGetWindowAttributes(Display().Handle(), window->Handle(), &attrs);
        return attrs.map_state == IsUnmapped;
    }));
    window->SetMinimized(false);
    EXPECT_TRUE(WaitViewable(window->Handle()));
}

TEST_F(Windows, CursorsAreDefinedOnTheWindow) {
    TX11WindowParams params;
    params.Bounds = Bounds(10, 10, 100, 100);
    auto window = ShowWindow(params);
    window->SetCursor(-4);  // crIBeam
    window->SetCursor(-1);  // crNone
    Display().Sync();
    EXPECT_NE(Display().CursorFor(-4), Display().CursorFor(-1));
    // Asking twice must give the same cursor, not a new server resource per call.
    EXPECT_EQ(Display().CursorFor(-4), Display().CursorFor(-4)) << "made once";
}

} // namespace
} // namespace x11test
