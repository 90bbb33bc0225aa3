#pragma once
// TPrinterSetupDialog: choosing the printer of Printer(), the orientation and the paper.
// Printer() changes only when the box closes with OK.
//
// The box's controls are named "Printers" (the printer list), "Portrait", "Landscape",
// "Paper", "OK" and "Cancel".

#include "ui/dialogs/commdlg.h"

namespace vcl {

class TPrinterSetupDialog : public TCommonDialog {
    VCL_CLASS(TPrinterSetupDialog, TCommonDialog)
public:
    explicit TPrinterSetupDialog(TComponent* owner) : TCommonDialog(owner) {}

    // Shows the box with Printer()'s settings. OK selects the printer chosen, then sets
    // the orientation and, when the user chose one, the paper (a newly chosen printer
    // otherwise keeps its own default paper).
    bool Execute() override;

    static void Publish(TPublisher<TPrinterSetupDialog>&) {}
};

} // namespace vcl
