/*
 * Runs the design-time editing of a filter dialog's field list: the verb copies the list and
 * dataset into a modal selection dialog and copies the list back after OK.
 */
#include "flt_dlg_editor.h"

#include <memory>

#include "design/registration.h"
#include "fd_form.h"
#include "flt_dlg.h"

namespace zorva {

using namespace vcl;

void TZVFilterDialogEditor::ExecuteVerb(int index) {
    if (index != 0) return;
    auto* filter = dynamic_cast<TZVFilterDialog*>(Component());
    if (!filter) return;
    std::unique_ptr<TZVFieldSelectionDialog, savedfilters::TFreeObject> dialog(new TZVFieldSelectionDialog(nullptr));
    dialog->ListBox->Items()->Assign(filter->Fields());
    dialog->SetDataSet(filter->DataSet());
    if (dialog->ShowModal() != mrOk) return;
    filter->Fields()->Assign(dialog->ListBox->Items());
    // Fields was changed in place through its own Assign, so the designer has to be told of the
    // change separately.
    if (Designer()) Designer()->Modified();
}

std::string TZVFilterDialogEditor::GetVerb(int index) { return index == 0 ? "&Edit Fields" : ""; }

namespace flt_dlg_editor {

void Register() { RegisterComponentEditor(TZVFilterDialog::StaticClass(), TZVFilterDialogEditor::StaticClass()); }

} // namespace flt_dlg_editor

} // namespace zorva
