// The control tree: parents, inherited font, colour and hints, state messages, z-order.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "test_controls.h"
#include "ui/core/windows.h"

using namespace vcl;
using namespace uitest;
namespace tk = vcl::testkit;

namespace {
// These tests build small control trees and check what passes between parent and child: inherited
// font, colour and hints, notification messages, z-order, focus and window handles. TMark is a
// control without a window of its own that notes the messages from CM_BASE up to CN_BASE before
// handing them to the inherited Dispatch. Because noting comes first, a message sent while another
// is being handled lands after its cause. Tests that compare the whole list clear it once the
// control has been set up.
class TMark : public TGraphicControl {
public:
    explicit TMark(TComponent* owner) : TGraphicControl(owner) {}
    std::vector<UINT> Seen;
    void Dispatch(TMessage& m) override {
        if (m.Msg >= CM_BASE && m.Msg < CN_BASE) Seen.push_back(m.Msg);
        TGraphicControl::Dispatch(m);
    }
};
} // namespace

TEST(Controls, FontColourAndHintsComeFromTheParentUntilSetOnTheControl) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    auto* panel = Make<TTestPanel>(form, form, "Panel");
    auto* mark = Make<TMark>(form, panel, "Mark");
    // Mark takes its colour from the panel, not from the form, so the panel has to follow its
    // parent too or the form's colour would stop there.
    panel->SetParentColor(true);
    form->SetColor(clTeal);
    form->Font()->SetName("Courier New");
    form->Font()->SetHeight(-13);
    form->SetShowHint(true);
    EXPECT_EQ(panel->Color(), clTeal);
    EXPECT_EQ(mark->Color(), clTeal) << "passed down two levels";
    EXPECT_EQ(mark->Font()->Name(), "Courier New");
    EXPECT_EQ(mark->Font()->Height(), -13);
    EXPECT_TRUE(mark->ShowHint());
    EXPECT_TRUE(mark->ParentFont());

    // Changing one property detaches the whole font. Mark keeps the name "Courier New" along with
    // its new height when the form switches to Arial, while the panel still follows.
    mark->Font()->SetHeight(-20);
    EXPECT_FALSE(mark->ParentFont()) << "changing the font makes it the control's own";
    form->Font()->SetName("Arial");
    EXPECT_EQ(mark->Font()->Name(), "Courier New");
    EXPECT_EQ(panel->Font()->Name(), "Arial");
    // Turning ParentFont on again copies the parent's font as a whole: the name becomes Arial and
    // the control's own height of -20 gives way to -13.
    mark->SetParentFont(true);
    EXPECT_EQ(mark->Font()->Name(), "Arial");
    EXPECT_EQ(mark->Font()->Height(), -13);

    // Setting a colour clears ParentColor in the same way, so the form's later change to navy does
    // not reach the mark.
    mark->SetColor(clRed);
    EXPECT_FALSE(mark->ParentColor());
    form->SetColor(clNavy);
    EXPECT_EQ(mark->Color(), clRed);
    mark->SetShowHint(false);
    form->SetShowHint(true);
    EXPECT_FALSE(mark->ShowHint());
    form->Free();
}

TEST(Controls, StateChangesArriveAsMessagesAndTextGoesThroughWmSetText) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    auto* mark = Make<TMark>(form, form, "Mark");
    // Creating and parenting the control has already sent messages, which would otherwise stand at
    // the head of the list.
    mark->Seen.clear();
    mark->SetEnabled(false);
    mark->SetVisible(false);
    mark->SetCaption("Hello");
    // Setting the same caption again sends nothing, so the expected list holds a single
    // CM_TEXTCHANGED.
    mark->SetCaption("Hello");
    mark->SetColor(clYellow);
    // A font change on the parent reaches the child as two messages: first the news that the
    // parent's font changed, then, as the child follows it, that its own font did.
    form->Font()->SetSize(10);
    std::vector<UINT> expected{CM_ENABLEDCHANGED, CM_VISIBLECHANGED, CM_TEXTCHANGED, CM_COLORCHANGED,
                               CM_PARENTFONTCHANGED, CM_FONTCHANGED};
    EXPECT_EQ(mark->Seen, expected);
    EXPECT_EQ(mark->Text(), "Hello");
    // Perform delivers the message straight to the control, so this works for a control that has
    // no window.
    EXPECT_EQ(mark->Perform(WM_GETTEXTLENGTH), 5);
    form->SetCaption("Window");
    EXPECT_EQ(GetWindowText(form->Handle()), "Window") << "a windowed control's text is its window's text";
    form->Free();
}

TEST(Controls, AControlCannotBecomeItsOwnAncestor) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    auto* outer = Make<TTestPanel>(form, form, "Outer");
    auto* inner = Make<TTestPanel>(form, outer, "Inner");
    // The exception is caught by hand because its text is checked too. FAIL is reached if
    // SetParent returns without throwing.
    try {
        outer->SetParent(inner);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "A control cannot have one of its children as its parent");
    }
    EXPECT_THROW(outer->SetParent(outer), EInvalidOperation);
    // The refused calls leave the tree as it was.
    EXPECT_EQ(outer->Parent(), form);
    // Moving a control between parents keeps it working.
    form->Show();
    // The windows exist by now, so the move must also change the parent of the underlying window,
    // not just the Parent property.
    inner->SetParent(form);
    EXPECT_EQ(inner->Parent(), form);
    EXPECT_TRUE(inner->HandleAllocated());
    EXPECT_EQ(GetParent(inner->Handle()), form->Handle());
    EXPECT_FALSE(outer->ContainsControl(inner));
    form->Free();
}

