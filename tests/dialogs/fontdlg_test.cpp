// TFontDialog: the installed fonts, choosing a family, style, size and effects, and the
// checks of fdForceFontExist and fdLimitSize with their messages.

#include <algorithm>

#include "dialogs_fixture.h"
#include "ui/core/screen.h"
#include "ui/dialogs/fontdlg.h"
#include "ui/printer/printers.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/listbox.h"

using namespace dlgtest;

namespace {

TPoint Mid(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// Clicks the line `text` of a list box, scrolling it into view first.
void ClickLine(TCustomListBox* list, const std::string& text) {
    int index = list->Items()->IndexOf(text);
    // Stops here with the name of the missing line, since -1 is no usable index for the scrolling
    // and the click below.
    if (index < 0) throw tk::ETestKitError("no line " + text);
    list->SetTopIndex(index);
    // Lets the scrolling take effect before ItemRect is read: the rectangle depends on which line
    // is at the top.
    tk::ProcessMessages();
    tk::Click(list, Mid(list->ItemRect(index)));
}

std::vector<std::string> Lines(TCustomListBox* list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list->Items()->Count(); ++i) lines.push_back(list->Items()->Strings(i));
    return lines;
}

} // namespace

TEST(FontDialog, ListsTheInstalledFontsAndStartsAtTheFont) {
    tk::TTestSession session;
    TFontDialog dialog(nullptr);
    dialog.Font()->SetName("Liberation Serif");
    dialog.Font()->SetSize(12);
    dialog.Font()->SetStyle({fsBold});
    tk::WhenModal([](TForm& f) {
        EXPECT_EQ(f.Caption(), "Font");
        auto* fonts = Find<TCustomListBox>(f, "Fonts");
        // The list must hold as many lines as the screen has fonts, so the test does not depend on
        // how many the machine has installed.
        EXPECT_EQ(fonts->Items()->Count(), Screen().Fonts()->Count());
        EXPECT_GE(fonts->Items()->IndexOf("DejaVu Sans"), 0);
        EXPECT_EQ(fonts->Items()->Strings(fonts->ItemIndex()), "Liberation Serif");
        EXPECT_EQ(Find<TCustomEdit>(f, "FontStyle")->Text(), "Bold");
        EXPECT_EQ(Find<TCustomEdit>(f, "FontSize")->Text(), "12");
        auto* sizes = Find<TCustomListBox>(f, "Sizes");
        EXPECT_EQ(sizes->Items()->Strings(sizes->ItemIndex()), "12");
        EXPECT_EQ(Lines(Find<TCustomListBox>(f, "Styles")),
                  (std::vector<std::string>{"Regular", "Italic", "Bold", "Bold Italic"}));
        EXPECT_EQ(tk::FindControl(f, "Sample")->Font()->Name(), "Liberation Serif");
        // The system colour of text shows as the colour it stands for.
        EXPECT_EQ(ComboText(Find<TCustomComboBox>(f, "Color")), "Black");
        tk::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Font()->Name(), "Liberation Serif");

    // Enter at once accepts the box untouched, which must give back the font exactly as it was
    // set.
    tk::WhenModal([](TForm&) { tk::PressKey(VK_RETURN); });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Font()->Name(), "Liberation Serif");
    EXPECT_EQ(dialog.Font()->Size(), 12);
    EXPECT_EQ(dialog.Font()->Style(), TFontStyles{fsBold});
    // The combo showed Black, but as no colour was picked the system colour itself is kept and not
    // replaced by a fixed black.
    EXPECT_EQ(dialog.Font()->Color(), clWindowText);
}

