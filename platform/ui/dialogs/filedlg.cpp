/*
 * Runs the Open and Save As box: browsing folders, filtering files by mask, checking the typed
 * names against the options and handing the accepted paths back to the component. Execute builds
 * the form from the dialog's properties, shows it through ShowBox and copies the result after OK.
 * The form works on the dialog by reference, so its events fire while the box is open. OkClick
 * decides what the typed text means: a mask filters, a folder is entered, and other names pass
 * through Check and OnCanClose before the modal result is set. Both lists follow FFolder, the file
 * list also CurrentMasks.
 */
#include "ui/dialogs/filedlg.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "rtl/files.h"
#include "rtl/sysutils.h"
#include "ui/core/application.h"
#include "ui/dialogs/dlgparts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/stdctrls/button.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/listbox.h"

namespace vcl {

namespace fs = std::filesystem;

namespace {

// Keeps empty parts and returns at least one: "a||b" gives "a", "" and "b", and an empty string
// gives a single empty part.
std::vector<std::string> SplitString(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::string JoinMasks(const std::vector<std::string>& masks) {
    std::string joined;
    for (const auto& m : masks) joined += (joined.empty() ? "" : ";") + m;
    return joined;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string Lower(const std::string& s) { return LowerCase(s); }

// Compares without case first; names that differ in case alone are then ordered by their bytes, so
// the sorted order does not depend on the order of the directory entries.
bool NameLess(const std::string& a, const std::string& b) {
    std::string la = Lower(a), lb = Lower(b);
    return la != lb ? la < lb : a < b;
}

// Matches the name n against the mask m without regard to case, calling itself for what follows a
// '*'.
bool WildMatch(const char* n, const char* m) {
    for (; *m; ++m) {
        if (*m == '*') {
            while (m[1] == '*') ++m;
            // A '*' at the end matches whatever is left, even nothing.
            if (!m[1]) return true;
            // Tries the rest of the mask at each remaining position: for "a.tar.gz" and "*.gz" the
            // tries fail until t stands at ".gz". The rest needs at least one character, so the
            // end of the name is not tried.
            for (const char* t = n; *t; ++t)
                if (WildMatch(t, m + 1)) return true;
            return false;
        }
        if (!*n) return false;
        if (*m != '?' && std::tolower(static_cast<unsigned char>(*m)) != std::tolower(static_cast<unsigned char>(*n)))
            return false;
        ++n;
    }
    // The mask is used up, so the name must be too: "a?" does not match "abc".
    return !*n;
}

// The names of a multiple choice: "a.txt" "b.txt"; otherwise the whole text is one name.
std::vector<std::string> SplitNames(const std::string& text, bool multi) {
    std::string t = Trim(text);
    // Text without a quote is one name even in a multiple choice, so "my file.txt" typed plainly
    // is not split at its space.
    if (!multi || t.find('"') == std::string::npos) return t.empty() ? std::vector<std::string>{} : std::vector{t};
    std::vector<std::string> names;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] == ' ') {
            ++i;
            continue;
        }
        if (t[i] == '"') {
            size_t end = t.find('"', i + 1);
            // A missing closing quote lets the name run to the end of the text; an empty pair of
            // quotes yields no name.
            if (end == std::string::npos) end = t.size();
            if (end > i + 1) names.push_back(t.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // An unquoted word between quoted names ends at the next space.
            size_t end = t.find(' ', i);
            if (end == std::string::npos) end = t.size();
            names.push_back(t.substr(i, end - i));
            i = end;
        }
    }
    return names;
}

} // namespace

// ---- the box ----

class TFileDialogForm : public TForm {
public:
    explicit TFileDialogForm(TOpenDialog& dialog);

