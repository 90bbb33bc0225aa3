// The field selection dialog through the headless backend: the form its stored description
// builds, deleting, dragging and moving names, the buttons that follow the list, and
// inserting fields of the dataset from the second copy of the form.

#include <filesystem>
#include <stdlib.h>

#include "db/tables/table.h"
#include "fd_form_fixture.h"
#include "rtl/resources.h"
#include "ui/core/mouse.h"
#include "ui/core/screen.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/menus/winmenu.h"

using namespace fdtest;

namespace {

using TNames = std::vector<std::string>;

// What the Insert key, the Insert button and the popup menu open: the copy, checked and
// closed with OK or Cancel.
struct TInsertCopy {
    // These values are copied out while the copy is open, so the test can check them after the
    // copy has been released.
    TNames Offered;
    TNames Selected;
    std::string Caption;
    TRect Bounds;
    bool ButtonsHidden = false;
    bool MultiSelect = false;
};

// Queues a hook that records the copy and closes it by clicking `button`; `choose` may
// change the selection first.
void WhenInsertCopy(TInsertCopy& seen, const std::string& button,
                    std::function<void(TZVFieldSelectionDialog&)> choose = {}) {
    // The hook runs later, inside the copy's modal loop, so `button` and `choose` are captured by
    // value. `seen` is captured by reference and has to outlive the call that opens the copy.
    tk::WhenModal([&seen, button, choose](TForm& form) {
        // The cast to a reference throws std::bad_cast when some other form opens, such as a
        // message box, so this helper fits only tests that expect the copy.
        auto& copy = dynamic_cast<TZVFieldSelectionDialog&>(form);
        seen.Offered = LinesOf(copy.ListBox->Items());
        seen.Selected = SelectedOf(*copy.ListBox);
        seen.Caption = copy.Caption();
        seen.Bounds = copy.BoundsRect();
        seen.ButtonsHidden = !copy.UpButton->Visible() && !copy.DownButton->Visible() &&
                             !copy.InsertButton->Visible() && !copy.DeleteButton->Visible();
        seen.MultiSelect = copy.ListBox->MultiSelect();
        // The callback runs after everything is recorded, so `seen.Selected` holds the selection
        // the copy opened with, not the one that `choose` leaves.
        if (choose) choose(copy);
        // The click comes last because it ends the modal loop; without it the call that opened the
        // copy would not return.
        tk::Click(tk::FindControl(copy, button));
    });
}

} // namespace

// ---- the form ----

