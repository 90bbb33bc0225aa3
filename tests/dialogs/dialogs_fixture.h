#pragma once
// What the dialog tests share: the test kit, and reading a box's controls by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/headless/testkit.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/button.h"
#include "ui/stdctrls/combobox.h"
#include "ui/stdctrls/edit.h"

namespace dlgtest {

using namespace vcl;
namespace tk = vcl::testkit;

template <typename T>
T* Find(TComponent& root, const std::string& name) {
    auto* c = dynamic_cast<T*>(tk::FindControl(root, name));
    if (!c) throw tk::ETestKitError(name + " has another class");
    return c;
}

// The names of the form's buttons from left to right.
inline std::vector<std::string> ButtonNames(TForm& form) {
    std::vector<TButton*> buttons;
    for (int i = 0; i < form.ControlCount(); ++i)
        if (auto* b = dynamic_cast<TButton*>(form.Controls(i))) buttons.push_back(b);
    std::sort(buttons.begin(), buttons.end(), [](TButton* a, TButton* b) { return a->Left() < b->Left(); });
    std::vector<std::string> names;
    for (TButton* b : buttons) names.push_back(b->Name());
    return names;
}

// The text of a combo box's chosen item ("" for none).
inline std::string ComboText(TCustomComboBox* combo) {
    return combo->ItemIndex() >= 0 ? combo->Items()->Strings(combo->ItemIndex()) : std::string{};
}

inline std::vector<std::string> LinesOf(TStrings* strings) {
    std::vector<std::string> lines;
    for (int i = 0; i < strings->Count(); ++i) lines.push_back(strings->Strings(i));
    return lines;
}

// Clears the name edit of a dialog and types `text` into it.
inline void TypeInto(TForm& form, const std::string& editName, const std::string& text) {
    auto* edit = Find<TCustomEdit>(form, editName);
    tk::Click(edit);
    edit->SelectAll();
    tk::TypeText(text);
}

} // namespace dlgtest
