/*
 * Lends a component's field list to a modal dialog at design time: ExecuteVerb copies the list in,
 * waits for the user and copies it back on OK, while Register ties the editor to the component
 * class.
 */
#include "zvqbe2_editor.h"

#include "design/registration.h"
#include "fd_form.h"
#include "zvqbe2.h"

namespace zorva {

using namespace vcl;

void TZVQBE2Editor::ExecuteVerb(int index) {
    auto* qbe = dynamic_cast<TZVQBE2*>(Component());
    if (index != 0 || !qbe) return;
    auto* dialog = new TZVFieldSelectionDialog(nullptr);
    // Releases the dialog on each way out of the method, an exception included.
    struct TRelease {
        TForm* Form;
        ~TRelease() { Form->Release(); }
    } release{dialog};
    dialog->ListBox->Items()->Assign(qbe->Fields());
    dialog->SetDataSet(qbe->DataSet());
    if (dialog->ShowModal() != mrOk) return;
    qbe->Fields()->Assign(dialog->ListBox->Items());
    if (Designer()) Designer()->Modified();
}

std::string TZVQBE2Editor::GetVerb(int index) { return index == 0 ? "&Edit Fields" : ""; }

namespace zvqbe2_editor {
void Register() { RegisterComponentEditor(TZVQBE2::StaticClass(), TZVQBE2Editor::StaticClass()); }
} // namespace zvqbe2_editor

} // namespace zorva
