#pragma once
// The demo's main form: the customers table with a navigator, the current customer's
// fields, and a printed customer list.

#include <string>

#include "db/controls/dbctrls.h"
#include "db/controls/dbnavigator.h"
#include "db/core/datasource.h"
#include "db/tables/table.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/button.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/panel.h"

namespace demo {

class TMainForm : public vcl::TForm {
    VCL_CLASS(TMainForm, vcl::TForm)
public:
    explicit TMainForm(vcl::TComponent* owner);

    // Opens the customers of `folder` (customer.dbf).
    void OpenTables(const std::string& folder);
    // Prints the customer list with the printer in use; returns the job's file (PDF
    // printer) or an empty text (a CUPS queue).
    std::string PrintCustomerList();

    vcl::TTable* Customers() const { return FCustomers; }
    vcl::TDBNavigator* Navigator() const { return FNavigator; }

private:
    vcl::TLabel* AddCaption(vcl::TWinControl* parent, const std::string& text, int top);
    vcl::TDBEdit* AddEdit(const std::string& name, const std::string& field, int top, int width);
    void UpdateStatus();

    vcl::TTable* FCustomers = nullptr;
    vcl::TDataSource* FSource = nullptr;
    vcl::TPanel* FDetails = nullptr;
    vcl::TDBNavigator* FNavigator = nullptr;
    vcl::TLabel* FStatus = nullptr;
};

} // namespace demo