TEST_F(TDialogTest, TheFormIsBuiltFromTheStoredDescriptionOfThePackage) {
    // The lookup fills `module` with the module that holds the form description, which is then
    // compared with the test program's own.
    HMODULE module = 0;
    ASSERT_NE(FindResourceAnyModule("TZVFieldSelectionDialog", RT_FORM, &module), nullptr);
    EXPECT_NE(module, MainInstance()) << "the description is compiled into the package";
    Open({"NAME"});

    EXPECT_EQ(Dialog->Caption(), "Select Fields");
    EXPECT_EQ(Dialog->ClientWidth(), 169);
    EXPECT_EQ(Dialog->ClientHeight(), 256);
    EXPECT_EQ(Dialog->BorderStyle(), bsDialog);
    EXPECT_EQ(Dialog->BorderIcons(), TBorderIcons{biSystemMenu});
    EXPECT_EQ(Dialog->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(Dialog->Font()->Height(), -11);
    EXPECT_TRUE(Dialog->KeyPreview());
    EXPECT_EQ(Dialog->Position(), poScreenCenter);
    EXPECT_EQ(Dialog->Left(), (Screen().Width() - Dialog->Width()) / 2) << "centred on the screen";
    EXPECT_EQ(Dialog->Top(), (Screen().Height() - Dialog->Height()) / 2);
    EXPECT_EQ(Dialog->OnCreate.MethodName(), "FormCreate");
    EXPECT_EQ(Dialog->OnKeyDown.MethodName(), "FormKeyDown");

    // An empty Handler means that no OnClick method is expected: OK and Cancel close the dialog
    // through their ModalResult alone.
    struct TButtonCase {
        const char* Name;
        TBitBtn* Button;
        TRect Bounds;
        const char* Caption;
        TBitBtnKind Kind;
        const char* Handler;
    } buttons[] = {
        {"BitBtn1", Dialog->BitBtn1, Bounds(7, 168, 75, 25), "OK", bkOK, ""},
        {"BitBtn2", Dialog->BitBtn2, Bounds(87, 168, 75, 25), "Cancel", bkCancel, ""},
        {"UpButton", Dialog->UpButton, Bounds(7, 197, 75, 25), "&Up", bkCustom, "UpButtonClick"},
        {"DownButton", Dialog->DownButton, Bounds(87, 197, 75, 25), "&Down", bkCustom, "DownButtonClick"},
        {"InsertButton", Dialog->InsertButton, Bounds(7, 226, 75, 25), "&Insert", bkCustom, "InsertFields1Click"},
        {"DeleteButton", Dialog->DeleteButton, Bounds(87, 226, 75, 25), "D&elete", bkCustom, "DeleteButtonClick"},
    };
    for (const TButtonCase& b : buttons) {
        SCOPED_TRACE(b.Name);
        ASSERT_NE(b.Button, nullptr);
        // The member and the component found by name must be the same object, which shows that
        // loading the form connected the field to the control.
        EXPECT_EQ(b.Button, Dialog->FindComponent(b.Name));
        EXPECT_EQ(b.Button->Parent(), Dialog);
        EXPECT_EQ(b.Button->BoundsRect(), b.Bounds);
        EXPECT_EQ(b.Button->Caption(), b.Caption);
        EXPECT_EQ(b.Button->Kind(), b.Kind);
        EXPECT_EQ(b.Button->OnClick.MethodName(), b.Handler);
        EXPECT_EQ(b.Button->NumGlyphs(), 2);
        if (b.Kind == bkCustom) {
            // Two 16 x 16 pictures; the lower-left pixel gives the transparent colour.
            EXPECT_EQ(b.Button->Glyph()->Width(), 32);
            EXPECT_EQ(b.Button->Glyph()->Height(), 16);
        }
    }
    EXPECT_EQ(Dialog->BitBtn1->ModalResult(), mrOk);
    EXPECT_EQ(Dialog->BitBtn2->ModalResult(), mrCancel);

    ASSERT_NE(Dialog->PopupMenu1, nullptr);
    ASSERT_EQ(Dialog->PopupMenu1->Items()->Count(), 1);
    EXPECT_EQ(Dialog->PopupMenu1->Items()->Items(0), Dialog->InsertFields1);
    EXPECT_EQ(Dialog->InsertFields1->Caption(), "&Insert Fields");
    EXPECT_EQ(Dialog->InsertFields1->OnClick.MethodName(), "InsertFields1Click");

    // FormCreate's list along the top.
    TZVDragDropListBox* list = Dialog->ListBox;
    EXPECT_EQ(list->Owner(), Dialog);
    EXPECT_EQ(list->Parent(), Dialog);
    EXPECT_EQ(list->Align(), alTop);
    // The list ends at 160, which leaves 8 pixels above the first row of buttons at 168.
    EXPECT_EQ(list->BoundsRect(), Bounds(0, 0, 169, 160));
    EXPECT_EQ(list->PopupMenu(), Dialog->PopupMenu1);
    EXPECT_EQ(Dialog->ActiveControl(), list);
    EXPECT_TRUE(list->Focused());
    EXPECT_TRUE(Dialog->AllowedFieldTypes.Empty());
}

namespace {
// Compares sizes before pixels, so the loops never ask `b` for a pixel outside its bounds, and
// stops at the first difference.
bool SamePicture(TBitmap& a, TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y)) return false;
    return true;
}
} // namespace

TEST(FieldSelectionDialog, TheButtonPicturesAreThePackagesOwn) {
    tk::TTestSession session;
    auto* dialog = new TZVFieldSelectionDialog(nullptr);
    struct TCase {
        TBitBtn* Button;
        const char* Resource;
    } cases[] = {{dialog->UpButton, fd_form::UpGlyph},
                 {dialog->DownButton, fd_form::DownGlyph},
                 {dialog->InsertButton, fd_form::InsertGlyph},
                 {dialog->DeleteButton, fd_form::DeleteGlyph}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Resource);
        HMODULE module = 0;
        ASSERT_NE(FindResourceAnyModule(c.Resource, RT_BITMAP, &module), nullptr);
        TBitmap expected;
        expected.LoadFromResourceName(module, c.Resource);
        EXPECT_TRUE(SamePicture(*c.Button->Glyph(), expected));
        // Comparing each glyph with the other three catches two buttons that ended up with the
        // same picture, which the comparison with the resource alone would miss if the resources
        // were alike.
        for (const TCase& other : cases) {
            if (other.Button != c.Button) {
                EXPECT_FALSE(SamePicture(*c.Button->Glyph(), *other.Button->Glyph()));
            }
        }
    }
    dialog->Free();
}

