/*
 * Builds the customer window in code and runs its filtering and printing. One table feeds one data
 * source, through which the grid, the navigator, the detail fields and the status line follow the
 * current record. The three filter dialogs work on that same table, so they are run through one
 * function that remembers whose filter is on. The constructor leaves the table closed; OpenTables
 * must run before the dialogs or the printout have data to work with.
 */
#include "mainform.h"

#include "rtl/files.h"
#include "rtl/sysutils.h"
#include "ui/printer/printers.h"

namespace demo {
using namespace vcl;

// Every component is created with the form as its owner, which frees it, so nothing here is
// deleted by hand. The names matter beyond this class: the scripted tour finds buttons and edits
// by them.
TMainForm::TMainForm(TComponent* owner) : TForm(owner) {
    SetName("MainForm");
    SetCaption("Zorva Demo - Customers");
    SetPosition(poScreenCenter);
    SetClientWidth(760);
    SetClientHeight(420);

    FCustomers = new TTable(this);
    FCustomers->SetName("Customers");
    FSource = new TDataSource(this);
    FSource->SetName("CustomersSource");
    FSource->SetDataSet(FCustomers);
    // Runs when the current record or its data changes, which can be before the status label
    // exists; UpdateStatus checks for that.
    FSource->SetOnDataChange([this](TObject*, TField*) { UpdateStatus(); });

    auto* top = new TPanel(this);
    top->SetName("TopPanel");
    top->SetParent(this);
    top->SetAlign(alTop);
    top->SetHeight(40);
    top->SetCaption("");
    auto* title = new TLabel(this);
    title->SetName("Title");
    title->SetParent(top);
    title->SetLeft(10);
    title->SetTop(12);
    title->SetCaption("Customers");
    title->Font()->SetStyle({fsBold});
    FNavigator = new TDBNavigator(this);
    FNavigator->SetName("Navigator");
    FNavigator->SetParent(top);
    FNavigator->SetBounds(450, 8, 300, 25);
    FNavigator->SetDataSource(FSource);

    auto* bottom = new TPanel(this);
    bottom->SetName("BottomPanel");
    bottom->SetParent(this);
    bottom->SetAlign(alBottom);
    bottom->SetHeight(40);
    bottom->SetCaption("");
    FStatus = new TLabel(this);
    FStatus->SetName("Status");
    FStatus->SetParent(bottom);
    FStatus->SetLeft(10);
    FStatus->SetTop(13);
    AddButton(bottom, "FilterButton", "&Filter...", 200, 85, [this] { FilterCustomers(); });
    AddButton(bottom, "FieldsButton", "Fi&elds...", 290, 85, [this] { SelectFilterFields(); });
    AddButton(bottom, "QueryButton", "&Query...", 380, 85, [this] { QueryCustomers(); });
    AddButton(bottom, "AdvancedQueryButton", "&Advanced query...", 470, 120, [this] { AdvancedQueryCustomers(); });
    AddButton(bottom, "PrintButton", "&Print list", 640, 110, [this] { PrintCustomerList(); });

    // The dialogs get their table, field list and filter file later, in OpenTables, because the
    // folder isn't known yet.
    FFilterDialog = new zorva::TZVFilterDialog(this);
    FFilterDialog->SetName("CustomerFilter");
    FFilterDialog->SetOptions({zorva::fdAllValuesRequired});
    FQuery = new zorva::TZVQBE(this);
    FQuery->SetName("CustomerQuery");
    FQuery->SetOptions({zorva::qbeAllValuesRequired, zorva::qbeWarnOnLoad});
    FAdvancedQuery = new zorva::TZVQBE2(this);
    FAdvancedQuery->SetName("CustomerAdvancedQuery");

    FDetails = new TPanel(this);
    FDetails->SetName("Details");
    FDetails->SetParent(this);
    FDetails->SetAlign(alRight);
    FDetails->SetWidth(300);
    FDetails->SetCaption("");
    AddCaption(FDetails, "Customer no.", 20);
    auto* number = new TDBText(this);
    number->SetName("CustNo");
    number->SetParent(FDetails);
    number->SetBounds(120, 20, 100, 17);
    number->SetDataSource(FSource);
    number->SetDataField("CUSTNO");
    AddCaption(FDetails, "&Name", 50);
    AddEdit("NameEdit", "NAME", 48, 170);
    AddCaption(FDetails, "&City", 80);
    AddEdit("CityEdit", "CITY", 78, 150);
    AddCaption(FDetails, "Customer &since", 110);
    AddEdit("SinceEdit", "SINCE", 108, 100);
    auto* active = new TDBCheckBox(this);
    active->SetName("ActiveBox");
    active->SetParent(FDetails);
    active->SetBounds(120, 140, 120, 17);
    active->SetCaption("&Active");
    active->SetDataSource(FSource);
    active->SetDataField("ACTIVE");

    FGrid = new TDBGrid(this);
    FGrid->SetName("CustomerGrid");
    FGrid->SetParent(this);
    FGrid->SetAlign(alClient);
    FGrid->SetDataSource(FSource);
}

// The label sits two pixels below `top`, to line up with the text inside an edit: "Name" is passed
// 50 and lands at 52, beside an edit that starts at 48.
TLabel* TMainForm::AddCaption(TWinControl* parent, const std::string& text, int top) {
    auto* label = new TLabel(this);
    label->SetParent(parent);
    label->SetLeft(16);
    label->SetTop(top + 2);
    label->SetCaption(text);
    return label;
}

// The button's sender argument is dropped, so the callers can pass a plain action. The action is
// moved into the handler and lives as long as the button keeps it.
TButton* TMainForm::AddButton(TWinControl* parent, const std::string& name, const std::string& caption, int left,
                             int width, std::function<void()> onClick) {
    auto* button = new TButton(this);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(left, 8, width, 25);
    button->SetCaption(caption);
    button->SetOnClick([onClick = std::move(onClick)](TObject*) { onClick(); });
    return button;
}

TDBEdit* TMainForm::AddEdit(const std::string& name, const std::string& field, int top, int width) {
    auto* edit = new TDBEdit(this);
    edit->SetName(name);
    edit->SetParent(FDetails);
    edit->SetBounds(120, top, width, 21);
    edit->SetDataSource(FSource);
    edit->SetDataField(field);
    return edit;
}

void TMainForm::OpenTables(const std::string& folder) {
    // The database and table names can't be changed while the table is open, so calling this again
    // for another folder needs the close first.
    FCustomers->Close();
    FCustomers->SetDatabaseName(folder);
    FCustomers->SetTableName("customer.dbf");
    FCustomers->Open();
    FFilterDialog->SetDataSet(FCustomers);
    TStringList offered;
    // One list serves all three dialogs, and its order is the order in which the fields are handed
    // to them.
    for (const char* name : {"NAME", "CITY", "CUSTNO", "SINCE", "ACTIVE"}) offered.Add(name);
    FFilterDialog->SetFields(&offered);
    // Each dialog gets a file of its own beside the customer table, so filters saved in one don't
    // mix with those of another.
    FFilterDialog->SetFilterFileName(IncludeTrailingPathDelimiter(folder) + "filters.db");
    FQuery->SetDataSet(FCustomers);
    FQuery->SetFields(&offered);
    FQuery->SetFilterFileName(IncludeTrailingPathDelimiter(folder) + "queries.db");
    FAdvancedQuery->SetDataSet(FCustomers);
    FAdvancedQuery->SetFields(&offered);
    FAdvancedQuery->SetFilterFileName(IncludeTrailingPathDelimiter(folder) + "advanced.db");
    UpdateStatus();
}

// FFilteredBy and FClearFilteredBy are set together, so the second can be called whenever the
// first isn't null. A dialog run twice in a row keeps its own filter while it opens. Example: with
// a filter from FilterCustomers on, QueryCustomers clears it before its dialog opens, so
// cancelling the query doesn't bring the old filter back.
void TMainForm::RunFilterDialog(TComponent* dialog, const std::function<void()>& execute,
                                const std::function<void()>& clearFilter) {
    if (FFilteredBy && FFilteredBy != dialog) {
        FClearFilteredBy();
        // Forgotten before the next dialog runs, so that an exception from it can't leave a
        // cleared filter recorded as active.
        FFilteredBy = nullptr;
    }
    execute();
    // The table itself is asked, not the dialog's result, so a cancelled dialog whose earlier
    // filter is still on stays recorded as its owner.
    if (FCustomers->Filtered()) {
        FFilteredBy = dialog;
        FClearFilteredBy = clearFilter;
    } else {
        FFilteredBy = nullptr;
    }
    UpdateStatus();
}

void TMainForm::FilterCustomers() {
    RunFilterDialog(FFilterDialog, [this] { FFilterDialog->Execute(); }, [this] { FFilterDialog->ClearFilter(); });
}

void TMainForm::QueryCustomers() {
    RunFilterDialog(FQuery, [this] { FQuery->Execute(); }, [this] { FQuery->ClearFilter(); });
}

void TMainForm::AdvancedQueryCustomers() {
    RunFilterDialog(FAdvancedQuery, [this] { FAdvancedQuery->Execute(); }, [this] { FAdvancedQuery->ClearFilter(); });
}

void TMainForm::SelectFilterFields() { FFilterDialog->SelectFields(); }

void TMainForm::UpdateStatus() {
    // Without an open table there is no record to count, and the caption keeps its last text.
    if (!FStatus || !FCustomers->Active()) return;
    FStatus->SetCaption("Record " + IntToStr(FCustomers->RecNo()) + " of " + IntToStr(FCustomers->RecordCount()) +
                        (FCustomers->Filtered() ? " (filtered)" : ""));
}

// Prints by walking the form's own table, so an active filter limits the list too. The user's
// position is saved first and restored afterwards. An empty table still gives one page with the
// heading.
std::string TMainForm::PrintCustomerList() {
    TPrinter& printer = Printer();
    printer.SetTitle("Customer list");
    printer.BeginDoc();
    TCanvas* canvas = printer.Canvas();
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetSize(10);
    // Used for the left edge as well as the top and bottom. On a page 2400 units wide it is 200,
    // and the columns start at 200, 500 and 1400.
    const Integer margin = printer.PageWidth() / 12;
    // Measured after the font is set, since the height depends on it. A quarter is added as
    // spacing: a text height of 40 gives lines of 50.
    const Integer line = canvas->TextHeight("Ag") * 5 / 4;
    Integer y = margin;
    // Captures y by reference and moves it two lines down, so the rows start below the heading.
    // Bold is switched off again because the rows use the same canvas font.
    auto heading = [&] {
        canvas->Font()->SetStyle({fsBold});
        canvas->TextOut(margin, y, "Customer list - page " + IntToStr(printer.PageNumber()));
        canvas->Font()->SetStyle({});
        y += line * 2;
    };
    heading();
    TBookmark where = FCustomers->GetBookmark();
    // Keeps the grid and detail fields from following each step of the loop.
    FCustomers->DisableControls();
    FCustomers->First();
    while (!FCustomers->Eof()) {
        // Tests whether the whole next line fits above the bottom margin, before anything of it is
        // drawn.
        if (y + line > printer.PageHeight() - margin) {
            printer.NewPage();
            y = margin;
            heading();
        }
        canvas->TextOut(margin, y, FCustomers->FieldByName("CUSTNO")->AsString());
        canvas->TextOut(margin + printer.PageWidth() / 8, y, FCustomers->FieldByName("NAME")->AsString());
        canvas->TextOut(margin + printer.PageWidth() / 2, y, FCustomers->FieldByName("CITY")->AsString());
        y += line;
        FCustomers->Next();
    }
    // The bookmark can be empty when there was no current record. Going back before the controls
    // are enabled means they show the restored record, not the end of the table.
    if (where) FCustomers->GotoBookmark(where);
    FCustomers->EnableControls();
    printer.EndDoc();
    // Read after EndDoc, which finishes the job.
    return printer.LastJobFile();
}

} // namespace demo