    // What OK accepted: full paths.
    const std::vector<std::string>& Chosen() const { return FChosen; }
    const std::string& Folder() const { return FFolder; }
    // The list counts from 0 and the property from 1; an empty type list (-1) gives 0.
    int FilterIndex() const { return FFileType->ItemIndex() + 1; }
    // FReadOnly stays null when ofHideReadOnly leaves the check box out.
    bool ReadOnlyChecked() const { return FReadOnly && FReadOnly->Checked(); }

private:
    void Build();
    // Shows `folder`; false (after saying why) when it cannot be read.
    bool EnterFolder(const std::string& folder);
    void FillFiles();
    std::vector<std::string> CurrentMasks() const;
    void OkClick();
    bool Check(const std::string& path);
    void FilesChanged();
    void TypeChanged();
    bool Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
        return MessageDlg(text, type, buttons, 0) == mrYes;
    }
    void Say(const std::string& text) { MessageDlg(text, mtWarning, {mbOK}, 0); }

    TOpenDialog& FDialog;
    // Same order as the lines of FFileType, so the combo's index is also the index here.
    std::vector<TOpenDialog::TFilterEntry> FFilters;
    std::string FFolder;
    std::string FTypedMask;  // a mask typed in the edit; empty: the filter's
    // Filled once all names have passed, so it is still empty after Cancel.
    std::vector<std::string> FChosen;
    TEdit* FName = nullptr;
    TListBox* FFiles = nullptr;
    TListBox* FFolders = nullptr;
    TLabel* FFolderPath = nullptr;
    TComboBox* FFileType = nullptr;
    TCheckBox* FReadOnly = nullptr;
};

TFileDialogForm::TFileDialogForm(TOpenDialog& dialog) : TForm(nullptr), FDialog(dialog) {
    // The filters come first because Build fills the type list from them; EnterFolder in turn
    // needs the controls that Build creates.
    FFilters = TOpenDialog::ParseFilter(dialog.Filter());
    Build();
    // The start is InitialDir if it exists, else the folder of FileName, else the current folder.
    std::string start = dialog.InitialDir();
    if (start.empty() || !DirectoryExists(start)) {
        std::string fileDir = ExtractFileDir(dialog.FileName());
        start = !fileDir.empty() && DirectoryExists(fileDir) ? fileDir : GetCurrentDir();
    }
    // A folder that exists may still be unreadable. EnterFolder has then told the user, and the
    // current folder is tried instead.
    if (!EnterFolder(ExpandFileName(start))) EnterFolder(GetCurrentDir());
    std::string name = ExtractFileName(dialog.FileName());
    // Without a file name the edit shows the masks, such as "*.cpp;*.h"; OkClick accepts this
    // joined form as a typed mask.
    FName->SetText(name.empty() ? JoinMasks(CurrentMasks()) : name);
    FName->SelectAll();
    SetActiveControl(FName);
}