TEST_F(TDialogTest, OkAndCancelCloseTheModalDialog) {
    for (const char* button : {"BitBtn1", "BitBtn2"}) {
        SCOPED_TRACE(button);
        // Each round builds its own dialog in a local variable and frees it itself, so the
        // fixture's Dialog stays null and TearDown has only the dataset to free.
        auto* dialog = new TZVFieldSelectionDialog(nullptr);
        dialog->ListBox->Items()->Add("CITY");
        dialog->SetDataSet(People);
        // The hook is queued before ShowModal, because ShowModal returns only once the hook's
        // click has closed the dialog.
        tk::WhenModal([button](TForm& form) { tk::Click(tk::FindControl(form, button)); });
        EXPECT_EQ(dialog->ShowModal(), std::string(button) == "BitBtn1" ? mrOk : mrCancel);
        dialog->Free();
    }
}

// ---- deleting ----

TEST_F(TDialogTest, DeletingANameSelectsTheOneThatTakesItsPlace) {
    // The selection keeps its index unless that index has gone. Deleting 1 of ID, NAME, CITY moves
    // CITY up to 1, which is then selected; deleting 2 leaves only 0 and 1, so the selection falls
    // back to 1.
    struct TCase {
        int Deleted;
        TNames Left;
        int Selected;
    } cases[] = {{2, {"ID", "NAME"}, 1}, {0, {"NAME", "CITY"}, 0}, {1, {"ID", "CITY"}, 1}};
    for (bool byButton : {false, true}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.Deleted) + (byButton ? " by the button" : " by the key"));
            Open({"ID", "NAME", "CITY"});
            ClickItem(c.Deleted);
            ASSERT_EQ(Selected(), c.Deleted);
            if (byButton) tk::Click(Dialog->DeleteButton);
            else tk::PressKey(VK_DELETE);
            EXPECT_EQ(Names(), c.Left);
            EXPECT_EQ(Selected(), c.Selected);
            // Two names are left, so the last index is 1 and Down is enabled only below it. Insert
            // is enabled because two names are fewer than the dataset's six fields.
            EXPECT_EQ(Buttons(), (std::vector<bool>{c.Selected > 0, c.Selected < 1, true, true}))
                << "the click that follows refreshed the buttons";
            // Open always creates a new dialog, so the old one is freed first. The pointer is
            // cleared so that TearDown does not free it again if a later step leaves the test
            // early.
            Dialog->Free();
            Dialog = nullptr;
        }
    }
}

TEST_F(TDialogTest, DeletingTheLastNameEmptiesTheListAndNothingIsLeftToDelete) {
    Open({"ZIP"});
    ClickItem(0);
    tk::PressKey(VK_DELETE);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(Selected(), -1);
    // Insert remains enabled with an empty list, since it depends on the dataset still having
    // fields to offer; the other three need a name to act on.
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, true, false}));
    // Delete again with nothing there changes nothing.
    tk::PressKey(VK_DELETE);
    // The button is disabled by now, so its handler is called directly to reach the case of an
    // empty list.
    Dialog->DeleteButtonClick(Dialog->DeleteButton);
    EXPECT_TRUE(Names().empty());
}

TEST_F(TDialogTest, DeleteWithNothingSelectedKeepsEveryName) {
    Open({"ID", "NAME"});
    ASSERT_EQ(Selected(), -1);
    tk::PressKey(VK_DELETE);
    // Delete is enabled as long as the list has names, even with none selected, so the handler
    // itself has to cope with index -1.
    tk::Click(Dialog->DeleteButton);
    EXPECT_EQ(Names(), (TNames{"ID", "NAME"}));
}

// The form previews keys to handle Insert and Delete. This checks that the arrow keys still reach
// the list and that moving by key refreshes the buttons as a click does.
TEST_F(TDialogTest, TheListStillMovesWithTheArrowKeys) {
    Open({"ID", "NAME", "CITY"});
    ClickItem(0);
    tk::PressKey(VK_DOWN);
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, true, true}));
}

// ---- dragging ----

