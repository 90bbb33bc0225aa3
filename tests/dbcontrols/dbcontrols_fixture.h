#pragma once
// What the data control tests share: a shown form with a data source over an in-memory
// dataset of people, and a helper to put a named control on the form.

#include <gtest/gtest.h>

#include <string>

#include "backend/headless/testkit.h"
#include "db/core/datasource.h"
#include "db/memory/memdataset.h"
#include "ui/core/application.h"
#include "ui/forms/form.h"

namespace dbtest {

using namespace vcl;
namespace tk = vcl::testkit;

class TDataFormFixture : public ::testing::Test {
public:
    tk::TTestSession Session;
    TForm* Form = nullptr;
    TMemoryDataSet* People = nullptr;
    TDataSource* Source = nullptr;
    std::string LastError;  // the message of the last exception the application handled

    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetName("Form1");
        Form->SetPosition(poDesigned);
        Form->SetBounds(100, 100, 508, 427);
        Form->SetClientWidth(500);
        Form->SetClientHeight(400);
        People = new TMemoryDataSet(Form);
        People->SetName("People");
        Source = new TDataSource(Form);
        Source->SetName("Source");
        Source->SetDataSet(People);
        Application().OnException = [this](TObject*, Exception& e) { LastError = e.Message(); };
        Form->Show();
        tk::ProcessMessages();
    }
    void TearDown() override {
        if (Form) Form->Free();
    }

    // ID, NAME (20), ACTIVE, FLAG (string "Y"/"N"), NOTES (memo), PRICE; `count` people.
    void OpenPeople(int count = 3) {
        People->FieldDefs().Add("ID", ftInteger, 0, true);
        People->FieldDefs().Add("NAME", ftString, 20);
        People->FieldDefs().Add("ACTIVE", ftBoolean);
        People->FieldDefs().Add("FLAG", ftString, 5);
        People->FieldDefs().Add("NOTES", ftMemo);
        People->FieldDefs().Add("PRICE", ftFloat);
        People->CreateDataSet();
        People->DisableControls();
        for (int i = 1; i <= count; ++i)
            People->AppendRecord({Variant(i), Variant("Person " + std::to_string(i)), Variant(i % 2 == 1),
                                  Variant(i % 2 == 1 ? "Y" : "N"), Variant("Notes of " + std::to_string(i)),
                                  Variant(i * 1.5)});
        People->First();
        People->EnableControls();
        tk::ProcessMessages();
    }
    std::string Name() const { return People->FieldByName("NAME")->AsString(); }
    int Id() const { return People->FieldByName("ID")->AsInteger(); }

    template <typename T>
    T* Make(const std::string& name, TRect bounds) {
        auto* c = new T(Form);
        c->SetName(name);
        c->SetParent(Form);
        c->SetBoundsRect(bounds);
        tk::ProcessMessages();
        return c;
    }
};

} // namespace dbtest