void TFileDialogForm::Build() {
    using namespace dlglayout;
    TOpenOptions options = FDialog.Options();
    SetName("FileDialog");
    SetCaption(FDialog.CaptionOr(FDialog.SaveMode() ? "Save As" : "Open"));
    SetBorderStyle(options.Contains(ofEnableSizing) ? bsSizeable : bsDialog);
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(420);
    SetClientHeight(250);

    // The form is both owner and parent of the label: as owner it frees it, as parent it shows it.
    auto label = [&](const char* name, const char* caption, Integer x, Integer y) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(this);
        l->SetCaption(caption);
        l->SetLeft(x);
        l->SetTop(y);
        return l;
    };
    const Integer listTop = 50, listHeight = 140, column = 150;
    TLabel* nameLabel = label("FileNameLabel", "File &name:", Margin, 8);
    FName = new TEdit(this);
    FName->SetName("FileName");
    FName->SetParent(this);
    FName->SetBounds(Margin, 24, column, EditHeight);
    nameLabel->SetFocusControl(FName);

    FFiles = new TListBox(this);
    FFiles->SetName("Files");
    FFiles->SetParent(this);
    FFiles->SetBounds(Margin, listTop, column, listHeight);
    FFiles->SetMultiSelect(options.Contains(ofAllowMultiSelect));
    FFiles->SetAnchors({akLeft, akTop, akBottom});
    FFiles->OnClick = [this](TObject*) { FilesChanged(); };
    FFiles->OnDblClick = [this](TObject*) {
        if (FFiles->ItemIndex() >= 0) OkClick();
    };

    TLabel* typeLabel = label("FileTypeLabel", "List files of &type:", Margin, listTop + listHeight + 8);
    typeLabel->SetAnchors({akLeft, akBottom});
    std::vector<std::string> types;
    for (const auto& f : FFilters) types.push_back(f.Description);
    FFileType = NewListCombo(this, this, "FileType", Bounds(Margin, typeLabel->Top() + 16, column, EditHeight), types);
    FFileType->SetAnchors({akLeft, akBottom});
    typeLabel->SetFocusControl(FFileType);
    if (!types.empty()) {
        Integer index = FDialog.FilterIndex();
        FFileType->SetItemIndex(index >= 1 && index <= static_cast<Integer>(types.size()) ? index - 1 : 0);
    }
    // Assigned after the first choice is made, so TypeChanged cannot run before FFolder is known.
    FFileType->OnSelect = [this](TObject*) { TypeChanged(); };

    const Integer right = Margin + column + Margin;
    TLabel* foldersLabel = label("FoldersLabel", "&Folders:", right, 8);
    FFolderPath = label("FolderPath", "", right, 26);
    // A folder name may contain '&', which has to show as it is instead of marking an accelerator.
    FFolderPath->SetShowAccelChar(false);
    FFolderPath->SetAutoSize(false);
    FFolderPath->SetBounds(right, 26, column, 16);
    FFolders = new TListBox(this);
    FFolders->SetName("Folders");
    FFolders->SetParent(this);
    FFolders->SetBounds(right, listTop, column, listHeight);
    FFolders->SetAnchors({akLeft, akTop, akBottom});
    foldersLabel->SetFocusControl(FFolders);
    FFolders->OnDblClick = [this](TObject*) {
        int i = FFolders->ItemIndex();
        // The line ".." needs no case of its own, since ExpandFileName turns "/a/b/.." into "/a".
        if (i >= 0) EnterFolder(ExpandFileName(IncludeTrailingPathDelimiter(FFolder) + FFolders->Items()->Strings(i)));
    };

    const Integer buttons = right + column + Margin;
    auto button = [&](const char* name, const char* caption, Integer y) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetCaption(caption);
        b->SetParent(this);
        b->SetBounds(buttons, y, ButtonWidth, ButtonHeight);
        b->SetAnchors({akTop, akRight});
        return b;
    };
    TButton* ok = button("OK", FDialog.SaveMode() ? "&Save" : "&Open", 24);
    ok->SetDefault(true);
    // The button gets no modal result of its own: OkClick sets it once the names have passed, so a
    // refused name leaves the box open.
    ok->OnClick = [this](TObject*) { OkClick(); };
    TButton* cancel = button("Cancel", "Cancel", 24 + ButtonHeight + Gap);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    Integer y = 24 + 2 * (ButtonHeight + Gap);
    if (options.Contains(ofShowHelp)) {
        TButton* help = button("Help", "&Help", y);
        help->OnClick = [this](TObject*) { Application().HelpContext(FDialog.HelpContext()); };
        y += ButtonHeight + Gap;
    }
    if (!options.Contains(ofHideReadOnly)) {
        FReadOnly = new TCheckBox(this);
        FReadOnly->SetName("ReadOnly");
        FReadOnly->SetCaption("&Read only");
        FReadOnly->SetParent(this);
        FReadOnly->SetBounds(buttons, y + Gap, ButtonWidth + Margin, 17);
        FReadOnly->SetAnchors({akTop, akRight});
        FReadOnly->SetChecked(options.Contains(ofReadOnly));
    }
    SetClientWidth(buttons + ButtonWidth + Margin);
    SetClientHeight(FFileType->Top() + FFileType->Height() + Margin);
}