TEST_F(TDialogTest, DraggingANameMovesItToTheItemUnderTheDropPoint) {
    // The name is taken out first and then inserted at the row under the drop point. Dragging ID
    // (0) onto CITY (2) leaves NAME, CITY, ZIP; row 2 is now ZIP, so ID goes in before it and ends
    // at index 2.
    struct TCase {
        const char* What;
        int From;
        int OntoItem;  // -1: the empty space below the items
        TNames After;
        int Selected;
    } cases[] = {
        {"below the items", 0, -1, {"NAME", "CITY", "ZIP", "ID"}, 3},
        {"onto an earlier name", 2, 0, {"CITY", "ID", "NAME", "ZIP"}, 0},
        {"onto a later name", 0, 2, {"NAME", "CITY", "ID", "ZIP"}, 2},
        // After taking the first name out the last row is empty: the name goes to the end.
        {"onto the last row", 0, 3, {"NAME", "CITY", "ZIP", "ID"}, 3},
        {"onto itself", 1, 1, {"ID", "NAME", "CITY", "ZIP"}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Open({"ID", "NAME", "CITY", "ZIP"});
        // With -1 the target lies 10 pixels above the bottom of the client area, which has to be
        // below the last of the four rows for the case to mean what it says.
        TPoint to = c.OntoItem >= 0 ? ItemCentre(*Dialog->ListBox, c.OntoItem)
                                    : TPoint{20, Dialog->ListBox->ClientHeight() - 10};
        DragItem(c.From, to);
        EXPECT_FALSE(Dialog->ListBox->Dragging());
        EXPECT_EQ(Names(), c.After);
        EXPECT_EQ(Selected(), c.Selected) << "the dragged name stays selected";
        EXPECT_EQ(Buttons(), (std::vector<bool>{c.Selected > 0, c.Selected < 3, true, true}));
        // The next case needs the original order again, so it starts with a new dialog.
        Dialog->Free();
        Dialog = nullptr;
    }
}

TEST_F(TDialogTest, APressThatMovesLessThanTheDragThresholdIsAClick) {
    Open({"ID", "NAME", "CITY"});
    // The threshold belongs to the shared mouse object, not to the dialog, so the old value is
    // kept and put back.
    Integer saved = Mouse().DragThreshold();
    Integer rowHeight = Dialog->ListBox->RowHeight(0);
    // The next item is nearer than the threshold: no drag, the press only selects.
    Mouse().SetDragThreshold(rowHeight + 4);
    // The two centres are one row height apart, 4 pixels short of the raised threshold: with rows
    // of 13 pixels the mouse moves 13 and the threshold is 17.
    DragItem(0, ItemCentre(*Dialog->ListBox, 1));
    EXPECT_EQ(Names(), (TNames{"ID", "NAME", "CITY"}));
    EXPECT_EQ(Selected(), 0);
    // Restored before the ASSERT below, which would leave the test at once on failure and carry
    // the raised value into later tests.
    Mouse().SetDragThreshold(saved);
    ASSERT_LT(saved, rowHeight);
    DragItem(0, ItemCentre(*Dialog->ListBox, 1));
    // The same movement is now a drag. With ID taken out, row 1 is CITY, so ID goes in between
    // NAME and CITY.
    EXPECT_EQ(Names(), (TNames{"NAME", "ID", "CITY"}));
}

TEST_F(TDialogTest, ANameDroppedOutsideTheListStaysWhereItWas) {
    Open({"ID", "NAME", "CITY"});
    tk::Drag(tk::ScreenPoint(Dialog->ListBox, ItemCentre(*Dialog->ListBox, 0)), tk::ScreenPoint(Dialog->UpButton));
    EXPECT_EQ(Names(), (TNames{"ID", "NAME", "CITY"}));
    EXPECT_FALSE(Dialog->ListBox->Dragging());
}

TEST_F(TDialogTest, TheListTakesNoNamesDraggedFromAnotherList) {
    Open({"ID", "NAME"});
    // The dialog owns the second list, so freeing the dialog in TearDown frees it as well.
    auto* other = new TZVDragDropListBox(Dialog);
    other->SetParent(Dialog);
    other->SetBounds(0, 160, 169, 40);
    other->Items()->Add("ZIP");
    // The second list covers the area from 160 to 200, where the first buttons lie. It has to be
    // in front of them, or the press would land on a button.
    other->BringToFront();
    tk::ProcessMessages();
    tk::Drag(tk::ScreenPoint(other, ItemCentre(*other, 0)), tk::ScreenPoint(Dialog->ListBox, {20, 100}));
    EXPECT_EQ(Names(), (TNames{"ID", "NAME"}));
    // The source must keep its name too: a refused drop neither copies nor moves.
    EXPECT_EQ(LinesOf(other->Items()), (TNames{"ZIP"}));
}

TEST_F(TDialogTest, AfterADragTheMouseAloneSelectsNothing) {
    Open({"ID", "NAME", "CITY"});
    DragItem(0, {20, Dialog->ListBox->ClientHeight() - 10});
    ASSERT_EQ(Names(), (TNames{"NAME", "CITY", "ID"}));
    ASSERT_EQ(Selected(), 2);
    // Moves over two other rows with no button held. If the list still believed a press was going
    // on after the drag, the selection would follow the mouse.
    tk::MouseMove(Dialog->ListBox, ItemCentre(*Dialog->ListBox, 0));
    tk::MouseMove(Dialog->ListBox, ItemCentre(*Dialog->ListBox, 1));
    EXPECT_EQ(Selected(), 2) << "no button is down";
}

// ---- Up and Down, and the buttons ----

TEST_F(TDialogTest, TheButtonsFollowTheSelectionAndTheList) {
    // Up needs an index above 0 and Down an index below the last, here 2. Insert stays enabled at
    // three names for six fields, and Delete because the list has names.
    struct TCase {
        int Clicked;
        std::vector<bool> Buttons;  // Up, Down, Insert, Delete
    } cases[] = {{0, {false, true, true, true}}, {1, {true, true, true, true}}, {2, {true, false, true, true}}};
    Open({"ID", "NAME", "CITY"});
    for (const TCase& c : cases) {
        ClickItem(c.Clicked);
        EXPECT_EQ(Buttons(), c.Buttons) << c.Clicked;
    }
}

TEST_F(TDialogTest, TheButtonsFitTheListWhenTheFormShows) {
    Open({"ID", "NAME"});
    // Nothing selected yet: index -1 is below the last, so Down is enabled (and does nothing).
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, true, true})) << "nothing selected yet";
    tk::Click(Dialog->DownButton);
    EXPECT_EQ(Names(), (TNames{"ID", "NAME"}));
    Dialog->Free();
    Dialog = new TZVFieldSelectionDialog(nullptr);
    Dialog->Show();
    // In an empty list the last index is -1 as well, so -1 is no longer below it and Down is
    // disabled, unlike in the list of two names above.
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false})) << "an empty list without a dataset";
}

