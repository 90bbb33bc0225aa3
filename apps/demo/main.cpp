// The demo application: customers and orders on local tables it makes on first run.
//
//   zorva_demo [--data FOLDER] [--output FOLDER] [--headless]
//
// With a display it opens its window; without one (or with --headless) it takes a
// scripted tour through the headless backend, writing a screenshot of each step, the
// printed customer list and a short report into the output folder, which it names on exit.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "backend/headless/testkit.h"
#include "demodata.h"
#include "mainform.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/sysutils.h"
#include "ui/backend/backend.h"
#include "ui/core/application.h"
#include "ui/printer/outputfolder.h"
#include "ui/printer/printers.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/combobox.h"
#include "ui/stdctrls/listbox.h"
#include "fd_form.h"
#include "savedfilters.h"

using namespace vcl;

namespace {

struct TOptions {
    std::string Data;
    std::string Output;
    bool Headless = false;
};

std::string DataHome() {
    std::string xdg = GetEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.empty()) return IncludeTrailingPathDelimiter(xdg);
    return IncludeTrailingPathDelimiter(GetEnvironmentVariable("HOME")) + ".local/share/";
}

bool ParseOptions(int argc, char** argv, TOptions& options) {
    options.Data = DataHome() + "zorva/demo/data";
    options.Output = DataHome() + "zorva/demo/tour";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--headless") options.Headless = true;
        else if (arg == "--data" && i + 1 < argc) options.Data = argv[++i];
        else if (arg == "--output" && i + 1 < argc) options.Output = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--data FOLDER] [--output FOLDER] [--headless]\n", argv[0]);
            return false;
        }
    }
    options.Data = ExpandFileName(options.Data);
    options.Output = ExpandFileName(options.Output);
    return true;
}

// The scripted tour: what a user would do, through the real input path.
class TTour {
public:
    TTour(demo::TMainForm& form, const std::string& output) : FForm(form), FOutput(IncludeTrailingPathDelimiter(output)) {}

    void Step(const std::string& what) {
        testkit::ProcessMessages();
        char name[64];
        std::snprintf(name, sizeof name, "%02d-", ++FStep);
        std::string file = name + Slug(what) + ".png";
        testkit::CaptureForm(&FForm, FOutput + file);
        TTable* t = FForm.Customers();
        FReport.push_back(IntToStr(FStep) + ". " + what + ": record " + IntToStr(t->RecNo()) + " of " +
                          IntToStr(t->RecordCount()) + ", " + t->FieldByName("NAME")->AsString() + " (" +
                          t->FieldByName("CITY")->AsString() + ") -> " + file);
    }

    void ClickNavigator(TNavigateBtn button) {
        TRect r = FForm.Navigator()->ButtonRect(button);
        testkit::Click(FForm.Navigator(), TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    }

    // A screenshot of a dialog while it is open (no report line of its own).
    void Shot(TCustomForm& dialog, const std::string& what) {
        testkit::ProcessMessages();
        char name[64];
        std::snprintf(name, sizeof name, "%02d-", ++FStep);
        std::string file = name + Slug(what) + ".png";
        testkit::CaptureForm(&dialog, FOutput + file);
        FReport.push_back(IntToStr(FStep) + ". " + what + " -> " + file);
    }

    void Note(const std::string& line) { FReport.push_back(line); }
    const std::vector<std::string>& Report() const { return FReport; }

private:
    static std::string Slug(const std::string& s) {
        std::string r;
        for (char c : s) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) r += c;
            else if (c >= 'A' && c <= 'Z') r += static_cast<char>(c - 'A' + 'a');
            else if (!r.empty() && r.back() != '-') r += '-';
        }
        while (!r.empty() && r.back() == '-') r.pop_back();
        return r;
    }

    demo::TMainForm& FForm;
    std::string FOutput;
    int FStep = 0;
    std::vector<std::string> FReport;
};

// The button of `form` with that caption (the dialogs build theirs without names).
TControl* ButtonCaptioned(TForm& form, const std::string& caption) {
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TButton*>(form.Components(i)); b && b->Caption() == caption) return b;
    throw Exception("The tour found no button \"" + caption + "\" on " + form.Caption());
}

void TypeInto(TForm& form, const std::string& control, const std::string& text) {
    testkit::Click(testkit::FindControl(form, control));
    testkit::PressKey(VK_END);
    testkit::PressKey(VK_HOME, {ssShift});
    testkit::TypeText(text);
}

// Clicks the check box until it shows `state` (three-state boxes cycle).
void Tick(TForm& form, const std::string& control, TCheckBoxState state) {
    auto* box = dynamic_cast<TCheckBox*>(testkit::FindControl(form, control));
    for (int i = 0; i < 3 && box->State() != state; ++i) testkit::Click(box);
}

// Chooses `text` in a drop-down list with the keyboard, as a user would.
void Choose(TForm& form, const std::string& control, const std::string& text) {
    auto* combo = dynamic_cast<TCustomComboBox*>(testkit::FindControl(form, control));
    int index = combo->Items()->IndexOf(text);
    if (index < 0) throw Exception("The tour found no item \"" + text + "\" in " + control);
    testkit::Click(combo);
    if (!combo->DroppedDown()) testkit::PressKey(VK_F4);
    testkit::PressKey(VK_HOME);
    for (int i = 0; i < index; ++i) testkit::PressKey(VK_DOWN);
    testkit::PressKey(VK_RETURN);
}

