#pragma once
// The demo's main form: the customers table in a grid with a navigator, the current
// customer's fields, a filter dialog with saved filters in the data folder, the choice of
// the fields it offers, two query-by-example dialogs, and a printed customer list.

#include <functional>
#include <string>

#include "db/controls/dbctrls.h"
#include "db/controls/dbgrid.h"
#include "db/controls/dbnavigator.h"
#include "db/core/datasource.h"
#include "db/tables/table.h"
#include "flt_dlg.h"
#include "zvqbe.h"
#include "zvqbe2.h"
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

    // "Filter...": the filter dialog over the customers.
    void FilterCustomers();
    // "Fields...": the end user chooses the fields the filter dialog offers.
    void SelectFilterFields();

    // "Query...": conditions by example, in rows that grow.
    void QueryCustomers();

    // "Advanced query...": rows joined one by one, with parentheses and null tests.
    void AdvancedQueryCustomers();

    vcl::TTable* Customers() const { return FCustomers; }
    zorva::TZVQBE* Query() const { return FQuery; }
    zorva::TZVFilterDialog* FilterDialog() const { return FFilterDialog; }
    vcl::TDBNavigator* Navigator() const { return FNavigator; }
    vcl::TDBGrid* Grid() const { return FGrid; }

private:
    vcl::TLabel* AddCaption(vcl::TWinControl* parent, const std::string& text, int top);
    vcl::TDBEdit* AddEdit(const std::string& name, const std::string& field, int top, int width);
    vcl::TButton* AddButton(vcl::TWinControl* parent, const std::string& name, const std::string& caption,
                            int left, int width, std::function<void()> onClick);
    void UpdateStatus();
    // Runs one of the filter dialogs. Each works on the table as the others left it, so the
    // filter another dialog put on is taken off first.
    void RunFilterDialog(vcl::TComponent* dialog, const std::function<void()>& execute,
                         const std::function<void()>& clearFilter);

    vcl::TTable* FCustomers = nullptr;
    vcl::TDataSource* FSource = nullptr;
    vcl::TPanel* FDetails = nullptr;
    vcl::TDBGrid* FGrid = nullptr;
    vcl::TDBNavigator* FNavigator = nullptr;
    vcl::TLabel* FStatus = nullptr;
    zorva::TZVFilterDialog* FFilterDialog = nullptr;
    zorva::TZVQBE* FQuery = nullptr;
    zorva::TZVQBE2* FAdvancedQuery = nullptr;
    vcl::TComponent* FFilteredBy = nullptr;            // the dialog whose filter is on
    std::function<void()> FClearFilteredBy;
};

} // namespace demo
