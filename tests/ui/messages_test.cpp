// The queue, message numbers, handles, and WindowProc replacement.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "test_controls.h"
#include "ui/core/application.h"
#include "ui/core/queue.h"
#include "ui/core/windows.h"

using namespace vcl;
using namespace uitest;
namespace tk = vcl::testkit;

// Each constant is paired with its plain number, so a renumbered one fails here. The control
// notifications are the window message number added to CN_BASE: CN_COMMAND is 0xBC00 + 0x111 =
// 0xBD11.
TEST(Messages, ClassicNumbersKeepTheirValues) {
    struct TCase {
        UINT Value;
        UINT Expected;
    } cases[] = {
        {WM_NULL, 0},           {WM_CREATE, 1},       {WM_DESTROY, 2},          {WM_MOVE, 3},
        {WM_SIZE, 5},           {WM_ACTIVATE, 6},     {WM_SETFOCUS, 7},         {WM_KILLFOCUS, 8},
        {WM_ENABLE, 0x0A},      {WM_SETTEXT, 0x0C},   {WM_PAINT, 0x0F},         {WM_CLOSE, 0x10},
        {WM_QUIT, 0x12},        {WM_ERASEBKGND, 0x14}, {WM_SHOWWINDOW, 0x18},   {WM_ACTIVATEAPP, 0x1C},
        {WM_SETCURSOR, 0x20},   {WM_NEXTDLGCTL, 0x28}, {WM_WINDOWPOSCHANGING, 0x46}, {WM_WINDOWPOSCHANGED, 0x47},
        {WM_NCPAINT, 0x85},     {WM_NCLBUTTONDOWN, 161}, {WM_KEYDOWN, 256},     {WM_KEYUP, 257},
        {WM_CHAR, 258},         {WM_DEADCHAR, 259},   {WM_SYSKEYDOWN, 260},     {WM_COMMAND, 0x111},
        {WM_SYSCOMMAND, 0x112}, {WM_TIMER, 0x113},    {WM_MOUSEMOVE, 512},      {WM_LBUTTONDOWN, 513},
        {WM_LBUTTONUP, 514},    {WM_LBUTTONDBLCLK, 515}, {WM_RBUTTONDOWN, 516}, {WM_MBUTTONDBLCLK, 521},
        {WM_MOUSEWHEEL, 0x20A}, {WM_DROPFILES, 563},  {WM_HOTKEY, 786},         {WM_USER, 0x400},
        {CM_BASE, 0xB000},      {CM_RELEASE, 0xB021}, {CN_BASE, 0xBC00},        {CN_COMMAND, 0xBC00 + 0x111},
        {CN_KEYDOWN, 0xBC00 + 256},
    };
    // A failure prints the two numbers but not the name of the constant; look the expected number
    // up in the table.
    for (const TCase& c : cases) EXPECT_EQ(c.Value, c.Expected);
    EXPECT_EQ(VK_BACK, 8);
    EXPECT_EQ(VK_RETURN, 13);
    EXPECT_EQ(VK_PRIOR, 33);
    EXPECT_EQ(VK_DOWN, 40);
    EXPECT_EQ(VK_F12, 123);
    EXPECT_EQ(SC_CLOSE, 0xF060u);
}

