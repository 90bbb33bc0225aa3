// TButton in dialogs, check boxes with three states, radio buttons in groups, and labels
// with accelerators.

#include "stdctrls_fixture.h"
#include "ui/stdctrls/button.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/memo.h"

using namespace stdtest;

namespace {

// A dialog: an edit, a memo, OK (default, mrOk) and Cancel (cancel, mrCancel).
TForm* MakeDialog() {
    // The form has no owner, so the caller must Free it; the controls are owned by the form and go
    // with it. Their creation order, Name, Notes, OK, Cancel, is also the tab order that the tests
    // count on.
    auto* dialog = new TForm(nullptr);
    dialog->SetName("Dialog");
    dialog->SetCaption("Dialog");
    dialog->SetBorderStyle(bsDialog);
    dialog->SetPosition(poScreenCenter);
    dialog->SetClientWidth(260);
    dialog->SetClientHeight(150);
    auto make = [&](TWinControl* c, const char* name, TRect r) {
        c->SetName(name);
        c->SetParent(dialog);
        c->SetBoundsRect(r);
    };
    make(new TEdit(dialog), "Name", Bounds(10, 10, 150, 21));
    auto* memo = new TMemo(dialog);
    make(memo, "Notes", Bounds(10, 40, 150, 60));
    auto* ok = new TButton(dialog);
    make(ok, "OK", Bounds(170, 10, 75, 25));
    ok->SetCaption("OK");
    // Default makes Enter press this button from controls that do not use the key themselves; the
    // modal result is what then ends ShowModal.
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = new TButton(dialog);
    make(cancel, "Cancel", Bounds(170, 40, 75, 25));
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    return dialog;
}

} // namespace

TEST(ButtonDialog, EnterEscapeSpaceAndClicksGiveTheModalResult) {
    tk::TTestSession session;
    // Act runs while the dialog is modal and has to bring about its closing; Result is what
    // ShowModal must then return.
    struct TCase {
        const char* What;
        std::function<void(TForm&)> Act;
        int Result;
    } cases[] = {
        {"Enter in the edit goes to the default button", [](TForm&) { tk::PressKey(VK_RETURN); }, mrOk},
        {"Escape goes to the cancel button", [](TForm&) { tk::PressKey(VK_ESCAPE); }, mrCancel},
        {"Enter on a focused button is that button's",
         [](TForm& f) {
             // Focus starts in the edit, so three tabs pass the memo and OK and reach Cancel.
             // Enter must now give mrCancel although OK is the default button.
             tk::PressKey(VK_TAB);
             tk::PressKey(VK_TAB);
             tk::PressKey(VK_TAB);
             EXPECT_EQ(f.ActiveControl()->Name(), "Cancel");
             tk::PressKey(VK_RETURN);
         },
         mrCancel},
        {"Space presses the focused button",
         [](TForm& f) {
             static_cast<TButton*>(tk::FindControl(f, "OK"))->SetFocus();
             tk::PressKey(VK_SPACE);
         },
         mrOk},
        {"a click", [](TForm& f) { tk::Click(tk::FindControl(f, "Cancel")); }, mrCancel},
        {"a memo that wants returns keeps Enter and Escape; without WantReturns Enter is the dialog's",
         [](TForm& f) {
             auto* memo = static_cast<TMemo*>(tk::FindControl(f, "Notes"));
             tk::Click(memo);
             tk::PressKey(VK_RETURN);
             tk::PressKey(VK_ESCAPE);
             // The text "\r\n" is one empty line, since a closing line break does not start
             // another one.
             EXPECT_EQ(memo->Lines()->Count(), 1);
             EXPECT_EQ(memo->Text(), "\r\n");
             // Still mrNone: neither key has reached the dialog's buttons so far.
             EXPECT_EQ(f.ModalResult(), mrNone);
             memo->SetWantReturns(false);
             tk::PressKey(VK_RETURN);
         },
         mrOk},
    };
    for (const TCase& c : cases) {
        TForm* dialog = MakeDialog();
        // Must be set up before ShowModal, which does not return until the dialog closes.
        tk::WhenModal([&](TForm& f) { c.Act(f); });
        EXPECT_EQ(dialog->ShowModal(), c.Result) << c.What;
        dialog->Free();
    }
}