TEST_F(TDialogTest, InsertIsEnabledWhileTheListHasFewerNamesThanTheDatasetHasFields) {
    Open({"ID", "NAME", "CITY", "BORN", "NOTES"});
    ClickItem(0);
    EXPECT_TRUE(Dialog->InsertButton->Enabled());
    Dialog->ListBox->Items()->Add("ZIP");
    // Clicking an item refreshes the buttons, so the click comes after the change to the list:
    // five names for six fields enable Insert, six disable it.
    ClickItem(0);
    EXPECT_FALSE(Dialog->InsertButton->Enabled()) << "six names for six field definitions";
    Dialog->SetDataSet(nullptr);
    // Back to five names, so that the count alone would allow Insert and the missing dataset is
    // the only reason left for disabling it.
    Dialog->ListBox->Items()->Delete(5);
    // No click follows this time, so the refresh is asked for directly.
    Dialog->RefreshButtons();
    EXPECT_FALSE(Dialog->InsertButton->Enabled()) << "nothing to insert from without a dataset";
}

TEST_F(TDialogTest, UpAndDownMoveTheSelectedNameAndKeepItSelected) {
    Open({"ID", "NAME", "CITY"});
    ClickItem(1);
    tk::Click(Dialog->UpButton);
    EXPECT_EQ(Names(), (TNames{"NAME", "ID", "CITY"}));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, true, true}));
    // Two steps down from index 0: NAME, ID, CITY becomes ID, NAME, CITY and then ID, CITY, NAME.
    // The second click works only because the first left NAME selected.
    tk::Click(Dialog->DownButton);
    tk::Click(Dialog->DownButton);
    EXPECT_EQ(Names(), (TNames{"ID", "CITY", "NAME"}));
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, true, true}));
    // The accelerators of the captions.
    tk::PressKey('U', {ssAlt});
    EXPECT_EQ(Names(), (TNames{"ID", "NAME", "CITY"}));
    tk::PressKey('D', {ssAlt});
    EXPECT_EQ(Names(), (TNames{"ID", "CITY", "NAME"}));
}

TEST_F(TDialogTest, UpAndDownAtTheEndsOrWithNothingSelectedChangeNothing) {
    Open({"ID", "NAME"});
    // The handlers are called directly because a disabled button would not pass a click on, and
    // the limits must hold inside the handlers too.
    Dialog->UpButtonClick(Dialog->UpButton);
    Dialog->DownButtonClick(Dialog->DownButton);
    EXPECT_EQ(Names(), (TNames{"ID", "NAME"}));
    EXPECT_EQ(Selected(), -1);
    ClickItem(0);
    Dialog->UpButtonClick(Dialog->UpButton);
    EXPECT_EQ(Names(), (TNames{"ID", "NAME"}));
    ClickItem(1);
    Dialog->DownButtonClick(Dialog->DownButton);
    EXPECT_EQ(Names(), (TNames{"ID", "NAME"}));
    EXPECT_EQ(Selected(), 1);
}