std::vector<std::string> TFileDialogForm::CurrentMasks() const {
    // A typed mask wins over the chosen filter until TypeChanged clears it. It contains a
    // wildcard, so at least one part survives the trimming.
    if (!FTypedMask.empty()) {
        std::vector<std::string> masks;
        for (const auto& m : SplitString(FTypedMask, ';'))
            if (!Trim(m).empty()) masks.push_back(Trim(m));
        return masks;
    }
    int i = FFileType->ItemIndex();
    // The index is -1 when there are no filters, so it is tested before it is used on FFilters.
    if (i < 0 || FFilters[static_cast<size_t>(i)].Masks.empty()) return {"*"};
    return FFilters[static_cast<size_t>(i)].Masks;
}

bool TFileDialogForm::EnterFolder(const std::string& folder) {
    // The root stays "/", where removing the delimiter would leave nothing.
    std::string dir = folder.size() > 1 ? ExcludeTrailingPathDelimiter(folder) : folder;
    std::error_code ec;
    // Opened before FFolder or the lists change, so a folder that cannot be read leaves the box as
    // it was.
    fs::directory_iterator it(dir, ec);
    if (ec) {
        Say(dir + "\nThe folder cannot be read.\n" + ec.message() + ".");
        return false;
    }
    FFolder = dir;
    std::vector<std::string> folders;
    // With an error_code the iterator reports a failure instead of throwing; a listing that breaks
    // off keeps the names found so far.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (it->is_directory(ec)) folders.push_back(name);
    }
    std::sort(folders.begin(), folders.end(), NameLess);
    // Inserted after sorting so that it stays on top; the root has no parent to go to.
    if (FFolder != "/") folders.insert(folders.begin(), "..");
    SetLines(*FFolders->Items(), folders);
    FFolders->SetTopIndex(0);
    FFolderPath->SetCaption(FFolder);
    FillFiles();
    return true;
}

void TFileDialogForm::FillFiles() {
    std::vector<std::string> masks = CurrentMasks();
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(FFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || it->is_directory(ec)) continue;
        // One matching mask is enough, and a name that fits several masks is still listed once.
        if (std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return TOpenDialog::MatchesMask(name, m); }))
            files.push_back(name);
    }
    std::sort(files.begin(), files.end(), NameLess);
    SetLines(*FFiles->Items(), files);
    FFiles->SetTopIndex(0);
}

void TFileDialogForm::FilesChanged() {
    std::vector<std::string> names;
    for (int i = 0; i < FFiles->Items()->Count(); ++i)
        if (FFiles->Selected(i)) names.push_back(FFiles->Items()->Strings(i));
    // An empty selection leaves the typed text alone.
    if (names.empty()) return;
    if (names.size() == 1) {
        FName->SetText(names.front());
        return;
    }
    // Two files give "a.txt" "b.txt" with the quotes, the form that SplitNames takes apart again.
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "\"" : " \"") + n + "\"";
    FName->SetText(text);
}

void TFileDialogForm::TypeChanged() {
    // Cleared first, because CurrentMasks would otherwise go on returning the typed mask instead
    // of the new filter's.
    FTypedMask.clear();
    // Stored before the event fires, so an OnTypeChange handler reads the new FilterIndex.
    FDialog.FFilterIndex = FilterIndex();
    FillFiles();
    // A mask or an empty edit is replaced by the new masks; a file name already typed is kept.
    if (HasWildcard(FName->Text()) || Trim(FName->Text()).empty()) {
        FName->SetText(JoinMasks(CurrentMasks()));
    }
    FDialog.OnTypeChange(&FDialog);
}

