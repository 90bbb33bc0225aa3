#pragma once
// TZVQBE2Editor: the designer's component editor of TZVQBE2. Its one verb, "&Edit Fields"
// (also the double click), opens the field selection dialog on the component's Fields and
// dataset; every field of the dataset can be inserted there, whatever its type.

#include <string>

#include "design/compedit.h"

namespace zorva {

class TZVQBE2Editor : public vcl::TComponentEditor {
    VCL_CLASS(TZVQBE2Editor, vcl::TComponentEditor)
public:
    // On OK the dialog's list becomes Fields as it is (the checks of SetFields are not
    // run) and the designer hears of the change; Cancel changes nothing.
    void ExecuteVerb(int index) override;
    std::string GetVerb(int index) override;
    int GetVerbCount() override { return 1; }
};

namespace zvqbe2_editor {
// Registers TZVQBE2Editor for TZVQBE2.
void Register();
} // namespace zvqbe2_editor

} // namespace zorva