// ---- inserting ----

TEST_F(TDialogTest, TheInsertKeyTheButtonAndThePopupMenuOpenTheInsertCopy) {
    Open({"NAME", "CITY"});
    struct TWay {
        const char* What;
        std::function<void()> Open;
    } ways[] = {
        {"the Insert key", [] { tk::PressKey(VK_INSERT); }},
        {"the Insert key on a button",
         [this] {
             // With the focus on Cancel the list does not get the key; the form still does,
             // because KeyPreview lets it see keys before the focused control.
             Dialog->BitBtn2->SetFocus();
             tk::PressKey(VK_INSERT);
         }},
        {"the Insert button", [this] { tk::Click(Dialog->InsertButton); }},
        {"the popup menu",
         [this] {
             // The right click opens the popup menu, whose item rectangle can be read only after
             // that; the click then goes to the centre of its single item.
             tk::Click(Dialog->ListBox, mbRight);
             TRect r;
             // A failed ASSERT leaves only this lambda, not the test. The hook then stays queued
             // and the check for pending hooks below reports it too.
             ASSERT_TRUE(GetMenuItemRect(nullptr, Dialog->PopupMenu1->Items(), 0, r));
             tk::Click(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
         }},
    };
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.What);
        TInsertCopy seen;
        // Queued before the copy is opened, since `way.Open()` does not return until the copy has
        // closed.
        WhenInsertCopy(seen, "BitBtn2");
        way.Open();
        EXPECT_EQ(tk::PendingModalHooks(), 0) << "the copy was shown";
        EXPECT_EQ(seen.Caption, "Insert Fields");
        EXPECT_TRUE(seen.ButtonsHidden);
        EXPECT_TRUE(seen.MultiSelect);
        // The copy lies 50 pixels right of and below the dialog, with the same width. It is 56
        // pixels shorter because the two lower rows of buttons are hidden: a client height of 256
        // becomes 200, and OK and Cancel end at 193.
        EXPECT_EQ(seen.Bounds, Bounds(Dialog->Left() + 50, Dialog->Top() + 50, Dialog->Width(), Dialog->Height() - 56));
        EXPECT_EQ(seen.Offered, (TNames{"ID", "BORN", "NOTES", "ZIP"})) << "every type is allowed";
        EXPECT_EQ(Names(), (TNames{"NAME", "CITY"})) << "Cancel inserts nothing";
    }
    // Released forms are freed when messages are processed, so the queue is run before the forms
    // are counted.
    tk::ProcessMessages();
    EXPECT_EQ(Screen().FormCount(), 1) << "each copy was released";
}

TEST_F(TDialogTest, TheInsertKeyDoesNothingInTheCopy) {
    Open({"NAME"});
    TInsertCopy seen;
    // A second copy would find no hook waiting and fail the test.
    WhenInsertCopy(seen, "BitBtn2", [](TZVFieldSelectionDialog&) { tk::PressKey(VK_INSERT); });
    tk::PressKey(VK_INSERT);
    EXPECT_EQ(seen.Caption, "Insert Fields");
    EXPECT_EQ(Names(), (TNames{"NAME"}));
}

TEST_F(TDialogTest, InsertOffersTheMissingAllowedFieldsSelectedAndInsertsThemAfterTheSelection) {
    Open({"CITY", "NAME"});
    // An empty set allows every type; once it has members, only those types are offered.
    Dialog->AllowedFieldTypes = {ftString, ftInteger};
    ClickItem(0);
    TInsertCopy seen;
    WhenInsertCopy(seen, "BitBtn1");
    tk::PressKey(VK_INSERT);
    EXPECT_EQ(seen.Offered, (TNames{"ID", "ZIP"})) << "in dataset order; the date and the memo are not allowed";
    EXPECT_EQ(seen.Selected, seen.Offered) << "all pre-selected";
    // CITY is at index 0, so the new names go in from index 1 in the order offered: ID at 1 and
    // ZIP at 2, with NAME pushed down to 3.
    EXPECT_EQ(Names(), (TNames{"CITY", "ID", "ZIP", "NAME"}));
    EXPECT_EQ(Selected(), 0) << "the selection stays";
}