TEST(ButtonDialog, TheDefaultFrameMovesToTheFocusedButton) {
    tk::TTestSession session;
    TForm* dialog = MakeDialog();
    dialog->Show();
    // Lets the shown window handle its pending messages before its picture is taken.
    tk::ProcessMessages();
    auto* ok = static_cast<TButton*>(tk::FindControl(*dialog, "OK"));
    auto* cancel = static_cast<TButton*>(tk::FindControl(*dialog, "Cancel"));
    auto* name = static_cast<TEdit*>(tk::FindControl(*dialog, "Name"));
    name->SetFocus();
    // With the focus in an edit, the default button is the active one.
    EXPECT_TRUE(ok->Active());
    EXPECT_FALSE(cancel->Active());
    TColor frame = ColorToRGB(clWindowFrame);
    // Reads the colour of the button's top left pixel, where the frame is drawn. Subtracting the
    // window's origin from the screen position gives the pixel's place in the captured surface,
    // and the shifts take red, green and blue from a 32-bit cairo pixel. The value is copied out
    // before the surface is destroyed, which would free the memory that row points into.
    auto corner = [&](TButton* b) {
        cairo_surface_t* s = tk::CaptureFormSurface(dialog);
        TPoint p = b->ClientToScreen({0, 0});
        TRect bounds = tk::WindowOf(dialog)->Bounds();
        auto* row = cairo_image_surface_get_data(s) + (p.Y - bounds.Top) * cairo_image_surface_get_stride(s);
        std::uint32_t v = reinterpret_cast<std::uint32_t*>(row)[p.X - bounds.Left];
        cairo_surface_destroy(s);
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    };
    EXPECT_EQ(corner(ok), frame);
    EXPECT_NE(corner(cancel), frame);
    cancel->SetFocus();
    EXPECT_FALSE(ok->Active());
    EXPECT_NE(corner(ok), frame);
    EXPECT_EQ(corner(cancel), frame);
    // Leaving the buttons hands the frame back to the default one.
    name->SetFocus();
    EXPECT_EQ(corner(ok), frame);
    dialog->Free();
}

class ButtonTest : public TFormFixture {};

// A plain container.
class TBox : public TCustomControl {
public:
    // The style lets the box be the parent of other controls, which the radio button test needs
    // for a second group.
    explicit TBox(TComponent* owner) : TCustomControl(owner) { FControlStyle.Include(csAcceptsControls); }
};

TEST_F(ButtonTest, APressFollowsThePointerAndReleasingOutsideIsNoClick) {
    auto* button = Make<TButton>("Button1", Bounds(10, 10, 75, 25));
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    tk::MouseDown(tk::ScreenPoint(button));
    EXPECT_TRUE(button->Pressed());
    EXPECT_TRUE(button->Focused());
    // The button is 75 wide, so x = 200 lies outside. It comes up but goes on following the mouse,
    // and moving back in presses it again.
    tk::MouseMove(tk::ScreenPoint(button, {200, 10}));
    EXPECT_FALSE(button->Pressed());
    tk::MouseMove(tk::ScreenPoint(button, {10, 10}));
    EXPECT_TRUE(button->Pressed());
    tk::MouseMove(tk::ScreenPoint(button, {-50, 10}));
    // Releasing outside ends the press without a click.
    tk::MouseUp(tk::ScreenPoint(button, {-50, 10}));
    EXPECT_EQ(clicks, 0);
    tk::Click(button);
    EXPECT_EQ(clicks, 1);
    tk::DblClick(button);
    EXPECT_EQ(clicks, 3) << "each press of a double click is a click";
    // Space goes to this button because the earlier clicks gave it the focus.
    tk::PressKey(VK_SPACE);
    EXPECT_EQ(clicks, 4);
    button->SetEnabled(false);
    tk::Click(button);
    EXPECT_EQ(clicks, 4);
}

TEST_F(ButtonTest, AThreeStateCheckBoxCyclesThroughGrayed) {
    auto* box = Make<TCheckBox>("CheckBox1", Bounds(10, 10, 120, 17));
    box->SetCaption("&Bold");
    std::vector<TCheckBoxState> seen;
    // Records the state as OnClick sees it, so the list also shows that the state changes before
    // the event.
    box->OnClick = [&](TObject*) { seen.push_back(box->State()); };
    tk::Click(box);
    tk::Click(box);
    EXPECT_EQ(box->State(), cbUnchecked) << "without AllowGrayed two states";
    box->SetAllowGrayed(true);
    tk::Click(box);
    tk::Click(box);
    tk::PressKey(VK_SPACE);
    tk::PressKey(VK_SPACE);
    // The first two entries come from before AllowGrayed. After it the cycle is checked, grayed,
    // unchecked, and then checked again, with the mouse and the space bar taking the same steps.
    EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbChecked, cbGrayed, cbUnchecked, cbChecked}));
    EXPECT_TRUE(box->Checked());
    box->SetChecked(false);
    EXPECT_EQ(seen.back(), cbUnchecked) << "a change from code clicks too";
    auto* edit = Make<TEdit>("Edit1", Bounds(10, 40, 100, 21));
    // Takes the focus away, so that the accelerator has to bring it back.
    tk::Click(edit);
    PressAlt('B');
    EXPECT_TRUE(box->Focused());
    EXPECT_EQ(box->State(), cbChecked) << "the accelerator focuses and toggles";
    EXPECT_TRUE(Shows(box, clWindowText)) << "the check mark shows";
}