// Each return before the last line leaves the box open, since the modal result is set at the very
// end.
void TFileDialogForm::OkClick() {
    // Enter in the folder list opens the folder with the focus.
    if (ActiveControl() == FFolders && FFolders->ItemIndex() >= 0) {
        EnterFolder(ExpandFileName(IncludeTrailingPathDelimiter(FFolder) + FFolders->Items()->Strings(FFolders->ItemIndex())));
        return;
    }
    TOpenOptions options = FDialog.Options();
    std::vector<std::string> names = SplitNames(FName->Text(), options.Contains(ofAllowMultiSelect));
    if (names.empty()) return;
    if (names.size() == 1) {
        const std::string& name = names.front();
        if (HasWildcard(name)) {
            // Kept in a field so that folders entered later are filtered by it too, until another
            // type is chosen.
            FTypedMask = name;
            FillFiles();
            return;
        }
        // SplitNames returns no empty names, so name[0] and name.back() are valid. A leading '/'
        // makes the path independent of FFolder.
        std::string target = name[0] == '/' ? name : IncludeTrailingPathDelimiter(FFolder) + name;
        if (DirectoryExists(target)) {
            if (EnterFolder(ExpandFileName(target))) {
                // The edit held the folder's name; putting the masks back readies it for a file
                // name in the new folder.
                FName->SetText(JoinMasks(CurrentMasks()));
                FName->SelectAll();
            }
            return;
        }
        // A trailing slash means a folder, and the test above found none with this name.
        if (name.back() == '/') {
            Say(ExpandFileName(target) + "\nPath not found.\nPlease verify the correct path was given.");
            return;
        }
    }
    std::vector<std::string> chosen;
    for (std::string name : names) {
        // With the default extension "txt", "notes" becomes "notes.txt" while "notes.md" stays as
        // typed.
        if (ExtractFileExt(ExtractFileName(name)).empty() && !FDialog.DefaultExt().empty())
            name += "." + FDialog.DefaultExt();
        std::string path = ExpandFileName(name[0] == '/' ? name : IncludeTrailingPathDelimiter(FFolder) + name);
        // One refused name refuses the whole choice, and FChosen is not touched.
        if (!Check(path)) return;
        chosen.push_back(path);
    }
    // Starts as true, so the box closes when no handler is assigned.
    bool canClose = true;
    FDialog.OnCanClose(&FDialog, canClose);
    if (!canClose) return;
    FChosen = std::move(chosen);
    SetModalResult(mrOk);
}

// The checks of the options, with their messages; false when the name is refused.
bool TFileDialogForm::Check(const std::string& path) {
    TOpenOptions options = FDialog.Options();
    std::string fileName = ExtractFileName(path);
    // ofNoValidate skips this test of the characters but none of the checks that follow.
    if (!options.Contains(ofNoValidate) &&
        (fileName.empty() || fileName.find_first_of("<>|\"") != std::string::npos ||
         std::any_of(fileName.begin(), fileName.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; }))) {
        Say(fileName + "\nThe file name is not valid.");
        return false;
    }
    std::string folder = ExtractFileDir(path);
    // ofFileMustExist tests the folder as well, so a missing folder gets its own message instead
    // of "File not found".
    if ((options.Contains(ofPathMustExist) || options.Contains(ofFileMustExist)) && !DirectoryExists(folder)) {
        Say(folder + "\nPath not found.\nPlease verify the correct path was given.");
        return false;
    }
    bool exists = FileExists(path);
    if (!exists && options.Contains(ofFileMustExist)) {
        Say(path + "\nFile not found.\nPlease verify the correct file name was given.");
        return false;
    }
    if (!exists && options.Contains(ofCreatePrompt) &&
        !Ask(path + "\nThis file does not exist.\nDo you want to create it?", mtConfirmation, {mbYes, mbNo}))
        return false;
    // access returns 0 when writing is permitted, so another result counts as read-only.
    if (exists && options.Contains(ofNoReadOnlyReturn) && ::access(path.c_str(), W_OK) != 0) {
        Say(path + "\nThis file exists and is read-only.\nUse a different file name.");
        return false;
    }
    // The replace question comes last, so the user is asked only about a name that has passed the
    // other checks.
    if (exists && FDialog.SaveMode() && options.Contains(ofOverwritePrompt) &&
        !Ask(path + " already exists.\nDo you want to replace it?", mtWarning, {mbYes, mbNo}))
        return false;
    return true;
}