TEST_F(TDialogTest, OnlyTheNamesLeftSelectedInTheCopyAreInserted) {
    Open({"NAME"});
    ClickItem(0);
    TInsertCopy seen;
    WhenInsertCopy(seen, "BitBtn1", [](TZVFieldSelectionDialog& copy) {
        // Ctrl+click takes BORN and NOTES out of the selection.
        tk::Click(copy.ListBox, ItemCentre(*copy.ListBox, 2), mbLeft, {ssCtrl});
        // Ctrl toggles one item and leaves the others selected; a plain click would leave this
        // item as the only one.
        tk::Click(copy.ListBox, ItemCentre(*copy.ListBox, 3), mbLeft, {ssCtrl});
    });
    tk::Click(Dialog->InsertButton);
    EXPECT_EQ(seen.Offered, (TNames{"ID", "CITY", "BORN", "NOTES", "ZIP"}));
    EXPECT_EQ(Names(), (TNames{"NAME", "ID", "CITY", "ZIP"}));
}

TEST_F(TDialogTest, WithNothingSelectedTheNamesGoToTheTop) {
    Open({"CITY", "NAME"});
    Dialog->AllowedFieldTypes = {ftString};
    TInsertCopy seen;
    WhenInsertCopy(seen, "BitBtn1");
    tk::PressKey(VK_INSERT);
    // Without a selection the index is -1, and the place after it is 0, so the same rule that
    // inserts after the selection puts ZIP first.
    EXPECT_EQ(Names(), (TNames{"ZIP", "CITY", "NAME"}));
}

TEST_F(TDialogTest, OkWithNothingSelectedInTheCopyInsertsNothing) {
    Open({"NAME"});
    TInsertCopy seen;
    // The selection is cleared after the copy was recorded, so `Offered` still shows five names:
    // the six fields without NAME.
    WhenInsertCopy(seen, "BitBtn1", [](TZVFieldSelectionDialog& copy) { copy.ListBox->ClearSelection(); });
    tk::PressKey(VK_INSERT);
    EXPECT_EQ(seen.Offered.size(), 5u);
    EXPECT_EQ(Names(), (TNames{"NAME"}));
}

