// Mouse events, graphic controls, capture, enter and leave, cursors, dragging.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "test_controls.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"

using namespace vcl;
using namespace uitest;
namespace tk = vcl::testkit;

namespace {

// A control without a window of its own: its mouse input arrives through the window of its parent.
// The size of 40 by 20 puts its centre at 20,10, the point a test gets when it names none.
class TMark : public TGraphicControl {
public:
    explicit TMark(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 40, 20); }
};

std::string Describe(TObject* sender, const char* what) { return static_cast<TComponent*>(sender)->Name() + " " + what; }

// Builds a panel on a form and the mark on the panel, and writes what the mouse events report to
// Log. The handlers hold this, so an object must stay where it was made as long as its form lives.
struct TMouseForm {
    TForm* Form;
    TTestPanel* Panel;
    TMark* Mark;
    std::vector<std::string> Log;

    TMouseForm() {
        Form = new TForm(nullptr);
        Form->SetPosition(poDesigned);
        // Without border and title bar the client area starts at the window's corner, so a point
        // x, y of the form is 100 + x, 100 + y on the screen.
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(100, 100, 300, 200);
        Form->SetName("Form");
        Panel = Make<TTestPanel>(Form, Form, "Panel", Bounds(10, 10, 150, 100));
        Mark = Make<TMark>(Form, Panel, "Mark", Bounds(20, 30, 40, 20));
        for (TControl* c : std::initializer_list<TControl*>{Form, Panel, Mark}) {
            c->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState shift, Integer x, Integer y) {
                // Gives lines such as "Panel down 0 shift 100,80": the button's number, 0 for left
                // and 1 for right, then the modifiers, then the position inside the sender.
                Log.push_back(Describe(s, "down") + " " + std::to_string(b) + (shift.Contains(ssDouble) ? " double" : "") +
                              (shift.Contains(ssShift) ? " shift" : "") + " " + std::to_string(x) + "," + std::to_string(y));
            };
            c->OnMouseUp = [this](TObject* s, TMouseButton, TShiftState, Integer x, Integer y) {
                Log.push_back(Describe(s, "up") + " " + std::to_string(x) + "," + std::to_string(y));
            };
            c->OnClick = [this](TObject* s) { Log.push_back(Describe(s, "click")); };
            c->OnDblClick = [this](TObject* s) { Log.push_back(Describe(s, "dblclick")); };
        }
        Form->Show();
        tk::ProcessMessages();
    }
    // Runs before the members are destroyed, so Log still exists if freeing the form fires a
    // handler.
    ~TMouseForm() { Form->Free(); }
};

} // namespace

TEST(Mouse, ClicksReachTheControlUnderThePointerInItsOwnCoordinates) {
    tk::TTestSession session;
    TMouseForm f;
    tk::Click(f.Mark, {5, 6});                  // a graphic control inside a windowed one
    tk::Click(f.Panel, {100, 80}, mbLeft, {ssShift});
    // The panel ends at 160,110, so 250,150 is bare form. The right button gives down and up but
    // no click.
    tk::Click(TPoint{100 + 250, 100 + 150}, mbRight);
    std::vector<std::string> expected{
        "Mark down 0 5,6",     "Mark click",      "Mark up 5,6",
        "Panel down 0 shift 100,80", "Panel click", "Panel up 100,80",
        "Form down 1 250,150", "Form up 250,150",
    };
    EXPECT_EQ(f.Log, expected);
}

TEST(Mouse, ASecondClickInTimeIsADoubleClickOnlyForDoubleClickControls) {
    tk::TTestSession session;
    TMouseForm f;
    tk::DblClick(f.Mark);
    std::vector<std::string> expected{"Mark down 0 20,10", "Mark click", "Mark up 20,10",
                                      "Mark dblclick", "Mark down 0 double 20,10", "Mark up 20,10"};
    // The second press reports the double click in place of a click, and before its own down
    // event, which carries ssDouble.
    EXPECT_EQ(f.Log, expected);
    f.Log.clear();
    // Without this style the second press is an ordinary one, and the same input gives two full
    // clicks.
    f.Mark->SetControlStyle(f.Mark->ControlStyle() - csDoubleClicks);
    tk::DblClick(f.Mark);
    expected = {"Mark down 0 20,10", "Mark click", "Mark up 20,10", "Mark down 0 20,10", "Mark click", "Mark up 20,10"};
    EXPECT_EQ(f.Log, expected);
    // Two separate clicks of the test kit never make a double click.
    f.Log.clear();
    tk::Click(f.Panel);
    tk::Click(f.Panel);
    EXPECT_EQ(std::count(f.Log.begin(), f.Log.end(), "Panel click"), 2);
    EXPECT_EQ(std::count(f.Log.begin(), f.Log.end(), "Panel dblclick"), 0);
}

