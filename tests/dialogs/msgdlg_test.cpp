// MessageDlg and its relatives: the buttons a set makes, which of them Enter and Escape
// press, the captions, the sound, the size and place of the box, MessageBox's flags and
// the input box.

#include <algorithm>
#include <functional>

#include "dialogs_fixture.h"
#include "ui/core/application.h"
#include "ui/core/screen.h"
#include "ui/dialogs/inputdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/measure.h"

using namespace dlgtest;

// The buttons are passed as a set, so the order comes from the dialog: {mbAll, mbOK, mbYes} gives
// Yes, OK, All. That row also shows OK winning the default over Yes, and no cancel button, because
// neither Cancel nor No is there and OK is not the only choice. Help does not count as a choice:
// with OK and Help, Escape still belongs to OK.
TEST(MessageDlg, ButtonSetsMakeTheirButtonsInOrderWithTheDefaultAndCancelOnes) {
    tk::TTestSession session;
    struct TCase {
        TMsgDlgButtons Buttons;
        std::vector<std::string> Names;
        const char* Default;
        const char* Cancel;  // "" when none
    } cases[] = {
        {{mbOK}, {"OK"}, "OK", "OK"},
        {{mbOK, mbHelp}, {"OK", "Help"}, "OK", "OK"},
        {mbOKCancel, {"OK", "Cancel"}, "OK", "Cancel"},
        {{mbYes, mbNo}, {"Yes", "No"}, "Yes", "No"},
        {mbYesNoCancel, {"Yes", "No", "Cancel"}, "Yes", "Cancel"},
        {mbAbortRetryIgnore, {"Abort", "Retry", "Ignore"}, "Abort", ""},
        {mbYesAllNoAllCancel, {"Yes", "No", "Cancel", "NoToAll", "YesToAll"}, "Yes", "Cancel"},
        {{mbAll, mbOK, mbYes}, {"Yes", "OK", "All"}, "OK", ""},
    };
    for (const auto& c : cases) {
        TForm* form = CreateMessageDialog("Text", mtConfirmation, c.Buttons);
        EXPECT_EQ(ButtonNames(*form), c.Names) << c.Default;
        // Every button is compared, not just the expected one, so a second default or cancel
        // button fails the case. An empty Cancel matches no name, which requires Cancel() to be
        // false on the whole row.
        for (const auto& name : c.Names) {
            auto* b = Find<TButton>(*form, name);
            EXPECT_EQ(b->Default(), name == c.Default) << name;
            EXPECT_EQ(b->Cancel(), name == c.Cancel) << name;
        }
        // The form has not been shown yet, so the dialog must choose its active control while it
        // is being built.
        EXPECT_EQ(form->ActiveControl()->Name(), c.Default);
        form->Free();
    }
}

// The four standard types have fixed captions and an image. mtCustom has no image and takes the
// application's title, which is why the title is set before any form is created.
TEST(MessageDlg, CaptionsOfTypesAndButtons) {
    tk::TTestSession session;
    Application().SetTitle("Orders");
    struct {
        TMsgDlgType Type;
        const char* Caption;
        bool HasImage;
    } types[] = {{mtWarning, "Warning", true},         {mtError, "Error", true},
                 {mtInformation, "Information", true}, {mtConfirmation, "Confirm", true},
                 {mtCustom, "Orders", false}};
    for (const auto& t : types) {
        TForm* form = CreateMessageDialog("Text", t.Type, {mbOK});
        EXPECT_EQ(form->Caption(), t.Caption);
        EXPECT_EQ(form->FindComponent("Image") != nullptr, t.HasImage) << t.Caption;
        EXPECT_EQ(Find<TLabel>(*form, "Message")->Caption(), "Text");
        form->Free();
    }
    // With all eleven buttons in one box, No and No to All need different access keys: "&No" takes
    // N and "N&o to All" takes O. The captions are collected through the component names, so the
    // list checks the order as well as the wording.
    TMsgDlgButtons all{mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};
    TForm* form = CreateMessageDialog("Text", mtCustom, all);
    std::vector<std::string> captions;
    for (const auto& name : ButtonNames(*form)) captions.push_back(Find<TButton>(*form, name)->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All",
                                                  "N&o to All", "Yes to &All", "&Help"}));
    // The widest caption fits its button.
    auto* wide = Find<TButton>(*form, "YesToAll");
    // The text is measured without its ampersand, since that only marks the access key and is not
    // drawn as a character. The 8 pixels are the least room left over for both sides together.
    EXPECT_GE(wide->Width(), MeasureDrawText(*wide->Font(), "Yes to All", TRect{}, DT_SINGLELINE).Width() + 8);
    form->Free();
}