TEST_F(TDialogTest, WhenEveryAllowedFieldIsListedInsertSaysSo) {
    Open({"NAME", "CITY", "ZIP"});
    Dialog->AllowedFieldTypes = {ftString};
    std::string caption, text;
    std::vector<std::string> buttons;
    // A plain hook is used because a message box is expected here, and the cast in WhenInsertCopy
    // would throw on it.
    tk::WhenModal([&](TForm& box) {
        caption = box.Caption();
        text = tk::FindControl(box, "Message")->Caption();
        // Looks for each usual button by name, so the check below also fails if the box offers a
        // choice besides OK.
        for (const char* name : {"OK", "Cancel", "Yes", "No"})
            if (box.FindComponent(name)) buttons.push_back(name);
        tk::Click(tk::FindControl(box, "OK"));
    });
    tk::PressKey(VK_INSERT);
    EXPECT_EQ(tk::PendingModalHooks(), 0);
    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(text, "No fields available for insertion");
    EXPECT_EQ(buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(Names(), (TNames{"NAME", "CITY", "ZIP"}));
    tk::ProcessMessages();
    EXPECT_EQ(Screen().FormCount(), 1) << "the unused copy was released";
}

TEST_F(TDialogTest, InsertWithoutADatasetDoesNothing) {
    Open({"NAME"});
    Dialog->SetDataSet(nullptr);
    // Neither a copy nor a message: no hook is queued, so either would fail the test.
    tk::PressKey(VK_INSERT);
    // The direct call passes by the key handling, so InsertFields itself must also do nothing
    // without a dataset.
    Dialog->InsertFields();
    EXPECT_EQ(Names(), (TNames{"NAME"}));
}

TEST_F(TDialogTest, AFreedDatasetIsForgotten) {
    Open({"NAME"});
    People->Free();
    // Cleared so that TearDown does not free the dataset a second time.
    People = nullptr;
    EXPECT_EQ(Dialog->FieldSource(), nullptr);
    // The click refreshes the buttons with the dataset gone, so it would also show up a pointer
    // that the dialog had kept.
    ClickItem(0);
    EXPECT_FALSE(Dialog->InsertButton->Enabled());
}

// ---- a closed table ----

namespace {
// Owns a new directory under the system's temporary folder for as long as the object lives, and
// removes it with its contents at the end.
class TScratchFolder {
public:
    TScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorva-fdform-XXXXXX").string();
        // mkdtemp replaces the six X characters in the string's own buffer, so `pattern` holds the
        // real path afterwards. If it fails, the constructor throws and the destructor does not
        // run, so there is nothing to remove.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TScratchFolder() {
        // The overload with an error code reports failure without throwing a filesystem error,
        // which must not leave a destructor; a folder that cannot be removed is left behind.
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};
} // namespace

TEST(FieldSelectionDialog, AClosedTableIsReadForItsDefinitionsAndOpenedOnlyToOfferItsFields) {
    tk::TTestSession session;
    TScratchFolder folder;
    {
        // The inner block ends the life of the table object that creates the file, so that `parts`
        // starts from what is stored on disk and not from definitions in memory.
        TTable make(nullptr);
        make.SetDatabaseName(folder.Path());
        make.SetTableName("parts.db");
        make.FieldDefs().Add("PARTNO", ftInteger);
        make.FieldDefs().Add("DESCRIPTION", ftString, 30);
        make.FieldDefs().Add("PRICE", ftCurrency);
        make.CreateTable();
    }
    // Declared after `folder` and so destroyed before it: the table object is gone by the time its
    // directory is removed.
    TTable parts(nullptr);
    parts.SetDatabaseName(folder.Path());
    parts.SetTableName("parts.db");
    ASSERT_EQ(parts.FieldDefs().Count(), 0);

    auto* dialog = new TZVFieldSelectionDialog(nullptr);
    dialog->ListBox->Items()->Add("PARTNO");
    dialog->SetDataSet(&parts);
    EXPECT_EQ(parts.FieldDefs().Count(), 3) << "SetDataSet read the definitions";
    EXPECT_FALSE(parts.Active());
    // The same dataset again is ignored: the definitions are not read a second time.
    parts.FieldDefs().Clear();
    dialog->SetDataSet(&parts);
    EXPECT_EQ(parts.FieldDefs().Count(), 0);
    // Setting null in between makes the next call a change of dataset, so the definitions cleared
    // above are read again.
    dialog->SetDataSet(nullptr);
    dialog->SetDataSet(&parts);
    EXPECT_EQ(parts.FieldDefs().Count(), 3);
    dialog->Show();
    tk::ProcessMessages();
    EXPECT_TRUE(dialog->InsertButton->Enabled());

    bool activeMeanwhile = false;
    TNames offered;
    tk::WhenModal([&](TForm& form) {
        auto& copy = dynamic_cast<TZVFieldSelectionDialog&>(form);
        // Sampled while the copy is open; checking only after Insert returned could not tell when
        // the table was closed.
        activeMeanwhile = parts.Active();
        offered = LinesOf(copy.ListBox->Items());
        tk::Click(tk::FindControl(copy, "BitBtn1"));
    });
    tk::PressKey(VK_INSERT);
    EXPECT_EQ(offered, (TNames{"DESCRIPTION", "PRICE"}));
    EXPECT_FALSE(activeMeanwhile) << "the fields were read before the copy showed";
    EXPECT_FALSE(parts.Active()) << "closed again";
    // Nothing is selected in the list, so the new names go in at the top, ahead of PARTNO.
    EXPECT_EQ(LinesOf(dialog->ListBox->Items()), (TNames{"DESCRIPTION", "PRICE", "PARTNO"}));
    dialog->Free();
}

TEST(FieldSelectionDialog, AnOpenDatasetIsLeftOpen) {
    tk::TTestSession session;
    TMemoryDataSet data(nullptr);
    data.FieldDefs().Add("A", ftString, 5);
    data.FieldDefs().Add("B", ftString, 5);
    data.CreateDataSet();
    // The record gives the check at the end something to lose if Insert closed or rebuilt the
    // dataset.
    data.AppendRecord({Variant("x"), Variant("y")});
    auto* dialog = new TZVFieldSelectionDialog(nullptr);
    dialog->SetDataSet(&data);
    dialog->Show();
    TNames offered;
    tk::WhenModal([&](TForm& form) {
        offered = LinesOf(dynamic_cast<TZVFieldSelectionDialog&>(form).ListBox->Items());
        tk::Click(tk::FindControl(form, "BitBtn2"));
    });
    tk::PressKey(VK_INSERT);
    EXPECT_EQ(offered, (TNames{"A", "B"}));
    EXPECT_TRUE(data.Active());
    EXPECT_EQ(data.RecordCount(), 1);
    // The dialog is freed while `data`, a local variable it points to, still exists.
    dialog->Free();
}
