/*
 * Small builders for the dialog boxes that copy text lines into and out of a string list and
 * create a filled drop-down combo box.
 */
#include "ui/dialogs/dlgparts.h"

namespace vcl {

void SetLines(TStrings& strings, const std::vector<std::string>& lines) {
    // The update bracket lets listeners see one change instead of one for each line.
    strings.BeginUpdate();
    strings.Clear();
    for (const auto& line : lines) strings.Add(line);
    strings.EndUpdate();
}

std::vector<std::string> LinesOf(const TStrings& strings) {
    std::vector<std::string> lines;
    for (int i = 0; i < strings.Count(); ++i) lines.push_back(strings.Strings(i));
    return lines;
}

TComboBox* NewListCombo(TComponent* owner, TWinControl* parent, const char* name, const TRect& bounds,
                        const std::vector<std::string>& items) {
    auto* combo = new TComboBox(owner);
    combo->SetName(name);
    combo->SetStyle(csDropDownList);
    combo->SetParent(parent);
    combo->SetBoundsRect(bounds);
    SetLines(*combo->Items(), items);
    return combo;
}

} // namespace vcl
