// TOpenDialog and TSaveDialog on a real folder: the checks of the options with their
// messages, the default extension, the filter, moving between folders and several files.

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "dialogs_fixture.h"
#include "rtl/files.h"
#include "ui/dialogs/filedlg.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/listbox.h"

using namespace dlgtest;

namespace {

// The point is relative to the same origin as the rectangle, so one taken from ItemRect must be
// clicked on that same list box. Halves are cut off: edges 0 and 101 give 50.
TPoint Mid(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// A folder with a.txt, b.txt, notes.csv, .hidden, sub/inner.txt and .cache/; the current
// folder is restored afterwards.
class FileDialogTest : public ::testing::Test {
protected:
    // Declared first, so the session is up before the other members and goes down after them; the
    // dialogs are locals of the test bodies and are gone by then.
    tk::TTestSession Session;
    std::string Dir;
    // Read while the fixture is being built, before a dialog can move the current folder:
    // accepting a box does that unless ofNoChangeDir is set.
    std::string SavedDir = GetCurrentDir();
    std::vector<std::string> Messages;

    void SetUp() override {
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/zorva_filedlg_XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        Dir = tmpl;
        for (const char* f : {"a.txt", "b.txt", "notes.csv", ".hidden", "sub/inner.txt"}) {
            // Makes the parent folder first, which matters for sub/inner.txt: an ofstream does not
            // create folders.
            ForceDirectories(ExtractFileDir(Dir + "/" + f));
            // The temporary stream is closed at the end of this statement, so the file is complete
            // on disk before a dialog lists the folder.
            std::ofstream(Dir + "/" + f) << "x";
        }
        ForceDirectories(Dir + "/.cache");
    }
    void TearDown() override {
        // The process leaves the folder before it is deleted; an accepted dialog may have made it
        // the current one.
        SetCurrentDir(SavedDir);
        std::filesystem::remove_all(Dir);
    }

    // The next message box is answered by clicking `button`; its text is kept in Messages.
    void AnswerMessage(const std::string& button) {
        // Must be called before the key or click that raises the message, since that call does not
        // come back until the message is answered. It can be used inside the step of an open file
        // box, where it applies to the message on top of it. The button name is captured by value
        // because the lambda runs after this method has returned. One call answers one message, so
        // a test expecting two calls it twice.
        tk::WhenModal([this, button](TForm& f) {
            Messages.push_back(Find<TLabel>(f, "Message")->Caption());
            tk::Click(tk::FindControl(f, button));
        });
    }
    static std::vector<std::string> ListOf(TStrings* strings) {
        std::vector<std::string> lines;
        for (int i = 0; i < strings->Count(); ++i) lines.push_back(strings->Strings(i));
        return lines;
    }
    static std::vector<std::string> Lines(TCustomListBox* list) { return ListOf(list->Items()); }
};

} // namespace

TEST_F(FileDialogTest, FileMustExistRefusesAMissingNameWithTheMessageAndAcceptsAnExistingOne) {
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(Dir);
    dialog.SetOptions({ofFileMustExist, ofHideReadOnly});
    tk::WhenModal([this](TForm& f) {
        EXPECT_EQ(f.Caption(), "Open");
        EXPECT_EQ(Find<TLabel>(f, "FolderPath")->Caption(), Dir);
        AnswerMessage("OK");
        TypeInto(f, "FileName", "missing.txt");
        tk::PressKey(VK_RETURN);
        // Still mrNone after Enter: the refusal leaves the box open, so another name can be typed
        // in the same run.
        EXPECT_EQ(f.ModalResult(), mrNone);
        TypeInto(f, "FileName", "a.txt");
        tk::Click(tk::FindControl(f, "OK"));
    });
    ASSERT_TRUE(dialog.Execute());
    // The typed name was relative; the message shows it joined to the folder on display.
    EXPECT_EQ(Messages, std::vector<std::string>{Dir + "/missing.txt\nFile not found.\n"
                                                       "Please verify the correct file name was given."});
    EXPECT_EQ(dialog.FileName(), Dir + "/a.txt");
    EXPECT_EQ(ListOf(dialog.Files()), std::vector<std::string>{Dir + "/a.txt"});
    // Accepting has moved the current folder to that of the file. The save test below sets
    // ofNoChangeDir and expects the opposite.
    EXPECT_EQ(GetCurrentDir(), Dir);
}

TEST_F(FileDialogTest, PathMustExistNamesTheMissingFolder) {
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(Dir);
    dialog.SetOptions({ofPathMustExist});
    tk::WhenModal([this](TForm& f) {
        AnswerMessage("OK");
        // Both the folder and the file are missing, but the message names the folder alone,
        // without x.txt. The refusal leaves the box open, so it still has to be cancelled.
        TypeInto(f, "FileName", "nosuch/x.txt");
        tk::PressKey(VK_RETURN);
        tk::Click(tk::FindControl(f, "Cancel"));
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(Messages, std::vector<std::string>{Dir + "/nosuch\nPath not found.\nPlease verify the correct path was given."});
    EXPECT_EQ(dialog.FileName(), "");
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAFile) {
    TSaveDialog dialog(nullptr);
    dialog.SetInitialDir(Dir);
    dialog.SetOptions({ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir});
    tk::WhenModal([this](TForm& f) {
        EXPECT_EQ(f.Caption(), "Save As");
        EXPECT_EQ(Find<TButton>(f, "OK")->Caption(), "&Save");
        // No returns to the box with b.txt still in the edit, so the next Enter raises the same
        // question again. That is why the question is expected twice in Messages.
        AnswerMessage("No");
        TypeInto(f, "FileName", "b.txt");
        tk::PressKey(VK_RETURN);
        EXPECT_EQ(f.ModalResult(), mrNone);
        AnswerMessage("Yes");
        tk::PressKey(VK_RETURN);
    });
    ASSERT_TRUE(dialog.Execute());
    std::string question = Dir + "/b.txt already exists.\nDo you want to replace it?";
    EXPECT_EQ(Messages, (std::vector<std::string>{question, question}));
    EXPECT_EQ(dialog.FileName(), Dir + "/b.txt");
    EXPECT_EQ(GetCurrentDir(), SavedDir);

    // The second run uses the same dialog with a name not yet in the folder. No answer is
    // prepared, as there is nothing to replace and no question should come.
    Messages.clear();
    tk::WhenModal([](TForm& f) {
        TypeInto(f, "FileName", "new.txt");
        tk::PressKey(VK_RETURN);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(dialog.FileName(), Dir + "/new.txt");
}

TEST_F(FileDialogTest, DefaultExtIsAppendedToANameWithoutOne) {
    TSaveDialog dialog(nullptr);
    dialog.SetInitialDir(Dir);
    dialog.SetDefaultExt("txt");
    // The extension is added only where the typed name has none: report becomes report.txt, while
    // data.csv is kept and sets ofExtensionDifferent, because csv is not the default txt. One
    // dialog serves all three runs, so the last case also shows that the flag is cleared again,
    // and that a folder in the typed name does not stop the extension from being added.
    struct {
        const char* Typed;
        const char* Result;
        bool Different;
    } cases[] = {{"report", "/report.txt", false}, {"data.csv", "/data.csv", true}, {"sub/x", "/sub/x.txt", false}};
    for (const auto& c : cases) {
        tk::WhenModal([&](TForm& f) {
            TypeInto(f, "FileName", c.Typed);
            tk::PressKey(VK_RETURN);
        });
        ASSERT_TRUE(dialog.Execute()) << c.Typed;
        EXPECT_EQ(dialog.FileName(), Dir + c.Result);
        EXPECT_EQ(dialog.Options().Contains(ofExtensionDifferent), c.Different) << c.Typed;
    }
}

TEST_F(FileDialogTest, TheFilterComboNarrowsTheFileList) {
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(Dir);
    // Parts alternate between description and masks, and a semicolon separates several masks of
    // one entry. The first entry is chosen at the start, and its mask stands in the name edit
    // until a file is picked.
    dialog.SetFilter("Text files (*.txt)|*.txt|Tables|*.csv;*.dbf|All files|*.*");
    int typeChanges = 0;
    dialog.OnTypeChange = [&](TObject*) { ++typeChanges; };
    tk::WhenModal([](TForm& f) {
        auto* files = Find<TCustomListBox>(f, "Files");
        auto* type = Find<TCustomComboBox>(f, "FileType");
        EXPECT_EQ(LinesOf(type->Items()), (std::vector<std::string>{"Text files (*.txt)", "Tables", "All files"}));
        EXPECT_EQ(ComboText(type), "Text files (*.txt)");
        EXPECT_EQ(Lines(files), (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_EQ(Find<TCustomEdit>(f, "FileName")->Text(), "*.txt");

        tk::Click(type);
        ASSERT_TRUE(type->DroppedDown());
        TCustomListBox* drop = type->ListBox();
        // The dropped list is a control of its own, so the click is given in its coordinates.
        // Index 1 is the second entry, Tables; this is the first of the two type changes counted
        // below.
        tk::Click(drop, Mid(drop->ItemRect(1)));
        EXPECT_FALSE(type->DroppedDown());
        EXPECT_EQ(ComboText(type), "Tables");
        EXPECT_EQ(Lines(files), std::vector<std::string>{"notes.csv"});
        EXPECT_EQ(Find<TCustomEdit>(f, "FileName")->Text(), "*.csv;*.dbf");

        // The combo still has the focus after its list closes, so Down moves on to the third
        // entry, All files. This is the second type change.
        tk::PressKey(VK_DOWN);
        EXPECT_EQ(Lines(files), (std::vector<std::string>{"a.txt", "b.txt", "notes.csv"}));
        // A mask typed in the name box narrows the list too.
        TypeInto(f, "FileName", "b*");
        // Enter on a mask filters the list instead of accepting the box. The type combo is not
        // touched by it: FilterIndex stays at 3 and the count of changes at 2.
        tk::PressKey(VK_RETURN);
        EXPECT_EQ(Lines(files), std::vector<std::string>{"b.txt"});
        tk::Click(files, Mid(files->ItemRect(0)));
        EXPECT_EQ(Find<TCustomEdit>(f, "FileName")->Text(), "b.txt");
        tk::PressKey(VK_RETURN);
    });
    ASSERT_TRUE(dialog.Execute());
    // Counted from one: All files is index 2 in the combo and 3 here.
    EXPECT_EQ(dialog.FilterIndex(), 3);
    EXPECT_EQ(typeChanges, 2);
    EXPECT_EQ(dialog.FileName(), Dir + "/b.txt");
}

TEST_F(FileDialogTest, FoldersAreEnteredByDoubleClickEnterAndTypedPaths) {
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(Dir + "/sub");
    dialog.SetOptions({ofFileMustExist});
    tk::WhenModal([this](TForm& f) {
        auto* folders = Find<TCustomListBox>(f, "Folders");
        auto* files = Find<TCustomListBox>(f, "Files");
        auto* path = Find<TLabel>(f, "FolderPath");
        EXPECT_EQ(Lines(files), std::vector<std::string>{"inner.txt"});
        // The folder sub has no folders inside, so only the way up is listed. ASSERT is used
        // because the next line takes the rectangle of item 0.
        ASSERT_EQ(Lines(folders), std::vector<std::string>{".."});
        // The double-click is given as a screen point, so the centre of the item is converted from
        // the coordinates of its list box first.
        tk::DblClick(tk::ScreenPoint(folders, Mid(folders->ItemRect(0))));
        EXPECT_EQ(path->Caption(), Dir);
        // Hidden folders and files stay out of the lists.
        EXPECT_EQ(Lines(folders), (std::vector<std::string>{"..", "sub"}));
        EXPECT_EQ(Lines(files), (std::vector<std::string>{"a.txt", "b.txt", "notes.csv"}));

        folders->SetFocus();
        // End goes to the last line, sub. Enter with the focus in the folder list opens that
        // folder rather than pressing the default button, which the mrNone below confirms.
        tk::PressKey(VK_END);
        tk::PressKey(VK_RETURN);
        EXPECT_EQ(path->Caption(), Dir + "/sub");
        EXPECT_EQ(f.ModalResult(), mrNone);

        // A typed name that turns out to be a folder is opened, not returned as a file. This holds
        // for a full path and for a relative one ending in a slash.
        TypeInto(f, "FileName", Dir);
        tk::PressKey(VK_RETURN);
        EXPECT_EQ(path->Caption(), Dir);
        TypeInto(f, "FileName", "sub/");
        tk::PressKey(VK_RETURN);
        EXPECT_EQ(path->Caption(), Dir + "/sub");
        // Double-clicking a file accepts the box by itself, so no OK follows.
        tk::DblClick(tk::ScreenPoint(files, Mid(files->ItemRect(0))));
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), Dir + "/sub/inner.txt");
}

TEST_F(FileDialogTest, MultiSelectReturnsEveryFileChosen) {
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(Dir);
    dialog.SetOptions({ofAllowMultiSelect, ofFileMustExist});
    tk::WhenModal([](TForm& f) {
        auto* files = Find<TCustomListBox>(f, "Files");
        tk::Click(files, Mid(files->ItemRect(0)));
        // With Ctrl held the third file joins the first instead of replacing it, and b.txt between
        // them stays out. The edit then shows each name in quotes, separated by a space.
        tk::Click(files, Mid(files->ItemRect(2)), mbLeft, {ssCtrl});
        EXPECT_EQ(Find<TCustomEdit>(f, "FileName")->Text(), "\"a.txt\" \"notes.csv\"");
        tk::PressKey(VK_RETURN);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(ListOf(dialog.Files()), (std::vector<std::string>{Dir + "/a.txt", Dir + "/notes.csv"}));
    // With several files chosen, FileName is the first of Files.
    EXPECT_EQ(dialog.FileName(), Dir + "/a.txt");
}

TEST_F(FileDialogTest, TitleReadOnlyEventsAndCancel) {
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(Dir);
    dialog.SetFileName("old.txt");
    dialog.SetTitle("Import");
    dialog.SetOptions({ofReadOnly});
    std::vector<std::string> events;
    dialog.OnShow = [&](TObject*) { events.push_back("show"); };
    dialog.OnClose = [&](TObject*) { events.push_back("close"); };
    tk::WhenModal([&](TForm& f) {
        // The box is already on screen when this step runs, so show has been recorded, while close
        // comes only as the box goes away.
        EXPECT_EQ(events, std::vector<std::string>{"show"});
        EXPECT_EQ(f.Caption(), "Import");
        EXPECT_EQ(Find<TCustomEdit>(f, "FileName")->Text(), "old.txt");
        tk::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(events, (std::vector<std::string>{"show", "close"}));
    // Cancelling keeps the name set before the run.
    EXPECT_EQ(dialog.FileName(), "old.txt");

    tk::WhenModal([](TForm& f) {
        auto* readOnly = Find<TButtonControl>(f, "ReadOnly");
        tk::Click(readOnly);  // checked by ofReadOnly, now off
        TypeInto(f, "FileName", "a.txt");
        tk::PressKey(VK_RETURN);
    });
    ASSERT_TRUE(dialog.Execute());
    // The state of the check box is written back to the options when the box is accepted.
    EXPECT_FALSE(dialog.Options().Contains(ofReadOnly));
}

TEST_F(FileDialogTest, NoReadOnlyReturnRefusesAFileThatCannotBeWritten) {
    // The permission bits do not hold root back, so the file would count as writable and no
    // message would come.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes every file";
    std::string locked = Dir + "/locked.txt";
    // The byte is written first and the write permission taken away afterwards. TearDown can still
    // delete the file, because removing it depends on the permissions of the folder.
    std::ofstream(locked) << "x";
    ::chmod(locked.c_str(), 0444);
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(Dir);
    dialog.SetOptions({ofNoReadOnlyReturn});
    tk::WhenModal([&](TForm& f) {
        AnswerMessage("OK");
        TypeInto(f, "FileName", "locked.txt");
        tk::PressKey(VK_RETURN);
        TypeInto(f, "FileName", "a.txt");
        tk::PressKey(VK_RETURN);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(Messages, std::vector<std::string>{locked + "\nThis file exists and is read-only.\nUse a different file name."});
    EXPECT_EQ(dialog.FileName(), Dir + "/a.txt");
}

TEST_F(FileDialogTest, OnCanCloseCanKeepTheBoxOpen) {
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(Dir);
    int asked = 0;
    dialog.OnCanClose = [&](TObject* sender, bool& canClose) {
        EXPECT_EQ(sender, &dialog);
        // The first question gives 1 > 1, false, and the box stays open; the second gives 2 > 1,
        // true, and it closes. Both Enter presses use the same typed name.
        canClose = ++asked > 1;
    };
    tk::WhenModal([&](TForm& f) {
        TypeInto(f, "FileName", "a.txt");
        tk::PressKey(VK_RETURN);
        EXPECT_EQ(f.ModalResult(), mrNone);
        tk::PressKey(VK_RETURN);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(dialog.FileName(), Dir + "/a.txt");
}

// These two functions are static and work on plain strings, so neither the folder nor a session is
// needed.
TEST(FileDialogMasks, MasksAndFilters) {
    struct {
        const char* Name;
        const char* Mask;
        bool Match;
    } cases[] = {{"a.txt", "*.txt", true},   {"A.TXT", "*.txt", true},  {"a.txt.bak", "*.txt", false},
                 {"readme", "*.*", true},    {"ab.c", "a?.c", true},    {"abc.c", "a?.c", false},
                 {"x", "*", true},           {"report1.csv", "rep*1.*", true}};
    // The mask must cover the whole name, which rules out a.txt.bak, and case is ignored. A
    // question mark stands for exactly one character, and *.* also takes names without a dot. In
    // rep*1.* the first star covers "ort" of report1.csv and the second "csv".
    for (const auto& c : cases) EXPECT_EQ(TOpenDialog::MatchesMask(c.Name, c.Mask), c.Match) << c.Name << " " << c.Mask;
    // Five parts make three entries. The space before *.dbf is dropped, and the last description,
    // which has no masks after it, gets the mask * that matches everything.
    auto filters = TOpenDialog::ParseFilter("Text|*.txt|Tables|*.csv; *.dbf|Bare");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[1].Masks, (std::vector<std::string>{"*.csv", "*.dbf"}));
    EXPECT_EQ(filters[2].Description, "Bare");
    EXPECT_EQ(filters[2].Masks, std::vector<std::string>{"*"});
    EXPECT_TRUE(TOpenDialog::ParseFilter("").empty());
}

TEST_F(FileDialogTest, CreatePromptAndNameValidation) {
    TSaveDialog dialog(nullptr);
    dialog.SetInitialDir(Dir);
    dialog.SetOptions({ofCreatePrompt});
    tk::WhenModal([this](TForm& f) {
        AnswerMessage("OK");
        // The invalid name is refused before the question about creating a file is reached, so it
        // leads to one message, which shows the name as typed and not as a full path.
        TypeInto(f, "FileName", "a<b.txt");
        tk::PressKey(VK_RETURN);
        AnswerMessage("No");
        TypeInto(f, "FileName", "fresh.txt");
        tk::PressKey(VK_RETURN);
        EXPECT_EQ(f.ModalResult(), mrNone);
        AnswerMessage("Yes");
        tk::PressKey(VK_RETURN);
    });
    ASSERT_TRUE(dialog.Execute());
    std::string ask = Dir + "/fresh.txt\nThis file does not exist.\nDo you want to create it?";
    EXPECT_EQ(Messages, (std::vector<std::string>{"a<b.txt\nThe file name is not valid.", ask, ask}));
    EXPECT_EQ(dialog.FileName(), Dir + "/fresh.txt");

    Messages.clear();
    // This replaces the whole set, so ofCreatePrompt is gone as well: the name refused above is
    // now accepted without a message, though no such file exists.
    dialog.SetOptions({ofNoValidate});
    tk::WhenModal([](TForm& f) {
        TypeInto(f, "FileName", "a<b.txt");
        tk::PressKey(VK_RETURN);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(dialog.FileName(), Dir + "/a<b.txt");
}