TEST(Mouse, TheCaptureKeepsTheMouseWhileTheButtonIsDownAndReleasingOutsideIsNoClick) {
    tk::TTestSession session;
    TMouseForm f;
    TPoint start = tk::ScreenPoint(f.Mark);
    tk::MouseDown(start);
    EXPECT_TRUE(f.Mark->MouseCapture());
    EXPECT_EQ(GetCapture(), f.Panel->Handle()) << "a graphic control captures through its parent";
    std::vector<std::string> moves;
    f.Mark->OnMouseMove = [&](TObject*, TShiftState shift, Integer x, Integer y) {
        moves.push_back(std::to_string(x) + "," + std::to_string(y) + (shift.Contains(ssLeft) ? " left" : ""));
    };
    tk::MouseMove({start.X + 200, start.Y + 5});   // far outside the mark and its panel
    tk::MouseUp({start.X + 200, start.Y + 5});
    // Positions stay relative to the mark and may lie outside it: from the centre 20,10 the move
    // of 200, 5 gives 220,15.
    EXPECT_EQ(moves, std::vector<std::string>{"220,15 left"});
    EXPECT_FALSE(f.Mark->MouseCapture());
    EXPECT_EQ(std::count(f.Log.begin(), f.Log.end(), "Mark click"), 0);
    EXPECT_EQ(f.Log.back(), "Mark up 220,15");
}

TEST(Mouse, EnterAndLeaveFollowThePointer) {
    tk::TTestSession session;
    TMouseForm f;
    std::vector<std::string> log;
    for (TControl* c : std::initializer_list<TControl*>{f.Panel, f.Mark}) {
        c->OnMouseEnter = [&](TObject* s) { log.push_back(Describe(s, "enter")); };
        c->OnMouseLeave = [&](TObject* s) { log.push_back(Describe(s, "leave")); };
    }
    tk::MouseMove(f.Panel, {100, 5});
    tk::MouseMove(f.Mark, {1, 1});
    tk::MouseMove(f.Mark, {2, 2});
    tk::MouseMove(TPoint{100 + 280, 100 + 190});
    // The mark lies inside the panel, yet moving onto it leaves the panel. The second move within
    // the mark adds nothing, and the form, reached last, has no handler here.
    std::vector<std::string> expected{"Panel enter", "Panel leave", "Mark enter", "Mark leave"};
    EXPECT_EQ(log, expected);
}

TEST(Mouse, ControlCursorsAndTheScreenCursor) {
    tk::TTestSession session;
    TMouseForm f;
    f.Mark->SetCursor(crHandPoint);
    f.Panel->SetCursor(crIBeam);
    tk::MouseMove(f.Mark, {1, 1});
    EXPECT_EQ(tk::Headless().CursorAtPointer(), crHandPoint);
    tk::MouseMove(f.Panel, {140, 90});
    EXPECT_EQ(tk::Headless().CursorAtPointer(), crIBeam);
    Screen().SetCursor(crHourGlass);
    EXPECT_EQ(tk::Headless().CursorAtPointer(), crHourGlass);
    tk::MouseMove(f.Mark, {1, 1});
    EXPECT_EQ(tk::Headless().CursorAtPointer(), crHourGlass) << "the screen cursor wins everywhere";
    // The change takes effect without a mouse move. The pointer was moved to the mark in the
    // meantime, so it is the mark's cursor that returns, not the panel's.
    Screen().SetCursor(crDefault);
    EXPECT_EQ(tk::Headless().CursorAtPointer(), crHandPoint);
}

