// What descendants override is called as the classic framework calls it, and the options
// that only show (layouts, transparency, hidden selections) paint as they say.

#include "stdctrls_fixture.h"
#include "ui/stdctrls/bevel.h"
#include "ui/stdctrls/button.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/combobox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/groupbox.h"
#include "ui/stdctrls/imglist.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/listbox.h"
#include "ui/stdctrls/statusbar.h"
#include "ui/stdctrls/toolbar.h"

using namespace stdtest;

namespace {

// A descendant that keeps what its virtual hooks saw.
class THookedEdit : public TEdit {
public:
    using TEdit::TEdit;
    // The hooks in the order they ran, each with the text or key it saw, so one comparison checks
    // both order and content.
    std::vector<std::string> Calls;

protected:
    // Noted before the inherited call, which fires OnChange. Text() already holds the new text
    // here.
    void Change() override {
        Calls.push_back("Change " + Text());
        TEdit::Change();
    }
    void KeyPress(char32_t& key) override {
        Calls.push_back(std::string("KeyPress ") + static_cast<char>(key));
        // The key comes by reference, and 0 swallows it: the inherited KeyPress gets nothing to
        // insert, so no Change follows.
        if (key == U'-') key = 0;  // no minus signs here
        TEdit::KeyPress(key);
    }
    void CreateWnd() override {
        Calls.push_back("CreateWnd");
        TEdit::CreateWnd();
    }
};

// Counts and passes on, so the list still behaves like a plain one and its events still fire.
class THookedList : public TListBox {
public:
    using TListBox::TListBox;
    int Clicks = 0;
    int DoubleClicks = 0;

protected:
    void Click() override {
        ++Clicks;
        TListBox::Click();
    }
    void DblClick() override {
        ++DoubleClicks;
        TListBox::DblClick();
    }
};

// Replaces the click instead of adding to it, to show how much of a button's effect hangs on the
// inherited method.
class THookedButton : public TButton {
public:
    using TButton::TButton;
    int Clicks = 0;
    void Click() override {
        ++Clicks;
        // Not calling the inherited Click: no OnClick and no ModalResult.
    }
};

class HooksTest : public TFormFixture {};

} // namespace

TEST_F(HooksTest, EditChangeKeyPressAndCreateWndAreCalledOnTheirOccasions) {
    auto* edit = new THookedEdit(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 10, 100, 21);
    tk::ProcessMessages();
    // One window for the parent and the bounds together: moving the control does not make it anew.
    EXPECT_EQ(edit->Calls, (std::vector<std::string>{"CreateWnd"}));
    // Leaves just the typing for the next comparison.
    edit->Calls.clear();
    int events = 0;
    edit->OnChange = [&](TObject*) { ++events; };
    // The click brings the focus, without which the typed text would not reach the edit.
    tk::Click(edit);
    tk::TypeText("4-2");
    EXPECT_EQ(edit->Text(), "42");
    // Three keys but two changes: the minus is seen by KeyPress and stopped there, so the text
    // goes from "4" straight to "42".
    EXPECT_EQ(edit->Calls, (std::vector<std::string>{"KeyPress 4", "Change 4", "KeyPress -", "KeyPress 2", "Change 42"}));
    EXPECT_EQ(events, 2) << "the inherited Change fires OnChange";
}

TEST_F(HooksTest, ListClickComesFromTheSelectionChangeAndButtonClickFromThePress) {
    auto* list = new THookedList(Form);
    list->SetParent(Form);
    list->SetBounds(10, 10, 100, 100);
    list->Items()->SetCommaText("a,b,c");
    tk::ProcessMessages();
    list->SetItemIndex(1);
    EXPECT_EQ(list->Clicks, 0) << "selecting from code is no click";
    // Row 0 is hit while row 1 is selected, so the selection moves and counts as the first click.
    // The down arrow then moves it back to row 1 and counts as the second.
    tk::Click(list, {5, 3});
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(list->Clicks, 2);
    // Comes after the check on Clicks, because the presses of a double click may count as clicks
    // too.
    tk::DblClick(tk::ScreenPoint(list, {5, 3}));
    EXPECT_EQ(list->DoubleClicks, 1);

    auto* button = new THookedButton(Form);
    button->SetParent(Form);
    button->SetBounds(150, 10, 75, 25);
    // The inherited Click would hand this result to the form. The override leaves it out, so the
    // form's result must stay mrNone.
    button->SetModalResult(mrOk);
    bool clicked = false;
    button->OnClick = [&](TObject*) { clicked = true; };
    // Also gives the button the focus, so that the space bar presses it next.
    tk::Click(button);
    tk::PressKey(VK_SPACE);
    EXPECT_EQ(button->Clicks, 2);
    EXPECT_FALSE(clicked);
    EXPECT_EQ(Form->ModalResult(), mrNone);
}

