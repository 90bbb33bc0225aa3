#pragma once
// TFieldDataLink: the link of a control that shows one field of the current record. It
// finds the field by name whenever the dataset opens or its fields change, tells the
// control when the record or the editing state changes, and asks it for its pending value
// (OnUpdateData) when the record is written.

#include <string>

#include "db/core/datasource.h"

namespace vcl {

class TFieldDataLink : public TDataLink {
    VCL_CLASS(TFieldDataLink, TDataLink)
public:
    TFieldDataLink() = default;

    // The field shown; setting it while the dataset is open raises when there is none.
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& name);
    // The field of FieldName in the open dataset, or null.
    TField* Field() const { return FField; }
    // The control the link belongs to (focused when the dataset asks for the field).
    TComponent* Control() const { return FControl; }
    void SetControl(TComponent* control) { FControl = control; }
    // Whether the link's record is in edit or insert mode and the field can be changed.
    bool Editing() const { return FEditing; }
    // Whether the control may change the field: the link is not read-only and the field
    // can be modified.
    bool CanModify() const;
    // Puts the dataset in edit mode (through the data source's AutoEdit) when the field
    // can be modified; true when the control may now edit.
    bool Edit();
    // The control changed its value: the field is written at the next UpdateRecord.
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    // Drops the control's change and shows the field's value again.
    void Reset();

    TNotifyEvent OnDataChange() const { return FOnDataChange; }
    void SetOnDataChange(TNotifyEvent e) { FOnDataChange = std::move(e); }
    TNotifyEvent OnEditingChange() const { return FOnEditingChange; }
    void SetOnEditingChange(TNotifyEvent e) { FOnEditingChange = std::move(e); }
    TNotifyEvent OnUpdateData() const { return FOnUpdateData; }
    void SetOnUpdateData(TNotifyEvent e) { FOnUpdateData = std::move(e); }
    TNotifyEvent OnActiveChange() const { return FOnActiveChange; }
    void SetOnActiveChange(TNotifyEvent e) { FOnActiveChange = std::move(e); }

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void FocusControl(TField** field) override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    void UpdateField();
    void SetField(TField* field);
    void UpdateEditing();
    bool ControlGoing() const;

    std::string FFieldName;
    TField* FField = nullptr;
    TComponent* FControl = nullptr;
    bool FEditing = false;
    bool FModified = false;
    TNotifyEvent FOnDataChange, FOnEditingChange, FOnUpdateData, FOnActiveChange;
};

struct TMessage;

// What the data-aware edit controls do alike before their own handling of `m`: Escape
// belongs to the control while the value is modified (it resets it; `escapeIsTheControls`
// false leaves it to the window, e.g. to close a drop-down), and clipboard edits first put
// the dataset in edit mode or are refused. Returns true when the message is done.
bool HandleEditingMessage(TFieldDataLink& link, TMessage& m, bool escapeIsTheControls = true);

} // namespace vcl
