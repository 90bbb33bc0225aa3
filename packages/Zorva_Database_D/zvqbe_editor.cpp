/*
 * Lets the designer change which fields a TZVQBE offers. ExecuteVerb works on a copy of the list
 * in a modal dialog and writes it back only on OK, while Register ties the editor to its component
 * class.
 */
#include "zvqbe_editor.h"

#include "design/registration.h"
#include "fd_form.h"
#include "zvqbe.h"

using namespace vcl;

namespace zorva {

void TZVQBEEditor::ExecuteVerb(int index) {
    auto* qbe = dynamic_cast<TZVQBE*>(Component());
    if (index != 0 || !qbe) return;
    auto* dialog = new TZVFieldSelectionDialog(nullptr);
    try {
        dialog->ListBox->Items()->Assign(qbe->Fields());
        dialog->SetDataSet(qbe->DataSet());
        if (dialog->ShowModal() == mrOk) {
            qbe->Fields()->Assign(dialog->ListBox->Items());
            if (Designer()) Designer()->Modified();
        }
    } catch (...) {
        // The dialog has no owner, so both the failing and the normal path must free it.
        dialog->Free();
        throw;
    }
    dialog->Free();
}

std::string TZVQBEEditor::GetVerb(int index) { return index == 0 ? "&Edit Fields" : std::string(); }

namespace zvqbe_editor {

void Register() { RegisterComponentEditor(TZVQBE::StaticClass(), TZVQBEEditor::StaticClass()); }

} // namespace zvqbe_editor

} // namespace zorva
