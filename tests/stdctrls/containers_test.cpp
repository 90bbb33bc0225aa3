// Page controls, scroll boxes, panels, tool bars, status bars and image lists.

#include "stdctrls_fixture.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/imglist.h"
#include "ui/stdctrls/pagectrl.h"
#include "ui/stdctrls/panel.h"
#include "ui/stdctrls/scrollbox.h"
#include "ui/stdctrls/statusbar.h"
#include "ui/stdctrls/toolbar.h"

using namespace stdtest;

namespace {

class ContainerTest : public TFormFixture {
protected:
    TPageControl* Pages = nullptr;
    TTabSheet* Sheets[3] = {};
    TEdit* Edits[3] = {};
    // Takes the entries of both page events in one sequence, so a test can check their order as
    // well as their number.
    std::vector<std::string> Log;

    // Called by the tests that need pages and not from SetUp, so the others start with an empty
    // form. The handlers are attached after the sheets are added, which keeps the building of the
    // pages out of Log.
    void MakePages() {
        Pages = Make<TPageControl>("PageControl1", Bounds(10, 10, 300, 200));
        const char* captions[] = {"&General", "&Details", "&Notes"};
        for (int i = 0; i < 3; ++i) {
            Sheets[i] = new TTabSheet(Form);
            Sheets[i]->SetName(std::string("Sheet") + std::to_string(i));
            Sheets[i]->SetCaption(captions[i]);
            // This call, not the constructor, puts the sheet into the page control. The edit made
            // next is parented to the sheet and so shows and hides with its page.
            Sheets[i]->SetPageControl(Pages);
            Edits[i] = Make<TEdit>("Edit" + std::to_string(i), Bounds(10, 10, 100, 21), Sheets[i]);
        }
        Pages->OnChanging = [this](TObject*, bool& allow) {
            Log.push_back("changing from " + Pages->ActivePage()->Name());
            // Refuses only when Sheet1 is being left while its edit reads "locked"; any other
            // page, or any other text, lets the turn go on. ActivePage() is still the old page
            // here, whereas in OnChange it is already the new one.
            allow = Pages->ActivePage() != Sheets[1] || Edits[1]->Text() != "locked";
        };
        Pages->OnChange = [this](TObject*) { Log.push_back("change to " + Pages->ActivePage()->Name()); };
        tk::ProcessMessages();
    }
    // The middle of the tab in the page control's client coordinates; a tab from 40 to 100 gives x
    // = 40 + 60 / 2 = 70.
    TPoint TabPoint(int tab) {
        TRect r = Pages->TabRect(tab);
        return {r.Left + r.Width() / 2, r.Top + r.Height() / 2};
    }
};

} // namespace

TEST_F(ContainerTest, ClickingATabTurnsThePageAndOnChangingCanRefuse) {
    MakePages();
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]) << "the first page added shows";
    EXPECT_TRUE(Sheets[0]->Visible());
    EXPECT_FALSE(Sheets[1]->Visible());
    tk::Click(Pages, TabPoint(1));
    EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
    EXPECT_TRUE(Sheets[1]->Showing());
    EXPECT_FALSE(Sheets[0]->Showing());
    EXPECT_EQ(Pages->TabIndex(), 1);
    Edits[1]->SetText("locked");
    tk::Click(Pages, TabPoint(2));
    EXPECT_EQ(Pages->ActivePage(), Sheets[1]) << "OnChanging said no";
    // The refused click leaves a "changing" entry with no "change" after it, so the log ends with
    // the attempt to leave Sheet1.
    EXPECT_EQ(Log, (std::vector<std::string>{"changing from Sheet0", "change to Sheet1", "changing from Sheet1"}));
    Log.clear();
    // The edit on Sheet1 still reads "locked", yet the page turns: a change made from code does
    // not ask OnChanging at all.
    Pages->SetActivePage(Sheets[2]);
    EXPECT_TRUE(Log.empty()) << "turning from code fires nothing";
    EXPECT_EQ(Pages->ActivePageIndex(), 2);
    // The page's client area lies inside the frame below the tabs.
    TRect display = Pages->DisplayRect();
    // The sheet is inset by 4 pixels on each side of the display rectangle, hence 8 less in width.
    EXPECT_EQ(Sheets[2]->Left(), display.Left + 4);
    EXPECT_EQ(Sheets[2]->Top(), display.Top + 4);
    EXPECT_EQ(Sheets[2]->Width(), display.Width() - 8);
}