TEST_F(ButtonTest, RadioButtonsOfOneParentExcludeEachOtherAndArrowsMoveTheCheck) {
    TRadioButton* radios[3];
    const char* names[] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        radios[i] = Make<TRadioButton>(names[i], Bounds(10, 10 + 20 * i, 100, 17));
        radios[i]->SetCaption(names[i]);
    }
    auto* holder = Make<TBox>("Holder", Bounds(200, 10, 120, 60));
    // Its parent is the box and not the form, so checks among the three radios must leave it
    // alone.
    auto* other = Make<TRadioButton>("Elsewhere", Bounds(5, 5, 100, 17), holder);
    other->SetChecked(true);
    std::vector<std::string> clicks;
    for (auto* r : radios) r->OnClick = [&clicks](TObject* s) { clicks.push_back(static_cast<TComponent*>(s)->Name()); };
    tk::Click(radios[1]);
    EXPECT_TRUE(radios[1]->Checked());
    EXPECT_TRUE(radios[1]->TabStop());
    // Clicking a button that is already checked adds no event: the list below has a single Green
    // before Red.
    tk::Click(radios[1]);
    tk::Click(radios[0]);
    EXPECT_FALSE(radios[1]->Checked());
    // The tab stop follows the check, so Tab enters the group at the checked button.
    EXPECT_FALSE(radios[1]->TabStop());
    EXPECT_TRUE(other->Checked()) << "another parent is another group";
    // From Red the arrow moves focus and check to Green together and raises OnClick, as the third
    // entry of the list shows.
    tk::PressKey(VK_DOWN);
    EXPECT_TRUE(radios[1]->Focused());
    EXPECT_TRUE(radios[1]->Checked());
    tk::PressKey(VK_DOWN);
    EXPECT_TRUE(radios[2]->Checked());
    EXPECT_EQ(clicks, (std::vector<std::string>{"Green", "Red", "Green", "Blue"}));
}

TEST_F(ButtonTest, ALabelAcceleratorFocusesItsFocusControl) {
    auto* label = Make<TLabel>("Label1", {});
    label->SetBounds(10, 10, 0, 0);
    label->SetCaption("&Name:");
    auto* name = Make<TEdit>("NameEdit", Bounds(60, 10, 100, 21));
    auto* other = Make<TEdit>("Other", Bounds(60, 40, 100, 21));
    auto* button = Make<TButton>("Go", Bounds(60, 70, 75, 25));
    label->SetFocusControl(name);
    tk::Click(other);
    PressAlt('N');
    EXPECT_TRUE(name->Focused());
    button->SetFocus();
    // With a button focused the letter is not needed as input, so it serves as the accelerator
    // without Alt.
    tk::TypeText("n");
    EXPECT_TRUE(name->Focused()) << "a plain letter works where the focused control takes no characters";
    other->SetFocus();
    // An edit takes the letter as text, and the focus stays where it is.
    tk::TypeText("n");
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(other->Text(), "n");
    // The ampersand is now plain text, so Alt+N has nothing to act on.
    label->SetShowAccelChar(false);
    PressAlt('N');
    EXPECT_TRUE(other->Focused());
    // The label still refers to the edit at this point and must not keep a dangling pointer.
    name->Free();
    EXPECT_EQ(label->FocusControl(), nullptr) << "freeing the target clears the reference";
}

TEST_F(ButtonTest, AnAutoSizedLabelFitsItsTextAndARightAlignedOneKeepsItsRightEdge) {
    auto* label = Make<TLabel>("Label1", Bounds(100, 10, 50, 30));
    label->SetCaption("Customer");
    Integer width = label->Width();
    EXPECT_GT(width, 30);
    EXPECT_EQ(label->Height(), 13);
    label->SetCaption("Customer name");
    EXPECT_GT(label->Width(), width);
    label->SetAlignment(taRightJustify);
    Integer right = label->Left() + label->Width();
    // The shorter text narrows the label, so Left has to grow by the same amount to hold the right
    // edge.
    label->SetCaption("Id");
    EXPECT_EQ(label->Left() + label->Width(), right);
    // Sizing is off while the bounds and the text are set, so that the width of 60 stays as the
    // limit for wrapping. Turning it on again then fits the label within that width.
    label->SetAutoSize(false);
    label->SetWordWrap(true);
    label->SetBounds(10, 50, 60, 60);
    label->SetCaption("one two three four");
    label->SetAutoSize(true);
    // One line is 13 high, as checked above, so 26 means at least two lines.
    EXPECT_GE(label->Height(), 13 * 2) << "wrapped onto several lines";
    EXPECT_LE(label->Width(), 60);
}
