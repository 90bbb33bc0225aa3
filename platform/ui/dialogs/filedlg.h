#pragma once
// TOpenDialog and TSaveDialog: choosing a file of the real file system in a box of our own
// with a list of folders, a list of files narrowed by the chosen filter, a name edit and
// a list of file types.
//
// The box's controls are named "FileName" (the edit), "Files", "Folders", "FolderPath"
// (the current folder), "FileType", "ReadOnly", "OK", "Cancel" and "Help". OK (or Enter)
// with a name in the edit: a mask ("*.txt") narrows the file list, a folder is entered,
// otherwise the name is checked against the options and accepted. Double-clicking a
// folder (".." is the one above) enters it; double-clicking a file accepts it.

#include <memory>
#include <string>
#include <vector>

#include "rtl/strings.h"
#include "ui/dialogs/commdlg.h"

namespace vcl {

// ofReadOnly: the "Read only" box is (or starts) checked; ofHideReadOnly: no such box.
// ofNoChangeDir: Execute leaves the current folder alone. ofShowHelp: a Help button.
// ofNoValidate: names with < > | pass. ofAllowMultiSelect: several files ("a" "b" in the
// edit). ofExtensionDifferent: set by Execute when the extension is not DefaultExt.
// ofPathMustExist, ofFileMustExist: refuse a missing folder or file with a message.
// ofCreatePrompt: ask before accepting a missing file. ofNoReadOnlyReturn: refuse a file
// that cannot be written. ofOverwritePrompt: the save box asks before replacing a file.
// ofEnableSizing: the box can be resized (the lists grow with it).
VCL_ENUM(TOpenOption, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
         ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
         ofNoReadOnlyReturn, ofEnableSizing)
using TOpenOptions = TSet<TOpenOption>;

class TOpenDialog : public TCommonDialog {
    VCL_CLASS(TOpenDialog, TCommonDialog)
public:
    explicit TOpenDialog(TComponent* owner);
    ~TOpenDialog() override;

    // Shows the box; on OK FileName, Files, FilterIndex and the options ofReadOnly and
    // ofExtensionDifferent hold the choice, and unless ofNoChangeDir the current folder
    // becomes the chosen file's.
    bool Execute() override;

    // The chosen file with its full path; before Execute, the name the edit starts with
    // (a path in it also chooses the folder the box starts in).
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& value) { FFileName = value; }
    // The chosen files (full paths); one line without ofAllowMultiSelect.
    TStrings* Files() const { return FFiles.get(); }
    // "description|mask;mask|description|mask ...": the file types offered.
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& value) { FFilter = value; }
    // The file type chosen, from 1; outside the filter's range the first is used.
    Integer FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(Integer value) { FFilterIndex = value; }
    // Appended (with a dot) to a name typed without an extension; without the dot here.
    const std::string& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& value);
    // The folder the box starts in (empty: the file name's folder, else the current one).
    const std::string& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& value) { FInitialDir = value; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions value) { FOptions = value; }

    // Asked with the dialog as sender after the name passed the checks; false keeps the
    // box open.
    TCloseQueryEvent OnCanClose;
    // Fired when the user chooses another file type (FilterIndex is already the new one).
    TNotifyEvent OnTypeChange;
    const TCloseQueryEvent& GetOnCanClose() const { return OnCanClose; }
    void SetOnCanClose(const TCloseQueryEvent& e) { OnCanClose = e; }
    const TNotifyEvent& GetOnTypeChange() const { return OnTypeChange; }
    void SetOnTypeChange(const TNotifyEvent& e) { OnTypeChange = e; }

    static void Publish(TPublisher<TOpenDialog>& p);

    // The pairs of a filter string: description and its masks (";" between them).
    struct TFilterEntry {
        std::string Description;
        std::vector<std::string> Masks;
    };
    static std::vector<TFilterEntry> ParseFilter(const std::string& filter);
    // Whether a file name matches a mask of "*" and "?" (letters in either case; "*.*"
    // also matches names without a dot).
    static bool MatchesMask(const std::string& name, const std::string& mask);

protected:
    // Whether the box saves: the overwrite question, the "Save As" caption and button.
    virtual bool SaveMode() const { return false; }

private:
    friend class TFileDialogForm;
    std::string FFileName;
    std::unique_ptr<TStringList> FFiles = std::make_unique<TStringList>();
    std::string FFilter;
    Integer FFilterIndex = 1;
    std::string FDefaultExt;
    std::string FInitialDir;
    TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
};

class TSaveDialog : public TOpenDialog {
    VCL_CLASS(TSaveDialog, TOpenDialog)
public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
    static void Publish(TPublisher<TSaveDialog>&) {}

protected:
    bool SaveMode() const override { return true; }
};

} // namespace vcl