TEST_F(HooksTest, ARadioGroupsItemIndexFollowsItsButtonsAndClicks) {
    auto* group = Make<TRadioGroup>("RadioGroup1", Bounds(10, 10, 200, 90));
    group->SetCaption("&Size");
    group->Items()->SetCommaText("Small,Medium,Large,Huge");
    int clicks = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    // ASSERT, because the lines below reach for buttons by index and make no sense with fewer.
    ASSERT_EQ(group->ButtonCount(), 4);
    tk::Click(group->Buttons(2));
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_EQ(clicks, 1);
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(group->ItemIndex(), 3) << "the arrows move the check";
    group->SetItemIndex(0);
    // The mouse, the arrow and the assignment make three. A list box differs: there, selecting
    // from code is no click.
    EXPECT_EQ(clicks, 3) << "a change from code clicks too";
    EXPECT_TRUE(group->Buttons(0)->Checked());
    EXPECT_FALSE(group->Buttons(3)->Checked());
    group->SetColumns(2);
    // Four buttons in two columns make two rows, filled downwards: 0 and 1 on the left, 2 and 3 on
    // the right. Button 2 is thus level with button 0 and one column, (200 - 10) / 2 = 95 pixels,
    // further right.
    EXPECT_EQ(group->Buttons(2)->Left(), group->Buttons(0)->Left() + (200 - 10) / 2);
    EXPECT_EQ(group->Buttons(2)->Top(), group->Buttons(0)->Top());
    // The last button goes with its item. It is not the checked one, so the check stays on button
    // 0.
    group->Items()->Delete(3);
    EXPECT_EQ(group->ButtonCount(), 3);
    auto* edit = Make<TEdit>("Edit1", Bounds(10, 150, 100, 21));
    // Takes the focus out of the group first; otherwise the accelerator would have nothing to
    // prove.
    tk::Click(edit);
    PressAlt('S');
    EXPECT_TRUE(group->Buttons(0)->Focused()) << "the group's accelerator goes to its checked button";
}

TEST_F(HooksTest, LabelLayoutAndTransparencyShowOnTheScreen) {
    Form->SetColor(clTeal);
    auto* label = Make<TLabel>("Label1", {});
    // Keeps the label at 80 x 60, far taller than its text, or the layouts would have no room to
    // differ.
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 80, 60);
    label->SetCaption("H");
    label->SetColor(clYellow);
    // Bold and large, the letter's stems are whole pixels of the text colour.
    label->Font()->SetHeight(-20);
    label->Font()->SetStyle({fsBold});
    label->Font()->SetColor(clBlack);
    // A point to the right of the letter and below it, so it shows background whatever the text
    // does.
    EXPECT_EQ(PixelAt(label, {40, 55}), ColorToRGB(clYellow));
    label->SetTransparent(true);
    EXPECT_EQ(PixelAt(label, {40, 55}), ColorToRGB(clTeal)) << "the form shows through";
    // The text moves down with the layout: look for dark pixels near the top and bottom.
    auto darkRows = [&](Integer from, Integer to) {
        // Rows run from "from" up to but not including "to". The match is exact, so the grey of
        // smoothed edges does not count; the solid stems have to be found.
        for (Integer y = from; y < to; ++y)
            for (Integer x = 0; x < 20; ++x)
                if (PixelAt(label, {x, y}) == ColorToRGB(clBlack)) return true;
        return false;
    };
    EXPECT_TRUE(darkRows(0, 20));
    label->SetLayout(tlBottom);
    EXPECT_FALSE(darkRows(0, 20));
    EXPECT_TRUE(darkRows(40, 60));
    label->SetLayout(tlCenter);
    // A letter about 20 high in 60 rows lies roughly between 20 and 40 when centred, so rows 25 to
    // 34 must meet it and rows 0 to 9 must not.
    EXPECT_TRUE(darkRows(25, 35));
    EXPECT_FALSE(darkRows(0, 10));
}

TEST_F(HooksTest, ASelectionShowsWithoutTheFocusOnlyWithoutHideSelection) {
    auto* edit = Make<TEdit>("Edit1", Bounds(10, 10, 120, 21));
    auto* other = Make<TEdit>("Edit2", Bounds(10, 40, 120, 21));
    edit->SetText("selected");
    edit->SelectAll();
    // Moves the focus away from the edit that holds the selection.
    tk::Click(other);
    EXPECT_FALSE(Shows(edit, clHighlight));
    edit->SetHideSelection(false);
    EXPECT_TRUE(Shows(edit, clHighlight));
    // The focus returns before the selection is set to hide again, so the last check shows that
    // focus outweighs HideSelection.
    edit->SetFocus();
    edit->SetHideSelection(true);
    EXPECT_TRUE(Shows(edit, clHighlight)) << "with the focus the selection always shows";
}