TEST_F(ContainerTest, CtrlTabTurnsThePagesFromInsideAndTheFocusFollows) {
    MakePages();
    // The focus has to be inside a page first, because the test is about Ctrl+Tab being handled
    // while a child control has the keyboard.
    tk::Click(Edits[0]);
    tk::PressKey(VK_TAB, {ssCtrl});
    EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
    EXPECT_TRUE(Edits[1]->Focused()) << "the focus moves onto the new page";
    tk::PressKey(VK_TAB, {ssCtrl});
    tk::PressKey(VK_TAB, {ssCtrl});
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]) << "it wraps around";
    tk::PressKey(VK_TAB, {ssCtrl, ssShift});
    EXPECT_EQ(Pages->ActivePage(), Sheets[2]);
    Sheets[1]->SetTabVisible(false);
    // Going back from Sheet2 would reach Sheet1, but its tab is hidden, so the turn lands on
    // Sheet0.
    tk::PressKey(VK_TAB, {ssCtrl, ssShift});
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]) << "a hidden tab is passed over";
    // TabIndex counts the visible tabs only: Sheet2 is the third page but now the second tab.
    EXPECT_EQ(Sheets[2]->TabIndex(), 1);
    Pages->SetFocus();
    tk::PressKey(VK_RIGHT);
    EXPECT_EQ(Pages->ActivePage(), Sheets[2]);
    PressAlt('G');
    EXPECT_EQ(Pages->ActivePage(), Sheets[0]) << "the accelerator of a tab";
    // The prefix test skips the "changing from" entries. The seven turns are three with Ctrl+Tab,
    // two with Ctrl+Shift+Tab, one with the right arrow and one with Alt+G.
    EXPECT_EQ(std::count_if(Log.begin(), Log.end(), [](const std::string& s) { return s.rfind("change to", 0) == 0; }),
              7);
}

TEST_F(ContainerTest, FreeingAPageTakesItOutAndShowsAnother) {
    MakePages();
    Pages->SetActivePage(Sheets[1]);
    // Frees the active page, so a replacement must be picked: the one after it, Sheet2, and not
    // Sheet0. Sheets[1] dangles from here on and must not be used again.
    Sheets[1]->Free();
    EXPECT_EQ(Pages->PageCount(), 2);
    EXPECT_EQ(Pages->ActivePage(), Sheets[2]);
    EXPECT_TRUE(Sheets[2]->Visible());
    // Moving Sheet2 to the front pushes Sheet0 from index 0 to 1.
    Sheets[2]->SetPageIndex(0);
    EXPECT_EQ(Pages->Pages(0), Sheets[2]);
    EXPECT_EQ(Sheets[0]->PageIndex(), 1);
}

