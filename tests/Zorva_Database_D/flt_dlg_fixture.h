#pragma once
// What the filter dialog and saved-filter tests share: a test session, a scratch folder,
// controls found by name and class, and the message boxes answered and remembered.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "backend/headless/testkit.h"
#include "db/memory/memdataset.h"
#include "rtl/datetime.h"
#include "rtl/exceptions.h"
#include "ui/calendar/datetimepicker.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/combobox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/panel.h"
#include "ui/stdctrls/scrollbox.h"

namespace fltdlgtest {

using namespace vcl;
namespace tk = vcl::testkit;

class TScratchDir {
public:
    TScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorva-fltdlg-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        FPath = ::mkdtemp(buffer.data());
    }
    ~TScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;
    std::string File(const std::string& name) const { return FPath + "/" + name; }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// File boxes make the chosen file's folder the current one; tests put theirs back.
class TCurrentDirKeeper {
public:
    TCurrentDirKeeper() : FDir(std::filesystem::current_path()) {}
    ~TCurrentDirKeeper() {
        std::error_code ec;
        std::filesystem::current_path(FDir, ec);
    }
    TCurrentDirKeeper(const TCurrentDirKeeper&) = delete;
    TCurrentDirKeeper& operator=(const TCurrentDirKeeper&) = delete;

private:
    std::filesystem::path FDir;
};

template <typename T>
T* Find(TComponent& root, const std::string& name) {
    auto* c = dynamic_cast<T*>(tk::FindControl(root, name));
    if (!c) throw tk::ETestKitError(name + " has another class");
    return c;
}

// A message box as the user saw it.
struct TSeenMessage {
    std::string Caption;  // "Error", "Information", "Confirm" ...
    std::string Text;
    std::vector<std::string> Buttons;
    friend bool operator==(const TSeenMessage&, const TSeenMessage&) = default;
    friend void PrintTo(const TSeenMessage& m, std::ostream* os) {
        *os << m.Caption << ": \"" << m.Text << "\" [";
        for (const std::string& b : m.Buttons) *os << " " << b;
        *os << " ]";
    }
};

inline std::vector<std::string> ButtonsOf(TForm& box) {
    std::vector<std::string> names;
    for (const char* name : {"Yes", "No", "OK", "Cancel"})
        if (box.FindComponent(name)) names.push_back(name);
    return names;
}

// Fixture base: a session and a record of the message boxes answered through Answer.
class TDialogTest : public ::testing::Test {
protected:
    // The next modal form is a message box: note it and click `button`.
    void Answer(const std::string& button) {
        tk::WhenModal([this, button](TForm& f) {
            Messages.push_back({f.Caption(), Find<TLabel>(f, "Message")->Caption(), ButtonsOf(f)});
            tk::Click(tk::FindControl(f, button));
        });
    }
    // Types into an edit of `form` after selecting what it holds.
    static void TypeInto(TForm& form, const std::string& name, const std::string& text) {
        auto* edit = Find<TCustomEdit>(form, name);
        tk::Click(edit);
        edit->SelectAll();
        tk::TypeText(text);
    }