TEST(MessageDlg, AnswersByClickEnterAndEscape) {
    tk::TTestSession session;
    // Act runs while the box is modal and has to end it, since MessageDlg does not return before
    // there is an answer. Result is what MessageDlg then returns.
    struct TCase {
        const char* What;
        TMsgDlgButtons Buttons;
        std::function<void(TForm&)> Act;
        int Result;
    } cases[] = {
        {"a click on No", mbYesNoCancel, [](TForm& f) { tk::Click(tk::FindControl(f, "No")); }, mrNo},
        {"Enter presses the default", mbYesNoCancel, [](TForm&) { tk::PressKey(VK_RETURN); }, mrYes},
        {"Escape with Cancel", mbYesNoCancel, [](TForm&) { tk::PressKey(VK_ESCAPE); }, mrCancel},
        {"Escape with Yes and No is No", {mbYes, mbNo}, [](TForm&) { tk::PressKey(VK_ESCAPE); }, mrNo},
        {"Escape on a lone OK", {mbOK}, [](TForm&) { tk::PressKey(VK_ESCAPE); }, mrOk},
        {"Escape without a cancel button does nothing",
         mbAbortRetryIgnore,
         [](TForm& f) {
             tk::PressKey(VK_ESCAPE);
             // mrNone after Escape means that the box is still waiting. The click on Retry is then
             // needed to end the modal loop, and its mrRetry also shows that Escape left no answer
             // behind.
             EXPECT_EQ(f.ModalResult(), mrNone);
             tk::Click(tk::FindControl(f, "Retry"));
         },
         mrRetry},
        {"Tab moves to the next button", {mbOK, mbCancel, mbAll},
         [](TForm&) {
             // Focus starts on the default button, OK. The first Tab moves to Cancel and the
             // second to All, and Space presses the focused button, so the answer is mrAll rather
             // than the default's mrOk.
             tk::PressKey(VK_TAB);
             tk::PressKey(VK_TAB);
             tk::PressKey(VK_SPACE);
         },
         mrAll},
        {"Yes to All", mbYesAllNoAllCancel, [](TForm& f) { tk::Click(tk::FindControl(f, "YesToAll")); }, mrYesToAll},
    };
    for (const auto& c : cases) {
        // The hook has to be queued before the call, because MessageDlg blocks until the box is
        // answered.
        tk::WhenModal(c.Act);
        EXPECT_EQ(MessageDlg("Save the changes?", mtConfirmation, c.Buttons, 0), c.Result) << c.What;
        // No hook left over means that Act really ran. One that stayed queued would otherwise fire
        // in the next case's box.
        EXPECT_EQ(tk::PendingModalHooks(), 0);
    }
}

TEST(MessageDlg, HelpShowsTheTopicAndKeepsTheBoxOpen) {
    tk::TTestSession session;
    std::vector<Integer> topics;
    // The handler records the topic number and returns true. Because it appends rather than
    // overwrites, the final comparison also catches a topic that is sent twice.
    Application().OnHelp = [&](Word, Integer data, bool&) {
        topics.push_back(data);
        return true;
    };
    tk::WhenModal([](TForm& f) {
        tk::Click(tk::FindControl(f, "Help"));
        // Help has no modal result of its own, so the click must leave mrNone and the box open. OK
        // is what ends it, and MessageDlg returns mrOk although Help was pressed first.
        EXPECT_EQ(f.ModalResult(), mrNone);
        tk::Click(tk::FindControl(f, "OK"));
    });
    EXPECT_EQ(MessageDlg("Text", mtInformation, {mbOK, mbHelp}, 4711), mrOk);
    EXPECT_EQ(topics, std::vector<Integer>{4711});
}

TEST(MessageDlg, BeepsTheSoundOfItsTypeWhenShown) {
    tk::TTestSession session;
    struct {
        TMsgDlgType Type;
        UINT Sound;
    } cases[] = {{mtWarning, MB_ICONEXCLAMATION}, {mtError, MB_ICONHAND}, {mtInformation, MB_ICONASTERISK},
                 {mtConfirmation, MB_ICONQUESTION}, {mtCustom, MB_OK}};
    for (const auto& c : cases) {
        // The log is cleared for each case so that the sound of the previous type is not counted
        // again.
        tk::Headless().ClearBeepLog();
        tk::WhenModal([](TForm& f) {
            // The beep must already be in the log when the hook runs, that is, before the user can
            // answer. The comparison after the call then shows that closing the box adds no second
            // sound.
            EXPECT_EQ(tk::BeepLog().size(), 1u);
            f.SetModalResult(mrOk);
        });
        MessageDlg("Text", c.Type, {mbOK}, 0);
        EXPECT_EQ(tk::BeepLog(), std::vector<UINT>{c.Sound});
    }
}