TEST(FontDialog, PickingAFontStyleSizeAndEffects) {
    tk::TTestSession session;
    TFontDialog dialog(nullptr);
    dialog.Font()->SetName("Liberation Serif");
    dialog.Font()->SetSize(10);
    tk::WhenModal([](TForm& f) {
        ClickLine(Find<TCustomListBox>(f, "Fonts"), "DejaVu Sans");
        EXPECT_EQ(Find<TCustomEdit>(f, "FontName")->Text(), "DejaVu Sans");
        ClickLine(Find<TCustomListBox>(f, "Styles"), "Bold Italic");
        ClickLine(Find<TCustomListBox>(f, "Sizes"), "14");
        EXPECT_EQ(Find<TCustomEdit>(f, "FontSize")->Text(), "14");
        // Underline is an effect added to the style from the list: Bold Italic plus this click
        // gives the three flags expected below.
        tk::Click(tk::FindControl(f, "Underline"));
        auto* color = Find<TCustomComboBox>(f, "Color");
        // With the focus on the closed combo, End chooses the last colour directly, without
        // dropping the list.
        color->SetFocus();
        tk::PressKey(VK_END);  // White
        // The sample follows the choices while the box is still open; the dialog's own font is
        // checked after OK.
        TControl* sample = tk::FindControl(f, "Sample");
        EXPECT_EQ(sample->Font()->Name(), "DejaVu Sans");
        EXPECT_EQ(sample->Font()->Size(), 14);
        EXPECT_EQ(sample->Font()->Style(), (TFontStyles{fsBold, fsItalic, fsUnderline}));
        tk::Click(tk::FindControl(f, "OK"));
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Font()->Name(), "DejaVu Sans");
    EXPECT_EQ(dialog.Font()->Size(), 14);
    EXPECT_EQ(dialog.Font()->Style(), (TFontStyles{fsBold, fsItalic, fsUnderline}));
    EXPECT_EQ(dialog.Font()->Color(), clWhite);
}

TEST(FontDialog, TypingFindsTheFontAndASizeOutsideTheLimitIsRefused) {
    tk::TTestSession session;
    TFontDialog dialog(nullptr);
    // These options replace the defaults, which is why the controls for the effects are missing
    // from this box.
    dialog.SetOptions({fdForceFontExist, fdLimitSize});
    dialog.SetMinFontSize(8);
    dialog.SetMaxFontSize(24);
    std::vector<std::string> messages;
    // Prepares the answer to one message and keeps its text. It has to be called anew before each
    // Enter that is expected to be refused, as that key press returns only when the message is
    // closed.
    auto answer = [&] {
        tk::WhenModal([&](TForm& m) {
            messages.push_back(Find<TLabel>(m, "Message")->Caption());
            tk::PressKey(VK_RETURN);
        });
    };
    tk::WhenModal([&](TForm& f) {
        EXPECT_EQ(f.FindComponent("Underline"), nullptr);  // no fdEffects
        auto* sizes = Find<TCustomListBox>(f, "Sizes");
        // The limits also trim the list of sizes, so it starts at 8 and ends at 24.
        EXPECT_EQ(sizes->Items()->Strings(0), "8");
        EXPECT_EQ(sizes->Items()->Strings(sizes->Items()->Count() - 1), "24");
        TypeInto(f, "FontName", "Nonexistent Face");
        answer();
        tk::PressKey(VK_RETURN);
        // Typing alone moves the list to the matching font, whatever the case of the letters, and
        // without Enter. The result below carries the spelling of the list, not the typed one.
        TypeInto(f, "FontName", "liberation mono");
        auto* fonts = Find<TCustomListBox>(f, "Fonts");
        EXPECT_EQ(fonts->Items()->Strings(fonts->ItemIndex()), "Liberation Mono");
        // The size edit takes values that are not in the list, so the limit is checked again on
        // Enter: 30 is above 24 and is refused, while 20 passes later on. Text that is not a
        // number has a message of its own.
        TypeInto(f, "FontSize", "30");
        answer();
        tk::PressKey(VK_RETURN);
        TypeInto(f, "FontSize", "big");
        answer();
        tk::PressKey(VK_RETURN);
        // After three refusals the box is still open, and the last valid size can be accepted in
        // the same run.
        EXPECT_EQ(f.ModalResult(), mrNone);
        TypeInto(f, "FontSize", "20");
        tk::PressKey(VK_RETURN);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "There is no font with that name.\nChoose a font from the list of fonts.",
                            "Size must be between 8 and 24 points.", "Size must be a number."}));
    EXPECT_EQ(dialog.Font()->Name(), "Liberation Mono");
    EXPECT_EQ(dialog.Font()->Size(), 20);
}

TEST(FontDialog, ApplyFiresWithTheChoiceWhileTheBoxStaysOpen) {
    tk::TTestSession session;
    TFontDialog dialog(nullptr);
    dialog.SetOptions({fdApplyButton});
    std::vector<Integer> applied;
    // The handler reads the size from the dialog, not from the box, so the choice must already be
    // stored in Font when the event fires. The later Cancel makes Execute return false but does
    // not undo the call.
    dialog.OnApply = [&](TObject*, HWND) { applied.push_back(dialog.Font()->Size()); };
    tk::WhenModal([](TForm& f) {
        TypeInto(f, "FontSize", "18");
        tk::Click(tk::FindControl(f, "Apply"));
        EXPECT_EQ(f.ModalResult(), mrNone);
        tk::Click(tk::FindControl(f, "Cancel"));
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(applied, std::vector<Integer>{18});
}

TEST(FontDialog, TheDeviceChoosesWhoseFontsAreListed) {
    tk::TTestSession session;
    // Both lists are copied, so sorting them below leaves the order of the real font lists alone.
    std::vector<std::string> screen = LinesOf(Screen().Fonts()), printer = LinesOf(Printer().Fonts());
    std::vector<std::string> both;
    for (const auto& f : screen)
        if (std::find(printer.begin(), printer.end(), f) != printer.end()) both.push_back(f);
    // Sorted on both sides, here and in the step below, so that the names are compared and not the
    // order in which the box lists them.
    std::sort(printer.begin(), printer.end());
    std::sort(both.begin(), both.end());
    std::sort(screen.begin(), screen.end());
    // For fdBoth the box must list only the fonts that the screen and the printer have in common,
    // not all fonts of the two together.
    struct {
        TFontDialogDevice Device;
        std::vector<std::string> Fonts;
    } cases[] = {{fdScreen, screen}, {fdPrinter, printer}, {fdBoth, both}};
    for (const auto& c : cases) {
        TFontDialog dialog(nullptr);
        dialog.SetDevice(c.Device);
        tk::WhenModal([&](TForm& f) {
            std::vector<std::string> listed = Lines(Find<TCustomListBox>(f, "Fonts"));
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, c.Fonts);
            tk::PressKey(VK_ESCAPE);
        });
        dialog.Execute();
    }
    // With nothing in common, the fdBoth case would merely compare two empty lists.
    EXPECT_FALSE(both.empty());
}
