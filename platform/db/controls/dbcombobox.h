#pragma once
// TDBComboBox: a combo box over one field of the current record. With an edit field
// (csDropDown, csSimple) it shows and edits Field.Text like TDBEdit; the list styles
// select the item equal to the field's text (none when there is none) and write the
// chosen item. Typing or choosing first puts the dataset in edit mode through the data
// source's AutoEdit and is refused (the record's value shows again) when that fails;
// Escape drops the change; leaving the control or posting writes it.

#include "db/controls/fielddatalink.h"
#include "ui/stdctrls/combobox.h"

namespace vcl {

class TDBComboBox : public TCustomComboBox {
    VCL_CLASS(TDBComboBox, TCustomComboBox)
public:
    explicit TDBComboBox(TComponent* owner);
    ~TDBComboBox() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
    const std::string& DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const std::string& name) { FDataLink.SetFieldName(name); }
    TField* Field() const { return FDataLink.Field(); }
    bool ReadOnly() const { return FDataLink.ReadOnly(); }
    void SetReadOnly(bool value) { FDataLink.SetReadOnly(value); }
    TFieldDataLink& DataLink() { return FDataLink; }

    void Dispatch(TMessage& message) override;
    static void Publish(TPublisher<TDBComboBox>& p);

protected:
    void Change() override;
    void Select() override;
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char32_t& key) override;

private:
    bool HasEditField() const { return Style() == csDropDown || Style() == csSimple; }
    void DataChange();
    void UpdateData();
    void SetComboText(const std::string& text);
    std::string ComboText() const;

    TFieldDataLink FDataLink;
    bool FSettingText = false;
};

} // namespace vcl