// The end user answers the description query with `description` and confirms "Filter saved!".
void AnswerSave(const std::string& description) {
    testkit::WhenModal([description](TForm& query) {
        testkit::TypeText(description);
        testkit::Click(testkit::FindControl(query, "OK"));
    });
    testkit::WhenModal([](TForm& box) { testkit::Click(ButtonCaptioned(box, "OK")); });
}

// The filter dialog, the saved filters and the field choice, as a user would go through them.
void FilterTour(TTour& tour, demo::TMainForm& form) {
    TTable* customers = form.Customers();
    TControl* filterButton = testkit::FindControl(form, "FilterButton");

    testkit::WhenModal([&](TForm& dialog) {
        TypeInto(dialog, "CITY", "Springfield");
        Tick(dialog, "ACTIVE", cbChecked);
        tour.Shot(dialog, "Filter dialog: active customers in Springfield");
        AnswerSave("Active in Springfield");
        testkit::Click(ButtonCaptioned(dialog, "&Save"));
    });
    testkit::Click(filterButton);
    tour.Step("Filtered and saved");
    const std::string saved = customers->Filter();
    tour.Note("Filter: " + saved + " -> " + IntToStr(customers->RecordCount()) + " customers");

    // Clear empties the entries and takes the filter off; Load brings the saved one back.
    testkit::WhenModal([&](TForm& dialog) {
        testkit::Click(ButtonCaptioned(dialog, "&Clear"));
        testkit::WhenModal([&](TForm& list) {
            // The filter just saved is the last row (the table keeps earlier runs' filters).
            testkit::Click(testkit::FindControl(list, zorva::savedfilters::SListGrid));
            testkit::PressKey(VK_END, {ssCtrl});
            tour.Shot(list, "The saved filters");
            testkit::Click(testkit::FindControl(list, zorva::savedfilters::SListOK));
        });
        testkit::Click(ButtonCaptioned(dialog, "&Load"));
        tour.Shot(dialog, "Saved filter loaded into the dialog");
        testkit::Click(ButtonCaptioned(dialog, "OK"));
    });
    testkit::Click(filterButton);
    tour.Step("The saved filter applied again");
    tour.Note(std::string("Saved filter loaded: ") + (customers->Filter() == saved ? "same filter" : "DIFFERENT: " + customers->Filter()) +
              ", " + IntToStr(customers->RecordCount()) + " customers");

    // Fields...: the customer number is taken out of the offered fields.
    testkit::WhenModal([&](TForm& selection) {
        auto& dialog = dynamic_cast<zorva::TZVFieldSelectionDialog&>(selection);
        TRect item = dialog.ListBox->ItemRect(dialog.ListBox->Items()->IndexOf("CUSTNO"));
        testkit::Click(dialog.ListBox, TPoint{(item.Left + item.Right) / 2, (item.Top + item.Bottom) / 2});
        testkit::PressKey(VK_DELETE);
        tour.Shot(selection, "Fields: the customer number taken out");
        testkit::Click(testkit::FindControl(selection, "BitBtn1"));
    });
    testkit::Click(testkit::FindControl(form, "FieldsButton"));
    tour.Note("Offered fields now: " + form.FilterDialog()->Fields()->CommaText());

    // Partial values: the record test finds "smith" anywhere in the name, in any case.
    testkit::WhenModal([&](TForm& dialog) {
        TypeInto(dialog, "NAME", "smith");
        Tick(dialog, "PartialCompare", cbChecked);
        Tick(dialog, "CaseSensitive", cbUnchecked);
        tour.Shot(dialog, "Filter dialog: smith anywhere in the name");
        testkit::Click(ButtonCaptioned(dialog, "OK"));
    });
    testkit::Click(filterButton);
    tour.Step("Customers whose name holds smith");
    tour.Note("Record test: " + IntToStr(customers->RecordCount()) + " customers whose name holds smith");

    // Query...: rows of conditions; "contains" makes the dialog test every record itself.
    testkit::WhenModal([&](TForm& dialog) {
        Choose(dialog, "fcb0", "CITY");
        Choose(dialog, "ocbfcb0", "starts with");
        TypeInto(dialog, "edtfcb0", "Spring");
        testkit::Click(testkit::FindControl(dialog, "btnContinue"));
        Choose(dialog, "fcb1", "NAME");
        Choose(dialog, "ocbfcb1", "contains");
        TypeInto(dialog, "edtfcb1", "Smith");
        tour.Shot(dialog, "Query: city starts with Spring, name contains Smith");
        testkit::Click(ButtonCaptioned(dialog, "OK"));
    });
    testkit::Click(testkit::FindControl(form, "QueryButton"));
    tour.Step("Customers found by example");
    tour.Note("Query by example: " + IntToStr(customers->RecordCount()) + " customers in Spring... whose name holds Smith");

    // Advanced query...: each row says how it joins the next, here (A or B) and C.
    testkit::WhenModal([&](TForm& dialog) {
        Choose(dialog, "fcb0", "NAME");
        Choose(dialog, "ocbfcb0", "starts with");
        TypeInto(dialog, "edtfcb0", "Ben");
        Choose(dialog, "bcbfcb0", " OR ");
        testkit::Click(testkit::FindControl(dialog, "btnContinue"));
        Choose(dialog, "fcb1", "NAME");
        Choose(dialog, "ocbfcb1", "starts with");
        TypeInto(dialog, "edtfcb1", "Clara");
        Choose(dialog, "bcbfcb1", ") AND");
        testkit::Click(testkit::FindControl(dialog, "btnContinue"));
        Choose(dialog, "fcb2", "CITY");
        Choose(dialog, "ocbfcb2", "equals");
        TypeInto(dialog, "edtfcb2", "Lakeside");
        Tick(dialog, "LeadingParenthesis", cbChecked);
        tour.Shot(dialog, "Advanced query: Ben or Clara, in Lakeside");
        testkit::Click(testkit::FindControl(dialog, "btnOK"));
    });
    testkit::Click(testkit::FindControl(form, "AdvancedQueryButton"));
    tour.Step("Customers of the advanced query");
    tour.Note("Advanced query: " + customers->Filter() + "-> " + IntToStr(customers->RecordCount()) + " customers");

    // Clear, then Cancel: the table is unfiltered at once.
    testkit::WhenModal([&](TForm& dialog) {
        testkit::Click(ButtonCaptioned(dialog, "&Clear"));
        testkit::Click(ButtonCaptioned(dialog, "Cancel"));
    });
    testkit::Click(filterButton);
    tour.Step("Filter cleared");
}