TEST(MessageDlg, TheBoxFitsItsTextWrapsLongLinesAndIsCentred) {
    tk::TTestSession session;
    TForm* shortBox = CreateMessageDialog("Done.", mtInformation, {mbOK});
    auto* shortText = Find<TLabel>(*shortBox, "Message");
    auto* image = tk::FindControl(*shortBox, "Image");
    EXPECT_EQ(image->Width(), 32);
    EXPECT_GT(shortText->Left(), image->Left() + image->Width());
    EXPECT_GE(shortText->Width(), MeasureDrawText(*shortText->Font(), "Done.", TRect{}, DT_SINGLELINE).Width());
    EXPECT_LT(shortBox->ClientWidth(), 250);

    std::string longText;
    // The sixty words make 410 characters without a line break, too long for one line of the box.
    // The only break in the message is the one before the second paragraph.
    for (int i = 0; i < 60; ++i) longText += "word" + std::to_string(i) + " ";
    TForm* longBox = CreateMessageDialog(longText + "\nsecond paragraph", mtWarning, {mbYes, mbNo});
    auto* text = Find<TLabel>(*longBox, "Message");
    // The label may take up to half the screen's width; the extra pixel allows for rounding.
    EXPECT_LE(text->Width(), Screen().Width() / 2 + 1);
    // The short label is one line high, so more than four times its height proves wrapping: the
    // explicit line break alone would give two lines.
    EXPECT_GT(text->Height(), 4 * shortText->Height());
    EXPECT_LE(text->Left() + text->Width(), longBox->ClientWidth());
    auto* yes = tk::FindControl(*longBox, "Yes");
    auto* no = tk::FindControl(*longBox, "No");
    EXPECT_GE(yes->Top(), text->Top() + text->Height());
    EXPECT_EQ(yes->Top(), no->Top());
    EXPECT_LE(no->Top() + no->Height(), longBox->ClientHeight());
    // The row of buttons is centred under the text.
    EXPECT_NEAR(yes->Left(), longBox->ClientWidth() - (no->Left() + no->Width()), 1);

    // The position is checked while the box is modal. Halving odd sizes loses a pixel, hence the
    // tolerance of 1.
    tk::WhenModal([](TForm& f) {
        EXPECT_NEAR(f.Left() + f.Width() / 2, Screen().Width() / 2, 1);
        EXPECT_NEAR(f.Top() + f.Height() / 2, Screen().Height() / 2, 1);
        f.SetModalResult(mrYes);
    });
    // ShowModal returns the result but leaves the form to its creator, so both boxes are freed
    // below. The short one is never shown.
    EXPECT_EQ(longBox->ShowModal(), mrYes);
    shortBox->Free();
    longBox->Free();
}

TEST(MessageDlg, PosPlacesTheBoxAndShowMessageUsesTheTitle) {
    tk::TTestSession session;
    Application().SetTitle("Ledger");
    tk::WhenModal([](TForm& f) {
        EXPECT_EQ(f.Left(), 40);
        EXPECT_EQ(f.Top(), 30);
        f.SetModalResult(mrOk);
    });
    // The last two arguments are the left and top edges of the box, which the hook reads back as
    // 40 and 30 in place of a centred position.
    EXPECT_EQ(MessageDlgPos("Here", mtError, {mbOK}, 0, 40, 30), mrOk);

    tk::WhenModal([](TForm& f) {
        EXPECT_EQ(f.Caption(), "Ledger");
        EXPECT_EQ(Find<TLabel>(f, "Message")->Caption(), "3 rows in orders");
        EXPECT_EQ(ButtonNames(f), std::vector<std::string>{"OK"});
        tk::PressKey(VK_RETURN);
    });
    // The arguments fill the placeholders in order, 3 for %d and "orders" for %s. The hook sees
    // the finished text under the application's title, because the call passes no caption.
    ShowMessageFmt("%d rows in %s", {3, "orders"});
    EXPECT_EQ(tk::PendingModalHooks(), 0);
}

