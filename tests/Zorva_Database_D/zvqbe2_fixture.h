#pragma once
// What the TZVQBE2 tests share: a session with a form that owns a dataset of people and the
// dialog component, filling in the dialog's rows as a user does, the message boxes answered
// and remembered, and a scratch folder for tables.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "backend/headless/testkit.h"
#include "db/memory/memdataset.h"
#include "rtl/datetime.h"
#include "rtl/formatsettings.h"
#include "ui/core/keys.h"
#include "ui/core/screen.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/combobox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/label.h"
#include "zvqbe2.h"

namespace qbe2test {

using namespace vcl;
using namespace zorva;
namespace tk = vcl::testkit;

template <typename T>
T* Find(TComponent& root, const std::string& name) {
    auto* c = dynamic_cast<T*>(tk::FindControl(root, name));
    if (!c) throw tk::ETestKitError(name + " has another class");
    return c;
}

inline std::vector<std::string> LinesOf(const TStrings& strings) {
    std::vector<std::string> lines;
    for (int i = 0; i < strings.Count(); ++i) lines.push_back(strings.Strings(i));
    return lines;
}

// Opens the combo box's list with the mouse, walks to `item` with the arrows and takes it
// with Enter.
inline void Choose(TCustomComboBox* combo, const std::string& item) {
    int index = combo->Items()->IndexOf(item);
    if (index < 0) throw tk::ETestKitError(combo->Name() + " has no item '" + item + "'");
    tk::Click(combo);
    if (!combo->DroppedDown()) throw tk::ETestKitError(combo->Name() + " did not open");
    tk::PressKey(VK_HOME);
    for (int i = 0; i < index; ++i) tk::PressKey(VK_DOWN);
    tk::PressKey(VK_RETURN);
}

inline std::string ChosenText(TCustomComboBox* combo) {
    return combo->ItemIndex() >= 0 ? combo->Items()->Strings(combo->ItemIndex()) : std::string{};
}

// One row as the user fills it in; empty texts leave that control alone.
struct TRowEntry {
    std::string Field;
    std::string Operator;
    std::string Value;
    std::string Joiner;
};

// Fills in the row whose field combo is "fcb" + n.
inline void FillRow(TForm& dialog, int n, const TRowEntry& row) {
    const std::string combo = "fcb" + std::to_string(n);
    if (!row.Field.empty()) Choose(Find<TComboBox>(dialog, combo), row.Field);
    if (!row.Operator.empty()) Choose(Find<TComboBox>(dialog, "ocb" + combo), row.Operator);
    if (!row.Value.empty()) {
        auto* edit = Find<TCustomEdit>(dialog, "edt" + combo);
        tk::Click(edit);
        edit->SelectAll();
        tk::TypeText(row.Value);
    }
    if (!row.Joiner.empty()) Choose(Find<TComboBox>(dialog, "bcb" + combo), row.Joiner);
}

// Fills in the rows one after another, adding each next row with the plus button.
inline void FillRows(TForm& dialog, const std::vector<TRowEntry>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) tk::Click(tk::FindControl(dialog, "btnContinue"));
        FillRow(dialog, static_cast<int>(i), rows[i]);
    }
}

// A message box as the user saw it.
struct TSeenMessage {
    std::string Caption;  // "Error", "Information", "Confirm" ... or the title given
    std::string Text;
    std::vector<std::string> Buttons;
    friend bool operator==(const TSeenMessage&, const TSeenMessage&) = default;
    friend void PrintTo(const TSeenMessage& m, std::ostream* os) {
        *os << m.Caption << ": \"" << m.Text << "\" [";
        for (const std::string& b : m.Buttons) *os << " " << b;
        *os << " ]";
    }
};