TEST(Mouse, DraggingAControlOntoATargetThatAccepts) {
    tk::TTestSession session;
    TMouseForm f;
    auto* target = Make<TTestPanel>(f.Form, f.Form, "Target", Bounds(180, 10, 100, 100));
    std::vector<std::string> log;
    f.Mark->SetDragMode(dmAutomatic);
    f.Mark->OnStartDrag = [&](TObject*, TDragObject*&) { log.push_back("start"); };
    // t is null when the drag ended without a drop, and the position is then 0,0.
    f.Mark->OnEndDrag = [&](TObject*, TObject* t, Integer x, Integer y) {
        log.push_back("end " + (t ? static_cast<TComponent*>(t)->Name() : std::string("nil")) + " " + std::to_string(x) +
                      "," + std::to_string(y));
    };
    target->OnDragOver = [&](TObject*, TObject* source, Integer, Integer, TDragState state, bool& accept) {
        // The drop goes through only if this was set to true. The check of the state below logs
        // the entering once, not each move across the target.
        accept = source == f.Mark;
        if (state == dsDragEnter) log.push_back("enter");
    };
    target->OnDragDrop = [&](TObject*, TObject* source, Integer x, Integer y) {
        log.push_back("drop " + static_cast<TComponent*>(source)->Name() + " " + std::to_string(x) + "," + std::to_string(y));
    };
    f.Panel->OnDragOver = [&](TObject*, TObject*, Integer, Integer, TDragState, bool& accept) { accept = false; };

    tk::Drag(tk::ScreenPoint(f.Mark), tk::ScreenPoint(target, {30, 40}));
    std::vector<std::string> expected{"start", "enter", "drop Mark 30,40", "end Target 30,40"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(f.Mark->Dragging());

    // Dropped where nobody accepts: the drag ends without a target.
    log.clear();
    tk::Drag(tk::ScreenPoint(f.Mark), tk::ScreenPoint(f.Panel, {140, 90}));
    EXPECT_EQ(log, (std::vector<std::string>{"start", "end nil 0,0"}));

    // Escape cancels.
    log.clear();
    f.Mark->SetDragMode(dmManual);
    // In manual mode a press does not begin a drag by itself; the handler asks for it. This takes
    // the place of the logging handler from TMouseForm.
    f.Mark->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { f.Mark->BeginDrag(false); };
    tk::MouseDown(tk::ScreenPoint(f.Mark));
    tk::MouseMove(tk::ScreenPoint(f.Mark, {3, 3}));
    EXPECT_EQ(log, std::vector<std::string>{"start"}) << "within the threshold nothing happens yet";
    tk::MouseMove(tk::ScreenPoint(target, {10, 10}));
    EXPECT_TRUE(f.Mark->Dragging());
    EXPECT_EQ(tk::Headless().CursorAtPointer(), crDrag);
    tk::PressKey(VK_ESCAPE);
    EXPECT_FALSE(f.Mark->Dragging());
    // The drag is already over, so this release on a target that accepts must not cause a drop.
    tk::MouseUp(tk::ScreenPoint(target, {10, 10}));
    EXPECT_EQ(log, (std::vector<std::string>{"start", "enter", "end nil 0,0"}));
}

TEST(Mouse, AControlFreedInItsOwnClickIsNotTouchedAfterwards) {
    tk::TTestSession session;
    TMouseForm f;
    f.Mark->OnClick = [&](TObject*) {
        f.Mark->Free();
        f.Mark = nullptr;
    };
    bool up = false;
    // The click comes before the up event of the same release, so the mark is gone when its turn
    // comes and this must stay false.
    f.Mark->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { up = true; };
    tk::Click(tk::ScreenPoint(f.Mark));
    EXPECT_EQ(f.Mark, nullptr);
    EXPECT_FALSE(up);
    // The mark covered this spot of the panel. With it gone, the panel itself gets the mouse.
    tk::Click(tk::ScreenPoint(f.Panel, {30, 40}));
    EXPECT_EQ(f.Log.back(), "Panel up 30,40");
}

TEST(Mouse, ARightClickShowsThePopupMenuOfTheControlUnderThePointer) {
    tk::TTestSession session;
    TMouseForm f;
    // A bare component is enough, as showing is left to the handler. It is declared after f and so
    // destroyed first, while the mark still refers to it; the end of the test checks that controls
    // forget such a menu.
    TComponent menu(nullptr);
    menu.SetName("Menu");
    std::vector<std::string> shown;
    SetPopupMenuHandler([&](TComponent* popup, TControl* control, TPoint pos) {
        shown.push_back(popup->Name() + " for " + control->Name() + " at " + std::to_string(pos.X) + "," +
                        std::to_string(pos.Y));
        return true;
    });
    f.Mark->SetPopupMenu(&menu);
    tk::Click(f.Mark, {3, 4}, mbRight);
    TPoint at = tk::ScreenPoint(f.Mark, {3, 4});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Menu for Mark at " + std::to_string(at.X) + "," + std::to_string(at.Y));
    // OnContextPopup can take the click first; without a menu nothing shows.
    bool handled = false;
    // Setting h says that the click has been dealt with, so the menu handler is not called and
    // shown keeps its one entry.
    f.Mark->OnContextPopup = [&](TObject*, TPoint, bool& h) { h = handled = true; };
    tk::Click(f.Mark, mbRight);
    EXPECT_TRUE(handled);
    EXPECT_EQ(shown.size(), 1u);
    tk::Click(f.Panel, {140, 90}, mbRight);
    EXPECT_EQ(shown.size(), 1u);
    // The keyboard's menu key asks the focused control.
    auto* edit = Make<TTestEdit>(f.Form, f.Form, "Edit", Bounds(200, 10, 80, 21));
    edit->SetPopupMenu(&menu);
    // Gives the edit the focus, which decides where the menu key goes.
    tk::Click(edit);
    tk::PressKey(VK_APPS);
    ASSERT_EQ(shown.size(), 2u);
    // Compares the 13 characters of "Menu for Edit" and leaves the position open.
    EXPECT_EQ(shown[1].substr(0, 13), "Menu for Edit");
    // A menu that goes is forgotten by the controls that showed it.
    {
        TComponent shortLived(nullptr);
        edit->SetPopupMenu(&shortLived);
    }
    EXPECT_EQ(edit->PopupMenu(), nullptr);
    // The handler refers to shown, a local of this test, so it must not stay installed after the
    // end.
    SetPopupMenuHandler(nullptr);
}