TEST_F(HooksTest, BevelsAndSimpleStatusBarsPaintWhatTheySay) {
    auto* box = Make<TBevel>("Bevel1", Bounds(10, 10, 50, 30));
    // A new bevel is a lowered box: dark at the top left, light at the bottom right. Raising it
    // swaps the two.
    EXPECT_EQ(PixelAt(box, {0, 0}), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(box, {49, 29}), ColorToRGB(clBtnHighlight));
    box->SetStyle(bsRaised);
    EXPECT_EQ(PixelAt(box, {0, 0}), ColorToRGB(clBtnHighlight));
    box->SetShape(bsBottomLine);
    // The line is two pixels high and takes the last two of the 30 rows, 28 and 29. The rest of
    // the control paints nothing, so the corner shows the form's face colour.
    EXPECT_EQ(PixelAt(box, {20, 28}), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(PixelAt(box, {20, 29}), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(box, {0, 0}), ColorToRGB(clBtnFace));

    auto* bar = Make<TStatusBar>("StatusBar1", {});
    bar->Panels()->Add()->SetText("HH");
    bar->Font()->SetColor(clRed);
    // Bold stems are wide enough to hold pixels of the pure text colour, which the search for red
    // relies on.
    bar->Font()->SetStyle({fsBold});
    EXPECT_TRUE(Shows(bar, clRed));
    // Simple mode puts SimpleText in place of the panels. The panel's "HH" still exists but is not
    // painted.
    bar->SetSimplePanel(true);
    EXPECT_FALSE(Shows(bar, clRed)) << "the simple text is empty";
    bar->SetSimpleText("HH");
    EXPECT_TRUE(Shows(bar, clRed));
}

TEST_F(HooksTest, ToolButtonsShowHotAndDisabledImagesWhereGiven) {
    // Makes a list with one picture of a single colour. The form owns it, so it needs no freeing
    // here.
    auto makeList = [&](TColor color) {
        auto* list = new TImageList(Form);
        TBitmap b;
        b.SetSize(16, 16);
        b.Canvas()->FillSolidRect({0, 0, 16, 16}, color);
        list->Add(&b, nullptr);
        return list;
    };
    auto* bar = Make<TToolBar>("ToolBar1", {});
    bar->SetFlat(true);
    bar->SetImages(makeList(clRed));
    bar->SetHotImages(makeList(clLime));
    bar->SetDisabledImages(makeList(clBlue));
    auto* button = Make<TToolButton>("Tool", {}, bar);
    // The same index is used in all three lists, so the colour seen tells which list was drawn
    // from.
    button->SetImageIndex(0);
    TPoint middle{11, 11};
    EXPECT_EQ(PixelAt(button, middle), ColorToRGB(clRed));
    tk::MouseMove(button, {3, 3});
    EXPECT_EQ(PixelAt(button, middle), ColorToRGB(clLime));
    button->SetEnabled(false);
    // The mouse has not left the button, so the disabled picture wins over the hot one.
    EXPECT_EQ(PixelAt(button, middle), ColorToRGB(clBlue));
}

TEST_F(HooksTest, AControlFreedInItsOwnEventHandlerIsGoneCleanly) {
    // Each control frees itself in the handler of what the user does to it.
    auto* edit = Make<TEdit>("Edit1", Bounds(10, 10, 100, 21));
    // The handler is stored in the very control it frees, so Free must be the last thing it does:
    // its captured pointer goes with the control.
    edit->OnChange = [edit](TObject*) { edit->Free(); };
    tk::Click(edit);
    tk::TypeText("x");
    // The pointer is stale by now, so the form is asked by name whether the control has gone from
    // its list.
    EXPECT_EQ(Form->FindComponent("Edit1"), nullptr);

    auto* button = Make<TButton>("Button1", Bounds(10, 40, 75, 25));
    button->OnClick = [button](TObject*) { button->Free(); };
    tk::Click(button);
    EXPECT_EQ(Form->FindComponent("Button1"), nullptr);

    auto* box = Make<TCheckBox>("CheckBox1", Bounds(10, 70, 100, 17));
    box->OnClick = [box](TObject*) { box->Free(); };
    // Moves the focus just after the button that was clicked has gone, so the form has to cope
    // with that as well.
    tk::PressKey(VK_TAB);
    tk::Click(box);
    EXPECT_EQ(Form->FindComponent("CheckBox1"), nullptr);

    auto* list = Make<TListBox>("ListBox1", Bounds(10, 100, 100, 60));
    list->Items()->SetCommaText("a,b");
    list->OnClick = [list](TObject*) { list->Free(); };
    tk::Click(list, {5, 3});
    EXPECT_EQ(Form->FindComponent("ListBox1"), nullptr);

    auto* combo = Make<TComboBox>("ComboBox1", Bounds(10, 170, 100, 21));
    combo->Items()->SetCommaText("a,b");
    combo->SetStyle(csDropDownList);
    combo->OnChange = [combo](TObject*) { combo->Free(); };
    // The click opens the list, Down moves in it and Return accepts. Whichever key fires OnChange,
    // what follows must cope with a combo that is gone.
    tk::Click(combo);
    tk::PressKey(VK_DOWN);
    tk::PressKey(VK_RETURN);
    EXPECT_EQ(Form->FindComponent("ComboBox1"), nullptr);
    // Runs what is still queued, so a late message for a freed control would turn up inside this
    // test.
    tk::ProcessMessages();
}
