#pragma once
// What the filter dialog and saved-filter tests share: a test session, a scratch folder,
// controls found by name and class, and the message boxes answered and remembered.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "backend/headless/testkit.h"
#include "rtl/exceptions.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/label.h"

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
    std::vector<TSeenMessage> Messages;
};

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

} // namespace fltdlgtest