int RunTour(demo::TMainForm& form, const demo::TDemoTables& tables, const std::string& output) {
    ForceDirectories(output);
    testkit::UseModalHooks();
    TTour tour(form, output);
    tour.Note("Zorva demo tour, " + DateTimeToStr(Now()));
    tour.Note("Tables in " + tables.Folder + (tables.Created ? " (made now)" : " (found)") + ": " +
              IntToStr(tables.Customers) + " customers (customer.dbf), " + IntToStr(tables.Orders) +
              " orders (orders.db)");
    form.Show();
    tour.Step("The customers table opens");
    for (int i = 0; i < 3; ++i) tour.ClickNavigator(nbNext);
    tour.Step("Three times Next");
    testkit::Click(form.Grid());
    for (int i = 0; i < 5; ++i) testkit::PressKey(VK_NEXT);
    tour.Step("The grid paged down five times");
    tour.ClickNavigator(nbLast);
    tour.Step("Last");
    tour.ClickNavigator(nbFirst);
    testkit::Click(testkit::FindControl(form, "CityEdit"));
    testkit::PressKey(VK_END);
    testkit::PressKey(VK_HOME, {ssShift});
    testkit::TypeText("Springfield");
    tour.Step("The first customer's city typed in");
    tour.ClickNavigator(nbPost);
    tour.Step("Posted");

    // The change is in the file: a second table object reads it back.
    TTable check(nullptr);
    check.SetDatabaseName(tables.Folder);
    check.SetTableName("customer.dbf");
    check.Open();
    tour.Note("Read back from customer.dbf: first customer's city is " + check.FieldByName("CITY")->AsString());
    check.Close();

    SetPrinterOutputFolder(output);
    Printer().SetPrinterIndex(0);  // the PDF printer
    std::string pdf = form.PrintCustomerList();
    tour.Note("Printed the customer list: " + pdf + " (" + IntToStr(Printer().PageNumber()) + " pages)");

    FilterTour(tour, form);

    std::ofstream report(IncludeTrailingPathDelimiter(output) + "report.txt");
    for (const std::string& line : tour.Report()) report << line << "\n";
    report.close();
    for (const std::string& line : tour.Report()) std::printf("%s\n", line.c_str());
    std::printf("\nThe tour's screenshots, printout and report are in %s\n", output.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    SetCommandLine(argc, argv);
    TOptions options;
    if (!ParseOptions(argc, argv, options)) return 2;
    try {
        bool windowed = !options.Headless && !GetEnvironmentVariable("DISPLAY").empty();
        if (!windowed) SetBackendFactory([] { return std::make_unique<THeadlessBackend>(TSize{1024, 768}); });
        demo::TDemoTables tables = demo::EnsureDemoTables(options.Data);
        Application().SetTitle("Zorva Demo");
        demo::TMainForm* form = nullptr;
        Application().CreateForm(form);
        form->OpenTables(tables.Folder);
        if (windowed && std::string(ActiveBackend().Name()) != "headless") {
            std::printf("Zorva demo: %d customers, %d orders in %s\n", tables.Customers, tables.Orders,
                        tables.Folder.c_str());
            Application().Run();
            return 0;
        }
        return RunTour(*form, tables, options.Output);
    } catch (const Exception& e) {
        std::fprintf(stderr, "zorva_demo: %s\n", e.Message().c_str());
        return 1;
    }
}