    tk::TTestSession Session;
    TScratchDir Scratch;
    TCurrentDirKeeper CurrentDir;
    std::vector<TSeenMessage> Messages;
};

// ---- the filter dialog's form ----

// Opens the drop-down list of a combo box and clicks the item `text`.
inline void Choose(TForm& form, const std::string& combo, const std::string& text) {
    auto* box = Find<TComboBox>(form, combo);
    int index = box->Items()->IndexOf(text);
    if (index < 0) throw tk::ETestKitError(combo + " has no item " + text);
    tk::Click(box);
    TComboListBox* list = box->ListBox();
    TRect r = list->ItemRect(index);
    tk::Click(list, {r.Left + 5, r.Top + 3});
    if (box->ItemIndex() != index) throw tk::ETestKitError(combo + " did not take " + text);
}

// Clicks a check box until it shows `state`.
inline void Tick(TForm& form, const std::string& name, TCheckBoxState state) {
    auto* box = Find<TCheckBox>(form, name);
    for (int i = 0; i < 3 && box->State() != state; ++i) tk::Click(box);
    if (box->State() != state) throw tk::ETestKitError(name + " does not reach the state asked for");
}

// Clicks the button of the bottom panel with this caption.
inline void Press(TForm& form, const std::string& caption) {
    auto* panel = Find<TPanel>(form, "BottomPanel");
    for (int i = 0; i < panel->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TBitBtn*>(panel->Controls(i)); b && b->Caption() == caption) {
            tk::Click(b);
            return;
        }
    throw tk::ETestKitError("no button " + caption);
}

// Runs `f` and gives the message of the exception it raised ("" when none).
template <typename F>
std::string RaisedMessage(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

// Registers the package's units as its loader would: credited to the package.
void RegisterPackageUnits();

// A dataset of people and the fixture around it. Active is null for Jones and O'Hara.
// Notes, Stamp and Amount are of types the filter dialog does not offer.
// Components are freed with Free, so that they leave their owners while whole.
struct TFreeObject {
    void operator()(TObject* object) const { object->Free(); }
};
using TPeople = std::unique_ptr<TMemoryDataSet, TFreeObject>;

inline TPeople MakePeople() {
    TPeople ds(new TMemoryDataSet(nullptr));
    ds->SetName("People");
    TFieldDefs& d = ds->FieldDefs();
    d.Add("Name", ftString, 20);
    d.Add("Qty", ftInteger);
    d.Add("Active", ftBoolean);
    d.Add("Born", ftDate);
    d.Add("Starts", ftTime);
    d.Add("Price", ftFloat);
    d.Add("Notes", ftMemo);
    d.Add("Rate", ftCurrency);
    d.Add("Stamp", ftDateTime);
    d.Add("Amount", ftBCD, 2);
    d.Add("Small", ftSmallint);
    d.Add("Count", ftWord);
    ds->CreateDataSet();
    struct Person { const char* Name; int Qty; int Active; int Year; };
    for (const Person& p : {Person{"Smith", 3, 1, 1965}, Person{"Goldsmith", 10, 0, 1975}, Person{"Jones", 7, -1, 1980},
                            Person{"Adams", 1, 1, 1950}, Person{"M", 20, 0, 1990}, Person{"Miller", 8, 1, 1985},
                            Person{"O'Hara", 5, -1, 1972}}) {
        ds->Append();
        ds->FieldByName("Name")->SetAsString(p.Name);
        ds->FieldByName("Qty")->SetAsInteger(p.Qty);
        if (p.Active >= 0) ds->FieldByName("Active")->SetAsBoolean(p.Active == 1);
        ds->FieldByName("Born")->SetAsDateTime(EncodeDate(static_cast<Word>(p.Year), 5, 6));
        ds->Post();
    }
    ds->First();
    return ds;
}

class TPeopleTest : public TDialogTest {
protected:
    TPeopleTest() : People(MakePeople()) {}

    // Links `dialog` to People and offers the fields named ("A,B").
    template <typename D>
    void Link(D& dialog, const std::string& fields) {
        dialog.SetDataSet(People.get());
        TStringList list;
        list.SetCommaText(fields);
        dialog.SetFields(&list);
        ASSERT_EQ(dialog.Fields()->CommaText(), fields);
    }
    // Runs the dialog with `user` acting on its form.
    template <typename D>
    static void RunDialog(D& dialog, std::function<void(TForm&)> user) {
        tk::WhenModal(std::move(user));
        dialog.Execute();
        EXPECT_EQ(tk::PendingModalHooks(), 0) << "a form the test expected did not show";
    }
    // The names of the records the filter leaves, in order.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (People->First(); !People->Eof(); People->Next()) names.push_back(People->FieldByName("Name")->AsString());
        return names;
    }

    TPeople People;
};

} // namespace fltdlgtest
