#pragma once
// TCustomGroupBox and TGroupBox: an etched frame with a caption around other controls.
// TCustomRadioGroup and TRadioGroup: a group box holding one radio button per item of
// Items, in Columns columns; ItemIndex is the checked one.

#include <memory>
#include <vector>

#include "rtl/strings.h"
#include "ui/controls/graphiccontrol.h"
#include "ui/stdctrls/checkbox.h"

namespace vcl {

class TCustomGroupBox : public TCustomControl {
    VCL_CLASS(TCustomGroupBox, TCustomControl)
public:
    explicit TCustomGroupBox(TComponent* owner);

    void Dispatch(TMessage& message) override;

protected:
    // Children align below the caption and inside the frame.
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
};

class TGroupBox : public TCustomGroupBox {
    VCL_CLASS(TGroupBox, TCustomGroupBox)
public:
    explicit TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}
    static void Publish(TPublisher<TGroupBox>& p);
};

class TCustomRadioGroup;

// The radio button of one item; the group owns it and lays it out.
class TGroupButton : public TRadioButton {
    VCL_CLASS(TGroupButton, TRadioButton)
public:
    explicit TGroupButton(TComponent* owner);

protected:
    // Keys go to the group's key events as well.
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char32_t& key) override;
};

class TCustomRadioGroup : public TCustomGroupBox {
    VCL_CLASS(TCustomRadioGroup, TCustomGroupBox)
public:
    explicit TCustomRadioGroup(TComponent* owner);
    ~TCustomRadioGroup() override;

    // One radio button per string; changing the strings rebuilds the buttons.
    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* value) { FItems->Assign(value); }
    // The checked item, or -1. Changing it (by the user or from code) fires OnClick.
    Integer ItemIndex() const { return FItemIndex; }
    void SetItemIndex(Integer value);
    // The buttons fill the columns top to bottom, then left to right.
    Integer Columns() const { return FColumns; }
    void SetColumns(Integer value);
    // The button of an item (the group's own child control).
    TGroupButton* Buttons(int index) const;
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }

    void Dispatch(TMessage& message) override;

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Whether the user can move to another item (always, unless a descendant says no).
    virtual bool CanModify() { return true; }
    void ArrangeButtons();

private:
    friend class TGroupButton;
    void ItemsChanged(TObject* sender);
    void UpdateButtons();
    void ButtonClick(TObject* sender);

    std::unique_ptr<TStringList> FItems;
    std::vector<TGroupButton*> FButtons;
    Integer FItemIndex = -1;
    Integer FColumns = 1;
    bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
    VCL_CLASS(TRadioGroup, TCustomRadioGroup)
public:
    explicit TRadioGroup(TComponent* owner) : TCustomRadioGroup(owner) {}
    static void Publish(TPublisher<TRadioGroup>& p);
};

} // namespace vcl