// Unlike MessageDlg, where Escape answers No in a box with Yes and No, MB_YESNO gives Escape no
// answer here. MB_DEFBUTTON2 and MB_DEFBUTTON3 move the default and the focus to the second or
// third button without changing the order.
TEST(MessageBox, FlagsChooseButtonsIconDefaultAndEscape) {
    tk::TTestSession session;
    Application().SetTitle("App");
    struct TCase {
        UINT Flags;
        std::vector<std::string> Names;
        const char* Default;
        bool Image;
        int Escape;  // what Escape answers; 0: Escape does nothing, Enter answers
        int Enter;
    } cases[] = {
        {MB_OK, {"OK"}, "OK", false, IDOK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, {"OK", "Cancel"}, "OK", true, IDCANCEL, IDOK},
        {MB_YESNO | MB_ICONWARNING, {"Yes", "No"}, "Yes", true, 0, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, {"Yes", "No"}, "No", false, 0, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {"Yes", "No", "Cancel"}, "Cancel", false, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, {"Abort", "Retry", "Ignore"}, "Abort", true, 0, IDABORT},
        {MB_RETRYCANCEL | MB_ICONINFORMATION, {"Retry", "Cancel"}, "Retry", true, IDCANCEL, IDRETRY},
    };
    for (const auto& c : cases) {
        // Capturing the case by reference works because the hook runs inside the MessageBox call
        // below, while c is still alive.
        tk::WhenModal([&](TForm& f) {
            EXPECT_EQ(f.Caption(), "Title");
            EXPECT_EQ(ButtonNames(f), c.Names);
            EXPECT_EQ(f.ActiveControl()->Name(), c.Default);
            EXPECT_EQ(f.FindComponent("Image") != nullptr, c.Image);
            tk::PressKey(VK_ESCAPE);
            // Where Escape answers, the box is already ending and Enter is not pressed. Otherwise
            // the box must still be open, and Enter presses the default: MB_YESNO with
            // MB_DEFBUTTON2 ends with IDNO.
            if (!c.Escape) {
                EXPECT_EQ(f.ModalResult(), mrNone);
                tk::PressKey(VK_RETURN);
            }
        });
        EXPECT_EQ(MessageBox("Text", "Title", c.Flags), c.Escape ? c.Escape : c.Enter) << c.Flags;
    }
    tk::WhenModal([](TForm& f) {
        EXPECT_EQ(f.Caption(), "App");
        tk::Click(tk::FindControl(f, "OK"));
    });
    // An empty title falls back to the application's title, so the hook expects "App".
    EXPECT_EQ(MessageBox("Text", "", MB_OK), IDOK);
    // Application.MessageBox is the same box.
    tk::WhenModal([](TForm& f) { tk::Click(tk::FindControl(f, "No")); });
    EXPECT_EQ(Application().MessageBox("Save changes?", "Editor", MB_YESNOCANCEL), IDNO);
}

TEST(InputQuery, OkTakesTheTextCancelKeepsTheValue) {
    tk::TTestSession session;
    std::string value = "Smith";
    tk::WhenModal([](TForm& f) {
        EXPECT_EQ(f.Caption(), "Customer");
        EXPECT_EQ(Find<TLabel>(f, "Prompt")->Caption(), "Name:");
        auto* edit = Find<TCustomEdit>(f, "Value");
        EXPECT_EQ(f.ActiveControl(), edit);
        // The old value starts fully selected, so the typed text replaces it. Without the
        // selection the result would be a mix of Smith and Jones.
        EXPECT_EQ(edit->SelText(), "Smith");
        tk::TypeText("Jones");
        tk::PressKey(VK_RETURN);
    });
    EXPECT_TRUE(InputQuery("Customer", "Name:", value));
    EXPECT_EQ(value, "Jones");

    tk::WhenModal([](TForm&) {
        tk::TypeText("Brown");
        tk::PressKey(VK_ESCAPE);
    });
    // Brown was typed before Escape, yet value keeps Jones from the first call: the reference is
    // written on OK and left alone on cancel.
    EXPECT_FALSE(InputQuery("Customer", "Name:", value));
    EXPECT_EQ(value, "Jones");

    tk::WhenModal([](TForm& f) { tk::Click(tk::FindControl(f, "Cancel")); });
    // InputBox returns the text itself instead of a flag, so after a cancel the caller gets the
    // default back and cannot tell it from an accepted default.
    EXPECT_EQ(InputBox("Customer", "Name:", "nobody"), "nobody");
    tk::WhenModal([](TForm& f) {
        tk::TypeText("Lee");
        tk::Click(tk::FindControl(f, "OK"));
    });
    EXPECT_EQ(InputBox("Customer", "Name:", "nobody"), "Lee");
}