// ---- TOpenDialog ----

TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner) {}

TOpenDialog::~TOpenDialog() = default;

void TOpenDialog::SetDefaultExt(const std::string& value) {
    // Stored without its dot because OkClick adds one: ".txt" and "txt" both become "txt".
    FDefaultExt = !value.empty() && value[0] == '.' ? value.substr(1) : value;
}

std::vector<TOpenDialog::TFilterEntry> TOpenDialog::ParseFilter(const std::string& filter) {
    std::vector<TFilterEntry> entries;
    std::vector<std::string> parts = SplitString(filter, '|');
    // Takes the parts in pairs of description and masks. A last description without masks still
    // counts, but the empty third part of "Text|*.txt|" ends the loop, and an empty filter gives
    // no entries.
    for (size_t i = 0; i + 1 < parts.size() || (i < parts.size() && !parts[i].empty()); i += 2) {
        TFilterEntry e;
        e.Description = parts[i];
        if (i + 1 < parts.size())
            for (const auto& m : SplitString(parts[i + 1], ';'))
                if (!Trim(m).empty()) e.Masks.push_back(Trim(m));
        if (e.Masks.empty()) e.Masks.push_back("*");
        entries.push_back(std::move(e));
    }
    return entries;
}

bool TOpenDialog::MatchesMask(const std::string& name, const std::string& mask) {
    // Matched literally, "*.*" would need a dot in the name; this lets it accept names such as
    // "Makefile" too.
    if (mask == "*.*") return true;
    return WildMatch(name.c_str(), mask.c_str());
}

bool TOpenDialog::Execute() {
    auto* form = new TFileDialogForm(*this);
    // Frees the form on every way out, including an exception thrown while the box is open.
    struct TFree {
        TForm* Form;
        ~TFree() { Form->Free(); }
    } guard{form};
    if (ShowBox(*form) != mrOk) return false;
    const std::vector<std::string>& chosen = form->Chosen();
    // OkClick sets mrOk only with at least one path in FChosen, so front() is valid. The vector
    // lives in the form, which the guard keeps until the method ends.
    FFileName = chosen.front();
    FFiles->Clear();
    for (const auto& f : chosen) FFiles->Add(f);
    // Without a filter the form's index would be 0, so the property keeps its value.
    if (!FFilter.empty()) FFilterIndex = form->FilterIndex();
    if (!FOptions.Contains(ofHideReadOnly)) {
        if (form->ReadOnlyChecked()) FOptions.Include(ofReadOnly);
        else FOptions.Exclude(ofReadOnly);
    }
    std::string ext = ExtractFileExt(FFileName);
    // ExtractFileExt includes the dot, hence substr(1). SameText ignores case, so "a.TXT" does not
    // differ from the default "txt".
    if (!FDefaultExt.empty() && !SameText(ext.empty() ? "" : ext.substr(1), FDefaultExt))
        FOptions.Include(ofExtensionDifferent);
    else
        FOptions.Exclude(ofExtensionDifferent);
    // This changes the current directory of the whole process, so relative paths used elsewhere
    // then resolve against the chosen file's folder.
    if (!FOptions.Contains(ofNoChangeDir)) SetCurrentDir(ExtractFileDir(FFileName));
    return true;
}

void TOpenDialog::Publish(TPublisher<TOpenDialog>& p) {
    p.Property("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
    p.Property("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
    p.Property("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
    p.Property("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1);
    p.Property("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
    p.Property("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions)
        .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing});
    p.Property("OnCanClose", &TOpenDialog::GetOnCanClose, &TOpenDialog::SetOnCanClose);
    p.Property("OnTypeChange", &TOpenDialog::GetOnTypeChange, &TOpenDialog::SetOnTypeChange);
}

} // namespace vcl
