#pragma once
// TZVQBEEditor: the designer's editor of TZVQBE. Its one verb, "&Edit Fields" (also the
// double click), edits Fields in the field selection dialog, where any field of the
// dataset can be inserted, whatever its type.

#include "design/compedit.h"

namespace zorva {

class TZVQBEEditor : public vcl::TComponentEditor {
    VCL_CLASS(TZVQBEEditor, vcl::TComponentEditor)
public:
    // Verb 0 shows the component's Fields and DataSet in the field selection dialog; on OK
    // the list goes into Fields as it is (the checks of SetFields are not run) and the
    // designer hears of the change. Other verbs do nothing.
    void ExecuteVerb(int index) override;
    // "&Edit Fields" for verb 0.
    std::string GetVerb(int index) override;
    int GetVerbCount() override { return 1; }
};

namespace zvqbe_editor {
// Registers TZVQBEEditor for TZVQBE.
void Register();
} // namespace zvqbe_editor

} // namespace zorva
