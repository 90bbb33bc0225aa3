#include "mainform.h"

#include "rtl/sysutils.h"
#include "ui/printer/printers.h"

namespace demo {
using namespace vcl;

TMainForm::TMainForm(TComponent* owner) : TForm(owner) {
    SetName("MainForm");
    SetCaption("Zorva Demo - Customers");
    SetPosition(poScreenCenter);
    SetClientWidth(560);
    SetClientHeight(300);

    FCustomers = new TTable(this);
    FCustomers->SetName("Customers");
    FSource = new TDataSource(this);
    FSource->SetName("CustomersSource");
    FSource->SetDataSet(FCustomers);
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
    FNavigator->SetBounds(250, 8, 300, 25);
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
    auto* print = new TButton(this);
    print->SetName("PrintButton");
    print->SetParent(bottom);
    print->SetBounds(440, 8, 110, 25);
    print->SetCaption("&Print list");
    print->SetOnClick([this](TObject*) { PrintCustomerList(); });

    FDetails = new TPanel(this);
    FDetails->SetName("Details");
    FDetails->SetParent(this);
    FDetails->SetAlign(alClient);
    FDetails->SetCaption("");
    AddCaption(FDetails, "Customer no.", 20);
    auto* number = new TDBText(this);
    number->SetName("CustNo");
    number->SetParent(FDetails);
    number->SetBounds(120, 20, 100, 17);
    number->SetDataSource(FSource);
    number->SetDataField("CUSTNO");
    AddCaption(FDetails, "&Name", 50);
    AddEdit("NameEdit", "NAME", 48, 260);
    AddCaption(FDetails, "&City", 80);
    AddEdit("CityEdit", "CITY", 78, 180);
    AddCaption(FDetails, "Customer &since", 110);
    AddEdit("SinceEdit", "SINCE", 108, 100);
    auto* active = new TDBCheckBox(this);
    active->SetName("ActiveBox");
    active->SetParent(FDetails);
    active->SetBounds(120, 140, 120, 17);
    active->SetCaption("&Active");
    active->SetDataSource(FSource);
    active->SetDataField("ACTIVE");
}

TLabel* TMainForm::AddCaption(TWinControl* parent, const std::string& text, int top) {
    auto* label = new TLabel(this);
    label->SetParent(parent);
    label->SetLeft(16);
    label->SetTop(top + 2);
    label->SetCaption(text);
    return label;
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
    FCustomers->Close();
    FCustomers->SetDatabaseName(folder);
    FCustomers->SetTableName("customer.dbf");
    FCustomers->Open();
    UpdateStatus();
}

void TMainForm::UpdateStatus() {
    if (!FStatus || !FCustomers->Active()) return;
    FStatus->SetCaption("Record " + IntToStr(FCustomers->RecNo()) + " of " + IntToStr(FCustomers->RecordCount()));
}

std::string TMainForm::PrintCustomerList() {
    TPrinter& printer = Printer();
    printer.SetTitle("Customer list");
    printer.BeginDoc();
    TCanvas* canvas = printer.Canvas();
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetSize(10);
    const Integer margin = printer.PageWidth() / 12;
    const Integer line = canvas->TextHeight("Ag") * 5 / 4;
    Integer y = margin;
    auto heading = [&] {
        canvas->Font()->SetStyle({fsBold});
        canvas->TextOut(margin, y, "Customer list - page " + IntToStr(printer.PageNumber()));
        canvas->Font()->SetStyle({});
        y += line * 2;
    };
    heading();
    TBookmark where = FCustomers->GetBookmark();
    FCustomers->DisableControls();
    FCustomers->First();
    while (!FCustomers->Eof()) {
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
    if (where) FCustomers->GotoBookmark(where);
    FCustomers->EnableControls();
    printer.EndDoc();
    return printer.LastJobFile();
}

} // namespace demo