TEST_F(ContainerTest, AScrollBoxScrollsItsChildrenIntoView) {
    auto* box = Make<TScrollBox>("ScrollBox1", Bounds(10, 10, 200, 150));
    auto* far = Make<TPanel>("Far", Bounds(10, 400, 100, 50), box);
    EXPECT_TRUE(box->FrameScrollBars().Visible(true));
    EXPECT_FALSE(box->FrameScrollBars().Visible(false));
    // The range reaches the lowest child's bottom edge, 400 + 50. The panel ends at 110 across,
    // well within the width of 200, so only the vertical bar appears.
    EXPECT_EQ(box->VertScrollBar()->Range(), 450);
    box->VertScrollBar()->SetPosition(100);
    EXPECT_EQ(far->Top(), 300) << "the children move up";
    // Scrolls just far enough for the panel's bottom to meet the bottom of the client area. The
    // panel is also the lowest child, so the position kept below is the furthest the box can
    // scroll.
    box->ScrollInView(far);
    EXPECT_EQ(far->Top() + far->Height(), box->ClientHeight());
    Integer position = box->VertScrollBar()->Position();
    // The frame's bar: a click below the thumb pages down, at the end it stops.
    TRect bar = box->FrameScrollBars().BarRect(true);
    TRect window;
    GetWindowRect(box->Handle(), window);
    box->VertScrollBar()->SetPosition(0);
    // BarRect is relative to the window and not to the client area, so the window's screen origin
    // is added. The point 8 pixels above the bar's lower end hits the arrow button, hence a move
    // of 8 and not a page.
    tk::Click(TPoint{window.Left + bar.Left + 8, window.Top + bar.Bottom - 8});
    EXPECT_EQ(box->VertScrollBar()->Position(), 8) << "the arrow scrolls by Increment";
    box->SetFocus();
    // Twenty notches are meant to overshoot, so the position must stop at the end reached earlier
    // by ScrollInView.
    tk::Wheel(tk::ScreenPoint(box), -WHEEL_DELTA * 20);
    EXPECT_EQ(box->VertScrollBar()->Position(), position) << "never past the end";
    // Top is in scrolled coordinates, so the new value is relative to the present one: the
    // unscrolled top goes from 400 to 50. The panel then ends at 100, inside the box, and the
    // position falls back to 0.
    far->SetTop(far->Top() - 350);
    EXPECT_FALSE(box->FrameScrollBars().Visible(true)) << "everything fits again";
    EXPECT_EQ(box->VertScrollBar()->Position(), 0);
    EXPECT_EQ(far->Top(), 400 - 350) << "scrolled back to the start";
}

TEST_F(ContainerTest, APanelsChildrenAlignInsideItsBevelsAndBorder) {
    auto* panel = Make<TPanel>("Panel1", Bounds(10, 10, 200, 100));
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    panel->SetBorderWidth(3);
    auto* inside = Make<TPanel>("Inside", {}, panel);
    inside->SetAlign(alClient);
    // Each side loses 2 for the outer bevel, 3 for the border and 2 for the inner bevel, 7 in all,
    // leaving 7 to 193 across and 7 to 93 down. The border lies between the bevels, so the inner
    // one begins at pixel 5, which is sampled below.
    EXPECT_EQ(inside->BoundsRect(), (TRect{7, 7, 193, 93}));
    EXPECT_EQ(PixelAt(panel, {0, 0}), ColorToRGB(clBtnHighlight)) << "the raised outer bevel";
    EXPECT_EQ(PixelAt(panel, {5, 5}), ColorToRGB(clBtnShadow)) << "the lowered inner bevel";
}