TEST(Messages, RegisterWindowMessageGivesOneNumberPerName) {
    tk::TTestSession session;
    UINT a = RegisterWindowMessage("ZorvaRunOnce");
    UINT b = RegisterWindowMessage("Other");
    // Registered numbers have to stay clear of the fixed ones. The highest number below WM_USER,
    // 0x3FF, added to CN_BASE gives 0xBFFF, one less than this lower bound.
    EXPECT_GE(a, 0xC000u);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage("ZorvaRunOnce"), a);
    EXPECT_EQ(RegisterWindowMessage("zorvarunonce"), a) << "names compare without regard to case";
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST(Messages, PeekMessageWithARangeTakesExactlyTheKeyMessagesOfAWindowAndItsChildren) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    auto* edit = Make<TTestEdit>(form, form, "Edit", Bounds(10, 10, 100, 21));
    auto* other = new TForm(nullptr);
    form->Show();
    other->Show();
    tk::ProcessMessages();
    HWND target = edit->Handle();
    PostMessage(target, WM_KEYDOWN, VK_RETURN, 1);
    PostMessage(target, WM_CHAR, '\r', 1);
    PostMessage(other->Handle(), WM_KEYDOWN, 'A', 1);   // another window
    PostMessage(target, WM_LBUTTONDOWN, 0, 0);          // out of the range
    PostMessage(form->Handle(), WM_KEYUP, VK_RETURN, 1);
    PostMessage(target, WM_USER + 1, 0, 0);

    std::vector<UINT> taken;
    // Both filters must match. With the range 256 to 264, the key messages of the edit and of the
    // form itself pass; the other form's WM_KEYDOWN fails on the window, while WM_LBUTTONDOWN
    // (513) and WM_USER + 1 (1025) fail on the number.
    TMsg msg;
    while (PeekMessage(msg, form->Handle(), WM_KEYDOWN, 264, PM_REMOVE)) taken.push_back(msg.message);
    EXPECT_EQ(taken, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));

    std::vector<std::pair<HWND, UINT>> rest;
    // A null window and the range 0, 0 lift both filters. Paint messages are dispatched rather
    // than dropped, since under Windows they keep coming back until the window has painted.
    while (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_PAINT && msg.message != WM_TIMER) rest.push_back({msg.hwnd, msg.message});
        else DispatchMessage(msg);
    std::vector<std::pair<HWND, UINT>> expected{{other->Handle(), WM_KEYDOWN}, {target, WM_LBUTTONDOWN}, {target, WM_USER + 1}};
    EXPECT_EQ(rest, expected);
    other->Free();
    form->Free();
}

TEST(Messages, PmNoremoveLeavesTheMessageAndInputBecomesMessagesOfTheFocusedWindow) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    auto* edit = Make<TTestEdit>(form, form, "Edit", Bounds(10, 10, 100, 21));
    form->Show();
    tk::ProcessMessages();
    // Nothing here sets the focus; showing the form gave it to the edit. The injected key names no
    // window, so the rest of the test depends on this.
    ASSERT_TRUE(edit->Focused());
    TBackendEvent e;
    e.Kind = TBackendEventKind::KeyDown;
    e.Key = 'Q';
    e.Text = "q";
    tk::Headless().Inject(e);
    TMsg msg;
    ASSERT_TRUE(PeekMessage(msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, edit->Handle());
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(GetKeyState('Q') < 0, false) << "the key counts as down once the program took the message";
    // The peek before left the message in place, so this one gets the same WM_KEYDOWN, and taking
    // it off the queue is what changes the key state.
    ASSERT_TRUE(PeekMessage(msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_LT(GetKeyState('Q'), 0);
    EXPECT_TRUE(TranslateMessage(msg));
    ASSERT_TRUE(PeekMessage(msg, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM('q'));
    form->Free();
}

TEST(Messages, PostedMessagesReachOnMessageAndHandledStopsThem) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->Show();
    tk::ProcessMessages();
    UINT ping = RegisterWindowMessage("Ping");
    int seen = 0, reached = 0;
    // Runs for a message taken off the queue, before it is dispatched. Setting handled ends the
    // matter there, and the form's WindowProc does not get to see it.
    Application().OnMessage = [&](TMsg& msg, bool& handled) {
        if (msg.message == ping) {
            ++seen;
            handled = msg.wParam == 1;
        }
    };
    auto previous = form->WindowProc();
    // The saved procedure is called for every message, the counted ones too; without that call the
    // form would no longer react to anything.
    form->SetWindowProc([&, previous](TMessage& m) {
        if (m.Msg == ping) ++reached;
        previous(m);
    });
    PostMessage(form->Handle(), ping, 1, 0);
    PostMessage(form->Handle(), ping, 0, 0);
    // A broadcast goes to every top-level window: the form and the application window.
    PostMessage(HWND_BROADCAST, ping, 0, 0);
    tk::ProcessMessages();
    // The first post is seen and stopped, the second is seen and reaches the form, and the
    // broadcast is seen twice, once per window, but reaches the form once: seen is 1 + 1 + 2,
    // reached 0 + 1 + 1.
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(reached, 2);
    form->SetWindowProc(previous);
    form->Free();
}

TEST(Messages, SendMessageReturnsTheResultAndDestroyedHandlesAreUnknown) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetCaption("Title");
    HWND h = form->Handle();
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(FindControl(h), form);
    EXPECT_EQ(GetWindowText(h), "Title");
    EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH), 5);
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, PointToLParam({-100, -100})), HTNOWHERE);
    form->Free();
    // The number in h outlives the form. Calls that are given it now answer with 0, false or null.
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(FindControl(h), nullptr);
    EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH), 0);
    EXPECT_FALSE(PostMessage(h, WM_USER));
    EXPECT_FALSE(SetWindowPos(h, nullptr, 0, 0, 10, 10, 0));
}

