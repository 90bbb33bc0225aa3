#pragma once
// The data-aware standard controls. Each shows one field of the current record of its
// DataSource through a TFieldDataLink:
// - TDBEdit: Field.Text while it has the focus and the field can be changed, DisplayText
//   otherwise. A change the user starts (typing, deleting, pasting) first puts the dataset
//   in edit mode through the data source's AutoEdit and is refused with a beep when that
//   fails; Escape drops the change; leaving the control or posting writes Field.Text, and
//   a value the field refuses keeps the focus here and raises the field's error.
// - TDBText: the field's DisplayText as a label.
// - TDBCheckBox: a boolean field, or a string field compared with the ";"-separated
//   ValueChecked / ValueUnchecked lists (the first item is what is written); null shows
//   grayed.
// - TDBMemo: TDBEdit's behaviour in a memo; memo fields are read and written AsString.

#include <string>

#include "db/controls/fielddatalink.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/memo.h"

namespace vcl {

class TDBEdit : public TCustomEdit {
    VCL_CLASS(TDBEdit, TCustomEdit)
public:
    explicit TDBEdit(TComponent* owner);
    ~TDBEdit() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* source);
    const std::string& DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const std::string& name) { FDataLink.SetFieldName(name); }
    TField* Field() const { return FDataLink.Field(); }
    // The control never changes the field while set; a read-only field has the same effect.
    bool ReadOnly() const { return FDataLink.ReadOnly(); }
    void SetReadOnly(bool value);
    // Whether the user may change the text now (the link is editing the record).
    bool Editing() const { return FDataLink.Editing(); }
    TFieldDataLink& DataLink() { return FDataLink; }

    void Dispatch(TMessage& message) override;
    static void Publish(TPublisher<TDBEdit>& p);

protected:
    void Change() override;
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char32_t& key) override;

private:
    void DataChange();
    void EditingChange();
    void UpdateData();
    void UpdateEditReadOnly();

    TFieldDataLink FDataLink;
    bool FFocused = false;
    bool FSettingText = false;
};

class TDBText : public TCustomLabel {
    VCL_CLASS(TDBText, TCustomLabel)
public:
    explicit TDBText(TComponent* owner);
    ~TDBText() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* source);
    const std::string& DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const std::string& name) { FDataLink.SetFieldName(name); }
    TField* Field() const { return FDataLink.Field(); }

    static void Publish(TPublisher<TDBText>& p);

protected:

private:
    void DataChange();
    TFieldDataLink FDataLink;
};

class TDBCheckBox : public TCustomCheckBox {
    VCL_CLASS(TDBCheckBox, TCustomCheckBox)
public:
    explicit TDBCheckBox(TComponent* owner);
    ~TDBCheckBox() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* source);
    const std::string& DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const std::string& name) { FDataLink.SetFieldName(name); }
    TField* Field() const { return FDataLink.Field(); }
    bool ReadOnly() const { return FDataLink.ReadOnly(); }
    void SetReadOnly(bool value) { FDataLink.SetReadOnly(value); }
    // ";"-separated texts of a string field that mean checked / unchecked (case does not
    // matter); the first is written.
    const std::string& ValueChecked() const { return FValueChecked; }
    void SetValueChecked(const std::string& value);
    const std::string& ValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const std::string& value);
    TFieldDataLink& DataLink() { return FDataLink; }

    void Dispatch(TMessage& message) override;
    static void Publish(TPublisher<TDBCheckBox>& p);

protected:
    void Toggle() override;
    void KeyPress(char32_t& key) override;

private:
    TCheckBoxState FieldState() const;
    bool IsValueCheckedStored() const { return FValueChecked != "True"; }
    bool IsValueUncheckedStored() const { return FValueUnchecked != "False"; }
    void DataChange();
    void UpdateData();

    TFieldDataLink FDataLink;
    std::string FValueChecked = "True";
    std::string FValueUnchecked = "False";
};

class TDBMemo : public TCustomMemo {
    VCL_CLASS(TDBMemo, TCustomMemo)
public:
    explicit TDBMemo(TComponent* owner);
    ~TDBMemo() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* source);
    const std::string& DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const std::string& name) { FDataLink.SetFieldName(name); }
    TField* Field() const { return FDataLink.Field(); }
    bool ReadOnly() const { return FDataLink.ReadOnly(); }
    void SetReadOnly(bool value);
    TFieldDataLink& DataLink() { return FDataLink; }

    void Dispatch(TMessage& message) override;
    static void Publish(TPublisher<TDBMemo>& p);

protected:
    void Change() override;
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char32_t& key) override;

private:
    void DataChange();
    void UpdateData();
    void UpdateEditReadOnly();

    TFieldDataLink FDataLink;
    bool FFocused = false;
    bool FSettingText = false;
};

} // namespace vcl