TEST_F(ContainerTest, ToolButtonsClickCheckAndExcludeEachOtherInAGroup) {
    auto* images = new TImageList(Form);
    TBitmap strip;
    strip.SetSize(32, 16);
    strip.Canvas()->FillSolidRect({0, 0, 16, 16}, clRed);
    strip.Canvas()->FillSolidRect({16, 0, 32, 16}, clBlue);
    // The 32-pixel strip is split into two images, red at index 0 and blue at index 1. Only the
    // first button uses the red one, which the pixel checks rely on.
    images->Add(&strip, nullptr);
    auto* bar = Make<TToolBar>("ToolBar1", {});
    bar->SetImages(images);
    bar->SetFlat(true);
    const TToolButtonStyle styles[] = {tbsButton, tbsSeparator, tbsCheck, tbsCheck, tbsCheck};
    std::vector<TToolButton*> buttons;
    for (int i = 0; i < 5; ++i) {
        auto* b = Make<TToolButton>("Tool" + std::to_string(i), {}, bar);
        b->SetStyle(styles[i]);
        b->SetImageIndex(i == 0 ? 0 : 1);
        // The last two check buttons form the group. Button 2 has the same style but stays outside
        // it, so it can be released by a second click while the grouped ones cannot.
        b->SetGrouped(i >= 3);
        buttons.push_back(b);
    }
    EXPECT_EQ(bar->Align(), alTop);
    // Buttons are 23 pixels wide and the separator 8, which puts the button after it at 23 + 8 =
    // 31.
    EXPECT_EQ(buttons[1]->Left(), 23);
    EXPECT_EQ(buttons[1]->Width(), 8);
    EXPECT_EQ(buttons[2]->Left(), 31);
    EXPECT_EQ(buttons[0]->Top(), 2);
    int clicks = 0;
    buttons[0]->OnClick = [&](TObject*) { ++clicks; };
    tk::Click(buttons[0]);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(buttons[0]->Down());
    tk::Click(buttons[2]);
    EXPECT_TRUE(buttons[2]->Down());
    tk::Click(buttons[2]);
    EXPECT_FALSE(buttons[2]->Down());
    tk::Click(buttons[3]);
    tk::Click(buttons[4]);
    EXPECT_FALSE(buttons[3]->Down()) << "grouped buttons exclude each other";
    EXPECT_TRUE(buttons[4]->Down());
    tk::Click(buttons[4]);
    EXPECT_TRUE(buttons[4]->Down()) << "a group stays with one down";
    EXPECT_EQ(PixelAt(buttons[0], {11, 11}), ColorToRGB(clRed)) << "the image shows";
    buttons[0]->SetEnabled(false);
    EXPECT_NE(PixelAt(buttons[0], {11, 11}), ColorToRGB(clRed)) << "greyed out when disabled";
    tk::MouseMove(buttons[2], {5, 5});
    EXPECT_TRUE(buttons[2]->Hot());
    // The bar must drop its reference when the list is freed, or its next painting would use a
    // deleted object.
    images->Free();
    EXPECT_EQ(bar->Images(), nullptr);
}

TEST_F(ContainerTest, AToolBarWrapsButtonsThatDoNotFit) {
    auto* bar = Make<TToolBar>("ToolBar1", {});
    // Leaves room for a second row. Twenty buttons of 23 pixels need 460, more than the bar has,
    // so the last one wraps to the row 22 pixels lower.
    bar->SetHeight(60);
    for (int i = 0; i < 20; ++i) Make<TToolButton>("Tool" + std::to_string(i), {}, bar);
    auto* last = bar->Buttons(19);
    EXPECT_EQ(last->Top(), 2 + 22);
    EXPECT_LE(last->Left() + last->Width(), bar->ClientWidth());
    bar->SetWrapable(false);
    EXPECT_EQ(last->Top(), 2);
}