class TScratchDir {
public:
    TScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorva-qbe2-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
        FPath = std::filesystem::canonical(buffer.data()).string();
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

// People: Name (string 20), Qty (integer), Price (float), Born (date), Notes (memo); the
// dialog offers Name, Qty, Price and Born. Dates are M/d/yyyy.
class TQbe2Test : public ::testing::Test {
protected:
    void SetUp() override {
        FSavedFormats = FormatSettings();
        FormatSettings() = TFormatSettings::Default();
        Owner = new TForm(nullptr);
        People = new TMemoryDataSet(Owner);
        People->SetName("People");
        People->FieldDefs().Add("Name", ftString, 20);
        People->FieldDefs().Add("Qty", ftInteger);
        People->FieldDefs().Add("Price", ftFloat);
        People->FieldDefs().Add("Born", ftDate);
        People->FieldDefs().Add("Notes", ftMemo);
        People->CreateDataSet();
        struct Person {
            const char* Name;
            int Qty;
            double Price;
            TDateTime Born;
        };
        const Person people[] = {{"Smith", 7, 1.5, EncodeDate(1990, 2, 3)},  {"Smith", 3, 2.5, EncodeDate(1985, 6, 1)},
                                 {"Jones", 9, 3.0, EncodeDate(1990, 2, 3)},  {"Goldsmith", 6, 4.0, EncodeDate(1970, 1, 1)},
                                 {"Smythe", 8, 5.0, EncodeDate(2001, 12, 24)}, {"O'Hara", 2, 6.0, EncodeDate(1999, 9, 9)}};
        for (const Person& p : people) People->AppendRecord({p.Name, p.Qty, p.Price, p.Born, Variant()});
        People->AppendRecord({Variant(), 4, Variant(), Variant(), Variant()});
        Qbe = new TZVQBE2(Owner);
        Qbe->SetDataSet(People);
        for (const char* f : {"Name", "Qty", "Price", "Born"}) Qbe->Fields()->Add(f);
    }
    void TearDown() override {
        Owner->Free();
        FormatSettings() = FSavedFormats;
    }

    // The next modal form is the query dialog.
    void OnDialog(std::function<void(TForm&)> act) {
        tk::WhenModal([act](TForm& f) { act(f); });
    }
    // Fills in the rows and presses OK.
    void OnDialogRows(const std::vector<TRowEntry>& rows, bool leadingParenthesis = false, bool caseSensitive = false) {
        OnDialog([=](TForm& f) {
            FillRows(f, rows);
            auto* paren = Find<TCheckBox>(f, "LeadingParenthesis");
            if (paren->Checked() != leadingParenthesis) tk::Click(paren);
            auto* cs = Find<TCheckBox>(f, "CaseSensitive");
            if (cs->Checked() != caseSensitive) tk::Click(cs);
            tk::Click(tk::FindControl(f, "btnOK"));
        });
    }
    // The next modal form is a message box: note it and click `button`.
    void Answer(const std::string& button) {
        tk::WhenModal([this, button](TForm& f) {
            std::vector<std::string> buttons;
            for (const char* name : {"Yes", "No", "OK", "Cancel"})
                if (f.FindComponent(name)) buttons.push_back(name);
            Messages.push_back({f.Caption(), Find<TLabel>(f, "Message")->Caption(), buttons});
            tk::Click(tk::FindControl(f, button));
        });
    }
    // The values of `field` over the records the dataset shows, in order.
    static std::vector<std::string> Column(TDataSet& ds, const std::string& field = "Name") {
        std::vector<std::string> values;
        ds.First();
        while (!ds.Eof()) {
            values.push_back(ds.FieldByName(field)->AsString());
            ds.Next();
        }
        return values;
    }

    tk::TTestSession Session;
    TScratchDir Scratch;
    TForm* Owner = nullptr;
    TMemoryDataSet* People = nullptr;
    TZVQBE2* Qbe = nullptr;
    std::vector<TSeenMessage> Messages;

private:
    TFormatSettings FSavedFormats;
};

// Runs `f` and gives the class and message of the exception it raised ("" when none).
template <typename F>
std::string RaisedMessage(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    return {};
}

} // namespace qbe2test
