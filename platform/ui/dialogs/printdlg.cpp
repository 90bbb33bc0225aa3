/*
 * Runs a print setup box over the shared Printer() object. Execute fills the controls from the
 * printer's current settings, shows the form modally, and copies the choices back only after OK,
 * printer first, then orientation, then paper. List positions double as data: an item's index in
 * the printer and paper lists is what identifies the choice.
 */
#include "ui/dialogs/printdlg.h"

#include "ui/dialogs/dlgparts.h"
#include "ui/printer/papers.h"
#include "ui/printer/printers.h"
#include "ui/stdctrls/button.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/groupbox.h"
#include "ui/stdctrls/label.h"

namespace vcl {

namespace {

using namespace dlglayout;

// The paper list is filled in this order, so an item's index there is an index here too.
const TPrinterPaper kPapers[] = {ppA4, ppLetter, ppLegal, ppA3, ppA5};

} // namespace

bool TPrinterSetupDialog::Execute() {
    TPrinter& printer = Printer();
    auto* form = new TForm(nullptr);
    // Frees the form on each way out; the controls are owned by the form, so they can still be
    // read after the modal loop ends.
    struct TFree {
        TForm* Form;
        ~TFree() { Form->Free(); }
    } guard{form};
    form->SetName("PrinterSetupDialog");
    form->SetCaption(CaptionOr("Print Setup"));
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);

    auto group = [&](const char* name, const char* caption, TRect r) {
        auto* g = new TGroupBox(form);
        g->SetName(name);
        g->SetCaption(caption);
        g->SetParent(form);
        g->SetBoundsRect(r);
        return g;
    };
    // Links the label to the control it describes, so the control must exist before this is
    // called.
    auto label = [&](TWinControl* parent, const char* caption, Integer x, Integer y, TWinControl* focus) {
        auto* l = new TLabel(form);
        l->SetParent(parent);
        l->SetCaption(caption);
        l->SetLeft(x);
        l->SetTop(y);
        l->SetFocusControl(focus);
    };

    TGroupBox* printerGroup = group("PrinterGroup", "Printer", Bounds(Margin, Margin, 300, 56));
    TComboBox* printers =
        NewListCombo(form, printerGroup, "Printers", Bounds(60, 22, 228, EditHeight), LinesOf(*printer.Printers()));
    label(printerGroup, "&Name:", 10, 25, printers);
    // Kept so that OK can tell a new choice from the printer already selected.
    Integer startPrinter = printer.PrinterIndex();
    printers->SetItemIndex(startPrinter);

    const Integer lowerTop = Margin + 56 + Gap;
    TGroupBox* orientation = group("OrientationGroup", "Orientation", Bounds(Margin, lowerTop, 110, 70));
    auto radio = [&](const char* name, const char* caption, Integer y, bool checked) {
        auto* r = new TRadioButton(form);
        r->SetName(name);
        r->SetCaption(caption);
        r->SetParent(orientation);
        r->SetBounds(10, y, 90, 17);
        r->SetChecked(checked);
        return r;
    };
    radio("Portrait", "P&ortrait", 20, printer.Orientation() == poPortrait);
    TRadioButton* landscape = radio("Landscape", "&Landscape", 42, printer.Orientation() == poLandscape);

    TGroupBox* paperGroup = group("PaperGroup", "Paper", Bounds(Margin + 110 + Gap, lowerTop, 184, 70));
    std::vector<std::string> papers;
    int current = 0;
    for (int i = 0; i < static_cast<int>(std::size(kPapers)); ++i) {
        papers.push_back(PaperInfo(kPapers[i]).Name);
        if (kPapers[i] == printer.Paper()) current = i;
    }
    TComboBox* paper = NewListCombo(form, paperGroup, "Paper", Bounds(50, 22, 122, EditHeight), papers);
    label(paperGroup, "Si&ze:", 10, 25, paper);
    paper->SetItemIndex(current);
    bool paperChosen = false;
    // Attached after SetItemIndex, so filling in the starting paper cannot count as a choice.
    paper->OnSelect = [&](TObject*) { paperChosen = true; };

    const Integer buttonX = Margin + 300 + Margin;
    auto* ok = new TButton(form);
    ok->SetName("OK");
    ok->SetCaption("OK");
    ok->SetParent(form);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    ok->SetBounds(buttonX, Margin + 6, ButtonWidth, ButtonHeight);
    auto* cancel = new TButton(form);
    cancel->SetName("Cancel");
    cancel->SetCaption("Cancel");
    cancel->SetParent(form);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    cancel->SetBounds(buttonX, Margin + 6 + ButtonHeight + Gap, ButtonWidth, ButtonHeight);
    form->SetClientWidth(buttonX + ButtonWidth + Margin);
    form->SetClientHeight(lowerTop + 70 + Margin);
    form->SetActiveControl(printers);

    if (ShowBox(*form) != mrOk) return false;
    // The printer is switched before the rest so that orientation and paper go to the new one:
    // moving from item 0 to item 2 calls SetPrinterIndex(2) first. An index below 0 means no
    // selection, and the current printer stays.
    if (printers->ItemIndex() >= 0 && printers->ItemIndex() != startPrinter) printer.SetPrinterIndex(printers->ItemIndex());
    printer.SetOrientation(landscape->Checked() ? poLandscape : poPortrait);
    if (paperChosen && paper->ItemIndex() >= 0) printer.SetPaper(kPapers[paper->ItemIndex()]);
    return true;
}

} // namespace vcl