TEST_F(ContainerTest, TheStatusBarsLastPanelReachesTheEndAndTheGripSizesTheForm) {
    auto* bar = Make<TStatusBar>("StatusBar1", {});
    EXPECT_EQ(bar->Align(), alBottom);
    EXPECT_EQ(bar->Top() + bar->Height(), Form->ClientHeight());
    TStatusPanel* first = bar->Panels()->Add();
    first->SetWidth(100);
    first->SetText("Ready");
    bar->Panels()->Add()->SetText("Rest");
    tk::ProcessMessages();
    EXPECT_TRUE(bar->GripShown());
    EXPECT_EQ(bar->PanelRect(0), (TRect{0, 2, 100, bar->ClientHeight()}));
    // The second panel starts 2 pixels after the first one's right edge at 100. Being the last, it
    // runs to the grip, which takes the final 16 pixels.
    EXPECT_EQ(bar->PanelRect(1).Left, 102);
    EXPECT_EQ(bar->PanelRect(1).Right, bar->ClientWidth() - 16) << "up to the grip";
    TRect before = Form->BoundsRect();
    // Starts 4 pixels inside the corner, within the grip, and moves by 46 + 4 = 50 across and 26 +
    // 4 = 30 down, exactly the growth expected of the form.
    tk::Drag(tk::ScreenPoint(bar, {bar->ClientWidth() - 4, bar->ClientHeight() - 4}),
             tk::ScreenPoint(bar, {bar->ClientWidth() + 46, bar->ClientHeight() + 26}));
    EXPECT_EQ(Form->Width(), before.Width() + 50);
    EXPECT_EQ(Form->Height(), before.Height() + 30);
    EXPECT_EQ(bar->PanelRect(1).Right, bar->ClientWidth() - 16);
    std::vector<std::string> drawn;
    first->SetStyle(psOwnerDraw);
    bar->OnDrawPanel = [&](TStatusBar*, TStatusPanel* panel, const TRect& r) {
        drawn.push_back(panel->Text() + " " + std::to_string(r.Width()));
    };
    bar->Repaint();
    // Only the owner-drawn panel reaches the handler, so "Rest" is absent. The rectangle passed is
    // 2 pixels narrower than the panel's 100.
    EXPECT_EQ(drawn, (std::vector<std::string>{"Ready 98"}));
    Form->SetBorderStyle(bsDialog);
    EXPECT_FALSE(bar->GripShown()) << "a dialog cannot be sized";
}

TEST_F(ContainerTest, AnImageListKeepsImagesOfItsSizeWithTheirTransparency) {
    TImageList images(nullptr);
    images.SetWidth(8);
    images.SetHeight(8);
    int changes = 0;
    TChangeLink link;
    link.OnChange = [&](TObject*) { ++changes; };
    // Registered after the size is set, so the two size changes above are not counted.
    images.RegisterChanges(&link);
    TBitmap strip, mask;
    strip.SetSize(24, 8);
    strip.Canvas()->FillSolidRect({0, 0, 24, 8}, clYellow);
    mask.SetSize(24, 8);
    mask.Canvas()->FillSolidRect({0, 0, 24, 8}, clBlack);
    // Only a 2 by 2 corner of the first image is white in the mask. Pixel 0, 0 of image 0 is
    // therefore see-through, while 4, 4 is drawn.
    mask.Canvas()->FillSolidRect({0, 0, 2, 2}, clWhite);
    EXPECT_EQ(images.Add(&strip, &mask), 0);
    EXPECT_EQ(images.Count(), 3) << "one image per 8 pixels across";
    TBitmap small;
    small.SetSize(4, 4);
    try {
        images.Add(&small, nullptr);
        // Reached only if Add accepts a bitmap smaller than one image; the exception is expected
        // to skip it.
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Invalid image size");
    }
    TBitmap out;
    out.SetSize(8, 8);
    out.Canvas()->FillSolidRect({0, 0, 8, 8}, clNavy);
    images.Draw(*out.Canvas(), 0, 0, 0);
    EXPECT_EQ(out.Canvas()->Pixels(0, 0), clNavy) << "white in the mask is transparent";
    EXPECT_EQ(out.Canvas()->Pixels(4, 4), clYellow);
    out.Canvas()->FillSolidRect({0, 0, 8, 8}, clNavy);
    images.Draw(*out.Canvas(), 0, 0, 1, false);
    EXPECT_EQ(out.Canvas()->Pixels(4, 4), clNavy) << "disabled, a light image leaves no mark";
    TBitmap copy;
    images.GetBitmap(2, &copy);
    EXPECT_EQ(copy.Width(), 8);
    EXPECT_EQ(copy.Canvas()->Pixels(5, 5), clYellow);
    images.Delete(0);
    EXPECT_EQ(images.Count(), 2);
    images.SetWidth(16);
    EXPECT_EQ(images.Count(), 0) << "a new size empties the list";
    // The three notifications come from the successful Add, the Delete and the change of width.
    // The rejected bitmap sends none.
    EXPECT_EQ(changes, 3);
    try {
        images.Delete(0);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (0)");
    }
}
