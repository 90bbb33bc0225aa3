/*
 * Keeps a control in step with one field of a dataset. Notifications lead through UpdateField and
 * SetField to the field of that name, after which UpdateEditing and RecordChanged tell the
 * control. FEditing is cached so that the control hears of real changes alone, and FModified marks
 * a value it has not yet handed over through UpdateData.
 */
#include "db/controls/fielddatalink.h"

#include "ui/controls/wincontrol.h"

namespace vcl {

void TFieldDataLink::SetFieldName(const std::string& name) {
    if (name == FFieldName) return;
    FFieldName = name;
    if (Active() && !name.empty()) DataSet()->FieldByName(name);  // raises for a wrong name
    UpdateField();
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

bool TFieldDataLink::Edit() {
    if (CanModify()) TDataLink::Edit();
    // FEditing follows the dataset through EditingChanged, so a refused edit gives false here.
    return FEditing;
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

bool TFieldDataLink::ControlGoing() const { return FControl && FControl->IsDestroying(); }

void TFieldDataLink::ActiveChanged() {
    // A control on its way out has given up its parts: it is told nothing more.
    if (ControlGoing()) return;
    UpdateField();
    FOnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
    if (!ControlGoing()) UpdateEditing();
}

void TFieldDataLink::UpdateEditing() {
    bool editing = TDataLink::Editing() && CanModify();
    if (editing == FEditing) return;
    FEditing = editing;
    FModified = false;
    FOnEditingChange(this);
}

void TFieldDataLink::FocusControl(TField** field) {
    if (!field || !*field || *field != FField) return;
    auto* control = dynamic_cast<TWinControl*>(FControl);
    if (control && control->CanFocus()) {
        *field = nullptr;
        control->SetFocus();
    }
}

void TFieldDataLink::LayoutChanged() {
    if (!ControlGoing()) UpdateField();
}

void TFieldDataLink::RecordChanged(TField* field) {
    if ((field && field != FField) || ControlGoing()) return;
    FOnDataChange(this);
    // Cleared after the handler, since showing a value can itself mark the link modified.
    FModified = false;
}

void TFieldDataLink::UpdateData() {
    if (!FModified) return;
    if (FField) FOnUpdateData(this);
    // Not reached when the handler raises, so the pending value still counts as modified.
    FModified = false;
}

void TFieldDataLink::UpdateField() {
    TDataSet* ds = DataSet();
    SetField(Active() && ds && !FFieldName.empty() ? ds->FindField(FFieldName) : nullptr);
}

void TFieldDataLink::SetField(TField* field) {
    if (field == FField) {
        // The same field may have become read-only or changeable, which CanModify feeds into the
        // editing state.
        UpdateEditing();
        return;
    }
    FField = field;
    UpdateEditing();
    RecordChanged(nullptr);
}

bool HandleEditingMessage(TFieldDataLink& link, TMessage& m, bool escapeIsTheControls) {
    switch (m.Msg) {
    case CM_WANTSPECIALKEY:
        if (m.WParam == VK_ESCAPE && link.IsModified() && escapeIsTheControls) {
            m.Result = 1;
            return true;
        }
        return false;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
        // True when editing is refused, so the control drops the message.
        return !link.Edit();
    default:
        return false;
    }
}

} // namespace vcl
