#pragma once
// What the field selection dialog tests share: a dataset of people, the dialog on the
// screen with a list of names, and reading and pointing at the list's items.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/headless/testkit.h"
#include "db/memory/memdataset.h"
#include "fd_form.h"

namespace fdtest {

using namespace vcl;
using namespace zorva;
namespace tk = vcl::testkit;

inline std::vector<std::string> LinesOf(const TStrings* strings) {
    std::vector<std::string> lines;
    for (int i = 0; i < strings->Count(); ++i) lines.push_back(strings->Strings(i));
    return lines;
}

// The names selected in a list, in list order.
inline std::vector<std::string> SelectedOf(const TCustomListBox& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Items()->Count(); ++i)
        if (list.Selected(i)) names.push_back(list.Items()->Strings(i));
    return names;
}

// The centre of an item of a list in its client coordinates.
inline TPoint ItemCentre(const TCustomListBox& list, int index) {
    TRect r = list.ItemRect(index);
    EXPECT_FALSE(r.IsEmpty()) << "item " << index << " is not in view";
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// People with fields ID (integer), NAME, CITY (strings), BORN (date), NOTES (memo) and ZIP
// (string), in that order; the dialog lists `names`, is shown, and its list has the focus.
class TDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        People = new TMemoryDataSet(nullptr);
        People->SetName("People");
        People->FieldDefs().Add("ID", ftInteger);
        People->FieldDefs().Add("NAME", ftString, 20);
        People->FieldDefs().Add("CITY", ftString, 20);
        People->FieldDefs().Add("BORN", ftDate);
        People->FieldDefs().Add("NOTES", ftMemo);
        People->FieldDefs().Add("ZIP", ftString, 10);
        People->CreateDataSet();
    }
    void TearDown() override {
        if (Dialog) Dialog->Free();
        if (People) People->Free();
    }

    void Open(const std::vector<std::string>& names) {
        Dialog = new TZVFieldSelectionDialog(nullptr);
        for (const std::string& name : names) Dialog->ListBox->Items()->Add(name);
        Dialog->SetDataSet(People);
        Dialog->Show();
        tk::ProcessMessages();
    }
    std::vector<std::string> Names() const { return LinesOf(Dialog->ListBox->Items()); }
    int Selected() const { return Dialog->ListBox->ItemIndex(); }
    void ClickItem(int index) { tk::Click(Dialog->ListBox, ItemCentre(*Dialog->ListBox, index)); }
    // Presses on one item and lets go over a point of the list.
    void DragItem(int index, TPoint to) {
        tk::Drag(tk::ScreenPoint(Dialog->ListBox, ItemCentre(*Dialog->ListBox, index)),
                 tk::ScreenPoint(Dialog->ListBox, to));
    }
    // Whether Up, Down, Insert and Delete are enabled, in that order.
    std::vector<bool> Buttons() const {
        return {Dialog->UpButton->Enabled(), Dialog->DownButton->Enabled(), Dialog->InsertButton->Enabled(),
                Dialog->DeleteButton->Enabled()};
    }

    tk::TTestSession Session;
    TMemoryDataSet* People = nullptr;
    TZVFieldSelectionDialog* Dialog = nullptr;
};

} // namespace fdtest
