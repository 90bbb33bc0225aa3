#pragma once
// What the query-by-example tests share: a form owning a customer dataset and a TZVQBE
// linked to it, and the user's steps in the dialog (choosing from the row combo boxes,
// typing values, adding rows).

#include <string>
#include <vector>

#include "../../packages/Zorva_Database_D/zvqbe.h"
#include "db/memory/memdataset.h"
#include "flt_dlg_fixture.h"
#include "rtl/datetime.h"
#include "ui/core/keys.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/combobox.h"
#include "ui/stdctrls/scrollbox.h"

namespace qbetest {

using namespace vcl;
using namespace fltdlgtest;
using zorva::TZVQBE;

// One condition row as the user fills it: the field's caption, the operator's caption and
// the value.
struct TRowInput {
    std::string Field;
    std::string Operator;
    std::string Value;
};

class QBETest : public TDialogTest {
protected:
    QBETest() {
        Owner = new TForm(nullptr);
        Owner->SetName("MainForm");
        Customers = new TMemoryDataSet(Owner);
        Customers->SetName("Customers");
        Customers->FieldDefs().Add("Name", ftString, 20);
        Customers->FieldDefs().Add("City", ftString, 20);
        Customers->FieldDefs().Add("Qty", ftInteger);
        Customers->FieldDefs().Add("Price", ftFloat);
        Customers->FieldDefs().Add("Joined", ftDate);
        Customers->FieldDefs().Add("Active", ftBoolean);
        Customers->FieldDefs().Add("Notes", ftMemo);
        Customers->CreateDataSet();
        struct Row {
            const char* Name;
            const char* City;
            int Qty;
            double Price;
            int Day;
            bool Active;
        };
        for (const Row& r : {Row{"Smith", "London", 5, 1.5, 3, true}, Row{"Smart", "Paris", 12, 20.0, 10, false},
                             Row{"Goldsmith", "London", 7, 3.25, 17, true}, Row{"Jones", "Rome", 3, 8.0, 24, false},
                             Row{"Adams", "Paris", 20, 12.5, 31, true}})
            Customers->AppendRecord({std::string(r.Name), std::string(r.City), r.Qty, r.Price,
                                     EncodeDate(2000, 1, static_cast<Word>(r.Day)), r.Active});
        Customers->First();
        QBE = new TZVQBE(Owner);
        QBE->SetDataSet(Customers);
        for (const char* f : {"Name", "City", "Qty", "Price", "Joined", "Active"}) QBE->Fields()->Add(f);
    }

    // The names of the records the dataset shows, in order.
    std::vector<std::string> Shown() {
        std::vector<std::string> names;
        for (Customers->First(); !Customers->Eof(); Customers->Next())
            names.push_back(Customers->FieldByName("Name")->AsString());
        Customers->First();
        return names;
    }

    // Chooses the item `text` from a drop-down list the way a user does: a click opens
    // the list, the keys walk to the item, Enter takes it.
    static void Choose(TCustomComboBox* combo, const std::string& text) {
        int index = combo->Items()->IndexOf(text);
        if (index < 0) throw tk::ETestKitError(combo->Name() + " has no item " + text);
        tk::Click(combo);
        if (!combo->DroppedDown()) tk::PressKey(VK_F4);
        tk::PressKey(VK_HOME);
        for (int i = 0; i < index; ++i) tk::PressKey(VK_DOWN);
        tk::PressKey(VK_RETURN);
    }
    static std::string Chosen(TCustomComboBox* combo) {
        return combo->ItemIndex() >= 0 ? combo->Items()->Strings(combo->ItemIndex()) : std::string();
    }
    static std::vector<std::string> Items(TCustomComboBox* combo) {
        std::vector<std::string> items;
        for (int i = 0; i < combo->Items()->Count(); ++i) items.push_back(combo->Items()->Strings(i));
        return items;
    }
    // Fills the row whose field combo box is `fcb`.
    static void FillRow(TForm& dialog, const std::string& fcb, const TRowInput& row) {
        Choose(Find<TComboBox>(dialog, fcb), row.Field);
        Choose(Find<TComboBox>(dialog, "ocb" + fcb), row.Operator);
        SetValue(dialog, "edt" + fcb, row.Value);
    }
    static void SetValue(TForm& dialog, const std::string& edit, const std::string& text) {
        TypeInto(dialog, edit, text);
        if (text.empty()) tk::PressKey(VK_DELETE);
    }
    // Fills the rows in order, adding each row after the first with the plus button.
    static void FillRows(TForm& dialog, const std::vector<TRowInput>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i > 0) tk::Click(tk::FindControl(dialog, "btnContinue"));
            FillRow(dialog, "fcb" + std::to_string(i), rows[i]);
        }
    }
    static void SetChecked(TForm& dialog, const char* box, bool checked) {
        auto* check = Find<TCheckBox>(dialog, box);
        if (check->Checked() != checked) tk::Click(check);
    }
    static void ClickButton(TForm& dialog, const std::string& name) { tk::Click(tk::FindControl(dialog, name)); }

    // Runs Execute with `steps` done in the dialog.
    void Run(std::function<void(TForm&)> steps) {
        tk::WhenModal(std::move(steps));
        QBE->Execute();
    }
    // Runs Execute, fills `rows` and presses OK.
    void Apply(const std::vector<TRowInput>& rows, bool allValues = false, bool caseSensitive = false) {
        Run([&](TForm& dialog) {
            FillRows(dialog, rows);
            SetChecked(dialog, "AllValues", allValues);
            SetChecked(dialog, "CaseSensitive", caseSensitive);
            ClickButton(dialog, "OKButton");
        });
    }

    std::vector<std::string> Conditions() const {
        std::vector<std::string> list;
        for (int i = 0; i < QBE->ConditionFields()->Count(); ++i)
            list.push_back(QBE->ConditionFields()->Strings(i) + " " + QBE->ConditionOperators()->Strings(i) + " " +
                           QBE->ConditionValues()->Strings(i));
        return list;
    }

    TForm* Owner = nullptr;
    TMemoryDataSet* Customers = nullptr;
    TZVQBE* QBE = nullptr;
};

} // namespace qbetest