TEST(Messages, GetMessageReturnsFalseForQuit) {
    tk::TTestSession session;
    PostMessage(nullptr, WM_USER + 5, 7, 0);
    PostQuitMessage(3);
    TMsg msg;
    EXPECT_TRUE(GetMessage(msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 5);
    // The quit message makes GetMessage return false, which is what ends a message loop, yet msg
    // is still filled in: wParam carries the exit code given to PostQuitMessage.
    EXPECT_FALSE(GetMessage(msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

namespace {
// What a component that keeps its form from moving does with the form's WindowProc.
class TAnchor : public TComponent {
public:
    // Saves the current procedure before replacing it, and the destructor puts it back without
    // looking at what is installed by then. Replacements stacked on one form therefore have to be
    // undone in reverse order.
    TAnchor(TForm* form) : TComponent(form), FForm(form) {
        FOld = form->WindowProc();
        form->SetWindowProc(TWndMethod(this, &TAnchor::NewWindowProc));
    }
    ~TAnchor() override { FForm->SetWindowProc(FOld); }
    bool AllowMove = true;
    bool AllowResize = true;
    int Seen = 0;

private:
    // Changes the flags in the structure that the message points to, where the sender finds them
    // afterwards: SWP_NOMOVE keeps the old position, SWP_NOSIZE the old size. This one message
    // ends here; the others go on to the saved procedure.
    void NewWindowProc(TMessage& m) {
        if (m.Msg == WM_WINDOWPOSCHANGING) {
            ++Seen;
            TWMWindowPosChanging pos(m);
            if (!AllowMove) pos.WindowPos()->flags |= SWP_NOMOVE;
            if (!AllowResize) pos.WindowPos()->flags |= SWP_NOSIZE;
            return;
        }
        FOld(m);
    }
    TForm* FForm;
    TWndMethod FOld;
};
} // namespace

TEST(Messages, AReplacedWindowProcSeesWindowPosChangingAndCanVetoMoves) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetPosition(poDesigned);
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    tk::ProcessMessages();
    auto* anchor = new TAnchor(form);
    anchor->AllowMove = false;

    form->SetBounds(150, 120, 320, 220);
    EXPECT_EQ(form->BoundsRect(), Bounds(100, 100, 320, 220)) << "moving is vetoed, sizing is not";
    form->SetLeft(0);
    EXPECT_EQ(form->Left(), 100);

    // Dragging the title bar is vetoed the same way.
    TPoint caption{100 + 60, 100 + 10};
    tk::Drag(caption, {caption.X + 80, caption.Y + 40});
    EXPECT_EQ(form->Left(), 100);
    EXPECT_EQ(form->Top(), 100);
    // SetBounds, SetLeft and the drag each ask at least once, which makes three or more.
    EXPECT_GT(anchor->Seen, 2);

    anchor->AllowResize = false;
    anchor->AllowMove = true;
    // The form has not moved so far, so the same grab point still lies on the title bar. The drag
    // adds 80 and 40: 100, 100 becomes 180, 140.
    tk::Drag(caption, {caption.X + 80, caption.Y + 40});
    EXPECT_EQ(form->BoundsRect(), Bounds(180, 140, 320, 220)) << "the title bar moves the form";
    form->SetWidth(50);
    EXPECT_EQ(form->Width(), 320);

    anchor->Free();
    form->SetBounds(10, 20, 200, 100);
    EXPECT_EQ(form->BoundsRect(), Bounds(10, 20, 200, 100)) << "the old WindowProc is back";
    form->Free();
}

TEST(Messages, TheSizingBorderResizesWithinTheMinimumTrackSize) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetPosition(poDesigned);
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    tk::ProcessMessages();
    int resized = 0;
    form->OnResize = [&](TObject*) { ++resized; };
    // The right border, halfway down.
    tk::Drag({100 + 299, 100 + 100}, {100 + 399, 100 + 100});
    EXPECT_EQ(form->Width(), 400);
    EXPECT_GT(resized, 0);
    // Grabbed at the new last column, 499, and moved to 110: 400 - 389 would leave 11, so the
    // minimum width applies.
    tk::Drag({100 + 399, 100 + 100}, {100 + 10, 100 + 100});
    EXPECT_EQ(form->Width(), 112) << "SM_CXMINTRACK";
    form->Free();
}