TEST(Controls, ChildrenListGraphicControlsFirstAndZOrderDecidesWhoGetsTheClick) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 200, 200);
    auto* a = Make<TTestPanel>(form, form, "A", Bounds(10, 10, 100, 100));
    auto* m = Make<TMark>(form, form, "M", Bounds(0, 0, 10, 10));
    auto* b = Make<TTestPanel>(form, form, "B", Bounds(50, 50, 100, 100));
    ASSERT_EQ(form->ControlCount(), 3);
    // M was created between A and B but is listed first, since graphic controls come ahead of
    // windowed ones. Within each group the order runs from back to front.
    EXPECT_EQ(form->Controls(0), m);
    EXPECT_EQ(form->Controls(1), a);
    EXPECT_EQ(form->Controls(2), b);
    EXPECT_THROW(form->Controls(3), EListError);
    std::string clicked;
    a->OnClick = [&](TObject*) { clicked = "A"; };
    b->OnClick = [&](TObject*) { clicked = "B"; };
    form->Show();
    // The point lies in both panels: A covers 10 to 110 and B covers 50 to 150. The form has no
    // border and sits at the origin, so screen and client coordinates are the same.
    tk::Click(TPoint{70, 70});
    EXPECT_EQ(clicked, "B");
    b->SendToBack();
    tk::Click(TPoint{70, 70});
    EXPECT_EQ(clicked, "A");
    // The back of the windowed group is index 1, because the graphic control keeps index 0.
    EXPECT_EQ(form->Controls(1), b);
    // A disabled control lets the click through to its parent.
    clicked.clear();
    form->OnClick = [&](TObject*) { clicked = "form"; };
    // A is in front at this point. Once disabled it is passed over and the click goes to B beneath
    // it; the form gets the click when B is disabled as well.
    a->SetEnabled(false);
    tk::Click(TPoint{70, 70});
    EXPECT_EQ(clicked, "B");
    b->SetEnabled(false);
    tk::Click(TPoint{70, 70});
    EXPECT_EQ(clicked, "form");
    // A sits at (10, 10) in a form at the origin, so its client point (5, 5) is (15, 15) on the
    // screen.
    EXPECT_EQ(a->ClientToScreen({5, 5}), Point(15, 15));
    EXPECT_EQ(a->ScreenToClient({15, 15}), Point(5, 5));
    form->Free();
}

TEST(Controls, ADisabledParentBlocksTheFocusOfItsChildren) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    auto* panel = Make<TTestPanel>(form, form, "Panel", Bounds(0, 0, 200, 100));
    auto* edit = Make<TTestEdit>(form, panel, "Edit", Bounds(10, 10, 100, 21));
    auto* other = Make<TTestEdit>(form, form, "Other", Bounds(10, 120, 100, 21));
    form->Show();
    tk::ProcessMessages();
    ASSERT_TRUE(edit->Focused());
    // The edit's own Enabled setting is not touched. CanFocus also depends on the parents, so it
    // turns false here.
    panel->SetEnabled(false);
    EXPECT_FALSE(edit->CanFocus());
    tk::PressKey(VK_TAB);
    EXPECT_TRUE(other->Focused());
    tk::PressKey(VK_TAB);
    EXPECT_TRUE(other->Focused()) << "the only control that can take the focus";
    form->Free();
}

TEST(Controls, ChangingTheBorderStyleRecreatesTheWindowAndKeepsTheClientSize) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetPosition(poDesigned);
    form->SetBounds(40, 40, 300, 200);
    auto* edit = Make<TTestEdit>(form, form, "Edit", Bounds(10, 10, 100, 21));
    int shows = 0;
    form->OnShow = [&](TObject*) { ++shows; };
    form->Show();
    tk::ProcessMessages();
    HWND before = form->Handle();
    HWND editBefore = edit->Handle();
    // The client size is noted before the change because the two frames differ. By the figures in
    // the alignment tests, a sizeable frame leaves 292 by 173 of 300 by 200, and a dialog frame
    // around that makes 298 by 198.
    TSize client{form->ClientWidth(), form->ClientHeight()};
    form->SetBorderStyle(bsDialog);
    tk::ProcessMessages();
    EXPECT_NE(form->Handle(), before);
    // The child's window goes down with its parent's, so handles saved before the change are stale
    // for both. Handle() must be asked again.
    EXPECT_FALSE(IsWindow(before));
    EXPECT_FALSE(IsWindow(editBefore));
    EXPECT_TRUE(IsWindowVisible(edit->Handle()));
    EXPECT_EQ(GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, WS_EX_DLGMODALFRAME);
    EXPECT_EQ(form->ClientWidth(), client.cx);
    EXPECT_EQ(form->ClientHeight(), client.cy);
    EXPECT_EQ(shows, 2) << "the new window shows, and OnShow says so";
    EXPECT_TRUE(edit->Focused());
    form->Free();
}
