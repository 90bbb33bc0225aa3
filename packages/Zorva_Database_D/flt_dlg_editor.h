#pragma once
// The designer's editor of TZVFilterDialog: its one verb chooses and orders the offered
// fields in the field selection dialog.

#include <string>

#include "design/compedit.h"

namespace zorva {

class TZVFilterDialogEditor : public vcl::TComponentEditor {
    VCL_CLASS(TZVFilterDialogEditor, vcl::TComponentEditor)
public:
    // Verb 0 shows the field selection dialog with the component's Fields and dataset;
    // every field of the dataset can be inserted. OK copies the list into Fields as it is
    // (without the checks of SetFields) and tells the designer; Cancel changes nothing.
    void ExecuteVerb(int index) override;
    // "&Edit Fields".
    std::string GetVerb(int index) override;
    int GetVerbCount() override { return 1; }
};

namespace flt_dlg_editor {
// Registers TZVFilterDialogEditor for TZVFilterDialog.
void Register();
} // namespace flt_dlg_editor

} // namespace zorva
